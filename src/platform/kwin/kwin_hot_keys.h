#pragma once

// Global shortcuts on a KDE Plasma session, through the compositor's shortcut service
// (KGlobalAccel, org.kde.kglobalaccel on the session bus). Each registration is one action of
// this program's component holding exactly the Qt keys of the combination; a press arrives as a signal
// on the component's object and runs the action on the next turn of the main loop, never inside a
// bus call. Calls to the service are synchronous and wait at most one second.
//
// The bus connection belongs to the caller, who dispatches it from the main loop (sd_bus_process);
// this object only adds its signal matches to it. Actions of the component left behind by an earlier
// run (a crash leaves them holding their keys) are removed when the object is made.
//
// Which Qt key a press arrives as depends on the keyboard layout (the "1" of a French keyboard
// arrives as "&"). When the desktop's keyboard settings announce a new layout, each registration
// whose keys changed is given the new ones; one whose new keys another program holds is lost, and
// `onDiagnostic` says so.

#include "platform/hot_keys.h"
#include "platform/kwin/kwin_keyboard_map.h"
#include "platform/time/scheduler.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sd_bus;
struct sd_bus_message;
struct sd_bus_slot;

namespace panefit::kwin {

class KWinHotKeys final : public HotKeys {
public:
    // `component` names this program to the service (and in the desktop's shortcut settings,
    // under `friendlyName`). A null bus makes every registration fail. The keyboard layout that
    // decides which symbol a key's press arrives as is read from `kxkbrc` at each registration.
    KWinHotKeys(sd_bus* bus, Scheduler& scheduler, std::string component = "panefit",
                std::string friendlyName = "Panefit", std::string kxkbrc = kxkbrcPath());
    // Releases every registration still held, so the keys are free for other programs at once.
    ~KWinHotKeys() override;
    KWinHotKeys(const KWinHotKeys&) = delete;
    KWinHotKeys& operator=(const KWinHotKeys&) = delete;

    HotKeyRegistration registerHotKey(std::uint16_t keyCode, std::uint64_t modifiers,
                                      std::function<void()> action) override;
    // The desktop's shortcut settings list the action under `title` ("Left Half"); an empty
    // title lists it as "Hot key <id>".
    HotKeyRegistration registerTitledHotKey(std::uint16_t keyCode, std::uint64_t modifiers, const std::string& title,
                                            std::function<void()> action) override;
    void unregisterHotKey(std::uint32_t id) override;

    // The object path on which the service signals a component's presses: its name with every
    // character other than an ASCII letter, digit or underscore made an underscore.
    static std::string componentPath(std::string_view component);

    // Lines for the diagnostics: registrations lost after a change of keyboard layout.
    std::function<void(const std::string&)> onDiagnostic;

private:
    struct Entry {
        std::string name;  // the action's name in the component
        std::string title; // its name for people
        std::uint16_t keyCode = 0;
        std::uint64_t modifiers = 0;
        std::vector<std::uint32_t> keys; // the Qt keys it holds
        std::function<void()> action;
        // Pressed and not yet released: a held key's repeats come as further presses.
        bool down = false;
    };

    // The match's callbacks, `userdata` being this object.
    static int onSignal(sd_bus_message* m, void* userdata);
    static int onMatchInstalled(sd_bus_message* m, void* userdata);
    // The Qt keys of a combination on the keyboard's layout now.
    std::vector<std::uint32_t> keysFor(std::uint16_t keyCode, std::uint64_t modifiers);
    // Gives the action exactly `keys`; the keys the service gave it, nothing when it did not answer.
    std::optional<std::vector<std::int32_t>> setKeys(const std::string& name, const std::string& title,
                                                     const std::vector<std::uint32_t>& keys);
    void followLayout();
    void pressed(const std::string& name);
    void released(const std::string& name);
    void removeLeftovers();
    // The service's action id: component, action name, and their names for people.
    std::vector<std::string> actionId(const std::string& name, const std::string& title) const;
    bool unregisterAction(const std::string& name, const std::string& title);
    // Asks for the action's removal without waiting for the answer.
    void forget(const std::string& name, const std::string& title);

    sd_bus* m_bus;
    Scheduler& m_scheduler;
    std::string m_component;
    std::string m_friendlyName;
    KWinKeyboardMap m_keyboard;
    sd_bus_slot* m_match = nullptr;
    sd_bus_slot* m_layoutMatch = nullptr;
    bool m_matchFailed = false;
    std::map<std::uint32_t, Entry> m_entries;
    std::uint32_t m_nextId = 1;
    // Deferred presses check it, so none runs after the object is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace panefit::kwin
