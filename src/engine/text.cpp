/*
 * Normalises, compares and repairs UTF-8 text through ICU, and prints doubles. The comparisons
 * share two steps: a validity check that keeps malformed bytes from being altered or matched by
 * accident, and a folding step that brings both sides to one form before they are compared. When
 * normalisation is unavailable or fails, the functions fall back to the text they already have
 * rather than report an error.
 */
#include "engine/text.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <charconv>
#include <cmath>

namespace panefit::text {

namespace {

// ICU owns the returned instance, so callers must not delete it. Null means it could not be
// obtained, and both callers check for that.
const icu::Normalizer2* nfcNormalizer()
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) ? n : nullptr;
}

bool isValidUtf8(std::string_view s)
{
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    // fromUTF8 turns malformed sequences into U+FFFD; a round trip tells them from a real U+FFFD.
    std::string back;
    u.toUTF8String(back);
    return back == s;
}

// Lowercase by the locale's rules (Turkish dotted and dotless i), then fold what lowercasing
// leaves apart (ß and ss), then compose, so canonically equivalent titles match.
icu::UnicodeString folded(std::string_view s, const std::string& localeID)
{
    const icu::Locale locale(localeID.c_str());
    const std::string language = locale.getLanguage();
    const bool turkic = language == "tr" || language == "az";
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    u.toLower(locale);
    u.foldCase(turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT);
    if (const auto* n = nfcNormalizer()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString out = n->normalize(u, status);
        if (U_SUCCESS(status))
            return out;
    }
    return u;
}

} // namespace

std::string nfc(std::string_view utf8)
{
    const auto* n = nfcNormalizer();
    if (!n || !isValidUtf8(utf8))
        return std::string(utf8);
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out = n->normalize(u, status);
    if (U_FAILURE(status))
        return std::string(utf8);
    std::string result;
    out.toUTF8String(result);
    return result;
}

// Equal bytes skip normalisation. Since nfc leaves malformed text unchanged, such text matches
// only identical bytes.
bool canonicallyEqual(std::string_view a, std::string_view b) { return a == b || nfc(a) == nfc(b); }

bool containsIgnoringCase(std::string_view haystack, std::string_view needle, const std::string& locale)
{
    // Settled before the search, so the answer does not rest on how indexOf treats an empty
    // needle.
    if (needle.empty())
        return true;
    return folded(haystack, locale).indexOf(folded(needle, locale)) >= 0;
}

bool equalIgnoringCase(std::string_view a, std::string_view b, const std::string& locale)
{
    if (a == b)
        return true;
    // Folding would read every malformed sequence as U+FFFD and make unequal bytes match.
    if (!isValidUtf8(a) || !isValidUtf8(b))
        return false;
    return folded(a, locale) == folded(b, locale);
}

std::string formatDouble(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
    std::string out(buf, ec == std::errc{} ? p : buf);
    // A whole number such as 1512 comes out as "1512" and gets ".0" added; "1e+30" already shows
    // an exponent and is left alone.
    if (out.find_first_of(".e") == std::string::npos)
        out += ".0";
    return out;
}

std::string validUtf8(std::string_view text)
{
    if (isValidUtf8(text))
        return std::string(text);
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::string out;
    u.toUTF8String(out);
    return out;
}

} // namespace panefit::text
