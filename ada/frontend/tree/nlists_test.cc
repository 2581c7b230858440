// The node list tables: the readers on a list laid out by hand, their refusals, and the
// frozen tables.
#include "ada/frontend/tree/nlists.h"
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/frontend/tree/tree_test_support.h"

#include <gtest/gtest.h>

namespace {

using Nlists::List_Id;
using Types::Node_Id;

// A failed assertion reaches the tests as this prefix followed by the text of the check, so an
// expected result is the prefix plus a file and line.
const std::string Assertion = "ADA.ASSERTIONS.ASSERTION_ERROR: ";

class Lists : public Tree_Test {
protected:
  // A list of the given nodes, owned by parent, as the list operations leave it.
  List_Id Lay_Out(std::initializer_list<Node_Id> nodes, Node_Id parent) {
    // The new id is the table's last index after growing by one: -99_999_999 on an empty table,
    // then -99_999_998.
    Nlists::Lists.Increment_Last();
    List_Id list = Nlists::Lists.Last();
    Node_Id prev = Types::Empty;
    for (Node_Id n : nodes) {
      // Bit 20 of slot 0 is the In_List flag and slot 4 is Link. Both must be set together,
      // because the flag is what marks Link as holding a list id. The cast keeps the bits of the
      // negative id.
      Atree::Header_Word(n, 0) |= 1u << 20;
      Atree::Raw_Set_Slot(n, 4, static_cast<uint32_t>(list));
      Nlists::Prev_Node[n] = prev;
      Nlists::Next_Node[n] = Types::Empty;
      // The first node has no predecessor; without this test its id would be written into the link
      // entry of node 0, which is Empty.
      if (prev != Types::Empty)
        Nlists::Next_Node[prev] = n;
      prev = n;
    }
    // After the loop prev is the last node. With no nodes it is still Empty, so an empty list has
    // Empty at both ends.
    Nlists::Lists[list] = {nodes.size() ? *nodes.begin() : Types::Empty, prev, parent};
    return list;
  }
};

TEST_F(Lists, ReadersAndRefusals) {
  // An empty table ends one below its first index, at -100_000_000, and adding 100_000_000 to that
  // gives the count 0.
  EXPECT_EQ(Nlists::Highest_List_Id(), -100'000'000);
  EXPECT_EQ(Nlists::Count_Of_Lists(), 0);
  EXPECT_EQ(Nlists::First_Of_List(Nlists::No_List), Types::Empty);
  EXPECT_EQ(Raised([] { Nlists::Last_Of_List(Nlists::No_List); }), Assertion + "nlists.adb:631");

  // The owner is made first and takes id 0, the value of Empty. The three list nodes get nonzero
  // ids, so a walk can't mistake one of them for its end.
  Node_Id owner = Atree::Make_Node_Of_Kind(Sinfo::Nodes::N_Block_Statement);
  Node_Id x1 = Atree::Make_Node_Of_Kind(Sinfo::Nodes::N_Null_Statement);
  Node_Id x2 = Atree::Make_Node_Of_Kind(Sinfo::Nodes::N_Null_Statement);
  Node_Id x3 = Atree::Make_Node_Of_Kind(Sinfo::Nodes::N_Null_Statement);
  List_Id empty = Lay_Out({}, Types::Empty);
  List_Id list = Lay_Out({x1, x2, x3}, owner);
  EXPECT_EQ(empty, Nlists::Error_List);
  EXPECT_EQ(list, -99'999'998);
  EXPECT_EQ(Nlists::Count_Of_Lists(), 2);

  EXPECT_EQ(Nlists::First_Of_List(empty), Types::Empty);
  EXPECT_EQ(Nlists::Last_Of_List(empty), Types::Empty);
  EXPECT_EQ(Nlists::First_Of_List(list), x1);
  EXPECT_EQ(Nlists::Last_Of_List(list), x3);
  // Walking both ways tests the two link tables separately, since a wrong Prev_Node entry would
  // not show in the forward walk.
  std::vector<Node_Id> forward, backward;
  for (Node_Id n = Nlists::First_Of_List(list); n != Types::Empty; Nlists::Next(n))
    forward.push_back(n);
  for (Node_Id n = Nlists::Last_Of_List(list); n != Types::Empty; Nlists::Prev(n))
    backward.push_back(n);
  EXPECT_EQ(forward, (std::vector<Node_Id>{x1, x2, x3}));
  EXPECT_EQ(backward, (std::vector<Node_Id>{x3, x2, x1}));
  EXPECT_EQ(Nlists::Containing_List(x2), list);
  EXPECT_EQ(Nlists::Parent_Of_List(list), owner);
  EXPECT_TRUE(Nlists::Node_Is_In_List(x2));
  EXPECT_FALSE(Nlists::Node_Is_In_List(owner));

  // Two lists exist by now, so -99_999_997 is the first id beyond the table. The owner serves as
  // the free node because it was never put in a list.
  struct Case {
    const char* What;
    std::function<void()> Call;
    const char* Line;
  } cases[] = {
      {"first of an unmade list", [] { Nlists::First_Of_List(-99'999'997); }, "nlists.adb:295"},
      {"last of an unmade list", [] { Nlists::Last_Of_List(-99'999'997); }, "nlists.adb:631"},
      {"containing list of a free node", [&] { Nlists::Containing_List(owner); }, "nlists.adb:664"},
      {"next of a free node", [&] { Nlists::Next_In_List(owner); }, "nlists.adb:942"},
      {"previous of a free node", [&] { Nlists::Prev_In_List(owner); }, "nlists.adb:1198"},
      {"parent of No_List", [] { Nlists::Parent_Of_List(Nlists::No_List); }, "nlists.adb:1008"},
      {"parent of an unmade list", [] { Nlists::Parent_Of_List(-99'999'997); }, "nlists.adb:1009"},
      {"first of a name id", [] { Nlists::First_Of_List(Types::No_Name); }, "nlists.adb:295"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Raised(c.Call), Assertion + c.Line) << c.What;
}

TEST_F(Lists, FrozenTables) {
  Node_Id n = Atree::Make_Node_Of_Kind(Sinfo::Nodes::N_Null_Statement);
  Lay_Out({n}, Types::Empty);
  Nlists::Freeze_List_Tables();
  // Freezing trims the tables to their use: one list, and one link entry for the single node,
  // whose id is 0.
  EXPECT_EQ(Nlists::Lists.Length, 1);
  EXPECT_EQ(Nlists::Next_Node.Length, 1);
  EXPECT_EQ(Nlists::Next_In_List(n), Types::Empty);
  Nlists::Allocate_Link_Slots(n); // no new entry needed
  // Index 5 needs growth. The text names the Next_Node instance, which shows that Next_Node is
  // extended before Prev_Node.
  EXPECT_EQ(Raised([] { Nlists::Allocate_Link_Slots(5); }),
            Assertion + "table.adb:399 instantiated at nlists.adb:82");
  EXPECT_EQ(Raised([] { Nlists::Lists.Increment_Last(); }),
            Assertion + "table.adb:116 instantiated at nlists.adb:62");
  Nlists::Thaw_List_Tables();
  // The call refused above succeeds once the locks are lifted, and extends Prev_Node as well.
  Nlists::Allocate_Link_Slots(5);
  EXPECT_EQ(Nlists::Prev_Node.Last(), 5);
}

} // namespace
