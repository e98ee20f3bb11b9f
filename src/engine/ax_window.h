#pragma once

// Another application's window, reached through window access: typed reads with safe fallbacks,
// the writes of a move, and the ways of bringing a window forward. A handle
// is cheap to copy; two handles are equal when they name the same window, whatever their pid.

#include "platform/ax_status.h"
#include "platform/rect.h"
#include "platform/window_access.h"
#include "platform/workspace.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace panefit {

// Why a window could not be moved; `description()` is the text people read.
struct MoveError {
    enum class Kind { position, size, fullScreen };

    Kind kind = Kind::position;
    AXError code = ax::success; // the failed write's status (position and size only)

    static MoveError position(AXError code) { return {Kind::position, code}; }
    static MoveError size(AXError code) { return {Kind::size, code}; }
    static MoveError fullScreen() { return {Kind::fullScreen, ax::success}; }

    // "could not set position (AXError -25204)", "could not set size (AXError …)",
    // "window is in native full screen".
    std::string description() const;

    friend bool operator==(const MoveError&, const MoveError&) = default;
};

std::ostream& operator<<(std::ostream& os, const MoveError& e);

struct FocusedWindow;

class AXWindow {
public:
    // `access` must outlive the handle and every copy of it.
    AXWindow(WindowAccess& access, Element element, Pid pid);

    const Element& element() const { return m_element; }
    Pid pid() const { return m_pid; }

    // --- reads: one request each; a failed request gives the fallback, never an error ---

    // "" when the window has no title. Always valid UTF-8: bytes that are not are replaced.
    std::string title() const;
    // Position and size together; nothing when either cannot be read.
    std::optional<Rect> frame() const;
    // False when unknown.
    bool isFullScreen() const;
    // Whether the window is gone (closed), as opposed to merely unreadable for now (its
    // application or the window system not answering).
    bool isGone() const;
    // Whether the element's role says it is a window.
    bool isWindow() const;
    // False only for a known subrole other than a standard window's (dialogs, panels).
    bool isStandard() const;
    // The owning application's name, else "pid " + pid.
    std::string appName(Workspace& workspace) const;

    // --- actions; the platform's answers are ignored ---

    void raise() const;
    // Makes the window its application's main and focused window.
    void makeMain() const;
    // Brings just this window in front of everything else (not its application's other windows)
    // and raises it; false without touching the window where the platform cannot do that.
    bool bringToFrontAlone() const;

    // The first writes of a move to `target`: size, position, size again (a window held to one
    // size, its minimum equal to its maximum, is only moved). They go out without waiting: what
    // the window makes of them is read once they are answered (see FrameWriter, which goes on from
    // here). A window in full screen is never touched, and a target that is not finite or has a
    // negative size is never written. Nothing when the writes went out.
    std::optional<MoveError> writeFrame(const Rect& target) const;
    // The size rules the window keeps to; nothing when they cannot be read.
    std::optional<SizeLimits> sizeLimits() const;
    // Whether the window holds to one size (its minimum equal to its maximum).
    bool hasFixedSize() const;
    // Whether writes to the window are still on their way (see WindowAccess::writesPending).
    bool writesPending() const;

    // For a window read at `now` after a move to `target`: keeps one larger than the target (it
    // would not shrink to it) on the edge of `within` the target lies on, within `slack` points.
    // The frame it asked for; nothing when it wrote nothing.
    std::optional<Rect> anchor(const Rect& now, const Rect& target, const Rect& within, double slack) const;
    // A window the manager shifted off its target so that it hangs out of `within`: asks for the
    // part of the target it reached. The frame it asked for; nothing when it wrote nothing.
    std::optional<Rect> pullInside(const Rect& now, const Rect& target, const Rect& within) const;
    // For a window read at `now` that hangs off `within` by more than a point: puts it back on it
    // (anchor or pullInside, whichever applies). The frame it asked for; nothing when it wrote
    // nothing.
    std::optional<Rect> putBack(const Rect& now, const Rect& target, const Rect& within, double slack) const;
    // Writes the whole of `target` again (size, position, size). Whether the writes went out.
    bool rewrite(const Rect& target) const;
    // Writes the position (the size) alone again; the platform's answer is ignored.
    void rewritePosition(Point position) const;
    void rewriteSize(Size size) const;

    // --- finding windows ---

    // The focused window of the frontmost application, with the status of the read:
    // ax::noValue without a frontmost application, 0 when the application has no focused window.
    static FocusedWindow focusedWindow(WindowAccess& access, Workspace& workspace);
    // The application's standard windows that are not minimized, in its own order; empty when
    // they cannot be read.
    static std::vector<AXWindow> windows(WindowAccess& access, Pid pid);
    // Brings the application with this pid in front of the others.
    static void bringForward(WindowAccess& access, Workspace& workspace, Pid pid);

    friend bool operator==(const AXWindow& a, const AXWindow& b) { return a.m_element == b.m_element; }

private:
    WindowAccess* m_access;
    Element m_element;
    Pid m_pid;
};

std::ostream& operator<<(std::ostream& os, const AXWindow& w);

struct FocusedWindow {
    std::optional<AXWindow> window;
    AXError status = ax::success;
};

} // namespace panefit

template <>
struct std::hash<panefit::AXWindow> {
    std::size_t operator()(const panefit::AXWindow& w) const noexcept
    {
        return std::hash<panefit::Element>{}(w.element());
    }
};
