// Unit Targparm: one forward pass of prefix comparisons over the text of "system.ads". Every
// scan stops at the end-of-file character that ends the text, so no line, however malformed,
// makes the reader look past the end.
#include "ada/frontend/targparm.h"

#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/output.h"
#include "ada/frontend/sinput.h"
#include "ada/rtl/exceptions.h"

#include <cstdint>
#include <string>

namespace Targparm {

// The index of a row is also its index in Parser::Seen, and the size 24 is repeated there and in
// the loop of Run, so the three change together. Names are matched as prefixes and the first match
// wins, so a name that begins another one would have to come after it.
const Boolean_Parameter Boolean_Parameters[24] = {
    {"Always_Compatible_Rep", &Always_Compatible_Rep},
    {"Atomic_Sync_Default", &Atomic_Sync_Default},
    {"Backend_Divide_Checks", &Backend_Divide_Checks},
    {"Backend_Overflow_Checks", &Backend_Overflow_Checks},
    {"Command_Line_Args", &Command_Line_Args},
    {"Configurable_Run_Time", &Configurable_Run_Time},
    {"Duration_32_Bits", &Duration_32_Bits},
    {"Denorm", &Denorm},
    {"Exit_Status_Supported", &Exit_Status_Supported},
    {"Machine_Overflows", &Machine_Overflows},
    {"Machine_Rounds", &Machine_Rounds},
    {"Preallocated_Stacks", &Preallocated_Stacks},
    {"Support_Aggregates", &Support_Aggregates},
    {"Support_Atomic_Primitives", &Support_Atomic_Primitives},
    {"Support_Composite_Assign", &Support_Composite_Assign},
    {"Support_Composite_Compare", &Support_Composite_Compare},
    {"Stack_Check_Default", &Stack_Check_Default},
    {"Stack_Check_Limits", &Stack_Check_Limits},
    {"Stack_Check_Probes", &Stack_Check_Probes},
    {"Support_Long_Shifts", &Support_Long_Shifts},
    {"Signed_Zeros", &Signed_Zeros},
    {"Suppress_Standard_Library", &Suppress_Standard_Library},
    {"Use_Ada_Main_Program_Name", &Use_Ada_Main_Program_Name},
    {"ZCX_By_Default", &ZCX_By_Default},
};

namespace {

using Osint::EOF_Character;

// Ends the reading for good; the number becomes part of the exception message, as in
// "targparm.adb:858".
[[noreturn]] void Unrecoverable(int line) {
  Ada::Exceptions::Raise_Exception(Types::Unrecoverable_Error,
                                   "targparm.adb:" + std::to_string(line));
}

// Lines written to standard error; the output goes back to standard output afterwards.
void Error_Lines(std::initializer_list<std::string_view> lines) {
  Output::Use_Standard_Error();
  for (std::string_view line : lines)
    Output::Write_Text_Line(line);
  Output::Use_Standard_Output();
}

// First line of the messages for a bad restriction and for a duplicate parameter.
constexpr std::string_view Incorrectly_Formatted =
    "fatal error: system.ads is incorrectly formatted";

// The state of one pass over the text. Run looks at the start of a line and hands the rest to a
// helper, which may leave P anywhere on the way, since Run then moves on to the next line end
// itself. Text and Ops are references and must outlive the parser.
struct Parser {
  const Osint::Text_Buffer& Text;
  // One past the last readable position.
  Source_Ptr Last;
  const Optional_Operations& Ops;
  // The reading position; it must not go below the first index of the text, because At checks the
  // upper bound alone.
  Source_Ptr P;
  // Set by a reported mistake and not cleared again. Reading goes on so that later mistakes are
  // reported too, and Run raises at "end System;".
  bool Error = false;
  // Which rows of Boolean_Parameters have had their line, to find duplicates.
  bool Seen[24] = {};

  // Positions from Last on read as the end-of-file character, so looking ahead, as in At(P + 2),
  // needs no bound check of its own.
  char At(Source_Ptr p) const { return p < Last ? Text[p] : EOF_Character; }
  char Current() const { return At(P); }
  // An end-of-file character before Last ends the text as well.
  bool At_End() const { return Current() == EOF_Character; }
  static bool Is_Line_End(char c) { return c == '\r' || c == '\n'; }

