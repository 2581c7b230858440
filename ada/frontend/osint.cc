/*
 * Finds source, library and configuration files for the Ada tools, and handles the running
 * program's name, exit status and output file. Initialize must come first: it gives both directory
 * tables an entry 0, the primary directory, behind which the Add_ functions append. Lookups pass
 * through Cached_Search_File to Search_File_With_Attributes, which tries the directories in table
 * order and hands back a File_Attributes record that later queries can use instead of asking the
 * system again. Several functions work through the shared Name_Buffer and overwrite it.
 */
#include "ada/frontend/osint.h"

#include "ada/frontend/fmap.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/output.h"
#include "ada/frontend/sdefault.h"
#include "ada/rtl/command_line.h"
#include "ada/rtl/exceptions.h"
#include "options/relocation.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace Osint {

namespace OS = System::OS_Lib;
using Namet::Name_Buffer;
using Types::No_Name;

namespace {

// --- Program kind and output file state

Program_Kind Running_Kind = Unspecified;
// Set by the first Set_Program call; a second call is then a fatal error.
bool Program_Set = false;
Exit_Kind Recorded_Exit_Kind = E_Success;

// Open_Output sets the descriptor and the name together, so one output file is current at a time.
// The name is kept because Fail_Disk_Full has to report and delete the file.
OS::File_Descriptor Output_FD = OS::Invalid_FD;
Name_Id Output_File_Name = No_Name;

bool Is_Separator(char c) {
  return c == OS::Directory_Separator || c == '/';
}

// Changes A to Z alone, whatever the locale.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// --- Search path state

std::size_t Path_Scan_Position = 0;
// Set on the first call of Relocate_Install_Path even when no prefix is found, so the environment
// and the executable are examined once per run.
bool Install_Prefix_Known = false;
std::string Install_Prefix;
std::optional<std::string> Default_Source_Dir_Cache;

// The copy comes from malloc and belongs to the table it is stored in. Release_Entries and the
// Set_ functions for the primary directory give it back with free, so entries must not be made
// with new.
Directory_Name Duplicate(std::string_view text) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr)
    Standard::Raise_Storage_Error("osint.adb", 230);
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

// Frees the strings but leaves the table's length alone; callers run Init afterwards. Clearing
// each slot makes a second release harmless, since free accepts null.
void Release_Entries(Search_Directories& table) {
  if (table.Items == nullptr)
    return;
  for (Int j = 0; j <= table.Last(); ++j) {
    std::free(table[j]);
    table[j] = nullptr;
  }
}

// Appends through Increment_Last, so that a locked table fails at the generic's line 116.
void Append_Entry(Search_Directories& table, std::string_view text) {
  table.Increment_Last();
  table[table.Last()] = Duplicate(text);
}

// A missing file and an empty one both give empty text, and opened tells them apart.
std::string Contents_Of(const std::string& name, bool& opened) {
  std::string text;
  OS::File_Descriptor fd = OS::Open_Read(name);
  opened = fd != OS::Invalid_FD;
  if (!opened)
    return text;
  int64_t length = OS::File_Length(fd);
  if (length > 0) {
    text.resize(static_cast<std::size_t>(length));
    std::size_t have = 0;
    // A read may deliver fewer bytes than asked for, so it is repeated until the text is full. If
    // the file ends early or a read fails, the resize below cuts the text to what arrived.
    while (have < text.size()) {
      long got = OS::Read(fd, text.data() + have, text.size() - have);
      if (got <= 0)
        break;
      have += static_cast<std::size_t>(got);
    }
    text.resize(have);
  }
  OS::Close(fd);
  return text;
}

// --- Lookup state

struct Cache_Element {
  // May be No_Name after a failed search; Cached_Search_File does not treat such an entry as a
  // hit.
  Name_Id Located;
  File_Attributes Attributes;
};

// Keyed by the simple name alone; entries are never removed. A build driver looks up two
// files per unit of a closure, so the buckets grow with the entries: a fixed bucket count
// made every lookup of a large closure walk a long chain.
std::unordered_map<Name_Id, Cache_Element> File_Cache;
// While this is off, Cached_Search_File neither reads nor fills the cache.
bool File_Cache_Enabled = false;

// Made at start-up: the record every search starts from.
File_Attributes Unknown_Attributes;

// Counts the status call a query is about to make on a record not yet filled.
void Count_Status(const File_Attributes& attributes) {
  // Has to run before the system query, because that query fills the record and the call would
  // then no longer be counted.
  if (!attributes.Status_Known)
    ++Status_Calls;
}

