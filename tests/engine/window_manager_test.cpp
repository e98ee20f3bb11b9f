#include "engine/window_manager.h"

#include "engine/geometry.h"
#include "engine/placement.h"
#include "engine/window_watcher.h"
#include "support/desktop_fixture.h"
#include "support/placement_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace panefit {
namespace {

using testing::AppWindow;
using testing::DesktopFixture;
using sim::WindowFaults;
using sim::WindowSpec;
using Kind = MoveOutcome::Kind;

// The laptop is primary; the monitor stands left of it and 200 points higher, so every frame on
// it has negative coordinates.
constexpr Rect laptopVisible{0, 33, 1512, 949};
constexpr Rect monitorFrame{-1920, -200, 1920, 1080};

class WindowManagerTest : public DesktopFixture {
protected:
    WindowManagerTest()
    {
        addLaptop("Built-in Display");
        editor = addFrontApp("org.gnome.TextEditor", "Text Editor", {200, 100, 800, 600}, "notes.txt");
    }

    void addLeftMonitor() { addMonitor(monitorFrame.origin(), monitorFrame.size(), "DELL U2720Q"); }

    Rect frame() { return desktop.frameOf(editor.window); }
    AXWindow handle() { return AXWindow(desktop, editor.window, editor.pid); }

    // Performs the placement and lets time pass until it is reported: its outcome, with the
    // refusal's facts in `lastRefusal`.
    MoveOutcome perform(Placement placement)
    {
        auto report = testing::reportOf(manager, placement);
        time.advanceUntil([&] { return report->outcome.has_value(); }, seconds(10));
        EXPECT_EQ(report->reports, 1) << placement;
        lastRefusal = report->refusal;
        return report->outcome.value_or(MoveOutcome::noWindow());
    }

    // Performs the placement and returns the window's frame afterwards, failing the test unless
    // the window moved.
    Rect moved(Placement placement)
    {
        MoveOutcome outcome = perform(placement);
        EXPECT_EQ(outcome.kind, Kind::moved) << outcome;
        return frame();
    }

    AppWindow editor;
    WindowWatcher watcher{desktop, desktop, desktop, time};
    WindowManager manager{WindowManager::Options{.gap = 0, .cycling = true, .sizeStep = 60}, services(), watcher,
                          time, time};
    std::optional<WindowManager::Refusal> lastRefusal;
};

// ---------- the placements ----------

TEST_F(WindowManagerTest, EveryPlacementLandsOnBothDisplaysWithAndWithoutAGap)
{
    addLeftMonitor();
    struct Row {
        Placement placement;
        Rect onMonitorWithoutGap; // from (-1700, 0, 800, 600), gap 0
        Rect onLaptopWithGap;     // from (200, 100, 800, 600), gap 10
    };
    const Row rows[] = {
        {Placement::leftHalf, {-1920, -200, 960, 1080}, {10, 43, 741, 929}},
        {Placement::rightHalf, {-960, -200, 960, 1080}, {761, 43, 741, 929}},
        {Placement::topHalf, {-1920, -200, 1920, 540}, {10, 43, 1492, 460}},
        {Placement::bottomHalf, {-1920, 340, 1920, 540}, {10, 513, 1492, 459}},
        {Placement::topLeft, {-1920, -200, 960, 540}, {10, 43, 741, 460}},
        {Placement::topRight, {-960, -200, 960, 540}, {761, 43, 741, 460}},
        {Placement::bottomLeft, {-1920, 340, 960, 540}, {10, 513, 741, 459}},
        {Placement::bottomRight, {-960, 340, 960, 540}, {761, 513, 741, 459}},
        {Placement::leftThird, {-1920, -200, 640, 1080}, {10, 43, 491, 929}},
        {Placement::centerThird, {-1280, -200, 640, 1080}, {511, 43, 490, 929}},
        {Placement::rightThird, {-640, -200, 640, 1080}, {1011, 43, 491, 929}},
        {Placement::leftTwoThirds, {-1920, -200, 1280, 1080}, {10, 43, 991, 929}},
        {Placement::rightTwoThirds, {-1280, -200, 1280, 1080}, {511, 43, 991, 929}},
        {Placement::topLeftSixth, {-1920, -200, 640, 540}, {10, 43, 491, 460}},
        {Placement::topCenterSixth, {-1280, -200, 640, 540}, {511, 43, 490, 460}},
        {Placement::topRightSixth, {-640, -200, 640, 540}, {1011, 43, 491, 460}},
        {Placement::bottomLeftSixth, {-1920, 340, 640, 540}, {10, 513, 491, 459}},
        {Placement::bottomCenterSixth, {-1280, 340, 640, 540}, {511, 513, 490, 459}},
        {Placement::bottomRightSixth, {-640, 340, 640, 540}, {1011, 513, 491, 459}},
        {Placement::maximize, {-1920, -200, 1920, 1080}, {10, 43, 1492, 929}},
        {Placement::almostMaximize, {-1824, -146, 1728, 972}, {85, 90, 1342, 835}},
        {Placement::center, {-1360, 40, 800, 600}, {356, 208, 800, 600}},
        {Placement::larger, {-1730, -30, 860, 660}, {170, 70, 860, 660}},
        {Placement::smaller, {-1670, 30, 740, 540}, {230, 130, 740, 540}},
        // With two displays, next and previous both lead to the other one; the window keeps its
        // place relative to the visible frame.
        {Placement::nextDisplay, {173, 209, 630, 527}, {-1666, -124, 1016, 683}},
        {Placement::previousDisplay, {173, 209, 630, 527}, {-1666, -124, 1016, 683}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.placement));
        manager.options.gap = 0;
        desktop.setWindowFrame(editor.window, {-1700, 0, 800, 600});
        EXPECT_EQ(moved(row.placement), row.onMonitorWithoutGap);

        manager.options.gap = 10;
        desktop.setWindowFrame(editor.window, {200, 100, 800, 600});
        EXPECT_EQ(moved(row.placement), row.onLaptopWithGap);
    }
}

