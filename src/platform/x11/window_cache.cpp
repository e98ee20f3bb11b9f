// What is known of the server: the event cache that keeps every read true, and the reads served
// from it (client list, stacking, window properties and geometry, monitors, struts).

#include "platform/x11/desktop.h"

#include <xcb/randr.h>

#include "platform/x11/x11_text.h"

#include <algorithm>
#include <iterator>

namespace panefit::x11 {

namespace {

// A window's outer rectangle in root pixels, its border included.
Rect outerRect(const xcb_get_geometry_reply_t& g, const xcb_translate_coordinates_reply_t& t)
{
    const double bw = g.border_width;
    return Rect(double(t.dst_x) - bw, double(t.dst_y) - bw, g.width + 2 * bw, g.height + 2 * bw);
}

// The 32-bit values of a property; none when it is missing or of another format.
std::vector<std::uint32_t> propertyValues(const XPtr<xcb_get_property_reply_t>& r)
{
    std::vector<std::uint32_t> v;
    if (r && r->format == 32) {
        auto* d = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
        v.assign(d, d + xcb_get_property_value_length(r.get()) / 4);
    }
    return v;
}

} // namespace

void Desktop::noteEvent(const xcb_generic_event_t& e)
{
    const Atoms& a = m_conn->atoms();
    std::uint8_t type = e.response_type & 0x7f;
    noteFlightEvent(e);
    if (m_randrFirstEvent && (type == m_randrFirstEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                              type == m_randrFirstEvent + XCB_RANDR_NOTIFY)) {
        m_monitorsCache.reset();
        m_rootSizeCache.reset();
        return;
    }
    auto allGeometry = [&] {
        for (auto& [w, info] : m_info)
            info.geometryKnown = false;
    };
    switch (type) {
    case XCB_PROPERTY_NOTIFY: {
        auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(e);
        if (p.window == m_conn->root()) {
            if (p.atom == a.NET_CLIENT_LIST) {
                m_clientListCache.reset();
                m_stackingCache.reset();
            } else if (p.atom == a.NET_CLIENT_LIST_STACKING) {
                m_stackingCache.reset();
            } else if (p.atom == a.NET_ACTIVE_WINDOW) {
                m_activeCache.reset();
            } else if (p.atom == a.NET_CURRENT_DESKTOP) {
                m_currentDesktopCache.reset();
                m_workAreaCache.reset();
            } else if (p.atom == a.NET_SUPPORTED || p.atom == a.NET_SUPPORTING_WM_CHECK) {
                // A window manager that starts after us, or replaces another, says what it
                // supports; read before the next write.
                m_supportedKnown = false;
            } else {
                // The work area and desktop geometry follow monitor changes.
                m_monitorsCache.reset();
                m_rootSizeCache.reset();
                m_workAreaCache.reset();
            }
        } else if (auto it = m_info.find(p.window); it != m_info.end()) {
            it->second.propertiesKnown = false;
        }
        if (p.atom == a.NET_WM_STATE)
            if (auto asked = m_stateAfterMove.find(p.window); asked != m_stateAfterMove.end())
                asked->second.changed = true;
        if ((p.atom == a.NET_WM_STRUT || p.atom == a.NET_WM_STRUT_PARTIAL) && m_topLevelsCache &&
            m_topLevelsCache->count(p.window))
            m_topLevelsCache.reset();
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        auto& c = reinterpret_cast<const xcb_configure_notify_event_t&>(e);
        if (c.window == m_syncWindow) {
            if (!(e.response_type & 0x80))
                barrierAnswered(c.x);
            break;
        }
        if (c.window == m_conn->root()) {
            m_monitorsCache.reset();
            m_rootSizeCache.reset();
        }
        allGeometry();
        // A window manager's own notice (synthetic) gives the client's place in root pixels, as
        // it stands once the manager has placed it. Managers report the border a client asked
        // for, not the one it has; only borderless reports are taken as they stand.
        if ((e.response_type & 0x80) && c.border_width == 0) {
            auto it = m_expected.find(c.window);
            if (it != m_expected.end() && it->second == Rect(c.x, c.y, c.width, c.height))
                m_matched.insert(c.window);
            // A frame the manager does not publish is measured by reading the client and its
            // frame together; the notice gives the client alone. Margins measured before it may
            // belong to a change the manager was still making (its frame resized, the client not
            // yet), and joined to the client's new size they make a frame that never was: such
            // a window is measured again at its next read.
            if (auto info = m_info.find(c.window); info != m_info.end() && info->second.exists &&
                (info->second.extentsGiven || !m_windowManagerPresent)) {
                info->second.client = Rect(c.x, c.y, c.width, c.height);
                info->second.geometryKnown = true;
            }
        }
        break;
    }
    case XCB_REPARENT_NOTIFY:
        // A client in a frame of another size now: measured again before it is read or written.
        if (auto info = m_info.find(reinterpret_cast<const xcb_reparent_notify_event_t&>(e).window); info != m_info.end())
            info->second.measuredDecorations.reset();
        [[fallthrough]];
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY:
        // The root's children came or went, or were shown or hidden: their panels with them.
        if (reinterpret_cast<const xcb_map_notify_event_t&>(e).event == m_conn->root())
            rootChildrenChanged();
        allGeometry();
        break;
    case XCB_CREATE_NOTIFY: {
        // A window is created unmapped: it reserves nothing until it is mapped, which sends its
        // own notice. Without a manager the list of windows is the root's children.
        auto& c = reinterpret_cast<const xcb_create_notify_event_t&>(e);
        if (c.parent == m_conn->root() && !m_windowManagerPresent)
            rootChildrenChanged();
        // The server may give a new window the id of one that went: whatever was known of the
        // old one (even that it was gone) is not this window's.
        if (c.parent == m_conn->root())
            forget(c.window);
        break;
    }
    case XCB_GRAVITY_NOTIFY:
        allGeometry();
        break;
    case XCB_DESTROY_NOTIFY: {
        // Frames and other windows come and go under the root; only a client's end matters here.
        auto& d = reinterpret_cast<const xcb_destroy_notify_event_t&>(e);
        if (d.event == m_conn->root()) {
            // A shown window is unmapped, with its own notice, before it is destroyed: one that
            // is not shown takes nothing from the work area, and the others stay as they are.
            bool hidden = m_windowManagerPresent && m_topLevelsCache;
            if (hidden)
                if (auto it = m_topLevelsCache->find(d.window); it != m_topLevelsCache->end()) {
                    hidden = !it->second.viewable;
                    if (hidden)
                        m_topLevelsCache->erase(it);
                }
            if (!hidden)
                rootChildrenChanged();
        }
        if (m_info.count(d.window)) {
            m_clientListCache.reset();
            m_stackingCache.reset();
        }
        forget(d.window);
        allGeometry();
        break;
    }
    default: break;
    }
}

void Desktop::refresh() { m_conn->drain(); }

void Desktop::forget(xcb_window_t w)
{
    // Elements handed out for the window name it alone: the id's next window gets new ones.
    if (m_handedOut.erase(w))
        ++m_generations[w];
    if (auto asked = m_stateAfterMove.find(w); asked != m_stateAfterMove.end()) {
        xcb_discard_reply(m_conn->raw(), asked->second.cookie.sequence);
        m_stateAfterMove.erase(asked);
    }
    m_info.erase(w);
    m_sizeSent.erase(w);
    m_pending.erase(w);
    if (m_flights.erase(w))
        landed(w);
    m_expected.erase(w);
    m_matched.erase(w);
    m_frameOriginAsked.erase(w);
    m_shadowOwed.erase(w);
    m_announced.erase(w);
}

Element Desktop::elementOf(xcb_window_t w) const
{
    m_handedOut.insert(w);
    const auto generation = m_generations.find(w);
    const std::uint64_t life = generation == m_generations.end() ? 0 : generation->second;
    return Element{(life << 32) | w};
}

std::optional<xcb_window_t> Desktop::windowOf(const Element& e) const
{
    const auto w = static_cast<xcb_window_t>(e.id & 0xffffffffu);
    const auto generation = m_generations.find(w);
    const std::uint64_t life = generation == m_generations.end() ? 0 : generation->second;
    if (w == 0 || (e.id >> 32) != life)
        return std::nullopt;
    return w;
}

void Desktop::rootChildrenChanged()
{
    m_topLevelsCache.reset();
    // Without a window manager the root's children are the client list.
    if (!m_windowManagerPresent) {
        m_clientListCache.reset();
        m_stackingCache.reset();
    }
}

void Desktop::loadProperties(const std::vector<xcb_window_t>& windows)
{
    refresh();
    xcb_connection_t* c = m_conn->raw();
    const Atoms& a = m_conn->atoms();
    const xcb_atom_t props[] = {a.NET_WM_PID,         a.NET_WM_STATE,  a.NET_WM_WINDOW_TYPE, XCB_ATOM_WM_TRANSIENT_FOR,
                                a.NET_WM_NAME,        XCB_ATOM_WM_NAME, XCB_ATOM_WM_CLASS,   a.NET_FRAME_EXTENTS,
                                a.NET_WM_DESKTOP,     a.NET_WM_STRUT_PARTIAL, a.NET_WM_STRUT, a.GTK_APPLICATION_ID,
                                XCB_ATOM_WM_NORMAL_HINTS, a.GTK_FRAME_EXTENTS};
    constexpr std::size_t count = std::size(props);
    struct Pending {
        xcb_window_t w;
        std::array<xcb_get_property_cookie_t, count> cookies;
    };
    std::vector<Pending> pending;
    std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    for (xcb_window_t w : windows) {
        WindowInfo& info = m_info[w];
        if (info.propertiesKnown)
            continue;
        if (!info.selected) {
            // First the mask, so that any change after these reads sends us an event.
            xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
            info.selected = true;
        }
        Pending p{w, {}};
        for (std::size_t i = 0; i < count; ++i)
            p.cookies[i] = xcb_get_property(c, 0, w, props[i], XCB_GET_PROPERTY_TYPE_ANY, 0, 16384);
        pending.push_back(p);
    }
    for (const Pending& p : pending) {
        std::array<XPtr<xcb_get_property_reply_t>, count> r;
        for (std::size_t i = 0; i < count; ++i)
            r[i].reset(xcb_get_property_reply(c, p.cookies[i], nullptr));
        WindowInfo& info = m_info[p.w];
        WindowInfo fresh;
        fresh.exists = r[0] != nullptr;
        // A window that is gone is asked again next time, its mask first: the id may name a new
        // window by then.
        fresh.selected = fresh.exists;
        fresh.propertiesKnown = fresh.exists;
        fresh.geometryKnown = info.geometryKnown;
        fresh.client = info.client;
        fresh.borderWidth = info.borderWidth;
        fresh.measuredDecorations = info.measuredDecorations;
        fresh.viewable = info.viewable;
        info = std::move(fresh);
        auto cardinals = [&](std::size_t i) {
            std::vector<std::uint32_t> v;
            if (r[i] && r[i]->format == 32) {
                auto* d = static_cast<const std::uint32_t*>(xcb_get_property_value(r[i].get()));
                v.assign(d, d + xcb_get_property_value_length(r[i].get()) / 4);
            }
            return v;
        };
        auto text = [&](std::size_t i) -> std::optional<std::string> {
            if (!r[i] || r[i]->format != 8 || r[i]->type == XCB_ATOM_NONE)
                return std::nullopt;
            return std::string(static_cast<const char*>(xcb_get_property_value(r[i].get())),
                               static_cast<std::size_t>(xcb_get_property_value_length(r[i].get())));
        };
        if (auto pid = cardinals(0); !pid.empty() && pid[0] != 0 && pid[0] <= 0x7fffffff)
            info.pid = static_cast<Pid>(pid[0]);
        for (std::uint32_t atom : cardinals(1))
            info.states.push_back(atom);
        if (auto type = cardinals(2); !type.empty())
            info.type = type[0];
        if (auto transient = cardinals(3); !transient.empty())
            info.transient = transient[0] != 0;
        auto encoding = [&](std::size_t i) {
            return r[i]->type == a.UTF8_STRING     ? TextEncoding::utf8
                   : r[i]->type == a.COMPOUND_TEXT ? TextEncoding::compoundText
                                                   : TextEncoding::latin1;
        };
        if (auto name = text(4); name && r[4]->type == a.UTF8_STRING)
            info.title = textToUtf8(*name, TextEncoding::utf8);
        else if (auto name = text(5))
            info.title = textToUtf8(*name, encoding(5));
        if (auto klass = text(6)) {
            std::string instance = klass->substr(0, klass->find('\0'));
            std::string rest = instance.size() < klass->size() ? klass->substr(instance.size() + 1) : std::string();
            info.wmClass = std::make_pair(latin1ToUtf8(instance), latin1ToUtf8(rest.substr(0, rest.find('\0'))));
        }
        info.extents.decorations = extentsFrom(cardinals(7));
        info.extentsGiven = cardinals(7).size() >= 4;
        info.extents.shadows = extentsFrom(cardinals(13));
        info.shadowsGiven = cardinals(13).size() >= 4;
        if (auto desk = cardinals(8); !desk.empty())
            info.desktop = desk[0];
        info.strutPartial = cardinals(9);
        info.strut = cardinals(10);
        if (auto id = text(11))
            info.applicationId = textToUtf8(*id, TextEncoding::utf8);
        info.normalHints = cardinals(12);
    }
}

void Desktop::loadGeometry(const std::vector<xcb_window_t>& windows)
{
    loadProperties(windows);
    readSupported();
    xcb_connection_t* c = m_conn->raw();
    const xcb_window_t root = m_conn->root();
    struct Pending {
        xcb_window_t w;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t translate;
        xcb_get_window_attributes_cookie_t attributes;
        std::optional<xcb_query_tree_cookie_t> tree;
    };
    std::vector<Pending> pending;
    for (xcb_window_t w : windows) {
        const WindowInfo& info = m_info[w];
        if (info.geometryKnown || !info.exists)
            continue;
        Pending p{w, xcb_get_geometry(c, w), xcb_translate_coordinates(c, w, root, 0, 0),
                  xcb_get_window_attributes(c, w), std::nullopt};
        // A manager that frames windows without saying how wide the frame is: ask where the
        // window sits in its frame.
        if (m_windowManagerPresent && !info.extentsGiven)
            p.tree = xcb_query_tree(c, w);
        pending.push_back(p);
    }
    std::vector<std::pair<xcb_window_t, xcb_window_t>> framed; // client, the frame it was reparented into
    for (const Pending& p : pending) {
        XPtr<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, p.geometry, nullptr));
        XPtr<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(c, p.translate, nullptr));
        XPtr<xcb_get_window_attributes_reply_t> at(xcb_get_window_attributes_reply(c, p.attributes, nullptr));
        XPtr<xcb_query_tree_reply_t> tree(p.tree ? xcb_query_tree_reply(c, *p.tree, nullptr) : nullptr);
        WindowInfo& info = m_info[p.w];
        if (!g || !t || !at) {
            info.exists = false;
            continue;
        }
        info.borderWidth = g->border_width;
        info.client = outerRect(*g, *t);
        info.viewable = at->map_state == XCB_MAP_STATE_VIEWABLE;
        info.geometryKnown = true;
        info.measuredDecorations.reset();
        if (tree && tree->parent != root && tree->parent != XCB_NONE)
            framed.emplace_back(p.w, tree->parent);
    }
    measureFrames(framed);
}

