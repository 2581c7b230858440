// The generated kind tests of node and entity classes, in their three forms.
#include "ada/frontend/tree/einfo_entities.h"
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/frontend/tree/sinfo_nodes_catalog.h"
#include "ada/frontend/tree/tree_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace Sinfo::Nodes;
using namespace Einfo::Entities;
using Types::Node_Id;

class Kind_Tests : public Tree_Test {
protected:
  // Kinds are passed as plain ints so that the tables below can list them by number.
  Node_Id Node_Of(int kind) { return Atree::Make_Node_Of_Kind(static_cast<Node_Kind>(kind)); }
};

TEST_F(Kind_Tests, NodeClasses) {
  Node_Of(N_Empty); // Empty
  // One row per class: the test, kinds that belong and kinds that do not. Several of the outsiders
  // sit right at an edge, as with Node_With_Etype, where 78 is in and 79 is out.
  struct Case {
    const char* Test;
    bool (*Node)(Node_Id);
    std::vector<int> Members, Others;
  } cases[] = {
      {"Node_With_Etype", Is_Node_With_Etype, {9, 78}, {7, 8, 79}},
      {"Any_Expression", Is_Any_Expression_Node, {49, 50, 51, 52}, {78}},
      {"Non_Call_Statement", Is_Non_Call_Statement_Node, {138, 133}, {49}},
      {"Conditional_Construct", Is_Conditional_Construct_Node, {144}, {143}},
      {"Continue_Or_Exit_Statement", Is_Continue_Or_Exit_Statement_Node, {143, 144}, {145}},
      {"Node_With_Chars", Is_Node_With_Chars_Node, {6, 7, 8, 9, 42}, {5, 43}},
      {"Empty (the kind)", Is_Empty_Node, {7}, {0, 9}},
  };
  for (const Case& c : cases) {
    for (int k : c.Members)
      EXPECT_TRUE(c.Node(Node_Of(k))) << c.Test << " " << k;
    for (int k : c.Others)
      EXPECT_FALSE(c.Node(Node_Of(k))) << c.Test << " " << k;
  }
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop. Every
  // byte value is tried: the two classes may differ at 221 and nowhere else.
  for (int b = 0; b < 256; ++b) {
    auto k = static_cast<uint8_t>(b);
    EXPECT_EQ(Is_Discrete_Choice_Kind(k), Is_Discrete_Range_Or_Name_Kind(k) || b == 221) << b;
  }
  EXPECT_TRUE(Is_Discrete_Choice_Kind(221));
  EXPECT_FALSE(Is_Discrete_Range_Or_Name_Kind(221));
  // Only the kind byte counts.
  Node_Id n = Node_Of(N_Error);
  // The upper 24 bits of the header word are set and the low byte, which holds the kind, is kept.
  // A test that compared the whole word would now fail.
  Atree::Header_Word(n, 0) |= 0xFFFFFF00u;
  EXPECT_TRUE(Is_Node_With_Etype(n));
  EXPECT_TRUE(Is_Error_Node(n));
}

