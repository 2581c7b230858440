// The tool messages' sub-command of ada-probe (unit Errutil), and the repository report of
// unit Errid:
//   ada-probe repository-report FILE [ALTERATION]   (below)
//   ada-probe tool-messages FIXTURE
// posts the messages of a fixture file with Errutil as the preprocessor does and finalises
// them. The fixture has one operation per line ('#' starts a comment line):
//   source NAME            loads NAME (relative to the fixture's directory) and records its
//                          lines; the first one loaded is the main source file
//   main X                 Main_Source_File := X
//   option WORD [N]        full-list, verbose, brief, suppress, treat-as-error, maximum N
//   name TEXT | string TEXT  the name or string insertion value of the next post
//   post X:LINE:COL TEMPLATE  Errutil.Post_Tool_Message at that place of source entry X
//   finalize KIND          Errutil.Finalize with KIND ("input", "definition", "project")
//   counts                 the error and warning counts on standard output
// Errutil.Initialize runs after the options and before the first post.
#include "ada/frontend/csets.h"
#include "ada/frontend/errid_report.h"
#include "ada/frontend/errout.h"
#include "ada/frontend/errutil.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/snames.h"
#include "ada/frontend/stringt.h"
#include "tests/tools/ada_probe_args.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

namespace Ada_Probe_Errutil {

namespace {

using Ada_Probe_Args::Args_Type;
using Ada_Probe_Args::Print;
using Ada_Probe_Args::Usage;
using Types::Source_Ptr;

Source_Ptr Place(const std::string& text) {
  int x = 0, line = 0, col = 0;
  if (std::sscanf(text.c_str(), "%d:%d:%d", &x, &line, &col) != 3 || x < 1 ||
      x > Sinput::Last_Source_File() || line < 1 || line > Sinput::Last_Source_Line(x) || col < 1)
    Usage("a place is X:LINE:COL of a loaded source, not " + text);
  return Sinput::Line_Start_Of_Line(line, x) + col - 1;
}

void Run_Fixture(const std::string& fixture) {
  std::ifstream in(fixture);
  if (!in)
    Usage("cannot read " + fixture);
  const std::size_t slash = fixture.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : fixture.substr(0, slash + 1);
  // The set-up of a tool that posts messages with names and strings.
  Snames::Elaborate();
  Stringt::Start();
  Namet::Initialize();
  Snames::Initialize();
  Csets::Initialize();
  Stringt::Initialize();
  bool initialized = false;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#')
      continue;
    const std::size_t blank = line.find(' ');
    const std::string op = line.substr(0, blank);
    const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (op == "source") {
      Ada_Probe_Args::Load_Source(!rest.empty() && rest[0] == '/' ? rest : dir + rest);
    } else if (op == "main") {
      Sinput::Main_Source_File = std::atoi(rest.c_str());
    } else if (op == "option") {
      if (rest == "full-list")
        Opt::Full_List = true;
      else if (rest == "verbose")
        Opt::Verbose = true;
      else if (rest == "brief")
        Opt::Brief_Messages = true;
      else if (rest == "suppress")
        Opt::Warning_Handling = Opt::Suppress;
      else if (rest == "treat-as-error")
        Opt::Warning_Handling = Opt::Treat_As_Error;
      else if (rest.rfind("maximum ", 0) == 0)
        Opt::Error_Limit = std::atoi(rest.c_str() + 8);
      else
        Usage("unknown option " + rest);
    } else if (op == "name") {
      Errout::Msg_Insert_Name[1] = Namet::Lookup_Or_Enter_Name_From_String(rest);
    } else if (op == "string") {
      const std::size_t n = std::min<std::size_t>(rest.size(), Errout::Msg_Insert_String_Max);
      std::memcpy(Errout::Msg_Insert_String, rest.data(), n);
      Errout::Msg_Insert_String_Length = static_cast<Types::Int>(n);
    } else if (op == "post") {
      if (!initialized) {
        Errutil::Initialize();
        initialized = true;
      }
      const std::size_t gap = rest.find(' ');
      if (gap == std::string::npos)
        Usage("post X:LINE:COL TEMPLATE");
      Errutil::Post_Tool_Message(rest.substr(gap + 1), Place(rest.substr(0, gap)));
    } else if (op == "finalize") {
      Errutil::Finalize(rest);
    } else if (op == "counts") {
      Print("errors " + std::to_string(Erroutc::Total_Error_Count) + " warnings " +
            std::to_string(Erroutc::Warning_Count));
    } else {
      Usage("unknown fixture operation " + op);
    }
  }
}

// The repository report as the command dispatcher writes it: FILE removed and created anew,
// the output pointed at it for the check and the report, then back to standard output. An
// ALTERATION breaks the tables as a faulty build would: "vole0007-no-switch" (VOLE0007 names
// no switch) or "volewk-no-diagnostics" (VOLEWK lists none).
void Repository_Report(const std::string& file, const std::string& alteration) {
  auto diagnostics = Errid::Diagnostic_Repository;
  auto switches = Errid::Switch_Repository;
  if (alteration == "vole0007-no-switch")
    diagnostics[Errid::VOLE0007].Switch = Errid::No_Switch_Id;
  else if (alteration == "volewk-no-diagnostics")
    switches[Errid::VOLEWK].Diagnostics = {};
  else if (!alteration.empty())
    Usage("unknown alteration " + alteration);
  ::unlink(file.c_str());
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0)
    Usage("cannot create " + file);
  Output::Use_Output_File(fd);
  Errid::Check_Repository_Consistency(diagnostics, switches);
  Output::Use_Standard_Output();
  ::close(fd);
  Print("vole diagnostic information exported to " + file);
}

} // namespace

// Runs the sub-command when it is one of these; false otherwise.
bool Command(const Args_Type& args) {
  if (args[0] == "tool-messages") {
    if (args.size() != 2)
      Usage("tool-messages FIXTURE");
    Run_Fixture(args[1]);
    return true;
  }
  if (args[0] == "repository-report") {
    if (args.size() < 2 || args.size() > 3)
      Usage("repository-report FILE [ALTERATION]");
    Repository_Report(args[1], args.size() == 3 ? args[2] : "");
    return true;
  }
  return false;
}

} // namespace Ada_Probe_Errutil
