// The Layouts pane without widgets: what it selects, and the rows it shows.

#include "model/layouts_pane_state.h"
#include "model/model_fixture.h"

#include <gmock/gmock.h>

namespace panefit::testing {
namespace {

using ::testing::IsEmpty;

// The pane lives in this derived fixture and the model in its base, so at teardown the pane is
// destroyed before the model it was built over.
class LayoutsPane : public ModelFixture {
protected:
    // The laptop has the same display that sampleLayout saves, so sample layouts count as
    // connected unless a case changes the displays.
    void SetUp() override { addLaptop(); }

    // A model over these layouts and a pane that has just come on screen.
    LayoutsPaneState& open(const std::vector<WindowLayout>& layouts, std::optional<Uuid> request = {})
    {
        // The layouts must be on disk before makeModel, because the model gets them through a
        // LayoutStore over that folder.
        writeLayouts(layouts);
        makeModel();
        // Set before appear(), which takes the request. Set later, it would wait for
        // takePendingLayout() instead.
        model->setPendingLayout(request);
        // emplace drops the pane of an earlier call, so one case can open several times and start
        // each time without an old selection.
        pane.emplace(*model);
        pane->appear();
        return *pane;
    }

    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        // Names come in row order, so comparing the result checks position as well as content.
        for (const LayoutRow& row : pane->rows())
            out.push_back(row.name);
        return out;
    }

