// Go's debug/xcoff, as far as the go command reads AIX objects: the file header, sections
// by name and their data, and the symbol table's control sections (csects), which carry
// the names too long for an 8-byte section name (".go.buildid", ".go_export"). 32-bit
// (magic 0x01DF) and 64-bit (0x01F7) files, big-endian as AIX writes them. Every offset
// and size is checked against the file; a bad one is a *xcoff.FormatError ("malformed
// XCOFF file: ...").
#pragma once

#include "golib/debug/format.h"
#include "golib/errors/errors.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace golib::xcoff {

inline constexpr uint16_t U802TOCMAGIC = 0x01df, U64_TOCMAGIC = 0x01f7;
inline constexpr uint32_t STYP_TEXT = 0x20, STYP_DATA = 0x40, STYP_BSS = 0x80;
inline constexpr uint8_t C_EXT = 2, C_HIDEXT = 107, C_WEAKEXT = 111;
inline constexpr uint8_t XTY_SD = 1;

struct FileHeader {
  uint16_t TargetMachine = 0; // the magic number
  uint16_t Nscns = 0;
  int32_t Timedat = 0;
  uint64_t Symptr = 0;
  int32_t Nsyms = 0;
  uint16_t Opthdr = 0;
  uint16_t Flags = 0;
};

struct Section {
  std::string Name;
  uint64_t VirtualAddress = 0;
  uint64_t Size = 0;
  uint64_t Offset = 0;
  uint64_t Relptr = 0;
  uint64_t Lnnoptr = 0;
  uint32_t Nreloc = 0;
  uint32_t Nlnno = 0;
  uint32_t Type = 0; // s_flags: STYP_*
};

struct Symbol {
  std::string Name;
  uint64_t Value = 0;
  int16_t SectionNumber = 0; // 1-based; 0 and below are special
  uint16_t Type = 0;
  uint8_t StorageClass = 0;
  // From the csect auxiliary entry of external and hidden symbols.
  bool HasCsect = false;
  uint64_t CsectLength = 0;
  uint8_t SymbolType = 0; // x_smtyp & 7: XTY_SD for a section definition
  uint8_t StorageMappingClass = 0;
};

class File : public debug::Source {
public:
  FileHeader Header;
  std::vector<Section> Sections;
  std::vector<Symbol> Symbols;

  bool Is64() const { return Header.TargetMachine == U64_TOCMAGIC; }
  const Section* SectionByName(std::string_view name) const;
  // A section's bytes (empty for STYP_BSS); an error when they lie outside the file.
  Result<std::string_view> SectionData(const Section& s) const;
  // The bytes of the csect (a section-definition symbol) of that name, or of the section
  // of that name when no csect has it; a missing name is an error.
  Result<std::string_view> CSect(std::string_view name) const;
};

// Reads the headers and symbols of the XCOFF file in data, which must outlive the File.
Result<std::unique_ptr<File>> NewFile(std::string_view data);
Result<std::unique_ptr<File>> Open(std::string_view name);

error Malformed(std::string what);

} // namespace golib::xcoff
