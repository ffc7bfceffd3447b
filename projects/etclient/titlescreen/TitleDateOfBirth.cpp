// The date of birth typed on the title screen: checked as a calendar date
// and turned into the day number the login block carries.
//
// The day is counted from the entered date itself (days between calendar
// dates), not from a local time's seconds: those put dates before 1970 and
// zones far from UTC on the neighbouring day. Local time only decides
// today's date for the 13-year limit.

#include "projects/etclient/titlescreen/TitleScreen.h"

#include "projects/etclient/Client.h"

#include <ctime>

namespace zun {

namespace {

// Days from 1 January 1970 to a date of the proleptic Gregorian calendar;
// days and months outside their range carry over as a calendar's
// normalisation does.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day)
{
    year += (month - 1) >= 0 ? (month - 1) / 12 : -((12 - month) / 12);
    month = ((month - 1) % 12 + 12) % 12 + 1;
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool IsLeapYear(int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int64_t DaysInMonth(int64_t year, int64_t month)
{
    static constexpr int64_t DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : DAYS[month - 1];
}

// The digits of fields [first, first + count) as a number; false when one
// is not a digit.
bool ReadNumber(int32_t first, int32_t count, int64_t& value)
{
    value = 0;
    for (int32_t i = first; i < first + count; ++i) {
        const vmk::string& field = TitleScreen::m_dobDigits[i];
        if (field.size() != 1 || field[0] < '0' || field[0] > '9') {
            return false;
        }
        value = value * 10 + (field[0] - '0');
    }
    return true;
}

} // namespace

int64_t TitleScreen::ParseDateOfBirth()
{
    for (const vmk::string& field : m_dobDigits) {
        if (field.empty()) {
            return DATE_EMPTY;
        }
    }
    int64_t day = 0;
    int64_t month = 0;
    int64_t year = 0;
    if (!ReadNumber(0, 2, day) || !ReadNumber(2, 2, month) || !ReadNumber(4, 4, year)) {
        return DATE_INVALID;
    }
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
        return DATE_INVALID;
    }
    return DaysFromCivil(year, month, day);
}

int32_t TitleScreen::DayNumberOfBirth(int64_t birthDay, int32_t todayYear, int32_t todayMonth, int32_t todayDay)
{
    // The start of the day after today's date 13 years ago.
    const int64_t limit = DaysFromCivil(int64_t(todayYear) - 13, todayMonth, todayDay) + 1;
    if (birthDay >= limit) {
        return UNDER_THIRTEEN;
    }
    return static_cast<int32_t>(birthDay - DaysFromCivil(2002, 2, 27));
}

bool TitleScreen::SubmitDateOfBirth(Client& client)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return SubmitDateOfBirthOn(client, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

bool TitleScreen::SubmitDateOfBirthOn(Client& client, int32_t todayYear, int32_t todayMonth, int32_t todayDay)
{
    const int64_t birthDay = ParseDateOfBirth();
    if (birthDay == DATE_EMPTY) {
        SetMessages("Date not valid.", "Please ensure all characters are populated.", "");
        return false;
    }
    if (birthDay == DATE_INVALID) {
        SetMessages("Date not valid.", "Please ensure date follows the format", " DD/MM/YYYY and is after 01/01/1900.");
        return false;
    }
    client.GetSession().SetDateOfBirth(DayNumberOfBirth(birthDay, todayYear, todayMonth, todayDay));
    client.GetSession().SetDateOfBirthPending(true);
    return true;
}

} // namespace zun
