// Panefit itself, end to end: the real program on a private X server with a window manager,
// started, forwarded to, signalled and killed as users and sessions do.

#include "panefit_session.h"

#include "app/instance_lock.h"

#include <gmock/gmock.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

namespace panefit::e2e {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::HasSubstr;

class PanefitTest : public PanefitSessionTest {
protected:
    // Settings of a user who has seen the welcome tour, so no window opens at start.
    void finishedOnboarding()
    {
        std::filesystem::create_directories(dataFolder);
        std::ofstream(dataFolder / "settings.json") << R"({"onboardingCompleted": true})";
    }
    pid_t startPanefit(const std::vector<std::string>& arguments = {}, bool withDisplay = true)
    {
        return panefit->start(arguments, environment(withDisplay));
    }
    // The single-instance files of a copy with the session's runtime and data folder.
    InstancePaths instance() const { return instancePaths(runtime, "com.marrowkit.panefit", dataFolder); }
    // Starts the first copy and waits until its launch has finished.
    pid_t startAndLaunch(const std::vector<std::string>& arguments = {})
    {
        const pid_t pid = startPanefit(arguments);
        EXPECT_GT(pid, 0);
        EXPECT_TRUE(waitForDiagnostic(dataFolder, "launch: v", 20s)) << panefit->output(pid);
        return pid;
    }
    int count(const std::string& line)
    {
        const auto lines = diagnostics(dataFolder);
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    std::optional<xcb_window_t> settingsWindow(std::chrono::milliseconds limit = 10s)
    {
        std::optional<xcb_window_t> found;
        probe->waitUntil(
            [&] {
                for (const char* klass : {"Panefit", "panefit"}) {
                    const auto windows = probe->windowsOfClass(klass);
                    if (!windows.empty()) {
                        found = windows.front();
                        return true;
                    }
                }
                return false;
            },
            limit);
        return found;
    }
};

TEST_F(PanefitTest, RunsWithoutAWindowAndQuitsInOrderOnSigterm)
{
    finishedOnboarding();
    const pid_t first = startAndLaunch();
    EXPECT_FALSE(settingsWindow(500ms)); // a tray program: no window of its own at start
    EXPECT_TRUE(panefit->running(first));

    // A second start with a link, not even on a display, hands it over and ends well.
    const pid_t second = startPanefit({"panefit://place/leftHalf"}, false);
    EXPECT_EQ(panefit->waitForExit(second, 10s), 0) << panefit->output(second);
    // Its line is queued; the quit must still write it.
    panefit->signal(first, SIGTERM);
    EXPECT_EQ(panefit->waitForExit(first, 10s), 0) << panefit->output(first);
    EXPECT_EQ(count("link: panefit://place/leftHalf"), 1);
    // Nothing of the single instance is left in the data folder or the runtime folder.
    EXPECT_FALSE(std::filesystem::exists(instance().socket));
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder))
        EXPECT_THAT(entry.path().filename().string(),
                    ::testing::AnyOf("diagnostics.jsonl", "snapshot.json", "settings.json"));
}

TEST_F(PanefitTest, TwentyCopiesStartedAtOnceLeaveOne)
{
    std::vector<pid_t> pids;
    for (int i = 0; i < 20; ++i)
        pids.push_back(startPanefit());
    std::map<pid_t, int> ended;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (ended.size() < pids.size() - 1 && std::chrono::steady_clock::now() < deadline) {
        for (pid_t pid : pids) {
            if (!ended.contains(pid)) {
                if (const auto status = panefit->waitForExit(pid, 0ms))
                    ended[pid] = *status;
            }
        }
        std::this_thread::sleep_for(20ms);
    }
    int forwarded = 0;
    pid_t survivor = 0;
    for (pid_t pid : pids) {
        if (!ended.contains(pid)) {
            EXPECT_EQ(survivor, 0) << "two copies still run";
            survivor = pid;
            continue;
        }
        EXPECT_EQ(ended[pid], 0) << panefit->output(pid);
        ++forwarded;
    }
    EXPECT_EQ(forwarded, 19);
    ASSERT_NE(survivor, 0);
    EXPECT_EQ(count("launch: v0.1.0 trusted=true competitors=[]"), 1);
    // The others were reopens: the settings window came up in the one that runs.
    EXPECT_TRUE(settingsWindow());
}

