/*
 * Checks how a page of release notes in HTML becomes sections, each with a heading and a list of
 * items. The tables cover parse, which finds headings and items in a page, and markdown, which
 * turns the HTML inside one of them into plain text with bold marks. The later tests cover read,
 * which takes raw bytes, refuses those that are too large or not valid UTF-8, and otherwise gives
 * the same kind of sections. Refused input gives an empty list, not an error.
 */
#include "core/release_notes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace panefit {
namespace {

using ReleaseNotes::Section;
using Sections = std::vector<Section>;

struct PageCase {
    // Becomes the end of the test's name, where googletest accepts only letters, digits and
    // underscores, and it must be unique within the table.
    const char* name;
    std::string html;
    Sections expected;
};

class ReleaseNotesPages : public testing::TestWithParam<PageCase> {};

TEST_P(ReleaseNotesPages, Parse) { EXPECT_EQ(ReleaseNotes::parse(GetParam().html), GetParam().expected); }

// An item runs from its opening tag to the first closing one, and the tags inside are removed
// without leaving a space. So a nested list gives outerinner, a<li>b gives ab, and an item that is
// not closed gives nothing. Items before the first heading go in a section with an empty title,
// and a heading that cleans to nothing leaves the current section open.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReleaseNotesPages,
    testing::Values(
        PageCase{"headedLists", "<h2>New</h2><ul><li>One</li><li>Two</li></ul><h2>Fixed</h2><li>Three</li>",
                 {{"New", {"One", "Two"}}, {"Fixed", {"Three"}}}},
        PageCase{"headIgnoredWhenBodyExists", "<head><li>meta</li></head><BODY><li>real</li></BODY>",
                 {{"", {"real"}}}},
        PageCase{"noBodySearchedWhole", "<head><li>meta</li></head><li>real</li>", {{"", {"meta", "real"}}}},
        PageCase{"tagsInAnyCase", "<H2 class=\"x\">Big</H2><LI>Item</Li>", {{"Big", {"Item"}}}},
        PageCase{"otherElementsLost", "<h3>Minor</h3><p>para</p><h2>Main</h2><li>a</li>", {{"Main", {"a"}}}},
        PageCase{"headingAfterHeadingHasNoItems", "<h2>A</h2><h2>B</h2><li>x</li>", {{"A", {}}, {"B", {"x"}}}},
        PageCase{"emptyHeadingStartsNoSection", "<h2>A</h2><li>1</li><h2> <i></i>&nbsp;</h2><li>2</li>",
                 {{"A", {"1", "2"}}}},
        PageCase{"emptyItemDropped", "<h2>A</h2><li> </li><li>ok</li>", {{"A", {"ok"}}}},
        PageCase{"boldLeavesHeadingStaysInItem", "<h2>Now <b>faster</b></h2><li>Much <strong>faster</strong></li>",
                 {{"Now faster", {"Much **faster**"}}}},
        PageCase{"lineBreakJoinsWords", "<li>one<br>two</li>", {{"", {"onetwo"}}}},
        PageCase{"nestedListJoinsOuterItem", "<li>outer<ul><li>inner</li></ul></li><li>next</li>",
                 {{"", {"outerinner", "next"}}}},
        PageCase{"unclosedItemRunsToNextClose", "<li>a<li>b</li>", {{"", {"ab"}}}},
        PageCase{"unclosedItemWithoutCloseYieldsNothing", "<li>a</li><li>b", {{"", {"a"}}}},
        PageCase{"multiLineMarkup", "<h2>\n  Title\n</h2>\n<li>\n line one\n line two\n</li>",
                 {{"Title", {"line one line two"}}}},
        PageCase{"wordBoundaryAfterTagName", "<link rel=x><lie>no</lie><li>yes</li>", {{"", {"yes"}}}},
        PageCase{"nothingUsable", "<p>Just text</p>", {}}),
    [](const testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

struct CleanCase {
    const char* name;
    std::string inner;
    std::string expected;
};

class ReleaseNotesMarkdown : public testing::TestWithParam<CleanCase> {};

TEST_P(ReleaseNotesMarkdown, Clean) { EXPECT_EQ(ReleaseNotes::markdown(GetParam().inner), GetParam().expected); }

// The order of the steps shows in the results. Tags go before references are decoded, or the <tag>
// made from escaped text would be removed as well. The ampersand is decoded before the others, so
// &amp;lt; becomes &lt; and then <. Blanks are collapsed after decoding, so that &nbsp; counts as
// one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReleaseNotesMarkdown,
    testing::Values(
        CleanCase{"boldWithAttributesAndBlanks", "< b class=x>a</b > < strong>b< / STRONG>", "**a** **b**"},
        CleanCase{"otherTagsRemovedWithoutSpace", "<a href=\"x\">link</a><i>it</i>", "linkit"},
        CleanCase{"escapedReferenceDecodesTwice", "&amp;lt;tag&amp;gt;", "<tag>"},
        CleanCase{"listedReferences", "&quot;q&quot; &#39;s&#39; &rsquo;&lsquo;&ldquo;&rdquo;&hellip;",
                  "\"q\" 's' \u2019\u2018\u201C\u201D\u2026"},
        CleanCase{"unlistedReferencesStay", "a &mdash; b &#8212; &AMP;", "a &mdash; b &#8212; &AMP;"},
        CleanCase{"noBreakSpacesCollapse", "a&nbsp;&nbsp;b\u00A0\u00A0c\u3000d", "a b c d"},
        CleanCase{"whiteSpaceRunsAndEnds", " \t\n a \r\n\f b \u2028 ", "a b"},
        CleanCase{"unclosedTagIsKept", "a < b", "a < b"}),
    [](const testing::TestParamInfo<CleanCase>& info) { return std::string(info.param.name); });

// Tag case, a body element and blanks around the text make no difference, but the order of the
// items does.
TEST(ReleaseNotes, EqualPagesGiveEqualSections)
{
    const Sections a = ReleaseNotes::parse("<h2>X</h2><li>1</li><li>2</li>");
    const Sections b = ReleaseNotes::parse("<body><H2>X</H2>\n<li> 1 </li><LI>2</LI></body>");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, ReleaseNotes::parse("<h2>X</h2><li>2</li><li>1</li>"));
}

