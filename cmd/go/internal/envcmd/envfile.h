// go env -w and go env -u: the checks of each setting, of the build configuration it would
// give, and the edit of the go environment file.
#pragma once

#include "golib/errors/errors.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace envcmd {

// Each argument KEY=VALUE becomes the file's setting of KEY; any fault ends the command
// before the file is touched.
void runEnvW(const std::vector<std::string>& args);
// Each argument names a setting to remove from the file.
void runEnvU(const std::vector<std::string>& args);

// Whether key may be written with val: "GOENV can only be set using the OS environment",
// "unknown go command variable FOO", a relative GOPATH, a newline in a value, ...
golib::error checkEnvWrite(std::string_view key, std::string_view val);

// The file's text after writing add and removing del: only the last line of each key
// survives, a written key keeps the place of its line (new keys go at the end), and every
// run of consecutive keyed lines is sorted by key. Comments and blank lines stay where they
// are.
std::string editEnvFile(std::string_view data,
                        const std::vector<std::pair<std::string, std::string>>& add,
                        const std::vector<std::string>& del);

} // namespace envcmd
