// The tour's content on its own: its pages, navigation, the once-a-second refresh and what each
// page reads from the model.

#include "tour_fixture.h"

#include "support/tab_walk.h"

#include "core/shortcut_preset.h"
#include "ui/kit/board_button.h"
#include "ui/kit/key_caps.h"
#include "ui/kit/linked_text.h"
#include "ui/settings/shortcuts/shortcut_row.h"
#include "ui/tour/tour_pages.h"
#include "ui/tour/tour_row.h"
#include "ui/tour/tour_step_dot.h"
#include "ui/tour/tour_symbol.h"
#include "ui/kit/symbols.h"
#include "ui/pixels.h"

#include <QLabel>

namespace panefit::testing {
namespace {

// Drives the view without its controller. The finish callback only records its value, so the view
// stays open after a finish and one test can try several ways to end it.
class OnboardingViewTest : public TourFixture {
protected:
    void TearDown() override
    {
        view.reset();
        TourFixture::TearDown();
    }

    // Replaces the view of an earlier call: the new one is built before the old one is destroyed.
    // Pointers to widgets of the old view dangle afterwards, and finishes is not cleared.
    OnboardingView& open(int startPage = 0)
    {
        view = std::make_unique<OnboardingView>(*env, startPage, [this](bool b) { finishes.push_back(b); });
        view->show();
        settle();
        return *view;
    }

    // A missing label gives a text that holds its name, so a comparison fails with a readable
    // message instead of following a null pointer.
    QString text(const QString& name) const
    {
        if (auto* label = find<QLabel>(view.get(), name))
            return label->text();
        return QStringLiteral("<missing %1>").arg(name);
    }
    ui::BoardButton* button(const QString& name) const { return find<ui::BoardButton>(view.get(), name); }
    QString primary() const { return view->primaryButton()->text(); }

