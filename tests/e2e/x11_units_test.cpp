// The X11 backend's pure parts: the key table, monitor and strut arithmetic, text from X.

#include "platform/key_symbols.h"
#include "platform/x11/monitor_layout.h"
#include "platform/x11/x11_text.h"

#include <gtest/gtest.h>

namespace panefit::x11 {
namespace {

TEST(KeySymbols, StoredCodesAndKeysymsMapBothWays)
{
    struct Row {
        const char* name;
        std::uint16_t code;
        std::uint32_t keysym;
    };
    const Row rows[] = {
        {"A is code 0", 0, 0x61},       {"6 and 5 keep the keyboard's order", 22, 0x36},
        {"5", 23, 0x35},                {"Return", 36, 0xff0d},
        {"Space", 49, 0x20},            {"Escape", 53, 0xff1b},
        {"keypad Enter", 76, 0xff8d},   {"F1", 122, 0xffbe},
        {"forward delete", 117, 0xffff}, {"left arrow", 123, 0xff51},
        {"up arrow", 126, 0xff52},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(keySymbols::keysym(r.code), r.keysym) << r.name;
        EXPECT_EQ(keySymbols::keyCode(r.keysym), r.code) << r.name;
    }
    EXPECT_EQ(keySymbols::keyCode(0x41), 0) << "uppercase A is the A key";
    EXPECT_FALSE(keySymbols::keysym(52)) << "no key on a PC keyboard";
    EXPECT_FALSE(keySymbols::keyCode(0x1234567));
}

TEST(MonitorLayout, MonitorsAreReportedFromThePrimarysBottomLeftCorner)
{
    struct Row {
        const char* name;
        std::vector<Monitor> monitors;
        std::vector<Rect> frames; // primary first
    };
    const Row rows[] = {
        {"primary left, shorter monitor right",
         {{"L", 1, {0, 0, 1920, 1200}, true}, {"R", 2, {1920, 0, 1920, 1080}, false}},
         {{0, 0, 1920, 1200}, {1920, 120, 1920, 1080}}},
        {"primary right of another",
         {{"L", 1, {0, 0, 1920, 1080}, false}, {"R", 2, {1920, 0, 1920, 1200}, true}},
         {{0, 0, 1920, 1200}, {-1920, 120, 1920, 1080}}},
        {"no primary flag: the monitor at the root origin",
         {{"B", 1, {0, 1080, 1920, 1080}, false}, {"A", 2, {0, 0, 2560, 1080}, false}},
         {{0, 0, 2560, 1080}, {0, -1080, 1920, 1080}}},
        {"no primary and nothing at the origin: the first",
         {{"B", 1, {100, 0, 800, 600}, false}, {"A", 2, {900, 0, 800, 600}, false}},
         {{0, 0, 800, 600}, {800, 0, 800, 600}}},
    };
    for (const Row& r : rows) {
        auto screens = platformScreens(r.monitors, {});
        ASSERT_EQ(screens.size(), r.frames.size()) << r.name;
        for (std::size_t i = 0; i < screens.size(); ++i) {
            EXPECT_EQ(screens[i].frame, r.frames[i]) << r.name << " #" << i;
            EXPECT_EQ(screens[i].visibleFrame, r.frames[i]) << r.name << " #" << i;
        }
    }
    EXPECT_TRUE(platformScreens({}, {}).empty());
}

TEST(MonitorLayout, StrutsTakeTheEdgeOfTheMonitorsTheyOverlap)
{
    const Rect left{0, 0, 1920, 1200}, right{1920, 0, 1920, 1080};
    // A top panel over the left monitor only, and a bottom panel at the root's bottom edge, which
    // lies below the shorter right monitor and so touches only the left one.
    auto top = strutAreas(std::array<std::uint32_t, 12>{0, 0, 30, 0, 0, 0, 0, 0, 0, 1919, 0, 0}, 3840, 1200);
    auto bottom = strutAreas(std::array<std::uint32_t, 12>{0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 3839}, 3840, 1200);
    std::vector<Strut> struts = top;
    struts.insert(struts.end(), bottom.begin(), bottom.end());
    EXPECT_EQ(visibleArea(left, struts), Rect(0, 30, 1920, 1130));
    EXPECT_EQ(visibleArea(right, struts), right);

    // The old strut spans whole root edges.
    auto whole = strutAreas(std::array<std::uint32_t, 4>{50, 0, 0, 0}, 3840, 1200);
    EXPECT_EQ(visibleArea(left, whole), Rect(50, 0, 1870, 1200));
    EXPECT_EQ(visibleArea(right, whole), right);

    // A strut that would leave nothing is ignored: a visible frame is never empty.
    auto huge = strutAreas(std::array<std::uint32_t, 4>{0, 0, 1200, 0}, 3840, 1200);
    EXPECT_EQ(visibleArea(left, huge), left);
}

TEST(X11Text, WindowNamesBecomeUtf8)
{
    EXPECT_EQ(latin1ToUtf8("caf\xe9"), "café");
    struct Row {
        const char* name;
        std::string compound;
        std::string utf8;
    };
    const Row rows[] = {
        {"plain ASCII", "xterm", "xterm"},
        {"Latin-1 right half", "na\xefve", "naïve"},
        {"UTF-8 segment", "a\x1b%G\xe2\x82\xac\x1b%@b", "a€b"},
        {"unknown character set", "x\x1b$(B\x30\x21\x1b(By", "x\xef\xbf\xbd\xef\xbf\xbdy"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(compoundTextToUtf8(r.compound), r.utf8) << r.name;
}

TEST(X11Text, TheEdidNameIsTheMonitorNameDescriptor)
{
    std::vector<std::uint8_t> edid(128, 0);
    const std::uint8_t descriptor[] = {0, 0, 0, 0xFC, 0, 'D', 'E', 'L', 'L', ' ', 'U', '2', '7', '2', '0', 'Q', 0x0A, ' '};
    std::copy(std::begin(descriptor), std::end(descriptor), edid.begin() + 72);
    EXPECT_EQ(edidMonitorName(edid), "DELL U2720Q");
    EXPECT_FALSE(edidMonitorName(std::vector<std::uint8_t>(128, 0)));
    EXPECT_FALSE(edidMonitorName(std::vector<std::uint8_t>(60, 0)));
}

} // namespace
} // namespace panefit::x11
