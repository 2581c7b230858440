// The fresh file beside the one it replaces, then the rename; or, for a target that is
// neither a regular file nor missing, the target itself.
#include "ada/rtl/replacement_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace System::Replacement_File {

namespace {

// NAME with every symbolic link followed, as far as the links lead: a link to a name that
// does not exist yet gives that name (relative targets taken from the link's directory).
std::string Followed(std::string name) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
      return name;
    char target[PATH_MAX];
    const ssize_t length = ::readlink(name.c_str(), target, sizeof target - 1);
    if (length <= 0)
      return name;
    std::string next(target, static_cast<std::size_t>(length));
    if (next[0] != '/') {
      const std::size_t slash = name.rfind('/');
      if (slash != std::string::npos)
        next = name.substr(0, slash + 1) + next;
    }
    name = std::move(next);
  }
  return name;
}

} // namespace

File::File(std::string name) : Name(Followed(std::move(name))) {
  struct stat old;
  const bool exists = ::stat(Name.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    // A device or a pipe is written as it is; a directory cannot be opened for writing.
    FD = ::open(Name.c_str(), O_WRONLY | O_CLOEXEC);
    if (FD < 0)
      FD = OS_Lib::Invalid_FD;
    return;
  }
  const std::size_t slash = Name.rfind(OS_Lib::Directory_Separator);
  const std::string directory = slash == std::string::npos ? "" : Name.substr(0, slash + 1);
  // A name that exists, a planted link included, is skipped and never opened.
  for (unsigned n = 0; n < 1000; ++n) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".new-%ld-%u", static_cast<long>(::getpid()), n);
    Fresh_Name = directory + ".vole" + suffix;
    FD = ::open(Fresh_Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (FD >= 0 || (errno != EEXIST && errno != ELOOP))
      break;
  }
  if (FD < 0) {
    FD = OS_Lib::Invalid_FD;
    Fresh_Name.clear();
    return;
  }
  // The replacement keeps the permissions of the file it replaces.
  if (exists)
    (void)::fchmod(FD, old.st_mode & 07777);
}

File::~File() {
  if (FD != OS_Lib::Invalid_FD && !Closed)
    ::close(FD);
  if (!Done && !Fresh_Name.empty())
    ::unlink(Fresh_Name.c_str());
}

bool File::Write(const void* bytes, std::size_t count) {
  if (FD == OS_Lib::Invalid_FD || Closed)
    return false;
  return OS_Lib::Write(FD, bytes, count) == static_cast<long>(count);
}

bool File::Close() {
  if (FD == OS_Lib::Invalid_FD)
    return false;
  if (!Closed) {
    Closed = true;
    Close_Failed = ::close(FD) != 0;
  }
  return !Close_Failed;
}

bool File::Commit(OS_Lib::OS_Time modified) {
  if (!Close())
    return false;
  if (modified != OS_Lib::Invalid_Time) {
    const std::string& written = Fresh_Name.empty() ? Name : Fresh_Name;
    struct stat st;
    const struct timespec times[2] = {{modified, 0}, {modified, 0}};
    if (::stat(written.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::utimensat(AT_FDCWD, written.c_str(), times, 0) != 0)
      return false;
  }
  if (!Fresh_Name.empty() && ::rename(Fresh_Name.c_str(), Name.c_str()) != 0)
    return false;
  Done = true;
  return true;
}

} // namespace System::Replacement_File
