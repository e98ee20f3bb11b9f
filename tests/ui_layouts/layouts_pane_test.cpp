// The Layouts pane and its editor offscreen, over a model on the simulated desk in virtual time:
// what the widgets show, and what clicks and keys do to the model.

#include "ui/layouts/layouts_pane.h"

#include "model/model_fixture.h"
#include "ui/kit/board_button.h"
#include "ui/kit/board_switch.h"
#include "ui/kit/kit_label.h"
#include "ui/kit/scheme.h"
#include "ui/kit/setting_row.h"
#include "ui/kit/sheet.h"
#include "support/contrast.h"
#include "ui/layouts/app_picker.h"
#include "ui/layouts/apply_report.h"
#include "ui/layouts/display_card.h"
#include "ui/layouts/display_picture.h"
#include "ui/layouts/selected_pane_card.h"
#include "ui/layouts/layout_editor.h"
#include "ui/layouts/layout_list_row.h"
#include "ui/layouts/layout_name_box.h"
#include "ui/layouts/layouts_environment.h"
#include "ui/layouts/symbol_button.h"
#include "ui/layouts/undo_buttons.h"
#include "ui/settings/shortcut_recorder.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QTest>

#include <gmock/gmock.h>

#include <cmath>

namespace panefit::testing {
namespace {

using ui::LayoutsPane;

// Its id and name match the Text Editor that tests below install or put in front, so a pane's app
// can be compared with it as a whole value.
const AppRef textEditor{"org.gnome.TextEditor", "Text Editor"};

// Each test calls open() once, then drives real widgets and reads the result back from the pane,
// the model or the disk. Members are destroyed in reverse order, so the window and the pane inside
// it go before env, which the pane was built from.
class LayoutsPaneView : public ModelFixture {
protected:
    void SetUp() override { addLaptop(); }

    void TearDown() override
    {
        // The widgets go first, while the model still exists; settle() then delivers the deletes
        // and notices they left queued, so none reach the next test.
        window.reset();
        settle();
    }

    // A settings window's page showing a fresh pane over these layouts.
    LayoutsPane& open(const std::vector<WindowLayout>& layouts, std::optional<Uuid> request = {},
                      std::optional<Uuid> rename = {})
    {
        // An earlier pane must be gone before makeModel() puts a new model in place of the one it
        // was built over.
        window.reset();
        settle();
        writeLayouts(layouts);
        makeModel();
        // Both requests are set before the pane is constructed, so it finds them waiting, as it
        // would after a request made from another page. Passing nothing clears them.
        model->setPendingLayout(request);
        model->setPendingRename(rename);
        // Built anew from the model just made, and before the pane, which takes it as its
        // constructor argument.
        env.emplace(ui::LayoutsEnvironment{*model, time, nullptr});
        window = std::make_unique<QWidget>();
        ui::applyScheme(window.get(), ui::Scheme::light);
        window->resize(900, 640);
        // The window owns the pane as its Qt parent. No layout manages the window's content, so
        // the pane is given the window's size by hand.
        pane = new LayoutsPane(*env, window.get());
        pane->resize(window->size());
        window->show();
        settle();
        return *pane;
    }

