// Any text through the preprocessor: the first byte picks the settings (-u, -a, -b, -c, -e,
// -C), the rest up to the first NUL is read as a definition file and what follows it is
// preprocessed, both through voleprep's scanner instance. Only a line too long to scan may
// raise, and with -b, -c or -e every line of a source that ends with a line terminator gives
// one output line. The engine's messages are counted, not kept; the scanner's are muted
// throughout (the tool message store keeps every text until the process ends).
#include "ada/frontend/erroutc.h"
#include "ada/frontend/errutil.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/scans.h"
#include "ada/frontend/scng.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/snames.h"
#include "ada/frontend/stringt.h"
#include "ada/prep/prep.h"
#include "ada/prep/voleprep.h"
#include "ada/rtl/exceptions.h"
#include "fuzz/private_work_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Written;
long Messages = 0;

void Put(char c) {
  Written += c;
}
void Line_End() {
  Written += '\n';
}
void Count_Message(std::string_view, Types::Source_Ptr) {
  ++Messages;
}
void Mute(bool) {}

Private_Work_File Work_File("prep_fuzz.adb");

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
  Erroutc::Start();
  Scng::Initialize_Tables();
  Voleprep::Set_Up_Engine(Put, Line_End);
  Prep::Install_Hooks(Count_Message, Voleprep::Prep_Scanner::Scan_Token, Mute, Put, Line_End);
  Errutil::Set_Ignore_Tool_Messages(true);
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "prep: %s\n", what);
  std::abort();
}

// Writes TEXT to the work file, loads it and sets the scanner on it.
void Load(const uint8_t* text, size_t size) {
  Sinput::Source_File_Index x = Sinput::C::Load_File(Work_File.Write(text, size));
  Work_File.Remove();
  if (x <= 0)
    Fail("cannot load the text");
  Voleprep::Prep_Scanner::Initialize_Scanner(x);
}

bool Scan_Guarded(void (*scan)()) {
  try {
    scan();
    return true;
  } catch (const Ada::Exceptions::Occurrence& e) {
    if (e.Id != Types::Unrecoverable_Error)
      Fail("unexpected exception");
    return false;
  }
}

void Process() {
  Prep::Process_Source();
}

// The lines of a source that ends with a terminator (CR LF counts once), or -1 when the text
// holds what the check leaves aside: characters outside printable ASCII, tabs and line ends
// (wide characters and illegal ones), '[' (a bracketed wide line terminator).
long Expected_Lines(const uint8_t* s, size_t n) {
  if (n == 0)
    return 0;
  if (s[n - 1] != '\n' && s[n - 1] != '\r' && s[n - 1] != 11 && s[n - 1] != 12)
    return -1;
  long lines = 0;
  for (size_t i = 0; i < n; ++i) {
    uint8_t c = s[i];
    if (c == '\r') {
      if (i + 1 < n && s[i + 1] == '\n')
        ++i;
      ++lines;
    } else if (c == '\n' || c == 11 || c == 12) {
      ++lines;
    } else if (c == '[' || (c < 32 && c != '\t') || c > 126) {
      return -1;
    }
  }
  return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Set_Up_Once();
  if (size == 0)
    return 0;
  const uint8_t mode = data[0];
  Prep::Undefined_Symbols_Are_False = (mode & 1) != 0;
  Prep::Keep_All_Lines = (mode & 2) != 0;
  Prep::Blank_Deleted_Lines = (mode & 4) != 0;
  Prep::Comment_Deleted_Lines = (mode & 8) != 0;
  Prep::Empty_Comment_Deleted_Lines = (mode & 16) != 0;
  if (Prep::Keep_All_Lines)
    Prep::Undefined_Symbols_Are_False = true;
  const uint8_t* rest = data + 1;
  size_t rest_size = size - 1;
  const void* nul = std::memchr(rest, 0, rest_size);
  const size_t def_size = nul ? static_cast<const uint8_t*>(nul) - rest : rest_size;
  const uint8_t* source = nul ? rest + def_size + 1 : rest + rest_size;
  const size_t source_size = nul ? rest_size - def_size - 1 : 0;

  Stringt::Mark_Strings();
  Prep::Reset_Symbols();
  Prep::Define_Symbol(Prep::Parse_Symbol_Switch("Fuzz=True"));
  Load(rest, def_size);
  Voleprep::Prep_Scanner::Set_Comment_As_Token(false);
  Scan_Guarded(Prep::Read_Definitions);

  Load(source, source_size);
  Voleprep::Prep_Scanner::Set_Comment_As_Token((mode & 32) != 0);
  Written.clear();
  const bool completed = Scan_Guarded(Process);
  const long expected = Expected_Lines(source, source_size);
  if (completed && expected >= 0 &&
      (Prep::Blank_Deleted_Lines || Prep::Comment_Deleted_Lines ||
       Prep::Empty_Comment_Deleted_Lines)) {
    long written = 0;
    for (char c : Written)
      written += c == '\n';
    if (written != expected)
      Fail("a line was lost or added");
  }
  if (Prep::Pp_States.Last() < 0)
    Fail("the #if stack went below empty");

  Stringt::Release_To_Mark();
  Sinput::Free_Source_Buffers();
  return 0;
}
