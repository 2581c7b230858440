// Unit Make: the build driver's state. Its switch tables and result tables, the table of
// sources that became obsolete, and the scanning of the command line into them.
#pragma once

#include "ada/frontend/opt.h"
#include "ada/frontend/table.h"
#include "ada/frontend/types.h"
#include "ada/rtl/os_lib.h"

#include <string>
#include <string_view>
#include <vector>

namespace Make {

using Types::Int;
using Types::Name_Id;

// --- Tables

// The program a switch is for; None is the build driver itself.
enum Program_Kind : uint8_t { None, Compiler, Binder, Linker };

// Switch strings are copies that live until exit.
using Switch_Table = Table::Table<const std::string*, 1, 20, 100>;
inline Switch_Table Kob_Switches{"Make.Kob_Switches", "table", "make.adb:147"};
inline Switch_Table Binder_Switches{"Make.Binder_Switches", "table", "make.adb:155"};
inline Switch_Table Linker_Switches{"Make.Linker_Switches", "table", "make.adb:163"};
// Components shared with Switch.M.Normalized_Switches.
inline Switch_Table Switches_To_Check{"Make.Switches_To_Check", "table", "make.adb:171"};

inline Table::Table<Name_Id, 1, 10, 100> Failed_Links{"Make.Failed_Links", "table", "make.adb:179"};
inline Table::Table<Name_Id, 1, 10, 100> Successful_Links{"Make.Successful_Links", "table",
                                                          "make.adb:187"};

struct Bad_Compilation_Info {
  Name_Id File;
  Name_Id Unit;
  bool Found; // False: the source was not found
};
inline Table::Table<Bad_Compilation_Info, 1, 20, 100> Bad_Compilation{"Make.Bad_Compilation",
                                                                      "table", "make.adb:219"};

struct Dependency {
  Name_Id Depending;
  Name_Id Depends_On;
};
inline Table::Table<Dependency, 1, 20, 100> Dependencies{"Make.Dependencies", "table",
                                                         "make.adb:299"};
inline Table::Table<Name_Id, 1, 4, 100> Temp_File_Paths{"Make.Temp_File_Paths", "table",
                                                        "make.adb:586"};
inline Table::Table<Int, 1, 50, 100> Good_ALI{"Make.Good_ALI", "table", "make.adb:1682"};

// The table of PROGRAM (not None).
Switch_Table& Switches_Of(Program_Kind program);
// S as the last switch of PROGRAM, or as its first when APPEND is False.
void Add_Switch(std::string_view s, Program_Kind program, bool append = true);

// Sources that became obsolete, by simple file name.
void Add_Obsoleted(Name_Id file);
bool Is_Obsoleted(Name_Id file);
void Reset_Obsoleted();

// True for a file that a compilation or a link killed part way left behind: an empty file, one
// that does not begin with the ELF magic (the assembler and the linker write the header last),
// or one that is not whole (shorter than its header, or its section-header table, which they
// also write last, ends past the end of the file). A file that is missing, not a regular file
// or cannot be read is false: the time stamps decide for it.
// KNOWN, when given and filled, is the file's status already taken.
bool Is_Incomplete_Output(const std::string& path,
                          const System::OS_Lib::File_Attributes* known = nullptr);

// Notifies every recorded bad compilation: "compilation error" or "not found".
void Report_Bad_Compilations();

// Empties every table of the unit; part of the build driver's start-up.
void Initialize();

// --- The run

// Everything after program start; never returns (status 0, 4 or 5).
[[noreturn]] void Run_Build();
// Help, version, the hand-off of project builds, the command line and its checks.
void Initialize_Build();

// --- The command line

inline Program_Kind Current_Section = None;
inline bool Output_Name_Seen = false;
inline bool Object_Dir_Seen = false;
inline Opt::String_Setting Object_Directory; // absolute, ending with '/'
inline Int M_Switch_Count = 0;
inline Opt::String_Setting Runtime_Name;
inline Opt::String_Setting Map_File_Name;
inline Opt::String_Setting User_Mapping_File;
inline Opt::String_Setting Project_File_Name;
inline bool Project_File_Expected = false;
inline bool Main_On_Command_Line = false;
inline bool Compile_Phase_On = true;
inline bool Named_Files_Only = false;
inline bool Bind_Phase_On = true;
inline bool Link_Phase_On = true;
inline bool Usage_Pending = true;
inline std::string Kob_Program = "kob";
inline std::string Binder_Program = "volebind";
inline std::string Link_Program = "volelink";
// The text after --subdirs=: the subdirectory of the object and library directories.
inline Opt::String_Setting Subdirectory;

// Records what one argument means; a refusal is fatal (status 4). An empty one is ignored.
void Scan_Argument(std::string_view argument);

// Enters DIR (made absolute, ending with '/') in the name table with bit 0 of its byte
// information set: units whose library files lie there are never recompiled.
void Mark_Library_Directory(std::string_view dir);

// The usage text, on the current output.
void Usage();

// --- The compilation phase, the executable check, the binder and the link driver

inline bool Force_Named_Files = false; // -f, -u and a main named together
inline bool Relink_Needed = false;     // the current main's executable is stale
inline bool Produces_Object = true;    // the current compilation writes an object
inline bool Syntax_Check_Only = false; // the last compilation started had -voles
inline Int Mains_Given = 0;
inline std::string Kob_Path, Binder_Path, Link_Path;

// What the compilation phase of one main found.
struct Closure_Result {
  Name_Id First_Compiled_File = Types::No_Name;
  Name_Id MRO_File = Types::No_Name; // the most recent object of the up-to-date part
  Types::Time_Stamp MRO_Stamp = Types::Empty_Time_Stamp;
  bool Is_Main_Unit = false;
};

// Before the first main: the interrupt handler, the mapping-file slots and their removal
// at exit (unless temporary files are kept).
void Prepare_Compilations();
// The binder files of MAIN_ALI (spec, body, library file and object, where the binder and the
// link driver write them) are being written: an interrupt stops the program that writes them
// and removes them. Forget_Binder_Files ends that once the link driver is done.
void Note_Binder_Files(Name_Id main_ali);
void Forget_Binder_Files();
// Brings the closure of MAIN_SOURCE up to date with the compiler arguments ARGUMENTS.
// EXECUTABLE is the program the closure is linked into, No_Name when only objects are built:
// objects older than it, when it is whole, are not read for their completeness.
Closure_Result Compile_Closure(Name_Id main_source, Int main_index,
                               const std::vector<std::string>& arguments, Name_Id executable);
// Whether the last Compile_Closure read the first bytes of EXECUTABLE; if so, INCOMPLETE is
// what they showed, so that the program's check after a phase that compiled nothing does not
// read them again.
bool Program_Read_As_Incomplete(Name_Id executable, bool& incomplete);
// PROGRAM and its arguments on the current output, as a command line (nothing with -q).
void Show_Command(std::string_view program, const std::vector<std::string>& arguments);

// -M: the dependency list of every library file read, on standard output.
void Write_Dependency_List();
// True when the executable must be bound and linked again; MRO_STAMP is overwritten.
bool Check_Executable(Name_Id executable, Name_Id main_source, Name_Id mro_file,
                      Types::Time_Stamp& mro_stamp);
void Bind(Name_Id main_ali); // returns only on success
void Link(Name_Id main_ali); // records the result; fatal unless -k with several mains

} // namespace Make
