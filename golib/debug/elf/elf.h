// Go's debug/elf, as far as the go command reads ELF files: the file header, program
// headers (so that note segments can be walked without section headers), section headers
// with their names, section and segment data, and notes. 32- and 64-bit files of either
// byte order. A File reads from bytes held in memory; every offset and size taken from the
// file is checked before use and a bad one is a *elf.FormatError ("malformed ELF file: ...").
#pragma once

#include "golib/debug/format.h"
#include "golib/errors/errors.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace golib::elf {

enum Class : uint8_t { ELFCLASSNONE = 0, ELFCLASS32 = 1, ELFCLASS64 = 2 };
enum Data : uint8_t { ELFDATANONE = 0, ELFDATA2LSB = 1, ELFDATA2MSB = 2 };
inline constexpr uint32_t PT_NULL = 0, PT_LOAD = 1, PT_NOTE = 4;
inline constexpr uint32_t SHT_NULL = 0, SHT_PROGBITS = 1, SHT_STRTAB = 3, SHT_NOTE = 7,
                          SHT_NOBITS = 8;
inline constexpr uint16_t ET_REL = 1, ET_EXEC = 2, ET_DYN = 3;
inline constexpr uint16_t EM_PPC = 20, EM_PPC64 = 21, EM_X86_64 = 62, EM_AARCH64 = 183;

struct FileHeader {
  Class Class = ELFCLASSNONE;
  Data Data = ELFDATANONE;
  uint8_t Version = 0;
  uint8_t OSABI = 0;
  uint8_t ABIVersion = 0;
  uint16_t Type = 0;
  uint16_t Machine = 0;
  uint64_t Entry = 0;
  uint32_t Flags = 0;
};

struct Prog {
  uint32_t Type = 0;
  uint32_t Flags = 0;
  uint64_t Off = 0;
  uint64_t Vaddr = 0;
  uint64_t Paddr = 0;
  uint64_t Filesz = 0;
  uint64_t Memsz = 0;
  uint64_t Align = 0;
};

struct Section {
  std::string Name;
  uint32_t Type = 0;
  uint64_t Flags = 0;
  uint64_t Addr = 0;
  uint64_t Offset = 0;
  uint64_t Size = 0;
  uint32_t Link = 0;
  uint32_t Info = 0;
  uint64_t Addralign = 0;
  uint64_t Entsize = 0;
};

// One note: the name as stored (Namesz bytes, its NUL included), the type and the
// descriptor, both views into the data the notes were read from.
struct Note {
  std::string_view Name;
  uint32_t Type = 0;
  std::string_view Desc;
};

class File : public debug::Source {
public:
  FileHeader Header;
  std::vector<Prog> Progs;
  std::vector<Section> Sections;

  bool BigEndian() const { return Header.Data == ELFDATA2MSB; }
  // The first section of that name, or null.
  const Section* SectionByName(std::string_view name) const;
  // A section's bytes as stored (empty for SHT_NOBITS); an error when they lie outside the
  // file.
  Result<std::string_view> SectionData(const Section& s) const;
  // The first section of that name's bytes; a missing section is an error too.
  Result<std::string_view> SectionData(std::string_view name) const;
  // A segment's file bytes; an error when they lie outside the file.
  Result<std::string_view> ProgData(const Prog& p) const;
  // The notes of every SHT_NOTE section, in order.
  Result<std::vector<Note>> SectionNotes() const;
  // The notes of every PT_NOTE segment, in order.
  Result<std::vector<Note>> ProgNotes() const;
};

// Reads the headers of the ELF file in data, which must outlive the File.
Result<std::unique_ptr<File>> NewFile(std::string_view data);
// Reads the file whole and its headers.
Result<std::unique_ptr<File>> Open(std::string_view name);

// Walks the notes in data: each is a 4-byte name size, descriptor size and type in the
// given byte order, then the name and the descriptor, each padded to 4 bytes; a note
// starts at a multiple of `align` (a segment's or section's alignment; below 4 means 4).
// Trailing bytes too short for a note header are ignored; a note that runs past the end is
// an error.
Result<std::vector<Note>> ParseNotes(std::string_view data, bool big_endian, uint64_t align);

// The error text's form: "malformed ELF file: WHAT".
error Malformed(std::string what);

} // namespace golib::elf
