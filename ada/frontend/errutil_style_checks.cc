// Unit Errutil.Style_Checks: the layout and casing checks of the tools' scanner. Each reads
// the scan state and the source text right around the scan pointer and posts a "(style) "
// message through Errutil when its option is on; nothing is allocated unless a message is
// posted. Only the blank-line run is remembered from one call to the next.
#include "ada/frontend/casing.h"
#include "ada/frontend/errout.h"
#include "ada/frontend/errutil.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/scans.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/stylesw.h"
#include "ada/frontend/uintp.h"

namespace Errutil::Style_Checks {

namespace {

using Types::Int;

// The consecutive blank lines just seen, and the scan pointer at the end of the first.
Int Blank_Line_Count = 0;
Source_Ptr First_Blank_Line_Location = 0;

constexpr unsigned char Blank = ' ';
constexpr unsigned char Tab = '\t';
constexpr unsigned char EOF_Char = Osint::EOF_Character;

// Unsigned, so bytes from 128 up compare above Blank and count as visible characters. The spacing
// helpers that compare with Blank take everything at or below it, control characters included, as
// a separator.
unsigned char Source(Source_Ptr p) {
  return static_cast<unsigned char>(Sinput::Current_Source_Text[p]);
}

bool White(unsigned char c) {
  return c == Blank || c == Tab;
}

bool Terminator(unsigned char c) {
  return c >= '\n' && c <= '\r';
}

// Outside internal mode the hyphen lies in the first range, which is why Check_Comment then
// accepts a third hyphen without looking further.
bool Special(unsigned char c) {
  if (Opt::Internal_Mode)
    return c == '!';
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '?');
}

Source_Ptr File_Start() {
  return Sinput::First_Source_Ptr(Sinput::Current_Source_File);
}

void Space_Required_At(Source_Ptr p) {
  Post_Tool_Message("(style) space required?t?", p);
}

void Space_Not_Allowed_At(Source_Ptr p) {
  Post_Tool_Message("(style) space not allowed?t?", p);
}

void Preceding_Space() {
  if (Scans::Token_Ptr > File_Start() && Source(Scans::Token_Ptr - 1) > Blank)
    Space_Required_At(Scans::Token_Ptr);
}

void Following_Space() {
  if (Source(Scans::Scan_Ptr) > Blank)
    Space_Required_At(Scans::Scan_Ptr);
}

// White space is accepted when a comment follows it, as in "F (   -- c"; otherwise the first white
// character is flagged.
void No_Space_After() {
  if (!White(Source(Scans::Scan_Ptr)))
    return;
  Source_Ptr s = Scans::Scan_Ptr;
  while (White(Source(s)))
    ++s;
  if (Source(s) == '-' && Source(s + 1) == '-')
    return;
  Space_Not_Allowed_At(Scans::Scan_Ptr);
}

// A token that starts its line is exempt, since what precedes it is indentation.
void No_Space_Before() {
  if (Scans::Token_Ptr > Scans::First_Non_Blank_Location && Source(Scans::Token_Ptr - 1) <= Blank)
    Space_Not_Allowed_At(Scans::Token_Ptr - 1);
}

void Surrounding_Space() {
  Preceding_Space();
  Following_Space();
}

void Count_Blank_Line() {
  if (Blank_Line_Count++ == 0)
    First_Blank_Line_Location = Scans::Scan_Ptr;
}

// Source (P .. P + WORD'Length - 1) spells WORD in any case, followed by white space or a
// line terminator.
bool Word_At(Source_Ptr p, std::string_view word) {
  // WORD must be given in lower case letters, from which the upper case form is computed. The test
  // after the loop rejects longer identifiers, so "aborted" does not match "abort".
  for (char w : word) {
    unsigned char c = Source(p++);
    if (c != static_cast<unsigned char>(w) && c != static_cast<unsigned char>(w - 'a' + 'A'))
      return false;
  }
  return White(Source(p)) || Terminator(Source(p));
}

// The comment at P ends its line with two hyphens (a box comment).
bool Ends_In_Two_Hyphens(Source_Ptr p) {
  // The closing pair must begin at P + 3 or later, so that the opening hyphens cannot be taken for
  // it: "--Text--" is a box, "----" is not.
  Source_Ptr s = p + 3;
  while (!Terminator(Source(s)) && Source(s) != EOF_Char)
    ++s;
  return s - 2 >= p + 3 && Source(s - 1) == '-' && Source(s - 2) == '-';
}

// The indentation of a whole-line comment that is off the step: accepted when it lines up
// with the next non-blank line or with the previous line.
void Check_Comment_Column(Source_Ptr p) {
  const Sinput::Column_Number column = Sinput::Column_Number_Of(p);
  Source_Ptr s = p + 2;
  while (!Terminator(Source(s)) && Source(s) != EOF_Char)
    ++s;
  // Blank lines are passed over too, since line terminators are below Blank; the end-of-file
  // character stops the walk.
  while (Source(s) <= Blank && Source(s) != EOF_Char)
    ++s;
  if (Sinput::Column_Number_Of(s) == column)
    return;
  const Int line = Sinput::Physical_Line_Number(p);
  if (line > 1) {
    Source_Ptr q = Sinput::Line_Start_Of_Line(line - 1, Sinput::Current_Source_File);
    while (White(Source(q)))
      ++q;
    if (Sinput::Column_Number_Of(q) == column)
      return;
  }
  Post_Tool_Message("(style) bad column?0?", p);
}

// The scan pointer must already be just past the token, as the text examined runs from Token_Ptr
// up to it.
Casing::Casing_Type Token_Casing() {
  const Source_Ptr first = Scans::Token_Ptr;
  std::string_view text(
      &Sinput::Current_Source_Text.Chars[first - Sinput::Current_Source_Text.Bounds->First],
      static_cast<std::size_t>(Scans::Scan_Ptr - first));
  return Casing::Detect_Casing(text);
}

} // namespace

