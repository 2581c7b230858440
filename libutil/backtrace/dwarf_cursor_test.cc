// The DWARF cursor: LEB128 limits, underflow reporting and the attribute decoder's errors.
#include "libutil/backtrace/dwarf_cursor.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace backtrace {
namespace {

// Exercises the cursor and the attribute decoder on small byte arrays written out in the tests.
// Most tests build a cursor, which owns its bytes and passes record as the error callback, so each
// report lands in a messages object whose two vectors grow in step. The tests then compare the
// results, the bytes consumed and the exact texts, whose trailing number is the cursor's offset
// when the error was reported. The table lookups are called directly with hand-made sections and a
// messages object of their own.
struct messages {
  std::vector<std::string> texts;
  std::vector<int> numbers;
};

// The text is copied into a std::string because the pointer may refer to report_dwarf_error's
// local buffer, which is gone once the call returns.
void record(void* data, const char* message, int error_number) {
  auto* m = static_cast<messages*>(data);
  m->texts.push_back(message);
  m->numbers.push_back(error_number);
}

// The reader holds pointers into bytes and to seen, so a cursor must stay where it was built; a
// copy would still read from and report to the original.
struct cursor {
  std::vector<unsigned char> bytes;
  messages seen;
  dwarf_reader reader;
  explicit cursor(std::vector<unsigned char> b) : bytes(std::move(b)) {
    // Little-endian is the default here; a test that needs the other order sets the reader's flag
    // afterwards.
    init_dwarf_reader(&reader, ".debug_info", bytes.data(), 0, bytes.size(), 0, record, &seen);
  }
};

// Nine groups of ones fill bits 0 to 62 and the tenth supplies bit 63, so the value is already all
// ones. The eleventh byte would be at shift 70: its bit is dropped and reported, after the byte
// was consumed, hence offset 11 and nothing left.
TEST(DwarfCursor, ElevenByteUlebOverflowsOnceAndKeepsLow64Bits) {
  std::vector<unsigned char> bytes(10, 0xff);
  bytes.push_back(0x01);
  cursor c(bytes);
  EXPECT_EQ(read_uleb(&c.reader), ~static_cast<uint64_t>(0));
  ASSERT_EQ(c.seen.texts.size(), 1u);
  EXPECT_EQ(c.seen.texts[0], "LEB128 overflows uint64_t in .debug_info at 11");
  EXPECT_EQ(c.seen.numbers[0], 0);
  EXPECT_EQ(c.reader.left, 0u);
}

TEST(DwarfCursor, SignedLeb) {
  // 7f and 3f differ only in bit 6, the sign bit of the last group, which gives -1 against 63. The
  // three-byte case sums 101 + 1792 + 622592 = 624485 and stays positive because 0x26 has bit 6
  // clear.
  struct {
    std::vector<unsigned char> bytes;
    int64_t value;
  } cases[] = {
      {{0x7f}, -1},
      {{0x3f}, 63},
      {{0x80, 0x7f}, -128},
      {{0xe5, 0x8e, 0x26}, 624485},
  };
  for (const auto& t : cases) {
    cursor c(t.bytes);
    EXPECT_EQ(read_sleb(&c.reader), t.value) << t.value;
    EXPECT_TRUE(c.seen.texts.empty());
  }
  // Ten empty continuation groups push the last byte to shift 70, past the limit. Only the message
  // is checked, not the number.
  std::vector<unsigned char> long_sleb(10, 0x80);
  long_sleb.push_back(0x7f);
  cursor c(long_sleb);
  read_sleb(&c.reader);
  ASSERT_EQ(c.seen.texts.size(), 1u);
  EXPECT_EQ(c.seen.texts[0], "signed LEB128 overflows uint64_t in .debug_info at 11");
}

// The 2-byte read leaves one byte at offset 2. The three reads that follow all need more than that
// and fail, but just the first is reported, and the cursor does not move.
TEST(DwarfCursor, UnderflowReportedOncePerCursorAndLeavesPosition) {
  cursor c({0x01, 0x02, 0x03});
  EXPECT_EQ(read_dwarf_u16(&c.reader), 0x0201);
  EXPECT_EQ(read_dwarf_u32(&c.reader), 0u);
  EXPECT_EQ(c.reader.left, 1u);
  EXPECT_EQ(read_dwarf_u64(&c.reader), 0u);
  EXPECT_EQ(read_dwarf_string(&c.reader), nullptr); // no terminator
  ASSERT_EQ(c.seen.texts.size(), 1u);
  EXPECT_EQ(c.seen.texts[0], "DWARF underflow in .debug_info at 2");
  EXPECT_TRUE(c.reader.reported_underflow);
}

TEST(DwarfCursor, ByteOrderAndAddressSizes) {
  cursor little({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08});
  EXPECT_EQ(read_dwarf_u24(&little.reader), 0x030201u);
  cursor big({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08});
  // Takes effect at once, because the byte order is looked up during each read and not fixed at
  // setup.
  big.reader.is_bigendian = 1;
  EXPECT_EQ(read_dwarf_u64(&big.reader), 0x0102030405060708u);
  cursor odd({0x01, 0x02, 0x03});
  // Three bytes are available, so the failure comes from the size itself; offset 0 in the message
  // shows that nothing was consumed.
  EXPECT_EQ(read_dwarf_address(&odd.reader, 3), 0u);
  ASSERT_EQ(odd.seen.texts.size(), 1u);
  EXPECT_EQ(odd.seen.texts[0], "unrecognized address size in .debug_info at 0");
}

TEST(DwarfAttributes, RejectedForms) {
  // The offsets in the messages show how far decoding got: 0 when the form itself is unknown, 1
  // after an indirect form was read, 4 after a string offset was read.
  struct {
    uint32_t form;
    std::vector<unsigned char> bytes;
    const char* message;
    int error_number;
  } cases[] = {
      {0x02, {0x00}, "unrecognized DWARF form in .debug_info at 0", -1},
      {0x16, {0x21}, "DW_FORM_indirect to DW_FORM_implicit_const in .debug_info at 1", 0},
      {0x16, {0x02}, "unrecognized DWARF form in .debug_info at 1", -1},
      {0x0E, {0x10, 0, 0, 0}, "DW_FORM_strp out of range in .debug_info at 4", 0},
      {0x1F, {0x00, 0, 0, 0}, "DW_FORM_line_strp out of range in .debug_info at 4", 0},
  };
  const char strings[] = "name";
  dwarf_sections sections{};
  sections.data[section_debug_str] = reinterpret_cast<const unsigned char*>(strings);
  // Counts the terminator, so the section is 5 bytes long and the strp offset 0x10 lies outside
  // it. The line string section stays at size 0, which makes even offset 0 invalid.
  sections.size[section_debug_str] = sizeof strings;
  for (const auto& t : cases) {
    cursor c(t.bytes);
    attribute_value value;
    EXPECT_FALSE(decode_attribute(t.form, 0, &c.reader, 0, 4, 8, &sections, nullptr, &value))
        << t.form;
    ASSERT_EQ(c.seen.texts.size(), 1u) << t.form;
    EXPECT_EQ(c.seen.texts[0], t.message);
    EXPECT_EQ(c.seen.numbers[0], t.error_number);
  }
}

TEST(DwarfAttributes, DecodedKinds) {
  // Version matters only to the two 0x10 rows, where the same form takes 8 bytes in version 2 and
  // 4 in version 3. The consumed column catches a form that yields the right value but leaves the
  // cursor in the wrong place for the next attribute.
  struct {
    uint32_t form;
    int version;
    std::vector<unsigned char> bytes;
    attribute_kind kind;
    uint64_t value;
    size_t consumed;
  } cases[] = {
      {0x01, 4, {1, 2, 3, 4, 5, 6, 7, 8}, attribute_kind::address, 0x0807060504030201, 8},
      {0x0B, 4, {0x2a}, attribute_kind::unsigned_value, 42, 1},
      {0x19, 4, {}, attribute_kind::unsigned_value, 1, 0},
      {0x21, 5, {}, attribute_kind::unsigned_value, static_cast<uint64_t>(-7), 0},
      {0x10, 2, {1, 0, 0, 0, 0, 0, 0, 0}, attribute_kind::info_reference, 1, 8},
      {0x10, 3, {1, 0, 0, 0}, attribute_kind::info_reference, 1, 4},
      {0x13, 4, {9, 0, 0, 0}, attribute_kind::unit_reference, 9, 4},
      {0x16, 4, {0x0B, 0x05}, attribute_kind::unsigned_value, 5, 2},
      {0x25, 5, {3}, attribute_kind::string_index, 3, 1},
      {0x2B, 5, {1, 2, 3}, attribute_kind::address_index, 0x030201, 3},
      {0x23, 5, {0x81, 0x01}, attribute_kind::rnglist_index, 129, 2},
      {0x18, 4, {2, 0, 0}, attribute_kind::expression, 0, 3},
      {0x0A, 4, {1, 0}, attribute_kind::block, 0, 2},
      {0x1E, 5, std::vector<unsigned char>(16), attribute_kind::block, 0, 16},
      {0x1F20, 4, {1, 0, 0, 0}, attribute_kind::none, 0, 4}, // no alternate file
      {0x20, 4, {1, 0, 0, 0, 0, 0, 0, 0}, attribute_kind::type_signature, 1, 8},
  };
  // Empty sections are enough, as no row looks up a string.
  dwarf_sections sections{};
  for (const auto& t : cases) {
    cursor c(t.bytes);
    attribute_value value;
    // Every row is given -7 as the implicit constant, but only form 0x21 uses it; the others show
    // that it does not leak into their values.
    ASSERT_TRUE(
        decode_attribute(t.form, -7, &c.reader, 0, t.version, 8, &sections, nullptr, &value))
        << t.form;
    EXPECT_EQ(value.kind, t.kind) << t.form;
    // These kinds leave the union unset, so reading it would compare an indeterminate value.
    if (t.kind != attribute_kind::block && t.kind != attribute_kind::expression &&
        t.kind != attribute_kind::none)
      EXPECT_EQ(value.u.uint, t.value) << t.form;
    EXPECT_EQ(t.bytes.size() - c.reader.left, t.consumed) << t.form;
    EXPECT_TRUE(c.seen.texts.empty()) << t.form;
  }
}

TEST(DwarfAttributes, LongIndirectChainDoesNotRecurse) {
  // About a million indirect forms, each naming another, before the last one names data1 with the
  // value 7. One stack frame per link would be likely to exhaust the stack.
  std::vector<unsigned char> bytes(1 << 20, 0x16);
  bytes.push_back(0x0B);
  bytes.push_back(0x07);
  cursor c(bytes);
  attribute_value value;
  // The sections can be null because neither indirect nor data1 looks at them.
  ASSERT_TRUE(decode_attribute(0x16, 0, &c.reader, 0, 4, 8, nullptr, nullptr, &value));
  EXPECT_EQ(value.u.uint, 7u);
}

TEST(DwarfAttributes, StringIndexThroughOffsetsTable) {
  // The array holds 9 bytes with its final terminator: "zero" starts at 0 and "one" at 5, matching
  // the table's first two entries.
  const char strings[] = "zero\0one";
  // Offsets table: a header-sized gap of 8 bytes (the base), then entries 0 and 5.
  const unsigned char offsets[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 99, 0, 0, 0};
  dwarf_sections sections{};
  sections.data[section_debug_str] = reinterpret_cast<const unsigned char*>(strings);
  sections.size[section_debug_str] = sizeof strings;
  sections.data[section_debug_str_offsets] = offsets;
  sections.size[section_debug_str_offsets] = sizeof offsets;
  messages seen;
  attribute_value value;
  value.kind = attribute_kind::string_index;
  const char* text = nullptr;
  // Entry 1 is at 8 + 1 * 4 = 12, where the table holds 5, the start of "one".
  value.u.uint = 1;
  ASSERT_TRUE(string_of_attribute(&sections, 0, 0, 8, &value, record, &seen, &text));
  EXPECT_STREQ(text, "one");
  value.u.uint = 0;
  ASSERT_TRUE(string_of_attribute(&sections, 0, 0, 8, &value, record, &seen, &text));
  EXPECT_STREQ(text, "zero");
  EXPECT_TRUE(seen.texts.empty());

  value.u.uint = 3; // entry would end past the table
  EXPECT_FALSE(string_of_attribute(&sections, 0, 0, 8, &value, record, &seen, &text));
  value.u.uint = 2; // offset 99 is past .debug_str
  EXPECT_FALSE(string_of_attribute(&sections, 0, 0, 8, &value, record, &seen, &text));
  ASSERT_EQ(seen.texts.size(), 2u);
  // No section or offset follows this text, because the index is rejected before a reader exists
  // and the callback is called directly. The next message comes from a reader that has consumed
  // entry 2, so it gives 8 + 2 * 4 + 4 = 20.
  EXPECT_EQ(seen.texts[0], "DW_FORM_strx value out of range");
  EXPECT_EQ(seen.texts[1], "DW_FORM_strx offset out of range in .debug_str_offsets at 20");
}

// Sixteen bytes with a base of 8 leave room for a single 8-byte address. Index 0 reads 0x10 from
// offset 8, while index 1 would start exactly at the end of the section and is refused.
TEST(DwarfAttributes, AddressAtIndex) {
  const unsigned char addrs[] = {0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0};
  dwarf_sections sections{};
  sections.data[section_debug_addr] = addrs;
  sections.size[section_debug_addr] = sizeof addrs;
  messages seen;
  uint64_t address = 0;
  ASSERT_TRUE(address_at_index(&sections, 8, 8, 0, 0, record, &seen, &address));
  EXPECT_EQ(address, 0x10u);
  EXPECT_FALSE(address_at_index(&sections, 8, 8, 0, 1, record, &seen, &address));
  ASSERT_EQ(seen.texts.size(), 1u);
  EXPECT_EQ(seen.texts[0], "DW_FORM_addrx value out of range");
}

} // namespace
} // namespace backtrace
