/*
 * Assembles a settings page's head and runs the fading stamp in it. PaneHead passes the saved
 * state on to the stamp, which keeps the wanted state in a flag and the visible one in a tween.
 * Painting and opacity() read the tween, while isShowing() reads the flag, so the two differ
 * during a fade.
 */
#include "ui/kit/pane_head.h"

#include "ui/kit/animation.h"
#include "ui/kit/kit_label.h"
#include "ui/kit/scheme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace panefit::ui {

namespace {

// Shared by measuring, painting and the accessible name, so the box fits the word that is drawn.
QString savedWord() { return QStringLiteral("SAVED"); }

class HeadRule final : public QWidget {
public:
    explicit HeadRule(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(3);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        fillShape(painter, rect(), 0, paletteOf(this).fore);
    }
};

} // namespace

SavedStamp::SavedStamp(QWidget* parent) : QWidget(parent), m_fade(new Tween(this, 0))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Repeating the current target returns early and leaves a running fade alone. Otherwise the flag
// and accessible name change at once, ahead of the opacity.
void SavedStamp::setShowing(bool showing, bool animate)
{
    if (showing == m_showing)
        return;
    m_showing = showing;
    setAccessibleName(showing ? savedWord() : QString());
    m_fade->animateTo(showing ? 1.0 : 0.0, durations::stampFade, animate);
}

double SavedStamp::opacity() const { return m_fade->value(); }

QSize SavedStamp::sizeHint() const
{
    const QFont f = Board::kicker();
    const QFontMetricsF fm(f);
    // The 16 and 6 are room for the box, 8 px at either side and 3 above and below: a word 38.4
    // wide gives 54.4, so 55. The size doesn't depend on the showing state, so a fade moves
    // nothing in the row.
    return QSize(static_cast<int>(std::ceil(trackedWidth(f, tracking::stamp, savedWord()) + 16)),
                 static_cast<int>(std::ceil(fm.ascent() + fm.descent() + 6)));
}

void SavedStamp::paintEvent(QPaintEvent*)
{
    const double o = opacity();
    if (o <= 0)
        return;
    const Board::Palette& p = paletteOf(this);
    QPainter painter(this);
    painter.setOpacity(o);
    strokeInside(painter, rect(), 0, p.accentType);
    drawTrackedCentred(painter, rect(), Board::kicker(), tracking::stamp, savedWord(), p.accentType);
}

PaneHead::PaneHead(const QString& title, bool saved, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(9);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(new KickerText(QStringLiteral("SETTINGS"), TypeStep::numeral, tracking::control, Ink::accentType, this),
                   0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addSpacing(16);
    m_stamp = new SavedStamp(this);
    // The initial state is set without a fade, since nothing was saved just now from the user's
    // view.
    m_stamp->setShowing(saved, false);
    row->addWidget(m_stamp, 0, Qt::AlignVCenter);
    column->addLayout(row);

    m_title = new KitLabel(capitals(title), TypeStep::title, Ink::fore, this);
    // KitLabel takes a type step but no tracking, so the spaced font is set on the label
    // separately.
    m_title->setFont(trackedFont(Board::font(TypeStep::title), tracking::title));
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    column->addWidget(new HeadRule(this));
}

// Capitalises as the constructor does, so callers pass the title in ordinary case.
void PaneHead::setTitle(const QString& title) { m_title->setText(capitals(title)); }

void PaneHead::setSaved(bool saved, bool animate) { m_stamp->setShowing(saved, animate); }

} // namespace panefit::ui
