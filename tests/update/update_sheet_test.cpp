/*
 * Checks what the update sheet and its window show at each stage, how tall they are and what their
 * buttons and keys do. The tests drive an UpdateSession, and a sheet that is already built follows
 * its changes, so a test either sets the session first or changes it under a live sheet. Button
 * presses end in the session's callbacks, which the fixture records by name, and opened links end
 * in FakeDesktop. Heights are read both from the function that works them out from the session and
 * from the widgets. The animation clock and the opening room are global, so the tests that replace
 * them also put them back.
 */
#include "ui/update/update_sheet_texts.h"

#include "update_fixture.h"

#include "support/tab_walk.h"

#include "ui/kit/animation.h"
#include "ui/kit/linked_text.h"
#include "ui/kit/scroll_fade.h"
#include "ui/kit/notice_strip.h"
#include "ui/kit/sheet.h"
#include "ui/update/update_window.h"
#include "ui/window_fit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QTimerEvent>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

namespace panefit::testing {
namespace {

using Kind = UpdateSession::StageKind;
using Stage = UpdateSession::Stage;
namespace sheetText = ui::updateSheet;

// Builds one section per count, numbered from 1, with that many bold items: {3, 1} gives "Section
// 1" with items 1 to 3 and "Section 2" with one item. An empty list gives no notes at all.
std::vector<ReleaseNotes::Section> sections(std::vector<int> itemCounts)
{
    std::vector<ReleaseNotes::Section> out;
    for (std::size_t s = 0; s < itemCounts.size(); ++s) {
        ReleaseNotes::Section section{"Section " + std::to_string(s + 1), {}};
        for (int i = 0; i < itemCounts[s]; ++i)
            section.items.push_back("Item **" + std::to_string(i + 1) + "**");
        out.push_back(section);
    }
    return out;
}

// The sheets and windows are locals of the test bodies, built on session and desktop, so they are
// destroyed before these members are.
class UpdateSheetTest : public ::testing::Test {
protected:
    UpdateSession session;
    FakeDesktop desktop;
    // Names of the callbacks in the order they ran. Tests that check several steps clear it in
    // between, so each comparison starts from an empty list.
    std::vector<std::string> called;

