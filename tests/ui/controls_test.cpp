/*
 * Checks the board controls by their pixels, their signals and their arithmetic. Painted controls
 * are hosted in a window of a given scheme, captured as an image and sampled at points chosen to
 * miss text and thumbs; translucent fills are compared after blending them over the ground. Input
 * goes through simulated mouse and key events, with signal spies or counters recording what is
 * reported. A recurring rule is that user input is reported while values set by code are not
 * echoed back.
 */
#include "ui/kit/board_button.h"
#include "ui/kit/board_chip.h"
#include "ui/kit/board_field.h"
#include "ui/kit/board_segmented.h"
#include "ui/kit/board_slider.h"
#include "ui/kit/board_switch.h"
#include "ui/kit/animation.h"
#include "ui/kit/paint.h"

#include "pixels.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

namespace panefit::ui {
namespace {

using testing::host;
using testing::near;
using testing::over;
using testing::shot;

TEST(BoardButtonTest, PlateFillsFollowKindPressAndEnabled)
{
    for (Scheme scheme : {Scheme::light, Scheme::dark}) {
        const Board::Palette& p = Board::Palette::of(scheme);
        const struct {
            const char* name;
            BoardButton::Kind kind;
            bool pressed;
            bool enabled;
            // The colour as it ends up on screen. The captured image holds the blended result, so
            // a fill with opacity is laid over the palette's ground before comparing.
            QColor expected;
        } rows[] = {
            {"primary", BoardButton::Kind::primary, false, true, p.accent},
            {"primary pressed", BoardButton::Kind::primary, true, true, Board::accentHi()},
            {"secondary", BoardButton::Kind::secondary, false, true, over(withOpacity(p.raised, 0.6), p.ground)},
            {"secondary pressed", BoardButton::Kind::secondary, true, true, over(withOpacity(p.control, 0.25), p.ground)},
            {"primary disabled", BoardButton::Kind::primary, false, false, over(withOpacity(p.accent, 0.4), p.ground)},
        };
        for (const auto& row : rows) {
            auto window = host(scheme);
            auto* button = new BoardButton(QStringLiteral("Capture Current Windows"), row.kind, window.get());
            button->resize(button->sizeHint());
            button->setEnabled(row.enabled);
            // Shows the pressed look without a mouse event, so no click is fired.
            button->setDown(row.pressed);
            const QImage image = shot(button);
            // x = 4 at mid height is inside the plate but ahead of the label, so no glyph affects
            // the sample.
            EXPECT_TRUE(near(image.pixelColor(4, image.height() / 2), row.expected)) << row.name;
            // The corners are cut by the 5-px radius: the ground shows there.
            EXPECT_TRUE(near(image.pixelColor(0, 0), p.ground, 12)) << row.name;
        }
    }
}

TEST(BoardButtonTest, NeverWrapsAndIsAsWideAsItsCapitalsPlusPadding)
{
    BoardButton button(QStringLiteral("Capture Current Windows"));
    const QSize hint = button.sizeHint();
    EXPECT_EQ(button.minimumSizeHint(), hint);
    EXPECT_EQ(button.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    // The width is measured on the tracked capitals that are drawn, not on the mixed-case text
    // passed in, plus 26 px of padding. Rounding up keeps a fractional width from clipping the
    // last letter. The equal minimum hint and the Fixed policy stop a layout from squeezing it.
    EXPECT_EQ(hint.width(), static_cast<int>(std::ceil(
                                trackedWidth(Board::kicker(), tracking::control, QStringLiteral("CAPTURE CURRENT WINDOWS")) + 26)));
}

TEST(BoardButtonTest, ADisabledButtonNeverRunsItsAction)
{
    auto window = host(Scheme::light);
    auto* button = new BoardButton(QStringLiteral("Dismiss"), BoardButton::Kind::secondary, window.get());
    button->resize(button->sizeHint());
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    button->setEnabled(false);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 0);
    button->setEnabled(true);
    // The same click on the same spot now counts, which shows that the first one was refused for
    // being disabled and not for missing the button.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(BoardSwitchTest, TrackAndThumbFollowTheValue)
{
    for (Scheme scheme : {Scheme::light, Scheme::dark}) {
        const Board::Palette& p = Board::Palette::of(scheme);
        auto window = host(scheme);
        auto* toggle = new BoardSwitch(QStringLiteral("Launch at login"), window.get());

        QImage off = shot(toggle);
        // While off, the thumb sits at the left, so x = 34 shows bare track at mid height.
        EXPECT_TRUE(near(off.pixelColor(34, 12), over(withOpacity(p.control, 0.28), p.ground)));
        EXPECT_TRUE(near(off.pixelColor(12, 12), Qt::white)); // thumb at the leading end
        // The 1-px border shows at the top edge while off.
        EXPECT_FALSE(near(off.pixelColor(30, 0), off.pixelColor(30, 4), 4));

        toggle->setOn(true);
        QImage on = shot(toggle);
        // The sample points swap sides with the thumb: its centre moves from x = 12 to x = 32,
        // which leaves x = 10 as bare track.
        EXPECT_TRUE(near(on.pixelColor(10, 12), p.accent));
        EXPECT_TRUE(near(on.pixelColor(32, 12), Qt::white)); // thumb at the trailing end
        EXPECT_TRUE(near(on.pixelColor(22, 0), p.accent, 8)); // no border when on

        toggle->setEnabled(false);
        QImage disabled = shot(toggle);
        EXPECT_TRUE(near(disabled.pixelColor(10, 12), over(withOpacity(p.accent, 0.4), p.ground)));
    }
}

TEST(BoardSwitchTest, OnlyTheCapsuleTakesClicksAndDisabledIgnoresThem)
{
    auto window = host(Scheme::light);
    auto* toggle = new BoardSwitch(QStringLiteral("Launch at login"), window.get());
    // The point is inside the widget's rectangle, so the event does arrive and the switch itself
    // has to reject it by shape.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(1, 1)); // outside the rounded end
    EXPECT_FALSE(toggle->isOn());
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(22, 12));
    EXPECT_TRUE(toggle->isOn());
    toggle->setEnabled(false);
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(22, 12));
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("Launch at login"));
}

