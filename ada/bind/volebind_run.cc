// One bind: the order of its steps, the switches that change them and how the run ends.
#include "ada/bind/bcheck.h"
#include "ada/bind/bind_opt.h"
#include "ada/bind/binder_files.h"
#include "ada/bind/binder_usage.h"
#include "ada/bind/bindgen.h"
#include "ada/bind/elab_order.h"
#include "ada/bind/switch_b.h"
#include "ada/bind/volebind.h"
#include "ada/frontend/ali.h"
#include "ada/frontend/ali_util.h"
#include "ada/frontend/binderr.h"
#include "ada/frontend/csets.h"
#include "ada/frontend/debug.h"
#include "ada/frontend/fmap.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/restrict.h"
#include "ada/frontend/snames.h"
#include "ada/frontend/targparm.h"
#include "ada/frontend/uintp.h"
#include "ada/frontend/version_info.h"
#include "ada/make/switch.h"
#include "ada/rtl/command_line.h"
#include "ada/rtl/exceptions.h"
#include "ada/rtl/getopt.h"

#include <string>
#include <vector>

namespace Volebind {

namespace {

using ALI::ALIs;

// The run-time kind this platform links by default: 'T', a static library.
constexpr char Default_Runtime_Kind = 'T';

// The restrictions -r never proposes.
bool Listable(Restrict::Restriction_Kind r) {
  using namespace Restrict;
  // A restriction missing from this list falls to the default branch and can be proposed, so one
  // that -r must leave out has to be named here.
  switch (r) {
  case No_Anonymous_Allocators:
  case No_Exception_Propagation:
  case No_Exceptions:
  case No_Implicit_Conditionals:
  case No_Implicit_Dynamic_Code:
  case No_Recursion:
  case No_Reentrancy:
  case No_Standard_Allocators_After_Elaboration:
  case No_Task_Hierarchy_Implicit:
  case No_Implementation_Restrictions:
  case No_Implicit_Loops:
  case Prism_05:
  case No_Specification_Of_Aspect:
  case No_Use_Of_Attribute:
  case No_Use_Of_Pragma:
  case Max_Entry_Queue_Length:
  case Max_Storage_At_Blocking:
    return false;
  default:
    return true;
  }
}

// The arguments of the command line in order, response files expanded (nested ones in turn,
// a missing one giving nothing); a lone "@" and empty arguments are dropped. A response file
// that names itself ends the run.
std::vector<std::string> Expanded_Arguments() {
  std::vector<std::string> result;
  for (int n = 1; n <= Ada::Command_Line::Argument_Count(); ++n) {
    const std::string_view arg = Ada::Command_Line::Argument(n);
    if (arg.empty() || arg == "@")
      continue;
    if (arg[0] != '@') {
      result.emplace_back(arg);
      continue;
    }
    // The arguments of a response file go in at the place where it was named: "a @f b", with f
    // holding x and y, gives a, x, y, b. The order matters because Scan_Argument takes the
    // argument after -o as a file name. Any occurrence other than Response_File_Error is passed
    // on.
    try {
      for (std::string& a :
           Vole::Command_Line::Response_File_Arguments(std::string(arg.substr(1)), true, true))
        result.push_back(std::move(a));
    } catch (const Ada::Exceptions::Occurrence& o) {
      if (o.Id != Vole::Command_Line::Response_File_Error)
        throw;
      Osint::Fail_With_Message(o.Message);
    }
  }
  return result;
}

void Echo_Argument(std::string_view arg) {
  Output::Write_Character(' ');
  Output::Write_String(arg);
}

// Looks at the raw command line, before response files are expanded, so either word inside a
// response file is not answered here. The whole line is searched first and version is tested
// first, so "--help --version" gives the version.
void Answer_Version_Or_Help() {
  bool version = false, help = false;
  for (int n = 1; n <= Ada::Command_Line::Argument_Count(); ++n) {
    version |= Ada::Command_Line::Argument(n) == "--version";
    help |= Ada::Command_Line::Argument(n) == "--help";
  }
  if (version)
    Switch::Show_Version_And_Exit("VOLEBIND", "1992");
  if (help)
    Switch::Show_Help_And_Exit(Binder_Usage::Display);
}

// Reads and scans one library file; a missing one is fatal.
ALI::ALI_Id Read_Library_File(Types::Name_Id file, bool directly_scanned) {
  Osint::Text_Buffer text = Osint::Find_And_Read_Library_Info(file, true);
  // The last parameter is true for files named on the command line and false for the run-time file
  // that Bind adds itself.
  return ALI::Scan_ALI(file, text, false, "X", Debug::Debug_Flag_I, directly_scanned);
}

void Add_Artificial_ALI(std::string_view file_name) {
  Read_Library_File(Namet::Lookup_Or_Enter_Name_From_String(file_name), false);
}

// Replaces the cumulative restrictions with those of the target, so Run calls it only after
// Get_Target_Parameters. Entries not copied in the loop keep their No_Restrictions values.
void Cumulative_From_Target() {
  const Restrict::Restriction_State& t = Targparm::Target_Restrictions;
  ALI::Restrictions_Info& c = ALI::Cumulative_Restrictions;
  c = ALI::No_Restrictions;
  for (int r = 0; r < Restrict::Not_A_Restriction_Id; ++r) {
    c.Set[r] = t.Set[r];
    c.Violated[r] = t.Violated[r];
    if (r >= 90) {
      c.Value[r] = t.Value[r];
      c.Count[r] = t.Count[r];
      // The two records use different names: Uncounted in the target's becomes Unknown here, which
      // List_Possible_Restrictions tests before it trusts a count.
      c.Unknown[r] = t.Uncounted[r];
    }
  }
}

// Entry 1 is the first library file of the command line, so this may be called only after Bind's
// reading loop. A Main_CPU of -1 means that no CPU was given.
bool Main_Has_CPU() {
  return ALIs[1].Main_CPU != -1;
}

// Works from what the library files recorded, so it needs the whole closure read. Bind calls it
// before it looks at the error count, so the list appears even when the checks have failed.
void List_Possible_Restrictions() {
  const ALI::Restrictions_Info& c = ALI::Cumulative_Restrictions;
  bool header = false;
  for (int r = 0; r < Restrict::Not_A_Restriction_Id; ++r) {
    const auto kind = static_cast<Restrict::Restriction_Kind>(r);
    if (!Listable(kind))
      continue;
    const bool valued = r >= Restrict::First_Parameter_Restriction;
    bool propose;
    if (!valued) {
      propose = !c.Violated[r] && !c.Set[r];
      // Without a CPU on the main unit, Bind reports an error when this restriction is set, so it
      // is not proposed then.
      if (kind == Restrict::No_Tasks_Unassigned_To_CPU)
        propose = propose && Main_Has_CPU();
    } else if (c.Violated[r] && c.Unknown[r]) {
      // A violated restriction whose count is unknown offers no number to print as its bound.
      propose = false;
    } else {
      // A restriction already set is proposed again only when a tighter bound would hold: value 5
      // with count 3 proposes "=> 3", while value 3 with count 3 proposes nothing.
      propose = !c.Set[r] || c.Value[r] > c.Count[r];
    }
    if (!propose)
      continue;
    // The header waits for the first proposal, so nothing is printed when there is none.
    if (!header) {
      Output::Write_End_Of_Line();
      Output::Write_Text_Line(
          "--  The following additional restrictions may be applied to this partition:");
      header = true;
    }
    Output::Write_String("pragma Restrictions (");
    Output::Write_String(Mixed_Case(Restrict::Restriction_Image(kind)));
    if (valued) {
      Output::Write_String(" => ");
      Output::Write_Integer(c.Count[r]);
    }
    Output::Write_Text_Line(");");
  }
}

// Steps from the first library file to the binder file; Unrecoverable_Error ends them.
void Bind(Types::Name_Id& first_main_ali) {
  Binderr::Initialize_Binderr();
  ALI::Reset_ALI_Tables();
  ALI::Util::Reset_Source_Table();
  if (Opt::Verbose)
    Output::Write_End_Of_Line();

  while (Binder_Files::More_Library_Files()) {
    const Types::Name_Id file = Binder_Files::Next_Library_File();
    if (first_main_ali == Types::No_Name)
      first_main_ali = file;
    if (Opt::Verbose) {
      Output::Write_String(Opt::Check_Only ? "Checking: " : "Binding: ");
      Namet::Write_Name(file);
      Output::Write_End_Of_Line();
    }
    Read_Library_File(file, true);
  }

  // Must come before the choice of the artificial library file below: with No_Run_Time_Mode set,
  // that choice becomes system.ali instead of s-stalib.ali.
  if (Opt::No_Run_Time_Mode) {
    Targparm::Suppress_Standard_Library = true;
    Opt::Configurable_Run_Time_Mode = true;
  }
  // Only the files named on the command line are in the table at this point, so the files added
  // below keep the flag they were read with.
  for (ALI::ALI_Id a = 1; a <= ALIs.Last(); ++a)
    ALIs[a].SAL_Interface = false;

  // Added after the named files so that ALIs[1] remains the first of them; the main program and
  // CPU tests rely on that index.
  Add_Artificial_ALI(Targparm::Suppress_Standard_Library ? "system.ali" : "s-stalib.ali");

  // The bound is taken once, so entries that Read_Withed_ALIs appends are not visited by this
  // loop; following their own dependences is left to that call.
  const ALI::ALI_Id present = ALIs.Last();
  for (ALI::ALI_Id a = 1; a <= present; ++a)
    ALI::Util::Read_Withed_ALIs(a);
  // Tested after the closure is read, so withed files count too. The raise leaves Bind at once;
  // Run catches it, still finalizes the messages and takes the exit status from the counters.
  if (ALI::No_Object_Specified) {
    Binderr::Post_Binder_Message("no object specified");
    Ada::Exceptions::Raise_Exception(Types::Unrecoverable_Error);
  }
  if (ALI::Voleprove_Mode_Specified) {
    Binderr::Post_Binder_Message("one or more files compiled in Voleprove mode");
    Ada::Exceptions::Raise_Exception(Types::Unrecoverable_Error);
  }

  if (Opt::List_ALI_Files) {
    // Without a file name the list goes to the current output; the restore below runs in both
    // cases.
    if (Opt::ALI_List_File_Name)
      Binder_Files::Redirect_To_List_File(*Opt::ALI_List_File_Name);
    for (ALI::ALI_Id a = 1; a <= ALIs.Last(); ++a) {
      Namet::Write_Name(Osint::Locate_Library_File(ALIs[a].ALI_File_Name));
      Output::Write_End_Of_Line();
    }
    Binder_Files::Restore_Standard_Output();
  }

  ALI::Util::Fill_Source_Table_All_ALIs();

  if (Opt::Generate_Ada_Main) {
    Binder_Files::Set_Current_File_Index(1);
    if (ALIs[1].Main_Program == ALI::None && !Opt::No_Main_Program) {
      std::string unit = Namet::Name_As_String(ALI::Unit[ALIs[1].First_Unit].Unit_Name);
      // Cuts the two-character suffix off the unit name, so 8 characters become 6. The test on the
      // size is needed because size() - 2 is unsigned and would wrap to a huge length for a
      // shorter name.
      unit.resize(unit.size() >= 2 ? unit.size() - 2 : 0);
      Namet::Write_Name(ALIs[1].Source_File);
      Output::Write_String(":1: ");
      Output::Write_String(Mixed_Case(unit));
      Output::Write_Text_Line(" cannot be used as a main program");
      // The message went straight to the output and not through Binderr, so the error is counted
      // by hand. Without this the elaboration order and the binder file would still be produced.
      ++Binderr::Errors_Detected;
    }
  }

  if (!Opt::Sifter_Mode) {
    if (ALI::Cumulative_Restrictions.Set[Restrict::No_Tasks_Unassigned_To_CPU] && !Main_Has_CPU())
      Binderr::Post_Binder_Message("No_Tasks_Unassigned_To_CPU restriction requires CPU aspect "
                                   "to be specified for main procedure");
    Binder_Checks::Check_Subunit_Names();
    Binder_Checks::Check_Library_Versions();
    Binder_Checks::Check_Time_Stamps();
    Binder_Checks::Check_Configuration();
  }

  if (Opt::Report_Restrictions)
    List_Possible_Restrictions();

  // The count is tested twice because computing the order can itself add errors. With Check_Only
  // the order is still computed, so its errors are found, and only the writing is left out.
  if (Binderr::Errors_Detected == 0) {
    Elaboration_Order order;
    Compute_Elaboration_Order(order);
    if (Binderr::Errors_Detected == 0 && !Opt::Check_Only)
      Write_Binder_File(State.Binder_File_Name, order);
  }
}

} // namespace

// The flag upper looks at the previous character only: any character other than an underscore
// clears it, so "a.b_c" gives "A.b_C". Only ASCII letters change.
std::string Mixed_Case(std::string_view name) {
  std::string result(name);
  bool upper = true;
  for (char& c : result) {
    if (upper && c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (!upper && c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    upper = c == '_';
  }
  return result;
}

void Scan_Argument(std::string_view argv) {
  // Given but not yet seen means that this argument is the name after -o. This test precedes the
  // one for empty arguments so that an empty name is refused, not skipped; a leading '-' is
  // refused too, so "-o -v" does not name a file "-v".
  if (Opt::Output_Name_Given && !State.Binder_File_Name_Seen) {
    State.Binder_File_Name_Seen = true;
    if (argv.empty() || argv[0] == '-')
      Osint::Fail_With_Message("output File_Name missing after -o");
    State.Binder_File_Name = std::string(argv);
    return;
  }
  if (argv.empty())
    return;
  // A lone "-" counts as a file name, not as a switch.
  if (argv.size() < 2 || argv[0] != '-') {
    // Five characters require at least one in front of the suffix: "a.ali" is taken as it is,
    // while ".ali" alone becomes ".ali.ali".
    if (argv.size() >= 5 && argv.ends_with(".ali"))
      Osint::Add_Main_File(argv, 0);
    else
      Osint::Add_Main_File(std::string(argv) + ".ali", 0);
    return;
  }

  // Must be tested before the "-I" prefix, which would otherwise add a directory named "-" to both
  // search lists.
  if (argv == "-I-") {
    Opt::Search_Primary_Dir = false;
  } else if (argv.starts_with("-I")) {
    Osint::Add_Source_Search_Dir(argv.substr(2));
    Osint::Add_Library_Search_Dir(argv.substr(2));
  } else if (argv.starts_with("-L") && argv.size() > 2) {
    // "-Lada" gives adainit, adafinal and adamain. Clearing Generate_Ada_Main also skips the main
    // program test in Bind and satisfies the condition that Run puts on -a.
    const std::string prefix(argv.substr(2));
    Opt::Library_Build = true;
    Opt::Init_Routine_Name = prefix + "init";
    Opt::Final_Routine_Name = prefix + "final";
    Opt::Main_Routine_Name = prefix + "main";
    Opt::Generate_Ada_Main = false;
  } else if (argv == "-L") {
    Osint::Fail_With_Message(
        "Prefix of initialization and finalization procedure names missing in -L");
  } else if (argv.starts_with("-S") && argv.size() == 4) {
    // Letters are folded first, so "-Sin" is the same as "-SIN". Besides the four names, any two
    // hexadecimal digits pass: "-S0f" stores '0' and 'F', while "-Szz" is refused.
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    const std::string pair{fold(argv[2]), fold(argv[3])};
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    if (pair != "EV" && pair != "IN" && pair != "LO" && pair != "HI" &&
        !(hex(pair[0]) && hex(pair[1])))
      Switch::Bad_Switch(argv);
    Opt::Scalars_Init_Mode = {pair[0], pair[1]};
  } else if (argv.starts_with("-aI") && argv.size() >= 3) {
    Osint::Add_Source_Search_Dir(argv.substr(3));
  } else if (argv.starts_with("-aO") && argv.size() >= 3) {
    Osint::Add_Library_Search_Dir(argv.substr(3));
  } else if (argv == "-nostdlib") {
    Opt::No_Default_Library_Dirs = true;
  } else if (argv == "-nostdinc") {
    Opt::No_Default_Source_Dirs = true;
  } else if (argv == "-static") {
    Opt::Shared_Runtime = false;
  } else if (argv == "-shared") {
    Opt::Shared_Runtime = true;
  } else if (argv.starts_with("-F=") && argv.size() > 3) {
    if (State.Mapping_File_Name)
      Osint::Fail_With_Message("cannot specify several mapping files");
    State.Mapping_File_Name = std::string(argv.substr(3));
  } else if (argv == "-minimal") {
    // Only a printed line: it is not counted as a warning, so the exit status does not change, and
    // the switch still takes effect.
    Output::Write_Text_Line("volebind: -minimal not expected to be used on native platforms");
    Opt::Minimal_Binder = true;
  } else if (argv.starts_with("-M") && argv.size() > 2) {
    Output::Write_Text_Line("volebind: -M not expected to be used on native platforms");
    Opt::Alternate_Main_Given = true;
    Opt::Alternate_Main_Name = std::string(argv.substr(2));
  } else if (argv == "-xdr") {
    Opt::Use_XDR_Streams = true;
  } else {
    // Also receives forms that just miss the tests above, such as "-F=" without a name or "-S"
    // with a single letter.
    Switch::B::Scan_Binder_Switch(argv);
  }
}

void Run() {
  // Set before the arguments are scanned so that -static and -shared override it; the last of them
  // wins.
  Opt::Shared_Runtime = Default_Runtime_Kind == 'H';
  Csets::Initialize();
  Uintp::Initialize();
  Namet::Initialize();
  Snames::Initialize();

  Answer_Version_Or_Help();
  const std::vector<std::string> args = Expanded_Arguments();
  for (const std::string& arg : args)
    Scan_Argument(arg);

  // Echoed only after scanning, since the verbose switch may stand anywhere; the list shows the
  // contents of response files, not their names.
  if (Opt::Verbose) {
    Output::Write_String(Ada::Command_Line::Command_Name());
    for (const std::string& arg : args)
      Echo_Argument(arg);
    Output::Write_End_Of_Line();
  }

  // Checked after the last argument because -n or -L may follow -a.
  if (Opt::Auto_Elab_Init && Opt::Generate_Ada_Main)
    Osint::Fail_With_Message("switch -a must be used in conjunction with -n or -Lxxx");

  if (Opt::Output_Name_Given && !State.Binder_File_Name_Seen)
    Osint::Fail_With_Message("output file name missing after -o");
  if (Opt::Help_Requested)
    Binder_Usage::Display();
  // An empty default name is not tested. The length test refuses a bare ".adb".
  if (State.Binder_File_Name_Seen &&
      (State.Binder_File_Name.size() < 5 || !State.Binder_File_Name.ends_with(".adb")))
    Osint::Fail_With_Message("output file name should have .adb extension");

  // Comes after the scan, so directories given by switches are entered before the default ones and
  // -nostdlib and -nostdinc are already recorded.
  Osint::Add_Default_Search_Dirs();
  // A run time that cannot be read has been reported; the bind cannot start without it.
  try {
    Targparm::Get_Target_Parameters();
  } catch (const Ada::Exceptions::Occurrence& o) {
    if (o.Id != Types::Unrecoverable_Error)
      throw;
    Osint::Exit_With_Code(Osint::E_Fatal);
  }
  Cumulative_From_Target();
  if (Targparm::Configurable_Run_Time)
    Opt::Configurable_Run_Time_Mode = true;

  if (Opt::Verbose) {
    Output::Write_End_Of_Line();
    Switch::Show_Version_Banner("VOLEBIND", "1995", Version_Info::Version_String());
  }

  // The raw argument count decides the text: a bare command shows the full usage, while a line
  // with switches only gets the short hint. Both end with the fatal status.
  if (!Binder_Files::More_Library_Files()) {
    if (Ada::Command_Line::Argument_Count() == 0)
      Binder_Usage::Display();
    else
      Output::Write_Text_Line("try \"volebind --help\" for more information.");
    Osint::Exit_With_Code(Osint::E_Fatal);
  }

  // Loaded before Bind starts to look up library files.
  if (State.Mapping_File_Name)
    Fmap::Initialize_From_File(*State.Mapping_File_Name);

  Types::Name_Id first_main_ali = Types::No_Name;
  try {
    Bind(first_main_ali);
  } catch (const Ada::Exceptions::Occurrence& o) {
    // This occurrence is the normal way to cut a bind short, so the run goes on to the closing
    // steps; any other one is passed on.
    if (o.Id != Types::Unrecoverable_Error)
      throw;
  }

  Binderr::Finalize_Binderr();
  Namet::Finalize();

  // Errors take precedence over warnings; with neither, Run returns to its caller.
  if (Binderr::Errors_Detected != 0)
    Osint::Exit_With_Code(Osint::E_Errors);
  if (Binderr::Warnings_Detected != 0)
    Osint::Exit_With_Code(Osint::E_Warnings);
}

} // namespace Volebind