void Desktop::measureFrames(const std::vector<std::pair<xcb_window_t, xcb_window_t>>& framed)
{
    if (framed.empty())
        return;
    // The client and its frame are read together under a grab of the server: a manager that
    // is still carrying out a move (it configures the frame, then the client) cannot change
    // one between the two reads, which would make a frame as wide as the distance moved.
    xcb_connection_t* c = m_conn->raw();
    const xcb_window_t root = m_conn->root();
    struct Pair {
        xcb_window_t w;
        xcb_get_geometry_cookie_t clientGeometry, frameGeometry;
        xcb_translate_coordinates_cookie_t clientAt, frameAt;
    };
    std::vector<Pair> pairs;
    xcb_grab_server(c);
    for (const auto& [w, frame] : framed)
        pairs.push_back({w, xcb_get_geometry(c, w), xcb_get_geometry(c, frame), xcb_translate_coordinates(c, w, root, 0, 0),
                         xcb_translate_coordinates(c, frame, root, 0, 0)});
    xcb_ungrab_server(c);
    xcb_flush(c);
    for (const Pair& p : pairs) {
        XPtr<xcb_get_geometry_reply_t> cg(xcb_get_geometry_reply(c, p.clientGeometry, nullptr));
        XPtr<xcb_get_geometry_reply_t> fg(xcb_get_geometry_reply(c, p.frameGeometry, nullptr));
        XPtr<xcb_translate_coordinates_reply_t> ct(xcb_translate_coordinates_reply(c, p.clientAt, nullptr));
        XPtr<xcb_translate_coordinates_reply_t> ft(xcb_translate_coordinates_reply(c, p.frameAt, nullptr));
        if (!cg || !fg || !ct || !ft)
            continue;
        WindowInfo& info = m_info[p.w];
        info.borderWidth = cg->border_width;
        info.client = outerRect(*cg, *ct);
        info.measuredDecorations = measuredExtents(info.client, outerRect(*fg, *ft));
    }
}

