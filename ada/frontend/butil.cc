// Unit names for the binder side: predicates, order, readable form, the forced-order file.
#include "ada/frontend/butil.h"

#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/output.h"
#include "ada/rtl/exceptions.h"
#include "ada/rtl/os_lib.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace Butil {

namespace OS = System::OS_Lib;

namespace {

// The '.' entries match child units and the '%' entries the unit itself, whose name ends where its
// kind mark begins. "ada.text_io%s" and "ada%s" match, but "adapter%s" does not.
constexpr std::string_view Predefined_Prefixes[] = {
    "ada.",
    "ada%",
    "system.",
    "system%",
    "interfaces.",
    "interfaces%",
    "vole.",
    "vole%",
    "calendar%",
    "direct_io%",
    "io_exceptions%",
    "machine_code%",
    "sequential_io%",
    "text_io%",
    "unchecked_conversion%",
    "unchecked_deallocation%",
};

// Works on the name buffer, so the caller must have loaded the encoded unit name first. The
// shortest prefixes have four characters, so a shorter name cannot match.
bool Buffer_Has_Predefined_Prefix() {
  std::string_view name = Namet::Name_Buffer.View();
  if (name.size() < 4)
    return false;
  for (std::string_view prefix : Predefined_Prefixes)
    if (name.size() >= prefix.size() && name.substr(0, prefix.size()) == prefix)
      return true;
  return false;
}

// White space that the forced-order file may hold around units (the line feed apart).
bool Is_Space(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

bool Is_Predefined_Unit() {
  return Buffer_Has_Predefined_Prefix();
}

bool Is_Internal_Unit() {
  return Buffer_Has_Predefined_Prefix();
}

// A strict order by bytes: equal names are not less than each other, and a name that is the
// beginning of another comes first.
bool Uname_Less(Unit_Name_Type u1, Unit_Name_Type u2) {
  // The stored characters compared in place: the choice rules of both elaboration engines
  // compare names at every step.
  const auto chars = [](Unit_Name_Type u) {
    Ada::Assertions::Assert(Namet::Is_Valid_Name(u), "namet:155");
    const Namet::Name_Entry& e = Namet::Name_Entries[u];
    // The stored characters begin one past Chars_Index. The view points into the name table
    // itself, so it is good only while no name is entered.
    return std::string_view(&Namet::Name_Chars[e.Chars_Index + 1], static_cast<std::size_t>(e.Len));
  };
  const std::string_view a = chars(u1), b = chars(u2);
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Plain char may be signed; without the conversion, characters above 127 would sort before the
    // ASCII ones.
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y)
      return x < y;
  }
  return a.size() < b.size();
}

// The last two characters are the kind mark: "p%s" is written as "p (spec)". The mark's 2
// characters give way to 7, so the length grows by 5, here from 3 to 8.
void Write_Unit_Name(Unit_Name_Type u) {
  Namet::Load_Name_Into_Buffer(u);
  Namet::Bounded_Name_String& buffer = Namet::Name_Buffer;
  std::string_view name = buffer.View();
  Output::Write_String(name.substr(0, name.size() >= 2 ? name.size() - 2 : 0));
  Output::Write_String(!name.empty() && name.back() == 's' ? " (spec)" : " (body)");
  // The length counts what was written; the characters stay. A name at the buffer's limit
  // keeps the limit, so that the length never leaves the buffer.
  buffer.Length = std::min(buffer.Length + 5, buffer.Max_Length);
}

