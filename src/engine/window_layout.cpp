/*
 * Turns layouts into JSON text and back, and holds the equality questions, frame arithmetic,
 * printing and hashing that go with them. Reading runs downward: the text is parsed, each array
 * element goes through WindowLayout::fromJson, and that hands each stored pane to Pane::fromJson.
 * A pane is taken whole or refused, while a layout object is repaired key by key. One Decoder and
 * one newID are passed down the entire path, so repairs are counted together and missing or
 * repeated ids are filled from a single source. Writing goes the other way through the toJson
 * methods, after encodeLayouts has checked the numbers.
 */
#include "engine/window_layout.h"

#include "engine/iso_date.h"

#include <cmath>
#include <functional>
#include <unordered_set>

namespace panefit {

namespace {

// A pane key that is there but unreadable spoils the whole pane; absent and null keep the default.
template <typename Read>
bool strictField(const nlohmann::json& object, std::string_view key, const Decoder& d, Read read,
                 std::optional<decoding::ReadValue<Read>>& out)
{
    const nlohmann::json* value = decoding::find(object, key);
    // True with out still empty means "use the default"; false means the key held something
    // unreadable. Callers need the return value to tell the two apart.
    if (!value || value->is_null())
        return true;
    out = read(*value, d);
    return out.has_value();
}

std::optional<UnitRect> readUnitRect(const nlohmann::json& j, const Decoder& d)
{
    if (!j.is_object())
        return std::nullopt;
    // parts follows the order of keys, which must stay the member order of UnitRect, since the
    // values are handed over by position at the end.
    double parts[4];
    const char* keys[4] = {"x", "y", "w", "h"};
    for (int i = 0; i < 4; ++i) {
        const nlohmann::json* value = decoding::find(j, keys[i]);
        if (!value)
            return std::nullopt;
        auto n = decoding::number(*value, d);
        if (!n)
            return std::nullopt;
        parts[i] = *n;
    }
    return UnitRect{parts[0], parts[1], parts[2], parts[3]};
}

// The keys must match those readUnitRect asks for, because a missing one makes the rectangle, and
// with it the pane, unreadable.
nlohmann::json unitRectJson(const UnitRect& r) { return {{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}}; }

// What a bad id costs depends on the caller: Pane::fromJson refuses the pane,
// WindowLayout::fromJson counts a problem and makes a new id.
std::optional<Uuid> readUuid(const nlohmann::json& j, const Decoder& d)
{
    auto s = decoding::text(j, d);
    if (!s)
        return std::nullopt;
    return Uuid::parse(*s);
}

// The unused Decoder gives this the two-argument shape that the array reader is handed, the same
// as readPane below.
std::optional<DisplayKey> readDisplayKey(const nlohmann::json& j, const Decoder&) { return DisplayKey::fromJson(j); }

std::optional<KeyCombo> readKeyCombo(const nlohmann::json& j, const Decoder&) { return KeyCombo::fromJson(j); }

bool finite(const UnitRect& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h);
}

// Replaces a repeated id by one not seen yet; gives up after a few tries, so a source that keeps
// repeating itself cannot hang a read.
void giveFreshId(Uuid& id, std::unordered_set<Uuid>& seen, const UuidSource& newID)
{
    for (int tries = 0; tries < 8; ++tries) {
        id = newID();
        // insert tests and reserves the id in one step, so items checked later are compared with
        // the replacement too.
        if (seen.insert(id).second)
            return;
    }
}

// The old seed is shifted into the new one, so the order of calls affects the result. That suits
// the hashes below, whose vectors also compare in order.
void mix(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

} // namespace

// ---- AppRef ----

nlohmann::json AppRef::toJson() const { return {{"bundleID", bundleID}, {"name", name}}; }

// Pane::fromJson calls this through strictField, so an application lacking its name costs the
// entire pane, not just the application.
std::optional<AppRef> AppRef::fromJson(const nlohmann::json& j, const Decoder& d)
{
    const nlohmann::json* bundle = decoding::find(j, "bundleID");
    const nlohmann::json* appName = decoding::find(j, "name");
    if (!bundle || !appName)
        return std::nullopt;
    auto b = decoding::text(*bundle, d);
    auto n = decoding::text(*appName, d);
    if (!b || !n)
        return std::nullopt;
    return AppRef{std::move(*b), std::move(*n)};
}

// ---- Pane ----

Pane Pane::fresh(int display, const UnitRect& rect, const UuidSource& newID)
{
    Pane p;
    p.id = newID();
    p.display = display;
    p.rect = rect;
    return p;
}

nlohmann::json Pane::toJson() const
{
    nlohmann::json j{{"display", display}, {"id", id.text()}, {"launch", launch}, {"rect", unitRectJson(rect)}};
    // The three optional keys are left out when empty instead of written as null; fromJson reads
    // an absent key back as empty, so nothing is lost.
    if (app)
        j["app"] = app->toJson();
    if (titleContains)
        j["titleContains"] = *titleContains;
    if (stack)
        j["stack"] = *stack;
    return j;
}

std::optional<Pane> Pane::fromJson(const nlohmann::json& j, const Decoder& d, const UuidSource& newID)
{
    if (!j.is_object())
        return std::nullopt;
    std::optional<AppRef> app;
    std::optional<int> display;
    std::optional<Uuid> id;
    std::optional<bool> launch;
    std::optional<UnitRect> rect;
    std::optional<int> stack;
    std::optional<std::string> title;
    // The chain stops at the first unreadable key. For example {"app": null} gives a pane without
    // an application, but {"app": {"bundleID": "a"}} gives no pane, because "name" is missing.
    if (!strictField(j, "app", d, AppRef::fromJson, app) || !strictField(j, "display", d, decoding::int32, display)
        || !strictField(j, "id", d, readUuid, id) || !strictField(j, "launch", d, decoding::boolean, launch)
        || !strictField(j, "rect", d, readUnitRect, rect) || !strictField(j, "stack", d, decoding::int32, stack)
        || !strictField(j, "titleContains", d, decoding::text, title))
        return std::nullopt;
    Pane p;
    // Reached once all keys have been read, so a refused pane draws no id from newID.
    p.id = id ? *id : newID();
    p.display = display.value_or(0);
    p.rect = rect.value_or(UnitRect{0, 0, 1, 1});
    p.app = std::move(app);
    p.titleContains = std::move(title);
    p.launch = launch.value_or(true);
    p.stack = stack;
    return p;
}

// ---- WindowLayout: questions ----

std::vector<Pane> WindowLayout::panesOn(int display) const
{
    std::vector<Pane> out;
    for (const Pane& p : panes)
        if (p.display == display)
            out.push_back(p);
    return out;
}

std::string WindowLayout::displaySummary() const
{
    std::string out;
    for (std::size_t i = 0; i < displays.size(); ++i) {
        if (i > 0)
            out += " + ";
        out += displays[i].name;
    }
    return out;
}

bool WindowLayout::matches(const std::vector<DisplayKey>& keys) const
{
    // Sets drop repeats, so the counts are compared first: [A, A] against [A] fails here although
    // both make the set {A}.
    if (keys.size() != displays.size())
        return false;
    std::unordered_set<DisplayKey> mine(displays.begin(), displays.end());
    std::unordered_set<DisplayKey> theirs(keys.begin(), keys.end());
    return mine == theirs;
}

UnitRect WindowLayout::unitRect(const Rect& frame, const Rect& visible)
{
    const UnitRect whole{0, 0, 1, 1};
    // Checked before any arithmetic, so that NaN or infinity cannot reach the stored fractions.
    if (!frame.isFinite() || !visible.isFinite())
        return whole;
    Rect r = frame.intersection(visible);
    // Also guards the divisions below against a zero width or height.
    if (r.isNull() || visible.width <= 0 || visible.height <= 0)
        return whole;
    // Example: a frame at 480,0 sized 480 by 900 on a visible frame at 0,25 sized 1440 by 875 is
    // clipped to y 25 and height 875, giving 0.333, 0, 0.333, 1. Each part is rounded by itself,
    // so touching sides may differ slightly: that pane ends at 0.666, while one starting at 960
    // gets 0.667. Compare edges with a tolerance.
    auto thousandths = [](double v) { return std::round(v * 1000) / 1000; };
    return {thousandths((r.minX() - visible.minX()) / visible.width),
            thousandths((r.minY() - visible.minY()) / visible.height), thousandths(r.width / visible.width),
            thousandths(r.height / visible.height)};
}

// ---- WindowLayout: stored form ----

nlohmann::json WindowLayout::toJson() const
{
    // An explicit array, because a default json value is null and a layout without displays would
    // be stored as null instead of [].
    nlohmann::json displayArray = nlohmann::json::array();
    for (const DisplayKey& k : displays)
        displayArray.push_back(nlohmann::json(k.toJson()));
    nlohmann::json paneArray = nlohmann::json::array();
    for (const Pane& p : panes)
        paneArray.push_back(p.toJson());
    nlohmann::json j{{"applyOnConnect", applyOnConnect},
                     {"created", isoDate::format(created)},
                     {"displays", std::move(displayArray)},
                     {"id", id.text()},
                     {"name", name},
                     {"panes", std::move(paneArray)}};
    if (shortcut)
        j["shortcut"] = nlohmann::json(shortcut->toJson());
    return j;
}

std::optional<WindowLayout> WindowLayout::fromJson(const nlohmann::json& j, const Decoder& d, WallTime now,
                                                   const UuidSource& newID)
{
    if (!j.is_object())
        return std::nullopt;
    WindowLayout layout;
    layout.applyOnConnect = decoding::lenient(j, "applyOnConnect", false, d, decoding::boolean);

    // "created" and "id" follow the lenient rule, with defaults made at the time of reading.
    layout.created = now;
    if (const nlohmann::json* created = decoding::find(j, "created"); created && !created->is_null()) {
        std::optional<WallTime> date;
        // get_ref throws on any other type, so the type is tested first. A value that is no
        // string, or a string that is no date, keeps now and counts a problem; null and absent
        // keep it silently.
        if (created->is_string())
            date = isoDate::parse(created->get_ref<const std::string&>());
        if (date)
            layout.created = *date;
        else
            d.noteProblem();
    }
    std::optional<Uuid> id;
    if (const nlohmann::json* stored = decoding::find(j, "id"); stored && !stored->is_null()) {
        id = readUuid(*stored, d);
        if (!id)
            d.noteProblem();
    }
    // A layout stored without a readable id gets another one from newID at each read until it is
    // saved, so such an id cannot be relied on between reads.
    layout.id = id ? *id : newID();

    layout.displays =
        decoding::lenient(j, "displays", LossyArray<DisplayKey>{}, d, decoding::lossyArrayOf(readDisplayKey)).elements;
    layout.name = decoding::lenient(j, "name", std::string("Layout"), d, decoding::text);
    // Binds newID so that Pane::fromJson fits the two-argument reader. A pane it refuses does not
    // sink the layout, which is still returned.
    auto readPane = [&newID](const nlohmann::json& p, const Decoder& dd) { return Pane::fromJson(p, dd, newID); };
    layout.panes = decoding::lenient(j, "panes", LossyArray<Pane>{}, d, decoding::lossyArrayOf(readPane)).elements;
    layout.shortcut = decoding::lenientOptional(j, "shortcut", d, readKeyCombo);

    // A pane copied by hand keeps its id; two panes with one id would stand for one another
    // everywhere panes are found by id (editing, results of an apply).
    std::unordered_set<Uuid> seen;
    // The first holder keeps its id and later ones change: ids a, a, b become a, c, b when newID
    // gives c.
    for (Pane& p : layout.panes)
        if (!seen.insert(p.id).second) {
            d.noteProblem();
            giveFreshId(p.id, seen, newID);
        }
    return layout;
}

// ---- The layouts document ----

std::optional<LossyArray<WindowLayout>> decodeLayouts(const nlohmann::json& document, const Decoder& d, WallTime now,
                                                      const UuidSource& newID)
{
    // now is captured once, so all layouts in the document that lack a readable date share the
    // same creation time.
    auto readLayout = [now, &newID](const nlohmann::json& j, const Decoder& dd) {
        return WindowLayout::fromJson(j, dd, now, newID);
    };
    // An empty array succeeds with no layouts, which callers can tell from the empty result for an
    // unreadable document.
    auto result = decoding::lossyArray(document, d, readLayout);
    if (!result)
        return std::nullopt;
    // A layout copied by hand keeps its id; saving an edit of one would overwrite the other.
    std::unordered_set<Uuid> seen;
    // Pane ids are compared within one layout only, so a copied layout gets a new id here while
    // its panes keep the ids they share with the original.
    for (WindowLayout& layout : result->elements)
        if (!seen.insert(layout.id).second) {
            d.noteProblem();
            giveFreshId(layout.id, seen, newID);
        }
    return result;
}

std::optional<DecodedLayouts> decodeLayouts(std::string_view text, WallTime now, const UuidSource& newID)
{
    // The false turns off exceptions: malformed text yields a discarded value, tested next.
    nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded())
        return std::nullopt;
    DecodeProblems problems;
    // The decoder counts into problems through this pointer, so the count is complete only after
    // decodeLayouts has returned.
    Decoder d{&problems};
    auto layouts = decodeLayouts(document, d, now, newID);
    if (!layouts)
        return std::nullopt;
    return DecodedLayouts{std::move(layouts->elements), problems.count};
}

