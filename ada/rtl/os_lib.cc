// Environment, files, attributes, directories, path names and time of System::OS_Lib.
#include "ada/rtl/os_lib.h"

#include "ada/rtl/file_prefetch.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace System::OS_Lib {

namespace {

// Wraps the C library and POSIX calls for environment variables, files, directories, path names,
// time and process exit. Questions about a file by name go through Filled, which keeps the answers
// in a File_Attributes record, so one status call serves many questions; the variants taking only
// a name use a fresh record each time. Relative names, including those of temporary files, depend
// on the process's working directory. Normalize_Pathname is the base for comparing names that do
// not exist and for the absolute answers of Locate_Exec_On_Path, which reads the same PATH that
// Prepend_To_Path changes.
std::string Zero_Terminated(std::string_view text) {
  return std::string(text);
}

// The record with its status answers, after the one status call when they were unset.
const File_Attributes& Filled(const char* name, File_Attributes& attributes) {
  if (attributes.Status_Known)
    return attributes;
  // Set before the call so that a failure is remembered too: a file created later stays absent in
  // this record until the record is reset.
  attributes.Status_Known = 1;
  struct stat info;
  int error = 0;
  // stat runs only when Take_Status returns false, and errno is read only after stat failed,
  // because a successful call need not clear it.
  if (!File_Prefetch::Take_Status(name, info, error) && ::stat(name, &info) != 0)
    error = errno;
  // On failure the other fields keep their defaults, so a fresh record answers false, length -1
  // and Invalid_Time.
  if (error != 0) {
    attributes.Error = static_cast<int16_t>(error);
    return attributes;
  }
  attributes.Error = 0;
  attributes.Exists = 1;
  attributes.Regular = S_ISREG(info.st_mode);
  attributes.Directory = S_ISDIR(info.st_mode);
  // These are the owner's mode bits, not this process's rights: mode 0040 reads as not readable
  // even for a member of the file's group.
  attributes.Readable = (info.st_mode & S_IRUSR) != 0;
  attributes.Writable = (info.st_mode & S_IWUSR) != 0;
  attributes.Executable = (info.st_mode & S_IXUSR) != 0;
  attributes.Timestamp = info.st_mtime;
  attributes.Timestamp_Nanoseconds = static_cast<int32_t>(info.st_mtim.tv_nsec);
  attributes.Length = info.st_size;
  return attributes;
}

template <typename Result>
Result With_Private_Record(const std::string& name,
                           Result (*query)(const char*, File_Attributes&)) {
  // The record lives for one call, so each query sees the file as it is now, at the price of a new
  // system call.
  File_Attributes attributes;
  return query(name.c_str(), attributes);
}

} // namespace

// --- Environment

std::string Getenv(std::string_view name) {
  // The text is copied into the result at once, since a later setenv may invalidate the pointer
  // getenv returned.
  const char* value = std::getenv(Zero_Terminated(name).c_str());
  return value ? value : "";
}

void Setenv(std::string_view name, std::string_view value) {
  ::setenv(Zero_Terminated(name).c_str(), Zero_Terminated(value).c_str(), 1);
}

bool File_Names_Case_Sensitive() {
  return Getenv("VOLE_FILE_NAME_CASE_SENSITIVE") != "0";
}

// --- Time

