// Unit Sem_Aux: read-only questions about entities and declarations that take more than one
// field access (the first subtype of a type, the first discriminant, the representation item
// of a name, limitedness, passing mode, the declaration and body nodes of units), and the
// table Obsolescent_Warnings. No query changes the tree.
//
// Internal checks fail "sem_aux.adb:LINE"; explicit raises are Program_Error at "sem_aux.adb".
#pragma once

#include "ada/frontend/table.h"
#include "ada/frontend/types.h"

namespace Sem_Aux {

using Types::Int;
using Types::Name_Id;
using Types::Node_Id;

// --- Scopes

// Standard for Standard itself, else the nearest dynamic scope around E (Standard when none).
Node_Id Outer_Dynamic_Scope(Node_Id e);
// E itself when it is a dynamic scope or Standard, else as Outer_Dynamic_Scope.
Node_Id Closest_Dynamic_Scope(Node_Id e);
// Whether the scopes from ID outwards meet a generic package body or generic subprogram
// before Standard.
bool Inside_Generic_Body(Node_Id id);

// --- Types and subtypes

Node_Id Parent_Subtype_Of(Node_Id t);
Node_Id Usable_View_Of(Node_Id t);
// The predefined unsigned type of T's size; "sem_aux.adb:148" for a type that is not signed
// integer, Program_Error at line 164 when no size matches.
Node_Id Unsigned_Type_For(Node_Id t);
// The first subtype: through the freeze node of the base type, else the Standard integer
// type of that base type, else the declared generic type, else the base type.
Node_Id First_Subtype_Of(Node_Id t);
Node_Id Leading_Discriminant(Node_Id t);        // "sem_aux.adb:223"
Node_Id Leading_Stored_Discriminant(Node_Id t); // "sem_aux.adb:305", 278, 322
Int Discriminant_Count(Node_Id t);
Node_Id Leading_Tag_Component(Node_Id t);   // "sem_aux.adb:407"
Node_Id Following_Tag_Component(Node_Id c); // "sem_aux.adb:1336", 1343
bool Has_Variants(Node_Id t);
bool Init_Is_Suppressed(Node_Id t);
bool Passed_By_Copy(Node_Id t);
bool Passed_By_Reference(Node_Id e);
bool Subtype_Is_Definite(Node_Id t); // "sem_aux.adb:924"
bool Type_Is_Derived(Node_Id e);
bool Type_Is_Immutably_Limited(Node_Id e);
bool View_Is_Limited(Node_Id e);
bool Type_Is_Limited(Node_Id e);
Node_Id Closest_Ancestor_Type(Node_Id t);
bool Object_Type_Constrained_By_Partial_View(Node_Id typ, Node_Id scop);
// Chars (C), or "name__N" when the name occurs in N - 1 ancestors of a tagged record with a
// private ancestor.
Name_Id Distinct_Component_Name(Node_Id c);

// --- Representation items (the chain First_Rep_Item, Next_Rep_Item)

Node_Id Find_Rep_Item(Node_Id e, Name_Id nam, bool check_parents = false);
// Whichever of the items of NAM1 and NAM2 comes first in E's chain.
Node_Id Find_Rep_Item(Node_Id e, Name_Id nam1, Name_Id nam2, bool check_parents = false);
Node_Id Find_Rep_Pragma(Node_Id e, Name_Id nam, bool check_parents = false);
Node_Id Find_Rep_Pragma(Node_Id e, Name_Id nam1, Name_Id nam2, bool check_parents = false);
bool Rep_Item_Present(Node_Id e, Name_Id nam, bool check_parents = false);
bool Rep_Item_Present(Node_Id e, Name_Id nam1, Name_Id nam2, bool check_parents = false);
bool Rep_Pragma_Present(Node_Id e, Name_Id nam, bool check_parents = false);
bool Rep_Pragma_Present(Node_Id e, Name_Id nam1, Name_Id nam2, bool check_parents = false);
bool Has_External_Tag_Clause(Node_Id t); // "sem_aux.adb:658"

// --- Declarations and bodies

Node_Id Constant_Value_Of(Node_Id e);
Node_Id Called_Entity_Of(Node_Id call); // "sem_aux.adb:455"
bool Is_Body_Node(Node_Id n);
bool Is_Formal_Of_Generic(Node_Id e);
// "sem_aux.adb:1434" for an entity that is no package, 1442 when its unit name is not a
// package specification, 1409 when its body's unit name is not a package body.
Node_Id Package_Specification_Node(Node_Id e);
Node_Id Package_Spec_Node(Node_Id e);
Node_Id Package_Body_Node(Node_Id e);
// "sem_aux.adb:1533" when the alias chain ends before a specification.
Node_Id Subprogram_Specification_Node(Node_Id e);
Node_Id Subprogram_Spec_Node(Node_Id e);
Node_Id Subprogram_Body_Entity_Of(Node_Id e);
Node_Id Subprogram_Body_Node(Node_Id e);
Node_Id Final_Alias(Node_Id e); // "sem_aux.adb:1549"
// Program_Error at line 1676 when the parents end before a unit declaration.
Node_Id Unit_Declaration_Of(Node_Id e);

// --- The table and start-up

// No tool writes an entry; the layout is the two words the table copies.
struct Obsolescent_Warning {
  Node_Id Ent;
  Int Msg;
};
using Obsolescent_Warnings_Table = Table::Table<Obsolescent_Warning, 0, 50, 200>;
extern Obsolescent_Warnings_Table Obsolescent_Warnings;

// Start-up and re-initialisation: Obsolescent_Warnings empty at its initial length.
void Initialize();

} // namespace Sem_Aux
