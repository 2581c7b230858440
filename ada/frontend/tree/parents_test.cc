// Parent links made by the syntactic setters, parenthesis counts, the modification lock, the
// consistency checks and the reports.
#include "ada/frontend/tree/atree.h"
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/frontend/tree/tree_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace Sinfo::Nodes;
using Types::Int;
using Types::Node_Id;

const std::string Assertion = "ADA.ASSERTIONS.ASSERTION_ERROR: ";

// The tests start with the nodes Empty and Error, ids 0 and 1, and with the error list already
// made.
class Parents : public Tree_With_Lists_Test {
protected:
  static Node_Id Make(Node_Kind k) { return Atree::Make_Node_Of_Kind(k); }
};

TEST_F(Parents, SyntacticSettersLinkTheirValue) {
  Node_Id child = Make(N_Null_Statement);
  ASSERT_EQ(child, 2);
  Node_Id n = Make(N_Asynchronous_Select);
  Set_Abortable_Part(n, child);
  // The setter stored the id of n in the child's Link. As the child is in no list, Parent_Of gives
  // that same value.
  EXPECT_EQ(Link(child), n);
  EXPECT_EQ(Atree::Parent_Of(child), n);
  // 77 is a marker. Storing Empty or Error in a syntactic field must not link them back, so the
  // marker has to survive the loop.
  Set_Link(Atree::Error_Node, 77);
  for (Node_Id v : {Types::Empty, Atree::Error_Node}) {
    Set_Abortable_Part(n, v);
    EXPECT_EQ(Abortable_Part(n), v);
  }
  EXPECT_EQ(Link(Atree::Error_Node), 77);

  Node_Id items = Make(N_Component_List);
  // No_List and Error_List are stored in the field too, but neither gets a parent; an ordinary
  // list, made below, does, in its header.
  for (List_Id v : {Nlists::No_List, Nlists::Error_List}) {
    Set_Component_Items(items, v);
    EXPECT_EQ(Component_Items(items), v);
  }
  EXPECT_EQ(Nlists::Parent_Of_List(Nlists::Error_List), Types::Empty);
  List_Id made = Nlists::Make_List();
  Set_Component_Items(items, made);
  EXPECT_EQ(Nlists::Parent_Of_List(made), items);

  // Plain setters store and link nothing.
  Node_Id other = Make(N_Null_Statement);
  // The link to n is the marker here: had either of the next two setters linked its value, it
  // would have been replaced by the new node's id.
  Set_Link(other, n);
  Set_Etype(Make(N_Identifier), other);
  Set_Library_Unit(Make(N_Compilation_Unit), other);
  Set_Cleanup_Actions(Make(N_Block_Statement), made);
  EXPECT_EQ(Link(other), n);
  EXPECT_EQ(Nlists::Parent_Of_List(made), items);
  Set_Link(other, 5);
  EXPECT_EQ(Link(other), 5);
}

TEST_F(Parents, AChildInAListIsRefused) {
  Node_Id call = Make(N_Procedure_Call_Statement);
  Node_Id old_name = Make(N_Identifier);
  // The call gets a name first, so that the refused setter can be seen to leave the old one in
  // place.
  Set_Name(call, old_name);
  Node_Id listed = Make(N_Identifier);
  List_Id list = Nlists::Make_List(listed);
  // The Link of a listed node holds its list's id, and writing a parent there would lose the list.
  // The refusal comes before the field is stored.
  EXPECT_EQ(Raised([&] { Set_Name(call, listed); }), Assertion + "atree.adb:2386");
  EXPECT_EQ(Name(call), old_name);
  EXPECT_EQ(Raised([] { Atree::Set_Parent_Link(Types::Empty, 3); }), Assertion + "atree.adb:2385");
  EXPECT_EQ(Raised([] { Atree::Parent_Of(Types::Empty); }), Assertion + "atree.adb:2063");
  // In a list, the parent is the list's; the union parent is the list itself.
  Nlists::Set_List_Parent(list, call);
  // Parent_Of goes from the node to its list and on to the list's parent. Parent_Of_Union takes
  // one step at a time, so it needs two calls to reach the same node, and it refuses an id that is
  // neither node nor list.
  EXPECT_EQ(Atree::Parent_Of(listed), call);
  EXPECT_EQ(Atree::Parent_Of_Union(listed), list);
  EXPECT_EQ(Atree::Parent_Of_Union(list), call);
  EXPECT_EQ(Raised([] { Atree::Parent_Of_Union(Types::No_Name); }),
            "PROGRAM_ERROR: atree.adb:2083");
}

