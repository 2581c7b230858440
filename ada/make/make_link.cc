// The build driver after the compilation phase of one main: the -M dependency list, the check
// whether the executable is older than what it is made of, and the binder and link driver.
#include "ada/frontend/ali.h"
#include "ada/frontend/fname.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/make/make.h"
#include "ada/make/make_util.h"
#include "ada/rtl/file_prefetch.h"
#include "ada/rtl/os_lib.h"

#include <cerrno>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace Make {

namespace {

namespace OS = System::OS_Lib;
using Types::No_Name;
using Types::Time_Stamp;

// Set by Bind when a binder switch is -shared and read by Link, so Bind has to run first for the
// linker to be told.
bool Shared_Libkob = false;
// Stamp of the executable being checked, shared with Note_Newer_Library; a blank first character
// stands for a file that is missing or incomplete.
Time_Stamp Exe_Stamp = Types::Empty_Time_Stamp;
// No_Name means that no file from the linker options or switches has yet forced a relink;
// Check_Executable resets it before each scan.
Name_Id Newest_Library = No_Name;

std::string Text(Name_Id name) {
  return Namet::Name_As_String(name);
}

[[noreturn]] void Fail(std::string_view message) {
  Makeutl::Fail_And_Exit(message, true);
}

// Examines one linker argument and keeps the newest file found so far in Newest_Library and
// mro_stamp. Called once per argument, it leaves both untouched when the argument gives no reason
// to relink.
void Note_Newer_Library(std::string text, Time_Stamp& mro_stamp) {
  // Trailing NULs would otherwise become part of the file name that is looked up.
  while (!text.empty() && text.back() == '\0')
    text.pop_back();
  Name_Id file = No_Name;
  // A library switch is tried only as a static archive: -lm becomes libm.a. One that is not found
  // on the search path is ignored, not reported as missing.
  if (text.starts_with("-l")) {
    file = Osint::Locate_Library_File(
        Namet::Lookup_Or_Enter_Name_From_String("lib" + text.substr(2) + ".a"));
    if (file == No_Name)
      return;
  } else if (text.starts_with("-")) {
    return;
  } else {
    file = Namet::Lookup_Or_Enter_Name_From_String(text);
  }
  const Time_Stamp stamp = Osint::File_Time_Stamp(file);
  // A file counts when it is newer than both the newest so far and the executable: with the
  // executable at 12:00:00, an archive of 12:01:00 is taken. A missing file has a blank stamp and
  // counts only while nothing else has been recorded.
  if ((Types::Time_Stamp_Greater(stamp, mro_stamp) &&
       Types::Time_Stamp_Greater(stamp, Exe_Stamp)) ||
      (Newest_Library == No_Name && stamp[0] == ' ')) {
    Newest_Library = file;
    mro_stamp = stamp;
  }
}

// Starts nothing: it shows the command, then ends the build if the program was not located. The
// callers start the program themselves through Run_In_Tool_Directory.
void Run_Program(const std::string& program, const std::string& path,
                 const std::vector<std::string>& vector) {
  Show_Command(program, vector);
  if (path.empty())
    Fail("error, unable to locate " + program);
}

// Runs PATH with VECTOR and waits: its exit status, -1 when it did not start or did not exit.
// With --subdirs the child starts in the object directory; the driver's own stays, so that
// later mains and their executable checks resolve names where the user gave them.
int Run_In_Tool_Directory(const std::string& path, const std::vector<std::string>& vector) {
  if (!Subdirectory || !Object_Directory)
    return OS::Spawn(path, OS::Normalize_Arguments(vector));
  // The argument pointers refer into program and copies, so neither may be changed or resized
  // before execv. All of it is built before the fork, which leaves the child no strings to
  // allocate.
  std::vector<char*> argv;
  std::string program = path;
  argv.push_back(program.data());
  std::vector<std::string> copies = vector;
  for (std::string& a : copies)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string dir = *Object_Directory;
  System::File_Prefetch::Stop_For_Child();
  pid_t pid;
  {
    // The hold covers both the fork and the recording of the child's pid, and ends with this
    // block, before the wait begins.
    OS::Signal_Hold hold;
    pid = ::fork();
    if (pid < 0)
      return -1;
    // If chdir or execv fails, control falls through to _exit with 127, which the callers treat
    // like any other nonzero status. _exit also keeps the child from running the driver's exit
    // handlers or flushing its buffered output a second time.
    if (pid == 0) {
      OS::Restore_Signal_Mask_For_Child();
      if (::chdir(dir.c_str()) == 0)
        ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    OS::Set_Blocking_Child(pid);
  }
  int status = 0;
  int got;
  // A signal can interrupt waitpid while the child still runs, so the wait is repeated on EINTR.
  while ((got = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR)
    ;
  // Once reaped, the pid may be reused by the system, so it must not stay recorded.
  OS::Set_Blocking_Child(OS::Invalid_Pid);
  if (got < 0)
    return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// Writes one make rule per loaded ALI file, with the object as target and its sources as
// prerequisites. Output goes to standard output for the list and then back to standard error,
// unless commands are shown on standard output too.
void Write_Dependency_List() {
  Output::Use_Standard_Output();
  for (ALI::ALI_Id a = 1; a <= ALI::ALIs.Last(); ++a) {
    const ALI::ALI_Record& ali = ALI::ALIs[a];
    Name_Id lib = ali.ALI_File_Name;
    if (Opt::In_Place) {
      const Name_Id full = Osint::Locate_Library_File(lib);
      if (full != No_Name)
        lib = full;
    }
    std::string object = Text(lib);
    // Only the last suffix is replaced: p.ali gives p.o. A name without a dot is written as it is.
    const size_t dot = object.rfind('.');
    if (dot != std::string::npos)
      object = object.substr(0, dot) + ".o";
    Output::Write_String(object + " :");
    size_t line_length = object.size() + 2;
    for (Int d = ali.First_Sdep; d <= ali.Last_Sdep; ++d) {
      const Name_Id source = ALI::Sdep[d].Source_File;
      // Internal files are listed only when read-only ALI files are considered as well.
      if (Fname::Is_Internal_File(source, true) && !Opt::Consider_Readonly_ALIs)
        continue;
      std::string name = Text(source);
      if (!Opt::Quiet) {
        const Name_Id full = Osint::Locate_Source_File(source);
        if (full != No_Name)
          name = Text(full);
      }
      // A backslash before the line end keeps the rule going. After "p.o :" the length is 5, so a
      // name of 71 characters still fits (76), while one of 72 moves to the next line.
      if (line_length + name.size() > 76) {
        Output::Write_String(" \\");
        Output::Write_End_Of_Line();
        line_length = 0;
      }
      Output::Write_Character(' ');
      Output::Write_String(name);
      line_length += name.size() + 1;
    }
    Output::Write_End_Of_Line();
  }
  if (!Opt::Commands_To_Stdout)
    Output::Use_Standard_Error();
}

// Returns true when a link is needed. The tests run in turn, each only while Relink_Needed is
// still false: newest object, obsoleted units, then libraries and files given to the linker. A
// caller that leaves Relink_Needed true skips them all. The last test overwrites mro_stamp.
bool Check_Executable(Name_Id executable, Name_Id main_source, Name_Id mro_file,
                      Time_Stamp& mro_stamp) {
  Exe_Stamp = Osint::File_Time_Stamp(executable);
  // An executable a killed link left behind is as good as none.
  bool incomplete = false;
  if (Exe_Stamp[0] != ' ' && !Program_Read_As_Incomplete(executable, incomplete))
    incomplete = Is_Incomplete_Output(Text(executable));
  if (incomplete) {
    Exe_Stamp = Types::Empty_Time_Stamp;
    Relink_Needed = true;
  }
  bool from_library = false;
  if (!Relink_Needed && Types::Time_Stamp_Greater(mro_stamp, Exe_Stamp))
    Relink_Needed = true;
  if (!Relink_Needed) {
    // A single backward pass carries obsolescence to entries with lower indexes. If entry 2 says b
    // depends on c and entry 1 says a depends on b, an obsolete c marks b first and then a; a
    // forward pass would miss a.
    for (Int j = Dependencies.Last(); j >= 1; --j)
      if (Is_Obsoleted(Dependencies[j].Depends_On))
        Add_Obsoleted(Dependencies[j].Depending);
    Relink_Needed = Is_Obsoleted(main_source);
    Dependencies.Set_Empty();
  }
  if (!Relink_Needed) {
    // The objects are already known not to be newer, so the search for the newest library starts
    // from a blank stamp.
    mro_stamp = Types::Empty_Time_Stamp;
    Newest_Library = No_Name;
    for (Int j = 1; j <= ALI::Linker_Options.Last(); ++j)
      Note_Newer_Library(Text(ALI::Linker_Options[j].Option_Text), mro_stamp);
    for (Int j = 1; j <= Linker_Switches.Last(); ++j) {
      if (j > 1) {
        const std::string& previous = *Linker_Switches[j - 1];
        // The argument after one of these switches is its value, not a file to link: in "-L"
        // "/lib", the second would otherwise be checked as an input.
        if (previous == "-u" || previous == "-L" || previous == "-Xlinker")
          continue;
      }
      Note_Newer_Library(*Linker_Switches[j], mro_stamp);
    }
    Relink_Needed = from_library = Newest_Library != No_Name;
  }
  if (!Relink_Needed) {
    if (!Opt::Quiet)
      Makeutl::Notify(executable, "up to date.");
    return false;
  }
  const Name_Id file = from_library ? Newest_Library : mro_file;
  // This case comes first because an incomplete executable had its stamp blanked and would
  // otherwise be reported as missing.
  if (incomplete) {
    Makeutl::Verbose_Message(executable, "is incomplete.", No_Name, {}, "  -> ", 1);
  } else if (Exe_Stamp[0] == ' ') {
    if (!Opt::No_Main_Program)
      Makeutl::Verbose_Message(executable, "missing.", No_Name, {}, "  ", 1);
  } else if (mro_stamp[0] == ' ') {
    Makeutl::Verbose_Message(file, "missing.", No_Name, {}, "  ", 1);
  } else if (Types::Time_Stamp_Greater(mro_stamp, Exe_Stamp)) {
    Makeutl::Verbose_Message(file, "(" + std::string(mro_stamp.data(), 14) + ") newer than",
                             executable, "(" + std::string(Exe_Stamp.data(), 14) + ")", "  -> ", 1);
  } else {
    // Reached when no stamp explains the relink, for example when the main source is obsoleted.
    Makeutl::Verbose_Message(executable, "needs to be rebuilt", No_Name, {}, "  ", 1);
  }
  return true;
}

void Bind(Name_Id main_ali) {
  std::vector<std::string> args;
  for (Int j = 1; j <= Binder_Switches.Last(); ++j) {
    args.push_back(*Binder_Switches[j]);
    Shared_Libkob |= args.back() == "-shared";
  }
  if (Opt::Sifter_Mode)
    args.push_back("-P");
  const std::string ali = Text(main_ali);
  std::vector<std::string> vector;
  // The two default switches are dropped when the ALI name has no directory part: main.ali is
  // bound with just -x main.ali, but obj/main.ali keeps them. An added -P makes three switches, so
  // they stay then too.
  if (!(args.size() == 2 && args[0] == "-aO./" && args[1] == "-I-" &&
        ali.find('/') == std::string::npos))
    vector = args;
  vector.push_back("-x");
  vector.push_back(ali);
  Run_Program(Binder_Program, Binder_Path, vector);
  Note_Binder_Files(main_ali);
  const int status = Run_In_Tool_Directory(Binder_Path, vector);
  // Done before the status is tested, because Fail does not return.
  Forget_Binder_Files();
  if (status != 0)
    Fail("*** bind failed.");
}

void Link(Name_Id main_ali) {
  // The switches added below are for this link only; the old length is restored at the end so that
  // they do not pile up for the next main.
  const Int saved = Linker_Switches.Last();
  if (!Opt::Use_Run_Path)
    Add_Switch("-R", Linker);
  if (Opt::Sifter_Mode)
    Add_Switch("-P", Linker);
  if (Map_File_Name)
    Add_Switch("-M" + *Map_File_Name, Linker);
  std::vector<std::string> vector{Text(main_ali)};
  if (Shared_Libkob)
    vector.push_back("-shared-libkob");
  for (Int j = 1; j <= Linker_Switches.Last(); ++j)
    vector.push_back(*Linker_Switches[j]);
  Run_Program(Link_Program, Link_Path, vector);
  Note_Binder_Files(main_ali);
  const int status = Run_In_Tool_Directory(Link_Path, vector);
  Forget_Binder_Files();
  if (status == 0) {
    Successful_Links.Append(main_ali);
  } else if (Mains_Given == 1 || !Opt::Continue_After_Errors) {
    // With a single main, or without continuing after errors, a failed link ends the build.
    // Otherwise the main is recorded in Failed_Links and control returns to the caller.
    Fail("*** link failed.");
  } else {
    Output::Use_Standard_Error();
    Output::Write_String("*** link failed");
    Output::Write_End_Of_Line();
    if (Opt::Commands_To_Stdout)
      Output::Use_Standard_Output();
    Failed_Links.Append(main_ali);
  }
  Linker_Switches.Set_Last(saved);
}

} // namespace Make
