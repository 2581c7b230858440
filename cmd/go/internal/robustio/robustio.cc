/*
 * Each operation forwards to the golib::os function of the same name and returns its result
 * unchanged, so there is no retry state to keep.
 */
#include "cmd/go/internal/robustio/robustio.h"

#include "golib/os/os.h"

namespace robustio {

golib::Result<std::string> ReadFile(std::string_view name) {
  return golib::os::ReadFile(name);
}

golib::error Rename(std::string_view oldpath, std::string_view newpath) {
  return golib::os::Rename(oldpath, newpath);
}

golib::error RemoveAll(std::string_view path) {
  return golib::os::RemoveAll(path);
}

bool IsEphemeralError(const golib::error&) {
  return false;
}

} // namespace robustio
