/*
 * Implements the optional viewing directions and the calendar time that describe a file, and holds
 * the destructors of the interfaces around them. Time::FromString moves one position through the
 * text with ReadNumber and Expect, fills a local Time, and hands it over only after the ranges are
 * checked.
 */
#include "platform/qvx/api/universe.h"

#include <charconv>
#include <cstdio>
#include <string_view>

namespace QVX {

// These destructors are the only virtual functions of their classes not defined inline, so
// compilers that use key functions emit the vtables here.
IUniverse::~IUniverse() = default;
FileQueryResult::~FileQueryResult() = default;
FileProperties::~FileProperties() = default;
IParameterUtility::~IParameterUtility() = default;

void ViewingData::SetUpVector(double x, double y, double z) {
    m_up = {x, y, z};
    // A flag records that a value was given, so a zero vector still counts as specified.
    m_hasUp = true;
}

void ViewingData::SetFrontVector(double x, double y, double z) {
    m_front = {x, y, z};
    m_hasFront = true;
}

IsValueSpecifiedEnum ViewingData::UpVector(double& x, double& y, double& z) const {
    // The outputs stay untouched when nothing was set, so a caller can preload defaults.
    if (!m_hasUp)
        return kValueNotSpecified;
    x = m_up.x, y = m_up.y, z = m_up.z;
    return kValueSpecified;
}

IsValueSpecifiedEnum ViewingData::FrontVector(double& x, double& y, double& z) const {
    if (!m_hasFront)
        return kValueNotSpecified;
    x = m_front.x, y = m_front.y, z = m_front.z;
    return kValueSpecified;
}

namespace {

// Reads exactly `digits` decimal digits at `pos`.
bool ReadNumber(std::string_view s, std::size_t& pos, std::size_t digits, int& value) {
    if (pos + digits > s.size())
        return false;
    // Checking the digits first keeps out a minus sign, which from_chars would accept, and makes
    // its result safe to ignore. On failure `pos` does not move.
    for (std::size_t i = pos; i < pos + digits; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    std::from_chars(s.data() + pos, s.data() + pos + digits, value);
    pos += digits;
    return true;
}

bool Expect(std::string_view s, std::size_t& pos, std::string_view any) {
    // `any` is a set of characters of which one must match.
    if (pos >= s.size() || any.find(s[pos]) == std::string_view::npos)
        return false;
    ++pos;
    return true;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap only when divisible by 400: 1900 has 28 days in February, 2000 has
    // 29. The month must be 1 to 12.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

} // namespace

bool Time::FromString(const UTF8String& text, Time& time) {
    const std::string_view s = text.ToStdString();
    std::size_t pos = 0;
    Time t;
    if (!ReadNumber(s, pos, 4, t.year) || !Expect(s, pos, "-/") || !ReadNumber(s, pos, 2, t.month) ||
        !Expect(s, pos, "-/") || !ReadNumber(s, pos, 2, t.day))
        return false;
    // Once anything follows the date, hour and minute are required; "2024-05-06T" fails. Missing
    // seconds stay 0.
    if (pos < s.size()) {
        if (!Expect(s, pos, "T ") || !ReadNumber(s, pos, 2, t.hour) || !Expect(s, pos, ":") ||
            !ReadNumber(s, pos, 2, t.minute))
            return false;
        if (pos < s.size() && (!Expect(s, pos, ":") || !ReadNumber(s, pos, 2, t.second)))
            return false;
        if (pos != s.size())
            return false;
    }
    // The month is tested before DaysInMonth uses it as an index. "2024-02-30" fails here because
    // 30 exceeds 29.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) || t.hour > 23 ||
        t.minute > 59 || t.second > 59)
        return false;
    time = t;
    return true;
}

UTF8String Time::ToString() const {
    char buffer[40];
    // The usual result has 19 characters. A default Time prints a zero month and day, which
    // FromString refuses.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute,
                  second);
    return buffer;
}

} // namespace QVX
