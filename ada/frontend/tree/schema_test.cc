// The generated schema tables: images, places, field lists and sizes, as callers read them;
// and the two kind getters.
#include "ada/frontend/tree/einfo_entities.h"
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/frontend/tree/tree_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Sinfo::Nodes;
using namespace Einfo::Entities;

// Writes a field's place as compact text: F_Link gives s4, the flag F_In_List gives s0:20 and the
// two-bit F_Small_Paren_Count gives s0:26-27.
std::string Place_Text(Tree_Field f) {
  Field_Place p = Place_Of(f);
  std::string s = "s" + std::to_string(p.Slot);
  // A 32-bit field fills its slot, so bit numbers would add nothing.
  if (Field_Size[Field_Descriptors[f].Kind] == 32)
    return s;
  s += ":" + std::to_string(p.First_Bit);
  if (p.Last_Bit != p.First_Bit)
    s += "-" + std::to_string(p.Last_Bit);
  return s;
}

TEST(Schema, ImagesAndPlaces) {
  // Casting plain numbers pins the position of a kind as well as its name: a kind added or removed
  // before it would shift the image.
  EXPECT_EQ(Node_Kind_Image(static_cast<Node_Kind>(169)), "N_SCIL_DISPATCH_TABLE_TAG_INIT");
  EXPECT_EQ(Node_Kind_Image(N_Unused_At_Start), "N_UNUSED_AT_START");
  EXPECT_EQ(Node_Kind_Image(static_cast<Node_Kind>(241)), "N_UNUSED_AT_END");
  EXPECT_EQ(Entity_Kind_Image(static_cast<Entity_Kind>(0)), "E_VOID");
  EXPECT_EQ(Entity_Kind_Image(static_cast<Entity_Kind>(77)), "E_ASSERTION_LEVEL");
  EXPECT_EQ(Tree_Field_Image(F_Nkind), "F_NKIND");
  EXPECT_EQ(Tree_Field_Image(F_Wrapped_Statements), "F_WRAPPED_STATEMENTS");

  // Code that works on raw header words depends on these places, such as the list tests, which set
  // bit 20 of slot 0 and store into slot 4 by hand.
  struct Case {
    Tree_Field Field;
    const char* Place;
  } cases[] = {
      {F_Small_Paren_Count, "s0:26-27"},
      {F_Ekind, "s0:8-15"},
      {F_Basic_Convention, "s8:0-7"},
      {F_Homonym, "s1"},
      {F_Scope, "s2"},
      {F_Sloc, "s3"},
      {F_Link, "s4"},
      {F_In_List, "s0:20"},
      {F_Component_Alignment, "s38:0-1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Place_Text(c.Field), c.Place) << Tree_Field_Image(c.Field);

  // The flag at offset 1331 is bit 19 of slot 41.
  int found = 0;
  // Flag offsets count single bits, so 1331 is 41 * 32 + 19. The scan does not stop at the first
  // match, because more than one field may use the same bit.
  for (int f = 0; f < Tree_Field_Count; ++f) {
    const Field_Descriptor& d = Field_Descriptors[f];
    if (d.Kind == Flag_Field && d.Offset == 1331) {
      ++found;
      EXPECT_EQ(Place_Text(static_cast<Tree_Field>(f)), "s41:19");
    }
  }
  // Without this, the test would pass when no field had that offset.
  EXPECT_GT(found, 0);
  EXPECT_EQ(Field_Descriptors[F_Associated_Storage_Pool].Type_Only, Root_Type_Only);
  EXPECT_EQ(Field_Descriptors[F_C_Pass_By_Copy].Type_Only, Impl_Base_Type_Only);
}

// Builds an expected field list: the fields from F_Nkind to F_Link in enumeration order, then the
// given ones. The caller must give those in ascending order, because the result is compared
// element by element.
std::vector<uint16_t> Header_Plus(std::initializer_list<uint16_t> more) {
  std::vector<uint16_t> v;
  for (int f = F_Nkind; f <= F_Link; ++f)
    v.push_back(static_cast<uint16_t>(f));
  v.insert(v.end(), more);
  return v;
}

TEST(Schema, NodeFieldTable) {
  auto at = Node_Field_Table(N_At_Clause);
  EXPECT_EQ(std::vector<uint16_t>(at.begin(), at.end()), Header_Plus({F_Expression, F_Identifier}));
  EXPECT_EQ(Node_Size_In_Slots[N_At_Clause], 8);
  // The defining kinds share one layout size. Fields and slots differ in number, 15 against 8,
  // because flags and small fields are packed into common slots.
  for (Node_Kind k :
       {N_Defining_Character_Literal, N_Defining_Identifier, N_Defining_Operator_Symbol}) {
    EXPECT_EQ(Node_Field_Table(k).size(), 15u);
    EXPECT_EQ(Node_Size_In_Slots[k], 8);
  }
  EXPECT_EQ(Node_Field_Table(N_Function_Call).size(), 33u);
  EXPECT_EQ(Node_Size_In_Slots[N_Aspect_Specification], 12);
  EXPECT_EQ(Node_Size_In_Slots[N_Formal_Incomplete_Type_Definition], 5);
  std::size_t longest = 0;
  for (int k = 0; k < Node_Kind_Count; ++k) {
    auto list = Node_Field_Table(static_cast<Node_Kind>(k));
    longest = std::max(longest, list.size());
    // This must stop the test on failure, since the code below indexes the first 11 elements and
    // takes the last one.
    ASSERT_GE(list.size(), 11u) << k;
    for (std::size_t i = 0; i < 11; ++i)
      EXPECT_EQ(list[i], i) << k;
    // Strictly ascending order also rules out duplicates, and it makes the last element the
    // largest, so one comparison with First_Entity_Field covers the whole list.
    for (std::size_t i = 1; i < list.size(); ++i)
      EXPECT_LT(list[i - 1], list[i]) << k;
    EXPECT_LT(list.back(), First_Entity_Field) << k;
  }
  // No kind has more fields than the 33 of N_Function_Call, tested above.
  EXPECT_EQ(longest, 33u);
}

TEST(Schema, EntityFieldTable) {
  // Size does not follow from the number of fields: E_Void has 235 fields in 59 slots,
  // E_Record_Type 288 in 54.
  struct Case {
    Entity_Kind Kind;
    std::size_t Length;
    int Size;
  } cases[] = {{E_Void, 235, 59},          {E_Record_Type, 288, 54},
               {E_Named_Integer, 192, 21}, {E_Named_Real, 192, 21},
               {E_Function, 263, 64},      {E_Entry_Index_Parameter, 192, 21}};
  for (const Case& c : cases) {
    EXPECT_EQ(Entity_Field_Table(c.Kind).size(), c.Length) << Entity_Kind_Image(c.Kind);
    EXPECT_EQ(Entity_Size_In_Slots[c.Kind], c.Size) << Entity_Kind_Image(c.Kind);
  }
  for (int e = 0; e < Entity_Kind_Count; ++e) {
    auto list = Entity_Field_Table(static_cast<Entity_Kind>(e));
    // Entity lists leave out the node header fields and begin with the entity kind, unlike the
    // node lists.
    EXPECT_EQ(list[0], F_Ekind);
    EXPECT_EQ(list[1], F_Basic_Convention);
    for (std::size_t i = 1; i < list.size(); ++i)
      EXPECT_LT(list[i - 1], list[i]) << e;
  }
}

class Kinds : public Tree_Test {};

TEST_F(Kinds, NkindReadsTheLowByteAndChecksNothing) {
  Types::Node_Id empty = Atree::Make_Node_Of_Kind(N_Empty);
  ASSERT_EQ(empty, 0);
  // Sets the 24 bits above the kind byte, so a reader that failed to mask them off would return a
  // wrong kind.
  Atree::Header_Word(empty, 0) |= 0xFFFFFF00u; // flags and an entity kind byte
  EXPECT_EQ(Nkind(Types::Empty), N_Empty);
}

TEST_F(Kinds, EkindPrecondition) {
  // The order matters: the first two nodes take ids 0 and 1, so the ids Empty and Error belong to
  // real nodes when Ekind is asked about them.
  Types::Node_Id empty = Atree::Make_Node_Of_Kind(N_Empty);
  Types::Node_Id error = Atree::Make_Node_Of_Kind(N_Error);
  Types::Node_Id ident = Atree::Make_Node_Of_Kind(N_Identifier);
  Types::Node_Id entity = Atree::Make_Node_Of_Kind(N_Defining_Identifier);
  const std::string message =
      "ADA.ASSERTIONS.ASSERTION_ERROR: failed precondition from einfo-entities:219";
  // Special nodes, an id beyond the table, negative ids and a node that is no entity all give the
  // same message.
  for (Types::Node_Id id : {empty, error, 2'000'000'000, -1, -99'999'999, ident})
    EXPECT_EQ(Raised([&] { Ekind(id); }), message) << id;
  // N_Empty fails the test of a typed node, before the entity test.
  Types::Node_Id empty_kind = Atree::Make_Node_Of_Kind(N_Empty);
  // This node has an ordinary id, so here it is the kind N_Empty that is refused, not the id 0.
  EXPECT_EQ(Raised([&] { Ekind(empty_kind); }), message);

  EXPECT_EQ(Ekind(entity), E_Void);
  // Fills bits 16 to 31 and leaves the entity kind in bits 8 to 15 at zero, which is E_Void.
  Atree::Header_Word(entity, 0) |= 0xFFFF0000u; // flags above the entity kind
  EXPECT_EQ(Ekind(entity), E_Void);
  for (Node_Kind k : {N_Defining_Character_Literal, N_Defining_Operator_Symbol})
    EXPECT_EQ(Ekind(Atree::Make_Node_Of_Kind(k)), E_Void);
}

} // namespace
