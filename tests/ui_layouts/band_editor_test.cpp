// The band editor of a display card offscreen: which form shows, its buttons' states, a row
// percent typed into the grid form, and a typed replacement in the other form.

#include "ui/layouts/band_editor.h"
#include "ui/layouts/display_card.h"

#include "model/layout_editor_state.h"
#include "ui/layouts/app_icon_cache.h"
#include "model/model_fixture.h"
#include "ui/kit/board_button.h"
#include "ui/kit/board_field.h"
#include "ui/kit/kit_label.h"
#include "ui/kit/scheme.h"
#include "ui/layouts/column_strip.h"
#include "ui/layouts/display_picture.h"
#include "ui/layouts/dimension_field.h"
#include "ui/layouts/percent_field.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gmock/gmock.h>

namespace panefit::testing {
namespace {

using ::testing::DoubleNear;

class Bands : public ModelFixture {
protected:
    void SetUp() override { addLaptop(); }

    void open(std::vector<UnitRect> rects)
    {
        WindowLayout layout = sampleLayout("Work");
        layout.panes.clear();
        for (const UnitRect& r : rects)
            layout.panes.push_back(Pane::fresh(0, r, ids()));
        writeLayouts({layout});
        makeModel();
        state.emplace(*model, layout.id);
        card.reset();
        card = std::make_unique<ui::DisplayCard>(*state, icons.emplace(*model), 0);
        ui::applyScheme(card.get(), ui::Scheme::light);
        refresh();
        forget();
    }

    // What the editor does on every change of the model.
    void refresh() { card->refresh(*state->layout(), state->layout()->displays[0], true); }
    ui::BandEditor& bands() { return *card->bands(); }

    void type(QLineEdit* entry, const QString& text)
    {
        entry->setText(text);
        emit entry->textEdited(text);
        QTest::keyClick(entry, Qt::Key_Return);
        refresh();
    }

    std::optional<LayoutEditorState> state;
    std::optional<ui::AppIconCache> icons;
    std::unique_ptr<ui::DisplayCard> card;
};

TEST_F(Bands, OneColumnAndOneRowOfferOnlyToAdd)
{
    open({{0, 0, 1, 1}});
    EXPECT_TRUE(bands().showsGrid());
    EXPECT_EQ(bands().columnsText()->text(), "100");
    EXPECT_FALSE(bands().removeButton(true)->isEnabled());
    EXPECT_FALSE(bands().removeButton(false)->isEnabled());
    ASSERT_EQ(bands().rowFields().size(), 1u);
    EXPECT_FALSE(bands().rowFields()[0]->box()->isEnabled());
    EXPECT_EQ(bands().rowFields()[0]->box()->text(), "100");

    QTest::mouseClick(bands().addButton(true), Qt::LeftButton);
    QTest::mouseClick(bands().addButton(false), Qt::LeftButton);
    refresh();
    EXPECT_EQ(state->layout()->panes.size(), 4u);
    EXPECT_EQ(model->undoTitle(), "Add Row");
    EXPECT_EQ(bands().columnsText()->text(), "");
    EXPECT_TRUE(bands().removeButton(true)->isEnabled());
    ASSERT_EQ(bands().rowFields().size(), 2u);
    EXPECT_TRUE(bands().rowFields()[1]->box()->isEnabled());

    // A row's percent moves the edge between it and the next row.
    type(bands().rowFields()[0]->box()->entry(), "70");
    EXPECT_THAT(state->layout()->grid(0)->rows[0], DoubleNear(0.7, 1e-9));
    EXPECT_EQ(model->undoTitle(), "Row Height");
    EXPECT_EQ(bands().rowFields()[1]->box()->text(), "30");

    // Remove clears the selection and the card tells the editor.
    int told = 0;
    QObject::connect(card.get(), &ui::DisplayCard::paneSelected, [&] { ++told; });
    state->selectPane(state->layout()->panes.front().id);
    QTest::mouseClick(bands().removeButton(false), Qt::LeftButton);
    refresh();
    EXPECT_EQ(state->selectedPane(), std::nullopt);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(bands().rowFields().size(), 1u);
}

TEST_F(Bands, PanesThatAreNoGridAreReplacedByTypedColumns)
{
    open({{0, 0, 0.6, 1}, {0.5, 0, 0.5, 1}}); // overlapping
    EXPECT_FALSE(bands().showsGrid());
    QLineEdit* columns = bands().typedField(true)->entry();
    QLineEdit* rows = bands().typedField(false)->entry();

    for (const QString& text : {QStringLiteral("abc"), QStringLiteral("0 -5")}) {
        type(columns, text);
        EXPECT_FALSE(bands().setButton(true)->isEnabled()) << text.toStdString();
        EXPECT_EQ(columns->text(), text); // what was typed stays
        EXPECT_EQ(model->undoTitle(), std::nullopt);
    }

    rows->setText(QStringLiteral("50, 50"));
    type(columns, QStringLiteral("a 1/1/2"));
    EXPECT_TRUE(bands().showsGrid());
    EXPECT_EQ(state->layout()->panes.size(), 3u);
    EXPECT_EQ(model->undoTitle(), "Set Columns");
    EXPECT_EQ(columns->text(), "");
    EXPECT_EQ(rows->text(), "");
}

TEST_F(Bands, TheStripSizesColumnsUnderThePicture)
{
    open({{0, 0, 1, 1}});
    EXPECT_FALSE(card->strip()->isVisibleTo(card.get())); // one column: nothing to trade with

    open({{0, 0, 0.4, 1}, {0.4, 0, 0.3, 1}, {0.7, 0, 0.3, 1}});
    ASSERT_TRUE(card->strip()->isVisibleTo(card.get()));
    card->resize(600, card->sizeHint().height());
    card->show();
    QApplication::processEvents();
    const std::vector<ui::DimensionField*>& fields = card->strip()->fields();
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0]->box()->text(), "40");
    // Each field as wide as its column of the picture (narrower than the card: its height is
    // capped), less the gap.
    const int ws = int(card->picture()->pictureRect().width()) + 3;
    ASSERT_LT(ws, card->strip()->width());
    EXPECT_EQ(fields[0]->geometry(), QRect(0, 0, int(0.4 * ws - 3), 22));
    EXPECT_EQ(fields[1]->geometry().left(), int(0.4 * ws - 3) + 3);

