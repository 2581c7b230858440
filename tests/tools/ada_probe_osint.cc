// The file layer's sub-commands of ada-probe (units Osint, Sdefault, Tempdir and Fmap):
//   ada-probe exit E_KIND              Osint.Exit_With_Code
//   ada-probe terminate                Osint.Terminate_With_Code (E_ERRORS)
//   ada-probe fail TEXT                Osint.Fail_With_Message
//   ada-probe output-file [--append] NAME LINE...  the checked output file, one line each
//   ada-probe set-program KIND...      Osint.Set_Program once per KIND (COMPILER .. UNSPECIFIED)
//   ada-probe program-name             Write_Program_Name between two looks at Name_Buffer
//   ada-probe sibling NAM PROG         Osint.Sibling_Program_Name
//   ada-probe paths OP...              builds the search paths, then prints both
//   ada-probe read-list PREFIX FILE    Osint.Read_Directory_List_File without a default
//   ada-probe relocate PREFIX PATH     Osint.Relocate_Install_Path
//   ada-probe install-dir EXE          Osint.Install_Dir_Of_Executable
//   ada-probe defaults                 the installation defaults
//   ada-probe temp-files N [-v]        N files through Tempdir.Create_Temp_File
//   ada-probe fmap OP...               the mapping tables
//   ada-probe lookup OP...             file lookup and time stamps
//   ada-probe files OP...              files to process and derived names
//   ada-probe read OP...               reading source and library files
//   ada-probe sinput OP...             the source-file table (ada_probe_sinput.cc)
// The operations of paths, fmap and lookup are listed at their functions.
#include "ada/frontend/debug.h"
#include "ada/frontend/fmap.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/sdefault.h"
#include "ada/frontend/tempdir.h"
#include "ada/rtl/os_lib.h"
#include "tests/tools/ada_probe_args.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace Ada_Probe_Sinput {
void Command(const std::vector<std::string>& args);
} // namespace Ada_Probe_Sinput

