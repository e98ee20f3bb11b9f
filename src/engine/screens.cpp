#include "engine/screens.h"

#include "engine/lenient_decoding.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <nlohmann/json.hpp>

namespace panefit {

namespace {

// A frame length in whole points, halves away from zero. Lengths come from the platform and
// are finite; anything else (or beyond the integer range) counts as 0 rather than overflow.
std::int64_t wholePoints(double v)
{
    const double r = std::round(v);
    if (!std::isfinite(r) || r < -9.0e18 || r > 9.0e18)
        return 0;
    return static_cast<std::int64_t>(r);
}

std::string integerText(std::int64_t v)
{
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, end);
}

double primaryHeight(const std::vector<PlatformScreen>& list)
{
    return list.empty() ? 0 : list.front().frame.height;
}

// a before b: left to right; when the left edges are within one point of each other, top to
// bottom. The tolerance makes this no strict weak ordering, so it is only used by the
// insertion sort below, never by std::sort.
bool before(const ScreenInfo& a, const ScreenInfo& b)
{
    if (std::abs(a.frame.minX() - b.frame.minX()) > 1)
        return a.frame.minX() < b.frame.minX();
    return a.frame.minY() < b.frame.minY();
}

} // namespace

std::string DisplayKey::label() const
{
    return name + " " + integerText(width) + "\u00D7" + integerText(height);
}

nlohmann::ordered_json DisplayKey::toJson() const
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["name"] = name;
    j["width"] = width;
    j["height"] = height;
    return j;
}

std::optional<DisplayKey> DisplayKey::fromJson(const nlohmann::json& j)
{
    if (!j.is_object())
        return std::nullopt;
    auto name = j.find("name");
    auto width = j.find("width");
    auto height = j.find("height");
    if (name == j.end() || width == j.end() || height == j.end() || !name->is_string())
        return std::nullopt;
    auto w = decoding::integer(*width, Decoder{});
    auto h = decoding::integer(*height, Decoder{});
    if (!w || !h)
        return std::nullopt;
    return DisplayKey{name->get<std::string>(), *w, *h};
}

bool operator==(const DisplayKey& a, const DisplayKey& b)
{
    return a.width == b.width && a.height == b.height && text::canonicallyEqual(a.name, b.name);
}

std::ostream& operator<<(std::ostream& os, const ScreenInfo& s)
{
    return os << "ScreenInfo(" << s.displayID << " \"" << s.name << "\" frame " << s.frame << " visible "
              << s.visibleFrame << ')';
}

std::ostream& operator<<(std::ostream& os, const DisplayKey& k) { return os << "DisplayKey(" << k.label() << ')'; }

namespace screens {

Rect flip(const Rect& r, double primaryHeight) { return {r.minX(), primaryHeight - r.maxY(), r.width, r.height}; }

Rect toAX(Displays& displays, const Rect& bottomLeft) { return flip(bottomLeft, primaryHeight(displays.screens())); }

Rect toCocoa(Displays& displays, const Rect& topLeft) { return flip(topLeft, primaryHeight(displays.screens())); }

void sortDisplays(std::vector<ScreenInfo>& screens)
{
    // Stable insertion sort: each display moves ahead only of displays it strictly comes
    // before, so displays equal under the rule keep the platform's order.
    for (std::size_t i = 1; i < screens.size(); ++i) {
        std::size_t j = i;
        while (j > 0 && before(screens[i], screens[j - 1]))
            --j;
        if (j != i) {
            ScreenInfo moving = std::move(screens[i]);
            for (std::size_t k = i; k > j; --k)
                screens[k] = std::move(screens[k - 1]);
            screens[j] = std::move(moving);
        }
    }
}

std::vector<ScreenInfo> all(Displays& displays)
{
    const std::vector<PlatformScreen> list = displays.screens();
    const double h = primaryHeight(list);
    std::vector<ScreenInfo> result;
    result.reserve(list.size());
    for (const auto& s : list)
        result.push_back({flip(s.frame, h), flip(s.visibleFrame, h), s.displayID, s.name});
    sortDisplays(result);
    return result;
}

DisplayKey keyOf(const ScreenInfo& screen)
{
    // The visible frame plays no part: moving a panel must not change a display's identity.
    return {screen.name, wholePoints(screen.frame.width), wholePoints(screen.frame.height)};
}

std::vector<DisplayKey> signature(Displays& displays)
{
    std::vector<DisplayKey> keys;
    for (const auto& s : all(displays))
        keys.push_back(keyOf(s));
    return keys;
}

std::optional<ScreenInfo> screenContaining(const std::vector<ScreenInfo>& all, const Rect& r)
{
    if (all.empty())
        return std::nullopt;
    auto overlap = [&r](const ScreenInfo& s) {
        const Rect i = s.frame.intersection(r);
        return i.isEmpty() ? 0.0 : i.area();
    };
    std::size_t best = 0;
    double bestArea = overlap(all[0]);
    for (std::size_t i = 1; i < all.size(); ++i) {
        const double area = overlap(all[i]);
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return bestArea > 0 ? all[best] : all[0];
}

std::optional<ScreenInfo> next(const std::vector<ScreenInfo>& all, const ScreenInfo& current, int direction)
{
    const auto n = static_cast<std::int64_t>(all.size());
    if (n < 2)
        return std::nullopt;
    for (std::int64_t i = 0; i < n; ++i) {
        if (all[static_cast<std::size_t>(i)] == current) {
            const std::int64_t k = ((i + direction) % n + n) % n;
            return all[static_cast<std::size_t>(k)];
        }
    }
    return std::nullopt;
}

std::optional<ScreenInfo> screenContaining(Displays& displays, const Rect& r)
{
    return screenContaining(all(displays), r);
}

std::optional<ScreenInfo> next(Displays& displays, const ScreenInfo& current, int direction)
{
    return next(all(displays), current, direction);
}

} // namespace screens

} // namespace panefit
