// Test helpers of the tree units: a fresh, empty storage for each test.
#pragma once

#include "ada/frontend/debug.h"
#include "ada/frontend/erroutc.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/test_support.h"
#include "ada/frontend/tree/atree.h"
#include "ada/frontend/tree/nlists.h"
#include "ada/frontend/tree/sinfo_utils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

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

// The same with the name table and the source table started, and source files of the test's
// own in a temporary directory, removed afterwards.
class Tree_With_Sources_Test : public Tree_Created_Test {
protected:
  void SetUp() override {
    Tree_Created_Test::SetUp();
    Types::Initialize();
    Namet::Start();
    Namet::Initialize();
    Sinput::Initialize();
    // Twenty characters: the listing tests of the units table count on the names' lengths.
    char pattern[] = "/tmp/src-test-XXXXXX";
    Dir = ::mkdtemp(pattern);
  }
  void TearDown() override {
    Sinput::Free_Source_Buffers();
    for (const std::string& file : Made)
      std::remove(file.c_str());
    ::rmdir(Dir.c_str());
    Tree_Created_Test::TearDown();
  }
  // Writes TEXT to the file NAME of the directory and loads it.
  Sinput::Source_File_Index Load(const std::string& name, const std::string& text) {
    std::string path = Dir + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    Made.push_back(path);
    return Sinput::C::Load_File(path);
  }

  std::string Dir;
  std::vector<std::string> Made;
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
