// The time split of System::OS_Lib against the C library's gmtime_r: leap days, century
// rules, times before 1970 and the ends of the day.
#include "ada/rtl/os_lib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <random>

namespace {

namespace OS = System::OS_Lib;

// gmtime_r counts years from 1900 and months from 0, while Time_Parts holds the full year and
// months from 1: time 0 must give 1970 and month 1. A failed ASSERT_NE leaves only this function,
// so the caller's loop goes on.
void Expect_Same_As_C_Library(int64_t time) {
  const time_t seconds = static_cast<time_t>(time);
  struct tm parts {};
  ASSERT_NE(::gmtime_r(&seconds, &parts), nullptr) << time;
  const OS::Time_Parts p = OS::GM_Split(time);
  EXPECT_EQ(p.Year, parts.tm_year + 1900) << time;
  EXPECT_EQ(p.Month, parts.tm_mon + 1) << time;
  EXPECT_EQ(p.Day, parts.tm_mday) << time;
  EXPECT_EQ(p.Hour, parts.tm_hour) << time;
  EXPECT_EQ(p.Minute, parts.tm_min) << time;
  EXPECT_EQ(p.Second, parts.tm_sec) << time;
}

TEST(GM_Split, NotableTimes) {
  // -1 is the last second of 1969, which fails if the division into days rounds toward zero; 86399
  // and 86400 lie on either side of a midnight.
  for (int64_t t : {int64_t{0}, int64_t{-1}, int64_t{59}, int64_t{86399}, int64_t{86400},
                    int64_t{951782400},    // 2000-02-29
                    int64_t{951868800},    // 2000-03-01
                    int64_t{4107542400},   // 2100-03-01, no leap day before it
                    int64_t{-2208988800},  // 1900-01-01
                    int64_t{-62135596800}, // 0001-01-01
                    int64_t{253402300799}, // 9999-12-31 23:59:59
                    int64_t{1798761599}})  // 2026-12-31 23:59:59
    Expect_Same_As_C_Library(t);
}

TEST(GM_Split, SweepAgainstCLibrary) {
  // The fixed seed makes a failure repeatable. Both bounds are included.
  std::mt19937_64 random(124);
  std::uniform_int_distribution<int64_t> any(-62135596800, 253402300799);
  for (int j = 0; j < 20000; ++j)
    Expect_Same_As_C_Library(any(random));
}

} // namespace
