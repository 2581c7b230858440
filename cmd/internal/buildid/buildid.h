// Build IDs in package archives and executables: reading them, finding and hashing them,
// and writing a new ID in place.
#pragma once

#include "golib/errors/errors.h"
#include "golib/io/io.h"
#include "golib/os/os.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace buildid {

// The build ID recorded in the named archive or executable; "" when it has none.
golib::Result<std::string> ReadFile(std::string_view name);

struct FindResult {
  std::vector<int64_t> matches; // offsets of id, in increasing order
  std::array<uint8_t, 32> hash; // SHA-256 of the input with every match zeroed
  golib::error err;
};
// Reads r through a buffer of bufSize bytes (0: 31744) and finds every occurrence of id.
// When r is an os::File holding a Mach-O executable, its code signature reads as zeros.
FindResult FindAndHash(golib::io::Reader& r, std::string_view id, int bufSize);

// Writes id at each offset of pos; a Mach-O executable whose signature the signer made is
// signed again. The first error is returned.
golib::error Rewrite(golib::os::File& w, const std::vector<int64_t>& pos, std::string_view id);

// The 20-character form of the first 120 bits of h.
std::string HashToString(const std::array<uint8_t, 32>& h);

// The descriptor of the first note of that name and type in the ELF file's note sections.
golib::Result<std::optional<std::string>> ReadELFNote(std::string_view filename,
                                                      std::string_view name, int32_t typ);

} // namespace buildid
