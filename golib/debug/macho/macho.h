// Go's debug/macho, as far as the go command reads Mach-O files: the header, every load
// command as raw words (the code-signature command is found by its number), segments and
// their sections, and section data. 32- and 64-bit files of either byte order; universal
// (fat) files are not read. Every offset and size is checked against the file; a bad one
// is a *macho.FormatError ("malformed Mach-O file: ...").
#pragma once

#include "golib/debug/format.h"
#include "golib/errors/errors.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace golib::macho {

inline constexpr uint32_t Magic32 = 0xfeedface, Magic64 = 0xfeedfacf;
inline constexpr uint32_t LoadCmdSegment = 0x1, LoadCmdSegment64 = 0x19, LoadCmdCodeSignature = 29;
inline constexpr uint32_t TypeObj = 1, TypeExec = 2, TypeDylib = 6;

struct FileHeader {
  uint32_t Magic = 0;
  uint32_t Cpu = 0;
  uint32_t SubCpu = 0;
  uint32_t Type = 0;
  uint32_t Ncmd = 0;
  uint32_t Cmdsz = 0;
  uint32_t Flags = 0;
};

// One load command as stored: its first two words and all of its bytes.
struct Load {
  uint32_t Cmd = 0;
  uint32_t Cmdsize = 0;
  uint64_t Offset = 0; // of the command in the file
  std::string_view Raw;
  bool BigEndian = false;

  // Word i of the command in the file's byte order; nothing past its end.
  std::optional<uint32_t> Word(size_t i) const;
};

struct Section {
  std::string Name;
  std::string Seg;
  uint64_t Addr = 0;
  uint64_t Size = 0;
  uint32_t Offset = 0;
  uint32_t Align = 0;
  uint32_t Reloff = 0;
  uint32_t Nreloc = 0;
  uint32_t Flags = 0;
};

struct Segment {
  std::string Name;
  uint64_t Addr = 0;
  uint64_t Memsz = 0;
  uint64_t Offset = 0;
  uint64_t Filesz = 0;
  uint32_t Maxprot = 0;
  uint32_t Prot = 0;
  uint32_t Nsect = 0;
  uint32_t Flag = 0;
};

class File : public debug::Source {
public:
  FileHeader Header;
  bool BigEndian = false;
  bool Is64 = false;
  std::vector<Load> Loads;
  std::vector<Segment> Segments;
  std::vector<Section> Sections; // of every segment, in file order

  const Segment* SegmentByName(std::string_view name) const;
  const Section* SectionByName(std::string_view name) const;
  // A section's bytes; a zero-fill section has none in the file and gives an empty view.
  Result<std::string_view> SectionData(const Section& s) const;
  Result<std::string_view> SegmentData(const Segment& s) const;
};

// Reads the headers of the Mach-O file in data, which must outlive the File.
Result<std::unique_ptr<File>> NewFile(std::string_view data);
Result<std::unique_ptr<File>> Open(std::string_view name);

error Malformed(std::string what);

} // namespace golib::macho
