// Unit Version_Info: the release's version text, the one the tools print in their banners
// and for --version: number, build date and the distribution in parentheses. It is made
// when the toolset is built, from the same release setting as the drivers' version texts.
#pragma once

#include <string>

namespace Version_Info {

// The stored text up to its NUL, at most 256 characters.
std::string Version_String();

} // namespace Version_Info
