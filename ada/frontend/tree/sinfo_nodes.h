// Unit Sinfo.Nodes: the node kinds, the field kinds and the 901 fields of the syntax tree with
// their descriptors, the node field table and the node sizes, all generated as constant data
// from ada/frontend/schema/tree.def (nothing is built at start-up); and Nkind, the kind of a
// node, which every kind test and precondition reads.
//
// A field's place follows from its descriptor: with size = Field_Size (Kind) and p = Offset x
// size, the field is bits p mod 32 .. p mod 32 + size - 1 of slot p / 32 of the node; slots 0
// to 2 are header words, slot s of 3 or more is Atree::Slots (Slots_Offset + s).
#pragma once

#include "ada/frontend/tree/atree.h"
#include "ada/frontend/tree/sinfo_nodes_data.h"

#include <span>
#include <string_view>

namespace Sinfo::Nodes {

using Types::Node_Id;

// The low byte of header word 0. No check at all: not of the id range, not of Empty, not of the
// number of nodes; the caller passes an allocated node.
inline Node_Kind Nkind(Node_Id n) {
  return static_cast<Node_Kind>(Atree::Header_Word(n, 0) & 0xFF);
}

inline std::string_view Node_Kind_Image(Node_Kind k) {
  return Node_Kind_Images[k];
}
inline std::string_view Tree_Field_Image(Tree_Field f) {
  return Tree_Field_Images[f];
}

// The fields of kind K in ascending field order; every list starts with the eleven header
// fields F_Nkind .. F_Link. The values are Tree_Field numbers.
inline std::span<const uint16_t> Node_Field_Table(Node_Kind k) {
  return {Node_Field_Values + Node_Field_Starts[k],
          static_cast<std::size_t>(Node_Field_Starts[k + 1] - Node_Field_Starts[k])};
}

// The place of a field, as the slot it lives in and its first and last bit.
struct Field_Place {
  int32_t Slot;
  int First_Bit, Last_Bit;
};
inline constexpr Field_Place Place_Of(Tree_Field f) {
  const Field_Descriptor& d = Field_Descriptors[f];
  int32_t size = Field_Size[d.Kind];
  int32_t p = d.Offset * size;
  return {p / 32, p % 32, p % 32 + size - 1};
}

} // namespace Sinfo::Nodes
