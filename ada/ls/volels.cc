// The library lister volels (unit Volels). The command line is scanned first, then the search
// paths are completed; each file argument names a library file (directly, or through its
// object or source name), which is read with the shared reader and listed unit by unit. The
// state of each source comes from its time stamp, then its checksum, then a look along the
// source path for a copy that has the recorded stamp.
#include "ada/ls/volels.h"

#include "ada/frontend/ali.h"
#include "ada/frontend/ali_util.h"
#include "ada/frontend/butil.h"
#include "ada/frontend/fname.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/restrict.h"
#include "ada/frontend/scng.h"
#include "ada/frontend/types.h"
#include "ada/frontend/version_info.h"
#include "ada/make/make_util.h"
#include "ada/make/switch.h"
#include "ada/rtl/command_line.h"
#include "ada/rtl/os_lib.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Volels {

namespace {

namespace CL = Ada::Command_Line;
namespace OS = System::OS_Lib;
using ALI::ALI_Id;
using Types::Int;
using Types::Name_Id;
using Types::No_Name;

// --- Options

bool Print_Object = true;
bool Print_Unit = true;
bool Print_Source = true;
// False until the first -o, -s or -u. While it is false, all three columns are printed; Select
// uses it to clear those defaults just once.
bool Selective = false;
bool All_Units = false;
bool Dependable = false;
bool Dump = false;
bool Print_Usage = false;
std::optional<std::string> Runtime_Name;
std::vector<std::string> Files;
std::vector<std::string> Project_Dirs; // -aP

// The entries of a column wider than this move the rest of the line to a new line.
constexpr Int Max_Column = 40;
// Both widths stay 0 until Compute_Columns has run over all the library files, so it has to come
// before the first List_ALI.
Int Object_Column = 0;
Int Unit_Column = 0;

// The enumerators index Status_Word and Status_Phrase, and Usage walks them from OK to HID. A new
// state needs an entry at the same position in both arrays, and the loop bound must still name the
// last one.
enum File_Status { OK, MOK, Not_Found, DIF, HID };

constexpr std::string_view Status_Word[] = {"  OK ", " MOK ", " ??? ", " DIF ", " HID "};
constexpr std::string_view Status_Phrase[] = {" unchanged", " slightly modified", " file not found",
                                              " modified", " unchanged version not first on PATH"};

// Callers are written on the footing that control does not come back from here: Scan_Runtime, for
// one, takes a.substr(6) straight after its length check, which would throw for a bare "--RTS".
void Fail(std::string_view message) {
  Osint::Fail_With_Message(message);
}

// substr clamps its length to what is there, so a text shorter than the prefix simply compares
// unequal.
bool Starts(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// --- Usage and banners

void Usage() {
  // The program name is passed through the shared Name_Buffer, so it is read back at once, before
  // another name operation can overwrite the buffer.
  Osint::Command_Name_To_Buffer();
  Output::Write_Text_Line("Usage: " + Namet::Buffer_To_String(Namet::Name_Buffer) +
                          "  switches  [list of object files]");
  static constexpr std::string_view lines[] = {
      "",
      "switches:",
      "  -a         also output relevant predefined units",
      "  -u         output only relevant unit names",
      "  -h         output this help message",
      "  -s         output only relevant source names",
      "  -o         output only relevant object names",
      "  -d         output sources on which specified units depend",
      "  -v         verbose output, full path and unit information",
      "  -files=fil files are listed in text file 'fil'",
      "  -aIdir     specify source files search path",
      "  -aOdir     specify object files search path",
      "  -aPdir     specify project search path",
      "  -Idir      like -aIdir -aOdir",
      "  -I-        do not look for sources & object files in the default directory",
      "  -nostdinc  do not look for source files in the system default directory",
      "  --RTS=dir  specify the default source and object search path",
  };
  for (std::string_view line : lines)
    Output::Write_Text_Line(line);
  Switch::Show_Version_And_Help_Lines();
  Output::Write_Text_Line(" file status can be:");
  for (int s = OK; s <= HID; ++s)
    Output::Write_Text_Line("   " + std::string(Status_Word[s]) + " ==> " +
                            std::string(Status_Phrase[s]));
}

// Looks through the whole command line before any switch is acted on, so --version or --help is
// found even behind other arguments or after a faulty switch. With both present, --version is
// answered first.
void Answer_Version_Or_Help() {
  bool version = false;
  bool help = false;
  for (int j = 1; j <= CL::Argument_Count(); ++j) {
    version |= CL::Argument(j) == "--version";
    help |= CL::Argument(j) == "--help";
  }
  if (version)
    Switch::Show_Version_And_Exit("VOLELS", "1992");
  if (help)
    Switch::Show_Help_And_Exit(Usage);
}

// --- Command line

void Scan_Runtime(std::string_view a) {
  // "--RTS=" is six characters long, so a size of 6 or less means that no path follows. The size
  // test comes first because it also guards the access to a[5]. "--RTS=x" has size 7 and passes
  // with the name "x".
  if (a.size() <= 6 || a[5] != '=')
    Fail("missing path for --RTS");
  const std::string name(a.substr(6));
  // Giving the same run time twice is accepted; a second, different name is an error.
  if (Runtime_Name && *Runtime_Name != name)
    Fail("--RTS cannot be specified multiple times");
  Runtime_Name = name;
  if (const std::optional<std::string> why = Makeutl::Use_Runtime(name))
    Fail(*why);
}

// The first selecting switch turns all three columns off and then its own on; later ones only add.
// With "-u -s", -u leaves the unit column alone and -s adds the source column, while the object
// column stays off.
void Select(bool& choice) {
  if (!Selective) {
    Selective = true;
    Print_Object = Print_Unit = Print_Source = false;
  }
  choice = true;
}

// Names are appended to Files at the point where the switch is scanned, so they keep their place
// among the file arguments around it. Trailing blanks, tabs and carriage returns are removed,
// which also handles lines ending in CR LF; leading blanks stay part of the name. Lines left empty
// are ignored.
void Read_File_List(const std::string& file) {
  std::ifstream in(file);
  if (!in)
    Fail("could not find text file \"" + file + "\"");
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.pop_back();
    if (!line.empty())
      Files.push_back(line);
  }
}

// The order of the tests matters: "-I-" has to be matched before the "-I" prefix, or it would add
// a directory named "-". The prefix switches also demand at least one character after the prefix,
// so a bare "-aI" or "-I" falls through to the warning at the end. An unknown switch does not stop
// the run.
void Scan_Switch(std::string_view a) {
  if (a == "-")
    Fail("switch character cannot be followed by a blank");
  if (a == "-a")
    All_Units = true;
  else if (a == "-d")
    Dependable = true;
  else if (a == "-h")
    Print_Usage = true;
  else if (a == "-o")
    Select(Print_Object);
  else if (a == "-s")
    Select(Print_Source);
  else if (a == "-u")
    Select(Print_Unit);
  else if (a == "-v")
    Opt::Verbose = true;
  else if (a == "-V")
    Dump = true;
  else if (a == "-I-")
    Opt::Search_Primary_Dir = false;
  else if (a == "-nostdinc")
    Opt::No_Default_Source_Dirs = true;
  else if (Starts(a, "-aI") && a.size() > 3)
    Osint::Add_Source_Search_Dir(a.substr(3));
  else if (Starts(a, "-aO") && a.size() > 3)
    Osint::Add_Library_Search_Dir(a.substr(3));
  else if (Starts(a, "-aP") && a.size() > 3)
    Project_Dirs.emplace_back(a.substr(3));
  else if (Starts(a, "-I") && a.size() > 2) {
    // One -I directory serves both searches, for sources and for library files.
    Osint::Add_Source_Search_Dir(a.substr(2));
    Osint::Add_Library_Search_Dir(a.substr(2));
  } else if (Starts(a, "-files="))
    Read_File_List(std::string(a.substr(7)));
  else if (Starts(a, "--RTS"))
    Scan_Runtime(a);
  else
    Output::Write_Text_Line("warning: unknown switch \"" + std::string(a) + "\"");
}

// --- Search paths

std::string Shown_Directory(const std::string& dir) {
  // The current directory can be held as an empty string, "." or "./"; all three are shown the
  // same way, which keeps an empty entry from printing as a blank line.
  return dir.empty() || dir == "./" || dir == "." ? "<Current_Directory>" : dir;
}

// Splits PATH at colons and appends the pieces to DIRS, dropping empty ones. For "a::b" the first
// pass takes "a" and sets start to 2; there end is also 2, so nothing is added; the last pass
// starts at 3 and takes "b". An empty PATH adds nothing.
void Add_Path_Entries(std::vector<std::string>& dirs, std::string_view path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string_view::npos)
      end = path.size();
    if (end > start)
      dirs.emplace_back(path.substr(start, end - start));
    // For the last piece end equals path.size(), so this step moves start past the size and ends
    // the loop.
    start = end + 1;
  }
}

