// The settings window's own behaviour: panes asked for from outside, pane changes, the saved
// stamp on virtual time, Escape, notices and the status foot, closing in full screen.

#include "settings_window_fixture.h"

#include "support/tab_walk.h"

#include "ui/kit/board_button.h"
#include "ui/kit/kit_label.h"
#include "ui/kit/notice_strip.h"
#include "ui/kit/pane_head.h"
#include "ui/kit/scroll_into_view.h"
#include "ui/settings/page_guide.h"
#include "ui/settings/settings_rail.h"
#include "ui/settings/shortcut_recorder.h"
#include "ui/settings/steal_sheet.h"

#include <QAction>

#include <gmock/gmock.h>

#include <functional>
#include <set>

namespace panefit::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives a live settings window through the model, the rail and the keyboard, then checks both
// what the window shows and what the model holds. Tests open the window first, except where
// something must already wait in the model, such as a pending pane or a new layout. Requests made
// on the model are expected to reach the window without further help. Deferred work needs
// time.runUntilIdle(), timed work time.advance() and layout changes processEvents() before the
// outcome can be read. Later steps of a test may rest on the shortcut map that earlier steps left.
class SettingsWindowTest : public SettingsWindowFixture {
protected:
    // Raises the gap by one so that the saved settings differ from the current ones and a repeated
    // call is a change of its own. setSettings takes a whole Settings, so the other values go back
    // as they were.
    void saveAChange()
    {
        Settings s = model->settings();
        s.gap += 1;
        model->setSettings(s);
    }
};

TEST_F(SettingsWindowTest, OpensOnGeneralAndRemembersIt)
{
    open();
    EXPECT_EQ(window->pane(), SettingsPane::general);
    // The callback reports the pane the window opens on too, exactly once.
    EXPECT_THAT(shown, ElementsAre(SettingsPane::general));
    EXPECT_TRUE(window->rail()->row(SettingsPane::general)->isSelected());
    EXPECT_EQ(window->rail()->statusText(), "Ready");
    EXPECT_EQ(find<QLabel>("settings.version")->text(), "v0.1.0");
}

TEST_F(SettingsWindowTest, APendingPaneIsServedOnlyWhenItIsExactlyARawValue)
{
    // Set before the window exists, so no change reaches it: the window has to look for a waiting
    // pane as it opens.
    model->setPendingPane("layouts");
    open();
    EXPECT_EQ(window->pane(), SettingsPane::layouts);
    // Serving a request clears it; left in place, it would send the next window to the same pane.
    EXPECT_EQ(model->pendingPane(), std::nullopt);
    EXPECT_EQ(shown.back(), SettingsPane::layouts);

    model->setPendingPane("About"); // a title, not a raw value: left for whoever understands it
    EXPECT_EQ(window->pane(), SettingsPane::layouts);
    EXPECT_EQ(model->pendingPane(), "About");

    // Help and a recording are started first so that serving the request has something to end: it
    // must do what a pane change does, not merely swap the view.
    window->showHelp();
    model->setRecording(Placement::leftHalf);
    model->setPendingPane("about");
    EXPECT_EQ(window->pane(), SettingsPane::about);
    EXPECT_FALSE(window->isShowingHelp());
    EXPECT_EQ(model->recording(), std::nullopt);
    EXPECT_EQ(model->pendingPane(), std::nullopt);
    EXPECT_EQ(window->head()->title()->text(), "ABOUT");
}

