// The real desktop's parts that need no X server: the key table, monitor, strut and work-area
// arithmetic, frame extents, size hints, text from X, desktop-entry helpers and the tool runner.

#include "platform/key_symbols.h"
#include "platform/linux/desktop_entries.h"
#include "platform/linux/process_tool_runner.h"
#include "platform/x11/frame_extents.h"
#include "platform/x11/monitor_layout.h"
#include "platform/x11/size_hints.h"
#include "platform/x11/x11_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace panefit::x11 {
namespace {

// Each row is checked in both directions, so a table entry that is right one way but missing or
// doubled the other way fails. Code 0 is a real key here, so a caller has to test whether a result
// is present, not whether it is nonzero.
TEST(KeySymbols, StoredCodesAndKeysymsMapBothWays)
{
    struct Row {
        const char* name;
        std::uint16_t code;
        std::uint32_t keysym;
    };
    // Codes do not follow digit order: code 22 gives 0x36 ('6') and code 23 gives 0x35 ('5').
    // Filling the table by counting upwards would swap the two.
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
    // The reverse lookup accepts more keysyms than the forward one produces: 0x41 and 0x61 both
    // lead to code 0, while code 0 gives back 0x61.
    EXPECT_EQ(keySymbols::keyCode(0x41), 0) << "uppercase A is the A key";
    EXPECT_FALSE(keySymbols::keysym(52)) << "no key on a PC keyboard";
    EXPECT_FALSE(keySymbols::keyCode(0x1234567));
}

// Input rectangles count y downwards from the root's top; the expected frames count upwards from
// the primary's bottom edge. The new y is the primary's bottom minus the monitor's bottom. In the
// first row that is 1200 - 1080 = 120 for the right monitor, and in the third 1080 - 2160 = -1080
// for the monitor below. The x is just shifted by the primary's left edge, hence -1920 in the
// second row.
TEST(MonitorLayout, MonitorsAreReportedFromThePrimarysBottomLeftCorner)
{
    struct Row {
        const char* name;
        std::vector<Monitor> monitors;
        std::vector<Rect> frames; // primary first
    };
    // The order of the result is part of the check: the primary comes first even when it stands
    // second in the input, as in the second and third rows. The last two rows fix the fallback
    // when no monitor is flagged: first the one at 0,0, then the first in the list.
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
        // A fatal check, because the loop below indexes both lists by the same i.
        ASSERT_EQ(screens.size(), r.frames.size()) << r.name;
        for (std::size_t i = 0; i < screens.size(); ++i) {
            EXPECT_EQ(screens[i].frame, r.frames[i]) << r.name << " #" << i;
            // With nothing reserved, the visible frame has to equal the full frame.
            EXPECT_EQ(screens[i].visibleFrame, r.frames[i]) << r.name << " #" << i;
        }
    }
    EXPECT_TRUE(platformScreens({}, {}).empty());
}

// The twelve values are the widths at left, right, top and bottom, then a start and end for each
// edge in the same order. Ends are inclusive: a panel over the 1920 px wide left monitor ends at
// 1919, and 1920 would already touch the right one. Widths count from the root's edges, not from a
// monitor's.
TEST(MonitorLayout, StrutsTakeTheEdgeOfTheMonitorsTheyOverlap)
{
    const Rect left{0, 0, 1920, 1200}, right{1920, 0, 1920, 1080};
    // A top panel over the left monitor only, and a bottom panel at the root's bottom edge, which
    // lies below the shorter right monitor and so touches only the left one.
    auto top = strutAreas(std::array<std::uint32_t, 12>{0, 0, 30, 0, 0, 0, 0, 0, 0, 1919, 0, 0}, 3840, 1200);
    auto bottom = strutAreas(std::array<std::uint32_t, 12>{0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 3839}, 3840, 1200);
    std::vector<Strut> struts = top;
    struts.insert(struts.end(), bottom.begin(), bottom.end());
    // Both struts cut the same monitor: the top one moves y to 30, and the bottom one starts at
    // 1200 - 40 = 1160, which leaves 1160 - 30 = 1130. The right monitor ends at 1080, above that
    // band, and starts beside the top panel, so it stays whole.
    EXPECT_EQ(visibleArea(left, struts), Rect(0, 30, 1920, 1130));
    EXPECT_EQ(visibleArea(right, struts), right);

    // The old strut spans whole root edges.
    auto whole = strutAreas(std::array<std::uint32_t, 4>{50, 0, 0, 0}, 3840, 1200);
    EXPECT_EQ(visibleArea(left, whole), Rect(50, 0, 1870, 1200));
    // The 50 px band on the root's left edge ends long before x = 1920, where this monitor begins.
    EXPECT_EQ(visibleArea(right, whole), right);

    // A strut that would leave nothing is ignored: a visible frame is never empty.
    auto huge = strutAreas(std::array<std::uint32_t, 4>{0, 0, 1200, 0}, 3840, 1200);
    EXPECT_EQ(visibleArea(left, huge), left);

    // A dock on the left edge of the right monitor reserves from the root's left edge, across the
    // whole left monitor, which keeps its own top panel all the same.
    auto innerDock = strutAreas(std::array<std::uint32_t, 12>{1920 + 48, 0, 0, 0, 0, 1079, 0, 0, 0, 0, 0, 0}, 3840, 1200);
    // The struts go in together to show that one is dropped by itself. The dock's band covers x 0
    // to 1968, the left monitor's full width, so it is ignored there, while the 30 px panel still
    // counts: 1200 - 30 = 1170. On the right monitor the same band takes 1968 - 1920 = 48 px.
    std::vector<Strut> both = top;
    both.insert(both.end(), innerDock.begin(), innerDock.end());
    EXPECT_EQ(visibleArea(left, both), Rect(0, 30, 1920, 1170));
    EXPECT_EQ(visibleArea(right, both), Rect(1968, 0, 1872, 1080));
}

