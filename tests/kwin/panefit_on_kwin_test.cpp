// The panefit program itself on a headless KWin Wayland session: it picks the KWin backend, its
// hot keys come through KWin's shortcut service (which lists them under their titles) and move a
// Wayland window once per press, and a combination another program holds there is reported
// refused. And on a Wayland session whose
// compositor is not KWin it still runs, on X11, and says that it reaches X11 windows only.
//
// Frames are checked with KWin itself (org.kde.KWin.getWindowInfo), keys typed through KWin's
// fake input.

#include "app_e2e/panefit_process.h"
#include "app_e2e/panefit_session.h"
#include "kwin/kwin_session.h"
#include "kwin/other_shortcut_program.h"

#include "e2e/child_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace panefit::kwintest {
namespace {

using namespace std::chrono_literals;
using e2e::diagnostics;
using e2e::waitForDiagnostic;

// Qt's key ints of Ctrl+Alt+Meta+Right, the right half's default combination.
constexpr std::int32_t ctrlAltMetaRight = 0x04000000 | 0x08000000 | 0x10000000 | 0x01000014;

int linesStarting(const std::filesystem::path& dataFolder, const std::string& prefix)
{
    const auto all = diagnostics(dataFolder);
    return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const std::string& l) { return l.starts_with(prefix); }));
}

class PanefitOnKWin : public ::testing::Test {
protected:
    void SetUp() override
    {
        PANEFIT_START_KWIN_OR_SKIP(session);
        dataFolder = session.dataHome() / "Panefit";
        std::filesystem::create_directories(dataFolder);
        // Past the first run: the default (SizeUp) combinations.
        std::ofstream(dataFolder / "settings.json") << R"({"onboardingCompleted": true})";
        panefit = std::make_unique<e2e::PanefitProcesses>(session.dir() / "panefit-logs");
    }
    void TearDown() override { panefit.reset(); } // before the session ends KWin

    // The environment of Panefit in the session as a Plasma login would start it there: the
    // session's variables (Wayland and Xwayland displays, a Wayland session type) and its own
    // windows on Wayland.
    std::map<std::string, std::string> panefitEnvironment() const
    {
        std::vector<std::string> env = session.environment();
        env.push_back("QT_QPA_PLATFORM=wayland");
        return e2e::exactEnvironment(env);
    }
    pid_t startPanefit()
    {
        const pid_t pid = panefit->start({}, panefitEnvironment());
        EXPECT_TRUE(waitForDiagnostic(dataFolder, "hotkeys: ", 30s))
            << ::testing::PrintToString(diagnostics(dataFolder)) << panefit->output(pid) << session.logTail();
        return pid;
    }

    std::string allDiagnostics() const { return ::testing::PrintToString(diagnostics(dataFolder)); }

    bool waitForLines(const std::string& prefix, int count)
    {
        return KWinSession::waitUntil([&] { return linesStarting(dataFolder, prefix) >= count; }, 10s);
    }

    KWinSession session;
    std::filesystem::path dataFolder;
    std::unique_ptr<e2e::PanefitProcesses> panefit;
};

