// The recorder's keyboard grab on a real X server: while it records, keys that another program
// grabbed reach it; after a record, a cancel or the window's close the grab is gone.

#include "e2e/x_session.h"
#include "qt_loop_wait.h"
#include "platform/sim/virtual_time.h"
#include "platform/x11/desktop.h"
#include "support/temp_home.h"
#include "model/app_model.h"
#include "platform/sim/sim_desktop.h"
#include "ui/settings/key_capture.h"
#include "ui/settings/settings_window.h"
#include "ui/settings/recorder_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace panefit::e2e {
namespace {

class NoDesktop final : public ui::DesktopServices {
public:
    void openUrl(const QUrl&) override {}
    void showFile(const QString&) override {}
    void openOwnLink(const QString&) override {}
};

constexpr std::uint32_t XK_y = 0x79, XK_1 = 0x31, XK_Control_L = 0xffe3, XK_Alt_L = 0xffe9, XK_Shift_L = 0xffe1,
                        XK_Escape = 0xff1b;

// Runs under each of these window managers: focus and grabs are theirs to get wrong.
class RecorderGrab : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        const std::string wm = GetParam();
        // The session brings its own bus (xfwm4 reads its settings over one), home and folders.
        m_session = std::make_unique<XSession>(m_home.path() / "x", 1920, 1200,
                                               std::vector<MonitorSpec>{{"Only", 0, 0, 1920, 1200, true}}, wm == "openbox",
                                               SessionFolders::under(m_home.path(), m_home.dataHome()));
        ASSERT_EQ(m_session->error(), "");
        probe = std::make_unique<Probe>(m_session->display());
        ASSERT_TRUE(probe->ok());
        if (wm != "openbox") {
            std::vector<std::string> argv{wm};
            if (wm == "xfwm4")
                argv.push_back("--compositor=off");
            ASSERT_GT(m_session->spawn(argv, wm), 0);
            ASSERT_TRUE(probe->waitUntil([this] { return windowManagerRuns(); }, std::chrono::seconds(20))) << wm;
        }
        // The Qt application in this process joins the session, and nothing else.
        std::vector<std::string> env = m_session->environment();
        setVariable(env, "QT_QPA_PLATFORM", "xcb");
        setVariable(env, "NO_AT_BRIDGE", "1");
        m_environment = std::make_unique<ScopedEnvironment>(env);
        static int argc = 1;
        static char name[] = "settings_e2e_tests";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        std::string error;
        desktop = x11::Desktop::open(time, time, m_session->display(), &error);
        ASSERT_TRUE(desktop) << error;

        window = std::make_unique<QWidget>();
        window->setWindowTitle("Recorder");
        window->resize(300, 120);
        auto* layout = new QVBoxLayout(window.get());
        recorder = new QPushButton("record", window.get());
        layout->addWidget(recorder);
        capture = new KeyCapture(*recorder, time);
        capture->onKey = [this](const QKeyEvent& e) {
            const RecorderKey k = recorderKeys::interpret(e, &desktop->keyboardMap());
            if (k.action == RecorderKeyAction::record)
                recorded.push_back(k.combo);
            if (k.action == RecorderKeyAction::cancel)
                capture->setActive(false); // as a recorder's caller ends its recording
        };
        capture->onCancel = [this] { ++cancels; };
        window->show();
        window->activateWindow();
        ASSERT_TRUE(waitFor([this] { return QGuiApplication::focusWindow() == window->windowHandle(); }));
    }

    void TearDown() override
    {
        window.reset();
        desktop.reset();
        app.reset();
        probe.reset();
        m_session.reset();
        m_environment.reset();
    }

    // Runs Qt's loop until `done` holds or `limit` passes.
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        return runQtLoopUntil(done, limit);
    }

    // A window manager has announced itself on the root window.
    bool windowManagerRuns()
    {
        xcb_connection_t* c = probe->raw();
        const xcb_atom_t check = probe->atom("_NET_SUPPORTING_WM_CHECK");
        auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, probe->root(), check, XCB_ATOM_WINDOW, 0, 1), nullptr);
        const bool runs = r && xcb_get_property_value_length(r) == 4;
        std::free(r);
        return runs;
    }

    // Whether any client holds the keyboard grabbed: the probe's own grab is then refused.
    bool keyboardGrabbed() { return probe->keyboardGrabbed(); }

    void press(std::initializer_list<std::uint32_t> keysyms)
    {
        for (std::uint32_t k : keysyms)
            probe->key(k, true);
        for (auto it = std::rbegin(keysyms); it != std::rend(keysyms); ++it)
            probe->key(*it, false);
    }

    testing::TempHome m_home;
    std::unique_ptr<XSession> m_session;
    std::unique_ptr<ScopedEnvironment> m_environment;
    std::unique_ptr<Probe> probe;
    sim::VirtualTime time;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<x11::Desktop> desktop;
    std::unique_ptr<QWidget> window;
    QPushButton* recorder = nullptr;
    KeyCapture* capture = nullptr;
    std::vector<KeyCombo> recorded;
    int cancels = 0;
};

