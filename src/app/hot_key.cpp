/*
 * Takes a key combination from the desktop and gives it back. The constructor masks the flags
 * once, so the test, the registration and modifiers() work on the same bits. After that
 * m_registered alone decides whether unregister() has something to release.
 */
#include "app/hot_key.h"

#include "app/hot_key_texts.h"
#include "engine/key_combo.h"

#include <cstdio>

namespace panefit {

bool HotKey::isGlobalCombination(std::uint64_t modifiers)
{
    const std::uint64_t held = modifiers & KeyCombo::modifierMask;
    // Shift alone leaves 0 here and is refused; Shift with Control leaves the Control bit and
    // passes.
    return (held & ~KeyCombo::shift) != 0;
}

HotKey::HotKey(HotKeys& hotKeys, std::uint16_t keyCode, std::uint64_t flags, std::function<void()> action,
               const std::string& title)
    : m_hotKeys(&hotKeys), m_keyCode(keyCode), m_modifiers(flags & KeyCombo::modifierMask)
{
    if (isGlobalCombination(m_modifiers)) {
        const HotKeyRegistration registration = hotKeys.registerTitledHotKey(keyCode, m_modifiers, title, std::move(action));
        m_id = registration.id;
        m_registered = registration.isRegistered();
        m_status = m_registered ? 0 : registration.code;
    } else {
        // Refused here: the desktop gives no id, and 0 is none it ever gives.
        m_status = hotKeyCode::invalid;
    }
    if (!m_registered)
        std::fprintf(stderr, "panefit: could not register hot key (code %u): %s\n", unsigned(keyCode),
                     hotKeyTexts::statusText(m_status).c_str());
}

void HotKey::unregister()
{
    // A second call, or one on a refused key, does nothing.
    if (m_registered)
        m_hotKeys->unregisterHotKey(m_id);
    m_registered = false;
}

} // namespace panefit
