#pragma once

// Orders build and version texts the way people read them: "1.10" after "1.9", "1.0b2" before
// "1.0", "2" after "1.9.9". Used to pick the newest update on the feed and to refuse downgrades.

#include <string_view>

namespace panefit::versions {

// -1 when `a` is older than `b`, 0 when they are the same version, 1 when `a` is newer.
// The texts are cut into runs of digits (compared as numbers, leading zeros ignored, of any
// length), runs of letters (compared as text, case-sensitive; a pre-release mark) and single
// separators (".", "-", "_", blanks: all alike). Where the kinds differ, letters are older than
// a separator, which is older than a number. When one text runs out, the other is newer if what
// it has left starts with a number, older if it starts with letters ("1.0b"), the same if only
// separators remain.
int compare(std::string_view a, std::string_view b);

} // namespace panefit::versions
