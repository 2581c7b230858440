// Unit Uintp: the universal integers, signed integers of any size named by 32-bit
// identifiers. A value in -32_767 .. 1_073_676_289 (32_767 squared) is encoded in the
// identifier itself (identifier = Uint_0 + value); every other value is an entry of Uints
// naming a vector of base-32768 digits in Udigits, most significant first, the sign carried
// by the first digit alone. A table value is always outside the direct range and never has
// a leading zero digit, but two entries may hold the same value: compare with Uint_Eq.
//
// Large Int values converted by Uint_From_Int are kept in a 1023-bucket cache and survive
// every release. Temporaries are reclaimed in bulk: take Uint_Mark, compute, and end with
// Uint_Release_Keeping on the results. The digit loops copy digits out of Udigits first,
// since any append may move the table.
#pragma once

#include "ada/frontend/table.h"
#include "ada/frontend/types.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Uintp {

using Types::Char_Code;
using Types::Int;

enum class Uint : Int {};

inline constexpr Int No_Uint_Id = -2'100'000'000;
inline constexpr Int Uint_Bias = No_Uint_Id + 32'768;   // identifier of 0
inline constexpr Int Uint_Direct_Last = -1'026'290'943; // identifier of 1_073_676_289
inline constexpr Int Uint_Table_Start = -699'999'999;
inline constexpr Int Max_Direct = 1'073'676'289;
inline constexpr Int Min_Direct = -32'767;
inline constexpr Int Base = 32'768;

inline constexpr Uint Direct(Int value) {
  return static_cast<Uint>(Uint_Bias + value);
}

inline constexpr Uint No_Uint = static_cast<Uint>(No_Uint_Id);
inline constexpr Uint Uint_0 = Direct(0);
inline constexpr Uint Uint_1 = Direct(1);
inline constexpr Uint Uint_2 = Direct(2);
inline constexpr Uint Uint_3 = Direct(3);
inline constexpr Uint Uint_4 = Direct(4);
inline constexpr Uint Uint_5 = Direct(5);
inline constexpr Uint Uint_6 = Direct(6);
inline constexpr Uint Uint_7 = Direct(7);
inline constexpr Uint Uint_8 = Direct(8);
inline constexpr Uint Uint_9 = Direct(9);
inline constexpr Uint Uint_10 = Direct(10);
inline constexpr Uint Uint_16 = Direct(16);
inline constexpr Uint Uint_64 = Direct(64);
inline constexpr Uint Uint_128 = Direct(128);
inline constexpr Uint Uint_Minus_1 = Direct(-1);

struct Uint_Entry {
  Int Length; // number of digits, at least 2
  Int Loc;    // index in Udigits of the most significant digit
};

inline Table::Table<Uint_Entry, Uint_Table_Start, 5'000, 100> Uints{"Uints", "table", "uintp:572"};
inline Table::Table<Int, 0, 10'000, 100> Udigits{"Udigits", "table", "uintp:580"};

inline Uint Int_First_Uint = Uint_0; // Int'First once Initialize has run
inline Uint Int_Last_Uint = Uint_0;
inline Int Uints_Floor = Uint_Table_Start - 1;
inline Int Udigits_Floor = -1;

struct Table_Mark {
  Int Uints_Last;
  Int Udigits_Last;
};

// A digit vector in local storage, most significant digit first.
using Digit_Vector = std::vector<Int>;

// --- Life cycle and temporaries

void Initialize();
Table_Mark Uint_Mark();
void Uint_Release(Table_Mark mark);
Uint Uint_Release_Keeping(Table_Mark mark, Uint u);
std::pair<Uint, Uint> Uint_Release_Keeping(Table_Mark mark, Uint u1, Uint u2);

// --- Representation

inline constexpr bool Is_Direct(Uint u) {
  return static_cast<Int>(u) <= Uint_Direct_Last;
}
Int Direct_Value(Uint u); // "uintp:221" for a table value
Int Digit_Count(Uint u);
Int Lowest_Digit(Uint u);
void Load_Digits(Uint u, Digit_Vector& v);
Uint Uint_From_Digits(std::span<const Int> v, bool negative);

// The cache's bucket of a key (key mod 1023), and the keys of a bucket from the front.
inline constexpr Int Cache_Buckets = 1023;
Int Cache_Hash(Int key);
std::vector<Int> Cache_Bucket_Keys(Int bucket);

// --- Conversions

Uint Uint_From_Int(Int input);
Uint Uint_From_Char_Code(Char_Code input);
Int Uint_To_Int(Uint u);
Char_Code Uint_To_Char_Code(Uint u);
uint64_t Uint_To_Unsigned_64(Uint u);
bool Uint_In_Int_Range(Uint u);
inline bool Uint_Present(Uint u) {
  return u != No_Uint;
}
inline bool Uint_Absent(Uint u) {
  return u == No_Uint;
}

// --- Subtype predicates

