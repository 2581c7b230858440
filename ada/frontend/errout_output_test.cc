// The end of a compilation's messages: Errout.Finalize, then Errout.Output_Messages in the JSON
// form, the brief form with the limit lines, the counts under Treat_As_Error, and the SARIF
// file beside the main source; and posting on nodes. Messages are posted with Errout's own routines
// on a small source and read back from what the real standard error and files receive.
#include "ada/frontend/errout.h"

#include "ada/frontend/debug.h"
#include "ada/frontend/errout_test_support.h"
#include "ada/frontend/erroutc_sarif_emitter.h"
#include "ada/frontend/errutil.h"
#include "ada/frontend/lib.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/test_support.h"
#include "ada/frontend/tree/atree.h"
#include "ada/frontend/tree/nlists.h"
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/frontend/warnsw.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Types::Source_Ptr;

class Output_Test : public Posting_Fixture {
protected:
  void SetUp() override {
    Posting_Fixture::SetUp();
    Erroutc::SARIF_Emitter::Start();
  }
  void TearDown() override {
    Opt::Messages_As_JSON = Opt::SARIF_To_File = false;
    Posting_Fixture::TearDown();
  }

  static Frontend_Test::Written Output() {
    return Frontend_Test::Capture([] {
      Errout::Finalize(true);
      Errout::Output_Messages(false);
    });
  }
};

TEST_F(Output_Test, JSONWithoutMessages) {
  Opt::Messages_As_JSON = true;
  EXPECT_EQ(Output().Err, "[]");
}

TEST_F(Output_Test, JSONMessages) {
  Opt::Messages_As_JSON = true;
  Errout::Error_Msg_At_Location("bad \"x\"", At(2, 4));
  Errout::Error_Msg_At_Location("\\first note", At(2, 4));
  Errout::Error_Msg_At_Location("\\second note", At(2, 4));
  Errout::Error_Msg_At_Location("(style) bad layout", At(4, 4));
  Opt::Warning_Handling = Opt::Treat_As_Error;
  Errout::Error_Msg_At_Location("not used?u?", At(5, 1));
  const std::string loc = "\"file\":\"" + Dir + "/p.adb\",";
  EXPECT_EQ(Output().Err,
            "[{\"kind\":\"error\",\"locations\":[{\"caret\":{" + loc +
                "\"line\":2, \"column\":4}}],\"message\":\"bad \\\"x\\\"\",\"children\": ["
                "{\"kind\":\"error\",\"locations\":[{\"caret\":{" +
                loc +
                "\"line\":2, \"column\":4}}],\"message\":\"first note\"}, "
                "{\"kind\":\"error\",\"locations\":[{\"caret\":{" +
                loc +
                "\"line\":2, \"column\":4}}],\"message\":\"second note\"}]},"
                "{\"kind\":\"error\",\"locations\":[{\"caret\":{" +
                loc +
                "\"line\":4, \"column\":4}}],\"message\":\"(style) bad layout\"},"
                "{\"kind\":\"error\",\"locations\":[{\"caret\":{" +
                loc +
                "\"line\":5, \"column\":1}}],\"option\":\"-volewu\",\"message\":\"not used\"}]");
}

// Control characters and bytes that begin no UTF-8 sequence are escaped, so that the array
// stays valid JSON.
TEST_F(Output_Test, JSONEscapes) {
  Opt::Messages_As_JSON = true;
  Errout::Msg_Insert_String_Length = 5;
  std::memcpy(Errout::Msg_Insert_String, "a\tb\xE9\\", 5);
  Errout::Error_Msg_At_Location("odd ~", At(2, 4));
  const std::string err = Output().Err;
  EXPECT_NE(err.find("\"message\":\"odd a\\tb\\u00e9\\\\\""), std::string::npos) << err;
}

