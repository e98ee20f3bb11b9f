// The welcome tour of the real program: a first start shows it at its fixed size, and the keys
// and the window manager's close button end it, recording that the user has seen it.

#include "panefit_session.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace panefit::e2e {
namespace {

using namespace std::chrono_literals;

// Each test starts the program without settings, waits for a window of its class, ends the tour
// from outside through X, and then checks the window list and settings.json. The fixture keeps the
// process id for the output printed on failure and for the last check, that the program outlives
// its tour.
constexpr std::uint32_t escapeKeysym = 0xff1b;

class TourEndToEnd : public PanefitSessionTest {
protected:
    // Starts a first copy (no settings yet) and waits for its tour window.
    std::optional<xcb_window_t> startFirstTime()
    {
        m_pid = panefit->start({}, environment());
        // ASSERT macros need a void function, so failures here are only recorded; the caller stops
        // the test when the returned window is empty.
        EXPECT_GT(m_pid, 0);
        EXPECT_TRUE(waitForDiagnostic(dataFolder, "launch: v", 20s)) << panefit->output(m_pid);
        std::optional<xcb_window_t> found;
        probe->waitUntil(
            [&] {
                const auto windows = panefitWindows();
                if (!windows.empty())
                    found = windows.front();
                return found.has_value();
            },
            10s);
        return found;
    }
    // Qt names the class after the program with a capital first letter.
    std::vector<xcb_window_t> panefitWindows() { return probe->windowsOfClass("Panefit"); }
    bool tourGone()
    {
        return probe->waitUntil([&] { return panefitWindows().empty(); }, 10s);
    }
    bool onboardingSaved()
    {
        return probe->waitUntil(
            [&] {
                // Opened afresh on each try, to see what was written since; a file not there yet
                // reads as empty text and the wait goes on.
                std::ifstream in(dataFolder / "settings.json");
                std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                // Without its spaces, "onboardingCompleted": true matches the compact form sought
                // below.
                text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
                return text.find("\"onboardingCompleted\":true") != std::string::npos;
            },
            10s);
    }
    void expectTourSize(xcb_window_t window)
    {
        const auto client = probe->clientRect(window);
        // Guards the dereferences below, but leaves only this helper: the calling test goes on.
        ASSERT_TRUE(client);
        EXPECT_EQ(client->width, 640);
        EXPECT_EQ(client->height, 540);
    }

    pid_t m_pid = 0;
};

TEST_F(TourEndToEnd, EscapeEndsTheFirstStartsTour)
{
    const auto tour = startFirstTime();
    ASSERT_TRUE(tour) << panefit->output(m_pid);
    expectTourSize(*tour);
    // The key events name no window, so Escape could go elsewhere before the tour is active.
    ASSERT_TRUE(probe->waitUntil([&] { return probe->activeWindow() == *tour; }, 10s));
    probe->key(escapeKeysym, true);
    probe->key(escapeKeysym, false);
    EXPECT_TRUE(tourGone());
    EXPECT_TRUE(onboardingSaved());
    EXPECT_TRUE(panefit->running(m_pid)) << "the tour's end is not the program's";
}

// WithParamInterface adds just the parameter; TestWithParam would bring in a second
// ::testing::Test base.
class TourUnderEachManager : public TourEndToEnd, public ::testing::WithParamInterface<std::string> {
protected:
    std::string windowManager() const override { return GetParam(); }
};

TEST_P(TourUnderEachManager, TheCloseButtonEndsTheTourAtItsFixedSize)
{
    const auto tour = startFirstTime();
    ASSERT_TRUE(tour) << panefit->output(m_pid);
    expectTourSize(*tour);
    closeWindow(*tour);
    EXPECT_TRUE(tourGone());
    EXPECT_TRUE(onboardingSaved());
    EXPECT_TRUE(panefit->running(m_pid));
}

// Runs while tests are registered, before any fixture exists; a manager that is not installed gets
// no test instead of a failing one.
std::vector<std::string> managersHere()
{
    std::vector<std::string> all = XSession::windowManagers();
    std::erase_if(all, [](const std::string& name) { return !XSession::installed(name); });
    return all;
}

// The manager's name ends the test's name, as in /openbox, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Managers, TourUnderEachManager, ::testing::ValuesIn(managersHere()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
} // namespace panefit::e2e
