#pragma once

// Text as X delivers it, turned into UTF-8: window names in UTF-8, Latin-1 (STRING) or compound
// text, and the monitor name inside a display's EDID block. Whatever comes out is valid UTF-8,
// whatever another program put in the property. No xcb here, so it is testable alone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace panefit::x11 {

// Every byte is one code point U+0000-U+00FF.
std::string latin1ToUtf8(std::string_view latin1);

// COMPOUND_TEXT: ASCII and Latin-1 as they are, UTF-8 segments (ESC % G ... ESC % @) passed
// through with invalid bytes as U+FFFD; characters of any other designated character set become
// U+FFFD, one per byte.
std::string compoundTextToUtf8(std::string_view compound);

// The encodings a text property arrives in, by its type.
enum class TextEncoding { utf8, compoundText, latin1 };

// A text property's bytes as valid UTF-8; UTF8_STRING that is not valid UTF-8 has each invalid
// sequence replaced by U+FFFD.
std::string textToUtf8(std::string_view bytes, TextEncoding encoding);

// The name a display gives itself in its EDID block (descriptor 0xFC), trimmed; nothing when the
// block is too short, has no name descriptor or the name is blank.
std::optional<std::string> edidMonitorName(const std::vector<std::uint8_t>& edid);

} // namespace panefit::x11
