// The build driver's compilation phase: the closure of one main walked through the compile
// queue, the decision whether a source must be compiled again, the compiler driver's argument
// vector and its children (at most -j at once), and the interrupt handler.
#include "ada/frontend/ali.h"
#include "ada/frontend/ali_util.h"
#include "ada/frontend/debug.h"
#include "ada/frontend/fname.h"
#include "ada/frontend/fname_uf.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/targparm.h"
#include "ada/frontend/tempdir.h"
#include "ada/make/make.h"
#include "ada/make/make_util.h"
#include "ada/make/switch_m.h"
#include "ada/rtl/file_prefetch.h"
#include "ada/rtl/os_lib.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace Make {

namespace {

namespace OS = System::OS_Lib;
using Types::No_Name;
using Types::Time_Stamp;
constexpr std::string_view Object_Suffix = ".o";

struct Compile_Process {
  OS::Process_Id Process_Id = OS::Invalid_Pid;
  Name_Id Source_Path = No_Name;
  Name_Id Library_File = No_Name;
  Name_Id Unit_Name = No_Name;
  Name_Id Library_Path = No_Name;
  Int Mapping_Index = 0;
};

std::vector<Compile_Process> Running;
Int Outstanding = 0;

// What the interrupt handler reads: plain process ids and the mapping files' names, kept
// apart from the records so that the handler needs no allocation and no buffered output.
pid_t* Running_Pids = nullptr;
volatile sig_atomic_t Running_Count = 0;
std::vector<std::string> Mapping_File_Names; // reserved once: the names never move
volatile sig_atomic_t Mapping_File_Count = 0;
std::vector<Int> Free_Mapping_Files;
bool Remove_Temporary_Files = true;

void Publish_Running() {
  for (Int j = 0; j < Outstanding; ++j)
    Running_Pids[j] = Running[static_cast<size_t>(j)].Process_Id;
  Running_Count = static_cast<sig_atomic_t>(Outstanding);
}

void Remove_Mapping_Files() {
  if (!Remove_Temporary_Files)
    return;
  for (sig_atomic_t j = 0; j < Mapping_File_Count; ++j)
    ::unlink(Mapping_File_Names[static_cast<size_t>(j)].c_str());
}

void At_Exit() {
  Remove_Mapping_Files();
}

// The binder files of the main being bound and linked, in buffers of their own so that the
// handler reads no object that may be changing.
constexpr size_t Binder_Path_Room = 4096;
char Binder_File_Paths[4][Binder_Path_Room];
volatile sig_atomic_t Binder_File_Count = 0;

// Runs in the signal's context: write(2), kill(2), waitpid(2), unlink(2) only. The signal is
// passed on to every child running (the compilations, the binder or the link driver), which
// are then waited for: none outlives the run, and none writes a file after it was removed.
void Stop_Children(int signal) {
  static const char line[] = "*** Interrupted ***\n";
  ssize_t written = ::write(2, line, sizeof line - 1);
  (void)written;
  for (sig_atomic_t j = 0; j < Running_Count; ++j)
    if (Running_Pids[j] > 0)
      ::kill(Running_Pids[j], signal);
  const OS::Process_Id child = OS::Blocking_Child();
  if (child > 0)
    ::kill(child, signal);
  for (sig_atomic_t j = 0; j < Running_Count; ++j)
    OS::Wait_For_End_Of(Running_Pids[j]);
  OS::Wait_For_End_Of(child);
  for (sig_atomic_t j = 0; j < Binder_File_Count; ++j)
    ::unlink(Binder_File_Paths[j]);
  Remove_Mapping_Files();
}

// SIGINT and SIGTERM alike end the run with the status of an interrupted build.
void On_Interrupt() {
  Stop_Children(SIGINT);
  ::_exit(Osint::Exit_Status_Of(Osint::E_No_Compile));
}

void On_Termination() {
  Stop_Children(SIGTERM);
  ::_exit(Osint::Exit_Status_Of(Osint::E_No_Compile));
}

// --- State of the phase

Name_Id Main_Source_Of_Phase = No_Name;
Int Main_Index_Of_Phase = 0;
Closure_Result Result;
// The modification time of the main's program when it is there and whole; seconds 0 when
// not. An object modified strictly before it was complete when that link succeeded, so
// neither the walk nor the fetch-ahead workers read it.
struct timespec Program_Time {};
// The program whose first bytes this phase read (No_Name when none), and what they said.
Name_Id Program_Read = No_Name;
bool Program_Incomplete = false;
const std::vector<std::string>* Phase_Arguments = nullptr;
std::vector<std::string> Compiler_Arguments;

Name_Id Name(std::string_view text) {
  return Namet::Lookup_Or_Enter_Name_From_String(text);
}

std::string Text(Name_Id name) {
  return Namet::Name_As_String(name);
}

bool Has_Directory_Part(std::string_view path) {
  return path.find('/') != std::string_view::npos;
}

std::string_view Simple_Name(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void Note_Output_Kind() {
  Produces_Object = true;
  for (const std::string& a : Compiler_Arguments)
    if (a == "-S")
      Produces_Object = false;
    else if (a == "-c")
      Produces_Object = true;
}

std::string Not_Allowed_Message(std::string_view file) {
  return "not allowed to compile \"" + std::string(file) +
         "\"; use -a switch, or use the compiler directly with the \"-voleg\" switch";
}

std::string Object_Directory_Path() {
  return Object_Directory ? *Object_Directory : std::string();
}

// A mapping argument for the next compilation, with -C.
Int Take_Mapping_File(std::string& argument) {
  Int index;
  if (!Free_Mapping_Files.empty()) {
    index = Free_Mapping_Files.back();
    Free_Mapping_Files.pop_back();
  } else {
    // In the temporary directory, by their full names: the compilations may run elsewhere,
    // and an interrupted run leaves nothing in the user's directory.
    const Tempdir::Temp_File temp = Tempdir::Create_Temp_File();
    if (temp.FD == OS::Invalid_FD)
      Makeutl::Fail_And_Exit("disk full", true);
    Mapping_File_Names.push_back(Text(temp.Name));
    Mapping_File_Count = static_cast<sig_atomic_t>(Mapping_File_Names.size());
    const Name_Id name = temp.Name;
    bool known = false;
    for (Int j = 1; j <= Temp_File_Paths.Last(); ++j)
      known |= Temp_File_Paths[j] == name;
    if (!known)
      Temp_File_Paths.Append(name);
    if (!OS::Close(temp.FD))
      Makeutl::Fail_And_Exit("disk full", true);
    index = static_cast<Int>(Mapping_File_Names.size());
  }
  argument = "-voleem=" + Mapping_File_Names[static_cast<size_t>(index - 1)];
  return index;
}

void Start_Compilation(Name_Id full_source, Name_Id source_unit, Int source_index, Name_Id lib_file,
                       Name_Id full_lib_file) {
  std::string mapping_argument;
  Int mapping_index = 0;
  if (Opt::Use_Mapping_File)
    mapping_index = Take_Mapping_File(mapping_argument);

  Add_Obsoleted(full_source);
  Syntax_Check_Only = false;
  for (const std::string& a : Compiler_Arguments) {
    if (a == "-voles" || a == "-volec") {
      Bind_Phase_On = Link_Phase_On = false;
      Syntax_Check_Only = a == "-voles";
    }
  }
  const std::string source = Text(full_source);
  std::vector<std::string> vector{"-voleea", "-c"};
  size_t first = 0, last = Compiler_Arguments.size();
  if (last >= 2 && Compiler_Arguments.front() == "-I./" && Compiler_Arguments.back() == "-I-" &&
      !Has_Directory_Part(source)) {
    ++first;
    --last;
  }
  for (size_t j = first; j < last; ++j) {
    const std::string& a = Compiler_Arguments[j];
    if (Opt::Sifter_Mode && a.size() > 2 && a.starts_with("-m"))
      continue;
    vector.push_back(a);
  }
  const std::string_view simple = Simple_Name(source);
  if (Fname::Is_Internal_File_Text(simple, false)) {
    if (!Opt::Consider_Readonly_ALIs && !Force_Named_Files)
      Makeutl::Fail_And_Exit(Not_Allowed_Message(simple), true);
    vector.insert(vector.begin() + 1, "-voleg");
  }
  if (Opt::Sifter_Mode) {
    vector.insert(vector.end(), {"-x", "adascil"});
  } else if (source.size() <= 4 || !(source.ends_with(".ads") || source.ends_with(".adb"))) {
    vector.insert(vector.end(), {"-x", "ada"});
  }
  if (source_index != 0)
    vector.push_back("-voleeI" + std::to_string(source_index));
  const std::string lib = Text(lib_file);
  if (source_index != 0 || Has_Directory_Part(lib) || Object_Directory) {
    std::string object = lib;
    const size_t dot = object.rfind('.');
    if (dot != std::string::npos)
      object = object.substr(0, dot) + std::string(Object_Suffix);
    vector.push_back("-o");
    vector.push_back(Object_Directory_Path() + object);
  }
  if (!mapping_argument.empty())
    vector.push_back(mapping_argument);
  vector.push_back(source);
  vector.push_back("-voleez");
  Show_Command(Kob_Program, vector);
  if (Kob_Path.empty())
    Makeutl::Fail_And_Exit("error, unable to locate " + Kob_Program, true);
  // The child is recorded for the signal handler before the handler may run.
  OS::Signal_Hold hold;
  const OS::Process_Id pid = OS::Non_Blocking_Spawn(Kob_Path, OS::Normalize_Arguments(vector));

  Name_Id library_path = lib_file;
  if (Opt::In_Place)
    library_path = full_lib_file;
  else if (Object_Directory)
    library_path = Name(Object_Directory_Path() + lib);
  if (pid == OS::Invalid_Pid) {
    if (mapping_index != 0)
      Free_Mapping_Files.push_back(mapping_index);
    Bad_Compilation.Append({full_source, source_unit, true});
    return;
  }
  Running[static_cast<size_t>(Outstanding)] = {pid,         full_source,  lib_file,
                                               source_unit, library_path, mapping_index};
  ++Outstanding;
  Publish_Running();
}

// --- The recompilation decision

bool Has_New_Spec(Name_Id unit, ALI::ALI_Id a, Name_Id& spec_file) {
  std::string name = Text(unit);
  if (name.size() < 3 || name[name.size() - 2] != '%')
    Standard::Raise_Program_Error("make.adb", 1210);
  if (name.back() == 's')
    return false;
  name.back() = 's';
  const Name_Id spec = Fname::UF::Unit_To_File_Name(Name(name), false, true);
  if (spec == No_Name)
    return false;
  const ALI::ALI_Record& ali = ALI::ALIs[a];
  for (Int d = ali.First_Sdep; d <= ali.Last_Sdep; ++d)
    if (ALI::Sdep[d].Source_File == spec)
      return false;
  if (Osint::Locate_Source_File(spec) == No_Name)
    return false;
  spec_file = spec;
  return true;
}

void Verbose(Name_Id name, std::string_view text, Int level = 1,
             std::string_view prefix = "  -> ") {
  Makeutl::Verbose_Message(name, text, No_Name, {}, prefix, level);
}

// With -v: the full path of SOURCE and FOUND, or SOURCE and MISSING when it is not on the
// source path.
void Verbose_Along_Source_Path(Name_Id source, std::string_view found, std::string_view missing) {
  if (!Opt::Verbose)
    return;
  const Name_Id full = Osint::Locate_Source_File(source);
  if (full != No_Name)
    Verbose(full, found);
  else
    Verbose(source, missing);
}

// The dependency lines of one library file, by the names they carry.
class Dependency_Names {
public:
  explicit Dependency_Names(const ALI::ALI_Record& ali) {
    for (Int d = ali.First_Sdep; d <= ali.Last_Sdep; ++d) {
      const ALI::Sdep_Record& dep = ALI::Sdep[d];
      Files.push_back(dep.Source_File);
      if (dep.Unit_Name != No_Name)
        Units.push_back(dep.Unit_Name);
      else
        Files_Without_Unit.push_back(dep.Source_File);
    }
    for (std::vector<Name_Id>* v : {&Files, &Units, &Files_Without_Unit})
      std::sort(v->begin(), v->end());
  }

  bool Has_File(Name_Id file) const { return Has(Files, file); }

  // A line for the unit a with line names: the line of its source as the with line gives
  // it (the body when the unit has one), of its spec by unit name, or of the spec's file
  // under the naming scheme (for a line that names no unit).
  bool Has_With(const ALI::With_Record& with) const {
    if (Has(Files, with.Source_File) || Has(Units, with.Unit_Name))
      return true;
    const Name_Id spec = Fname::UF::Unit_To_File_Name(with.Unit_Name, false, true);
    return spec != No_Name && Has(Files, spec);
  }

  // A line for the spec SPEC (a unit name ending in "%s"): by its unit field, or by the
  // spec's file under the naming scheme where a line has none.
  bool Has_Spec(Name_Id spec) const {
    if (Has(Units, spec))
      return true;
    const Name_Id file = Fname::UF::Unit_To_File_Name(spec, false, true);
    return file != No_Name && Has(Files_Without_Unit, file);
  }

private:
  static bool Has(const std::vector<Name_Id>& v, Name_Id n) {
    return std::binary_search(v.begin(), v.end(), n);
  }
  std::vector<Name_Id> Files, Units, Files_Without_Unit;
};

// The reader accepts a text that ends early. One without a unit, or without the dependency
// line of a unit's own source, of a source it withs or of an ancestor's spec (a child
// depends on each of them as on a withed unit), cannot say whether that source changed:
// cut between its dependency lines, it would be taken as up to date.
bool Is_Complete(ALI::ALI_Id a) {
  const ALI::ALI_Record& ali = ALI::ALIs[a];
  if (ali.First_Unit > ali.Last_Unit)
    return false;
  const Dependency_Names deps(ali);
  for (Int u = ali.First_Unit; u <= ali.Last_Unit; ++u) {
    const ALI::Unit_Record& unit = ALI::Unit[u];
    if (!deps.Has_File(unit.Source_File))
      return false;
    for (Int w = unit.First_With; w <= unit.Last_With; ++w)
      if (ALI::Withs[w].Source_File != No_Name && !deps.Has_With(ALI::Withs[w]))
        return false;
    // "a.b.c%s" has the ancestors "a.b%s" and "a%s".
    const std::string name = Text(unit.Unit_Name);
    for (std::string::size_type dot = name.rfind('.'); dot != std::string::npos && dot > 0;
         dot = name.rfind('.', dot - 1))
      if (!deps.Has_Spec(Name(name.substr(0, dot) + "%s")))
        return false;
  }
  return true;
}

// Whether the text's last line has its line end. The writer ends every line; a file cut
// inside its last line may still scan, its last field shortened.
bool Ends_With_Line_End(const Osint::Text_Buffer& text) {
  if (text.Hi <= text.Lo)
    return false;
  const char last = text[text.Hi - 1]; // the one before the end-of-text character
  return last == '\n' || last == '\r';
}

// Whether the object of that status is older than the program it was linked into.
bool Linked_Whole(const OS::File_Attributes& object) {
  return Program_Time.tv_sec != 0 && object.Status_Known && object.Exists &&
         OS::Earlier(OS::Modification_Time(object), Program_Time);
}

// The program's time for Linked_Whole: its status and its first bytes, once per main. What
// the first bytes said is kept for the program's own check after the walk.
void Note_Program_Time(Name_Id executable) {
  Program_Time = {};
  Program_Read = No_Name;
  if (executable == No_Name)
    return;
  const std::string path = Text(executable);
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return;
  Program_Read = executable;
  Program_Incomplete = Is_Incomplete_Output(path);
  if (!Program_Incomplete)
    Program_Time = info.st_mtim;
}

bool Must_Compile(ALI::ALI_Id a, Name_Id source_file, Name_Id full_lib_file) {
  const ALI::ALI_Record& ali = ALI::ALIs[a];
  const std::string_view version(ali.Version_Text, static_cast<size_t>(ali.Version_Length));
  if (version != "VOLE Lib v16") {
    Verbose(full_lib_file, "compiled with old VOLE version");
    return true;
  }
  if (ali.Compile_Errors) {
    Verbose(full_lib_file, "had errors, must be recompiled");
    return true;
  }
  if (Opt::Compiler_Mode == Opt::Compiler_Check_Semantics) {
    std::string wanted = Text(source_file);
    Osint::Fold_File_Name_Case(wanted);
    bool same = false;
    for (Int u = ali.First_Unit; u <= ali.Last_Unit; ++u)
      same |= Text(ALI::Unit[u].Source_File) == wanted;
    if (!same) {
      Verbose(full_lib_file, "not generated for the same source");
      return true;
    }
  } else if (ali.No_Object) {
    Verbose(full_lib_file, "has no corresponding object");
    return true;
  }
  const Name_Id ali_source = ali.Source_File;
  if (Opt::Check_Switches && ali.First_Unit <= ali.Last_Unit) {
    std::vector<const std::string*> to_check;
    for (const std::string& arg : Compiler_Arguments)
      if (arg.size() >= 2 && arg[0] == '-' && arg[1] != 'I' && arg[1] != 'c' && arg[1] != 'o')
        for (const std::string* c : Switch::M::Compiler_Switch_Components(arg))
          to_check.push_back(c);
    const ALI::Unit_Record& first_unit = ALI::Unit[ali.First_Unit];
    std::string_view previous = "- ";
    Int start = first_unit.First_Arg, previous_match = first_unit.First_Arg - 1;
    for (const std::string* s : to_check) {
      const bool same_family = s->size() > 5 && previous.size() > 5 && s->starts_with("-vole") &&
                               previous.starts_with("-vole") && (*s)[5] == previous[5];
      start = same_family ? previous_match + 1 : first_unit.First_Arg;
      bool found = false;
      for (Int j = start; j <= first_unit.Last_Arg; ++j)
        if (ALI::Args[j].View() == *s) {
          found = true;
          previous_match = j;
          break;
        }
      if (!found) {
        if (Opt::Verbose)
          Verbose(ali_source, "switch mismatch \"" + *s + "\"");
        return true;
      }
      previous = *s;
    }
    size_t recorded = 0;
    for (Int j = first_unit.First_Arg; j <= first_unit.Last_Arg; ++j)
      recorded += ALI::Args[j].View() != "-mrtp";
    if (recorded != to_check.size()) {
      if (Opt::Verbose) {
        Verbose(ali_source, "different number of switches");
        for (Int j = first_unit.First_Arg; j <= first_unit.Last_Arg; ++j) {
          Output::Write_String(ALI::Args[j].View());
          Output::Write_Character(' ');
        }
        Output::Write_End_Of_Line();
        for (const std::string* s : to_check) {
          Output::Write_String(*s);
          Output::Write_Character(' ');
        }
        Output::Write_End_Of_Line();
      }
      return true;
    }
  }
  ALI::Util::Fill_Source_Table(a);
  Name_Id stale = No_Name;
  try {
    stale = ALI::Util::First_Stale_Source(a, false);
  } catch (const Ada::Exceptions::Occurrence& e) {
    // -m scans the sources for their checksums; a line the scanner cannot hold ends the run.
    if (e.Id != Types::Unrecoverable_Error)
      throw;
    Osint::Fail_With_Message(ALI::Util::Long_Line_Message());
  }
  if (stale != No_Name) {
    Verbose_Along_Source_Path(stale, "time stamp mismatch", "missing");
    return true;
  }
  for (Int u = ali.First_Unit; u <= ali.Last_Unit; ++u) {
    const ALI::Unit_Record& unit = ALI::Unit[u];
    Name_Id spec = No_Name;
    bool found = false;
    if (unit.Unit_Type == ALI::Is_Body_Only) {
      found = Has_New_Spec(unit.Unit_Name, a, spec);
    } else {
      for (Int w = unit.First_With; w <= unit.Last_With && !found; ++w)
        if (ALI::Withs[w].Source_File != No_Name)
          found = Has_New_Spec(ALI::Withs[w].Unit_Name, a, spec);
    }
    if (found) {
      Verbose_Along_Source_Path(spec, "new spec", "old spec missing");
      return true;
    }
  }
  return false;
}

bool Start_Next_Compilation() {
  if (Makeutl::Queue::Is_Done() || Outstanding >= Opt::Max_Compile_Jobs)
    return false;
  Makeutl::Queue::Source_Info entry;
  Makeutl::Queue::Take_Next(entry);
  const Name_Id source_file = entry.File;
  Osint::File_Attributes source_attributes, lib_attributes;
  OS::Reset_Attributes(source_attributes);
  OS::Reset_Attributes(lib_attributes);
  const Name_Id full_source =
      Osint::Locate_Source_File_With_Attributes(source_file, source_attributes);
  Name_Id lib_file = Osint::Library_File_Name_For(source_file, entry.Index);
  const Name_Id full_lib_file =
      Osint::Locate_Library_File_With_Attributes(lib_file, lib_attributes);
  if (Is_Obsoleted(source_file))
    Relink_Needed = true;

  if (full_lib_file != No_Name) {
    const Name_Id dir = Osint::Containing_Directory(full_lib_file);
    if ((Namet::Get_Byte_Info(dir) & 1) != 0) {
      Verbose(lib_file, "is in an Ada library", 3, "  ");
      return false;
    }
    if (!Opt::Consider_Readonly_ALIs && !Force_Named_Files &&
        !Osint::Is_Writable_Attr(Text(full_lib_file).c_str(), lib_attributes)) {
      Verbose(lib_file, "is a read-only library", 3, "  ");
      return false;
    }
  }
  if (full_source == No_Name) {
    Bad_Compilation.Append({source_file, entry.Unit, false});
    return false;
  }
  if (full_lib_file != No_Name && !Opt::Consider_Readonly_ALIs && !Force_Named_Files &&
      Fname::Is_Predefined_File(source_file, false)) {
    if (Opt::Force_Recompile)
      Osint::Fail_With_Message(Not_Allowed_Message(Text(source_file)));
    Verbose(lib_file, "is an internal library", 3, "  ");
    return false;
  }

  Compiler_Arguments = *Phase_Arguments;
  Note_Output_Kind();
  Time_Stamp o_stamp = Types::Empty_Time_Stamp;
  bool compile = Opt::Force_Recompile;
  ALI::ALI_Id a = ALI::No_ALI_Id;
  Name_Id full_obj_file = No_Name;
  if (!compile) {
    Osint::Text_Buffer text = Osint::Read_Library_Info_File(full_lib_file, lib_attributes, false);
    full_obj_file = Osint::Current_Full_Object_Name();
    const Time_Stamp lib_stamp = Osint::Current_Library_File_Stamp();
    const Time_Stamp obj_stamp = Osint::Current_Object_File_Stamp();
    Verbose(full_lib_file != No_Name ? full_lib_file : lib_file, "being checked ...", 2, "  ");
    o_stamp = obj_stamp;
    if (!text) {
      compile = true;
      if (full_lib_file == No_Name)
        Verbose(lib_file, "missing.");
      else if (obj_stamp[0] == ' ')
        Verbose(full_obj_file, "missing.");
      else
        Makeutl::Verbose_Message(
            full_lib_file, "(" + std::string(lib_stamp.data(), 14) + ") newer than", full_obj_file,
            "(" + std::string(obj_stamp.data(), 14) + ")", "  -> ", 1);
    } else if (Produces_Object && full_obj_file != No_Name &&
               !Linked_Whole(Osint::Current_Object_File_Attributes()) &&
               Is_Incomplete_Output(Text(full_obj_file),
                                    &Osint::Current_Object_File_Attributes())) {
      // What a killed compilation leaves: newer than its library file, yet unusable.
      Verbose(full_obj_file, "is incomplete.");
      compile = true;
    } else {
      a = ALI::Scan_ALI_Or_None(lib_file, text);
      if (a == ALI::No_ALI_Id || !Ends_With_Line_End(text) || !Is_Complete(a)) {
        a = ALI::No_ALI_Id;
        Verbose(full_lib_file, "incorrectly formatted ALI file");
        compile = true;
      } else {
        compile = Must_Compile(a, source_file, full_lib_file);
      }
    }
  }
  if (!compile) {
    Good_ALI.Append(a);
    if (Result.First_Compiled_File == No_Name &&
        (Result.MRO_File == No_Name || Types::Time_Stamp_Greater(o_stamp, Result.MRO_Stamp))) {
      Result.MRO_File = full_obj_file;
      Result.MRO_Stamp = o_stamp;
    }
    return false;
  }
  if (Result.First_Compiled_File == No_Name) {
    Result.First_Compiled_File = full_source;
    Result.MRO_File = No_Name;
    if (Opt::Dry_Run)
      return true;
  }
  Name_Id compile_lib = lib_file;
  if (Opt::In_Place) {
    if (full_lib_file != No_Name)
      compile_lib = full_lib_file;
    else
      compile_lib = Osint::Library_File_Name_For(full_source, entry.Index);
  }
  Start_Compilation(full_source, entry.Unit, entry.Index, compile_lib, full_lib_file);
  return false;
}

Compile_Process Wait_For_Compilation(bool& ok) {
  if (Outstanding <= 0)
    Standard::Raise_Program_Error("make.adb", 1320);
  Compile_Process data;
  bool success = false;
  const OS::Process_Id pid = OS::Wait_Process(success);
  if (pid == OS::Invalid_Pid) {
    ok = success;
    return data;
  }
  for (Int j = 0; j < Outstanding; ++j) {
    if (Running[static_cast<size_t>(j)].Process_Id != pid)
      continue;
    data = Running[static_cast<size_t>(j)];
    if (data.Mapping_Index != 0)
      Free_Mapping_Files.push_back(data.Mapping_Index);
    Running[static_cast<size_t>(j)] = Running[static_cast<size_t>(Outstanding - 1)];
    --Outstanding;
    Publish_Running();
    ok = success;
    return data;
  }
  ok = false;
  return data;
}

void Read_Compiled_Library_File(const Compile_Process& data, bool ok) {
  const bool saved = Opt::Check_Object_Stamps;
  Opt::Check_Object_Stamps = ok && (Produces_Object || Bind_Phase_On);
  Osint::File_Attributes attributes;
  OS::Reset_Attributes(attributes);
  Osint::Text_Buffer text = Osint::Read_Library_Info_File(data.Library_Path, attributes, false);
  Opt::Check_Object_Stamps = saved;
  if (text) {
    const ALI::ALI_Id a = ALI::Scan_ALI_Or_None(data.Library_File, text);
    if (a == ALI::No_ALI_Id) {
      if (ok) {
        Makeutl::Notify(data.Library_File, "incompatible ALI file, please recompile");
        Bad_Compilation.Append({data.Source_Path, data.Unit_Name, true});
      }
    } else {
      Good_ALI.Append(a);
    }
  } else if (ok && !Syntax_Check_Only) {
    Makeutl::Notify(data.Library_File, "WARNING: ALI or object file not found after compile");
    if (!OS::Is_Regular_File(Text(data.Library_Path)))
      Makeutl::Notify(data.Library_Path, "not found");
    Bad_Compilation.Append({data.Source_Path, data.Unit_Name, true});
  }
}

void Debug_W(std::string_view what, Name_Id name) {
  if (!Debug::Debug_Flag_W)
    return;
  Output::Write_String("   ... ");
  Output::Write_String(what);
  Output::Write_Character(' ');
  Namet::Write_Name(name);
  Output::Write_End_Of_Line();
}

void Process_Good_ALI(ALI::ALI_Id a) {
  const ALI::ALI_Record& ali = ALI::ALIs[a];
  if (ali.Source_File == Main_Source_Of_Phase &&
      Makeutl::Unit_Index_Of_File_Name(ali.ALI_File_Name) == Main_Index_Of_Phase)
    Result.Is_Main_Unit = ali.Main_Program != ALI::None;
  if ((Opt::Consider_Readonly_ALIs || Force_Named_Files) && !Named_Files_Only) {
    const Name_Id root = Name(Targparm::Suppress_Standard_Library ? "system.ads" : "s-stalib.adb");
    if (!Runtime_Name || Osint::Locate_Source_File(root) != No_Name)
      if (Makeutl::Queue::Add({root, No_Name, 0}) && Is_Obsoleted(root))
        Relink_Needed = true;
  }
  if (Named_Files_Only)
    return;
  for (Int u = ali.First_Unit; u <= ali.Last_Unit; ++u) {
    const ALI::Unit_Record& unit = ALI::Unit[u];
    for (Int w = unit.First_With; w <= unit.Last_With; ++w) {
      const ALI::With_Record& with = ALI::Withs[w];
      Dependencies.Append({ali.Source_File, with.Source_File});
      if (Is_Obsoleted(with.Source_File))
        Relink_Needed = true;
      if (with.Source_File == No_Name) {
        Debug_W("Skipping generic:", with.Unit_Name);
      } else if (!Force_Named_Files && !Opt::Consider_Readonly_ALIs &&
                 Fname::Is_Predefined_File(with.Source_File, false)) {
        Debug_W("Skipping internal file:", with.Source_File);
      } else {
        Makeutl::Queue::Add_Source(
            {with.Source_File, with.Unit_Name, Makeutl::Unit_Index_Of_File_Name(with.ALI_File)});
      }
    }
  }
}

// --- Fetching ahead

// The file queries of the units queued behind the one being decided go to worker threads,
// which answer them while the walk decides about the units before; the walk takes their
// answers instead of making the calls (each at most once, none after a child has started).
// Below this many units queued, starting threads costs more than it saves.
constexpr Int Fetch_Ahead_Threshold = 64;
constexpr unsigned Fetch_Ahead_Workers = 3;
// How far ahead of the walk the workers are sent: their answers (library files' texts among
// them) wait in memory until the walk takes them, and a whole closure's would more than
// double what the walk itself needs.
constexpr Int Fetch_Ahead_Window = 256;
Int Fetched_Up_To = 0;          // the last queue entry whose queries were handed to the workers
bool Fetch_Ahead_Tried = false; // in this closure

void Fetch_Ahead() {
  namespace Prefetch = System::File_Prefetch;
  namespace Queue = Makeutl::Queue;
  if (!Prefetch::Active()) {
    if (Fetch_Ahead_Tried || Opt::Force_Recompile || Queue::Q.Last() < Fetch_Ahead_Threshold)
      return;
    Fetch_Ahead_Tried = true;
    // The workers need processors of their own beside the walk: on one processor (taskset
    // -c 0, a container's quota) they would only take turns with it. -dj turns them off.
    const unsigned processors = static_cast<unsigned>(OS::Number_Of_Usable_CPUs());
    const unsigned workers =
        Debug::Debug_Flag_J || processors < 2 ? 0 : std::min(Fetch_Ahead_Workers, processors - 1);
    Prefetch::Start(workers,
                    {Osint::Search_Prefixes(Osint::Source), Osint::Search_Prefixes(Osint::Library),
                     &Osint::Object_File_Text_For, Program_Time});
    if (Debug::Debug_Flag_M) {
      Output::Write_String("Fetch-ahead workers = " + std::to_string(Prefetch::Workers()));
      Output::Write_End_Of_Line();
    }
    if (!Prefetch::Active())
      return;
  }
  const Int last = std::min(Queue::Q.Last(), Queue::Q_First + Fetch_Ahead_Window);
  for (Int n = std::max(Fetched_Up_To + 1, Queue::Q_First); n <= last; ++n) {
    const Makeutl::Queue::Queued_Source& entry = Queue::Q[n];
    std::string source = Text(entry.File);
    std::string library = Osint::Library_File_Text_For(source, entry.Index);
    Prefetch::Request(std::move(source), std::move(library));
  }
  Fetched_Up_To = std::max(Fetched_Up_To, last);
}

} // namespace

void Prepare_Compilations() {
  const size_t jobs = static_cast<size_t>(Opt::Max_Compile_Jobs);
  Running_Pids = new pid_t[jobs]();
  Mapping_File_Names.clear();
  Mapping_File_Names.reserve(jobs);
  Free_Mapping_Files.clear();
  Free_Mapping_Files.reserve(jobs);
  Remove_Temporary_Files = !Opt::Keep_Temporary_Files;
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(At_Exit);
  }
  OS::Install_Interrupt_Handler(On_Interrupt);
  OS::Install_Termination_Handler(On_Termination);
}