Forced_Text Read_Forced_Elab_Order_File() {
  if (!Opt::Forced_Order_File)
    return {};
  OS::File_Descriptor fd = OS::Open_Read(*Opt::Forced_Order_File);
  if (fd == OS::Invalid_FD)
    return {};
  int64_t length = OS::File_Length(fd);
  // The length is kept as an Int, so a larger file is turned away before the conversion. An empty
  // file gives an empty text, just as a missing one does.
  if (length <= 0 || length > INT32_MAX) {
    OS::Close(fd);
    return {};
  }
  Forced_Text text;
  text.Chars = std::make_unique<char[]>(static_cast<std::size_t>(length));
  text.Length = static_cast<Int>(length);
  int64_t got = 0;
  // One read may deliver less than was asked for, so reading goes on until the whole length is
  // there, or until end of file or an error stops it.
  while (got < length) {
    long n = OS::Read(fd, text.Chars.get() + got, static_cast<std::size_t>(length - got));
    if (n <= 0)
      break;
    got += n;
  }
  // Closing comes before the check, so a short read releases the descriptor too.
  bool closed = OS::Close(fd);
  if (got < length || !closed)
    return {};
  return text;
}

void Find_Next_Forced_Unit(Forced_Units_Iterator& iter) {
  // Cleared first, so that reaching the end of the text leaves No_Name, which Has_Next takes as
  // the end.
  iter.Unit_Name = Types::No_Name;
  iter.Unit_Line = 0;
  if (!iter.Text)
    return;
  const char* t = iter.Text.Chars.get() - 1; // t[1] is the first character
  const Int last = iter.Text.Length;
  // The test p < last keeps t[p + 1] inside the text; a single '-' as the last character starts no
  // comment.
  auto comment_at = [&](Int p) { return p < last && t[p] == '-' && t[p + 1] == '-'; };

  Int p = iter.Position;
  while (p <= last) {
    if (Is_Space(t[p])) {
      ++p;
    } else if (t[p] == '\n') {
      ++p;
      ++iter.Line;
    } else if (comment_at(p)) {
      while (p <= last && t[p] != '\n')
        ++p;
      // A comment on the last line may end without a line feed, and then there is no line to
      // count.
      if (p <= last) {
        ++p;
        ++iter.Line;
      }
    } else {
      break;
    }
  }
  if (p > last) {
    iter.Position = p;
    return;
  }
  Ada::Assertions::Assert(!Is_Space(t[p]) && t[p] != '\n' && !comment_at(p), "butil:141");

  Int end = p; // one past the unit text
  while (end <= last && t[end] != '\n' && !comment_at(end))
    ++end;
  // Trims the blanks before a line end or comment: "p (body)  -- note" leaves "p (body)", which is
  // entered as "p%b".
  Int stop = end;
  while (stop > p && Is_Space(t[stop - 1]))
    --stop;
  std::string_view text(t + p, static_cast<std::size_t>(stop - p));
  std::string name;
  if (text.size() >= 7 && text.substr(text.size() - 7) == " (body)")
    name = std::string(text.substr(0, text.size() - 7)) + "%b";
  else if (text.size() >= 7 && text.substr(text.size() - 7) == " (spec)")
    name = std::string(text.substr(0, text.size() - 7)) + "%s";
  else
    name = std::string(text);
  iter.Unit_Name = Namet::Lookup_Or_Enter_Name_From_String(name);
  iter.Unit_Line = iter.Line;
  // The position stays on the line feed or comment that ended the unit, so the next call skips it
  // and counts the line.
  iter.Position = end;
}

Forced_Units_Iterator Iterate_Forced_Units() {
  Forced_Units_Iterator iter;
  iter.Text = Read_Forced_Elab_Order_File();
  // The iterator is always one unit ahead, so Has_Next only has to look at the stored name.
  Find_Next_Forced_Unit(iter);
  return iter;
}

bool Has_Next(const Forced_Units_Iterator& iter) {
  return iter.Unit_Name != Types::No_Name;
}

void Next(Forced_Units_Iterator& iter, Unit_Name_Type& unit_name, Int& unit_line) {
  if (!Has_Next(iter))
    Ada::Exceptions::Raise_Exception(Vole::Iterator_Exhausted);
  // The results are copied out before the search, which overwrites both fields.
  unit_name = iter.Unit_Name;
  unit_line = iter.Unit_Line;
  Find_Next_Forced_Unit(iter);
}

} // namespace Butil
