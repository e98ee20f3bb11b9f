#pragma once

// A layout that flows its items like words in prose: left to right with `space` between them,
// breaking to a new line only when the next item would make the line strictly wider than the
// width; an item wider than the width stands alone on its line and overflows it. Items keep
// their ideal size and are centred vertically in their line. Lines are left-aligned.

#include <QLayout>

#include <vector>

namespace panefit::ui {

struct FlowLine {
    std::vector<std::size_t> items; // positions among the children
    double width = 0;               // items' widths plus one space between neighbours
    double height = 0;              // the tallest item
};

// Breaks items of the given ideal sizes into lines for `width` (infinite: one line). With no
// items the result is one empty line.
std::vector<FlowLine> flowLines(const std::vector<QSizeF>& sizes, double width, double space);
// The size the lines need: the widest line (but no more than a finite `width`), and the line
// heights plus lineSpacing between lines.
QSizeF flowSize(const std::vector<FlowLine>& lines, double width, double lineSpacing);

class WordFlow final : public QLayout {
    Q_OBJECT
public:
    WordFlow(double space, double lineSpacing, QWidget* parent = nullptr);

    // A widget may state its exact ideal width (a double) in this property; widget sizes are
    // whole pixels, and rounding every word up would widen the space between words.
    static constexpr const char* exactWidthProperty = "flowExactWidth";
    ~WordFlow() override;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return static_cast<int>(m_items.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    std::vector<QSizeF> sizes() const;

    std::vector<QLayoutItem*> m_items;
    double m_space;
    double m_lineSpacing;
};

} // namespace panefit::ui