TEST_F(Parents, ParenthesisCounts) {
  Node_Id n = Make(N_Identifier);
  // Small_Paren_Count has two bits. Counts 0 to 2 fit there and need no table entry, so
  // Paren_Counts stays empty with its last index at -1.
  Atree::Set_Paren_Count_Of(n, 2);
  EXPECT_EQ(Small_Paren_Count(n), 2);
  EXPECT_EQ(Atree::Paren_Counts.Last(), -1);
  // The value 3 in the node means that the real count is in Paren_Counts, so even a count of
  // exactly 3 needs an entry.
  Atree::Set_Paren_Count_Of(n, 3);
  EXPECT_EQ(Small_Paren_Count(n), 3);
  EXPECT_EQ(Atree::Paren_Counts.Last(), 0);
  EXPECT_EQ(Atree::Paren_Count_Of(n), 3);
  // The node's entry is reused: 5 replaces 3 at index 0, while the two bits in the node keep the
  // marker 3.
  Atree::Set_Paren_Count_Of(n, 5);
  EXPECT_EQ(Atree::Paren_Counts.Last(), 0);
  EXPECT_EQ(Atree::Paren_Count_Of(n), 5);
  // A small count goes back into the node. The old entry stays in the table but is no longer read
  // for this node.
  Atree::Set_Paren_Count_Of(n, 1);
  EXPECT_EQ(Atree::Paren_Counts.Last(), 0);
  EXPECT_EQ(Atree::Paren_Count_Of(n), 1);

  // A copy of a node with a large count gets an entry of its own.
  Atree::Set_Paren_Count_Of(n, 3);
  Node_Id copy = Make(N_Identifier);
  // Copying the header word copies the marker 3 but no entry, as entries are found by node.
  // Carry_Paren_Count adds the one for the copy at index 1.
  Atree::Header_Word(copy, 0) = Atree::Header_Word(n, 0);
  Atree::Carry_Paren_Count(copy, n);
  EXPECT_EQ(Atree::Paren_Counts.Last(), 1);
  EXPECT_EQ(Atree::Paren_Counts[1].Nod, copy);
  EXPECT_EQ(Atree::Paren_Count_Of(copy), 3);

  EXPECT_EQ(Raised([&] { Atree::Set_Paren_Count_Of(Make(N_Null_Statement), 1); }),
            Assertion + "atree.adb:2334");
  Node_Id lost = Make(N_Identifier);
  // The marker is set by hand with no entry behind it, so the search for the node finds nothing
  // and raises.
  Set_Small_Paren_Count(lost, 3);
  EXPECT_EQ(Raised([&] { Atree::Paren_Count_Of(lost); }), "PROGRAM_ERROR: atree.adb:2057");
}

