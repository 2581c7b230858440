// ada-probe: a program that starts exactly like an Ada tool (System::Startup::Run with
// units started in order) and exposes the Ada run-time services to the lit suite tests/ada/.
// With no sub-command it does nothing and exits 0 (the start-up benchmark runs it so).
//   ada-probe elaboration              the order in which the three probe units started
//   ada-probe raise-assert MSG         raises ADA.ASSERTIONS.ASSERTION_ERROR with MSG
//   ada-probe raise NAME [MSG]         raises the registered exception of that full name
//   ada-probe raise-program-error      an explicit Program_Error naming unit and line
//   ada-probe raise-located UNIT LINE [MSG]  Constraint_Error located at UNIT:LINE
//   ada-probe attrs FILE...            the attribute record of each file, one line each
//   ada-probe normalize [--lexical] NAME [DIR]
//   ada-probe locate NAME              the PATH search for an executable
//   ada-probe prepend-path DIR NAME    the PATH search after DIR was put in front of PATH
//   ada-probe split-time FILE          the file's time in UTC: year month day hour min sec
//   ada-probe temp N                   makes N unique temporary files, prints their names
//   ada-probe spawn PROG ARG...        runs and waits: "status N"
//   ada-probe spawn-nowait PROG ARG... starts without waiting: "pid -1" or "started"
//   ada-probe wait-any N PROG ARG...   starts N children, then reports what waiting gives
//   ada-probe spawn-output FILE PROG ARG...  runs with standard output in FILE
//   ada-probe getopt SPEC ARG...       the getopt parser over ARG...
//   ada-probe response [--flat] [--strict] FILE   the arguments of a response file
//   ada-probe file-ops NAME            create, write, append, read back, length, delete
//   ada-probe dirs DIR                 makes DIR, changes into it, prints the current directory
//   ada-probe interrupt                SIGINT to a sleeping child, then to itself with a handler
//   ada-probe env NAME | case-sensitive | cpus | exit N
// The shared units (ada/frontend), through the text output unit:
//   ada-probe output-text TEXT...      each TEXT as one line
//   ada-probe output-edges             trailing blanks and tabs, indented and blank lines
//   ada-probe output-long N            a line of N characters
//   ada-probe output-indentation       indentation after 13 and 14 increases, and 0 - 3
//   ada-probe output-debug             a pending line, then a labelled Boolean debug line
//   ada-probe table-exhaust            grows the name entries until memory runs out
// The file layer's sub-commands are listed in ada_probe_osint.cc, the message store's
// (ada-probe messages ...) in ada_probe_erroutc.cc, the tool messages' (tool-messages) in
// ada_probe_errutil.cc, the library-file ones (scan-ali, binderr, forced-order, unit-name) in
// ada_probe_ali.cc, the naming ones (crunch, file-names, unit-to-file, read-adc) in
// ada_probe_fname.cc, the target
// parameters' (targparm DIR) in ada_probe_targparm.cc, the scanner's (scan, checksum, stale)
// in ada_probe_scan.cc, the shared switch and build-utility ones (switch, make-util) in
// ada_probe_make.cc.
#include "ada/frontend/ali.h"
#include "ada/frontend/erroutc.h"
#include "ada/frontend/erroutc_sarif_emitter.h"
#include "ada/frontend/fmap.h"
#include "ada/frontend/fname_uf.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/sfn_scan.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/snames.h"
#include "ada/frontend/stringt.h"
#include "ada/frontend/tempdir.h"
#include "ada/frontend/tree/atree.h"
#include "ada/frontend/tree/elists.h"
#include "ada/frontend/tree/nlists.h"
#include "ada/frontend/tree/sinfo_utils.h"
#include "ada/frontend/types.h"
#include "ada/make/make_util.h"
#include "ada/rtl/command_line.h"
#include "ada/rtl/exceptions.h"
#include "ada/rtl/getopt.h"
#include "ada/rtl/os_lib.h"
#include "ada/rtl/startup.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace OS = System::OS_Lib;