TEST_F(PanefitTest, AKilledCopyNeverBlocksTheNextStart)
{
    const pid_t first = startAndLaunch();
    panefit->signal(first, SIGKILL);
    EXPECT_EQ(panefit->waitForExit(first, 5s), -SIGKILL);
    const pid_t next = startPanefit();
    EXPECT_TRUE(probe->waitUntil([&] { return count("launch: v0.1.0 trusted=true competitors=[]") == 2; }, 20000ms))
        << panefit->output(next);
    EXPECT_TRUE(panefit->running(next));
}

TEST_F(PanefitTest, ASecondStartWithNobodyAnsweringFails)
{
    // The lock is held, but the holder never listens: a hung copy.
    const int fd = ::open(instance().appLock.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const pid_t second = startPanefit({}, false);
    EXPECT_EQ(panefit->waitForExit(second, 15s), 1);
    EXPECT_THAT(panefit->output(second), HasSubstr("did not answer"));
    ::close(fd);
    EXPECT_FALSE(std::filesystem::exists(dataFolder / "diagnostics.jsonl"));
}

TEST_F(PanefitTest, ClosingTheSettingsWindowDoesNotQuit)
{
    finishedOnboarding();
    const pid_t first = startAndLaunch({"--open-settings"});
    const auto window = settingsWindow();
    ASSERT_TRUE(window);
    closeWindow(*window);
    ASSERT_TRUE(probe->waitUntil([&] { return !settingsWindow(0ms); }, 10000ms));
    // Starting Panefit again brings the window back from the copy that still runs.
    const pid_t again = startPanefit();
    EXPECT_EQ(panefit->waitForExit(again, 10s), 0);
    EXPECT_TRUE(settingsWindow());
    EXPECT_TRUE(panefit->running(first));
}

TEST_F(PanefitTest, LaunchAtLoginCreatesTheAutostartEntryOnce)
{
    std::filesystem::create_directories(dataFolder);
    std::ofstream(dataFolder / "settings.json") << R"({"launchAtLogin": true, "onboardingCompleted": true})";
    const pid_t first = startAndLaunch();
    const auto entry = home.path() / ".config/autostart/com.marrowkit.panefit.desktop";
    EXPECT_TRUE(std::filesystem::exists(entry)) << panefit->output(first);
    std::ifstream in(entry);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_THAT(text, HasSubstr("Exec="));
}

TEST_F(PanefitTest, TwentyCopiesOfManySessionsEachFindTheirOwnDataFolder)
{
    // Four data folders, reached from runtime folders of every kind: private, missing, open to
    // others, too long for a socket address; the last data folder from two runtime folders.
    const auto open = home.path() / "open-run";
    std::filesystem::create_directories(open);
    ::chmod(open.c_str(), 0777);
    const auto deep = runtime / std::string(100, 'd');
    std::filesystem::create_directories(deep);
    ::chmod(deep.c_str(), 0700);
    // A copy's runtime folder: XDG_RUNTIME_DIR itself, or (missing or open) the cache folder.
    const std::map<std::string, std::string> runtimeOf{
        {runtime, runtime}, {deep, deep}, {"", "cache"}, {open, "cache"}};
    const std::vector<std::pair<int, std::string>> copies{
        {0, runtime}, {0, runtime}, {0, runtime}, {0, runtime}, {0, runtime},
        {1, ""},      {1, open},    {1, ""},      {1, open},    {1, ""},
        {2, deep},    {2, deep},    {2, deep},    {2, deep},    {2, deep},
        {3, runtime}, {3, deep},    {3, runtime}, {3, deep},    {3, runtime}};
    const auto dataOf = [&](int folder) { return home.path() / ("data-" + std::to_string(folder)) / "Panefit"; };
    const auto linkOf = [](std::size_t copy) { return "panefit://layout/copy-" + std::to_string(copy); };
    std::vector<pid_t> pids;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        auto env = environment();
        env["XDG_CACHE_HOME"] = "";
        env["XDG_RUNTIME_DIR"] = copies[i].second;
        env["XDG_DATA_HOME"] = dataOf(copies[i].first).parent_path().string();
        pids.push_back(panefit->start({linkOf(i)}, env));
    }
    std::map<std::size_t, int> ended;
    probe->waitUntil(
        [&] {
            for (std::size_t i = 0; i < pids.size(); ++i) {
                if (const auto status = panefit->waitForExit(pids[i], 0ms))
                    ended[i] = *status;
            }
            return ended.size() == pids.size() - 4;
        },
        40000ms);

    for (int folder = 0; folder < 4; ++folder) {
        SCOPED_TRACE("data folder " + std::to_string(folder));
        std::vector<std::size_t> running, forwarded, turnedAway;
        for (std::size_t i = 0; i < copies.size(); ++i) {
            if (copies[i].first != folder)
                continue;
            if (!ended.contains(i))
                running.push_back(i);
            else if (ended[i] == 0)
                forwarded.push_back(i);
            else {
                turnedAway.push_back(i);
                EXPECT_THAT(panefit->output(pids[i]), HasSubstr("is using the data folder")) << panefit->output(pids[i]);
            }
        }
        ASSERT_EQ(running.size(), 1u);
        // Every copy that ended well handed its link to the copy of its own data folder, and
        // only a copy of another runtime folder was turned away.
        const std::string ownerRuntime = runtimeOf.at(copies[running[0]].second);
        for (std::size_t i : forwarded)
            EXPECT_EQ(runtimeOf.at(copies[i].second), ownerRuntime) << "copy " << i;
        for (std::size_t i : turnedAway)
            EXPECT_NE(runtimeOf.at(copies[i].second), ownerRuntime) << "copy " << i;
        EXPECT_EQ(turnedAway.empty(), folder != 3);
        forwarded.push_back(running[0]);
        for (std::size_t i : forwarded)
            EXPECT_TRUE(waitForDiagnostic(dataOf(folder), "link: " + linkOf(i), 20s)) << "copy " << i;
        const auto lines = diagnostics(dataOf(folder));
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("link: "); }),
                  static_cast<long>(forwarded.size()))
            << ::testing::PrintToString(lines);
    }
}

