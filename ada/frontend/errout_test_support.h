// Test helpers of the compiler-style posting: the message units' set-up with the syntax tree
// and the units table started empty (as in the scanning tools), a store emptied by
// Errout.Initialize with the options at their start values, and a small main source p.adb.
#pragma once

#include "ada/frontend/errout.h"
#include "ada/frontend/lib.h"
#include "ada/frontend/message_test_support.h"
#include "ada/frontend/tree/atree.h"
#include "ada/frontend/tree/nlists.h"

// The syntax tree and the units table started empty, as the scanning tools start them.
inline void Start_Empty_Tree_And_Units() {
  Atree::Elaborate();
  Nlists::Elaborate();
  Atree::Create_Empty_And_Error_Node();
  Lib::Initialize();
}

class Posting_Fixture : public Message_Test {
public:
  // The location of LINE:COLUMN in p.adb.
  Source_Ptr At(Types::Int line, Types::Int column) const { return At_Line(P, line) + column - 1; }

protected:
  void SetUp() override {
    Message_Test::SetUp();
    Start_Empty_Tree_And_Units();
    Errout::Start();
    Reset();
    P = Load("p.adb", "procedure P is\n"
                      "   X : Integer := 1;\n"
                      "begin\n"
                      "   null;\n"
                      "end P;\n");
    Sinput::Main_Source_File = P;
  }
  void TearDown() override {
    Reset();
    Message_Test::TearDown();
  }

  // An empty store and the posting options at their start values, for each case of a table.
  static void Reset() {
    Errout::Initialize();
    Errout::Previous_Message_Killed = Errout::Posting_Continuation = false;
    Errout::Messages_Finalized = false;
    Errout::Msg_Insert_Code = 0;
    Opt::Error_Limit = 9999;
    Opt::Message_Line_Length = 0;
    Opt::Warning_Handling = Opt::Normal;
  }

  Sinput::Source_File_Index P = 0;
};