    void SetUp() override
    {
        session.setVersion("2.1");
        // The callbacks are told apart by position alone. Each records its own name, so two
        // swapped arguments would show up as wrong names in called.
        session.setCallbacks([this] { called.push_back("install"); }, [this] { called.push_back("later"); },
                             [this] { called.push_back("cancel"); }, [this] { called.push_back("close"); },
                             [this] { called.push_back("retry"); });
    }
};

// Goes through the stages with no notes and no notes address set, so the heights are the smallest
// each stage takes. The session is reused from row to row, but the sheet is built anew.
TEST_F(UpdateSheetTest, EveryStageHasItsHeadContentButtonsAndHeight)
{
    struct Case {
        Stage stage;
        QString kicker, title;
        QString content; // a text the content shows
        QStringList buttons;
        QString escape, enter; // the buttons Escape and Return press
        int height;
    };
    // An empty escape or enter means that no button answers that key: checking can only be
    // cancelled, upToDate only confirmed, and installing offers neither.
    const std::vector<Case> cases{
        {{Kind::checking, {}}, "CHECKING", "LOOKING FOR A NEWER PANEFIT",
         "Reading panefit.marrowkit.com for a newer version.", {"Cancel"}, "Cancel", "", 300},
        {{Kind::found, {}}, "UPDATE AVAILABLE", "v2.1", "", {"Later", "Install and Relaunch"}, "Later",
         "Install and Relaunch", 340},
        {{Kind::downloading, {}}, "UPDATING", "v2.1", "DOWNLOADING", {"Cancel"}, "Cancel", "", 376},
        {{Kind::extracting, {}}, "UPDATING", "v2.1", "Checking the signature and unpacking.", {"Cancel"}, "Cancel", "", 376},
        {{Kind::installing, {}}, "UPDATING", "v2.1", "Panefit closes and opens again as v2.1 in a moment.", {}, "", "", 376},
        {{Kind::upToDate, {}}, "UP TO DATE", "YOU HAVE THE NEWEST PANEFIT",
         "Nothing newer is out. Panefit checks once a day and its menu says when there is.", {"OK"}, "", "OK", 300},
        {Stage::failed("The server went away."), "UPDATE STOPPED", "THE UPDATE DID NOT FINISH", "The server went away.",
         {"Close", "Try Again"}, "Close", "Try Again", 360},
    };
    for (const auto& c : cases) {
        // Downloading, extracting and installing share the kicker UPDATING, so the stage's number
        // is added to tell them apart in a failure message.
        SCOPED_TRACE(c.kicker.toStdString() + " " + std::to_string(static_cast<int>(c.stage.kind)));
        session.setStage(c.stage);
        ui::UpdateSheet sheet(session, desktop);
        EXPECT_EQ(sheetText::kicker(session), c.kicker);
        EXPECT_TRUE(shows(sheet, c.kicker));
        EXPECT_EQ(sheet.findChild<QLabel*>("updateTitle")->text(), c.title);
        // The found row has no content to look for, and a search for an empty text would succeed
        // on any label.
        if (!c.content.isEmpty()) {
            EXPECT_TRUE(shows(sheet, c.content)) << shownTexts(sheet).join(" | ").toStdString();
        }
        EXPECT_EQ(buttonTitles(sheet), c.buttons);
        // A missing button is read as an empty string, which compares equal to the empty entries
        // of the table.
        EXPECT_EQ(sheet.cancelButton() ? sheet.cancelButton()->text() : QString(), c.escape);
        EXPECT_EQ(sheet.defaultButton() ? sheet.defaultButton()->text() : QString(), c.enter);
        // The widget and the function must agree, because the window takes its size from one and
        // the layout of the content relies on the other's arithmetic.
        EXPECT_EQ(sheet.height(), c.height);
        EXPECT_EQ(sheetText::height(session), c.height);
    }
}

// Presses keys and buttons on one sheet while the session changes under it, so both the stage and
// the callbacks must be looked up at the press and not kept from construction.
TEST_F(UpdateSheetTest, ButtonsAndKeysCallTheCallbackAsItStandsAtThePress)
{
    session.setStage(Stage::failed("x"));
    ui::UpdateSheet sheet(session, desktop);
    QTest::keyClick(&sheet, Qt::Key_Escape);
    QTest::keyClick(&sheet, Qt::Key_Return);
    QTest::keyClick(&sheet, Qt::Key_Enter, Qt::KeypadModifier);
    // Replaced after the sheet was built: a copy of the callback taken in the constructor would
    // record "retry" a third time instead of "replaced".
    session.onRetry = [this] { called.push_back("replaced"); };
    sheet.defaultButton()->click();
    EXPECT_EQ(called, (std::vector<std::string>{"close", "retry", "retry", "replaced"}));

    called.clear();
    // Installing has no buttons, so Escape and Return must do nothing, not reach the Close and Try
    // Again of the stage before.
    session.setStage(Kind::installing);
    QTest::keyClick(&sheet, Qt::Key_Escape);
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_TRUE(called.empty());

    session.setStage(Kind::found);
    QTest::keyClick(&sheet, Qt::Key_Escape);
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_EQ(called, (std::vector<std::string>{"later", "install"}));
}

// Walks the focus forwards and backwards through two full rounds per stage in one window, so stops
// left over from the stage before would show up as extra names.
TEST_F(UpdateSheetTest, TabGoesRoundEachStagesControlsInReadingOrderAndKeysNobodyTakesStopThere)
{
    // Notes without links: text, not stops.
    session.setNotes(sections({2, 1}));
    // The address is what gives the found stage its notesLink stop; the rings of the other stages
    // hold buttons alone.
    session.setNotesURL("https://panefit.marrowkit.com/release-notes/Panefit-2.1.html");
    session.setStage(Kind::found);
    ui::UpdateWindow window(session, desktop, {});
    window.show();
    QApplication::setActiveWindow(&window);
    // Keys sent without a target widget go to the focused widget or the active window, so the walk
    // means nothing until the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const struct {
        Stage stage;
        std::vector<std::string> ring; // from the control after the one focused at the start
    } cases[] = {
        {{Kind::found, {}}, {"notesLink", "updateSheet.later", "updateSheet.install"}},
        {{Kind::checking, {}}, {"updateSheet.cancel"}},
        {{Kind::downloading, {}}, {"updateSheet.cancel"}},
        {{Kind::extracting, {}}, {"updateSheet.cancel"}},
        {{Kind::installing, {}}, {"-"}},
        {{Kind::upToDate, {}}, {"updateSheet.ok"}},
        {Stage::failed("The server went away."), {"updateSheet.close", "updateSheet.tryAgain"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.stage.kind));
        session.setStage(c.stage);
        QCoreApplication::processEvents();
        // Two rounds show that the focus wraps from the last control to the first, and leave it
        // where it began, on the last name of the ring.
        std::vector<std::string> twice = c.ring;
        twice.insert(twice.end(), c.ring.begin(), c.ring.end());
        EXPECT_EQ(namesOf(tabWalk(Qt::Key_Tab, twice.size())), twice);
        // The way back starts from the last name, so that one is skipped at first and comes at the
        // end. For the ring link, later, install it reads later, link, install, later, link,
        // install.
        std::vector<std::string> back(twice.rbegin() + 1, twice.rend());
        back.push_back(twice.back());
        EXPECT_EQ(namesOf(tabWalk(Qt::Key_Backtab, back.size())), back);
        // A modifier alone and a letter go up to the window, which leaves them: nothing happens.
        for (Qt::Key key : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_A})
            QTest::keyClick(static_cast<QWidget*>(nullptr), key);
        // No callback may have run during the walks either: moving the focus must not press a
        // button.
        EXPECT_TRUE(called.empty());
    }
}

