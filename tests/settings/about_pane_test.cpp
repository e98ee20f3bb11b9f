// The About pane through the settings window: the version line, the update status as it changes,
// the offer with its install label and release notes, the automatic-check switch and the data
// folder.

#include "settings/settings_window_fixture.h"
#include "ui/kit/board_button.h"
#include "ui/kit/board_switch.h"
#include "ui/kit/kit_label.h"
#include "ui/kit/notice_strip.h"
#include "ui/settings/about/about_pane.h"
#include "ui/settings/symbol_icon.h"

namespace panefit::testing {
namespace {

using namespace std::chrono_literals;

class AboutPaneTest : public SettingsWindowFixture {
protected:
    // The events are processed before the test reads anything, so that work the pane change has
    // posted is done by then.
    void show()
    {
        open();
        window->setPane(SettingsPane::about);
        QCoreApplication::processEvents();
    }
    QString text(const char* name) const { return find<QLabel>(QString::fromUtf8(name))->text(); }
    // Asks whether the widget would be visible if the window were, so the answer depends on what
    // is hidden between the two and not on whether the window is on screen.
    bool shown(const char* name) const { return find<QWidget>(QString::fromUtf8(name))->isVisibleTo(window.get()); }
    // The defaults describe a copy that can update and is neither checking nor failing. The last
    // check is always one hour before the current virtual time, which the "Last check" text relies
    // on.
    UpdateStatus status(UpdateAvailability a, bool checking = false, bool failed = false, bool canUpdate = true)
    {
        UpdateStatus s;
        s.availability = std::move(a);
        s.checking = checking;
        s.failed = failed;
        s.canUpdate = canUpdate;
        s.lastChecked = time.now() - 1h;
        return s;
    }
};

TEST_F(AboutPaneTest, VersionLineNamesVersionBuildAndRevision)
{
    panes.build = "118";
    show();
    // Only the start is compared; what follows the separator is left open.
    EXPECT_TRUE(text("about.version").startsWith(QStringLiteral("v0.1.0 (118) · ")));
}

TEST_F(AboutPaneTest, TheStatusRowFollowsAChecksLife)
{
    int checks = 0;
    // Plays the part of the updater: it reports "checking" from within the click, so the new state
    // can be read right after the click without moving time.
    model->onCheckForUpdatesNow = [&] {
        ++checks;
        model->setUpdateStatus(status(UpdateAvailability::upToDate(), true));
    };
    model->setUpdateStatus(status(UpdateAvailability::upToDate()));
    show();
    auto* icon = find<SymbolIcon>("about.status.icon");
    auto* check = find<ui::BoardButton>("about.checkNow");
    EXPECT_EQ(icon->symbol(), "checkmark.circle");
    EXPECT_EQ(text("about.status.first"), QStringLiteral("v0.1.0 is up to date."));
    // An hour before the fixture's clock. The space before AM is a narrow no-break space (U+202F),
    // so an ordinary space would not match.
    EXPECT_EQ(text("about.status.second"), QStringLiteral("Last check: Today, 9:00\u202FAM"));
    EXPECT_TRUE(check->isEnabled());
    EXPECT_FALSE(shown("about.offer"));
    EXPECT_FALSE(shown("about.installKind"));

    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(icon->symbol(), "arrow.triangle.2.circlepath");
    // During a check the row no longer claims to be up to date and only names the running version,
    // although the availability passed in is still `upToDate`.
    EXPECT_EQ(text("about.status.first"), QStringLiteral("Running v0.1.0"));
    EXPECT_EQ(text("about.status.second"), QStringLiteral("Checking…"));
    EXPECT_FALSE(check->isEnabled());

    // A failed check that still carries a known version: the row reports the failure, and the
    // offer stays visible beside it.
    model->setUpdateStatus(status(UpdateAvailability::available("2.4"), false, true));
    EXPECT_EQ(text("about.status.first"), QStringLiteral("Running v0.1.0"));
    EXPECT_EQ(text("about.status.second"), QStringLiteral("The update server could not be reached."));
    EXPECT_TRUE(shown("about.offer"));
}

TEST_F(AboutPaneTest, AnOfferShowsItsVersionUncapitalisedAndItsReleaseNotes)
{
    int installs = 0;
    model->onInstallUpdate = [&] { ++installs; };
    model->setUpdateStatus(status(UpdateAvailability::available("2.4")));
    show();
    EXPECT_EQ(text("about.offer.text"), QStringLiteral("v2.4 is available."));
    auto* install = find<ui::BoardButton>("about.offer.install");
    EXPECT_EQ(install->text(), QStringLiteral("Install"));
    // The version is kept apart from the label, so a change of case in the label cannot turn
    // "v2.4" into "V2.4". The accessible name joins both parts again.
    EXPECT_EQ(install->verbatimTail(), QStringLiteral("v2.4"));
    EXPECT_EQ(install->accessibleName(), QStringLiteral("Install v2.4"));
    QTest::mouseClick(install, Qt::LeftButton);
    EXPECT_EQ(installs, 1);

    QTest::mouseClick(find<QAbstractButton>("about.offer.releaseNotes"), Qt::LeftButton);
    // Comparing the whole list also proves that the install click before it opened no page.
    EXPECT_EQ(services->asked, QStringList{"https://panefit.marrowkit.com/release-notes/Panefit-2.4.html"});

    // A version that would reach another path has no release-notes link.
    model->setUpdateStatus(status(UpdateAvailability::available("2.5/../../account?delete=1")));
    EXPECT_FALSE(shown("about.offer.releaseNotes"));
    EXPECT_TRUE(shown("about.offer.install"));
}

TEST_F(AboutPaneTest, ACopyThatCannotUpdateSaysWhyAndCannotCheck)
{
    panes.installKind = "This copy runs from a build folder, so it cannot update itself.";
    // Nothing known, not checking, not failed, and unable to update. The last flag alone is what
    // disables the check button and hides the automatic switch.
    model->setUpdateStatus(status(UpdateAvailability::unknown(), false, false, false));
    show();
    EXPECT_TRUE(shown("about.installKind"));
    EXPECT_EQ(text("about.installKind"), QStringLiteral("This copy runs from a build folder, so it cannot update itself."));
    EXPECT_FALSE(find<QWidget>("about.checkNow")->isEnabled());
    EXPECT_FALSE(shown("about.automatic"));

    // An offer (a preview) never offers Install here: it links to where the version is.
    int installs = 0;
    model->onInstallUpdate = [&] { ++installs; };
    model->setUpdateStatus(status(UpdateAvailability::available("2.0"), false, false, false));
    EXPECT_TRUE(shown("about.offer"));
    EXPECT_EQ(text("about.offer.text"), QStringLiteral("v2.0 is available."));
    EXPECT_FALSE(shown("about.offer.install"));
    // Stops the test here if the link is hidden, because the click below is meant for it.
    ASSERT_TRUE(shown("about.offer.place"));
    EXPECT_TRUE(shown("about.installKind"));
    QTest::mouseClick(find<QAbstractButton>("about.offer.place"), Qt::LeftButton);
    EXPECT_EQ(services->asked, QStringList{"https://panefit.marrowkit.com/"});
    // Following the link must not start an installation.
    EXPECT_EQ(installs, 0);
    // The same version with `canUpdate` back at true: the two buttons change places, so just one
    // of them shows at a time.
    model->setUpdateStatus(status(UpdateAvailability::available("2.0")));
    EXPECT_TRUE(shown("about.offer.install"));
    EXPECT_FALSE(shown("about.offer.place"));
}

TEST_F(AboutPaneTest, TheAutomaticCheckSwitchShowsAndWritesTheModel)
{
    // Set before the pane opens, so the switch has to read its first position from the model.
    model->setAutomaticUpdateChecks(true);
    show();
    ASSERT_TRUE(shown("about.automatic"));
    auto* toggle = find<ui::BoardSwitch>("about.automatic.switch");
    EXPECT_TRUE(toggle->isOn());
    QTest::mouseClick(toggle, Qt::LeftButton);
    // Compared as an optional, so a setting that was never written does not pass for one that was
    // switched off.
    EXPECT_EQ(model->automaticUpdateChecks(), std::optional<bool>(false));
}

TEST_F(AboutPaneTest, TheDataFolderIsWrittenFromHomeAndShownInFiles)
{
    show();
    const QString folder = QString::fromStdString(model->store().directory().string());
    // The tests' data folder is $HOME/data/Panefit.
    ASSERT_TRUE(folder.startsWith(QString::fromLocal8Bit(qgetenv("HOME")) + QLatin1Char('/')));
    // Cuts the home prefix off and puts "~" in its place: with a home of /tmp/h, the folder
    // /tmp/h/data/Panefit reads ~/data/Panefit.
    EXPECT_EQ(text("about.path"), QStringLiteral("~") + folder.mid(qgetenv("HOME").size()));
    EXPECT_FALSE(text("about.path").contains(QString::fromLocal8Bit(qgetenv("HOME"))));
    QTest::mouseClick(find<QAbstractButton>("about.showInFiles"), Qt::LeftButton);
    // The shortened path is for reading only; the file manager is given the full one. The "file "
    // prefix tells such a request from a web page in the recorded list.
    EXPECT_EQ(services->asked, QStringList{QStringLiteral("file ") + folder});
}

} // namespace
} // namespace panefit::testing
