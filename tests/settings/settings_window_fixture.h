#pragma once

// A settings window over a model on the simulated desk, offscreen and on virtual time, with a
// keyboard map for key events that carry native codes. Tests read which pane was last on show
// and what the diagnostics recorded.

#include "model/model_fixture.h"
#include "platform/sim/sim_keyboard_map.h"
#include "ui/settings/settings_window.h"

#include <QApplication>
#include <QTest>

#include <memory>
#include <vector>

namespace panefit::testing {

// Nothing leaves the tests: links and reveals are counted.
class FakeDesktopServices final : public ui::DesktopServices {
public:
    void openUrl(const QUrl& url) override
    {
        ++opened;
        asked.push_back(url.toString());
    }
    void showFile(const QString& path) override
    {
        ++opened;
        asked.push_back(QStringLiteral("file ") + path);
    }
    void openOwnLink(const QString&) override { ++opened; }
    int opened = 0;
    // The pages opened and the files shown, in order.
    QStringList asked;
};

class SettingsWindowFixture : public ModelFixture {
protected:
    void SetUp() override
    {
        addLaptop();
        desktop.setTrusted(true);
        makeModel();
        forget();
    }
    void TearDown() override { window.reset(); }

    SettingsWindow& open()
    {
        window = std::make_unique<SettingsWindow>(SettingsEnvironment{
            *model, time, recorder, services, &keyboard, "0.1.0", [this](SettingsPane p) { shown.push_back(p); }, panes});
        window->setWindowTitle(QStringLiteral("Panefit Settings"));
        window->resize(1000, 720);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return *window;
    }

    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        return window->findChild<T*>(name);
    }

    // A key press as an X server delivers it: Qt's key, the held modifiers and the keycode.
    void press(int qtKey, Qt::KeyboardModifiers modifiers, std::uint32_t scanCode)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QKeyEvent event(QEvent::KeyPress, qtKey, modifiers, scanCode, 0, 0);
        QApplication::sendEvent(target, &event);
    }

    // The settings file's combination of a placement.
    std::optional<KeyCombo> shortcutOf(Placement p) const
    {
        const auto& map = model->settings().shortcuts;
        auto it = map.find(p);
        return it == map.end() ? std::nullopt : std::optional<KeyCombo>(it->second);
    }

    sim::SimKeyboardMap keyboard;
    std::shared_ptr<FakeDesktopServices> services = std::make_shared<FakeDesktopServices>();
    std::vector<SettingsPane> shown;
    // What the General, Redoza Red and About panes read of the desktop.
    PaneServices panes = [this] {
        PaneServices p;
        p.calendar = {"en_US", "Europe/Berlin"};
        p.clock = &time;
        return p;
    }();
    std::unique_ptr<SettingsWindow> window;
};

} // namespace panefit::testing
