// The selected pane's card offscreen: split, remove, its fields and switch, and the percent
// fields' reading of what is typed (also under a German locale).

#include "ui/layouts/selected_pane_card.h"

#include "model/layout_editor_state.h"
#include "ui/layouts/app_icon_cache.h"
#include "model/model_fixture.h"
#include "ui/kit/board_button.h"
#include "ui/kit/board_field.h"
#include "ui/kit/board_switch.h"
#include "ui/kit/kit_label.h"
#include "ui/kit/scheme.h"
#include "ui/layouts/app_picker.h"
#include "ui/layouts/percent_field.h"

#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gmock/gmock.h>

#include <clocale>

namespace panefit::testing {
namespace {

// The application that open() puts on the first pane. Its bundle ID is the one the picker tests
// install as Text Editor, so the picker can find the pane's current choice among its entries.
const AppRef textEditor{"org.gnome.TextEditor", "Text Editor"};

// Holds one edited layout, its editor state with the first pane selected, and the card under test.
// Members are destroyed in reverse order, so the card goes before the icon cache and the state it
// was built on.
class Inspector : public ModelFixture {
protected:
    // Only the display is set up here. The model waits for open(), so that a test can first
    // install or start the applications it needs on the fake desktop.
    void SetUp() override { addLaptop(); }

    // Builds everything from the rectangles given, one pane for each, and selects the first. The
    // list must not be empty, because panes[0] is filled in without a check. It may be called
    // again in the same test to start over, as expectTypedRects() does for its cases.
    void open(std::vector<UnitRect> rects)
    {
        layout = sampleLayout("Work");
        // The sample's own panes are dropped so that pane i stands at rects[i].
        layout.panes.clear();
        for (const UnitRect& r : rects)
            layout.panes.push_back(Pane::fresh(0, r, ids()));
        layout.panes[0].app = textEditor;
        layout.panes[0].titleContains = "Notes";
        // The layout has to be written before the model is made, because the state then asks that
        // model for it by id.
        writeLayouts({layout});
        makeModel();
        state.emplace(*model, layout.id);
        state->selectPane(layout.panes[0].id);
        // emplace() returns a reference to the new cache, so the card gets it here while the
        // fixture keeps ownership.
        card = std::make_unique<ui::PaneInspector>(*state, *model, time, icons.emplace(*model));
        ui::applyScheme(card.get(), ui::Scheme::light);
        refresh();
        forget();
    }

    // Does the work of the card's owner: after an edit it hands the card the pane as it now is.
    // The card's boxes and buttons are checked after this call where they depend on the edit. With
    // no pane selected the card keeps what it last showed.
    void refresh()
    {
        if (auto pane = state->inspectedPane())
            card->refresh(*pane, state->canRemovePane());
    }

    // Returns a copy of the selected pane, which later edits leave alone. A pane must be selected:
    // the optional is dereferenced unchecked, so this can't be called after the remove button has
    // cleared the selection.
    Pane selected() { return *state->inspectedPane(); }

    // Types into a field's box and presses Return.
    void type(int side, const QString& text)
    {
        // `side` counts 0 to 3 for X, Y, W and H. setText() replaces the whole text without the
        // signals of real typing, so it is the Return key that commits the value.
        QLineEdit* entry = card->field(side)->box()->entry();
        entry->setText(text);
        QTest::keyClick(entry, Qt::Key_Return);
        refresh();
    }

