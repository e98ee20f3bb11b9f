#include "model/app_picker_matches.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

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

std::string_view trimBlanks(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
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
    std::set<std::string> listed = runningIDs;
    for (const AppRef& a : installed) {
        if (listed.insert(a.bundleID).second)
            pool.push_back(a);
    }
    const std::string key = lowerInvariant(trimBlanks(query));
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
        const bool prefix = name.starts_with(key);
        const bool runs = runningIDs.contains(a.bundleID);
        kept.push_back(Kept{std::move(a), prefix, runs});
    }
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
    return std::min(count - 1, std::max(0, highlighted + step));
}

std::optional<AppRef> returnChoice(const std::vector<AppRef>& matches, int highlighted)
{
    if (highlighted < 0 || static_cast<std::size_t>(highlighted) >= matches.size())
        return std::nullopt;
    return matches[static_cast<std::size_t>(highlighted)];
}

} // namespace panefit
