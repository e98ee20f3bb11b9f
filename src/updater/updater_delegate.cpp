/*
 * Turns the engine's reports into the update state the program reads, and picks the feed item to
 * offer. A report writes its diagnostics at once but posts its state changes through later(), so
 * they land on a later turn of the scheduler. Each change goes through a setter that stores the
 * value first and then notifies, so a listener reads the new value. A preview raises a flag that
 * makes found and not-found reports leave that state alone.
 */
#include "updater/updater_delegate.h"

#include "updater/version_comparator.h"

#include <cstdlib>
#include <fstream>

namespace panefit {

UpdaterDelegate::UpdaterDelegate(Clock& clock, Scheduler& scheduler, FlightRecorder& recorder, std::string runningBuild,
                                 std::string systemVersion)
    : m_clock(clock), m_scheduler(scheduler), m_recorder(recorder), m_runningBuild(std::move(runningBuild)),
      m_systemVersion(std::move(systemVersion))
{
}

UpdaterDelegate::~UpdaterDelegate() = default;

void UpdaterDelegate::changed()
{
    if (onChange)
        onChange();
}

void UpdaterDelegate::setAvailability(UpdateAvailability value)
{
    m_availability = std::move(value);
    changed();
}

void UpdaterDelegate::setChecking(bool value)
{
    m_checking = value;
    changed();
}

void UpdaterDelegate::setLastChecked(std::optional<WallTime> value)
{
    m_lastChecked = value;
    changed();
}

void UpdaterDelegate::setFailed(bool value)
{
    m_failed = value;
    changed();
}

void UpdaterDelegate::seedLastChecked(std::optional<WallTime> date)
{
    if (!m_lastChecked)
        setLastChecked(date);
}

void UpdaterDelegate::previewAvailable(const std::string& version)
{
    // Raised before the setters below, because they notify at once and a listener may ask
    // previewing().
    m_previewing = true;
    setLastChecked(m_clock.now());
    setAvailability(UpdateAvailability::available(version));
}

std::optional<std::string> UpdaterDelegate::testFeedURL()
{
    const char* value = std::getenv("PANEFIT_UPDATE_TEST_FEED");
    if (!value)
        return std::nullopt;
    return std::string(value);
}

bool UpdaterDelegate::testInstallsItself()
{
    const char* value = std::getenv("PANEFIT_UPDATE_TEST_INSTALL");
    // The null check has to come before the comparison: a string_view must not be built from a
    // null pointer.
    return testFeedURL().has_value() && value && std::string_view(value) == "1";
}

std::string UpdaterDelegate::systemVersion()
{
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VERSION_ID=", 0) != 0)
            continue;
        std::string value = line.substr(11);
        // The length check keeps a lone quote from counting as both the opening and the closing
        // one. The same quote must stand at both ends, so "12" in double quotes gives 12, while a
        // value with mixed quotes is kept whole.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

std::optional<AppcastItem> UpdaterDelegate::bestValidUpdate(const Appcast& appcast) const
{
    auto fits = [this](const AppcastItem& item) {
        if (m_systemVersion.empty())
            return true;
        // Both limits are inclusive and follow the version order: a system "12" is below a minimum
        // of "12.1", and a system "12.5" is above a maximum of "12".
        if (!item.minimumSystemVersion.empty() && versions::compare(m_systemVersion, item.minimumSystemVersion) < 0)
            return false;
        return item.maximumSystemVersion.empty() || versions::compare(m_systemVersion, item.maximumSystemVersion) <= 0;
    };
    const AppcastItem* best = nullptr;
    for (const AppcastItem& item : appcast.items) {
        // Only a strictly newer build passes, so the running build itself and older ones are never
        // offered.
        if (!fits(item) || versions::compare(m_runningBuild, item.versionString) != -1)
            continue;
        if (!best || versions::compare(best->versionString, item.versionString) == -1)
            best = &item;
    }
    // A later item replaces the best only when it is newer, so of several items of one build the
    // first in the feed is offered.
    if (!best)
        return std::nullopt;
    return *best;
}

void UpdaterDelegate::later(std::function<void()> work)
{
    // The scheduled work captures `this` and may come due after the delegate is gone. The weak
    // pointer expires together with m_lifetime, and the work is then skipped.
    std::weak_ptr<int> alive = m_lifetime;
    m_scheduler.schedule(Duration::zero(), [alive, work = std::move(work)] {
        if (alive.lock())
            work();
    });
}

void UpdaterDelegate::didFindValidUpdate(const AppcastItem& item)
{
    const std::string display = item.displayVersionString;
    later([this, display] {
        // Tested when the work runs, not when it is queued, so a preview that starts in between
        // still wins.
        if (m_previewing)
            return;
        // Each setter notifies separately: a listener is called four times here, and the first
        // call still sees the previous availability.
        setChecking(false);
        setFailed(false);
        setLastChecked(m_clock.now());
        setAvailability(UpdateAvailability::available(display));
    });
    m_recorder.record("update-available", "offered " + display + " (" + item.versionString + ")");
}

void UpdaterDelegate::didNotFindUpdate()
{
    later([this] {
        if (m_previewing)
            return;
        setChecking(false);
        setFailed(false);
        setLastChecked(m_clock.now());
        setAvailability(UpdateAvailability::upToDate());
    });
    m_recorder.record("update-none", "no newer build on the feed");
}

void UpdaterDelegate::didFinishUpdateCycle(const std::optional<UpdateError>& error)
{
    // Only trouble with the feed itself counts as a failed check. A failed download (2001), for
    // example, leaves the availability and the failed flag as they are.
    const bool failure =
        error && (error->code == UpdateError::feedUnreadable || error->code == UpdateError::feedNotLoaded);
    later([this, failure] {
        setChecking(false);
        if (failure) {
            setAvailability(UpdateAvailability::unknown());
            setFailed(true);
        }
    });
    if (error && error->code != UpdateError::noUpdate)
        m_recorder.record(failure ? "update-check-failed" : "update-cycle-ended",
                          "update error " + std::to_string(error->code));
    // Runs before the work posted above, so a callback that reads checking() here still gets the
    // value from before the cycle's end.
    if (onCycleFinished)
        onCycleFinished(error);
}

void UpdaterDelegate::willRelaunchApplication()
{
    if (onWillRelaunch)
        onWillRelaunch();
}

} // namespace panefit
