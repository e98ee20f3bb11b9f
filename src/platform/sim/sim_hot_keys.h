#pragma once

// Global shortcuts on the simulated desktop: tests say which combinations another program holds,
// press combinations as a user would, and read what is registered.

#include "platform/hot_keys.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace panefit::sim {

class SimHotKeys final : public HotKeys {
public:
    HotKeyRegistration registerHotKey(std::uint16_t keyCode, std::uint64_t modifiers,
                                      std::function<void()> action) override;
    void unregisterHotKey(std::uint32_t id) override;

    // Registrations of this combination are refused from now on, as if another program held it;
    // one already registered stays.
    void refuse(std::uint16_t keyCode, std::uint64_t modifiers);
    void allow(std::uint16_t keyCode, std::uint64_t modifiers);
    // Every registration fails, as without a connection to the desktop.
    void setAvailable(bool available) { m_available = available; }

    // Runs the action registered for the combination; false when none is.
    bool press(std::uint16_t keyCode, std::uint64_t modifiers);

    struct Registered {
        std::uint32_t id = 0;
        std::uint16_t keyCode = 0;
        std::uint64_t modifiers = 0;
    };
    // What is registered now, in order of registration.
    std::vector<Registered> registered() const;
    bool isRegistered(std::uint16_t keyCode, std::uint64_t modifiers) const;
    // Registration attempts so far, refused ones included.
    int attempts() const { return m_attempts; }

private:
    struct Entry {
        Registered key;
        std::function<void()> action;
    };
    std::map<std::uint32_t, Entry> m_entries; // ids grow, so this is registration order
    std::set<std::pair<std::uint16_t, std::uint64_t>> m_refused;
    std::uint32_t m_nextID = 1;
    int m_attempts = 0;
    bool m_available = true;
};

} // namespace panefit::sim
