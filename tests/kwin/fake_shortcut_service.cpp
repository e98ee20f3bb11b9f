/*
 * Plays the org.kde.kglobalaccel service on the bus at a given address, so that tests can see what
 * a client registers and can pretend that keys were pressed. A thread of its own runs the bus: it
 * sends the queued signals, then lets sd-bus call the static handlers. Tests reach only the state
 * under m_mutex (actions, queued signals, the stop and stall flags) and leave the bus to that
 * thread. The extra sync method sends what is queued before it replies, so a client that has the
 * reply has been sent those signals first.
 */
#include "kwin/fake_shortcut_service.h"

#include "platform/kwin/kwin_hot_keys.h"

#include <algorithm>

namespace panefit::testing {

namespace {

// Reads an array of strings and leaves the message just behind it, so a handler can go on to the
// next argument. The result is empty when there is no such array.
std::vector<std::string> readStrings(sd_bus_message* m)
{
    std::vector<std::string> out;
    if (sd_bus_message_enter_container(m, 'a', "s") < 0)
        return out;
    const char* s = nullptr;
    while (sd_bus_message_read_basic(m, 's', &s) > 0)
        out.emplace_back(s);
    sd_bus_message_exit_container(m);
    return out;
}

} // namespace

FakeShortcutService::FakeShortcutService(const std::string& address)
{
    if (sd_bus_new(&m_bus) < 0 || sd_bus_set_address(m_bus, address.c_str()) < 0 ||
        sd_bus_set_bus_client(m_bus, 1) < 0 || sd_bus_start(m_bus) < 0)
        return;
    // Both objects are in place before the name is claimed, so a client that sees the name can
    // call at once. The thread starts last, when the constructor is done with the bus.
    if (sd_bus_add_object_vtable(m_bus, &m_slots[0], "/kglobalaccel", "org.kde.KGlobalAccel", serviceVtable(), this) < 0 ||
        sd_bus_add_object_vtable(m_bus, &m_slots[1], syncPath, syncInterface, syncVtable(), this) < 0 ||
        sd_bus_request_name(m_bus, "org.kde.kglobalaccel", 0) < 0)
        return;
    m_ok = true;
    m_thread = std::thread([this] { run(); });
}

FakeShortcutService::~FakeShortcutService()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    // Wakes a thread that sleeps because it is stalled. One waiting on the bus sees m_stop within
    // 10 ms. The bus is released only after the join, as two threads must not use it at once.
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    for (sd_bus_slot* slot : m_slots)
        sd_bus_slot_unref(slot);
    sd_bus_flush_close_unref(m_bus);
}

void FakeShortcutService::run()
{
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stop || !m_stalled; });
            if (m_stop)
                return;
        }
        sendSignals();
        while (sd_bus_process(m_bus, nullptr) > 0) {
            std::lock_guard lock(m_mutex);
            // Checked after each message, so a stall takes hold between two calls instead of after
            // the whole backlog. The lock may not be held during sd_bus_process, because the
            // handlers take it themselves.
            if (m_stalled || m_stop)
                break;
        }
        sd_bus_wait(m_bus, 10'000); // wakes for a call, or soon enough to see a new signal or the end
    }
}

void FakeShortcutService::sendSignals()
{
    std::deque<Signal> signals;
    {
        std::lock_guard lock(m_mutex);
        // Takes the whole queue under the lock and sends without it, so press() and release()
        // never wait for the bus.
        signals.swap(m_signals);
    }
    for (const Signal& s : signals)
        sd_bus_emit_signal(m_bus, kwin::KWinHotKeys::componentPath(s.component).c_str(),
                           "org.kde.kglobalaccel.Component", s.member.c_str(), "ssx", s.component.c_str(),
                           s.name.c_str(), std::int64_t{0});
}

std::map<std::pair<std::string, std::string>, FakeShortcutService::Action> FakeShortcutService::actions() const
{
    std::lock_guard lock(m_mutex);
    return m_actions;
}

void FakeShortcutService::hold(const std::string& component, const std::string& name, std::int32_t key)
{
    std::lock_guard lock(m_mutex);
    m_actions[{component, name}].keys = {key};
}

void FakeShortcutService::press(const std::string& component, const std::string& name)
{
    std::lock_guard lock(m_mutex);
    m_signals.push_back({"globalShortcutPressed", component, name});
}

void FakeShortcutService::release(const std::string& component, const std::string& name)
{
    std::lock_guard lock(m_mutex);
    m_signals.push_back({"globalShortcutReleased", component, name});
}

void FakeShortcutService::setStalled(bool stalled)
{
    {
        std::lock_guard lock(m_mutex);
        m_stalled = stalled;
    }
    m_changed.notify_all();
}

