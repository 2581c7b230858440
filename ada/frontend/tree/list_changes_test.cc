// Making, changing and walking node lists, their traces and the list-change lock.
#include "ada/frontend/tree/nlists.h"
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/frontend/tree/tree_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Sinfo::Nodes;
using Nlists::List_Id;
using Types::Node_Id;

// Joined with a source position to form the full text that Raised returns.
const std::string Assertion = "ADA.ASSERTIONS.ASSERTION_ERROR: ";

class List_Changes : public Tree_With_Lists_Test {
protected:
  // The lock is a global flag, so a test that stops while changes are forbidden would pass it on
  // to the next one. It is cleared directly because Allow_List_Changes raises when nothing is
  // forbidden.
  void TearDown() override {
    Nlists::List_Changes_Forbidden = false;
    Tree_With_Lists_Test::TearDown();
  }
  static Node_Id Stmt() { return Atree::Make_Node_Of_Kind(N_Null_Statement); }
  static std::vector<Node_Id> Forward(List_Id l) {
    std::vector<Node_Id> v;
    for (Node_Id n = Nlists::First_Of_List(l); n != Types::Empty; Nlists::Next(n))
      v.push_back(n);
    return v;
  }
  // Follows the Prev links from the end and puts each node in front, so the result reads in list
  // order. Comparing it with Forward shows whether the two chains agree.
  static std::vector<Node_Id> Backward(List_Id l) {
    std::vector<Node_Id> v;
    for (Node_Id n = Nlists::Last_Of_List(l); n != Types::Empty; Nlists::Prev(n))
      v.insert(v.begin(), n);
    return v;
  }
};

TEST_F(List_Changes, NoListAndTheErrorNode) {
  // First_Of_List and the queries built on it take No_List as empty. Last_Of_List refuses it, and
  // so does Append_Node, which reads the last node before anything else.
  EXPECT_EQ(Nlists::First_Of_List(Nlists::No_List), Types::Empty);
  EXPECT_EQ(Nlists::Length_Of_List(Nlists::No_List), 0);
  EXPECT_TRUE(Nlists::List_Is_Empty(Nlists::No_List));
  EXPECT_FALSE(Nlists::List_Has_Nodes(Nlists::No_List));
  EXPECT_EQ(Raised([] { Nlists::Last_Of_List(Nlists::No_List); }), Assertion + "nlists.adb:631");
  EXPECT_EQ(Raised([] { Nlists::Append_Node(Stmt(), Nlists::No_List); }),
            Assertion + "nlists.adb:631");
  EXPECT_EQ(Raised([] { Nlists::Prepend_Node(Stmt(), Nlists::No_List); }),
            Assertion + "nlists.adb:631");

  List_Id l = Nlists::Make_List();
  Node_Id x = Stmt();
  Nlists::Append_Node(x, l);
  // The error node is dropped before the trace is written, so these calls leave neither a change
  // nor any output.
  EXPECT_EQ(Traced([&] {
              Nlists::Append_Node(Atree::Error_Node, l);
              Nlists::Prepend_Node(Atree::Error_Node, l);
              Nlists::Insert_Node_After(x, Atree::Error_Node);
              Nlists::Insert_Node_Before(x, Atree::Error_Node);
            }),
            "");
  EXPECT_EQ(Forward(l), std::vector<Node_Id>{x});
  EXPECT_FALSE(Nlists::Node_Is_In_List(Atree::Error_Node));
  // Making a list from the error node gives a real list with nothing in it, and not No_List.
  List_Id e = Nlists::Make_List(Atree::Error_Node);
  EXPECT_TRUE(Nlists::List_Is_Empty(e));
  // x is still in l. A node can be in one list at a time, so both appending it and making a list
  // from it are refused.
  EXPECT_EQ(Raised([&] { Nlists::Append_Node(x, e); }), Assertion + "nlists.adb:162");
  EXPECT_EQ(Raised([&] { Nlists::Make_List(x); }), Assertion + "nlists.adb:844");
}

