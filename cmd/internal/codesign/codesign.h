// Ad-hoc code signatures of Mach-O executables: their size, their contents, and the load
// command that says where a file keeps its signature.
#pragma once

#include "golib/debug/macho/macho.h"
#include "golib/io/io.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace codesign {

inline constexpr uint32_t CSMAGIC_REQUIREMENT = 0xFADE0C00, CSMAGIC_REQUIREMENTS = 0xFADE0C01,
                          CSMAGIC_CODEDIRECTORY = 0xFADE0C02,
                          CSMAGIC_EMBEDDED_SIGNATURE = 0xFADE0CC0,
                          CSMAGIC_DETACHED_SIGNATURE = 0xFADE0CC1;
inline constexpr uint32_t CSSLOT_CODEDIRECTORY = 0;
inline constexpr uint8_t CS_HASHTYPE_SHA1 = 1, CS_HASHTYPE_SHA256 = 2,
                         CS_HASHTYPE_SHA256_TRUNCATED = 3, CS_HASHTYPE_SHA384 = 4;
inline constexpr uint64_t CS_EXECSEG_MAIN_BINARY = 0x1, CS_EXECSEG_ALLOW_UNSIGNED = 0x10,
                          CS_EXECSEG_DEBUGGER = 0x20, CS_EXECSEG_JIT = 0x40,
                          CS_EXECSEG_SKIP_LV = 0x80, CS_EXECSEG_CAN_LOAD_CDHASH = 0x100,
                          CS_EXECSEG_CAN_EXEC_CDHASH = 0x200;
inline constexpr uint32_t LC_CODE_SIGNATURE = 29;

inline constexpr int64_t pageSizeBits = 12, pageSize = 1 << pageSizeBits;

// The code-signature load command.
struct CodeSigCmd {
  uint32_t Cmd = 0, Cmdsize = 0, Dataoff = 0, Datasize = 0;
};

// The bytes a signature over codeSize bytes with identifier id takes.
int64_t Size(int64_t codeSize, std::string_view id);

// Writes the signature into out (at least Size bytes), hashing the first codeSize bytes of
// data page by page. A read error panics: callers pass the file they have just written.
void Sign(std::span<char> out, golib::io::Reader& data, std::string_view id, int64_t codeSize,
          int64_t textOff, int64_t textSize, bool isMain);

// The first code-signature load command of f.
bool FindCodeSigCmd(const golib::macho::File& f, CodeSigCmd* cmd);

} // namespace codesign
