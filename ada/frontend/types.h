// Unit Types: the scalar types every other Ada unit shares (32-bit integers, character
// codes, source locations, name identifiers), the time stamps of files with their tolerant
// comparison, the eight-digit hexadecimal image of a word, and the two exceptions that end a
// tool. The time-stamp rules decide, with the checksums, whether a file is newer than what
// was recorded for it: two stamps of one day at most two seconds apart count as equal.
#pragma once

#include "ada/rtl/exceptions.h"

#include <array>
#include <cstdint>
#include <string>

namespace Types {

using Int = int32_t;
using Nat = int32_t; // 0 .. Int'Last
using Pos = int32_t; // 1 .. Int'Last
using Word = uint32_t;

// 0 .. 2_147_483_647: 0 .. 255 are Latin-1, up to 65535 wide, beyond wide-wide characters.
using Char_Code = uint32_t;

// A location in the concatenated source buffers.
using Source_Ptr = Int;
inline constexpr Source_Ptr No_Location = -1;
inline constexpr Source_Ptr Standard_Location = -2;

// Identifiers of name-table entries (the table itself is Namet's).
using Name_Id = Int;
inline constexpr Name_Id No_Name = -399'999'999;
inline constexpr Name_Id Error_Name = -399'999'998;
inline constexpr Name_Id First_Name_Id = -399'999'997;

// Identifiers of syntax-tree nodes; Empty is the absent node.
using Node_Id = Int;
inline constexpr Node_Id Empty = 0;

// The contents of a source or configuration file as read by the file layer; null when the
// file could not be read.
using Source_Buffer_Ptr = const char*;

inline constexpr Ada::Exceptions::Exception_Data Unrecoverable_Error_Data{
    nullptr, "TYPES.UNRECOVERABLE_ERROR"};
inline constexpr Ada::Exceptions::Exception_Data Terminate_Program_Data{nullptr,
                                                                        "TYPES.TERMINATE_PROGRAM"};
// A table that cannot grow.
inline constexpr Ada::Exceptions::Exception_Id Unrecoverable_Error = &Unrecoverable_Error_Data;
// Raised by the file layer to end a tool.
inline constexpr Ada::Exceptions::Exception_Id Terminate_Program = &Terminate_Program_Data;

// Start-up: registers the two exceptions under their full names.
void Initialize();

// --- Character codes

inline Char_Code To_Char_Code(char c) {
  return static_cast<unsigned char>(c);
}
char To_Character(Char_Code c);          // "types:123" above 255
char16_t To_Wide_Character(Char_Code c); // "types:153" above 65535
inline bool In_Character_Range(Char_Code c) {
  return c <= 255;
}
inline bool In_Wide_Character_Range(Char_Code c) {
  return c <= 65535;
}

// --- Time stamps: YYYYMMDDhhmmss in UTC; a first character ' ' means an unknown time.

using Time_Stamp = std::array<char, 14>;
inline constexpr Time_Stamp Empty_Time_Stamp = {' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                                ' ', ' ', ' ', ' ', ' ', ' ', ' '};

Time_Stamp Make_Time_Stamp(Nat year, Nat month, Nat day, Nat hour, Nat minutes, Nat seconds);

struct Time_Stamp_Values {
  Nat Year, Month, Day, Hour, Minutes, Seconds;
};
Time_Stamp_Values Time_Stamp_Fields(const Time_Stamp& t);

bool Time_Stamps_Equal(const Time_Stamp& l, const Time_Stamp& r);
bool Time_Stamp_Less(const Time_Stamp& l, const Time_Stamp& r);
bool Time_Stamp_Less_Equal(const Time_Stamp& l, const Time_Stamp& r);
bool Time_Stamp_Greater(const Time_Stamp& l, const Time_Stamp& r);
bool Time_Stamp_Greater_Equal(const Time_Stamp& l, const Time_Stamp& r);

// --- Other operations

// Eight lower-case hexadecimal digits, most significant first.
std::string Hex_Image_Word(Word w);

inline bool Is_Null_Text(Source_Buffer_Ptr p) {
  return p == nullptr;
}
inline bool Is_Field_Size(Int v) {
  return v == 1 || v == 2 || v == 4 || v == 8 || v == 32;
}
inline bool Location_Absent(Source_Ptr l) {
  return l == No_Location;
}
inline bool Location_Present(Source_Ptr l) {
  return l != No_Location;
}
inline bool Index_Present(Int x) {
  return x != 0;
}
template <typename T> bool Pointer_Present(const T* p) {
  return p != nullptr;
}

struct Location_Span {
  Source_Ptr First, Second, Third;
};
inline Location_Span Span_Of_Location(Source_Ptr l) {
  return {l, l, l};
}
inline Location_Span Span_Of_Locations(Source_Ptr a, Source_Ptr b, Source_Ptr c) {
  return {a, b, c};
}

// Where a message, a labeled span or an edit lies: the flag location and the first and last
// characters of the span.
struct Source_Span {
  Source_Ptr Ptr, First, Last;
  friend bool operator==(const Source_Span&, const Source_Span&) = default;
};

} // namespace Types
