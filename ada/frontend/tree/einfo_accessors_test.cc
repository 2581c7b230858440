// The entity attribute accessors: over all generated ones the places, read defaults, checks and
// their messages, the read-through of type-family fields and the base-type assertion of their
// setters; then the accessors that assert a condition of their own.
#include "ada/frontend/tree/einfo_entities_catalog.h"
#include "ada/frontend/tree/einfo_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Einfo::Entities;
using Catalog::Accessor;
using Sinfo::Nodes::Field_Descriptors;
using Sinfo::Nodes::Field_Size;
using Sinfo::Nodes::Place_Of;
using Sinfo::Nodes::Tree_Field;
using Sinfo::Nodes::Tree_Field_Image;
using Types::Int;
using Types::Node_Id;
namespace F = Sinfo::Nodes;

// Admitted is a bit set over entity kinds in 64-bit words. Kind 70, for example, is bit 6 of word
// 1: 70 >> 6 is 1 and 70 & 63 is 6. The result depends on the numeric order of Entity_Kind.
bool Admits(const Accessor& a, int k) {
  return (a.Admitted[k >> 6] >> (k & 63)) & 1;
}

class Entity_Accessors : public Entity_Test {
protected:
  // Snapshot of the slots of an entity. Tests take one before and one after a setter and compare
  // them, which also catches a write outside the field's own place.
  static std::vector<uint32_t> Words(Node_Id n) {
    std::vector<uint32_t> w;
    for (Int s = 0; s < Atree::Entity_Slot_Count; ++s)
      w.push_back(Atree::Slot_Word(n, s));
    return w;
  }
  // A kind that holds the field, preferring one that is its own base, implementation base and
  // root type (not private or incomplete), so that a read-through reads the entity itself.
  static Entity_Kind Holder_Of(Tree_Field f) {
    // Remembers the first holder of any sort, used only if no plain one turns up. -1 means none
    // seen yet.
    int found = -1;
    for (int k = 0; k < Entity_Kind_Count; ++k)
      for (uint16_t g : Entity_Field_Table(static_cast<Entity_Kind>(k)))
        if (g == f) {
          // The range test relies on the declaration order of Entity_Kind: a kind inserted between
          // the two bounds is excluded as well.
          bool plain = Einfo::Utils::Is_Base_Kind(static_cast<Entity_Kind>(k)) &&
                       !(k >= E_Record_Type_With_Private && k <= E_Incomplete_Subtype) &&
                       k != E_Class_Wide_Type;
          // The first plain kind wins at once. Otherwise the search goes on to the last kind
          // before settling for the fallback.
          if (plain)
            return static_cast<Entity_Kind>(k);
          if (found < 0)
            found = k;
        }
    return static_cast<Entity_Kind>(found);
  }
};

