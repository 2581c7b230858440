// Unit Erroutc: the message buffer and the insertion routines. A template's text is assembled
// here one character at a time; every character goes through Append_Msg_Char, so a full buffer
// drops the rest silently while the caller goes on consuming its template. The global name
// buffer is borrowed for one insertion at a time and poisoned afterwards.
#include "ada/frontend/casing.h"
#include "ada/frontend/debug.h"
#include "ada/frontend/erroutc.h"
#include "ada/frontend/fname.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/stylesw.h"
#include "ada/frontend/targparm.h"

#include <cstring>

namespace Erroutc {

namespace {

using Namet::Name_Buffer;

// The names whose casing rules would spell them wrongly, and what is appended instead.
struct Special_Spelling {
  std::string_view Text, Replacement;
};
// The lookup compares the whole text, case included, after casing has been applied. That is why
// the names with a leading underscore appear in three casings, while a lower-case "cpp_class"
// passes unchanged.
constexpr Special_Spelling Special_Spellings[] = {
    {"_Pre", "Pre'Class"},
    {"_pre", "pre'class"},
    {"_PRE", "PRE'CLASS"},
    {"_Post", "Post'Class"},
    {"_post", "post'class"},
    {"_POST", "POST'CLASS"},
    {"_Type_Invariant", "Type_Invariant'Class"},
    {"_type_invariant", "type_invariant'class"},
    {"_TYPE_INVARIANT", "TYPE_INVARIANT'CLASS"},
    {"Cpp_Class", "CPP_Class"},
    {"Cpp_Constructor", "CPP_Constructor"},
    {"Cpp_Virtual", "CPP_Virtual"},
    {"Cpp_Vtable", "CPP_Vtable"},
    {"Cuda_Device", "CUDA_Device"},
    {"Cuda_Global", "CUDA_Global"},
    {"Persistent_Bss", "Persistent_BSS"},
    {"Prism_Mode", "PRISM_Mode"},
    {"Use_Vads_Size", "Use_VADS_Size"},
    {"Vads_Size", "VADS_size"},
};

// The null character stands for an empty buffer and equals none of the characters the blank rules
// test for.
char Last_Char() {
  return Msg_Length > 0 ? Msg_Buffer[Msg_Length - 1] : '\0';
}

bool Is_Upper(char c) {
  return c >= 'A' && c <= 'Z';
}

// The casings recorded for the flag's file; Unknown when the message has no loaded file.
bool Flag_Source_Loaded() {
  return Flag_Source != Sinput::No_Source_File && Flag_Source <= Sinput::Last_Source_File();
}
// Unknown leaves the choice open; callers pass a second casing beside it, Mixed_Case here and
// All_Lower_Case for keywords.
Casing::Casing_Type Identifier_Casing() {
  if (!Flag_Source_Loaded())
    return Casing::Unknown;
  return static_cast<Casing::Casing_Type>(Sinput::Identifier_Casing_Of(Flag_Source));
}
Casing::Casing_Type Keyword_Casing() {
  if (!Flag_Source_Loaded())
    return Casing::Unknown;
  return static_cast<Casing::Casing_Type>(Sinput::Keyword_Casing_Of(Flag_Source));
}

// A quotation mark, the name buffer (special spellings apply), a quotation mark.
void Quote_Name_Buffer() {
  // The name must be appended before the buffer is poisoned, and a caller that needs it again must
  // load it again. Under Manual_Quoting both marks disappear.
  Append_Msg_Quote();
  Append_Msg_Text(Name_Buffer.View());
  Namet::Poison_Name_Buffer();
  Append_Msg_Quote();
}

// With seven slots, 2 to 6 move into 1 to 5; slot 6 keeps its value and slot 0 is not touched.
template <std::size_t N> void Shift(Types::Int (&slots)[N]) {
  for (std::size_t j = 1; j + 1 < N; ++j)
    slots[j] = slots[j + 1];
}

void Shift_Uints() {
  Errout::Msg_Insert_Uint[1] = Errout::Msg_Insert_Uint[2];
}

// The old contents are dropped first, so TEXT must not be a view of the name buffer itself.
void Set_Name_Buffer(std::string_view text) {
  Name_Buffer.Length = 0;
  Namet::Add_Str_To_Name_Buffer(text);
}

// The literal form shared by names and file names: nothing, "<error>", or the stored
// characters quoted.
void Insert_Literal(Types::Name_Id name) {
  // An absent name appends nothing, not even a blank, but the callers still shift their slots.
  if (name == Types::No_Name)
    return;
  if (name == Types::Error_Name) {
    Append_Msg_Blank();
    Append_Msg_Text("<error>");
    return;
  }
  Append_Msg_Blank();
  Namet::Load_Name_Into_Buffer(name);
  Quote_Name_Buffer();
}

} // namespace

// --- The buffer

void Append_Msg_Char(char c) {
  // Msg_Length therefore stays within the array, which Msg_Text and the look-back tests rely on.
  if (Msg_Length < Max_Msg_Length)
    Msg_Buffer[Msg_Length++] = c;
}

void Append_Msg_Text(std::string_view text) {
  // Fixed fragments such as "line " pass through this lookup too; they are unaffected because a
  // match needs the whole text.
  for (const Special_Spelling& s : Special_Spellings)
    if (text == s.Text) {
      text = s.Replacement;
      break;
    }
  for (char c : text)
    Append_Msg_Char(c);
}

void Append_Msg_Blank() {
  char last = Last_Char();
  // The hyphen keeps an insertion joined to a prefix such as "non-". A quotation mark does not
  // suppress the blank here.
  if (Msg_Length > 0 && last != ' ' && last != '(' && last != '-' && !Manual_Quoting)
    Append_Msg_Char(' ');
}

void Append_Msg_Blank_Conditional() {
  char last = Last_Char();
  // Here a quotation mark suppresses the blank and a hyphen does not, the reverse of
  // Append_Msg_Blank.
  if (Msg_Length > 0 && last != ' ' && last != '"' && last != '(' && !Manual_Quoting)
    Append_Msg_Char(' ');
}

void Append_Msg_Quote() {
  if (!Manual_Quoting)
    Append_Msg_Char('"');
}

void Append_Msg_Natural(Int n) {
  char digits[12];
  int count = 0;
  // N must not be negative. Digits come out lowest first, so 120 is stored as 0, 2, 1 and then
  // appended backwards; testing after the first digit makes 0 print as "0".
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (count > 0)
    Append_Msg_Char(digits[--count]);
}

void Append_Name_Buffer() {
  Append_Msg_Text(Name_Buffer.View());
  Namet::Poison_Name_Buffer();
}

bool Msg_Ends_With_Char(char c) {
  return Msg_Length > 0 && Msg_Buffer[Msg_Length - 1] == c;
}

void Remove_Msg_Char(char c) {
  if (Msg_Ends_With_Char(c))
    --Msg_Length;
}

bool Msg_Ends_With_Word(std::string_view s) {
  const Int len = static_cast<Int>(s.size());
  // The strict length test leaves room for the blank before the word: "of type" ends with the word
  // "type", "subtype" does not, and neither does a buffer holding just "type".
  return Msg_Length > len && Msg_Buffer[Msg_Length - len - 1] == ' ' &&
         Msg_Text().substr(static_cast<std::size_t>(Msg_Length - len)) == s;
}

void Remove_Msg_Word(std::string_view s) {
  // The blank before the word stays, so the next insertion does not add another.
  if (Msg_Ends_With_Word(s))
    Msg_Length -= static_cast<Int>(s.size());
}

// --- Insertions

void Insert_Name() {
  // Slot 1 goes through decoding, suffix trimming and then one of three spellings: as it stands,
  // as an attribute of a type, or cased and quoted.
  const Types::Name_Id name = Errout::Msg_Insert_Name[1];
  if (name == Types::Error_Name) {
    Append_Msg_Blank();
    Append_Msg_Text("<error>");
  } else if (name != Types::No_Name) {
    Append_Msg_Blank_Conditional();
    Namet::Decoded_Name_With_Brackets_To_Name_Buffer(name);
    // A unit name loses its "%s" or "%b", then a name its final upper-case letter (the
    // homonym and body suffixes of internal names).
    Int& len = Name_Buffer.Length;
    char* b = Name_Buffer.Chars;
    // "pkg%s" becomes "pkg", and "procB" becomes "proc". The length tests keep a name from being
    // trimmed to nothing.
    if (len > 2 && b[len - 2] == '%' && (b[len - 1] == 's' || b[len - 1] == 'b'))
      len -= 2;
    if (len > 1 && Is_Upper(b[len - 1]))
      --len;
    const std::string_view text = Name_Buffer.View();
    if (!text.empty() && (text.front() == '"' || text.front() == '\'' || text.back() == ')')) {
      // Operator symbols, character literals and attribute images stand as they are.
      Append_Name_Buffer();
    } else if (text.size() > 4 && text.front() == 'D' && text.substr(text.size() - 4) == "_Att") {
      // The subprogram of an attribute definition, D<type>_<attribute>_Att: shown as
      // type'constructor or type'destructor.
      const std::size_t stop = text.size() - 4;
      // For "Dfoo_constructor_Att" the suffix starts at 16; the underscore at 4 is followed by
      // "constructor", so it becomes a quote and the result is "foo'constructor".
      for (std::size_t j = 1; j < stop; ++j) {
        if (b[j] != '_')
          continue;
        // The candidate runs up to the suffix, so underscores inside the type name are passed
        // over: "my_type_destructor" fails at the first one, where "type_destructor" is left, and
        // matches at the second.
        std::string attribute(text.substr(j + 1, stop - j - 1));
        for (char& c : attribute)
          if (Is_Upper(c))
            c = static_cast<char>(c - 'A' + 'a');
        if (attribute == "constructor" || attribute == "destructor") {
          // TEXT views the same buffer, so the quote written here shows up in the copy taken
          // below.
          b[j] = '\'';
          break;
        }
      }
      // A copy is needed because Set_Name_Buffer overwrites the characters TEXT refers to. The
      // leading 'D' and the "_Att" are left out.
      std::string inner(text.substr(1, stop - 1));
      Set_Name_Buffer(inner);
      Casing::Apply_Casing_To_Name_Buffer(Casing::All_Lower_Case);
      Quote_Name_Buffer();
    } else {
      Casing::Apply_Casing_To_Name_Buffer(Identifier_Casing(), Casing::Mixed_Case);
      Quote_Name_Buffer();
    }
  }
  // The shift happens even for an absent or erroneous name, so the next insertion reads the next
  // slot.
  Shift(Errout::Msg_Insert_Name);
}

void Insert_Name_Literal() {
  Insert_Literal(Errout::Msg_Insert_Name[1]);
  Shift(Errout::Msg_Insert_Name);
}

void Insert_File_Name() {
  Insert_Literal(Errout::Msg_Insert_File[1]);
  Shift(Errout::Msg_Insert_File);
}

void Insert_Reserved_Name() {
  Append_Msg_Blank_Conditional();
  // Slot 1 is not consumed, so a following Insert_Name sees the same name.
  Namet::Load_Name_Into_Buffer(Errout::Msg_Insert_Name[1]);
  Casing::Apply_Casing_To_Name_Buffer(Keyword_Casing(), Casing::All_Lower_Case);
  Quote_Name_Buffer();
}

std::size_t Insert_Reserved_Word(std::string_view text, std::size_t j) {
  Append_Msg_Blank_Conditional();
  Name_Buffer.Length = 0;
  // J must stand on an upper-case letter, or the word is empty and J does not advance. In "IN OUT"
  // the run stops at the blank, so each word is a separate insertion.
  for (; j < text.size() && Is_Upper(text[j]); ++j)
    Namet::Add_Char_To_Name_Buffer(text[j]);
  const std::string_view word = Name_Buffer.View();
  if (word == "RM" || word == "CUDA" || word == "PRISM") {
    Append_Name_Buffer();
  } else {
    Casing::Apply_Casing_To_Name_Buffer(Keyword_Casing(), Casing::All_Lower_Case);
    Quote_Name_Buffer();
  }
  return j;
}

void Insert_Uint() {
  Append_Msg_Blank();
  Uintp::Uint_Image(Errout::Msg_Insert_Uint[1], Uintp::Uint_Format::Auto);
  // The image goes in character by character, so the special spellings are not consulted.
  for (char c : Uintp::Uint_Image_View())
    Append_Msg_Char(c);
  Shift_Uints();
}

void Insert_Error_Code() {
  Append_Msg_Char('E');
  const Int code = Errout::Msg_Insert_Code;
  // Leading zeros are kept: 42 gives 0, 0, 4, 2 and the text "E0042". Digits above the thousands
  // are cut off.
  for (Int scale = 1000; scale > 0; scale /= 10)
    Append_Msg_Char(static_cast<char>('0' + code / scale % 10));
}

void Insert_Column() {
  // Without the check the words " in column " vanish too, so a template must read well without
  // them.
  if (!Stylesw::Column_Check_Active())
    return;
  Append_Msg_Text(" in column ");
  Append_Msg_Natural(Errout::Msg_Insert_Column + 1);
}

void Insert_Run_Time_Name() {
  if (Targparm::Target_Run_Time_Name == Types::No_Name)
    return;
  // The parenthesis goes in before the name, which is appended bare, without quotation marks.
  Append_Msg_Blank_Conditional();
  Append_Msg_Char('(');
  Namet::Load_Name_Into_Buffer(Targparm::Target_Run_Time_Name);
  Casing::Apply_Casing_To_Name_Buffer(Casing::Mixed_Case);
  Append_Name_Buffer();
  Append_Msg_Char(')');
}

void Insert_Class_Suffix() {
  if (!Errout::Class_Suffix_Pending)
    return;
  // The request is good for one name; left set, it would mark the next name as class-wide too.
  Errout::Class_Suffix_Pending = false;
  Append_Msg_Char('\'');
  Set_Name_Buffer("class");
  Casing::Apply_Casing_To_Name_Buffer(Identifier_Casing(), Casing::Mixed_Case);
  Append_Name_Buffer();
}

void Insert_Location(Source_Ptr loc, Source_Ptr flag) {
  // "at " unless the text already reads "... from ".
  auto at = [] {
    // Six characters are compared, both blanks included, so the blank appended before the loop
    // must come first: it completes a text ending in " from".
    if (!(Msg_Length >= 6 &&
          Msg_Text().substr(static_cast<std::size_t>(Msg_Length - 6)) == " from "))
      Append_Msg_Text("at ");
  };
  Append_Msg_Blank();
  for (;;) {
    // These special locations are settled before the file lookup below, and they also end the walk
    // through instances.
    switch (loc) {
    case Types::No_Location:
      at();
      Append_Msg_Text("unknown location");
      return;
    case Types::Standard_Location:
      Append_Msg_Text("in package Standard");
      return;
    case Types::Standard_Location - 1:
      Append_Msg_Text("in package Standard.ASCII");
      return;
    case Sinput::System_Location:
      Append_Msg_Text("in package System");
      Insert_Run_Time_Name();
      return;
    default:
      break;
    }
    const Source_File_Index f = Sinput::Source_File_Index_Of(loc);
    const Source_File_Index g = Sinput::Source_File_Index_Of(flag);
    at();
    if (Sinput::Full_File_Name_Of(f) == Sinput::Full_File_Name_Of(g)) {
      Append_Msg_Text("line ");
      Append_Msg_Natural(Sinput::Logical_Line_Number(loc));
    } else {
      Namet::Load_Name_Into_Buffer(Sinput::Reference_Name_Of(f));
      Append_Name_Buffer();
      // Debug flag .k drops the line in a run-time file, whose lines differ between releases.
      if (!(Debug::Debug_Flag_Dot_K &&
            Fname::Is_Predefined_File(Sinput::Reference_Name_Of(f), true))) {
        Append_Msg_Char(':');
        Append_Msg_Natural(Sinput::Logical_Line_Number(loc));
      }
    }
    const Source_Ptr instantiation = Sinput::Instantiation_Of_File(f);
    // A file that is no instance ends the loop; Omit_Instance_Location ends it after the first
    // level.
    if (instantiation == Types::No_Location || Errout::Omit_Instance_Location)
      return;
    Append_Msg_Text(", instance ");
    loc = instantiation;
  }
}

} // namespace Erroutc
