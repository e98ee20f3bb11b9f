/*
 * Builds a notice strip whose buttons hand their clicks to the desktop services or to the
 * container's callback, and paints a text link with its focus ring. The strip keeps a copy of the
 * notice but a reference to the desktop services. Renaming the strip renames its parts through a
 * signal, so a container sets one object name after construction. The link's size and its painting
 * measure the same caption font and have to stay in step.
 */
#include "ui/kit/notice_strip.h"

#include "ui/desktop_services.h"
#include "ui/kit/board_button.h"
#include "ui/kit/kit_label.h"
#include "ui/kit/return_press.h"
#include "ui/kit/scheme.h"
#include "ui/kit/symbols.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace panefit::ui {

namespace {

// The warning sign at about the size of the strip's text (12 px), tinted at paint time.
class NoticeSign final : public QWidget {
public:
    explicit NoticeSign(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(13, 13);
        setAccessibleName(QStringLiteral("Warning"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The image is requested at the widget's current pixel ratio and tinted with the palette
        // looked up here, so a repaint picks up a change of screen or scheme.
        painter.drawImage(QPointF(0, 0), tinted(symbolImage("exclamationmark.triangle.fill", 13, devicePixelRatioF()),
                                                paletteOf(this).accentType));
    }
};

constexpr const char* arrow = "\u2197";
// Around a link's text: the focus ring (2 px) and a pixel between it and the glyphs.
constexpr int linkRingRoom = 3;

} // namespace

// `desktop` is captured by reference in the reveal handler and has to outlive the strip whenever
// the notice carries a file.
NoticeStrip::NoticeStrip(const Notice& notice, DesktopServices& desktop, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), m_notice(notice)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    row->addWidget(new NoticeSign(this), 0, Qt::AlignVCenter);
    m_text = new KitLabel(QString::fromStdString(notice.text), TypeStep::caption, Ink::fore, this);
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    if (notice.reveal) {
        m_reveal = new BoardButton(QStringLiteral("Show in Files"), BoardButton::Kind::secondary, this);
        // A copy of the path for the handler, which runs long after the caller's notice may be
        // gone.
        const QString path = QString::fromStdString(notice.reveal->string());
        connect(m_reveal, &QAbstractButton::clicked, this, [&desktop, path] { desktop.showFile(path); });
        row->addWidget(m_reveal, 0, Qt::AlignVCenter);
    }
    m_dismiss = new BoardButton(QStringLiteral("Dismiss"), BoardButton::Kind::secondary, this);
    // An empty callback is allowed: the button then does nothing, where calling it would throw.
    connect(m_dismiss, &QAbstractButton::clicked, this, [dismiss = std::move(dismiss)] {
        if (dismiss)
            dismiss();
    });
    row->addWidget(m_dismiss, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(this, &QObject::objectNameChanged, this, &NoticeStrip::nameParts);
}

// Derives the part names from the strip's current name: "notice.gap" gives "notice.gap.text" and
// "notice.gap.dismiss". Until the strip is named, the parts have no names from here.
void NoticeStrip::nameParts()
{
    m_text->setObjectName(objectName() + QStringLiteral(".text"));
    m_dismiss->setObjectName(objectName() + QStringLiteral(".dismiss"));
    if (m_reveal)
        m_reveal->setObjectName(objectName() + QStringLiteral(".reveal"));
}

void NoticeStrip::paintEvent(QPaintEvent*)
{
    const Board::Palette& p = paletteOf(this);
    QPainter painter(this);
    fillShape(painter, rect(), 0, p.sheet);
    strokeInside(painter, rect(), 0, p.accentType);
}

BoardLink::BoardLink(const QString& title, bool external, QWidget* parent)
    : QAbstractButton(parent), m_external(external)
{
    setText(title);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    clickOnReturn(*this);
}

// Rounds up so that a fractional advance is not cut. An external title 40.2 wide with an arrow 7
// wide needs 40.2 + 3 + 7 = 50.2, so 51, plus 6 of ring room: 57.
QSize BoardLink::sizeHint() const
{
    const QFontMetricsF fm(Board::caption());
    double w = fm.horizontalAdvance(text());
    if (m_external)
        w += 3 + fm.horizontalAdvance(QString::fromUtf8(arrow));
    return QSize(static_cast<int>(std::ceil(w)) + 2 * linkRingRoom,
                 static_cast<int>(std::ceil(fm.ascent() + fm.descent())) + 2 * linkRingRoom);
}

void BoardLink::paintEvent(QPaintEvent*)
{
    const Board::Palette& p = paletteOf(this);
    QPainter painter(this);
    painter.setOpacity(isEnabled() ? 1.0 : metrics::disabledOpacity);
    QFont f = Board::caption();
    const QFontMetricsF fm(f);
    //   | 3 | underlined title | 3 | arrow | 3 |   3 above and below: the focus ring's room
    const double baseline = (height() - (fm.ascent() + fm.descent())) / 2 + fm.ascent();
    painter.setPen(p.accentType);
    // A separate copy of the font for the title, so that the underline doesn't run on beneath the
    // arrow.
    QFont underlined = f;
    underlined.setUnderline(true);
    painter.setFont(underlined);
    painter.drawText(QPointF(linkRingRoom, baseline), text());
    if (m_external) {
        painter.setFont(f);
        // Starts where sizeHint() reserved the arrow's place: for a title 40 wide, x = 3 + 40 + 3
        // = 46.
        painter.drawText(QPointF(linkRingRoom + fm.horizontalAdvance(text()) + 3, baseline), QString::fromUtf8(arrow));
    }
    if (hasFocus())
        drawFocusRing(painter, rect(), 2, p);
}

} // namespace panefit::ui
