// Unit Einfo.Utils, third part: queries that combine an entity's kind with its attributes,
// representation items and pragmas, layout sizes, the type support subprograms kept in
// Subprograms_For_Type, and the machine and model values of numeric types.
//
// Assertions fail "einfo-utils:LINE"; explicit raises are Program_Error at "einfo-utils".
#pragma once

#include "ada/frontend/tree/einfo_utils.h"
#include "ada/frontend/urealp.h"

namespace Einfo::Utils {

namespace Lines {
inline constexpr Types::Int Refinement_State = 2362, Refinement_Raise = 2377;
inline constexpr Types::Int Uniform_Type = 576, Uniform_Esize = 577, Uniform_Rm_Size = 578;
inline constexpr Types::Int Invariant_Type = 1463, Partial_Dic_Name = 2252;
inline constexpr Types::Int Add_Predicate = 2924, Add_Predicate_Raise = 2946;
inline constexpr Types::Int Float_Precondition = 175, Float_Precondition_Second = 179;
inline constexpr Types::Int Aft_Delta = 1036;
inline constexpr Types::Int State_Option = 139, Volatile_Entity = 3184, Set_Volatile = 3195;
inline constexpr Types::Int Non_Null_State_List = 1283, Null_State_List = 1319;
inline constexpr Types::Int Non_Null_Visible_Refinement = 1301, Null_Visible_Refinement = 1342;
inline constexpr Types::Int Attach_Handler = 1149, Interrupt_Handler = 1219;
inline constexpr Types::Int Size_Align = 590, Designated_Convention = 2790;
inline constexpr Types::Int Partial_Invariant_Type = 2280, Dic_Type = 2195;
inline constexpr Types::Int Partial_Dic_Type = 2227, Predicate_Type = 2394, Add_Dic_Type = 2810;
inline constexpr Types::Int Add_Invariant_Type = 2851, Add_Invariant_Raise = 2870;
inline constexpr Types::Int Add_Partial_Invariant_Type = 2888, Add_Partial_Invariant_Raise = 2907;
} // namespace Lines

// --- Attribute-based queries

bool Is_Any_Ghost_Entity(Node_Id e);
bool Has_Any_Dic(Node_Id e);
bool Has_Any_Invariants(Node_Id e);
bool Is_Effectively_Controlled(Node_Id e);
bool Is_Atomic_Or_Full_Access(Node_Id e);
bool Is_Address_Like_Type(Node_Id e);
bool Has_Limited_View_Entity(Node_Id e);
bool Has_Non_Limited_View_Entity(Node_Id e);
bool Is_Discriminal_Entity(Node_Id e);
bool Is_Prival_Object(Node_Id e);
bool Is_Protected_Type_Component(Node_Id e);
bool Is_Protected_Record_Type_Entity(Node_Id e);
bool Is_Task_Record_Type_Entity(Node_Id e);
bool Is_Instance_Wrapper_Package(Node_Id e);
bool Is_Packed_Array_Entity(Node_Id e);
// Is_Volatile_Type of a type's base type, Is_Volatile_Object of anything else; the setter
// marks a type itself.
bool Is_Volatile_Entity(Node_Id e);
void Set_Volatile_Entity(Node_Id e, bool v);
bool Has_Modular_Semantics(Node_Id e);
bool Has_Signed_Integer_Semantics(Node_Id e);
bool Is_One_Dimensional_Character_Array(Node_Id e);
bool Has_Boolean_Root(Node_Id e);
bool Has_Standard_Character_Root(Node_Id e);
bool Has_Standard_String_Root(Node_Id e);
// Interface types declared protected, task or synchronized (through a class-wide type).
bool Is_Protected_Interface_Type(Node_Id e);
bool Is_Task_Interface_Type(Node_Id e);
bool Is_Synchronized_Interface_Type(Node_Id e);
// These record that Warnings_Off was used.
bool Test_And_Set_Entity_Flag(Node_Id e);
bool Has_Unmodified_Or_Warnings_Off(Node_Id e);
bool Has_Unreferenced_Or_Warnings_Off(Node_Id e);
// Abstract states: the option NAME among the simple or name-value options of the declaration.
bool Has_State_Option(Node_Id state, Types::Name_Id name);
bool Is_External_State_Entity(Node_Id e);
bool Is_Synchronized_State_Entity(Node_Id e);
bool Is_Null_State_Entity(Node_Id e);
bool Has_Non_Null_State_List(Node_Id e);
bool Has_Null_State_List(Node_Id e);
bool Has_Non_Null_Visible_Refinement_Entity(Node_Id e);
bool Has_Null_Visible_Refinement_Entity(Node_Id e);

bool Is_Foreign_Convention_Entity(Node_Id e);
// Controlled and not disabled.
bool Is_Controlled_Type_Entity(Node_Id e);
// The scopes that have a frame of their own (Is_Frame_Scope).
inline bool Is_Dynamic_Scope_Entity(Node_Id e) {
  return Is_Frame_Scope(e);
}
// An incomplete or class-wide type or subtype, or an abstract state, with a non-limited view.
bool Has_Full_Nonlimited_View(Node_Id e);
// The full view of an incomplete type, the class-wide type of that full view for a class-wide
// type whose root type is incomplete; otherwise T itself.
Node_Id Get_Full_View_Of(Node_Id t);
// An expanded name, identifier or operator symbol, or an attribute reference that denotes an
// entity ('Class, 'Base, ...); any node.
bool Is_Entity_Name_Node(Node_Id n);
// The constituents of STATE visible here: the full refinement itself, or those collected from
// a partial one, with fully refined inner states replaced by their constituents.
Elist_Id Visible_Refinement_Constituents(Node_Id state);

// --- Representation items and layout

Node_Id Attribute_Definition_Clause_Of(Node_Id e, Snames::Attribute_Id a);
Node_Id Address_Clause_Of(Node_Id e);
Node_Id Alignment_Clause_Of(Node_Id e);
Node_Id Object_Size_Clause_Of(Node_Id e);
Node_Id Stream_Size_Clause_Of(Node_Id e);
// A Size clause, else a Value_Size clause.
Node_Id Size_Clause_Of(Node_Id e);
Node_Id Record_Representation_Clause_Of(Node_Id e);
// On the contract's list for the contract pragmas (Empty without a contract), else on the
// representation item chain.
Node_Id Pragma_Of(Node_Id e, Snames::Pragma_Id p);
Node_Id Class_Wide_Pragma_Of(Node_Id e, Snames::Pragma_Id p);
bool Has_Attach_Handler_Pragma(Node_Id e);
bool Has_Interrupt_Handler_Pragma(Node_Id e);
bool Is_Rep_Item_Of(Node_Id e, Node_Id item);
inline bool Is_In_Rep_Item_Chain(Node_Id e, Node_Id item) {
  return Is_Rep_Item_Of(e, item);
}
void Prepend_Rep_Item(Node_Id e, Node_Id item);
// True for Empty.
bool Has_Known_Alignment(Node_Id e);
bool Has_Known_Esize(Node_Id e);
bool Has_Known_Rm_Size(Node_Id e);
bool Has_Known_Component_Bit_Offset(Node_Id e);
bool Has_Known_Component_Size(Node_Id e);
bool Has_Known_Normalized_First_Bit(Node_Id e);
bool Has_Known_Normalized_Position(Node_Id e);
bool Has_Static_Component_Bit_Offset(Node_Id e);
bool Has_Static_Component_Size(Node_Id e);
bool Has_Static_Normalized_First_Bit(Node_Id e);
bool Has_Static_Normalized_Position(Node_Id e);
// Known, not negative, and no generic formal type.
bool Has_Static_Esize(Node_Id e);
bool Has_Static_Rm_Size(Node_Id e);
void Clear_Alignment(Node_Id e);
void Clear_Esize(Node_Id e);
void Clear_Rm_Size(Node_Id e);
void Clear_Object_Size_Align(Node_Id e);
void Clear_Size_Align(Node_Id e);
void Clear_Component_Location(Node_Id e);
void Copy_Esize_From(Node_Id to, Node_Id from);
void Copy_Rm_Size_From(Node_Id to, Node_Id from);
void Copy_Alignment_From(Node_Id to, Node_Id from);
// Esize and Rm_Size of type E become V; each must be unknown or V already.
void Set_Uniform_Size(Node_Id e, Types::Int v);
// Also the convention of an object's anonymous access type and of its designated subprogram
// type, unless that type has a convention pragma of its own.
void Set_Entity_Convention(Node_Id e, Snames::Convention_Id c);

// --- Type support subprograms

// The name of subprogram S ends in "Partial_DIC" after at least one more character.
bool Has_Partial_Dic_Suffix(Node_Id s);
Node_Id Invariant_Procedure_Of(Node_Id t);
Node_Id Partial_Invariant_Procedure_Of(Node_Id t);
Node_Id Dic_Procedure_Of(Node_Id t);
Node_Id Partial_Dic_Procedure_Of(Node_Id t);
void Add_Dic_Procedure(Node_Id t, Node_Id s);
void Add_Partial_Dic_Procedure(Node_Id t, Node_Id s);
// A second invariant (partial invariant) procedure raises Program_Error, S already added.
void Add_Invariant_Procedure(Node_Id t, Node_Id s);
void Add_Partial_Invariant_Procedure(Node_Id t, Node_Id s);
// The predicate function of T, its full view, its predicated parent or the subtype it is
// declared from.
Node_Id Predicate_Function_Of(Node_Id t);
// Adding F again changes nothing; a different predicate function raises Program_Error.
void Add_Predicate_Function(Node_Id t, Node_Id f);

// --- Numeric model values of floating-point types (from Digits_Value) and fixed-point types

Uintp::Uint Float_Machine_Radix(Node_Id e);
Uintp::Uint Float_Machine_Mantissa(Node_Id e);
Uintp::Uint Float_Model_Mantissa(Node_Id e);
Uintp::Uint Float_Machine_Emax(Node_Id e);
Uintp::Uint Float_Safe_Emax(Node_Id e);
Uintp::Uint Float_Machine_Emin(Node_Id e);
Uintp::Uint Float_Model_Emin(Node_Id e);
Urealp::Ureal Float_Model_Epsilon(Node_Id e);
Urealp::Ureal Float_Model_Small(Node_Id e);
Urealp::Ureal Float_Safe_Last(Node_Id e);
Urealp::Ureal Float_Safe_First(Node_Id e);
void Require_Float_Or_Void_Entity(Node_Id e);
void Require_Float_Or_Void_Entity_Second(Node_Id e);
// The digits needed after the point for the delta; "einfo-utils:LINE" for a delta that is
// not positive (a new fixed-point type's delta is 0).
Uintp::Uint Aft_Value_Of(Node_Id e);

} // namespace Einfo::Utils

namespace Einfo::Utils {

// --- Entity dump

// A few lines on E through the output unit: name and number, kind, type, scope and one line
// by kind, each after PREFIX.
void Dump_Entity_Summary(Node_Id e, std::string_view prefix);

} // namespace Einfo::Utils
