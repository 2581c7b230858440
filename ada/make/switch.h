// Unit Switch: what every Ada tool's switch scanner shares. Recognizing a switch, refusing an
// invalid one, scanning the number after a switch letter, telling the compiler front end's
// and the compiler driver's own switches apart, and the --version banner and the two
// standard --help lines. Tool-specific scanning lives with each tool.
//
// A switch is a string that may end with a NUL, which is then not part of its text. Indexes
// are 0-based positions in the string; Max is the index of the last character to scan.
// Every failure is fatal: the program name, ": " and the message on standard error, status 4.
#pragma once

#include "ada/frontend/types.h"

#include <string_view>

namespace Switch {

using Types::Int;
using Types::Nat;
using Types::Pos;

// The largest number a switch may carry.
inline constexpr Nat Max_Switch_Number = 999'999;

// At least two characters, the first '-'.
bool Is_Switch(std::string_view s);
// The index of the last character, one less when that character is a NUL.
Int Switch_Last(std::string_view s);
// -I..., -vole..., --RTS...: the switches that also go to the compiler.
bool Is_Compiler_Front_End_Switch(std::string_view s);
// "--param", "-dumpdir", "-dumpbase", "-dumpbase-ext", each possibly followed by a NUL.
bool Is_Internal_Driver_Switch(std::string_view s);

// "invalid switch: " and the switch (or the character).
[[noreturn]] void Bad_Switch(std::string_view s);
[[noreturn]] void Bad_Switch(char c);

// A digit at Ptr, or '=' followed by a digit, within Max.
bool Numeric_Value_Present(std::string_view s, Int max, Int ptr);
// The number at Ptr (after an optional '='), 0 .. 999 999; Ptr is left after it. C is the
// switch letter the messages name.
Nat Scan_Natural(std::string_view s, Int max, Int& ptr, char c);
// The same, refusing 0.
Pos Scan_Positive(std::string_view s, Int max, Int& ptr, char c);

// On the current output: TOOL_NAME, a blank and VERSION_TEXT; then the rights line from
// FIRST_YEAR to the release year with the holder's name. The callers write the free-software
// notice after it.
void Show_Version_Banner(std::string_view tool_name, std::string_view first_year,
                         std::string_view version_text);
// The --version and --help lines of every tool's usage, then an empty line.
void Show_Version_And_Help_Lines();

// The answer to --version on standard output: the banner, the free-software notice and two
// line ends; the run ends with success.
[[noreturn]] void Show_Version_And_Exit(std::string_view tool_name, std::string_view first_year);
// The answer to --help on standard output: USAGE, an empty line and the bug-report line; the
// run ends with success.
[[noreturn]] void Show_Help_And_Exit(void (*usage)());

} // namespace Switch
