// Unit Nlists, its tables: a node list is a header (first node, last node, owning node) in the
// table Lists, indexed by List_Id from -99_999_999; the links between the nodes of a list are
// the tables Next_Node and Prev_Node, indexed by Node_Id, which grow with the node table. A
// node in a list has its In_List flag set and the list's id in its Link field, so it is in at
// most one list and its parent is the list's parent.
//
// Lists are made, changed and walked here. With the debug flag n every change writes a trace
// line. Between Forbid_List_Changes and Allow_List_Changes every change of a header or a link
// is refused; queries still work. Refusals raise Assertion_Error "nlists.adb:LINE" before
// anything changes.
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

// --- Making lists and changing them

// Resets the three tables and allocates the error list, so the next list is -99_999_998.
void Initialize_Lists();
List_Id New_List();
List_Id Make_List();
List_Id Make_List(Node_Id n1);
List_Id Make_List(Node_Id n1, Node_Id n2);
List_Id Make_List(Node_Id n1, Node_Id n2, Node_Id n3);
List_Id Make_List(Node_Id n1, Node_Id n2, Node_Id n3, Node_Id n4);
List_Id Make_List(Node_Id n1, Node_Id n2, Node_Id n3, Node_Id n4, Node_Id n5);
List_Id Make_List(Node_Id n1, Node_Id n2, Node_Id n3, Node_Id n4, Node_Id n5, Node_Id n6);

void Append_Node(Node_Id node, List_Id to);
inline void Append_Node_To(List_Id to, Node_Id node) {
  Append_Node(node, to);
}
// A No_List target becomes a new list, handed back in TO and as the result.
List_Id Append_Creating_List(Node_Id node, List_Id& to);
inline List_Id Append_Creating_List_To(List_Id& to, Node_Id node) {
  return Append_Creating_List(node, to);
}
void Append_All_Nodes(List_Id list, List_Id to);
inline void Append_All_Nodes_To(List_Id to, List_Id list) {
  Append_All_Nodes(list, to);
}
// The target of a prepend must be a present list ("nlists.adb:631" for No_List).
void Prepend_Node(Node_Id node, List_Id to);
inline void Prepend_Node_To(List_Id to, Node_Id node) {
  Prepend_Node(node, to);
}
List_Id Prepend_Creating_List(Node_Id node, List_Id& to);
inline List_Id Prepend_Creating_List_To(List_Id& to, Node_Id node) {
  return Prepend_Creating_List(node, to);
}
void Prepend_All_Nodes(List_Id list, List_Id to);
inline void Prepend_All_Nodes_To(List_Id to, List_Id list) {
  Prepend_All_Nodes(list, to);
}
void Insert_Node_After(Node_Id after, Node_Id node);
void Insert_Node_Before(Node_Id before, Node_Id node);
void Insert_All_Nodes_After(Node_Id after, List_Id list);
void Insert_All_Nodes_Before(Node_Id before, List_Id list);
void Remove_Node(Node_Id node);
Node_Id Remove_First_Node(List_Id list);
Node_Id Remove_Node_After(Node_Id node);
// "nlists.adb:1437" while changes are forbidden, "nlists.adb:1438" for No_List or beyond.
void Set_List_Parent(List_Id list, Node_Id node);

// --- Copies

// No_List for No_List; otherwise a new list (with no parent) holding a copy made by
// Atree::Duplicate_Node of each node of LIST in order, or, for the second, of each node that
// comes from source. LIST is unchanged.
List_Id Copy_List(List_Id list);
List_Id Copy_List_Source_Nodes(List_Id list);

// --- Queries

Node_Id First_Non_Pragma_Of_List(List_Id list);
Node_Id Next_Non_Pragma_In_List(Node_Id node);
void Next_Non_Pragma(Node_Id& node);
Node_Id Last_Non_Pragma_Of_List(List_Id list);
Node_Id Prev_Non_Pragma_In_List(Node_Id node);
void Prev_Non_Pragma(Node_Id& node);
Node_Id Nth_Of_List(List_Id list, Int position); // 1-based; below 1 is the first node
Int Length_Of_List(List_Id list);
bool List_Is_Empty(List_Id list);
bool List_Has_Nodes(List_Id list);
bool Nodes_Share_List(Node_Id n1, Node_Id n2);

// --- The list-change lock

inline bool List_Changes_Forbidden = false;
void Forbid_List_Changes(); // "nlists.adb:716" when already forbidden
void Allow_List_Changes();  // "nlists.adb:1469" when allowed

} // namespace Nlists
