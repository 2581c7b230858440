// Errno texts and equivalences.
#include "golib/syscall/syscall.h"
#include "golib/os/os.h"
#include "libutil/memory.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <sys/file.h>

namespace golib::syscall {

std::string Errno::Error() const {
  std::string text = describe_errno(number_);
  // The text may be empty, which has no first letter to lower. tolower is defined only for
  // unsigned char values and EOF, hence the inner cast.
  if (!text.empty())
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

bool Errno::Is(const error& target) const {
  if (target == os::ErrNotExist)
    return number_ == ENOENT;
  if (target == os::ErrExist)
    return number_ == EEXIST || number_ == ENOTEMPTY;
  if (target == os::ErrPermission)
    return number_ == EACCES || number_ == EPERM;
  return false;
}

error MakeErrno(int number) {
  return MakeError<Errno>(number);
}

std::string Signal::String() const {
  // Null when the C library has no text for the number: 1000 becomes "signal 1000".
  const char* text = ::sigdescr_np(number_);
  if (!text)
    return "signal " + std::to_string(number_);
  std::string out = text;
  if (!out.empty())
    out[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[0])));
  return out;
}

error Flock(int fd, int how) {
  int rc;
  do
    rc = ::flock(fd, how);
  while (rc < 0 && errno == EINTR);
  // errno is read before another call can change it. With LockNonBlocking, a lock held elsewhere
  // comes back here as EWOULDBLOCK.
  return rc < 0 ? MakeErrno(errno) : nullptr;
}

} // namespace golib::syscall
