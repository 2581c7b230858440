// Any text scanned by the Ada scanner to its end: the first byte picks the wide-character
// method, the language version and whether '#', '$' and line ends are tokens; the rest is
// the source. Every token starts inside the text and moves the scan on, the scan ends with
// the end of the source, and nothing is raised but Types.Unrecoverable_Error for a line
// that is too long. Then the checksum instance computes the same file's checksum.
#include "ada/frontend/ali_util.h"
#include "ada/frontend/csets.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/scng.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/snames.h"
#include "ada/frontend/stringt.h"
#include "ada/frontend/uintp.h"
#include "ada/frontend/urealp.h"
#include "ada/rtl/exceptions.h"
#include "fuzz/private_work_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Quiet {
  static void Error_Msg(std::string_view, Types::Source_Ptr) {}
  static void Error_Msg_S(std::string_view) {}
  static void Error_Msg_SC(std::string_view) {}
  static void Error_Msg_Ada_2022_Feature(std::string_view, Types::Source_Ptr) {}
  static void Error_Msg_Language_Extension(std::string_view, Types::Source_Ptr) {}
  static bool Underline_Start_Allowed(Types::Source_Ptr) { return false; }
};
using Fuzz_Scanner = Scng::Scanner<Quiet>;

Private_Work_File Work_File("scng_fuzz.adb");

void Set_Up_Once() {
  static bool done = false;
  if (done)
    return;
  done = true;
  Types::Initialize();
  Namet::Start();
  Snames::Elaborate();
  Stringt::Start();
  Osint::Initialize();
  Sinput::Initialize();
  Scng::Initialize_Tables();
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "scng: %s\n", what);
  std::abort();
}

void Allow_Only_Unrecoverable(const Ada::Exceptions::Occurrence& e) {
  if (e.Id != Types::Unrecoverable_Error)
    Fail("unexpected exception");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Set_Up_Once();
  if (size == 0)
    return 0;
  uint8_t mode = data[0];
  const std::string& Path = Work_File.Write(data + 1, size - 1);

  static constexpr Opt::WC_Encoding_Method methods[] = {
      Opt::Wcem_Brackets,  Opt::Wcem_Utf8, Opt::Wcem_Hex,      Opt::Wcem_Upper,
      Opt::Wcem_Shift_Jis, Opt::Wcem_Euc,  Opt::Wcem_Brackets, Opt::Wcem_Utf8};
  Opt::Wide_Char_Method = methods[mode & 7];
  Opt::Upper_Half_Encoding =
      Opt::Wide_Char_Method >= Opt::Wcem_Upper && Opt::Wide_Char_Method <= Opt::Wcem_Utf8;
  Opt::Ada_Version = static_cast<Opt::Language_Version>((mode >> 3) % 7);
  Fuzz_Scanner::Reset_Special_Characters();
  if (mode & 0x80) {
    Fuzz_Scanner::Set_Special_Character('#');
    Fuzz_Scanner::Set_Special_Character('$');
  }
  Fuzz_Scanner::Set_End_Of_Line_As_Token((mode & 0x40) != 0);

  Stringt::Mark_Strings();
  Sinput::Source_File_Index x = Sinput::C::Load_File(Path);
  if (x <= 0)
    Fail("cannot load the text");
  Types::Source_Ptr first = Sinput::First_Source_Ptr(x);
  Types::Source_Ptr last = Sinput::Last_Source_Ptr(x);
  Fuzz_Scanner::Initialize_Scanner(x);
  try {
    Types::Source_Ptr before = Scans::Scan_Ptr;
    do {
      Fuzz_Scanner::Scan_Token();
      if (Scans::Token_Ptr < first || Scans::Token_Ptr > last || Scans::Scan_Ptr > last + 1)
        Fail("token outside the text");
      if (Scans::Token != Scans::Tok_Eof && Scans::Scan_Ptr <= before)
        Fail("the scan did not move");
      before = Scans::Scan_Ptr;
    } while (Scans::Token != Scans::Tok_Eof);
    for (Types::Source_Ptr p = Scans::Token_Ptr; p <= last; ++p)
      if (Scng::Source_Char(p) != static_cast<unsigned char>(Osint::EOF_Character))
        Fail("the scan ended before the end of the text");
  } catch (const Ada::Exceptions::Occurrence& e) {
    Allow_Only_Unrecoverable(e);
  }
  try {
    ALI::Util::Compute_Source_Checksum(Namet::Lookup_Or_Enter_Name_From_String(Path));
  } catch (const Ada::Exceptions::Occurrence& e) {
    Allow_Only_Unrecoverable(e);
  }
  Work_File.Remove();
  Stringt::Release_To_Mark();
  Sinput::Free_Source_Buffers();
  Opt::Ada_Version = Opt::Ada_2012;
  return 0;
}