namespace Ada_Probe_Osint {

namespace {

using Ada_Probe_Args::Args_Type;
using Types::Name_Id;

using Ada_Probe_Args::Image;
using Ada_Probe_Args::Operand;
using Ada_Probe_Args::Print;
using Ada_Probe_Args::Usage;

Name_Id Name(const std::string& text) {
  return Namet::Lookup_Or_Enter_Name_From_String(text);
}

std::string Stamp_Image(const Types::Time_Stamp& stamp) {
  return "[" + std::string(stamp.begin(), stamp.end()) + "]";
}

Osint::Program_Kind Kind_Named(const std::string& text) {
  static const char* const names[] = {"COMPILER", "BINDER", "MAKE", "VOLELS", "UNSPECIFIED"};
  for (int k = 0; k < 5; ++k)
    if (text == names[k])
      return static_cast<Osint::Program_Kind>(k);
  Usage("unknown program kind " + text);
}

void Exit_Command(const std::string& kind) {
  static const char* const names[] = {"E_SUCCESS", "E_WARNINGS", "E_NO_CODE", "E_NO_COMPILE",
                                      "E_ERRORS",  "E_FATAL",    "E_ABORT"};
  for (int k = 0; k < 7; ++k)
    if (kind == names[k])
      Osint::Exit_With_Code(static_cast<Osint::Exit_Kind>(k));
  Usage("unknown exit kind " + kind);
}

void Print_Paths() {
  Print("src " + std::to_string(Osint::Nb_Dir_In_Src_Search_Path()));
  for (Types::Int j = 1; j <= Osint::Nb_Dir_In_Src_Search_Path(); ++j)
    Print("  [" + Osint::Dir_In_Src_Search_Path(j) + "]");
  Print("lib " + std::to_string(Osint::Nb_Dir_In_Obj_Search_Path()));
  for (Types::Int j = 1; j <= Osint::Nb_Dir_In_Obj_Search_Path(); ++j)
    Print("  [" + Osint::Dir_In_Obj_Search_Path(j) + "]");
}

// src D, lib D: the switches' directories; defaults: Add_Default_Search_Dirs; list-src F,
// list-lib F: a list file; object-list F: the object-path list file setting; rts NAME: both
// run-time paths resolved (or "rts none"); nostdinc; no-primary; lock-src, lock-lib.
void Paths_Command(const Args_Type& args) {
  for (std::size_t at = 1; at < args.size(); ++at) {
    const std::string& op = args[at];
    if (op == "src") {
      Osint::Add_Source_Search_Dir(Operand(args, at));
    } else if (op == "lib") {
      Osint::Add_Library_Search_Dir(Operand(args, at));
    } else if (op == "defaults") {
      Osint::Add_Default_Search_Dirs();
    } else if (op == "list-src") {
      Osint::Add_Dirs_From_List_File(Operand(args, at), Osint::Include);
    } else if (op == "list-lib") {
      Osint::Add_Dirs_From_List_File(Operand(args, at), Osint::Objects);
    } else if (op == "object-list") {
      Opt::Object_Path_List_File = Operand(args, at);
    } else if (op == "rts") {
      const std::string& name = Operand(args, at);
      Opt::Runtime_Switch_Seen = true;
      Opt::Runtime_Source_Dir = Osint::Locate_Runtime_Dir(name, Osint::Include);
      Opt::Runtime_Library_Dir = Osint::Locate_Runtime_Dir(name, Osint::Objects);
      if (!Opt::Runtime_Source_Dir || !Opt::Runtime_Library_Dir)
        Print("rts none");
    } else if (op == "nostdinc") {
      Opt::No_Default_Source_Dirs = true;
    } else if (op == "no-primary") {
      Opt::Search_Primary_Dir = false;
    } else if (op == "lock-src") {
      Osint::Src_Search_Directories.Locked = true;
    } else if (op == "lock-lib") {
      Osint::Lib_Search_Directories.Locked = true;
    } else {
      Usage("unknown paths operation " + op);
    }
  }
  Print_Paths();
}

// Enters names until the next one's identifier is first + 1001.
Name_Id Name_1001_After(Name_Id first) {
  for (int j = 0; Namet::Last_Name_Id() < first + 1000; ++j)
    Name("filler_" + std::to_string(j));
  return Name("second_key");
}

// record U F P; file-of U; path-of F; rows; clear; lock (the unit table); bucket (two keys
// 1001 apart); mapping files: init F (Initialize_From_File), update F (Append_New_Mappings),
// quiet, rm F; find N (Osint.Locate_Source_File).
void Fmap_Command(const Args_Type& args) {
  for (std::size_t at = 1; at < args.size(); ++at) {
    const std::string& op = args[at];
    if (op == "record") {
      Name_Id u = Name(Operand(args, at));
      Name_Id f = Name(Operand(args, at));
      const std::string& p = Operand(args, at);
      Fmap::Record_Mapping(u, f, p == "error" ? Types::Error_Name : Name(p));
    } else if (op == "file-of") {
      const std::string& u = Operand(args, at);
      Print("file-of " + u + " = " + Image(Fmap::File_Of_Unit(Name(u))));
    } else if (op == "path-of") {
      const std::string& f = Operand(args, at);
      Print("path-of " + f + " = " + Image(Fmap::Path_Of_File(Name(f))));
    } else if (op == "rows") {
      Print("rows " + std::to_string(Fmap::File_Mapping.Last()) + " " +
            std::to_string(Fmap::Path_Mapping.Last()));
    } else if (op == "clear") {
      Fmap::Clear_Mappings();
    } else if (op == "lock") {
      Fmap::File_Mapping.Locked = true;
    } else if (op == "init") {
      Fmap::Initialize_From_File(Operand(args, at));
    } else if (op == "update") {
      Fmap::Append_New_Mappings(Operand(args, at));
    } else if (op == "quiet") {
      Opt::Quiet = true;
    } else if (op == "rm") {
      System::OS_Lib::Delete_File(Operand(args, at));
    } else if (op == "find") {
      const std::string& n = Operand(args, at);
      Print("find " + n + " = " + Image(Osint::Locate_Source_File(Name(n))));
    } else if (op == "bucket") {
      Name_Id a = Name("first_key");
      Name_Id b = Name_1001_After(a);
      Fmap::Record_Mapping(a, Name("a.ads"), Name("/a/a.ads"));
      Fmap::Record_Mapping(b, Name("b.ads"), Name("/b/b.ads"));
      Print("apart " + std::to_string(b - a) + ": " + Image(Fmap::File_Of_Unit(a)) + " " +
            Image(Fmap::File_Of_Unit(b)) + " " + Image(Fmap::Path_Of_File(Name("a.ads"))) + " " +
            Image(Fmap::Path_Of_File(Name("b.ads"))));
    } else {
      Usage("unknown fmap operation " + op);
    }
  }
}

// The path settings shared by lookup and read: primary D, src D, lib D.
bool Path_Setting(const std::string& op, const Args_Type& args, std::size_t& at) {
  if (op == "primary")
    Osint::Set_Primary_Directory(Operand(args, at));
  else if (op == "src")
    Osint::Add_Source_Search_Dir(Operand(args, at));
  else if (op == "lib")
    Osint::Add_Library_Search_Dir(Operand(args, at));
  else
    return false;
  return true;
}

// Settings: primary D (entry 0 of both paths), src D, lib D, no-primary, cache, dg,
// main N (the current main, looked for in the primary directory only), map F P|error.
// Queries, each printing a line: find N, find-lib N, config N, config-full N, stamp N,
// stamp-none, src-stamp N, with-stamp N STAMP, calls (status calls since the last calls).
// Files: rm F, touch F.
void Lookup_Command(const Args_Type& args) {
  uint64_t calls_seen = Osint::Status_Calls;
  for (std::size_t at = 1; at < args.size(); ++at) {
    const std::string& op = args[at];
    if (Path_Setting(op, args, at))
      continue;
    if (op == "no-primary") {
      Opt::Search_Primary_Dir = false;
    } else if (op == "cache") {
      Osint::Enable_File_Cache(true);
    } else if (op == "dg") {
      Opt::Generated_Code_Debugging = true;
    } else if (op == "main") {
      Osint::Current_Main = Name(Operand(args, at));
      Osint::Look_In_Primary_Directory_For_Current_Main = true;
    } else if (op == "map") {
      Name_Id f = Name(Operand(args, at));
      const std::string& p = Operand(args, at);
      Fmap::Record_Mapping(Name("unit%s"), f, p == "error" ? Types::Error_Name : Name(p));
    } else if (op == "find" || op == "find-lib") {
      const std::string& n = Operand(args, at);
      Name_Id found =
          op == "find" ? Osint::Locate_Source_File(Name(n)) : Osint::Locate_Library_File(Name(n));
      Print(op + " " + n + " = " + Image(found));
    } else if (op == "config" || op == "config-full") {
      const std::string& n = Operand(args, at);
      Print(op + " " + n + " = " +
            Image(Osint::Search_File(Name(n), Osint::Config, op == "config-full")));
    } else if (op == "stamp") {
      const std::string& n = Operand(args, at);
      Print("stamp " + n + " = " + Stamp_Image(Osint::File_Time_Stamp(Name(n))));
    } else if (op == "stamp-none") {
      uint64_t before = Osint::Status_Calls;
      Types::Time_Stamp stamp = Osint::File_Time_Stamp(Types::No_Name);
      Print("stamp-none = " + Stamp_Image(stamp) + " calls " +
            std::to_string(Osint::Status_Calls - before));
    } else if (op == "src-stamp") {
      const std::string& n = Operand(args, at);
      Print("src-stamp " + n + " = " + Stamp_Image(Osint::Source_File_Time_Stamp(Name(n))));
    } else if (op == "with-stamp") {
      const std::string& n = Operand(args, at);
      const std::string& s = Operand(args, at);
      Types::Time_Stamp stamp = Types::Empty_Time_Stamp;
      for (std::size_t j = 0; j < stamp.size() && j < s.size(); ++j)
        stamp[j] = s[j];
      Print("with-stamp " + n + " = " + Image(Osint::Locate_Source_With_Stamp(Name(n), stamp)));
    } else if (op == "calls") {
      Print("calls " + std::to_string(Osint::Status_Calls - calls_seen));
      calls_seen = Osint::Status_Calls;
    } else if (op == "rm") {
      System::OS_Lib::Delete_File(Operand(args, at));
    } else if (op == "touch") {
      System::OS_Lib::Close(System::OS_Lib::Create_File(Operand(args, at)));
    } else {
      Usage("unknown lookup operation " + op);
    }
  }
}

// Settings: kind K (the program kind), add F (unit index -1), add-index F N, add-n P N (files
// P1 .. PN, unit index J for PJ), src D, cache,
// exe-ext E (the executable extension). Queries, each printing a line: next (the main taken,
// entry 0 of both paths and the primary-only flag), more, count, unit-index, first, write
// (Write_Files_To_Process), ali N [IDX], object N, exe N, exe-only N (only without an
// extension), dir N, strip-dir N, strip-suffix N, fold T, cwd, root P, relative P R,
// shared-lib L (an empty L as ""), prep, host-list S, host-dir T, host-file T, case, max.
void Files_Command(const Args_Type& args) {
  auto optional_image = [](const std::optional<std::string>& text) {
    return text ? "[" + *text + "]" : std::string("none");
  };
  for (std::size_t at = 1; at < args.size(); ++at) {
    const std::string& op = args[at];
    if (op == "kind") {
      Osint::Set_Program(Kind_Named(Operand(args, at)));
    } else if (op == "add") {
      Osint::Add_Main_File(Operand(args, at), -1);
    } else if (op == "add-n") {
      const std::string& prefix = Operand(args, at);
      int count = std::atoi(Operand(args, at).c_str());
      for (int j = 1; j <= count; ++j)
        Osint::Add_Main_File(prefix + std::to_string(j), j);
    } else if (op == "add-index") {
      const std::string& f = Operand(args, at);
      Osint::Add_Main_File(f, std::atoi(Operand(args, at).c_str()));
    } else if (op == "src") {
      Osint::Add_Source_Search_Dir(Operand(args, at));
    } else if (op == "cache") {
      Osint::Enable_File_Cache(true);
    } else if (op == "exe-ext") {
      Opt::Executable_Extension_Setting = Name(Operand(args, at));
    } else if (op == "next") {
      Name_Id main = Osint::Next_Main_Source();
      Print("next = " + Image(main) + " src0 [" + Osint::Primary_Source_Directory() + "] lib0 [" +
            Osint::Dir_In_Obj_Search_Path(1) + "] primary-only " +
            (Osint::Look_In_Primary_Directory_For_Current_Main ? "1" : "0") + " buffer [" +
            std::string(Namet::Name_Buffer.View()) + "]");
    } else if (op == "more") {
      Print(std::string("more = ") + (Osint::More_Main_Files() ? "1" : "0"));
    } else if (op == "count") {
      Print("count = " + std::to_string(Osint::Main_File_Count()));
    } else if (op == "unit-index") {
      Print("unit-index = " + std::to_string(Osint::Current_Main_Unit_Index()));
    } else if (op == "first") {
      Print("first = [" + Osint::First_Main_File_Name() + "]");
    } else if (op == "write") {
      Osint::Write_Files_To_Process();
      Output::Write_Character('|');
      Output::Write_End_Of_Line();
    } else if (op == "ali") {
      const std::string& n = Operand(args, at);
      int index = 0;
      if (at + 1 < args.size() && !args[at + 1].empty() &&
          (std::isdigit(static_cast<unsigned char>(args[at + 1][0])) != 0 ||
           args[at + 1][0] == '-'))
        index = std::atoi(args[++at].c_str());
      Print("ali " + n + " = " + Image(Osint::Library_File_Name_For(Name(n), index)));
    } else if (op == "object") {
      const std::string& n = Operand(args, at);
      Name_Id ali = Name(n);
      Name_Id first = Osint::Object_File_Name_For(ali);
      Name_Id second = Osint::Object_File_Name_For(ali);
      Print("object " + n + " = " + Image(first) + (first != second ? " new" : " same"));
    } else if (op == "exe" || op == "exe-only") {
      const std::string& n = Operand(args, at);
      Print(op + " " + n + " = " + Image(Osint::Executable_Name(Name(n), op == "exe-only")) + " [" +
            Osint::Executable_Name_From_String(n, op == "exe-only") + "]");
    } else if (op == "dir" || op == "strip-dir" || op == "strip-suffix") {
      const std::string& n = Operand(args, at);
      Name_Id name = Name(n);
      Name_Id result = op == "dir"         ? Osint::Containing_Directory(name)
                       : op == "strip-dir" ? Osint::Strip_Directory_Part(name)
                                           : Osint::Strip_Suffix_Part(name);
      Print(op + " " + n + " = " + Image(result) + (result == name ? " (itself)" : ""));
    } else if (op == "fold") {
      std::string text = Operand(args, at);
      std::string env = text;
      Osint::Fold_File_Name_Case(text);
      Osint::Fold_Env_Var_Case(env);
      Print("fold = " + text + " env " + env);
    } else if (op == "cwd") {
      Print("cwd = " + Osint::Current_Directory());
    } else if (op == "root") {
      Print("root = " + Osint::Path_Root(Operand(args, at)));
    } else if (op == "relative") {
      const std::string& p = Operand(args, at);
      const std::string& r = Operand(args, at);
      Print("relative " + p + " " + r + " = " + Osint::Relative_Path_Name(p, r));
    } else if (op == "shared-lib") {
      std::string l = Operand(args, at);
      Print("shared-lib = " + Osint::Shared_Lib_Switch(l == "\"\"" ? "" : l));
    } else if (op == "prep") {
      Print("prep = " + Osint::Preprocessed_File_Suffix());
    } else if (op == "host-list") {
      Print("host-list = " +
            std::to_string(Osint::Host_File_List(Operand(args, at), false).size()));
    } else if (op == "host-dir") {
      std::string t = Operand(args, at);
      Print("host-dir = " + optional_image(Osint::Host_Dir_Spec(t == "\"\"" ? "" : t, false)));
    } else if (op == "host-file") {
      std::string t = Operand(args, at);
      Print("host-file = " + optional_image(Osint::Host_File_Spec(t == "\"\"" ? "" : t)));
    } else if (op == "case") {
      Print(std::string("case-sensitive = ") + (Osint::File_Names_Case_Sensitive() ? "1" : "0"));
    } else if (op == "max") {
      Print("max = " + std::to_string(Osint::Maximum_File_Name_Length()));
    } else {
      Usage("unknown files operation " + op);
    }
  }
}

// A text read, its end-of-file character shown as <EOF> and a line feed as \n.
std::string Text_Image(const Osint::Text_Buffer& text) {
  if (!text)
    return "none";
  std::string image = "lo " + std::to_string(text.Lo) + " hi " + std::to_string(text.Hi) + " [";
  for (Types::Source_Ptr j = text.Lo; j <= text.Hi; ++j) {
    char c = text[j];
    image += c == Osint::EOF_Character ? std::string("<EOF>")
             : c == '\n'               ? std::string("\\n")
                                       : std::string(1, c);
  }
  return image + "]";
}

std::string FD_Image(System::OS_Lib::File_Descriptor fd) {
  return fd == Osint::Null_FD ? "-2" : fd == System::OS_Lib::Invalid_FD ? "-1" : "ok";
}

// Creates the directory of each '/' of the absolute path, then the empty file.
void Touch_With_Directories(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1))
    if (!System::OS_Lib::Is_Directory(path.substr(0, slash)))
      System::OS_Lib::Make_Dir(path.substr(0, slash));
  System::OS_Lib::Close(System::OS_Lib::Create_File(path));
}