// Blank lines are counted and return early; the first line with text after them reports the run
// and resets the count. The calls must therefore come in line order, with Check_Blank_Lines_At_End
// last.
void Check_Line_Terminator(Int len) {
  const Source_Ptr scan = Scans::Scan_Ptr;
  // The count outlives a file, so the first line of the next one has to start it afresh.
  if (Sinput::Logical_Line_Number(scan) == 1)
    Blank_Line_Count = 0;
  const unsigned char at = Source(scan);
  if (Stylesw::Style_Check_Form_Feeds) {
    if (at == '\f')
      Post_Tool_Message("(style) form feed not allowed?f?", scan);
    else if (at == '\v')
      Post_Tool_Message("(style) vertical tab not allowed?f?", scan);
  }
  if (Stylesw::Style_Check_DOS_Line_Terminator && at != '\n' && at != EOF_Char)
    Post_Tool_Message("(style) incorrect line terminator?d?", scan);

  if (len > 0) {
    Source_Ptr s = scan;
    Int blanks = 0;
    // Walks back from the terminator over at most LEN characters, so it cannot reach the previous
    // line. S ends on the first of the trailing blanks.
    while (blanks < len && White(Source(s - 1))) {
      --s;
      ++blanks;
    }
    if (blanks == len) {
      if (Stylesw::Style_Check_Blanks_At_End)
        Post_Tool_Message("(style) trailing spaces not permitted?b?", s);
      Count_Blank_Line();
      return;
    }
    if (Stylesw::Style_Check_Blanks_At_End && blanks > 0)
      Post_Tool_Message("(style) trailing spaces not permitted?b?", s);
  } else if (len == 0) {
    Count_Blank_Line();
    return;
  }
  if (Stylesw::Style_Check_Blank_Lines && Blank_Line_Count > 1)
    Post_Tool_Message("(style) multiple blank lines?u?", First_Blank_Line_Location);
  Blank_Line_Count = 0;
}

void Check_Line_Length(Int len) {
  if (!Stylesw::Style_Check_Max_Line_Length || len <= Stylesw::Max_Line_Length)
    return;
  Errout::Msg_Insert_Uint[1] = Uintp::Uint_From_Int(len);
  // With a maximum of 79, a line of 80 characters is flagged at its start + 79, which is column
  // 80, the first character too many.
  Post_Tool_Message("(style) this line is too long: ^?M?",
                    Scans::Current_Line_Start + Stylesw::Max_Line_Length);
}

void Check_Blank_Lines_At_End() {
  if (!Stylesw::Style_Check_Blank_Lines)
    return;
  // The empty line before the end of file is counted as well, so a count of 1 is a normal ending,
  // 2 means one real blank line and 3 or more means several.
  if (Blank_Line_Count == 2)
    Post_Tool_Message("(style) blank line not allowed at end of file?u?",
                      First_Blank_Line_Location);
  else if (Blank_Line_Count >= 3)
    Post_Tool_Message("(style) blank lines not allowed at end of file?u?",
                      First_Blank_Line_Location);
}

void Check_Horizontal_Tab() {
  if (Stylesw::Style_Check_Horizontal_Tabs)
    Post_Tool_Message("(style) horizontal tab not allowed?h?", Scans::Scan_Ptr);
}

