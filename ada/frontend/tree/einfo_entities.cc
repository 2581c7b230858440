// The raise points of the entity accessors, and the accessors whose checks assert a condition
// on other attributes of the entity (their declarations are generated with the others).
#include "ada/frontend/tree/einfo_entities.h"

#include "ada/frontend/tree/einfo_utils.h"
#include "ada/rtl/exceptions.h"

#include <string>
#include <type_traits>

namespace Einfo::Entities {

using Sinfo::Nodes::Tree_Field;
namespace F = Sinfo::Nodes;

// The text is a constant, so it does not tell which accessor or caller passed the wrong id.
void Raise_Ekind_Precondition() {
  Ada::Assertions::Raise_Assert_Failure(Ekind_Precondition_Message);
}

// Used when the id or its kind is not admitted by an accessor. The line comes from the accessor's
// own entry in the line table, so the message identifies the getter or setter.
void Raise_Precondition(Types::Int line) {
  Ada::Assertions::Raise_Assert_Failure("failed precondition from einfo-entities:" +
                                        std::to_string(line));
}

// Used when the id is admitted but a condition on other attributes fails; the message then lacks
// the words "failed precondition".
void Raise_Body_Assertion(Types::Int line) {
  Ada::Assertions::Raise_Assert_Failure("einfo-entities:" + std::to_string(line));
}

namespace {

// The bits of field F at its place in entity E.
uint32_t Read_Place(Node_Id e, Tree_Field f) {
  Sinfo::Nodes::Field_Place p = Sinfo::Nodes::Place_Of(f);
  uint32_t w = Atree::Access_Word(e, p.Slot);
  int width = p.Last_Bit - p.First_Bit + 1;
  // A full word is returned as it is, because shifting 1u by 32 is undefined. For bits 8 to 15 the
  // width is 8, so the word is shifted right by 8 and masked with 0xFF.
  return width == 32 ? w : (w >> p.First_Bit) & ((1u << width) - 1);
}
void Write_Place(Node_Id e, Tree_Field f, uint32_t v) {
  Sinfo::Nodes::Field_Place p = Sinfo::Nodes::Place_Of(f);
  // A reference into the node's storage, so the assignments below change the entity itself.
  uint32_t& w = Atree::Access_Word(e, p.Slot);
  int width = p.Last_Bit - p.First_Bit + 1;
  if (width == 32) {
    w = v;
    return;
  }
  // Several fields can share a word, so just this field's bits are replaced. For bits 4 to 5 the
  // mask is 3 shifted by 4, or 0x30. A value too wide for the field loses its upper bits without
  // an error.
  uint32_t mask = ((1u << width) - 1) << p.First_Bit;
  w = (w & ~mask) | ((v << p.First_Bit) & mask);
}

void Check(bool condition, Types::Int line) {
  if (!condition) [[unlikely]]
    Raise_Body_Assertion(line);
}

// The precondition of a hand-written accessor admitting E_Function and E_Procedure.
void Check_Subprogram_Kinds(Node_Id e, Types::Int line) {
  // The order decides which message appears: an id out of range gives the accessor's own, a node
  // that is no entity gives that of Ekind, and an entity of another kind gives the accessor's own
  // again.
  if (!Sinfo::Nodes::Is_Node_Id(e)) [[unlikely]]
    Raise_Precondition(line);
  Entity_Kind k = Ekind(e);
  if (k != E_Function && k != E_Procedure) [[unlikely]]
    Raise_Precondition(line);
}

// A zeroed field means that no value was set, so it must come back as No_Uint and not as a
// numeral.
Uintp::Uint As_Uint(uint32_t v) {
  return v == 0 ? Uintp::No_Uint : static_cast<Uintp::Uint>(static_cast<Types::Int>(v));
}

// The value of a field of kind T read from its bits.
template <typename T> T From_Bits(uint32_t v) {
  // The type picks the conversion at compile time. Other kinds go through the signed Int, so bits
  // 0xFFFFFFFF come back as -1 and negative ids survive the trip through the unsigned word.
  if constexpr (std::is_same_v<T, Uintp::Uint>)
    return As_Uint(v);
  else if constexpr (std::is_same_v<T, bool>)
    return v != 0;
  else
    return static_cast<T>(static_cast<Types::Int>(v));
}

// An accessor whose body asserts Holds (E) and then reads or writes the place of Fld.
template <typename T, Tree_Field Fld, bool (*Holds)(Node_Id)> T Asserted_Get(Node_Id e) {
  // The condition may read other attributes, so an id that is no entity usually fails inside it
  // with the message of that read, before this check can raise.
  Check(Holds(e), Lines_Of(Fld).Getter_Body);
  return From_Bits<T>(Read_Place(e, Fld));
}
// The check precedes the write, so a failed assertion leaves the entity unchanged. The attribute
// that the condition tests has to be set before this field.
template <typename T, Tree_Field Fld, bool (*Holds)(Node_Id)> void Asserted_Set(Node_Id e, T val) {
  Check(Holds(e), Lines_Of(Fld).Setter_Body);
  Write_Place(e, Fld, static_cast<uint32_t>(val));
}

bool Is_Access_Subprogram_Kind(Entity_Kind k) {
  // One unsigned comparison covers the whole range: a kind below the first wraps to a large byte,
  // so one less gives 255 and fails. This needs the access-to-subprogram kinds to stay next to
  // each other in the enumeration.
  return static_cast<uint8_t>(k - E_Access_Subprogram_Type) <=
         E_Anonymous_Access_Subprogram_Type - E_Access_Subprogram_Type;
}

bool Has_Boolean_Root(Node_Id e) {
  // Comparing the root lets types derived from Boolean, and their subtypes, pass as well.
  return Einfo::Utils::Root_Type_Of(e) == Stand::Predefined_Entity_Table[Stand::S_Boolean];
}

bool Is_Not_Dispatching_Operation(Node_Id e) {
  return !Is_Dispatching_Operation(e);
}

// Comes_From_Source is False and then Chars is the name of "/=".
bool Is_Implicit_Inequality(Node_Id e) {
  return !Sinfo::Nodes::Comes_From_Source(e) && Sinfo::Nodes::Chars(e) == Snames::Name_Op_Ne;
}

bool May_Have_First_Controlling_Parameter(Node_Id e) {
  return Is_Tagged_Type(e) || Einfo::Utils::Is_Concurrent_Type(e) || Is_Concurrent_Record_Type(e);
}

bool Is_Protected_Type_Component(Node_Id e) {
  // Scope is read for components alone; another entity kind yields false, which the accessors of
  // Prival turn into their assertion.
  if (Ekind(e) != E_Component)
    return false;
  Entity_Kind s = Ekind(Sinfo::Nodes::Scope(e));
  return s == E_Protected_Type || s == E_Protected_Subtype;
}

} // namespace

// --- Can_Use_Internal_Rep: read on the base type, which must be an access-to-subprogram type.

bool Can_Use_Internal_Rep(Node_Id e) {
  // The flag is stored once per family, so a subtype answers with the value of its base type. The
  // word is read before the kind is checked, but a wrong kind raises before the value can be
  // returned.
  Node_Id b = Einfo::Utils::Base_Type_Of(e);
  bool v = Read_Place(b, F::F_Can_Use_Internal_Rep);
  Check(Is_Access_Subprogram_Kind(Ekind(b)), Lines_Of(F::F_Can_Use_Internal_Rep).Getter_Body);
  return v;
}
void Set_Can_Use_Internal_Rep(Node_Id e, bool val) {
  Types::Int line = Lines_Of(F::F_Can_Use_Internal_Rep).Setter_Body;
  Check(Is_Access_Subprogram_Kind(Ekind(Einfo::Utils::Base_Type_Of(e))), line);
  // A flag set on a subtype would not be seen, since the getter reads the base type. This second
  // assertion reports the line after the first, which tells the two failures apart.
  Check(Einfo::Utils::Is_Base_Type(e), line + 1);
  Write_Place(e, F::F_Can_Use_Internal_Rep, val);
}

// --- Corresponding_Equality: only on the implicit "/=" of a user "=".

Node_Id Corresponding_Equality(Node_Id e) {
  return Asserted_Get<Node_Id, F::F_Corresponding_Equality, Is_Implicit_Inequality>(e);
}
void Set_Corresponding_Equality(Node_Id e, Node_Id val) {
  Asserted_Set<Node_Id, F::F_Corresponding_Equality, Is_Implicit_Inequality>(e, val);
}

// --- Discriminant_Constraint: the getter asserts, the setter writes unchecked.

Elist_Id Discriminant_Constraint(Node_Id e) {
  // Has_Discriminants has no check of its own: it is read only on an entity, so that anything
  // else reaches the check of Is_Constrained.
  Check((Is_Entity_Id(e) && Has_Discriminants(e)) || Is_Constrained(e),
        Lines_Of(F::F_Discriminant_Constraint).Getter_Body);
  Types::Int v = Read_Place(e, F::F_Discriminant_Constraint);
  // No_Elist is a value other than the stored 0, so the empty field has to be translated before
  // callers test the list for presence.
  return v == 0 ? Sinfo::Nodes::No_Elist : v;
}
void Set_Discriminant_Constraint(Node_Id e, Elist_Id val) {
  // With no assertion here, the constraint can be stored before Has_Discriminants or
  // Is_Constrained is set; a read has to wait for one of them.
  Write_Place(e, F::F_Discriminant_Constraint, static_cast<uint32_t>(val));
}

// --- The dispatch-table fields of tag components.

Uintp::Uint Dt_Entry_Count(Node_Id e) {
  return Asserted_Get<Uintp::Uint, F::F_Dt_Entry_Count, Is_Tag>(e);
}
void Set_Dt_Entry_Count(Node_Id e, Uintp::Uint val) {
  Asserted_Set<Uintp::Uint, F::F_Dt_Entry_Count, Is_Tag>(e, val);
}

Node_Id Dt_Offset_To_Top_Func(Node_Id e) {
  return Asserted_Get<Node_Id, F::F_Dt_Offset_To_Top_Func, Is_Tag>(e);
}
void Set_Dt_Offset_To_Top_Func(Node_Id e, Node_Id val) {
  Asserted_Set<Node_Id, F::F_Dt_Offset_To_Top_Func, Is_Tag>(e, val);
}

// --- Dt_Position: the getter also asserts that the tag component is known.

Uintp::Uint Dt_Position(Node_Id e) {
  const Accessor_Lines& l = Lines_Of(F::F_Dt_Position);
  Check_Subprogram_Kinds(e, l.Getter_Pre);
  // A position has meaning only together with its tag component, so Dtc_Entity must be set before
  // the position is read. The setter does not ask for it, so the two may be stored in either
  // order.
  Check(Atree::Present_Node(Dtc_Entity(e)), l.Getter_Body);
  return As_Uint(Read_Place(e, F::F_Dt_Position));
}
void Set_Dt_Position(Node_Id e, Uintp::Uint val) {
  Check_Subprogram_Kinds(e, Lines_Of(F::F_Dt_Position).Setter_Pre);
  Write_Place(e, F::F_Dt_Position, static_cast<uint32_t>(val));
}

// --- Entry_Bodies_Array: only on a protected type with entries.

namespace {
// Two stages with separate messages: the id and kind fail with the line in pre, and a type without
// entries fails with the line in body. E_Void passes the first stage and still has to meet the
// second.
void Check_Entry_Bodies_Array(Node_Id e, Types::Int pre, Types::Int body) {
  if (!Sinfo::Nodes::Is_Node_Id(e)) [[unlikely]]
    Raise_Precondition(pre);
  Entity_Kind k = Ekind(e);
  if (k != E_Void && k != E_Protected_Type && k != E_Protected_Subtype) [[unlikely]]
    Raise_Precondition(pre);
  Check(Einfo::Utils::Has_Entry_Entities(e), body);
}
} // namespace

Node_Id Entry_Bodies_Array(Node_Id e) {
  const Accessor_Lines& l = Lines_Of(F::F_Entry_Bodies_Array);
  Check_Entry_Bodies_Array(e, l.Getter_Pre, l.Getter_Body);
  return Read_Place(e, F::F_Entry_Bodies_Array);
}
void Set_Entry_Bodies_Array(Node_Id e, Node_Id val) {
  const Accessor_Lines& l = Lines_Of(F::F_Entry_Bodies_Array);
  Check_Entry_Bodies_Array(e, l.Setter_Pre, l.Setter_Body);
  Write_Place(e, F::F_Entry_Bodies_Array, val);
}

// --- Flags and links of tagged types.

bool Has_Dispatch_Table(Node_Id e) {
  return Asserted_Get<bool, F::F_Has_Dispatch_Table, Is_Tagged_Type>(e);
}
void Set_Has_Dispatch_Table(Node_Id e, bool val) {
  Asserted_Set<bool, F::F_Has_Dispatch_Table, Is_Tagged_Type>(e, val);
}

bool Has_First_Controlling_Parameter_Aspect(Node_Id e) {
  return Asserted_Get<bool, F::F_Has_First_Controlling_Parameter_Aspect,
                      May_Have_First_Controlling_Parameter>(e);
}
void Set_Has_First_Controlling_Parameter_Aspect(Node_Id e, bool val) {
  Asserted_Set<bool, F::F_Has_First_Controlling_Parameter_Aspect,
               May_Have_First_Controlling_Parameter>(e, val);
}

bool Has_Private_Extension(Node_Id e) {
  return Asserted_Get<bool, F::F_Has_Private_Extension, Is_Tagged_Type>(e);
}
void Set_Has_Private_Extension(Node_Id e, bool val) {
  Asserted_Set<bool, F::F_Has_Private_Extension, Is_Tagged_Type>(e, val);
}

bool Has_Unsigned_Base_Range_Aspect(Node_Id e) {
  return Asserted_Get<bool, F::F_Has_Unsigned_Base_Range_Aspect, Einfo::Utils::Is_Type>(e);
}
void Set_Has_Unsigned_Base_Range_Aspect(Node_Id e, bool val) {
  Asserted_Set<bool, F::F_Has_Unsigned_Base_Range_Aspect, Einfo::Utils::Is_Type>(e, val);
}

bool Itype_Printed(Node_Id e) {
  return Asserted_Get<bool, F::F_Itype_Printed, Is_Itype>(e);
}
void Set_Itype_Printed(Node_Id e, bool val) {
  Asserted_Set<bool, F::F_Itype_Printed, Is_Itype>(e, val);
}

Node_Id No_Tagged_Streams_Pragma(Node_Id e) {
  return Asserted_Get<Node_Id, F::F_No_Tagged_Streams_Pragma, Is_Tagged_Type>(e);
}
void Set_No_Tagged_Streams_Pragma(Node_Id e, Node_Id val) {
  Asserted_Set<Node_Id, F::F_No_Tagged_Streams_Pragma, Is_Tagged_Type>(e, val);
}

// --- Nonzero_Is_True: a flag of Boolean types, read on the base type.

bool Nonzero_Is_True(Node_Id e) {
  // The value comes from the base type, while the assertion looks at the root. An id that is no
  // entity fails in Base_Type_Of, before either.
  bool v = Read_Place(Einfo::Utils::Base_Type_Of(e), F::F_Nonzero_Is_True);
  Check(Has_Boolean_Root(e), Lines_Of(F::F_Nonzero_Is_True).Getter_Body);
  return v;
}
void Set_Nonzero_Is_True(Node_Id e, bool val) {
  Types::Int line = Lines_Of(F::F_Nonzero_Is_True).Setter_Body;
  Check(Has_Boolean_Root(e), line);
  // As for Can_Use_Internal_Rep, the write goes to the entity given, so it must be the base type
  // that the getter reads.
  Check(Einfo::Utils::Is_Base_Type(e), line + 1);
  Write_Place(e, F::F_Nonzero_Is_True, val);
}

// --- Prival: only on a component of a protected type.

Node_Id Prival(Node_Id e) {
  return Asserted_Get<Node_Id, F::F_Prival, Is_Protected_Type_Component>(e);
}
void Set_Prival(Node_Id e, Node_Id val) {
  Asserted_Set<Node_Id, F::F_Prival, Is_Protected_Type_Component>(e, val);
}

Node_Id Static_Initialization(Node_Id e) {
  // The condition is a negative one, so an entity whose dispatching flag has not been set yet
  // passes.
  return Asserted_Get<Node_Id, F::F_Static_Initialization, Is_Not_Dispatching_Operation>(e);
}
void Set_Static_Initialization(Node_Id e, Node_Id val) {
  Asserted_Set<Node_Id, F::F_Static_Initialization, Is_Not_Dispatching_Operation>(e, val);
}

// --- Thunks and wrappers.

Node_Id Thunk_Entity(Node_Id e) {
  const Accessor_Lines& l = Lines_Of(F::F_Thunk_Entity);
  Check_Subprogram_Kinds(e, l.Getter_Pre);
  // The kind is checked first, so Is_Thunk is asked of functions and procedures alone.
  Check(Is_Thunk(e), l.Getter_Body);
  return Read_Place(e, F::F_Thunk_Entity);
}
void Set_Thunk_Entity(Node_Id e, Node_Id val) {
  const Accessor_Lines& l = Lines_Of(F::F_Thunk_Entity);
  Check_Subprogram_Kinds(e, l.Setter_Pre);
  // The setter asserts the flag too, so a new thunk must be marked with Is_Thunk before its target
  // is stored.
  Check(Is_Thunk(e), l.Setter_Body);
  Write_Place(e, F::F_Thunk_Entity, val);
}

Node_Id Wrapped_Entity(Node_Id e) {
  const Accessor_Lines& l = Lines_Of(F::F_Wrapped_Entity);
  Check_Subprogram_Kinds(e, l.Getter_Pre);
  Check(Is_Primitive_Wrapper(e), l.Getter_Body);
  return Read_Place(e, F::F_Wrapped_Entity);
}
void Set_Wrapped_Entity(Node_Id e, Node_Id val) {
  const Accessor_Lines& l = Lines_Of(F::F_Wrapped_Entity);
  Check_Subprogram_Kinds(e, l.Setter_Pre);
  // The wrapper flag has to be set before this link, in the same order as for thunks.
  Check(Is_Primitive_Wrapper(e), l.Setter_Body);
  Write_Place(e, F::F_Wrapped_Entity, val);
}

} // namespace Einfo::Entities