// Settings: primary D, src D, lib D, main N, check (object stamps checked), dg, dot-n (debug
// flag .n), lock-names (File_Name_Chars locked), touch-default N (an empty N in the default source
// directory). Reads, each printing its outcome: read-lib N (Find_And_Read_Library_Info),
// read-lib-fatal N, lib-file F (Read_Library_Info_File of the full name F), source N LO, config N
// LO, source-default N LO (N below the default source directory). Queries: records (the six records
// of the last read), names (Write_Recorded_Source_Names between two bars), read-only N.
void Read_Command(const Args_Type& args) {
  for (std::size_t at = 1; at < args.size(); ++at) {
    const std::string& op = args[at];
    if (Path_Setting(op, args, at))
      continue;
    if (op == "main") {
      Osint::Current_Main = Name(Operand(args, at));
    } else if (op == "check") {
      Opt::Check_Object_Stamps = true;
    } else if (op == "dg") {
      Opt::Generated_Code_Debugging = true;
    } else if (op == "dot-n") {
      Debug::Debug_Flag_Dot_N = true;
    } else if (op == "lock-names") {
      Osint::File_Name_Chars.Locked = true;
    } else if (op == "touch-default") {
      Touch_With_Directories(Osint::Default_Source_Dir_Prefix() + Operand(args, at));
    } else if (op == "read-lib" || op == "read-lib-fatal") {
      const std::string& n = Operand(args, at);
      Print(op + " " + n + " = " +
            Text_Image(Osint::Find_And_Read_Library_Info(Name(n), op == "read-lib-fatal")));
    } else if (op == "lib-file") {
      const std::string& n = Operand(args, at);
      System::OS_Lib::File_Attributes attributes;
      Print("lib-file " + n + " = " +
            Text_Image(Osint::Read_Library_Info_File(Name(n), attributes, false)));
    } else if (op == "source" || op == "config" || op == "source-default") {
      std::string n = Operand(args, at);
      Types::Source_Ptr lo = std::atoi(Operand(args, at).c_str());
      std::string name = op == "source-default" ? Osint::Default_Source_Dir_Prefix() + n : n;
      Osint::Source_Text text = Osint::Read_Source_File_Text(
          Name(name), lo, op == "config" ? Osint::Config : Osint::Source);
      Print(op + " " + n + " = fd " + FD_Image(text.FD) + " " +
            (text.Text ? Text_Image(text.Text) : "hi " + std::to_string(text.Text.Hi)));
    } else if (op == "records") {
      Print("library " + Image(Osint::Current_Full_Library_Name()) + " object " +
            Image(Osint::Current_Full_Object_Name()) + " source " +
            Image(Osint::Current_Full_Source_Name()));
      Print("stamps library " + Stamp_Image(Osint::Current_Library_File_Stamp()) + " object " +
            Stamp_Image(Osint::Current_Object_File_Stamp()) + " source " +
            Stamp_Image(Osint::Current_Source_File_Stamp()));
    } else if (op == "names") {
      Output::Write_Character('|');
      Osint::Write_Recorded_Source_Names();
      Output::Write_Character('|');
      Output::Write_End_Of_Line();
    } else if (op == "read-only") {
      const std::string& n = Operand(args, at);
      Print("read-only " + n + " = " + (Osint::Library_File_Is_Read_Only(Name(n)) ? "1" : "0"));
    } else {
      Usage("unknown read operation " + op);
    }
  }
}

