#pragma once

// Turns the release-notes page of an offered version (HTML) into headed lists of one-line items,
// with bold spans marked "**". It builds no document tree: it picks second-level headings and
// list items out of the page and cleans each one with a fixed series of replacements. Pure and
// free of shared state, so it runs on any thread; pages come from the network, so read() caps
// them and the update engine calls it off the main thread.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace panefit {

namespace ReleaseNotes {

struct Section {
    std::string heading;            // plain text, may be empty for items before the first heading
    std::vector<std::string> items; // page order; bold spans wrapped in "**"
    friend bool operator==(const Section&, const Section&) = default;
};

// Pages larger than this are not read at all.
inline constexpr std::size_t maximumPageBytes = 256 * 1024;

// The sections of a page, in page order. Never fails: a page with nothing usable gives none.
// An `h2` or `li` element runs from its opening tag to the first closing tag of the same name
// (any case); one without such a closing tag yields nothing. Items before the first heading form
// a section with an empty heading; a heading that cleans to nothing starts no section. When the
// page has a "<body" (any case), only the text from there on is searched. Linear in the page's
// length, also for pages full of unclosed items.
std::vector<Section> parse(std::string_view html);

// The cleaned one-line text of one heading's or item's inner markup: bold and strong tags become
// "**", every other tag is removed without a space, a fixed set of character references is
// decoded (case-sensitive, "&amp;" first), runs of white space become one space, and the ends are
// trimmed.
std::string markdown(std::string_view inner);

// A downloaded page as bytes: nothing when it is larger than maximumPageBytes or is not valid
// UTF-8 (a cut-off tail included); otherwise parse() of its text.
std::vector<Section> read(std::string_view bytes);

} // namespace ReleaseNotes

} // namespace panefit