// Builds the list in search order: current directory, -aP directories, the lines of the file named
// by TARN_PROJECT_PATH_FILE, the two path variables, then the directories under the install
// prefix. A path file that cannot be opened yields no lines and is passed over silently.
// Duplicates are kept.
std::vector<std::string> Project_Search_Path() {
  // The empty first entry stands for the current directory; Shown_Directory gives it its printed
  // form.
  std::vector<std::string> dirs{""};
  dirs.insert(dirs.end(), Project_Dirs.begin(), Project_Dirs.end());
  if (std::string file = OS::Getenv("TARN_PROJECT_PATH_FILE"); !file.empty()) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
      if (!line.empty())
        dirs.push_back(line);
  }
  Add_Path_Entries(dirs, OS::Getenv("TARN_PROJECT_PATH"));
  Add_Path_Entries(dirs, OS::Getenv("ADA_PROJECT_PATH"));
  // The prefix is joined to the subdirectories without a separator, so it has to carry its own
  // trailing one.
  if (std::string prefix = Makeutl::Install_Prefix_Of_Program(); !prefix.empty()) {
    dirs.push_back(prefix + "share/vpr/");
    dirs.push_back(prefix + "lib/vpr/");
  }
  return dirs;
}

void Write_Search_Paths() {
  Output::Write_End_Of_Line();
  Switch::Show_Version_Banner("VOLELS", "1997", Version_Info::Version_String());
  Output::Write_End_Of_Line();
  Output::Write_Text_Line("Source Search Path:");
  for (Int j = 1; j <= Osint::Nb_Dir_In_Src_Search_Path(); ++j)
    Output::Write_Text_Line("   " + Shown_Directory(Osint::Dir_In_Src_Search_Path(j)));
  Output::Write_End_Of_Line();
  Output::Write_Text_Line("Object Search Path:");
  for (Int j = 1; j <= Osint::Nb_Dir_In_Obj_Search_Path(); ++j)
    Output::Write_Text_Line("   " + Shown_Directory(Osint::Dir_In_Obj_Search_Path(j)));
  Output::Write_End_Of_Line();
  Output::Write_Text_Line("Project Search Path:");
  for (const std::string& dir : Project_Search_Path())
    Output::Write_Text_Line("   " + Shown_Directory(dir));
  Output::Write_End_Of_Line();
}

