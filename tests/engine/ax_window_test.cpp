/*
 * Checks AXWindow, a handle made of an element and a pid, against the simulated desktop. Tests
 * build applications and windows there, act through the handle or its static functions, and
 * compare the results with the desktop's own state. The read tests cover missing attributes,
 * closed windows and applications that do not respond; the later ones check stacking, main window
 * and focus after a window is brought forward.
 */
#include "engine/ax_window.h"

#include "support/desktop_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace panefit {
namespace {

using testing::DesktopFixture;

class AXWindowTest : public DesktopFixture {
protected:
    AXWindowTest() { addLaptop(); }

    // A front application with one window built from `spec`.
    AXWindow addWindow(sim::WindowSpec spec)
    {
        // Each call adds a new application and makes it frontmost, so a later window takes the
        // front from an earlier one. With a single window in the spec, front() is that window.
        Pid pid = desktop.addApplication({.name = "Editor", .frontmost = true, .windows = {spec}});
        return AXWindow(desktop, desktop.windowsOf(pid).front(), pid);
    }

    std::vector<std::string> writes(const AXWindow& w) { return desktop.writesTo(w.element()); }
};

// ---------- reads ----------

TEST_F(AXWindowTest, ReadsFallBackInsteadOfFailing)
{
    struct Row {
        const char* name;
        sim::WindowSpec spec;
        std::string title;
        bool isWindow;
        bool isStandard;
    };
    // In the badly encoded title, \xe9 is followed by a space instead of continuation bytes, \xf5
    // can never begin a UTF-8 sequence and \x80 is a continuation with no lead. Each becomes one
    // U+FFFD, so three bytes give three replacements and the valid text around them survives. The
    // sheet and the row without a role still count as standard, because isStandard() looks at the
    // subrole and isWindow() at the role.
    const Row rows[] = {
        {"ordinary", {.title = "Notes"}, "Notes", true, true},
        {"no title", {.title = std::nullopt}, "", true, true},
        {"title that is not UTF-8", {.title = "Caf\xe9 \xf5\x80 ok"}, "Caf\uFFFD \uFFFD\uFFFD ok", true, true},
        {"no subrole counts as standard", {.subrole = std::nullopt}, "", true, true},
        {"dialog", {.subrole = "AXDialog"}, "", true, false},
        {"not a window", {.role = "AXSheet"}, "", false, true},
        {"no role", {.role = std::nullopt}, "", false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AXWindow w = addWindow(row.spec);
        EXPECT_EQ(w.title(), row.title);
        EXPECT_EQ(w.isWindow(), row.isWindow);
        EXPECT_EQ(w.isStandard(), row.isStandard);
        EXPECT_EQ(w.frame(), row.spec.frame);
        EXPECT_FALSE(w.isFullScreen());
    }
}

TEST_F(AXWindowTest, AGoneWindowHasNoFrameAndTheAppNameFallsBackToThePid)
{
    AXWindow w = addWindow({.frame = {10, 40, 500, 400}});
    EXPECT_EQ(w.appName(desktop), "Editor");
    desktop.closeWindow(w.element());
    EXPECT_EQ(w.frame(), std::nullopt);

    Pid nameless = desktop.addApplication({});
    // No window was created for this element: the name is looked up by pid alone. The last case
    // goes further and uses a pid that was never added.
    AXWindow orphan(desktop, Element{987654}, nameless);
    EXPECT_EQ(orphan.appName(desktop), "pid " + std::to_string(nameless));
    EXPECT_EQ(AXWindow(desktop, Element{1}, 4242).appName(desktop), "pid 4242");
}

TEST_F(AXWindowTest, HandlesAreEqualByWindowWhateverTheirPid)
{
    AXWindow w = addWindow({});
    AXWindow sameWindowOtherPid(desktop, w.element(), w.pid() + 1);
    EXPECT_EQ(w, sameWindowOtherPid);
    std::unordered_set<AXWindow> set{w};
    // Lookup succeeds only if the hash leaves out the pid as equality does; otherwise equal
    // handles could land in different buckets.
    EXPECT_TRUE(set.contains(sameWindowOtherPid));
    EXPECT_NE(w, AXWindow(desktop, Element{w.element().id + 1000}, w.pid()));
}

TEST_F(AXWindowTest, WindowsOfAnAppAreItsStandardVisibleWindowsInItsOrder)
{
    Pid pid = desktop.addApplication({.name = "Editor",
                                      .windows = {
                                          {.title = "front"},
                                          {.title = "minimized", .minimized = true},
                                          {.title = "dialog", .subrole = "AXDialog"},
                                          {.title = "no subrole", .subrole = std::nullopt},
                                          {.title = "sheet", .role = "AXSheet"},
                                          {.title = "back"},
                                      }});
    std::vector<std::string> titles;
    for (const auto& w : AXWindow::windows(desktop, pid)) {
        EXPECT_EQ(w.pid(), pid);
        titles.push_back(w.title());
    }
    // Three of the six remain: the minimized window, the dialog and the sheet are dropped, while a
    // missing subrole is accepted.
    EXPECT_EQ(titles, (std::vector<std::string>{"front", "no subrole", "back"}));

    // An application that does not answer yields an empty list, the same result as one with no
    // suitable windows.
    desktop.setResponding(pid, false);
    EXPECT_TRUE(AXWindow::windows(desktop, pid).empty());
}

TEST_F(AXWindowTest, FocusedWindowReportsWhyThereIsNone)
{
    desktop.setFrontmostApplication(std::nullopt);
    auto none = AXWindow::focusedWindow(desktop, desktop);
    EXPECT_EQ(none.window, std::nullopt);
    EXPECT_EQ(none.status, ax::noValue);

    AXWindow w = addWindow({});
    auto focused = AXWindow::focusedWindow(desktop, desktop);
    EXPECT_EQ(focused.window, w);
    EXPECT_EQ(focused.status, ax::success);

    desktop.closeWindow(w.element());
    auto closed = AXWindow::focusedWindow(desktop, desktop);
    EXPECT_EQ(closed.window, std::nullopt);
    // The status describes the query, not whether a window was found: here the application
    // answered but had no window left. Callers must therefore check the window even on success.
    EXPECT_EQ(closed.status, ax::success);

    AXWindow busy = addWindow({});
    // The busy application is now frontmost, so the query goes to it and its silence is reported
    // as cannotComplete, distinct from having no window.
    desktop.setResponding(busy.pid(), false);
    auto silent = AXWindow::focusedWindow(desktop, desktop);
    EXPECT_EQ(silent.window, std::nullopt);
    EXPECT_EQ(silent.status, ax::cannotComplete);
}

// ---------- bringing windows forward ----------

TEST_F(AXWindowTest, BringingOneWindowForwardNeedsThePlatformsHelp)
{
    AXWindow back = addWindow({.title = "back"});
    AXWindow front = addWindow({.title = "front"});
    ASSERT_EQ(desktop.stacking().front(), front.element());

    desktop.setBringToFrontAloneSupported(false);
    EXPECT_FALSE(back.bringToFrontAlone());
    EXPECT_EQ(desktop.stacking().front(), front.element());
    // A refusal must leave the stacking alone: the method returns false and does not fall back to
    // an ordinary raise.
    EXPECT_EQ(desktop.countCalls("raise", back.element()), 0);

    desktop.setBringToFrontAloneSupported(true);
    EXPECT_TRUE(back.bringToFrontAlone());
    EXPECT_EQ(desktop.stacking().front(), back.element());
}

TEST_F(AXWindowTest, MakingMainFocusesTheWindowWithinItsApplication)
{
    Pid pid = desktop.addApplication({.name = "Editor", .frontmost = true, .windows = {{.title = "a"}, {.title = "b"}}});
    // Takes the last of the two windows, so that makeMain() is tried on one other than the first.
    AXWindow second(desktop, desktop.windowsOf(pid).back(), pid);
    second.makeMain();
    EXPECT_EQ(desktop.app(pid)->mainWindow, second.element());
    EXPECT_EQ(desktop.app(pid)->focusedWindow, second.element());

    Pid other = desktop.addApplication({.name = "Other", .frontmost = true, .windows = {{}}});
    ASSERT_EQ(desktop.frontmostPid(), other);
    AXWindow::bringForward(desktop, desktop, pid);
    EXPECT_EQ(desktop.frontmostPid(), pid);
    // Bringing the application forward keeps the window chosen by makeMain(); focus does not
    // return to its first window.
    EXPECT_EQ(desktop.focusedElement(), second.element());
}

} // namespace
} // namespace panefit