Time_Parts GM_Split(OS_Time time) {
  // Pure calendar arithmetic: every file time stamp passes here, and gmtime_r takes the
  // time-zone lock and looks at the zone on each call for a result that ignores the zone.
  constexpr int64_t day = 86400;
  int64_t days = time / day;
  int64_t seconds = time % day;
  // Division truncates toward zero, so times before the epoch need a borrow: -1 gives day 0 and
  // second -1, which become day -1 and second 86399, that is 1969-12-31 23:59:59.
  if (seconds < 0) {
    seconds += day;
    --days;
  }
  // Civil date from days since 1970-01-01, in 400-year eras starting on March 1st.
  const int64_t z = days + 719468;
  // Subtracting 146096 first makes the division round down for negative z: z = -1 gives era -1, so
  // that doe stays in 0 .. 146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. On the era's last day, doe = 146096, the sum
  // is 146096 - 100 + 4 - 1 = 145999, giving year 399; without the last term it would be 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, which puts the leap day at the end of the year. For time 0, doy
  // is 306, so mp = 1532 / 153 = 10, d = 1 and m = 1; January and February then add one to the
  // year, giving 1970.
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  // A year that does not fit the int field gives all zeros, recognizable because no real date has
  // month 0.
  if (y < INT_MIN + 1900 || y > INT_MAX)
    return {0, 0, 0, 0, 0, 0};
  return {static_cast<int>(y),
          static_cast<int>(m),
          static_cast<int>(d),
          static_cast<int>(seconds / 3600),
          static_cast<int>(seconds / 60 % 60),
          static_cast<int>(seconds % 60)};
}

// --- File attributes

bool File_Exists_Attr(const char* name, File_Attributes& attributes) {
  return Filled(name, attributes).Exists;
}
bool Is_Regular_File_Attr(const char* name, File_Attributes& attributes) {
  return Filled(name, attributes).Regular;
}
bool Is_Directory_Attr(const char* name, File_Attributes& attributes) {
  return Filled(name, attributes).Directory;
}
bool Is_Readable_File_Attr(const char* name, File_Attributes& attributes) {
  return Filled(name, attributes).Readable;
}
bool Is_Writable_File_Attr(const char* name, File_Attributes& attributes) {
  return Filled(name, attributes).Writable;
}
bool Is_Executable_File_Attr(const char* name, File_Attributes& attributes) {
  return Filled(name, attributes).Executable;
}
int64_t File_Length_Attr(const char* name, File_Attributes& attributes) {
  return Filled(name, attributes).Length;
}
OS_Time File_Time_Stamp_Attr(const char* name, File_Attributes& attributes) {
  return Filled(name, attributes).Timestamp;
}

bool Is_Symbolic_Link_Attr(const char* name, File_Attributes& attributes) {
  if (!attributes.Link_Known) {
    attributes.Link_Known = 1;
    struct stat info;
    // lstat looks at the link itself, where stat would follow it. A failed call is recorded as
    // "not a link".
    attributes.Symbolic_Link = ::lstat(name, &info) == 0 && S_ISLNK(info.st_mode);
  }
  return attributes.Symbolic_Link;
}

bool Is_Regular_File(const std::string& name) {
  return With_Private_Record(name, Is_Regular_File_Attr);
}
bool Is_Directory(const std::string& name) {
  return With_Private_Record(name, Is_Directory_Attr);
}
bool Is_Readable_File(const std::string& name) {
  return With_Private_Record(name, Is_Readable_File_Attr);
}
bool Same_File(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  const bool a_exists = ::stat(a.c_str(), &sa) == 0;
  const bool b_exists = ::stat(b.c_str(), &sb) == 0;
  if (a_exists && b_exists)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  // Names of which just one exists cannot be the same file, so the comparison by text is left to
  // the case where neither does. A dangling link lands there as well, and its target is still
  // resolved.
  if (a_exists != b_exists)
    return false;
  return Normalize_Pathname(a) == Normalize_Pathname(b);
}

std::string Open_For_Reading_Error(const std::string& name) {
  // Tries the open itself instead of reading mode bits, so the answer covers whatever the system
  // checks. A directory opens for reading too and gives the empty answer.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return std::strerror(errno);
  ::close(fd);
  return {};
}
bool Is_Writable_File(const std::string& name) {
  return With_Private_Record(name, Is_Writable_File_Attr);
}
bool Is_Executable_File(const std::string& name) {
  return With_Private_Record(name, Is_Executable_File_Attr);
}
bool Is_Symbolic_Link(const std::string& name) {
  return With_Private_Record(name, Is_Symbolic_Link_Attr);
}
OS_Time File_Time_Stamp(const std::string& name) {
  return With_Private_Record(name, File_Time_Stamp_Attr);
}

