#include "platform/x11/desktop.h"

#include "platform/x11/size_hints.h"
#include "platform/x11/x11_text.h"

#include <xcb/randr.h>
// xkb.h names a member `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace panefit::x11 {

namespace {

constexpr std::uint32_t sourcePager = 2; // EWMH source indication: a pager or tool acting for the user
constexpr std::uint32_t gravityNorthWest = 1;

bool contains(const std::vector<xcb_atom_t>& list, xcb_atom_t a)
{
    return std::find(list.begin(), list.end(), a) != list.end();
}

} // namespace

std::unique_ptr<Desktop> Desktop::open(Scheduler& scheduler, Clock& clock, const std::string& display,
                                       std::string* error)
{
    auto conn = Connection::open(display, error);
    if (!conn)
        return nullptr;
    return std::unique_ptr<Desktop>(new Desktop(std::move(conn), scheduler, clock));
}

Desktop::Desktop(std::unique_ptr<Connection> conn, Scheduler& scheduler, Clock& clock)
    : m_conn(std::move(conn)), m_scheduler(scheduler), m_clock(clock)
{
    xcb_connection_t* c = m_conn->raw();

    m_conn->onArrival = [this](const xcb_generic_event_t& e) { noteEvent(e); };
    std::uint32_t rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, m_conn->root(), XCB_CW_EVENT_MASK, &rootMask);

    XPtr<xcb_randr_query_version_reply_t> randr(
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    if (randr) {
        m_randrFirstEvent = m_conn->firstEvent(&xcb_randr_id);
        xcb_randr_select_input(c, m_conn->root(),
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE | XCB_RANDR_NOTIFY_MASK_RESOURCE_CHANGE);
    }

    readSupported();

    // A window of our own, never mapped, whose frame extents the window manager sets on request:
    // its answer tells that every message sent before has been handled.
    m_syncWindow = xcb_generate_id(c);
    std::uint32_t syncMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_syncWindow, m_conn->root(), -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &syncMask);

    m_keySymbols.reset(xcb_key_symbols_alloc(c));
    readModifierMapping();

    // Held keys then repeat as presses without releases, which the hot keys filter out.
    XPtr<xcb_xkb_use_extension_reply_t> xkb(
        xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr));
    if (xkb && xkb->supported) {
        XPtr<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(
            c,
            xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                     XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
            nullptr));
        m_detectableRepeat = flags && (flags->value & XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT);
        // A client that uses XKB no longer gets the core MappingNotify for keymap changes (nor
        // ever for a new keyboard layout), so XKB itself is asked to tell.
        m_xkbFirstEvent = m_conn->firstEvent(&xcb_xkb_id);
        constexpr std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
        constexpr std::uint16_t parts =
            XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP;
        const xcb_xkb_select_events_details_t noDetails{};
        xcb_xkb_select_events_aux(c, XCB_XKB_ID_USE_CORE_KBD, events, 0, events, parts, parts, &noDetails);
    }

    m_knownClients = clientList();
    loadProperties(m_knownClients);
    for (const RunningApp& app : runningApps())
        m_knownApps[app.pid] = app;
    m_conn->sync();
    if (m_conn->drain())
        scheduleDispatch();
}

Desktop::~Desktop()
{
    *m_alive = false;
    if (m_conn->alive()) {
        flushWrites();
        for (const auto& [id, g] : m_grabs)
            if (g.active)
                ungrab(g);
        xcb_destroy_window(m_conn->raw(), m_syncWindow);
        m_conn->sync();
    }
    // The connection outlives this object's other members; it must not report to them.
    m_conn->onArrival = nullptr;
}

PlatformServices Desktop::services()
{
    return PlatformServices{m_displays, m_trust, m_windows, m_workspace, m_windowList, m_tools};
}

void Desktop::scheduleDispatch()
{
    if (m_dispatchScheduled)
        return;
    m_dispatchScheduled = true;
    std::weak_ptr<bool> alive = m_alive;
    m_scheduler.schedule(Duration::zero(), [this, alive] {
        if (alive.lock())
            processPendingEvents();
    });
}

