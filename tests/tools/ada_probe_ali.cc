// The library-file sub-commands of ada-probe (units ALI, Binderr and Butil):
//   ada-probe scan-ali ARG...      reads library files as the build driver does: the tables
//                                  are reset first, then each FILE is read whole by the file
//                                  layer and scanned; the rows it added are dumped. Options
//                                  apply to the files after them:
//     --raise --tolerate --direct  Raise_On_Error, Tolerate_Errors, Directly_Scanned
//     --skip=KEYS                  Skipped_Keys (default "X")
//     --trace                      the debug flag u (one line per unit read)
//     --reset                      ALI.Reset_ALI_Tables now
//     --lasts                      the Last of every table now
//     --settings                   the partition settings and cumulative values now
//   ada-probe binderr ARG...       binder messages: settings (--limit=N, --warnings=suppress|
//                                  error|normal, --verbose, --brief, --no-info-prefix,
//                                  --name=, --file1=, --file2=, --unit1=, --unit2=, --nat1=,
//                                  --nat2=), then msg=TEMPLATE, info=TEMPLATE, finalize
//   ada-probe forced-order FILE [--past-end]   the units of a forced elaboration-order file
//   ada-probe unit-name NAME...    Butil.Write_Unit_Name of each, with the buffer length after
#include "ada_probe_args.h"

#include "ada/frontend/ali.h"
#include "ada/frontend/binderr.h"
#include "ada/frontend/butil.h"
#include "ada/frontend/debug.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/rtl/command_line.h"
#include "ada/rtl/exceptions.h"
#include "ada/rtl/os_lib.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace Ada_Probe_ALI {

namespace {

using Ada_Probe_Args::Args_Type;
using Ada_Probe_Args::Print;

Types::Name_Id Name(const std::string& s) {
  return Namet::Lookup_Or_Enter_Name_From_String(s);
}

bool Option(const std::string& arg, const char* prefix, std::string& value) {
  std::string p(prefix);
  if (arg.compare(0, p.size(), p) != 0)
    return false;
  value = arg.substr(p.size());
  return true;
}

void Lasts() {
  Print("Lasts ALIs=" + std::to_string(ALI::ALIs.Last()) + " Unit=" +
        std::to_string(ALI::Unit.Last()) + " Withs=" + std::to_string(ALI::Withs.Last()) +
        " Args=" + std::to_string(ALI::Args.Last()) + " Sdep=" + std::to_string(ALI::Sdep.Last()) +
        " Linker_Options=" + std::to_string(ALI::Linker_Options.Last()) + " Notes=" +
        std::to_string(ALI::Notes.Last()) + " No_Deps=" + std::to_string(ALI::No_Deps.Last()) +
        " Invocation_Constructs=" + std::to_string(ALI::Invocation_Constructs.Last()) +
        " Invocation_Relation=" + std::to_string(ALI::Invocation_Relation.Last()) +
        " Invocation_Signatures=" + std::to_string(ALI::Invocation_Signatures.Last()) +
        " Cuda_Kernels=" + std::to_string(ALI::Cuda_Kernels.Last()) + " Interrupt_States=" +
        std::to_string(ALI::Interrupt_States.Last()) + " Priority_Specific_Dispatching=" +
        std::to_string(ALI::Priority_Specific_Dispatching.Last()));
}

void Scan_Command(const Args_Type& args) {
  bool raise = false, tolerate = false, direct = false;
  std::string skip = "X", value;
  ALI::Reset_ALI_Tables();
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--raise") {
      raise = true;
    } else if (arg == "--tolerate") {
      tolerate = true;
    } else if (arg == "--direct") {
      direct = true;
    } else if (Option(arg, "--skip=", value)) {
      skip = value;
    } else if (arg == "--trace") {
      Debug::Debug_Flag_U = true;
    } else if (arg == "--reset") {
      ALI::Reset_ALI_Tables();
    } else if (arg == "--lasts") {
      Lasts();
    } else if (arg == "--settings") {
      ALI::Dump_Settings();
    } else {
      System::OS_Lib::File_Attributes attributes;
      Osint::Text_Buffer text = Osint::Read_Library_Info_File(Name(arg), attributes, true);
      ALI::Table_Marks marks = ALI::Mark_Tables();
      try {
        ALI::ALI_Id id = ALI::Scan_ALI(Name(arg), text, raise, skip, tolerate, direct);
        Print("scanned " + arg + " = " + std::to_string(id));
      } catch (const Ada::Exceptions::Occurrence& e) {
        if (e.Id != ALI::Bad_ALI_Format)
          throw;
        Print("raised " + Ada::Exceptions::Exception_Name(e) + " reading " + arg);
      }
      ALI::Dump_Rows_Since(marks);
    }
  }
}