TEST_F(Output_Test, WarningLimitLines) {
  Opt::Error_Limit = 5;
  for (int line = 1; line <= 5; ++line)
    Errout::Error_Msg_At_Location("w" + std::to_string(line) + "?", At(line, 1));
  EXPECT_EQ(Output().Err, "p.adb:1:01: warning: w1\n"
                          "p.adb:2:01: warning: w2\n"
                          "p.adb:3:01: warning: w3\n"
                          "p.adb:4:01: warning: w4\n"
                          "p.adb:5:01: warning: w5\n"
                          "maximum number of warnings output\n"
                          "any further warnings suppressed\n");
}

TEST_F(Output_Test, TreatAsErrorCounts) {
  Opt::Warning_Handling = Opt::Treat_As_Error;
  Errout::Error_Msg_At_Location("w1?", At(1, 1));
  Errout::Error_Msg_At_Location("w2?", At(2, 1));
  Errout::Error_Msg_For_Compile_Time_Pragma("w3?", At(3, 1), Types::Empty, true);
  EXPECT_EQ(Erroutc::Warning_Count, 3);
  EXPECT_EQ(Erroutc::Warning_As_Error_Count, 2);
  Output();
  EXPECT_EQ(Erroutc::Warning_Count, 1);
  EXPECT_EQ(Erroutc::Total_Error_Count, 2);
}

