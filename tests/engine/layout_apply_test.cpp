#include "engine/layout_engine.h"

#include "engine/geometry.h"
#include "engine/layout_engine_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace panefit {
namespace {

using testing::appPane;
using testing::emptyPane;
using testing::windowSpec;
using Kind = PaneStatus::Kind;

// How many retry rounds fit in a retry period when the passes themselves take no time: a round
// starts whenever the previous one ended before the period was over.
int roundsWithin(Duration retryFor)
{
    int rounds = 0;
    for (Duration t{0}; t < retryFor; t += seconds(0.6))
        ++rounds;
    return rounds;
}

std::string waitedOut(int rounds, int unsettled)
{
    return "waited out " + std::to_string(rounds) + (rounds == 1 ? " round" : " rounds") +
           " for apps still coming up; " + std::to_string(unsettled) + " never settled";
}

sim::InstalledAppSpec installed(const std::string& bundleID)
{
    sim::InstalledAppSpec spec;
    spec.bundleID = bundleID;
    spec.name = bundleID + " app";
    spec.windows = {windowSpec({200, 200, 700, 500}, "Main")};
    return spec;
}

class LayoutApplyTest : public testing::LayoutEngineFixture {
protected:
    void SetUp() override { addLaptop(); }

    Rect target(const UnitRect& rect) { return geometry::frameFor(rect, laptopVisible(), engine.gap); }
};

TEST_F(LayoutApplyTest, WithoutTrustEveryPaneIsRefusedInOrderAndNothingHappens)
{
    desktop.installApplication(installed("org.example.Mail"));
    auto running = addApp("org.example.Editor", {windowSpec({10, 40, 500, 400})});
    desktop.setTrusted(false);
    desktop.clearCallLog();

    auto layout = layoutOf({appPane("org.example.Mail"), emptyPane(), appPane("org.example.Editor")});
    auto results = runApply(layout);

    ASSERT_EQ(results.size(), 3u);
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].pane, layout.panes[i]);
        EXPECT_EQ(results[i].status, PaneStatus::refused("accessibility not granted"));
    }
    EXPECT_TRUE(desktop.openRequests().empty());
    EXPECT_EQ(desktop.countCalls("setPosition"), 0);
    EXPECT_EQ(desktop.frameOf(desktop.windowsOf(running).front()), (Rect{10, 40, 500, 400}));
    EXPECT_TRUE(placed.empty());
    EXPECT_TRUE(diagnostics.empty());

    EXPECT_TRUE(runApply(layoutOf({})).empty());
}

TEST_F(LayoutApplyTest, EmptyLayoutDoesNothing)
{
    desktop.clearCallLog();
    EXPECT_TRUE(runApply(layoutOf({})).empty());
    EXPECT_TRUE(desktop.callLog().empty());
    EXPECT_TRUE(diagnostics.empty());
    EXPECT_EQ(time.elapsed(), Duration::zero());
}

struct LateWindowCase {
    std::string name;
    Duration windowDelay;
    Duration firstPass; // the first 0.25 s check at or after the window showed
};

class LateWindow : public LayoutApplyTest, public ::testing::WithParamInterface<LateWindowCase> {};

TEST_P(LateWindow, PlacedOnTheFirstPassAtTheNextPoll)
{
    const auto& c = GetParam();
    auto spec = installed("org.example.Mail");
    spec.windowDelay = c.windowDelay;
    desktop.installApplication(spec);

    auto pane = appPane("org.example.Mail", {0.5, 0, 0.5, 1});
    auto results = runApply(layoutOf({pane}));

    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, PaneStatus::placed("Main", target(pane.rect), Rect{200, 200, 700, 500}));
    // No round was needed.
    ASSERT_EQ(placedAt.size(), 1u);
    EXPECT_EQ(placedAt[0], c.firstPass);
    EXPECT_TRUE(diagnostics.empty());
    EXPECT_EQ(desktop.openRequests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Delays, LateWindow,
    ::testing::Values(LateWindowCase{"onACheck", seconds(3), seconds(3)},
                      LateWindowCase{"betweenChecks", seconds(3.1), seconds(3.25)}),
    [](const auto& info) { return info.param.name; });

struct NeverSettlesCase {
    std::string name;
    bool launchFails;
    Kind status;        // what the pane keeps to the end
    Duration firstPass; // when the first pass ran
};

