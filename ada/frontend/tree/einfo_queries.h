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
inline constexpr Types::Int Type_Support_Type = 1463, Partial_Dic_Name = 2252;
inline constexpr Types::Int Add_Predicate = 2924, Add_Predicate_Raise = 2946;
inline constexpr Types::Int Float_Precondition = 175, Float_Precondition_Second = 179;
inline constexpr Types::Int Aft_Delta = 1036;
} // namespace Lines

// --- Attribute-based queries

bool Is_Foreign_Convention_Entity(Node_Id e);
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
bool Is_Rep_Item_Of(Node_Id e, Node_Id item);
void Prepend_Rep_Item(Node_Id e, Node_Id item);
// True for Empty.
bool Has_Known_Alignment(Node_Id e);
bool Has_Known_Esize(Node_Id e);
bool Has_Known_Rm_Size(Node_Id e);
bool Has_Static_Esize(Node_Id e);
bool Has_Static_Rm_Size(Node_Id e);
void Clear_Alignment(Node_Id e);
void Clear_Esize(Node_Id e);
void Clear_Rm_Size(Node_Id e);
// Esize and Rm_Size of type E become V; each must be unknown or V already.
void Set_Uniform_Size(Node_Id e, Types::Int v);

// --- Type support subprograms

// The name of subprogram S ends in "Partial_DIC" after at least one more character.
bool Has_Partial_Dic_Suffix(Node_Id s);
Node_Id Dic_Procedure_Of(Node_Id t);
Node_Id Partial_Dic_Procedure_Of(Node_Id t);
void Add_Dic_Procedure(Node_Id t, Node_Id s);
void Add_Partial_Dic_Procedure(Node_Id t, Node_Id s);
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
