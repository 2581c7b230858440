// ELF reader: headers are decoded from bytes in memory, each table checked against the
// file's size before it is read (counts times entry sizes cannot overflow a 64-bit offset
// check), names checked against the string table.
#include "golib/debug/elf/elf.h"

namespace golib::elf {

using debug::Bytes;
using debug::InRange;

// Builds the error for damaged input, tagged with the format name, so callers can tell it from a
// lookup that merely found nothing.
error Malformed(std::string what) {
  return MakeError<debug::FormatError>("ELF", "*elf.FormatError", std::move(what));
}

namespace {

constexpr uint16_t SHN_UNDEF = 0, SHN_LORESERVE = 0xff00, SHN_XINDEX = 0xffff;

// Reads the section headers; `b` covers the whole file.
error ReadSections(File& f, const Bytes& b, bool is64, uint64_t shoff, uint64_t shentsize,
                   uint64_t shnum, uint64_t shstrndx) {
  // No section table is valid: an executable can be read through its segments alone, and Sections
  // stays empty.
  if (shoff == 0)
    return nullptr;
  // Entries may be larger than the known layout but not smaller. The loop below steps by shentsize
  // and decodes just the first 64 or 40 bytes. This also keeps shentsize from being zero in the
  // division further down.
  uint64_t need = is64 ? 64 : 40;
  if (shentsize < need)
    return Malformed("section header entry size " + std::to_string(shentsize) + " is too small");
  // Extended numbering: a zero count or the escape index is held by section 0.
  if (!InRange(b.size(), shoff, need))
    return Malformed("section header table lies past the end of the file");
  // Section 0's size field holds the real count and its link field the real name table index. The
  // range check above covers exactly this one entry, so it must come first.
  if (shnum == 0)
    shnum = is64 ? b.u64(shoff + 32) : b.u32(shoff + 20);
  if (shstrndx == SHN_XINDEX)
    shstrndx = b.u32(shoff + (is64 ? 40 : 24));
  // An extended count can be any 64-bit number, so it is bounded by division before shnum *
  // shentsize is formed; otherwise the product could wrap and pass the range check. It also limits
  // the resize below to what the file can hold.
  if (shnum > b.size() / shentsize || !InRange(b.size(), shoff, shnum * shentsize))
    return Malformed("section header table lies past the end of the file");
  f.Sections.resize(shnum);
  // Name offsets are kept aside because the string table is itself one of the sections being read.
  std::vector<uint32_t> names(shnum);
  for (uint64_t i = 0; i < shnum; ++i) {
    uint64_t o = shoff + i * shentsize;
    Section& s = f.Sections[i];
    names[i] = b.u32(o);
    s.Type = b.u32(o + 4);
    if (is64) {
      s.Flags = b.u64(o + 8);
      s.Addr = b.u64(o + 16);
      s.Offset = b.u64(o + 24);
      s.Size = b.u64(o + 32);
      s.Link = b.u32(o + 40);
      s.Info = b.u32(o + 44);
      s.Addralign = b.u64(o + 48);
      s.Entsize = b.u64(o + 56);
    } else {
      s.Flags = b.u32(o + 8);
      s.Addr = b.u32(o + 12);
      s.Offset = b.u32(o + 16);
      s.Size = b.u32(o + 20);
      s.Link = b.u32(o + 24);
      s.Info = b.u32(o + 28);
      s.Addralign = b.u32(o + 32);
      s.Entsize = b.u32(o + 36);
    }
  }
  // Without a name table the sections are still usable by type, but their names stay empty.
  if (shstrndx == SHN_UNDEF)
    return nullptr;
  if (shstrndx >= shnum)
    return Malformed("section name table index " + std::to_string(shstrndx) + " is out of range");
  const Section& strtab = f.Sections[shstrndx];
  if (strtab.Type == SHT_NOBITS || !InRange(b.size(), strtab.Offset, strtab.Size))
    return Malformed("section name table lies past the end of the file");
  std::string_view table = b.data().substr(strtab.Offset, strtab.Size);
  for (uint64_t i = 0; i < shnum; ++i) {
    // An empty table fails here even for offset 0. In a table "\0.text\0", offset 1 finds the
    // terminator at 6 and yields the 5 bytes ".text".
    if (names[i] >= table.size())
      return Malformed("section name offset " + std::to_string(names[i]) + " is out of range");
    size_t end = table.find('\0', names[i]);
    if (end == std::string_view::npos)
      return Malformed("section name is not terminated");
    f.Sections[i].Name = std::string(table.substr(names[i], end - names[i]));
  }
  return nullptr;
}

error Parse(File& f) {
  std::string_view data = f.Contents();
  // The literal is split because the E would otherwise be read as another hex digit of the \x7f
  // escape.
  if (data.size() < 16 || data.substr(0, 4) != "\x7f"
                                               "ELF")
    return Malformed("bad magic number");
  auto cls = static_cast<unsigned char>(data[4]);
  auto enc = static_cast<unsigned char>(data[5]);
  if (cls != ELFCLASS32 && cls != ELFCLASS64)
    return Malformed("unknown ELF class " + std::to_string(cls));
  if (enc != ELFDATA2LSB && enc != ELFDATA2MSB)
    return Malformed("unknown ELF data encoding " + std::to_string(enc));
  bool is64 = cls == ELFCLASS64;
  // The identification bytes are single bytes, so they can be read before the byte order is known;
  // every wider field goes through b.
  Bytes b(data, enc == ELFDATA2MSB);
  FileHeader& h = f.Header;
  h.Class = static_cast<Class>(cls);
  h.Data = static_cast<Data>(enc);
  h.Version = static_cast<uint8_t>(data[6]);
  h.OSABI = static_cast<uint8_t>(data[7]);
  h.ABIVersion = static_cast<uint8_t>(data[8]);
  if (h.Version != 1)
    return Malformed("unknown ELF version " + std::to_string(h.Version));
  if (data.size() < (is64 ? 64u : 52u))
    return Malformed("file header is truncated");
  h.Type = b.u16(16);
  h.Machine = b.u16(18);
  uint64_t phoff, shoff;
  uint64_t at;
  if (is64) {
    h.Entry = b.u64(24);
    phoff = b.u64(32);
    shoff = b.u64(40);
    at = 48;
  } else {
    h.Entry = b.u32(24);
    phoff = b.u32(28);
    shoff = b.u32(32);
    at = 36;
  }
  // From the flags on, both classes have the same layout, so offsets relative to at serve both.
  // The file header's own size, at at + 4, is skipped.
  h.Flags = b.u32(at);
  uint64_t phentsize = b.u16(at + 6), phnum = b.u16(at + 8);
  uint64_t shentsize = b.u16(at + 10), shnum = b.u16(at + 12), shstrndx = b.u16(at + 14);

  if (phnum > 0) {
    uint64_t need = is64 ? 56 : 32;
    if (phentsize < need)
      return Malformed("program header entry size " + std::to_string(phentsize) + " is too small");
    // Both factors come from 16-bit fields, so the product cannot overflow.
    if (!InRange(b.size(), phoff, phnum * phentsize))
      return Malformed("program header table lies past the end of the file");
    f.Progs.resize(phnum);
    for (uint64_t i = 0; i < phnum; ++i) {
      uint64_t o = phoff + i * phentsize;
      Prog& p = f.Progs[i];
      p.Type = b.u32(o);
      if (is64) {
        // The flags sit second in a 64-bit entry but after the memory size in a 32-bit one.
        p.Flags = b.u32(o + 4);
        p.Off = b.u64(o + 8);
        p.Vaddr = b.u64(o + 16);
        p.Paddr = b.u64(o + 24);
        p.Filesz = b.u64(o + 32);
        p.Memsz = b.u64(o + 40);
        p.Align = b.u64(o + 48);
      } else {
        p.Off = b.u32(o + 4);
        p.Vaddr = b.u32(o + 8);
        p.Paddr = b.u32(o + 12);
        p.Filesz = b.u32(o + 16);
        p.Memsz = b.u32(o + 20);
        p.Flags = b.u32(o + 24);
        p.Align = b.u32(o + 28);
      }
    }
  }
  // This tests the header's own 16-bit count. Larger counts are stored in section 0 with a zero
  // here, and ReadSections picks them up.
  if (shnum >= SHN_LORESERVE && shnum != 0)
    return Malformed("section count " + std::to_string(shnum) + " is out of range");
  return ReadSections(f, b, is64, shoff, shentsize, shnum, shstrndx);
}

// Joins the notes of all note segments or note sections in table order. The first damaged one
// fails the whole call, and notes already gathered are dropped.
Result<std::vector<Note>> NotesOf(const File& f, bool segments) {
  std::vector<Note> all;
  auto add = [&](Result<std::string_view> data, uint64_t align) -> error {
    if (data.err)
      return data.err;
    auto [notes, err] = ParseNotes(data.value, f.BigEndian(), align);
    if (err)
      return err;
    all.insert(all.end(), notes.begin(), notes.end());
    return nullptr;
  };
  if (segments) {
    for (const Prog& p : f.Progs)
      if (p.Type == PT_NOTE)
        if (error err = add(f.ProgData(p), p.Align))
          return {{}, err};
  } else {
    for (const Section& s : f.Sections)
      if (s.Type == SHT_NOTE)
        if (error err = add(f.SectionData(s), s.Addralign))
          return {{}, err};
  }
  return {std::move(all), nullptr};
}

} // namespace

// Names need not be unique; the first match in table order wins.
const Section* File::SectionByName(std::string_view name) const {
  for (const Section& s : Sections)
    if (s.Name == name)
      return &s;
  return nullptr;
}

Result<std::string_view> File::SectionData(const Section& s) const {
  // Such a section has a size but occupies no bytes in the file, so its offset and size must not
  // be checked against the file.
  if (s.Type == SHT_NOBITS)
    return {std::string_view(), nullptr};
  if (auto d = Slice(s.Offset, s.Size))
    return {*d, nullptr};
  return {{}, Malformed("section " + s.Name + " lies past the end of the file")};
}

// A missing section gives a plain error, not the Malformed one used for a section whose data is
// out of range.
Result<std::string_view> File::SectionData(std::string_view name) const {
  const Section* s = SectionByName(name);
  if (!s)
    return {{}, errors::New("elf: no section " + std::string(name))};
  return SectionData(*s);
}

Result<std::string_view> File::ProgData(const Prog& p) const {
  if (auto d = Slice(p.Off, p.Filesz))
    return {*d, nullptr};
  return {{}, Malformed("segment lies past the end of the file")};
}

Result<std::vector<Note>> File::SectionNotes() const {
  return NotesOf(*this, false);
}

Result<std::vector<Note>> File::ProgNotes() const {
  return NotesOf(*this, true);
}

Result<std::vector<Note>> ParseNotes(std::string_view data, bool big_endian, uint64_t align) {
  // Alignments of 0 and 1 occur for notes packed to 4 bytes. Raising them also keeps off % align
  // below from dividing by zero.
  if (align < 4)
    align = 4;
  Bytes b(data, big_endian);
  std::vector<Note> notes;
  // Rounds up to a multiple of 4: for 5, -5 & 3 is 3, giving 8.
  auto pad4 = [](uint64_t n) { return n + (-n & 3); };
  uint64_t off = 0;
  // Each round needs a full 12-byte note header, so a shorter tail is ignored without an error.
  while (InRange(b.size(), off, 12)) {
    uint64_t namesz = b.u32(off), descsz = b.u32(off + 4);
    Note n;
    n.Type = b.u32(off + 8);
    off += 12;
    if (!InRange(b.size(), off, namesz))
      return {{}, Malformed("note name runs past the end of its section")};
    n.Name = data.substr(off, namesz);
    off += pad4(namesz);
    if (!InRange(b.size(), off, descsz))
      return {{}, Malformed("note descriptor runs past the end of its section")};
    n.Desc = data.substr(off, descsz);
    off += pad4(descsz);
    notes.push_back(n);
    // The next note starts at the alignment (notes in 8-aligned segments pad to 8).
    uint64_t rem = off % align;
    if (rem != 0) {
      // The last note may lack its padding. With align 8, a 4-byte name and a 12-byte descriptor
      // end at 28 and the next note starts at 32; if the data stops at 28, the loop ends and keeps
      // the note. min prevents the subtraction from wrapping when pad4 has moved off past the end.
      if (align - rem > b.size() - std::min(off, b.size()))
        break;
      off += align - rem;
    }
  }
  return {std::move(notes), nullptr};
}

// Passes the same Parse as Open does, so both decode and check the headers alike.
Result<std::unique_ptr<File>> NewFile(std::string_view data) {
  return debug::NewFile<File>(data, Parse);
}

Result<std::unique_ptr<File>> Open(std::string_view name) {
  return debug::OpenFile<File>(name, Parse);
}

} // namespace golib::elf
