// Hot-key registration on the simulated desktop: which combinations are asked for, in which
// order, what a refusal leaves behind, and what a recording does to them.

#include "shell_fixture.h"

#include "app/hot_key.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace panefit::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

constexpr std::uint64_t ctrl = KeyCombo::control, opt = KeyCombo::option, shift = KeyCombo::shift,
                        cmd = KeyCombo::command;
// Bits that are no part of a shortcut; tests add them to see that they are removed or ignored.
constexpr std::uint64_t capsLock = 0x10000, function = 0x800000;

class HotKeysTest : public ShellFixture {
protected:
    // Settings with exactly these placement shortcuts, kept as written (no masking).
    void launchWith(std::map<Placement, KeyCombo> shortcuts, std::vector<WindowLayout> layouts = {})
    {
        standardDesk();
        Settings s = finishedOnboarding();
        s.shortcuts = std::move(shortcuts);
        writeSettings(s);
        writeLayouts(layouts);
        launch();
    }
    // Lists the key codes the simulated desktop currently holds, in its own order, so a test can
    // check the sequence of registrations as well as their presence.
    std::vector<std::uint16_t> registeredKeys()
    {
        std::vector<std::uint16_t> out;
        for (const auto& r : hotKeys.registered())
            out.push_back(r.keyCode);
        return out;
    }
};

TEST_F(HotKeysTest, PlacementsRegisterByNameThenLayoutsInListOrder)
{
    // Key codes chosen to tell the owners apart; the map holds them in enumeration order.
    const WindowLayout desk = sampleLayout("Desk", KeyCombo(2, ctrl | cmd));
    const WindowLayout plain = sampleLayout("Plain");
    const WindowLayout code = sampleLayout("Code", KeyCombo(3, ctrl | cmd));
    launchWith({{Placement::leftHalf, KeyCombo(10, ctrl | opt)},
                {Placement::rightHalf, KeyCombo(11, ctrl | opt)},
                {Placement::almostMaximize, KeyCombo(12, ctrl | opt)},
                {Placement::topLeft, KeyCombo(13, ctrl | opt)}},
               {desk, plain, code});
    // almostMaximize, leftHalf, rightHalf, topLeft, then Desk and Code; Plain has no shortcut.
    EXPECT_THAT(registeredKeys(), ElementsAre(12, 10, 11, 13, 2, 3));
    // Plain has no shortcut and is left out of the total: four placements and two layouts make 6.
    EXPECT_THAT(events("hotkeys"), ElementsAre("registered 6 of 6"));
    EXPECT_THAT(appModel().unregistered(), IsEmpty());
}

TEST_F(HotKeysTest, RefusalsAreReportedThreeWays)
{
    const WindowLayout desk = sampleLayout("Desk", KeyCombo(2, ctrl | cmd));
    // Refusals are set up before launchWith(), because the launch is what registers the keys.
    hotKeys.refuse(2, ctrl | cmd);
    hotKeys.refuse(124, ctrl | opt | cmd);
    ::testing::internal::CaptureStderr();
    launchWith({{Placement::leftHalf, KeyCombo(123, ctrl | opt | cmd)},
                {Placement::rightHalf, KeyCombo(124, ctrl | opt | cmd)},
                // Hand-edited: no modifier, and Shift alone, would take typing keys everywhere.
                {Placement::center, KeyCombo::raw(8, 0)},
                {Placement::maximize, KeyCombo::raw(46, shift)}},
               {desk});
    const std::string stderrText = ::testing::internal::GetCapturedStderr();
    // Said to a person in the terminal, in the desktop's words.
    EXPECT_THAT(stderrText, HasSubstr("panefit: could not register hot key (code 124): refused by another program "
                                      "(status -9878)\n"));
    EXPECT_THAT(stderrText, Not(HasSubstr("OSStatus")));
    // Placements are listed by name, then layouts. leftHalf is missing because it succeeded.
    // Status -9878 marks the two refusals by the desktop, and -9879 the two combinations turned
    // down before it was asked.
    EXPECT_THAT(events("hotkeys"),
                ElementsAre("registered 1 of 5; refused by another program: center C (status -9879), "
                            "maximize Shift+M (status -9879), rightHalf Ctrl+Alt+Super+\u2192 (status -9878), "
                            "layout Desk Ctrl+Super+D (status -9878)"));
    EXPECT_THAT(appModel().unregistered(),
                UnorderedElementsAre(ShortcutOwner::placement(Placement::center),
                                     ShortcutOwner::placement(Placement::maximize),
                                     ShortcutOwner::placement(Placement::rightHalf), ShortcutOwner::layout(desk.id)));
    // The two typing-key combinations never reached the desktop.
    EXPECT_EQ(hotKeys.attempts(), 3);
    EXPECT_THAT(registeredKeys(), ElementsAre(123));
    // The delegate keeps an entry for refused shortcuts too, so it holds five while the desktop
    // holds one.
    EXPECT_EQ(delegate->hotKeys().size(), 5u);
}