TEST_F(List_Changes, BuildWalkAndTrace) {
  // One list exists before the test makes any. It holds the id -99999999, so the next is
  // -99999998.
  EXPECT_EQ(Nlists::Count_Of_Lists(), 1);
  EXPECT_EQ(Nlists::Highest_List_Id(), -99'999'999);
  EXPECT_EQ(Traced([] { Nlists::Make_List(); }), "Allocate new list, returned ID = -99999998\n");
  Node_Id x1 = Stmt(), x2 = Stmt(), x3 = Stmt();
  List_Id l = Nlists::Make_List(x1, x2, x3);
  std::vector<Node_Id> order{x1, x2, x3};
  EXPECT_EQ(Forward(l), order);
  EXPECT_EQ(Backward(l), order);
  // The chain ends in Empty on both sides; it is not a ring.
  EXPECT_EQ(Nlists::Prev_Node[x1], Types::Empty);
  EXPECT_EQ(Nlists::Next_Node[x3], Types::Empty);
  // While a node is in a list, its Link holds the list id.
  for (Node_Id n : order)
    EXPECT_EQ(Link(n), l);
  EXPECT_EQ(Nlists::Length_Of_List(l), 3);
  // Any position up to 1 gives the first node, because the stepping loop does not run.
  for (Types::Int position : {1, 0, -1})
    EXPECT_EQ(Nlists::Nth_Of_List(l, position), x1) << position;
  EXPECT_EQ(Nlists::Nth_Of_List(l, 3), x3);
  // Position 4 steps once past x3 and gives Empty. Position 5 asks for the successor of Empty,
  // which is in no list, so it raises.
  EXPECT_EQ(Nlists::Nth_Of_List(l, 4), Types::Empty);
  EXPECT_EQ(Raised([&] { Nlists::Nth_Of_List(l, 5); }), Assertion + "nlists.adb:942");

  Node_Id x7 = Stmt();
  EXPECT_EQ(Traced([&] { Nlists::Insert_Node_After(x3, x7); }),
            "Insert node" + std::to_string(x7) + " after node " + std::to_string(x3) + "\n");
  EXPECT_EQ(Nlists::Last_Of_List(l), x7);
  // The trace is written before the list is looked at, so it appears for No_List too, printed as
  // 0.
  EXPECT_EQ(Traced([&] { EXPECT_EQ(Nlists::Remove_First_Node(Nlists::No_List), Types::Empty); }),
            "Remove head of list 0\n");
  EXPECT_EQ(Nlists::Remove_Node_After(x7), Types::Empty);
  EXPECT_EQ(Traced([&] { Nlists::Remove_Node(x2); }), "Remove node " + std::to_string(x2) + "\n");
  EXPECT_FALSE(Nlists::Node_Is_In_List(x2));
  // A removed node keeps no link to its old list and has no parent until one is set.
  EXPECT_EQ(Link(x2), Types::Empty);
  EXPECT_EQ(Forward(l), (std::vector<Node_Id>{x1, x3, x7}));
  EXPECT_EQ(Nlists::Remove_First_Node(l), x1);
  EXPECT_EQ(Nlists::Remove_Node_After(x3), x7);
  EXPECT_EQ(Forward(l), std::vector<Node_Id>{x3});
  // x3 is the only node left, so its removal has to clear First and Last alike.
  Nlists::Remove_Node(x3);
  EXPECT_EQ(Nlists::First_Of_List(l), Types::Empty);
  EXPECT_EQ(Nlists::Last_Of_List(l), Types::Empty);
  // Removed nodes can enter a list again, even the same one. Prepending x2, then x1, and putting
  // x3 before x1 gives x3, x1, x2.
  Nlists::Prepend_Node(x2, l);
  Nlists::Prepend_Node(x1, l);
  Nlists::Insert_Node_Before(x1, x3);
  EXPECT_EQ(Forward(l), (std::vector<Node_Id>{x3, x1, x2}));
  EXPECT_EQ(Backward(l), (std::vector<Node_Id>{x3, x1, x2}));
}

TEST_F(List_Changes, MovingWholeLists) {
  Node_Id a = Stmt(), b = Stmt(), c = Stmt(), d = Stmt();
  List_Id target = Nlists::Make_List(a);
  List_Id source = Nlists::Make_List(b, c);
  Node_Id owner = Atree::Make_Node_Of_Kind(N_Block_Statement);
  Nlists::Set_List_Parent(source, owner);
  // The one line traced comes from making the empty list. Moving no nodes returns before its own
  // trace. The new id is source + 1 because source was the latest list made.
  EXPECT_EQ(Traced([&] {
              Nlists::Append_All_Nodes(Nlists::No_List, target);
              Nlists::Append_All_Nodes(Nlists::Make_List(), target);
            }),
            "Allocate new list, returned ID = " + std::to_string(source + 1) + "\n");
  // The nodes change lists but the source keeps its id and its parent, and can be filled again, as
  // the next append does.
  Nlists::Append_All_Nodes(source, target);
  EXPECT_EQ(Forward(target), (std::vector<Node_Id>{a, b, c}));
  EXPECT_EQ(Backward(target), (std::vector<Node_Id>{a, b, c}));
  EXPECT_EQ(Link(c), target);
  EXPECT_TRUE(Nlists::List_Is_Empty(source));
  EXPECT_EQ(Nlists::Parent_Of_List(source), owner);

  Nlists::Append_Node(d, source);
  Nlists::Insert_All_Nodes_After(c, source); // after the last node: d becomes the last
  EXPECT_EQ(Nlists::Last_Of_List(target), d);
  Node_Id e = Stmt(), f = Stmt();
  List_Id more = Nlists::Make_List(e, f);
  Nlists::Insert_All_Nodes_Before(a, more); // before the first node: e becomes the first
  EXPECT_EQ(Forward(target), (std::vector<Node_Id>{e, f, a, b, c, d}));
  EXPECT_EQ(Backward(target), (std::vector<Node_Id>{e, f, a, b, c, d}));
  List_Id empty = Nlists::Make_List();
  // Moving into an empty list has to set both ends of the receiver, as there is no old first node
  // to join to.
  Nlists::Prepend_All_Nodes(target, empty);
  EXPECT_EQ(Nlists::First_Of_List(empty), e);
  EXPECT_EQ(Nlists::Last_Of_List(empty), d);
  // The statement is in no list, and that is checked first, so the call raises although No_List
  // would give it nothing to insert.
  EXPECT_EQ(Raised([&] { Nlists::Insert_All_Nodes_After(Stmt(), Nlists::No_List); }),
            Assertion + "nlists.adb:492");

  List_Id created = Nlists::No_List;
  Node_Id g = Stmt();
  // The list variable is updated by the call. The macro takes it by reference, so the returned id
  // is compared with the new value and not with No_List.
  EXPECT_EQ(Nlists::Append_Creating_List(g, created), created);
  EXPECT_EQ(Forward(created), std::vector<Node_Id>{g});
}

