#pragma once

// UTF-8 for one code point, shared by every layer that turns key names or text from the window
// system into the UTF-8 the rest of Panefit uses. What is no Unicode scalar value (a surrogate,
// or beyond U+10FFFF) becomes U+FFFD, so the result is always valid UTF-8. Bytes that claim to be
// UTF-8 already (titles other programs set) are repaired the same way.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// How many bytes of `text` from `at` form one well-formed UTF-8 sequence; 0 when they do not.
// When they do not, `*valid` (if given) receives how many of them begin one (at least 1): the
// maximal part that a U+FFFD stands for, as ICU and the WHATWG decoder count it.
inline std::size_t sequenceLength(std::string_view text, std::size_t at, std::size_t* valid = nullptr)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80; // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing beyond U+10FFFF
    }
    std::size_t k = length == 0 ? 0 : 1;
    for (; k < length && at + k < text.size(); ++k) {
        const unsigned char b = byte(k);
        if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF))
            break;
    }
    if (length != 0 && k == length)
        return length;
    if (valid)
        *valid = k == 0 ? 1 : k;
    return 0;
}

// `text` with each ill-formed sequence replaced by one U+FFFD; valid text comes back unchanged.
inline std::string repair(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t bad = 0;
        if (std::size_t n = sequenceLength(text, i, &bad)) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            append(out, 0xFFFD);
            i += bad;
        }
    }
    return out;
}

} // namespace panefit::utf8