TEST(BoardSwitchTest, AClickSlidesOverTheInjectedClockAndAProgrammaticSetJumps)
{
    std::chrono::nanoseconds now{0};
    // The clock reads the local variable now, so the test moves time by assigning to it and no
    // real waiting is involved.
    animations::setClock([&] { return now; });
    animations::setEnabled(true);
    auto window = host(Scheme::light);
    auto* toggle = new BoardSwitch(QStringLiteral("x"), window.get());
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(22, 12));
    // The click has already switched the value, but at time zero the thumb has not left its start.
    EXPECT_DOUBLE_EQ(toggle->position(), 0.0);
    now = std::chrono::milliseconds(70);
    EXPECT_GT(toggle->position(), 0.5); // ease-out: past half way at half time
    EXPECT_LT(toggle->position(), 1.0);
    now = std::chrono::milliseconds(140);
    EXPECT_DOUBLE_EQ(toggle->position(), 1.0);
    // Animations are still enabled here, so the jump comes from setOn itself and not from the
    // global setting.
    toggle->setOn(false);
    EXPECT_DOUBLE_EQ(toggle->position(), 0.0);
    animations::setEnabled(false);
    // The clock and the enabled flag are global. The lambda refers to a local of this test, so it
    // has to be taken out before the function returns or a later animation would read a dead
    // variable.
    animations::setClock({});
}

