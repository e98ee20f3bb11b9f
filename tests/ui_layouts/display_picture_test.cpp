// The display picture offscreen: mouse drags of its edge handles on a picture of a fixed size,
// through the editor's state into the model, and clicks on its tiles.

#include "ui/layouts/display_card.h"
#include "ui/layouts/display_picture.h"

#include "model/layout_editor_state.h"
#include "ui/layouts/app_icon_cache.h"
#include "model/model_fixture.h"
#include "ui/kit/kit_label.h"
#include "ui/kit/scheme.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gmock/gmock.h>

namespace panefit::testing {
namespace {

using ::testing::DoubleNear;

class PictureDrags : public ModelFixture {
protected:
    void SetUp() override { addLaptop(); }

    // A 1600×400 display drawn 400×100: one pixel is 1/400 across, 1/100 down. Left column A,
    // right column split at y 0.5 into B above C.
    void open()
    {
        layout = sampleLayout("Work");
        layout.displays = {DisplayKey{"Wide", 1600, 400}};
        layout.panes = {Pane::fresh(0, {0, 0, 0.5, 1}, ids()), Pane::fresh(0, {0.5, 0, 0.5, 0.5}, ids()),
                        Pane::fresh(0, {0.5, 0.5, 0.5, 0.5}, ids())};
        writeLayouts({layout});
        makeModel();
        state.emplace(*model, layout.id);
        card.reset();
        card = std::make_unique<ui::DisplayCard>(*state, icons.emplace(*model), 0);
        ui::applyScheme(card.get(), ui::Scheme::light);
        card->refresh(layout, layout.displays[0], true);
        picture().setFixedSize(400, 100);
        forget();
    }

    ui::DisplayPicture& picture() { return *card->picture(); }

    void send(QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, picture().mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&picture(), &event);
    }
    void press(QPointF at) { send(QEvent::MouseButtonPress, at, Qt::LeftButton); }
    void move(QPointF at) { send(QEvent::MouseMove, at, Qt::LeftButton); }
    void release(QPointF at) { send(QEvent::MouseButtonRelease, at, Qt::NoButton); }

    UnitRect rect(std::size_t pane) { return state->layout()->panes.at(pane).rect; }