    // Runs what the event loop has queued: the bridge's notices, deferred focus and deletes.
    static void settle()
    {
        // One pass can queue work for the next, such as a notice that rebuilds a widget and
        // schedules the old one for deletion, hence several rounds. processEvents() called from
        // outside an event loop leaves deferred deletes alone, so they are sent explicitly. The
        // virtual clock doesn't move here: anything waiting on it needs time.advance() or
        // runUntilIdle().
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    ui::LayoutEditor& editor()
    {
        // An ASSERT can't be used in a function that returns a value, so a missing editor is
        // recorded and then dereferenced. Call this with a layout selected; with none,
        // pane->editor() is null.
        EXPECT_NE(pane->editor(), nullptr);
        return *pane->editor();
    }

    std::vector<std::string> rowNames()
    {
        std::vector<std::string> names;
        for (ui::LayoutListRow* r : pane->rows())
            names.push_back(r->row().name);
        return names;
    }

    void click(QWidget* w)
    {
        // A null widget ends this helper but not the test that called it, which runs on with the
        // failure recorded.
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }

    // Finds the action by its exact text and triggers it without popping the menu up, which would
    // wait for input.
    void trigger(QMenu* menu, const QString& text)
    {
        for (QAction* a : menu->actions()) {
            if (a->text() == text) {
                a->trigger();
                settle();
                // Returns without touching the menu again: an action such as Delete can remove the
                // row that owns it, and settle() has by then run the deferred deletes.
                return;
            }
        }
        ADD_FAILURE() << "no menu item " << text.toStdString();
    }

    // The row's context menu, as the right mouse button opens it.
    QMenu* contextMenu(ui::LayoutListRow* row)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, row->rect().center(), row->mapToGlobal(row->rect().center()));
        // sendEvent() returns after the row has handled the event, so the menu can be looked up by
        // its object name straight away, among the row's children.
        QApplication::sendEvent(row, &event);
        QMenu* menu = row->findChild<QMenu*>(QStringLiteral("layoutsPane.rowMenu"));
        EXPECT_NE(menu, nullptr);
        return menu;
    }

