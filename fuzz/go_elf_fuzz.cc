// Any bytes as an ELF file: the headers read or give a "malformed ELF file" error; every
// section, segment and note that reads lies inside the input. The same bytes are also
// walked as a note area in both byte orders.
#include "go_objects_fuzz.h"
#include "golib/debug/elf/elf.h"

using namespace golib;
using go_objects_fuzz::check;
using go_objects_fuzz::inside;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto [f, err] = elf::NewFile(in);
  if (err) {
    check(err.Error().rfind("malformed ELF file: ", 0) == 0);
  } else {
    for (const elf::Section& s : f->Sections)
      if (auto [d, derr] = f->SectionData(s); !derr)
        inside(d, in);
    for (const elf::Prog& p : f->Progs)
      if (auto [d, derr] = f->ProgData(p); !derr)
        inside(d, in);
    for (auto notes : {f->SectionNotes(), f->ProgNotes()})
      for (const elf::Note& n : notes.value) {
        inside(n.Name, in);
        inside(n.Desc, in);
      }
  }
  for (bool big : {false, true}) {
    auto [notes, nerr] = elf::ParseNotes(in, big, size > 0 && (data[0] & 1) ? 8 : 4);
    for (const elf::Note& n : notes) {
      inside(n.Name, in);
      inside(n.Desc, in);
    }
  }
  return 0;
}
