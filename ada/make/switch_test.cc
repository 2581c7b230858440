// The switch tests and the successful number scans (the fatal ones run through ada-probe).
#include "ada/make/switch.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::string_literals;

TEST(Switch, Recognition) {
  struct Case {
    std::string S;
    bool Switch, Front_End, Internal;
  };
  // The s suffix on "--param\0" keeps the NUL inside the string; as a plain literal the text would
  // end before it. "-dumpbasex" and "--params" show that driver switches must match whole, not by
  // prefix.
  const Case cases[] = {
      {"-", false, false, false},         {"-x", true, false, false},
      {"x-", false, false, false},        {"-I-", true, true, false},
      {"-Idir", true, true, false},       {"-voleX", true, true, false},
      {"-vol", true, false, false},       {"--RTS=x", true, true, false},
      {"-L/usr/lib", true, false, false}, {"-dumpbase-ext", true, false, true},
      {"-dumpbase", true, false, true},   {"-dumpdir", true, false, true},
      {"--param", true, false, true},     {"--param\0"s, true, false, true},
      {"-dumpbasex", true, false, false}, {"--params", true, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Switch::Is_Switch(c.S), c.Switch) << c.S;
    EXPECT_EQ(Switch::Is_Compiler_Front_End_Switch(c.S), c.Front_End) << c.S;
    EXPECT_EQ(Switch::Is_Internal_Driver_Switch(c.S), c.Internal) << c.S;
  }
  // Eight characters with the NUL, seven without, so the last index is 6 either way.
  EXPECT_EQ(Switch::Switch_Last("-volewa\0"s), 6); // the 'a'
  EXPECT_EQ(Switch::Switch_Last("-volewa"), 6);
}

TEST(Switch, NumbersAfterSwitchLetters) {
  struct Case {
    std::string S;
    Types::Int From;
    Types::Nat Value;
    Types::Int After;
  };
  // After is the index of the first character not consumed: "-j12x" stops at the 'x', index 4.
  // "-m999999" carries the largest value accepted.
  const Case cases[] = {
      {"-j=4", 2, 4, 4},   {"-j4", 2, 4, 3}, {"-m999999", 2, 999999, 8},
      {"-j12x", 2, 12, 4}, {"-j0", 2, 0, 3},
  };
  for (const Case& c : cases) {
    Types::Int ptr = c.From;
    // The letter 'j' is passed even for "-m999999" because it appears just in failure messages.
    EXPECT_EQ(Switch::Scan_Natural(c.S, static_cast<Types::Int>(c.S.size()) - 1, ptr, 'j'), c.Value)
        << c.S;
    EXPECT_EQ(ptr, c.After) << c.S;
  }
  Types::Int ptr = 2;
  EXPECT_EQ(Switch::Scan_Positive("-Q7", 2, ptr, 'Q'), 7);
  // A number present: a digit, or '=' and a digit, within Max.
  EXPECT_TRUE(Switch::Numeric_Value_Present("-j=4", 3, 2));
  // Max 2 ends the scan on the '=', so the digit at index 3 does not count.
  EXPECT_FALSE(Switch::Numeric_Value_Present("-j=4", 2, 2));
  EXPECT_FALSE(Switch::Numeric_Value_Present("-j=", 2, 2));
  EXPECT_TRUE(Switch::Numeric_Value_Present("-j4", 2, 2));
  // Ptr lies beyond Max, which is answered False before the string is read.
  EXPECT_FALSE(Switch::Numeric_Value_Present("-j", 1, 2));
}

} // namespace