TEST_F(WindowManagerTest, AMoveReportsWhatMovedAndWhereItEnded)
{
    addLeftMonitor();
    // The window cannot be narrower than 900 points, so it ends wider than the half it was sent
    // to, kept to the display's right edge; the record tells where it really is.
    desktop.closeWindow(editor.window);
    editor.window = desktop.addWindow(editor.pid, {.title = "wide", .frame = {200, 100, 1000, 600}, .minSize = {900, 0}});
    desktop.bringToFront(editor.window);
    time.advance(seconds(5));

    MoveOutcome outcome = perform(Placement::rightHalf);
    ASSERT_EQ(outcome.kind, Kind::moved) << outcome;
    EXPECT_EQ(*outcome.record, (MoveRecord{.date = time.now(),
                                           .placement = Placement::rightHalf,
                                           .appName = "Text Editor",
                                           .windowTitle = "wide",
                                           .from = {200, 100, 1000, 600},
                                           .to = {612, 33, 900, 949},
                                           .displayName = "Built-in Display",
                                           .detail = "kept its minimum width 900"}));

    // A move onto the monitor names the monitor.
    outcome = perform(Placement::nextDisplay);
    ASSERT_EQ(outcome.kind, Kind::moved) << outcome;
    EXPECT_EQ(outcome.record->displayName, "DELL U2720Q");
    EXPECT_EQ(outcome.record->placement, Placement::nextDisplay);
}

