/*
 * Flows items into lines the way words fill a paragraph. sizes() measures the children, flowLines
 * breaks those sizes into lines of indexes, and flowSize turns the lines into a total size. Size
 * hints, height for width and the final placement go through the same line breaking, so the height
 * promised for a width matches what setGeometry lays out at that width. Fractional sizes are kept
 * throughout and become whole pixels only in the results handed to Qt.
 */
#include "ui/kit/word_flow.h"

#include <QWidget>

#include <cmath>
#include <limits>

namespace panefit::ui {

std::vector<FlowLine> flowLines(const std::vector<QSizeF>& sizes, double width, double space)
{
    std::vector<FlowLine> lines(1);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const QSizeF& s = sizes[i];
        // For width 100 and space 5, widths 60 and 35 fill the line exactly (100) and stay
        // together; a following 20 would need 125 and starts a new line. The emptiness test lets
        // an oversized item take a line of its own.
        if (!lines.back().items.empty() && width < lines.back().width + space + s.width())
            lines.emplace_back();
        FlowLine& line = lines.back();
        line.width += s.width() + (line.items.empty() ? 0.0 : space);
        line.height = std::max(line.height, s.height());
        line.items.push_back(i);
    }
    return lines;
}

QSizeF flowSize(const std::vector<FlowLine>& lines, double width, double lineSpacing)
{
    double w = 0;
    double h = 0;
    for (const FlowLine& line : lines) {
        w = std::max(w, line.width);
        h += line.height;
    }
    // An overflowing item is reported as the given width, not its own.
    if (std::isfinite(width) && w >= width)
        w = width;
    if (lines.size() > 1)
        h += lineSpacing * static_cast<double>(lines.size() - 1);
    return QSizeF(w, h);
}

WordFlow::WordFlow(double space, double lineSpacing, QWidget* parent)
    : QLayout(parent), m_space(space), m_lineSpacing(lineSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

WordFlow::~WordFlow()
{
    // The layout owns its items until takeAt hands one back to the caller.
    for (QLayoutItem* item : m_items)
        delete item;
}

void WordFlow::addItem(QLayoutItem* item) { m_items.push_back(item); }

QLayoutItem* WordFlow::itemAt(int index) const
{
    return index >= 0 && index < count() ? m_items[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* WordFlow::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = m_items[static_cast<std::size_t>(index)];
    m_items.erase(m_items.begin() + index);
    return item;
}

std::vector<QSizeF> WordFlow::sizes() const
{
    std::vector<QSizeF> out;
    out.reserve(m_items.size());
    for (QLayoutItem* item : m_items) {
        // An empty item still gets an entry, because the indexes in FlowLine address both this
        // vector and m_items.
        if (item->isEmpty()) {
            out.emplace_back(0, 0);
            continue;
        }
        QSizeF size(item->sizeHint());
        if (const QWidget* w = item->widget()) {
            bool ok = false;
            const double exact = w->property(exactWidthProperty).toDouble(&ok);
            if (ok && std::isfinite(exact) && exact >= 0)
                size.setWidth(exact);
        }
        out.push_back(size);
    }
    return out;
}

QSize WordFlow::sizeHint() const
{
    const QSizeF s = flowSize(flowLines(sizes(), std::numeric_limits<double>::infinity(), m_space),
                              std::numeric_limits<double>::infinity(), m_lineSpacing);
    return QSize(static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height())));
}

QSize WordFlow::minimumSize() const
{
    double w = 0;
    for (const QSizeF& s : sizes())
        w = std::max(w, s.width());
    return QSize(static_cast<int>(std::ceil(w)), heightForWidth(static_cast<int>(std::ceil(w))));
}

int WordFlow::heightForWidth(int width) const
{
    const QSizeF s = flowSize(flowLines(sizes(), width, m_space), width, m_lineSpacing);
    return static_cast<int>(std::ceil(s.height()));
}

void WordFlow::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const std::vector<QSizeF> s = sizes();
    double y = rect.top();
    for (const FlowLine& line : flowLines(s, rect.width(), m_space)) {
        double x = rect.left();
        for (std::size_t i : line.items) {
            const QSizeF& size = s[i];
            const double top = y + (line.height - size.height()) * 0.5;
            // Positions are rounded from the running fractional x, so rounding errors do not add
            // up along a line.
            m_items[i]->setGeometry(QRect(static_cast<int>(std::round(x)), static_cast<int>(std::round(top)),
                                          static_cast<int>(std::ceil(size.width())),
                                          static_cast<int>(std::ceil(size.height()))));
            x += size.width() + m_space;
        }
        y += line.height + m_lineSpacing;
    }
}

} // namespace panefit::ui
