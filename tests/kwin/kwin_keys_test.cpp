#include "platform/key_symbols.h"
#include "platform/kwin/kwin_keyboard_map.h"
#include "platform/kwin/qt_key_codes.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace panefit::kwin {
namespace {

constexpr std::uint64_t shift = 0x20000, control = 0x40000, option = 0x80000, command = 0x100000;
constexpr std::uint32_t qtShift = 0x02000000, qtControl = 0x04000000, qtAlt = 0x08000000, qtMeta = 0x10000000,
                        qtKeypad = 0x20000000;

struct QtKeyCase {
    std::string name;
    std::uint16_t keyCode;
    std::uint64_t modifiers;
    std::optional<std::uint32_t> qtKey;
};

class QtKeyCodes : public ::testing::TestWithParam<QtKeyCase> {};

TEST_P(QtKeyCodes, StoredCombinationBecomesQtKey)
{
    const QtKeyCase& c = GetParam();
    EXPECT_EQ(qtKeys::fromCombination(c.keyCode, c.modifiers), c.qtKey);
}

INSTANTIATE_TEST_SUITE_P(
    Table, QtKeyCodes,
    ::testing::Values(
        // Letters are Qt's capitals whatever the modifiers.
        QtKeyCase{"letterA", 0, 0, 0x41}, QtKeyCase{"letterZ", 6, control, 0x5a | qtControl},
        QtKeyCase{"shiftedLetterStaysCapital", 0, shift, 0x41 | qtShift},
        // Digits of the main keyboard are plain digits; the keypad's carry the keypad bit.
        QtKeyCase{"digit1", 18, 0, 0x31}, QtKeyCase{"digit0", 29, option, 0x30 | qtAlt},
        QtKeyCase{"keypad1", 83, 0, 0x31 | qtKeypad}, QtKeyCase{"keypad9", 92, command, 0x39 | qtKeypad | qtMeta},
        QtKeyCase{"keypadPlus", 69, 0, 0x2b | qtKeypad}, QtKeyCase{"keypadDecimal", 65, 0, 0x2e | qtKeypad},
        QtKeyCase{"keypadDivide", 75, 0, 0x2f | qtKeypad}, QtKeyCase{"keypadEqual", 81, 0, 0x3d | qtKeypad},
        // Return and the keypad's Enter are different keys.
        QtKeyCase{"return", 36, 0, 0x01000004}, QtKeyCase{"keypadEnter", 76, 0, 0x01000005 | qtKeypad},
        // Arrows, editing keys and function keys.
        QtKeyCase{"left", 123, command | control, 0x01000012 | qtMeta | qtControl},
        QtKeyCase{"right", 124, 0, 0x01000014}, QtKeyCase{"down", 125, 0, 0x01000015}, QtKeyCase{"up", 126, 0, 0x01000013},
        QtKeyCase{"home", 115, 0, 0x01000010}, QtKeyCase{"pageDown", 121, 0, 0x01000017},
        QtKeyCase{"forwardDelete", 117, 0, 0x01000007}, QtKeyCase{"backspace", 51, 0, 0x01000003},
        QtKeyCase{"escape", 53, 0, 0x01000000}, QtKeyCase{"tab", 48, 0, 0x01000001}, QtKeyCase{"space", 49, 0, 0x20},
        QtKeyCase{"f1", 122, 0, 0x01000030}, QtKeyCase{"f12", 111, 0, 0x0100003b},
        QtKeyCase{"f20", 90, control, 0x01000043 | qtControl},
        // Punctuation keeps its unshifted character.
        QtKeyCase{"minus", 27, 0, 0x2d}, QtKeyCase{"equal", 24, 0, 0x3d}, QtKeyCase{"bracketLeft", 33, 0, 0x5b},
        QtKeyCase{"backslash", 42, 0, 0x5c}, QtKeyCase{"grave", 50, 0, 0x60}, QtKeyCase{"quote", 39, 0, 0x27},
        QtKeyCase{"comma", 43, 0, 0x2c}, QtKeyCase{"section", 10, 0, 0xa7},
        QtKeyCase{"volumeUp", 72, 0, 0x01000072},
        // Every modifier, alone and together; other flag bits (caps lock, function) do nothing.
        QtKeyCase{"shift", 123, shift, 0x01000012 | qtShift}, QtKeyCase{"control", 123, control, 0x01000012 | qtControl},
        QtKeyCase{"optionIsAlt", 123, option, 0x01000012 | qtAlt}, QtKeyCase{"commandIsMeta", 123, command, 0x01000012 | qtMeta},
        QtKeyCase{"allFour", 0, shift | control | option | command, 0x41 | qtShift | qtControl | qtAlt | qtMeta},
        QtKeyCase{"capsLockAndFunctionIgnored", 0, control | 0x10000 | 0x800000, 0x41 | qtControl},
        // Codes without a key on a PC keyboard.
        QtKeyCase{"noKey52", 52, control, std::nullopt}, QtKeyCase{"noKey66", 66, 0, std::nullopt},
        QtKeyCase{"noKeyBeyondTable", 200, command, std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(QtKeyCodes, EveryStoredKeyHasAQtKey)
{
    for (const auto& entry : keySymbols::table)
        EXPECT_TRUE(qtKeys::fromCombination(entry.keyCode, 0)) << "key code " << entry.keyCode;
}

TEST(QtKeyCodes, KeypadKeysAreTakenInEveryFormTheyArriveIn)
{
    constexpr std::uint32_t end = 0x01000011, del = 0x01000007, enter = 0x01000005, left = 0x01000012;
    const std::uint32_t mods = qtControl | qtAlt;
    // Num Lock on and off, with the keypad bit and, as KWin 5 sends them, without.
    EXPECT_EQ(qtKeys::alternatives(83, control | option),
              (std::vector<std::uint32_t>{0x31 | qtKeypad | mods, end | qtKeypad | mods, 0x31 | mods, end | mods}));
    EXPECT_EQ(qtKeys::alternatives(65, 0), (std::vector<std::uint32_t>{0x2e | qtKeypad, del | qtKeypad, 0x2e, del}));
    // Keys that Num Lock does not change.
    EXPECT_EQ(qtKeys::alternatives(76, 0), (std::vector<std::uint32_t>{enter | qtKeypad, enter}));
    EXPECT_EQ(qtKeys::alternatives(69, shift), (std::vector<std::uint32_t>{0x2b | qtKeypad | qtShift, 0x2b | qtShift}));
    // Any other key has its one form; a code without a key has none.
    EXPECT_EQ(qtKeys::alternatives(123, command), (std::vector<std::uint32_t>{left | qtMeta}));
    EXPECT_EQ(qtKeys::alternatives(18, 0), (std::vector<std::uint32_t>{0x31}));
    EXPECT_TRUE(qtKeys::alternatives(52, control).empty());
}

// Given the symbols of the key the layout puts the stored key on, a press arrives as what that key
// types, with Shift only where it did not change the symbol or the key is a letter.
TEST(QtKeyCodes, LayoutDecidesWhichSymbolAPressArrivesAs)
{
    constexpr std::uint32_t mods = qtControl | qtAlt;
    constexpr std::uint32_t leftSym = 0xff51, left = 0x01000012;
    const qtKeys::KeyLevels usOne{'1', '!'}, frenchOne{'&', '1'}, usA{'a', 'A'}, arrow{leftSym, 0};
    EXPECT_EQ(qtKeys::alternatives(18, control | option, usOne), std::vector<std::uint32_t>{0x31 | mods});
    EXPECT_EQ(qtKeys::alternatives(18, control | option | shift, usOne), std::vector<std::uint32_t>{0x21 | mods});
    EXPECT_EQ(qtKeys::alternatives(18, control | option, frenchOne), std::vector<std::uint32_t>{0x26 | mods});
    EXPECT_EQ(qtKeys::alternatives(18, control | option | shift, frenchOne), std::vector<std::uint32_t>{0x31 | mods});
    EXPECT_EQ(qtKeys::alternatives(0, control | shift, usA), std::vector<std::uint32_t>{0x41 | qtControl | qtShift});
    EXPECT_EQ(qtKeys::alternatives(123, shift, arrow), std::vector<std::uint32_t>{left | qtShift});
    // A symbol without a Qt key here keeps the table's; keypad keys keep their four forms.
    EXPECT_EQ(qtKeys::alternatives(48, shift, qtKeys::KeyLevels{0xff09, 0xfe20}),
              std::vector<std::uint32_t>{0x01000001 | qtShift});
    EXPECT_EQ(qtKeys::alternatives(83, 0, qtKeys::KeyLevels{0xff9c, 0xffb1}).size(), 4u);
}

// The keyboard map reads the layout from a kxkbrc in a temporary folder.
class KeyboardMapTest : public ::testing::Test {
protected:
    std::string writeKxkbrc(const std::string& text)
    {
        const auto path = (home.path() / "kxkbrc").string();
        std::ofstream(path) << text;
        return path;
    }
    testing::TempHome home;
};

TEST_F(KeyboardMapTest, ReadsTheLayoutGroupOfKxkbrc)
{
    const auto names = readKxkbrc(writeKxkbrc("[Other]\nLayoutList=de\n\n[Layout]\nDisplayNames=,\nLayoutList=fr,us\n"
                                              "Model=pc105\nOptions=grp:alt_shift_toggle\nUse=true\nVariantList=azerty,\n"));
    EXPECT_EQ(names, (KeyboardLayoutNames{"pc105", "fr,us", "azerty,", "grp:alt_shift_toggle"}));
    // Layouts switched off, or no file, leave the keyboard library's defaults.
    EXPECT_EQ(readKxkbrc(writeKxkbrc("[Layout]\nLayoutList=fr\nUse=false\n")), KeyboardLayoutNames{});
    EXPECT_EQ(readKxkbrc((home.path() / "missing").string()), KeyboardLayoutNames{});
}

// XKB keycodes are the kernel's key codes plus 8.
constexpr std::uint32_t keyOne = 2 + 8, keyQ = 16 + 8, keyA = 30 + 8, keypadOne = 79 + 8, keyLeft = 105 + 8;

TEST_F(KeyboardMapTest, UsKeyboardGivesEachKeyItsPlainSymbol)
{
    KWinKeyboardMap map(writeKxkbrc("[Layout]\nLayoutList=us\nUse=true\n"));
    EXPECT_EQ(map.keyCode(keyOne), 18);
    EXPECT_EQ(map.keyCode(keyA), 0);
    EXPECT_EQ(map.keyCode(keyQ), 12);
    EXPECT_EQ(map.keyCode(keyLeft), 123);
    EXPECT_EQ(map.keyCode(keypadOne), 83); // KP_End plain, KP_1 shifted: the digit
    EXPECT_EQ(map.keyCode(0), std::nullopt);
    EXPECT_EQ(map.keyCode(100000), std::nullopt);
}

TEST_F(KeyboardMapTest, FrenchDigitsAreFoundThroughTheirShiftedSymbol)
{
    const auto path = writeKxkbrc("[Layout]\nLayoutList=fr,us\nUse=true\n");
    KWinKeyboardMap map(path);
    EXPECT_EQ(map.keyCode(keyOne), 18); // "&" plain, "1" shifted
    EXPECT_EQ(map.keyCode(keyQ), 0);    // the A of an AZERTY keyboard
    // A change of layout is followed on the next call.
    writeKxkbrc("[Layout]\nLayoutList=us\nUse=true\n");
    EXPECT_EQ(map.keyCode(keyQ), 12);
}

TEST_F(KeyboardMapTest, LevelsOfTheKeyThatCarriesASymbol)
{
    const auto path = writeKxkbrc("[Layout]\nLayoutList=us\nUse=true\n");
    KWinKeyboardMap map(path);
    auto levels = [&](std::uint32_t keysym) {
        const auto found = map.levels(keysym);
        return found ? std::optional(std::pair(found->plain, found->shifted)) : std::nullopt;
    };
    EXPECT_EQ(levels('1'), std::pair(std::uint32_t{'1'}, std::uint32_t{'!'}));
    EXPECT_EQ(levels('a'), std::pair(std::uint32_t{'a'}, std::uint32_t{'A'}));
    EXPECT_EQ(levels(0xff51), std::pair(std::uint32_t{0xff51}, std::uint32_t{0})); // Left: one level
    EXPECT_EQ(levels(0x1234567), std::nullopt);
    writeKxkbrc("[Layout]\nLayoutList=fr\nUse=true\n");
    EXPECT_EQ(levels('1'), std::pair(std::uint32_t{'&'}, std::uint32_t{'1'})); // only shifted on any key
}

TEST_F(KeyboardMapTest, LayoutThatCannotBeBuiltGivesNothing)
{
    KWinKeyboardMap map(writeKxkbrc("[Layout]\nLayoutList=no-such-layout\nUse=true\n"));
    EXPECT_EQ(map.keyCode(keyA), std::nullopt);
    EXPECT_EQ(map.levels('a'), std::nullopt);
}

} // namespace
} // namespace panefit::kwin
