// The bind environment: the key and value pairs of -V switches, which the binder file
// records for the program to query at run time.
#pragma once

#include "ada/frontend/types.h"

#include <string_view>
#include <utility>
#include <vector>

namespace Volebind {

// In the order first given; a key given again keeps its place and takes the new value.
inline std::vector<std::pair<Types::Name_Id, Types::Name_Id>> Bind_Environment_Table;

} // namespace Volebind

// Refuses a key or a value longer than 255 characters (fatal).
void Add_Bind_Environment_Pair(std::string_view key, std::string_view value);
