// Storage, lookup, buffers, per-name data, locking and statistics of the name table.
#include "ada/frontend/namet.h"

#include "ada/frontend/opt.h"
#include "ada/frontend/output.h"
#include "ada/frontend/widechar.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace Namet {

namespace {

// The chain heads, stored as the identifier minus No_Name so that the zero-filled array
// means "every chain empty" without touching its 256 KiB at start-up; Hash_Used says whether
// a clear is needed.
uint32_t Hash_Heads[Hash_Num];
bool Hash_Used = false;

Name_Id Head(Int h) {
  return static_cast<Name_Id>(static_cast<int64_t>(No_Name) + Hash_Heads[h]);
}
// Both directions go through 64 bits, so the difference of two identifiers cannot overflow, and
// storing No_Name gives 0, the empty chain.
void Set_Head(Int h, Name_Id id) {
  Hash_Heads[h] = static_cast<uint32_t>(static_cast<int64_t>(id) - No_Name);
  Hash_Used = true;
}

// Rotates the 16-bit value left by 7 and mixes in the next character. For "ab" the value goes from
// 0x61 to 0x3080 by rotation and then to 0x30E2. The result lies in 0 .. 65535, which matches
// Hash_Num, so it indexes Hash_Heads without a reduction.
Int Hash(std::string_view s) {
  uint16_t h = 0;
  for (char c : s)
    h = static_cast<uint16_t>(static_cast<uint16_t>(h << 7 | h >> 9) ^
                              static_cast<unsigned char>(c));
  return h;
}

void Check_Valid(Name_Id id, const char* message) {
  Ada::Assertions::Assert(Is_Valid_Name(id), message);
}

// The view points into Name_Chars itself and is no copy, so use it before the table is changed. An
// empty name still has its NUL at Chars_Index + 1, so the element addressed here exists.
std::string_view Chars_Of(Name_Id id) {
  const Name_Entry& e = Name_Entries[id];
  return {&Name_Chars[e.Chars_Index + 1], static_cast<std::size_t>(e.Len)};
}

// Length is raised to the new value first; the text is not stored.
[[noreturn]] void Overflow(Bounded_Name_String& buffer, Int new_length, int line) {
  buffer.Length = new_length;
  Output::Write_String("Name buffer overflow; Max_Length = ");
  Output::Write_Integer(buffer.Max_Length);
  Output::Write_End_Of_Line();
  Standard::Raise_Program_Error("namet", line);
}

// The line values handed to Overflow: one for single-character appends, the other for string
// appends and insertions.
constexpr int Single_Character_Line = 117;
constexpr int String_Line = 141;

// Adds an entry without looking for an equal one and without linking it into a hash chain;
// Lookup_Or_Enter does both. Chars_Index is the position before the text: with Name_Chars.Last()
// at 9, "abc" gets Chars_Index 9, characters at 10 .. 12 and a NUL at 13.
Name_Id Enter(std::string_view s, uint8_t flags = 0) {
  Name_Entries.Append({Name_Chars.Last(), static_cast<Int>(s.size()), 0, flags, No_Name, 0});
  // The first Append checks the lock, as appending every character would.
  Int first = Name_Chars.Last() + 1;
  Name_Chars.Append('\0');
  // For an empty name the NUL just appended is the whole storage. Otherwise the table grows before
  // the text is copied, so S should not be a view into Name_Chars.
  if (!s.empty()) {
    Name_Chars.Set_Last(first + static_cast<Int>(s.size()));
    std::memcpy(&Name_Chars[first], s.data(), s.size());
    Name_Chars[Name_Chars.Last()] = '\0';
  }
  return Name_Entries.Last();
}

// Copying through memcpy allows any alignment, which names packed end to end need.
uint64_t Load_8(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Whether the N characters at A and B agree. The names of one chain mostly have the same
// length and differ near their ends (numbers before a suffix), so the last eight characters
// are compared first.
bool Same_Chars(const char* a, const char* b, std::size_t n) {
  // Shorter texts must not reach Load_8, which would start reading before their first character.
  if (n < 8)
    return n == 0 || std::memcmp(a, b, n) == 0;
  if (Load_8(a + n - 8) != Load_8(b + n - 8))
    return false;
  // The last eight characters agree by now, so the first n - 8 are all that is left to compare.
  return n <= 8 || std::memcmp(a, b, n - 8) == 0;
}

Name_Id Lookup_Or_Enter(std::string_view s) {
  // Relies on Reinitialize having entered the 256 one-character names in code order. The cast to
  // unsigned char keeps codes 128 .. 255 from becoming negative offsets.
  if (s.size() == 1)
    return First_Name_Id + static_cast<unsigned char>(s[0]);
  Int h = Hash(s);
  Name_Id tail = No_Name;
  // TAIL follows the walk, so that after a failed search it is the last entry of the chain, or
  // No_Name if the chain is empty. Lengths are compared before any characters are read.
  for (Name_Id id = Head(h); id != No_Name; id = Name_Entries[id].Hash_Link) {
    const Name_Entry& e = Name_Entries[id];
    if (e.Len == static_cast<Int>(s.size()) &&
        Same_Chars(&Name_Chars[e.Chars_Index + 1], s.data(), s.size()))
      return id;
    tail = id;
  }
  // Linked once entered, so a failed entry leaves no chain pointing past the table.
  Name_Id id = Enter(s);
  if (tail == No_Name)
    Set_Head(h, id);
  else
    Name_Entries[tail].Hash_Link = id;
  return id;
}

bool Get_Flag(Name_Id id, int bit, const char* check) {
  Check_Valid(id, check);
  return Name_Entries[id].Flag_Bits >> bit & 1;
}

// Changes one bit and keeps the others, among them No_Encodings_Bit: setting bit 2 in 0001 gives
// 0101.
void Set_Flag(Name_Id id, int bit, bool value, const char* check) {
  Check_Valid(id, check);
  uint8_t& bits = Name_Entries[id].Flag_Bits;
  bits = static_cast<uint8_t>(value ? bits | 1 << bit : bits & ~(1 << bit));
}

// The recursion writes the higher digits first: 305 calls itself with 30, which calls itself with
// 3, giving "3", "0", "5". Zero gives one "0".
void Append_Digits(Bounded_Name_String& buffer, Nat value) {
  if (value > 9)
    Append_Digits(buffer, value / 10);
  Append_Char(buffer, static_cast<char>('0' + value % 10));
}

} // namespace

// Leaves the hash chains alone and enters no names. The one-character identifiers that
// Lookup_Or_Enter hands out exist once Reinitialize has run.
void Start() {
  Name_Chars.Init();
  Name_Entries.Init();
  Name_Buffer.Length = 0;
}

Name_Id Lookup_Or_Enter_Name(const Bounded_Name_String& buffer) {
  return Lookup_Or_Enter(buffer.View());
}

Name_Id Lookup_Or_Enter_Name_From_String(std::string_view s) {
  return Lookup_Or_Enter(s);
}

// Gives a new identifier even when the same characters are already stored. The entry is in no hash
// chain, so later lookups do not find it.
Name_Id Enter_New_Name(const Bounded_Name_String& buffer) {
  return Enter(buffer.View());
}

Name_Id Enter_New_Name_From_String(std::string_view s) {
  return Enter(s);
}

// Different identifiers can hold the same characters when one comes from Enter_New_Name, so the
// texts are compared as well. Equal identifiers return before the validity checks.
bool Names_Equal(Name_Id a, Name_Id b) {
  if (a == b)
    return true;
  Check_Valid(a, "namet:155");
  Check_Valid(b, "namet:155");
  return Chars_Of(a) == Chars_Of(b);
}

void Load_Name_Into_Buffer(Name_Id id) {
  Name_Buffer.Length = 0;
  Append_Name(Name_Buffer, id);
}

void Append_Name_To_Name_Buffer(Name_Id id) {
  Append_Name(Name_Buffer, id);
}

void Append_Name(Bounded_Name_String& buffer, Name_Id id) {
  Check_Valid(id, "namet:155");
  Append_String(buffer, Chars_Of(id));
}

std::string Name_As_String(Name_Id id) {
  Check_Valid(id, "namet:155");
  return std::string(Chars_Of(id));
}

void Write_Name(Name_Id id) {
  Check_Valid(id, "namet:155");
  Output::Write_String(Chars_Of(id));
}

Int Name_Length(Name_Id id) {
  return Name_Entries[id].Len;
}

std::string Last_Two_Characters(Name_Id id) {
  const Name_Entry& e = Name_Entries[id];
  if (e.Len < 2)
    return std::string(2, '\0');
  // The last character is at Chars_Index + Len, so the pair starts one earlier: with Chars_Index 9
  // and "abc" at 10 .. 12, it starts at 11 and gives "bc".
  return std::string(&Name_Chars[e.Chars_Index + e.Len - 1], 2);
}

bool Is_Valid_Name(Name_Id id) {
  return id >= First_Name_Id && id <= Name_Entries.Last();
}

Name_Id Last_Name_Id() {
  return Name_Entries.Last();
}

Int Name_Entries_Count() {
  return Name_Entries.Last() - First_Name_Id + 1;
}

bool Get_Flag_Bit_1(Name_Id id) {
  return Get_Flag(id, 1, "namet:873");
}
bool Get_Flag_Bit_2(Name_Id id) {
  return Get_Flag(id, 2, "namet:883");
}
bool Get_Flag_Bit_3(Name_Id id) {
  return Get_Flag(id, 3, "namet:893");
}
void Set_Flag_Bit_1(Name_Id id, bool value) {
  Set_Flag(id, 1, value, "namet:1377");
}
void Set_Flag_Bit_2(Name_Id id, bool value) {
  Set_Flag(id, 2, value, "namet:1387");
}
void Set_Flag_Bit_3(Name_Id id, bool value) {
  Set_Flag(id, 3, value, "namet:1397");
}

uint8_t Get_Byte_Info(Name_Id id) {
  Check_Valid(id, "namet:903");
  return Name_Entries[id].Byte_Info;
}

void Set_Byte_Info(Name_Id id, uint8_t value) {
  Check_Valid(id, "namet:1407");
  Name_Entries[id].Byte_Info = value;
}

Int Get_Int_Info(Name_Id id) {
  Check_Valid(id, "namet:913");
  return Name_Entries[id].Int_Info;
}

void Set_Int_Info(Name_Id id, Int value) {
  Check_Valid(id, "namet:1417");
  Name_Entries[id].Int_Info = value;
}

// Flag_Bits and the hash links stay as they are, so names are still found and client flags
// survive.
void Reset_Name_Table() {
  for (Name_Id id = First_Name_Id; id <= Name_Entries.Last(); ++id) {
    Name_Entries[id].Byte_Info = 0;
    Name_Entries[id].Int_Info = 0;
  }
}

void Append_Char(Bounded_Name_String& buffer, char c) {
  if (buffer.Length >= buffer.Max_Length) [[unlikely]]
    Overflow(buffer, buffer.Length + 1, Single_Character_Line);
  buffer.Chars[buffer.Length++] = c;
}

// The new length is summed in 64 bits, so a very long text cannot wrap round and slip past the
// limit; Overflow gets it cut to INT32_MAX.
void Append_String(Bounded_Name_String& buffer, std::string_view s) {
  int64_t new_length = static_cast<int64_t>(buffer.Length) + static_cast<int64_t>(s.size());
  if (new_length > buffer.Max_Length) [[unlikely]]
    Overflow(buffer, static_cast<Int>(std::min<int64_t>(new_length, INT32_MAX)), String_Line);
  // An empty view may hold a null pointer, which memcpy must not be given.
  if (!s.empty())
    std::memcpy(buffer.Chars + buffer.Length, s.data(), s.size());
  buffer.Length = static_cast<Int>(new_length);
}

void Append_Buffer(Bounded_Name_String& buffer, const Bounded_Name_String& other) {
  Append_String(buffer, other.View());
}

void Append_Nat(Bounded_Name_String& buffer, Nat value) {
  Append_Digits(buffer, value);
}

// INDEX is the 1-based position the first inserted character will have; Length + 1 appends.
// Inserting "b" at 2 in "acd" moves the two characters "cd" up by one and gives "abcd". S must not
// lie inside BUFFER, because the move would change it before it is copied.
void Insert_String(Bounded_Name_String& buffer, std::string_view s, Int index) {
  // An empty text returns before the index is checked, so any INDEX is accepted with it.
  if (s.empty())
    return;
  int64_t new_length = static_cast<int64_t>(buffer.Length) + static_cast<int64_t>(s.size());
  if (new_length > buffer.Max_Length) [[unlikely]]
    Overflow(buffer, static_cast<Int>(std::min<int64_t>(new_length, INT32_MAX)), String_Line);
  Ada::Assertions::Assert(index >= 1 && index <= buffer.Length + 1,
                          "namet: insertion index out of range");
  char* at = buffer.Chars + (index - 1);
  // The old and new places of the tail can overlap, hence memmove, and it has to move before the
  // new text is written over it.
  std::memmove(at + s.size(), at, static_cast<std::size_t>(buffer.Length - (index - 1)));
  std::memcpy(at, s.data(), s.size());
  buffer.Length = static_cast<Int>(new_length);
}

std::string Buffer_To_String(const Bounded_Name_String& buffer) {
  return std::string(buffer.View());
}

void Add_Char_To_Name_Buffer(char c) {
  Append_Char(Name_Buffer, c);
}

void Add_Str_To_Name_Buffer(std::string_view s) {
  Append_String(Name_Buffer, s);
}

void Add_Nat_To_Name_Buffer(Nat value) {
  Append_Nat(Name_Buffer, value);
}

void Insert_String_In_Name_Buffer(std::string_view s, Int index) {
  Insert_String(Name_Buffer, s, index);
}

void Poison_Name_Buffer() {
  std::memset(Name_Buffer.Chars, '!', Name_Buffer_Max_Length);
  Name_Buffer.Length = Name_Buffer_Max_Length;
}

void Initialize() {
  Reinitialize();
}

void Reinitialize() {
  Name_Chars.Init();
  Name_Entries.Init();
  // The order matters: entry number c must be the name with code c, as Lookup_Or_Enter computes
  // the identifier without a search. No_Encodings_Bit makes Append_Decoded copy "O", "Q", "U" and
  // "W" as they stand.
  for (int c = 0; c < 256; ++c) {
    char ch = static_cast<char>(c);
    Enter(std::string_view(&ch, 1), No_Encodings_Bit);
  }
  // Old heads would lead into entries that no longer exist or now belong to other names.
  if (Hash_Used) {
    std::memset(Hash_Heads, 0, sizeof Hash_Heads);
    Hash_Used = false;
  }
}

// Raises the end of both tables by a reserve before locking them. While locked, Last_Name_Id,
// Name_Entries_Count and Is_Valid_Name count the 100 reserved entries too.
void Lock() {
  Name_Chars.Set_Last(Name_Chars.Last() + 5000);
  Name_Entries.Set_Last(Name_Entries.Last() + 100);
  Name_Chars.Release();
  Name_Chars.Locked = true;
  Name_Entries.Release();
  Name_Entries.Locked = true;
}

// Takes off exactly what Lock added, so the numbers in both must agree. Without a Lock before it,
// this would cut off 5000 characters and 100 entries of real names; Unlock_If_Locked tests for
// that.
void Unlock() {
  Name_Chars.Locked = false;
  Name_Chars.Set_Last(Name_Chars.Last() - 5000);
  Name_Chars.Release();
  Name_Entries.Locked = false;
  Name_Entries.Set_Last(Name_Entries.Last() - 100);
  Name_Entries.Release();
}

void Unlock_If_Locked() {
  // Lock and Unlock set both flags together, so one of them tells the state of both tables.
  if (Name_Chars.Locked)
    Unlock();
}

void Finalize() {
  if (!Debug::Debug_Flag_H)
    return;
  constexpr Int Max_Counted = 50;
  Int f[Max_Counted + 1] = {};
  Int chains = 0, max_chain = 0;
  int64_t probes = 0;
  for (Int h = 0; h < Hash_Num; ++h) {
    Int c = 0;
    for (Name_Id id = Head(h); id != No_Name; id = Name_Entries[id].Hash_Link)
      ++c;
    // f[0] counts the empty chains, and chains of 50 names or more share the last counter.
    ++f[std::min(c, Max_Counted)];
    if (c > 0) {
      ++chains;
      // Finding a name in a chain of c names takes (c + 1) / 2 probes on average; the sum is kept
      // in units of 1/200 to stay in integers. Chains of 1 and 2 names give 200 + 300 = 500, an
      // average of 250 per chain, printed as 250 / 200 = 1 and 250 % 200 / 2 = 25: "1.25".
      probes += static_cast<int64_t>(c + 1) * 100;
      max_chain = std::max(max_chain, c);
    }
  }
  using namespace Output;
  Write_End_Of_Line();
  for (Int length = 0; length <= Max_Counted; ++length) {
    if (f[length] == 0)
      continue;
    Write_String("Number of hash chains of length ");
    if (length < 10)
      Write_Character(' ');
    Write_Integer(length);
    if (length == Max_Counted)
      Write_String(" or greater");
    Write_String(" = ");
    Write_Integer(f[length]);
    Write_End_Of_Line();
  }
  Write_End_Of_Line();
  // With no chain in use the division below would be by zero.
  Ada::Assertions::Assert(chains != 0, "namet:774");
  int64_t average = probes / chains;
  Write_String("Average number of probes for lookup = ");
  Write_Integer_64(average / 200);
  Write_Character('.');
  Int hundredths = static_cast<Int>(average % 200 / 2);
  Write_Character(static_cast<char>('0' + hundredths / 10));
  Write_Character(static_cast<char>('0' + hundredths % 10));
  Write_End_Of_Line();
  Write_String("Max_Chain_Length = ");
  Write_Integer(max_chain);
  Write_End_Of_Line();
  Write_String("Name_Chars'Length = ");
  Write_Integer(Name_Chars.Last() + 1);
  Write_End_Of_Line();
  Write_String("Name_Entries'Length = ");
  Write_Integer(Name_Entries_Count());
  Write_End_Of_Line();
  Write_String("Nsyms = ");
  Write_Integer(chains);
  Write_End_Of_Line();
}

// Makes no assertion, so any identifier can be passed, even a meaningless one, which is shown as
// its number.
void Write_Name_For_Debug(Name_Id id, std::string_view quote) {
  if (Is_Valid_Name(id)) {
    Output::Write_String(quote);
    Output::Write_String(Chars_Of(id));
    Output::Write_String(quote);
  } else if (id == No_Name) {
    Output::Write_String("<No_Name>");
  } else if (id == Error_Name) {
    Output::Write_String("<Error_Name>");
  } else {
    Output::Write_String("<invalid name ");
    Output::Write_Integer(id);
    Output::Write_String(">");
  }
}

void Write_Name_Debug_Line(Name_Id id) {
  Write_Name_For_Debug(id, "");
  Output::Write_End_Of_Line();
}

// --- Encoded names

namespace {

// The limit for the routines below that work on a copy: a stored or decoded text beyond 4096
// characters ends in the overflow error, although the table itself can hold it.
constexpr Int Work_Length = 4096;
using Work_Buffer = Bounded_String<Work_Length>;

bool Is_Upper(char c) {
  return c >= 'A' && c <= 'Z';
}

bool Is_Lower_Or_Digit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Writes the highest digit first and keeps leading zeros, which the fixed-width forms need: 0x3C0
// with four digits gives "03c0".
void Append_Hex(Bounded_Name_String& buffer, Types::Char_Code c, int digits) {
  for (int k = digits - 1; k >= 0; --k)
    Append_Char(buffer, "0123456789abcdef"[(c >> (4 * k)) & 0xF]);
}

// The character stored as a code: in the current wide-character encoding.
void Append_Wide(Bounded_Name_String& buffer, Types::Char_Code c) {
  char form[Widechar::Length_Wide];
  // LAST is the 0-based index of the last character in use, so -1 means FORM is empty and last + 1
  // is the length.
  Int last = -1;
  Widechar::Set_Wide(c, form, last);
  Append_String(buffer, {form, static_cast<std::size_t>(last + 1)});
}

// The operator rows: two code letters, then one or two symbol characters padded with
// blanks; a blank symbol means the operator word itself.
constexpr std::string_view Operator_Rows =
    "ab  ad+ an  co& di/ eq= ex**gt> ge>=le<=lt< mo  mu* ne/=no  or  re  su- xo  ";

// Turns one stored name into its readable form in a single pass. P is the next character to read;
// Run picks the construct there, and One and Operator write to Out and move P past what they used.
// Text is a view, so its characters must outlive the decoder and must not share storage with Out.
// P is not reset, so each object serves one Run.
class Decoder {
public:
  Decoder(std::string_view text, Bounded_Name_String& out) : Text(text), Out(out) {}

