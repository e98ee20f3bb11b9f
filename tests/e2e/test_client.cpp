// A tiny X client for the end-to-end tests: one window with the geometry, class, title, size
// hints, type and state given on the command line. It stays until it is closed (WM_DELETE_WINDOW)
// or killed.
//
//   e2e_test_client --class C [--title T] [--geometry WxH+X+Y] [--min WxH] [--max WxH] [--inc WxH] [--base WxH]
//                   [--type normal|dialog|utility|dock] [--state fullscreen|maximized]
//                   [--strut-top N] [--strut-bottom N] [--windows N] [--unmanaged 1] [--late-pid 1] [--shadow N]
//                   [--own-bounds 1] [--grow-after MS:PX[,MS:PX...]]
//
// --strut-top and --strut-bottom reserve N px of the root's edge across the window's width, as a
// bar that gives its own height does.
// --unmanaged makes the windows override-redirect (a panel the window manager does not list);
// --late-pid sets _NET_WM_PID only once the window manager lists the windows, as some clients do.
// --shadow N draws a shadow of its own, as a GTK client under a compositing manager does: it says
// how wide it is (_GTK_FRAME_EXTENTS, N on each side, none while maximized), and answers a change
// of its state busy, 150 ms late.
// --own-bounds resizes the window back within its --min and --max whenever it is given a size
// outside them, as a GTK client does where the window manager does not hold it to its hints.
// --grow-after MS:PX,... lays itself out again when it is given a new width, as a client whose
// minimum height depends on its width does: MS milliseconds after the configure notice of that
// width, it raises its minimum height (WM_NORMAL_HINTS) to the height it was given plus PX and asks
// for that height, for each step in turn. Each step done adds one to _PANEFIT_E2E_GROWN on the
// window, so a test can tell when it is done.

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct GrowthStep {
    int ms = 0;
    int px = 0;
};

// "200:60,600:120"
std::vector<GrowthStep> parseGrowth(const char* s)
{
    std::vector<GrowthStep> steps;
    std::string text = s;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(',', at);
        if (end == std::string::npos)
            end = text.size();
        GrowthStep step;
        if (std::sscanf(text.substr(at, end - at).c_str(), "%d:%d", &step.ms, &step.px) == 2)
            steps.push_back(step);
        at = end + 1;
    }
    return steps;
}

// One window's growth: the width it was last given and the steps still to come.
struct Growing {
    int width = 0;
    std::vector<std::uint32_t> hints;
    std::vector<std::pair<Clock::time_point, int>> due; // when, the height to grow to
    std::uint32_t grown = 0;
};

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}

bool parseSize(const char* s, int& w, int& h) { return std::sscanf(s, "%dx%d", &w, &h) == 2; }

void setString(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const std::string& value)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 8, value.size(), value.data());
}

void setCardinals(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
                  const std::vector<std::uint32_t>& values)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 32, values.size(), values.data());
}

} // namespace

