// The pane-editing operations of WindowLayout: every change the layouts editor makes to a layout.

#include "engine/window_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>

namespace panefit {

namespace {

// Two positions closer than this are the same edge.
constexpr double tolerance = 0.004;
// Edges reported by edges(): strictly inside these bounds, to a thousandth.
constexpr double innerLow = 0.001;
constexpr double innerHigh = 0.999;
// A column or row of a grid must be wider than this.
constexpr double smallestBand = 0.001;

bool near(double a, double b) { return std::abs(a - b) < tolerance; }

// Rounding noise of sums of fractions; two panes that share an edge never overlap by more.
constexpr double noise = 1e-9;

// Whether two rectangles share an area (touching edges do not).
bool overlap(const UnitRect& a, const UnitRect& b)
{
    return std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x) > noise
        && std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y) > noise;
}

// Whether the pane at `index` overlaps another pane of its display now, that it did not overlap
// in `before` (the same panes, in the same order, before an edit).
bool overlapsAnew(const std::vector<Pane>& panes, const std::vector<Pane>& before, std::size_t index)
{
    for (std::size_t i = 0; i < panes.size(); ++i) {
        if (i == index || panes[i].display != panes[index].display)
            continue;
        if (overlap(panes[i].rect, panes[index].rect) && !overlap(before[i].rect, before[index].rect))
            return true;
    }
    return false;
}

bool insideSquare(const UnitRect& r)
{
    return r.x >= -noise && r.y >= -noise && r.w >= 0 && r.h >= 0 && r.x + r.w <= 1 + noise
        && r.y + r.h <= 1 + noise;
}

double& startOf(UnitRect& r, bool vertical) { return vertical ? r.x : r.y; }
double& sizeOf(UnitRect& r, bool vertical) { return vertical ? r.w : r.h; }

void removePanesOn(std::vector<Pane>& panes, int display)
{
    std::erase_if(panes, [display](const Pane& p) { return p.display == display; });
}

// Blanks, tabs and the other space characters of Unicode, but not line breaks.
std::size_t spaceLengthAt(std::string_view s, std::size_t i, bool backwards)
{
    static constexpr std::string_view spaces[] = {
        " ", "\t", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005",
        "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u202F", "\u205F", "\u3000"};
    for (std::string_view sp : spaces) {
        if (!backwards && s.substr(i).starts_with(sp))
            return sp.size();
        if (backwards && s.substr(0, i).ends_with(sp))
            return sp.size();
    }
    return 0;
}

std::string_view trimSpaces(std::string_view s)
{
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t n = spaceLengthAt(s, begin, false);
        if (n == 0)
            break;
        begin += n;
    }
    std::size_t end = s.size();
    while (end > begin) {
        std::size_t n = spaceLengthAt(s, end, true);
        if (n == 0 || end - n < begin)
            break;
        end -= n;
    }
    return s.substr(begin, end - begin);
}

