#pragma once

// The whole shell on the simulated desktop in virtual time, under Qt's offscreen platform: a
// delegate over the simulated services, simulated hot keys, a simulated US keyboard and fake
// desktop services, with a temporary data folder. Tests arrange the desk and the files, then call launch().

#include "app/app_delegate.h"
#include "core/flight_recorder.h"
#include "core/settings_store.h"
#include "platform/sim/sim_hot_keys.h"
#include "platform/sim/sim_keyboard_map.h"
#include "app/fakes.h"
#include "model/model_fixture.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace panefit::testing {

class ShellFixture : public ModelFixture {
protected:
    sim::SimHotKeys hotKeys;
    sim::SimKeyboardMap keyboard;
    MemoryPreferences preferences;
    FakeLoginItem loginItem;
    FakeNotifier notifier;
    FakeTaskbar taskbar;
    std::vector<std::string> arguments;
    std::optional<std::string> testFeed;
    std::string identifier = "com.marrowkit.panefit";
    std::unique_ptr<AppDelegate> delegate;

    ~ShellFixture() override { delegate.reset(); }

    // Makes the delegate (as main() does before the event loop).
    AppDelegate& makeDelegate()
    {
        delegate = std::make_unique<AppDelegate>(AppEnvironment{
            services(), hotKeys, time, time, recorder, preferences, loginItem, notifier, taskbar, dataFolder,
            identifier, "1.4.2", arguments, testFeed, "UTC", "en_US", &keyboard});
        return *delegate;
    }
    // Makes the delegate when needed and runs the launch sequence.
    AppDelegate& launch()
    {
        if (!delegate)
            makeDelegate();
        delegate->applicationDidFinishLaunching();
        return *delegate;
    }
    AppModel& appModel() { return *delegate->model(); }
    // Performs the placement through the delegate and lets time pass until a moved window has
    // been watched to its end, so its report is in.
    void place(Placement placement)
    {
        delegate->perform(placement);
        time.advanceUntil([&] { return !delegate->manager() || !delegate->manager()->watching(); },
                          std::chrono::seconds(10));
    }

    // A desk most tests start from: the laptop display, trusted.
    void standardDesk()
    {
        addLaptop();
        desktop.setTrusted(true);
    }
    // Settings on disk before the launch.
    void writeSettings(const Settings& settings) { ASSERT_FALSE(SettingsStore(dataFolder, time, "UTC").save(settings)); }
    static Settings finishedOnboarding()
    {
        Settings s;
        s.onboardingCompleted = true;
        return s;
    }
};

} // namespace panefit::testing
