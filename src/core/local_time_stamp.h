#pragma once

// The moment a damaged document was set aside, as people read it in a file name: local time,
// "yyyyMMdd-HHmmss" (20261210-033308), digits and layout fixed whatever the user's locale.

#include "platform/time/clock.h"

#include <string>

namespace panefit {

// `timeZone` is an IANA zone id ("Europe/Berlin"); empty means the system's current zone.
// An unknown id formats in UTC.
std::string localTimeStamp(WallTime moment, const std::string& timeZone);

} // namespace panefit
