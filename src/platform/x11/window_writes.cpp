// The window writes: moves queued and sent as one request, their settling (the wait until the
// window manager has done them), the barrier that tells when it has, and activation.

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
    // Writes wait until the next read or turn of the loop, so size, position and size again
    // become one request to the window manager.
    scheduleDispatch();
    return ax::success;
}

void Desktop::flushWrites()
{
    if (!m_conn->alive()) {
        m_pending.clear();
        m_unsettled.clear();
        return;
    }
    auto pending = std::exchange(m_pending, {});
    if (!pending.empty())
        readSupported();
    for (const auto& [w, move] : pending)
        sendMove(w, move);
    settle();
    moveAgainWithShadows(pending);

    // A manager that takes the position of a move as the client's, not its frame's (it ignores
    // the gravity), leaves each framed client where its frame was to go: from now on it is
    // given the client's position, and these moves are sent again.
    auto asked = std::exchange(m_frameOriginAsked, {});
    if (m_moveResizeTakesClient)
        return;
    std::map<xcb_window_t, PendingMove> again;
    for (const auto& [w, origin] : asked) {
        loadGeometry({w});
        const WindowInfo& info = m_info[w];
        if (info.exists && info.geometryKnown && info.client.origin() == origin)
            again[w] = pending[w];
    }
    if (again.empty())
        return;
    m_moveResizeTakesClient = true;
    for (const auto& [w, move] : again)
        sendMove(w, move);
    settle();
    m_frameOriginAsked.clear();
}

void Desktop::sendMove(xcb_window_t w, const PendingMove& m)
{
    const Atoms& a = m_conn->atoms();
    if (!states(w))
        return;
    // As it is now, not as cached: a manager may maximize a window that a move made as large as
    // the work area (mutter does), and its notice of that can still be on its way.
    auto st = stateAfterMoves(w);
    if (!st)
        st = std::vector<std::uint32_t>{};
    // A maximized window ignores moves, and its frame extents change when it leaves that state.
    bool answered = true;
    if (contains(*st, a.NET_WM_STATE_MAXIMIZED_VERT) || contains(*st, a.NET_WM_STATE_MAXIMIZED_HORZ))
        answered = leaveMaximized(w);
    loadGeometry({w});
    const FrameExtents ext = extentsOf(m_info[w]);
    if (!answered && m_info[w].shadowsGiven)
        m_shadowOwed[w] = ext.shadows;
    const std::int32_t l = std::int32_t(ext.decorations[0]), t = std::int32_t(ext.decorations[2]);
    // X sizes a window without its border, which its frame includes.
    const std::int32_t border = static_cast<std::int32_t>(m_info[w].borderWidth);
    // A window held to one size can only be moved: asking for another size would leave nothing
    // to wait for but the time-out.
    const std::vector<std::uint32_t> hints = properties(w).normalHints;
    const bool fixed = fixedSize(hints);
    if (fixed && !m.x && !m.y)
        return; // only a size was asked for, and it cannot change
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
            return;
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
    m_unsettled.insert(w);
}