// --- Files by descriptor

File_Descriptor Open_Read(const std::string& name) {
  // O_CLOEXEC here and in the other opens keeps the descriptor from leaking into programs started
  // later.
  return ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
}

File_Descriptor Open_Read_Write(const std::string& name) {
  return ::open(name.c_str(), O_RDWR | O_CLOEXEC);
}

File_Descriptor Create_File(const std::string& name) {
  return ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

File_Descriptor Open_Append(const std::string& name) {
  // With O_APPEND the system moves to the current end before each write, even if another process
  // has extended the file meanwhile.
  return ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
}

long Read(File_Descriptor fd, void* buffer, std::size_t n) {
  for (;;) {
    ssize_t count = ::read(fd, buffer, n);
    // Only an interruption by a signal is retried. A count below n is returned as it is, and 0
    // means end of file.
    if (count >= 0 || errno != EINTR)
      return count;
  }
}

long Write(File_Descriptor fd, const void* buffer, std::size_t n) {
  const char* next = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    ssize_t count = ::write(fd, next + done, n - done);
    if (count < 0 && errno == EINTR)
      continue;
    // A zero count also stops the loop, which could otherwise spin. If 4 of 10 bytes went out
    // before an error the result is 4; if none did, it is -1.
    if (count <= 0)
      return done > 0 ? static_cast<long>(done) : -1;
    done += static_cast<std::size_t>(count);
  }
  return static_cast<long>(done);
}

bool Close(File_Descriptor fd) {
  return ::close(fd) == 0;
}

int64_t File_Length(File_Descriptor fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0)
    return -1;
  return info.st_size;
}

bool Delete_File(const std::string& name) {
  // Removes the name only: a symbolic link goes but its target stays, and descriptors already open
  // remain usable.
  return ::unlink(name.c_str()) == 0;
}

Temp_File Create_Temp_File() {
  // Counts up over the whole process; O_EXCL with O_NOFOLLOW never opens or follows
  // something already there (the build driver makes these in a shared TMPDIR).
  static unsigned next_number = 0;
  for (; next_number <= 999999; ++next_number) {
    char name[32];
    std::snprintf(name, sizeof name, "VOLE-TEMP-%06u.TMP", next_number);
    int fd = ::open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      // Advances past the name just used, so a later call does not hand it out again even after
      // the file was deleted.
      ++next_number;
      return {fd, name};
    }
    // Only a taken name is worth trying the next number for; other errors, such as a directory
    // without write permission, would recur, so the loop ends and the counter stays put.
    if (errno != EEXIST && errno != ELOOP)
      break;
  }
  return {Invalid_FD, ""};
}

// --- Directories and path names

std::string Get_Current_Dir() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr)
    return "";
  return buffer;
}

void Change_Dir(const std::string& name) {
  if (::chdir(name.c_str()) != 0)
    Ada::Exceptions::Raise_Exception(Directory_Error, "cannot change to directory " + name);
}

void Make_Dir(const std::string& name) {
  // The umask still reduces the mode. The parent must exist, and a directory already there raises
  // as well.
  if (::mkdir(name.c_str(), 0777) != 0)
    Ada::Exceptions::Raise_Exception(Directory_Error, "cannot create directory " + name);
}

bool Is_Absolute_Path(std::string_view name) {
  return !name.empty() && name[0] == '/';
}

namespace {

// Splits text at '/' onto the front of a stack of components still to process (the stack's
// back is the next component).
void Push_Components(std::string_view text, std::vector<std::string>& pending) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t slash = text.find('/', start);
    if (slash == std::string_view::npos)
      slash = text.size();
    if (slash > start)
      pieces.emplace_back(text.substr(start, slash - start));
    start = slash + 1;
  }
  // Pushed in reverse so that the first piece ends up at the back: "a//b/" pushes "b", then "a".
  // Empty pieces were dropped above, which removes repeated and trailing separators.
  for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece)
    pending.push_back(std::move(*piece));
}