EncodedDocument encodeLayouts(const std::vector<WindowLayout>& layouts)
{
    nlohmann::json document = nlohmann::json::array();
    for (const WindowLayout& layout : layouts) {
        // Must come before dump, which writes NaN and infinity as null without complaint. The
        // first such pane ends the call, and the layouts already gathered are dropped, so no
        // partial text gets out.
        for (const Pane& p : layout.panes)
            if (!finite(p.rect))
                return {{}, "The layout “" + text::validUtf8(layout.name)
                                + "” has a pane whose position or size is not a number."};
        document.push_back(layout.toJson());
    }
    // Non-ASCII characters are written as they are. With the replace handler, invalid UTF-8 in a
    // name or title becomes a replacement character; the default handler would throw.
    return {document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace), {}};
}

std::ostream& operator<<(std::ostream& os, const AppRef& a) { return os << a.name << " (" << a.bundleID << ')'; }

std::ostream& operator<<(std::ostream& os, const Pane& p)
{
    os << "Pane " << p.id << " display " << p.display << ' ' << p.rect;
    if (p.app)
        os << ' ' << *p.app;
    if (p.titleContains)
        os << " title \"" << *p.titleContains << '"';
    // Launching is the default, so only its absence is printed.
    if (!p.launch)
        os << " no launch";
    if (p.stack)
        os << " stack " << *p.stack;
    return os;
}

} // namespace panefit

