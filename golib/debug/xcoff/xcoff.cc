// XCOFF reader. Layout (all big-endian): a 20-byte (32-bit) or 24-byte (64-bit) file
// header, the optional header, then Nscns section headers of 40 or 72 bytes; the symbol
// table at Symptr holds Nsyms 18-byte entries (auxiliary entries counted among them) and
// is followed by the string table, whose first 4 bytes give its length.
#include "golib/debug/xcoff/xcoff.h"

namespace golib::xcoff {

using debug::Bytes;
using debug::InRange;

error Malformed(std::string what) {
  return MakeError<debug::FormatError>("XCOFF", "*xcoff.FormatError", std::move(what));
}

namespace {

constexpr uint64_t SymEntry = 18;
constexpr uint8_t AUX_CSECT = 251;

std::string Name8(std::string_view field) {
  return std::string(debug::CString(field.substr(0, 8)));
}

// A missing table is not an error and leaves Symbols empty. Once the range check on the whole
// table passes, the unchecked reads inside each entry are within bounds.
error ReadSymbols(File& f, const Bytes& b) {
  const FileHeader& h = f.Header;
  if (h.Symptr == 0 || h.Nsyms == 0)
    return nullptr;
  if (h.Nsyms < 0)
    return Malformed("negative symbol count");
  // Nsyms is a non-negative 32-bit value by now, so n * SymEntry cannot overflow 64 bits.
  uint64_t n = static_cast<uint64_t>(h.Nsyms);
  if (!InRange(b.size(), h.Symptr, n * SymEntry))
    return Malformed("symbol table lies past the end of the file");
  // The string table follows the symbols; a file may have none.
  std::string_view strings;
  uint64_t st = h.Symptr + n * SymEntry;
  // A file that ends right after the symbols, or a length below 4, leaves strings empty; any
  // nonzero name offset then fails below. The view keeps the 4 length bytes because name offsets
  // count from the start of the table, which puts the first name at offset 4.
  if (auto len = b.U32(st)) {
    if (*len >= 4) {
      auto s = b.Slice(st, *len);
      if (!s)
        return Malformed("string table lies past the end of the file");
      strings = *s;
    }
  }
  bool is64 = f.Is64();
  for (uint64_t i = 0; i < n; ++i) {
    uint64_t o = h.Symptr + i * SymEntry;
    Symbol s;
    uint32_t name_off = 0;
    bool long_name;
    if (is64) {
      s.Value = b.u64(o);
      name_off = b.u32(o + 8);
      long_name = true;
    } else {
      // In a 32-bit entry the 8 name bytes hold either the name itself or, when the first four are
      // zero, a string table offset in the last four. The 64-bit entry has only the offset.
      long_name = b.u32(o) == 0;
      if (long_name)
        name_off = b.u32(o + 4);
      else
        s.Name = Name8(b.data().substr(o, 8));
      s.Value = b.u32(o + 8);
    }
    s.SectionNumber = static_cast<int16_t>(b.u16(o + 12));
    s.Type = b.u16(o + 14);
    s.StorageClass = static_cast<uint8_t>(b.data()[o + 16]);
    uint64_t numaux = static_cast<uint8_t>(b.data()[o + 17]);
    // An offset of 0 means no name, so Name stays empty instead of pointing into the length bytes.
    if (long_name && name_off != 0) {
      if (name_off >= strings.size())
        return Malformed("symbol name offset " + std::to_string(name_off) + " is out of range");
      size_t end = strings.find('\0', name_off);
      if (end == std::string_view::npos)
        return Malformed("symbol name is not terminated");
      s.Name = std::string(strings.substr(name_off, end - name_off));
    }
    // n - 1 - i is the number of entries after this one and cannot wrap, since i < n. With n = 5
    // and i = 3 one entry is left, so numaux = 2 is refused. This also keeps the read of the last
    // auxiliary entry inside the table.
    if (numaux > n - 1 - i)
      return Malformed("auxiliary entries run past the symbol table");
    if (numaux > 0 &&
        (s.StorageClass == C_EXT || s.StorageClass == C_HIDEXT || s.StorageClass == C_WEAKEXT)) {
      // The csect entry is the last auxiliary entry.
      uint64_t a = o + numaux * SymEntry;
      uint64_t len = b.u32(a);
      uint8_t smtyp = static_cast<uint8_t>(b.data()[a + 10]);
      bool csect = true;
      // The 64-bit entry carries its own type in byte 17, so another kind of auxiliary entry is
      // passed over without an error. Its length is split: a low word of 0x10 and a high word of 1
      // give 0x100000010.
      if (is64) {
        csect = static_cast<uint8_t>(b.data()[a + 17]) == AUX_CSECT;
        len |= static_cast<uint64_t>(b.u32(a + 12)) << 32;
      }
      if (csect) {
        s.HasCsect = true;
        s.CsectLength = len;
        s.SymbolType = smtyp & 7;
        s.StorageMappingClass = static_cast<uint8_t>(b.data()[a + 11]);
      }
    }
    f.Symbols.push_back(std::move(s));
    // Together with the loop's own step this skips the auxiliary entries: at i = 1 with two of
    // them, the next symbol is entry 4. An index into Symbols is therefore not a symbol table
    // index.
    i += numaux;
  }
  return nullptr;
}

error Parse(File& f) {
  std::string_view data = f.Contents();
  Bytes b(data, true);
  auto magic = b.U16(0);
  if (!magic || (*magic != U802TOCMAGIC && *magic != U64_TOCMAGIC))
    return Malformed("bad magic number");
  bool is64 = *magic == U64_TOCMAGIC;
  uint64_t hsize = is64 ? 24 : 20;
  if (b.size() < hsize)
    return Malformed("file header is truncated");
  FileHeader& h = f.Header;
  h.TargetMachine = *magic;
  h.Nscns = b.u16(2);
  h.Timedat = static_cast<int32_t>(b.u32(4));
  // The wider Symptr moves Nsyms to the end of the 64-bit header, while Opthdr and Flags stay at
  // 16 and 18 in both.
  if (is64) {
    h.Symptr = b.u64(8);
    h.Opthdr = b.u16(16);
    h.Flags = b.u16(18);
    h.Nsyms = static_cast<int32_t>(b.u32(20));
  } else {
    h.Symptr = b.u32(8);
    h.Nsyms = static_cast<int32_t>(b.u32(12));
    h.Opthdr = b.u16(16);
    h.Flags = b.u16(18);
  }
  uint64_t entry = is64 ? 72 : 40;
  // The optional header is skipped by its declared size and not read. In a 32-bit file with Opthdr
  // = 72 the section headers start at 92, and the second one at 132. All terms are small enough
  // that neither the sum nor the product below overflows.
  uint64_t at = hsize + h.Opthdr;
  if (!InRange(b.size(), at, h.Nscns * entry))
    return Malformed("section headers run past the end of the file");
  for (uint64_t i = 0; i < h.Nscns; ++i) {
    uint64_t o = at + i * entry;
    Section s;
    s.Name = Name8(data.substr(o, 8));
    if (is64) {
      s.VirtualAddress = b.u64(o + 16);
      s.Size = b.u64(o + 24);
      s.Offset = b.u64(o + 32);
      s.Relptr = b.u64(o + 40);
      s.Lnnoptr = b.u64(o + 48);
      s.Nreloc = b.u32(o + 56);
      s.Nlnno = b.u32(o + 60);
      s.Type = b.u32(o + 64);
    } else {
      s.VirtualAddress = b.u32(o + 12);
      s.Size = b.u32(o + 16);
      s.Offset = b.u32(o + 20);
      s.Relptr = b.u32(o + 24);
      s.Lnnoptr = b.u32(o + 28);
      s.Nreloc = b.u16(o + 32);
      s.Nlnno = b.u16(o + 34);
      s.Type = b.u32(o + 36);
    }
    f.Sections.push_back(std::move(s));
  }
  // Needs Header filled in, since the word size and the table's place come from it. Section
  // numbers in symbols are not checked here but in CSect, when one is used.
  return ReadSymbols(f, b);
}

} // namespace

const Section* File::SectionByName(std::string_view name) const {
  for (const Section& s : Sections)
    if (s.Name == name)
      return &s;
  return nullptr;
}

Result<std::string_view> File::SectionData(const Section& s) const {
  if (s.Type & STYP_BSS)
    return {std::string_view(), nullptr};
  if (auto d = Slice(s.Offset, s.Size))
    return {*d, nullptr};
  return {{}, Malformed("section " + s.Name + " lies past the end of the file")};
}

// The first section-definition symbol with this name decides the result: if its section or range
// is bad, that error is returned with no further search. The fallback to a section name happens
// only when no symbol matches.
Result<std::string_view> File::CSect(std::string_view name) const {
  for (const Symbol& s : Symbols) {
    if (s.Name != name || !s.HasCsect || s.SymbolType != XTY_SD)
      continue;
    // Testing for values below 1 first keeps a negative number from becoming a huge size_t, and
    // keeps the 1-based index below from going under 0.
    if (s.SectionNumber < 1 || static_cast<size_t>(s.SectionNumber) > Sections.size())
      return {{},
              Malformed("csect " + s.Name + " names section " + std::to_string(s.SectionNumber) +
                        ", which does not exist")};
    const Section& sec = Sections[s.SectionNumber - 1];
    auto [data, err] = SectionData(sec);
    if (err)
      return {{}, err};
    // Value is an address, so the section's own address is taken off to get an offset. With a
    // section at 0x1000, a csect at 0x1040 starts at byte 0x40. The comparison comes first because
    // the unsigned subtraction would wrap. In an STYP_BSS section data is empty, so a csect with a
    // nonzero length fails here.
    if (s.Value < sec.VirtualAddress ||
        !InRange(data.size(), s.Value - sec.VirtualAddress, s.CsectLength))
      return {{}, Malformed("csect " + s.Name + " lies outside its section")};
    return {data.substr(s.Value - sec.VirtualAddress, s.CsectLength), nullptr};
  }
  if (const Section* sec = SectionByName(name))
    return SectionData(*sec);
  // An absent name is a plain error and not a FormatError, so callers can tell it from a malformed
  // file.
  return {{}, errors::New("xcoff: no csect or section " + std::string(name))};
}

Result<std::unique_ptr<File>> NewFile(std::string_view data) {
  return debug::NewFile<File>(data, Parse);
}

Result<std::unique_ptr<File>> Open(std::string_view name) {
  return debug::OpenFile<File>(name, Parse);
}

} // namespace golib::xcoff
