// The node-change trace and the node utilities.
#include "ada/frontend/tree/sinfo_utils.h"

#include "ada/frontend/debug.h"
#include "ada/frontend/output.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/tree/atree.h"
#include "ada/frontend/tree/nlists.h"
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/frontend/uintp.h"
#include "ada/rtl/lists.h"

namespace Sinfo::Utils {

using Ada::Assertions::Assert;
using namespace Sinfo::Nodes;

// Nkind reads N's header without any check, so N must be an allocated node.
void Write_Node_Line(std::string_view prefix, Node_Id n) {
  Output::Write_String(prefix);
  Output::Write_String(Atree::Is_Defining_Node(n) ? " entity" : " node");
  Output::Write_String(" Id = ");
  Output::Write_Integer(n);
  Output::Write_String("  ");
  Sinput::Write_Location(Sloc(n));
  Output::Write_String("  ");
  Output::Write_String(Node_Kind_Image(Nkind(n)));
  Output::Write_End_Of_Line();
}

void Report_Node_Change(Node_Id n) {
  bool watched = n == Watched_Node;
  if (Debug::Debug_Flag_N || watched)
    Write_Node_Line("Node", n);
  if (watched)
    Watched_Node_Report();
}

void Watched_Node_Report() {
  Output::Write_String("Watched node ");
  Output::Write_Integer(Watched_Node);
  Output::Write_End_Of_Line();
}

namespace {

// A string literal cannot be a template argument, so the name that identifies this list instance
// is a named array of static storage.
constexpr char Ancestor_Lists[] = "SINFO.UTILS.ANCESTOR_LISTS";
using Ancestor_List = Vole::Lists::Doubly_Linked_List<Ancestor_Lists, Int>;

} // namespace

void Elaborate() {
  Ada::Exceptions::Register_Exception(Ancestor_List::List_Empty);
  Ada::Exceptions::Register_Exception(Too_Many_Pragma_Mappings);
}

// --- Raw slots

uint32_t Get_Union_Slot(Node_Id n, Int slot) {
  if (Atree::Validate_Reads)
    Atree::Check_Read_Access(n, slot);
  return Atree::Slot_Word(n, slot);
}

// This is a plain store: unlike the setter of a syntactic field, it does not make N the parent of
// the value. A caller that copies child ids this way has to see to the parent links itself.
void Set_Union_Slot(Node_Id n, Int slot, uint32_t value) {
  if (Atree::Validate_Writes)
    Atree::Check_Write_Access(n, slot);
  Atree::Slot_Word(n, slot) = value;
}

// --- Library-unit links

namespace {

// The unit of compilation unit CU when CU is one and its unit is a node, else Empty.
Node_Id Unit_Node(Node_Id cu) {
  // The order matters: Nkind checks nothing, so the id must be known to name a real node before
  // its header is read.
  if (!Is_Node_Id(cu) || cu == Types::Empty || Nkind(cu) != N_Compilation_Unit)
    return Types::Empty;
  Node_Id u = Unit(cu);
  return Is_Node_Id(u) ? u : Types::Empty;
}

// False, not a failure, for Empty and for any node that is no compilation unit, so the checks
// below can apply it to whatever a link holds.
bool Is_Spec(Node_Id cu) {
  Node_Id u = Unit_Node(cu);
  return u != Types::Empty && (Is_Library_Unit_Declaration_Kind(Nkind(u)) ||
                               Is_Unit_Renaming_Declaration_Kind(Nkind(u)));
}

bool Unit_Is(Node_Id cu, Node_Kind k) {
  Node_Id u = Unit_Node(cu);
  return u != Types::Empty && Nkind(u) == k;
}

// A subprogram body counts as a body even when it acts as its own spec; Is_Spec stays False for
// it, which is why the spec checks also ask Acts_As_Own_Spec.
bool Is_Body(Node_Id cu) {
  return Unit_Is(cu, N_Package_Body) || Unit_Is(cu, N_Subprogram_Body);
}

bool Is_Subunit(Node_Id cu) {
  return Unit_Is(cu, N_Subunit);
}

// A subprogram body that is its own spec.
bool Acts_As_Own_Spec(Node_Id cu, Node_Id other) {
  // Acts_As_Spec is read last, once CU is known to be a compilation unit. The flag alone is not
  // enough: the link must also lead from CU back to CU.
  return other == cu && Unit_Is(cu, N_Subprogram_Body) && Acts_As_Spec(cu);
}

} // namespace

// Empty means that no spec is linked yet and is returned without a further check.
Node_Id Spec_Unit_Of_Body(Node_Id cu) {
  Assert(Is_Body(cu), "sinfo-utils.adb:38");
  Node_Id r = Other_Part_Unit(cu);
  if (r != Types::Empty)
    Assert(Is_Spec(r) || Acts_As_Own_Spec(cu, r), "sinfo-utils.adb:44");
  return r;
}

// Only CU's own link is written. The way back from SPEC to CU takes a separate call of
// Set_Body_Unit_Of_Spec.
void Set_Spec_Unit_Of_Body(Node_Id cu, Node_Id spec) {
  Assert(Is_Body(cu), "sinfo-utils.adb:54");
  Assert(Is_Spec(spec) || Acts_As_Own_Spec(cu, spec), "sinfo-utils.adb:56");
  Set_Library_Unit(cu, spec);
}

Node_Id Body_Unit_Of_Spec(Node_Id cu) {
  Assert(Is_Spec(cu), "sinfo-utils.adb:69");
  Node_Id r = Other_Part_Unit(cu);
  if (r != Types::Empty)
    Assert(Is_Body(r), "sinfo-utils.adb:76");
  return r;
}

void Set_Body_Unit_Of_Spec(Node_Id cu, Node_Id body) {
  Assert(Is_Spec(cu), "sinfo-utils.adb:82");
  Assert(Is_Body(body), "sinfo-utils.adb:84");
  Set_Library_Unit(cu, body);
}

// Subunits are refused because the same Library_Unit field leads to their parent, not to the other
// half of a spec and body pair.
Node_Id Other_Part_Unit(Node_Id cu) {
  Assert(Is_Spec(cu) || Is_Body(cu), "sinfo-utils.adb:93");
  return Compilation_Unit_Link(cu);
}

Node_Id Parent_Unit_Of_Subunit(Node_Id cu) {
  Assert(Is_Subunit(cu), "sinfo-utils.adb:103");
  Node_Id r = Compilation_Unit_Link(cu);
  if (r != Types::Empty)
    Assert(Is_Body(r) || Is_Subunit(r), "sinfo-utils.adb:107");
  return r;
}

void Set_Parent_Unit_Of_Subunit(Node_Id cu, Node_Id p) {
  Assert(Is_Subunit(cu), "sinfo-utils.adb:113");
  Assert(Is_Body(p) || Is_Subunit(p), "sinfo-utils.adb:114");
  Set_Library_Unit(cu, p);
}

Node_Id Compilation_Unit_Link(Node_Id cu) {
  Assert(Is_Node_Id(cu) && cu != Types::Empty && Nkind(cu) == N_Compilation_Unit,
         "sinfo-utils.adb:122");
  Node_Id r = Library_Unit(cu);
  if (Is_Subunit(cu) && r != Types::Empty)
    Assert(Is_Body(r) || Is_Subunit(r), "sinfo-utils.adb:127");
  return r;
}

// Only the target of the link is tested here, not the kind of STUB itself.
Node_Id Subunit_Of_Stub(Node_Id stub) {
  Node_Id r = Library_Unit(stub);
  if (r != Types::Empty)
    Assert(Is_Subunit(r), "sinfo-utils.adb:138");
  return r;
}

void Set_Subunit_Of_Stub(Node_Id stub, Node_Id subunit) {
  Assert(Is_Subunit(subunit), "sinfo-utils.adb:145");
  Set_Library_Unit(stub, subunit);
}

// The getter accepts one case more than the setter: a linked unit whose tree has since become a
// null statement. Such a unit can be read through an existing link but not newly set.
Node_Id Unit_Of_With_Clause(Node_Id with) {
  Node_Id r = Library_Unit(with);
  if (r != Types::Empty)
    Assert(Is_Spec(r) || Is_Body(r) || Unit_Is(r, N_Null_Statement), "sinfo-utils.adb:155");
  return r;
}

void Set_Unit_Of_With_Clause(Node_Id with, Node_Id unit) {
  Assert(Is_Spec(unit) || Is_Body(unit), "sinfo-utils.adb:167");
  Set_Library_Unit(with, unit);
}

// --- Pragma names

Name_Id Pragma_Name_Of(Node_Id pragma) {
  return Chars(Pragma_Identifier(pragma));
}

Name_Id Mapped_Pragma_Name(Node_Id pragma) {
  Name_Id written = Pragma_Name_Of(pragma);
  // The search stops at the first match and does not look up its result again: with a to b and b
  // to c in the map, a gives b, not c.
  for (int i = 0; i < Pragma_Map_Count; ++i)
    if (Pragma_Map[i].Written == written)
      return Pragma_Map[i].Meant;
  return written;
}

void Add_Pragma_Mapping(Name_Id written, Name_Id meant) {
  // Tested before the store, so a refused mapping changes nothing: at count 100 the indices 0 to
  // 99 are all taken.
  if (Pragma_Map_Count == Pragma_Map_Size)
    Ada::Exceptions::Raise_Exception(Too_Many_Pragma_Mappings, "sinfo-utils.adb:563");
  Pragma_Map[Pragma_Map_Count++] = {written, meant};
}

// --- Conveniences

void Advance_Next_Entity(Node_Id& n) {
  n = Next_Entity(n);
}

void Advance_Next_Named_Actual(Node_Id& n) {
  n = Next_Named_Actual(n);
}

void Advance_Next_Rep_Item(Node_Id& n) {
  n = Next_Rep_Item(n);
}

void Advance_Next_Use_Clause(Node_Id& n) {
  n = Next_Use_Clause(n);
}

Node_Kind Kind_Of_Parent(Node_Id n) {
  if (n == Types::Empty)
    return N_Empty;
  // A node without a parent gives N_Empty too, because the kind is then read from Empty's own
  // header.
  return Nkind(Atree::Parent_Of(n));
}

// The end is kept as a distance from Sloc: for a node at 500 that ends at 530, End_Span is 30.
// Changing Sloc afterwards moves the end along with it.
Types::Source_Ptr End_Location_Of(Node_Id n) {
  return Sloc(n) + Uintp::Uint_To_Int(End_Span(n));
}

void Store_End_Location(Node_Id n, Types::Source_Ptr location) {
  Set_End_Span(n, Uintp::Uint_From_Int(location - Sloc(n)));
}

Node_Id Pragma_Argument_Expression(Node_Id arg) {
  return Nkind(arg) == N_Pragma_Argument_Association ? Expression(arg) : arg;
}

std::string_view Exit_Statement_Keyword(Node_Id n) {
  switch (Nkind(n)) {
  case N_Continue_Statement:
    return "continue";
  case N_Exit_Statement:
    return "exit";
  default:
    Ada::Assertions::Raise_Assert_Failure("sinfo-utils.adb:362");
  }
}

void Copy_Parent(Node_Id to, Node_Id from) {
  if (to == Types::Empty)
    return;
  if (from != Types::Empty)
    Atree::Set_Parent_Link(to, Atree::Parent_Of(from));
  else
    Assert(Atree::Parent_Of(to) == Types::Empty, "sinfo-utils.adb:293");
}

Int Nearest_Common_Ancestor(Node_Id n1, Node_Id n2) {
  Ancestor_List chain1, chain2;
  // Parent_Of_Union also stops at the list that holds a node, so lists are members of the chain,
  // and the element type is Int rather than a node id. Each chain runs from the node up to its
  // root.
  for (Int x = n1; x != Types::Empty; x = Atree::Parent_Of_Union(x))
    chain1.Append(x);
  for (Int x = n2; x != Types::Empty; x = Atree::Parent_Of_Union(x))
    chain2.Append(x);
  Int result = Types::Empty;
  // The roots are at the ends, so the chains are compared from the top down and the last equal
  // pair is the deepest. For name, s1, list, seq against s2, list, seq, the pairs seq and list
  // agree, s1 and s2 differ, and the list is the result. If one chain runs out first, its starting
  // node is the ancestor of the other.
  while (!chain1.Is_Empty() && !chain2.Is_Empty()) {
    Int a = chain1.Last();
    Int b = chain2.Last();
    chain1.Delete_Last();
    chain2.Delete_Last();
    if (a != b)
      break;
    result = a;
  }
  chain1.Destroy();
  chain2.Destroy();
  return result;
}

} // namespace Sinfo::Utils