TEST_F(SettingsWindowTest, ARailClickChangesPaneAndBuildsItsViewAnew)
{
    open();
    // The selected row: nothing changes, a recording goes on (one that no recorder on show owns,
    // since a recorder ends its own at any click elsewhere).
    model->setRecording(Placement::leftHalf);
    // A QPointer turns null when its widget is destroyed, so it tells a kept view from a rebuilt
    // one where a plain pointer would dangle.
    QPointer<QWidget> general = window->detail();
    QTest::mouseClick(window->rail()->row(SettingsPane::general), Qt::LeftButton);
    // Runs what the click deferred; a cancel still waiting would escape the checks below.
    time.runUntilIdle();
    EXPECT_EQ(window->detail(), general.data());
    EXPECT_EQ(model->recording(), Placement::leftHalf);

    window->setPane(SettingsPane::shortcuts);
    QPointer<QWidget> before = window->detail();
    // Started after the pane change, which would have ended it.
    model->setRecording(Placement::leftHalf);

    QTest::mouseClick(window->rail()->row(SettingsPane::tremorLog), Qt::LeftButton);
    EXPECT_EQ(window->pane(), SettingsPane::tremorLog);
    EXPECT_EQ(model->recording(), std::nullopt);
    EXPECT_TRUE(window->rail()->row(SettingsPane::tremorLog)->isSelected());
    EXPECT_FALSE(window->rail()->row(SettingsPane::shortcuts)->isSelected());
    EXPECT_EQ(window->head()->title()->text(), "REDOZA RED");
    EXPECT_EQ(find<QLabel>("settings.folio.subtitle")->text(), "Review recent moves and the reasons a window refused one.");

    QTest::mouseClick(window->rail()->row(SettingsPane::shortcuts), Qt::LeftButton);
    // The old view goes by a deferred delete, which ordinary event processing does not carry out
    // outside an event loop. Without sending those events by hand the pointer would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(before.isNull()); // the Shortcuts view was built anew
    // Four entries for the opening and three changes: the click on the already selected General
    // row added none.
    EXPECT_THAT(shown, ElementsAre(SettingsPane::general, SettingsPane::shortcuts, SettingsPane::tremorLog,
                                   SettingsPane::shortcuts));
    EXPECT_EQ(window->detail()->objectName(), "shortcuts.pane");
}

// On virtual time the first save comes at 0 and the second at 1.0. The stamp must still show at
// 1.39 and be gone at 1.40, the end of the first flash. Had the second save restarted it, it would
// last until 2.40.
TEST_F(SettingsWindowTest, EachSaveFlashesTheStampFor1Point4Seconds)
{
    open();
    EXPECT_FALSE(window->isSaved());
    saveAChange();
    EXPECT_TRUE(window->isSaved());
    EXPECT_TRUE(window->head()->stamp()->isShowing());
    time.advance(seconds(1.0));
    saveAChange(); // a second save neither extends nor restarts the first one's fall
    time.advance(seconds(0.39));
    EXPECT_TRUE(window->isSaved());
    time.advance(seconds(0.01));
    EXPECT_FALSE(window->isSaved());
    EXPECT_FALSE(window->head()->stamp()->isShowing());
    // Goes on to 2.40, when a timer started by the second save would run out, to see that the
    // stamp has not come back.
    time.advance(seconds(1.0));
    EXPECT_FALSE(window->isSaved());
}

