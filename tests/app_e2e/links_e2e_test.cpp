// Links and options from outside, end to end: xdg-open through the registered desktop entry,
// with Panefit running and as its first start, many links forwarded at once, and a delayed
// placement from the command line.

#include "panefit_session.h"

#include "core/activity_entry.h"

#include <gmock/gmock.h>

#include <csignal>
#include <fstream>
#include <sstream>


namespace panefit::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Each test gets one monitor, a settings file that marks onboarding as completed, and a focused
// client whose opening frame is kept in `start`. SetUp leaves Panefit down, so a test chooses
// whether a link finds a running copy or has to bring one up. Results are read from outside: the
// window's frame through the probe, the handled links from the diagnostics log.
class LinksEndToEnd : public PanefitSessionTest {
protected:
    xcb_window_t client = 0;

    std::vector<MonitorSpec> monitors() const override { return {{"Main", 0, 0, 1920, 1200, true}}; }
    std::pair<int, int> rootSize() const override { return {1920, 1200}; }

    void SetUp() override
    {
        PanefitSessionTest::SetUp();
        if (HasFatalFailure())
            return;
        std::filesystem::create_directories(dataFolder);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a test starts Panefit.
        std::ofstream(dataFolder / "settings.json") << R"({"onboardingCompleted": true})";

        session->spawn({E2E_TEST_CLIENT, "--class", "LinkTarget", "--title", "Target", "--geometry", "500x400+300+200"},
                       "target");
        const auto window = probe->waitForWindow("LinkTarget");
        ASSERT_TRUE(window);
        client = *window;
        // The links name no window, so the client has to be the active one before any is sent.
        ASSERT_TRUE(probe->waitUntil([&] { return probe->activeWindow() == client; }, 10s));
        start = frame();
    }

    // `program` under environment(), through env(1), so the session can start it.
    std::vector<std::string> withEnvironment(std::vector<std::string> program) const
    {
        std::vector<std::string> argv{"env"};
        for (const auto& [key, value] : environment())
            argv.push_back(value.empty() ? "--unset=" + key : key + "=" + value);
        // env takes the first argument that is neither an option nor an assignment as the program,
        // so the variables have to come before it.
        argv.insert(argv.end(), program.begin(), program.end());
        return argv;
    }
    void registerDesktopEntry()
    {
        // Runs under the same variables as the later xdg-open, so both look at the private home.
        ASSERT_EQ(session->run(withEnvironment({PANEFIT_SOURCE_DIR "/scripts/register-desktop-entry.sh",
                                                PANEFIT_BUILD_DIR})),
                  0);
    }
    pid_t startAndLaunch(const std::vector<std::string>& arguments = {})
    {
        const pid_t pid = panefit->start(arguments, environment());
        EXPECT_TRUE(waitForDiagnostic(dataFolder, "launch: v", 20s)) << panefit->output(pid);
        return pid;
    }

    // A frame that cannot be read becomes a default rectangle, so movedTo() just goes on polling.
    ServerRect frame() { return probe->frame(client).value_or(ServerRect{}); }
    bool movedTo(const ServerRect& r, std::chrono::milliseconds limit)
    {
        return probe->waitUntil([&] { return frame() == r; }, limit);
    }
    std::vector<std::string> linkLines()
    {
        std::vector<std::string> out;
        // Dropping the six characters of "link: " leaves the link as it was sent, ready to
        // compare.
        for (const std::string& line : diagnostics(dataFolder))
            if (line.starts_with("link: "))
                out.push_back(line.substr(6));
        return out;
    }
    // The line's place in the log, or -1.
    long indexOf(const std::string& prefix)
    {
        const auto lines = diagnostics(dataFolder);
        const auto it = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.starts_with(prefix); });
        return it == lines.end() ? -1 : it - lines.begin();
    }

    // Both halves follow from monitors(): 1920 / 2 = 960 wide, the full 1200 high, the right one
    // starting at x = 960.
    static constexpr ServerRect rightHalf{960, 0, 960, 1200};
    static constexpr ServerRect leftHalf{0, 0, 960, 1200};
    ServerRect start;
};