// A file whose time cannot be obtained gets the empty stamp, the same value the functions below
// return for No_Name.
Time_Stamp Stamp_Of(OS::OS_Time time) {
  if (time == OS::Invalid_Time)
    return Types::Empty_Time_Stamp;
  // (A host whose directory separator is '\' rounds odd seconds up; this one does not.)
  OS::Time_Parts p = OS::GM_Split(time);
  return Types::Make_Time_Stamp(p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second);
}

// Config has no directories of its own and would get the source table here, so callers deal with
// that kind before they ask.
Search_Directories& Path_Of_Kind(File_Kind kind) {
  return kind == Library ? Lib_Search_Directories : Src_Search_Directories;
}

} // namespace

// --- Program kind, exit and failure

int Exit_Status_Of(Exit_Kind kind) {
  // Warnings alone count as success. Fatal errors and aborts leave the switch and share status 4,
  // as would a value not listed.
  switch (kind) {
  case E_Success:
  case E_Warnings:
    return 0;
  case E_No_Code:
    return 6;
  case E_No_Compile:
    return 1;
  case E_Errors:
    return 5;
  case E_Fatal:
  case E_Abort:
    break;
  }
  return 4;
}

void Set_Program(Program_Kind kind) {
  if (Program_Set)
    Fail_With_Message("Set_Program called twice");
  Program_Set = true;
  Running_Kind = kind;
}

Program_Kind Running_Program() {
  return Running_Kind;
}

void Exit_With_Code(Exit_Kind kind) {
  if (kind == E_Abort)
    OS::OS_Abort();
  OS::OS_Exit(Exit_Status_Of(kind));
}

// Leaves by raising, which gives handlers further up a chance to act, whereas Exit_With_Code asks
// the system to end the process.
void Terminate_With_Code(Exit_Kind kind) {
  Recorded_Exit_Kind = kind;
  Ada::Exceptions::Raise_Exception(Types::Terminate_Program, "osint.adb:2207");
}

// Output is switched to standard error first, so the program name and the message go there
// together. Callers have no recovery after this call and count on the exit with status 4.
void Fail_With_Message(std::string_view message) {
  Output::Use_Standard_Error();
  Write_Program_Name();
  Output::Write_String(": ");
  Output::Write_String(message);
  Output::Write_End_Of_Line();
  Exit_With_Code(E_Fatal);
}

// Replaces the contents of Name_Buffer with the bare command name: "/usr/bin/Tool.EXE" leaves
// "Tool".
void Command_Name_To_Buffer() {
  std::string_view argument = Ada::Command_Line::Command_Name();
  std::size_t start = argument.size();
  while (start > 0 && !Is_Separator(argument[start - 1]))
    --start;
  std::string_view simple = argument.substr(start);
  // At least five characters are required, so a command called just ".exe" keeps its name instead
  // of becoming empty.
  if (simple.size() >= 5) {
    std::string_view last = simple.substr(simple.size() - 4);
    if (last[0] == '.' && Lower(last[1]) == 'e' && Lower(last[2]) == 'x' && Lower(last[3]) == 'e')
      simple.remove_suffix(4);
  }
  Name_Buffer.Length = 0;
  Namet::Add_Str_To_Name_Buffer(simple);
}

void Write_Program_Name() {
  // The caller may be in the middle of building a name in Name_Buffer, so its contents are put
  // aside here and restored at the end.
  std::string saved(Name_Buffer.View());
  Command_Name_To_Buffer();
  for (Int j = 0; j < Name_Buffer.Length; ++j)
    Name_Buffer.Chars[j] = Lower(Name_Buffer.Chars[j]);
  Output::Write_String(Name_Buffer.View());
  Name_Buffer.Length = 0;
  Namet::Add_Str_To_Name_Buffer(saved);
}

