#pragma once
// Which day's boards are dealt: today's UTC date, or the date the command line fixed
// (`--date YYYY-MM-DD`), so that tests and two devices can deal the same day at will.

#include <string>
#include <string_view>

class DailyDate {
public:
    DailyDate() = delete;

    /// "YYYY-MM-DD": the fixed date, or else today's in UTC.
    static std::string today();
    /// Deal the boards of `date` from now on; empty goes back to the clock. The date must
    /// pass isDate.
    static void fix(std::string date);
    /// A real calendar date written "YYYY-MM-DD" (years 1970-9999).
    static bool isDate(std::string_view text);

private:
    static inline std::string fixed_;
};
