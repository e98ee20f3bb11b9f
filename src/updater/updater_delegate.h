#pragma once

// What the update engine consults and tells during every check: the feed address for tests, the
// item to offer, and the program's own update state (availability, checking, failed, last check)
// with one callback after every change of it. One instance lives as long as the program. Main
// thread only; the engine's reports of findings change the state on the next turn of the loop.

#include "core/flight_recorder.h"
#include "core/update_status.h"
#include "platform/time/clock.h"
#include "platform/time/scheduler.h"
#include "updater/appcast.h"
#include "updater/update_error.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace panefit {

class UpdaterDelegate {
public:
    // `runningBuild` is this copy's build number; `systemVersion` the system release the feed's
    // minimum and maximum system versions are compared with (empty: every item fits).
    UpdaterDelegate(Clock& clock, Scheduler& scheduler, FlightRecorder& recorder, std::string runningBuild,
                    std::string systemVersion);
    ~UpdaterDelegate();
    UpdaterDelegate(const UpdaterDelegate&) = delete;
    UpdaterDelegate& operator=(const UpdaterDelegate&) = delete;

    // ===== State; every assignment calls onChange once, also when the value is unchanged =====

    const UpdateAvailability& availability() const { return m_availability; }
    bool checking() const { return m_checking; }
    const std::optional<WallTime>& lastChecked() const { return m_lastChecked; }
    bool failed() const { return m_failed; }
    bool previewing() const { return m_previewing; }

    void setAvailability(UpdateAvailability value);
    void setChecking(bool value);
    void setLastChecked(std::optional<WallTime> value);
    void setFailed(bool value);

    std::function<void()> onChange;
    // Called just before the engine starts the new version and this copy ends.
    std::function<void()> onWillRelaunch;
    // Called at the end of every check cycle, after the diagnostics, with its error if any.
    std::function<void(const std::optional<UpdateError>&)> onCycleFinished;

    // ===== The program's calls =====

    // The engine's own date of its last check, taken once at launch: only while none is known.
    void seedLastChecked(std::optional<WallTime> date);
    // Developer preview: shows `version` as available; the engine's findings are ignored from
    // now on.
    void previewAvailable(const std::string& version);

    // "PANEFIT_UPDATE_TEST_FEED", read at every call; set but empty counts as set.
    static std::optional<std::string> testFeedURL();
    // A test feed is set and "PANEFIT_UPDATE_TEST_INSTALL" is exactly "1".
    static bool testInstallsItself();
    // The system's release ("12" on Debian 12, VERSION_ID of /etc/os-release); empty when unknown.
    static std::string systemVersion();

    // ===== The engine's calls =====

    // The feed to read instead of the configured one; nothing to read the configured one.
    std::optional<std::string> feedURLString() const { return testFeedURL(); }
    // The newest item that fits this system and is newer than the running build; of several
    // items of that build, the first in the feed. Nothing when none is newer.
    std::optional<AppcastItem> bestValidUpdate(const Appcast& appcast) const;
    void didFindValidUpdate(const AppcastItem& item);
    void didNotFindUpdate();
    // The end of every check cycle, with the error that ended it (the no-update code included).
    void didFinishUpdateCycle(const std::optional<UpdateError>& error);
    void willRelaunchApplication();

private:
    void later(std::function<void()> work);
    void changed();

    Clock& m_clock;
    Scheduler& m_scheduler;
    FlightRecorder& m_recorder;
    std::string m_runningBuild;
    std::string m_systemVersion;
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);

    UpdateAvailability m_availability;
    bool m_checking = false;
    std::optional<WallTime> m_lastChecked;
    bool m_failed = false;
    bool m_previewing = false;
};

} // namespace panefit