// Puts nam in the place of prog within the command name and keeps what surrounds it. For command
// "arm-bind-9", prog "bind" and nam "link", the match starts at 5, so e is 4 and t is 9, and the
// result is "arm-link-9". Neither argument may point into Name_Buffer, which is overwritten first.
std::string Sibling_Program_Name(std::string_view nam, std::string_view prog) {
  Command_Name_To_Buffer();
  std::string_view buffer = Name_Buffer.View();
  // Positions below are 1-based, as the rule is stated: the buffer is 1 .. L.
  auto length = static_cast<int64_t>(buffer.size());
  // Signed lengths matter: when prog is longer than the command name, the bound of the search loop
  // goes to zero or below and the loop does not run, where an unsigned value would wrap.
  auto prog_length = static_cast<int64_t>(prog.size());
  int64_t s = 1;
  for (int64_t j = length; j >= 1; --j)
    if (Is_Separator(buffer[j - 1]) || buffer[j - 1] == ':') {
      // The simple name starts after the last separator or colon.
      s = j + 1;
      break;
    }
  int64_t e = 0;
  for (int64_t j = s; j <= length - prog_length + 1; ++j)
    if (buffer.substr(j - 1, prog.size()) == prog) {
      e = j - 1;
      break;
    }
  int64_t t = e + prog_length + 1;
  std::string result;
  if (e >= s)
    result.append(buffer.substr(s - 1, e - s + 1));
  result.append(nam);
  if (t <= length)
    result.append(buffer.substr(t - 1));
  return result;
}

namespace {

// The name in the buffer may be followed by a NUL; the file name ends before the first one.
std::string Output_Name_From_Buffer() {
  std::string_view text = Name_Buffer.View();
  std::size_t nul = text.find('\0');
  return std::string(nul == std::string_view::npos ? text : text.substr(0, nul));
}

// The caller puts the file name in Name_Buffer beforehand. The name is recorded before the file is
// opened, and a file that cannot be opened ends the program, so callers need not test the
// descriptor.
OS::File_Descriptor Open_Output(bool append) {
  std::string name = Output_Name_From_Buffer();
  Output_File_Name = Namet::Enter_New_Name_From_String(name);
  Output_FD = append ? OS::Open_Append(name) : OS::Create_File(name);
  if (Output_FD == OS::Invalid_FD)
    Fail_With_Message("Cannot create: " + name);
  return Output_FD;
}

} // namespace

OS::File_Descriptor Create_Output_File(bool) {
  return Open_Output(false);
}

OS::File_Descriptor Open_Output_File_For_Append(bool) {
  return Open_Output(true);
}

void Write_Output_Checked(const void* bytes, std::size_t count) {
  long written = OS::Write(Output_FD, bytes, count);
  // A short write counts as a full disk just as an error does. The negative case is tested first
  // because the cast would turn -1 into a huge count that passes.
  if (written < 0 || static_cast<std::size_t>(written) < count)
    Fail_Disk_Full();
}

void Write_Output_Line(std::string_view text) {
  Write_Output_Checked(text.data(), text.size());
  Write_Output_Checked("\n", 1);
}

void Fail_Disk_Full() {
  Output::Write_String("error: disk full writing ");
  Namet::Write_Name_Decoded(Output_File_Name);
  Output::Write_End_Of_Line();
  // The incomplete file is removed so that no later step takes it for a finished one.
  OS::Delete_File(Namet::Name_As_String(Output_File_Name));
  Exit_With_Code(E_Fatal);
}

// --- Search paths

void Initialize() {
  // Adding fields that take the record past 32 bytes makes every start-up fail here.
  Ada::Assertions::Assert(sizeof(File_Attributes) <= 32, "osint.adb:3338");
  Unknown_Attributes = File_Attributes{};
  // Cached locations belong to the previous search paths, so they are dropped along with them.
  File_Cache.clear();
  Opt::Identifier_Character_Set = '1';
  Initialize_Files_To_Process();
  Initialize_Search_Paths();
}

// Afterwards both tables hold one empty entry, at index 0. An empty directory adds nothing in
// front of a name, so files are looked for relative to the current directory. The primary
// directory functions index entry 0 directly and depend on it being there.
void Initialize_Search_Paths() {
  Release_Entries(Src_Search_Directories);
  Release_Entries(Lib_Search_Directories);
  Src_Search_Directories.Init();
  Lib_Search_Directories.Init();
  Append_Entry(Src_Search_Directories, "");
  Append_Entry(Lib_Search_Directories, "");
  Reset_Files_To_Process();
}

// The directory is stored as given. Lookups put it straight in front of the file name, so it needs
// its trailing separator already.
void Set_Primary_Directory(std::string_view dir) {
  for (Search_Directories* table : {&Src_Search_Directories, &Lib_Search_Directories}) {
    std::free((*table)[0]);
    (*table)[0] = Duplicate(dir);
  }
}

void Set_Source_Primary_Directory(std::string_view dir) {
  // The old entry is freed before dir is copied, so dir must not refer to that entry's own text.
  std::free(Src_Search_Directories[0]);
  Src_Search_Directories[0] = Duplicate(dir);
}

