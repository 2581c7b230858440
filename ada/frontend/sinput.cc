// Sinput: the source-file table, its chunk map, loading a file into it, freeing every text,
// the byte-order mark at the start of a text and the written time stamp.
#include "ada/frontend/sinput.h"

#include "ada/frontend/debug.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/scans.h"
#include "ada/rtl/bom.h"
#include "ada/rtl/exceptions.h"
#include "ada/rtl/os_lib.h"

#include <cstdlib>
#include <limits>

namespace Sinput {

namespace OS = System::OS_Lib;
using Ada::Assertions::Assert;

namespace {

// Entry K covers locations K x 4096 .. K x 4096 + 4095; 0 where no text was registered.
// Zero-filled memory, so start-up touches none of its 2 MiB.
Source_File_Index Chunk_Map[Chunk_Count];

bool Is_Separator(char c) {
  return c == '/' || c == OS::Directory_Separator;
}

// The simple name: after the last separator that is not the last character.
std::string_view Simple_Name(std::string_view path) {
  // The name would start at j, which begins at the last character, so a trailing separator is not
  // tested: lib/a.ads gives a.ads and a/b/ gives b/. A path of one character or none skips the
  // loop and is returned whole.
  for (std::size_t j = path.size() > 0 ? path.size() - 1 : 0; j > 0; --j)
    if (Is_Separator(path[j - 1]))
      return path.substr(j);
  return path;
}

} // namespace

void Initialize() {
  Source_File.Init();
  Instances.Init();
  // This takes slot 0, so an Instance of 0 in a record can mean that it is no instance;
  // Free_Source_Buffers depends on that.
  Instances.Append(Types::No_Location);
  Assert(Instances.Last() == 0, "sinput.adb:623");
}

void Set_Chunk_Map(Source_File_Index x) {
  const Source_File_Record& r = Source_File[x];
  // A chunk has room for one owner, so a text must start on a boundary. Locations 8192 .. 12300
  // fill entries 2 and 3, and the next text can begin at 16384 at the earliest.
  Assert(r.Source_First % Chunk_Size == 0, "sinput.adb:857");
  if (r.Source_Last >= r.Source_First)
    for (Int k = r.Source_First / Chunk_Size; k <= r.Source_Last / Chunk_Size; ++k)
      Chunk_Map[k] = x;
}

Source_Buffer Free_Source_Text(Source_Buffer text) {
  // The bounds pair starts the block, so freeing it frees the characters after it too.
  std::free(text.Bounds);
  return {};
}

void Free_Source_Buffers() {
  for (Source_File_Index x = 1; x <= Source_File.Last(); ++x) {
    Source_File_Record& r = Source_File[x];
    // Both branches free through Bounds, but this releases the whole text for a loaded file and
    // just the pair for an instance, whose characters go with the template's entry.
    if (r.Instance == 0) {
      r.Source_Text = Free_Source_Text(r.Source_Text);
    } else {
      std::free(r.Source_Text.Bounds);
      r.Source_Text = {};
    }
    std::free(r.Lines_Table);
    std::free(r.Logical_Lines_Table);
    r.Lines_Table = nullptr;
    r.Logical_Lines_Table = nullptr;
  }
  // The loop has to come first, since the records hold the pointers to be freed.
  Source_File.Free();
  Initialize();
}

// Release comes before the flag is set here and after it is cleared in Unlock, so neither calls it
// under the lock this pair sets.
void Lock() {
  Source_File.Release();
  Source_File.Locked = true;
}

void Unlock() {
  Source_File.Locked = false;
  Source_File.Release();
}

Source_File_Index Source_File_Index_Of(Source_Ptr p) {
  // Negative locations are answered first because they would index before the start of the map.
  if (p < 0) {
    Assert(p >= System_Location, "sinput.adb:575");
    return 1;
  }
  Source_File_Index x = Chunk_Map[p / Chunk_Size];
  Assert(x >= 1 && x <= Source_File.Last(), "sinput.adb:576");
  const Source_File_Record& r = Source_File[x];
  // Without a text there is no bounds pair to compare, so only the lower limit is tested.
  if (!r.Source_Text.Present()) {
    Assert(p >= r.Source_First, "sinput.adb:587");
  } else {
    Assert(r.Source_Text.Bounds->First == r.Source_First, "sinput.adb:589");
    Assert(r.Source_Text.Bounds->Last == r.Source_Last, "sinput.adb:590");
    // The map is exact only to a chunk: with a text at 0 .. 100, location 200 still finds this
    // entry and is refused here.
    Assert(p >= r.Source_First && p <= r.Source_Last, "sinput.adb:593");
  }
  return x;
}

Source_File_Index Last_Source_File() {
  return Source_File.Last();
}

Source_File_Index Num_Source_Files() {
  return Source_File.Last();
}

Text_Span Text_Without_EOF(Source_File_Index x) {
  const Source_File_Record& r = Source_File[x];
  // Source_Last is the location of the end-of-file character, so the difference leaves it out:
  // 8192 .. 8195 gives 3.
  Int length = r.Source_Last - r.Source_First;
  if (length == 0 || !r.Source_Text.Present())
    return {nullptr, 0};
  return {r.Source_Text.Chars, length};
}

void Write_Time_Stamp(Source_File_Index x) {
  const Types::Time_Stamp& t = Source_File[x].Time_Stamp;
  // A first digit 9 is the older form with a two-digit year in the nineteen hundreds.
  std::size_t at = 0;
  if (t[0] == '9') {
    Output::Write_String("19");
  } else {
    Output::Write_String(std::string_view(t.data(), 2));
    at = 2;
  }
  // The null stands before the year's last two digits, which join the century already written.
  // Both forms have six pairs of digits left at this point, starting at position 2 or 0.
  static constexpr char Separators[] = {'\0', '-', '-', ' ', ':', ':'};
  for (char separator : Separators) {
    if (separator != '\0')
      Output::Write_Character(separator);
    Output::Write_String(std::string_view(t.data() + at, 2));
    at += 2;
  }
}

void Skip_Byte_Order_Mark() {
  const Source_Buffer& text = Current_Source_Text;
  Source_Ptr p = Scans::Scan_Ptr;
  uint8_t head[5];
  for (Source_Ptr k = 0; k < 5; ++k) {
    // A text too short to hold a mark and a character: nothing to examine.
    if (p + k > text.Bounds->Last || text[p + k] == Osint::EOF_Character)
      return;
    head[k] = static_cast<uint8_t>(text[p + k]);
  }
  using System::Byte_Order_Mark::BOM_Kind;
  System::Byte_Order_Mark::BOM_Result mark = System::Byte_Order_Mark::Read_BOM(head, 5);
  switch (mark.Kind) {
  case BOM_Kind::UTF8_All:
    // The mark is three bytes long. The three scanner pointers move together so that token
    // positions do not stay inside the mark.
    Scans::Scan_Ptr += 3;
    Scans::Token_Ptr += 3;
    Scans::Prev_Token_Ptr += 3;
    Opt::Wide_Char_Method = Opt::Wcem_Utf8;
    Opt::Upper_Half_Encoding = true;
    return;
  case BOM_Kind::UTF16_LE:
  case BOM_Kind::UTF16_BE:
    Output::Write_Text_Line("UTF-16 encoding format not recognized");
    // No break follows, so this case relies on Raise_Exception not returning.
    Ada::Exceptions::Raise_Exception(Types::Unrecoverable_Error);
  case BOM_Kind::UTF32_LE:
  case BOM_Kind::UTF32_BE:
    Output::Write_Text_Line("UTF-32 encoding format not recognized");
    Ada::Exceptions::Raise_Exception(Types::Unrecoverable_Error);
  case BOM_Kind::Unknown:
    return;
  }
}

// --- Field accessors

Name_Id File_Name_Of(Source_File_Index x) {
  // The accessors from here on do not test x themselves, so x must be an entry of the table.
  return Source_File[x].File_Name;
}
Name_Id Reference_Name_Of(Source_File_Index x) {
  return Source_File[x].Reference_Name;
}
Name_Id Debug_Source_Name_Of(Source_File_Index x) {
  return Source_File[x].Debug_Source_Name;
}
Name_Id Full_Debug_File_Name(Source_File_Index x) {
  return Source_File[x].Full_Debug_Name;
}
Name_Id Full_File_Name_Of(Source_File_Index x) {
  return Source_File[x].Full_File_Name;
}
Name_Id Full_Reference_Name_Of(Source_File_Index x) {
  return Source_File[x].Full_Reference_Name;
}
Int Instance_Of_File(Source_File_Index x) {
  return Source_File[x].Instance;
}
Int Source_Reference_Count(Source_File_Index x) {
  return Source_File[x].Source_Reference_Count;
}
// Copies the pointers only; the text still belongs to the table and is gone after
// Free_Source_Buffers.
Source_Buffer Source_Text_Of(Source_File_Index x) {
  return Source_File[x].Source_Text;
}
Source_Ptr Inlined_Call_Of(Source_File_Index x) {
  return Source_File[x].Inlined_Call;
}
Int First_Mapped_Line_Of(Source_File_Index x) {
  return Source_File[x].First_Mapped_Line;
}
Source_Ptr First_Source_Ptr(Source_File_Index x) {
  return Source_File[x].Source_First;
}
// For a loaded file this is the end-of-file character's location, so an empty file has equal first
// and last locations.
Source_Ptr Last_Source_Ptr(Source_File_Index x) {
  return Source_File[x].Source_Last;
}
uint32_t Spare_Word_Of(Source_File_Index x) {
  return Source_File[x].Spare_Word;
}
Int Last_Source_Line(Source_File_Index x) {
  return Source_File[x].Last_Source_Line;
}
Source_File_Index Template_Of(Source_File_Index x) {
  return Source_File[x].Template;
}
Unit_Number Unit_Of_File(Source_File_Index x) {
  return Source_File[x].Unit;
}
// Load_File does not set the stamp, so a file it has just registered gives Empty_Time_Stamp.
Types::Time_Stamp Time_Stamp_Of(Source_File_Index x) {
  return Source_File[x].Time_Stamp;
}
Source_File_Type File_Type_Of(Source_File_Index x) {
  return Source_File[x].File_Type;
}
bool Is_Inlined_Body(Source_File_Index x) {
  return Source_File[x].Inlined_Body;
}
bool Is_Transparent_Copy(Source_File_Index x) {
  return Source_File[x].Transparent_Copy;
}
uint8_t License_Of(Source_File_Index x) {
  return Source_File[x].License;
}
uint8_t Keyword_Casing_Of(Source_File_Index x) {
  return Source_File[x].Keyword_Casing;
}
uint8_t Identifier_Casing_Of(Source_File_Index x) {
  return Source_File[x].Identifier_Casing;
}

// Overwrites without looking at the earlier value, so the last call wins.
void Record_Identifier_Casing(Source_File_Index x, uint8_t casing) {
  Source_File[x].Identifier_Casing = casing;
}
void Record_Keyword_Casing(Source_File_Index x, uint8_t casing) {
  Source_File[x].Keyword_Casing = casing;
}
void Record_License(Source_File_Index x, uint8_t license) {
  Source_File[x].License = license;
}
void Set_Unit_Of_File(Source_File_Index x, Unit_Number unit) {
  Source_File[x].Unit = unit;
}

// --- Loading a file

Source_File_Index C::Load_File(std::string_view path) {
  if (path.empty())
    return No_Source_File;
  // The entry is made before the file is opened, so the failure exits below take it off again with
  // Decrement_Last; otherwise an entry without a text would remain.
  Source_File.Append(Source_File_Record{});
  Source_File_Index x = Source_File.Last();
  if (Debug::Debug_Flag_L) {
    Output::Write_String("Sinput.C.Load_File: created source ");
    Output::Write_Integer(x);
    Output::Write_String(" for ");
    Output::Write_String(path);
    Output::Write_End_Of_Line();
  }
  // In 64 bits: the last texts may leave no room below the last location.
  int64_t lo = 0;
  // Rounds up to the first multiple of 4096 above the previous text: a last location of 5000 gives
  // 9096 / 4096 = 2 and so 8192. The first text starts at 0.
  if (x > 1)
    lo = (static_cast<int64_t>(Source_File[x - 1].Source_Last) + Chunk_Size) / Chunk_Size *
         Chunk_Size;

  // This overwrites the global name buffer, so a caller that still needs its contents must save
  // them.
  Namet::Name_Buffer.Length = 0;
  Namet::Add_Str_To_Name_Buffer(path);
  Name_Id full = Namet::Lookup_Or_Enter_Name(Namet::Name_Buffer);
  OS::File_Descriptor fd = OS::Open_Read(std::string(path));
  if (fd == OS::Invalid_FD) {
    Source_File.Decrement_Last();
    return No_Source_File;
  }
  int64_t length = OS::File_Length(fd);
  if (length < 0)
    length = 0;
  // The sum is the location of the end-of-file character, which must still fit in a Source_Ptr.
  // The file is closed and the entry dropped first because Fail_With_Message ends the tool.
  if (lo + length > std::numeric_limits<Source_Ptr>::max()) {
    OS::Close(fd);
    Source_File.Decrement_Last();
    Osint::Fail_With_Message("source locations exhausted by " + std::string(path));
  }

  auto len = static_cast<std::size_t>(length);
  // The extra byte is for the end-of-file character. The bounds pair must come first, as
  // Free_Source_Text frees the block through it.
  void* block = std::malloc(sizeof(Source_Bounds) + len + 1);
  if (block == nullptr) {
    OS::Close(fd);
    Source_File.Decrement_Last();
    Standard::Raise_Storage_Error("sinput-c.adb", 148);
  }
  auto* bounds = static_cast<Source_Bounds*>(block);
  char* chars = static_cast<char*>(block) + sizeof(Source_Bounds);
  std::size_t got = Osint::Read_Whole(fd, chars, len);
  // Placed after the bytes actually read rather than at len, so a short read leaves no unset bytes
  // inside the text.
  chars[got] = Osint::EOF_Character;
  OS::Close(fd);
  auto first = static_cast<Source_Ptr>(lo);
  auto last = static_cast<Source_Ptr>(lo + static_cast<int64_t>(got));
  // The bounds are what was read: a file that shrank while it was read keeps a consistent
  // text.
  *bounds = {first, last};

  Name_Id simple = Namet::Lookup_Or_Enter_Name_From_String(Simple_Name(path));
  Source_File_Record& r = Source_File[x];
  r = Source_File_Record{};
  r.File_Name = r.Reference_Name = r.Debug_Source_Name = simple;
  r.Full_Debug_Name = r.Full_File_Name = r.Full_Reference_Name = full;
  r.Source_Text = {chars, bounds};
  r.Source_First = first;
  r.Source_Last = last;
  r.Index = x;
  Allocate_Line_Tables(x, 500 * Opt::Table_Size_Factor);
  Source_File[x].Lines_Table[0] = first;
  // Must follow the setting of Source_First and Source_Last, which Set_Chunk_Map reads from the
  // record. From here on Source_File_Index_Of can find the text.
  Set_Chunk_Map(x);
  return x;
}

} // namespace Sinput
