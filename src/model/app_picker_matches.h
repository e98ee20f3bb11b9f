#pragma once

// What the application picker lists for a search, and what its keys do, without widgets.

#include "engine/window_layout.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace panefit {

// The candidates for `query`: the running applications in their order (two processes of one
// application give one entry), then the installed ones that do not run. White space by Unicode's
// rules (no-break and ideographic spaces, line breaks) around the query is dropped and it is
// lower-cased the same in every locale; an empty query keeps the whole pool. Otherwise an entry
// stays when its name contains the query, or else its identifier does, and the kept entries are
// ordered: names that start with the query first, then within each group running before not
// running, the pool order kept otherwise.
std::vector<AppRef> pickerMatches(const std::vector<AppRef>& running, const std::vector<AppRef>& installed,
                                  std::string_view query);

// The highlight moved by `step` within `count` rows; unchanged without rows.
int movedHighlight(int highlighted, int step, int count);

// What Return picks: the highlighted match; nothing (and the picker stays open) when no match is
// highlighted, so a Return never empties the pane by accident.
std::optional<AppRef> returnChoice(const std::vector<AppRef>& matches, int highlighted);

// Text lower-cased by Unicode's rules alone, the same in every locale (no Turkish dotless i).
std::string lowerInvariant(std::string_view utf8);

} // namespace panefit