void Set_Library_Primary_Directory(std::string_view dir) {
  std::free(Lib_Search_Directories[0]);
  Lib_Search_Directories[0] = Duplicate(dir);
}

// With '/' as separator, "" gives "./", "src" gives "src/", "src/" stays as it is and "'my dir'"
// loses its quotes to give "my dir/". The length test keeps a lone quote character from being
// taken for a quoted name.
std::string Directory_Name_With_Separator(std::string_view dir) {
  if (dir.empty())
    return std::string(".") + OS::Directory_Separator;
  if (Is_Separator(dir.back()))
    return std::string(dir);
  if (dir.size() >= 2 && dir.front() == dir.back() && (dir.front() == '\'' || dir.front() == '"'))
    return std::string(dir.substr(1, dir.size() - 2)) + OS::Directory_Separator;
  return std::string(dir) + OS::Directory_Separator;
}

// A directory already in the source table is added again; the check for duplicates is made for
// library directories alone.
void Add_Source_Search_Dir(std::string_view dir) {
  if (dir.empty())
    Fail_With_Message("missing source directory name");
  Append_Entry(Src_Search_Directories, Directory_Name_With_Separator(dir));
}

void Add_Library_Search_Dir(std::string_view dir) {
  if (dir.empty())
    Fail_With_Message("missing library directory name");
  std::string normalized = Directory_Name_With_Separator(dir);
  // The comparison uses the form with the separator, so "lib" and "lib/" are the same directory.
  // The earlier entry stays, and with it its place in the search order.
  for (Int j = 0; j <= Lib_Search_Directories.Last(); ++j)
    if (normalized == Lib_Search_Directories[j])
      return;
  Append_Entry(Lib_Search_Directories, normalized);
}

void Start_Path_Scan(std::string_view) {
  Path_Scan_Position = 0;
}

// Returns the next nonempty element, or nothing at the end: with ':' as separator, ":a::b" gives
// "a" and then "b". The position is shared state, so one scan must finish before another starts,
// and the same path has to be passed each time.
std::optional<std::string> Next_Path_Element(std::string_view path) {
  while (Path_Scan_Position < path.size() && path[Path_Scan_Position] == OS::Path_Separator)
    ++Path_Scan_Position;
  if (Path_Scan_Position >= path.size())
    return std::nullopt;
  std::size_t start = Path_Scan_Position;
  while (Path_Scan_Position < path.size() && path[Path_Scan_Position] != OS::Path_Separator)
    ++Path_Scan_Position;
  return std::string(path.substr(start, Path_Scan_Position - start));
}

// An empty path adds nothing, so unset environment variables need no test by the caller.
void Add_Search_Path_Dirs(std::string_view path, Search_Path_Kind kind) {
  Start_Path_Scan(path);
  while (std::optional<std::string> element = Next_Path_Element(path)) {
    if (kind == Include)
      Add_Source_Search_Dir(*element);
    else
      Add_Library_Search_Dir(*element);
  }
}

// A list file that cannot be opened is passed over without a message.
void Add_Dirs_From_List_File(std::string_view file, Search_Path_Kind kind) {
  bool opened = false;
  std::string text = Contents_Of(std::string(file), opened);
  if (!opened)
    return;
  std::size_t start = 0;
  // Runs one step past the text so that a last line without a line end is still taken. The pair
  // "\r\n" produces an empty line, which the length test below skips.
  for (std::size_t j = 0; j <= text.size(); ++j) {
    bool end = j == text.size() || text[j] == '\n' || text[j] == '\v' || text[j] == '\f' ||
               text[j] == '\r';
    if (!end)
      continue;
    if (j > start) {
      std::string_view line(text.data() + start, j - start);
      if (kind == Include)
        Add_Source_Search_Dir(line);
      else
        Add_Library_Search_Dir(line);
    }
    start = j + 1;
  }
}

