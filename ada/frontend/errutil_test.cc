// The style checks of the tools' scanner, driven on small texts as the scanner drives them:
// the line checks at every line end (and at the end of the file), the token and comment
// checks with the scan state set on one token; and where a message on the token goes at the
// end of the file. What they post goes through Errutil and is
// read back as the brief lines Errutil.Finalize writes on standard error.
#include "ada/frontend/errutil.h"

#include "ada/frontend/message_test_support.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/scans.h"
#include "ada/frontend/test_support.h"

#include <functional>
#include <string>

namespace {

using Types::Source_Ptr;
namespace Style = Errutil::Style_Checks;

class Style_Check_Test : public Message_Test {
protected:
  void SetUp() override {
    Message_Test::SetUp();
    Reset();
  }

  // Every option off and the store empty again, for the next case of a table.
  static void Reset() {
    Stylesw::Reset_Options();
    Errutil::Initialize();
    Opt::Style_Checking = true;
    Scans::Prev_Token = Scans::No_Token;
  }

  // Loads TEXT as f.adb and makes it the scanner's text.
  Source_Ptr Start(const std::string& text) {
    Sinput::Source_File_Index x = Load("f.adb", text);
    Sinput::Main_Source_File = x;
    return Sinput::First_Source_Ptr(x);
  }

  // The line checks at every line end, then at the empty line before the end of file, then
  // the end-of-file check.
  void Scan_Lines() {
    const Sinput::Source_File_Index x = Sinput::Current_Source_File;
    Source_Ptr p = Sinput::First_Source_Ptr(x);
    const Sinput::Source_Buffer& text = Sinput::Current_Source_Text;
    for (;;) {
      Scans::Current_Line_Start = p;
      while (text[p] != '\n' && text[p] != '\r' && text[p] != '\f' && text[p] != '\v' &&
             text[p] != Osint::EOF_Character)
        ++p;
      Scans::Scan_Ptr = p;
      const Types::Int len = p - Scans::Current_Line_Start;
      Style::Check_Line_Terminator(len);
      Style::Check_Line_Length(len);
      if (text[p] == Osint::EOF_Character)
        break;
      p += text[p] == '\r' && text[p + 1] == '\n' ? 2 : 1;
    }
    Style::Check_Blank_Lines_At_End();
  }

  // Sets the scan state on the token that starts at FIRST + AT and has LEN characters.
  static void On_Token(Source_Ptr first, std::size_t at, std::size_t len,
                       Scans::Token_Type token = Scans::Tok_Identifier) {
    const Sinput::Source_Buffer& text = Sinput::Current_Source_Text;
    Scans::Token_Ptr = first + static_cast<Source_Ptr>(at);
    Scans::Scan_Ptr = Scans::Token_Ptr + static_cast<Source_Ptr>(len);
    Scans::Token = token;
    Source_Ptr line = Sinput::Line_Start_Of(Scans::Token_Ptr);
    Source_Ptr nb = line;
    while (text[nb] == ' ' || text[nb] == '\t')
      ++nb;
    Scans::Current_Line_Start = line;
    Scans::First_Non_Blank_Location = nb;
    Scans::Start_Column = static_cast<uint16_t>(nb - line);
  }

