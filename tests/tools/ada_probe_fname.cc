// The naming sub-commands of ada-probe (units Krunch, Fname, Fname.UF, Fname.SF, SFN_Scan):
//   ada-probe crunch [--no-predefined] NAME LEN ...   "NAME LEN => CRUNCHED" for each pair;
//                                  --no-predefined applies to the pairs after it
//   ada-probe file-names FILE...   the file-name tests of each FILE, one line each
//   ada-probe unit-to-file OP...   the naming tables and lookups, operations in order:
//     UNIT%s, UNIT%b               Unit_To_File_Name, "UNIT => FILE"
//     subunit U, missing U         the same as a subunit, or with Allow_Missing
//     no-name, error-name, raw N   the same with No_Name, Error_Name or a name without suffix
//     spec N, body N               Spec_File_Name_For, Body_File_Name_For
//     default U                    Default_File_Name_Text
//     index U, kind F              Unit_Index_Of, Expected_Unit_Kind_Of
//     pattern PAT KIND DOT CASE    Add_Name_Pattern (CASE l, u or m)
//     explicit U F INDEX           Add_Explicit_Name
//     map U F PATH                 a row of the mapping tables
//     mapping-file F               the mapping file F read
//     adc                          Fname.SF.Read_Pragmas_File ("vole.adc")
//     reset, lock                  Initialize_Patterns, Lock_Explicit_Names
//     patterns, explicit-names     the two tables, one row a line
//     syntax-only, unit-index N, crunch-rules-off   Opt and Debug settings
//   ada-probe read-adc FILE...     each FILE read into fresh naming tables ("vole.adc" through
//                                  Read_Pragmas_File itself): "== FILE", the explicit names
//                                  and user patterns recorded, then the message of a syntax
//                                  error with "at position N"
// An exception raised by an operation is printed as "raised NAME: MESSAGE"; the rest go on.
#include "ada_probe_args.h"

#include "ada/frontend/csets.h"
#include "ada/frontend/debug.h"
#include "ada/frontend/fmap.h"
#include "ada/frontend/fname.h"
#include "ada/frontend/fname_sf.h"
#include "ada/frontend/fname_uf.h"
#include "ada/frontend/krunch.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/sfn_scan.h"
#include "ada/rtl/exceptions.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace Ada_Probe_Fname {

