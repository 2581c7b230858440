// The sub-commands of ada-probe for the units every Ada tool shares beside the build driver:
//   ada-probe switch OP...     Switch and Version_Info, each operation in turn:
//     natural S FROM C | positive S FROM C   the number at FROM (0-based) of switch S, for
//                                             letter C: "= VALUE next PTR", or the failure
//     bad S                    Switch.Bad_Switch
//     banner TOOL YEAR VERSION Switch.Show_Version_Banner
//     notice                   the free-software notice written in one call, an end of line
//                              and an empty line, as every tool writes it after the banner
//     help-lines               Switch.Show_Version_And_Help_Lines
//     version                  Version_Info.Version_String
//   ada-probe make-util OP...  Makeutl, each operation in turn:
//     dq | df | verbose LEVEL | silent | src DIR     debug flags q and f, Opt.Verbose with the
//                              level, Opt.Silent_Exit, a source search directory
//     add FILE INDEX | take | reset | reset-force | clear-marks   the compile queue
//     main NAME | unit-index N | next             the main list; next prints every remaining
//                              main, then what comes after the last
//     notify NAME|- MESSAGE    Makeutl.Notify (- for No_Name)
//     verbose-message LEVEL NAME TEXT | verbose-message-2 LEVEL NAME TEXT NAME2 TEXT2
//     end-run success|fatal MESSAGE | fail MESSAGE  Makeutl.End_Run, Makeutl.Fail_And_Exit
//     install-prefix           Makeutl.Install_Prefix_Of_Program, between brackets
#include "ada/frontend/debug.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/version_info.h"
#include "ada/make/make_util.h"
#include "ada/make/switch.h"
#include "tests/tools/ada_probe_args.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace Ada_Probe_Make {

namespace {

using Ada_Probe_Args::Args_Type;
using Ada_Probe_Args::Operand;
using Ada_Probe_Args::Print;
using Ada_Probe_Args::Usage;

Types::Int Number(const std::string& text) {
  return std::atoi(text.c_str());
}

void Switch_Operations(const Args_Type& args) {
  for (std::size_t at = 1; at < args.size(); ++at) {
    const std::string& op = args[at];
    if (op == "natural" || op == "positive") {
      const std::string s = Operand(args, at);
      Types::Int ptr = Number(Operand(args, at));
      const std::string& letter = Operand(args, at);
      const Types::Int max = static_cast<Types::Int>(s.size()) - 1;
      Types::Nat value = op == "natural" ? Switch::Scan_Natural(s, max, ptr, letter[0])
                                         : Switch::Scan_Positive(s, max, ptr, letter[0]);
      Print(op + " " + s + " = " + std::to_string(value) + " next " + std::to_string(ptr));
    } else if (op == "bad") {
      Switch::Bad_Switch(Operand(args, at));
    } else if (op == "banner") {
      const std::string tool = Operand(args, at);
      const std::string year = Operand(args, at);
      Switch::Show_Version_Banner(tool, year, Operand(args, at));
    } else if (op == "notice") {
      Output::Write_String(Version_Info::Free_Software_Notice());
      Output::Write_End_Of_Line();
      Output::Write_End_Of_Line();
    } else if (op == "help-lines") {
      Switch::Show_Version_And_Help_Lines();
    } else if (op == "version") {
      Print(Version_Info::Version_String());
    } else {
      Usage("unknown switch operation " + op);
    }
  }
}

std::string Source_Image(const Makeutl::Queue::Source_Info& source) {
  return Ada_Probe_Args::Image(source.File) + " " + std::to_string(source.Index);
}

void Make_Util_Operations(const Args_Type& args) {
  Makeutl::Queue::Reset(false);
  for (std::size_t at = 1; at < args.size(); ++at) {
    const std::string& op = args[at];
    if (op == "dq") {
      Debug::Set_Flag('q');
    } else if (op == "df") {
      Debug::Set_Flag('f');
    } else if (op == "verbose") {
      Opt::Verbose = true;
      Opt::Verbose_Level = static_cast<Opt::Verbosity_Level_Type>(Number(Operand(args, at)));
    } else if (op == "silent") {
      Opt::Silent_Exit = true;
    } else if (op == "src") {
      Osint::Add_Source_Search_Dir(Operand(args, at));
    } else if (op == "add") {
      const std::string file = Operand(args, at);
      const Types::Int index = Number(Operand(args, at));
      bool added = Makeutl::Queue::Add({Makeutl::Enter_Name(file), Types::No_Name, index});
      Print("add " + file + " " + std::to_string(index) + (added ? " = added" : " = refused"));
    } else if (op == "take") {
      Makeutl::Queue::Source_Info source;
      bool found = Makeutl::Queue::Take_Next(source);
      Print("take = " + (found ? Source_Image(source) : std::string("none")) +
            (Makeutl::Queue::Is_Done() ? " (done)" : ""));
    } else if (op == "reset") {
      Makeutl::Queue::Reset(false);
    } else if (op == "reset-force") {
      Makeutl::Queue::Reset(true);
    } else if (op == "clear-marks") {
      Makeutl::Queue::Clear_Marks();
    } else if (op == "main") {
      Makeutl::Mains::Register(Operand(args, at));
    } else if (op == "unit-index") {
      Makeutl::Mains::Set_Unit_Index(Number(Operand(args, at)));
    } else if (op == "next") {
      for (std::string name; !(name = Makeutl::Mains::Next_Name()).empty();)
        Print("main " + name);
      Makeutl::Main_Entry after = Makeutl::Mains::Next_Entry();
      Print("after the last: [" + Makeutl::Mains::Next_Name() + "] " +
            Ada_Probe_Args::Image(after.File) + " " + std::to_string(after.Index));
      Makeutl::Mains::Rewind();
    } else if (op == "notify") {
      const std::string name = Operand(args, at);
      Makeutl::Notify(name == "-" ? Types::No_Name : Makeutl::Enter_Name(name), Operand(args, at));
    } else if (op == "verbose-message" || op == "verbose-message-2") {
      const Types::Int level = Number(Operand(args, at));
      const Types::Name_Id name = Makeutl::Enter_Name(Operand(args, at));
      const std::string text = Operand(args, at);
      Types::Name_Id name_2 = Types::No_Name;
      std::string text_2;
      if (op == "verbose-message-2") {
        name_2 = Makeutl::Enter_Name(Operand(args, at));
        text_2 = Operand(args, at);
      }
      Makeutl::Verbose_Message(name, text, name_2, text_2, "  ", level);
    } else if (op == "end-run") {
      const std::string kind = Operand(args, at);
      Makeutl::End_Run(kind == "success" ? Osint::E_Success : Osint::E_Fatal, Operand(args, at));
    } else if (op == "fail") {
      Makeutl::Fail_And_Exit(Operand(args, at), true);
    } else if (op == "install-prefix") {
      Print("[" + Makeutl::Install_Prefix_Of_Program() + "]");
    } else {
      Usage("unknown make-util operation " + op);
    }
  }
}

} // namespace

bool Command(const Args_Type& args) {
  if (args[0] == "switch")
    Switch_Operations(args);
  else if (args[0] == "make-util")
    Make_Util_Operations(args);
  else
    return false;
  return true;
}

} // namespace Ada_Probe_Make
