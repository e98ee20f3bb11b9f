#pragma once

// The Redoza Red's pure parts: the activity entries grouped by the text of their local day, the
// tally of a day, and the size text of a move.

#include "core/activity_entry.h"
#include "ui/settings/date_pattern.h"

#include <QString>

#include <vector>

namespace panefit {

struct ActivityDay {
    QString day; // "Tue Mar 4"
    std::vector<ActivityEntry> entries;
};

// Groups the entries (newest first) by their day text, each day where its first entry stands and
// each group in list order. Days of different years with the same text share one group.
std::vector<ActivityDay> activityDays(const std::vector<ActivityEntry>& entries, const DatePattern& dayText);

// "1 move", "3 moves", "0 moves, 2 refused": refusals apart, everything else (placed layout
// panes too) counts as a move.
QString dayTally(const std::vector<ActivityEntry>& entries);

// The final frame's width and height, fractions dropped, then " on " and the display:
// "640×399 on Built-in Display".
QString sizeText(const ActivityEntry& entry);

} // namespace panefit