int main(int argc, char** argv)
{
    std::string klass = "panefit-e2e", title = "panefit e2e window", type = "normal", state;
    int x = 10, y = 10, width = 400, height = 300;
    int minW = 0, minH = 0, maxW = 0, maxH = 0, incW = 0, incH = 0, baseW = 0, baseH = 0, strutTop = 0, strutBottom = 0,
        windows = 1;
    bool unmanaged = false, latePid = false, ownBounds = false;
    std::uint32_t shadow = 0;
    std::vector<GrowthStep> growth;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--class")
            klass = value;
        else if (key == "--title")
            title = value;
        else if (key == "--geometry")
            std::sscanf(value, "%dx%d+%d+%d", &width, &height, &x, &y);
        else if (key == "--min")
            parseSize(value, minW, minH);
        else if (key == "--max")
            parseSize(value, maxW, maxH);
        else if (key == "--inc")
            parseSize(value, incW, incH);
        else if (key == "--base")
            parseSize(value, baseW, baseH);
        else if (key == "--type")
            type = value;
        else if (key == "--state")
            state = value;
        else if (key == "--strut-top")
            strutTop = std::atoi(value);
        else if (key == "--strut-bottom")
            strutBottom = std::atoi(value);
        else if (key == "--windows")
            windows = std::atoi(value);
        else if (key == "--unmanaged")
            unmanaged = std::atoi(value) != 0;
        else if (key == "--late-pid")
            latePid = std::atoi(value) != 0;
        else if (key == "--own-bounds")
            ownBounds = std::atoi(value) != 0;
        else if (key == "--shadow")
            shadow = static_cast<std::uint32_t>(std::atoi(value));
        else if (key == "--grow-after")
            growth = parseGrowth(value);
    }

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "e2e_test_client: no X server\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    xcb_atom_t deleteWindow = atom(c, "WM_DELETE_WINDOW");
    xcb_atom_t netState = atom(c, "_NET_WM_STATE"), maximizedVert = atom(c, "_NET_WM_STATE_MAXIMIZED_VERT");
    xcb_atom_t frameExtents = atom(c, "_GTK_FRAME_EXTENTS");
    xcb_atom_t grownCount = atom(c, "_PANEFIT_E2E_GROWN");
    std::map<xcb_window_t, Growing> growing;

    std::vector<xcb_window_t> created;
    for (int n = 0; n < windows; ++n) {
        xcb_window_t w = xcb_generate_id(c);
        std::uint32_t values[] = {screen->white_pixel, unmanaged ? 1u : 0u,
                                  XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, x + 40 * n, y + 40 * n, width, height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        std::string windowTitle = windows > 1 ? title + " " + std::to_string(n + 1) : title;
        std::string classValue = klass + '\0' + klass + '\0';
        setString(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, classValue);
        setString(c, w, atom(c, "_NET_WM_NAME"), utf8, windowTitle);
        setString(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, windowTitle);
        if (!latePid)
            setCardinals(c, w, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, {static_cast<std::uint32_t>(getpid())});
        setCardinals(c, w, protocols, XCB_ATOM_ATOM, {deleteWindow});

        // WM_NORMAL_HINTS: flags, pad x4, min, max, inc, aspect x4, base, gravity.
        std::vector<std::uint32_t> hints(18, 0);
        hints[0] = 1 /* USPosition */ | 2 /* USSize */;
        // The place and size asked for, where the old fields keep them: some managers take them
        // from there (i3 puts a dock on the monitor they name, as tall as they say).
        hints[1] = static_cast<std::uint32_t>(x + 40 * n), hints[2] = static_cast<std::uint32_t>(y + 40 * n);
        hints[3] = static_cast<std::uint32_t>(width), hints[4] = static_cast<std::uint32_t>(height);
        if (minW || minH) {
            hints[0] |= 16;
            hints[5] = minW, hints[6] = minH;
        }
        if (maxW || maxH) {
            hints[0] |= 32;
            hints[7] = maxW, hints[8] = maxH;
        }
        if (incW || incH) {
            hints[0] |= 64;
            hints[9] = incW, hints[10] = incH;
        }
        if (baseW || baseH) {
            hints[0] |= 256;
            hints[15] = baseW, hints[16] = baseH;
        }
        hints[0] |= 512; // PWinGravity
        hints[17] = 1;   // NorthWest
        setCardinals(c, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, hints);
        if (!growth.empty()) {
            growing[w] = Growing{width, hints, {}, 0};
            setCardinals(c, w, grownCount, XCB_ATOM_CARDINAL, {0});
        }

        std::string typeName = "_NET_WM_WINDOW_TYPE_" + std::string(type == "dialog" ? "DIALOG"
                                                                  : type == "utility" ? "UTILITY"
                                                                  : type == "dock"    ? "DOCK"
                                                                                      : "NORMAL");
        setCardinals(c, w, atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, {atom(c, typeName.c_str())});
        if (state == "fullscreen")
            setCardinals(c, w, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, {atom(c, "_NET_WM_STATE_FULLSCREEN")});
        else if (state == "maximized")
            setCardinals(c, w, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM,
                         {atom(c, "_NET_WM_STATE_MAXIMIZED_VERT"), atom(c, "_NET_WM_STATE_MAXIMIZED_HORZ")});
        if (strutTop > 0 || strutBottom > 0) {
            const auto start = static_cast<std::uint32_t>(x), end = static_cast<std::uint32_t>(x + width - 1);
            const bool top = strutTop > 0, bottom = strutBottom > 0;
            setCardinals(c, w, atom(c, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL,
                         {0, 0, static_cast<std::uint32_t>(strutTop), static_cast<std::uint32_t>(strutBottom), 0, 0, 0, 0,
                          top ? start : 0, top ? end : 0, bottom ? start : 0, bottom ? end : 0});
        }
        if (shadow > 0)
            setCardinals(c, w, frameExtents, XCB_ATOM_CARDINAL, std::vector<std::uint32_t>(4, state == "maximized" ? 0 : shadow));
        xcb_map_window(c, w);
        created.push_back(w);
    }
    xcb_flush(c);

    if (latePid) {
        // Wait until the window manager lists every window, then say whose they are.
        std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_atom_t clientList = atom(c, "_NET_CLIENT_LIST");
        auto allListed = [&] {
            xcb_get_property_reply_t* r = xcb_get_property_reply(
                c, xcb_get_property(c, 0, screen->root, clientList, XCB_ATOM_WINDOW, 0, 4096), nullptr);
            if (!r)
                return false;
            auto* list = static_cast<xcb_window_t*>(xcb_get_property_value(r));
            std::vector<xcb_window_t> listed(list, list + xcb_get_property_value_length(r) / 4);
            std::free(r);
            for (xcb_window_t w : created)
                if (std::find(listed.begin(), listed.end(), w) == listed.end())
                    return false;
            return true;
        };
        while (!allListed())
            if (xcb_generic_event_t* e = xcb_wait_for_event(c))
                std::free(e);
            else
                break;
        for (xcb_window_t w : created)
            setCardinals(c, w, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, {static_cast<std::uint32_t>(getpid())});
        xcb_flush(c);
    }

    // Grows each window whose steps are due; the time until the next one (-1: none).
    auto growDue = [&] {
        const Clock::time_point now = Clock::now();
        int wait = -1;
        for (auto& [w, g] : growing) {
            while (!g.due.empty() && g.due.front().first <= now) {
                const int grownHeight = g.due.front().second;
                g.due.erase(g.due.begin());
                g.hints[0] |= 16; // PMinSize
                g.hints[5] = static_cast<std::uint32_t>(std::max(minW, 1));
                g.hints[6] = static_cast<std::uint32_t>(grownHeight);
                setCardinals(c, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, g.hints);
                setCardinals(c, w, grownCount, XCB_ATOM_CARDINAL, {++g.grown});
                const std::uint32_t h = static_cast<std::uint32_t>(grownHeight);
                xcb_configure_window(c, w, XCB_CONFIG_WINDOW_HEIGHT, &h);
            }
            if (!g.due.empty()) {
                auto left = std::chrono::ceil<std::chrono::milliseconds>(g.due.front().first - now).count();
                wait = wait < 0 ? int(left) : std::min(wait, int(left));
            }
        }
        xcb_flush(c);
        return wait;
    };
    // The next event, or nothing when a growth step fell due first (or the connection ended).
    auto nextEvent = [&]() -> xcb_generic_event_t* {
        if (growing.empty())
            return xcb_wait_for_event(c);
        for (;;) {
            if (xcb_generic_event_t* e = xcb_poll_for_event(c))
                return e;
            if (xcb_connection_has_error(c))
                return nullptr;
            pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&p, 1, growDue());
            growDue();
        }
    };

    int open = windows;
    while (xcb_generic_event_t* e = nextEvent()) {
        if ((e->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
            auto* n = reinterpret_cast<xcb_configure_notify_event_t*>(e);
            if (auto g = growing.find(n->window); g != growing.end() && n->width != g->second.width) {
                // A new width: lay out again, and grow step by step from the height given.
                g->second.width = n->width;
                g->second.due.clear();
                for (const GrowthStep& step : growth)
                    g->second.due.emplace_back(Clock::now() + std::chrono::milliseconds(step.ms), n->height + step.px);
            }
        }
        if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && shadow > 0) {
            auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
            if (p->atom == netState) {
                usleep(150 * 1000); // busy drawing
                xcb_get_property_reply_t* r =
                    xcb_get_property_reply(c, xcb_get_property(c, 0, p->window, netState, XCB_ATOM_ATOM, 0, 32), nullptr);
                bool maximized = false;
                if (r) {
                    auto* states = static_cast<xcb_atom_t*>(xcb_get_property_value(r));
                    maximized = std::find(states, states + xcb_get_property_value_length(r) / 4, maximizedVert) !=
                                states + xcb_get_property_value_length(r) / 4;
                    std::free(r);
                }
                setCardinals(c, p->window, frameExtents, XCB_ATOM_CARDINAL, std::vector<std::uint32_t>(4, maximized ? 0 : shadow));
                xcb_flush(c);
            }
        }
        if (e->response_type == XCB_CONFIGURE_NOTIFY && ownBounds) {
            auto* n = reinterpret_cast<xcb_configure_notify_event_t*>(e);
            std::uint32_t size[] = {n->width, n->height};
            if (minW || minH)
                size[0] = std::max<std::uint32_t>(size[0], minW), size[1] = std::max<std::uint32_t>(size[1], minH);
            if (maxW && maxH)
                size[0] = std::min<std::uint32_t>(size[0], maxW), size[1] = std::min<std::uint32_t>(size[1], maxH);
            if (size[0] != n->width || size[1] != n->height) {
                xcb_configure_window(c, n->window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
                xcb_flush(c);
            }
        }
        if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
            if (m->type == protocols && m->data.data32[0] == deleteWindow) {
                xcb_destroy_window(c, m->window);
                xcb_flush(c);
                if (--open == 0) {
                    std::free(e);
                    break;
                }
            }
        }
        std::free(e);
    }
    xcb_disconnect(c);
    return 0;
}