void Desktop::processPendingEvents()
{
    m_dispatchScheduled = false;
    if (!m_conn->alive())
        return;
    flushWrites();
    auto events = m_conn->takeEvents();
    bool displaysChanged = false;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        std::uint8_t type = e->response_type & 0x7f;
        // Without detectable auto-repeat a held key repeats as a release and a press at the same
        // instant: neither is a new press.
        if (!m_detectableRepeat && type == XCB_KEY_RELEASE && i + 1 < events.size() &&
            (events[i + 1]->response_type & 0x7f) == XCB_KEY_PRESS) {
            auto& release = reinterpret_cast<const xcb_key_release_event_t&>(*e);
            auto& press = reinterpret_cast<const xcb_key_press_event_t&>(*events[i + 1]);
            if (release.detail == press.detail && release.time == press.time) {
                ++i;
                continue;
            }
        }
        if (m_randrFirstEvent && (type == m_randrFirstEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                                  type == m_randrFirstEvent + XCB_RANDR_NOTIFY)) {
            displaysChanged = true;
            continue;
        }
        if (type == XCB_PROPERTY_NOTIFY) {
            auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e.get());
            if (p->window == m_conn->root() && p->atom == m_conn->atoms().NET_WORKAREA)
                displaysChanged = true;
        }
        handle(*e);
    }
    if (m_keyboardChanged) {
        m_keyboardChanged = false;
        keyboardChanged();
    }
    if (displaysChanged) {
        auto observers = m_displayObservers;
        for (auto& [id, handler] : observers)
            if (m_displayObservers.count(id))
                handler();
    }
    m_entries.reapChildren();
    // Replies waited for above may have brought events with them.
    if (m_conn->drain())
        scheduleDispatch();
}

void Desktop::readSupported()
{
    if (m_supportedKnown)
        return;
    m_supportedKnown = true;
    const Atoms& a = m_conn->atoms();
    auto supported = m_conn->supported();
    m_barrierSupported = contains(supported, a.NET_REQUEST_FRAME_EXTENTS);
    m_moveResizeSupported = contains(supported, a.NET_MOVERESIZE_WINDOW);
    m_restackSupported = contains(supported, a.NET_RESTACK_WINDOW);
}

void Desktop::handle(const xcb_generic_event_t& e)
{
    switch (e.response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(e);
        if (p.window == m_conn->root() && p.atom == m_conn->atoms().NET_CLIENT_LIST)
            clientListChanged();
        break;
    }
    case XCB_KEY_PRESS: keyEvent(e, true); break;
    case XCB_KEY_RELEASE: keyEvent(e, false); break;
    case XCB_MAPPING_NOTIFY: {
        // Handled once after the batch: one change may arrive both as this and as XKB's notice.
        auto& m = reinterpret_cast<const xcb_mapping_notify_event_t&>(e);
        if (m.request == XCB_MAPPING_KEYBOARD || m.request == XCB_MAPPING_MODIFIER)
            m_keyboardChanged = true;
        break;
    }
    default:
        if (m_xkbFirstEvent && (e.response_type & 0x7f) == m_xkbFirstEvent) {
            auto& x = reinterpret_cast<const xcb_xkb_map_notify_event_t&>(e);
            if (x.xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || x.xkbType == XCB_XKB_MAP_NOTIFY)
                m_keyboardChanged = true;
        }
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Reads

void Desktop::noteEvent(const xcb_generic_event_t& e)
{
    const Atoms& a = m_conn->atoms();
    std::uint8_t type = e.response_type & 0x7f;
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
        if (p.window == m_syncWindow) {
            if (p.atom == a.NET_FRAME_EXTENTS)
                ++m_barriersAnswered;
        } else if (p.window == m_conn->root()) {
            if (p.atom == a.NET_CLIENT_LIST) {
                m_clientListCache.reset();
                m_stackingCache.reset();
            } else if (p.atom == a.NET_CLIENT_LIST_STACKING) {
                m_stackingCache.reset();
            } else if (p.atom == a.NET_ACTIVE_WINDOW) {
                m_activeCache.reset();
            } else if (p.atom == a.NET_CURRENT_DESKTOP) {
                m_currentDesktopCache.reset();
            } else if (p.atom == a.NET_SUPPORTED) {
                // A window manager that starts after us, or replaces another, says what it
                // supports; read before the next write.
                m_supportedKnown = false;
            } else {
                // The work area and desktop geometry follow monitor changes.
                m_monitorsCache.reset();
                m_rootSizeCache.reset();
            }
        } else if (auto it = m_info.find(p.window); it != m_info.end()) {
            it->second.propertiesKnown = false;
        }
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        auto& c = reinterpret_cast<const xcb_configure_notify_event_t&>(e);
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
            if (auto info = m_info.find(c.window); info != m_info.end() && info->second.exists) {
                info->second.client = Rect(c.x, c.y, c.width, c.height);
                info->second.geometryKnown = true;
            }
        }
        break;
    }
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY:
    case XCB_REPARENT_NOTIFY:
    case XCB_GRAVITY_NOTIFY:
        allGeometry();
        break;
    case XCB_DESTROY_NOTIFY: {
        // Frames and other windows come and go under the root; only a client's end matters here.
        auto& d = reinterpret_cast<const xcb_destroy_notify_event_t&>(e);
        if (m_info.erase(d.window)) {
            m_clientListCache.reset();
            m_stackingCache.reset();
        }
        allGeometry();
        break;
    }
    default: break;
    }
}

