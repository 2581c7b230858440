// Instants, durations, clocks and zones.
#include "golib/time/time.h"
#include "golib/time/civil.h"

#include <cmath>
#include <ctime>
#include <mutex>
#include <vector>

namespace golib::time {

namespace {

constexpr int64_t unix_to_internal = 62135596800; // seconds from year 1 to 1970
constexpr int64_t seconds_per_day = 86400;

// Rounds toward negative infinity, where plain C++ division rounds toward zero. Dates before 1970
// depend on it: floor_div(-1, 86400) is -1, so the second before the epoch falls on day -1 and not
// on day 0.
int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

const Location local_location{"Local", 0, true};

int64_t process_start_mono() {
  static const int64_t start = [] {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  }();
  return start;
}

// Runs at load time so that monotonic readings count from the start of the process.
const int64_t mono_origin = process_start_mono();

} // namespace

const Location* const UTC = nullptr;
const Location* const Local = &local_location;

const Location* FixedZone(std::string name, int offset) {
  // Zones live as long as the process; equal ones are shared.
  static std::mutex mu;
  // Callers keep raw pointers to these zones. Each Location has its own heap allocation, so
  // growing the vector moves the owning pointers but not the zones.
  static std::vector<std::unique_ptr<Location>> zones;
  std::lock_guard<std::mutex> lock(mu);
  for (const auto& z : zones)
    if (z->name == name && z->offset == offset)
      return z.get();
  zones.push_back(std::make_unique<Location>(Location{std::move(name), offset, false}));
  return zones.back().get();
}

namespace detail {

// Counts days from 1970-01-01, negative before it. Years are taken to begin in March, which puts
// the leap day last, and are grouped into eras of 400 years, or 146097 days. For 1970-01-01, y
// becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0. The
// month must be 1 to 12 and d at least 1, since that part of the arithmetic is unsigned.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  int64_t era = floor_div(y, 400);
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int64_t* year, int* month, int* day) {
  z += 719468;
  int64_t era = floor_div(z, 146097);
  int64_t doe = z - era * 146097;
  // The corrections take out the leap days so that the division by 365 lands on the right year. On
  // the last day of an era, doe 146096, they give 146096 - 100 + 4 - 1 = 145999 and so year 399;
  // without the last term it would be 400.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, and five of them from March on span 153 days. Day 306 gives 1532
  // / 153 = 10, which maps back to January of the following civil year.
  int64_t mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = yoe + era * 400 + (*month <= 2);
}

// Gives the zone's abbreviation and its offset in seconds, positive when local time is ahead of
// UTC. A null loc means UTC. For the local zone the answer depends on the instant, because the C
// library applies the daylight saving rules in force then; if it can't convert the instant, UTC is
// used.
std::pair<std::string, int> zone_at(const Location* loc, int64_t unix) {
  if (!loc)
    return {"UTC", 0};
  if (!loc->local)
    return {loc->name, loc->offset};
  time_t t = static_cast<time_t>(unix);
  tm parts;
  if (!localtime_r(&t, &parts))
    return {"UTC", 0};
  return {parts.tm_zone ? parts.tm_zone : "", static_cast<int>(parts.tm_gmtoff)};
}

// Expects seconds since 1970 with the zone offset already added. Flooring keeps rem within 0 to
// 86399 for negative input too: -1 gives day -1 and rem 86399, which is 23:59:59 on 1969-12-31.
civil civil_at(int64_t local) {
  int64_t days = floor_div(local, seconds_per_day);
  int64_t rem = local - days * seconds_per_day;
  civil c;
  civil_from_days(days, &c.year, &c.month, &c.day);
  c.hour = static_cast<int>(rem / 3600);
  c.minute = static_cast<int>(rem / 60 % 60);
  c.second = static_cast<int>(rem % 60);
  c.yday = static_cast<int>(days - days_from_civil(c.year, 1, 1)) + 1;
  // The remainder of a negative number is negative or zero in C++, hence the second step. Day -5
  // gives -1, then 6, a Saturday.
  c.wday = static_cast<int>(((days + 4) % 7 + 7) % 7); // 1970-01-01 was a Thursday
  return c;
}

} // namespace detail

using detail::civil_from_days;
using detail::days_from_civil;
using detail::zone_at;

namespace {

// sec_ counts from year 1, while the zone lookup and civil_at count from 1970, so the shift comes
// first. The offset is looked up with the true instant and then added to get local seconds.
detail::civil civil_of(const Time& t) {
  int64_t unix = t.sec_ - unix_to_internal;
  return detail::civil_at(unix + zone_at(t.loc_, unix).second);
}

} // namespace

