// The command dispatcher's run: its own options, the command word, argument files, the
// choice of the program (prefixed sibling, plain name, or a project-aware tool) and the run.
#include "ada/cmd/volecmd.h"

#include "ada/frontend/errid_report.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/version_info.h"
#include "ada/make/make_util.h"
#include "ada/make/switch.h"
#include "ada/make/usage.h"
#include "ada/rtl/command_line.h"
#include "ada/rtl/os_lib.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <vector>

namespace Volecmd {

namespace CL = Ada::Command_Line;
namespace OS = System::OS_Lib;

namespace {

constexpr std::string_view Compile_Switches[] = {"-f", "-u", "-c"};

constexpr Command_Entry Commands[] = {
    {"BIND", "volebind", {}},       {"CHOP", "volechop", {}},
    {"CLEAN", "voleclean", {}},     {"COMPILE", "volemake", Compile_Switches},
    {"CHECK", "volecheck", {}},     {"ELIM", "voleelim", {}},
    {"KRUNCH", "volekr", {}},       {"LINK", "volelink", {}},
    {"LIST", "volels", {}},         {"MAKE", "volemake", {}},
    {"METRIC", "volemetric", {}},   {"NAME", "volename", {}},
    {"PREPROCESS", "voleprep", {}}, {"PRETTY", "volepp", {}},
    {"STACK", "volestack", {}},     {"STUB", "volestub", {}},
    {"TEST", "voletest", {}},
};
static_assert(sizeof(Commands) / sizeof(Commands[0]) == UNDEFINED);

struct Alternate {
  std::string_view Word;
  Command_Type Command;
};
constexpr Alternate Alternates[] = {
    {"COMP", COMPILE}, {"LS", LIST}, {"KR", KRUNCH}, {"PP", PRETTY}, {"PREP", PREPROCESS},
};

constexpr std::string_view Diagnostics_File = "vole_diagnostics.sarif";

// -v: print the command before it runs.
bool Verbose_Mode = false;

std::string Upper_Trimmed(std::string_view word) {
  while (!word.empty() && word.front() == ' ')
    word.remove_prefix(1);
  while (!word.empty() && word.back() == ' ')
    word.remove_suffix(1);
  std::string upper(word);
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// The dispatcher's simple name (no directory).
std::string Own_Simple_Name() {
  Osint::Command_Name_To_Buffer();
  return std::string(Namet::Name_Buffer.View());
}

// The program a command starts: the plain table name for STACK, CHECK and TEST, else the
// companion with the dispatcher's own target prefix and version suffix.
std::string Program_Of(Command_Type command) {
  const std::string_view program = Command_List(command).Unixcmd;
  if (command == STACK || command == CHECK || command == TEST)
    return std::string(program);
  return Osint::Sibling_Program_Name(program, "vole");
}

void Add(Switch_Table& table, std::string_view text) {
  table.Append(Makeutl::Permanent_String(text));
}

// "--target=" and the target prefix of a dispatcher named TARGET-vole.
void Add_Target_Switch() {
  const std::string name = Own_Simple_Name();
  if (name.size() > 5)
    Add(First_Switches, "--target=" + name.substr(0, name.size() - 5));
}

void Write_Bug_Report_Line() {
  Output::Write_Text_Line("Report bugs to " KOB_BUG_REPORT_URL);
}

// The usage, an empty line and the bug-report line, on standard output.
void Usage_With_Bug_Report() {
  Output::Use_Standard_Output();
  Non_VMS_Usage();
  Output::Write_End_Of_Line();
  Write_Bug_Report_Line();
  Output::Use_Standard_Error();
}

void Show_Version() {
  Output::Use_Standard_Output();
  Switch::Show_Version_Banner("VOLE", "1996", Version_Info::Version_String());
  Output::Write_String(Version_Info::Free_Software_Notice());
  Output::Write_End_Of_Line();
  Output::Write_End_Of_Line();
}

// The repository report, written beside the final name and renamed over it, so that a
// failed report leaves what was there and a planted link is replaced, not followed.
void Export_Diagnostics() {
  OS::Temp_File temp = OS::Create_Temp_File();
  if (temp.FD == OS::Invalid_FD)
    Osint::Fail_With_Message("cannot create " + std::string(Diagnostics_File));
  Output::Use_Output_File(temp.FD);
  try {
    Errid::Check_Repository_Consistency();
    Output::Use_Standard_Error();
  } catch (...) {
    Output::Use_Standard_Error();
    OS::Close(temp.FD);
    OS::Delete_File(temp.Name);
    throw;
  }
  OS::Close(temp.FD);
  if (std::rename(temp.Name.c_str(), std::string(Diagnostics_File).c_str()) != 0) {
    OS::Delete_File(temp.Name);
    Osint::Fail_With_Message("cannot create " + std::string(Diagnostics_File));
  }
  Output::Use_Standard_Output();
  Output::Write_Text_Line("vole diagnostic information exported to " +
                          std::string(Diagnostics_File));
  Output::Use_Standard_Error();
}

// The environment the started tool reads to know how the dispatcher was called.
void Export_Command_Line() {
  Namet::Name_Buffer.Length = 0;
  Namet::Add_Str_To_Name_Buffer(CL::Command_Name());
  for (int j = 1; j <= CL::Argument_Count(); ++j) {
    Namet::Add_Char_To_Name_Buffer(' ');
    Namet::Add_Str_To_Name_Buffer(CL::Argument(j));
  }
  OS::Setenv("VOLE_DRIVER_COMMAND_LINE", Namet::Name_Buffer.View());
}

// A dispatcher started by a path finds its sibling tools in its own directory first.
void Extend_Path() {
  const std::string_view command = CL::Command_Name();
  const std::size_t slash = command.rfind('/');
  if (slash == std::string_view::npos)
    return;
  OS::Prepend_To_Path(OS::Normalize_Pathname(command.substr(0, slash == 0 ? 1 : slash)));
}

bool Project_File_Given() {
  for (Types::Int j = 1; j <= Last_Switches.Last(); ++j)
    if (Last_Switches[j]->starts_with("-P"))
      return true;
  return false;
}

// The program to run for the command; a project-aware tool replaces it when -P is given
// and that tool is installed.
std::string Choose_Program(Command_Type command) {
  if (command == CHECK || command == TEST) {
    Add_Target_Switch();
    return Program_Of(command);
  }
  std::string program = Program_Of(command);
  if (!Project_File_Given())
    return program;
  auto take_if_found = [&](std::string_view tool, std::string_view first) {
    if (OS::Locate_Exec_On_Path(tool).empty())
      return false;
    program = tool;
    if (!first.empty())
      Add(First_Switches, first);
    Add_Target_Switch();
    return true;
  };
  switch (command) {
  case LIST:
    take_if_found("tarnls", "");
    break;
  case NAME:
    take_if_found("tarnname", "");
    break;
  case CLEAN:
    take_if_found("tarnclean", "");
    break;
  case BIND:
    if (!take_if_found("tarnbuild", "-b"))
      Osint::Fail_With_Message(
          "'vole bind -P' is no longer supported; use 'tarnbuild -b' instead.");
    break;
  case LINK:
    if (!take_if_found("tarnbuild", "-l"))
      Osint::Fail_With_Message(
          "'vole Link -P' is no longer supported; use 'tarnbuild -l' instead.");
    break;
  case COMPILE:
  case MAKE:
    take_if_found("tarnbuild", "");
    break;
  default:
    break;
  }
  return program;
}

// Runs the chosen program with both switch tables and takes over its exit status.
void Spawn_Program(const std::string& program, Command_Type command) {
  const std::string path = OS::Locate_Exec_On_Path(program);
  if (path.empty()) {
    Output::Write_Text_Line("could not locate " + program);
    Ada::Exceptions::Raise_Exception(Error_Exit);
  }
  for (std::string_view sw : Command_List(command).Unixsws)
    Add(First_Switches, sw);
  OS::Argument_List arguments;
  for (Types::Int j = 1; j <= First_Switches.Last(); ++j)
    arguments.push_back(*First_Switches[j]);
  for (Types::Int j = 1; j <= Last_Switches.Last(); ++j)
    arguments.push_back(*Last_Switches[j]);
  if (Verbose_Mode) {
    Output::Write_String(path);
    for (const std::string& argument : arguments) {
      Output::Write_Character(' ');
      Output::Write_String(argument);
    }
    Output::Write_End_Of_Line();
  }
  const int status = OS::Spawn(path, OS::Normalize_Arguments(arguments));
  // A tool that could not run or was killed has no status of its own: the run failed.
  CL::Set_Exit_Status(status < 0 ? 1 : status);
}

void Dispatch() {
  Export_Command_Line();
  Extend_Path();
  const int count = CL::Argument_Count();
  for (int j = 1; j <= count; ++j) {
    if (CL::Argument(j) == "--version") {
      Show_Version();
      return;
    }
    if (CL::Argument(j) == "--help") {
      Usage_With_Bug_Report();
      return;
    }
  }
  int next = 1;
  for (; next <= count; ++next) {
    const std::string_view argument = CL::Argument(next);
    if (argument == "-v") {
      Verbose_Mode = true;
    } else if (argument == "-dn") {
      Opt::Keep_Temporary_Files = true; // shared with the tools; nothing here keeps files
    } else if (argument == "--help-ada") {
      Output::Use_Standard_Output();
      Usage::Write_Compiler_Usage();
      Output::Use_Standard_Error();
      return;
    } else if (argument == "--diagnostics") {
      Export_Diagnostics();
      return;
    } else {
      break;
    }
  }
  if (next > count) {
    Usage_With_Bug_Report();
    return;
  }
  const std::string_view word = CL::Argument(next);
  const std::optional<Command_Type> command = Find_Command(word);
  if (!command) {
    Output::Use_Standard_Output();
    Non_VMS_Usage();
    Output::Use_Standard_Error();
    Osint::Fail_With_Message("unknown command: " + std::string(word));
  }
  for (int j = next + 1; j <= count; ++j) {
    const std::string_view argument = CL::Argument(j);
    if (argument.starts_with("@"))
      Read_Argument_File(std::string(argument.substr(1)));
    else if (!argument.empty())
      Add(Last_Switches, argument);
  }
  const std::string program = Choose_Program(*command);
  Spawn_Program(program, *command);
}

} // namespace

const Command_Entry& Command_List(Command_Type command) {
  return Commands[command];
}

std::optional<Command_Type> Find_Command(std::string_view word) {
  const std::string upper = Upper_Trimmed(word);
  for (std::size_t j = 0; j < UNDEFINED; ++j)
    if (Commands[j].Cname == upper)
      return static_cast<Command_Type>(j);
  for (const Alternate& alternate : Alternates)
    if (alternate.Word == upper)
      return alternate.Command;
  return std::nullopt;
}

void Read_Argument_File(const std::string& name) {
  std::ifstream file;
  if (!OS::Is_Directory(name))
    file.open(name);
  if (!file.is_open()) {
    Output::Write_Text_Line("Cannot open argument file \"" + name + "\"");
    Ada::Exceptions::Raise_Exception(Error_Exit);
  }
  std::string line;
  while (std::getline(file, line)) {
    for (std::size_t at = 0; at < line.size(); at += Argument_Piece_Length)
      Add(Last_Switches, std::string_view(line).substr(at, Argument_Piece_Length));
  }
}

void Non_VMS_Usage() {
  Switch::Show_Version_Banner("VOLE", "1996", Version_Info::Version_String());
  Output::Write_End_Of_Line();
  Output::Write_Text_Line("To list Ada build switches use --help-ada");
  Output::Write_End_Of_Line();
  Output::Write_Text_Line("List of available commands");
  Output::Write_End_Of_Line();
  for (std::size_t j = 0; j < UNDEFINED; ++j) {
    const Command_Entry& entry = Commands[j];
    Output::Write_String("vole ");
    for (char c : entry.Cname)
      Output::Write_Character(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    while (Output::Current_Column() < 25)
      Output::Write_Character(' ');
    Output::Write_String(Program_Of(static_cast<Command_Type>(j)));
    for (std::string_view sw : entry.Unixsws) {
      Output::Write_Character(' ');
      Output::Write_String(sw);
    }
    Output::Write_End_Of_Line();
  }
  Output::Write_End_Of_Line();
}

void Main() {
  Output::Use_Standard_Error();
  First_Switches.Init();
  Last_Switches.Init();
  try {
    Dispatch();
  } catch (const Ada::Exceptions::Occurrence& occurrence) {
    if (occurrence.Id != Error_Exit)
      throw;
    CL::Set_Exit_Status(1);
  }
}

} // namespace Volecmd