class NeverSettles : public LayoutApplyTest, public ::testing::WithParamInterface<NeverSettlesCase> {};

TEST_P(NeverSettles, RetriedForTheWholePeriodWithADiagnostic)
{
    const auto& c = GetParam();
    auto spec = installed("org.example.Slow");
    spec.windowDelay.reset();
    spec.launchFails = c.launchFails;
    desktop.installApplication(spec);

    auto results = runApply(layoutOf({appPane("org.example.Slow")}));

    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status.kind, c.status);
    const int rounds = roundsWithin(seconds(20));
    EXPECT_EQ(diagnostics, std::vector<std::string>{waitedOut(rounds, 1)});
    EXPECT_EQ(time.elapsed(), c.firstPass + rounds * seconds(0.6));
    EXPECT_EQ(desktop.openRequests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Launches, NeverSettles,
    ::testing::Values(
        // The launch wait runs out at 8 s; the application runs without a window.
        NeverSettlesCase{"noWindowEver", false, Kind::noWindow, seconds(8)},
        // A failed launch leaves nothing to wait for, so the first pass comes at once.
        NeverSettlesCase{"launchFails", true, Kind::launched, Duration::zero()}),
    [](const auto& info) { return info.param.name; });

TEST_F(LayoutApplyTest, OneRoundThatSettlesEverything)
{
    Pid pid = addApp("org.example.Editor", {});
    time.schedule(seconds(0.3), [&] { desktop.addWindow(pid, windowSpec({300, 300, 400, 300}, "Late")); });

    auto results = runApply(layoutOf({appPane("org.example.Editor")}));

    EXPECT_EQ(kinds(results), std::vector<Kind>{Kind::placed});
    EXPECT_EQ(diagnostics, std::vector<std::string>{waitedOut(1, 0)});
    // No launch here, hence no launch wait: the window was placed by the round at 0.6 s.
    ASSERT_EQ(placedAt.size(), 1u);
    EXPECT_EQ(placedAt[0], seconds(0.6));
}

struct RefusalCase {
    std::string name;
    bool launchedByApply;
    std::vector<std::string> diagnostics;
};

class Refusal : public LayoutApplyTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, RetriedOnlyForAnApplicationThisApplyLaunched)
{
    const auto& c = GetParam();
    auto fullScreen = windowSpec({0, 0, 1512, 982}, "Film");
    fullScreen.fullScreen = true;
    if (c.launchedByApply) {
        auto spec = installed("org.example.Player");
        spec.windows = {fullScreen};
        desktop.installApplication(spec);
    } else {
        addApp("org.example.Player", {fullScreen});
    }

    auto results = runApply(layoutOf({appPane("org.example.Player")}));

    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, PaneStatus::refused("window is in native full screen"));
    EXPECT_EQ(diagnostics, c.diagnostics);
}

INSTANTIATE_TEST_SUITE_P(
    Origins, Refusal,
    ::testing::Values(RefusalCase{"alreadyRunning", false, {}},
                      RefusalCase{"launchedHere", true, {waitedOut(roundsWithin(seconds(20)), 1)}}),
    [](const auto& info) { return info.param.name; });

TEST_F(LayoutApplyTest, PanesThatCannotBePlacedSayWhy)
{
    desktop.installApplication(installed("org.example.Mail"));
    auto layout = layoutOf({});
    layout.displays.push_back(DisplayKey{"Gone", 2560, 1440});

    auto missingDisplay = appPane("org.example.Nowhere", {0, 0, 1, 1}, 1);
    auto notInstalled = appPane("org.example.Nowhere");
    auto notRunning = appPane("org.example.Mail");
    notRunning.launch = false;
    // Would launch Mail, but its display is not connected.
    auto launchOnMissing = appPane("org.example.Mail", {0, 0, 1, 1}, 1);
    auto empty = emptyPane({0, 0, 1, 1}, 5);
    layout.panes = {missingDisplay, notInstalled, notRunning, launchOnMissing, empty};

    auto results = runApply(layout);

    EXPECT_EQ(kinds(results), (std::vector<Kind>{Kind::displayMissing, Kind::notInstalled, Kind::notRunning,
                                                 Kind::displayMissing, Kind::empty}));
    for (std::size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i].pane, layout.panes[i]);
    EXPECT_EQ(results[4].appName(), "empty");
    EXPECT_TRUE(desktop.openRequests().empty());
    EXPECT_TRUE(diagnostics.empty());
    EXPECT_EQ(time.elapsed(), Duration::zero());
}