FrameExtents Desktop::extentsOf(const WindowInfo& info)
{
    FrameExtents e = info.extents;
    if (!info.extentsGiven && info.measuredDecorations)
        e.decorations = *info.measuredDecorations;
    return e;
}

Desktop::WindowInfo& Desktop::properties(xcb_window_t w)
{
    loadProperties({w});
    return m_info[w];
}

std::vector<xcb_window_t> Desktop::clientList()
{
    refresh();
    if (!m_clientListCache) {
        auto list = m_conn->cardinals(m_conn->root(), m_conn->atoms().NET_CLIENT_LIST, XCB_ATOM_WINDOW, 16384);
        if (list) {
            m_clientListCache = std::vector<xcb_window_t>(list->begin(), list->end());
        } else if (readSupported(); !m_windowManagerPresent) {
            // Without a window manager the windows are the root's own shown children, bottom
            // to top; menus and tooltips (override-redirect) are not windows of that kind.
            std::vector<xcb_window_t> shown;
            for (const auto& [w, t] : topLevels())
                if (t.viewable && !t.overrideRedirect && !t.inputOnly)
                    shown.push_back(w);
            m_clientListCache = std::move(shown);
        } else {
            m_clientListCache = std::vector<xcb_window_t>{};
        }
    }
    return *m_clientListCache;
}

