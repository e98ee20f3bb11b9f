// What others do to a window while Panefit watches its placement: another program moves it, or it
// closes and the X server gives its id to the next window. The real program under two managers,
// keys pressed through XTest, frames read back from the server, and what the log and the activity
// entry say checked against them.

#include "panefit_session.h"

#include "core/activity_entry.h"
#include "engine/window_manager.h"

#include <gmock/gmock.h>

#include <csignal>
#include <fstream>

namespace panefit::e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t XK_Left = 0xff51, XK_Right = 0xff53, XK_Control_L = 0xffe3, XK_Alt_L = 0xffe9,
                        XK_Super_L = 0xffeb;
const std::vector<std::uint32_t> leftHalfKeys{XK_Control_L, XK_Alt_L, XK_Super_L, XK_Left};
const std::vector<std::uint32_t> rightHalfKeys{XK_Control_L, XK_Alt_L, XK_Super_L, XK_Right};

// The halves of the monitor that holds `frame`: Left (1920 × 1200, primary) or Right (1920 × 1080
// beside it). The clients ask to start on Right; some managers place new windows themselves.
ServerRect leftHalfOf(const ServerRect& frame)
{
    return frame.x >= 1920 ? ServerRect{1920, 0, 960, 1080} : ServerRect{0, 0, 960, 1200};
}
ServerRect rightHalfOf(const ServerRect& frame)
{
    return frame.x >= 1920 ? ServerRect{2880, 0, 960, 1080} : ServerRect{960, 0, 960, 1200};
}
std::string sizeText(const ServerRect& r) { return std::to_string(r.width) + "\u00D7" + std::to_string(r.height); }

// Left, the primary, is at the origin: engine and root coordinates agree.
Rect engineRect(const ServerRect& r) { return Rect(r.x, r.y, r.width, r.height); }
ActivityFrame activityFrame(const ServerRect& r) { return {double(r.x), double(r.y), double(r.width), double(r.height)}; }

class WatchEndToEnd : public PanefitSessionTest, public ::testing::WithParamInterface<std::string> {
protected:
    std::string windowManager() const override { return GetParam(); }

    void SetUp() override
    {
        PanefitSessionTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::filesystem::create_directories(dataFolder);
        std::ofstream(dataFolder / "settings.json") << R"({"onboardingCompleted": true})"; // the SizeUp keys
    }
    void startPanefit()
    {
        const pid_t pid = panefit->start({}, environment());
        ASSERT_TRUE(waitForDiagnostic(dataFolder, "launch: v", 20s)) << panefit->output(pid);
    }
    std::vector<ActivityEntry> activity()
    {
        std::vector<ActivityEntry> entries;
        std::ifstream in(dataFolder / "activity.jsonl");
        for (std::string line; std::getline(in, line);)
            if (auto entry = ActivityEntry::decodeLine(line))
                entries.push_back(*entry);
        return entries;
    }
    // The window's frame once the server has kept it unchanged for a while.
    ServerRect settled(xcb_window_t w)
    {
        ServerRect last = probe->frame(w).value_or(ServerRect{});
        auto since = std::chrono::steady_clock::now();
        probe->waitUntil(
            [&] {
                const ServerRect now = probe->frame(w).value_or(ServerRect{});
                if (now != last) {
                    last = now;
                    since = std::chrono::steady_clock::now();
                }
                return std::chrono::steady_clock::now() - since > 300ms;
            },
            5s);
        return last;
    }
    std::string all() { return ::testing::PrintToString(diagnostics(dataFolder)); }
};

