/*
 * Turns key combinations or glyph text into cap labels, then measures and paints them as a row.
 * Both sources end as a list of labels, and from there capSize() is the one measure behind the
 * size hint, the cap rectangles and the painting, so a change to it moves all three together.
 * KeyCaps is a thin widget over the free painting functions. It holds either a list of labels,
 * which may be empty, or none at all, and only the latter shows the placeholder.
 */
#include "ui/kit/key_caps.h"

#include "ui/kit/paint.h"
#include "ui/kit/scheme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRawFont>
#include <QTextBoundaryFinder>

#include <cmath>
#include <map>

namespace panefit::ui {

namespace {

// Space between neighbouring caps; keyCapRowSize() and capRectsOf() must both count it, or the row
// would not fit its caps.
constexpr double capGap = 3;

// Pairs each modifier glyph with the name people read. The index is not checked and must be 0 to
// 3; the loops in isModifierGlyph() and capLabel() repeat that bound, so a new modifier means
// changing both.
const std::pair<QString, QString>& modifierName(int i)
{
    static const std::pair<QString, QString> names[] = {
        {QStringLiteral("\u2303"), QStringLiteral("Ctrl")},
        {QStringLiteral("\u2325"), QStringLiteral("Alt")},
        {QStringLiteral("\u21E7"), QStringLiteral("Shift")},
        {QStringLiteral("\u2318"), QStringLiteral("Super")},
    };
    return names[i];
}

bool isModifierGlyph(const QString& s)
{
    for (int i = 0; i < 4; ++i)
        if (s == modifierName(i).first)
            return true;
    return false;
}

int rounded(double v) { return static_cast<int>(std::round(v)); }

} // namespace

QString capLabel(const QString& part)
{
    for (int i = 0; i < 4; ++i)
        if (part == modifierName(i).first)
            return modifierName(i).second;
    return part;
}

QStringList displayParts(const KeyCombo& combo)
{
    QStringList labels;
    for (const std::string& part : combo.parts())
        labels << capLabel(QString::fromStdString(part));
    return labels;
}

QString displayText(const KeyCombo& combo) { return displayParts(combo).join(QLatin1Char('+')); }

// Modifiers go out as they are met while other characters gather in `rest`, which is added last.
// So "F⌘ 1" gives "⌘" and "F1", and blank text gives an empty list.
QStringList splitGlyphs(const QString& glyphs)
{
    QStringList parts;
    QString rest;
    // Walks by grapheme, so a surrogate pair or a letter with a combining mark is never cut in
    // two.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, glyphs);
    qsizetype start = 0;
    while (start < glyphs.size()) {
        qsizetype end = finder.toNextBoundary();
        // The finder answers -1 when it has no further boundary; taking the end of the text
        // instead keeps the loop moving forward.
        if (end < 0)
            end = glyphs.size();
        const QString ch = glyphs.mid(start, end - start);
        if (!ch.isEmpty() && ch.at(0).isSpace()) {
            // White space separates nothing; it is skipped.
        } else if (isModifierGlyph(ch)) {
            parts << ch;
        } else {
            rest += ch;
        }
        start = end;
    }
    if (!rest.isEmpty())
        parts << rest;
    return parts;
}

const QStringList& keyGlyphs()
{
    static const QStringList glyphs{
        QStringLiteral("\u2303"), QStringLiteral("\u2325"), QStringLiteral("\u21E7"), QStringLiteral("\u2318"),
        QStringLiteral("\u21EA"), QStringLiteral("\u23CE"), QStringLiteral("\u21A9"), QStringLiteral("\u232B"),
        QStringLiteral("\u2326"), QStringLiteral("\u238B"), QStringLiteral("\u21E5"), QStringLiteral("\u2190"),
        QStringLiteral("\u2192"), QStringLiteral("\u2191"), QStringLiteral("\u2193"), QStringLiteral("\u2324"),
    };
    return glyphs;
}

bool isKeyGlyph(const QString& label) { return keyGlyphs().contains(label); }

QFont keyCapFont(const QString& label, double size)
{
    QFont f;
    if (isKeyGlyph(label)) {
        // At size 12 a glyph is set at 15 and a key name at 13. Halves round away from zero, so a
        // glyph at size 12.5 is set at 16.
        f = kitFont(familyProportional, rounded(size + 3), QFont::Medium);
        // Inter lacks a few key glyphs; fontconfig's fallback would be chosen per machine, so the
        // face that has the glyph is named here.
        static std::map<QString, bool> covered;
        // The font lookup is done once per label and kept for the process. The size is not part of
        // the key, since it has no bearing on which characters the face covers.
        auto it = covered.find(label);
        if (it == covered.end())
            it = covered.emplace(label, QRawFont::fromFont(f).supportsCharacter(label.toUcs4().value(0))).first;
        if (!it->second)
            f = kitFont(familySymbols, rounded(size + 3), QFont::Medium);
    } else {
        f = kitFont(familyMonospaced, rounded(size + 1), QFont::DemiBold);
    }
    return f;
}

// Keeps "no combination" apart from an empty list of labels: only the former becomes nullopt and
// so the placeholder.
KeyCaps::KeyCaps(std::optional<KeyCombo> combo, double size, const QString& placeholder, Ground ground, QWidget* parent)
    : KeyCaps(combo ? std::optional<QStringList>(displayParts(*combo)) : std::nullopt, size, placeholder, ground, parent)
{
}

KeyCaps::KeyCaps(std::optional<QStringList> labels, double size, const QString& placeholder, Ground ground,
                 QWidget* parent)
    : QWidget(parent), m_labels(std::move(labels)), m_size(size), m_placeholder(placeholder), m_ground(ground)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

// The labels are set even when the text is empty, so the "None" passed here is never drawn. The
// caller owns the returned widget unless a parent is given.
KeyCaps* KeyCaps::fromGlyphs(const QString& glyphs, double size, QWidget* parent)
{
    QStringList labels;
    for (const QString& part : splitGlyphs(glyphs))
        labels << capLabel(part);
    return new KeyCaps(std::optional<QStringList>(labels), size, QStringLiteral("None"), Ground::page, parent);
}

void KeyCaps::setCombo(std::optional<KeyCombo> combo)
{
    m_labels = combo ? std::optional<QStringList>(displayParts(*combo)) : std::nullopt;
    refresh();
}

// Must follow every change of m_labels. The size hint depends on the labels, so the layout is
// told, and update() repaints even when the new row happens to be the same size.
void KeyCaps::refresh()
{
    setAccessibleName(m_labels ? m_labels->join(QLatin1Char('+')) : m_placeholder);
    updateGeometry();
    update();
}

namespace {

// The extra 8 and 3 are the margins around the inner frame: 4 on each side, 1 above and 2 below.
// At size 12 the frame is at least 18 square, so no cap is smaller than 26 x 21. paintKeyCapRow()
// takes the same margins off again to place the text.
QSizeF capSize(const QString& label, double size)
{
    const QFontMetricsF fm(keyCapFont(label, size));
    const double inner = size * 1.5;
    return QSizeF(std::max(fm.horizontalAdvance(label), inner) + 8, std::max(fm.ascent() + fm.descent(), inner) + 3);
}

// Lays caps from left to right, each centred in rowHeight, because glyph and name caps can differ
// in height. Two caps 26 wide stand at x = 0 and x = 29.
std::vector<QRectF> capRectsOf(const QStringList& labels, double size, QPointF origin, double rowHeight)
{
    std::vector<QRectF> rects;
    double x = origin.x();
    for (const QString& label : labels) {
        const QSizeF s = capSize(label, size);
        rects.emplace_back(x, origin.y() + (rowHeight - s.height()) / 2, s.width(), s.height());
        x += s.width() + capGap;
    }
    return rects;
}

QFont placeholderFont(double size)
{
    return kitFont(familyMonospaced, rounded(size));
}

} // namespace

QSizeF keyCapRowSize(const QStringList& labels, double size)
{
    double w = 0;
    double h = 0;
    for (const QString& label : labels) {
        const QSizeF s = capSize(label, size);
        w += s.width();
        h = std::max(h, s.height());
    }
    // Gaps lie only between caps: two caps of 26 make 26 + 3 + 26 = 55. Without the check an empty
    // row would be -3 wide.
    if (!labels.isEmpty())
        w += capGap * static_cast<double>(labels.size() - 1);
    return QSizeF(w, h);
}

void paintKeyCapRow(QPainter& painter, QPointF origin, const QStringList& labels, double size, bool onInk,
                    const Board::Palette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor text = onInk ? Board::chalk() : palette.fore;
    const QColor fill = onInk ? withOpacity(Board::chalk(), 0.1) : palette.sheet;
    const QColor outline = onInk ? withOpacity(Board::chalk(), 0.45) : palette.control;
    const std::vector<QRectF> rects = capRectsOf(labels, size, origin, keyCapRowSize(labels, size).height());
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const QRectF& cap = rects[i];
        const QString& label = labels[static_cast<qsizetype>(i)];
        fillShape(painter, cap, metrics::controlRadius, fill);
        strokeInside(painter, cap, metrics::controlRadius, outline);
        fillShape(painter, QRectF(cap.left() + 4, cap.bottom() - 2, cap.width() - 8, 1), 0, outline);
        // Text is centred in the frame without the margins. In a frame 18 high, an ascent of 12
        // and a descent of 4 leave 2 spare, so the baseline falls 1 + 12 = 13 below its top.
        const QRectF inner = cap.adjusted(4, 1, -4, -2);
        const QFont f = keyCapFont(label, size);
        const QFontMetricsF fm(f);
        painter.setFont(f);
        painter.setPen(text);
        const double x = inner.left() + (inner.width() - fm.horizontalAdvance(label)) / 2;
        const double baseline = inner.top() + (inner.height() - (fm.ascent() + fm.descent())) / 2 + fm.ascent();
        painter.drawText(QPointF(x, baseline), label);
    }
    painter.restore();
}

