#pragma once

// Text helpers that must agree everywhere: canonical equivalence of names, and locale-aware,
// case-insensitive matching of window titles (ICU, never byte-wise lowercasing).

#include <string>
#include <string_view>

namespace panefit::text {

// The NFC form of UTF-8 text; invalid UTF-8 is returned unchanged.
std::string nfc(std::string_view utf8);

// Whether two texts are canonically equivalent (equal after NFC).
bool canonicallyEqual(std::string_view a, std::string_view b);

// Whether `haystack` contains `needle`, ignoring case by the rules of `locale` (an ICU locale
// id such as "en_US" or "tr_TR"); an empty needle is contained in everything.
bool containsIgnoringCase(std::string_view haystack, std::string_view needle, const std::string& locale);

// Whether two texts are equal, ignoring case by the rules of `locale` ("I" and "ı" in Turkish),
// up to canonical equivalence; a text that is not valid UTF-8 equals only its own bytes.
bool equalIgnoringCase(std::string_view a, std::string_view b, const std::string& locale);

// A number as the platform prints it in diagnostics and messages, whatever the process locale:
// the shortest text that reads back as the same double, always with a fraction ("1512.0",
// "0.5", "-3.25"); "nan", "inf" and "-inf" for the non-finite.
std::string formatDouble(double value);

// Replaces each invalid UTF-8 sequence with U+FFFD, so text from other programs (window titles)
// can always be encoded.
std::string validUtf8(std::string_view text);

} // namespace panefit::text
