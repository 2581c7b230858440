// The getopt-style command-line parser of the Ada tools (unit Vole::Command_Line).
//
// A specification is a blank-separated list of switch names, each optionally followed by
// one character saying how it takes a parameter:
//   ':'  required, joined ("-Dfoo") or as the next argument ("-D foo")
//   '?'  optional, joined only ("-k8"; "-k" has none)
//   '!'  required, joined only ("--KOB=cc")
// A name that begins with '-' is a long switch: "-KOB=!" matches "--KOB=cc". On the command
// line a switch is an argument that begins with '-' (a lone "-" is an ordinary argument;
// "--" ends the switches and is dropped). Among the names that the text after the '-'
// begins with, the longest wins ("vole?" before "v" for "-vole83"). A name without a
// parameter must match exactly, except that single-letter ones may be grouped: "-ab" is
// "-a" then "-b", and the last letter of a group may take a parameter ("-aDfoo").
// Arguments that are not switches may stand between switches; Get_Argument returns them in
// order once Getopt has reported the end of the switches.
#pragma once

#include "ada/rtl/exceptions.h"

#include <string>
#include <string_view>
#include <vector>

namespace Vole::Command_Line {

inline constexpr Ada::Exceptions::Exception_Data Invalid_Switch_Data{
    nullptr, "VOLE.COMMAND_LINE.INVALID_SWITCH"};
inline constexpr Ada::Exceptions::Exception_Data Invalid_Parameter_Data{
    nullptr, "VOLE.COMMAND_LINE.INVALID_PARAMETER"};
// An argument that matches no switch: Full_Switch gives its text from the unknown letter
// on, without the leading '-'.
inline constexpr Ada::Exceptions::Exception_Id Invalid_Switch = &Invalid_Switch_Data;
// A switch whose required parameter is missing: Full_Switch names the switch.
inline constexpr Ada::Exceptions::Exception_Id Invalid_Parameter = &Invalid_Parameter_Data;

class Opt_Parser {
public:
  // Over the given arguments (without the command name).
  explicit Opt_Parser(std::vector<std::string> arguments);

  // The first character of the next switch's name ('-' for a long switch), or '\0' when
  // there are no more switches. Raises Invalid_Switch or Invalid_Parameter.
  char Getopt(std::string_view specification);
  // The name of the switch Getopt last returned, without the leading '-' ("D", "-KOB=").
  const std::string& Full_Switch() const { return Switch; }
  // Its parameter ("" when it has none).
  const std::string& Parameter() const { return Param; }
  // The next argument that is not a switch or a parameter, or "" when none is left.
  std::string Get_Argument();

private:
  std::vector<std::string> Arguments;
  std::vector<bool> Taken; // switches and their parameters
  std::size_t Index = 0;   // argument being scanned
  std::size_t Offset = 0;  // inside a group of letters: position of the next letter
  bool Switches_Ended = false;
  std::size_t Next_Argument = 0;
  std::string Switch;
  std::string Param;
};

// Response files. The arguments of a response file are separated by white space (blanks,
// tabs, line ends); a double quote starts or ends a part in which white space is kept (the
// quotes themselves are dropped). With recursive, an argument that begins with '@' and is
// longer than one character names a further response file whose arguments take its place.
// A file that does not exist yields no arguments with ignore_missing, else raises
// Response_File_Error; so does a file that cannot be read, and a nesting deeper than 64
// files; a file that names itself, directly or through others, raises it at once.
inline constexpr Ada::Exceptions::Exception_Data Response_File_Error_Data{
    nullptr, "VOLE.COMMAND_LINE.RESPONSE_FILE_ERROR"};
inline constexpr Ada::Exceptions::Exception_Id Response_File_Error = &Response_File_Error_Data;

std::vector<std::string> Response_File_Arguments(const std::string& file_name, bool recursive,
                                                 bool ignore_missing);

// The parser over the process's own arguments, made on first use.
Opt_Parser& Command_Line_Parser();

inline char Getopt(std::string_view specification) {
  return Command_Line_Parser().Getopt(specification);
}
inline const std::string& Full_Switch() {
  return Command_Line_Parser().Full_Switch();
}
inline const std::string& Parameter() {
  return Command_Line_Parser().Parameter();
}
inline std::string Get_Argument() {
  return Command_Line_Parser().Get_Argument();
}

} // namespace Vole::Command_Line
