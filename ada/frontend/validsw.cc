// The validity switch letters.
#include "ada/frontend/validsw.h"

#include "ada/frontend/opt.h"
#include "ada/frontend/output.h"

namespace Validity_Switches {

namespace {

// Ties a lower-case letter to the address of its option, so that a write through the table changes
// the variable that readers of the unit see.
struct Letter_Option {
  char Letter;
  bool* Option;
};
const Letter_Option Letters[] = {
    {'c', &Validity_Check_Copies},     {'d', &Validity_Check_Default},
    {'e', &Validity_Check_Components}, {'f', &Validity_Check_Floating_Point},
    {'i', &Validity_Check_In_Params},  {'m', &Validity_Check_In_Out_Params},
    {'o', &Validity_Check_Operands},   {'p', &Validity_Check_Parameters},
    {'r', &Validity_Check_Returns},    {'s', &Validity_Check_Subscripts},
    {'t', &Validity_Check_Tests},
};

// Opt::Validity_Checking is not in the table, so a caller that wants it changed must do so itself.
void Set_All(bool value) {
  for (const Letter_Option& entry : Letters)
    *entry.Option = value;
}

// The option of a letter in either case; null for any other character.
bool* Option_Of(char c) {
  const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  for (const Letter_Option& entry : Letters)
    if (entry.Letter == lower)
      return entry.Option;
  return nullptr;
}

} // namespace

void Reset() {
  Set_All(false);
}

Set_Result Set_Letters(std::string_view options) {
  for (std::size_t j = 0; j < options.size(); ++j) {
    const char c = options[j];
    // Done before the character is examined, so even a blank or a rejected character turns
    // checking on. After "nc" it is on again, with only c set.
    Opt::Validity_Checking = true;
    // The table comes first and accepts both cases. The groups a and n exist only in lower case,
    // so A and N end up as unknown characters.
    if (bool* option = Option_Of(c)) {
      *option = c >= 'a';
    } else if (c == 'a') {
      Set_All(true);
    } else if (c == 'n') {
      Set_All(false);
      // Undoes the assignment made at the top of this same pass.
      Opt::Validity_Checking = false;
    } else if (c == ' ') {
      continue;
    } else if (Opt::Ignore_Unknown_Letters) {
      Output::Write_String("unrecognized switch -voleV");
      Output::Write_Character(c);
      Output::Write_String(" ignored");
      Output::Write_End_Of_Line();
    } else {
      // Nothing is rolled back: the letters before j stay applied.
      return {false, j};
    }
  }
  return {true, options.size()};
}

} // namespace Validity_Switches
