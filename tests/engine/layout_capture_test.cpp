/*
 * Checks how the layout engine turns the windows of a simulated desk into a saved layout, and
 * which windows it leaves out. A typical test adds displays, then applications from back to front,
 * calls capture and reads the panes, which come back in reading order while each one's place in
 * the stack is kept as an index. Two of the rules behind this, the reading order and the share of
 * a window left showing, are static functions and are tested on bare unit rectangles without a
 * desktop. The last test joins capture to apply: it scatters the windows and expects the captured
 * layout to bring them back.
 */
#include "engine/layout_engine.h"

#include "engine/layout_engine_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace panefit {
namespace {

using testing::appPane;
using testing::windowSpec;

class LayoutCaptureTest : public testing::LayoutEngineFixture {
protected:
    // The defaults describe an ordinary visible application, so a test names a policy or the
    // hidden flag just where it departs from that. The new process id is returned for tests that
    // go on to look up or change the windows.
    Pid addAppWith(const std::string& bundleID, const std::vector<sim::WindowSpec>& windows,
                   ActivationPolicy policy = ActivationPolicy::regular, bool hidden = false)
    {
        sim::AppSpec spec;
        spec.bundleID = bundleID;
        spec.name = bundleID + " app";
        spec.windows = windows;
        spec.activationPolicy = policy;
        spec.hidden = hidden;
        return desktop.addApplication(spec);
    }

    // The captured pane whose title text is `title`; fails the test when there is none.
    const Pane* paneTitled(const WindowLayout& layout, const std::string& title)
    {
        for (const auto& pane : layout.panes) {
            // The whole text must match, and a pane without title text equals no string, so an
            // untitled pane is not found this way. The pointer returned leads into the caller's
            // layout and is valid as long as its panes are.
            if (pane.titleContains == title)
                return &pane;
        }
        // ADD_FAILURE records the failure but lets the test run on, so callers have to check for
        // null before they use the pane.
        ADD_FAILURE() << "no pane titled " << title;
        return nullptr;
    }

