// Reads, renames and removals with a retry policy for transient errors. On Linux no error
// is transient, so each is the plain operating-system call.
#pragma once

#include "golib/errors/errors.h"

#include <string>
#include <string_view>

namespace robustio {

golib::Result<std::string> ReadFile(std::string_view name);
golib::error Rename(std::string_view oldpath, std::string_view newpath);
golib::error RemoveAll(std::string_view path);
// Whether err is one the other operations would have retried: never, here.
bool IsEphemeralError(const golib::error& err);

} // namespace robustio
