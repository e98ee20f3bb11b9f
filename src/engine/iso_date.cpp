/*
 * Turns a WallTime into fixed-width UTC text and back, using digit routines that ignore the
 * locale. Writing floors to a second, splits it into calendar fields and pads each one through
 * put. Reading goes left to right: readInt takes the fixed fields, then an optional fraction and a
 * required zone follow. Ranges are checked before timegm, which would otherwise normalise February
 * 30 into March.
 */
#include "engine/iso_date.h"

#include <charconv>
#include <ctime>

namespace panefit::isoDate {

namespace {

bool readInt(std::string_view s, std::size_t pos, std::size_t len, int& out)
{
    if (pos + len > s.size())
        return false;
    // from_chars alone would accept a minus sign, so "-1" would pass as a two-character field.
    for (std::size_t i = pos; i < pos + len; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    auto [p, ec] = std::from_chars(s.data() + pos, s.data() + pos + len, out);
    return ec == std::errc{} && p == s.data() + pos + len;
}

void put(std::string& out, int value, int width)
{
    char buf[8];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    // The width is a minimum: 7 at width 2 gives "07", while a longer number is kept whole.
    for (int pad = width - static_cast<int>(p - buf); pad > 0; --pad)
        out.push_back('0');
    out.append(buf, p);
}

} // namespace

std::string format(WallTime t)
{
    // Floor rather than truncation matters before 1970: half a second before the epoch gives -1,
    // hence 23:59:59.
    auto secs = std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
    std::time_t tt = static_cast<std::time_t>(secs);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    std::string out;
    out.reserve(20);
    put(out, tm.tm_year + 1900, 4);
    out.push_back('-');
    put(out, tm.tm_mon + 1, 2);
    out.push_back('-');
    put(out, tm.tm_mday, 2);
    out.push_back('T');
    put(out, tm.tm_hour, 2);
    out.push_back(':');
    put(out, tm.tm_min, 2);
    out.push_back(':');
    put(out, tm.tm_sec, 2);
    out.push_back('Z');
    return out;
}

std::optional<WallTime> parse(std::string_view s)
{
    int year, month, day, hour, minute, second;
    // Twenty is 19 characters of date and time plus at least one for the zone, so the fixed
    // indexes below stay in bounds.
    if (s.size() < 20 || !readInt(s, 0, 4, year) || s[4] != '-' || !readInt(s, 5, 2, month) || s[7] != '-'
        || !readInt(s, 8, 2, day) || (s[10] != 'T' && s[10] != 't') || !readInt(s, 11, 2, hour) || s[13] != ':'
        || !readInt(s, 14, 2, minute) || s[16] != ':' || !readInt(s, 17, 2, second))
        return std::nullopt;
    std::size_t pos = 19;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        std::size_t digits = 0;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9')
            ++pos, ++digits;
        // The fraction's digits are checked but dropped; a point without digits is refused.
        if (digits == 0)
            return std::nullopt;
    }
    int offsetSeconds = 0;
    if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
        ++pos;
    } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        int sign = s[pos] == '-' ? -1 : 1;
        int oh, om;
        if (!readInt(s, pos + 1, 2, oh))
            return std::nullopt;
        // With or without the colon, the minutes are the next two digits.
        std::size_t mpos = pos + 3;
        if (mpos < s.size() && s[mpos] == ':')
            ++mpos;
        if (!readInt(s, mpos, 2, om) || oh > 23 || om > 59)
            return std::nullopt;
        offsetSeconds = sign * (oh * 3600 + om * 60);
        pos = mpos + 2;
    } else {
        return std::nullopt;
    }
    if (pos != s.size())
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    static constexpr int daysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > daysIn[month - 1] + (month == 2 && leap ? 1 : 0))
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Local time minus its offset is UTC: 09:00 at +02:00 becomes 07:00. A second of 60 rolls into
    // the next minute.
    const long long t = static_cast<long long>(timegm(&tm)) - offsetSeconds;
    // A WallTime counts nanoseconds in 64 bits: about the years 1678 to 2262. A date beyond
    // that is unreadable, not a wrapped-around moment.
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    if (t < duration_cast<seconds>(WallTime::duration::min()).count()
        || t > duration_cast<seconds>(WallTime::duration::max()).count())
        return std::nullopt;
    return WallTime{seconds{t}};
}

} // namespace panefit::isoDate
