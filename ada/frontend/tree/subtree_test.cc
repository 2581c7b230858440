// The location range of a subtree, over two loaded source files.
#include "ada/frontend/namet.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/tree/atree.h"
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/frontend/tree/sinput_subtree.h"
#include "ada/frontend/tree/tree_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using namespace Sinfo::Nodes;
using Types::Node_Id;
using Types::Source_Ptr;

class Subtree_Range : public Tree_With_Sources_Test {
protected:
  void SetUp() override {
    Tree_With_Sources_Test::SetUp();
    A = Load("a.adb", std::string(200, 'x'));
    B = Load("b.adb", std::string(200, 'x'));
  }
  static Node_Id At(Node_Kind k, Source_Ptr sloc) { return Atree::Create_Node(k, sloc); }

  Sinput::Source_File_Index A = 0, B = 0;
};

TEST_F(Subtree_Range, WalksTheOwnFileOnly) {
  Source_Ptr a = Sinput::First_Source_Ptr(A);
  Source_Ptr b = Sinput::First_Source_Ptr(B);
  ASSERT_NE(Sinput::Source_File_Index_Of(a), Sinput::Source_File_Index_Of(b));

  Node_Id call = At(N_Function_Call, a + 50);
  Sinput::Location_Range r = Sinput::Subtree_Location_Range(call);
  EXPECT_EQ(r.Lowest, a + 50);
  EXPECT_EQ(r.Highest, a + 50);

  // name (a + 40), actuals a + 60, a standard location, and an instance copy whose original
  // lies in b, with a child at a + 1 that goes unseen with it.
  Set_Name(call, At(N_Identifier, a + 40));
  Node_Id copied = At(N_Op_Add, a + 70);
  Set_Left_Opnd(copied, At(N_Identifier, a + 1));
  Atree::Set_Original_Node(copied, At(N_Op_Add, b + 5));
  Set_Parameter_Associations(call,
                             Nlists::Make_List(At(N_Identifier, a + 60),
                                               At(N_Identifier, Types::Standard_Location), copied));
  r = Sinput::Subtree_Location_Range(call);
  EXPECT_EQ(r.Lowest, a + 40);
  EXPECT_EQ(r.Highest, a + 60);

  // A syntactic field holding an element list id is no tree.
  Node_Id broken = At(N_Procedure_Call_Statement, a + 3);
  Atree::Set_Field_By_Id(broken, F_Name, static_cast<uint32_t>(-199'999'998));
  EXPECT_EQ(Raised([&] { Sinput::Subtree_Location_Range(broken); }),
            "PROGRAM_ERROR: atree.adb:2652");
}

} // namespace