namespace Probe_Order {

std::string Started;

void Start(const char* unit) {
  if (Started.find(unit) != std::string::npos)
    Standard::Raise_Program_Error("ada_probe.cc", __LINE__);
  Started.append(Started.empty() ? "" : " ").append(unit);
}

} // namespace Probe_Order

// Three units with start-up routines, the first two those of the shared units Types (which
// registers its exceptions) and Namet (which creates the name tables).
namespace Probe_Types {
void Initialize() {
  Probe_Order::Start("types");
  Types::Initialize();
}
} // namespace Probe_Types

namespace Probe_Names {
void Initialize() {
  Probe_Order::Start("names");
  Namet::Start();
}
} // namespace Probe_Names

namespace Probe_Files {
void Initialize() {
  Probe_Order::Start("files");
}
void Finalize() {
  std::fflush(stdout);
}
} // namespace Probe_Files

namespace Ada_Probe_Osint {
bool Command(const std::vector<std::string>& args);
} // namespace Ada_Probe_Osint
namespace Ada_Probe_ALI {
bool Command(const std::vector<std::string>& args);
} // namespace Ada_Probe_ALI

namespace Ada_Probe_Erroutc {
bool Command(const std::vector<std::string>& args);
} // namespace Ada_Probe_Erroutc
namespace Ada_Probe_Errutil {
bool Command(const std::vector<std::string>& args);
} // namespace Ada_Probe_Errutil

namespace Ada_Probe_Fname {
bool Command(const std::vector<std::string>& args);
} // namespace Ada_Probe_Fname

namespace Ada_Probe_Targparm {
bool Command(const std::vector<std::string>& args);
} // namespace Ada_Probe_Targparm
namespace Ada_Probe_Scan {
bool Command(const std::vector<std::string>& args);
} // namespace Ada_Probe_Scan

namespace Ada_Probe_Make {
bool Command(const std::vector<std::string>& args);
} // namespace Ada_Probe_Make

