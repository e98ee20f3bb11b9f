#pragma once

// What a key press means to a shortcut recorder that is recording: cancel, clear the shortcut,
// refuse it (a modifier is held, but neither Ctrl nor Super), record it, or nothing. The key is
// named as stored (engine/key_combo.h): by the physical key's unshifted symbol, so Ctrl+Shift+1
// is the "1" key and Ctrl+Shift+Tab the Tab key, whatever symbol the held Shift made of it.

#include "engine/key_combo.h"

#include <QKeyEvent>

#include <cstdint>
#include <optional>

namespace panefit {

class KeyboardMap;

enum class RecorderKeyAction {
    ignore, // nothing happens; the recorder goes on recording
    cancel, // Escape (with any modifiers), or Tab alone
    clear,  // Backspace or Delete alone: the shortcut is removed
    refuse, // modifiers without Ctrl or Super: such a shortcut would take typing keys away
    record, // `combo` is the new shortcut
};

struct RecorderKey {
    RecorderKeyAction action = RecorderKeyAction::ignore;
    KeyCombo combo; // only for record

    friend bool operator==(const RecorderKey&, const RecorderKey&) = default;
};

namespace recorderKeys {

// The stored modifier bits of Qt's held modifiers: Ctrl, Alt, Shift and Super (Qt's Meta).
// Keypad and group-switch bits are not modifiers of a shortcut and are dropped.
std::uint64_t heldModifiers(Qt::KeyboardModifiers modifiers);

// Whether the press is of a modifier key itself (Ctrl, Shift, Alt, Super, AltGr, Caps Lock,
// Num Lock, ...). On X11 such a press already carries its own modifier (Control with Control
// held), and it never names the key of a shortcut.
bool isModifierKey(int qtKey, std::optional<std::uint16_t> storedKey);

// The stored key code of the pressed key. The keyboard's map answers from the native scan code
// when there is one; otherwise, and when the map knows no such key, Qt's key is read with the
// shift of a US keyboard undone ("!" is the "1" key, a back-tab is Tab, a keypad digit stays on
// the keypad). Nothing for a key Panefit cannot store.
std::optional<std::uint16_t> pressedKey(int qtKey, Qt::KeyboardModifiers modifiers, std::uint32_t nativeScanCode,
                                        KeyboardMap* map);

// The decision for a key (nothing: a key that cannot be stored) with these stored modifiers.
RecorderKey decide(std::optional<std::uint16_t> key, bool modifierKey, std::uint64_t held);

// The whole rule for one key press.
RecorderKey interpret(const QKeyEvent& event, KeyboardMap* map);

} // namespace recorderKeys

} // namespace panefit
