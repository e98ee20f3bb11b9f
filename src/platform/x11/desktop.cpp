#include "platform/x11/desktop.h"

#include <xcb/randr.h>
// xkb.h names a member `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>

namespace panefit::x11 {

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

    // A window of our own, never mapped, that the window manager configures on request: its
    // notice tells that every message sent before has been handled (sendBarrier).
    m_syncWindow = xcb_generate_id(c);
    std::uint32_t syncMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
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
    for (xcb_window_t w : m_knownClients)
        if (pidOf(w))
            m_announced.insert(w);
    for (const RunningApp& app : runningApps())
        m_knownApps[app.pid] = app;
    m_conn->sync();
    if (m_conn->drain())
        scheduleDispatch();
}

Desktop::~Desktop()
{
    *m_alive = false;
    m_flightTimer.cancel();
    if (m_conn->alive()) {
        sendWrites();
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
    sendWrites();
    auto events = m_conn->takeEvents();
    bool displaysChanged = false;
    std::set<xcb_window_t> reframed;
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
        if (!m_frameObservers.empty())
            if (xcb_window_t w = frameNoticeOf(*e))
                reframed.insert(w);
        handle(*e);
    }
    if (m_keyboardChanged) {
        m_keyboardChanged = false;
        keyboardChanged();
    }
    // The answers that came with these events end flights; writes the handlers queued (a hot
    // key's move) go out at once.
    advanceFlights();
    sendWrites();
    reframed.merge(std::exchange(m_landed, {}));
    if (displaysChanged)
        os::notifyObservers(m_displayObservers, [](auto& handler) { handler(); });
    if (!reframed.empty())
        os::notifyObservers(m_frameObservers, [&](auto& entry) {
            if (reframed.count(entry.first))
                entry.second();
        });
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
    m_barrierAnswers = true;
    m_moveResizeTakesClient = false; // a new manager is given frame positions again
    auto check = m_conn->cardinals(m_conn->root(), a.NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW, 1);
    bool present = check && !check->empty() && (*check)[0] != 0;
    if (present != m_windowManagerPresent) {
        m_windowManagerPresent = present;
        // What counts as the client list and the active window changes with it.
        m_clientListCache.reset();
        m_stackingCache.reset();
        m_activeCache.reset();
    }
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
        else if (p.window != m_conn->root())
            clientPropertyChanged(p.window, p.atom);
        break;
    }
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY:
    case XCB_DESTROY_NOTIFY: {
        // Without a window manager the root's shown children are the client list.
        auto& m = reinterpret_cast<const xcb_map_notify_event_t&>(e);
        if (m.event == m_conn->root() && !m_windowManagerPresent)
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

} // namespace panefit::x11
