/*
 * Pairs saved displays with connected ones in three passes, strictest first, each filling only
 * what the earlier ones left unmatched and untaken.
 */
#include "engine/display_mapping.h"

#include "engine/text.h"

namespace panefit {

DisplayMapping DisplayMapping::map(const std::vector<DisplayKey>& saved, const std::vector<DisplayKey>& current)
{
    DisplayMapping result;
    std::vector<bool> taken(current.size(), false);

    auto firstFree = [&](auto&& fits) -> std::optional<std::size_t> {
        for (std::size_t j = 0; j < current.size(); ++j) {
            if (!taken[j] && fits(current[j]))
                return j;
        }
        return std::nullopt;
    };
    auto enter = [&](std::size_t i, std::size_t j) {
        result.m_entries[i] = j;
        taken[j] = true;
    };

    for (std::size_t i = 0; i < saved.size(); ++i) {
        if (auto j = firstFree([&](const DisplayKey& key) { return key == saved[i]; }))
            enter(i, *j);
    }
    // Waits until all exact matches are entered; otherwise a saved display could take by name the
    // one a later saved display matches exactly.
    for (std::size_t i = 0; i < saved.size(); ++i) {
        if (result.m_entries.contains(i))
            continue;
        if (auto j = firstFree([&](const DisplayKey& key) { return text::canonicallyEqual(key.name, saved[i].name); }))
            enter(i, *j);
    }
    // Saved A, B against current B, C: B takes index 0 by name, so A stays missing although C is
    // free.
    if (!saved.empty() && saved.size() == current.size()) {
        for (std::size_t i = 0; i < saved.size(); ++i) {
            if (!result.m_entries.contains(i) && !taken[i])
                enter(i, i);
        }
    }
    return result;
}

std::optional<std::size_t> DisplayMapping::currentIndex(long long savedIndex) const
{
    // Checked before the cast, which would turn -1 into a huge index.
    if (savedIndex < 0)
        return std::nullopt;
    auto it = m_entries.find(static_cast<std::size_t>(savedIndex));
    if (it == m_entries.end())
        return std::nullopt;
    return it->second;
}

} // namespace panefit