// Without --RTS= and -nostdinc the default run time supplies the predefined sources; when its
// "system.ads" is nowhere on the source path, say so once. The listing goes on: the sources
// of the user's units can still be told apart.
void Check_Default_Runtime() {
  if (Runtime_Name || Opt::No_Default_Source_Dirs)
    return;
  if (Osint::Locate_Source_File(Namet::Lookup_Or_Enter_Name_From_String("system.ads")) != No_Name)
    return;
  // The earlier destination is saved and restored, rather than set to standard output, so the
  // caller's choice survives the message.
  Output::Save_Destination();
  Output::Use_Standard_Error();
  Output::Write_Text_Line("Default runtime not available. Use --RTS= with a valid runtime");
  Output::Restore_Destination();
}

// --- Names and states

// A unit name without its "%s" or "%b".
std::string Unit_Text(Name_Id unit) {
  // For "volels%b" the length is 8 and position 6 holds the '%', so the text is cut to "volels".
  // The length test keeps the index in range and leaves a bare two-character suffix as it is.
  std::string text = Namet::Name_As_String(unit);
  if (text.size() > 2 && text[text.size() - 2] == '%')
    text.resize(text.size() - 2);
  return text;
}

// Is_Predefined_Unit takes no argument and works on the shared name buffer, so the name is loaded
// first. What the buffer held before is lost.
bool Is_Predefined_Unit_Name(Name_Id unit) {
  Namet::Load_Name_Into_Buffer(unit);
  return Butil::Is_Predefined_Unit();
}

