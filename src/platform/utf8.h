#pragma once

// UTF-8 for one code point, shared by every layer that turns key names or text from the window
// system into the UTF-8 the rest of Panefit uses. What is no Unicode scalar value (a surrogate,
// or beyond U+10FFFF) becomes U+FFFD, so the result is always valid UTF-8.

#include <cstdint>
#include <string>

namespace panefit::utf8 {

inline void append(std::string& out, std::uint32_t cp)
{
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

inline std::string encode(std::uint32_t cp)
{
    std::string out;
    append(out, cp);
    return out;
}

} // namespace panefit::utf8