// The whole text as a decimal number ("2", "0.5", "1e1", "+3"), read the same in every locale.
std::optional<double> readNumber(std::string_view s)
{
    if (s.starts_with('+'))
        s.remove_prefix(1);
    if (s.empty())
        return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc{} || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

bool allFinite(const std::vector<double>& values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

} // namespace

void WindowLayout::setSplit(int display, const std::vector<double>& fractions, bool vertical, const UuidSource& newID)
{
    if (fractions.empty())
        return;
    // A zero, negative or non-finite share would make a pane of no, negative or NaN size.
    double sum = 0;
    for (double f : fractions) {
        if (!std::isfinite(f) || f <= 0)
            return;
        sum += f;
    }
    if (!std::isfinite(sum) || sum <= 0)
        return;

    const std::vector<Pane> old = panesOn(display);
    std::vector<Pane> made;
    made.reserve(fractions.size());
    double offset = 0;
    for (std::size_t i = 0; i < fractions.size(); ++i) {
        double share = fractions[i] / sum;
        UnitRect r = vertical ? UnitRect{offset, 0, share, 1} : UnitRect{0, offset, 1, share};
        Pane p = Pane::fresh(display, r, newID);
        if (i < old.size()) {
            p.app = old[i].app;
            p.titleContains = old[i].titleContains;
        }
        made.push_back(std::move(p));
        offset += share;
    }
    removePanesOn(panes, display);
    panes.insert(panes.end(), made.begin(), made.end());
}

void WindowLayout::split(const Uuid& paneID, bool vertical, const UuidSource& newID)
{
    auto it = std::find_if(panes.begin(), panes.end(), [&](const Pane& p) { return p.id == paneID; });
    if (it == panes.end())
        return;
    UnitRect r = it->rect;
    UnitRect half;
    if (vertical) {
        it->rect.w = r.w * 0.5;
        half = {r.x + r.w * 0.5, r.y, r.w * 0.5, r.h};
    } else {
        it->rect.h = r.h * 0.5;
        half = {r.x, r.y + r.h * 0.5, r.w, r.h * 0.5};
    }
    Pane made = Pane::fresh(it->display, half, newID);
    panes.insert(it + 1, std::move(made));
}

void WindowLayout::remove(const Uuid& paneID)
{
    // A copy: the caller may pass the id of a pane in this list, which the erase below shifts.
    const Uuid id = paneID;
    auto it = std::find_if(panes.begin(), panes.end(), [&](const Pane& p) { return p.id == id; });
    if (it == panes.end())
        return;
    const int d = it->display;
    const UnitRect gone = it->rect;
    std::erase_if(panes, [&](const Pane& p) { return p.id == id; });

    // Panes thinner than the usual tolerance (repeated splits make them) would otherwise line up
    // with the wrong side; half of the smallest size involved tells their sides apart.
    auto lineUp = [&](const UnitRect& r) {
        const double within = std::min({tolerance, gone.w / 2, gone.h / 2, r.w / 2, r.h / 2});
        return [within](double a, double b) { return std::abs(a - b) < within; };
    };
    // The neighbour grows to the removed pane's far side, so a sliver of a gap within the
    // tolerance is filled too. A neighbour that would then cover another pane does not qualify.
    for (std::size_t i = 0; i < panes.size(); ++i) {
        if (panes[i].display != d)
            continue;
        const UnitRect r = panes[i].rect;
        const auto same = lineUp(r);
        std::optional<UnitRect> grown;
        if (same(r.y, gone.y) && same(r.h, gone.h)) {
            if (same(r.x + r.w, gone.x))
                grown = UnitRect{r.x, r.y, gone.x + gone.w - r.x, r.h};
            else if (same(r.x, gone.x + gone.w))
                grown = UnitRect{gone.x, r.y, r.x + r.w - gone.x, r.h};
        }
        if (!grown && same(r.x, gone.x) && same(r.w, gone.w)) {
            if (same(r.y + r.h, gone.y))
                grown = UnitRect{r.x, r.y, r.w, gone.y + gone.h - r.y};
            else if (same(r.y, gone.y + gone.h))
                grown = UnitRect{r.x, gone.y, r.w, r.y + r.h - gone.y};
        }
        if (!grown)
            continue;
        const std::vector<Pane> before = panes;
        panes[i].rect = *grown;
        if (!overlapsAnew(panes, before, i))
            return;
        panes[i].rect = r;
    }
}

void WindowLayout::moveEdge(int display, bool vertical, double from, double to, double minimum)
{
    if (!std::isfinite(from) || !std::isfinite(to) || !std::isfinite(minimum))
        return;
    minimum = std::max(minimum, 0.0);
    // Every pane that ends at the edge must keep `minimum` before it, every pane that starts there
    // `minimum` after it, and the edge stays on the display.
    double lowest = 0;
    double highest = 1;
    std::vector<std::size_t> moving;
    for (std::size_t i = 0; i < panes.size(); ++i) {
        Pane& p = panes[i];
        if (p.display != display)
            continue;
        double start = startOf(p.rect, vertical);
        double end = start + sizeOf(p.rect, vertical);
        if (near(end, from))
            lowest = std::max(lowest, start + minimum);
        if (near(start, from))
            highest = std::min(highest, end - minimum);
        if (near(end, from) || near(start, from))
            moving.push_back(i);
    }
    // Nor may the edge run over a pane beside the moving ones that does not touch it (a hole left
    // by a removed pane lets it reach that pane, not cross it).
    for (std::size_t i = 0; i < panes.size(); ++i) {
        Pane& q = panes[i];
        if (q.display != display || std::find(moving.begin(), moving.end(), i) != moving.end())
            continue;
        const bool beside = std::any_of(moving.begin(), moving.end(), [&](std::size_t m) {
            const double across = std::min(startOf(q.rect, !vertical) + sizeOf(q.rect, !vertical),
                                           startOf(panes[m].rect, !vertical) + sizeOf(panes[m].rect, !vertical))
                - std::max(startOf(q.rect, !vertical), startOf(panes[m].rect, !vertical));
            return across > noise;
        });
        if (!beside)
            continue;
        const double start = startOf(q.rect, vertical);
        const double end = start + sizeOf(q.rect, vertical);
        if (start >= from)
            highest = std::min(highest, start);
        else if (end <= from)
            lowest = std::max(lowest, end);
    }
    if (moving.empty() || lowest > highest)
        return;
    const double target = std::clamp(to, lowest, highest);

    const std::vector<Pane> before = panes;
    for (std::size_t i : moving) {
        double& start = startOf(panes[i].rect, vertical);
        double& size = sizeOf(panes[i].rect, vertical);
        double end = start + size;
        if (near(end, from)) {
            size = target - start;
        } else {
            size = end - target;
            start = target;
        }
    }
    // Panes thinner than the tolerance can touch the edge at both of their sides; where the move
    // would then make panes overlap or leave the display, the edge stays.
    for (std::size_t i : moving) {
        const bool leaves = insideSquare(before[i].rect) && !insideSquare(panes[i].rect);
        if (leaves || overlapsAnew(panes, before, i)) {
            panes = before;
            return;
        }
    }
}

PaneEdges WindowLayout::edges(int display) const
{
    std::set<long long> xs;
    std::set<long long> ys;
    auto add = [](std::set<long long>& into, double v) {
        if (v > innerLow && v < innerHigh)
            into.insert(static_cast<long long>(std::round(v * 1000)));
    };
    for (const Pane& p : panes) {
        if (p.display != display)
            continue;
        add(xs, p.rect.x);
        add(xs, p.rect.x + p.rect.w);
        add(ys, p.rect.y);
        add(ys, p.rect.y + p.rect.h);
    }
    PaneEdges result;
    for (long long x : xs)
        result.vertical.push_back(static_cast<double>(x) / 1000);
    for (long long y : ys)
        result.horizontal.push_back(static_cast<double>(y) / 1000);
    return result;
}

std::vector<double> WindowLayout::distinct(std::vector<double> values)
{
    // NaN has no place in an order; sorting with it would be undefined.
    std::erase_if(values, [](double v) { return std::isnan(v); });
    std::sort(values.begin(), values.end());
    std::vector<double> kept;
    for (double v : values)
        if (kept.empty() || std::abs(v - kept.back()) >= tolerance)
            kept.push_back(v);
    return kept;
}

std::optional<PaneGrid> WindowLayout::grid(int display) const
{
    const std::vector<Pane> ps = panesOn(display);
    if (ps.empty())
        return std::nullopt;
    std::vector<double> allX;
    std::vector<double> allY;
    for (const Pane& p : ps) {
        allX.push_back(p.rect.x);
        allY.push_back(p.rect.y);
    }
    const std::vector<double> xs = distinct(allX);
    const std::vector<double> ys = distinct(allY);
    if (xs.empty() || ys.empty() || ps.size() != xs.size() * ys.size())
        return std::nullopt;
    if (std::abs(xs[0]) >= tolerance || std::abs(ys[0]) >= tolerance)
        return std::nullopt;

    PaneGrid g;
    for (std::size_t i = 0; i < xs.size(); ++i)
        g.columns.push_back((i + 1 < xs.size() ? xs[i + 1] : 1.0) - xs[i]);
    for (std::size_t j = 0; j < ys.size(); ++j)
        g.rows.push_back((j + 1 < ys.size() ? ys[j + 1] : 1.0) - ys[j]);
    auto tooSmall = [](double band) { return !(band > smallestBand); };
    if (std::any_of(g.columns.begin(), g.columns.end(), tooSmall) || std::any_of(g.rows.begin(), g.rows.end(), tooSmall))
        return std::nullopt;

    // One pane filling two cells would come out of setGrid twice, with one id.
    std::vector<bool> used(ps.size(), false);
    for (std::size_t j = 0; j < ys.size(); ++j) {
        std::vector<Pane> row;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            auto fits = [&](const Pane& p) {
                return near(p.rect.x, xs[i]) && near(p.rect.y, ys[j]) && near(p.rect.w, g.columns[i])
                    && near(p.rect.h, g.rows[j]);
            };
            auto it = std::find_if(ps.begin(), ps.end(), fits);
            if (it == ps.end())
                return std::nullopt;
            auto index = static_cast<std::size_t>(it - ps.begin());
            if (used[index])
                return std::nullopt;
            used[index] = true;
            row.push_back(*it);
        }
        g.cells.push_back(std::move(row));
    }
    return g;
}

