// Mach-O reader: the header, then the load commands inside the declared command area,
// each at least 8 bytes and inside what is left of it; segment commands must hold the
// sections they count.
#include "golib/debug/macho/macho.h"

namespace golib::macho {

using debug::Bytes;
using debug::InRange;

error Malformed(std::string what) {
  return MakeError<debug::FormatError>("Mach-O", "*macho.FormatError", std::move(what));
}

// Words are counted from the start of the command, so word 0 is Cmd, word 1 is Cmdsize and the
// command's own fields begin at word 2.
std::optional<uint32_t> Load::Word(size_t i) const {
  return Bytes(Raw, BigEndian).U32(4 * static_cast<uint64_t>(i));
}

namespace {

constexpr uint32_t SectionTypeMask = 0xff, ZeroFill = 1, GBZeroFill = 0xc, TLVZeroFill = 0x12;

std::string Name16(std::string_view field) {
  return std::string(debug::CString(field.substr(0, 16)));
}

// Offsets here count from the start of the command, its first 8 bytes included. The check against
// head is what allows the unchecked u32 and u64 reads of the fixed fields below. The layout is
// chosen by f.Is64, so the caller must already have matched the command's number to the file's
// word size.
error ReadSegment(File& f, const Load& l) {
  Bytes c(l.Raw, f.BigEndian);
  uint64_t head = f.Is64 ? 72 : 56, entry = f.Is64 ? 80 : 68;
  if (c.size() < head)
    return Malformed("segment command is too short");
  Segment s;
  s.Name = Name16(l.Raw.substr(8));
  if (f.Is64) {
    s.Addr = c.u64(24);
    s.Memsz = c.u64(32);
    s.Offset = c.u64(40);
    s.Filesz = c.u64(48);
    s.Maxprot = c.u32(56);
    s.Prot = c.u32(60);
    s.Nsect = c.u32(64);
    s.Flag = c.u32(68);
  } else {
    s.Addr = c.u32(24);
    s.Memsz = c.u32(28);
    s.Offset = c.u32(32);
    s.Filesz = c.u32(36);
    s.Maxprot = c.u32(40);
    s.Prot = c.u32(44);
    s.Nsect = c.u32(48);
    s.Flag = c.u32(52);
  }
  // Dividing the space left, rather than multiplying the count, keeps a huge Nsect from mattering.
  // A 64-bit command of 232 bytes has room for (232 - 72) / 80 = 2 sections. The loop's unchecked
  // reads rely on this bound.
  if (s.Nsect > (c.size() - head) / entry)
    return Malformed("segment " + s.Name + " holds more sections than its command");
  for (uint64_t i = 0; i < s.Nsect; ++i) {
    uint64_t o = head + i * entry;
    Section x;
    x.Name = Name16(l.Raw.substr(o));
    x.Seg = Name16(l.Raw.substr(o + 16));
    if (f.Is64) {
      x.Addr = c.u64(o + 32);
      x.Size = c.u64(o + 40);
      // Steps past the two names (32 bytes) and the address and size, which are 8 bytes each here
      // and 4 each in the 32-bit branch. From there on both layouts hold the same 32-bit fields,
      // so the reads below are shared.
      o += 48;
    } else {
      x.Addr = c.u32(o + 32);
      x.Size = c.u32(o + 36);
      o += 40;
    }
    x.Offset = c.u32(o);
    x.Align = c.u32(o + 4);
    x.Reloff = c.u32(o + 8);
    x.Nreloc = c.u32(o + 12);
    x.Flags = c.u32(o + 16);
    f.Sections.push_back(std::move(x));
  }
  f.Segments.push_back(std::move(s));
  return nullptr;
}

// Runs after Contents() has been set by debug::NewFile or debug::OpenFile. An error may leave f
// partly filled, but those callers then drop it and return null.
error Parse(File& f) {
  std::string_view data = f.Contents();
  if (data.size() < 4)
    return Malformed("bad magic number");
  Bytes be(data, true);
  // The magic number also tells the byte order. A little-endian 64-bit file starts with cf fa ed
  // fe, which matches neither constant when read big-endian but gives 0xfeedfacf in the second
  // try.
  uint32_t m = be.u32(0);
  if (m == Magic32 || m == Magic64) {
    f.BigEndian = true;
  } else {
    m = Bytes(data, false).u32(0);
    if (m != Magic32 && m != Magic64)
      return Malformed("bad magic number");
  }
  f.Is64 = m == Magic64;
  Bytes b(data, f.BigEndian);
  // The fields read below sit at the same offsets in both sizes; the 64-bit header is just 4 bytes
  // longer, which moves the start of the commands.
  uint64_t hsize = f.Is64 ? 32 : 28;
  if (b.size() < hsize)
    return Malformed("file header is truncated");
  FileHeader& h = f.Header;
  h.Magic = m;
  h.Cpu = b.u32(4);
  h.SubCpu = b.u32(8);
  h.Type = b.u32(12);
  h.Ncmd = b.u32(16);
  h.Cmdsz = b.u32(20);
  h.Flags = b.u32(24);
  if (!InRange(b.size(), hsize, h.Cmdsz))
    return Malformed("load commands run past the end of the file");
  std::string_view area = data.substr(hsize, h.Cmdsz);
  Bytes cmds(area, f.BigEndian);
  // Each command takes at least 8 bytes, which bounds the count by the area.
  if (h.Ncmd > area.size() / 8)
    return Malformed("load command count " + std::to_string(h.Ncmd) +
                     " does not fit the command area");
  uint64_t off = 0;
  for (uint32_t i = 0; i < h.Ncmd; ++i) {
    if (!InRange(cmds.size(), off, 8))
      return Malformed("load command " + std::to_string(i) + " runs past the command area");
    Load l;
    l.Cmd = cmds.u32(off);
    l.Cmdsize = cmds.u32(off + 4);
    l.Offset = hsize + off;
    l.BigEndian = f.BigEndian;
    // A size below 8 would not even cover the two words just read, and a size of 0 would leave off
    // in place, so the same command would be read again. The range check is against the command
    // area, not the whole file.
    if (l.Cmdsize < 8 || !InRange(cmds.size(), off, l.Cmdsize))
      return Malformed("load command " + std::to_string(i) + " has a bad size " +
                       std::to_string(l.Cmdsize));
    l.Raw = area.substr(off, l.Cmdsize);
    off += l.Cmdsize;
    if (l.Cmd == LoadCmdSegment || l.Cmd == LoadCmdSegment64) {
      // ReadSegment takes its field offsets from f.Is64 alone, so a command of the other size
      // would be decoded with the wrong layout.
      if (l.Cmd != (f.Is64 ? LoadCmdSegment64 : LoadCmdSegment))
        return Malformed("segment command of the other word size");
      if (error err = ReadSegment(f, l))
        return err;
    }
    f.Loads.push_back(l);
  }
  return nullptr;
}

} // namespace

const Segment* File::SegmentByName(std::string_view name) const {
  for (const Segment& s : Segments)
    if (s.Name == name)
      return &s;
  return nullptr;
}

// Compares the section name only and ignores Seg, so when two segments hold a section of the same
// name the first one stored wins. The pointer refers into Sections and lasts only while that
// vector is unchanged.
const Section* File::SectionByName(std::string_view name) const {
  for (const Section& s : Sections)
    if (s.Name == name)
      return &s;
  return nullptr;
}

// The low byte of Flags holds the section type. Zero-fill types return before the range check, so
// their Offset and Size are not tested against the file.
Result<std::string_view> File::SectionData(const Section& s) const {
  uint32_t type = s.Flags & SectionTypeMask;
  if (type == ZeroFill || type == GBZeroFill || type == TLVZeroFill)
    return {std::string_view(), nullptr};
  if (auto d = Slice(s.Offset, s.Size))
    return {*d, nullptr};
  return {{}, Malformed("section " + s.Name + " lies past the end of the file")};
}

Result<std::string_view> File::SegmentData(const Segment& s) const {
  if (auto d = Slice(s.Offset, s.Filesz))
    return {*d, nullptr};
  return {{}, Malformed("segment " + s.Name + " lies past the end of the file")};
}

Result<std::unique_ptr<File>> NewFile(std::string_view data) {
  return debug::NewFile<File>(data, Parse);
}

Result<std::unique_ptr<File>> Open(std::string_view name) {
  return debug::OpenFile<File>(name, Parse);
}

} // namespace golib::macho
