/*
 * Converts one key and its modifier bits into display text, a menu key equivalent, and JSON. A
 * table built at compile time supplies the display names, and a separate switch supplies the
 * characters for keys whose name is a word or symbol. The public constructor masks the modifiers,
 * while raw and the JSON reader built on it keep each bit, so a stored value survives reading and
 * writing unchanged.
 */
#include "engine/key_combo.h"

#include "engine/lenient_decoding.h"
#include "platform/utf8.h"

#include <array>
#include <charconv>
#include <nlohmann/json.hpp>
#include <string_view>

namespace panefit {

namespace {

// Names of the keys of the ANSI layout by virtual key code; empty for keys without a name.
constexpr std::array<std::string_view, 127> kKeyNames = [] {
    // Entries start as empty views, and codes skipped below, such as 10 and 52, stay empty;
    // keyName relies on that to detect an unnamed key. Each short list fills consecutive codes
    // from its base.
    std::array<std::string_view, 127> n{};
    const std::string_view letters0[] = {"A", "S", "D", "F", "H", "G", "Z", "X", "C", "V"};
    for (int i = 0; i <= 9; ++i)
        n[i] = letters0[i];
    const std::string_view letters11[] = {"B", "Q", "W", "E", "R", "Y", "T"};
    for (int i = 0; i < 7; ++i)
        n[11 + i] = letters11[i];
    // The order follows key codes, not the digits: 22 is "6" and 23 is "5".
    const std::string_view row18[] = {"1", "2", "3", "4", "6", "5", "=", "9", "7", "-", "8", "0"};
    for (int i = 0; i < 12; ++i)
        n[18 + i] = row18[i];
    const std::string_view row30[] = {"]", "O", "U", "[", "I", "P"};
    for (int i = 0; i < 6; ++i)
        n[30 + i] = row30[i];
    n[36] = "\u21A9";
    const std::string_view row37[] = {"L", "J", "'", "K", ";"};
    for (int i = 0; i < 5; ++i)
        n[37 + i] = row37[i];
    n[42] = "\\";
    const std::string_view row43[] = {",", "/", "N", "M", "."};
    for (int i = 0; i < 5; ++i)
        n[43 + i] = row43[i];
    n[48] = "\u21E5";
    n[49] = "Space";
    n[50] = "`";
    n[51] = "\u232B";
    n[53] = "\u238B";
    n[76] = "\u2324";
    n[96] = "F5";
    n[97] = "F6";
    n[98] = "F7";
    n[99] = "F3";
    n[100] = "F8";
    n[101] = "F9";
    n[103] = "F11";
    n[109] = "F10";
    n[111] = "F12";
    n[117] = "\u2326";
    n[118] = "F4";
    n[120] = "F2";
    n[122] = "F1";
    n[123] = "\u2190";
    n[124] = "\u2192";
    n[125] = "\u2193";
    n[126] = "\u2191";
    return n;
}();

// Number of code points in valid UTF-8 text.
std::size_t codePoints(std::string_view s)
{
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts
    // characters: the three-byte return arrow counts as one.
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

// Menu key equivalents of the keys that have no printable name: control characters and the
// platform's function-key characters.
std::optional<char32_t> specialEquivalent(std::uint16_t code)
{
    switch (code) {
    case 36: return U'\r';
    case 48: return U'\t';
    case 49: return U' ';
    case 51: return U'\u0008';
    case 53: return U'\u001B';
    case 76: return U'\u0003';
    case 122: return U'\uF704';
    case 120: return U'\uF705';
    case 99: return U'\uF706';
    case 118: return U'\uF707';
    case 96: return U'\uF708';
    case 97: return U'\uF709';
    case 98: return U'\uF70A';
    case 100: return U'\uF70B';
    case 101: return U'\uF70C';
    case 109: return U'\uF70D';
    case 103: return U'\uF70E';
    case 111: return U'\uF70F';
    case 117: return U'\uF728';
    case 123: return U'\uF702';
    case 124: return U'\uF703';
    case 125: return U'\uF701';
    case 126: return U'\uF700';
    default: return std::nullopt;
    }
}

} // namespace

// The mask is the sum of the four modifier bits, so 0x110000 is stored as 0x100000. Equality and
// hashing use the whole field, so extra bits would make otherwise equal shortcuts differ.
KeyCombo::KeyCombo(std::uint16_t keyCode_, std::uint64_t modifiers_)
    : keyCode(keyCode_), modifiers(modifiers_ & modifierMask)
{
}

// Starts from the default constructor and assigns the fields, because the two-argument constructor
// would mask the modifiers.
KeyCombo KeyCombo::raw(std::uint16_t keyCode, std::uint64_t modifiers)
{
    KeyCombo k;
    k.keyCode = keyCode;
    k.modifiers = modifiers;
    return k;
}

// The result has at least one element, since the key name is added even without modifiers. Bits
// outside the four tested here add nothing.
std::vector<std::string> KeyCombo::parts() const
{
    std::vector<std::string> p;
    if (modifiers & control)
        p.emplace_back("\u2303");
    if (modifiers & option)
        p.emplace_back("\u2325");
    if (modifiers & shift)
        p.emplace_back("\u21E7");
    if (modifiers & command)
        p.emplace_back("\u2318");
    p.push_back(keyName(keyCode));
    return p;
}

std::string KeyCombo::keyName(std::uint16_t keyCode)
{
    // The size test must come first, because codes reach 65535 while the table ends at 126.
    if (keyCode < kKeyNames.size() && !kKeyNames[keyCode].empty())
        return std::string(kKeyNames[keyCode]);
    // A 16-bit code has at most five digits, so the conversion fits the buffer.
    char buf[8];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, keyCode);
    return "key " + std::string(buf, end);
}

std::string KeyCombo::keyEquivalent() const
{
    // This lookup must precede the name test: Return's name is a single arrow glyph, which would
    // otherwise be returned as its equivalent.
    if (auto c = specialEquivalent(keyCode))
        return utf8::encode(*c);
    std::string name = keyName(keyCode);
    // What fails here is an unnamed key, whose "key 10" style text is no equivalent.
    if (codePoints(name) != 1)
        return {};
    // Every one-character name left is ASCII.
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return name;
}

// The ordered object keeps keyCode ahead of modifiers, and the modifiers are written unmasked.
nlohmann::ordered_json KeyCombo::toJson() const
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["keyCode"] = keyCode;
    j["modifiers"] = modifiers;
    return j;
}

std::optional<KeyCombo> KeyCombo::fromJson(const nlohmann::json& j)
{
    if (!j.is_object())
        return std::nullopt;
    auto code = j.find("keyCode");
    auto mods = j.find("modifiers");
    if (code == j.end() || mods == j.end())
        return std::nullopt;
    // Whole numbers only; get<>() alone would turn true or 1.7 into 1 and wrap 65536 to 0.
    auto codeValue = decoding::unsignedInteger(*code, Decoder{});
    auto modsValue = decoding::unsignedInteger(*mods, Decoder{});
    // The range test comes before the narrowing cast: 65535 is accepted and 65536 refused.
    if (!codeValue || *codeValue > 0xFFFF || !modsValue)
        return std::nullopt;
    return raw(static_cast<std::uint16_t>(*codeValue), *modsValue);
}

std::ostream& operator<<(std::ostream& os, const KeyCombo& k)
{
    os << "KeyCombo(";
    for (const auto& p : k.parts())
        os << p;
    // Hex mode stays set on a stream, so it is put back to decimal for whatever the caller prints
    // next. Command with key 0 ends in "A, 0, 0x100000)".
    return os << ", " << k.keyCode << ", 0x" << std::hex << k.modifiers << std::dec << ')';
}

} // namespace panefit