    // Typed into X, Y, W or H of a pane at x 0.3, 0.5 wide.
    void expectTypedRects()
    {
        // The order has to match the index that the card's field() takes.
        enum { X, Y, W, H };
        const struct {
            int side;
            const char* text;
            UnitRect rect; // the pane's rectangle afterwards, from x 0.3, w 0.5
        } cases[] = {
            {X, "80", {0.8, 0, 0.5, 1}},       // stays 0.5 wide, past the display's edge
            {W, "120", {0.3, 0, 1, 1}},        // the field's clamp
            {W, "2", {0.3, 0, 0.05, 1}},       // never narrower than a tile can be clicked
            {H, "0", {0.3, 0, 0.5, 0.05}},
            {W, "-3", {0.3, 0, 0.05, 1}},      // below nothing is below the least size too
            {H, "-0.5", {0.3, 0, 0.5, 0.05}},
            {X, "-3", {0, 0, 0.5, 1}},
            {W, "nan", {0.3, 0, 0.5, 1}},      // unreadable: nothing committed
            {W, "33,3", {0.3, 0, 0.5, 1}},
            {W, "33.3%", {0.3, 0, 0.333, 1}},
            {Y, " 10", {0.3, 0, 0.5, 1}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            // Opened afresh for each case, so an edit can't carry over into the next. The two
            // panes cover 0 to 0.8 of the width; X typed as 80 therefore puts the first one at 0.8
            // to 1.3, and its width still stays 0.5.
            open({{0.3, 0, 0.5, 1}, {0, 0, 0.3, 1}});
            type(c.side, QString::fromUtf8(c.text));
            const UnitRect r = selected().rect;
            // Compared with a tolerance because a percentage turned into a fraction, such as 33.3
            // to 0.333, need not be the same double as the literal.
            EXPECT_NEAR(r.x, c.rect.x, 1e-12);
            EXPECT_NEAR(r.y, c.rect.y, 1e-12);
            EXPECT_NEAR(r.w, c.rect.w, 1e-12);
            EXPECT_NEAR(r.h, c.rect.h, 1e-12);
        }
    }

    // The layout as open() wrote it. Edits go to the model, so this copy keeps the starting ids to
    // compare with, while state->layout() gives the current panes.
    WindowLayout layout;
    std::optional<LayoutEditorState> state;
    std::optional<ui::AppIconCache> icons;
    std::unique_ptr<ui::PaneInspector> card;
};

TEST_F(Inspector, SplitKeepsThePaneSelectedAndRemoveClearsIt)
{
    open({{0, 0, 1, 1}});
    EXPECT_FALSE(card->removeButton()->isEnabled()); // the only pane of its display
    EXPECT_EQ(card->dimension()->text(), QStringLiteral("100% \u00D7 100%"));

    card->splitAcrossButton()->click();
    // The click changed the layout but the card still holds the old answer to whether its pane can
    // be removed. Without this refresh the remove button would not be enabled below.
    refresh();
    const WindowLayout across = *state->layout();
    // An assertion rather than an expectation, because the lines after it index the second pane.
    ASSERT_EQ(across.panes.size(), 2u);
    EXPECT_EQ(across.panes[0].id, layout.panes[0].id);
    EXPECT_EQ(across.panes[0].rect, (UnitRect{0, 0, 0.5, 1}));
    EXPECT_EQ(across.panes[0].app, textEditor);
    EXPECT_EQ(across.panes[1].rect, (UnitRect{0.5, 0, 0.5, 1}));
    EXPECT_EQ(across.panes[1].app, std::nullopt);
    EXPECT_TRUE(across.panes[1].launch);
    EXPECT_EQ(state->selectedPane(), layout.panes[0].id);
    EXPECT_EQ(model->undoTitle(), "Split Pane");
    EXPECT_TRUE(card->removeButton()->isEnabled());

    // The first pane is still the selected one, so its left half, 0.5 by 1, is cut to 0.5 by 0.5
    // and the layout now has three panes.
    card->splitDownButton()->click();
    EXPECT_EQ(state->layout()->panes[0].rect, (UnitRect{0, 0, 0.5, 0.5}));

    // Takes the count from three to two and leaves nothing selected, so from here the test reads
    // the layout and not selected(). One undo brings the third pane back.
    card->removeButton()->click();
    EXPECT_EQ(state->selectedPane(), std::nullopt);
    EXPECT_EQ(model->undoTitle(), "Remove Pane");
    EXPECT_EQ(state->layout()->panes.size(), 2u);
    model->undo();
    EXPECT_EQ(state->layout()->panes.size(), 3u);
}

TEST_F(Inspector, TitleAndLaunchAreEditsOfThePane)
{
    open({{0, 0, 0.5, 1}, {0.5, 0, 0.5, 1}});
    EXPECT_EQ(card->titleField()->text(), QStringLiteral("Notes"));
    // QLineEdit::setText() does not emit textEdited, so the signal a person's typing would cause
    // is emitted by hand. An empty text removes the title rule, whereas two spaces count as a
    // rule.
    card->titleField()->entry()->setText(QString());
    emit card->titleField()->textEdited(QString());
    EXPECT_EQ(selected().titleContains, std::nullopt);
    emit card->titleField()->textEdited(QStringLiteral("  "));
    EXPECT_EQ(selected().titleContains, "  "); // kept as typed
    EXPECT_EQ(model->undoTitle(), "Edit Pane");

    card->launchSwitch()->click();
    EXPECT_FALSE(selected().launch);

    // The pane still has its application and the two-space rule at this point. Both go, but the
    // launch switch turned off above stays off: emptying a pane does not reset it.
    state->setPaneApp(std::nullopt); // "Leave Empty" drops the rule too
    EXPECT_EQ(selected().app, std::nullopt);
    EXPECT_EQ(selected().titleContains, std::nullopt);
    EXPECT_FALSE(selected().launch);
}

TEST_F(Inspector, PercentFieldsCommitTheTypedFraction)
{
    expectTypedRects();
    // The box shows the rounded value and follows a change of it, replacing what was typed.
    open({{0.3, 0, 0.125, 1}, {0, 0, 0.3, 1}});
    // 0.125 is 12.5 percent, which the box rounds up to 13. The pane itself keeps the exact
    // fraction.
    EXPECT_EQ(card->field(2)->box()->text(), QStringLiteral("13"));
    // The text can't be read as a number, so the width stays 0.125. As the pane's value has not
    // changed, the refresh inside type() has no reason to overwrite the box.
    type(2, QStringLiteral("nan"));
    EXPECT_EQ(card->field(2)->box()->text(), QStringLiteral("nan")); // left as typed
    // The width is changed through the model, not the field. That change is what makes the next
    // refresh replace the leftover "nan" with 25.
    WindowLayout wider = *state->layout();
    wider.panes[0].rect.w = 0.25;
    model->update(wider, std::nullopt);
    refresh();
    EXPECT_EQ(card->field(2)->box()->text(), QStringLiteral("25"));

    // A width held to its least shows what the pane got, also when it had that width already.
    for (const char* typed : {"0", "-3", "0"}) {
        // The first "0" takes the width from 0.25 down to 0.05. The next two entries are held to
        // the same 0.05, so the pane does not change, yet the box must still go back to 5. That
        // sets them apart from "nan", which is readable as no value at all and stays.
        type(2, QString::fromUtf8(typed));
        EXPECT_NEAR(selected().rect.w, 0.05, 1e-12) << typed;
        EXPECT_EQ(card->field(2)->box()->text(), QStringLiteral("5")) << typed;
    }
}

TEST_F(Inspector, PercentFieldsReadTheSameUnderAGermanLocale)
{
    // Copied into a string because setlocale() returns a pointer to storage that a later call may
    // overwrite.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A null result means the locale was left as it was, so skipping here needs nothing restored.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // Both the C library's locale and Qt's default are switched, since number parsing may follow
    // either. With a decimal comma in force, "33,3" must still be refused and "33.3%" still give
    // 0.333.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The checks inside are expectations, which don't leave the function when they fail, so the
    // locales below are put back either way.
    expectTypedRects();
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, saved.c_str());
}

TEST_F(Inspector, ThePickerSearchesChoosesAndKeepsThePaneOnAnEmptyReturn)
{
    desktop.installApplication({.bundleID = "org.gnome.Terminal", .name = "Terminal"});
    desktop.installApplication({.bundleID = "org.gnome.TextEditor", .name = "Text Editor"});
    desktop.installApplication({.bundleID = "org.gnome.Calculator", .name = "Calculator"});
    // Terminal is both installed and running, in two processes. The picker must merge these by
    // application: three entries, not five.
    desktop.addApplication({.bundleID = "org.gnome.Terminal", .name = "Terminal"});
    desktop.addApplication({.bundleID = "org.gnome.Terminal", .name = "Terminal"}); // a second process
    open({{0, 0, 0.5, 1}, {0.5, 0, 0.5, 1}});
    ui::AppPicker* picker = card->picker();
    card->show();

    picker->openPopup();
    ASSERT_TRUE(picker->isOpen());
    EXPECT_EQ(picker->list()->count(), 3); // Terminal once, then the installed ones
    EXPECT_FALSE(picker->leaveEmptyButton()->isHidden());
    QLineEdit* search = picker->searchField();
    QTest::keyClicks(search, QStringLiteral("zzz"));
    QTest::keyClick(search, Qt::Key_Return); // no match: nothing happens, it stays open
    EXPECT_TRUE(picker->isOpen());
    EXPECT_EQ(selected().app, textEditor);
    EXPECT_EQ(selected().titleContains, "Notes");

    search->clear();
    // One letter that matches all three names whatever its case, in Calculator from the middle of
    // the word. The keys below therefore have three rows to move through.
    QTest::keyClicks(search, QStringLiteral("t"));
    EXPECT_EQ(picker->highlighted(), 0);
    // Three presses from row 0 go 1, 2, 2, and the three Up presses after them go 1, 0, 0: the
    // highlight stops at the ends and does not wrap round.
    QTest::keyClick(search, Qt::Key_Down);
    QTest::keyClick(search, Qt::Key_Down);
    QTest::keyClick(search, Qt::Key_Down); // stays on the last: Terminal, Text Editor, Calculator
    EXPECT_EQ(picker->highlighted(), 2);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(search, Qt::Key_Up); // and on the first
    EXPECT_EQ(picker->highlighted(), 0);
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_FALSE(picker->isOpen());
    EXPECT_EQ(selected().app, (AppRef{"org.gnome.Terminal", "Terminal"}));
    EXPECT_EQ(selected().titleContains, "Notes"); // another application keeps the rule
    refresh();

    picker->openPopup();
    EXPECT_EQ(search->text(), QString()); // a fresh search each time
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_FALSE(picker->isOpen());
    // Escape only closed the popup, so the pane still has Terminal and the button to leave it
    // empty is offered again.
    picker->openPopup();
    picker->leaveEmptyButton()->click();
    EXPECT_EQ(selected().app, std::nullopt);
    EXPECT_EQ(selected().titleContains, std::nullopt);
    EXPECT_EQ(model->undoTitle(), "Edit Pane");
    // The card has to learn that the pane is now empty before the popup opens again, as the
    // button's visibility depends on it.
    refresh();
    picker->openPopup();
    EXPECT_TRUE(picker->leaveEmptyButton()->isHidden()); // nothing to leave empty
    picker->closePopup();

    // An entry picked on disk counts only when it is an installed application.
    const std::vector<AppRef> installed{{"org.gnome.Terminal", "Terminal"}};
    // Matching goes by bundle ID: "Term" finds the installed entry, and what comes back is that
    // entry with its own name, "Terminal".
    EXPECT_EQ(ui::AppPicker::installedEntry(AppRef{"org.gnome.Terminal", "Term"}, installed), installed[0]);
    EXPECT_EQ(ui::AppPicker::installedEntry(AppRef{"org.example.Stray", "Stray"}, installed), std::nullopt);
    EXPECT_EQ(ui::AppPicker::installedEntry(std::nullopt, installed), std::nullopt);
}

// Checks the row's geometry alone, without a widget. The row is 320 wide with 10 kept free at both
// ends, so trailing parts end at 310. With neither part the name ends at 310 - 8 - 6 = 296, and
// with the check mark at 310 - 12 - 8 - 8 - 6 = 276.
TEST(PickerRow, TheCheckMarkAndRunningStandAtTheTrailingEdge)
{
    const QRectF row(0, 0, 320, 28);
    const struct {
        bool running, checked;
        // A nameRight of -1 is never compared. When the running part is there, the name's end is
        // checked against that part's left edge instead of a fixed number.
        double runningRight, checkRight, nameRight; // 0: the part is absent
    } cases[] = {
        {false, false, 0, 0, 310 - 8 - 6},
        {false, true, 0, 310, 310 - 12 - 8 - 8 - 6},
        {true, false, 310, 0, -1},
        {true, true, 310 - 12 - 8, 310, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "running " << c.running << ", checked " << c.checked);
        const ui::PickerRowParts parts = ui::pickerRowParts(row, c.running, c.checked);
        // The 18-pixel icon is centred in the 28-pixel row, (28 - 18) / 2 = 5 from the top. The
        // name starts 8 after it, at 10 + 18 + 8 = 36.
        EXPECT_EQ(parts.icon, QRectF(10, 5, 18, 18));
        EXPECT_EQ(parts.name.left(), 36);
        EXPECT_EQ(parts.check.isEmpty(), !c.checked);
        EXPECT_EQ(parts.running.isEmpty(), !c.running);
        if (c.checked) {
            EXPECT_EQ(parts.check.right(), c.checkRight);
        }
        if (c.running) {
            EXPECT_EQ(parts.running.right(), c.runningRight);
            EXPECT_EQ(parts.name.right(), parts.running.left() - 8 - 6 - 8); // the spacer's least room
        } else {
            EXPECT_EQ(parts.name.right(), c.nameRight);
        }
    }
    // A row too narrow for the name keeps it empty rather than reversed.
    EXPECT_EQ(ui::pickerRowParts(QRectF(0, 0, 60, 28), true, true).name.width(), 0);
}

// Holds the painted popup against pickerRowParts(): ink has to be found where the parts are said
// to stand, and none beside them.
TEST_F(Inspector, ThePickersRowsDrawRunningAndTheCheckMarkInTheirTrailingParts)
{
    desktop.installApplication({.bundleID = "org.gnome.Terminal", .name = "Terminal"});
    desktop.installApplication({.bundleID = "org.gnome.TextEditor", .name = "Text Editor"});
    desktop.installApplication({.bundleID = "org.gnome.Calculator", .name = "Calculator"});
    desktop.addApplication({.bundleID = "org.gnome.Terminal", .name = "Terminal"});
    open({{0, 0, 0.5, 1}, {0.5, 0, 0.5, 1}});
    ui::AppPicker* picker = card->picker();
    card->show();
    picker->openPopup();
    QListWidget* list = picker->list();
    ASSERT_EQ(list->count(), 3); // Terminal (running), Calculator, Text Editor (current)
    // Taken once, with the popup open. visualItemRect() speaks in the viewport's coordinates, so
    // the rectangles below can be looked up in this image.
    const QImage shot = list->viewport()->grab().toImage();
    // Whether anything is drawn in an area of a row: a pixel that differs from the row's own
    // background at its leading corner.
    const auto inked = [&](int row, const QRectF& area) {
        const QRect rect = list->visualItemRect(list->item(row));
        const QColor background = shot.pixelColor(rect.left() + 2, rect.top() + 2);
        // Clipped to the row, which lets callers pass areas 1000 high, or running past the edge,
        // without knowing where the row lies. If nothing is left, the loops don't run and the
        // answer is false.
        const QRect pixels = area.toAlignedRect() & rect;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            for (int x = pixels.left(); x <= pixels.right(); ++x)
                if (shot.pixelColor(x, y) != background)
                    return true;
        return false;
    };
    const auto parts = [&](int row, bool running, bool checked) {
        return ui::pickerRowParts(list->visualItemRect(list->item(row)), running, checked);
    };
    // From the middle of the row to its trailing edge.
    const auto trailingHalf = [&](int row) {
        const QRect rect = list->visualItemRect(list->item(row));
        // QRect::right() is the last pixel inside, one less than left plus width, so 1 is added to
        // take in the final column.
        return QRectF(rect.center().x(), rect.top(), rect.right() - rect.center().x() + 1, rect.height());
    };
    const ui::PickerRowParts terminal = parts(0, true, false);
    EXPECT_TRUE(inked(0, terminal.running));
    EXPECT_FALSE(inked(0, QRectF(terminal.running.right() + 1, 0, 40, 1000))); // nothing after it
    EXPECT_FALSE(inked(1, trailingHalf(1)));                                      // Calculator: neither
    const ui::PickerRowParts editor = parts(2, false, true);
    EXPECT_TRUE(inked(2, editor.check));
    // From the middle of the row to just short of the check mark: the current application is not
    // running, so no running label may appear there.
    EXPECT_FALSE(inked(2, QRectF(trailingHalf(2).left(), 0, editor.check.left() - trailingHalf(2).left() - 1, 1000)));
    picker->closePopup();
}

TEST_F(Inspector, APickerScrolledOutOfViewComesIntoViewAsItsPopupOpens)
{
    open({{0, 0, 0.5, 1}, {0.5, 0, 0.5, 1}});
    QScrollArea area;
    area.resize(420, 120);
    // Fetched before the card is handed over, because `card` is null after release().
    ui::AppPicker* picker = card->picker();
    // The scroll area takes ownership of its widget, so the fixture has to let go or the card
    // would be deleted twice. The area is local and takes the card with it before the fixture's
    // state and icons are destroyed.
    area.setWidget(card.release());
    area.show();
    // The scroll bar has its range only once the layout has been worked out. The area is just 120
    // high, so scrolling to the end moves the picker out at the top.
    QCoreApplication::processEvents();
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    const auto inView = [&] {
        return area.viewport()->rect().contains(QRect(picker->mapTo(area.viewport(), QPoint(0, 0)), picker->size()));
    };
    ASSERT_FALSE(inView());
    picker->openPopup();
    EXPECT_TRUE(inView());
    picker->closePopup();
}

TEST_F(Inspector, ThePendingPickerRequestOpensHalfASecondLaterOnlyWhileThePickerLives)
{
    open({{0, 0, 0.5, 1}, {0.5, 0, 0.5, 1}});
    // Set before the card is shown, because showing it takes the request: the flag is already
    // false on the next check, long before the popup opens.
    model->setPendingAppPicker(true);
    card->show();
    EXPECT_FALSE(model->pendingAppPicker());
    // Virtual time, so nothing really waits. 400 ms is still too early, and another 100 completes
    // the half second.
    time.advance(std::chrono::milliseconds(400));
    EXPECT_FALSE(card->picker()->isOpen());
    time.advance(std::chrono::milliseconds(100));
    EXPECT_TRUE(card->picker()->isOpen());
    card->picker()->closePopup();

    // The old card goes first, since emplace() below destroys the icon cache it was given. The
    // request is set again because the first card used it up.
    card.reset();
    model->setPendingAppPicker(true);
    card = std::make_unique<ui::PaneInspector>(*state, *model, time, icons.emplace(*model));
    card->show();
    card.reset(); // gone before its delayed open
    // Runs well past the 500 ms at which the popup would have opened. There is nothing to compare:
    // the test is that the delayed open does not reach into the destroyed card.
    time.advance(std::chrono::seconds(1));
}

} // namespace
} // namespace panefit::testing
