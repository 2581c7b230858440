// Posting on locations: what is stored (and where in the chain), what is dropped, merged or
// added, the message limit and the malformed template. Each case posts into an empty store
// with the units table empty, as the scanning tools post, and reads back the chain as
// "line:column kind text" rows ("+" before a continuation).
#include "ada/frontend/errout.h"

#include "ada/frontend/errout_test_support.h"
#include "ada/frontend/lib.h"
#include "ada/frontend/scans.h"
#include "ada/frontend/test_support.h"
#include "ada/frontend/tree/atree.h"
#include "ada/frontend/tree/nlists.h"
#include "ada/frontend/tree/sinfo_nodes.h"

#include <functional>
#include <string>

namespace {

using Erroutc::Error;
using Types::Source_Ptr;

using Types::Node_Id;

// Chain walks the message table that the posting calls fill, so a test posts through Errout and
// then compares the whole chain with one string, which checks order, position, kind and text
// together. The locations come from At, which turns a line and column into a source pointer.
class Posting_Test : public Posting_Fixture {
protected:
  // The chain, one row per message.
  static std::string Chain() {
    std::string rows;
    // The walk follows Next from First_Message, so rows come out in chain order, which can differ
    // from the order of posting. An empty chain gives an empty string.
    for (Erroutc::Message_Id e = Erroutc::First_Message; e != Erroutc::No_Message;
         e = Error[e].Next) {
      const Erroutc::Message_Record& m = Error[e];
      // Text is the stored text, so the marks that steer a template are gone: "second!" reads back
      // as "second" and "first?" as a WARNING row with "first".
      rows += (m.Msg_Cont ? "+" : "") + std::to_string(m.Line) + ":" + std::to_string(m.Col) + " " +
              std::string(Erroutc::Image(m.Kind)) + " " + std::string(m.Text) + "\n";
    }
    return rows;
  }
};

TEST_F(Posting_Test, Cases) {
  struct Case {
    const char* what;
    std::function<void(Posting_Test&)> post;
    std::string chain;
    // Empty means that the case must end without an exception, so only the cases that expect one
    // give this field.
    std::string raised = "";
  };
  // The lambdas run only in the loop below, after the Reset of their own case, so each At is
  // evaluated then and not while the table is built.
  const Case cases[] = {
      {"at No_Location before any error",
       [](Posting_Test&) { Errout::Error_Msg_At_Location("first", Types::No_Location); },
       "1:1 ERROR first\n"},
      {"at No_Location after an error",
       [](Posting_Test& t) {
         Errout::Error_Msg_At_Location("first", t.At(2, 4));
         // The chain already holds an error, so a message without a location adds nothing. On an
         // empty chain, as in the case above, it is stored at 1:1.
         Errout::Error_Msg_At_Location("second", Types::No_Location);
       },
       "2:4 ERROR first\n"},
      {"a continuation after a dropped message",
       [](Posting_Test& t) {
         Errout::Error_Msg_At_Location("first", t.At(2, 4));
         Errout::Error_Msg_At_Location("cascade", t.At(2, 9));
         Errout::Error_Msg_At_Location("\\its continuation", t.At(2, 9));
       },
       "2:4 ERROR first\n"},
      {"a continuation after a kept message",
       [](Posting_Test& t) {
         Errout::Error_Msg_At_Location("first", t.At(2, 4));
         Errout::Error_Msg_At_Location("\\its continuation", t.At(2, 4));
       },
       "2:4 ERROR first\n+2:4 ERROR its continuation\n"},
      {"a continuation joined under a line length",
       [](Posting_Test& t) {
         // With a line length set, the continuation is appended to the first text after a comma,
         // leaving one row with no "+". Later cases expect separate rows, so they rely on Reset to
         // clear this option.
         Opt::Message_Line_Length = 72;
         Errout::Error_Msg_At_Location("first", t.At(2, 4));
         Errout::Error_Msg_At_Location("\\its continuation", t.At(2, 4));
       },
       "2:4 ERROR first, its continuation\n"},
      {"two errors on a line",
       [](Posting_Test& t) {
         Errout::Error_Msg_At_Location("first", t.At(2, 4));
         // The line decides, not the column: 2:9 is dropped because 2:4 already holds an error.
         Errout::Error_Msg_At_Location("second", t.At(2, 9));
       },
       "2:4 ERROR first\n"},
      {"an unconditional second error on a line",
       [](Posting_Test& t) {
         Errout::Error_Msg_At_Location("first", t.At(2, 4));
         // The exclamation mark makes the message unconditional, so it is kept where the plain one
         // above is dropped.
         Errout::Error_Msg_At_Location("second!", t.At(2, 9));
       },
       "2:4 ERROR first\n2:9 ERROR second\n"},
      {"an error after a warning on a line",
       [](Posting_Test& t) {
         Errout::Error_Msg_At_Location("first?", t.At(2, 4));
         // A warning on the line does not hide a later error; only an earlier error does.
         Errout::Error_Msg_At_Location("second", t.At(2, 9));
       },
       "2:4 WARNING first\n2:9 ERROR second\n"},
      {"out of order, then in order",
       [](Posting_Test& t) {
         Errout::Error_Msg_At_Location("on four", t.At(4, 4));
         Errout::Error_Msg_At_Location("on two", t.At(2, 4));
         Errout::Error_Msg_At_Location("on five", t.At(5, 1));
       },
       "2:4 ERROR on two\n4:4 ERROR on four\n5:1 ERROR on five\n"},
      {"after a purge of the last message",
       [](Posting_Test& t) {
         Errout::Error_Msg_At_Location("on two", t.At(2, 4));
         Errout::Error_Msg_At_Location("on four", t.At(4, 4));
         // This takes out the message at 4:4, the end of the chain. The next post must then link
         // to the one at 2:4, not to the purged entry.
         Erroutc::Purge_Range(t.At(3, 1), t.At(5, 1));
         Errout::Error_Msg_At_Location("on five", t.At(5, 1));
       },
       "2:4 ERROR on two\n5:1 ERROR on five\n"},
      {"the third error under a maximum of 3",
       [](Posting_Test& t) {
         Opt::Error_Limit = 3;
         Errout::Error_Msg_At_Location("one", t.At(1, 1));
         Errout::Error_Msg_At_Location("two", t.At(2, 1));
         // The error that reaches the limit is stored first and the exception raised afterwards,
         // so "three" is in the chain and the post of "four" is never reached.
         Errout::Error_Msg_At_Location("three", t.At(3, 1));
         Errout::Error_Msg_At_Location("four", t.At(4, 1));
       },
       "1:1 ERROR one\n2:1 ERROR two\n3:1 ERROR three\n", "TYPES.UNRECOVERABLE_ERROR: errout:1677"},
      {"the third warning under a maximum of 3",
       [](Posting_Test& t) {
         Opt::Error_Limit = 3;
         Errout::Error_Msg_At_Location("one?", t.At(1, 1));
         Errout::Error_Msg_At_Location("two?", t.At(2, 1));
         Errout::Error_Msg_At_Location("three?", t.At(3, 1));
         // Reaching the limit with warnings raises nothing. It switches warnings off instead, so
         // "four?" is dropped silently.
         EXPECT_EQ(Opt::Warning_Handling, Opt::Suppress);
         Errout::Error_Msg_At_Location("four?", t.At(4, 1));
       },
       "1:1 WARNING one\n2:1 WARNING two\n3:1 WARNING three\n"},
      {"an error code",
       [](Posting_Test& t) {
         // The code replaces the [] of the template, padded to four digits: 42 becomes E0042. It
         // also brings the continuation that tells how to get the explanation.
         Errout::Msg_Insert_Code = 42;
         Errout::Error_Msg("coded []", {t.At(2, 4), t.At(2, 4), t.At(2, 4)}, Types::Empty,
                           {Errid::VOLE0004, "here", {}, {}});
         // The continuation has neither the code nor the label.
         EXPECT_EQ(Error[1].Diagnostic, Errid::VOLE0004);
         EXPECT_EQ(Error[2].Diagnostic, Errid::No_Diagnostic_Id);
         // Locations is an index into the Location table, where the label is kept.
         EXPECT_EQ(Erroutc::Location[Error[1].Locations].Label, "here");
         EXPECT_EQ(Erroutc::Location[Error[2].Locations].Label, "");
       },
       "2:4 ERROR coded E0042\n+2:4 ERROR launch \"voleprove --explain=E0042\" for more "
       "information\n"},
      {"a text changed",
       [](Posting_Test& t) {
         Errout::Error_Msg_At_Location("first", t.At(2, 4));
         // The text is replaced in place, with the position and kind kept. Backquotes become
         // double quotes here too.
         Errout::Change_Message_Text(Erroutc::First_Message, "changed `x`");
       },
       "2:4 ERROR changed \"x\"\n"},
      {"a message group deleted",
       [](Posting_Test& t) {
         Errout::Error_Msg_At_Location("first", t.At(2, 4));
         Errout::Error_Msg_At_Location("\\its continuation", t.At(2, 4));
         Errout::Error_Msg_At_Location("second", t.At(4, 4));
         // The group is message 1 with its continuation 2, so the result is 3, the message after
         // it. The deleted messages stay linked, which is why the chain still shows three rows
         // while the error count falls to 1.
         EXPECT_EQ(Errout::Delete_Message_Group(Erroutc::First_Message), 3);
         EXPECT_EQ(Erroutc::Total_Error_Count, 1);
       },
       "2:4 ERROR first\n+2:4 ERROR its continuation\n4:4 ERROR second\n"},
      {"a template beginning with a blank",
       [](Posting_Test& t) { Errout::Error_Msg_At_Location(" blank", t.At(2, 4)); }, "",
       "ADA.ASSERTIONS.ASSERTION_ERROR: errout:1230"},
  };
  for (const Case& c : cases) {
    Reset();
    // Capture turns an exception from the post into the text in Raised, so the chain can still be
    // examined after a case that raises.
    Frontend_Test::Written w = Frontend_Test::Capture([&] { c.post(*this); });
    EXPECT_EQ(w.Raised, c.raised) << c.what;
    EXPECT_EQ(Chain(), c.chain) << c.what;
  }
}

// The same template at a place of a generic body and at that place of two instances is
// stored once, for the generic.
TEST_F(Posting_Test, InstancesOfAGeneric) {
  Sinput::Source_File_Index g = Load("g.adb", "package body G is\n   Y : Integer := 2;\nend G;\n");
  Sinput::Source_File_Index i1 = Instance_Of(g, At(2, 4));
  Sinput::Source_File_Index i2 = Instance_Of(g, At(4, 4));
  const Types::Int offset = At_Line(g, 2) + 3 - Sinput::First_Source_Ptr(g);
  Errout::Error_Msg_At_Location("wrong here", Sinput::First_Source_Ptr(g) + offset);
  Errout::Error_Msg_At_Location("wrong here", Sinput::First_Source_Ptr(i1) + offset);
  Errout::Error_Msg_At_Location("wrong here", Sinput::First_Source_Ptr(i2) + offset);
  EXPECT_EQ(Chain(), "2:4 ERROR wrong here\n");
  // The repeats for the instances must not be counted either.
  EXPECT_EQ(Erroutc::Total_Error_Count, 1);
}

// The warnings posted on a statement's subtree leave the chain, uncounted; an unconditional
// warning, a style message and a warning elsewhere stay.
TEST_F(Posting_Test, RemoveWarningsOnTree) {
  using namespace Sinfo::Nodes;
  Lib::Past_Parsing = true;
  const Node_Id assignment = Atree::Create_Node(N_Assignment_Statement, At(2, 4));
  const Node_Id target = Atree::Create_Node(N_Identifier, At(2, 4));
  const Node_Id value = Atree::Create_Node(N_Integer_Literal, At(2, 19));
  Set_Name(assignment, target);
  // The links make the literal part of the statement's subtree, so that the removal reaches 2:19
  // as well as 2:4.
  Set_Expression(assignment, value);
  Errout::Error_Msg_At_Location("on the target?", At(2, 4));
  Errout::Error_Msg_At_Location("on the value?", At(2, 19));
  Errout::Error_Msg_At_Location("always on the value?!", At(2, 19));
  Errout::Error_Msg_At_Location("(style) layout of the value", At(2, 19));
  Errout::Error_Msg_At_Location("elsewhere?", At(4, 4));
  Errout::Remove_Warning_Messages(assignment);
  // This is global state, so the test must not leave it set.
  Lib::Past_Parsing = false;
  EXPECT_EQ(Chain(), "2:19 WARNING always on the value\n2:19 STYLE layout of the value\n"
                     "4:4 WARNING elsewhere\n");
  // Five were posted and two removed. The style message counts as a warning.
  EXPECT_EQ(Erroutc::Warning_Count, 3);
}

// The messages for later language versions and extensions, under the version they need.
TEST_F(Posting_Test, VersionMessages) {
  struct Case {
    const char* what;
    Opt::Language_Version version;
    bool pragma;
    std::function<void(Posting_Test&)> post;
    std::string chain;
  };
  const Case cases[] = {
      {"a 2012 feature under 2012", Opt::Ada_2012, false,
       [](Posting_Test& t) { Errout::Error_Msg_Ada_2012_Feature("aspect", t.At(2, 4)); }, ""},
      {"a 2022 feature under 2012", Opt::Ada_2012, false,
       [](Posting_Test& t) { Errout::Error_Msg_Ada_2022_Feature("delta aggregate", t.At(2, 4)); },
       "2:4 ERROR delta aggregate is an Ada 2022 feature\n"
       "+2:4 ERROR unit must be compiled with -vole2022 switch\n"},
      {"a 2022 feature under a version pragma", Opt::Ada_2012, true,
       [](Posting_Test& t) { Errout::Error_Msg_Ada_2022_Feature("delta aggregate", t.At(4, 4)); },
       "4:4 ERROR delta aggregate is an Ada 2022 feature\n"
       "+4:4 ERROR incompatible with Ada version set at line 1\n"},
      {"a 2005 extension under 95", Opt::Ada_95, false,
       [](Posting_Test& t) {
         // This call takes no location. It posts at the current token, so Token_Ptr must be set
         // first.
         Scans::Token_Ptr = t.At(3, 1);
         Errout::Error_Msg_Ada_2005_Extension("interface");
       },
       "3:1 ERROR interface is an Ada 2005 extension\n"
       "+3:1 ERROR unit must be compiled with -vole05 switch\n"},
      {"a core extension at level 5", Opt::Ada_With_Core_Extensions, false,
       [](Posting_Test& t) { Errout::Error_Msg_Language_Extension("fixed", t.At(2, 4), true); },
       ""},
      {"another extension at level 5", Opt::Ada_With_Core_Extensions, false,
       [](Posting_Test& t) { Errout::Error_Msg_Language_Extension("generic", t.At(2, 4), false); },
       "2:4 ERROR generic is a VOLE-specific extension\n"
       "+2:4 ERROR unit must be compiled with -voleX0 or use pragma Extensions_Allowed "
       "(All_Extensions)\n"},
      {"a core extension under 2022", Opt::Ada_2022, false,
       [](Posting_Test& t) { Errout::Error_Msg_Language_Extension("fixed", t.At(2, 4), true); },
       "2:4 ERROR fixed is a VOLE-specific extension\n"
       "+2:4 ERROR unit must be compiled with -voleX [or -voleX0] or use pragma "
       "Extensions_Allowed (On) [or All_Extensions]\n"},
      {"an extension under a version pragma", Opt::Ada_2022, true,
       [](Posting_Test& t) { Errout::Error_Msg_Language_Extension("generic", t.At(4, 4), false); },
       "4:4 ERROR generic is a VOLE-specific extension\n"
       "+4:4 ERROR incompatible with Ada version set at line 1\n"
       "+4:4 ERROR must use pragma Extensions_Allowed (All_Extensions)\n"},
  };
  for (const Case& c : cases) {
    Reset();
    // Set after Reset, so that the values of the case are the ones in force when it posts.
    Opt::Ada_Version = c.version;
    Opt::Ada_Version_Pragma_Node =
        c.pragma ? Atree::Create_Node(Sinfo::Nodes::N_Pragma, At(1, 1)) : Types::Empty;
    c.post(*this);
    EXPECT_EQ(Chain(), c.chain) << c.what;
  }
  Opt::Ada_Version = Opt::Ada_2012;
  Opt::Ada_Version_Pragma_Node = Types::Empty;
}

} // namespace
