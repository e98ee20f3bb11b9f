#include "core/release_notes.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <memory>

namespace panefit::ReleaseNotes {

namespace {

using icu::RegexMatcher;
using icu::RegexPattern;
using icu::UnicodeString;

std::unique_ptr<RegexPattern> compile(const char16_t* pattern, uint32_t flags)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    std::unique_ptr<RegexPattern> compiled(RegexPattern::compile(UnicodeString(pattern), flags, where, status));
    if (U_FAILURE(status))
        return nullptr;
    return compiled;
}

// Whether `text` holds the ASCII word `lower` at `at`, compared without regard to case.
bool hasCaselessAt(const UnicodeString& text, int32_t at, std::u16string_view lower)
{
    if (at < 0 || at + static_cast<int32_t>(lower.size()) > text.length())
        return false;
    for (std::size_t i = 0; i < lower.size(); ++i) {
        if (u_foldCase(text.charAt(at + static_cast<int32_t>(i)), U_FOLD_CASE_DEFAULT) != lower[i])
            return false;
    }
    return true;
}

int32_t findCaseless(const UnicodeString& text, std::u16string_view lower)
{
    for (int32_t at = 0; at + static_cast<int32_t>(lower.size()) <= text.length(); ++at) {
        if (hasCaselessAt(text, at, lower))
            return at;
    }
    return -1;
}

// Replaces every match of `pattern` in `text` by `replacement`, taken literally. Patterns that
// end in ">" can only match up to the last ">" of the text; limiting the search to that point
// keeps an opening "<" that is never closed from making each attempt scan to the end.
UnicodeString replaceAll(const RegexPattern& pattern, const UnicodeString& text, const UnicodeString& replacement,
                         bool endsAtGreaterThan)
{
    const int32_t limit = endsAtGreaterThan ? text.lastIndexOf(u'>') + 1 : text.length();
    if (limit <= 0)
        return text;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<RegexMatcher> matcher(pattern.matcher(text, status));
    if (U_FAILURE(status))
        return text;
    matcher->useTransparentBounds(true);
    UnicodeString out;
    int32_t from = 0;
    while (from < limit) {
        matcher->region(from, limit, status);
        if (U_FAILURE(status) || !matcher->find())
            break;
        const int32_t start = matcher->start(status);
        const int32_t end = matcher->end(status);
        if (U_FAILURE(status))
            break;
        out.append(text, from, start - from).append(replacement);
        if (end == start) // none of the patterns matches empty text; never loop on one that would
            break;
        from = end;
    }
    if (from < text.length())
        out.append(text, from, text.length() - from);
    return out;
}

struct Patterns {
    std::unique_ptr<RegexPattern> element = compile(u"<(h2|li)\\b[^>]*>", UREGEX_CASE_INSENSITIVE | UREGEX_DOTALL);
    std::unique_ptr<RegexPattern> boldOpen = compile(u"<\\s*(b|strong)\\b[^>]*>", UREGEX_CASE_INSENSITIVE);
    std::unique_ptr<RegexPattern> boldClose = compile(u"<\\s*/\\s*(b|strong)\\s*>", UREGEX_CASE_INSENSITIVE);
    std::unique_ptr<RegexPattern> anyTag = compile(u"<[^>]+>", 0);
    std::unique_ptr<RegexPattern> space = compile(u"\\s+", 0);
};

// Compiled patterns are immutable and shared safely between threads; matchers are made per call.
const Patterns& patterns()
{
    static const Patterns compiled;
    return compiled;
}

UnicodeString clean(const UnicodeString& inner)
{
    const Patterns& p = patterns();
    if (!p.boldOpen || !p.boldClose || !p.anyTag || !p.space)
        return {};
    UnicodeString text = replaceAll(*p.boldOpen, inner, u"**", true);
    text = replaceAll(*p.boldClose, text, u"**", true);
    text = replaceAll(*p.anyTag, text, u"", true);
    static constexpr std::pair<const char16_t*, const char16_t*> references[] = {
        {u"&amp;", u"&"},          {u"&lt;", u"<"},         {u"&gt;", u">"},         {u"&quot;", u"\""},
        {u"&#39;", u"'"},          {u"&rsquo;", u"\u2019"}, {u"&lsquo;", u"\u2018"}, {u"&ldquo;", u"\u201C"},
        {u"&rdquo;", u"\u201D"},   {u"&hellip;", u"\u2026"}, {u"&nbsp;", u" "},
    };
    for (const auto& [reference, character] : references)
        text.findAndReplace(UnicodeString(reference), UnicodeString(character));
    text = replaceAll(*p.space, text, u" ", false);
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end && u_isUWhiteSpace(text.char32At(start)))
        start = text.moveIndex32(start, 1);
    while (end > start && u_isUWhiteSpace(text.char32At(text.moveIndex32(end, -1))))
        end = text.moveIndex32(end, -1);
    return UnicodeString(text, start, end - start);
}

