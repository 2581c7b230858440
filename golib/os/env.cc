// The environment, behind one lock: the C library's setenv and getenv are not safe against
// each other, and goroutines of the Go family change the environment while others read it.
#include "golib/os/os.h"
#include "golib/syscall/syscall.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>

extern char** environ;

namespace golib::os {

namespace {

// A function-local static is built on first use, so code that runs before main can take the lock
// too.
std::mutex& EnvLock() {
  static std::mutex lock;
  return lock;
}

// A NUL must be refused here because c_str() would end the key there: "A\0B" would change "A".
bool ValidKey(std::string_view key) {
  return !key.empty() && key.find('=') == std::string_view::npos &&
         key.find('\0') == std::string_view::npos;
}

} // namespace

std::optional<std::string> LookupEnv(std::string_view key) {
  if (key.find('\0') != std::string_view::npos)
    return std::nullopt;
  std::string k(key);
  std::lock_guard<std::mutex> hold(EnvLock());
  const char* value = std::getenv(k.c_str());
  if (!value)
    return std::nullopt;
  // The text is copied before the lock is released; a later setenv may change or free what getenv
  // points to.
  return std::string(value);
}

std::string Getenv(std::string_view key) {
  return LookupEnv(key).value_or("");
}

error Setenv(std::string_view key, std::string_view value) {
  if (!ValidKey(key) || value.find('\0') != std::string_view::npos)
    return MakeError<SyscallError>("setenv", syscall::MakeErrno(EINVAL));
  std::string k(key), v(value);
  std::lock_guard<std::mutex> hold(EnvLock());
  if (::setenv(k.c_str(), v.c_str(), 1) < 0)
    return MakeError<SyscallError>("setenv", syscall::MakeErrno(errno));
  return nullptr;
}

// Removing a name that is not set counts as success.
error Unsetenv(std::string_view key) {
  if (!ValidKey(key))
    return MakeError<SyscallError>("unsetenv", syscall::MakeErrno(EINVAL));
  std::string k(key);
  std::lock_guard<std::mutex> hold(EnvLock());
  ::unsetenv(k.c_str());
  return nullptr;
}

void Clearenv() {
  std::lock_guard<std::mutex> hold(EnvLock());
  ::clearenv();
}

std::vector<std::string> Environ() {
  std::lock_guard<std::mutex> hold(EnvLock());
  std::vector<std::string> out;
  // clearenv may leave environ null, hence the test of e itself before the first entry is read.
  for (char** e = environ; e && *e; ++e)
    out.emplace_back(*e);
  return out;
}

} // namespace golib::os