  // Leaves P alone. A text shorter than S fails at the end-of-file character.
  bool Starts_With(std::string_view s) const {
    for (std::size_t k = 0; k < s.size(); ++k)
      if (At(P + static_cast<Source_Ptr>(k)) != s[k])
        return false;
    return true;
  }
  // Moves P past S on a match and leaves it in place otherwise, so it can stand in a chain of
  // alternatives.
  bool Starts_With_Skip(std::string_view s) {
    if (!Starts_With(s))
      return false;
    P += static_cast<Source_Ptr>(s.size());
    return true;
  }
  // The text at P with its letters folded to upper case begins with IMAGE.
  bool Starts_With_Upper(std::string_view image) const {
    for (std::size_t k = 0; k < image.size(); ++k) {
      char c = At(P + static_cast<Source_Ptr>(k));
      // Only the text is folded, so IMAGE must already be in upper case.
      if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
      if (c != image[k])
        return false;
    }
    return true;
  }
  // The text from FROM up to the first of STOP (included when INCLUDE), a line end or the end.
  std::string Slice_Until(Source_Ptr from, char stop, bool include) const {
    std::string s;
    for (Source_Ptr p = from; At(p) != EOF_Character && !Is_Line_End(At(p)); ++p) {
      if (At(p) == stop) {
        if (include)
          s += stop;
        break;
      }
      s += At(p);
    }
    return s;
  }

