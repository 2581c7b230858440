// Unit Sinfo.Utils: the node-change trace, raw access to a node's 32-bit slots, the pairwise
// walk over the union-id fields of two nodes of one kind, the checked Library_Unit links of
// compilation units, stubs and with clauses, the pragma-name map, and small conveniences
// (chain steps, end locations, pragma arguments, exit keywords, the nearest common ancestor).
// Checks raise Assertion_Error "sinfo-utils.adb:LINE" before anything changes.
#pragma once

#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/frontend/types.h"
#include "ada/rtl/exceptions.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Sinfo::Utils {

using Types::Int;
using Types::Name_Id;
using Types::Node_Id;

// --- The node-change trace

// -1, a value no node has, unless a debugging session sets it.
inline Node_Id Watched_Node = -1;

// prefix, " entity" or " node", " Id = ", the id, two blanks, the location of Sloc as the
// source table writes it, two blanks and the kind's image; then the end of the line.
void Write_Node_Line(std::string_view prefix, Node_Id n);
// The node line with prefix "Node" when flag n is set or N is watched (once), then the
// watched-node line when N is watched.
void Report_Node_Change(Node_Id n);
// "Watched node " and the watched node.
void Watched_Node_Report();

// Start-up: registers Too_Many_Pragma_Mappings.
void Elaborate();

// --- Raw slots (slot 0 .. 2 the header words), checked as every field access is

uint32_t Get_Union_Slot(Node_Id n, Int slot);
void Set_Union_Slot(Node_Id n, Int slot, uint32_t value);

// Node_Id .. Ureal and Union_Id: the kinds that fill one whole slot with an identifier.
inline bool Is_Union_Id_Field_Kind(Nodes::Field_Kind k) {
  return (k >= Nodes::Node_Id_Field && k <= Nodes::Ureal_Field) || k == Nodes::Union_Id_Field;
}

// For each field of N1's kind but Link, in field order: its union-id fields get in N2
// TRANSFORM of their value in N1. The kinds must agree ("sinfo-utils.adb:518 instantiated at
// SITE"), and no field may be one stored once per type ("sinfo-utils.adb:529 instantiated at
// SITE").
template <typename Transform>
void Walk_Fields_Pairwise(Node_Id n1, Node_Id n2, Transform transform, std::string_view site) {
  if (Nodes::Nkind(n1) != Nodes::Nkind(n2))
    Ada::Assertions::Raise_Assert_Failure("sinfo-utils.adb:518 instantiated at " +
                                          std::string(site));
  for (uint16_t field : Nodes::Node_Field_Table(Nodes::Nkind(n1))) {
    if (field == Nodes::F_Link)
      continue;
    const Nodes::Field_Descriptor& d = Nodes::Field_Descriptors[field];
    if (d.Type_Only != Nodes::No_Type_Only)
      Ada::Assertions::Raise_Assert_Failure("sinfo-utils.adb:529 instantiated at " +
                                            std::string(site));
    if (!Is_Union_Id_Field_Kind(d.Kind))
      continue;
    Int v = static_cast<Int>(Get_Union_Slot(n1, d.Offset));
    Set_Union_Slot(n2, d.Offset, static_cast<uint32_t>(transform(v)));
  }
}

// --- Library-unit links. A compilation unit is a spec when its unit is a library-unit or
// unit-renaming declaration, a body when it is a package or subprogram body, a subunit when
// it is an N_Subunit.

Node_Id Spec_Unit_Of_Body(Node_Id cu);                    // "sinfo-utils.adb:38", 44
void Set_Spec_Unit_Of_Body(Node_Id cu, Node_Id spec);     // 54, 56
Node_Id Body_Unit_Of_Spec(Node_Id cu);                    // 69, 76
void Set_Body_Unit_Of_Spec(Node_Id cu, Node_Id body);     // 82, 84
Node_Id Other_Part_Unit(Node_Id cu);                      // 93
Node_Id Parent_Unit_Of_Subunit(Node_Id cu);               // 103, 107
void Set_Parent_Unit_Of_Subunit(Node_Id cu, Node_Id p);   // 113, 114
Node_Id Compilation_Unit_Link(Node_Id cu);                // 122, 127
Node_Id Subunit_Of_Stub(Node_Id stub);                    // 138
void Set_Subunit_Of_Stub(Node_Id stub, Node_Id subunit);  // 145
Node_Id Unit_Of_With_Clause(Node_Id with);                // 155
void Set_Unit_Of_With_Clause(Node_Id with, Node_Id unit); // 167

// --- Pragma names

struct Pragma_Mapping {
  Name_Id Written, Meant;
};
inline constexpr int Pragma_Map_Size = 100;
inline Pragma_Mapping Pragma_Map[Pragma_Map_Size];
inline uint8_t Pragma_Map_Count = 0;

inline constexpr Ada::Exceptions::Exception_Data Too_Many_Pragma_Mappings_Data{
    "SINFO.UTILS", "TOO_MANY_PRAGMA_MAPPINGS"};
inline constexpr Ada::Exceptions::Exception_Id Too_Many_Pragma_Mappings =
    &Too_Many_Pragma_Mappings_Data;

// Chars of the pragma's identifier: the name as written.
Name_Id Pragma_Name_Of(Node_Id pragma);
// The meant name of the first mapping of the written name, else the written name.
Name_Id Mapped_Pragma_Name(Node_Id pragma);
// Too_Many_Pragma_Mappings ("sinfo-utils.adb:563") for a 101st mapping.
void Add_Pragma_Mapping(Name_Id written, Name_Id meant);

// --- Conveniences

void Advance_Next_Entity(Node_Id& n);
void Advance_Next_Named_Actual(Node_Id& n);
void Advance_Next_Rep_Item(Node_Id& n);
void Advance_Next_Use_Clause(Node_Id& n);
// N_Empty for Empty, else the kind of N's parent (for a listed node, the list's owner).
Nodes::Node_Kind Kind_Of_Parent(Node_Id n);
Types::Source_Ptr End_Location_Of(Node_Id n);
void Store_End_Location(Node_Id n, Types::Source_Ptr location);
Node_Id Pragma_Argument_Expression(Node_Id arg);
// "continue" or "exit"; "sinfo-utils.adb:362" for another kind.
std::string_view Exit_Statement_Keyword(Node_Id n);
// TO gets FROM's parent; without FROM, TO must have none ("sinfo-utils.adb:293").
void Copy_Parent(Node_Id to, Node_Id from);
// The deepest node or list shared by the chains from N1 and N2 up to the root (each starting
// with the node itself); Empty when they share nothing.
Int Nearest_Common_Ancestor(Node_Id n1, Node_Id n2);

} // namespace Sinfo::Utils
