// Panefit's own hot keys, end to end: the real program on a private X server with openbox, keys
// pressed through XTest, geometry read back from the server.

#include "panefit_session.h"

#include <gmock/gmock.h>

#include <fstream>

#include <nlohmann/json.hpp>
#include <optional>

#include <xcb/xtest.h>

namespace panefit::e2e {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

constexpr std::uint32_t XK_Left = 0xff51, XK_Right = 0xff53, XK_d = 0x64, XK_Up = 0xff52, XK_Shift_L = 0xffe1, XK_Escape = 0xff1b, XK_Control_L = 0xffe3, XK_Alt_L = 0xffe9,
                        XK_Super_L = 0xffeb, XK_Caps_Lock = 0xffe5, XK_Num_Lock = 0xff7f;
constexpr std::uint16_t controlMask = 0x4, mod1Mask = 0x8, mod4Mask = 0x40;

class HotKeysEndToEnd : public PanefitSessionTest {
protected:
    void SetUp() override
    {
        PanefitSessionTest::SetUp();
        std::filesystem::create_directories(dataFolder);
        std::ofstream(dataFolder / "settings.json") << R"({"onboardingCompleted": true})"; // the SizeUp keys
    }

    void startPanefit()
    {
        const pid_t pid = panefit->start({}, environment());
        ASSERT_TRUE(waitForDiagnostic(dataFolder, "launch: v", 20s)) << panefit->output(pid);
    }
};

TEST_F(HotKeysEndToEnd, TheLeftHalfKeysPlaceCycleAndActOncePerPress)
{
    const xcb_window_t window = focusedClient("PanefitAlpha", "600x400+2200+200");
    startPanefit();
    const std::vector<std::uint32_t> leftHalf{XK_Control_L, XK_Alt_L, XK_Super_L, XK_Left};

    press(leftHalf);
    ASSERT_TRUE(waitForLines("move: leftHalf ", 1)) << ::testing::PrintToString(diagnostics(dataFolder));
    // The left half of the monitor that holds the window.
    EXPECT_EQ(probe->frame(window), (ServerRect{1920, 0, 960, 1080}));

    press(leftHalf);
    press(leftHalf);
    ASSERT_TRUE(waitForLines("move: leftHalf ", 3)) << ::testing::PrintToString(diagnostics(dataFolder));
    EXPECT_EQ(lines("move: leftHalf "), 3);
    EXPECT_EQ(probe->frame(window)->x, 1920);
    EXPECT_NE(probe->frame(window)->width, 960) << "the presses step through the cycle";

    // Held down, the key repeats without a release: one placement.
    for (std::uint32_t key : {XK_Control_L, XK_Alt_L, XK_Super_L})
        probe->key(key, true);
    for (int i = 0; i < 4; ++i)
        probe->key(XK_Left, true);
    probe->key(XK_Left, false);
    probe->key(XK_Right, true);
    probe->key(XK_Right, false);
    for (std::uint32_t key : {XK_Super_L, XK_Alt_L, XK_Control_L})
        probe->key(key, false);
    // The server delivers in order: once the right half is in, every left press has been seen.
    ASSERT_TRUE(waitForLines("move: rightHalf ", 1)) << ::testing::PrintToString(diagnostics(dataFolder));
    EXPECT_EQ(lines("move: leftHalf "), 4);

    // Caps Lock and Num Lock on change nothing.
    for (std::uint32_t lock : {XK_Caps_Lock, XK_Num_Lock}) {
        press({lock});
        press(leftHalf);
        press({lock});
    }
    ASSERT_TRUE(waitForLines("move: leftHalf ", 6)) << ::testing::PrintToString(diagnostics(dataFolder));
    EXPECT_EQ(probe->frame(window)->x, 1920);
}

TEST_F(HotKeysEndToEnd, ThreePressesInQuickSuccessionStepThroughTheCycleEachLoggedWithItsFrame)
{
    // Each press moves the window at once and ends the watch of the one before: three moves, in
    // the cycle's order, each line naming the frame that press left.
    const xcb_window_t window = focusedClient("PanefitAlpha", "600x400+2200+200");
    startPanefit();
    const std::vector<std::uint32_t> leftHalf{XK_Control_L, XK_Alt_L, XK_Super_L, XK_Left};
    for (int i = 0; i < 3; ++i) {
        press(leftHalf);
        probe->waitUntil([] { return false; }, 60ms);
    }
    ASSERT_TRUE(waitForLines("move: leftHalf ", 3)) << ::testing::PrintToString(diagnostics(dataFolder));
    std::vector<std::string> moves;
    for (const std::string& line : diagnostics(dataFolder))
        if (line.starts_with("move: "))
            moves.push_back(line);
    EXPECT_THAT(moves, ::testing::ElementsAre("move: leftHalf PanefitAlpha \u2192 960\u00D71080",
                                              "move: leftHalf PanefitAlpha \u2192 1280\u00D71080",
                                              "move: leftHalf PanefitAlpha \u2192 640\u00D71080"));
    EXPECT_EQ(probe->frame(window), (ServerRect{1920, 0, 640, 1080}));
}

TEST_F(HotKeysEndToEnd, AWindowThatGrowsLateEndsOnItsMonitorAndTheLogNamesWhereItEnded)
{
    // Still for most of a second after the move, then it raises its minimum height by 120 px and
    // grows: at the bottom of Right it would hang 120 px off it.
    session->spawn({E2E_TEST_CLIENT, "--class", "PanefitLate", "--title", "PanefitLate", "--geometry",
                    "600x400+2200+200", "--grow-after", "900:120"},
                   "PanefitLate");
    const auto window = probe->waitForWindow("PanefitLate");
    ASSERT_TRUE(window);
    ASSERT_TRUE(probe->waitUntil([&] { return probe->activeWindow() == window; }, 10s));
    startPanefit();

    press({XK_Control_L, XK_Alt_L, XK_Super_L, 0xff54 /* Down */});
    ASSERT_TRUE(waitForLines("move: bottomHalf ", 1)) << ::testing::PrintToString(diagnostics(dataFolder));
    const auto frame = probe->frame(*window);
    ASSERT_TRUE(frame);
    EXPECT_EQ(*frame, (ServerRect{1920, 1080 - 660, 1920, 660})) << "on the bottom edge of Right, 120 px taller";
    std::string line;
    for (const std::string& l : diagnostics(dataFolder))
        if (l.starts_with("move: bottomHalf "))
            line = l;
    EXPECT_EQ(line, "move: bottomHalf PanefitLate \u2192 1920\u00D7660 (kept its minimum height 660)");
    std::ifstream in(dataFolder / "activity.jsonl");
    std::string entry;
    std::getline(in, entry);
    const auto to = nlohmann::json::parse(entry, nullptr, false).value("to", nlohmann::json::array());
    ASSERT_EQ(to.size(), 4u) << entry;
    EXPECT_EQ((std::vector<double>{to[0], to[1], to[2], to[3]}), (std::vector<double>{1920, 420, 1920, 660})) << entry;
}

TEST_F(HotKeysEndToEnd, ACombinationAnotherClientHoldsIsReported)
{
    ASSERT_TRUE(probe->grabKey(XK_Right, controlMask | mod1Mask | mod4Mask));
    startPanefit();
    const auto lines = diagnostics(dataFolder);
    const auto hotKeys = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("hotkeys: "); });
    ASSERT_NE(hotKeys, lines.end());
    EXPECT_EQ(*hotKeys, "hotkeys: registered 20 of 21; refused by another program: rightHalf "
                        "Ctrl+Alt+Super+\u2192 (status -9878)");
}