// The Panefit that a program of ours started (xdg-open's own child), for ending it by its id.
std::optional<pid_t> panefitChildOf(pid_t parent)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // The line reads "412 (panefit) S 398 ...". The name may itself hold spaces or
        // parentheses, so the fields are counted from the last ')': two characters on comes the
        // state S, then the parent 398.
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        // A process that ended since the folder was listed gives an empty text and is passed over
        // here.
        if (close == std::string::npos || text.find("(panefit)") == std::string::npos)
            continue;
        std::istringstream rest(text.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent)
            return static_cast<pid_t>(std::stol(name));
    }
    return std::nullopt;
}

TEST_F(LinksEndToEnd, XdgOpenReachesTheRunningCopy)
{
    registerDesktopEntry();
    startAndLaunch();

    ASSERT_EQ(session->run(withEnvironment({"xdg-open", "panefit://place/rightHalf"})), 0);

    EXPECT_TRUE(movedTo(rightHalf, 10s)) << ::testing::PrintToString(diagnostics(dataFolder));
    EXPECT_THAT(linkLines(), ::testing::ElementsAre("panefit://place/rightHalf"));
}

TEST_F(LinksEndToEnd, XdgOpenStartsPanefitAndTheLinkWaitsForTheLaunch)
{
    registerDesktopEntry();

    // With no desktop environment xdg-open runs the entry's program and waits for it.
    const pid_t opener = session->spawn(withEnvironment({"xdg-open", "panefit://place/rightHalf"}), "xdg-open");
    // The limit is twice that of the running copy's test, since Panefit's whole start falls within
    // it.
    ASSERT_TRUE(movedTo(rightHalf, 20s)) << ::testing::PrintToString(diagnostics(dataFolder));

    // The diagnostics line is written after the move, on a later turn.
    probe->waitUntil([&] { return !linkLines().empty(); }, 5s);
    // ElementsAre wants exactly one line, so a link handled both at the start and again later
    // would fail.
    EXPECT_THAT(linkLines(), ::testing::ElementsAre("panefit://place/rightHalf"));
    EXPECT_LT(indexOf("launch: v"), indexOf("link: "));
    // This process was not started through `panefit`, whose signal() ignores ids it does not know
    // and whose destructor would not end it. It is therefore looked up and ended by id, before the
    // xdg-open that waits for it.
    const auto started = panefitChildOf(opener);
    ASSERT_TRUE(started);
    ::kill(*started, SIGTERM);
    session->stop(opener);
}

TEST_F(LinksEndToEnd, FiftyLinksForwardedAtOnceAreAllHandled)
{
    // With one copy up before the loop, the fifty are all forwarders and do not compete to be the
    // first.
    startAndLaunch();

    std::vector<pid_t> copies;
    std::vector<std::string> sent;
    for (int i = 0; i < 50; ++i) {
        // The number makes each link distinct, so one lost and another handled twice cannot cancel
        // out in the comparison.
        sent.push_back("panefit://layout/Nothing%20" + std::to_string(i));
        copies.push_back(panefit->start({sent.back()}, environment()));
    }
    // A loop of its own: waiting right after each start would send the links one after another
    // instead of at once.
    for (pid_t copy : copies)
        EXPECT_EQ(panefit->waitForExit(copy, 20s), 0) << panefit->output(copy);

    // The copies may exit before the running one has logged their links, hence a further wait.
    // With `>=`, surplus lines end it too and then fail the comparison below.
    ASSERT_TRUE(probe->waitUntil([&] { return linkLines().size() >= 50; }, 20s)) << linkLines().size();
    // The copies race each other, so only the set of links is fixed, not their order.
    EXPECT_THAT(linkLines(), ::testing::UnorderedElementsAreArray(sent));
}

TEST_F(LinksEndToEnd, PlaceOptionMovesThreeSecondsAfterTheLaunch)
{
    // Taken before the process exists, so the time measured can only be longer than the program's
    // own count, and an early move cannot be blamed on a slow start.
    const auto started = Clock::now();
    startAndLaunch({"--place", "leftHalf"});

    // Not before three seconds from the start (the options are applied later still) ...
    const auto untilThree = std::chrono::duration_cast<std::chrono::milliseconds>(started + 2900ms - Clock::now());
    // If the launch took 800 ms, the window is watched for the remaining 2100 ms. A launch longer
    // than 2.9 s would give a negative limit, which std::max raises to zero.
    const bool early = probe->waitUntil(
        [&] {
            // frame() would not do here: its default rectangle for an unreadable frame differs
            // from `start` and would count as a move.
            const auto now = probe->frame(client);
            return now && *now != start;
        },
        std::max(untilThree, 0ms));
    EXPECT_FALSE(early) << "moved after " << (Clock::now() - started) / 1ms << " ms";
    // ... and soon after.
    EXPECT_TRUE(movedTo(leftHalf, 10s));
}