// Centres each cap in the widget's full height, while paintEvent() centres the row in the widget
// and then the caps in the row. Both come to (widget height - cap height) / 2, so these rectangles
// match what is drawn.
std::vector<QRectF> KeyCaps::capRects() const
{
    if (!m_labels)
        return {};
    return capRectsOf(*m_labels, m_size, QPointF(0, 0), height());
}

// Rounds up, so a fractional width or height never cuts off the last cap or the placeholder.
QSize KeyCaps::sizeHint() const
{
    if (!m_labels) {
        const QFontMetricsF fm(placeholderFont(m_size));
        return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(m_placeholder))),
                     static_cast<int>(std::ceil(fm.ascent() + fm.descent())));
    }
    const QSizeF s = keyCapRowSize(*m_labels, m_size);
    return QSize(static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height())));
}

void KeyCaps::paintEvent(QPaintEvent*)
{
    const Board::Palette& p = paletteOf(this);
    const bool ink = m_ground == Ground::ink;
    QPainter painter(this);
    if (!m_labels) {
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(placeholderFont(m_size));
        painter.setPen(withOpacity(ink ? Board::chalk() : p.fore, 0.55));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_placeholder);
        return;
    }
    const QSizeF row = keyCapRowSize(*m_labels, m_size);
    paintKeyCapRow(painter, QPointF(0, (height() - row.height()) / 2), *m_labels, m_size, ink, p);
}

} // namespace panefit::ui