std::string_view MonthName(Month m) {
  static constexpr std::string_view names[] = {"January",   "February", "March",    "April",
                                               "May",       "June",     "July",     "August",
                                               "September", "October",  "November", "December"};
  int i = static_cast<int>(m);
  return i >= 1 && i <= 12 ? names[i - 1] : "%!Month()";
}

std::string_view WeekdayName(Weekday d) {
  static constexpr std::string_view names[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                               "Thursday", "Friday", "Saturday"};
  int i = static_cast<int>(d);
  return i >= 0 && i <= 6 ? names[i] : "%!Weekday()";
}

int64_t Time::Unix() const {
  return sec_ - unix_to_internal;
}
int64_t Time::UnixMilli() const {
  // nsec_ counts forward from sec_ before 1970 as well. Half a second before the epoch is stored
  // as Unix second -1 plus 500000000 ns, giving -1000 + 500 = -500.
  return Unix() * 1000 + nsec_ / 1000000;
}
int64_t Time::UnixMicro() const {
  return Unix() * 1000000 + nsec_ / 1000;
}
// The result fits in 64 bits only for instants from about the year 1678 to 2262.
int64_t Time::UnixNano() const {
  return Unix() * 1000000000 + nsec_;
}
int Time::Year() const {
  return static_cast<int>(civil_of(*this).year);
}
Month Time::Month() const {
  // The qualified name is needed because the method Month hides the type of that name inside the
  // class; Weekday, Local and Location are qualified in this class for the same kind of reason.
  return static_cast<time::Month>(civil_of(*this).month);
}
int Time::Day() const {
  return civil_of(*this).day;
}
int Time::Hour() const {
  return civil_of(*this).hour;
}
int Time::Minute() const {
  return civil_of(*this).minute;
}
int Time::Second() const {
  return civil_of(*this).second;
}
int Time::YearDay() const {
  return civil_of(*this).yday;
}
Weekday Time::Weekday() const {
  return static_cast<time::Weekday>(civil_of(*this).wday);
}
std::pair<std::string, int> Time::Zone() const {
  return zone_at(loc_, Unix());
}

int Time::Compare(const Time& u) const {
  // When both times carry a monotonic reading, the wall clock is ignored, so setting the system
  // clock between two readings doesn't change their order. Otherwise the wall instants decide. The
  // zone plays no part, so Equal holds for one instant seen in two zones.
  if (has_mono_ && u.has_mono_)
    return mono_ < u.mono_ ? -1 : mono_ > u.mono_ ? 1 : 0;
  if (sec_ != u.sec_)
    return sec_ < u.sec_ ? -1 : 1;
  return nsec_ < u.nsec_ ? -1 : nsec_ > u.nsec_ ? 1 : 0;
}
bool Time::Before(const Time& u) const {
  return Compare(u) < 0;
}
bool Time::After(const Time& u) const {
  return Compare(u) > 0;
}
bool Time::Equal(const Time& u) const {
  return Compare(u) == 0;
}

Time Time::Add(Duration d) const {
  Time t = *this;
  int64_t ns = d.Nanoseconds();
  t.sec_ += ns / 1000000000;
  // The remainder takes the sign of ns, so the sum lies above -1000000000 and below 2000000000 and
  // a single carry or borrow is enough. Adding -500 ms to nsec_ 200000000 gives -300000000, which
  // becomes 700000000 with one second borrowed.
  int64_t nsec = t.nsec_ + ns % 1000000000;
  if (nsec >= 1000000000) {
    ++t.sec_;
    nsec -= 1000000000;
  } else if (nsec < 0) {
    --t.sec_;
    nsec += 1000000000;
  }
  t.nsec_ = static_cast<int32_t>(nsec);
  // The monotonic reading moves along with the wall time, so Sub and Compare against other
  // readings see the shift.
  if (t.has_mono_)
    t.mono_ += ns;
  return t;
}

Duration Time::Sub(const Time& u) const {
  if (has_mono_ && u.has_mono_)
    return Duration(mono_ - u.mono_);
  // Saturates at the extremes, as Go's does.
  __int128 d = static_cast<__int128>(sec_ - u.sec_) * 1000000000 + (nsec_ - u.nsec_);
  if (d > INT64_MAX)
    return Duration(INT64_MAX);
  if (d < INT64_MIN)
    return Duration(INT64_MIN);
  return Duration(static_cast<int64_t>(d));
}

