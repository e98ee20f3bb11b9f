// The layout list: write-through of the saved view, held saved versions, undo and redo, and the
// operations that make and remove layouts.

#include "core/document_file.h"
#include "model/model_fixture.h"

#include <gmock/gmock.h>

namespace panefit::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Compares two views of the same layouts: names() reads the model's list in memory, namesOnDisk()
// reads the file. They differ while an edit is held back. startWith() makes the model, so it has
// to run before the other helpers that use it.
class ModelLayouts : public ModelFixture {
protected:
    void SetUp() override { addLaptop(); }

    // Makes the model over a file holding these layouts.
    void startWith(const std::vector<WindowLayout>& layouts)
    {
        // The file has to be there before the model loads it. forget() comes last so that events
        // and callbacks from the start are not counted by the test.
        writeLayouts(layouts);
        makeModel();
        forget();
    }

    WindowLayout renamed(const Uuid& id, const std::string& name)
    {
        // Copies the layout as the model has it now, so successive edits build on each other. The
        // id must be one the model knows, since the result is dereferenced.
        WindowLayout l = *model->layout(id);
        l.name = name;
        return l;
    }

    std::vector<std::string> namesOnDisk()
    {
        std::vector<std::string> names;
        for (const WindowLayout& l : layoutsOnDisk())
            names.push_back(l.name);
        return names;
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (const WindowLayout& l : model->layouts())
            out.push_back(l.name);
        return out;
    }
};

TEST_F(ModelLayouts, EditsAreHeldBackFromTheFileUntilSaved)
{
    const WindowLayout work = sampleLayout("Work");
    startWith({work});

    // The title given here is the one undoTitle() reports later; the follow-up edit passes none.
    model->update(renamed(work.id, "Work A"), std::string("Rename"));
    model->update(renamed(work.id, "Work B"), std::nullopt);
    EXPECT_TRUE(model->isEdited(work.id));
    EXPECT_EQ(model->savedVersions().at(work.id), work); // the first edit held the unedited layout
    EXPECT_EQ(namesOnDisk(), Strings{"Work"});
    EXPECT_EQ(model->savedFlash(), std::nullopt); // nothing new reached the file
    // One "menu" for each of the two edits, and no "shortcuts", because a rename leaves the
    // shortcuts as they were.
    EXPECT_EQ(calls, (Strings{"menu", "menu"}));

    tick();
    forget();
    model->saveLayout(work.id);
    EXPECT_FALSE(model->isEdited(work.id));
    EXPECT_EQ(namesOnDisk(), Strings{"Work B"});
    EXPECT_EQ(model->savedFlash(), time.now());
    EXPECT_EQ(events(), Strings{"layouts: saved Work B"});

    // Editing back to the saved form: held, but no longer edited.
    model->update(renamed(work.id, "Work C"), std::nullopt);
    model->update(renamed(work.id, "Work B"), std::nullopt);
    // Being edited is a matter of comparing the layout with its held version, not of having one:
    // "Work B" equals the held "Work B".
    EXPECT_FALSE(model->isEdited(work.id));
    EXPECT_TRUE(model->savedVersions().contains(work.id));
}

TEST_F(ModelLayouts, UnsavedEditsNeitherWriteTheFileNorLogAChange)
{
    // Typing a name or dragging an edge sends an edit per keystroke or mouse event; the file holds
    // the saved view, which none of them moves.
    const WindowLayout work = sampleLayout("Work");
    startWith({work});
    // With the file gone, even a write of unchanged content would show, because it would create
    // the file again.
    std::filesystem::remove(dataFolder / "layouts.json");

    model->update(renamed(work.id, "W"), std::string("Rename"));
    for (const char* name : {"Wo", "Wor", "Work 2"})
        model->update(renamed(work.id, name), std::nullopt);
    EXPECT_FALSE(fileExists("layouts.json"));
    EXPECT_THAT(events("layouts"), IsEmpty());
    EXPECT_EQ(model->layout(work.id)->name, "Work 2");

    // Saving moves the saved view from "Work" to "Work 2", so now the file is written and comes
    // back.
    model->saveLayout(work.id);
    EXPECT_EQ(namesOnDisk(), Strings{"Work 2"});
    EXPECT_EQ(events("layouts"), Strings{"saved Work 2"});
}

