// Edge drags through the layout editor's state: where the edge ends, the sides that move, the one
// undo step, the file left alone, and Undo and Redo held off while the drag lasts.

#include "model/editor_fixture.h"

#include <gmock/gmock.h>

namespace panefit::testing {
namespace {

using ::testing::DoubleNear;

class EdgeDragging : public EditorFixture {
protected:
    // Top: A | B split at 0.5; bottom: C | D split at 0.3. The two vertical edges do not meet.
    WindowLayout staggered()
    {
        WindowLayout l = sampleLayout("Work");
        l.panes = {Pane::fresh(0, {0, 0, 0.5, 0.5}, ids()), Pane::fresh(0, {0.5, 0, 0.5, 0.5}, ids()),
                   Pane::fresh(0, {0, 0.5, 0.3, 0.5}, ids()), Pane::fresh(0, {0.3, 0.5, 0.7, 0.5}, ids())};
        return l;
    }

    UnitRect rect(std::size_t pane) { return editor->layout()->panes.at(pane).rect; }
};

TEST_F(EdgeDragging, TheEdgeFollowsThePointerAndStopsAtThePanesMinimum)
{
    struct Case {
        const char* what;
        std::vector<double> moves; // pointer positions as fractions, in order
        double left;               // where pane A's right side ends
    };
    const std::vector<Case> cases{
        {"a plain move", {0.6}, 0.6},
        {"many small steps add no error", {0.51, 0.52, 0.53, 0.54, 0.55, 0.56, 0.57, 0.58, 0.59, 0.6}, 0.6},
        {"overshoot outside the picture clamps", {3.0}, 0.95},
        {"overshoot to the left clamps", {-2.0}, 0.05},
        {"clamp then back ends where the pointer ended", {0.99, 2.0, 0.97, 0.7}, 0.7},
        {"back to the start puts it back", {0.8, 0.5}, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(staggered());
        editor->beginEdgeDrag(0, true, 0.5);
        for (double target : c.moves)
            editor->dragEdge(target);
        EXPECT_THAT(rect(0).w, DoubleNear(c.left, 1e-9));
        EXPECT_THAT(rect(1).x, DoubleNear(c.left, 1e-9));
        EXPECT_THAT(rect(1).x + rect(1).w, DoubleNear(1, 1e-9));
        // The drag goes on with the same sides: it reports where they are.
        EXPECT_THAT(editor->edgeDrag()->current(), DoubleNear(c.left, 1e-9));
        editor->endEdgeDrag();
    }
}

TEST_F(EdgeDragging, AnEdgeDraggedOntoAnotherDoesNotTakeItAlong)
{
    open(staggered());
    editor->beginEdgeDrag(0, true, 0.5);
    editor->dragEdge(0.3); // now level with the bottom edge
    editor->dragEdge(0.4);
    EXPECT_THAT(rect(0).w, DoubleNear(0.4, 1e-9));
    EXPECT_THAT(rect(2).w, DoubleNear(0.3, 1e-9)); // the bottom row stayed
    EXPECT_THAT(rect(3).x, DoubleNear(0.3, 1e-9));
    editor->endEdgeDrag();

    // A fresh press where both now meet moves the one that is there.
    editor->beginEdgeDrag(0, true, 0.3);
    editor->dragEdge(0.35);
    EXPECT_THAT(rect(2).w, DoubleNear(0.35, 1e-9));
    EXPECT_THAT(rect(0).w, DoubleNear(0.4, 1e-9));
}

TEST_F(EdgeDragging, OneUndoStepPerDragAndNoFileWrittenPerMove)
{
    const WindowLayout work = staggered();
    open(work);
    std::filesystem::remove(dataFolder / "layouts.json");

    editor->beginEdgeDrag(0, true, 0.5);
    for (int i = 1; i <= 200; ++i)
        editor->dragEdge(0.5 + 0.002 * i);
    EXPECT_FALSE(fileExists("layouts.json"));
    EXPECT_EQ(model->undoTitle(), "Drag Edge");

    // Undo and Redo wait for the drag to end.
    editor->undo();
    editor->redo();
    EXPECT_THAT(rect(0).w, DoubleNear(0.9, 1e-9));
    editor->endEdgeDrag();

    editor->undo();
    EXPECT_EQ(*editor->layout(), work);
    EXPECT_EQ(model->undoTitle(), std::nullopt);

    // A press without a move records nothing.
    editor->beginEdgeDrag(0, true, 0.5);
    editor->endEdgeDrag();
    EXPECT_EQ(model->undoTitle(), std::nullopt);
    EXPECT_EQ(model->redoTitle(), "Drag Edge");
}

TEST_F(EdgeDragging, ADragOfAGoneLayoutOrAnEdgeWithNoPanesChangesNothing)
{
    const WindowLayout work = staggered();
    open(work);
    editor->beginEdgeDrag(0, false, 0.77); // no pane side there
    editor->dragEdge(0.6);
    EXPECT_EQ(*editor->layout(), work);
    EXPECT_THAT(editor->edgeDrag()->current(), DoubleNear(0.77, 1e-9));
    editor->endEdgeDrag();

    editor->beginEdgeDrag(0, true, 0.5);
    model->deleteLayout(work.id);
    editor->dragEdge(0.6);
    EXPECT_FALSE(editor->layout().has_value());
}

} // namespace
} // namespace panefit::testing
