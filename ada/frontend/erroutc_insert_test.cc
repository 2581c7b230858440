// The message buffer, the insertion routines and warning control: spacing and quoting rules,
// names with their casing and cleanup, locations with their instance chain, keywords, codes and
// columns; the wildcard matching of patterns, the Warnings Off/On ranges and the pattern
// suppressions.
#include "ada/frontend/casing.h"
#include "ada/frontend/debug.h"
#include "ada/frontend/erroutc.h"
#include "ada/frontend/message_test_support.h"

#include <functional>

namespace {

using namespace Erroutc;

// Fixture for the insertion cases. P holds the flagged text in the cases, Q stands for some other
// file, and R carries a run-time unit's file name, which the cases with the .k debug flag depend
// on.
class Insertion_Test : public Message_Test {
protected:
  void SetUp() override {
    Message_Test::SetUp();
    P = Load("p.adb", "procedure P is\n   X : Integer;\nbegin\n   null;\nend P;\n");
    Q = Load("q.adb", "package Q is\n   Y : Integer;\nend Q;\n");
    R = Load("a-textio.ads", "package Ada.Text_IO is\n   Z : Integer;\nend Ada.Text_IO;\n");
  }
  // Only the length is reset, so old characters stay in the buffer beyond it. The text then goes
  // in character by character rather than through Append_Msg_Text, whose spelling replacements
  // could change a case's starting point.
  static void Set_Buffer(std::string_view text) {
    Msg_Length = 0;
    for (char c : text)
      Append_Msg_Char(c);
  }

public:
  // Public because the case lambdas get the fixture as Insertion_Test&. The test body is a class
  // derived from it, and C++ does not let a derived class reach protected members through a
  // reference to its base.
  Sinput::Source_File_Index P = 0, Q = 0, R = 0;
};

// --- The buffer and the insertions

TEST_F(Insertion_Test, BufferAndInsertions) {
  // One row: the buffer is set to before, action runs on the fixture, and the whole buffer must
  // then equal after. Passing the fixture as an argument lets lambdas without captures reach the
  // loaded files.
  struct Case {
    const char* name;
    const char* before; // the buffer before the action
    std::function<void(Insertion_Test&)> action;
    const char* after;
  };
  // Puts a name in slot 1, the slot that the next name insertion takes.
  auto name1 = [](const char* n) { Errout::Msg_Insert_Name[1] = Name(n); };
  // The rows run in order within one test, and the casing recorded for P outlives its row. A row
  // that depends on casing therefore records it itself and points Flag_Source at P.
  const Case cases[] = {
      {"blank after (", "f(", [](auto&) { Append_Msg_Blank(); }, "f("},
      {"blank after -", "a-", [](auto&) { Append_Msg_Blank(); }, "a-"},
      {"blank after quote", "x\"", [](auto&) { Append_Msg_Blank(); }, "x\" "},
      {"conditional blank after quote", "x\"", [](auto&) { Append_Msg_Blank_Conditional(); },
       "x\""},
      {"conditional blank after -", "a-", [](auto&) { Append_Msg_Blank_Conditional(); }, "a- "},
      {"blank in an empty buffer", "", [](auto&) { Append_Msg_Blank(); }, ""},
      {"manual quoting", "x",
       [](auto&) {
         // With manual quoting on, neither the automatic blank nor the quote is added, so the
         // buffer stays "x". The loop does not reset this flag, so the action has to clear it for
         // the rows that follow.
         Manual_Quoting = true;
         Append_Msg_Blank();
         Append_Msg_Quote();
         Manual_Quoting = false;
       },
       "x"},
      {"special spelling", "", [](auto&) { Append_Msg_Text("Vads_Size"); }, "VADS_size"},
      {"replacement not replaced again", "", [](auto&) { Append_Msg_Text("CPP_Class"); },
       "CPP_Class"},
      {"natural", "n=", [](auto&) { Append_Msg_Natural(0), Append_Msg_Natural(1907); }, "n=01907"},
      {"remove word", "subtype of type",
       [](auto&) {
         // A word is removed only from the end of the buffer. "of" is not last here, so the first
         // call changes nothing; the second takes "type" off and keeps the blank before it.
         Remove_Msg_Word("of");
         Remove_Msg_Word("type");
       },
       "subtype of "},
      {"word needs a blank before it", "type", [](auto&) { Remove_Msg_Word("type"); }, "type"},
      {"cpp_class in a Mixed_Case file", "pragma",
       [&](Insertion_Test& t) {
         // Plain mixed casing would give "Cpp_Class"; the special spelling wins over the casing of
         // the file. The blank and the quotes come from the insertion itself.
         Sinput::Record_Identifier_Casing(t.P, Casing::Mixed_Case);
         Flag_Source = t.P;
         name1("cpp_class");
         Insert_Name();
       },
       "pragma \"CPP_Class\""},
      {"name in an upper-case file", "",
       [&](Insertion_Test& t) {
         // The file in Flag_Source decides the casing of an inserted name. No blank is put in
         // front, since the buffer is still empty.
         Sinput::Record_Identifier_Casing(t.P, Casing::All_Upper_Case);
         Flag_Source = t.P;
         name1("text_io");
         Insert_Name();
       },
       "\"TEXT_IO\""},
      {"unit name loses %s", "unit", [&](auto&) { name1("ada.text_io%s"), Insert_Name(); },
       "unit \"Ada.Text_Io\""},
      {"final upper-case letter dropped", "", [&](auto&) { name1("countB"), Insert_Name(); },
       "\"Count\""},
      {"attribute definition subprogram", "",
       [&](auto&) { name1("Dmy_type_Constructor_Att"), Insert_Name(); }, "\"my_type'constructor\""},
      {"operator symbol as it is", "for", [&](auto&) { name1("Oadd"), Insert_Name(); },
       "for \"+\""},
      {"error name", "x",
       [&](auto&) { name1("x"), Errout::Msg_Insert_Name[1] = Types::Error_Name, Insert_Name(); },
       "x <error>"},
      {"no name", "x", [&](auto&) { Errout::Msg_Insert_Name[1] = Types::No_Name, Insert_Name(); },
       "x"},
      {"literal name", "(", [&](auto&) { name1("ab_C"), Insert_Name_Literal(); }, "(\"ab_C\""},
      {"file name", "file",
       [&](auto&) { Errout::Msg_Insert_File[1] = Name("p.adb"), Insert_File_Name(); },
       "file \"p.adb\""},
      {"reserved name", "",
       [&](Insertion_Test& t) {
         // Reserved names follow the keyword casing, which is recorded apart from the identifier
         // casing used for other names.
         Sinput::Record_Keyword_Casing(t.P, Casing::All_Upper_Case);
         Flag_Source = t.P;
         name1("begin");
         Insert_Reserved_Name();
       },
       "\"BEGIN\""},
      {"location in the same file", "declared",
       [](Insertion_Test& t) { Insert_Location(At_Line(t.P, 2) + 3, At_Line(t.P, 4)); },
       "declared at line 2"},
      {"location in another file", "declared",
       [](Insertion_Test& t) { Insert_Location(At_Line(t.Q, 2), At_Line(t.P, 4)); },
       "declared at q.adb:2"},
      {"line of a run-time file", "declared",
       [](Insertion_Test& t) { Insert_Location(At_Line(t.R, 2), At_Line(t.P, 4)); },
       "declared at a-textio.ads:2"},
      {"no line of a run-time file under .k", "declared",
       [](Insertion_Test& t) {
         // The flag drops the line number for run-time files. It stays set after the action, and
         // the loop clears it before the next row.
         Debug::Debug_Flag_Dot_K = true;
         Insert_Location(At_Line(t.R, 2), At_Line(t.P, 4));
       },
       "declared at a-textio.ads"},
      {"line of another file under .k", "declared",
       [](Insertion_Test& t) {
         // Same flag, but q.adb is not a run-time file, so its line number stays.
         Debug::Debug_Flag_Dot_K = true;
         Insert_Location(At_Line(t.Q, 2), At_Line(t.P, 4));
       },
       "declared at q.adb:2"},
      {"no at after from", "copied from ",
       [](Insertion_Test& t) { Insert_Location(At_Line(t.Q, 3), At_Line(t.P, 1)); },
       "copied from q.adb:3"},
      {"instances, one level each", "declared",
       [](Insertion_Test& t) {
         Sinput::Source_File_Index outer = Instance_Of(t.Q, At_Line(t.P, 4));
         Sinput::Source_File_Index inner = Instance_Of(t.Q, Sinput::First_Source_Ptr(outer) + 2);
         Insert_Location(Sinput::First_Source_Ptr(inner) + 1, At_Line(t.P, 1));
       },
       "declared at q.adb:1, instance at q.adb:1, instance at line 4"},
      {"instance left out", "declared",
       [](Insertion_Test& t) {
         // The location still lies in an instance, but the flag stops the walk outward after the
         // template's own line.
         Sinput::Source_File_Index inst = Instance_Of(t.Q, At_Line(t.P, 4));
         Errout::Omit_Instance_Location = true;
         Insert_Location(Sinput::First_Source_Ptr(inst), At_Line(t.P, 1));
       },
       "declared at q.adb:1"},
      {"unknown location", "declared",
       [](Insertion_Test& t) { Insert_Location(Types::No_Location, At_Line(t.P, 1)); },
       "declared at unknown location"},
      {"standard", "declared",
       [](Insertion_Test& t) { Insert_Location(Types::Standard_Location, At_Line(t.P, 1)); },
       "declared in package Standard"},
      {"ascii", "declared", [](Insertion_Test& t) { Insert_Location(-3, At_Line(t.P, 1)); },
       "declared in package Standard.ASCII"},
      {"system with its run time", "declared",
       [](Insertion_Test& t) {
         // The run-time name is stored in lower case and comes out in parentheses with each part
         // capitalised.
         Targparm::Target_Run_Time_Name = Name("ravenscar_sfp");
         Insert_Location(Sinput::System_Location, At_Line(t.P, 1));
       },
       "declared in package System (Ravenscar_Sfp)"},
      {"error code 42", "[", [](auto&) { Errout::Msg_Insert_Code = 42, Insert_Error_Code(); },
       "[E0042"},
      {"error code 0", "", [](auto&) { Errout::Msg_Insert_Code = 0, Insert_Error_Code(); },
       "E0000"},
      {"column under the layout check", "bad",
       [](auto&) {
         // The column is mentioned when the layout check is on. The stored value counts from 0 and
         // the text from 1, so 9 is shown as 10.
         Opt::Style_Checking = Stylesw::Style_Check_Layout = true;
         Errout::Msg_Insert_Column = 9;
         Insert_Column();
       },
       "bad in column 10"},
      {"column without the layout check", "bad",
       [](auto&) { Errout::Msg_Insert_Column = 9, Insert_Column(); }, "bad"},
      {"uint", "value",
       [](auto&) { Errout::Msg_Insert_Uint[1] = Uintp::Uint_From_Int(42), Insert_Uint(); },
       "value 42"},
      {"class suffix in a lower-case file", "T",
       [](Insertion_Test& t) {
         // The first call appends the suffix in the casing of the file and clears the pending
         // flag, so the second call adds nothing.
         Sinput::Record_Identifier_Casing(t.P, Casing::All_Lower_Case);
         Flag_Source = t.P;
         Errout::Class_Suffix_Pending = true;
         Insert_Class_Suffix();
         Insert_Class_Suffix();
       },
       "T'class"},
  };
  // State that one row could leak into the next is reset here. With no flagged file, names fall
  // back to mixed case, as the row that gives "Ada.Text_Io" shows.
  for (const Case& c : cases) {
    Flag_Source = Sinput::No_Source_File;
    Errout::Omit_Instance_Location = false;
    Debug::Debug_Flag_Dot_K = false;
    Set_Buffer(c.before);
    c.action(*this);
    EXPECT_EQ(Msg_Text(), c.after) << c.name;
    // Cleared after the check, because the row that follows the layout one expects no column text.
    Opt::Style_Checking = Stylesw::Style_Check_Layout = false;
  }
}

// Calls the insertion at the first upper-case letter of a template, with the text before it
// already in the buffer, as a scan over the template would do.
TEST_F(Insertion_Test, ReservedWords) {
  struct Case {
    const char* templ;
    Casing::Casing_Type keywords;
    const char* text;
  };
  // RM, CUDA and PRISM keep their capitals and get no quotes, whatever the casing; CUDA still gets
  // a blank after "x". An ordinary keyword is quoted and follows the file's keyword casing, with
  // lower case when that is unknown.
  const Case cases[] = {
      {"see RM 3.1", Casing::All_Upper_Case, "see RM"},
      {"xCUDA", Casing::Unknown, "x CUDA"},
      {"PRISM", Casing::Unknown, "PRISM"},
      {"NULL", Casing::Unknown, "\"null\""},
      {"NULL", Casing::All_Upper_Case, "\"NULL\""},
      {"NULL", Casing::Mixed_Case, "\"Null\""},
  };
  for (const Case& c : cases) {
    Sinput::Record_Keyword_Casing(P, c.keywords);
    Flag_Source = P;
    std::string_view templ = c.templ;
    std::size_t start = templ.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    Set_Buffer(templ.substr(0, start));
    std::size_t after = Insert_Reserved_Word(templ, start);
    EXPECT_EQ(Msg_Text(), c.text) << c.templ;
    // The returned index is where the scan goes on: the end of the template or the blank after the
    // word. For "see RM 3.1" the word starts at 4 and the result is 6.
    EXPECT_TRUE(after == templ.size() || templ[after] == ' ') << c.templ;
  }
}

// Slots 1 to 6 start as b, c, d, e, f, g. Each insertion takes slot 1 and moves the others down,
// while the last slot keeps its value, so two insertions leave d, e, f, g, g, g. The first name is
// recased to "B"; the literal one keeps its lower case.
TEST_F(Insertion_Test, SlotsShiftAndAFullBufferDropsTheRest) {
  for (int j = 1; j <= 6; ++j)
    Errout::Msg_Insert_Name[j] = Name(std::string(1, static_cast<char>('a' + j)));
  Insert_Name();
  Insert_Name_Literal();
  EXPECT_EQ(Msg_Text(), "\"B\" \"c\"");
  EXPECT_EQ(Errout::Msg_Insert_Name[1], Name("d"));
  EXPECT_EQ(Errout::Msg_Insert_Name[5], Name("g"));
  EXPECT_EQ(Errout::Msg_Insert_Name[6], Name("g"));

  // The three file slots shift in the same way: a, b, c become b, c, c after one insertion.
  Errout::Msg_Insert_File[1] = Name("a.adb");
  Errout::Msg_Insert_File[2] = Name("b.adb");
  Errout::Msg_Insert_File[3] = Name("c.adb");
  Insert_File_Name();
  EXPECT_EQ(Errout::Msg_Insert_File[1], Name("b.adb"));
  EXPECT_EQ(Errout::Msg_Insert_File[3], Name("c.adb"));

  // One place is left, so of "xyz" the x is stored and the rest is dropped without moving the
  // length past the maximum.
  Msg_Length = Max_Msg_Length - 1;
  Append_Msg_Text("xyz");
  EXPECT_EQ(Msg_Length, Max_Msg_Length);
  EXPECT_EQ(Msg_Buffer[Max_Msg_Length - 1], 'x');
  Errout::Msg_Insert_Name[1] = Name("q");
  // Nothing fits any more, yet the slots must still shift, or later insertions of the same message
  // would pick the wrong names. Slot 2 held "e" and moves into slot 1 over "q".
  Insert_Name();
  Append_Msg_Blank();
  EXPECT_EQ(Msg_Length, Max_Msg_Length);
  EXPECT_EQ(Msg_Buffer[Max_Msg_Length - 1], 'x');
  EXPECT_EQ(Errout::Msg_Insert_Name[1], Name("e")); // still shifted
}

// --- Warning control

TEST(Wildcard_Match, Patterns) {
  // This test has no fixture, so it prepares the character tables itself; matching without regard
  // to case needs them, and the set is chosen before they are initialised.
  Opt::Identifier_Character_Set = '1';
  Csets::Initialize();
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  };
  // A star stands for any run of characters, an empty one included, and the fixed parts are
  // anchored at the ends: "*ab" accepts "xxab" but not "abx". An empty pattern matches nothing but
  // empty text.
  const Case cases[] = {
      {"", "*", true},
      {"anything at all", "*", true},
      {"abc", "ab*", true},
      {"ABCD", "ab*", true},
      {"aB", "ab*", true},
      {"xab", "ab*", false},
      {"a", "ab*", false},
      {"xxab", "*ab", true},
      {"AB", "*ab", true},
      {"abx", "*ab", false},
      {"", "*ab", false},
      {"ab", "a*b", true},
      {"aXYZb", "a*b", true},
      {"abc", "a*b", false},
      {"", "", true},
      {"a", "", false},
      {"", "a", false},
      {"unused variable \"x\"", "*unused*", true},
      {"unused variable", "UNUSED VARIABLE", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Wildcard_Match(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
}

// Fixture for the suppressions. P has seven lines, which leaves room on both sides of a range, and
// Q serves as the template for instances.
class Warnings_Test : public Message_Test {
protected:
  void SetUp() override {
    Message_Test::SetUp();
    P = Load("p.adb", "line 1\nline 2\nline 3\nline 4\nline 5\nline 6\nline 7\n");
    Q = Load("q.adb", "generic 1\ngeneric 2\n");
    Stringt::Open_String_Entry();
    Stringt::Store_Chars("reason");
    Reason = Stringt::Last_String_Id();
  }
  // Two characters into the line, so the position is clear of both ends of the line.
  Source_Ptr L(int line) const { return At_Line(P, line) + 2; }
  // An empty reason counts as suppressed too; No_String_Id alone means that the warning is not
  // covered.
  bool Off(Source_Ptr loc) const { return Suppression_Reason(loc) != Stringt::No_String_Id; }

public:
  Sinput::Source_File_Index P = 0, Q = 0, R = 0;
  Stringt::String_Id Reason = Stringt::No_String_Id;
};

TEST_F(Warnings_Test, RangesOpenAndClose) {
  EXPECT_FALSE(Off(L(2)));
  Open_Suppression_Range(L(2), Reason);
  EXPECT_FALSE(Off(L(1)));
  EXPECT_EQ(Suppression_Reason(L(2)), Reason);
  EXPECT_TRUE(Off(Sinput::Last_Source_Ptr(P))); // open to the end of the file
  EXPECT_FALSE(Off(Types::No_Location));

  // A second Off inside the first's range is ignored.
  Open_Suppression_Range(L(3), Stringt::No_String_Id);
  EXPECT_EQ(Warnings.Last(), 1);

  // On closes the last range at its location; one beyond it changes nothing.
  Close_Suppression_Range(L(4));
  // The stop position itself still belongs to the range.
  EXPECT_TRUE(Off(L(4)));
  EXPECT_FALSE(Off(L(5)));
  Close_Suppression_Range(L(6));
  EXPECT_EQ(Warnings[1].Stop, L(4));

  // Only the last range is ever closed.
  Open_Suppression_Range(L(6), Reason);
  EXPECT_EQ(Warnings.Last(), 2);
  // This position lies inside the first range and before the start of the second, so neither is
  // changed and the second stays open to the end of the file.
  Close_Suppression_Range(L(3));
  EXPECT_EQ(Warnings[1].Stop, L(4));
  EXPECT_EQ(Warnings[2].Stop, Sinput::Last_Source_Ptr(P));
}

TEST_F(Warnings_Test, InstancesAndSuppressMode) {
  Open_Suppression_Range(L(3), Reason);
  Close_Suppression_Range(L(5));
  // An instance made inside the range is covered, one made before it is not; nested instances
  // follow their chain outward.
  Sinput::Source_File_Index inside = Instance_Of(Q, L(4));
  Sinput::Source_File_Index before = Instance_Of(Q, L(1));
  Sinput::Source_File_Index nested = Instance_Of(Q, Sinput::First_Source_Ptr(inside) + 1);
  EXPECT_TRUE(Off(Sinput::First_Source_Ptr(inside) + 3));
  EXPECT_FALSE(Off(Sinput::First_Source_Ptr(before) + 3));
  EXPECT_TRUE(Off(Sinput::First_Source_Ptr(nested)));
  // An instance made outside the range is covered where its template's text lies in one.
  Open_Suppression_Range(Sinput::First_Source_Ptr(Q) + 10, Reason);
  // The range in Q starts 10 characters in, at its second line. Offset 12 of the instance maps to
  // offset 12 of Q and is covered; offset 3 maps to text ahead of the range.
  EXPECT_TRUE(Off(Sinput::First_Source_Ptr(before) + 12));
  EXPECT_FALSE(Off(Sinput::First_Source_Ptr(before) + 3));
  // Drops the range in Q, so that just the one in P is left for the checks below.
  Warnings.Set_Last(1);
  // Pragmas in an instance open and close nothing.
  Open_Suppression_Range(Sinput::First_Source_Ptr(before), Reason);
  Close_Suppression_Range(Sinput::First_Source_Ptr(inside));
  EXPECT_EQ(Warnings.Last(), 1);
  EXPECT_EQ(Warnings[1].Stop, L(5));

  // With every warning suppressed the answer is the empty reason everywhere, even with no
  // range, and pragmas record nothing.
  Warnings.Init();
  Opt::Warning_Handling = Opt::Suppress;
  EXPECT_EQ(Suppression_Reason(L(1)), Stringt::Empty_String_Id);
  Open_Suppression_Range(L(2), Reason);
  EXPECT_EQ(Warnings.Last(), 0);
  // Terse messages lift that rule: the range is recorded although warnings are still suppressed.
  Opt::Terse_Messages = true;
  Open_Suppression_Range(L(2), Reason);
  EXPECT_EQ(Warnings.Last(), 1);
}

TEST_F(Warnings_Test, PatternSuppressions) {
  Open_Specific_Suppression(L(2), "*never read*", Reason, false, false);
  // Closing needs the exact pattern, in the same file, after the start.
  EXPECT_TRUE(Close_Specific_Suppression(L(4), "*NEVER READ*"));
  EXPECT_TRUE(Close_Specific_Suppression(L(1), "*never read*"));
  EXPECT_TRUE(Close_Specific_Suppression(Sinput::First_Source_Ptr(Q) + 1, "*never read*"));
  EXPECT_EQ(Specific_Suppression_Reason(L(5), "x is never read", ""), Reason);
  EXPECT_FALSE(Close_Specific_Suppression(L(4), "*never read*"));
  EXPECT_FALSE(Specific_Warnings[1].Open);
  EXPECT_TRUE(Close_Specific_Suppression(L(5), "*never read*")); // closed already

  // The earlier match has marked the entry as used. Clearing the mark shows that a failed lookup
  // leaves it alone and a successful one sets it.
  Specific_Warnings[1].Used = false;
  EXPECT_EQ(Specific_Suppression_Reason(L(5), "x is never read", ""), Stringt::No_String_Id);
  EXPECT_FALSE(Specific_Warnings[1].Used);
  // Matching ignores case, unlike closing, which wants the pattern spelled as it was opened.
  EXPECT_EQ(Specific_Suppression_Reason(L(3), "x is NEVER read", ""), Reason);
  EXPECT_TRUE(Specific_Warnings[1].Used);

  // A configuration suppression applies in every file until it is closed; then only up to its
  // stop in its own file. The tag is matched too.
  Open_Specific_Suppression(L(1), "-volewu", Reason, true, false);
  // The text "unused" does not match this pattern, so the answer comes from the tag. The position
  // is in Q although the entry was opened in P.
  EXPECT_EQ(Specific_Suppression_Reason(Sinput::First_Source_Ptr(Q), "unused", "-volewu"), Reason);
  EXPECT_FALSE(Close_Specific_Suppression(L(6), "-volewu"));
  EXPECT_FALSE(Specific_Warnings[2].Config_Pragma);
  EXPECT_EQ(Specific_Suppression_Reason(Sinput::First_Source_Ptr(Q), "unused", "-volewu"),
            Stringt::No_String_Id);
  EXPECT_EQ(Specific_Suppression_Reason(L(6), "unused", "-volewu"), Reason);
  EXPECT_EQ(Specific_Suppression_Reason(L(7), "unused", "-volewu"), Stringt::No_String_Id);
}

TEST_F(Warnings_Test, WarningAsErrorPatterns) {
  // The first pattern is meant for the message text, the second for a whole tag in its brackets.
  Opt::Warning_As_Error_Patterns = {"*never read*", "[-volewu]"};
  EXPECT_TRUE(Text_Is_Warning_As_Error("variable x is NEVER read"));
  EXPECT_FALSE(Text_Is_Warning_As_Error("variable x is unused"));
  Message_Record m;
  m.Kind = Error_Msg_Type::Warning;
  m.Text = "variable x is unused";
  // The text matches neither pattern, so the tag decides: a warning with 'u' has the tag
  // "[-volewu]", while 'k' below gives "[-volewk]".
  m.Warn_Chr = {'u', ' '};
  EXPECT_TRUE(Message_Is_Warning_As_Error(m));
  m.Warn_Chr = {'k', ' '};
  EXPECT_FALSE(Message_Is_Warning_As_Error(m));
}

} // namespace