TEST_F(ModelLayouts, RevertPutsTheHeldVersionBackAsAnUndoStep)
{
    const WindowLayout work = sampleLayout("Work");
    startWith({work});
    model->update(renamed(work.id, "Edited"), std::string("Rename"));
    forget();

    // Reverting replaces "Edited" with the held "Work". The file needs no new content, which is
    // why the log has the revert line but no "changed" line.
    model->revertLayout(work.id);
    EXPECT_EQ(*model->layout(work.id), work);
    EXPECT_FALSE(model->isEdited(work.id));
    EXPECT_EQ(model->undoTitle(), "Revert");
    EXPECT_EQ(events(), Strings{"layouts: reverted Work"}); // the file held "Work" all along

    model->undo();
    EXPECT_EQ(model->layout(work.id)->name, "Edited");
    // The undone revert brings the edit back in memory only. "Work" must again count as the saved
    // version, or "Edited" would reach the file.
    EXPECT_TRUE(model->isEdited(work.id));
    EXPECT_EQ(namesOnDisk(), Strings{"Work"});
}

TEST_F(ModelLayouts, UndoAndRedoWalkTheStepsWithTheirTitles)
{
    startWith({});
    const WindowLayout first = model->newLayout();
    model->duplicate(first.id);
    EXPECT_EQ(names(), (Strings{"Layout", "Layout 2"}));
    EXPECT_EQ(model->undoTitle(), "Duplicate Layout");
    EXPECT_EQ(model->redoTitle(), std::nullopt);

    forget();
    // Two steps exist here, "New Layout" and "Duplicate Layout". Each undo hands its title over to
    // redo, so after the first one undo offers "New Layout" and redo "Duplicate Layout".
    model->undo();
    EXPECT_EQ(names(), Strings{"Layout"});
    EXPECT_EQ(namesOnDisk(), Strings{"Layout"}); // a removed layout leaves the file at once
    EXPECT_EQ(model->undoTitle(), "New Layout");
    EXPECT_EQ(model->redoTitle(), "Duplicate Layout");
    model->undo();
    EXPECT_THAT(names(), IsEmpty());
    EXPECT_THAT(namesOnDisk(), IsEmpty());
    EXPECT_EQ(model->undoTitle(), std::nullopt);
    EXPECT_EQ(model->redoTitle(), "New Layout");
    model->undo(); // nothing left: no change, no line
    // The number is how many layouts remain: 1 after the first undo, 0 after the second. The
    // change is logged before the undo that caused it.
    EXPECT_EQ(events(), (Strings{"layouts: changed (1)", "layouts: undo: Duplicate Layout", "layouts: changed (0)",
                                 "layouts: undo: New Layout"}));

    model->redo();
    EXPECT_EQ(namesOnDisk(), Strings{"Layout"}); // and comes back the same way
    EXPECT_EQ(model->undoTitle(), "New Layout");
    EXPECT_EQ(model->redoTitle(), "Duplicate Layout");
    EXPECT_EQ(events().back(), "layouts: redo: New Layout");

    // A new step forgets what could be redone.
    model->checkpoint("Something");
    // A checkpoint counts as a step even though no layout changed with it, so it also clears the
    // "Duplicate Layout" that was waiting to be redone.
    EXPECT_EQ(model->undoTitle(), "Something");
    EXPECT_EQ(model->redoTitle(), std::nullopt);
    model->redo();
    EXPECT_EQ(names(), Strings{"Layout"});
}