// Months and days may run out of range here; Date carries them over. January 31 plus one month
// asks for February 31, which becomes March 3, or March 2 in a leap year.
Time Time::AddDate(int years, int months, int days) const {
  detail::civil c = civil_of(*this);
  return Date(static_cast<int>(c.year) + years, static_cast<time::Month>(c.month + months),
              c.day + days, c.hour, c.minute, c.second, nsec_, loc_);
}

Time Time::UTC() const {
  Time t = *this;
  t.loc_ = nullptr;
  return t;
}
Time Time::Local() const {
  return In(time::Local);
}
Time Time::In(const time::Location* loc) const {
  Time t = *this;
  t.loc_ = loc;
  return t;
}

// Multiples of d are counted from the start of year 1 in UTC, not from local midnight, so
// truncating to 24 hours gives midnight UTC whatever the zone.
Time Time::Truncate(Duration d) const {
  if (d.Nanoseconds() <= 0)
    return *this;
  __int128 ns = static_cast<__int128>(sec_) * 1000000000 + nsec_;
  int64_t r = static_cast<int64_t>(ns % d.Nanoseconds());
  Time t = Add(Duration(-r));
  // Without the monotonic reading, later comparisons and differences go by the truncated wall
  // time.
  t.has_mono_ = false;
  return t;
}

Time Time::Round(Duration d) const {
  if (d.Nanoseconds() <= 0)
    return *this;
  __int128 ns = static_cast<__int128>(sec_) * 1000000000 + nsec_;
  int64_t r = static_cast<int64_t>(ns % d.Nanoseconds());
  // A remainder of exactly half goes up: 1.5 s rounded to 1 s leaves r at 500000000, twice that is
  // not below d, and the result is 2 s.
  Time t = r + r < d.Nanoseconds() ? Add(Duration(-r)) : Add(Duration(d.Nanoseconds() - r));
  t.has_mono_ = false;
  return t;
}

Time Now() {
  timespec wall, mono;
  clock_gettime(CLOCK_REALTIME, &wall);
  clock_gettime(CLOCK_MONOTONIC, &mono);
  Time t = Unix(wall.tv_sec, wall.tv_nsec);
  t.loc_ = Local;
  t.has_mono_ = true;
  t.mono_ = static_cast<int64_t>(mono.tv_sec) * 1000000000 + mono.tv_nsec - mono_origin;
  return t;
}

Time Unix(int64_t sec, int64_t nsec) {
  // Keeps nsec_ within 0 to 999999999, which Compare and Add rely on. Unix(0, -1) becomes second
  // -1 with 999999999 ns.
  if (nsec < 0 || nsec >= 1000000000) {
    int64_t n = floor_div(nsec, 1000000000);
    sec += n;
    nsec -= n * 1000000000;
  }
  Time t;
  t.sec_ = sec + unix_to_internal;
  t.nsec_ = static_cast<int32_t>(nsec);
  t.loc_ = Local;
  return t;
}

Time UnixMilli(int64_t msec) {
  return Unix(floor_div(msec, 1000), (msec - floor_div(msec, 1000) * 1000) * 1000000);
}

Time Date(int year, Month month, int day, int hour, int min, int sec, int nsec,
          const Location* loc) {
  // Months out of range carry into the year. Month 14 of 2023 gives m0 13, then year 2024 and m0
  // 1, February; month 0 gives December of the year before.
  int64_t m0 = static_cast<int64_t>(month) - 1;
  int64_t y = year + floor_div(m0, 12);
  m0 -= floor_div(m0, 12) * 12;
  int64_t total =
      (days_from_civil(y, static_cast<unsigned>(m0 + 1), 1) + day - 1) * seconds_per_day +
      static_cast<int64_t>(hour) * 3600 + static_cast<int64_t>(min) * 60 + sec;
  int64_t ns = nsec;
  total += floor_div(ns, 1000000000);
  ns -= floor_div(ns, 1000000000) * 1000000000;
  // The offset of the zone at that local time: look it up at the guess and once more.
  int offset = zone_at(loc, total).second;
  // The first lookup treats local time as if it were UTC and can land on the wrong side of a clock
  // change. Say the offset goes from -5 h to -4 h at 07:00 UTC: for local 04:00 the first lookup
  // sees 04:00 UTC and finds -5 h, the second sees 09:00 UTC and finds -4 h, giving 08:00 UTC.
  int offset2 = zone_at(loc, total - offset).second;
  if (offset2 != offset)
    offset = offset2;
  Time t;
  t.sec_ = total - offset + unix_to_internal;
  t.nsec_ = static_cast<int32_t>(ns);
  t.loc_ = loc;
  return t;
}

