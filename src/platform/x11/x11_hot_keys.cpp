// Hot keys: passive key grabs on the root window, one for each combination of the lock
// modifiers (Caps Lock, Num Lock) that may be on, so a shortcut works whatever their state.

#include "platform/x11/desktop.h"

#include "platform/key_symbols.h"

#include <algorithm>

namespace panefit::x11 {

namespace {

constexpr std::uint64_t shiftBit = 0x20000;
constexpr std::uint64_t controlBit = 0x40000;
constexpr std::uint64_t optionBit = 0x80000;
constexpr std::uint64_t commandBit = 0x100000;

// Keysyms of the modifier keys that define which Mod bit means what on this keyboard.
constexpr xcb_keysym_t numLockSym = 0xff7f;
constexpr xcb_keysym_t altSyms[] = {0xffe9, 0xffea, 0xffe7, 0xffe8}; // Alt_L Alt_R Meta_L Meta_R
constexpr xcb_keysym_t superSyms[] = {0xffeb, 0xffec};               // Super_L Super_R

} // namespace

void Desktop::readModifierMapping()
{
    xcb_connection_t* c = m_conn->raw();
    XPtr<xcb_get_modifier_mapping_reply_t> r(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    m_numLockMask = m_altMask = m_superMask = 0;
    if (!r)
        return;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(r.get());
    int perModifier = r->keycodes_per_modifier;
    auto has = [&](xcb_keycode_t code, xcb_keysym_t sym) {
        for (int col = 0; col < 4; ++col)
            if (xcb_key_symbols_get_keysym(m_keySymbols.get(), code, col) == sym)
                return true;
        return false;
    };
    // Modifier indexes 3 to 7 are Mod1 to Mod5; Shift, Lock and Control have fixed bits.
    for (int mod = 3; mod < 8; ++mod) {
        std::uint16_t bit = static_cast<std::uint16_t>(1u << mod);
        for (int k = 0; k < perModifier; ++k) {
            xcb_keycode_t code = codes[mod * perModifier + k];
            if (code == 0)
                continue;
            if (has(code, numLockSym))
                m_numLockMask |= bit;
            for (auto s : altSyms)
                if (has(code, s) && !m_altMask)
                    m_altMask = bit;
            for (auto s : superSyms)
                if (has(code, s) && !m_superMask)
                    m_superMask = bit;
        }
    }
}

std::vector<std::uint16_t> Desktop::lockVariants() const
{
    std::vector<std::uint16_t> v{0, XCB_MOD_MASK_LOCK};
    if (m_numLockMask) {
        v.push_back(m_numLockMask);
        v.push_back(static_cast<std::uint16_t>(m_numLockMask | XCB_MOD_MASK_LOCK));
    }
    return v;
}

std::optional<std::pair<xcb_keycode_t, std::uint16_t>> Desktop::keysFor(std::uint16_t keyCode, std::uint64_t modifiers)
{
    auto sym = keySymbols::keysym(keyCode);
    if (!sym)
        return std::nullopt;
    XPtr<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(m_keySymbols.get(), *sym));
    if (!codes || codes.get()[0] == XCB_NO_SYMBOL)
        return std::nullopt;
    std::uint16_t mask = 0;
    if (modifiers & shiftBit)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & controlBit)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & optionBit) {
        if (!m_altMask)
            return std::nullopt;
        mask |= m_altMask;
    }
    if (modifiers & commandBit) {
        if (!m_superMask)
            return std::nullopt;
        mask |= m_superMask;
    }
    return std::make_pair(codes.get()[0], mask);
}

