// The link driver volelink: compiles the binder file of an Ada main program through the
// compiler driver, reads the object and option list the binder wrote into it, puts the
// run-time library switches into their static or shared form and links the program with one
// argument vector (by default through the same compiler driver).
//
// Every fatal message is the program name, ": " and the text on standard error, status 4.
// A response file, once made, is removed on every way out.
#include "ada/frontend/ali.h"
#include "ada/frontend/csets.h"
#include "ada/frontend/fmap.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/snames.h"
#include "ada/frontend/stringt.h"
#include "ada/frontend/targparm.h"
#include "ada/frontend/tempdir.h"
#include "ada/frontend/types.h"
#include "ada/frontend/version_info.h"
#include "ada/link/volelink.h"
#include "ada/make/make_util.h"
#include "ada/make/switch.h"
#include "ada/rtl/command_line.h"
#include "ada/rtl/os_lib.h"
#include "ada/rtl/startup.h"
#include "libutil/argv.h"

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace Volelink {

namespace {

namespace CL = Ada::Command_Line;
namespace OS = System::OS_Lib;
using Strings = std::vector<std::string>;

// --- The tables of the run

Strings Kob_Linker_Options;      // from --LINK= and the -L/-l words of --KOB=; last
std::string Libpath;             // the list's -L directories, ':' between them
Strings Linker_Options;          // command line, "-o" name, map file, the list's options
Strings Linker_Objects;          // command line's objects, then the list's
Strings Response_File_Objects;   // what went into the response file
Strings Binder_Options_From_ALI; // "-c", the main unit's switches, the binder-file switches
Strings Binder_Options;          // further compile arguments from the command line

// --- Run state

std::string Ali_File_Name;
std::string Output_File_Name;
std::string Compiler_Name;
std::string Compiler_Path;
std::string Linker_Path;
std::string Base_Command_Name;
bool Linker_Given = false;
bool Verbose_Mode = false;
bool Very_Verbose_Mode = false;
bool Compile_Bind_File = true;
bool Create_Map_File = false;
bool Object_List_File_Required = false;
bool Debug_Flag_Present = false;
bool Standard_Compiler = true;
bool Next_Is_Linker_Option = false;
bool Sifter_Mode = false;
bool Run_Path_Option = true;

// Target constants.
constexpr std::size_t Link_Max = 8192;
constexpr std::string_view Response_File_Option = "-Wl,@";
constexpr std::string_view Run_Path_Switch = "-Wl,-rpath,";
constexpr std::string_view Map_File_Switch = "-Wl,-Map,";
constexpr char Libkob_Default = 'T';

std::string Response_File_Name; // empty while none was made
// The same name for the signal handlers, in a buffer of its own.
char Response_File_Path[4096];
volatile sig_atomic_t Response_File_Made = 0;

void Delete_Response_File() {
  if (!Response_File_Name.empty()) {
    Response_File_Made = 0;
    OS::Delete_File(Response_File_Name);
    Response_File_Name.clear();
  }
}

// SIGINT and SIGTERM: passed on to the compiler or linker running, which is waited for, so
// that it does not go on after this run; the response file goes; then the process ends by
// the signal. Runs in the signal's context: kill(2), waitpid(2), unlink(2) only.
void Pass_On(int signal) {
  const OS::Process_Id child = OS::Blocking_Child();
  if (child > 0) {
    ::kill(child, signal);
    OS::Wait_For_End_Of(child);
  }
  if (Response_File_Made)
    ::unlink(Response_File_Path);
}

void On_Interrupt() {
  Pass_On(SIGINT);
  ::signal(SIGINT, SIG_DFL);
  ::raise(SIGINT);
}

// The run time's handler raises SIGTERM again once this returns.
void On_Termination() {
  Pass_On(SIGTERM);
}

[[noreturn]] void Fatal(std::string_view message) {
  Osint::Fail_With_Message(message);
}

[[noreturn]] void Exit(int status) {
  Output::Use_Standard_Output();
  OS::OS_Exit(status);
}

void Warning_Line(std::string_view text) {
  Output::Use_Standard_Error();
  Output::Write_Text_Line(Base_Command_Name + ": " + std::string(text));
  Output::Use_Standard_Output();
}

// --- Usage and banner

void Usage() {
  Output::Write_Text_Line("Usage: " + Base_Command_Name +
                          " switches mainprog.ali [non-Ada-objects] [linker-options]");
  Output::Write_End_Of_Line();
  Output::Write_Text_Line("  mainprog.ali   the ALI file of the main program");
  Output::Write_End_Of_Line();
  Switch::Show_Version_And_Help_Lines();
  static constexpr const char* lines[] = {
      "  -f    Force object file list to be generated",
      "  -g    Compile binder source file with debug information",
      "  -n    Do not compile the binder source file",
      "  -P    Process files for use by Sifter",
      "  -R    Do not use a run_path_option",
      "  -v    Verbose mode",
      "  -v -v Very verbose mode",
      "",
      "  -o nam     Use 'nam' as the name of the executable",
      "  -Bdir      Load compiler executables from dir",
      "  -Mmap      Create map file map",
      "  -M         Create map file mainprog.map",
      "  --KOB=comp Use 'comp' as the compiler rather than 'kob'",
      "  --LINK=lnk Use 'lnk' as the linker rather than 'kob'",
      "",
      "  [non-Ada-objects]  list of non Ada object files",
      "  [linker-options]   other options for the linker",
  };
  for (const char* line : lines)
    Output::Write_Text_Line(line);
}

void Banner() {
  Output::Use_Standard_Output();
  Switch::Show_Version_Banner("VOLELINK", "1995", Version_Info::Version_String());
}

// --- The command line

Strings Split_Words(std::string_view text) {
  const std::string copy(text);
  char** argv = split_into_argv(copy.c_str());
  Strings words;
  for (char** p = argv; p && *p; ++p)
    words.emplace_back(*p);
  free_argv(argv);
  return words;
}

void Scan_Link_Command(std::string_view value) {
  const Strings words = Split_Words(value);
  if (words.empty())
    Fatal("Missing argument for --LINK=");
  Linker_Path = OS::Locate_Exec_On_Path(words[0]);
  if (Linker_Path.empty())
    Fatal("Could not locate linker: " + words[0]);
  Linker_Given = true;
  if (words.size() > 1)
    Kob_Linker_Options.assign(words.begin() + 1, words.end());
}

void Scan_Compiler_Command(std::string_view value) {
  const Strings words = Split_Words(value);
  if (words.empty())
    Fatal("Missing argument for --KOB=");
  if (words[0] != Compiler_Name) {
    Compiler_Name = words[0];
    Standard_Compiler = false;
  }
  for (std::size_t j = 1; j < words.size(); ++j) {
    const std::string& w = words[j];
    if (w == "-g" || w == "-g0" || w == "-g1" || w == "-g2" || w == "-g3" || w == "-gcoff")
      Debug_Flag_Present = true;
    else if (w.size() > 2 && w.starts_with("-I"))
      Osint::Add_Source_Search_Dir(std::string_view(w).substr(2));
    else if (w.starts_with("-L") || w.starts_with("-l"))
      Kob_Linker_Options.push_back(w);
    else
      Binder_Options.push_back(w);
  }
}

void Scan_Switch(std::string_view arg, int& j) {
  if (arg.size() >= 5 && arg.substr(1, 4) == "vole")
    Fatal("invalid switch: \"" + std::string(arg) + "\" (vole not needed here)");
  if (arg == "-Xlinker") {
    Linker_Options.emplace_back(arg);
    Next_Is_Linker_Option = true;
    return;
  }
  if (arg[1] == 'g') {
    Debug_Flag_Present = true;
    Linker_Options.emplace_back(arg);
    Binder_Options.emplace_back(arg);
    return;
  }
  if (arg.size() == 2) {
    switch (arg[1]) {
    case 'M':
      Create_Map_File = true;
      return;
    case 'P':
      Sifter_Mode = true;
      return;
    case 'R':
      Run_Path_Option = false;
      return;
    case 'f':
      // This target reads object lists from files, so the switch is always honoured.
      Object_List_File_Required = true;
      return;
    case 'n':
      Compile_Bind_File = false;
      return;
    case 'o':
      if (j == CL::Argument_Count())
        Fatal("Missing argument for -o");
      ++j;
      Output_File_Name = Osint::Executable_Name_From_String(CL::Argument(j));
      return;
    case 'v':
      if (!Verbose_Mode) {
        Verbose_Mode = true;
      } else {
        Very_Verbose_Mode = true;
        Linker_Options.emplace_back("-v");
        Binder_Options.emplace_back("-v");
      }
      return;
    default:
      Linker_Options.emplace_back(arg);
      return;
    }
  }
  if (arg[1] == 'M') {
    Linker_Options.push_back(std::string(Map_File_Switch) + std::string(arg.substr(2)));
    return;
  }
  if (arg[1] == 'B') {
    Linker_Options.emplace_back(arg);
    Binder_Options.emplace_back(arg);
    return;
  }
  if (arg.starts_with("--LINK=")) {
    if (arg.size() == 7)
      Fatal("Missing argument for --LINK=");
    Scan_Link_Command(arg.substr(7));
    return;
  }
  if (arg.starts_with("--KOB=")) {
    if (arg.size() == 6)
      Fatal("Missing argument for --KOB=");
    Scan_Compiler_Command(arg.substr(6));
    return;
  }
  Linker_Options.emplace_back(arg);
}

void Process_Args() {
  for (int j = 1; j <= CL::Argument_Count(); ++j) {
    const std::string_view arg = CL::Argument(j);
    if (Next_Is_Linker_Option) {
      Linker_Options.emplace_back(arg);
      Next_Is_Linker_Option = false;
    } else if (arg.size() >= 2 && arg[0] == '-') {
      Scan_Switch(arg, j);
    } else if (arg.ends_with(".ali")) {
      if (!Ali_File_Name.empty())
        Fatal("cannot handle more than one ALI file");
      Ali_File_Name = arg;
    } else if (arg.ends_with(".o")) {
      Linker_Objects.emplace_back(arg);
    } else if (Ali_File_Name.empty() && !arg.empty() &&
               OS::Is_Regular_File(std::string(arg) + ".ali")) {
      Ali_File_Name = std::string(arg) + ".ali";
    } else {
      Linker_Options.emplace_back(arg);
    }
  }
}

// --version and --help anywhere on the line, before anything else.
void Answer_Version_Or_Help() {
  for (int j = 1; j <= CL::Argument_Count(); ++j)
    if (CL::Argument(j) == "--version")
      Switch::Show_Version_And_Exit("VOLELINK", "1996");
  for (int j = 1; j <= CL::Argument_Count(); ++j)
    if (CL::Argument(j) == "--help")
      Switch::Show_Help_And_Exit(Usage);
}

// --- The main unit's compilation switches

std::string Text(Types::Name_Id name) {
  return Namet::Name_As_String(name);
}

void Read_Main_Switches() {
  ALI::Reset_ALI_Tables();
  const Types::Name_Id ali_name = Namet::Lookup_Or_Enter_Name_From_String(Ali_File_Name);
  Osint::File_Attributes attributes{};
  Osint::Text_Buffer text = Osint::Read_Library_Info_File(ali_name, attributes, false);
  if (!text)
    return;
  // Only the main unit's switches and the units' source names are needed: a file the scanner
  // refuses gives none, without a message.
  const ALI::ALI_Id a = ALI::Scan_ALI_Or_None(ali_name, text, "X", true);
  if (a == ALI::No_ALI_Id) {
    ALI::Reset_ALI_Tables();
    return;
  }
  const ALI::Unit_Id first = ALI::ALIs[a].First_Unit;
  if (first > ALI::ALIs[a].Last_Unit)
    return;
  const ALI::Unit_Record& unit = ALI::Unit[first];
  for (ALI::Arg_Id i = unit.First_Arg; i <= unit.Last_Arg; ++i) {
    const std::string arg(ALI::Args[i].View());
    if (!Switch::Is_Compiler_Front_End_Switch(arg)) {
      Binder_Options_From_ALI.push_back(arg);
      if (arg == "-mrtp")
        Linker_Options.push_back(arg);
    } else if (arg.starts_with("--RTS=")) {
      Binder_Options_From_ALI.push_back(arg);
      // A run time that cannot be found leaves the default one, whose absence the target
      // parameters report.
      (void)Makeutl::Use_Runtime(arg.substr(6));
    }
  }
}

// --- Executable name checks

void Check_Executable_Name() {
  if (Base_Command_Name == "volelink" && Output_File_Name == "test")
    Warning_Line("warning: executable name \"test\" may conflict with shell command");
  std::string lower = Output_File_Name;
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.ends_with(".exe")) {
    for (const char* word : {"install", "setup", "update", "patch"}) {
      if (lower.find(word) == std::string::npos)
        continue;
      Warning_Line("warning: executable file name \"" + Output_File_Name +
                   "\" contains substring \"" + word + "\"");
      Warning_Line("admin privileges may be required to run this file");
    }
  }
}

// The link must not write the program over a source of its closure: the main's library file
// and the library file beside each object of the binder's list name the units' sources, which
// are looked for along the source path and beside their library file, and compared with the
// executable as files (a name spelt otherwise, or a link, is the same file). A source found
// nowhere (its directory was given to the binder, not to the link driver) may still be the
// existing executable: one of the same simple name is taken for it. An executable that does
// not exist yet overwrites nothing.
void Refuse_Source_Overwrite(const Strings& objects) {
  if (!OS::Is_Regular_File(Output_File_Name) && !OS::Is_Symbolic_Link(Output_File_Name))
    return;
  const std::string_view exe_simple =
      std::string_view(Output_File_Name).substr(Output_File_Name.rfind('/') + 1);
  Strings libraries{Ali_File_Name};
  for (const std::string& object : objects)
    if (object.ends_with(".o"))
      libraries.push_back(object.substr(0, object.size() - 2) + ".ali");
  for (const std::string& library : libraries) {
    const Types::Name_Id name = Namet::Lookup_Or_Enter_Name_From_String(library);
    Osint::File_Attributes attributes{};
    Osint::Text_Buffer text = Osint::Read_Library_Info_File(name, attributes, false);
    if (!text)
      continue;
    const ALI::ALI_Id a = ALI::Scan_ALI_Or_None(name, text, "X", true);
    if (a == ALI::No_ALI_Id)
      continue;
    const std::string dir = library.substr(0, library.rfind('/') + 1);
    for (ALI::Unit_Id u = ALI::ALIs[a].First_Unit; u <= ALI::ALIs[a].Last_Unit; ++u) {
      const Types::Name_Id source = ALI::Unit[u].Source_File;
      if (!Namet::Is_Valid_Name(source) || source == Types::Error_Name)
        continue;
      const std::string name = Text(source);
      Strings candidates;
      if (OS::Is_Regular_File(dir + name))
        candidates.push_back(dir + name);
      if (const Types::Name_Id found = Osint::Locate_Source_File(source); found != Types::No_Name)
        candidates.push_back(Text(found));
      bool same =
          candidates.empty() && std::string_view(name).substr(name.rfind('/') + 1) == exe_simple;
      for (const std::string& candidate : candidates)
        same |= OS::Same_File(Output_File_Name, candidate);
      if (same)
        Fatal("executable name \"" + Output_File_Name + "\" matches source file name \"" + name +
              "\"");
    }
  }
}

// --- The binder file's list

enum class Library_Kind { None, Static, Shared };

// The first of "/dir/libNAME.a" along Libpath; empty when none exists.
std::string Find_Archive(const std::string& file) {
  std::size_t start = 0;
  while (start <= Libpath.size()) {
    std::size_t end = Libpath.find(':', start);
    if (end == std::string::npos)
      end = Libpath.size();
    std::string dir = Libpath.substr(start, end - start);
    if (!dir.empty()) {
      if (dir.back() != '/')
        dir += '/';
      if (OS::Is_Regular_File(dir + file))
        return dir + file;
    }
    start = end + 1;
  }
  return {};
}

// The shared run-time library at ARCHIVE needs its directory (and the installation's
// library directory) on the run path.
void Add_Run_Path(const std::string& archive) {
  const std::string dir = archive.substr(0, archive.rfind('/') + 1);
  std::string libkob;
  if (const std::size_t k = archive.find("kob-lib"); k != std::string::npos)
    libkob = archive.substr(0, k);
  else if (const std::size_t l = archive.find("/lib/"); l != std::string::npos)
    libkob = archive.substr(0, l + 4);
  std::string addition = dir;
  if (!libkob.empty())
    addition += ":" + libkob;
  for (auto it = Linker_Options.rbegin(); it != Linker_Options.rend(); ++it) {
    if (it->size() > Run_Path_Switch.size() && it->starts_with(Run_Path_Switch)) {
      *it += ":" + addition;
      return;
    }
  }
  Linker_Options.push_back(std::string(Run_Path_Switch) + addition);
}

bool Is_Runtime_Library_Line(std::string_view line) {
  if (line == "-lvoletask" || line == "-lvole")
    return true;
  for (const char* library : {"voletask", "vole"}) {
    const std::string shared = Osint::Shared_Lib_Switch(library);
    const std::size_t n = std::min(shared.size(), line.size());
    if (line.substr(0, n) == std::string_view(shared).substr(0, n))
      return true;
  }
  return false;
}

void Write_Response_File(const Strings& objects) {
  const Tempdir::Temp_File temp = Tempdir::Create_Temp_File();
  if (temp.FD == OS::Invalid_FD)
    Osint::Exit_With_Code(Osint::E_Fatal);
  Response_File_Name = Text(temp.Name);
  if (Response_File_Name.size() < sizeof Response_File_Path) {
    std::memcpy(Response_File_Path, Response_File_Name.c_str(), Response_File_Name.size() + 1);
    Response_File_Made = 1;
  }
  for (const std::string& object : objects) {
    const std::string line = Escape_Response_Entry(object) + "\n";
    if (OS::Write(temp.FD, line.data(), line.size()) != static_cast<long>(line.size())) {
      OS::Close(temp.FD);
      Fatal("Error generating response file: disk full");
    }
    Response_File_Objects.push_back(object);
  }
  if (!OS::Close(temp.FD))
    Fatal("Error generating response file: disk full");
  Linker_Objects.push_back(std::string(Response_File_Option) + Response_File_Name);
}

void Process_Binder_File(const std::string& binder_body, const std::string& binder_object) {
  const OS::File_Descriptor fd = OS::Open_Read(binder_body);
  if (fd == OS::Invalid_FD)
    Fatal("Failed to open binder output");
  std::string contents;
  char buffer[65536];
  long count;
  while ((count = OS::Read(fd, buffer, sizeof buffer)) > 0)
    contents.append(buffer, static_cast<std::size_t>(count));
  OS::Close(fd);
  Binder_List list;
  if (count < 0 || !Read_Binder_List(contents, list))
    Fatal("Error reading binder output");

  Refuse_Source_Overwrite(list.Objects);
  // The binder file's own object holds the elaboration code and the program's entry; the
  // binder does not list it, so it is put in front of the objects it lists.
  Linker_Objects.push_back(binder_object);
  if (Object_List_File_Required || list.Byte_Count > Link_Max)
    Write_Response_File(list.Objects);
  else
    Linker_Objects.insert(Linker_Objects.end(), list.Objects.begin(), list.Objects.end());

  Library_Kind kind = Library_Kind::None;
  bool after_xlinker = false;
  for (const std::string& line : list.Options) {
    if (after_xlinker) {
      Linker_Options.push_back(line);
      after_xlinker = false;
      continue;
    }
    if (line == "-Xlinker") {
      Linker_Options.push_back(line);
      after_xlinker = true;
    } else if (line == "-static") {
      kind = Library_Kind::Static;
    } else if (line == "-shared") {
      kind = Library_Kind::Shared;
    } else if (line.size() > 2 && line.starts_with("-L")) {
      if (!Libpath.empty())
        Libpath += ':';
      Libpath += line.substr(2);
      Linker_Options.push_back(line);
    } else if (Is_Runtime_Library_Line(line)) {
      std::string name = line.substr(2);
      if (name.ends_with("16"))
        name.resize(name.size() >= 3 ? name.size() - 3 : 0);
      const std::string archive = Find_Archive("lib" + name + ".a");
      if (archive.empty()) {
        Linker_Options.push_back(line);
      } else if (kind == Library_Kind::Static) {
        Linker_Options.push_back(archive);
      } else if (kind == Library_Kind::Shared) {
        if (Run_Path_Option)
          Add_Run_Path(archive);
        Linker_Options.push_back(line);
      }
    } else {
      Linker_Options.push_back(line);
    }
  }
  if (kind == Library_Kind::Shared)
    Linker_Options.emplace_back("-shared-libkob");
}

// --- Compile and link

std::string Base_Name_Of_Program(const std::string& path) {
  std::string base = path.substr(path.rfind('/') + 1);
  if (const std::size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0)
    base.resize(dot);
  return base;
}

void Write_Command(const std::string& program, const Strings& arguments) {
  Output::Use_Standard_Output();
  std::string line = program;
  for (const std::string& a : arguments)
    line += " " + a;
  Output::Write_Text_Line(line);
}

// The first stack setting wins; the libkob choice is said once of each kind.
void Clean_Link_Options() {
  Strings kept;
  bool stack_seen = false;
  bool shared_seen = false;
  bool static_seen = false;
  for (std::size_t j = 0; j < Linker_Options.size(); ++j) {
    const std::string& o = Linker_Options[j];
    const bool two_entry = o == "-Xlinker" && j + 1 < Linker_Options.size() &&
                           Linker_Options[j + 1].starts_with("--stack=");
    if (two_entry || o.starts_with("-Xlinker --stack=") || o.starts_with("-Wl,--stack=")) {
      if (!stack_seen) {
        stack_seen = true;
        kept.push_back(o);
        if (two_entry)
          kept.push_back(Linker_Options[j + 1]);
      }
      if (two_entry)
        ++j;
      continue;
    }
    if (o == "-shared-libkob") {
      if (!shared_seen)
        kept.push_back(o);
      shared_seen = true;
      continue;
    }
    if (o == "-static-libkob") {
      if (!static_seen)
        kept.push_back(o);
      static_seen = true;
      continue;
    }
    kept.push_back(o);
  }
  Linker_Options = std::move(kept);
  if (!Linker_Given && !shared_seen && !static_seen)
    Linker_Options.emplace_back(Libkob_Default == 'T' ? "-static-libkob" : "-shared-libkob");
}

void Link() {
  Compiler_Name = Osint::Sibling_Program_Name("kob", "volelink");
  const std::string_view command = CL::Command_Name();
  const std::size_t slash = command.rfind('/');
  Base_Command_Name =
      std::string(slash == std::string_view::npos ? command : command.substr(slash + 1));
  if (slash != std::string_view::npos)
    OS::Prepend_To_Path(OS::Normalize_Pathname(command.substr(0, slash)));
  std::atexit(Delete_Response_File);
  OS::Install_Interrupt_Handler(On_Interrupt);
  OS::Install_Termination_Handler(On_Termination);

  Answer_Version_Or_Help();
  Process_Args();
  if (CL::Argument_Count() == 0) {
    Usage();
    Exit(4);
  }
  if (Verbose_Mode && CL::Argument_Count() == 1) {
    Banner();
    Usage();
    Exit(4);
  }
  Csets::Initialize();
  Namet::Initialize();
  Snames::Initialize();
  Binder_Options_From_ALI.emplace_back("-c");

  if (Ali_File_Name.empty())
    Fatal("no ali file given for link");
  if (!OS::Is_Regular_File(Ali_File_Name))
    Fatal(Ali_File_Name + " not found");

  if (Compile_Bind_File && Standard_Compiler)
    Read_Main_Switches();

  Osint::Add_Default_Search_Dirs();
  try {
    Targparm::Get_Target_Parameters();
  } catch (const Ada::Exceptions::Occurrence& e) {
    // The reader has said what is wrong with the run time.
    if (e.Id != Types::Unrecoverable_Error)
      throw;
    Osint::Exit_With_Code(Osint::E_Fatal);
  }
  for (const char* s : {"-voleA", "-voleWb", "-voleiw"})
    Binder_Options_From_ALI.emplace_back(s);
  if (Sifter_Mode)
    for (const char* s : {"-x", "adascil", "-volecC"})
      Binder_Options_From_ALI.emplace_back(s);

  Compiler_Path = OS::Locate_Exec_On_Path(Compiler_Name);
  if (Compiler_Path.empty())
    Fatal("Couldn't locate " + Compiler_Name);
  if (!Linker_Given)
    Linker_Path = Compiler_Path;

  if (Verbose_Mode) {
    Output::Write_End_Of_Line();
    Banner();
  }

  const Types::Name_Id ali = Namet::Lookup_Or_Enter_Name_From_String(Ali_File_Name);
  const std::string base = Text(Osint::Strip_Suffix_Part(Osint::Strip_Directory_Part(ali)));
  if (Output_File_Name.empty())
    Output_File_Name = Osint::Executable_Name_From_String(base);
  Linker_Options.emplace_back("-o");
  Linker_Options.push_back(Output_File_Name);
  Check_Executable_Name();
  if (Create_Map_File)
    Linker_Options.push_back(std::string(Map_File_Switch) + base + ".map");

  // This host has no limit on file-name lengths, so the binder names are never shortened.
  const std::string binder = "b~" + base;
  const std::string binder_spec = binder + ".ads";
  const std::string binder_body = binder + ".adb";
  const std::string binder_ali = binder + ".ali";
  const std::string binder_object = binder + ".o";

  Process_Binder_File(binder_body, binder_object);

  if (Compile_Bind_File) {
    Strings arguments = Binder_Options_From_ALI;
    arguments.insert(arguments.end(), Binder_Options.begin(), Binder_Options.end());
    arguments.push_back(OS::Normalize_Pathname(binder_body));
    if (Verbose_Mode)
      Write_Command(Base_Name_Of_Program(Compiler_Path), arguments);
    if (OS::Spawn(Compiler_Path, OS::Normalize_Arguments(arguments)) != 0)
      Exit(4);
  }
  if (Sifter_Mode) {
    Delete_Response_File();
    Exit(0);
  }

  Clean_Link_Options();
  Strings arguments = Linker_Objects;
  arguments.insert(arguments.end(), Linker_Options.begin(), Linker_Options.end());
  arguments.insert(arguments.end(), Kob_Linker_Options.begin(), Kob_Linker_Options.end());
  if (Verbose_Mode)
    Write_Command(Linker_Path, arguments);
  if (Very_Verbose_Mode && !Response_File_Name.empty()) {
    Output::Write_End_Of_Line();
    Output::Write_Text_Line("Response file (" + Response_File_Name + ") content : ");
    for (const std::string& object : Response_File_Objects)
      Output::Write_Text_Line(object);
    Output::Write_End_Of_Line();
  }
  const int status = OS::Spawn(Linker_Path, OS::Normalize_Arguments(arguments));
  Delete_Response_File();
  if (status != 0)
    Fatal("error when calling " + Linker_Path);
  if (!Debug_Flag_Present)
    for (const std::string* f : {&binder_ali, &binder_spec, &binder_body, &binder_object})
      OS::Delete_File(*f);
  Exit(0);
}

// An unexpected failure is reported as ours, status 4.
void Main() {
  try {
    Link();
  } catch (const Ada::Exceptions::Occurrence& e) {
    if (e.Id == Types::Terminate_Program)
      throw;
    Output::Use_Standard_Error();
    Output::Write_Text_Line(Ada::Exceptions::Exception_Information(e));
    Output::Write_Text_Line("INTERNAL ERROR. Please report");
    Exit(4);
  } catch (const std::exception& e) {
    Output::Use_Standard_Error();
    Output::Write_Text_Line(e.what());
    Output::Write_Text_Line("INTERNAL ERROR. Please report");
    Exit(4);
  }
}

void Start_Program() {
  Osint::Set_Program(Osint::Unspecified);
}

} // namespace

} // namespace Volelink

int main(int argc, char** argv, char** envp) {
  static constexpr System::Startup::Unit units[] = {
      {Types::Initialize, nullptr}, {Namet::Start, nullptr},
      {Snames::Elaborate, nullptr}, {Stringt::Start, nullptr},
      {Osint::Initialize, nullptr}, {Volelink::Start_Program, nullptr},
      {Fmap::Initialize, nullptr},  {Sinput::Initialize, nullptr},
      {ALI::Initialize, nullptr},   {Tempdir::Initialize, nullptr},
  };
  return System::Startup::Run(argc, argv, envp, units, Volelink::Main);
}
