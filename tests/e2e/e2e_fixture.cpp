/*
 * Builds and dismantles the surroundings of one test. SetUp goes from the temporary home to the X
 * session, the window manager, the probe and finally the backend, each step needing the ones
 * before it. The backend's events are handled only while m_loop runs, so helpers that wait for the
 * backend go through runUntil, whereas client waits through the probe.
 */
#include "e2e/e2e_fixture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace panefit::e2e {

std::vector<MonitorSpec> twoMonitors()
{
    return {{"Left", 0, 0, 1920, 1200, true}, {"Right", 1920, 0, 1920, 1080, false}};
}

std::vector<MonitorSpec> primaryOnTheRight()
{
    return {{"Left", 0, 0, 1920, 1080, false}, {"Right", 1920, 0, 1920, 1200, true}};
}

std::vector<MonitorSpec> oneMonitor() { return {{"Right", 0, 0, 1920, 1200, true}}; }

std::string X11Test::clientProgram() { return E2E_TEST_CLIENT; }

void X11Test::SetUp()
{
    const std::string manager = windowManager();
    // Both skips come before anything is created. GTEST_SKIP returns from SetUp, but TearDown
    // still runs, with every pointer null.
    if (!manager.empty() && !XSession::installed(manager)) {
        GTEST_SKIP() << manager << " is not installed";
    }
    if (!XSession::available(server())) {
        GTEST_SKIP() << "Xorg's dummy video driver is not installed";
    }
    m_home = std::make_unique<testing::TempHome>();
    m_session = std::make_unique<XSession>(m_home->path() / "x", int(rootSize().width), int(rootSize().height),
                                           monitors(), false, SessionFolders::under(m_home->path(), m_home->dataHome()),
                                           server());
    ASSERT_EQ(m_session->error(), "");
    if (!manager.empty() && windowManagerFirst()) {
        ASSERT_EQ(m_session->startWindowManager(manager), "");
    }
    m_probe = std::make_unique<Probe>(m_session->display());
    ASSERT_TRUE(m_probe->ok());
    std::string error;
    // Programs the backend launches join this session, and nothing else.
    m_environment = std::make_unique<ScopedEnvironment>(m_session->environment());
    m_desktop = x11::Desktop::open(m_loop, m_loop, m_session->display(), &error);
    ASSERT_TRUE(m_desktop) << error;
    // The callback uses m_desktop, so TearDown must unwatch the descriptor before it destroys the
    // desktop.
    m_loop.watch(m_desktop->fileDescriptor(), [this] { m_desktop->processPendingEvents(); });
}

void X11Test::TearDown()
{
    if (m_desktop)
        m_loop.unwatch(m_desktop->fileDescriptor());
    // The backend and the probe go before the session whose display they use, and the home goes
    // last because the session's work folder lies in it.
    m_desktop.reset();
    m_probe.reset();
    m_session.reset();
    m_environment.reset();
    m_home.reset();
}

xcb_window_t X11Test::client(const std::string& klass, const std::vector<std::string>& arguments, pid_t* pidOut)
{
    std::vector<std::string> argv{clientProgram(), "--class", klass};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    pid_t pid = m_session->spawn(argv, klass);
    // An ASSERT cannot be used in a function that returns a value, so a failure is recorded and
    // the caller gets 0 as the window.
    EXPECT_GT(pid, 0);
    if (pidOut)
        *pidOut = pid;
    auto w = m_probe->waitForWindow(klass);
    if (!w) {
        // The class is also the name given to spawn, which is why the log is looked for under it.
        std::ifstream log(m_session->workDir() / (klass + ".log"));
        std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        ADD_FAILURE() << "no window of class " << klass << "; its output: " << text;
    }
    return w.value_or(0);
}

bool X11Test::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    return m_loop.runUntil(done, limit);
}

bool X11Test::answered(xcb_window_t w)
{
    return runUntil([&] { return !m_desktop->windows().writesPending(Element{w}); });
}

std::string X11Test::writeDesktopEntry(const std::string& id, const std::string& contents)
{
    auto folder = m_home->dataHome() / "applications";
    std::filesystem::create_directories(folder);
    auto path = folder / (id + ".desktop");
    // The temporary stream is closed at the end of this statement, so the entry is written out
    // before its path is returned.
    std::ofstream(path) << contents;
    return path.string();
}

} // namespace panefit::e2e