  void Run() {
    while (P < Length()) {
      char c = Text[P];
      // A Q that is the last character introduces nothing and is copied by One. Otherwise One
      // decodes the character after it: "QU41" gives 'A' with its apostrophes.
      if (c == 'Q' && P < Length() - 1) {
        Append_Char(Out, '\'');
        ++P;
        One();
        // Operator does its work as part of this test, hence the empty branch. If it finds no row,
        // it has changed nothing and the O is copied as a plain letter. "a__Oadd" becomes a__"+".
        Append_Char(Out, '\'');
      } else if (c == 'O' && P < Length() - 1 && !Is_Upper(At(P + 1)) && At(P + 1) != '_' &&
                 Operator()) {
      } else {
        One();
      }
    }
  }

private:
  Int Length() const { return static_cast<Int>(Text.size()); }
  // Reading past the end gives a NUL, which is neither a letter nor a digit, so looking ahead
  // needs no length test and a cut-off encoding fails the check in Hex.
  char At(Int k) const { return k < Length() ? Text[k] : '\0'; }

  Types::Char_Code Hex(Int from, int digits) {
    Types::Char_Code code = 0;
    for (int k = 0; k < digits; ++k) {
      char d = At(from + k);
      bool digit = d >= '0' && d <= '9';
      Ada::Assertions::Assert(digit || (d >= 'a' && d <= 'f'), "namet:302");
      code = code << 4 | static_cast<Types::Char_Code>(digit ? d - '0' : d - 'a' + 10);
    }
    return code;
  }