TEST_F(LayoutApplyTest, TwoPanesOfOneApplicationLaunchItOnce)
{
    auto spec = installed("org.example.Mail");
    spec.windows = {windowSpec({100, 100, 600, 400}, "Inbox"), windowSpec({150, 150, 600, 400}, "Draft")};
    desktop.installApplication(spec);
    auto left = appPane("org.example.Mail", {0, 0, 0.5, 1});
    left.launch = false;
    auto right = appPane("org.example.Mail", {0.5, 0, 0.5, 1});

    auto results = runApply(layoutOf({left, right}));

    EXPECT_EQ(desktop.openRequests().size(), 1u);
    EXPECT_EQ(kinds(results), (std::vector<Kind>{Kind::placed, Kind::placed}));
    EXPECT_EQ(results[0].status.frame, target(left.rect));
    EXPECT_EQ(results[1].status.frame, target(right.rect));
}

struct RaiseCase {
    std::string name;
    std::vector<std::optional<int>> stacks; // one pane (and application) each, in layout order
    bool frontAlone;                        // whether one window can be brought forward alone
    std::vector<std::size_t> raised;        // panes in the order their windows were raised
};

class Raising : public LayoutApplyTest, public ::testing::WithParamInterface<RaiseCase> {};

TEST_P(Raising, InStackingOrderWithTheFrontPaneLastAndFocused)
{
    const auto& c = GetParam();
    desktop.setBringToFrontAloneSupported(c.frontAlone);
    std::vector<Pane> panes;
    std::vector<Element> windows;
    for (std::size_t i = 0; i < c.stacks.size(); ++i) {
        const std::string id = "org.example.App" + std::to_string(i);
        Pid pid = addApp(id, {windowSpec({50.0 * i, 50, 400, 300})});
        windows.push_back(desktop.windowsOf(pid).front());
        auto pane = appPane(id, {0.25 * i, 0, 0.25, 1});
        pane.stack = c.stacks[i];
        panes.push_back(pane);
    }
    desktop.clearCallLog();

    auto results = runApply(layoutOf(panes));

    std::vector<std::size_t> raised;
    for (const auto& call : desktop.callLog()) {
        if (call.call != "setMain" || !call.window)
            continue;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            if (windows[i] == *call.window)
                raised.push_back(i);
        }
    }
    EXPECT_EQ(raised, c.raised);
    const Element front = windows[c.raised.back()];
    EXPECT_EQ(desktop.stacking().front(), front);
    EXPECT_EQ(desktop.focusedElement(), front);
    // Each raise is followed by its pause, and the results are read once the placed windows have
    // kept still for a quarter of a second.
    EXPECT_EQ(time.elapsed(), static_cast<long>(c.raised.size()) * seconds(0.12) + seconds(0.25));
    for (std::size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i].pane, panes[i]);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, Raising,
    ::testing::Values(RaiseCase{"noIndexesInLayoutOrder", {std::nullopt, std::nullopt, std::nullopt}, true, {0, 1, 2}},
                      RaiseCase{"indexesBackToFront", {2, std::nullopt, 0}, true, {1, 0, 2}},
                      RaiseCase{"equalIndexesKeepLayoutOrder", {1, 3, 1, std::nullopt}, true, {3, 1, 0, 2}},
                      RaiseCase{"raisedAndActivatedWithoutFrontAlone", {0, 1}, false, {1, 0}}),
    [](const auto& info) { return info.param.name; });

TEST_F(LayoutApplyTest, PlacedWindowsAreHandedOnWithTheirPreviousFrames)
{
    Pid pid = addApp("org.example.Editor", {windowSpec({10, 40, 500, 400}, "A"), windowSpec({20, 60, 300, 200}, "B")});
    auto windows = desktop.windowsOf(pid);

    // Each window is announced before its first write too, still where it was.
    std::vector<std::pair<Element, Rect>> moving;
    engine.onMoving = [&](const AXWindow& window) { moving.emplace_back(window.element(), desktop.frameOf(window.element())); };

    runApply(layoutOf({appPane("org.example.Editor", {0, 0, 0.5, 1}), appPane("org.example.Editor", {0.5, 0, 0.5, 1})}));

    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0], std::make_pair(windows[0], Rect{10, 40, 500, 400}));
    EXPECT_EQ(placed[1], std::make_pair(windows[1], Rect{20, 60, 300, 200}));
    EXPECT_EQ(moving, placed);
}

