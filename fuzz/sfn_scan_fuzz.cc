// Any text, ended by the end-of-file character as a read file is, scanned as "vole.adc": the
// scan ends there without reading past it, reports only well-formed pragmas (a kind letter,
// one '*' in a pattern, an index up to 999, a casing letter) and fails only with
// SFN_SCAN.SYNTAX_ERROR_IN_VOLE_ADC and a "vole.adc:LINE:COLUMN: " message. The same text is
// then recorded into the naming tables, and a few units are named through what it recorded.
#include "ada/frontend/csets.h"
#include "ada/frontend/fname_sf.h"
#include "ada/frontend/fname_uf.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/sfn_scan.h"
#include "ada/rtl/exceptions.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

void Drop(std::string_view) {}

void Set_Up_Once() {
  static bool done = false;
  if (done)
    return;
  done = true;
  Types::Initialize();
  Namet::Start();
  SFN_Scan::Initialize();
  Csets::Initialize();
  Osint::Initialize_Search_Paths();
  Fname::UF::Initialize();
  Output::Set_Output_Hook(Drop);
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "sfn_scan: %s\n", what);
  std::abort();
}

void Explicit_Found(char kind, std::string_view unit, std::string_view, Types::Nat index) {
  if ((kind != 's' && kind != 'b') || unit.empty() || index < 0 || index > 999)
    Fail("bad explicit name");
}

void Pattern_Found(std::string_view pattern, char kind, std::string_view, char casing) {
  std::size_t stars = 0;
  for (char c : pattern)
    stars += c == '*';
  if ((kind != 's' && kind != 'b' && kind != 'u') || stars != 1 ||
      (casing != 'l' && casing != 'u' && casing != 'm'))
    Fail("bad pattern");
}

void Check_Syntax_Error(const Ada::Exceptions::Occurrence& e, std::size_t size) {
  if (e.Id != SFN_Scan::Syntax_Error_In_Vole_Adc || e.Message.rfind("vole.adc:", 0) != 0)
    Fail(("escaped: " + Ada::Exceptions::Exception_Name(e) + ": " + e.Message).c_str());
  if (SFN_Scan::Error_Position < 1 || static_cast<std::size_t>(SFN_Scan::Error_Position) > size)
    Fail("error position outside the text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Set_Up_Once();
  // Exactly the text and its end-of-file character, so that a read beyond is seen.
  std::size_t n = size + 1;
  std::unique_ptr<char[]> text(new char[n]);
  if (size > 0)
    std::memcpy(text.get(), data, size);
  text[size] = Osint::EOF_Character;
  std::string_view view(text.get(), n);

  try {
    SFN_Scan::Scan_Pragmas(view, Explicit_Found, Pattern_Found);
  } catch (const Ada::Exceptions::Occurrence& e) {
    Check_Syntax_Error(e, n);
  }

  Namet::Initialize();
  Fname::UF::Initialize_Patterns();
  try {
    SFN_Scan::Scan_Pragmas(view, Fname::SF::Explicit_Pragma_Found, Fname::SF::Pattern_Pragma_Found);
  } catch (const Ada::Exceptions::Occurrence& e) {
    Check_Syntax_Error(e, n);
  }
  if (Fname::UF::SFN_Patterns.Last() < 2)
    Fail("default patterns lost");
  for (const char* unit : {"parent.child%s", "ada.text_io%b", "a.b.c%b"}) {
    try {
      Types::Name_Id u = Namet::Lookup_Or_Enter_Name_From_String(unit);
      Fname::UF::Unit_To_File_Name(u, unit[0] == 'a' && unit[1] == '.', true);
      Fname::UF::Unit_To_File_Name(u);
    } catch (const Ada::Exceptions::Occurrence& e) {
      // A pattern or dot replacement too long for the 4096-character name buffers.
      if (e.Id != Standard::Program_Error)
        Fail(("naming: " + Ada::Exceptions::Exception_Name(e) + ": " + e.Message).c_str());
    }
  }
  return 0;
}
