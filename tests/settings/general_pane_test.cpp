// The General pane through the settings window: the refresh that runs only while the pane is on
// show, every login-item state (the refused removal included), hand-edited values, the permission
// card and the other window managers.

#include "settings/settings_window_fixture.h"
#include "ui/kit/board_button.h"
#include "ui/kit/board_segmented.h"
#include "ui/kit/board_switch.h"
#include "ui/kit/kit_label.h"
#include "ui/settings/general/general_pane.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>

namespace panefit::testing {
namespace {

// `loginReads` serves as the measure of refreshing: the pane reads the login-item state on each
// refresh, so a test counts the reads to see whether the pane polls.
class GeneralPaneTest : public SettingsWindowFixture {
protected:
    void SetUp() override
    {
        SettingsWindowFixture::SetUp();
        // Has to be in place before `open`, because the pane reads the state as it appears. It
        // returns the field's current value, so a test can change `loginState` while the window is
        // open.
        panes.loginItemState = [this] {
            ++loginReads;
            return loginState;
        };
    }

    GeneralPane* pane() const { return window->findChild<GeneralPane*>(); }
    // Changes one value in a copy of the settings and writes the whole copy back, so the other
    // settings stay as they were.
    void setLaunchAtLogin(bool on)
    {
        Settings s = model->settings();
        s.launchAtLogin = on;
        model->setSettings(s);
    }
    // Hides the library function of the same name inside these tests: here it moves the clock by
    // whole seconds, and the polls that fall due run before it returns.
    void seconds(int n) { time.advance(std::chrono::seconds(n)); }
    QString text(const char* name) const { return find<QLabel>(QString::fromUtf8(name))->text(); }

