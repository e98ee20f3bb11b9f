/*
 * Sets or clears the two skip states on a window by two routes in a fixed order. The atoms are
 * looked up first, then the map state decides whether the property is edited directly, and a
 * client message to the root follows in either case. Each lookup waits for the server's reply, and
 * a failed one that the next step depends on ends the call early.
 */
#include "platform/x11/own_window_states.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace panefit::x11 {

namespace {

// xcb hands each reply over as malloc'd memory that the caller must free, hence free as the
// deleter.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t intern(xcb_connection_t* c, const char* name)
{
    // The 0 asks the server to create the atom when it does not exist yet, so NONE comes back only
    // when the request itself fails.
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

} // namespace

void setSkipTaskbarAndPager(xcb_connection_t* c, std::uint32_t window, bool skip)
{
    const xcb_atom_t state = intern(c, "_NET_WM_STATE");
    const xcb_atom_t states[2] = {intern(c, "_NET_WM_STATE_SKIP_TASKBAR"), intern(c, "_NET_WM_STATE_SKIP_PAGER")};
    if (state == XCB_ATOM_NONE || states[0] == XCB_ATOM_NONE || states[1] == XCB_ATOM_NONE)
        return;

    // The property, for a window the window manager has not taken yet; once it has, the property
    // is the window manager's to write.
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr), &std::free);
    if (!attributes)
        return;
    if (attributes->map_state == XCB_MAP_STATE_UNMAPPED) {
        // The list is read first because the write below replaces it whole: other states already
        // on the window have to be carried over.
        Reply<xcb_get_property_reply_t> current(
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 1024), nullptr), &std::free);
        std::vector<xcb_atom_t> atoms;
        if (current && current->format == 32 && current->type == XCB_ATOM_ATOM) {
            const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(current.get()));
            // The length is in bytes and an atom takes four, so 12 bytes are 3 atoms.
            atoms.assign(values, values + xcb_get_property_value_length(current.get()) / 4);
        }
        for (xcb_atom_t a : states) {
            const bool present = std::find(atoms.begin(), atoms.end(), a) != atoms.end();
            // Adding only what is absent keeps a repeated call from piling up duplicates.
            if (skip && !present)
                atoms.push_back(a);
            if (!skip && present)
                atoms.erase(std::remove(atoms.begin(), atoms.end(), a), atoms.end());
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(atoms.size()), atoms.data());
    }

    // The request, for a window it manages: _NET_WM_STATE_ADD or _REMOVE of both, from an
    // application.
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr),
                                             &std::free);
    // The geometry is asked for its root alone: the message must go to the root of the screen this
    // window is on.
    if (!geometry)
        return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = state;
    event.data.data32[0] = skip ? 1 : 0;
    event.data.data32[1] = states[0];
    event.data.data32[2] = states[1];
    event.data.data32[3] = 1;
    xcb_send_event(c, 0, geometry->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    // xcb buffers requests, and no reply is awaited after the event, so without the flush it could
    // stay unsent.
    xcb_flush(c);
}

} // namespace panefit::x11
