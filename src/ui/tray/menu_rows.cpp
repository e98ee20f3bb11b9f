/*
 * Measures and paints menu rows that are looked up by their action. add() stores a row and gives
 * its action the text and tool tip to be read aloud; layout() then fixes one tab stop per menu,
 * which sizeOf() reads for the width of an item. paint() splits the rectangle it is given into
 * icon, title, trailing part and second line, using the same fonts and width helpers as the
 * measuring, so a change to one side must be made to the other. Positions are worked out left to
 * right and mirrored just before drawing.
 */
#include "ui/tray/menu_rows.h"

#include "ui/kit/key_caps.h"
#include "ui/kit/symbols.h"

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace panefit {

namespace {

QFont sized(QFont font, int pixels, QFont::Weight weight)
{
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// A font set in points reports a pixel size of -1, so its size is converted at 96 dpi: 10 pt is
// 13.33 and gives 13. The floor of 1 keeps later sums and setPixelSize() on a positive size.
int pixelSize(const QFont& font)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return std::max(1, static_cast<int>(std::lround(font.pointSizeF() * 96.0 / 72.0)));
}

// The result is fractional. Callers round sums up rather than down, as a width short by a fraction
// would cut the text.
qreal widthOf(const QString& text, const QFont& font) { return QFontMetricsF(font).horizontalAdvance(text); }

// Alpha multiplies, as the drawings ask: 0.85 at 0.35 is 0.2975.
QColor withOpacity(QColor c, qreal k)
{
    c.setAlphaF(c.alphaF() * k);
    return c;
}

// Escapes "&" so that a title never turns into a keyboard mnemonic.
QString plainActionText(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}

} // namespace

MenuRows::Style MenuRows::applicationStyle()
{
    Style s;
    const QFont base = QApplication::font("QWidget"); // what every widget, a menu too, is given
    s.titleFont = base;
    // The kit's cap faces: glyphs proportional at 14 px, key names monospaced at 12 px.
    s.glyphFont = ui::keyCapFont(QString::fromUtf8("←"), 11);
    s.nameFont = ui::keyCapFont(QStringLiteral("Ctrl"), 11);
    s.trailingFont = sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), pixelSize(base) - 1, QFont::Normal);
    // Membership in this set picks the font of a cap, both in capWidths() and in paintCaps(). A
    // label left out is measured and drawn in the name font.
    for (const char* glyph : {"⌃", "⌥", "⇧", "⌘", "⇪", "⇥", "↩", "⏎", "⌫", "⌦", "⎋", "←", "→", "↑", "↓", "⋯"})
        s.glyphs.insert(QString::fromUtf8(glyph));
    return s;
}

MenuRows::SymbolSource MenuRows::kitSymbols()
{
    // Masks are alpha only, so one drawing serves every fill and both appearances.
    auto cache = std::make_shared<QHash<QString, QImage>>();
    // The lambda holds the cache through a shared pointer, so copies of the source share one
    // cache. The key is the name and the width, such as "display@17"; the height can stay out
    // because the mask is drawn from the width alone. A null image is stored as well, so an
    // unknown name is looked up once per width.
    return [cache](const QString& name, const QSize& pixels) {
        const QString key = name + QLatin1Char('@') + QString::number(pixels.width());
        auto it = cache->constFind(key);
        if (it == cache->constEnd())
            it = cache->insert(key, ui::symbolImage(name.toStdString(), pixels.width()));
        return it.value();
    };
}

MenuRows::MenuRows(Style style, SymbolSource symbols) : m_style(std::move(style)), m_symbols(std::move(symbols)) {}

void MenuRows::add(QAction* action, MenuRow row)
{
    QString accessible = row.title;
    if (row.subtitle)
        accessible += QStringLiteral(". ") + *row.subtitle;
    // The text is set from the row before the row is moved into the hash below; nothing may read
    // `row` after that move.
    action->setText(plainActionText(accessible));
    action->setIcon({});
    // The row draws its own keys: Qt would otherwise widen the whole menu by the shortcut's text.
    action->setShortcutVisibleInContextMenu(false);
    // What a screen reader says for the trailing part (menus show no tool tips).
    if (row.spokenTrailing)
        action->setToolTip(*row.spokenTrailing);
    else if (row.trailing.kind == MenuTrailing::Kind::keys)
        action->setToolTip(spoken(row.trailing.keys));
    else if (row.trailing.kind == MenuTrailing::Kind::text)
        action->setToolTip(row.trailing.text);
    m_rows.insert(action, std::move(row));
}

