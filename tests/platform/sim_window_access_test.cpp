// The simulated desktop's window access: size rules, faults, stacking and the call log.

#include "platform/sim/sim_desktop.h"

#include "support/desktop_fixture.h"

#include <gtest/gtest.h>

namespace panefit::sim {
namespace {

using testing::DesktopFixture;

class SimWindowAccessTest : public DesktopFixture {
protected:
    // Adds a new frontmost application for each window, so windows opened this way never share a
    // process.
    Element openWindow(const WindowSpec& spec)
    {
        Pid pid = desktop.addApplication({.bundleID = "org.example.App", .name = "App", .frontmost = true});
        return desktop.addWindow(pid, spec);
    }
};

// A size request and its outcome: the window's rules, the size asked for and the size it really
// takes.
struct SizeRuleRow {
    const char* name;
    WindowSpec spec;
    Size asked;
    Size expected;
};

TEST_F(SimWindowAccessTest, SizeWritesFollowTheWindowsRules)
{
    const Size cell{9, 18};
    // Limits a row leaves out do not apply. In the last row 200x50 is first raised to the 300x100
    // minimum, then rounded up to whole cells, because rounding down would break the minimum. For
    // the height, 4 + 5*18 = 94 is too small, so it becomes 4 + 6*18 = 112.
    const SizeRuleRow rows[] = {
        {"free window takes any size", {}, {705, 855}, {705, 855}},
        {"minimum holds", {.minSize = {800, 300}}, {705, 855}, {800, 855}},
        {"maximum holds", {.maxSize = Size{600, 400}}, {705, 855}, {600, 400}},
        // 2 + 78*9 = 704 and 4 + 47*18 = 850: rounded down to whole cells.
        {"terminal rounds down to cells", {.sizeIncrement = cell, .baseSize = {2, 4}}, {705, 855}, {704, 850}},
        {"exact cells kept", {.sizeIncrement = cell, .baseSize = {2, 4}}, {704, 850}, {704, 850}},
        // 2 + 34*9 = 308 is the first cell size not below the 300-point minimum.
        {"cells never below the minimum",
         {.minSize = {300, 100}, .sizeIncrement = cell, .baseSize = {2, 4}},
         {200, 50},
         {308, 112}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new window for each row, so no size or rule carries over from the row before.
        Element w = openWindow(row.spec);
        // An adjusted size still reports success, so a caller has to read the size back to learn
        // what it got.
        EXPECT_EQ(desktop.setSize(w, row.asked), ax::success);
        EXPECT_EQ(desktop.frameOf(w).size(), row.expected);
        EXPECT_EQ(desktop.frameOf(w).origin(), row.spec.frame.origin()) << "a resize keeps the top-left corner";
    }
}

TEST_F(SimWindowAccessTest, FaultsOnWrites)
{
    Element w = openWindow({.frame = {100, 100, 800, 600}});
    // A reference to the window's live faults: changing a field affects the very next request.
    auto& faults = desktop.faults(w);

    // Success is reported although nothing moves, so the status alone does not prove that a write
    // took effect.
    faults.ignorePosition = true;
    EXPECT_EQ(desktop.setPosition(w, {500, 300}), ax::success);
    EXPECT_EQ(desktop.frameOf(w).origin(), (Point{100, 100}));
    faults.ignorePosition = false;

    faults.moveFraction = 0.5;
    // From (100, 100) towards (501, 300), half the way is (300.5, 200), and 300.5 rounds to 301.
    EXPECT_EQ(desktop.setPosition(w, {501, 300}), ax::success);
    EXPECT_EQ(desktop.frameOf(w).origin(), (Point{301, 200})) << "half way, rounded";
    faults.moveFraction = 1;

    // The first size write fails without effect; the second goes through.
    faults.nextSizeStatuses = {ax::cannotComplete};
    // The queued status is used up by this write, so the same request succeeds when repeated.
    EXPECT_EQ(desktop.setSize(w, {700, 500}), ax::cannotComplete);
    EXPECT_EQ(desktop.frameOf(w).size(), (Size{800, 600}));
    EXPECT_EQ(desktop.setSize(w, {700, 500}), ax::success);
    EXPECT_EQ(desktop.frameOf(w).size(), (Size{700, 500}));

    // Unlike the queued size statuses, this one stays in force, so the second write fails as well.
    faults.positionStatus = ax::failure;
    EXPECT_EQ(desktop.setPosition(w, {0, 0}), ax::failure);
    EXPECT_EQ(desktop.setPosition(w, {0, 0}), ax::failure);
    EXPECT_EQ(desktop.frameOf(w).origin(), (Point{301, 200}));
}

TEST_F(SimWindowAccessTest, NonFiniteOrNegativeWritesAreRejectedAndLogged)
{
    Element w = openWindow({.frame = {100, 100, 800, 600}});
    // The arguments are checked before anything changes, so a rejected write leaves the whole
    // frame alone.
    EXPECT_EQ(desktop.setSize(w, {-1, 500}), ax::illegalArgument);
    EXPECT_EQ(desktop.setPosition(w, {std::numeric_limits<double>::quiet_NaN(), 0}), ax::illegalArgument);
    EXPECT_EQ(desktop.frameOf(w), (Rect{100, 100, 800, 600}));
    // The log keeps the values as they were asked for, including rejected ones, in the order of
    // the calls.
    EXPECT_EQ(desktop.writesTo(w), (std::vector<std::string>{"setSize -1x500", "setPosition nan,0"}));
}

TEST_F(SimWindowAccessTest, WindowVanishesAfterTheGivenRequests)
{
    Element w = openWindow({.frame = {100, 100, 800, 600}});
    // One request is answered and the window is gone for the next. That lets it disappear between
    // a caller's read and its write.
    desktop.faults(w).vanishAfterRequests = 1;

    EXPECT_TRUE(desktop.position(w).ok()) << "the read before the write still finds it";
    EXPECT_EQ(desktop.setPosition(w, {0, 0}), ax::invalidElement);
    EXPECT_FALSE(desktop.size(w).value);
    EXPECT_EQ(desktop.window(w), nullptr);
    EXPECT_FALSE(desktop.pid(w));
    // Requests to the vanished window are still logged. The window() and pid() lookups are not, so
    // they do not disturb the log.
    EXPECT_EQ(desktop.callsFor(w), (std::vector<std::string>{"position", "setPosition 0,0", "size"}));
}

TEST_F(SimWindowAccessTest, ApplicationThatDoesNotAnswerCostsTheTimeoutOnEveryRequest)
{
    Element w = openWindow({.frame = {100, 100, 800, 600}});
    // Looked up while the application still answers. The value is dereferenced directly, so the
    // window must exist.
    Pid pid = *desktop.pid(w);
    desktop.setMessagingTimeout(1.0f);
    desktop.setResponding(pid, false);

    auto before = time.elapsed();
    EXPECT_EQ(desktop.focusedWindow(pid).status, ax::cannotComplete);
    EXPECT_EQ(desktop.setPosition(w, {0, 0}), ax::cannotComplete);
    EXPECT_EQ(desktop.title(w).status, ax::cannotComplete);
    // Subscribing is a request too: it waits out the timeout and returns an inactive subscription
    // instead of a working one.
    EXPECT_FALSE(desktop.observeWindowCreated(pid, [](const Element&) {}).active());
    // Four requests at 1 second each. The time is virtual, so the test does not really wait.
    EXPECT_EQ(time.elapsed() - before, seconds(4.0));
    EXPECT_EQ(desktop.frameOf(w).origin(), (Point{100, 100}));

    // The fault can be undone: once the application responds again, its focus is still known.
    desktop.setResponding(pid, true);
    EXPECT_EQ(desktop.focusedWindow(pid).value, w);
}

TEST_F(SimWindowAccessTest, ReadsTellNoValueFromErrors)
{
    Element w = openWindow({.title = std::nullopt, .subrole = std::nullopt});
    auto title = desktop.title(w);
    // Success without a value means the window has no title, which callers must tell apart from a
    // failed read.
    EXPECT_EQ(title.status, ax::success);
    EXPECT_FALSE(title.value);
    EXPECT_FALSE(desktop.subrole(w).value);
    EXPECT_EQ(desktop.role(w).value, "AXWindow");

    // This element and the process below do not exist, so here the status reports an error instead
    // of a missing value.
    EXPECT_EQ(desktop.title(Element{9999}).status, ax::invalidElement);
    EXPECT_EQ(desktop.focusedWindow(424242).status, ax::invalidElement);
}

TEST_F(SimWindowAccessTest, StackingFocusAndFrontmost)
{
    Pid editor = desktop.addApplication({.bundleID = "org.example.Editor",
                                         .windows = {WindowSpec{.title = "a"}, WindowSpec{.title = "b"}}});
    Pid term = desktop.addApplication({.bundleID = "org.example.Term", .frontmost = true,
                                       .windows = {WindowSpec{.title = "t"}}});
    // The windows are listed in the order they were added, so a is in front of b.
    auto editorWindows = desktop.windowsOf(editor);
    Element a = editorWindows[0], b = editorWindows[1];
    Element t = desktop.windowsOf(term)[0];
    // The frontmost application's window comes first, then the editor's two in their own order.
    ASSERT_EQ(desktop.stacking(), (std::vector<Element>{t, a, b}));
    EXPECT_EQ(desktop.focusedElement(), t);
    EXPECT_EQ(desktop.focusedWindow(editor).value, a);

    // Raising one window puts it in front of everything; the frontmost application stays.
    EXPECT_EQ(desktop.raise(b), ax::success);
    // Just b moves. The editor's other window stays behind the terminal, and raising does not
    // activate the editor.
    EXPECT_EQ(desktop.stacking(), (std::vector<Element>{b, t, a}));
    EXPECT_EQ(desktop.frontmostApplication()->pid, term);

    // Activating an application brings all its windows forward, in their order.
    EXPECT_TRUE(desktop.activate(editor));
    // The editor's windows keep the order that raising gave them, so b stays ahead of a while both
    // pass the terminal.
    EXPECT_EQ(desktop.stacking(), (std::vector<Element>{b, a, t}));
    // Focus and stacking are separate: b is in front, but a was the editor's focused window before
    // and still is.
    EXPECT_EQ(desktop.focusedElement(), a);

    // Minimizing the focused window hands the focus to the application's next visible window,
    // and the window leaves the on-screen list (but not the application's window list).
    desktop.setMinimized(a, true);
    EXPECT_EQ(desktop.focusedElement(), b);
    auto onScreen = desktop.onScreenWindows();
    ASSERT_TRUE(onScreen);
    // Three windows exist and a is minimized, which leaves b and t on screen.
    EXPECT_EQ(onScreen->size(), 2u);
    EXPECT_EQ(desktop.windows(editor).value->size(), 2u);

    // Moves this one window to the front and, unlike raise, gives it the focus as well.
    EXPECT_TRUE(desktop.bringToFrontAlone(t));
    EXPECT_EQ(desktop.stacking().front(), t);
    EXPECT_EQ(desktop.focusedElement(), t);
    desktop.setBringToFrontAloneSupported(false);
    // Without support the call returns false and changes nothing, so the terminal's window stays
    // in front.
    EXPECT_FALSE(desktop.bringToFrontAlone(b));
    EXPECT_EQ(desktop.stacking().front(), t);
}

TEST_F(SimWindowAccessTest, OnScreenListLeavesOutHiddenApplicationsAndKeepsLayers)
{
    // Its window is on layer 20, and the list reports that number, so callers can tell it from
    // ordinary windows.
    Pid dock = desktop.addApplication({.bundleID = "org.example.Dock",
                                       .activationPolicy = ActivationPolicy::accessory,
                                       .windows = {WindowSpec{.frame = {0, 950, 1512, 32}, .layer = 20}}});
    Pid hidden = desktop.addApplication({.bundleID = "org.example.Hidden", .hidden = true,
                                         .windows = {WindowSpec{}}});
    auto list = desktop.onScreenWindows();
    ASSERT_TRUE(list);
    // The hidden application's window is missing here but still exists, as windowsOf shows below.
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0], (OnScreenWindow{20, dock, Rect{0, 950, 1512, 32}}));
    EXPECT_EQ(desktop.windowsOf(hidden).size(), 1u);