TEST_F(List_Changes, PragmasAndNullStatements) {
  Node_Id p1 = Atree::Make_Node_Of_Kind(N_Pragma), s = Stmt(),
          x = Atree::Make_Node_Of_Kind(N_Goto_Statement), p2 = Atree::Make_Node_Of_Kind(N_Pragma);
  List_Id l = Nlists::Make_List(p1, s, x, p2);
  EXPECT_EQ(Nlists::First_Non_Pragma_Of_List(l), x);
  EXPECT_EQ(Nlists::Last_Non_Pragma_Of_List(l), x);
  EXPECT_EQ(Nlists::Prev_Non_Pragma_In_List(x), s);
  EXPECT_EQ(Nlists::Next_Non_Pragma_In_List(x), Types::Empty);
  // With nothing but a null statement in the list, the search runs off the end and gives Empty.
  EXPECT_EQ(Nlists::First_Non_Pragma_Of_List(Nlists::Make_List(Stmt())), Types::Empty);
  EXPECT_TRUE(Nlists::Nodes_Share_List(p1, p2));
}

TEST_F(List_Changes, ForbiddenChanges) {
  Node_Id x = Stmt(), y = Stmt(), z = Stmt();
  List_Id empty = Nlists::Make_List();
  List_Id full = Nlists::Make_List(x, y);
  Nlists::Forbid_List_Changes();
  // The lock does not nest: forbidding twice raises, as does allowing twice further down.
  EXPECT_EQ(Raised([] { Nlists::Forbid_List_Changes(); }), Assertion + "nlists.adb:716");
  // Line names the first guarded store the operation reaches. Appending to an empty list first
  // sets First, at 1397, while appending to a filled one first sets the Next link of the old last
  // node, at 1427.
  struct Case {
    const char* What;
    std::function<void()> Change;
    const char* Line;
  } cases[] = {
      {"append to an empty list", [&] { Nlists::Append_Node(z, empty); }, "nlists.adb:1397"},
      {"append to another", [&] { Nlists::Append_Node(z, full); }, "nlists.adb:1427"},
      {"prepend to an empty list", [&] { Nlists::Prepend_Node(z, empty); }, "nlists.adb:1407"},
      {"prepend to another", [&] { Nlists::Prepend_Node(z, full); }, "nlists.adb:1448"},
      {"remove the first", [&] { Nlists::Remove_Node(x); }, "nlists.adb:1397"},
      {"remove the last", [&] { Nlists::Remove_Node(y); }, "nlists.adb:1427"},
      {"move a list", [&] { Nlists::Append_All_Nodes(full, empty); }, "nlists.adb:1417"},
      {"make a list", [] { Nlists::Make_List(); }, "nlists.adb:1437"},
      {"set a parent", [&] { Nlists::Set_List_Parent(full, x); }, "nlists.adb:1437"},
      {"start again", [] { Nlists::Initialize_Lists(); }, "nlists.adb:1437"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Raised(c.Change), Assertion + c.Line) << c.What;
  // Every operation was stopped at its first store, so no list is left half changed and z has not
  // been marked as a member.
  EXPECT_EQ(Forward(full), (std::vector<Node_Id>{x, y}));
  EXPECT_EQ(Backward(full), (std::vector<Node_Id>{x, y}));
  EXPECT_FALSE(Nlists::Node_Is_In_List(z));
  Nlists::Allow_List_Changes();
  EXPECT_EQ(Raised([] { Nlists::Allow_List_Changes(); }), Assertion + "nlists.adb:1469");
  Nlists::Append_Node(z, empty);
  EXPECT_EQ(Forward(empty), std::vector<Node_Id>{z});
}

} // namespace