TEST_F(ModelLayouts, OnlySixtyUndoStepsAreKept)
{
    startWith({});
    // One step more than is kept. The loop below then undoes steps 61 down to 2, which is 60
    // undos.
    for (int i = 1; i <= 61; ++i)
        model->checkpoint("Step " + std::to_string(i));
    for (int i = 61; i >= 2; --i) {
        EXPECT_EQ(model->undoTitle(), "Step " + std::to_string(i));
        model->undo();
    }
    EXPECT_EQ(model->undoTitle(), std::nullopt); // "Step 1" was dropped
    // "Step 2" was undone last, so it is the first to be redone.
    EXPECT_EQ(model->redoTitle(), "Step 2");
}

TEST_F(ModelLayouts, UndoingAnEditAfterItWasSavedHoldsTheSavedVersion)
{
    const WindowLayout work = sampleLayout("Work");
    startWith({work});
    model->update(renamed(work.id, "Saved"), std::string("Rename"));
    model->saveLayout(work.id);

    // The list goes back to "Work" while the file has "Saved". The model has to hold "Saved" as
    // the saved version at this point; otherwise writing the list through would overwrite what was
    // saved.
    model->undo();
    EXPECT_EQ(model->layout(work.id)->name, "Work");
    EXPECT_TRUE(model->isEdited(work.id));
    EXPECT_EQ(model->savedVersions().at(work.id).name, "Saved");
    EXPECT_EQ(namesOnDisk(), Strings{"Saved"}); // the file keeps what the user saved
}

TEST_F(ModelLayouts, DeletingDropsTheHeldVersionAndUndoBringsBackTheEdits)
{
    const WindowLayout work = sampleLayout("Work");
    startWith({work, sampleLayout("Home")});
    model->update(renamed(work.id, "Work (edited)"), std::string("Rename"));

    model->deleteLayout(work.id);
    // The title carries the name as edited, not the "Work" still in the file.
    EXPECT_EQ(model->undoTitle(), "Delete \u201CWork (edited)\u201D");
    EXPECT_FALSE(model->savedVersions().contains(work.id));
    EXPECT_EQ(namesOnDisk(), Strings{"Home"});

    model->undo();
    EXPECT_EQ(names(), (Strings{"Work (edited)", "Home"}));
    // The deletion dropped the held "Work" and removed the layout from the file. Undo therefore
    // has no older version to write in its place, and the edited form goes to the file without a
    // save.
    EXPECT_EQ(namesOnDisk(), (Strings{"Work (edited)", "Home"}));

    forget();
    model->deleteLayout(nextID()); // unknown: nothing, no step
    // The delete step was used up by the undo above, which leaves the earlier rename on top.
    EXPECT_EQ(model->undoTitle(), "Rename");
    EXPECT_THAT(events(), IsEmpty());
}

TEST_F(ModelLayouts, NewLayoutsGetUniqueNamesAndOnePanePerDisplay)
{
    addMonitor({1512, 0});
    WindowLayout taken = sampleLayout("Layout");
    WindowLayout third = sampleLayout("Layout 3");
    startWith({taken, third});

    tick();
    const WindowLayout made = model->newLayout();
    EXPECT_EQ(made.name, "Layout 2"); // the gap is filled
    EXPECT_EQ(made.displays, screens::signature(desktop));
    ASSERT_EQ(made.panes.size(), 2u);
    // Displays are numbered from 0, so the second pane belongs to the added monitor. Its rectangle
    // is in fractions of the display: {0, 0, 1, 1} fills it.
    EXPECT_EQ(made.panes[1].display, 1);
    EXPECT_EQ(made.panes[1].rect, (UnitRect{0, 0, 1, 1}));
    EXPECT_TRUE(made.panes[1].launch);
    EXPECT_FALSE(made.applyOnConnect);
    EXPECT_EQ(made.created, time.now());
    EXPECT_EQ(model->layouts().back(), made);
    EXPECT_EQ(model->undoTitle(), "New Layout");
    // A new layout has no saved version to hold back, so it reaches the file at once and sets the
    // flash, unlike an edit.
    EXPECT_EQ(model->savedFlash(), time.now());
}

