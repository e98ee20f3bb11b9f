#pragma once

// Dates as every file in the data folder writes them: ISO 8601 internet date-time in UTC with
// whole seconds ("2026-03-01T09:00:00Z"). Machine text only: never follows the user's locale.

#include "platform/time/clock.h"

#include <optional>
#include <string>
#include <string_view>

namespace panefit::isoDate {

// Whole seconds, rounded down; "Z" for UTC.
std::string format(WallTime t);

// Accepts "YYYY-MM-DDTHH:MM:SSZ", optional fractional seconds, and a "+hh:mm"/"-hh:mm" offset
// (or "+hhmm"); nothing for anything else, including impossible dates such as February 30 and
// moments a WallTime cannot hold (before 1678 or after 2262).
std::optional<WallTime> parse(std::string_view text);

} // namespace panefit::isoDate
