// The KWin test session itself: outputs, clients of both kinds seen independently, keys through
// fake input, and a clean end.

#include "kwin/kwin_session.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <linux/input-event-codes.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

namespace panefit::kwintest {
namespace {

using namespace std::chrono_literals;

// A file that is missing or cannot be opened gives an empty string, not an error; ended() and
// lockHolder() both count on that.
std::string contents(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whether a process has ended: gone, or a zombie that nobody has collected yet.
bool ended(pid_t pid)
{
    // The stat line reads "412 (name) Z 1 ...", and the name may itself hold spaces or
    // parentheses, so the state is looked for after the last ')'. A process that is gone has no
    // stat file, which leaves the string empty.
    std::string stat = contents("/proc/" + std::to_string(pid) + "/stat");
    auto close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && stat.compare(close, 3, ") Z") == 0);
}

// The process that holds an X display's lock file; 0 when none does.
pid_t lockHolder(const std::string& display)
{
    // The display must have its leading colon: ":1" becomes "1" and leads to /tmp/.X1-lock.
    std::istringstream lock(contents("/tmp/.X" + display.substr(1) + "-lock"));
    pid_t pid = 0;
    // The number in the lock is padded with blanks, which the extraction skips; with no lock file
    // nothing is read and pid stays 0.
    lock >> pid;
    return pid;
}

// Default arguments do not carry over to a function pointer, so each call through it names its
// time limit.
constexpr auto waitFor = &KWinSession::waitUntil;

TEST(KWinSession, OutputsSideBySideAndEverythingEndsWithTheSession)
{
    // Declared outside the block below so that they outlast the session: its destructor has run by
    // the time they are checked.
    pid_t kwin = -1;
    std::filesystem::path dir;
    std::string display;
    {
        KWinSession session;
        KWinSession::Options options;
        options.outputs = 3;
        options.width = 1024;
        options.height = 768;
        options.kwinrc = "[Desktops]\nNumber=3\nRows=1\n";
        PANEFIT_START_KWIN_OR_SKIP(session, options);
        auto outputs = session.outputs();
        ASSERT_EQ(outputs.size(), 3u) << session.supportInformation();
        for (int i = 0; i < 3; ++i) {
            // With three outputs 1024 wide, the left edges are expected at 0, 1024 and 2048.
            EXPECT_EQ(outputs[i].name, "Virtual-" + std::to_string(i));
            EXPECT_EQ(outputs[i].x, 1024 * i);
            EXPECT_EQ(outputs[i].y, 0);
            EXPECT_EQ(outputs[i].width, 1024);
            EXPECT_EQ(outputs[i].height, 768);
        }
        // rfind from position 0 is a prefix test: the bus socket has to lie in the session's own
        // folder.
        EXPECT_EQ(session.busAddress().rfind("unix:path=" + session.dir().string(), 0), 0u) << session.busAddress();
        EXPECT_FALSE(session.x11Display().empty());
        std::uint32_t desktops = 0;
        EXPECT_GE(sd_bus_get_property_trivial(session.bus(), "org.kde.KWin", "/VirtualDesktopManager",
                                              "org.kde.KWin.VirtualDesktopManager", "count", nullptr, 'u', &desktops),
                  0);
        EXPECT_EQ(desktops, 3u) << "the kwinrc given was not read";
        kwin = session.kwinPid();
        dir = session.dir();
        display = session.x11Display();
        // Without this the lock check after the session would prove nothing, as it would also pass
        // if KWin had never held the lock.
        ASSERT_EQ(lockHolder(display), kwin);
    }
    EXPECT_TRUE(ended(kwin)) << "KWin outlived its session";
    EXPECT_FALSE(std::filesystem::exists(dir));
    // Another session may have taken the display number since.
    EXPECT_NE(lockHolder(display), kwin) << "the session's X display " << display << " is still held";
}

// A test killed over its time leaves no KWin, Xwayland or bus running.
TEST(KWinSession, EndsWhenTheTestProcessIsKilled)
{
    // Asked before the fork, since a skip recorded in the child would not reach the result of this
    // process.
    if (std::string missing = KWinSession::missingPrerequisite(); !missing.empty())
        GTEST_SKIP() << missing;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Sent through the pipe as raw bytes, so the folder is a character array: a string or path
    // would carry pointers that mean nothing in the parent.
    struct Started {
        pid_t pids[2] = {-1, -1}; // KWin, the bus
        char dir[64] = {};
    };
    pid_t test = fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        close(fds[0]);
        KWinSession session;
        Started started;
        // When the session does not come up the pids stay -1 and are sent all the same, so the
        // parent fails with a message instead of waiting.
        if (session.start().up()) {
            started.pids[0] = session.kwinPid();
            started.pids[1] = session.busDaemonPid();
            std::snprintf(started.dir, sizeof started.dir, "%s", session.dir().c_str());
        }
        if (write(fds[1], &started, sizeof started) != sizeof started)
            _exit(1);
        // Keeps the session alive, its destructor not run, until the parent's kill arrives.
        pause();
        _exit(0);
    }
    // The parent's own copy of the write end would keep the pipe open, and the read below could
    // then block even after the child had died.
    close(fds[1]);
    Started started;
    ASSERT_EQ(read(fds[0], &started, sizeof started), static_cast<ssize_t>(sizeof started));
    close(fds[0]);
    // SIGKILL cannot be caught, so neither destructors nor handlers run in the child; KWin and the
    // bus have to end without its help.
    kill(test, SIGKILL);
    int status = 0;
    waitpid(test, &status, 0);
    ASSERT_GT(started.pids[0], 0) << "the session in the child did not come up";
    for (pid_t pid : started.pids)
        EXPECT_TRUE(waitFor([&] { return ended(pid); }, 10s)) << pid << " outlived the killed test";
    std::error_code ignored;
    std::filesystem::remove_all(started.dir, ignored); // the killed session could not
}

TEST(KWinSession, ListsWaylandAndXwaylandClientsWithTheirFrames)
{
    KWinSession session;
    PANEFIT_START_KWIN_OR_SKIP(session);
    pid_t terminal = session.spawn({"weston-terminal"}, KWinSession::ClientKind::wayland);
    pid_t xterm = session.spawn({"xterm", "-class", "PanefitProbeXterm", "-T", "probe xterm"},
                                KWinSession::ClientKind::x11);
    ASSERT_GT(terminal, 0);
    ASSERT_GT(xterm, 0);

    auto waylandWindow = session.waitForWindow(terminal);
    auto xWindow = session.waitForWindow("PanefitProbeXterm");
    ASSERT_TRUE(waylandWindow) << session.logTail();
    ASSERT_TRUE(xWindow) << session.logTail();
    // The window is already there, so no waiting time is needed: looking by pid must find the same
    // one as looking by class.
    EXPECT_EQ(session.waitForWindow(xterm, 0ms), xWindow);

    auto list = session.windows();
    ASSERT_TRUE(list);
    // The list and the single-window query are compared field by field, once for the Wayland
    // client and once for the X11 one.
    for (const auto& uuid : {*waylandWindow, *xWindow}) {
        auto listed = std::find_if(list->begin(), list->end(), [&](const WindowRecord& w) { return w.uuid == uuid; });
        ASSERT_NE(listed, list->end());
        auto info = session.windowInfo(uuid);
        ASSERT_TRUE(info) << uuid;
        EXPECT_EQ(info->uuid, uuid);
        EXPECT_EQ(info->resourceClass, listed->resourceClass);
        EXPECT_EQ(info->caption, listed->caption);
        EXPECT_EQ(info->x, listed->x);
        EXPECT_EQ(info->y, listed->y);
        EXPECT_EQ(info->width, listed->width);
        EXPECT_EQ(info->height, listed->height);
        EXPECT_GT(info->width, 100);
        EXPECT_GT(info->height, 100);
        EXPECT_FALSE(info->minimized);
        EXPECT_FALSE(info->fullscreen);
        EXPECT_TRUE(listed->normal);
        EXPECT_FALSE(listed->minimized);
    }
    EXPECT_EQ(session.windowInfo(*xWindow)->caption, "probe xterm");
    // KWin reports the X11 class in lower case, though waitForWindow was given it in mixed case.
    EXPECT_EQ(session.windowInfo(*xWindow)->resourceClass, "panefitprobexterm");
    EXPECT_FALSE(session.windowInfo("{00000000-0000-0000-0000-000000000000}"));
    // The probes leave no script behind.
    EXPECT_FALSE(session.isScriptLoaded("panefit-test-probe-1"));
    EXPECT_FALSE(session.unloadScript("panefit-test-probe-1"));

    // A window that closes leaves the list.
    session.stop(xterm);
    EXPECT_TRUE(waitFor(
        [&] {
            auto now = session.windows();
            // A failed query gives no list and counts as not yet, so it is never mistaken for the
            // window having closed.
            return now && std::none_of(now->begin(), now->end(), [&](const WindowRecord& w) { return w.uuid == *xWindow; });
        },
        10s));
}

TEST(KWinSession, FakeInputReachesTheFocusedClient)
{
    KWinSession session;
    PANEFIT_START_KWIN_OR_SKIP(session);
    const std::filesystem::path typed = session.dir() / "typed.txt";
    // The shell's read returns at the end of a line, so the file appears only after the newline
    // typed last.
    pid_t xterm = session.spawn({"xterm", "-class", "PanefitReader", "-e", "sh", "-c", "read l; echo \"$l\" > " + typed.string()},
                                KWinSession::ClientKind::x11);
    ASSERT_GT(xterm, 0);
    auto window = session.waitForWindow("PanefitReader");
    ASSERT_TRUE(window) << session.logTail();
    // Keys go to the active window: wait until KWin has activated the new one.
    ASSERT_TRUE(waitFor(
        [&] {
            auto list = session.windows();
            return list && std::any_of(list->begin(), list->end(), [&](const WindowRecord& w) { return w.uuid == *window && w.active; });
        },
        5s));

    // A chord, text, and a modifier held down across calls.
    ASSERT_EQ(session.pressChord({KEY_LEFTSHIFT}, KEY_P), "");
    ASSERT_EQ(session.typeText("anefit 42-"), "");
    // The right Shift stays down while typeText sends "ok", which therefore arrives as "OK"; after
    // the release, "x" is lower case again.
    ASSERT_EQ(session.holdChord({}, KEY_RIGHTSHIFT), "");
    ASSERT_EQ(session.typeText("ok"), "");
    ASSERT_EQ(session.releaseChord({}, KEY_RIGHTSHIFT), "");
    ASSERT_EQ(session.typeText("x\n"), "");
    // The file may be absent or still empty at first, so the whole line is polled for: "P",
    // "anefit 42-", "OK", "x" and the newline.
    EXPECT_TRUE(waitFor([&] { return contents(typed) == "Panefit 42-OKx\n"; }, 10s)) << "typed: '" << contents(typed) << "'";
    // A character typeText cannot type must be answered with a message, where the successful calls
    // above return an empty string.
    EXPECT_NE(session.typeText("€"), "");
}

} // namespace
} // namespace panefit::kwintest
