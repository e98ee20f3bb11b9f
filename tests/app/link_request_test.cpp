// Reading links from their raw text: which links ask for something, what they ask for, and the
// text their diagnostics line keeps.

#include "app/link_request.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace panefit {
namespace {

// Reduces a parsed link to what it asks for. A link that asks for nothing gives nullopt, which
// lets one table hold both outcomes.
std::optional<LinkAction> actionOf(const std::string& link)
{
    auto request = parseLink(link);
    if (!request)
        return std::nullopt;
    return request->action;
}

// These helpers wrap a request in the same optional type that actionOf returns, so table rows
// compare directly.
std::optional<LinkAction> place(Placement p) { return PlaceRequest{p}; }
std::optional<LinkAction> layout(const std::string& name) { return LayoutRequest{name}; }
// Without an argument this is a settings request that names no pane, which is still a request and
// differs from nullopt.
std::optional<LinkAction> settings(std::optional<std::string> pane = std::nullopt)
{
    return SettingsRequest{std::move(pane)};
}

// The host counts as the first part of the link and the path supplies the rest, with empty parts
// dropped and user, port, query and fragment ignored. Scheme, first part and placement have to
// match exactly.
TEST(LinkRequest, WhatEachLinkAsksFor)
{
    const std::optional<LinkAction> nothing;
    // Splitting comes before decoding, so A%2FB stays one part and becomes A/B. Placements are not
    // decoded: left%48alf would spell leftHalf, yet it asks for nothing. If one escape is broken
    // or the bytes are not UTF-8, the whole part stays as written, which is why A%zzB%20 keeps its
    // valid %20 too.
    struct Row {
        const char* name;
        std::string link;
        std::optional<LinkAction> expected;
    } rows[] = {
        {"place", "panefit://place/leftHalf", place(Placement::leftHalf)},
        {"development scheme", "panefit-dev://place/rightHalf", place(Placement::rightHalf)},
        {"scheme in capitals", "PANEFIT://place/leftHalf", nothing},
        {"scheme capitalised", "Panefit://place/leftHalf", nothing},
        {"another scheme", "https://place/leftHalf", nothing},
        {"scheme with a blank before it", " panefit://place/leftHalf", nothing},
        {"no scheme", "place/leftHalf", nothing},
        {"host in capitals", "panefit://LAYOUT/Work", nothing},
        {"placement in other case", "panefit://place/LeftHalf", nothing},
        {"placement escaped", "panefit://place/left%48alf", nothing},
        {"not a placement", "panefit://place/left", nothing},
        {"empty parts dropped", "panefit:///place//leftHalf/", place(Placement::leftHalf)},
        {"no authority", "panefit:place/leftHalf", place(Placement::leftHalf)},
        {"query and fragment", "panefit://place/leftHalf?from=menu#top", place(Placement::leftHalf)},
        {"user and port around the host", "panefit://me@place:80/maximize", place(Placement::maximize)},
        {"no parts", "panefit://", nothing},
        {"only a query", "panefit://?place/leftHalf", nothing},
        {"scheme only", "panefit:", nothing},
        {"place without a placement", "panefit://place/", nothing},
        {"layout without a name", "panefit://layout", nothing},
        {"unknown first part", "panefit://open/leftHalf", nothing},
        {"layout name decoded", "panefit://layout/Work%20Desk", layout("Work Desk")},
        {"escaped percent decoded once", "panefit://layout/100%25", layout("100%")},
        {"double escape decoded once", "panefit://layout/A%2520B", layout("A%20B")},
        {"escaped slash is part of the name", "panefit://layout/A%2FB", layout("A/B")},
        {"later parts ignored", "panefit://layout/Work/Desk", layout("Work")},
        {"plus stays a plus", "panefit://layout/A+B", layout("A+B")},
        {"UTF-8 escapes", "panefit://layout/caf%C3%A9", layout("caf\u00e9")},
        {"invalid UTF-8 kept as written", "panefit://layout/caf%E9", layout("caf%E9")},
        {"truncated sequence kept as written", "panefit://layout/%E2%82", layout("%E2%82")},
        {"lone percent kept as written", "panefit://layout/100%", layout("100%")},
        {"short escape kept as written", "panefit://layout/A%4", layout("A%4")},
        {"non-hex escape kept as written", "panefit://layout/A%zzB%20", layout("A%zzB%20")},
        {"settings", "panefit://settings", settings()},
        {"settings pane", "panefit://settings/shortcuts", settings("shortcuts")},
        {"settings pane decoded", "panefit://settings/Redoza%20Red", settings("Redoza Red")},
        {"settings pane invalid UTF-8", "panefit://settings/%FF", settings("%FF")},
        {"settings in capitals", "panefit://SETTINGS/about", nothing},
    };
    for (const Row& row : rows)
        EXPECT_EQ(actionOf(row.link), row.expected) << row.name << ": " << row.link;
}

// Only settings links lose their query; place and layout links keep theirs. The cut is made at the
// first question mark even when it follows a fragment, so #about?x is recorded as #about.
TEST(LinkRequest, RecordedTextIsTheLinkWithoutASettingsQuery)
{
    struct Row {
        const char* link;
        const char* recorded;
    } rows[] = {
        {"panefit://place/leftHalf?from=menu", "panefit://place/leftHalf?from=menu"},
        {"panefit://layout/Work%20Desk?x#y", "panefit://layout/Work%20Desk?x#y"},
        {"panefit://settings/shortcuts?from=web&y=2", "panefit://settings/shortcuts"},
        {"panefit://settings#about?x", "panefit://settings#about"},
    };
    for (const Row& row : rows) {
        auto request = parseLink(row.link);
        // Stops here if a link is refused, because the next line reads the request without a
        // further check.
        ASSERT_TRUE(request) << row.link;
        EXPECT_EQ(request->recorded, row.recorded);
    }
}

// The limit counts characters of the link, and the ellipsis is added beyond it. The literal with
// the invalid byte is written in two pieces because a hex escape takes in every hex digit that
// follows, and b is one.
TEST(LinkRequest, RecordedTextIsCappedByCharacters)
{
    // These 17 characters count toward the limit, so the tests fill up only what remains after
    // them.
    const std::string head = "panefit://layout/";
    const std::string ellipsis = "\u2026";

    // Up to the limit the link is kept whole.
    const std::string atLimit = head + std::string(linkText::recordLimit - head.size(), 'a');
    // A link of exactly the limit comes back unchanged, without an ellipsis.
    EXPECT_EQ(parseLink(atLimit)->recorded, atLimit);

    // Megabytes from a web page keep their first characters.
    const std::string huge = head + std::string(4 << 20, 'a');
    // The letters are ASCII, one byte each, so cutting by bytes here gives the same text as
    // cutting by characters.
    EXPECT_EQ(parseLink(huge)->recorded, huge.substr(0, linkText::recordLimit) + ellipsis);

    // The cut counts characters and never splits one.
    std::string accents = head;
    // An é takes two bytes in UTF-8, so three times the limit in bytes is about one and a half
    // times the limit in characters. The text is therefore too long by either measure.
    while (accents.size() < 3 * linkText::recordLimit)
        accents += "\u00e9";
    const std::string kept = parseLink(accents)->recorded;
    // Builds the expected text by count: the prefix, then one é for each place left up to the
    // limit. A cut by bytes would keep only about half as many.
    EXPECT_EQ(kept, head + [&] {
        std::string s;
        for (std::size_t i = head.size(); i < linkText::recordLimit; ++i)
            s += "\u00e9";
        return s;
    }() + ellipsis);

    // Bytes that are no UTF-8 become U+FFFD, so the line can always be written.
    EXPECT_EQ(parseLink(head + "a\xff" "b")->recorded, head + "a\ufffd" "b");
}

} // namespace
} // namespace panefit
