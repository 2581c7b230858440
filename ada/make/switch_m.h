// Unit Switch.M: the build driver's own switches, and the cutting of a compiler switch into
// one component per elementary option. The components let switches written differently but
// meaning the same compare equal with those recorded in a library file.
#pragma once

#include "ada/frontend/table.h"
#include "ada/frontend/types.h"

#include <string>
#include <string_view>
#include <vector>

namespace Switch::M {

using Types::Nat;

// Every distinct component of the run, made once and shared by all lists that hold it.
inline Table::Table<const std::string*, 1, 20, 100> Normalized_Switches{
    "Switch.M.Normalized_Switches", "table", "switch-m.adb:35"};

// A list of components; entries past the count the splitter answers are meaningless. An
// empty list becomes 10 entries long on first use and doubles whenever it is full.
using Component_List = std::vector<const std::string*>;

// Empties Normalized_Switches; part of the build driver's start-up.
void Initialize();

// True when S (at least one character, a '-' first) is a switch of the build driver, which
// has then been applied to the options; False leaves the switch to the compiler. A malformed
// switch of the driver is fatal (status 4).
bool Scan_Make_Switch(std::string_view s);

// The components of S in List(0 .. Last - 1); Last 0 when S cannot be split.
void Split_Compiler_Switch(std::string_view s, Component_List& list, Nat& last);

// The components of S as a new array, through one list kept for the whole run.
std::vector<const std::string*> Compiler_Switch_Components(std::string_view s);

} // namespace Switch::M
