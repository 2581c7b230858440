// Byte-order marks (unit System::Byte_Order_Mark): which encoding the first bytes of a text
// announce, and how many bytes the mark takes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace System::Byte_Order_Mark {

enum class BOM_Kind { UTF8_All, UTF16_LE, UTF16_BE, UTF32_LE, UTF32_BE, Unknown };

struct BOM_Result {
  BOM_Kind Kind;
  std::size_t Length; // bytes of the mark; 0 for Unknown
};

// Looks at most length bytes of text: EF BB BF is UTF-8, FF FE 00 00 UTF-32 little-endian
// (tested before FF FE, UTF-16 little-endian), 00 00 FE FF UTF-32 big-endian, FE FF UTF-16
// big-endian; anything else, or too few bytes, Unknown.
BOM_Result Read_BOM(const uint8_t* text, std::size_t length);

} // namespace System::Byte_Order_Mark
