// The node-change trace.
#include "ada/frontend/tree/einfo_entities.h"
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/frontend/tree/sinfo_utils.h"
#include "ada/frontend/tree/tree_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace Sinfo::Nodes;
using Types::Node_Id;

class Trace : public Tree_Test {};

TEST_F(Trace, ReportNodeChange) {
  Node_Id a = Atree::Make_Node_Of_Kind(N_Null_Statement);
  Node_Id e = Atree::Make_Node_Of_Kind(N_Defining_Identifier);
  Atree::Raw_Set_Slot(a, 3, static_cast<uint32_t>(Types::No_Location));
  Atree::Raw_Set_Slot(e, 3, static_cast<uint32_t>(Types::Standard_Location));
  auto report = [](Node_Id n) {
    return Frontend_Test::Capture([&] { Sinfo::Utils::Report_Node_Change(n); }).Out;
  };
  EXPECT_EQ(report(a), "");
  Debug::Debug_Flag_N = true;
  EXPECT_EQ(report(a), "Node node Id = 0  <no location>  N_NULL_STATEMENT\n");
  EXPECT_EQ(report(e), "Node entity Id = 1  <standard location>  N_DEFINING_IDENTIFIER\n");
  Sinfo::Utils::Watched_Node = e;
  for (bool flag : {true, false}) {
    Debug::Debug_Flag_N = flag;
    EXPECT_EQ(report(e), "Node entity Id = 1  <standard location>  N_DEFINING_IDENTIFIER\n"
                         "Watched node 1\n")
        << flag;
    EXPECT_EQ(report(a), flag ? "Node node Id = 0  <no location>  N_NULL_STATEMENT\n" : "");
  }
}

TEST_F(Trace, KindChangesAreReported) {
  Node_Id a = Atree::Make_Node_Of_Kind(N_Null_Statement);
  Node_Id e = Atree::Make_Node_Of_Kind(N_Defining_Identifier);
  Atree::Raw_Set_Slot(a, 3, static_cast<uint32_t>(Types::No_Location));
  Atree::Raw_Set_Slot(e, 3, static_cast<uint32_t>(-4));
  Debug::Debug_Flag_N = true;
  EXPECT_EQ(Frontend_Test::Capture([&] { Atree::Change_Node_Kind(a, N_Goto_Statement); }).Out,
            "Node node Id = 0  <no location>  N_GOTO_STATEMENT\n");
  EXPECT_EQ(Frontend_Test::Capture([&] {
              Atree::Change_Entity_Kind(e, Einfo::Entities::E_Constant);
            }).Out,
            "Node entity Id = 1  <standard location>  N_DEFINING_IDENTIFIER\n");
}

} // namespace
