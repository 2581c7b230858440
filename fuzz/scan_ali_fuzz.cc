// Any text read as a library information file by ALI.Scan_ALI in the three ways its callers
// use it: raising Bad_ALI_Format, reporting and exiting (strict), and tolerating errors.
// The reader's report goes to an output hook that drops it, and the target is linked with
// --wrap=exit so that the fatal exit (status 4) ends the input, not the process. The tables
// and the name table start again for every input, so that nothing accumulates.
#include "ada/frontend/ali.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/rtl/exceptions.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Input_Ended {};
bool Inside_Input = false;

void Drop(std::string_view) {}

void Set_Up_Once() {
  static bool done = false;
  if (done)
    return;
  done = true;
  Types::Initialize();
  Namet::Start();
  ALI::Initialize();
  Output::Set_Output_Hook(Drop);
}

void Fresh_Tables() {
  ALI::Reset_ALI_Tables(); // while the names it clears are still entered
  Namet::Initialize();
  // The reset keeps these rows (callers read them across files); an input must not.
  ALI::Cuda_Kernels.Init();
  ALI::Interrupt_States.Init();
  ALI::Priority_Specific_Dispatching.Init();
  for (ALI::Arg_Id a = 1; a <= ALI::Args.Last(); ++a)
    std::free(ALI::Args[a].Text);
  ALI::Args.Init();
}

} // namespace

extern "C" [[noreturn]] void __real_exit(int status);
extern "C" [[noreturn]] void __wrap_exit(int status) {
  if (Inside_Input)
    throw Input_Ended{};
  __real_exit(status);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Set_Up_Once();
  std::string text(reinterpret_cast<const char*>(data), size);
  text += Osint::EOF_Character;
  struct Mode {
    bool Raise, Tolerate;
    const char* Skipped;
  };
  for (const Mode mode :
       {Mode{true, false, "X"}, Mode{false, false, "X"}, Mode{false, true, "AX"}}) {
    Fresh_Tables();
    Types::Name_Id file = Namet::Lookup_Or_Enter_Name_From_String("fuzz.ali");
    Inside_Input = true;
    try {
      ALI::ALI_Id id = ALI::Scan_ALI(file, text, mode.Raise, mode.Skipped, mode.Tolerate);
      if (id != ALI::ALIs.Last())
        std::abort();
    } catch (const Ada::Exceptions::Occurrence& e) {
      // Only a format error may escape, and only to a caller that asked for it.
      if (e.Id != ALI::Bad_ALI_Format || !mode.Raise) {
        std::fprintf(stderr, "escaped: %s: %s\n", Ada::Exceptions::Exception_Name(e).c_str(),
                     e.Message.c_str());
        std::abort();
      }
    } catch (const Input_Ended&) {
      if (mode.Raise)
        std::abort(); // a raising caller never sees the fatal exit
    }
    Inside_Input = false;
  }
  return 0;
}
