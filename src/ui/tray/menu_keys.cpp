/*
 * Turns a stored key combination into the Qt key sequence for a menu action. The key code first
 * becomes an X keysym, then a Qt key through a chain of ranges and a table, and the modifier bits
 * are added last. A failure at either of the first two steps ends in an empty sequence.
 */
#include "ui/tray/menu_keys.h"

#include "platform/key_symbols.h"

#include <array>
#include <cstdint>
#include <utility>

namespace panefit::menuKeys {

namespace {

// X keysyms of the keys that are not printable ASCII, with the Qt key each one is.
constexpr std::array<std::pair<std::uint32_t, int>, 30> kSpecialKeys{{
    {0xff0d, Qt::Key_Return},    {0xff09, Qt::Key_Tab},        {0xff08, Qt::Key_Backspace},
    {0xff1b, Qt::Key_Escape},    {0xffeb, Qt::Key_Super_L},    {0xffe1, Qt::Key_Shift},
    {0xffe5, Qt::Key_CapsLock},  {0xffe9, Qt::Key_Alt},        {0xffe3, Qt::Key_Control},
    {0xff7f, Qt::Key_NumLock},   {0x1008ff13, Qt::Key_VolumeUp}, {0x1008ff11, Qt::Key_VolumeDown},
    {0x1008ff12, Qt::Key_VolumeMute}, {0xff8d, Qt::Key_Enter}, {0xff63, Qt::Key_Insert},
    {0xff50, Qt::Key_Home},      {0xff55, Qt::Key_PageUp},     {0xffff, Qt::Key_Delete},
    {0xff57, Qt::Key_End},       {0xff56, Qt::Key_PageDown},   {0xff51, Qt::Key_Left},
    {0xff53, Qt::Key_Right},     {0xff54, Qt::Key_Down},       {0xff52, Qt::Key_Up},
    {0xffae, Qt::Key_Period},    {0xffaa, Qt::Key_Asterisk},   {0xffab, Qt::Key_Plus},
    {0xffaf, Qt::Key_Slash},     {0xffad, Qt::Key_Minus},      {0xffbd, Qt::Key_Equal},
}};

// The Qt key of a keysym and whether it lies on the keypad; Key_unknown when there is none.
std::pair<int, bool> qtKey(std::uint32_t keysym)
{
    // Qt numbers these keys by their ASCII codes, letters by the upper-case one, so 'a' (0x61)
    // less 0x20 gives 0x41, Qt::Key_A. Digits and punctuation pass through as they are.
    if (keysym >= 0x20 && keysym <= 0x7e) {
        const std::uint32_t c = keysym >= 'a' && keysym <= 'z' ? keysym - 0x20 : keysym;
        return {static_cast<int>(c), false};
    }
    if (keysym == 0xa7)
        return {Qt::Key_section, false};
    // Both numberings run without gaps here, so the offset carries over: 0xffc9 is 11 past 0xffbe
    // and gives F12.
    if (keysym >= 0xffbe && keysym <= 0xffd1) // F1 ... F20
        return {Qt::Key_F1 + static_cast<int>(keysym - 0xffbe), false};
    if (keysym >= 0xffb0 && keysym <= 0xffb9) // keypad digits
        return {Qt::Key_0 + static_cast<int>(keysym - 0xffb0), true};
    // The keypad range ends at 0xffbd, just before F1, and starts above Num Lock (0xff7f), so Num
    // Lock does not count as a keypad key while Enter at 0xff8d does.
    for (const auto& [sym, key] : kSpecialKeys)
        if (sym == keysym)
            return {key, (keysym >= 0xff80 && keysym <= 0xffbd)};
    return {Qt::Key_unknown, false};
}

} // namespace

QKeySequence sequence(const KeyCombo& combo)
{
    const std::optional<std::uint32_t> keysym = keySymbols::keysym(combo.keyCode);
    if (!keysym)
        return {};
    const auto [key, keypad] = qtKey(*keysym);
    // Without this check the modifiers would be joined to Key_unknown and give a sequence that is
    // not empty.
    if (key == Qt::Key_unknown)
        return {};
    Qt::KeyboardModifiers modifiers;
    if (combo.modifiers & KeyCombo::control)
        modifiers |= Qt::ControlModifier;
    if (combo.modifiers & KeyCombo::option)
        modifiers |= Qt::AltModifier;
    if (combo.modifiers & KeyCombo::shift)
        modifiers |= Qt::ShiftModifier;
    if (combo.modifiers & KeyCombo::command)
        modifiers |= Qt::MetaModifier;
    // Tells a keypad key from its twin in the main block: 0xffb5 and '5' both give Key_5, and only
    // this flag separates them.
    if (keypad)
        modifiers |= Qt::KeypadModifier;
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
}

} // namespace panefit::menuKeys
