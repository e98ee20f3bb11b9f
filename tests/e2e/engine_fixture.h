#pragma once

// The window engine over the X11 backend of an end-to-end session: the placement executor and the
// window watcher, with helpers to perform placements and read frames back from the server.

#include "e2e/e2e_fixture.h"

#include "engine/screens.h"
#include "engine/window_manager.h"
#include "support/placement_report.h"
#include "engine/window_watcher.h"

#include <algorithm>
#include <memory>
#include <string>
#include <optional>
#include <vector>

namespace panefit::e2e {

// The window managers the suites under several managers run under.
inline std::vector<std::string> testedManagers() { return XSession::windowManagers(); }

class EngineFixture : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_services.emplace(m_desktop->services());
        m_watcher = std::make_unique<WindowWatcher>(m_services->trust, m_services->windows, m_services->workspace,
                                                    m_loop);
        m_manager = std::make_unique<WindowManager>(WindowManager::Options{0, false, 60}, *m_services, *m_watcher,
                                                    m_loop, m_loop, watching());
    }
    // How placements are watched. The suites that walk every placement over every manager report
    // each once the window is first still, as those with a client that resizes itself late cannot.
    virtual WindowManager::Watching watching() const { return {}; }
    static WindowManager::Watching reportedOnceStill() { return {.horizon = Duration::zero()}; }

    void TearDown() override
    {
        m_manager.reset();
        m_watcher.reset();
        X11Test::TearDown();
    }

    // The visible frame the server has, in the engine's space (origin: the primary monitor's
    // top-left corner).
    Rect serverFrame(xcb_window_t w) const
    {
        auto f = m_probe->frame(w);
        if (!f)
            return Rect::null();
        Point o;
        for (const MonitorSpec& m : monitors())
            if (m.primary)
                o = Point{double(m.x), double(m.y)};
        return Rect(f->x - o.x, f->y - o.y, f->width, f->height);
    }
    // Focuses the window through the backend. mutter can leave a new window out of its client
    // list for a moment after listing it, so the backend is given a little while to list it.
    void focus(xcb_window_t w)
    {
        AXError rc = ax::failure;
        runUntil([&] { return (rc = m_desktop->windows().setFocused(Element{w}, true)) == ax::success; },
                 std::chrono::seconds(5));
        ASSERT_EQ(rc, ax::success);
        // Activation is asked for, not waited for: the window is focused once the manager says so.
        ASSERT_TRUE(runUntil(
            [&] {
                const auto focused = AXWindow::focusedWindow(m_desktop->windows(), m_desktop->workspace());
                return focused.window && focused.window->element() == Element{w};
            },
            std::chrono::seconds(5)));
    }
    std::vector<ScreenInfo> screens() { return screens::all(m_desktop->displays()); }
    // The display of that name; a null frame when there is none.
    ScreenInfo screenNamed(const std::string& name)
    {
        for (const ScreenInfo& s : screens())
            if (s.name == name)
                return s;
        return ScreenInfo{Rect::null(), Rect::null(), 0, name};
    }

    // Checks a placed frame within the tolerance the engine uses: a window of size steps (`cell`)
    // lands with its origin on the target and falls short by less than a step; one whose smallest
    // frame (`minimum`) is larger than the target keeps its minimum, wherever the engine anchors
    // it; any other lands exactly.
    static void expectPlaced(const Rect& got, const Rect& target, Size cell, Size minimum, const std::string& what)
    {
        if (target.width < minimum.width || target.height < minimum.height) {
            EXPECT_GE(got.width, std::min(target.width, minimum.width)) << what;
            return;
        }
        if (cell.width <= 1 && cell.height <= 1) {
            EXPECT_EQ(got, target) << what;
            return;
        }
        EXPECT_EQ(got.origin(), target.origin()) << what;
        EXPECT_LE(got.width, target.width) << what;
        EXPECT_GT(got.width, target.width - cell.width) << what;
        EXPECT_LE(got.height, target.height) << what;
        EXPECT_GT(got.height, target.height - cell.height) << what;
    }

    // Performs the placement and runs the loop until it is reported: once the moved window has
    // kept still, which may take a couple of seconds.
    MoveOutcome perform(Placement p)
    {
        auto report = testing::reportOf(*m_manager, p);
        runUntil([&] { return report->outcome.has_value(); }, std::chrono::seconds(15));
        EXPECT_TRUE(report->outcome) << p << " was not reported";
        // A turn of the loop after the report, as between two hot keys: what the report read
        // counts as current only within its own turn.
        m_loop.runOnce(Duration::zero());
        return report->outcome.value_or(MoveOutcome::noWindow());
    }

    std::optional<PlatformServices> m_services;
    std::unique_ptr<WindowWatcher> m_watcher;
    std::unique_ptr<WindowManager> m_manager;
};

} // namespace panefit::e2e