void Note_Binder_Files(Name_Id main_ali) {
  Binder_File_Count = 0;
  const std::string ali = Text(main_ali);
  std::string base(Simple_Name(ali));
  if (const size_t dot = base.rfind('.'); dot != std::string::npos)
    base.resize(dot);
  // With --subdirs the binder and the link driver run in the object directory.
  const std::string dir = Subdirectory && Object_Directory ? *Object_Directory : std::string();
  int count = 0;
  for (const char* ext : {".ads", ".adb", ".ali", ".o"}) {
    const std::string path = dir + "b~" + base + ext;
    if (path.size() >= Binder_Path_Room)
      continue;
    std::memcpy(Binder_File_Paths[count], path.c_str(), path.size() + 1);
    ++count;
  }
  Binder_File_Count = static_cast<sig_atomic_t>(count);
}

void Forget_Binder_Files() {
  Binder_File_Count = 0;
}

void Show_Command(std::string_view program, const std::vector<std::string>& arguments) {
  if (Opt::Quiet)
    return;
  Output::Write_String(program);
  for (const std::string& a : arguments) {
    if (a == "-voleea" || a == "-voleez")
      continue;
    if (a.size() > 3 && a.starts_with("-F") && a[2] == '=' && !Opt::Keep_Temporary_Files)
      continue;
    Output::Write_Character(' ');
    if (Debug::Debug_Flag_F) {
      const size_t equal = a.find('=');
      const size_t start = equal == std::string::npos ? 0 : equal + 1;
      const std::string_view path = std::string_view(a).substr(start);
      if (OS::Is_Absolute_Path(path)) {
        Output::Write_String(std::string_view(a).substr(0, start));
        Output::Write_String(Simple_Name(path));
        continue;
      }
    }
    Output::Write_String(a);
  }
  Output::Write_End_Of_Line();
}

