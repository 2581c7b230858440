// Package paths as the symbol prefixes that the compiler driver uses, after asking the
// installed driver which mangling scheme it follows.
#pragma once

#include "golib/errors/errors.h"

#include <functional>
#include <string>
#include <string_view>

namespace pkgpath {

using SymbolFunc = std::function<std::string(std::string_view)>;

// Compiles a probe file in tmpdir with cmd and picks the scheme its assembly shows.
golib::Result<SymbolFunc> ToSymbolFunc(std::string_view cmd, std::string_view tmpdir);

// The three schemes: 1 and 2 of older drivers, 3 of the current one.
std::string toSymbolV1(std::string_view s);
std::string toSymbolV2(std::string_view s);
std::string toSymbolV3(std::string_view s);

} // namespace pkgpath