// The pointer leads into the hash itself. A later add() can move the entries, so use it at once
// and do not keep it.
const MenuRow* MenuRows::row(const QAction* action) const
{
    auto it = m_rows.constFind(action);
    return it == m_rows.constEnd() ? nullptr : &it.value();
}

QString MenuRows::title(const QAction* action) const
{
    if (const MenuRow* r = row(action))
        return r->title;
    return action->text();
}

// Measuring and painting both take the title's font from here, so a bold title is also measured
// bold and gets the room it needs.
QFont MenuRows::rowFont(const MenuRow& row) const
{
    if (!row.bold && !row.tint)
        return m_style.titleFont;
    QFont bold = m_style.titleFont;
    bold.setWeight(QFont::Bold);
    return bold;
}

QFont MenuRows::secondLineFont() const
{
    return sized(m_style.titleFont, std::max(1, pixelSize(m_style.titleFont) - 2), QFont::Normal);
}

std::vector<int> MenuRows::capWidths(const std::vector<QString>& labels) const
{
    std::vector<int> widths;
    widths.reserve(labels.size());
    for (const QString& label : labels) {
        const QFont& font = m_style.glyphs.contains(label) ? m_style.glyphFont : m_style.nameFont;
        // The 8 px are the padding, 4 on each side of a centred label. A label 9.2 px wide gives
        // 10 + 8 = 18, which is raised to the default cap height of 19, so a narrow label gets a
        // square cap.
        widths.push_back(std::max(m_style.capHeight, static_cast<int>(std::ceil(widthOf(label, font))) + 8));
    }
    return widths;
}

int MenuRows::trailingWidth(const MenuTrailing& trailing) const
{
    switch (trailing.kind) {
    case MenuTrailing::Kind::none:
        return 0;
    case MenuTrailing::Kind::text:
        return static_cast<int>(std::ceil(widthOf(trailing.text, m_style.trailingFont)));
    case MenuTrailing::Kind::keys: {
        const std::vector<int> widths = capWidths(trailing.keys);
        int sum = 0;
        for (int w : widths)
            sum += w;
        // Gaps stand only between caps: three caps of 19 with gaps of 2 take 57 + 4 = 61. The size
        // is made signed before 1 is taken off, so an empty list gives 0 gaps instead of wrapping
        // round.
        return sum + m_style.capGap * std::max(static_cast<int>(widths.size()) - 1, 0);
    }
    }
    return 0;
}

// With a title font of 13 px the least menu width is 195 and the greatest row width 520.
int MenuRows::minimumMenuWidth() const { return 15 * pixelSize(m_style.titleFont); }

int MenuRows::maximumRowWidth() const { return 40 * pixelSize(m_style.titleFont); }

// Rows without a trailing part, hidden ones and actions without a row do not move the tab stop;
// sizeOf() still gives the first kind its own width.
int MenuRows::layout(QMenu* menu, int minimumWidth)
{
    qreal widest = 0;
    for (QAction* action : menu->actions()) {
        const MenuRow* r = row(action);
        if (!r || r->trailing.kind == MenuTrailing::Kind::none || !action->isVisible())
            continue;
        qreal text = widthOf(r->title, rowFont(*r));
        if (r->subtitle)
            text = std::max(text, widthOf(*r->subtitle, secondLineFont()));
        // A title of 100 px with 61 px of caps needs 100 + 21 + 24 + 61 = 206. The lead and tail
        // are not in this sum, which is why `chrome` comes off the minimum width below.
        widest = std::max(widest, text + m_style.iconSlot + m_style.gap + trailingWidth(r->trailing));
    }
    const int tab = static_cast<int>(std::ceil(std::max(widest, static_cast<qreal>(minimumWidth - chrome))));
    // The tab stop is stored before the size hint is read, because sizeOf() takes it into account.
    // With a 13 px font it lies between 0 and 520 - 34 = 486, so that adding `chrome` again stays
    // within the widest row.
    m_tabs.insert(menu, std::clamp(tab, 0, maximumRowWidth() - chrome));
    return std::max(menu->sizeHint().width(), minimumWidth);
}

