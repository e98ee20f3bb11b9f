/*
 * Builds the picker's list in steps: the two app lists are merged into one pool without repeated
 * bundle IDs, the pool is filtered by the query, and what stays is sorted by rank. Query, names
 * and IDs go through the same lower-casing, so a plain byte search in the UTF-8 text is enough.
 * The highlight is a bare row index passed in and handed back; it is checked against the list
 * again when it is turned into an app.
 */
#include "model/app_picker_matches.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <set>

namespace panefit {

std::string lowerInvariant(std::string_view utf8)
{
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    text.toLower(icu::Locale::getRoot());
    std::string out;
    text.toUTF8String(out);
    return out;
}

namespace {

// Drops white space by Unicode's rules at both ends: a query pasted with a no-break space or an
// ideographic space around it still finds what it names.
std::string_view trimWhiteSpace(std::string_view s)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    const auto length = static_cast<int32_t>(s.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        // Ill-formed UTF-8 gives a negative code point; trimming stops there and leaves those
        // bytes in the query.
        if (c < 0 || !u_isUWhiteSpace(c))
            break;
        begin = next;
    }
    int32_t end = length;
    // Stops at begin, not at 0, so a query of white space alone yields an empty view.
    while (end > begin) {
        int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(bytes, begin, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c))
            break;
        end = previous;
    }
    return s.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

} // namespace

std::vector<AppRef> pickerMatches(const std::vector<AppRef>& running, const std::vector<AppRef>& installed,
                                  std::string_view query)
{
    std::set<std::string> runningIDs;
    std::vector<AppRef> pool;
    for (const AppRef& a : running) {
        if (runningIDs.insert(a.bundleID).second)
            pool.push_back(a);
    }
    // A copy, because runningIDs must keep to running apps for the ranking below.
    std::set<std::string> listed = runningIDs;
    for (const AppRef& a : installed) {
        if (listed.insert(a.bundleID).second)
            pool.push_back(a);
    }
    const std::string key = lowerInvariant(trimWhiteSpace(query));
    if (key.empty())
        return pool;

    struct Kept {
        AppRef app;
        bool prefix;
        bool runs;
    };
    std::vector<Kept> kept;
    for (AppRef& a : pool) {
        const std::string name = lowerInvariant(a.name);
        if (name.find(key) == std::string::npos && lowerInvariant(a.bundleID).find(key) == std::string::npos)
            continue;
        // Both flags are worked out before the move, which takes the strings out of the pool
        // entry.
        const bool prefix = name.starts_with(key);
        const bool runs = runningIDs.contains(a.bundleID);
        kept.push_back(Kept{std::move(a), prefix, runs});
    }
    // With "ma", a running Format and Mail and an installed Maps come out as Mail, Maps, Format: a
    // prefix outranks running.
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        if (a.prefix != b.prefix)
            return a.prefix;
        return a.runs && !b.runs;
    });
    std::vector<AppRef> out;
    out.reserve(kept.size());
    for (Kept& k : kept)
        out.push_back(std::move(k.app));
    return out;
}

int movedHighlight(int highlighted, int step, int count)
{
    if (count <= 0)
        return highlighted;
    // Clamped at both ends without wrapping: in 5 rows, 4 + 1 stays 4, and -1 + 1 gives 0.
    return std::min(count - 1, std::max(0, highlighted + step));
}

std::optional<AppRef> returnChoice(const std::vector<AppRef>& matches, int highlighted)
{
    if (highlighted < 0 || static_cast<std::size_t>(highlighted) >= matches.size())
        return std::nullopt;
    return matches[static_cast<std::size_t>(highlighted)];
}

} // namespace panefit