void Desktop::refresh() { m_conn->drain(); }

void Desktop::loadProperties(const std::vector<xcb_window_t>& windows)
{
    refresh();
    xcb_connection_t* c = m_conn->raw();
    const Atoms& a = m_conn->atoms();
    const xcb_atom_t props[] = {a.NET_WM_PID,         a.NET_WM_STATE,  a.NET_WM_WINDOW_TYPE, XCB_ATOM_WM_TRANSIENT_FOR,
                                a.NET_WM_NAME,        XCB_ATOM_WM_NAME, XCB_ATOM_WM_CLASS,   a.NET_FRAME_EXTENTS,
                                a.NET_WM_DESKTOP,     a.NET_WM_STRUT_PARTIAL, a.NET_WM_STRUT, a.GTK_APPLICATION_ID,
                                XCB_ATOM_WM_NORMAL_HINTS};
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
        info = WindowInfo{true, true, info.geometryKnown, r[0] != nullptr, {}, {}, {}, false, {}, {}, {}, {}, {}, {}, {},
                          {}, info.client, info.viewable};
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
        if (auto name = text(4); name && r[4]->type == a.UTF8_STRING) {
            info.title = name;
        } else if (auto name = text(5)) {
            if (r[5]->type == a.UTF8_STRING)
                info.title = name;
            else if (r[5]->type == a.COMPOUND_TEXT)
                info.title = compoundTextToUtf8(*name);
            else
                info.title = latin1ToUtf8(*name);
        }
        if (auto klass = text(6)) {
            std::string instance = klass->substr(0, klass->find('\0'));
            std::string rest = instance.size() < klass->size() ? klass->substr(instance.size() + 1) : std::string();
            info.wmClass = std::make_pair(latin1ToUtf8(instance), latin1ToUtf8(rest.substr(0, rest.find('\0'))));
        }
        if (auto ext = cardinals(7); ext.size() >= 4)
            std::copy(ext.begin(), ext.begin() + 4, info.extents.begin());
        if (auto desk = cardinals(8); !desk.empty())
            info.desktop = desk[0];
        info.strutPartial = cardinals(9);
        info.strut = cardinals(10);
        info.applicationId = text(11);
        info.normalHints = cardinals(12);
    }
}

