// The base-type functions and the classification tests that read more than the kind.
#include "ada/frontend/tree/einfo_utils.h"

#include "ada/rtl/exceptions.h"

#include <string>

namespace Einfo::Utils {

using Sinfo::Nodes::Etype;

// Follows the links between type entities to reach a base, underlying, root, complete or
// designated type, and answers kind tests that need more than one range check. Each step is chosen
// by the entity's kind, because the kind decides which of Etype, Full_View and Non_Limited_View
// may be read next. The full base type functions chain a base type lookup, the walk through
// private and incomplete views, and a second base type lookup. Root types come from one shared
// walk with a strict and a tolerant form. Nothing here changes the tree; failures leave through
// assertion or program errors.
void Raise_Assertion(Types::Int line) {
  Ada::Assertions::Raise_Assert_Failure("einfo-utils:" + std::to_string(line));
}

namespace {

constexpr Node_Id Empty = Types::Empty;

bool Is_Private_Kind(Entity_Kind k) {
  // The cast makes a kind below the range wrap to a large value, so one comparison checks both
  // ends: a kind one below the first gives 255 and fails. This relies on the private kinds being
  // contiguous in the enumeration.
  return static_cast<uint8_t>(k - E_Record_Type_With_Private) <=
         E_Limited_Private_Subtype - E_Record_Type_With_Private;
}
bool Is_Private_Or_Incomplete_Kind(Entity_Kind k) {
  return static_cast<uint8_t>(k - E_Record_Type_With_Private) <=
         E_Incomplete_Subtype - E_Record_Type_With_Private;
}
bool Is_Incomplete_Kind(Entity_Kind k) {
  return k == E_Incomplete_Type || k == E_Incomplete_Subtype;
}
bool Is_Class_Wide_Kind(Entity_Kind k) {
  return k == E_Class_Wide_Type || k == E_Class_Wide_Subtype;
}

// Non_Limited_View is read only for the kinds that hold it.
bool Has_Non_Limited_View(Node_Id t) {
  switch (Ekind(t)) {
  case E_Incomplete_Type:
  case E_Incomplete_Subtype:
  case E_Class_Wide_Type:
  case E_Class_Wide_Subtype:
  case E_Abstract_State:
    return Atree::Present_Node(Non_Limited_View(t));
  default:
    return false;
  }
}

} // namespace

Node_Id Base_Type_Or_Empty(Node_Id e) {
  if (Is_Base_Kind(Ekind(e)))
    return e;
  // The field is tested before Etype is called, so an unset Etype gives Empty here.
  if (Atree::Field_Is_Zero(e, Sinfo::Nodes::F_Etype))
    return Empty;
  return Etype(e);
}

Node_Id Underlying_Type_Of(Node_Id e) {
  Node_Id t = e;
  for (;;) {
    Entity_Kind k = Ekind(t);
    if (k == E_Record_Type_With_Private)
      return Full_View(t);
    // A class-wide type lies outside the private and incomplete range, so this test has to come
    // before the one below, which would return the limited view itself.
    if (k == E_Class_Wide_Type && From_Limited_With(t) && Has_Non_Limited_View(t)) {
      t = Non_Limited_View(t);
      continue;
    }
    if (!Is_Private_Or_Incomplete_Kind(k))
      return t;
    // The links are tried in a fixed order: full view, underlying full view for private kinds,
    // non-limited view, then Etype. A private subtype with none of the first three moves to its
    // Etype, and the loop starts again from there.
    Node_Id full = Full_View(t);
    if (Atree::Present_Node(full)) {
      // A type that is its own full view would otherwise repeat this same step forever.
      if (full == t)
        return Empty;
      t = full;
    } else if (Is_Private_Kind(k) && Atree::Present_Node(Underlying_Full_View(t))) {
      t = Underlying_Full_View(t);
    } else if (From_Limited_With(t) && Has_Non_Limited_View(t)) {
      t = Non_Limited_View(t);
    } else if (Atree::Present_Node(Etype(t)) && Etype(t) != t) {
      t = Etype(t);
    } else {
      return Empty;
    }
  }
}

Node_Id Full_Base_Type(Node_Id e) {
  Node_Id b = Base_Type_Of(e);
  if (!Is_Private_Or_Incomplete_Kind(Ekind(b)))
    return b;
  // The underlying type may itself be a subtype, hence the second base type lookup; when it is not
  // known, the private or incomplete base is the answer.
  Node_Id u = Underlying_Type_Of(b);
  return Atree::Present_Node(u) ? Base_Type_Of(u) : b;
}

Node_Id Full_Base_Type_Or_Empty(Node_Id e) {
  Node_Id b = Base_Type_Or_Empty(e);
  if (b == Empty || !Is_Private_Or_Incomplete_Kind(Ekind(b)))
    return b;
  Node_Id u = Underlying_Type_Of(b);
  return Atree::Present_Node(u) ? Base_Type_Or_Empty(u) : b;
}

namespace {

// The walk of Root_Type_Of; the tolerant form starts from Base_Type_Or_Empty, gives Empty at
// an unset Etype and accepts a loop without an error reported.
Node_Id Root_Walk(Node_Id e, bool tolerant) {
  // E does not change during the walk, so each call names the starting point again, which the loop
  // check below compares against.
  auto base = [&] { return tolerant ? Base_Type_Or_Empty(e) : Base_Type_Of(e); };
  Node_Id t = base();
  if (tolerant && t == Empty)
    return Empty;
  if (Ekind(t) == E_Class_Wide_Type)
    return Etype(t);
  // With T3 derived from T2 and T2 from T1, the walk moves from T3 to T2 to T1 and stops there,
  // because T1 is its own Etype.
  for (;;) {
    Node_Id p = Etype(t);
    if (tolerant && p == Empty)
      return Empty;
    if (p == t)
      return t;
    // An Etype link between a private type and its own full view joins two views of one type, so
    // it ends the walk in either direction instead of counting as a derivation.
    if (Is_Private_Kind(Ekind(t)) && p == Full_View(t))
      return t;
    if (Is_Private_Kind(Ekind(p)) && Full_View(p) == t)
      return t;
    t = p;
    // If A has Etype B and B has Etype A, the second step is back at A, and A is given as the
    // root.
    if (t == base()) {
      if (!tolerant)
        Atree::Require_Error_Posted(); // a loop is tolerated only after an error
      return t;
    }
  }
}

} // namespace

Node_Id Root_Type_Of(Node_Id e) {
  return Root_Walk(e, false);
}

Node_Id Root_Type_Or_Empty(Node_Id e) {
  return Root_Walk(e, true);
}

Node_Id Complete_View_Of(Node_Id e) {
  Entity_Kind k = Ekind(e);
  if (Is_Incomplete_Kind(k) && Atree::Present_Node(Full_View(e)))
    return Full_View(e);
  if (!Is_Class_Wide_Kind(k))
    return e;
  // A class-wide entity has no full view of its own to follow here, so the completion is looked up
  // on its root and the class-wide type of that full view is returned.
  Node_Id r = Root_Type_Of(e);
  if (!Is_Incomplete_Kind(Ekind(r)) || !Atree::Present_Node(Full_View(r)))
    return e;
  return Class_Wide_Type(Full_View(r));
}

Node_Id Designated_Type_Of(Node_Id e) {
  Node_Id d = Directly_Designated_Type(e);
  if (d == Empty) {
    // An error already posted on E explains the missing type, so a placeholder is returned and the
    // caller can go on.
    if (Sinfo::Nodes::Error_Posted(e))
      return Stand::Error_Type_Entity;
    Raise_Assertion(Designated_Type_Assertion_Line);
  }
  Entity_Kind k = Ekind(d);
  if (Is_Incomplete_Kind(k) && Atree::Present_Node(Full_View(d)))
    return Full_View(d);
  if (Is_Class_Wide_Kind(k)) {
    // The class-wide type of the root's full view replaces D when it is present; otherwise D is
    // returned unchanged.
    Node_Id root = Etype(d);
    if (Is_Incomplete_Kind(Ekind(root)) && Atree::Present_Node(Full_View(root)) &&
        Atree::Present_Node(Class_Wide_Type(Full_View(root))))
      return Class_Wide_Type(Full_View(root));
  }
  return d;
}

bool Has_Entry_Entities(Node_Id e) {
  if (!Is_Concurrent_Type(e)) [[unlikely]]
    Raise_Assertion(Has_Entry_Entities_Assertion_Line);
  for (Node_Id n = First_Entity(e); Atree::Present_Node(n); n = Sinfo::Nodes::Next_Entity(n)) {
    Entity_Kind k = Ekind(n);
    if (k == E_Entry || k == E_Entry_Family)
      return true;
  }
  return false;
}

bool Is_Object_Access_Kind_Entity(Node_Id e) {
  // The access test comes first so that the designated type is read for access kinds alone. Both
  // this function and the next give False for other kinds, so one is not the negation of the
  // other.
  return Is_Access_Type(e) && Ekind(Directly_Designated_Type(e)) != E_Subprogram_Type;
}

bool Is_Subprogram_Access_Kind_Entity(Node_Id e) {
  return Is_Access_Type(e) && Ekind(Directly_Designated_Type(e)) == E_Subprogram_Type;
}

bool Is_Frame_Scope(Node_Id e) {
  // Each bit is a kind's distance from E_Task_Type, with 0 for that kind itself. A distance
  // outside 0 to 63 would be an invalid shift, which a constexpr initializer rejects at compile
  // time.
  constexpr uint64_t mask =
      Detail::Bits({0, E_Function - E_Task_Type, E_Procedure - E_Task_Type, E_Entry - E_Task_Type,
                    E_Entry_Family - E_Task_Type, E_Block - E_Task_Type,
                    E_Return_Statement - E_Task_Type, E_Subprogram_Body - E_Task_Type});
  if (Detail::In_Mask(e, E_Task_Type, mask))
    return true;
  if (Ekind(e) != E_Limited_Private_Type)
    return false;
  Node_Id full = Full_View(e);
  return Atree::Present_Node(full) && Ekind(full) == E_Task_Type;
}

bool Is_Entity_Node_Checked(Node_Id n) {
  return Is_Entity_Id(n);
}

bool Is_Present_Non_Entity(Node_Id n) {
  if (n == Empty)
    return false;
  if (!Sinfo::Nodes::Is_Node_Id(n))
    return true;
  return !Is_Entity_Node_Checked(n);
}

Entity_Kind Subtype_Kind_For(Entity_Kind k) {
  // The paired cases map a subtype kind to itself, so a subtype of a subtype keeps its kind.
  switch (k) {
  case E_Enumeration_Type:
  case E_Enumeration_Subtype:
    return E_Enumeration_Subtype;
  case E_Signed_Integer_Type:
  case E_Signed_Integer_Subtype:
    return E_Signed_Integer_Subtype;
  case E_Modular_Integer_Type:
  case E_Modular_Integer_Subtype:
    return E_Modular_Integer_Subtype;
  case E_Ordinary_Fixed_Point_Type:
  case E_Ordinary_Fixed_Point_Subtype:
    return E_Ordinary_Fixed_Point_Subtype;
  case E_Decimal_Fixed_Point_Type:
  case E_Decimal_Fixed_Point_Subtype:
    return E_Decimal_Fixed_Point_Subtype;
  case E_Floating_Point_Type:
  case E_Floating_Point_Subtype:
    return E_Floating_Point_Subtype;
  case E_Array_Type:
  case E_Array_Subtype:
    return E_Array_Subtype;
  case E_Class_Wide_Type:
  case E_Class_Wide_Subtype:
    return E_Class_Wide_Subtype;
  case E_Record_Type:
  case E_Record_Subtype:
    return E_Record_Subtype;
  case E_Record_Type_With_Private:
  case E_Record_Subtype_With_Private:
    return E_Record_Subtype_With_Private;
  case E_Private_Type:
  case E_Private_Subtype:
    return E_Private_Subtype;
  case E_Limited_Private_Type:
  case E_Limited_Private_Subtype:
    return E_Limited_Private_Subtype;
  case E_Incomplete_Type:
    return E_Incomplete_Subtype;
  case E_Task_Type:
  case E_Task_Subtype:
    return E_Task_Subtype;
  case E_Protected_Type:
  case E_Protected_Subtype:
    return E_Protected_Subtype;
  default:
    // Every kind in the access range, anonymous ones included, gives the same subtype kind.
    if (static_cast<uint8_t>(k - E_Access_Type) <= E_Anonymous_Access_Type - E_Access_Type)
      return E_Access_Subtype;
    Standard::Raise_Program_Error("einfo-utils", Subtype_Kind_Raise_Line);
  }
}

} // namespace Einfo::Utils
