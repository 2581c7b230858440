// Unified diffs of two texts by the system's diff program.
#pragma once

#include "golib/errors/errors.h"

#include <string>
#include <string_view>

namespace cmd::diff {

// The output of "diff -u" over two temporary files (named after prefix) holding b1 and
// b2; the program's exit status for differing files is no error when it printed something.
golib::Result<std::string> Diff(std::string_view prefix, std::string_view b1, std::string_view b2);

} // namespace cmd::diff