int MenuRows::firstLineHeight(const MenuRow& row) const
{
    const int text = static_cast<int>(std::ceil(QFontMetricsF(rowFont(row)).height()));
    // With the default cap height of 19 and text 17 px high the line is 19 + 6 = 25. Caps count
    // even for a row that has none, so rows with and without them are equally high in the same
    // font.
    return std::max({m_style.capHeight, text, 16}) + 6;
}

QSize MenuRows::sizeOf(const QAction* action, const QMenu* menu) const
{
    const MenuRow* r = row(action);
    // A default QSize is invalid (-1 by -1), which lets a caller tell an action without a row from
    // a measured one.
    if (!r)
        return {};
    int height = firstLineHeight(*r);
    if (r->subtitle)
        height += static_cast<int>(std::ceil(QFontMetricsF(secondLineFont()).height())) + 2;
    // A row needs at least its own content; the tab stop makes every row of a menu as wide as the
    // widest one with a trailing part.
    qreal own = m_style.iconSlot + widthOf(r->title, rowFont(*r));
    if (r->subtitle)
        own = std::max(own, m_style.iconSlot + widthOf(*r->subtitle, secondLineFont()));
    if (r->trailing.kind != MenuTrailing::Kind::none)
        own += m_style.gap + trailingWidth(r->trailing);
    // A tab stop of 206 makes the row 240 wide even if its own content needs less. The cap at the
    // maximum comes last, so a very long title is what gives way, through the elision in paint().
    const int width = std::max(static_cast<int>(std::ceil(own)), tabLocation(menu)) + chrome;
    return {std::min(width, maximumRowWidth()), height};
}

QRectF MenuRows::titleArea(const QRect& line, const MenuRow& row) const
{
    // Up to the line's right edge (the pixel after its last), or 8 px before the trailing part:
    // a row measured to its title's width shows the title whole.
    const qreal left = line.left() + m_style.iconSlot;
    qreal right = line.left() + line.width();
    // Only 8 px are kept free here, against the 24 px gap used in measuring. In a line of 206 with
    // 61 px of caps the title gets 206 - 21 - 61 - 8 = 116, so a title measured at 100 is not cut.
    // The floor at 0 covers a trailing part wider than the line.
    if (row.trailing.kind != MenuTrailing::Kind::none)
        right -= trailingWidth(row.trailing) + 8;
    return QRectF(left, line.top(), std::max(right - left, 0.0), line.height());
}

QString MenuRows::shownTitle(const QAction* action, int rowWidth) const
{
    const MenuRow* r = row(action);
    if (!r)
        return {};
    // This rectangle repeats the line that paint() builds for a row starting at 0, and the font
    // and elision are the same too. Change them together, or the answer will differ from what is
    // drawn.
    const QRectF title = titleArea(QRect(lead, 0, rowWidth - chrome, firstLineHeight(*r)), *r);
    return QFontMetricsF(rowFont(*r)).elidedText(r->title, Qt::ElideMiddle, title.width());
}

QImage MenuRows::symbolMask(const QString& name, const QSize& pixels) const
{
    // A std::function that holds nothing throws when called, so a missing source gives a null
    // image instead, and paintIcon() leaves the slot blank.
    return m_symbols ? m_symbols(name, pixels) : QImage();
}

namespace {

// The mask recoloured: every pixel keeps its alpha and takes the colour.
QImage tinted(const QImage& mask, const QColor& colour)
{
    QImage out = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    // SourceIn keeps the colour only as far as the mask's alpha goes and multiplies the two
    // alphas, so a translucent colour stays translucent inside the shape. The work is done on
    // `out`, which leaves the cached mask as it was.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), colour);
    return out;
}

} // namespace