TEST_F(ModelLayouts, DuplicatesAreFreshCopiesWithoutShortcut)
{
    WindowLayout work = sampleLayout("Work", KeyCombo(2, KeyCombo::control));
    work.applyOnConnect = true;
    startWith({work, sampleLayout("Work 2")});
    tick();

    model->duplicate(work.id);
    const WindowLayout copy = model->layouts().back();
    EXPECT_EQ(copy.name, "Work 3");
    EXPECT_NE(copy.id, work.id);
    // The panes get new ids along with the layout, while their geometry is copied.
    EXPECT_NE(copy.panes[0].id, work.panes[0].id);
    EXPECT_EQ(copy.panes[0].rect, work.panes[0].rect);
    EXPECT_EQ(copy.shortcut, std::nullopt);
    EXPECT_FALSE(copy.applyOnConnect);
    EXPECT_EQ(copy.created, time.now());

    model->duplicate(model->layouts()[1].id);
    // The number is added to the whole name, without reading the one already there: "Work 2"
    // becomes "Work 2 2", not "Work 4".
    EXPECT_EQ(model->layouts().back().name, "Work 2 2");
}

TEST_F(ModelLayouts, CaptureAddsTheWindowsOnScreen)
{
    addMonitor({1512, 0});
    addFrontApp("org.gnome.TextEditor", "Text Editor", {100, 100, 800, 600}, "Notes");
    // Starts at x 1700, beyond the monitor's left edge at 1512, while the editor at x 100 is on
    // the laptop. That gives one window on each display.
    addFrontApp("org.gnome.Terminal", "Terminal", {1700, 100, 800, 600}, "Shell");
    startWith({sampleLayout("Captured")});

    const WindowLayout captured = model->captureLayout();
    EXPECT_EQ(captured.name, "Captured 2");
    EXPECT_EQ(model->layouts().back(), captured);
    EXPECT_EQ(model->undoTitle(), "Capture Windows");
    // The two counts differ in meaning: "changed (2)" is the number of layouts in the list, the
    // captured one included, and "2 windows" is what was found on screen.
    EXPECT_EQ(events("layouts"), (Strings{"changed (2)", "captured 2 windows on 2 displays"}));
}

TEST_F(ModelLayouts, ShortcutAndMenuCallbacksFollowWhatChanged)
{
    WindowLayout a = sampleLayout("A", KeyCombo(0, KeyCombo::control));
    WindowLayout b = sampleLayout("B");
    WindowLayout c = sampleLayout("C", KeyCombo(1, KeyCombo::control));
    startWith({a, b, c});

    b.name = "B renamed"; // every shortcut stays where it was
    model->setLayouts({a, b, c});
    EXPECT_EQ(calls, Strings{"menu"});
    calls.clear();
    // A and C keep their order between themselves, but the sequence goes from A, none, C to A, C,
    // none. Layouts without a shortcut thus count in the comparison too.
    model->setLayouts({a, c, b}); // the shortcuts now come in another order
    EXPECT_EQ(calls, (Strings{"shortcuts", "menu"}));
    calls.clear();
    model->setLayouts({a, c, b}); // equal: nothing
    EXPECT_THAT(calls, IsEmpty());
}