TEST_F(Kind_Tests, OrEmptyFormsReadNoHeaderOutsideTheNodeRange) {
  // With no header table at all, reading one would fault.
  Atree::Node_Header* saved = Atree::Node_Offsets.Items;
  // The pointer must be put back at the end of the test. The checks in between are EXPECT and not
  // ASSERT, so a failure does not skip that step.
  Atree::Node_Offsets.Items = nullptr;
  for (const Catalog::Kind_Test& t : Catalog::Node_Or_Empty_Tests) {
    EXPECT_TRUE(t.Test(0)) << t.Name;
    // Two ids lie far above the nodes in use, or wrap to -1, and the last is the id of a node
    // list. All must be answered false from the id alone.
    for (Node_Id id : {2'000'000'000, static_cast<Node_Id>(0xFFFFFFFFu), -99'999'999})
      EXPECT_FALSE(t.Test(id)) << t.Name << " " << id;
  }
  for (const Catalog::Kind_Test& t : Catalog::Entity_Or_Empty_Tests) {
    EXPECT_TRUE(t.Test(0)) << t.Name;
    for (Node_Id id : {2'000'000'000, static_cast<Node_Id>(0xFFFFFFFFu), -99'999'999})
      EXPECT_FALSE(t.Test(id)) << t.Name << " " << id;
  }
  Atree::Node_Offsets.Items = saved;
  // Pins the size of the catalog at 293 entries, so that a shortened table cannot make the loop
  // above pass by testing less.
  EXPECT_EQ(sizeof Catalog::Node_Or_Empty_Tests / sizeof Catalog::Node_Or_Empty_Tests[0],
            242u + 39 + 12);
}

TEST_F(Kind_Tests, ValueFormsRejectBytesBeyondTheEnumerations) {
  // The value forms take a bare byte, so nothing stops a number past the last kind from reaching
  // them. They must answer false from 242 on for nodes and from 78 on for entities.
  for (const Catalog::Value_Test& t : Catalog::Node_Value_Tests)
    for (int b = 242; b < 256; ++b)
      EXPECT_FALSE(t.Test(static_cast<uint8_t>(b))) << t.Name << " " << b;
  for (const Catalog::Value_Test& t : Catalog::Entity_Value_Tests)
    for (int b = 78; b < 256; ++b)
      EXPECT_FALSE(t.Test(static_cast<uint8_t>(b))) << t.Name << " " << b;
}

TEST_F(Kind_Tests, EntityClasses) {
  Node_Of(N_Empty);
  Node_Id error = Node_Of(N_Error);
  Node_Id ident = Node_Of(N_Identifier);
  Node_Id e = Node_Of(N_Defining_Identifier);
  // A newly made defining identifier has the void kind until it is changed, so it is in the
  // void-or-type class without being a type.
  EXPECT_TRUE(Is_Void_Or_Type_Entity(e));
  EXPECT_FALSE(Is_Any_Type_Entity(e));
  EXPECT_TRUE(Is_Void_Entity_Or_Empty(e));
  // These rows call the value forms, which need no node at all.
  struct Case {
    const char* Test;
    bool (*Value)(uint8_t);
    std::vector<int> Members, Others;
  } cases[] = {
      {"Scope_Capable", Is_Scope_Capable_Kind, {0, 36, 64, 68}, {37, 42, 69}},
      {"Digits_Type", Is_Digits_Type_Kind, {9, 10, 11, 12}, {7, 8}},
      {"Assignable_Object", Is_Assignable_Object_Kind, {47, 49, 50}, {48, 51}},
  };
  for (const Case& c : cases) {
    for (int k : c.Members)
      EXPECT_TRUE(c.Value(static_cast<uint8_t>(k))) << c.Test << " " << k;
    for (int k : c.Others)
      EXPECT_FALSE(c.Value(static_cast<uint8_t>(k))) << c.Test << " " << k;
  }
  // The same entity is changed twice, which shows that the entity forms read the current kind at
  // each call.
  Atree::Change_Entity_Kind(e, E_Incomplete_Type);
  EXPECT_TRUE(Is_Scope_Capable_Entity(e));
  Atree::Change_Entity_Kind(e, E_Label);
  EXPECT_FALSE(Is_Scope_Capable_Entity(e));
  // The form that accepts Empty widens the class by that one id only, so an entity outside the
  // class still fails.
  EXPECT_FALSE(Is_Scope_Capable_Entity_Or_Empty(e));

  const std::string message =
      "ADA.ASSERTIONS.ASSERTION_ERROR: " + std::string(Ekind_Precondition_Message);
  // The plain entity forms require an entity. Empty, the error node, an id out of range and a node
  // that is no entity all raise the same message instead of giving false.
  for (const Catalog::Kind_Test& t : Catalog::Entity_Tests)
    for (Node_Id id : {Node_Id{0}, error, Node_Id{2'000'000'000}, ident})
      EXPECT_EQ(Raised([&] { t.Test(id); }), message) << t.Name << " " << id;
  // Here only the identifier raises: Empty gives true, and ids out of range give false, as tested
  // above.
  for (const Catalog::Kind_Test& t : Catalog::Entity_Or_Empty_Tests)
    EXPECT_EQ(Raised([&] { t.Test(ident); }), message) << t.Name;
}

} // namespace