Duration Since(const Time& t) {
  return Now().Sub(t);
}
Duration Until(const Time& t) {
  return t.Sub(Now());
}

double Duration::Seconds() const {
  // Whole seconds and the rest are converted apart, since a large nanosecond count has more digits
  // than a double can hold.
  int64_t sec = ns_ / 1000000000, nsec = ns_ % 1000000000;
  return static_cast<double>(sec) + static_cast<double>(nsec) / 1e9;
}
double Duration::Minutes() const {
  int64_t m = ns_ / Minute.ns_, nsec = ns_ % Minute.ns_;
  return static_cast<double>(m) + static_cast<double>(nsec) / (60 * 1e9);
}
double Duration::Hours() const {
  int64_t h = ns_ / Hour.ns_, nsec = ns_ % Hour.ns_;
  return static_cast<double>(h) + static_cast<double>(nsec) / (60 * 60 * 1e9);
}

Duration Duration::Truncate(Duration m) const {
  if (m.ns_ <= 0)
    return *this;
  // Rounds toward zero, as the remainder has the sign of ns_: -1.7 s truncated to 1 s is -1 s.
  return Duration(ns_ - ns_ % m.ns_);
}

// Rounds to the nearest multiple of m, with halves going away from zero: 1.5 s to 1 s gives 2 s,
// and -1.5 s gives -2 s.
Duration Duration::Round(Duration m) const {
  if (m.ns_ <= 0)
    return *this;
  int64_t r = ns_ % m.ns_;
  if (ns_ < 0) {
    r = -r;
    if (r + r < m.ns_)
      return Duration(ns_ + r);
    if (int64_t d = ns_ - m.ns_ + r; d < ns_)
      return Duration(d);
    return Duration(INT64_MIN);
  }
  if (r + r < m.ns_)
    return Duration(ns_ - r);
  if (int64_t d = ns_ + m.ns_ - r; d > ns_)
    return Duration(d);
  return Duration(INT64_MAX);
}

Duration Duration::Abs() const {
  if (ns_ >= 0)
    return *this;
  // The smallest value has no positive counterpart in 64 bits, so the result is one nanosecond
  // short.
  if (ns_ == INT64_MIN)
    return Duration(INT64_MAX);
  return Duration(-ns_);
}

namespace {

// Writes the fraction v/10^prec into the end of buf, without trailing zeros, and without
// the point when the fraction is zero; returns the new start and v/10^prec.
size_t fmt_frac(char* buf, size_t w, uint64_t v, int prec, uint64_t* rest) {
  // Digits come from the low end, and print stays false until the first nonzero one, which drops
  // the trailing zeros. With v 1500000 and prec 6 this writes ".5" and leaves 1 in rest.
  bool print = false;
  for (int i = 0; i < prec; ++i) {
    int digit = static_cast<int>(v % 10);
    print = print || digit != 0;
    if (print)
      buf[--w] = static_cast<char>('0' + digit);
    v /= 10;
  }
  if (print)
    buf[--w] = '.';
  *rest = v;
  return w;
}

size_t fmt_int(char* buf, size_t w, uint64_t v) {
  if (v == 0) {
    buf[--w] = '0';
    return w;
  }
  while (v > 0) {
    buf[--w] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return w;
}

} // namespace

// Fills buf from the right, so units are written before their numbers and the sign last. The
// longest result, "-2562047h47m16.854775808s", takes 25 of the 32 bytes.
std::string Duration::String() const {
  char buf[32];
  size_t w = sizeof buf;
  uint64_t u = static_cast<uint64_t>(ns_);
  bool neg = ns_ < 0;
  if (neg)
    u = -u;
  if (u < 1000000000) {
    int prec = 0;
    buf[--w] = 's';
    if (u == 0)
      return "0s";
    if (u < 1000) {
      buf[--w] = 'n';
    } else if (u < 1000000) {
      prec = 3;
      buf[--w] = '\xB5';
      buf[--w] = '\xC2'; // µ, U+00B5
    } else {
      prec = 6;
      buf[--w] = 'm';
    }
    w = fmt_frac(buf, w, u, prec, &u);
    w = fmt_int(buf, w, u);
  } else {
    buf[--w] = 's';
    w = fmt_frac(buf, w, u, 9, &u);
    // From here u counts whole seconds. Larger units appear only when reached, but the smaller
    // ones are then kept even at zero: 90 s is "1m30s" and one hour is "1h0m0s".
    w = fmt_int(buf, w, u % 60);
    u /= 60;
    if (u > 0) {
      buf[--w] = 'm';
      w = fmt_int(buf, w, u % 60);
      u /= 60;
      if (u > 0) {
        buf[--w] = 'h';
        w = fmt_int(buf, w, u);
      }
    }
  }
  if (neg)
    buf[--w] = '-';
  return std::string(buf + w, sizeof buf - w);
}

namespace detail {

// Works byte by byte, so a character outside ASCII comes out as several escapes: µ becomes
// \xc2\xb5.
std::string quote(std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80 || c < ' ') {
      out += "\\x";
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 0xF]);
    } else {
      if (c == '"' || c == '\\')
        out.push_back('\\');
      out.push_back(ch);
    }
  }
  out.push_back('"');
  return out;
}

} // namespace detail

