// One flag at a time against a flag set: terminators, non-flags, undefined flags, values
// taken with and without "=", and booleans that never take the next argument.
#include "cmd/go/internal/cmdflag/cmdflag.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;

// Each row gives the arguments, the expected error text, the flag that must be found and what must
// be left over.
TEST(ParseOne, Table) {
  struct {
    Args args;
    std::string err;  // "" for success
    std::string flag; // the flag found
    Args rest;
  } cases[] = {
      {{"--", "x"}, "flag terminator", "", {"x"}},
      {{"-"}, "not a flag: \"-\"", "", {}},
      {{"-=x"}, "not a flag: \"-=x\"", "", {}},
      {{"---x"}, "not a flag: \"---x\"", "", {}},
      {{"pkg", "-n"}, "not a flag: \"pkg\"", "", {"-n"}},
      {{"-h"}, "flag: help requested", "", {}},
      {{"-frob=1", "a"}, "flag provided but not defined: -frob", "", {"a"}},
      {{"-count=3", "a"}, "", "count", {"a"}},
      {{"-count", "3", "a"}, "", "count", {"a"}},
      {{"--count", "3"}, "", "count", {}},
      {{"-count"}, "flag needs an argument: -count", "count", {}},
      {{"-count=x"}, "invalid value \"x\" for flag -count: parse error", "count", {}},
      {{"-b", "false"}, "", "b", {"false"}},
      {{"-b=maybe"}, "invalid boolean value \"maybe\" for -b: parse error", "b", {}},
  };
  for (const auto& c : cases) {
    // A fresh set for each row keeps values from carrying over.
    golib::flag::FlagSet fs("t", golib::flag::ErrorHandling::ContinueOnError);
    fs.Int("count", 0, "");
    fs.Bool("b", false, "");
    auto r = cmdflag::ParseOne(fs, c.args);
    std::string where = c.args[0];
    if (c.err.empty())
      EXPECT_FALSE(r.err) << where << ": " << r.err.Error();
    else
      EXPECT_EQ(r.err ? r.err.Error() : "", c.err) << where;
    // An empty name stands for a null flag pointer. "-count=x" fails yet still names count,
    // because the flag was found before its value was refused.
    EXPECT_EQ(r.f ? r.f->Name : "", c.flag) << where;
    EXPECT_EQ(r.remainingArgs, c.rest) << where;
  }
}

// Checks the variables bound to the flags as well as the set's own count of flags given, which
// would stay 0 if values were written past the set.
TEST(ParseOne, ValuesGoThroughTheSet) {
  golib::flag::FlagSet fs("t", golib::flag::ErrorHandling::ContinueOnError);
  int* count = fs.Int("count", 0, "");
  // Starts as true, so that "-b=false" makes a visible change.
  bool* b = fs.Bool("b", true, "");
  ASSERT_FALSE(cmdflag::ParseOne(fs, {"-count", "7"}).err);
  ASSERT_FALSE(cmdflag::ParseOne(fs, {"-b=false"}).err);
  EXPECT_EQ(*count, 7);
  EXPECT_FALSE(*b);
  EXPECT_EQ(fs.NFlag(), 2u);

  // The undefined flag comes back split into name and value and also as written, which is what a
  // forwarding command needs.
  auto r = cmdflag::ParseOne(fs, {"-nope=v"});
  std::shared_ptr<const cmdflag::FlagNotDefinedError> e;
  // ASSERT stops the test here when the error has another type, so e is not null below.
  ASSERT_TRUE(golib::errors::As(r.err, &e));
  EXPECT_EQ(e->RawArg, "-nope=v");
  EXPECT_EQ(e->Name, "nope");
  EXPECT_TRUE(e->HasValue);
  EXPECT_EQ(e->Value, "v");
}

} // namespace