namespace Ada_Probe {

std::vector<std::string> Args;

void Print(const std::string& line) {
  std::printf("%s\n", line.c_str());
}

[[noreturn]] void Usage(const char* what) {
  std::fprintf(stderr, "ada-probe: %s\n", what);
  std::exit(2);
}

OS::Argument_List Tail(std::size_t from) {
  return OS::Argument_List(Args.begin() + static_cast<long>(std::min(from, Args.size())),
                           Args.end());
}

void Attributes(const std::string& name) {
  OS::File_Attributes a;
  const char* n = name.c_str();
  std::string line = name;
  line += " exists=" + std::to_string(OS::File_Exists_Attr(n, a));
  line += " regular=" + std::to_string(OS::Is_Regular_File_Attr(n, a));
  line += " directory=" + std::to_string(OS::Is_Directory_Attr(n, a));
  line += " link=" + std::to_string(OS::Is_Symbolic_Link_Attr(n, a));
  line += " read=" + std::to_string(OS::Is_Readable_File_Attr(n, a));
  line += " write=" + std::to_string(OS::Is_Writable_File_Attr(n, a));
  line += " exec=" + std::to_string(OS::Is_Executable_File_Attr(n, a));
  line += " length=" + std::to_string(OS::File_Length_Attr(n, a));
  Print(line);
}

void On_Interrupt() {
  static constexpr char text[] = "handler ran\n";
  OS::Write(OS::Standout, text, sizeof text - 1);
}

void Interrupt_Command() {
  OS::Install_Interrupt_Handler(On_Interrupt);
  OS::Process_Id child = OS::Non_Blocking_Spawn("/bin/sleep", {"10"});
  OS::Interrupt_Process(child);
  bool success = true;
  OS::Process_Id pid = OS::Wait_Process(success);
  Print(std::string(pid == child ? "child" : "other") + " ended, success " +
        std::to_string(success));
  std::fflush(stdout);
  std::raise(SIGINT);
  Print("after the signal");
}

void File_Ops_Command(const std::string& name) {
  OS::File_Descriptor fd = OS::Create_File(name);
  Print("create " + std::to_string(fd != OS::Invalid_FD) + " write " +
        std::to_string(OS::Write(fd, "abc", 3)) + " close " + std::to_string(OS::Close(fd)));
  fd = OS::Create_File(name); // truncates
  OS::Write(fd, "xy", 2);
  OS::Close(fd);
  fd = OS::Open_Append(name);
  OS::Write(fd, "z\n", 2);
  OS::Close(fd);
  fd = OS::Open_Read(name);
  char buffer[16] = {};
  long count = OS::Read(fd, buffer, sizeof buffer - 1);
  Print("read " + std::to_string(count) + " [" + std::string(buffer, buffer + 2) + "] length " +
        std::to_string(OS::File_Length(fd)));
  OS::Close(fd);
  struct stat info;
  if (::stat(name.c_str(), &info) == 0)
    std::printf("mode %o\n", static_cast<unsigned>(info.st_mode & 07777));
  Print("delete " + std::to_string(OS::Delete_File(name)) + " again " +
        std::to_string(OS::Delete_File(name)) + " open " +
        std::to_string(OS::Open_Read(name) != OS::Invalid_FD));
}

void Getopt_Command() {
  if (Args.size() < 2)
    Usage("getopt SPEC ARG...");
  Vole::Command_Line::Opt_Parser parser(Tail(2));
  try {
    while (char c = parser.Getopt(Args[1])) {
      std::string line = "switch ";
      line += c;
      line += " " + parser.Full_Switch();
      if (!parser.Parameter().empty())
        line += " \"" + parser.Parameter() + "\"";
      Print(line);
    }
  } catch (const Ada::Exceptions::Occurrence& e) {
    if (e.Id == Vole::Command_Line::Invalid_Switch)
      Print("invalid switch -" + parser.Full_Switch());
    else if (e.Id == Vole::Command_Line::Invalid_Parameter)
      Print("missing parameter for -" + parser.Full_Switch());
    else
      throw;
    Ada::Command_Line::Set_Exit_Status(1);
    return;
  }
  for (std::string a = parser.Get_Argument(); !a.empty(); a = parser.Get_Argument())
    Print("argument " + a);
}

void Wait_Any_Command() {
  if (Args.size() < 3)
    Usage("wait-any N PROG ARG...");
  int count = std::atoi(Args[1].c_str());
  std::set<OS::Process_Id> started;
  for (int i = 0; i < count; ++i)
    started.insert(OS::Non_Blocking_Spawn(Args[2], Tail(3)));
  int reported = 0, strangers = 0, successes = 0;
  bool success = false;
  for (OS::Process_Id pid; (pid = OS::Wait_Process(success)) != OS::Invalid_Pid;) {
    if (started.erase(pid))
      ++reported;
    else
      ++strangers;
    successes += success;
  }
  Print("started " + std::to_string(count) + " reported " + std::to_string(reported) + " unknown " +
        std::to_string(strangers) + " successes " + std::to_string(successes));
}

void Output_Edges() {
  using namespace Output;
  Write_String("abc   ");
  Write_End_Of_Line();
  Write_String("abc\t");
  Write_End_Of_Line();
  Increase_Indentation();
  Increase_Indentation();
  Write_Character('x');
  Write_End_Of_Line();
  Write_End_Of_Line();
  Write_String("two\nlines  \n");
}

void Output_Indentation() {
  using namespace Output;
  std::string values;
  for (int i = 1; i <= 14; ++i) {
    Increase_Indentation();
    if (i >= 13)
      values += std::to_string(Current_Indentation()) + " ";
  }
  while (Current_Indentation() != 0)
    Decrease_Indentation();
  Decrease_Indentation();
  values += std::to_string(Current_Indentation());
  while (Current_Indentation() != 0)
    Increase_Indentation();
  Write_Text_Line(values);
}

void Table_Exhaust() {
  Namet::Initialize();
  auto& entries = Namet::Name_Entries;
  try {
    entries.Set_Last(entries.Last() + 500'000'000);
  } catch (const Ada::Exceptions::Occurrence&) {
    Output::Write_String("length ");
    Output::Write_Integer(entries.Length);
    Output::Write_String(" max ");
    Output::Write_Integer(entries.Max);
    Output::Write_String(" last ");
    Output::Write_Integer(entries.Last());
    Output::Write_End_Of_Line();
    throw;
  }
}

bool Frontend_Command(const std::string& command) {
  if (command == "output-text") {
    for (std::size_t i = 1; i < Args.size(); ++i)
      Output::Write_Text_Line(Args[i]);
  } else if (command == "output-edges") {
    Output_Edges();
  } else if (command == "output-long") {
    Output::Write_String(std::string(std::stoul(Args.at(1)), 'x'));
    Output::Write_End_Of_Line();
  } else if (command == "output-indentation") {
    Output_Indentation();
  } else if (command == "output-debug") {
    Output::Write_String("pending ");
    Output::Debug_Write("flag", true);
    Output::Write_Text_Line("after");
  } else if (command == "table-exhaust") {
    Table_Exhaust();
  } else {
    return false;
  }
  return true;
}

void Main() {
  for (int i = 1; i <= Ada::Command_Line::Argument_Count(); ++i)
    Args.emplace_back(Ada::Command_Line::Argument(i));
  if (Args.empty())
    return;
  const std::string& command = Args[0];
  if (Frontend_Command(command) || Ada_Probe_Osint::Command(Args) ||
      Ada_Probe_Erroutc::Command(Args) || Ada_Probe_Errutil::Command(Args) ||
      Ada_Probe_ALI::Command(Args) || Ada_Probe_Fname::Command(Args) ||
      Ada_Probe_Targparm::Command(Args) || Ada_Probe_Scan::Command(Args) ||
      Ada_Probe_Make::Command(Args))
    return;
  std::string first = Args.size() > 1 ? Args[1] : "";
  if (command == "elaboration") {
    Print(Probe_Order::Started + " main");
  } else if (command == "raise-assert") {
    Ada::Assertions::Assert(false, first);
  } else if (command == "raise") {
    Ada::Exceptions::Exception_Id id = Ada::Exceptions::Find_Exception(first);
    if (!id)
      Usage("no such exception");
    Ada::Exceptions::Raise_Exception(id, Args.size() > 2 ? Args[2] : "");
  } else if (command == "raise-program-error") {
    Standard::Raise_Program_Error("ada_probe.cc", 1234);
  } else if (command == "raise-located") {
    if (Args.size() < 3)
      Usage("raise-located UNIT LINE [MSG]");
    Ada::Exceptions::Raise_Exception_At(Standard::Constraint_Error, Args[1].c_str(),
                                        std::atoi(Args[2].c_str()), Args.size() > 3 ? Args[3] : "");
  } else if (command == "attrs") {
    for (std::size_t i = 1; i < Args.size(); ++i)
      Attributes(Args[i]);
  } else if (command == "normalize") {
    bool lexical = first == "--lexical";
    std::size_t at = lexical ? 2 : 1;
    if (Args.size() <= at)
      Usage("normalize [--lexical] NAME [DIR]");
    Print(OS::Normalize_Pathname(Args[at], Args.size() > at + 1 ? Args[at + 1] : "", !lexical));
  } else if (command == "locate") {
    Print("[" + OS::Locate_Exec_On_Path(first) + "]");
  } else if (command == "prepend-path") {
    OS::Prepend_To_Path(first);
    Print("[" + OS::Locate_Exec_On_Path(Args.size() > 2 ? Args[2] : "") + "]");
  } else if (command == "split-time") {
    OS::OS_Time time = OS::File_Time_Stamp(first);
    if (time == OS::Invalid_Time) {
      Print("invalid time");
      return;
    }
    OS::Time_Parts p = OS::GM_Split(time);
    std::printf("%d %d %d %d %d %d\n", p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second);
  } else if (command == "temp") {
    for (int i = 0, n = std::atoi(first.c_str()); i < n; ++i) {
      OS::Temp_File file = OS::Create_Temp_File();
      if (file.FD == OS::Invalid_FD) {
        Print("failed");
        Ada::Command_Line::Set_Exit_Status(1);
        return;
      }
      OS::Write(file.FD, "probe\n", 6);
      OS::Close(file.FD);
      Print(file.Name);
    }
  } else if (command == "spawn") {
    Print("status " + std::to_string(OS::Spawn(first, Tail(2))));
  } else if (command == "spawn-nowait") {
    OS::Process_Id pid = OS::Non_Blocking_Spawn(first, Tail(2));
    if (pid == OS::Invalid_Pid) {
      Print("pid -1");
      return;
    }
    bool success = false;
    OS::Wait_Process(success);
    Print(std::string("started, success ") + (success ? "1" : "0"));
  } else if (command == "wait-any") {
    Wait_Any_Command();
  } else if (command == "spawn-output") {
    if (Args.size() < 3)
      Usage("spawn-output FILE PROG ARG...");
    OS::File_Descriptor fd = OS::Create_File(first);
    int status = OS::Spawn(Args[2], Tail(3), fd);
    OS::Close(fd);
    Print("status " + std::to_string(status));
  } else if (command == "getopt") {
    Getopt_Command();
  } else if (command == "response") {
    bool recursive = true, ignore_missing = true;
    std::size_t at = 1;
    for (; at < Args.size() && Args[at].rfind("--", 0) == 0; ++at) {
      recursive &= Args[at] != "--flat";
      ignore_missing &= Args[at] != "--strict";
    }
    if (at >= Args.size())
      Usage("response [--flat] [--strict] FILE");
    for (const std::string& argument :
         Vole::Command_Line::Response_File_Arguments(Args[at], recursive, ignore_missing))
      Print("[" + argument + "]");
    Print("end");
  } else if (command == "file-ops") {
    File_Ops_Command(first);
  } else if (command == "dirs") {
    OS::Make_Dir(first);
    OS::Change_Dir(first);
    Print(OS::Get_Current_Dir());
  } else if (command == "interrupt") {
    Interrupt_Command();
  } else if (command == "env") {
    Print("[" + OS::Getenv(first) + "]");
  } else if (command == "case-sensitive") {
    Print(OS::File_Names_Case_Sensitive() ? "sensitive" : "insensitive");
  } else if (command == "cpus") {
    Print(std::to_string(OS::Number_Of_CPUs()));
  } else if (command == "exit") {
    Ada::Command_Line::Set_Exit_Status(std::atoi(first.c_str()));
  } else {
    Usage("unknown sub-command");
  }
}

} // namespace Ada_Probe

