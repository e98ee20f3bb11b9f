/*
 * Reads a link's raw text into a typed request without changing any state. parseLink() checks the
 * scheme, splits the rest into parts and lets the first part choose the request; names are decoded
 * only after the split, so an escaped "/" stays inside its name. The text kept for diagnostics is
 * shortened separately.
 */
#include "app/link_request.h"

#include "engine/text.h"

#include <algorithm>
#include <charconv>

namespace panefit {

namespace linkText {

namespace {

std::optional<std::string_view> schemeOf(std::string_view text)
{
    const auto colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    return text.substr(0, colon);
}

// Repair leaves valid text unchanged, so equality means it was valid.
bool isValidUtf8(std::string_view s) { return text::validUtf8(s) == s; }

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

} // namespace

bool isOwnLink(std::string_view text)
{
    const auto s = schemeOf(text);
    return s && (*s == scheme || *s == devScheme);
}

// The parts are views into `text`, which must outlive them. Without "//" the path alone counts, so
// "panefit:settings" gives one part, "settings".
std::vector<std::string_view> parts(std::string_view text)
{
    std::vector<std::string_view> out;
    const auto s = schemeOf(text);
    if (!s)
        return out;
    std::string_view rest = text.substr(s->size() + 1);
    // find gives npos for a missing mark, so the minimum is the earlier mark, or the whole rest
    // when there is neither.
    rest = rest.substr(0, std::min(rest.find('?'), rest.find('#')));

    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto authorityEnd = std::min(rest.find('/'), rest.size());
        std::string_view host = rest.substr(0, authorityEnd);
        rest.remove_prefix(authorityEnd);
        // The host is what stands between any "user@" and any ":port".
        if (const auto at = host.rfind('@'); at != std::string_view::npos)
            host.remove_prefix(at + 1);
        // A bracketed host may contain colons of its own and is kept whole.
        if (!host.starts_with('['))
            host = host.substr(0, host.find(':'));
        if (!host.empty())
            out.push_back(host);
    }

    while (!rest.empty()) {
        const auto slash = std::min(rest.find('/'), rest.size());
        if (slash > 0)
            out.push_back(rest.substr(0, slash));
        // Steps over the part and its slash; the minimum stops at the end when no slash follows.
        // "/a//b" gives "a" and "b".
        rest.remove_prefix(std::min(slash + 1, rest.size()));
    }
    return out;
}

std::string percentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Exactly two hexadecimal digits; from_chars takes no sign or "0x" in base 16.
        unsigned value = 0;
        const char* digits = text.data() + i + 1;
        // The length is tested first, so "%4" at the end is refused before a byte past the text is
        // read.
        if (text.size() - i < 3 || std::from_chars(digits, digits + 2, value, 16).ptr != digits + 2)
            return std::string(text);
        out += static_cast<char>(value);
        // Skipping both digits keeps the decoding to one pass: "%2520" gives "%20", which is not
        // read again.
        i += 2;
    }
    return isValidUtf8(out) ? out : std::string(text);
}

std::string capped(std::string_view text)
{
    // Each character of the repaired text comes from at most four bytes, so a longer text has
    // more characters than are kept, and only its head needs repairing.
    const std::size_t headBytes = 4 * (recordLimit + 1);
    const std::string repaired = text::validUtf8(text.substr(0, std::min(text.size(), headBytes)));

    std::size_t characters = 0;
    for (std::size_t i = 0; i < repaired.size(); ++i) {
        if (isContinuationByte(repaired[i]))
            continue;
        // Reached only at the first byte of character 2049, so the cut never splits a character
        // and a text of exactly 2048 characters gets no ellipsis.
        if (characters == recordLimit)
            return repaired.substr(0, i) + "\u2026";
        ++characters;
    }
    return text.size() > headBytes ? repaired + "\u2026" : repaired;
}

} // namespace linkText

std::optional<LinkRequest> parseLink(std::string_view text)
{
    if (!linkText::isOwnLink(text))
        return std::nullopt;
    const auto parts = linkText::parts(text);
    if (parts.empty())
        return std::nullopt;

    const std::string_view first = parts[0];
    // Parts after the second are ignored. A "layout" link without a name falls through to the
    // final nullopt.
    if (first == "layout" && parts.size() >= 2)
        return LinkRequest{LayoutRequest{linkText::percentDecoded(parts[1])}, linkText::capped(text)};
    if (first == "place" && parts.size() >= 2) {
        if (const auto placement = placement::fromRawValue(parts[1]))
            return LinkRequest{PlaceRequest{*placement}, linkText::capped(text)};
        return std::nullopt;
    }
    if (first == "settings") {
        std::optional<std::string> pane;
        if (parts.size() >= 2)
            pane = linkText::percentDecoded(parts[1]);
        // Without a "?" find gives npos and the whole link is recorded.
        return LinkRequest{SettingsRequest{std::move(pane)}, linkText::capped(text.substr(0, text.find('?')))};
    }
    return std::nullopt;
}

} // namespace panefit