// The log replaces an old file, also a planted link, whose target stays as it was.
TEST_F(Output_Test, SARIFFile) {
  char saved[4096];
  ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(::chdir(Dir.c_str()), 0);
  Paths.push_back(Dir + "/p.adb.vole.sarif");
  Paths.push_back(Dir + "/target");
  std::ofstream(Dir + "/target") << "keep\n";
  ASSERT_EQ(::symlink("target", "p.adb.vole.sarif"), 0);
  Osint::Add_Main_File("p.adb", 0);
  Opt::SARIF_To_File = true;
  Errout::Error_Msg_At_Location("bad", At(2, 4));
  Frontend_Test::Written w = Output();
  ASSERT_EQ(::chdir(saved), 0);
  EXPECT_EQ(w.Err, "");
  struct stat st {};
  ASSERT_EQ(::lstat((Dir + "/p.adb.vole.sarif").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  std::stringstream log, target;
  log << std::ifstream(Dir + "/p.adb.vole.sarif").rdbuf();
  target << std::ifstream(Dir + "/target").rdbuf();
  EXPECT_NE(log.str().find("\"text\": \"bad\""), std::string::npos) << log.str();
  EXPECT_EQ(target.str(), "keep\n");
}

// The full listing of the main unit's source: every line numbered, each message line followed
// by its flag and messages and an empty line; the summary on standard error.
TEST_F(Output_Test, FullListing) {
  Lib::Unit_Info info = Lib::Default_Unit_Info();
  info.Source_Index = P;
  Lib::Add_Unit(info);
  Opt::Full_List = true;
  Debug::Debug_Flag_7 = true;
  Errout::Error_Msg_At_Location("bad", At(2, 4));
  Errout::Error_Msg_At_Location("odd?", At(4, 4));
  Frontend_Test::Written w = Output();
  Debug::Debug_Flag_7 = false;
  Opt::Full_List = false;
  EXPECT_EQ(w.Out, "\n"
                   "Compiling: " +
                       Dir +
                       "/p.adb\n"
                       "\n"
                       "     1. procedure P is\n"
                       "     2.    X : Integer := 1;\n"
                       "           |\n"
                       "        >>> error: bad\n"
                       "\n"
                       "     3. begin\n"
                       "     4.    null;\n"
                       "           |\n"
                       "        >>> warning: odd\n"
                       "\n"
                       "     5. end P;\n"
                       "\n");
  EXPECT_EQ(w.Err, " 5 lines: 1 error, 1 warning\n");
}

// The checks of pragma Warnings on the last call: an open pragma, and one that suppressed
// nothing unless its pattern names a switch ("*-W..."); and a warning a pattern matches goes
// with its continuation.
TEST_F(Output_Test, PragmaWarningsChecks) {
  Warnsw::Warn_On_Warnings_Off = true;
  const Stringt::String_Id reason = Stringt::Empty_String_Id;
  Erroutc::Open_Specific_Suppression(At(1, 1), "never closed", reason, false, false);
  Erroutc::Open_Specific_Suppression(At(2, 1), "unused", reason, false, false);
  Erroutc::Close_Specific_Suppression(At(2, 10), "unused");
  Erroutc::Open_Specific_Suppression(At(3, 1), "*-Wswitch", reason, false, false);
  Erroutc::Close_Specific_Suppression(At(3, 3), "*-Wswitch");
  Erroutc::Open_Specific_Suppression(At(4, 1), "configured", reason, true, false);
  Erroutc::Open_Specific_Suppression(At(5, 1), "*is never read*", reason, true, false);
  Errout::Error_Msg_At_Location("X is never read?", At(5, 5));
  Errout::Error_Msg_At_Location("\\its continuation", At(5, 5));
  const std::string err = Output().Err;
  Warnsw::Warn_On_Warnings_Off = false;
  EXPECT_EQ(err,
            "p.adb:1:01: warning: pragma Warnings Off with no matching Warnings On [-volew.w]\n"
            "p.adb:2:01: warning: no warning suppressed by this pragma [-volew.w]\n");
}

// Posting on nodes: an error on an operand marks the enclosing expressions, so that a later
// message on them is dropped unless it is unconditional; redundant parentheses are a style
// message at the opening parenthesis.
TEST_F(Output_Test, NodeMessages) {
  using namespace Sinfo::Nodes;
  const Sinfo::Nodes::Node_Kind statement = N_Assignment_Statement;
  Sinput::Source_File_Index q = Load("q.adb", "X := (Y) + 1;\n");
  const Source_Ptr first = Sinput::First_Source_Ptr(q);
  const Types::Node_Id assignment = Atree::Create_Node(statement, first);
  const Types::Node_Id sum = Atree::Create_Node(N_Op_Add, first + 9);
  const Types::Node_Id y = Atree::Create_Node(N_Identifier, first + 6);
  const Types::Node_Id one = Atree::Create_Node(N_Integer_Literal, first + 11);
  Set_Left_Opnd(sum, y);
  Set_Right_Opnd(sum, one);
  Set_Expression(assignment, sum);
  Atree::Set_Paren_Count_Of(y, 1);
  Lib::Past_Parsing = true;
  Errout::Error_Msg_On_Node("bad operand", y);
  Errout::Error_Msg_On_Node("bad sum", sum);
  Errout::Error_Msg_On_Node("bad statement", assignment);
  Errout::Error_Msg_On_Node("bad sum anyway!", sum);
  Stylesw::Style_Check_Xtra_Parens = true;
  Errutil::Style_Checks::Check_Redundant_Parentheses(y);
  // A feature the run-time configuration lacks is counted even where the message is dropped.
  Opt::No_Run_Time_Library = true;
  Errout::Error_Msg_Run_Time_Configuration("tasking", one);
  Errout::Error_Msg_Run_Time_Configuration("delay", sum);
  Opt::No_Run_Time_Library = false;
  EXPECT_EQ(Errout::Run_Time_Configuration_Violations, 2);
  EXPECT_EQ(
      Frontend_Test::Capture([&] { Errout::Error_Msg_Run_Time_Configuration("x", one); }).Raised,
      "ADA.ASSERTIONS.ASSERTION_ERROR: errout:1051");
  Errout::Run_Time_Configuration_Violations = 0;
  Lib::Past_Parsing = false;
  EXPECT_TRUE(Error_Posted(y) && Error_Posted(sum) && Error_Posted(assignment));
  std::string err = Output().Err;
  for (std::size_t at; (at = err.find(Dir + "/")) != std::string::npos;)
    err.erase(at, Dir.size() + 1);
  EXPECT_EQ(err, "q.adb:1:06: (style) redundant parentheses [-voleyx]\n"
                 "q.adb:1:07: error: bad operand\n"
                 "q.adb:1:10: error: bad sum anyway\n"
                 "q.adb:1:12: error: tasking not allowed in no run time mode\n");
}

} // namespace
