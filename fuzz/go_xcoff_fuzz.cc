// Any bytes as an XCOFF file: the headers and symbols read or give a "malformed XCOFF
// file" error; sections and csects that read lie inside the input.
#include "go_objects_fuzz.h"
#include "golib/debug/xcoff/xcoff.h"

using namespace golib;
using go_objects_fuzz::check;
using go_objects_fuzz::inside;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto [f, err] = xcoff::NewFile(in);
  if (err) {
    check(err.Error().rfind("malformed XCOFF file: ", 0) == 0);
    return 0;
  }
  for (const xcoff::Section& s : f->Sections)
    if (auto [d, derr] = f->SectionData(s); !derr)
      inside(d, in);
  // Each look-up walks every symbol: a few names are enough.
  size_t n = 0;
  for (const xcoff::Symbol& s : f->Symbols) {
    if (++n > 16)
      break;
    if (auto [d, derr] = f->CSect(s.Name); !derr)
      inside(d, in);
  }
  if (auto [d, derr] = f->CSect(".go.buildid"); !derr)
    inside(d, in);
  return 0;
}