void MenuRows::paintIcon(QPainter& painter, const QRect& slot, const MenuRow& row, const QColor& ink,
                         bool highlighted, bool mirrored) const
{
    const auto leading = [&](qreal width) { return mirrored ? slot.left() + slot.width() - width : slot.left(); };
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The symbol is a square that leaves 4 px of the slot's width free: a slot of 21 by 25 gives a
    // side of 17.
    const int side = std::min(slot.width() - 4, slot.height());
    if (row.symbol) {
        // The mask is asked for in device pixels while the target stays in logical ones, which
        // keeps it sharp on scaled displays: 17 at a ratio of 1.5 is 25.5 and asks for 26 pixels.
        const QSize pixels(static_cast<int>(std::lround(side * dpr)), static_cast<int>(std::lround(side * dpr)));
        const QImage mask = symbolMask(*row.symbol, pixels);
        // A symbol wins even when it cannot be drawn: the row's image is not tried in its place.
        if (mask.isNull())
            return;
        const QRectF target(leading(side), slot.top() + (slot.height() - side) / 2.0, side, side);
        std::vector<QColor> colours = row.symbolColors;
        // A highlighted row drops its own symbol colours, which were not chosen for the highlight
        // fill. A symbol without colours takes the ink, the highlighted text's colour.
        if (highlighted)
            colours = colours.empty() ? std::vector<QColor>{ink}
                                      : std::vector<QColor>{Qt::white, withOpacity(Qt::white, 0.35)};
        else if (colours.empty())
            colours = {ink};
        if (colours.size() >= 2) {
            // Two tones: the second colour is the symbol's body, the first shows through its cut-outs.
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(colours[0]);
            // The disc goes first, since the mask is painted over it. It is inset by 18% on each
            // side so that it stays behind the body: a side of 17 leaves a disc 10.88 across.
            painter.drawEllipse(target.adjusted(side * 0.18, side * 0.18, -side * 0.18, -side * 0.18));
            painter.restore();
            painter.drawImage(target, tinted(mask, colours[1]));
        } else {
            painter.drawImage(target, tinted(mask, colours[0]));
        }
        return;
    }
    if (row.image.isNull())
        return;
    // Shrunk to fit the slot less 4 px, never enlarged; the image's own device pixel ratio counts.
    const QSizeF size = row.image.deviceIndependentSize();
    // An image 36 px wide is scaled by 17 / 36, about 0.47, while one of 10 px would get 1.7 and
    // is held at 1 below. The test on the width avoids a division by zero or by a tiny width.
    qreal scale = size.width() > 1 ? (m_style.iconSlot - 4) / size.width() : m_style.iconSlot - 4;
    scale = std::min(scale, 1.0);
    const QSizeF drawn = size * scale;
    const QRectF target(leading(drawn.width()), slot.top() + (slot.height() - drawn.height()) / 2.0, drawn.width(),
                        drawn.height());
    painter.drawImage(target, tinted(row.image, ink));
}

void MenuRows::paintCaps(QPainter& painter, const QRect& area, const std::vector<QString>& labels,
                         const QPalette& palette, bool enabled, bool highlighted) const
{
    // The widths come from the same function that trailingWidth() sums, so the last cap ends at
    // the right edge of `area`.
    const std::vector<int> widths = capWidths(labels);
    const QColor label = highlighted ? palette.color(QPalette::HighlightedText)
                                     : withOpacity(palette.color(QPalette::WindowText), enabled ? 0.85 : 0.35);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    qreal x = area.left();
    const qreal y = area.top() + (area.height() - m_style.capHeight) / 2.0;
    for (std::size_t i = 0; i < labels.size() && i < widths.size(); ++i) {
        const QRectF cap(x, y, widths[i], m_style.capHeight);
        // A pen 1 px wide is centred on its path. Moving the path in by half a pixel keeps the
        // stroke inside the cap and, at whole coordinates, on whole pixels instead of blurred over
        // two.
        const QRectF outline = cap.adjusted(0.5, 0.5, -0.5, -0.5);
        if (highlighted) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(withOpacity(palette.color(QPalette::HighlightedText), 0.7), 1));
        } else {
            // These opacities multiply the label's own: with an opaque text colour an enabled cap
            // has an outline of 0.85 × 0.5 = 0.425, and a disabled one fades along with its label.
            painter.setBrush(withOpacity(label, 0.06));
            painter.setPen(QPen(withOpacity(label, 0.5), 1));
        }
        painter.drawRoundedRect(outline, m_style.capCornerRadius, m_style.capCornerRadius);
        painter.setFont(m_style.glyphs.contains(labels[i]) ? m_style.glyphFont : m_style.nameFont);
        // The pen still holds the outline's colour here, so it is set again for the label.
        painter.setPen(label);
        painter.drawText(cap, Qt::AlignCenter, labels[i]);
        x += widths[i] + m_style.capGap;
    }
    painter.restore();
}

