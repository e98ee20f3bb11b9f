// The steal prompt's words: the combination stays a combination and the owners' names stay text.

#include "model/model_fixture.h"
#include "ui/settings/steal_texts.h"

#include <gtest/gtest.h>

namespace panefit::testing {
namespace {

// Each test runs with a laptop display already added. A test that needs a layout writes it before
// makeModel(), then asks stealTexts for the words.
class StealTextsTest : public ModelFixture {
protected:
    void SetUp() override { addLaptop(); }
};

TEST_F(StealTextsTest, PlacementsAndLayoutsAreNamedAsTheModelNamesThem)
{
    // The name holds brackets and a key glyph that could pass for a shortcut, so the checks below
    // show whether it comes through literally.
    const WindowLayout evil = sampleLayout("[[⌘Q]] Evil");
    writeLayouts({evil});
    makeModel();
    const KeyCombo bracket(30, KeyCombo::control); // the "]" key
    // The first owner takes the shortcut and the second loses it: here Right Half gains it from
    // the layout.
    const StealTexts t = stealTexts(*model, ShortcutSteal{nextID(), bracket, ShortcutOwner::placement(Placement::rightHalf),
                                                          ShortcutOwner::layout(evil.id)});
    EXPECT_EQ(t.combo, bracket);
    // The sentence starts with a space and leaves out the combination, which is carried apart in
    // t.combo.
    EXPECT_EQ(t.assigned, " is currently assigned to the “[[⌘Q]] Evil” layout.");
    EXPECT_EQ(t.question, "Move it to Right Half? the “[[⌘Q]] Evil” layout will be left with no shortcut.");
}

TEST_F(StealTextsTest, ANameOfThousandsOfCharactersLosesItsMiddle)
{
    // The emoji takes four bytes in UTF-8, so a cut made by bytes near the end could split it.
    const WindowLayout huge = sampleLayout(std::string(5000, 'W') + " and its end 😀");
    writeLayouts({huge});
    makeModel();
    const StealTexts t = stealTexts(*model, ShortcutSteal{nextID(), KeyCombo(52, KeyCombo::control),
                                                          ShortcutOwner::placement(Placement::center),
                                                          ShortcutOwner::layout(huge.id)});
    // The start and the end both survive around one ellipsis, the last W and the whole emoji
    // included.
    EXPECT_EQ(t.assigned, " is currently assigned to the “WWWWWWWWWWWWWWWWWWW…W and its end 😀” layout.");
    EXPECT_EQ(t.question, "Move it to Center? the “WWWWWWWWWWWWWWWWWWW…W and its end 😀” layout will be left "
                          "with no shortcut.");
}

TEST_F(StealTextsTest, ADeletedLayoutIsUntitled)
{
    // No layout is written, so the fresh ID used below matches none.
    makeModel();
    const StealTexts t = stealTexts(*model, ShortcutSteal{nextID(), KeyCombo(52, KeyCombo::control),
                                                          ShortcutOwner::layout(nextID()),
                                                          ShortcutOwner::placement(Placement::leftHalf)});
    EXPECT_EQ(t.assigned, " is currently assigned to Left Half.");
    EXPECT_EQ(t.question, "Move it to the “untitled” layout? Left Half will be left with no shortcut.");
}

} // namespace
} // namespace panefit::testing
