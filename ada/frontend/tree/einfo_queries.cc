// Attribute-based queries, representation items, type support subprograms and numeric model
// values.
#include "ada/frontend/tree/einfo_queries.h"

#include "ada/frontend/namet.h"
#include "ada/frontend/tree/einfo_chains.h"
#include "ada/frontend/tree/elists.h"
#include "ada/frontend/tree/nlists.h"
#include "ada/frontend/tree/sinfo_utils.h"
#include "ada/rtl/exceptions.h"

#include <string>

namespace Einfo::Utils {

using namespace Sinfo::Nodes;
using Uintp::Uint;
using Urealp::Ureal;

constexpr Node_Id Empty = Types::Empty;
using Detail::Check;
using Detail::Present;

// --- Attribute-based queries

bool Is_Foreign_Convention_Entity(Node_Id e) {
  Snames::Convention_Id c = Basic_Convention(e);
  // Relies on the order of the convention codes: whatever sorts after Ada_Pass_By_Reference is
  // foreign. Intrinsic sorts before that bound and counts as foreign only when an interface name
  // is given.
  return c > Snames::Convention_Ada_Pass_By_Reference ||
         (c == Snames::Convention_Intrinsic && Present(Interface_Name(e)));
}

bool Is_Controlled_Type_Entity(Node_Id e) {
  return Is_Controlled_Active(e) && !Disable_Controlled(e);
}

bool Has_Full_Nonlimited_View(Node_Id e) {
  // The kind tests come first so that Non_Limited_View is read just from entities of these kinds.
  return (Is_Incomplete_Kind_Entity(e) || Is_Class_Wide_Type(e) || Ekind(e) == E_Abstract_State) &&
         Present(Non_Limited_View(e));
}

// Takes one step from an incomplete type to its full view. For a class-wide type the step is made
// on the root, and the answer is the class-wide type of the root's full view. Without a full view
// the type itself comes back, so callers need no test for Empty.
Node_Id Get_Full_View_Of(Node_Id t) {
  if (Is_Incomplete_Kind_Entity(t) && Present(Full_View(t)))
    return Full_View(t);
  if (Is_Class_Wide_Type(t)) {
    Node_Id root = Root_Type_Of(t);
    if (Is_Incomplete_Kind_Entity(root) && Present(Full_View(root)))
      return Class_Wide_Type(Full_View(root));
  }
  return t;
}

bool Is_Entity_Name_Node(Node_Id n) {
  switch (Nkind(n)) {
  case N_Expanded_Name:
  case N_Identifier:
  case N_Operator_Symbol:
    return true;
  case N_Attribute_Reference:
    // An attribute reference counts as an entity name only for the attributes that Snames lists as
    // denoting entities.
    return Snames::Is_Entity_Attribute_Name(Attribute_Name(n));
  default:
    return false;
  }
}

bool Is_Any_Ghost_Entity(Node_Id e) {
  return Is_Checked_Ghost_Entity(e) || Is_Ignored_Ghost_Entity(e);
}
bool Has_Any_Dic(Node_Id e) {
  return Has_Own_Dic(e) || Has_Inherited_Dic(e);
}
bool Has_Any_Invariants(Node_Id e) {
  return Has_Own_Invariants(e) || Has_Inherited_Invariants(e);
}
bool Is_Effectively_Controlled(Node_Id e) {
  return Is_Controlled_Active(e) && !Disable_Controlled(e);
}
bool Is_Atomic_Or_Full_Access(Node_Id e) {
  return Is_Atomic(e) || Is_Volatile_Full_Access(e);
}
bool Is_Address_Like_Type(Node_Id e) {
  // The address type itself is accepted by identity, whether or not its descendant flag is set.
  return Is_Descendant_Of_Address(e) || e == Stand::Address_Type_Entity;
}
bool Has_Limited_View_Entity(Node_Id e) {
  return Ekind(e) == E_Package && !Is_Generic_Instance(e) && Present(Limited_View(e));
}
bool Has_Non_Limited_View_Entity(Node_Id e) {
  switch (Ekind(e)) {
  case E_Incomplete_Type:
  case E_Incomplete_Subtype:
  case E_Class_Wide_Type:
  case E_Class_Wide_Subtype:
  case E_Abstract_State:
    return Present(Non_Limited_View(e));
  default:
    return false;
  }
}
bool Is_Discriminal_Entity(Node_Id e) {
  Entity_Kind k = Ekind(e);
  return (k == E_Constant || k == E_In_Parameter) && Present(Discriminal_Link(e));
}
bool Is_Prival_Object(Node_Id e) {
  Entity_Kind k = Ekind(e);
  return (k == E_Constant || k == E_Variable) && Present(Prival_Link(e));
}
bool Is_Protected_Type_Component(Node_Id e) {
  return Ekind(e) == E_Component && Is_Protected_Kind_Entity(Scope(e));
}
bool Is_Protected_Record_Type_Entity(Node_Id e) {
  // The flag is tested first, so the corresponding concurrent type is read from concurrent records
  // alone.
  return Is_Concurrent_Record_Type(e) && Is_Protected_Kind_Entity(Corresponding_Concurrent_Type(e));
}
bool Is_Task_Record_Type_Entity(Node_Id e) {
  return Is_Concurrent_Record_Type(e) && Is_Task_Kind_Entity(Corresponding_Concurrent_Type(e));
}
bool Is_Instance_Wrapper_Package(Node_Id e) {
  return Ekind(e) == E_Package && Present(Related_Instance(e));
}
bool Is_Packed_Array_Entity(Node_Id e) {
  return Is_Array_Type(e) && Is_Packed(e);
}

bool Is_Volatile_Entity(Node_Id e) {
  Check(Is_Entity_Id(e), Lines::Volatile_Entity);
  // For a type the answer is that of its base type, so all its subtypes agree; an object carries
  // its own flag.
  return Is_Type(e) ? Is_Volatile_Type(Base_Type_Of(e)) : Is_Volatile_Object(e);
}
void Set_Volatile_Entity(Node_Id e, bool v) {
  Check(Is_Entity_Id(e), Lines::Set_Volatile);
  // The entity is passed on without going to its base type, whereas the query above reads the
  // base: a type given here has to be the base type.
  if (Is_Type(e))
    Set_Is_Volatile_Type(e, v);
  else
    Set_Is_Volatile_Object(e, v);
}

bool Has_Modular_Semantics(Node_Id e) {
  // A type with the unsigned base range aspect has a modular kind but counts as signed. This test
  // and the next read the same aspect with opposite senses, so they cannot both hold for one type.
  return Is_Modular_Integer_Kind_Entity(e) && !Has_Unsigned_Base_Range_Aspect(Base_Type_Of(e));
}
bool Has_Signed_Integer_Semantics(Node_Id e) {
  if (Is_Signed_Integer_Kind_Entity(e))
    return true;
  return Is_Modular_Integer_Kind_Entity(e) && Has_Unsigned_Base_Range_Aspect(Base_Type_Of(e));
}

bool Is_One_Dimensional_Character_Array(Node_Id e) {
  // The error type is turned away before its dimensions and component type are looked at.
  if (!Is_Array_Type(e) || e == Stand::Error_Composite_Type_Entity)
    return false;
  // Dimension_Count reads no index of a string literal subtype.
  return Dimension_Count(e) == 1 && Is_Character_Type(Component_Type(e));
}

namespace {
bool Root_Is_One_Of(Node_Id e, std::initializer_list<Stand::Standard_Entity_Type> roots) {
  // An entity that is no type gives false here, where asking for its root type would be out of
  // place.
  if (!Is_Type(e))
    return false;
  Node_Id r = Root_Type_Of(e);
  for (Stand::Standard_Entity_Type s : roots)
    if (r == Stand::Predefined_Entity_Table[s])
      return true;
  return false;
}

enum class Interface_Kind { Protected, Task, Synchronized };
// Looks for the declaration that holds the interface's keywords. A class-wide type has none of its
// own, so the loop moves to the Etype of its base and tries again; a base that is no interface
// ends the search with false.
bool Interface_Declared(Node_Id e, Interface_Kind which) {
  Node_Id t = e;
  for (;;) {
    Node_Id b = Base_Type_Of(t);
    if (!Is_Interface(b))
      return false;
    if (!Is_Class_Wide_Type(b)) {
      // The parent of a specific interface type is its declaration, and the definition in it
      // carries the flags. Every case returns, so the step to the Etype is reached from class-wide
      // types alone.
      Node_Id def = Type_Definition(Atree::Parent_Of(b));
      switch (which) {
      case Interface_Kind::Protected:
        return Protected_Present(def);
      case Interface_Kind::Task:
        return Task_Present(def);
      case Interface_Kind::Synchronized:
        // Protected and task interfaces are synchronized too: one declared protected passes both
        // this test and the Protected one, but not the Task one.
        return Protected_Present(def) || Synchronized_Present(def) || Task_Present(def);
      }
    }
    t = Etype(b);
  }
}
} // namespace

bool Has_Boolean_Root(Node_Id e) {
  return Root_Type_Of(e) == Stand::Predefined_Entity_Table[Stand::S_Boolean];
}
bool Has_Standard_Character_Root(Node_Id e) {
  return Root_Is_One_Of(
      e, {Stand::S_Character, Stand::S_Wide_Character, Stand::S_Wide_Wide_Character});
}
bool Has_Standard_String_Root(Node_Id e) {
  return Root_Is_One_Of(e, {Stand::S_String, Stand::S_Wide_String, Stand::S_Wide_Wide_String});
}
bool Is_Protected_Interface_Type(Node_Id e) {
  return Interface_Declared(e, Interface_Kind::Protected);
}
bool Is_Task_Interface_Type(Node_Id e) {
  return Interface_Declared(e, Interface_Kind::Task);
}
bool Is_Synchronized_Interface_Type(Node_Id e) {
  return Interface_Declared(e, Interface_Kind::Synchronized);
}

bool Test_And_Set_Entity_Flag(Node_Id e) {
  if (!Warnings_Off(e))
    return false;
  // The query has a side effect: it records that Warnings_Off was made use of. Call it only where
  // a warning would really be suppressed, or the record becomes wrong.
  Set_Warnings_Off_Used(e, true);
  return true;
}
bool Has_Unmodified_Or_Warnings_Off(Node_Id e) {
  if (Has_Pragma_Unmodified(e))
    return true;
  if (!Warnings_Off(e))
    return false;
  Set_Warnings_Off_Used_Unmodified(e, true);
  return true;
}
bool Has_Unreferenced_Or_Warnings_Off(Node_Id e) {
  if (Has_Pragma_Unreferenced(e))
    return true;
  if (!Warnings_Off(e))
    return false;
  Set_Warnings_Off_Used_Unreferenced(e, true);
  return true;
}

bool Has_State_Option(Node_Id state, Types::Name_Id name) {
  // The options hang on the extension aggregate around the state; a state declared without options
  // has another parent and gives false. In (S with Synchronous, External => Async_Readers) the
  // first loop finds Synchronous among the expressions and the second finds External as the first
  // choice of an association.
  Node_Id p = Atree::Parent_Of(state);
  Check(Ekind(state) == E_Abstract_State, Lines::State_Option);
  if (Nkind(p) != N_Extension_Aggregate)
    return false;
  auto names = [&](Node_Id n) { return Nkind(n) == N_Identifier && Chars(n) == name; };
  for (Node_Id n = Nlists::First_Of_List(Expressions(p)); Present(n); n = Nlists::Next_In_List(n))
    if (names(n))
      return true;
  for (Node_Id a = Nlists::First_Of_List(Component_Associations(p)); Present(a);
       a = Nlists::Next_In_List(a))
    if (names(Nlists::First_Of_List(Choices(a))))
      return true;
  return false;
}
bool Is_External_State_Entity(Node_Id e) {
  // A synchronous state counts as external too, even when External is not written.
  return Ekind(e) == E_Abstract_State && (Has_State_Option(e, Snames::Name_External) ||
                                          Has_State_Option(e, Snames::Name_Synchronous));
}
bool Is_Synchronized_State_Entity(Node_Id e) {
  return Ekind(e) == E_Abstract_State && Has_State_Option(e, Snames::Name_Synchronous);
}
bool Is_Null_State_Entity(Node_Id e) {
  // A null state list is represented by a state entity whose parent is the null node itself, which
  // is how it is told from a named state.
  return Ekind(e) == E_Abstract_State && Nkind(Atree::Parent_Of(e)) == N_Null;
}

namespace {
Node_Id First_Node_Of(Elist_Id list) {
  // Callers test the list for presence first; a list that is present is taken to have a first
  // element.
  return Elists::Elmt_Node(Elists::First_Elmt_Of(list));
}
bool Is_Package_Kind(Node_Id e) {
  Entity_Kind k = Ekind(e);
  return k == E_Package || k == E_Generic_Package;
}
} // namespace

bool Has_Non_Null_State_List(Node_Id e) {
  Check(Is_Package_Kind(e), Lines::Non_Null_State_List);
  Elist_Id states = Abstract_States(e);
  // With no list at all both this query and Has_Null_State_List are false, so neither is the
  // negation of the other.
  if (!Elists::Present_Elist(states))
    return false;
  return !Is_Null_State_Entity(First_Node_Of(states));
}
bool Has_Null_State_List(Node_Id e) {
  Check(Is_Package_Kind(e), Lines::Null_State_List);
  Elist_Id states = Abstract_States(e);
  return Elists::Present_Elist(states) && Is_Null_State_Entity(First_Node_Of(states));
}
bool Has_Non_Null_Visible_Refinement_Entity(Node_Id e) {
  Check(Ekind(e) == E_Abstract_State, Lines::Non_Null_Visible_Refinement);
  // Partial visibility is enough by itself, without a look at the constituents. Under full
  // visibility the first constituent decides, and a missing list gives false.
  if (Has_Partial_Visible_Refinement(e))
    return true;
  if (!Has_Visible_Refinement(e))
    return false;
  Elist_Id c = Refinement_Constituents(e);
  return Elists::Present_Elist(c) && Nkind(First_Node_Of(c)) != N_Null;
}
bool Has_Null_Visible_Refinement_Entity(Node_Id e) {
  Check(Ekind(e) == E_Abstract_State, Lines::Null_Visible_Refinement);
  if (!Has_Visible_Refinement(e))
    return false;
  Elist_Id c = Refinement_Constituents(e);
  return Elists::Present_Elist(c) && Nkind(First_Node_Of(c)) == N_Null;
}

namespace {
// Flattens nested states in list order. A state with visible refinement is replaced by its
// constituents, one with partial refinement is kept and followed by its Part_Of constituents, and
// the rest is kept as it is. If A refines to X and Y, and B is partly visible with P, the list A,
// B gives X, Y, B, P.
void Collect_Constituents(Elist_Id list, Elist_Id& result) {
  if (!Elists::Present_Elist(list))
    return;
  for (Elists::Elmt_Id m = Elists::First_Elmt_Of(list); Elists::Present_Elmt(m);
       m = Elists::Next_Elmt_Of(m)) {
    Node_Id c = Elists::Elmt_Node(m);
    bool state = Ekind(c) == E_Abstract_State;
    if (state && Has_Visible_Refinement(c)) {
      Collect_Constituents(Refinement_Constituents(c), result);
    } else if (state && Has_Partial_Visible_Refinement(c)) {
      // The list is passed by reference because the first append creates it when the result is
      // still No_Elist.
      Elists::Append_New_Element(c, result);
      Collect_Constituents(Part_Of_Constituents(c), result);
    } else {
      Elists::Append_New_Element(c, result);
    }
  }
}
} // namespace

// Full visibility returns the list stored on the state, not a copy, so callers must not change it.
// Partial visibility builds a new flattened list, which stays No_Elist when nothing is found. With
// neither, the question has no answer and Program_Error is raised.
Elist_Id Visible_Refinement_Constituents(Node_Id state) {
  Check(Ekind(state) == E_Abstract_State, Lines::Refinement_State);
  if (Has_Visible_Refinement(state))
    return Refinement_Constituents(state);
  if (!Has_Partial_Visible_Refinement(state))
    Standard::Raise_Program_Error("einfo-utils", Lines::Refinement_Raise);
  Elist_Id result = Elists::No_Elist;
  Collect_Constituents(Part_Of_Constituents(state), result);
  return result;
}

// --- Representation items and layout

Node_Id Attribute_Definition_Clause_Of(Node_Id e, Snames::Attribute_Id a) {
  // The first match wins, and Prepend_Rep_Item puts new items in front, so of two clauses for the
  // same attribute the one prepended later is found.
  for (Node_Id n = First_Rep_Item(e); Present(n); n = Next_Rep_Item(n))
    if (Nkind(n) == N_Attribute_Definition_Clause && Snames::Attribute_Id_Of(Chars(n)) == a)
      return n;
  return Empty;
}
Node_Id Address_Clause_Of(Node_Id e) {
  return Attribute_Definition_Clause_Of(e, Snames::Attribute_Address);
}
Node_Id Alignment_Clause_Of(Node_Id e) {
  return Attribute_Definition_Clause_Of(e, Snames::Attribute_Alignment);
}
Node_Id Object_Size_Clause_Of(Node_Id e) {
  return Attribute_Definition_Clause_Of(e, Snames::Attribute_Object_Size);
}
Node_Id Stream_Size_Clause_Of(Node_Id e) {
  return Attribute_Definition_Clause_Of(e, Snames::Attribute_Stream_Size);
}
Node_Id Size_Clause_Of(Node_Id e) {
  Node_Id n = Attribute_Definition_Clause_Of(e, Snames::Attribute_Size);
  // A Size clause takes precedence over Value_Size, which is looked up only when there is none.
  return Present(n) ? n : Attribute_Definition_Clause_Of(e, Snames::Attribute_Value_Size);
}
Node_Id Record_Representation_Clause_Of(Node_Id e) {
  for (Node_Id n = First_Rep_Item(e); Present(n); n = Next_Rep_Item(n))
    if (Nkind(n) == N_Record_Representation_Clause)
      return n;
  return Empty;
}

namespace {
enum class Pragma_List { Classifications, Test_Cases, Pre_Post, Rep_Items };
Pragma_List List_Of(Snames::Pragma_Id p) {
  using namespace Snames;
  switch (p) {
  case Pragma_Abstract_State:
  case Pragma_Async_Readers:
  case Pragma_Async_Writers:
  case Pragma_Attach_Handler:
  case Pragma_Constant_After_Elaboration:
  case Pragma_Depends:
  case Pragma_Effective_Reads:
  case Pragma_Effective_Writes:
  case Pragma_Extensions_Visible:
  case Pragma_Global:
  case Pragma_Initial_Condition:
  case Pragma_Initializes:
  case Pragma_Interrupt_Handler:
  case Pragma_No_Caching:
  case Pragma_Part_Of:
  case Pragma_Refined_Depends:
  case Pragma_Refined_Global:
  case Pragma_Refined_State:
  case Pragma_Side_Effects:
  case Pragma_Volatile_Function:
    return Pragma_List::Classifications;
  case Pragma_Always_Terminates:
  case Pragma_Contract_Cases:
  case Pragma_Exceptional_Cases:
  case Pragma_Exit_Cases:
  case Pragma_Program_Exit:
  case Pragma_Subprogram_Variant:
  case Pragma_Test_Case:
    return Pragma_List::Test_Cases;
  case Pragma_Postcondition:
  case Pragma_Precondition:
  case Pragma_Refined_Post:
    return Pragma_List::Pre_Post;
  default:
    return Pragma_List::Rep_Items;
  }
}
bool Is_Pragma(Node_Id n, Snames::Pragma_Id p) {
  return Nkind(n) == N_Pragma && Snames::Pragma_Id_Of(Sinfo::Utils::Pragma_Name_Of(n)) == p;
}
} // namespace

Node_Id Pragma_Of(Node_Id e, Snames::Pragma_Id p) {
  Pragma_List which = List_Of(p);
  if (which == Pragma_List::Rep_Items) {
    for (Node_Id n = First_Rep_Item(e); Present(n); n = Next_Rep_Item(n))
      if (Is_Pragma(n, p))
        return n;
    return Empty;
  }
  Node_Id c = Contract(e);
  if (!Present(c))
    return Empty;
  Node_Id n = which == Pragma_List::Classifications ? Classifications(c)
              : which == Pragma_List::Test_Cases    ? Contract_Test_Cases(c)
                                                    : Pre_Post_Conditions(c);
  for (; Present(n); n = Next_Pragma(n))
    if (Is_Pragma(n, p))
      return n;
  return Empty;
}

Node_Id Class_Wide_Pragma_Of(Node_Id e, Snames::Pragma_Id p) {
  Node_Id c = Contract(e);
  if (!Present(c))
    return Empty;
  for (Node_Id n = Pre_Post_Conditions(c); Present(n); n = Next_Pragma(n))
    if (Is_Pragma(n, p) && Class_Present(n))
      return n;
  return Empty;
}

namespace {
bool Has_Mapped_Pragma(Node_Id e, Types::Name_Id name, Types::Int line) {
  Check(Is_Protected_Kind_Entity(e), line);
  for (Node_Id n = First_Rep_Item(e); Present(n); n = Next_Rep_Item(n))
    if (Nkind(n) == N_Pragma && Sinfo::Utils::Mapped_Pragma_Name(n) == name)
      return true;
  return false;
}
} // namespace

bool Has_Attach_Handler_Pragma(Node_Id e) {
  return Has_Mapped_Pragma(e, Snames::Name_Attach_Handler, Lines::Attach_Handler);
}
bool Has_Interrupt_Handler_Pragma(Node_Id e) {
  return Has_Mapped_Pragma(e, Snames::Name_Interrupt_Handler, Lines::Interrupt_Handler);
}

bool Is_Rep_Item_Of(Node_Id e, Node_Id item) {
  for (Node_Id n = First_Rep_Item(e); Present(n); n = Next_Rep_Item(n))
    if (n == item)
      return true;
  return false;
}

void Prepend_Rep_Item(Node_Id e, Node_Id item) {
  // The item must take over the old head before the head is replaced, or the rest of the chain is
  // lost. An item that is already on the chain must not be given again: prepending the current
  // head would link it to itself.
  Set_Next_Rep_Item(item, First_Rep_Item(e));
  Set_First_Rep_Item(e, item);
}

bool Has_Known_Alignment(Node_Id e) {
  // Tests the stored bits instead of reading the value. Empty counts as having a known alignment
  // and is answered before any field is touched.
  return e == Empty || !Atree::Field_Is_Zero(e, F_Alignment);
}
namespace {
bool Known(Uint u) {
  return u != Uintp::No_Uint;
}
// Known and not negative; the attribute is read again for the comparison.
template <Uint (*Get)(Node_Id)> bool Static(Node_Id e) {
  // The presence test must come first, since No_Uint is no number to compare. A value of -1 is
  // known but not static; 0 is both.
  return Known(Get(e)) && Uintp::Uint_Ge(Get(e), 0);
}
} // namespace

bool Has_Known_Esize(Node_Id e) {
  return Known(Esize(e));
}
bool Has_Known_Rm_Size(Node_Id e) {
  return Known(Rm_Size(e));
}
bool Has_Known_Component_Bit_Offset(Node_Id e) {
  return Known(Component_Bit_Offset(e));
}
bool Has_Known_Component_Size(Node_Id e) {
  return Known(Component_Size(e));
}
bool Has_Known_Normalized_First_Bit(Node_Id e) {
  return Known(Normalized_First_Bit(e));
}
bool Has_Known_Normalized_Position(Node_Id e) {
  return Known(Normalized_Position(e));
}
bool Has_Static_Component_Bit_Offset(Node_Id e) {
  return Static<Component_Bit_Offset>(e);
}
bool Has_Static_Component_Size(Node_Id e) {
  return Static<Component_Size>(e);
}
bool Has_Static_Normalized_First_Bit(Node_Id e) {
  return Static<Normalized_First_Bit>(e);
}
bool Has_Static_Normalized_Position(Node_Id e) {
  return Static<Normalized_Position>(e);
}
bool Has_Static_Esize(Node_Id e) {
  // The size of a generic type is not that of its actual, so it does not count as static even when
  // a value is stored.
  return Static<Esize>(e) && !Is_Generic_Type(e);
}
bool Has_Static_Rm_Size(Node_Id e) {
  return Static<Rm_Size>(e) && !Is_Generic_Type(e);
}

void Clear_Alignment(Node_Id e) {
  Atree::Zero_Field(e, F_Alignment);
}
void Clear_Esize(Node_Id e) {
  // A zeroed size reads back as No_Uint, so from here on Has_Known_Esize is false.
  Atree::Zero_Field(e, F_Esize);
}
void Clear_Rm_Size(Node_Id e) {
  Atree::Zero_Field(e, F_Rm_Size);
}
void Clear_Object_Size_Align(Node_Id e) {
  Clear_Esize(e);
  Clear_Alignment(e);
}
void Clear_Size_Align(Node_Id e) {
  // The RM size belongs to types, so objects are turned away here; Clear_Object_Size_Align serves
  // them.
  Check(Is_Void_Or_Type_Entity(e), Lines::Size_Align);
  Clear_Esize(e);
  Clear_Rm_Size(e);
  Clear_Alignment(e);
}
void Clear_Component_Location(Node_Id e) {
  // Position, offset and size are forgotten together, so that no part of an old layout survives
  // beside a new one.
  Set_Normalized_First_Bit(e, Uintp::No_Uint);
  Set_Component_Bit_Offset(e, Uintp::No_Uint);
  Clear_Esize(e);
  Set_Normalized_Position(e, Uintp::No_Uint);
}
void Copy_Esize_From(Node_Id to, Node_Id from) {
  // An unknown size is copied as unknown by clearing the target, which would otherwise keep its
  // former value.
  if (Known(Esize(from)))
    Set_Esize(to, Esize(from));
  else
    Clear_Esize(to);
}
void Copy_Rm_Size_From(Node_Id to, Node_Id from) {
  if (Known(Rm_Size(from)))
    Set_Rm_Size(to, Rm_Size(from));
  else
    Clear_Rm_Size(to);
}
void Copy_Alignment_From(Node_Id to, Node_Id from) {
  // As in Has_Known_Alignment the raw field is tested, and an alignment that was not set clears
  // the target's.
  if (Present(from) && Atree::Field_Is_Zero(from, F_Alignment))
    Clear_Alignment(to);
  else
    Set_Alignment(to, Alignment(from));
}

// Gives both sizes one value but does not overrule one already known: with Esize 32 a call with 64
// fails, and a call with 32 goes on. Both checks come before both writes, so a failure changes
// nothing.
void Set_Uniform_Size(Node_Id e, Types::Int v) {
  Check(Is_Type(e), Lines::Uniform_Type);
  if (Has_Known_Esize(e))
    Check(Uintp::Uint_Eq(Esize(e), v), Lines::Uniform_Esize);
  if (Has_Known_Rm_Size(e))
    Check(Uintp::Uint_Eq(Rm_Size(e), v), Lines::Uniform_Rm_Size);
  Set_Esize(e, Uintp::Uint_From_Int(v));
  Set_Rm_Size(e, Uintp::Uint_From_Int(v));
}

void Set_Entity_Convention(Node_Id e, Snames::Convention_Id c) {
  // Must come first, because the test for a foreign convention below reads this field.
  Set_Basic_Convention(e, c);
  Entity_Kind k = Ekind(e);
  if (static_cast<uint8_t>(k - E_Access_Subprogram_Type) <=
          E_Anonymous_Access_Subprogram_Type - E_Access_Subprogram_Type &&
      Is_Foreign_Convention_Entity(e))
    Set_Can_Use_Internal_Rep(e, false);
  // From here on the convention is passed down from an object to its anonymous access type, and
  // from there to the designated subprogram type. Other entities, and objects without a type yet,
  // are finished.
  if (!Present(Etype(e)) || !Is_Object_Kind_Entity(e))
    return;
  Node_Id t = Etype(e);
  Entity_Kind tk = Ekind(t);
  if ((tk != E_Anonymous_Access_Subprogram_Type && tk != E_Anonymous_Access_Type) ||
      Has_Convention_Pragma(t))
    return;
  Set_Entity_Convention(t, c);
  // Marks the type as settled, so that a later call for another object of the same type leaves it
  // alone.
  Set_Has_Convention_Pragma(t, true);
  if (tk != E_Anonymous_Access_Subprogram_Type)
    return;
  Node_Id d = Designated_Type_Of(t);
  if (Ekind(d) != E_Subprogram_Type)
    return;
  // The access type had no convention of its own, so its subprogram type is expected to have none
  // either; a flag here means that the two are out of step.
  Check(!Has_Convention_Pragma(d), Lines::Designated_Convention);
  Set_Entity_Convention(d, c);
  Set_Has_Convention_Pragma(d, true);
}

// --- Type support subprograms

bool Has_Partial_Dic_Suffix(Node_Id s) {
  std::string name = Namet::Name_As_String(Chars(s));
  Entity_Kind k = Ekind(s);
  Check(k == E_Function || k == E_Procedure, Lines::Partial_Dic_Name);
  constexpr std::string_view suffix = "Partial_DIC";
  // The name must be longer than the suffix of 11 characters: tPartial_DIC passes, Partial_DIC
  // alone does not.
  return name.size() > suffix.size() && std::string_view(name).ends_with(suffix);
}

namespace {
// The first element of LIST that passes WANTED, or Empty.
template <typename F> Node_Id Find_In(Elist_Id list, F wanted) {
  if (!Elists::Present_Elist(list))
    return Empty;
  for (Elists::Elmt_Id m = Elists::First_Elmt_Of(list); Elists::Present_Elmt(m);
       m = Elists::Next_Elmt_Of(m))
    if (wanted(Elists::Elmt_Node(m)))
      return Elists::Elmt_Node(m);
  return Empty;
}
// The first subprogram of T's base type's list that passes WANTED.
template <typename F> Node_Id Find_Support(Node_Id t, Types::Int line, F wanted) {
  Check(Is_Type(t), line);
  return Find_In(Subprograms_For_Type(Base_Type_Of(t)), wanted);
}
Elist_Id Support_List_Of(Node_Id holder) {
  // The list is created at the first need and stored on the holder at once, so that later
  // additions find the same list.
  Elist_Id list = Subprograms_For_Type(holder);
  if (!Elists::Present_Elist(list)) {
    list = Elists::New_Element_List();
    Set_Subprograms_For_Type(holder, list);
  }
  return list;
}
// Puts S first on the list of T's base type; Program_Error at RAISE_LINE when a subprogram
// that was there before passes SAME_ROLE.
void Add_Unique_Support(Node_Id t, Node_Id s, Types::Int line, Types::Int raise_line,
                        bool (*same_role)(Node_Id)) {
  Check(Is_Type(t), line);
  Elist_Id list = Support_List_Of(Base_Type_Of(t));
  // The old head is kept so that the loop starts behind the new element and does not compare it
  // with itself. Adding the same subprogram twice is therefore an error, and the new element is
  // already on the list when the error is raised.
  Elists::Elmt_Id before = Elists::First_Elmt_Of(list);
  Elists::Prepend_Element(s, list);
  for (Elists::Elmt_Id m = before; Elists::Present_Elmt(m); m = Elists::Next_Elmt_Of(m))
    if (same_role(Elists::Elmt_Node(m)))
      Standard::Raise_Program_Error("einfo-utils", raise_line);
}
bool Is_Predicate_Function_Entity(Node_Id s) {
  // The kind is tested first, so the predicate flag is read from functions alone.
  return Ekind(s) == E_Function && Is_Predicate_Function(s);
}
} // namespace

Node_Id Invariant_Procedure_Of(Node_Id t) {
  return Find_Support(t, Lines::Invariant_Type,
                      [](Node_Id s) { return Is_Invariant_Procedure(s); });
}
Node_Id Partial_Invariant_Procedure_Of(Node_Id t) {
  return Find_Support(t, Lines::Partial_Invariant_Type,
                      [](Node_Id s) { return Is_Partial_Invariant_Procedure(s); });
}
Node_Id Dic_Procedure_Of(Node_Id t) {
  // The flag alone does not tell the full procedure from the partial one; the end of the name
  // does. The name test also asserts that the subprogram is a function or procedure.
  return Find_Support(t, Lines::Dic_Type,
                      [](Node_Id s) { return Is_Dic_Procedure(s) && !Has_Partial_Dic_Suffix(s); });
}
Node_Id Partial_Dic_Procedure_Of(Node_Id t) {
  return Find_Support(t, Lines::Partial_Dic_Type,
                      [](Node_Id s) { return Has_Partial_Dic_Suffix(s); });
}

void Add_Dic_Procedure(Node_Id t, Node_Id s) {
  Check(Is_Type(t), Lines::Add_Dic_Type);
  // Unlike the invariant procedures, these are added without a test for an earlier one. The newest
  // stands first and is the one a search finds.
  Elists::Prepend_Element(s, Support_List_Of(Base_Type_Of(t)));
}
void Add_Partial_Dic_Procedure(Node_Id t, Node_Id s) {
  // Both kinds go on the same list by the same path; the name of s is what later marks it as
  // partial.
  Add_Dic_Procedure(t, s);
}

void Add_Invariant_Procedure(Node_Id t, Node_Id s) {
  Add_Unique_Support(t, s, Lines::Add_Invariant_Type, Lines::Add_Invariant_Raise,
                     [](Node_Id x) { return Is_Invariant_Procedure(x); });
}
void Add_Partial_Invariant_Procedure(Node_Id t, Node_Id s) {
  Add_Unique_Support(t, s, Lines::Add_Partial_Invariant_Type, Lines::Add_Partial_Invariant_Raise,
                     [](Node_Id x) { return Is_Partial_Invariant_Procedure(x); });
}

Node_Id Predicate_Function_Of(Node_Id t) {
  Check(Is_Type(t), Lines::Predicate_Type);
  // An implicit type made for a subtype declaration answers with the predicate of the declared
  // subtype. The two must share a base type, and d must differ from t, or the call would repeat
  // itself without end.
  Node_Id a = Associated_Node_For_Itype(t);
  if (Nkind(a) == N_Subtype_Declaration) {
    Node_Id d = Defining_Identifier(a);
    if (d != t && Base_Type_Of(d) == Base_Type_Of(t))
      return Predicate_Function_Of(d);
  }
  // Chooses whose list to search: the full view for a private type that has no predicates or no
  // list itself, the predicated parent for an array or record subtype that has one, and otherwise
  // the type itself.
  Node_Id holder = t;
  Entity_Kind k = Ekind(t);
  if (Is_Private_Type(t) &&
      (!Has_Predicates(t) || !Elists::Present_Elist(Subprograms_For_Type(t))) &&
      Present(Full_View(t)))
    holder = Full_View(t);
  else if ((k == E_Array_Subtype || k == E_Record_Subtype || k == E_Record_Subtype_With_Private) &&
           Present(Predicated_Parent(t)))
    holder = Predicated_Parent(t);
  Node_Id f = Find_In(Subprograms_For_Type(holder), Is_Predicate_Function_Entity);
  if (f == Empty)
    return Empty;
  Node_Id decl = Atree::Parent_Of(t);
  // A type that is not declared by a subtype declaration owns the function found.
  if (Nkind(decl) != N_Subtype_Declaration)
    return f;
  // For a subtype the name tells the owner: for even, evenPredicate is its own and is returned,
  // while tPredicate was taken over from t and sends the search on.
  if (Namet::Name_As_String(Chars(f)) == Namet::Name_As_String(Chars(t)) + "Predicate")
    return f;
  // The function belongs to the subtype this one is declared from.
  Node_Id mark = Subtype_Indication(decl);
  // With a constraint the indication wraps the subtype mark; without one it is the mark already.
  if (Nkind(mark) == N_Subtype_Indication)
    mark = Subtype_Mark(mark);
  // The recursion climbs one subtype declaration at a time and ends at a matching name, at a type
  // declared otherwise, or where no function is found.
  return Predicate_Function_Of(Entity_Or_Associated_Node(mark));
}

void Add_Predicate_Function(Node_Id t, Node_Id f) {
  Check(Is_Type(t) && Has_Predicates(t), Lines::Add_Predicate);
  // The list of the type itself is used, not that of its base as for invariants, so a subtype can
  // have its own predicate.
  Elist_Id list = Support_List_Of(t);
  for (Elists::Elmt_Id m = Elists::First_Elmt_Of(list); Elists::Present_Elmt(m);
       m = Elists::Next_Elmt_Of(m)) {
    Node_Id s = Elists::Elmt_Node(m);
    if (Is_Predicate_Function_Entity(s)) {
      // Adding the same function again does nothing; a different one is an error, raised before
      // the list is changed.
      if (s == f)
        return;
      Standard::Raise_Program_Error("einfo-utils", Lines::Add_Predicate_Raise);
    }
  }
  Elists::Prepend_Element(f, list);
}

// --- Numeric model values

namespace {
void Require_Float(Node_Id e, Types::Int line) {
  // The range test comes first, so an id that is no node fails with this function's message.
  // E_Void is let through along with the two floating-point kinds.
  bool ok = Is_Node_Id(e) && ((Is_Void_Or_Type_Entity(e) && Ekind(e) == E_Void) ||
                              (Is_Real_Type_Entity(e) && (Ekind(e) == E_Floating_Point_Type ||
                                                          Ekind(e) == E_Floating_Point_Subtype)));
  if (!ok) [[unlikely]]
    Ada::Assertions::Raise_Assert_Failure("failed precondition from einfo-utils:" +
                                          std::to_string(line));
}
struct Format {
  Types::Int Mantissa, Emax;
};
// The target's format for the digits of E's base type; zeros for digits it has none for.
Format Format_Of(Node_Id e) {
  // The digits are read before the type is checked, so a failure in reading them is reported
  // first.
  Types::Int d = Uintp::Uint_To_Int(Digits_Value(Base_Type_Of(e)));
  Require_Float(e, Lines::Float_Precondition);
  // The usual binary formats, by decimal digits: up to 6 single, up to 15 double, up to 18
  // extended and up to 33 quadruple precision. A type with 15 digits thus gets a mantissa of 53
  // bits and a largest exponent of 1024.
  if (d >= 1 && d <= 6)
    return {24, 128};
  if (d >= 7 && d <= 15)
    return {53, 1024};
  if (d >= 16 && d <= 18)
    return {64, 16384};
  if (d >= 19 && d <= 33)
    return {113, 16384};
  return {0, 0};
}
Uint Or_No_Uint(Types::Int v) {
  // Digits outside 1 to 33 produce the zeros above, which become "no value" here instead of a
  // mantissa or exponent of 0.
  return v == 0 ? Uintp::No_Uint : Uintp::Uint_From_Int(v);
}
Ureal Two_To(Uint power) {
  return Urealp::Ureal_Expon(Urealp::Get_Constant_Two(), power);
}
} // namespace

void Require_Float_Or_Void_Entity(Node_Id e) {
  Require_Float(e, Lines::Float_Precondition);
}
void Require_Float_Or_Void_Entity_Second(Node_Id e) {
  Require_Float(e, Lines::Float_Precondition_Second);
}

Uint Float_Machine_Radix(Node_Id e) {
  // The radix is 2 for each format above, so the entity is checked but its digits are not read.
  Require_Float(e, Lines::Float_Precondition);
  return Uintp::Uint_From_Int(2);
}
Uint Float_Machine_Mantissa(Node_Id e) {
  return Or_No_Uint(Format_Of(e).Mantissa);
}
Uint Float_Model_Mantissa(Node_Id e) {
  return Float_Machine_Mantissa(e);
}
Uint Float_Machine_Emax(Node_Id e) {
  return Or_No_Uint(Format_Of(e).Emax);
}
Uint Float_Safe_Emax(Node_Id e) {
  return Float_Machine_Emax(e);
}
Uint Float_Machine_Emin(Node_Id e) {
  // In all these formats the smallest exponent is 3 minus the largest: 3 - 128 = -125 for single
  // and 3 - 1024 = -1021 for double precision.
  return Uintp::Uint_Sub(Uintp::Uint_From_Int(3), Float_Machine_Emax(e));
}
Uint Float_Model_Emin(Node_Id e) {
  return Float_Machine_Emin(e);
}
Ureal Float_Model_Epsilon(Node_Id e) {
  // Two to the power 1 - mantissa, so 2 to the -23 for a mantissa of 24 bits.
  return Two_To(Uintp::Uint_Sub(Uintp::Uint_From_Int(1), Float_Machine_Mantissa(e)));
}
Ureal Float_Model_Small(Node_Id e) {
  // For single precision the smallest exponent is -125, which gives 2 to the -126.
  return Two_To(Uintp::Uint_Sub(Float_Model_Emin(e), Uintp::Uint_From_Int(1)));
}
Ureal Float_Safe_Last(Node_Id e) {
  Format f = Format_Of(e);
  Uint m = Or_No_Uint(f.Mantissa), x = Or_No_Uint(f.Emax);
  // The largest value is (2**m - 1) * 2**(x - m), all mantissa bits set. It is written in base 16,
  // so the exponent is split into a multiple of four and a rest that goes into the numerator. For
  // double precision 1024 - 53 = 971 = 4 * 242 + 3, so the numerator is (2**53 - 1) * 8 and the
  // power of 16 is 242.
  Uint s = Uintp::Uint_Sub(Uintp::Uint_Expon(Uintp::Uint_From_Int(2), m), Uintp::Uint_From_Int(1));
  Uint exp = Uintp::Uint_Sub(x, m);
  Uint n = Uintp::Uint_Mul(
      s, Uintp::Uint_Expon(Uintp::Uint_From_Int(2), Uintp::Uint_Mod(exp, Uintp::Uint_From_Int(4))));
  Uint quarter = Uintp::Uint_Div(exp, Uintp::Uint_From_Int(4));
  // The second component is the exponent of a denominator, so it is negated to multiply by the
  // power of 16.
  return Urealp::Ureal_From_Components(n, Uintp::Uint_Negate(quarter), 16, false);
}
Ureal Float_Safe_First(Node_Id e) {
  // The range is symmetric, so the first value is the last with its sign changed.
  return Urealp::Ureal_Negate(Float_Safe_Last(e));
}

Uint Aft_Value_Of(Node_Id e) {
  Ureal v = Delta_Value(e);
  // A delta never set (stored 0, a new fixed-point type) or not positive would never reach
  // 1/10 by multiplying.
  Types::Int raw = static_cast<Types::Int>(v);
  Check(raw >= Urealp::Ureal_First_Entry && raw <= Urealp::Ureals.Last() &&
            Urealp::Is_Positive_Real(v),
        Lines::Aft_Delta);
  Types::Int a = 1;
  Ureal tenth = Urealp::Get_Constant_B();
  // Counts the decimal digits needed after the point, at least one. A delta of 0.01 is below 1/10,
  // becomes 0.1 after one round and gives 2; a delta of 0.5 skips the loop and gives 1. The
  // arithmetic is on exact reals, so reaching 1/10 exactly ends the loop.
  while (Urealp::Ureal_Lt(v, tenth)) {
    v = Urealp::Ureal_Mul(v, Urealp::Get_Constant_A());
    ++a;
  }
  return Uintp::Uint_From_Int(a);
}

} // namespace Einfo::Utils
