// The style switch letters: scanning in add and remove mode, the two fixed sets, the reset
// and the saved form.
#include "ada/frontend/stylesw.h"

#include "ada/frontend/output.h"
#include "ada/rtl/exceptions.h"

#include <iterator>

namespace Stylesw {

namespace {

// The letters that stand for one flag each, in the order Save_Options writes them (c and C
// share the comments flag and are handled apart).
struct Flag_Letter {
  char Letter;
  bool* Flag;
};
// Parsing, reset and saving all walk this table, so a row is enough to add a plain flag, and its
// position fixes its place in the saved form. Letters must be unique and must not be ones the
// switches in Set_Options handle, because this table is searched first. Save_Options writes the
// comments letter when it reaches the row for d, so that row has to stay.
const Flag_Letter Flag_Letters[] = {
    {'a', &Style_Check_Attribute_Casing},
    {'A', &Style_Check_Array_Attribute_Index},
    {'b', &Style_Check_Blanks_At_End},
    {'B', &Style_Check_Boolean_And_Or},
    {'d', &Style_Check_DOS_Line_Terminator},
    {'D', &Style_Check_Mixed_Case_Decls},
    {'e', &Style_Check_End_Labels},
    {'f', &Style_Check_Form_Feeds},
    {'h', &Style_Check_Horizontal_Tabs},
    {'i', &Style_Check_If_Then_Layout},
    {'I', &Style_Check_Mode_In},
    {'k', &Style_Check_Keyword_Casing},
    {'l', &Style_Check_Layout},
    {'n', &Style_Check_Standard},
    {'o', &Style_Check_Order_Subprograms},
    {'O', &Style_Check_Missing_Overriding},
    {'p', &Style_Check_Pragma_Casing},
    {'r', &Style_Check_References},
    {'s', &Style_Check_Specs},
    {'S', &Style_Check_Separate_Stmt_Lines},
    {'t', &Style_Check_Tokens},
    {'u', &Style_Check_Blank_Lines},
    {'x', &Style_Check_Xtra_Parens},
    {'z', &Style_Check_Xtra_Parens_Precedence},
};

// Neither fixed set may contain y or g: the sets are applied through Set_Options, which would then
// call itself without end.
constexpr std::string_view Default_Letters = "3aAbcefhiklmnprst";
constexpr std::string_view Toolset_Letters = "3aAbcefhiklmnprstdISuxz";

// Null means the letter is no plain flag, and Set_Options goes on to the letters that carry a
// number or stand for a whole set.
bool* Flag_Of(char c) {
  for (const Flag_Letter& entry : Flag_Letters)
    if (entry.Letter == c)
      return entry.Flag;
  return nullptr;
}

bool Is_Digit(char c) {
  return c >= '0' && c <= '9';
}

// Applies a fixed set that is known to be valid.
void Apply_Fixed(std::string_view letters) {
  Reset_Options();
  Set_Options_Checked(letters);
}

// The digits at options[*index], bounded so that a long run cannot overflow: any value
// above the largest allowed one fails alike. False when no digit is there.
bool Scan_Number(std::string_view options, std::size_t* index, Int* value) {
  if (*index >= options.size() || !Is_Digit(options[*index]))
    return false;
  Int result = 0;
  while (*index < options.size() && Is_Digit(options[*index])) {
    // For 99999999999 the value grows to 99999 and then stays there while the remaining digits are
    // still skipped. It can never pass 327669, which is above both allowed limits.
    if (result <= Max_Line_Length_Allowed)
      result = result * 10 + (options[*index] - '0');
    ++*index;
  }
  *value = result;
  return true;
}

// The index counts from 0 and the column from 1: for "aQ" the index 1 is reported as column 2.
// Letters before the failing one stay applied.
Set_Result Fail(std::string text, std::size_t index) {
  Style_Msg_Buf = std::move(text);
  return {false, static_cast<Int>(index + 1)};
}

} // namespace

// Leaves Opt::Style_Checking alone; Set_Options decides that from the last letter it read.
void Reset_Options() {
  for (const Flag_Letter& entry : Flag_Letters)
    *entry.Flag = false;
  Style_Check_Comments = false;
  Style_Check_Max_Line_Length = false;
  Style_Check_Max_Nesting_Level = false;
  Max_Line_Length = 0;
  Max_Nesting_Level = 0;
  Indentation_Step = 0;
  Comment_Spacing = 0;
}

void Set_Default_Options() {
  Apply_Fixed(Default_Letters);
}

void Set_Toolset_Options() {
  Apply_Fixed(Toolset_Letters);
}

Set_Result Set_Options(std::string_view options) {
  if (options.empty()) {
    Opt::Style_Checking = true;
    return {true, 0};
  }
  bool add = true;
  char last = ' ';
  std::size_t j = 0;
  while (j < options.size()) {
    const char c = options[j];
    // Kept because Scan_Number moves j past the digits, while an error must point at the letter
    // itself.
    const std::size_t at = j;
    ++j;
    // Blanks are skipped before last is set, so the padding of a saved form does not hide a final
    // N. They do not end remove mode either: "-a b" clears both flags.
    if (c == ' ')
      continue;
    last = c;
    if (c == '-') {
      add = false;
      continue;
    }
    if (c == '+') {
      add = true;
      continue;
    }
    // In remove mode the digit's value does not matter; -3 and -5 both set the step to 0.
    if (Is_Digit(c)) {
      Indentation_Step = static_cast<int16_t>(add ? c - '0' : 0);
      continue;
    }
    if (bool* flag = Flag_Of(c)) {
      *flag = add;
      continue;
    }
    if (add) {
      switch (c) {
      case 'c':
      case 'C':
        Style_Check_Comments = true;
        Comment_Spacing = c == 'c' ? 2 : 1;
        continue;
      case 'm':
        Style_Check_Max_Line_Length = true;
        Max_Line_Length = 79;
        continue;
      case 'M': {
        Int value = 0;
        if (!Scan_Number(options, &j, &value))
          return Fail("invalid line length in style check", at);
        if (value > Max_Line_Length_Allowed)
          return Fail("max line length allowed is " + std::to_string(Max_Line_Length_Allowed), at);
        // The number 0 is accepted and switches the check off, as it does for L below.
        Max_Line_Length = value;
        Style_Check_Max_Line_Length = value != 0;
        continue;
      }
      case 'L': {
        Int value = 0;
        if (!Scan_Number(options, &j, &value))
          return Fail("invalid nesting level", at);
        if (value > Max_Nesting_Level_Allowed)
          return Fail("max nesting level (999) exceeded in style check", at);
        Max_Nesting_Level = value;
        Style_Check_Max_Nesting_Level = value != 0;
        continue;
      }
      // Letters after N still apply, so "Ny" ends with the default set and checking on, while "yN"
      // ends with nothing set and checking off.
      case 'N':
        Reset_Options();
        continue;
      // The set replaces what came before: in "By" the B is lost, because the default set does not
      // contain it. The mode and the last letter are local, so the nested call does not disturb
      // them.
      case 'y':
        Apply_Fixed(Default_Letters);
        continue;
      case 'g':
        Apply_Fixed(Toolset_Letters);
        continue;
      default:
        break;
      }
    } else {
      switch (c) {
      case 'c':
      case 'C':
        Style_Check_Comments = false;
        continue;
      // Turns the check off but keeps the length, so after the default set it is still 79; -M
      // clears the length as well.
      case 'm':
        Style_Check_Max_Line_Length = false;
        continue;
      case 'M':
        Style_Check_Max_Line_Length = false;
        Max_Line_Length = 0;
        continue;
      case 'L':
        Style_Check_Max_Nesting_Level = false;
        Max_Nesting_Level = 0;
        continue;
      // Clears every option, not just those of the toolset set. There is no remove form of y or N,
      // which end up as unknown letters.
      case 'g':
        Reset_Options();
        continue;
      default:
        break;
      }
    }
    // Both switches reach this point for a letter they do not know. When such letters are ignored,
    // the message is written and the scan goes on with the next one.
    if (!Opt::Ignore_Unknown_Letters)
      return Fail("invalid style switch", at);
    Output::Write_String("unrecognized switch -voley");
    if (!add)
      Output::Write_Character('-');
    Output::Write_Character(c);
    Output::Write_String(" ignored");
    Output::Write_End_Of_Line();
  }
  // A fixed set applied by y or g turned checking on; N as the last letter leaves it off.
  Opt::Style_Checking = last != 'N';
  return {true, 0};
}

void Set_Options_Checked(std::string_view options) {
  if (!Set_Options(options).OK)
    Ada::Assertions::Raise_Assert_Failure("stylesw.adb:241");
}

std::string Save_Options() {
  std::string saved;
  // A step of 0 means none and is left out.
  if (Indentation_Step != 0)
    saved.push_back(static_cast<char>('0' + Indentation_Step));
  for (const Flag_Letter& entry : Flag_Letters) {
    // The comments letter goes in ahead of d whether or not the d flag itself is set.
    if (entry.Letter == 'd' && Style_Check_Comments)
      saved.push_back(Comment_Spacing == 1 ? 'C' : 'c');
    if (*entry.Flag)
      saved.push_back(entry.Letter);
  }
  // The form with a number is written even when the switch was m, which comes back as M79.
  if (Style_Check_Max_Line_Length)
    saved += 'M' + std::to_string(Max_Line_Length);
  if (Style_Check_Max_Nesting_Level)
    saved += 'L' + std::to_string(Max_Nesting_Level);
  // With values Set_Options accepts, the text is at most 36 characters: the digit, the comments
  // letter, 24 flags, M32766 and L999. The resize therefore only pads.
  saved.resize(Saved_Options_Length, ' ');
  return saved;
}

} // namespace Stylesw
