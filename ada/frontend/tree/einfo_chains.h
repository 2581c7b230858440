// Unit Einfo.Utils, second part: the declaration node of an entity, the three views of
// Renamed_Or_Alias, the entity chain of a scope and its editing, scope depths, scalar bounds,
// and the iterators over components, discriminants, formals, indexes and literals. Every
// "next" function has an Advance_ procedure that replaces its argument.
//
// Assertions fail "einfo-utils:LINE" with the line constants below.
#pragma once

#include "ada/frontend/tree/einfo_utils.h"

namespace Einfo::Utils {

// --- Declaration node

// The node that declares E, or Empty; "Declaration_Node incorrect kind: N_..." when the node
// found is of no declaring kind and no serious error has been counted.
Node_Id Declaration_Node(Node_Id e);

// --- Renaming views of Renamed_Or_Alias

namespace Lines {
inline constexpr Types::Int Alias_Entity = 53, Alias_Value = 54;
inline constexpr Types::Int Set_Alias_Entity = 61, Set_Alias_Value = 62;
inline constexpr Types::Int Target_Entity = 70, Target_Entity_Value = 71;
inline constexpr Types::Int Set_Target_Entity = 77, Set_Target_Entity_Value = 78;
inline constexpr Types::Int Target_Object = 91, Target_Object_Value = 92;
inline constexpr Types::Int Set_Target_Object = 101, Set_Target_Object_Value = 102;
inline constexpr Types::Int Set_Target_Expression = 122;
inline constexpr Types::Int Entry_Family_Index = 808;
inline constexpr Types::Int First_Component = 821, First_Component_Or_Discriminant = 843;
inline constexpr Types::Int First_Formal = 865, First_Formal_With_Extras = 901;
inline constexpr Types::Int Last_Formal = 1822, Next_Discriminant = 2011;
inline constexpr Types::Int Index_Node = 2072, Next_Index_Result = 2074, Literal_Node = 2085;
inline constexpr Types::Int Entry_Count = 2133;
} // namespace Lines

Node_Id Subprogram_Alias_Of(Node_Id e);
void Set_Subprogram_Alias(Node_Id e, Node_Id v);
Node_Id Renaming_Target_Entity_Of(Node_Id e);
void Set_Renaming_Target_Entity(Node_Id e, Node_Id v);
Node_Id Renaming_Target_Object_Of(Node_Id e);
void Set_Renaming_Target_Object(Node_Id e, Node_Id v);
Node_Id Renaming_Target_Of(Node_Id e);
void Set_Renaming_Target_Expression(Node_Id e, Node_Id v);

// --- Entity chains

void Append_Entity_To_Scope(Node_Id e, Node_Id scope);
void Link_Entity_Pair(Node_Id first, Node_Id second);
// Scope (E) stays as it was.
void Remove_Entity_From_Scope(Node_Id e);
void Unlink_Following_Entity(Node_Id e);
void Advance_Next_Inlined_Subprogram(Node_Id& e);

// --- Scope depth and other navigation

// The depth of E, or of the scope around it when E is a record type.
Uintp::Uint Scope_Depth_Of(Node_Id e);
Uintp::Uint Scope_Depth_Or_Zero(Node_Id e);
bool Has_Scope_Depth(Node_Id e);
Node_Id Type_Low_Bound_Of(Node_Id e);
Node_Id Type_High_Bound_Of(Node_Id e);
Node_Id Entry_Family_Index_Type(Node_Id e);
Elist_Id Primitive_Operations_Of(Node_Id e);

// --- Iteration

Node_Id First_Component_Entity(Node_Id e);
Node_Id First_Component_Or_Discriminant_Entity(Node_Id e);
Node_Id Next_Component_Entity(Node_Id e);
void Advance_Next_Component(Node_Id& e);
Node_Id Next_Component_Or_Discriminant_Entity(Node_Id e);
void Advance_Next_Component_Or_Discriminant(Node_Id& e);
// The next discriminant of the same visibility, skipping itypes; Empty at anything else.
Node_Id Next_Discriminant_Entity(Node_Id e);
void Advance_Next_Discriminant(Node_Id& e);
Node_Id First_Formal_Entity(Node_Id e);
Node_Id First_Formal_With_Extras_Entity(Node_Id e);
Node_Id Last_Formal_Entity(Node_Id e);
// The next formal, skipping internal entities; Empty at the first other entity.
Node_Id Next_Formal_Entity(Node_Id e);
void Advance_Next_Formal(Node_Id& e);
Node_Id Next_Formal_With_Extras_Entity(Node_Id e);
void Advance_Next_Formal_With_Extras(Node_Id& e);
Types::Int Formal_Count(Node_Id e);
Node_Id Next_Index_Node(Node_Id n);
void Advance_Next_Index(Node_Id& n);
Node_Id Next_Literal_Node(Node_Id n);
void Advance_Next_Literal(Node_Id& n);
Types::Int Dimension_Count(Node_Id e);
Types::Int Entry_Count(Node_Id e);

} // namespace Einfo::Utils
