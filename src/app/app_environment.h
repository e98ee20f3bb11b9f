#pragma once

// Everything the application delegate works on that comes from outside it: the platform's
// services, time, the diagnostics recorder, the desktop services of the shell, and the facts of
// this process (identity, version, command line). main() fills it with the real desktop; tests
// with the simulated one and fakes. The owner keeps every referenced object alive for as long as
// the delegate.

#include "app/login_item.h"
#include "app/notifier.h"
#include "app/preferences.h"
#include "app/taskbar_presence.h"
#include "core/flight_recorder.h"
#include "platform/hot_keys.h"
#include "platform/keyboard_map.h"
#include "platform/platform_services.h"
#include "platform/time/clock.h"
#include "platform/time/scheduler.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace panefit {

struct AppEnvironment {
    PlatformServices platform;
    HotKeys& hotKeys;
    Clock& clock;
    Scheduler& scheduler;
    FlightRecorder& recorder;
    Preferences& preferences;
    LoginItem& loginItem;
    Notifier& notifier;
    TaskbarPresence& taskbar;

    // The data folder of the stores and logs.
    std::filesystem::path dataFolder;
    // The application id, "com.marrowkit.panefit" (".dev" appended in a development build).
    std::string identifier;
    // The version people see ("0.1.0").
    std::string version;
    // The command line as given, without the program's name, copied before Qt removed its own
    // options from it.
    std::vector<std::string> arguments;
    // An update feed that replaces the configured one, for testing updates.
    std::optional<std::string> testFeedURL;
    // IANA zone of the stamps on copies set aside (empty: the system's); tests pin one.
    std::string timeZone;
    // The user's locale (an ICU id), for matching window titles.
    std::string locale = "en_US";
    // Names the keys the shortcut recorder hears (nothing: Qt's key alone).
    KeyboardMap* keyboardMap = nullptr;
    // Between two ticks of the housekeeping timer (stale snap-back entries dropped, the logs
    // pruned, the snapshot written again); a test program shortens it to see a tick.
    static constexpr Duration standardHousekeepingInterval = std::chrono::seconds(600);
    Duration housekeepingInterval = standardHousekeepingInterval;
};

} // namespace panefit
