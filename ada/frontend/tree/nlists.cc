// The node list tables and their readers.
#include "ada/frontend/tree/nlists.h"

#include "ada/frontend/debug.h"
#include "ada/frontend/output.h"
#include "ada/frontend/tree/atree.h"
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/rtl/exceptions.h"

namespace Nlists {

using Ada::Assertions::Assert;

namespace {

// Any id that names no allocated list, No_List included.
bool Beyond(List_Id list) {
  // List ids count upwards from First_List_Id, far below zero, so No_List, which is 0, fails the
  // upper bound.
  return list > Highest_List_Id() || list < First_List_Id;
}

// Every change goes through one of these, which refuse it while changes are forbidden.
void Check_Allowed(const char* where) {
  // The text names the setter that refused, so a message tells which kind of store was attempted
  // first.
  Assert(!List_Changes_Forbidden, where);
}
// The setters test the lock before they store. Code that writes the tables directly skips the test
// and has to call Check_Allowed itself, as Set_List_Parent does.
void Set_First(List_Id list, Node_Id node) {
  Check_Allowed("nlists.adb:1397");
  Lists[list].First = node;
}
void Set_Last(List_Id list, Node_Id node) {
  Check_Allowed("nlists.adb:1407");
  Lists[list].Last = node;
}
// For a node in a list, Link holds the list id; for one outside, it holds the parent. The In_List
// flag tells which of the two it is.
void Set_List_Link(Node_Id node, List_Id list) {
  Check_Allowed("nlists.adb:1417");
  Sinfo::Nodes::Set_Link(node, list);
}
void Set_Next(Node_Id node, Node_Id next) {
  Check_Allowed("nlists.adb:1427");
  Next_Node[node] = next;
}
void Set_Prev(Node_Id node, Node_Id prev) {
  Check_Allowed("nlists.adb:1448");
  Prev_Node[node] = prev;
}

// Node N enters a list after its neighbours are set: its flag, links and containing list.
void Link_Into(Node_Id n, List_Id list, Node_Id prev, Node_Id next) {
  // Set_In_List does not pass through a lock test here, so it comes after a guarded setter. A
  // refused insertion then leaves the node unmarked.
  Set_List_Link(n, list);
  Sinfo::Nodes::Set_In_List(n, true);
  Set_Prev(n, prev);
  Set_Next(n, next);
}

// A node leaving its list has no parent.
void Unlink(Node_Id n) {
  // Neither store here tests the lock, so callers change the neighbours through the setters first.
  // The node's own Next and Prev entries keep their old values, and Next_In_List and Prev_In_List
  // refuse to read them once the flag is clear.
  Sinfo::Nodes::Set_In_List(n, false);
  Atree::Set_Parent_Link(n, Types::Empty);
}

// Writes nothing unless Debug_Flag_N is set, so callers can trace without testing the flag.
void Trace(const char* a, Int x, const char* b, Int y) {
  if (!Debug::Debug_Flag_N)
    return;
  Output::Write_String(a);
  Output::Write_Integer(x);
  Output::Write_String(b);
  Output::Write_Integer(y);
  Output::Write_End_Of_Line();
}

void Trace(const char* a, Int x) {
  if (!Debug::Debug_Flag_N)
    return;
  Output::Write_String(a);
  Output::Write_Integer(x);
  Output::Write_End_Of_Line();
}

bool Is_Pragma(Node_Id n) {
  return Sinfo::Nodes::Nkind(n) == Sinfo::Nodes::N_Pragma;
}
// Used for the forward searches only. The backward ones use Is_Pragma and therefore stop at null
// statements.
bool Is_Pragma_Or_Null(Node_Id n) {
  Sinfo::Nodes::Node_Kind k = Sinfo::Nodes::Nkind(n);
  return k == Sinfo::Nodes::N_Pragma || k == Sinfo::Nodes::N_Null_Statement;
}

} // namespace

void Elaborate() {
  Lists.Init();
  Next_Node.Init();
  Prev_Node.Init();
}

// Both link tables are extended together, so that one node id indexes both. Nodes must come in
// rising order; the same id twice is accepted, a lower one is refused.
void Allocate_Link_Slots(Node_Id n) {
  Assert(n >= Next_Node.Last(), "nlists.adb:128");
  Next_Node.Set_Last(n);
  Prev_Node.Set_Last(n);
}

Node_Id First_Of_List(List_Id list) {
  if (list == No_List)
    return Types::Empty;
  Assert(!Beyond(list), "nlists.adb:295");
  return Lists[list].First;
}

// There is no special case for No_List here, unlike First_Of_List: it counts as beyond the table
// and raises.
Node_Id Last_Of_List(List_Id list) {
  Assert(!Beyond(list), "nlists.adb:631");
  return Lists[list].Last;
}

bool Node_Is_In_List(Node_Id node) {
  return Sinfo::Nodes::In_List(node);
}

Node_Id Next_In_List(Node_Id node) {
  // Without this check a removed node would yield the neighbour it used to have. It also stops a
  // walk that goes on past the end, since Empty is in no list.
  Assert(Node_Is_In_List(node), "nlists.adb:942");
  return Next_Node[node];
}

Node_Id Prev_In_List(Node_Id node) {
  Assert(Node_Is_In_List(node), "nlists.adb:1198");
  return Prev_Node[node];
}

void Next(Node_Id& node) {
  node = Next_In_List(node);
}

void Prev(Node_Id& node) {
  node = Prev_In_List(node);
}

List_Id Containing_List(Node_Id node) {
  // For a node outside any list, Link is its parent, and returning that as a list id would be
  // wrong.
  Assert(Node_Is_In_List(node), "nlists.adb:664");
  return Sinfo::Nodes::Link(node);
}

Node_Id Parent_Of_List(List_Id list) {
  Assert(list != No_List, "nlists.adb:1008");
  Assert(!Beyond(list), "nlists.adb:1009");
  return Lists[list].Parent;
}

uintptr_t Headers_Address() {
  return reinterpret_cast<uintptr_t>(Lists.Items);
}

uintptr_t Next_Links_Address() {
  return reinterpret_cast<uintptr_t>(Next_Node.Items);
}

uintptr_t Prev_Links_Address() {
  return reinterpret_cast<uintptr_t>(Prev_Node.Items);
}

// This lock is separate from List_Changes_Forbidden. The setters above test only that flag, and
// thawing the tables does not clear it.
void Freeze_List_Tables() {
  Lists.Release();
  Lists.Locked = true;
  Prev_Node.Release();
  Prev_Node.Locked = true;
  Next_Node.Release();
  Next_Node.Locked = true;
}

void Thaw_List_Tables() {
  Lists.Locked = false;
  Prev_Node.Locked = false;
  Next_Node.Locked = false;
}

// --- Making lists

void Initialize_Lists() {
  // Tested before the tables are emptied, so a refused call loses no list.
  Check_Allowed("nlists.adb:1437");
  Elaborate();
  // One empty list is made at once and takes the first id. Lists made later start at the second,
  // -99999998.
  New_List();
}

// The id is taken before the lock is tested: a refused Make_List has used one.
List_Id New_List() {
  Lists.Increment_Last();
  Check_Allowed("nlists.adb:1437");
  List_Id list = Lists.Last();
  Lists[list] = {Types::Empty, Types::Empty, Types::Empty};
  Trace("Allocate new list, returned ID = ", list);
  return list;
}

List_Id Make_List() {
  return New_List();
}

// Writes the header directly instead of appending, so only the allocation is traced. The longer
// forms build on this one and add an append trace for each further node.
List_Id Make_List(Node_Id n1) {
  if (n1 == Atree::Error_Node)
    return New_List();
  Assert(!Node_Is_In_List(n1), "nlists.adb:844");
  // The node was checked before the id is taken, so a node that is already in a list uses up no
  // id.
  Lists.Increment_Last();
  Check_Allowed("nlists.adb:1437");
  List_Id list = Lists.Last();
  Lists[list] = {n1, n1, Types::Empty};
  Link_Into(n1, list, Types::Empty, Types::Empty);
  Trace("Allocate new list, returned ID = ", list);
  return list;
}

List_Id Make_List(Node_Id n1, Node_Id n2) {
  List_Id list = Make_List(n1);
  // n1 is in the list by now, so passing the same node twice raises here, and the list holding it
  // once remains.
  Append_Node(n2, list);
  return list;
}

List_Id Make_List(Node_Id n1, Node_Id n2, Node_Id n3) {
  List_Id list = Make_List(n1, n2);
  Append_Node(n3, list);
  return list;
}

List_Id Make_List(Node_Id n1, Node_Id n2, Node_Id n3, Node_Id n4) {
  List_Id list = Make_List(n1, n2, n3);
  Append_Node(n4, list);
  return list;
}

List_Id Make_List(Node_Id n1, Node_Id n2, Node_Id n3, Node_Id n4, Node_Id n5) {
  List_Id list = Make_List(n1, n2, n3, n4);
  Append_Node(n5, list);
  return list;
}

List_Id Make_List(Node_Id n1, Node_Id n2, Node_Id n3, Node_Id n4, Node_Id n5, Node_Id n6) {
  List_Id list = Make_List(n1, n2, n3, n4, n5);
  Append_Node(n6, list);
  return list;
}

// --- Changes

void Append_Node(Node_Id node, List_Id to) {
  // Read first for two reasons: a bad list id raises before the node is looked at, and the old
  // last node is needed after Set_Last has replaced it.
  Node_Id last = Last_Of_List(to);
  Assert(!Node_Is_In_List(node), "nlists.adb:162");
  if (node == Atree::Error_Node)
    return;
  Trace("Append node ", node, " to list ", to);
  // In an empty list the node becomes both First and Last. Otherwise First stays and the old last
  // node points on to it.
  if (last == Types::Empty)
    Set_First(to, node);
  else
    Set_Next(last, node);
  Set_Last(to, node);
  Link_Into(node, to, last, Types::Empty);
}

// The variable is updated when it was No_List. This holds even for the error node: the caller then
// gets a new empty list.
List_Id Append_Creating_List(Node_Id node, List_Id& to) {
  if (to == No_List)
    to = Make_List();
  Append_Node(node, to);
  return to;
}

void Append_All_Nodes(List_Id list, List_Id to) {
  if (list == No_List)
    return;
  Node_Id first = First_Of_List(list);
  if (first == Types::Empty)
    return;
  // The receiver is read only once there is something to move, so appending nothing to No_List
  // passes without an error.
  Node_Id last = Last_Of_List(to);
  Trace("Append list ", list, " to list ", to);
  // The moved nodes keep the links among themselves. Only their list id and the seam change, but
  // retagging makes the cost grow with the number of nodes moved.
  for (Node_Id n = first; n != Types::Empty; n = Next_In_List(n))
    Set_List_Link(n, to);
  if (last == Types::Empty)
    Set_First(to, first);
  else
    Set_Next(last, first);
  Set_Prev(first, last);
  // The last moved node is still read from the old header, so this must come before that header is
  // cleared. Clearing it leaves an empty list that keeps its id and parent.
  Set_Last(to, Lists[list].Last);
  Set_First(list, Types::Empty);
  Set_Last(list, Types::Empty);
}

void Prepend_Node(Node_Id node, List_Id to) {
  // No_List has no header to store into: refused like reading its last node.
  Assert(to != No_List, "nlists.adb:631");
  Node_Id first = First_Of_List(to);
  Assert(!Node_Is_In_List(node), "nlists.adb:1058");
  if (node == Atree::Error_Node)
    return;
  Trace("Prepend node ", node, " to list ", to);
  // In an empty list the node also becomes Last; otherwise the old first node points back to it.
  if (first == Types::Empty)
    Set_Last(to, node);
  else
    Set_Prev(first, node);
  Set_First(to, node);
  Link_Into(node, to, Types::Empty, first);
}

List_Id Prepend_Creating_List(Node_Id node, List_Id& to) {
  if (to == No_List)
    to = Make_List();
  Prepend_Node(node, to);
  return to;
}

void Prepend_All_Nodes(List_Id list, List_Id to) {
  if (list == No_List)
    return;
  Node_Id first_moved = First_Of_List(list);
  if (first_moved == Types::Empty)
    return;
  // Checked after the tests for an empty source, so prepending nothing to No_List is accepted.
  Assert(to != No_List, "nlists.adb:631");
  Node_Id first = First_Of_List(to);
  Node_Id last_moved = Lists[list].Last;
  Trace("Prepend list ", list, " to list ", to);
  for (Node_Id n = last_moved; n != Types::Empty; n = Prev_In_List(n))
    Set_List_Link(n, to);
  if (first == Types::Empty) {
    Set_Last(to, last_moved);
  } else {
    // Only this seam needs joining: the first moved node already has Empty as its Prev, which is
    // right for the head of the receiver.
    Set_Next(last_moved, first);
    Set_Prev(first, last_moved);
  }
  Set_First(to, first_moved);
  Set_First(list, Types::Empty);
  Set_Last(list, Types::Empty);
}

void Insert_Node_After(Node_Id after, Node_Id node) {
  Assert(Node_Is_In_List(after) && !Node_Is_In_List(node), "nlists.adb:375");
  if (node == Atree::Error_Node)
    return;
  Trace("Insert node", node, " after node ", after);
  // The successor is read before Set_Next overwrites it. Inserting b after a in a, c gives succ =
  // c: c points back to b, a points on to b, and b gets a and c as neighbours.
  Node_Id succ = Next_In_List(after);
  List_Id list = Containing_List(after);
  if (succ != Types::Empty)
    Set_Prev(succ, node);
  else
    Set_Last(list, node);
  Set_Next(after, node);
  Link_Into(node, list, after, succ);
}

void Insert_Node_Before(Node_Id before, Node_Id node) {
  Assert(Node_Is_In_List(before) && !Node_Is_In_List(node), "nlists.adb:435");
  if (node == Atree::Error_Node)
    return;
  Trace("Insert node", node, " before node ", before);
  // The mirror image of inserting after: without a predecessor the node becomes First of the list,
  // and its own Prev is Empty.
  Node_Id pred = Prev_In_List(before);
  List_Id list = Containing_List(before);
  if (pred != Types::Empty)
    Set_Next(pred, node);
  else
    Set_First(list, node);
  Set_Prev(before, node);
  Link_Into(node, list, pred, before);
}

void Insert_All_Nodes_After(Node_Id after, List_Id list) {
  Assert(Node_Is_In_List(after), "nlists.adb:492");
  if (list == No_List || First_Of_List(list) == Types::Empty)
    return;
  Node_Id next = Next_In_List(after);
  List_Id target = Containing_List(after);
  Node_Id first = First_Of_List(list), last = Last_Of_List(list);
  Trace("Insert list ", list, " after node ", after);
  // Each node is retagged before the end is tested, so the last one gets the new list id as well.
  for (Node_Id n = first;; n = Next_In_List(n)) {
    Set_List_Link(n, target);
    if (n == last)
      break;
  }
  // Inserting b, c after a in a, d sets Prev of d to c, Next of a to b, Prev of b to a and Next of
  // c to d. If a were the last node, c would become Last instead.
  if (next != Types::Empty)
    Set_Prev(next, last);
  else
    Set_Last(target, last);
  Set_Next(after, first);
  Set_Prev(first, after);
  Set_Next(last, next);
  Set_First(list, Types::Empty);
  Set_Last(list, Types::Empty);
}

void Insert_All_Nodes_Before(Node_Id before, List_Id list) {
  Assert(Node_Is_In_List(before), "nlists.adb:559");
  if (list == No_List || First_Of_List(list) == Types::Empty)
    return;
  Node_Id prev = Prev_In_List(before);
  List_Id target = Containing_List(before);
  Node_Id first = First_Of_List(list), last = Last_Of_List(list);
  Trace("Insert list ", list, " before node ", before);
  for (Node_Id n = first;; n = Next_In_List(n)) {
    Set_List_Link(n, target);
    if (n == last)
      break;
  }
  // Inserting e, f before a in a, b finds no predecessor, so e becomes First with an Empty Prev,
  // and f and a are joined.
  if (prev != Types::Empty)
    Set_Next(prev, first);
  else
    Set_First(target, first);
  Set_Prev(before, last);
  Set_Prev(first, prev);
  Set_Next(last, before);
  Set_First(list, Types::Empty);
  Set_Last(list, Types::Empty);
}

void Remove_Node(Node_Id node) {
  // Also the check that the node is in a list, which makes the direct reads of its links below
  // valid.
  List_Id list = Containing_List(node);
  Node_Id prev = Prev_Node[node], next = Next_Node[node];
  Trace("Remove node ", node);
  // With neighbours on both sides they are joined to each other. For the only node of a list both
  // links are Empty, so First and Last both become Empty.
  if (prev == Types::Empty)
    Set_First(list, next);
  else
    Set_Next(prev, next);
  if (next == Types::Empty)
    Set_Last(list, prev);
  else
    Set_Prev(next, prev);
  // Comes last, after the guarded stores: while changes are forbidden the removal stops before the
  // node loses its flag.
  Unlink(node);
}

Node_Id Remove_First_Node(List_Id list) {
  Node_Id first = First_Of_List(list);
  Trace("Remove head of list ", list);
  if (first == Types::Empty)
    return Types::Empty;
  Node_Id next = Next_In_List(first);
  Set_First(list, next);
  // No node follows, so the list is now empty and Last must not go on naming the removed node.
  if (next == Types::Empty)
    Set_Last(list, Types::Empty);
  else
    Set_Prev(next, Types::Empty);
  Unlink(first);
  return first;
}

Node_Id Remove_Node_After(Node_Id node) {
  Node_Id x = Next_In_List(node);
  if (x == Types::Empty)
    return Types::Empty;
  // x was reached through a listed node and so is in the same list; its link can be read without
  // the check.
  Node_Id y = Next_Node[x];
  List_Id list = Containing_List(node);
  Trace("Remove next node after ", node);
  Set_Next(node, y);
  // When x was the last node, node takes its place as Last.
  if (y == Types::Empty)
    Set_Last(list, node);
  else
    Set_Prev(y, node);
  Unlink(x);
  return x;
}

// Only the header changes; the nodes of the list are not visited. The lock is tested first, so a
// bad list id is reported only while changes are allowed.
void Set_List_Parent(List_Id list, Node_Id node) {
  Check_Allowed("nlists.adb:1437");
  Assert(list != No_List && !Beyond(list), "nlists.adb:1438");
  Lists[list].Parent = node;
}

// --- Queries

Node_Id Next_Non_Pragma_In_List(Node_Id node) {
  Node_Id n = node;
  // The step comes before the test, so the given node is always left, whatever its kind. At the
  // end n is Empty, whose kind is neither of the two, and the loop stops.
  do
    n = Next_In_List(n);
  while (Is_Pragma_Or_Null(n));
  return n;
}

void Next_Non_Pragma(Node_Id& node) {
  node = Next_Non_Pragma_In_List(node);
}

Node_Id First_Non_Pragma_Of_List(List_Id list) {
  Node_Id n = First_Of_List(list);
  return Is_Pragma_Or_Null(n) ? Next_Non_Pragma_In_List(n) : n;
}

// Null statements are not skipped in this direction. In s, x with s a null statement, going back
// from x gives s, although the forward search would never return s.
Node_Id Prev_Non_Pragma_In_List(Node_Id node) {
  Node_Id n = node;
  do
    n = Prev_In_List(n);
  while (Is_Pragma(n));
  return n;
}

void Prev_Non_Pragma(Node_Id& node) {
  node = Prev_Non_Pragma_In_List(node);
}

Node_Id Last_Non_Pragma_Of_List(List_Id list) {
  // No_List raises here, while First_Non_Pragma_Of_List gives Empty for it.
  Node_Id n = Last_Of_List(list);
  return Is_Pragma(n) ? Prev_Non_Pragma_In_List(n) : n;
}

// Positions count from 1, and anything lower also gives the first node. One past the end gives
// Empty and further positions raise: with three nodes, 4 is Empty and 5 raises.
Node_Id Nth_Of_List(List_Id list, Int position) {
  Node_Id n = First_Of_List(list);
  for (Int i = 1; i < position; ++i)
    n = Next_In_List(n);
  return n;
}

// No count is stored, so each call walks the whole list. Prefer List_Is_Empty when only emptiness
// matters.
Int Length_Of_List(List_Id list) {
  Int length = 0;
  for (Node_Id n = First_Of_List(list); n != Types::Empty; n = Next_In_List(n))
    ++length;
  return length;
}

bool List_Is_Empty(List_Id list) {
  return list == No_List || First_Of_List(list) == Types::Empty;
}

bool List_Has_Nodes(List_Id list) {
  return !List_Is_Empty(list);
}

// Both nodes must be in a list: one outside raises instead of giving false.
bool Nodes_Share_List(Node_Id n1, Node_Id n2) {
  return Containing_List(n1) == Containing_List(n2);
}

// --- The list-change lock

void Forbid_List_Changes() {
  // The lock is a flag and not a counter, so calls must come in pairs and cannot be nested.
  Assert(!List_Changes_Forbidden, "nlists.adb:716");
  List_Changes_Forbidden = true;
}

void Allow_List_Changes() {
  Assert(List_Changes_Forbidden, "nlists.adb:1469");
  List_Changes_Forbidden = false;
}

// --- Copies

namespace {

// No_List is copied to No_List, but any other list gives a new one, even when it is empty or the
// filter drops every node.
List_Id Copy_Nodes(List_Id list, bool source_only) {
  if (list == No_List)
    return No_List;
  // The copy starts with no parent; that of the original is not carried over.
  List_Id copy = Make_List();
  // The duplicates go only to the new list, so the chain being walked does not change. Append_Node
  // refuses a node that is in a list, so a duplicate has to arrive outside any.
  for (Node_Id n = First_Of_List(list); n != Types::Empty; n = Next_In_List(n))
    if (!source_only || Sinfo::Nodes::Comes_From_Source(n))
      Append_Node(Atree::Duplicate_Node(n), copy);
  return copy;
}

} // namespace

List_Id Copy_List(List_Id list) {
  return Copy_Nodes(list, false);
}

// The result can be shorter than the original, so positions in the two lists need not match.
List_Id Copy_List_Source_Nodes(List_Id list) {
  return Copy_Nodes(list, true);
}

} // namespace Nlists
