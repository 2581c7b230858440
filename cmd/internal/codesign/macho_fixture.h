// A small 64-bit little-endian Mach-O executable for the tests: a __TEXT segment over the
// whole file before the signature and a code-signature command whose area the signer's size
// for the identifier "a.out".
#pragma once

#include "cmd/internal/codesign/codesign.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace codesign_test {

inline void put(std::string& b, size_t off, uint64_t v, int n) {
  for (int i = 0; i < n; i++)
    b[off + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// codeSize bytes of code (header, commands, then filler holding text at textAt) and the
// signature area after them, zeroed.
inline std::string MachOFixture(uint32_t codeSize, std::string_view text = {}, size_t textAt = 0,
                                int64_t sigSize = -1) {
  if (sigSize < 0)
    sigSize = codesign::Size(codeSize, "a.out");
  std::string b(codeSize + static_cast<size_t>(sigSize), '\0');
  put(b, 0, 0xFEEDFACF, 4); // magic, written little-endian: CF FA ED FE
  put(b, 4, 0x0100000C, 4); // cpu
  put(b, 12, 2, 4);         // MH_EXECUTE
  put(b, 16, 2, 4);         // ncmds
  put(b, 20, 72 + 16, 4);   // sizeofcmds
  size_t seg = 32;
  put(b, seg, 0x19, 4);
  put(b, seg + 4, 72, 4);
  b.replace(seg + 8, 6, "__TEXT");
  put(b, seg + 24, 0x100000000, 8); // vmaddr
  put(b, seg + 32, codeSize, 8);    // vmsize
  put(b, seg + 40, 0, 8);           // fileoff
  put(b, seg + 48, codeSize, 8);    // filesize
  size_t sig = seg + 72;
  put(b, sig, codesign::LC_CODE_SIGNATURE, 4);
  put(b, sig + 4, 16, 4);
  put(b, sig + 8, codeSize, 4);
  put(b, sig + 12, static_cast<uint64_t>(sigSize), 4);
  for (size_t i = sig + 16; i < codeSize; i++)
    b[i] = static_cast<char>('a' + i % 26);
  b.replace(textAt, text.size(), text);
  return b;
}

} // namespace codesign_test
