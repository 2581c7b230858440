// Unit Osint: the operating-system layer of every Ada tool. It knows which tool is running
// and ends it with the status its callers read, reports fatal failures under the tool's own
// name, forms the names of companion programs, keeps the source and library search paths
// (filled from switches, list files, environment variables, the run-time choice and the
// relocated installation defaults) and finds files along them, with an optional cache of
// located names and the 14-character time stamps of files.
//
// All state is process-wide and unsynchronised; a tool has one thread. Directory names in the
// search paths end with '/', except an empty primary entry, which means the current directory.
#pragma once

#include "ada/frontend/table.h"
#include "ada/frontend/types.h"
#include "ada/rtl/os_lib.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Osint {

using Types::Int;
using Types::Name_Id;
using Types::Nat;
using Types::Time_Stamp;

// --- Program kind, exit and failure

enum Program_Kind : uint8_t { Compiler, Binder, Make, Volels, Unspecified };
enum Exit_Kind : uint8_t {
  E_Success,
  E_Warnings,
  E_No_Code,
  E_No_Compile,
  E_Errors,
  E_Fatal,
  E_Abort
};

// The process status of each exit kind (E_Abort has none: the process aborts).
int Exit_Status_Of(Exit_Kind kind);

// Records the running kind; a second call is fatal ("Set_Program called twice").
void Set_Program(Program_Kind kind);
Program_Kind Running_Program();

[[noreturn]] void Exit_With_Code(Exit_Kind kind);
// Records the kind and raises Types.Terminate_Program ("osint.adb:2207").
[[noreturn]] void Terminate_With_Code(Exit_Kind kind);
// On standard error: the program name, ": ", the message; then status 4.
[[noreturn]] void Fail_With_Message(std::string_view message);

// The running program's simple name (argument 0 after its last '/', a final ".exe" of any
// case dropped when the name is longer than that) into Namet.Name_Buffer.
void Command_Name_To_Buffer();
// The simple name in lower case to the current output; Name_Buffer is left as it was.
void Write_Program_Name();
// The name under which to start companion NAM of a program nominally called PROG: the
// running name with its first PROG replaced by NAM ("powerpc-x-volemake-16" gives
// "powerpc-x-volebind-16").
std::string Sibling_Program_Name(std::string_view nam, std::string_view prog);

// The checked output file, named by Name_Buffer (NUL after the text); fatal "Cannot create: "
// and the name when it cannot be made. The mode argument changes nothing on this host.
System::OS_Lib::File_Descriptor Create_Output_File(bool text_mode = false);
System::OS_Lib::File_Descriptor Open_Output_File_For_Append(bool text_mode = false);
// A short write is "error: disk full writing NAME", the file deleted, status 4.
void Write_Output_Checked(const void* bytes, std::size_t count);
void Write_Output_Line(std::string_view text);
[[noreturn]] void Fail_Disk_Full();

// --- Search paths

// Entries are owned NUL-terminated strings (malloc); entry 0 is the primary directory.
using Directory_Name = char*;
using Search_Directories = Table::Table<Directory_Name, 0, 10, 100>;
inline Search_Directories Src_Search_Directories{"Src_Search_Directories", "table.adb",
                                                 "osint.adb:220"};
inline Search_Directories Lib_Search_Directories{"Lib_Search_Directories", "table.adb",
                                                 "osint.adb:231"};

enum Search_Path_Kind : uint8_t { Include, Objects };

// Unit start-up: the tables, the location cache, the identifier character set, and one empty
// primary entry in each path.
void Initialize();
void Initialize_Search_Paths();

void Add_Source_Search_Dir(std::string_view dir);  // fatal "missing source directory name"
void Add_Library_Search_Dir(std::string_view dir); // fatal "missing library directory name"
void Add_Search_Path_Dirs(std::string_view path, Search_Path_Kind kind);
void Add_Default_Search_Dirs();

// The splitter: runs of ':' are skipped, so no element is empty. One scan at a time.
void Start_Path_Scan(std::string_view path);
std::optional<std::string> Next_Path_Element(std::string_view path);

std::string Directory_Name_With_Separator(std::string_view dir);

std::optional<std::string> Locate_Runtime_Dir(std::string_view name, Search_Path_Kind kind);
std::optional<std::string> Read_Directory_List_File(std::string_view prefix, std::string_view file,
                                                    const std::optional<std::string>& fallback);
