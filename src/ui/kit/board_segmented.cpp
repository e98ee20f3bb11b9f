/*
 * Lays out one button per title and keeps a single selected index that decides which of them is
 * highlighted. A click travels outwards as picked(index) and changes nothing here; the highlight
 * moves when the owner answers with setSelected. The parent paints the plate and the dividers, and
 * the segments, being child widgets, paint on top of it. The checked flag of each segment mirrors
 * the index and has to be updated along with it.
 */
#include "ui/kit/board_segmented.h"

#include "ui/kit/paint.h"
#include "ui/kit/return_press.h"
#include "ui/kit/scheme.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace panefit::ui {

namespace {

// One option of the picker. It stores no selection of its own for painting but asks its owner, so
// the highlight follows the owner's index.
class Segment final : public QAbstractButton {
public:
    Segment(const QString& title, BoardSegmented* owner) : QAbstractButton(owner), m_owner(owner)
    {
        setText(title);
        setAccessibleName(title);
        // Checked while selected, so assistive technology and the gallery's dump see the state;
        // a click never toggles it: the picker's selection decides.
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        clickOnReturn(*this);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // With no selection, segment(-1) is null and matches no button, so every segment answers
    // false.
    bool selected() const { return m_owner->segment(m_owner->selected()) == this; }

protected:
    // QAbstractButton would toggle the checked state here on each click; doing nothing leaves it
    // to setSelected.
    void nextCheckState() override {}

public:

    QSize sizeHint() const override
    {
        const QFont f = Board::kicker();
        const QFontMetricsF fm(f);
        // 24 is 12 px of padding on each side and 12 is 6 px above and below.
        return QSize(static_cast<int>(std::ceil(trackedWidth(f, tracking::control, capitals(text())) + 24)),
                     static_cast<int>(std::ceil(fm.ascent() + fm.descent() + 12)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Board::Palette& p = paletteOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool on = selected();
        if (on)
            fillShape(painter, rect(), 4, p.accent);
        drawTrackedCentred(painter, rect(), Board::kicker(), tracking::control, capitals(text()),
                           on ? p.onAccent : p.fore);
        if (hasFocus())
            drawFocusRing(painter, rect(), 4, p, on ? p.accent : p.raised);
    }

private:
    BoardSegmented* m_owner;
};

} // namespace

BoardSegmented::BoardSegmented(const QString& name, const QStringList& titles, int selected, QWidget* parent)
    : QWidget(parent), m_selected(selected)
{
    setAccessibleName(name);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    // One pixel between segments holds the divider.
    layout->setSpacing(1);
    for (int i = 0; i < titles.size(); ++i) {
        auto* s = new Segment(titles[i], this);
        // Compared with the index as passed in: one that is out of range matches no segment and
        // leaves all of them unchecked.
        s->setChecked(i == selected);
        connect(s, &QAbstractButton::clicked, this, [this, i] { emit picked(i); });
        layout->addWidget(s);
        m_segments.push_back(s);
    }
    // This has to follow the loop, since count() is the number of segments built so far.
    if (m_selected < 0 || m_selected >= count())
        m_selected = -1;
    // Segment names derive from the picker's own, which callers can set only after construction,
    // so they are rebuilt whenever it changes.
    connect(this, &QObject::objectNameChanged, this, &BoardSegmented::nameParts);
}

// A picker named "theme" gets segments named "theme.segment.0", "theme.segment.1" and so on.
void BoardSegmented::nameParts()
{
    for (int i = 0; i < count(); ++i)
        m_segments[static_cast<std::size_t>(i)]->setObjectName(objectName() + QStringLiteral(".segment.") +
                                                               QString::number(i));
}

QAbstractButton* BoardSegmented::segment(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return m_segments[static_cast<std::size_t>(index)];
}

void BoardSegmented::setSelected(int index)
{
    if (index < 0 || index >= count())
        index = -1;
    if (index == m_selected)
        return;
    // Stored before the segments are repainted, because they read the selection from here. The
    // parent is repainted too, since the hidden dividers move with the selection.
    m_selected = index;
    update();
    for (int i = 0; i < count(); ++i) {
        m_segments[static_cast<std::size_t>(i)]->setChecked(i == m_selected);
        m_segments[static_cast<std::size_t>(i)]->update();
    }
}

bool BoardSegmented::dividerVisible(int index) const
{
    // With three segments and the first selected, divider 1 touches the selection and is hidden,
    // while divider 2 shows. With -1, both show.
    return index > 0 && index < count() && m_selected != index && m_selected != index - 1;
}

void BoardSegmented::paintEvent(QPaintEvent*)
{
    const Board::Palette& p = paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : metrics::disabledOpacity);
    fillShape(painter, rect(), 6, p.raised);
    strokeInside(painter, rect(), 6, p.control);
    for (int i = 1; i < count(); ++i) {
        if (!dividerVisible(i))
            continue;
        const QRect s = m_segments[static_cast<std::size_t>(i)]->geometry();
        // Drawn in the one-pixel gap left of the segment. QRect's centre is a whole pixel, hence
        // the 0.5: a segment at y 2 and 29 high has centre 16, so the 14-px divider runs from 9.5
        // to 23.5.
        fillShape(painter, QRectF(s.left() - 1, s.center().y() + 0.5 - 7, 1, 14), 0, p.control);
    }
}

} // namespace panefit::ui