TEST_F(PanefitOnKWin, RunsOnKWinAndAHotKeyMovesTheFocusedWaylandWindowOncePerPress)
{
    ASSERT_GT(session.spawn({"weston-terminal"}, KWinSession::ClientKind::wayland), 0);
    const auto uuid = session.waitForWindow("org.freedesktop.weston.wayland-terminal", 30s);
    ASSERT_TRUE(uuid) << session.logTail();
    ASSERT_TRUE(KWinSession::waitUntil(
        [&] {
            auto list = session.windows();
            return list && std::any_of(list->begin(), list->end(), [&](const WindowRecord& w) { return w.uuid == *uuid && w.active; });
        },
        10s))
        << "the terminal did not get the focus";

    const pid_t pid = startPanefit();
    const auto lines = diagnostics(dataFolder);
    EXPECT_THAT(lines, ::testing::Contains("launch: backend: KWin (Wayland session)"));
    EXPECT_THAT(lines, ::testing::Contains("hotkeys: registered 21 of 21")) << panefit->output(pid);
    EXPECT_THAT(panefit->output(pid), ::testing::Not(::testing::HasSubstr("X11 windows only"))) << "no warning on KWin";

    // The output that holds the terminal.
    const auto before = session.windowInfo(*uuid);
    ASSERT_TRUE(before);
    const auto outputs = session.outputs();
    ASSERT_EQ(outputs.size(), 2u);
    const double centre = before->x + before->width / 2;
    const OutputRecord output = centre >= outputs[1].x ? outputs[1] : outputs[0];

    // A terminal rounds its size down to whole character cells (at most 30 pixels here).
    auto expectHalf = [&](bool left, const std::string& what) {
        const auto info = session.windowInfo(*uuid);
        ASSERT_TRUE(info) << what;
        const double half = output.width / 2.0;
        EXPECT_EQ(info->x, left ? output.x : output.x + half) << what;
        EXPECT_EQ(info->y, output.y) << what;
        EXPECT_LE(info->width, half) << what;
        EXPECT_GT(info->width, half - 30) << what;
        EXPECT_LE(info->height, output.height) << what;
        EXPECT_GT(info->height, output.height - 30) << what;
    };

    ASSERT_EQ(session.pressChord({KEY_LEFTCTRL, KEY_LEFTALT, KEY_LEFTMETA}, KEY_LEFT), "");
    ASSERT_TRUE(waitForLines("move: leftHalf ", 1)) << allDiagnostics() << panefit->output(pid);
    expectHalf(true, "after Ctrl+Alt+Meta+Left");

    // Another placement after it: once it is in, the first press has been handled whole, and it
    // acted once.
    ASSERT_EQ(session.pressChord({KEY_LEFTCTRL, KEY_LEFTALT, KEY_LEFTMETA}, KEY_RIGHT), "");
    ASSERT_TRUE(waitForLines("move: rightHalf ", 1)) << allDiagnostics();
    expectHalf(false, "after Ctrl+Alt+Meta+Right");
    EXPECT_EQ(linesStarting(dataFolder, "move: leftHalf "), 1) << allDiagnostics();
    EXPECT_EQ(linesStarting(dataFolder, "move: "), 2) << allDiagnostics();
}

TEST_F(PanefitOnKWin, ACombinationAnotherProgramHoldsIsReportedRefused)
{
    testing::OtherShortcutProgram other(session.busAddress());
    ASSERT_TRUE(other.connected());
    ASSERT_EQ(other.take(ctrlAltMetaRight), std::vector<std::int32_t>{ctrlAltMetaRight});

    const pid_t pid = startPanefit();
    const auto lines = diagnostics(dataFolder);
    const auto hotKeys = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("hotkeys: "); });
    ASSERT_NE(hotKeys, lines.end());
    EXPECT_EQ(*hotKeys, "hotkeys: registered 20 of 21; refused by another program: rightHalf "
                        "Ctrl+Alt+Super+\u2192 (status -9878)")
        << panefit->output(pid);
    EXPECT_EQ(other.take(ctrlAltMetaRight), std::vector<std::int32_t>{ctrlAltMetaRight}) << "still the other program's";
}

// The names people read for the component's actions, as the desktop's shortcut settings list them.
std::vector<std::string> shortcutTitles(sd_bus* bus, const std::string& component)
{
    std::vector<std::string> titles;
    sd_bus_message* reply = nullptr;
    const std::string path = "/component/" + component;
    if (sd_bus_call_method(bus, "org.kde.kglobalaccel", path.c_str(), "org.kde.kglobalaccel.Component",
                           "allShortcutInfos", nullptr, &reply, "") < 0)
        return titles;
    if (sd_bus_message_enter_container(reply, 'a', "(ssssssaiai)") > 0) {
        while (sd_bus_message_enter_container(reply, 'r', "ssssssaiai") > 0) {
            const char* uniqueName = nullptr;
            const char* friendlyName = nullptr;
            if (sd_bus_message_read(reply, "ss", &uniqueName, &friendlyName) >= 0 && friendlyName)
                titles.emplace_back(friendlyName);
            sd_bus_message_skip(reply, "ssssaiai");
            sd_bus_message_exit_container(reply);
        }
    }
    sd_bus_message_unref(reply);
    return titles;
}