TEST_P(RecorderGrab, AKeyAnotherProgramGrabbedIsRecordedWhileTheGrabHolds)
{
    // Held by another program, as a launcher holds its keys (a combination no window manager
    // here binds, so none of them acts on it).
    ASSERT_TRUE(probe->grabKey(XK_y, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));

    // Not recording: the other program takes the keys.
    press({XK_Control_L, XK_Alt_L, XK_y});
    EXPECT_FALSE(waitFor([this] { return !recorded.empty(); }, std::chrono::milliseconds(400)));

    capture->setActive(true);
    EXPECT_TRUE(capture->holdsKeyboardGrab());
    EXPECT_TRUE(keyboardGrabbed());
    press({XK_Control_L, XK_Alt_L, XK_y});
    ASSERT_TRUE(waitFor([this] { return !recorded.empty(); }));
    EXPECT_EQ(recorded.front(), KeyCombo(16, KeyCombo::control | KeyCombo::option));

    // The unshifted key comes from the server's own map.
    press({XK_Control_L, XK_Shift_L, XK_1});
    ASSERT_TRUE(waitFor([this] { return recorded.size() == 2; }));
    EXPECT_EQ(recorded.back(), KeyCombo(18, KeyCombo::control | KeyCombo::shift));

    capture->setActive(false); // recorded: the caller ends the recording
    EXPECT_TRUE(waitFor([this] { return !keyboardGrabbed(); })); // once Qt has sent the release
}

TEST_P(RecorderGrab, EscapeCancelsAndReleasesTheGrab)
{
    capture->setActive(true);
    ASSERT_TRUE(keyboardGrabbed());
    press({XK_Escape});
    ASSERT_TRUE(waitFor([this] { return !capture->isActive(); }));
    EXPECT_TRUE(waitFor([this] { return !keyboardGrabbed(); }));
}

TEST_P(RecorderGrab, ClosingTheWindowReleasesTheGrabAndCancelsOnce)
{
    capture->setActive(true);
    ASSERT_TRUE(keyboardGrabbed());
    window->close();
    EXPECT_TRUE(waitFor([this] { return !keyboardGrabbed(); }));
    time.runUntilIdle();
    EXPECT_EQ(cancels, 1);
}

TEST_P(RecorderGrab, TheSettingsWindowRecordsAGrabbedCombinationAndLetsTheKeyboardGo)
{
    window->close();
    sim::SimDesktop desk(time);
    desk.addDisplay({.name = "Built-in Display", .frame = Rect{0, 0, 1512, 982}});
    const std::filesystem::path data = m_home.path() / "data";
    FlightRecorder diagnostics(data, time);
    AppModel model(SettingsStore(data, time, "UTC"), LayoutStore(data, time, "UTC"), ActivityLog(data, time),
                   ModelEnvironment{desk.services(), time, time, diagnostics, "en_US"});
    auto settings = std::make_unique<SettingsWindow>(SettingsEnvironment{
        model, time, diagnostics, std::make_shared<NoDesktop>(), &desktop->keyboardMap(), "0.1.0", {}});
    settings->resize(1000, 720);
    settings->setPane(SettingsPane::shortcuts);
    settings->show();
    settings->activateWindow();
    ASSERT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == settings->windowHandle(); }));
    ASSERT_TRUE(probe->grabKey(XK_y, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));

    auto* recorder = settings->findChild<QWidget*>("shortcuts.recorder.leftHalf");
    ASSERT_NE(recorder, nullptr);
    QTest::mouseClick(recorder, Qt::LeftButton);
    ASSERT_EQ(model.recording(), Placement::leftHalf);
    EXPECT_TRUE(keyboardGrabbed());
    press({XK_Control_L, XK_Alt_L, XK_y});
    ASSERT_TRUE(waitFor([&] { return model.settings().shortcuts.count(Placement::leftHalf) &&
                                     model.settings().shortcuts.at(Placement::leftHalf) ==
                                         KeyCombo(16, KeyCombo::control | KeyCombo::option); }));
    EXPECT_EQ(model.recording(), std::nullopt);
    EXPECT_TRUE(waitFor([this] { return !keyboardGrabbed(); }));

    QTest::mouseClick(recorder, Qt::LeftButton);
    ASSERT_TRUE(waitFor([this] { return keyboardGrabbed(); }));
    settings->close();
    EXPECT_TRUE(waitFor([this] { return !keyboardGrabbed(); }));
    time.runUntilIdle();
    EXPECT_EQ(model.recording(), std::nullopt);
    settings.reset();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, RecorderGrab, ::testing::Values("openbox", "icewm", "xfwm4"),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace panefit::e2e