void WindowLayout::setGrid(int display, const PaneGrid& grid)
{
    if (grid.cells.size() != grid.rows.size())
        return;
    for (const auto& row : grid.cells)
        if (row.size() != grid.columns.size())
            return;
    if (!allFinite(grid.columns) || !allFinite(grid.rows))
        return;

    std::vector<Pane> made;
    double y = 0;
    for (std::size_t j = 0; j < grid.rows.size(); ++j) {
        double x = 0;
        for (std::size_t i = 0; i < grid.columns.size(); ++i) {
            Pane p = grid.cells[j][i];
            p.display = display;
            p.rect = {x, y, grid.columns[i], grid.rows[j]};
            made.push_back(std::move(p));
            x += grid.columns[i];
        }
        y += grid.rows[j];
    }
    removePanesOn(panes, display);
    panes.insert(panes.end(), made.begin(), made.end());
}

void WindowLayout::setGridBand(int display, bool vertical, int index, double fraction, double minimum)
{
    auto g = grid(display);
    if (!g || !std::isfinite(fraction) || !std::isfinite(minimum))
        return;
    // Below nothing a band would have a negative size.
    minimum = std::max(minimum, 0.0);
    std::vector<double>& bands = vertical ? g->columns : g->rows;
    const auto n = static_cast<int>(bands.size());
    if (n < 2 || index < 0 || index >= n)
        return;
    const int partner = index + 1 < n ? index + 1 : index - 1;
    const double pair = bands[index] + bands[partner];
    // Two bands narrower together than two minimums cannot both keep theirs.
    if (pair < 2 * minimum)
        return;
    const double value = std::min(std::max(fraction, minimum), pair - minimum);
    bands[index] = value;
    bands[partner] = pair - value;
    setGrid(display, *g);
}

