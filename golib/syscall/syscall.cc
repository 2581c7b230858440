// Errno texts and equivalences.
#include "golib/syscall/syscall.h"
#include "golib/os/os.h"
#include "libutil/memory.h"

#include <cctype>
#include <cerrno>

namespace golib::syscall {

std::string Errno::Error() const {
  std::string text = describe_errno(number_);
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

} // namespace golib::syscall
