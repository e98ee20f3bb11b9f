/*
 * Opens an X server connection, interns a table of atoms, and funnels events through one queue
 * while reading properties and sending messages. Events that drain() polls go through arrived(),
 * which queues them, calls onArrival and marks matching watches as fired; takeEvents() then hands
 * the queue over. Reading a reply can leave events in xcb's own memory, so sync() and the wait
 * loop drain before relying on the queue or the socket. Messages are only buffered until something
 * flushes them, such as a wait or a round trip.
 */
#include "platform/x11/connection.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <utility>

namespace panefit::x11 {

namespace {

struct AtomName {
    xcb_atom_t Atoms::*field;
    const char* name;
};

// Row order is free, since each row carries its own field pointer. A field of Atoms without a row
// here stays 0, which equals XCB_ATOM_NONE.
const AtomName atomNames[] = {
    {&Atoms::UTF8_STRING, "UTF8_STRING"},
    {&Atoms::COMPOUND_TEXT, "COMPOUND_TEXT"},
    {&Atoms::WM_STATE, "WM_STATE"},
    {&Atoms::WM_CHANGE_STATE, "WM_CHANGE_STATE"},
    {&Atoms::WM_PROTOCOLS, "WM_PROTOCOLS"},
    {&Atoms::WM_DELETE_WINDOW, "WM_DELETE_WINDOW"},
    {&Atoms::NET_WM_PING, "_NET_WM_PING"},
    {&Atoms::EDID, "EDID"},
    {&Atoms::NET_SUPPORTED, "_NET_SUPPORTED"},
    {&Atoms::NET_SUPPORTING_WM_CHECK, "_NET_SUPPORTING_WM_CHECK"},
    {&Atoms::NET_CLIENT_LIST, "_NET_CLIENT_LIST"},
    {&Atoms::NET_CLIENT_LIST_STACKING, "_NET_CLIENT_LIST_STACKING"},
    {&Atoms::NET_ACTIVE_WINDOW, "_NET_ACTIVE_WINDOW"},
    {&Atoms::NET_MOVERESIZE_WINDOW, "_NET_MOVERESIZE_WINDOW"},
    {&Atoms::NET_RESTACK_WINDOW, "_NET_RESTACK_WINDOW"},
    {&Atoms::NET_CLOSE_WINDOW, "_NET_CLOSE_WINDOW"},
    {&Atoms::NET_REQUEST_FRAME_EXTENTS, "_NET_REQUEST_FRAME_EXTENTS"},
    {&Atoms::NET_FRAME_EXTENTS, "_NET_FRAME_EXTENTS"},
    {&Atoms::NET_WM_PID, "_NET_WM_PID"},
    {&Atoms::NET_WM_NAME, "_NET_WM_NAME"},
    {&Atoms::NET_WM_DESKTOP, "_NET_WM_DESKTOP"},
    {&Atoms::NET_CURRENT_DESKTOP, "_NET_CURRENT_DESKTOP"},
    {&Atoms::NET_WORKAREA, "_NET_WORKAREA"},
    {&Atoms::NET_WM_STRUT, "_NET_WM_STRUT"},
    {&Atoms::NET_WM_STRUT_PARTIAL, "_NET_WM_STRUT_PARTIAL"},
    {&Atoms::NET_WM_STATE, "_NET_WM_STATE"},
    {&Atoms::NET_WM_STATE_FULLSCREEN, "_NET_WM_STATE_FULLSCREEN"},
    {&Atoms::NET_WM_STATE_HIDDEN, "_NET_WM_STATE_HIDDEN"},
    {&Atoms::NET_WM_STATE_MAXIMIZED_VERT, "_NET_WM_STATE_MAXIMIZED_VERT"},
    {&Atoms::NET_WM_STATE_MAXIMIZED_HORZ, "_NET_WM_STATE_MAXIMIZED_HORZ"},
    {&Atoms::NET_WM_STATE_SKIP_TASKBAR, "_NET_WM_STATE_SKIP_TASKBAR"},
    {&Atoms::NET_WM_STATE_ABOVE, "_NET_WM_STATE_ABOVE"},
    {&Atoms::NET_WM_STATE_BELOW, "_NET_WM_STATE_BELOW"},
    {&Atoms::NET_WM_WINDOW_TYPE, "_NET_WM_WINDOW_TYPE"},
    {&Atoms::NET_WM_WINDOW_TYPE_NORMAL, "_NET_WM_WINDOW_TYPE_NORMAL"},
    {&Atoms::NET_WM_WINDOW_TYPE_DIALOG, "_NET_WM_WINDOW_TYPE_DIALOG"},
    {&Atoms::NET_WM_WINDOW_TYPE_UTILITY, "_NET_WM_WINDOW_TYPE_UTILITY"},
    {&Atoms::NET_WM_WINDOW_TYPE_TOOLBAR, "_NET_WM_WINDOW_TYPE_TOOLBAR"},
    {&Atoms::NET_WM_WINDOW_TYPE_MENU, "_NET_WM_WINDOW_TYPE_MENU"},
    {&Atoms::NET_WM_WINDOW_TYPE_SPLASH, "_NET_WM_WINDOW_TYPE_SPLASH"},
    {&Atoms::NET_WM_WINDOW_TYPE_DOCK, "_NET_WM_WINDOW_TYPE_DOCK"},
    {&Atoms::NET_WM_WINDOW_TYPE_DESKTOP, "_NET_WM_WINDOW_TYPE_DESKTOP"},
    {&Atoms::NET_WM_WINDOW_TYPE_NOTIFICATION, "_NET_WM_WINDOW_TYPE_NOTIFICATION"},
    {&Atoms::GTK_APPLICATION_ID, "_GTK_APPLICATION_ID"},
    {&Atoms::GTK_FRAME_EXTENTS, "_GTK_FRAME_EXTENTS"},
};

} // namespace

std::unique_ptr<Connection> Connection::open(const std::string& display, std::string* error)
{
    // xcb fills this in from the display string: ":0.1" gives 1, ":0" gives 0.
    int screenNumber = 0;
    xcb_connection_t* conn = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
    if (!conn || xcb_connection_has_error(conn)) {
        // A connection in error state is still an allocated object and has to be released with
        // xcb_disconnect.
        if (conn)
            xcb_disconnect(conn);
        if (error)
            *error = "cannot connect to the X server" + (display.empty() ? std::string() : " " + display);
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    // rem counts the screens left, including the current one. With a single screen and
    // screenNumber 1, one step brings rem to 0 and the check below reports the missing screen.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(conn);
        if (error)
            *error = "the X server has no screen " + std::to_string(screenNumber);
        return nullptr;
    }
    // From here the object owns conn, so its destructor does the disconnecting. The constructor is
    // private, which rules out std::make_unique.
    std::unique_ptr<Connection> c(new Connection(conn, it.data->root));

    // Intern every atom in one round trip.
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const auto& a : atomNames)
        cookies.push_back(xcb_intern_atom(conn, 0, static_cast<std::uint16_t>(std::strlen(a.name)), a.name));
    // Replies are matched to rows by index, so cookies and atomNames must keep the same order. A
    // failed reply leaves that atom as XCB_ATOM_NONE and does not fail the open.
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        XPtr<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(conn, cookies[i], nullptr));
        c->m_atoms.*(atomNames[i].field) = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    return c;
}

