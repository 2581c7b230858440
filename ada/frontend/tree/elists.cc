// Element lists.
#include "ada/frontend/tree/elists.h"

#include "ada/frontend/debug.h"
#include "ada/frontend/output.h"
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/rtl/exceptions.h"

namespace Elists {

// Stores element lists as integer ids into two tables, one of list headers and one of elements.
// Additions take a new slot at the end of Elmts through New_Elmt and then relink the neighbours
// and the header. Walks start at First_Elmt_Of and step with Next_Elmt_Of, which turns the closing
// list id into No_Elmt. Removal only unlinks: the slot stays in the table and is not used again
// until Initialize_Element_Lists empties both tables.
static_assert(No_Elist == Sinfo::Nodes::No_Elist);

using Ada::Assertions::Assert;

namespace {

// A list that may be read: an allocated one. No_Elist, an id below it and one beyond the last
// are refused as reading the first element of No_Elist is.
void Check_List(Elist_Id list) {
  // No_Elist is one below First_Elist_Id, so the lower bound refuses it, and element ids, which
  // start lower still, fail the same bound.
  Assert(list >= First_Elist_Id && list <= Highest_Elist_Id(), "elists.adb:214");
}
void Check_Elmt(Elmt_Id elmt) {
  Assert(elmt >= First_Elmt_Id && elmt <= Highest_Elmt_Id(), "elists.adb:236");
}

void Trace_New_List(Elist_Id list) {
  if (!Debug::Debug_Flag_N)
    return;
  Output::Write_String("Allocate new element list, returned ID = ");
  Output::Write_Integer(list);
  Output::Write_End_Of_Line();
}

Elmt_Id New_Elmt(Node_Id node, Int next) {
  Elmts.Increment_Last();
  Elmt_Id e = Elmts.Last();
  // The caller must link the new slot in; until then no list reaches it.
  Elmts[e] = {node, next};
  return e;
}

// The element of LIST before ELMT, or No_Elmt when ELMT is the first; "elists.adb:585" when
// the walk ends without meeting it.
Elmt_Id Predecessor(Elist_Id list, Elmt_Id elmt) {
  Elmt_Id prev = No_Elmt;
  for (Int e = Elists[list].First; e != elmt; e = Elmts[e].Next) {
    // Must come before the step reads Elmts[e]. An empty list stops at No_Elmt, and a walk past
    // the last element stops at the list's own id.
    Assert(e != No_Elmt && !Is_List_End(e), "elists.adb:585");
    prev = e;
  }
  return prev;
}

} // namespace

void Initialize_Element_Lists() {
  // The tables are reset together because headers hold element ids and last elements hold list
  // ids.
  Elists.Init();
  Elmts.Init();
}

Elist_Id New_Element_List() {
  Elists.Increment_Last();
  Elist_Id list = Elists.Last();
  Elists[list] = {No_Elmt, No_Elmt};
  Trace_New_List(list);
  return list;
}

Elist_Id New_Element_List(Node_Id n1) {
  Elist_Id list = New_Element_List();
  Append_Element(n1, list);
  return list;
}

Elist_Id New_Element_List(Node_Id n1, Node_Id n2) {
  Elist_Id list = New_Element_List(n1);
  Append_Element(n2, list);
  return list;
}

Elist_Id New_Element_List(Node_Id n1, Node_Id n2, Node_Id n3) {
  Elist_Id list = New_Element_List(n1, n2);
  Append_Element(n3, list);
  return list;
}

Elist_Id New_Element_List(Node_Id n1, Node_Id n2, Node_Id n3, Node_Id n4) {
  Elist_Id list = New_Element_List(n1, n2, n3);
  Append_Element(n4, list);
  return list;
}

Elist_Id Copy_Element_List(Elist_Id list) {
  if (list == No_Elist)
    return No_Elist;
  Check_List(list);
  Elist_Id copy = New_Element_List();
  // The walk holds an id and not a pointer, so it stays valid while the appends make Elmts grow.
  for (Elmt_Id e = First_Elmt_Of(list); e != No_Elmt; e = Next_Elmt_Of(e))
    Append_Element(Elmts[e].Node, copy);
  return copy;
}

void Append_Element(Node_Id node, Elist_Id to) {
  Check_List(to);
  // The new element becomes the last one, so its Next is the list's id.
  Elmt_Id e = New_Elmt(node, to);
  if (Elists[to].Last == No_Elmt)
    Elists[to].First = e;
  else
    Elmts[Elists[to].Last].Next = e;
  Elists[to].Last = e;
  if (Debug::Debug_Flag_N) {
    Output::Write_String("Append new element Elmt_Id = ");
    Output::Write_Integer(e);
    Output::Write_String(" to list Elist_Id = ");
    Output::Write_Integer(to);
    Output::Write_String(" referencing Node_Or_Entity_Id = ");
    Output::Write_Integer(node);
    Output::Write_End_Of_Line();
  }
}

void Append_New_Element(Node_Id node, Elist_Id& to) {
  if (to == No_Elist)
    to = New_Element_List();
  Append_Element(node, to);
}

void Append_Unique_Element(Node_Id node, Elist_Id to) {
  // No_Elist contains nothing, so it passes this test and is then refused by Append_Element.
  if (Contains_Node(to, node))
    return;
  Append_Element(node, to);
}

void Prepend_Element(Node_Id node, Elist_Id to) {
  Check_List(to);
  Elmt_Id first = Elists[to].First;
  // In an empty list the new element is also the last, so it gets the list id as its end mark and
  // Last is set too.
  Elmt_Id e = New_Elmt(node, first == No_Elmt ? to : first);
  if (first == No_Elmt)
    Elists[to].Last = e;
  Elists[to].First = e;
}

void Prepend_Unique_Element(Node_Id node, Elist_Id to) {
  if (Contains_Node(to, node))
    return;
  Prepend_Element(node, to);
}

void Insert_Element_After(Node_Id node, Elmt_Id after) {
  Assert(after != No_Elmt, "elists.adb:236");
  Check_Elmt(after);
  Int next = Elmts[after].Next;
  Elmt_Id e = New_Elmt(node, next);
  Elmts[after].Next = e;
  // If AFTER was the last element, next is the list's id. Inserting after the sole element
  // -299_999_998 of list -199_999_998 sets that header's Last to the new element.
  if (Is_List_End(next))
    Elists[next].Last = e;
}

void Remove_Element(Elist_Id list, Elmt_Id elmt) {
  Check_List(list);
  Elmt_Id first = Elists[list].First;
  Assert(first != No_Elmt, "elists.adb:585");
  // First's Next being an end mark means a single element, so both header fields must be cleared
  // together.
  if (Is_List_End(Elmts[first].Next)) {
    Assert(first == elmt, "elists.adb:565");
    Elists[list] = {No_Elmt, No_Elmt};
  } else if (first == elmt) {
    Elists[list].First = Elmts[first].Next;
  } else {
    Elmt_Id prev = Predecessor(list, elmt);
    Elmts[prev].Next = Elmts[elmt].Next;
    // The end mark just copied from the removed element shows it was the last, so Last moves back
    // to prev.
    if (Is_List_End(Elmts[prev].Next))
      Elists[list].Last = prev;
  }
}

void Remove_Node_Reference(Elist_Id list, Node_Id node) {
  if (list == No_Elist)
    return;
  for (Elmt_Id e = First_Elmt_Of(list); e != No_Elmt; e = Next_Elmt_Of(e))
    if (Elmts[e].Node == node) {
      // Ends the walk at once, since e is no longer in the list.
      Remove_Element(list, e);
      return;
    }
}

void Remove_Last_Element(Elist_Id list) {
  Check_List(list);
  Elmt_Id last = Elists[list].Last;
  Assert(last != No_Elmt, "elists.adb:585");
  if (Elists[list].First == last) {
    Elists[list] = {No_Elmt, No_Elmt};
    return;
  }
  Elmt_Id prev = Predecessor(list, last);
  // Restores the end mark; otherwise walks would run on into the removed element.
  Elmts[prev].Next = list;
  Elists[list].Last = prev;
}

void Replace_Element_Node(Elmt_Id elmt, Node_Id node) {
  Check_Elmt(elmt);
  Elmts[elmt].Node = node;
}

Elmt_Id First_Elmt_Of(Elist_Id list) {
  Check_List(list);
  return Elists[list].First;
}

Elmt_Id Last_Elmt_Of(Elist_Id list) {
  Check_List(list);
  return Elists[list].Last;
}

Elmt_Id Next_Elmt_Of(Elmt_Id elmt) {
  Check_Elmt(elmt);
  Int next = Elmts[elmt].Next;
  // The raw link of the last element is a list id, which must not reach callers as an element.
  return Is_List_End(next) ? No_Elmt : next;
}

void Next_Elmt(Elmt_Id& elmt) {
  elmt = Next_Elmt_Of(elmt);
}

Node_Id Elmt_Node(Elmt_Id elmt) {
  if (elmt == No_Elmt)
    return Types::Empty;
  Check_Elmt(elmt);
  return Elmts[elmt].Node;
}

bool Contains_Node(Elist_Id list, Node_Id node) {
  if (list == No_Elist)
    return false;
  for (Elmt_Id e = First_Elmt_Of(list); e != No_Elmt; e = Next_Elmt_Of(e))
    if (Elmts[e].Node == node)
      return true;
  return false;
}

bool Element_List_Is_Empty(Elist_Id list) {
  // Refuses No_Elist, whereas Length_Of_Element_List answers 0 for it.
  return First_Elmt_Of(list) == No_Elmt;
}

Int Length_Of_Element_List(Elist_Id list) {
  if (list == No_Elist)
    return 0;
  Int n = 0;
  for (Elmt_Id e = First_Elmt_Of(list); e != No_Elmt; e = Next_Elmt_Of(e))
    ++n;
  return n;
}

uintptr_t Elists_Table_Address() {
  return reinterpret_cast<uintptr_t>(Elists.Items);
}

uintptr_t Elmts_Table_Address() {
  return reinterpret_cast<uintptr_t>(Elmts.Items);
}

void Freeze_Element_Tables() {
  // Trimming comes before the lock, which then refuses further growth; relinking or replacing
  // existing elements needs no new slot.
  Elists.Release();
  Elists.Locked = true;
  Elmts.Release();
  Elmts.Locked = true;
}

void Thaw_Element_Tables() {
  Elists.Locked = false;
  Elmts.Locked = false;
}

} // namespace Elists