// Each Escape takes away one layer, and the window closes when none is left. The visibility checks
// in between catch a key that is handled twice.
TEST_F(SettingsWindowTest, EscapeClosesTheSheetThenEndsTheRecordingThenClosesTheWindow)
{
    open();
    window->setPane(SettingsPane::shortcuts);

    window->showHelp();
    // Sent to the focus widget, as a real key would be, so this also needs the sheet to have taken
    // the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(window->isShowingHelp());
    EXPECT_TRUE(window->isVisible());

    // Left Half holds this combination in the default map, so giving it to Right Half raises the
    // question instead of moving it.
    model->assign(shortcutOf(Placement::leftHalf), ShortcutOwner::placement(Placement::rightHalf));
    ASSERT_NE(window->stealSheet(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(model->pendingSteal(), std::nullopt);
    EXPECT_EQ(window->stealSheet(), nullptr);
    EXPECT_TRUE(window->isVisible());

    QTest::mouseClick(find<ShortcutRecorder>("shortcuts.recorder.leftHalf"), Qt::LeftButton);
    ASSERT_EQ(model->recording(), Placement::leftHalf);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(model->recording(), std::nullopt);
    EXPECT_TRUE(window->isVisible());

    window->activateWindow();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(SettingsWindowTest, ASheetKeepsTheKeyboardTabGoesRoundItsControlsAndNoShortcutBehindFires)
{
    open();
    window->setPane(SettingsPane::shortcuts);
    // A window shortcut, as the menu bar's and the page's are.
    auto* behind = new QAction(window.get());
    behind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    window->addAction(behind);
    int fired = 0;
    QObject::connect(behind, &QAction::triggered, behind, [&fired] { ++fired; });

    // Tabs eight times forward and eight times back, checking after each press that the focus is
    // on the sheet or below it. The card's parent is the sheet. A failed ASSERT leaves the lambda,
    // not the test.
    const auto staysInside = [&](QWidget* card, const char* which) {
        ASSERT_NE(card, nullptr) << which;
        QWidget* sheet = card->parentWidget();
        std::set<QWidget*> visited;
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            for (int i = 0; i < 8; ++i) {
                QTest::keyClick(QApplication::focusWidget(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
                QWidget* focus = QApplication::focusWidget();
                ASSERT_NE(focus, nullptr) << which;
                EXPECT_TRUE(focus == sheet || sheet->isAncestorOf(focus))
                    << which << " tab " << i << ": " << focus->objectName().toStdString();
                visited.insert(focus);
            }
        }
        // Staying inside would also hold if Tab did nothing, hence at least two different stops.
        EXPECT_GE(visited.size(), 2u) << which; // it goes round, not stuck on one control
        // keyClick offers the key to Qt's shortcut matching before the widget gets it, so the
        // action could fire here if the sheet did not hold it back.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
        EXPECT_EQ(fired, 0) << which;
    };
    model->assign(shortcutOf(Placement::leftHalf), ShortcutOwner::placement(Placement::rightHalf));
    staysInside(window->stealSheet(), "steal prompt");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_EQ(window->stealSheet(), nullptr);

    window->showHelp();
    staysInside(window->pageGuide(), "page guide");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(window->isShowingHelp());

    // Without a sheet the shortcut is the window's again.
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    // Shows that the action was able to fire, which gives the zeros above their meaning.
    EXPECT_EQ(fired, 1);
}

TEST_F(SettingsWindowTest, TabReachesEveryControlOfEachPaneAndSheetInReadingOrderAndShiftTabRetracesIt)
{
    model->newLayout(); // the Layouts pane shows its editor
    open();
    // Each pane is built anew when shown; mirrored, the rail stands at the right, still read first.
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        window->setLayoutDirection(direction);
        for (SettingsPane pane : settingsPane::allCases) {
            window->setPane(pane);
            // Reading order depends on where the controls stand, and a new pane's layout is not
            // settled before this.
            QCoreApplication::processEvents();
            EXPECT_TRUE(walksRound(*window)) << settingsPane::rawValue(pane) << (direction == Qt::RightToLeft ? ", right to left" : "");
        }
    }
    window->setLayoutDirection(Qt::LeftToRight);
    // The prompt belongs to the window, not to the Shortcuts pane: it must come up on whichever
    // pane the loop ended.
    model->assign(shortcutOf(Placement::leftHalf), ShortcutOwner::placement(Placement::rightHalf));
    ASSERT_NE(window->stealSheet(), nullptr);
    EXPECT_TRUE(walksRound(*window->stealSheet()->parentWidget())) << "steal prompt";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    window->showHelp();
    ASSERT_NE(window->pageGuide(), nullptr);
    EXPECT_TRUE(walksRound(*window->pageGuide()->parentWidget())) << "page guide";
}

// A control the walk reaches shows whole, never under a fade at a scroll edge, going either way.
TEST_F(SettingsWindowTest, EveryControlTheTabWalkReachesShowsWholeClearOfTheFades)
{
    model->newLayout(); // the Layouts pane shows its editor
    open();
    for (SettingsPane pane : settingsPane::allCases) {
        window->setPane(pane);
        QCoreApplication::processEvents();
        // One press more than there are stops, so the walk passes them all from any start and
        // wraps: with 12 stops, the 13th press lands where the first did.
        const std::size_t presses = tabStops(*window).size() + 1;
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            for (std::size_t i = 0; i < presses; ++i) {
                // One step at a time, since the check must be made while the page is scrolled for
                // this very control.
                QWidget* stop = tabWalk(key, 1).front();
                EXPECT_TRUE(stop && ui::shownWhole(*stop))
                    << settingsPane::rawValue(pane) << ": " << namesOf({stop}).front() << (key == Qt::Key_Tab ? "" : ", back");
            }
        }
    }
}

// The focus, and with it the ring, is on a control as a sheet opens: the guide's first, and the
// steal prompt's Move It, which Return presses.
TEST_F(SettingsWindowTest, ASheetOpensWithTheFocusOnAControl)
{
    open();
    for (SettingsPane pane : settingsPane::allCases) {
        window->setPane(pane);
        window->showHelp();
        ASSERT_NE(window->pageGuide(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), window->pageGuide()->links().front()) << settingsPane::rawValue(pane);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
    model->assign(shortcutOf(Placement::leftHalf), ShortcutOwner::placement(Placement::rightHalf));
    ASSERT_NE(window->stealSheet(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), window->stealSheet()->moveButton());
}

TEST_F(SettingsWindowTest, ASheetThatGoesGivesTheFocusBackToTheControlThatHadIt)
{
    open();
    window->setPane(SettingsPane::shortcuts);
    auto* recorder = find<ShortcutRecorder>("shortcuts.recorder.rightHalf");
    auto* help = find("settings.folio.help");
    ASSERT_NE(recorder, nullptr);
    ASSERT_NE(help, nullptr);
    const auto steal = [&] { model->assign(shortcutOf(Placement::leftHalf), ShortcutOwner::placement(Placement::rightHalf)); };

    // The order counts. Escape leaves the map alone, so the second case can ask the same question;
    // Return then really moves the combination, after which Left Half has none to ask about.
    const struct {
        const char* what;
        QWidget* before;
        std::function<void()> show;
        Qt::Key key;
    } cases[] = {
        {"steal prompt, Escape", recorder, steal, Qt::Key_Escape},
        {"steal prompt, Return moves it", recorder, steal, Qt::Key_Return},
        {"page guide, Escape", help, [&] { window->showHelp(); }, Qt::Key_Escape},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.before->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), c.before);
        c.show();
        // If the sheet had not taken the focus, the last check would pass without anything being
        // handed back.
        ASSERT_NE(QApplication::focusWidget(), c.before);
        QTest::keyClick(QApplication::focusWidget(), c.key);
        ASSERT_EQ(window->stealSheet(), nullptr);
        ASSERT_FALSE(window->isShowingHelp());
        EXPECT_EQ(QApplication::focusWidget(), c.before);
    }

    // A control gone meanwhile (its pane left) cannot take it: the focus goes on to one on show.
    recorder = find<ShortcutRecorder>("shortcuts.recorder.rightHalf");
    recorder->setFocus(Qt::TabFocusReason);
    // The other way round now, because the accepted move above left the combination with Right
    // Half.
    model->assign(shortcutOf(Placement::rightHalf), ShortcutOwner::placement(Placement::leftHalf));
    ASSERT_NE(window->stealSheet(), nullptr);
    // Leaving the pane under the open prompt takes away the recorder that the focus would return
    // to.
    window->setPane(SettingsPane::general);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(QApplication::focusWidget()->isVisible());
}

TEST_F(SettingsWindowTest, RightToLeftThePageTitleStandsAtTheRightEdge)
{
    // The ink of the title's picture: the first and last columns that hold any.
    const auto inked = [](QWidget* label) {
        const QImage image = label->grab().toImage();
        // The corner pixel counts as background, so the title must not draw there. A picture
        // without ink gives {width, -1}, which the right edge check below refuses.
        const QRgb ground = image.pixel(0, 0);
        int first = image.width(), last = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixel(x, y) != ground) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        return std::pair{first, last};
    };
    open();
    ui::KitLabel* title = window->head()->title();
    const auto [ltrFirst, ltrLast] = inked(title);
    // The label is wider than its word, so the word's place inside it is measured. In a label 200
    // wide, the ink must end before column 100 here; mirrored, it must start after 100 and reach
    // at least 196.
    EXPECT_LT(ltrLast, title->width() / 2);

    window->setLayoutDirection(Qt::RightToLeft);
    QCoreApplication::processEvents();
    const auto [rtlFirst, rtlLast] = inked(title);
    EXPECT_GT(rtlFirst, title->width() / 2);
    EXPECT_GE(rtlLast, title->width() - 4);
    EXPECT_EQ(rtlLast - rtlFirst, ltrLast - ltrFirst); // the same word, only moved
    window->setLayoutDirection(Qt::LeftToRight);
}

