/*
 * Builds the small widgets of a settings page in a window of known size and reads back their
 * pixels, positions and texts. Where positions count, a widget is sized and its window shown
 * first, because a layout places its children only once it runs. Widgets made with the window as
 * parent belong to it, so the raw pointers hold until the window goes at the end of the test or
 * loop pass. Colours are compared with the palette of the scheme the window was made for.
 */
#include "ui/kit/sheet.h"

#include "ui/kit/key_sentence.h"
#include "ui/kit/kit_label.h"
#include "ui/kit/pane_head.h"
#include "ui/kit/setting_row.h"
#include "ui/kit/board_switch.h"

#include "pixels.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>

#include <gtest/gtest.h>

namespace panefit::ui {
namespace {

using testing::host;
using testing::near;
using testing::over;
using testing::shot;

TEST(SheetTest, SquareFaceWithAnEdgeLineInside)
{
    // The whole check runs once per scheme, with the expected colours taken from that scheme's
    // palette.
    for (Scheme scheme : {Scheme::light, Scheme::dark}) {
        const Board::Palette& p = Board::Palette::of(scheme);
        auto window = host(scheme, QSize(400, 200));
        auto* sheet = new Sheet(QStringLiteral("Layouts"), std::nullopt, std::nullopt, 12, window.get());
        sheet->resize(300, 120);
        const QImage image = shot(sheet);
        // The line is expected as the edge token laid over the window's ground, not as the bare
        // token.
        const QColor edge = over(p.edge, p.ground);
        EXPECT_TRUE(near(image.pixelColor(0, 60), edge, 8));
        // The sheet is 300 by 120, so 299 and 119 are its last column and row; the line must lie
        // inside the widget.
        EXPECT_TRUE(near(image.pixelColor(299, 60), edge, 8));
        EXPECT_TRUE(near(image.pixelColor(150, 0), edge, 8));
        EXPECT_TRUE(near(image.pixelColor(150, 119), edge, 8));
        EXPECT_TRUE(near(image.pixelColor(0, 0), edge, 8)); // square corner
        // One pixel further in is already the sheet's face, so the line is one pixel wide.
        EXPECT_TRUE(near(image.pixelColor(1, 60), p.sheet));
        EXPECT_TRUE(near(image.pixelColor(280, 100), p.sheet));
        EXPECT_EQ(sheet->kicker()->text(), QStringLiteral("LAYOUTS"));
        // An absent note or dimension makes no label at all, so callers get null and must check
        // for it.
        EXPECT_EQ(sheet->note(), nullptr);
        EXPECT_EQ(sheet->dimension(), nullptr);
    }
}

TEST(SheetTest, KickerSitsInItsPaddingAndNoteAndDimensionAreOptional)
{
    auto window = host(Scheme::light, QSize(400, 300));
    auto* sheet = new Sheet(QStringLiteral("Tiling"), QStringLiteral("How windows fill"), QStringLiteral("3 SETTINGS"), 12,
                            window.get());
    sheet->resize(360, sheet->sizeHint().height());
    window->show();
    EXPECT_EQ(sheet->kicker()->geometry().left(), 16);
    EXPECT_EQ(sheet->kicker()->geometry().top(), 13);
    ASSERT_NE(sheet->note(), nullptr);
    // Plain text keeps Qt from reading markup in a note as rich text.
    EXPECT_EQ(sheet->note()->textFormat(), Qt::PlainText);
    ASSERT_NE(sheet->dimension(), nullptr);
    // QRect::right() is the last pixel inside: 360 wide less 16 of padding ends at 343.
    EXPECT_EQ(sheet->dimension()->geometry().right(), 360 - 16 - 1);
    EXPECT_GE(sheet->dimension()->geometry().left() - sheet->kicker()->geometry().right(), 8);
}

// Two brackets side by side are enough to choose the key sentence, even without the closing pair.
// A single bracket or a spaced pair stays ordinary text.
TEST(HintTextTest, MarkupBecomesAKeySentenceOnlyWithDoubleBrackets)
{
    const struct {
        const char* text;
        bool sentence;
    } rows[] = {
        {"Press [[⌘]] to go", true},
        {"a single [ bracket", false},
        {"spaced [ [ brackets", false},
        {"unclosed [[ span", true},
    };
    for (const auto& row : rows) {
        // The hint has no parent, so the test owns it.
        std::unique_ptr<QWidget> hint(makeHintText(QString::fromUtf8(row.text)));
        EXPECT_EQ(qobject_cast<KeySentence*>(hint.get()) != nullptr, row.sentence) << row.text;
    }
}

TEST(SettingRowTest, TheLabelWrapsAndTheControlKeepsItsWidth)
{
    auto window = host(Scheme::light, QSize(300, 200));
    auto* toggle = new BoardSwitch(QStringLiteral("Gap"));
    auto* row = new SettingRow(QStringLiteral("A long label that has to wrap over several lines in a narrow row"),
                               std::nullopt, toggle, window.get());
    // heightForWidth is -1 for a widget whose height does not depend on its width; 120 then stands
    // in.
    row->resize(240, row->heightForWidth(240) > 0 ? row->heightForWidth(240) : 120);
    window->show();
    EXPECT_EQ(toggle->size(), QSize(44, 24));
    EXPECT_EQ(toggle->geometry().right(), 239);
    EXPECT_EQ(row->hint(), nullptr);
    // Greater than twice the line height less one means at least two full lines, so the label did
    // wrap.
    EXPECT_GT(row->label()->height(), QFontMetrics(row->label()->font()).height() * 2 - 1);
}

TEST(SettingRowTest, LabelAndControlShareTheirFirstBaseline)
{
    auto window = host(Scheme::light, QSize(400, 200));
    auto* toggle = new BoardSwitch(QStringLiteral("Cycle"));
    auto* row = new SettingRow(QStringLiteral("Cycle through sizes"), QStringLiteral("Press again to step."), toggle,
                               window.get());
    row->resize(360, row->sizeHint().height());
    window->show();
    QApplication::processEvents();
    // Both baselines are worked out in the row's coordinates: the top of the label's text area
    // plus the font's ascent gives that of its first line.
    const double labelBaseline = row->label()->mapTo(row, QPoint(0, 0)).y() + row->label()->contentsRect().top() +
                                 QFontMetricsF(row->label()->font()).ascent();
    const double switchBaseline = toggle->mapTo(row, QPoint(0, 0)).y() + BoardSwitch::baselineFromTop;
    EXPECT_NEAR(labelBaseline, switchBaseline, 1.0);
}

TEST(PaneHeadTest, TitleInCapitalsAndAStampThatKeepsItsPlace)
{
    PaneHead head(QStringLiteral("General"));
    EXPECT_EQ(head.title()->text(), QStringLiteral("GENERAL"));
    // The unsaved stamp is transparent, not hidden: it still asks for width, so the title does not
    // shift when it appears, and its empty accessible name keeps it from being read out.
    EXPECT_FALSE(head.stamp()->isShowing());
    EXPECT_EQ(head.stamp()->opacity(), 0.0);
    EXPECT_GT(head.stamp()->sizeHint().width(), 0);
    EXPECT_TRUE(head.stamp()->accessibleName().isEmpty());
    head.setSaved(true);
    // Full opacity is there at once because the test program turns animations off.
    EXPECT_EQ(head.stamp()->opacity(), 1.0);
    EXPECT_EQ(head.stamp()->accessibleName(), QStringLiteral("SAVED"));
}

} // namespace
} // namespace panefit::ui
