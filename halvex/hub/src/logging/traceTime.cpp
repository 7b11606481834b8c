/*
 * Turns the current system time into the local-time texts used by traces. localNow reads the clock
 * once and splits it into calendar fields and microseconds, and each of the three text functions
 * formats its own fresh reading.
 */
#include "halvex/hub/src/logging/traceTime.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace Corvane::trace {

namespace {

struct LocalTime {
    std::tm fields;
    long microseconds;
};

LocalTime localNow() {
    const auto now = std::chrono::system_clock::now();
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch());
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The value initialisation zeroes the fields that localtime_r does not set.
    LocalTime local{};
    if (!::localtime_r(&seconds, &local.fields))
        throw std::runtime_error("could not convert calendar time to local time");
    local.microseconds = static_cast<long>(sinceEpoch.count() % 1000000);
    // Before 1970 the remainder is negative: -1 becomes 999999, so the printed fraction never
    // carries a sign.
    if (local.microseconds < 0)
        local.microseconds += 1000000;
    return local;
}

} // namespace

std::string bannerTimeText() {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::tm t = localNow().fields;
    char text[48];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024-Jan.
    std::snprintf(text, sizeof text, "%04d-%s-%02d %02d:%02d:%02d", t.tm_year + 1900, kMonths[t.tm_mon % 12],
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

std::string timeOfDayText() {
    const LocalTime now = localNow();
    char text[32];
    // Padding to six digits keeps 127 microseconds as .000127 rather than .127.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%06ld", now.fields.tm_hour, now.fields.tm_min,
                  now.fields.tm_sec, now.microseconds);
    return text;
}

std::string fileNameTimeText() {
    const std::tm t = localNow().fields;
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

} // namespace Corvane::trace