TEST_F(ModelLayouts, AFailedSaveLeavesTheLayoutEdited)
{
    const WindowLayout work = sampleLayout("Work");
    startWith({work});
    model->update(renamed(work.id, "Edited"), std::string("Rename"));

    // Returning false from this hook makes the write fail before the new file takes the old one's
    // place.
    model->layoutStore().beforeReplace = [] { return false; };
    forget();
    model->saveLayout(work.id);
    // The held version may go only after the write has succeeded. Dropped earlier, the layout
    // would look saved while the file still has "Work".
    EXPECT_TRUE(model->isEdited(work.id));
    EXPECT_EQ(model->notices().size(), 1u);
    EXPECT_EQ(namesOnDisk(), Strings{"Work"});
    EXPECT_EQ(events("layouts"), Strings{});

    model->layoutStore().beforeReplace = {};
    // The layout is still edited, so saving again needs no new edit. Success also takes away the
    // notice the failure raised.
    model->saveLayout(work.id);
    EXPECT_EQ(namesOnDisk(), Strings{"Edited"});
    EXPECT_THAT(model->notices(), IsEmpty());
}

TEST_F(ModelLayouts, AChangeTooLargeToSaveIsLoggedAsNotSaved)
{
    const WindowLayout work = sampleLayout("Work");
    startWith({work});
    // The name alone is as long as the whole file may be, so the JSON around it pushes the
    // document just over the limit. The message rounds that up, hence 17 MiB against 16.
    const WindowLayout huge = sampleLayout(std::string(DocumentFile::sizeLimit, 'n'));

    model->setLayouts({work, huge});
    EXPECT_EQ(namesOnDisk(), Strings{"Work"});
    EXPECT_THAT(events("save-failed"),
                ElementsAre("layouts.json: layouts.json would be 17 MiB, more than the 16 MiB Panefit reads back, so "
                            "the last saved copy is kept."));
    // The model keeps both layouts although the write was refused: 2 counts the list in memory,
    // while the file still has one.
    EXPECT_EQ(events("layouts"), Strings{"changed (2), not saved"});

    // Only a change that reached the file is logged as a plain change.
    forget();
    // The oversized layout is gone from this list, so the write goes through again and the log
    // line loses its "not saved".
    model->setLayouts({work, sampleLayout("Home")});
    EXPECT_EQ(namesOnDisk(), (Strings{"Work", "Home"}));
    EXPECT_EQ(events("layouts"), Strings{"changed (2)"});
}

TEST_F(ModelLayouts, LayoutsSharingAnIdInTheFileStaySeparate)
{
    WindowLayout one = sampleLayout("One");
    WindowLayout two = sampleLayout("Two");
    two.id = one.id; // a hand-edited file
    startWith({one, two});

    // Has to stop the test on failure, because the next lines index the second layout.
    ASSERT_EQ(model->layouts().size(), 2u);
    const Uuid secondID = model->layouts()[1].id;
    // Loading tells the two apart by giving them different ids. Which of them keeps the id from
    // the file is left open here.
    EXPECT_NE(secondID, model->layouts()[0].id);

    // Edits and saves find their layout by id. With a shared one, this rename could land on "One"
    // instead.
    model->update(renamed(secondID, "Two (edited)"), std::string("Rename"));
    model->saveLayout(secondID);
    EXPECT_EQ(namesOnDisk(), (Strings{"One", "Two (edited)"}));
}

TEST_F(ModelLayouts, ObserversHearOfAnUndoOnlyOnceItIsComplete)
{
    startWith({});
    model->newLayout();
    std::vector<ModelField> told;
    std::optional<std::string> redoSeenWithLayouts;
    // This observer hears of each field and records the order; the next one hears of the layouts
    // alone and reads the redo title from inside its callback.
    auto all = model->observe([&](ModelField f) { told.push_back(f); });
    auto layouts = model->observe(ModelField::layouts, [&] { redoSeenWithLayouts = model->redoTitle(); });

    tick();
    model->undo();
    // The layouts are announced first and the redo title last, yet the redo title already reads
    // "New Layout" in the first callback. The undo must therefore update its state completely
    // before it tells observers.
    EXPECT_EQ(redoSeenWithLayouts, "New Layout");
    EXPECT_EQ(told, (std::vector<ModelField>{ModelField::layouts, ModelField::savedFlash, ModelField::undoTitle,
                                             ModelField::redoTitle}));
}

} // namespace
} // namespace panefit::testing
