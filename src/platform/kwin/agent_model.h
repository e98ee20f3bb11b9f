#pragma once

// What Panefit knows of the compositor's windows and screens, kept up to date from the agent's
// events (agent-protocol.md). Plain data and pure functions: the backend's services read it, the
// agent link feeds it, and tests feed it JSON directly.

#include "platform/rect.h"
#include "platform/window_access.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace panefit::kwin {

enum class WindowType { normal, dialog, utility, toolbar, menu, splash, notification, dock, desktop, other };

struct AgentWindow {
    std::string id; // the compositor's own identifier ("{uuid}")
    Pid pid = 0;     // 0 when unknown
    std::string resourceClass;
    std::string resourceName;
    std::string desktopFileName;
    std::string caption;
    Rect frame;      // outer frame, compositor coordinates (logical pixels, y down)
    // The client's own bounds, without the compositor's decoration: 0 for no minimum, a huge
    // maximum (32767 and more) for none.
    Size minSize;
    Size maxSize;
    // The client's size inside the decoration; nothing when the agent does not say.
    std::optional<Size> clientSize;
    // The steps the client grows in (an X11 terminal's cells; 1 × 1 for any size); nothing when
    // the agent does not say, as for every Wayland client.
    std::optional<Size> sizeSteps;
    int stacking = 0; // larger is higher
    int desktop = 1;  // -1: on all desktops
    WindowType type = WindowType::normal;
    bool transient = false;
    bool minimized = false;
    bool fullScreen = false;
    bool skipTaskbar = false;
    bool keepAbove = false;
    bool keepBelow = false;
    bool managed = true;
    bool x11 = false;

    friend bool operator==(const AgentWindow&, const AgentWindow&) = default;
};

// The size rules of the window's outer frame, as the engine reads them: the client's bounds with
// the decoration around it (the frame's size less the client's) added, a zero minimum and a
// maximum with no bounded side left out; size steps only where a step is more than a pixel.
SizeLimits frameLimits(const AgentWindow& window);

struct AgentScreen {
    int index = 0;
    std::string name; // may be empty
    Rect frame;       // compositor coordinates
    Rect workArea;

    friend bool operator==(const AgentScreen&, const AgentScreen&) = default;
};

// What an event changed, for the backend to pass on to observers.
struct AgentNotices {
    std::vector<std::string> added;   // windows seen for the first time
    std::vector<std::string> removed; // windows gone
    // Windows whose frame changed, or whose size rules did (a client that resizes itself sets
    // them first); windows that appeared or went are in `added` and `removed` instead.
    std::vector<std::string> reframed;
    bool screensChanged = false;
    bool activeChanged = false;
    // Results of commands: sequence number → frame (for `frame`), nothing for `done`, an error
    // text for `failed`.
    struct Result {
        std::uint64_t seq = 0;
        bool ok = true;
        std::optional<Rect> frame;
        std::string error;
    };
    std::vector<Result> results;
};

class AgentModel {
public:
    // Applies one event; malformed events and fields are skipped (a field of the wrong type keeps
    // the window's earlier value), never thrown. Returns what changed.
    AgentNotices apply(const nlohmann::json& event);
    // Applies a JSON array of events as the agent sends them; text that is not a JSON array is
    // ignored and reported in `error`.
    AgentNotices applyAll(const std::string& text, std::string* error = nullptr);

    const std::map<std::string, AgentWindow>& windows() const { return m_windows; }
    const AgentWindow* window(const std::string& id) const;
    const std::vector<AgentScreen>& screens() const { return m_screens; }
    const std::optional<std::string>& active() const { return m_active; }
    int currentDesktop() const { return m_desktop; }

    // Element handles: one number per window, stable for its life and never reused while Panefit
    // runs. A window that went takes its element with it: its element names nothing, and a window
    // that comes later, whatever its id, gets a new one.
    Element element(const std::string& id);
    std::optional<std::string> idOf(const Element& element) const;
    // The window behind an element; nothing when it is gone.
    const AgentWindow* window(const Element& element) const;

    // Windows from bottom to top, as the compositor stacks them.
    std::vector<const AgentWindow*> stackingOrder() const;

private:
    std::map<std::string, AgentWindow> m_windows;
    std::vector<AgentScreen> m_screens;
    std::optional<std::string> m_active;
    int m_desktop = 1;
    std::map<std::string, std::uint64_t> m_elementOf;
    std::map<std::uint64_t, std::string> m_idOfElement;
    std::uint64_t m_nextElement = 1;
};

} // namespace panefit::kwin
