#pragma once

// Performs one placement on the focused window of the frontmost application and says what
// happened. It keeps the two memories that make repeated commands useful: the snap-back history
// (the frames windows had before Panefit moved them, newest last, at most 200) and the last
// placement it performed, from which it derives cycling through halves and thirds and keeping a
// window's placement when it moves to another display. Nothing is persisted.
//
// A placement sends its writes and returns; what it reports is the frame the window keeps once
// its manager has answered and its client is done with it, which can take a second or two. That
// wait is a watch beside the event loop (the window's change notices and a timer), so the next
// hot key, link or menu command is performed at once. One for the same window ends that window's
// watch first: the earlier report names the frame the window has at that moment, and cycling goes
// on from where the window is going, answered or not.

#include "engine/ax_window.h"
#include "engine/move_watch.h"
#include "engine/placement.h"
#include "platform/platform_services.h"
#include "platform/rect.h"
#include "platform/subscription.h"
#include "platform/time/clock.h"
#include "platform/time/scheduler.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace panefit {

class WindowWatcher;

// A gap in points as placements use it: within the 0-40 the settings offer (0 when not a number),
// so a hand-edited value can never make a frame non-finite or of negative size.
double usableGap(double gap);
// A size step in points as larger and smaller use it: within 20-200 (60 when not a number).
double usableSizeStep(double sizeStep);

// What a successful move reports.
struct MoveRecord {
    WallTime date;         // when the move finished
    Placement placement{}; // the placement asked for, not the one cycling chose
    std::string appName;
    std::string windowTitle; // "" when the window has none
    Rect from;               // the frame before the move
    Rect to;                 // the frame the move reached, as read back (the target when unreadable)
    std::string displayName; // the display that holds `to`
    // "" when the window landed on its target (within a point); otherwise why it is elsewhere:
    // "kept its minimum size 365×508", "kept its minimum width 900", "kept its maximum size …",
    // "kept its fixed size …", "kept to its size steps of 6×13", "the window manager put it
    // elsewhere", "resized itself to 365×508"; or what happened after the move reached `to`:
    // "then moved by the person or another program to 100,200, 800×600", "the window closed",
    // "the window could not be read any more", "ended before the window manager answered".
    std::string detail;

    friend bool operator==(const MoveRecord&, const MoveRecord&) = default;
};

struct MoveOutcome {
    enum class Kind {
        moved,             // `record` says what moved where
        refused,           // `message` says why: the application did not answer, or the move failed
        noWindow,          // no focused window, its frame cannot be read, or no display exists
        notTrusted,        // the permission to control windows is missing
        nothingToSnapBack, // snap back found no remembered frame for this window
        noOriginal,        // no first-seen frame for this window
        singleDisplay,     // next or previous display with fewer than two displays
    };

    Kind kind = Kind::noWindow;
    std::optional<MoveRecord> record; // only for moved
    std::string message;              // only for refused

    static MoveOutcome moved(MoveRecord record) { return {Kind::moved, std::move(record), {}}; }
    static MoveOutcome refused(std::string message) { return {Kind::refused, std::nullopt, std::move(message)}; }
    static MoveOutcome noWindow() { return {Kind::noWindow, std::nullopt, {}}; }
    static MoveOutcome notTrusted() { return {Kind::notTrusted, std::nullopt, {}}; }
    static MoveOutcome nothingToSnapBack() { return {Kind::nothingToSnapBack, std::nullopt, {}}; }
    static MoveOutcome noOriginal() { return {Kind::noOriginal, std::nullopt, {}}; }
    static MoveOutcome singleDisplay() { return {Kind::singleDisplay, std::nullopt, {}}; }

    friend bool operator==(const MoveOutcome&, const MoveOutcome&) = default;
};

// "moved", "refused", "noWindow", ...
std::string_view kindName(MoveOutcome::Kind kind);
std::ostream& operator<<(std::ostream& os, const MoveOutcome& outcome);

// The fixed refusal for an application that did not answer in time.
inline constexpr std::string_view didNotAnswerMessage = "the app did not answer (it may be busy)";
// Why a move is refused when the window's frame did not change at all, after the application's
// name and ": ".
inline constexpr std::string_view keptWhereItWasMessage = "the window manager kept the window where it was";

// The detail of a window that ended elsewhere for no rule of its own.
inline constexpr std::string_view elsewhereDetail = "the window manager put it elsewhere";
// The detail of a window that closed while it was watched.
inline constexpr std::string_view closedDetail = "the window closed";
// The detail of a window that could not be read any more while it was watched (its application
// or the window system stopped answering).
inline constexpr std::string_view lostDetail = "the window could not be read any more";
// The detail of a watch ended (by another command, a layout, the program's end) while the window
// manager had not yet answered the writes.
inline constexpr std::string_view unansweredDetail = "ended before the window manager answered";
// "then moved by the person or another program to 100,200, 800×600".
std::string movedElsewhereDetail(const Rect& frame);
// "resized itself to 365×508".
std::string resizedItselfDetail(const Size& size);

// Why a window that was sent to `target` ended at `after`: "" when it landed there (within a
// point); otherwise the size rule of its own that held it (`limits`), or "the window manager put
// it elsewhere" when none explains it.
std::string landingDetail(const Rect& after, const Rect& target, const SizeLimits& limits);