TEST_F(WindowManagerTest, AMoveThatDidNotLandSaysWhyAndWhereTheWindowIs)
{
    // Left half on the laptop asks for (0, 33, 756, 949).
    struct Row {
        const char* name;
        WindowSpec spec;
        WindowFaults faults;
        std::string detail;
    };
    const Row rows[] = {
        {"landed", {.frame = {200, 100, 800, 600}}, {}, ""},
        {"minimum on both sides", {.frame = {200, 100, 800, 600}, .minSize = {900, 990}}, {},
         "kept its minimum size 900\u00D7990"},
        {"minimum height only", {.frame = {200, 100, 800, 600}, .minSize = {0, 990}}, {},
         "kept its minimum height 990"},
        {"maximum", {.frame = {200, 100, 500, 400}, .maxSize = Size{600, 500}}, {}, "kept its maximum size 600\u00D7500"},
        {"one size only", {.frame = {200, 100, 640, 480}, .minSize = {640, 480}, .maxSize = Size{640, 480}}, {},
         "kept its fixed size 640\u00D7480"},
        {"character cells", {.frame = {200, 100, 800, 600}, .sizeIncrement = Size{10, 20}}, {},
         "kept to its size steps of 10\u00D720"},
        {"sized but not moved, no rule of its own", {.frame = {200, 100, 800, 600}}, {.ignorePosition = true},
         "the window manager put it elsewhere"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        desktop.closeWindow(editor.window);
        editor.window = desktop.addWindow(editor.pid, row.spec);
        desktop.faults(editor.window) = row.faults;
        desktop.bringToFront(editor.window);

        const MoveOutcome outcome = perform(Placement::leftHalf);
        ASSERT_EQ(outcome.kind, Kind::moved) << outcome;
        EXPECT_EQ(outcome.record->to, frame());
        EXPECT_EQ(outcome.record->detail, row.detail);
    }
}

TEST_F(WindowManagerTest, AWindowShiftedToKeepAMarginOnTheMonitorStaysOnTheTargetsMonitor)
{
    // A manager that keeps 20 points around the window on the monitor (a client's shadow) moves
    // a window placed at an edge 20 points inward: a maximized one would hang onto the laptop.
    addLeftMonitor();
    desktop.faults(editor.window) = {.keptMargin = 20};
    for (Placement p : {Placement::maximize, Placement::leftHalf, Placement::rightHalf, Placement::bottomHalf}) {
        SCOPED_TRACE(placement::rawValue(p));
        desktop.setWindowFrame(editor.window, {-1500, 100, 800, 600});
        const MoveOutcome outcome = perform(p);
        ASSERT_EQ(outcome.kind, Kind::moved) << outcome;
        EXPECT_EQ(monitorFrame.intersection(frame()), frame());
        EXPECT_EQ(outcome.record->to, frame());
        EXPECT_EQ(outcome.record->detail, "the window manager put it elsewhere");
        // As close to the target as the manager allows: the part of it the window reached.
        const Rect target = geometry::frameFor(*placement::unitRect(p), monitorFrame, 0);
        EXPECT_EQ(target.intersection(frame()), frame());
    }
}

TEST_F(WindowManagerTest, AWindowThatGrowsAfterItAnsweredIsReportedSettledAndKeptOnItsDisplay)
{
    // A client whose minimum height depends on its width lays itself out again after a new width
    // and grows, some hundreds of milliseconds after the placement, or a second or two later: at
    // the bottom of the display it would hang off it, and a frame read at once is not the one it
    // keeps.
    using Growth = WindowFaults::Growth;
    const std::vector<Growth> once{{seconds(0.2), 60}};
    const std::vector<Growth> twice{{seconds(0.2), 60}, {seconds(0.6), 120}};
    const std::vector<Growth> late{{seconds(0.9), 120}};
    const std::vector<Growth> later{{seconds(0.3), 40}, {seconds(1.8), 120}};
    struct Row {
        const char* name;
        Placement placement;
        std::vector<Growth> growth;
        double taller; // than the target, in the end
        bool onBottomEdge;
    };
    const Row rows[] = {
        {"once, bottom half", Placement::bottomHalf, once, 60, true},
        {"twice, bottom half", Placement::bottomHalf, twice, 120, true},
        {"twice, bottom right", Placement::bottomRight, twice, 120, true},
        {"once, top half: it grows where it is", Placement::topHalf, once, 60, false},
        {"twice, top half: the second step is waited for too", Placement::topHalf, twice, 120, false},
        {"still for most of a second, then grows", Placement::bottomHalf, late, 120, true},
        {"grows again near the end of the watch", Placement::bottomLeft, later, 120, true},
        {"a step later than the watch is not waited for", Placement::topHalf, {{seconds(4), 60}}, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        desktop.closeWindow(editor.window);
        editor.window = desktop.addWindow(editor.pid, {.frame = {200, 100, 800, 600}});
        desktop.faults(editor.window).growsAfterResize = row.growth;
        desktop.bringToFront(editor.window);

        const Rect target = geometry::frameFor(*placement::unitRect(row.placement), laptopVisible, 0);
        Rect expected = target;
        expected.height += row.taller;
        if (row.onBottomEdge)
            expected.y = laptopVisible.maxY() - expected.height;
        const Duration before = time.elapsed();
        const MoveOutcome outcome = perform(row.placement);
        ASSERT_EQ(outcome.kind, Kind::moved) << outcome;
        EXPECT_LE(time.elapsed() - before, seconds(3)) << "the watch is bounded";
        EXPECT_EQ(outcome.record->to, expected);
        EXPECT_EQ(frame(), expected);
        EXPECT_EQ(outcome.record->detail,
                  row.taller == 0 ? "" : "kept its minimum height " + std::to_string(std::lround(expected.height)));
        if (row.taller == 0)
            continue;
        // Once still, it stays: the record is what the display shows, and it is all on the laptop.
        time.advance(seconds(3));
        EXPECT_EQ(frame(), expected);
        EXPECT_EQ(laptopVisible.intersection(frame()), frame());
    }
}

TEST_F(WindowManagerTest, APlacementMovesAtOnceAndReportsOnceTheWindowKeepsStill)
{
    // Nothing waits for the window: perform returns with the window in place and no time spent,
    // and the report comes from the loop once the window has kept still.
    const Duration before = time.elapsed();
    auto report = testing::reportOf(manager, Placement::bottomHalf);
    EXPECT_EQ(time.elapsed(), before);
    EXPECT_EQ(frame(), (Rect{0, 508, 1512, 474}));
    EXPECT_FALSE(report->outcome);
    EXPECT_TRUE(manager.watching());

    time.advance(seconds(1.9));
    EXPECT_FALSE(report->outcome) << "a late change of its own is still waited for";
    time.advance(seconds(0.2));
    ASSERT_TRUE(report->outcome);
    EXPECT_EQ(report->reports, 1);
    EXPECT_EQ(report->outcome->record->to, (Rect{0, 508, 1512, 474}));
    EXPECT_FALSE(manager.watching());
    time.advance(seconds(5));
    EXPECT_EQ(report->reports, 1);
}

TEST_F(WindowManagerTest, ACommandForTheWatchedWindowEndsItsWatchAndCyclingGoesOn)
{
    // Three presses 60 ms apart: each moves the window at once, each ends the watch of the one
    // before, which reports the frame the window had then, and the presses step through the
    // cycle.
    const Rect leftHalf{0, 33, 756, 949}, leftTwoThirds{0, 33, 1008, 949}, leftThird{0, 33, 504, 949};
    std::vector<std::shared_ptr<testing::PlacementReport>> reports;
    std::vector<Rect> frames;
    for (int press = 0; press < 3; ++press) {
        reports.push_back(testing::reportOf(manager, Placement::leftHalf));
        frames.push_back(frame());
        time.advance(seconds(0.06));
    }
    EXPECT_EQ(frames, (std::vector<Rect>{leftHalf, leftTwoThirds, leftThird}));
    ASSERT_TRUE(reports[0]->outcome && reports[1]->outcome);
    EXPECT_EQ(reports[0]->outcome->record->to, leftHalf);
    EXPECT_EQ(reports[1]->outcome->record->from, leftHalf);
    EXPECT_EQ(reports[1]->outcome->record->to, leftTwoThirds);
    EXPECT_FALSE(reports[2]->outcome);
    time.advance(seconds(3));
    ASSERT_TRUE(reports[2]->outcome);
    EXPECT_EQ(reports[2]->outcome->record->to, leftThird);
    for (const auto& report : reports)
        EXPECT_EQ(report->reports, 1);

    // Snap back during a watch spends the frame of the placement it undoes, once: two snap backs
    // walk back through both earlier frames.
    auto first = testing::reportOf(manager, Placement::snapBack);
    EXPECT_EQ(frame(), leftTwoThirds);
    auto second = testing::reportOf(manager, Placement::snapBack);
    EXPECT_EQ(frame(), leftHalf);
    ASSERT_TRUE(first->outcome);
    EXPECT_EQ(first->outcome->record->to, leftTwoThirds);
}

TEST_F(WindowManagerTest, ACommandForAnotherWindowLeavesTheWatchRunning)
{
    auto editorReport = testing::reportOf(manager, Placement::leftHalf);
    AppWindow terminal = addFrontApp("org.gnome.Terminal", "Terminal", {300, 300, 600, 400});
    time.advance(seconds(0.5));
    auto terminalReport = testing::reportOf(manager, Placement::rightHalf);
    EXPECT_FALSE(editorReport->outcome);
    EXPECT_EQ(desktop.frameOf(terminal.window), (Rect{756, 33, 756, 949}));

    time.advance(seconds(3));
    ASSERT_TRUE(editorReport->outcome && terminalReport->outcome);
    EXPECT_EQ(editorReport->outcome->record->appName, "Text Editor");
    EXPECT_EQ(editorReport->outcome->record->to, (Rect{0, 33, 756, 949}));
    EXPECT_EQ(terminalReport->outcome->record->appName, "Terminal");
    EXPECT_EQ(terminalReport->outcome->record->to, (Rect{756, 33, 756, 949}));
}

TEST_F(WindowManagerTest, AWatchEndsEarlyWithTheFrameTheWindowHasThen)
{
    struct Row {
        const char* name;
        std::function<void()> end; // what ends the watch, 0.3 s after the move
        std::string detail;
    };
    const Row rows[] = {
        // The program ends: every placement is reported before it goes.
        {"the end of the program", [&] { manager.endWatches(); }, ""},
        // A layout moves the window: its placement is over before the layout's move.
        {"a layout move", [&] { manager.remember(handle(), frame()); }, ""},
        // Closed: the report names the frame it last had, and says so at once.
        {"the window closed", [&] { desktop.closeWindow(editor.window); }, "the window closed"},
        // Its application stops answering: that is not a closed window.
        {"its application went quiet",
         [&] {
             desktop.setResponding(editor.pid, false);
             desktop.setWindowFrame(editor.window, {0, 33, 700, 949});
         },
         "the window could not be read any more"},
    };
    const Rect leftHalf{0, 33, 756, 949};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        desktop.setWindowFrame(editor.window, {200, 100, 800, 600});
        manager.options.cycling = false;
        auto report = testing::reportOf(manager, Placement::leftHalf);
        time.advance(seconds(0.3));
        ASSERT_FALSE(report->outcome);
        row.end();
        time.runUntilIdle();
        ASSERT_TRUE(report->outcome);
        EXPECT_EQ(report->outcome->kind, Kind::moved) << *report->outcome;
        EXPECT_EQ(report->outcome->record->to, leftHalf);
        EXPECT_EQ(report->outcome->record->detail, row.detail);
        time.advance(seconds(3));
        EXPECT_EQ(report->reports, 1);
        desktop.setResponding(editor.pid, true);
        if (!desktop.window(editor.window))
            editor.window = desktop.addWindow(editor.pid, {.frame = {200, 100, 800, 600}});
        desktop.bringToFront(editor.window);
    }
}

TEST_F(WindowManagerTest, AWindowMovedBySomeoneElseIsLeftThereAndReportedOnceItKeepsStill)
{
    // The person drags the window, or another program moves it, while the placement is watched:
    // the move did happen, and then someone else had the window. Nothing more is written to it
    // from that notice on, and the report, once the other frame has kept still for a moment,
    // says both, never that the move was refused.
    const Rect bottomHalf{0, 508, 1512, 474};
    struct Row {
        const char* name;
        Duration after; // the other move, after the key
        Rect elsewhere;
    };
    const Row rows[] = {
        {"put back where it was before the key", seconds(0.1), {200, 100, 800, 600}},
        {"moved partly off its display at its own size", seconds(0.1), {300, 700, 1512, 474}},
        {"dragged elsewhere once it kept still", seconds(0.5), {40, 60, 1512, 474}},
        {"moved and resized late in the watch", seconds(1.5), {100, 200, 700, 500}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        desktop.setWindowFrame(editor.window, {200, 100, 800, 600});
        manager.options.cycling = false;
        time.runUntilIdle();
        auto report = testing::reportOf(manager, Placement::bottomHalf);
        time.advance(row.after);
        ASSERT_FALSE(report->outcome);
        desktop.clearCallLog();
        desktop.setWindowFrame(editor.window, row.elsewhere);
        time.advance(seconds(0.2));
        ASSERT_TRUE(report->outcome) << "soon after the other move";
        EXPECT_EQ(report->outcome->kind, Kind::moved) << *report->outcome;
        EXPECT_EQ(report->outcome->record->to, bottomHalf);
        EXPECT_EQ(report->outcome->record->detail, movedElsewhereDetail(row.elsewhere));
        time.advance(seconds(3));
        EXPECT_EQ(frame(), row.elsewhere);
        EXPECT_TRUE(desktop.writesTo(editor.window).empty());
        EXPECT_EQ(report->reports, 1);
    }
    EXPECT_EQ(movedElsewhereDetail({-40, 60, 700.4, 500.6}), "then moved by the person or another program to -40,60, 700\u00D7501");
}

TEST_F(WindowManagerTest, AWindowItsManagerKeepsOnTheDisplayAsItGrowsResizedItself)
{
    // A manager that keeps windows on the work area shifts a client that grows past an edge just
    // far enough back: that is the window's own resizing, not a move by someone else, also when
    // the frame is read half done (the manager moves the frame, then resizes the client). The
    // watch goes on, writes nothing, and reports the frame it keeps.
    struct Row {
        const char* name;
        Placement placement;
        Rect grown;
        std::optional<Rect> halfDone; // read first, a moment before `grown`
    };
    const Row rows[] = {
        {"past the bottom edge, shifted up", Placement::bottomHalf, {0, 448, 1512, 534}, {}},
        {"past the right edge, shifted left", Placement::rightHalf, {712, 33, 800, 949}, {}},
        {"shifted up, read before its growth", Placement::bottomHalf, {0, 448, 1512, 534}, Rect{0, 448, 1512, 474}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        desktop.setWindowFrame(editor.window, {200, 100, 800, 600});
        manager.options.cycling = false;
        time.runUntilIdle();
        auto report = testing::reportOf(manager, row.placement);
        time.advance(seconds(0.4));
        ASSERT_FALSE(report->outcome);
        desktop.clearCallLog();
        if (row.halfDone) {
            desktop.setWindowFrame(editor.window, *row.halfDone);
            time.advance(seconds(0.005));
            EXPECT_FALSE(report->outcome) << "not yet taken for someone else's move";
        }
        desktop.setWindowFrame(editor.window, row.grown);
        time.runUntilIdle();
        EXPECT_FALSE(report->outcome) << "the watch goes on";
        time.advanceUntil([&] { return report->outcome.has_value(); }, seconds(5));
        ASSERT_TRUE(report->outcome);
        EXPECT_EQ(report->outcome->kind, Kind::moved) << *report->outcome;
        EXPECT_EQ(report->outcome->record->to, row.grown);
        EXPECT_EQ(report->outcome->record->detail, resizedItselfDetail(row.grown.size()));
        EXPECT_EQ(frame(), row.grown);
        EXPECT_TRUE(desktop.writesTo(editor.window).empty());
    }
}

TEST_F(WindowManagerTest, AWindowThatAnswersWithASizeOfItsOwnIsPlacedWhereItWasAsked)
{
    // A client that answers the writes late with a size of its own (as one leaving the maximized
    // state does), keeping its corner: it is placed again once it has answered.
    const Rect leftHalf{0, 33, 756, 949};
    desktop.faults(editor.window).takesOwnSize = WindowFaults::OwnSize{seconds(0.3), {365, 508}};
    const MoveOutcome outcome = perform(Placement::leftHalf);
    ASSERT_EQ(outcome.kind, Kind::moved) << outcome;
    EXPECT_EQ(frame(), leftHalf);
    EXPECT_EQ(outcome.record->to, leftHalf);
    EXPECT_EQ(outcome.record->detail, "");

    // One that keeps shrinking back is left at its own size after a few tries, and says so.
    desktop.setWindowFrame(editor.window, {200, 100, 800, 600});
    for (int i = 0; i < 6; ++i)
        desktop.faults(editor.window).takesOwnSize = WindowFaults::OwnSize{seconds(0.1 + 0.2 * i), {365, 508}};
    manager.options.cycling = false;
    auto report = testing::reportOf(manager, Placement::leftHalf);
    for (int i = 0; i < 40 && !report->outcome; ++i) {
        // Each carried-out size write sets up the next shrink.
        desktop.faults(editor.window).takesOwnSize = WindowFaults::OwnSize{seconds(0.1), {365, 508}};
        time.advance(seconds(0.1));
    }
    ASSERT_TRUE(report->outcome);
    EXPECT_EQ(report->outcome->kind, Kind::moved) << *report->outcome;
    EXPECT_EQ(report->outcome->record->to, (Rect{0, 33, 365, 508}));
    EXPECT_EQ(report->outcome->record->detail, "resized itself to 365\u00D7508");
}

TEST_F(WindowManagerTest, PressesBeforeTheManagerAnswersStillStepThroughTheCycle)
{
    // A busy manager carries out writes 80 ms after they were sent; three presses come 60 ms
    // apart. Each press is performed at once from where the one before sends the window, so the
    // presses step half, two thirds, third; a report cut before its answer names the frame the
    // window had then, and says so, and none is taken for a refusal.
    const Rect leftHalf{0, 33, 756, 949}, leftThird{0, 33, 504, 949};
    desktop.faults(editor.window).answersAfter = seconds(0.08);
    std::vector<std::shared_ptr<testing::PlacementReport>> reports;
    for (int press = 0; press < 3; ++press) {
        reports.push_back(testing::reportOf(manager, Placement::leftHalf));
        time.advance(seconds(0.06));
    }
    time.advance(seconds(4));
    EXPECT_EQ(frame(), leftThird);
    std::vector<std::string> sizes;
    for (const std::string& write : desktop.writesTo(editor.window))
        if (write.starts_with("setSize"))
            sizes.push_back(write);
    EXPECT_EQ(sizes, (std::vector<std::string>{"setSize 756x949", "setSize 756x949", "setSize 1008x949",
                                               "setSize 1008x949", "setSize 504x949", "setSize 504x949"}));
    for (const auto& report : reports) {
        ASSERT_TRUE(report->outcome);
        EXPECT_EQ(report->outcome->kind, Kind::moved) << *report->outcome;
        EXPECT_EQ(report->reports, 1);
    }
    EXPECT_EQ(reports[0]->outcome->record->to, (Rect{200, 100, 800, 600}));
    EXPECT_EQ(reports[0]->outcome->record->detail, "ended before the window manager answered");
    EXPECT_EQ(reports[1]->outcome->record->to, leftHalf);
    EXPECT_EQ(reports[1]->outcome->record->detail, "ended before the window manager answered");
    EXPECT_EQ(reports[2]->outcome->record->to, leftThird);
    EXPECT_EQ(reports[2]->outcome->record->detail, "");
}

TEST_F(WindowManagerTest, AWindowThatDrawsItsShadowAgainIsPlacedAgainNotTakenForAMove)
{
    // A client that draws its own shadow draws it again a moment after it answered (as one leaving
    // the maximized state does): what it shows shrinks on all four sides at once. That is the
    // window's own doing; it is placed where it was asked again.
    const Rect leftHalf{0, 33, 756, 949};
    desktop.setWindowFrame(editor.window, {200, 100, 800, 600});
    manager.options.cycling = false;
    time.runUntilIdle();
    auto report = testing::reportOf(manager, Placement::leftHalf);
    time.advance(seconds(0.4));
    ASSERT_FALSE(report->outcome);
    desktop.setWindowFrame(editor.window, {41, 68, 674, 867});
    time.advanceUntil([&] { return report->outcome.has_value(); }, seconds(5));
    ASSERT_TRUE(report->outcome);
    EXPECT_EQ(report->outcome->kind, Kind::moved) << *report->outcome;
    EXPECT_EQ(report->outcome->record->to, leftHalf);
    EXPECT_EQ(frame(), leftHalf);
}

TEST_F(WindowManagerTest, WritesAnsweredAfterTheWritersPatienceAreWaitedForByTheWatch)
{
    // A manager that carries out the writes only after the writer stopped waiting (a maximized
    // window's way out, on a starved machine): the report waits for them and names where they
    // took the window, not where it was while they were on their way.
    const Rect leftHalf{0, 33, 756, 949};
    desktop.setWindowFrame(editor.window, {200, 100, 800, 600});
    manager.options.cycling = false;
    desktop.faults(editor.window).answersAfter = seconds(2.9);
    auto report = testing::reportOf(manager, Placement::leftHalf);
    time.advance(seconds(2.8));
    EXPECT_FALSE(report->outcome) << "not while the writes are on their way";
    time.advance(seconds(3));
    ASSERT_TRUE(report->outcome);
    EXPECT_EQ(report->outcome->kind, Kind::moved) << *report->outcome;
    EXPECT_EQ(report->outcome->record->to, leftHalf);
    EXPECT_EQ(frame(), leftHalf);
}

TEST_F(WindowManagerTest, AWindowThatDidNotMoveAtAllIsRefusedNotMoved)
{
    // A tiling manager's window: every write is taken, and nothing changes.
    desktop.faults(editor.window) = {.ignorePosition = true, .ignoreSize = true};
    EXPECT_EQ(perform(Placement::leftHalf),
              MoveOutcome::refused("Text Editor: the window manager kept the window where it was"));
    ASSERT_TRUE(lastRefusal);
    EXPECT_EQ(lastRefusal->appName, "Text Editor");
    EXPECT_EQ(lastRefusal->displayName, "Built-in Display");

    // A window already where it is sent was not refused.
    desktop.faults(editor.window) = {};
    moved(Placement::leftHalf);
    desktop.faults(editor.window) = {.ignorePosition = true, .ignoreSize = true};
    manager.options.cycling = false;
    EXPECT_EQ(perform(Placement::leftHalf).kind, Kind::moved);
}

// ---------- cycling and re-application ----------

TEST_F(WindowManagerTest, RepeatingAHalfOrThirdStepsThroughItsCycle)
{
    const Rect leftHalf{0, 33, 756, 949}, leftTwoThirds{0, 33, 1008, 949}, leftThird{0, 33, 504, 949};
    EXPECT_EQ(moved(Placement::leftHalf), leftHalf);
    EXPECT_EQ(moved(Placement::leftHalf), leftTwoThirds);
    EXPECT_EQ(moved(Placement::leftHalf), leftThird);
    EXPECT_EQ(moved(Placement::leftHalf), leftHalf);

    // Another placement of the same family takes its cycle's next step after the last one.
    EXPECT_EQ(moved(Placement::leftThird), leftThird);
    // A placement outside the last one's cycle starts its own.
    EXPECT_EQ(moved(Placement::rightHalf), (Rect{756, 33, 756, 949}));
    EXPECT_EQ(moved(Placement::leftHalf), leftHalf);

    // The record names what was asked, not the step taken.
    MoveOutcome outcome = perform(Placement::leftHalf);
    EXPECT_EQ(outcome.record->placement, Placement::leftHalf);
    EXPECT_EQ(frame(), leftTwoThirds);
}

TEST_F(WindowManagerTest, CyclingRestartsAfterAManualMoveOrWhenOff)
{
    const Rect leftHalf{0, 33, 756, 949}, leftTwoThirds{0, 33, 1008, 949};
    struct Row {
        const char* name;
        bool cycling;
        Rect nudgedTo;
        Rect expected;
    };
    const Row rows[] = {
        {"untouched", true, leftHalf, leftTwoThirds},
        {"moved by 4 points still counts as untouched", true, {4, 33, 756, 949}, leftTwoThirds},
        {"moved by 5 points restarts", true, {5, 33, 756, 949}, leftHalf},
        {"resized by 5 points restarts", true, {0, 33, 756, 954}, leftHalf},
        {"cycling off", false, leftHalf, leftHalf},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        manager.options.cycling = row.cycling;
        desktop.setWindowFrame(editor.window, {200, 100, 800, 600});
        EXPECT_EQ(moved(Placement::leftHalf), leftHalf);
        desktop.setWindowFrame(editor.window, row.nudgedTo);
        EXPECT_EQ(moved(Placement::leftHalf), row.expected);
    }
}

TEST_F(WindowManagerTest, CyclingFollowsTheWindowNotTheKey)
{
    EXPECT_EQ(moved(Placement::leftHalf), (Rect{0, 33, 756, 949}));
    // Another window sitting exactly where the last move put the first one starts afresh.
    AppWindow other = addFrontApp("org.gnome.Terminal", "Terminal", {0, 33, 756, 949});
    EXPECT_EQ(perform(Placement::leftHalf).kind, Kind::moved);
    EXPECT_EQ(desktop.frameOf(other.window), (Rect{0, 33, 756, 949}));
}

TEST_F(WindowManagerTest, AWindowKeepsItsPlacementOnTheNextDisplay)
{
    addLeftMonitor();
    manager.options.gap = 10;
    EXPECT_EQ(moved(Placement::leftHalf), (Rect{10, 43, 741, 929}));
    EXPECT_EQ(moved(Placement::nextDisplay), (Rect{-1910, -190, 945, 1060}));
    // The monitor's left half counts as the last left half, so the cycle goes on there.
    EXPECT_EQ(moved(Placement::leftHalf), (Rect{-1910, -190, 1263, 1060}));
    EXPECT_EQ(moved(Placement::previousDisplay), (Rect{10, 43, 991, 929}));

    // Once moved by hand, the window is translated instead.
    desktop.setWindowFrame(editor.window, {0, 33, 756, 474});
    EXPECT_EQ(moved(Placement::nextDisplay), (Rect{-1920, -200, 960, 539}));
}

TEST_F(WindowManagerTest, DisplayMovesNeedASecondDisplay)
{
    for (Placement p : {Placement::nextDisplay, Placement::previousDisplay})
        EXPECT_EQ(perform(p), MoveOutcome::singleDisplay());
    // Nothing was remembered, and the window did not move.
    EXPECT_EQ(perform(Placement::snapBack), MoveOutcome::nothingToSnapBack());
    EXPECT_EQ(frame(), (Rect{200, 100, 800, 600}));
}

// ---------- snap back and original ----------

TEST_F(WindowManagerTest, SnapBackWalksBackThroughTheWindowsFrames)
{
    addLeftMonitor();
    const Rect start = frame();
    const Rect afterFirst = moved(Placement::nextDisplay);
    moved(Placement::maximize);
    const MoveOutcome first = perform(Placement::snapBack);
    ASSERT_EQ(first.kind, Kind::moved);
    EXPECT_EQ(first.record->to, afterFirst);
    EXPECT_EQ(first.record->placement, Placement::snapBack);
    EXPECT_EQ(moved(Placement::snapBack), start);
    EXPECT_EQ(perform(Placement::snapBack), MoveOutcome::nothingToSnapBack());
}

TEST_F(WindowManagerTest, SnapBackIsPerWindowAndIncludesFramesRememberedForLayouts)
{
    AppWindow other = addFrontApp("org.gnome.Terminal", "Terminal", {50, 60, 700, 500});
    manager.remember(handle(), {1, 2, 300, 200});
    manager.remember(AXWindow(desktop, other.window, other.pid), {10, 20, 400, 300});
    EXPECT_EQ(perform(Placement::snapBack).kind, Kind::moved);
    EXPECT_EQ(desktop.frameOf(other.window), (Rect{10, 20, 400, 300}));

    desktop.setFrontmostApplication(editor.pid);
    EXPECT_EQ(moved(Placement::snapBack), (Rect{1, 2, 300, 200}));
}

TEST_F(WindowManagerTest, TheHistoryKeepsTheNewest200Frames)
{
    for (int i = 0; i <= 200; ++i)
        manager.remember(handle(), {double(i), 33, 400, 300});
    for (int i = 200; i >= 1; --i)
        ASSERT_EQ(moved(Placement::snapBack), (Rect{double(i), 33, 400, 300}));
    EXPECT_EQ(perform(Placement::snapBack), MoveOutcome::nothingToSnapBack());
}

TEST_F(WindowManagerTest, AFailedSnapBackKeepsTheFrameForTheNextTry)
{
    manager.remember(handle(), {10, 40, 400, 300});
    desktop.faults(editor.window).positionStatus = ax::cannotComplete;
    EXPECT_EQ(perform(Placement::snapBack),
              MoveOutcome::refused("Text Editor: could not set position (AXError -25204)"));

    desktop.faults(editor.window).positionStatus.reset();
    EXPECT_EQ(moved(Placement::snapBack), (Rect{10, 40, 400, 300}));
    EXPECT_EQ(perform(Placement::snapBack), MoveOutcome::nothingToSnapBack());
}

TEST_F(WindowManagerTest, PruningDropsFramesOfApplicationsThatQuit)
{
    Pid gone = desktop.addApplication({.name = "Gone"});
    manager.remember(handle(), {10, 40, 400, 300});
    // The same window under the pid of an application that has quit since.
    manager.remember(AXWindow(desktop, editor.window, gone), {20, 50, 400, 300});
    manager.remember(handle(), {30, 60, 400, 300});
    desktop.quitApplication(gone);
    time.runUntilIdle();
    manager.pruneHistory();

    EXPECT_EQ(moved(Placement::snapBack), (Rect{30, 60, 400, 300}));
    EXPECT_EQ(moved(Placement::snapBack), (Rect{10, 40, 400, 300}));
}

TEST_F(WindowManagerTest, OriginalReturnsTheWindowToItsFirstSeenFrame)
{
    EXPECT_EQ(perform(Placement::original), MoveOutcome::noOriginal());

    watcher.start();
    moved(Placement::maximize);
    moved(Placement::leftHalf);
    EXPECT_EQ(moved(Placement::original), (Rect{200, 100, 800, 600}));
    // Original is a move like the others: snap back undoes it.
    EXPECT_EQ(moved(Placement::snapBack), (Rect{0, 33, 756, 949}));
}

TEST_F(WindowManagerTest, OriginalIsTheFrameTheWindowOpenedWithHoweverEarlyItWasPlaced)
{
    watcher.start();
    struct Row {
        const char* name;
        Duration before; // from opening to the placement
    };
    const Row rows[] = {
        {"before the settle delay", seconds(0.1)},
        {"after it", seconds(1.5)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Element window = desktop.addWindow(editor.pid, {.title = "new", .frame = {300, 300, 502, 425}});
        desktop.bringToFront(window);
        time.advance(row.before);
        ASSERT_EQ(perform(Placement::leftHalf).kind, Kind::moved);
        time.advance(seconds(3));
        ASSERT_EQ(perform(Placement::original).kind, Kind::moved);
        EXPECT_EQ(desktop.frameOf(window), (Rect{300, 300, 502, 425}));
    }
}

// ---------- outcomes that are not a move ----------

TEST_F(WindowManagerTest, EveryOtherOutcomeLeavesTheWindowAlone)
{
    struct Row {
        const char* name;
        std::function<void()> setUp;
        Placement placement;
        MoveOutcome expected;
    };
    const Row rows[] = {
        {"not trusted", [this] { desktop.setTrusted(false); }, Placement::leftHalf,
         MoveOutcome::notTrusted()},
        {"not trusted, even for snap back with nothing to go back to",
         [this] { desktop.setTrusted(false); }, Placement::snapBack, MoveOutcome::notTrusted()},
        {"no frontmost application", [this] { desktop.setFrontmostApplication(std::nullopt); },
         Placement::leftHalf, MoveOutcome::noWindow()},
        {"application without a focused window",
         [this] { desktop.setMinimized(editor.window, true); }, Placement::leftHalf,
         MoveOutcome::noWindow()},
        {"frame cannot be read",
         [this] { desktop.faults(editor.window).vanishAfterRequests = 1; }, Placement::leftHalf,
         MoveOutcome::noWindow()},
        {"no display", [this] { desktop.removeDisplay(desktop.displaySpecs().front().displayID); },
         Placement::leftHalf, MoveOutcome::noWindow()},
        {"application does not answer",
         [this] { desktop.setResponding(editor.pid, false); }, Placement::leftHalf,
         MoveOutcome::refused("the app did not answer (it may be busy)")},
        {"nothing to snap back", [] {}, Placement::snapBack, MoveOutcome::nothingToSnapBack()},
        {"no first-seen frame", [] {}, Placement::original, MoveOutcome::noOriginal()},
        {"single display", [] {}, Placement::nextDisplay, MoveOutcome::singleDisplay()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.setUp();
        desktop.clearCallLog();
        EXPECT_EQ(perform(row.placement), row.expected);
        EXPECT_TRUE(desktop.writesTo(editor.window).empty());
        // Undo the set-up for the next row: a fresh window on a trusted, answering desktop.
        desktop.setTrusted(true);
        if (desktop.displaySpecs().empty())
            addLaptop();
        if (desktop.window(editor.window))
            desktop.closeWindow(editor.window);
        desktop.setResponding(editor.pid, true);
        editor.window = desktop.addWindow(editor.pid, {.title = "notes.txt", .frame = {200, 100, 800, 600}});
        desktop.setFrontmostApplication(editor.pid);
        desktop.bringToFront(editor.window);
    }
}

TEST_F(WindowManagerTest, ARefusedMoveNamesTheApplicationAndKeepsThePreMoveFrame)
{
    struct Row {
        const char* name;
        std::function<void()> fault;
        std::string message;
    };
    const Row rows[] = {
        {"full screen", [this] { desktop.setFullScreen(editor.window, true); },
         "Text Editor: window is in native full screen"},
        {"position refused",
         [this] { desktop.faults(editor.window).positionStatus = ax::illegalArgument; },
         "Text Editor: could not set position (AXError -25201)"},
        {"size refused", [this] { desktop.faults(editor.window).sizeStatus = ax::failure; },
         "Text Editor: could not set size (AXError -25200)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        desktop.setWindowFrame(editor.window, {200, 100, 800, 600});
        row.fault();
        EXPECT_EQ(perform(Placement::leftHalf), MoveOutcome::refused(row.message));

        desktop.setFullScreen(editor.window, false);
        desktop.faults(editor.window) = {};
        desktop.setWindowFrame(editor.window, {5, 40, 300, 200});
        EXPECT_EQ(moved(Placement::snapBack), (Rect{200, 100, 800, 600}));
    }
}

// ---------- settings outside their ranges ----------

TEST_F(WindowManagerTest, GapAndSizeStepOutsideTheirRangesAreBroughtIntoThem)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        WindowManager::Options options;
        Placement placement;
        Rect expected;
    };
    const Row rows[] = {
        {"huge gap is 40", {.gap = 5000}, Placement::maximize, {40, 73, 1432, 869}},
        {"infinite gap is 40", {.gap = inf}, Placement::maximize, {40, 73, 1432, 869}},
        {"negative gap is 0", {.gap = -30}, Placement::maximize, laptopVisible},
        {"gap that is not a number is 0", {.gap = nan}, Placement::maximize, laptopVisible},
        {"huge size step is 200", {.sizeStep = 1e9}, Placement::larger, {100, 33, 1000, 800}},
        {"negative size step is 20, so smaller still shrinks", {.sizeStep = -500}, Placement::smaller,
         {210, 110, 780, 580}},
        {"size step that is not a number is 60", {.sizeStep = nan}, Placement::larger, {170, 70, 860, 660}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        manager.options = row.options;
        desktop.setWindowFrame(editor.window, {200, 100, 800, 600});
        EXPECT_EQ(moved(row.placement), row.expected);
    }
    EXPECT_EQ(usableGap(12.5), 12.5);
    EXPECT_EQ(usableSizeStep(75), 75);
}

} // namespace
} // namespace panefit