    desktop.setWindowListAvailable(false);
    // An unavailable list is reported as nothing at all, which differs from an empty list saying
    // that no window is on screen.
    EXPECT_FALSE(desktop.onScreenWindows());

    // Every window minimized: reported hidden, as X11 sees an application that is all icons.
    Pid iconic = desktop.addApplication({.bundleID = "org.example.Iconic", .windows = {WindowSpec{.minimized = true}}});
    EXPECT_TRUE(desktop.runningApplications("org.example.Iconic").front().hidden);
    // The application's own flag stays false: the hidden state above is worked out from its
    // windows when it is reported.
    EXPECT_FALSE(desktop.app(iconic)->info.hidden);
}

TEST_F(SimWindowAccessTest, WindowCreatedObserversHearOnlyTheirApplication)
{
    Pid one = desktop.addApplication({.bundleID = "org.example.One"});
    Pid two = desktop.addApplication({.bundleID = "org.example.Two"});
    std::vector<Element> created;
    // Tied to one process, and kept in a variable so that it is still active when the notices are
    // delivered.
    auto subscription = desktop.observeWindowCreated(one, [&](const Element& e) { created.push_back(e); });
    ASSERT_TRUE(subscription.active());

    Element mine = desktop.addWindow(one, {});
    desktop.addWindow(two, {});
    // Creation notices come through the scheduler, so nothing has been recorded until it runs.
    time.runUntilIdle();
    // Comparing the whole list shows both that the first application's window was heard once and
    // that the second one's was not.
    EXPECT_EQ(created, (std::vector<Element>{mine}));
}

} // namespace
} // namespace panefit::sim