bool Is_Predefined_Source(Name_Id file) {
  return Fname::Is_Internal_File(file, false);
}

// Compute_Columns and List_ALI share this test, so the widths are measured over exactly the units
// that get a row.
bool Listed(ALI::Unit_Id u) {
  return All_Units || !Is_Predefined_Unit_Name(ALI::Unit[u].Unit_Name);
}

std::string Object_Text(ALI_Id a) {
  const ALI::ALI_Record& r = ALI::ALIs[a];
  if (r.No_Object || r.Object_Full_Name == No_Name)
    return "<no_obj>";
  return Namet::Name_As_String(r.Object_Full_Name);
}

// The D line of A that names FILE, or 0.
Int Sdep_Of(ALI_Id a, Name_Id file) {
  for (Int d = ALI::ALIs[a].First_Sdep; d <= ALI::ALIs[a].Last_Sdep; ++d)
    if (ALI::Sdep[d].Source_File == file)
      return d;
  // State_Of takes 0 to mean that there is no recorded stamp or checksum to compare with.
  return 0;
}

// The defaults describe a source that was not found. Once a file is located, Full keeps its full
// name whatever the status turns out to be, and verbose output shows that name.
struct Source_State {
  File_Status Status = Not_Found;
  Name_Id Full = No_Name;
};

// A message about the source being listed, written on standard error once its line is
// complete so that the two never share a line.
std::string Pending_Message;

// Clearing the text keeps it from being repeated after the next source. Output goes back to
// standard output, not to a saved destination, so this suits only callers that are writing the
// listing there.
void Write_Pending_Message() {
  if (Pending_Message.empty())
    return;
  Output::Use_Standard_Error();
  Output::Write_Text_Line(Pending_Message);
  Output::Use_Standard_Output();
  Pending_Message.clear();
}

// The tests run from cheap to costly and return at the first that settles the state: the checksum
// requires scanning the source, so it is computed only when the stamps differ.
Source_State State_Of(Name_Id file, Int sdep) {
  Source_State state;
  // A field the tolerant reader could not read names no file.
  if (file == No_Name || !Namet::Is_Valid_Name(file))
    return state;
  state.Full = Osint::Locate_Source_File(file);
  if (state.Full == No_Name)
    return state;
  // Without a D line nothing can show that the located file is the one compiled, so it is reported
  // as different.
  if (sdep == 0) {
    state.Status = DIF;
    return state;
  }
  const ALI::Sdep_Record& d = ALI::Sdep[sdep];
  if (Types::Time_Stamps_Equal(Osint::File_Time_Stamp(state.Full), d.Time_Stamp)) {
    state.Status = OK;
    return state;
  }
  // This value stays in place if the scan below raises Unrecoverable_Error, and is then what gets
  // compared with the recorded checksum.
  ALI::Util::Word checksum = ALI::Util::Error_Checksum;
  try {
    checksum = ALI::Util::Compute_Source_Checksum(file);
  } catch (const Ada::Exceptions::Occurrence& e) {
    // A line the scanner cannot hold: said for this source, which then counts as changed.
    if (e.Id != Types::Unrecoverable_Error)
      throw;
    Pending_Message = ALI::Util::Long_Line_Message();
  }
  if (ALI::Util::Checksums_Agree(checksum, d.Checksum)) {
    state.Status = MOK;
    return state;
  }
  // The file found first has by now failed on both stamp and checksum, so a copy carrying the
  // recorded stamp must lie elsewhere on the path, hidden behind the first one.
  state.Status = Osint::Locate_Source_With_Stamp(file, d.Time_Stamp) != No_Name ? HID : DIF;
  return state;
}