class WindowManager {
public:
    struct Options {
        double gap = 0;       // points between placed windows and around them
        bool cycling = true;  // repeating a half or third steps through its cycle
        double sizeStep = 60; // points added or taken by larger and smaller

        friend bool operator==(const Options&, const Options&) = default;
    };

    // Whose refusal a placement met: the application of the window that refused (the frontmost
    // application when the window could not even be read) and the display that held the window,
    // as they were during the attempt.
    struct Refusal {
        std::string appName;                    // "" when there was no application to name
        std::optional<std::string> displayName; // nothing when the window was never read

        friend bool operator==(const Refusal&, const Refusal&) = default;
    };

    // Hears what one perform() did, exactly once: the outcome, and for a refusal whose it was
    // (nothing for every other outcome). Called on the main thread, from inside perform() when
    // the outcome is known at once, later from the loop for a window that moved, or from inside
    // a later perform(), remember(), endWatch() or endWatches() that ends the watch.
    using Report = std::function<void(const MoveOutcome&, const std::optional<Refusal>&)>;

    // How a moved window is watched: how long it must be unchanged before its frame is the one it
    // keeps, how long after the move a client that lays itself out again late is still waited
    // for, how much longer the watch may last for a window that never stops changing, the most a
    // busy machine adds to each (twice the time the first answer took), and the longest an answer
    // to writes is waited for. Nobody waits for the watch, so it can afford to look at a window
    // for a couple of seconds.
    struct Watching {
        Duration quiet = seconds(0.25);
        Duration horizon = seconds(2.0);
        Duration beyond = seconds(1.0);
        Duration busyMost = seconds(0.5);
        Duration answer = seconds(2.0);
    };

    // The services, watcher and time must outlive the manager.
    WindowManager(Options options, PlatformServices services, WindowWatcher& watcher, Clock& clock,
                  Scheduler& scheduler);
    WindowManager(Options options, PlatformServices services, WindowWatcher& watcher, Clock& clock,
                  Scheduler& scheduler, Watching watching);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // The user's settings, written by the app before every perform().
    Options options;

    // Performs `placement` on the focused window of the frontmost application: reads it (one
    // round trip each), sends the writes and returns, waiting for nobody. The window is then
    // watched until its manager has answered and it keeps still (a quarter of a second
    // unchanged, and two seconds after the move for a client that resizes itself late; a little
    // longer on a busy machine), and `report` hears of it then, or as soon as someone else moves
    // the window or it closes.
    void perform(Placement placement, Report report);

    // Ends the window's watch now, if it has one: its placement reports the frame the window has.
    // For whoever is about to move the window otherwise (a layout).
    void endWatch(const AXWindow& window);
    // Ends every watch now: each reports the frame its window has. For the end of the program,
    // so that no placement goes unreported.
    void endWatches();
    // Whether a moved window is still being watched.
    bool watching() const { return !m_watches.empty(); }

    // Adds a window's frame from before a move to the snap-back history (layout moves use it too);
    // only the newest 200 entries are kept. A window the watcher has not seen yet gets this frame
    // as its first-seen one: the frame about to be written must never become its original. A
    // watch on the window ends first: whoever moves it now, its earlier placement is over.
    void remember(const AXWindow& window, const Rect& frame);

    // Drops the history entries of windows whose application no longer runs.
    void pruneHistory();

private:
    struct Remembered {
        AXWindow window;
        Rect frame;
        std::uint64_t number; // to find the entry again once the history has changed
    };
    struct Last {
        AXWindow window;
        Placement placement;
        Rect frame;
    };
    // A moved window being watched, with what its report needs.
    struct Watched {
        std::uint64_t number;
        MoveWatch watch;
        Placement placement; // asked for
        Placement chosen;    // what cycling or re-application made of it
        Rect from;
        std::string displayName; // of the display that held the window before the move
        std::string appName;
        std::string windowTitle;
        std::optional<std::uint64_t> snapBackEntry; // spent once the window is back there
        Report report;
        Subscription notices;
        ScheduledCall timer;
    };

    Placement cycled(Placement placement, const AXWindow& window, const Rect& current) const;
    bool lastIsFor(const AXWindow& window, const Rect& current) const;

    void arm(Watched& watched);
    void stepWatch(std::uint64_t number);
    // Cuts the window's watch, if it has one; the frame its writes asked for when they were still
    // unanswered, which is where the window is going.
    std::optional<Rect> cutWatch(const AXWindow& window);
    // Takes the watch out and reports its outcome.
    void conclude(std::uint64_t number);
    Watched* findWatch(std::uint64_t number);

    PlatformServices m_services;
    WindowWatcher& m_watcher;
    Clock& m_clock;
    Scheduler& m_scheduler;
    Watching m_watching;
    std::vector<Remembered> m_history; // oldest first
    std::uint64_t m_nextHistoryNumber = 1;
    std::optional<Last> m_last;
    std::vector<std::unique_ptr<Watched>> m_watches;
    std::uint64_t m_nextWatchNumber = 1;
};

} // namespace panefit