Connection::Connection(xcb_connection_t* conn, xcb_window_t root) : m_conn(conn), m_root(root) {}

Connection::~Connection()
{
    // xcb_disconnect does not send buffered requests, so a last round trip gets them handled
    // first. This drains too, so onArrival can still run here and whatever it captures must be
    // alive.
    if (alive())
        sync();
    xcb_disconnect(m_conn);
}

void Connection::arrived(xcb_generic_event_t* e)
{
    // The queue takes ownership first; e stays valid below as long as the callbacks leave the
    // queue's contents alone.
    m_queue.emplace_back(e);
    if (onArrival)
        onArrival(*e);
    // A watch that has already fired is not asked again until wait() clears it. A match function
    // must not open or close a watch, because that would change m_watches during this loop.
    for (Watch* w : m_watches)
        if (!w->m_fired && w->m_match(*e))
            w->m_fired = true;
}

bool Connection::drain()
{
    while (xcb_generic_event_t* e = xcb_poll_for_event(m_conn))
        arrived(e);
    // True also when nothing new was read but older events are still queued.
    return !m_queue.empty();
}

std::deque<Event> Connection::takeEvents()
{
    drain();
    return std::exchange(m_queue, {});
}

Connection::Watch::Watch(Connection& conn, std::function<bool(const xcb_generic_event_t&)> match)
    : m_conn(conn), m_match(std::move(match))
{
    // The connection keeps a bare pointer to this watch, so the watch must stay at its address and
    // be destroyed before the connection.
    m_conn.m_watches.push_back(this);
}

