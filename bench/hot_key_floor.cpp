// The least a hot-key tool can do on X11, as the floor the latency benchmark measures against: it
// grabs Ctrl+Alt+Super+Left and Ctrl+Alt+Super+Right on the root as Panefit does, and at each
// press reads the focused window (_NET_ACTIVE_WINDOW), asks the window manager with one
// _NET_MOVERESIZE_WINDOW to put it where the command line says, and waits until a configure
// notice shows the window there. It knows the targets beforehand and keeps no state, so it costs
// one round trip for the focused window and the request; nothing of Panefit is in it.
//
//   hot_key_floor LOG LEFT RIGHT   (LEFT, RIGHT: the client's x,y,width,height for each arrow and
//                                   the frame's x,y as the request carries them, and how far the
//                                   client's place may be off: "x,y,w,h,fx,fy[,slack]")
//
// After each move it appends a line to LOG, so that the benchmark knows it is done before the
// next press.

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct Target {
    int x = 0, y = 0, width = 0, height = 0; // the client, in root coordinates
    int frameX = 0, frameY = 0;              // where the request puts the frame
    // How far the client's place may be off each way: a manager may place a client that draws its
    // own shadow by its window or by what it shows.
    int slack = 0;
};

bool parse(const char* text, Target& t)
{
    return std::sscanf(text, "%d,%d,%d,%d,%d,%d,%d", &t.x, &t.y, &t.width, &t.height, &t.frameX, &t.frameY,
                       &t.slack) >= 6;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Whether a client at x, y of width × height is at `t`: at its place (within its slack), and of its
// size or, for a client that keeps to size steps of its own (a terminal's character cells), inside
// it and short of it by less than a tenth each way.
bool at(int x, int y, int width, int height, const Target& t)
{
    return std::abs(x - t.x) <= t.slack && std::abs(y - t.y) <= t.slack && width <= t.width && height <= t.height &&
           10 * width > 9 * t.width && 10 * height > 9 * t.height;
}

// Whether the client of `w` is at `t` in root coordinates.
bool isAt(xcb_connection_t* c, xcb_window_t root, xcb_window_t w, const Target& t)
{
    auto g = xcb_get_geometry(c, w);
    auto tr = xcb_translate_coordinates(c, w, root, 0, 0);
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(xcb_get_geometry_reply(c, g, nullptr), &std::free);
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> place(
        xcb_translate_coordinates_reply(c, tr, nullptr), &std::free);
    return geometry && place && at(place->dst_x, place->dst_y, geometry->width, geometry->height, t);
}

} // namespace

int main(int argc, char** argv)
{
    std::array<Target, 2> targets;
    if (argc != 4 || !parse(argv[2], targets[0]) || !parse(argv[3], targets[1])) {
        std::fprintf(stderr, "usage: hot_key_floor LOG x,y,w,h,fx,fy[,slack] x,y,w,h,fx,fy[,slack]\n");
        return 2;
    }
    std::FILE* log = std::fopen(argv[1], "a");
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!log || xcb_connection_has_error(c))
        return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t activeAtom = atom(c, "_NET_ACTIVE_WINDOW");
    const xcb_atom_t moveResize = atom(c, "_NET_MOVERESIZE_WINDOW");

    // Ctrl+Alt+Super (Mod4), with and without Caps Lock and Num Lock (Mod2), as Panefit grabs.
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    const std::array<std::uint32_t, 2> arrows{0xff51 /* Left */, 0xff53 /* Right */};
    std::array<xcb_keycode_t, 2> codes{};
    const std::uint16_t mods = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
    for (std::size_t i = 0; i < arrows.size(); ++i) {
        std::unique_ptr<xcb_keycode_t, decltype(&std::free)> kc(xcb_key_symbols_get_keycode(symbols, arrows[i]), &std::free);
        if (!kc || *kc == XCB_NO_SYMBOL)
            return 1;
        codes[i] = *kc;
        for (std::uint16_t lock : {0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2), int(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)})
            xcb_grab_key(c, 1, root, std::uint16_t(mods | lock), codes[i], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    xcb_key_symbols_free(symbols);
    xcb_flush(c);

    xcb_window_t watched = XCB_WINDOW_NONE;
    while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
        const bool press = (e->response_type & 0x7f) == XCB_KEY_PRESS;
        const xcb_keycode_t key = press ? reinterpret_cast<xcb_key_press_event_t*>(e)->detail : 0;
        std::free(e);
        if (!press || (key != codes[0] && key != codes[1]))
            continue;
        const Target& t = targets[key == codes[0] ? 0 : 1];

        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> active(
            xcb_get_property_reply(c, xcb_get_property(c, 0, root, activeAtom, XCB_ATOM_WINDOW, 0, 1), nullptr), &std::free);
        if (!active || xcb_get_property_value_length(active.get()) < 4)
            continue;
        const xcb_window_t w = *static_cast<xcb_window_t*>(xcb_get_property_value(active.get()));
        if (w != watched) {
            const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
            watched = w;
        }

        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = w;
        ev.type = moveResize;
        ev.data.data32[0] = 1 /* north-west */ | (0xFu << 8) | (2u << 12) /* a pager or tool */;
        ev.data.data32[1] = std::uint32_t(t.frameX);
        ev.data.data32[2] = std::uint32_t(t.frameY);
        ev.data.data32[3] = std::uint32_t(t.width);
        ev.data.data32[4] = std::uint32_t(t.height);
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&ev));
        xcb_flush(c);

        // Until the window is there: a synthetic notice gives root coordinates (of the corner of
        // the border the client had before it was framed: a terminal's is off by that); a real one
        // is relative to the frame, so the server is asked.
        bool there = false;
        while (!there) {
            xcb_generic_event_t* n = xcb_wait_for_event(c);
            if (!n)
                return 1;
            if ((n->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
                auto* cn = reinterpret_cast<xcb_configure_notify_event_t*>(n);
                if (cn->window == w)
                    there = ((n->response_type & 0x80) && at(cn->x, cn->y, cn->width, cn->height, t)) ||
                            isAt(c, root, w, t);
            }
            std::free(n);
        }
        std::fprintf(log, "moved\n");
        std::fflush(log);
    }
    return 0;
}
