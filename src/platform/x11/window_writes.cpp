// The window writes: moves queued and sent as one request, the flight that follows each (a
// maximized window leaving that state, the manager's answer, a client drawing its shadow), the
// barrier that tells when the manager has handled a request, and activation. Nothing here waits:
// every answer is an event, and a flight that is not answered in the messaging timeout ends by a
// timer on the scheduler.

#include "platform/x11/desktop.h"

#include "platform/x11/size_hints.h"

#include <algorithm>
#include <tuple>

namespace panefit::x11 {

namespace {

constexpr std::uint32_t sourcePager = 2; // EWMH source indication: a pager or tool acting for the user
constexpr std::uint32_t gravityNorthWest = 1;

// Barriers carry their number, modulo a span, in our window's x coordinate, far off screen.
constexpr std::int16_t barrierBase = -100;
constexpr std::uint64_t barrierSpan = 10000;

std::int16_t barrierX(std::uint64_t number)
{
    return static_cast<std::int16_t>(barrierBase - static_cast<std::int16_t>(number % barrierSpan));
}

} // namespace

AXError Desktop::queueMove(xcb_window_t w, PendingMove change)
{
    if (!m_conn->alive())
        return ax::cannotComplete;
    if (!isClient(w))
        return ax::invalidElement;
    m_pending[w].merge(change);
    // Writes wait until the next turn of the loop, so size, position and size again become one
    // request to the window manager.
    scheduleDispatch();
    return ax::success;
}

void Desktop::sendWrites()
{
    if (!m_conn->alive()) {
        m_pending.clear();
        m_flights.clear();
        return;
    }
    auto pending = std::exchange(m_pending, {});
    if (pending.empty())
        return;
    readSupported();
    const Atoms& a = m_conn->atoms();
    for (const auto& [w, move] : pending) {
        if (auto flight = m_flights.find(w);
            flight != m_flights.end() && flight->second.stage == Flight::Stage::unmaximizing) {
            flight->second.waiting.merge(move);
            continue;
        }
        if (!states(w)) {
            m_flights.erase(w);
            landed(w);
            continue;
        }
        // As it is now, not as cached: a manager may maximize a window that a move made as large
        // as the work area (mutter does), and its notice of that can still be on its way.
        const auto st = stateAfterMoves(w).value_or(std::vector<std::uint32_t>{});
        // A maximized window ignores moves, and its frame extents change when it leaves that state.
        if (contains(st, a.NET_WM_STATE_MAXIMIZED_VERT) || contains(st, a.NET_WM_STATE_MAXIMIZED_HORZ)) {
            leaveMaximized(w, move);
            continue;
        }
        if (sendMove(w, move)) {
            moving(w, move);
        } else if (!m_flights.count(w)) {
            landed(w); // already where it was asked to be: answered at once
        }
    }
    sendFlightBarrier();
    armFlightTimer();
}

void Desktop::moving(xcb_window_t w, const PendingMove& move)
{
    Flight& flight = m_flights[w];
    flight = Flight{};
    flight.move = move;
    flight.deadline = m_clock.monotonicNow() + m_timeout;
    m_sentWithoutBarrier.push_back(w);
}

void Desktop::sendFlightBarrier()
{
    if (m_sentWithoutBarrier.empty())
        return;
    auto sent = std::exchange(m_sentWithoutBarrier, {});
    // A window is answered once the manager has handled its move (the barrier after it comes
    // back), or sooner when the manager's notice puts it where it was asked to go.
    const std::uint64_t barrier = m_barrierAnswers ? sendBarrier() : 0;
    for (xcb_window_t w : sent)
        if (auto flight = m_flights.find(w); flight != m_flights.end() && flight->second.stage == Flight::Stage::moving)
            flight->second.barrier = barrier;
    xcb_flush(m_conn->raw());
}

void Desktop::leaveMaximized(xcb_window_t w, const PendingMove& move)
{
    const Atoms& a = m_conn->atoms();
    // The client answers the change itself, after the manager: it is configured to its restored
    // size, and one that draws its own shadow (none while maximized) draws it again and says how
    // wide. A frame computed before that counts the shadow as window, so the move waits, bounded,
    // for the configure notice and, from such a client, its new extents; both come unless the
    // manager keeps the window maximized. A client that still shows its shadow has not yet
    // answered the maximize either: if it draws for it at all, it drops the shadow first, then
    // draws it again, and only the second change belongs to the state it is in now. Whether it
    // will, its answer to a ping tells: it answers once it has read everything sent before, and
    // a client that has read the unmaximize before it dropped its shadow keeps it.
    const WindowInfo& before = properties(w);
    Flight& flight = m_flights[w];
    flight = Flight{};
    flight.stage = Flight::Stage::unmaximizing;
    flight.waiting = move;
    flight.changesOwed = !before.shadowsGiven ? 0 : before.extents.hasShadow() ? 2 : 1;
    flight.ping = ++m_pingsSent;
    flight.deadline = m_clock.monotonicNow() + m_timeout;
    m_conn->sendRootMessage(w, a.NET_WM_STATE, 0 /* remove */, a.NET_WM_STATE_MAXIMIZED_VERT,
                            a.NET_WM_STATE_MAXIMIZED_HORZ, sourcePager);
    // Tells when the manager has handled it, and so whether it kept the window maximized.
    flight.barrier = m_barrierAnswers ? sendBarrier() : 0;
    xcb_flush(m_conn->raw());
}

void Desktop::noteFlightEvent(const xcb_generic_event_t& e)
{
    if (m_flights.empty())
        return;
    const Atoms& a = m_conn->atoms();
    switch (e.response_type & 0x7f) {
    case XCB_CONFIGURE_NOTIFY:
        if (auto flight = m_flights.find(reinterpret_cast<const xcb_configure_notify_event_t&>(e).window);
            flight != m_flights.end())
            flight->second.configured = true;
        break;
    case XCB_PROPERTY_NOTIFY: {
        auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(e);
        if (p.atom == a.GTK_FRAME_EXTENTS)
            if (auto flight = m_flights.find(p.window); flight != m_flights.end())
                ++flight->second.shadowChanges;
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        auto& m = reinterpret_cast<const xcb_client_message_event_t&>(e);
        if (m.type != a.WM_PROTOCOLS || m.data.data32[0] != a.NET_WM_PING)
            break;
        // A client that read the unmaximize before it changed its shadow keeps the one it shows.
        if (auto flight = m_flights.find(m.data.data32[2]); flight != m_flights.end() &&
            flight->second.stage == Flight::Stage::unmaximizing && m.data.data32[1] == flight->second.ping &&
            flight->second.shadowChanges == 0)
            flight->second.changesOwed = 0;
        break;
    }
    default:
        break;
    }
}

void Desktop::advanceFlights()
{
    if (m_flights.empty() || !m_conn->alive())
        return;
    const Atoms& a = m_conn->atoms();
    const MonotonicTime now = m_clock.monotonicNow();
    std::vector<xcb_window_t> windows;
    for (const auto& [w, flight] : m_flights)
        windows.push_back(w);
    for (xcb_window_t w : windows) {
        auto found = m_flights.find(w);
        if (found == m_flights.end())
            continue;
        Flight& flight = found->second;
        switch (flight.stage) {
        case Flight::Stage::unmaximizing: {
            // The manager first: once it has handled the unmaximize, the frame extents it set
            // for the restored window are known too.
            const bool handled = !flight.barrier || m_barriersAnswered >= flight.barrier;
            bool answered = handled && flight.configured && flight.shadowChanges >= flight.changesOwed;
            if (!answered && !flight.looked && flight.barrier && handled) {
                flight.looked = true;
                auto st = m_conn->cardinals(w, a.NET_WM_STATE, XCB_ATOM_ATOM);
                if (st && (contains(*st, a.NET_WM_STATE_MAXIMIZED_VERT) || contains(*st, a.NET_WM_STATE_MAXIMIZED_HORZ)))
                    answered = true; // the manager kept it maximized: nothing to answer
                // The manager has handled the unmaximize, so its notices to the client go before
                // the ping.
                auto protocols = m_conn->cardinals(w, a.WM_PROTOCOLS, XCB_ATOM_ATOM);
                if (!answered && flight.changesOwed == 2 && flight.shadowChanges == 0 && protocols &&
                    contains(*protocols, a.NET_WM_PING)) {
                    m_conn->sendMessage(w, XCB_EVENT_MASK_NO_EVENT, w, a.WM_PROTOCOLS, a.NET_WM_PING, flight.ping, w);
                    xcb_flush(m_conn->raw());
                }
            }
            if (!answered && now < flight.deadline)
                break;
            const PendingMove move = flight.waiting;
            loadGeometry({w});
            // A client that has not drawn its shadow again yet may still do so after the move.
            if (!answered && m_info[w].shadowsGiven)
                m_shadowOwed[w] = extentsOf(m_info[w]).shadows;
            if (sendMove(w, move)) {
                moving(w, move);
            } else {
                m_flights.erase(w);
                landed(w);
            }
            break;
        }
        case Flight::Stage::moving: {
            bool done = (m_expected.count(w) && m_matched.count(w)) ||
                        (flight.barrier && m_barriersAnswered >= flight.barrier) ||
                        (!flight.barrier && !m_barrierAnswers && flight.configured);
            if (!done && now < flight.deadline)
                break;
            if (!done) {
                // Once the window is where it was asked to go, the barrier's answer may simply
                // still be on its way; otherwise the manager did not answer it.
                if (flight.barrier)
                    barrierUnanswered(flight.barrier);
                else
                    unconfirmed();
            }
            m_expected.erase(w);
            m_matched.erase(w);
            askStateAfterMove(w);
            // A manager that takes the position of a move as the client's, not its frame's (it
            // ignores the gravity), leaves the framed client where its frame was to go: from now
            // on it is given the client's position, and this move is sent again.
            if (auto asked = m_frameOriginAsked.find(w); asked != m_frameOriginAsked.end()) {
                const Point origin = asked->second;
                m_frameOriginAsked.erase(asked);
                if (!m_moveResizeTakesClient && !flight.clientChecked) {
                    loadGeometry({w});
                    const WindowInfo& info = m_info[w];
                    if (info.exists && info.geometryKnown && info.client.origin() == origin) {
                        m_moveResizeTakesClient = true;
                        const PendingMove move = flight.move;
                        if (sendMove(w, move)) {
                            moving(w, move);
                            m_flights[w].clientChecked = true;
                            break;
                        }
                    }
                }
            }
            // A busy client may draw its shadow only once the move's configure notice wakes it,
            // and the manager then keeps what is visible where it was, smaller by the shadow.
            // Such a move is sent again with the shadow the client has now; a client without
            // one yet is given until the time-out to draw it.
            if (auto owed = m_shadowOwed.find(w); owed != m_shadowOwed.end()) {
                const auto asked = owed->second;
                m_shadowOwed.erase(owed);
                flight.shadowAsked = asked;
                if (!properties(w).extents.hasShadow()) {
                    flight.stage = Flight::Stage::shadow;
                    flight.shadowChanges = 0;
                    flight.deadline = now + m_timeout;
                    break;
                }
                if (properties(w).extents.shadows != asked) {
                    const PendingMove move = flight.move;
                    if (sendMove(w, move)) {
                        moving(w, move);
                        break;
                    }
                }
            }
            m_flights.erase(w);
            landed(w);
            break;
        }
        case Flight::Stage::shadow: {
            if (flight.shadowChanges == 0 && now < flight.deadline)
                break;
            const PendingMove move = flight.move;
            if (properties(w).extents.shadows != flight.shadowAsked && sendMove(w, move)) {
                moving(w, move);
                break;
            }
            m_flights.erase(w);
            landed(w);
            break;
        }
        }
    }
    sendFlightBarrier();
    armFlightTimer();
}

void Desktop::landed(xcb_window_t w) { m_landed.insert(w); }

void Desktop::armFlightTimer()
{
    m_flightTimer.cancel();
    if (m_flights.empty())
        return;
    MonotonicTime earliest = MonotonicTime::max();
    for (const auto& [w, flight] : m_flights)
        earliest = std::min(earliest, flight.deadline);
    const Duration delay = std::max(Duration::zero(), earliest - m_clock.monotonicNow());
    std::weak_ptr<bool> alive = m_alive;
    m_flightTimer = m_scheduler.schedule(delay, [this, alive] {
        if (alive.lock())
            processPendingEvents();
    });
}

bool Desktop::sendMove(xcb_window_t w, const PendingMove& m)
{
    const Atoms& a = m_conn->atoms();
    if (!states(w))
        return false;
    loadGeometry({w});
    const FrameExtents ext = extentsOf(m_info[w]);
    const std::int32_t l = std::int32_t(ext.decorations[0]), t = std::int32_t(ext.decorations[2]);
    // X sizes a window without its border, which its frame includes.
    const std::int32_t border = static_cast<std::int32_t>(m_info[w].borderWidth);
    // A window held to one size can only be moved: asking for another size would leave nothing
    // to wait for but the time-out.
    const std::vector<std::uint32_t> hints = properties(w).normalHints;
    const bool fixed = fixedSize(hints);
    if (fixed && !m.x && !m.y)
        return false; // only a size was asked for, and it cannot change
    Point o = origin();
    // Only the parts asked for are used; the others stand in so the arithmetic stays one call.
    Rect client = clientFor(Rect(m.x.value_or(0) + o.x, m.y.value_or(0) + o.y, m.width.value_or(1), m.height.value_or(1)),
                            ext);

    std::uint32_t flags = gravityNorthWest | (sourcePager << 12);
    // The window manager takes the position of its frame (decorations included) and the size of
    // the client.
    std::int32_t x = 0, y = 0, width = 1, height = 1;
    // Asked for the client's position instead, the manager is given that.
    const std::int32_t sentL = m_moveResizeTakesClient ? 0 : l, sentT = m_moveResizeTakesClient ? 0 : t;
    if (m.x) {
        x = static_cast<std::int32_t>(client.x) - sentL;
        flags |= 1u << 8;
    }
    if (m.y) {
        y = static_cast<std::int32_t>(client.y) - sentT;
        flags |= 1u << 9;
    }
    // A position goes with a size where the size is certain: a manager given a position alone
    // may size the client from its frame (fluxbox grows it by its title bar at every move). A
    // window of one size keeps that size; another keeps the size last sent while the server
    // still has it. The server is asked, not the cache, whose manager's notice may name an
    // earlier size; and a manager still carrying out the last move has another size on the
    // server, which sent back would undo that move: then the position goes alone.
    std::optional<std::pair<std::int32_t, std::int32_t>> sizeNow;
    if ((m.x || m.y) && (!m.width || !m.height)) {
        const auto sent = m_sizeSent.find(w);
        if (fixed)
            sizeNow = sizeWithinHints(hints, 1, 1);
        else if (sent != m_sizeSent.end()) {
            XPtr<xcb_get_geometry_reply_t> g(
                xcb_get_geometry_reply(m_conn->raw(), xcb_get_geometry(m_conn->raw(), w), nullptr));
            if (g && g->width == sent->second.first && g->height == sent->second.second)
                sizeNow = sent->second;
        }
    }
    const bool sendWidth = m.width || sizeNow, sendHeight = m.height || sizeNow;
    if (sendWidth) {
        width = m.width ? std::max<std::int32_t>(1, static_cast<std::int32_t>(client.width) - 2 * border)
                        : sizeNow->first;
        flags |= 1u << 10;
    }
    if (sendHeight) {
        height = m.height ? std::max<std::int32_t>(1, static_cast<std::int32_t>(client.height) - 2 * border)
                          : sizeNow->second;
        flags |= 1u << 11;
    }
    // The size goes within the client's own minimum and maximum: a manager that does not hold
    // the client to them gives it any size, and the client then resizes itself once the move is
    // done, somewhere nobody asked. A window of one size gets that size.
    std::tie(width, height) = sizeWithinHints(hints, width, height);
    m_expected.erase(w);
    m_matched.erase(w);
    // Already there in every part asked for: nothing to ask, and no notice would come. (A
    // terminal's frame, short of its target by part of a cell, is written again where it is.)
    loadGeometry({w});
    const WindowInfo& info = m_info[w];
    if (info.geometryKnown) {
        const Rect& now = info.client;
        if ((!m.x || now.x == x + sentL) && (!m.y || now.y == y + sentT) &&
            (!sendWidth || now.width == width + 2 * border) && (!sendHeight || now.height == height + 2 * border))
            return false;
    }
    // A size the window's own hints allow is taken as asked; any other is adjusted by the manager,
    // and only a barrier tells when it is done. A window of one size takes the size it keeps.
    if (m_moveResizeSupported && m.x && m.y && sendWidth && sendHeight &&
        (fixed || sizeHintsAllow(info.normalHints, width, height)))
        m_expected[w] = Rect(x + sentL, y + sentT, width + 2 * border, height + 2 * border);
    if (m_moveResizeSupported && m.x && m.y && (l || t) && !m_moveResizeTakesClient)
        m_frameOriginAsked[w] = Point{double(x), double(y)};
    if (m_moveResizeSupported) {
        m_conn->sendRootMessage(w, a.NET_MOVERESIZE_WINDOW, flags, static_cast<std::uint32_t>(x),
                                static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(width),
                                static_cast<std::uint32_t>(height));
    } else {
        // Without the message, ask as the application would: the client's own position and size.
        std::uint16_t mask = 0;
        std::uint32_t values[4];
        int n = 0;
        if (m.x) {
            mask |= XCB_CONFIG_WINDOW_X;
            values[n++] = static_cast<std::uint32_t>(x + sentL);
        }
        if (m.y) {
            mask |= XCB_CONFIG_WINDOW_Y;
            values[n++] = static_cast<std::uint32_t>(y + sentT);
        }
        if (m.width) {
            mask |= XCB_CONFIG_WINDOW_WIDTH;
            values[n++] = static_cast<std::uint32_t>(width);
        }
        if (m.height) {
            mask |= XCB_CONFIG_WINDOW_HEIGHT;
            values[n++] = static_cast<std::uint32_t>(height);
        }
        xcb_configure_window(m_conn->raw(), w, mask, values);
    }
    if (sendWidth && sendHeight)
        m_sizeSent[w] = {width, height};
    else
        m_sizeSent.erase(w);
    return true;
}

xcb_window_t Desktop::frameNoticeOf(const xcb_generic_event_t& e) const
{
    const Atoms& a = m_conn->atoms();
    switch (e.response_type & 0x7f) {
    case XCB_CONFIGURE_NOTIFY:
        return reinterpret_cast<const xcb_configure_notify_event_t&>(e).window;
    case XCB_DESTROY_NOTIFY:
        return reinterpret_cast<const xcb_destroy_notify_event_t&>(e).window;
    case XCB_UNMAP_NOTIFY:
        return reinterpret_cast<const xcb_unmap_notify_event_t&>(e).window;
    case XCB_PROPERTY_NOTIFY: {
        auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(e);
        if (p.atom == a.NET_FRAME_EXTENTS || p.atom == a.GTK_FRAME_EXTENTS || p.atom == XCB_ATOM_WM_NORMAL_HINTS)
            return p.window;
        return 0;
    }
    default:
        return 0;
    }
}

void Desktop::askStateAfterMove(xcb_window_t w)
{
    // Asked for as soon as the manager has done the move, and taken at the next move of the
    // window, so that move waits for no answer: whatever the manager made of the last move (a
    // window it maximized, say) is in it, and a change after it has sent its notice by then.
    if (auto old = m_stateAfterMove.find(w); old != m_stateAfterMove.end())
        xcb_discard_reply(m_conn->raw(), old->second.cookie.sequence);
    m_stateAfterMove[w] = {m_conn->askCardinals(w, m_conn->atoms().NET_WM_STATE, XCB_ATOM_ATOM), false};
}

std::optional<std::vector<std::uint32_t>> Desktop::stateAfterMoves(xcb_window_t w)
{
    auto asked = m_stateAfterMove.find(w);
    if (asked != m_stateAfterMove.end()) {
        auto st = m_conn->cardinals(asked->second.cookie, XCB_ATOM_ATOM);
        // With every notice that came until now: one of a change of the state since it was
        // asked for means the answer may be old.
        refresh();
        asked = m_stateAfterMove.find(w);
        const bool changed = asked == m_stateAfterMove.end() || asked->second.changed;
        if (asked != m_stateAfterMove.end())
            m_stateAfterMove.erase(asked);
        if (!changed)
            return st;
    }
    return m_conn->cardinals(w, m_conn->atoms().NET_WM_STATE, XCB_ATOM_ATOM);
}

void Desktop::unconfirmed()
{
    if (onDiagnostic)
        onDiagnostic("a move was not confirmed by the window manager within the messaging timeout");
}

std::uint64_t Desktop::sendBarrier()
{
    // The barrier is a configure request for our own unmapped window. The window manager holds
    // the root's redirection, so the server hands it the request, and every manager passes a
    // request for a window it does not manage on to the server in the order it read them: the
    // window's configure notice comes once the manager has handled everything sent before.
    // Without a manager the server answers it at once. The barrier's number rides in the x
    // coordinate, so a notice the manager causes itself is never taken for an answer.
    const std::uint64_t target = ++m_barriersSent;
    std::uint32_t x = static_cast<std::uint32_t>(barrierX(target));
    xcb_configure_window(m_conn->raw(), m_syncWindow, XCB_CONFIG_WINDOW_X, &x);
    xcb_flush(m_conn->raw());
    return target;
}

void Desktop::barrierAnswered(std::int16_t x)
{
    if (x > barrierBase || x <= barrierBase - std::int16_t(barrierSpan))
        return;
    // The latest barrier sent with that number.
    std::uint64_t t = m_barriersSent;
    while (t > m_barriersAnswered && barrierX(t) != x)
        --t;
    m_barriersAnswered = std::max(m_barriersAnswered, t);
}

void Desktop::barrierUnanswered(std::uint64_t target)
{
    // A barrier the window manager never answered must not hold up every later one until its
    // time-out: it counts as answered, and this manager gets no more barriers (a new manager
    // is tried again).
    m_barriersAnswered = std::max(m_barriersAnswered, target);
    m_barrierAnswers = false;
    if (onDiagnostic)
        onDiagnostic("the window manager did not answer a barrier; moves are now confirmed by their notices");
}

void Desktop::activateWindow(xcb_window_t w)
{
    sendWrites();
    readSupported();
    if (!m_windowManagerPresent) {
        // Nobody to ask: raise it and give it the keyboard, as a manager would.
        std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(m_conn->raw(), w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(m_conn->raw(), XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
        m_conn->sync();
        m_activeCache.reset();
        return;
    }
    // The manager raises the window and names it active once the focus has arrived; the notice
    // of that keeps the cache true. Nothing waits for it.
    m_conn->sendRootMessage(w, m_conn->atoms().NET_ACTIVE_WINDOW, sourcePager, XCB_CURRENT_TIME,
                            activeWindow().value_or(0));
    xcb_flush(m_conn->raw());
}

} // namespace panefit::x11
