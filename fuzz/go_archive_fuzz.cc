// Any bytes as a common or AIX big archive: the member list reads or gives a "malformed
// archive file" error; every member's data is the input's bytes at its offset, and members
// named "_buildid.o" are read on as ELF or XCOFF objects, as a build-ID reader does.
#include "go_objects_fuzz.h"
#include "golib/archive/ar/ar.h"
#include "golib/debug/elf/elf.h"
#include "golib/debug/xcoff/xcoff.h"

using namespace golib;
using go_objects_fuzz::check;
using go_objects_fuzz::inside;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto [a, err] = ar::NewArchive(in);
  if (err) {
    check(err.Error().rfind("malformed archive file: ", 0) == 0);
    return 0;
  }
  for (const ar::Member& m : a->Members) {
    inside(m.Data, in);
    check(m.Data.size() == m.Size);
    check(m.Data.empty() || m.Data.data() == in.data() + m.Offset);
    if (m.Name != "_buildid.o")
      continue;
    if (a->Kind == ar::Format::Common) {
      if (auto [f, ferr] = elf::NewFile(m.Data); !ferr)
        if (auto [d, derr] = f->SectionData(".go.buildid"); !derr)
          inside(d, m.Data);
    } else if (auto [f, ferr] = xcoff::NewFile(m.Data); !ferr) {
      if (auto [d, derr] = f->CSect(".go.buildid"); !derr)
        inside(d, m.Data);
    }
  }
  return 0;
}
