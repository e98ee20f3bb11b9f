#include "ui/kit/reading_order.h"

#include "ui/kit/scroll_into_view.h"

#include <QWidget>

#include <algorithm>
#include <vector>

namespace panefit::ui {

namespace {

bool isStop(const QWidget& w) { return w.isEnabled() && (w.focusPolicy() & Qt::TabFocus) && !w.focusProxy(); }

// The upper one first; on one row (heights overlapping) the one at the leading side.
bool readsBefore(const QRect& a, const QRect& b, bool rightToLeft)
{
    if (a.top() > b.bottom() || b.top() > a.bottom())
        return a.top() < b.top();
    return rightToLeft ? a.right() > b.right() : a.left() < b.left();
}

// Reading order is no strict weak ordering (rows are found by overlap), so std::sort would be
// undefined on it: a stable insertion sort takes the predicate as it stands.
template <typename T, typename Before>
void insertionSort(std::vector<T>& items, Before before)
{
    for (std::size_t i = 1; i < items.size(); ++i)
        for (std::size_t j = i; j > 0 && before(items[j], items[j - 1]); --j)
            std::swap(items[j], items[j - 1]);
}

// A child of a holder with the stops it holds, and where it lies in the holder.
struct Block {
    QRect rect;
    std::vector<QWidget*> stops;
    bool merged = false;
};

// The stops below `holder` in reading order, with `also` among them where it lies, even when it
// is no stop or is hidden. `hidden`: the holder is hidden, and only the way to `also` is walked.
std::vector<QWidget*> stopsBelow(const QWidget& holder, const QWidget* also, bool hidden)
{
    std::vector<Block> blocks;
    for (QObject* child : holder.children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow())
            continue;
        const bool hiddenHere = hidden || w->isHidden();
        if (hiddenHere && !(w == also || w->isAncestorOf(also)))
            continue;
        Block block{w->geometry(), {}};
        if (w == also || (!hiddenHere && isStop(*w)))
            block.stops.push_back(w);
        const std::vector<QWidget*> inner = stopsBelow(*w, also, hiddenHere);
        block.stops.insert(block.stops.end(), inner.begin(), inner.end());
        if (!block.stops.empty())
            blocks.push_back(std::move(block));
    }

    for (std::size_t i = 0; i < blocks.size(); ++i) {
        for (std::size_t j = i + 1; j < blocks.size();) {
            if (!blocks[i].rect.intersects(blocks[j].rect)) {
                ++j;
                continue;
            }
            blocks[i].rect |= blocks[j].rect;
            blocks[i].stops.insert(blocks[i].stops.end(), blocks[j].stops.begin(), blocks[j].stops.end());
            blocks[i].merged = true;
            blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(j));
            j = i + 1; // the grown block may now reach one already passed
        }
    }

    const bool rightToLeft = holder.isRightToLeft();
    for (Block& block : blocks) {
        if (!block.merged)
            continue;
        const auto where = [&holder](const QWidget* w) { return QRect(w->mapTo(&holder, QPoint()), w->size()); };
        insertionSort(block.stops,
                      [&](const QWidget* a, const QWidget* b) { return readsBefore(where(a), where(b), rightToLeft); });
    }
    insertionSort(blocks, [&](const Block& a, const Block& b) { return readsBefore(a.rect, b.rect, rightToLeft); });

    std::vector<QWidget*> stops;
    for (const Block& block : blocks)
        stops.insert(stops.end(), block.stops.begin(), block.stops.end());
    return stops;
}

} // namespace

bool focusNextInReadingOrder(QWidget& scope, bool next)
{
    QWidget* focus = scope.window()->focusWidget();
    if (focus && !scope.isAncestorOf(focus))
        focus = nullptr;
    // A control's own part (an editor inside a field) stands for the stop that holds it.
    QWidget* at = focus;
    while (at && at != &scope && !isStop(*at))
        at = at->parentWidget();
    if (at == &scope)
        at = focus;

    const std::vector<QWidget*> stops = stopsBelow(scope, at, false);
    const auto here = std::find(stops.begin(), stops.end(), at);
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(stops.size());
    if (count == 0)
        return false;
    std::ptrdiff_t to = next ? 0 : count - 1;
    if (here != stops.end())
        to = ((here - stops.begin()) + (next ? 1 : count - 1)) % count;
    QWidget* target = stops[static_cast<std::size_t>(to)];
    // A lone stop keeps the focus; a control that is no stop has nowhere to hand it.
    if (target == at)
        return at->isVisibleTo(&scope) && isStop(*at);

    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    scrollIntoView(*target, &scope);
    return true;
}

bool focusFirstInReadingOrder(QWidget& scope)
{
    const std::vector<QWidget*> stops = stopsBelow(scope, nullptr, false);
    if (stops.empty())
        return false;
    stops.front()->setFocus(Qt::TabFocusReason);
    scrollIntoView(*stops.front(), &scope);
    return true;
}

} // namespace panefit::ui