void Desktop::loadGeometry(const std::vector<xcb_window_t>& windows)
{
    loadProperties(windows);
    xcb_connection_t* c = m_conn->raw();
    struct Pending {
        xcb_window_t w;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t translate;
        xcb_get_window_attributes_cookie_t attributes;
    };
    std::vector<Pending> pending;
    for (xcb_window_t w : windows) {
        const WindowInfo& info = m_info[w];
        if (info.geometryKnown || !info.exists)
            continue;
        pending.push_back({w, xcb_get_geometry(c, w), xcb_translate_coordinates(c, w, m_conn->root(), 0, 0),
                           xcb_get_window_attributes(c, w)});
    }
    for (const Pending& p : pending) {
        XPtr<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, p.geometry, nullptr));
        XPtr<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(c, p.translate, nullptr));
        XPtr<xcb_get_window_attributes_reply_t> at(xcb_get_window_attributes_reply(c, p.attributes, nullptr));
        WindowInfo& info = m_info[p.w];
        if (!g || !t || !at) {
            info.exists = false;
            continue;
        }
        double bw = g->border_width;
        info.client = Rect(double(t->dst_x) - bw, double(t->dst_y) - bw, g->width + 2 * bw, g->height + 2 * bw);
        info.viewable = at->map_state == XCB_MAP_STATE_VIEWABLE;
        info.geometryKnown = true;
    }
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
        m_clientListCache = list ? std::vector<xcb_window_t>(list->begin(), list->end()) : std::vector<xcb_window_t>{};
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
    auto list = clientList();
    return std::find(list.begin(), list.end(), w) != list.end();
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
    if (!m_activeCache) {
        auto v = m_conn->cardinals(m_conn->root(), m_conn->atoms().NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW, 1);
        m_activeCache = (!v || v->empty() || (*v)[0] == 0) ? std::nullopt : std::optional<xcb_window_t>((*v)[0]);
    }
    return *m_activeCache;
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
            mon.name = edidName ? *edidName : m_conn->atomName(m->name);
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

std::vector<Strut> Desktop::struts()
{
    auto clients = clientList();
    loadProperties(clients);
    Size root = rootSize();
    std::vector<Strut> out;
    for (xcb_window_t w : clients) {
        const WindowInfo& info = m_info[w];
        std::vector<Strut> areas;
        if (info.strutPartial.size() >= 12) {
            std::array<std::uint32_t, 12> v;
            std::copy(info.strutPartial.begin(), info.strutPartial.begin() + 12, v.begin());
            areas = strutAreas(v, root.width, root.height);
        } else if (info.strut.size() >= 4) {
            areas = strutAreas(std::array<std::uint32_t, 4>{info.strut[0], info.strut[1], info.strut[2], info.strut[3]},
                               root.width, root.height);
        }
        out.insert(out.end(), areas.begin(), areas.end());
    }
    return out;
}

