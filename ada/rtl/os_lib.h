// The operating-system interface of the Ada tools (unit System::OS_Lib): environment, files
// by name and by descriptor, the file-attribute record, directories, path names, file times,
// the unique temporary file, process exit, and starting and waiting for programs. Thin
// wrappers over the C library and POSIX; nothing here prints. Path names use the directory
// separator '/' and the path separator ':'.
#pragma once

#include "ada/rtl/exceptions.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace System::OS_Lib {

inline constexpr char Directory_Separator = '/';
inline constexpr char Path_Separator = ':';

// Raised when changing into or creating a directory fails.
inline constexpr Ada::Exceptions::Exception_Data Directory_Error_Data{
    nullptr, "SYSTEM.OS_LIB.DIRECTORY_ERROR"};
inline constexpr Ada::Exceptions::Exception_Id Directory_Error = &Directory_Error_Data;

// --- Environment

// The value of the variable; an unset variable reads as empty.
std::string Getenv(std::string_view name);
void Setenv(std::string_view name, std::string_view value);
// File names are case-sensitive unless VOLE_FILE_NAME_CASE_SENSITIVE is exactly "0";
// environment variable names always are.
bool File_Names_Case_Sensitive();
inline constexpr bool Env_Vars_Case_Sensitive = true;

// --- Time

// A file's modification time in seconds since the epoch; Invalid_Time when unknown.
using OS_Time = int64_t;
inline constexpr OS_Time Invalid_Time = -1;

struct Time_Parts {
  int Year, Month, Day, Hour, Minute, Second;
};
// The time split in Coordinated Universal Time, whatever TZ says.
Time_Parts GM_Split(OS_Time time);

// --- File attributes

// The answers about one file, filled by one status call on the first query that needs one
// (a separate link-status call for the link question). Reset before reusing it for another
// file. At most 32 bytes: callers keep one per cached file.
struct File_Attributes {
  int64_t Timestamp = Invalid_Time;
  int64_t Length = -1;
  int32_t Timestamp_Nanoseconds = 0; // the part of the modification time below the second
  int16_t Error = 0;                 // errno of the failed status call, else 0
  uint8_t Status_Known = 0;          // the status call was made
  uint8_t Link_Known = 0;            // the link-status call was made
  uint8_t Exists = 0;
  uint8_t Regular = 0;
  uint8_t Directory = 0;
  uint8_t Readable = 0;   // owner read permission
  uint8_t Writable = 0;   // owner write permission
  uint8_t Executable = 0; // owner execute permission
  uint8_t Symbolic_Link = 0;
};
static_assert(sizeof(File_Attributes) <= 32, "the file-attribute record must fit 32 bytes");

inline void Reset_Attributes(File_Attributes& attributes) {
  attributes = File_Attributes{};
}

// Whether the time A is strictly before B (modification times to the nanosecond).
inline bool Earlier(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}
inline struct timespec Modification_Time(const File_Attributes& attributes) {
  return {static_cast<time_t>(attributes.Timestamp), attributes.Timestamp_Nanoseconds};
}

// Queries on a NUL-terminated name and a record (answered from the record when filled).
bool File_Exists_Attr(const char* name, File_Attributes& attributes);
bool Is_Regular_File_Attr(const char* name, File_Attributes& attributes);
bool Is_Directory_Attr(const char* name, File_Attributes& attributes);
bool Is_Readable_File_Attr(const char* name, File_Attributes& attributes);
bool Is_Writable_File_Attr(const char* name, File_Attributes& attributes);
bool Is_Executable_File_Attr(const char* name, File_Attributes& attributes);
bool Is_Symbolic_Link_Attr(const char* name, File_Attributes& attributes);
int64_t File_Length_Attr(const char* name, File_Attributes& attributes); // -1 when unknown
OS_Time File_Time_Stamp_Attr(const char* name, File_Attributes& attributes);

// The same with a private record.
bool Is_Regular_File(const std::string& name);
bool Is_Directory(const std::string& name);
bool Is_Readable_File(const std::string& name);
bool Is_Writable_File(const std::string& name);
bool Is_Executable_File(const std::string& name);
bool Is_Symbolic_Link(const std::string& name);
OS_Time File_Time_Stamp(const std::string& name);
// Whether the paths A and B name the same file: the same device and inode when both exist,
// else the same path once ".", ".." and symbolic links of the directories are resolved.
bool Same_File(const std::string& a, const std::string& b);
// Empty when NAME can be opened for reading, else the system's text for why it cannot
// ("Permission denied").
std::string Open_For_Reading_Error(const std::string& name);

// --- Files by descriptor

using File_Descriptor = int;
inline constexpr File_Descriptor Invalid_FD = -1;
inline constexpr File_Descriptor Standin = 0;
inline constexpr File_Descriptor Standout = 1;
inline constexpr File_Descriptor Standerr = 2;