void Binderr_Command(const Args_Type& args) {
  std::string value;
  Binderr::Initialize_Binderr();
  try {
    for (std::size_t i = 1; i < args.size(); ++i) {
      const std::string& arg = args[i];
      if (Option(arg, "--limit=", value)) {
        Opt::Error_Limit = std::atoi(value.c_str());
      } else if (Option(arg, "--warnings=", value)) {
        Opt::Warning_Handling = value == "suppress" ? Opt::Suppress
                                : value == "error"  ? Opt::Treat_As_Error
                                                    : Opt::Normal;
      } else if (arg == "--verbose") {
        Opt::Verbose = true;
      } else if (arg == "--brief") {
        Opt::Brief_Messages = true;
      } else if (arg == "--no-info-prefix") {
        Binderr::Info_Prefix_Suppressed = true;
      } else if (Option(arg, "--name=", value)) {
        Binderr::Msg_Insert_Name = Name(value);
      } else if (Option(arg, "--file1=", value)) {
        Binderr::Msg_Insert_File_1 = Name(value);
      } else if (Option(arg, "--file2=", value)) {
        Binderr::Msg_Insert_File_2 = Name(value);
      } else if (Option(arg, "--unit1=", value)) {
        Binderr::Msg_Insert_Unit_1 = Name(value);
      } else if (Option(arg, "--unit2=", value)) {
        Binderr::Msg_Insert_Unit_2 = Name(value);
      } else if (Option(arg, "--nat1=", value)) {
        Binderr::Msg_Insert_Nat_1 = std::atoi(value.c_str());
      } else if (Option(arg, "--nat2=", value)) {
        Binderr::Msg_Insert_Nat_2 = std::atoi(value.c_str());
      } else if (Option(arg, "msg=", value)) {
        Binderr::Post_Binder_Message(value);
      } else if (Option(arg, "info=", value)) {
        Binderr::Post_Binder_Info(value);
      } else if (arg == "finalize") {
        Binderr::Finalize_Binderr();
      } else {
        Ada_Probe_Args::Usage("binderr: unknown argument " + arg);
      }
    }
  } catch (const Ada::Exceptions::Occurrence& e) {
    if (e.Id != Types::Unrecoverable_Error)
      throw;
    Print("raised " + Ada::Exceptions::Exception_Name(e));
  }
  Print("errors " + std::to_string(Binderr::Errors_Detected) + " warnings " +
        std::to_string(Binderr::Warnings_Detected));
}

void Forced_Order_Command(const Args_Type& args) {
  if (args.size() > 1)
    Opt::Forced_Order_File = args[1];
  Butil::Forced_Units_Iterator iter = Butil::Iterate_Forced_Units();
  while (Butil::Has_Next(iter)) {
    Types::Name_Id unit;
    Types::Int line;
    Butil::Next(iter, unit, line);
    Print("line " + std::to_string(line) + ": " + Namet::Name_As_String(unit));
  }
  Print("no more units");
  if (args.size() > 2 && args[2] == "--past-end") {
    try {
      Types::Name_Id unit;
      Types::Int line;
      Butil::Next(iter, unit, line);
    } catch (const Ada::Exceptions::Occurrence& e) {
      Print("raised " + Ada::Exceptions::Exception_Name(e));
    }
  }
}

void Unit_Name_Command(const Args_Type& args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    Output::Write_Character('[');
    Butil::Write_Unit_Name(Name(args[i]));
    Output::Write_String("] length ");
    Output::Write_Integer(Namet::Name_Buffer.Length);
    Output::Write_End_Of_Line();
  }
}

} // namespace

// Runs the sub-command when it is one of the library-file ones; false otherwise.
bool Command(const Args_Type& args) {
  const std::string& command = args[0];
  if (command == "scan-ali")
    Scan_Command(args);
  else if (command == "binderr")
    Binderr_Command(args);
  else if (command == "forced-order")
    Forced_Order_Command(args);
  else if (command == "unit-name")
    Unit_Name_Command(args);
  else
    return false;
  return true;
}

} // namespace Ada_Probe_ALI