TEST_F(HotKeysEndToEnd, ALayoutsCombinationAppliesIt)
{
    auto entries = home.dataHome() / "applications";
    std::filesystem::create_directories(entries);
    std::ofstream(entries / "org.example.Alpha.desktop")
        << "[Desktop Entry]\nType=Application\nName=Alpha\nExec=" E2E_TEST_CLIENT
           " --class PanefitAlpha\nStartupWMClass=PanefitAlpha\n";
    // Ctrl+Alt+Super+D (key code 2) puts Alpha on the right half of Left.
    std::ofstream(dataFolder / "layouts.json") << R"([{
      "id": "2B6F0C59-5E0A-4D47-9C1F-6C1F3F0C0A01", "name": "Desk", "applyOnConnect": false,
      "created": "2026-01-01T00:00:00Z", "shortcut": {"keyCode": 2, "modifiers": 1835008},
      "displays": [{"name": "Left", "width": 1920, "height": 1200}, {"name": "Right", "width": 1920, "height": 1080}],
      "panes": [{"id": "2B6F0C59-5E0A-4D47-9C1F-6C1F3F0C0A02", "display": 0,
                 "rect": {"x": 0.5, "y": 0, "w": 0.5, "h": 1},
                 "app": {"bundleID": "org.example.Alpha", "name": "Alpha"}, "launch": false}]
    }])";
    const xcb_window_t window = focusedClient("PanefitAlpha", "600x400+2200+200");
    startPanefit();
    ASSERT_TRUE(waitForLines("hotkeys: registered 22 of 22", 1)) << ::testing::PrintToString(diagnostics(dataFolder));

    press({XK_Control_L, XK_Alt_L, XK_Super_L, XK_d});
    ASSERT_TRUE(probe->waitUntil([&] { return lines("layout: applied Desk: 1 placed of 1 panes") == 1; }, 15s))
        << ::testing::PrintToString(diagnostics(dataFolder));
    EXPECT_EQ(probe->frame(window), (ServerRect{960, 0, 960, 1200}));
}