TEST_F(Parents, ModificationLockAndChecks) {
  // The lock does not nest: setting it twice is refused, and so is clearing it when it is not set.
  Atree::Set_Modification_Lock();
  EXPECT_EQ(Raised([] { Atree::Set_Modification_Lock(); }), Assertion + "atree.adb:1779");
  Atree::Clear_Modification_Lock();
  EXPECT_EQ(Raised([] { Atree::Clear_Modification_Lock(); }), Assertion + "atree.adb:2808");

  // The checks run only behind their switches.
  Node_Id n = Make(N_Identifier);
  // The low byte of the header word is the node kind. 250 lies above the last kind, 241, and the
  // first check passes only because its switch is still off.
  Atree::Header_Word(n, 0) = (Atree::Header_Word(n, 0) & ~0xFFu) | 250;
  Atree::Check_Node_Consistency(n);
  Atree::Validate_Nodes = true;
  EXPECT_EQ(Raised([&] { Atree::Check_Node_Consistency(n); }), Assertion + "atree.adb:463");
  EXPECT_TRUE(Atree::Validate_Nodes);
  Atree::Header_Word(n, 0) = (Atree::Header_Word(n, 0) & ~0xFFu) | N_Identifier;
  Atree::Check_Node_Consistency(n);
  // An id beyond the node table is refused by an earlier check than a bad kind, hence the
  // different text.
  EXPECT_EQ(Raised([] { Atree::Check_Node_Consistency(2'000'000'000); }),
            Assertion + "atree.adb:458");
  Atree::Validate_Reads = true;
  // The offset counts fields of the given width, here whole slots. Offset 8 is refused for an
  // identifier, while offset 5 is accepted below.
  EXPECT_EQ(Raised([&] { Atree::Read_Field<32>(n, 8); }), Assertion + "atree.adb:433");
  Atree::Validate_Writes = true;
  Atree::Validate_Modifications = true;
  Atree::Set_Modification_Lock();
  // With the lock set the write is refused; the same write goes through once the lock is cleared.
  EXPECT_EQ(Raised([&] { Atree::Write_Field<32>(n, 5, 1); }), Assertion + "atree.adb:494");
  Atree::Clear_Modification_Lock();
  Atree::Write_Field<32>(n, 5, 1);
  // The switches are global, so they are put back for the tests that run later in the same
  // process.
  Atree::Validate_Nodes = Atree::Validate_Reads = Atree::Validate_Writes =
      Atree::Validate_Modifications = false;
}

TEST_F(Parents, WriteShare) {
  // Equal counts print as a plain 1. Other shares get three decimals, rounded: 2/3 is 0.667, and
  // 1/200 still shows as 0.005.
  struct Case {
    int64_t Count, Total;
    const char* Text;
  } cases[] = {{7, 7, " (1)"},       {0, 5, " (0.000)"},  {1, 3, " (0.333)"}, {2, 3, " (0.667)"},
               {1, 200, " (0.005)"}, {1, 40, " (0.025)"}, {1, 8, " (0.125)"}};
  for (const Case& c : cases)
    EXPECT_EQ(Frontend_Test::Capture([&] {
                Atree::Write_Share(c.Count, c.Total);
                Output::Write_End_Of_Line();
              }).Out,
              std::string(c.Text) + "\n")
        << c.Count << "/" << c.Total;
  EXPECT_EQ(Raised([] { Atree::Write_Share(2, 1); }), Assertion + "atree.adb:2846");
}

TEST_F(Parents, Reports) {
  EXPECT_EQ(Frontend_Test::Capture([] { Atree::Report_Node_Counts(); }).Out,
            "1 nodes (including entities)\n"
            "8 non-header slots\n"
            "1 (1) N_EMPTY 7 slots\n"
            "1 (1) N_ERROR 7 slots\n");
  Node_Id n = Make(N_Null_Statement); // 6 slots
  // Slots are unsigned words but are dumped as signed numbers, so this one prints as -5. The first
  // number printed is slot 0, which holds just the kind in a fresh node.
  Atree::Slot_Word(n, 1) = static_cast<uint32_t>(-5);
  EXPECT_EQ(Frontend_Test::Capture([&] { Atree::Dump_Node_Slots(n); }).Out,
            "6 slots (6 .. 11): " + std::to_string(N_Null_Statement) + " -5 0 0 0 0\n");
}

} // namespace
