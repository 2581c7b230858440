// The .netrc reader: entries, macro bodies, the default entry and partial entries.
#include "cmd/go/internal/auth/auth.h"

#include <gtest/gtest.h>

namespace auth {
namespace {

// Runs parseNetrc on literal texts, so no file or environment is involved. Whole lists are
// compared, which makes order and count matter, and a failing case is named without stopping the
// rest.
TEST(Netrc, Parse) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<netrcLine> want;
  };
  // Fields are read in pairs, so "default x" is an unknown key with a value and parsing goes on,
  // while a lone "default" is left unpaired and ends the list.
  const Case cases[] = {
      {"one line", "machine h login u password p\n", {{"h", "u", "p"}}},
      {"across lines",
       "machine h\n  login u\n  password p\nmachine g login v password q",
       {{"h", "u", "p"}, {"g", "v", "q"}}},
      {"missing password", "machine h login u\nmachine g login v password q\n", {{"g", "v", "q"}}},
      {"macro body skipped up to an empty line",
       "macdef init\nmachine evil login x password y\n\nmachine h login u password p\n",
       {{"h", "u", "p"}}},
      {"default ends the list",
       "machine h login u password p\ndefault\nmachine g login v password q\n",
       {{"h", "u", "p"}}},
      {"default with fields is only a pair key",
       "machine h login u password p default x machine g login v password q\n",
       {{"h", "u", "p"}, {"g", "v", "q"}}},
      {"unknown keys ignored",
       "machine h port 8 login u account a password p\n",
       {{"h", "u", "p"}}},
      {"empty", "", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parseNetrc(c.text), c.want) << c.name;
}

} // namespace
} // namespace auth
