// The settings window's panes as the shell builds them: the login item's state reaches the
// General pane, and the About pane says why this copy does not update itself.

#include "shell_fixture.h"
#include "ui/settings/settings_window.h"
#include "ui/window_fit.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>

namespace panefit::testing {
namespace {

class SettingsPanesGlueTest : public ShellFixture {
protected:
    SettingsWindow* window() const
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* settings = qobject_cast<SettingsWindow*>(w))
                return settings;
        return nullptr;
    }
};

TEST_F(SettingsPanesGlueTest, AnEntryTheDesktopSwitchedOffTurnsTheSettingOffWhileGeneralIsShown)
{
    standardDesk();
    Settings s = finishedOnboarding();
    s.launchAtLogin = true;
    writeSettings(s);
    loginItem.state = LoginItemStatus::enabled;
    launch();
    delegate->openSettings();
    ASSERT_NE(window(), nullptr);
    EXPECT_TRUE(appModel().settings().launchAtLogin);

    loginItem.state = LoginItemStatus::disabled; // Hidden=true, as a session's startup settings write it
    time.advance(std::chrono::seconds(1));
    EXPECT_FALSE(appModel().settings().launchAtLogin);
}

TEST_F(SettingsPanesGlueTest, TheAboutPaneSaysWhyThisCopyCannotUpdate)
{
    standardDesk();
    writeSettings(finishedOnboarding());
    launch();
    appModel().setPendingPane("about");
    delegate->openSettings();
    ASSERT_NE(window(), nullptr);
    auto* line = window()->findChild<QLabel*>("about.installKind");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisibleTo(window()));
    // The test program runs from the build folder.
    EXPECT_EQ(line->text(), QStringLiteral("This copy runs from a build folder, so it cannot update itself."));
}

TEST_F(SettingsPanesGlueTest, OnADenseScreenTheWindowOpensInsideItAndEveryPaneFits)
{
    // 1920 x 1080 at twice the density, less a panel: 960 x 513 logical.
    const ui::WindowRoom room{{0, 27, 960, 513}, {4, 36, 4, 4}};
    ui::setOpeningRoomSource([room] { return room; });
    standardDesk();
    writeSettings(finishedOnboarding());
    launch();
    delegate->openSettings();
    ui::setOpeningRoomSource({});
    SettingsWindow* settings = window();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(room.available.contains(QRect(settings->pos(), settings->minimumSize().grownBy(room.frame))));
    EXPECT_TRUE(room.available.contains(QRect(settings->pos(), settings->size().grownBy(room.frame))))
        << "title bar and all";

    // At its smallest every pane's content still fits: the panes scroll, the rail and folio stay.
    settings->resize(settings->minimumSize());
    for (SettingsPane pane : settingsPane::allCases) {
        settings->setPane(pane);
        QApplication::processEvents();
        const QSize needed = settings->layout()->totalMinimumSize();
        EXPECT_LE(needed.width(), settings->width()) << settingsPane::rawValue(pane);
        EXPECT_LE(needed.height(), settings->height()) << settingsPane::rawValue(pane);
    }
}

} // namespace
} // namespace panefit::testing
