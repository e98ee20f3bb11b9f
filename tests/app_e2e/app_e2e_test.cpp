// Panefit itself, end to end: the real program on a private X server with a window manager,
// started, forwarded to, signalled and killed as users and sessions do.

#include "panefit_session.h"

#include <gmock/gmock.h>

#include <xcb/xcb.h>

#include <csignal>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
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
    EXPECT_FALSE(std::filesystem::exists(runtime / "com.marrowkit.panefit.socket"));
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
    const int fd = ::open((runtime / "com.marrowkit.panefit.lock").c_str(), O_RDWR | O_CREAT, 0600);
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