void Check_Comment() {
  const Source_Ptr p = Scans::Scan_Ptr;
  const unsigned char c2 = Source(p + 2);
  const bool comments = Stylesw::Style_Check_Comments;
  if (comments && p > File_Start() + 3 && Source(p - 1) > Blank)
    Post_Tool_Message("(style) space required?c?", p);

  // For a comment that follows code, only a missing space after the hyphens is still reported;
  // Comment_Spacing and the indentation step do not apply to it.
  if (p != Scans::First_Non_Blank_Location) {
    if (comments && c2 > Blank && !Special(c2))
      Post_Tool_Message("(style) space required?c?", p + 2);
    return;
  }

  // With a step of 3, a Start_Column of 4 leaves 1 and goes to the column check. This rule does
  // not depend on the comment option, and its return skips the spacing rules below.
  if (Stylesw::Indentation_Step != 0 && Scans::Start_Column % Stylesw::Indentation_Step != 0) {
    Check_Comment_Column(p);
    return;
  }

  // An empty comment has a line terminator in c2, which is below Blank, and is accepted.
  if (!comments || c2 < Blank || Special(c2))
    return;
  if (c2 == Blank) {
    // When two spaces are asked for, "-- Text" is flagged at its fourth character. A box comment
    // needs only one, here and in the last test below.
    if (Source(p + 3) > Blank && Stylesw::Comment_Spacing == 2 && !Ends_In_Two_Hyphens(p))
      Post_Tool_Message("(style) space required?c?", p + 3);
    return;
  }
  // A hyphen gets this far only in internal mode, because Special accepts it otherwise. A line
  // made of hyphens alone is accepted.
  if (c2 == '-') {
    Source_Ptr s = p + 2;
    while (Source(s) == '-')
      ++s;
    if (Source(s) < Blank)
      return;
  }
  if (Ends_In_Two_Hyphens(p) || Stylesw::Comment_Spacing == 1)
    Post_Tool_Message("(style) space required?c?", p + 2);
  else
    Post_Tool_Message("(style) two spaces required?c?", p + 2);
}

// The token itself is not examined: the caller must already have found that the word is not in
// lower case.
void Check_Keyword_Casing() {
  if (Stylesw::Style_Check_Keyword_Casing)
    Error_Msg_At_Token("(style) reserved words must be all lower case?k?");
}

void Check_Statement_After_Then_Else_Unguarded() {
  Source_Ptr s = Scans::Scan_Ptr;
  while (White(Source(s)))
    ++s;
  if (Terminator(Source(s)) || (Source(s) == '-' && Source(s + 1) == '-'))
    return;
  if (Scans::Token == Scans::Tok_Then) {
    if (!Word_At(s, "abort"))
      Post_Tool_Message("(style) no statements may follow THEN on same line?S?", s);
  } else if (Scans::Token != Scans::Tok_Else || !Word_At(s, "pragma")) {
    Post_Tool_Message("(style) no statements may follow ELSE on same line?S?", s);
  }
}

void Check_Statement_After_Then_Else() {
  if (Stylesw::Style_Check_Separate_Stmt_Lines)
    Check_Statement_After_Then_Else_Unguarded();
}

// --- Token spacing

void Check_Comma_Spacing() {
  if (!Stylesw::Style_Check_Tokens)
    return;
  No_Space_Before();
  Following_Space();
}

void Check_Semicolon_Spacing() {
  Check_Comma_Spacing();
}

void Check_Colon_Spacing() {
  if (Stylesw::Style_Check_Tokens)
    Surrounding_Space();
}

void Check_Assignment_Spacing() {
  Check_Colon_Spacing();
}

void Check_Range_Dots_Spacing() {
  Check_Colon_Spacing();
}

void Check_Vertical_Bar_Spacing() {
  Check_Colon_Spacing();
}

void Check_Surrounding_Space() {
  Check_Colon_Spacing();
}

// A box right after a left parenthesis needs no space before it, as in "(<>)".
void Check_Box_Spacing() {
  if (Stylesw::Style_Check_Tokens && Scans::Prev_Token != Scans::Tok_Left_Paren)
    Preceding_Space();
}

// With PLUS_ALLOWED a plus sign has to touch the arrow: "=>+" is accepted, and "=> +" is flagged
// at the blank. Other text needs a space after the arrow as usual.
void Check_Arrow_Spacing(bool plus_allowed) {
  if (!Stylesw::Style_Check_Tokens)
    return;
  Preceding_Space();
  const unsigned char c = Source(Scans::Scan_Ptr);
  if (!plus_allowed) {
    Following_Space();
  } else if (c == Blank) {
    if (Source(Scans::Scan_Ptr + 1) == '+')
      Space_Not_Allowed_At(Scans::Scan_Ptr);
  } else if (c != '+') {
    Following_Space();
  }
}