TEST(BoardChipTest, ChipWithoutActionLetsThePointerThrough)
{
    BoardChip shown(QStringLiteral("Custom"), true);
    // A chip without an action is display only, so clicks on it go to whatever lies beneath.
    EXPECT_TRUE(shown.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(shown.text(), QStringLiteral("CUSTOM"));
    int clicks = 0;
    BoardChip clickable(QStringLiteral("SizeUp"), false, [&] { ++clicks; });
    clickable.resize(clickable.sizeHint());
    QTest::mouseClick(&clickable, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);

    for (Scheme scheme : {Scheme::light, Scheme::dark}) {
        auto window = host(scheme);
        auto* chip = new BoardChip(QStringLiteral("Custom"), true, {}, window.get());
        chip->resize(chip->sizeHint());
        EXPECT_TRUE(near(shot(chip).pixelColor(3, chip->height() / 2), Board::Palette::of(scheme).accent));
    }
}

TEST(BoardSliderTest, PressesAndArrowsWriteSteppedBoundedValues)
{
    // The thumb is 18 px wide, so its centre travels width - 18 px, starting at x = 9. At 218 px,
    // x = 109 gives (109 - 9) / 200 = 0.5, which is 20 of 40. x = 124 gives 23, or 11.5 steps of
    // 2, and rounds up to 24. A 12 px slider would have negative travel, so 1 px is used and x =
    // 10 already reaches the end.
    const struct {
        const char* name;
        double x, width, lo, hi, step, expected;
    } presses[] = {
        {"middle", 109, 218, 0, 40, 2, 20},
        {"near the start", 10, 218, 0, 40, 2, 0},
        {"half step rounds away from zero", 124, 218, 0, 40, 2, 24},
        {"past the end", 500, 218, 0, 40, 2, 40},
        {"before the start", -50, 218, 0, 40, 2, 0},
        {"narrow slider travels 1 px", 10, 12, 0, 40, 2, 40},
        {"empty range holds the low end", 100, 218, 5, 5, 1, 5},
        {"zero step is not stepped", 109, 218, 0, 40, 0, 20},
        {"nan position", std::numeric_limits<double>::quiet_NaN(), 218, 0, 40, 2, 0},
    };
    for (const auto& row : presses)
        EXPECT_DOUBLE_EQ(sliderValueAt(row.x, row.width, row.lo, row.hi, row.step), row.expected) << row.name;

    // 25 lies halfway between the stops 20 and 30. Right ends on 40 and left on 20, so an off-step
    // value comes back onto a stop, and the ends hold instead of wrapping.
    const struct {
        const char* name;
        double value;
        int direction;
        double lo, hi, step, expected;
    } keys[] = {
        {"right at the top stays", 200, 1, 20, 200, 10, 200},
        {"left at the bottom stays", 20, -1, 20, 200, 10, 20},
        {"right from off-step", 25, 1, 20, 200, 10, 40},
        {"left from off-step", 25, -1, 20, 200, 10, 20},
        {"empty range", 3, 1, 5, 5, 1, 5},
    };
    for (const auto& row : keys)
        EXPECT_DOUBLE_EQ(sliderStepped(row.value, row.direction, row.lo, row.hi, row.step), row.expected) << row.name;

    EXPECT_DOUBLE_EQ(sliderFraction(20, 0, 40), 0.5);
    // An empty range would divide zero by zero, so it counts as the start. NaN is also drawn at
    // the start, and a value beyond the range is held at 1.
    EXPECT_DOUBLE_EQ(sliderFraction(7, 7, 7), 0.0);
    EXPECT_DOUBLE_EQ(sliderFraction(std::numeric_limits<double>::quiet_NaN(), 0, 40), 0.0);
    EXPECT_DOUBLE_EQ(sliderFraction(90, 0, 40), 1.0);
}

TEST(BoardSliderTest, DragsPastTheEndsAndArrowsAreAlwaysConsumed)
{
    auto window = host(Scheme::light);
    auto* slider = new BoardSlider(0, 40, 2, QStringLiteral("Gap"), window.get());
    slider->resize(218, 22);
    QSignalSpy edits(slider, &BoardSlider::valueEdited);
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(109, 11));
    EXPECT_DOUBLE_EQ(slider->value(), 20);
    // x = 400 is far outside the 218 px widget; the drag goes on and holds the value at the high
    // end.
    QTest::mouseMove(slider, QPoint(400, 11));
    EXPECT_DOUBLE_EQ(slider->value(), 40);
    QTest::mouseMove(slider, QPoint(60, 11));
    EXPECT_LT(slider->value(), 40);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(60, 11));
    // One edit for the press and one for each move. The release happens where the last move ended
    // and adds none.
    EXPECT_EQ(edits.count(), 3);

    slider->setValue(40);
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(slider, &right);
    // The arrow changes nothing at the top of the range but is still accepted. An ignored key
    // event would pass on to the parent widget.
    EXPECT_TRUE(right.isAccepted());
    EXPECT_DOUBLE_EQ(slider->value(), 40);
}

TEST(BoardSliderTest, AnEmptyRangeDrawsTheThumbAtTheStart)
{
    auto window = host(Scheme::light);
    auto* slider = new BoardSlider(5, 5, 1, QStringLiteral("x"), window.get());
    slider->resize(100, 22);
    slider->setValue(5);
    const QImage image = shot(slider);
    EXPECT_TRUE(near(image.pixelColor(9, 11), Qt::white)); // the thumb's centre at x = 9
    EXPECT_FALSE(near(image.pixelColor(60, 11), Qt::white));
}