// Turns a file of directories into one path string, with prefix put before entries that are not
// absolute. With prefix "/opt/rt/" and ':' as separator, the lines "adainclude" and "/usr/ada"
// give "/opt/rt/adainclude:/usr/ada::"; Next_Path_Element skips the extra separators. The fallback
// is for a file that cannot be opened, not for an empty one.
std::optional<std::string> Read_Directory_List_File(std::string_view prefix, std::string_view file,
                                                    const std::optional<std::string>& fallback) {
  bool opened = false;
  std::string text = Contents_Of(std::string(prefix) + std::string(file), opened);
  if (!opened)
    return fallback;
  text.push_back(OS::Path_Separator);
  for (char& c : text)
    if (c == '\n' || c == '\r')
      c = OS::Path_Separator;
  std::string result;
  result.reserve(text.size());
  for (std::size_t j = 0; j < text.size(); ++j) {
    bool entry_start =
        text[j] != OS::Path_Separator && (j == 0 || text[j - 1] == OS::Path_Separator);
    if (entry_start && text[j] != '/')
      result.append(prefix);
    result.push_back(text[j]);
  }
  return result;
}

// The result is either a whole path list or a single directory, so it should be read as a path.
// Nothing is returned when no candidate fits.
std::optional<std::string> Locate_Runtime_Dir(std::string_view name, Search_Path_Kind kind) {
  std::string rts(name);
  if (rts.empty() || !Is_Separator(rts.back()))
    rts.push_back(OS::Directory_Separator);
  const char* list_file = kind == Include ? "ada_source_path" : "ada_object_path";
  const char* subdir = kind == Include ? "adainclude" : "adalib";
  // Within one candidate, a list file takes precedence over the standard subdirectory.
  auto try_candidate = [&](const std::string& candidate) -> std::optional<std::string> {
    if (std::optional<std::string> list =
            Read_Directory_List_File(candidate, list_file, std::nullopt))
      return list;
    std::string dir = candidate + subdir;
    if (OS::Is_Directory(dir))
      return dir;
    return std::nullopt;
  };
  if (rts.front() == '/')
    return try_candidate(rts);
  std::string current = OS::Get_Current_Dir();
  if (current.empty())
    Standard::Raise_Program_Error("osint.adb", 1608);
  if (!Is_Separator(current.back()))
    current.push_back('/');
  std::string prefix = Translate_Install_Path(Sdefault::Run_Time_Dir_Prefix());
  // For the name "small" this tries small/ under the current directory, then small/ and rts-small/
  // under the installed prefix; the first hit wins. An absolute name was tried alone above.
  for (const std::string& candidate : {current + rts, prefix + rts, prefix + "rts-" + rts})
    if (std::optional<std::string> found = try_candidate(candidate))
      return found;
  return std::nullopt;
}

// Walks from the right to a separator followed by "lib" or "bin" in either case and returns what
// precedes it: "/opt/ada/bin/volemake" gives "/opt/ada/". Three letters are compared, so a
// directory called libexec matches too. The result is empty if nothing matches.
std::string Install_Dir_Of_Executable(std::string_view executable) {
  std::string full = OS::Normalize_Pathname(executable);
  // J < L - 5 with L the 1-based index of the last character: the 0-based j + 6 < size.
  for (std::size_t j = full.size(); j-- > 0;) {
    if (!Is_Separator(full[j]) || j + 6 >= full.size())
      continue;
    std::string three{Lower(full[j + 1]), Lower(full[j + 2]), Lower(full[j + 3])};
    if (three == "lib" || three == "bin")
      return full.substr(0, j + 1);
  }
  return "";
}

// The first call settles the prefix: the environment variable if it is set, otherwise the place of
// the executable, which is looked up on the path when the command has no separator. Later calls
// reuse it. With prefix "/usr/" and install prefix "/opt/ada/", "/usr/lib/x" becomes
// "/opt/ada/lib/x"; a path that does not begin with prefix comes back unchanged.
std::string Relocate_Install_Path(std::string_view prefix, std::string_view path) {
  if (!Install_Prefix_Known) {
    Install_Prefix_Known = true;
    Install_Prefix = OS::Getenv("TOSK_ROOT");
    if (Install_Prefix.empty()) {
      std::string_view argument0 = Ada::Command_Line::Command_Name();
      std::string executable;
      if (argument0.find(OS::Directory_Separator) != std::string_view::npos ||
          argument0.find('/') != std::string_view::npos)
        executable = argument0;
      else
        executable = OS::Locate_Exec_On_Path(argument0);
      if (!executable.empty())
        Install_Prefix = Install_Dir_Of_Executable(executable);
    } else if (!Is_Separator(Install_Prefix.back())) {
      Install_Prefix.push_back(OS::Directory_Separator);
    }
    // A nonempty prefix ends in a separator by now, whichever way it was found, and is handed over
    // without it.
    if (!Install_Prefix.empty())
      options::set_std_prefix(Install_Prefix.data(), Install_Prefix.size() - 1);
  }
  if (!Install_Prefix.empty() && path.substr(0, prefix.size()) == prefix)
    return Install_Prefix + std::string(path.substr(prefix.size()));
  return std::string(path);
}

