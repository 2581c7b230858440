// The build driver's run: its initialisation (help, version, the hand-off of project builds,
// the command line, the phases and the checks of switch combinations) and the per-main loop
// with its final report.
#include "ada/frontend/ali.h"
#include "ada/frontend/csets.h"
#include "ada/frontend/debug.h"
#include "ada/frontend/fmap.h"
#include "ada/frontend/fname_sf.h"
#include "ada/frontend/fname_uf.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/snames.h"
#include "ada/frontend/stringt.h"
#include "ada/frontend/targparm.h"
#include "ada/frontend/tempdir.h"
#include "ada/frontend/uintp.h"
#include "ada/frontend/version_info.h"
#include "ada/make/make.h"
#include "ada/make/make_util.h"
#include "ada/make/switch.h"
#include "ada/rtl/command_line.h"
#include "ada/rtl/exceptions.h"
#include "ada/rtl/os_lib.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Make {

namespace {

namespace CL = Ada::Command_Line;
namespace OS = System::OS_Lib;

[[noreturn]] void Fail(std::string_view message) {
  Makeutl::Fail_And_Exit(message, true);
}

std::vector<std::string> Arguments() {
  std::vector<std::string> args;
  for (int j = 1; j <= CL::Argument_Count(); ++j)
    args.emplace_back(CL::Argument(j));
  return args;
}

// Puts the driver's own directory first in PATH, so that Locate_Exec_On_Path meets the programs
// installed beside it before others. It must run ahead of those lookups.
void Extend_Path() {
  const char* old = std::getenv("PATH");
  const std::string rest = old ? old : "";
  const std::string prefix = Makeutl::Install_Prefix_Of_Program();
  std::string dir;
  if (!prefix.empty()) {
    dir = prefix + "bin";
  } else {
    const std::string_view command = CL::Command_Name();
    const size_t slash = command.rfind('/');
    // Started by a bare name and without an install prefix, the program knows no directory to add,
    // so PATH stays as it is.
    if (slash == std::string_view::npos)
      return;
    dir = OS::Normalize_Pathname(command.substr(0, slash + 1));
  }
  setenv("PATH", (dir + ":" + rest).c_str(), 1);
}

// Both flags are gathered before either is answered, so --version goes first whatever the order of
// the arguments.
void Answer_Version_Or_Help(const std::vector<std::string>& args) {
  bool version = false, help = false;
  for (const std::string& a : args) {
    version |= a == "--version";
    help |= a == "--help";
  }
  if (version)
    Switch::Show_Version_And_Exit("VOLEMAKE", "1995");
  if (help)
    Switch::Show_Help_And_Exit(Usage);
}

// The running program's simple name, without a final ".exe".
std::string Simple_Program_Name() {
  Osint::Command_Name_To_Buffer();
  return Namet::Buffer_To_String(Namet::Name_Buffer);
}

// A copy named TARGET-volemake (or volemake) gives -P builds to tarnbuild.
void Hand_Off_Project_Builds(const std::vector<std::string>& args) {
  const std::string name = Simple_Program_Name();
  if (name.size() <= 7 || !name.ends_with("volemake"))
    return;
  // A -P after -cargs, -bargs or -largs belongs to that section's program and does not count;
  // -margs makes the following ones count again.
  bool own_section = true, project = false;
  for (const std::string& a : args) {
    if (a == "-cargs" || a == "-bargs" || a == "-largs")
      own_section = false;
    else if (a == "-margs")
      own_section = true;
    else if (own_section && a.size() >= 2 && a.starts_with("-P"))
      project = true;
  }
  if (!project)
    return;
  const std::string tarnbuild = OS::Locate_Exec_On_Path("tarnbuild");
  if (tarnbuild.empty())
    Makeutl::Fail_And_Exit(
        "project files are no longer supported by volemake; use tarnbuild instead");
  OS::Argument_List call;
  // Nine is the length of "-volemake": "arm-volemake" has 12 characters, so its first three give
  // "--target=arm". A plain "volemake" has eight and passes no target.
  if (name.size() > 9)
    call.push_back("--target=" + name.substr(0, name.size() - 9));
  call.insert(call.end(), args.begin(), args.end());
  // The driver ends here without scanning the arguments itself; any nonzero status of tarnbuild
  // becomes 5.
  std::exit(OS::Spawn(tarnbuild, call) == 0 ? 0 : 5);
}

// The run time that matches the -m switches, as the compiler driver names it.
void Find_Multilib_Runtime(const std::vector<std::string>& args) {
  if (M_Switch_Count <= 0 || Runtime_Name)
    return;
  OS::Argument_List call;
  for (const std::string& a : args)
    if (a.size() >= 3 && a.starts_with("-m") && a != "-margs" && a != "-mieee")
      call.push_back(a);
  // The filter above follows Count_M_Switch, with "-margs" left out because Scan_Argument takes it
  // as a section switch. A different number means that the two rules have drifted apart.
  if (static_cast<Int>(call.size()) != M_Switch_Count)
    Standard::Raise_Program_Error("make.adb", 6543);
  call.push_back("-print-multi-directory");
  const std::string driver = OS::Locate_Exec_On_Path(Kob_Program);
  if (driver.empty())
    return;
  const Tempdir::Temp_File temp = Tempdir::Create_Temp_File();
  if (temp.FD == OS::Invalid_FD)
    return;
  const std::string temp_name = Namet::Name_As_String(temp.Name);
  // The output goes to the temporary file, which is closed and then opened again to be read from
  // its start.
  const int status = OS::Spawn(driver, call, temp.FD, false);
  OS::Close(temp.FD);
  std::string text;
  if (status == 0) {
    const OS::File_Descriptor in = OS::Open_Read(temp_name);
    if (in != OS::Invalid_FD) {
      char buffer[1000];
      const long n = OS::Read(in, buffer, sizeof buffer);
      if (n > 0)
        text.assign(buffer, static_cast<size_t>(n));
      OS::Close(in);
    }
  }
  // Deleted before the text is judged, so that the return below leaves no file behind.
  OS::Delete_File(temp_name);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  // "." is the driver's answer for its default directory. That and an empty text, as after a
  // failed run, leave the run time unchanged.
  if (text.empty() || text == ".")
    return;
  // The command line may have ended inside a section, where --RTS would go to one program's table;
  // -margs leaves it first. The text "32" then gives "--RTS=32".
  Scan_Argument("-margs");
  Scan_Argument("--RTS=" + text);
}

// -D, -i and --subdirs each choose the place of the objects, so two of them together are refused.
// A --subdirs directory is created if needed, then treated as if -D had named it.
void Check_Object_Directory() {
  if (Object_Directory) {
    if (Opt::In_Place)
      Fail("-i and -D cannot be used simultaneously");
    if (Subdirectory)
      Fail("--subdirs and -D cannot be used simultaneously");
    return;
  }
  if (!Subdirectory)
    return;
  if (Opt::In_Place)
    Fail("--subdirs and -i cannot be used simultaneously");
  if (!OS::Is_Directory(*Subdirectory)) {
    std::error_code error;
    // Makes missing parent directories too. The form with an error code does not throw for a file
    // system error, so the failure ends in a plain message.
    std::filesystem::create_directories(*Subdirectory, error);
    if (error)
      Fail("unable to create object directory " + *Subdirectory);
  }
  // Object_Dir_Seen is still false, so this flag makes Scan_Argument take the directory as the
  // value of -D. A pending -o would take it instead, but Initialize_Build has refused that case
  // before.
  Opt::Object_Dir_Given = true;
  Scan_Argument(*Subdirectory);
}

} // namespace

