// Unit Nlists, its tables: a node list is a header (first node, last node, owning node) in the
// table Lists, indexed by List_Id from -99_999_999; the links between the nodes of a list are
// the tables Next_Node and Prev_Node, indexed by Node_Id, which grow with the node table. A
// node in a list has its In_List flag set and the list's id in its Link field, so it is in at
// most one list and its parent is the list's parent.
//
// This part reads the tables; the operations that build and change lists join it later.
// Refusals raise Assertion_Error "nlists.adb:LINE".
#pragma once

#include "ada/frontend/table.h"
#include "ada/frontend/types.h"

#include <cstdint>

namespace Nlists {

using Types::Int;
using Types::Node_Id;
using List_Id = Int;

inline constexpr List_Id No_List = 0;
inline constexpr List_Id Error_List = -99'999'999;
inline constexpr List_Id First_List_Id = -99'999'999;

struct List_Header {
  Node_Id First, Last, Parent;
};

inline Table::Table<List_Header, First_List_Id, 4000, 200> Lists{"Lists", "table.adb",
                                                                 "nlists.adb:62"};
inline Table::Table<Node_Id, 0, 500'000, 100> Next_Node{"Next_Node", "table.adb", "nlists.adb:82"};
inline Table::Table<Node_Id, 0, 500'000, 100> Prev_Node{"Prev_Node", "table.adb", "nlists.adb:90"};

// Start-up: the three tables empty at their initial sizes, none locked. No list exists.
void Elaborate();

// Makes Next_Node and Prev_Node end exactly at N; "nlists.adb:128" when N is below their end.
void Allocate_Link_Slots(Node_Id n);

Node_Id First_Of_List(List_Id list); // Empty for No_List; "nlists.adb:295" beyond the last
Node_Id Last_Of_List(List_Id list);  // "nlists.adb:631" for No_List and beyond the last
Node_Id Next_In_List(Node_Id node);  // "nlists.adb:942" for a node in no list
Node_Id Prev_In_List(Node_Id node);  // "nlists.adb:1198" for a node in no list
void Next(Node_Id& node);            // node := Next_In_List (node)
void Prev(Node_Id& node);            // node := Prev_In_List (node)
bool Node_Is_In_List(Node_Id node);
List_Id Containing_List(Node_Id node); // "nlists.adb:664" for a node in no list
Node_Id Parent_Of_List(List_Id list);  // "nlists.adb:1008" No_List, "nlists.adb:1009" beyond
inline bool Present_List(List_Id list) {
  return list != No_List;
}
inline bool No_List_Test(List_Id list) {
  return list == No_List;
}
inline List_Id Highest_List_Id() {
  return Lists.Last();
}
inline Int Count_Of_Lists() {
  return Highest_List_Id() + 100'000'000;
}
uintptr_t Headers_Address();
uintptr_t Next_Links_Address();
uintptr_t Prev_Links_Address();
// Trims Lists, Prev_Node and Next_Node to what is used and locks them against growth; Thaw
// lifts the locks.
void Freeze_List_Tables();
void Thaw_List_Tables();

} // namespace Nlists
