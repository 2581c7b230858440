// Unit Fname: what a file name says about its file: whether it belongs to the predefined
// library (a-strunb.ads, system.ads, with the old renamings calendar.ads), to the toolset's
// own library (v-os_lib.ads, vole.ads), or is one of the old renaming files. Every test has
// a text form and a name form; none reads or writes any state.
#pragma once

#include "ada/frontend/types.h"

#include <string_view>

namespace Fname {

using Types::Name_Id;

bool Is_Predefined_File_Text(std::string_view name, bool with_renamings);
bool Is_Predefined_File(Name_Id name, bool with_renamings);

bool Is_Toolset_File_Text(std::string_view name);
bool Is_Toolset_File(Name_Id name);

// The predefined test, or else the toolset test.
bool Is_Internal_File_Text(std::string_view name, bool with_renamings);
bool Is_Internal_File(Name_Id name, bool with_renamings);

// 8 to 12 characters whose first eight name an old renaming unit ("calendar", "text_io.").
bool Is_Old_Renaming_File_Text(std::string_view name);
bool Is_Old_Renaming_File(Name_Id name);

} // namespace Fname