TEST_F(PanefitTest, ClosingItsTerminalQuitsInOrderKeepingAcknowledgedLinks)
{
    finishedOnboarding();
    const pid_t first = startAndLaunch();
    std::vector<pid_t> seconds;
    for (int i = 0; i < 10; ++i)
        seconds.push_back(startPanefit({"panefit://layout/handed-" + std::to_string(i)}, false));
    for (pid_t second : seconds)
        EXPECT_EQ(panefit->waitForExit(second, 15s), 0) << panefit->output(second);
    panefit->signal(first, SIGHUP);
    EXPECT_EQ(panefit->waitForExit(first, 10s), 0) << panefit->output(first);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(count("link: panefit://layout/handed-" + std::to_string(i)), 1) << i;
}

// What the kernel says of a process: the value of a line of /proc/<pid>/status ("SigCgt"), or
// nothing once the process has gone.
std::optional<std::string> statusField(pid_t pid, const std::string& field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(field + ":"))
            return line.substr(field.size() + 1);
    return std::nullopt;
}

// Whether the process has its own handlers for the three quit signals: from then on every moment
// of its start is Panefit's to handle. (Before, the loader maps its libraries for a few
// milliseconds, and no program can catch a signal then.)
bool catchesQuitSignals(pid_t pid)
{
    const auto caught = statusField(pid, "SigCgt");
    if (!caught)
        return false;
    const unsigned long long mask = std::stoull(*caught, nullptr, 16);
    for (const int sig : {SIGHUP, SIGINT, SIGTERM})
        if (!(mask & (1ULL << (sig - 1))))
            return false;
    return true;
}

