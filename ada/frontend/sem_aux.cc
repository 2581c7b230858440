// Unit Sem_Aux: the queries on entities and declarations, and Obsolescent_Warnings.
#include "ada/frontend/sem_aux.h"

#include "ada/frontend/namet.h"
#include "ada/frontend/snames.h"
#include "ada/frontend/tree/atree.h"
#include "ada/frontend/tree/einfo_chains.h"
#include "ada/frontend/tree/einfo_queries.h"
#include "ada/frontend/tree/einfo_utils.h"
#include "ada/frontend/tree/nlists.h"
#include "ada/frontend/tree/sinfo_utils.h"
#include "ada/frontend/uintp.h"
#include "ada/rtl/exceptions.h"

#include <string>

namespace Sem_Aux {

using namespace Sinfo::Nodes;
using namespace Einfo::Entities;
using namespace Einfo::Utils;
using Atree::Original_Node;
using Atree::Parent_Of;
using Types::Empty;

namespace {
inline bool Present(Node_Id n) {
  return Atree::Present_Node(n);
}
} // namespace

Obsolescent_Warnings_Table Obsolescent_Warnings{"Obsolescent_Warnings", "table.adb",
                                                "sem_aux.ads:56"};

namespace {

// The message is built only on failure: Check(false, 148) raises an assertion failure with the
// text "sem_aux.adb:148". The number is part of that text and does not follow the lines of this
// code.
void Check(bool ok, Int line) {
  if (!ok) [[unlikely]]
    Ada::Assertions::Raise_Assert_Failure("sem_aux.adb:" + std::to_string(line));
}

Node_Id Standard_Entity() {
  return Stand::Predefined_Entity_Table[Stand::S_Standard];
}

Node_Id Entity(Node_Id n) {
  return Entity_Or_Associated_Node(n);
}

// The node that names entity X: its parent, or the parent of a defining program unit name.
Node_Id Unit_Name_Node(Node_Id x) {
  Node_Id p = Parent_Of(x);
  // For a child unit such as P.Q the entity Q hangs below a defining program unit name, so one
  // more step up is needed to reach the same specification or body node that a simple name has as
  // its parent.
  if (Nkind(p) == N_Defining_Program_Unit_Name)
    p = Parent_Of(p);
  return p;
}

bool Is_Derived_From_Definition(Node_Id decl) {
  return Nkind(decl) == N_Full_Type_Declaration &&
         Nkind(Type_Definition(decl)) == N_Derived_Type_Definition;
}

// The walk from S outwards to the first dynamic scope; Standard when there is none.
Node_Id Dynamic_Scope_From(Node_Id s) {
  for (;;) {
    // Running out of scopes counts as reaching Standard, so callers get an entity and never Empty.
    if (!Present(s) || s == Standard_Entity())
      return Standard_Entity();
    if (Is_Dynamic_Scope_Entity(s))
      return s;
    // A private type may hide a full view that is a dynamic scope. The private entity itself is
    // returned then, not its full view.
    if (Is_Private_Type(s) && Present(Full_View(s)) && Is_Dynamic_Scope_Entity(Full_View(s)))
      return s;
    s = Scope(s);
  }
}

// Whether R is derived from a generic formal type; then RESULT is whether that formal is
// immutably limited, declared in a generic package, and R lies outside a package body.
bool Limited_Generic_Derivation(Node_Id r, bool& result) {
  // There are two answers here: the return value says whether the case applies, and RESULT is
  // written only when it does. Type_Is_Derived comes first because it also ensures that Etype(r)
  // is present.
  if (!Type_Is_Derived(r) || !Is_Generic_Type(Etype(r)))
    return false;
  Node_Id formal = Etype(r);
  result = Type_Is_Immutably_Limited(formal) && Ekind(Scope(formal)) == E_Generic_Package &&
           !In_Package_Body(Scope(r));
  return true;
}

// The view the limitedness tests look at: the full non-limited view of E's base type.
Node_Id Limitedness_View(Node_Id e) {
  Node_Id b = Base_Type_Of(e);
  // Going to the base type first gives all subtypes of a type the same answer; the second step
  // replaces an incomplete view by the full one when that is known.
  return Has_Full_Nonlimited_View(b) ? Get_Full_View_Of(Non_Limited_View(b)) : b;
}

bool Is_Formal_Limited_Private(Node_Id r) {
  return Ekind(r) == E_Limited_Private_Type && Nkind(Parent_Of(r)) == N_Formal_Type_Declaration;
}

// One item of the representation-item search: whether N answers NAM for E.
bool Matches_Pragma(Node_Id n, Name_Id nam) {
  if (Nkind(n) != N_Pragma)
    return false;
  if (Sinfo::Utils::Pragma_Name_Of(n) == nam)
    return true;
  Name_Id mapped = Sinfo::Utils::Mapped_Pragma_Name(n);
  return (nam == Snames::Name_Priority && mapped == Snames::Name_Interrupt_Priority) ||
         (nam == Snames::Name_Interrupt_Priority && mapped == Snames::Name_Priority);
}
bool Matches_Clause(Node_Id n, Name_Id nam) {
  Name_Id name;
  if (Nkind(n) == N_Attribute_Definition_Clause)
    name = Chars(n);
  else if (Nkind(n) == N_Aspect_Specification)
    name = Chars(Identifier(n));
  else
    return false;
  return name == nam || (nam == Snames::Name_Priority && name == Snames::Name_Interrupt_Priority);
}

// A rewritten item stands for its original node.
Node_Id Item_Itself(Node_Id n) {
  // An item rewritten as a null statement is still linked into the chain through its original
  // node, so a walk has to go on from there.
  return Nkind(n) == N_Null_Statement ? Original_Node(n) : n;
}

Node_Id Pragma_Or_Empty(Node_Id n) {
  return Nkind(n) == N_Pragma ? n : Empty;
}

// Whichever of N1 and N2 comes first in E's chain.
Node_Id First_Of(Node_Id e, Node_Id n1, Node_Id n2) {
  if (!Present(n1))
    return n2;
  if (!Present(n2))
    return n1;
  // With both candidates present, only their place in the chain decides, not the order of the
  // arguments. N is replaced by its original node before the comparison, and the link to the next
  // item is then read from that node. If neither candidate is met, the result is Empty.
  for (Node_Id n = First_Rep_Item(e); Present(n); n = Next_Rep_Item(n)) {
    n = Item_Itself(n);
    if (n == n1)
      return n1;
    if (n == n2)
      return n2;
  }
  return Empty;
}

} // namespace

// --- Scopes

Node_Id Outer_Dynamic_Scope(Node_Id e) {
  if (e == Standard_Entity())
    return e;
  // The search starts at the enclosing scope even when E is a dynamic scope itself;
  // Closest_Dynamic_Scope differs in accepting E.
  return Dynamic_Scope_From(Scope(e));
}

Node_Id Closest_Dynamic_Scope(Node_Id e) {
  if (Is_Dynamic_Scope_Entity(e) || e == Standard_Entity())
    return e;
  return Dynamic_Scope_From(Scope(e));
}

bool Inside_Generic_Body(Node_Id id) {
  // The walk includes ID itself. A generic package counts only while its In_Package_Body flag is
  // set, so the same entity can give false during the specification and true during the body.
  for (Node_Id s = id; Present(s) && s != Standard_Entity(); s = Scope(s)) {
    if (Ekind(s) == E_Generic_Package && In_Package_Body(s))
      return true;
    if (Is_Subprogram(s) && Nkind(Unit_Declaration_Of(s)) == N_Generic_Subprogram_Declaration)
      return true;
  }
  return false;
}

// --- Types and subtypes

Node_Id Parent_Subtype_Of(Node_Id t) {
  if (Is_First_Subtype(t) || Is_Base_Type(t))
    return Empty;
  Node_Id d = Declaration_Node(t);
  // A subtype without its own subtype declaration, such as an implicit one, has no indication to
  // read and gives Empty.
  if (Nkind(d) != N_Subtype_Declaration)
    return Empty;
  Node_Id i = Subtype_Indication(d);
  return Nkind(i) == N_Subtype_Indication ? Entity(Subtype_Mark(i)) : Entity(i);
}

Node_Id Usable_View_Of(Node_Id t) {
  return Has_Full_Nonlimited_View(t) ? Get_Full_View_Of(Non_Limited_View(t)) : t;
}

Node_Id Unsigned_Type_For(Node_Id t) {
  Check(Is_Signed_Integer_Kind_Entity(t), 148);
  Uintp::Uint size = Esize(Base_Type_Of(t));
  auto entity = [](Stand::Standard_Entity_Type s) { return Stand::Predefined_Entity_Table[s]; };
  // The sizes compared, in order, each with the unsigned type it selects.
  const Node_Id sized[Stand::Unsigned_Type_Count] = {
      entity(Stand::S_Short_Short_Integer), entity(Stand::S_Short_Integer),
      Stand::Standard_Unsigned_Types[2],    entity(Stand::S_Long_Integer),
      entity(Stand::S_Long_Long_Integer),   entity(Stand::S_Long_Long_Long_Integer)};
  // The first equal size wins. If S_Long_Integer and S_Long_Long_Integer are both 64 bits wide, a
  // 64-bit type stops at i = 3 and index 4 is not reached. Absent entries are skipped before their
  // size is read, and a size that matches nothing raises Program_Error.
  for (int i = 0; i < Stand::Unsigned_Type_Count; ++i)
    if (Present(sized[i]) && Uintp::Uint_Eq(size, Esize(sized[i])))
      return Stand::Standard_Unsigned_Types[i];
  Ada::Exceptions::Raise_Exception_At(Standard::Program_Error, "sem_aux.adb", 164,
                                      "explicit raise");
}

Node_Id First_Subtype_Of(Node_Id t) {
  Node_Id b = Base_Type_Of(t);
  Node_Id f = Freeze_Node(b);
  // The freeze node may have been rewritten as a null statement; the link is then found on the
  // original node.
  if (Nkind(f) == N_Null_Statement)
    f = Original_Node(f);
  if (Present(f)) {
    // Only a freeze-entity node holds the link.
    Node_Id link = Nkind(f) == N_Freeze_Entity ? First_Subtype_Link(f) : Empty;
    // A freeze node without a link means that the base type is its own first subtype.
    return Present(link) ? link : b;
  }
  static constexpr Stand::Standard_Entity_Type integers[] = {
      Stand::S_Integer,       Stand::S_Long_Integer,      Stand::S_Short_Short_Integer,
      Stand::S_Short_Integer, Stand::S_Long_Long_Integer, Stand::S_Long_Long_Long_Integer};
  // Without a freeze node, the predefined integer types are recognised by their base: if b is the
  // base type of S_Integer, the answer is the S_Integer entity, not b.
  for (Stand::Standard_Entity_Type s : integers) {
    Node_Id standard = Stand::Predefined_Entity_Table[s];
    if (Present(standard) && b == Base_Type_Of(standard))
      return standard;
  }
  if (Is_Generic_Type(t)) {
    // A generic formal type is found through its declaration. When the base type has no parent in
    // the tree, the node associated with the implicit type stands in for it.
    Node_Id d = Present(Parent_Of(b)) ? Parent_Of(b) : Associated_Node_For_Itype(b);
    if (Present(d))
      return Defining_Identifier(d);
  }
  return b;
}

namespace {
// The first entity of T after a leading tag; "sem_aux.adb:LINE" when T has no discriminants.
Node_Id First_After_Tag(Node_Id t, Int line) {
  Check(Has_Discriminants(t) || Has_Unknown_Discriminants(t), line);
  Node_Id d = First_Entity(t);
  // The tag of a tagged type can come before the discriminants in the entity chain, so it is
  // stepped over to let callers start at the first discriminant.
  if (Present(d) && Chars(d) == Snames::Name_uTag)
    d = Next_Entity(d);
  return d;
}
} // namespace

Node_Id Leading_Discriminant(Node_Id t) {
  Node_Id d = First_After_Tag(t, 223);
  // Completely hidden discriminants are passed over here, whereas Leading_Stored_Discriminant
  // prefers them. A type with only unknown discriminants passes the check above and ends with
  // Empty.
  for (; Present(d); d = Next_Entity(d))
    if (Ekind(d) == E_Discriminant && !Is_Completely_Hidden(d))
      return d;
  return Empty;
}

Node_Id Leading_Stored_Discriminant(Node_Id t) {
  Node_Id d = First_After_Tag(t, 305);
  Check(Present(d) && Ekind(d) == E_Discriminant, 278);
  // One hidden discriminant anywhere in the chain moves D to the first hidden one. With D1 visible
  // and D2 hidden the result is D2; with D1 and D2 both visible the loop finds nothing and D stays
  // at D1.
  for (Node_Id s = d; Present(s); s = Next_Entity(s)) {
    if (!Is_Itype(s) && Ekind(s) == E_Discriminant && Is_Completely_Hidden(s)) {
      while (Present(d) && !(Ekind(d) == E_Discriminant && Is_Completely_Hidden(d)))
        d = Next_Entity(d);
      break;
    }
  }
  Check(Present(d) && Ekind(d) == E_Discriminant, 322);
  return d;
}

Int Discriminant_Count(Node_Id t) {
  Int count = 0;
  for (Node_Id d = Leading_Discriminant(t); Present(d); d = Next_Discriminant_Entity(d))
    ++count;
  return count;
}

Node_Id Leading_Tag_Component(Node_Id t) {
  Check(Is_Tagged_Type(t) || Is_Class_Wide_Equivalent_Type(t), 407);
  Node_Id c = t;
  if (Is_Class_Wide_Type(c))
    c = Root_Type_Of(c);
  // The tag is an entity of the full type, so a private type is looked through first. If its
  // underlying type is not known yet, the result is Empty and not an error.
  if (Is_Private_Type(c)) {
    c = Underlying_Type_Of(c);
    if (!Present(c))
      return Empty;
  }
  for (Node_Id n = First_Entity(c); Present(n); n = Next_Entity(n))
    if (Is_Tag(n))
      return n;
  return Empty;
}

Node_Id Following_Tag_Component(Node_Id c) {
  Check(Is_Tag(c), 1336);
  for (Node_Id n = Next_Entity(c); Present(n); n = Next_Entity(n))
    if (Is_Tag(n)) {
      // Only the first tag of a type may bear the name Name_uTag; meeting it again later in the
      // chain is an internal error.
      Check(Chars(n) != Snames::Name_uTag, 1343);
      return n;
    }
  return Empty;
}

bool Has_Variants(Node_Id t) {
  // The record definition hangs on the declaration of the first subtype, so any subtype is brought
  // there. A derived type has no record definition of its own at that place and gives false.
  Node_Id u = First_Subtype_Of(t);
  if (!Has_Discriminants(u))
    return false;
  Node_Id d = Declaration_Node(u);
  if (Nkind(d) != N_Full_Type_Declaration || Nkind(Type_Definition(d)) != N_Record_Definition)
    return false;
  Node_Id list = Component_List(Type_Definition(d));
  return Nkind(list) == N_Component_List && Present(Variant_Part(list));
}

bool Init_Is_Suppressed(Node_Id t) {
  return Suppress_Initialization(t) || Suppress_Initialization(Base_Type_Of(t));
}

bool Passed_By_Copy(Node_Id t) {
  if (Is_Elementary_Kind_Entity(t))
    return true;
  if (Is_Private_Type(t)) {
    Node_Id u = Underlying_Type_Of(t);
    return Present(u) && Is_Elementary_Kind_Entity(u);
  }
  return false;
}

bool Passed_By_Reference(Node_Id e) {
  for (;;) {
    Node_Id b = Base_Type_Of(e);
    // Private and incomplete types are replaced by their fuller view and the tests start again.
    // Without such a view, a private type gives false, while an incomplete type is decided by
    // whether it is tagged.
    if (Is_Private_Type(b)) {
      e = Underlying_Type_Of(b);
      if (!Present(e))
        return false;
      continue;
    }
    if (Is_Incomplete_Kind_Entity(b)) {
      e = Full_View(b);
      if (!Present(e))
        return Is_Tagged_Type(b);
      continue;
    }
    if (Is_Concurrent_Type(b))
      return true;
    if (Is_Record_Kind_Entity(b)) {
      if (Is_Controlled_Type_Entity(b) || Is_Limited_Record(b) || Is_Tagged_Type(b) ||
          Is_Volatile_Entity(b))
        return true;
      // One component is enough to make the record go by reference: a type that itself goes by
      // reference, a volatile type or a volatile component. The call recurses, so nested records
      // and arrays are covered as well.
      for (Node_Id c = First_Component_Entity(b); Present(c); c = Next_Component_Entity(c))
        if (Passed_By_Reference(Etype(c)) || Is_Volatile_Entity(Etype(c)) || Is_Volatile_Entity(c))
          return true;
      return false;
    }
    if (Is_Array_Type(b))
      return Is_Volatile_Entity(b) || Passed_By_Reference(Component_Type(b)) ||
             Is_Volatile_Entity(Component_Type(b)) || Has_Volatile_Components(b);
    return false;
  }
}

bool Subtype_Is_Definite(Node_Id t) {
  Check(Is_Type(t), 924);
  // This test must precede the switch: a constrained array subtype is definite although its kind
  // is listed there as indefinite.
  if (Is_Constrained(t))
    return true;
  switch (Ekind(t)) {
  case E_Array_Type:
  case E_Array_Subtype:
  case E_String_Literal_Subtype:
  case E_Class_Wide_Type:
  case E_Class_Wide_Subtype:
    return false;
  default:
    break;
  }
  if (Has_Unknown_Discriminants(t))
    return false;
  // Ada requires defaults for all discriminants of a type or for none, so looking at the first one
  // is enough.
  if (Has_Discriminants(t))
    return Present(Discriminant_Default_Value(Leading_Discriminant(t)));
  return true;
}

bool Type_Is_Derived(Node_Id e) {
  if (!Is_Type(e) || !Present(Etype(e)))
    return false;
  Node_Id root = Root_Type_Of(e);
  if (Base_Type_Of(e) == root || Is_Class_Wide_Type(e) || Ekind(e) == E_Subprogram_Type)
    return false;
  // For numeric types, a base type that differs from the root does not prove derivation, so the
  // declaration of the first subtype must really hold a derived type definition.
  if (!Is_Numeric_Kind_Entity(root))
    return true;
  return Is_Derived_From_Definition(Parent_Of(First_Subtype_Of(e)));
}

bool Type_Is_Immutably_Limited(Node_Id e) {
  for (;;) {
    if (!Is_Type(e))
      return false;
    Node_Id b = Base_Type_Of(e);
    Node_Id r = Root_Type_Of(b);
    if (Ekind(b) == E_Limited_Private_Type || Is_Limited_Composite(b) || Is_Concurrent_Type(b))
      return true;
    if (Is_Limited_Record(e) && !Is_Interface(e))
      return true;
    // A type with a posted error is not examined further; this stops before the root type and the
    // components are consulted.
    if (Error_Posted(e))
      return false;
    if (Is_Record_Kind_Entity(b)) {
      if (Is_Limited_Interface(e))
        return true;
      if (Is_Limited_Record(r)) {
        // A limited root that is an interface counts only if it is a protected, synchronized or
        // task interface; any other limited root record settles the matter at once.
        if (Is_Interface(r))
          return Is_Protected_Interface_Type(r) || Is_Synchronized_Interface_Type(r) ||
                 Is_Task_Interface_Type(r);
        return true;
      }
      // A class-wide type is judged by its root, and an array further down by its component type.
      // Both restart the loop, while record components need a recursive call each.
      if (Is_Class_Wide_Type(b)) {
        e = r;
        continue;
      }
      for (Node_Id c = First_Component_Entity(b); Present(c); c = Next_Component_Entity(c))
        if (Type_Is_Immutably_Limited(Etype(c)))
          return true;
      return false;
    }
    if (Is_Array_Type(b)) {
      e = Component_Type(b);
      continue;
    }
    return false;
  }
}

bool View_Is_Limited(Node_Id e) {
  Node_Id r = Limitedness_View(e);
  if (Is_Limited_Record(r))
    return true;
  // For a limited private formal the answer depends on the In_Package_Body flag of its scope at
  // the time of the call, so it should not be kept from one phase of analysis to another.
  if (Is_Formal_Limited_Private(r))
    return !In_Package_Body(Scope(r));
  if (!Is_Private_Type(r))
    return Is_Concurrent_Type(r);
  // The explicit word "limited" is read from the declaration of E as passed, not from the view R.
  Node_Id p = Parent_Of(e);
  if (Nkind(p) == N_Full_Type_Declaration) {
    Node_Id def = Type_Definition(p);
    if ((Nkind(def) == N_Record_Definition || Nkind(def) == N_Derived_Type_Definition) &&
        Limited_Present(def))
      return true;
  }
  bool result = false;
  // RESULT is read only after the call has returned true. The underlying type is not consulted
  // here, which is the difference from Type_Is_Limited.
  return Limited_Generic_Derivation(r, result) && result;
}

bool Type_Is_Limited(Node_Id e) {
  for (;;) {
    Node_Id r = Limitedness_View(e);
    if (Is_Limited_Record(r))
      return true;
    if (Is_Formal_Limited_Private(r))
      return !In_Package_Body(Scope(r));
    if (!Is_Private_Type(r)) {
      if (Is_Concurrent_Type(r))
        return true;
      if (Is_Record_Kind_Entity(r)) {
        if (Is_Class_Wide_Type(r)) {
          e = Root_Type_Of(r);
          continue;
        }
        // Components of an interface type are left out, so they alone do not make the record
        // limited.
        for (Node_Id c = First_Component_Entity(r); Present(c); c = Next_Component_Entity(c))
          if (!Is_Interface(Etype(c)) && Type_Is_Limited(Etype(c)))
            return true;
        return false;
      }
      if (Is_Array_Type(r)) {
        e = Component_Type(r);
        continue;
      }
      return false;
    }
    bool result = false;
    // If the generic case applies, its answer is final, even when it is false. Otherwise the
    // private type is opened and its underlying type goes through the loop.
    if (Limited_Generic_Derivation(r, result))
      return result;
    e = Underlying_Type_Of(r);
    if (!Present(e))
      return false;
  }
}

Node_Id Closest_Ancestor_Type(Node_Id t) {
  for (;;) {
    // The original node is used because a declaration may have been rewritten during expansion,
    // losing the form that shows the ancestor.
    Node_Id d = Original_Node(Declaration_Node(t));
    if (Nkind(d) == N_Subtype_Declaration) {
      Node_Id i = Subtype_Indication(d);
      return Nkind(i) == N_Subtype_Indication ? Entity(Subtype_Mark(i)) : Entity(i);
    }
    if (Is_Derived_From_Definition(d)) {
      Node_Id i = Subtype_Indication(Type_Definition(d));
      // In "new T" the indication is the name T itself; in "new T (1 .. 5)" it is a node with a
      // constraint, and T is its subtype mark.
      if (!Is_Entity_Name_Node(i))
        i = Subtype_Mark(i);
      return Entity(i);
    }
    if (Nkind(d) == N_Full_Type_Declaration) {
      Node_Id id = Defining_Identifier(d);
      if (Is_Concurrent_Type(id) || Is_Concurrent_Record_Type(id)) {
        // A task or protected type has no parent type, so the first interface in its list serves
        // as the ancestor. With an empty list the search goes on below.
        Nlists::List_Id list = Interface_List(Type_Definition(d));
        if (Nlists::List_Has_Nodes(list))
          return Entity(Nlists::First_Of_List(list));
      }
    }
    // The partial view of a private extension may not show the derivation, so the full view is
    // tried in the same way.
    if (Type_Is_Derived(t) && Is_Private_Type(t) && Present(Full_View(t))) {
      t = Full_View(t);
      continue;
    }
    return Empty;
  }
}

bool Object_Type_Constrained_By_Partial_View(Node_Id typ, Node_Id scop) {
  if (Has_Constrained_Partial_View(typ))
    return true;
  Node_Id b = Base_Type_Of(typ);
  // Inside a generic body a formal type with discriminants is treated as if its partial view were
  // constrained, provided it is private or derived and is neither tagged nor an unconstrained
  // array.
  return Inside_Generic_Body(scop) && Is_Generic_Type(b) &&
         (Is_Private_Type(b) || Type_Is_Derived(b)) && !Is_Tagged_Type(typ) &&
         !(Is_Array_Type(typ) && !Is_Constrained(typ)) && Has_Discriminants(typ);
}

Name_Id Distinct_Component_Name(Node_Id c) {
  Node_Id t = Underlying_Type_Of(Base_Type_Of(Scope(c)));
  if (!(Present(t) && Ekind(t) == E_Record_Type && Is_Tagged_Type(t) && Has_Private_Ancestor(t)))
    return Chars(c);
  Int count = 1;
  for (;;) {
    Node_Id p = Underlying_Type_Of(Base_Type_Of(t));
    // A type declared otherwise than by a full declaration has no derivation to follow.
    if (!Present(p) || !Is_Derived_From_Definition(Parent_Of(p)))
      break;
    // Each pass moves to the parent type and adds at most one for a component of the same name
    // there. A component X that also occurs in one ancestor gives count 2 and the name "X__2"; in
    // two ancestors it gives "X__3". With no homonym the plain name is kept.
    t = Underlying_Type_Of(Base_Type_Of(Etype(t)));
    for (Node_Id k = First_Component_Or_Discriminant_Entity(t); Present(k);
         k = Next_Component_Or_Discriminant_Entity(k))
      if (Chars(k) == Chars(c)) {
        ++count;
        break;
      }
  }
  if (count == 1)
    return Chars(c);
  Namet::Bounded_String<4096> buffer;
  Namet::Append_Name(buffer, Chars(c));
  Namet::Append_String(buffer, "__");
  Namet::Append_Nat(buffer, count);
  return Namet::Lookup_Or_Enter_Name(buffer);
}

// --- Representation items

Node_Id Find_Rep_Item(Node_Id e, Name_Id nam, bool check_parents) {
  for (Node_Id n = First_Rep_Item(e); Present(n); n = Next_Rep_Item(n)) {
    if (Matches_Pragma(n, nam)) {
      if (check_parents)
        return n;
      Node_Id ancestor = Closest_Ancestor_Type(e);
      if (!Present(ancestor) || !Is_In_Rep_Item_Chain(ancestor, n))
        return n;
    } else if (Matches_Clause(n, nam)) {
      // A clause or aspect names its entity, so comparing that with E is enough to tell an own
      // item from an inherited one.
      if (check_parents || Entity(n) == e)
        return n;
    } else {
      // The original node is not tested for a match; it only supplies the link to the next item.
      n = Item_Itself(n);
    }
  }
  return Empty;
}

Node_Id Find_Rep_Item(Node_Id e, Name_Id nam1, Name_Id nam2, bool check_parents) {
  return First_Of(e, Find_Rep_Item(e, nam1, check_parents), Find_Rep_Item(e, nam2, check_parents));
}

Node_Id Find_Rep_Pragma(Node_Id e, Name_Id nam, bool check_parents) {
  return Pragma_Or_Empty(Find_Rep_Item(e, nam, check_parents));
}

Node_Id Find_Rep_Pragma(Node_Id e, Name_Id nam1, Name_Id nam2, bool check_parents) {
  return First_Of(e, Pragma_Or_Empty(Find_Rep_Item(e, nam1, check_parents)),
                  Pragma_Or_Empty(Find_Rep_Item(e, nam2, check_parents)));
}

bool Rep_Item_Present(Node_Id e, Name_Id nam, bool check_parents) {
  return Present(Find_Rep_Item(e, nam, check_parents));
}
bool Rep_Item_Present(Node_Id e, Name_Id nam1, Name_Id nam2, bool check_parents) {
  return Present(Find_Rep_Item(e, nam1, nam2, check_parents));
}
bool Rep_Pragma_Present(Node_Id e, Name_Id nam, bool check_parents) {
  return Present(Find_Rep_Pragma(e, nam, check_parents));
}
bool Rep_Pragma_Present(Node_Id e, Name_Id nam1, Name_Id nam2, bool check_parents) {
  return Present(Find_Rep_Pragma(e, nam1, nam2, check_parents));
}

bool Has_External_Tag_Clause(Node_Id t) {
  Check(Is_Tagged_Type(t), 658);
  // Inherited items are excluded, so a clause given for the parent type does not count for T.
  return Present(Find_Rep_Item(t, Snames::Name_External_Tag, false));
}

// --- Declarations and bodies

Node_Id Constant_Value_Of(Node_Id e) {
  Node_Id d = Declaration_Node(e);
  if (!Present(d))
    return Empty;
  // A renaming keeps its object in another field than Expression, so it is handled first. A
  // component is excluded next, because its expression is a default and not a constant value.
  if (Nkind(d) == N_Object_Renaming_Declaration)
    return Renaming_Target_Object_Of(e);
  if (Nkind(d) == N_Component_Declaration)
    return Empty;
  if (Present(Expression(d)))
    return Expression(d);
  // A deferred constant has no expression of its own; the value is taken from the declaration of
  // its full view, which may itself be a renaming.
  if (Ekind(e) == E_Constant && Present(Full_View(e))) {
    Node_Id full = Parent_Of(Full_View(e));
    return Nkind(full) == N_Object_Renaming_Declaration ? Name(full) : Expression(full);
  }
  return Empty;
}

Node_Id Called_Entity_Of(Node_Id call) {
  Node_Id nm = Name(call);
  switch (Nkind(nm)) {
  case N_Explicit_Dereference: {
    // A call through an access value names no subprogram, so the result is the subprogram type,
    // which still carries the profile.
    Node_Id t = Etype(nm);
    Check(Ekind(t) == E_Subprogram_Type, 455);
    return t;
  }
  case N_Selected_Component:
    return Entity(Selector_Name(nm));
  case N_Indexed_Component:
    // In a call to a member of an entry family, the index surrounds the selected component, so the
    // entry name is one level deeper.
    return Entity(Selector_Name(Prefix(nm)));
  default:
    return Entity(nm);
  }
}

bool Is_Body_Node(Node_Id n) {
  switch (Nkind(n)) {
  case N_Package_Body_Stub:
  case N_Protected_Body_Stub:
  case N_Subprogram_Body_Stub:
  case N_Task_Body_Stub:
  case N_Package_Body:
  case N_Subprogram_Body:
  case N_Protected_Body:
  case N_Task_Body:
  case N_Entry_Body:
    return true;
  default:
    return false;
  }
}

bool Is_Formal_Of_Generic(Node_Id e) {
  if (!Present(e))
    return false;
  Node_Kind k = Nkind(Original_Node(Parent_Of(e)));
  if (k == N_Formal_Object_Declaration || k == N_Formal_Type_Declaration || Is_Formal_Subprogram(e))
    return true;
  // The parent of a package entity is its specification, not the formal declaration, so packages
  // are tested at the enclosing unit declaration.
  if (Ekind(e) == E_Package)
    return Nkind(Original_Node(Unit_Declaration_Of(e))) == N_Formal_Package_Declaration;
  return false;
}

Node_Id Package_Specification_Node(Node_Id e) {
  Check(Is_Package_Or_Generic_Package(e), 1434);
  Node_Id n = Unit_Name_Node(e);
  Check(Nkind(n) == N_Package_Specification, 1442);
  return n;
}

Node_Id Package_Spec_Node(Node_Id e) {
  return Parent_Of(Package_Specification_Node(e));
}

Node_Id Package_Body_Node(Node_Id e) {
  Node_Id b = Corresponding_Body(Package_Spec_Node(e));
  if (!Present(b))
    return Empty;
  // Corresponding_Body gives the defining entity of the body, from which the body node is reached
  // by going up.
  Node_Id n = Unit_Name_Node(b);
  Check(Nkind(n) == N_Package_Body, 1409);
  return n;
}

Node_Id Subprogram_Specification_Node(Node_Id e) {
  // An inherited subprogram has no specification of its own, so its aliases are followed until one
  // has. The chain must end at a function or procedure specification; running out of aliases fails
  // the check.
  for (Node_Id s = e;;) {
    Node_Id n = Unit_Name_Node(s);
    if (Nkind(n) == N_Function_Specification || Nkind(n) == N_Procedure_Specification)
      return n;
    s = Subprogram_Alias_Of(s);
    Check(Present(s), 1533);
  }
}

Node_Id Subprogram_Spec_Node(Node_Id e) {
  Node_Id d = Parent_Of(Subprogram_Specification_Node(e));
  return Nkind(d) == N_Subprogram_Declaration ? d : Empty;
}

Node_Id Subprogram_Body_Entity_Of(Node_Id e) {
  Node_Id d = Parent_Of(Subprogram_Specification_Node(e));
  switch (Nkind(d)) {
  case N_Subprogram_Body_Stub:
  case N_Subprogram_Declaration:
    return Corresponding_Body(d);
  // A body without a separate declaration serves as its own specification, so E is already the
  // body entity. For the two kinds above, the result is Empty until a body is attached.
  case N_Subprogram_Body:
    return e;
  default:
    return Empty;
  }
}

Node_Id Subprogram_Body_Node(Node_Id e) {
  Node_Id b = Subprogram_Body_Entity_Of(e);
  return Present(b) ? Parent_Of(Subprogram_Specification_Node(b)) : Empty;
}

Node_Id Final_Alias(Node_Id e) {
  // A longer cycle than an entity aliasing itself would loop for ever: the slow walker
  // catches it as the same fault.
  Node_Id slow = e;
  // E takes one step per pass and SLOW one every second pass. For A -> B -> A, the passes leave
  // (E, SLOW) at (B, A), (A, B) and (B, B), so the third one fails the check. SLOW only revisits
  // entities E has already left and cannot run off the end.
  for (bool step_slow = false;; step_slow = !step_slow) {
    Node_Id a = Subprogram_Alias_Of(e);
    if (!Present(a))
      return e;
    Check(a != e, 1549);
    e = a;
    if (step_slow)
      slow = Subprogram_Alias_Of(slow);
    Check(e != slow, 1549);
  }
}

Node_Id Unit_Declaration_Of(Node_Id e) {
  Node_Id n = Parent_Of(e);
  // An operator entity gives its direct parent, whatever its kind, without the climb below.
  if (Ekind(e) == E_Operator)
    return n;
  for (;; n = Parent_Of(n)) {
    switch (Nkind(n)) {
    case N_Abstract_Subprogram_Declaration:
    case N_Entry_Body:
    case N_Entry_Declaration:
    case N_Formal_Package_Declaration:
    case N_Function_Instantiation:
    case N_Generic_Package_Declaration:
    case N_Generic_Subprogram_Declaration:
    case N_Package_Declaration:
    case N_Package_Body:
    case N_Package_Instantiation:
    case N_Package_Renaming_Declaration:
    case N_Procedure_Instantiation:
    case N_Protected_Body:
    case N_Protected_Type_Declaration:
    case N_Subprogram_Declaration:
    case N_Subprogram_Body:
    case N_Subprogram_Body_Stub:
    case N_Subprogram_Renaming_Declaration:
    case N_Task_Body:
    case N_Task_Type_Declaration:
    case N_Formal_Abstract_Subprogram_Declaration:
    case N_Formal_Concrete_Subprogram_Declaration:
    case N_Generic_Function_Renaming_Declaration:
    case N_Generic_Package_Renaming_Declaration:
    case N_Generic_Procedure_Renaming_Declaration:
      return n;
    default:
      // Other node kinds are just passed on the way up. Only running past the root of the tree,
      // where N is Empty, raises Program_Error.
      if (!Present(n))
        Ada::Exceptions::Raise_Exception_At(Standard::Program_Error, "sem_aux.adb", 1676,
                                            "explicit raise");
    }
  }
}

// --- State

void Initialize() {
  // The table is the only state this unit holds; the queries above keep nothing between calls.
  Obsolescent_Warnings.Init();
}

} // namespace Sem_Aux
