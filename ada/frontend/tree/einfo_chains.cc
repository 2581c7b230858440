// Declaration nodes, renaming views, entity chains, scope depths and the iterators.
#include "ada/frontend/tree/einfo_chains.h"

#include "ada/frontend/erroutc.h"
#include "ada/frontend/tree/nlists.h"
#include "ada/rtl/exceptions.h"

#include <string>

namespace Einfo::Utils {

using namespace Sinfo::Nodes;

namespace {

// Finds the node that declares an entity, gives several checked views of the single field
// Renamed_Or_Alias, edits the doubly linked entity chain of a scope, and walks such chains and
// node lists. A chain lives in the scope's First_Entity and Last_Entity and in the next and
// previous links of its entities, so an edit has to keep all four in step. Walks begin with a
// First_ function, go on with the matching Next_ function and end at Empty. Conditions tested
// through Check pass a constant from Lines that tells which rule was broken.
constexpr Node_Id Empty = Types::Empty;
using Detail::Check;
using Detail::Present;
bool Kind_Between(Node_Kind k, Node_Kind lo, Node_Kind hi) {
  // One comparison tests both ends: a kind below lo gives a negative difference that wraps to a
  // large unsigned value. With lo 10 and hi 14, kind 9 becomes 255 and fails against 4, while kind
  // 12 becomes 2 and passes.
  return static_cast<uint8_t>(k - lo) <= hi - lo;
}
bool Kind_Between(Entity_Kind k, Entity_Kind lo, Entity_Kind hi) {
  return static_cast<uint8_t>(k - lo) <= hi - lo;
}

// The kinds Declaration_Node may return while no serious error has been counted.
constexpr auto Allowed_Declaration_Kinds = [] {
  struct Set {
    uint64_t bits[4] = {};
    // The upper bits of the kind pick one of four 64-bit words and the low six bits pick the bit,
    // so kind 70 is bit 6 of word 1.
    constexpr void Add(Node_Kind k) { bits[k >> 6] |= 1ull << (k & 63); }
  } s;
  // N_Empty belongs to the set because Declaration_Node may set its result to Empty before the
  // kind is tested.
  for (Node_Kind k :
       {N_Empty, N_Identifier, N_Explicit_Dereference, N_Expression_With_Actions,
        N_Quantified_Expression, N_Aggregate, N_Extension_Aggregate, N_Block_Statement,
        N_Loop_Statement, N_Null_Statement, N_Discriminant_Specification,
        N_Enumeration_Type_Definition, N_Entry_Index_Specification, N_Exception_Handler,
        N_Iterated_Component_Association, N_Number_Declaration, N_Package_Specification,
        N_Parameter_Specification})
    s.Add(k);
  // The loop adds a whole range of kinds by number, so it depends on the order of the enumeration;
  // the four definition kinds tested below lie outside the set even where the range covers them.
  for (int k = N_Component_Declaration; k <= N_Generic_Procedure_Renaming_Declaration; ++k) {
    auto nk = static_cast<Node_Kind>(k);
    if (nk != N_Access_Function_Definition && nk != N_Access_Procedure_Definition &&
        nk != N_Constrained_Array_Definition && nk != N_Unconstrained_Array_Definition)
      s.Add(nk);
  }
  return s;
}();

bool Is_Object_Kind(Entity_Kind k) {
  return Kind_Between(k, E_Component, E_Generic_In_Parameter);
}
bool Is_Formal_Kind(Entity_Kind k) {
  return Kind_Between(k, E_Out_Parameter, E_In_Parameter);
}
// A node of the class with Etype that is a defining name, or Empty.
bool Is_Entity_Or_Empty(Node_Id n) {
  if (n == Empty)
    return true;
  // Is_Node_Id comes first so that the later tests are not applied to a value that is no node id.
  if (!Is_Node_Id(n) || !Is_Node_With_Etype(n))
    return false;
  return Kind_Between(Nkind(n), N_Defining_Character_Literal, N_Defining_Operator_Symbol);
}
// Unlike Is_Entity_Or_Empty this refuses Empty, so callers that accept an absent value must test
// for it themselves.
bool Is_Subexpression(Node_Id n) {
  return Is_Node_Id(n) && n != Empty && Is_Node_With_Etype(n) &&
         Kind_Between(Nkind(n), N_Expanded_Name, N_Unchecked_Type_Conversion);
}
bool Is_Alias_Kind(Entity_Kind k) {
  return Kind_Between(k, E_Enumeration_Literal, E_Entry) || k == E_Subprogram_Type;
}

} // namespace

// --- Declaration node

Node_Id Declaration_Node(Node_Id e) {
  Node_Id p;
  // Only E_Incomplete_Type is redirected to its full view; an E_Incomplete_Subtype with a full
  // view still yields its own declaration.
  if (Ekind(e) == E_Incomplete_Type && Present(Full_View(e)))
    p = Atree::Parent_Of(Full_View(e));
  else
    p = Atree::Parent_Of(e);
  // An entity may sit inside the name of its declaration, so the search climbs through name nodes
  // to the first parent of another kind. A defining program unit name is climbed only for child
  // units.
  for (;;) {
    Node_Kind k = Nkind(p);
    if (k == N_Selected_Component || k == N_Expanded_Name ||
        (k == N_Defining_Program_Unit_Name && Is_Child_Unit(e)))
      p = Atree::Parent_Of(p);
    else
      break;
  }
  // An itype counts as declared only when its parent is a full type or subtype declaration; under
  // any other parent the answer is Empty.
  if (Is_Itype(e) && Nkind(p) != N_Full_Type_Declaration && Nkind(p) != N_Subtype_Declaration)
    p = Empty;
  switch (Nkind(p)) {
  // Under these parents the entity has no declaration, and Empty is returned instead of failing
  // the kind test below.
  case N_Procedure_Call_Statement:
  case N_Integer_Literal:
  case N_Type_Conversion:
  case N_Subtype_Indication:
  case N_Assignment_Statement:
    p = Empty;
    break;
  default:
    break;
  }
  // The test is made after the cases that yield Empty. Once a serious error is counted the tree
  // may be malformed, so an unexpected kind is returned as found.
  if (Erroutc::Serious_Error_Count == 0 && !Kind_In(Allowed_Declaration_Kinds.bits, Nkind(p)))
    Ada::Assertions::Raise_Assert_Failure("Declaration_Node incorrect kind: " +
                                          std::string(Node_Kind_Image(Nkind(p))));
  return p;
}

// --- Renaming views

Node_Id Subprogram_Alias_Of(Node_Id e) {
  Node_Id v = Renamed_Or_Alias(e);
  Check(Is_Alias_Kind(Ekind(e)), Lines::Alias_Entity);
  Check(Is_Entity_Or_Empty(v), Lines::Alias_Value);
  return v;
}

void Set_Subprogram_Alias(Node_Id e, Node_Id v) {
  Check(Is_Alias_Kind(Ekind(e)), Lines::Set_Alias_Entity);
  // Empty is accepted here, which lets a caller clear an alias.
  Check(Is_Node_Id(v) && Is_Entity_Or_Empty(v), Lines::Set_Alias_Value);
  Set_Renamed_Or_Alias(e, v);
}

namespace {
void Check_Target_Entity(Node_Id e, Node_Id v) {
  // Reading tolerates an object whose Etype is the error type; Set_Renaming_Target_Entity makes no
  // such exception.
  Check(!Is_Object_Kind(Ekind(e)) || Etype(e) == Stand::Error_Type_Entity, Lines::Target_Entity);
  Check(Is_Entity_Or_Empty(v), Lines::Target_Entity_Value);
}
void Check_Target_Object(Node_Id e, Node_Id v) {
  Entity_Kind k = Ekind(e);
  // Formals are exempt from both checks, so their field may hold a defining name as well as an
  // expression or Empty.
  if (Is_Formal_Kind(k))
    return;
  Check(Is_Object_Kind(k), Lines::Target_Object);
  Check(v == Empty || Is_Subexpression(v), Lines::Target_Object_Value);
}
} // namespace

Node_Id Renaming_Target_Entity_Of(Node_Id e) {
  Node_Id v = Renamed_Or_Alias(e);
  Check_Target_Entity(e, v);
  return v;
}

void Set_Renaming_Target_Entity(Node_Id e, Node_Id v) {
  Check(!Is_Object_Kind(Ekind(e)), Lines::Set_Target_Entity);
  // Empty is refused here although Renaming_Target_Entity_Of may return it for an entity whose
  // target was not set.
  Check(Is_Node_Id(v) && v != Empty && Is_Entity_Or_Empty(v), Lines::Set_Target_Entity_Value);
  Set_Renamed_Or_Alias(e, v);
}

Node_Id Renaming_Target_Object_Of(Node_Id e) {
  Node_Id v = Renamed_Or_Alias(e);
  Check_Target_Object(e, v);
  return v;
}

void Set_Renaming_Target_Object(Node_Id e, Node_Id v) {
  Entity_Kind k = Ekind(e);
  if (!Is_Formal_Kind(k)) {
    Check(Is_Object_Kind(k), Lines::Set_Target_Object);
    // Checks come before the store, so a refused value leaves the old one in place.
    Check(Is_Node_Id(v) && (v == Empty || Is_Subexpression(v)), Lines::Set_Target_Object_Value);
  }
  Set_Renamed_Or_Alias(e, v);
}

// Picks the rule by the kind of E: object kinds are checked as object renamings, the rest as
// entity renamings.
Node_Id Renaming_Target_Of(Node_Id e) {
  Node_Id v = Renamed_Or_Alias(e);
  if (Is_Object_Kind(Ekind(e)))
    Check_Target_Object(e, v);
  else
    Check_Target_Entity(e, v);
  return v;
}

void Set_Renaming_Target_Expression(Node_Id e, Node_Id v) {
  // Only the value is checked, not the kind of E, and Empty is refused.
  Check(Is_Subexpression(v), Lines::Set_Target_Expression);
  Set_Renamed_Or_Alias(e, v);
}

// --- Entity chains

void Link_Entity_Pair(Node_Id first, Node_Id second) {
  // Second may be Empty, which makes First the end of the links. First_Entity and Last_Entity of
  // the scope are left to the caller.
  if (Present(second))
    Set_Prev_Entity(second, first);
  Set_Next_Entity(first, second);
}

void Append_Entity_To_Scope(Node_Id e, Node_Id scope) {
  Node_Id last = Last_Entity(scope);
  Set_Scope(e, scope);
  // This must precede the linking below, which sets the previous link to the old last entity;
  // clearing it later would break the backward chain.
  Set_Prev_Entity(e, Empty);
  if (last == Empty)
    Set_First_Entity(scope, e);
  else
    Link_Entity_Pair(last, e);
  // E may still carry a next link from an earlier chain, and the new last entity must end this
  // one.
  Set_Next_Entity(e, Empty);
  Set_Last_Entity(scope, e);
}

void Remove_Entity_From_Scope(Node_Id e) {
  // Links and ends are read before anything is cleared, since the repairs below need the old
  // neighbours. E must be on the chain of its Scope.
  Node_Id next = Next_Entity(e);
  Node_Id prev = Prev_Entity(e);
  Node_Id s = Scope(e);
  Node_Id first = First_Entity(s);
  Node_Id last = Last_Entity(s);
  Set_Prev_Entity(e, Empty);
  Set_Next_Entity(e, Empty);
  if (first == e) {
    // A sole entity is both first and last, so both ends of the scope become Empty.
    if (last == e) {
      Set_First_Entity(s, Empty);
      Set_Last_Entity(s, Empty);
    } else {
      Set_First_Entity(s, next);
      Set_Prev_Entity(next, Empty);
    }
  } else if (last == e) {
    Set_Last_Entity(s, prev);
    Set_Next_Entity(prev, Empty);
  } else {
    Link_Entity_Pair(prev, next);
  }
}

void Unlink_Following_Entity(Node_Id e) {
  Node_Id next = Next_Entity(e);
  // The link is cut from both sides. Last_Entity of the scope is not touched.
  if (Present(next))
    Set_Prev_Entity(next, Empty);
  Set_Next_Entity(e, Empty);
}

void Advance_Next_Inlined_Subprogram(Node_Id& e) {
  e = Next_Inlined_Subprogram(e);
}

// --- Scope depth and navigation

Uintp::Uint Scope_Depth_Of(Node_Id e) {
  Node_Id s = e;
  // Record types hold no depth of their own, so a record inside a procedure of depth 3 gives 3.
  // Scope_Depth_Or_Zero does not climb and gives 0 for the same record.
  while (Is_Record_Kind_Entity(s))
    s = Scope(s);
  return Scope_Depth_Value(s);
}

bool Has_Scope_Depth(Node_Id e) {
  if (Is_Record_Kind_Entity(e))
    return false;
  // A zero field means that no depth has been set; testing it first keeps Scope_Depth_Or_Zero from
  // reading an unset value.
  return !Atree::Field_Is_Zero(e, F_Scope_Depth_Value);
}

Uintp::Uint Scope_Depth_Or_Zero(Node_Id e) {
  return Has_Scope_Depth(e) ? Scope_Depth_Value(e) : Uintp::Uint_From_Int(0);
}

namespace {
Node_Id Bound_Range(Node_Id e) {
  Node_Id r = Scalar_Range(e);
  // A range given through a subtype indication is one level deeper, under the constraint.
  return Nkind(r) == N_Subtype_Indication ? Range_Expression(Constraint(r)) : r;
}
} // namespace

Node_Id Type_Low_Bound_Of(Node_Id e) {
  return Low_Bound(Bound_Range(e));
}
Node_Id Type_High_Bound_Of(Node_Id e) {
  return High_Bound(Bound_Range(e));
}

Node_Id Entry_Family_Index_Type(Node_Id e) {
  Check(Ekind(e) == E_Entry_Family, Lines::Entry_Family_Index);
  return Etype(Discrete_Subtype_Definition(Atree::Parent_Of(e)));
}

Elist_Id Primitive_Operations_Of(Node_Id e) {
  // For a task or protected type the list is taken from the corresponding record type once there
  // is one, and from the type itself until then.
  if (Is_Concurrent_Type(e) && Present(Corresponding_Record_Type(e)))
    return Direct_Primitive_Operations(Corresponding_Record_Type(e));
  return Direct_Primitive_Operations(e);
}

// --- Iteration

namespace {
bool Is_Component(Node_Id e) {
  return Ekind(e) == E_Component;
}
bool Is_Component_Or_Discriminant(Node_Id e) {
  Entity_Kind k = Ekind(e);
  return k == E_Component || k == E_Discriminant;
}
// E itself is tested first, so First_ callers pass First_Entity and Next_ callers pass Next_Entity
// of the current one, or they would get the same entity back. Wanted is not called on Empty.
template <bool (*Wanted)(Node_Id)> Node_Id Scan_From(Node_Id e) {
  while (Present(e) && !Wanted(e))
    e = Next_Entity(e);
  return e;
}
bool Is_Formal(Node_Id e) {
  return Is_Formal_Kind(Ekind(e));
}
// The first entity of a formal owner, past the leading non-formals of a generic subprogram.
Node_Id Leading_Formal_Candidate(Node_Id e) {
  Node_Id f = First_Entity(e);
  // For an owner that is not generic the result may be a non-formal, so callers must test it
  // again.
  if (f == Empty || Is_Formal(f) || !Is_Generic_Subprogram_Kind_Entity(e))
    return f;
  return Scan_From<Is_Formal>(f);
}
bool Is_Index_Kind(Node_Id n) {
  Node_Kind k = Nkind(n);
  return Kind_Between(k, N_Expanded_Name, N_Attribute_Reference) || k == N_Range ||
         k == N_Subtype_Indication || k == N_Real_Range_Specification ||
         k == N_Signed_Integer_Type_Definition;
}
} // namespace

Node_Id First_Component_Entity(Node_Id e) {
  Check(Kind_Between(Ekind(e), E_Class_Wide_Type, E_Protected_Subtype), Lines::First_Component);
  return Scan_From<Is_Component>(First_Entity(e));
}

Node_Id First_Component_Or_Discriminant_Entity(Node_Id e) {
  Check(Kind_Between(Ekind(e), E_Class_Wide_Type, E_Protected_Subtype) || Has_Discriminants(e),
        Lines::First_Component_Or_Discriminant);
  return Scan_From<Is_Component_Or_Discriminant>(First_Entity(e));
}

Node_Id Next_Component_Entity(Node_Id e) {
  return Scan_From<Is_Component>(Next_Entity(e));
}
void Advance_Next_Component(Node_Id& e) {
  e = Next_Component_Entity(e);
}

Node_Id Next_Component_Or_Discriminant_Entity(Node_Id e) {
  return Scan_From<Is_Component_Or_Discriminant>(Next_Entity(e));
}
void Advance_Next_Component_Or_Discriminant(Node_Id& e) {
  e = Next_Component_Or_Discriminant_Entity(e);
}

Node_Id Next_Discriminant_Entity(Node_Id e) {
  Check(Ekind(e) == E_Discriminant, Lines::Next_Discriminant);
  Node_Id d = e;
  for (;;) {
    d = Next_Entity(d);
    if (d == Empty)
      return Empty;
    bool discriminant = Ekind(d) == E_Discriminant;
    if (!discriminant && !Is_Itype(d))
      return Empty;
    // Visibility is compared with the starting discriminant, so a walk begun on a hidden one stays
    // on hidden ones and passes over the others.
    if (discriminant && Is_Completely_Hidden(d) == Is_Completely_Hidden(e))
      return d;
  }
}
void Advance_Next_Discriminant(Node_Id& e) {
  e = Next_Discriminant_Entity(e);
}

Node_Id First_Formal_Entity(Node_Id e) {
  Check(Is_Formal_Owner_Kind_Entity(e), Lines::First_Formal);
  // A literal is accepted as an owner but has no formals, so its chain is not read.
  if (Ekind(e) == E_Enumeration_Literal)
    return Empty;
  Node_Id f = Leading_Formal_Candidate(e);
  return f == Empty || Is_Formal(f) ? f : Empty;
}

Node_Id First_Formal_With_Extras_Entity(Node_Id e) {
  Check(Is_Formal_Owner_Kind_Entity(e), Lines::First_Formal_With_Extras);
  if (Ekind(e) == E_Enumeration_Literal)
    return Empty;
  Node_Id f = Leading_Formal_Candidate(e);
  // Extra formals are the start only when there is no ordinary formal to begin with.
  return Present(f) && Is_Formal(f) ? f : Extra_Formals(e);
}

Node_Id Next_Formal_Entity(Node_Id e) {
  Node_Id p = e;
  for (;;) {
    p = Next_Entity(p);
    if (p == Empty || Is_Formal(p))
      return p;
    if (!Is_Internal(p))
      return Empty;
  }
}
void Advance_Next_Formal(Node_Id& e) {
  e = Next_Formal_Entity(e);
}

Node_Id Last_Formal_Entity(Node_Id e) {
  Check(Is_Formal_Owner_Kind_Entity(e), Lines::Last_Formal);
  if (Ekind(e) == E_Enumeration_Literal)
    return Empty;
  Node_Id f = First_Formal_Entity(e);
  if (f == Empty)
    return Empty;
  // The walk cannot use Last_Entity of the owner, because other entities may follow the formals on
  // the same chain.
  for (Node_Id n = Next_Formal_Entity(f); Present(n); n = Next_Formal_Entity(n))
    f = n;
  return f;
}

Node_Id Next_Formal_With_Extras_Entity(Node_Id e) {
  // The extra formal link takes precedence over the entity chain.
  Node_Id x = Extra_Formal(e);
  return Present(x) ? x : Next_Formal_Entity(e);
}
void Advance_Next_Formal_With_Extras(Node_Id& e) {
  e = Next_Formal_With_Extras_Entity(e);
}

Types::Int Formal_Count(Node_Id e) {
  Types::Int n = 0;
  // Extra formals are not counted, and First_Formal_Entity checks the kind of E.
  for (Node_Id f = First_Formal_Entity(e); Present(f); f = Next_Formal_Entity(f))
    ++n;
  return n;
}

Node_Id Next_Index_Node(Node_Id n) {
  Check(Is_Index_Kind(n), Lines::Index_Node);
  Node_Id m = Nlists::Next_In_List(n);
  if (m == Empty)
    return m;
  // The neighbour is checked too, so a stray node in an index list fails here and is not counted
  // as a dimension.
  Check(Is_Index_Kind(m), Lines::Next_Index_Result);
  return m;
}
void Advance_Next_Index(Node_Id& n) {
  n = Next_Index_Node(n);
}

Node_Id Next_Literal_Node(Node_Id n) {
  Check(Kind_Between(Nkind(n), N_Defining_Character_Literal, N_Defining_Operator_Symbol),
        Lines::Literal_Node);
  // Literals are linked as members of a node list, not through the entity chain.
  return Nlists::Next_In_List(n);
}
void Advance_Next_Literal(Node_Id& n) {
  n = Next_Literal_Node(n);
}

Types::Int Dimension_Count(Node_Id e) {
  // A string literal subtype has one dimension by definition, and its index is not looked at.
  if (Ekind(e) == E_String_Literal_Subtype)
    return 1;
  Types::Int n = 0;
  for (Node_Id i = First_Index(e); Present(i); i = Next_Index_Node(i))
    ++n;
  return n;
}

Types::Int Entry_Count(Node_Id e) {
  Check(Is_Concurrent_Type(e), Lines::Entry_Count);
  Types::Int n = 0;
  for (Node_Id x = First_Entity(e); Present(x); x = Next_Entity(x)) {
    Entity_Kind k = Ekind(x);
    // The comparison adds 0 or 1, so an entry family counts as one entry whatever its index range.
    n += k == E_Entry || k == E_Entry_Family;
  }
  return n;
}

} // namespace Einfo::Utils
