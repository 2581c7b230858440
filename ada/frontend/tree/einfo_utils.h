// Unit Einfo.Utils, first part: the base-type functions (base, underlying, implementation base
// and root types, complete and designated views) and the entity classification tests, with
// the predefined entities they read. Base_Type_Of, Is_Base_Type and Is_Type are declared with
// the accessors in einfo_entities.h, which read through them.
//
// Every function reads kinds with Ekind, whose precondition rejects an id that is no entity.
// Assertions fail "einfo-utils:LINE"; a derivation chain that loops back to its start raises
// Program_Error unless an error has been counted.
#pragma once

#include "ada/frontend/tree/einfo_entities.h"

#include <cstdint>

// The predefined entities the entity layer reads. The predefined environment fills them; they
// are Empty until then.
namespace Stand {

inline constexpr int Predefined_Entity_Count = 131;
// The positions the entity layer names, of the 131 from S_Standard (0) to S_Del (130).
enum Standard_Entity_Type : uint8_t {
  S_Standard = 0,
  S_Boolean = 1,
  S_Short_Short_Integer = 2,
  S_Short_Integer = 3,
  S_Integer = 4,
  S_Long_Integer = 5,
  S_Long_Long_Integer = 6,
  S_Long_Long_Long_Integer = 7,
  S_Character = 15,
  S_Wide_Character = 16,
  S_Wide_Wide_Character = 17,
  S_String = 18,
  S_Wide_String = 19,
  S_Wide_Wide_String = 20,
  S_Del = 130,
};
inline Types::Node_Id Predefined_Entity_Table[Predefined_Entity_Count];

// The unsigned integer types of the sizes of the six signed ones, Short_Short_Integer first.
inline constexpr int Unsigned_Type_Count = 6;
inline Types::Node_Id Standard_Unsigned_Types[Unsigned_Type_Count];

// The type of entities whose declaration was in error, a composite placeholder type and the
// predefined address type.
inline Types::Node_Id Error_Type_Entity = 0;
inline Types::Node_Id Error_Composite_Type_Entity = 0;
inline Types::Node_Id Address_Type_Entity = 0;

} // namespace Stand

