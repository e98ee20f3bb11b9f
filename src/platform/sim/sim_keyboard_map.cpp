/*
 * Translates scan codes to key codes through a table of keysym pairs, unshifted then shifted,
 * filled from the built-in layout at construction and edited by setKeysyms. keyCode goes from scan
 * code to keysym to key code, while scanCode searches the same table backwards from a keysym.
 * Nothing is cached, so an edit shows in the next lookup.
 */
#include "platform/sim/sim_keyboard_map.h"

#include "platform/key_symbols.h"

#include <utility>

namespace panefit::sim {

namespace {

// keycode, unshifted keysym: the evdev keycodes of a pc105 keyboard with the US layout.
constexpr std::pair<std::uint32_t, std::uint32_t> usLayout[] = {
    {9, 0xff1b},  {10, '1'},    {11, '2'},    {12, '3'},    {13, '4'},    {14, '5'},    {15, '6'},
    {16, '7'},    {17, '8'},    {18, '9'},    {19, '0'},    {20, '-'},    {21, '='},    {22, 0xff08},
    {23, 0xff09}, {24, 'q'},    {25, 'w'},    {26, 'e'},    {27, 'r'},    {28, 't'},    {29, 'y'},
    {30, 'u'},    {31, 'i'},    {32, 'o'},    {33, 'p'},    {34, '['},    {35, ']'},    {36, 0xff0d},
    {37, 0xffe3}, {38, 'a'},    {39, 's'},    {40, 'd'},    {41, 'f'},    {42, 'g'},    {43, 'h'},
    {44, 'j'},    {45, 'k'},    {46, 'l'},    {47, ';'},    {48, '\''},   {49, '`'},    {50, 0xffe1},
    {51, '\\'},   {52, 'z'},    {53, 'x'},    {54, 'c'},    {55, 'v'},    {56, 'b'},    {57, 'n'},
    {58, 'm'},    {59, ','},    {60, '.'},    {61, '/'},    {62, 0xffe2}, {63, 0xffaa}, {64, 0xffe9},
    {65, ' '},    {66, 0xffe5}, {67, 0xffbe}, {68, 0xffbf}, {69, 0xffc0}, {70, 0xffc1}, {71, 0xffc2},
    {72, 0xffc3}, {73, 0xffc4}, {74, 0xffc5}, {75, 0xffc6}, {76, 0xffc7}, {77, 0xff7f}, {79, 0xffb7},
    {80, 0xffb8}, {81, 0xffb9}, {82, 0xffad}, {83, 0xffb4}, {84, 0xffb5}, {85, 0xffb6}, {86, 0xffab},
    {87, 0xffb1}, {88, 0xffb2}, {89, 0xffb3}, {90, 0xffb0}, {91, 0xffae}, {95, 0xffc8}, {96, 0xffc9},
    {104, 0xff8d}, {105, 0xffe4}, {106, 0xffaf}, {108, 0xffea}, {110, 0xff50}, {111, 0xff52},
    {112, 0xff55}, {113, 0xff51}, {114, 0xff53}, {115, 0xff57}, {116, 0xff54}, {117, 0xff56},
    {118, 0xff63}, {119, 0xffff}, {133, 0xffeb}, {134, 0xffec},
};

} // namespace

SimKeyboardMap::SimKeyboardMap()
{
    // The layout lists no shifted symbols, so the fallback in keyCode has one to try only after
    // setKeysyms supplies it.
    for (const auto& [code, sym] : usLayout)
        m_keysyms[code] = {sym, 0};
}

std::optional<std::uint16_t> SimKeyboardMap::keyCode(std::uint32_t scanCode)
{
    if (!m_readable || scanCode == 0)
        return std::nullopt;
    auto it = m_keysyms.find(scanCode);
    if (it == m_keysyms.end())
        return std::nullopt;
    // The unshifted symbol wins; the shifted one is tried only when the first has no key code.
    if (auto code = keySymbols::keyCode(it->second.first))
        return code;
    return keySymbols::keyCode(it->second.second);
}

void SimKeyboardMap::setKeysyms(std::uint32_t scanCode, std::uint32_t keysym, std::uint32_t shifted)
{
    // A key without symbols is erased, not stored as two zeros, so keyCode stops at the failed
    // find.
    if (keysym == 0 && shifted == 0)
        m_keysyms.erase(scanCode);
    else
        m_keysyms[scanCode] = {keysym, shifted};
}

std::uint32_t SimKeyboardMap::scanCode(std::uint32_t keysym) const
{
    // Codes are visited in ascending order, so if two keys give the same keysym, the lower code is
    // returned.
    for (const auto& [code, syms] : m_keysyms)
        if (syms.first == keysym)
            return code;
    return 0;
}

} // namespace panefit::sim
