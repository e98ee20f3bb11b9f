/*
 * Builds the answers of an update check and words them for display. The factories start from the
 * default value and set only what differs, so a version is present only with `available` and the
 * defaulted equality compares like with like. The last-check line goes through ICU: one zone and
 * one locale serve both the day comparison and the printed text, so the two cannot disagree about
 * which day it is.
 */
#include "core/update_status.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace panefit {

UpdateAvailability UpdateAvailability::available(std::string version)
{
    UpdateAvailability a;
    a.m_kind = Kind::available;
    a.m_version = std::move(version);
    return a;
}

UpdateAvailability UpdateAvailability::upToDate()
{
    UpdateAvailability a;
    a.m_kind = Kind::upToDate;
    return a;
}

std::optional<UpdateAvailability::MenuRow> UpdateAvailability::menuRow() const
{
    if (m_kind != Kind::available)
        return std::nullopt;
    return MenuRow{"v" + m_version + " Available", "Click to learn more\u2026"};
}

namespace {

// UDate counts milliseconds since the epoch as a double; anything finer is cut off.
UDate toUDate(WallTime t)
{
    return static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
}

std::string toUtf8(const icu::UnicodeString& u)
{
    std::string out;
    u.toUTF8String(out);
    return out;
}

// Formats `date` with a pattern skeleton in the locale and time zone of `calendar`; empty when
// ICU cannot (an unknown locale falls back to ICU's root data rather than failing).
std::string format(UDate date, const char16_t* skeleton, const icu::Locale& locale, const icu::TimeZone& zone)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createInstanceForSkeleton(icu::UnicodeString(skeleton), locale, status));
    if (U_FAILURE(status) || !formatter)
        return {};
    // The formatter is created with the system's default zone, so without this call the time would
    // be printed for the wrong place whenever the calendar names another zone.
    formatter->setTimeZone(zone);
    icu::UnicodeString out;
    formatter->format(date, out);
    return toUtf8(out);
}

// Compares the era as well, because year numbers restart in some calendars. Moves `cal` to `b`, so
// callers must not rely on its earlier time. ICU calls do nothing once `status` holds a failure,
// which is why one check at the end covers them all; a failure counts as a different day.
bool sameDay(icu::Calendar& cal, UDate a, UDate b)
{
    UErrorCode status = U_ZERO_ERROR;
    cal.setTime(a, status);
    const int32_t era = cal.get(UCAL_ERA, status);
    const int32_t year = cal.get(UCAL_YEAR, status);
    const int32_t dayOfYear = cal.get(UCAL_DAY_OF_YEAR, status);
    cal.setTime(b, status);
    const bool same = era == cal.get(UCAL_ERA, status) && year == cal.get(UCAL_YEAR, status)
        && dayOfYear == cal.get(UCAL_DAY_OF_YEAR, status);
    return U_SUCCESS(status) && same;
}

} // namespace

std::string UpdateAvailability::lastCheckLine(std::optional<WallTime> date, WallTime now, const LocalCalendar& calendar)
{
    if (!date)
        return "Never checked";

    const icu::Locale locale =
        calendar.locale.empty() ? icu::Locale::getDefault() : icu::Locale(calendar.locale.c_str());
    // An unknown zone id gives ICU's "Etc/Unknown", which behaves as UTC.
    std::unique_ptr<icu::TimeZone> zone(
        calendar.timeZone.empty() ? icu::TimeZone::createDefault()
                                  : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZone)));
    const UDate when = toUDate(*date);
    // In a skeleton `j` stands for the hour in the locale's preferred cycle, so the same instant
    // reads as 3:05 PM in en_US and 15:05 in de_DE.
    const std::string time = format(when, u"jmm", locale, *zone);

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(*zone, locale, status));
    // Without a calendar the line falls through to the dated form below, which does not need one.
    if (U_SUCCESS(status) && cal) {
        const UDate today = toUDate(now);
        if (sameDay(*cal, when, today))
            return "Last check: Today, " + time;
        cal->setTime(today, status);
        // Steps back one calendar day, not 24 hours. On a 25-hour day when clocks go back, 23:30
        // minus 24 hours is 00:30 of the same day, and yesterday's check would be missed. It also
        // carries over months and years: 1 January gives 31 December.
        cal->add(UCAL_DATE, -1, status);
        const UDate yesterday = cal->getTime(status);
        if (U_SUCCESS(status) && sameDay(*cal, when, yesterday))
            return "Last check: Yesterday, " + time;
    }
    return "Last check: " + format(when, u"MMMd", locale, *zone) + ", " + time;
}

std::ostream& operator<<(std::ostream& os, const UpdateAvailability& a)
{
    switch (a.kind()) {
    case UpdateAvailability::Kind::available:
        return os << "available(" << a.version() << ")";
    case UpdateAvailability::Kind::unknown:
        return os << "unknown";
    case UpdateAvailability::Kind::upToDate:
        return os << "upToDate";
    }
    return os;
}

} // namespace panefit
