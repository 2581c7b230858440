// Unit Volebind: one bind from the command line to the exit status. The run reads the
// command line (response files expanded), reads the main library files and their closure,
// runs the consistency checks, computes the elaboration order, writes the binder file and
// the listings, and ends with status 0 (success, warnings only), 5 (errors counted) or 4
// (a fatal failure, which ends the process where it happens).
#pragma once

#include "ada/frontend/opt.h"

#include <string>
#include <string_view>

namespace Volebind {

// The settings of one run that the command line gives and only the run reads.
struct Run_State {
  std::string Binder_File_Name; // after -o; empty: the default name
  bool Binder_File_Name_Seen = false;
  Opt::String_Setting Mapping_File_Name; // -F=file
};
inline Run_State State;

// Classifies and applies one argument (after response-file expansion): the name after -o, a
// library file (".ali" added when missing) or a switch.
void Scan_Argument(std::string_view argv);

// The whole run; returns only after a bind without errors and warnings.
void Run();

// "MY_PKG" and "my_pkg" give "My_Pkg": upper case first and after each underscore.
std::string Mixed_Case(std::string_view name);

} // namespace Volebind
