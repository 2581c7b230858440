// Test helpers of the tree units: a fresh, empty storage for each test.
#pragma once

#include "ada/frontend/debug.h"
#include "ada/frontend/test_support.h"
#include "ada/frontend/tree/atree.h"
#include "ada/frontend/tree/nlists.h"
#include "ada/frontend/tree/sinfo_utils.h"

#include <gtest/gtest.h>

class Tree_Test : public ::testing::Test {
protected:
  void SetUp() override {
    Atree::Elaborate();
    Nlists::Elaborate();
    Debug::Debug_Flag_N = false;
    Sinfo::Utils::Watched_Node = -1;
  }
  void TearDown() override { Debug::Debug_Flag_N = false; }
};

// What F raised, as "NAME: message", or empty.
template <typename F> std::string Raised(F f) {
  return Frontend_Test::Capture(f).Raised;
}
