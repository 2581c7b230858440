// Unit Namet: the name table. Every identifier-like name an Ada tool handles (unit and file
// names, identifiers of library files, switch texts, predefined names) is stored once and
// known by a 32-bit Name_Id; equal characters entered through Lookup_Or_Enter_Name give the
// same identifier, so names are compared by identifier. The one-character names are the
// first 256 entries (the identifier of "a" is First_Name_Id + 97) and are never looked up.
// Other names are found through 65536 hash chains; new names go to the end of their chain.
//
// All work on name texts goes through bounded name buffers; Name_Buffer is the process-wide
// work area (131064 characters). An append beyond a buffer's maximum writes "Name buffer
// overflow; Max_Length = N" and raises Program_Error.
#pragma once

#include "ada/frontend/table.h"
#include "ada/frontend/types.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Namet {

using Types::Error_Name;
using Types::First_Name_Id;
using Types::Int;
using Types::Name_Id;
using Types::Nat;
using Types::No_Name;

// --- Name buffers

// Max_Length characters at positions 1 .. Max_Length (Chars[0] is position 1); the first
// Length are the text.
class Bounded_Name_String {
public:
  Bounded_Name_String(const Bounded_Name_String&) = delete;
  Bounded_Name_String& operator=(const Bounded_Name_String&) = delete;

  const Int Max_Length;
  Int Length = 0;
  char* const Chars;

  constexpr Bounded_Name_String(Int max_length, char* storage)
      : Max_Length(max_length), Chars(storage) {}

  std::string_view View() const { return {Chars, static_cast<std::size_t>(Length)}; }
};

template <Int Max> class Bounded_String : public Bounded_Name_String {
public:
  constexpr Bounded_String() : Bounded_Name_String(Max, Storage) {}

private:
  char Storage[Max] = {};
};

inline constexpr Int Name_Buffer_Max_Length = 4 * 32766;
// The characters apart from the record, so that they stay in zero-filled memory that start-up
// does not touch.
inline char Name_Buffer_Chars[Name_Buffer_Max_Length];
constinit inline Bounded_Name_String Name_Buffer{Name_Buffer_Max_Length, Name_Buffer_Chars};

// --- The tables

struct Name_Entry {
  Int Chars_Index; // the name is Name_Chars[Chars_Index + 1 .. Chars_Index + Len], then NUL
  // 32 bits: a name of a library file may be longer than a 16-bit count holds.
  Int Len;
  uint8_t Byte_Info;
  uint8_t Flag_Bits; // bit 0: no encodings; bits 1 .. 3: client flags 1 .. 3
  Name_Id Hash_Link;
  Int Int_Info;
};

inline constexpr uint8_t No_Encodings_Bit = 1;

inline Table::Table<char, 0, 50'000, 100> Name_Chars{"Name_Chars", "table", "namet:562"};
inline Table::Table<Name_Entry, First_Name_Id, 6'000, 100> Name_Entries{"Name_Entries", "table",
                                                                        "namet:626"};

inline constexpr Int Hash_Num = 65536;

// Unit start-up: the two tables and Name_Buffer (empty). Then each tool calls Initialize.
void Start();

// --- Entering and finding names

Name_Id Lookup_Or_Enter_Name(const Bounded_Name_String& buffer);
Name_Id Lookup_Or_Enter_Name_From_String(std::string_view s);
Name_Id Enter_New_Name(const Bounded_Name_String& buffer);
Name_Id Enter_New_Name_From_String(std::string_view s);
bool Names_Equal(Name_Id a, Name_Id b);

// --- Reading names ("namet:155" on an identifier that is not valid)

void Load_Name_Into_Buffer(Name_Id id);
void Append_Name_To_Name_Buffer(Name_Id id);
void Append_Name(Bounded_Name_String& buffer, Name_Id id);
std::string Name_As_String(Name_Id id);
void Write_Name(Name_Id id); // the stored characters, undecoded; no end of line

// --- Small queries (no check)

Int Name_Length(Name_Id id);
std::string Last_Two_Characters(Name_Id id); // two NULs for names shorter than 2
bool Is_Valid_Name(Name_Id id);
inline bool Name_Present(Name_Id id) {
  return id != No_Name;
}
Name_Id Last_Name_Id();
Int Name_Entries_Count();

// --- Per-name data (each with its own check)

