#pragma once

// The harness of the end-to-end tests: a temporary home, a private X session with two monitors,
// the X11 backend connected to it and driven by a poll loop, and helpers to start test clients
// and wait on conditions with time limits.

#include "e2e/x_session.h"
#include "platform/linux/poll_loop.h"
#include "platform/x11/desktop.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace panefit::e2e {

// Root 3840 x 1200: "Left" (primary) 1920 x 1200 at (0, 0), "Right" 1920 x 1080 at (1920, 0).
std::vector<MonitorSpec> twoMonitors();
// The same arrangement with the primary on the right: "Left" 1920 x 1080, "Right" 1920 x 1200.
std::vector<MonitorSpec> primaryOnTheRight();
// One monitor, "Right" 1920 x 1200 at the root origin.
std::vector<MonitorSpec> oneMonitor();

class X11Test : public ::testing::Test {
protected:
    // Starts the session on the monitors of `monitors()`.
    void SetUp() override;
    void TearDown() override;
    virtual std::vector<MonitorSpec> monitors() const { return twoMonitors(); }
    // The root window's size: wide enough for the monitors side by side.
    virtual Size rootSize() const { return {3840, 1200}; }
    // False: the backend connects before the window manager runs (the test starts it).
    virtual bool windowManagerFirst() const { return true; }
    // The window manager of the session (one of XSession::windowManagers()); empty: none at all.
    // A test whose manager is not installed here is skipped.
    virtual std::string windowManager() const { return "openbox"; }
    // The X server; a test whose server cannot run here is skipped.
    virtual XSession::Server server() const { return XSession::Server::xvfb; }

    // Starts an e2e_test_client with `--class klass` and the extra arguments, and waits for its window.
    xcb_window_t client(const std::string& klass, const std::vector<std::string>& arguments = {},
                        pid_t* pidOut = nullptr);
    // Runs the backend's loop until `done` holds or `limit` passes.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Runs the backend's loop until the window manager has answered the writes sent to `w`.
    bool answered(xcb_window_t w);
    // Writes a desktop entry into the temporary home's applications folder; returns its path.
    std::string writeDesktopEntry(const std::string& id, const std::string& contents);

    static std::string clientProgram();

    std::unique_ptr<testing::TempHome> m_home;
    std::unique_ptr<XSession> m_session;
    std::unique_ptr<Probe> m_probe;
    os::PollLoop m_loop;
    std::unique_ptr<x11::Desktop> m_desktop;
    std::unique_ptr<ScopedEnvironment> m_environment;
};

} // namespace panefit::e2e
