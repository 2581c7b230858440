// Element lists: making, extending, searching, shortening and copying them, their traces and
// the frozen tables.
#include "ada/frontend/tree/elists.h"
#include "ada/frontend/tree/tree_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Elists;

// Each expected message is this prefix plus a source position, so a test pins down which check
// refused the call and not merely that one did.
const std::string Assertion = "ADA.ASSERTIONS.ASSERTION_ERROR: ";

// Both tables start over for every test, after the base fixture is ready. The tests that compare
// ids with literal numbers rely on this.
class Element_Lists : public Tree_Test {
protected:
  void SetUp() override {
    Tree_Test::SetUp();
    Initialize_Element_Lists();
  }
  // Collects the nodes in list order. Next_Elmt moves e itself, so the loop needs no step of its
  // own. The list must be allocated: First_Elmt_Of raises for No_Elist.
  static std::vector<Node_Id> Nodes(Elist_Id l) {
    std::vector<Node_Id> v;
    for (Elmt_Id e = First_Elmt_Of(l); Present_Elmt(e); Next_Elmt(e))
      v.push_back(Elmt_Node(e));
    return v;
  }
};

TEST_F(Element_Lists, FirstIdsAndNoElist) {
  Elist_Id l = New_Element_List();
  Append_Element(42, l);
  EXPECT_EQ(l, -199'999'998);
  EXPECT_EQ(First_Elmt_Of(l), -299'999'998);
  EXPECT_EQ(Count_Of_Elements(), 1);
  // Starting again drops both tables, so l no longer names a list. The next New_Element_List hands
  // out the same first id a second time.
  Initialize_Element_Lists();
  EXPECT_EQ(Highest_Elist_Id(), No_Elist);
  EXPECT_EQ(Highest_Elmt_Id(), No_Elmt);
  EXPECT_EQ(New_Element_List(), -199'999'998);

  // Reading, searching, copying and removing accept No_Elist as a list without elements. The calls
  // from First_Elmt_Of down refuse it, and Append_Unique_Element reports the same position as
  // First_Elmt_Of.
  EXPECT_EQ(Length_Of_Element_List(No_Elist), 0);
  EXPECT_FALSE(Contains_Node(No_Elist, 42));
  EXPECT_EQ(Elmt_Node(No_Elmt), Types::Empty);
  EXPECT_EQ(Copy_Element_List(No_Elist), No_Elist);
  Remove_Node_Reference(No_Elist, 42);
  EXPECT_EQ(Raised([] { First_Elmt_Of(No_Elist); }), Assertion + "elists.adb:214");
  EXPECT_EQ(Raised([] { Append_Unique_Element(3, No_Elist); }), Assertion + "elists.adb:214");
  EXPECT_EQ(Raised([] { Insert_Element_After(3, No_Elmt); }), Assertion + "elists.adb:236");
}

TEST_F(Element_Lists, AppendNewElementTracesTheListFirst) {
  Elist_Id l = No_Elist;
  // The list variable is passed by reference: No_Elist is replaced by the id of a new list, which
  // is why an allocation is traced ahead of the append.
  EXPECT_EQ(Traced([&] { Append_New_Element(7, l); }),
            "Allocate new element list, returned ID = -199999998\n"
            "Append new element Elmt_Id = -299999998 to list Elist_Id = -199999998 "
            "referencing Node_Or_Entity_Id = 7\n");
  EXPECT_EQ(l, -199'999'998);
  EXPECT_EQ(Nodes(l), std::vector<Node_Id>{7});
  // Prepending, inserting and the unique forms that find the node write nothing.
  EXPECT_EQ(Traced([&] {
              // 8 goes before 7 and 9 goes after 8, which gives 8, 9, 7. The two unique calls then
              // find 7 and 9 present and add nothing.
              Prepend_Element(8, l);
              Insert_Element_After(9, First_Elmt_Of(l));
              Append_Unique_Element(7, l);
              Prepend_Unique_Element(9, l);
            }),
            "");
  EXPECT_EQ(Nodes(l), (std::vector<Node_Id>{8, 9, 7}));
}

TEST_F(Element_Lists, AppendingAndPrependingAgree) {
  Elist_Id appended = New_Element_List(10, 11, 12);
  Elist_Id prepended = New_Element_List();
  // Each prepend puts its node in front, so the nodes are given in reverse to end as 10, 11, 12.
  for (Node_Id n : {12, 11, 10})
    Prepend_Element(n, prepended);
  for (Elist_Id l : {appended, prepended}) {
    EXPECT_EQ(Nodes(l), (std::vector<Node_Id>{10, 11, 12}));
    Elmt_Id last = Last_Elmt_Of(l);
    // The Next field of the last element holds the id of its list, not No_Elmt. Next_Elmt_Of turns
    // that into No_Elmt, so a walk should use it and not the raw field.
    EXPECT_EQ(Elmts[last].Next, l);
    EXPECT_EQ(Next_Elmt_Of(last), No_Elmt);
    EXPECT_EQ(Length_Of_Element_List(l), 3);
  }
  // Inserting after the last element moves Last.
  Insert_Element_After(13, Last_Elmt_Of(appended));
  EXPECT_EQ(Elmt_Node(Last_Elmt_Of(appended)), 13);
  // The new last element has to take over the list id, or the chain would no longer lead back to
  // its list.
  EXPECT_EQ(Elmts[Last_Elmt_Of(appended)].Next, appended);
}