File_Descriptor Open_Read(const std::string& name);
File_Descriptor Open_Read_Write(const std::string& name); // neither created nor truncated
// Created or truncated, permission bits 0666 before the umask.
File_Descriptor Create_File(const std::string& name);
// Opened for writing at its end, created (0666) when absent.
File_Descriptor Open_Append(const std::string& name);

// Counts transferred; -1 on error. Write retries short writes until all is written or a
// write fails, so a count below n means the rest could not be written.
long Read(File_Descriptor fd, void* buffer, std::size_t n);
long Write(File_Descriptor fd, const void* buffer, std::size_t n);
bool Close(File_Descriptor fd);
int64_t File_Length(File_Descriptor fd); // -1 on error
bool Delete_File(const std::string& name);

// A new file in the current directory named "VOLE-TEMP-" six digits ".TMP", opened for
// reading and writing. The digits count up over the process: a name that exists (a file or
// a link planted there) is skipped, never opened or followed. Invalid_FD and an empty name
// when no file could be made.
struct Temp_File {
  File_Descriptor FD;
  std::string Name;
};
Temp_File Create_Temp_File();

// --- Directories and path names

std::string Get_Current_Dir();            // the process's working directory, without a final '/'
void Change_Dir(const std::string& name); // Directory_Error when it fails
void Make_Dir(const std::string& name);   // Directory_Error when it fails (mode 0777)

bool Is_Absolute_Path(std::string_view name);
// An absolute name: name taken relative to directory (the current directory when empty),
// "." and ".." and repeated separators removed. With resolve_links every symbolic link met
// on the way is replaced by its target first (so ".." after a link leaves the target);
// without it the names are handled as text. Components that do not exist are kept.
std::string Normalize_Pathname(std::string_view name, std::string_view directory = {},
                               bool resolve_links = true);

// The first executable regular file of that name in the directories of PATH, in order
// (empty entries are skipped); a name with a '/' is taken as it stands. The answer is
// absolute; empty when none was found.
std::string Locate_Exec_On_Path(std::string_view name);
// PATH becomes directory ':' its old value.
void Prepend_To_Path(std::string_view directory);

// --- Process

[[noreturn]] void OS_Exit(int status);
[[noreturn]] void OS_Abort();

// --- Programs (os_lib_spawn.cc). The program is a path (locate it first); the arguments
// follow it unchanged; the standard streams are inherited unless said otherwise.

using Process_Id = int;
inline constexpr Process_Id Invalid_Pid = -1;
using Argument_List = std::vector<std::string>;

// On this platform arguments need no quoting: returns them unchanged.
inline const Argument_List& Normalize_Arguments(const Argument_List& arguments) {
  return arguments;
}

// Runs the program and waits: its exit status, or -1 when it could not start or did not
// exit normally (killed by a signal).
int Spawn(const std::string& program, const Argument_List& arguments);
// The same with standard output (and, with error_to_output, standard error) sent to fd.
int Spawn(const std::string& program, const Argument_List& arguments, File_Descriptor output,
          bool error_to_output = true);

// Starts the program without waiting: its process id, or Invalid_Pid when it could not start.
Process_Id Non_Blocking_Spawn(const std::string& program, const Argument_List& arguments);
Process_Id Non_Blocking_Spawn(const std::string& program, const Argument_List& arguments,
                              File_Descriptor output, bool error_to_output = true);

// Waits for any child: its id and whether it exited with status 0; Invalid_Pid when there
// is no child left.
Process_Id Wait_Process(bool& success);

// Sends the interrupt signal (SIGINT) to the process.
void Interrupt_Process(Process_Id pid);

// Makes handler run when the process receives SIGINT.
void Install_Interrupt_Handler(void (*handler)());
// Makes handler run when the process receives SIGTERM; a handler that returns ends the
// process by that signal.
void Install_Termination_Handler(void (*handler)());

// The child a blocking Spawn is waiting for (Invalid_Pid when none), for a signal handler that
// must stop it before it removes what the child was writing.
Process_Id Blocking_Child();
// What a caller that forks and waits on its own publishes the same way.
void Set_Blocking_Child(Process_Id pid);

// Holds SIGINT and SIGTERM back while it lives (they are delivered when the outermost hold
// ends), so that their handler never runs between the start of a child and the record of it
// that the handler reads. Children started meanwhile get the signal mask from before.
class Signal_Hold {
public:
  Signal_Hold();
  ~Signal_Hold();
  Signal_Hold(const Signal_Hold&) = delete;
  Signal_Hold& operator=(const Signal_Hold&) = delete;
};
// In a child forked under a hold, before it executes another program: the mask from before.
void Restore_Signal_Mask_For_Child();

// Waits for that child to end (the signal handlers' wait: waitpid(2) only, again after an
// interruption); nothing when it is not a child.
void Wait_For_End_Of(Process_Id pid);

int Number_Of_CPUs();
// The processors this process may run on (its affinity mask, as taskset sets it), at least 1.
int Number_Of_Usable_CPUs();

} // namespace System::OS_Lib
