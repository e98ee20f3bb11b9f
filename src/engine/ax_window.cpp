#include "engine/ax_window.h"

#include "engine/geometry.h"
#include "engine/text.h"

#include <algorithm>
#include <string>

namespace panefit {

namespace {

constexpr const char* windowRole = "AXWindow";
constexpr const char* standardSubrole = "AXStandardWindow";

// A value can become a window position or size only when it is finite, and a size only when it
// is not negative; anything else would reach the window system as garbage.
bool writable(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool writable(Size s) { return std::isfinite(s.width) && std::isfinite(s.height) && s.width >= 0 && s.height >= 0; }

bool isStandardSubrole(const Read<std::string>& subrole)
{
    // Only a known subrole other than a standard window's makes a window non-standard: many
    // windows report no subrole at all.
    return !(subrole.ok() && *subrole.value != standardSubrole);
}

} // namespace

std::string MoveError::description() const
{
    switch (kind) {
    case Kind::position:
        return "could not set position (AXError " + std::to_string(code) + ")";
    case Kind::size:
        return "could not set size (AXError " + std::to_string(code) + ")";
    case Kind::fullScreen:
        return "window is in native full screen";
    }
    return {};
}

std::ostream& operator<<(std::ostream& os, const MoveError& e) { return os << e.description(); }

AXWindow::AXWindow(WindowAccess& access, Element element, Pid pid) : m_access(&access), m_element(element), m_pid(pid)
{
}

std::ostream& operator<<(std::ostream& os, const AXWindow& w)
{
    return os << "window " << w.element().id << " of pid " << w.pid();
}

std::string AXWindow::title() const
{
    // Titles come from other programs in whatever bytes they chose; everything past this point
    // (matching, the activity log, layouts) takes them as UTF-8.
    auto read = m_access->title(m_element);
    return read.ok() ? text::validUtf8(*read.value) : std::string{};
}

std::optional<Rect> AXWindow::frame() const
{
    auto position = m_access->position(m_element);
    if (!position.ok())
        return std::nullopt;
    auto size = m_access->size(m_element);
    if (!size.ok())
        return std::nullopt;
    return Rect{*position.value, *size.value};
}

bool AXWindow::isFullScreen() const
{
    auto read = m_access->fullScreen(m_element);
    return read.ok() && *read.value;
}

bool AXWindow::isGone() const { return m_access->role(m_element).status == ax::invalidElement; }

bool AXWindow::isWindow() const
{
    auto read = m_access->role(m_element);
    return read.ok() && *read.value == windowRole;
}

bool AXWindow::isStandard() const { return isStandardSubrole(m_access->subrole(m_element)); }

std::string AXWindow::appName(Workspace& workspace) const
{
    for (const auto& app : workspace.runningApplications()) {
        if (app.pid == m_pid && app.name)
            return *app.name;
    }
    return "pid " + std::to_string(m_pid);
}

void AXWindow::raise() const { m_access->raise(m_element); }

void AXWindow::makeMain() const
{
    m_access->setMain(m_element, true);
    m_access->setFocused(m_element, true);
    m_access->setFocusedWindow(m_pid, m_element);
}

bool AXWindow::bringToFrontAlone() const
{
    if (!m_access->canBringToFrontAlone())
        return false;
    if (!m_access->bringToFrontAlone(m_element))
        return false;
    m_access->raise(m_element);
    return true;
}

std::optional<SizeLimits> AXWindow::sizeLimits() const
{
    auto read = m_access->sizeLimits(m_element);
    return read.ok() ? read.value : std::nullopt;
}

bool AXWindow::hasFixedSize() const
{
    const auto limits = sizeLimits();
    return limits && limits->minimum && limits->minimum == limits->maximum;
}

bool AXWindow::writesPending() const { return m_access->writesPending(m_element); }

std::optional<MoveError> AXWindow::writeFrame(const Rect& target) const
{
    if (isFullScreen())
        return MoveError::fullScreen();

    const Point position = target.origin();
    const Size size = target.size();
    if (!writable(position) || !writable(size))
        return MoveError::position(ax::failure);

    // A window held to one size can only be moved: no size to write, and nothing to wait for
    // but a size that cannot come.
    if (hasFixedSize()) {
        const AXError positionStatus = m_access->setPosition(m_element, position);
        if (positionStatus != ax::success)
            return MoveError::position(positionStatus);
        return std::nullopt;
    }

    // Size first so the window fits where it goes, then the position, then the size again: a
    // window clamped to its old display by the first write grows to full size once it has moved.
    const AXError firstSize = m_access->setSize(m_element, size);
    const AXError positionStatus = m_access->setPosition(m_element, position);
    if (positionStatus != ax::success)
        return MoveError::position(positionStatus);
    const AXError secondSize = m_access->setSize(m_element, size);
    if (secondSize != ax::success && firstSize != ax::success)
        return MoveError::size(secondSize);
    return std::nullopt;
}

bool AXWindow::rewrite(const Rect& target) const
{
    if (!writable(target.origin()) || !writable(target.size()))
        return false;
    m_access->setSize(m_element, target.size());
    m_access->setPosition(m_element, target.origin());
    m_access->setSize(m_element, target.size());
    return true;
}

void AXWindow::rewritePosition(Point position) const
{
    if (writable(position))
        m_access->setPosition(m_element, position);
}

void AXWindow::rewriteSize(Size size) const
{
    if (writable(size))
        m_access->setSize(m_element, size);
}

std::optional<Rect> AXWindow::putBack(const Rect& now, const Rect& target, const Rect& within, double slack) const
{
    if (within.insetBy(-1, -1).intersection(now) == now)
        return std::nullopt;
    // Both are asked: a window that grew past its target is anchor's, one shifted off it is
    // pullInside's, and neither writes for the other's case.
    if (auto asked = anchor(now, target, within, slack))
        return asked;
    return pullInside(now, target, within);
}

std::optional<Rect> AXWindow::pullInside(const Rect& now, const Rect& target, const Rect& within) const
{
    // A manager that keeps a part of the window nobody sees (a client's shadow) on the monitor
    // shifts a window asked for at the monitor's edge inward, and then it hangs over the far
    // edge, onto the next monitor. The part of the target it reached fits where the manager
    // allows it, and stays on the target's monitor. A window larger than the target is anchor's.
    constexpr double t = 1;
    auto inside = [](const Rect& r, const Rect& bounds) { return bounds.intersection(r) == r; };
    if (now.width > target.width + t || now.height > target.height + t || !inside(target, within.insetBy(-t, -t)) ||
        inside(now, within.insetBy(-t, -t)))
        return std::nullopt;
    const Rect reached = target.intersection(now);
    if (reached.isEmpty() || !writable(reached.origin()) || !writable(reached.size()))
        return std::nullopt;
    m_access->setSize(m_element, reached.size());
    m_access->setPosition(m_element, reached.origin());
    return reached;
}

std::optional<Rect> AXWindow::anchor(const Rect& now, const Rect& target, const Rect& within, double slack) const
{
    // A window with a minimum size larger than the target stays too large; keep it on the edge of
    // the display the target belongs to instead of letting it hang over that edge.
    if (now.width > target.width + 2 || now.height > target.height + 2) {
        const Rect anchored = geometry::anchored(now.size(), target, within, slack);
        if (!geometry::approximatelyEqual(anchored, now, 1) && writable(anchored.origin())) {
            m_access->setPosition(m_element, anchored.origin());
            return anchored;
        }
    }
    return std::nullopt;
}

FocusedWindow AXWindow::focusedWindow(WindowAccess& access, Workspace& workspace)
{
    auto app = workspace.frontmostApplication();
    if (!app)
        return {std::nullopt, ax::noValue};
    auto read = access.focusedWindow(app->pid);
    if (read.ok())
        return {AXWindow(access, *read.value, app->pid), ax::success};
    return {std::nullopt, read.status};
}

std::vector<AXWindow> AXWindow::windows(WindowAccess& access, Pid pid)
{
    std::vector<AXWindow> result;
    auto read = access.windows(pid);
    if (!read.ok())
        return result;
    for (const auto& element : *read.value) {
        auto role = access.role(element);
        if (!role.ok() || *role.value != windowRole)
            continue;
        if (!isStandardSubrole(access.subrole(element)))
            continue;
        auto minimized = access.minimized(element);
        if (minimized.ok() && *minimized.value)
            continue;
        result.emplace_back(access, element, pid);
    }
    return result;
}

void AXWindow::bringForward(WindowAccess& access, Workspace& workspace, Pid pid)
{
    access.setFrontmost(pid, true);
    workspace.activate(pid);
}

} // namespace panefit
