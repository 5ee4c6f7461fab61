/*
 * Gives the current day as text, from the process-wide fixed date while one is set and otherwise
 * from the system clock in UTC.
 */
#include "state/DailyDate.h"

#include <cassert>
#include <chrono>
#include <ctime>

#include <fmt/format.h>

std::string DailyDate::today() {
    if (!fixed_.empty()) return fixed_;
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // tm_year counts from 1900 and tm_mon from 0, so 124, 1 and 5 become "2024-02-05".
    return fmt::format("{:04}-{:02}-{:02}", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
}

void DailyDate::fix(std::string date) {
    assert((date.empty() || isDate(date)) && "DailyDate::fix takes a date checked with isDate, or empty");
    fixed_ = std::move(date);
}

bool DailyDate::isDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    auto number = [&](std::size_t from, std::size_t length) {
        int value = 0;
        for (std::size_t i = from; i < from + length; ++i) {
            if (text[i] < '0' || text[i] > '9') return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    // The -1 that number gives for a non-digit fails here too, before the casts to unsigned.
    if (year < 1970 || month < 1 || day < 1) return false;
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // Knows month lengths and leap years: "2024-02-29" passes, "2023-02-29" does not.
    return date.ok();
}
