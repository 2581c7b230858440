// Any bytes as a Mach-O file: the header and load commands read or give a "malformed
// Mach-O file" error; commands, their words, segments and sections that read lie inside
// the input.
#include "go_objects_fuzz.h"
#include "golib/debug/macho/macho.h"

using namespace golib;
using go_objects_fuzz::check;
using go_objects_fuzz::inside;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto [f, err] = macho::NewFile(in);
  if (err) {
    check(err.Error().rfind("malformed Mach-O file: ", 0) == 0);
    return 0;
  }
  for (const macho::Load& l : f->Loads) {
    inside(l.Raw, in);
    check(l.Raw.size() == l.Cmdsize);
    for (size_t i = 0; i <= l.Raw.size() / 4; ++i)
      check(l.Word(i).has_value() == (4 * i + 4 <= l.Raw.size()));
  }
  for (const macho::Section& s : f->Sections)
    if (auto [d, derr] = f->SectionData(s); !derr)
      inside(d, in);
  for (const macho::Segment& s : f->Segments)
    if (auto [d, derr] = f->SegmentData(s); !derr)
      inside(d, in);
  return 0;
}
