/*
 * Implements integers of unlimited size as 32-bit handles: a small value is encoded in the handle
 * itself, a larger one is an entry in Uints that points at its base-32768 digits in Udigits.
 * Operations load the digits into local vectors, compute there and pass the result through
 * Uint_From_Digits, which picks the form. The two tables grow like a stack, and callers take a
 * mark and release it to drop temporaries. Cached conversions and powers raise a floor below which
 * a release does not cut. Initialize must run before the other operations, as it makes the bounds
 * used in range checks.
 */
#include "ada/frontend/uintp.h"

#include "ada/frontend/output.h"
#include "ada/rtl/exceptions.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <tuple>
#include <vector>

namespace Uintp {

using Ada::Assertions::Assert;

namespace {

// The number behind the handle: a biased value for a direct Uint, an index into Uints for the
// others.
inline Int Id(Uint u) {
  return static_cast<Int>(u);
}

// A range failure of a conversion, located at the line its callers know it by.
[[noreturn]] void Explicit_Raise(int line) {
  Ada::Exceptions::Raise_Exception_At(Standard::Constraint_Error, "uintp", line, "explicit raise");
}

// --- The cache of converted Int values

struct Cache_Node {
  Int Key;
  Uint Value;
  Cache_Node* Next;
};

Cache_Node* Cache[Cache_Buckets] = {};

// The remainder takes the sign of KEY in C++, so a negative one is moved up into 0 ..
// Cache_Buckets - 1.
Int Hash(Int key) {
  Int r = key % Cache_Buckets;
  return r < 0 ? r + Cache_Buckets : r;
}

Uint Cache_Get(Int key) {
  for (Cache_Node* n = Cache[Hash(key)]; n != nullptr; n = n->Next)
    if (n->Key == key)
      return n->Value;
  return No_Uint;
}

// A new key goes to the front of its bucket, so Cache_Bucket_Keys lists the latest first. The
// reference to the head lets the insertion update the array directly.
void Cache_Set(Int key, Uint value) {
  Cache_Node*& head = Cache[Hash(key)];
  for (Cache_Node* n = head; n != nullptr; n = n->Next)
    if (n->Key == key) {
      n->Value = value;
      return;
    }
  head = new Cache_Node{key, value, head};
}

void Cache_Reset() {
  for (Cache_Node*& head : Cache) {
    while (head != nullptr) {
      Cache_Node* next = head->Next;
      delete head;
      head = next;
    }
  }
}

// --- The power caches

Uint Powers_Of_2[129];
Uint Powers_Of_10[129];
// The highest exponent whose power is stored; the arrays run from 0 to 128.
Int Powers_Of_2_Filled = 0;
Int Powers_Of_10_Filled = 0;

// Makes all entries present now permanent, temporaries included. It must follow the storing of a
// handle in a cache, or a later release would cut away the digits that handle refers to.
void Raise_Floors() {
  Uints_Floor = Uints.Last();
  Udigits_Floor = Udigits.Last();
}

// The sign test: U below zero.
bool Negative(Uint u) {
  return Uint_Lt(u, Uint_0);
}

// Appends a table entry holding the digits (first one already signed).
Uint Make_Entry(std::span<const Int> digits) {
  // The digits start right after the current end, so the position is taken before they are
  // appended.
  Int loc = Udigits.Last() + 1;
  Uints.Append(Uint_Entry{static_cast<Int>(digits.size()), loc});
  Udigits.Append_All(digits);
  return static_cast<Uint>(Uints.Last());
}

// Checks that the lower Int bound has been made, since the range checks that follow compare
// against it.
void Check_Int_First() {
  Assert(Int_First_Uint != No_Uint, "uintp:2090");
  Assert(Int_First_Uint != Uint_0, "uintp:1728");
}

} // namespace

// --- Life cycle

void Initialize() {
  Uints.Init();
  Udigits.Init();
  Int_First_Uint = Uint_From_Int(std::numeric_limits<Int>::min());
  Int_Last_Uint = Uint_From_Int(std::numeric_limits<Int>::max());
  // The zeroth power is the seed from which Uint_Expon multiplies upwards.
  Powers_Of_2[0] = Uint_1;
  Powers_Of_10[0] = Uint_1;
  Powers_Of_2_Filled = 0;
  Powers_Of_10_Filled = 0;
  // Keeps the two Int bounds made above out of reach of releases.
  Raise_Floors();
  Cache_Reset();
}

// Records both table ends. Handles of table entries made after the mark are void once it is
// released, unless the floors have risen past them.
Table_Mark Uint_Mark() {
  return Table_Mark{Uints.Last(), Udigits.Last()};
}

void Uint_Release(Table_Mark mark) {
  Uints.Set_Last(std::max(mark.Uints_Last, Uints_Floor));
  Udigits.Set_Last(std::max(mark.Udigits_Last, Udigits_Floor));
}

// Copies the digits out before cutting the tables and appends them again afterwards, so the result
// can have another handle than U. Callers must go on with the returned one.
Uint Uint_Release_Keeping(Table_Mark mark, Uint u) {
  if (Is_Direct(u)) {
    Uint_Release(mark);
    return u;
  }
  Digit_Vector saved;
  Load_Digits(u, saved);
  Uint_Release(mark);
  return Make_Entry(saved);
}

std::pair<Uint, Uint> Uint_Release_Keeping(Table_Mark mark, Uint u1, Uint u2) {
  if (Is_Direct(u1))
    return {u1, Uint_Release_Keeping(mark, u2)};
  if (Is_Direct(u2))
    return {Uint_Release_Keeping(mark, u1), u2};
  // Both values are read before the release, because re-creating the first could overwrite the
  // digits of the second.
  Digit_Vector saved1, saved2;
  Load_Digits(u1, saved1);
  Load_Digits(u2, saved2);
  Uint_Release(mark);
  Uint r1 = Make_Entry(saved1);
  return {r1, Make_Entry(saved2)};
}

// --- Representation

Int Direct_Value(Uint u) {
  Assert(Is_Direct(u), "uintp:221");
  return Id(u) - Uint_Bias;
}

// A direct value has at most two digits, and a negative direct one has a single digit, so one
// comparison with Base settles it.
Int Digit_Count(Uint u) {
  if (Is_Direct(u))
    return Direct_Value(u) < Base ? 1 : 2;
  return Uints[Id(u)].Length;
}

// Used for parity tests: Base is even, so the lowest digit is odd exactly when the number is. A
// negative direct value is returned with its sign.
Int Lowest_Digit(Uint u) {
  if (Is_Direct(u)) {
    Int v = Direct_Value(u);
    return v >= Base ? v % Base : v;
  }
  const Uint_Entry& e = Uints[Id(u)];
  return Udigits[e.Loc + e.Length - 1];
}

// Digits come most significant first, with the sign on the first one: 100000 gives {3, 1696} and
// -5 gives {-5}. The vector is a copy, so callers may alter it and add table entries meanwhile.
void Load_Digits(Uint u, Digit_Vector& v) {
  if (Is_Direct(u)) {
    Int value = Direct_Value(u);
    if (value < Base)
      v.assign(1, value);
    else
      v.assign({value / Base, value % Base});
    return;
  }
  Uint_Entry e = Uints[Id(u)];
  const Int* first = &Udigits[e.Loc];
  v.assign(first, first + e.Length);
}

// Brings digits to the one form the unit relies on: no leading zeros, and direct whenever the
// value permits. Uint_Eq depends on this when it takes a direct and a table value to differ. V
// holds magnitudes; the sign comes in NEGATIVE.
Uint Uint_From_Digits(std::span<const Int> v, bool negative) {
  std::size_t first = 0;
  while (first < v.size() && v[first] == 0)
    ++first;
  std::span<const Int> d = v.subspan(first);
  if (d.empty())
    return Uint_0;
  if (d.size() == 1)
    return Direct(negative ? -d[0] : d[0]);
  // Two digits give at most 32767 * 32768 + 32767 = 2**30 - 1, so the sum cannot overflow.
  // Negative two-digit values go to the table.
  if (d.size() == 2 && !negative && d[0] * Base + d[1] <= Max_Direct)
    return Direct(d[0] * Base + d[1]);
  Int loc = Udigits.Last() + 1;
  Uints.Append(Uint_Entry{static_cast<Int>(d.size()), loc});
  Udigits.Append(negative ? -d[0] : d[0]);
  Udigits.Append_All(d.subspan(1));
  return static_cast<Uint>(Uints.Last());
}

Int Cache_Hash(Int key) {
  return Hash(key);
}

std::vector<Int> Cache_Bucket_Keys(Int bucket) {
  std::vector<Int> keys;
  for (Cache_Node* n = Cache[bucket]; n != nullptr; n = n->Next)
    keys.push_back(n->Key);
  return keys;
}

// --- Conversions

Uint Uint_From_Int(Int input) {
  // One unsigned comparison tests both ends: adding 32767 maps -32767 to 0 and the upper end,
  // 1073676289, to 1073709056. Smaller negatives wrap to large numbers and fail.
  if (static_cast<uint32_t>(input) + 32'767u <= 1'073'709'056u)
    return Direct(input);
  Uint cached = Cache_Get(input);
  if (cached != No_Uint)
    return cached;
  // Absolute values are taken after dividing, since Int'First has no positive counterpart. It
  // gives the digits 2, 0, 0, and 2 * 32768 * 32768 is 2**31.
  Int d3 = std::abs(input % Base);
  Int q = input / Base;
  Int d2 = std::abs(q % Base);
  Int d1 = std::abs(q / Base);
  Int digits[3] = {d1, d2, d3};
  Uint u = Uint_From_Digits(digits, input < 0);
  Cache_Set(input, u);
  // The cache now holds this handle, so its entry must survive releases.
  Raise_Floors();
  return u;
}

Uint Uint_From_Char_Code(Char_Code input) {
  return Uint_From_Int(input);
}

// A table value is compared with the Int bounds first and raises Constraint_Error outside them. No
// more than three digits are then left to accumulate.
Int Uint_To_Int(Uint u) {
  if (Is_Direct(u))
    return Direct_Value(u);
  Check_Int_First();
  if (Uint_Lt(u, Int_First_Uint) || Uint_Lt(Int_Last_Uint, u))
    Explicit_Raise(2285);
  Uint_Entry e = Uints[Id(u)];
  Int first = Udigits[e.Loc];
  // Accumulated negated, so that Int'First fits.
  int64_t r = -std::abs(static_cast<int64_t>(first));
  for (Int k = 1; k < e.Length; ++k)
    r = r * Base - Udigits[e.Loc + k];
  return static_cast<Int>(first < 0 ? r : -r);
}

Char_Code Uint_To_Char_Code(Uint u) {
  if (Negative(u))
    Explicit_Raise(2257);
  return Uint_To_Int(u);
}

uint64_t Uint_To_Unsigned_64(Uint u) {
  if (Negative(u))
    Explicit_Raise(2317);
  if (Is_Direct(u))
    return static_cast<uint64_t>(Direct_Value(u));
  // The first use fills the cache of powers of two up to 2**64, which raises the floors.
  if (!Uint_Lt(u, Uint_Expon(Uint_2, Uint_64)))
    Explicit_Raise(2327);
  Uint_Entry e = Uints[Id(u)];
  uint64_t r = 0;
  for (Int k = 0; k < e.Length; ++k)
    r = r * Base + static_cast<uint64_t>(Udigits[e.Loc + k]);
  return r;
}

bool Uint_In_Int_Range(Uint u) {
  Assert(u != No_Uint, "uintp:1722");
  Check_Int_First();
  if (Is_Direct(u))
    return true;
  return !Uint_Lt(u, Int_First_Uint) && !Uint_Lt(Int_Last_Uint, u);
}

// --- Subtype predicates

bool Is_Valid_Uint(Uint u) {
  return u != No_Uint;
}
// The test for No_Uint comes first because the sign test would fail its assertion on it.
bool Is_Unat(Uint u) {
  return u != No_Uint && !Negative(u);
}
bool Is_Upos(Uint u) {
  return u != No_Uint && !Negative(u) && u != Uint_0;
}
bool Is_Nonzero_Uint(Uint u) {
  return u != No_Uint && u != Uint_0;
}
bool Is_Negative_Uint(Uint u) {
  return u != No_Uint && Negative(u);
}
// Comparing handles is enough here: 0 and 1 are direct, so each has a single handle.
bool Is_Boolean_Uint(Uint u) {
  return u == Uint_0 || u == Uint_1;
}
bool Is_Optional_Boolean_Uint(Uint u) {
  return u == No_Uint || Is_Boolean_Uint(u);
}

// --- Comparisons

bool Uint_Eq(Uint left, Uint right) {
  Assert(left != No_Uint, "uintp:2090");
  Assert(right != No_Uint, "uintp:2091");
  if (left == right)
    return true;
  // Equal values have the same form, and equal direct values have the same handle, so this pair
  // differs. The first digits carry the signs, so the digit comparison below covers them too.
  if (Is_Direct(left) || Is_Direct(right))
    return false;
  Uint_Entry l = Uints[Id(left)];
  Uint_Entry r = Uints[Id(right)];
  if (l.Length != r.Length)
    return false;
  for (Int k = 0; k < l.Length; ++k)
    if (Udigits[l.Loc + k] != Udigits[r.Loc + k])
      return false;
  return true;
}

bool Uint_Ne(Uint left, Uint right) {
  return !Uint_Eq(left, right);
}

bool Uint_Lt(Uint left, Uint right) {
  Assert(left != No_Uint, "uintp:1772");
  Assert(right != No_Uint, "uintp:1773");
  if (left == right)
    return false;
  // Direct handles are values shifted by a constant, so their order is that of the values.
  if (Is_Direct(left) && Is_Direct(right))
    return Id(left) < Id(right);
  Digit_Vector l, r;
  Load_Digits(left, l);
  Load_Digits(right, r);
  bool left_neg = l[0] < 0;
  bool right_neg = r[0] < 0;
  if (left_neg != right_neg)
    return left_neg;
  // More digits mean a larger magnitude, which is the smaller number when both are negative.
  if (l.size() != r.size())
    return left_neg ? l.size() > r.size() : l.size() < r.size();
  if (l[0] != r[0])
    return l[0] < r[0];
  // Digits after the first are unsigned, so their order turns round for negatives: -50000 is {-1,
  // 17232} and -40000 is {-1, 7232}, and the larger second digit marks the smaller number.
  for (std::size_t k = 1; k < l.size(); ++k)
    if (l[k] != r[k])
      return left_neg ? l[k] > r[k] : l[k] < r[k];
  return false;
}

bool Uint_Le(Uint left, Uint right) {
  return !Uint_Lt(right, left);
}
bool Uint_Gt(Uint left, Uint right) {
  return Uint_Lt(right, left);
}
bool Uint_Ge(Uint left, Uint right) {
  return !Uint_Lt(left, right);
}
Uint Uint_Max(Uint left, Uint right) {
  return Uint_Lt(left, right) ? right : left;
}
Uint Uint_Min(Uint left, Uint right) {
  return Uint_Lt(right, left) ? right : left;
}

// --- Measures

Int Uint_Bit_Count(Uint u) {
  Assert(u != No_Uint, "uintp:2090");
  Assert(Int_First_Uint != No_Uint, "uintp:2091");
  if (Uint_Eq(u, Int_First_Uint))
    return 32;
  Int bits = 0;
  Int num;
  if (!Is_Direct(u) && !Uint_In_Int_Range(u)) {
    const Uint_Entry& e = Uints[Id(u)];
    bits = (e.Length - 1) * 15;
    num = Udigits[e.Loc];
  } else {
    num = Uint_To_Int(u);
  }
  for (uint32_t m = static_cast<uint32_t>(std::abs(static_cast<int64_t>(num))); m != 0; m >>= 1)
    ++bits;
  return bits;
}

Int Uint_Signed_Bit_Count(Uint u) {
  return Uint_Bit_Count(u) + (Negative(u) ? 1 : 0);
}

// An upper bound without sign: a base-32768 digit adds at most five decimal digits.
// Uint_Decimal_Digits_Min is the matching lower bound, 4 * 3 - 3 = 9 for three digits, where the
// smallest value, 2**30, has ten.
Int Uint_Decimal_Digits_Max(Uint u) {
  if (Is_Direct(u))
    return Direct_Value(u) < Base ? 5 : 10;
  return 5 * Uints[Id(u)].Length;
}

Int Uint_Decimal_Digits_Min(Uint u) {
  if (Is_Direct(u))
    return Direct_Value(u) < Base ? 1 : 5;
  return 4 * Uints[Id(u)].Length - 3;
}

// --- Arithmetic

Uint Uint_Add(Uint left, Uint right) {
  Assert(left != No_Uint, "uintp:803");
  Assert(right != No_Uint, "uintp:804");
  // Two direct values add up to at most 2147352578, which still fits in Int.
  if (Is_Direct(left) && Is_Direct(right))
    return Uint_From_Int(Direct_Value(left) + Direct_Value(right));
  if (left == Uint_0)
    return right;
  if (right == Uint_0)
    return left;
  Digit_Vector x, y;
  Load_Digits(left, x);
  Load_Digits(right, y);
  bool x_neg = x[0] < 0;
  bool y_neg = y[0] < 0;
  Int x_len = static_cast<Int>(x.size());
  Int y_len = static_cast<Int>(y.size());
  // The extra leading place takes the last carry. Both operands are aligned at the right, so their
  // first digits lie at n - x_len and n - y_len, where the signs are removed.
  Int n = std::max(x_len, y_len) + 1;
  Digit_Vector xm(n, 0), ym(n, 0);
  std::copy(x.begin(), x.end(), xm.end() - x_len);
  std::copy(y.begin(), y.end(), ym.end() - y_len);
  xm[n - x_len] = std::abs(xm[n - x_len]);
  ym[n - y_len] = std::abs(ym[n - y_len]);
  if (x_neg == y_neg) {
    Int carry = 0;
    for (Int k = n - 1; k >= 0; --k) {
      Int digit = xm[k] + ym[k] + carry;
      carry = digit > Base - 1 ? 1 : 0;
      xm[k] = digit - carry * Base;
    }
    return Uint_From_Digits(xm, x_neg);
  }
  // Different signs: subtract the smaller magnitude from the larger.
  int order = 0;
  for (Int k = 0; k < n && order == 0; ++k)
    if (xm[k] != ym[k])
      order = xm[k] > ym[k] ? 1 : -1;
  if (order == 0)
    return Uint_0;
  bool result_neg = x_neg;
  // The larger magnitude must be the one subtracted from, and it gives the result its sign.
  // Otherwise a borrow would be left over at the top.
  if (order < 0) {
    std::swap(xm, ym);
    result_neg = y_neg;
  }
  // The borrow is 0 or -1 and is added, so subtracting borrow * Base lifts a negative digit by
  // Base.
  Int borrow = 0;
  for (Int k = n - 1; k >= 0; --k) {
    Int digit = xm[k] - ym[k] + borrow;
    borrow = digit < 0 ? -1 : 0;
    xm[k] = digit - borrow * Base;
  }
  return Uint_From_Digits(xm, result_neg);
}

Uint Uint_Negate(Uint right) {
  if (Is_Direct(right))
    return Uint_From_Int(-Direct_Value(right));
  Digit_Vector v;
  Load_Digits(right, v);
  // The first digit of a table value is never zero, so its sign alone decides. Going through
  // Uint_From_Digits matters: the negation of -40000 fits in a direct handle.
  bool negative = v[0] > 0;
  v[0] = std::abs(v[0]);
  return Uint_From_Digits(v, negative);
}

Uint Uint_Sub(Uint left, Uint right) {
  if (Is_Direct(left) && Is_Direct(right))
    return Uint_From_Int(Direct_Value(left) - Direct_Value(right));
  if (Is_Direct(right))
    return Uint_Add(left, Uint_From_Int(-Direct_Value(right)));
  return Uint_Add(left, Uint_Negate(right));
}

Uint Uint_Sub(Int left, Uint right) {
  return Uint_Add(Uint_From_Int(left), Uint_Negate(right));
}

Uint Uint_Sub(Uint left, Int right) {
  // Int'First cannot be negated in Int, so the 2**31 to be added is split into Int'Last and 1.
  if (right == std::numeric_limits<Int>::min())
    return Uint_Add(Uint_Add(left, Uint_From_Int(std::numeric_limits<Int>::max())), Uint_1);
  return Uint_Add(left, Uint_From_Int(-right));
}

Uint Uint_Abs(Uint right) {
  if (Negative(right))
    return Uint_Negate(right);
  return right;
}

namespace {

// Magnitudes for the long products: two digits of a Uint per element (base 2**30), least
// significant first.
using Magnitude = std::vector<std::uint32_t>;
constexpr std::uint32_t Wide_Mask = (1u << 30) - 1;
// Below this many Uint digits in the shorter operand the plain product is the faster one.
constexpr std::size_t Split_Threshold = 40;

// out[0 .. n + m) += a * b; every element stays below 2**30.
void Plain_Product(const std::uint32_t* a, std::size_t n, const std::uint32_t* b, std::size_t m,
                   std::uint32_t* out) {
  // OUT is added to, not overwritten, so callers can gather several products in it; the carry loop
  // relies on OUT having room for the whole sum. The 64-bit T holds the product of two 30-bit
  // elements plus carry and old content.
  for (std::size_t j = 0; j < m; ++j) {
    std::uint64_t carry = 0, bj = b[j];
    for (std::size_t k = 0; k < n; ++k) {
      std::uint64_t t = bj * a[k] + carry + out[j + k];
      carry = t >> 30;
      out[j + k] = static_cast<std::uint32_t>(t & Wide_Mask);
    }
    for (std::size_t k = j + n; carry != 0; ++k) {
      std::uint64_t t = out[k] + carry;
      carry = t >> 30;
      out[k] = static_cast<std::uint32_t>(t & Wide_Mask);
    }
  }
}

// acc[offset ..] += x; acc is long enough for the sum.
void Add_At(std::uint32_t* acc, std::size_t offset, const std::uint32_t* x, std::size_t n) {
  std::uint32_t carry = 0;
  std::size_t k = 0;
  for (; k < n; ++k) {
    // Two elements below 2**30 and a carry stay below 2**31, so 32 bits are enough.
    std::uint32_t t = acc[offset + k] + x[k] + carry;
    carry = t >> 30;
    acc[offset + k] = t & Wide_Mask;
  }
  for (; carry != 0; ++k) {
    std::uint32_t t = acc[offset + k] + carry;
    carry = t >> 30;
    acc[offset + k] = t & Wide_Mask;
  }
}

// acc -= x, with acc >= x.
void Subtract(Magnitude& acc, const std::uint32_t* x, std::size_t n) {
  std::int64_t borrow = 0;
  // Past the end of X the loop goes on only while a borrow is pending. As ACC is at least X, the
  // borrow is gone by the end.
  for (std::size_t k = 0; k < acc.size() && (k < n || borrow != 0); ++k) {
    std::int64_t t = std::int64_t{acc[k]} - (k < n ? std::int64_t{x[k]} : 0) - borrow;
    borrow = t < 0;
    acc[k] = static_cast<std::uint32_t>(borrow ? t + (std::int64_t{1} << 30) : t);
  }
}

Magnitude Sum(const std::uint32_t* a, std::size_t n, const std::uint32_t* b, std::size_t m) {
  Magnitude s(std::max(n, m) + 1, 0);
  Add_At(s.data(), 0, a, n);
  Add_At(s.data(), 0, b, m);
  return s;
}

// out[0 .. n + m) += a * b by splitting both operands in halves (three products of half size
// instead of four), so that the values of literals with long exponents are built at once.
void Split_Product(const std::uint32_t* a, std::size_t n, const std::uint32_t* b, std::size_t m,
                   std::uint32_t* out) {
  if (n < m) {
    std::swap(a, b);
    std::swap(n, m);
  }
  // M counts 30-bit elements here, each holding two digits of a Uint.
  if (m < Split_Threshold) {
    Plain_Product(a, n, b, m, out);
    return;
  }
  const std::size_t h = n / 2;
  // With M at most H, B has no upper half to split off. The two partial products overlap in OUT,
  // which works because products are added to it.
  if (m <= h) {
    // A short right operand: the left one in two pieces.
    Split_Product(a, h, b, m, out);
    Split_Product(a + h, n - h, b, m, out + h);
    return;
  }
  Magnitude z0(2 * h, 0), z2(n + m - 2 * h, 0);
  Split_Product(a, h, b, h, z0.data());
  Split_Product(a + h, n - h, b + h, m - h, z2.data());
  // The product of the sums less both outer products leaves the cross terms. In decimal, 12 * 34:
  // z0 = 2 * 4 = 8, z2 = 1 * 3 = 3, and z1 = 3 * 7 - 8 - 3 = 10, so the result is 300 + 100 + 8 =
  // 408.
  Magnitude sa = Sum(a, h, a + h, n - h), sb = Sum(b, h, b + h, m - h);
  Magnitude z1(sa.size() + sb.size(), 0);
  Split_Product(sa.data(), sa.size(), sb.data(), sb.size(), z1.data());
  Subtract(z1, z0.data(), z0.size());
  Subtract(z1, z2.data(), z2.size());
  // The vector is longer than its value needs. Without trimming, adding it at offset H could reach
  // past the end of OUT.
  while (!z1.empty() && z1.back() == 0)
    z1.pop_back();
  Add_At(out, 0, z0.data(), z0.size());
  Add_At(out, h, z1.data(), z1.size());
  Add_At(out, 2 * h, z2.data(), z2.size());
}

// Digits of a Uint (most significant first) to a magnitude, and back.
Magnitude To_Magnitude(const Digit_Vector& v) {
  // Digits are paired from the least significant end: {1, 2, 3} becomes {2 * 32768 + 3, 1}. They
  // must be non-negative, so Uint_Mul removes the signs first.
  Magnitude m((v.size() + 1) / 2);
  for (std::size_t k = 0; k < v.size(); ++k) {
    std::uint32_t d = static_cast<std::uint32_t>(v[v.size() - 1 - k]);
    m[k / 2] |= k % 2 == 0 ? d : d << 15;
  }
  return m;
}

// The product of two long magnitudes (most significant digit first, as loaded), in p.
void Long_Product(const Digit_Vector& l, const Digit_Vector& r, Digit_Vector& p) {
  Magnitude a = To_Magnitude(l), b = To_Magnitude(r);
  Magnitude out(a.size() + b.size(), 0);
  Split_Product(a.data(), a.size(), b.data(), b.size(), out.data());
  // An odd digit count is rounded up, so P can be longer than both operands together;
  // Uint_From_Digits strips the leading zeros.
  p.assign(2 * out.size(), 0);
  for (std::size_t k = 0; k < out.size(); ++k) {
    p[p.size() - 1 - 2 * k] = static_cast<Int>(out[k] & (Base - 1));
    p[p.size() - 2 - 2 * k] = static_cast<Int>(out[k] >> 15);
  }
}

} // namespace

Uint Uint_Mul(Uint left, Uint right) {
  // Operands up to Base give a product of at most 2**30, which fits in Int. Larger ones go through
  // the digits.
  if (Is_Direct(left) && Is_Direct(right) && Direct_Value(left) <= Base &&
      Direct_Value(right) <= Base)
    return Uint_From_Int(Direct_Value(left) * Direct_Value(right));
  Digit_Vector l, r;
  Load_Digits(left, l);
  Load_Digits(right, r);
  bool negative = (l[0] < 0) != (r[0] < 0);
  l[0] = std::abs(l[0]);
  r[0] = std::abs(r[0]);
  std::size_t m = l.size(), n = r.size();
  Digit_Vector p(m + n, 0);
  if (std::min(m, n) >= Split_Threshold) {
    Long_Product(l, r, p);
    return Uint_From_Digits(p, negative);
  }
  // Works from the least significant digits. T is at most 32767 * 32767 + 2 * 32767 = 2**30 - 1,
  // so it fits in Int, and p[j] has not been used before it receives the final carry.
  for (std::size_t j = n; j-- > 0;) {
    Int carry = 0;
    Int rj = r[j];
    for (std::size_t k = m; k-- > 0;) {
      // Non-negative, so the shift and the mask are the division and the remainder.
      Int t = rj * l[k] + carry + p[j + k + 1];
      carry = t >> 15;
      p[j + k + 1] = t & (Base - 1);
    }
    p[j] = carry;
  }
  return Uint_From_Digits(p, negative);
}

// Division truncates towards zero, and the remainder has the sign of LEFT: -7 by 3 gives -2 and
// -1. A skipped result comes back as No_Uint.
std::pair<Uint, Uint> Uint_Div_Rem(Uint left, Uint right, bool skip_quotient, bool skip_remainder) {
  Assert(right != No_Uint, "uintp:2090");
  Assert(right != Uint_0, "uintp:1038");
  Uint quotient = No_Uint, remainder = No_Uint;
  if (Is_Direct(left) && Is_Direct(right)) {
    Int a = Direct_Value(left), b = Direct_Value(right);
    if (!skip_quotient)
      quotient = Uint_From_Int(a / b);
    if (!skip_remainder)
      remainder = b == -1 ? Uint_0 : Uint_From_Int(a % b);
    return {quotient, remainder};
  }
  Int m = Digit_Count(left), n = Digit_Count(right);
  // Fewer digits mean a smaller magnitude, so the quotient is 0 and LEFT itself is the remainder.
  if (m < n) {
    if (!skip_quotient)
      quotient = Uint_0;
    if (!skip_remainder)
      remainder = left;
    return {quotient, remainder};
  }
  Digit_Vector l, r;
  Load_Digits(left, l);
  Load_Digits(right, r);
  bool left_neg = l[0] < 0;
  bool quotient_neg = left_neg != (r[0] < 0);
  l[0] = std::abs(l[0]);
  r[0] = std::abs(r[0]);
  // Short division: the remainder stays below the divisor, so T stays below 2**30. For 2**30 by 3
  // the digits {1, 0, 0} give {0, 10922, 21845} and remainder 1.
  if (n == 1) {
    Int d = r[0];
    Int rem = 0;
    Digit_Vector q(m);
    for (Int k = 0; k < m; ++k) {
      Int t = l[k] + rem * Base;
      q[k] = t / d;
      rem = t % d;
    }
    if (!skip_quotient)
      quotient = Uint_From_Digits(q, quotient_neg);
    if (!skip_remainder)
      remainder = Uint_From_Int(left_neg ? -rem : rem);
    return {quotient, remainder};
  }
  // Long division on the magnitudes; u(0) is the extra leading digit.
  Digit_Vector u(m + 1), v = r;
  u[0] = 0;
  std::copy(l.begin(), l.end(), u.begin() + 1);
  // Scaling both operands by D brings the first divisor digit to at least Base / 2, which keeps
  // the quotient estimates below close. The quotient is unaffected; the remainder is scaled back
  // at the end.
  Int d = Base / (v[0] + 1);
  if (d > 1) {
    Int carry = 0;
    for (Int k = m; k >= 0; --k) {
      Int t = d * u[k] + carry;
      carry = t / Base;
      u[k] = t % Base;
    }
    carry = 0;
    for (Int k = n - 1; k >= 0; --k) {
      Int t = d * v[k] + carry;
      carry = t / Base;
      v[k] = t % Base;
    }
  }
  Digit_Vector q(m - n + 1);
  for (Int j = 0; j <= m - n; ++j) {
    int64_t t = static_cast<int64_t>(u[j]) * Base + u[j + 1];
    int64_t q_hat = t / v[0];
    int64_t r_hat = t % v[0];
    // The estimate comes from two digits of U and can be too large; the second divisor digit
    // corrects it. Once r_hat reaches Base the condition can no longer hold, hence the exit.
    while (q_hat > Base - 1 || v[1] * q_hat > r_hat * Base + u[j + 2]) {
      --q_hat;
      r_hat += v[0];
      if (r_hat > Base - 1)
        break;
    }
    int64_t borrow = 0;
    for (Int k = n - 1; k >= 0; --k) {
      int64_t s = u[j + k + 1] - q_hat * v[k] + borrow;
      // Rounds down for negative S too, so the digit kept lies in 0 .. Base - 1: s = -1 gives
      // borrow -1 and digit 32767.
      borrow = s >= 0 ? s / Base : -((-s + Base - 1) / Base);
      u[j + k + 1] = static_cast<Int>(s - borrow * Base);
    }
    u[j] = static_cast<Int>(u[j] + borrow);
    // The estimate was still one too large. Adding the divisor back once repairs the digits, and
    // its carry cancels the negative leading one.
    if (u[j] < 0) {
      --q_hat;
      Int carry = 0;
      for (Int k = n - 1; k >= 0; --k) {
        Int s = v[k] + carry + u[j + k + 1];
        carry = s > Base - 1 ? 1 : 0;
        u[j + k + 1] = s - carry * Base;
      }
      u[j] += carry;
    }
    q[j] = static_cast<Int>(q_hat);
  }
  if (!skip_quotient)
    quotient = Uint_From_Digits(q, quotient_neg);
  // The last N digits of U hold the remainder times D, so a short division by D restores it.
  if (!skip_remainder) {
    Digit_Vector s(n);
    Int rem = 0;
    for (Int k = 0; k < n; ++k) {
      Int t = u[m - n + 1 + k] + rem * Base;
      s[k] = t / d;
      rem = t % d;
    }
    remainder = Uint_From_Digits(s, left_neg);
  }
  return {quotient, remainder};
}

Uint Uint_Div(Uint left, Uint right) {
  return Uint_Div_Rem(left, right, false, true).first;
}

Uint Uint_Rem(Uint left, Uint right) {
  Assert(right != No_Uint, "uintp:2090");
  Assert(right != Uint_0, "uintp:2205");
  if (Is_Direct(left) && Is_Direct(right)) {
    Int a = Direct_Value(left), b = Direct_Value(right);
    return b == -1 ? Uint_0 : Uint_From_Int(a % b);
  }
  return Uint_Div_Rem(left, right, true, false).second;
}

// The result takes the sign of RIGHT, unlike that of Uint_Rem: -7 mod 3 has remainder -1 and gives
// 3 - 1 = 2. A zero remainder must stay 0 and not become RIGHT.
Uint Uint_Mod(Uint left, Uint right) {
  Uint r = Uint_Rem(left, right);
  if (Negative(left) == Negative(right))
    return r;
  return r == Uint_0 ? Uint_0 : Uint_Add(right, r);
}

// The zero exponent is tested first, so 0 ** 0 is 1.
Uint Uint_Expon(Uint left, Uint right) {
  Assert(!Negative(right), "uintp:1361");
  if (right == Uint_0)
    return Uint_1;
  Assert(left != No_Uint, "uintp:2090");
  if (left == Uint_0)
    return Uint_0;
  if (left == Uint_1)
    return Uint_1;
  if (right == Uint_1)
    return left;
  // Powers of 2 and 10 up to 128 are filled in upwards from the last one stored. The floors rise
  // after each step because the array keeps the handle.
  if (!Uint_Lt(Uint_128, right) && (left == Uint_2 || left == Uint_10)) {
    Int n = Direct_Value(right);
    Uint* powers = left == Uint_2 ? Powers_Of_2 : Powers_Of_10;
    Int& filled = left == Uint_2 ? Powers_Of_2_Filled : Powers_Of_10_Filled;
    for (Int j = filled + 1; j <= n; ++j) {
      powers[j] = Uint_Mul(powers[j - 1], left);
      Raise_Floors();
    }
    filled = std::max(filled, n);
    return powers[n];
  }
  Table_Mark mark = Uint_Mark();
  Uint result = Uint_1;
  Uint n = right;
  Uint squares = left;
  for (;;) {
    // Squares and multiplies by the bits of the exponent: for 3 ** 5, bit 1 gives 3, bit 0 passes
    // over 9, and bit 1 gives 3 * 81 = 243. Leaving before the next squaring spares the largest
    // product.
    if (Lowest_Digit(n) % 2 != 0)
      result = Uint_Mul(result, squares);
    n = Uint_Div(n, Uint_2);
    if (n == Uint_0)
      break;
    squares = Uint_Mul(squares, squares);
  }
  return Uint_Release_Keeping(mark, result);
}

// Gives the two leading digits of LEFT and the part of RIGHT at the same scale. For {5, 6, 7} and
// {8, 9} that is 5 * 32768 + 6 = 163846 and 8; a RIGHT shorter by two digits or more gives 0.
std::pair<Int, Int> Leading_Digit_Pair(Uint left, Uint right) {
  Assert(!Uint_Lt(left, right), "uintp:550");
  Assert(!Is_Direct(left) || Is_Direct(right), "uintp:553");
  if (Is_Direct(left) && Is_Direct(right))
    return {Direct_Value(left), Direct_Value(right)};
  Uint_Entry le = Uints[Id(left)];
  Int left_hat = std::abs(Udigits[le.Loc]) * Base + Udigits[le.Loc + 1];
  Int r1, r2, right_length;
  if (Is_Direct(right)) {
    Int value = Direct_Value(right);
    r1 = value / Base;
    r2 = value % Base;
    right_length = 2;
  } else {
    Uint_Entry re = Uints[Id(right)];
    r1 = Udigits[re.Loc];
    r2 = Udigits[re.Loc + 1];
    right_length = re.Length;
  }
  Int right_hat = 0;
  if (right_length == le.Length)
    right_hat = r1 * Base + r2;
  else if (right_length == le.Length - 1)
    right_hat = r1;
  return {left_hat, right_hat};
}

// Euclid's algorithm for JIN >= KIN >= 0: 48 and 18 go through 12 and 6 to 0, which returns 6.
Int Int_GCD(Int jin, Int kin) {
  Assert(jin >= kin, "uintp:233");
  Assert(kin >= 0, "uintp:234");
  Int j = jin, k = kin;
  while (k != 0) {
    Int t = j % k;
    if (t != 0 && (t < 0) != (k < 0))
      t += k;
    j = k;
    k = t;
  }
  return j;
}

// Lehmer's method: several Euclid steps are worked out on the leading digits alone and then
// applied to the long numbers at once. UIN must be at least VIN, and VIN not negative.
Uint Uint_GCD(Uint uin, Uint vin) {
  Assert(!Uint_Lt(uin, vin), "uintp:1577");
  Assert(!Negative(vin), "uintp:1578");
  Table_Mark mark = Uint_Mark();
  Uint u = uin, v = vin;
  Int steps = 101;
  for (;;) {
    if (Is_Direct(v)) {
      if (v == Uint_0)
        return u;
      // One long remainder brings both numbers into the Int range; it is below V, as Int_GCD
      // demands.
      return Uint_From_Int(Int_GCD(Direct_Value(v), Uint_To_Int(Uint_Rem(u, v))));
    }
    auto [u_hat_i, v_hat_i] = Leading_Digit_Pair(u, v);
    int64_t u_hat = u_hat_i, v_hat = v_hat_i;
    if (v_hat == 0) {
      Uint t = Uint_Rem(u, v);
      u = v;
      v = t;
    } else {
      int64_t a = 1, b = 0, c = 0, d = 1;
      for (;;) {
        if (v_hat + d == 0)
          break;
        // The two quotients bound the true one from both sides. Where they agree the step is
        // certain; where they differ the leading digits no longer decide it.
        int64_t q = (u_hat + b) / (v_hat + d);
        if (v_hat + c == 0 || q != (u_hat + a) / (v_hat + c))
          break;
        int64_t t = a - q * c;
        a = c;
        c = t;
        t = b - q * d;
        b = d;
        d = t;
        t = u_hat - q * v_hat;
        u_hat = v_hat;
        v_hat = t;
        if (v_hat + c == 0)
          break;
      }
      // Not one step was certain, so a full division guarantees progress.
      if (b == 0) {
        Uint t = Uint_Rem(u, v);
        u = v;
        v = t;
      } else {
        auto to_uint = [](int64_t x) { return Uint_From_Int(static_cast<Int>(x)); };
        // Both combinations need the old U and V, so neither is assigned before both are computed.
        Uint new_u = Uint_Add(Uint_Mul(to_uint(a), u), Uint_Mul(to_uint(b), v));
        Uint new_v = Uint_Add(Uint_Mul(to_uint(c), u), Uint_Mul(to_uint(d), v));
        u = new_u;
        v = new_v;
      }
    }
    // After every 101 rounds the temporaries are dropped; U and V come back under new handles.
    if (--steps == 0) {
      std::tie(u, v) = Uint_Release_Keeping(mark, u, v);
      steps = 101;
    }
  }
}

// Reducing after each product keeps the numbers short. For 3 ** 5 mod 7 the result goes 3, then 3
// * 4 mod 7 = 5, while the squares go 2, 4.
Uint Uint_Power_Mod(Uint base, Uint exponent, Uint modulo) {
  Table_Mark mark = Uint_Mark();
  Uint result = Uint_1;
  Uint e = exponent;
  Uint b = base;
  for (;;) {
    if (e == Uint_0)
      return Uint_Release_Keeping(mark, result);
    if (Lowest_Digit(e) % 2 == 1)
      result = Uint_Rem(Uint_Mul(result, b), modulo);
    e = Uint_Div(e, Uint_2);
    b = Uint_Rem(Uint_Mul(b, b), modulo);
  }
}

// Extended Euclid with the coefficients kept non-negative and their alternating sign in S. For 3
// modulo 7, q = 2 and r = 1 give 2, and S = 1 turns it into 7 - 2 = 5. If no remainder of 1 turns
// up, the next division fails its assertion on a zero divisor.
Uint Uint_Inverse_Mod(Uint n, Uint modulo) {
  Table_Mark mark = Uint_Mark();
  Uint u = modulo, v = n, x = Uint_1, y = Uint_0;
  int s = 1;
  for (;;) {
    auto [q, r] = Uint_Div_Rem(u, v);
    Uint t = Uint_Add(y, Uint_Mul(q, x));
    if (r == Uint_1) {
      x = t;
      break;
    }
    s = -s;
    u = v;
    y = x;
    x = t;
    v = r;
  }
  if (s == 1)
    x = Uint_Sub(modulo, x);
  return Uint_Release_Keeping(mark, x);
}

// --- Images

namespace {

// The hexadecimal choice of Auto: A is at least 2**16 and A, or A + 1 for odd A, is a power
// of two.
bool Is_Power_Image(Uint a) {
  Uint t = Uint_Expon(Uint_2, Uint_16);
  a = Uint_Abs(a);
  if (Uint_Lt(a, t))
    return false;
  if (Uint_Rem(a, Uint_2) == Uint_1)
    a = Uint_Add(a, Uint_1);
  // Whole factors of 2**16 go first, then single twos: 2**20 leaves 16, then 8, 4, 2. A remainder
  // on the way shows another factor.
  do {
    auto [q, r] = Uint_Div_Rem(a, t);
    if (r != Uint_0)
      return false;
    a = q;
  } while (!Uint_Lt(a, t));
  while (Uint_Lt(Uint_2, a)) {
    auto [q, r] = Uint_Div_Rem(a, Uint_2);
    if (r != Uint_0)
      return false;
    a = q;
  }
  return true;
}

// The digits of the magnitude M (base-32768 digits, most significant first), most significant
// first. Decimal digits come from divisions by 10**4 in place; hexadecimal ones from the bits.
std::string Digits_Of(Digit_Vector m, bool hex) {
  std::string out;
  if (hex) {
    // Bits from the least significant end, four at a time.
    uint32_t acc = 0;
    int bits = 0;
    // At most three bits wait from the previous digit, so ACC needs no more than 18.
    for (std::size_t k = m.size(); k-- > 0;) {
      acc |= static_cast<uint32_t>(m[k]) << bits;
      bits += 15;
      while (bits >= 4) {
        out.push_back("0123456789ABCDEF"[acc & 15]);
        acc >>= 4;
        bits -= 4;
      }
    }
    if (bits > 0)
      out.push_back("0123456789ABCDEF"[acc & 15]);
  } else {
    std::size_t first = 0;
    // Each pass divides by 10000 and yields four digits, lowest first: 123456 gives 3456, then 12
    // as 0012. The padding zeros end up last in OUT and are removed below, where one digit is kept
    // for zero.
    while (first < m.size()) {
      int64_t rem = 0;
      for (std::size_t k = first; k < m.size(); ++k) {
        int64_t t = rem * Base + m[k];
        m[k] = static_cast<Int>(t / 10'000);
        rem = t % 10'000;
      }
      while (first < m.size() && m[first] == 0)
        ++first;
      for (int d = 0; d < 4; ++d) {
        out.push_back(static_cast<char>('0' + rem % 10));
        rem /= 10;
      }
    }
  }
  while (out.size() > 1 && out.back() == '0')
    out.pop_back();
  if (out.empty())
    out.push_back('0');
  return {out.rbegin(), out.rend()};
}

void Put_Image(std::string_view text, bool to_buffer) {
  if (!to_buffer) {
    for (char c : text)
      Output::Write_Character(c);
    return;
  }
  constexpr std::size_t Kept = 1019;
  std::size_t kept = std::min(text.size(), Kept);
  std::string suffix;
  // The suffix gives the number of characters left out: 1500 characters cut to 1019 end in E481.
  // Dropping one more changes that count, so the suffix is rebuilt each time.
  if (text.size() > Kept) {
    // Fewer digits when the count would not fit after them.
    for (;;) {
      suffix = "E" + std::to_string(text.size() - kept);
      if (kept + suffix.size() <= static_cast<std::size_t>(Uint_Image_Buffer_Size))
        break;
      --kept;
    }
  }
  std::copy_n(text.data(), kept, Uint_Image_Buffer + 1);
  std::copy(suffix.begin(), suffix.end(), Uint_Image_Buffer + 1 + kept);
  Uint_Image_Length = static_cast<Int>(kept + suffix.size());
}

} // namespace

void Format_Uint(Uint input, bool to_buffer, Uint_Format format) {
  // Output that bypasses the buffer therefore leaves the length at 0 and the previous image is
  // lost.
  Uint_Image_Length = 0;
  if (input == No_Uint) {
    Put_Image("No_Uint", to_buffer);
    return;
  }
  Table_Mark mark = Uint_Mark();
  std::string text;
  bool negative = Negative(input);
  if (negative)
    text.push_back('-');
  // Auto turns to hexadecimal for values such as 2**20, shown as 16#1000_00#.
  bool hex = format == Uint_Format::Hex || (format == Uint_Format::Auto && Is_Power_Image(input));
  Digit_Vector m;
  Load_Digits(input, m);
  m[0] = std::abs(m[0]);
  std::string digits = Digits_Of(std::move(m), hex);
  if (hex) {
    text += "16#";
    // An underscore after every fourth digit from the left.
    for (std::size_t k = 0; k < digits.size(); ++k) {
      if (k != 0 && k % 4 == 0)
        text.push_back('_');
      text.push_back(digits[k]);
    }
    text.push_back('#');
  } else {
    text += digits;
  }
  Put_Image(text, to_buffer);
  // The text is complete by now, so the temporaries of the power test can go.
  Uint_Release(mark);
}

void Uint_Image(Uint input, Uint_Format format) {
  Format_Uint(input, true, format);
}

// Goes through the shared image buffer, so it replaces the last image and shortens long numbers as
// Put_Image does.
std::string Uint_Image_String(Uint input, Uint_Format format) {
  Uint_Image(input, format);
  return std::string(Uint_Image_View());
}

void Uint_Write(Uint input, Uint_Format format) {
  Format_Uint(input, false, format);
}

void Debug_Print_Hex(Uint input) {
  Uint_Write(input, Uint_Format::Hex);
  Output::Write_End_Of_Line();
}

void Debug_Print_Decimal(Uint input) {
  Uint_Write(input, Uint_Format::Decimal);
  Output::Write_End_Of_Line();
}

} // namespace Uintp