void Temp_Files_Command(const Args_Type& args) {
  int count = args.size() > 1 ? std::atoi(args[1].c_str()) : 1;
  Opt::Verbose = args.size() > 2 && args[2] == "-v";
  for (int j = 0; j < count; ++j) {
    Tempdir::Temp_File file = Tempdir::Create_Temp_File();
    Print("fd " + std::string(file.FD == System::OS_Lib::Invalid_FD ? "-1" : "ok") + " " +
          Image(file.Name));
    if (file.FD != System::OS_Lib::Invalid_FD)
      System::OS_Lib::Close(file.FD);
  }
}

void Output_File_Command(const Args_Type& args) {
  bool append = args.size() > 1 && args[1] == "--append";
  std::size_t at = append ? 2 : 1;
  if (at >= args.size())
    Usage("output-file [--append] NAME LINE...");
  Namet::Name_Buffer.Length = 0;
  Namet::Add_Str_To_Name_Buffer(args[at]);
  Namet::Add_Char_To_Name_Buffer('\0');
  System::OS_Lib::File_Descriptor fd =
      append ? Osint::Open_Output_File_For_Append() : Osint::Create_Output_File();
  for (std::size_t j = at + 1; j < args.size(); ++j)
    Osint::Write_Output_Line(args[j]);
  System::OS_Lib::Close(fd);
}

} // namespace