bool Desktop::leaveMaximized(xcb_window_t w)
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
    int changesOwed = !before.shadowsGiven ? 0 : before.extents.hasShadow() ? 2 : 1;
    const std::uint32_t ping = ++m_pingsSent;
    bool configured = false;
    int changes = 0;
    Connection::Watch answered(*m_conn, [&](const xcb_generic_event_t& e) {
        const std::uint8_t type = e.response_type & 0x7f;
        if (type == XCB_CONFIGURE_NOTIFY && reinterpret_cast<const xcb_configure_notify_event_t&>(e).window == w)
            configured = true;
        if (type == XCB_PROPERTY_NOTIFY) {
            auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(e);
            if (p.window == w && p.atom == a.GTK_FRAME_EXTENTS)
                ++changes;
        }
        if (type == XCB_CLIENT_MESSAGE) {
            auto& m = reinterpret_cast<const xcb_client_message_event_t&>(e);
            if (m.type == a.WM_PROTOCOLS && m.data.data32[0] == a.NET_WM_PING && m.data.data32[1] == ping &&
                m.data.data32[2] == w && changes == 0)
                changesOwed = 0;
        }
        return configured && changes >= changesOwed;
    });
    m_conn->sendRootMessage(w, a.NET_WM_STATE, 0 /* remove */, a.NET_WM_STATE_MAXIMIZED_VERT,
                            a.NET_WM_STATE_MAXIMIZED_HORZ, sourcePager);
    const auto deadline = m_clock.monotonicNow() + m_timeout;
    windowManagerBarrier();
    if (configured && changes >= changesOwed)
        return true;
    auto st = m_conn->cardinals(w, a.NET_WM_STATE, XCB_ATOM_ATOM);
    if (st && (contains(*st, a.NET_WM_STATE_MAXIMIZED_VERT) || contains(*st, a.NET_WM_STATE_MAXIMIZED_HORZ)))
        return true; // the manager kept it maximized: nothing to answer
    // The manager has handled the unmaximize, so its notices to the client go before the ping.
    auto protocols = m_conn->cardinals(w, a.WM_PROTOCOLS, XCB_ATOM_ATOM);
    if (changesOwed == 2 && changes == 0 && protocols && contains(*protocols, a.NET_WM_PING)) {
        m_conn->sendMessage(w, XCB_EVENT_MASK_NO_EVENT, w, a.WM_PROTOCOLS, a.NET_WM_PING, ping, w);
        xcb_flush(m_conn->raw());
    }
    const bool done = answered.wait(deadline, m_clock);
    if (m_conn->drain())
        scheduleDispatch();
    return done;
}