Result<Duration> ParseDuration(std::string_view s) {
  std::string_view orig = s;
  auto invalid = [&] {
    return Result<Duration>{Duration(),
                            errors::New("time: invalid duration " + detail::quote(orig))};
  };
  // The magnitude is gathered unsigned up to 2^63, which is valid only with a minus sign; the end
  // of the function rejects it for positive input.
  constexpr uint64_t limit = uint64_t{1} << 63;
  uint64_t d = 0;
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s == "0")
    return {Duration(), nullptr};
  if (s.empty())
    return invalid();
  while (!s.empty()) {
    if (!(s[0] == '.' || (s[0] >= '0' && s[0] <= '9')))
      return invalid();
    uint64_t v = 0, f = 0;
    double scale = 1;
    size_t i = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      // Tested before multiplying, so v * 10 plus a digit can't wrap around 64 bits.
      if (v > limit / 10)
        return invalid();
      v = v * 10 + static_cast<uint64_t>(s[i] - '0');
      if (v > limit)
        return invalid();
    }
    bool pre = i > 0;
    s.remove_prefix(i);
    bool post = false;
    if (!s.empty() && s[0] == '.') {
      s.remove_prefix(1);
      bool overflow = false;
      for (i = 0; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        // Digits that no longer fit are read but ignored, and scale stops growing with them, so a
        // very long fraction loses precision instead of failing.
        if (overflow)
          continue;
        if (f > (limit - 1) / 10) {
          overflow = true;
          continue;
        }
        uint64_t y = f * 10 + static_cast<uint64_t>(s[i] - '0');
        if (y > limit) {
          overflow = true;
          continue;
        }
        f = y;
        scale *= 10;
      }
      post = i > 0;
      s.remove_prefix(i);
    }
    // "1.s" and ".5s" are accepted, but a point with no digit on either side is not.
    if (!pre && !post)
      return invalid();
    // The unit runs up to the next digit or point, which is how "1h30m" splits. A space becomes
    // part of the unit, so "1 h" fails as an unknown unit.
    for (i = 0; i < s.size() && !(s[i] == '.' || (s[i] >= '0' && s[i] <= '9')); ++i) {
    }
    if (i == 0)
      return {Duration(), errors::New("time: missing unit in duration " + detail::quote(orig))};
    std::string_view u = s.substr(0, i);
    s.remove_prefix(i);
    uint64_t unit;
    if (u == "ns")
      unit = 1;
    else if (u == "us" || u == "\xC2\xB5s" || u == "\xCE\xBCs")
      unit = 1000;
    else if (u == "ms")
      unit = 1000000;
    else if (u == "s")
      unit = 1000000000;
    else if (u == "m")
      unit = 60000000000;
    else if (u == "h")
      unit = 3600000000000;
    else
      return {Duration(), errors::New("time: unknown unit " + detail::quote(u) + " in duration " +
                                      detail::quote(orig))};
    if (v > limit / unit)
      return invalid();
    v *= unit;
    if (f > 0) {
      // For "1.5h", v is already 3600000000000, f is 5 and scale 10, so this adds 5 * 360000000000
      // for a total of 5400000000000. Fractions of a nanosecond are cut off.
      v += static_cast<uint64_t>(static_cast<double>(f) * (static_cast<double>(unit) / scale));
      if (v > limit)
        return invalid();
    }
    d += v;
    if (d > limit)
      return invalid();
  }
  // Negating while still unsigned lets a magnitude of 2^63 become INT64_MIN.
  if (neg)
    return {Duration(static_cast<int64_t>(-d)), nullptr};
  if (d > limit - 1)
    return invalid();
  return {Duration(static_cast<int64_t>(d)), nullptr};
}

} // namespace golib::time
