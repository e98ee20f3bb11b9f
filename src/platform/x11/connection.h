#pragma once

// One xcb connection of Panefit's own, with the atoms it uses interned once and a queue of the
// events read while waiting for replies. It has no thread: the owner drains it when its file
// descriptor is readable and after every synchronous call, so no event is ever dropped.

#include "platform/time/clock.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace panefit::x11 {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
// Replies and events belong to the caller and are freed with free().
template <typename T>
using XPtr = std::unique_ptr<T, FreeDeleter>;
using Event = XPtr<xcb_generic_event_t>;

inline bool contains(const std::vector<xcb_atom_t>& list, xcb_atom_t a)
{
    return std::find(list.begin(), list.end(), a) != list.end();
}

struct Atoms {
    xcb_atom_t UTF8_STRING, COMPOUND_TEXT, WM_STATE, WM_CHANGE_STATE, WM_PROTOCOLS, WM_DELETE_WINDOW, EDID, NET_WM_PING;
    xcb_atom_t NET_SUPPORTED, NET_SUPPORTING_WM_CHECK, NET_CLIENT_LIST, NET_CLIENT_LIST_STACKING, NET_ACTIVE_WINDOW;
    xcb_atom_t NET_MOVERESIZE_WINDOW, NET_RESTACK_WINDOW, NET_CLOSE_WINDOW, NET_REQUEST_FRAME_EXTENTS;
    xcb_atom_t NET_FRAME_EXTENTS, NET_WM_PID, NET_WM_NAME, NET_WM_DESKTOP, NET_CURRENT_DESKTOP, NET_WORKAREA;
    xcb_atom_t NET_WM_STRUT, NET_WM_STRUT_PARTIAL;
    xcb_atom_t NET_WM_STATE, NET_WM_STATE_FULLSCREEN, NET_WM_STATE_HIDDEN, NET_WM_STATE_MAXIMIZED_VERT,
        NET_WM_STATE_MAXIMIZED_HORZ, NET_WM_STATE_SKIP_TASKBAR, NET_WM_STATE_ABOVE, NET_WM_STATE_BELOW;
    xcb_atom_t NET_WM_WINDOW_TYPE, NET_WM_WINDOW_TYPE_NORMAL, NET_WM_WINDOW_TYPE_DIALOG, NET_WM_WINDOW_TYPE_UTILITY,
        NET_WM_WINDOW_TYPE_TOOLBAR, NET_WM_WINDOW_TYPE_MENU, NET_WM_WINDOW_TYPE_SPLASH, NET_WM_WINDOW_TYPE_DOCK,
        NET_WM_WINDOW_TYPE_DESKTOP, NET_WM_WINDOW_TYPE_NOTIFICATION;
    xcb_atom_t GTK_APPLICATION_ID, GTK_FRAME_EXTENTS;
};

class Connection {
public:
    // Connects to `display` (the DISPLAY variable when empty). Nothing when the server cannot be
    // reached; `error` then says why.
    static std::unique_ptr<Connection> open(const std::string& display, std::string* error);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_connection_t* raw() const { return m_conn; }
    xcb_window_t root() const { return m_root; }
    const Atoms& atoms() const { return m_atoms; }
    int fileDescriptor() const { return xcb_get_file_descriptor(m_conn); }
    bool alive() const { return xcb_connection_has_error(m_conn) == 0; }

    // Sees every event as it is read from the server, before it is queued (to keep caches true).
    std::function<void(const xcb_generic_event_t&)> onArrival;

    // Moves every event that has arrived into the queue, without blocking. Returns whether the
    // queue holds any.
    bool drain();
    // Takes the queued events, oldest first.
    std::deque<Event> takeEvents();

    // A watch sees every event read while it is open, whichever call reads it: a wait, a drain, or
    // the round trip of a reply asked for in between. So a wait never misses the event it waits
    // for because a read made between two waits took it from the socket first.
    class Watch {
    public:
        Watch(Connection& conn, std::function<bool(const xcb_generic_event_t&)> match);
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;
        // Blocks until an event seen since the last wake satisfied the match (it stays queued) or
        // `deadline` passes on `clock`. Returns whether one did.
        bool wait(MonotonicTime deadline, Clock& clock);

    private:
        friend class Connection;
        Connection& m_conn;
        std::function<bool(const xcb_generic_event_t&)> m_match;
        bool m_fired = false;
    };

    // Blocks until an event that arrives from now on satisfies `match` (it stays queued) or
    // `deadline` passes on `clock`. Returns whether one did.
    bool waitForEvent(const std::function<bool(const xcb_generic_event_t&)>& match, MonotonicTime deadline,
                      Clock& clock);

    // Ends a burst of requests with a round trip, so the server has handled every one of them.
    void sync();

    // The window manager's _NET_SUPPORTED list, read afresh.
    std::vector<xcb_atom_t> supported();

    // Property helpers; nothing when the window is gone or has no such property of that type.
    std::optional<std::vector<std::uint32_t>> cardinals(xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
                                                        std::uint32_t maxCount = 1024);
    // The same read in two halves, so that other work can go on while the answer comes.
    xcb_get_property_cookie_t askCardinals(xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
                                           std::uint32_t maxCount = 1024);
    std::optional<std::vector<std::uint32_t>> cardinals(xcb_get_property_cookie_t asked, xcb_atom_t type);
    std::optional<std::string> bytes(xcb_window_t w, xcb_atom_t property, xcb_atom_t* typeOut = nullptr);

    std::string atomName(xcb_atom_t atom);

    // A 32-bit client message about `window`, sent to `destination` for the clients selecting
    // `eventMask` there (none: the destination's owner).
    void sendMessage(xcb_window_t destination, std::uint32_t eventMask, xcb_window_t window, xcb_atom_t type,
                     std::uint32_t d0, std::uint32_t d1 = 0, std::uint32_t d2 = 0, std::uint32_t d3 = 0,
                     std::uint32_t d4 = 0);
    // A client message to the root window, as EWMH asks of pagers and tools.
    void sendRootMessage(xcb_window_t window, xcb_atom_t type, std::uint32_t d0, std::uint32_t d1 = 0,
                         std::uint32_t d2 = 0, std::uint32_t d3 = 0, std::uint32_t d4 = 0);

    // The response type of the first event of an extension (RandR, XKB); 0 when it is absent.
    std::uint8_t firstEvent(xcb_extension_t* extension);

private:
    Connection(xcb_connection_t* conn, xcb_window_t root);
    void arrived(xcb_generic_event_t* e);
    std::vector<Watch*> m_watches;
    xcb_connection_t* m_conn;
    xcb_window_t m_root;
    Atoms m_atoms{};
    std::deque<Event> m_queue;
};

} // namespace panefit::x11