  // An operator symbol at P; false (nothing done) when its letters match no row.
  bool Operator() {
    // Rows are four characters wide and are told apart by the first two letters of the operator
    // name alone.
    std::size_t row = 0;
    while (row < Operator_Rows.size() &&
           !(Operator_Rows[row] == At(P + 1) && Operator_Rows[row + 1] == At(P + 2)))
      row += 4;
    if (row >= Operator_Rows.size())
      return false;
    Append_Char(Out, '"');
    ++P;
    std::string_view symbol = Operator_Rows.substr(row + 2, 2);
    // For a word operator the letters themselves are the text: "Oand" gives "and" in quotation
    // marks.
    if (symbol[0] == ' ') {
      while (P < Length() && Text[P] >= 'a' && Text[P] <= 'z')
        One();
    } else {
      Append_Char(Out, symbol[0]);
      if (symbol[1] != ' ')
        Append_Char(Out, symbol[1]);
      // The symbol replaces the whole operator name, so its remaining letters are skipped; a digit
      // or underscore after them stays for Run.
      while (P < Length() && Text[P] >= 'a' && Text[P] <= 'z')
        ++P;
    }
    Append_Char(Out, '"');
    return true;
  }

  void One() {
    char c = Text[P];
    bool has_next = P < Length() - 1;
    char n = At(P + 1);
    // U starts an encoding unless an upper-case letter or an underscore follows; then it is copied
    // unchanged. The same holds for a single W below.
    if (c == 'U' && has_next && !Is_Upper(n) && n != '_') {
      Types::Char_Code code = Hex(P + 1, 2);
      if (Opt::Upper_Half_Encoding)
        Append_Wide(Out, code);
      else
        Append_Char(Out, static_cast<char>(code));
      P += 3;
    } else if (c == 'W' && has_next && n == 'W') {
      Append_Wide(Out, Hex(P + 2, 8));
      // P moves past the marker letters and the digits: 2 + 8 here, 1 + 4 for "W03c0", 1 + 2 for
      // "U41".
      P += 10;
    } else if (c == 'W' && has_next && !Is_Upper(n) && n != '_') {
      Append_Wide(Out, Hex(P + 1, 4));
      P += 5;
    } else {
      Append_Char(Out, c);
      P += 1;
    }
  }