// Waits until the process catches the quit signals, looking often, so a signal can follow within
// a fraction of a millisecond; false when it ended or did not within the limit.
bool waitUntilCatching(PanefitProcesses& processes, pid_t pid)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!catchesQuitSignals(pid)) {
        if (!processes.running(pid) || std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(100us);
    }
    return true;
}

// Whether the process sleeps ("S" in its state): waiting, not working.
bool sleeping(pid_t pid)
{
    const std::string state = statusField(pid, "State").value_or("");
    const auto first = state.find_first_not_of(" \t");
    return first != std::string::npos && state[first] == 'S';
}

TEST_F(PanefitTest, AQuitSignalAtAnyMomentOfTheStartEndsItInOrder)
{
    finishedOnboarding();
    const int signals[] = {SIGTERM, SIGINT, SIGHUP};
    const std::chrono::microseconds delays[] = {0us,   500us, 1ms,  2ms,   4ms,   8ms,  15ms,
                                                30ms,  60ms,  120ms, 250ms, 500ms, 1s};
    for (std::size_t i = 0; i < std::size(delays); ++i) {
        const int sig = signals[i % std::size(signals)];
        SCOPED_TRACE(std::string(strsignal(sig)) + " " + std::to_string(delays[i].count()) + " us in");
        const pid_t pid = startPanefit();
        ASSERT_TRUE(waitUntilCatching(*panefit, pid)) << panefit->output(pid);
        // The moment of the signal is what this test is about.
        std::this_thread::sleep_for(delays[i]);
        panefit->signal(pid, sig);
        EXPECT_EQ(panefit->waitForExit(pid, 20s), 0) << panefit->output(pid);
    }
}