// --- The listing

// TEXT padded to COLUMN; a text too long for it ends the line, and the next column starts on
// a new line after three blanks.
void Write_Padded(const std::string& text, Int column) {
  Output::Write_String(text);
  // With column 10, a text of 9 characters gets one blank after it, while a text of 10 already
  // breaks the line. A width therefore has to be one more than the longest text meant to fit.
  if (static_cast<Int>(text.size()) >= column) {
    Output::Write_End_Of_Line();
    Output::Write_Blanks(3);
  } else {
    Output::Write_Blanks(column - static_cast<Int>(text.size()));
  }
}

// Writes the final part of a row and ends the line, after which any message left by State_Of can
// go out. SDEP is the index of the D line to compare with, or 0 if there is none.
void Write_Source(Name_Id file, Int sdep, std::string_view indent) {
  const Source_State state = State_Of(file, sdep);
  // A source name the tolerant reader could not read is shown empty, as "not found".
  const std::string shown =
      !Namet::Is_Valid_Name(file)
          ? std::string()
          : Namet::Name_As_String(Opt::Verbose && state.Full != No_Name ? state.Full : file);
  if (Opt::Verbose) {
    Output::Write_String(std::string(indent) + "  Source => " + shown);
    // Pads the name to Max_Column but leaves at least one blank before the phrase: a name of 30
    // characters is followed by 10 blanks, one of 45 by a single blank.
    Output::Write_Blanks(std::max<Int>(1, Max_Column - static_cast<Int>(shown.size())));
    Output::Write_Text_Line(Status_Phrase[state.Status]);
    Write_Pending_Message();
    return;
  }
  Output::Write_String(indent);
  if (!Selective || Print_Object || Print_Unit || Print_Source)
    Output::Write_String(Status_Word[state.Status]);
  Output::Write_Text_Line(shown);
  Write_Pending_Message();
}

// The extra 1 is the blank between columns. If the longest object name has 12 characters the
// column is 13 wide; if it has 50, the width is held at 40, and entries of 40 characters or more
// wrap in Write_Padded.
void Compute_Columns(const std::vector<ALI_Id>& alis) {
  Int object = 0;
  Int unit = 0;
  for (ALI_Id a : alis)
    for (ALI::Unit_Id u = ALI::ALIs[a].First_Unit; u <= ALI::ALIs[a].Last_Unit; ++u) {
      if (!Listed(u))
        continue;
      // Measured inside the unit loop, so that a library file with no listed unit does not widen
      // the object column.
      object = std::max<Int>(object, static_cast<Int>(Object_Text(a).size()));
      unit = std::max<Int>(unit, static_cast<Int>(Unit_Text(ALI::Unit[u].Unit_Name).size()));
    }
  Object_Column = std::min(object + 1, Max_Column);
  Unit_Column = std::min(unit + 1, Max_Column);
}

// Turns "NO_TASKING" into "No_Tasking": a letter is raised at the start and after each underscore,
// the others are lowered. The casts to unsigned char are needed because toupper and tolower are
// undefined for negative char values.
std::string Mixed_Case(std::string_view image) {
  std::string text(image);
  bool upper = true;
  for (char& c : text) {
    c = upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
              : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    upper = c == '_';
  }
  return text;
}