TEST_F(PanefitOnKWin, TheShortcutSettingsListEachHotKeyUnderItsPlacementsTitle)
{
    const pid_t pid = startPanefit();
    EXPECT_THAT(diagnostics(dataFolder), ::testing::Contains("hotkeys: registered 21 of 21")) << panefit->output(pid);
    const auto titles = shortcutTitles(session.bus(), "panefit");
    EXPECT_EQ(titles.size(), 21u) << ::testing::PrintToString(titles);
    EXPECT_THAT(titles, ::testing::IsSupersetOf({"Left Half", "Right Half", "Maximize"}));
    EXPECT_THAT(titles, ::testing::Each(::testing::Not(::testing::StartsWith("Hot key"))));
}

TEST_F(PanefitOnKWin, TheSettingsWindowOpensAsAWaylandWindowOfPanefit)
{
    const pid_t pid = panefit->start({"--pane", "general"}, panefitEnvironment());
    const auto uuid = session.waitForWindow(pid, 30s);
    ASSERT_TRUE(uuid) << panefit->output(pid) << session.logTail();
    const auto info = session.windowInfo(*uuid);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->desktopFile, "com.marrowkit.panefit") << "a Wayland window names its application";
    EXPECT_GE(info->width, 800);
    EXPECT_GE(info->height, 500);
    EXPECT_LE(info->width, 1280) << "it fits its output";
    EXPECT_LE(info->height, 800) << "it fits its output";

    // For people to look at: PANEFIT_KWIN_SCREENSHOTS=<folder> keeps the window and the whole
    // workspace as PNGs.
    if (const char* folder = std::getenv("PANEFIT_KWIN_SCREENSHOTS"); folder && *folder) {
        std::filesystem::create_directories(folder);
        EXPECT_EQ(session.screenshot(std::filesystem::path(folder) / "settings-window.png", *uuid), "");
        EXPECT_EQ(session.screenshot(std::filesystem::path(folder) / "workspace.png"), "");
    }
}

// A Wayland session whose compositor is not KWin: a private X server (the X11 programs' display)
// with a Wayland display named that nothing serves, and a session bus of its own without KWin.
class PanefitOnAnotherWaylandSession : public e2e::PanefitSessionTest {
protected:
    void TearDown() override
    {
        PanefitSessionTest::TearDown();
        e2e::endChild(busDaemon);
    }
    // The session bus's address; empty when dbus-daemon could not start.
    std::string startBus()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return {};
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        busDaemon = e2e::spawnProcess({"dbus-daemon", "--session", "--nofork",
                                       "--address=unix:path=" + (home.path() / "bus").string(), "--print-address=3"},
                                      env, (home.path() / "dbus.log").string(), fds[1], 3);
        ::close(fds[1]);
        return e2e::readFirstLine(fds[0], std::chrono::steady_clock::now() + 10s).value_or("");
    }

    pid_t busDaemon = -1;
};

TEST_F(PanefitOnAnotherWaylandSession, RunsOnX11AndSaysItMovesX11WindowsOnly)
{
    if (!e2e::onPath("dbus-daemon"))
        GTEST_SKIP() << "dbus-daemon is not installed";
    const std::string bus = startBus();
    ASSERT_FALSE(bus.empty());
    std::filesystem::create_directories(dataFolder);
    std::ofstream(dataFolder / "settings.json") << R"({"onboardingCompleted": true})";

    auto env = environment();
    env["DBUS_SESSION_BUS_ADDRESS"] = bus;
    env["XDG_SESSION_TYPE"] = "wayland";
    env["WAYLAND_DISPLAY"] = "panefit-no-compositor";
    const pid_t pid = panefit->start({}, env);
    ASSERT_TRUE(waitForDiagnostic(dataFolder, "hotkeys: ", 30s)) << panefit->output(pid);

    EXPECT_THAT(panefit->output(pid), ::testing::HasSubstr("panefit: Panefit can move X11 windows only in this session\n"));
    const auto lines = diagnostics(dataFolder);
    EXPECT_THAT(lines, ::testing::Contains(::testing::StartsWith("launch: backend: KWin not available on this Wayland session")));
    EXPECT_THAT(lines, ::testing::Contains("launch: backend: X11 (Panefit can move X11 windows only in this session)"));
    EXPECT_THAT(lines, ::testing::Contains("hotkeys: registered 21 of 21")) << "its hot keys work on X11";
}

} // namespace
} // namespace panefit::kwintest