TEST(BoardFieldTest, ReportsEveryKeystrokeAndReturnButNotTheEcho)
{
    auto window = host(Scheme::light);
    auto* field = new BoardField(QStringLiteral("Title contains"), TypeStep::mono, Qt::AlignLeft, 180, window.get());
    EXPECT_EQ(field->entry()->placeholderText(), QStringLiteral("Title contains"));
    EXPECT_EQ(field->width(), 180);
    QSignalSpy edits(field, &BoardField::textEdited);
    QSignalSpy submits(field, &BoardField::submitted);
    QTest::keyClicks(field->entry(), QStringLiteral("Mail"));
    // Four keys give four edits, each carrying the whole text so far and not just the new letter.
    ASSERT_EQ(edits.count(), 4);
    EXPECT_EQ(edits.at(3).at(0).toString(), QStringLiteral("Mail"));
    QTest::keyClick(field->entry(), Qt::Key_Return);
    EXPECT_EQ(submits.count(), 1);
    field->setText(QStringLiteral("Other"));
    // Text set by code reports no edit, so a model writing its value back into the field cannot
    // start a loop.
    EXPECT_EQ(edits.count(), 4);
}

TEST(BoardFieldTest, FocusTurnsTheOutlineToAccentType)
{
    auto window = host(Scheme::light, QSize(300, 60));
    auto* field = new BoardField(QStringLiteral("x"), TypeStep::body, Qt::AlignLeft, 200, window.get());
    field->resize(200, field->sizeHint().height());
    window->show();
    QApplication::setActiveWindow(window.get());
    // Keyboard focus is granted only in an active window, so the focus check below depends on this
    // wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Activating the window may already have put the focus into the entry, and the resting outline
    // has to be sampled without it.
    field->entry()->clearFocus();
    const Board::Palette& p = Board::Palette::light();
    const int mid = field->height() / 2;
    // The outline is sampled at mid height on the left edge, away from the corners.
    EXPECT_TRUE(near(shot(field).pixelColor(0, mid), over(p.control, p.raised), 6));
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(3, mid)); // the padding, not the entry
    EXPECT_TRUE(field->entry()->hasFocus());
    EXPECT_TRUE(near(shot(field).pixelColor(0, mid), p.accentType, 6));
}

TEST(BoardSegmentedTest, DividersHideBesideTheSelectedSegment)
{
    BoardSegmented picker(QStringLiteral("Appearance"),
                          {QStringLiteral("Match System"), QStringLiteral("Light"), QStringLiteral("Dark")}, 1);
    // Divider i stands between segments i - 1 and i. With segment 1 of three selected, both
    // dividers touch it and hide; with segment 0 selected, only divider 1 does.
    EXPECT_FALSE(picker.dividerVisible(1));
    EXPECT_FALSE(picker.dividerVisible(2));
    picker.setSelected(0);
    EXPECT_FALSE(picker.dividerVisible(1));
    EXPECT_TRUE(picker.dividerVisible(2));
    picker.setSelected(7); // no option
    // An index without an option becomes -1, meaning no selection, so no divider has a selected
    // neighbour and both show.
    EXPECT_EQ(picker.selected(), -1);
    EXPECT_TRUE(picker.dividerVisible(1));
    EXPECT_TRUE(picker.dividerVisible(2));
    EXPECT_EQ(picker.segment(0)->accessibleName(), QStringLiteral("Match System"));
    picker.setSelected(1);
    EXPECT_TRUE(picker.segment(1)->isChecked());
    EXPECT_FALSE(picker.segment(0)->isChecked());
    picker.segment(0)->click(); // reports the pick; the selection is the container's to change
    EXPECT_TRUE(picker.segment(1)->isChecked());
    EXPECT_FALSE(picker.segment(0)->isChecked());
    picker.setSelected(-1);
    EXPECT_EQ(picker.accessibleName(), QStringLiteral("Appearance"));

    QSignalSpy picks(&picker, &BoardSegmented::picked);
    picker.segment(2)->click();
    picker.segment(2)->click();
    // The second click on the same segment is reported too, because a pick does not move the
    // selection. The owner has to call setSelected to accept it.
    EXPECT_EQ(picks.count(), 2);
    picker.setObjectName(QStringLiteral("general.appearance"));
    // Naming the picker after construction renames its segments as well, which lets a test find
    // one by the picker's name and its index.
    EXPECT_EQ(picker.segment(1)->objectName(), QStringLiteral("general.appearance.segment.1"));
}

} // namespace
} // namespace panefit::ui