    std::unique_ptr<OnboardingView> view;
    std::vector<bool> finishes;
};

TEST_F(OnboardingViewTest, PagesAreFixedWhenTheViewComesOnScreen)
{
    // The start position can't be resolved yet, as the page list is still empty; page() answers
    // welcome until the view is shown.
    view = std::make_unique<OnboardingView>(*env, 3, [](bool) {});
    EXPECT_TRUE(view->pages().empty());
    EXPECT_EQ(view->page(), TourPage::welcome) << "before it is on screen";
    EXPECT_EQ(view->size(), QSize(640, 540));
    view->show();
    settle();
    ASSERT_EQ(view->pages().size(), 4u);
    EXPECT_EQ(view->page(), TourPage::layouts);
    QStringList names;
    for (TourStepDot* dot : view->dots())
        names << dot->accessibleName();
    // Without another window manager there are four pages, so position 3 is the layouts page.
    EXPECT_EQ(names, (QStringList{"Welcome", "Permission", "Shortcuts", "Layouts"}));
    EXPECT_TRUE(view->dots()[3]->isChecked());

    // A window manager that starts later is not added to this showing.
    run(rectangleID, "Rectangle");
    // The poll does reach the model, as the competitor count shows, but the page list was settled
    // when the view came on screen.
    nextPoll();
    EXPECT_EQ(model->competitors().size(), 1u);
    EXPECT_EQ(view->pages().size(), 4u);
}

TEST_F(OnboardingViewTest, TheAlsoRunningPageStaysAndTurnsAllClearWhenTheOthersQuit)
{
    run(rectangleID, "Rectangle");
    // With a competitor running, its page takes position 2 and shortcuts and layouts move up by
    // one, to 3 and 4.
    open(2);
    ASSERT_EQ(view->pages().size(), 5u);
    EXPECT_EQ(view->page(), TourPage::alsoRunning);
    EXPECT_EQ(text("tour.alsoRunning.headline"), "Rectangle is running");
    EXPECT_EQ(view->dots()[2]->accessibleName(), "Also Running");

    quitAll(rectangleID);
    nextPoll();
    // Taking the page out now would shift the positions of the pages after it, so its content
    // changes and the list does not.
    EXPECT_EQ(view->pages().size(), 5u);
    EXPECT_EQ(view->page(), TourPage::alsoRunning);
    EXPECT_EQ(text("tour.alsoRunning.headline"), "ALL CLEAR");
    EXPECT_EQ(find<QWidget>(view.get(), "tour.alsoRunning.note"), nullptr);
}

TEST_F(OnboardingViewTest, TheStartPageIsAPositionClampedIntoTheList)
{
    // With four pages, -3 becomes 0, 2 stays as it is and 9 becomes 3.
    const std::pair<int, TourPage> rows[] = {
        {-3, TourPage::welcome}, {2, TourPage::shortcuts}, {9, TourPage::layouts}};
    for (const auto& [start, page] : rows) {
        open(start);
        EXPECT_EQ(view->page(), page) << start;
    }
}

TEST_F(OnboardingViewTest, KeysAndButtonsNavigate)
{
    open();
    EXPECT_FALSE(view->backButton()->isVisible()) << "hidden on the first page, its place kept";
    EXPECT_GT(view->backButton()->width(), 0);
    EXPECT_FALSE(view->doneButton()->isVisible());
    EXPECT_EQ(primary(), "Continue");

    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(view->index(), 1);
    EXPECT_TRUE(view->backButton()->isVisible());
    view->backButton()->click();
    EXPECT_EQ(view->index(), 0);
    view->dots()[2]->click();
    EXPECT_EQ(view->page(), TourPage::shortcuts);
    // Key_Enter is the one on the keypad, Key_Return the one on the main block; both have to work.
    QTest::keyClick(view.get(), Qt::Key_Enter);
    EXPECT_EQ(view->page(), TourPage::layouts);
    EXPECT_TRUE(view->doneButton()->isVisible());
    EXPECT_EQ(primary(), "Open Settings");
    EXPECT_TRUE(finishes.empty());

    // Five inputs follow on the same last page and four of them finish: Return gives true, while
    // Done, Escape and Ctrl+period give false. Since the view leaves closing to its owner, it is
    // still there to take the next one.
    QTest::keyClick(view.get(), Qt::Key_Return);
    view->doneButton()->click();
    QTest::keyClick(view.get(), Qt::Key_Escape);
    QTest::keyClick(view.get(), Qt::Key_Period, Qt::ControlModifier);
    QTest::keyClick(view.get(), Qt::Key_Period); // a period alone does nothing
    EXPECT_EQ(finishes, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(view->page(), TourPage::layouts) << "the view never closes or moves itself";
}

TEST_F(OnboardingViewTest, TabReachesEveryControlOfEachPageInReadingOrderAndShiftTabRetracesIt)
{
    run(rectangleID, "Rectangle"); // with the also-running page: five pages
    open();
    // tabWalk sends its keys to the focused widget or else to the active window, so without an
    // active window the presses would have nowhere to go.
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    ASSERT_EQ(view->pages().size(), 5u);
    // Each page is built anew when shown; mirrored, the footer is read from its right.
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        // The direction is set on the view alone, so it ends with the view and does not reach
        // other tests.
        view->setLayoutDirection(direction);
        for (int page = 0; page < 5; ++page) {
            view->dots()[static_cast<std::size_t>(page)]->click();
            // walksRound compares where the controls lie, so the new page has to be laid out
            // before the walk starts.
            settle();
            EXPECT_TRUE(walksRound(*view)) << "page " << page << (direction == Qt::RightToLeft ? ", right to left" : "");
        }
    }
}

TEST_F(OnboardingViewTest, ThePermissionPageNoticesAGrantWithinASecond)
{
    desktop.setTrusted(false);
    // Position 1 is the permission page. Trust is taken away before the view opens, so it starts
    // in its asking state.
    open(1);
    EXPECT_EQ(primary(), "Continue Anyway");
    EXPECT_EQ(text("tour.permission.hint"), "Turn Panefit on in Accessibility, then come back. This page notices by itself.");
    ASSERT_NE(button("tour.permission.open"), nullptr);
    button("tour.permission.open")->click();
    EXPECT_EQ(permissionAsked, 1);
    EXPECT_EQ(find<QWidget>(view.get(), "tour.permission.granted"), nullptr);

    desktop.setTrusted(true);
    // The grant sends no signal here; the refresh finds it. The page then swaps its button for the
    // granted words and renames the primary button, all without changing the index.
    nextPoll();
    EXPECT_NE(find<QWidget>(view.get(), "tour.permission.granted"), nullptr);
    EXPECT_EQ(button("tour.permission.open"), nullptr);
    EXPECT_EQ(primary(), "Continue");
    EXPECT_EQ(view->index(), 1) << "the tour does not move on by itself";

    // The way back counts too: a permission taken away while the page is open brings the first
    // state back.
    desktop.setTrusted(false);
    nextPoll();
    EXPECT_EQ(primary(), "Continue Anyway");
    view->primaryButton()->click();
    EXPECT_EQ(view->page(), TourPage::shortcuts) << "it moves on without the permission too";
}

TEST_F(OnboardingViewTest, RightToLeftMirrorsTheMastheadAndKeepsWordsInTheirOwnOrder)
{
    // Which columns of a picture hold anything but the band's ink.
    const auto inkedColumns = [](const QImage& image, int rows) {
        std::vector<bool> used(static_cast<std::size_t>(image.width()), false);
        // The pixel at the middle of row 1 is taken as plain background, so this spot must stay
        // free of the mark and the words. A column counts as used as soon as one of its pixels
        // differs.
        const QRgb ink = image.pixel(image.width() / 2, 1);
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < rows; ++y)
                if (image.pixel(x, y) != ink)
                    used[static_cast<std::size_t>(x)] = true;
        return used;
    };
    desktop.setTrusted(true);
    std::vector<QImage> mastheads, granted;
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        // Set on the application before the view is built, so the masthead and the page get the
        // direction from the start.
        QApplication::setLayoutDirection(direction);
        open(1);
        auto* masthead = find<QWidget>(view.get(), "tour.masthead");
        ASSERT_NE(masthead, nullptr);
        mastheads.push_back(masthead->grab().toImage());
        auto* words = find<QWidget>(view.get(), "tour.permission.granted");
        ASSERT_NE(words, nullptr);
        // Both pictures are taken at the size hint. At the width the layout gives, spare room
        // would move to the other side under right to left and the pictures would differ even with
        // the words in the same order.
        words->resize(words->sizeHint());
        granted.push_back(words->grab().toImage());
        view.reset();
    }
    // The direction belongs to the whole application and would carry over into the tests that
    // follow.
    QApplication::setLayoutDirection(Qt::LeftToRight);