std::vector<xcb_window_t> Desktop::stackingList()
{
    refresh();
    if (!m_stackingCache) {
        auto list =
            m_conn->cardinals(m_conn->root(), m_conn->atoms().NET_CLIENT_LIST_STACKING, XCB_ATOM_WINDOW, 16384);
        if (list)
            m_stackingCache = std::vector<xcb_window_t>(list->begin(), list->end());
        else
            return clientList();
    }
    return *m_stackingCache;
}

bool Desktop::isClient(xcb_window_t w)
{
    auto listed = [&] {
        auto list = clientList();
        return std::find(list.begin(), list.end(), w) != list.end();
    };
    if (listed())
        return true;
    // The caller may know of the window from elsewhere (another connection, an element handed
    // over) before the manager's notice of the new list has reached us: ask the server once.
    m_clientListCache.reset();
    return listed();
}

bool Desktop::windowExists(xcb_window_t w)
{
    if (w == 0)
        return false;
    if (isClient(w))
        return properties(w).exists;
    XPtr<xcb_get_window_attributes_reply_t> r(
        xcb_get_window_attributes_reply(m_conn->raw(), xcb_get_window_attributes(m_conn->raw(), w), nullptr));
    return r != nullptr;
}

std::optional<Pid> Desktop::pidOf(xcb_window_t w)
{
    const WindowInfo& info = properties(w);
    return info.exists ? info.pid : std::nullopt;
}

