// Unit Makeutl: what the build driver shares with the library lister, the build-products
// cleaner and the naming tool. The main list of the command line (Mains), the compile queue
// with its mark set of every (file, unit index) pair ever queued (Queue), the ways to end a
// run, the informational and verbose lines, the installation prefix of the running program,
// and a few file-name and switch-list operations.
//
// All state is process-wide and unsynchronized; Initialize runs once at start-up.
#pragma once

#include "ada/frontend/osint.h"
#include "ada/frontend/table.h"
#include "ada/frontend/types.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Makeutl {

using Types::Int;
using Types::Name_Id;
using Types::No_Name;

// Start-up: both tables empty (10 and 1000 times the table factor), the mark set empty, the
// queue not yet initialized.
void Initialize();

// --- The main list

struct Main_Entry {
  Name_Id File = No_Name;
  Int Index = 0; // unit index in a multi-unit source, 0 for a one-unit source
};

namespace Mains {

inline Table::Table<Main_Entry, 1, 10, 100> Names{"Makeutl.Mains.Names", "table",
                                                  "makeutl.adb:Names"};

// Enters NAME (case folded where file names are case-insensitive) and appends it.
void Register(std::string_view name, Int index = 0);
void Clear();  // no entries, cursor at the start; the storage stays
void Rewind(); // cursor at the start
Int Count();
// The next main, its file name completed with ".adb" or ".ads" when it has no extension and
// one of those is on the source path (the completed name is stored back). After the last
// main: (No_Name, 0) and the empty string.
Main_Entry Next_Entry();
std::string Next_Name();
// Gives the single main unit index INDEX; fatal with no main or with several. 0 does nothing.
void Set_Unit_Index(Int index);

} // namespace Mains

// --- The compile queue

namespace Queue {

// What a caller queues: the file, the unit it should hold (No_Name when unknown) and the unit
// index in a multi-unit source.
struct Source_Info {
  Name_Id File = No_Name;
  Name_Id Unit = No_Name;
  Int Index = 0;
};

struct Queued_Source {
  Name_Id File = No_Name;
  Name_Id Unit = No_Name;
  Int Index = 0;
  bool Taken = false;
};

inline Table::Table<Queued_Source, 1, 1000, 100> Q{"Makeutl.Queue.Q", "table", "makeutl.adb:Q"};
// The next entry to take.
inline Int Q_First = 1;

// Empties the queue (not the mark set); with FORCE false only the first call acts.
void Reset(bool force = false);
// Appends SOURCE unless its (File, Index) pair was ever queued since the last Clear_Marks;
// True when appended. With debug flag q the append is traced.
bool Add(const Source_Info& source);
bool Add_Source(const Source_Info& source);
// The entry at Q_First, advancing it; False (and SOURCE unchanged) when all were taken.
bool Take_Next(Source_Info& source);
bool Is_Done();
Int Taken_Count();
Int Queued_Count();
// File of entry N, No_Name beyond the last.
Name_Id File_At(Int n);
// Forgets every queued pair, so that every source can be queued again.
void Clear_Marks();

} // namespace Queue

// --- Ending a run

// A non-empty MESSAGE with a failure kind is fatal (on standard error, status 4; nothing at
// all with Opt.Silent_Exit); with success it is written without an end of line. Then the
// name table is finalized and the process ends with KIND.
[[noreturn]] void End_Run(Osint::Exit_Kind kind, std::string_view message = {});
// Writes the pending tool messages first when FLUSH_MESSAGES asks and some were counted.
[[noreturn]] void Fail_And_Exit(std::string_view message, bool flush_messages = false);

// --- Messages

// "<program>: ", then "\"NAME\" " unless NAME is No_Name, then MESSAGE, on the current output.
void Notify(Name_Id name, std::string_view message);
// The name as messages show it: only its last component with debug flag f.
std::string Message_File_Name(Name_Id name);
// With Opt.Verbose and Opt.Verbose_Level >= LEVEL: PREFIX "NAME_1" TEXT_1 ["NAME_2" ]TEXT_2.
void Verbose_Message(Name_Id name_1, std::string_view text_1, Name_Id name_2 = No_Name,
                     std::string_view text_2 = {}, std::string_view prefix = "  ", Int level = 3);

// --- Installation prefix

// The installation directory of the running program (argument 0, or its place on PATH),
// ending with '/'; empty when it is not in a "bin" directory.
std::string Install_Prefix_Of_Program();
// The same for the path of an executable.
std::string Install_Dir_Of_Path(std::string_view path);

// --- File names and indexes

// D of a name X~D.E (pkg~3.ali gives 3); 0 for any other name.
Int Unit_Index_Of_File_Name(Name_Id name);
// The last component of MAIN without its extension, then SEPARATOR and INDEX when INDEX > 0.
Name_Id Indexed_Base_Name(std::string_view main, Int index, char separator);
Name_Id Enter_Name(std::string_view text);

// --- Switch lists

using String_Access = std::shared_ptr<std::string>;
// Slots 1 .. LAST of the list are in use (list[0] is slot 1).
using Switch_List = std::vector<String_Access>;

// Stores OPTION at LAST + 1, doubling the list when it is full.
void Append_Option(String_Access option, Switch_List& list, Int& last);
void Append_Option(std::string_view option, Switch_List& list, Int& last);

using Fail_Procedure = void (*)(std::string_view message);
// Puts PARENT before the relative path of a search-path switch (and of a non-switch value
// with INCLUDING_NON_SWITCH); with an empty PARENT calls FAIL instead. A null SWITCH_VALUE is
// left alone.
void Make_Switch_Absolute(String_Access& switch_value, std::string_view parent, Fail_Procedure fail,
                          bool for_binder = false, bool including_non_switch = true,
                          bool including_runtime = true);

// --- Hashing: buckets 0 .. 6150

inline constexpr Int Hash_Buckets = 6151;
Int String_Hash(std::string_view text);
Int Name_Hash(Name_Id name);

// A copy of TEXT that lives for the rest of the run at a fixed address: the switch tables
// hold such pointers and are emptied without freeing them, as a later table may share one.
const std::string* Permanent_String(std::string_view text);

// The run time named by --RTS=NAME: its source and library directories set in the options
// (with the default source directories off), or, when either is missing, the message that
// says which.
std::optional<std::string> Use_Runtime(const std::string& name);

} // namespace Makeutl
