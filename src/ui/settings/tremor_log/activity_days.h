#pragma once

// The Redoza Red's pure parts: the activity entries grouped by the text of their local day, the
// tally of a day, the size text of a move and what a screen reader says for a row.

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

// What a screen reader says for one row, its texts in the order they stand, `time` first:
// "9:02 AM, Left Half, Terminal, bash, 756×949 on Built-in Display", then why the move did not
// land when it did not (", kept its minimum size 365×508"); a refusal ends in ", refused".
QString spokenRow(const ActivityEntry& entry, const QString& time);

} // namespace panefit
