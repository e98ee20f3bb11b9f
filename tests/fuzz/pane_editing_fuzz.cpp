// Pane editing driven by any bytes: splits, removals, moved edges and grid band changes, with
// the odd values an editor can pass (edges at or beyond the borders, minimums of nothing, NaN).
// After every step each pane is finite and inside the display, a display whose panes did not
// overlap still has none that do, no two panes share an id, and the layout can be saved.

#include "engine/window_layout.h"
#include "fuzz/fuzz_check.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <vector>

using namespace panefit;

namespace {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_at >= m_size; }
    std::uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }

    // A position or fraction: mostly within the display, sometimes beyond it, rarely not a
    // number or thinner than any tolerance.
    double position()
    {
        const std::uint8_t b = byte();
        switch (b) {
        case 255:
            return std::numeric_limits<double>::quiet_NaN();
        case 254:
            return std::numeric_limits<double>::infinity();
        case 253:
            return 1e-7;
        case 252:
            return 0.0005;
        case 251:
            return 0.999;
        default:
            return (static_cast<double>(b) - 20) / 200;
        }
    }

    double minimum()
    {
        const std::uint8_t b = byte();
        switch (b % 8) {
        case 0:
        case 1:
        case 2:
            return 0.05; // what the editor passes
        case 3:
            return 0;
        case 4:
            return 0.001;
        case 5:
            return -0.1;
        case 6:
            return std::numeric_limits<double>::quiet_NaN();
        default:
            return static_cast<double>(b) / 500;
        }
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

constexpr double noise = 1e-9;

bool overlap(const UnitRect& a, const UnitRect& b)
{
    return std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x) > noise
        && std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y) > noise;
}

bool hasOverlap(const WindowLayout& layout, int display)
{
    const std::vector<Pane> ps = layout.panesOn(display);
    for (std::size_t i = 0; i < ps.size(); ++i)
        for (std::size_t j = i + 1; j < ps.size(); ++j)
            if (overlap(ps[i].rect, ps[j].rect))
                return true;
    return false;
}

void check(const WindowLayout& layout, const std::map<int, bool>& overlappedBefore)
{
    std::set<Uuid> ids;
    for (const Pane& p : layout.panes) {
        const UnitRect& r = p.rect;
        FUZZ_CHECK(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h),
                   "a pane is not finite");
        FUZZ_CHECK(r.w >= 0 && r.h >= 0, "a pane has a negative size");
        FUZZ_CHECK(r.x >= -noise && r.y >= -noise && r.x + r.w <= 1 + noise && r.y + r.h <= 1 + noise,
                   "a pane sticks out of the display");
        FUZZ_CHECK(ids.insert(p.id).second, "two panes share an id");
    }
    for (const auto& [display, overlapped] : overlappedBefore)
        FUZZ_CHECK(overlapped || !hasOverlap(layout, display), "panes overlap on a display that had none");
    FUZZ_CHECK(encodeLayouts({layout}).ok(), "the edited layout cannot be saved");
}

// A pane of the layout chosen by a byte; nothing when there are none.
const Pane* choosePane(const WindowLayout& layout, std::uint8_t b)
{
    if (layout.panes.empty())
        return nullptr;
    return &layout.panes[b % layout.panes.size()];
}

// An edge to move: mostly one where panes meet (as the editor offers them), else any position.
double chooseEdge(const WindowLayout& layout, int display, bool vertical, Input& in)
{
    const std::uint8_t b = in.byte();
    const PaneEdges edges = layout.edges(display);
    const std::vector<double>& inner = vertical ? edges.vertical : edges.horizontal;
    if (b < 120 && !inner.empty())
        return inner[b % inner.size()];
    if (b < 220) {
        if (const Pane* p = choosePane(layout, in.byte())) {
            const double start = vertical ? p->rect.x : p->rect.y;
            return b % 2 ? start : start + (vertical ? p->rect.w : p->rect.h);
        }
    }
    return in.position();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in(data, size);
    const UuidSource ids = fuzz::countingUuids(1);
    WindowLayout layout;
    layout.displays = {DisplayKey{"Built-in", 1512, 982}, DisplayKey{"DELL U2720Q", 2560, 1440}};
    layout.panes = {Pane::fresh(0, UnitRect{0, 0, 1, 1}, ids)};
    layout.setSplit(1, {1, 1}, true, ids);

    for (int step = 0; step < 64 && !in.empty(); ++step) {
        const std::uint8_t op = in.byte();
        const int display = (op >> 4) & 1;
        const bool vertical = (op >> 5) & 1;
        std::map<int, bool> overlapped;
        for (int d = 0; d < 2; ++d)
            overlapped[d] = hasOverlap(layout, d);

        switch (op % 9) {
        case 0: {
            std::vector<double> fractions(1 + in.byte() % 6);
            for (double& f : fractions) {
                const std::uint8_t b = in.byte();
                f = b == 255 ? std::numeric_limits<double>::quiet_NaN() : static_cast<double>(b) * b;
            }
            layout.setSplit(display, fractions, vertical, ids);
            break;
        }
        case 1:
        case 2:
            if (const Pane* p = choosePane(layout, in.byte())) {
                const Uuid id = p->id;
                layout.split(id, vertical, ids);
            }
            break;
        case 3:
            if (const Pane* p = choosePane(layout, in.byte())) {
                const Uuid id = p->id;
                layout.remove(id);
            }
            break;
        case 4:
        case 5: {
            const double from = chooseEdge(layout, display, vertical, in);
            const double to = in.position();
            layout.moveEdge(display, vertical, from, to, in.minimum());
            break;
        }
        case 6: {
            const int index = static_cast<int>(in.byte() % 5) - 1;
            const double fraction = in.position();
            layout.setGridBand(display, vertical, index, fraction, in.minimum());
            break;
        }
        case 7:
            if (in.byte() % 2)
                layout.addGridBand(display, vertical, in.minimum(), ids);
            else
                layout.removeGridBand(display, vertical);
            break;
        default:
            // The grid snapped back onto itself, as the editor does after a drag.
            if (auto grid = layout.grid(display))
                layout.setGrid(display, *grid);
            break;
        }
        check(layout, overlapped);
    }
    return 0;
}