std::size_t std::hash<panefit::AppRef>::operator()(const panefit::AppRef& a) const noexcept
{
    std::size_t seed = std::hash<std::string>{}(a.bundleID);
    panefit::mix(seed, std::hash<std::string>{}(a.name));
    return seed;
}

// Covers the same members as the defaulted ==. A member taken out of that comparison must leave
// this hash too, or equal panes could hash differently.
std::size_t std::hash<panefit::Pane>::operator()(const panefit::Pane& p) const noexcept
{
    std::size_t seed = std::hash<panefit::Uuid>{}(p.id);
    panefit::mix(seed, std::hash<int>{}(p.display));
    for (double v : {p.rect.x, p.rect.y, p.rect.w, p.rect.h})
        panefit::mix(seed, std::hash<double>{}(v));
    // An absent value mixes in a fixed number instead of being skipped, so each member keeps its
    // place in the sequence. A clash with a real hash is harmless, since == decides.
    panefit::mix(seed, p.app ? std::hash<panefit::AppRef>{}(*p.app) : 0);
    panefit::mix(seed, p.titleContains ? std::hash<std::string>{}(*p.titleContains) : 1);
    panefit::mix(seed, p.launch ? 2 : 3);
    panefit::mix(seed, p.stack ? std::hash<int>{}(*p.stack) : 4);
    return seed;
}

std::size_t std::hash<panefit::WindowLayout>::operator()(const panefit::WindowLayout& l) const noexcept
{
    std::size_t seed = std::hash<panefit::Uuid>{}(l.id);
    panefit::mix(seed, std::hash<std::string>{}(l.name));
    // Display order counts here, as it does in ==, but not in matches: two layouts can match the
    // same desk and still hash differently.
    for (const auto& k : l.displays)
        panefit::mix(seed, std::hash<panefit::DisplayKey>{}(k));
    for (const auto& p : l.panes)
        panefit::mix(seed, std::hash<panefit::Pane>{}(p));
    panefit::mix(seed, l.applyOnConnect ? 5 : 6);
    panefit::mix(seed, l.shortcut ? std::hash<panefit::KeyCombo>{}(*l.shortcut) : 7);
    panefit::mix(seed, std::hash<long long>{}(l.created.time_since_epoch().count()));
    return seed;
}