TEST_P(WatchEndToEnd, AnotherProgramsMoveEndsTheWatchAndIsLoggedWithTheFramesTheServerHad)
{
    // The move happened, and then someone else had the window: Panefit writes nothing more to it,
    // and what it logs says both, with the frames the server showed, never that it was refused.
    struct Row {
        const char* name;
        std::chrono::milliseconds after; // the other program's move, after the window arrived
        std::function<void(xcb_window_t, const ServerRect& before)> move;
    };
    const Row rows[] = {
        {"put back where it was", 100ms,
         [&](xcb_window_t w, const ServerRect& before) {
             const auto client = probe->clientRect(w).value_or(ServerRect{});
             moveResize(w, {before.x, before.y, client.width, client.height});
         }},
        {"moved elsewhere", 600ms,
         [&](xcb_window_t w, const ServerRect&) { moveResize(w, {2300, 300, 700, 500}); }},
        {"moved partly off its monitor", 100ms, [&](xcb_window_t w, const ServerRect&) { moveClient(w, 3400, 600); }},
    };
    startPanefit();
    int moves = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string klass = "PanefitMoved" + std::to_string(moves);
        const xcb_window_t window = focusedClient(klass, "600x400+2300+250");
        ASSERT_NE(window, 0u);
        const ServerRect before = settled(window);
        const ServerRect leftHalf = leftHalfOf(before);

        press(leftHalfKeys);
        ASSERT_TRUE(probe->waitUntil([&] { return probe->frame(window) == leftHalf; }, 5s))
            << ::testing::PrintToString(probe->frame(window)) << all();
        probe->waitUntil([] { return false; }, row.after);
        row.move(window, before);
        ASSERT_TRUE(waitForLines("move: leftHalf " + klass, 1)) << all();
        const ServerRect elsewhere = settled(window);
        ASSERT_NE(elsewhere, leftHalf);
        ++moves;

        const std::string detail = movedElsewhereDetail(engineRect(elsewhere));
        EXPECT_THAT(linesStartingWith("move: leftHalf " + klass),
                    ::testing::ElementsAre("move: leftHalf " + klass + " \u2192 " + sizeText(leftHalf) + " (" + detail + ")"));
        EXPECT_EQ(lines("refused: "), 0) << all();
        const auto entries = activity();
        ASSERT_EQ(entries.size(), std::size_t(moves));
        EXPECT_EQ(entries.back().action, "leftHalf");
        EXPECT_EQ(entries.back().to, activityFrame(leftHalf)) << "the frame Panefit's move reached";
        EXPECT_EQ(entries.back().detail, detail);

        // Nothing more from Panefit: the window stays where the other program put it for as long
        // as a watch could have lasted.
        probe->waitUntil([] { return false; }, 3500ms);
        EXPECT_EQ(probe->frame(window), elsewhere);
    }
}

TEST_P(WatchEndToEnd, AWindowClosedDuringItsWatchIsLoggedClosedAndTheNextWindowWithItsIdIsANewWindow)
{
    pid_t pid = 0;
    const xcb_window_t closing = focusedClient("PanefitClosing", "600x400+2300+250", &pid);
    ASSERT_NE(closing, 0u);
    startPanefit();
    const ServerRect leftHalf = leftHalfOf(settled(closing));
    press(leftHalfKeys);
    ASSERT_TRUE(probe->waitUntil([&] { return probe->frame(closing) == leftHalf; }, 5s))
        << ::testing::PrintToString(probe->frame(closing)) << all();
    probe->waitUntil([] { return false; }, 200ms);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_TRUE(waitForLines("move: leftHalf PanefitClosing", 1)) << all();
    EXPECT_THAT(linesStartingWith("move: leftHalf PanefitClosing"),
                ::testing::ElementsAre("move: leftHalf PanefitClosing \u2192 " + sizeText(leftHalf) + " (the window closed)"));

    // The server gives the next client's window the same id: it is a new window, placed at once
    // by a key and by a link.
    const xcb_window_t reused = focusedClient("PanefitReused", "600x400+2300+250");
    ASSERT_NE(reused, 0u);
    EXPECT_EQ(reused, closing) << "the server gave the new window another id: the case is not shown";
    const ServerRect start = settled(reused);
    press(rightHalfKeys);
    EXPECT_TRUE(probe->waitUntil([&] { return probe->frame(reused) == rightHalfOf(start); }, 1s)) << all();
    panefit->start({"panefit://place/leftHalf"}, environment());
    EXPECT_TRUE(probe->waitUntil([&] { return probe->frame(reused) == leftHalfOf(start); }, 5s)) << all();
    ASSERT_TRUE(waitForLines("move: leftHalf PanefitReused", 1)) << all();
    EXPECT_EQ(lines("refused: "), 0) << all();
}

INSTANTIATE_TEST_SUITE_P(Managers, WatchEndToEnd, ::testing::Values("openbox", "xfwm4"));

} // namespace
} // namespace panefit::e2e