bool Program_Read_As_Incomplete(Name_Id executable, bool& incomplete) {
  if (executable == No_Name || executable != Program_Read)
    return false;
  incomplete = Program_Incomplete;
  return true;
}

Closure_Result Compile_Closure(Name_Id main_source, Int main_index,
                               const std::vector<std::string>& arguments, Name_Id executable) {
  Good_ALI.Set_Empty();
  Running.assign(static_cast<size_t>(Opt::Max_Compile_Jobs), Compile_Process{});
  Outstanding = 0;
  Publish_Running();
  ALI::Reset_ALI_Tables();
  ALI::Util::Reset_Source_Table();
  Opt::Check_Source_Files = true;
  Opt::Require_All_Sources = false;
  Makeutl::Queue::Add_Source({main_source, No_Name, main_index});
  Result = Closure_Result{};
  Main_Source_Of_Phase = main_source;
  Main_Index_Of_Phase = main_index;
  Phase_Arguments = &arguments;
  Fetched_Up_To = 0;
  Fetch_Ahead_Tried = false;
  Note_Program_Time(executable);

  for (;;) {
    if (Makeutl::Queue::Is_Done() && Outstanding == 0)
      break;
    if (!Bad_Compilation.Is_Empty() && !Opt::Continue_After_Errors) {
      while (Outstanding > 0) {
        bool ok = false;
        const Compile_Process data = Wait_For_Compilation(ok);
        if (!ok)
          Bad_Compilation.Append({data.Source_Path, data.Unit_Name, true});
      }
      break;
    }
    if (Start_Next_Compilation())
      break;
    if (Outstanding == Opt::Max_Compile_Jobs ||
        (Makeutl::Queue::Is_Done() && Good_ALI.Is_Empty() && Outstanding > 0)) {
      bool ok = false;
      const Compile_Process data = Wait_For_Compilation(ok);
      if (!ok)
        Bad_Compilation.Append({data.Source_Path, data.Unit_Name, true});
      if (ok || Opt::Continue_After_Errors)
        Read_Compiled_Library_File(data, ok);
    }
    while (!Good_ALI.Is_Empty()) {
      const ALI::ALI_Id a = Good_ALI[Good_ALI.Last()];
      Good_ALI.Decrement_Last();
      Process_Good_ALI(a);
    }
    Fetch_Ahead();
    if (Opt::Display_Progress) {
      const Int taken = Makeutl::Queue::Taken_Count();
      const Int queued = Makeutl::Queue::Queued_Count();
      Output::Write_String("completed " + std::to_string(taken) + " out of " +
                           std::to_string(queued) + " (" +
                           std::to_string(queued > 0 ? 100 * taken / queued : 0) + "%)...");
      Output::Write_End_Of_Line();
    }
  }
  System::File_Prefetch::Stop();
  return Result;
}

} // namespace Make
