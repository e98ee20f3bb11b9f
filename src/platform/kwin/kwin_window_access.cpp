// Window access on KWin: reads come from what the agent reported; writes are commands to the
// agent. Moves are queued and sent together on the next turn (or before the next read) and never
// waited for: the agent's result for a window's newest move answers its writes, and its frame
// observers hear of it then.

#include "platform/kwin/kwin_desktop.h"

#include "platform/kwin/agent_link.h"
#include "platform/linux/observers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace panefit::kwin {

namespace {

// Coordinates beyond any screen layout (and beyond what the compositor takes as a size).
constexpr double coordinateLimit = 100000;
// How long a window's frame must stay unchanged after a move before the agent reports it: an
// X11 client may round its size to its steps a few milliseconds after a first change.
constexpr int settleMs = 15;

std::optional<double> pixels(double v, double low, double high)
{
    if (!std::isfinite(v))
        return std::nullopt;
    double r = std::round(v);
    if (r < low || r > high)
        return std::nullopt;
    return r;
}

nlohmann::json frameJson(const Rect& r)
{
    return {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}};
}

} // namespace

// --- writes -----------------------------------------------------------------------------------

AXError KWinDesktop::queueMove(const Element& window, PendingMove change)
{
    if (!agentAlive())
        return ax::cannotComplete;
    auto id = m_model.idOf(window);
    if (!id || !m_model.window(*id))
        return ax::invalidElement;
    m_pending[*id].merge(change);
    // Sent on the next read, or on the next turn when nothing reads first.
    std::weak_ptr<bool> alive = m_alive;
    m_scheduler.schedule(Duration::zero(), [this, alive] {
        if (alive.lock())
            flushWrites();
    });
    return ax::success;
}

void KWinDesktop::flushWrites()
{
    if (m_pending.empty())
        return;
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (const auto& [id, move] : pending) {
        const AgentWindow* w = m_model.window(id);
        if (!w)
            continue;
        // What is not moved stays where the window's last move still on its way takes it, else
        // where the compositor last reported it.
        const auto going = m_unanswered.find(id);
        Rect now = toEngine(going != m_unanswered.end() ? going->second.asked : w->frame);
        Rect target(move.x.value_or(now.x), move.y.value_or(now.y), move.width.value_or(now.width),
                    move.height.value_or(now.height));
        // Below one pixel the window takes its smallest size, as it would for any size under its
        // minimum.
        target.width = std::max(target.width, 1.0);
        target.height = std::max(target.height, 1.0);
        sendFrame(id, toCompositor(target), false);
    }
}

void KWinDesktop::sendFrame(const std::string& id, const Rect& frame, bool correction)
{
    // The agent reports by the messaging timeout whatever the window still does.
    const auto limitMs = std::chrono::duration_cast<std::chrono::milliseconds>(m_timeout).count();
    const std::uint64_t seq = m_link->send({{"op", "setFrame"},
                                            {"id", id},
                                            {"frame", frameJson(frame)},
                                            {"settleMs", settleMs},
                                            {"limitMs", limitMs}});
    Unanswered& unanswered = m_unanswered[id];
    unanswered.overdue.cancel();
    unanswered = Unanswered{seq, frame, correction, false, {}};
    armOverdue(id, seq);
}

void KWinDesktop::armOverdue(const std::string& id, std::uint64_t seq)
{
    // The agent's own limit, with the way there and back on top.
    const Duration limit = m_timeout + std::chrono::milliseconds(settleMs * 10);
    std::weak_ptr<bool> alive = m_alive;
    m_unanswered[id].overdue = m_scheduler.schedule(limit, [this, alive, id, seq] {
        if (alive.lock())
            frameOverdue(id, seq);
    });
}

void KWinDesktop::commandAnswered(const AgentNotices::Result& result)
{
    auto it = std::find_if(m_unanswered.begin(), m_unanswered.end(),
                           [&](const auto& entry) { return entry.second.seq == result.seq; });
    // Not a move, or one that a newer move of its window has overtaken.
    if (it == m_unanswered.end())
        return;
    const std::string id = it->first;
    Unanswered& unanswered = it->second;
    unanswered.overdue.cancel();
    // A window whose frame grew past the one asked for, out of the work area of the screen that
    // frame was meant for, is placed once more within that screen, at the size it took; its
    // writes are answered once that move is. A move waiting to go takes the correction's place.
    if (result.ok && !unanswered.correction && !m_pending.count(id))
        if (const AgentWindow* w = m_model.window(id))
            if (auto inside = keptInside(w->frame, unanswered.asked)) {
                sendFrame(id, *inside, true);
                return;
            }
    m_unanswered.erase(it);
    writesAnswered(id);
}

void KWinDesktop::frameOverdue(const std::string& id, std::uint64_t seq)
{
    auto it = m_unanswered.find(id);
    if (it == m_unanswered.end() || it->second.seq != seq)
        return;
    // An agent the compositor dropped is loaded again, and carries the move out then.
    if (!it->second.reloaded && m_link->reloadIfDropped()) {
        it->second.reloaded = true;
        armOverdue(id, seq);
        return;
    }
    if (onDiagnostic)
        onDiagnostic("a move was not confirmed by the compositor in time");
    m_unanswered.erase(it);
    writesAnswered(id);
}

