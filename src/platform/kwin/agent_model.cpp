// What the agent's events say, applied to the model. The agent runs inside another program and
// its text crosses the bus: every value is checked for type, sign and range before it is read, a
// value that fails keeps what was known before, and a window is only ever forgotten when the
// agent says it went (a `removed` event, or a well-formed snapshot without it).

#include "platform/kwin/agent_model.h"

#include "platform/json_values.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <set>

namespace panefit::kwin {

namespace {

using nlohmann::json;
using jsonValues::find;

// Coordinates beyond this are no screen's; a value past it is a fault, not a place.
constexpr double coordinateLimit = 1'000'000;

std::optional<double> coordinate(const json* j)
{
    if (!j)
        return std::nullopt;
    auto v = jsonValues::number(*j);
    if (!v || std::fabs(*v) > coordinateLimit)
        return std::nullopt;
    return v;
}

std::optional<double> extent(const json* j)
{
    if (!j)
        return std::nullopt;
    auto v = jsonValues::number(*j);
    if (!v || *v < 0)
        return std::nullopt;
    return v;
}

// {x, y, width, height}: all four, finite, within reach, sizes not negative.
std::optional<Rect> rectOf(const json* j)
{
    if (!j || !j->is_object())
        return std::nullopt;
    auto x = coordinate(find(*j, "x"));
    auto y = coordinate(find(*j, "y"));
    auto w = coordinate(find(*j, "width"));
    auto h = coordinate(find(*j, "height"));
    if (!x || !y || !w || !h || *w < 0 || *h < 0)
        return std::nullopt;
    return Rect(*x, *y, *w, *h);
}

// {width, height}, neither negative. A compositor gives "no limit" as a huge maximum size, so
// sizes have no upper bound.
std::optional<Size> sizeOf(const json* j)
{
    if (!j || !j->is_object())
        return std::nullopt;
    auto w = extent(find(*j, "width"));
    auto h = extent(find(*j, "height"));
    if (!w || !h)
        return std::nullopt;
    return Size{*w, *h};
}

std::optional<std::string> textOf(const json* j)
{
    return j ? jsonValues::text(*j) : std::nullopt;
}

std::optional<int> intOf(const json* j)
{
    return j ? jsonValues::int32(*j) : std::nullopt;
}

// A window or screen id: a non-empty string.
std::optional<std::string> windowIdOf(const json* j)
{
    auto id = textOf(j);
    if (!id || id->empty())
        return std::nullopt;
    return id;
}

std::optional<std::uint64_t> seqOf(const json& event)
{
    const json* j = find(event, "seq");
    auto seq = j ? jsonValues::count(*j) : std::nullopt;
    if (!seq || *seq == 0)
        return std::nullopt;
    return seq;
}

std::optional<WindowType> typeOf(const json* j)
{
    auto text = textOf(j);
    if (!text)
        return std::nullopt;
    static const std::pair<const char*, WindowType> names[] = {
        {"normal", WindowType::normal},     {"dialog", WindowType::dialog},
        {"utility", WindowType::utility},   {"toolbar", WindowType::toolbar},
        {"menu", WindowType::menu},         {"splash", WindowType::splash},
        {"notification", WindowType::notification}, {"dock", WindowType::dock},
        {"desktop", WindowType::desktop},   {"other", WindowType::other},
    };
    for (const auto& [name, type] : names)
        if (*text == name)
            return type;
    // A kind a newer compositor knows and this list does not.
    return WindowType::other;
}

template <typename T>
void assign(T& field, std::optional<T> value)
{
    if (value)
        field = std::move(*value);
}

void assignBool(bool& field, const json& object, const char* key)
{
    if (const json* j = find(object, key))
        assign(field, jsonValues::boolean(*j));
}

// Replaces the fields of `w` that `object` holds with the right type; the rest keep their values.
void updateWindow(AgentWindow& w, const json& object)
{
    if (const json* pid = find(object, "pid"))
        if (auto v = jsonValues::int32(*pid); v && *v >= 0)
            w.pid = *v;
    assign(w.resourceClass, textOf(find(object, "resourceClass")));
    assign(w.resourceName, textOf(find(object, "resourceName")));
    assign(w.desktopFileName, textOf(find(object, "desktopFileName")));
    assign(w.caption, textOf(find(object, "caption")));
    assign(w.frame, rectOf(find(object, "frame")));
    assign(w.minSize, sizeOf(find(object, "minSize")));
    assign(w.maxSize, sizeOf(find(object, "maxSize")));
    if (auto client = sizeOf(find(object, "clientSize")))
        w.clientSize = client;
    if (auto steps = sizeOf(find(object, "sizeSteps")))
        w.sizeSteps = steps;
    assign(w.stacking, intOf(find(object, "stacking")));
    if (auto desktop = intOf(find(object, "desktop")); desktop && *desktop >= -1)
        w.desktop = *desktop;
    assign(w.type, typeOf(find(object, "type")));
    assignBool(w.transient, object, "transient");
    assignBool(w.minimized, object, "minimized");
    assignBool(w.fullScreen, object, "fullScreen");
    assignBool(w.skipTaskbar, object, "skipTaskbar");
    assignBool(w.keepAbove, object, "keepAbove");
    assignBool(w.keepBelow, object, "keepBelow");
    assignBool(w.managed, object, "managed");
    assignBool(w.x11, object, "x11");
}

std::optional<AgentScreen> screenOf(const json& object)
{
    auto index = intOf(find(object, "index"));
    auto frame = rectOf(find(object, "frame"));
    if (!index || *index < 0 || !frame)
        return std::nullopt;
    AgentScreen s;
    s.index = *index;
    s.frame = *frame;
    assign(s.name, textOf(find(object, "name")));
    // A screen without a readable work area is all work area.
    s.workArea = rectOf(find(object, "workArea")).value_or(*frame);
    return s;
}

} // namespace

SizeLimits frameLimits(const AgentWindow& w)
{
    // KWin's "no maximum" is far beyond any screen (INT_MAX, or Qt's 16777215).
    constexpr double unbounded = 32767;
    // A client inside a title bar and borders: its bounds hold the client, the engine compares
    // them with the frame.
    Size decoration{0, 0};
    if (w.clientSize) {
        decoration.width = std::max(0.0, w.frame.width - w.clientSize->width);
        decoration.height = std::max(0.0, w.frame.height - w.clientSize->height);
    }
    auto framed = [&](const Size& client) {
        return Size{client.width + decoration.width, client.height + decoration.height};
    };
    SizeLimits limits;
    if (w.minSize.width > 0 || w.minSize.height > 0)
        limits.minimum = framed(w.minSize);
    if (w.maxSize.width > 0 && w.maxSize.height > 0 && (w.maxSize.width < unbounded || w.maxSize.height < unbounded))
        limits.maximum = framed(w.maxSize);
    if (w.sizeSteps && (w.sizeSteps->width > 1 || w.sizeSteps->height > 1))
        limits.steps = w.sizeSteps;
    return limits;
}

AgentNotices AgentModel::apply(const json& event)
{
    AgentNotices notices;
    auto kind = textOf(find(event, "event"));
    if (!kind)
        return notices;

    // A window appears or changes: only what the event holds, with the right type, replaces what
    // was known.
    auto windowEvent = [&](const json& object) -> std::optional<std::string> {
        auto id = windowIdOf(find(object, "id"));
        if (!id)
            return std::nullopt;
        auto [it, inserted] = m_windows.try_emplace(*id);
        if (inserted) {
            it->second.id = *id;
            element(*id);
            notices.added.push_back(*id);
        }
        const AgentWindow before = it->second;
        updateWindow(it->second, object);
        const AgentWindow& after = it->second;
        if (!inserted && (after.frame != before.frame || after.minSize != before.minSize ||
                          after.maxSize != before.maxSize || after.clientSize != before.clientSize))
            notices.reframed.push_back(*id);
        return id;
    };
    auto forget = [&](const std::string& id) {
        if (m_windows.erase(id) == 0)
            return;
        // Its element names nothing from now on: should the id ever come back, that window gets
        // an element of its own, and nothing meant for this one reaches it.
        if (auto it = m_elementOf.find(id); it != m_elementOf.end()) {
            m_idOfElement.erase(it->second);
            m_elementOf.erase(it);
        }
        notices.removed.push_back(id);
        if (m_active == id) {
            m_active.reset();
            notices.activeChanged = true;
        }
    };
    auto setActive = [&](const json* j) {
        if (!j)
            return;
        std::optional<std::string> active;
        if (!j->is_null()) {
            active = windowIdOf(j);
            if (!active)
                return;
        }
        if (active != m_active) {
            m_active = active;
            notices.activeChanged = true;
        }
    };

    if (*kind == "window") {
        if (const json* object = find(event, "window"); object && object->is_object())
            windowEvent(*object);
    } else if (*kind == "removed") {
        if (auto id = windowIdOf(find(event, "id")))
            forget(*id);
    } else if (*kind == "active") {
        setActive(find(event, "id"));
    } else if (*kind == "snapshot") {
        std::vector<AgentScreen> screens;
        const json* screenList = find(event, "screens");
        if (screenList && screenList->is_array())
            for (const json& object : *screenList)
                if (auto s = screenOf(object))
                    screens.push_back(*s);
        // A compositor always has a screen (it makes a stand-in when the last one goes): a
        // snapshot without one is no picture of it, and replaces nothing of a view that has them.
        if (screens.empty() && !m_screens.empty())
            return notices;
        // A snapshot is the whole truth only when its list is whole: windows it leaves out are
        // gone, but a list that is missing or not a list says nothing about any window.
        if (const json* list = find(event, "windows"); list && list->is_array()) {
            std::set<std::string> listed;
            for (const json& object : *list)
                if (object.is_object())
                    if (auto id = windowEvent(object))
                        listed.insert(*id);
            std::vector<std::string> gone;
            for (const auto& [id, w] : m_windows)
                if (!listed.count(id))
                    gone.push_back(id);
            for (const auto& id : gone)
                forget(id);
        }
        std::stable_sort(screens.begin(), screens.end(),
                         [](const AgentScreen& a, const AgentScreen& b) { return a.index < b.index; });
        if (!screens.empty() && screens != m_screens) {
            m_screens = std::move(screens);
            notices.screensChanged = true;
        }
        setActive(find(event, "active"));
        if (auto desktop = intOf(find(event, "desktop")); desktop && *desktop >= -1)
            m_desktop = *desktop;
    } else if (*kind == "done" || *kind == "failed" || *kind == "frame") {
        auto seq = seqOf(event);
        if (!seq)
            return notices;
        AgentNotices::Result result;
        result.seq = *seq;
        if (*kind == "failed") {
            result.ok = false;
            result.error = textOf(find(event, "error")).value_or("the agent gave no reason");
        } else if (*kind == "frame") {
            result.frame = rectOf(find(event, "frame"));
            // The settled frame is the window's frame now, whatever window events are still on
            // their way.
            if (auto id = windowIdOf(find(event, "id")); id && result.frame)
                if (auto it = m_windows.find(*id); it != m_windows.end() && it->second.frame != *result.frame) {
                    it->second.frame = *result.frame;
                    notices.reframed.push_back(*id);
                }
        }
        notices.results.push_back(std::move(result));
    }
    return notices;
}

AgentNotices AgentModel::applyAll(const std::string& text, std::string* error)
{
    AgentNotices all;
    json events = json::parse(text, nullptr, false);
    if (events.is_discarded() || !events.is_array()) {
        if (error)
            *error = events.is_discarded() ? "the agent's events are not JSON" : "the agent's events are not a list";
        return all;
    }
    std::map<std::string, std::uint64_t> before; // each window's element
    for (const auto& [id, w] : m_windows)
        if (auto it = m_elementOf.find(id); it != m_elementOf.end())
            before.emplace(id, it->second);
    for (const json& event : events) {
        AgentNotices one = apply(event);
        all.screensChanged = all.screensChanged || one.screensChanged;
        all.activeChanged = all.activeChanged || one.activeChanged;
        for (auto& result : one.results)
            all.results.push_back(std::move(result));
        for (auto& id : one.added)
            all.added.push_back(std::move(id));
        for (auto& id : one.removed)
            all.removed.push_back(std::move(id));
        for (auto& id : one.reframed)
            all.reframed.push_back(std::move(id));
    }
    // Over the whole batch: a window that came and went within it was never there for anyone, and
    // one that went and came back is a new window, with an element of its own.
    auto stayed = [&](const std::string& id) {
        auto was = before.find(id);
        auto is = m_elementOf.find(id);
        return was != before.end() && m_windows.count(id) && is != m_elementOf.end() && is->second == was->second;
    };
    std::erase_if(all.added, [&](const std::string& id) { return !m_windows.count(id) || stayed(id); });
    std::erase_if(all.removed, [&](const std::string& id) { return !before.count(id) || stayed(id); });
    for (auto* ids : {&all.added, &all.removed}) {
        std::set<std::string> seen;
        std::erase_if(*ids, [&](const std::string& id) { return !seen.insert(id).second; });
    }
    return all;
}

const AgentWindow* AgentModel::window(const std::string& id) const
{
    auto it = m_windows.find(id);
    return it == m_windows.end() ? nullptr : &it->second;
}

Element AgentModel::element(const std::string& id)
{
    auto [it, inserted] = m_elementOf.try_emplace(id, m_nextElement);
    if (inserted) {
        m_idOfElement.emplace(m_nextElement, id);
        ++m_nextElement;
    }
    return Element{it->second};
}

std::optional<std::string> AgentModel::idOf(const Element& element) const
{
    auto it = m_idOfElement.find(element.id);
    if (it == m_idOfElement.end())
        return std::nullopt;
    return it->second;
}

const AgentWindow* AgentModel::window(const Element& element) const
{
    auto id = idOf(element);
    return id ? window(*id) : nullptr;
}

std::vector<const AgentWindow*> AgentModel::stackingOrder() const
{
    std::vector<const AgentWindow*> out;
    out.reserve(m_windows.size());
    for (const auto& [id, w] : m_windows)
        out.push_back(&w);
    // Equal stacking numbers (a compositor that has not said yet) keep the order windows came in.
    auto elementOf = [this](const AgentWindow* w) {
        auto it = m_elementOf.find(w->id);
        return it == m_elementOf.end() ? 0 : it->second;
    };
    std::stable_sort(out.begin(), out.end(), [&](const AgentWindow* a, const AgentWindow* b) {
        if (a->stacking != b->stacking)
            return a->stacking < b->stacking;
        return elementOf(a) < elementOf(b);
    });
    return out;
}

} // namespace panefit::kwin