// The restrictions belong to the library file, not to a unit, so the same lines appear under each
// unit of A that Write_Unit_Record shows. The id that closes the range, Not_A_Restriction_Id, is
// excluded, and an empty list prints no line.
void Write_Restrictions(ALI_Id a) {
  const ALI::Restrictions_Info& r = ALI::ALIs[a].Restrictions;
  std::string set;
  std::string violated;
  for (int k = 0; k < Restrict::Not_A_Restriction_Id; ++k) {
    const std::string name = Mixed_Case(Restrict::Restriction_Image(Restrict::Restriction_Kind(k)));
    if (r.Set[k])
      set += " " + name;
    if (r.Violated[k])
      violated += " " + name;
  }
  if (!set.empty())
    Output::Write_Text_Line("     pragma Restrictions  =>" + set);
  if (!violated.empty())
    Output::Write_Text_Line("     Restrictions violated =>" + violated);
}

void Write_Unit_Record(ALI_Id a, ALI::Unit_Id u) {
  const ALI::Unit_Record& r = ALI::Unit[u];
  Output::Write_Text_Line("Unit => ");
  Output::Write_Text_Line("     Name   => " + Unit_Text(r.Unit_Name));
  const bool spec = r.Unit_Type == ALI::Is_Spec || r.Unit_Type == ALI::Is_Spec_Only;
  Output::Write_Text_Line(std::string("     Kind   => ") +
                          (r.Unit_Kind == 'p' ? "package " : "subprogram ") +
                          (spec ? "spec" : "body"));
  const std::pair<bool, std::string_view> flags[] = {
      {r.Preelaborable, " Preelaborable"},
      {r.No_Elab_Code, " No_Elab_Code"},
      {r.Pure, " Pure"},
      {r.Dynamic_Elab, " Dynamic_Elab"},
      {r.Has_RACW, " Has_RACW"},
      {r.Remote_Types, " Remote_Types"},
      {r.Shared_Passive, " Shared_Passive"},
      {r.RCI, " RCI"},
      {r.Predefined, " Predefined"},
      {r.Internal, " Internal"},
      {r.Is_Generic, " Is_Generic"},
      {r.Init_Scalars, " Init_Scalars"},
      {r.SAL_Interface, " SAL_Interface"},
      {r.Body_Needed_For_SAL, " Body_Needed_For_SAL"},
      {r.Elaborate_Body, " Elaborate Body"},
  };
  std::string line = "     Flags  =>";
  bool any = false;
  for (const auto& [on, name] : flags)
    if (on) {
      line += name;
      any = true;
    }
  // The heading is built in advance but written only if some flag was added to it.
  if (any)
    Output::Write_Text_Line(line);
  Write_Restrictions(a);
}

// List_ALI calls this for each listed unit, though the D lines belong to the whole file; a file
// with both a spec and a body listed thus shows the same dependencies twice.
void Write_Dependencies(ALI_Id a) {
  for (Int d = ALI::ALIs[a].First_Sdep; d <= ALI::ALIs[a].Last_Sdep; ++d) {
    const Name_Id file = ALI::Sdep[d].Source_File;
    // A D line that names a subunit but no source file has nothing to look up.
    if (ALI::Sdep[d].Subunit_Name != No_Name && file == No_Name)
      continue;
    if (!All_Units && Is_Predefined_Source(file))
      continue;
    // The D line is at hand here, so its index is passed directly instead of being searched for
    // with Sdep_Of.
    Write_Source(file, d, "   ");
  }
}

// In the short form each unit makes one row, put together from the selected columns; in the
// verbose form the object name is written once, above all the units of the file.
void List_ALI(ALI_Id a) {
  const ALI::ALI_Record& r = ALI::ALIs[a];
  if (Opt::Verbose && Print_Object)
    Output::Write_Text_Line(Object_Text(a));
  for (ALI::Unit_Id u = r.First_Unit; u <= r.Last_Unit; ++u) {
    if (!Listed(u))
      continue;
    const ALI::Unit_Record& unit = ALI::Unit[u];
    if (Opt::Verbose) {
      if (Print_Unit)
        Write_Unit_Record(a, u);
    } else {
      // The last column is written without padding. Otherwise a name as wide as its column would
      // open a new line with nothing to put on it.
      const bool later_column = Print_Unit || Print_Source;
      if (Print_Object) {
        if (later_column)
          Write_Padded(Object_Text(a), Object_Column);
        else
          Output::Write_String(Object_Text(a));
      }
      if (Print_Unit) {
        if (Print_Source)
          Write_Padded(Unit_Text(unit.Unit_Name), Unit_Column);
        else
          Output::Write_String(Unit_Text(unit.Unit_Name));
      }
      // With a source column, Write_Source ends the row; without one it has to be ended here.
      if (!Print_Source)
        Output::Write_End_Of_Line();
    }
    if (Print_Source)
      Write_Source(unit.Source_File, Sdep_Of(a, unit.Source_File), "");
    if (Dependable)
      Write_Dependencies(a);
  }
}