std::string toUtf8(const UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Start offsets of every "</name>" (any case), in order.
std::vector<int32_t> closingTags(const UnicodeString& text, std::u16string_view name)
{
    std::vector<int32_t> at;
    for (int32_t i = text.indexOf(u"</"); i >= 0; i = text.indexOf(u"</", i + 1)) {
        if (hasCaselessAt(text, i + 2, name) && i + 2 + static_cast<int32_t>(name.size()) < text.length() &&
            text.charAt(i + 2 + static_cast<int32_t>(name.size())) == u'>')
            at.push_back(i);
    }
    return at;
}

std::vector<Section> parseText(UnicodeString text)
{
    const Patterns& p = patterns();
    if (!p.element)
        return {};
    if (const int32_t body = findCaseless(text, u"<body"); body > 0)
        text.remove(0, body);

    // An element ends at the first closing tag of its name after its opening tag. Finding that
    // tag in a list made once, instead of letting the pattern search on for it, keeps a page of
    // unclosed items linear instead of quadratic.
    const std::vector<int32_t> closeH2 = closingTags(text, u"h2");
    const std::vector<int32_t> closeLi = closingTags(text, u"li");
    const int32_t limit = text.lastIndexOf(u'>') + 1;

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<RegexMatcher> matcher(p.element->matcher(text, status));
    if (U_FAILURE(status))
        return {};
    matcher->useTransparentBounds(true);

    std::vector<Section> result;
    Section current;
    auto flush = [&] {
        if (!current.heading.empty() || !current.items.empty())
            result.push_back(std::move(current));
        current = {};
    };
    int32_t from = 0;
    while (from < limit) {
        matcher->region(from, limit, status);
        if (U_FAILURE(status) || !matcher->find())
            break;
        const int32_t start = matcher->start(status);
        const int32_t openEnd = matcher->end(status);
        UnicodeString name = matcher->group(1, status);
        if (U_FAILURE(status))
            break;
        name.foldCase();
        const bool heading = name == UnicodeString(u"h2");
        const std::vector<int32_t>& closes = heading ? closeH2 : closeLi;
        const auto close = std::lower_bound(closes.begin(), closes.end(), openEnd);
        if (close == closes.end()) {
            from = start + 1;
            continue;
        }
        from = *close + static_cast<int32_t>(name.length()) + 3;
        const UnicodeString cleaned = clean(UnicodeString(text, openEnd, *close - openEnd));
        if (cleaned.isEmpty())
            continue;
        if (heading) {
            flush();
            UnicodeString plain = cleaned;
            plain.findAndReplace(UnicodeString(u"**"), UnicodeString());
            current.heading = toUtf8(plain);
        } else {
            current.items.push_back(toUtf8(cleaned));
        }
    }
    flush();
    return result;
}

} // namespace

std::string markdown(std::string_view inner)
{
    return toUtf8(clean(UnicodeString::fromUTF8(icu::StringPiece(inner.data(), static_cast<int32_t>(inner.size())))));
}

std::vector<Section> parse(std::string_view html)
{
    return parseText(UnicodeString::fromUTF8(icu::StringPiece(html.data(), static_cast<int32_t>(html.size()))));
}

std::vector<Section> read(std::string_view bytes)
{
    if (bytes.empty() || bytes.size() > maximumPageBytes)
        return {};
    // Strict decoding: a page that is not valid UTF-8, a tail cut off in the middle of a
    // character included, gives no notes rather than notes with replacement characters.
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return {};
    UnicodeString text;
    status = U_ZERO_ERROR;
    char16_t* buffer = text.getBuffer(length);
    u_strFromUTF8(buffer, length, &length, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    text.releaseBuffer(U_SUCCESS(status) ? length : 0);
    if (U_FAILURE(status))
        return {};
    return parseText(std::move(text));
}

} // namespace panefit::ReleaseNotes
