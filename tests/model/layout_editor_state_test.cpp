// The layout editor without widgets: the header's states, its edits and commands, the requests
// of the shell, the shortcut recorder's actions and the apply in progress.

#include "model/layout_editor_state.h"
#include "model/layouts_pane_state.h"
#include "model/model_fixture.h"

#include <gmock/gmock.h>

namespace panefit::testing {
namespace {

using ::testing::IsEmpty;

const AppRef textEditor{"org.gnome.TextEditor", "Text Editor"};

class LayoutEditor : public ModelFixture {
protected:
    void SetUp() override { addLaptop(); }

    // Shows the first of the layouts, so the list must not be empty. The file is written before
    // the model is made, so that the model starts with these layouts, and forget() comes last, so
    // that later checks see only what the test itself caused.
    LayoutEditorState& open(const std::vector<WindowLayout>& layouts)
    {
        writeLayouts(layouts);
        makeModel();
        editor.emplace(*model, layouts.front().id);
        forget();
        return *editor;
    }

    std::optional<LayoutEditorState> editor;
};

// Being edited means differing from the saved layout, not having been typed in: going back to the
// saved name ends it without a save. Until save() the new name lives in the model only and the
// file keeps the old one.
TEST_F(LayoutEditor, NotSavedSaveAndRevertExactlyWhileEdited)
{
    const WindowLayout work = sampleLayout("Work");
    open({work});
    EXPECT_FALSE(editor->edited());

    editor->rename("Work desk");
    EXPECT_TRUE(editor->edited());
    EXPECT_EQ(model->undoTitle(), std::nullopt); // typing records no undo step
    EXPECT_EQ(layoutsOnDisk()[0].name, "Work");

    editor->rename("Work"); // typed back to the saved name
    EXPECT_FALSE(editor->edited());

    // An empty name is taken as typed, without a refusal or a substitute, and counts as an edit
    // that can be reverted.
    editor->rename("");
    EXPECT_TRUE(editor->edited());
    EXPECT_EQ(editor->layout()->name, "");
    // Unlike typing a name, reverting is a step of its own that Undo can take back.
    editor->revert();
    EXPECT_FALSE(editor->edited());
    EXPECT_EQ(editor->layout()->name, "Work");
    EXPECT_EQ(model->undoTitle(), "Revert");

    editor->rename("Office");
    tick();
    editor->save();
    EXPECT_FALSE(editor->edited());
    EXPECT_EQ(layoutsOnDisk()[0].name, "Office");
    EXPECT_EQ(events("layouts").back(), "saved Office");

    // Ctrl+S on a layout that is not edited writes nothing.
    forget();
    editor->save();
    editor->revert();
    EXPECT_THAT(events("layouts"), IsEmpty());
    EXPECT_EQ(model->undoTitle(), "Revert");
}

// The help texts are built from the optional titles: no title reads "Nothing to undo", and
// "Auto-Apply" reads "Undo Auto-Apply". Undo also ends the edited state, since the layout equals
// the saved one again.
TEST_F(LayoutEditor, AutoApplyIsOneUndoStepAndUndoRedoHelpFollowsTheTitles)
{
    open({sampleLayout("Work")});
    EXPECT_EQ(undoHelp(model->undoTitle()), "Nothing to undo");
    EXPECT_EQ(redoHelp(model->redoTitle()), "Nothing to redo");

    editor->setApplyOnConnect(true);
    EXPECT_TRUE(editor->layout()->applyOnConnect);
    EXPECT_TRUE(editor->edited());
    EXPECT_EQ(undoHelp(model->undoTitle()), "Undo Auto-Apply");

    editor->undo();
    EXPECT_FALSE(editor->layout()->applyOnConnect);
    EXPECT_FALSE(editor->edited());
    EXPECT_EQ(undoHelp(model->undoTitle()), "Nothing to undo");
    EXPECT_EQ(redoHelp(model->redoTitle()), "Redo Auto-Apply");

    editor->redo();
    EXPECT_TRUE(editor->layout()->applyOnConnect);
    EXPECT_EQ(redoHelp(model->redoTitle()), "Nothing to redo");
}

TEST_F(LayoutEditor, PaneCountAndWhetherItCanApply)
{
    WindowLayout work = sampleLayout("Work"); // one pane, no application
    open({work});
    EXPECT_EQ(editor->paneCountText(), "1 pane");
    EXPECT_FALSE(editor->canApply());

    work.panes.push_back(Pane::fresh(0, {0.5, 0, 0.5, 1}, ids()));
    work.panes[1].app = textEditor;
    // The edited copy keeps its id, so update() replaces the stored layout and the open editor
    // shows it without being opened again. One pane with an application is enough to apply; the
    // first pane still has none.
    model->update(work, "Edit Pane");
    EXPECT_EQ(editor->paneCountText(), "2 panes");
    EXPECT_TRUE(editor->canApply());

    work.panes.clear();
    model->update(work, "Remove Pane");
    EXPECT_EQ(editor->paneCountText(), "0 panes");
    EXPECT_FALSE(editor->canApply());
    // The command checks for itself whether it can run, so a caller that did not ask canApply()
    // starts nothing.
    editor->apply(); // refused quietly
    EXPECT_FALSE(editor->applying());
}

// saved holds the displays stored in the layout, and withMonitor connects a second display beside
// the laptop's. No line means that the editor shows nothing about displays.
struct MadeForCase {
    const char* name;
    std::vector<DisplayKey> saved;
    bool withMonitor;
    std::optional<std::string> line;
};

// WithParamInterface adds only the parameter, because the fixture is already a test through
// LayoutEditor; TestWithParam would bring in a second Test base.
class LayoutEditorMadeFor : public LayoutEditor, public ::testing::WithParamInterface<MadeForCase> {};

const DisplayKey laptopKey{"Built-in Display", 1512, 982};
const DisplayKey monitorKey{"DELL U2720Q", 1920, 1080};

TEST_P(LayoutEditorMadeFor, ShowsTheDisplaysWhenTheyAreNotTheConnectedOnes)
{
    // The monitor starts at x = 1512, where the laptop's display of that width ends, and is
    // connected before open() makes the model.
    if (GetParam().withMonitor)
        addMonitor({1512, 0});
    WindowLayout work = sampleLayout("Work");
    work.displays = GetParam().saved;
    open({work});
    EXPECT_EQ(editor->madeFor(), GetParam().line);
}

// The saved displays are compared with the connected ones without regard to order, but each
// counts: the laptop saved twice does not match one laptop. A height of 981 instead of 982 is
// already another display, though the line names only the display and not its size. With nothing
// saved the line ends after its opening words.
INSTANTIATE_TEST_SUITE_P(
    Table, LayoutEditorMadeFor,
    ::testing::Values(MadeForCase{"same", {laptopKey}, false, std::nullopt},
                      MadeForCase{"sameInAnotherOrder", {monitorKey, laptopKey}, true, std::nullopt},
                      MadeForCase{"oneSavedTwice", {laptopKey, laptopKey}, false,
                                  "Made for Built-in Display + Built-in Display"},
                      MadeForCase{"otherSize", {DisplayKey{"Built-in Display", 1512, 981}}, false,
                                  "Made for Built-in Display"},
                      MadeForCase{"monitorMissing", {laptopKey, monitorKey}, false,
                                  "Made for Built-in Display + DELL U2720Q"},
                      MadeForCase{"noDisplays", {}, false, "Made for "}),
    [](const auto& info) { return std::string(info.param.name); });

// A request for another layout is left in place rather than dropped, so it is still there when
// that layout is shown. Taking it clears it, and the second call therefore returns false.
TEST_F(LayoutEditor, RenameRequestsAreTakenOnlyByTheirOwnLayout)
{
    const WindowLayout work = sampleLayout("Work");
    const WindowLayout home = sampleLayout("Home");
    open({work, home});

    model->setPendingRename(home.id);
    EXPECT_FALSE(editor->takeRename());
    EXPECT_EQ(model->pendingRename(), home.id);

    editor->show(home.id);
    EXPECT_TRUE(editor->takeRename());
    EXPECT_EQ(model->pendingRename(), std::nullopt);
    EXPECT_FALSE(editor->takeRename());
}

TEST_F(LayoutEditor, PendingPaneIndexSelectsAPaneInRangeAndIsAlwaysConsumed)
{
    WindowLayout work = sampleLayout("Work");
    work.panes.push_back(Pane::fresh(0, {0.5, 0, 0.5, 1}, ids()));
    open({work});

    // With two panes, 2 is the first index past the end and -1 lies before the start. A pane is
    // selected first on each pass, which shows that a bad index clears the selection instead of
    // leaving it.
    for (int index : {2, -1}) {
        editor->selectPane(work.panes[0].id);
        model->setPendingPaneIndex(index);
        editor->takePendingPaneIndex();
        EXPECT_EQ(editor->selectedPane(), std::nullopt) << index;
        EXPECT_EQ(model->pendingPaneIndex(), std::nullopt);
    }
    // Indexes count from zero, so 1 is the second pane.
    model->setPendingPaneIndex(1);
    editor->takePendingPaneIndex();
    EXPECT_EQ(editor->inspectedPane(), work.panes[1]);

    editor->takePendingPaneIndex(); // no request: the selection stays
    EXPECT_EQ(editor->selectedPane(), work.panes[1].id);
}

TEST_F(LayoutEditor, TheSelectedPaneBelongsToTheLayoutShown)
{
    WindowLayout work = sampleLayout("Work");
    const WindowLayout home = sampleLayout("Home");
    open({work, home});

    editor->selectPane(work.panes[0].id);
    editor->show(work.id); // the same layout again
    EXPECT_EQ(editor->selectedPane(), work.panes[0].id);

    // Gone after an edit: stays selected, shows no inspector, and comes back with an undo.
    WindowLayout bare = work;
    bare.panes.clear();
    model->update(bare, "Remove Pane");
    // The selection is kept as an id, while inspectedPane() looks for that id among the panes the
    // layout has now. It finds nothing while the pane is gone and finds it again after the undo.
    EXPECT_EQ(editor->selectedPane(), work.panes[0].id);
    EXPECT_EQ(editor->inspectedPane(), std::nullopt);
    editor->undo();
    EXPECT_EQ(editor->inspectedPane(), work.panes[0]);

    editor->show(home.id);
    EXPECT_EQ(editor->selectedPane(), std::nullopt);
}

TEST_F(LayoutEditor, TheRecorderGivesTheLayoutItsShortcut)
{
    const KeyCombo ctrlAltW{13, 0x40000 | 0x80000};
    const KeyCombo ctrlAltH{4, 0x40000 | 0x80000};
    const WindowLayout work = sampleLayout("Work");
    // This layout owns ctrlAltH from the start, which sets up the conflict further down.
    const WindowLayout home = sampleLayout("Home", ctrlAltH);
    open({work, home});
    // A placement is being recorded before the editor begins. Its own calls are forgotten, so the
    // empty list below shows that the change from one recorder to the other neither ended
    // recording nor started it again.
    model->setRecording(Placement::leftHalf);
    forget();

    editor->beginRecording();
    EXPECT_TRUE(editor->recordingShortcut());
    EXPECT_EQ(model->recording(), std::nullopt); // the placement being recorded stops
    EXPECT_THAT(calls, IsEmpty());                // recording as a whole went on throughout

    // A free combination is stored at once, as one undo step, and ends the recording.
    editor->record(ctrlAltW);
    EXPECT_FALSE(editor->recordingShortcut());
    EXPECT_EQ(editor->layout()->shortcut, ctrlAltW);
    EXPECT_EQ(model->undoTitle(), "Change Shortcut");

    // Another layout's combination waits for the user's word.
    editor->beginRecording();
    // The combination belongs to the other layout, so this one keeps ctrlAltW and the request
    // names the present owner. It is canceled below, before the next recording begins.
    editor->record(ctrlAltH);
    EXPECT_EQ(editor->layout()->shortcut, ctrlAltW);
    ASSERT_TRUE(model->pendingSteal());
    EXPECT_EQ(model->pendingSteal()->from, ShortcutOwner::layout(home.id));
    model->cancelSteal();

    editor->beginRecording();
    editor->record(std::nullopt); // Delete, or the clear button
    EXPECT_EQ(editor->layout()->shortcut, std::nullopt);

    // A late cancel of this layout's recorder leaves another recording alone.
    model->setRecordingLayout(home.id);
    editor->cancelRecording();
    EXPECT_EQ(model->recordingLayout(), home.id);
    // The counterpart of the late cancel: when the recording is this layout's own, canceling does
    // end it.
    editor->beginRecording();
    editor->cancelRecording();
    EXPECT_EQ(model->recordingLayout(), std::nullopt);

    // Each call replaces the whole set of owners whose shortcuts failed to register, so naming
    // only the other layout afterwards takes the mark off this one.
    model->setUnregistered({ShortcutOwner::layout(work.id)});
    EXPECT_TRUE(editor->shortcutNotWorking());
    model->setUnregistered({ShortcutOwner::layout(home.id)});
    EXPECT_FALSE(editor->shortcutNotWorking());
}

// Holds one layout that is slow to apply and one that is quick. Calculator is installed but not
// running: it needs 2 seconds to launch and 3 more to show its window, which leaves time to look
// at an apply in progress. The text editor already has a window.
class LayoutEditorApply : public LayoutEditor {
protected:
    void SetUp() override
    {
        LayoutEditor::SetUp();
        desktop.installApplication({.bundleID = "org.gnome.Calculator",
                                    .name = "Calculator",
                                    .launchDelay = std::chrono::seconds(2),
                                    .windowDelay = std::chrono::seconds(3),
                                    .windows = {sim::WindowSpec{.title = "Sums", .frame = {0, 40, 300, 400}}}});
        calc = sampleLayout("Calc");
        calc.panes[0].app = AppRef{"org.gnome.Calculator", "Calculator"};
        other = sampleLayout("Other");
        other.panes[0].app = textEditor;
        addFrontApp(textEditor.bundleID, textEditor.name, {100, 100, 800, 600}, "Notes");
    }
    // Asks the model about both layouts and not the editor, so it also works once the editor is
    // gone.
    bool finished() { return !model->isApplying(calc.id) && !model->isApplying(other.id); }

