// The fresh file beside the one it replaces, then the rename.
#include "ada/rtl/replacement_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace System::Replacement_File {

File::File(std::string name) : Name(std::move(name)) {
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
  struct stat old;
  if (::stat(Name.c_str(), &old) == 0 && S_ISREG(old.st_mode))
    (void)::fchmod(FD, old.st_mode & 07777);
}

File::~File() {
  if (FD != OS_Lib::Invalid_FD)
    ::close(FD);
  if (!Done && !Fresh_Name.empty())
    ::unlink(Fresh_Name.c_str());
}

bool File::Write(const void* bytes, std::size_t count) {
  if (FD == OS_Lib::Invalid_FD)
    return false;
  return OS_Lib::Write(FD, bytes, count) == static_cast<long>(count);
}

bool File::Commit(OS_Lib::OS_Time modified) {
  if (FD == OS_Lib::Invalid_FD)
    return false;
  const bool closed = ::close(FD) == 0;
  FD = OS_Lib::Invalid_FD;
  if (!closed)
    return false;
  if (modified != OS_Lib::Invalid_Time) {
    const struct timespec times[2] = {{modified, 0}, {modified, 0}};
    if (::utimensat(AT_FDCWD, Fresh_Name.c_str(), times, 0) != 0)
      return false;
  }
  if (::rename(Fresh_Name.c_str(), Name.c_str()) != 0)
    return false;
  Done = true;
  return true;
}

} // namespace System::Replacement_File