TEST_F(PanefitTest, AQuitSignalWhileTheStartWaitsEndsItAtOnce)
{
    // Both waits last seconds before the event loop runs: for a copy that holds the lock but does
    // not answer (5 s), and for the copy an update relaunch replaces to end (10 s).
    const int heldLock = ::open(instance().appLock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(heldLock, LOCK_EX), 0);
    struct Row {
        const char* name;
        std::map<std::string, std::string> env;
    };
    const Row rows[] = {
        {"a copy that does not answer", environment()},
        {"the copy an update replaces", [&] {
             auto env = environment();
             env["PANEFIT_WAIT_FOR_PID"] = std::to_string(::getpid());
             return env;
         }()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const pid_t pid = panefit->start({}, row.env);
        ASSERT_TRUE(waitUntilCatching(*panefit, pid)) << panefit->output(pid);
        // Asleep: in its wait, the first thing it does that takes time.
        ASSERT_TRUE(probe->waitUntil([&] { return sleeping(pid); }, 10s));
        const auto sent = std::chrono::steady_clock::now();
        panefit->signal(pid, SIGTERM);
        EXPECT_EQ(panefit->waitForExit(pid, 10s), 0) << panefit->output(pid);
        EXPECT_LT(std::chrono::steady_clock::now() - sent, 2s);
        EXPECT_EQ(panefit->output(pid), "");
    }
    ::close(heldLock);
    EXPECT_FALSE(std::filesystem::exists(dataFolder / "diagnostics.jsonl"));
}

TEST_F(PanefitTest, OneSignalQuitsWhateverWindowIsOpen)
{
    finishedOnboarding();
    for (const char* stage : {"found", "installing", "uptodate", "failed", "full screen"}) {
        SCOPED_TRACE(stage);
        const bool fullScreen = std::string(stage) == "full screen";
        const pid_t pid = fullScreen ? startAndLaunch({"--open-settings"})
                                     : startAndLaunch({"--preview-update-window", stage});
        const auto window = settingsWindow();
        ASSERT_TRUE(window) << panefit->output(pid);
        if (fullScreen) {
            makeFullScreen(*window);
            ASSERT_TRUE(probe->waitUntil(
                [&] {
                    const auto states = probe->states(*window);
                    return std::find(states.begin(), states.end(), "_NET_WM_STATE_FULLSCREEN") != states.end();
                },
                10000ms));
        }
        panefit->signal(pid, SIGTERM);
        EXPECT_EQ(panefit->waitForExit(pid, 10s), 0) << panefit->output(pid);
        ASSERT_TRUE(probe->waitUntil([&] { return !settingsWindow(0ms); }, 10000ms));
    }
}

TEST_F(PanefitTest, WithoutADisplayItSaysSoInOneLine)
{
    for (const std::string display : {"", ":987"}) {
        auto env = environment(false);
        env["DISPLAY"] = display;
        env["WAYLAND_DISPLAY"] = "";
        env["XDG_SESSION_TYPE"] = "";
        const pid_t pid = panefit->start({}, env);
        EXPECT_EQ(panefit->waitForExit(pid, 10s), 1);
        EXPECT_EQ(panefit->output(pid), "panefit: cannot open display " +
                                            (display.empty() ? std::string("(DISPLAY is not set)") : display) +
                                            " — start Panefit inside an X11 or Plasma Wayland session\n");
    }
}

TEST_F(PanefitTest, LongLinksAreHandedOverAndOversizedRequestsRefusedAtOnce)
{
    finishedOnboarding();
    const pid_t first = startAndLaunch();
    const std::string longLink = "panefit://layout/" + std::string(100 * 1024, 'a');
    const pid_t second = startPanefit({longLink}, false);
    EXPECT_EQ(panefit->waitForExit(second, 10s), 0) << panefit->output(second);

    // Over 4 MiB of links: the command line holds that much only with a large stack.
    rlimit stack{};
    ::getrlimit(RLIMIT_STACK, &stack);
    const rlimit before = stack;
    stack.rlim_cur = std::min<rlim_t>(stack.rlim_max, 64 * 1024 * 1024);
    ASSERT_EQ(::setrlimit(RLIMIT_STACK, &stack), 0);
    const std::vector<std::string> links(40, "panefit://layout/" + std::string(120 * 1024, 'b'));
    const auto started = std::chrono::steady_clock::now();
    const pid_t oversized = startPanefit(links, false);
    ::setrlimit(RLIMIT_STACK, &before);
    EXPECT_EQ(panefit->waitForExit(oversized, 10s), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 4s) << "it waited for an answer";
    const std::size_t size = 5 + 40 * (1 + links[0].size());
    EXPECT_EQ(panefit->output(oversized),
              "panefit: request too large (" + std::to_string(size) + " bytes, limit 4194304)\n");
    EXPECT_TRUE(panefit->running(first));
}

TEST_F(PanefitTest, SomethingElseAtTheSocketPathIsReplacedOrNamed)
{
    finishedOnboarding();
    const auto socket = instance().socket;
    std::filesystem::create_directories(socket);
    std::ofstream(socket / "kept") << "x";
    pid_t first = startAndLaunch();
    const auto output = panefit->output(first);
    EXPECT_THAT(output, HasSubstr("panefit: no single-instance channel: cannot take " + socket.string()));
    EXPECT_EQ(output.find("single-instance"), output.rfind("single-instance")) << "said once";
    EXPECT_TRUE(waitForDiagnostic(dataFolder, "launch: no single-instance channel: cannot take", 1s));
    // A later start says at once what blocks the channel and where, instead of waiting for an
    // answer that cannot come.
    const auto started = std::chrono::steady_clock::now();
    const pid_t later = startPanefit({"panefit://place/leftHalf"}, false);
    EXPECT_EQ(panefit->waitForExit(later, 10s), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s) << "it waited for an answer";
    EXPECT_EQ(panefit->output(later), "panefit: another Panefit is running but cannot be reached: a folder is at " +
                                          socket.string() + ", where its socket belongs\n");
    panefit->signal(first, SIGTERM);
    ASSERT_EQ(panefit->waitForExit(first, 10s), 0);

    // An empty folder there is Panefit's to replace.
    std::filesystem::remove(socket / "kept");
    first = startPanefit();
    ASSERT_TRUE(probe->waitUntil(
        [&] {
            const auto lines = diagnostics(dataFolder);
            return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("launch: v"); }) == 2;
        },
        20000ms));
    const pid_t again = startPanefit({}, false);
    EXPECT_EQ(panefit->waitForExit(again, 10s), 0) << panefit->output(again);
    EXPECT_TRUE(panefit->running(first));
}