TEST_F(Element_Lists, Removals) {
  Elist_Id l = New_Element_List(1, 2, 1, 3);
  // Only the first match goes: 1, 2, 1, 3 becomes 2, 1, 3. A node that is absent changes nothing.
  Remove_Node_Reference(l, 1);
  EXPECT_EQ(Nodes(l), (std::vector<Node_Id>{2, 1, 3}));
  Remove_Node_Reference(l, 99);
  EXPECT_EQ(Nodes(l), (std::vector<Node_Id>{2, 1, 3}));

  // The id is kept past the removal, to serve below as an element that is no longer in the list.
  Elmt_Id last = Last_Elmt_Of(l);
  Remove_Last_Element(l);
  EXPECT_EQ(Nodes(l), (std::vector<Node_Id>{2, 1}));
  EXPECT_EQ(Elmts[Last_Elmt_Of(l)].Next, l);
  // With 2 and 1 still in the list, a foreign element is refused at one position. Once a single
  // element is left, the same mistake is refused at another, so both branches are covered.
  EXPECT_EQ(Raised([&] { Remove_Element(l, last); }), Assertion + "elists.adb:585");

  Remove_Element(l, First_Elmt_Of(l));
  EXPECT_EQ(Nodes(l), std::vector<Node_Id>{1});
  EXPECT_EQ(First_Elmt_Of(l), Last_Elmt_Of(l));
  EXPECT_EQ(Raised([&] { Remove_Element(l, last); }), Assertion + "elists.adb:565");
  // Removing the only element has to clear both ends of the list, not just the first.
  Remove_Element(l, First_Elmt_Of(l));
  EXPECT_TRUE(Element_List_Is_Empty(l));
  EXPECT_EQ(Last_Elmt_Of(l), No_Elmt);

  Elist_Id m = New_Element_List(4, 5, 6);
  Elmt_Id five = Next_Elmt_Of(First_Elmt_Of(m));
  Elmt_Id six = Last_Elmt_Of(m);
  // Removing the last element by id must do what Remove_Last_Element does: five becomes the last
  // and its Next takes the list id.
  Remove_Element(m, six);
  EXPECT_EQ(Last_Elmt_Of(m), five);
  EXPECT_EQ(Elmts[five].Next, m);
  // The node is replaced in place, so the id in five stays valid and the order is kept.
  Replace_Element_Node(five, 50);
  EXPECT_EQ(Nodes(m), (std::vector<Node_Id>{4, 50}));
}

TEST_F(Element_Lists, CopiesShareNoElement) {
  Elist_Id empty = New_Element_List();
  // An empty list is copied to a new empty list with its own id, whereas copying No_Elist gives
  // No_Elist.
  Elist_Id empty_copy = Copy_Element_List(empty);
  EXPECT_NE(empty_copy, empty);
  EXPECT_TRUE(Element_List_Is_Empty(empty_copy));

  Elist_Id l = New_Element_List(1, 2, 3);
  Elist_Id copy = Copy_Element_List(l);
  EXPECT_EQ(Nodes(copy), Nodes(l));
  // All pairs are compared, because one shared element would let a change to the copy show up in
  // l.
  for (Elmt_Id a = First_Elmt_Of(l); Present_Elmt(a); Next_Elmt(a))
    for (Elmt_Id b = First_Elmt_Of(copy); Present_Elmt(b); Next_Elmt(b))
      EXPECT_NE(a, b);
  Replace_Element_Node(First_Elmt_Of(copy), 9);
  EXPECT_EQ(Nodes(l), (std::vector<Node_Id>{1, 2, 3}));
}

TEST_F(Element_Lists, FrozenTablesRefuseGrowthOnly) {
  Elist_Id l = New_Element_List(1, 2);
  Freeze_Element_Tables();
  // A new list needs room in the list table and an append needs room in the element table, so the
  // two refusals name different positions.
  EXPECT_EQ(Raised([] { New_Element_List(); }),
            Assertion + "table.adb:116 instantiated at elists.adb:83");
  EXPECT_EQ(Raised([&] { Append_Element(3, l); }),
            Assertion + "table.adb:116 instantiated at elists.adb:96");
  // Removing and replacing work on entries that exist already, so they pass while frozen: 1, 2
  // becomes 2 and then 5.
  Remove_Node_Reference(l, 1);
  Replace_Element_Node(First_Elmt_Of(l), 5);
  EXPECT_EQ(Nodes(l), std::vector<Node_Id>{5});
  Thaw_Element_Tables();
  // The append refused earlier must have left nothing behind: the list is 5, 3 and not 5, 3, 3.
  Append_Element(3, l);
  EXPECT_EQ(Nodes(l), (std::vector<Node_Id>{5, 3}));
}

} // namespace
