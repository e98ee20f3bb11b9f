/*
 * Turns window moves, layout placements and refusals into activity entries, and carries entries to
 * and from the single JSON line the log stores. The three factories only fill in fields.
 * encodeLine() and decodeLine() are the two ends of storage and must agree on key names and on
 * which keys are required. Bad input gives nothing instead of an exception, so a reader of the log
 * can skip one line and go on.
 */
#include "core/activity_entry.h"

#include "engine/iso_date.h"
#include "engine/text.h"

#include <cmath>

namespace panefit {

namespace {

using nlohmann::json;

ActivityFrame frameOf(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

// JSON has no infinity or NaN: the library would write null, which readFrame() turns down as not a
// number.
bool finite(const ActivityFrame& f)
{
    for (double v : f)
        if (!std::isfinite(v))
            return false;
    return true;
}

std::optional<ActivityFrame> readFrame(const json& j)
{
    if (!j.is_array() || j.size() != 4)
        return std::nullopt;
    ActivityFrame f{};
    for (std::size_t i = 0; i < 4; ++i) {
        // The type is tested first because get<double>() throws on text or null. Whole numbers
        // pass too: 100 reads as 100.0.
        if (!j[i].is_number())
            return std::nullopt;
        f[i] = j[i].get<double>();
        if (!std::isfinite(f[i]))
            return std::nullopt;
    }
    return f;
}

// The pointer leads into `object` and holds only while that document lives unchanged. Null stands
// for a missing key and for a value that is not text alike.
const std::string* readText(const json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return nullptr;
    return &it->get_ref<const std::string&>();
}

} // namespace

ActivityEntry ActivityEntry::fromMove(const MoveRecord& record)
{
    ActivityEntry e;
    e.date = record.date;
    e.action = std::string(placement::rawValue(record.placement));
    e.title = std::string(placement::title(record.placement));
    e.app = record.appName;
    e.window = record.windowTitle;
    e.display = record.displayName;
    e.from = frameOf(record.from);
    e.to = frameOf(record.to);
    e.detail = record.detail;
    return e;
}

ActivityEntry ActivityEntry::placedPane(const std::string& layoutName, std::string app, std::string window,
                                        std::string display, const Rect& from, const Rect& to, WallTime date)
{
    ActivityEntry e;
    e.date = date;
    e.action = "layout";
    e.title = "Layout: " + layoutName;
    e.app = std::move(app);
    e.window = std::move(window);
    e.display = std::move(display);
    e.from = frameOf(from);
    e.to = frameOf(to);
    return e;
}

ActivityEntry ActivityEntry::refusal(Placement placement, std::string app, std::string reason, std::string display,
                                     WallTime date)
{
    ActivityEntry e;
    e.date = date;
    e.action = "refused";
    e.title = std::string(placement::title(placement));
    e.app = std::move(app);
    e.window = std::move(reason);
    e.display = std::move(display);
    return e;
}

// The stored date has whole seconds, so an entry made at a fraction of a second has another id
// after encodeLine() and decodeLine().
std::string ActivityEntry::id() const
{
    const double seconds = std::chrono::duration<double>(date.time_since_epoch()).count();
    std::string out = text::formatDouble(seconds);
    out += '|';
    out += app;
    out += '|';
    out += window;
    out += '|';
    for (std::size_t i = 0; i < to.size(); ++i) {
        if (i)
            out += ',';
        out += text::formatDouble(to[i]);
    }
    return out;
}

std::optional<std::string> ActivityEntry::encodeLine() const
{
    if (!finite(from) || !finite(to))
        return std::nullopt;
    // The ordered type writes keys in the order set here; plain json would sort them by name.
    nlohmann::ordered_json j;
    j["date"] = isoDate::format(date);
    j["action"] = action;
    j["title"] = title;
    j["app"] = app;
    j["window"] = window;
    j["display"] = display;
    j["from"] = from;
    j["to"] = to;
    if (!detail.empty())
        j["detail"] = detail;
    // Indent -1 gives the compact form, and a line break inside a title is escaped, so an entry
    // stays on one line.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<ActivityEntry> ActivityEntry::decodeLine(std::string_view line)
{
    // With exceptions off, broken text gives a discarded value, which is not an object either, so
    // one test covers both.
    json j = json::parse(line, nullptr, false);
    if (!j.is_object())
        return std::nullopt;
    const std::string* date = readText(j, "date");
    const std::string* action = readText(j, "action");
    const std::string* title = readText(j, "title");
    const std::string* app = readText(j, "app");
    const std::string* window = readText(j, "window");
    const std::string* display = readText(j, "display");
    if (!date || !action || !title || !app || !window || !display)
        return std::nullopt;
    auto when = isoDate::parse(*date);
    auto fromIt = j.find("from");
    auto toIt = j.find("to");
    if (!when || fromIt == j.end() || toIt == j.end())
        return std::nullopt;
    auto from = readFrame(*fromIt);
    auto to = readFrame(*toIt);
    if (!from || !to)
        return std::nullopt;
    ActivityEntry e;
    e.date = *when;
    e.action = *action;
    e.title = *title;
    e.app = *app;
    e.window = *window;
    e.display = *display;
    e.from = *from;
    e.to = *to;
    // encodeLine() leaves out an empty detail, so a missing key simply keeps "".
    if (const std::string* detail = readText(j, "detail"))
        e.detail = *detail;
    return e;
}

} // namespace panefit
