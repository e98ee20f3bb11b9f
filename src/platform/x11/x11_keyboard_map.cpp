// The unshifted symbol of a physical key, from the same key-symbol table the hot keys use (it is
// read again whenever the server says the keyboard changed).

#include "platform/x11/desktop.h"

#include "platform/key_symbols.h"

namespace panefit::x11 {

std::optional<std::uint16_t> X11KeyboardMap::keyCode(std::uint32_t scanCode)
{
    if (scanCode < 8 || scanCode > 255 || !m_desktop.m_conn->alive() || !m_desktop.m_keySymbols)
        return std::nullopt;
    const auto code = static_cast<xcb_keycode_t>(scanCode);
    xcb_key_symbols_t* symbols = m_desktop.m_keySymbols.get();
    const xcb_keysym_t plain = xcb_key_symbols_get_keysym(symbols, code, 0);
    if (auto stored = keySymbols::keyCode(plain))
        return stored;
    // The shifted symbol names keys whose plain one Panefit does not store: the digits of a
    // French keyboard ("&" plain, "1" shifted), a keypad key (KP_End plain, KP_1 with Num Lock).
    return keySymbols::keyCode(xcb_key_symbols_get_keysym(symbols, code, 1));
}

} // namespace panefit::x11
