#pragma once

// A stand-in for the compositor's shortcut service (org.kde.kglobalaccel) on a private session
// bus, served from a thread of its own so the code under test can make blocking calls to it. It
// keeps actions and their keys as the real service does: a key another action holds is given back
// as 0. Tests read its state, hold keys for another component, press and release actions, and can
// make it stop answering.

#include <systemd/sd-bus.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace panefit::testing {

class FakeShortcutService {
public:
    // Connects to the bus at `address` and takes the service's name; `ok()` says whether it did.
    explicit FakeShortcutService(const std::string& address);
    ~FakeShortcutService();
    FakeShortcutService(const FakeShortcutService&) = delete;
    FakeShortcutService& operator=(const FakeShortcutService&) = delete;

    bool ok() const { return m_ok; }

    struct Action {
        std::vector<std::int32_t> keys;
        std::uint32_t flags = 0; // of the last setShortcut
        std::string componentTitle; // the names for people of doRegister
        std::string title;
    };
    // Every action, by component and name.
    std::map<std::pair<std::string, std::string>, Action> actions() const;
    // Gives `component`'s action `name` the key, as another program would.
    void hold(const std::string& component, const std::string& name, std::int32_t key);

    // Sends the component's press or release signal for the action, from the service's name.
    void press(const std::string& component, const std::string& name);
    void release(const std::string& component, const std::string& name);
    // While stalled, calls get no answer.
    void setStalled(bool stalled);

    // The object, interface and method a client calls to know that every signal sent before has
    // been sent to it: the answer comes after them.
    static constexpr const char* syncPath = "/test";
    static constexpr const char* syncInterface = "test.Fake";

private:
    static const sd_bus_vtable* serviceVtable();
    static const sd_bus_vtable* syncVtable();
    static int onDoRegister(sd_bus_message* m, void* self, sd_bus_error* error);
    static int onSetShortcut(sd_bus_message* m, void* self, sd_bus_error* error);
    static int onUnRegister(sd_bus_message* m, void* self, sd_bus_error* error);
    static int onAllActions(sd_bus_message* m, void* self, sd_bus_error* error);
    static int onSync(sd_bus_message* m, void* self, sd_bus_error* error);
    void run();
    void sendSignals();
    bool takenByOther(std::int32_t key, const std::pair<std::string, std::string>& except) const;

    sd_bus* m_bus = nullptr;
    sd_bus_slot* m_slots[2] = {nullptr, nullptr};
    bool m_ok = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::pair<std::string, std::string>, Action> m_actions;
    struct Signal {
        std::string member, component, name;
    };
    std::deque<Signal> m_signals;
    bool m_stalled = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace panefit::testing
