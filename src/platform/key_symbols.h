#pragma once

// The one table between Panefit's stored key codes (the 16-bit virtual key codes of the ANSI
// keyboard layout: 0 is A, 36 Return, 123-126 the arrows) and X keysyms. The hot-key backend
// turns a stored code into a keysym and then into this keyboard's keycode; the shortcut recorder
// turns a pressed keysym back into the stored code. Numbers only, so any front end can share it.

#include <array>
#include <cstdint>
#include <optional>

namespace panefit::keySymbols {

struct Entry {
    std::uint16_t keyCode;
    std::uint32_t keysym;
};

// Letters and punctuation use their lowercase / unshifted keysyms, as a keyboard's first column does.
inline constexpr std::array<Entry, 113> table{{
    {0, 0x0061},   {1, 0x0073},   {2, 0x0064},   {3, 0x0066},   {4, 0x0068},   {5, 0x0067},   // a s d f h g
    {6, 0x007a},   {7, 0x0078},   {8, 0x0063},   {9, 0x0076},   {10, 0x00a7},  {11, 0x0062},  // z x c v § b
    {12, 0x0071},  {13, 0x0077},  {14, 0x0065},  {15, 0x0072},  {16, 0x0079},  {17, 0x0074},  // q w e r y t
    {18, 0x0031},  {19, 0x0032},  {20, 0x0033},  {21, 0x0034},  {22, 0x0036},  {23, 0x0035},  // 1 2 3 4 6 5
    {24, 0x003d},  {25, 0x0039},  {26, 0x0037},  {27, 0x002d},  {28, 0x0038},  {29, 0x0030},  // = 9 7 - 8 0
    {30, 0x005d},  {31, 0x006f},  {32, 0x0075},  {33, 0x005b},  {34, 0x0069},  {35, 0x0070},  // ] o u [ i p
    {36, 0xff0d},  {37, 0x006c},  {38, 0x006a},  {39, 0x0027},  {40, 0x006b},  {41, 0x003b},  // Return l j ' k ;
    {42, 0x005c},  {43, 0x002c},  {44, 0x002f},  {45, 0x006e},  {46, 0x006d},  {47, 0x002e},  // \ , / n m .
    {48, 0xff09},  {49, 0x0020},  {50, 0x0060},  {51, 0xff08},  {53, 0xff1b},                 // Tab Space ` BackSpace Escape
    {55, 0xffeb},  {56, 0xffe1},  {57, 0xffe5},  {58, 0xffe9},  {59, 0xffe3},                 // Super_L Shift_L Caps_Lock Alt_L Control_L
    {60, 0xffe2},  {61, 0xffea},  {62, 0xffe4},  {54, 0xffec},                                // Shift_R Alt_R Control_R Super_R
    {64, 0xffce},  {65, 0xffae},  {67, 0xffaa},  {69, 0xffab},  {71, 0xff7f},  {72, 0x1008ff13}, // F17 KP_Decimal KP_Multiply KP_Add Num_Lock AudioRaiseVolume
    {73, 0x1008ff11}, {74, 0x1008ff12}, {75, 0xffaf}, {76, 0xff8d}, {78, 0xffad}, {79, 0xffcf}, // AudioLowerVolume AudioMute KP_Divide KP_Enter KP_Subtract F18
    {80, 0xffd0},  {81, 0xffbd},  {82, 0xffb0},  {83, 0xffb1},  {84, 0xffb2},  {85, 0xffb3},  // F19 KP_Equal KP_0 KP_1 KP_2 KP_3
    {86, 0xffb4},  {87, 0xffb5},  {88, 0xffb6},  {89, 0xffb7},  {90, 0xffd1},  {91, 0xffb8},  // KP_4 KP_5 KP_6 KP_7 F20 KP_8
    {92, 0xffb9},  {96, 0xffc2},  {97, 0xffc3},  {98, 0xffc4},  {99, 0xffc0},  {100, 0xffc5}, // KP_9 F5 F6 F7 F3 F8
    {101, 0xffc6}, {103, 0xffc8}, {105, 0xffca}, {106, 0xffcd}, {107, 0xffcb}, {109, 0xffc7}, // F9 F11 F13 F16 F14 F10
    {111, 0xffc9}, {113, 0xffcc}, {114, 0xff63}, {115, 0xff50}, {116, 0xff55}, {117, 0xffff}, // F12 F15 Insert(Help) Home Page_Up Delete
    {118, 0xffc1}, {119, 0xff57}, {120, 0xffbf}, {121, 0xff56}, {122, 0xffbe}, {123, 0xff51}, // F4 End F2 Page_Down F1 Left
    {124, 0xff53}, {125, 0xff54}, {126, 0xff52},                                              // Right Down Up
}};

// The keysym of a stored key code; nothing for codes without a key on a PC keyboard.
constexpr std::optional<std::uint32_t> keysym(std::uint16_t keyCode)
{
    for (const Entry& e : table)
        if (e.keyCode == keyCode)
            return e.keysym;
    return std::nullopt;
}

// The stored key code of a keysym. Uppercase letters give their key as lowercase ones do, and
// the keypad's Enter, the left and right variants of a modifier map to their own codes.
constexpr std::optional<std::uint16_t> keyCode(std::uint32_t keysym)
{
    if (keysym >= 0x41 && keysym <= 0x5a) // A-Z
        keysym += 0x20;
    for (const Entry& e : table)
        if (e.keysym == keysym)
            return e.keyCode;
    return std::nullopt;
}

} // namespace panefit::keySymbols