std::optional<xcb_window_t> Desktop::activeWindow()
{
    refresh();
    readSupported();
    if (!m_windowManagerPresent)
        return focusedTopLevel();
    if (!m_activeCache) {
        auto v = m_conn->cardinals(m_conn->root(), m_conn->atoms().NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW, 1);
        m_activeCache = (!v || v->empty() || (*v)[0] == 0) ? std::nullopt : std::optional<xcb_window_t>((*v)[0]);
    }
    return *m_activeCache;
}

std::optional<xcb_window_t> Desktop::focusedTopLevel()
{
    // No window manager names the active window: the window that holds the keyboard focus is
    // it, or, while the focus follows the pointer, the window under the pointer. Either may be
    // a child of the window that counts, which is the root's child that holds it.
    xcb_connection_t* c = m_conn->raw();
    const xcb_window_t root = m_conn->root();
    XPtr<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!focus || focus->focus == XCB_NONE)
        return std::nullopt;
    xcb_window_t w = focus->focus;
    if (w == XCB_INPUT_FOCUS_POINTER_ROOT || w == root) {
        XPtr<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr));
        if (!pointer || pointer->child == XCB_NONE)
            return std::nullopt;
        w = pointer->child;
    }
    for (int depth = 0; depth < 64; ++depth) {
        XPtr<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
        if (!tree)
            return std::nullopt;
        if (tree->parent == root)
            break;
        w = tree->parent;
    }
    return isClient(w) ? std::optional<xcb_window_t>(w) : std::nullopt;
}