TEST_F(SettingsWindowTest, ClosingEndsTheRecordingAndCancelsAWaitingMove)
{
    open();
    window->setPane(SettingsPane::shortcuts);
    // Kept to show that closing answers the open question with no.
    const auto before = model->settings().shortcuts;
    model->assign(shortcutOf(Placement::leftHalf), ShortcutOwner::placement(Placement::rightHalf));
    ASSERT_TRUE(model->pendingSteal());
    window->close();
    EXPECT_EQ(model->pendingSteal(), std::nullopt);
    EXPECT_EQ(model->settings().shortcuts, before);

    // The next opening asks nothing.
    open();
    // The new window stands over the same model, so a question still pending there would show
    // again.
    EXPECT_EQ(window->stealSheet(), nullptr);

    model->setRecording(Placement::topHalf);
    // Comes after the recording has begun, so that the list below holds what closing does and not
    // the start.
    forget();
    window->close();
    time.runUntilIdle();
    EXPECT_EQ(model->recording(), std::nullopt);
    EXPECT_THAT(calls, ElementsAre("recording(false)")); // the hot keys come back once
}

TEST_F(SettingsWindowTest, NoticesTakeNoSpaceUntilOneIsPostedAndTheStatusTurnsOrange)
{
    open();
    EXPECT_FALSE(window->notices()->isVisible());
    EXPECT_TRUE(window->rail()->statusReady());

    // The first value is the notice's id, which the strip's object name ends in.
    model->post(Notice{"save-failed", "Panefit could not save your settings.", std::nullopt});
    EXPECT_TRUE(window->notices()->isVisible());
    auto* strip = find<ui::NoticeStrip>("notice.save-failed");
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(window->rail()->statusReady()); // orange, and still "Ready": notices stay out of the line
    EXPECT_EQ(window->rail()->statusText(), "Ready");

    QTest::mouseClick(strip->dismiss(), Qt::LeftButton);
    EXPECT_THAT(model->notices(), IsEmpty());
    EXPECT_FALSE(window->notices()->isVisible());
    EXPECT_TRUE(window->rail()->statusReady());
}