// The sums spell out the rule: a base of 250 for found or 336 for the working stages, plus 52 per
// section and 24 per item, held between the stage's minimum and 540. Found with {1} comes to 326
// and is raised to 340; found with {10, 10} comes to 834 and is cut to 540.
TEST_F(UpdateSheetTest, HeightFollowsTheNotesBetweenItsBounds)
{
    const struct {
        Kind kind;
        std::vector<int> items;
        int height;
    } cases[] = {
        {Kind::found, {3, 1}, 250 + (52 + 72) + (52 + 24)},
        {Kind::found, {}, 340},
        {Kind::found, {1}, 340},
        {Kind::found, {10, 10}, 540},
        {Kind::installing, {}, 376},
        {Kind::downloading, {2}, 336 + 52 + 48},
        {Kind::extracting, {20}, 540},
    };
    for (const auto& c : cases) {
        session.setStage(c.kind);
        session.setNotes(sections(c.items));
        EXPECT_EQ(sheetText::height(session), c.height) << static_cast<int>(c.kind) << " " << c.items.size();
    }
}

// The sheet is never shown here, so each change lands in one step and gives one signal. The notes
// stay set when the stage fails, yet the height falls to 360, as failed does not make room for
// them.
TEST_F(UpdateSheetTest, ANewStageResizesTheSheetAndTellsItsWindow)
{
    ui::UpdateSheet sheet(session, desktop);
    std::vector<int> heights;
    QObject::connect(&sheet, &ui::UpdateSheet::heightChanged, [&](int h) { heights.push_back(h); });
    session.setStage(Kind::found);
    session.setNotes(sections({3, 1}));
    session.setStage(Stage::failed("x"));
    EXPECT_EQ(heights, (std::vector<int>{340, 450, 360}));
    EXPECT_EQ(sheet.height(), 360);
}

// One frame of every running animation under `root`, as its timer would deliver it.
void frame(QObject& root)
{
    // Sending the timer event by hand makes a QTimer emit its timeout without an event loop or
    // real waiting. The event must carry the timer's own id, as QTimer ignores others.
    for (auto* timer : root.findChildren<QTimer*>())
        if (timer->isActive()) {
            QTimerEvent tick(timer->timerId());
            QCoreApplication::sendEvent(timer, &tick);
        }
}