Connection::Watch::~Watch()
{
    auto& list = m_conn.m_watches;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool Connection::Watch::wait(MonotonicTime deadline, Clock& clock)
{
    // The awaited event may be the answer to a request still sitting in the output buffer; without
    // the flush the wait could run to its deadline.
    xcb_flush(m_conn.m_conn);
    for (;;) {
        // Draining comes before poll because events may already be in xcb's memory, where the
        // socket no longer shows them as readable. It also lets an event that is already here win
        // over a deadline that has passed.
        m_conn.drain();
        if (m_fired) {
            // Several matches since the last wake count as one.
            m_fired = false;
            return true;
        }
        if (!m_conn.alive())
            return false;
        auto left = deadline - clock.monotonicNow();
        if (left <= Duration::zero())
            return false;
        pollfd p{m_conn.fileDescriptor(), POLLIN, 0};
        // Rounding up keeps a remainder of 0.4 ms from becoming a zero timeout that would spin.
        // Long waits are cut into pieces: 90 s polls for at most 60 s, then loops for the rest.
        // Whatever ends the poll, the loop checks everything again.
        auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        ::poll(&p, 1, static_cast<int>(std::clamp<long long>(ms, 1, 60000)));
    }
}

bool Connection::waitForEvent(const std::function<bool(const xcb_generic_event_t&)>& match, MonotonicTime deadline,
                              Clock& clock)
{
    // Events queued before this call do not count. To catch one caused by a request made earlier,
    // open a Watch before that request.
    Watch watch(*this, match);
    return watch.wait(deadline, clock);
}

void Connection::sync()
{
    // The focus itself is of no interest; this is a cheap request that has a reply, and the server
    // answers requests in order.
    XPtr<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
    drain();
}

std::vector<xcb_atom_t> Connection::supported()
{
    auto list = cardinals(m_root, m_atoms.NET_SUPPORTED, XCB_ATOM_ATOM, 4096);
    return list ? std::vector<xcb_atom_t>(list->begin(), list->end()) : std::vector<xcb_atom_t>{};
}

std::optional<std::vector<std::uint32_t>> Connection::cardinals(xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
                                                                std::uint32_t maxCount)
{
    return cardinals(askCardinals(w, property, type, maxCount), type);
}

xcb_get_property_cookie_t Connection::askCardinals(xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
                                                   std::uint32_t maxCount)
{
    // maxCount is in 32-bit units, and a longer property is cut off there. The cookie should be
    // passed to cardinals() once to collect the reply.
    return xcb_get_property(m_conn, 0, w, property, type, 0, maxCount);
}

std::optional<std::vector<std::uint32_t>> Connection::cardinals(xcb_get_property_cookie_t asked, xcb_atom_t type)
{
    XPtr<xcb_get_property_reply_t> r(xcb_get_property_reply(m_conn, asked, nullptr));
    // On a type mismatch the server replies with the actual type and no data, so the type is
    // compared here. A property of the right type but with no values gives an empty vector, not
    // nothing.
    if (!r || r->type != type || r->format != 32)
        return std::nullopt;
    auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    // The length is in bytes: 12 bytes make 3 values.
    int n = xcb_get_property_value_length(r.get()) / 4;
    return std::vector<std::uint32_t>(data, data + n);
}

std::optional<std::string> Connection::bytes(xcb_window_t w, xcb_atom_t property, xcb_atom_t* typeOut)
{
    // The limit is 65536 units of four bytes, so at most 262144 bytes are returned.
    XPtr<xcb_get_property_reply_t> r(xcb_get_property_reply(
        m_conn, xcb_get_property(m_conn, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 65536), nullptr));
    if (!r || r->type == XCB_ATOM_NONE || r->format != 8)
        return std::nullopt;
    // Written only on success; otherwise the caller's variable keeps its value.
    if (typeOut)
        *typeOut = r->type;
    auto* data = static_cast<const char*>(xcb_get_property_value(r.get()));
    // The value is not null-terminated, and the explicit length also keeps embedded nulls, such as
    // those separating the two parts of WM_CLASS.
    return std::string(data, static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
}

std::string Connection::atomName(xcb_atom_t atom)
{
    XPtr<xcb_get_atom_name_reply_t> r(xcb_get_atom_name_reply(m_conn, xcb_get_atom_name(m_conn, atom), nullptr));
    if (!r)
        return {};
    return std::string(xcb_get_atom_name_name(r.get()), static_cast<std::size_t>(xcb_get_atom_name_name_length(r.get())));
}

void Connection::sendMessage(xcb_window_t destination, std::uint32_t eventMask, xcb_window_t window,
                             xcb_atom_t type, std::uint32_t d0, std::uint32_t d1, std::uint32_t d2, std::uint32_t d3,
                             std::uint32_t d4)
{
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = type;
    ev.data.data32[0] = d0;
    ev.data.data32[1] = d1;
    ev.data.data32[2] = d2;
    ev.data.data32[3] = d3;
    ev.data.data32[4] = d4;
    // The 32 bytes of the event are copied into the output buffer, so the local may go out of
    // scope. Nothing is flushed here.
    xcb_send_event(m_conn, 0, destination, eventMask, reinterpret_cast<const char*>(&ev));
}

void Connection::sendRootMessage(xcb_window_t window, xcb_atom_t type, std::uint32_t d0, std::uint32_t d1,
                                 std::uint32_t d2, std::uint32_t d3, std::uint32_t d4)
{
    // A window manager selects substructure redirect on the root window, so this mask pair reaches
    // it.
    sendMessage(m_root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT, window, type, d0,
                d1, d2, d3, d4);
}

std::uint8_t Connection::firstEvent(xcb_extension_t* extension)
{
    const xcb_query_extension_reply_t* r = xcb_get_extension_data(m_conn, extension);
    // The reply belongs to xcb's cache and must not be freed, hence no XPtr. 0 is free to mean
    // absent because response type 0 marks errors, not events.
    return r && r->present ? r->first_event : 0;
}

} // namespace panefit::x11