    // A dimension box takes a plain number only; "%" makes the text unreadable.
    type(fields[0]->box(), QStringLiteral("60%"));
    EXPECT_EQ(model->undoTitle(), std::nullopt);
    type(card->strip()->fields()[0]->box(), QStringLiteral("60"));
    EXPECT_THAT(state->layout()->grid(0)->columns,
                ::testing::ElementsAre(DoubleNear(0.6, 1e-9), DoubleNear(0.1, 1e-9), DoubleNear(0.3, 1e-9)));
    EXPECT_EQ(model->undoTitle(), "Column Width");
    EXPECT_EQ(card->strip()->fields()[1]->box()->text(), "10");
    // The last column pairs with the one before it.
    type(card->strip()->fields()[2]->box(), QStringLiteral("99"));
    EXPECT_THAT(state->layout()->grid(0)->columns,
                ::testing::ElementsAre(DoubleNear(0.6, 1e-9), DoubleNear(0.05, 1e-9), DoubleNear(0.35, 1e-9)));
    // A negative width is held to the least a column may be, as nothing is.
    type(card->strip()->fields()[0]->box(), QStringLiteral("-3"));
    EXPECT_THAT(state->layout()->grid(0)->columns,
                ::testing::ElementsAre(DoubleNear(0.05, 1e-9), DoubleNear(0.6, 1e-9), DoubleNear(0.35, 1e-9)));
    type(card->strip()->fields()[1]->box(), QStringLiteral("-3"));
    EXPECT_THAT(state->layout()->grid(0)->columns,
                ::testing::ElementsAre(DoubleNear(0.05, 1e-9), DoubleNear(0.05, 1e-9), DoubleNear(0.9, 1e-9)));
    type(card->strip()->fields()[1]->box(), QStringLiteral("-3")); // no change: the box shows the least
    EXPECT_EQ(card->strip()->fields()[1]->box()->text(), "5");
}

} // namespace
} // namespace panefit::testing
