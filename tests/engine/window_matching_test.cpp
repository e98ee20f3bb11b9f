/*
 * Applies layouts to a simulated desktop and checks which window a pane receives, which status it
 * reports and where the window ends up. Tests open windows in a known order, since a pane without
 * a title rule takes the first free one, then run the engine and compare frames with the geometry
 * expected for the pane's rectangle. Faults, full screen, late windows and a vanishing display
 * cover the cases where a claim fails or moves to another pane. The last test skips the engine and
 * drives the matching passes itself, to look at the claims between them.
 */
#include "engine/window_matching.h"

#include "engine/geometry.h"
#include "engine/layout_engine_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace panefit {
namespace {

using testing::appPane;
using testing::emptyPane;
using testing::windowSpec;
using Kind = PaneStatus::Kind;

const std::string editor = "org.example.Editor";

class WindowMatchingTest : public testing::LayoutEngineFixture {
protected:
    void SetUp() override { addLaptop(); }

    // The editor with three windows, front to back: "Notes", "Report Draft", "Todo".
    std::vector<Element> addEditor()
    {
        // The order here fixes the indices that tests use on the returned vector, and the
        // differing start frames let an untouched window be told from a moved one.
        Pid pid = addApp(editor, {windowSpec({10, 40, 300, 200}, "Notes"), windowSpec({20, 60, 300, 200}, "Report Draft"),
                                  windowSpec({30, 80, 300, 200}, "Todo")});
        return desktop.windowsOf(pid);
    }

    // Reads the gap when called, so a test that changes it must do so first. It measures against
    // the laptop's visible area and does not suit a pane on another display.
    Rect target(const UnitRect& rect) { return geometry::frameFor(rect, laptopVisible(), engine.gap); }
};

struct ChoiceCase {
    std::string name;
    std::vector<std::optional<std::string>> titleRules; // one pane each, in layout order
    // Needs one entry for each entry of titleRules, because the test indexes both with the same
    // pane number.
    std::vector<std::size_t> windowOfPane;              // index of the editor window each pane gets
};

class Choice : public WindowMatchingTest, public ::testing::WithParamInterface<ChoiceCase> {};

// Panes with a rule are served before those without. With rules {none, "NOTES"}, pane 1 claims
// window 0 first, and pane 0 then gets window 1, the first one still free.
TEST_P(Choice, PanesWithATitleRuleChooseFirstAndNoWindowGoesToTwoPanes)
{
    const auto& c = GetParam();
    auto windows = addEditor();
    std::vector<Pane> panes;
    for (std::size_t i = 0; i < c.titleRules.size(); ++i) {
        // Pane i starts at i quarters of the width, so pane 1 begins at 0.25. Distinct rectangles
        // let the final frame show which pane a window went to.
        auto pane = appPane(editor, {0.25 * i, 0, 0.25, 1});
        pane.titleContains = c.titleRules[i];
        panes.push_back(pane);
    }

    auto results = runApply(layoutOf(panes));

    ASSERT_EQ(results.size(), panes.size());
    for (std::size_t i = 0; i < panes.size(); ++i) {
        SCOPED_TRACE(i);
        // Results come back in layout order even when the panes were served in another order.
        EXPECT_EQ(results[i].pane, panes[i]);
        EXPECT_EQ(results[i].status.kind, Kind::placed);
        EXPECT_EQ(desktop.frameOf(windows[c.windowOfPane[i]]), target(panes[i].rect));
    }
}

// In the last case both rules match "Report Draft", whatever the letter case. Pane 0 claims it,
// and pane 1 finds no other match and falls back to the first free window, index 0.
INSTANTIATE_TEST_SUITE_P(
    Rules, Choice,
    ::testing::Values(
        ChoiceCase{"noRulesTakeWindowsInOrder", {std::nullopt, std::nullopt}, {0, 1}},
        ChoiceCase{"ruleInOtherCaseChoosesFirst", {std::nullopt, "NOTES"}, {1, 0}},
        ChoiceCase{"ruleAheadOfAnyWindowPane", {std::nullopt, "TODO"}, {0, 2}},
        ChoiceCase{"unmatchedRuleTakesFirstFreeWindow", {"Spreadsheet", std::nullopt}, {0, 1}},
        // An empty rule sorts with the rules but chooses like a pane without one.
        ChoiceCase{"emptyRuleHandledFirst", {std::nullopt, ""}, {1, 0}},
        ChoiceCase{"twoRulesForOneWindow", {"draft", "DRAFT"}, {1, 0}}),
    [](const auto& info) { return info.param.name; });

TEST_F(WindowMatchingTest, ThirdWindowIsLeftAlone)
{
    auto windows = addEditor();
    runApply(layoutOf({appPane(editor, {0, 0, 0.5, 1}), appPane(editor, {0.5, 0, 0.5, 1})}));
    EXPECT_EQ(desktop.frameOf(windows[2]), (Rect{30, 80, 300, 200}));
    // The frame check alone would miss a window that was written to and ended where it began.
    EXPECT_TRUE(desktop.writesTo(windows[2]).empty());
}

TEST_F(WindowMatchingTest, PaneWithoutAWindowWaitsForANewOne)
{
    Pid pid = addApp(editor, {windowSpec({10, 40, 300, 200}, "One"), windowSpec({20, 60, 300, 200}, "Two")});
    auto windows = desktop.windowsOf(pid);
    std::optional<Element> third;
    // Must be scheduled before the apply, which runs the simulated clock while it waits. At 1 s
    // the first waiting round has already passed without a third window.
    time.schedule(seconds(1), [&] { third = desktop.addWindow(pid, windowSpec({30, 80, 300, 200}, "Three")); });
    auto layout = layoutOf({appPane(editor, {0, 0, 0.3, 1}), appPane(editor, {0.3, 0, 0.3, 1}),
                            appPane(editor, {0.6, 0, 0.4, 1})});

    auto results = runApply(layout);

    EXPECT_EQ(kinds(results), (std::vector<Kind>{Kind::placed, Kind::placed, Kind::placed}));
    ASSERT_TRUE(third);
    EXPECT_EQ(desktop.frameOf(*third), target(layout.panes[2].rect));
    EXPECT_EQ(desktop.frameOf(windows[0]), target(layout.panes[0].rect));
    EXPECT_EQ(desktop.frameOf(windows[1]), target(layout.panes[1].rect));
    // The rounds at 0.6 s and 1.2 s; the second found the new window.
    EXPECT_EQ(diagnostics, std::vector<std::string>{"waited out 2 rounds for apps still coming up; 0 never settled"});
}

TEST_F(WindowMatchingTest, RefusedWindowIsNotOfferedToTheNextPane)
{
    auto windows = addEditor();
    // Pane 0 still claims this frontmost window and is refused. Pane 1 must then get window 1, not
    // a second try at window 0 in the same run.
    desktop.setFullScreen(windows[0], true);

    auto results = runApply(layoutOf({appPane(editor, {0, 0, 0.5, 1}), appPane(editor, {0.5, 0, 0.5, 1})}));

    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].status, PaneStatus::refused("window is in native full screen"));
    EXPECT_EQ(results[1].status.kind, Kind::placed);
    EXPECT_EQ(desktop.frameOf(windows[1]), target({0.5, 0, 0.5, 1}));
}

