// The housekeeping tick end to end, with a month's worth of activity: while the log of 100,000
// entries is pruned, hot keys and links still move the window at once, and every entry written
// meanwhile stays in the log.

#include "panefit_session.h"

#include "app/instance_channel.h"
#include "app/instance_lock.h"
#include "core/activity_entry.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace panefit::e2e {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

constexpr std::uint32_t XK_Left = 0xff51, XK_Control_L = 0xffe3, XK_Alt_L = 0xffe9, XK_Super_L = 0xffeb;

ino_t inodeOf(const std::filesystem::path& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Bytes the process has read so far (files and sockets alike); nothing where the system keeps no
// count.
std::optional<long long> bytesRead(pid_t pid)
{
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return std::nullopt;
}

class HousekeepingEndToEnd : public PanefitSessionTest {
protected:
    static constexpr int recentEntries = 100000;
    static constexpr int oldEntries = 1000;
    static constexpr ServerRect leftHalf{0, 0, 960, 1200};
    static constexpr ServerRect rightHalf{960, 0, 960, 1200};

    std::filesystem::path log = dataFolder / "activity.jsonl";
    xcb_window_t client = 0;

    std::vector<MonitorSpec> monitors() const override { return {{"Main", 0, 0, 1920, 1200, true}}; }
    std::pair<int, int> rootSize() const override { return {1920, 1200}; }

    void SetUp() override
    {
        PanefitSessionTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        std::filesystem::create_directories(dataFolder);
        std::ofstream(dataFolder / "settings.json") << R"({"onboardingCompleted": true})";
        // A thousand entries past the month, then a hundred thousand of the last day or so, each
        // of an ordinary length.
        const WallTime now = std::chrono::system_clock::now();
        std::ofstream out(log, std::ios::binary);
        for (int i = 0; i < oldEntries + recentEntries; ++i) {
            const WallTime date = i < oldEntries ? now - std::chrono::hours(24 * 40)
                                                 : now - std::chrono::seconds(oldEntries + recentEntries - i);
            out << *ActivityEntry::placedPane("Work Desk", "Terminal", "~/src/project: make -j4 " + std::to_string(i),
                                              "Main", Rect(100, 100, 800, 600), Rect(0, 0, 960, 1200), date)
                        .encodeLine()
                << '\n';
        }
        ASSERT_TRUE(out.good());

        session->spawn({E2E_TEST_CLIENT, "--class", "PruneTarget", "--title", "Target", "--geometry", "500x400+300+200"},
                       "target");
        const auto window = probe->waitForWindow("PruneTarget");
        ASSERT_TRUE(window);
        client = *window;
        ASSERT_TRUE(probe->waitUntil([&] { return probe->activeWindow() == client; }, 10s));
    }

    std::vector<ActivityEntry> entries()
    {
        std::vector<ActivityEntry> out;
        std::ifstream in(log, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            auto entry = ActivityEntry::decodeLine(line);
            EXPECT_TRUE(entry) << "a line that is no entry: " << line.substr(0, 200);
            if (entry)
                out.push_back(std::move(*entry));
        }
        return out;
    }
    int moveLines()
    {
        int n = 0;
        for (const std::string& line : diagnostics(dataFolder))
            n += line.starts_with("move: ");
        return n;
    }
};

TEST_F(HousekeepingEndToEnd, HotKeysAndLinksAreAnsweredAtOnceWhileAHundredThousandEntriesArePruned)
{
    panefit->setProgram(PANEFIT_SHORT_HOUSEKEEPING_PROGRAM);
    const pid_t pid = panefit->start({}, environment());
    ASSERT_TRUE(waitForDiagnostic(dataFolder, "launch: v", 20s)) << panefit->output(pid);
    const ino_t seeded = inodeOf(log);
    const InstancePaths instance = instancePaths(runtime, "com.marrowkit.panefit", dataFolder);

    // A hot key to the left half and a link to the right half, by turns, each timed until the
    // window is there, from before the first tick until after its prune has replaced the log.
    struct Answer {
        bool link;
        Steady::time_point sent;
        std::chrono::milliseconds took;
    };
    std::vector<Answer> answers;
    std::optional<Steady::time_point> pruneRead, pruneDone;
    std::optional<WallTime> pruneReadWall, pruneDoneWall;
    std::optional<long long> readSoFar = bytesRead(pid);
    const auto deadline = Steady::now() + 60s;
    while (Steady::now() < deadline) {
        const bool link = answers.size() % 2 == 1;
        const auto sent = Steady::now();
        if (link) {
            ASSERT_EQ(instanceChannel::forward(instance.socket, InstanceMessage{{"panefit://place/rightHalf"}}, 10s),
                      instanceChannel::ForwardResult::acknowledged);
        } else {
            for (std::uint32_t key : {XK_Control_L, XK_Alt_L, XK_Super_L, XK_Left})
                probe->key(key, true);
            for (std::uint32_t key : {XK_Left, XK_Super_L, XK_Alt_L, XK_Control_L})
                probe->key(key, false);
        }
        ASSERT_TRUE(probe->waitUntil([&] { return probe->frame(client) == (link ? rightHalf : leftHalf); }, 20s))
            << (link ? "link " : "hot key ") << answers.size();
        answers.push_back({link, sent, std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - sent)});

        // The prune reads some 30 MB at once; it is over once the log is another file.
        const auto nowRead = bytesRead(pid);
        if (!pruneRead && nowRead && readSoFar && *nowRead - *readSoFar > 20'000'000) {
            pruneRead = Steady::now();
            pruneReadWall = std::chrono::system_clock::now();
        }
        readSoFar = nowRead;
        if (!pruneDone && inodeOf(log) != seeded) {
            pruneDone = Steady::now();
            pruneDoneWall = std::chrono::system_clock::now();
        }
        if (pruneDone && answers.back().sent > *pruneDone && answers.size() >= 4)
            break;
    }
    ASSERT_TRUE(pruneDone) << "no prune replaced the log";

    std::ostringstream trace;
    std::chrono::milliseconds slowestKey{0}, slowestLink{0};
    int keysDuringPrune = 0, linksDuringPrune = 0;
    for (const Answer& a : answers) {
        trace << (a.link ? " link " : " key ") << a.took.count() << " ms";
        auto& slowest = a.link ? slowestLink : slowestKey;
        slowest = std::max(slowest, a.took);
        // Answered after the prune's read, sent before it replaced the log.
        if (pruneRead && a.sent + a.took >= *pruneRead && a.sent <= *pruneDone)
            ++(a.link ? linksDuringPrune : keysDuringPrune);
    }
    SCOPED_TRACE("answers:" + trace.str());
    // Generous for a busy machine; the prune itself holds a second or more of work.
    EXPECT_LT(slowestKey, 750ms);
    EXPECT_LT(slowestLink, 750ms);
    if (pruneRead) {
        EXPECT_GE(keysDuringPrune, 1);
        EXPECT_GE(linksDuringPrune, 1);
    }

    // Every move is reported once its window keeps still, or when the next command comes: one
    // entry each, none lost to the prune, after the entries it kept.
    ASSERT_TRUE(probe->waitUntil([&] { return moveLines() >= static_cast<int>(answers.size()); }, 20s));
    const std::vector<ActivityEntry> after = entries();
    const WallTime cutoff = std::chrono::system_clock::now() - std::chrono::hours(24 * 30);
    std::vector<WallTime> moved;
    for (const ActivityEntry& entry : after) {
        EXPECT_GE(entry.date, cutoff) << "an old entry stayed";
        if (entry.window == "Target")
            moved.push_back(entry.date);
    }
    EXPECT_EQ(moved.size(), answers.size());
    EXPECT_TRUE(std::is_sorted(moved.begin(), moved.end()));
    EXPECT_GE(after.size(), static_cast<std::size_t>(recentEntries) - answers.size());
    if (pruneReadWall) {
        // Whole seconds in the log: a second's margin either way.
        const auto during = std::count_if(moved.begin(), moved.end(), [&](WallTime d) {
            return d >= *pruneReadWall - 1s && d <= *pruneDoneWall + 1s;
        });
        EXPECT_GE(during, 1) << "no entry was written while the prune ran";
    }
    panefit->signal(pid, SIGTERM);
    EXPECT_EQ(panefit->waitForExit(pid, 20s), 0) << panefit->output(pid);
}

} // namespace
} // namespace panefit::e2e
