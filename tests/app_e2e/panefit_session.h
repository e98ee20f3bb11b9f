#pragma once

// The ground of the end-to-end tests of the panefit program: a private home and runtime folder,
// a private X server with openbox and its monitors, a probe connection, and the Panefit
// processes the test starts, all ended in order when the test ends.

#include "e2e/x_session.h"
#include "panefit_process.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace panefit::e2e {

class PanefitSessionTest : public ::testing::Test {
protected:
    testing::TempHome home;
    std::filesystem::path runtime = home.path() / "run";
    std::filesystem::path dataFolder = home.dataHome() / "Panefit";
    std::unique_ptr<XSession> session;
    std::unique_ptr<Probe> probe;
    std::unique_ptr<PanefitProcesses> panefit;

    // The monitors at the start: Left (1920 × 1200, primary) and Right (1920 × 1080) beside it.
    virtual std::vector<MonitorSpec> monitors() const
    {
        return {{"Left", 0, 0, 1920, 1200, true}, {"Right", 1920, 0, 1920, 1080, false}};
    }
    // The root window, room for monitors added later.
    virtual std::pair<int, int> rootSize() const { return {3840, 1200}; }
    // One of XSession::windowManagers().
    virtual std::string windowManager() const { return "openbox"; }
    // Xorg's dummy driver where the monitors must be outputs of their own (switched off by xrandr).
    virtual XSession::Server server() const { return XSession::Server::xvfb; }

    void SetUp() override
    {
        if (!XSession::installed(windowManager()))
            GTEST_SKIP() << windowManager() << " is not installed";
        if (!XSession::available(server()))
            GTEST_SKIP() << "Xorg's dummy video driver is not installed";
        const auto [width, height] = rootSize();
        session = std::make_unique<XSession>(home.path() / "x", width, height, monitors(), false,
                                             SessionFolders::under(home.path(), home.dataHome()), server());
        ASSERT_EQ(session->error(), "");
        ASSERT_EQ(session->startWindowManager(windowManager()), "");
        probe = std::make_unique<Probe>(session->display());
        ASSERT_TRUE(probe->ok());
        panefit = std::make_unique<PanefitProcesses>(home.path() / "logs");
    }
    void TearDown() override
    {
        panefit.reset(); // before the X server goes
        probe.reset();
        session.reset();
    }

    // The environment of every Panefit here and every program that starts one: the session's
    // private home, XDG and runtime folders, its bus and its display (or none), and no desktop
    // environment, so nothing reaches the machine's desktop and xdg-open takes the registered
    // entry itself. (PanefitProcesses drops whatever else ties a process to the caller's session.)
    std::map<std::string, std::string> environment(bool withDisplay = true) const
    {
        std::map<std::string, std::string> env = session->variables();
        if (!withDisplay)
            env["DISPLAY"] = "";
        return env;
    }

    // Starts an e2e test client of its own class with `geometry` and waits until it is focused;
    // its process id in `pid`.
    xcb_window_t focusedClient(const std::string& klass, const std::string& geometry, pid_t* pid = nullptr)
    {
        const pid_t started =
            session->spawn({E2E_TEST_CLIENT, "--class", klass, "--title", klass, "--geometry", geometry}, klass);
        if (pid)
            *pid = started;
        const auto window = probe->waitForWindow(klass);
        EXPECT_TRUE(window);
        if (!window)
            return 0;
        // Managers that keep a new window from taking the focus (mutter) are asked, as a pager would.
        if (!probe->waitUntil([&] { return probe->activeWindow() == window; }, std::chrono::seconds(2)))
            sendClientMessage(probe->root(), *window, "_NET_ACTIVE_WINDOW", {2, 0, 0, 0, 0},
                              XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
        EXPECT_TRUE(probe->waitUntil([&] { return probe->activeWindow() == window; }, std::chrono::seconds(10)));
        return *window;
    }
    // Presses the keys (keysyms) in order through XTest and releases them in reverse.
    void press(const std::vector<std::uint32_t>& keys)
    {
        for (std::uint32_t key : keys)
            probe->key(key, true);
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            probe->key(*it, false);
    }
    // The diagnostics lines that begin with `prefix`, and a wait for `count` of them.
    std::vector<std::string> linesStartingWith(const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const std::string& line : diagnostics(dataFolder))
            if (line.starts_with(prefix))
                out.push_back(line);
        return out;
    }
    int lines(const std::string& prefix) { return static_cast<int>(linesStartingWith(prefix).size()); }
    bool waitForLines(const std::string& prefix, int count)
    {
        return probe->waitUntil([&] { return lines(prefix) >= count; }, std::chrono::seconds(10));
    }

    // Asks the window to close as the window manager's close button does.
    void closeWindow(xcb_window_t window)
    {
        sendClientMessage(window, window, "WM_PROTOCOLS", {probe->atom("WM_DELETE_WINDOW"), XCB_CURRENT_TIME},
                          XCB_EVENT_MASK_NO_EVENT);
    }
    // Moves and resizes a window as another program does through the window manager (wmctrl -e):
    // `frame` is the outer frame's top-left corner and the client's size.
    void moveResize(xcb_window_t window, const ServerRect& frame)
    {
        constexpr std::uint32_t northWest = 1, allParts = 0xf << 8, fromAPager = 2 << 12;
        sendClientMessage(probe->root(), window, "_NET_MOVERESIZE_WINDOW",
                          {northWest | allParts | fromAPager, std::uint32_t(frame.x), std::uint32_t(frame.y),
                           std::uint32_t(frame.width), std::uint32_t(frame.height)},
                          XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    }
    // Moves the client window itself, as xdotool windowmove does (the manager is asked).
    void moveClient(xcb_window_t window, int x, int y)
    {
        const std::uint32_t at[] = {std::uint32_t(x), std::uint32_t(y)};
        xcb_configure_window(probe->raw(), window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
        xcb_flush(probe->raw());
    }
    // Asks the window manager to put a window in full screen, as its menu does.
    void makeFullScreen(xcb_window_t window)
    {
        sendClientMessage(probe->root(), window, "_NET_WM_STATE", {1, probe->atom("_NET_WM_STATE_FULLSCREEN"), 0, 1},
                          XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    }

private:
    void sendClientMessage(xcb_window_t to, xcb_window_t window, const char* type, std::array<std::uint32_t, 5> data,
                           std::uint32_t mask)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = probe->atom(type);
        std::copy(data.begin(), data.end(), event.data.data32);
        xcb_send_event(probe->raw(), 0, to, mask, reinterpret_cast<const char*>(&event));
        xcb_flush(probe->raw());
    }
};

} // namespace panefit::e2e
