// The universal reals: storing, the based and rational arithmetic, conversions, comparisons
// and the written forms.
#include "ada/frontend/test_support.h"
#include "ada/frontend/urealp.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Urealp;
using namespace Uintp;
using Frontend_Test::Capture;

// Exercises the real-number operations by building values from a numerator, a denominator or
// exponent, and a base, then checking one of three things: the stored components, the numeric
// value, or the text written through Output. The fixture sets up the integer and real tables anew
// before each test, so entry numbers and constants are the same whichever tests ran earlier.
// Failing checks are observed through Capture, which hands back the raised assertion's text for an
// exact comparison.
class Ureals_Test : public ::testing::Test {
protected:
  void SetUp() override {
    Types::Initialize();
    Uintp::Initialize();
    // Comes after Uintp::Initialize because the predefined constants entered here have universal
    // integers as their components.
    Urealp::Initialize();
  }
  static Ureal Real(Int n, Int d, Nat base, bool negative = false) {
    return Ureal_From_Components(Uint_From_Int(n), Uint_From_Int(d), base, negative);
  }
  // For numerators beyond the range of Int, such as the 3264-bit one in the Output test.
  static Ureal Real(Uint n, Int d, Nat base, bool negative = false) {
    return Ureal_From_Components(n, Uint_From_Int(d), base, negative);
  }
  // (numerator, denominator, base, negative) as stored.
  static bool Stored(Ureal r, Int n, Int d, Nat base, bool negative = false) {
    // Stricter than Ureal_Eq: it compares the representation, so 1/2 in base 2 and the fraction
    // 1/2 differ here although their values are equal.
    return Uint_Eq(Numerator_Of(r), n) && Uint_Eq(Denominator_Of(r), d) && Base_Of(r) == base &&
           Is_Negative_Real(r) == negative;
  }
  static std::string Written(Ureal r, bool brackets = false) {
    return Capture([&] {
             Write_Real(r, brackets);
             Output::Write_End_Of_Line();
           })
        .Out;
  }
};

TEST_F(Ureals_Test, Constants) {
  EXPECT_EQ(static_cast<Int>(Get_Constant_Zero()), -599'999'998);
  EXPECT_EQ(static_cast<Int>(Get_Constant_B()), -599'999'995);
  EXPECT_EQ(static_cast<Int>(Get_Constant_Two_Pow_Minus_80()), -599'999'998 + 21);
  // A negative exponent multiplies: 9 / 10 ** (-36) is 9 * 10 ** 36, with the sign held apart from
  // the numerator.
  EXPECT_TRUE(Stored(Get_Constant_Minus_Nine_E36(), 9, -36, 10, true));
  EXPECT_TRUE(Stored(Get_Constant_Two_Pow_Minus_127(), 1, 127, 2));
}

