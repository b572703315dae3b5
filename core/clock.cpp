/*
 * Turns civil dates into counts of seconds and back by integer arithmetic, and builds on that a
 * clock that runs on from a fixed start. The Clock's start is local wall time counted as if it
 * were UTC, so civil_from_seconds gives local time back with no zone lookup. Only utc_from_local
 * and a Clock made without a start ask the C library about the time zone.
 */
#include "core/clock.h"

#include <cstdio>

namespace core {

namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted to round down: -1 gives era
    // -1, not 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 1970-01-01 has era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 - 719468 is 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

CivilTime civil_from_seconds(std::int64_t secs) {
    std::int64_t z = secs / 86400;
    std::int64_t rem = secs % 86400;
    // Times before 1970 leave a negative remainder: -1 becomes day -1 at 86399 s, which is
    // 23:59:59.
    if (rem < 0) {
        rem += 86400;
        --z;
    }
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days. For the era's last day, 146096, they give 145999 /
    // 365 = 399; without the last term it would be year 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    CivilTime t{};
    t.year = static_cast<int>(y + (m <= 2));
    t.month = static_cast<int>(m);
    t.day = static_cast<int>(d);
    t.hour = static_cast<int>(rem / 3600);
    t.minute = static_cast<int>(rem / 60 % 60);
    t.second = static_cast<int>(rem % 60);
    return t;
}

}  // namespace

std::optional<CivilTime> parse_clock(const std::string& text) {
    CivilTime t{};
    char tail = 0;
    // The %c catches anything after the seconds: trailing text makes the result 7, a missing field
    // makes it less than 6.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second,
                    &tail) != 6)
        return std::nullopt;
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes kDays.
    if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > kDays[t.month - 1] || t.hour > 23 ||
        t.hour < 0 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59)
        return std::nullopt;
    // Round trip rejects 29 February of a common year.
    const auto back = civil_from_seconds(
        days_from_civil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) * 86400);
    // 2023-02-29 comes back as 1 March, and 1 is not 29.
    if (back.day != t.day) return std::nullopt;
    return t;
}

std::string asctime_text(const CivilTime& t) {
    static constexpr const char* kDay[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonth[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::int64_t days = days_from_civil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
    // The remainder may be negative, hence the added 7: day -1 gives 10 % 7 = 3, a Wednesday.
    const auto weekday = static_cast<int>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
    char buf[64];
    // Unlike the C library's asctime, the day is padded with a zero; the closing line end is kept.
    std::snprintf(buf, sizeof buf, "%s %s %02d %02d:%02d:%02d %4d\n", kDay[weekday], kMonth[(t.month - 1) % 12],
                  t.day % 100, t.hour % 100, t.minute % 100, t.second % 100, t.year % 100000);
    return buf;
}

// When the C library cannot convert the time, the local time is returned unchanged, with no sign
// of it to the caller.
CivilTime utc_from_local(const CivilTime& local) {
    std::tm lt{};
    lt.tm_year = local.year - 1900;
    lt.tm_mon = local.month - 1;
    lt.tm_mday = local.day;
    lt.tm_hour = local.hour;
    lt.tm_min = local.minute;
    lt.tm_sec = local.second;
    lt.tm_isdst = -1;  // the C library decides whether summer time applies
    const std::time_t t = std::mktime(&lt);
    std::tm utc{};
    if (t == static_cast<std::time_t>(-1)) return local;
    if (!gmtime_r(&t, &utc)) return local;
    return CivilTime{utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec};
}

Clock::Clock(std::optional<CivilTime> start) {
    if (start) {
        start_epoch_ = static_cast<std::time_t>(
            days_from_civil(start->year, static_cast<unsigned>(start->month), static_cast<unsigned>(start->day)) *
                86400 +
            start->hour * 3600 + start->minute * 60 + start->second);
    } else {
        const std::time_t now = std::time(nullptr);
        std::tm lt{};
        localtime_r(&now, &lt);
        start_epoch_ = static_cast<std::time_t>(days_from_civil(lt.tm_year + 1900, static_cast<unsigned>(lt.tm_mon + 1),
                                                                static_cast<unsigned>(lt.tm_mday)) *
                                                    86400 +
                                                lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec);
    }
}

// Milliseconds are cut, so 1999 counts as 1 s. The zone offset stays that of the start, whatever
// summer time does meanwhile.
CivilTime Clock::local_time(std::uint64_t elapsed_ms) const {
    return civil_from_seconds(static_cast<std::int64_t>(start_epoch_) + static_cast<std::int64_t>(elapsed_ms / 1000));
}

}  // namespace core
