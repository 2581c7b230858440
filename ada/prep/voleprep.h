// Unit Voleprep: the preprocessor command. It reads the switches and the file arguments,
// reads the definition file, lists the symbols when asked, and preprocesses one file into
// another, a file into a directory, or a directory tree into another.
//
// Prep_Scanner is the scanner instance the engine pulls its tokens from: '#' and '$' are
// special characters and line ends are tokens; its messages are the tool messages of
// Errutil, muted while the engine mutes them.
#pragma once

#include "ada/frontend/scng.h"
#include "ada/frontend/types.h"

#include <string_view>

namespace Voleprep {

struct Prep_Callbacks {
  static void Error_Msg(std::string_view msg, Types::Source_Ptr loc);
  static void Error_Msg_S(std::string_view msg);
  static void Error_Msg_SC(std::string_view msg);
  static void Error_Msg_Ada_2022_Feature(std::string_view feature, Types::Source_Ptr loc);
  static void Error_Msg_Language_Extension(std::string_view feature, Types::Source_Ptr loc);
  // No units table here: an identifier that starts with an underline gets the message.
  static bool Underline_Start_Allowed(Types::Source_Ptr) { return false; }
};
using Prep_Scanner = Scng::Scanner<Prep_Callbacks>;

// The engine's hooks and the scanner's settings, as every run of the command sets them:
// output characters go to WRITE_CHAR and WRITE_LINE_END. Also empties the symbol table.
void Set_Up_Engine(void (*write_char)(char), void (*write_line_end)());

// The whole command (the program's main procedure).
void Main();

} // namespace Voleprep