void Add_Dirs_From_List_File(std::string_view file, Search_Path_Kind kind);

std::string Relocate_Install_Path(std::string_view prefix, std::string_view path);
std::string Install_Dir_Of_Executable(std::string_view executable);
std::string Translate_Install_Path(std::string_view path);
std::string Default_Source_Dir_Prefix();
std::string Default_Object_Dir_Prefix();

std::string Primary_Source_Directory();
Nat Nb_Dir_In_Src_Search_Path();
Nat Nb_Dir_In_Obj_Search_Path();
std::string Dir_In_Src_Search_Path(Int position); // counted from 1
std::string Dir_In_Obj_Search_Path(Int position);
// Makes DIR (with its final '/', or empty) entry 0 of both paths, as taking a main file does.
void Set_Primary_Directory(std::string_view dir);

// Entry 0 of one path alone.
void Set_Source_Primary_Directory(std::string_view dir);
void Set_Library_Primary_Directory(std::string_view dir);

// --- Files to process and derived names

// Start-up of the list (Argument_Count + 2 entries, doubled when full) and the case
// sensitivity of file names; Initialize_Search_Paths resets the count and the index.
void Initialize_Files_To_Process();
void Reset_Files_To_Process();
bool File_Names_Case_Sensitive();
Int Maximum_File_Name_Length();

void Add_Main_File(std::string_view text, Int unit_index);
bool More_Main_Files();
Int Main_File_Count();
// Takes the next file: entry 0 of a path becomes its directory (by program kind), the folded
// simple name the current main (the build driver tries ".adb", then ".ads", after a name
// without extension). Fatal "File name missing" for a name ending in a separator.
Name_Id Next_Main_Source();
Int Current_Main_Unit_Index();
std::string First_Main_File_Name();
void Write_Files_To_Process(); // each file and a blank, to the current output

Name_Id Library_File_Name_For(Name_Id source, Int unit_index = 0);          // pkg~3.ali
std::string Library_File_Text_For(std::string_view source, Int unit_index); // the same, as text
// The object file beside the library file ALI, as text.
std::string Object_File_Text_For(std::string_view ali);
Name_Id Object_File_Name_For(Name_Id ali); // a new entry at each call
Name_Id Executable_Name(Name_Id name, bool only_if_no_extension = false);
std::string Executable_Name_From_String(std::string_view name, bool only_if_no_extension = false);
Name_Id Containing_Directory(Name_Id name); // with its separator; "./" when none
Name_Id Strip_Directory_Part(Name_Id name);
Name_Id Strip_Suffix_Part(Name_Id name);
void Fold_File_Name_Case(std::string& text);
void Fold_Env_Var_Case(std::string& text);
bool Is_Directory_Separator(char c);
std::string Current_Directory(); // ends with '/'
std::string Path_Root(std::string_view path);
// PATH written relative to the directory REFERENCE ("../c/d"; "." for the same name).
std::string Relative_Path_Name(std::string_view path, std::string_view reference);
std::string Shared_Lib_Switch(std::string_view library); // "-l" NAME "-16"
std::string Preprocessed_File_Suffix();
std::vector<std::string> Host_File_List(std::string_view spec, bool directories_only);
std::optional<std::string> Host_Dir_Spec(std::string_view text, bool prefix_style);
std::optional<std::string> Host_File_Spec(std::string_view text);

// --- File location and time stamps

enum File_Kind : uint8_t { Source, Library, Config, Definition, Preprocessing_Data };
using File_Attributes = System::OS_Lib::File_Attributes;

// The main file last taken, and whether it is looked for in the primary directory alone.
inline Name_Id Current_Main = Types::No_Name;
inline bool Look_In_Primary_Directory_For_Current_Main = false;

// Status calls made by the lookups and the time stamps, for the benchmark and the tests.
inline uint64_t Status_Calls = 0;

Name_Id Locate_Source_File(Name_Id name);
Name_Id Locate_Library_File(Name_Id name);
// The directories a search of KIND looks in, in order, each as the prefix of a name that is
// not absolute ("" for the name as given): the primary directory (when searched) first.
std::vector<std::string> Search_Prefixes(File_Kind kind);
Name_Id Locate_Source_File_With_Attributes(Name_Id name, File_Attributes& attributes);
Name_Id Locate_Library_File_With_Attributes(Name_Id name, File_Attributes& attributes);
Name_Id Search_File_With_Attributes(Name_Id name, File_Kind kind, File_Attributes& attributes,
                                    bool full_name = false);