std::optional<Rect> Desktop::rootFrame(xcb_window_t w)
{
    loadGeometry({w});
    const WindowInfo& info = m_info[w];
    if (!info.exists || !info.geometryKnown)
        return std::nullopt;
    const auto& e = info.extents;
    return Rect(info.client.x - e[0], info.client.y - e[2], info.client.width + e[0] + e[1],
                info.client.height + e[2] + e[3]);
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

// ---------------------------------------------------------------------------------------------
// Writes

AXError Desktop::queueMove(xcb_window_t w, PendingMove change)
{
    if (!m_conn->alive())
        return ax::cannotComplete;
    if (!isClient(w))
        return ax::invalidElement;
    PendingMove& p = m_pending[w];
    if (change.x)
        p.x = change.x;
    if (change.y)
        p.y = change.y;
    if (change.width)
        p.width = change.width;
    if (change.height)
        p.height = change.height;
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
}

void Desktop::sendMove(xcb_window_t w, const PendingMove& m)
{
    const Atoms& a = m_conn->atoms();
    auto st = states(w);
    if (!st)
        return;
    // A maximized window ignores moves, and its frame extents change when it leaves that state.
    if (contains(*st, a.NET_WM_STATE_MAXIMIZED_VERT) || contains(*st, a.NET_WM_STATE_MAXIMIZED_HORZ)) {
        m_conn->sendRootMessage(w, a.NET_WM_STATE, 0 /* remove */, a.NET_WM_STATE_MAXIMIZED_VERT,
                                a.NET_WM_STATE_MAXIMIZED_HORZ, sourcePager);
        windowManagerBarrier();
    }
    const auto& ext = properties(w).extents;
    std::uint32_t l = ext[0], r = ext[1], t = ext[2], b = ext[3];
    Point o = origin();

    std::uint32_t flags = gravityNorthWest | (sourcePager << 12);
    std::int32_t x = 0, y = 0, width = 1, height = 1;
    if (m.x) {
        x = static_cast<std::int32_t>(*m.x + o.x);
        flags |= 1u << 8;
    }
    if (m.y) {
        y = static_cast<std::int32_t>(*m.y + o.y);
        flags |= 1u << 9;
    }
    if (m.width) {
        width = std::max<std::int32_t>(1, static_cast<std::int32_t>(*m.width) - std::int32_t(l + r));
        flags |= 1u << 10;
    }
    if (m.height) {
        height = std::max<std::int32_t>(1, static_cast<std::int32_t>(*m.height) - std::int32_t(t + b));
        flags |= 1u << 11;
    }
    m_expected.erase(w);
    m_matched.erase(w);
    // A size the window's own hints allow is taken as asked; any other is adjusted by the manager,
    // and only a barrier tells when it is done.
    if (m_moveResizeSupported && m.x && m.y && m.width && m.height && sizeHintsAllow(properties(w).normalHints, width, height)) {
        Rect expected(x + std::int32_t(l), y + std::int32_t(t), width, height);
        // Already there: nothing to ask, and no notice would come.
        loadGeometry({w});
        if (m_info[w].geometryKnown && m_info[w].client == expected)
            return;
        m_expected[w] = expected;
    }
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
            values[n++] = static_cast<std::uint32_t>(x + std::int32_t(l));
        }
        if (m.y) {
            mask |= XCB_CONFIG_WINDOW_Y;
            values[n++] = static_cast<std::uint32_t>(y + std::int32_t(t));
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
    m_unsettled.insert(w);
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
    if (m_barrierSupported) {
        // A window is settled once the server has it where it was asked to go: the window
        // manager's synthetic notice says so, or a read after one of its configure notices does.
        // When the manager places it elsewhere (size steps, a minimum size) or only part of the
        // frame was asked for, a barrier tells when it is done. The barrier is sent only then:
        // answering it costs the manager more than the move itself.
        bool barrierSent = false;
        std::uint64_t target = 0;
        auto sendBarrier = [&] {
            if (barrierSent)
                return;
            m_conn->sendRootMessage(m_syncWindow, m_conn->atoms().NET_REQUEST_FRAME_EXTENTS, 0);
            target = ++m_barriersSent;
            barrierSent = true;
        };
        for (xcb_window_t w : windows)
            if (!m_expected.count(w))
                sendBarrier();
        auto done = [&] { return allMatched() || (barrierSent && m_barriersAnswered >= target); };
        while (!done()) {
            bool needBarrier = false, needCheck = false;
            bool woke = m_conn->waitForEvent(
                [&](const xcb_generic_event_t& e) {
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
                },
                deadline, m_clock);
            if (!woke)
                break;
            if (needBarrier)
                sendBarrier();
            if (needCheck && !done()) {
                std::vector<xcb_window_t> open;
                for (xcb_window_t w : windows)
                    if (m_expected.count(w) && !m_matched.count(w))
                        open.push_back(w);
                loadGeometry(open);
                for (xcb_window_t w : open)
                    if (m_info[w].geometryKnown && m_info[w].client == m_expected[w])
                        m_matched.insert(w);
            }
        }
        // Timed out waiting for the barrier (once every window is where it was asked to go, the
        // barrier's answer may simply still be on its way).
        if (barrierSent && !allMatched())
            forgetUnansweredBarriers(target);
    } else {
        // Without the barrier, the configure notice of a moved window is the sign of its move.
        m_conn->waitForEvent(
            [&](const xcb_generic_event_t& e) {
                if ((e.response_type & 0x7f) != XCB_CONFIGURE_NOTIFY)
                    return false;
                auto& c = reinterpret_cast<const xcb_configure_notify_event_t&>(e);
                return windows.count(c.window) > 0;
            },
            deadline, m_clock);
    }
    for (xcb_window_t w : windows) {
        m_expected.erase(w);
        m_matched.erase(w);
    }
    if (m_conn->drain())
        scheduleDispatch();
}

bool Desktop::windowManagerBarrier()
{
    readSupported();
    if (!m_barrierSupported) {
        m_conn->sync();
        return false;
    }
    m_conn->sendRootMessage(m_syncWindow, m_conn->atoms().NET_REQUEST_FRAME_EXTENTS, 0);
    const std::uint64_t target = ++m_barriersSent;
    bool ok = m_barriersAnswered >= target ||
              m_conn->waitForEvent([&](const xcb_generic_event_t&) { return m_barriersAnswered >= target; },
                                   m_clock.monotonicNow() + m_timeout, m_clock);
    forgetUnansweredBarriers(target);
    if (m_conn->drain())
        scheduleDispatch();
    return ok;
}

void Desktop::forgetUnansweredBarriers(std::uint64_t target)
{
    // A barrier the window manager never answers (it was being replaced, say) must not hold up
    // every later one until its time-out: count it as answered.
    m_barriersAnswered = std::max(m_barriersAnswered, target);
}

void Desktop::activateWindow(xcb_window_t w)
{
    flushWrites();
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
    while (activeWindow() != w) {
        bool changed = m_conn->waitForEvent(
            [&](const xcb_generic_event_t& e) {
                if ((e.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                    return false;
                auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(e);
                return p.window == root && p.atom == active;
            },
            deadline, m_clock);
        if (!changed)
            break;
    }
    if (m_conn->drain())
        scheduleDispatch();
}

// ---------------------------------------------------------------------------------------------
// Applications

namespace {

std::optional<std::string> environmentOf(Pid pid, const std::string& name)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string entry;
    const std::string prefix = name + "=";
    while (std::getline(in, entry, '\0'))
        if (entry.compare(0, prefix.size(), prefix) == 0)
            return entry.substr(prefix.size());
    return std::nullopt;
}

std::string executableOf(Pid pid)
{
    char buffer[4096];
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (n > 0) {
        std::string path(buffer, static_cast<std::size_t>(n));
        auto slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

Desktop::AppIdentity Desktop::identify(Pid pid, const std::vector<xcb_window_t>& windows)
{
    // A process keeps its identity for life; it is forgotten when its last window goes.
    if (auto it = m_identities.find(pid); it != m_identities.end())
        return it->second;

    std::optional<xdg::DesktopEntry> entry;
    // Launched from an entry: GIO says which, for this very process (not one it started).
    if (auto file = environmentOf(pid, "GIO_LAUNCHED_DESKTOP_FILE")) {
        auto launchedPid = environmentOf(pid, "GIO_LAUNCHED_DESKTOP_FILE_PID");
        if (launchedPid && *launchedPid == std::to_string(pid))
            entry = m_entries.atPath(*file);
    }
    if (!entry) {
        for (xcb_window_t w : windows) {
            if (auto id = properties(w).applicationId) {
                entry = m_entries.byId(*id);
                if (entry)
                    break;
            }
        }
    }
    std::optional<std::pair<std::string, std::string>> klass;
    for (xcb_window_t w : windows)
        if ((klass = wmClass(w)))
            break;
    if (!entry) {
        auto all = m_entries.all();
        if (klass) {
            for (const auto& e : all)
                if (e.startupWMClass && (*e.startupWMClass == klass->second || *e.startupWMClass == klass->first)) {
                    entry = e;
                    break;
                }
            if (!entry)
                for (const auto& e : all)
                    if (lower(e.id) == lower(klass->second) || lower(e.id) == lower(klass->first)) {
                        entry = e;
                        break;
                    }
        }
        if (!entry) {
            std::string exe = executableOf(pid);
            if (!exe.empty())
                for (const auto& e : all)
                    if (e.executable == exe) {
                        entry = e;
                        break;
                    }
        }
    }
    AppIdentity identity;
    if (entry) {
        identity.bundleID = entry->id;
        if (!entry->name.empty())
            identity.name = entry->name;
        identity.icon = entry->icon;
    }
    if (!identity.name && klass && !klass->second.empty())
        identity.name = klass->second;
    m_identities[pid] = identity;
    return identity;
}

RunningApp Desktop::describe(Pid pid, const std::vector<xcb_window_t>& windows)
{
    const Atoms& a = m_conn->atoms();
    RunningApp app;
    app.pid = pid;
    AppIdentity id = identify(pid, windows);
    app.bundleID = id.bundleID;
    app.name = id.name;
    bool regular = false;
    bool allHidden = !windows.empty();
    for (xcb_window_t w : windows) {
        auto st = states(w).value_or(std::vector<xcb_atom_t>{});
        if (!contains(st, a.NET_WM_STATE_HIDDEN))
            allHidden = false;
        auto type = windowType(w);
        bool normal = type ? *type == a.NET_WM_WINDOW_TYPE_NORMAL : !hasTransientFor(w);
        if (normal && !contains(st, a.NET_WM_STATE_SKIP_TASKBAR))
            regular = true;
    }
    app.activationPolicy = windows.empty() ? ActivationPolicy::prohibited
                           : regular       ? ActivationPolicy::regular
                                           : ActivationPolicy::accessory;
    app.hidden = allHidden;
    return app;
}

std::vector<RunningApp> Desktop::runningApps()
{
    std::vector<Pid> order;
    std::map<Pid, std::vector<xcb_window_t>> windows;
    auto clients = clientList();
    loadProperties(clients);
    for (xcb_window_t w : clients) {
        auto pid = pidOf(w);
        if (!pid)
            continue;
        auto& list = windows[*pid];
        if (list.empty())
            order.push_back(*pid);
        list.push_back(w);
    }
    std::vector<RunningApp> out;
    for (Pid pid : order)
        out.push_back(describe(pid, windows[pid]));
    return out;
}

void Desktop::clientListChanged()
{
    auto now = clientList();
    std::vector<xcb_window_t> added;
    for (xcb_window_t w : now)
        if (std::find(m_knownClients.begin(), m_knownClients.end(), w) == m_knownClients.end())
            added.push_back(w);
    // Windows that left the list are forgotten; those still here are read in one batch.
    for (auto it = m_info.begin(); it != m_info.end();)
        it = std::find(now.begin(), now.end(), it->first) == now.end() ? m_info.erase(it) : std::next(it);
    loadProperties(now);
    m_knownClients = now;

    std::map<Pid, std::vector<xcb_window_t>> byPid;
    std::vector<Pid> order;
    for (xcb_window_t w : now)
        if (auto pid = pidOf(w)) {
            if (byPid[*pid].empty())
                order.push_back(*pid);
            byPid[*pid].push_back(w);
        }

    std::vector<RunningApp> launched, terminated;
    for (Pid pid : order)
        if (!m_knownApps.count(pid)) {
            RunningApp app = describe(pid, byPid[pid]);
            m_knownApps[pid] = app;
            launched.push_back(app);
        }
    for (auto it = m_knownApps.begin(); it != m_knownApps.end();) {
        if (!byPid.count(it->first)) {
            terminated.push_back(it->second);
            m_identities.erase(it->first);
            it = m_knownApps.erase(it);
        } else {
            ++it;
        }
    }

    for (xcb_window_t w : added) {
        auto pid = pidOf(w);
        if (!pid)
            continue;
        auto observers = m_windowObservers;
        for (auto& [id, entry] : observers)
            if (entry.first == *pid && m_windowObservers.count(id))
                entry.second(Element{w});
    }
    for (const RunningApp& app : launched) {
        auto observers = m_launchObservers;
        for (auto& [id, handler] : observers)
            if (m_launchObservers.count(id))
                handler(app);
    }
    for (const RunningApp& app : terminated) {
        auto observers = m_terminationObservers;
        for (auto& [id, handler] : observers)
            if (m_terminationObservers.count(id))
                handler(app);
    }
}

} // namespace panefit::x11
