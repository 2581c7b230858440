// SCIL node links: the option, the buckets, replacement, the kind checks and the copy hook.
#include "ada/frontend/opt.h"
#include "ada/frontend/tree/atree.h"
#include "ada/frontend/tree/scil_ll.h"
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/frontend/tree/tree_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace Sinfo::Nodes;
using Types::Node_Id;

const std::string Assertion = "ADA.ASSERTIONS.ASSERTION_ERROR: ";

class SCIL_Links : public Tree_Created_Test {
protected:
  // The order matters: the base class builds the tree before the hook exists, and the option must
  // be on before Initialize, because the hook refuses to store with it off.
  void SetUp() override {
    Tree_Created_Test::SetUp();
    Opt::SCIL_Option = true;
    SCIL_LL::Initialize();
  }
  static Node_Id Make(Node_Kind k) { return Atree::Create_Node(k, 1); }
};

TEST_F(SCIL_Links, BucketsReplacementAndTheOption) {
  // Nodes 2 .. 4101 are calls; keys 5 and 4101 share bucket 5.
  while (Atree::Highest_Node_Id() < 4101)
    Make(N_Function_Call);
  // The SCIL nodes are made after the loop, so their ids lie above 4101 and leave the two keys as
  // function calls, which accept both kinds of link used here.
  Node_Id v1 = Make(N_Scil_Dispatching_Call);
  Node_Id v2 = Make(N_Scil_Membership_Test);
  Node_Id v3 = Make(N_Scil_Dispatching_Call);
  SCIL_LL::Set_SCIL_Link(5, v1);
  SCIL_LL::Set_SCIL_Link(4101, v2);
  EXPECT_EQ(SCIL_LL::Get_SCIL_Link(5), v1);
  EXPECT_EQ(SCIL_LL::Get_SCIL_Link(4101), v2);
  EXPECT_EQ(SCIL_LL::Get_SCIL_Link(Types::Empty), Types::Empty);

  // The count is compared with an earlier value, not a fixed number, because nodes that pass
  // through the hook add elements holding Empty.
  SCIL_LL::Int before = SCIL_LL::Count_Of_Links();
  SCIL_LL::Set_SCIL_Link(5, v3);
  EXPECT_EQ(SCIL_LL::Get_SCIL_Link(5), v3);
  EXPECT_EQ(SCIL_LL::Count_Of_Links(), before);

  // Turning the option off hides the links without erasing them: v3 is back afterwards, and the
  // refused attempt to store v1 has changed nothing.
  Opt::SCIL_Option = false;
  EXPECT_EQ(SCIL_LL::Get_SCIL_Link(5), Types::Empty);
  EXPECT_EQ(Raised([&] { SCIL_LL::Set_SCIL_Link(5, v1); }), Assertion + "scil_ll.adb:104");
  Opt::SCIL_Option = true;
  EXPECT_EQ(SCIL_LL::Get_SCIL_Link(5), v3);
}

TEST_F(SCIL_Links, KindsMustFit) {
  struct Case {
    Node_Kind Keyed, Link;
    // An empty text means that the link is accepted.
    std::string Raised;
  } cases[] = {
      {N_Object_Declaration, N_Scil_Dispatch_Table_Tag_Init, ""},
      {N_Function_Call, N_Scil_Dispatch_Table_Tag_Init, "scil_ll.adb:109"},
      {N_Procedure_Call_Statement, N_Scil_Dispatching_Call, ""},
      {N_Object_Declaration, N_Scil_Dispatching_Call, "scil_ll.adb:113"},
      {N_Expression_With_Actions, N_Scil_Membership_Test, ""},
      {N_Procedure_Call_Statement, N_Scil_Membership_Test, "scil_ll.adb:118"},
      {N_Function_Call, N_Identifier, "scil_ll.adb:123"},
  };
  for (const Case& c : cases) {
    Node_Id n = Make(c.Keyed);
    Node_Id v = Make(c.Link);
    std::string raised = Raised([&] { SCIL_LL::Set_SCIL_Link(n, v); });
    EXPECT_EQ(raised, c.Raised.empty() ? "" : Assertion + c.Raised) << Node_Kind_Image(c.Keyed);
    // A refused link must leave nothing behind, so the node still reads as Empty.
    EXPECT_EQ(SCIL_LL::Get_SCIL_Link(n), c.Raised.empty() ? v : Types::Empty);
  }
}

TEST_F(SCIL_Links, CopiesTakeTheLinkOfTheirSource) {
  Node_Id call = Make(N_Function_Call);
  Node_Id v = Make(N_Scil_Dispatching_Call);
  SCIL_LL::Set_SCIL_Link(call, v);
  // The copy gets its link from the hook and shares the SCIL node v with the original; v itself is
  // not duplicated.
  Node_Id copy = Atree::Duplicate_Node(call);
  EXPECT_EQ(SCIL_LL::Get_SCIL_Link(copy), v);
  // SetUp has already installed the hook, so a second Initialize is refused by the node store.
  EXPECT_EQ(Raised([] { SCIL_LL::Initialize(); }), Assertion + "atree.adb:2396");
}

} // namespace
