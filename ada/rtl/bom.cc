// Recognition of the five byte-order marks.
#include "ada/rtl/bom.h"

#include <cstring>

namespace System::Byte_Order_Mark {

namespace {

struct Mark {
  uint8_t Bytes[4];
  std::size_t Length;
  BOM_Kind Kind;
};

// Longer marks first: FF FE 00 00 begins like FF FE.
constexpr Mark Marks[] = {
    {{0xFF, 0xFE, 0x00, 0x00}, 4, BOM_Kind::UTF32_LE},
    {{0x00, 0x00, 0xFE, 0xFF}, 4, BOM_Kind::UTF32_BE},
    {{0xEF, 0xBB, 0xBF, 0}, 3, BOM_Kind::UTF8_All},
    {{0xFF, 0xFE, 0, 0}, 2, BOM_Kind::UTF16_LE},
    {{0xFE, 0xFF, 0, 0}, 2, BOM_Kind::UTF16_BE},
};

} // namespace

BOM_Result Read_BOM(const uint8_t* text, std::size_t length) {
  for (const Mark& mark : Marks)
    if (length >= mark.Length && std::memcmp(text, mark.Bytes, mark.Length) == 0)
      return {mark.Kind, mark.Length};
  return {BOM_Kind::Unknown, 0};
}

} // namespace System::Byte_Order_Mark