std::optional<std::uint32_t> Desktop::currentDesktop()
{
    refresh();
    if (!m_currentDesktopCache) {
        auto v = m_conn->cardinals(m_conn->root(), m_conn->atoms().NET_CURRENT_DESKTOP, XCB_ATOM_CARDINAL, 1);
        m_currentDesktopCache = (!v || v->empty()) ? std::nullopt : std::optional<std::uint32_t>((*v)[0]);
    }
    return *m_currentDesktopCache;
}

Size Desktop::rootSize()
{
    refresh();
    if (!m_rootSizeCache) {
        xcb_connection_t* c = m_conn->raw();
        XPtr<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, m_conn->root()), nullptr));
        m_rootSizeCache = g ? Size{double(g->width), double(g->height)} : Size{};
    }
    return *m_rootSizeCache;
}

std::vector<Monitor> Desktop::monitors()
{
    refresh();
    if (m_monitorsCache)
        return *m_monitorsCache;
   
    xcb_connection_t* c = m_conn->raw();
    std::vector<Monitor> out;
    XPtr<xcb_randr_get_monitors_reply_t> r(
        m_randrFirstEvent ? xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, m_conn->root(), 1), nullptr)
                          : nullptr);
    if (r) {
        for (auto it = xcb_randr_get_monitors_monitors_iterator(r.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
            const xcb_randr_monitor_info_t* m = it.data;
            Monitor mon;
            mon.frame = Rect(m->x, m->y, m->width, m->height);
            mon.primary = m->primary != 0;
            mon.id = m->name;
            const xcb_randr_output_t* outputs = xcb_randr_monitor_info_outputs(m);
            int outputCount = xcb_randr_monitor_info_outputs_length(m);
            std::optional<std::string> edidName;
            if (outputCount > 0) {
                mon.id = outputs[0];
                XPtr<xcb_randr_get_output_property_reply_t> edid(xcb_randr_get_output_property_reply(
                    c,
                    xcb_randr_get_output_property(c, outputs[0], m_conn->atoms().EDID, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                                  256, 0, 0),
                    nullptr));
                if (edid && edid->format == 8) {
                    auto* data = xcb_randr_get_output_property_data(edid.get());
                    int n = xcb_randr_get_output_property_data_length(edid.get());
                    edidName = edidMonitorName(std::vector<std::uint8_t>(data, data + n));
                }
            }
            // Names given with xrandr --setmonitor are whatever bytes the user typed.
            mon.name = edidName ? *edidName : textToUtf8(m_conn->atomName(m->name), TextEncoding::utf8);
            out.push_back(std::move(mon));
        }
    }
    if (out.empty()) {
        Size root = rootSize();
        if (root.width > 0)
            out.push_back(Monitor{"screen", 0, Rect(0, 0, root.width, root.height), true});
    }
    m_monitorsCache = out;
    return out;
}

Point Desktop::origin() { return primaryOrigin(monitors()); }

namespace {

std::vector<Strut> strutsOf(const std::vector<std::uint32_t>& partial, const std::vector<std::uint32_t>& strut, Size root)
{
    if (partial.size() >= 12) {
        std::array<std::uint32_t, 12> v;
        std::copy(partial.begin(), partial.begin() + 12, v.begin());
        return strutAreas(v, root.width, root.height);
    }
    if (strut.size() >= 4)
        return strutAreas(std::array<std::uint32_t, 4>{strut[0], strut[1], strut[2], strut[3]}, root.width,
                          root.height);
    return {};
}

} // namespace

