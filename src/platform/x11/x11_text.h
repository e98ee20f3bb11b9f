#pragma once

// Text as X delivers it, turned into UTF-8: window names in Latin-1 (STRING) or compound text,
// and the monitor name inside a display's EDID block. No xcb here, so it is testable alone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace panefit::x11 {

// Every byte is one code point U+0000-U+00FF.
std::string latin1ToUtf8(std::string_view latin1);

// COMPOUND_TEXT: ASCII and Latin-1 as they are, UTF-8 segments (ESC % G ... ESC % @) passed
// through; characters of any other designated character set become U+FFFD, one per byte.
std::string compoundTextToUtf8(std::string_view compound);

// The name a display gives itself in its EDID block (descriptor 0xFC), trimmed; nothing when the
// block is too short, has no name descriptor or the name is blank.
std::optional<std::string> edidMonitorName(const std::vector<std::uint8_t>& edid);

} // namespace panefit::x11