// A gap from a hand-edited settings file is held to the range the settings offer, as for
// single placements.
TEST_F(LayoutApplyTest, GapOutsideItsRangeIsBroughtIntoIt)
{
    Pid pid = addApp("org.example.Editor", {windowSpec({10, 40, 500, 400}, "A")});
    auto pane = appPane("org.example.Editor", {0, 0, 0.5, 1});
    for (double gap : {5000.0, -1e9}) {
        engine.gap = gap;
        runApply(layoutOf({pane}));
        EXPECT_EQ(desktop.frameOf(desktop.windowsOf(pid).front()),
                  geometry::frameFor(pane.rect, laptopVisible(), gap > 0 ? 40 : 0))
            << gap;
    }
}

TEST_F(LayoutApplyTest, WindowClosingRightAfterItsMoveStaysPlaced)
{
    Pid editor = addApp("org.example.Editor", {windowSpec({10, 40, 500, 400}, "Notes")});
    Pid mail = addApp("org.example.Mail", {windowSpec({20, 60, 300, 200}, "Inbox")});
    const Element closing = desktop.windowsOf(editor).front();
    engine.onPlaced = [&](const AXWindow& window, const Rect&) {
        if (window.element() == closing)
            desktop.closeWindow(closing);
    };
    auto left = appPane("org.example.Editor", {0, 0, 0.5, 1});
    auto right = appPane("org.example.Mail", {0.5, 0, 0.5, 1});
    right.stack = 0;

    auto results = runApply(layoutOf({left, right}));

    ASSERT_EQ(results.size(), 2u);
    // Neither title nor frame can be read after the move: the target frame stands in.
    EXPECT_EQ(results[0].status, PaneStatus::placed("", target(left.rect), Rect{10, 40, 500, 400}));
    EXPECT_EQ(results[1].status.kind, Kind::placed);
    EXPECT_EQ(desktop.focusedElement(), desktop.windowsOf(mail).front());
}

// A hand-edited file can give two panes one id; each pane still gets its own window and result.
TEST_F(LayoutApplyTest, PanesSharingAnIdKeepResultsOfTheirOwn)
{
    Pid editor = addApp("org.example.Editor", {windowSpec({10, 40, 500, 400}, "Notes")});
    Pid mail = addApp("org.example.Mail", {windowSpec({20, 60, 300, 200}, "Inbox")});
    auto left = appPane("org.example.Editor", {0, 0, 0.5, 1});
    auto right = appPane("org.example.Mail", {0.5, 0, 0.5, 1});
    right.id = left.id;

    auto results = runApply(layoutOf({left, right}));

    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].pane, left);
    EXPECT_EQ(results[0].status.windowTitle, "Notes");
    EXPECT_EQ(results[1].pane, right);
    EXPECT_EQ(results[1].status.windowTitle, "Inbox");
    EXPECT_EQ(desktop.frameOf(desktop.windowsOf(editor).front()), target(left.rect));
    EXPECT_EQ(desktop.frameOf(desktop.windowsOf(mail).front()), target(right.rect));
}

struct NonFiniteCase {
    std::string name;
    UnitRect rect;
};

class NonFinite : public LayoutApplyTest, public ::testing::WithParamInterface<NonFiniteCase> {};

TEST_P(NonFinite, NothingIsWrittenAndThePaneIsRefused)
{
    const auto& c = GetParam();
    Pid pid = addApp("org.example.Editor", {windowSpec({10, 40, 500, 400})});
    const Element window = desktop.windowsOf(pid).front();

    auto results = runApply(layoutOf({appPane("org.example.Editor", c.rect)}));

    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status.kind, Kind::refused);
    EXPECT_TRUE(desktop.writesTo(window).empty());
    EXPECT_EQ(desktop.frameOf(window), (Rect{10, 40, 500, 400}));
    EXPECT_TRUE(placed.empty());
}

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(Values, NonFinite,
                         ::testing::Values(NonFiniteCase{"nanWidth", {0, 0, nan, 1}},
                                           NonFiniteCase{"infiniteX", {inf, 0, 0.5, 1}},
                                           NonFiniteCase{"infiniteHeight", {0, 0, 0.5, inf}}),
                         [](const auto& info) { return info.param.name; });

