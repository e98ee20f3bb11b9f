/*
 * Turns a Qt key press into a shortcut recorder's decision. interpret first has pressedKey name
 * the physical key, through the KeyboardMap when it can and through the US tables of keyFromQt
 * otherwise. It then reduces Qt's modifier flags to KeyCombo bits with heldModifiers and passes
 * both to decide, which picks the action. No state is kept between presses, so each event is
 * judged alone.
 */
#include "ui/settings/recorder_keys.h"

#include "platform/key_symbols.h"
#include "platform/keyboard_map.h"

#include <array>
#include <utility>

namespace panefit::recorderKeys {

namespace {

// decide compares these with what pressedKey returns, so they must stay in the same numbering as
// KeyboardMap::keyCode and keySymbols::keyCode.
constexpr std::uint16_t escapeKey = 53;
constexpr std::uint16_t tabKey = 48;
constexpr std::uint16_t backspaceKey = 51;
constexpr std::uint16_t forwardDeleteKey = 117;

// Stored codes of modifier keys: Super_R, Super_L, Shift_L, Caps_Lock, Alt_L, Control_L,
// Shift_R, Alt_R, Control_R, and 63 (the function key of other keyboards).
bool isModifierCode(std::uint16_t code) { return code >= 54 && code <= 63; }

// Shifted symbols of a US keyboard and the key that gives them.
constexpr std::array<std::pair<char, char>, 21> usShift{{
    {'!', '1'}, {'@', '2'}, {'#', '3'}, {'$', '4'}, {'%', '5'}, {'^', '6'}, {'&', '7'},
    {'*', '8'}, {'(', '9'}, {')', '0'}, {'_', '-'}, {'+', '='}, {'{', '['}, {'}', ']'},
    {'|', '\\'}, {':', ';'}, {'"', '\''}, {'<', ','}, {'>', '.'}, {'?', '/'}, {'~', '`'},
}};

// Keysyms of Qt's non-character keys.
std::optional<std::uint32_t> specialKeysym(int key)
{
    switch (key) {
    case Qt::Key_Escape: return 0xff1b;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 0xff09;
    case Qt::Key_Backspace: return 0xff08;
    case Qt::Key_Return: return 0xff0d;
    case Qt::Key_Enter: return 0xff8d;
    case Qt::Key_Insert:
    case Qt::Key_Help: return 0xff63;
    case Qt::Key_Delete: return 0xffff;
    case Qt::Key_Home: return 0xff50;
    case Qt::Key_End: return 0xff57;
    case Qt::Key_Left: return 0xff51;
    case Qt::Key_Up: return 0xff52;
    case Qt::Key_Right: return 0xff53;
    case Qt::Key_Down: return 0xff54;
    case Qt::Key_PageUp: return 0xff55;
    case Qt::Key_PageDown: return 0xff56;
    case Qt::Key_VolumeUp: return 0x1008ff13;
    case Qt::Key_VolumeDown: return 0x1008ff11;
    case Qt::Key_VolumeMute: return 0x1008ff12;
    default: break;
    }
    // Relies on F1 to F20 being consecutive in both numberings: F5 is 4 past F1 and gives 0xffbe +
    // 4 = 0xffc2. F21 and above give nothing.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F20)
        return 0xffbe + static_cast<std::uint32_t>(key - Qt::Key_F1);
    return std::nullopt;
}

// The keypad's own keysyms for the characters it types.
std::optional<std::uint32_t> keypadKeysym(int key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return 0xffb0 + static_cast<std::uint32_t>(key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Asterisk: return 0xffaa;
    case Qt::Key_Plus: return 0xffab;
    case Qt::Key_Minus: return 0xffad;
    case Qt::Key_Period: return 0xffae;
    case Qt::Key_Slash: return 0xffaf;
    case Qt::Key_Equal: return 0xffbd;
    case Qt::Key_Enter: return 0xff8d;
    default: return std::nullopt;
    }
}

// The keypad table is asked first, because a digit or sign there would otherwise be taken for the
// key of the main block. A keypad key that table lacks, such as Home, goes on to the steps below.
std::optional<std::uint16_t> keyFromQt(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers.testFlag(Qt::KeypadModifier)) {
        if (auto sym = keypadKeysym(key))
            return keySymbols::keyCode(*sym);
    }
    if (auto sym = specialKeysym(key))
        return keySymbols::keyCode(*sym);
    if (key >= 0x20 && key < 0x7f) {
        char c = static_cast<char>(key);
        // Shift+1 arrives as '!' and leaves as '1'. The loop may run on after a match because no
        // plain character of the table is also a shifted one, so nothing is replaced twice.
        // Characters outside the table pass unchanged, letters as the capitals Qt uses for its key
        // values.
        for (const auto& [shifted, plain] : usShift)
            if (c == shifted)
                c = plain;
        return keySymbols::keyCode(static_cast<std::uint32_t>(static_cast<unsigned char>(c)));
    }
    return std::nullopt;
}

} // namespace

std::uint64_t heldModifiers(Qt::KeyboardModifiers modifiers)
{
    std::uint64_t held = 0;
    if (modifiers.testFlag(Qt::ShiftModifier))
        held |= KeyCombo::shift;
    if (modifiers.testFlag(Qt::ControlModifier))
        held |= KeyCombo::control;
    if (modifiers.testFlag(Qt::AltModifier))
        held |= KeyCombo::option;
    if (modifiers.testFlag(Qt::MetaModifier))
        held |= KeyCombo::command;
    return held;
}

bool isModifierKey(int qtKey, std::optional<std::uint16_t> storedKey)
{
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
        return true;
    default:
        // Catches a modifier that reaches Qt under another key value but whose stored code gives
        // it away.
        return storedKey && isModifierCode(*storedKey);
    }
}

std::optional<std::uint16_t> pressedKey(int qtKey, Qt::KeyboardModifiers modifiers, std::uint32_t nativeScanCode,
                                        KeyboardMap* map)
{
    // Qt reports scan code 0 when the event carries none, so 0 is never looked up.
    if (map && nativeScanCode != 0) {
        if (auto code = map->keyCode(nativeScanCode))
            return code;
    }
    return keyFromQt(qtKey, modifiers);
}

RecorderKey decide(std::optional<std::uint16_t> key, bool modifierKey, std::uint64_t held)
{
    if (modifierKey || !key)
        return {};
    // Tested before the modifiers, so Ctrl+Escape cancels and cannot be recorded.
    if (*key == escapeKey)
        return {RecorderKeyAction::cancel, {}};
    if (held != 0) {
        // Shift+A and Alt+Shift+A stop here, while Ctrl+Shift+Tab passes and is recorded with the
        // Tab key.
        if ((held & (KeyCombo::control | KeyCombo::command)) == 0)
            return {RecorderKeyAction::refuse, {}};
        return {RecorderKeyAction::record, KeyCombo(*key, held)};
    }
    // Reached only with nothing held, so Tab, Backspace and Delete keep their special meaning here
    // yet can be recorded with Ctrl or Super.
    if (*key == tabKey)
        return {RecorderKeyAction::cancel, {}};
    if (*key == backspaceKey || *key == forwardDeleteKey)
        return {RecorderKeyAction::clear, {}};
    // A plain key, such as a letter alone, leaves the recorder waiting.
    return {};
}

RecorderKey interpret(const QKeyEvent& event, KeyboardMap* map)
{
    const auto key = pressedKey(event.key(), event.modifiers(), event.nativeScanCode(), map);
    return decide(key, isModifierKey(event.key(), key), heldModifiers(event.modifiers()));
}

} // namespace panefit::recorderKeys