    // The mark and the words stand at the leading edge: the left one, then the right one.
    const int rows = mastheads[0].height() - 3; // above the accent bar
    const std::vector<bool> ltr = inkedColumns(mastheads[0], rows);
    const std::vector<bool> rtl = inkedColumns(mastheads[1], rows);
    const int w = mastheads[0].width();
    ASSERT_EQ(mastheads[1].width(), w);
    // Column w - 31 mirrors column 30, since the last column is w - 1: in a band 640 wide that is
    // 609. Checking both columns in both directions rules out a masthead that is centred or drawn
    // on both sides.
    EXPECT_TRUE(ltr[30] && !ltr[static_cast<std::size_t>(w - 31)]);
    EXPECT_TRUE(rtl[static_cast<std::size_t>(w - 31)] && !rtl[30]);
    // "GRANTED. YOU ARE SET." reads the same both ways: its full stop stays at its end.
    EXPECT_EQ(granted[0], granted[1]);
}

TEST_F(OnboardingViewTest, WithoutAPlaceTheHintAsksInGeneralWords)
{
    // An empty place makes the hint leave out the name of the settings page and say what to allow
    // instead.
    env->permissionPlace.clear();
    desktop.setTrusted(false);
    open(1);
    EXPECT_EQ(text("tour.permission.hint"),
              "Allow Panefit to control other windows, then come back. This page notices by itself.");
}

