/*
 * Checks how key combinations turn into caps, how sentences with key spans are parsed, spoken and
 * shown, and how words break into lines. Text goes through parseKeySentence to pieces, and the
 * pieces go on either to spokenKeySentence or to a KeySentence widget that holds KeyCaps children.
 * The flow tests hand plain sizes to flowLines and flowSize, so their numbers depend on no font.
 * The widget tests pin exact numbers only for minimum sizes and gaps, and use comparisons where
 * text width plays a part.
 */
#include "ui/kit/key_caps.h"

#include "ui/kit/key_sentence.h"
#include "ui/kit/word_flow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace panefit::ui {
namespace {

using P = KeySentencePiece;

QStringList list(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* i : items)
        out << QString::fromUtf8(i);
    return out;
}

TEST(KeyCapsTest, ModifierCapsShowLinuxNamesInTheirFixedOrder)
{
    EXPECT_EQ(displayParts(KeyCombo(123, KeyCombo::control | KeyCombo::option)), list({"Ctrl", "Alt", "←"}));
    EXPECT_EQ(displayParts(KeyCombo(40, KeyCombo::command)), list({"Super", "K"}));
    // The flags are combined in another order than the caps come out, so the order must come from
    // displayParts and not from how the combo was written.
    EXPECT_EQ(displayParts(KeyCombo(49, KeyCombo::command | KeyCombo::shift | KeyCombo::control | KeyCombo::option)),
              list({"Ctrl", "Alt", "Shift", "Super", "Space"}));
    EXPECT_EQ(displayText(KeyCombo(124, KeyCombo::control | KeyCombo::option)), QStringLiteral("Ctrl+Alt+→"));
}

