#include "ui/layouts/layout_name_box.h"

#include "ui/kit/paint.h"
#include "ui/kit/scheme.h"
#include "ui/kit/symbols.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>

namespace panefit::ui {

namespace {
constexpr int padX = 11;
constexpr int padY = 6;
constexpr int pencilGap = 8;
constexpr double pencilSize = 13;
constexpr int namePixels = 20;
constexpr double focusedLine = 2;

QFont nameFont()
{
    // The page titles' condensed bold face, at the name's size.
    QFont font = Board::font(TypeStep::title);
    font.setPixelSize(namePixels);
    return font;
}
} // namespace

LayoutNameBox::LayoutNameBox(QWidget* parent) : QWidget(parent), m_entry(new QLineEdit(this))
{
    m_entry->setFrame(false);
    m_entry->setPlaceholderText(QStringLiteral("Name"));
    m_entry->setFont(nameFont());
    m_entry->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_entry->installEventFilter(this);
    setFocusProxy(m_entry);
    setToolTip(QStringLiteral("Rename this layout"));
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_entry, &QLineEdit::textEdited, this, &LayoutNameBox::textEdited);
    refreshEntryPalette();
}

void LayoutNameBox::setName(const QString& name)
{
    if (m_entry->text() != name)
        m_entry->setText(name);
}

QSize LayoutNameBox::sizeHint() const
{
    const QSize entry = m_entry->sizeHint();
    return QSize(entry.width() + 2 * padX + pencilGap + static_cast<int>(pencilSize), entry.height() + 2 * padY);
}

QSize LayoutNameBox::minimumSizeHint() const { return QSize(2 * padX + pencilGap + 40, sizeHint().height()); }

void LayoutNameBox::paintEvent(QPaintEvent*)
{
    const Board::Palette& p = paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plate = rect();
    fillShape(painter, plate, metrics::controlRadius, p.raised);
    const bool focused = m_entry->hasFocus();
    strokeInside(painter, plate, metrics::controlRadius, focused ? p.accentType : p.control,
                 focused ? focusedLine : metrics::line);
    const QPointF at(width() - padX - pencilSize, (height() - pencilSize) / 2);
    painter.drawPixmap(at, tintedSymbol("pencil", pencilSize, focused ? p.accentType : p.muted, devicePixelRatioF()));
}

void LayoutNameBox::mousePressEvent(QMouseEvent* event)
{
    m_entry->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void LayoutNameBox::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshEntryPalette();
}

bool LayoutNameBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_entry && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void LayoutNameBox::refreshEntryPalette()
{
    const Board::Palette& p = paletteOf(this);
    QPalette q = m_entry->palette();
    const QColor wanted[] = {Qt::transparent, p.fore, p.faint, p.accent, p.onAccent};
    const QPalette::ColorRole roles[] = {QPalette::Base, QPalette::Text, QPalette::PlaceholderText,
                                         QPalette::Highlight, QPalette::HighlightedText};
    for (int i = 0; i < 5; ++i)
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            q.setColor(group, roles[i], wanted[i]);
    if (q != m_entry->palette())
        m_entry->setPalette(q);
}

void LayoutNameBox::resizeEvent(QResizeEvent*)
{
    m_entry->setGeometry(padX, padY, std::max(0, width() - 2 * padX - pencilGap - static_cast<int>(pencilSize)),
                         height() - 2 * padY);
}

} // namespace panefit::ui