TEST_F(OnboardingViewTest, RectanglesKeysAreOfferedUntilTheyAreInUse)
{
    run(sizeUpID, "SizeUp");
    run(rectangleID, "Rectangle");
    open(2);
    EXPECT_EQ(text("tour.alsoRunning.headline"), "SizeUp and Rectangle are running");
    EXPECT_TRUE(text("tour.alsoRunning.note").startsWith("They answer"));
    EXPECT_NE(button("tour.alsoRunning.quit." + QString::fromStdString(sizeUpID)), nullptr);
    ASSERT_NE(button("tour.alsoRunning.useRectangle"), nullptr);

    button("tour.alsoRunning.useRectangle")->click();
    settle();
    // The offer goes because the current shortcuts now match the preset, not because Rectangle has
    // quit: it is still running and named in the last headline.
    EXPECT_EQ(shortcutPreset::matching(model->settings().shortcuts), ShortcutPreset::rectangle);
    EXPECT_EQ(button("tour.alsoRunning.useRectangle"), nullptr);

    // Quitting goes through the model; the button goes with the window manager.
    auto* quit = button("tour.alsoRunning.quit." + QString::fromStdString(sizeUpID));
    ASSERT_NE(quit, nullptr);
    quit->click();
    // The model learns of the quit at the next poll. The headline then drops to one name and its
    // verb to the singular.
    nextPoll();
    EXPECT_EQ(button("tour.alsoRunning.quit." + QString::fromStdString(sizeUpID)), nullptr);
    EXPECT_EQ(text("tour.alsoRunning.headline"), "Rectangle is running");
}

TEST_F(OnboardingViewTest, TheShortcutsGridShowsTheSizeUpMap)
{
    writeSettings([](Settings& s) {
        s.shortcuts = shortcutPreset::map(ShortcutPreset::sizeUp);
        // Leaves one placement of the grid without keys, so the loop below also goes through the
        // placeholder branch.
        s.shortcuts.erase(Placement::center);
        // The sentence about pressing again depends on this setting: it must be absent now and
        // appear once cycling is turned on at the end.
        s.cycling = false;
    });
    open(2);
    ASSERT_EQ(view->page(), TourPage::shortcuts);
    const ShortcutMap& map = model->settings().shortcuts;
    for (Placement p : tourShortcutPlacements()) {
        const QString raw = QString::fromUtf8(placement::rawValue(p).data());
        auto* caps = find<ui::KeyCaps>(view.get(), "tour.shortcuts.caps." + raw);
        ASSERT_NE(caps, nullptr) << raw.toStdString();
        // The expected caps come from the model's own map, so the grid is checked against the
        // settings in force and not against a second copy of the preset.
        const auto it = map.find(p);
        if (it == map.end())
            EXPECT_EQ(caps->labels(), std::nullopt) << raw.toStdString() << " shows the placeholder";
        else
            EXPECT_EQ(caps->labels(), ui::displayParts(it->second)) << raw.toStdString();
        EXPECT_EQ(text("tour.shortcuts.size." + raw), ShortcutRow::sizeTextOf(p)) << raw.toStdString();
    }
    // The loop compares with the settings row's own function, which would hide a mistake made
    // there. These fixed texts pin the result: a half has a size, while snapping back and changing
    // display have none.
    EXPECT_EQ(text("tour.shortcuts.size.leftHalf"), "1/2 × 1");
    EXPECT_EQ(text("tour.shortcuts.size.snapBack"), "");
    EXPECT_EQ(text("tour.shortcuts.size.nextDisplay"), "");
    EXPECT_EQ(find<ui::KeyCaps>(view.get(), "tour.shortcuts.caps.center")->labels(), std::nullopt);

    auto* words = find<ui::LinkedText>(view.get(), "tour.shortcuts.text");
    ASSERT_NE(words, nullptr);
    EXPECT_FALSE(words->markdown().contains("Press a half"));
    EXPECT_EQ(words->links(), QStringList{"panefit://settings/shortcuts"});
    // The signal is emitted directly, which spares the test finding the link's place in the
    // laid-out text.
    emit words->linkActivated(words->links().front());
    EXPECT_EQ(links->ownLinks, QStringList{"panefit://settings/shortcuts"}) << "handed to Panefit itself";
    writeSettings([](Settings& s) { s.cycling = true; });
    // Looked up again rather than kept across the write: if the page is rebuilt, the old pointer
    // dangles.
    words = find<ui::LinkedText>(view.get(), "tour.shortcuts.text");
    EXPECT_TRUE(words->markdown().endsWith("Press a half or a third again for 1/2 → 2/3 → 1/3."));
}

