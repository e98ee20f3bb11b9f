// The displays, trust and window list of the KWin desktop: read from what the agent last
// reported, with no round trip to the compositor.

#include "platform/kwin/agent_link.h"
#include "platform/kwin/kwin_desktop.h"

#include <cstdint>
#include <set>

namespace panefit::kwin {

namespace {

// A screen's number for the engine: from its name, so a screen keeps its number when another is
// plugged in or taken away and the compositor's order shifts. Nameless screens have only their
// place.
std::uint32_t displayIdOf(const AgentScreen& screen)
{
    if (screen.name.empty())
        return static_cast<std::uint32_t>(screen.index) + 1;
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (unsigned char c : screen.name) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash == 0 ? 1 : hash;
}

} // namespace

// --- Displays --------------------------------------------------------------------------------

std::vector<PlatformScreen> KWinDisplays::screens()
{
    // The screens as the agent last reported them: while it is being reloaded they are still the
    // best knowledge there is.
    const std::vector<AgentScreen>& screens = m_desktop.m_model.screens();
    if (screens.empty())
        return {};
    // The compositor's first screen is the primary: its bottom-left corner is the origin, and y
    // grows upwards.
    const Rect& primary = screens.front().frame;
    auto bottomLeft = [&](const Rect& r) {
        return Rect(r.x - primary.x, primary.y + primary.height - r.y - r.height, r.width, r.height);
    };
    std::vector<PlatformScreen> out;
    std::set<std::uint32_t> ids;
    for (const AgentScreen& s : screens) {
        PlatformScreen screen;
        screen.frame = bottomLeft(s.frame);
        Rect visible = s.workArea.intersection(s.frame);
        screen.visibleFrame = visible.isEmpty() ? screen.frame : bottomLeft(visible);
        screen.displayID = displayIdOf(s);
        // Two names that hash alike must not make one display of two.
        while (!ids.insert(screen.displayID).second)
            screen.displayID = screen.displayID == UINT32_MAX ? 1 : screen.displayID + 1;
        screen.name = s.name.empty() ? "Screen " + std::to_string(s.index + 1) : s.name;
        out.push_back(std::move(screen));
    }
    return out;
}

Subscription KWinDisplays::observeChanges(std::function<void()> handler)
{
    KWinDesktop& d = m_desktop;
    return os::addObserver(d.m_displayObservers, d.m_nextObserver, d.m_alive, std::move(handler));
}

// --- Trust -----------------------------------------------------------------------------------

bool KWinTrust::isTrusted() { return m_desktop.agentAlive(); }

// --- Window list -----------------------------------------------------------------------------

std::optional<std::vector<OnScreenWindow>> KWinWindowList::onScreenWindows()
{
    KWinDesktop& d = m_desktop;
    if (d.m_link) {
        if (!d.agentAlive())
            return std::nullopt;
        // Moves still waiting, or moves the agent has yet to report, would make the list show
        // where windows were.
        d.catchUp();
    }
    const int desktop = d.m_model.currentDesktop();
    const auto stacking = d.m_model.stackingOrder();
    std::vector<OnScreenWindow> out;
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        const AgentWindow& w = **it;
        if (!w.managed || w.minimized || w.type == WindowType::desktop)
            continue;
        if (w.desktop != -1 && w.desktop != desktop)
            continue;
        OnScreenWindow entry;
        // Layers as the desktop stacks them: docks and panels above everything, "keep above"
        // windows above normal ones, "keep below" ones under them.
        if (w.type == WindowType::dock)
            entry.layer = 20;
        else if (w.keepAbove)
            entry.layer = 3;
        else if (w.keepBelow)
            entry.layer = -1;
        if (w.pid > 0)
            entry.ownerPid = w.pid;
        entry.bounds = d.toEngine(w.frame);
        out.push_back(entry);
    }
    return out;
}

} // namespace panefit::kwin
