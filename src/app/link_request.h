#pragma once

// What a panefit:// link asks for, read from the link's raw text. Links come from browsers,
// scripts and other programs, so they are read exactly as given: the scheme and the host are
// compared as written ("panefit://LAYOUT/x" is no layout link), and a name is percent-decoded
// exactly once, so "100%25" names the layout "100%" and "A%2520B" names "A%20B", never "A B".
//
// A link is read as a list of parts: its host (none when it has no "//" authority), then the
// components of its path up to any "?" or "#", with every empty part dropped:
//
//     panefit://place/leftHalf        place, leftHalf
//     panefit:///place//leftHalf?x    place, leftHalf
//     panefit://settings              settings

#include "engine/placement.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace panefit {

// Put the focused window into a placement.
struct PlaceRequest {
    Placement placement;
    friend bool operator==(const PlaceRequest&, const PlaceRequest&) = default;
};

// Apply the first layout whose name matches, ignoring case.
struct LayoutRequest {
    std::string name; // decoded once; the raw part when it does not decode to UTF-8
    friend bool operator==(const LayoutRequest&, const LayoutRequest&) = default;
};

// Open the settings window, on the pane that `pane` names when one does.
struct SettingsRequest {
    std::optional<std::string> pane; // decoded like a layout name; nothing when the link names none
    friend bool operator==(const SettingsRequest&, const SettingsRequest&) = default;
};

using LinkAction = std::variant<PlaceRequest, LayoutRequest, SettingsRequest>;

struct LinkRequest {
    LinkAction action;
    // The diagnostics "link" line's detail: the link as given (a "settings" link cut before its
    // first "?"), shortened to linkText::recordLimit characters.
    std::string recorded;
    friend bool operator==(const LinkRequest&, const LinkRequest&) = default;
};

// What a link asks for; nothing for a link of another scheme, an unknown first part, a "place"
// or "layout" link without a second part, or a "place" link whose second part is no
// placement's raw value (compared as written, case and escapes included).
std::optional<LinkRequest> parseLink(std::string_view text);

namespace linkText {

inline constexpr std::string_view scheme = "panefit";
inline constexpr std::string_view devScheme = "panefit-dev";

// Whether the text before the first ":" is exactly one of the two schemes.
bool isOwnLink(std::string_view text);

// The host and path components, undecoded, empty ones dropped (see the top of this file).
std::vector<std::string_view> parts(std::string_view text);

// Every "%XX" turned into its byte, once. When an escape is malformed or the result is not
// valid UTF-8, the text is returned unchanged.
std::string percentDecoded(std::string_view text);

// A web page can hand over megabytes in one link: longer text keeps its first `recordLimit`
// characters (code points; invalid bytes become U+FFFD first) followed by "…".
inline constexpr std::size_t recordLimit = 2048;
std::string capped(std::string_view text);

} // namespace linkText

} // namespace panefit
