// The binder's switch scanner: one table of letters, each with the forms it accepts.
#include "ada/bind/switch_b.h"

#include "ada/bind/bind_env.h"
#include "ada/bind/bind_opt.h"
#include "ada/frontend/debug.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/make/switch.h"
#include "ada/rtl/os_lib.h"

#include <cstdint>
#include <string>

namespace Switch::B {

namespace {

using Types::Int;

// The digit 0 is left out, so it is rejected as a debug flag.
bool Is_Flag_Character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '1' && c <= '9');
}

// Scanning state of one switch: S, its last index and the scan position.
struct Scan {
  std::string_view S;
  // Max is the last valid index, not the length: for "-m5" Max is 2 and scanning starts at Ptr 2,
  // so At_End means Ptr is 3.
  Int Max;
  Int Ptr;

  // Since this does not return, callers carry on without a return or break after it.
  [[noreturn]] void Bad() const { Switch::Bad_Switch(S); }
  bool At_End() const { return Ptr > Max; }
  char Here() const { return S[Ptr]; }
  // Rule of every switch: nothing may follow what its form consumed.
  void Expect_End() const {
    if (!At_End())
      Bad();
  }

  // "=text" at the position: the text (the switch ends there); '=' alone is invalid.
  bool Take_Stored_Name(Opt::String_Setting& into) {
    // Without '=' the position stays put, so the caller's Expect_End rejects whatever other text
    // is there.
    if (At_End() || Here() != '=')
      return false;
    if (Ptr == Max)
      Bad();
    // For "-O=ab" Ptr is 2 and Max is 4, so two characters are taken from index 3.
    into = std::string(S.substr(Ptr + 1, Max - Ptr));
    Ptr = Max + 1;
    return true;
  }

  // The number a letter requires (the letter alone is invalid), from 1 when POSITIVE.
  Int Required_Number(bool positive) {
    if (At_End())
      Bad();
    return positive ? Switch::Scan_Positive(S, Max, Ptr, S[1])
                    : Switch::Scan_Natural(S, Max, Ptr, S[1]);
  }

  Int Scan_Stack_Size(char letter) {
    // The product is formed in 64 bits so that the range check sees its true value: 2047m gives
    // 2146435072 and fits, 3000m gives 3145728000 and is refused.
    int64_t n = Switch::Scan_Positive(S, Max, Ptr, letter);
    if (!At_End() && Here() == 'k') {
      n *= 1024;
      ++Ptr;
    } else if (!At_End() && Here() == 'm') {
      n *= 1'048'576;
      ++Ptr;
    }
    if (n > INT32_MAX)
      Osint::Fail_With_Message(std::string("numeric value out of range for switch: ") + letter);
    return static_cast<Int>(n);
  }

  // A mark applies to the next character only: "-d.ab" sets the dot flag a and then the plain flag
  // b.
  void Debug_Flags() {
    char mark = ' ';
    for (; !At_End(); ++Ptr) {
      const char c = Here();
      if (c == '.' || c == '_') {
        mark = c;
        continue;
      }
      if (!Is_Flag_Character(c))
        Bad();
      if (mark == ' ') {
        Debug::Set_Flag(c);
        continue;
      }
      if (mark == '.') {
        Debug::Set_Dot_Flag(c);
        mark = ' ';
        continue;
      }
      mark = ' ';
      Debug::Set_Underscore_Flag(c);
      if (Debug::Debug_Flag_Underscore_C)
        Opt::Cuda_Host_Binding = true;
      if (Debug::Debug_Flag_Underscore_D)
        Opt::Cuda_Device_Binding = true;
      // These settings outlast one switch, so the two bindings also conflict when they come from
      // separate switches.
      if (Opt::Cuda_Host_Binding && Opt::Cuda_Device_Binding)
        Bad();
      // The c flag needs "=text" and takes the rest of the switch: in "-d_c=xy" c is at index 3
      // and the prefix starts at 5. Ptr is then moved past the end to satisfy the caller's
      // Expect_End.
      if (c == 'c') {
        if (Ptr == Max || S[Ptr + 1] != '=')
          Bad();
        Opt::Cuda_Device_Prefix = std::string(S.substr(Ptr + 2));
        Ptr = Max + 1;
        return;
      }
    }
  }