TEST_F(Entity_Accessors, EveryGeneratedFieldReadsBackWhatItsSetterStoredAtItsPlaceAlone) {
  for (const Accessor& a : Catalog::Accessors) {
    // Hand-written accessors assert conditions of their own and would raise on a bare entity;
    // OwnAssertions covers them.
    if (a.Hand_Written)
      continue;
    std::string name(Tree_Field_Image(a.Field));
    const F::Field_Descriptor& d = Field_Descriptors[a.Field];
    // A new entity for each accessor, so that no value stored for an earlier field can hide a
    // wrong default or a stray write.
    Node_Id e = New_Type(Holder_Of(a.Field));
    // A stored 0 reads No_Elist or No_Uint only in those kinds.
    Int zero = d.Kind == F::Elist_Id_Field ? F::No_Elist
               : d.Kind == F::Uint_Field   ? static_cast<Int>(Uintp::No_Uint)
                                           : 0;
    // Fields numbered up to F_Ekind and fields in slot 5 are left out of the default check only;
    // storing and reading back is still checked for them below.
    if (a.Field > F::F_Ekind && F::Place_Of(a.Field).Slot != 5)
      EXPECT_EQ(a.Get(e), zero) << name;
    // Taken after the entity is made and before the setter runs, so the difference is due to the
    // setter alone.
    std::vector<uint32_t> before = Words(e);
    int width = Field_Size[d.Kind];
    // The value has to fit the width: 1 for one bit, 3 for two bits so that both are set, 0x5A for
    // a byte. Wider fields get the field number added, so two of them never expect the same value.
    Int value = width == 1 ? 1 : width == 2 ? 3 : width == 8 ? 0x5A : 0x0123'4567 + a.Field;
    a.Set(e, value);
    EXPECT_EQ(a.Get(e), value) << name;
    std::vector<uint32_t> after = Words(e);
    F::Field_Place p = Place_Of(a.Field);
    // For a byte at bit 16 the mask is 0xFF << 16, or 0x00FF0000. Full words are handled apart
    // because shifting a 32-bit value by 32 is undefined in C++.
    uint32_t mask = width == 32 ? ~0u : ((1u << width) - 1) << p.First_Bit;
    for (Int s = 0; s < Atree::Entity_Slot_Count; ++s) {
      // The XOR leaves the bits that changed. In the field's own slot those under the mask are
      // allowed, in every other slot none are, so neighbours in the same word are protected too.
      uint32_t changed = before[s] ^ after[s];
      EXPECT_EQ(changed & ~(s == p.Slot ? mask : 0u), 0u) << name << " slot " << s;
    }
    // The checks above would also hold for bits that never moved; this one requires the setter to
    // have changed the slot.
    EXPECT_NE(before[p.Slot], after[p.Slot]) << name;
    // Setters never translate: the absent values are stored as they are.
    if (zero != 0) {
      // Reached for list and Uint fields only. A fresh slot and an explicitly stored absent value
      // read the same, although the slot holds 0 in one case and the value itself in the other.
      a.Set(e, zero);
      EXPECT_EQ(static_cast<Int>(Atree::Slot_Word(e, p.Slot)), zero) << name;
      EXPECT_EQ(a.Get(e), zero) << name;
    }
  }
}

