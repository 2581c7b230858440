// Unit Stringt: the string table. String literals and other strings kept as data are
// sequences of 32-bit character codes, stored one after another in String_Chars; an entry
// of Strings gives where a string's characters start and how many there are. A string is
// built at the end of the tables: Open_String_Entry opens it, the Store operations append
// to it, and Last_String_Id is its identifier. A copy of the last string shares its
// characters.
#pragma once

#include "ada/frontend/namet.h"
#include "ada/frontend/table.h"
#include "ada/frontend/types.h"

#include <string>
#include <string_view>

namespace Stringt {

using Types::Char_Code;
using Types::Int;

using String_Id = Int;
inline constexpr String_Id No_String_Id = -499'999'999;
inline constexpr String_Id First_String_Id = -499'999'998;

struct String_Entry {
  Int Chars_Start;
  Int Char_Count;
};

inline Table::Table<Char_Code, 0, 2500, 150> String_Chars{"String_Chars", "table", "stringt:36"};
inline Table::Table<String_Entry, First_String_Id, 500, 150> Strings{"Strings", "table",
                                                                     "stringt:53"};

// The empty string Initialize made (First_String_Id).
inline String_Id Empty_String_Id = No_String_Id;

// Unit start-up: both tables, empty.
void Start();
// Both tables empty again, then the empty string.
void Initialize();

// --- Building the open entry (the last one)

void Open_String_Entry();
void Open_String_Entry_Copy(String_Id s);
void Store_Char_Code(Char_Code c);
void Store_Character(char c);
void Store_Chars(std::string_view s);
void Store_String_Entry(String_Id s); // s may be the open entry itself
void Store_Decimal_Int(Int n);
void Drop_Last_Char();
String_Id Last_String_Id();
String_Id String_From_Buffer(const Namet::Bounded_Name_String& buffer);

// --- Reading ("stringt:98" for an identifier or position out of range)

Int String_Length(String_Id s);                   // no check
Char_Code String_Char_At(String_Id s, Int index); // index from 1
bool Strings_Equal(String_Id l, String_Id r);
// Each code must fit a character ("types:123").
void Append_String_To_Buffer(Namet::Bounded_Name_String& buffer, String_Id s);
void String_Into_Name_Buffer(String_Id s);
Types::Name_Id String_To_Name_Id(String_Id s);
std::string String_To_Text(String_Id s);
const Char_Code* String_Chars_Base();
const String_Entry* Strings_Base();

// --- Mark, release and locking

void Mark_Strings();
void Release_To_Mark();
void Lock_Tables();
void Unlock_Tables();

// --- Output: codes 32 .. 126 as themselves, others as ["hh"], ["hhhh"], ["hhhhhh"] or
// ["hhhhhhhh"] (lower case); a string between quotation marks, inner ones doubled, cut
// after 1000 characters with "...etc (length = N)".

void Write_Char_Code(Char_Code c);
void Write_String_Entry(String_Id s);

} // namespace Stringt