  void Run();
  void Apply_Profile(Restrict::Profile_Kind profile, char dispatching, char locking);
  void Restriction();
  bool Numeric_Restriction();
  bool Named_Restriction(std::string_view pattern, bool (*record)(Name_Id), bool& skip);
  bool No_Dependence(bool& skip);
  void Run_Time_Name();
  void Executable_Extension();
  void Parameter(int index);
};

// Adds the restrictions of a profile to those already set and removes none. For a parameter
// restriction the profile's value replaces an earlier one, so the later line of the file wins.
void Parser::Apply_Profile(Restrict::Profile_Kind profile, char dispatching, char locking) {
  const Restrict::Profile_Row& row = Restrict::Profile_Table[profile];
  for (int r = 0; r < Restrict::Not_A_Restriction_Id; ++r) {
    if (!row.Set[r])
      continue;
    Target_Restrictions.Set[r] = true;
    if (Restrict::Is_Parameter_Restriction(r))
      Target_Restrictions.Value[r] = row.Value[r];
  }
  // A space means that the profile has no such policy, and the one set so far stays.
  if (dispatching != ' ') {
    Opt::Task_Dispatching_Policy = dispatching;
    Opt::Task_Dispatching_Policy_Sloc = Sinput::System_Location;
  }
  if (locking != ' ') {
    Opt::Locking_Policy = locking;
    Opt::Locking_Policy_Sloc = Sinput::System_Location;
  }
}

// After "Max_Task_Entries": " => ", a decimal number with underscores, ')'. A number past
// 2**31 - 1 is refused rather than wrapped.
bool Parser::Numeric_Restriction() {
  // Kept because P moves while the number is read and must be back at the name on return: the
  // caller's other tests and its error message start from there.
  const Source_Ptr name = P;
  for (int r = Restrict::First_Countable_Restriction; r <= Restrict::Last_Parameter_Restriction;
       ++r) {
    std::string_view image =
        Restrict::Restriction_Image(static_cast<Restrict::Restriction_Kind>(r));
    if (!Starts_With_Upper(image))
      continue;
    P = name + static_cast<Source_Ptr>(image.size());
    bool arrow = Starts_With_Skip(" => ");
    int64_t value = 0;
    bool digits = false;
    // Checking the value before each digit keeps the 64-bit product in range, at most 2147483647 *
    // 10 + 9. For "2147483648" the last digit takes the value past the limit, the loop ends, and
    // the number is refused below.
    for (; arrow && value <= INT32_MAX; ++P) {
      char c = Current();
      // Underscores are passed over wherever they stand, so "1_000" gives 1000; without a digit
      // the number is still refused.
      if (c == '_')
        continue;
      if (c < '0' || c > '9')
        break;
      digits = true;
      value = value * 10 + (c - '0');
    }
    bool ok = arrow && digits && value <= INT32_MAX && Current() == ')';
    P = name;
    // Without an arrow the image may be just the beginning of a longer name, so the search goes
    // on. With an arrow the name is settled, and a bad number ends the search.
    if (!arrow)
      continue;
    if (!ok)
      return false;
    Target_Restrictions.Set[r] = true;
    Target_Restrictions.Value[r] = static_cast<int32_t>(value);
    return true;
  }
  return false;
}

// After "No_Dependence => ": the unit name up to ')', built component by component.
bool Parser::No_Dependence(bool& skip) {
  // Without both node builders the unit name cannot be built; the restriction is then accepted
  // unread and unrecorded.
  if (!Ops.Make_Identifier || !Ops.Make_Selected_Component) {
    skip = true;
    return true;
  }
  Source_Ptr p = P + static_cast<Source_Ptr>(std::string_view("No_Dependence => ").size());
  // Empty marks that no component has been read yet. The components nest to the left: "A.B.C"
  // becomes A, then A.B as the prefix of C.
  Node_Id unit = Types::Empty;
  for (;;) {
    std::string component;
    while (At(p) != '.' && At(p) != ')' && At(p) != EOF_Character && !Is_Line_End(At(p)))
      component += At(p++);
    if (At(p) != '.' && At(p) != ')')
      return false;
    Node_Id id = Ops.Make_Identifier(component);
    unit = unit == Types::Empty ? id : Ops.Make_Selected_Component(unit, id);
    // Steps over the '.' or ')' in either case; the local p is used so that P stays at the start
    // of the restriction.
    if (At(p++) == ')')
      break;
  }
  if (Ops.Record_No_Dependence)
    Ops.Record_No_Dependence(unit);
  return true;
}

// PATTERN must be the text just matched at P, since its length alone says where the name starts.
// RECORD decides whether the name is known; false from it is reported like a syntax error.
bool Parser::Named_Restriction(std::string_view pattern, bool (*record)(Name_Id), bool& skip) {
  // A caller that supplies no callback has the restriction passed over without a message.
  if (!record) {
    skip = true;
    return true;
  }
  Source_Ptr p = P + static_cast<Source_Ptr>(pattern.size());
  // Collected in lower case, so "Address" and "ADDRESS" reach RECORD as the same name.
  std::string name;
  for (char c = At(p);
       (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
       c = At(++p))
    name += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  if (At(p) != ')')
    return false;
  return record(Namet::Lookup_Or_Enter_Name_From_String(name));
}

// Tries the boolean restrictions, then those with a number, then the four forms that name
// something. The first two ignore letter case; the prefixes of the last must match exactly.
void Parser::Restriction() {
  for (int r = 0; r <= Restrict::Last_Boolean_Restriction; ++r) {
    std::string_view image =
        Restrict::Restriction_Image(static_cast<Restrict::Restriction_Kind>(r));
    // The ')' has to follow directly, or a restriction whose name begins a longer one would be
    // taken for it.
    if (Starts_With_Upper(image) && At(P + static_cast<Source_Ptr>(image.size())) == ')') {
      Target_Restrictions.Set[r] = true;
      return;
    }
  }
  if (Numeric_Restriction())
    return;
  bool skip = false;
  bool ok;
  if (Starts_With("No_Dependence => ")) {
    ok = No_Dependence(skip);
  } else if (Starts_With("No_Specification_Of_Aspect => ")) {
    ok = Named_Restriction("No_Specification_Of_Aspect => ", Ops.Record_No_Aspect, skip);
  } else if (Starts_With("No_Use_Of_Attribute => ")) {
    ok = Named_Restriction("No_Use_Of_Attribute => ", Ops.Record_No_Attribute, skip);
  } else if (Starts_With("No_Use_Of_Pragma => ")) {
    ok = Named_Restriction("No_Use_Of_Pragma => ", Ops.Record_No_Pragma, skip);
  } else {
    ok = false;
  }
  if (ok || skip)
    return;
  Error_Lines({Incorrectly_Formatted,
               "unrecognized or incorrect restrictions pragma: " + Slice_Until(P - 1, ')', true)});
  Error = true;
}

// Starts after the opening quote, which Run has skipped. Letters, digits, spaces and underscores
// are accepted; another character stops the scan, and the test for the closing quote then fails.
void Parser::Run_Time_Name() {
  std::string name;
  for (char c = Current(); (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == ' ' || c == '_';
       c = At(++P))
    name += c;
  // The line must end right after the semicolon. The end of the text does not count as a line end
  // here.
  if (Starts_With("\";") && Is_Line_End(At(P + 2))) {
    Target_Run_Time_Name = Namet::Enter_New_Name_From_String(name);
    return;
  }
  Error_Lines({"incorrectly formatted Run_Time_Name in system.ads"});
  Error = true;
}

// Takes any characters up to the quote, so ".exe" passes with its dot, and unlike the run-time
// name it allows more text after the semicolon.
void Parser::Executable_Extension() {
  std::string extension;
  while (Current() != '"' && !At_End() && !Is_Line_End(Current()))
    extension += At(P++);
  if (Starts_With("\";")) {
    Target_Executable_Extension = Namet::Enter_New_Name_From_String(extension);
    return;
  }
  Error_Lines({"incorrectly formatted Executable_Extension in system.ads"});
  Error = true;
}

void Parser::Parameter(int index) {
  // A duplicate is reported but still read, so its value replaces the earlier one before Run
  // raises at the end.
  if (Seen[index]) {
    Error_Lines({Incorrectly_Formatted,
                 "duplicate line for parameter: " + std::string(Boolean_Parameters[index].Name)});
    Error = true;
  }
  Seen[index] = true;
  // The value follows the first ":=" of the line or of a later line; the search stops at the
  // end of the text, which then ends with the end-of-file messages.
  for (; !At_End(); ++P) {
    // In "Denorm : constant Boolean := True;" the first colon is followed by a space and passed
    // over; the second has its '='.
    if (Current() != ':' || At(P + 1) != '=')
      continue;
    P += 2;
    // After the spaces a capital T sets the parameter, and any other character, a small t
    // included, clears it.
    while (Current() == ' ')
      ++P;
    *Boolean_Parameters[index].Value = Current() == 'T';
    return;
  }
}

void Parser::Run() {
  for (;;) {
    if (Starts_With("end System;")) {
      if (Error)
        Unrecoverable(863);
      return;
    }
    if (Starts_With("-")) {
      // a comment
    } else if (Starts_With("   type Address is private")) {
      Private_Address_Type = true;
    } else if (Starts_With("pragma Profile (Ravenscar);")) {
      Apply_Profile(Restrict::Ravenscar, 'F', 'C');
    } else if (Starts_With("pragma Profile (Jorvik);")) {
      Apply_Profile(Restrict::Jorvik, 'F', 'C');
    } else if (Starts_With("pragma Profile (Vole_Extended_Ravenscar);")) {
      Apply_Profile(Restrict::Vole_Extended_Ravenscar, 'F', 'C');
    } else if (Starts_With("pragma Profile (Vole_Ravenscar_EDF);")) {
      Apply_Profile(Restrict::Vole_Ravenscar_EDF, 'E', 'C');
    } else if (Starts_With("pragma Profile (Restricted);")) {
      Apply_Profile(Restrict::Restricted, ' ', ' ');
    } else if (Starts_With_Skip("pragma Restrictions (")) {
      Restriction();
    } else if (Starts_With("pragma Detect_Blocking;")) {
      Opt::Detect_Blocking = true;
    } else if (Starts_With("pragma Discard_Names;")) {
      Opt::Discard_Names = true;
    } else if (Starts_With_Skip("pragma Locking_Policy (")) {
      // P is at the argument, and its first letter is all that is kept: "Ceiling_Locking" is
      // stored as 'C'.
      Opt::Locking_Policy = Current();
      Opt::Locking_Policy_Sloc = Sinput::System_Location;
    } else if (Starts_With("pragma Normalize_Scalars;")) {
      Opt::Normalize_Scalars = true;
      Opt::Init_Or_Norm_Scalars = true;
    } else if (Starts_With_Skip("pragma Partition_Elaboration_Policy (")) {
      Opt::Partition_Elaboration_Policy = Current();
      Opt::Partition_Elaboration_Policy_Sloc = Sinput::System_Location;
    } else if (Starts_With_Skip("pragma Queuing_Policy (")) {
      Opt::Queuing_Policy = Current();
      Opt::Queuing_Policy_Sloc = Sinput::System_Location;
    } else if (Starts_With("pragma Suppress_Exception_Locations;")) {
      Opt::Exception_Locations_Suppressed = true;
    } else if (Starts_With_Skip("pragma Task_Dispatching_Policy (")) {
      Opt::Task_Dispatching_Policy = Current();
      Opt::Task_Dispatching_Policy_Sloc = Sinput::System_Location;
    } else if (Starts_With("pragma Style_Checks (On);") ||
               Starts_With("pragma Style_Checks (Off);") || Starts_With("pragma Pure (System);")) {
      // ignored
    } else if (Starts_With("pragma ")) {
      Error_Lines({"unrecognized line in system.ads: ", Slice_Until(P, ')', false)});
      Error = true;
    } else if (Starts_With_Skip("   Run_Time_Name : constant String := \"")) {
      Run_Time_Name();
    } else if (Starts_With_Skip("   Executable_Extension : constant String := \"")) {
      Executable_Extension();
    } else if (Starts_With("   ")) {
      for (int k = 0; k < 24; ++k) {
        // The name must start in the fourth column. P goes back after a failed comparison so that
        // the next name is tried from the same place; a line that matches no name is passed over
        // silently.
        Source_Ptr q = P;
        P += 3;
        if (Starts_With_Skip(Boolean_Parameters[k].Name)) {
          Parameter(k);
          break;
        }
        P = q;
      }
    }

    // The next line.
    while (!At_End() && !Is_Line_End(Current()))
      ++P;
    // Takes a whole run of line-end characters, which covers CR LF pairs and empty lines.
    while (Is_Line_End(Current()))
      ++P;
    // Tested after the move to the next line, so a text without "end System;" at the start of a
    // line ends here, whether or not mistakes were reported before.
    if (At_End()) {
      Error_Lines({"fatal error, system.ads not formatted correctly", "unexpected end of file"});
      Unrecoverable(858);
    }
  }
}

} // namespace

void Get_Target_Parameters_From_Text(const Osint::Text_Buffer& text, Source_Ptr first,
                                     Source_Ptr last, const Optional_Operations& ops) {
  if (Parameters_Read)
    return;
  // Set before the parse, so a text that raises is not read a second time by a later call.
  Parameters_Read = true;
  // The parser can only set this to true, so it has to start as false.
  Private_Address_Type = false;
  // FIRST and LAST must be the bounds of the buffer, because the parser indexes Text with
  // positions between them.
  Ada::Assertions::Assert(text.Lo == first, "targparm.adb:196");
  Ada::Assertions::Assert(text.Hi == last, "targparm.adb:197");
  Parser parser{text, last, ops, first};
  parser.Run();
}

void Get_Target_Parameters(const Optional_Operations& ops) {
  // Checked here as well, so that a repeated call does not look for the file again.
  if (Parameters_Read)
    return;
  Name_Id name = Namet::Lookup_Or_Enter_Name_From_String("system.ads");
  Osint::Source_Text source = Osint::Read_Source_File_Text(name, 0, Osint::Source);
  if (!source.Text) {
    Output::Write_Text_Line("fatal error, run-time library not installed correctly");
    // The descriptor tells a file that was not found from one that was found but could not be
    // read.
    Output::Write_Text_Line(source.FD == Osint::Null_FD ? "cannot locate file system.ads"
                                                        : "no read access for file system.ads");
    Unrecoverable(168);
  }
  Get_Target_Parameters_From_Text(source.Text, source.Text.Lo, source.Text.Hi, ops);
}

} // namespace Targparm
