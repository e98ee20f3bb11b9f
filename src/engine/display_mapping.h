#pragma once

// Which connected display stands in for each display a layout was saved against. A layout names
// its displays by key (name and whole-point size); when it is applied the connected displays may
// be arranged differently, renamed, resized or missing, so each saved display is matched by exact
// key first, then by name alone, and last by position when the counts agree.

#include "engine/screens.h"

#include <cstddef>
#include <map>
#include <optional>
#include <vector>

namespace panefit {

class DisplayMapping {
public:
    DisplayMapping() = default;

    // Maps each saved index to at most one current index, never giving one current display to
    // two saved ones. Every stage walks the saved displays in order and takes the first free
    // current display that fits:
    //   1. the same key (name, width and height);
    //   2. the same name (canonically equivalent, case-sensitive), any size;
    //   3. the same index, only when there are as many saved displays as current ones (and at
    //      least one), and that index is still free.
    // A saved display left over is missing.
    static DisplayMapping map(const std::vector<DisplayKey>& saved, const std::vector<DisplayKey>& current);

    // The current index for a pane's saved display index; nothing when it is missing (negative
    // indexes included).
    std::optional<std::size_t> currentIndex(long long savedIndex) const;

    const std::map<std::size_t, std::size_t>& entries() const { return m_entries; }

    friend bool operator==(const DisplayMapping&, const DisplayMapping&) = default;

private:
    std::map<std::size_t, std::size_t> m_entries;
};

} // namespace panefit