namespace {

// `part` of `row` where a right-to-left row draws it: mirrored about the row's middle.
QRectF visual(bool mirrored, const QRect& row, const QRectF& part)
{
    if (!mirrored)
        return part;
    // An icon slot at 12, 21 wide, in a row of 240 from 0 moves to 240 - 33 = 207. It ends at 228,
    // again 12 px from the row's edge. The sums use left plus width because QRect::right() is one
    // less than that.
    return QRectF(row.left() + (row.left() + row.width()) - (part.left() + part.width()), part.top(), part.width(),
                  part.height());
}

// Draws `text` in the direction of its own letters, whatever the painter's, against the leading
// edge of `area` (the right edge when `mirrored`). A neutral mark such as a final "…" then stays
// where the text puts it.
void drawOwnText(QPainter& painter, const QRectF& area, Qt::Alignment vertical, bool mirrored, const QString& text)
{
    // AlignAbsolute stops Qt from swapping left and right for right-to-left text, so the side
    // depends on `mirrored` alone and not on the letters.
    QTextOption option(Qt::AlignAbsolute | (mirrored ? Qt::AlignRight : Qt::AlignLeft) | vertical);
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    painter.drawText(area, text, option);
}

} // namespace

void MenuRows::paint(QPainter& painter, const QRect& rect, const QAction* action, const QPalette& palette,
                     bool enabled, bool highlighted, Qt::LayoutDirection direction) const
{
    const bool mirrored = direction == Qt::RightToLeft;
    const MenuRow* r = row(action);
    if (!r)
        return;
    // A disabled row is painted without the highlight even under the pointer, and the colours and
    // fill below rely on this one value.
    highlighted = highlighted && enabled;
    // The order matters: the highlight and the disabled state both override a tint, so a tinted
    // title does not look available when it is not, nor clash with the highlight fill.
    const QColor text = highlighted ? palette.color(QPalette::HighlightedText)
                        : !enabled  ? palette.color(QPalette::Disabled, QPalette::WindowText)
                        : r->tint   ? *r->tint
                                    : palette.color(QPalette::WindowText);
    const QColor secondary = highlighted ? palette.color(QPalette::HighlightedText)
                                         : palette.color(QPalette::PlaceholderText);
    // The fill covers the whole rectangle, lead and tail included, and has to come before the
    // parts that are drawn on it.
    if (highlighted)
        painter.fillRect(rect, palette.color(QPalette::Highlight));

    const int firstLine = firstLineHeight(*r);
    // In a row 240 wide the line starts at 12 and is 206 wide, which leaves the 22 px tail. The
    // sizes come from `rect` and not from the tab stop, so trailing parts follow the row's edge in
    // a wider menu.
    const QRect line(rect.left() + lead, rect.top(), rect.width() - chrome, firstLine);
    const QRect slot(line.left(), line.top(), m_style.iconSlot, line.height());
    paintIcon(painter, visual(mirrored, rect, slot).toRect(), *r, text, highlighted, mirrored);

    const int trailing = trailingWidth(r->trailing);
    // right() is the last pixel inside the line, hence the + 1: a line from 12, 206 wide, has
    // right() at 217, so 61 px of caps start at 157 and end flush at 218.
    const QRect trailingArea =
        visual(mirrored, rect, QRect(line.right() + 1 - trailing, line.top(), trailing, line.height())).toRect();
    const QRectF title = titleArea(line, *r);
    painter.save();
    painter.setFont(rowFont(*r));
    painter.setPen(text);
    drawOwnText(painter, visual(mirrored, rect, title), Qt::AlignVCenter, mirrored,
                QFontMetricsF(rowFont(*r)).elidedText(r->title, Qt::ElideMiddle, title.width()));
    painter.restore();

    if (r->trailing.kind == MenuTrailing::Kind::keys) {
        paintCaps(painter, trailingArea, r->trailing.keys, palette, enabled, highlighted);
    } else if (r->trailing.kind == MenuTrailing::Kind::text) {
        // Against the row's trailing edge: the right, or the left of a mirrored row.
        painter.save();
        painter.setFont(m_style.trailingFont);
        painter.setPen(secondary);
        // The flag is inverted because this text belongs to the opposite edge from the title:
        // right-aligned in a left-to-right row and left-aligned in a mirrored one.
        drawOwnText(painter, trailingArea, Qt::AlignVCenter, !mirrored, r->trailing.text);
        painter.restore();
    }

    if (r->subtitle) {
        // Under the title when the icon is a symbol; from the row's left edge beside an image.
        const int indent = r->symbol ? m_style.iconSlot : 0;
        // The second line starts 3 px inside the first, using part of the 6 px of slack that
        // firstLineHeight() adds. With lines of 25 and 16 px the area runs from 22 to 40, which is
        // 18 px high and holds text of 14.
        const QRect second(line.left() + indent, line.bottom() - 2, line.width() - indent,
                           rect.bottom() - line.bottom() + 2);
        painter.save();
        painter.setFont(secondLineFont());
        painter.setPen(secondary);
        drawOwnText(painter, visual(mirrored, rect, second), Qt::AlignTop, mirrored, *r->subtitle);
        painter.restore();
    }
}

