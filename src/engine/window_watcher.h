#pragma once

// Remembers, for every standard window of the user's applications, the frame it had when Panefit
// first saw it, so the window can be put back there later. Frames are learnt from a snapshot of
// every watched application when watching starts, from each window an application creates (read
// once it has had 0.4 s to settle), and from a snapshot of a newly launched application 2 s after
// its launch. A process's windows are forgotten when it quits; the table stays bounded.
//
// Watched: every application with a regular activation policy, and Panefit itself.

#include "engine/ax_window.h"
#include "platform/rect.h"
#include "platform/subscription.h"
#include "platform/time/scheduler.h"
#include "platform/time/task.h"
#include "platform/trust.h"
#include "platform/window_access.h"
#include "platform/workspace.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace panefit {

class WindowWatcher {
public:
    WindowWatcher(Trust& trust, WindowAccess& windows, Workspace& workspace, Scheduler& scheduler);
    ~WindowWatcher();
    WindowWatcher(const WindowWatcher&) = delete;
    WindowWatcher& operator=(const WindowWatcher&) = delete;

    // Receives "window watcher pruned to N"; the app logs it under "watch".
    std::function<void(const std::string&)> onDiagnostic;

    // Begins watching every watched application and their launches and quits. Does nothing at
    // all while the permission to control windows is missing.
    void start();
    // Drops every window observer and starts again; first-seen frames and the launch and quit
    // registrations stay. The app calls it once the permission arrives.
    void restart();
    // The window's first-seen frame; nothing when it was never seen or its application quit.
    std::optional<Rect> original(const AXWindow& window) const;
    // Panefit is about to move the window away from `frame`. A window not seen yet (placed before
    // its settle delay or its application's launch snapshot) takes `frame` as its first-seen
    // frame, so a frame Panefit wrote never becomes the window's original.
    void noteBeforeMove(const AXWindow& window, const Rect& frame);

private:
    using Lifetime = std::shared_ptr<WindowWatcher*>;

    bool isWatched(const RunningApp& app);
    void watch(const RunningApp& app, bool takeSnapshot);
    void snapshot(Pid pid);
    void windowCreated(Pid observedPid, const Element& element);
    void settled(const AXWindow& window);
    void forget(Pid pid);
    void pruneIfOverLimit();
    void prune();

    static Task<void> settleThenRecord(std::weak_ptr<WindowWatcher*> self, Scheduler& scheduler, AXWindow window);
    static Task<void> snapshotLater(std::weak_ptr<WindowWatcher*> self, Scheduler& scheduler, Pid pid);

    Trust& m_trust;
    WindowAccess& m_windows;
    Workspace& m_workspace;
    Scheduler& m_scheduler;
    std::unordered_map<Pid, Subscription> m_observers;
    std::unordered_map<AXWindow, Rect> m_originals;
    std::vector<Subscription> m_tokens;
    // Pending delays hold it weakly, so none of them runs once the watcher is gone.
    Lifetime m_lifetime;
};

} // namespace panefit
