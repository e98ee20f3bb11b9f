#pragma once

// A fixed date pattern ("h:mm a", "EEE MMM d") in a given locale and time zone, made once and
// used for many dates. Patterns are written out, not skeletons, so the text is the same on every
// machine with the same locale.

#include "core/update_status.h"
#include "platform/time/clock.h"

#include <QString>

#include <unicode/uversion.h>

#include <memory>

U_NAMESPACE_BEGIN
class SimpleDateFormat;
U_NAMESPACE_END

namespace panefit {

class DatePattern {
public:
    // An empty locale or zone id takes the system's; a zone id ICU does not know also takes the
    // system's zone rather than ICU's stand-in for unknown zones.
    DatePattern(const char16_t* pattern, const LocalCalendar& calendar);
    ~DatePattern();
    DatePattern(const DatePattern&) = delete;
    DatePattern& operator=(const DatePattern&) = delete;

    // Empty when ICU could not make the formatter.
    QString format(WallTime when) const;

private:
    std::unique_ptr<icu::SimpleDateFormat> m_format;
};

} // namespace panefit