bool Get_Flag_Bit_1(Name_Id id);
bool Get_Flag_Bit_2(Name_Id id);
bool Get_Flag_Bit_3(Name_Id id);
void Set_Flag_Bit_1(Name_Id id, bool value);
void Set_Flag_Bit_2(Name_Id id, bool value);
void Set_Flag_Bit_3(Name_Id id, bool value);
uint8_t Get_Byte_Info(Name_Id id);
void Set_Byte_Info(Name_Id id, uint8_t value);
Int Get_Int_Info(Name_Id id);
void Set_Int_Info(Name_Id id, Int value);
void Reset_Name_Table(); // Byte_Info and Int_Info of every entry back to 0

// --- Buffer operations

void Append_Char(Bounded_Name_String& buffer, char c);
void Append_String(Bounded_Name_String& buffer, std::string_view s);
void Append_Buffer(Bounded_Name_String& buffer, const Bounded_Name_String& other);
void Append_Nat(Bounded_Name_String& buffer, Nat value);
void Insert_String(Bounded_Name_String& buffer, std::string_view s, Int index);
std::string Buffer_To_String(const Bounded_Name_String& buffer);

void Add_Char_To_Name_Buffer(char c);
void Add_Str_To_Name_Buffer(std::string_view s);
void Add_Nat_To_Name_Buffer(Nat value);
void Insert_String_In_Name_Buffer(std::string_view s, Int index);

// Fills Name_Buffer with '!' and sets its Length to the maximum, so that a use without
// setting the length shows or overflows at once.
void Poison_Name_Buffer();

// --- Start-up, locking and statistics

void Initialize(); // Reinitialize: empty tables, then the 256 one-character names
void Reinitialize();
void Lock();
void Unlock();
void Unlock_If_Locked();
void Finalize(); // the hash statistics, with the debug flag h

// --- Encoded names
//
// Lower-case letters, digits and '_' stand for themselves in a stored name; other characters
// are "U" and two hexadecimal digits, "W" and four, "WW" and eight (lower case). A name
// beginning with "Q" is a character literal ("QU41" is 'A'), with "O" an operator symbol
// ("Oadd" is "+"). Any other upper-case letter marks an internal name.

void Append_Encoded(Bounded_Name_String& buffer, Types::Char_Code c);
void Append_Encoded_Character(Types::Char_Code c); // to Name_Buffer
void Set_Character_Literal_Name(Bounded_Name_String& buffer, Types::Char_Code c);
void Character_Literal_Name_To_Buffer(Types::Char_Code c);

// The readable form: character literals between apostrophes, operators between quotation
// marks, encoded characters in the current wide-character encoding ("namet:155" on an
// invalid identifier, "namet:302" on a bad hexadecimal digit). The _To_Name_Buffer forms
// empty Name_Buffer first.
void Append_Decoded(Bounded_Name_String& buffer, Name_Id id);
void Decoded_Name_To_Name_Buffer(Name_Id id);
// The same with the encoded characters in the bracket notation (["03c0"]).
void Append_Decoded_With_Brackets(Bounded_Name_String& buffer, Name_Id id);
void Decoded_Name_With_Brackets_To_Name_Buffer(Name_Id id);
// The last component of a qualified name, without body and homonym suffixes.
void Append_Unqualified(Bounded_Name_String& buffer, Name_Id id);
void Unqualified_Name_To_Name_Buffer(Name_Id id);
void Append_Unqualified_Decoded(Bounded_Name_String& buffer, Name_Id id);
void Unqualified_Decoded_Name_To_Name_Buffer(Name_Id id);
void Write_Name_Decoded(Name_Id id); // no end of line

// Internal names: an underscore at either end, or an internal letter in the last component
// (bracket-notation characters are skipped).
bool Holds_Internal_Style_Name(const Bounded_Name_String& buffer);
bool Is_Internal_Style_Name(Name_Id id);
bool Buffer_Holds_Internal_Style_Name();
bool Is_Internal_Letter(char c);          // upper case, other than O, Q, U, W and X
bool Is_Operator_Symbol_Name(Name_Id id); // "namet:1088" on an invalid identifier

// --- Debug output

void Write_Name_For_Debug(Name_Id id, std::string_view quote = "\"");
void Write_Name_Debug_Line(Name_Id id);

} // namespace Namet
