#pragma once

// Which key of the keyboard a press came from, in Panefit's stored key codes (engine/key_combo.h).
// The windowing system reports a press as the symbol the held modifiers made of it (Ctrl+Shift+1
// arrives as "!", Shift+Tab as a back-tab); a shortcut names the key itself, so the shortcut
// recorder asks this map for the key's unshifted symbol. It takes the keyboard's own number of
// the physical key: on X11 the keycode, which Qt hands out as a key event's native scan code.

#include <cstdint>
#include <optional>

namespace panefit {

class KeyboardMap {
public:
    virtual ~KeyboardMap() = default;

    // The stored key code of the physical key `scanCode`, read from the symbol it gives without
    // any modifier (the first symbol of the keyboard's first group), else from the one it gives
    // with Shift: the "1" key of a French keyboard types "&" and, shifted, "1", so it is the "1"
    // key, as the hot keys find it; a keypad key is its digit, as with Num Lock on. Nothing for
    // 0, for a key neither of whose symbols has a stored code, and while the keyboard's map cannot
    // be read. Main thread; cheap enough to call for every press.
    virtual std::optional<std::uint16_t> keyCode(std::uint32_t scanCode) = 0;
};

} // namespace panefit
