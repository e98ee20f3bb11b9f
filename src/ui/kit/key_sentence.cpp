/*
 * Cuts help text into words and key spans and lays them out as wrapping prose. parseKeySentence()
 * yields the pieces in reading order; KeySentence makes one flow item of each and keeps the list,
 * from which spokenKeySentence() builds the accessible name. Words paint themselves, while key
 * spans are handed to KeyCaps. Colour is set once on the sentence's palette, and the words and
 * trailing labels inherit it.
 */
#include "ui/kit/key_sentence.h"

#include "ui/kit/key_caps.h"
#include "ui/kit/kit_label.h"
#include "ui/kit/word_flow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <cmath>

namespace panefit::ui {

namespace {

// Grapheme clusters of `text`.
std::vector<QString> graphemes(const QString& text)
{
    std::vector<QString> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = finder.toNextBoundary();
        if (end < 0)
            end = text.size();
        out.push_back(text.mid(start, end - start));
        start = end;
    }
    return out;
}

bool isBlank(const QString& grapheme) { return !grapheme.isEmpty() && grapheme.at(0).isSpace(); }

// A word ends at white space or at the end of the text, and empty words are not added. So "a  b "
// gives just "a" and "b", whatever the spacing was.
void appendWords(const QString& text, std::vector<KeySentencePiece>& pieces)
{
    QString word;
    for (const QString& g : graphemes(text)) {
        if (isBlank(g)) {
            if (!word.isEmpty())
                pieces.push_back(KeySentencePiece::word(word));
            word.clear();
        } else {
            word += g;
        }
    }
    if (!word.isEmpty())
        pieces.push_back(KeySentencePiece::word(word));
}

// One word, drawn from its own left edge; it tells the flow its exact (fractional) advance, so
// the space between words stays 3.6 px instead of growing with each word's rounded width.
class FlowWord final : public QWidget {
public:
    FlowWord(const QString& text, QWidget* parent) : QWidget(parent), m_text(text)
    {
        setAccessibleName(text);
        measure();
    }

    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }

protected:
    // The sentence's font may be set after its words are made; it reaches them as a font change,
    // and the old advance would then be wrong.
    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            measure();
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The Active colours are asked for by name, so words do not change colour when their
        // window loses focus.
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        const QFontMetricsF fm(font());
        painter.drawText(QPointF(0, (height() - (fm.ascent() + fm.descent())) / 2 + fm.ascent()), m_text);
    }

private:
    // Publishes the advance twice: exact for the flow, rounded up for the widget's own size. An
    // advance of 31.2 stays 31.2 in the property and makes the widget 32 wide, so the last letter
    // is not clipped.
    void measure()
    {
        const QFontMetricsF fm(font());
        const double advance = fm.horizontalAdvance(m_text);
        setProperty(WordFlow::exactWidthProperty, advance);
        m_size = QSize(static_cast<int>(std::ceil(advance)), static_cast<int>(std::ceil(fm.ascent() + fm.descent())));
        updateGeometry();
    }

    QString m_text;
    QSize m_size;
};

} // namespace

std::ostream& operator<<(std::ostream& os, const KeySentencePiece& piece)
{
    if (piece.kind == KeySentencePiece::Kind::word)
        return os << "word(" << piece.text.toStdString() << ")";
    const QString keys = piece.combo ? displayText(*piece.combo) : piece.text;
    return os << "keys(" << keys.toStdString() << ", trailing: " << piece.trailing.toStdString() << ")";
}

// Each round takes the words before a span, the span and its trailing text, then goes on with what
// is left. "Press [[⌘K]], then" gives the word "Press", the keys "⌘K" with trailing ",", and the
// word "then".
std::vector<KeySentencePiece> parseKeySentence(const QString& text)
{
    static const QString open = QStringLiteral("[[");
    static const QString close = QStringLiteral("]]");
    std::vector<KeySentencePiece> pieces;
    QString rest = text;
    for (;;) {
        const qsizetype o = rest.indexOf(open);
        if (o < 0) {
            appendWords(rest, pieces);
            return pieces;
        }
        appendWords(rest.left(o), pieces);
        const QString after = rest.mid(o + 2);
        const qsizetype c = after.indexOf(close);
        if (c < 0) {
            appendWords(after, pieces);
            return pieces;
        }
        const QString keys = after.left(c);
        const QString tail = after.mid(c + 2);
        QString trailing;
        for (const QString& g : graphemes(tail)) {
            if (isBlank(g))
                break;
            trailing += g;
        }
        pieces.push_back(KeySentencePiece::keys(keys, trailing));
        // Trailing text was copied unchanged from the start of `tail`, so its length is exactly
        // what to skip. The blank that ended it stays in `rest`, where appendWords() drops it.
        rest = tail.mid(trailing.size());
    }
}

QString spokenKeySentence(const std::vector<KeySentencePiece>& pieces)
{
    QStringList parts;
    for (const KeySentencePiece& piece : pieces) {
        if (piece.kind == KeySentencePiece::Kind::word) {
            parts << piece.text;
            continue;
        }
        QStringList labels;
        if (piece.combo)
            labels = displayParts(*piece.combo);
        // A piece made by keysOf() has empty text, so this loop adds nothing to the combination's
        // labels. For markup it is the only source: "⌘K" with trailing "," reads "Super+K,".
        for (const QString& glyph : splitGlyphs(piece.text))
            labels << capLabel(glyph);
        parts << labels.join(QLatin1Char('+')) + piece.trailing;
    }
    return parts.join(QLatin1Char(' '));
}

KeySentence::KeySentence(std::vector<KeySentencePiece> pieces, double size, double lineSpacing, std::optional<Ink> ink,
                         QWidget* parent)
    : QWidget(parent), m_pieces(std::move(pieces)), m_ink(ink)
{
    auto* flow = new WordFlow(wordSpace, lineSpacing, this);
    // Reads m_pieces, not the parameter, which has been moved from by now.
    for (const KeySentencePiece& piece : m_pieces) {
        if (piece.kind == KeySentencePiece::Kind::word) {
            flow->addWidget(new FlowWord(piece.text, this));
            continue;
        }
        // Caps and trailing text share one widget, so the flow sees a single item and cannot wrap
        // between them.
        auto* group = new QWidget(this);
        auto* row = new QHBoxLayout(group);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(1);
        row->addWidget(piece.combo ? new KeyCaps(*piece.combo, size, QString(), KeyCaps::Ground::page, group)
                                   : KeyCaps::fromGlyphs(piece.text, size, group),
                       0, Qt::AlignVCenter);
        if (!piece.trailing.isEmpty()) {
            auto* trailing = new QLabel(piece.trailing, group);
            // Plain text is forced because QLabel would otherwise guess, and could take trailing
            // characters for markup.
            trailing->setTextFormat(Qt::PlainText);
            row->addWidget(trailing, 0, Qt::AlignVCenter);
        }
        flow->addWidget(group);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Wrapping makes the height depend on the width, and the policy tells an outer layout so.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(spoken());
    if (m_ink)
        applyInk(this, *m_ink);
}

QString KeySentence::spoken() const { return spokenKeySentence(m_pieces); }

void KeySentence::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Setting the palette in applyInk() raises another PaletteChange and so comes back here. It
    // ends there because applyInk() sets nothing once both text colours match.
    if (m_ink && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange))
        applyInk(this, *m_ink);
}

} // namespace panefit::ui