const std::map<xcb_window_t, Desktop::TopLevel>& Desktop::topLevels()
{
    refresh();
    if (m_topLevelsCache)
        return *m_topLevelsCache;
    xcb_connection_t* c = m_conn->raw();
    const Atoms& a = m_conn->atoms();
    std::map<xcb_window_t, TopLevel> out;
    XPtr<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, m_conn->root()), nullptr));
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        int count = xcb_query_tree_children_length(tree.get());
        struct Pending {
            xcb_window_t w;
            xcb_get_window_attributes_cookie_t attributes;
            xcb_get_property_cookie_t partial, strut;
            xcb_get_geometry_cookie_t geometry;
        };
        std::vector<Pending> pending;
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        for (int i = 0; i < count; ++i) {
            xcb_window_t w = children[i];
            if (w == m_syncWindow)
                continue;
            // First the mask, so a strut set after these reads sends us a notice. A client's
            // own mask (it has more) stays as it is.
            auto info = m_info.find(w);
            if (info == m_info.end() || !info->second.selected)
                xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
            pending.push_back({w, xcb_get_window_attributes(c, w),
                               xcb_get_property(c, 0, w, a.NET_WM_STRUT_PARTIAL, XCB_ATOM_CARDINAL, 0, 12),
                               xcb_get_property(c, 0, w, a.NET_WM_STRUT, XCB_ATOM_CARDINAL, 0, 4),
                               xcb_get_geometry(c, w)});
        }
        for (const Pending& p : pending) {
            XPtr<xcb_get_window_attributes_reply_t> at(xcb_get_window_attributes_reply(c, p.attributes, nullptr));
            XPtr<xcb_get_property_reply_t> partial(xcb_get_property_reply(c, p.partial, nullptr));
            XPtr<xcb_get_property_reply_t> strut(xcb_get_property_reply(c, p.strut, nullptr));
            XPtr<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, p.geometry, nullptr));
            if (!at || !geometry)
                continue; // gone meanwhile
            TopLevel t;
            t.viewable = at->map_state == XCB_MAP_STATE_VIEWABLE;
            t.overrideRedirect = at->override_redirect != 0;
            t.inputOnly = at->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
            t.strutPartial = propertyValues(partial);
            t.strut = propertyValues(strut);
            t.frame = Rect(geometry->x, geometry->y, geometry->width + 2.0 * geometry->border_width,
                           geometry->height + 2.0 * geometry->border_width);
            out.emplace(p.w, std::move(t));
        }
        addFramedDocks(out);
    }
    m_topLevelsCache = std::move(out);
    return *m_topLevelsCache;
}

void Desktop::addFramedDocks(std::map<xcb_window_t, TopLevel>& out)
{
    // Some managers put the docks they keep into frames of their own and list them nowhere (a
    // tiling manager's bar, a taskbar inside its own frame): up to two levels down, the windows
    // that reserve an edge count too. Such frames may be override-redirect.
    readSupported();
    if (!m_windowManagerPresent)
        return;
    xcb_connection_t* c = m_conn->raw();
    const Atoms& a = m_conn->atoms();
    std::vector<xcb_window_t> parents;
    for (const auto& [w, t] : out)
        if (t.viewable && !t.inputOnly)
            parents.push_back(w);
    constexpr int depth = 2;
    for (int level = 0; level < depth && !parents.empty(); ++level) {
        std::vector<xcb_query_tree_cookie_t> trees;
        for (xcb_window_t w : parents)
            trees.push_back(xcb_query_tree(c, w));
        struct Pending {
            xcb_window_t w;
            xcb_get_window_attributes_cookie_t attributes;
            xcb_get_property_cookie_t partial, strut;
            xcb_get_geometry_cookie_t geometry;
            xcb_translate_coordinates_cookie_t translate;
        };
        std::vector<Pending> pending;
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        for (xcb_query_tree_cookie_t cookie : trees) {
            XPtr<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, cookie, nullptr));
            if (!tree)
                continue;
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
                const xcb_window_t w = children[i];
                auto info = m_info.find(w);
                if (info != m_info.end() && info->second.selected)
                    continue; // a client: its struts are counted with the clients
                xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
                pending.push_back({w, xcb_get_window_attributes(c, w),
                                   xcb_get_property(c, 0, w, a.NET_WM_STRUT_PARTIAL, XCB_ATOM_CARDINAL, 0, 12),
                                   xcb_get_property(c, 0, w, a.NET_WM_STRUT, XCB_ATOM_CARDINAL, 0, 4),
                                   xcb_get_geometry(c, w), xcb_translate_coordinates(c, w, m_conn->root(), 0, 0)});
            }
        }
        parents.clear();
        for (const Pending& p : pending) {
            XPtr<xcb_get_window_attributes_reply_t> at(xcb_get_window_attributes_reply(c, p.attributes, nullptr));
            XPtr<xcb_get_property_reply_t> partial(xcb_get_property_reply(c, p.partial, nullptr));
            XPtr<xcb_get_property_reply_t> strut(xcb_get_property_reply(c, p.strut, nullptr));
            XPtr<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, p.geometry, nullptr));
            XPtr<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(c, p.translate, nullptr));
            if (!at || !g || !t || at->map_state != XCB_MAP_STATE_VIEWABLE || at->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
                continue;
            parents.push_back(p.w);
            TopLevel dock;
            dock.viewable = true;
            dock.strutPartial = propertyValues(partial);
            dock.strut = propertyValues(strut);
            if (dock.strutPartial.empty() && dock.strut.empty())
                continue;
            dock.frame = outerRect(*g, *t);
            out.emplace(p.w, std::move(dock));
        }
    }
}

