// The delegate's watchers of the world outside: displays, trust and running applications.

#include "app/app_delegate.h"

#include "engine/competitor.h"
#include "ui/kit/key_caps.h"

namespace panefit {

namespace {

std::string joined(const std::vector<std::string>& parts, const std::string& separator)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i ? separator : "") + parts[i];
    return out;
}

} // namespace

void AppDelegate::observeDisplayChanges()
{
    std::weak_ptr<int> alive = m_lifetime;
    m_observers.push_back(m_env.platform.displays.observeChanges([this, alive] {
        if (alive.lock())
            screensChanged();
    }));
    // A change that came while launching had no observer yet: compare once now.
    screensChanged();
}

void AppDelegate::screensChanged()
{
    // Before the launch has finished there is no model to apply with; the launch compares once
    // when it installs its observation.
    if (!m_launched)
        return;
    std::vector<DisplayKey> signature = screens::signature(m_env.platform.displays);
    if (signature == m_lastSignature)
        return;
    std::vector<std::string> labels;
    for (const DisplayKey& key : signature)
        labels.push_back(key.label());
    record("screens", joined(labels, ", "));
    m_lastSignature = signature;
    startDisplayReaction(std::move(signature));
}

void AppDelegate::startDisplayReaction(std::vector<DisplayKey> signature)
{
    // A newer change cancels only the wait. An apply that has begun runs to its end: cancelling
    // it midway would leave windows half placed and fight the next apply for them.
    m_screenChangeTask.cancel();
    m_screenChangePending = true;
    std::weak_ptr<int> alive = m_lifetime;
    m_screenChangeTask = m_env.scheduler.schedule(displaySettleDelay, [this, alive, signature] {
        if (!alive.lock())
            return;
        m_screenChangePending = false;
        if (m_applyRunning) {
            m_applyAfterRunning = signature;
            return;
        }
        applyForDisplays(signature);
    });
}

void AppDelegate::applyForDisplays(std::vector<DisplayKey> signature)
{
    const std::optional<WindowLayout> layout = m_model->layoutForCurrentDisplays();
    if (!layout)
        return;
    std::vector<std::string> names;
    for (const DisplayKey& key : signature)
        names.push_back(key.name);
    record("layout", "auto-applying " + layout->name + " for " + joined(names, " + "));
    m_applyRunning = true;
    std::weak_ptr<int> alive = m_lifetime;
    m_model->startApply(layout->id, true, [this, alive] {
        if (!alive.lock())
            return;
        m_applyRunning = false;
        if (auto next = std::exchange(m_applyAfterRunning, std::nullopt))
            applyForDisplays(std::move(*next));
    });
}

void AppDelegate::watchTrust()
{
    if (m_accessibility.isTrusted())
        return;
    std::weak_ptr<int> alive = m_lifetime;
    m_trustTimer.start(m_env.scheduler, trustPollInterval, [this, alive] {
        if (alive.lock())
            trustTick();
    });
}

void AppDelegate::trustTick()
{
    if (!m_accessibility.isTrusted())
        return;
    m_trustTimer.stop();
    m_model->refreshTrust();
    record("trust", "granted");
    m_watcher->restart();
    rebuildMenu();
    writeSnapshot();
    notify("Panefit can move windows now", trustGrantedBody());
}

std::string AppDelegate::trustGrantedBody() const
{
    // Suggest the left-half keys only when pressing them would do something.
    const auto& shortcuts = m_model->settings().shortcuts;
    const auto it = shortcuts.find(Placement::leftHalf);
    if (it != shortcuts.end() && !m_model->unregistered().contains(ShortcutOwner::placement(Placement::leftHalf))) {
        // People read Linux key names here, as on the key caps: "Ctrl+Alt+Super+←".
        return "Try " + ui::displayText(it->second).toStdString() + " on any window.";
    }
    return "Every placement is in Panefit's menu.";
}

void AppDelegate::watchCompetitors()
{
    m_knownRunning.clear();
    for (const RunningApp& app : m_env.platform.workspace.runningApplications()) {
        if (app.bundleID)
            m_knownRunning.insert(*app.bundleID);
    }
    std::weak_ptr<int> alive = m_lifetime;
    auto changed = [this, alive](const RunningApp&) {
        if (!alive.lock())
            return;
        std::set<std::string> now;
        for (const RunningApp& app : m_env.platform.workspace.runningApplications()) {
            if (app.bundleID)
                now.insert(*app.bundleID);
        }
        runningAppsChanged(now);
    };
    m_runningObservation.clear();
    m_runningObservation.push_back(m_env.platform.workspace.observeLaunches(changed));
    m_runningObservation.push_back(m_env.platform.workspace.observeTerminations(changed));
}

void AppDelegate::runningAppsChanged(const std::set<std::string>& now)
{
    std::vector<Competitor> launched, quit;
    for (const Competitor& row : Competitor::known()) {
        const std::string id(row.bundleID);
        const bool runs = now.contains(id), ran = m_knownRunning.contains(id);
        if (runs && !ran)
            launched.push_back(row);
        if (ran && !runs)
            quit.push_back(row);
    }
    m_knownRunning = now;
    if (launched.empty() && quit.empty())
        return;
    m_model->refreshCompetitors();
    rebuildMenu();
    for (const Competitor& row : quit)
        record("competitor", std::string(row.name) + " quit");
    for (const Competitor& row : launched) {
        record("competitor", std::string(row.name) + " launched");
        notify(std::string(row.name) + " is also running",
               "Two window managers answering the same keys will fight over one window. Quit it from "
               "Panefit's menu.");
    }
}

} // namespace panefit