TEST_F(LayoutApplyTest, SavedDisplaysFollowTheirKeysNotTheirPositions)
{
    desktop.addDisplay([] {
        sim::DisplaySpec spec;
        spec.name = "Studio";
        spec.frame = {1512, 0, 2560, 1440};
        return spec;
    }());
    addApp("org.example.Editor", {windowSpec({10, 40, 500, 400})});
    auto layout = layoutOf({appPane("org.example.Editor", {0, 0, 0.5, 1}, 0)});
    // Saved while the studio display came first.
    layout.displays = {DisplayKey{"Studio", 2560, 1440}, DisplayKey{"Built-in Display", 1512, 982}};

    auto results = runApply(layout);

    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status.frame, (Rect{1512, 0, 1280, 1440}));
}


// ---- Displays that change while an apply runs ----

enum class DisplayChange { monitorGone, monitorReplaced, otherAdded, otherResized };

struct DisplayChangeCase {
    std::string name;
    DisplayChange change;
    int afterMoves; // the change comes right after this many windows were moved
    // The visible frame the monitor's panes end on; nothing when their display is missing.
    std::optional<Rect> monitorPanesOn;
    // Windows placed before the change and moved again (or back) after it count twice.
    int positionWrites;
    // The windows the results name: placed, or given back when their display went.
    std::set<std::string> named;

    friend void PrintTo(const DisplayChangeCase& c, std::ostream* os) { *os << c.name; }
};

// The laptop holds one pane, a monitor beside it two; every window starts on the laptop. When the
// monitor goes, the window manager pushes the windows on it to the laptop's edge, as openbox does.
class DeskWithMonitor : public LayoutApplyTest {
protected:
    static constexpr Rect monitorFrame{1512, 0, 1920, 1080};
    static constexpr Rect sideFrame{3432, 0, 1280, 1024};

    void SetUp() override
    {
        LayoutApplyTest::SetUp();
        monitor = addMonitor(monitorFrame.origin(), monitorFrame.size());
        side = addMonitor(sideFrame.origin(), sideFrame.size(), "Side");
        addApp("org.example.Mail", {windowSpec(starts.at("Inbox"), "Inbox")});
        const Pid editor = addApp("org.example.Editor", {windowSpec(starts.at("One"), "One"),
                                                         windowSpec(starts.at("Two"), "Two")});
        windows = {{"Inbox", desktop.windowsOf(desktop.pidsOf("org.example.Mail").front()).front()},
                   {"One", desktop.windowsOf(editor)[0]},
                   {"Two", desktop.windowsOf(editor)[1]}};
    }

    void change(DisplayChange kind)
    {
        switch (kind) {
        case DisplayChange::monitorGone:
            desktop.removeDisplay(monitor);
            break;
        case DisplayChange::monitorReplaced: // the same name at another resolution: mapped by name
            desktop.removeDisplay(monitor);
            desktop.addDisplay({.name = "DELL U2720Q", .frame = Rect{1512, 0, 2560, 1440}});
            break;
        case DisplayChange::otherAdded:
            addMonitor({0, 982}, {1512, 900}, "Below");
            return;
        case DisplayChange::otherResized:
            desktop.setDisplayFrame(side, {sideFrame.x, 0, 1024, 768});
            return;
        }
        for (const auto& [title, window] : windows) {
            const Rect frame = desktop.frameOf(window);
            if (frame.x >= monitorFrame.x)
                desktop.setWindowFrame(window, {testing::laptopFrame.width - 96, frame.y, frame.width, frame.height});
        }
    }

    std::uint32_t monitor = 0;
    std::uint32_t side = 0;
    const std::map<std::string, Rect> starts{
        {"Inbox", {100, 100, 600, 400}}, {"One", {150, 150, 600, 400}}, {"Two", {200, 200, 600, 400}}};
    std::map<std::string, Element> windows;
};

class DisplayChangeDuringApply : public DeskWithMonitor, public ::testing::WithParamInterface<DisplayChangeCase> {};