  // The brief lines of what was posted, with the directory dropped.
  std::string Messages() {
    std::string err = Frontend_Test::Capture([] { Errutil::Finalize("input"); }).Err;
    for (std::size_t at; (at = err.find(Dir + "/")) != std::string::npos;)
      err.erase(at, Dir.size() + 1);
    return err;
  }
};

// The line checks: the option, the text, and the brief lines they give.
TEST_F(Style_Check_Test, LineChecks) {
  struct Case {
    const char* options;
    std::string text;
    std::string expected;
  };
  const std::string x80(80, 'x');
  const Case cases[] = {
      {"u", "x;\n", ""},
      {"u", "x;\n\n", "f.adb:2:01: (style) blank line not allowed at end of file [-voleyu]\n"},
      {"u", "x;\n\n\n", "f.adb:2:01: (style) blank lines not allowed at end of file [-voleyu]\n"},
      {"u", "x;\n\ny;\n", ""},
      {"u", "x;\n\n\ny;\n", "f.adb:2:01: (style) multiple blank lines [-voleyu]\n"},
      {"b", "x;  \n", "f.adb:1:03: (style) trailing spaces not permitted [-voleyb]\n"},
      {"b", "x;\t\n", "f.adb:1:03: (style) trailing spaces not permitted [-voleyb]\n"},
      // A line of blanks is a blank line: flagged at its first character, and counted.
      {"bu", "x;\n\n   \ny;\n",
       "f.adb:2:01: (style) multiple blank lines [-voleyu]\n"
       "f.adb:3:01: (style) trailing spaces not permitted [-voleyb]\n"},
      {"m", x80 + "\n", "f.adb:1:80: (style) this line is too long: 80 [-voleyM]\n"},
      {"m", x80.substr(1) + "\n", ""},
      {"d", "x;\r\ny;", "f.adb:1:03: (style) incorrect line terminator [-voleyd]\n"},
      {"d", "x;\ny;", ""},
      {"f", "x;\fy;\n", "f.adb:1:03: (style) form feed not allowed [-voleyf]\n"},
      {"f", "x;\vy;\n", "f.adb:1:03: (style) vertical tab not allowed [-voleyf]\n"},
      {"", "x;  \n\n\n\n", ""},
  };
  for (const Case& c : cases) {
    Reset();
    for (const char* o = c.options; *o; ++o) {
      switch (*o) {
      case 'u':
        Stylesw::Style_Check_Blank_Lines = true;
        break;
      case 'b':
        Stylesw::Style_Check_Blanks_At_End = true;
        break;
      case 'd':
        Stylesw::Style_Check_DOS_Line_Terminator = true;
        break;
      case 'f':
        Stylesw::Style_Check_Form_Feeds = true;
        break;
      case 'm':
        Stylesw::Style_Check_Max_Line_Length = true;
        Stylesw::Max_Line_Length = 79;
        break;
      }
    }
    Start(c.text);
    Scan_Lines();
    EXPECT_EQ(Messages(), c.expected) << c.options << " \"" << c.text << '"';
  }
}

// The token, comment and statement checks on one token of a one- or two-line text.
TEST_F(Style_Check_Test, TokenChecks) {
  struct Case {
    const char* what;
    std::string text;
    std::string token; // the token, found in the text
    std::function<void()> check;
    std::string expected;
    std::size_t occurrence = 0;
  };
  auto t = [] { Stylesw::Style_Check_Tokens = true; };
  auto c2 = [] {
    Stylesw::Style_Check_Comments = true;
    Stylesw::Comment_Spacing = 2;
  };
  auto c1 = [] {
    Stylesw::Style_Check_Comments = true;
    Stylesw::Comment_Spacing = 1;
  };
  const std::string none;
  const Case cases[] = {
      {"assignment with blanks", "X := 1;\n", ":=", [&] { t(), Style::Check_Assignment_Spacing(); },
       none},
      {"assignment after a letter", "X:= 1;\n",
       ":=", [&] { t(), Style::Check_Assignment_Spacing(); },
       "f.adb:1:02: (style) space required [-voleyt]\n"},
      {"blank before a comma", "F (A , B);\n", ",", [&] { t(), Style::Check_Comma_Spacing(); },
       "f.adb:1:05: (style) space not allowed [-voleyt]\n"},
      {"letter after a comma", "F (A,B);\n", ",", [&] { t(), Style::Check_Comma_Spacing(); },
       "f.adb:1:06: (style) space required [-voleyt]\n"},
      {"blank after a left parenthesis", "F ( A);\n", "(",
       [&] { t(), Style::Check_Left_Paren_Spacing(); },
       "f.adb:1:04: (style) space not allowed [-voleyt]\n"},
      {"left parenthesis before a comment", "F (   -- c\n", "(",
       [&] { t(), Style::Check_Left_Paren_Spacing(); }, none},
      {"left parenthesis after a name", "F(A);\n", "(",
       [&] { t(), Style::Check_Left_Paren_Spacing(); },
       "f.adb:1:02: (style) space required [-voleyt]\n"},
      {"right parenthesis before a name", "F (A)B;\n", ")",
       [&] { t(), Style::Check_Right_Paren_Spacing(); },
       "f.adb:1:06: (style) space required [-voleyt]\n"},
      {"box after a left parenthesis", "(<>)\n", "<>",
       [&] {
         t();
         Scans::Prev_Token = Scans::Tok_Left_Paren;
         Style::Check_Box_Spacing();
       },
       none},
      {"arrow with a plus", "A => +1\n", "=>", [&] { t(), Style::Check_Arrow_Spacing(true); },
       "f.adb:1:05: (style) space not allowed [-voleyt]\n"},
      {"NOT and IN apart", "X not  in Y\n", "in",
       [&] {
         t();
         Scans::Prev_Token_Ptr = Scans::Token_Ptr - 5;
         Style::Check_Not_In_Spacing();
       },
       "f.adb:1:07: (style) single space must separate \"not\" and \"in\" [-voleyt]\n"},
      {"comment glued to a letter", "--Text\n", "--", [&] { c2(), Style::Check_Comment(); },
       "f.adb:1:03: (style) two spaces required [-voleyc]\n"},
      {"comment glued, spacing 1", "--Text\n", "--", [&] { c1(), Style::Check_Comment(); },
       "f.adb:1:03: (style) space required [-voleyc]\n"},
      {"comment with two blanks", "--  Text\n", "--", [&] { c2(), Style::Check_Comment(); }, none},
      {"comment with one blank", "-- Text\n", "--", [&] { c2(), Style::Check_Comment(); },
       "f.adb:1:04: (style) space required [-voleyc]\n"},
      {"comment with one blank, spacing 1", "-- Text\n", "--",
       [&] { c1(), Style::Check_Comment(); }, none},
      {"special comment", "--!Text\n", "--", [&] { c2(), Style::Check_Comment(); }, none},
      {"line of hyphens", "-----\n", "--", [&] { c2(), Style::Check_Comment(); }, none},
      {"box comment", "--Text--\n", "--", [&] { c2(), Style::Check_Comment(); },
       "f.adb:1:03: (style) space required [-voleyc]\n"},
      {"comment after a semicolon", "null;--  c\n", "--", [&] { c2(), Style::Check_Comment(); },
       "f.adb:1:06: (style) space required [-voleyc]\n"},
      {"comment off the indentation step", "x;\n    --  c\nx;\n", "--",
       [&] {
         Stylesw::Indentation_Step = 3;
         Style::Check_Comment();
       },
       "f.adb:2:05: (style) bad column [-voley0]\n"},
      {"comment lined up with the next line", "x;\n    --  c\n    x;\n", "--",
       [&] {
         Stylesw::Indentation_Step = 3;
         Style::Check_Comment();
       },
       none},
      {"comment lined up with the previous line", "    x;\n    --  c\nx;\n", "--",
       [&] {
         Stylesw::Indentation_Step = 3;
         Style::Check_Comment();
       },
       none},
      {"statement after THEN", "if A then B := 1;\n", "then",
       [&] {
         Stylesw::Style_Check_Separate_Stmt_Lines = true;
         Scans::Token = Scans::Tok_Then;
         Style::Check_Statement_After_Then_Else();
       },
       "f.adb:1:11: (style) no statements may follow \"then\" on same line [-voleyS]\n"},
      {"THEN abort", "select when A then Abort\n", "then",
       [&] {
         Stylesw::Style_Check_Separate_Stmt_Lines = true;
         Scans::Token = Scans::Tok_Then;
         Style::Check_Statement_After_Then_Else();
       },
       none},
      {"ELSE pragma", "else pragma Assert (A);\n", "else",
       [&] {
         Stylesw::Style_Check_Separate_Stmt_Lines = true;
         Scans::Token = Scans::Tok_Else;
         Style::Check_Statement_After_Then_Else();
       },
       none},
      {"statement after ELSE", "else X;\n", "else",
       [&] {
         Stylesw::Style_Check_Separate_Stmt_Lines = true;
         Scans::Token = Scans::Tok_Else;
         Style::Check_Statement_After_Then_Else();
       },
       "f.adb:1:06: (style) no statements may follow \"else\" on same line [-voleyS]\n"},
      {"keyword casing", "X : Integer RANGE 1 .. 2;\n", "RANGE",
       [&] {
         Stylesw::Style_Check_Keyword_Casing = true;
         Style::Check_Keyword_Casing();
       },
       "f.adb:1:13: (style) reserved words must be all lower case [-voleyk]\n"},
      {"attribute casing", "X'FIRST\n", "FIRST",
       [&] {
         Stylesw::Style_Check_Attribute_Casing = true;
         Style::Check_Attribute_Casing();
       },
       "f.adb:1:03: (style) bad capitalization, mixed case required [-voleya]\n"},
      {"a check whose option is off", "X:= 1;\n", ":=", [] { Style::Check_Assignment_Spacing(); },
       none},
  };
  for (const Case& c : cases) {
    Reset();
    Source_Ptr first = Start(c.text);
    std::size_t at = c.text.find(c.token);
    ASSERT_NE(at, std::string::npos) << c.what;
    // A comment is checked with the scan pointer still on its first hyphen.
    On_Token(first, at, c.token == "--" ? 0 : c.token.size());
    c.check();
    EXPECT_EQ(Messages(), c.expected) << c.what;
  }
}

// At the end of file a message on the token goes just after the previous token.
TEST_F(Style_Check_Test, AtTokenAtEndOfFile) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t previous; // where the previous token starts
    Scans::Token_Type kind;
    std::string expected;
  };
  const Case cases[] = {
      {"a string with doubled quotation marks", "X := \"a\"\"b\"", 5, Scans::Tok_String_Literal,
       "f.adb:1:12: error: missing semicolon\n"},
      {"a character literal", "X := 'a'", 5, Scans::Tok_Char_Literal,
       "f.adb:1:09: error: missing semicolon\n"},
      {"an identifier and a blank", "X := Y  ", 5, Scans::Tok_Identifier,
       "f.adb:1:07: error: missing semicolon\n"},
      {"an identifier and a comment", "X := Y--c", 5, Scans::Tok_Identifier,
       "f.adb:1:07: error: missing semicolon\n"},
  };
  for (const Case& c : cases) {
    Reset();
    Source_Ptr first = Start(c.text);
    Scans::Prev_Token = c.kind;
    Scans::Prev_Token_Ptr = first + static_cast<Source_Ptr>(c.previous);
    Scans::Token = Scans::Tok_Eof;
    Scans::Token_Ptr = first + static_cast<Source_Ptr>(c.text.size());
    Errutil::Error_Msg_At_Token("missing semicolon");
    EXPECT_EQ(Messages(), c.expected) << c.what;
  }
}

} // namespace
