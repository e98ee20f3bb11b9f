/*
 * Formats a moment with ICU under a fixed pattern and the POSIX locale, giving empty text if the
 * formatter cannot be built.
 */
#include "core/local_time_stamp.h"

#include <chrono>
#include <memory>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace panefit {

std::string localTimeStamp(WallTime moment, const std::string& timeZone)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString("yyyyMMdd-HHmmss", -1, US_INV), icu::Locale("en_US_POSIX"),
                                 status);
    if (U_FAILURE(status))
        return {};
    std::unique_ptr<icu::TimeZone> zone(timeZone.empty()
                                            ? icu::TimeZone::createDefault()
                                            : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
    // Without a zone object the formatter keeps the default zone it was built with.
    if (zone)
        format.setTimeZone(*zone);
    // Whole seconds, rounded down like every other date Panefit writes.
    auto seconds = std::chrono::floor<std::chrono::seconds>(moment.time_since_epoch()).count();
    icu::UnicodeString text;
    // UDate counts milliseconds: 1.9 s after the epoch floors to 1 and is passed as 1000.0.
    format.format(static_cast<UDate>(seconds) * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace panefit
