#pragma once

// A stored key combination (engine/key_combo.h: the key code and the modifier bits of
// platform/hot_keys.h) as the one Qt key number a KDE global shortcut is made of: a Qt::Key value
// with Qt's modifier bits on top. The key goes through the shared key-symbol table to its X keysym
// and from there to the Qt key the compositor reports for that keysym, so both backends read the
// table the same way. Plain numbers: the backend has no Qt.

#include <cstdint>
#include <optional>
#include <vector>

namespace panefit::kwin::qtKeys {

// Qt's modifier bits in a key number.
inline constexpr std::uint32_t shiftModifier = 0x02000000;
inline constexpr std::uint32_t controlModifier = 0x04000000;
inline constexpr std::uint32_t altModifier = 0x08000000;
inline constexpr std::uint32_t metaModifier = 0x10000000;
inline constexpr std::uint32_t keypadModifier = 0x20000000;

// The Qt key (with the keypad bit for a keypad key) of an X keysym; nothing for a keysym that has
// none here.
std::optional<std::uint32_t> fromKeysym(std::uint32_t keysym);

// The Qt modifier bits of stored modifier bits. Command is the Meta (Super) key and option the Alt
// key, as the X11 backend grabs them; bits other than the four modifiers are ignored.
std::uint32_t modifiers(std::uint64_t storedModifiers);

// The Qt key number of a stored combination; nothing when the key code has no key.
std::optional<std::uint32_t> fromCombination(std::uint16_t keyCode, std::uint64_t storedModifiers);

// What the keyboard's key that carries a symbol types, in the keyboard's first group: plainly and
// with Shift (0 for a key Shift does not change, such as an arrow).
struct KeyLevels {
    std::uint32_t plain = 0;
    std::uint32_t shifted = 0;
};

// Every Qt key number a press of the combination may arrive as, the first being what KWin reports
// today; empty when the key code has no key.
//
// Given the levels of the key the keyboard's layout puts the stored key's symbol on, the press
// arrives as the symbol that key types with or without Shift, and Shift itself is dropped when it
// changed the symbol of a key that is not a letter: Shift+1 arrives as "!" on a US keyboard, the
// "1" of a French one ("&" plainly) as "&". Without levels the table's symbol stands.
//
// A keypad key arrives as its digit with Num Lock on and as its other symbol (End for 1) with Num
// Lock off, and KWin 5 reports either without the keypad bit, where later versions set it. So a
// keypad combination is taken in all four forms, as an X key grab takes the physical key in either
// Num Lock state.
std::vector<std::uint32_t> alternatives(std::uint16_t keyCode, std::uint64_t storedModifiers,
                                        std::optional<KeyLevels> levels = std::nullopt);

} // namespace panefit::kwin::qtKeys