    std::optional<ui::LayoutsEnvironment> env;
    std::unique_ptr<QWidget> window;
    // Not owned: it dangles once window is reset, until the next open().
    LayoutsPane* pane = nullptr;
};

TEST_F(LayoutsPaneView, EmptyStateWithoutLayouts)
{
    open({});
    EXPECT_TRUE(pane->emptyState()->isVisible());
    EXPECT_EQ(pane->editor(), nullptr);
    EXPECT_TRUE(pane->rows().empty());
    EXPECT_FALSE(pane->removeButton()->isEnabled());

    // The button in the empty state both adds a layout and selects it, so the editor appears and
    // the empty state goes in the same step.
    click(pane->emptyNewButton());
    EXPECT_EQ(rowNames(), Strings{"Layout"});
    EXPECT_FALSE(pane->emptyState()->isVisible());
    EXPECT_EQ(editor().state().layoutID(), model->layouts()[0].id);
    EXPECT_TRUE(pane->rows()[0]->row().selected);
}

TEST_F(LayoutsPaneView, RequestsSelectAndRenameFocusesTheName)
{
    const WindowLayout home = sampleLayout("Home");
    const WindowLayout work = sampleLayout("Work");
    // Work is second in the list, so its selection comes from the request and not from a fresh
    // pane's default, the first layout. Taking a request clears it in the model.
    open({home, work}, work.id, work.id);
    EXPECT_EQ(pane->state().selection(), work.id);
    EXPECT_EQ(model->pendingLayout(), std::nullopt);
    EXPECT_EQ(model->pendingRename(), std::nullopt);
    EXPECT_TRUE(editor().nameBox()->entry()->hasFocus());
    EXPECT_EQ(editor().nameBox()->entry()->text(), "Work");

    // A request while shown selects at once; a rename for another layout waits for its editor.
    model->setPendingRename(home.id);
    // Work is on show, so the rename for Home stays pending. The layout request that follows
    // brings Home's editor up, and that takes the rename as well.
    settle();
    EXPECT_EQ(model->pendingRename(), home.id);
    model->setPendingLayout(home.id);
    settle();
    EXPECT_EQ(pane->state().selection(), home.id);
    EXPECT_EQ(editor().state().layoutID(), home.id);
    EXPECT_EQ(model->pendingLayout(), std::nullopt);
    EXPECT_EQ(model->pendingRename(), std::nullopt);
    EXPECT_EQ(editor().nameBox()->entry()->text(), "Home");

    // A request for the layout shown, while it is shown.
    editor().nameBox()->entry()->clearFocus();
    EXPECT_FALSE(editor().nameBox()->entry()->hasFocus());
    model->setPendingRename(home.id);
    settle();
    EXPECT_TRUE(editor().nameBox()->entry()->hasFocus());
    EXPECT_EQ(model->pendingRename(), std::nullopt);
}

TEST_F(LayoutsPaneView, EveryButtonThatChangesTheListKeepsTheSelectionRight)
{
    // Gives Capture Current Windows a window to find.
    addFrontApp(textEditor.bundleID, textEditor.name, {100, 100, 800, 600}, "Notes");
    const WindowLayout home = sampleLayout("Home");
    open({home});

    pane->addButton()->click();
    settle();
    trigger(pane->addMenu(), "Capture Current Windows");
    EXPECT_EQ(rowNames(), (Strings{"Home", "Captured"}));
    EXPECT_EQ(editor().nameBox()->entry()->text(), "Captured");
    trigger(pane->addMenu(), "New Empty Layout");
    EXPECT_EQ(rowNames(), (Strings{"Home", "Captured", "Layout"}));
    EXPECT_EQ(editor().nameBox()->entry()->text(), "Layout");

    click(pane->rows()[0]);
    EXPECT_EQ(editor().state().layoutID(), home.id);
    // A duplicate goes to the end of the list under a numbered name and, unlike a new or captured
    // layout, leaves the selection where it was.
    trigger(contextMenu(pane->rows()[0]), "Duplicate");
    EXPECT_EQ(rowNames(), (Strings{"Home", "Captured", "Layout", "Home 2"}));
    EXPECT_EQ(pane->state().selection(), home.id);

    trigger(contextMenu(pane->rows()[1]), "Delete"); // another row: the selection stays
    EXPECT_EQ(rowNames(), (Strings{"Home", "Layout", "Home 2"}));
    EXPECT_EQ(pane->state().selection(), home.id);

    // Removing the selected first row moves the selection to the row that takes its place: Home
    // goes, Layout is shown. Deleting Layout from its menu then selects Home 2, which the last
    // click on the remove button takes away.
    click(pane->removeButton());
    EXPECT_EQ(rowNames(), (Strings{"Layout", "Home 2"}));
    EXPECT_EQ(editor().nameBox()->entry()->text(), "Layout");
    trigger(contextMenu(pane->rows()[0]), "Delete"); // the selected row's own menu
    click(pane->removeButton());
    EXPECT_TRUE(rowNames().empty());
    EXPECT_EQ(pane->editor(), nullptr);
    EXPECT_TRUE(pane->emptyState()->isVisible());
    EXPECT_FALSE(pane->removeButton()->isEnabled());

    // Undo brings the last one back, without selecting it.
    model->undo();
    settle();
    EXPECT_EQ(rowNames(), Strings{"Home 2"});
    // A list with a row in it can still show the empty state, because that follows the selection
    // and not the number of layouts.
    EXPECT_TRUE(pane->emptyState()->isVisible());

    click(pane->emptyCaptureButton());
    EXPECT_EQ(rowNames(), (Strings{"Home 2", "Captured"}));
    EXPECT_EQ(editor().nameBox()->entry()->text(), "Captured");
}

TEST_F(LayoutsPaneView, RowsAreUpdatedInPlace)
{
    const WindowLayout home = sampleLayout("Home");
    WindowLayout desk = sampleLayout("Desk");
    // The fixture connects just the laptop's display, so a layout made for this one counts as not
    // connected.
    desk.displays = {DisplayKey{"DELL U2720Q", 1920, 1080}};
    open({home, desk});
    ui::LayoutListRow* homeRow = pane->row(home.id);
    ui::LayoutListRow* deskRow = pane->row(desk.id);
    EXPECT_TRUE(homeRow->row().connected);
    EXPECT_FALSE(deskRow->row().connected);

    WindowLayout renamed = home;
    renamed.name = "Home office";
    model->update(renamed, std::nullopt);
    model->duplicate(desk.id);
    settle();
    // The same pointers after settle(), which would have run any deferred deletes, show that a
    // rename and an added row change the existing row widgets instead of rebuilding them. A
    // rebuilt row could lose its focus or an open menu.
    EXPECT_EQ(pane->row(home.id), homeRow);
    EXPECT_EQ(pane->row(desk.id), deskRow);
    EXPECT_EQ(homeRow->row().name, "Home office");
    EXPECT_TRUE(homeRow->row().edited);
    EXPECT_FALSE(homeRow->dotRect().isEmpty());
    EXPECT_TRUE(deskRow->dotRect().isEmpty());
    EXPECT_EQ(rowNames(), (Strings{"Home office", "Desk", "Desk 2"}));
}

TEST_F(LayoutsPaneView, TypingANameKeepsFocusAndCaretAndIsNotAnUndoStep)
{
    open({sampleLayout("Work")});
    QLineEdit* entry = editor().nameBox()->entry();
    entry->setFocus();
    // Typing starts inside the word: XY after the second letter turns Work into WoXYrk and leaves
    // the caret at 4. If the model's notice wrote the text back with setText(), the caret would
    // jump to the end, at 6.
    entry->setCursorPosition(2);
    QTest::keyClicks(entry, "XY");
    settle();
    EXPECT_EQ(entry->text(), "WoXYrk");
    EXPECT_EQ(entry->cursorPosition(), 4);
    EXPECT_TRUE(entry->hasFocus());
    EXPECT_EQ(model->layouts()[0].name, "WoXYrk");
    EXPECT_EQ(model->undoTitle(), std::nullopt);
    EXPECT_EQ(pane->rows()[0]->row().name, "WoXYrk");

    QTest::keyClick(entry, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(entry, Qt::Key_Backspace);
    settle();
    EXPECT_EQ(model->layouts()[0].name, ""); // the empty name is a name
    EXPECT_EQ(entry->placeholderText(), "Name");
}

TEST_F(LayoutsPaneView, SaveRevertAndNotSavedShowExactlyWhileEdited)
{
    const WindowLayout work = sampleLayout("Work");
    open({work});
    ui::LayoutEditor& e = editor();
    // Four signs of one fact, checked together: the label, the two buttons and the dot's flag on
    // the row must agree. isVisible() also needs the window on show, which open() sees to.
    const auto shownWhileEdited = [&](bool edited) {
        EXPECT_EQ(e.notSavedLabel()->isVisible(), edited);
        EXPECT_EQ(e.saveButton()->isVisible(), edited);
        EXPECT_EQ(e.revertButton()->isVisible(), edited);
        EXPECT_EQ(pane->rows()[0]->row().edited, edited);
    };
    shownWhileEdited(false);

    click(e.autoApplySwitch());
    EXPECT_TRUE(model->layouts()[0].applyOnConnect);
    EXPECT_EQ(model->undoTitle(), "Auto-Apply");
    EXPECT_EQ(e.undoButtons()->undoButton()->toolTip(), "Undo Auto-Apply");
    shownWhileEdited(true);

    click(e.revertButton());
    shownWhileEdited(false);
    EXPECT_FALSE(e.autoApplySwitch()->isOn());

    // Ctrl+S saves only while edited.
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    settle();
    // Ctrl+S after a revert must leave no save in the event log.
    EXPECT_THAT(events("layouts"), ::testing::Not(::testing::Contains(::testing::StartsWith("saved"))));
    click(e.autoApplySwitch());
    shownWhileEdited(true);
    // The edit is in the model but not yet in the file; Save is what writes it.
    EXPECT_FALSE(layoutsOnDisk()[0].applyOnConnect);
    tick();
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    settle();
    shownWhileEdited(false);
    EXPECT_TRUE(layoutsOnDisk()[0].applyOnConnect);

    // Edited back to the saved value: no longer edited.
    click(e.autoApplySwitch());
    shownWhileEdited(true);
    click(e.autoApplySwitch());
    shownWhileEdited(false);
}

TEST_F(LayoutsPaneView, CtrlZAndCtrlShiftZStepTheHistoryWhileTheirButtonsAreEnabled)
{
    open({sampleLayout("Work")});
    ui::UndoButtons* buttons = editor().undoButtons();
    EXPECT_FALSE(buttons->undoButton()->isEnabled());
    EXPECT_EQ(buttons->undoButton()->toolTip(), "Nothing to undo");
    EXPECT_EQ(buttons->redoButton()->toolTip(), "Nothing to redo");
    // With an empty history the key must pass without effect. From here the number of layouts goes
    // 1, 2 after the duplicate, 1 after the undo, still 1 after Ctrl+Y, and 2 after the redo.
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(model->undoTitle(), std::nullopt);

    model->duplicate(model->layouts()[0].id);
    settle();
    EXPECT_EQ(buttons->undoButton()->toolTip(), "Undo Duplicate Layout");
    EXPECT_TRUE(buttons->undoButton()->isEnabled());
    EXPECT_FALSE(buttons->redoButton()->isEnabled());

    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(model->layouts().size(), 1u);
    EXPECT_EQ(buttons->undoButton()->toolTip(), "Nothing to undo");
    EXPECT_EQ(buttons->redoButton()->toolTip(), "Redo Duplicate Layout");

    QTest::keyClick(window.get(), Qt::Key_Y, Qt::ControlModifier); // not a redo here
    settle();
    EXPECT_EQ(model->layouts().size(), 1u);
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    EXPECT_EQ(model->layouts().size(), 2u);
    EXPECT_EQ(buttons->undoButton()->toolTip(), "Undo Duplicate Layout");
    EXPECT_EQ(rowNames(), (Strings{"Work", "Work 2"}));
}

TEST_F(LayoutsPaneView, ASecondApplyWhileApplyingDoesNothingAndTheReportFollows)
{
    desktop.installApplication({.bundleID = "org.gnome.Calculator",
                                .name = "Calculator",
                                .launchDelay = std::chrono::seconds(2),
                                .windowDelay = std::chrono::seconds(3),
                                .windows = {sim::WindowSpec{.title = "Sums", .frame = {0, 40, 300, 400}}}});
    WindowLayout calc = sampleLayout("Calc");
    calc.panes[0].app = AppRef{"org.gnome.Calculator", "Calculator"};
    calc.panes.push_back(Pane::fresh(0, {0.5, 0, 0.5, 1}, ids())); // an empty pane: no line
    calc.panes.push_back(Pane::fresh(0, {0.5, 0, 0.5, 1}, ids()));
    calc.panes[2].app = AppRef{"org.example.Gone", "Gone"};
    const WindowLayout bare = sampleLayout("Bare");
    open({calc, bare});
    ui::LayoutEditor& e = editor();
    EXPECT_FALSE(e.report()->isVisible());
    // Empty panes count here, though they get no line in the report: three panes, two lines.
    EXPECT_EQ(e.layoutCard()->dimension()->text(), "3 panes");

    click(e.applyButton());
    EXPECT_EQ(e.applyButton()->text(), "Applying");
    EXPECT_FALSE(e.applyButton()->isEnabled());
    time.advance(std::chrono::seconds(1));
    e.applyButton()->click(); // disabled: nothing
    trigger(contextMenu(pane->rows()[0]), "Apply");
    settle();

    // Another layout shown meanwhile is not busy; it has no application, so it cannot apply.
    click(pane->rows()[1]);
    // The same editor object serves whichever layout is selected, so e stays valid across the row
    // clicks while its button follows the layout shown.
    EXPECT_EQ(e.applyButton()->text(), "Apply");
    EXPECT_FALSE(e.applyButton()->isEnabled());
    click(pane->rows()[0]);
    EXPECT_EQ(e.applyButton()->text(), "Applying");

    ASSERT_TRUE(time.advanceUntil([&] { return model->applying().empty(); }, std::chrono::seconds(60)));
    settle();
    // A single request shows that neither the disabled button nor the menu's Apply started a
    // second run, and that the application that isn't installed was never asked to open.
    EXPECT_EQ(desktop.openRequests().size(), 1u);
    EXPECT_EQ(e.applyButton()->text(), "Apply");
    EXPECT_TRUE(e.applyButton()->isEnabled());
    ASSERT_TRUE(e.report()->isVisible());
    ASSERT_EQ(e.report()->lines().size(), 2u);
    // The comparison is in bytes: 7 for the first word and its space, 3 for the curly quote in
    // UTF-8 and 4 for Sums make 14. What follows the window's title is left open.
    EXPECT_EQ(e.report()->lines()[0]->line().sentence.substr(0, 14), "placed \u201CSums");
    EXPECT_EQ(e.report()->lines()[1]->line(),
              (ApplyReportLine{ReportIcon::warning, "Gone", "is not installed on this computer"}));

    click(pane->rows()[1]);
    EXPECT_FALSE(e.report()->isVisible());
}

TEST_F(LayoutsPaneView, AnApplyOutlivesThePane)
{
    WindowLayout work = sampleLayout("Work");
    work.panes[0].app = textEditor;
    addFrontApp(textEditor.bundleID, textEditor.name, {100, 100, 800, 600}, "Notes");
    open({work});
    click(editor().applyButton());
    window.reset(); // the user went to another page
    settle();
    // The clock is advanced after the window is gone, so what remains of the apply has to finish
    // through the model alone.
    ASSERT_TRUE(time.advanceUntil([&] { return model->applying().empty(); }, std::chrono::seconds(60)));
    EXPECT_EQ(model->lastApply()->layout, work.id);
}

TEST_F(LayoutsPaneView, MadeForAndTheShortcutWarningFollowTheModel)
{
    WindowLayout desk = sampleLayout("Desk");
    desk.displays.push_back(DisplayKey{"DELL U2720Q", 1920, 1080});
    open({desk});
    ui::LayoutEditor& e = editor();
    EXPECT_TRUE(e.madeForLine()->isVisible());
    EXPECT_EQ(e.madeForLine()->findChild<ui::KitLabel*>()->text(), "Made for Built-in Display + DELL U2720Q");
    EXPECT_FALSE(e.shortcutRow()->hint()->isVisible());

    // The warning has to appear on an editor already on show, through the model's notice, without
    // the pane being opened again.
    model->setUnregistered({ShortcutOwner::layout(desk.id)});
    settle();
    EXPECT_TRUE(e.shortcutRow()->hint()->isVisible());
}

TEST_F(LayoutsPaneView, TheRecorderGivesTheLayoutItsShortcut)
{
    const WindowLayout work = sampleLayout("Work");
    const WindowLayout home = sampleLayout("Home");
    open({work, home});
    // Two recordings must not run at once: starting the layout's has to end this one.
    model->setRecording(Placement::leftHalf); // a placement's recorder elsewhere
    ShortcutRecorder* recorder = editor().recorder();

    QTest::mouseClick(recorder, Qt::LeftButton);
    settle();
    EXPECT_EQ(model->recordingLayout(), work.id);
    EXPECT_EQ(model->recording(), std::nullopt);
    EXPECT_TRUE(recorder->isRecording());
    // Sent to whatever holds the focus, as a real key press would be, so the click must have moved
    // the focus to where the recording listens.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier | Qt::AltModifier);
    settle();
    const KeyCombo ctrlAltW{13, KeyCombo::control | KeyCombo::option};
    EXPECT_EQ(model->layouts()[0].shortcut, ctrlAltW);
    EXPECT_EQ(model->recordingLayout(), std::nullopt);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorder->combo(), ctrlAltW);
    EXPECT_EQ(editor().undoButtons()->undoButton()->toolTip(), "Undo Change Shortcut");

    // Going to another layout while recording ends the recording, once its deferred cancel runs.
    QTest::mouseClick(recorder, Qt::LeftButton);
    settle();
    click(pane->rows()[1]);
    time.runUntilIdle();
    settle();
    EXPECT_EQ(model->recordingLayout(), std::nullopt);
    EXPECT_EQ(recorder->combo(), std::nullopt); // Home has none
    EXPECT_FALSE(recorder->isRecording());
}

// Until the appearance reaches the whole application, Qt's palette is not the page's: every part
// of the pane paints its ground from the tokens of its scheme.
TEST_F(LayoutsPaneView, TheEditorsColumnPaintsTheSchemesGround)
{
    open({sampleLayout("Work")});
    for (ui::Scheme scheme : {ui::Scheme::light, ui::Scheme::dark}) {
        ui::applyScheme(window.get(), scheme);
        window->setPalette(QPalette()); // Qt's own palette, as before the appearance is applied
        QWidget* column = editor().scrollArea()->widget();
        const QImage image = column->grab().toImage();
        // The middle of the column, 30 pixels above its bottom edge; the point has to lie clear of
        // the cards for the column's own ground to show.
        const QColor below = image.pixelColor(column->width() / 2, column->height() - 30);
        EXPECT_EQ(below.name().toStdString(), ui::Board::Palette::of(scheme).ground.name().toStdString());
    }
}

TEST_F(LayoutsPaneView, DisplayCardsAndEveryButtonOfTheSelectedPanesCard)
{
    WindowLayout work = sampleLayout("Work");
    work.displays.push_back(DisplayKey{"DELL U2720Q", 1920, 1080});
    work.panes[0].app = textEditor;
    open({work});
    ASSERT_EQ(editor().displayCards().size(), 2u);
    // isHidden() reads the widget's own flag, so the result doesn't depend on whether its parents
    // are on show.
    EXPECT_TRUE(editor().displayCards()[0]->note()->isHidden());
    EXPECT_FALSE(editor().displayCards()[1]->note()->isHidden()); // not connected
    EXPECT_TRUE(editor().inspector()->isHidden());

    // A click on the tile shows its pane's card.
    ui::DisplayPicture* picture = editor().displayCards()[0]->picture();
    QTest::mouseClick(picture, Qt::LeftButton, {}, picture->pictureRect().center().toPoint());
    settle();
    ui::PaneInspector* inspector = editor().inspector();
    ASSERT_FALSE(inspector->isHidden());
    // A layout keeps at least one pane, so its sole pane can't be removed. Two splits then make
    // three panes, the removal leaves two and the undo brings back three.
    EXPECT_FALSE(inspector->removeButton()->isEnabled());

    QTest::mouseClick(inspector->splitAcrossButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(editor().undoButtons()->undoButton()->toolTip(), "Undo Split Pane");
    QTest::mouseClick(inspector->splitDownButton(), Qt::LeftButton);
    QTest::mouseClick(inspector->launchSwitch(), Qt::LeftButton);
    settle();
    EXPECT_EQ(editor().state().layout()->panes.size(), 3u);
    EXPECT_FALSE(editor().state().inspectedPane()->launch);
    ASSERT_TRUE(inspector->removeButton()->isEnabled());

    QTest::mouseClick(inspector->removeButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(editor().inspector()->isHidden());
    EXPECT_EQ(editor().state().layout()->panes.size(), 2u);
    QTest::keyClick(editor().window(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(editor().state().layout()->panes.size(), 3u);
    EXPECT_TRUE(editor().inspector()->isHidden()); // the selection went with the removal
}

TEST_F(LayoutsPaneView, AnEmptyLayoutIsFilledFromTheKeyboard)
{
    desktop.installApplication({.bundleID = "org.gnome.Terminal", .name = "Terminal"});
    desktop.installApplication({.bundleID = "org.gnome.TextEditor", .name = "Text Editor"});
    // Stored out of reading order: C (right, below), A (left), B (right, above).
    WindowLayout layout = sampleLayout("Desk");
    layout.panes = {Pane::fresh(0, {0.5, 0.5, 0.5, 0.5}, ids()), Pane::fresh(0, {0, 0, 0.5, 1}, ids()),
                    Pane::fresh(0, {0.5, 0, 0.5, 0.5}, ids())};
    // Later checks use the stored positions: panes[2] is B and panes[0] is C.
    const Uuid a = layout.panes[1].id, b = layout.panes[2].id, c = layout.panes[0].id;
    open({layout});
    // Without an active window QApplication::focusWidget() is null, and the keys below would have
    // no target.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ui::DisplayPicture* picture = editor().displayCards()[0]->picture();
    // Sends any key to the focused widget, Tab by default, so Return and Space go through it too.
    const auto tab = [](Qt::Key key = Qt::Key_Tab) {
        QTest::keyClick(QApplication::focusWidget(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    };

    // After the "This Layout" card's switch, Tab goes through the tiles in reading order.
    editor().autoApplySwitch()->setFocus(Qt::TabFocusReason);
    tab();
    ASSERT_EQ(QApplication::focusWidget(), picture);
    EXPECT_EQ(picture->focusedTile(), a);
    tab();
    EXPECT_EQ(picture->focusedTile(), b);
    tab();
    EXPECT_EQ(picture->focusedTile(), c);
    tab(Qt::Key_Backtab);
    EXPECT_EQ(picture->focusedTile(), b);

    // The focused tile wears a ring that reads on the picture's ground, light and dark.
    for (ui::Scheme scheme : {ui::Scheme::light, ui::Scheme::dark}) {
        ui::applyScheme(window.get(), scheme);
        const QRectF pic = picture->pictureRect();
        const QImage shot = picture->grab().toImage();
        const QColor ground = shot.pixelColor(0, 0); // outside every tile
        // Just inside the left sides of B and of C, where the ring runs.
        const int inside = static_cast<int>(std::ceil(pic.center().x() + 5));
        const QColor ring = shot.pixelColor(inside, qRound(pic.height() / 4));
        const QColor unringed = shot.pixelColor(inside, qRound(pic.height() * 3 / 4));
        EXPECT_GE(contrastRatio(ring, ground), 3.0) << static_cast<int>(scheme);
        EXPECT_EQ(unringed, ground) << static_cast<int>(scheme);
    }
    ui::applyScheme(window.get(), ui::Scheme::light);

    // Return opens the picker for the focused pane; its list takes the arrows and Return.
    tab(Qt::Key_Return);
    settle();
    ui::AppPicker* picker = editor().inspector()->picker();
    ASSERT_TRUE(picker->isOpen());
    EXPECT_EQ(editor().state().selectedPane(), b);
    // For an empty pane the list opens on Terminal, as the plain Return further down shows, so one
    // Down reaches Text Editor.
    QTest::keyClick(picker->list(), Qt::Key_Down);
    QTest::keyClick(picker->list(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(picker->isOpen());
    EXPECT_EQ(editor().state().layout()->panes[2].app, textEditor);
    EXPECT_EQ(QApplication::focusWidget(), picture); // back on the tile, ready for the next
    EXPECT_EQ(picture->focusedTile(), b);

    // Space does the same; Escape in the list closes it and chooses nothing.
    tab();
    tab(Qt::Key_Space);
    settle();
    ASSERT_TRUE(picker->isOpen());
    EXPECT_EQ(editor().state().selectedPane(), c);
    QTest::keyClick(picker->list(), Qt::Key_Up);
    QTest::keyClick(picker->list(), Qt::Key_Escape);
    EXPECT_FALSE(picker->isOpen());
    EXPECT_EQ(editor().state().layout()->panes[0].app, std::nullopt);

    // The picker itself is a Tab stop that Return opens.
    picker->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), picker);
    tab(Qt::Key_Return);
    EXPECT_TRUE(picker->isOpen());
    QTest::keyClick(picker->list(), Qt::Key_Return);
    EXPECT_EQ(editor().state().layout()->panes[0].app, (AppRef{"org.gnome.Terminal", "Terminal"}));

    // Past the last tile Tab leaves the picture, and goes down the column: the card's own
    // controls, then the selected pane's card.
    picture->setFocus(Qt::BacktabFocusReason);
    EXPECT_EQ(picture->focusedTile(), c);
    tab();
    EXPECT_NE(QApplication::focusWidget(), picture);
    editor().autoApplySwitch()->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> stops;
    // Enough steps to get past the card's controls to the picker; find() then takes its first
    // appearance.
    for (int i = 0; i < 30; ++i) {
        tab();
        stops.push_back(QApplication::focusWidget());
    }
    const auto pickerAt = std::find(stops.begin(), stops.end(), picker);
    ASSERT_NE(pickerAt, stops.end());
    EXPECT_EQ(stops.front(), picture);
    // The picture is one widget with three tiles, so it fills the first three stops. It sits
    // inside the display's card, so its repeats pass this check like the card's other controls.
    for (auto it = stops.begin() + 1; it != pickerAt; ++it)
        EXPECT_TRUE(editor().displayCards()[0]->isAncestorOf(*it)) << (*it)->metaObject()->className();
}

} // namespace
} // namespace panefit::testing