TEST_F(OnboardingViewTest, TheDraftingGridShowsThroughThePagesScrollArea)
{
    open();
    // The grid is drawn behind the scroll area, so an area that filled its own background would
    // cover it, and both sample points would show the same colour.
    auto* area = find<QWidget>(view.get(), "tour.pageArea");
    ASSERT_NE(area, nullptr);
    const QImage image = ui::testing::shot(view.get());
    const ui::Board::Palette& palette = ui::paletteOf(view.get());
    // In the page's left padding, 10 px down: a grid line at 28, bare ground at 14.
    const auto at = [&](int x) { return image.pixelColor(area->mapTo(view.get(), QPoint(x, 10))); };
    // The expected grid colour is first laid over the ground, as it is when painted, and compared
    // with a tolerance.
    EXPECT_TRUE(ui::testing::near(at(28), ui::testing::over(palette.grid, palette.ground)));
    EXPECT_TRUE(ui::testing::near(at(14), palette.ground));
}

TEST_F(OnboardingViewTest, ARefusedShortcutIsMarkedAsTheSettingsMarkIt)
{
    // Set before the view opens, so the first check covers what the page reads as it is built; the
    // second call further down covers a change while it is open.
    model->setUnregistered({ShortcutOwner::placement(Placement::nextDisplay)});
    open(2);
    ASSERT_EQ(view->page(), TourPage::shortcuts);
    // Gives an empty text both for a label that is absent and for one that is hidden, so the page
    // is free to do either.
    const auto marked = [this](const char* raw) {
        auto* line = find<QLabel>(view.get(), QStringLiteral("tour.shortcuts.notWorking.") + raw);
        return line && line->isVisible() ? line->text() : QString();
    };
    EXPECT_EQ(marked("nextDisplay"), "Not working: another program is using these keys.");
    EXPECT_EQ(marked("leftHalf"), "") << "a registered shortcut carries no mark";

    // The page follows a later registration, either way.
    model->setUnregistered({ShortcutOwner::placement(Placement::leftHalf)});
    // The new list replaces the old one, so one mark has to go and another has to come in the same
    // update.
    settle();
    EXPECT_EQ(marked("nextDisplay"), "");
    EXPECT_EQ(marked("leftHalf"), "Not working: another program is using these keys.");
}