TEST_P(DisplayChangeDuringApply, PanesEndAsAFreshApplyPutsThemAndResultsNameTheFramesWindowsHave)
{
    const auto& c = GetParam();
    const Pane mail = appPane("org.example.Mail", {0, 0, 0.5, 1}, 0);
    const Pane left = appPane("org.example.Editor", {0, 0, 0.5, 1}, 1);
    const Pane right = appPane("org.example.Editor", {0.5, 0, 0.5, 1}, 1);
    const WindowLayout layout = layoutOf({mail, left, right});
    int moves = 0;
    engine.onPlaced = [&](const AXWindow&, const Rect&) {
        if (++moves == c.afterMoves)
            change(c.change);
    };

    const auto results = runApply(layout);

    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].status, PaneStatus::placed("Inbox", target(mail.rect), starts.at("Inbox")));
    for (const Pane& pane : {left, right}) {
        const auto& result = results[pane.rect.x == 0 ? 1 : 2];
        if (!c.monitorPanesOn) {
            EXPECT_EQ(result.status.kind, Kind::displayMissing) << result;
            // A window the pane had taken before its display went is named, back where it was.
            if (result.status.windowGivenBack) {
                const Rect& start = starts.at(result.status.windowTitle);
                EXPECT_EQ(result.status, PaneStatus::givenBack(result.status.windowTitle, start, start));
            }
            continue;
        }
        ASSERT_EQ(result.status.kind, Kind::placed) << result;
        EXPECT_EQ(result.status.frame, geometry::frameFor(pane.rect, *c.monitorPanesOn, 0)) << result;
        EXPECT_EQ(result.status.previous, starts.at(result.status.windowTitle));
    }
    // Every window the apply moved is named by one result, with the frame it has; every other
    // window is where it was.
    std::set<std::string> named;
    for (const auto& [title, window] : windows) {
        const auto naming = std::find_if(results.begin(), results.end(), [&](const PaneResult& r) {
            return (r.status.kind == Kind::placed || r.status.windowGivenBack) && r.status.windowTitle == title;
        });
        if (naming != results.end()) {
            named.insert(title);
            EXPECT_EQ(desktop.frameOf(window), naming->status.frame) << title;
        } else {
            EXPECT_EQ(desktop.frameOf(window), starts.at(title)) << title;
        }
    }
    EXPECT_EQ(named, c.named);
    EXPECT_EQ(desktop.countCalls("setPosition"), c.positionWrites);
}

const Rect replacedVisible{1512, 0, 2560, 1440};
constexpr Rect monitorVisible{1512, 0, 1920, 1080};
const std::set<std::string> allThree{"Inbox", "One", "Two"};

INSTANTIATE_TEST_SUITE_P(
    Changes, DisplayChangeDuringApply,
    ::testing::Values(
        DisplayChangeCase{"goneBeforeItsPanesWerePlaced", DisplayChange::monitorGone, 1, std::nullopt, 1, {"Inbox"}},
        DisplayChangeCase{"goneAfterOneOfItsPanes", DisplayChange::monitorGone, 2, std::nullopt, 3, {"Inbox", "One"}},
        DisplayChangeCase{"goneAfterTheLastPane", DisplayChange::monitorGone, 3, std::nullopt, 5, allThree},
        DisplayChangeCase{"replacedAfterOneOfItsPanes", DisplayChange::monitorReplaced, 2, replacedVisible, 4, allThree},
        DisplayChangeCase{"replacedAfterTheLastPane", DisplayChange::monitorReplaced, 3, replacedVisible, 5, allThree},
        DisplayChangeCase{"anotherAdded", DisplayChange::otherAdded, 2, monitorVisible, 3, allThree},
        DisplayChangeCase{"anotherResized", DisplayChange::otherResized, 2, monitorVisible, 3, allThree}),
    [](const auto& info) { return info.param.name; });