TEST_F(WindowMatchingTest, FailedPositionWriteIsRefusedWithItsStatus)
{
    auto windows = addEditor();
    desktop.faults(windows[0]).positionStatus = ax::cannotComplete;

    auto results = runApply(layoutOf({appPane(editor)}));

    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, PaneStatus::refused("could not set position (AXError -25204)"));
}

TEST_F(WindowMatchingTest, DisplayIsCheckedBeforeTheApplicationAndEmptyBeforeTheDisplay)
{
    // Display index 3 does not exist here, and the first pane's application is not there either,
    // so its status shows which check comes first. The empty panes stay empty even with an index
    // of 3 or -1.
    auto layout = layoutOf({appPane("org.example.NotInstalled", {0, 0, 1, 1}, 3), emptyPane({0, 0, 1, 1}, 3),
                            emptyPane({0, 0, 1, 1}, -1)});
    auto results = runApply(layout);
    EXPECT_EQ(kinds(results), (std::vector<Kind>{Kind::displayMissing, Kind::empty, Kind::empty}));
}

TEST_F(WindowMatchingTest, InstancesUnderOneIdentifierOfferTheirWindowsInLaunchOrder)
{
    // Two processes share one identifier and have one window apiece, so the second pane can be
    // filled only by moving on to the later process.
    Pid first = addApp(editor, {windowSpec({10, 40, 300, 200}, "First")});
    Pid second = addApp(editor, {windowSpec({20, 60, 300, 200}, "Second")});
    auto layout = layoutOf({appPane(editor, {0, 0, 0.5, 1}), appPane(editor, {0.5, 0, 0.5, 1})});

    auto results = runApply(layout);

    EXPECT_EQ(results[0].status.windowTitle, "First");
    EXPECT_EQ(results[1].status.windowTitle, "Second");
    EXPECT_EQ(desktop.frameOf(desktop.windowsOf(first).front()), target(layout.panes[0].rect));
    EXPECT_EQ(desktop.frameOf(desktop.windowsOf(second).front()), target(layout.panes[1].rect));
}