void Drop_Last_Component(std::string& path) {
  std::size_t slash = path.rfind('/');
  // Keeps the leading '/': "/a/b" becomes "/a", "/a" becomes "/", and "/" stays, so ".." cannot
  // climb above the root.
  path.erase(slash == 0 || slash == std::string::npos ? 1 : slash);
}

} // namespace

std::string Normalize_Pathname(std::string_view name, std::string_view directory,
                               bool resolve_links) {
  std::vector<std::string> pending;
  Push_Components(name, pending);
  if (!Is_Absolute_Path(name)) {
    std::string base = directory.empty() ? Get_Current_Dir() : std::string(directory);
    if (!Is_Absolute_Path(base))
      base = Get_Current_Dir() + "/" + base;
    // Pushed after the name, hence processed before it.
    Push_Components(base, pending);
  }
  // Bounds the links followed, so that a loop of links ends (the rest is kept as text).
  int links_left = 40;
  std::string path = "/";
  while (!pending.empty()) {
    std::string component = std::move(pending.back());
    pending.pop_back();
    if (component == ".")
      continue;
    if (component == "..") {
      Drop_Last_Component(path);
      continue;
    }
    std::string next = path.size() == 1 ? "/" + component : path + "/" + component;
    if (resolve_links && links_left > 0) {
      char target[PATH_MAX];
      // Fails for anything that is not a link or does not exist, and the component is then kept as
      // it stands. readlink adds no terminating NUL, so the length must be carried along.
      ssize_t length = ::readlink(next.c_str(), target, sizeof target - 1);
      if (length > 0) {
        --links_left;
        std::string_view link(target, static_cast<std::size_t>(length));
        // path does not yet contain the link's own name, so a relative target continues from the
        // link's directory: "/usr/lib" linked to "x/y" leads to "/usr/x/y". An absolute target
        // restarts at the root.
        Push_Components(link, pending);
        if (link[0] == '/')
          path = "/";
        continue;
      }
    }
    path = std::move(next);
  }
  return path;
}

std::string Locate_Exec_On_Path(std::string_view name) {
  auto is_program = [](const std::string& candidate) {
    File_Attributes attributes;
    // The regular-file test is needed because directories commonly carry execute permission too;
    // access then asks about this process, not just the owner bit.
    return Is_Regular_File_Attr(candidate.c_str(), attributes) &&
           ::access(candidate.c_str(), X_OK) == 0;
  };
  if (name.empty())
    return "";
  if (name.find('/') != std::string_view::npos) {
    std::string candidate(name);
    // Links are left unresolved, so a program reached through a symbolic link keeps the link's
    // name.
    return is_program(candidate) ? Normalize_Pathname(candidate, {}, false) : "";
  }
  std::string path = Getenv("PATH");
  std::size_t start = 0;
  // The bound includes the end of the text so that start passes it only after the last entry;
  // "/a::/b" tries "/a" and "/b".
  while (start <= path.size()) {
    std::size_t colon = path.find(Path_Separator, start);
    if (colon == std::string::npos)
      colon = path.size();
    if (colon > start) {
      std::string candidate = path.substr(start, colon - start) + "/" + std::string(name);
      if (is_program(candidate))
        return Normalize_Pathname(candidate, {}, false);
    }
    start = colon + 1;
  }
  return "";
}

void Prepend_To_Path(std::string_view directory) {
  std::string old_path = Getenv("PATH");
  Setenv("PATH", std::string(directory) + Path_Separator + old_path);
}

// --- Process

void OS_Exit(int status) {
  // Runs atexit handlers and static destructors and flushes C streams, but does not unwind the
  // callers' local objects; OS_Abort does none of this.
  std::exit(status);
}

void OS_Abort() {
  std::abort();
}

} // namespace System::OS_Lib
