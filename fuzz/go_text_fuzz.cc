// Go-quoted strings, durations, times and numbers from outside (go.mod strings, flag
// values, cache and info files) through golib, plus arbitrary formats through its printer.
// The first byte picks the check; the rest is the text.
//   0: Unquote never fails on what Quote, QuoteToASCII or QuoteToGraphic made, and gives the
//      text back; any text through Unquote either fails or quotes back to the same value.
//   1: a duration that parses prints and parses back to itself.
//   2: a time that parses by RFC3339Nano formats and parses back to the same instant (with
//      an offset under a day).
//   3: numbers: ParseInt, ParseUint, ParseFloat and ParseBool in every base, never a crash;
//      a float that parses formats shortest and parses back to the same value.
//   4: the text as a format with a mix of operands.
#include "golib/errors/errors.h"
#include "golib/fmt/fmt.h"
#include "golib/strconv/strconv.h"
#include "golib/time/time.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace golib;

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096)
    return 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 5) {
  case 0: {
    for (const std::string& q :
         {strconv::Quote(text), strconv::QuoteToASCII(text), strconv::QuoteToGraphic(text)}) {
      auto [back, err] = strconv::Unquote(q);
      check(!err && back == text);
    }
    auto [value, err] = strconv::Unquote(text);
    if (!err) {
      auto [again, err2] = strconv::Unquote(strconv::Quote(value));
      check(!err2 && again == value);
    }
    strconv::CanBackquote(text);
    strconv::QuotedPrefix(text);
    break;
  }
  case 1: {
    auto [d, err] = time::ParseDuration(text);
    if (!err) {
      auto [back, err2] = time::ParseDuration(d.String());
      check(!err2 && back == d);
    }
    break;
  }
  case 2: {
    auto [t, err] = time::Parse(time::RFC3339Nano, text);
    // Offsets past a day ("+24:60") are read but cannot be written back.
    if (!err && t.Year() >= 0 && t.Year() <= 9999 && std::abs(t.Zone().second) < 86400) {
      auto [back, err2] = time::Parse(time::RFC3339Nano, t.Format(time::RFC3339Nano));
      check(!err2 && back.Equal(t));
    }
    time::Parse("2006-01-02 15:04:05 -0700 MST Jan Monday _2 __2 002 3PM .000 ,999", text);
    break;
  }
  case 3: {
    for (int base : {0, 2, 8, 10, 16, 36})
      for (int bits : {0, 8, 32, 64}) {
        strconv::ParseInt(text, base, bits);
        strconv::ParseUint(text, base, bits);
      }
    strconv::ParseBool(text);
    auto [f, err] = strconv::ParseFloat(text, 64);
    if (!err && std::isfinite(f)) {
      for (char fmt : {'e', 'f', 'g'}) {
        auto [back, err2] = strconv::ParseFloat(strconv::FormatFloat(f, fmt, -1, 64), 64);
        check(!err2 && back == f);
      }
      strconv::FormatFloat(f, 'f', 30, 64);
      strconv::FormatFloat(f, 'e', 30, 64);
      strconv::FormatFloat(f, 'g', 30, 64);
    }
    break;
  }
  case 4: {
    std::vector<std::string> list = {"a", "b\n"};
    std::vector<uint8_t> bytes = {0, 0xff};
    error err = errors::New("e");
    std::string s = fmt::Sprintf(text, 42, -7LL, "str", 3.5, list, bytes, err, error(), U'x', true,
                                 18446744073709551615ULL, 'c', 1e300);
    error wrapped = fmt::Errorf(text, err, 1, "x", err);
    (void)wrapped.Error();
    break;
  }
  }
  return 0;
}