std::string Translate_Install_Path(std::string_view path) {
  std::string copy(path);
  char* translated = options::translate_prefix_path(copy.c_str(), "KOB");
  // The translated text is heap memory that this function must free, so it is copied first.
  std::string result(translated);
  std::free(translated);
  return result;
}

std::string Default_Source_Dir_Prefix() {
  // The first answer is kept, so a prefix changed later has no effect on it.
  // Default_Object_Dir_Prefix translates again on each call.
  if (!Default_Source_Dir_Cache)
    Default_Source_Dir_Cache = Translate_Install_Path(Sdefault::Default_Source_Dir());
  return *Default_Source_Dir_Cache;
}

std::string Default_Object_Dir_Prefix() {
  return Translate_Install_Path(Sdefault::Default_Object_Dir());
}

// Directories are searched in the order they are added, so this order is the precedence: the
// object list option, files and paths named in the environment, and the run time or installed
// defaults last.
void Add_Default_Search_Dirs() {
  if (Opt::Object_Path_List_File && !Opt::Object_Path_List_File->empty())
    Add_Dirs_From_List_File(*Opt::Object_Path_List_File, Objects);
  if (std::string file = OS::Getenv("ADA_PRJ_INCLUDE_FILE"); !file.empty())
    Add_Dirs_From_List_File(file, Include);
  if (std::string file = OS::Getenv("ADA_PRJ_OBJECTS_FILE"); !file.empty())
    Add_Dirs_From_List_File(file, Objects);
  Add_Search_Path_Dirs(OS::Getenv("ADA_OBJECTS_PATH"), Objects);
  Add_Search_Path_Dirs(OS::Getenv("ADA_INCLUDE_PATH"), Include);
  // Both run-time directories must be known for them to replace the installed defaults; one alone
  // is ignored here.
  if (Opt::Runtime_Source_Dir && Opt::Runtime_Library_Dir) {
    Add_Search_Path_Dirs(*Opt::Runtime_Source_Dir, Include);
    Add_Search_Path_Dirs(*Opt::Runtime_Library_Dir, Objects);
    return;
  }
  std::string prefix = Translate_Install_Path(Sdefault::Run_Time_Dir_Prefix());
  if (!Opt::No_Default_Source_Dirs) {
    // The fallback always has a value, so the result can be dereferenced without a test.
    std::optional<std::string> path =
        Read_Directory_List_File(prefix, "ada_source_path", Default_Source_Dir_Prefix());
    Add_Search_Path_Dirs(*path, Include);
  }
  if (!Opt::Runtime_Switch_Seen) {
    std::optional<std::string> path =
        Read_Directory_List_File(prefix, "ada_object_path", Default_Object_Dir_Prefix());
    Add_Search_Path_Dirs(*path, Objects);
  }
}

std::string Primary_Source_Directory() {
  return Src_Search_Directories[0];
}

// Entry 0 is the primary directory, so Last() is the number of the others. With entries 0 to 2 the
// count is 3 if the primary directory is searched and 2 if not.
Nat Nb_Dir_In_Src_Search_Path() {
  return Src_Search_Directories.Last() + (Opt::Search_Primary_Dir ? 1 : 0);
}

Nat Nb_Dir_In_Obj_Search_Path() {
  return Lib_Search_Directories.Last() + (Opt::Search_Primary_Dir ? 1 : 0);
}

// Positions run from 1 to the count above. Position 1 is entry 0 when the primary directory is
// searched and entry 1 when it is not.
std::string Dir_In_Src_Search_Path(Int position) {
  return Src_Search_Directories[Opt::Search_Primary_Dir ? position - 1 : position];
}

std::string Dir_In_Obj_Search_Path(Int position) {
  return Lib_Search_Directories[Opt::Search_Primary_Dir ? position - 1 : position];
}

// --- File location

void Enable_File_Cache(bool on) {
  File_Cache_Enabled = on;
}