// Clicks at a point of the root window through XTest, as a user would.
void click(Probe& probe, int x, int y)
{
    xcb_test_fake_input(probe.raw(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, probe.root(), static_cast<std::int16_t>(x),
                        static_cast<std::int16_t>(y), 0);
    xcb_flush(probe.raw());
    // The widget must have seen the pointer enter before the press, as with a real mouse.
    probe.waitUntil([] { return false; }, std::chrono::milliseconds(200));
    xcb_test_fake_input(probe.raw(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(probe.raw(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(probe.raw());
}

TEST_F(HotKeysEndToEnd, WhileAShortcutIsRecordedItsKeysAreFreeForOthers)
{
    const pid_t pid = panefit->start({"--pane", "shortcuts"}, environment());
    ASSERT_TRUE(waitForDiagnostic(dataFolder, "launch: v", 20s)) << panefit->output(pid);
    std::optional<xcb_window_t> settings;
    ASSERT_TRUE(probe->waitUntil(
        [&] {
            for (const char* klass : {"Panefit", "panefit"})
                if (auto w = probe->windowsOfClass(klass); !w.empty())
                    settings = w.front();
            return settings.has_value();
        },
        10s));
    const std::uint8_t right = probe->keycode(XK_Right);
    const std::uint16_t ctrlAltSuper = controlMask | mod1Mask | mod4Mask;
    ASSERT_TRUE(probe->heldByAnother(right, ctrlAltSuper)) << "Panefit holds the right half's keys";

    // The Shortcuts pane's first recorder (Left Half) sits at the right of the first card: 180
    // pixels from the right and 234 from the top of the window's content at its first size (below
    // the main menu bar the window carries while Panefit shows in the taskbar).
    std::optional<ServerRect> area;
    ASSERT_TRUE(probe->waitUntil([&] { return (area = probe->clientRect(*settings)) && area->width >= 1000; }, 10s));
    // A click before the window is active only activates it.
    ASSERT_TRUE(probe->waitUntil([&] { return probe->activeWindow() == settings; }, 10s));
    click(*probe, area->x + area->width - 180, area->y + 234);
    ASSERT_TRUE(probe->waitUntil([&] { return !probe->heldByAnother(right, ctrlAltSuper); }, 10s))
        << "the hot keys are released while recording";
    ASSERT_TRUE(probe->grabKeycode(right, ctrlAltSuper));
    probe->ungrabKeycode(right, ctrlAltSuper);

    // Escape ends the recording, and every hot key is registered again. Wait for Panefit's own
    // line about it before looking: the look is a grab of the key, and one tried while Panefit
    // takes its grabs back would win the key from it.
    press({XK_Escape});
    ASSERT_TRUE(waitForLines("hotkeys: ", 2)) << ::testing::PrintToString(diagnostics(dataFolder));
    std::vector<std::string> registered;
    for (const std::string& line : diagnostics(dataFolder))
        if (line.starts_with("hotkeys: "))
            registered.push_back(line);
    EXPECT_EQ(registered.at(1), registered.at(0));
    EXPECT_TRUE(probe->heldByAnother(right, ctrlAltSuper));
}

// Under every installed window manager: a combination no manager binds (icewm takes the keyboard
// while Super is down, for its menu, so Super combinations never reach a program there) puts the
// focused window into the top right quarter.
class HotKeysUnderEachManager : public HotKeysEndToEnd, public ::testing::WithParamInterface<std::string> {
protected:
    std::vector<MonitorSpec> monitors() const override { return {{"Main", 0, 0, 1920, 1200, true}}; }
    std::pair<int, int> rootSize() const override { return {1920, 1200}; }
    std::string windowManager() const override { return GetParam(); }
};

TEST_P(HotKeysUnderEachManager, CtrlAltShiftUpPlacesTheFocusedWindowTopRight)
{
    const xcb_window_t window = focusedClient("PanefitAlpha", "400x300+100+450");
    startPanefit();
    press({XK_Control_L, XK_Alt_L, XK_Shift_L, XK_Up});
    ASSERT_TRUE(waitForLines("move: topRight ", 1)) << ::testing::PrintToString(diagnostics(dataFolder));
    // In the top right quarter of what the manager's panels leave.
    ASSERT_TRUE(probe->waitUntil([&] { return probe->frame(window)->x >= 900; }, 5s));
    const auto frame = probe->frame(window);
    EXPECT_NEAR(frame->x + frame->width, 1920, 60);
    EXPECT_LE(frame->y, 60);
    EXPECT_NEAR(frame->width, 960, 60);
}

std::vector<std::string> installedManagers()
{
    std::vector<std::string> out;
    for (const std::string& name : XSession::windowManagers())
        if (XSession::installed(name))
            out.push_back(name);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Managers, HotKeysUnderEachManager, ::testing::ValuesIn(installedManagers()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
} // namespace panefit::e2e
