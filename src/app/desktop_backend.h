#pragma once

// The window backend Panefit runs on, chosen at start from the session: the KWin backend on a
// Wayland session whose compositor is KWin, else the X11 backend (which on another Wayland
// session reaches only the windows of X11 programs). The shell sees one shape for both.

#include "platform/hot_keys.h"
#include "platform/keyboard_map.h"
#include "platform/platform_services.h"
#include "platform/time/clock.h"
#include "platform/time/scheduler.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace panefit {

// What the environment says of the session (the variables a login sets).
struct SessionFacts {
    std::string sessionType;     // XDG_SESSION_TYPE
    std::string waylandDisplay;  // WAYLAND_DISPLAY
    std::string currentDesktop;  // XDG_CURRENT_DESKTOP
    std::string display;         // DISPLAY
    std::string qtPlatform;      // QT_QPA_PLATFORM
    std::string runtimeFolder;   // XDG_RUNTIME_DIR
    bool waylandSocketGiven = false; // WAYLAND_SOCKET (a connection handed over by the parent)
};

SessionFacts sessionFactsFromEnvironment();

enum class BackendKind { kwin, x11 };

// Whether the session is a Wayland one. There the KWin backend is tried first, whatever the
// desktop's name says (the compositor itself is asked); X11 is the fallback everywhere.
bool isWaylandSession(const SessionFacts& facts);

class DesktopBackend {
public:
    virtual ~DesktopBackend() = default;
    virtual BackendKind kind() const = 0;
    virtual PlatformServices services() = 0;
    virtual HotKeys& hotKeys() = 0;
    virtual KeyboardMap* keyboardMap() = 0;
    virtual int fileDescriptor() const = 0;
    virtual void processPendingEvents() = 0;
    virtual void setDiagnostics(std::function<void(const std::string&)> record) = 0;
};

struct BackendOpening {
    std::unique_ptr<DesktopBackend> backend;
    // Lines for the diagnostics log: which backend runs, and why another did not.
    std::vector<std::string> diagnostics;
    // For people, when Panefit can reach only part of the session's windows; empty otherwise.
    std::string warning;
    // Why no backend could start (when `backend` is empty).
    std::string error;
};

// When the display server Qt would open cannot be reached, the one line that says so ("cannot
// open display :987 — ..."); empty when one can, or when Qt is told to use a platform that needs
// none (offscreen). Asked before the application object exists, which would abort instead.
std::string unreachableDisplay(const SessionFacts& facts);

// Opens the backend for this session.
BackendOpening openDesktopBackend(const SessionFacts& facts, Scheduler& scheduler, Clock& clock);

// The warning shown on a Wayland session Panefit cannot drive whole.
inline constexpr const char* x11OnlyWarning = "Panefit can move X11 windows only in this session";

} // namespace panefit