// --- Structured dump

Int Depth = 0;

// Each level indents by three blanks and the token is filled out to 12 characters. At depth 1,
// "Name" becomes three blanks, the token and eight more blanks, 15 characters in all, before the
// "=> ".
void Dump_Item(std::string_view token, std::string_view value) {
  std::string line(static_cast<size_t>(Depth) * 3, ' ');
  line += token;
  // resize also shortens, so a token of more than 12 characters would be cut.
  line.resize(static_cast<size_t>(Depth) * 3 + 12, ' ');
  line += "=> ";
  line += value;
  Output::Write_Text_Line(line);
}

// Leaves Depth one level deeper for the fields that follow. The caller closes the record, by
// decrementing Depth or setting it back to 0.
void Dump_Record(std::string_view token) {
  Dump_Item(token, "");
  ++Depth;
}

void Dump_Name(std::string_view token, Name_Id name) {
  Dump_Item(token, name == No_Name ? "" : Namet::Name_As_String(name));
}

// Writes the records nested: file fields at depth 1, unit fields at 2, with clauses' fields at 3.
// Neither Listed nor the column switches are consulted, so predefined units appear even without
// -a.
void Dump_ALI(ALI_Id a) {
  const ALI::ALI_Record& r = ALI::ALIs[a];
  Depth = 0;
  Dump_Record("ALI");
  Dump_Name("Afile", r.ALI_File_Name);
  Dump_Item("Ofile", Object_Text(a));
  Dump_Name("Sfile", r.Source_File);
  for (ALI::Unit_Id u = r.First_Unit; u <= r.Last_Unit; ++u) {
    const ALI::Unit_Record& unit = ALI::Unit[u];
    Dump_Record("Unit");
    Dump_Item("Name", Unit_Text(unit.Unit_Name));
    // The main program kind is recorded for the file as a whole, so it is shown once, under the
    // first unit.
    if (u == r.First_Unit && r.Main_Program != ALI::None)
      Dump_Item("Main", r.Main_Program == ALI::Proc ? "procedure" : "function");
    const bool spec = unit.Unit_Type == ALI::Is_Spec || unit.Unit_Type == ALI::Is_Spec_Only;
    Dump_Item("Kind", std::string(unit.Unit_Kind == 'p' ? "package " : "subprogram ") +
                          (spec ? "spec" : "body"));
    std::string flags;
    const std::pair<bool, std::string_view> names[] = {
        {unit.Preelaborable, "Preelaborated"},
        {unit.Pure, "Pure"},
        {unit.Has_RACW, "Has_RACW"},
        {unit.Remote_Types, "Remote_Types"},
        {unit.Shared_Passive, "Shared_Passive"},
        {unit.RCI, "RCI"},
        {unit.Predefined, "Predefined"},
        {unit.Internal, "Internal"},
        {unit.Is_Generic, "Is_Generic"},
    };
    for (const auto& [on, name] : names)
      if (on)
        flags += (flags.empty() ? "" : " ") + std::string(name);
    if (!flags.empty())
      Dump_Item("Flags", flags);
    for (ALI::With_Id w = unit.First_With; w <= unit.Last_With; ++w) {
      Dump_Record("With");
      Dump_Item("Name", Unit_Text(ALI::Withs[w].Unit_Name));
      Dump_Name("Sfile", ALI::Withs[w].Source_File);
      Dump_Name("Afile", ALI::Withs[w].ALI_File);
      --Depth;
    }
    --Depth;
  }
  for (Int d = r.First_Sdep; d <= r.Last_Sdep; ++d) {
    Dump_Record("Source");
    Dump_Name("Sfile", ALI::Sdep[d].Source_File);
    --Depth;
  }
  // Closes the "ALI" record opened at the top, so the next file starts again at the left margin.
  Depth = 0;
}

} // namespace

