#pragma once

// System-wide keyboard shortcuts: a key combination pressed while any application is in front
// runs the action registered for it. Keys and modifiers are given in the stored form of
// engine/key_combo.h (the ANSI virtual key code and the modifier bits 0x20000 shift,
// 0x40000 control, 0x80000 option, 0x100000 command); the backend translates them.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace panefit {

// Status numbers that logs show for a registration that did not succeed.
namespace hotKeyCode {
inline constexpr std::int32_t exists = -9878;  // held by another program
inline constexpr std::int32_t invalid = -9879; // no such key or modifier here
inline constexpr std::int32_t failed = -1;     // the platform could not be asked
} // namespace hotKeyCode

enum class HotKeyStatus {
    registered, // the platform accepted the combination
    refused,    // another program holds it already
    noSuchKey,  // the key code has no key on this keyboard, or the modifiers are not allowed
    failed,     // the platform could not be asked (no connection)
};

struct HotKeyRegistration {
    // Identifies the registration for `unregisterHotKey`; never reused within the process,
    // also given to refused registrations.
    std::uint32_t id = 0;
    HotKeyStatus status = HotKeyStatus::failed;
    // The platform's status number for messages and logs; 0 when registered.
    std::int32_t code = 0;

    bool isRegistered() const { return status == HotKeyStatus::registered; }
};

class HotKeys {
public:
    virtual ~HotKeys() = default;

    // Registers the combination at once. `action` runs on the main thread once per press
    // (a key held down does not repeat it). A refused registration keeps nothing.
    virtual HotKeyRegistration registerHotKey(std::uint16_t keyCode, std::uint64_t modifiers,
                                              std::function<void()> action) = 0;

    // The same, naming the action `title` ("Left Half") where the desktop lists the shortcuts
    // programs hold (KDE's shortcut settings). A desktop without such a list registers as above.
    virtual HotKeyRegistration registerTitledHotKey(std::uint16_t keyCode, std::uint64_t modifiers,
                                                    const std::string& title, std::function<void()> action)
    {
        static_cast<void>(title);
        return registerHotKey(keyCode, modifiers, std::move(action));
    }

    // Releases the registration; an unknown or already released id does nothing.
    virtual void unregisterHotKey(std::uint32_t id) = 0;
};

} // namespace panefit
