// Unit Elists: element lists, singly linked lists of references to nodes or entities kept
// beside the tree. An element only names a node; the same node may be named by any number of
// elements of any lists, and nothing in the node changes. Two tables: Elists (one header, the
// first and last element, per Elist_Id from -199_999_998) and Elmts (the node and the next
// element per Elmt_Id from -299_999_998). The last element's Next is the id of its own list,
// so a value in -199_999_999 .. -100_000_000 ends a list and an insertion after the last
// element can move the list's Last without a search.
//
// With the debug flag n every new list and every appended element writes a trace line.
// Refusals raise Assertion_Error "elists.adb:LINE"; a frozen table refuses growth through the
// table generic ("table.adb:116 instantiated at elists.adb:96").
#pragma once

#include "ada/frontend/table.h"
#include "ada/frontend/types.h"

#include <cstdint>

namespace Elists {

using Types::Int;
using Types::Node_Id;
using Elist_Id = Int;
using Elmt_Id = Int;

inline constexpr Elist_Id No_Elist = -199'999'999;
inline constexpr Elist_Id First_Elist_Id = -199'999'998;
inline constexpr Elist_Id Last_Elist_Range = -100'000'000;
inline constexpr Elmt_Id No_Elmt = -299'999'999;
inline constexpr Elmt_Id First_Elmt_Id = -299'999'998;

struct Elist_Header {
  Elmt_Id First, Last;
};
struct Elmt_Item {
  Node_Id Node;
  Int Next; // the next element, or for the last one the id of its list
};

inline Table::Table<Elist_Header, First_Elist_Id, 200, 100> Elists{"Elists", "table.adb",
                                                                   "elists.adb:83"};
inline Table::Table<Elmt_Item, First_Elmt_Id, 1200, 100> Elmts{"Elmts", "table.adb",
                                                               "elists.adb:96"};

// Start-up and reset: both tables empty at their initial sizes, unlocked.
void Initialize_Element_Lists();
inline void Elaborate() {
  Initialize_Element_Lists();
}

Elist_Id New_Element_List();
Elist_Id New_Element_List(Node_Id n1);
Elist_Id New_Element_List(Node_Id n1, Node_Id n2);
Elist_Id New_Element_List(Node_Id n1, Node_Id n2, Node_Id n3);
Elist_Id New_Element_List(Node_Id n1, Node_Id n2, Node_Id n3, Node_Id n4);
// No_Elist for No_Elist; otherwise new elements naming the same nodes in the same order.
Elist_Id Copy_Element_List(Elist_Id list);

// The operations below that take a "present" list or element refuse No_Elist, No_Elmt or an
// id beyond the allocated ones with the message of reading the first element
// ("elists.adb:214"), or, for an element, "elists.adb:236".
void Append_Element(Node_Id node, Elist_Id to);
// A No_Elist list is made first and handed back in TO.
void Append_New_Element(Node_Id node, Elist_Id& to);
void Append_Unique_Element(Node_Id node, Elist_Id to);
void Prepend_Element(Node_Id node, Elist_Id to);
void Prepend_Unique_Element(Node_Id node, Elist_Id to);
void Insert_Element_After(Node_Id node, Elmt_Id after); // "elists.adb:236" for No_Elmt
// "elists.adb:565" when the one element is not ELMT, "elists.adb:585" when ELMT is not met.
void Remove_Element(Elist_Id list, Elmt_Id elmt);
void Remove_Node_Reference(Elist_Id list, Node_Id node); // only the first such element
void Remove_Last_Element(Elist_Id list);                 // "elists.adb:585" when empty
void Replace_Element_Node(Elmt_Id elmt, Node_Id node);

Elmt_Id First_Elmt_Of(Elist_Id list); // "elists.adb:214" for No_Elist
Elmt_Id Last_Elmt_Of(Elist_Id list);
Elmt_Id Next_Elmt_Of(Elmt_Id elmt); // No_Elmt after the last element
void Next_Elmt(Elmt_Id& elmt);
Node_Id Elmt_Node(Elmt_Id elmt); // Empty for No_Elmt
bool Contains_Node(Elist_Id list, Node_Id node);
bool Element_List_Is_Empty(Elist_Id list);
Int Length_Of_Element_List(Elist_Id list);
inline bool Present_Elist(Elist_Id list) {
  return list != No_Elist;
}
inline bool No_Elist_Test(Elist_Id list) {
  return list == No_Elist;
}
inline bool Present_Elmt(Elmt_Id elmt) {
  return elmt != No_Elmt;
}
inline bool No_Elmt_Test(Elmt_Id elmt) {
  return elmt == No_Elmt;
}
inline bool Is_List_End(Int next) {
  return next >= No_Elist && next <= Last_Elist_Range;
}
inline Elist_Id Highest_Elist_Id() {
  return Elists.Last();
}
inline Elmt_Id Highest_Elmt_Id() {
  return Elmts.Last();
}
inline Int Count_Of_Elements() {
  return Highest_Elmt_Id() + 299'999'999;
}
uintptr_t Elists_Table_Address();
uintptr_t Elmts_Table_Address();

// Trims both tables to what is used and locks them against growth; Thaw lifts the locks.
void Freeze_Element_Tables();
void Thaw_Element_Tables();

} // namespace Elists
