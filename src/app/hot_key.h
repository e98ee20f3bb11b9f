#pragma once

// One global key combination registered with the desktop, with the action a press runs. The
// registration is made at once and its outcome kept; a refused combination stays a HotKey (so
// counting and reporting see it) but no press ever reaches it. Dropping a HotKey does not
// release the combination: whoever drops hot keys calls unregister() on each first.
//
// Main thread only.

#include "platform/hot_keys.h"

#include <cstdint>
#include <functional>
#include <string>

namespace panefit {

class HotKey {
public:
    // Registers `keyCode` with the modifier bits of `flags` (other bits, such as caps lock or
    // function, are ignored). A combination without a modifier, or with Shift alone, would take
    // a typing key from every program: it is refused without asking the desktop. A refusal is
    // written to the standard error, which the session's log keeps. `title` names the action
    // where the desktop lists global shortcuts.
    HotKey(HotKeys& hotKeys, std::uint16_t keyCode, std::uint64_t flags, std::function<void()> action,
           const std::string& title = {});

    // Releases the registration when one is held; afterwards no press runs the action.
    void unregister();

    // Identifies this hot key among all the desktop registered in the process; never reused.
    // 0 for a combination refused before the desktop was asked.
    std::uint32_t id() const { return m_id; }
    bool isRegistered() const { return m_registered; }
    // The desktop's status number for the registration; 0 when it was accepted.
    std::int32_t status() const { return m_status; }
    std::uint16_t keyCode() const { return m_keyCode; }
    // The modifier bits as registered (only shift, control, option and command).
    std::uint64_t modifiers() const { return m_modifiers; }

    // Whether the modifiers make a combination fit to be taken from every program.
    static bool isGlobalCombination(std::uint64_t modifiers);

private:
    HotKeys* m_hotKeys;
    std::uint32_t m_id = 0;
    bool m_registered = false;
    std::int32_t m_status = 0;
    std::uint16_t m_keyCode = 0;
    std::uint64_t m_modifiers = 0;
};

} // namespace panefit
