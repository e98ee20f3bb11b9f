#include "ui/tour/tour_row.h"

#include "ui/kit/kit_label.h"
#include "ui/kit/paint.h"
#include "ui/tour/tour_symbol.h"

#include <QFontMetrics>
#include <QHBoxLayout>

namespace panefit {

namespace {

constexpr double symbolSize = 15;
constexpr int symbolFrame = 22;
constexpr int gap = 10;
constexpr double capSize = 11;
constexpr double lineSpacing = 3;
// Beyond this a plain sentence wraps (the tour's page is 580 wide).
constexpr int maxLineWidth = 480;

QFont rowFont() { return ui::Board::caption(); }

ui::KeySentence* sentenceOf(std::vector<ui::KeySentencePiece> pieces, QWidget* parent)
{
    auto* sentence = new ui::KeySentence(std::move(pieces), capSize, lineSpacing, ui::Ink::fore, parent);
    sentence->setFont(rowFont());
    return sentence;
}

} // namespace

TourRow::TourRow(std::string_view symbol, const QString& text, QWidget* parent) : QWidget(parent)
{
    if (text.contains(QStringLiteral("[["))) {
        auto* sentence = sentenceOf(ui::parseKeySentence(text), this);
        m_spoken = sentence->spoken();
        build(symbol, sentence);
        return;
    }
    auto* label = new ui::KitLabel(text, ui::TypeStep::caption, ui::Ink::fore, this);
    label->setWordWrap(true);
    // A wrapping label asks for a narrow width of its own; a row that fits stays on one line.
    label->setMinimumWidth(std::min(QFontMetrics(rowFont()).horizontalAdvance(text) + 1, maxLineWidth));
    m_spoken = text;
    build(symbol, label);
}

TourRow::TourRow(std::string_view symbol, std::vector<ui::KeySentencePiece> pieces, QWidget* parent) : QWidget(parent)
{
    auto* sentence = sentenceOf(std::move(pieces), this);
    m_spoken = sentence->spoken();
    build(symbol, sentence);
}

QString TourRow::spoken() const { return m_spoken; }

void TourRow::build(std::string_view symbol, QWidget* sentence)
{
    // The symbol stands in a frame as tall as the first line of text, so it sits beside that line
    // whatever the sentence's height.
    const int firstLine = QFontMetrics(rowFont()).height();
    auto* icon = new TourSymbol(symbol, symbolSize, [](const ui::Board::Palette& p) { return p.fore; },
                                QSize(symbolFrame, std::max(firstLine, static_cast<int>(symbolSize))), this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(gap);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(sentence, 1, Qt::AlignTop);
    setAccessibleName(m_spoken);
}

} // namespace panefit