    WindowLayout layout;
    std::optional<LayoutEditorState> state;
    std::optional<ui::AppIconCache> icons;
    std::unique_ptr<ui::DisplayCard> card;
};

TEST_F(PictureDrags, AnEdgeDraggedByPixelsMovesByTheirFraction)
{
    const struct {
        const char* what;
        std::vector<double> xs; // pointer positions after the press at x 200
        double edge;            // where A's right side ends
    } cases[] = {
        {"40 px right", {240}, 0.6},
        {"10 px left in many events", {199, 198, 197, 196, 195, 194, 193, 192, 191, 190}, 0.475},
        {"overshoot past the picture's right clamps", {900}, 0.95},
        {"overshoot past the left clamps", {-500}, 0.05},
        {"clamp, then back ends where the pointer ended", {395, 900, 380, 260}, 0.65},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        press({200, 80});
        for (double x : c.xs)
            move({x, 80});
        release({c.xs.back(), 80});
        EXPECT_THAT(rect(0).w, DoubleNear(c.edge, 1e-9));
        EXPECT_THAT(rect(1).x, DoubleNear(c.edge, 1e-9));
        EXPECT_THAT(rect(2).x, DoubleNear(c.edge, 1e-9)); // every pane at the edge, over the whole height
        EXPECT_FALSE(state->edgeDrag().has_value());
    }
}

TEST_F(PictureDrags, OneUndoStepPerDragNoFilePerMoveAndNoStepForAClick)
{
    open();
    std::filesystem::remove(dataFolder / "layouts.json");

    press({200, 20});
    release({200.5, 20}); // under a pixel: a click, not a drag
    EXPECT_EQ(model->undoTitle(), std::nullopt);

    // The horizontal edge of the right column: 200 move events.
    press({300, 50});
    for (int i = 1; i <= 200; ++i)
        move({300, 50 + i * 0.1});
    EXPECT_EQ(model->undoTitle(), "Drag Edge");
    state->undo(); // held off until the drag ends
    EXPECT_THAT(rect(1).h, DoubleNear(0.7, 1e-9));
    release({300, 70});
    EXPECT_FALSE(fileExists("layouts.json"));

    state->undo();
    EXPECT_EQ(*state->layout(), layout);
    EXPECT_EQ(model->undoTitle(), std::nullopt);
}

TEST_F(PictureDrags, ATileClickSelectsItsPaneAndTheHandleSetsTheCursor)
{
    open();
    press({300, 80});
    release({300, 80});
    EXPECT_EQ(state->selectedPane(), layout.panes[2].id);
    press({300, 80});
    release({300, 80});
    EXPECT_EQ(state->selectedPane(), layout.panes[2].id); // a second click keeps it

    send(QEvent::MouseMove, {201, 80}, Qt::NoButton);
    EXPECT_TRUE(picture().testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(picture().cursor().shape(), Qt::SizeHorCursor);
    send(QEvent::MouseMove, {300, 50}, Qt::NoButton);
    EXPECT_EQ(picture().cursor().shape(), Qt::SizeVerCursor);
    send(QEvent::MouseMove, {100, 80}, Qt::NoButton);
    EXPECT_FALSE(picture().testAttribute(Qt::WA_SetCursor));
}

TEST_F(PictureDrags, ATileDrawsItsApplicationsIconAndASymbolWhenItHasNone)
{
    // A pure green icon, a colour nothing else in the picture has.
    QTemporaryDir folder;
    QImage green(32, 32, QImage::Format_ARGB32);
    green.fill(QColor(0, 255, 0));
    const QString icon = folder.filePath(QStringLiteral("green.png"));
    ASSERT_TRUE(green.save(icon));
    desktop.installApplication({.bundleID = "org.example.Green", .name = "Green", .icon = icon.toStdString()});
    open();
    const auto greens = [&](const QRect& area) {
        const QImage shot = picture().grab().toImage();
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                count += c.green() > 200 && c.red() < 60 && c.blue() < 60;
            }
        return count;
    };
    const QRect left(0, 0, 200, 100);  // A: a large tile, a 26-point icon
    const QRect upper(200, 0, 200, 50); // B: a medium tile
    const QRect lower(200, 50, 200, 50);

    layout.panes[0].app = AppRef{"org.example.Green", "Green"};
    layout.panes[1].app = AppRef{"org.example.Gone", "Gone"}; // not installed: the dashed symbol
    card->refresh(layout, layout.displays[0], true);
    EXPECT_GE(greens(left), 26 * 26);
    EXPECT_LE(greens(left), 27 * 27);
    EXPECT_EQ(greens(upper), 0);
    EXPECT_EQ(greens(lower), 0); // empty

    // A tile too small to be medium draws the icon at 18 points.
    layout.panes[0].app.reset();
    layout.panes[2].rect = {0.5, 0.5, 0.15, 0.5}; // 60 px wide
    layout.panes[2].app = AppRef{"org.example.Green", "Green"};
    card->refresh(layout, layout.displays[0], true);
    EXPECT_EQ(greens(left), 0);
    EXPECT_GE(greens(lower), 18 * 18);
    EXPECT_LE(greens(lower), 19 * 19);
}

TEST_F(PictureDrags, ThePictureKeepsTheDisplaysShapeAndAtMost132High)
{
    open();
    picture().setFixedSize(400, 400);
    EXPECT_EQ(picture().pictureRect(), QRectF(0, 0, 400, 100));
    const WindowLayout tall = [&] {
        WindowLayout l = layout;
        l.displays = {DisplayKey{"Tall", 1000, 1000}};
        return l;
    }();
    card->refresh(tall, tall.displays[0], false);
    EXPECT_EQ(picture().pictureRect(), QRectF(0, 0, 132, 132));
    EXPECT_FALSE(card->note()->isHidden());
    EXPECT_EQ(ui::displaySizeText(DisplayKey{"X", 2560, 1440}), QStringLiteral("2560\u00D71440"));
    card->refresh(tall, DisplayKey{"Zero", 0, 0}, true); // drawn square, not infinitely wide
    EXPECT_EQ(picture().pictureRect(), QRectF(0, 0, 132, 132));
    EXPECT_TRUE(card->note()->isHidden());
}

} // namespace
} // namespace panefit::testing