Name_Id Search_File(Name_Id name, File_Kind kind, bool full_name = false);
Name_Id Cached_Search_File(Name_Id name, File_Kind kind, File_Attributes& attributes);
void Enable_File_Cache(bool on);
Name_Id Locate_In_Directory(Name_Id name, File_Kind kind, Nat dir, std::string_view text,
                            File_Attributes& attributes);
Name_Id Locate_Source_In_Directory(Name_Id name, Nat dir, std::string_view text);

Time_Stamp File_Time_Stamp(Name_Id name);
Time_Stamp Path_Time_Stamp(Name_Id name);
Time_Stamp Existing_File_Time_Stamp(Name_Id name);
Time_Stamp File_Time_Stamp_With_Attributes(Name_Id name, File_Attributes& attributes);
Time_Stamp Source_File_Time_Stamp(Name_Id name);
Name_Id Locate_Source_With_Stamp(Name_Id name, const Time_Stamp& stamp);

bool Is_Regular_File_Attr(const char* name, File_Attributes& attributes);
bool Is_Directory_Attr(const char* name, File_Attributes& attributes);
bool Is_Readable_Attr(const char* name, File_Attributes& attributes);
bool Is_Writable_Attr(const char* name, File_Attributes& attributes);
bool Is_Executable_Attr(const char* name, File_Attributes& attributes);
bool Is_Symbolic_Link_Attr(const char* name, File_Attributes& attributes);
int64_t File_Length_Of(const char* name, File_Attributes& attributes);
System::OS_Lib::OS_Time File_Modification_Time(const char* name, File_Attributes& attributes);

// --- Reading source and library files

inline constexpr char EOF_Character = 26;
// Null descriptor: the outcome of a source read that found no file.
inline constexpr System::OS_Lib::File_Descriptor Null_FD = -2;

// A text read whole: characters Lo .. Hi, the end-of-file character at Hi. Empty (no
// characters) for none. One allocation of exactly the final size.
struct Text_Buffer {
  std::unique_ptr<char[]> Chars;
  Types::Source_Ptr Lo = 0;
  Types::Source_Ptr Hi = Types::No_Location;

  explicit operator bool() const { return Chars != nullptr; }
  char& operator[](Types::Source_Ptr index) { return Chars[index - Lo]; }
  const char& operator[](Types::Source_Ptr index) const { return Chars[index - Lo]; }
};

// Reads up to LENGTH bytes into CHARS: one read normally, more when the system delivers less;
// stops at the end of the file or an error. The count read.
std::size_t Read_Whole(System::OS_Lib::File_Descriptor fd, char* chars, std::size_t length);

// The library file of that simple name, found along the library path (without the cache),
// read by Read_Library_Info_File. With FATAL, a missing file ends the tool.
Text_Buffer Find_And_Read_Library_Info(Name_Id lib_file, bool fatal);
// Reads the library file FULL (indices 0 .. length); with Opt::Check_Object_Stamps its object
// must exist (or the library be read-only) and be no older. None when refused or unreadable
// and FATAL is off.
Text_Buffer Read_Library_Info_File(Name_Id full, File_Attributes& attributes, bool fatal);

struct Source_Text {
  Text_Buffer Text; // Hi is No_Location when nothing was read
  System::OS_Lib::File_Descriptor FD = Null_FD;
};
// The file located for kind KIND, read from index LO. The main source not found is fatal.
Source_Text Read_Source_File_Text(Name_Id name, Types::Source_Ptr lo, File_Kind kind);

Name_Id Current_Full_Library_Name();
Name_Id Current_Full_Object_Name();
Name_Id Current_Full_Source_Name();
Time_Stamp Current_Library_File_Stamp();
Time_Stamp Current_Object_File_Stamp();
// The status of that object as its time stamp was taken (unset when it was not).
const File_Attributes& Current_Object_File_Attributes();
Time_Stamp Current_Source_File_Stamp();
// The full names of the sources read (outside the default source directory), each followed
// by a line feed, in reading order.
inline Table::Table<char, 1, 10000, 100> File_Name_Chars{"File_Name_Chars", "table.adb",
                                                         "osint.adb:196"};
void Write_Recorded_Source_Names();
bool Library_File_Is_Read_Only(Name_Id lib_file); // the name must end with ".ali"

} // namespace Osint
