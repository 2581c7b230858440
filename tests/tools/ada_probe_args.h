// What the sub-commands of ada-probe share: a printed line (through the text output unit),
// a usage failure (status 2), the operand after an operation and the image of a name.
#pragma once

#include "ada/frontend/namet.h"
#include "ada/frontend/output.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/types.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace Ada_Probe_Args {

using Args_Type = std::vector<std::string>;

inline void Print(const std::string& line) {
  Output::Write_Text_Line(line);
}

[[noreturn]] inline void Usage(const std::string& what) {
  std::fprintf(stderr, "ada-probe: %s\n", what.c_str());
  std::exit(2);
}

// The operand after position at, or a usage failure.
inline const std::string& Operand(const Args_Type& args, std::size_t& at) {
  if (at + 1 >= args.size())
    Usage("missing operand after " + args[at]);
  return args[++at];
}

// X:N, the Nth character of source entry X; a plain number is that location.
inline Types::Source_Ptr Location(const std::string& text) {
  std::size_t colon = text.find(':');
  if (colon == std::string::npos)
    return std::atoi(text.c_str());
  Sinput::Source_File_Index x = std::atoi(text.substr(0, colon).c_str());
  return Sinput::First_Source_Ptr(x) + std::atoi(text.substr(colon + 1).c_str());
}

inline std::string Image(Types::Name_Id name) {
  if (name == Types::No_Name)
    return "<No_Name>";
  if (name == Types::Error_Name)
    return "<Error_Name>";
  return Namet::Name_As_String(name);
}

} // namespace Ada_Probe_Args
