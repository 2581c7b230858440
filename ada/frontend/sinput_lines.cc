// Sinput: lines, columns and locations. The line table of an entry is filled while its text
// is scanned (Skip_Line_Terminators) and searched by halving; columns are counted on demand
// from the start of the line. Locations are written as NAME:LINE:COLUMN, or as NAME:LINE in
// location strings, each followed by the chain of instantiations that led to a copy.
#include "ada/frontend/debug.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/widechar.h"
#include "ada/rtl/exceptions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

namespace Sinput {

using Ada::Assertions::Assert;

namespace {

constexpr char LF = 10;
constexpr char VT = 11;
constexpr char FF = 12;
constexpr char CR = 13;
constexpr char HT = 9;

// Only these two characters bound a line in the backward scans below. VT and FF stay inside the
// line, which agrees with Skip_Line_Terminators recording no line for them.
bool Is_Line_End(char c) {
  return c == LF || c == CR;
}

// Reallocates one line table to ENTRIES components; the table is unchanged when no memory
// can be had.
template <typename Component> void Resize(Component*& table, Int entries, int line) {
  // A null table is simply allocated, as realloc does. Components past the old size hold no
  // defined value until a caller writes them, and any pointer kept into the old table may be stale
  // afterwards.
  void* grown = std::realloc(table, static_cast<std::size_t>(entries) * sizeof(Component));
  if (grown == nullptr)
    Standard::Raise_Storage_Error("sinput.adb", line);
  table = static_cast<Component*>(grown);
}

} // namespace

// --- Lines

Int Physical_Line_Number(Source_Ptr p) {
  if (p <= 0)
    return 1;
  const Source_File_Record& r = Source_File[Source_File_Index_Of(p)];
  // The adjustment shifts the location into the range of the positions held by this entry's line
  // table.
  Source_Ptr loc = p + r.Location_Adjustment;
  // The last line whose start is not after the location.
  const Source_Ptr* first = r.Lines_Table;
  // The starts must be in ascending order. With starts 0, 7 and 14 and location 9, the first start
  // after it is 14 at index 2, so the distance 2 is the line number. A location before the first
  // start would give 0, hence the lower bound of 1.
  const Source_Ptr* after = std::upper_bound(first, first + r.Last_Source_Line, loc);
  return std::max<Int>(1, static_cast<Int>(after - first));
}

Int Logical_Of_Physical_Line(Int line, Source_File_Index x) {
  const Source_File_Record& r = Source_File[x];
  // Both tests matter: a reference without a file name builds the table but leaves the count at 0,
  // and the physical number is then the answer.
  if (r.Source_Reference_Count == 0 || r.Logical_Lines_Table == nullptr)
    return line;
  return r.Logical_Lines_Table[line - 1];
}

Int Logical_Line_Number(Source_Ptr p) {
  if (p < 0)
    return Logical_Of_Physical_Line(1, 1);
  Source_File_Index x = Source_File_Index_Of(p);
  return Logical_Of_Physical_Line(p == 0 ? 1 : Physical_Line_Number(p), x);
}

Source_Ptr Line_Start_Of(Source_Ptr p) {
  if (p < 0)
    return p;
  Source_File_Index x = Source_File_Index_Of(p);
  const Source_Buffer& t = Source_File[x].Source_Text;
  Source_Ptr first = Source_File[x].Source_First;
  Source_Ptr s = p;
  // Stops just after the previous terminator or at the first character of the entry. A location
  // that already starts a line is returned unchanged.
  while (s > first && !Is_Line_End(t[s - 1]))
    --s;
  return s;
}

Source_Ptr Line_Start_Of_Line(Int line, Source_File_Index x) {
  // LINE is not checked; it must lie in 1 .. Last_Source_Line, since components beyond that are
  // unset.
  return Source_File[x].Lines_Table[line - 1];
}

Source_Ptr Line_Start_Before_Terminator(Source_Ptr p) {
  Source_File_Index x = Source_File_Index_Of(p);
  const Source_Buffer& t = Source_File[x].Source_Text;
  Source_Ptr first = Source_File[x].Source_First;
  // P is expected just after a terminator, and the result is the start of the line that terminator
  // ends. In "ab" CR LF "cd" from 0, P = 4 steps to the LF at 3, then to the CR at 2, and the loop
  // walks back to 0.
  --p;
  if (p <= first)
    return p;
  // A two-character terminator (CR LF or LF CR) is passed as one.
  if ((t[p] == CR && t[p - 1] == LF) || (t[p] != CR && t[p - 1] == CR))
    --p;
  while (p > first && !Is_Line_End(t[p - 1]))
    --p;
  return p;
}

Source_Ptr Offset_In_File(Source_Ptr p) {
  return p - Source_File[Source_File_Index_Of(p)].Source_First;
}

// --- Columns

Column_Number Column_Number_Of(Source_Ptr p) {
  if (p <= 0)
    return 1;
  Source_File_Index x = Source_File_Index_Of(p);
  const Source_Buffer& text = Source_File[x].Source_Text;
  Source_Ptr first = Source_File[x].Source_First;
  // The Widechar routines count from the start of the characters, while text[] takes locations;
  // hence the conversions by FIRST in the loop.
  std::string_view chars(text.Chars, static_cast<std::size_t>(text.Bounds->Last - first) + 1);
  Source_Ptr s = p;
  while (s > first && !Is_Line_End(text[s - 1]))
    --s;
  // Columns stop at the largest 16-bit count rather than wrap.
  constexpr Int Max_Column = std::numeric_limits<Column_Number>::max();
  Int c = 1;
  while (s < p && c < Max_Column) {
    char ch = text[s];
    if (ch == HT) {
      // A tab moves to the next of columns 9, 17, 25 and so on: from 3, 2 / 8 * 8 + 9 = 9; from 9,
      // 8 / 8 * 8 + 9 = 17.
      c = (c - 1) / 8 * 8 + 9;
      ++s;
    } else if (ch == '[') {
      // A bracket is one column whatever follows it, because it is taken before the wide character
      // test.
      ++c;
      ++s;
    } else {
      // A wide character counts as one column, however many bytes it is skipped over.
      ++c;
      Source_Ptr offset = s - first;
      if (Widechar::Is_Wide_Char_Start(chars, offset))
        Widechar::Skip_Wide(text.Chars, offset);
      else
        ++offset;
      s = offset + first;
    }
  }
  // A tab can add up to 8 columns at once and so step over the limit that ends the loop; the
  // minimum brings it back before the narrowing.
  return static_cast<Column_Number>(std::min(c, Max_Column));
}

// --- Recording lines

void Allocate_Line_Tables(Source_File_Index x, Int entries) {
  // ENTRIES must not be below Last_Source_Line, or recorded lines are cut off.
  Source_File_Record& r = Source_File[x];
  Resize(r.Lines_Table, entries, 167);
  r.Lines_Table_Max = entries;
  // The logical table grows whenever it exists: Add_Line_Entry writes both.
  if (r.Source_Reference_Count != 0 || r.Logical_Lines_Table != nullptr)
    Resize(r.Logical_Lines_Table, entries, 182);
}

void Add_Line_Entry(Source_File_Index x, Source_Ptr line_start) {
  Source_File_Record& r = Source_File[x];
  // Doubling needs at least one recorded line, as twice 0 leaves no room. A table full at 500 goes
  // to 1000 and then 2000, where a text of 1200 lines stays.
  if (r.Last_Source_Line == r.Lines_Table_Max) {
    // The product is formed in 64 bits so that it cannot overflow before it is capped.
    Int twice = static_cast<Int>(std::min<int64_t>(2 * static_cast<int64_t>(r.Last_Source_Line),
                                                   std::numeric_limits<Int>::max()));
    Allocate_Line_Tables(x, twice);
    if (Debug::Debug_Flag_D) {
      Output::Write_String("--> Reallocating lines table, size = ");
      Output::Write_Integer(r.Lines_Table_Max);
      Output::Write_End_Of_Line();
    }
  }
  ++r.Last_Source_Line;
  r.Lines_Table[r.Last_Source_Line - 1] = line_start;
  if (r.Logical_Lines_Table != nullptr)
    r.Logical_Lines_Table[r.Last_Source_Line - 1] =
        r.Logical_Lines_Table[r.Last_Source_Line - 2] + 1;
}

void Trim_Line_Table(Source_File_Index x) {
  Source_File_Record& r = Source_File[x];
  Resize(r.Lines_Table, r.Last_Source_Line, 167);
  // With the maximum equal to the last line, a further Add_Line_Entry still works: it finds the
  // table full and grows it again.
  r.Lines_Table_Max = r.Last_Source_Line;
  if (r.Logical_Lines_Table != nullptr)
    Resize(r.Logical_Lines_Table, r.Last_Source_Line, 182);
}

// P must stand on a terminator and is moved past it. False is returned only for VT and FF, which
// separate text without starting a new physical line.
bool Skip_Line_Terminators(Source_Ptr& p) {
  const Source_Buffer& text = Current_Source_Text;
  char c = text[p];
  if (c == CR) {
    p += text[p + 1] == LF ? 2 : 1;
  } else if (c == LF) {
    ++p;
  } else if (c == VT || c == FF) {
    ++p;
    return false;
  } else {
    // What remains is taken as a wide character; Skip_Wide works on an offset, so P is converted
    // and converted back.
    Source_Ptr offset = p - text.Bounds->First;
    Widechar::Skip_Wide(text.Chars, offset);
    p = offset + text.Bounds->First;
  }
  Source_File_Record& r = Source_File[Current_Source_File];
  if (text[p] != Osint::EOF_Character && r.Lines_Table[r.Last_Source_Line - 1] < p)
    Add_Line_Entry(Current_Source_File, p);
  return true;
}

// Gives physical line AFTER the number MAPPED. That line must already be recorded, so the
// terminator before it is passed first; otherwise Add_Line_Entry would number it from the 0 stored
// for the line before.
void Record_Source_Reference(Name_Id full, Name_Id stripped, Int mapped, Int after) {
  Source_File_Record& r = Source_File[Current_Source_File];
  if (full != Types::No_Name) {
    r.Reference_Name = stripped;
    r.Full_Reference_Name = full;
    if (!Opt::Generated_Code_Debugging) {
      r.Debug_Source_Name = stripped;
      r.Full_Debug_Name = full;
    }
    ++r.Source_Reference_Count;
  }
  if (r.Source_Reference_Count == 1)
    r.First_Mapped_Line = mapped;
  if (r.Logical_Lines_Table == nullptr) {
    // Sized like the line table, since Add_Line_Entry checks only that table's maximum before
    // writing to both. Lines ahead of the first reference keep the number 0.
    Resize(r.Logical_Lines_Table, r.Lines_Table_Max, 182);
    std::memset(r.Logical_Lines_Table, 0,
                static_cast<std::size_t>(r.Lines_Table_Max) * sizeof(Int));
  }
  // The line before AFTER gets no number of its own, even if an earlier reference had numbered it.
  if (after - 1 >= 1 && after - 1 <= r.Lines_Table_Max)
    r.Logical_Lines_Table[after - 2] = 0;
  for (Int line = std::max(after, 1); line <= r.Last_Source_Line; ++line)
    r.Logical_Lines_Table[line - 1] = mapped + (line - after);
}

// --- Instantiation chains

Source_Ptr Instantiation_Of_File(Source_File_Index x) {
  const Source_File_Record& r = Source_File[x];
  // Inlined bodies and transparent copies carry their own call location; other entries find theirs
  // through the instance table. No_Location ends the chain.
  if (r.Inlined_Body || r.Transparent_Copy)
    return r.Inlined_Call;
  return Instances[r.Instance];
}

Source_Ptr Instantiation_Location(Source_Ptr p) {
  return Instantiation_Of_File(Source_File_Index_Of(p));
}

Int Instantiation_Depth(Source_Ptr p) {
  Int depth = 0;
  for (Source_Ptr loc = Instantiation_Location(p); loc != Types::No_Location;
       loc = Instantiation_Location(loc))
    ++depth;
  return depth;
}

// Follows the chain to its outermost link; a location outside any copy is its own top level.
Source_Ptr Top_Level_Location(Source_Ptr p) {
  Source_Ptr top = p;
  for (Source_Ptr loc = Instantiation_Location(p); loc != Types::No_Location;
       loc = Instantiation_Location(loc))
    top = loc;
  return top;
}

Source_Ptr Location_In_Template(Source_Ptr p) {
  if (p < 0)
    return p;
  Source_File_Index e = Source_File_Index_Of(p);
  if (Instantiation_Of_File(e) == Types::No_Location)
    return p;
  Source_File_Index t = Source_File[e].Template;
  // The template may itself be a copy, so the walk goes on to an entry that is none. Copies hold
  // the same characters, so the offset carries over: 8200 in a copy from 8192 becomes 4104 in a
  // template from 4096.
  while (Instantiation_Of_File(t) != Types::No_Location)
    t = Source_File[t].Template;
  return p - Source_File[e].Source_First + Source_File[t].Source_First;
}

bool In_Inlined_Body(Source_Ptr p) {
  return Source_File[Source_File_Index_Of(p)].Inlined_Body;
}

bool In_Transparent_Copy(Source_Ptr p) {
  return Source_File[Source_File_Index_Of(p)].Transparent_Copy;
}

// --- Writing locations

void Write_Location(Source_Ptr p) {
  if (p == Types::No_Location) {
    Output::Write_String("<no location>");
    return;
  }
  // The equality test above must come first; what is still at or below No_Location here is the
  // standard location.
  if (p < Types::No_Location) {
    Output::Write_String("<standard location>");
    return;
  }
  Source_File_Index x = Source_File_Index_Of(p);
  Namet::Write_Name_For_Debug(Source_File[x].Debug_Source_Name, "");
  Output::Write_Character(':');
  Output::Write_Integer(Logical_Line_Number(p));
  Output::Write_Character(':');
  Output::Write_Integer(Column_Number_Of(p));
  Source_Ptr instantiation = Instantiation_Of_File(x);
  if (instantiation != Types::No_Location) {
    Output::Write_String(" [");
    // The recursion nests the brackets, as in A:3:4 [B:7:1 [C:9:2]].
    Write_Location(instantiation);
    Output::Write_Character(']');
  }
}

void Write_Location_Line(Source_Ptr p) {
  Write_Location(p);
  Output::Write_End_Of_Line();
}

// Appends to what BUFFER already holds. Unlike Write_Location it has no text for No_Location or
// the standard location, so P should lie in a file entry.
void Location_String(Namet::Bounded_Name_String& buffer, Source_Ptr p) {
  for (;;) {
    Source_File_Index x = Source_File_Index_Of(p);
    Namet::Append_Name(buffer, Source_File[x].Reference_Name);
    Namet::Append_Char(buffer, ':');
    Namet::Append_Nat(buffer, Logical_Line_Number(p));
    // A transparent copy's call is passed over without being written: the chain resumes from the
    // entry that holds the call.
    if (Source_File[x].Transparent_Copy) {
      p = Instantiation_Of_File(x);
      x = Source_File_Index_Of(p);
    }
    Source_Ptr instantiation = Instantiation_Of_File(x);
    if (instantiation == Types::No_Location)
      return;
    Source_File_Index i = Source_File_Index_Of(instantiation);
    Assert(!Source_File[i].Transparent_Copy, "sinput.adb:261");
    Namet::Append_String(buffer,
                         Source_File[i].Inlined_Body ? " inlined at " : " instantiated at ");
    p = instantiation;
  }
}

std::string Location_String(Source_Ptr p) {
  Namet::Bounded_String<4096> buffer;
  Location_String(buffer, p);
  return Namet::Buffer_To_String(buffer);
}

} // namespace Sinput
