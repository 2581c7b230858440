// The engine's tables and evaluation, set up as voleprep sets it up: integer texts, -D
// texts, the symbol table's order and replacement, the reserved words that name symbols, and
// conditions evaluated on small sources (which branch is written).
#include "ada/prep/prep.h"

#include "ada/frontend/erroutc.h"
#include "ada/frontend/errutil.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/scans.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/snames.h"
#include "ada/frontend/stringt.h"
#include "ada/prep/voleprep.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// A namespace-scope string, because the engine's output hooks are plain function pointers and
// cannot carry an object with them.
std::string Written;
void Put(char c) {
  Written += c;
}
void Line_End() {
  Written += '\n';
}

// The engine, symbol table and error count are global, so the fixture builds the tables once for
// the suite and resets only the per-run state before each test.
class Prep_Test : public ::testing::Test {
protected:
  // Set_Up_Engine comes last: it creates the strings for True and False and resets the symbol
  // table, which need the name and string tables started above.
  static void SetUpTestSuite() {
    Types::Initialize();
    Namet::Start();
    Snames::Elaborate();
    Stringt::Start();
    Osint::Initialize();
    Sinput::Initialize();
    Erroutc::Start();
    Scng::Initialize_Tables();
    Voleprep::Set_Up_Engine(Put, Line_End);
  }
  // Without this reset a symbol or an error count from one test would reach the next, and checks
  // on exact indexes, such as 1 and 2 for the first two symbols, would fail. A test that changes
  // another Prep setting has to restore it itself.
  void SetUp() override {
    Prep::Reset_Symbols();
    Prep::Undefined_Symbols_Are_False = false;
    Errutil::Initialize();
    Written.clear();
  }

  // Find_Symbol compares lower-case keys and this helper does not fold letters, so callers pass
  // the name in lower case.
  static Types::Name_Id Name(std::string_view s) {
    return Namet::Lookup_Or_Enter_Name_From_String(s);
  }

  // TEXT loaded as a source, with the scanner set on it.
  static void Load(const std::string& text) {
    // A writable array, since mkstemp puts the generated name in place of the X characters.
    char path[] = "/tmp/prep-test-XXXXXX";
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
    Sinput::Source_File_Index x = Sinput::C::Load_File(path);
    std::remove(path);
    // Only a positive index denotes a loaded source; Process_One_File likewise treats zero and
    // below as failure.
    ASSERT_GT(x, 0);
    Voleprep::Prep_Scanner::Initialize_Scanner(x);
  }

  // Adds to the symbols already present, so a test can mix -D texts with definition files.
  static void Define(const std::string& definitions) {
    Load(definitions);
    Prep::Read_Definitions();
  }

  // Clearing first makes each call return only its own output. The error count is not cleared
  // here: it adds up over calls until Errutil::Initialize.
  static std::string Preprocess(const std::string& source) {
    Written.clear();
    Load(source);
    Prep::Process_Source();
    return Written;
  }
};

