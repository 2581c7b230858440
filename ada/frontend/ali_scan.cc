// ALI.Scan_ALI: one pass over the text of a library information file, line by line in the
// fixed order of the keys (V, M, A, K, P, R, I, S, then per unit U, W/Y/Z, T, L, N, then E,
// D, G, up to an X line or the end), appending rows to the ALI tables. The reader never
// looks more than one character ahead or back; the position never passes the end-of-file
// character at the end of the text, so every loop ends there.
#include "ada/frontend/ali.h"

#include "ada/frontend/butil.h"
#include "ada/frontend/debug.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace ALI {

namespace {

constexpr unsigned char EOF_Char = static_cast<unsigned char>(Osint::EOF_Character);

// The known keys (B, F, H, J, O and Q are not keys).
bool Is_Key_Letter(unsigned char c) {
  switch (c) {
  case 'A':
  case 'C':
  case 'D':
  case 'E':
  case 'G':
  case 'I':
  case 'K':
  case 'L':
  case 'M':
  case 'N':
  case 'P':
  case 'R':
  case 'S':
  case 'T':
  case 'U':
  case 'V':
  case 'W':
  case 'X':
  case 'Y':
  case 'Z':
    return true;
  default:
    return false;
  }
}

bool Is_Digit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// 0 .. 15 for 0-9, a-f (lower case only), else -1.
int Lower_Hex_Value(unsigned char c) {
  if (Is_Digit(c))
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// 0 .. 15 for 0-9, A-F (upper case only), else -1.
int Upper_Hex_Value(unsigned char c) {
  if (Is_Digit(c))
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// The ALI file names whose SS parameter sets nothing.
bool Sec_Stack_Exempt(std::string_view name) {
  return name == "a-tags.ali" || name == "i-c.ali" || name == "i-cstrin.ali" ||
         name == "i-cpoint.ali";
}

// A library file of the predefined library or of the toolset's own units, the obsolete
// renaming units included.
bool Is_Internal_File_Name(std::string_view n) {
  const std::size_t l = n.size();
  if (l < 4)
    return false;
  std::string_view ext = n.substr(l - 4);
  if (ext != ".ads" && ext != ".adb" && ext != ".ali")
    return false;
  auto starts = [&](std::string_view p) { return n.substr(0, p.size()) == p; };
  if (starts("a-") || starts("i-") || starts("s-") || starts("ada.") || n == "interfac.ads")
    return true;
  if ((l >= 10 && starts("interfac__")) || (l >= 8 && starts("system.a")) ||
      (l >= 7 && starts("system-")))
    return true;
  if (l >= 8 && l <= 12)
    for (std::string_view r : {"calendar", "machcode", "unchconv", "unchdeal", "directio",
                               "ioexcept", "sequenio", "text_io."})
      if (starts(r))
        return true;
  return starts("v-") || (l == 8 && starts("vole"));
}

// A file name as read; a name that a tolerated error left missing as "<error>". File names
// are entered as they stand in the file, never encoded, so their stored characters are
// their readable form (decoding would misread an upper-case U or W in them).
void Write_File_Name(File_Name_Type name) {
  if (Namet::Is_Valid_Name(name))
    Namet::Write_Name(name);
  else
    Output::Write_String("<error>");
}

class Reader {
public:
  Reader(File_Name_Type file_name, std::string_view text, bool raise_on_error,
         std::string_view skipped_keys, bool tolerate, bool directly_scanned)
      : F(file_name), T(reinterpret_cast<const unsigned char*>(text.data())),
        Last(static_cast<Int>(text.size()) - 1), Raise_On_Error(raise_on_error), Tolerate(tolerate),
        Directly_Scanned(directly_scanned) {
    for (char k : skipped_keys) {
      Ada::Assertions::Assert(k != 'U', "ali:1054");
      if (k >= 'A' && k <= 'Z')
        Ignore[k - 'A'] = true;
    }
  }

  ALI_Id Scan();

private:
  const File_Name_Type F;
  const unsigned char* const T;
  const Int Last; // index of the end-of-file character
  const bool Raise_On_Error, Tolerate, Directly_Scanned;
  bool Ignore[26] = {};

  Int P = 0;
  Int Line_Num = 1;
  unsigned char C = 0;
  ALI_Id Id = 0;
  Name_Id Name_None = No_Name;

  // --- Characters

  unsigned char Nextc() const { return T[P]; }
  unsigned char Getc() {
    if (P == Last)
      return EOF_Char;
    return T[P++];
  }
  void Skipc() {
    if (P < Last)
      ++P;
  }
  bool Is_Blank(unsigned char c) const { return c == ' ' || c == '\t'; }
  bool At_Eol() const { return T[P] == '\n' || T[P] == '\r' || T[P] == EOF_Char; }
  bool At_End() const { return T[P] == EOF_Char; }
  void Skip_Space() {
    while (Is_Blank(Nextc()))
      ++P;
  }
  std::string_view Slice(Int start) const {
    return {reinterpret_cast<const char*>(T) + start, static_cast<std::size_t>(P - start)};
  }

  // --- Signatures met lately in this file
  //
  // The invoker of every relation of a unit is one of the unit's own constructs, so the texts
  // of the last few signatures read, from their opening to their closing bracket, are kept
  // with their identifiers: the same text reads as the same signature. Only while errors are
  // not tolerated, when a text that was read to its end had none.

  static constexpr std::size_t Recent_Signature_Count = 8;
  struct Recent_Signature {
    std::string_view Text;
    IS_Id Id = No_IS_Id;
  };
  std::array<Recent_Signature, Recent_Signature_Count> Recent_Signatures{};
  std::size_t Next_Recent_Signature = 0;

  // The signature whose text starts at P, which is then passed over, or none.
  IS_Id Known_Signature() {
    const std::string_view rest(reinterpret_cast<const char*>(T) + P,
                                static_cast<std::size_t>(Last - P));
    for (const Recent_Signature& r : Recent_Signatures)
      if (Present(r.Id) && rest.substr(0, r.Text.size()) == r.Text) {
        P += static_cast<Int>(r.Text.size());
        return r.Id;
      }
    return No_IS_Id;
  }

  void Remember_Signature(Int start, IS_Id id) {
    Recent_Signatures[Next_Recent_Signature] = {Slice(start), id};
    Next_Recent_Signature = (Next_Recent_Signature + 1) % Recent_Signature_Count;
  }

  bool Ignored(unsigned char key) const { return key >= 'A' && key <= 'Z' && Ignore[key - 'A']; }

  // --- Failures

  [[noreturn]] void Fatal_Error();
  // A format error unless tolerating errors, when the caller repairs and goes on.
  void Fatal_Error_Ignore() {
    if (!Tolerate)
      Fatal_Error();
  }

  // --- Reading steps

  void Checkc(unsigned char c) {
    if (Nextc() == c)
      ++P;
    else if (Tolerate)
      Skipc();
    else
      Fatal_Error();
  }

  // The blank that separates two fields, and any more blanks.
  void Next_Field() {
    Checkc(' ');
    Skip_Space();
  }

  void Check_End_Of_Field() {
    if (Nextc() <= ' ')
      return;
    Fatal_Error_Ignore();
    while (Nextc() > ' ')
      ++P;
  }

  // Digits with no bound in the format; a value past 31 bits is a format error.
  Int Get_Number() {
    Skip_Space();
    if (!Is_Digit(Nextc()))
      Fatal_Error();
    int64_t value = 0;
    while (Is_Digit(Nextc())) {
      value = value * 10 + (Nextc() - '0');
      if (value > std::numeric_limits<Int>::max())
        Fatal_Error();
      ++P;
    }
    return static_cast<Int>(value);
  }

  // A name ends before a blank, a control character and ( ) , < = > { }; a bracket ends it
  // unless it belongs to a bracketed wide character (["...], "]); a quoted operator symbol
  // runs to its second quotation mark.
  Name_Id Get_Name() {
    Skip_Space();
    if (At_Eol()) {
      Fatal_Error_Ignore();
      return Types::Error_Name;
    }
    // The name is a slice of the text: entered from there, never copied first.
    const Int start = P;
    if (Nextc() == '"') {
      ++P;
      while (!At_Eol())
        if (Getc() == '"')
          break;
    } else {
      for (;;) {
        unsigned char c = Nextc();
        if (c <= ' ' || c == '(' || c == ')' || c == ',' || c == '<' || c == '=' || c == '>' ||
            c == '{' || c == '}')
          break;
        if (c == '[' && T[P + 1] != '"')
          break;
        if (c == ']' && (P == 0 || T[P - 1] != '"'))
          break;
        ++P;
      }
    }
    if (P == start) {
      Fatal_Error_Ignore();
      return Types::Error_Name;
    }
    return Namet::Lookup_Or_Enter_Name_From_String(Slice(start));
  }

  Name_Id Enter_File_Name(std::string& name) {
    if (name.empty()) {
      Fatal_Error_Ignore();
      return Types::Error_Name;
    }
    if (!Osint::File_Names_Case_Sensitive())
      Osint::Fold_File_Name_Case(name);
    return Namet::Lookup_Or_Enter_Name_From_String(name);
  }

  // Up to a blank or a control character; on D lines also a quoted name, where two
  // quotation marks stand for one.
  File_Name_Type Get_File_Name(bool may_be_quoted = false) {
    Skip_Space();
    if (At_Eol()) {
      Fatal_Error_Ignore();
      return Types::Error_Name;
    }
    std::string name;
    if (may_be_quoted && Nextc() == '"') {
      ++P;
      for (;;) {
        if (At_End()) {
          Fatal_Error_Ignore();
          break;
        }
        unsigned char c = Getc();
        if (c == '"') {
          if (Nextc() != '"')
            break;
          ++P;
        }
        name += static_cast<char>(c);
      }
    } else {
      const Int start = P;
      while (Nextc() > ' ')
        ++P;
      if (Osint::File_Names_Case_Sensitive()) {
        if (P == start) {
          Fatal_Error_Ignore();
          return Types::Error_Name;
        }
        return Namet::Lookup_Or_Enter_Name_From_String(Slice(start));
      }
      name = Slice(start);
    }
    return Enter_File_Name(name);
  }

  // The rest of the line up to its line end, blanks included.
  std::string Rest_Of_Line() {
    std::string text;
    while (!At_Eol())
      text += static_cast<char>(Getc());
    return text;
  }

  void Skip_Eol() {
    Skip_Space();
    if (!At_Eol()) {
      Fatal_Error_Ignore();
      while (!At_Eol())
        ++P;
    }
    while (Nextc() < ' ' && !At_End()) {
      if (Nextc() == '\n')
        ++Line_Num;
      ++P;
    }
  }

  void Skip_Line() {
    while (!At_Eol())
      ++P;
    Skip_Eol();
  }

  void Skip_Unknown_Lines() {
    while (!Is_Key_Letter(C)) {
      if (C == EOF_Char)
        return;
      if (!Tolerate)
        Fatal_Error();
      Skip_Line();
      C = Getc();
    }
  }

  // After every line: the next key, unknown lines skipped.
  void Next_Key() {
    C = Getc();
    Skip_Unknown_Lines();
  }

  // The lines of one kind at this place (KEY, or for W also Y and Z; one line at most when
  // not REPEATED): each is read, or skipped when its key is skipped, then the next key taken.
  template <typename Read> void Lines(unsigned char key, Read read, bool repeated = true) {
    auto matches = [&] { return C == key || (key == 'W' && (C == 'Y' || C == 'Z')); };
    while (matches()) {
      if (Ignored(key))
        Skip_Line();
      else
        read();
      Next_Key();
      if (!repeated)
        break;
    }
  }

  // A required line (P, R): when C is not KEY, a format error unless tolerating, then
  // lines are skipped up to one with that key; the end of the text first is a format error.
  void Find_Required(unsigned char key) {
    if (C == key)
      return;
    Fatal_Error_Ignore();
    while (C != key) {
      if (C == EOF_Char)
        Fatal_Error();
      Skip_Line();
      Next_Key();
    }
  }

  // --- Lines

  void Scan_V_Line();
  void Scan_M_Line();
  void Scan_A_Line();
  void Scan_P_Line();
  bool Set_P_Parameter(unsigned char c1, unsigned char c2, bool& ns_found);
  void Scan_Restrictions();
  bool Scan_Positional_Restrictions(Restrictions_Info& r);
  bool Scan_Named_Restrictions(Restrictions_Info& r);
  void Scan_Unit(Arg_Id first_arg);
  void Scan_U_Line(Unit_Id u, Arg_Id first_arg);
  void Scan_With_Line();
  void Scan_L_Lines(Unit_Id u);
  void Scan_N_Line(Unit_Id u);
  void Scan_E_Line();
  void Scan_D_Line();
  void Scan_G_Line();
  IS_Id Scan_Signature();
  void Duplicate_Unit(Unit_Id old_u, Unit_Id new_u);

  ALI_Record& A() { return ALIs[Id]; }
};

void Reader::Fatal_Error() {
  if (Raise_On_Error)
    Ada::Exceptions::Raise_Exception(Bad_ALI_Format);

  Output::Use_Standard_Error();
  Output::Write_String("fatal error: file ");
  Namet::Write_Name(F);
  Output::Write_String(" is incorrectly formatted");
  Output::Write_End_Of_Line();
  Output::Write_String("make sure you are using consistent versions of kob/volebind");
  Output::Write_End_Of_Line();

  // The line that holds P, its tabs expanded to multiples of 8, then a marker under P.
  Int start = P;
  while (start > 0 && T[start - 1] != '\n' && T[start - 1] != '\r')
    --start;
  Output::Write_Integer(Line_Num);
  Output::Write_String(". ");
  if (Line_Num < 100)
    Output::Write_Character(' ');
  if (Line_Num < 10)
    Output::Write_Character(' ');
  Int col = 0;
  for (Int i = start; i < Last && T[i] != '\n' && T[i] != '\r'; ++i) {
    if (T[i] == '\t') {
      do {
        Output::Write_Character(' ');
        ++col;
      } while (col % 8 != 0);
    } else {
      Output::Write_Character(static_cast<char>(T[i]));
      ++col;
    }
  }
  Output::Write_End_Of_Line();
  Output::Write_String("     ");
  col = 0;
  for (Int i = start; i < P; ++i) {
    if (T[i] == '\t') {
      do {
        Output::Write_Character(' ');
        ++col;
      } while (col % 8 != 0);
    } else {
      Output::Write_Character(' ');
      ++col;
    }
  }
  Output::Write_Character('|');
  Output::Write_End_Of_Line();
  Osint::Exit_With_Code(Osint::E_Fatal);
}

void Reader::Scan_V_Line() {
  if (C != 'V')
    Fatal_Error();
  if (Ignored('V')) {
    Skip_Line();
    return;
  }
  Next_Field();
  Checkc('"');
  Int n = 0;
  bool closed = false;
  while (n < Version_Text_Max && !At_End()) {
    unsigned char c = Getc();
    if (c == '"') {
      closed = true;
      break;
    }
    A().Version_Text[n++] = static_cast<char>(c);
  }
  // A text of 256 characters or more keeps its first 256; the rest of it up to the closing
  // quotation mark on the same line is passed over.
  if (!closed) {
    while (!At_Eol() && Nextc() != '"')
      ++P;
    if (Nextc() == '"')
      ++P;
  }
  A().Version_Length = n;
  Skip_Eol();
}

void Reader::Scan_M_Line() {
  Next_Field();
  unsigned char kind = Getc();
  if (kind == 'P')
    A().Main_Program = Proc;
  else if (kind == 'F')
    A().Main_Program = Func;
  else
    Fatal_Error();
  Skip_Space();
  if (!At_Eol()) {
    if (Nextc() < 'A')
      A().Main_Priority = Get_Number();
    Skip_Space();
    if (Nextc() == 'T') {
      ++P;
      Checkc('=');
      A().Time_Slice_Value = Get_Number();
    }
    Skip_Space();
    if (Nextc() == 'C') {
      ++P;
      Checkc('=');
      A().Main_CPU = Get_Number();
    }
    Skip_Space();
    Checkc('W');
    Checkc('=');
    A().WC_Encoding = static_cast<char>(Getc());
  }
  Skip_Eol();
}

void Reader::Scan_A_Line() {
  Checkc(' ');
  std::string text = Rest_Of_Line();
  if (text.size() >= 13 && text.compare(0, 13, "-fstack-check") == 0 && text != "-fstack-check=no")
    Stack_Check_Switch_Seen = true;
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr)
    Ada::Exceptions::Raise_Exception(Standard::Storage_Error);
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  Args.Append({copy, static_cast<Int>(text.size())});
  Skip_Eol();
}

namespace {

// P-line parameters that set a flag of the file's row and, for most, a partition setting.
struct P_Flag {
  char C1, C2;
  bool ALI_Record::*Flag; // or null
  bool* Setting;          // or null
};
constexpr P_Flag P_Flags[] = {
    {'C', 'E', &ALI_Record::Compile_Errors, nullptr},
    {'D', 'B', nullptr, &Opt::Detect_Blocking},
    {'F', 'X', nullptr, nullptr},
    {'G', 'P', &ALI_Record::Voleprove_Mode, &Voleprove_Mode_Specified},
    {'I', 'D', &ALI_Record::Interrupts_Default_To_System, &Interrupts_Default_To_System_Specified},
    {'N', 'C', &ALI_Record::No_Component_Reordering, &No_Component_Reordering_Specified},
    {'N', 'O', &ALI_Record::No_Object, &No_Object_Specified},
    {'N', 'R', nullptr, &Opt::No_Run_Time_Mode},
    {'N', 'S', &ALI_Record::Normalize_Scalars, &Normalize_Scalars_Specified},
    {'S', 'L', &ALI_Record::SAL_Interface, nullptr},
    {'U', 'A', nullptr, &Unreserve_All_Interrupts_Specified},
    {'U', 'X', &ALI_Record::Unit_Exception_Table, nullptr},
    {'Z', 'X', &ALI_Record::Zero_Cost_Exceptions, &Exception_Mechanism_Specified},
};

// The policies: a letter after E, L, Q or T, kept in the row and as the partition's.
struct P_Policy {
  char C1;
  char ALI_Record::*Field;
  char* Setting;
};
constexpr P_Policy P_Policies[] = {
    {'E', &ALI_Record::Partition_Elaboration_Policy, &Partition_Elaboration_Policy_Specified},
    {'L', &ALI_Record::Locking_Policy, &Locking_Policy_Specified},
    {'Q', &ALI_Record::Queuing_Policy, &Queuing_Policy_Specified},
    {'T', &ALI_Record::Task_Dispatching_Policy, &Task_Dispatching_Policy_Specified},
};

} // namespace

// One parameter; false for an unknown code.
bool Reader::Set_P_Parameter(unsigned char c1, unsigned char c2, bool& ns_found) {
  for (const P_Policy& policy : P_Policies)
    if (policy.C1 == c1) {
      A().*policy.Field = *policy.Setting = static_cast<char>(c2);
      return true;
    }
  for (const P_Flag& flag : P_Flags)
    if (flag.C1 == c1 && flag.C2 == c2) {
      if (flag.Flag)
        A().*flag.Flag = true;
      if (flag.Setting)
        *flag.Setting = true;
      if (c1 == 'N' && c2 == 'R')
        Opt::Configurable_Run_Time_Mode = true;
      ns_found = ns_found || (c1 == 'N' && c2 == 'S');
      return true;
    }
  if (c1 == 'O' && (c2 == 'H' || c2 == 'L')) {
    A().Default_SSO = static_cast<char>(c2);
    Default_SSO_Specified = true;
    return true;
  }
  if (c1 == 'S' && c2 == 'S') {
    if (!Sec_Stack_Exempt(Namet::Name_As_String(F)))
      Opt::Sec_Stack_Used = true;
    return true;
  }
  return false;
}

void Reader::Scan_P_Line() {
  bool ns_found = false;
  for (;;) {
    Skip_Space();
    if (At_Eol())
      break;
    unsigned char c1 = Getc();
    // The second character of the code (a policy letter after E, L, Q and T); a line end is
    // left for the end of the line.
    unsigned char c2 = At_Eol() ? ' ' : Getc();
    if (!Set_P_Parameter(c1, c2, ns_found))
      Fatal_Error_Ignore();
  }
  if (!ns_found)
    No_Normalize_Scalars_Specified = true;
  Skip_Eol();
}

namespace {

// A limit: the file's value, and in the cumulative state the smallest limit of any file.
void Merge_Limit(Restrictions_Info& file, int r, Int n) {
  file.Set[r] = true;
  file.Value[r] = n;
  Restrictions_Info& cum = Cumulative_Restrictions;
  if (!cum.Set[r]) {
    cum.Set[r] = true;
    cum.Value[r] = n;
  } else if (n < cum.Value[r]) {
    cum.Value[r] = n;
  }
}

// A violation count: the largest for the maximum-checked restrictions, else a sum that
// saturates the limit and marks the count unknown when it leaves 32 bits.
void Merge_Count(Restrictions_Info& file, int r, Int m) {
  file.Violated[r] = true;
  file.Count[r] = m;
  Restrictions_Info& cum = Cumulative_Restrictions;
  cum.Violated[r] = true;
  if (Restrict::Is_Max_Checked_Restriction(r)) {
    if (m > cum.Count[r])
      cum.Count[r] = m;
  } else {
    int64_t sum = static_cast<int64_t>(cum.Count[r]) + m;
    if (sum > std::numeric_limits<Int>::max()) {
      cum.Value[r] = std::numeric_limits<Int>::max();
      cum.Unknown[r] = true;
    } else {
      cum.Count[r] = static_cast<Int>(sum);
    }
  }
}

} // namespace

// The positional form: 90 letters, then ten groups. False for a bad restrictions line.
bool Reader::Scan_Positional_Restrictions(Restrictions_Info& r) {
  Next_Field();
  for (int k = Restrict::First_Boolean_Restriction; k <= Restrict::Last_Boolean_Restriction; ++k) {
    unsigned char c = Getc();
    if (c == 'r') {
      r.Set[k] = Cumulative_Restrictions.Set[k] = true;
    } else if (c == 'v') {
      r.Violated[k] = Cumulative_Restrictions.Violated[k] = true;
    } else if (c != 'n') {
      return false;
    }
  }
  for (int k = Restrict::First_Parameter_Restriction; k <= Restrict::Last_Parameter_Restriction;
       ++k) {
    unsigned char c = Getc();
    if (c == 'r') {
      if (!Is_Digit(Nextc()))
        return false;
      Merge_Limit(r, k, Get_Number());
    } else if (c != 'n') {
      return false;
    }
    c = Getc();
    if (c == 'v') {
      if (!Is_Digit(Nextc()))
        return false;
      Merge_Count(r, k, Get_Number());
      if (Nextc() == '+') {
        ++P;
        r.Unknown[k] = Cumulative_Restrictions.Unknown[k] = true;
      }
    } else if (c != 'n') {
      return false;
    }
  }
  Skip_Space();
  if (!At_Eol())
    return false;
  Skip_Eol();
  Next_Key();
  return true;
}

// The RN line, then RR and RV lines naming restrictions. False for a bad restrictions line.
bool Reader::Scan_Named_Restrictions(Restrictions_Info& r) {
  Skip_Line();
  Next_Key();
  while (C == 'R' && Nextc() != ' ') {
    unsigned char kind = Getc();
    if (kind != 'R' && kind != 'V')
      return false;
    Checkc(' ');
    std::string name;
    while (!At_Eol() && Nextc() != '=')
      name += static_cast<char>(Getc());
    Restriction_Kind k = Restrict::Restriction_Of_Image(name);
    if (k == Restrict::Not_A_Restriction_Id) {
      Skip_Line();
      Next_Key();
      continue;
    }
    if (Restrict::Is_Boolean_Restriction(k)) {
      if (!At_Eol())
        return false;
      if (kind == 'R')
        r.Set[k] = Cumulative_Restrictions.Set[k] = true;
      else
        r.Violated[k] = Cumulative_Restrictions.Violated[k] = true;
    } else {
      if (Nextc() != '=')
        return false;
      ++P;
      if (!Is_Digit(Nextc()))
        return false;
      Int n = Get_Number();
      if (kind == 'R') {
        Merge_Limit(r, k, n);
      } else {
        Merge_Count(r, k, n);
        if (Nextc() == '+') {
          ++P;
          r.Unknown[k] = Cumulative_Restrictions.Unknown[k] = true;
        }
      }
      if (!At_Eol())
        return false;
    }
    Skip_Eol();
    Next_Key();
  }
  return true;
}

void Reader::Scan_Restrictions() {
  Restrictions_Info saved = Cumulative_Restrictions;
  Restrictions_Info& r = A().Restrictions;
  bool good = Nextc() == 'N' ? Scan_Named_Restrictions(r) : Scan_Positional_Restrictions(r);
  if (good)
    return;
  Fatal_Error_Ignore();
  // Tolerating: this file's restrictions are dropped, with every R line that follows.
  Cumulative_Restrictions = saved;
  A().Restrictions = No_Restrictions;
  Skip_Line();
  Next_Key();
  while (C == 'R') {
    Skip_Line();
    Next_Key();
  }
}

void Reader::Duplicate_Unit(Unit_Id old_u, Unit_Id new_u) {
  Output::Use_Standard_Error();
  Output::Write_String("error: duplicate unit name: ");
  Output::Write_End_Of_Line();
  for (Unit_Id u : {new_u, old_u}) {
    Output::Write_String("error: unit \"");
    Butil::Write_Unit_Name(Unit[u].Unit_Name);
    Output::Write_String("\" found in file \"");
    Write_File_Name(Unit[u].Source_File);
    Output::Write_Character('"');
    Output::Write_End_Of_Line();
  }
  Osint::Exit_With_Code(Osint::E_Fatal);
}

namespace {

// U-line attributes that set a flag of the unit's row and, for two, a process-wide value.
struct U_Flag {
  char C1, C2;
  bool Unit_Record::*Flag;
  bool* Setting; // or null
};
constexpr U_Flag U_Flags[] = {
    {'B', 'D', &Unit_Record::Elaborate_Body_Desirable, nullptr},
    {'B', 'N', &Unit_Record::Body_Needed_For_SAL, nullptr},
    {'D', 'E', &Unit_Record::Dynamic_Elab, &Dynamic_Elaboration_Checks_Specified},
    {'E', 'B', &Unit_Record::Elaborate_Body, nullptr},
    {'E', 'E', &Unit_Record::Elab_Entity_Set, nullptr},
    {'G', 'E', &Unit_Record::Is_Generic, nullptr},
    {'I', 'S', &Unit_Record::Init_Scalars, &Initialize_Scalars_Used},
    {'N', 'E', &Unit_Record::No_Elab_Code, nullptr},
    {'P', 'F', &Unit_Record::Has_Finalizer, nullptr},
    {'P', 'R', &Unit_Record::Preelaborable, nullptr},
    {'P', 'U', &Unit_Record::Pure, nullptr},
    {'R', 'A', &Unit_Record::Has_RACW, nullptr},
    {'R', 'C', &Unit_Record::RCI, nullptr},
    {'R', 'T', &Unit_Record::Remote_Types, nullptr},
    {'S', 'E', &Unit_Record::Serious_Errors, nullptr},
    {'S', 'P', &Unit_Record::Shared_Passive, nullptr},
};

// One attribute; false for an unknown pair.
bool Set_Unit_Attribute(Unit_Record& ur, unsigned char c1, unsigned char c2) {
  for (const U_Flag& flag : U_Flags)
    if (flag.C1 == c1 && flag.C2 == c2) {
      ur.*flag.Flag = true;
      if (flag.Setting)
        *flag.Setting = true;
      return true;
    }
  switch (c1) {
  case 'I':
    if (c2 != 'L' && c2 != 'U')
      return false;
    ur.Identifier_Casing = c2 == 'L' ? Casing::All_Lower_Case : Casing::All_Upper_Case;
    return true;
  case 'K':
    if (c2 != 'M' && c2 != 'U')
      return false;
    ur.Keyword_Casing = c2 == 'M' ? Casing::Mixed_Case : Casing::All_Upper_Case;
    return true;
  case 'O':
    if (c2 != 'L' && c2 != 'O' && c2 != 'S' && c2 != 'T')
      return false;
    ur.Optimize_Alignment = static_cast<char>(c2);
    return true;
  case 'P':
  case 'S':
    if ((c1 == 'P' && c2 != 'K') || (c1 == 'S' && c2 != 'U'))
      return false;
    ur.Unit_Kind = c1 == 'P' ? 'p' : 's';
    return true;
  default:
    return false;
  }
}

} // namespace

void Reader::Scan_U_Line(Unit_Id u, Arg_Id first_arg) {
  // The row is complete before anything is read, so that a format error raised from this
  // line leaves a defined row in the table.
  Unit_Record rec{};
  rec.Owning_ALI = Id;
  rec.Unit_Name = No_Name;
  rec.Source_File = No_Name;
  rec.First_With = Withs.Last() + 1;
  rec.Last_With = Withs.Last();
  rec.First_Arg = first_arg;
  rec.Last_Arg = Args.Last();
  rec.First_Invocation_Construct = Invocation_Constructs.Last() + 1;
  rec.Last_Invocation_Construct = No_IC_Id;
  rec.First_Invocation_Relation = Invocation_Relation.Last() + 1;
  rec.Last_Invocation_Relation = No_IR_Id;
  rec.Unit_Type = Is_Spec_Only;
  rec.Unit_Kind = ' ';
  std::memcpy(rec.Version, "00000000", 8);
  rec.Identifier_Casing = Casing::Mixed_Case;
  rec.Keyword_Casing = Casing::All_Lower_Case;
  rec.SAL_Interface = A().SAL_Interface;
  rec.Directly_Scanned = Directly_Scanned;
  rec.Optimize_Alignment = 'O';
  Unit[u] = rec;

  Next_Field();
  Unit_Name_Type name = Get_Name();
  File_Name_Type source = Get_File_Name();
  Unit[u].Unit_Name = name;
  Unit[u].Source_File = source;
  // A missing name (tolerated) is no name of the table: nothing is recorded under it.
  const bool valid = Namet::Is_Valid_Name(name);
  if (valid) {
    Namet::Load_Name_Into_Buffer(name);
    Unit[u].Predefined = Butil::Is_Predefined_Unit();
    Unit[u].Internal = Butil::Is_Internal_Unit();
  }

  if (Debug::Debug_Flag_U) {
    Output::Write_String(" ----> reading unit ");
    Output::Write_Integer(u);
    Output::Write_String("  ");
    if (valid)
      Butil::Write_Unit_Name(name);
    else
      Output::Write_String("<error>");
    Output::Write_String(" from file ");
    Write_File_Name(source);
    Output::Write_End_Of_Line();
  }

  if (valid) {
    // The int info leads to the unit row read last under this name; in a malformed file the
    // same name may also be a file's, whose int info is an ALI row: that is no earlier unit.
    Unit_Id old_u = Namet::Get_Int_Info(name);
    // The same unit twice in one file would be elaborated twice: the file is malformed, in
    // tolerant mode too. (The same file read again makes new rows and is no repetition.)
    if (old_u >= A().First_Unit && old_u < u && Unit[old_u].Unit_Name == name)
      Fatal_Error();
    if (old_u > 0 && old_u < u && Unit[old_u].Unit_Name == name &&
        Unit[old_u].Source_File != source && !Raise_On_Error)
      Duplicate_Unit(old_u, u);
    Namet::Set_Int_Info(name, u);
  }

  Skip_Space();
  while (!At_Eol()) {
    unsigned char c1 = Getc();
    if (Lower_Hex_Value(c1) >= 0) {
      Unit[u].Version[0] = static_cast<char>(c1);
      for (int i = 1; i < 8; ++i)
        Unit[u].Version[i] = static_cast<char>(Getc());
    } else {
      unsigned char c2 = At_Eol() ? ' ' : Getc();
      bool ok = Set_Unit_Attribute(Unit[u], c1, c2);
      if (!ok)
        Fatal_Error_Ignore();
      Check_End_Of_Field();
    }
    Skip_Space();
  }
  Skip_Eol();
}

void Reader::Scan_With_Line() {
  Next_Field();
  With_Record w{};
  w.Source_File = No_Name;
  w.ALI_File = No_Name;
  w.Implicit_With = C == 'Z';
  w.Limited_With = C == 'Y';
  w.Unit_Name = Get_Name();
  Skip_Space();
  if (!At_Eol()) {
    w.Source_File = Get_File_Name();
    w.ALI_File = Get_File_Name();
    for (;;) {
      Skip_Space();
      if (At_Eol())
        break;
      unsigned char c = Getc();
      if (c == 'E' && Nextc() <= ' ') {
        w.Elaborate = true;
      } else if (c == 'E' && Nextc() == 'A') {
        ++P;
        w.Elaborate_All = true;
      } else if (c == 'E' && Nextc() == 'D') {
        ++P;
        w.Elab_Desirable = true;
      } else if (c == 'A' && Nextc() == 'D') {
        ++P;
        w.Elab_All_Desirable = true;
      } else {
        Fatal_Error();
      }
      if (Nextc() > ' ')
        Fatal_Error();
    }
  }
  Withs.Append(w);
  Skip_Eol();
}

void Reader::Scan_L_Lines(Unit_Id u) {
  std::string options;
  Lines('L', [&] {
    Next_Field();
    Checkc('"');
    for (;;) {
      unsigned char c = Getc();
      if (c == '"') {
        if (Nextc() != '"')
          break;
        ++P;
        options += '"';
      } else if (c == '{') {
        int hi = Upper_Hex_Value(Nextc());
        int lo = hi >= 0 ? Upper_Hex_Value(T[P + 1]) : -1;
        if (lo >= 0 && T[P + 2] == '}') {
          P += 3;
          options += static_cast<char>(hi * 16 + lo);
        } else {
          Fatal_Error_Ignore(); // the brace is dropped
        }
      } else if (c == EOF_Char) {
        Fatal_Error_Ignore();
        break;
      } else if (c >= ' ' && c <= '~') {
        options += static_cast<char>(c);
      } else {
        Fatal_Error_Ignore(); // dropped; reading goes on across line ends
      }
    }
    options += '\0';
    Skip_Eol();
  });
  if (!options.empty()) {
    std::string file = Namet::Name_As_String(F);
    Linker_Options.Append(
        {Namet::Enter_New_Name_From_String(options), u, Is_Internal_File_Name(file)});
  }
}

void Reader::Scan_N_Line(Unit_Id u) {
  Checkc(' ');
  Note_Record n{};
  n.Note_Kind = static_cast<char>(Getc());
  n.Source_Line = Get_Number();
  Checkc(':');
  n.Source_Column = Get_Number();
  n.Source_File = Unit[u].Source_File;
  n.Argument_Text = No_Name;
  if (Nextc() == ':') {
    ++P;
    n.Source_File = Get_File_Name();
  }
  if (Is_Blank(Nextc())) {
    ++P;
    std::string text = Rest_Of_Line();
    if (!text.empty())
      n.Argument_Text = Namet::Lookup_Or_Enter_Name_From_String(text);
  }
  Notes.Append(n);
  Skip_Eol();
}

void Reader::Scan_Unit(Arg_Id first_arg) {
  Unit.Increment_Last();
  Unit_Id u = Unit.Last();
  if (A().First_Unit == No_Unit_Id)
    A().First_Unit = u;
  Scan_U_Line(u, first_arg);
  Next_Key();

  Lines('W', [&] { Scan_With_Line(); });
  Unit[u].Last_With = Withs.Last();
  Unit[u].Last_Arg = Args.Last();

  Lines(
      'T',
      [&] {
        Checkc(' ');
        Unit[u].Primary_Stack_Count = Get_Number();
        Unit[u].Secondary_Stack_Count = Get_Number();
        Skip_Eol();
      },
      false);

  Scan_L_Lines(u);

  Lines('N', [&] { Scan_N_Line(u); });
}

void Reader::Scan_E_Line() {
  Next_Field();
  std::string text;
  while (Nextc() > ' ')
    text += static_cast<char>(Getc());
  if (!Is_Blank(Nextc()) && !At_Eol())
    Fatal_Error(); // a control character inside the field
  Referenced_Versions.Set(text, true);
  Skip_Eol();
}

void Reader::Scan_D_Line() {
  Next_Field();
  Sdep_Record d{};
  d.Source_File = Get_File_Name(true);
  d.Subunit_Name = No_Name;
  d.Unit_Name = No_Name;
  d.Start_Line = 1;
  d.Reference_File = d.Source_File;

  Skip_Space();
  std::memset(d.Time_Stamp.data(), '0', d.Time_Stamp.size());
  if (At_Eol()) {
    Fatal_Error_Ignore(); // tolerated: fourteen zeros
  } else if (Nextc() == '7' || Nextc() == '8' || Nextc() == '9') {
    d.Time_Stamp[0] = '1';
    d.Time_Stamp[1] = '9';
    for (int i = 2; i < 14; ++i)
      d.Time_Stamp[i] = static_cast<char>(Getc());
  } else {
    for (int i = 0; i < 14; ++i)
      d.Time_Stamp[i] = static_cast<char>(Getc());
  }
  Types::Time_Stamp zeros;
  zeros.fill('0');
  d.Dummy_Time_Stamp = Types::Time_Stamps_Equal(d.Time_Stamp, zeros);

  Skip_Space();
  Types::Word sum = 0;
  for (int i = 0; i < 8; ++i) {
    int v = Lower_Hex_Value(Nextc());
    if (v < 0)
      Fatal_Error();
    sum = sum * 16 + static_cast<Types::Word>(v);
    ++P;
  }
  if (!Is_Blank(Nextc()) && !At_Eol())
    Fatal_Error();
  d.Checksum = sum;

  Skip_Space();
  if (!At_Eol() && !Is_Digit(Nextc())) {
    std::string field;
    while (Nextc() > ' ')
      field += static_cast<char>(Getc());
    Name_Id n = Namet::Lookup_Or_Enter_Name_From_String(field);
    if (field.size() > 2 && field[field.size() - 2] == '%')
      d.Unit_Name = n;
    else
      d.Subunit_Name = n;
    Skip_Space();
  }
  if (!At_Eol() && Is_Digit(Nextc())) {
    d.Start_Line = Get_Number();
    Checkc(':');
    std::string ref;
    while (Nextc() > ' ')
      ref += static_cast<char>(Getc());
    d.Reference_File = Namet::Enter_New_Name_From_String(ref);
  }
  Sdep.Append(d);
  Skip_Eol();
}

IS_Id Reader::Scan_Signature() {
  const Int start = P;
  if (!Tolerate)
    if (const IS_Id known = Known_Signature(); Present(known))
      return known;
  Checkc('[');
  Name_Id name = Get_Name();
  Next_Field();
  Name_Id scope = Get_Name();
  Next_Field();
  Int line = Get_Number();
  Next_Field();
  Int column = Get_Number();
  Next_Field();
  Name_Id locations = Get_Name();
  if (locations == Name_None)
    locations = No_Name;
  Checkc(']');
  const IS_Id id = Invocation_Signature_Of(column, line, locations, name, scope);
  if (!Tolerate)
    Remember_Signature(start, id);
  return id;
}

void Reader::Scan_G_Line() {
  Next_Field();
  Invocation_Graph_Line_Kind line_kind;
  if (!Code_To_Invocation_Graph_Line_Kind(static_cast<char>(Getc()), line_kind))
    Fatal_Error();
  Next_Field();
  switch (line_kind) {
  case Invocation_Construct_Line: {
    Invocation_Construct_Kind kind;
    Declaration_Placement_Kind spec, body;
    if (!Code_To_Invocation_Construct_Kind(static_cast<char>(Getc()), kind))
      Fatal_Error();
    Next_Field();
    if (!Code_To_Declaration_Placement_Kind(static_cast<char>(Getc()), spec))
      Fatal_Error();
    Next_Field();
    if (!Code_To_Declaration_Placement_Kind(static_cast<char>(Getc()), body))
      Fatal_Error();
    Next_Field();
    IS_Id signature = Scan_Signature();
    Add_Invocation_Construct(body, kind, signature, spec, true);
    break;
  }
  case Invocation_Relation_Line: {
    Invocation_Kind kind;
    if (!Code_To_Invocation_Kind(static_cast<char>(Getc()), kind) || kind == No_Invocation)
      Fatal_Error();
    Next_Field();
    Name_Id extra = Get_Name();
    if (extra == Name_None)
      extra = No_Name;
    Next_Field();
    IS_Id invoker = Scan_Signature();
    Next_Field();
    IS_Id target = Scan_Signature();
    Add_Invocation_Relation(extra, invoker, kind, target, true);
    break;
  }
  case Invocation_Graph_Attributes_Line: {
    Invocation_Graph_Encoding_Kind encoding;
    if (!Code_To_Invocation_Graph_Encoding_Kind(static_cast<char>(Getc()), encoding))
      Fatal_Error();
    Set_Invocation_Graph_Encoding(encoding, true);
    break;
  }
  }
  Skip_Eol();
}

ALI_Id Reader::Scan() {
  First_Sdep_Entry = Sdep.Last() + 1;
  Name_None = Namet::Lookup_Or_Enter_Name_From_String("none");

  ALIs.Increment_Last();
  Id = ALIs.Last();
  Namet::Set_Int_Info(F, Id);
  ALI_Record rec{};
  rec.ALI_File_Name = F;
  rec.Object_Full_Name = Osint::Current_Full_Object_Name();
  rec.Source_File = No_Name;
  std::memset(rec.Version_Text, ' ', sizeof rec.Version_Text);
  rec.Main_Program = None;
  rec.Main_Priority = -1;
  rec.Main_CPU = -1;
  rec.Time_Slice_Value = -1;
  rec.WC_Encoding = 'b';
  rec.Locking_Policy = ' ';
  rec.Partition_Elaboration_Policy = ' ';
  rec.Queuing_Policy = ' ';
  rec.Task_Dispatching_Policy = ' ';
  rec.Default_SSO = ' ';
  rec.First_CUDA_Kernel = Cuda_Kernels.Last() + 1;
  rec.Last_CUDA_Kernel = Cuda_Kernels.Last();
  rec.First_Interrupt_State = Interrupt_States.Last() + 1;
  rec.Last_Interrupt_State = Interrupt_States.Last();
  rec.First_Specific_Dispatching = Priority_Specific_Dispatching.Last() + 1;
  rec.Last_Specific_Dispatching = Priority_Specific_Dispatching.Last();
  rec.Invocation_Graph_Encoding = No_Encoding;
  ALIs[Id] = rec;

  // Line ends before the first key are passed over like those between lines.
  while (Nextc() < ' ' && !At_End()) {
    if (Nextc() == '\n')
      ++Line_Num;
    ++P;
  }
  Next_Key();

  Scan_V_Line();
  Next_Key();

  Lines(
      'M', [&] { Scan_M_Line(); }, false);

  // Every unit's argument range starts at the file's first A line.
  Arg_Id first_arg = Args.Last() + 1;
  Lines('A', [&] { Scan_A_Line(); });
  Lines('K', [&] {
    Cuda_Kernels.Append(Get_Name());
    A().Last_CUDA_Kernel = Cuda_Kernels.Last();
    Skip_Eol();
  });

  Find_Required('P');
  Lines(
      'P', [&] { Scan_P_Line(); }, false);

  Find_Required('R');
  if (!Ignored('R'))
    Scan_Restrictions(); // leaves C on the key after the restrictions lines
  Lines('R', [&] {
    Checkc(' ');
    No_Deps.Append({Id, Get_Name()});
    Skip_Eol();
  });

  Lines('I', [&] {
    Interrupt_State_Record s{};
    s.Interrupt_Number = Get_Number();
    Skip_Space();
    s.State = static_cast<char>(Getc());
    s.Pragma_Line = Get_Number();
    Interrupt_States.Append(s);
    A().Last_Interrupt_State = Interrupt_States.Last();
    Skip_Eol();
  });

  Lines('S', [&] {
    Next_Field();
    Specific_Dispatching_Record s{};
    s.Dispatching_Policy = static_cast<char>(Getc());
    s.First_Priority = Get_Number();
    s.Last_Priority = Get_Number();
    s.Pragma_Line = Get_Number();
    Priority_Specific_Dispatching.Append(s);
    A().Last_Specific_Dispatching = Priority_Specific_Dispatching.Last();
    Skip_Eol();
  });

  while (C == 'U')
    Scan_Unit(first_arg);

  // Without a U line the file has no units (an empty range) and no source file.
  if (A().First_Unit == No_Unit_Id) {
    A().Last_Unit = -1;
  } else {
    A().Last_Unit = Unit.Last();
    A().Source_File = Unit[A().First_Unit].Source_File;
    Unit_Id first = A().First_Unit;
    if (A().Last_Unit > first) {
      Unit[first].Unit_Type = Is_Body;
      for (Unit_Id u = first + 1; u <= A().Last_Unit; ++u)
        Unit[u].Unit_Type = Is_Spec;
    } else {
      Name_Id name = Unit[first].Unit_Name;
      bool body = Namet::Is_Valid_Name(name) && Namet::Name_As_String(name).back() == 'b';
      Unit[first].Unit_Type = body ? Is_Body_Only : Is_Spec_Only;
    }
  }

  Lines('E', [&] { Scan_E_Line(); });

  A().First_Sdep = Sdep.Last() + 1;
  Lines('D', [&] { Scan_D_Line(); });
  A().Last_Sdep = Sdep.Last();

  Lines('G', [&] {
    if (A().First_Unit != No_Unit_Id) {
      Scan_G_Line();
      return;
    }
    // The invocation lines update this file's last unit: without one they would change a
    // row of another file.
    Fatal_Error_Ignore();
    Skip_Line();
  });

  if (C == EOF_Char)
    return Id;
  Skip_Unknown_Lines();
  if (C == 'X' || C == EOF_Char)
    return Id;
  Fatal_Error();
}

} // namespace

ALI_Id Scan_ALI(File_Name_Type file_name, std::string_view text, bool raise_on_error,
                std::string_view skipped_keys, bool tolerate_errors, bool directly_scanned) {
  Ada::Assertions::Assert(!text.empty() && text.back() == Osint::EOF_Character, "ali:1040");
  Reader reader(file_name, text, raise_on_error, skipped_keys, tolerate_errors, directly_scanned);
  return reader.Scan();
}

ALI_Id Scan_ALI(File_Name_Type file_name, const Osint::Text_Buffer& text, bool raise_on_error,
                std::string_view skipped_keys, bool tolerate_errors, bool directly_scanned) {
  Ada::Assertions::Assert(static_cast<bool>(text), "ali:1041");
  std::string_view view(text.Chars.get(), static_cast<std::size_t>(text.Hi - text.Lo + 1));
  return Scan_ALI(file_name, view, raise_on_error, skipped_keys, tolerate_errors, directly_scanned);
}

ALI_Id Scan_ALI_Or_None(File_Name_Type file_name, const Osint::Text_Buffer& text,
                        std::string_view skipped_keys, bool tolerate_errors) {
  try {
    return Scan_ALI(file_name, text, true, skipped_keys, tolerate_errors);
  } catch (const Ada::Exceptions::Occurrence& e) {
    if (e.Id != Bad_ALI_Format)
      throw;
    return No_ALI_Id;
  }
}

} // namespace ALI
