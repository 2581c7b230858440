// Unit Krunch: shortens the name part of a source file name (the text before the extension)
// to a maximum length, and gives the predefined library's files their fixed short names
// ("ada-strings-unbounded" is always "a-strunb"). The naming of units (Fname.UF) calls it for
// every candidate file name; the file-name cruncher prints what it gives for a user's name.
// It works in place on the caller's buffer, keeps no state and allocates nothing.
#pragma once

#include "ada/frontend/types.h"

#include <span>

namespace Krunch {

// The name is BUFFER[0 .. LEN - 1], in lower case, with '-' where the unit name has '.', and
// without extension. On return LEN is the length of the crunched name; characters beyond it
// are left as they were. Names that no fixed-length rule covers are cut to MAX_LENGTH
// characters (a kept prefix such as "a-" is never removed). NO_PREDEFINED_RULES turns off the
// prefix, fixed-length and tilde rules. A LEN beyond the buffer is the check "krunch.adb:32".
void Crunch_File_Name(std::span<char> buffer, Types::Nat& len, Types::Int max_length,
                      bool no_predefined_rules);

} // namespace Krunch
