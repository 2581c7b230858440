// Byte-order marks: every mark, the UTF-32/UTF-16 overlap, and buffers shorter than a mark
// (each copied into an allocation of exactly its length, so the sanitizer run catches a read
// past it).
#include "ada/rtl/bom.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using System::Byte_Order_Mark::BOM_Kind;
using System::Byte_Order_Mark::Read_BOM;

struct Case {
  std::vector<uint8_t> Bytes;
  BOM_Kind Kind;
  std::size_t Length;
};

const Case Cases[] = {
    {{0xEF, 0xBB, 0xBF, 'x'}, BOM_Kind::UTF8_All, 3},
    {{0xFF, 0xFE, 0x00, 0x00}, BOM_Kind::UTF32_LE, 4},
    {{0x00, 0x00, 0xFE, 0xFF}, BOM_Kind::UTF32_BE, 4},
    {{0xFF, 0xFE, 'a', 0x00}, BOM_Kind::UTF16_LE, 2},
    {{0xFE, 0xFF, 0x00, 'a'}, BOM_Kind::UTF16_BE, 2},
    {{'-', '-', ' ', 'x'}, BOM_Kind::Unknown, 0},
    // Short buffers: a prefix of a longer mark is only what it can be.
    {{0xFF, 0xFE, 0x00}, BOM_Kind::UTF16_LE, 2},
    {{0xFF, 0xFE}, BOM_Kind::UTF16_LE, 2},
    {{0xEF, 0xBB}, BOM_Kind::Unknown, 0},
    {{0x00, 0x00, 0xFE}, BOM_Kind::Unknown, 0},
    {{0xFE}, BOM_Kind::Unknown, 0},
    {{}, BOM_Kind::Unknown, 0},
};

TEST(ByteOrderMark, Table) {
  for (const Case& c : Cases) {
    auto exact = std::make_unique<uint8_t[]>(c.Bytes.size());
    std::copy(c.Bytes.begin(), c.Bytes.end(), exact.get());
    auto result = Read_BOM(exact.get(), c.Bytes.size());
    EXPECT_EQ(result.Kind, c.Kind)
        << "case of " << c.Bytes.size() << " bytes, first " << (c.Bytes.empty() ? -1 : c.Bytes[0]);
    EXPECT_EQ(result.Length, c.Length) << "case of " << c.Bytes.size() << " bytes";
  }
}

} // namespace