void KWinDesktop::writesAnswered(const std::string& id)
{
    if (writesPending(id))
        return;
    m_answered.insert(id);
    scheduleDispatch();
}

void KWinDesktop::forgetWrites(const std::string& id)
{
    m_pending.erase(id);
    if (auto it = m_unanswered.find(id); it != m_unanswered.end()) {
        it->second.overdue.cancel();
        m_unanswered.erase(it);
    }
    m_answered.erase(id);
}

void KWinDesktop::catchUp()
{
    flushWrites();
    if (m_caughtUp || !agentAlive())
        return;
    if (!m_link->waitFor(m_link->send({{"op", "sync"}}), m_timeout)) {
        if (onDiagnostic)
            onDiagnostic("the agent did not report the windows' latest state in time");
        return;
    }
    caughtUp();
}

void KWinDesktop::caughtUp()
{
    if (m_caughtUp)
        return;
    m_caughtUp = true;
    std::weak_ptr<bool> alive = m_alive;
    m_scheduler.schedule(Duration::zero(), [this, alive] {
        if (alive.lock())
            m_caughtUp = false;
    });
}

std::optional<Rect> KWinDesktop::keptInside(const Rect& frame, const Rect& asked) const
{
    if (frame.width <= asked.width && frame.height <= asked.height)
        return std::nullopt;
    for (const AgentScreen& screen : m_model.screens()) {
        const Rect& area = screen.workArea;
        const bool askedWithin = asked.x >= area.x && asked.y >= area.y && asked.maxX() <= area.maxX() &&
                                 asked.maxY() <= area.maxY();
        if (!askedWithin)
            continue;
        // Too large for the screen, it keeps its top-left corner there.
        Rect inside = frame;
        inside.x = std::max(area.x, std::min(frame.x, area.maxX() - frame.width));
        inside.y = std::max(area.y, std::min(frame.y, area.maxY() - frame.height));
        if (inside.x == frame.x && inside.y == frame.y)
            return std::nullopt;
        return inside;
    }
    return std::nullopt;
}

// --- the services' front ends ---------------------------------------------------------------

void KWinWindowAccess::setMessagingTimeout(float seconds)
{
    if (std::isfinite(seconds) && seconds > 0)
        m_desktop.m_timeout = panefit::seconds(std::min(seconds, 60.0f));
}

Read<Element> KWinWindowAccess::focusedWindow(Pid pid)
{
    KWinDesktop& d = m_desktop;
    if (!d.agentAlive())
        return {ax::cannotComplete, std::nullopt};
    if (const auto& active = d.m_model.active())
        if (const AgentWindow* w = d.m_model.window(*active); w && w->pid == pid)
            return {ax::success, d.m_model.element(*active)};
    // Not the active application: its focused window is its frontmost one that is not minimized.
    auto order = d.m_model.stackingOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if ((*it)->pid == pid && (*it)->managed && !(*it)->minimized)
            return {ax::success, d.m_model.element((*it)->id)};
    return {ax::success, std::nullopt};
}

Read<std::vector<Element>> KWinWindowAccess::windows(Pid pid)
{
    KWinDesktop& d = m_desktop;
    if (!d.agentAlive())
        return {ax::cannotComplete, std::nullopt};
    std::vector<Element> out;
    auto order = d.m_model.stackingOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if ((*it)->pid == pid && (*it)->managed)
            out.push_back(d.m_model.element((*it)->id));
    return {ax::success, out};
}

AXError KWinWindowAccess::setFocusedWindow(Pid, const Element& window) { return setFocused(window, true); }

AXError KWinWindowAccess::setFrontmost(Pid pid, bool frontmost)
{
    if (!frontmost)
        return ax::success;
    return m_desktop.m_workspace.activate(pid) ? ax::success : ax::failure;
}

std::optional<Pid> KWinWindowAccess::pid(const Element& window)
{
    const AgentWindow* w = m_desktop.m_model.window(window);
    if (!w || w->pid <= 0)
        return std::nullopt;
    return w->pid;
}

namespace {

// The shape of every window read: -25204 while the agent does not answer, -25202 for a window
// that is gone.
template <typename T, typename Look>
Read<T> readWindow(AgentLink& link, const AgentModel& model, const Element& window, Look look)
{
    if (!link.alive())
        return {ax::cannotComplete, std::nullopt};
    const AgentWindow* w = model.window(window);
    if (!w)
        return {ax::invalidElement, std::nullopt};
    return {ax::success, look(*w)};
}

} // namespace

Read<std::string> KWinWindowAccess::title(const Element& window)
{
    return readWindow<std::string>(*m_desktop.m_link, m_desktop.m_model, window,
                                   [](const AgentWindow& w) { return w.caption; });
}

