// Unit Fname.UF: unit names to file names through the mapping, the explicit names and the
// naming patterns. Names are built in fixed 4096-character buffers; the only allocations are
// the pattern copies and the nodes of the index of explicit names.
#include "ada/frontend/fname_uf.h"

#include "ada/frontend/debug.h"
#include "ada/frontend/fmap.h"
#include "ada/frontend/krunch.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/uname.h"
#include "ada/frontend/widechar.h"
#include "ada/rtl/exceptions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Fname::UF {

using Ada::Assertions::Assert;
using Types::No_Name;

namespace {

using Work_Buffer = Namet::Bounded_String<4096>;

// --- The index of explicit names: 101 chains of (unit, row), the newest row per unit.

constexpr Int Buckets = 101;

struct Index_Node {
  Name_Id Key;
  Int Row;
  Int Next; // into Nodes, -1 at the end of a chain
};

std::vector<Index_Node> Nodes;
Int Heads[Buckets];

void Clear_Index() {
  Nodes.clear();
  for (Int& h : Heads)
    h = -1;
}

Int Row_Of(Name_Id unit) {
  for (Int n = Heads[Unit_Name_Hash(unit)]; n >= 0; n = Nodes[n].Next)
    if (Nodes[n].Key == unit)
      return Nodes[n].Row;
  return -1;
}

void Set_Row(Name_Id unit, Int row) {
  Int& head = Heads[Unit_Name_Hash(unit)];
  for (Int n = head; n >= 0; n = Nodes[n].Next)
    if (Nodes[n].Key == unit) {
      Nodes[n].Row = row;
      return;
    }
  Nodes.push_back(Index_Node{unit, row, head});
  head = static_cast<Int>(Nodes.size()) - 1;
}

// --- Patterns

char* Copy(std::string_view s) {
  char* c = static_cast<char*>(std::malloc(s.size() + 1));
  if (c == nullptr)
    Ada::Exceptions::Raise_Exception(Standard::Storage_Error);
  std::memcpy(c, s.data(), s.size());
  c[s.size()] = '\0';
  return c;
}

void Free_Patterns() {
  for (Int r = SFN_Patterns.First; r <= SFN_Patterns.Last(); ++r) {
    std::free(SFN_Patterns[r].Pattern);
    std::free(SFN_Patterns[r].Dot_Replacement);
  }
  SFN_Patterns.Set_Empty();
}

// WORK := the candidate that ROW makes of the unit characters (without suffix): casing (when
// CASED), dots replaced, the pattern around it, the name part crunched.
void Build_Candidate(Work_Buffer& work, std::string_view unit, const Name_Pattern_Entry& row,
                     bool cased) {
  work.Length = 0;
  Namet::Append_String(work, unit);
  if (cased)
    Casing::Apply_Casing(work, row.Letter_Case, Casing::Mixed_Case);

  std::string_view dot = row.Dot_Replacement;
  if (dot != ".")
    for (Int i = 0; i < work.Length;) {
      unsigned char c = static_cast<unsigned char>(work.Chars[i]);
      if (c == 27 || (c >= 128 && Opt::Upper_Half_Encoding)) {
        // A wide character is stepped over whole: a '.' inside it is not a dot.
        Widechar::Skip_Wide_In_String(work.View(), i);
      } else if (c != '.') {
        ++i;
      } else if (dot.size() == 1) {
        work.Chars[i++] = dot[0];
      } else {
        std::memmove(work.Chars + i, work.Chars + i + 1,
                     static_cast<std::size_t>(work.Length - i - 1));
        --work.Length;
        Namet::Insert_String(work, dot, i + 1);
        i += static_cast<Int>(dot.size());
      }
    }

  std::string_view pattern = row.Pattern;
  if (std::size_t star = pattern.find('*'); star != std::string_view::npos) {
    Namet::Insert_String(work, pattern.substr(0, star), 1);
    Namet::Append_String(work, pattern.substr(star + 1));
  }

  // The extension runs from the last '.' after the first character.
  Int name_length = work.Length;
  for (Int j = work.Length - 1; j >= 1; --j)
    if (work.Chars[j] == '.') {
      name_length = j;
      break;
    }
  Work_Buffer extension;
  Namet::Append_String(extension, work.View().substr(static_cast<std::size_t>(name_length)));
  Nat crunched = name_length;
  Krunch::Crunch_File_Name(std::span<char>(work.Chars, static_cast<std::size_t>(work.Max_Length)),
                           crunched, Osint::Maximum_File_Name_Length(), Debug::Debug_Flag_4);
  work.Length = crunched;
  Namet::Append_Buffer(work, extension);
}

// The unit characters without suffix, an operator in its stored form with '_' at both ends
// ("Oand%s" gives "_and_"); the unit letter goes to KIND.
void Unit_Characters(Work_Buffer& chars, Name_Id unit, char& kind) {
  chars.Length = 0;
  Namet::Append_Decoded(chars, unit);
  if (chars.Length > 0 && chars.Chars[0] == '"' && Namet::Name_Length(unit) >= 3) {
    chars.Length = 0;
    Namet::Append_Name(chars, unit);
    Namet::Append_Char(chars, ' ');
    Int l = chars.Length;
    chars.Chars[l - 1] = chars.Chars[l - 2];
    chars.Chars[l - 2] = chars.Chars[l - 3];
    chars.Chars[l - 3] = '_';
    chars.Chars[0] = '_';
  }
  Int l = chars.Length;
  Assert(l >= 1 && (chars.Chars[l - 1] == 's' || chars.Chars[l - 1] == 'b'), "fname-uf.adb:289");
  Assert(l >= 3 && chars.Chars[l - 2] == '%', "fname-uf.adb:292");
  kind = chars.Chars[l - 1];
  chars.Length -= 2;
}

} // namespace

