// Panefit's own hot keys, end to end: the real program on a private X server with openbox, keys
// pressed through XTest, geometry read back from the server.

#include "panefit_session.h"

#include <gmock/gmock.h>

#include <fstream>

namespace panefit::e2e {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

constexpr std::uint32_t XK_Left = 0xff51, XK_Right = 0xff53, XK_d = 0x64, XK_Control_L = 0xffe3, XK_Alt_L = 0xffe9,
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

    // A client window of its own class, focused.
    xcb_window_t client(const std::string& klass, const std::string& geometry)
    {
        session->spawn({E2E_TEST_CLIENT, "--class", klass, "--title", klass, "--geometry", geometry}, klass);
        const auto window = probe->waitForWindow(klass);
        EXPECT_TRUE(window);
        EXPECT_TRUE(probe->waitUntil([&] { return probe->activeWindow() == window; }, 10s));
        return window.value_or(0);
    }
    void startPanefit()
    {
        const pid_t pid = panefit->start({}, environment());
        ASSERT_TRUE(waitForDiagnostic(dataFolder, "launch: v", 20s)) << panefit->output(pid);
    }
    // Presses the keys in order and releases them in reverse.
    void press(const std::vector<std::uint32_t>& keys)
    {
        for (std::uint32_t key : keys)
            probe->key(key, true);
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            probe->key(*it, false);
    }
    int lines(const std::string& prefix)
    {
        int n = 0;
        for (const std::string& line : diagnostics(dataFolder))
            n += line.starts_with(prefix);
        return n;
    }
    bool waitForLines(const std::string& prefix, int count)
    {
        return probe->waitUntil([&] { return lines(prefix) >= count; }, 10s);
    }
};

TEST_F(HotKeysEndToEnd, TheLeftHalfKeysPlaceCycleAndActOncePerPress)
{
    const xcb_window_t window = client("PanefitAlpha", "600x400+2200+200");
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

TEST_F(HotKeysEndToEnd, ACombinationAnotherClientHoldsIsReported)
{
    ASSERT_TRUE(probe->grabKey(XK_Right, controlMask | mod1Mask | mod4Mask));
    startPanefit();
    const auto lines = diagnostics(dataFolder);
    const auto hotKeys = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("hotkeys: "); });
    ASSERT_NE(hotKeys, lines.end());
    EXPECT_EQ(*hotKeys, "hotkeys: registered 20 of 21; refused by another program: rightHalf "
                        "\u2303\u2325\u2318\u2192 (OSStatus -9878)");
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
    const xcb_window_t window = client("PanefitAlpha", "600x400+2200+200");
    startPanefit();
    ASSERT_TRUE(waitForLines("hotkeys: registered 22 of 22", 1)) << ::testing::PrintToString(diagnostics(dataFolder));

    press({XK_Control_L, XK_Alt_L, XK_Super_L, XK_d});
    ASSERT_TRUE(probe->waitUntil([&] { return lines("layout: applied Desk: 1 placed of 1 panes") == 1; }, 15s))
        << ::testing::PrintToString(diagnostics(dataFolder));
    EXPECT_EQ(probe->frame(window), (ServerRect{960, 0, 960, 1200}));
}

} // namespace
} // namespace panefit::e2e
