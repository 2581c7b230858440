// Node creation, copying and rewriting; the syntactic traversal.
#include "ada/frontend/erroutc.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/tree/atree.h"
#include "ada/frontend/tree/nlists.h"
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/frontend/tree/sinfo_utils.h"
#include "ada/rtl/exceptions.h"

#include <cstring>
#include <utility>
#include <vector>

namespace Atree {

using Ada::Assertions::Assert;
using namespace Sinfo::Nodes;

namespace {

// Raises the assertion failure with WHERE as its message. As it never returns, Make_Defining_Node
// may leave its kind unset on the branch that calls it.
[[noreturn]] void Fail(const char* where) {
  Ada::Assertions::Raise_Assert_Failure(where);
}

// Node ids are zero or positive and list ids negative, so the two ranges do not overlap and one
// Int can be told apart by value alone. Zero, which is Empty, counts as a node here, so callers
// test for it separately.
bool Is_Node_Range(Int v) {
  return v >= 0 && v <= 1'999'999'999;
}
bool Is_List_Range(Int v) {
  return v >= Nlists::First_List_Id && v <= -1;
}

// Clears N's header words and dynamic slots and gives it a run of COUNT dynamic words at the
// end of Slots, zeroed when ZERO is set.
void Move_To_Fresh_Run(Node_Id n, Int count, bool zero) {
  // Has to come before the offset changes: afterwards the old run can no longer be reached through
  // N, and its values would stay behind in Slots.
  Clear_Node(n);
  Int first = Take_Slots_At_End(count);
  // Slot s of a node lies at Offset + s, and slots 0 to 2 are the header words. With first = 13
  // the offset is 10, so slot 3 is Slots[13].
  Node_Offsets[n].Offset = first - 3;
  // Overwrite_Node passes false because it copies over the whole run at once; Reinitialize_Node
  // passes true because its new fields must start at 0.
  if (zero)
    Clear_Slot_Range(first, first + count - 1);
}

// A field of N by its descriptor, when N's kind has it.
void Clear_If_Present(Node_Id n, Tree_Field f) {
  // Set_Field_By_Id raises an assertion for a field that the kind lacks, so the test lets callers
  // name fields that only some of their kinds have.
  if (Node_Kind_Has_Field(Nkind(n), f))
    Set_Field_By_Id(n, f, 0);
}

// Like Clear_If_Present, but it asks the node itself, since the fields of an entity depend on its
// entity kind as well as its node kind.
void Set_Entity_Flag(Node_Id e, Tree_Field f, uint32_t value) {
  if (Node_Has_Field(e, f))
    Set_Field_By_Id(e, f, value);
}

} // namespace

// --- Creation

void Set_Source_Flag_Default(bool value) {
  Comes_From_Source_Default = value;
}

bool Source_Flag_Default() {
  return Comes_From_Source_Default;
}

// The hook can be set once; a second call fails the assertion, even with the same procedure.
void Install_Reporting_Hook(Report_Proc proc) {
  Assert(Reporting_Proc == nullptr, "atree.adb:2396");
  Reporting_Proc = proc;
}

// Replace_Keep_Original calls this hook as its last step, when the target already has its new
// contents and children.
void Install_Rewriting_Hook(Report_Proc proc) {
  Assert(Rewriting_Proc == nullptr, "atree.adb:2406");
  Rewriting_Proc = proc;
}

void Install_Ignored_Ghost_Hook(Ghost_Proc proc) {
  Assert(Ignored_Ghost_Proc == nullptr, "atree.adb:2309");
  Ignored_Ghost_Proc = proc;
}

// Does nothing until a hook is installed. TARGET is the node made or changed and SOURCE the one
// its contents came from; Make_Defining_Node passes the same node for both.
void Call_Reporting_Hook(Node_Id target, Node_Id source) {
  if (Reporting_Proc != nullptr)
    Reporting_Proc(target, source);
}

namespace {

Node_Id Create(Node_Kind k, Types::Source_Ptr sloc, const char* own_original) {
  Node_Id n = Make_Node_Of_Kind(k);
  // The original-node table grows in step with the node table, and the newest node must start as
  // its own original. Is_Rewritten and the replacement routines build on that entry.
  Assert(Original_Node(Highest_Node_Id()) == Highest_Node_Id(), own_original);
  Set_Sloc(n, sloc);
  Apply_Ghost_Mode(n);
  Sinfo::Utils::Report_Node_Change(n);
  return n;
}

} // namespace

// Refuses the defining kinds, which have to go through Create_Entity. Both share Create and differ
// in the kinds they admit and in the positions their assertions report.
Node_Id Create_Node(Node_Kind k, Types::Source_Ptr sloc) {
  Assert(!Is_Defining_Kind(k), "atree.adb:1922");
  return Create(k, sloc, "atree.adb:1924");
}

Node_Id Create_Entity(Node_Kind k, Types::Source_Ptr sloc) {
  Assert(Is_Defining_Kind(k), "atree.adb:1891");
  return Create(k, sloc, "atree.adb:1893");
}

// Has to run before any other node is made. Ids are handed out in sequence, and the assertions
// check that these two nodes received the fixed ids Empty and Error_Node.
void Create_Empty_And_Error_Node() {
  Node_Id e = Create_Node(N_Empty, Types::No_Location);
  Set_Chars(e, Types::No_Name);
  Assert(e == Empty, "atree.adb:1726");
  Node_Id error = Create_Node(N_Error, Types::No_Location);
  Set_Chars(error, Types::Error_Name);
  Set_Error_Posted(error, true);
  Assert(error == Error_Node, "atree.adb:1734");
}

// Marks a new node according to the ghost mode in force. Create and Duplicate_Node both end with
// it, so a copy follows the mode at the time of copying.
void Apply_Ghost_Mode(Node_Id n) {
  if (Opt::Ghost_Setting == Opt::None)
    return;
  if (Is_Defining_Node(n)) {
    // Check mode selects the checked flag; the other modes that get past the first test select the
    // ignored one.
    Set_Entity_Flag(
        n, Opt::Ghost_Setting == Opt::Check ? F_Is_Checked_Ghost_Entity : F_Is_Ignored_Ghost_Entity,
        1);
    Set_Entity_Flag(n, F_Ghost_Assertion_Level,
                    static_cast<uint32_t>(Opt::Ghost_Assertion_Level_Setting));
    Set_Entity_Flag(n, F_Is_Implicit_Ghost, 1);
  }
  // This part applies to every node, entity or not, whereas the entity flags above are for
  // defining nodes.
  if (Opt::Ghost_Setting == Opt::Ignore) {
    Set_Is_Ignored_Ghost_Node(n, true);
    if (Ignored_Ghost_Proc != nullptr)
      Ignored_Ghost_Proc(n);
  }
}

// --- Copying

void Copy_Node_Contents(Node_Id source, Node_Id destination) {
  // Copies the dynamic slots and all three header words, so the kind, list flag and link of SOURCE
  // come along. Callers that want DESTINATION to keep its place must save and restore those. The
  // Offset of DESTINATION is not touched: it keeps its own run.
  Assert(source != destination, "atree.adb:1279");
  if (destination == Empty || destination == Error_Node || source == Empty) {
    // Once a serious error has been counted, a copy from or to these special nodes is quietly
    // dropped; without one it counts as an internal failure.
    if (Erroutc::Serious_Error_Count > 0)
      return;
    Fail("atree.adb:1288");
  }
  Int count = Dynamic_Slot_Count(source);
  // A shorter destination would have its neighbour's slots overwritten. A node of kind 0 has
  // just been given a run of the source's size.
  if (Kind_Byte(destination) != 0)
    Assert(Dynamic_Slot_Count(destination) >= count, "atree.adb:1289");
  if (count > 0)
    std::memmove(&Slots[First_Dynamic_Slot(destination)], &Slots[First_Dynamic_Slot(source)],
                 static_cast<std::size_t>(count) * sizeof(uint32_t));
  // The header goes last because the size check above reads the kind DESTINATION had before the
  // copy.
  for (int w = 0; w < 3; ++w)
    Header_Word(destination, w) = Header_Word(source, w);
}

// Makes a shallow copy: the fields hold the same child ids as SOURCE, and those children still
// link to SOURCE. Deep_Copy_Tree then replaces the children by copies, while Move_To_New_Node
// repoints them. Empty and Error_Node are returned themselves.
Node_Id Duplicate_Node(Node_Id source) {
  if (source == Empty || source == Error_Node)
    return source;
  Node_Id n = Take_Next_Node_Id();
  Int count = Dynamic_Slot_Count(source);
  Int first = Take_Slots_At_End(count);
  Node_Offsets[n].Offset = first - 3;
  // Leaves kind 0 in the header, which tells Copy_Node_Contents to skip its comparison of sizes.
  Clear_Header_Words(n);
  // The new node is its own original, even when SOURCE has been rewritten.
  Orig_Nodes.Append(n);
  Copy_Node_Contents(source, n);
  Set_Check_Actuals(n, false);
  Carry_Paren_Count(n, source);
  Nlists::Allocate_Link_Slots(n);
  Call_Reporting_Hook(n, source);
  // The copied header words said that the node sits where SOURCE sits. The copy is in no list and
  // has no parent until a caller gives it one.
  Set_In_List(n, false);
  Set_Link(n, Empty);
  Set_Rewrite_Ins(n, false);
  if (Is_Expression_Kind(Nkind(source)))
    Set_Is_Overloaded(n, false);
  if (Is_Defining_Node(n)) {
    // The ghost flags of SOURCE are dropped first, so that those set by Apply_Ghost_Mode reflect
    // the current mode alone.
    Set_Entity_Flag(n, F_Is_Checked_Ghost_Entity, 0);
    Set_Entity_Flag(n, F_Is_Ignored_Ghost_Entity, 0);
  }
  Apply_Ghost_Mode(n);
  Sinfo::Utils::Report_Node_Change(n);
  return n;
}

// Gives DESTINATION the contents of SOURCE while its id and its place in the tree stay. The
// children still link to SOURCE afterwards; both Replace routines follow up with Repoint_Children.
void Overwrite_Node(Node_Id source, Node_Id destination) {
  Assert(source != destination, "atree.adb:1302");
  // List flag and link are read now because the copy overwrites them with those of SOURCE.
  bool in_list = In_List(destination);
  Int link = Link(destination);
  Sinfo::Utils::Report_Node_Change(source);
  Sinfo::Utils::Report_Node_Change(destination);
  // Two entities need no comparison, as every entity has a run of the same length.
  if (!(Is_Defining_Node(source) && Is_Defining_Node(destination))) {
    Int needed = Dynamic_Slot_Count(source);
    // A destination with as many slots or more keeps its run; its surplus is no field of the
    // new kind.
    if (Dynamic_Slot_Count(destination) < needed)
      Move_To_Fresh_Run(destination, needed, false);
  }
  Copy_Node_Contents(source, destination);
  Set_In_List(destination, in_list);
  Set_Link(destination, link);
  Carry_Paren_Count(destination, source);
}

namespace {

// The separate copy of the union-id field V of SOURCE, for its copy COPY.
Int Copy_Field_Value(Node_Id source, Node_Id copy, Int v) {
  if (Is_Node_Range(v)) {
    Node_Id c = Deep_Copy_Tree(v);
    // The parent link is set only when V was a child of SOURCE, not when the field merely refers
    // to a node elsewhere. Empty is tested first because Is_Syntactic_Child would fail on it.
    if (v != Empty && Is_Syntactic_Child(source, v))
      Set_Parent_Link(c, copy);
    return c;
  }
  if (Is_List_Range(v)) {
    Nlists::List_Id list = Nlists::New_List();
    for (Node_Id e = Nlists::First_Of_List(v); e != Empty; e = Nlists::Next_In_List(e))
      Nlists::Append_Node(Deep_Copy_Tree(e), list);
    // A list that belonged to another parent is still copied, but the new list is not attached to
    // COPY.
    if (Nlists::Parent_Of_List(v) == source)
      Nlists::Set_List_Parent(list, copy);
    return list;
  }
  // A value in neither range is no node and no list, and is taken over as it is.
  return v;
}

} // namespace

Node_Id Deep_Copy_Tree(Node_Id source) {
  if (source == Empty || source == Error_Node)
    return source;
  // An entity is not duplicated field by field: the copy is a new entity with the same kind,
  // location and name and none of the other attributes.
  if (Is_Defining_Node(source)) {
    Node_Id e = Create_Entity(Nkind(source), Sloc(source));
    Set_Chars(e, Chars(source));
    return e;
  }
  Node_Id n = Duplicate_Node(source);
  Sinfo::Utils::Walk_Fields_Pairwise(
      source, n, [&](Int v) { return Copy_Field_Value(source, n, v); }, "atree.adb:1443");
  Node_Kind k = Nkind(n);
  // This test and the next compare positions in the Node_Kind enumeration, so moving or inserting
  // a kind there changes which nodes lose their entity or type.
  if ((k >= N_Expanded_Name && k <= N_Attribute_Reference) || k == N_Freeze_Entity)
    Clear_If_Present(n, F_Entity_Or_Associated_Node);
  if (k >= N_Error && k <= N_Subtype_Indication)
    Clear_If_Present(n, F_Etype);
  // Entity, type and this flag are results of analysis; with them reset the copy counts as not yet
  // analyzed.
  Set_Analyzed(n, false);
  if (k == N_Expanded_Name) {
    // Cleared while the node is still an N_Expanded_Name: Clear_If_Present goes by the current
    // kind and would pass over a field that N_Selected_Component lacks.
    for (Tree_Field f : {F_Chars, F_Has_Private_View, F_Is_Elaboration_Checks_Ok_Node,
                         F_Is_Elaboration_Warnings_Ok_Node, F_Is_Prism_Mode_On_Node})
      Clear_If_Present(n, f);
    Change_Node_Kind_Sized(n, N_Selected_Component, Dynamic_Slot_Count(n));
  }
  return n;
}

// No_List stays No_List, while an empty list yields a new empty list. No parent is set here; that
// is left to the caller.
Nlists_List_Id Deep_Copy_List(Nlists_List_Id list) {
  if (list == Nlists::No_List)
    return Nlists::No_List;
  Nlists::List_Id copy = Nlists::New_List();
  for (Node_Id e = Nlists::First_Of_List(list); e != Empty; e = Nlists::Next_In_List(e))
    Nlists::Append_Node(Deep_Copy_Tree(e), copy);
  return copy;
}

// True when CHILD links to PARENT, or when PARENT is one of several declarations written as one
// and CHILD links to the last of them. For A, B, C : T there are three declarations sharing T; T
// links to the third, yet it counts as a child of the first two as well.
bool Is_Syntactic_Child(Node_Id parent, Node_Id child) {
  Node_Id p = Parent_Of(child); // "atree.adb:2063" for Empty
  if (p == parent)
    return true;
  switch (Nkind(parent)) {
  case N_Component_Declaration:
  case N_Formal_Object_Declaration:
  case N_Object_Declaration:
  case N_Exception_Declaration:
  case N_Use_Package_Clause:
  case N_Discriminant_Specification:
  case N_Number_Declaration:
  case N_Parameter_Specification:
  case N_Use_Type_Clause:
    break;
  default:
    return false;
  }
  if (!More_Ids(parent))
    return false;
  Node_Id last = parent;
  // Every declaration but the last has More_Ids set, so the walk along the list ends at the last
  // one, which must have Prev_Ids set.
  while (More_Ids(last))
    last = Nlists::Next_In_List(last);
  Assert(last != Empty && Prev_Ids(last), "atree.adb:1704");
  return p == last;
}

// Reads the fields from NEW_PARENT, so the contents must have been copied there beforehand, and
// OLD_PARENT must still have its kind. Children that link to some other node are left alone, as
// with a subtree shared between declarations.
void Repoint_Children(Node_Id old_parent, Node_Id new_parent) {
  Assert(Nkind(old_parent) == Nkind(new_parent), "atree.adb:1584");
  for (uint16_t field : Node_Field_Table(Nkind(new_parent))) {
    const Field_Descriptor& d = Field_Descriptors[field];
    // F_Link points up to the parent or list, not down to a child, so it must not be followed.
    if (field == F_Link || (d.Kind != Node_Id_Field && d.Kind != List_Id_Field))
      continue;
    Int v = static_cast<Int>(Get_Field_Slot(new_parent, d.Offset));
    if (d.Kind == Node_Id_Field) {
      // A node in a list links to the list, not to the parent; the list itself is repointed in the
      // other branch.
      if (v != Empty && Is_Node_Range(v) && !In_List(v) && Link(v) == old_parent)
        Set_Parent_Link(v, new_parent);
    } else if (Is_List_Range(v) && Nlists::Parent_Of_List(v) == old_parent) {
      Nlists::Set_List_Parent(v, new_parent);
    }
  }
}

Node_Id Move_To_New_Node(Node_Id source) {
  if (source == Empty)
    return Empty;
  Node_Id n = Duplicate_Node(source);
  Repoint_Children(source, n);
  // N learns its parent, but no field of that parent is changed to name N; that is up to the
  // caller.
  Set_Parent_Link(n, Parent_Of(source));
  // Duplicate_Node made N its own original, so the history of a rewritten SOURCE is carried over
  // here.
  if (Is_Rewritten(source))
    Set_Original_Node(n, Original_Node(source));
  return n;
}

// --- Replacement

void Replace_Discard_Source(Node_Id target, Node_Id source) {
  // These two flags describe the place being replaced rather than the new contents, so they
  // outlast the overwrite.
  bool error_posted = Error_Posted(target);
  bool from_source = Comes_From_Source(target);
  Sinfo::Utils::Report_Node_Change(target);
  Sinfo::Utils::Report_Node_Change(source);
  Assert(target != source && !Is_Defining_Node(target) && !Is_Defining_Node(source) &&
             !In_List(source),
         "atree.adb:2177");
  Overwrite_Node(source, target);
  Set_Comes_From_Source(target, from_source);
  Set_Error_Posted(target, error_posted);
  // Must precede Clear_Node, since Repoint_Children compares the kinds of both nodes.
  Repoint_Children(source, target);
  Clear_Node(source);
  // The id of SOURCE is not reused, but its offset no longer leads to a run: callers must not use
  // SOURCE after this.
  Node_Offsets[source].Offset = 2'147'483'647;
  // Forgets an earlier rewriting of TARGET, unlike Replace_Keep_Original.
  Set_Original_Node(target, target);
  Call_Reporting_Hook(target, source);
}

void Replace_Keep_Original(Node_Id target, Node_Id source) {
  bool check_actuals = Check_Actuals(target);
  bool ignored_ghost = Is_Ignored_Ghost_Node(target);
  bool error_posted = Error_Posted(target);
  // Paren count and Must_Not_Freeze are read only from expressions; another kind of target
  // supplies 0 and false.
  bool expression = Is_Expression_Kind(Nkind(target));
  bool must_not_freeze = expression && Must_Not_Freeze(target);
  Int parens = expression ? Paren_Count_Of(target) : 0;
  Sinfo::Utils::Report_Node_Change(target);
  Sinfo::Utils::Report_Node_Change(source);
  Assert(!Is_Defining_Node(target) && !Is_Defining_Node(source) && !In_List(source),
         "atree.adb:2248");
  // Only the first rewriting saves a copy. If X becomes Y and later Z, the second call finds the
  // target already rewritten, and Original_Node still gives X. The copy has to be taken before the
  // overwrite, and its children keep their links to TARGET.
  if (!Is_Rewritten(target)) {
    Node_Id saved = Duplicate_Node(target);
    Set_Original_Node(saved, saved);
    Set_Original_Node(target, saved);
  }
  Overwrite_Node(source, target);
  Set_Check_Actuals(target, check_actuals);
  Set_Is_Ignored_Ghost_Node(target, ignored_ghost);
  Set_Error_Posted(target, error_posted);
  if (Is_Expression_Kind(Nkind(source))) {
    // Replaces the count that Overwrite_Node carried over from SOURCE: the parentheses belong to
    // the place in the text.
    Set_Paren_Count_Of(target, parens);
    Set_Must_Not_Freeze(target, must_not_freeze);
  }
  Repoint_Children(source, target);
  Call_Reporting_Hook(target, source);
  if (Rewriting_Proc != nullptr)
    Rewriting_Proc(target, source);
}

// Turns N into an empty node of another kind under the same id, keeping its place, location and a
// few flags. All other fields start at 0, and the vanishing-field check of Change_Node_Kind is not
// involved.
void Reinitialize_Node(Node_Id n, Node_Kind new_kind) {
  Assert(!Is_Defining_Node(n), "atree.adb:1201");
  Assert(!Is_Defining_Kind(new_kind), "atree.adb:1202");
  Types::Source_Ptr sloc = Sloc(n);
  bool in_list = In_List(n);
  bool from_source = Comes_From_Source(n);
  bool error_posted = Error_Posted(n);
  bool check_actuals = Check_Actuals(n);
  bool ignored_ghost = Is_Ignored_Ghost_Node(n);
  Int link = Link(n);
  Int parens = Is_Expression_Kind(Nkind(n)) ? Paren_Count_Of(n) : 0;
  // Sizes here include the three header words, so a kind of 12 slots asks for a run of 9. A run
  // that is long enough is reused and zeroed to its old end.
  Int new_size = Node_Size_In_Slots[new_kind];
  if (new_size > Node_Slot_Count(n))
    Move_To_Fresh_Run(n, new_size - 3, true);
  else
    Clear_Slot_Range(First_Dynamic_Slot(n), Last_Slot(n));
  // Set_Initial_Kind refuses a node that already has a kind, so the kind byte must be 0 before it.
  Clear_Header_Words(n);
  Set_Initial_Kind(n, new_kind);
  Set_Sloc(n, sloc);
  Set_In_List(n, in_list);
  Set_Comes_From_Source(n, from_source);
  Set_Error_Posted(n, error_posted);
  Set_Check_Actuals(n, check_actuals);
  Set_Is_Ignored_Ghost_Node(n, ignored_ghost);
  Set_Link(n, link);
  if (Is_Expression_Kind(new_kind))
    Set_Paren_Count_Of(n, parens);
}

// Changes the node in place, so ids already held by other nodes stay valid. Only the three kinds
// of name below have a defining counterpart.
void Make_Defining_Node(Node_Id n) {
  Assert(n != Empty, "atree.adb:1556");
  Assert(!Is_Defining_Node(n), "atree.adb:1557");
  Node_Kind k;
  switch (Nkind(n)) {
  case N_Identifier:
    k = N_Defining_Identifier;
    break;
  case N_Operator_Symbol:
    k = N_Defining_Operator_Symbol;
    break;
  case N_Character_Literal:
    k = N_Defining_Character_Literal;
    break;
  default:
    Fail("atree.adb:1560");
  }
  Set_Check_Actuals(n, false);
  Change_Node_Kind_Sized(n, k, Dynamic_Slot_Count(n));
  Call_Reporting_Hook(n, n);
}

void Swap_Entities(Node_Id e1, Node_Id e2) {
  // List members are chained by node id in tables of their own, which the exchange below does not
  // touch; hence neither entity may be in a list.
  Assert(Is_Defining_Node(e1) && Is_Defining_Node(e2) && !In_List(e1) && !In_List(e2),
         "atree.adb:1524");
  // Exchanges header words and offsets, and with them all the fields, without moving a slot.
  std::swap(Node_Offsets[e1], Node_Offsets[e2]);
  Node_Id p1 = Parent_Of(e1);
  if (p1 != Empty) {
    Node_Id p2 = Parent_Of(e2);
    if (p2 != Empty) {
      // The links were exchanged too, so p1 is the declaration that used to hold e2 and must now
      // name e1; the same goes for p2 the other way round. If either entity has no parent, neither
      // declaration is changed.
      Set_Defining_Identifier(p1, e1);
      Set_Defining_Identifier(p2, e2);
    }
  }
  Sinfo::Utils::Report_Node_Change(e1);
  Sinfo::Utils::Report_Node_Change(e2);
}

bool Is_Inserted_By_Rewrite(Node_Id n) {
  return Rewrite_Ins(n);
}

// The mark stays with this node: Duplicate_Node clears it in a copy.
void Mark_Inserted_By_Rewrite(Node_Id n) {
  Set_Rewrite_Ins(n, true);
}

void Copy_Comes_From_Source(Node_Id to, Node_Id from) {
  Set_Comes_From_Source(to, Comes_From_Source(from));
}

// Returns if an error or a configuration violation has been counted, and raises Program_Error
// otherwise.
void Require_Error_Posted() {
  if (Erroutc::Serious_Error_Count != 0 || Errout::Run_Time_Configuration_Violations != 0)
    return;
  Standard::Raise_Program_Error("atree.adb", 1191);
}

// --- Traversal

Traverse_Result Traverse_Func(Node_Id root, const std::function<Traverse_Result(Node_Id)>& visit) {
  if (root == Empty)
    return Traverse_Result::OK;
  std::vector<Node_Id> pending{root};
  std::vector<Node_Id> children;
  while (!pending.empty()) {
    Node_Id n = pending.back();
    pending.pop_back();
    // The fields are read after the visit, so a visitor that rewrites the node has its new
    // children walked. List members are gathered at that point, and later changes to the list are
    // not seen.
    Traverse_Result r = visit(n);
    if (r == Traverse_Result::Abandon)
      return r;
    if (r == Traverse_Result::Skip)
      continue;
    children.clear();
    for (uint16_t field : Node_Field_Table(Nkind(n))) {
      if (!Is_Syntactic_Field[field])
        continue;
      Int v = static_cast<Int>(Get_Field_Slot(n, Field_Descriptors[field].Offset));
      if (v == Empty)
        continue;
      if (Is_Node_Range(v))
        children.push_back(v);
      else if (Is_List_Range(v))
        for (Node_Id e = Nlists::First_Of_List(v); e != Empty; e = Nlists::Next_In_List(e))
          children.push_back(e);
      else
        Standard::Raise_Program_Error("atree.adb", 2652);
    }
    // Pushed in reverse so that the first child is on top: for children a and b, a is popped first
    // and its whole subtree is finished before b.
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return Traverse_Result::OK;
}

} // namespace Atree