namespace Einfo::Utils {

inline constexpr Types::Int Designated_Type_Assertion_Line = 781;
inline constexpr Types::Int Subtype_Kind_Raise_Line = 3053;

// --- Base types

// As Base_Type_Of, but Empty when the stored Etype of a subtype is still zero.
Node_Id Base_Type_Or_Empty(Node_Id e);
// The fully known type behind private, incomplete and limited views; Empty when the view's
// completion is not known (or the type is its own full view).
Node_Id Underlying_Type_Of(Node_Id e);
// Full_Base_Type (declared with the accessors): the base type, taken through the underlying
// type for a private or incomplete base type.
Node_Id Full_Base_Type_Or_Empty(Node_Id e);
// Root_Type_Of (declared with the accessors): the first type of the derivation chain.
Node_Id Root_Type_Or_Empty(Node_Id e);
Node_Id Complete_View_Of(Node_Id e);
// "einfo-utils:781" for a missing designated type unless an error was posted on E.
Node_Id Designated_Type_Of(Node_Id e);

// True when an entry or entry family follows First_Entity (E) along Next_Entity;
// "einfo-utils:LINE" unless E is a task or protected type or subtype.
bool Has_Entry_Entities(Node_Id e);
inline constexpr Types::Int Has_Entry_Entities_Assertion_Line = 1297;

// --- Classification

namespace Detail {
inline bool In(Node_Id e, Entity_Kind lo, Entity_Kind hi) {
  return static_cast<uint8_t>(Ekind(e) - lo) <= hi - lo;
}
inline bool In_Mask(Node_Id e, Entity_Kind low, uint64_t mask) {
  uint8_t d = static_cast<uint8_t>(Ekind(e) - low);
  return d < 64 && ((mask >> d) & 1);
}
inline constexpr uint64_t Bits(std::initializer_list<int> offsets) {
  uint64_t m = 0;
  for (int o : offsets)
    m |= 1ull << o;
  return m;
}
// The shared helpers of the utility units: a present node, and a body assertion
// "einfo-utils:LINE" unless OK.
inline bool Present(Node_Id n) {
  return Atree::Present_Node(n);
}
inline void Check(bool ok, Types::Int line) {
  if (!ok) [[unlikely]]
    Raise_Assertion(line);
}
} // namespace Detail

inline bool Is_Elementary_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Enumeration_Type, E_Anonymous_Access_Type);
}
inline bool Is_Scalar_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Enumeration_Type, E_Floating_Point_Subtype);
}
inline bool Is_Discrete_Or_Fixed_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Enumeration_Type, E_Decimal_Fixed_Point_Subtype);
}
inline bool Is_Discrete_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Enumeration_Type, E_Modular_Integer_Subtype);
}
inline bool Is_Enumeration_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Enumeration_Type, E_Enumeration_Subtype);
}
inline bool Is_Numeric_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Signed_Integer_Type, E_Floating_Point_Subtype);
}
inline bool Is_Integer_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Signed_Integer_Type, E_Modular_Integer_Subtype);
}
inline bool Is_Signed_Integer_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Signed_Integer_Type, E_Signed_Integer_Subtype);
}
inline bool Is_Modular_Integer_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Modular_Integer_Type, E_Modular_Integer_Subtype);
}
inline bool Is_Real_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Ordinary_Fixed_Point_Type, E_Floating_Point_Subtype);
}
inline bool Is_Fixed_Point_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Ordinary_Fixed_Point_Type, E_Decimal_Fixed_Point_Subtype);
}
inline bool Is_Ordinary_Fixed_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Ordinary_Fixed_Point_Type, E_Ordinary_Fixed_Point_Subtype);
}
inline bool Is_Decimal_Fixed_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Decimal_Fixed_Point_Type, E_Decimal_Fixed_Point_Subtype);
}
inline bool Is_Digits_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Decimal_Fixed_Point_Type, E_Floating_Point_Subtype);
}
inline bool Is_Floating_Point_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Floating_Point_Type, E_Floating_Point_Subtype);
}
inline bool Is_Access_Type(Node_Id e) {
  return Detail::In(e, E_Access_Type, E_Anonymous_Access_Type);
}
inline bool Is_Named_Access_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Access_Type, E_Access_Protected_Subprogram_Type);
}
inline bool Is_Access_Protected_Subprogram_Type(Node_Id e) {
  return Detail::In(e, E_Access_Protected_Subprogram_Type,
                    E_Anonymous_Access_Protected_Subprogram_Type);
}
inline bool Is_Anonymous_Access_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Anonymous_Access_Protected_Subprogram_Type, E_Anonymous_Access_Type);
}
inline bool Is_Composite_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Array_Type, E_Protected_Subtype);
}
inline bool Is_Aggregate_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Array_Type, E_Record_Subtype);
}
inline bool Is_Array_Type(Node_Id e) {
  return Detail::In(e, E_Array_Type, E_String_Literal_Subtype);
}
inline bool Is_Class_Wide_Type(Node_Id e) {
  return Detail::In(e, E_Class_Wide_Type, E_Class_Wide_Subtype);
}
inline bool Is_Record_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Class_Wide_Type, E_Record_Subtype_With_Private);
}
inline bool Is_Private_Type(Node_Id e) {
  return Detail::In(e, E_Record_Type_With_Private, E_Limited_Private_Subtype);
}
inline bool Is_Private_Or_Incomplete_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Record_Type_With_Private, E_Incomplete_Subtype);
}
inline bool Is_Incomplete_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Incomplete_Type, E_Incomplete_Subtype);
}
inline bool Is_Concurrent_Type(Node_Id e) {
  return Detail::In(e, E_Task_Type, E_Protected_Subtype);
}
inline bool Is_Task_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Task_Type, E_Task_Subtype);
}
inline bool Is_Protected_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Protected_Type, E_Protected_Subtype);
}
inline bool Is_Object_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Component, E_Generic_In_Parameter);
}
inline bool Is_Constant_Object_Kind_Entity(Node_Id e) {
  Entity_Kind k = Ekind(e);
  return k == E_Constant || k == E_Loop_Parameter || k == E_In_Parameter;
}
inline bool Is_Assignable_Kind_Entity(Node_Id e) {
  Entity_Kind k = Ekind(e);
  return k == E_Variable || k == E_Out_Parameter || k == E_In_Out_Parameter;
}
inline bool Is_Formal_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Out_Parameter, E_In_Parameter);
}
inline bool Is_Generic_Formal_Object_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Generic_In_Out_Parameter, E_Generic_In_Parameter);
}
inline bool Is_Named_Number_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Named_Integer, E_Named_Real);
}
inline bool Is_Overloadable_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Enumeration_Literal, E_Entry);
}
inline bool Is_Subprogram(Node_Id e) {
  return Detail::In(e, E_Function, E_Procedure);
}
inline bool Is_Subprogram_Or_Entry_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Function, E_Procedure) || Detail::In(e, E_Entry, E_Entry_Family);
}
inline bool Is_Subprogram_Or_Generic_Subprogram_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Function, E_Procedure) ||
         Detail::In(e, E_Generic_Function, E_Generic_Procedure);
}
inline bool Is_Entry_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Entry, E_Entry_Family);
}
inline bool Is_Generic_Subprogram_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Generic_Function, E_Generic_Procedure);
}
inline bool Is_Generic_Unit_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Generic_Function, E_Generic_Package);
}
inline bool Is_Package_Or_Generic_Package(Node_Id e) {
  Entity_Kind k = Ekind(e);
  return k == E_Generic_Package || k == E_Package;
}
inline bool Is_Concurrent_Body_Kind_Entity(Node_Id e) {
  return Detail::In(e, E_Protected_Body, E_Task_Body);
}
inline bool Is_Formal_Owner_Kind_Entity(Node_Id e) {
  constexpr uint64_t mask = Detail::Bits(
      {0, E_Enumeration_Literal - E_Subprogram_Type, E_Function - E_Subprogram_Type,
       E_Operator - E_Subprogram_Type, E_Procedure - E_Subprogram_Type,
       E_Abstract_State - E_Subprogram_Type, E_Entry - E_Subprogram_Type,
       E_Entry_Family - E_Subprogram_Type, E_Generic_Function - E_Subprogram_Type,
       E_Generic_Procedure - E_Subprogram_Type, E_Subprogram_Body - E_Subprogram_Type});
  return Detail::In_Mask(e, E_Subprogram_Type, mask);
}
inline bool Is_Elaborable_Entity(Node_Id e) {
  constexpr uint64_t mask =
      Detail::Bits({0, E_Task_Subtype - E_Task_Type, E_Constant - E_Task_Type,
                    E_Variable - E_Task_Type, E_Function - E_Task_Type, E_Operator - E_Task_Type,
                    E_Procedure - E_Task_Type, E_Entry - E_Task_Type, E_Entry_Family - E_Task_Type,
                    E_Generic_Function - E_Task_Type, E_Generic_Procedure - E_Task_Type,
                    E_Generic_Package - E_Task_Type, E_Package - E_Task_Type});
  return Detail::In_Mask(e, E_Task_Type, mask);
}

// An access kind whose designated type is (or is not) a subprogram type.
bool Is_Object_Access_Kind_Entity(Node_Id e);
bool Is_Subprogram_Access_Kind_Entity(Node_Id e);
// A task type, subprogram, entry, block, return statement or subprogram body, or a limited
// private type whose full view is a task type.
bool Is_Frame_Scope(Node_Id e);
inline Entity_Kind Parameter_Kind_Of(Node_Id e) {
  return Ekind(e);
}

// Any node id: the kind byte has a type and is one of the defining-name kinds.
bool Is_Entity_Node_Checked(Node_Id n);
// False for Empty, True for an id beyond the node range (nothing is read), else not an entity.
bool Is_Present_Non_Entity(Node_Id n);

// The subtype kind of a type or subtype kind; Program_Error ("einfo-utils", 3053) for the
// kinds that have none.
Entity_Kind Subtype_Kind_For(Entity_Kind k);

} // namespace Einfo::Utils
