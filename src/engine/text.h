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

} // namespace panefit::text