// fluxbox, given the position of a window of one size alone, sizes the client from its frame: a
// link grew the window by its title bar each time, and the activity log named a frame the window
// did not have.
class LinksUnderFluxbox : public PanefitSessionTest {
protected:
    std::vector<MonitorSpec> monitors() const override { return {{"Screen", 0, 0, 1920, 1080, true}}; }
    std::pair<int, int> rootSize() const override { return {1920, 1080}; }
    std::string windowManager() const override { return "fluxbox"; }

    void SetUp() override
    {
        if (!XSession::installed(windowManager()))
            GTEST_SKIP() << windowManager() << " is not installed";
        PanefitSessionTest::SetUp();
    }

    std::vector<ActivityEntry> activity()
    {
        std::vector<ActivityEntry> out;
        std::ifstream file(dataFolder / "activity.jsonl");
        // Lines that do not decode are left out, so one caught half written is simply counted at a
        // later poll.
        for (std::string line; std::getline(file, line);)
            if (auto entry = ActivityEntry::decodeLine(line))
                out.push_back(*entry);
        return out;
    }
};

TEST_F(LinksUnderFluxbox, AWindowOfOneSizeKeepsItAndIsLoggedWhereItIs)
{
    std::filesystem::create_directories(dataFolder);
    std::ofstream(dataFolder / "settings.json") << R"({"onboardingCompleted": true})";
    // Equal minimum and maximum sizes fix the client at 640x420, so a half can only position it.
    session->spawn({E2E_TEST_CLIENT, "--class", "OneSize", "--geometry", "640x420+200+150", "--min", "640x420", "--max",
                    "640x420"},
                   "one-size");
    const auto window = probe->waitForWindow("OneSize");
    ASSERT_TRUE(window);
    // Index 2 is the top extent in the order of _NET_FRAME_EXTENTS. Waiting for it makes sure the
    // title bar is on before the frame is measured.
    ASSERT_TRUE(probe->waitUntil([&] { return probe->activeWindow() == *window && probe->frameExtents(*window)[2] > 0; },
                                 10s));
    const ServerRect opened = probe->frame(*window).value_or(ServerRect{});
    const pid_t running = panefit->start({}, environment());
    ASSERT_TRUE(waitForDiagnostic(dataFolder, "launch: v", 20s)) << panefit->output(running);

    // Compared as text, such as "960,0 640x420", so a failure shows both frames readably.
    auto text = [](const ServerRect& r) {
        return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
               std::to_string(r.height);
    };
    std::size_t logged = 0;
    // Sizes are checked against the opening frame, not the previous round, so growth of a few
    // pixels per link adds up and shows. Alternating the halves makes every link a real move.
    for (int round = 1; round <= 3; ++round) {
        for (const auto& [link, x] : {std::pair{"leftHalf", 0}, std::pair{"rightHalf", 960}}) {
            const std::string what = std::string(link) + ", round " + std::to_string(round);
            const pid_t copy = panefit->start({std::string("panefit://place/") + link}, environment());
            EXPECT_EQ(panefit->waitForExit(copy, 20s), 0) << panefit->output(copy);
            // The entry is written once the move is over, so the frame is read only after a new
            // one has appeared.
            ASSERT_TRUE(probe->waitUntil([&] { return activity().size() > logged; }, 10s)) << what;
            const auto entries = activity();
            logged = entries.size();
            const ServerRect now = probe->frame(*window).value_or(ServerRect{});
            EXPECT_EQ(text(now), text({x, 0, opened.width, opened.height})) << what;
            // The newest entry belongs to this link, as each pass waits for the count to rise
            // before the next link is sent.
            const ActivityFrame to = entries.back().to;
            EXPECT_EQ(text({int(to[0]), int(to[1]), int(to[2]), int(to[3])}), text(now)) << what << ": the log";
        }
    }
}

} // namespace
} // namespace panefit::e2e
