// Storage, lookup, buffers, per-name data, locking and statistics of the name table.
#include "ada/frontend/namet.h"

#include "ada/frontend/output.h"

#include <cstring>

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
void Set_Head(Int h, Name_Id id) {
  Hash_Heads[h] = static_cast<uint32_t>(static_cast<int64_t>(id) - No_Name);
  Hash_Used = true;
}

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

constexpr int Single_Character_Line = 117;
constexpr int String_Line = 141;

Name_Id Enter(std::string_view s, uint8_t flags = 0) {
  Name_Entries.Append({Name_Chars.Last(), static_cast<Int>(s.size()), 0, flags, No_Name, 0});
  // The first Append checks the lock, as appending every character would.
  Int first = Name_Chars.Last() + 1;
  Name_Chars.Append('\0');
  if (!s.empty()) {
    Name_Chars.Set_Last(first + static_cast<Int>(s.size()));
    std::memcpy(&Name_Chars[first], s.data(), s.size());
    Name_Chars[Name_Chars.Last()] = '\0';
  }
  return Name_Entries.Last();
}

Name_Id Lookup_Or_Enter(std::string_view s) {
  if (s.size() == 1)
    return First_Name_Id + static_cast<unsigned char>(s[0]);
  Int h = Hash(s);
  Name_Id tail = No_Name;
  for (Name_Id id = Head(h); id != No_Name; id = Name_Entries[id].Hash_Link) {
    const Name_Entry& e = Name_Entries[id];
    if (e.Len == static_cast<Int>(s.size()) &&
        (s.empty() || std::memcmp(&Name_Chars[e.Chars_Index + 1], s.data(), s.size()) == 0))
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

void Set_Flag(Name_Id id, int bit, bool value, const char* check) {
  Check_Valid(id, check);
  uint8_t& bits = Name_Entries[id].Flag_Bits;
  bits = static_cast<uint8_t>(value ? bits | 1 << bit : bits & ~(1 << bit));
}

void Append_Digits(Bounded_Name_String& buffer, Nat value) {
  if (value > 9)
    Append_Digits(buffer, value / 10);
  Append_Char(buffer, static_cast<char>('0' + value % 10));
}

} // namespace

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

Name_Id Enter_New_Name(const Bounded_Name_String& buffer) {
  return Enter(buffer.View());
}

Name_Id Enter_New_Name_From_String(std::string_view s) {
  return Enter(s);
}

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

void Append_String(Bounded_Name_String& buffer, std::string_view s) {
  int64_t new_length = static_cast<int64_t>(buffer.Length) + static_cast<int64_t>(s.size());
  if (new_length > buffer.Max_Length) [[unlikely]]
    Overflow(buffer, static_cast<Int>(std::min<int64_t>(new_length, INT32_MAX)), String_Line);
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

void Insert_String(Bounded_Name_String& buffer, std::string_view s, Int index) {
  if (s.empty())
    return;
  int64_t new_length = static_cast<int64_t>(buffer.Length) + static_cast<int64_t>(s.size());
  if (new_length > buffer.Max_Length) [[unlikely]]
    Overflow(buffer, static_cast<Int>(std::min<int64_t>(new_length, INT32_MAX)), String_Line);
  Ada::Assertions::Assert(index >= 1 && index <= buffer.Length + 1,
                          "namet: insertion index out of range");
  char* at = buffer.Chars + (index - 1);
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
  for (int c = 0; c < 256; ++c) {
    char ch = static_cast<char>(c);
    Enter(std::string_view(&ch, 1), No_Encodings_Bit);
  }
  if (Hash_Used) {
    std::memset(Hash_Heads, 0, sizeof Hash_Heads);
    Hash_Used = false;
  }
}

void Lock() {
  Name_Chars.Set_Last(Name_Chars.Last() + 5000);
  Name_Entries.Set_Last(Name_Entries.Last() + 100);
  Name_Chars.Release();
  Name_Chars.Locked = true;
  Name_Entries.Release();
  Name_Entries.Locked = true;
}

void Unlock() {
  Name_Chars.Locked = false;
  Name_Chars.Set_Last(Name_Chars.Last() - 5000);
  Name_Chars.Release();
  Name_Entries.Locked = false;
  Name_Entries.Set_Last(Name_Entries.Last() - 100);
  Name_Entries.Release();
}

void Unlock_If_Locked() {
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
    ++f[std::min(c, Max_Counted)];
    if (c > 0) {
      ++chains;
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

} // namespace Namet