    WindowLayout calc;
    WindowLayout other;
};

TEST_F(LayoutEditorApply, ApplyingShowsOnTheLayoutBeingAppliedWhereverItStarted)
{
    open({calc, other});
    LayoutsPaneState pane(*model);
    pane.appear();

    editor->apply();
    EXPECT_TRUE(editor->applying());
    EXPECT_EQ(editor->applyTitle(), "Applying");
    EXPECT_FALSE(editor->canApply());
    // One second is still within the launch delay of two, so the calls that follow meet an apply
    // that has not finished.
    time.advance(std::chrono::seconds(1));

    // A second click, the row's Apply, a hot key: none launches the application again.
    editor->apply();
    pane.apply(calc.id);
    model->startApply(calc.id, false);

    // The layout shown next is not busy, and its report is not the other's.
    editor->show(other.id);
    EXPECT_EQ(editor->applyTitle(), "Apply");
    EXPECT_TRUE(editor->canApply());
    // The waiting runs on simulated time, with 60 seconds as its limit. The single open request
    // afterwards shows that the three further attempts launched nothing.
    ASSERT_TRUE(time.advanceUntil([&] { return finished(); }, std::chrono::seconds(60)));
    EXPECT_EQ(desktop.openRequests().size(), 1u);
    EXPECT_EQ(editor->report(), std::nullopt);

    editor->show(calc.id);
    EXPECT_EQ(editor->applyTitle(), "Apply");
    ASSERT_TRUE(editor->report());
    ASSERT_EQ(editor->report()->size(), 1u);
    EXPECT_EQ((*editor->report())[0].status.windowTitle, "Sums");

    // Applying the other layout replaces the report: this one has none any more.
    editor->show(other.id);
    // The model remembers only the last apply, and the editor gives its report only while the
    // layout shown is the one it belongs to. After this apply the Calculator layout has none left.
    editor->apply();
    ASSERT_TRUE(time.advanceUntil([&] { return finished(); }, std::chrono::seconds(60)));
    EXPECT_EQ((*editor->report())[0].status.windowTitle, "Notes");
    editor->show(calc.id);
    EXPECT_EQ(editor->report(), std::nullopt);
}

// The apply belongs to the model, and the editor only starts it and shows its state. Destroying
// the editor after one second, before Calculator has a window, must neither stop the apply nor
// lose its result.
TEST_F(LayoutEditorApply, AnApplyOutlivesTheEditorThatStartedIt)
{
    open({calc});
    editor->apply();
    time.advance(std::chrono::seconds(1));
    editor.reset(); // the user moved to another pane

    ASSERT_TRUE(time.advanceUntil([&] { return finished(); }, std::chrono::seconds(60)));
    EXPECT_EQ(model->lastApply()->layout, calc.id);
}

} // namespace
} // namespace panefit::testing