// The order matters: the name and switch tables are set up before the scan, which enters names and
// switches, and the checks after it read what it left.
void Initialize_Build() {
  Opt::Check_Object_Stamps = true;
  Output::Use_Standard_Error();
  Kob_Switches.Set_Empty();
  Binder_Switches.Set_Empty();
  Linker_Switches.Set_Empty();
  Csets::Initialize();
  Uintp::Initialize();
  Namet::Initialize();
  Snames::Initialize();
  Stringt::Initialize();
  Dependencies.Set_Empty();
  Runtime_Name.reset();
  M_Switch_Count = 0;
  Makeutl::Mains::Clear();

  // Comes before Hand_Off_Project_Builds, which looks for tarnbuild along PATH.
  Extend_Path();
  const std::vector<std::string> args = Arguments();
  Answer_Version_Or_Help(args);
  Hand_Off_Project_Builds(args);
  for (const std::string& a : args)
    Scan_Argument(a);

  // Replaces the phases set during the scan. Compile_Only with Link_Only turns binding on too,
  // since it lies between them; Link_Only by itself leaves just the link.
  if (Opt::Steps_Given) {
    Compile_Phase_On = Opt::Compile_Only;
    Bind_Phase_On = Opt::Bind_Only || (Opt::Compile_Only && Opt::Link_Only);
    Link_Phase_On = Opt::Link_Only;
  }
  // Needs the final M_Switch_Count and Runtime_Name, so it follows the scan; it may itself scan
  // one more --RTS.
  Find_Multilib_Runtime(args);
  if (Opt::Commands_To_Stdout)
    Output::Use_Standard_Output();
  if (Opt::Help_Requested && Usage_Pending) {
    Usage_Pending = false;
    Usage();
  }
  // These three tests catch a switch that announced a value in the next argument when none came.
  if (Project_File_Expected && !Project_File_Name)
    Fail("project file name missing after -P");
  if (Opt::Output_Name_Given && !Output_Name_Seen)
    Fail("output file name missing after -o");
  if (Opt::Object_Dir_Given && !Object_Dir_Seen)
    Fail("object directory missing after -D");
  Check_Object_Directory();
  if (User_Mapping_File) {
    if (Opt::Max_Compile_Jobs > 1)
      Fail("-C= switch is not compatible with -jnnn switch");
    Fmap::Initialize_From_File(*User_Mapping_File);
    Add_Switch("-voleem=" + *User_Mapping_File, Compiler);
  }
  Osint::Add_Default_Search_Dirs();
  Osint::Enable_File_Cache(true);
  Fname::UF::Initialize_Patterns();
  if (Opt::Use_Config_Pragmas_File)
    Fname::SF::Read_Pragmas_File();
  if (Debug::Debug_Flag_N)
    Opt::Keep_Temporary_Files = true;
}

