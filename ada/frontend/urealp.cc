/*
 * Computes with exact real values, kept as table entries of a numerator, a denominator, a base and
 * a sign flag. With base 0 the value is numerator / denominator; with another base it is numerator
 * / base ** denominator, so a negative denominator scales up. Operations read their operands from
 * the table, keep a base where the result allows it, otherwise fall back on a fraction, and append
 * the result as a new entry. Initialize has to run before the constants are used.
 */
#include "ada/frontend/urealp.h"

#include "ada/frontend/output.h"
#include "ada/rtl/exceptions.h"

#include <limits>
#include <string_view>
#include <tuple>

namespace Urealp {

using namespace Uintp;
using Ada::Assertions::Assert;

namespace {

inline Int Id(Ureal r) {
  return static_cast<Int>(r);
}
inline const Real_Entry& Entry(Ureal r) {
  return Ureals[Id(r)];
}

// (N, D) with N / D close to log10 of the base, for the bases 1 .. 16.
constexpr Int Log10_Ratios[16][2] = {{0, 1},
                                     {15392313, 51132157},
                                     {731111920, 1532339867},
                                     {30784626, 51132157},
                                     {111488153, 159503487},
                                     {84253929, 108274489},
                                     {35275468, 41741273},
                                     {46176939, 51132157},
                                     {417620173, 437645744},
                                     {1, 1},
                                     {136507510, 131081687},
                                     {26797783, 24831587},
                                     {73333297, 65832160},
                                     {102941258, 89816543},
                                     {53385559, 45392361},
                                     {78897839, 65523237}};

Ureal Constants[22];

// The normalized-value cache: the last real asked for and its reduced form.
Ureal Normalized_Id = No_Ureal;
Real_Entry Normalized_Entry{};

bool Neg(Uint u) {
  return Uint_Lt(u, Uint_0);
}

// EXPONENT must not be negative; callers negate a negative denominator and move the power to the
// other side of the fraction.
Uint Base_Power(Nat base, Uint exponent) {
  return Uint_Expon(Uint_From_Int(base), exponent);
}

// Whether d divides n exactly.
bool Divides(Uint d, Uint n) {
  // The division truncates, so a remainder is lost on the way back: 10 / 4 * 4 is 8, not 10. D
  // must not be zero.
  return Uint_Eq(Uint_Mul(Uint_Div(n, d), d), n);
}

Ureal Store_Reduced(const Real_Entry& e) {
  return Store_Real(Reduce_To_Rational(e));
}

// The exponent estimate of the based forms other than 10: D x log10 (B), truncated.
Int Based_Exponent(const Real_Entry& e) {
  Assert(e.Base >= 1 && e.Base <= 16, "urealp:312");
  // Bases start at 1, the array at 0. Base 2 takes the second pair, 15392313 / 51132157 = 0.30103,
  // so a denominator of 10 gives 3.01, cut to 3.
  const Int* ratio = Log10_Ratios[e.Base - 1];
  return Uint_To_Int(Uint_Div(Uint_Mul(e.Denominator, ratio[0]), Uint_From_Int(ratio[1])));
}

// Noting the two tables and cutting them back.
struct Full_Mark {
  // Nothing is released by a destructor: code that takes a mark must call Release, once the result
  // is a plain bool. The normalized cache is not touched, so no normalized value may be asked for
  // in between.
  Int Reals = Ureals.Last();
  Table_Mark Uints = Uint_Mark();
  void Release() const {
    Uint_Release(Uints);
    Ureals.Set_Last(Reals);
  }
};

} // namespace

// A negative numerator always makes the value negative, whatever the flag says.
Ureal Store_Real(const Real_Entry& e) {
  Real_Entry stored = e;
  if (Neg(stored.Numerator)) {
    stored.Is_Negative = true;
    stored.Numerator = Uint_Negate(stored.Numerator);
  }
  // The stored numerator is now a magnitude, with the sign in the flag alone. Equal values are not
  // shared, so two different ids may still be equal under Ureal_Eq.
  Ureals.Append(stored);
  return static_cast<Ureal>(Ureals.Last());
}

// Gives lowest terms with base 0: {75, 2, 10} is 75 / 100, the GCD is 25 and the result 3 / 4; {3,
// -2, 10} is 300 / 1. A zero numerator comes out as 0 / 1, since the GCD is then the denominator.
// The sign flag passes through unchanged, even for zero.
Real_Entry Reduce_To_Rational(const Real_Entry& e) {
  Table_Mark mark = Uint_Mark();
  Uint j = e.Numerator;
  Uint k;
  if (e.Base == 0) {
    k = e.Denominator;
  } else if (Neg(e.Denominator)) {
    j = Uint_Mul(j, Base_Power(e.Base, Uint_Negate(e.Denominator)));
    k = Uint_1;
  } else {
    k = Base_Power(e.Base, e.Denominator);
  }
  Uint g = Uint_GCD(Uint_Max(j, k), Uint_Min(j, k));
  j = Uint_Div(j, g);
  k = Uint_Div(k, g);
  // Frees the powers and products made since the mark. J and K are taken back from the call, as
  // the kept values may get new ids.
  std::tie(j, k) = Uint_Release_Keeping(mark, j, k);
  return Real_Entry{j, k, 0, e.Is_Negative};
}

void Initialize() {
  Ureals.Init();
  struct Constant {
    Int Numerator, Denominator;
    Nat Base;
    bool Negative;
  };
  // Beside a base, the denominator is a negated exponent: {1, 1, 2} is 0.5 and {2, -18, 10} is
  // 2E18. The second row is minus zero, told from the first by its flag alone. The order matters,
  // because the Get_Constant functions go by position.
  static constexpr Constant Table[22] = {
      {0, 1, 0, false},    {0, 1, 0, true},     {1, 1, 2, false},    {1, 1, 10, false},
      {1, 1, 0, false},    {1, -1, 2, false},   {1, -1, 10, false},  {2, -18, 10, false},
      {9, -36, 10, false}, {1, -76, 10, false}, {2, -18, 10, true},  {9, -36, 10, true},
      {1, -76, 10, true},  {1, -2, 10, false},  {1, -127, 2, false}, {1, 127, 2, false},
      {1, -128, 2, false}, {1, 128, 2, false},  {1, -31, 2, false},  {1, -63, 2, false},
      {1, -80, 2, false},  {1, 80, 2, false}};
  for (int k = 0; k < 22; ++k)
    Constants[k] = Ureal_From_Components(Uint_From_Int(Table[k].Numerator),
                                         Uint_From_Int(Table[k].Denominator), Table[k].Base,
                                         Table[k].Negative);
}

Ureal Ureal_From_Components(Uint numerator, Uint denominator, Nat base, bool is_negative) {
  return Store_Real(Real_Entry{numerator, denominator, base, is_negative});
}

Ureal Ureal_From_Uint(Uint u) {
  return Store_Real(Real_Entry{Uint_Abs(u), Uint_1, 0, Neg(u)});
}

Uint Numerator_Of(Ureal r) {
  return Entry(r).Numerator;
}
Uint Denominator_Of(Ureal r) {
  return Entry(r).Denominator;
}
Nat Base_Of(Ureal r) {
  return Entry(r).Base;
}
// Reads the flag alone, so it is true for minus zero; Ureal_Lt therefore rules out zero before it
// asks.
bool Is_Negative_Real(Ureal r) {
  return Entry(r).Is_Negative;
}
bool Is_Zero_Real(Ureal r) {
  return Entry(r).Numerator == Uint_0;
}
bool Is_Positive_Real(Ureal r) {
  return !Is_Negative_Real(r) && !Is_Zero_Real(r);
}

Uint Normalized_Numerator(Ureal r) {
  // Asking for the numerator and then the denominator of the same real reduces it once.
  if (r != Normalized_Id) {
    Normalized_Entry = Reduce_To_Rational(Entry(r));
    Normalized_Id = r;
  }
  return Normalized_Entry.Numerator;
}

Uint Normalized_Denominator(Ureal r) {
  Normalized_Numerator(r);
  return Normalized_Entry.Denominator;
}

Int Real_Mark() {
  return Ureals.Last();
}

void Real_Release(Int mark) {
  // This cuts back the reals alone. The Uints their entries refer to stay until a Uint mark is
  // released.
  Ureals.Set_Last(mark);
  // An identifier above the mark may be made again with another value.
  if (Id(Normalized_Id) > mark)
    Normalized_Id = No_Ureal;
}

// --- Estimates

Int Decimal_Exponent_Hi(Ureal v) {
  // Upper bound for the decimal exponent of |V|. For 250 / 4 = 62.5, whose exponent is 1, digit
  // counts of 3 and 1 give 3 - 1 = 2, and Decimal_Exponent_Lo gives 3 - 1 - 1 = 1. If Hi of one
  // value is below Lo of another, the magnitudes are ordered without exact arithmetic.
  Real_Entry e = Entry(v);
  if (e.Numerator == Uint_0)
    return 0;
  if (e.Base == 0)
    return Uint_Decimal_Digits_Max(e.Numerator) - Uint_Decimal_Digits_Min(e.Denominator);
  if (e.Base == 10) {
    // A denominator outside Int cannot be subtracted. Far below zero it means a huge value, hence
    // the largest Int; far above, a tiny one.
    if (Uint_In_Int_Range(e.Denominator))
      return Uint_Decimal_Digits_Max(e.Numerator) - 1 - Uint_To_Int(e.Denominator);
    if (Neg(e.Denominator))
      return std::numeric_limits<Int>::max();
    return Uint_Decimal_Digits_Max(e.Numerator) - 1 - std::numeric_limits<Int>::max();
  }
  // Truncation toward zero raises a negative estimate: -3.01 becomes -3. Going on to -4 keeps the
  // result an upper bound once it is subtracted.
  Int x = Based_Exponent(e);
  if (x < 0)
    --x;
  return Uint_Decimal_Digits_Max(e.Numerator) - 1 - x;
}

Int Decimal_Exponent_Lo(Ureal v) {
  Real_Entry e = Entry(v);
  if (e.Numerator == Uint_0)
    return 0;
  if (e.Base == 0)
    return Uint_Decimal_Digits_Min(e.Numerator) - Uint_Decimal_Digits_Max(e.Denominator) - 1;
  if (e.Base == 10) {
    if (Uint_In_Int_Range(e.Denominator))
      return Uint_Decimal_Digits_Min(e.Numerator) - 1 - Uint_To_Int(e.Denominator);
    if (Neg(e.Denominator))
      return std::numeric_limits<Int>::max();
    return std::numeric_limits<Int>::min();
  }
  // Here a positive estimate is the one cut too low: 3.01 becomes 3, and subtracting 4 keeps the
  // bound a lower one.
  Int x = Based_Exponent(e);
  if (x > 0)
    ++x;
  return Uint_Decimal_Digits_Min(e.Numerator) - 1 - x;
}

// --- Arithmetic

Ureal Ureal_Add(Ureal left, Ureal right) {
  Real_Entry l = Entry(left), r = Entry(right);
  Uint t;
  // A common base is kept, scaled to the larger denominator: 1.5 as {15, 1, 10} plus 0.25 as {25,
  // 2, 10} is 15 * 10 + 25 = 175, stored as {175, 2, 10}.
  if (l.Base != 0 && l.Base == r.Base) {
    Uint nl = l.Is_Negative ? Uint_Negate(l.Numerator) : l.Numerator;
    Uint nr = r.Is_Negative ? Uint_Negate(r.Numerator) : r.Numerator;
    Uint exponent;
    if (Uint_Lt(l.Denominator, r.Denominator)) {
      t = Uint_Add(Uint_Mul(nl, Base_Power(l.Base, Uint_Sub(r.Denominator, l.Denominator))), nr);
      exponent = r.Denominator;
    } else {
      t = Uint_Add(Uint_Mul(nr, Base_Power(l.Base, Uint_Sub(l.Denominator, r.Denominator))), nl);
      exponent = l.Denominator;
    }
    if (t != Uint_0)
      return Store_Real(Real_Entry{Uint_Abs(t), exponent, l.Base, Neg(t)});
  } else {
    Real_Entry rl = Reduce_To_Rational(l), rr = Reduce_To_Rational(r);
    Uint nl = rl.Is_Negative ? Uint_Negate(rl.Numerator) : rl.Numerator;
    Uint nr = rr.Is_Negative ? Uint_Negate(rr.Numerator) : rr.Numerator;
    t = Uint_Add(Uint_Mul(nl, rr.Denominator), Uint_Mul(nr, rl.Denominator));
    if (t != Uint_0)
      return Store_Reduced(
          Real_Entry{Uint_Abs(t), Uint_Mul(rl.Denominator, rr.Denominator), 0, Neg(t)});
  }
  // Reached from both branches when the sum is zero. It is stored in one form, with the sign of
  // the left operand.
  return Store_Real(Real_Entry{Uint_0, Uint_1, 0, l.Is_Negative});
}

Ureal Ureal_Negate(Ureal r) {
  Real_Entry e = Entry(r);
  e.Is_Negative = !e.Is_Negative;
  return Store_Real(e);
}

Ureal Ureal_Abs(Ureal r) {
  Real_Entry e = Entry(r);
  e.Is_Negative = false;
  return Store_Real(e);
}

Ureal Ureal_Sub(Ureal l, Ureal r) {
  return Ureal_Add(l, Ureal_Negate(r));
}

Ureal Ureal_Mul(Ureal left, Ureal right) {
  Real_Entry l = Entry(left), r = Entry(right);
  Uint n = Uint_Mul(l.Numerator, r.Numerator);
  bool s = l.Is_Negative != r.Is_Negative;
  if (l.Base != 0) {
    if (r.Base == l.Base)
      return Store_Real(Real_Entry{n, Uint_Add(l.Denominator, r.Denominator), l.Base, s});
    if (r.Base != 0) {
      // Two different bases do not fit in one entry, so each power goes above or below the line
      // according to its sign.
      Uint d = Uint_1;
      for (const Real_Entry* e : {&l, &r}) {
        if (Neg(e->Denominator))
          n = Uint_Mul(n, Base_Power(e->Base, Uint_Negate(e->Denominator)));
        else
          d = Uint_Mul(d, Base_Power(e->Base, e->Denominator));
      }
      return Store_Reduced(Real_Entry{n, d, 0, s});
    }
    // The right operand is a fraction; if its denominator cancels, the left base survives. {3, -1,
    // 2} times 5 / 3 has N = 15, and 15 / 3 = 5 gives {5, -1, 2}, which is 10.
    if (Divides(r.Denominator, n))
      return Store_Real(Real_Entry{Uint_Div(n, r.Denominator), l.Denominator, l.Base, s});
    if (Neg(l.Denominator))
      return Store_Reduced(Real_Entry{Uint_Mul(n, Base_Power(l.Base, Uint_Negate(l.Denominator))),
                                      r.Denominator, 0, s});
    return Store_Reduced(
        Real_Entry{n, Uint_Mul(r.Denominator, Base_Power(l.Base, l.Denominator)), 0, s});
  }
  if (r.Base != 0) {
    if (Divides(l.Denominator, n))
      return Store_Real(Real_Entry{Uint_Div(n, l.Denominator), r.Denominator, r.Base, s});
    if (Neg(r.Denominator))
      return Store_Reduced(Real_Entry{Uint_Mul(n, Base_Power(r.Base, Uint_Negate(r.Denominator))),
                                      l.Denominator, 0, s});
    return Store_Reduced(
        Real_Entry{n, Uint_Mul(l.Denominator, Base_Power(r.Base, r.Denominator)), 0, s});
  }
  return Store_Reduced(Real_Entry{n, Uint_Mul(l.Denominator, r.Denominator), 0, s});
}

Ureal Ureal_Div(Ureal left, Ureal right) {
  Real_Entry l = Entry(left), r = Entry(right);
  Assert(r.Numerator != Uint_0, "urealp:676");
  bool s = l.Is_Negative != r.Is_Negative;
  if (l.Base != 0) {
    if (Divides(r.Numerator, l.Numerator)) {
      Uint q = Uint_Div(l.Numerator, r.Numerator);
      // Equal bases subtract their denominators: {6, -2, 10} over {3, 1, 10}, or 600 / 0.3, has Q
      // = 2 and -2 - 1 = -3, which is 2000.
      if (r.Base == l.Base)
        return Store_Real(Real_Entry{q, Uint_Sub(l.Denominator, r.Denominator), l.Base, s});
      if (r.Base != 0 && Neg(r.Denominator)) {
        // The divisor's power belongs below the line. The result is stored without a reduction, so
        // an entry with base 0 need not be in lowest terms.
        Uint rp = Base_Power(r.Base, Uint_Negate(r.Denominator));
        if (Neg(l.Denominator))
          return Store_Real(
              Real_Entry{Uint_Mul(q, Base_Power(l.Base, Uint_Negate(l.Denominator))), rp, 0, s});
        return Store_Real(Real_Entry{q, Uint_Mul(Base_Power(l.Base, l.Denominator), rp), 0, s});
      }
      if (r.Base != 0)
        return Store_Real(
            Real_Entry{Uint_Mul(q, Base_Power(r.Base, r.Denominator)), l.Denominator, l.Base, s});
      return Store_Real(Real_Entry{Uint_Mul(q, r.Denominator), l.Denominator, l.Base, s});
    }
    // A / C is built up step by step: what multiplies the value goes to A, what divides it to C.
    Uint a = l.Numerator, c = r.Numerator;
    if (Neg(l.Denominator))
      a = Uint_Mul(a, Base_Power(l.Base, Uint_Negate(l.Denominator)));
    else
      c = Uint_Mul(c, Base_Power(l.Base, l.Denominator));
    if (r.Base == 0)
      a = Uint_Mul(a, r.Denominator);
    else if (Neg(r.Denominator))
      c = Uint_Mul(c, Base_Power(r.Base, Uint_Negate(r.Denominator)));
    else
      a = Uint_Mul(a, Base_Power(r.Base, r.Denominator));
    return Store_Reduced(Real_Entry{a, c, 0, s});
  }
  if (r.Base != 0) {
    // P gathers what divides the left numerator. If it cancels, the right base survives with its
    // exponent turned round: 12 / 1 over {3, 2, 10} is {4, -2, 10}, which is 400.
    Uint p = Uint_Mul(r.Numerator, l.Denominator);
    if (Divides(p, l.Numerator))
      return Store_Real(
          Real_Entry{Uint_Div(l.Numerator, p), Uint_Negate(r.Denominator), r.Base, s});
    if (Neg(r.Denominator))
      return Store_Reduced(Real_Entry{
          l.Numerator, Uint_Mul(Base_Power(r.Base, Uint_Negate(r.Denominator)), p), 0, s});
    return Store_Reduced(
        Real_Entry{Uint_Mul(l.Numerator, Base_Power(r.Base, r.Denominator)), p, 0, s});
  }
  return Store_Reduced(
      Real_Entry{Uint_Mul(l.Numerator, r.Denominator), Uint_Mul(l.Denominator, r.Numerator), 0, s});
}

Ureal Ureal_Expon(Ureal r, Uint n) {
  bool negative = false;
  Ureal x = r;
  // The power is taken of the magnitude; a negative operand gives a negative result just for an
  // odd N.
  if (Is_Negative_Real(r)) {
    negative = Uint_Mod(n, Uint_2) != Uint_0;
    x = Ureal_Negate(r);
  }
  // A whole value from 1 to 16 can itself be the base, so no power is computed: 2 ** 100 is {1,
  // -100, 2}. Ureal_Eq keeps out 2.5, which also truncates to 2.
  Uint i = Ureal_Trunc(x);
  if (!Uint_Lt(i, Uint_1) && !Uint_Lt(Uint_16, i) && Ureal_Eq(x, Ureal_From_Uint(i)))
    return Store_Real(
        Real_Entry{Uint_1, Uint_Negate(n), static_cast<Nat>(Uint_To_Int(i)), negative});
  Real_Entry e = Entry(x);
  // A negative power inverts the fraction, so zero is refused: (2 / 3) ** -2 is 3 ** 2 / 2 ** 2 =
  // 9 / 4.
  if (Neg(n)) {
    Assert(e.Numerator != Uint_0, "urealp:842");
    Real_Entry red = Reduce_To_Rational(e);
    Uint m = Uint_Negate(n);
    return Store_Real(
        Real_Entry{Uint_Expon(red.Denominator, m), Uint_Expon(red.Numerator, m), 0, negative});
  }
  if (e.Base != 0)
    return Store_Real(
        Real_Entry{Uint_Expon(e.Numerator, n), Uint_Mul(e.Denominator, n), e.Base, negative});
  return Store_Real(
      Real_Entry{Uint_Expon(e.Numerator, n), Uint_Expon(e.Denominator, n), 0, negative});
}

// --- Conversions

Uint Ureal_Trunc(Ureal r) {
  Real_Entry e = Reduce_To_Rational(Entry(r));
  Uint q = Uint_Div(e.Numerator, e.Denominator);
  return e.Is_Negative ? Uint_Negate(q) : q;
}

Uint Ureal_Floor(Ureal r) {
  Real_Entry e = Reduce_To_Rational(Entry(r));
  if (!e.Is_Negative)
    return Uint_Div(e.Numerator, e.Denominator);
  // Adding the denominator less 1 rounds the magnitude up, which is down for a negative value: -7
  // / 2 gives 8 / 2 = 4, then -4. Ureal_Ceiling does the same for positive values.
  return Uint_Negate(
      Uint_Div(Uint_Sub(Uint_Add(e.Numerator, e.Denominator), Uint_1), e.Denominator));
}

Uint Ureal_Ceiling(Ureal r) {
  Real_Entry e = Reduce_To_Rational(Entry(r));
  if (!e.Is_Negative)
    return Uint_Div(Uint_Sub(Uint_Add(e.Numerator, e.Denominator), Uint_1), e.Denominator);
  return Uint_Negate(Uint_Div(e.Numerator, e.Denominator));
}

Uint Ureal_Round(Ureal r) {
  Real_Entry e = Reduce_To_Rational(Entry(r));
  // Halves go away from zero: 5 / 2 gives (5 + 1) / 2 = 3, and -5 / 2 gives -3. An odd denominator
  // allows no exact half, so truncating its half changes no result: 4 / 3 gives (4 + 1) / 3 = 1.
  Uint q = Uint_Div(Uint_Add(e.Numerator, Uint_Div(e.Denominator, Uint_2)), e.Denominator);
  return e.Is_Negative ? Uint_Negate(q) : q;
}

// --- Comparisons

bool Ureal_Eq(Ureal left, Ureal right) {
  if (left == right)
    return true;
  // No_Ureal equals itself alone and must not be used to read an entry.
  if (left == No_Ureal || right == No_Ureal)
    return false;
  // Exponent ranges that do not meet prove the values unequal before a GCD is computed.
  if (Decimal_Exponent_Hi(left) < Decimal_Exponent_Lo(right) ||
      Decimal_Exponent_Hi(right) < Decimal_Exponent_Lo(left))
    return false;
  Full_Mark mark;
  Real_Entry l = Reduce_To_Rational(Entry(left));
  Real_Entry r = Reduce_To_Rational(Entry(right));
  bool result;
  // Zeros are settled before the signs, which makes zero and minus zero equal.
  if (l.Numerator == Uint_0)
    result = r.Numerator == Uint_0;
  else if (r.Numerator == Uint_0)
    result = false;
  else
    result = l.Is_Negative == r.Is_Negative && Uint_Eq(l.Numerator, r.Numerator) &&
             Uint_Eq(l.Denominator, r.Denominator);
  mark.Release();
  return result;
}

bool Ureal_Ne(Ureal left, Ureal right) {
  return !Ureal_Eq(left, right);
}

bool Ureal_Lt(Ureal left, Ureal right) {
  if (left == right)
    return false;
  // Zero comes before the sign tests, or minus zero would count as less than zero.
  if (Is_Zero_Real(left))
    return Is_Positive_Real(right);
  if (Is_Zero_Real(right))
    return Is_Negative_Real(left);
  bool l_neg = Is_Negative_Real(left), r_neg = Is_Negative_Real(right);
  if (l_neg != r_neg)
    return l_neg;
  // The estimates order magnitudes; between two negative values the larger magnitude is the lesser
  // value.
  if (Decimal_Exponent_Hi(left) < Decimal_Exponent_Lo(right))
    return !l_neg;
  if (Decimal_Exponent_Hi(right) < Decimal_Exponent_Lo(left))
    return l_neg;
  Full_Mark mark;
  Real_Entry l = Entry(left), r = Entry(right);
  // Taking the smaller denominator off both keeps the order and makes the powers small: {3, 100,
  // 10} and {4, 101, 10} compare as 3 and 4 / 10. L and R are copies, so the table is unaffected.
  if (l.Base != 0 && l.Base == r.Base) {
    if (Uint_Lt(l.Denominator, r.Denominator)) {
      r.Denominator = Uint_Sub(r.Denominator, l.Denominator);
      l.Denominator = Uint_0;
    } else {
      l.Denominator = Uint_Sub(l.Denominator, r.Denominator);
      r.Denominator = Uint_0;
    }
  }
  Real_Entry rl = Reduce_To_Rational(l), rr = Reduce_To_Rational(r);
  Uint a = Uint_Mul(rl.Numerator, rr.Denominator);
  Uint b = Uint_Mul(rr.Numerator, rl.Denominator);
  // The cross products stand for the magnitudes, so the test turns round for two negative values.
  bool result = l_neg ? Uint_Gt(a, b) : Uint_Lt(a, b);
  mark.Release();
  return result;
}

bool Ureal_Le(Ureal l, Ureal r) {
  return l == r || !Ureal_Lt(r, l);
}
bool Ureal_Gt(Ureal l, Ureal r) {
  return Ureal_Lt(r, l);
}
bool Ureal_Ge(Ureal l, Ureal r) {
  return l == r || !Ureal_Lt(l, r);
}
Ureal Ureal_Max(Ureal l, Ureal r) {
  // Equal values with different ids give L, as they do in Ureal_Min.
  return l == r || Ureal_Lt(l, r) ? r : l;
}
Ureal Ureal_Min(Ureal l, Ureal r) {
  return l == r || Ureal_Lt(r, l) ? r : l;
}

// --- Constants

Ureal Get_Constant_Zero() {
  // Returns the id stored by Initialize and makes no new entry, as do the functions after it.
  return Constants[0];
}
Ureal Get_Constant_Minus_Zero() {
  return Constants[1];
}
Ureal Get_Constant_Half() {
  return Constants[2];
}
Ureal Get_Constant_B() {
  // The row {1, 1, 10}, which is 0.1.
  return Constants[3];
}
Ureal Get_Constant_One() {
  return Constants[4];
}
Ureal Get_Constant_Two() {
  return Constants[5];
}
Ureal Get_Constant_A() {
  // The row {1, -1, 10}, which is 10.0.
  return Constants[6];
}
Ureal Get_Constant_Two_E18() {
  return Constants[7];
}
Ureal Get_Constant_Nine_E36() {
  return Constants[8];
}
Ureal Get_Constant_One_E76() {
  return Constants[9];
}
Ureal Get_Constant_Minus_Two_E18() {
  return Constants[10];
}
Ureal Get_Constant_Minus_Nine_E36() {
  return Constants[11];
}
Ureal Get_Constant_Minus_One_E76() {
  return Constants[12];
}
Ureal Get_Constant_Hundred() {
  return Constants[13];
}
Ureal Get_Constant_Two_Pow_127() {
  return Constants[14];
}
Ureal Get_Constant_Two_Pow_Minus_127() {
  return Constants[15];
}
Ureal Get_Constant_Two_Pow_128() {
  return Constants[16];
}
Ureal Get_Constant_Two_Pow_Minus_128() {
  return Constants[17];
}
Ureal Get_Constant_Two_Pow_31() {
  return Constants[18];
}
Ureal Get_Constant_Two_Pow_63() {
  return Constants[19];
}
Ureal Get_Constant_Two_Pow_80() {
  return Constants[20];
}
Ureal Get_Constant_Two_Pow_Minus_80() {
  return Constants[21];
}

// --- Output

namespace {

void Write_Uint(Uint u) {
  Uint_Write(u, Uint_Format::Decimal);
}

} // namespace

void Write_Real(Ureal r, bool brackets) {
  Real_Entry e = Entry(r);
  Uint n = e.Numerator, d = e.Denominator;
  // Printing makes temporary Uints; each branch below must run on to the release at the end, so
  // none may return early.
  Table_Mark mark = Uint_Mark();
  if (e.Is_Negative)
    Output::Write_Character('-');
  // The sign is already written, so minus zero prints as "-0.0".
  if (n == Uint_0) {
    Output::Write_String("0.0");
  } else if (d == Uint_0) {
    Write_Uint(n);
    Output::Write_String(".0");
  } else if (e.Base == 2 && !Uint_Lt(d, Direct(-16)) && !Uint_Lt(Uint_3, d)) {
    Int dv = Direct_Value(d);
    if (dv == 1) {
      Uint t = Uint_Mul(n, Uint_5);
      Write_Uint(Uint_Div(t, Uint_10));
      Output::Write_Character('.');
      Write_Uint(Uint_Rem(t, Uint_10));
    } else if (dv == 2) {
      // Quarters are written as hundredths: N = 3 gives 75 and "0.75", N = 2 gives 50 and "0.5",
      // with the last zero left off. Halves and eighths work alike with 5 / 10 and 125 / 1000.
      Uint t = Uint_Mul(n, Direct(25));
      Write_Uint(Uint_Div(t, Direct(100)));
      Output::Write_Character('.');
      Write_Uint(Uint_Div(Uint_Rem(t, Direct(100)), Uint_10));
      if (Uint_Rem(t, Uint_10) != Uint_0)
        Write_Uint(Uint_Rem(t, Uint_10));
    } else if (dv == 3) {
      Uint t = Uint_Mul(n, Direct(125));
      Write_Uint(Uint_Div(t, Direct(1000)));
      Output::Write_Character('.');
      Write_Uint(Uint_Div(Uint_Rem(t, Direct(1000)), Direct(100)));
      if (Uint_Rem(t, Direct(100)) != Uint_0) {
        Write_Uint(Uint_Div(Uint_Rem(t, Direct(100)), Uint_10));
        if (Uint_Rem(t, Uint_10) != Uint_0)
          Write_Uint(Uint_Rem(t, Uint_10));
      }
    } else {
      Write_Uint(Uint_Mul(n, Uint_Expon(Uint_2, Uint_Negate(d))));
      Output::Write_String(".0");
    }
  } else if ((e.Base == 10 || e.Base == 16) && Uint_Bit_Count(n) < 3264) {
    Assert(d != Uint_0, "urealp:1391");
    Uint b = Uint_From_Int(static_cast<Int>(e.Base));
    if ((e.Base == 10 && (d == Uint_Minus_1 || d == Direct(-2))) ||
        (e.Base == 16 && d == Uint_Minus_1)) {
      Write_Uint(Uint_Mul(n, Uint_Expon(b, Uint_Negate(d))));
      Output::Write_String(".0");
    } else if (e.Base == 16) {
      Uint_Image(n, Uint_Format::Hex);
      std::string image(Uint_Image_View());
      Output::Write_String("16#0.");
      Output::Write_String(std::string_view(image).substr(3));
      Output::Write_Character('E');
      Int l = static_cast<Int>(image.size());
      // Four characters are not digits of the value, and one in five of the rest is counted as a
      // separator: length 10 gives 6 - 1 = 5 digits. The point stands before the first digit, so
      // the exponent is that count less D.
      Int x = (l - 4) - (l - 4) / 5;
      Write_Uint(Uint_Sub(Uint_From_Int(x), d));
    } else if (d == Uint_1) {
      Write_Uint(Uint_Div(n, Uint_10));
      Output::Write_Character('.');
      Write_Uint(Uint_Rem(n, Uint_10));
    } else if (d == Uint_2) {
      Write_Uint(Uint_Div(n, Direct(100)));
      Output::Write_Character('.');
      Write_Uint(Uint_Rem(Uint_Div(n, Uint_10), Uint_10));
      Write_Uint(Uint_Rem(n, Uint_10));
    } else {
      // One digit goes before the point: for {12345, 7, 10} the digits read 1.2345 and the
      // exponent is 5 - 1 - 7 = -3. A one-digit numerator gets a '0' after the point.
      Uint_Image(n, Uint_Format::Decimal);
      std::string image(Uint_Image_View());
      Output::Write_Character(image[0]);
      Output::Write_Character('.');
      if (image.size() == 1)
        Output::Write_Character('0');
      else
        Output::Write_String(std::string_view(image).substr(1));
      Output::Write_Character('E');
      Write_Uint(Uint_Sub(Uint_From_Int(static_cast<Int>(image.size()) - 1), d));
    }
  } else if (e.Base != 0) {
    // Takes the other bases, powers of two outside -16 .. 3 and very long numerators of base 10 or
    // 16. {5, 20, 2} prints as "5.0*2**(-20)", {5, -20, 2} as "5.0*2**20".
    if (brackets)
      Output::Write_Character('[');
    Write_Uint(n);
    Output::Write_String(".0*");
    Output::Write_Integer(static_cast<Int>(e.Base));
    Output::Write_String("**");
    if (!Uint_Lt(Uint_0, d)) {
      Write_Uint(Uint_Negate(d));
    } else {
      Output::Write_String("(-");
      Write_Uint(d);
      Output::Write_Character(')');
    }
    if (brackets)
      Output::Write_Character(']');
  } else if (Uint_Rem(n, d) == Uint_0) {
    Write_Uint(Uint_Div(n, d));
    Output::Write_String(".0");
  } else {
    if (brackets)
      Output::Write_Character('[');
    Write_Uint(n);
    Output::Write_String(".0/");
    Write_Uint(d);
    Output::Write_String(".0");
    if (brackets)
      Output::Write_Character(']');
  }
  Uint_Release(mark);
}

void Write_Real_Line(Ureal r) {
  Write_Real(r, false);
  Output::Write_End_Of_Line();
}

void Write_Real_Json(Ureal r) {
  Real_Entry e = Entry(r);
  Uint n = e.Numerator, d = e.Denominator;
  Table_Mark mark = Uint_Mark();
  // The base 2 range must match the one in Write_Real, which would otherwise print its "**" form
  // here. Base 16 is absent because "16#" does not begin a JSON number.
  bool plain = n == Uint_0 || d == Uint_0 || e.Base == 10 ||
               (e.Base == 2 && !Uint_Lt(d, Direct(-16)) && !Uint_Lt(Uint_3, d)) ||
               (e.Base == 0 && Uint_Rem(n, d) == Uint_0);
  if (plain) {
    Write_Real(r, false);
  } else {
    // A based value as the fraction it denotes: N / B ** D, or N x B ** -D over 1.
    if (e.Base != 0) {
      Uint b = Uint_From_Int(static_cast<Int>(e.Base));
      if (Uint_Lt(d, Uint_0)) {
        n = Uint_Mul(n, Uint_Expon(b, Uint_Negate(d)));
        d = Uint_1;
      } else {
        d = Uint_Expon(b, d);
      }
    }
    // The sign goes with the first operand: -1 / 3 gives "-1.0, 3.0".
    Output::Write_String("{ \"code\": \"/\", \"operands\": [ ");
    if (e.Is_Negative)
      Output::Write_Character('-');
    Write_Uint(n);
    Output::Write_String(".0, ");
    Write_Uint(d);
    Output::Write_String(".0 ] }");
  }
  Uint_Release(mark);
}

} // namespace Urealp
