// The universal integers: representation, cache, checks, arithmetic, and a fixed-seed
// differential test against GMP.
#include "ada/frontend/test_support.h"
#include "ada/frontend/uintp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#ifdef KOB_HAVE_GMP
#include <gmp.h>
#endif

namespace {

using namespace Uintp;
using Frontend_Test::Capture;

constexpr Int Int_First = std::numeric_limits<Int>::min();
constexpr Int Int_Last = std::numeric_limits<Int>::max();

// Each test starts from freshly initialized Types and Uintp tables. Types comes first, the same
// order the death test uses when it leaves Uintp out.
class Uints_Test : public ::testing::Test {
protected:
  void SetUp() override {
    Types::Initialize();
    Initialize();
  }
  // Fails the test for a direct value but still goes on to load its digits, since EXPECT does not
  // stop the function. Use it where the digit vector itself is the expected result.
  static Digit_Vector Stored(Uint u) {
    EXPECT_FALSE(Is_Direct(u));
    Digit_Vector v;
    Load_Digits(u, v);
    return v;
  }
  static std::string Raised(const std::function<void()>& f) { return Capture(f).Raised; }
  static Uint U(Int v) { return Uint_From_Int(v); }
};

// Walks both edges of the direct range. 1_073_676_289 still has a computed identifier, while the
// next value is stored as 32766 * 32768 + 2. On the negative side -32_768 becomes {-1, 0}, and
// Int'First, which is -2 * 32768**2, becomes {-2, 0, 0}. An Identifier of 0 can mark table cases
// because the value 0 itself has the identifier Uint_Bias.
TEST_F(Uints_Test, Representation) {
  struct Case {
    Int Value;
    Int Identifier; // 0: a table entry with the digits
    Digit_Vector Digits;
  };
  for (const Case& c : {Case{1'073'676'289, -1'026'290'943, {}}, Case{1'073'676'290, 0, {32766, 2}},
                        Case{-32'767, -2'099'999'999, {}}, Case{-32'768, 0, {-1, 0}},
                        Case{Int_First, 0, {-2, 0, 0}}, Case{Int_Last, 0, {1, 32767, 32767}},
                        Case{0, Uint_Bias, {}}}) {
    Uint u = U(c.Value);
    if (c.Identifier != 0)
      EXPECT_EQ(static_cast<Int>(u), c.Identifier) << c.Value;
    else
      EXPECT_EQ(Stored(u), c.Digits) << c.Value;
    EXPECT_EQ(Uint_To_Int(u), c.Value);
  }
  EXPECT_EQ(Stored(Int_First_Uint), (Digit_Vector{-2, 0, 0}));
  EXPECT_EQ(Stored(Int_Last_Uint), (Digit_Vector{1, 32767, 32767}));
  // The left operand is a table entry but the difference fits the direct range, so the result must
  // come back in direct form. Other code relies on this when it compares small results by
  // identifier.
  EXPECT_EQ(static_cast<Int>(Uint_Sub(U(1'073'676'290), Uint_1)), -1'026'290'943);
}

// Of the two values only 2_000_000_000 lies above Max_Direct and needs an entry; 5_000_000 keeps
// its identifier because that is computed from the value.
TEST_F(Uints_Test, CacheKeepsConvertedValues) {
  Table_Mark mark = Uint_Mark();
  Uint first = U(5'000'000);
  Uint large = U(2'000'000'000);
  Uint_Release(mark);
  EXPECT_EQ(U(5'000'000), first);
  EXPECT_EQ(U(2'000'000'000), large);
  // The entry is still the last one after the release and a second conversion, so the release kept
  // it and the cache found it instead of appending a duplicate.
  EXPECT_EQ(Uints.Last(), static_cast<Int>(large));
  EXPECT_EQ(Uint_To_Int(large), 2'000'000'000);

  // The bucket is a mathematical modulus, not C++'s %, which would give a negative index here.
  // Since 1024 mod 1023 is 1, 2**31 leaves 2, and Int'First lands in 1023 - 2 = 1021.
  EXPECT_EQ(Cache_Hash(-1), 1022);
  EXPECT_EQ(Cache_Hash(Int_First), 1021);
  // Keys 1023 apart share a bucket. The newer key is expected at the front, so insertion is at the
  // head of the chain.
  U(1'073'676'290);
  U(1'073'676'290 + 1023);
  EXPECT_EQ(Cache_Bucket_Keys(Cache_Hash(1'073'676'290)),
            (std::vector<Int>{1'073'676'290 + 1023, 1'073'676'290}));
}

TEST_F(Uints_Test, ReleaseKeepingLeavesOneEntry) {
  // 3**50 is made before the mark, so it survives the release and can still be used in the final
  // comparison.
  Uint big = Uint_Expon(Uint_3, Uint_From_Int(50));
  Table_Mark mark = Uint_Mark();
  Uint r = big;
  // Each addition leaves a table entry above the mark. After ten of them r is 11 * big, and the
  // release must drop the intermediates and leave just the result, directly after the mark.
  for (int k = 0; k < 10; ++k)
    r = Uint_Add(r, big);
  Uint kept = Uint_Release_Keeping(mark, r);
  EXPECT_EQ(Uints.Last(), mark.Uints_Last + 1);
  EXPECT_EQ(static_cast<Int>(kept), Uints.Last());
  EXPECT_TRUE(Uint_Eq(kept, Uint_Mul(big, Uint_From_Int(11))));
}

// The expected strings include the check's own label, so these tests fix which check fires first,
// not only that something is raised. Changing a label or the order of checks in Uintp breaks them.
TEST_F(Uints_Test, Checks) {
  EXPECT_EQ(Raised([] { Uint_Gt(No_Uint, Uint_1); }), "ADA.ASSERTIONS.ASSERTION_ERROR: uintp:1773");
  EXPECT_EQ(Raised([] { Uint_Lt(No_Uint, Uint_1); }), "ADA.ASSERTIONS.ASSERTION_ERROR: uintp:1772");
  EXPECT_EQ(Raised([] { Uint_Eq(Uint_1, No_Uint); }), "ADA.ASSERTIONS.ASSERTION_ERROR: uintp:2091");
  EXPECT_EQ(Raised([] { Direct_Value(Int_Last_Uint); }),
            "ADA.ASSERTIONS.ASSERTION_ERROR: uintp:221");
  EXPECT_EQ(Raised([] { Uint_To_Int(Uint_Add(Int_Last_Uint, Uint_1)); }),
            "CONSTRAINT_ERROR: uintp:2285 explicit raise");
  EXPECT_EQ(Raised([] { Uint_To_Int(Uint_Sub(Int_First_Uint, Uint_1)); }),
            "CONSTRAINT_ERROR: uintp:2285 explicit raise");
  EXPECT_EQ(Raised([] { Uint_To_Char_Code(Uint_Minus_1); }),
            "CONSTRAINT_ERROR: uintp:2257 explicit raise");
  // A value above Int'Last gives the same text as Uint_To_Int, whereas a negative one is rejected
  // under a label of its own.
  EXPECT_EQ(Raised([] { Uint_To_Char_Code(Uint_Add(Int_Last_Uint, Uint_1)); }),
            "CONSTRAINT_ERROR: uintp:2285 explicit raise");
  EXPECT_EQ(Raised([] { Uint_To_Unsigned_64(Uint_Minus_1); }),
            "CONSTRAINT_ERROR: uintp:2317 explicit raise");
  // 2**64 is the first value too large, and 2**64 - 1 just below must still convert.
  EXPECT_EQ(Raised([] { Uint_To_Unsigned_64(Uint_Expon(Uint_2, Uint_64)); }),
            "CONSTRAINT_ERROR: uintp:2327 explicit raise");
  EXPECT_EQ(Uint_To_Unsigned_64(Uint_Sub(Uint_Expon(Uint_2, Uint_64), Uint_1)), UINT64_MAX);
  EXPECT_EQ(Raised([] { Uint_In_Int_Range(No_Uint); }),
            "ADA.ASSERTIONS.ASSERTION_ERROR: uintp:1722");
  // Left and right operands have separate labels, so a missing value can be traced to its side.
  EXPECT_EQ(Raised([] { Uint_Add(No_Uint, Uint_1); }), "ADA.ASSERTIONS.ASSERTION_ERROR: uintp:803");
  EXPECT_EQ(Raised([] { Uint_Add(Uint_1, No_Uint); }), "ADA.ASSERTIONS.ASSERTION_ERROR: uintp:804");
}

// In a process of its own (the test binary started again for this test alone), where
// Uintp.Initialize has never run.
TEST(Uints_Before_Initialize, RangeTestFails) {
  // The threadsafe style starts the binary again instead of forking the current process, whose
  // globals earlier tests may have set through Initialize. In the new process Int_First_Uint and
  // Int_Last_Uint still hold their static value Uint_0.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports on stderr because that is the stream EXPECT_EXIT matches. Uint_To_Int of a
  // direct value works without Initialize, but the range test needs the stored bounds and must
  // raise. _Exit ends the child at once with the code the predicate expects.
  EXPECT_EXIT(
      {
        Types::Initialize();
        std::string raised = Capture([] { Uint_In_Int_Range(Uint_5); }).Raised;
        bool direct_fine = Uint_To_Int(Uint_5) == 5;
        std::fprintf(stderr, "%s direct %d\n", raised.c_str(), direct_fine ? 1 : 0);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "ADA.ASSERTIONS.ASSERTION_ERROR: uintp:1728 direct 1");
}

TEST_F(Uints_Test, Comparisons) {
  // Compares across the two representations: -32_768 is a table entry and -32_767 is direct, and
  // the order must still follow the values.
  EXPECT_TRUE(Uint_Lt(U(-32'768), U(-32'767)));
  EXPECT_FALSE(Uint_Lt(Uint_2, U(-40'000)));
  // 1_600_000_000 is above the direct range and multiplication does not share entries here, so a
  // and b are equal values with different identifiers.
  Uint a = Uint_Mul(U(40'000), U(40'000));
  Uint b = Uint_Mul(U(40'000), U(40'000));
  EXPECT_NE(a, b);
  EXPECT_TRUE(Uint_Eq(a, b));
  EXPECT_FALSE(Uint_Eq(Uint_1, a));
  // EXPECT_EQ compares identifiers, so these lines fix the tie rule: for equal values both
  // Uint_Max and Uint_Min return their left operand.
  EXPECT_EQ(Uint_Max(a, b), a);
  EXPECT_EQ(Uint_Min(b, a), b);
}

// The count is of the magnitude: -1 needs 1 bit, 256 needs 9, and Int'First needs 32 because its
// magnitude is 2**31. The signed count for -1 is one higher, 2.
TEST_F(Uints_Test, BitCounts) {
  struct Case {
    Uint Value;
    Int Bits;
  };
  for (Case c : {Case{Uint_0, 0}, Case{Uint_1, 1}, Case{Uint_Minus_1, 1}, Case{U(256), 9},
                 Case{U(Int_Last), 31}, Case{U(Int_First), 32}, Case{Uint_Expon(2, 31), 32},
                 Case{Uint_Expon(2, 40), 41}})
    EXPECT_EQ(Uint_Bit_Count(c.Value), c.Bits);
  EXPECT_EQ(Uint_Signed_Bit_Count(Uint_Minus_1), 2);
  // The decimal measures are bounds, not exact counts. 40_000 has 5 digits but the upper bound is
  // 10; Int'Last has 10 digits but the lower bound is 9.
  EXPECT_EQ(Uint_Decimal_Digits_Max(U(40'000)), 10);
  EXPECT_EQ(Uint_Decimal_Digits_Min(Int_Last_Uint), 9);
}

TEST_F(Uints_Test, ArithmeticEdges) {
  // Compares by value, so it also holds for results outside the direct range. Plain EXPECT_EQ on a
  // Uint, as in the next lines, demands the same identifier.
  auto Is = [](Uint u, Int v) { return Uint_Eq(u, v); };
  EXPECT_EQ(Uint_Add(U(-40'000), U(40'001)), Uint_1);
  EXPECT_EQ(Uint_Add(Int_Last_Uint, Uint_Negate(Int_Last_Uint)), Uint_0);
  // Int'First cannot be negated within Int, so this overload needs its own care: 5 + 2**31 must
  // equal Int'Last + 6.
  Uint sub = Uint_Sub(Uint_5, Int_First);
  EXPECT_TRUE(Uint_Eq(sub, Uint_Add(U(Int_Last), U(6))));
  EXPECT_EQ(Stored(Uint_Mul(U(32'768), U(32'768))), (Digit_Vector{1, 0, 0}));
  EXPECT_TRUE(Is(Uint_Mul(U(-32'767), U(32'768)), -1'073'709'056));

  // Division truncates toward zero and the remainder takes the sign of the dividend: 7 / -2 is -3
  // rest 1, and -7 / 2 is -3 rest -1. Uint_Mod takes the sign of the divisor instead, giving 1 for
  // -7 mod 2 and -1 for 7 mod -2.
  auto [q1, r1] = Uint_Div_Rem(Uint_7, U(-2));
  EXPECT_TRUE(Is(q1, -3) && Is(r1, 1));
  auto [q2, r2] = Uint_Div_Rem(U(-7), Uint_2);
  EXPECT_TRUE(Is(q2, -3) && Is(r2, -1));
  EXPECT_TRUE(Is(Uint_Mod(U(-7), Uint_2), 1));
  EXPECT_TRUE(Is(Uint_Mod(Uint_7, U(-2)), -1));
  Uint p64 = Uint_Expon(2, 64), p32 = Uint_Expon(2, 32);
  EXPECT_TRUE(Uint_Eq(Uint_Div(p64, p32), p32));
  // 2**64 - 1 is (2**32 + 1) * (2**32 - 1), so a multi-digit division must come out exact, with
  // the remainder reduced to the direct zero.
  auto [q3, r3] = Uint_Div_Rem(Uint_Sub(p64, Uint_1), Uint_Add(p32, Uint_1));
  EXPECT_TRUE(Uint_Eq(q3, Uint_Sub(p32, Uint_1)));
  EXPECT_EQ(r3, Uint_0);
  // With a dividend smaller than the divisor the remainder is the dividend's own entry, not a
  // copy.
  auto [q4, r4] = Uint_Div_Rem(p32, p64);
  EXPECT_EQ(q4, Uint_0);
  EXPECT_EQ(r4, p32);

  EXPECT_EQ(Raised([] { Uint_Div(Uint_1, Uint_0); }), "ADA.ASSERTIONS.ASSERTION_ERROR: uintp:1038");
  EXPECT_EQ(Raised([] { Uint_Rem(Uint_1, Uint_0); }), "ADA.ASSERTIONS.ASSERTION_ERROR: uintp:2205");
  EXPECT_EQ(Raised([] { Uint_Mod(Uint_1, Uint_0); }), "ADA.ASSERTIONS.ASSERTION_ERROR: uintp:2205");

  // Repeating the power must return the same identifier, so the result is remembered. 2**129 goes
  // one past it and is checked against doubling.
  Uint e1 = Uint_Expon(Uint_2, Uint_128);
  EXPECT_EQ(Uint_Expon(Uint_2, Uint_128), e1);
  EXPECT_TRUE(Uint_Eq(Uint_Expon(Uint_2, U(129)), Uint_Mul(e1, Uint_2)));
  EXPECT_EQ(Uint_Expon(Uint_0, Uint_0), Uint_1);
  EXPECT_TRUE(Is(Uint_Expon(-3, 3), -27));
  EXPECT_EQ(Raised([] { Uint_Expon(Uint_7, Uint_Minus_1); }),
            "ADA.ASSERTIONS.ASSERTION_ERROR: uintp:1361");

  EXPECT_TRUE(Uint_Eq(Uint_GCD(Uint_Expon(2, 100), Uint_Mul(Uint_Expon(2, 60), Uint_3)),
                      Uint_Expon(2, 60)));
  Uint big = Uint_Add(Uint_Expon(10, 30), Uint_1);
  EXPECT_TRUE(Uint_Eq(Uint_GCD(big, Uint_0), big));
  // The first operand must not be smaller than the second; callers order them, as AgreesWithGmp
  // does.
  EXPECT_EQ(Raised([] { Uint_GCD(Uint_5, Uint_7); }), "ADA.ASSERTIONS.ASSERTION_ERROR: uintp:1577");
  EXPECT_TRUE(Is(Uint_Power_Mod(Uint_4, U(13), U(497)), 445));
  // 3 and 5 are inverses of each other modulo 7, since 3 * 5 = 15 = 2 * 7 + 1.
  EXPECT_TRUE(Is(Uint_Inverse_Mod(Uint_3, Uint_7), 5));
  EXPECT_TRUE(Is(Uint_Inverse_Mod(Uint_5, Uint_7), 3));
}

TEST_F(Uints_Test, Images) {
  using enum Uint_Format;
  struct Case {
    Uint Value;
    Uint_Format Format;
    std::string Image;
  };
  Uint p31 = Uint_Expon(2, 31);
  // The Auto cases sit around its rule: 65535 is below the threshold, 65537 and 3 * 2**20 are not
  // next to a power of two, and 131071 is 2**17 - 1. Grouping runs from the left, so hexadecimal
  // 10000 prints as 1000_0.
  for (const Case& c :
       {Case{Uint_0, Decimal, "0"}, Case{Uint_1, Decimal, "1"}, Case{Uint_Minus_1, Decimal, "-1"},
        Case{Uint_0, Hex, "16#0#"}, Case{Uint_1, Hex, "16#1#"}, Case{Uint_Minus_1, Hex, "-16#1#"},
        Case{U(65535), Auto, "65535"}, Case{U(65536), Auto, "16#1000_0#"},
        Case{U(65537), Auto, "65537"}, Case{U(131071), Auto, "16#1FFF_F#"},
        Case{U(3 << 20), Auto, "3145728"}, Case{Uint_Negate(p31), Auto, "-16#8000_0000#"},
        Case{Uint_Sub(Uint_Expon(2, 32), Uint_1), Auto, "16#FFFF_FFFF#"},
        Case{Uint_Expon(2, 64), Auto, "16#1000_0000_0000_0000_0#"},
        Case{U(1'000'000), Hex, "16#F424_0#"}, Case{U(Int_First), Decimal, "-2147483648"},
        Case{Uint_Expon(10, 40), Decimal, "1" + std::string(40, '0')},
        Case{No_Uint, Auto, "No_Uint"}}) {
    Uint_Image(c.Value, c.Format);
    EXPECT_EQ(Uint_Image_View(), c.Image);
  }
  EXPECT_EQ(Uint_Image_String(U(-12345), Decimal), "-12345");
}

TEST_F(Uints_Test, LongImages) {
  // Of 1100 digits 1019 are kept and 81 counted; the 7 falls in the dropped part. For the negated
  // value the sign takes one of the kept positions, so the count rises to 82.
  Uint value = Uint_Add(Uint_Expon(10, 1099), Uint_7); // 1100 digits
  Uint_Image(value, Uint_Format::Decimal);
  EXPECT_EQ(Uint_Image_View(), "1" + std::string(1018, '0') + "E81");
  Uint_Image(Uint_Negate(value), Uint_Format::Decimal);
  EXPECT_EQ(Uint_Image_View(), "-1" + std::string(1017, '0') + "E82");
  // 12_000 digits: the count needs five digits, so one digit less is kept.
  Uint_Image(Uint_Expon(10, 11'999), Uint_Format::Decimal);
  // Keeping 1019 digits would leave 10981 to count, and the six-character suffix would end at
  // 1025. With 1018 kept the count is 10982 and the image fills exactly 1024 positions.
  EXPECT_EQ(Uint_Image_View(), "1" + std::string(1017, '0') + "E10982");
  EXPECT_EQ(Uint_Image_Length, 1024);
}

TEST_F(Uints_Test, ImagesLeaveNoEntries) {
  Uint value = Uint_Mul(Uint_Expon(3, 40), Uint_Expon(2, 20));
  // One image is made before the table ends are read, so the loop checks that further images in
  // each format append nothing.
  Uint_Image(value, Uint_Format::Auto);
  Int uints = Uints.Last(), udigits = Udigits.Last();
  for (Uint_Format f : {Uint_Format::Auto, Uint_Format::Decimal, Uint_Format::Hex})
    Uint_Image(value, f);
  EXPECT_EQ(Uints.Last(), uints);
  EXPECT_EQ(Udigits.Last(), udigits);
  Frontend_Test::Written w = Capture([&] {
    Uint_Write(U(65536), Uint_Format::Auto);
    // Uint_Write sends its text to the output and leaves the image buffer empty. Unlike the two
    // debug routines it adds no newline, which the expected text below shows.
    EXPECT_EQ(Uint_Image_Length, 0);
    Debug_Print_Decimal(U(-70000));
    Debug_Print_Hex(U(255));
  });
  EXPECT_EQ(w.Out, "16#1000_0#-70000\n16#FF#\n");
}

#ifdef KOB_HAVE_GMP

// GMP as the oracle.
struct Mpz {
  mpz_t V;
  Mpz() { mpz_init(V); }
  ~Mpz() { mpz_clear(V); }
  // An mpz_t holds a pointer to its limbs, so a copied struct would clear the same memory twice.
  Mpz(const Mpz&) = delete;
  Mpz& operator=(const Mpz&) = delete;
};

// Rebuilds the value digit by digit, shifting 15 bits because Base is 2**15. The digits {-1, 0}
// give 1, then 32768, and the sign of the first digit then makes it -32768. Load_Digits must
// supply at least one digit, even for zero, because d[0] is read.
void To_Mpz(Uint u, Mpz& out) {
  Digit_Vector d;
  Load_Digits(u, d);
  mpz_set_ui(out.V, 0);
  for (Int digit : d) {
    mpz_mul_2exp(out.V, out.V, 15);
    mpz_add_ui(out.V, out.V, static_cast<unsigned long>(std::abs(digit)));
  }
  if (d[0] < 0)
    mpz_neg(out.V, out.V);
}

std::string Text(const mpz_t v) {
  // With a null buffer GMP allocates the string through its current allocator, so it must be
  // returned through the matching free function, with the size including the terminating zero.
  char* s = mpz_get_str(nullptr, 10, v);
  std::string text(s);
  void (*free_fn)(void*, size_t);
  mp_get_memory_functions(nullptr, nullptr, &free_fn);
  free_fn(s, text.size() + 1);
  return text;
}

// Goes through GMP rather than Uint_Image, so an error in the image code cannot hide or imitate an
// arithmetic one.
std::string Text(Uint u) {
  Mpz m;
  To_Mpz(u, m);
  return Text(m.V);
}

// A value of 1 .. 200 digits; leading: the first digit, or -1 for a random one.
Uint Random_Uint(std::mt19937& rng, Int leading = -1) {
  Int length = std::uniform_int_distribution<Int>(1, 200)(rng);
  Digit_Vector d(length);
  for (Int& digit : d)
    digit = std::uniform_int_distribution<Int>(0, Base - 1)(rng);
  d[0] = leading >= 0 ? leading : std::uniform_int_distribution<Int>(1, Base - 1)(rng);
  // About one longer vector in four is cut to 1 to 3 digits, so direct values and small table
  // values also occur. The first digit survives the resize, and a two-digit vector can grow by a
  // zero last digit.
  if (length > 1 && rng() % 4 == 0)
    length = 1 + static_cast<Int>(rng() % 3); // short values often
  d.resize(static_cast<std::size_t>(length));
  return Uint_From_Digits(d, rng() % 2 == 0);
}

TEST_F(Uints_Test, AgreesWithGmp) {
  std::mt19937 rng(20261227);
  for (int round = 0; round < 2000; ++round) {
    Table_Mark mark = Uint_Mark();
    Uint a = Random_Uint(rng);
    // b is the divisor below, and long division estimates quotient digits from the leading digit.
    // The rounds cycle through 16383, just under half of Base, then 32767, the largest digit, then
    // a random one.
    Int leading = round % 3 == 0 ? 16383 : round % 3 == 1 ? 32767 : -1;
    Uint b = Random_Uint(rng, leading);
    Mpz ma, mb, expect;
    To_Mpz(a, ma);
    To_Mpz(b, mb);
    std::string where = Text(ma.V) + " , " + Text(mb.V);

    mpz_add(expect.V, ma.V, mb.V);
    ASSERT_EQ(Text(Uint_Add(a, b)), Text(expect.V)) << "add " << where;
    mpz_sub(expect.V, ma.V, mb.V);
    ASSERT_EQ(Text(Uint_Sub(a, b)), Text(expect.V)) << "sub " << where;
    mpz_mul(expect.V, ma.V, mb.V);
    ASSERT_EQ(Text(Uint_Mul(a, b)), Text(expect.V)) << "mul " << where;
    if (b != Uint_0) {
      mpz_tdiv_q(expect.V, ma.V, mb.V);
      ASSERT_EQ(Text(Uint_Div(a, b)), Text(expect.V)) << "div " << where;
      mpz_tdiv_r(expect.V, ma.V, mb.V);
      ASSERT_EQ(Text(Uint_Rem(a, b)), Text(expect.V)) << "rem " << where;
      // Asks for both results in one call, where the lines above request them separately.
      auto [q, r] = Uint_Div_Rem(a, b);
      ASSERT_EQ(Text(r), Text(expect.V)) << "div_rem " << where;
      // Modulus with the sign of the divisor.
      mpz_fdiv_r(expect.V, ma.V, mb.V);
      ASSERT_EQ(Text(Uint_Mod(a, b)), Text(expect.V)) << "mod " << where;
    }
    // Uint_GCD wants the larger operand first, and the random values have either sign. mpz_gcd
    // ignores signs, so it can take the original operands.
    Uint abs_a = Uint_Abs(a), abs_b = Uint_Abs(b);
    Uint big = Uint_Max(abs_a, abs_b), small = Uint_Min(abs_a, abs_b);
    mpz_gcd(expect.V, ma.V, mb.V);
    ASSERT_EQ(Text(Uint_GCD(big, small)), Text(expect.V)) << "gcd " << where;
    Int e = static_cast<Int>(rng() % 12);
    mpz_pow_ui(expect.V, ma.V, static_cast<unsigned long>(e));
    ASSERT_EQ(Text(Uint_Expon(a, Uint_From_Int(e))), Text(expect.V)) << "expon " << where;
    Uint_Image(a, Uint_Format::Decimal);
    std::string image(Uint_Image_View());
    // A longer image would end in an "E" count and not match. At most 200 digits of 15 bits make
    // 904 decimal digits, well within the limit.
    if (image.size() <= 1019)
      ASSERT_EQ(image, Text(ma.V));
    ASSERT_EQ(Uint_Lt(a, b), mpz_cmp(ma.V, mb.V) < 0) << "lt " << where;
    ASSERT_EQ(Uint_Eq(a, b), mpz_cmp(ma.V, mb.V) == 0) << "eq " << where;
    // Reclaims the round's temporaries, so the tables do not grow with the number of rounds. No
    // Uint made since the mark may be used after this.
    Uint_Release(mark);
  }
}

#endif

} // namespace