Int Unit_Name_Hash(Name_Id unit) {
  Int h = unit % Buckets;
  return h < 0 ? h + Buckets : h;
}

void Initialize() {
  SFN_Table.Init();
  Clear_Index();
  SFN_Patterns.Init();
  Initialize_Patterns();
}

void Initialize_Patterns() {
  SFN_Table.Set_Empty();
  Clear_Index();
  Free_Patterns();
  for (std::string_view p : {"*.ads", "*.adb"})
    SFN_Patterns.Append(Name_Pattern_Entry{Copy(p), p[p.size() - 1] == 's' ? 's' : 'b', Copy("-"),
                                           Casing::All_Lower_Case});
}

void Add_Explicit_Name(Name_Id unit, Name_Id file, Nat index) {
  SFN_Table.Append(Explicit_Name_Entry{unit, file, index});
  Set_Row(unit, SFN_Table.Last());
}

void Add_Name_Pattern(std::string_view pattern, char kind, std::string_view dot_replacement,
                      Casing::Casing_Type letter_case) {
  Name_Pattern_Entry entry{Copy(pattern), kind, Copy(dot_replacement), letter_case};
  SFN_Patterns.Increment_Last();
  Int last = SFN_Patterns.Last();
  Int at = std::max(SFN_Patterns.First, last - 2);
  for (Int r = last; r > at; --r)
    SFN_Patterns[r] = SFN_Patterns[r - 1];
  SFN_Patterns[at] = entry;
}

Name_Id Unit_To_File_Name(Name_Id unit, bool is_subunit, bool allow_missing) {
  if (unit == No_Name || unit == Types::Error_Name)
    Ada::Exceptions::Raise_Exception(Types::Unrecoverable_Error, "fname-uf.adb:231");
  if (Name_Id mapped = Fmap::File_Of_Unit(unit); mapped != No_Name)
    return mapped;
  if (Int row = Row_Of(unit); row >= 0)
    return SFN_Table[row].Named_File;

  Work_Buffer chars;
  char unit_kind;
  Unit_Characters(chars, unit, unit_kind);
  if (is_subunit)
    unit_kind = 'u';
  // Predefined units keep their lower-case form whatever a pattern says.
  bool cased = !Uname::Is_Language_Unit_Name(unit, true);

  Work_Buffer work;
  for (int pass = 1; pass <= 2; ++pass)
    for (char kind = unit_kind;; kind = 'b') {
      for (Int r = SFN_Patterns.First; r <= SFN_Patterns.Last(); ++r) {
        const Name_Pattern_Entry& row = SFN_Patterns[r];
        if (row.Kind != kind)
          continue;
        Build_Candidate(work, chars.View(), row, cased);
        Name_Id candidate = Namet::Lookup_Or_Enter_Name(work);
        if (pass == 2)
          return allow_missing ? No_Name : candidate;
        if (Name_Id path = Osint::Search_File(candidate, Osint::Source); path != No_Name) {
          Fmap::Record_Mapping(unit, candidate, path);
          return candidate;
        }
        // With the defaults alone a second pass would build the same name.
        if (SFN_Patterns.Last() == 2)
          return allow_missing ? No_Name : candidate;
      }
      if (kind != 'u')
        break;
    }
  // Only possible without the default patterns.
  Ada::Exceptions::Raise_Exception(Standard::Program_Error);
}

namespace {

// Through the global name buffer, which keeps the suffixed name.
Name_Id File_Name_For(Name_Id name, std::string_view suffix) {
  Namet::Load_Name_Into_Buffer(name);
  Namet::Add_Str_To_Name_Buffer(suffix);
  return Unit_To_File_Name(Namet::Enter_New_Name(Namet::Name_Buffer));
}

} // namespace

Name_Id Spec_File_Name_For(Name_Id name) {
  return File_Name_For(name, "%s");
}

Name_Id Body_File_Name_For(Name_Id name) {
  return File_Name_For(name, "%b");
}

std::string Default_File_Name_Text(Name_Id unit) {
  std::string suffix = Namet::Last_Two_Characters(unit);
  Assert(suffix == "%s" || suffix == "%b", "fname-uf.adb:193");
  Work_Buffer chars;
  Uname::Unit_Name_To_Buffer(chars, unit, false);
  Int row = SFN_Patterns.Last() - (suffix == "%s" ? 1 : 0);
  Work_Buffer work;
  Build_Candidate(work, chars.View(), SFN_Patterns[row], true);
  return std::string(work.View());
}

Nat Unit_Index_Of(Name_Id unit) {
  Int row = Row_Of(unit);
  return row < 0 ? 0 : SFN_Table[row].Multi_Unit_Index;
}

Expected_Unit_Kind Expected_Unit_Kind_Of(Name_Id file) {
  // A file may then hold several units.
  if (Opt::Compile_Mode == Opt::Check_Syntax || Opt::Main_Unit_Index != 0)
    return Unknown;
  for (Int r = SFN_Table.First; r <= SFN_Table.Last(); ++r)
    if (SFN_Table[r].Named_File == file)
      return Namet::Last_Two_Characters(SFN_Table[r].Named_Unit) == "%b" ? Expect_Body
                                                                         : Expect_Spec;
  std::string text = Namet::Name_As_String(file);
  if (text.size() > 4) {
    std::string_view ext = std::string_view(text).substr(text.size() - 4);
    if (ext == ".ads")
      return Expect_Spec;
    if (ext == ".adb")
      return Expect_Body;
  }
  return Unknown;
}

void Lock_Explicit_Names() {
  SFN_Table.Release();
  SFN_Table.Locked = true;
}

} // namespace Fname::UF
