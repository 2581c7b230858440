// The build-products cleaner voleclean (unit Clean). The closure of the named mains is walked
// through their library files; for each unit the library file, the object and the compiler's
// companion files are deleted, then (without -c) each main's executable and binder files.
// Project files go to tarnclean. File names read from library files are used only when they
// are simple names, so a crafted library file cannot reach outside the searched directories;
// the closure stops at predefined units, whose files are the installed run time's.
#include "ada/clean/clean.h"

#include "ada/frontend/ali.h"
#include "ada/frontend/butil.h"
#include "ada/frontend/csets.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/snames.h"
#include "ada/frontend/stringt.h"
#include "ada/frontend/types.h"
#include "ada/frontend/version_info.h"
#include "ada/make/make_util.h"
#include "ada/make/switch.h"
#include "ada/rtl/command_line.h"
#include "ada/rtl/os_lib.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Clean {

namespace {

namespace CL = Ada::Command_Line;
namespace OS = System::OS_Lib;
using Types::Int;
using Types::Name_Id;
using Types::No_Name;

bool Compile_Only = false;
bool Do_Nothing = false;
bool Force_Deletions = false;
bool Quiet_Output = false;
bool File_Deleted = false;
std::optional<std::string> Object_Directory; // -D, with its separator
std::optional<std::string> Project_File;     // -P
Int Unit_Index = 0;
bool Other_Argument = false;

void Fail(std::string_view message) {
  Osint::Fail_With_Message(message);
}

bool Starts(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// --- Usage and banner

void Usage() {
  static constexpr std::string_view lines[] = {
      "Usage: voleclean [switches] {[-innn] name}",
      "",
      "  names is one or more file names from which the .adb or .ads suffix may be omitted",
      "  names may be omitted if -P<project> is specified",
      "",
      "  --subdirs=dir real obj/lib/exec dirs are subdirs",
      "  --unchecked-shared-lib-imports",
      "       Allow shared libraries to import static libraries",
      "",
      "  -c       Only delete compiler generated files",
      "  -D dir   Specify dir as the object library",
      "  -eL      Follow symbolic links when processing project files",
      "  -f       Force deletions of unwritable files",
      "  -F       Full project path name in brief error messages",
      "  -h       Display this message",
      "  -innn    Index of unit in source for following names",
      "  -n       Nothing to do: only list files to delete",
      "  -Pproj   Use Vole Project File proj",
      "  -q       Be quiet/terse",
      "  -r       Clean all projects recursively",
      "  -v       Verbose mode",
      "  -vPx     Specify verbosity when parsing Vole Project Files",
      "  -Xnm=val Specify an external reference for Vole Project Files",
      "",
      "  -aPdir   Add directory dir to project search path",
      "",
      "  -aOdir   Specify ALI/object files search path",
      "  -Idir    Like -aOdir",
      "  -I-      Don't look for source/library files in the default directory",
      "",
  };
  for (std::string_view line : lines)
    Output::Write_Text_Line(line);
}

void Answer_Version_Or_Help() {
  bool version = false;
  bool help = false;
  for (int j = 1; j <= CL::Argument_Count(); ++j) {
    version |= CL::Argument(j) == "--version";
    help |= CL::Argument(j) == "--help";
  }
  if (version)
    Switch::Show_Version_And_Exit("VOLECLEAN", "2003");
  if (help) {
    Usage();
    Output::Write_Text_Line("Report bugs to " KOB_BUG_REPORT_URL);
    Osint::Exit_With_Code(Osint::E_Success);
  }
}

// --- Command line

void Set_Object_Directory(const std::string& dir) {
  if (Project_File)
    Fail("-D and -P cannot be used simultaneously");
  if (Object_Directory)
    Fail("duplicate -D switch");
  if (!OS::Is_Directory(dir))
    Fail(dir + " is not a directory");
  Object_Directory = Osint::Directory_Name_With_Separator(dir);
  Osint::Add_Library_Search_Dir(dir);
}

void Set_Project_File(std::string_view name) {
  if (Object_Directory)
    Fail("-P and -D cannot be used simultaneously");
  if (Project_File)
    Fail("multiple -P switches");
  if (name.empty())
    Fail("no project specified after -P");
  Project_File = std::string(name);
}

void Invalid(std::string_view a) {
  Fail("invalid argument \"" + std::string(a) + "\"");
}

// Scans argument J (a switch); the index of the last argument it used.
int Scan_Switch(int j) {
  const std::string_view a = CL::Argument(j);
  if (a.size() < 2)
    Invalid(a);
  Other_Argument = true;
  switch (a[1]) {
  case '-':
    if (!Starts(a, "--subdirs=") && a != "--unchecked-shared-lib-imports")
      Invalid(a);
    break;
  case 'D':
    if (a.size() > 2)
      Set_Object_Directory(std::string(a.substr(2)));
    else if (j == CL::Argument_Count())
      Fail("no directory specified after -D");
    else
      Set_Object_Directory(std::string(CL::Argument(++j)));
    break;
  case 'F':
  case 'X':
  case 'e':
  case 'r':
    break;
  case 'I':
    if (a == "-I-")
      Opt::Search_Primary_Dir = false;
    else
      Osint::Add_Library_Search_Dir(a.substr(2));
    break;
  case 'P':
    if (a.size() > 2)
      Set_Project_File(a.substr(2));
    else if (j == CL::Argument_Count())
      Fail("no project specified after -P");
    else
      Set_Project_File(CL::Argument(++j));
    break;
  case 'a':
    if (Starts(a, "-aO"))
      Osint::Add_Library_Search_Dir(a.substr(3));
    else if (!Starts(a, "-aP"))
      Invalid(a);
    break;
  case 'c':
    Compile_Only = true;
    break;
  case 'f':
    Force_Deletions = true;
    break;
  case 'h':
    Usage();
    break;
  case 'i': {
    Int ptr = 2;
    Unit_Index = a.size() == 2 ? 0 : Switch::Scan_Positive(a, Switch::Switch_Last(a), ptr, 'i');
    break;
  }
  case 'n':
    Do_Nothing = true;
    break;
  case 'q':
    Quiet_Output = true;
    break;
  case 'v':
    if (a == "-v")
      Opt::Verbose = true;
    else if (!Starts(a, "-vP"))
      Invalid(a);
    break;
  default:
    Invalid(a);
  }
  return j;
}

std::string Simple_Program_Name() {
  Osint::Command_Name_To_Buffer();
  return Namet::Buffer_To_String(Namet::Name_Buffer);
}

[[noreturn]] void Hand_Off_To_Tarnclean() {
  const std::string tarnclean = OS::Locate_Exec_On_Path("tarnclean");
  if (tarnclean.empty())
    Fail("project files are no longer supported by voleclean; use tarnclean instead");
  OS::Argument_List call;
  const std::string name = Simple_Program_Name();
  if (name.size() > 10 && name.ends_with("-voleclean"))
    call.push_back("--target=" + name.substr(0, name.size() - 10));
  for (int j = 1; j <= CL::Argument_Count(); ++j)
    call.emplace_back(CL::Argument(j));
  const int status = OS::Spawn(tarnclean, call);
  std::exit(status < 0 ? 4 : status);
}

// --- Deleting

bool Is_Simple_Name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

std::string Join(std::string_view dir, std::string_view file) {
  std::string path(dir);
  if (!path.empty() && path.back() != '/')
    path += '/';
  return path + std::string(file);
}

void Warn_Not_Deleted(const std::string& path) {
  if (!Quiet_Output || Opt::Verbose)
    Output::Write_Text_Line("Warning: \"" + path + "\" could not be deleted");
}

// Deletes DIR/FILE (with -n lists it); false when the file is left where it is.
bool Delete(std::string_view dir, std::string_view file) {
  const std::string path = Join(dir, file);
  const bool may_delete =
      Force_Deletions || OS::Is_Writable_File(path) || OS::Is_Symbolic_Link(path);
  if (Do_Nothing) {
    if (!may_delete)
      return false;
    Output::Write_Text_Line(path);
    File_Deleted = true;
    return true;
  }
  if (!may_delete || !OS::Delete_File(path)) {
    Warn_Not_Deleted(path);
    return false;
  }
  File_Deleted = true;
  if (!Quiet_Output || Opt::Verbose)
    Output::Write_Text_Line("\"" + path + "\" has been deleted");
  return true;
}

// The directory where the library search path (the -D directory first) finds FILE, with its
// separator; nothing when it is not found.
std::optional<std::string> Directory_Of(const std::string& file) {
  if (Object_Directory && OS::Is_Regular_File(Join(*Object_Directory, file)))
    return *Object_Directory;
  const Name_Id full = Osint::Locate_Library_File(Namet::Lookup_Or_Enter_Name_From_String(file));
  if (full == No_Name)
    return std::nullopt;
  const std::string text = Namet::Name_As_String(full);
  const size_t slash = text.rfind('/');
  return slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
}

std::string Without_Extension(std::string_view name) {
  const size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// A name from a library file is used only as a simple name; others are named and skipped.
bool Usable(Name_Id name) {
  if (name == No_Name)
    return false;
  const std::string text = Namet::Name_As_String(name);
  if (Is_Simple_Name(text))
    return true;
  Output::Write_Text_Line("Warning: \"" + text + "\" is not a simple file name; not deleted");
  return false;
}

// The library file ALI_FILE of a unit, its object and the companion files of SOURCES. A unit's
// files go together: when its library file stays (read-only, or its deletion failed), so does
// the rest, or a later build would take the library file for an installed library's and
// never rebuild the object it lacks.
void Delete_Unit_Files(const std::string& ali_file, const std::vector<Name_Id>& sources) {
  const std::optional<std::string> dir = Directory_Of(ali_file);
  if (!dir)
    return;
  const std::string stem = Without_Extension(ali_file);
  if (!Delete(*dir, ali_file))
    return;
  const std::string object = stem + ".o";
  if (OS::Is_Regular_File(Join(*dir, object)))
    Delete(*dir, object);
  std::vector<std::string> done;
  for (const Name_Id source : sources) {
    if (!Usable(source))
      continue;
    const std::string base = Without_Extension(Namet::Name_As_String(source));
    if (std::find(done.begin(), done.end(), base) != done.end())
      continue;
    done.push_back(base);
    for (std::string_view ext : {".adt", ".rep", ".dg", ".s"}) {
      const std::string companion = base + std::string(ext);
      if (OS::Is_Regular_File(Join(*dir, companion)))
        Delete(*dir, companion);
    }
  }
}

// --- The closure

void Clean_Closure(const std::vector<Makeutl::Main_Entry>& mains) {
  Makeutl::Queue::Reset(true);
  for (const Makeutl::Main_Entry& m : mains)
    Makeutl::Queue::Add_Source({m.File, No_Name, m.Index});
  ALI::Reset_ALI_Tables();
  Makeutl::Queue::Source_Info next;
  while (Makeutl::Queue::Take_Next(next)) {
    const bool is_main = std::any_of(mains.begin(), mains.end(), [&](const Makeutl::Main_Entry& m) {
      return m.File == next.File && m.Index == next.Index;
    });
    const Name_Id lib = Osint::Library_File_Name_For(next.File, next.Index);
    const std::string lib_text = Namet::Name_As_String(lib);
    Osint::Text_Buffer text = Osint::Find_And_Read_Library_Info(lib, false);
    // A library file the reader rejects (what a killed compilation leaves) cannot say what
    // the closure holds beyond it. A main's own files are named after the main, though: they
    // go all the same.
    const ALI::ALI_Id a = text ? ALI::Scan_ALI_Or_None(lib, text) : ALI::No_ALI_Id;
    if (a == ALI::No_ALI_Id) {
      if (is_main)
        Delete_Unit_Files(lib_text, {Osint::Strip_Directory_Part(next.File)});
      continue;
    }
    std::vector<Name_Id> sources;
    for (ALI::Unit_Id u = ALI::ALIs[a].First_Unit; u <= ALI::ALIs[a].Last_Unit; ++u)
      sources.push_back(ALI::Unit[u].Source_File);
    Delete_Unit_Files(lib_text, sources);
    for (ALI::Unit_Id u = ALI::ALIs[a].First_Unit; u <= ALI::ALIs[a].Last_Unit; ++u)
      for (ALI::With_Id w = ALI::Unit[u].First_With; w <= ALI::Unit[u].Last_With; ++w) {
        const ALI::With_Record& with = ALI::Withs[w];
        if (with.ALI_File == No_Name || with.Source_File == No_Name)
          continue;
        if (!Usable(with.Source_File) || !Usable(with.ALI_File))
          continue;
        // The language's and the toolset's own units belong to the installed run time, which
        // cleaning a program never touches.
        Namet::Load_Name_Into_Buffer(with.Unit_Name);
        if (Butil::Is_Predefined_Unit())
          continue;
        Makeutl::Queue::Add_Source({with.Source_File, No_Name, 0});
      }
  }
}

void Clean_Main_Outputs(const std::vector<Makeutl::Main_Entry>& mains) {
  for (const Makeutl::Main_Entry& m : mains) {
    const std::string file = Namet::Name_As_String(m.File);
    const std::string base = Without_Extension(file.substr(file.rfind('/') + 1));
    const std::string executable = Osint::Executable_Name_From_String(base);
    const std::string exec_dir = Object_Directory ? *Object_Directory : "";
    if (OS::Is_Regular_File(Join(exec_dir, executable)))
      Delete(exec_dir, executable);
    for (std::string_view ext : {".ads", ".adb", ".ali", ".o"}) {
      const std::string binder = "b~" + base + std::string(ext);
      if (OS::Is_Regular_File(Join(exec_dir, binder)))
        Delete(exec_dir, binder);
    }
  }
}

} // namespace

void Main() {
  // The name table with its one-character names and the predefined names: every file name
  // goes through it, a one-letter main's too.
  Csets::Initialize();
  Namet::Initialize();
  Snames::Initialize();
  Stringt::Initialize();
  Answer_Version_Or_Help();
  std::vector<std::pair<std::string, Int>> names;
  for (int j = 1; j <= CL::Argument_Count(); ++j) {
    const std::string_view a = CL::Argument(j);
    if (!a.empty() && a[0] == '-')
      j = Scan_Switch(j);
    else
      names.emplace_back(std::string(a), Unit_Index);
  }
  if (Project_File)
    Hand_Off_To_Tarnclean();
  if (names.empty()) {
    if (!Other_Argument)
      Usage();
    return;
  }
  Osint::Add_Default_Search_Dirs();
  for (const auto& [name, index] : names)
    Makeutl::Mains::Register(name, index);
  std::vector<Makeutl::Main_Entry> mains;
  for (Int k = 0; k < Makeutl::Mains::Count(); ++k)
    mains.push_back(Makeutl::Mains::Next_Entry());

  Clean_Closure(mains);
  if (!Compile_Only)
    Clean_Main_Outputs(mains);
  if (!File_Deleted && !Quiet_Output)
    Output::Write_Text_Line(Do_Nothing ? "No file needs to be deleted"
                                       : "No file has been deleted");
}

} // namespace Clean
