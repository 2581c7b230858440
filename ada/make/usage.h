// Unit Usage: the help text of the Ada compiler's switches. The build driver prints it as the
// second half of its usage, the command dispatcher for --help-ada. The text is fixed apart
// from its header, which depends on the name of the running program.
#pragma once

#include <string_view>

namespace Usage {

// The whole text on the current output.
void Write_Compiler_Usage();

// "  -", prefix, switch text and blanks up to a 9-character field (none when the text fills
// it), without ending the line; the one-argument form has the compiler's prefix "vole".
void Write_Switch(std::string_view switch_text, std::string_view prefix);
void Write_Switch(std::string_view switch_text);

} // namespace Usage