QString MenuRows::spoken(const std::vector<QString>& labels)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("⌘"), QStringLiteral("Command")},     {QStringLiteral("⌥"), QStringLiteral("Option")},
        {QStringLiteral("⌃"), QStringLiteral("Control")},     {QStringLiteral("⇧"), QStringLiteral("Shift")},
        {QStringLiteral("⇪"), QStringLiteral("Caps Lock")},   {QStringLiteral("⇥"), QStringLiteral("Tab")},
        {QStringLiteral("↩"), QStringLiteral("Return")},      {QStringLiteral("⏎"), QStringLiteral("Enter")},
        {QStringLiteral("⌫"), QStringLiteral("Delete")},      {QStringLiteral("⌦"), QStringLiteral("Forward Delete")},
        {QStringLiteral("⎋"), QStringLiteral("Escape")},      {QStringLiteral("←"), QStringLiteral("Left Arrow")},
        {QStringLiteral("→"), QStringLiteral("Right Arrow")}, {QStringLiteral("↑"), QStringLiteral("Up Arrow")},
        {QStringLiteral("↓"), QStringLiteral("Down Arrow")},  {QStringLiteral("Space"), QStringLiteral("Space")},
        {QStringLiteral("␣"), QStringLiteral("Space")},       {QStringLiteral(","), QStringLiteral("Comma")},
        {QStringLiteral("."), QStringLiteral("Period")},      {QStringLiteral("/"), QStringLiteral("Slash")},
        {QStringLiteral(";"), QStringLiteral("Semicolon")},   {QStringLiteral("'"), QStringLiteral("Quote")},
        {QStringLiteral("`"), QStringLiteral("Grave")},       {QStringLiteral("["), QStringLiteral("Left Bracket")},
        {QStringLiteral("]"), QStringLiteral("Right Bracket")}, {QStringLiteral("-"), QStringLiteral("Minus")},
        {QStringLiteral("="), QStringLiteral("Equals")},      {QStringLiteral("\\"), QStringLiteral("Backslash")},
        // The modifier names the caps show on Linux.
        {QStringLiteral("Ctrl"), QStringLiteral("Control")},  {QStringLiteral("Alt"), QStringLiteral("Alt")},
        {QStringLiteral("Shift"), QStringLiteral("Shift")},   {QStringLiteral("Super"), QStringLiteral("Super")},
    };
    QStringList words;
    // A label without an entry, such as a letter, is spoken as it stands: "Ctrl", "Alt", "T"
    // becomes "Control Alt T".
    for (const QString& label : labels)
        words << names.value(label, label);
    return words.join(QLatin1Char(' '));
}

} // namespace panefit
