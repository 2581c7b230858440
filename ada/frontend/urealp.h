// Unit Urealp: the universal reals, exact real values kept either as a reduced fraction of two
// universal integers (Base 0) or in a based form, Numerator / Base ** Denominator, which keeps
// literals as written. Every value is an entry of the Ureals table named by its index; entries
// never change once made, and equal values may have many identifiers. Operations on operands
// of one base keep the base; the others reduce to fractions by the greatest common divisor.
// Comparisons try cheap decimal-exponent estimates from the digit counts before multiplying
// out, and release every temporary they make.
#pragma once

#include "ada/frontend/table.h"
#include "ada/frontend/types.h"
#include "ada/frontend/uintp.h"

#include <cstdint>

namespace Urealp {

using Types::Int;
using Types::Nat;
using Uintp::Uint;

enum class Ureal : Int {};

inline constexpr Int No_Ureal_Id = -599'999'999;
inline constexpr Ureal No_Ureal = static_cast<Ureal>(No_Ureal_Id);
inline constexpr Int Ureal_First_Entry = -599'999'998;

struct Real_Entry {
  Uint Numerator;   // never negative once stored
  Uint Denominator; // the exponent when Base is not 0
  Nat Base;         // 0: a fraction
  bool Is_Negative;
};

inline Table::Table<Real_Entry, Ureal_First_Entry, 200, 100> Ureals{"Ureals", "table", "urealp:51"};

// Init of the table, then the 22 predefined constants (entries -599_999_998 onward).
void Initialize();

Ureal Store_Real(const Real_Entry& e);
Real_Entry Reduce_To_Rational(const Real_Entry& e);

Ureal Ureal_From_Components(Uint numerator, Uint denominator, Nat base, bool is_negative);
Ureal Ureal_From_Uint(Uint u);
Uint Numerator_Of(Ureal r);
Uint Denominator_Of(Ureal r);
Nat Base_Of(Ureal r);
bool Is_Negative_Real(Ureal r);
bool Is_Zero_Real(Ureal r);
bool Is_Positive_Real(Ureal r);
Uint Normalized_Numerator(Ureal r);
Uint Normalized_Denominator(Ureal r);
inline bool Same_Real(Ureal l, Ureal r) {
  return l == r;
}
Int Real_Mark();
void Real_Release(Int mark);

// --- Arithmetic

Ureal Ureal_Add(Ureal l, Ureal r);
Ureal Ureal_Sub(Ureal l, Ureal r);
Ureal Ureal_Mul(Ureal l, Ureal r);
Ureal Ureal_Div(Ureal l, Ureal r);
#define KOB_UREALP_MIXED(NAME)                                                                     \
  inline Ureal NAME(Uint l, Ureal r) {                                                             \
    return NAME(Ureal_From_Uint(l), r);                                                            \
  }                                                                                                \
  inline Ureal NAME(Ureal l, Uint r) {                                                             \
    return NAME(l, Ureal_From_Uint(r));                                                            \
  }
KOB_UREALP_MIXED(Ureal_Add)
KOB_UREALP_MIXED(Ureal_Sub)
KOB_UREALP_MIXED(Ureal_Mul)
KOB_UREALP_MIXED(Ureal_Div)
#undef KOB_UREALP_MIXED
Ureal Ureal_Expon(Ureal r, Uint n);
Ureal Ureal_Negate(Ureal r);
Ureal Ureal_Abs(Ureal r);

// --- Conversions to universal integers

Uint Ureal_Trunc(Ureal r);
Uint Ureal_Floor(Ureal r);
Uint Ureal_Ceiling(Ureal r);
Uint Ureal_Round(Ureal r); // halves away from zero

// --- Comparisons

bool Ureal_Eq(Ureal l, Ureal r);
bool Ureal_Ne(Ureal l, Ureal r);
bool Ureal_Lt(Ureal l, Ureal r);
bool Ureal_Le(Ureal l, Ureal r);
bool Ureal_Gt(Ureal l, Ureal r);
bool Ureal_Ge(Ureal l, Ureal r);
Ureal Ureal_Max(Ureal l, Ureal r);
Ureal Ureal_Min(Ureal l, Ureal r);

// The decimal-exponent estimates of a value: its decimal exponent lies in Lo .. Hi. A base
// above 16, which no operation makes, fails the check "urealp:312" like base 0.
Int Decimal_Exponent_Hi(Ureal v);
Int Decimal_Exponent_Lo(Ureal v);

// --- Predefined constants

Ureal Get_Constant_Zero();
Ureal Get_Constant_Minus_Zero();
Ureal Get_Constant_Half();
Ureal Get_Constant_B(); // 0.1
Ureal Get_Constant_One();
Ureal Get_Constant_Two();
Ureal Get_Constant_A(); // 10.0
Ureal Get_Constant_Two_E18();
Ureal Get_Constant_Nine_E36();
Ureal Get_Constant_One_E76();
Ureal Get_Constant_Minus_Two_E18();
Ureal Get_Constant_Minus_Nine_E36();
Ureal Get_Constant_Minus_One_E76();
Ureal Get_Constant_Hundred();
Ureal Get_Constant_Two_Pow_127();
Ureal Get_Constant_Two_Pow_Minus_127();
Ureal Get_Constant_Two_Pow_128();
Ureal Get_Constant_Two_Pow_Minus_128();
Ureal Get_Constant_Two_Pow_31();
Ureal Get_Constant_Two_Pow_63();
Ureal Get_Constant_Two_Pow_80();
Ureal Get_Constant_Two_Pow_Minus_80();

// --- Output (through Output): exact text, never rounded

void Write_Real(Ureal r, bool brackets = false);
void Write_Real_Line(Ureal r);
void Write_Real_Json(Ureal r);

} // namespace Urealp