// Moves time by hand, so the height can be checked at the start, the middle and the end of the
// change from 450 to 360.
TEST_F(UpdateSheetTest, AShownWindowEasesToTheNewHeightOnTheInjectedClock)
{
    std::chrono::nanoseconds now{0};
    // The clock reads now by reference, so assigning to now moves the animation's time; no frame
    // is drawn until frame() is called.
    ui::animations::setClock([&] { return now; });
    ui::animations::setEnabled(true);
    session.setNotes(sections({3, 1}));
    session.setStage(Kind::found);
    ui::UpdateWindow window(session, desktop, {});
    std::vector<int> heights;
    QObject::connect(window.sheet(), &ui::UpdateSheet::heightChanged, [&](int h) { heights.push_back(h); });
    // Hidden: the height is taken at once.
    session.setStage(Kind::downloading);
    EXPECT_EQ(window.height(), 336 + 52 + 72 + 52 + 24);
    session.setStage(Kind::found);
    EXPECT_EQ(heights, (std::vector<int>{536, 450}));
    heights.clear();

    window.show();
    session.setStage(Stage::failed("x")); // 450 -> 360
    // The target is known as soon as the stage changes, while the actual height still has to
    // travel there.
    EXPECT_EQ(window.sheet()->targetHeight(), 360);
    EXPECT_TRUE(shows(window, "UPDATE STOPPED")); // the content changes at once
    // No time has passed on the clock, so the first frame must leave the height at 450 and not
    // jump.
    frame(window);
    EXPECT_EQ(window.height(), 450);
    now = std::chrono::milliseconds(90);
    frame(window);
    // Half of the way from 450 to 360 is 405.
    EXPECT_LT(window.height(), 405); // ease-out: past half way at half time
    EXPECT_GT(window.height(), 360);
    EXPECT_EQ(window.sheet()->height(), window.height());
    // At exactly the full duration the animation must land on the target, not a pixel beside it.
    now = ui::updateSheet::heightChange;
    frame(window);
    EXPECT_EQ(window.height(), 360);
    EXPECT_EQ(window.sheet()->height(), 360);
    ASSERT_GE(heights.size(), 2u);
    EXPECT_EQ(heights.back(), 360);
    // Sorted when read backwards means that the heights never grew on the way down, so there was
    // no overshoot and no bounce.
    EXPECT_TRUE(std::is_sorted(heights.rbegin(), heights.rend()));

    // A stage that keeps the height does not move it.
    heights.clear();
    session.setStage(Stage::failed("y"));
    frame(window);
    EXPECT_TRUE(heights.empty());
    // The clock still refers to the local now, so it is taken out before the test returns;
    // animations are switched off again for the tests that follow.
    ui::animations::setEnabled(false);
    ui::animations::setClock({});
}

// Gives the window less height than its sheet asks for: the window must shrink to the room, and
// the notes, not the footer, must give way.
TEST_F(UpdateSheetTest, OnAScreenWithLessRoomTheWindowStaysInsideAndItsNotesScroll)
{
    // 1920 x 1080 at twice the density, less a panel: 960 x 513 logical, 473 inside the frame.
    const ui::WindowRoom room{{0, 27, 960, 513}, {4, 36, 4, 4}};
    // The frame takes 36 above and 4 below, which leaves 513 - 36 - 4 = 473 for the window itself.
    ui::setOpeningRoomSource([room] { return room; });
    session.setNotes(sections({10, 10}));
    session.setStage(Kind::found);
    ui::UpdateWindow window(session, desktop, {});
    window.present();
    // Cleared once the window is open, yet the loop below still expects 473 after a stage change,
    // so the window has to keep to the room it opened with.
    ui::setOpeningRoomSource({});
    QCoreApplication::processEvents();
    for (Kind kind : {Kind::found, Kind::extracting}) {
        session.setStage(kind);
        QCoreApplication::processEvents();
        SCOPED_TRACE(static_cast<int>(kind));
        EXPECT_EQ(window.sheet()->targetHeight(), 540) << "the stage asks for more than there is";
        EXPECT_EQ(window.height(), 473);
        EXPECT_EQ(window.sheet()->height(), window.height());
        // pos() counts the window frame while size() does not, so the margins are added to get the
        // outer rectangle that must fit the screen.
        EXPECT_TRUE(room.available.contains(QRect(window.pos(), window.size().grownBy(room.frame))));
        QWidget* button = window.sheet()->buttons().back();
        EXPECT_TRUE(window.rect().contains(QRect(button->mapTo(&window, QPoint()), button->size())))
            << "the footer's buttons stay in the window";
        auto* notes = window.sheet()->findChild<QScrollArea*>("notesScroll");
        ASSERT_NE(notes, nullptr);
        // A maximum above zero means that part of the notes lies outside the view and can be
        // scrolled to.
        EXPECT_GT(notes->verticalScrollBar()->maximum(), 0);
    }
}

