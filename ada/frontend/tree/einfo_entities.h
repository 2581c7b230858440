// Unit Einfo.Entities: the entity kinds, the entity field table and the entity sizes in slots
// (constant data generated from ada/frontend/schema/tree.def), Ekind with the entity
// precondition that nearly every entity operation repeats, and the entity kind tests.
#pragma once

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
