// The filter on C compiler and linker flags that come from package sources (#cgo lines,
// pkg-config output, go:cgo_ldflag comments of generated files). Downloaded code must not
// reach the compilers with flags such as -fplugin= or an "@file" response file, so only
// words on the allow-lists pass, plus what CGO_<FAMILY>_ALLOW lets through and
// CGO_<FAMILY>_DISALLOW does not.
#pragma once

#include "golib/errors/errors.h"
#include "golib/regexp/regexp.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace work {

using flagPatterns = std::vector<std::shared_ptr<golib::regexp::Regexp>>;

// Each pattern must match a word whole.
const flagPatterns& validCompilerFlags();
const flagPatterns& validLinkerFlags();
// The flags that take the next word as their argument.
const std::vector<std::string_view>& validCompilerFlagsWithNextArg();
const std::vector<std::string_view>& validLinkerFlagsWithNextArg();

// Whether a word cannot be read as an option or a response file: it begins with a letter, a
// digit, ".", "/", "_" or a byte of 0x80 or above.
bool safeArg(std::string_view arg);

// Checks the words of list in order; name is the flag family ("CFLAGS", "LDFLAGS", ...)
// whose CGO_<name>_ALLOW and CGO_<name>_DISALLOW settings apply, source what the message
// names ("#cgo CFLAGS", "pkg-config --libs").
golib::error checkFlags(std::string_view name, std::string_view source,
                        const std::vector<std::string>& list, const flagPatterns& valid,
                        const std::vector<std::string_view>& validNext);
golib::error checkCompilerFlags(std::string_view name, std::string_view source,
                                const std::vector<std::string>& list);
golib::error checkLinkerFlags(std::string_view name, std::string_view source,
                              const std::vector<std::string>& list);

} // namespace work
