#include "ui/settings/date_pattern.h"

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace panefit {

DatePattern::DatePattern(const char16_t* pattern, const LocalCalendar& calendar)
{
    const icu::Locale locale = calendar.locale.empty() ? icu::Locale::getDefault() : icu::Locale(calendar.locale.c_str());
    UErrorCode status = U_ZERO_ERROR;
    m_format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(pattern), locale, status);
    if (U_FAILURE(status)) {
        // The null pointer is what format() tests to return an empty string.
        m_format.reset();
        return;
    }
    if (calendar.timeZone.empty())
        return;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZone)));
    // For an id it does not know, createTimeZone() returns the unknown zone, not null.
    // adoptTimeZone() takes ownership, hence release().
    if (zone && *zone != icu::TimeZone::getUnknown())
        m_format->adoptTimeZone(zone.release());
}

DatePattern::~DatePattern() = default;

QString DatePattern::format(WallTime when) const
{
    if (!m_format)
        return {};
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    icu::UnicodeString out;
    m_format->format(static_cast<UDate>(ms), out);
    // Both types hold UTF-16 units; the length is passed because the buffer need not be
    // null-terminated.
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

} // namespace panefit