TEST(ReleaseNotes, ReadRefusesWhatDoesNotDecodeOrIsTooLarge)
{
    EXPECT_EQ(ReleaseNotes::read("<li>caf\xC3\xA9</li>"), (Sections{{"", {"caf\u00E9"}}}));
    // Invalid bytes, and a page cut off inside its last character, give no notes at all.
    EXPECT_EQ(ReleaseNotes::read("<li>caf\xE9</li>"), Sections{});
    // C3 starts a two-byte character that is cut off, and the complete item before it is given up
    // too.
    EXPECT_EQ(ReleaseNotes::read("<li>ok</li><li>caf\xC3"), Sections{});
    EXPECT_EQ(ReleaseNotes::read(""), Sections{});
    std::string large = "<li>x</li>";
    // One byte over the limit is refused, and the same page cut to exactly the limit is read. The
    // padding is blanks outside the item, so size is the only thing that changes.
    large.resize(ReleaseNotes::maximumPageBytes + 1, ' ');
    EXPECT_EQ(ReleaseNotes::read(large), Sections{});
    large.resize(ReleaseNotes::maximumPageBytes);
    EXPECT_EQ(ReleaseNotes::read(large), (Sections{{"", {"x"}}}));
}

// A page full of items that never close made the pattern search quadratic (seconds at this
// size); the whole allowed size must read on a worker thread well within the bound. The time
// itself is measured by bench/release_notes_bench.
TEST(ReleaseNotes, LargestPageOfUnclosedItemsReadsQuicklyOffTheMainThread)
{
    std::string page = "<body><h2>Notes</h2>";
    // Each added piece is 12 bytes long, so the page stays under the limit. The resize then fills
    // it to the exact limit, as a larger page would be refused without being searched.
    while (page.size() + 12 < ReleaseNotes::maximumPageBytes)
        page += "<li>item <b>";
    page.resize(ReleaseNotes::maximumPageBytes, ' ');
    const auto mainThread = std::this_thread::get_id();
    // The async policy forces a new thread; a deferred call would run inside get, on this one.
    // Capturing page by reference works because parsed is destroyed before it and waits for the
    // thread, even when the check below returns early.
    auto parsed = std::async(std::launch::async, [&] {
        EXPECT_NE(std::this_thread::get_id(), mainThread);
        return ReleaseNotes::read(page);
    });
    ASSERT_EQ(parsed.wait_for(std::chrono::seconds(1)), std::future_status::ready);
    EXPECT_EQ(parsed.get(), (Sections{{"Notes", {}}}));
}

} // namespace
} // namespace panefit