TEST_F(SettingsWindowTest, ALongStatusWrapsInsideTheRail)
{
    open();
    // One owner gives the singular sentence, two give the counted plural. The width is checked
    // both times, as a label asking for more room would widen the rail.
    model->setUnregistered({ShortcutOwner::placement(Placement::leftHalf)});
    EXPECT_EQ(window->rail()->statusText(), "A shortcut is not working");
    EXPECT_EQ(window->rail()->width(), SettingsRail::fixedWidth);
    // Counted as the tray menu counts them.
    model->setUnregistered(
        {ShortcutOwner::placement(Placement::leftHalf), ShortcutOwner::placement(Placement::nextDisplay)});
    EXPECT_EQ(window->rail()->statusText(), "2 shortcuts are not working");
    EXPECT_EQ(window->rail()->width(), SettingsRail::fixedWidth);
}

TEST_F(SettingsWindowTest, ClosingInFullScreenLeavesFullScreenFirstAndClosesOnce)
{
    open();
    window->showFullScreen();
    ASSERT_TRUE(window->isFullScreen());
    // The first request leaves full screen, and the window need be gone only once virtual time has
    // run. It must remember that a close is under way, so that the second request records no
    // second event.
    window->close();
    window->close(); // a second request while leaving
    EXPECT_FALSE(window->isFullScreen());
    // The text before the colon is the window title that the fixture sets.
    EXPECT_THAT(events("window"), ElementsAre("Panefit Settings: leaving full screen before it closes"));
    time.runUntilIdle();
    EXPECT_FALSE(window->isVisible());

    // Not in full screen: closes at once, nothing recorded.
    open();
    window->close();
    EXPECT_FALSE(window->isVisible());
    // Still the single entry from the first window: the record outlives it.
    EXPECT_THAT(events("window"), ElementsAre("Panefit Settings: leaving full screen before it closes"));
}

} // namespace
} // namespace panefit::testing
