// Unit Sinfo.Nodes: the node kinds, the field kinds and the 901 fields of the syntax tree with
// their descriptors, the node field table and the node sizes, all generated as constant data
// from ada/frontend/schema/tree.def (nothing is built at start-up); Nkind, the kind of a node,
// which every kind test and precondition reads; and, generated from the same schema, the kind
// tests of every node class and kind and the getter and setter of every node field.
//
// Kind tests: Is_K_Node (N) for a kind or range class K, Is_K_Node_Or_Empty (N) (True for
// Empty, False for an id that is no node id, without reading a header), and for the set
// classes also Is_K_Kind (kind byte). Accessors: F (N) and Set_F (N, Val) for each field F.
// A checked accessor fails "failed precondition from sinfo-nodes:LINE" (its own line) for an id
// beyond 1_999_999_999 or negative, or a node of a kind that lacks F; an unchecked one reads
// the place of F in whatever node N names. A stored 0 reads as No_Elist in an Elist_Id field
// and as No_Uint in a Uint field. The setter of a syntactic Node_Id or List_Id field first makes
// N the parent of the value (not of Empty, the error node, No_List or the error list).
//
// A field's place follows from its descriptor: with size = Field_Size (Kind) and p = Offset x
// size, the field is bits p mod 32 .. p mod 32 + size - 1 of slot p / 32 of the node; slots 0
// to 2 are header words, slot s of 3 or more is Atree::Slots (Slots_Offset + s).
#pragma once

#include "ada/frontend/stringt.h"
#include "ada/frontend/tree/atree.h"
#include "ada/frontend/tree/nlists.h"
#include "ada/frontend/tree/sinfo_nodes_data.h"
#include "ada/frontend/uintp.h"
#include "ada/frontend/urealp.h"

#include <span>
#include <string_view>

namespace Sinfo::Nodes {

using Nlists::List_Id;
using Types::Node_Id;

// Element lists are named by ids from -199_999_998; No_Elist is the absent one.
using Elist_Id = Types::Int;
inline constexpr Elist_Id No_Elist = -199'999'999;

// Raises the precondition failure of the accessor whose declaration is at LINE.
[[noreturn]] void Raise_Precondition(Types::Int line);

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

#include "ada/frontend/tree/sinfo_nodes_kinds.h"

#include "ada/frontend/tree/sinfo_nodes_access.h"