TEST_F(Prep_Test, IntegerValuesFollowAdaLiteralRules) {
  // An exponent scales by the literal's own base: 2#1010#E2 is 10 * 2 * 2 = 40. The rejected texts
  // include a base above 16, a digit outside the base, mismatched base delimiters, a negative
  // exponent and 2147483648, one past the 32-bit limit.
  struct Case {
    const char* text;
    bool ok;
    Types::Int value;
  } cases[] = {
      {"10", true, 10},
      {" 10 ", true, 10},
      {"-7", true, -7},
      {"+7", true, 7},
      {"1_000", true, 1000},
      {"16#A#", true, 10},
      {"16:ff:", true, 255},
      {"2#1010#E2", true, 40},
      {"1E3", true, 1000},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483648LL},
      {"2147483648", false, 0},
      {"1__0", false, 0},
      {"1_", false, 0},
      {"_1", false, 0},
      {"17#1#", false, 0},
      {"16#G#", false, 0},
      {"16#A:", false, 0},
      {"1E-3", false, 0},
      {"1.0", false, 0},
      {"abc", false, 0},
      {"", false, 0},
      {"- 1", false, 0},
      {"99999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    Types::Int v = 0;
    EXPECT_EQ(Prep::Integer_Value(c.text, v), c.ok) << c.text;
    // The value is compared only on success; what a failed call leaves in v is not fixed by this
    // test.
    if (c.ok)
      EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST_F(Prep_Test, SymbolSwitchTexts) {
  Prep::Symbol_Entry plain = Prep::Parse_Symbol_Switch("Target");
  EXPECT_EQ(Namet::Name_As_String(plain.Spelling), "Target");
  EXPECT_EQ(Namet::Name_As_String(plain.Key), "target");
  EXPECT_TRUE(plain.From_Command_Line);
  EXPECT_FALSE(plain.Is_String);
  EXPECT_EQ(Stringt::String_To_Text(plain.Value), "True");

  // Quotes in a -D text are ordinary characters of the value: X="a b" yields five characters, and
  // Is_String stays false.
  struct Case {
    const char* text;
    const char* value;
  } cases[] = {{"X=", ""}, {"X=\"a b\"", "\"a b\""}, {"X=1.5_a", "1.5_a"}, {"X=\"", "\""}};
  for (const Case& c : cases) {
    Prep::Symbol_Entry e = Prep::Parse_Symbol_Switch(c.text);
    EXPECT_EQ(Stringt::String_To_Text(e.Value), c.value) << c.text;
    EXPECT_FALSE(e.Is_String) << c.text;
  }
}

TEST_F(Prep_Test, RedefinitionKeepsTheFirstPlace) {
  Prep::Define_Symbol(Prep::Parse_Symbol_Switch("B=1"));
  Prep::Define_Symbol(Prep::Parse_Symbol_Switch("A=2"));
  // The key folds to b, so this replaces entry 1 as a whole, spelling included, and the count
  // stays at 2.
  Prep::Define_Symbol(Prep::Parse_Symbol_Switch("b=3"));
  ASSERT_EQ(Prep::Symbol_Count(), 2);
  EXPECT_EQ(Prep::Find_Symbol(Name("b")), 1);
  EXPECT_EQ(Prep::Find_Symbol(Name("a")), 2);
  EXPECT_EQ(Prep::Find_Symbol(Name("c")), Prep::No_Symbol);
  EXPECT_EQ(Stringt::String_To_Text(Prep::Symbol(1).Value), "3");
  EXPECT_EQ(Namet::Name_As_String(Prep::Symbol(1).Spelling), "b");
}

TEST_F(Prep_Test, DefinitionFilesNeverReplaceSwitches) {
  Prep::Define_Symbol(Prep::Parse_Symbol_Switch("X=cmd"));
  // X keeps its switch value, while the second Y replaces the first because both come from the
  // file. MOD shows a reserved word as a name, and E an empty value.
  Define("X := file\nY := 1\nY := \"two\"\nMOD := 16#A#\n-- a comment\n\nE :=\n");
  EXPECT_EQ(Erroutc::Total_Error_Count, 0);
  ASSERT_EQ(Prep::Symbol_Count(), 4);
  EXPECT_EQ(Stringt::String_To_Text(Prep::Symbol(1).Value), "cmd");
  const Prep::Symbol_Entry& y = Prep::Symbol(Prep::Find_Symbol(Name("y")));
  EXPECT_TRUE(y.Is_String);
  EXPECT_EQ(Prep::Value_Image(y), "\"two\"");
  const Prep::Symbol_Entry& m = Prep::Symbol(Prep::Find_Symbol(Name("mod")));
  EXPECT_EQ(Namet::Name_As_String(m.Spelling), "MOD");
  EXPECT_EQ(Stringt::String_To_Text(m.Value), "16#A#");
  EXPECT_EQ(Stringt::String_Length(Prep::Symbol(Prep::Find_Symbol(Name("e"))).Value), 0);
}

TEST_F(Prep_Test, ReservedWordsAsSymbols) {
  struct Case {
    Scans::Token_Type token;
    bool all;
    bool becomes_identifier;
  } cases[] = {
      {Scans::Tok_Mod, false, true},    {Scans::Tok_Separate, false, true},
      {Scans::Tok_And, false, false},   {Scans::Tok_And, true, true},
      {Scans::Tok_If, false, false},    {Scans::Tok_End, true, true},
      {Scans::Tok_Not, true, false},    {Scans::Tok_In, true, false},
      {Scans::Tok_Access, true, false}, {Scans::Tok_Interface, true, false},
  };
  for (const Case& c : cases) {
    Scans::Token = c.token;
    // Cleared so that a name left by the previous case cannot satisfy the check below.
    Scans::Token_Name = Types::No_Name;
    Prep::Keyword_As_Symbol(c.all);
    EXPECT_EQ(Scans::Token == Scans::Tok_Identifier, c.becomes_identifier)
        << Scans::Token_Type_Images[c.token] << " all=" << c.all;
    if (c.becomes_identifier)
      EXPECT_EQ(Scans::Token_Name, Scans::Keyword_Name(c.token));
  }
}

// Conditions without messages: which of the two branches is written.
TEST_F(Prep_Test, ConditionsSelectTheirBranch) {
  // N holds the text 16#A#, which compares as 10. S and W differ in letter case and in kind, yet W
  // = S holds.
  Define("T := True\nF := false\nN := 16#A#\nS := \"ABC\"\nW := abc\nNot_Bool := 3\n");
  // The quotes belong to this value, so it has five characters and differs from the
  // three-character literal "abc".
  Prep::Define_Symbol(Prep::Parse_Symbol_Switch("Q=\"abc\""));
  struct Case {
    const char* condition;
    bool value;
  } cases[] = {
      {"T", true},
      {"F", false},
      {"not T", false},
      {"not (T and F)", true},
      {"T and F", false},
      {"T or F", true},
      {"F and then Undefined", false},
      {"T or else Undefined", true},
      {"F'Defined", true},
      {"Undefined'Defined", false},
      {"N >= 10", true},
      {"N > 10", false},
      {"N = 10", true},
      {"N < 11", true},
      {"N <= 9", false},
      {"N < 99999999999", true},
      {"S = \"abc\"", true},
      {"Q = \"abc\"", false},
      {"W = N", false},
      {"W = S", true},
      {"(T)", true},
      {"T then", true},
  };
  for (const Case& c : cases) {
    // Resets the count, so that the zero check below speaks for this condition alone. It also
    // shows that a short-circuited Undefined is not reported.
    Errutil::Initialize();
    std::string out =
        Preprocess(std::string("#if ") + c.condition + "\nyes\n#else\nno\n#end if;\n");
    EXPECT_EQ(out, c.value ? "yes\n" : "no\n") << c.condition;
    EXPECT_EQ(Erroutc::Total_Error_Count, 0) << c.condition;
  }
}

// Branches that are never written, whatever their conditions say: an #elsif after the #else
// (reported), and every branch of an #if nested in a removed region.
TEST_F(Prep_Test, BranchesNeverTaken) {
  Prep::Define_Symbol(Prep::Parse_Symbol_Switch("A"));
  EXPECT_EQ(Preprocess("#if A then\na\n#else\nb\n#elsif A then\nc\n#end if;\n"), "a\n");
  EXPECT_EQ(Erroutc::Total_Error_Count, 1);
  Errutil::Initialize();
  // The outer condition is false, so the inner #if starts with its branch marked as taken and even
  // its #else stays removed. Output resumes only after the outer #end if.
  EXPECT_EQ(Preprocess("#if not A then\n#if A then\nx\n#elsif A then\ny\n#else\nz\n#end "
                       "if;\n#end if;\nafter\n"),
            "after\n");
  EXPECT_EQ(Erroutc::Total_Error_Count, 0);
}

TEST_F(Prep_Test, UndefinedSymbolsAsFalse) {
  Prep::Undefined_Symbols_Are_False = true;
  EXPECT_EQ(Preprocess("#if U then\na\n#elsif not U then\nb\n#end if;\n"), "b\n");
  EXPECT_EQ(Preprocess("#if U = False then\na\n#end if;\n"), "a\n");
  // Covers both runs above, as Preprocess leaves the count alone.
  EXPECT_EQ(Erroutc::Total_Error_Count, 0);
}

TEST_F(Prep_Test, SubstitutionKeepsWhatDoesNotNameASymbol) {
  // Reserved word mod is defined to show that $mod is still replaced. In $$X$X the first $ has no
  // name after it and stays, then each $X becomes 42, giving $4242. Comments are not set as tokens
  // here, unlike under -C, so $X inside one is copied unchanged.
  Define("X := 42\nmod := M\nS := \"a\"\"b\"\n");
  struct Case {
    const char* line;
    const char* written;
  } cases[] = {
      {"A := $X;", "A := 42;"},
      {"A := $ X;", "A := $ X;"},
      {"A := $Y;", "A := $Y;"},
      {"$if $mod", "$if M"},
      {"$$X$X", "$4242"},
      {"S : String := $S;", "S : String := \"a\"\"b\";"},
      {"-- $X in a comment", "-- $X in a comment"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Preprocess(std::string(c.line) + "\n"), std::string(c.written) + "\n") << c.line;
}

} // namespace