TEST_F(OnboardingViewTest, SnapBacksCapsComeFromTheCombination)
{
    struct Row {
        const char* name;
        KeyCombo combo;
        QStringList caps;
    };
    // Three ways a cap gets its text: a key that prints a character, one without a name, which
    // falls back to its code in decimal (0x7F is 127), and one shown as a sign.
    const Row rows[] = {
        {"the ] key", KeyCombo(30, KeyCombo::control | KeyCombo::option), {"Ctrl", "Alt", "]"}},
        {"an unnamed key", KeyCombo(0x7F, KeyCombo::command), {"Super", "key 127"}},
        {"an arrow", KeyCombo(123, KeyCombo::control | KeyCombo::shift), {"Ctrl", "Shift", "←"}},
    };
    for (const Row& row : rows) {
        writeSettings([&](Settings& s) { s.shortcuts[Placement::snapBack] = row.combo; });
        // The view is opened afresh for each combination, and 9 is clamped to the last page, which
        // holds these rows.
        open(9);
        auto* snapBack = find<TourRow>(view.get(), "tour.layouts.row.3");
        ASSERT_NE(snapBack, nullptr);
        const auto caps = snapBack->findChildren<ui::KeyCaps*>();
        ASSERT_EQ(caps.size(), 1) << row.name;
        EXPECT_EQ(caps[0]->labels(), row.caps) << row.name;
        // The spoken text joins the same caps with plus signs, so the first row reads "Snap Back
        // Ctrl+Alt+] undoes the last move of any window".
        EXPECT_EQ(snapBack->spoken(), "Snap Back " + row.caps.join('+') + " undoes the last move of any window")
            << row.name;
    }

    // The view is not reopened from here on, so the rows have to follow the settings while they
    // are on screen. Without a combination the sentence must close up, with no gap where the keys
    // stood.
    writeSettings([](Settings& s) {
        s.shortcuts.erase(Placement::snapBack);
        s.showMenuBarIcon = false;
    });
    auto* snapBack = find<TourRow>(view.get(), "tour.layouts.row.3");
    EXPECT_EQ(snapBack->spoken(), "Snap Back undoes the last move of any window");
    EXPECT_TRUE(snapBack->findChildren<ui::KeyCaps*>().isEmpty());
    // With no tray icon the row must not send people to its menu, so it names the menus instead
    // and changes back once the icon is on.
    EXPECT_EQ(find<TourRow>(view.get(), "tour.layouts.row.4")->spoken(),
              "Every placement and layout is also in the Placements and Layouts menus");
    writeSettings([](Settings& s) { s.showMenuBarIcon = true; });
    EXPECT_EQ(find<TourRow>(view.get(), "tour.layouts.row.4")->spoken(),
              "Every placement and layout is also in the tray icon's menu");
}

TEST_F(OnboardingViewTest, EverySymbolThePagesDrawIsInTheSet)
{
    // A missing symbol would draw nothing at all; visit every page in both permission states.
    run(rectangleID, "Rectangle");
    // The permission page has different content in its two states, so one pass would leave some
    // symbols unvisited.
    for (bool trusted : {false, true}) {
        desktop.setTrusted(trusted);
        open();
        for (int i = 0; i < static_cast<int>(view->pages().size()); ++i) {
            view->goTo(i);
            // pageWidget() is asked for again after each goTo(), because a page is built anew when
            // it is shown.
            for (TourSymbol* symbol : view->pageWidget()->findChildren<TourSymbol*>())
                EXPECT_TRUE(ui::hasSymbol(symbol->name())) << symbol->name();
        }
    }
}

TEST_F(OnboardingViewTest, ThePollRunsWhileShownAndStopsWhenTheWindowCloses)
{
    open(1);
    EXPECT_TRUE(view->isPolling());
    desktop.setTrusted(false);
    // Shows first that the poll does reach the model; without this, the unchanged values after
    // closing would prove nothing.
    nextPoll();
    EXPECT_FALSE(model->accessibilityTrusted());

    view->close();
    EXPECT_FALSE(view->isPolling());
    // Both values differ from what the model last saw, so a poll that outlived the window would
    // change at least one of them.
    desktop.setTrusted(true);
    run(rectangleID, "Rectangle");
    // Two intervals pass, so a poll that was already due at the close cannot be the sole one
    // covered.
    nextPoll();
    nextPoll();
    EXPECT_FALSE(model->accessibilityTrusted());
    EXPECT_TRUE(model->competitors().empty());
}

} // namespace
} // namespace panefit::testing