std::optional<Rect> Desktop::workArea()
{
    refresh();
    if (!m_workAreaCache) {
        auto v = m_conn->cardinals(m_conn->root(), m_conn->atoms().NET_WORKAREA, XCB_ATOM_CARDINAL, 4096);
        m_workAreaCache = v ? workAreaOf(*v, currentDesktop().value_or(0)) : std::nullopt;
    }
    return *m_workAreaCache;
}

std::vector<Strut> Desktop::struts()
{
    auto clients = clientList();
    loadProperties(clients);
    Size root = rootSize();
    std::vector<Strut> out;
    for (xcb_window_t w : clients) {
        const WindowInfo& info = m_info[w];
        auto areas = strutsOf(info.strutPartial, info.strut, root);
        out.insert(out.end(), areas.begin(), areas.end());
    }
    // Panels the manager does not list (a taskbar it runs itself, a dock it leaves alone) are
    // mapped children of the root; a listed client that is one is counted above already.
    for (const auto& [w, t] : topLevels()) {
        if (!t.viewable || std::find(clients.begin(), clients.end(), w) != clients.end())
            continue;
        auto areas = strutsOf(t.strutPartial, t.strut, root);
        out.insert(out.end(), areas.begin(), areas.end());
    }
    return out;
}

Reservations Desktop::reservations()
{
    Reservations r;
    r.struts = struts();
    r.workArea = workArea();
    r.root = rootSize();
    const auto clients = clientList();
    auto addDocks = [&](const std::vector<std::uint32_t>& partial, const std::vector<std::uint32_t>& strut,
                        const Rect& frame) {
        const auto& v = partial.size() >= 4 ? partial : strut;
        for (std::size_t i = 0; i < 4 && i < v.size(); ++i)
            if (v[i] > 0)
                r.docks.push_back({static_cast<Strut::Edge>(i), frame});
    };
    // Only the clients that reserve an edge (struts() read their properties) need their place.
    std::vector<xcb_window_t> holders;
    for (xcb_window_t w : clients)
        if (!m_info[w].strutPartial.empty() || !m_info[w].strut.empty())
            holders.push_back(w);
    loadGeometry(holders);
    for (xcb_window_t w : holders) {
        const WindowInfo& info = m_info[w];
        if (info.geometryKnown && info.viewable)
            addDocks(info.strutPartial, info.strut, info.client);
    }
    for (const auto& [w, t] : topLevels()) {
        if (!t.viewable || t.inputOnly || std::find(clients.begin(), clients.end(), w) != clients.end())
            continue;
        addDocks(t.strutPartial, t.strut, t.frame);
        r.panels.push_back(t.frame);
    }
    return r;
}

std::optional<Rect> Desktop::rootFrame(xcb_window_t w)
{
    loadGeometry({w});
    const WindowInfo& info = m_info[w];
    if (!info.exists || !info.geometryKnown)
        return std::nullopt;
    return visibleFrame(info.client, extentsOf(info));
}

std::optional<std::vector<xcb_atom_t>> Desktop::states(xcb_window_t w)
{
    if (!isClient(w) && !windowExists(w))
        return std::nullopt;
    const WindowInfo& info = properties(w);
    if (!info.exists)
        return std::nullopt;
    return info.states;
}

std::optional<xcb_atom_t> Desktop::windowType(xcb_window_t w) { return properties(w).type; }

bool Desktop::hasTransientFor(xcb_window_t w) { return properties(w).transient; }

std::optional<std::string> Desktop::title(xcb_window_t w) { return properties(w).title; }

std::optional<std::pair<std::string, std::string>> Desktop::wmClass(xcb_window_t w) { return properties(w).wmClass; }

} // namespace panefit::x11