void Desktop::moveAgainWithShadows(const std::map<xcb_window_t, PendingMove>& moves)
{
    // A busy client may draw its shadow only once the move's configure notice wakes it, and the
    // manager then keeps what is visible where it was, smaller by the shadow. Such a move is sent
    // again with the shadow the client has now; a client without one yet is given until the
    // time-out to draw it.
    auto owed = std::exchange(m_shadowOwed, {});
    if (owed.empty() || !m_conn->alive())
        return;
    const xcb_atom_t atom = m_conn->atoms().GTK_FRAME_EXTENTS;
    const auto deadline = m_clock.monotonicNow() + m_timeout;
    // The watch stands before the reads, so no change slips past between them and the wait.
    std::set<xcb_window_t> drawing;
    bool listening = false;
    Connection::Watch drawn(*m_conn, [&](const xcb_generic_event_t& e) {
        if ((e.response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(e);
            if (p.atom == atom)
                drawing.erase(p.window);
        }
        return listening && drawing.empty();
    });
    for (const auto& [w, sent] : owed) {
        if (!properties(w).extents.hasShadow())
            drawing.insert(w);
    }
    listening = true;
    if (!drawing.empty())
        drawn.wait(deadline, m_clock);
    if (m_conn->drain())
        scheduleDispatch();
    bool again = false;
    for (const auto& [w, sent] : owed) {
        if (properties(w).extents.shadows != sent && moves.count(w)) {
            sendMove(w, moves.at(w));
            again = true;
        }
    }
    if (again)
        settle();
    m_shadowOwed.clear();
}

void Desktop::settle()
{
    if (m_unsettled.empty())
        return;
    auto windows = std::exchange(m_unsettled, {});
    auto allMatched = [&] {
        for (xcb_window_t w : windows)
            if (!m_expected.count(w) || !m_matched.count(w))
                return false;
        return true;
    };
    const auto deadline = m_clock.monotonicNow() + m_timeout;
    readSupported();
    if (m_barrierAnswers) {
        // A window is settled once the server has it where it was asked to go: the window
        // manager's synthetic notice says so, or a read after one of its configure notices does.
        // When the manager places it elsewhere (size steps, a minimum size) or only part of the
        // frame was asked for, a barrier tells when it is done. The barrier is sent only then,
        // so an exact move costs one notice and nothing more.
        bool barrierSent = false;
        std::uint64_t target = 0;
        auto barrierOnce = [&] {
            if (!barrierSent)
                target = sendBarrier();
            barrierSent = true;
        };
        for (xcb_window_t w : windows)
            if (!m_expected.count(w))
                barrierOnce();
        auto done = [&] { return allMatched() || (barrierSent && m_barriersAnswered >= target); };
        bool needBarrier = false, needCheck = false;
        // Events read by the geometry reads below reach this watch too.
        Connection::Watch watch(*m_conn, [&](const xcb_generic_event_t& e) {
            if (done())
                return true;
            if ((e.response_type & 0x7f) != XCB_CONFIGURE_NOTIFY)
                return false;
            auto& c = reinterpret_cast<const xcb_configure_notify_event_t&>(e);
            auto expected = m_expected.find(c.window);
            if (windows.count(c.window) && expected != m_expected.end() && !m_matched.count(c.window)) {
                if (e.response_type & 0x80)
                    needBarrier = true; // placed, but not where asked
                else if (c.width != expected->second.width || c.height != expected->second.height)
                    needBarrier = true;
                else
                    needCheck = true;
            } else if (c.event == m_conn->root()) {
                needCheck = true; // a frame moved
            }
            return needBarrier || needCheck;
        });
        while (!done()) {
            if (!watch.wait(deadline, m_clock))
                break;
            if (std::exchange(needBarrier, false))
                barrierOnce();
            if (std::exchange(needCheck, false) && !done()) {
                std::vector<xcb_window_t> open;
                for (xcb_window_t w : windows)
                    if (m_expected.count(w) && !m_matched.count(w))
                        open.push_back(w);
                loadGeometry(open);
                for (xcb_window_t w : open) {
                    if (!m_info[w].geometryKnown)
                        continue;
                    if (m_info[w].client == m_expected[w])
                        m_matched.insert(w);
                    else
                        barrierOnce(); // moved, but not where asked: the manager had its say
                }
            }
        }
        if (!done()) {
            // Timed out. Once every window is where it was asked to go, the barrier's answer
            // may simply still be on its way; otherwise the manager did not answer it.
            if (barrierSent)
                barrierUnanswered(target);
            else
                unconfirmed();
        }
    } else {
        // Without the barrier, the configure notice of a moved window is the sign of its move.
        bool noticed = m_conn->waitForEvent(
            [&](const xcb_generic_event_t& e) {
                if ((e.response_type & 0x7f) != XCB_CONFIGURE_NOTIFY)
                    return false;
                auto& c = reinterpret_cast<const xcb_configure_notify_event_t&>(e);
                return windows.count(c.window) > 0;
            },
            deadline, m_clock);
        if (!noticed)
            unconfirmed();
    }
    for (xcb_window_t w : windows) {
        m_expected.erase(w);
        m_matched.erase(w);
        askStateAfterMove(w);
    }
    xcb_flush(m_conn->raw());
    if (m_conn->drain())
        scheduleDispatch();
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

bool Desktop::windowManagerBarrier()
{
    readSupported();
    if (!m_barrierAnswers) {
        m_conn->sync();
        return false;
    }
    const std::uint64_t target = sendBarrier();
    Connection::Watch watch(*m_conn, [&](const xcb_generic_event_t&) { return m_barriersAnswered >= target; });
    bool ok = m_barriersAnswered >= target || watch.wait(m_clock.monotonicNow() + m_timeout, m_clock);
    if (!ok)
        barrierUnanswered(target);
    if (m_conn->drain())
        scheduleDispatch();
    return ok;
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
    flushWrites();
    readSupported();
    if (!m_windowManagerPresent) {
        // Nobody to ask: raise it and give it the keyboard, as a manager would.
        std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(m_conn->raw(), w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(m_conn->raw(), XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
        m_conn->sync();
        if (m_conn->drain())
            scheduleDispatch();
        return;
    }
    m_conn->sendRootMessage(w, m_conn->atoms().NET_ACTIVE_WINDOW, sourcePager, XCB_CURRENT_TIME,
                            activeWindow().value_or(0));
    // Once the window manager has handled the request (it raises the window then), the focus
    // follows, and the manager names the active window when the focus has arrived: wait for
    // that, bounded, reading the name afresh.
    windowManagerBarrier();
    m_activeCache.reset();
    const auto deadline = m_clock.monotonicNow() + m_timeout;
    const xcb_window_t root = m_conn->root();
    const xcb_atom_t active = m_conn->atoms().NET_ACTIVE_WINDOW;
    Connection::Watch changed(*m_conn, [&](const xcb_generic_event_t& e) {
        if ((e.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(e);
        return p.window == root && p.atom == active;
    });
    while (activeWindow() != w)
        if (!changed.wait(deadline, m_clock))
            break;
    if (m_conn->drain())
        scheduleDispatch();
}

} // namespace panefit::x11