// Notes a little taller than their area must not lose the last card's edge without a cue: the last
// card either shows whole or the bottom fade says there is more.
TEST_F(UpdateSheetTest, NotesNearTheHeightLimitShowWholeOrScrollUnderTheFade)
{
    const std::string longItem = "Smaller fix number, with a line long enough to wrap onto a second line here.";
    // Two stages, one to four sections and zero to six items give 56 sheets. Long and short items
    // alternate, so the cards end at many different offsets around the height limit.
    for (Kind kind : {Kind::found, Kind::downloading})
        for (int sectionCount = 1; sectionCount <= 4; ++sectionCount)
            for (int itemCount = 0; itemCount <= 6; ++itemCount) {
                std::vector<ReleaseNotes::Section> notes(sectionCount, ReleaseNotes::Section{"S", {}});
                for (auto& section : notes)
                    for (int i = 0; i < itemCount; ++i)
                        section.items.push_back(i % 2 ? "A short item" : longItem);
                session.setNotes(notes);
                session.setStage(kind);
                ui::UpdateSheet sheet(session, desktop);
                // The width decides where the long items wrap, so it is set before anything is
                // measured.
                sheet.resize(ui::updateSheet::width, sheet.height());
                sheet.show();
                // Lets the layout and the scroll area settle; the positions below are not final
                // before that.
                QCoreApplication::processEvents();
                auto* area = sheet.findChild<QScrollArea*>("notesScroll");
                ASSERT_TRUE(area);
                const auto cards = area->widget()->findChildren<ui::Sheet*>();
                // One card per section is expected, which also makes sure that there is a last
                // card to take.
                ASSERT_EQ(cards.size(), sectionCount);
                const QWidget* last = cards.back();
                // Measured in the viewport's coordinates with the area still scrolled to the top:
                // a card ending at 300 in a view of 280 is cut off, and the fade below must then
                // be on.
                const int lastBottom = last->mapTo(area->viewport(), QPoint(0, last->height())).y();
                const bool whole = lastBottom <= area->viewport()->height();
                EXPECT_TRUE(whole || area->findChild<ui::ScrollFade*>()->edges().below)
                    << static_cast<int>(kind) << " " << sectionCount << "x" << itemCount << ": the last card ends at "
                    << lastBottom << " in a view of " << area->viewport()->height();
            }
}

// Follows the notes area through its states: no address, address without notes, failed load, and
// notes. Each sheet in its own block is gone before the session changes again.
TEST_F(UpdateSheetTest, NotesAreaAndLinks)
{
    session.setStage(Kind::found);
    {
        ui::UpdateSheet sheet(session, desktop);
        EXPECT_FALSE(sheet.findChild<QWidget*>("notesState"));
        EXPECT_FALSE(sheet.findChild<ui::BoardLink*>("notesLink"));
    }
    session.setNotesURL("https://panefit.marrowkit.com/release-notes/Panefit-2.1.html");
    {
        ui::UpdateSheet sheet(session, desktop);
        EXPECT_EQ(sheet.findChild<QLabel*>("notesState")->text(), QStringLiteral("Loading what's new\u2026"));
        auto links = sheet.findChildren<ui::BoardLink*>("notesLink");
        ASSERT_EQ(links.size(), 1);
        EXPECT_EQ(links[0]->text(), "Read them on panefit.marrowkit.com");
        links[0]->click();
        EXPECT_EQ(desktop.opened, QStringList{"https://panefit.marrowkit.com/release-notes/Panefit-2.1.html"});
    }
    session.setNotesFailed(true);
    {
        ui::UpdateSheet sheet(session, desktop);
        EXPECT_EQ(sheet.findChild<QLabel*>("notesState")->text(), "The notes for this version did not load here.");
    }
    // Notes win over the failed flag set above, which is still on: the state line must be gone.
    // The first section has no title and is expected under the general heading.
    session.setNotes({{"", {"Plain", "A [page](https://example.org/a), a [file](file:///etc/passwd), <b>raw</b> ![x](https://example.org/i.png)"}},
                      {"Fixes", {"One"}}});
    ui::UpdateSheet sheet(session, desktop);
    EXPECT_FALSE(sheet.findChild<QWidget*>("notesState"));
    EXPECT_TRUE(shows(sheet, "WHAT'S NEW") || shows(sheet, "What's New"));
    EXPECT_TRUE(shows(sheet, "Fixes") || shows(sheet, "FIXES"));
    auto links = sheet.findChildren<ui::BoardLink*>("notesLink");
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0]->text(), "Release Notes");

    // Notes come from the network: no HTML, no image, only web links.
    const auto texts = sheet.findChildren<ui::LinkedText*>();
    // One text per item over both sections, so index 1 is the item with the mixed links.
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[1]->links(), QStringList{"https://example.org/a"});
    EXPECT_FALSE(texts[1]->text().contains("<b>raw"));
    EXPECT_FALSE(texts[1]->text().contains("<img"));
    desktop.opened.clear();
    // Emitted by hand, because the text itself no longer offers the file link. The sheet has to
    // check the address once more before it reaches the desktop, and lets only the web link
    // through.
    emit texts[1]->linkActivated("https://example.org/a");
    emit texts[1]->linkActivated("file:///etc/passwd");
    emit texts[1]->linkActivated("panefit://settings");
    EXPECT_EQ(desktop.opened, QStringList{"https://example.org/a"});
}

