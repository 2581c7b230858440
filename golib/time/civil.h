// The time package's own helpers, shared by its clock and layout files: civil dates from
// day numbers and back, zone look-up, and the package's quoting.
#pragma once

#include "golib/time/time.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace golib::time::detail {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d);
void civil_from_days(int64_t z, int64_t* year, int* month, int* day);

// The zone name and offset of loc at the Unix second unix.
std::pair<std::string, int> zone_at(const Location* loc, int64_t unix);

// The fields of a local time given in seconds since 1970-01-01 00:00:00 of its zone.
struct civil {
  int64_t year;
  int month, day, hour, minute, second, yday, wday;
};
civil civil_at(int64_t local);

// Non-ASCII and control bytes as \x escapes.
std::string quote(std::string_view s);

} // namespace golib::time::detail