int main(int argc, char** argv, char** envp) {
  static constexpr System::Startup::Unit units[] = {
      {Probe_Types::Initialize, nullptr},
      {Probe_Names::Initialize, nullptr},
      {Probe_Files::Initialize, Probe_Files::Finalize},
      // The predefined names' tables and the string table, for the scanner's sub-commands.
      {Snames::Elaborate, nullptr},
      {Stringt::Start, nullptr},
      {Osint::Initialize, nullptr},
      {Fmap::Initialize, nullptr},
      {Tempdir::Initialize, nullptr},
      {Sinput::Initialize, nullptr},
      // The syntax-tree tables every tool allocates at start-up and leaves empty.
      {Nlists::Elaborate, nullptr},
      {Atree::Elaborate, nullptr},
      {Elists::Elaborate, nullptr},
      {Sinfo::Utils::Elaborate, nullptr},
      {Erroutc::Start, nullptr},
      {Erroutc::SARIF_Emitter::Start, nullptr},
      {ALI::Initialize, nullptr},
      // The naming tables with their two default patterns; the "vole.adc" exception.
      {Fname::UF::Initialize, nullptr},
      {SFN_Scan::Initialize, nullptr},
      // The main list and the compile queue of the tools that share them.
      {Makeutl::Initialize, nullptr},
  };
  return System::Startup::Run(argc, argv, envp, units, Ada_Probe::Main);
}
