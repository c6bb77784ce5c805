/*
 * Turns time points into text with a local UTC offset and back, and reduces them to local dates
 * for comparison. Parsing walks one position through the text with digits and expect, builds the
 * time as if it were UTC, then subtracts the offset. The offset is part of the text, so a stored
 * time names the same instant after the device changes its time zone.
 */
#include "platform/calendar/round_trip_time.h"

#include <cstdio>
#include <ctime>

namespace sk {

namespace {

using namespace std::chrono;

long localOffsetSeconds(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

// Reads exactly n digits at pos.
bool digits(std::string_view s, std::size_t& pos, int n, int& out) {
    // `pos` moves only when all n digits match; `out` may hold a partial value after a failure.
    if (pos + static_cast<std::size_t>(n) > s.size()) return false;
    out = 0;
    for (int i = 0; i < n; ++i) {
        char c = s[pos + static_cast<std::size_t>(i)];
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    pos += static_cast<std::size_t>(n);
    return true;
}

bool expect(std::string_view s, std::size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

std::string formatRoundTrip(SystemTime t) {
    // floor rounds towards the past, so the fraction is never negative even before 1970: -0.25 s
    // splits into -1 s and 7500000 ticks.
    auto whole = floor<seconds>(t);
    std::time_t secs = system_clock::to_time_t(whole);
    long long ticks = duration_cast<nanoseconds>(t - whole).count() / 100;  // 100 ns units
    std::tm local{};
    localtime_r(&secs, &local);
    int off = static_cast<int>(local.tm_gmtoff / 60);  // minutes
    char sign = off < 0 ? '-' : '+';
    // The sign is printed separately, so hours and minutes are taken from the magnitude: -210
    // minutes becomes "-03:30".
    if (off < 0) off = -off;
    char date[96], frac[32], zone[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::snprintf(frac, sizeof frac, ".%07lld", ticks % 10000000);
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", sign, (off / 60) % 100, off % 60);
    return std::string(date) + frac + zone;
}

std::optional<SystemTime> parseRoundTrip(std::string_view s) {
    std::size_t p = 0;
    int y, mo, d, h, mi, sec;
    if (!digits(s, p, 4, y) || !expect(s, p, '-') || !digits(s, p, 2, mo) || !expect(s, p, '-') || !digits(s, p, 2, d) ||
        !expect(s, p, 'T') || !digits(s, p, 2, h) || !expect(s, p, ':') || !digits(s, p, 2, mi) || !expect(s, p, ':') ||
        !digits(s, p, 2, sec))
        return std::nullopt;
    year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // digits lets through values such as month 13, so ranges are checked here; ok() also rejects
    // days the month lacks, like 30 February.
    if (!date.ok() || h > 23 || mi > 59 || sec > 59) return std::nullopt;

    long long ticks = 0;  // 100 ns units
    if (p < s.size() && s[p] == '.') {
        ++p;
        int n = 0;
        while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
            // Digits past the seventh are consumed but dropped, as they are finer than one tick.
            if (n < 7) ticks = ticks * 10 + (s[p] - '0');
            ++n;
            ++p;
        }
        if (n == 0) return std::nullopt;
        // Pads short fractions to seven places: ".5" reads as 5, then six steps make it 5000000
        // ticks, half a second.
        for (int k = n; k < 7; ++k) ticks *= 10;
    }

    SystemTime asUtc = sys_days(date) + hours(h) + minutes(mi) + seconds(sec) +
                       duration_cast<system_clock::duration>(nanoseconds(ticks * 100));
    if (p == s.size()) {
        // No offset written: the text is local time.
        return asUtc - seconds(localOffsetSeconds(system_clock::to_time_t(asUtc)));
    }
    if (s[p] == 'Z' && p + 1 == s.size()) return asUtc;
    if (s[p] != '+' && s[p] != '-') return std::nullopt;
    int sign = s[p] == '-' ? -1 : 1;
    ++p;
    int oh, om;
    if (!digits(s, p, 2, oh) || !expect(s, p, ':') || !digits(s, p, 2, om) || p != s.size() || oh > 14 || om > 59)
        return std::nullopt;
    // Local time runs ahead of UTC for a positive offset, hence the subtraction: 10:28:03+01:00 is
    // 09:28:03 UTC.
    return asUtc - seconds(sign * (oh * 3600 + om * 60));
}

int localDateKey(SystemTime t) {
    std::time_t secs = system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&secs, &local);
    // 23 December 2026 gives 20260000 + 1200 + 23 = 20261223.
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

}  // namespace sk