void WindowLayout::addGridBand(int display, bool vertical, double minimum, const UuidSource& newID)
{
    auto g = grid(display);
    if (!g)
        return;
    std::vector<double>& bands = vertical ? g->columns : g->rows;
    const double half = bands.back() * 0.5;
    if (half < minimum)
        return;
    bands.back() = half;
    bands.push_back(half);
    if (vertical) {
        for (auto& row : g->cells)
            row.push_back(Pane::fresh(display, {}, newID));
    } else {
        std::vector<Pane> row;
        for (std::size_t i = 0; i < g->columns.size(); ++i)
            row.push_back(Pane::fresh(display, {}, newID));
        g->cells.push_back(std::move(row));
    }
    setGrid(display, *g);
}

void WindowLayout::removeGridBand(int display, bool vertical)
{
    auto g = grid(display);
    if (!g)
        return;
    std::vector<double>& bands = vertical ? g->columns : g->rows;
    if (bands.size() < 2)
        return;
    const double last = bands.back();
    bands.pop_back();
    bands.back() += last;
    if (vertical) {
        for (auto& row : g->cells)
            row.pop_back();
    } else {
        g->cells.pop_back();
    }
    setGrid(display, *g);
}

std::optional<std::vector<double>> WindowLayout::parseFractions(std::string_view text)
{
    std::vector<double> kept;
    std::size_t i = 0;
    while (i <= text.size()) {
        std::size_t cut = text.find_first_of(",/ |", i);
        if (cut == std::string_view::npos)
            cut = text.size();
        std::string_view piece = text.substr(i, cut - i);
        i = cut + 1;
        if (piece.empty())
            continue;
        std::string digits;
        for (char c : trimSpaces(piece))
            if (c != '%')
                digits.push_back(c);
        // Only finite positive numbers: "inf" or "1e999" would make panes of no or NaN size.
        if (auto value = readNumber(digits); value && std::isfinite(*value) && *value > 0)
            kept.push_back(*value);
    }
    if (kept.empty())
        return std::nullopt;
    double sum = 0;
    for (double v : kept)
        sum += v;
    if (!std::isfinite(sum))
        return std::nullopt;
    for (double& v : kept) {
        v /= sum;
        // A number far smaller than the rest ("1e-320, 1e300") comes out as no share at all.
        if (!(v > 0))
            return std::nullopt;
    }
    return kept;
}

} // namespace panefit
