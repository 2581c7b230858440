// The message store and the printing of messages: template classification, counting,
// duplicates, purging, redundancy, brief lines with their labels and tags, wrapping, the
// listing's line numbers, the summary line and the colour sequences. Messages are appended
// to the store and linked at the end of the chain by a small poster of the test's own.
#include "ada/frontend/erroutc.h"

#include "ada/frontend/debug.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/output.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/sinput_test_support.h"
#include "ada/frontend/test_support.h"
#include "ada/frontend/warnsw.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <unistd.h>

namespace {

using namespace Erroutc;
using Kind = Error_Msg_Type;
using WAE = Warning_As_Error_Kind;

// Describes one message for Add; a field left out keeps its default, so {} is a plain error at the
// first character of p.adb. The tests fill it with designated initializers, which C++ requires in
// declaration order, so moving a field breaks the calls that name it together with a neighbour.
struct Message_Args {
  Source_Ptr At = 0; // offset in p.adb
  Kind K = Kind::Error;
  std::string_view Text = "message";
  Warning_Tag_Type Tag = No_Tag;
  WAE Warn_Err = WAE::None;
  bool Cont = false;
  bool Uncond = false;
};

// The units under test keep their state in namespace-level variables, so a test could see what an
// earlier one left there. SetUp rebuilds the source and message state and TearDown restores the
// options, which lets the tests run in any order.
class Erroutc_Test : public ::testing::Test {
protected:
  void SetUp() override {
    Types::Initialize();
    Namet::Start();
    Namet::Initialize();
    Sinput::Initialize();
    Erroutc::Start();
    // The chain ends and the counters are put back by hand, because Add decides from Last_Message
    // whether a message starts a new chain, and the tests compare absolute counts.
    First_Message = Last_Message = Current_Message = No_Message;
    Total_Error_Count = Serious_Error_Count = Warning_Count = Warning_As_Error_Count = 0;
    Info_Count = Check_Count = 0;
    Use_Color = false;
    Listed_Source_File = Sinput::No_Source_File;
    // mkdtemp writes the chosen name over the X's in place, so the pattern has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/erroutc-test-XXXXXX";
    Dir = ::mkdtemp(pattern);
    // Line 12 of p.adb is "begin   X := 1;   -- a comment"; the lines before are short.
    std::string text;
    for (int j = 1; j <= 11; ++j)
      text += "-- " + std::to_string(j) + "\n";
    Line_12 = static_cast<Source_Ptr>(text.size());
    text += "begin   X := 1;   -- a comment\nend;\n";
    Path = Dir + "/p.adb";
    std::FILE* f = std::fopen(Path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    File = Sinput::C::Load_File(Path);
    // A fatal assertion, since no test can work without the file: GoogleTest then skips the test
    // body but still calls TearDown.
    ASSERT_EQ(File, 1);
    Scan(File);
  }
  // Puts back the options that the tests change. Warnsw::Warning_Doc_Switch is not among them, so
  // BriefLines sets it again itself. The file goes before its directory, because rmdir removes
  // only an empty one.
  void TearDown() override {
    Sinput::Free_Source_Buffers();
    std::remove(Path.c_str());
    ::rmdir(Dir.c_str());
    Opt::Prefix_Error_Messages = true;
    Opt::Message_Line_Length = 0;
    Opt::Verbose = Opt::Full_List = Opt::Brief_Messages = false;
    Sinput::Main_Source_File = Sinput::No_Source_File;
    Msg_Insert_Warn = false;
    Use_Color = false;
  }

  static void Scan(Sinput::Source_File_Index x) { Frontend_Test::Scan_Line_Feeds(x); }

  // Appends a message at offset At of p.adb, links it at the end of the chain and counts it.
  Message_Id Add(const Message_Args& s) {
    Texts.emplace_back(s.Text);
    Source_Ptr at = Sinput::First_Source_Ptr(File) + s.At;
    Message_Record m;
    m.Text = Texts.back();
    m.Sfile = File;
    // The positions in both fields are one and the same point, so a test message has no extent,
    // and its place does not differ from its original place.
    m.Sptr = m.Optr = {at, at, at};
    m.Line = Sinput::Physical_Line_Number(at);
    m.Col = Sinput::Column_Number_Of(at);
    m.Warn_Err = s.Warn_Err;
    m.Warn_Chr = s.Tag;
    m.Uncond = s.Uncond;
    m.Msg_Cont = s.Cont;
    m.Kind = s.K;
    // The record is complete before it is appended; from here on the message is reached through
    // its id, as Error[id].
    Error.Append(m);
    Message_Id id = Error.Last();
    // The chain follows the order of the Add calls and is not sorted by location. A test must
    // therefore add its messages in the order it wants them, with continuations directly after
    // their main message.
    if (Last_Message == No_Message)
      First_Message = id;
    else
      Error[Last_Message].Next = id;
    Last_Message = Current_Message = id;
    // Counting comes last, when the message is already stored and linked, because it can reach
    // back to earlier messages: a continuation promoted to an error also promotes the warning it
    // belongs to.
    Increase_Counts(id);
    return id;
  }

  // What Write_Message_Locus and Write_Message_Text write for a message.
  static std::string Brief(Message_Id e) {
    // Captures only what goes to standard output. The line end is added here, which is why the
    // expected lines in the tests close with a line feed.
    return Frontend_Test::Capture([e] {
             Write_Message_Locus(e);
             Write_Message_Text(e);
             Output::Write_End_Of_Line();
           })
        .Out;
  }

  // Owns the message texts for the length of a test. A deque does not move its elements when it
  // grows at the end, so a view of an earlier text stays valid; a vector could move short strings
  // and leave such views dangling.
  std::deque<std::string> Texts;
  std::string Dir, Path;
  Sinput::Source_File_Index File = 0;
  Source_Ptr Line_12 = 0;
};

// --- Classification

TEST_F(Erroutc_Test, ClassifyTemplate) {
  // With insert_warn set, '<' marks a warning tag just as '?' does; without it, "x<k<" is an
  // ordinary error with no tag. The tag has two characters, padded with a blank, so "k " and ".k"
  // are different tags.
  struct Case {
    const char* templ;
    bool insert_warn;
    Kind kind;
    const char* tag;
  };
  // The rows also fix which mark wins. A prefix needs text after it, so "(style) " alone is an
  // error. A '|' makes the message a non-serious error even after "info: " or a tag, but the tag
  // is kept. A lone '?' at the end makes a warning without a tag, and in "x?k? then?" it also
  // wipes out the earlier 'k'.
  const Case cases[] = {
      {"(style) x", false, Kind::Style, "  "},
      {"(style) ", false, Kind::Error, "  "},
      {"(style) bad spacing?t?", false, Kind::Style, "t "},
      {"info: use of x?.l?", false, Kind::Info, ".l"},
      {"info: use of x?.l? here|", false, Kind::Non_Serious_Error, ".l"},
      {"info: x??", false, Kind::Info, "? "},
      {"high: x", false, Kind::High_Check, "  "},
      {"medium: x", false, Kind::Medium_Check, "  "},
      {"low: x", false, Kind::Low_Check, "  "},
      {"low: ", false, Kind::Error, "  "},
      {"a|b", false, Kind::Non_Serious_Error, "  "},
      {"x?k?", false, Kind::Warning, "k "},
      {"x?*?", false, Kind::Warning, "* "},
      {"x?$?", false, Kind::Warning, "$ "},
      {"x?.k?", false, Kind::Warning, ".k"},
      {"x?_a?", false, Kind::Warning, "_a"},
      {"x??", false, Kind::Warning, "? "},
      {"x?", false, Kind::Warning, "  "},
      {"x?k? then?", false, Kind::Warning, "  "}, // the last tag wins
      {"x?k?|", false, Kind::Non_Serious_Error, "k "},
      {"x<k<", false, Kind::Error, "  "},
      {"x<k<", true, Kind::Warning, "k "},
      {"x'?", false, Kind::Error, "  "}, // a quoted '?' is text
  };
  for (const Case& c : cases) {
    Msg_Insert_Warn = c.insert_warn;
    // The result comes back in the Msg_ variables, which the next call overwrites, so they are
    // checked before the loop goes on.
    Classify_Template(c.templ);
    EXPECT_EQ(Msg_Kind, c.kind) << c.templ;
    // The tag is a bare array of two characters with no terminating zero, hence the explicit
    // length.
    EXPECT_EQ(std::string(Msg_Warning_Tag.data(), 2), c.tag) << c.templ;
  }
}

TEST_F(Erroutc_Test, ClassifyTemplateFlagsAndContinuations) {
  // One template sets the four flags at once: "!!" gives both the unconditional and the double
  // exclamation flag, '#' the location insertion and "[]" the error code. The continuations below
  // build on this state, so the order of the calls is part of the test.
  Classify_Template("x!! at #, code []?k?");
  EXPECT_TRUE(Msg_Is_Unconditional);
  EXPECT_TRUE(Msg_Has_Double_Exclam);
  EXPECT_TRUE(Msg_Has_Location_Insertion);
  EXPECT_TRUE(Msg_Has_Error_Code);
  // A continuation keeps the main message's kind and tag and looks only for '#'.
  Classify_Template("\\see '# here!");
  EXPECT_EQ(Msg_Kind, Kind::Warning);
  EXPECT_EQ(Msg_Warning_Tag, (Warning_Tag_Type{'k', ' '}));
  // The quote turns '#' into plain text, so the flag left by the main message is cleared: a
  // continuation answers for its own insertion, as "\\declared #" then shows with the opposite
  // result.
  EXPECT_FALSE(Msg_Has_Location_Insertion);
  EXPECT_TRUE(Msg_Is_Unconditional);
  Classify_Template("\\declared #");
  EXPECT_TRUE(Msg_Has_Location_Insertion);
  // A new main message starts from cleared flags, and brackets with something between them are not
  // an error code.
  Classify_Template("plain [x]");
  EXPECT_FALSE(Msg_Is_Unconditional || Msg_Has_Double_Exclam || Msg_Has_Error_Code ||
               Msg_Has_Location_Insertion);
}

TEST_F(Erroutc_Test, MalformedTagFails) {
  // The four ways to go wrong here are a dot with no letter, two letters without a leading dot or
  // underscore, a capital after the dot, and a blank as the tag. Capture hands back the exception
  // as text, and the whole text is compared.
  for (const char* templ : {"x?.?", "x?ab?", "x?.K?", "x? ?"}) {
    Frontend_Test::Written w = Frontend_Test::Capture([templ] { Classify_Template(templ); });
    EXPECT_EQ(w.Raised, "ADA.ASSERTIONS.ASSERTION_ERROR: erroutc:1066") << templ;
  }
}

// --- The store

TEST_F(Erroutc_Test, SameText) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // One text may extend the other by ", instance" and at least one more character, in either
  // order. "x not used" has 10 characters and the suffix 10, so the 20 of "x not used, instance"
  // are not enough, while the 21 of "x not used, instanceX" are. Case matters, and so does the
  // part before the suffix.
  const Case cases[] = {
      {"x not used", "x not used", true},
      {"x not used", "x not used, instance at p.ads:3", true},
      {"x not used, instance at p.ads:3", "x not used", true},
      {"x not used", "x not used, instanceX", true},
      {"x not used", "x not used, instance", false},
      {"x not used", "x not used, Instance at", false},
      {"x not used", "y not used, instance at p.ads:3", false},
  };
  for (const Case& c : cases) {
    Message_Id a = Add({.Text = c.a});
    Message_Id b = Add({.Text = c.b});
    EXPECT_EQ(Same_Text(a, b), c.same) << c.a << " / " << c.b;
  }
}

TEST_F(Erroutc_Test, RemoveDuplicateDeletesTheShorterGroup) {
  Message_Id a = Add({.At = 5, .Text = "A"});
  Message_Id a1 = Add({.At = 5, .Text = "A1", .Cont = true});
  Message_Id b = Add({.At = 5, .Text = "A, instance at q.ads:1"});
  Message_Id b1 = Add({.At = 5, .Text = "A1", .Cont = true});
  Message_Id b2 = Add({.At = 5, .Text = "A2", .Cont = true});
  ASSERT_EQ(Total_Error_Count, 5);
  // The groups are A, A1 and A with its instance suffix, A1, A2. They agree as far as the shorter
  // one goes, so that one is deleted whole. Continuations count as errors too, which takes the
  // total from 5 to 3.
  Remove_Duplicate(a, b);
  EXPECT_TRUE(Error[a].Deleted);
  EXPECT_TRUE(Error[a1].Deleted);
  EXPECT_FALSE(Error[b].Deleted || Error[b1].Deleted || Error[b2].Deleted);
  EXPECT_EQ(Total_Error_Count, 3);
  EXPECT_EQ(Serious_Error_Count, 3);
  // The kept message shows the shorter text.
  EXPECT_EQ(Error[b].Text, "A");
  // Deleted messages and continuations are left alone.
  Remove_Duplicate(a, b);
  Remove_Duplicate(b1, a1);
  EXPECT_EQ(Total_Error_Count, 3);
  // Walkers skip deleted messages and continuations as asked.
  EXPECT_EQ(Next_Undeleted_Message(a1), b);
  EXPECT_EQ(Next_Main_Message(No_Message), No_Message);
  // The walk from a passes over a1, which is a deleted continuation, and stops at b; from b only
  // continuations follow, so there is no next main message.
  EXPECT_EQ(Next_Main_Message(a), b);
  EXPECT_EQ(Next_Main_Message(b), No_Message);
  EXPECT_EQ(Next_Continuation(b), b1);
  EXPECT_EQ(Next_Continuation(b2), No_Message);
}

TEST_F(Erroutc_Test, RemoveDuplicateKeepsDifferentContinuations) {
  Message_Id a = Add({.Text = "A"});
  Add({.Text = "A1", .Cont = true});
  Message_Id b = Add({.Text = "A"});
  Add({.Text = "B1", .Cont = true});
  // The main texts are equal, but the continuations A1 and B1 are not, so deleting either group
  // would lose information; both stay and the count remains 4.
  Remove_Duplicate(a, b);
  EXPECT_FALSE(Error[a].Deleted || Error[b].Deleted);
  EXPECT_EQ(Total_Error_Count, 4);
}

TEST_F(Erroutc_Test, PurgeRange) {
  Message_Id m1 = Add({.At = 2, .K = Kind::Warning});
  Message_Id m2 = Add({.At = 3});
  Message_Id m3 = Add({.At = 10});
  Message_Id m4 = Add({.At = 12, .K = Kind::Info});
  Message_Id m5 = Add({.At = 20});
  Source_Ptr first = Sinput::First_Source_Ptr(File);
  // The messages at offsets 2 and 3 head the chain, so they are dropped by moving First_Message on
  // to m3, and their Deleted flags stay clear. Their counts are still taken back: warnings go from
  // 1 to 0 and errors from 3 to 2.
  Purge_Range(first + 1, first + 4);
  EXPECT_EQ(First_Message, m3);
  EXPECT_FALSE(Error[m1].Deleted || Error[m2].Deleted);
  EXPECT_EQ(Warning_Count, 0);
  EXPECT_EQ(Total_Error_Count, 2);
  // Inside the chain the purged messages are deleted and unlinked; the bounds are excluded.
  Purge_Range(first + 10, first + 20);
  EXPECT_TRUE(Error[m4].Deleted);
  EXPECT_EQ(Error[m3].Next, m5);
  EXPECT_EQ(Info_Count, 0);
  EXPECT_EQ(Total_Error_Count, 2);
}

TEST_F(Erroutc_Test, PromotedContinuationPromotesItsWarning) {
  // Stands before the warning to show that promotion does not run on past the main message. It is
  // the first message of the test, hence Error[1] below.
  Add({.K = Kind::Error});
  Message_Id w = Add({.At = 4, .K = Kind::Warning, .Tag = {'k', ' '}});
  Message_Id c = Add({.At = 4, .K = Kind::Warning, .Warn_Err = WAE::From_Pragma, .Cont = true});
  EXPECT_EQ(Error[w].Warn_Err, WAE::From_Pragma);
  EXPECT_EQ(Error[c].Warn_Err, WAE::From_Pragma);
  EXPECT_EQ(Error[1].Warn_Err, WAE::None); // the walk stops at the main warning
  // Promoted warnings stay in Warning_Count, and Warning_As_Error_Count tells how many of them
  // were promoted. Adding c raises the second count from 0 to 2, for c itself and for w, which had
  // been counted as an ordinary warning.
  EXPECT_EQ(Warning_Count, 2);
  EXPECT_EQ(Warning_As_Error_Count, 2);
  EXPECT_TRUE(Has_Errors());
  Decrease_Counts(c);
  Decrease_Counts(w);
  EXPECT_EQ(Warning_As_Error_Count, 0);
}

TEST_F(Erroutc_Test, SameLineRedundant) {
  struct Case {
    Kind prev;
    Kind cur;
    bool redundant;
  };
  // Order matters: a warning after an error on the same line is redundant, but an error after a
  // warning is not. An information message does not shield an error that follows, as far as the
  // counts of kinds go, except as the first row states.
  const Case cases[] = {
      {Kind::Info, Kind::Error, true},
      {Kind::Error, Kind::Error, true},
      {Kind::Error, Kind::Warning, true},
      {Kind::Warning, Kind::Error, false},
      {Kind::Warning, Kind::Style, true},
      {Kind::Non_Serious_Error, Kind::Info, false},
      {Kind::Style, Kind::Non_Serious_Error, true},
  };
  for (const Case& c : cases) {
    Message_Id p = Add({.At = Line_12, .K = c.prev});
    Message_Id n = Add({.At = Line_12 + 8, .K = c.cur});
    EXPECT_EQ(Same_Line_Redundant(p, n), c.redundant) << Image(c.prev) << " then " << Image(c.cur);
  }
  Message_Id p = Add({.At = Line_12});
  EXPECT_FALSE(Same_Line_Redundant(p, Add({.At = Line_12 + 1, .Uncond = true})));
  EXPECT_FALSE(Same_Line_Redundant(p, Add({.At = Line_12 + 1, .Cont = true})));
  EXPECT_FALSE(Same_Line_Redundant(p, Add({.At = Line_12 + 31})));
  EXPECT_FALSE(Same_Line_Redundant(No_Message, p));
}

// --- Brief lines

TEST_F(Erroutc_Test, BriefLines) {
  struct Case {
    Source_Ptr at;
    Message_Args args;
    bool prefix;
    const char* line;
  };
  // Offsets count from 0 and columns from 1. The two columns show the padding in the output: 5 is
  // written as "05" and 12 as it is.
  const Source_Ptr col5 = Line_12 + 4, col12 = Line_12 + 11;
  // The three sources of a promotion print differently: From_Pragma gives "error:" and the closing
  // [warning-as-error], From_Run_Time_As_Err gives "error:" alone, and From_Warn_As_Err leaves the
  // label "warning:". A promoted style message keeps its "(style)" after "error:".
  const Case cases[] = {
      {col5,
       {.K = Kind::Style, .Text = "trailing spaces not permitted", .Tag = {'b', ' '}},
       true,
       "p.adb:12:05: (style) trailing spaces not permitted [-voleyb]"},
      {col12,
       {.K = Kind::Error, .Text = "missing \";\""},
       true,
       "p.adb:12:12: error: missing \";\""},
      {col5, {.K = Kind::Error, .Text = "bad"}, false, "p.adb:12:05: bad"},
      {col5, {.K = Kind::Non_Serious_Error, .Text = "bad"}, true, "p.adb:12:05: error: bad"},
      {col5,
       {.K = Kind::Warning,
        .Text = "x is constant",
        .Tag = {'k', ' '},
        .Warn_Err = WAE::From_Pragma},
       true,
       "p.adb:12:05: error: x is constant [-volewk] [warning-as-error]"},
      {col5,
       {.K = Kind::Warning,
        .Text = "x is constant",
        .Tag = {'k', ' '},
        .Warn_Err = WAE::From_Warn_As_Err},
       true,
       "p.adb:12:05: warning: x is constant [-volewk]"},
      {col5,
       {.K = Kind::Warning, .Text = "check fails", .Warn_Err = WAE::From_Run_Time_As_Err},
       true,
       "p.adb:12:05: error: check fails"},
      {col5,
       {.K = Kind::Style, .Text = "bad casing", .Tag = {'k', ' '}, .Warn_Err = WAE::From_Pragma},
       true,
       "p.adb:12:05: error: (style) bad casing [-voleyk] [warning-as-error]"},
      {col5,
       {.K = Kind::Warning, .Text = "no handler", .Tag = {'.', 'x'}},
       true,
       "p.adb:12:05: warning: no handler [-volew.x]"},
      {col5,
       {.K = Kind::Warning, .Text = "odd", .Tag = {'?', ' '}},
       true,
       "p.adb:12:05: warning: odd [enabled by default]"},
      {col5,
       {.K = Kind::Warning, .Text = "banned", .Tag = {'*', ' '}},
       true,
       "p.adb:12:05: warning: banned [restriction warning]"},
      {col5,
       {.K = Kind::Info, .Text = "elaborated", .Tag = {'$', ' '}},
       true,
       "p.adb:12:05: info: elaborated [-voleel]"},
      {col5, {.K = Kind::Warning, .Text = "untagged"}, true, "p.adb:12:05: warning: untagged"},
      {col5, {.K = Kind::Medium_Check, .Text = "overflow"}, true, "p.adb:12:05: medium: overflow"},
  };
  for (const Case& c : cases) {
    Message_Args args = c.args;
    // The row's own location replaces the default offset in its arguments, which is why the table
    // is free to leave At out.
    args.At = c.at;
    Opt::Prefix_Error_Messages = c.prefix;
    EXPECT_EQ(Brief(Add(args)), std::string(c.line) + "\n") << c.line;
  }
  // Without the documentation switch tags are left out.
  Warnsw::Warning_Doc_Switch = false;
  Message_Id k = Add({.At = col5, .K = Kind::Warning, .Text = "x", .Tag = {'k', ' '}});
  EXPECT_EQ(Brief(k), "p.adb:12:05: warning: x\n");
  EXPECT_EQ(Switch_Tag(Error[k]), "");
  Warnsw::Warning_Doc_Switch = true;
}

TEST_F(Erroutc_Test, SwitchesOfTags) {
  // A bare record that never enters the store. It is reused from row to row, so the loop must set
  // its kind, tag and switch anew each time.
  Message_Record m;
  struct Case {
    Kind kind;
    Warning_Tag_Type tag;
    Errid::Switch_Id id;
    const char* switch_tag;
  };
  const Case cases[] = {
      {Kind::Warning, {'k', ' '}, Errid::VOLEWK, "[-volewk]"},
      {Kind::Warning, {'.', 'x'}, Errid::VOLEW_DOT_X, "[-volew.x]"},
      {Kind::Style, {'M', ' '}, Errid::VOLEYMM, "[-voleyM]"},
      {Kind::Info, {'$', ' '}, Errid::VOLEEL, "[-voleel]"},
      {Kind::Warning, {'?', ' '}, Errid::No_Switch_Id, "[enabled by default]"},
      {Kind::Warning, {'*', ' '}, Errid::No_Switch_Id, "[restriction warning]"},
      {Kind::Info, {'?', ' '}, Errid::No_Switch_Id, ""},
      {Kind::Error, {'k', ' '}, Errid::No_Switch_Id, ""},
      {Kind::Warning, No_Tag, Errid::No_Switch_Id, ""},
  };
  for (const Case& c : cases) {
    m.Kind = c.kind;
    m.Warn_Chr = c.tag;
    EXPECT_EQ(Message_Switch(m), c.id) << Image(c.kind) << " " << c.tag[0];
    m.Switch = Message_Switch(m);
    EXPECT_EQ(Switch_Tag(m), c.switch_tag) << Image(c.kind) << " " << c.tag[0];
  }
}

// --- Wrapping, listing lines, summary and colours

TEST_F(Erroutc_Test, WrappingKeepsTheMessageColumn) {
  Frontend_Test::Written w = Frontend_Test::Capture([] {
    Output::Write_String(std::string(19, '.'));
    // Of the limit of 30, the 19 dots leave only 11 columns, yet the first line is expected to
    // hold 19 characters of text: a narrow rest does not squeeze the text down to slivers. A word
    // too long for one line is cut, its last six letters going to a line of their own.
    Write_Text_Within("aaaa bbbb cccc dddd eeee ffff gggg hhhh iiiiiiiiiiiiiiiiiiiiiiiiii", 30);
    Output::Write_End_Of_Line();
  });
  const std::string margin(19, ' ');
  EXPECT_EQ(w.Out, std::string(19, '.') + "aaaa bbbb cccc dddd\n" + margin +
                       "eeee ffff gggg hhhh\n" + margin + "iiiiiiiiiiiiiiiiiiii\n" + margin +
                       "iiiiii\n");
  // A line feed inside the text starts a continuation line too.
  w = Frontend_Test::Capture([] {
    Output::Write_String("abc");
    Write_Text_Within("one\ntwo", 1000);
    Output::Write_End_Of_Line();
  });
  EXPECT_EQ(w.Out, "abcone\n   two\n");
  // The message line length drives Write_Message_Text.
  Opt::Message_Line_Length = 30;
  // The locus "p.adb:12:05: " takes 13 columns, so later lines are indented by 13 and 17 columns
  // are left, exactly the length of "message that does". The label "error: " is wrapped as part of
  // the text.
  Message_Id e = Add({.At = Line_12 + 4, .Text = "a long message that does not fit"});
  EXPECT_EQ(Brief(e),
            "p.adb:12:05: error: a long\n             message that does\n             not fit\n");
}

TEST_F(Erroutc_Test, LineNumbers) {
  // The number is right-aligned in six columns and followed by a period and a blank, 8 columns in
  // all; zero gives 8 blanks, so the source text stays aligned. After 999999 the line ends at the
  // period, with no blank before the line feed.
  EXPECT_EQ(Frontend_Test::Capture([] {
              Write_Line_Number(12);
              Output::Write_Character('|');
              Write_Line_Number(0);
              Output::Write_Character('|');
              Write_Line_Number(999'999);
              Output::Write_End_Of_Line();
            }).Out,
            "    12. |        |999999.\n");
}

TEST_F(Erroutc_Test, Summary) {
  struct Case {
    bool main_file;
    Int errors, warnings, as_errors, infos;
    const char* line;
  };
  // The number of promoted warnings is given only when some were not promoted: 1 of 3 gives "(1
  // treated as error)", 2 of 2 just "(treated as errors)". The line count appears only when there
  // is a main source file.
  const Case cases[] = {
      {true, 2, 3, 1, 0, " 13 lines: 2 errors, 3 warnings (1 treated as error)"},
      {false, 0, 1, 1, 0, "No errors, 1 warning (treated as error)"},
      {false, 0, 2, 2, 0, "No errors, 2 warnings (treated as errors)"},
      {false, 1, 3, 2, 0, "1 error, 3 warnings (2 treated as errors)"},
      {false, 1, 0, 0, 1, "1 error, 1 info message"},
      {false, 0, 0, 0, 2, "No errors, 2 info messages"},
  };
  for (const Case& c : cases) {
    Sinput::Main_Source_File = c.main_file ? File : Sinput::No_Source_File;
    // The counters are set directly, without any message in the store, so a row can hold any
    // combination.
    Total_Error_Count = c.errors;
    Warning_Count = c.warnings;
    Warning_As_Error_Count = c.as_errors;
    Info_Count = c.infos;
    Frontend_Test::Written w = Frontend_Test::Capture(Write_Summary);
    // The blank line before the summary depends on errors and warnings only; the last row, with
    // nothing but information messages, goes without it.
    std::string blank = c.errors + c.warnings > 0 ? "\n" : "";
    EXPECT_EQ(w.Out, blank + c.line + "\n") << c.line;
    EXPECT_EQ(w.Err, "");
  }
  // A listing sends the summary to standard error, except in brief form.
  Opt::Verbose = true;
  // The other values are still those of the last row: no main file, no warnings and two
  // information messages. The blank line goes to standard output even when the summary itself goes
  // to standard error.
  Total_Error_Count = 1;
  Frontend_Test::Written w = Frontend_Test::Capture(Write_Summary);
  EXPECT_EQ(w.Out, "\n");
  EXPECT_EQ(w.Err, "1 error, 2 info messages\n");
  Opt::Brief_Messages = true;
  EXPECT_EQ(Frontend_Test::Capture(Write_Summary).Out, "\n1 error, 2 info messages\n");
}

TEST_F(Erroutc_Test, Colours) {
  Message_Id w = Add({.At = Line_12 + 4, .K = Kind::Warning, .Text = "x", .Tag = {'k', ' '}});
  std::string plain = Brief(w);
  EXPECT_EQ(plain.find('\x1b'), std::string::npos);
  EXPECT_EQ(SGR_Code("01;32"), "");
  Use_Color = true;
  // Only the locus and the label are coloured, and each is closed by a reset before the next part,
  // so the text and its tag print in the terminal's normal colour.
  EXPECT_EQ(Brief(w), "\x1b[01m\x1b[Kp.adb:12:05: \x1b[m\x1b[K\x1b[01;35m\x1b[Kwarning: "
                      "\x1b[m\x1b[Kx [-volewk]\n");
  Message_Id i = Add({.At = Line_12 + 4, .K = Kind::Info, .Text = "y"});
  Message_Id p = Add({.At = Line_12 + 4, .K = Kind::Style, .Warn_Err = WAE::From_Warn_As_Err});
  EXPECT_EQ(Message_SGR(Error[i]), "\x1b[01;36m\x1b[K");
  // From_Warn_As_Err is enough for the error colour, although the label stays "style": colour and
  // label are chosen separately.
  EXPECT_EQ(Message_SGR(Error[p]), "\x1b[01;31m\x1b[K");
  EXPECT_EQ(Kind_Label(Error[p]), "style");
  EXPECT_EQ(SGR_Error(), "\x1b[01;31m\x1b[K");
  EXPECT_EQ(SGR_Code("01;32"), "\x1b[01;32m\x1b[K");
}

} // namespace
