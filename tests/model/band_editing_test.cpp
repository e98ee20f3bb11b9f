// The column and row bands of a display through the layout editor's state: the band sizes a
// typed percent, add or remove leave, the undo steps they record (also when nothing changed),
// the selection they clear, and the typed replacement of a display's panes.

#include "model/editor_fixture.h"

#include <gmock/gmock.h>

namespace panefit::testing {
namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAre;

// The tests edit through the editor and read the bands back from the panes' grid, so they check
// what the layout became rather than what was asked for.
class BandEditing : public EditorFixture {
protected:
    // Three columns of 0.4, 0.3, 0.3 in one row; the first pane names an application.
    WindowLayout threeColumns(double last = 0.3)
    {
        WindowLayout l = sampleLayout("Work");
        // The middle column takes what the other two leave, so the widths add up to 1: a last
        // column of 0.08 gives 0.4, 0.52, 0.08, and one of 0.4 gives 0.4, 0.2, 0.4. The argument
        // has to stay below 0.6.
        const double middle = 0.6 - last;
        l.panes = {Pane::fresh(0, {0, 0, 0.4, 1}, ids()), Pane::fresh(0, {0.4, 0, middle, 1}, ids()),
                   Pane::fresh(0, {0.4 + middle, 0, last, 1}, ids())};
        l.panes[0].app = AppRef{"org.gnome.TextEditor", "Text Editor"};
        l.panes[1].app = AppRef{"org.gnome.Nautilus", "Files"};
        return l;
    }

    std::vector<double> columns() { return editor->layout()->grid(0).value().columns; }
    std::vector<double> rows() { return editor->layout()->grid(0).value().rows; }
};

// A band trades only with its neighbor, the next one or, for the last band, the one before; the
// third column keeps its size.
TEST_F(BandEditing, ATypedBandSizeTradesWithItsPartnerAndKeepsBothAtTheMinimum)
{
    struct Case {
        const char* what;
        int index;
        double fraction;
        std::vector<double> expected;
    };
    // Columns 0 and 1 share 0.7, so asking for 0.99 stops at 0.65 to leave the partner 0.05, and
    // asking for 0 stops at 0.05. Columns 1 and 2 share 0.6, so 0.5 for the last leaves 0.1.
    const std::vector<Case> cases{
        {"the first column gives to the second", 0, 0.6, {0.6, 0.1, 0.3}},
        {"the partner keeps the minimum", 0, 0.99, {0.65, 0.05, 0.3}},
        {"the band itself keeps the minimum", 0, 0.0, {0.05, 0.65, 0.3}},
        {"the last column pairs with the one before", 2, 0.5, {0.4, 0.1, 0.5}},
        {"an index that no longer exists changes nothing", 3, 0.5, {0.4, 0.3, 0.3}},
        {"not a number changes nothing", 0, std::nan(""), {0.4, 0.3, 0.3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Opening again for each case makes a new model, so neither the sizes nor the undo title
        // of the case before can carry over.
        open(threeColumns());
        editor->setBand(0, true, c.index, c.fraction);
        ASSERT_EQ(columns().size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_THAT(columns()[i], DoubleNear(c.expected[i], 1e-9)) << i;
        }
        // The index that does not exist is checked here too: it leaves the sizes alone but still
        // records its step.
        if (!std::isnan(c.fraction)) {
            EXPECT_EQ(model->undoTitle(), "Column Width");
        }
    }
}

TEST_F(BandEditing, AddAndRemoveWorkOnTheLastBandAndAlwaysRecordTheirStep)
{
    open(threeColumns(0.08));
    const WindowLayout before = *editor->layout();
    editor->addBand(0, true); // 0.08 cannot be halved into two of at least 0.05
    EXPECT_EQ(editor->layout()->panes, before.panes);
    EXPECT_EQ(model->undoTitle(), "Add Column");

    open(threeColumns(0.4));
    // The last column of 0.4 is split into two of 0.2, which happen to equal the middle one.
    editor->addBand(0, true);
    EXPECT_THAT(columns(), ElementsAre(DoubleNear(0.4, 1e-9), DoubleNear(0.2, 1e-9), DoubleNear(0.2, 1e-9),
                                       DoubleNear(0.2, 1e-9)));
    EXPECT_FALSE(editor->layout()->panes.back().app.has_value());
    EXPECT_EQ(model->undoTitle(), "Add Column");

    editor->addBand(0, false);
    EXPECT_THAT(rows(), ElementsAre(DoubleNear(0.5, 1e-9), DoubleNear(0.5, 1e-9)));
    // The new row repeats all four columns: 4 x 2 panes.
    EXPECT_EQ(editor->layout()->panes.size(), 8u);
    EXPECT_EQ(model->undoTitle(), "Add Row");

    // Remove drops the bottom row with its panes and clears a selection made anywhere.
    editor->selectPane(editor->layout()->panes.front().id);
    editor->removeBand(0, false);
    EXPECT_THAT(rows(), ElementsAre(DoubleNear(1.0, 1e-9)));
    EXPECT_EQ(editor->layout()->panes.size(), 4u);
    EXPECT_EQ(editor->selectedPane(), std::nullopt);
    EXPECT_EQ(model->undoTitle(), "Remove Row");

    editor->removeBand(0, true);
    EXPECT_EQ(columns().size(), 3u);
    EXPECT_EQ(model->undoTitle(), "Remove Column");

    // Each add or remove is its own step, so one undo brings back the fourth column and leaves the
    // row removed.
    model->undo();
    EXPECT_EQ(columns().size(), 4u);
}

TEST_F(BandEditing, TypedReplacementKeepsApplicationsInOrderAndIgnoresUnreadableText)
{
    open(threeColumns());
    editor->selectPane(editor->layout()->panes.front().id);
    // The numbers are shares of their sum, here 4, which gives 0.25, 0.25 and 0.5. The two
    // applications go to the first two new panes and the third stays without one.
    EXPECT_TRUE(editor->replaceBands(0, true, "1/1/2"));
    const std::vector<Pane> panes = editor->layout()->panes;
    ASSERT_EQ(panes.size(), 3u);
    EXPECT_THAT(columns(), ElementsAre(DoubleNear(0.25, 1e-9), DoubleNear(0.25, 1e-9), DoubleNear(0.5, 1e-9)));
    EXPECT_EQ(panes[0].app->name, "Text Editor");
    EXPECT_EQ(panes[1].app->name, "Files");
    EXPECT_FALSE(panes[2].app.has_value());
    EXPECT_EQ(editor->selectedPane(), std::nullopt);
    EXPECT_EQ(model->undoTitle(), "Set Columns");

    // The typed rows replace the whole arrangement and not just its heights: the three columns go
    // as well, and a single number, whatever its size, is one band filling the display.
    EXPECT_TRUE(editor->replaceBands(0, false, "100"));
    EXPECT_EQ(editor->layout()->panes.size(), 1u);
    EXPECT_EQ(model->undoTitle(), "Set Rows");

    // A refused text must leave everything as it was: the pane, the selection that a successful
    // replacement would clear, and the title of the last step. The selection is made anew on each
    // pass so that its survival is tested for each text.
    for (const char* text : {"abc", "0 -5", "", "nan"}) {
        SCOPED_TRACE(text);
        editor->selectPane(editor->layout()->panes.front().id);
        EXPECT_FALSE(editor->replaceBands(0, true, text));
        EXPECT_EQ(editor->layout()->panes.size(), 1u);
        EXPECT_TRUE(editor->selectedPane().has_value());
        EXPECT_EQ(model->undoTitle(), "Set Rows");
    }
}

} // namespace
} // namespace panefit::testing
