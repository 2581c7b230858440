// Unit Fname.SF: "vole.adc" read into the naming tables.
#include "ada/frontend/fname_sf.h"

#include "ada/frontend/casing.h"
#include "ada/frontend/fname_uf.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/sfn_scan.h"
#include "ada/rtl/exceptions.h"

namespace Fname::SF {

void Read_Pragmas_File() {
  Read_Pragmas_File(Namet::Enter_New_Name_From_String("vole.adc"));
}

void Read_Pragmas_File(Types::Name_Id file_name) {
  Osint::Source_Text source = Osint::Read_Source_File_Text(file_name, 1, Osint::Source);
  const Osint::Text_Buffer& text = source.Text;
  if (!text)
    return;
  // The text is indexed from 1 and closed by the end-of-file character, which the view below
  // leaves out: with Hi = 11 it covers 1 to 10, with Hi = 1 it is empty.
  Ada::Assertions::Assert(text.Hi >= 1 && text[text.Hi] == Osint::EOF_Character, "fname-sf.adb:75");
  // The view borrows the characters of the source text, which must therefore stay alive until the
  // scan returns.
  SFN_Scan::Scan_Pragmas(std::string_view(&text[1], static_cast<std::size_t>(text.Hi - 1)),
                         Explicit_Pragma_Found, Pattern_Pragma_Found);
}

void Explicit_Pragma_Found(char kind, std::string_view unit, std::string_view file,
                           Types::Nat index) {
  // Unit Foo.Bar of kind 's' is entered as foo.bar%s, the suffixed form that the file name lookup
  // uses as its key. The file name keeps the case it was written in.
  Namet::Name_Buffer.Length = 0;
  Namet::Append_String(Namet::Name_Buffer, unit);
  Casing::Apply_Casing_To_Name_Buffer(Casing::All_Lower_Case);
  Namet::Append_Char(Namet::Name_Buffer, '%');
  Namet::Append_Char(Namet::Name_Buffer, kind);
  // Both names are built in the one global buffer, so the unit must be entered before the buffer
  // is emptied for the file.
  Types::Name_Id unit_name = Namet::Lookup_Or_Enter_Name(Namet::Name_Buffer);
  Namet::Name_Buffer.Length = 0;
  Namet::Append_String(Namet::Name_Buffer, file);
  Types::Name_Id file_name = Namet::Lookup_Or_Enter_Name(Namet::Name_Buffer);
  UF::Add_Explicit_Name(unit_name, file_name, index);
}

void Pattern_Pragma_Found(std::string_view pattern, char kind, std::string_view dot_replacement,
                          char casing) {
  // Any letter other than 'l' or 'u' means mixed case.
  Casing::Casing_Type letter_case = casing == 'l'   ? Casing::All_Lower_Case
                                    : casing == 'u' ? Casing::All_Upper_Case
                                                    : Casing::Mixed_Case;
  // Both strings are copied there, and the new row goes in ahead of the last two, so the default
  // patterns stay at the end.
  UF::Add_Name_Pattern(pattern, kind, dot_replacement, letter_case);
}

} // namespace Fname::SF
