// Layouts: formatting and parsing by the reference time "Mon Jan 2 15:04:05 MST 2006".
#include "golib/time/civil.h"
#include "golib/time/time.h"

#include <cstring>

namespace golib::time {

namespace {

// Times are written and read by walking a layout one element at a time. next_chunk splits a layout
// into literal text, one element and the rest, and both AppendFormat and ParseInLocation loop over
// it until no element is left. Formatting computes the local fields once and appends the text of
// each element. Parsing eats matching text from the front of the value and only collects fields;
// after the loop it settles the 12-hour clock, the day of the year, the day's range and the zone,
// in that order. Numeric zones share shape_of in both directions.
enum std_kind {
  std_none,
  std_long_month,           // "January"
  std_month,                // "Jan"
  std_num_month,            // "1"
  std_zero_month,           // "01"
  std_long_weekday,         // "Monday"
  std_weekday,              // "Mon"
  std_day,                  // "2"
  std_under_day,            // "_2"
  std_zero_day,             // "02"
  std_under_year_day,       // "__2"
  std_zero_year_day,        // "002"
  std_hour,                 // "15"
  std_hour12,               // "3"
  std_zero_hour12,          // "03"
  std_minute,               // "4"
  std_zero_minute,          // "04"
  std_second,               // "5"
  std_zero_second,          // "05"
  std_long_year,            // "2006"
  std_year,                 // "06"
  std_pm,                   // "PM"
  std_pm_lower,             // "pm"
  std_tz,                   // "MST"
  std_iso_tz,               // "Z0700"
  std_iso_seconds_tz,       // "Z070000"
  std_iso_short_tz,         // "Z07"
  std_iso_colon_tz,         // "Z07:00"
  std_iso_colon_seconds_tz, // "Z07:00:00"
  std_num_tz,               // "-0700"
  std_num_seconds_tz,       // "-070000"
  std_num_short_tz,         // "-07"
  std_num_colon_tz,         // "-07:00"
  std_num_colon_seconds_tz, // "-07:00:00"
  std_frac0,                // ".0", ".00", ... (fixed digits)
  std_frac9,                // ".9", ".99", ... (trailing zeros dropped)
};

// The views point into the layout given to next_chunk, so that text must outlive the chunk. With
// std_none, prefix holds all the remaining layout, and elem and suffix are empty.
struct chunk {
  std::string_view prefix;
  std_kind kind = std_none;
  int digits = 0; // fraction digits
  // Copied from the layout for output; parsing accepts a dot or a comma whichever one the layout
  // has.
  char separator = '.';
  std::string_view elem;   // the layout text of the element
  std::string_view suffix; // the rest of the layout
};

// The shape of a numeric zone element: "Z" for UTC (iso), colons, hours only, seconds.
struct tz_shape {
  // shape_of fills these by position, so reordering them means reordering its initialisers too.
  bool iso, colon, short_tz, seconds;
};

// For example, std_iso_colon_seconds_tz sets iso, colon and seconds, while std_num_tz sets nothing
// and so means a sign, two hour digits and two minute digits.
tz_shape shape_of(std_kind k) {
  return {k == std_iso_tz || k == std_iso_seconds_tz || k == std_iso_short_tz ||
              k == std_iso_colon_tz || k == std_iso_colon_seconds_tz,
          k == std_iso_colon_tz || k == std_num_colon_tz || k == std_iso_colon_seconds_tz ||
              k == std_num_colon_seconds_tz,
          k == std_iso_short_tz || k == std_num_short_tz,
          k == std_iso_seconds_tz || k == std_num_seconds_tz || k == std_iso_colon_seconds_tz ||
              k == std_num_colon_seconds_tz};
}

struct named_elem {
  std::string_view text;
  std_kind kind;
};

constexpr named_elem zone_elems[] = {
    {"-070000", std_num_seconds_tz},
    {"-07:00:00", std_num_colon_seconds_tz},
    {"-0700", std_num_tz},
    {"-07:00", std_num_colon_tz},
    {"-07", std_num_short_tz},
    {"Z070000", std_iso_seconds_tz},
    {"Z07:00:00", std_iso_colon_seconds_tz},
    {"Z0700", std_iso_tz},
    {"Z07:00", std_iso_colon_tz},
    {"Z07", std_iso_short_tz},
};

// Empty text gives false, so "Jan" at the very end of a layout still counts as an element.
bool starts_lower(std::string_view s) {
  return !s.empty() && s[0] >= 'a' && s[0] <= 'z';
}
// An index past the end gives false, so callers may probe ahead without checking the length.
bool is_digit_at(std::string_view s, size_t i) {
  return i < s.size() && s[i] >= '0' && s[i] <= '9';
}

// Finds the leftmost element. Text that only resembles one falls out of the switch and the scan
// moves on by one character, leaving it in the prefix.
chunk next_chunk(std::string_view layout) {
  auto make = [&](size_t i, size_t n, std_kind k) {
    chunk c;
    c.prefix = layout.substr(0, i);
    c.kind = k;
    c.elem = layout.substr(i, n);
    c.suffix = layout.substr(i + n);
    return c;
  };
  // substr shortens its result near the end of the layout, so a partial match there compares
  // unequal.
  auto at = [&](size_t i, std::string_view s) { return layout.substr(i, s.size()) == s; };
  for (size_t i = 0; i < layout.size(); ++i) {
    switch (layout[i]) {
    case 'J':
      if (at(i, "Jan")) {
        // The long name is tried before the short one. A lower-case letter after "Jan" makes it
        // part of a word, so "Janet" stays literal.
        if (at(i, "January"))
          return make(i, 7, std_long_month);
        if (!starts_lower(layout.substr(i + 3)))
          return make(i, 3, std_month);
      }
      break;
    case 'M':
      if (at(i, "Mon")) {
        if (at(i, "Monday"))
          return make(i, 6, std_long_weekday);
        if (!starts_lower(layout.substr(i + 3)))
          return make(i, 3, std_weekday);
      }
      if (at(i, "MST"))
        return make(i, 3, std_tz);
      break;
    case '0':
      // The second digit indexes the table: "01" is the month and "06" the year. "002" has a 0
      // there, so it gets past this test to the next one.
      if (i + 1 < layout.size() && layout[i + 1] >= '1' && layout[i + 1] <= '6') {
        static constexpr std_kind kinds[] = {std_zero_month,  std_zero_day,    std_zero_hour12,
                                             std_zero_minute, std_zero_second, std_year};
        return make(i, 2, kinds[layout[i + 1] - '1']);
      }
      if (at(i, "002"))
        return make(i, 3, std_zero_year_day);
      break;
    case '1':
      if (at(i, "15"))
        return make(i, 2, std_hour);
      // A lone 1 is an element wherever it stands: the layout "10" means the month followed by a
      // literal 0.
      return make(i, 1, std_num_month);
    case '2':
      if (at(i, "2006"))
        return make(i, 4, std_long_year);
      return make(i, 1, std_day);
    case '_':
      if (at(i, "_2")) {
        // In "_2006" the underscore is literal and the year starts after it, so the element begins
        // one character later. Without this test "_2" would take the first digit of the year.
        if (at(i + 1, "2006"))
          return make(i + 1, 4, std_long_year);
        return make(i, 2, std_under_day);
      }
      if (at(i, "__2"))
        return make(i, 3, std_under_year_day);
      break;
    case '3':
      return make(i, 1, std_hour12);
    case '4':
      return make(i, 1, std_minute);
    case '5':
      return make(i, 1, std_second);
    case 'P':
      if (at(i, "PM"))
        return make(i, 2, std_pm);
      break;
    case 'p':
      if (at(i, "pm"))
        return make(i, 2, std_pm_lower);
      break;
    case '-':
    case 'Z':
      // Longest first, so that "-0700" is not taken for "-07".
      for (const named_elem& z : zone_elems)
        if (at(i, z.text))
          return make(i, z.text.size(), z.kind);
      break;
    case '.':
    case ',':
      if (i + 1 < layout.size() && (layout[i + 1] == '0' || layout[i + 1] == '9')) {
        char ch = layout[i + 1];
        size_t j = i + 1;
        while (j < layout.size() && layout[j] == ch)
          ++j;
        // The run of equal digits must not be followed by another digit. In "15.04" the dot is
        // followed by 0 and then 4, so it stays literal and "04" is read as the minute.
        if (!is_digit_at(layout, j)) {
          chunk c = make(i, j - i, ch == '0' ? std_frac0 : std_frac9);
          // The separator is not counted: ".000" has 3 digits.
          c.digits = static_cast<int>(j - (i + 1));
          c.separator = layout[i];
          return c;
        }
      }
      break;
    }
  }
  chunk c;
  c.prefix = layout;
  return c;
}

// Pads with zeros to width digits, not counting the sign: -5 at width 2 gives "-05". Longer
// numbers are never cut, and width 0 means no padding.
void append_int(std::string& out, int64_t x, int width) {
  if (x < 0) {
    out.push_back('-');
    x = -x;
  }
  char buf[24];
  int n = 0;
  // Digits come out lowest first and are written back in reverse. Testing at the end of the loop
  // lets zero produce one digit.
  do {
    buf[n++] = static_cast<char>('0' + x % 10);
    x /= 10;
  } while (x);
  for (int k = n; k < width; ++k)
    out.push_back('0');
  while (n)
    out.push_back(buf[--n]);
}

// Cuts the fraction and never rounds it. With 120000000 nanoseconds, ".000" gives ".120" and
// ".999" gives ".12".
void append_nano(std::string& out, int nsec, const chunk& c) {
  char digits[9];
  int v = nsec;
  for (int i = 8; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  // Nanoseconds have nine digits, so a longer element in the layout adds nothing more.
  int n = c.digits > 9 ? 9 : c.digits;
  if (c.kind == std_frac9) {
    while (n > 0 && digits[n - 1] == '0')
      --n;
    // When only zeros were there, the separator is dropped as well.
    if (n == 0)
      return;
  }
  out.push_back(c.separator);
  out.append(digits, n);
}

std::string_view short_name(std::string_view s) {
  return s.substr(0, 3);
}

} // namespace

void Time::AppendFormat(std::string& out, std::string_view layout) const {
  auto [zone_name, offset] = Zone();
  // Adding the offset first makes civil_at return the wall clock fields of the zone, so every
  // element below is already local.
  detail::civil c0 = detail::civil_at(Unix() + offset);
  int64_t year = c0.year;
  int month = c0.month, day = c0.day, hour = c0.hour, minute = c0.minute, second = c0.second,
      yday = c0.yday, wday = c0.wday;
  // Each turn handles one element and goes on with the text after it, so literal text is copied
  // once and never scanned again.
  while (!layout.empty()) {
    chunk c = next_chunk(layout);
    out.append(c.prefix);
    if (c.kind == std_none)
      break;
    layout = c.suffix;
    switch (c.kind) {
    case std_year:
      // The remainder of a negative year is negative in C++, so 100 is added before the second
      // remainder: year -1 gives 99.
      append_int(out, (year % 100 + 100) % 100, 2);
      break;
    case std_long_year:
      // Year 33 is written "0033". Years above 9999 keep all their digits, though the same element
      // reads back just four.
      append_int(out, year, 4);
      break;
    case std_month:
      out.append(short_name(MonthName(static_cast<time::Month>(month))));
      break;
    case std_long_month:
      out.append(MonthName(static_cast<time::Month>(month)));
      break;
    case std_num_month:
      append_int(out, month, 0);
      break;
    case std_zero_month:
      append_int(out, month, 2);
      break;
    case std_weekday:
      out.append(short_name(WeekdayName(static_cast<time::Weekday>(wday))));
      break;
    case std_long_weekday:
      out.append(WeekdayName(static_cast<time::Weekday>(wday)));
      break;
    case std_day:
      append_int(out, day, 0);
      break;
    case std_under_day:
      if (day < 10)
        out.push_back(' ');
      append_int(out, day, 0);
      break;
    case std_zero_day:
      append_int(out, day, 2);
      break;
    case std_under_year_day:
      // Pads to three columns: day 7 gets two spaces, day 45 gets one and day 200 none.
      if (yday < 100)
        out.push_back(' ');
      if (yday < 10)
        out.push_back(' ');
      append_int(out, yday, 0);
      break;
    case std_zero_year_day:
      append_int(out, yday, 3);
      break;
    case std_hour:
      append_int(out, hour, 2);
      break;
    case std_hour12:
    case std_zero_hour12: {
      // Midnight and noon both give remainder 0 and are shown as 12; hour 13 becomes 1.
      int hr = hour % 12;
      if (hr == 0)
        hr = 12;
      append_int(out, hr, c.kind == std_zero_hour12 ? 2 : 0);
      break;
    }
    case std_minute:
      append_int(out, minute, 0);
      break;
    case std_zero_minute:
      append_int(out, minute, 2);
      break;
    case std_second:
      append_int(out, second, 0);
      break;
    case std_zero_second:
      append_int(out, second, 2);
      break;
    case std_pm:
      out += hour >= 12 ? "PM" : "AM";
      break;
    case std_pm_lower:
      out += hour >= 12 ? "pm" : "am";
      break;
    case std_iso_tz:
    case std_iso_seconds_tz:
    case std_iso_short_tz:
    case std_iso_colon_tz:
    case std_iso_colon_seconds_tz:
    case std_num_tz:
    case std_num_seconds_tz:
    case std_num_short_tz:
    case std_num_colon_tz:
    case std_num_colon_seconds_tz: {
      tz_shape z = shape_of(c.kind);
      // Only the iso kinds shorten a zero offset to "Z"; the others go on to write "+" and zeros.
      if (z.iso && offset == 0) {
        out.push_back('Z');
        break;
      }
      // Works in whole minutes: -19800 seconds is -330 minutes, written as "-", then 330 / 60 = 05
      // and 330 % 60 = 30. abs_offset is kept for the seconds, which this division drops.
      int zone = offset / 60;
      int abs_offset = offset;
      if (zone < 0) {
        out.push_back('-');
        zone = -zone;
        abs_offset = -abs_offset;
      } else {
        out.push_back('+');
      }
      append_int(out, zone / 60, 2);
      if (z.colon)
        out.push_back(':');
      if (!z.short_tz)
        append_int(out, zone % 60, 2);
      if (z.seconds) {
        if (z.colon)
          out.push_back(':');
        append_int(out, abs_offset % 60, 2);
      }
      break;
    }
    case std_tz:
      // A zone without a name is written as a sign with hours and minutes, so offset 19800 gives
      // "+0530".
      if (!zone_name.empty()) {
        out += zone_name;
        break;
      } else {
        int zone = offset / 60;
        if (zone < 0) {
          out.push_back('-');
          zone = -zone;
        } else {
          out.push_back('+');
        }
        append_int(out, zone / 60, 2);
        append_int(out, zone % 60, 2);
      }
      break;
    case std_frac0:
    case std_frac9:
      append_nano(out, nsec_, c);
      break;
    case std_none:
      break;
    }
  }
}

std::string Time::Format(std::string_view layout) const {
  std::string out;
  out.reserve(layout.size() + 10);
  AppendFormat(out, layout);
  return out;
}

std::string Time::String() const {
  std::string s = Format("2006-01-02 15:04:05.999999999 -0700 MST");
  // A time that carries a monotonic reading shows it at the end as signed seconds with nine
  // decimals: 1500000000 gives " m=+1.500000000".
  if (has_mono_) {
    int64_t m = mono_;
    s += " m=";
    s.push_back(m < 0 ? '-' : '+');
    // Negating as unsigned is defined even for the smallest int64, which has no positive
    // counterpart.
    uint64_t u = m < 0 ? -static_cast<uint64_t>(m) : static_cast<uint64_t>(m);
    append_int(s, static_cast<int64_t>(u / 1000000000), 0);
    s.push_back('.');
    append_int(s, static_cast<int64_t>(u % 1000000000), 9);
  }
  return s;
}

std::string ParseError::Error() const {
  // An empty Message selects the form that names the failing element. Otherwise Message follows
  // the quoted value directly, so it has to bring its own ": ".
  if (Message.empty())
    return "parsing time " + detail::quote(Value) + " as " + detail::quote(Layout) +
           ": cannot parse " + detail::quote(ValueElem) + " as " + detail::quote(LayoutElem);
  return "parsing time " + detail::quote(Value) + Message;
}

namespace {

// Reads one or two digits (exactly two when fixed).
bool get_num(std::string_view* s, bool fixed, int* out) {
  // On failure neither s nor out is changed, here and in get_num3.
  if (!is_digit_at(*s, 0))
    return false;
  // A single digit is taken only when the width is free: "7:" gives 7, but a zero-padded element
  // refuses it. When two digits are there, both are taken either way.
  if (!is_digit_at(*s, 1)) {
    if (fixed)
      return false;
    *out = (*s)[0] - '0';
    s->remove_prefix(1);
    return true;
  }
  *out = ((*s)[0] - '0') * 10 + ((*s)[1] - '0');
  s->remove_prefix(2);
  return true;
}

// Takes at most three digits, leaving a fourth in the text. "45" passes when the width is free and
// fails when it is fixed.
bool get_num3(std::string_view* s, bool fixed, int* out) {
  int n = 0, i = 0;
  for (; i < 3 && is_digit_at(*s, i); ++i)
    n = n * 10 + ((*s)[i] - '0');
  if (i == 0 || (fixed && i != 3))
    return false;
  *out = n;
  s->remove_prefix(i);
  return true;
}

// Consumes a month or weekday name and returns its number: months from 1 to 12, weekdays from 0 to
// 6.
bool lookup_name(std::string_view* s, bool long_names, bool months, int* out) {
  for (int i = 0; i < (months ? 12 : 7); ++i) {
    std::string_view name =
        months ? MonthName(static_cast<Month>(i + 1)) : WeekdayName(static_cast<Weekday>(i));
    if (!long_names)
      name = name.substr(0, 3);
    if (s->size() >= name.size()) {
      bool match = true;
      // Setting bit 0x20 folds ASCII letters to lower case, so "JAN" and "jan" both match.
      for (size_t k = 0; k < name.size() && match; ++k)
        match = ((*s)[k] | 0x20) == (name[k] | 0x20);
      if (match) {
        *out = months ? i + 1 : i;
        s->remove_prefix(name.size());
        return true;
      }
    }
  }
  return false;
}

// month must be from 1 to 12, since it indexes the table.
bool days_in_range(int64_t year, int month, int day) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int n = days[month - 1];
  // 2024 and 2000 are leap years, 1900 is not.
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
    n = 29;
  return day >= 1 && day <= n;
}

} // namespace

Result<Time> ParseInLocation(std::string_view layout, std::string_view value, const Location* loc) {
  // layout and value are eaten from the front as parsing goes on; these copies keep the full texts
  // for error messages.
  std::string_view alayout = layout, avalue = value;
  int64_t year = 0;
  // -1 means that the layout had no such element, which a parsed 0 must not be mistaken for; the
  // defaults are filled in after the loop.
  int month = -1, day = -1, yday = -1, hour = 0, minute = 0, sec = 0, nsec = 0;
  // pm_set tells an AM marker from no marker at all, since pm is false in both cases.
  bool pm_set = false, pm = false;
  bool z_set = false;
  int zone_offset = 0;
  std::string zone_name;
  bool zone_named = false;
  // Reports that rest does not begin with what elem asks for.
  auto fail = [&](std::string_view elem, std::string_view rest) {
    return Result<Time>{Time(), MakeError<ParseError>(std::string(alayout), std::string(avalue),
                                                      std::string(elem), std::string(rest), "")};
  };
  auto range_error = [&](std::string what) {
    return Result<Time>{Time(), MakeError<ParseError>(std::string(alayout), std::string(avalue), "",
                                                      "", ": " + what + " out of range")};
  };
  for (;;) {
    chunk c = next_chunk(layout);
    std::string_view prefix = c.prefix;
    // Spaces in the layout match runs of spaces in the value, as in Go's skip.
    {
      std::string_view p = prefix, v = value;
      bool ok = true;
      while (!p.empty()) {
        if (p[0] == ' ') {
          // A space in the layout needs at least one space in the value, unless the value has
          // ended.
          if (!v.empty() && v[0] != ' ') {
            ok = false;
            break;
          }
          while (!p.empty() && p[0] == ' ')
            p.remove_prefix(1);
          // Both runs are eaten whole, whatever their lengths, so one space in the layout also
          // matches three in the value.
          while (!v.empty() && v[0] == ' ')
            v.remove_prefix(1);
          continue;
        }
        if (v.empty() || v[0] != p[0]) {
          ok = false;
          break;
        }
        p.remove_prefix(1);
        v.remove_prefix(1);
      }
      if (!ok)
        return fail(prefix, value);
      value = v;
    }
    // The layout is used up and its last literal text has matched, so anything left in the value
    // is an error.
    if (c.kind == std_none) {
      if (!value.empty())
        return {Time(), MakeError<ParseError>(std::string(alayout), std::string(avalue), "", "",
                                              ": extra text: " + detail::quote(value))};
      break;
    }
    layout = c.suffix;
    // A case may move value forward before it fails; the message has to quote it from the start of
    // the element.
    std::string_view hold = value;
    bool ok = true;
    int n = 0;
    switch (c.kind) {
    case std_year:
      ok = value.size() >= 2 && get_num(&value, true, &n);
      // Two-digit years split at 69: 69 becomes 1969 and 68 becomes 2068.
      year = n >= 69 ? n + 1900 : n + 2000;
      break;
    case std_long_year:
      // Takes exactly four digits, so a shorter or signed year fails, and a fifth digit is left
      // for the next literal text to meet.
      ok = value.size() >= 4 && is_digit_at(value, 0) && is_digit_at(value, 1) &&
           is_digit_at(value, 2) && is_digit_at(value, 3);
      if (ok) {
        year = (value[0] - '0') * 1000 + (value[1] - '0') * 100 + (value[2] - '0') * 10 +
               (value[3] - '0');
        value.remove_prefix(4);
      }
      break;
    case std_month:
    case std_long_month:
      ok = lookup_name(&value, c.kind == std_long_month, true, &month);
      break;
    case std_num_month:
    case std_zero_month:
      ok = get_num(&value, c.kind == std_zero_month, &month);
      if (ok && (month <= 0 || month > 12))
        return range_error("month");
      break;
    case std_weekday:
    case std_long_weekday:
      // The weekday has to be a valid name, but its number is dropped and not compared with the
      // date.
      ok = lookup_name(&value, c.kind == std_long_weekday, false, &n);
      break;
    case std_day:
    case std_under_day:
    case std_zero_day:
      // The pad space is optional: when the layout has a space before "_2", the prefix match has
      // already eaten every space here.
      if (c.kind == std_under_day && !value.empty() && value[0] == ' ')
        value.remove_prefix(1);
      // The upper limit depends on month and year, which may come later in the layout, so the
      // range is checked after the loop.
      ok = get_num(&value, c.kind == std_zero_day, &day);
      break;
    case std_under_year_day:
    case std_zero_year_day:
      for (int k = 0; k < 2 && c.kind == std_under_year_day && !value.empty() && value[0] == ' ';
           ++k)
        value.remove_prefix(1);
      ok = get_num3(&value, c.kind == std_zero_year_day, &yday);
      // 366 passes for now, because the year may not be known yet.
      if (ok && (yday < 1 || yday > 366))
        return range_error("day-of-year");
      break;
    case std_hour:
      ok = get_num(&value, false, &hour);
      if (ok && hour > 23)
        return range_error("hour");
      break;
    case std_hour12:
    case std_zero_hour12:
      ok = get_num(&value, c.kind == std_zero_hour12, &hour);
      // 0 is accepted along with 1 to 12; the switch to 24 hours waits until after the loop, since
      // the AM or PM marker may come later.
      if (ok && hour > 12)
        return range_error("hour");
      break;
    case std_minute:
    case std_zero_minute:
      ok = get_num(&value, c.kind == std_zero_minute, &minute);
      if (ok && minute > 59)
        return range_error("minute");
      break;
    case std_second:
    case std_zero_second: {
      ok = get_num(&value, c.kind == std_zero_second, &sec);
      if (ok && sec > 59)
        return range_error("second");
      // A fraction that the layout does not name is taken after the seconds.
      if (ok && value.size() >= 2 && (value[0] == '.' || value[0] == ',') &&
          is_digit_at(value, 1)) {
        // Looks one element ahead. If the layout names a fraction right after the seconds, that
        // element must read the digits, so they are left in place.
        chunk next = next_chunk(layout);
        if (next.prefix.empty() && (next.kind == std_frac0 || next.kind == std_frac9))
          break;
        size_t k = 1;
        while (is_digit_at(value, k))
          ++k;
        // The first digit is worth 100000000 nanoseconds and each further one a tenth of that, so
        // ".25" gives 250000000. Digits after the ninth are consumed but add nothing.
        int scale = 100000000;
        for (size_t d = 1; d < k && d <= 9; ++d, scale /= 10)
          nsec += (value[d] - '0') * scale;
        value.remove_prefix(k);
      }
      break;
    }
    case std_pm:
    case std_pm_lower: {
      ok = value.size() >= 2;
      if (ok) {
        std::string_view p = value.substr(0, 2);
        bool upper = c.kind == std_pm;
        // The case must agree with the layout: "PM" does not accept "pm".
        if (p == (upper ? "PM" : "pm"))
          pm = true;
        else if (p != (upper ? "AM" : "am"))
          ok = false;
        pm_set = true;
        if (ok)
          value.remove_prefix(2);
      }
      break;
    }
    case std_iso_tz:
    case std_iso_seconds_tz:
    case std_iso_short_tz:
    case std_iso_colon_tz:
    case std_iso_colon_seconds_tz:
    case std_num_tz:
    case std_num_seconds_tz:
    case std_num_short_tz:
    case std_num_colon_tz:
    case std_num_colon_seconds_tz: {
      tz_shape z = shape_of(c.kind);
      // The iso kinds take "Z" or a signed offset. Storing the name "UTC" lets the end of the
      // function tell "Z" from a written zero offset.
      if (z.iso && !value.empty() && value[0] == 'Z') {
        value.remove_prefix(1);
        z_set = true;
        zone_offset = 0;
        zone_name = "UTC";
        break;
      }
      // Works on a copy, and value moves on only once the whole offset has been read.
      std::string_view v = value;
      int hh = 0, mm = 0, ss = 0;
      ok = !v.empty() && (v[0] == '+' || v[0] == '-');
      bool neg = ok && v[0] == '-';
      if (ok) {
        v.remove_prefix(1);
        ok = v.size() >= 2 && get_num(&v, true, &hh);
      }
      if (ok && !z.short_tz) {
        // remove_prefix returns nothing, so the comma expression supplies the true that the
        // condition needs.
        if (z.colon)
          ok = !v.empty() && v[0] == ':' && (v.remove_prefix(1), true);
        ok = ok && get_num(&v, true, &mm);
      }
      if (ok && z.seconds) {
        if (z.colon)
          ok = !v.empty() && v[0] == ':' && (v.remove_prefix(1), true);
        ok = ok && get_num(&v, true, &ss);
      }
      // Offsets of 24 hours or 60 minutes are taken, as some writers make them.
      if (ok && hh > 24)
        return range_error("time zone offset hour");
      if (ok && mm > 60)
        return range_error("time zone offset minute");
      if (ok && ss > 60)
        return range_error("time zone offset second");
      if (ok) {
        value = v;
        z_set = true;
        // "-05:30" gives -(5 * 3600 + 30 * 60) = -19800 seconds.
        zone_offset = (hh * 3600 + mm * 60 + ss) * (neg ? -1 : 1);
      }
      break;
    }
    case std_tz: {
      // "UTC" is taken by itself, whatever follows it; any other abbreviation is the whole run of
      // capitals and must have 3 to 5 letters.
      if (value.size() >= 3 && value.substr(0, 3) == "UTC") {
        zone_name = "UTC";
        value.remove_prefix(3);
        zone_named = true;
        break;
      }
      size_t k = 0;
      while (k < value.size() && value[k] >= 'A' && value[k] <= 'Z')
        ++k;
      ok = k >= 3 && k <= 5;
      if (ok) {
        zone_name = std::string(value.substr(0, k));
        value.remove_prefix(k);
        zone_named = true;
      }
      break;
    }
    case std_frac0: {
      // Counts the separator too, so ".000" needs four characters. Exactly that many are taken,
      // and further digits stay in the value.
      size_t ndigit = static_cast<size_t>(c.digits) + 1;
      ok = value.size() >= ndigit && (value[0] == '.' || value[0] == ',');
      for (size_t k = 1; ok && k < ndigit; ++k)
        ok = is_digit_at(value, k);
      if (ok) {
        int scale = 100000000;
        for (size_t k = 1; k < ndigit && k <= 9; ++k, scale /= 10)
          nsec += (value[k] - '0') * scale;
        value.remove_prefix(ndigit);
      }
      break;
    }
    case std_frac9: {
      if (value.size() < 2 || !(value[0] == '.' || value[0] == ',') || !is_digit_at(value, 1))
        break; // the fraction is optional
      size_t k = 1;
      // Reads up to nine digits however many nines the layout has; a tenth stays in the value.
      while (k < 10 && is_digit_at(value, k))
        ++k;
      int scale = 100000000;
      for (size_t d = 1; d < k; ++d, scale /= 10)
        nsec += (value[d] - '0') * scale;
      value.remove_prefix(k);
      break;
    }
    case std_none:
      break;
    }
    if (!ok)
      return fail(c.elem, hold);
  }
  // 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15. Without a marker the hour is kept as
  // read.
  if (pm_set) {
    if (pm && hour < 12)
      hour += 12;
    else if (!pm && hour == 12)
      hour = 0;
  }
  if (yday >= 0) {
    // Day 1 is 1 January itself, hence the - 1. Day 60 of 2023 gives 1 March, while day 366 of
    // 2023 lands in 2024 and is refused by the year comparison below.
    int64_t d0 = detail::days_from_civil(year, 1, 1) + yday - 1;
    int64_t y;
    int m, d;
    detail::civil_from_days(d0, &y, &m, &d);
    if (y != year)
      return range_error("day-of-year");
    // A month or day that was also given has to agree with the date found.
    if ((month >= 0 && month != m) || (day >= 0 && day != d))
      return {Time(), MakeError<ParseError>(std::string(alayout), std::string(avalue), "", "",
                                            ": day-of-year does not match month")};
    month = m;
    day = d;
  }
  // Missing parts become 1, so a layout with only a clock time gives 1 January of year 0. This
  // must come before the range check, which needs a real month.
  if (month < 0)
    month = 1;
  if (day < 0)
    day = 1;
  if (!days_in_range(year, month, day))
    return range_error("day");
  // A numeric offset or "Z" takes precedence over a zone name read from the same value.
  if (z_set) {
    Time t =
        Date(static_cast<int>(year), static_cast<Month>(month), day, hour, minute, sec, nsec, UTC);
    // The fields were taken as UTC, so subtracting the offset gives the true instant: 12:00 at
    // +01:00 is 11:00 UTC.
    t.sec_ -= zone_offset;
    if (zone_offset == 0 && zone_name == "UTC")
      return {t, nullptr};
    // An offset that is the local one at that instant names Local, as Go does.
    if (loc && loc->local && detail::zone_at(loc, t.Unix()).second == zone_offset)
      t.loc_ = loc;
    else
      t.loc_ = FixedZone("", zone_offset);
    return {t, nullptr};
  }
  if (zone_named) {
    if (zone_name == "UTC")
      return {Date(static_cast<int>(year), static_cast<Month>(month), day, hour, minute, sec, nsec,
                   UTC),
              nullptr};
    // The name is tried in loc first. The abbreviation in force can change over the year, so the
    // time has to be built before its zone name can be compared.
    Time t =
        Date(static_cast<int>(year), static_cast<Month>(month), day, hour, minute, sec, nsec, loc);
    auto [name, offset] = t.Zone();
    if (name == zone_name)
      return {t, nullptr};
    // An unknown abbreviation: the time is taken at offset 0 under that name.
    t = Date(static_cast<int>(year), static_cast<Month>(month), day, hour, minute, sec, nsec, UTC);
    t.loc_ = FixedZone(zone_name, 0);
    return {t, nullptr};
  }
  // The value named no zone, so its fields are read as wall clock time in loc.
  return {
      Date(static_cast<int>(year), static_cast<Month>(month), day, hour, minute, sec, nsec, loc),
      nullptr};
}

Result<Time> Parse(std::string_view layout, std::string_view value) {
  // UTC applies when the value gives no zone of its own.
  return ParseInLocation(layout, value, UTC);
}

} // namespace golib::time
