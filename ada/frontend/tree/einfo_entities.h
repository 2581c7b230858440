// Unit Einfo.Entities: the entity kinds, the entity field table and the entity sizes in slots
// (constant data generated from ada/frontend/schema/tree.def), Ekind with the entity
// precondition that nearly every entity operation repeats, the entity kind tests, and the
// getter F (E) and setter Set_F (E, Val) of every entity attribute.
//
// An accessor checks its id in one of four forms: none (the caller passes an entity of a kind
// that holds the field); "all" (the id must be an entity, else the accessor's own
// "failed precondition from einfo-entities:LINE"); a set of kinds (the id range with the
// accessor's own message, then Ekind with its message, then the kind with the accessor's own);
// or an assertion of its own, written by hand in einfo_entities.cc, whose message is
// "einfo-entities:LINE" and whose reads of other attributes fail with their messages. A field
// stored once per type family is read on Einfo::Utils::Base_Type_Of, Full_Base_Type or
// Root_Type_Of of the entity; its setter asserts Einfo::Utils::Is_Base_Type and writes the
// entity itself. A stored 0 reads as No_Elist in an Elist_Id field and as No_Uint in a Uint
// field, never in the other kinds.
#pragma once

#include "ada/frontend/snames.h"
#include "ada/frontend/tree/einfo_entities_data.h"
#include "ada/frontend/tree/sinfo_nodes.h"

#include <span>
#include <string_view>

namespace Einfo::Entities {

using Types::Node_Id;

// The message of a failed entity precondition, shared by Ekind and every test that makes the
// same precondition.
inline constexpr std::string_view Ekind_Precondition_Message =
    "failed precondition from einfo-entities:219";
[[noreturn]] void Raise_Ekind_Precondition();
// "failed precondition from einfo-entities:LINE" and "einfo-entities:LINE".
[[noreturn]] void Raise_Precondition(Types::Int line);
[[noreturn]] void Raise_Body_Assertion(Types::Int line);

using Sinfo::Nodes::Elist_Id;
using Sinfo::Nodes::List_Id;
// The passing mechanism of a formal: a code, 0 (default), negative for the named mechanisms.
using Mechanism_Type = Types::Int;
enum Component_Alignment_Kind : uint8_t {
  Calign_Default = 0,
  Calign_Component_Size = 1,
  Calign_Component_Size_4 = 2,
  Calign_Storage_Unit = 3,
};

// An id denotes an entity: it is a node id (one unsigned comparison, so every negative id
// fails), its kind has a type (N_Error .. N_Subtype_Indication) and it is one of the three
// defining-name kinds. Nothing is read before the range test.
inline bool Is_Entity_Id(Node_Id e) {
  if (static_cast<uint32_t>(e) > 1'999'999'999u)
    return false;
  uint8_t k = static_cast<uint8_t>(Sinfo::Nodes::Nkind(e));
  if (static_cast<uint8_t>(k - Sinfo::Nodes::N_Error) >
      Sinfo::Nodes::N_Subtype_Indication - Sinfo::Nodes::N_Error)
    return false;
  return static_cast<uint8_t>(k - Sinfo::Nodes::N_Defining_Character_Literal) <=
         Sinfo::Nodes::N_Defining_Operator_Symbol - Sinfo::Nodes::N_Defining_Character_Literal;
}

// Bits 8 to 15 of header word 0 of an entity; fails the entity precondition otherwise.
inline Entity_Kind Ekind(Node_Id e) {
  if (!Is_Entity_Id(e)) [[unlikely]]
    Raise_Ekind_Precondition();
  return static_cast<Entity_Kind>((Atree::Header_Word(e, 0) >> 8) & 0xFF);
}

inline std::string_view Entity_Kind_Image(Entity_Kind k) {
  return Entity_Kind_Images[k];
}

// The entity fields of kind E in ascending field order, starting with F_Ekind and
// F_Basic_Convention. The values are Tree_Field numbers.
inline std::span<const uint16_t> Entity_Field_Table(Entity_Kind e) {
  return {Entity_Field_Values + Entity_Field_Starts[e],
          static_cast<std::size_t>(Entity_Field_Starts[e + 1] - Entity_Field_Starts[e])};
}

} // namespace Einfo::Entities

// Is_K_Entity (E) for every entity kind and class (with the precondition of Ekind),
// Is_K_Entity_Or_Empty (E), and Is_K_Kind (kind byte) for the classes that have a value form.
#include "ada/frontend/tree/einfo_entities_kinds.h"

// The base-type functions the accessors of type-family fields read through; the rest of the
// unit is in einfo_utils.h.
namespace Einfo::Utils {

using Types::Node_Id;
using namespace Einfo::Entities;

// True for every kind but the 17 subtype kinds.
inline constexpr uint64_t Base_Kind_Set[4] = {
    ~((1ull << E_Enumeration_Subtype) | (1ull << E_Signed_Integer_Subtype) |
      (1ull << E_Modular_Integer_Subtype) | (1ull << E_Ordinary_Fixed_Point_Subtype) |
      (1ull << E_Decimal_Fixed_Point_Subtype) | (1ull << E_Floating_Point_Subtype) |
      (1ull << E_Access_Subtype) | (1ull << E_Array_Subtype) | (1ull << E_String_Literal_Subtype) |
      (1ull << E_Class_Wide_Subtype) | (1ull << E_Record_Subtype) |
      (1ull << E_Record_Subtype_With_Private) | (1ull << E_Private_Subtype) |
      (1ull << E_Limited_Private_Subtype) | (1ull << E_Incomplete_Subtype) |
      (1ull << E_Task_Subtype) | (1ull << E_Protected_Subtype)),
    ~0ull, ~0ull, ~0ull};

inline bool Is_Base_Kind(Entity_Kind k) {
  return Sinfo::Nodes::Kind_In(Base_Kind_Set, k);
}
inline bool Is_Base_Type(Node_Id e) {
  return Is_Base_Kind(Ekind(e));
}
inline bool Is_Type_Kind(Entity_Kind k) {
  return static_cast<uint8_t>(k - E_Enumeration_Type) <= E_Subprogram_Type - E_Enumeration_Type;
}
inline bool Is_Type(Node_Id e) {
  return Is_Type_Kind(Ekind(e));
}

// "einfo-utils:LINE".
[[noreturn]] void Raise_Assertion(Types::Int line);
inline constexpr Types::Int Base_Type_Assertion_Line = 671;

// The entity itself for a base kind, else its Etype (a subtype kind is always a type kind).
inline Node_Id Base_Type_Of(Node_Id e) {
  Entity_Kind k = Ekind(e);
  if (Is_Base_Kind(k))
    return e;
  if (!Is_Type_Kind(k)) [[unlikely]]
    Raise_Assertion(Base_Type_Assertion_Line);
  return Sinfo::Nodes::Etype(e);
}
Node_Id Full_Base_Type(Node_Id e);
Node_Id Root_Type_Of(Node_Id e);

} // namespace Einfo::Utils

// The generated accessors.
#include "ada/frontend/tree/einfo_entities_access.h"