bool Is_Valid_Uint(Uint u);
bool Is_Unat(Uint u);
bool Is_Upos(Uint u);
bool Is_Nonzero_Uint(Uint u);
bool Is_Negative_Uint(Uint u);
bool Is_Boolean_Uint(Uint u);
bool Is_Optional_Boolean_Uint(Uint u);

// --- Comparisons; the Int forms convert their Int operand with Uint_From_Int

bool Uint_Eq(Uint left, Uint right);
bool Uint_Ne(Uint left, Uint right);
bool Uint_Lt(Uint left, Uint right);
bool Uint_Le(Uint left, Uint right);
bool Uint_Gt(Uint left, Uint right);
bool Uint_Ge(Uint left, Uint right);
Uint Uint_Max(Uint left, Uint right);
Uint Uint_Min(Uint left, Uint right);
#define KOB_UINTP_MIXED(R, NAME)                                                                   \
  inline R NAME(Int left, Uint right) {                                                            \
    return NAME(Uint_From_Int(left), right);                                                       \
  }                                                                                                \
  inline R NAME(Uint left, Int right) {                                                            \
    return NAME(left, Uint_From_Int(right));                                                       \
  }
KOB_UINTP_MIXED(bool, Uint_Eq)
KOB_UINTP_MIXED(bool, Uint_Ne)
KOB_UINTP_MIXED(bool, Uint_Lt)
KOB_UINTP_MIXED(bool, Uint_Le)
KOB_UINTP_MIXED(bool, Uint_Gt)
KOB_UINTP_MIXED(bool, Uint_Ge)
KOB_UINTP_MIXED(Uint, Uint_Max)
KOB_UINTP_MIXED(Uint, Uint_Min)

// --- Measures

Int Uint_Bit_Count(Uint u);
Int Uint_Signed_Bit_Count(Uint u);
Int Uint_Decimal_Digits_Max(Uint u);
Int Uint_Decimal_Digits_Min(Uint u);

// --- Arithmetic

Uint Uint_Add(Uint left, Uint right);
Uint Uint_Sub(Uint left, Uint right);
Uint Uint_Negate(Uint right);
Uint Uint_Abs(Uint right);
Uint Uint_Mul(Uint left, Uint right);
std::pair<Uint, Uint> Uint_Div_Rem(Uint left, Uint right, bool skip_quotient = false,
                                   bool skip_remainder = false);
Uint Uint_Div(Uint left, Uint right);
Uint Uint_Rem(Uint left, Uint right);
Uint Uint_Mod(Uint left, Uint right);
Uint Uint_Expon(Uint left, Uint right);
inline Uint Uint_Expon(Int left, Int right) {
  return Uint_Expon(Uint_From_Int(left), Uint_From_Int(right));
}
KOB_UINTP_MIXED(Uint, Uint_Add)
KOB_UINTP_MIXED(Uint, Uint_Mul)
KOB_UINTP_MIXED(Uint, Uint_Div)
KOB_UINTP_MIXED(Uint, Uint_Rem)
KOB_UINTP_MIXED(Uint, Uint_Mod)
KOB_UINTP_MIXED(Uint, Uint_Expon)
#undef KOB_UINTP_MIXED
Uint Uint_Sub(Int left, Uint right);
Uint Uint_Sub(Uint left, Int right); // exact for Int'First too

Uint Uint_GCD(Uint uin, Uint vin);
Int Int_GCD(Int jin, Int kin);
std::pair<Int, Int> Leading_Digit_Pair(Uint left, Uint right);
Uint Uint_Power_Mod(Uint base, Uint exponent, Uint modulo);
Uint Uint_Inverse_Mod(Uint n, Uint modulo);

// --- Images

enum class Uint_Format { Hex, Decimal, Auto };

inline constexpr Int Uint_Image_Buffer_Size = 1024;
inline char Uint_Image_Buffer[Uint_Image_Buffer_Size + 1]; // positions 1 .. 1024
inline Int Uint_Image_Length = 0;

// Image of Input: decimal, or "16#...#" with an underscore after every fourth digit from the
// left; Auto picks the hexadecimal form for values of at least 2**16 that are, or are one
// below, a power of two. In the buffer an image keeps its first 1019 characters and counts the
// rest as "E" and the count ("E81"); when the count would need five digits or more, the
// digits stop earlier so that the suffix always fits the 1024 positions.
void Format_Uint(Uint input, bool to_buffer, Uint_Format format);
void Uint_Image(Uint input, Uint_Format format);
std::string Uint_Image_String(Uint input, Uint_Format format);
inline std::string_view Uint_Image_View() {
  return {Uint_Image_Buffer + 1, static_cast<std::size_t>(Uint_Image_Length)};
}
void Uint_Write(Uint input, Uint_Format format);
void Debug_Print_Hex(Uint input);
void Debug_Print_Decimal(Uint input);

} // namespace Uintp