// The caller holds m_mutex. `except` is the asking action itself, so asking again for keys it
// already has is not refused.
bool FakeShortcutService::takenByOther(std::int32_t key, const std::pair<std::string, std::string>& except) const
{
    for (const auto& [id, action] : m_actions)
        if (id != except && std::find(action.keys.begin(), action.keys.end(), key) != action.keys.end())
            return true;
    return false;
}

int FakeShortcutService::onDoRegister(sd_bus_message* m, void* self, sd_bus_error*)
{
    auto* s = static_cast<FakeShortcutService*>(self);
    const auto id = readStrings(m);
    if (id.size() >= 4) {
        std::lock_guard lock(s->m_mutex);
        // Registering again renews the titles and keeps the keys.
        Action& action = s->m_actions[{id[0], id[1]}];
        action.componentTitle = id[2];
        action.title = id[3];
    }
    return sd_bus_reply_method_return(m, "");
}

int FakeShortcutService::onSetShortcut(sd_bus_message* m, void* self, sd_bus_error*)
{
    auto* s = static_cast<FakeShortcutService*>(self);
    const auto id = readStrings(m);
    const void* data = nullptr;
    std::size_t size = 0;
    std::uint32_t flags = 0;
    if (id.size() < 4 || sd_bus_message_read_array(m, 'i', &data, &size) < 0 || sd_bus_message_read(m, "u", &flags) < 0)
        return sd_bus_reply_method_errorf(m, SD_BUS_ERROR_INVALID_ARGS, "bad arguments");
    std::vector<std::int32_t> given;
    {
        std::lock_guard lock(s->m_mutex);
        auto it = s->m_actions.find({id[0], id[1]});
        if (it != s->m_actions.end()) {
            const auto* keys = static_cast<const std::int32_t*>(data);
            // The size is in bytes: 8 bytes are two keys. A key held by another action becomes 0
            // in its place, so {65, 66} with 66 taken is stored and answered as {65, 0}. An action
            // never registered gets an empty list.
            for (std::size_t i = 0; i < size / sizeof(std::int32_t); ++i)
                given.push_back(s->takenByOther(keys[i], it->first) ? 0 : keys[i]);
            it->second.keys = given;
            it->second.flags = flags;
        }
    }
    sd_bus_message* reply = nullptr;
    int r = sd_bus_message_new_method_return(m, &reply);
    if (r >= 0)
        r = sd_bus_message_append_array(reply, 'i', given.data(), given.size() * sizeof(std::int32_t));
    if (r >= 0)
        r = sd_bus_send(nullptr, reply, nullptr);
    // Sending does not take over our reference, so it is dropped here whether or not the send
    // worked.
    sd_bus_message_unref(reply);
    return r;
}

int FakeShortcutService::onUnRegister(sd_bus_message* m, void* self, sd_bus_error*)
{
    auto* s = static_cast<FakeShortcutService*>(self);
    const auto id = readStrings(m);
    if (id.size() >= 2) {
        std::lock_guard lock(s->m_mutex);
        s->m_actions.erase({id[0], id[1]});
    }
    return sd_bus_reply_method_return(m, "");
}

int FakeShortcutService::onAllActions(sd_bus_message* m, void* self, sd_bus_error*)
{
    auto* s = static_cast<FakeShortcutService*>(self);
    const auto id = readStrings(m);
    sd_bus_message* reply = nullptr;
    int r = sd_bus_message_new_method_return(m, &reply);
    if (r >= 0)
        r = sd_bus_message_open_container(reply, 'a', "as");
    {
        std::lock_guard lock(s->m_mutex);
        // A component without actions gets an empty list, not an error.
        for (const auto& [key, action] : s->m_actions)
            if (r >= 0 && !id.empty() && key.first == id[0])
                r = sd_bus_message_append(reply, "as", 4, key.first.c_str(), key.second.c_str(), "", "");
    }
    if (r >= 0)
        r = sd_bus_message_close_container(reply);
    if (r >= 0)
        r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
}

int FakeShortcutService::onSync(sd_bus_message* m, void* self, sd_bus_error*)
{
    static_cast<FakeShortcutService*>(self)->sendSignals();
    return sd_bus_reply_method_return(m, "");
}

const sd_bus_vtable* FakeShortcutService::serviceVtable()
{
    // Static, because sd-bus keeps the pointer to the table and not a copy.
    static const sd_bus_vtable table[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("doRegister", "as", "", onDoRegister, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("setShortcut", "asaiu", "ai", onSetShortcut, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("unRegister", "as", "", onUnRegister, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("allActionsForComponent", "as", "aas", onAllActions, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };
    return table;
}

const sd_bus_vtable* FakeShortcutService::syncVtable()
{
    static const sd_bus_vtable table[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("sync", "", "", onSync, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };
    return table;
}

} // namespace panefit::testing