// Tests one candidate path. An absolute name ignores dir, so it gives the same answer for each
// directory.
Name_Id Locate_In_Directory(Name_Id name, File_Kind kind, Nat dir, std::string_view text,
                            File_Attributes& attributes) {
  std::string full;
  bool absolute = !text.empty() && text.front() == '/';
  if (!absolute) {
    Ada::Assertions::Assert(kind != Config, "osint.adb:1894");
    full = Path_Of_Kind(kind)[dir];
  }
  // With nothing put in front, the path found is the name itself and its identifier can be
  // returned without another table lookup.
  bool in_place = full.empty();
  full.append(text);
  // The record may still describe a candidate from an earlier directory, and a filled record would
  // answer for the wrong file.
  attributes = Unknown_Attributes;
  if (!Osint::Is_Regular_File_Attr(full.c_str(), attributes))
    return No_Name;
  return in_place ? name : Namet::Lookup_Or_Enter_Name_From_String(full);
}

Name_Id Locate_Source_In_Directory(Name_Id name, Nat dir, std::string_view text) {
  File_Attributes attributes;
  return Locate_In_Directory(name, Source, dir, text, attributes);
}

// The order of the steps decides which file wins: configuration files, generated debug files, the
// current main, the file mapping, the primary directory and then the other directories. On failure
// the result is No_Name.
Name_Id Search_File_With_Attributes(Name_Id name, File_Kind kind, File_Attributes& attributes,
                                    bool full_name) {
  std::string text = Namet::Name_As_String(name);
  attributes = Unknown_Attributes;
  if (kind == Config) {
    Name_Id found = name;
    std::string path = text;
    if (full_name) {
      path = OS::Normalize_Pathname(text);
      found = Namet::Lookup_Or_Enter_Name_From_String(path);
    }
    // The status goes into a local record, so for a configuration file the caller's attributes
    // stay unknown.
    File_Attributes own = Unknown_Attributes;
    if (!Osint::Is_Regular_File_Attr(path.c_str(), own))
      return No_Name;
    return found;
  }
  // The name is returned without checking that the file exists.
  if (Opt::Generated_Code_Debugging && text.size() > 3 &&
      text.compare(text.size() - 3, 3, ".dg") == 0)
    return name;
  // The main file is looked for in entry 0 and nowhere else; a miss does not go on to the other
  // directories.
  if (Look_In_Primary_Directory_For_Current_Main && name == Current_Main)
    return Locate_In_Directory(name, kind, 0, text, attributes);
  // A mapping to Error_Name marks the file as absent and ends the search. Any other mapped path is
  // trusted as it stands, with its attributes left unknown.
  if (Name_Id mapped = Fmap::Path_Of_File(name); mapped != No_Name)
    return mapped == Types::Error_Name ? No_Name : mapped;
  if (Opt::Search_Primary_Dir) {
    if (Name_Id found = Locate_In_Directory(name, kind, 0, text, attributes); found != No_Name)
      return found;
  }
  Search_Directories& path = Path_Of_Kind(kind);
  for (Int dir = 1; dir <= path.Last(); ++dir)
    if (Name_Id found = Locate_In_Directory(name, kind, dir, text, attributes); found != No_Name)
      return found;
  // The failed attempts left the status of the last candidate in the record, which must not reach
  // the caller.
  attributes = Unknown_Attributes;
  return No_Name;
}

// Gives the directories in the order the search tries them, and none for configuration files,
// which are not searched for along a path.
std::vector<std::string> Search_Prefixes(File_Kind kind) {
  std::vector<std::string> prefixes;
  if (kind == Config)
    return prefixes;
  Search_Directories& path = Path_Of_Kind(kind);
  if (Opt::Search_Primary_Dir)
    prefixes.push_back(path[0]);
  for (Int dir = 1; dir <= path.Last(); ++dir)
    prefixes.push_back(path[dir]);
  return prefixes;
}

Name_Id Search_File(Name_Id name, File_Kind kind, bool full_name) {
  File_Attributes attributes;
  return Search_File_With_Attributes(name, kind, attributes, full_name);
}

Name_Id Cached_Search_File(Name_Id name, File_Kind kind, File_Attributes& attributes) {
  if (!File_Cache_Enabled)
    return Search_File_With_Attributes(name, kind, attributes);
  // Source and library lookups share the cache, so a name looked up as one kind gives that same
  // answer for the other. A cached failure is searched for again, which lets a file created in the
  // meantime be found.
  if (auto known = File_Cache.find(name);
      known != File_Cache.end() && known->second.Located != No_Name) {
    attributes = known->second.Attributes;
    return known->second.Located;
  }
  Name_Id found = Search_File_With_Attributes(name, kind, attributes);
  // Replaces an earlier failed entry; a plain insert would leave that one in place.
  File_Cache.insert_or_assign(name, Cache_Element{found, attributes});
  return found;
}