  std::string_view Text;
  Bounded_Name_String& Out;
  Int P = 0;
};

// The last component, without suffixes, of a text (1-based positions as in the rules).
std::string_view Unqualified(std::string_view s) {
  Int length = static_cast<Int>(s.size());
  auto at = [&](Int k) { return k >= 1 && k <= static_cast<Int>(s.size()) ? s[k - 1] : '\0'; };
  // Cuts a suffix made of X and any b, n or p after it: "procXb" gives "proc". Letters without an
  // X before them belong to the name and stay. Stopping at 2 keeps a name from being emptied by an
  // X in front.
  for (Int j = length; j >= 2; --j) {
    if (at(j) == 'X') {
      length = j - 1;
      break;
    }
    if (at(j) != 'b' && at(j) != 'n' && at(j) != 'p')
      break;
  }
  Int j = length - 1;
  // For a decoded character literal the scan starts at the opening apostrophe, so that an
  // underscore or dollar sign between the apostrophes is not taken for a separator. Starting at
  // length - 2 also handles a literal that is itself an apostrophe.
  if (length > 0 && at(length) == '\'') {
    j = length - 2;
    while (j > 0 && at(j) != '\'')
      --j;
  }
  // Goes from right to left. A "$" or a "__" before a digit starts a homonym suffix and shortens
  // the text; the first other "__" ends the qualification. In "pkg__proc__2" the length drops from
  // 12 to 9 at position 10, then the "__" at position 4 makes the result positions 6 .. 9, "proc".
  while (j > 1) {
    if (at(j) == '$') {
      length = j - 1;
      j -= 2;
    } else if (at(j) == '_' && at(j + 1) == '_') {
      char after = at(j + 2);
      if (after >= '0' && after <= '9') {
        length = j - 1;
        j -= 2;
      } else {
        Int first = j + 2;
        return first > length ? std::string_view() : s.substr(first - 1, length - first + 1);
      }
    } else {
      --j;
    }
  }
  return s.substr(0, static_cast<std::size_t>(std::max<Int>(length, 0)));
}

} // namespace

// An underscore is encoded here as well, as "U5f"; one that should stand for itself has to be
// appended with Append_Char. 'a' stays "a" and 'A' becomes "U41".
void Append_Encoded(Bounded_Name_String& buffer, Types::Char_Code c) {
  if (c <= 255) {
    char ch = static_cast<char>(c);
    if (Is_Lower_Or_Digit(ch)) {
      Append_Char(buffer, ch);
    } else {
      Append_Char(buffer, 'U');
      Append_Hex(buffer, c, 2);
    }
  } else if (c <= 65535) {
    Append_Char(buffer, 'W');
    Append_Hex(buffer, c, 4);
  } else {
    Append_String(buffer, "WW");
    Append_Hex(buffer, c, 8);
  }
}

void Append_Encoded_Character(Types::Char_Code c) {
  Append_Encoded(Name_Buffer, c);
}

void Set_Character_Literal_Name(Bounded_Name_String& buffer, Types::Char_Code c) {
  buffer.Length = 0;
  Append_Char(buffer, 'Q');
  Append_Encoded(buffer, c);
}

void Character_Literal_Name_To_Buffer(Types::Char_Code c) {
  Set_Character_Literal_Name(Name_Buffer, c);
}

void Append_Decoded(Bounded_Name_String& buffer, Name_Id id) {
  Check_Valid(id, "namet:155");
  Work_Buffer stored;
  Append_String(stored, Chars_Of(id));
  Name_Entry& e = Name_Entries[id];
  // The bit remembers an earlier search that found none of the four marker letters, so later calls
  // go straight to the copy.
  if ((e.Flag_Bits & No_Encodings_Bit) == 0) {
    if (stored.View().find_first_of("OQUW") != std::string_view::npos) {
      Work_Buffer decoded;
      // Decoding goes to a separate buffer, so if a bad digit stops it, BUFFER has received no
      // part of the name.
      Decoder(stored.View(), decoded).Run();
      Append_Buffer(buffer, decoded);
      return;
    }
    e.Flag_Bits |= No_Encodings_Bit;
  }
  Append_Buffer(buffer, stored);
}

void Decoded_Name_To_Name_Buffer(Name_Id id) {
  Name_Buffer.Length = 0;
  Append_Decoded(Name_Buffer, id);
}

void Append_Decoded_With_Brackets(Bounded_Name_String& buffer, Name_Id id) {
  Check_Valid(id, "namet:155");
  std::string_view s = Chars_Of(id);
  // Operators and character literals take the ordinary decoded form, so wide characters in them do
  // not appear in brackets.
  if (!s.empty() && (s[0] == 'O' || s[0] == 'Q')) {
    Append_Decoded(buffer, id);
    return;
  }
  Work_Buffer work;
  Append_String(work, s);
  std::string_view t = work.View();
  Work_Buffer out;
  auto at = [&](std::size_t k) { return k < t.size() ? t[k] : '\0'; };
  // Bracket the digits of the encoding of 'skip' letters and 'count' digits at p.
  auto bracket = [&](std::size_t& p, std::size_t skip, std::size_t count) {
    Append_String(out, "[\"");
    // The start is clamped because substr throws when it lies beyond the end; a count that is too
    // large is merely shortened.
    Append_String(out, t.substr(std::min(p + skip, t.size()), count));
    Append_String(out, "\"]");
    p += skip + count;
  };
  std::size_t p = 0;
  // Each step looks at a pair of characters, so a last character standing alone is left for the
  // copy after the loop. "pW03c0" copies the p and then gives ["03c0"].
  while (p + 1 < t.size()) {
    char c = t[p], n = t[p + 1];
    if (Is_Upper(n)) {
      if (n == 'W' && c == 'U') {
        bracket(p, 1, 2);
      } else if (n == 'W' && c == 'W' && p + 9 < t.size() && !Is_Upper(at(p + 2)) &&
                 at(p + 2) != '_') {
        bracket(p, 2, 8);
      } else {
        Append_Char(out, c);
        ++p;
      }
    } else if (c == 'U') {
      bracket(p, 1, 2);
    } else if (c == 'W' && n != '_') {
      bracket(p, 1, 4);
    } else {
      Append_Char(out, c);
      ++p;
    }
  }
  if (p < t.size())
    Append_String(out, t.substr(p));
  Append_Buffer(buffer, out);
}

void Decoded_Name_With_Brackets_To_Name_Buffer(Name_Id id) {
  Name_Buffer.Length = 0;
  Append_Decoded_With_Brackets(Name_Buffer, id);
}

void Append_Unqualified(Bounded_Name_String& buffer, Name_Id id) {
  Check_Valid(id, "namet:155");
  Work_Buffer work;
  Append_String(work, Chars_Of(id));
  Append_String(buffer, Unqualified(work.View()));
}

void Unqualified_Name_To_Name_Buffer(Name_Id id) {
  Name_Buffer.Length = 0;
  Append_Unqualified(Name_Buffer, id);
}

// Decodes first, because Unqualified recognizes a literal by its apostrophes: "pkg__QU41" becomes
// pkg__'A' and then 'A'.
void Append_Unqualified_Decoded(Bounded_Name_String& buffer, Name_Id id) {
  Work_Buffer work;
  Append_Decoded(work, id);
  Append_String(buffer, Unqualified(work.View()));
}

void Unqualified_Decoded_Name_To_Name_Buffer(Name_Id id) {
  Name_Buffer.Length = 0;
  Append_Unqualified_Decoded(Name_Buffer, id);
}

void Write_Name_Decoded(Name_Id id) {
  Work_Buffer work;
  Append_Decoded(work, id);
  Output::Write_String(work.View());
}

namespace {

bool Internal_Style(std::string_view s) {
  if (s.empty())
    return false;
  if (s.front() == '_' || s.back() == '_')
    return true;
  if (s.front() == '\'')
    return false;
  // Reads backwards and stops at the first "__", so only the last component counts: "pkg__procT"
  // is internal, "pkgT__proc" is not.
  for (std::size_t j = s.size(); j >= 1;) {
    char c = s[j - 1];
    if (c == ']') {
      // What stands between the brackets is an encoded character, so its letters must not be
      // tested as internal ones. A bracket without a partner ends the search with false.
      std::size_t open = s.rfind('[', j - 1);
      if (open == std::string_view::npos)
        return false;
      j = open; // the position before the bracket, 1-based
    } else if (Is_Internal_Letter(c)) {
      return true;
    } else if (c == '_' && j >= 2 && s[j - 2] == '_' && (j < 3 || s[j - 3] != '_')) {
      return false;
    } else {
      --j;
    }
  }
  return false;
}

} // namespace

bool Holds_Internal_Style_Name(const Bounded_Name_String& buffer) {
  return Internal_Style(buffer.View());
}

bool Is_Internal_Style_Name(Name_Id id) {
  Check_Valid(id, "namet:155");
  return Internal_Style(Chars_Of(id));
}

bool Buffer_Holds_Internal_Style_Name() {
  return Holds_Internal_Style_Name(Name_Buffer);
}

bool Is_Internal_Letter(char c) {
  // The excluded letters have other uses in stored names: O, Q, U and W introduce encodings, and X
  // starts the suffix that Unqualified removes.
  return Is_Upper(c) && c != 'O' && c != 'Q' && c != 'U' && c != 'W' && c != 'X';
}

bool Is_Operator_Symbol_Name(Name_Id id) {
  Check_Valid(id, "namet:1088");
  std::string_view s = Chars_Of(id);
  // Tests the first stored character alone, so "Oadd" counts but a qualified "pkg__Oadd" does not.
  return !s.empty() && s[0] == 'O';
}

} // namespace Namet
