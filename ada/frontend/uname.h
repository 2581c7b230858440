// Unit Uname: unit names (the expanded name in stored form with "%s" or "%b"): suffix tests
// and conversions, parents and children, the external form, the language and toolset units,
// their order and the display form in the casing of the main unit's source.
#pragma once

#include "ada/frontend/namet.h"
#include "ada/frontend/tree/atree.h"
#include "ada/frontend/types.h"

#include <string_view>

namespace Uname {

using Types::Name_Id;

bool Is_Body_Unit_Name(Name_Id n);    // "uname:477"
bool Is_Spec_Unit_Name(Name_Id n);    // "uname:583"
Name_Id Spec_To_Body_Name(Name_Id n); // "uname:60"
Name_Id Body_To_Spec_Name(Name_Id n); // "uname:172"
Name_Id Name_To_Spec_Unit_Name(Name_Id m);

bool Is_Child_Unit_Name(Name_Id n);
Name_Id Parent_Spec_Name(Name_Id n); // No_Name without a '.'
Name_Id Parent_Body_Name(Name_Id n); // "uname:131"
// Built in the global name buffer, which it overwrites.
Name_Id Reparent_Child_Name(Name_Id old_name, Name_Id new_parent);

// The unit name of the unit node N declares or names (a defining identifier, an expanded
// name, a specification, a declaration, body, stub, subunit, with clause or pragma);
// Program_Error ("explicit raise" at uname:406) for another kind of unit.
Name_Id Unit_Name_Of_Node(Types::Node_Id n);
// Appends the expanded name of NODE ("p.q"); Program_Error at uname:329 for a kind that
// names no unit.
void Append_Node_Name(Namet::Bounded_Name_String& b, Types::Node_Id node);

// The global name buffer := N without its suffix, every '.' as "__".
void External_Name_To_Name_Buffer(Name_Id n);

bool Starts_With(std::string_view s, std::string_view prefix);
bool Is_Language_Unit_String(std::string_view s, bool renamings_included);
bool Is_Language_Unit_Name(Name_Id n, bool renamings_included);
bool Is_System_Unit_Name(Name_Id n, bool renamings_included);

bool Unit_Name_Less(Name_Id l, Name_Id r); // "uname:693"
bool Unit_Name_Less_Equal(Name_Id l, Name_Id r);
bool Unit_Name_Greater(Name_Id l, Name_Id r);
bool Unit_Name_Greater_Equal(Name_Id l, Name_Id r);

// B := the display form of N ("P.Q", with " (spec)" or " (body)" when SUFFIX).
void Unit_Name_To_Buffer(Namet::Bounded_Name_String& b, Name_Id n, bool suffix);
void Write_Unit_Name(Name_Id n);
// Write_Unit_Name of a name entry; the debug marker of a special value otherwise.
void Debug_Write_Unit_Name(Name_Id n);

} // namespace Uname