void Main() {
  // Character sets, predefined names, string store and universal integers: the checksums
  // scan sources with them.
  Scng::Initialize_Tables();
  Answer_Version_Or_Help();
  if (CL::Argument_Count() == 0) {
    Usage();
    return;
  }
  // All switches are handled before any file is looked up, so a search directory given after a
  // file name still applies to that file.
  for (int j = 1; j <= CL::Argument_Count(); ++j) {
    const std::string_view a = CL::Argument(j);
    if (!a.empty() && a[0] == '-')
      Scan_Switch(a);
    else
      Files.emplace_back(a);
  }
  // Called after the scan, when the flags behind -I- and -nostdinc and the directories from the
  // command line have their final values. Check_Default_Runtime comes next because it searches the
  // finished source path.
  Osint::Add_Default_Search_Dirs();
  Check_Default_Runtime();
  // Unlike --help, -h does not end the run: files named on the same command line are still listed.
  if (Print_Usage)
    Usage();
  if (Opt::Verbose)
    Write_Search_Paths();

  for (const std::string& file : Files)
    Osint::Add_Main_File(file, 0);
  // The tables are emptied once, before the loop. The ids gathered in alis index into them until
  // the listing is finished, so a reset between files would leave those ids pointing at nothing
  // valid.
  ALI::Reset_ALI_Tables();
  ALI::Util::Reset_Source_Table();
  std::vector<ALI_Id> alis;
  while (Osint::More_Main_Files()) {
    const Name_Id main = Osint::Next_Main_Source();
    const Name_Id lib = Osint::Library_File_Name_For(main);
    Osint::Text_Buffer text = Osint::Find_And_Read_Library_Info(lib, false);
    if (!text) {
      // A library file that is there but cannot be read is named with the reason.
      const Name_Id found = Osint::Locate_Library_File(lib);
      // Tells two failures apart: a library file that is located gives the system's reason for not
      // opening, one that is not located gives an empty text and the "Can't find" message, which
      // names the argument instead.
      const std::string error = found == No_Name
                                    ? std::string()
                                    : OS::Open_For_Reading_Error(Namet::Name_As_String(found));
      if (!error.empty())
        Output::Write_Text_Line("Can't read library info for " + Namet::Name_As_String(found) +
                                ": " + error);
      else
        Output::Write_Text_Line("Can't find library info for " + Namet::Name_As_String(main));
      // The dump gets an empty record in place of the file, and Depth is put back because
      // Dump_Record raised it.
      if (Dump) {
        Dump_Record("No_ALI");
        Depth = 0;
      }
      continue;
    }
    // A library file the reader cannot make sense of even tolerantly is said and passed over,
    // so that the others are still listed.
    const ALI_Id a = ALI::Scan_ALI_Or_None(lib, text, "X", true);
    if (a == ALI::No_ALI_Id) {
      // Only this message goes to standard error; the destination is switched back before
      // continuing, or the listing of the remaining files would follow it there.
      Output::Use_Standard_Error();
      Osint::Write_Program_Name();
      Output::Write_String(": \"" + Namet::Name_As_String(lib) +
                           "\" incorrectly formatted ALI file");
      Output::Write_End_Of_Line();
      Output::Use_Standard_Output();
      continue;
    }
    // The dump needs no columns: each file is shown in the order of the arguments.
    if (Dump)
      Dump_ALI(a);
    else
      alis.push_back(a);
  }
  if (Dump)
    return;
  // The widths depend on every file to be listed, which is why the ids are collected first and no
  // row is written inside the reading loop.
  Compute_Columns(alis);
  for (ALI_Id a : alis)
    List_ALI(a);
}

} // namespace Volels
