// Unit Version_Info: the texts that identify the release in every Ada tool's banner and
// --version output: the version text (number, build date and the distribution in
// parentheses, made when the toolset is built from the same release setting as the drivers'
// version texts), the rights holder's name and the free-software notice; and the short
// current-directory prefix that the file layer and the build driver compare paths with.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace Version_Info {

inline constexpr std::size_t Ver_Len_Max = 256;

// The stored text up to its NUL, at most 256 characters.
std::string Version_String();
// The same rule over any stored array: the characters before the first NUL, or all 256.
std::string Stored_Text(std::span<const char, Ver_Len_Max> stored);

// The holder's name of the rights line, 30 characters.
std::string Rights_Holder();
// Two lines joined by one line feed, none at the end (150 characters).
std::string Free_Software_Notice();

// '.' and the host's directory separator.
inline constexpr std::string_view Current_Dir_Prefix = "./";

} // namespace Version_Info
