// Go's time: instants with a wall clock reading (and a monotonic one from Now), durations
// printed and parsed as Go does ("10m0s", "1.5s"), and layouts written as the reference
// time "Mon Jan 2 15:04:05 MST 2006". Locations are UTC, fixed offsets and Local (the C
// library's zone rules).
#pragma once

#include "golib/errors/errors.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace golib::time {

class Duration {
public:
  constexpr Duration() = default;
  constexpr explicit Duration(int64_t ns) : ns_(ns) {}
  static constexpr std::string_view GoType = "time.Duration";

  constexpr int64_t Nanoseconds() const { return ns_; }
  constexpr int64_t Microseconds() const { return ns_ / 1000; }
  constexpr int64_t Milliseconds() const { return ns_ / 1000000; }
  double Seconds() const;
  double Minutes() const;
  double Hours() const;
  std::string String() const;
  int64_t Underlying() const { return ns_; }
  Duration Truncate(Duration m) const;
  Duration Round(Duration m) const;
  Duration Abs() const;

  friend constexpr bool operator==(Duration a, Duration b) { return a.ns_ == b.ns_; }
  friend constexpr auto operator<=>(Duration a, Duration b) { return a.ns_ <=> b.ns_; }
  friend constexpr Duration operator+(Duration a, Duration b) { return Duration(a.ns_ + b.ns_); }
  friend constexpr Duration operator-(Duration a, Duration b) { return Duration(a.ns_ - b.ns_); }
  friend constexpr Duration operator*(Duration a, int64_t k) { return Duration(a.ns_ * k); }
  friend constexpr Duration operator*(int64_t k, Duration a) { return Duration(a.ns_ * k); }
  friend constexpr int64_t operator/(Duration a, Duration b) { return a.ns_ / b.ns_; }
  friend constexpr Duration operator/(Duration a, int64_t k) { return Duration(a.ns_ / k); }
  constexpr Duration operator-() const { return Duration(-ns_); }

private:
  int64_t ns_ = 0;
};

inline constexpr Duration Nanosecond{1};
inline constexpr Duration Microsecond{1000};
inline constexpr Duration Millisecond{1000000};
inline constexpr Duration Second{1000000000};
inline constexpr Duration Minute{60 * Second.Nanoseconds()};
inline constexpr Duration Hour{60 * Minute.Nanoseconds()};

// "time: invalid duration \"x\"", "time: missing unit in duration ...",
// "time: unknown unit \"x\" in duration ...".
Result<Duration> ParseDuration(std::string_view s);

// A zone: UTC (the null location), a fixed offset, or the process's local zone.
struct Location {
  std::string name;
  int offset = 0; // seconds east of UTC, for fixed zones
  bool local = false;
};
extern const Location* const UTC;
extern const Location* const Local;
const Location* FixedZone(std::string name, int offset);

enum class Month {
  January = 1,
  February,
  March,
  April,
  May,
  June,
  July,
  August,
  September,
  October,
  November,
  December
};
enum class Weekday { Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };
std::string_view MonthName(Month m);
std::string_view WeekdayName(Weekday d);

class Time {
public:
  static constexpr std::string_view GoType = "time.Time";
  Time() = default;

  int64_t Unix() const;
  int64_t UnixMilli() const;
  int64_t UnixMicro() const;
  int64_t UnixNano() const;
  int Nanosecond() const { return nsec_; }
  int Year() const;
  time::Month Month() const;
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;
  int YearDay() const;
  time::Weekday Weekday() const;
  // The zone's abbreviation and offset at this instant.
  std::pair<std::string, int> Zone() const;
  const time::Location* Location() const { return loc_ ? loc_ : time::UTC; }

  bool IsZero() const { return sec_ == 0 && nsec_ == 0; }
  bool Before(const Time& u) const;
  bool After(const Time& u) const;
  bool Equal(const Time& u) const;
  int Compare(const Time& u) const;
  Time Add(Duration d) const;
  // Uses the monotonic readings when both times have one.
  Duration Sub(const Time& u) const;
  Time AddDate(int years, int months, int days) const;
  Time UTC() const;
  Time Local() const;
  Time In(const time::Location* loc) const;
  Time Truncate(Duration d) const;
  Time Round(Duration d) const;

  std::string Format(std::string_view layout) const;
  void AppendFormat(std::string& out, std::string_view layout) const;
  // "2006-01-02 15:04:05.999999999 -0700 MST", with " m=+S.NNNNNNNNN" when monotonic.
  std::string String() const;

  // Internal representation, exposed for the package's own functions.
  int64_t sec_ = 0;  // seconds since January 1, year 1, 00:00:00 UTC
  int32_t nsec_ = 0; // [0, 999999999]
  bool has_mono_ = false;
  int64_t mono_ = 0; // monotonic nanoseconds since the process started
  const time::Location* loc_ = nullptr;
};

Time Now();
Time Unix(int64_t sec, int64_t nsec);
Time UnixMilli(int64_t msec);
Time Date(int year, Month month, int day, int hour, int min, int sec, int nsec,
          const Location* loc);
Duration Since(const Time& t);
Duration Until(const Time& t);

inline constexpr std::string_view Layout = "01/02 03:04:05PM '06 -0700";
inline constexpr std::string_view ANSIC = "Mon Jan _2 15:04:05 2006";
inline constexpr std::string_view UnixDate = "Mon Jan _2 15:04:05 MST 2006";
inline constexpr std::string_view RFC822 = "02 Jan 06 15:04 MST";
inline constexpr std::string_view RFC1123 = "Mon, 02 Jan 2006 15:04:05 MST";
inline constexpr std::string_view RFC1123Z = "Mon, 02 Jan 2006 15:04:05 -0700";
inline constexpr std::string_view RFC3339 = "2006-01-02T15:04:05Z07:00";
inline constexpr std::string_view RFC3339Nano = "2006-01-02T15:04:05.999999999Z07:00";
inline constexpr std::string_view Kitchen = "3:04PM";
inline constexpr std::string_view DateTime = "2006-01-02 15:04:05";
inline constexpr std::string_view DateOnly = "2006-01-02";
inline constexpr std::string_view TimeOnly = "15:04:05";

// `parsing time "V" as "L": cannot parse "REST" as "ELEM"` or `parsing time "V": message`.
class ParseError final : public ErrorValue {
public:
  ParseError(std::string layout, std::string value, std::string layout_elem, std::string value_elem,
             std::string message)
      : Layout(std::move(layout)), Value(std::move(value)), LayoutElem(std::move(layout_elem)),
        ValueElem(std::move(value_elem)), Message(std::move(message)) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "*time.ParseError"; }
  std::string Layout, Value, LayoutElem, ValueElem, Message;
};

// Parses value by layout; without a zone in the value the time is in UTC (Parse) or loc.
Result<Time> Parse(std::string_view layout, std::string_view value);
Result<Time> ParseInLocation(std::string_view layout, std::string_view value, const Location* loc);

} // namespace golib::time
