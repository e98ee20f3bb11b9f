#include "platform/x11/x11_text.h"

#include "platform/utf8.h"

namespace panefit::x11 {

namespace {

constexpr std::uint32_t replacement = 0xFFFD;

} // namespace

std::string latin1ToUtf8(std::string_view latin1)
{
    std::string out;
    out.reserve(latin1.size());
    for (char c : latin1)
        utf8::append(out, static_cast<unsigned char>(c));
    return out;
}

std::string compoundTextToUtf8(std::string_view in)
{
    // Which character sets the left (0x20-0x7F) and right (0xA0-0xFF) halves hold: compound text
    // starts as ASCII and Latin-1 and switches with escape sequences.
    bool leftKnown = true;
    bool rightKnown = true;
    std::string out;
    std::size_t i = 0;
    while (i < in.size()) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        if (c == 0x1B) {
            // UTF-8 segment: ESC % G ... ESC % @
            if (in.substr(i, 3) == "\x1b%G") {
                std::size_t end = in.find("\x1b%@", i + 3);
                std::size_t stop = end == std::string_view::npos ? in.size() : end;
                // Another program wrote these bytes: what is no UTF-8 becomes U+FFFD.
                out += utf8::repair(in.substr(i + 3, stop - (i + 3)));
                i = end == std::string_view::npos ? in.size() : end + 3;
                continue;
            }
            // A designation: ESC, intermediate bytes 0x20-0x2F, one final byte 0x30-0x7E.
            std::size_t j = i + 1;
            while (j < in.size() && static_cast<unsigned char>(in[j]) >= 0x20 && static_cast<unsigned char>(in[j]) <= 0x2F)
                ++j;
            if (j >= in.size()) {
                break;
            }
            std::string_view sequence = in.substr(i + 1, j - i - 1);
            char final = in[j];
            if (sequence == "(")
                leftKnown = final == 'B'; // ASCII
            else if (sequence == "-")
                rightKnown = final == 'A'; // Latin-1 right half
            else if (sequence == "$(" || (!sequence.empty() && sequence[0] == '('))
                leftKnown = false; // another set, multi-byte or not, in the left half
            else if (!sequence.empty())
                rightKnown = false; // "$)" and the rest designate the right half
            i = j + 1;
            continue;
        }
        if (c == '\t' || c == '\n') {
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x80) {
            utf8::append(out, leftKnown ? c : replacement);
        } else if (c >= 0xA0) {
            utf8::append(out, rightKnown ? c : replacement);
        }
        // Other control bytes carry no text.
        ++i;
    }
    return out;
}

std::string textToUtf8(std::string_view bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::utf8:
        return utf8::repair(bytes);
    case TextEncoding::compoundText:
        return compoundTextToUtf8(bytes);
    case TextEncoding::latin1:
        break;
    }
    return latin1ToUtf8(bytes);
}

std::optional<std::string> edidMonitorName(const std::vector<std::uint8_t>& edid)
{
    if (edid.size() < 128)
        return std::nullopt;
    // Four 18-byte descriptors from byte 54; a display descriptor starts 00 00 00 tag 00.
    for (std::size_t d = 54; d + 18 <= 126; d += 18) {
        if (edid[d] != 0 || edid[d + 1] != 0 || edid[d + 2] != 0 || edid[d + 3] != 0xFC)
            continue;
        std::string name;
        for (std::size_t k = d + 5; k < d + 18; ++k) {
            std::uint8_t b = edid[k];
            if (b == 0x0A || b == 0)
                break;
            name += static_cast<char>(b >= 0x20 && b < 0x7F ? b : '?');
        }
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        std::size_t start = name.find_first_not_of(' ');
        if (start == std::string::npos)
            return std::nullopt;
        return name.substr(start);
    }
    return std::nullopt;
}

} // namespace panefit::x11