// A leading v before a number stays small while the rest is put in capitals; a plain word is put
// in capitals throughout.
TEST_F(UpdateSheetTest, TitleAndReleaseLine)
{
    EXPECT_EQ(sheetText::displayTitle("v2.0beta"), "v2.0BETA");
    EXPECT_EQ(sheetText::displayTitle("v"), "v");
    EXPECT_EQ(sheetText::displayTitle("Looking"), "LOOKING");

    // Noon UTC on 5 March 2026 is still 5 March in New York; 02:00 UTC on the 6th is the 5th there.
    session.setReleased(std::chrono::sys_days{std::chrono::March / 6 / 2026} + std::chrono::hours(2));
    session.setStage(Kind::checking);
    // The release date is already set, so the empty line comes from the stage and not from a
    // missing date.
    EXPECT_EQ(sheetText::releaseLine(session), "");
    session.setStage(Kind::upToDate);
    EXPECT_EQ(sheetText::releaseLine(session), "");
    session.setStage(Stage::failed("x"));
    // 02:00 UTC is 21:00 of the day before at five hours behind, so a date read straight from UTC
    // would give March 6 here.
    EXPECT_EQ(sheetText::releaseLine(session), "Released " + QLocale().toString(QDate(2026, 3, 5), "MMM d, yyyy"));
    ui::UpdateSheet sheet(session, desktop);
    EXPECT_TRUE(sheet.findChild<QLabel*>("releaseLine"));
}

TEST_F(UpdateSheetTest, ProgressTextsAndBar)
{
    // A megabyte is 1,000,000 bytes, and the last digit follows the binary value: 1.25 is exact
    // and its tie goes to the even 1.2, 1.35 is stored slightly above and gives 1.4, 0.15 slightly
    // below and gives 0.1. Large amounts stay in MB.
    const struct {
        std::uint64_t bytes;
        const char* text;
    } amounts[] = {{0, "0.0 MB"}, {1'500'000, "1.5 MB"}, {1'250'000, "1.2 MB"}, {1'350'000, "1.4 MB"},
                   {150'000, "0.1 MB"}, {3'140'000, "3.1 MB"}, {999'999'999'999, "1000000.0 MB"}};
    for (const auto& a : amounts)
        EXPECT_EQ(sheetText::megabytes(a.bytes), a.text) << a.bytes;

    session.setStage(Kind::downloading);
    ui::UpdateSheet sheet(session, desktop);
    EXPECT_EQ(sheet.progressText()->text(), "0.0 MB");
    EXPECT_EQ(sheet.progressBar()->maximum(), 0); // indeterminate
    session.setExpected(3'000'000);
    session.setReceived(1'500'000);
    EXPECT_EQ(sheet.progressText()->text(), "1.5 MB of 3.0 MB");
    // The bar counts in thousandths: 1.5 of 3.0 MB is 500 of 1000.
    EXPECT_EQ(sheet.progressBar()->value(), 500);
    // More bytes than announced must leave the bar full, not push it past its end.
    session.setReceived(4'000'000);
    EXPECT_EQ(sheet.progressBar()->value(), 1000);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double extraction;
        // No value means that the progress is unknown. Finite numbers are clamped to 0 to 1, while
        // NaN and both infinities count as unknown and turn the bar back to its busy form, with a
        // maximum of 0.
        std::optional<double> bar;
    } bars[] = {{0.25, 0.25}, {-0.5, 0.0}, {1.5, 1.0}, {nan, std::nullopt}, {inf, std::nullopt}, {-inf, std::nullopt}};
    session.setStage(Kind::extracting);
    for (const auto& b : bars) {
        session.setExtraction(b.extraction);
        EXPECT_EQ(sheetText::barValue(session), b.bar) << b.extraction;
        EXPECT_EQ(sheet.progressBar()->maximum(), b.bar ? 1000 : 0) << b.extraction;
    }
    EXPECT_EQ(sheet.findChild<ui::Sheet*>("progressCard")->kicker()->text(), "UNPACKING");
}

} // namespace
} // namespace panefit::testing