// A work area is one rectangle for the whole root, so it cannot say which monitor a bar stands on.
// It may therefore cut a monitor on a side where no strut already accounts for the cut; where one
// does, the strut alone decides, since it carries a range along its edge.
TEST(MonitorLayout, TheWorkAreaCutsOnlyTheMonitorsItOverlapsOnSidesNoStrutExplains)
{
    const Rect left{0, 0, 1920, 1200}, right{1920, 0, 1920, 1080};
    const Rect tallRight{1920, 0, 1920, 1200}, shortLeft{0, 0, 1920, 1080};
    auto icewmBar = strutAreas(std::array<std::uint32_t, 12>{0, 0, 0, 26, 0, 0, 0, 0, 0, 0, 0, 1919}, 3840, 1200);
    auto topPanelRight =
        strutAreas(std::array<std::uint32_t, 12>{0, 0, 24, 0, 0, 0, 0, 0, 1920, 3839, 0, 0}, 3840, 1200);
    struct Row {
        const char* name;
        Rect monitor;
        std::vector<Strut> struts;
        // An absent work area and an empty one are separate inputs, and both leave the monitor
        // whole: the first has nothing to apply, the second would leave a height of 0.
        std::optional<Rect> workArea;
        Rect visible;
    };
    // In the first row the tall monitor loses 1200 - 1180 = 20 px, while the short one, ending at
    // 1080, loses nothing to the same work area. In the icewmBar row the strut gives 1200 - 26 =
    // 1174, the same line as the work area, and the cut is taken once. In the topPanelRight row
    // the work area starts at y = 24 because of a strut over x 1920 to 3839, so the left monitor
    // keeps its top.
    const Row rows[] = {
        {"a toolbar without a strut at the bottom of the tall monitor", left, {}, Rect(0, 0, 3840, 1180),
         Rect(0, 0, 1920, 1180)},
        {"the same work area ends below the short monitor", right, {}, Rect(0, 0, 3840, 1180), right},
        {"a work area of the first monitor alone leaves the other", right, {}, Rect(0, 0, 1920, 1200), right},
        {"... also when that monitor is shorter than the other", tallRight, {}, Rect(0, 0, 1920, 1080), tallRight},
        {"... and cuts the first by nothing", shortLeft, {}, Rect(0, 0, 1920, 1080), shortLeft},
        {"a strut on the bottom edge explains the work area's bottom", left, icewmBar, Rect(0, 0, 3840, 1174),
         Rect(0, 0, 1920, 1174)},
        {"a panel's strut on one monitor does not cut the other through the work area", left, topPanelRight,
         Rect(0, 24, 3840, 1176), left},
        {"no work area", left, {}, std::nullopt, left},
        {"a work area that would leave nothing is ignored", left, {}, Rect(0, 0, 3840, 0), left},
    };
    for (const Row& r : rows)
        EXPECT_EQ(visibleArea(r.monitor, r.struts, r.workArea), r.visible) << r.name;

    // The property holds one rectangle per desktop; a manager may keep one for all.
    const std::vector<std::uint32_t> two{0, 0, 3840, 1180, 10, 20, 3000, 1000};
    // Desktop n starts at value 4n, so desktop 1 reads values 4 to 7.
    EXPECT_EQ(workAreaOf(two, 1), Rect(10, 20, 3000, 1000));
    EXPECT_EQ(workAreaOf(two, 0), Rect(0, 0, 3840, 1180));
    // Desktop 3 would start at value 12, past the end of a four-value list, so the first rectangle
    // serves instead. With three values there is not even one complete rectangle, and the result
    // is absent.
    EXPECT_EQ(workAreaOf({0, 0, 3840, 1180}, 3), Rect(0, 0, 3840, 1180));
    EXPECT_FALSE(workAreaOf({0, 0, 3840}, 0));
    EXPECT_FALSE(workAreaOf({}, 0));
}