TEST_F(Entity_Accessors, ChecksComeInOrderWithTheirOwnersMessages) {
  // A valid node that is not an entity. It passes the range check and fails later than an id
  // outside the range does.
  Node_Id identifier = Atree::Make_Node_Of_Kind(F::N_Identifier);
  for (const Accessor& a : Catalog::Accessors) {
    // Only accessors with one of these two checks follow the pattern tested here; the rest are
    // passed over.
    if (a.Hand_Written || (a.Check != Catalog::All && a.Check != Catalog::Kinds))
      continue;
    std::string name(Tree_Field_Image(a.Field));
    const Accessor_Lines& l = Lines_Of(a.Field);
    // An assertion that ends the test, because the expected messages below are built from these
    // line numbers and mean nothing if they are 0.
    ASSERT_NE(l.Getter_Pre, 0) << name;
    EXPECT_GT(l.Setter_Pre, l.Getter_Pre) << name;
    // Beyond the node range and every negative id: the accessor's own message in both forms.
    for (Node_Id bad : {2'000'000'000, -1, -199'999'999}) {
      EXPECT_EQ(Raised([&] { a.Get(bad); }), Pre(l.Getter_Pre)) << name << " " << bad;
      EXPECT_EQ(Raised([&] { a.Set(bad, 0); }), Pre(l.Setter_Pre)) << name << " " << bad;
    }
    // Empty and a node that is no entity: the own message for "all", Ekind's for a set.
    for (Node_Id bad : {Types::Empty, identifier}) {
      // An accessor with a set of kinds first has to read the kind, and that read raises for a
      // node that has none. So the message is Ekind's, and the accessor's own check is not
      // reached.
      std::string get = a.Check == Catalog::All ? Pre(l.Getter_Pre) : Ekind_Message;
      std::string set = a.Check == Catalog::All ? Pre(l.Setter_Pre) : Ekind_Message;
      EXPECT_EQ(Raised([&] { a.Get(bad); }), get) << name;
      EXPECT_EQ(Raised([&] { a.Set(bad, 0); }), set) << name;
    }
    // An entity of a kind the set leaves out: the accessor's own message.
    if (a.Check == Catalog::Kinds) {
      // Looks for the first kind the set leaves out. A set admitting every kind would run off the
      // end, which the assertion below reports before k is used as a kind.
      int k = 0;
      while (k < Entity_Kind_Count && Admits(a, k))
        ++k;
      ASSERT_LT(k, Entity_Kind_Count) << name;
      Node_Id other = New_Entity(static_cast<Entity_Kind>(k));
      EXPECT_EQ(Raised([&] { a.Get(other); }), Pre(l.Getter_Pre)) << name;
      EXPECT_EQ(Raised([&] { a.Set(other, 0); }), Pre(l.Setter_Pre)) << name;
    }
  }
}

TEST_F(Entity_Accessors, TypeFamilySettersAssertABaseTypeAndReadersReadThroughIt) {
  for (const Accessor& a : Catalog::Accessors) {
    // Only fields stored once for a whole type family matter here, those that a subtype reads from
    // its base.
    if (a.Hand_Written || Field_Descriptors[a.Field].Type_Only == F::No_Type_Only)
      continue;
    std::string name(Tree_Field_Image(a.Field));
    // A subtype of an admitted kind, whose base type is a plain type of the field's holders.
    int k = 0;
    // The loop goes on while a condition fails, so it stops at a kind that is not a base kind, is
    // admitted by the accessor and holds the field. The last part matters because an admitted kind
    // need not hold it.
    while (k < Entity_Kind_Count &&
           (Einfo::Utils::Is_Base_Kind(static_cast<Entity_Kind>(k)) || !Admits(a, k) ||
            !Atree::Entity_Kind_Has_Field(static_cast<Entity_Kind>(k), a.Field)))
      ++k;
    // Some fields have no such subtype kind; there is nothing to read through for them, so they
    // are skipped.
    if (k == Entity_Kind_Count)
      continue;
    // The value will live in this base. The subtype is linked to it, and both the direct read and
    // the read by number have to end up here.
    Node_Id base = New_Type(Holder_Of(a.Field));
    Node_Id sub = New_Type(static_cast<Entity_Kind>(k), base);
    int width = Field_Size[Field_Descriptors[a.Field].Kind];
    Int value = width == 1 ? 1 : width == 2 ? 2 : 0x0765'4321;
    std::vector<uint32_t> before = Words(sub);
    // The precondition passes, since the kind is admitted, and the base-type assertion in the body
    // raises. The comparison below shows that it does so before anything is stored.
    EXPECT_EQ(Raised([&] { a.Set(sub, value); }), Body(Lines_Of(a.Field).Setter_Body)) << name;
    EXPECT_EQ(Words(sub), before) << name;
    // Stored on the base and read from the subtype, which has no value of its own.
    a.Set(base, value);
    EXPECT_EQ(a.Get(sub), value) << name;
    // The storage's read by number goes through the same type.
    EXPECT_EQ(static_cast<Int>(Atree::Get_Field_By_Id(sub, a.Field)), value) << name;
  }
}

TEST_F(Entity_Accessors, StatedPlacesDefaultsAndReadThroughs) {
  Node_Id pkg = New_Entity(E_Package);
  // Nothing has been stored yet. Which default a fresh field reads depends on the kind of the
  // field: here it is -199'999'999, for Esize below it is No_Uint, and for Alignment,
  // Enumeration_Rep and Delta_Value a plain 0.
  EXPECT_EQ(Abstract_States(pkg), -199'999'999);
  Node_Id lit = New_Entity(E_Enumeration_Literal);
  EXPECT_EQ(static_cast<Int>(Esize(lit)), -2'100'000'000);
  EXPECT_EQ(static_cast<Int>(Alignment(lit)), 0);
  EXPECT_EQ(static_cast<Int>(Enumeration_Rep(lit)), 0);
  Node_Id fixed = New_Type(E_Ordinary_Fixed_Point_Type);
  EXPECT_EQ(static_cast<Int>(Delta_Value(fixed)), 0);
  // Stored explicitly, the value stands in the slot as it is. Only the reader turns a 0 into
  // No_Uint.
  Set_Esize(lit, Uintp::No_Uint);
  EXPECT_EQ(static_cast<Int>(Atree::Slot_Word(lit, Place_Of(F::F_Esize).Slot)), -2'100'000'000);
  EXPECT_EQ(Esize(lit), Uintp::No_Uint);

  Node_Id v = New_Entity(E_Variable);
  // The checks are relative to this word, so bits that New_Entity had already set do not matter.
  // Address_Taken adds bit 29 and From_Limited_With bit 17, and the second setter must leave the
  // first bit alone.
  uint32_t w0 = Atree::Header_Word(v, 0);
  Set_Address_Taken(v, true);
  EXPECT_EQ(Atree::Header_Word(v, 0), w0 | (1u << 29));
  Set_From_Limited_With(v, true);
  EXPECT_EQ(Atree::Header_Word(v, 0), w0 | (1u << 29) | (1u << 17));
  // Fills everything around the low byte with ones. Storing 3 must give 0xFFFFFF03: a setter that
  // clears too much would lose some of the ones.
  Atree::Slot_Word(v, 8) = 0xFFFF'FF00u;
  Set_Basic_Convention(v, static_cast<Snames::Convention_Id>(3));
  EXPECT_EQ(Atree::Slot_Word(v, 8), 0xFFFF'FF03u);
  // Homonym takes up all of header word 1, so its old contents are saved here and put back after
  // the check.
  uint32_t w1 = Atree::Header_Word(v, 1);
  Set_Homonym(v, 77);
  EXPECT_EQ(Atree::Header_Word(v, 1), 77u);
  Set_Homonym(v, static_cast<Node_Id>(w1));

  // Has_Pragma_Pack of an array subtype is bit 24 of slot 18 of its implementation base type.
  Node_Id array = New_Type(E_Array_Type);
  Node_Id sub = New_Type(E_Array_Subtype, array);
  // A second subtype of the same array, to show that one bit on the base serves every subtype and
  // is not copied to each.
  Node_Id sub2 = New_Type(E_Array_Subtype, array);
  EXPECT_EQ(Raised([&] { Set_Has_Pragma_Pack(sub, true); }),
            Body(Lines_Of(F::F_Has_Pragma_Pack).Setter_Body));
  Set_Has_Pragma_Pack(array, true);
  EXPECT_EQ(Atree::Slot_Word(array, 18), 1u << 24);
  EXPECT_TRUE(Has_Pragma_Pack(sub));
  EXPECT_TRUE(Has_Pragma_Pack(sub2));
  // An access type is not in the admitted set, so this fails the precondition. The setter on the
  // subtype above passed that and failed in the body.
  EXPECT_EQ(Raised([&] { Has_Pragma_Pack(New_Type(E_Access_Type)); }),
            Pre(Lines_Of(F::F_Has_Pragma_Pack).Getter_Pre));

  // Access_Disp_Table of a record subtype reads through the full base type; its setter passes
  // the precondition and fails the body assertion.
  Node_Id rec = New_Type(E_Record_Type);
  Node_Id rsub = New_Type(E_Record_Subtype, rec);
  Set_Access_Disp_Table(rec, -199'999'000);
  EXPECT_EQ(Access_Disp_Table(rsub), -199'999'000);
  EXPECT_EQ(Raised([&] { Set_Access_Disp_Table(rsub, 5); }),
            Body(Lines_Of(F::F_Access_Disp_Table).Setter_Body));
}

TEST_F(Entity_Accessors, CoreAttributes) {
  EXPECT_EQ(Raised([] { Is_Tagged_Type(Types::Empty); }),
            Pre(Lines_Of(F::F_Is_Tagged_Type).Getter_Pre));
  // The check asks only for an entity, so even E_Void is accepted and reads false. Empty, one line
  // earlier, is refused.
  EXPECT_FALSE(Is_Tagged_Type(New_Entity(E_Void)));
  Node_Id c = New_Entity(E_Constant);
  // Full_View belongs to a set of kinds: a constant is admitted, a variable is not. A node that is
  // no entity fails even earlier, when its kind is read.
  Set_Full_View(c, 9);
  EXPECT_EQ(Full_View(c), 9);
  EXPECT_EQ(Raised([&] { Full_View(New_Entity(E_Variable)); }),
            Pre(Lines_Of(F::F_Full_View).Getter_Pre));
  Node_Id identifier = Atree::Make_Node_Of_Kind(F::N_Identifier);
  EXPECT_EQ(Raised([&] { Full_View(identifier); }), Ekind_Message);
  // The message is that of Is_Tagged_Type, because this accessor asks for the tag first and that
  // question already fails for a node that is no entity.
  EXPECT_EQ(Raised([&] { Has_Private_Extension(identifier); }),
            Pre(Lines_Of(F::F_Is_Tagged_Type).Getter_Pre));
  Node_Id pkg = New_Entity(E_Package);
  EXPECT_EQ(Raised([&] { Is_Primitive_Wrapper(pkg); }),
            Pre(Lines_Of(F::F_Is_Primitive_Wrapper).Getter_Pre));
  // Is_Thunk can be stored on a package: the flag itself is not limited to subprograms. The limits
  // are in Thunk_Entity, which is tested below.
  Set_Is_Thunk(pkg, true);
  EXPECT_TRUE(Is_Thunk(pkg));
}

// The accessors that assert a condition of their own: each row a setup, the call, and what it
// raises (empty: it passes).
TEST_F(Entity_Accessors, OwnAssertions) {
  Node_Id identifier = Atree::Make_Node_Of_Kind(F::N_Identifier);
  // The three helpers build the expected message from the line table. Several rows name a
  // different field than the one they call, because the failing check sits in an accessor that the
  // called one uses.
  auto get_body = [](Tree_Field f) { return Body(Lines_Of(f).Getter_Body); };
  auto set_body = [](Tree_Field f) { return Body(Lines_Of(f).Setter_Body); };
  auto pre = [](Tree_Field f) { return Pre(Lines_Of(f).Getter_Pre); };

  // Kept untagged, as the counterpart of tagged: the same accessors are expected to raise for this
  // one.
  Node_Id rec = New_Type(E_Record_Type);
  Node_Id tagged = New_Type(E_Record_Type);
  Set_Is_Tagged_Type(tagged, true);
  Set_Has_Private_Extension(tagged, true);
  Node_Id fn = New_Entity(E_Function);
  Node_Id thunk = New_Entity(E_Function);
  Set_Is_Thunk(thunk, true);
  Node_Id proc = New_Entity(E_Procedure);
  // From source, on a node whose Chars would fail its own check.
  Node_Id from_source = Atree::Make_Node_Of_Kind(F::N_Null_Statement);
  Sinfo::Nodes::Set_Comes_From_Source(from_source, true);
  // Corresponding_Equality accepts a "/=" that does not come from source. The name is what sets
  // this function apart from fn, which the same setter refuses.
  Node_Id ne = New_Entity(E_Function);
  Sinfo::Nodes::Set_Chars(ne, Snames::Name_Op_Ne);
  // Starts unconstrained and is made constrained by a later row, so the order of the rows on it
  // matters.
  Node_Id disc = New_Type(E_Record_Type);
  Node_Id integer = New_Type(E_Signed_Integer_Type);
  Node_Id boolean = New_Type(E_Enumeration_Type);
  // Has to be registered before the flag is set below, since Set_Nonzero_Is_True refuses types
  // that are not Boolean, as the row on integer shows.
  Stand::Predefined_Entity_Table[Stand::S_Boolean] = boolean;
  // Reading on this subtype finds the flag of its base. Setting passes the setter's first
  // assertion, because the type is Boolean, and fails the second one a line further down, hence
  // Setter_Body + 1.
  Node_Id bool_sub = New_Type(E_Enumeration_Subtype, boolean);
  Set_Nonzero_Is_True(boolean, true);
  Node_Id dispatching = New_Entity(E_Procedure);
  Set_Is_Dispatching_Operation(dispatching, true);
  Node_Id component = New_Entity(E_Component);
  // The scope decides whether Prival is allowed. A record as scope makes it raise here; further
  // down a component of a protected type is accepted.
  Sinfo::Nodes::Set_Scope(component, rec);
  Node_Id tag = New_Entity(E_Component);
  Set_Is_Tag(tag, true);

  // The rows run from top to bottom on shared entities, and some depend on values stored by
  // earlier ones, such as those on disc and fn. Moving or removing a row can change what a later
  // one raises.
  struct Row {
    const char* What;
    std::function<void()> Call;
    std::string Raises;
  } rows[] = {
      {"private extension of a tagged record", [&] { EXPECT_TRUE(Has_Private_Extension(tagged)); },
       ""},
      {"private extension of an untagged record", [&] { Has_Private_Extension(rec); },
       get_body(F::F_Has_Private_Extension)},
      {"dispatch table of a non-entity", [&] { Has_Dispatch_Table(identifier); },
       pre(F::F_Is_Tagged_Type)},
      {"no tagged streams of an untagged type", [&] { No_Tagged_Streams_Pragma(rec); },
       get_body(F::F_No_Tagged_Streams_Pragma)},
      {"unsigned base range of E_Void", [&] { Has_Unsigned_Base_Range_Aspect(New_Entity(E_Void)); },
       get_body(F::F_Has_Unsigned_Base_Range_Aspect)},
      {"itype printed of a non-itype", [&] { Itype_Printed(rec); }, get_body(F::F_Itype_Printed)},
      {"thunk entity of a function that is no thunk", [&] { Thunk_Entity(fn); },
       get_body(F::F_Thunk_Entity)},
      {"thunk entity of a thunk",
       [&] {
         // The setter runs first so that the getter has something to return. This works because
         // Is_Thunk was set on thunk above; on fn the getter raises.
         Set_Thunk_Entity(thunk, 5);
         EXPECT_EQ(Thunk_Entity(thunk), 5);
       },
       ""},
      {"thunk entity of an operator", [&] { Thunk_Entity(New_Entity(E_Operator)); },
       pre(F::F_Thunk_Entity)},
      {"wrapped entity of a procedure that is no wrapper", [&] { Wrapped_Entity(proc); },
       get_body(F::F_Wrapped_Entity)},
      {"corresponding equality from source, Chars unread",
       [&] { Corresponding_Equality(from_source); }, get_body(F::F_Corresponding_Equality)},
      {"corresponding equality of an implicit \"/=\"",
       [&] {
         Set_Corresponding_Equality(ne, 6);
         EXPECT_EQ(Corresponding_Equality(ne), 6);
       },
       ""},
      {"corresponding equality of another name", [&] { Set_Corresponding_Equality(fn, 6); },
       set_body(F::F_Corresponding_Equality)},
      {"discriminant constraint set unchecked", [&] { Set_Discriminant_Constraint(disc, 42); }, ""},
      {"discriminant constraint read asserts", [&] { Discriminant_Constraint(disc); },
       get_body(F::F_Discriminant_Constraint)},
      {"discriminant constraint of a non-entity", [&] { Discriminant_Constraint(Types::Empty); },
       pre(F::F_Is_Constrained)},
      {"discriminant constraint once constrained",
       [&] {
         // The 42 was stored by an earlier row while disc was still unconstrained. The setter does
         // not check that, the getter does, so the value becomes readable only now.
         Set_Is_Constrained(disc, true);
         EXPECT_EQ(Discriminant_Constraint(disc), 42);
       },
       ""},
      {"dt position without its tag component",
       [&] {
         // Storing the position is allowed before the tag component is known, but reading it is
         // not. The 3 stays in place for a later row.
         Set_Dt_Position(fn, static_cast<Uintp::Uint>(3));
         Dt_Position(fn);
       },
       get_body(F::F_Dt_Position)},
      {"dt position of an operator", [&] { Dt_Position(New_Entity(E_Operator)); },
       pre(F::F_Dt_Position)},
      {"dt position once its tag component is known",
       [&] {
         // With the tag component recorded, the 3 stored by the earlier row can be read. Nothing
         // is stored again here.
         Set_Dtc_Entity(fn, tag);
         EXPECT_EQ(Dt_Position(fn), static_cast<Uintp::Uint>(3));
       },
       ""},
      {"itype printed of a non-entity", [&] { Itype_Printed(identifier); }, pre(F::F_Is_Itype)},
      {"static initialization of a non-entity", [&] { Static_Initialization(-3); },
       pre(F::F_Is_Dispatching_Operation)},
      {"unsigned base range of a non-entity", [&] { Has_Unsigned_Base_Range_Aspect(identifier); },
       Ekind_Message},
      {"prival of a non-entity", [&] { Prival(identifier); }, Ekind_Message},
      {"no tagged streams of a non-entity", [&] { Set_No_Tagged_Streams_Pragma(identifier, 1); },
       pre(F::F_Is_Tagged_Type)},
      {"dt entry count of a non-tag", [&] { Dt_Entry_Count(component); },
       get_body(F::F_Dt_Entry_Count)},
      {"dt entry count of a tag", [&] { EXPECT_EQ(Dt_Entry_Count(tag), Uintp::No_Uint); }, ""},
      {"dt entry count of a non-entity", [&] { Dt_Entry_Count(2'000'000'000); }, pre(F::F_Is_Tag)},
      {"nonzero is true of an integer", [&] { Nonzero_Is_True(integer); },
       get_body(F::F_Nonzero_Is_True)},
      {"nonzero is true of a Boolean subtype", [&] { EXPECT_TRUE(Nonzero_Is_True(bool_sub)); }, ""},
      {"nonzero is true set on a Boolean subtype", [&] { Set_Nonzero_Is_True(bool_sub, false); },
       Body(Lines_Of(F::F_Nonzero_Is_True).Setter_Body + 1)},
      {"nonzero is true set on an integer", [&] { Set_Nonzero_Is_True(integer, false); },
       set_body(F::F_Nonzero_Is_True)},
      {"static initialization of a dispatching operation",
       [&] { Static_Initialization(dispatching); }, get_body(F::F_Static_Initialization)},
      {"static initialization of a plain procedure",
       [&] {
         // Unlike dispatching, this procedure was never marked as a dispatching operation, so both
         // setter and getter accept it.
         Set_Static_Initialization(proc, 8);
         EXPECT_EQ(Static_Initialization(proc), 8);
       },
       ""},
      {"prival of a record component", [&] { Prival(component); }, get_body(F::F_Prival)},
      {"prival of a non-component, Scope unread", [&] { Prival(New_Entity(E_Variable)); },
       get_body(F::F_Prival)},
      {"first controlling parameter of a non-entity",
       [&] { Has_First_Controlling_Parameter_Aspect(identifier); }, pre(F::F_Is_Tagged_Type)},
      {"can use internal rep of a non-access type", [&] { Can_Use_Internal_Rep(rec); },
       get_body(F::F_Can_Use_Internal_Rep)},
      {"entry bodies array of E_Void", [&] { Entry_Bodies_Array(New_Entity(E_Void)); },
       Assertion +
           "einfo-utils:" + std::to_string(Einfo::Utils::Has_Entry_Entities_Assertion_Line)},
  };
  // A row that is meant to pass checks its value inside the call and expects the empty string
  // here, so a wrong value and an unexpected raise are reported separately.
  for (const Row& r : rows)
    EXPECT_EQ(Raised(r.Call), r.Raises) << r.What;

  // Prival of a component of a protected type reads slot 34.
  Node_Id prot = New_Type(E_Protected_Type);
  // Like component above, but with a protected type as its scope, which is the one difference that
  // lets Prival through.
  Node_Id pc = New_Entity(E_Component);
  Sinfo::Nodes::Set_Scope(pc, prot);
  Set_Prival(pc, 31);
  EXPECT_EQ(Atree::Slot_Word(pc, 34), 31u);
  EXPECT_EQ(Prival(pc), 31);
  // Entry_Bodies_Array on a protected type with an entry.
  Node_Id entry = New_Entity(E_Entry);
  // Entry_Bodies_Array requires the type to have an entry among its entities, so the entry is
  // linked in before the attribute is used.
  Set_First_Entity(prot, entry);
  Set_Entry_Bodies_Array(prot, 12);
  EXPECT_EQ(Entry_Bodies_Array(prot), 12);
}

} // namespace