    // Empty until open() runs, since a pane cannot be built without a model.
    std::optional<LayoutsPaneState> pane;
};

TEST_F(LayoutsPane, ComingOnScreenTakesTheRequestElseTheFirstLayout)
{
    const WindowLayout home = sampleLayout("Home");
    const WindowLayout work = sampleLayout("Work");

    open({home, work});
    EXPECT_EQ(pane->selection(), home.id);

    open({home, work}, work.id);
    EXPECT_EQ(pane->selection(), work.id);
    // Coming on screen consumes the request, so it cannot select the same layout again later.
    EXPECT_EQ(model->pendingLayout(), std::nullopt);

    // A request is taken unchecked: a layout that is not there shows the empty state.
    const Uuid gone = nextID();
    open({home, work}, gone);
    EXPECT_EQ(pane->selection(), gone);
    EXPECT_EQ(pane->selectedLayout(), std::nullopt);

    // With no layouts there is no first one to fall back on, so the selection stays empty and
    // deleting is disabled.
    open({});
    EXPECT_EQ(pane->selection(), std::nullopt);
    EXPECT_FALSE(pane->canDeleteSelection());
    EXPECT_THAT(pane->rows(), IsEmpty());
}

TEST_F(LayoutsPane, ARequestWhileShownSelectsAndIsCleared)
{
    const WindowLayout home = sampleLayout("Home");
    const WindowLayout work = sampleLayout("Work");
    open({home, work});

    EXPECT_FALSE(pane->takePendingLayout()); // nothing asked
    model->setPendingLayout(work.id);
    EXPECT_TRUE(pane->takePendingLayout());
    EXPECT_EQ(pane->selection(), work.id);
    EXPECT_EQ(model->pendingLayout(), std::nullopt);
    // False means nothing was waiting, and the earlier selection is kept rather than reset.
    EXPECT_FALSE(pane->takePendingLayout()); // the clearing notice does nothing more
    EXPECT_EQ(pane->selection(), work.id);
}

TEST_F(LayoutsPane, CapturedAndNewLayoutsAreAddedAtTheEndAndSelected)
{
    // Gives capture() a window on the desk to record.
    addFrontApp("org.gnome.TextEditor", "Text Editor", {100, 100, 800, 600});
    open({sampleLayout("Home")});

    pane->capture();
    EXPECT_EQ(names(), (Strings{"Home", "Captured"}));
    EXPECT_EQ(pane->selectedLayout()->name, "Captured");

    pane->createNew();
    EXPECT_EQ(names(), (Strings{"Home", "Captured", "Layout"}));
    EXPECT_EQ(pane->selectedLayout()->name, "Layout");
    // The undo title names the latest step, so creating has replaced the capture as the next thing
    // to undo.
    EXPECT_EQ(model->undoTitle(), "New Layout");
}

TEST_F(LayoutsPane, DeletingMovesTheSelectionOnlyWhenTheSelectedLayoutGoes)
{
    const WindowLayout home = sampleLayout("Home");
    const WindowLayout work = sampleLayout("Work");
    const WindowLayout play = sampleLayout("Play");
    open({home, work, play}, work.id);

    // Play is not selected, so the selection stays on Work although the list gets shorter.
    pane->deleteLayout(play.id); // another row's context menu
    EXPECT_EQ(pane->selection(), work.id);
    EXPECT_EQ(model->undoTitle(), "Delete \u201CPlay\u201D");

    // With Play already gone, the list is Home and Work. Removing Work leaves Home as the sole
    // layout to select.
    pane->deleteSelection();
    EXPECT_EQ(pane->selection(), home.id);
    pane->deleteSelection();
    EXPECT_EQ(pane->selection(), std::nullopt);
    EXPECT_EQ(pane->selectedLayout(), std::nullopt);
    EXPECT_THAT(model->layouts(), IsEmpty());

    pane->deleteSelection(); // nothing selected: nothing happens
    // The title still names Home, the last real deletion, so the call with no selection recorded
    // no undo step.
    EXPECT_EQ(model->undoTitle(), "Delete \u201CHome\u201D");
}

TEST_F(LayoutsPane, ASelectionWhoseLayoutWasUndoneAwayStillDeletes)
{
    const WindowLayout home = sampleLayout("Home");
    open({home});
    pane->createNew();
    model->undo(); // the new layout is gone, the selection still names it

    EXPECT_EQ(pane->selectedLayout(), std::nullopt);
    // Whether deletion is offered depends on there being a selection, not on its layout still
    // existing.
    EXPECT_TRUE(pane->canDeleteSelection());
    EXPECT_FALSE(pane->rows()[0].selected);
    // There is no layout to remove, but the stale selection is still replaced: it moves to Home
    // and the rows stay as they were.
    pane->deleteSelection();
    EXPECT_EQ(pane->selection(), home.id);
    EXPECT_EQ(names(), Strings{"Home"});
}

TEST_F(LayoutsPane, DuplicatingAndApplyingKeepTheSelection)
{
    WindowLayout home = sampleLayout("Home");
    // The sample pane starts empty. Naming the editor here gives apply() a window to place.
    home.panes[0].app = AppRef{"org.gnome.TextEditor", "Text Editor"};
    const AppWindow editor = addFrontApp("org.gnome.TextEditor", "Text Editor", {100, 100, 800, 600});
    open({home});

    pane->duplicate(home.id);
    EXPECT_EQ(names(), (Strings{"Home", "Home 2"}));
    // Unlike capture and createNew, duplicating does not select the layout it adds.
    EXPECT_EQ(pane->selection(), home.id);

    pane->apply(model->layouts()[1].id);
    // Applying finishes over virtual time, so the clock is advanced until a result appears, for at
    // most 30 simulated seconds. It is an ASSERT because the next line dereferences that result.
    ASSERT_TRUE(time.advanceUntil([&] { return model->lastApply().has_value(); }, std::chrono::seconds(30)));
    EXPECT_EQ(model->lastApply()->layout, model->layouts()[1].id);
    EXPECT_EQ(pane->selection(), home.id);
    EXPECT_NE(desktop.frameOf(editor.window), (Rect{100, 100, 800, 600}));
}

TEST_F(LayoutsPane, RowsTellSelectedConnectedAndEdited)
{
    const WindowLayout laptop = sampleLayout("Laptop");
    WindowLayout desk = sampleLayout("Desk");
    // The monitor is listed first here although it is connected last, so the later match cannot
    // depend on order.
    desk.displays = {DisplayKey{"DELL U2720Q", 1920, 1080}, DisplayKey{"Built-in Display", 1512, 982}};
    WindowLayout twice = sampleLayout("Twice"); // the same display saved twice is not this desk
    twice.displays.push_back(twice.displays[0]);
    open({laptop, desk, twice});

    WindowLayout renamed = laptop;
    renamed.name = "Laptop only";
    // Saves a new name under the same identifier, which makes the row count as edited.
    model->update(renamed, std::nullopt);

    // Laptop is selected as the first layout, connected because its one display is the whole desk,
    // and edited by the update. Twice fails to connect because two saved displays cannot both be
    // matched by one real display.
    EXPECT_EQ(pane->rows(),
              (std::vector<LayoutRow>{
                  {laptop.id, "Laptop only", "Built-in Display", true, true, true},
                  {desk.id, "Desk", "DELL U2720Q + Built-in Display", false, false, false},
                  {twice.id, "Twice", "Built-in Display + Built-in Display", false, false, false},
              }));

    // Connecting the monitor makes the desk layout match, in whatever order the displays come.
    addMonitor({1512, 0});
    // The match must cover the whole desk: with two displays connected, a layout saved for the
    // laptop alone no longer fits.
    EXPECT_FALSE(pane->rows()[0].connected);
    EXPECT_TRUE(pane->rows()[1].connected);
}

} // namespace
} // namespace panefit::testing