// Each case builds a Reservations from struts, work area, docks, panels and root size, in that
// order. workAreaAgrees tells whether the work area fits the monitors and the bars seen on them;
// when it does not, the rectangles of the docks and panels decide which monitor loses space.
TEST(MonitorLayout, AWorkAreaThatContradictsTheMonitorsGivesWayToTheDocksOnEachMonitor)
{
    // A portrait monitor left of the primary, both at the top; the taskbar (26 px) stands at the
    // primary's foot but its old-style strut counts from the root's foot, under the portrait one.
    const Monitor portrait{"DUMMY1", 2, {0, 0, 1080, 1920}, false};
    const Monitor primary{"DUMMY0", 1, {1080, 0, 1920, 1080}, true};
    const Rect taskbar{1080, 1054, 1920, 26};
    // The strut covers y 1894 to 1920, which lies under the portrait monitor, while the work area
    // ends at 1080 - 26 = 1054. Applied as given, the two would cut the portrait monitor, where no
    // bar stands; the taskbar's own rectangle puts the 26 px on the primary.
    const Reservations icewmPortrait{strutAreas(std::array<std::uint32_t, 4>{0, 0, 0, 26}, 3000, 1920),
                                     Rect(0, 0, 3000, 1054),
                                     {{Strut::Edge::bottom, taskbar}},
                                     {taskbar},
                                     {3000, 1920}};
    // 2560 × 1440 beside a 1920 × 1080 primary, aligned at the bottom: a work area taller than
    // the root.
    const Monitor big{"DUMMY1", 2, {0, 0, 2560, 1440}, false};
    const Monitor lower{"DUMMY0", 1, {2560, 360, 1920, 1080}, true};
    const Rect lowTaskbar{2560, 1414, 1920, 26};
    // The work area reaches 1774 although the root is 1440 high, so it cuts neither monitor. The
    // primary's visible height has to come from the taskbar's rectangle: 1414 - 360 = 1054.
    const Reservations icewmBottom{strutAreas(std::array<std::uint32_t, 4>{0, 0, 0, 26}, 4480, 1440),
                                   Rect(0, 0, 4480, 1774),
                                   {{Strut::Edge::bottom, lowTaskbar}},
                                   {lowTaskbar},
                                   {4480, 1440}};
    // A toolbar without a strut on the primary's foot, the work area cut 20 px above the root's
    // (under the portrait monitor). Unlisted frames stand there too: a window maximized under the
    // toolbar, another in the primary's bottom half; they are no panels.
    const Rect toolbar{1080, 1060, 1920, 20};
    // The cut is 1920 - 1900 = 20 px, and of the four listed rectangles the toolbar alone is that
    // thick. The others also touch a monitor's foot or the toolbar's top, so position by itself
    // does not make a panel. Taking one of them for a panel would shrink a monitor by half or
    // more.
    const Reservations fluxboxPortrait{
        {}, Rect(0, 0, 3000, 1900), {}, {{1080, 0, 1920, 1060}, toolbar, {1080, 540, 1920, 520}, {0, 960, 1080, 960}},
        {3000, 1920}};
    // The same toolbar on the primary aligned at the bottom: the work area cuts both monitors.
    const Rect lowToolbar{2560, 1420, 1920, 20};
    const Reservations fluxboxBottom{{}, Rect(0, 0, 4480, 1420), {}, {lowToolbar}, {4480, 1440}};
    // The taskbar's old-style strut spans the root's whole foot, so a work area cut there across
    // both monitors looks explained, but the taskbar stands on the primary alone.
    const Reservations icewmBottomCut{icewmBottom.struts, Rect(0, 0, 4480, 1414), icewmBottom.docks,
                                      icewmBottom.panels, icewmBottom.root};
    // One monitor and a toolbar without a strut where the work area says: the work area holds.
    const Monitor single{"screen", 0, {0, 0, 1920, 1200}, true};
    const Rect singleToolbar{0, 1180, 1920, 20};
    const Reservations fluxboxSingle{{}, Rect(0, 0, 1920, 1180), {}, {singleToolbar}, {1920, 1200}};
    // No work area at all (a tiling manager): the struts of a 40 px dock at the top.
    const Reservations noWorkArea{strutAreas(std::array<std::uint32_t, 12>{0, 0, 40, 0, 0, 0, 0, 0, 1080, 2999, 0, 0}, 3000, 1920),
                                  std::nullopt,
                                  {{Strut::Edge::top, {1080, 0, 1920, 40}}},
                                  {},
                                  {3000, 1920}};
    struct Row {
        const char* name;
        std::vector<Monitor> monitors;
        Reservations reserved;
        // Read just for rows that have a work area; in the last row the value is a filler.
        bool agrees;
        std::vector<Rect> visible; // root pixels, in the order of `monitors`
    };
    const Row rows[] = {
        {"portrait cut at the taskbar's height", {portrait, primary}, icewmPortrait, false,
         {{0, 0, 1080, 1920}, {1080, 0, 1920, 1054}}},
        {"taller than the root", {big, lower}, icewmBottom, false, {{0, 0, 2560, 1440}, {2560, 360, 1920, 1054}}},
        {"cut across both by a strut of the whole root edge", {big, lower}, icewmBottomCut, false,
         {{0, 0, 2560, 1440}, {2560, 360, 1920, 1054}}},
        {"toolbar counted on the wrong monitor", {portrait, primary}, fluxboxPortrait, false,
         {{0, 0, 1080, 1920}, {1080, 0, 1920, 1060}}},
        {"toolbar counted on both monitors", {big, lower}, fluxboxBottom, false,
         {{0, 0, 2560, 1440}, {2560, 360, 1920, 1060}}},
        {"a toolbar where the work area ends", {single}, fluxboxSingle, true, {{0, 0, 1920, 1180}}},
        {"no work area", {portrait, primary}, noWorkArea, true, {{0, 0, 1080, 1920}, {1080, 40, 1920, 1040}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The work area is optional, and dereferencing it in the last row, where it is absent,
        // would be undefined behaviour.
        if (r.reserved.workArea) {
            EXPECT_EQ(workAreaAgrees(*r.reserved.workArea, r.monitors, r.reserved), r.agrees);
        }
        const auto screens = platformScreensFor(r.monitors, r.reserved);
        ASSERT_EQ(screens.size(), r.monitors.size());
        // The expected rectangles are in root pixels, so they are converted with the primary's
        // frame. The portrait monitor {0, 0, 1080, 1920} beside the primary at x = 1080, 1080 px
        // high, becomes x = -1080 and y = 1080 - 1920 = -840.
        const Rect& p = r.monitors[*primaryIndex(r.monitors)].frame;
        for (std::size_t i = 0; i < r.monitors.size(); ++i) {
            // Screens are matched by id because their order may differ from the input: the
            // portrait monitor is listed first here, but the primary leads in the result.
            const auto it = std::find_if(screens.begin(), screens.end(),
                                         [&](const PlatformScreen& s) { return s.displayID == r.monitors[i].id; });
            ASSERT_NE(it, screens.end());
            EXPECT_EQ(it->visibleFrame, toBottomLeft(r.visible[i], p)) << r.monitors[i].name;
        }
    }
}

// With no work area in play, two sources remain: the strut, and the dock's own rectangle. The
// rectangle counts when the dock lies along its monitor's edge and the strut does not reach that
// monitor; otherwise the space would be lost to the dock unnoticed.
TEST(MonitorLayout, ADockAlongItsMonitorsEdgeTakesItsBandWhereItsStrutMissesThatMonitor)
{
    // A 1920 × 1080 monitor beside a 2560 × 1440 primary (no work area: a tiling manager), at the
    // top or aligned at the bottom. A bar's strut gives its own 19 px from the root's edge, which
    // lies off the shorter monitor.
    const Monitor big{"DUMMY0", 1, {0, 0, 2560, 1440}, true};
    const Monitor upper{"DUMMY1", 2, {2560, 0, 1920, 1080}, false};
    const Monitor lower{"DUMMY1", 2, {2560, 360, 1920, 1080}, false};
    // The range is given in root x, ends included: 2560 to 4479 is the whole side monitor, and 0
    // to 2559 the big one.
    auto bottomStrut = [](std::uint32_t thickness, std::uint32_t from, std::uint32_t to) {
        return strutAreas(std::array<std::uint32_t, 12>{0, 0, 0, thickness, 0, 0, 0, 0, 0, 0, from, to}, 4480, 1440);
    };
    auto topStrut = [](std::uint32_t thickness, std::uint32_t from, std::uint32_t to) {
        return strutAreas(std::array<std::uint32_t, 12>{0, 0, thickness, 0, 0, 0, 0, 0, from, to, 0, 0}, 4480, 1440);
    };
    // The work area is absent and the panel list empty, so the struts and the single dock are all
    // that can change a visible frame.
    auto reserved = [](std::vector<Strut> struts, Dock dock) {
        return Reservations{std::move(struts), std::nullopt, {dock}, {}, {4480, 1440}};
    };
    // Its lower edge, 1061 + 19 = 1080, meets the foot of the upper monitor exactly, which is what
    // makes it a dock along the edge.
    const Dock upperFoot{Strut::Edge::bottom, {2560, 1061, 1920, 19}};
    struct Row {
        const char* name;
        Monitor side;
        Reservations reserved;
        Rect bigVisible, sideVisible; // root pixels
    };
    // In the first row the strut covers y 1421 to 1440, below the shorter monitor's 1080, so the
    // dock's band is taken: 1080 - 19 = 1061. In the third the strut is 1440 - 1061 = 379 px thick
    // and already reaches the dock; the result is the same 1061, so the dock is not subtracted
    // twice. In the last the dock ends at 519, far from the edge at 1080, and nothing is reserved.
    const Row rows[] = {
        {"at the shorter monitor's foot, strut from the root's foot", upper,
         reserved(bottomStrut(19, 2560, 4479), upperFoot), big.frame, {2560, 0, 1920, 1061}},
        {"at the top of the lower monitor, strut from the root's top", lower,
         reserved(topStrut(19, 2560, 4479), {Strut::Edge::top, {2560, 360, 1920, 19}}), big.frame,
         {2560, 379, 1920, 1061}},
        {"a strut counted past the shorter monitor reserves as it did", upper,
         reserved(bottomStrut(379, 2560, 4479), upperFoot), big.frame, {2560, 0, 1920, 1061}},
        {"at the taller monitor's foot, where its strut reaches", upper,
         reserved(bottomStrut(19, 0, 2559), {Strut::Edge::bottom, {0, 1421, 2560, 19}}), {0, 0, 2560, 1421},
         upper.frame},
        {"a dock that stands inside the monitor, off its edge, takes nothing", upper,
         reserved(bottomStrut(19, 2560, 4479), {Strut::Edge::bottom, {2560, 500, 1920, 19}}), big.frame, upper.frame},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto screens = platformScreensFor({big, r.side}, r.reserved);
        ASSERT_EQ(screens.size(), 2u);
        // The big monitor is the primary, so it comes first in the result and its frame is the
        // reference for both conversions. For the upper monitor, 1061 px of visible height gives y
        // = 1440 - 1061 = 379.
        EXPECT_EQ(screens[0].visibleFrame, toBottomLeft(r.bigVisible, big.frame));
        EXPECT_EQ(screens[1].visibleFrame, toBottomLeft(r.sideVisible, big.frame));
    }
}

// The result is ordered left, right, top, bottom. In the first case that is 102 - 100 = 2, 904 -
// 902 = 2, 120 - 100 = 20 and 722 - 720 = 2. The values are unsigned, so a client reaching outside
// its frame gives four zeros instead of a negative margin wrapped to a huge number.
TEST(FrameExtents, AFrameWithoutPublishedExtentsIsMeasuredFromTheWindowAroundTheClient)
{
    // A title bar of 18 px and a border of 2 px around a floating window.
    EXPECT_EQ(measuredExtents({102, 120, 800, 600}, {100, 100, 804, 622}), (std::array<std::uint32_t, 4>{2, 2, 20, 2}));
    EXPECT_EQ(measuredExtents({0, 0, 800, 600}, {0, 0, 800, 600}), (std::array<std::uint32_t, 4>{}));
    EXPECT_EQ(measuredExtents({-10, 0, 900, 600}, {0, 0, 800, 600}), (std::array<std::uint32_t, 4>{})) << "client past its frame";
}

TEST(FrameExtents, ShadowsAreNotPartOfTheFrameAndDecorationsAre)
{
    struct Row {
        const char* name;
        FrameExtents extents;
        Rect client, visible;
    };
    // The first four extents are decorations around the client and the second four a shadow inside
    // it. The visible frame grows by the former and shrinks by the latter. In the last row the
    // width is 420 + 2 + 2 - 10 - 10 = 404 and x is -8 - 2 + 10 = 0.
    const Row rows[] = {
        {"plain client", {}, {100, 50, 400, 300}, {100, 50, 400, 300}},
        {"decorated by the manager", {{1, 1, 24, 1}, {}}, {101, 74, 400, 300}, {100, 50, 402, 325}},
        {"a client with its own title bar and a shadow", {{}, {61, 61, 55, 67}},
         {-61, -55, 1082, 1202}, {0, 0, 960, 1080}},
        {"both at once", {{2, 2, 20, 2}, {10, 10, 8, 12}}, {-8, 12, 420, 318}, {0, 0, 404, 320}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(visibleFrame(r.client, r.extents), r.visible) << r.name;
        // clientFor has to undo visibleFrame exactly; a mismatch would make a window drift or
        // change size each time its frame is read and set again.
        EXPECT_EQ(clientFor(r.visible, r.extents), r.client) << r.name;
    }
    EXPECT_EQ(extentsFrom({61, 61, 55, 67}), (std::array<std::uint32_t, 4>{61, 61, 55, 67}));
    EXPECT_EQ(extentsFrom({61, 61}), (std::array<std::uint32_t, 4>{})) << "short";
    // One unusable value is replaced by 0 and its neighbours are kept, whereas a list that is too
    // short gives zeros for all four.
    EXPECT_EQ(extentsFrom({0xffffffff, 3, 4, 5}), (std::array<std::uint32_t, 4>{0, 3, 4, 5})) << "not a margin";
}

// A field counts only when its bit is set in flags: 16 for the minimum, 32 for the maximum, 64 for
// the steps, 128 for the aspect and 256 for the base. The lambda fills the other positions with
// fixed values, so a test that sets a size must also set its bit.
TEST(SizeHints, OnlySizesTheWindowAllowsAreExact)
{
    // flags, pad x4, min w h, max w h, inc w h, aspect x4, base w h, gravity
    auto hints = [](std::uint32_t flags, std::uint32_t minW, std::uint32_t minH, std::uint32_t maxW, std::uint32_t maxH,
                    std::uint32_t incW, std::uint32_t incH, std::uint32_t baseW, std::uint32_t baseH) {
        return std::vector<std::uint32_t>{flags, 0, 0, 0, 0, minW, minH, maxW, maxH, incW, incH,
                                          0,     0, 0, 0, baseW, baseH, 1};
    };
    const auto terminal = hints(16 | 64 | 256, 10, 17, 0, 0, 6, 13, 4, 4); // 6 x 13 cells on a 4 x 4 base
    const auto noBase = hints(16 | 64, 10, 20, 0, 0, 5, 5, 0, 0);         // steps count from the minimum
    struct Row {
        const char* name;
        std::vector<std::uint32_t> hints;
        int width, height;
        bool allowed;
    };
    // The terminal allows 4 + 6 * 80 = 484 px of width; 485 leaves one pixel over a whole cell and
    // is refused. Without a base the steps start at the minimum: 25 is 10 + 3 * 5, but 27 is 2 px
    // off. The aspect bit alone is enough for a refusal, even with all aspect values at zero.
    const Row rows[] = {
        {"no hints", {}, 123, 45, true},
        {"whole cells", terminal, 4 + 6 * 80, 4 + 13 * 24, true},
        {"a part cell wide", terminal, 4 + 6 * 80 + 1, 4 + 13 * 24, false},
        {"a part cell high", terminal, 4 + 6 * 80, 4 + 13 * 24 + 12, false},
        {"steps from the minimum", noBase, 10 + 5 * 3, 20 + 5, true},
        {"off the minimum's steps", noBase, 10 + 5 * 3 + 2, 20 + 5, false},
        {"below the minimum", hints(16, 800, 300, 0, 0, 0, 0, 0, 0), 640, 1200, false},
        {"above the maximum", hints(32, 0, 0, 500, 500, 0, 0, 0, 0), 640, 400, false},
        {"within both", hints(16 | 32, 100, 100, 500, 500, 0, 0, 0, 0), 300, 300, true},
        {"an aspect rule", hints(128, 0, 0, 0, 0, 0, 0, 0, 0), 300, 300, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(sizeHintsAllow(r.hints, r.width, r.height), r.allowed) << r.name;

    // The limits a placement reports, and the window that can only be moved.
    EXPECT_EQ(clientSizeLimits(terminal), (SizeLimits{Size{10, 17}, std::nullopt, Size{6, 13}}));
    EXPECT_EQ(clientSizeLimits(hints(16 | 32, 1, 1, 0, 0, 0, 0, 0, 0)), SizeLimits{}) << "1 x 1 means none";
    const auto dialog = hints(16 | 32, 365, 508, 365, 508, 0, 0, 0, 0);
    EXPECT_EQ(clientSizeLimits(dialog), (SizeLimits{Size{365, 508}, Size{365, 508}, std::nullopt}));
    // A window counts as fixed when minimum and maximum are the same size. Having both is not
    // enough, as the 100 to 500 range below shows, and without hints a window is not fixed.
    EXPECT_TRUE(fixedSize(dialog));
    EXPECT_FALSE(fixedSize(hints(16 | 32, 100, 100, 500, 500, 0, 0, 0, 0)));
    EXPECT_FALSE(fixedSize({}));
}

// sizeWithinHints returns the size to send, moving each dimension by itself to the nearest bound.
// A bound applies if its bit is set and its value is not zero, and a list too short to hold the
// fields is treated like no hints.
TEST(SizeHints, AskedSizesStayWithinTheClientsOwnBounds)
{
    auto hints = [](std::uint32_t flags, std::uint32_t minW, std::uint32_t minH, std::uint32_t maxW, std::uint32_t maxH) {
        return std::vector<std::uint32_t>{flags, 0, 0, 0, 0, minW, minH, maxW, maxH, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    };
    const auto bounded = hints(16 | 32, 461, 300, 900, 1400);
    struct Row {
        const char* name;
        std::vector<std::uint32_t> hints;
        std::int32_t width, height;
        std::pair<std::int32_t, std::int32_t> sent;
    };
    // In the second row 360 rises to the minimum 461 while 1920 falls to the maximum 1400. When
    // the bounds cross, 450 ends at 500, so the minimum has the last word.
    const Row rows[] = {
        {"within both", bounded, 600, 500, {600, 500}},
        {"a third of a portrait monitor, below the minimum width", bounded, 360, 1920, {461, 1400}},
        {"above the maximum", bounded, 1080, 1920, {900, 1400}},
        {"below the minimum both ways", bounded, 100, 100, {461, 300}},
        {"one size: any size asked is that size", hints(16 | 32, 640, 420, 640, 420), 1, 1, {640, 420}},
        {"no hints", {}, 360, 1920, {360, 1920}},
        {"short hints", {16, 0, 0}, 360, 1920, {360, 1920}},
        {"a minimum not flagged is none", hints(32, 461, 300, 900, 1400), 360, 200, {360, 200}},
        {"a maximum of zero is none", hints(16 | 32, 461, 300, 0, 0), 3000, 2000, {3000, 2000}},
        {"bounds that cross: the minimum wins", hints(16 | 32, 500, 500, 400, 400), 450, 450, {500, 500}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(sizeWithinHints(r.hints, r.width, r.height), r.sent) << r.name;

    // The hints bound the client: a frame asked for around decorations is bounded with them added.
    const FrameExtents fluxbox{{1, 1, 20, 1}, {}};
    // The decorations take 2 px of width and 21 px of height, so the client would be 358 x 1899.
    // Bounded, it is 461 x 1400, and with the decorations back the frame is 463 x 1421. Bounding
    // the frame's own size instead would leave the client at 459 px, under its minimum.
    const Rect client = clientFor(Rect(0, 0, 360, 1920), fluxbox);
    const auto [width, height] = sizeWithinHints(bounded, std::int32_t(client.width), std::int32_t(client.height));
    EXPECT_EQ(visibleFrame(Rect(client.x, client.y, width, height), fluxbox), Rect(0, 0, 463, 1421));
}

TEST(X11Text, WindowNamesBecomeUtf8)
{
    EXPECT_EQ(latin1ToUtf8("caf\xe9"), "café");
    struct Row {
        const char* name;
        std::string compound;
        std::string utf8;
    };
    // ESC %G opens a UTF-8 segment and ESC %@ closes it. Bytes in a set that is not known become
    // one U+FFFD each, two for a two-byte character, and ESC (B brings ASCII back. The last
    // literal is split before "b" because a hex escape takes in every hex digit after it, and b is
    // one.
    const Row rows[] = {
        {"plain ASCII", "xterm", "xterm"},
        {"Latin-1 right half", "na\xefve", "naïve"},
        {"UTF-8 segment", "a\x1b%G\xe2\x82\xac\x1b%@b", "a€b"},
        {"unknown character set", "x\x1b$(B\x30\x21\x1b(By", "x\xef\xbf\xbd\xef\xbf\xbdy"},
        {"unknown set in the right half, ASCII still known", "a\x1b$)A\xb0\xa1" "b", "a\xef\xbf\xbd\xef\xbf\xbd" "b"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(compoundTextToUtf8(r.compound), r.utf8) << r.name;
}

// Other programs set titles to any bytes; each ill-formed sequence becomes one U+FFFD.
TEST(X11Text, InvalidUtf8FromOtherProgramsBecomesReplacementCharacters)
{
    const std::string fffd = "\xef\xbf\xbd";
    struct Row {
        const char* name;
        TextEncoding encoding;
        std::string bytes;
        std::string utf8;
    };
    // How many marks appear depends on what could still have been a character. E2 82 is the start
    // of a valid sequence, so the cut-off pair gives one. C0 can never begin one, so C0 AF gives
    // two, and A0 may not follow ED, so the surrogate gives three. A segment's unfinished bytes
    // are settled when it closes, before E9 is read as Latin-1. In plain Latin-1 each byte is a
    // character, so nothing is replaced.
    const Row rows[] = {
        {"valid UTF-8 unchanged", TextEncoding::utf8, "caf\xc3\xa9 \xf0\x9f\x98\x80", "café 😀"},
        {"lead byte beyond U+10FFFF", TextEncoding::utf8, "a\xf5" "b", "a" + fffd + "b"},
        {"stray continuation byte", TextEncoding::utf8, "\x80x", fffd + "x"},
        {"truncated sequence at the end", TextEncoding::utf8, "ab\xe2\x82", "ab" + fffd},
        {"truncated sequence, then text", TextEncoding::utf8, "\xe2\x82z", fffd + "z"},
        {"overlong", TextEncoding::utf8, "\xc0\xaf", fffd + fffd},
        {"surrogate", TextEncoding::utf8, "\xed\xa0\x80", fffd + fffd + fffd},
        {"compound text's UTF-8 segment", TextEncoding::compoundText, "\x1b%G\xf5", fffd},
        {"segment cut off in a sequence, then Latin-1", TextEncoding::compoundText,
         "\x1b%G\xe2\x82\x1b%@\xe9", fffd + "é"},
        {"Latin-1 high bytes", TextEncoding::latin1, "\xff\xf5", "ÿõ"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(textToUtf8(r.bytes, r.encoding), r.utf8) << r.name;
}

TEST(X11Text, TheEdidNameIsTheMonitorNameDescriptor)
{
    // A base EDID block is 128 bytes, with 18-byte descriptors at offsets 54, 72, 90 and 108. The
    // name is put in the second slot, so a reader that looks at the first one alone fails.
    std::vector<std::uint8_t> edid(128, 0);
    // The tag 0xFC marks a monitor name and the text starts at the sixth byte. It ends at 0x0A, so
    // the space used as padding after it must not appear in the result.
    const std::uint8_t descriptor[] = {0, 0, 0, 0xFC, 0, 'D', 'E', 'L', 'L', ' ', 'U', '2', '7', '2', '0', 'Q', 0x0A, ' '};
    std::copy(std::begin(descriptor), std::end(descriptor), edid.begin() + 72);
    EXPECT_EQ(edidMonitorName(edid), "DELL U2720Q");
    EXPECT_FALSE(edidMonitorName(std::vector<std::uint8_t>(128, 0)));
    // A block of 60 bytes stops inside the first descriptor, so the length has to be checked
    // before any descriptor is read.
    EXPECT_FALSE(edidMonitorName(std::vector<std::uint8_t>(60, 0)));
}

TEST(DesktopEntries, IdentifiersAndProgramsComeFromTheEntry)
{
    // The folder and the .desktop ending go, but the other dots belong to the identifier and stay.
    EXPECT_EQ(xdg::idFromFileName("/usr/share/applications/org.gnome.Terminal.desktop"), "org.gnome.Terminal");
    EXPECT_EQ(xdg::idFromFileName("xterm"), "xterm");
    struct Row {
        const char* name;
        const char* exec;
        const char* program;
    };
    // A leading env and its NAME=value settings are skipped, quotes keep a path with spaces in one
    // piece, and the folder is then cut off. A command whose quotes do not close gives an empty
    // string, not a guess such as "broken".
    const Row rows[] = {
        {"plain", "xterm -e top", "xterm"},
        {"a full path", "/usr/bin/gnome-terminal --window", "gnome-terminal"},
        {"env and its settings", "env GDK_BACKEND=x11 LANG=C /opt/app/bin/app %U", "app"},
        {"quoted", "\"/opt/My App/run\" %f", "run"},
        {"unbalanced quotes", "\"broken", ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(xdg::programOfExec(r.exec), r.program) << r.name;
}

TEST(DesktopEntries, AnIdFromAFileNameThatIsNoUtf8IsRepaired)
{
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/panefit-entries-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // Linux file names are plain bytes, so one holding 0xF5, which never occurs in UTF-8, can
    // really exist on disk.
    const std::string path = std::string(folder) + "/bad\xf5id.desktop";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the entry is read.
    std::ofstream(path) << "[Desktop Entry]\nType=Application\nName=Bad\nExec=true\n";
    auto entry = xdg::DesktopEntries().atPath(path);
    // The folder is removed before the checks, because a failing ASSERT returns at once and would
    // leave it behind.
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->id, "bad\xef\xbf\xbdid");
    EXPECT_EQ(entry->location, path); // a path, kept as it is so it still opens
}

// The result keeps two things apart: whether the program ran at all, and the status it ended with.
// A tool that runs and fails still counts as started, so callers need both fields to tell a
// failure from a missing tool.
TEST(ProcessToolRunner, ReportsTheExitStatusOrThatNothingStarted)
{
    os::ProcessToolRunner runner;
    EXPECT_EQ(runner.run("true", {}).exitStatus, 0);
    // The script is a single argument in the list, so "exit 3" reaches sh as one string.
    ToolResult failed = runner.run("sh", {"-c", "exit 3"});
    EXPECT_TRUE(failed.started);
    EXPECT_EQ(failed.exitStatus, 3);
    // Just the started flag is checked here; a program that never ran has no exit status to
    // compare.
    EXPECT_FALSE(runner.run("/nonexistent/panefit-tool", {}).started);
}

} // namespace
} // namespace panefit::x11
