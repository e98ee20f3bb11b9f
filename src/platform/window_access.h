#pragma once

// Reading and moving other applications' windows: the stand-in for the platform's accessibility
// interface. Every request goes to another program and is bounded by the messaging timeout;
// an application that does not answer in time yields ax::cannotComplete.
//
// Coordinates are the engine's top-left space: points, origin at the primary display's top-left
// corner, y growing downwards. Positions and sizes are those of the window's outer frame.

#include "platform/ax_status.h"
#include "platform/rect.h"
#include "platform/subscription.h"
#include "platform/time/clock.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace panefit {

using Pid = std::int32_t;

// An opaque handle on one window. Two handles are equal exactly when they name the same window,
// however each was reached.
struct Element {
    std::uint64_t id = 0;
    friend bool operator==(const Element&, const Element&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Element& e) { return os << "window#" << e.id; }

// What a window lets its own outer frame be: the smallest and largest size it keeps (nothing where
// it sets no bound) and the steps it grows in (a terminal's character cells; nothing for any size).
struct SizeLimits {
    std::optional<Size> minimum;
    std::optional<Size> maximum;
    std::optional<Size> steps;

    friend bool operator==(const SizeLimits&, const SizeLimits&) = default;
};

class WindowAccess {
public:
    virtual ~WindowAccess() = default;

    // Bounds every later request to another application; seconds.
    virtual void setMessagingTimeout(float seconds) = 0;

    // --- application level (by process id) ---

    // The application's focused window. Status 0 with no value when it has none.
    virtual Read<Element> focusedWindow(Pid pid) = 0;
    // The application's windows in its own order (front to back), of every role and state.
    virtual Read<std::vector<Element>> windows(Pid pid) = 0;
    // Makes `window` the application's focused window.
    virtual AXError setFocusedWindow(Pid pid, const Element& window) = 0;
    // Brings the application in front of the others.
    virtual AXError setFrontmost(Pid pid, bool frontmost) = 0;

    // --- window level ---

    // The process that owns the window; nothing when the window is gone.
    virtual std::optional<Pid> pid(const Element& window) = 0;
    virtual Read<std::string> title(const Element& window) = 0;
    virtual Read<Point> position(const Element& window) = 0;
    virtual Read<Size> size(const Element& window) = 0;
    virtual Read<bool> fullScreen(const Element& window) = 0;
    virtual Read<bool> minimized(const Element& window) = 0;
    // "AXWindow" for windows; other texts for other kinds of element.
    virtual Read<std::string> role(const Element& window) = 0;
    // "AXStandardWindow" for ordinary windows; "AXDialog", "AXFloatingWindow", ... for others.
    virtual Read<std::string> subrole(const Element& window) = 0;
    // The size rules the window keeps to; a window that sets none has an empty SizeLimits.
    virtual Read<SizeLimits> sizeLimits(const Element& window) = 0;

    // Writes are sent without waiting for anyone: the window manager carries them out later, and
    // until it has, reads show the window as it was (see writesPending). Reads never wait for
    // writes; each is at most one round trip to the window system.
    //
    // Moves the window's top-left corner to `position`. A window may refuse or fall short; read
    // the frame back, once the writes are answered, to know where it went.
    virtual AXError setPosition(const Element& window, Point position) = 0;
    // Resizes the window, keeping its top-left corner. The window may bound the size by its
    // minimum and maximum, or round it down to its own steps (a terminal's character cells).
    virtual AXError setSize(const Element& window, Size size) = 0;
    virtual AXError setMain(const Element& window, bool main) = 0;
    virtual AXError setFocused(const Element& window, bool focused) = 0;
    // Raises the window above its application's other windows.
    virtual AXError raise(const Element& window) = 0;

    // Whether writes to the window are still on their way: queued or sent, and not yet carried
    // out by the window manager (nor refused by it, nor waited for in vain for the messaging
    // timeout). A frame read meanwhile may not show them. The frame observers hear of the moment
    // the last answer came. False for a window that is gone.
    virtual bool writesPending(const Element& window) = 0;

    // Calls `changed` on the main thread, from the loop and never from inside a request, after
    // each notice that the window's frame changed or may be about to: a new frame, new frame
    // extents or shadow, new size rules (a client that resizes itself sets them first), and the
    // window going away, and the last answer to writes sent to it. Nothing is read or waited for: whoever watches a moved window until it
    // is still runs its own timer and reads the frame when the time has come. An inactive
    // subscription means the window is gone or cannot be watched.
    virtual Subscription observeFrameChanges(const Element& window, std::function<void()> changed) = 0;

    // Whether one window can be brought in front of everything without raising the other windows
    // of its application.
    virtual bool canBringToFrontAlone() = 0;
    // Does so; false when unsupported or when it failed.
    virtual bool bringToFrontAlone(const Element& window) = 0;

    // Calls `created` on the main thread with each window the application creates from now on.
    // An inactive subscription means the observer could not be installed.
    virtual Subscription observeWindowCreated(Pid pid, std::function<void(const Element&)> created) = 0;
};

} // namespace panefit

template <>
struct std::hash<panefit::Element> {
    std::size_t operator()(const panefit::Element& e) const noexcept { return std::hash<std::uint64_t>{}(e.id); }
};
