// Test helpers of the tree units: a fresh, empty storage for each test.
#pragma once

#include "ada/frontend/debug.h"
#include "ada/frontend/erroutc.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/test_support.h"
#include "ada/frontend/tree/atree.h"
#include "ada/frontend/tree/nlists.h"
#include "ada/frontend/tree/sinfo_utils.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

class Tree_Test : public ::testing::Test {
protected:
  void SetUp() override {
    Atree::Elaborate();
    Nlists::Elaborate();
    Debug::Debug_Flag_N = false;
    Sinfo::Utils::Watched_Node = -1;
    Nlists::List_Changes_Forbidden = false;
    Atree::Modification_Lock = false;
    Atree::Reporting_Proc = Atree::Rewriting_Proc = nullptr;
    Atree::Ignored_Ghost_Proc = nullptr;
    Atree::Comes_From_Source_Default = false;
    Erroutc::Serious_Error_Count = 0;
    Errout::Run_Time_Configuration_Violations = 0;
    Opt::Ghost_Setting = Opt::None;
    Opt::SCIL_Option = false;
  }
  void TearDown() override { Debug::Debug_Flag_N = false; }
};

// With Empty (an N_Empty node), the error node (an N_Error node) and the error list made.
class Tree_With_Lists_Test : public Tree_Test {
protected:
  void SetUp() override {
    Tree_Test::SetUp();
    Atree::Make_Node_Of_Kind(Sinfo::Nodes::N_Empty);
    Atree::Make_Node_Of_Kind(Sinfo::Nodes::N_Error);
    Nlists::Initialize_Lists();
  }
};

// With Empty and the error node made as tools make them, and the error list.
class Tree_Created_Test : public Tree_Test {
protected:
  void SetUp() override {
    Tree_Test::SetUp();
    Atree::Create_Empty_And_Error_Node();
    Nlists::Initialize_Lists();
  }
};

// What F writes on standard output with the debug flag n (the traces) set.
inline std::string Traced(const std::function<void()>& f) {
  Debug::Debug_Flag_N = true;
  std::string out = Frontend_Test::Capture(f).Out;
  Debug::Debug_Flag_N = false;
  return out;
}

// What F raised, as "NAME: message", or empty.
template <typename F> std::string Raised(F f) {
  return Frontend_Test::Capture(f).Raised;
}