// The apply's wait for still windows is part of the apply: a display that goes meanwhile is
// followed like one that goes between two moves.
TEST_F(DeskWithMonitor, ADisplayGoneWhileTheApplyWaitsForStillWindowsIsFollowed)
{
    const Pane mail = appPane("org.example.Mail", {0, 0, 0.5, 1}, 0);
    const Pane left = appPane("org.example.Editor", {0, 0, 0.5, 1}, 1);
    const Pane right = appPane("org.example.Editor", {0.5, 0, 0.5, 1}, 1);
    int moves = 0;
    engine.onPlaced = [&](const AXWindow&, const Rect&) {
        // After the three raises, while the apply waits.
        if (++moves == 3)
            time.schedule(seconds(0.5), [&] { change(DisplayChange::monitorGone); });
    };

    const auto results = runApply(layoutOf({mail, left, right}));

    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].status, PaneStatus::placed("Inbox", target(mail.rect), starts.at("Inbox")));
    EXPECT_EQ(results[1].status, PaneStatus::givenBack("One", starts.at("One"), starts.at("One")));
    EXPECT_EQ(results[2].status, PaneStatus::givenBack("Two", starts.at("Two"), starts.at("Two")));
    for (const auto& [title, window] : windows)
        EXPECT_EQ(desktop.frameOf(window), title == "Inbox" ? target(mail.rect) : starts.at(title)) << title;
}

// A window system that answers a move before it carries it out can carry out the move into a pane
// after the window went back where it was, when the pane's display went. Such a late write leaves
// the window at its pane's size over the others unless the apply looks again once the windows it
// touched keep still, and puts it back once more.
struct LateWriteCase {
    std::string name;
    // After the display went, the window of the monitor's left pane is written again at each of
    // these times, to its pane's size at the laptop's edge (the two frames in turn).
    std::vector<Duration> writes;

    friend void PrintTo(const LateWriteCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<Duration> everyTenthOfASecondFor(Duration span)
{
    std::vector<Duration> times;
    for (Duration t = seconds(0.05); t < span; t += seconds(0.1))
        times.push_back(t);
    return times;
}

class LateWriteAfterTheGiveBack : public DeskWithMonitor, public ::testing::WithParamInterface<LateWriteCase> {};

TEST_P(LateWriteAfterTheGiveBack, TheWindowEndsWhereItWasAndItsResultNamesTheFrameItHas)
{
    const Pane mail = appPane("org.example.Mail", {0, 0, 0.5, 1}, 0);
    const Pane left = appPane("org.example.Editor", {0, 0, 0.5, 1}, 1);
    const Pane right = appPane("org.example.Editor", {0.5, 0, 0.5, 1}, 1);
    const Element one = windows.at("One");
    const Rect edge = testing::laptopFrame;
    const Rect lateFrames[] = {{edge.maxX() - 96, 0, 960, 1080}, {edge.maxX() - 96, 33, 960, 949}};
    std::optional<Duration> wentAt;
    int moves = 0;
    engine.onPlaced = [&](const AXWindow&, const Rect&) {
        if (++moves != 3)
            return;
        change(DisplayChange::monitorGone);
        wentAt = time.elapsed();
        for (std::size_t i = 0; i < GetParam().writes.size(); ++i)
            time.schedule(GetParam().writes[i], [&, i] { desktop.setWindowFrame(one, lateFrames[i % 2]); });
    };

    const auto results = runApply(layoutOf({mail, left, right}));

    ASSERT_EQ(results.size(), 3u);
    ASSERT_TRUE(wentAt);
    EXPECT_EQ(results[0].status, PaneStatus::placed("Inbox", target(mail.rect), starts.at("Inbox")));
    EXPECT_EQ(results[1].status, PaneStatus::givenBack("One", starts.at("One"), starts.at("One")));
    EXPECT_EQ(results[2].status, PaneStatus::givenBack("Two", starts.at("Two"), starts.at("Two")));
    EXPECT_EQ(desktop.frameOf(one), starts.at("One"));
    EXPECT_EQ(desktop.frameOf(windows.at("Two")), starts.at("Two"));
    // The wait for still windows has an end, also for a window that never keeps still.
    EXPECT_LE(time.elapsed() - *wentAt, seconds(2));
}

INSTANTIATE_TEST_SUITE_P(
    Writes, LateWriteAfterTheGiveBack,
    ::testing::Values(LateWriteCase{"whileTheWindowsAreRaised", {seconds(0.05)}},
                      // Lands only if the wait hands the loop back rather than sleeping.
                      LateWriteCase{"afterTheRaises", {seconds(0.3)}},
                      LateWriteCase{"twiceAQuietTimeApart", {seconds(0.3), seconds(0.7)}},
                      LateWriteCase{"neverStill", everyTenthOfASecondFor(seconds(4))}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace panefit
