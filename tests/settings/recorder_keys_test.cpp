// What each key press means to a recording recorder, through real key events: with the native
// scan codes an X server gives, and without them, as offscreen and QTest send keys.

#include "platform/sim/sim_keyboard_map.h"
#include "ui/settings/recorder_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace panefit {
namespace {

constexpr std::uint64_t ctrl = KeyCombo::control;
constexpr std::uint64_t shift = KeyCombo::shift;
constexpr std::uint64_t alt = KeyCombo::option;
constexpr std::uint64_t super = KeyCombo::command;

struct KeyCase {
    std::string name;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    std::uint32_t scanCode; // X keycode of the US keyboard; 0: none, as offscreen
    RecorderKey expected;
};

RecorderKey record(std::uint16_t key, std::uint64_t modifiers) { return {RecorderKeyAction::record, KeyCombo(key, modifiers)}; }
constexpr RecorderKey ignored{};
constexpr RecorderKey cancelled{RecorderKeyAction::cancel, {}};
constexpr RecorderKey cleared{RecorderKeyAction::clear, {}};
constexpr RecorderKey refused{RecorderKeyAction::refuse, {}};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class RecorderKeysTable : public ::testing::TestWithParam<KeyCase> {
protected:
    sim::SimKeyboardMap keyboard;
};

TEST_P(RecorderKeysTable, Interprets)
{
    const KeyCase& c = GetParam();
    const QKeyEvent event(QEvent::KeyPress, c.qtKey, c.modifiers, c.scanCode, 0, 0);
    const RecorderKey got = recorderKeys::interpret(event, &keyboard);
    EXPECT_EQ(got.action, c.expected.action);
    EXPECT_EQ(got.combo, c.expected.combo) << got.combo << " vs " << c.expected.combo;
}

const Qt::KeyboardModifiers none = Qt::NoModifier;
const Qt::KeyboardModifiers C = Qt::ControlModifier;
const Qt::KeyboardModifiers CS = Qt::ControlModifier | Qt::ShiftModifier;

INSTANTIATE_TEST_SUITE_P(
    Keys, RecorderKeysTable,
    ::testing::Values(
        // A modifier pressed alone arrives carrying itself; it names no key.
        KeyCase{"CtrlAloneNative", Qt::Key_Control, C, 37, ignored},
        KeyCase{"CtrlAloneOffscreen", Qt::Key_Control, C, 0, ignored},
        KeyCase{"ShiftAfterCtrl", Qt::Key_Shift, CS, 50, ignored},
        KeyCase{"SuperAlone", Qt::Key_Super_L, Qt::MetaModifier, 133, ignored},
        KeyCase{"AltGrAlone", Qt::Key_AltGr, none, 108, ignored},
        KeyCase{"ShiftAloneIsNotARefusal", Qt::Key_Shift, Qt::ShiftModifier, 50, ignored},
        // The unshifted key, whatever symbol Shift made of it.
        KeyCase{"CtrlShift1Native", Qt::Key_Exclam, CS, 10, record(18, ctrl | shift)},
        KeyCase{"CtrlShift1Offscreen", Qt::Key_Exclam, CS, 0, record(18, ctrl | shift)},
        KeyCase{"CtrlShiftTabNative", Qt::Key_Backtab, CS, 23, record(48, ctrl | shift)},
        KeyCase{"CtrlShiftTabOffscreen", Qt::Key_Backtab, CS, 0, record(48, ctrl | shift)},
        KeyCase{"CtrlAltTIsLowerT", Qt::Key_T, C | Qt::AltModifier, 28, record(17, ctrl | alt)},
        KeyCase{"SuperShiftBracket", Qt::Key_BraceRight, Qt::MetaModifier | Qt::ShiftModifier, 35, record(30, super | shift)},
        KeyCase{"CtrlKeypad1", Qt::Key_1, C | Qt::KeypadModifier, 87, record(83, ctrl)},
        KeyCase{"CtrlKeypad1Offscreen", Qt::Key_1, C | Qt::KeypadModifier, 0, record(83, ctrl)},
        KeyCase{"CtrlLeftArrow", Qt::Key_Left, C | Qt::AltModifier, 113, record(123, ctrl | alt)},
        KeyCase{"CtrlF5", Qt::Key_F5, C, 71, record(96, ctrl)},
        KeyCase{"CtrlQ", Qt::Key_Q, C, 24, record(12, ctrl)},
        // Ctrl or Super must be held; other modifiers alone would take typing keys.
        KeyCase{"ShiftA", Qt::Key_A, Qt::ShiftModifier, 38, refused},
        KeyCase{"AltA", Qt::Key_A, Qt::AltModifier, 38, refused},
        KeyCase{"ShiftTabRefusedNotCancelled", Qt::Key_Backtab, Qt::ShiftModifier, 23, refused},
        KeyCase{"PlainLetter", Qt::Key_A, none, 38, ignored},
        // Escape cancels whatever is held; Tab alone cancels; Backspace and Delete alone clear.
        KeyCase{"Escape", Qt::Key_Escape, none, 9, cancelled},
        KeyCase{"SuperEscape", Qt::Key_Escape, Qt::MetaModifier, 9, cancelled},
        KeyCase{"Tab", Qt::Key_Tab, none, 23, cancelled},
        KeyCase{"CtrlTabRecords", Qt::Key_Tab, C, 23, record(48, ctrl)},
        KeyCase{"Backspace", Qt::Key_Backspace, none, 22, cleared},
        KeyCase{"Delete", Qt::Key_Delete, none, 119, cleared},
        KeyCase{"SuperBackspaceRecords", Qt::Key_Backspace, Qt::MetaModifier, 22, record(51, super)},
        // Keys Panefit cannot store change nothing.
        KeyCase{"UnknownKey", Qt::Key_LaunchMail, C, 236, ignored}),
    [](const auto& info) { return info.param.name; });

TEST(RecorderKeys, TheKeyboardMapNamesThePhysicalKey)
{
    sim::SimKeyboardMap keyboard;
    keyboard.setKeysyms(10, '&', '1'); // the "1" key of a French keyboard types "&" unshifted
    keyboard.setKeysyms(24, 'a');      // and its "Q" key is "A"
    const QKeyEvent ampersand(QEvent::KeyPress, Qt::Key_Ampersand, Qt::ControlModifier, 10, 0, 0);
    // "&" has no stored key: the key is the "1" key, where the hot keys will look for it (a US
    // reading of Qt's key would say "7").
    EXPECT_EQ(recorderKeys::interpret(ampersand, &keyboard).combo, KeyCombo(18, KeyCombo::control));
    const QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, 24, 0, 0);
    EXPECT_EQ(recorderKeys::interpret(a, &keyboard).combo, KeyCombo(0, KeyCombo::control));

    keyboard.setReadable(false); // falls back to Qt's key
    EXPECT_EQ(recorderKeys::interpret(a, &keyboard).combo, KeyCombo(0, KeyCombo::control));
    EXPECT_EQ(recorderKeys::interpret(a, nullptr).combo, KeyCombo(0, KeyCombo::control));
}

TEST(RecorderKeys, KeypadAndGroupBitsAreNotModifiers)
{
    EXPECT_EQ(recorderKeys::heldModifiers(Qt::KeypadModifier | Qt::GroupSwitchModifier), 0u);
    EXPECT_EQ(recorderKeys::heldModifiers(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier),
              KeyCombo::modifierMask);
}

} // namespace
} // namespace panefit
