#pragma once

// Closing a window that is in full screen: first take it out of full screen, then close it once
// it has left, so the desktop is not left on an empty full-screen space. A window that is not in
// full screen closes at once. One instance serves one window; the pending close is all it keeps.

#include "core/flight_recorder.h"

#include <string>

namespace panefit {

class FullScreenSafeClose {
public:
    // The window as this needs it; the Qt window implements it, tests fake it.
    class Window {
    public:
        virtual ~Window() = default;
        virtual bool isFullScreen() const = 0;
        // Asks to leave full screen (sets the state, never toggles it: asking twice is asking
        // once); the window reports through stateChanged() when it has left.
        virtual void leaveFullScreen() = 0;
        // Closes on a later turn, without asking this object again.
        virtual void closeSoon() = 0;
        virtual std::string title() const = 0;
    };

    explicit FullScreenSafeClose(FlightRecorder& recorder) : m_recorder(recorder) {}

    // The user asked to close the window: true when it may close now. In full screen the close
    // waits (recorded once as a "window" event) while the window leaves full screen. A second
    // request while it is leaving waits for the same exit; it never sends the window back into
    // full screen.
    bool shouldClose(Window& window);
    // The window's full-screen state changed: closes it when a close waits and it has left.
    void stateChanged(Window& window);

    bool isClosePending() const { return m_pending; }

private:
    FlightRecorder& m_recorder;
    bool m_pending = false;
};

} // namespace panefit