TEST_F(HotKeysTest, LockAndFunctionBitsAreMaskedOff)
{
    // Built with raw() so the caps lock and function bits are still there when the launch reads
    // the shortcut. Registration has to strip them, or a plain press of the same keys would not
    // match.
    launchWith({{Placement::leftHalf, KeyCombo::raw(123, ctrl | opt | capsLock | function)}});
    ASSERT_EQ(hotKeys.registered().size(), 1u);
    EXPECT_EQ(hotKeys.registered()[0].modifiers, ctrl | opt);
    EXPECT_TRUE(hotKeys.press(123, ctrl | opt));
}

TEST_F(HotKeysTest, NothingToRegister)
{
    launchWith({});
    EXPECT_THAT(delegate->hotKeys(), IsEmpty());
    EXPECT_THAT(appModel().unregistered(), IsEmpty());
    EXPECT_THAT(events("hotkeys"), ElementsAre("registered 0 of 0"));
}

TEST_F(HotKeysTest, RegisteringAgainGivesNewIdentifiersAndLeavesAnEqualRefusalSetAlone)
{
    hotKeys.refuse(124, ctrl | opt);
    launchWith({{Placement::leftHalf, KeyCombo(123, ctrl | opt)}, {Placement::rightHalf, KeyCombo(124, ctrl | opt)}});
    // Kept to show that the second registration gets a larger identifier and does not reuse this
    // one.
    const std::uint32_t firstID = hotKeys.registered().at(0).id;
    calls.clear();
    int notices = 0;
    // Counts the notices for the unregistered field alone. rightHalf is refused both times, so the
    // set is equal before and after and observers must not be told.
    const auto subscription = appModel().observe([&](ModelField field) { notices += field == ModelField::unregistered; });
    delegate->registerHotKeys();
    EXPECT_GT(hotKeys.registered().at(0).id, firstID);
    // Still one entry after registering twice: the earlier registration is released, not added to.
    EXPECT_EQ(hotKeys.registered().size(), 1u);
    EXPECT_EQ(notices, 0);
}

TEST_F(HotKeysTest, APressPerformsItsPlacementAndALayoutKeyAppliesTheLayout)
{
    const WindowLayout desk = sampleLayout("Desk", KeyCombo(2, ctrl | cmd));
    launchWith({{Placement::leftHalf, KeyCombo(123, ctrl | opt)}}, {desk});
    const auto [pid, window] = addFrontApp("org.gnome.TextEditor", "Text Editor", {100, 100, 800, 600});
    forget();
    EXPECT_TRUE(hotKeys.press(123, ctrl | opt));
    // The left half of a 1512-wide screen is 756 wide. Below the top bar 949 of the 982 points
    // remain, which matches the size in the logged line.
    EXPECT_EQ(desktop.frameOf(window), (Rect{0, laptopTopBar, 756, 982 - laptopTopBar}));
    // Logged once the window has kept still.
    time.advance(seconds(3));
    EXPECT_THAT(events("move"), ElementsAre("leftHalf Text Editor \u2192 756\u00D7949"));

    EXPECT_TRUE(hotKeys.press(2, ctrl | cmd));
    // Applying a layout takes simulated time; the clock has to move before lastApply() holds a
    // result.
    time.advance(seconds(30));
    ASSERT_TRUE(appModel().lastApply());
    EXPECT_EQ(appModel().lastApply()->layout, desk.id);
}

TEST_F(HotKeysTest, ARecordingHoldsNoHotKeyUntilItEnds)
{
    launchWith({{Placement::leftHalf, KeyCombo(123, ctrl | opt)}, {Placement::rightHalf, KeyCombo(124, ctrl | opt)}});
    // Recording a shortcut for one placement releases all hot keys, leftHalf's included, so a
    // press of 123 reaches no handler until the recording ends.
    appModel().setRecording(Placement::rightHalf);
    EXPECT_THAT(hotKeys.registered(), IsEmpty());
    EXPECT_THAT(delegate->hotKeys(), IsEmpty());
    EXPECT_FALSE(hotKeys.press(123, ctrl | opt));

    // A shortcut change while recording waits for the recording's end.
    forget();
    appModel().assign(KeyCombo(5, ctrl | opt), ShortcutOwner::placement(Placement::rightHalf));
    EXPECT_THAT(hotKeys.registered(), IsEmpty());
    EXPECT_THAT(events("hotkeys"), IsEmpty());

    appModel().endRecording();
    // The change made during the recording takes effect now: leftHalf keeps 123, and rightHalf
    // comes back with 5 in place of 124.
    EXPECT_THAT(registeredKeys(), ElementsAre(123, 5));
    EXPECT_THAT(events("hotkeys"), ElementsAre("registered 2 of 2"));
}

// Shift and caps lock do not make a combination global, alone or together, while control, option
// or command each do. Adding shift to command changes nothing.
TEST(HotKeyTest, OnlyCombinationsWithAModifierBesidesShiftAreGlobal)
{
    struct Row {
        const char* name;
        std::uint64_t modifiers;
        bool global;
    } rows[] = {
        {"none", 0, false},
        {"shift", shift, false},
        {"shift and caps lock", shift | capsLock, false},
        {"control", ctrl, true},
        {"option", opt, true},
        {"command", cmd, true},
        {"shift and command", shift | cmd, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(HotKey::isGlobalCombination(row.modifiers), row.global) << row.name;
}

} // namespace
} // namespace panefit::testing