  // "--RTS" alone is a bad switch, while "--RTS=" gets the message about the missing path. Ptr is
  // not moved here, so the caller must not run Expect_End afterwards.
  void Runtime_Switch() {
    if (S.size() <= 5 || S.substr(2, 3) != "RTS")
      Bad();
    if (S[5] != '=' || S.size() == 6)
      Osint::Fail_With_Message("missing path for --RTS");
    const std::string_view path = S.substr(6);
    Opt::No_Default_Source_Dirs = true;
    Opt::Runtime_Switch_Seen = true;
    // Both directories are looked up before either is stored, so the settings change as a pair and
    // the message can say which one is missing.
    auto src = Osint::Locate_Runtime_Dir(path, Osint::Include);
    auto lib = Osint::Locate_Runtime_Dir(path, Osint::Objects);
    if (src && lib) {
      Opt::Runtime_Source_Dir = *src;
      Opt::Runtime_Library_Dir = *lib;
      return;
    }
    std::string message = "RTS path \"" + std::string(path) + "\" not valid: ";
    if (!src && !lib)
      message += "missing adainclude and adalib directories";
    else if (!src)
      message += "missing adainclude directory";
    else
      message += "missing adalib directory";
    Osint::Fail_With_Message(message);
  }

  // Only the first '=' splits: "-VA=b=c" gives A and "b=c", and "-VA" gives A with an empty value.
  // "-V", "-V=b" and "-VA=" are invalid.
  void Bind_Variable() {
    const std::string_view rest = S.substr(Ptr);
    if (rest.empty())
      Bad();
    const auto eq = rest.find('=');
    if (eq == 0 || (eq != std::string_view::npos && eq + 1 == rest.size()))
      Bad();
    if (eq == std::string_view::npos)
      Add_Bind_Environment_Pair(rest, "");
    else
      Add_Bind_Environment_Pair(rest.substr(0, eq), rest.substr(eq + 1));
    Ptr = Max + 1;
  }
};

// Switches that take nothing after their letter, and the setting each turns on or off.
struct Plain_Switch {
  char Letter;
  bool* Setting;
  bool Value;
};
// This table is searched before the switch statement below, so a letter entered here would hide a
// case for the same letter.
const Plain_Switch Plain_Switches[] = {
    {'a', &Opt::Auto_Elab_Init, true},
    {'b', &Opt::Brief_Messages, true},
    {'c', &Opt::Check_Only, true},
    {'e', &Opt::Show_Elab_Dependencies, true},
    {'F', &Opt::Check_Elab_Flags, true},
    {'G', &Opt::Quern_Mode, true},
    {'h', &Opt::Help_Requested, true},
    {'H', &Opt::Legacy_Elaboration, true},
    {'k', &Opt::Elab_Flag_Checks, false},
    {'K', &Opt::List_Linker_Options, true},
    {'l', &Opt::Show_Elab_Order, true},
    {'n', &Opt::Generate_Ada_Main, false},
    {'p', &Opt::Pessimistic_Order, true},
    {'P', &Opt::Sifter_Mode, true},
    {'q', &Opt::Quiet, true},
    {'r', &Opt::Report_Restrictions, true},
    {'t', &Opt::Tolerate_Inconsistency, true},
    {'v', &Opt::Verbose, true},
    {'y', &Opt::Leap_Seconds, true},
    {'z', &Opt::No_Main_Program, true},
    {'Z', &Opt::Zero_Formatting, true},
};

} // namespace