class DisplayChangeTest : public PanefitTest {
protected:
    std::vector<MonitorSpec> monitors() const override { return {{"Left", 0, 0, 1920, 1200, true}}; }
};

TEST_F(DisplayChangeTest, AddingAMonitorAppliesItsLayoutTwoSecondsLater)
{
    // A client window, and a layout for Left + Right that puts it on the right half of Right.
    auto desktopEntries = home.dataHome() / "applications";
    std::filesystem::create_directories(desktopEntries);
    std::ofstream(desktopEntries / "org.example.Alpha.desktop")
        << "[Desktop Entry]\nType=Application\nName=Alpha\nExec=" E2E_TEST_CLIENT
           " --class PanefitAlpha\nStartupWMClass=PanefitAlpha\n";
    session->spawn({E2E_TEST_CLIENT, "--class", "PanefitAlpha", "--title", "Alpha", "--geometry", "400x300+100+100"},
                   "alpha");
    const auto alpha = probe->waitForWindow("PanefitAlpha");
    ASSERT_TRUE(alpha);
    std::filesystem::create_directories(dataFolder);
    std::ofstream(dataFolder / "settings.json") << R"({"onboardingCompleted": true})";
    std::ofstream(dataFolder / "layouts.json") << R"([{
      "id": "2B6F0C59-5E0A-4D47-9C1F-6C1F3F0C0A01", "name": "Desk", "applyOnConnect": true,
      "created": "2026-01-01T00:00:00Z",
      "displays": [{"name": "Left", "width": 1920, "height": 1200}, {"name": "Right", "width": 1920, "height": 1080}],
      "panes": [{"id": "2B6F0C59-5E0A-4D47-9C1F-6C1F3F0C0A02", "display": 1,
                 "rect": {"x": 0.5, "y": 0, "w": 0.5, "h": 1},
                 "app": {"bundleID": "org.example.Alpha", "name": "Alpha"}, "launch": false}]
    }])";
    startAndLaunch();

    const auto connected = std::chrono::steady_clock::now();
    ASSERT_EQ(session->run({"xrandr", "--setmonitor", "Right", "1920/480x1080/270+1920+0", "none"}), 0);
    ASSERT_TRUE(waitForDiagnostic(dataFolder, "screens: Left 1920×1200, Right 1920×1080", 10s));
    ASSERT_TRUE(waitForDiagnostic(dataFolder, "layout: auto-applying Desk for Left + Right", 10s));
    EXPECT_GE(std::chrono::steady_clock::now() - connected, 1900ms);
    ASSERT_TRUE(waitForDiagnostic(dataFolder, "layout: applied Desk: 1 placed of 1 panes", 15s))
        << ::testing::PrintToString(diagnostics(dataFolder));
    const auto frame = probe->frame(*alpha);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->x, 1920 + 960);
    EXPECT_EQ(frame->width, 960);
}

} // namespace
} // namespace panefit::e2e
