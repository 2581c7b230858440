// CRC-32 (IEEE 802.3, reflected polynomial 0xEDB88320): checks separate debug files named
// by a debug link and the xz container's headers, index and block check.
#include "libutil/backtrace/decompress.h"

#include <array>

namespace backtrace {
namespace {

// Slicing by eight: eight tables let the loop fold 8 bytes per step, which keeps checking a
// multi-megabyte debug file or xz block cheap. Table 0 is the classic byte table; table t
// gives the CRC of a byte followed by t zero bytes.
using crc_tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr crc_tables make_crc_tables() {
  crc_tables tables{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    uint32_t crc = byte;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    tables[0][byte] = crc;
  }
  for (uint32_t byte = 0; byte < 256; ++byte)
    for (size_t t = 1; t < 8; ++t)
      tables[t][byte] = (tables[t - 1][byte] >> 8) ^ tables[0][tables[t - 1][byte] & 0xFF];
  return tables;
}

constexpr crc_tables tables = make_crc_tables();

} // namespace

const uint32_t* crc32_byte_table() {
  return tables[0].data();
}

uint32_t update_crc32(const unsigned char* data, size_t length, uint32_t crc) {
  crc = ~crc;
  while (length >= 8) {
    uint32_t low =
        crc ^ (static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
               static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24);
    uint32_t high = static_cast<uint32_t>(data[4]) | static_cast<uint32_t>(data[5]) << 8 |
                    static_cast<uint32_t>(data[6]) << 16 | static_cast<uint32_t>(data[7]) << 24;
    crc = tables[7][low & 0xFF] ^ tables[6][(low >> 8) & 0xFF] ^ tables[5][(low >> 16) & 0xFF] ^
          tables[4][low >> 24] ^ tables[3][high & 0xFF] ^ tables[2][(high >> 8) & 0xFF] ^
          tables[1][(high >> 16) & 0xFF] ^ tables[0][high >> 24];
    data += 8;
    length -= 8;
  }
  while (length-- > 0)
    crc = (crc >> 8) ^ tables[0][(crc ^ *data++) & 0xFF];
  return ~crc;
}

} // namespace backtrace