// Letters that take nothing are settled by the table, the rest by the switch statement. A case
// that breaks leaves Ptr behind what it consumed for the final Expect_End; a case that returns has
// checked or used up the whole switch itself.
void Scan_Binder_Switch(std::string_view s) {
  if (s.size() <= 1)
    Switch::Bad_Switch(s);
  // Tested before the table, where 'v' followed by more text would get only the general bad-switch
  // message.
  if (s.size() >= 5 && s.substr(1, 4) == "vole")
    Osint::Fail_With_Message("invalid switch: \"" + std::string(s) + "\" (vole not needed here)");

  Scan scan{s, static_cast<Int>(s.size()) - 1, 2};
  const char c = s[1];
  for (const Plain_Switch& plain : Plain_Switches) {
    if (plain.Letter == c) {
      // Checked before the setting is stored, so "-vx" fails without turning Verbose on.
      scan.Expect_End();
      *plain.Setting = plain.Value;
      return;
    }
  }

  switch (c) {
  case 'o':
    scan.Expect_End();
    // Only the presence of -o is recorded; no name is read here. A second -o fails.
    if (Opt::Output_Name_Given)
      Osint::Fail_With_Message("duplicate -o switch");
    Opt::Output_Name_Given = true;
    return;
  case 's':
  case 'x':
    scan.Expect_End();
    // -s turns both settings on and -x turns both off, so the later of the two wins.
    Opt::Check_Source_Files = Opt::Require_All_Sources = c == 's';
    return;
  case 'A':
  case 'O': {
    bool& list = c == 'A' ? Opt::List_ALI_Files : Opt::List_Objects;
    Opt::String_Setting& file = c == 'A' ? Opt::ALI_List_File_Name : Opt::Object_List_File_Name;
    // The result can be ignored: with no '=' the file name setting stays as it was and the list is
    // still turned on.
    scan.Take_Stored_Name(file);
    scan.Expect_End();
    list = true;
    return;
  }
  case 'd':
    if (scan.At_End())
      scan.Bad();
    // A leading digit means a stack size, so "-d1" is a size while "-da1" sets the flags a and 1.
    if (scan.Here() >= '0' && scan.Here() <= '9')
      Opt::Primary_Stack_Size = scan.Scan_Stack_Size('d');
    else
      scan.Debug_Flags();
    break;
  case 'D':
    if (scan.At_End())
      scan.Bad();
    Opt::Secondary_Stack_Size = scan.Scan_Stack_Size('D');
    break;
  case 'E':
    // -E and -Ea have the same effect; -Es adds symbolic tracebacks to it.
    if (!scan.At_End()) {
      if (scan.Here() == 's')
        Opt::Symbolic_Tracebacks = true;
      else if (scan.Here() != 'a')
        scan.Bad();
      ++scan.Ptr;
    }
    Opt::Exception_Tracebacks = true;
    break;
  case 'f': {
    if (scan.At_End())
      scan.Bad();
    // Everything after the letter is the file name, so the case returns without Expect_End.
    const std::string name(s.substr(2));
    System::OS_Lib::File_Attributes attributes;
    if (!Osint::Is_Regular_File_Attr(name.c_str(), attributes))
      Osint::Fail_With_Message(name + ": file not found");
    Opt::Forced_Order_File = name;
    return;
  }
  case 'g':
    // -g alone means level 2; a digit from 0 to 3 replaces that.
    Opt::Debug_Info_Level = 2;
    if (!scan.At_End()) {
      if (scan.Here() < '0' || scan.Here() > '3')
        scan.Bad();
      Opt::Debug_Info_Level = scan.Here() - '0';
      ++scan.Ptr;
    }
    break;
  case 'i':
    if (scan.At_End() ||
        std::string_view("1234589fnpw").find(scan.Here()) == std::string_view::npos)
      scan.Bad();
    Opt::Identifier_Character_Set = scan.Here();
    ++scan.Ptr;
    break;
  case 'm':
    Opt::Error_Limit = scan.Required_Number(true);
    break;
  case 'Q':
    Opt::Extra_Secondary_Stacks = scan.Required_Number(false);
    break;
  case 'R':
    Opt::List_Closure = true;
    if (!scan.At_End() && scan.Here() == 'a') {
      Opt::List_Closure_All = true;
      ++scan.Ptr;
    }
    break;
  case 'T':
    // -T5 stores 5000. The separate flag tells -T0 apart from no -T at all.
    Opt::Time_Slice_Value = 1000 * scan.Required_Number(false);
    Opt::Time_Slice_Given = true;
    break;
  case 'u':
    Opt::Stack_Analysis_Count = scan.Required_Number(false);
    Opt::Stack_Analysis = true;
    break;
  case 'V':
    scan.Bind_Variable();
    break;
  case 'w':
    if (scan.At_End())
      scan.Bad();
    switch (scan.Here()) {
    case 's':
      Opt::Warning_Handling = Opt::Suppress;
      break;
    case 'e':
      Opt::Warning_Handling = Opt::Treat_As_Error;
      break;
    case 'E':
      Opt::Warning_Handling = Opt::Treat_Run_Time_Warnings_As_Errors;
      break;
    default:
      scan.Bad();
    }
    ++scan.Ptr;
    break;
  case 'W': {
    constexpr std::string_view Methods = "huse8b";
    const auto at = scan.At_End() ? std::string_view::npos : Methods.find(scan.Here());
    if (at == std::string_view::npos)
      scan.Bad();
    // The position in Methods plus one is the enumeration value, so the letters must keep the
    // order of that type. 'h' gives 1 and 'b' gives 6; 'u', 's', 'e' and '8' give 2 to 5 and turn
    // on Upper_Half_Encoding.
    const auto code = static_cast<Opt::WC_Encoding_Method>(at + 1);
    Opt::Wide_Char_Method = code;
    Opt::Wide_Char_Method_Given = true;
    Opt::Upper_Half_Encoding = code >= 2 && code <= 5;
    ++scan.Ptr;
    break;
  }
  case 'X':
    Opt::Default_Exit_Status = scan.Required_Number(true);
    break;
  case '-':
    scan.Runtime_Switch();
    return;
  default:
    scan.Bad();
  }
  // Catches text left over after a complete form, such as the x in "-g2x"; the settings have
  // already been changed by then.
  scan.Expect_End();
}

} // namespace Switch::B