TEST(KeyCapsTest, SplitsGlyphTextIntoModifierCapsAndOneKeyCap)
{
    // Modifier signs come first, one cap each, and whatever is left is gathered into a single key
    // cap: "A⌘B" gives "⌘" and then "AB". Blanks are dropped, including a no-break space and a
    // newline, and a repeated modifier is kept twice.
    const struct {
        const char* glyphs;
        QStringList parts;
    } rows[] = {
        {"⌘⇥", list({"⌘", "⇥"})},
        {"⌃⌥←", list({"⌃", "⌥", "←"})},
        {"⌘ Space", list({"⌘", "Space"})},
        {"A⌘B", list({"⌘", "AB"})},
        {"⌫", list({"⌫"})},
        {"⌘⌘", list({"⌘", "⌘"})},
        {"", {}},
        {"  ", {}},
        {"\u00A0\n", {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(splitGlyphs(QString::fromUtf8(row.glyphs)), row.parts) << row.glyphs;
}

TEST(KeyCapsTest, GlyphsAreWholeLabelsOnly)
{
    EXPECT_TRUE(isKeyGlyph(QStringLiteral("⌘")));
    EXPECT_TRUE(isKeyGlyph(QStringLiteral("⌤")));
    EXPECT_FALSE(isKeyGlyph(QStringLiteral("⌘K")));
    EXPECT_FALSE(isKeyGlyph(QStringLiteral(" ⌘")));
    EXPECT_FALSE(isKeyGlyph(QStringLiteral("Space")));
    // Pins the size of the glyph set, so adding or removing a glyph means changing this number
    // too.
    EXPECT_EQ(keyGlyphs().size(), 16);
}

TEST(KeyCapsTest, CapsHaveTheirMinimumSizeAndWidenForNames)
{
    KeyCaps caps(KeyCombo(40, KeyCombo::command), 12);
    // A widget that was never laid out has an arbitrary default size, so it gets the size it asks
    // for before its caps are measured.
    caps.resize(caps.sizeHint());
    const std::vector<QRectF> rects = caps.capRects();
    // Stops the test here on a wrong count, because the lines below index both caps.
    ASSERT_EQ(rects.size(), 2u);
    // "K" fits the 18 x 18 frame: 26 x 21 with the padding.
    EXPECT_DOUBLE_EQ(rects[1].width(), 26);
    EXPECT_DOUBLE_EQ(rects[1].height(), 21);
    // "Super" is a name, wider than the frame.
    EXPECT_GT(rects[0].width(), 26);
    // Neighbouring caps stand 3 px apart.
    EXPECT_DOUBLE_EQ(rects[1].left() - rects[0].right(), 3);
    EXPECT_EQ(caps.accessibleName(), QStringLiteral("Super+K"));
}

TEST(KeyCapsTest, NoComboShowsThePlaceholderButAnEmptyGlyphTextShowsNothing)
{
    // No combo and no glyphs are different states: here labels() holds no value and the
    // placeholder is shown, while blank glyph text below gives a value that is an empty list.
    KeyCaps none(std::nullopt);
    EXPECT_FALSE(none.labels().has_value());
    EXPECT_EQ(none.accessibleName(), QStringLiteral("None"));
    EXPECT_GT(none.sizeHint().width(), 0);

    // fromGlyphs returns a bare pointer and no parent is given, so the test takes ownership.
    std::unique_ptr<KeyCaps> blank(KeyCaps::fromGlyphs(QStringLiteral("  "), 12));
    ASSERT_TRUE(blank->labels().has_value());
    EXPECT_TRUE(blank->labels()->isEmpty());
    EXPECT_EQ(blank->accessibleName(), QString());
    EXPECT_EQ(blank->sizeHint().width(), 0);
}

TEST(KeySentenceTest, ParsesWordsAndKeySpans)
{
    // Text that touches the end of a span is stored with it as its trail, up to the next blank. In
    // "([[⌥⇥]])." the "(" is a word of its own and ")." is the trail. For the same reason
    // "[[⌘]][[⇧]]" gives one cap, with the second span left as literal trailing text. An unclosed
    // "[[" is dropped and its content read as ordinary words.
    const struct {
        const char* name;
        const char* text;
        std::vector<P> pieces;
    } rows[] = {
        {"two spans", "Press the new keys. [[⌫]] clears the row, [[⎋]] cancels.",
         {P::word("Press"), P::word("the"), P::word("new"), P::word("keys."), P::keys("⌫"), P::word("clears"),
          P::word("the"), P::word("row,"), P::keys("⎋"), P::word("cancels.")}},
        {"span ends the text", "ADD [[⌃]] OR [[⌘]]", {P::word("ADD"), P::keys("⌃"), P::word("OR"), P::keys("⌘")}},
        {"closing parenthesis trails", "switcher ([[⌥⇥]]).",
         {P::word("switcher"), P::word("("), P::keys("⌥⇥", ").")}},
        {"word trails", "[[⌘]]-click", {P::keys("⌘", "-click")}},
        {"space before punctuation", "[[⌘K]] ,", {P::keys("⌘K"), P::word(",")}},
        {"unclosed span", "Hold [[⌥ and drag", {P::word("Hold"), P::word("⌥"), P::word("and"), P::word("drag")}},
        {"empty span", "a [[]] b", {P::word("a"), P::keys(""), P::word("b")}},
        {"closing only", "a]] b", {P::word("a]]"), P::word("b")}},
        {"adjacent spans", "[[⌘]][[⇧]]", {P::keys("⌘", "[[⇧]]")}},
        {"span with a space", "[[⌘ Space]]", {P::keys("⌘ Space")}},
        {"empty", "", {}},
        {"blank", "  \n\t ", {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(parseKeySentence(QString::fromUtf8(row.text)), row.pieces) << row.name;
}

TEST(KeySentenceTest, SpokenFormReadsCapsByTheirNames)
{
    // Pieces are joined by one space and a trail by none, which is why "(" is followed by a space
    // in "( Alt+⇥).". Modifiers are read by name, while signs such as ⌫ stay as they are.
    const struct {
        const char* text;
        const char* spoken;
    } rows[] = {
        {"Press the new keys. [[⌫]] clears the row, [[⎋]] cancels.",
         "Press the new keys. ⌫ clears the row, ⎋ cancels."},
        {"[[⌘ Space]] opens", "Super+Space opens"},
        {"switcher ([[⌥⇥]]).", "switcher ( Alt+⇥)."},
        // An empty span still counts: two spaces stand between its neighbours.
        {"a [[]] b", "a  b"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(spokenKeySentence(parseKeySentence(QString::fromUtf8(row.text))).toStdString(), row.spoken);
}

TEST(WordFlowTest, BreaksOnlyWhenALineWouldGrowStrictlyWider)
{
    // 40 + 3.6 + 50 is exactly 93.6, which still fits; a hundredth less forces a second line.
    const std::vector<QSizeF> words{{40, 15}, {50, 15}};
    EXPECT_EQ(flowLines(words, 93.6, 3.6).size(), 1u);
    EXPECT_EQ(flowLines(words, 93.59, 3.6).size(), 2u);
    EXPECT_EQ(flowLines(words, std::numeric_limits<double>::infinity(), 3.6).size(), 1u);

    // An item wider than the width stands alone and the size reports the proposed width.
    const std::vector<QSizeF> wide{{20, 10}, {120, 21}, {20, 10}};
    // 20 + 3.6 + 120 exceeds 100, so the wide item moves down, and the last item cannot join it
    // either.
    const auto lines = flowLines(wide, 100, 3.6);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].items, (std::vector<std::size_t>{1}));
    const QSizeF size = flowSize(lines, 100, 3);
    EXPECT_DOUBLE_EQ(size.width(), 100);
    EXPECT_DOUBLE_EQ(size.height(), 10 + 21 + 10 + 2 * 3);

    // No items: one empty line, measuring nothing.
    const auto none = flowLines({}, 100, 3.6);
    ASSERT_EQ(none.size(), 1u);
    // With no items the width is 0 and not the proposed 100.
    EXPECT_EQ(flowSize(none, 100, 3), QSizeF(0, 0));
    // Line height is the tallest item; width counts one space between neighbours.
    const auto one = flowLines({{10, 12}, {10, 21}}, 1000, 3.6);
    EXPECT_DOUBLE_EQ(one[0].width, 23.6);
    EXPECT_DOUBLE_EQ(one[0].height, 21);
}

TEST(KeySentenceTest, TheViewHoldsCapsAndWordsAndMeasuresNothingWhenEmpty)
{
    // The comma touches the span, so it belongs to the cap's piece and the spoken name has no
    // space before it.
    KeySentence sentence(parseKeySentence(QStringLiteral("Press [[⌘K]], then go")), 10, 3);
    EXPECT_EQ(sentence.findChildren<KeyCaps*>().size(), 1);
    EXPECT_EQ(sentence.accessibleName(), QStringLiteral("Press Super+K, then go"));
    const QSize wide = sentence.sizeHint();
    // 40 px is too narrow for the sentence, so it must wrap and grow taller than its preferred
    // single layout.
    EXPECT_GT(sentence.heightForWidth(40), wide.height());

    KeySentence empty(parseKeySentence(QString()), 10, 3);
    EXPECT_EQ(empty.sizeHint(), QSize(0, 0));
}

} // namespace
} // namespace panefit::ui
