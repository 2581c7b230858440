// The shared switch tests and number scanning, and the banner lines, written through the
// text output unit and failing through the file layer.
#include "ada/make/switch.h"

#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/version_info.h"
#include "kob_version.h"

#include <string>

namespace Switch {

namespace {

// The current year of the release, the end of every banner's rights range.
constexpr std::string_view Release_Year = "2025";

bool Is_Digit(char c) {
  return c >= '0' && c <= '9';
}

[[noreturn]] void Fail_For(std::string_view message, char c) {
  std::string text(message);
  text.push_back(c);
  Osint::Fail_With_Message(text);
}

// The text of S without a final NUL.
std::string_view Text_Of(std::string_view s) {
  // At most one NUL goes; an empty string is tested first because back() needs a character.
  if (!s.empty() && s.back() == '\0')
    s.remove_suffix(1);
  return s;
}

} // namespace

bool Is_Switch(std::string_view s) {
  return s.size() >= 2 && s[0] == '-';
}

Int Switch_Last(std::string_view s) {
  // The cast comes before the subtraction, so an empty string, or one holding just a NUL, gives -1
  // instead of wrapping round as an unsigned size would.
  return static_cast<Int>(Text_Of(s).size()) - 1;
}

bool Is_Compiler_Front_End_Switch(std::string_view s) {
  if (!Is_Switch(s))
    return false;
  return s[1] == 'I' || (s.size() >= 5 && s.substr(1, 4) == "vole") ||
         (s.size() >= 5 && s.substr(2, 3) == "RTS");
}

bool Is_Internal_Driver_Switch(std::string_view s) {
  if (!Is_Switch(s))
    return false;
  std::string_view text = Text_Of(s);
  return text == "--param" || text == "-dumpdir" || text == "-dumpbase" || text == "-dumpbase-ext";
}

void Bad_Switch(std::string_view s) {
  Osint::Fail_With_Message("invalid switch: " + std::string(s));
}

void Bad_Switch(char c) {
  Fail_For("invalid switch: ", c);
}

bool Numeric_Value_Present(std::string_view s, Int max, Int ptr) {
  // Clamping Max to the last index keeps both reads below inside the string. For an empty string
  // Max becomes -1, and the next test then answers False for whatever Ptr is passed.
  if (max >= static_cast<Int>(s.size()))
    max = static_cast<Int>(s.size()) - 1;
  if (ptr > max || ptr < 0)
    return false;
  return Is_Digit(s[ptr]) || (ptr < max && s[ptr] == '=' && Is_Digit(s[ptr + 1]));
}

Nat Scan_Natural(std::string_view s, Int max, Int& ptr, char c) {
  constexpr std::string_view Missing = "missing numeric value for switch: ";
  constexpr std::string_view Out_Of_Range = "numeric value out of range for switch: ";
  // A Max beyond the string scans what the string holds.
  if (max >= static_cast<Int>(s.size()))
    max = static_cast<Int>(s.size()) - 1;
  // With Max clamped, this also catches an empty string and a switch that ends at its letter,
  // before s[ptr] is read.
  if (ptr > max || ptr < 0)
    Fail_For(Missing, c);
  if (!Is_Digit(s[ptr])) {
    // The '=' is skipped just when a digit within Max follows, so "-j=" is refused as a missing
    // number.
    if (s[ptr] == '=' && ptr < max && Is_Digit(s[ptr + 1]))
      ++ptr;
    else
      Fail_For(Missing, c);
  }
  Nat result = 0;
  while (ptr <= max && Is_Digit(s[ptr])) {
    result = result * 10 + (s[ptr] - '0');
    ++ptr;
    // Testing after each digit also prevents overflow: the value before a step is at most 999999,
    // so the largest one computed is 9999999, which fails here.
    if (result > Max_Switch_Number)
      Fail_For(Out_Of_Range, c);
  }
  return result;
}

Pos Scan_Positive(std::string_view s, Int max, Int& ptr, char c) {
  Nat result = Scan_Natural(s, max, ptr, c);
  // Ptr has already moved past the number by now, and "00" is refused just as "0" is, since the
  // value is tested and not the text.
  if (result == 0)
    Fail_For("numeric value out of range for switch: ", c);
  return result;
}

void Show_Version_Banner(std::string_view tool_name, std::string_view first_year,
                         std::string_view version_text) {
  Output::Write_String(tool_name);
  Output::Write_Character(' ');
  Output::Write_String(version_text);
  Output::Write_End_Of_Line();
  Output::Write_String(KOB_RIGHTS_LEAD_IN);
  Output::Write_String(first_year);
  Output::Write_Character('-');
  Output::Write_String(Release_Year);
  Output::Write_String(", ");
  Output::Write_String(Version_Info::Rights_Holder());
  Output::Write_End_Of_Line();
}

void Show_Version_And_Exit(std::string_view tool_name, std::string_view first_year) {
  // The output must be switched first, because the banner goes to whichever output is current.
  Output::Use_Standard_Output();
  Show_Version_Banner(tool_name, first_year, Version_Info::Version_String());
  Output::Write_String(Version_Info::Free_Software_Notice());
  Output::Write_End_Of_Line();
  Output::Write_End_Of_Line();
  Osint::Exit_With_Code(Osint::E_Success);
}

void Show_Help_And_Exit(void (*usage)()) {
  Output::Use_Standard_Output();
  // Called without a null test, so the caller must pass a real function. Text it writes through
  // Output lands on standard output, selected just above.
  usage();
  Output::Write_End_Of_Line();
  // The two texts are joined at compile time, so KOB_BUG_REPORT_URL has to be a string literal
  // macro.
  Output::Write_Text_Line("Report bugs to " KOB_BUG_REPORT_URL);
  Osint::Exit_With_Code(Osint::E_Success);
}

void Show_Version_And_Help_Lines() {
  Output::Write_String("  --version   Display version and exit");
  Output::Write_End_Of_Line();
  Output::Write_String("  --help      Display usage and exit");
  Output::Write_End_Of_Line();
  Output::Write_End_Of_Line();
}

} // namespace Switch
