// Fmap: mapping files. A mapping file is groups of three lines (unit name ending in %s or
// %b, simple file name, path name; a single '/' for the error name), read whole into the
// mapping tables and extended with the rows recorded since.
#include "ada/frontend/fmap.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/rtl/os_lib.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace Fmap {

namespace OS = System::OS_Lib;
using Types::Int;

namespace {

constexpr char CR = 13;
constexpr char LF = 10;

bool Mapping_File_Not_Read = false;
// The text read ends inside a line: an update at its end starts with a line end, so that
// the first new line is not glued to the last old one.
bool Last_Line_Open = false;

bool Line_End(char c) {
  return c == CR || c == LF || c == Osint::EOF_Character;
}

// The lines of a text read whole: it ends with the end-of-file character.
class Line_Reader {
public:
  explicit Line_Reader(const Osint::Text_Buffer& text) : Text(text), At(text.Lo) {}

  // The next line, skipping runs of line ends; none at the end of the text.
  std::optional<std::string_view> Next() {
    while (At < Text.Hi && Line_End(Text[At]))
      ++At;
    if (At >= Text.Hi)
      return std::nullopt;
    Types::Source_Ptr first = At;
    while (At < Text.Hi && !Line_End(Text[At]))
      ++At;
    return std::string_view(&Text[first], static_cast<std::size_t>(At - first));
  }

private:
  const Osint::Text_Buffer& Text;
  Types::Source_Ptr At;
};

bool Is_Unit_Name(std::string_view line) {
  std::size_t n = line.size();
  return n >= 3 && line[n - 2] == '%' && (line[n - 1] == 's' || line[n - 1] == 'b');
}

Name_Id Name_Or_Error(std::string_view line) {
  return line == "/" ? Types::Error_Name : Namet::Lookup_Or_Enter_Name_From_String(line);
}

void Warn(std::string_view what, std::string_view file, std::string_view after = {}) {
  std::string line = "warning: ";
  line.append(what).append(" \"").append(file).append("\"").append(after);
  Output::Write_Text_Line(line);
}

// The update's output: lines collected in a 1500-character buffer, a line that does not fit
// even into the empty buffer written on its own. A short write is a full disk.
class Update_Writer {
public:
  explicit Update_Writer(OS::File_Descriptor fd) : FD(fd) {}

  void Line(std::string_view text) {
    if (Fill + text.size() + 1 > sizeof Buffer)
      Flush();
    if (text.size() + 1 > sizeof Buffer) {
      Write(text.data(), text.size());
      Write(&LF, 1);
      return;
    }
    if (!text.empty())
      std::memcpy(Buffer + Fill, text.data(), text.size());
    Fill += text.size();
    Buffer[Fill++] = LF;
  }

  void Close() {
    Flush();
    if (!OS::Close(FD))
      Osint::Fail_With_Message("disk full");
  }

private:
  void Flush() {
    Write(Buffer, Fill);
    Fill = 0;
  }

  void Write(const char* chars, std::size_t count) {
    if (count == 0)
      return;
    if (OS::Write(FD, chars, count) != static_cast<long>(count))
      Osint::Fail_With_Message("disk full");
  }

  OS::File_Descriptor FD;
  char Buffer[1500];
  std::size_t Fill = 0;
};

std::string Name_Text(Name_Id name) {
  return name == Types::Error_Name ? std::string("/") : Namet::Name_As_String(name);
}

} // namespace

void Initialize_From_File(std::string_view file_name) {
  Clear_Mappings();
  Mapping_File_Not_Read = false;
  Last_Line_Open = false;
  Name_Id name = Namet::Lookup_Or_Enter_Name_From_String(file_name);
  Osint::Source_Text read = Osint::Read_Source_File_Text(name, 0, Osint::Config);
  if (!read.Text) {
    Warn(read.FD == Osint::Null_FD ? "could not locate mapping file"
                                   : "no read access for mapping file",
         file_name);
    Mapping_File_Not_Read = true;
    return;
  }
  const Osint::Text_Buffer& text = read.Text;
  Last_Line_Open = text.Hi > text.Lo && !Line_End(text[text.Hi - 1]);
  Line_Reader lines(text);
  for (;;) {
    std::optional<std::string_view> unit = lines.Next();
    if (!unit) {
      Last_In_Table = File_Mapping.Last();
      return;
    }
    if (!Is_Unit_Name(*unit)) {
      Warn("mapping file", file_name, " is incorrectly formatted");
      Output::Write_Text_Line("Line = \"" + std::string(*unit) + "\"");
      Clear_Mappings();
      return;
    }
    Name_Id unit_name = Namet::Lookup_Or_Enter_Name_From_String(*unit);
    std::optional<std::string_view> file = lines.Next();
    std::optional<std::string_view> path = file ? lines.Next() : std::nullopt;
    if (!path) {
      Warn("mapping file", file_name, " is truncated");
      Clear_Mappings();
      return;
    }
    std::string folded(*file);
    Osint::Fold_File_Name_Case(folded);
    Record_Mapping(unit_name, Name_Or_Error(folded), Name_Or_Error(*path));
  }
}

void Append_New_Mappings(std::string_view file_name) {
  if (Mapping_File_Not_Read || Last_In_Table >= File_Mapping.Last())
    return;
  std::string name(file_name);
  OS::File_Descriptor fd = OS::Open_Read_Write(name);
  if (fd == OS::Invalid_FD) {
    if (!Opt::Quiet)
      Warn("could not open mapping file", file_name, " for update");
    return;
  }
  // The file exists: it is extended at its end, or rewritten whole when what it held was
  // discarded, so that no tail of the old text follows the new groups.
  OS::Close(fd);
  fd = Last_In_Table > 0 ? OS::Open_Append(name) : OS::Create_File(name);
  if (fd == OS::Invalid_FD) {
    if (!Opt::Quiet)
      Warn("could not open mapping file", file_name, " for update");
    return;
  }
  Update_Writer writer(fd);
  if (Last_In_Table > 0 && Last_Line_Open)
    writer.Line({});
  for (Int row = Last_In_Table + 1; row <= File_Mapping.Last(); ++row) {
    Mapping m = File_Mapping[row];
    writer.Line(Name_Text(m.Key));
    writer.Line(Name_Text(m.Value));
    writer.Line(Name_Text(Path_Of_File(m.Value)));
  }
  writer.Close();
}

} // namespace Fmap
