/*
 * Builds strings at the end of two growable tables and reads them back by identifier. The store
 * operations work on the last entry alone: they append to String_Chars and raise that entry's
 * count, and the two steps must stay together because the entry's characters have to end where the
 * table ends. Readers go from the identifier to its entry and from there to the characters, and
 * the conversions to names and text share Append_String_To_Buffer. Start or Initialize has to run
 * first, since it allocates the arrays.
 */
#include "ada/frontend/stringt.h"

#include "ada/frontend/output.h"
#include "ada/rtl/exceptions.h"

#include <cstring>

namespace Stringt {

namespace {

// Both marks start one below the low bound of their table, so a release without an earlier mark
// empties the tables.
Int Marked_Strings = First_String_Id - 1;
Int Marked_Chars = -1;

// No_String_Id lies one below First_String_Id and therefore fails here.
void Check_Id(String_Id s) {
  Ada::Assertions::Assert(s >= First_String_Id && s <= Strings.Last(), "stringt:98");
}

// The reference holds until Strings next grows, so it is taken after an entry has been added.
String_Entry& Open_Entry() {
  return Strings[Strings.Last()];
}

} // namespace

void Start() {
  String_Chars.Init();
  Strings.Init();
}

void Initialize() {
  Start();
  Open_String_Entry();
  Empty_String_Id = Strings.Last();
}

void Open_String_Entry() {
  Strings.Append({String_Chars.Last() + 1, 0});
}

void Open_String_Entry_Copy(String_Id s) {
  Strings.Increment_Last();
  String_Entry from = Strings[s];
  String_Entry& entry = Open_Entry();
  // True when the source ends the character table: start 10, count 5 and last index 14 give 15 on
  // both sides. Characters stored later lengthen the new entry alone, as the source keeps its own
  // count.
  if (from.Chars_Start + from.Char_Count == String_Chars.Last() + 1) {
    entry = {from.Chars_Start, from.Char_Count};
    return;
  }
  entry = {String_Chars.Last() + 1, 0};
  // Append copies its argument before the array can move, so a component of the same table may be
  // passed.
  for (Int k = 0; k < from.Char_Count; ++k)
    String_Chars.Append(String_Chars[from.Chars_Start + k]);
  Open_Entry().Char_Count = from.Char_Count;
}

void Store_Char_Code(Char_Code c) {
  String_Chars.Append(c);
  Open_Entry().Char_Count += 1;
}

void Store_Character(char c) {
  Store_Char_Code(Types::To_Char_Code(c));
}

void Store_Chars(std::string_view s) {
  for (char c : s)
    Store_Character(c);
}

void Store_String_Entry(String_Id s) {
  Int last = String_Chars.Last();
  String_Entry from = Strings[s];
  // The table grows before the addresses below are taken, because growth may move the array.
  // Storing an open entry "ab" at 10 to 11 into itself sets the last index to 13, copies to 12 and
  // 13, and makes the count 4.
  String_Chars.Set_Last(last + from.Char_Count);
  if (from.Char_Count > 0)
    std::memmove(&String_Chars[last + 1], &String_Chars[from.Chars_Start],
                 static_cast<std::size_t>(from.Char_Count) * sizeof(Char_Code));
  Open_Entry().Char_Count += from.Char_Count;
}

void Store_Decimal_Int(Int n) {
  // Widened so that the lowest Int can be negated.
  int64_t v = n;
  if (v < 0) {
    Store_Character('-');
    v = -v;
  }
  char digits[12];
  int count = 0;
  // Digits come out lowest first, 305 as 5, 0, 3, and are stored in reverse. The loop runs at
  // least once, so 0 gives one digit.
  do {
    digits[count++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (count > 0)
    Store_Character(digits[--count]);
}

// The open entry must hold at least one character.
void Drop_Last_Char() {
  String_Chars.Decrement_Last();
  Open_Entry().Char_Count -= 1;
}

String_Id Last_String_Id() {
  return Strings.Last();
}

String_Id String_From_Buffer(const Namet::Bounded_Name_String& buffer) {
  Open_String_Entry();
  Store_Chars(buffer.View());
  return Last_String_Id();
}

Int String_Length(String_Id s) {
  return Strings[s].Char_Count;
}

Char_Code String_Char_At(String_Id s, Int index) {
  Check_Id(s);
  Ada::Assertions::Assert(index >= 1 && index <= Strings[s].Char_Count, "stringt:98");
  return String_Chars[Strings[s].Chars_Start + index - 1];
}

bool Strings_Equal(String_Id l, String_Id r) {
  Int count = Strings[l].Char_Count;
  if (count != Strings[r].Char_Count)
    return false;
  if (count <= 0)
    return true;
  Check_Id(l);
  Check_Id(r);
  for (Int k = 1; k <= count; ++k)
    if (String_Chars[Strings[l].Chars_Start + k - 1] !=
        String_Chars[Strings[r].Chars_Start + k - 1])
      return false;
  return true;
}

void Append_String_To_Buffer(Namet::Bounded_Name_String& buffer, String_Id s) {
  Int count = Strings[s].Char_Count;
  for (Int k = 1; k <= count; ++k)
    Namet::Append_Char(buffer, Types::To_Character(String_Char_At(s, k)));
}

void String_Into_Name_Buffer(String_Id s) {
  Namet::Name_Buffer.Length = 0;
  Append_String_To_Buffer(Namet::Name_Buffer, s);
}

Types::Name_Id String_To_Name_Id(String_Id s) {
  Namet::Bounded_String<4096> buffer;
  Append_String_To_Buffer(buffer, s);
  return Namet::Lookup_Or_Enter_Name(buffer);
}

std::string String_To_Text(String_Id s) {
  Namet::Bounded_String<4096> buffer;
  Append_String_To_Buffer(buffer, s);
  return Namet::Buffer_To_String(buffer);
}

// The array may move when a string is added, so the pointer must be fetched again after that.
const Char_Code* String_Chars_Base() {
  return String_Chars.Items;
}

// Item 0 is the entry of First_String_Id, so an identifier needs that bound subtracted before it
// can index this array.
const String_Entry* Strings_Base() {
  return Strings.Items;
}

void Mark_Strings() {
  Marked_Strings = Strings.Last();
  Marked_Chars = String_Chars.Last();
}

// There is a single mark, the latest one. Identifiers made after it stop being valid, while the
// capacity is kept.
void Release_To_Mark() {
  Strings.Set_Last(Marked_Strings);
  String_Chars.Set_Last(Marked_Chars);
}

// Release cuts the capacity down to what is in use, so the first append after Unlock_Tables has to
// reallocate.
void Lock_Tables() {
  String_Chars.Release();
  String_Chars.Locked = true;
  Strings.Release();
  Strings.Locked = true;
}

void Unlock_Tables() {
  String_Chars.Locked = false;
  Strings.Locked = false;
}

void Write_Char_Code(Char_Code c) {
  if (c >= 32 && c <= 126) {
    Output::Write_Character(static_cast<char>(c));
    return;
  }
  // The width is rounded up to whole bytes: code 0x3B1 takes 4 digits and is written as ["03b1"],
  // highest digit first.
  int digits = c <= 0xFF ? 2 : c <= 0xFFFF ? 4 : c <= 0xFF'FFFF ? 6 : 8;
  Output::Write_String("[\"");
  for (int k = digits - 1; k >= 0; --k)
    Output::Write_Character("0123456789abcdef"[(c >> (4 * k)) & 0xF]);
  Output::Write_String("\"]");
}

void Write_String_Entry(String_Id s) {
  if (s == No_String_Id) {
    Output::Write_String("no string");
    return;
  }
  Output::Write_Character('"');
  Int count = Strings[s].Char_Count;
  for (Int k = 1; k <= count; ++k) {
    Char_Code c = String_Char_At(s, k);
    if (c == '"')
      Output::Write_String("\"\"");
    else
      Write_Char_Code(c);
    // Tested after the character is written, so a string of exactly 1000 characters also ends with
    // this text.
    if (k == 1000) {
      Output::Write_String("\"...etc (length = ");
      Output::Write_Integer(count);
      Output::Write_Character(')');
      return;
    }
  }
  Output::Write_Character('"');
}

} // namespace Stringt