    LoginItemState loginState = LoginItemState::enabled;
    int loginReads = 0;
};

TEST_F(GeneralPaneTest, EveryTabStopShowsItsFocusAndContainersTakeNone)
{
    open();
    QCoreApplication::processEvents();
    // Walk the window's Tab chain from the rail round to where it began.
    QWidget* first = find<QWidget>(QStringLiteral("settings.rail.general"));
    ASSERT_NE(first, nullptr);
    first->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> stops;
    // The bound ends the walk if focus never comes back to the first stop, for instance when Tab
    // gets stuck between two widgets.
    for (int i = 0; i < 60; ++i) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // The chain has closed. The empty check comes first because `front()` needs an element.
        if (!stops.empty() && focus == stops.front())
            break;
        stops.push_back(focus);
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    // Without a lower bound, a chain that closes after one or two stops would pass the checks
    // below almost unseen.
    ASSERT_GE(stops.size(), 8u);
    for (QWidget* stop : stops) {
        const std::string name = stop->objectName().toStdString() + " (" + stop->metaObject()->className() + ")";
        // A scroll area holds controls; it needs no focus of its own.
        EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(stop), nullptr) << name;
        // Focused from the keyboard it looks different from the same control without focus.
        stop->setFocus(Qt::TabFocusReason);
        // Draws the widget into an image, which is compared with a second one taken after the
        // window itself has taken the focus. Equal images mean that the control shows no sign of
        // focus.
        const QImage focused = stop->grab().toImage();
        window->setFocus(Qt::OtherFocusReason);
        const QImage plain = stop->grab().toImage();
        EXPECT_NE(focused, plain) << name;
    }
}

TEST_F(GeneralPaneTest, RefreshesWhenItAppearsThenEverySecondOnlyWhileShown)
{
    open();
    ASSERT_NE(pane(), nullptr);
    EXPECT_TRUE(pane()->isPolling());
    // How many reads opening takes is left open, as long as there is at least one. Later checks
    // count from this value.
    const int atOpen = loginReads;
    EXPECT_GE(atOpen, 1);
    seconds(3);
    // One read for each second that passed.
    EXPECT_EQ(loginReads, atOpen + 3);

    window->setPane(SettingsPane::shortcuts);
    QCoreApplication::processEvents();
    const int away = loginReads;
    seconds(10);
    // Ten seconds on another pane bring no read at all, so the poll has stopped and does not
    // merely skip its work.
    EXPECT_EQ(loginReads, away);

    window->setPane(SettingsPane::general);
    QCoreApplication::processEvents();
    // No time has passed since the return, so this extra read comes from the pane appearing and
    // not from the timer.
    EXPECT_GT(loginReads, away);
    const int back = loginReads;
    seconds(2);
    EXPECT_EQ(loginReads, back + 2);

    // Hiding the whole window stops the poll as well, even though the pane is still the chosen
    // one.
    window->hide();
    const int hidden = loginReads;
    seconds(5);
    EXPECT_EQ(loginReads, hidden);
}

// The system's state normally wins over the setting. The note is the exception: it marks a change
// that was refused, and then the user's choice stands. So `notRegistered` with the setting on
// turns it off without a note, but keeps it on with one.
TEST_F(GeneralPaneTest, EachLoginItemStateBringsTheSettingInLine)
{
    struct Row {
        const char* name;
        LoginItemState state;
        bool settingBefore;
        // True when the row starts with a refusal note in the model.
        bool note;
        bool settingAfter;
        bool approvalRow;
    };
    for (const Row& row : {
             Row{"enabled outside turns it on", LoginItemState::enabled, false, false, true, false},
             Row{"enabled keeps it on", LoginItemState::enabled, true, false, true, false},
             Row{"waiting for approval turns it on", LoginItemState::requiresApproval, false, false, true, true},
             Row{"removed outside turns it off", LoginItemState::notRegistered, true, false, false, false},
             Row{"a refused registration keeps it on", LoginItemState::notRegistered, true, true, true, false},
             Row{"a refused removal keeps it off", LoginItemState::enabled, false, true, false, false},
             Row{"an unreadable state changes nothing (on)", LoginItemState::notFound, true, false, true, false},
             Row{"an unreadable state changes nothing (off)", LoginItemState::notFound, false, false, false, false},
         }) {
        SCOPED_TRACE(row.name);
        // Closes the previous row's window first, so no open pane reacts while the next row is
        // being prepared.
        window.reset();
        model->setLoginItemNote(std::nullopt);
        // The one state that changes nothing, so the setting keeps the value the row gives it
        // until the row's own state is put in place.
        loginState = LoginItemState::notFound;
        setLaunchAtLogin(row.settingBefore);
        if (row.note)
            model->setLoginItemNote("Could not add Panefit to startup applications: denied");
        loginState = row.state;
        open();
        // Two more refreshes: the result must hold and not flip back on the next poll.
        seconds(2);
        EXPECT_EQ(model->settings().launchAtLogin, row.settingAfter);
        EXPECT_EQ(find<ui::BoardSwitch>("general.launchAtLogin")->isOn(), row.settingAfter);
        EXPECT_EQ(find<QWidget>("general.approval")->isVisibleTo(window.get()), row.approvalRow);
    }
}

TEST_F(GeneralPaneTest, ARefusedRemovalIsNotUndoneAndItsNoteShowsAsPlainText)
{
    // The shell as on a desktop that refuses: the entry stays, the note says why.
    const std::string refusal = "Could not remove Panefit from startup applications: <b>denied</b> [[⌘Q]]";
    // Replaces the handler, so it has to add to `calls` itself for the check further down.
    model->onLaunchAtLoginChanged = [this, refusal](bool on) {
        calls.push_back(on ? "launchAtLogin(true)" : "launchAtLogin(false)");
        // `loginState` stays `enabled` throughout, as the entry was not removed. Only the note
        // tells the pane that the user wanted it off.
        if (!on)
            model->setLoginItemNote(refusal);
        else
            model->setLoginItemNote(std::nullopt);
    };
    loginState = LoginItemState::enabled;
    setLaunchAtLogin(true);
    open();
    auto* toggle = find<ui::BoardSwitch>("general.launchAtLogin");
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_FALSE(model->settings().launchAtLogin);
    // Five refreshes that each see an enabled entry with the setting off. Without the note they
    // would turn the setting on again.
    seconds(5);
    EXPECT_FALSE(model->settings().launchAtLogin);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(calls.back(), "launchAtLogin(false)");

    auto* hint = find<QLabel>("general.launchAtLogin.hint");
    EXPECT_EQ(hint->text(), QString::fromStdString(refusal));
    // The refusal contains markup and shortcut brackets. As plain text they appear literally
    // instead of being rendered.
    EXPECT_EQ(hint->textFormat(), Qt::PlainText);

    // A later successful change clears the note, and the default hint returns.
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(model->settings().launchAtLogin);
    EXPECT_EQ(hint->text(), QStringLiteral("Starts Panefit when you log in, so the shortcuts work from the first window."));
}

// Fractions are cut toward zero, so 7.9 gives 7 and -7.9 gives -7. A number too large for an int
// is held at 2147483647, since converting it directly would be undefined.
TEST_F(GeneralPaneTest, ValueTextsDropFractionsAndHoldHandEditedNumbers)
{
    open();
    struct Row {
        double gap;
        const char* text;
    };
    for (const Row& row : {Row{12.0, "12 px"}, Row{7.9, "7 px"}, Row{-7.9, "-7 px"}, Row{1e300, "2147483647 px"}}) {
        Settings s = model->settings();
        s.gap = row.gap;
        // Both settings get the same number, so one row checks both texts.
        s.sizeStep = row.gap;
        model->setSettings(s);
        EXPECT_EQ(text("general.gap.value"), QString::fromUtf8(row.text));
        EXPECT_EQ(text("general.sizeStep.value"), QString::fromUtf8(row.text));
    }
}

TEST_F(GeneralPaneTest, APermissionGrantedWhileShownTurnsTheCardWithinASecond)
{
    desktop.setTrusted(false);
    bool opened = false;
    panes.openPermissionSettings = [&] { opened = true; };
    // The name is worked into the card's detail text, which is how the user learns where to go.
    panes.permissionPlace = "Window Control";
    open();
    EXPECT_EQ(text("general.permission.title"), QStringLiteral("Panefit needs control of other windows to move them"));
    EXPECT_EQ(text("general.permission.detail"),
              QStringLiteral("Turn Panefit on in Window Control. This sheet notices by itself."));
    auto* button = find<ui::BoardButton>("general.permission.open");
    ASSERT_TRUE(button->isVisibleTo(window.get()));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(opened);

    desktop.setTrusted(true);
    // One second is one refresh, which is all the card needs to notice the change; nothing else
    // tells it.
    seconds(1);
    EXPECT_EQ(text("general.permission.title"), QStringLiteral("Control of other windows granted"));
    EXPECT_EQ(text("general.permission.detail"), QStringLiteral("Every shortcut and layout is live."));
    EXPECT_FALSE(button->isVisibleTo(window.get()));
}

TEST_F(GeneralPaneTest, OtherWindowManagersAreListedWithTheirButtons)
{
    open();
    EXPECT_FALSE(find<QWidget>("general.competitors")->isVisibleTo(window.get()));

    desktop.addApplication({.bundleID = "com.knollsoft.Rectangle", .name = "Rectangle"});
    const Pid moom = desktop.addApplication({.bundleID = "com.manytricks.Moom", .name = "Moom"});
    seconds(1);
    EXPECT_TRUE(find<QWidget>("general.competitors")->isVisibleTo(window.get()));
    EXPECT_EQ(find<ui::BoardButton>("general.competitor.com.knollsoft.Rectangle.quit")->text(), QStringLiteral("Quit Rectangle"));
    EXPECT_EQ(find<ui::BoardButton>("general.competitor.com.manytricks.Moom.quit")->text(), QStringLiteral("Quit Moom"));
    // A missing button is found as null: this application has no preset to offer, unlike
    // Rectangle.
    EXPECT_EQ(find<ui::BoardButton>("general.competitor.com.manytricks.Moom.useRectangle"), nullptr);

    // The list is written every second; rows that did not change stay the same widgets.
    QWidget* row = find<QWidget>("general.competitor.com.knollsoft.Rectangle");
    // Two more refreshes. The same pointer proves that the row was kept and not rebuilt.
    seconds(2);
    EXPECT_EQ(find<QWidget>("general.competitor.com.knollsoft.Rectangle"), row);

    QTest::mouseClick(find<ui::BoardButton>("general.competitor.com.knollsoft.Rectangle.useRectangle"), Qt::LeftButton);
    EXPECT_EQ(model->matchedPreset(), ShortcutPreset::rectangle);
    // Widgets removed with `deleteLater` can still be found until their deferred delete is
    // delivered, so it is forced here before looking for the button.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(find<ui::BoardButton>("general.competitor.com.knollsoft.Rectangle.useRectangle"), nullptr);
    EXPECT_EQ(text("general.competitor.com.knollsoft.Rectangle.detail"),
              QStringLiteral("It answers the same kind of shortcuts, so two apps move one window and the last one wins."));

    // The row goes in two steps: the next refresh drops it from the list, then the deferred delete
    // removes the widget.
    desktop.quitApplication(moom);
    seconds(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(find<QWidget>("general.competitor.com.manytricks.Moom"), nullptr);
}

TEST_F(GeneralPaneTest, ChoosingTheShownAppearanceAgainSavesNothing)
{
    open();
    auto* picker = find<ui::BoardSegmented>("general.appearance");
    ASSERT_NE(picker, nullptr);
    // Drops whatever was recorded while opening, so the list holds only what the clicks cause.
    calls.clear();
    QTest::mouseClick(picker->segment(2), Qt::LeftButton);
    EXPECT_EQ(model->settings().appearance, Appearance::dark);
    EXPECT_EQ(calls, std::vector<std::string>{"appearance(dark)"});
    // Kept for comparison: a second save would change it, and the second click must leave it
    // alone.
    const auto saved = model->savedFlash();
    QTest::mouseClick(picker->segment(2), Qt::LeftButton);
    EXPECT_EQ(model->savedFlash(), saved);
    EXPECT_EQ(calls.size(), 1u);
}

} // namespace
} // namespace panefit::testing
