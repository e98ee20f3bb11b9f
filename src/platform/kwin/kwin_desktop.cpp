// The KWin desktop: start (the bus, the agent, the first snapshot), the agent's events and the
// notices they give, and the coordinates between the compositor and the engine.

#include "platform/kwin/kwin_desktop.h"

#include "platform/kwin/agent_link.h"
#include "platform/kwin/kwin_hot_keys.h"
#include "platform/kwin/kwin_keyboard_map.h"
#include "platform/linux/observers.h"

#include <systemd/sd-bus.h>

#include <nlohmann/json.hpp>

#include <sstream>

namespace panefit::kwin {

namespace {

// The compositor names its screens only in its support information (KWin 5 gives its scripts
// none): "Screen 0:", a rule, then "Name: Virtual-0".
std::map<int, std::string> screenNamesFromSupportInformation(const std::string& text)
{
    std::map<int, std::string> names;
    std::istringstream in(text);
    std::string line;
    // Holds the number of the last screen heading whose name is still awaited, or -1 when none is,
    // so a "Name: " line outside a screen's section is ignored.
    int screen = -1;
    while (std::getline(in, line)) {
        if (line.rfind("Screen ", 0) == 0 && !line.empty() && line.back() == ':') {
            int n = 0;
            // "Screen 0:" has nine characters, so anything shorter has no digit between the prefix
            // and the colon. The loop starts at index 7, just after "Screen ", and stops before
            // the colon: "Screen 12:" gives 1, then 12.
            bool digits = line.size() > 8;
            for (std::size_t i = 7; i + 1 < line.size(); ++i) {
                if (line[i] < '0' || line[i] > '9') {
                    digits = false;
                    break;
                }
                n = n * 10 + (line[i] - '0');
                // Stopping above 1000 keeps a long run of digits from overflowing the int.
                // eventsArrived accepts indexes up to the same limit.
                if (n > 1000) {
                    digits = false;
                    break;
                }
            }
            // A heading without a usable number also resets the state, so the name below it is not
            // credited to the screen before.
            screen = digits ? n : -1;
        } else if (screen >= 0 && line.rfind("Name: ", 0) == 0) {
            names[screen] = line.substr(6);
            // Only the first name after a heading counts; later "Name: " lines are skipped until
            // the next heading.
            screen = -1;
        }
    }
    return names;
}

// The hot keys share the agent's bus connection: their synchronous calls may read the agent's
// messages into the connection's queue, where the descriptor no longer signals them, so each call
// has the queue handled on the next turn.
class SharedBusHotKeys final : public HotKeys {
public:
    SharedBusHotKeys(AgentLink& link, Scheduler& scheduler) : m_link(link), m_keys(link.bus(), scheduler) {}
    HotKeyRegistration registerHotKey(std::uint16_t keyCode, std::uint64_t modifiers,
                                      std::function<void()> action) override
    {
        HotKeyRegistration r = m_keys.registerHotKey(keyCode, modifiers, std::move(action));
        m_link.scheduleProcess();
        return r;
    }
    HotKeyRegistration registerTitledHotKey(std::uint16_t keyCode, std::uint64_t modifiers, const std::string& title,
                                            std::function<void()> action) override
    {
        HotKeyRegistration r = m_keys.registerTitledHotKey(keyCode, modifiers, title, std::move(action));
        m_link.scheduleProcess();
        return r;
    }
    void unregisterHotKey(std::uint32_t id) override
    {
        m_keys.unregisterHotKey(id);
        m_link.scheduleProcess();
    }
    KWinHotKeys& keys() { return m_keys; }

private:
    AgentLink& m_link;
    KWinHotKeys m_keys;
};

} // namespace

KWinDesktop::KWinDesktop(Scheduler& scheduler, Clock& clock) : m_scheduler(scheduler), m_clock(clock) {}

KWinDesktop::~KWinDesktop()
{
    *m_alive = false;
    // The hot keys go before the link: they hold a reference to it, and destroying them still
    // sends calls over the bus to unregister their actions.
    m_hotKeys.reset();
    m_link.reset();
}

std::unique_ptr<KWinDesktop> KWinDesktop::open(Scheduler& scheduler, Clock& clock, Options options, std::string* error)
{
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<KWinDesktop> desktop(new KWinDesktop(scheduler, clock));
    desktop->m_link = AgentLink::connect(scheduler, clock, {options.busAddress, options.agentFolder}, error);
    if (!desktop->m_link)
        return nullptr;
    KWinDesktop* d = desktop.get();
    // The callbacks keep a raw pointer, which stays valid when the caller moves the unique_ptr,
    // because the desktop itself never moves. They are set before start, whose wait for the first
    // snapshot needs eventsArrived to be connected.
    d->m_link->onEvents = [d](const std::string& text) { d->eventsArrived(text); };
    d->m_link->onDiagnostic = [d](const std::string& line) {
        if (d->onDiagnostic)
            d->onDiagnostic(line);
    };
    if (!d->m_link->start(seconds(5), error))
        return nullptr;
    // Created only once the agent has started: the constructor of the hot keys already makes
    // blocking calls on the shared connection to remove leftovers.
    auto hotKeys = std::make_unique<SharedBusHotKeys>(*d->m_link, scheduler);
    hotKeys->keys().onDiagnostic = [d](const std::string& line) {
        if (d->onDiagnostic)
            d->onDiagnostic(line);
    };
    d->m_hotKeys = std::move(hotKeys);
    d->m_keyboardMap = std::make_unique<KWinKeyboardMap>();
    return desktop;
}

PlatformServices KWinDesktop::services()
{
    return PlatformServices{m_displays, m_trust, m_windows, m_workspace, m_windowList, m_tools};
}

HotKeys& KWinDesktop::hotKeys() { return *m_hotKeys; }

KeyboardMap* KWinDesktop::keyboardMap() { return m_keyboardMap.get(); }

int KWinDesktop::fileDescriptor() const { return m_link->fileDescriptor(); }

void KWinDesktop::processPendingEvents()
{
    m_link->process();
    flushWrites();
}

// --- events ---

void KWinDesktop::eventsArrived(const std::string& text)
{
    // With exceptions turned off, malformed text parses to a discarded value, which is not an
    // array either, so the check below covers both cases.
    nlohmann::json events = nlohmann::json::parse(text, nullptr, false);
    if (!events.is_array()) {
        if (onDiagnostic)
            onDiagnostic("the agent sent events that are not a JSON array");
        return;
    }
    for (auto& event : events) {
        if (!event.is_object())
            continue;
        auto kind = event.find("event");
        if (kind == event.end() || *kind != "snapshot")
            continue;
        auto screens = event.find("screens");
        if (screens == event.end() || !screens->is_array())
            continue;
        // Names are filled in before the model sees the snapshot. The lookup is a blocking bus
        // call, so it is made only when at least one screen has a missing or empty name.
        bool unnamed = false;
        for (const auto& s : *screens)
            if (s.is_object() && (!s.contains("name") || s["name"] == ""))
                unnamed = true;
        if (!unnamed)
            continue;
        std::map<int, std::string> names = screenNamesFromSupportInformation(supportInformation());
        for (auto& s : *screens) {
            if (!s.is_object() || !s.contains("index") || !s["index"].is_number_integer())
                continue;
            // Read as 64 bits and checked before the cast to int, so a huge index cannot wrap
            // round to another screen's number.
            const auto index = s["index"].get<std::int64_t>();
            if (index < 0 || index > 1000)
                continue;
            auto it = names.find(static_cast<int>(index));
            // A name the agent gave is kept, and a screen the support information does not list
            // stays unnamed.
            if (it != names.end() && (!s.contains("name") || s["name"] == ""))
                s["name"] = it->second;
        }
    }
    AgentNotices all;
    for (const auto& event : events) {
        AgentNotices n = m_model.apply(event);
        // Writes of windows that went are dropped before the results of the same event are
        // handled.
        for (const auto& id : n.removed)
            forgetWrites(id);
        for (const auto& r : n.results) {
            if (m_link)
                m_link->resultArrived(r.seq);
            commandAnswered(r);
        }
        // The notices of one text are merged into one batch: lists are joined in event order and a
        // flag stays set once any event set it. Results are left out because they are dealt with
        // here, without waiting for the dispatch.
        all.added.insert(all.added.end(), n.added.begin(), n.added.end());
        all.removed.insert(all.removed.end(), n.removed.begin(), n.removed.end());
        all.reframed.insert(all.reframed.end(), n.reframed.begin(), n.reframed.end());
        all.screensChanged = all.screensChanged || n.screensChanged;
        all.activeChanged = all.activeChanged || n.activeChanged;
        for (const auto& r : n.results)
            if (!r.ok && onDiagnostic)
                onDiagnostic("the agent could not carry out command " + std::to_string(r.seq) + ": " + r.error);
    }
    // Observers run on the next turn, never inside a wait for a result.
    m_undispatched.push_back(std::move(all));
    scheduleDispatch();
}

std::string KWinDesktop::supportInformation()
{
    if (!m_link)
        return {};
    sd_bus_message* reply = nullptr;
    const char* text = nullptr;
    std::string out;
    int r = sd_bus_call_method(m_link->bus(), "org.kde.KWin", "/KWin", "org.kde.KWin", "supportInformation", nullptr,
                               &reply, "");
    // The text belongs to the reply, so it is copied before the reply is released. After a failed
    // call the reply is null, which sd_bus_message_unref accepts, and the result stays empty.
    if (r >= 0 && sd_bus_message_read(reply, "s", &text) >= 0 && text)
        out = text;
    sd_bus_message_unref(reply);
    // The blocking call may have read agent messages into the connection's queue, where the
    // descriptor no longer announces them.
    m_link->scheduleProcess();
    return out;
}

void KWinDesktop::scheduleDispatch()
{
    // Texts that arrive before the scheduled turn share its one dispatch, each as a batch of its
    // own.
    if (m_dispatchScheduled)
        return;
    m_dispatchScheduled = true;
    // The weak pointer expires together with the desktop, so a callback that runs later returns
    // without touching `this`.
    std::weak_ptr<bool> alive = m_alive;
    m_scheduler.schedule(Duration::zero(), [this, alive] {
        if (!alive.lock())
            return;
        // Cleared before the observers run, so that events arriving during the dispatch can
        // schedule another turn.
        m_dispatchScheduled = false;
        // The batches are moved into locals because an observer may cause new ones to be added
        // while these are being walked.
        auto batches = std::move(m_undispatched);
        m_undispatched.clear();
        auto answered = std::move(m_answered);
        m_answered.clear();
        dispatch(batches, answered);
    });
}

void KWinDesktop::dispatch(const std::vector<AgentNotices>& batches, const std::set<std::string>& answered)
{
    // A set, so a window reframed in two batches and also answered is told once. Display
    // observers, by contrast, run once for each batch that changed the screens.
    std::set<std::string> changed = answered;
    for (const AgentNotices& notices : batches) {
        windowsChanged(notices);
        if (notices.screensChanged)
            os::notifyObservers(m_displayObservers, [](auto& handler) { handler(); });
        changed.insert(notices.reframed.begin(), notices.reframed.end());
    }
    if (m_frameObservers.empty())
        return;
    // A window that went has no id any more: its observers hear of it once and are let go.
    os::notifyObservers(m_frameObservers, [&](auto& entry) {
        const auto id = m_model.idOf(entry.first);
        if (!id || changed.count(*id))
            entry.second();
    });
    std::erase_if(m_frameObservers, [&](const auto& item) { return !m_model.idOf(item.second.first); });
}

bool KWinDesktop::agentAlive() const { return m_link && m_link->alive(); }

// --- coordinates ---

Point KWinDesktop::origin() const
{
    const auto& screens = m_model.screens();
    // Before any screen is known the origin is zero, and both coordinate spaces coincide.
    if (screens.empty())
        return Point{0, 0};
    return screens.front().frame.origin();
}

Rect KWinDesktop::toEngine(const Rect& compositor) const
{
    // With the primary screen at (1920, 0), a compositor frame at (2000, 50) becomes (80, 50)
    // here; the size is unchanged.
    Point o = origin();
    return Rect(compositor.x - o.x, compositor.y - o.y, compositor.width, compositor.height);
}

Rect KWinDesktop::toCompositor(const Rect& engine) const
{
    // The inverse of toEngine: (80, 50) goes back to (2000, 50). The origin is read afresh on each
    // call, so the two only cancel out while the primary screen stays where it is.
    Point o = origin();
    return Rect(engine.x + o.x, engine.y + o.y, engine.width, engine.height);
}

} // namespace panefit::kwin