TEST_F(Ureals_Test, Arithmetic) {
  EXPECT_TRUE(Stored(Real(-5, 1, 0, true), 5, 1, 0, true));
  // A negative numerator makes the value negative whatever the flag says; together with a true
  // flag, as above, the two signs do not cancel.
  EXPECT_TRUE(Stored(Real(-5, 1, 0, false), 5, 1, 0, true));
  Ureal one = Get_Constant_One(), minus_one = Ureal_Negate(one);
  Ureal a = Ureal_Add(one, minus_one), b = Ureal_Add(minus_one, one);
  // A sum of zero takes the sign of the left operand: 1 + (-1) gives 0 and (-1) + 1 gives -0. Both
  // still equal zero by value.
  EXPECT_TRUE(Stored(a, 0, 1, 0));
  EXPECT_TRUE(Stored(b, 0, 1, 0, true));
  EXPECT_TRUE(Ureal_Eq(a, Get_Constant_Zero()) && Ureal_Eq(b, Get_Constant_Zero()));
  // The larger exponent wins within one base: 1/10 becomes 10/100, and 10 + 25 gives 35/100.
  EXPECT_TRUE(Stored(Ureal_Add(Real(1, 1, 10), Real(25, 2, 10)), 35, 2, 10));
  EXPECT_TRUE(Stored(Ureal_Add(Get_Constant_Half(), Get_Constant_B()), 3, 5, 0));
  // A power of a based value scales the exponent: 2 is 1 / 2 ** (-1), so its 100th power is stored
  // as 1 / 2 ** (-100) without computing a large numerator.
  EXPECT_TRUE(Stored(Ureal_Expon(Get_Constant_Two(), Uint_From_Int(100)), 1, -100, 2));
  EXPECT_TRUE(Stored(Ureal_Expon(Ureal_Negate(Get_Constant_Two()), Uint_3), 1, -3, 2, true));
  EXPECT_TRUE(Stored(Ureal_Expon(Get_Constant_Half(), Uint_From_Int(-2)), 4, 1, 0));
  EXPECT_TRUE(Stored(Ureal_Expon(Get_Constant_Two(), Uint_From_Int(-3)), 1, 3, 2));
  EXPECT_TRUE(Stored(Ureal_Mul(Real(3, 1, 10), Real(7, 2, 10)), 21, 3, 10));
  // 1/3 x 30: 3 divides the product 3, so the base is kept.
  EXPECT_TRUE(Stored(Ureal_Mul(Real(1, 3, 0), Real(3, -1, 10)), 1, -1, 10));
  EXPECT_TRUE(Ureal_Eq(Ureal_Div(Get_Constant_One(), Real(3, 1, 0)), Real(1, 3, 0)));
  // Different bases meet as a fraction: (1/10) / (1/2) is 2/10, reduced to 1/5.
  EXPECT_TRUE(Ureal_Eq(Ureal_Div(Real(1, 1, 10), Real(1, 1, 2)), Real(1, 5, 0)));
  EXPECT_TRUE(Ureal_Eq(Ureal_Sub(Get_Constant_A(), Get_Constant_Two()), Real(8, 1, 0)));
  EXPECT_EQ(Capture([] { Ureal_Div(Get_Constant_One(), Get_Constant_Zero()); }).Raised,
            "ADA.ASSERTIONS.ASSERTION_ERROR: urealp:676");
  EXPECT_EQ(Capture([] { Ureal_Expon(Get_Constant_Zero(), Uint_Minus_1); }).Raised,
            "ADA.ASSERTIONS.ASSERTION_ERROR: urealp:842");
}

TEST_F(Ureals_Test, Conversions) {
  Ureal two_and_half = Real(5, 1, 2);
  Ureal third = Real(1, 3, 0);
  EXPECT_EQ(Ureal_Round(two_and_half), Uint_3);
  EXPECT_EQ(Ureal_Round(Ureal_Negate(two_and_half)), Direct(-3));
  EXPECT_EQ(Ureal_Round(third), Uint_0);
  // Floor and ceiling part ways on negative fractions: -1/3 lies between -1 and 0, while
  // truncation below moves -2.5 towards zero, to -2.
  EXPECT_EQ(Ureal_Floor(Ureal_Negate(third)), Uint_Minus_1);
  EXPECT_EQ(Ureal_Ceiling(Ureal_Negate(third)), Uint_0);
  EXPECT_EQ(Ureal_Trunc(Ureal_Negate(two_and_half)), Direct(-2));
  EXPECT_EQ(Normalized_Numerator(Real(6, 4, 0)), Uint_3);
  EXPECT_EQ(Normalized_Denominator(Real(6, 4, 0)), Uint_2);
}

TEST_F(Ureals_Test, Comparisons) {
  Ureal big = Real(1, -1000, 10), small = Real(1, 1000, 10);
  // Both marks are taken after the operands exist, so any later growth of either table comes from
  // the comparisons alone.
  Table_Mark mark = Uint_Mark();
  Int reals = Real_Mark();
  EXPECT_TRUE(Ureal_Lt(small, big));
  EXPECT_FALSE(Ureal_Lt(big, small));
  // Decided by the estimates: no universal integer was made.
  EXPECT_EQ(Uints.Last(), mark.Uints_Last);
  EXPECT_EQ(Real_Mark(), reals);
  EXPECT_TRUE(Ureal_Lt(Ureal_Negate(big), Ureal_Negate(small)));
  Ureal x = Real(1, 3, 0), y = Real(2, 6, 0);
  EXPECT_TRUE(Ureal_Eq(x, y));
  // On a tie both Max and Min return the left operand's identifier; x and y are equal in value but
  // separate entries.
  EXPECT_EQ(Ureal_Max(x, y), x);
  EXPECT_EQ(Ureal_Min(x, y), x);
  EXPECT_FALSE(Ureal_Eq(No_Ureal, x));
  // 0.33, 1/3 and 0.34 share a decimal exponent, so estimates cannot separate them and the
  // products must: 1 * 100 < 34 * 3, and below, 33 * 3 < 1 * 100.
  EXPECT_TRUE(Ureal_Lt(Real(1, 3, 0), Real(34, 2, 10)));
  EXPECT_TRUE(Ureal_Lt(Real(33, 2, 10), Real(1, 3, 0)));
  EXPECT_TRUE(Ureal_Le(x, x) && Ureal_Ge(x, x) && !Ureal_Lt(x, x));
  EXPECT_TRUE(Ureal_Gt(Get_Constant_Two_Pow_128(), Get_Constant_Two_Pow_127()));
  EXPECT_EQ(Capture([] { Decimal_Exponent_Hi(Real(1, 2, 17)); }).Raised,
            "ADA.ASSERTIONS.ASSERTION_ERROR: urealp:312");
}