Read<Point> KWinWindowAccess::position(const Element& window)
{
    m_desktop.catchUp();
    return readWindow<Point>(*m_desktop.m_link, m_desktop.m_model, window,
                             [this](const AgentWindow& w) { return m_desktop.toEngine(w.frame).origin(); });
}

Read<Size> KWinWindowAccess::size(const Element& window)
{
    m_desktop.catchUp();
    return readWindow<Size>(*m_desktop.m_link, m_desktop.m_model, window,
                            [](const AgentWindow& w) { return Size{w.frame.width, w.frame.height}; });
}

Read<bool> KWinWindowAccess::fullScreen(const Element& window)
{
    return readWindow<bool>(*m_desktop.m_link, m_desktop.m_model, window,
                            [](const AgentWindow& w) { return w.fullScreen; });
}

Read<bool> KWinWindowAccess::minimized(const Element& window)
{
    return readWindow<bool>(*m_desktop.m_link, m_desktop.m_model, window,
                            [](const AgentWindow& w) { return w.minimized; });
}

Read<std::string> KWinWindowAccess::role(const Element& window)
{
    return readWindow<std::string>(*m_desktop.m_link, m_desktop.m_model, window,
                                   [](const AgentWindow&) { return std::string("AXWindow"); });
}

Read<std::string> KWinWindowAccess::subrole(const Element& window)
{
    return readWindow<std::string>(*m_desktop.m_link, m_desktop.m_model, window,
                                   [](const AgentWindow& w) -> std::string {
                                       switch (w.type) {
                                       case WindowType::normal:
                                           return "AXStandardWindow";
                                       case WindowType::dialog:
                                           return "AXDialog";
                                       case WindowType::utility:
                                       case WindowType::toolbar:
                                       case WindowType::menu:
                                           return "AXFloatingWindow";
                                       case WindowType::splash:
                                       case WindowType::notification:
                                       case WindowType::dock:
                                       case WindowType::desktop:
                                           return "AXSystemDialog";
                                       case WindowType::other:
                                           break;
                                       }
                                       return "AXUnknown";
                                   });
}

Read<SizeLimits> KWinWindowAccess::sizeLimits(const Element& window)
{
    return readWindow<SizeLimits>(*m_desktop.m_link, m_desktop.m_model, window, frameLimits);
}

AXError KWinWindowAccess::setPosition(const Element& window, Point position)
{
    auto x = pixels(position.x, -coordinateLimit, coordinateLimit);
    auto y = pixels(position.y, -coordinateLimit, coordinateLimit);
    if (!x || !y)
        return ax::illegalArgument;
    return m_desktop.queueMove(window, {x, y, std::nullopt, std::nullopt});
}

AXError KWinWindowAccess::setSize(const Element& window, Size size)
{
    auto w = pixels(size.width, 0, coordinateLimit);
    auto h = pixels(size.height, 0, coordinateLimit);
    if (!w || !h)
        return ax::illegalArgument;
    return m_desktop.queueMove(window, {std::nullopt, std::nullopt, w, h});
}

AXError KWinWindowAccess::setMain(const Element& window, bool main) { return setFocused(window, main); }

bool KWinWindowAccess::writesPending(const Element& window)
{
    // A window that went takes its id, and its writes, with it.
    auto id = m_desktop.m_model.idOf(window);
    return id && m_desktop.writesPending(*id);
}

Subscription KWinWindowAccess::observeFrameChanges(const Element& window, std::function<void()> changed)
{
    KWinDesktop& d = m_desktop;
    // Notices come from the agent's window events: without one that answers there will be none.
    if (!d.agentAlive())
        return {};
    if (!d.m_model.window(window))
        return {};
    return os::addObserver(d.m_frameObservers, d.m_nextObserver, d.m_alive, std::make_pair(window, std::move(changed)));
}

AXError KWinDesktop::windowCommand(const Element& window, const char* op)
{
    if (!agentAlive())
        return ax::cannotComplete;
    auto id = m_model.idOf(window);
    if (!id || !m_model.window(*id))
        return ax::invalidElement;
    flushWrites();
    m_link->send({{"op", op}, {"id", *id}});
    return ax::success;
}

AXError KWinWindowAccess::setFocused(const Element& window, bool focused)
{
    KWinDesktop& d = m_desktop;
    if (!focused)
        return d.agentAlive() ? ax::success : ax::cannotComplete;
    return d.windowCommand(window, "activate");
}

AXError KWinWindowAccess::raise(const Element& window) { return m_desktop.windowCommand(window, "raise"); }

bool KWinWindowAccess::bringToFrontAlone(const Element& window)
{
    // The compositor raises one window, not its application's others.
    return setFocused(window, true) == ax::success;
}

Subscription KWinWindowAccess::observeWindowCreated(Pid pid, std::function<void(const Element&)> created)
{
    KWinDesktop& d = m_desktop;
    // Notices come from the agent: without one that answers there will be none.
    if (d.m_link && !d.agentAlive())
        return {};
    return os::addObserver(d.m_windowObservers, d.m_nextObserver, d.m_alive, std::make_pair(pid, std::move(created)));
}

} // namespace panefit::kwin