namespace {

using Ada_Probe_Args::Args_Type;
using Ada_Probe_Args::Image;
using Ada_Probe_Args::Operand;
using Ada_Probe_Args::Print;
using Ada_Probe_Args::Usage;
using Types::Name_Id;

Name_Id Name(const std::string& text) {
  return Namet::Lookup_Or_Enter_Name_From_String(text);
}

std::string Casing_Image(Casing::Casing_Type c) {
  static const char* const images[] = {"All_Upper_Case", "All_Lower_Case", "Mixed_Case", "Unknown"};
  return images[c];
}

std::string Kind_Image(Fname::UF::Expected_Unit_Kind k) {
  static const char* const images[] = {"Expect_Body", "Expect_Spec", "Unknown"};
  return images[k];
}

void Crunch_Command(const Args_Type& args) {
  bool no_rules = false;
  for (std::size_t at = 1; at < args.size(); ++at) {
    if (args[at] == "--no-predefined") {
      no_rules = true;
      continue;
    }
    const std::string& name = args[at];
    const std::string& max = Operand(args, at);
    std::string buffer = name;
    Types::Nat len = static_cast<Types::Nat>(buffer.size());
    Krunch::Crunch_File_Name(buffer, len, static_cast<Types::Int>(std::stoll(max)), no_rules);
    Print(name + " " + max + " => " + buffer.substr(0, static_cast<std::size_t>(len)));
  }
}

void File_Names_Command(const Args_Type& args) {
  for (std::size_t at = 1; at < args.size(); ++at) {
    Name_Id f = Name(args[at]);
    auto bit = [](bool b) { return b ? std::string("1") : std::string("0"); };
    Print(args[at] + " predefined=" + bit(Fname::Is_Predefined_File(f, false)) + " renamings=" +
          bit(Fname::Is_Predefined_File(f, true)) + " toolset=" + bit(Fname::Is_Toolset_File(f)) +
          " internal=" + bit(Fname::Is_Internal_File(f, true)) +
          " old-renaming=" + bit(Fname::Is_Old_Renaming_File(f)) +
          " kind=" + Kind_Image(Fname::UF::Expected_Unit_Kind_Of(f)));
  }
}

void Print_Patterns() {
  using Fname::UF::SFN_Patterns;
  for (Types::Int r = SFN_Patterns.First; r <= SFN_Patterns.Last(); ++r) {
    const Fname::UF::Name_Pattern_Entry& e = SFN_Patterns[r];
    Print("pattern " + std::to_string(r) + " [" + e.Pattern + "] " + e.Kind + " [" +
          e.Dot_Replacement + "] " + Casing_Image(e.Letter_Case));
  }
}

void Print_Explicit_Names() {
  using Fname::UF::SFN_Table;
  for (Types::Int r = SFN_Table.First; r <= SFN_Table.Last(); ++r)
    Print("explicit " + Image(SFN_Table[r].Named_Unit) + " " + Image(SFN_Table[r].Named_File) +
          " " + std::to_string(SFN_Table[r].Multi_Unit_Index));
}

Casing::Casing_Type Casing_Named(const std::string& c) {
  if (c == "l")
    return Casing::All_Lower_Case;
  if (c == "u")
    return Casing::All_Upper_Case;
  if (c == "m")
    return Casing::Mixed_Case;
  Usage("casing is l, u or m");
}

void Lookup(Name_Id unit, const std::string& label, bool subunit, bool missing) {
  Print(label + " => " + Image(Fname::UF::Unit_To_File_Name(unit, subunit, missing)));
}

void Unit_To_File_Operation(const Args_Type& args, std::size_t& at) {
  namespace UF = Fname::UF;
  const std::string& op = args[at];
  if (op == "subunit" || op == "missing") {
    const std::string& u = Operand(args, at);
    Lookup(Name(u), op + " " + u, op == "subunit", op == "missing");
  } else if (op == "no-name") {
    Lookup(Types::No_Name, op, false, false);
  } else if (op == "error-name") {
    Lookup(Types::Error_Name, op, false, false);
  } else if (op == "spec" || op == "body") {
    const std::string& n = Operand(args, at);
    Name_Id f = op == "spec" ? UF::Spec_File_Name_For(Name(n)) : UF::Body_File_Name_For(Name(n));
    Print(op + " " + n + " => " + Image(f));
  } else if (op == "default") {
    const std::string& u = Operand(args, at);
    Print("default " + u + " => " + UF::Default_File_Name_Text(Name(u)));
  } else if (op == "index") {
    const std::string& u = Operand(args, at);
    Print("index " + u + " => " + std::to_string(UF::Unit_Index_Of(Name(u))));
  } else if (op == "kind") {
    const std::string& f = Operand(args, at);
    Print("kind " + f + " => " + Kind_Image(UF::Expected_Unit_Kind_Of(Name(f))));
  } else if (op == "pattern") {
    const std::string& pattern = Operand(args, at);
    const std::string& kind = Operand(args, at);
    const std::string& dot = Operand(args, at);
    UF::Add_Name_Pattern(pattern, kind.empty() ? ' ' : kind[0], dot,
                         Casing_Named(Operand(args, at)));
  } else if (op == "explicit") {
    Name_Id u = Name(Operand(args, at));
    Name_Id f = Name(Operand(args, at));
    UF::Add_Explicit_Name(u, f, std::atoi(Operand(args, at).c_str()));
  } else if (op == "map") {
    Name_Id u = Name(Operand(args, at));
    Name_Id f = Name(Operand(args, at));
    Fmap::Record_Mapping(u, f, Name(Operand(args, at)));
  } else if (op == "mapping-file") {
    Fmap::Initialize_From_File(Operand(args, at));
  } else if (op == "adc") {
    Fname::SF::Read_Pragmas_File();
  } else if (op == "reset") {
    UF::Initialize_Patterns();
  } else if (op == "lock") {
    UF::Lock_Explicit_Names();
  } else if (op == "patterns") {
    Print_Patterns();
  } else if (op == "explicit-names") {
    Print_Explicit_Names();
  } else if (op == "syntax-only") {
    Opt::Compile_Mode = Opt::Check_Syntax;
  } else if (op == "unit-index") {
    Opt::Main_Unit_Index = std::atoi(Operand(args, at).c_str());
  } else if (op == "crunch-rules-off") {
    Debug::Debug_Flag_4 = true;
  } else if (op == "raw") {
    const std::string& u = Operand(args, at);
    Lookup(Name(u), u, false, false);
  } else if (op.find('%') != std::string::npos) {
    Lookup(Name(op), op, false, false);
  } else {
    Usage("unknown unit-to-file operation " + op);
  }
}

void Unit_To_File_Command(const Args_Type& args) {
  for (std::size_t at = 1; at < args.size(); ++at) {
    try {
      Unit_To_File_Operation(args, at);
    } catch (const Ada::Exceptions::Occurrence& e) {
      Print("raised " + Ada::Exceptions::Exception_Name(e) + ": " + e.Message);
    }
  }
}

void Read_Adc_Command(const Args_Type& args) {
  for (std::size_t at = 1; at < args.size(); ++at) {
    Fname::UF::Initialize_Patterns();
    Print("== " + args[at]);
    std::string error;
    try {
      if (args[at] == "vole.adc")
        Fname::SF::Read_Pragmas_File();
      else
        Fname::SF::Read_Pragmas_File(Namet::Enter_New_Name_From_String(args[at]));
    } catch (const Ada::Exceptions::Occurrence& e) {
      if (e.Id != SFN_Scan::Syntax_Error_In_Vole_Adc)
        throw;
      error = e.Message;
    }
    Print_Explicit_Names();
    using Fname::UF::SFN_Patterns;
    for (Types::Int r = SFN_Patterns.First; r <= SFN_Patterns.Last() - 2; ++r) {
      const Fname::UF::Name_Pattern_Entry& e = SFN_Patterns[r];
      Print(std::string("pattern [") + e.Pattern + "] " + e.Kind + " [" + e.Dot_Replacement + "] " +
            Casing_Image(e.Letter_Case));
    }
    if (!error.empty()) {
      Print(error);
      Print("at position " + std::to_string(SFN_Scan::Error_Position));
    }
  }
}

} // namespace

bool Command(const Args_Type& args) {
  const std::string& command = args[0];
  // The character tables that casing reads, as a tool's set-up makes them.
  Csets::Initialize();
  if (command == "crunch")
    Crunch_Command(args);
  else if (command == "file-names")
    File_Names_Command(args);
  else if (command == "unit-to-file")
    Unit_To_File_Command(args);
  else if (command == "read-adc")
    Read_Adc_Command(args);
  else
    return false;
  return true;
}

} // namespace Ada_Probe_Fname