TEST_F(Ureals_Test, Output) {
  struct Case {
    Ureal Value;
    std::string Text;
  };
  // 2 ** 3263 is the smallest number of 3264 bits, so subtracting 1 later gives one of 3263 bits
  // and the pair straddles the limit for writing the digits out.
  Uint wide = Uint_Expon(Uint_2, Uint_From_Int(3263)); // 3264 bits
  // The cases sit on the borders between forms: base 2 turns from decimal to a power at exponent
  // 4, and base 10 goes from 100.0 to 1.0E3. For base 16, 0x1F / 16 is 16#0.1F#E1, as 31/256 * 16
  // is 31/16. An exponent of 0 drops the base.
  for (const Case& c :
       {Case{Real(1, 1, 2), "0.5"},         Case{Real(1, 2, 2), "0.25"},
        Case{Real(2, 2, 2), "0.5"},         Case{Real(1, 3, 2), "0.125"},
        Case{Real(1, -1, 2), "2.0"},        Case{Real(1, 4, 2), "1.0*2**(-4)"},
        Case{Real(1, -20, 2), "1.0*2**20"}, Case{Real(1, 2, 10), "0.01"},
        Case{Real(12345, 2, 10), "123.45"}, Case{Real(1, -2, 10), "100.0"},
        Case{Real(1, -3, 10), "1.0E3"},     Case{Real(15, 8, 10), "1.5E-7"},
        Case{Real(2, -18, 10), "2.0E18"},   Case{Real(0x1F, 1, 16), "16#0.1F#E1"},
        Case{Real(0x1F, -1, 16), "496.0"},  Case{Real(0x12345, 1, 16), "16#0.1234_5#E4"},
        Case{Real(5, 2, 3), "5.0*3**(-2)"}, Case{Real(1, 3, 0), "1.0/3.0"},
        Case{Real(6, 3, 0), "2.0"},         Case{Get_Constant_Minus_Zero(), "-0.0"},
        Case{Real(0, 4, 10), "0.0"},        Case{Real(7, 0, 10), "7.0"},
        Case{Real(7, 0, 3), "7.0"},         Case{Real(3, 2, 0, true), "-3.0/2.0"}})
    EXPECT_EQ(Written(c.Value), c.Text + "\n");
  // Brackets go around the whole text when it contains operators.
  EXPECT_EQ(Written(Real(1, 3, 0), true), "[1.0/3.0]\n");
  EXPECT_EQ(Written(Real(5, 2, 3), true), "[5.0*3**(-2)]\n");
  Uint_Image(wide, Uint_Format::Decimal);
  std::string digits(Uint_Image_View());
  // From 3264 bits on, the numerator is followed by an explicit power instead of having a decimal
  // point placed among its digits.
  EXPECT_EQ(Written(Real(wide, 5, 10)), digits + ".0*10**(-5)\n");
  Uint narrower = Uint_Sub(wide, Uint_1);
  EXPECT_EQ(Written(Real(narrower, 5, 10)).find('*'), std::string::npos);

  auto json = [](Ureal r) {
    return Capture([&] {
             Write_Real_Json(r);
             Output::Write_End_Of_Line();
           })
        .Out;
  };
  // The sign goes on the first operand, not on the division as a whole.
  EXPECT_EQ(json(Ureal_Negate(Real(1, 3, 0))),
            "{ \"code\": \"/\", \"operands\": [ -1.0, 3.0 ] }\n");
  // A based value as the fraction it denotes.
  EXPECT_EQ(json(Real(5, 2, 3)), "{ \"code\": \"/\", \"operands\": [ 5.0, 9.0 ] }\n");
  // A negative exponent moves the power into the numerator: 5 * 3 ** 2 is 45, over 1.
  EXPECT_EQ(json(Real(5, -2, 3)), "{ \"code\": \"/\", \"operands\": [ 45.0, 1.0 ] }\n");
  EXPECT_EQ(json(Real(12345, 2, 10)), "123.45\n");
  EXPECT_EQ(Capture([] { Write_Real_Line(Real(1, 1, 2)); }).Out, "0.5\n");
}

} // namespace