Name_Id Locate_Source_File_With_Attributes(Name_Id name, File_Attributes& attributes) {
  return Cached_Search_File(name, Source, attributes);
}

Name_Id Locate_Library_File_With_Attributes(Name_Id name, File_Attributes& attributes) {
  return Cached_Search_File(name, Library, attributes);
}

Name_Id Locate_Source_File(Name_Id name) {
  File_Attributes attributes;
  return Locate_Source_File_With_Attributes(name, attributes);
}

Name_Id Locate_Library_File(Name_Id name) {
  File_Attributes attributes;
  return Locate_Library_File_With_Attributes(name, attributes);
}

// --- Time stamps

Time_Stamp Existing_File_Time_Stamp(Name_Id name) {
  ++Status_Calls;
  return Stamp_Of(OS::File_Time_Stamp(Namet::Name_As_String(name)));
}

Time_Stamp File_Time_Stamp(Name_Id name) {
  if (name == No_Name)
    return Types::Empty_Time_Stamp;
  return Existing_File_Time_Stamp(name);
}

Time_Stamp Path_Time_Stamp(Name_Id name) {
  return File_Time_Stamp(name);
}

// The attributes must belong to this very file, since a record already filled answers in place of
// a new status call.
Time_Stamp File_Time_Stamp_With_Attributes(Name_Id name, File_Attributes& attributes) {
  if (name == No_Name)
    return Types::Empty_Time_Stamp;
  std::string text = Namet::Name_As_String(name);
  return Stamp_Of(File_Modification_Time(text.c_str(), attributes));
}

Time_Stamp Source_File_Time_Stamp(Name_Id name) {
  File_Attributes attributes;
  Name_Id found = Locate_Source_File_With_Attributes(name, attributes);
  if (found == No_Name)
    return Types::Empty_Time_Stamp;
  // Passing on the attributes from the search avoids a second status call when the search has
  // already filled them.
  return File_Time_Stamp_With_Attributes(found, attributes);
}

Name_Id Locate_Source_With_Stamp(Name_Id name, const Time_Stamp& stamp) {
  std::string text = Namet::Name_As_String(name);
  if (Opt::Search_Primary_Dir) {
    Name_Id found = Locate_Source_In_Directory(name, 0, text);
    if (found != No_Name && Types::Time_Stamps_Equal(stamp, File_Time_Stamp(name)))
      return found;
  }
  // A file that exists with another stamp does not end the search, so a matching copy further
  // along the path can still be found. The cache and the file mapping are not consulted.
  for (Int dir = 1; dir <= Src_Search_Directories.Last(); ++dir) {
    Name_Id found = Locate_Source_In_Directory(name, dir, text);
    if (found != No_Name && Types::Time_Stamps_Equal(stamp, File_Time_Stamp(found)))
      return found;
  }
  return No_Name;
}

// --- Attribute queries

bool Is_Regular_File_Attr(const char* name, File_Attributes& attributes) {
  Count_Status(attributes);
  return OS::Is_Regular_File_Attr(name, attributes);
}

bool Is_Directory_Attr(const char* name, File_Attributes& attributes) {
  Count_Status(attributes);
  return OS::Is_Directory_Attr(name, attributes);
}

bool Is_Readable_Attr(const char* name, File_Attributes& attributes) {
  Count_Status(attributes);
  return OS::Is_Readable_File_Attr(name, attributes);
}

bool Is_Writable_Attr(const char* name, File_Attributes& attributes) {
  Count_Status(attributes);
  return OS::Is_Writable_File_Attr(name, attributes);
}

bool Is_Executable_Attr(const char* name, File_Attributes& attributes) {
  Count_Status(attributes);
  return OS::Is_Executable_File_Attr(name, attributes);
}

bool Is_Symbolic_Link_Attr(const char* name, File_Attributes& attributes) {
  // Whether a file is a link is tracked by a flag of its own, so a record already filled by
  // another query can still cost one more call here.
  if (!attributes.Link_Known)
    ++Status_Calls;
  return OS::Is_Symbolic_Link_Attr(name, attributes);
}

int64_t File_Length_Of(const char* name, File_Attributes& attributes) {
  Count_Status(attributes);
  return OS::File_Length_Attr(name, attributes);
}

OS::OS_Time File_Modification_Time(const char* name, File_Attributes& attributes) {
  Count_Status(attributes);
  return OS::File_Time_Stamp_Attr(name, attributes);
}

} // namespace Osint
