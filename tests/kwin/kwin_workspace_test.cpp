// The KWin backend's applications and window list on a headless KWin Wayland session: a Wayland
// terminal and an Xwayland xterm are led to their desktop entries, told as launched, listed front
// to back where KWin has them, brought to the front and closed through the agent.
//
// What KWin did is checked with KWin itself (the session's probe), not through the backend.

#include "kwin/kwin_session.h"

#include "platform/kwin/kwin_desktop.h"
#include "platform/linux/poll_loop.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace panefit::kwintest {
namespace {

using namespace std::chrono_literals;

const char* const terminalClass = "org.freedesktop.weston.wayland-terminal";

class KWinWorkspaceTest : public ::testing::Test {
protected:
    virtual KWinSession::Options sessionOptions() { return {}; }

    void SetUp() override
    {
        PANEFIT_START_KWIN_OR_SKIP(m_session, sessionOptions());
        // Desktop entries are read from the session's data folder, as Panefit would in its own.
        ::setenv("XDG_DATA_HOME", m_session.dataHome().c_str(), 1);
        const auto applications = m_session.dataHome() / "applications";
        std::filesystem::create_directories(applications);
        std::ofstream(applications / (std::string(terminalClass) + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=Wayland Terminal\nExec=weston-terminal\nIcon=utilities-terminal\n";
        std::ofstream(applications / "org.example.XTerm.desktop")
            << "[Desktop Entry]\nType=Application\nName=Example XTerm\nExec=xterm\nStartupWMClass=PanefitXterm\n";

        std::string error;
        m_desktop = kwin::KWinDesktop::open(m_loop, m_loop, {m_session.busAddress(), (m_session.dir() / "agent").string()},
                                            &error);
        ASSERT_TRUE(m_desktop) << error << "\n" << m_session.logTail();
        m_loop.watch(m_desktop->fileDescriptor(), [this] { m_desktop->processPendingEvents(); });
    }
    void TearDown() override
    {
        if (m_desktop)
            m_loop.unwatch(m_desktop->fileDescriptor());
        m_desktop.reset();
    }

    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s)
    {
        return m_loop.runUntil(done, limit);
    }

    // KWin's own view of the window with this id; nothing when it is gone.
    std::optional<WindowRecord> record(const std::string& uuid)
    {
        auto all = m_session.windows();
        if (!all)
            return std::nullopt;
        for (const auto& w : *all)
            if (w.uuid == uuid)
                return w;
        return std::nullopt;
    }

    // Where the backend lists the process's first window, front first; nothing when it is not
    // listed (or there is no list).
    std::optional<std::size_t> listed(pid_t pid)
    {
        auto list = m_desktop->windowList().onScreenWindows();
        if (!list)
            return std::nullopt;
        for (std::size_t i = 0; i < list->size(); ++i)
            if ((*list)[i].ownerPid == pid)
                return i;
        return std::nullopt;
    }

    static bool has(const std::vector<RunningApp>& apps, Pid pid)
    {
        return std::any_of(apps.begin(), apps.end(), [&](const RunningApp& a) { return a.pid == pid; });
    }

    KWinSession m_session;
    os::PollLoop m_loop;
    std::unique_ptr<kwin::KWinDesktop> m_desktop;
};

TEST_F(KWinWorkspaceTest, ApplicationsAreLedToTheirEntriesListedActivatedAndClosed)
{
    auto& workspace = m_desktop->workspace();
    std::vector<RunningApp> launches, quits;
    auto onLaunch = workspace.observeLaunches([&](const RunningApp& app) { launches.push_back(app); });
    auto onQuit = workspace.observeTerminations([&](const RunningApp& app) { quits.push_back(app); });

    const pid_t terminalPid = m_session.spawn({"weston-terminal"}, KWinSession::ClientKind::wayland);
    std::vector<Element> created;
    auto onCreated =
        m_desktop->windows().observeWindowCreated(terminalPid, [&](const Element& e) { created.push_back(e); });
    auto terminal = m_session.waitForWindow(terminalClass, 30s);
    ASSERT_TRUE(terminal) << m_session.logTail();
    const pid_t xtermPid = m_session.spawn({"xterm", "-class", "PanefitXterm"}, KWinSession::ClientKind::x11);
    auto xterm = m_session.waitForWindow("PanefitXterm", 30s);
    ASSERT_TRUE(xterm) << m_session.logTail();

    ASSERT_TRUE(runUntil([&] { return has(launches, terminalPid) && has(launches, xtermPid); }));
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(m_desktop->compositorId(created[0]), *terminal);

    // The Wayland client by the desktop file it names, the X11 one by its class.
    auto terminals = workspace.runningApplications(terminalClass);
    ASSERT_EQ(terminals.size(), 1u);
    EXPECT_EQ(terminals[0].pid, terminalPid);
    EXPECT_EQ(terminals[0].name, "Wayland Terminal");
    EXPECT_EQ(terminals[0].activationPolicy, ActivationPolicy::regular);
    EXPECT_EQ(workspace.runningApplicationIcon(terminalPid), "utilities-terminal");
    auto xterms = workspace.runningApplications("org.example.XTerm");
    ASSERT_EQ(xterms.size(), 1u);
    EXPECT_EQ(xterms[0].pid, xtermPid);

    // The window list is KWin's stacking, front first, frames in the engine's space (KWin's, as
    // the first output is at its origin).
    auto stackedAbove = [&](const std::string& upper, const std::string& lower) {
        auto u = record(upper), l = record(lower);
        return u && l && u->stackingOrder > l->stackingOrder;
    };
    ASSERT_TRUE(runUntil([&] { return listed(terminalPid) && listed(xtermPid); }));
    const bool xtermOnTop = stackedAbove(*xterm, *terminal);
    EXPECT_EQ(*listed(xtermPid) < *listed(terminalPid), xtermOnTop);
    auto w = record(*terminal);
    ASSERT_TRUE(w);
    EXPECT_EQ((*m_desktop->windowList().onScreenWindows())[*listed(terminalPid)].bounds,
              (Rect{w->x, w->y, w->width, w->height}));

    // Whichever is behind comes to the front.
    const pid_t behindPid = xtermOnTop ? terminalPid : xtermPid;
    const std::string behind = xtermOnTop ? *terminal : *xterm;
    ASSERT_TRUE(workspace.activate(behindPid));
    ASSERT_TRUE(m_session.waitUntil(
        [&] {
            m_loop.runOnce(Duration::zero());
            auto r = record(behind);
            return r && r->active;
        },
        10s))
        << "KWin did not activate the window";
    ASSERT_TRUE(runUntil([&] {
        auto front = workspace.frontmostApplication();
        return front && front->pid == behindPid && listed(behindPid) == std::size_t{0};
    }));

    // Closing asks each window to close; the application ends with its last window.
    ASSERT_TRUE(workspace.terminate(terminalPid));
    ASSERT_TRUE(runUntil([&] { return has(quits, terminalPid); }));
    EXPECT_EQ(quits.back().bundleID, terminalClass);
    EXPECT_FALSE(record(*terminal));
    EXPECT_FALSE(workspace.terminate(terminalPid)) << "no window left to close";
    EXPECT_FALSE(workspace.activate(terminalPid));
    m_session.stop(xtermPid);
}

class KWinTwoDesktopsTest : public KWinWorkspaceTest {
protected:
    KWinSession::Options sessionOptions() override
    {
        KWinSession::Options options;
        options.kwinrc = "[Desktops]\nNumber=2\nRows=1\n";
        return options;
    }

    bool switchTo(int desktop)
    {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        int r = sd_bus_call_method(m_session.bus(), "org.kde.KWin", "/KWin", "org.kde.KWin", "setCurrentDesktop", &error,
                                   &reply, "i", desktop);
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        return r >= 0;
    }
};

TEST_F(KWinTwoDesktopsTest, TheWindowListHoldsTheCurrentDesktopsWindows)
{
    const pid_t pid = m_session.spawn({"xterm", "-class", "PanefitXterm"}, KWinSession::ClientKind::x11);
    ASSERT_TRUE(m_session.waitForWindow("PanefitXterm", 30s)) << m_session.logTail();
    ASSERT_TRUE(runUntil([&] { return listed(pid).has_value(); }));

    ASSERT_TRUE(switchTo(2));
    ASSERT_TRUE(runUntil([&] { return !listed(pid) && m_desktop->windowList().onScreenWindows(); }))
        << "the window on the first desktop is still listed on the second";
    // The application still runs, wherever its window is.
    EXPECT_TRUE(has(m_desktop->workspace().runningApplications(), pid));

    ASSERT_TRUE(switchTo(1));
    EXPECT_TRUE(runUntil([&] { return listed(pid).has_value(); }));
}

} // namespace
} // namespace panefit::kwintest