// Runs the sub-command when it is one of the file layer's; false otherwise.
bool Command(const Args_Type& args) {
  Namet::Initialize();
  const std::string& command = args[0];
  std::string first = args.size() > 1 ? args[1] : "";
  if (command == "exit" && first.rfind("E_", 0) == 0) {
    Exit_Command(first);
  } else if (command == "terminate") {
    Osint::Terminate_With_Code(Osint::E_Errors);
  } else if (command == "output-file") {
    Output_File_Command(args);
  } else if (command == "fail") {
    Osint::Fail_With_Message(first);
  } else if (command == "set-program") {
    for (std::size_t j = 1; j < args.size(); ++j)
      Osint::Set_Program(Kind_Named(args[j]));
    Print("kind " + std::to_string(Osint::Running_Program()));
  } else if (command == "program-name") {
    Namet::Name_Buffer.Length = 0;
    Namet::Add_Str_To_Name_Buffer("caller's text");
    Osint::Write_Program_Name();
    Output::Write_End_Of_Line();
    Print("[" + std::string(Namet::Name_Buffer.View()) + "]");
  } else if (command == "sibling") {
    if (args.size() < 3)
      Usage("sibling NAM PROG");
    Print(Osint::Sibling_Program_Name(args[1], args[2]));
  } else if (command == "paths") {
    Paths_Command(args);
  } else if (command == "read-list") {
    if (args.size() < 3)
      Usage("read-list PREFIX FILE");
    std::optional<std::string> list = Osint::Read_Directory_List_File(args[1], args[2], {});
    Print(list ? "[" + *list + "]" : "none");
  } else if (command == "relocate") {
    if (args.size() < 3)
      Usage("relocate PREFIX PATH");
    Print(Osint::Relocate_Install_Path(args[1], args[2]));
  } else if (command == "install-dir") {
    Print("[" + Osint::Install_Dir_Of_Executable(first) + "]");
  } else if (command == "defaults") {
    Print("source " + Sdefault::Default_Source_Dir());
    Print("object " + Sdefault::Default_Object_Dir());
    Print("run-time " + Sdefault::Run_Time_Dir_Prefix());
    Print("target " + Sdefault::Target_Name());
  } else if (command == "temp-files") {
    Temp_Files_Command(args);
  } else if (command == "fmap") {
    Fmap_Command(args);
  } else if (command == "lookup") {
    Lookup_Command(args);
  } else if (command == "files") {
    Files_Command(args);
  } else if (command == "read") {
    Read_Command(args);
  } else if (command == "sinput") {
    Ada_Probe_Sinput::Command(args);
  } else {
    return false;
  }
  return true;
}

} // namespace Ada_Probe_Osint