HotKeyRegistration Desktop::grab(std::uint32_t id, Grab& g)
{
    if (!m_conn->alive())
        return {id, HotKeyStatus::failed, hotKeyCode::failed};
    const auto keys = keysFor(g.keyCode, g.modifiers);
    if (!keys)
        return {id, HotKeyStatus::noSuchKey, hotKeyCode::invalid};
    g.keycode = keys->first;
    g.mask = keys->second;
    const std::uint16_t mask = g.mask;

    // Two registrations of one combination would fight over its presses.
    for (const auto& [otherId, other] : m_grabs)
        if (otherId != id && other.active && other.keycode == g.keycode && other.mask == g.mask)
            return {id, HotKeyStatus::refused, hotKeyCode::exists};

    std::vector<xcb_void_cookie_t> cookies;
    for (std::uint16_t lock : lockVariants())
        cookies.push_back(xcb_grab_key_checked(m_conn->raw(), 1, m_conn->root(), static_cast<std::uint16_t>(mask | lock),
                                               g.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool refused = false, failed = false;
    for (auto cookie : cookies) {
        XPtr<xcb_generic_error_t> error(xcb_request_check(m_conn->raw(), cookie));
        if (error) {
            if (error->error_code == XCB_ACCESS)
                refused = true;
            else
                failed = true;
        }
    }
    if (refused || failed) {
        ungrab(g);
        g.active = false;
        if (m_conn->drain())
            scheduleDispatch();
        return refused ? HotKeyRegistration{id, HotKeyStatus::refused, hotKeyCode::exists}
                       : HotKeyRegistration{id, HotKeyStatus::noSuchKey, hotKeyCode::invalid};
    }
    g.active = true;
    if (m_conn->drain())
        scheduleDispatch();
    return {id, HotKeyStatus::registered, 0};
}

void Desktop::ungrab(const Grab& g, const std::vector<std::uint16_t>* locks)
{
    for (std::uint16_t lock : locks ? *locks : lockVariants())
        xcb_ungrab_key(m_conn->raw(), g.keycode, m_conn->root(), static_cast<std::uint16_t>(g.mask | lock));
    m_conn->sync();
}

void Desktop::keyboardChanged()
{
    // Keycodes and modifier bits may have moved, or nothing may have: a switch between keyboards
    // (another device, or XTest) announces a new keyboard with the same keys. A grab is released
    // and taken again only when its keycode, mask or lock bits changed, since while it is
    // released a press goes to the focused window. A changed one is released as it was taken,
    // with the old keycode and lock bits.
    const std::vector<std::uint16_t> oldLocks = lockVariants();
    m_keySymbols.reset(xcb_key_symbols_alloc(m_conn->raw()));
    readModifierMapping();
    const bool sameLocks = lockVariants() == oldLocks;
    bool regrabbed = false;
    for (auto& [id, g] : m_grabs) {
        const auto keys = keysFor(g.keyCode, g.modifiers);
        if (g.active && sameLocks && keys && keys->first == g.keycode && keys->second == g.mask)
            continue;
        if (g.active) {
            ungrab(g, &oldLocks);
            g.active = false;
        }
        regrabbed = true;
        auto result = grab(id, g);
        if (!result.isRegistered() && onDiagnostic)
            onDiagnostic("hot key " + std::to_string(g.keyCode) + " lost after a keyboard change (status " +
                         std::to_string(result.code) + ")");
    }
    if (regrabbed) {
        m_keysDown.clear();
        m_grabbingKey.reset();
    }
}

void Desktop::keyEvent(const xcb_generic_event_t& e, bool press)
{
    auto& k = reinterpret_cast<const xcb_key_press_event_t&>(e);
    if (!press) {
        if (m_grabbingKey == k.detail) {
            // The grab is over: releases of keys still down go to the focused window, not here.
            m_keysDown.clear();
            m_grabbingKey.reset();
        } else {
            m_keysDown.erase(k.detail);
        }
        return;
    }
    // A held key repeats as further presses without releases: act on the first only.
    if (!m_keysDown.insert(k.detail).second)
        return;
    if (!m_grabbingKey)
        m_grabbingKey = k.detail;
    std::uint16_t relevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | m_altMask | m_superMask;
    std::uint16_t state = k.state & relevant;
    for (auto& [id, g] : m_grabs) {
        if (g.active && g.keycode == k.detail && g.mask == state) {
            auto action = g.action; // the action may unregister itself
            if (action)
                action();
            return;
        }
    }
}

HotKeyRegistration X11HotKeys::registerHotKey(std::uint16_t keyCode, std::uint64_t modifiers,
                                              std::function<void()> action)
{
    Desktop::AfterCall after{m_desktop};
    std::uint32_t id = m_desktop.m_nextHotKey++;
    Desktop::Grab g;
    g.keyCode = keyCode;
    g.modifiers = modifiers;
    g.action = std::move(action);
    auto result = m_desktop.grab(id, g);
    if (result.isRegistered())
        m_desktop.m_grabs.emplace(id, std::move(g));
    return result;
}

void X11HotKeys::unregisterHotKey(std::uint32_t id)
{
    Desktop::AfterCall after{m_desktop};
    auto it = m_desktop.m_grabs.find(id);
    if (it == m_desktop.m_grabs.end())
        return;
    if (it->second.active && m_desktop.m_conn->alive())
        m_desktop.ungrab(it->second);
    m_desktop.m_grabs.erase(it);
}

} // namespace panefit::x11
