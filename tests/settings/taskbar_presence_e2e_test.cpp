// Taskbar presence on a real X server under openbox: while Panefit stays out of the taskbar, a
// shown window of its carries the skip-taskbar and skip-pager states that taskbars and pagers
// read; they go when the setting turns on and come back when it turns off, and outlive a hide.
// The active window keeps its keyboard through each change: it stays Qt's active window with the
// control that had the focus, so keys go on acting in it.

#include "app/qt_taskbar_presence.h"
#include "e2e/x_session.h"
#include "qt_loop_wait.h"
#include "support/temp_home.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace panefit::e2e {
namespace {

class TaskbarPresenceOnX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home.path() / "no-bus").string()).c_str(), 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        session = std::make_unique<XSession>(home.path() / "x", 1280, 800,
                                             std::vector<MonitorSpec>{{"Only", 0, 0, 1280, 800, true}}, true);
        ASSERT_EQ(session->error(), "");
        probe = std::make_unique<Probe>(session->display());
        ASSERT_TRUE(probe->ok());
        setenv("DISPLAY", session->display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char name[] = "settings_e2e_tests";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override
    {
        app.reset();
        probe.reset();
        session.reset();
    }

    // Which of the two states the window carries now, as the window manager keeps them.
    int skips(const QWidget& window)
    {
        const std::vector<std::string> states = probe->states(static_cast<xcb_window_t>(window.winId()));
        return int(std::count(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR")) +
               int(std::count(states.begin(), states.end(), "_NET_WM_STATE_SKIP_PAGER"));
    }
    bool mapped(const QWidget& window)
    {
        xcb_connection_t* c = probe->raw();
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> a(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, static_cast<xcb_window_t>(window.winId())),
                                            nullptr),
            &std::free);
        return a && a->map_state != XCB_MAP_STATE_UNMAPPED;
    }
    bool waitFor(const std::function<bool()>& done) { return runQtLoopUntil(done); }

    testing::TempHome home;
    std::unique_ptr<XSession> session;
    std::unique_ptr<Probe> probe;
    std::unique_ptr<QApplication> app;
};

TEST_F(TaskbarPresenceOnX11, TheShownWindowCarriesBothSkipStatesExactlyWhileOff)
{
    QtTaskbarPresence presence(false);
    QWidget window;
    window.setWindowTitle("Settings");
    window.resize(400, 300);
    presence.setShown(presence.isShown()); // as whoever makes a window does before showing it
    window.show();
    EXPECT_TRUE(waitFor([&] { return window.isVisible() && skips(window) == 2; })) << "off at the start";

    presence.setShown(true);
    EXPECT_TRUE(waitFor([&] { return window.isVisible() && skips(window) == 0; })) << "turned on";
    presence.setShown(false);
    EXPECT_TRUE(waitFor([&] { return window.isVisible() && skips(window) == 2; })) << "turned off again";

    // A window manager may forget a hidden window's states; showing it again brings them back.
    window.hide();
    ASSERT_TRUE(waitFor([&] { return !mapped(window); }));
    window.show();
    EXPECT_TRUE(waitFor([&] { return skips(window) == 2; })) << "shown again";
}

TEST_F(TaskbarPresenceOnX11, TheActiveWindowKeepsItsFocusedControlThroughEachChange)
{
    QtTaskbarPresence presence(true);
    QWidget window;
    window.setWindowTitle("Settings");
    window.resize(400, 300);
    new QPushButton("First", &window);
    // The switch as a person works it: Space on the focused control changes the setting.
    auto* toggle = new QPushButton("Show in the taskbar", &window);
    toggle->move(0, 40);
    QObject::connect(toggle, &QPushButton::clicked, [&] { presence.setShown(!presence.isShown()); });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &window; }));
    toggle->setFocus();

    for (const bool shown : {false, true}) {
        probe->key(0x20, true); // Space
        probe->key(0x20, false);
        // The window manager has the window back and gives it the keyboard; Qt agrees.
        EXPECT_TRUE(waitFor([&] {
            return skips(window) == (shown ? 0 : 2) && probe->inputFocus() == static_cast<xcb_window_t>(window.winId()) &&
                   QApplication::activeWindow() == &window && QApplication::focusWidget() == toggle;
        })) << (shown ? "turned on" : "turned off") << ": active " << QApplication::activeWindow() << ", focus "
            << QApplication::focusWidget() << ", skips " << skips(window) << ", input focus " << probe->inputFocus()
            << " (the window " << window.winId() << ")";
    }
}

} // namespace
} // namespace panefit::e2e
