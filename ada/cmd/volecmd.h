// Unit Volecmd: the command dispatcher vole. A command word picks the Ada tool that
// implements it; the tool gets the command's leading switches and the user's arguments
// (argument files expanded) and its exit status becomes vole's. The dispatcher itself
// answers --version, --help, --help-ada (the compiler switch help) and --diagnostics (the
// repository report in "vole_diagnostics.sarif"), and hands -P project work to the
// project-aware tools when they are installed.
#pragma once

#include "ada/frontend/table.h"
#include "ada/rtl/exceptions.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Volecmd {

enum Command_Type : uint8_t {
  BIND,
  CHOP,
  CLEAN,
  COMPILE,
  CHECK,
  ELIM,
  KRUNCH,
  LINK,
  LIST,
  MAKE,
  METRIC,
  NAME,
  PREPROCESS,
  PRETTY,
  STACK,
  STUB,
  TEST,
  UNDEFINED,
};

struct Command_Entry {
  std::string_view Cname;                    // the command word in capitals
  std::string_view Unixcmd;                  // the program that implements it
  std::span<const std::string_view> Unixsws; // switches placed before the user's arguments
};

// One row per command but UNDEFINED.
const Command_Entry& Command_List(Command_Type command);

// The command of a word: the literal names in any case, blanks around ignored, then the
// alternate words COMP, LS, KR, PP and PREP; empty when none matches.
std::optional<Command_Type> Find_Command(std::string_view word);

// Switch texts live until exit.
using Switch_Table = Table::Table<const std::string*, 1, 20, 100>;
// The switches placed first: those chosen for a project-aware tool, --target=, then the
// command's leading switches.
inline Switch_Table First_Switches{"Volecmd.First_Switches", "table", "volecmd.adb:94"};
// The user's arguments after the command word, argument files expanded.
inline Switch_Table Last_Switches{"Volecmd.Last_Switches", "table", "volecmd.adb:102"};

inline constexpr Ada::Exceptions::Exception_Data Error_Exit_Data{"VOLECMD", "ERROR_EXIT"};
inline constexpr Ada::Exceptions::Exception_Id Error_Exit = &Error_Exit_Data;

// The lines of an argument file, each cut into arguments of at most this many characters.
inline constexpr std::size_t Argument_Piece_Length = 256;
// Appends the arguments of the file to Last_Switches; "Cannot open argument file" and
// Error_Exit when it cannot be read.
void Read_Argument_File(const std::string& name);

// The banner, the hint to --help-ada and one row per command, on the current output.
void Non_VMS_Usage();

// The main procedure (_ada_volecmd).
void Main();

} // namespace Volecmd