void Check_Right_Paren_Spacing() {
  if (!Stylesw::Style_Check_Tokens)
    return;
  if (Casing::Is_Identifier_Char(static_cast<char>(Source(Scans::Token_Ptr + 1))))
    Space_Required_At(Scans::Token_Ptr + 1);
  No_Space_Before();
}

void Check_Apostrophe_Spacing() {
  if (Stylesw::Style_Check_Tokens)
    No_Space_After();
}

void Check_Left_Paren_Spacing() {
  if (!Stylesw::Style_Check_Tokens)
    return;
  if (Scans::Token_Ptr > File_Start() &&
      Casing::Is_Identifier_Char(static_cast<char>(Source(Scans::Token_Ptr - 1))))
    Space_Required_At(Scans::Token_Ptr);
  No_Space_After();
}

void Check_Following_Space() {
  if (!Stylesw::Style_Check_Tokens)
    return;
  // Stricter than the Following_Space helper: a tab is reported here, while the helper accepts any
  // character up to Blank.
  const unsigned char c = Source(Scans::Scan_Ptr);
  if (c != Blank && c != '\n' && c != '\r')
    Space_Required_At(Scans::Scan_Ptr);
}

void Report_Space_Required(Source_Ptr at) {
  Space_Required_At(at);
}

void Check_Unary_Sign_Spacing(bool space_required) {
  if (!Stylesw::Style_Check_Tokens)
    return;
  if (space_required)
    Following_Space();
  else
    No_Space_After();
}

void Check_Not_In_Spacing() {
  if (!Stylesw::Style_Check_Tokens)
    return;
  // NOT has three letters, so with one blank IN starts 4 characters after it. In "X not  in Y" the
  // distance is 5 and the second blank is flagged. A single tab fails the first test.
  if (Source(Scans::Token_Ptr - 1) != Blank || Scans::Token_Ptr - Scans::Prev_Token_Ptr != 4)
    Post_Tool_Message("(style) single space must separate NOT and IN?t?", Scans::Token_Ptr - 1);
}

// --- Names and casing

void Report_End_Name_Required(Types::Node_Id n) {
  if (!Stylesw::Style_Check_End_Labels)
    return;
  Errout::Msg_Insert_Node[1] = n;
  Post_Tool_Message("(style) `END &` required?e?", Scans::Prev_Token_Ptr);
}

void Report_Exit_Name_Required(Types::Node_Id n) {
  if (!Stylesw::Style_Check_End_Labels)
    return;
  Errout::Msg_Insert_Node[1] = n;
  Post_Tool_Message("(style) `EXIT &` required?e?", Scans::Prev_Token_Ptr);
}

void Check_Attribute_Casing() {
  if (Stylesw::Style_Check_Attribute_Casing && Token_Casing() != Casing::Mixed_Case)
    Error_Msg_At_Token("(style) bad capitalization, mixed case required?a?");
}

void Check_Identifier_Mixed_Case() {
  if (!Stylesw::Style_Check_Mixed_Case_Decls)
    return;
  Casing::Casing_Type casing = Token_Casing();
  if (casing == Casing::All_Upper_Case || casing == Casing::All_Lower_Case)
    Error_Msg_At_Token("(style) bad capitalization, mixed case required?D?");
}

void Check_Pragma_Casing() {
  if (Stylesw::Style_Check_Pragma_Casing && Token_Casing() != Casing::Mixed_Case)
    Error_Msg_At_Token("(style) bad capitalization, mixed case required?p?");
}

// Applies only to the first token of a line. With a step of 3, Start_Column values 0, 3 and 6 are
// accepted.
void Check_Indentation() {
  if (Stylesw::Indentation_Step != 0 && Scans::Token_Ptr == Scans::First_Non_Blank_Location &&
      Scans::Start_Column % Stylesw::Indentation_Step != 0)
    Error_Msg_At_Token("(style) bad indentation?0?");
}

// THEN is accepted on the line of its IF or as the first token of a later line. It is misplaced,
// for example, at the end of a condition that runs over several lines.
void Check_Then_Placement(Source_Ptr if_loc) {
  if (Stylesw::Style_Check_If_Then_Layout &&
      Sinput::Physical_Line_Number(if_loc) != Sinput::Physical_Line_Number(Scans::Token_Ptr) &&
      Scans::Token_Ptr != Scans::First_Non_Blank_Location)
    Error_Msg_At_Token("(style) misplaced THEN?i?");
}

} // namespace Errutil::Style_Checks