namespace {

void Read_Target_Parameters() {
  try {
    Targparm::Get_Target_Parameters();
  } catch (const Ada::Exceptions::Occurrence& e) {
    // Just this exception becomes a failed build here; others go on to the handler in Run_Build.
    if (e.Id != Types::Unrecoverable_Error)
      throw;
    Fail("*** make failed.");
  }
}

// The executable of MAIN_SOURCE: the first -o of the linker switches, else the main's name.
Name_Id Executable_Name(Name_Id main_source, Int mains) {
  Relink_Needed = false;
  Name_Id executable = Types::No_Name;
  // The loop runs from the last switch to the first without stopping at a match, so the earliest
  // -o is assigned last and wins.
  for (Int j = Linker_Switches.Last(); j >= 1; --j) {
    if (*Linker_Switches[j] != "-o")
      continue;
    if (mains > 1)
      Osint::Fail_With_Message("cannot specify a single executable for several mains");
    executable = Namet::Enter_New_Name_From_String(*Linker_Switches[j + 1]);
    Makeutl::Verbose_Message(executable, "final executable", Types::No_Name, {}, "  -> ", 1);
  }
  if (executable == Types::No_Name)
    executable = Osint::Executable_Name(Osint::Strip_Suffix_Part(main_source));
  return executable;
}

std::vector<std::string> Compiler_Switches() {
  std::vector<std::string> args;
  for (Int j = 1; j <= Kob_Switches.Last(); ++j)
    args.push_back(*Kob_Switches[j]);
  return args;
}

// The compilation phase of one main; False when the main stops there.
bool Compile_One_Main(Name_Id main_source, Int main_index, Name_Id executable) {
  // Only a run that may check the program can trust it for the age of the objects.
  const bool links = !Opt::Sifter_Mode && Bind_Phase_On && Link_Phase_On && !Named_Files_Only;
  Closure_Result result = Compile_Closure(main_source, main_index, Compiler_Switches(),
                                          links ? executable : Types::No_Name);
  if (Opt::Verbose) {
    Output::Write_String("End of compilation");
    Output::Write_End_Of_Line();
  }
  if (!Bad_Compilation.Is_Empty()) {
    // With -k this main is given up without ending the run; Final_Report looks at Bad_Compilation
    // at the end.
    if (Opt::Continue_After_Errors)
      return false;
    if (!Opt::Silent_Exit)
      Report_Bad_Compilations();
    Makeutl::Fail_And_Exit({});
  }
  if (Opt::List_Dependencies) {
    // A list drawn from stale library files could be wrong, so a file due for compilation brings
    // this notice instead.
    if (result.First_Compiled_File != Types::No_Name)
      Makeutl::Notify(result.First_Compiled_File,
                      "must be recompiled. Can't generate dependence list.");
    else
      Write_Dependency_List();
  } else if (result.First_Compiled_File == Types::No_Name) {
    if (!Bind_Phase_On && !Opt::Quiet && Mains_Given == 1)
      Makeutl::Notify(Types::No_Name, "objects up to date.");
  } else if (Opt::Dry_Run) {
    Namet::Write_Name(result.First_Compiled_File);
    Output::Write_End_Of_Line();
  }
  // Naming files ends the main here in any case. Otherwise, unless No_Main_Program or
  // Build_Full_Project is set, going on takes a real run with binding on and a unit that can be
  // the main program.
  if (Named_Files_Only ||
      (!Opt::No_Main_Program && !Opt::Build_Full_Project &&
       (Opt::Dry_Run || Opt::List_Dependencies || !Bind_Phase_On || !result.Is_Main_Unit)))
    return false;
  // Check_Executable is asked just when nothing was compiled: after a compilation the program has
  // to be linked again anyway. Standing last in the condition, it does not run in the other cases.
  if (!Opt::Sifter_Mode && Link_Phase_On && result.First_Compiled_File == Types::No_Name &&
      !Check_Executable(executable, main_source, result.MRO_File, result.MRO_Stamp))
    return false;
  return true;
}

// The link must not write the program over a source: EXECUTABLE is compared, as a file (a
// name spelt otherwise, or a link, is the same file), with each of SOURCES found along the
// source path; a source found nowhere may still be the existing executable, and one of the
// same simple name is taken for it. An executable that does not exist yet overwrites nothing.
void Refuse_Source_As_Executable(Name_Id executable, const std::vector<Name_Id>& sources) {
  const std::string exe = Namet::Name_As_String(executable);
  if (!OS::Is_Regular_File(exe) && !OS::Is_Symbolic_Link(exe))
    return;
  const Name_Id exe_simple = Osint::Strip_Directory_Part(executable);
  for (const Name_Id source : sources) {
    if (source == Types::No_Name || !Namet::Is_Valid_Name(source))
      continue;
    // A source that is found is compared as a file, one that is not by simple name: executable
    // "bin/a" and a missing source "src/a" both give "a", and the link is refused.
    const Name_Id found = Osint::Locate_Source_File(source);
    const Name_Id simple = Osint::Strip_Directory_Part(source);
    if (found != Types::No_Name ? OS::Same_File(exe, Namet::Name_As_String(found))
                                : simple == exe_simple)
      Fail("executable name \"" + exe + "\" matches source file name \"" +
           Namet::Name_As_String(simple) + "\"");
  }
}

// The sources of every unit of the closure just walked: those of the library files read and
// those the compile queue took (the units of read-only libraries among them).
std::vector<Name_Id> Closure_Sources() {
  // Meaningful once Compile_Closure has filled both tables. A source may appear twice, which
  // merely repeats a comparison in the caller.
  std::vector<Name_Id> sources;
  for (ALI::Unit_Id u = 1; u <= ALI::Unit.Last(); ++u)
    sources.push_back(ALI::Unit[u].Source_File);
  for (Int n = 1; n <= Makeutl::Queue::Q.Last(); ++n)
    sources.push_back(Makeutl::Queue::Q[n].File);
  return sources;
}

// The compilation phase of one main and, as far as wanted and needed, its bind and link.
void Run_One_Main(Name_Id main_source, Int main_index, Name_Id executable) {
  // The main itself is checked before anything is compiled; the rest of the closure is checked
  // before the bind, when its sources are known.
  if (Link_Phase_On)
    Refuse_Source_As_Executable(executable, {main_source});
  // False covers both a program that is up to date and a main given up after errors; neither is
  // bound or linked.
  if (Compile_Phase_On && !Compile_One_Main(main_source, main_index, executable))
    return;
  Name_Id main_ali = Osint::Locate_Library_File(
      Osint::Library_File_Name_For(Osint::Strip_Directory_Part(main_source), main_index));
  // With -i the library file may lie beside its source without being on the search path, so that
  // place is tried before giving up.
  if (main_ali == Types::No_Name && Opt::In_Place) {
    const Name_Id source = Osint::Locate_Source_File(main_source);
    if (source != Types::No_Name) {
      const Name_Id beside = Osint::Library_File_Name_For(source, main_index);
      if (OS::Is_Regular_File(Namet::Name_As_String(beside)))
        main_ali = beside;
    }
  }
  if (main_ali == Types::No_Name)
    Fail("could not find the main ALI file");
  if (Link_Phase_On)
    Refuse_Source_As_Executable(executable, Closure_Sources());
  if (Bind_Phase_On)
    Bind(main_ali);
  if (Link_Phase_On)
    Link(main_ali);
}

void Write_Link_Lines(const decltype(Failed_Links)& links, std::string_view outcome) {
  for (Int j = 1; j <= links.Last(); ++j) {
    Output::Write_String("Linking of \"" + Namet::Name_As_String(links[j]) + "\" ");
    Output::Write_String(outcome);
    Output::Write_End_Of_Line();
  }
}

[[noreturn]] void Final_Report() {
  // Link returns after a failure just with -k and several mains, so the successes are listed
  // beside the failures.
  if (!Failed_Links.Is_Empty()) {
    Write_Link_Lines(Successful_Links, "succeeded.");
    Output::Use_Standard_Error();
    Write_Link_Lines(Failed_Links, "failed.");
    // Undoes the switch to standard error, so that the reports that follow go where the earlier
    // messages went.
    if (Opt::Commands_To_Stdout)
      Output::Use_Standard_Output();
    if (!Bad_Compilation.Is_Empty() && !Opt::Silent_Exit)
      Report_Bad_Compilations();
    Makeutl::Fail_And_Exit({});
  }
  if (!Bad_Compilation.Is_Empty()) {
    if (!Opt::Silent_Exit)
      Report_Bad_Compilations();
    Makeutl::Fail_And_Exit({});
  }
  Makeutl::End_Run(Osint::E_Success);
}

[[noreturn]] void Run() {
  // Set before Initialize_Build, whose scan can turn phases off.
  Compile_Phase_On = Bind_Phase_On = Link_Phase_On = true;
  Reset_Obsoleted();
  Initialize_Build();
  Failed_Links.Set_Empty();
  Successful_Links.Set_Empty();

  const Int mains = Makeutl::Mains::Count();
  if (Opt::Main_Unit_Index != 0 && mains > 1)
    Fail("cannot specify several mains with a multi-unit index");
  if (Opt::Verbose) {
    Output::Write_End_Of_Line();
    Switch::Show_Version_Banner("VOLEMAKE", "1992", Version_Info::Version_String());
  }
  // Without a main the run still ends with success: a hint if there were arguments, else the usage
  // text unless it has been shown.
  if (mains == 0) {
    Read_Target_Parameters();
    if (CL::Argument_Count() > 0) {
      Output::Write_String("try \"" + Simple_Program_Name() + " --help\" for more information.");
      Output::Write_End_Of_Line();
    } else if (Usage_Pending) {
      Usage_Pending = false;
      Usage();
    }
    Makeutl::End_Run(Osint::E_Success);
  }

  const Name_Id first_main = Osint::Next_Main_Source();
  // Listing builds nothing: with Dry_Run set, the phases stop short of the bind unless another
  // setting asks for it.
  if (Opt::List_Dependencies)
    Opt::Dry_Run = true;
  // The table ends up as the primary directory, the switches given by the user, then "-I-": the
  // False below puts the directory in front. An empty primary directory becomes "./".
  Add_Switch("-I-", Compiler);
  if (Opt::Search_Primary_Dir) {
    const std::string primary = Osint::Primary_Source_Directory();
    Add_Switch("-I" + (primary.empty() ? std::string("./") : primary), Compiler, false);
  }
  if (Opt::No_Main_Program)
    Add_Switch("-z", Binder);
  Bad_Compilation.Set_Empty();
  Makeutl::Queue::Reset(false);
  if (Osint::Current_Main_Unit_Index() != -1)
    Opt::Main_Unit_Index = Osint::Current_Main_Unit_Index();
  Read_Target_Parameters();

  // Looked up once for all mains, and after the scan, since --KOB, --VOLEBIND and --VOLELINK can
  // change these names.
  Kob_Path = OS::Locate_Exec_On_Path(Kob_Program);
  Binder_Path = OS::Locate_Exec_On_Path(Binder_Program);
  Link_Path = OS::Locate_Exec_On_Path(Link_Program);
  if (Debug::Debug_Flag_M) {
    Output::Write_String("Maximum number of simultaneous compilations = " +
                         std::to_string(Opt::Max_Compile_Jobs));
    Output::Write_End_Of_Line();
  }
  Prepare_Compilations();
  Mains_Given = mains;
  if (Opt::Force_Recompile && Named_Files_Only && Main_On_Command_Line)
    Force_Named_Files = true;

  Name_Id main_source = first_main;
  for (Int done = 0;;) {
    // -1 means that the current main has no unit index of its own, so the general one from Opt
    // applies.
    const Int main_index = Osint::Current_Main_Unit_Index() != -1 ? Osint::Current_Main_Unit_Index()
                                                                  : Opt::Main_Unit_Index;
    const Name_Id executable = Executable_Name(main_source, mains);
    Run_One_Main(main_source, main_index, executable);
    if (mains == 1)
      break;
    ++done;
    Makeutl::Queue::Clear_Marks();
    // Tested before the next main is fetched, so none is asked for past the last: with two mains,
    // Next_Main_Source runs once in this loop.
    if (done == mains)
      break;
    main_source = Osint::Next_Main_Source();
  }
  Final_Report();
}

} // namespace

void Run_Build() {
  try {
    Run();
  } catch (const Ada::Exceptions::Occurrence& e) {
    // Passed on unreported, as it asks for the end of the program and is no internal error.
    if (e.Id == Types::Terminate_Program)
      throw;
    Output::Use_Standard_Error();
    Output::Write_String(Ada::Exceptions::Exception_Information(e));
    Fail("INTERNAL ERROR. Please report.");
  }
}

} // namespace Make