    static std::vector<std::string> titles(const WindowLayout& layout)
    {
        std::vector<std::string> out;
        // The placeholder keeps a pane without title text in the list, so a comparison of titles
        // also checks how many panes there are.
        for (const auto& pane : layout.panes)
            out.push_back(pane.titleContains.value_or("<none>"));
        return out;
    }
};

struct SizeCase {
    std::string name;
    Rect frame;
    bool captured;
};

// The parameter comes in through WithParamInterface because the fixture is already a gtest test
// class; TestWithParam would bring in a second Test base.
class CaptureSize : public LayoutCaptureTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(CaptureSize, OnlyReasonablySizedWindowsThatFitTheirDisplay)
{
    const auto& c = GetParam();
    addLaptop(); // 1512 x 982
    addApp("org.example.Editor", {windowSpec(c.frame, "W")});
    EXPECT_EQ(engine.capture("Desk").panes.size(), c.captured ? 1u : 0u);
}

// The limits are tested from both sides. A window of 100 by 80 is kept, while one point less in
// width or height drops it. On the 1512 by 982 laptop a width of 1514 is still kept, two points
// over, while a width of 1515 or a height of 985, three points over, is not.
INSTANTIATE_TEST_SUITE_P(Frames, CaptureSize,
                         ::testing::Values(SizeCase{"tooNarrow", {100, 100, 99, 600}, false},
                                           SizeCase{"tooLow", {100, 100, 800, 79}, false},
                                           SizeCase{"smallestKept", {100, 100, 100, 80}, true},
                                           SizeCase{"twoPointsWiderThanDisplay", {-1, 40, 1514, 600}, true},
                                           SizeCase{"threePointsWiderThanDisplay", {-1, 40, 1515, 600}, false},
                                           SizeCase{"threePointsTallerThanDisplay", {100, -1, 800, 985}, false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(LayoutCaptureTest, LayoutRecordsTheDeskAsItIs)
{
    addLaptop();
    addMonitor({1512, 0}, {1920, 1080}, "Studio");
    addApp("org.example.Editor", {windowSpec({100, 100, 800, 600}, "Notes"), windowSpec({1600, 100, 800, 600}, "")});

    std::set<Uuid> ids;
    int next = 0;
    // Numbering the ids makes a reused one visible: the layout and its two panes need three calls,
    // and the set below reaches three entries only if each result went to one place.
    auto layout = engine.capture("Morning", [&] {
        std::array<std::uint8_t, 16> bytes{};
        bytes[15] = static_cast<std::uint8_t>(++next);
        return Uuid(bytes);
    });

    EXPECT_EQ(layout.name, "Morning");
    EXPECT_EQ(layout.displays, screens::signature(desktop));
    EXPECT_FALSE(layout.applyOnConnect);
    EXPECT_FALSE(layout.shortcut);
    // Exact equality works because the time comes from the fixture's clock, which has not moved on
    // since the capture.
    EXPECT_EQ(layout.created, time.now());
    ids.insert(layout.id);
    ASSERT_EQ(layout.panes.size(), 2u);
    for (const auto& pane : layout.panes) {
        EXPECT_TRUE(pane.launch);
        EXPECT_EQ(pane.app, (AppRef{"org.example.Editor", "org.example.Editor app"}));
        ids.insert(pane.id);
    }
    EXPECT_EQ(ids.size(), 3u) << "every id is fresh";
    EXPECT_EQ(layout.panes[0].display, 0);
    EXPECT_EQ(layout.panes[0].titleContains, "Notes");
    EXPECT_EQ(layout.panes[0].rect, WindowLayout::unitRect({100, 100, 800, 600}, laptopVisible()));
    EXPECT_EQ(layout.panes[1].display, 1);
    EXPECT_EQ(layout.panes[1].titleContains, std::nullopt) << "an empty title gives no title text";
    // Measured from the monitor's own origin and kept to thousandths: x is (1600 - 1512) / 1920 =
    // 0.0458, so 0.046; y is 100 / 1080, so 0.093; the size is 800 / 1920 and 600 / 1080, so 0.417
    // and 0.556.
    EXPECT_EQ(layout.panes[1].rect, (UnitRect{0.046, 0.093, 0.417, 0.556}));
}

TEST_F(LayoutCaptureTest, OnlyRegularVisibleApplicationsOfOthersButEveryWindowCountsInTheStack)
{
    addLaptop();
    // Added back to front: each application opens in front of the ones before it.
    addAppWith("org.example.Regular", {windowSpec({700, 500, 400, 300}, "Regular")});
    Pid regularMinimized = addAppWith("org.example.Other", {windowSpec({100, 100, 400, 300}, "Minimized")});
    desktop.setMinimized(desktop.windowsOf(regularMinimized).front(), true);
    addAppWith("org.example.Hidden", {windowSpec({100, 100, 400, 300}, "Hidden")}, ActivationPolicy::regular, true);
    addAppWith("org.example.Panel", {windowSpec({100, 500, 400, 300}, "Accessory")}, ActivationPolicy::accessory);
    // The bundle id is left unset, so there is nothing a pane could name the application by.
    sim::AppSpec noIdentifier;
    noIdentifier.windows = {windowSpec({100, 100, 300, 200}, "No identifier")};
    desktop.addApplication(noIdentifier);
    sim::AppSpec own;
    // Sharing the process id of the desktop's own process is what marks these windows as ours.
    own.pid = desktop.ownPid();
    own.bundleID = "org.example.Panefit";
    own.windows = {windowSpec({1100, 100, 300, 200}, "Own")};
    desktop.addApplication(own);

    auto layout = engine.capture("Desk");

    EXPECT_EQ(titles(layout), std::vector<std::string>{"Regular"});
    // In front of it: our own window, the one without an identifier and the accessory's.
    ASSERT_EQ(layout.panes.size(), 1u);
    // The index counts from 0 at the front, so three windows ahead give 3. The minimized and the
    // hidden window were also opened later but do not count. None of the three overlaps the
    // regular window, so it is not dropped as covered.
    EXPECT_EQ(layout.panes[0].stack, 3);
}

TEST_F(LayoutCaptureTest, WindowsHiddenBehindOthersOfTheirDisplayAreLeftOut)
{
    addLaptop();
    addMonitor({1512, 0}, {1920, 1080}, "Studio");
    // The front window reaches to x = 1200. It covers the first window entirely, but of the
    // second, which spans 1000 to 1250, the last 50 of 250 points still show.
    addAppWith("org.example.Back",
               {windowSpec({100, 100, 800, 600}, "Covered"), windowSpec({1000, 100, 250, 600}, "Fifth showing")});
    addAppWith("org.example.Front", {windowSpec({0, 33, 1200, 949}, "Front")});
    // In front of everything, at the same place on its own display as the laptop's windows.
    addAppWith("org.example.Monitor", {windowSpec({1512, 0, 1920, 1080}, "Monitor")});

    auto layout = engine.capture("Desk");

    EXPECT_EQ(titles(layout), (std::vector<std::string>{"Front", "Fifth showing", "Monitor"}));
    if (auto* pane = paneTitled(layout, "Fifth showing")) {
        // The covered window gets no pane but keeps its place in the count: Monitor is 0, Front 1,
        // Covered 2 and this one 3.
        EXPECT_EQ(pane->stack, 3);
    }
}

TEST_F(LayoutCaptureTest, WithoutTheWindowListNothingHasAStackAndNothingIsHidden)
{
    addLaptop();
    addAppWith("org.example.Back", {windowSpec({100, 100, 800, 600}, "Covered")});
    // This frame hides the other window completely, so that window would be left out if the
    // stacking order were known.
    addAppWith("org.example.Front", {windowSpec({0, 33, 1512, 949}, "Front")});
    desktop.setWindowListAvailable(false);

    auto layout = engine.capture("Desk");

    EXPECT_EQ(titles(layout), (std::vector<std::string>{"Front", "Covered"}));
    for (const auto& pane : layout.panes)
        EXPECT_EQ(pane.stack, std::nullopt);
}

TEST_F(LayoutCaptureTest, WindowsOnTopOfEachOtherShareTheFrontIndex)
{
    addLaptop();
    // The windows are 3 and 4 points apart, so barely one percent of the rear one shows. Both are
    // captured all the same, and both get index 0 rather than 0 and 1.
    addAppWith("org.example.Editor", {windowSpec({100, 100, 800, 600}, "One"), windowSpec({103, 104, 800, 600}, "Two")});

    auto layout = engine.capture("Desk");

    ASSERT_EQ(layout.panes.size(), 2u);
    EXPECT_EQ(layout.panes[0].stack, 0);
    EXPECT_EQ(layout.panes[1].stack, 0);
}

TEST_F(LayoutCaptureTest, WithoutDisplaysTheLayoutIsEmpty)
{
    addApp("org.example.Editor", {windowSpec({100, 100, 800, 600}, "Notes")});
    auto layout = engine.capture("Desk");
    EXPECT_TRUE(layout.displays.empty());
    EXPECT_TRUE(layout.panes.empty());
}

struct ReadingCase {
    std::string name;
    std::vector<Pane> panes;       // in capture order
    // For example, {2, 0, 1} means that the pane captured third comes first.
    std::vector<std::size_t> order; // capture positions in reading order
};

Pane at(int display, double x, double y)
{
    auto pane = appPane("org.example.Editor", {x, y, 0.2, 0.2}, display);
    return pane;
}

class ReadingOrder : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(ReadingOrder, ByDisplayThenColumnThenTop)
{
    const auto& c = GetParam();
    auto sorted = c.panes;
    // Sorts in place, hence the copy: the captured order is still needed to look up the expected
    // panes.
    LayoutEngine::sortInReadingOrder(sorted);
    ASSERT_EQ(sorted.size(), c.order.size());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        EXPECT_EQ(sorted[i], c.panes[c.order[i]]) << "position " << i;
}

// Left edges 0.009 apart count as one column, where the top decides; edges 0.018 or 0.02 apart do
// not. Being in one column therefore does not carry over from pane to pane, and a comparison built
// on it is no strict weak ordering, which std::sort requires. Keep the chained case when changing
// the sort.
INSTANTIATE_TEST_SUITE_P(
    Rules, ReadingOrder,
    ::testing::Values(ReadingCase{"closeColumnsTopToBottom", {at(0, 0.505, 0.1), at(0, 0.5, 0.6), at(0, 0.5, 0.0)}, {2, 0, 1}},
                      ReadingCase{"apartColumnsLeftToRight", {at(0, 0.52, 0.0), at(0, 0.5, 0.6)}, {1, 0}},
                      ReadingCase{"displayFirst", {at(1, 0.0, 0.0), at(0, 0.9, 0.9)}, {1, 0}},
                      ReadingCase{"equalPanesKeepCaptureOrder", {at(0, 0.3, 0.3), at(0, 0.3, 0.3), at(0, 0.1, 0.3)}, {2, 0, 1}},
                      // 0.518 and 0.509 are one column, 0.509 and 0.5 too: each pane is weighed
                      // against its neighbours only, so the further-left 0.5 stays last.
                      ReadingCase{"toleranceChains", {at(0, 0.518, 0.0), at(0, 0.509, 0.5), at(0, 0.5, 0.9)}, {0, 1, 2}}),
    [](const auto& info) { return info.param.name; });

// The rectangle and the ones in front of it are fractions of the same display; expected runs from
// 0 for fully covered to 1 for fully showing.
struct FractionCase {
    std::string name;
    UnitRect rect;
    std::vector<UnitRect> others;
    double expected;
};

class VisibleFraction : public ::testing::TestWithParam<FractionCase> {};

TEST_P(VisibleFraction, SampledShareNotCovered)
{
    const auto& c = GetParam();
    EXPECT_DOUBLE_EQ(LayoutEngine::visibleFraction(c.rect, c.others, 24), c.expected);
}

// The expected values fit 24 samples a side taken at cell centres. The left half then covers 12 of
// 24 columns, giving 0.5; samples on the cell edges from 0 would give 13. A cover 0.5 / 24 wide
// ends exactly on the first column of samples, and since a border covers, 23 of 24 columns remain.
INSTANTIATE_TEST_SUITE_P(
    Cases, VisibleFraction,
    ::testing::Values(FractionCase{"nothingInFront", {0, 0, 0.5, 0.5}, {}, 1.0},
                      FractionCase{"fullyCovered", {0.1, 0.1, 0.2, 0.2}, {{0, 0, 1, 1}}, 0.0},
                      FractionCase{"leftHalfCovered", {0, 0, 1, 1}, {{0, 0, 0.5, 1}}, 0.5},
                      FractionCase{"bordersCountAsCovered", {0, 0, 1, 1}, {{0, 0, 0.5 / 24, 1}}, 23.0 / 24},
                      FractionCase{"apart", {0, 0, 0.4, 0.4}, {{0.5, 0.5, 0.4, 0.4}}, 1.0}),
    [](const auto& info) { return info.param.name; });

// What capture saw, applied back to the same desk, puts every window where it was.
TEST_F(LayoutCaptureTest, CapturedDeskAppliedBackRestoresEveryWindow)
{
    addLaptop();
    addMonitor({1512, 0}, {1920, 1080}, "Studio");
    // None of the five windows overlaps another, so capture has no reason to leave one out as
    // covered.
    Pid editor = addAppWith("org.example.Editor", {windowSpec({13, 47, 731, 452}, "Notes"),
                                                   windowSpec({760, 40, 740, 930}, "Report"),
                                                   windowSpec({1600, 20, 1100, 700}, "Wide")});
    Pid mail = addAppWith("org.example.Mail", {windowSpec({21, 520, 700, 440}, "Inbox")});
    Pid term = addAppWith("org.example.Terminal", {windowSpec({2800, 500, 600, 560}, "Shell")});

    struct Placed {
        Element window;
        Rect frame;
    };
    std::vector<Placed> before;
    for (Pid pid : {editor, mail, term}) {
        for (const auto& window : desktop.windowsOf(pid))
            before.push_back({window, desktop.frameOf(window)});
    }

    auto layout = engine.capture("Desk");
    // A window without a pane would stay where the next loop puts it, so the test stops here if
    // one is missing.
    ASSERT_EQ(layout.panes.size(), before.size());
    // All windows go to one frame on the laptop, including those from the monitor, so applying has
    // to carry windows across displays and cannot tell the three Editor windows apart by their
    // frames.
    for (const auto& [window, frame] : before)
        desktop.setWindowFrame(window, {300, 300, 400, 300});

    auto results = runApply(layout);

    for (const auto& result : results)
        EXPECT_EQ(result.status.kind, PaneStatus::Kind::placed) << result;
    for (const auto& [window, frame] : before) {
        const Rect now = desktop.frameOf(window);
        SCOPED_TRACE(::testing::Message() << "window " << window << " was " << frame << ", is " << now);
        // Panes keep thousandths of their display: up to a point or so either way.
        EXPECT_LE(std::abs(now.minX() - frame.minX()), 2.0);
        // Comparing edges catches errors in position and size together. On the 1920 point wide
        // monitor, rounding to thousandths shifts the position and the width by up to 0.96 each,
        // so a right edge can be 1.92 off and still pass.
        EXPECT_LE(std::abs(now.minY() - frame.minY()), 2.0);
        EXPECT_LE(std::abs(now.maxX() - frame.maxX()), 2.0);
        EXPECT_LE(std::abs(now.maxY() - frame.maxY()), 2.0);
    }
}

} // namespace
} // namespace panefit