TEST_F(WindowMatchingTest, GapIsLeftAroundThePane)
{
    desktop.setDisplayFrame(desktop.displaySpecs().front().displayID, {0, 0, 1440, 900}, Rect{0, 25, 1440, 875});
    auto windows = addEditor();
    engine.gap = 10;

    auto results = runApply(layoutOf({appPane(editor, {0, 0, 0.5, 1})}));

    ASSERT_EQ(results.size(), 1u);
    // The visible area starts at y 25. The outer edges keep the full gap and the inner edge half
    // of it: x 0+10, y 25+10, width 720-10-5=705, height 875-20=855. The last rectangle is the
    // frame before the move.
    EXPECT_EQ(results[0].status, PaneStatus::placed("Notes", Rect{10, 35, 705, 855}, Rect{10, 40, 300, 200}));
}

// A window that cannot shrink to its pane keeps to the display edge the pane lies on.
TEST_F(WindowMatchingTest, WindowLargerThanItsPaneStaysOnTheDisplay)
{
    auto wide = windowSpec({10, 40, 300, 200}, "Wide");
    // The minimum width is more than the half-display pane offers, so the window comes out wider
    // than its target.
    wide.minSize = {900, 0};
    Pid pid = addApp(editor, {wide});

    auto results = runApply(layoutOf({appPane(editor, {0.5, 0, 0.5, 1})}));

    ASSERT_EQ(results.size(), 1u);
    const Rect frame = desktop.frameOf(desktop.windowsOf(pid).front());
    // The pane touches the right edge, so the excess width has to extend to the left. The status
    // must then report the frame actually reached, not the one asked for.
    EXPECT_EQ(frame.maxX(), laptopVisible().maxX());
    EXPECT_EQ(results[0].status.frame, frame);
}

// A window given back when its pane's display went is free for the other panes again; once one
// takes it, it is that pane's, and the pane that gave it back no longer answers for it.
TEST_F(WindowMatchingTest, WindowGivenBackAndTakenByAnotherPaneIsNamedByThatPaneAlone)
{
    const std::uint32_t monitor = addMonitor({1512, 0});
    const Rect start{10, 40, 300, 200};
    Pid pid = addApp(editor, {windowSpec(start, "Notes")});
    const Element notes = desktop.windowsOf(pid).front();
    const Pane onMonitor = appPane(editor, {0, 0, 0.5, 1}, 1);
    const Pane onLaptop = appPane(editor, {0.5, 0, 0.5, 1}, 0);
    // Removes the monitor in the middle of the run, once the window has arrived there. After the
    // move to the laptop x is below 1512, so the condition no longer holds.
    engine.onPlaced = [&](const AXWindow&, const Rect&) {
        if (desktop.frameOf(notes).x >= 1512)
            desktop.removeDisplay(monitor);
    };

    const auto results = runApply(layoutOf({onMonitor, onLaptop}));

    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].status, PaneStatus::of(Kind::displayMissing));
    // The earlier frame reported is the one from before the run, not the window's stop on the
    // monitor.
    EXPECT_EQ(results[1].status, PaneStatus::placed("Notes", target(onLaptop.rect), start));
    EXPECT_EQ(desktop.frameOf(notes), target(onLaptop.rect));
}

// The tables of one apply, driven pass by pass.
TEST_F(WindowMatchingTest, ClaimsCarryOverFromPassToPassUntilAMoveFails)
{
    auto windows = addEditor();
    desktop.faults(windows[1]).positionStatus = ax::cannotComplete;
    std::vector<Pane> panes{appPane(editor, {0, 0, 0.5, 1}), appPane(editor, {0.5, 0, 0.5, 1})};
    auto snapshot = screens::all(desktop);
    WindowMatching matching(
        WindowMatching::Context{desktop, desktop, time, time, "en_US", [] { return 0.0; }, nullptr, nullptr, nullptr},
        panes, snapshot,
        DisplayMapping::map(screens::signature(desktop), screens::signature(desktop)));

    bool done = false;
    // The pass finishes on the simulated clock, so done has to be checked before its results are
    // read.
    spawn(time, matching.pass({0, 1}), [&] { done = true; });
    time.runUntilIdle();
    ASSERT_TRUE(done);

    EXPECT_EQ(matching.result(0)->status.kind, Kind::placed);
    EXPECT_EQ(matching.placedWindow(0)->element(), windows[0]);
    EXPECT_EQ(matching.result(1)->status.kind, Kind::refused);
    EXPECT_FALSE(matching.placedWindow(1));
    // A failed move gives up the claim, which leaves just the window of pane 0 in the table.
    ASSERT_EQ(matching.claimed().size(), 1u);
    EXPECT_EQ(matching.claimed()[0].element(), windows[0]);

    // The refused window is offered again in a later pass; the placed one is not.
    desktop.faults(windows[1]).positionStatus.reset();
    done = false;
    // Pane 1 alone is run again. It has no title rule, so it would take window 0 if pane 0's claim
    // had not survived the first pass.
    spawn(time, matching.pass({1}), [&] { done = true; });
    time.runUntilIdle();
    ASSERT_TRUE(done);
    EXPECT_EQ(matching.placedWindow(1)->element(), windows[1]);
}

} // namespace
} // namespace panefit
