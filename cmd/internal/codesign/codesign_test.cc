/*
 * Checks the signer against sizes, offsets and hashes worked out by hand, so a change of layout
 * shows up as a wrong field. One test reads the finished blob back field by field and rehashes the
 * input, and another finds the load command in a fixture that the macho package parses.
 */
#include "cmd/internal/codesign/codesign.h"

#include "cmd/internal/codesign/macho_fixture.h"
#include "golib/bytes/bytes.h"
#include "golib/crypto/sha256/sha256.h"

#include <gtest/gtest.h>

namespace {

// Reads n bytes as a big-endian number; the cast to uint8_t keeps bytes from 0x80 up from being
// sign-extended into the higher bits.
uint64_t be(std::string_view b, size_t off, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; i++)
    v = v << 8 | static_cast<uint8_t>(b[off + static_cast<size_t>(i)]);
  return v;
}

TEST(Codesign, Size) {
  // Fixed part 12 + 8 + 88, plus 6 for "a.out" and its NUL, makes 114; each started page adds 32.
  EXPECT_EQ(codesign::Size(4096, "a.out"), 146);
  EXPECT_EQ(codesign::Size(4097, "a.out"), 178);
  EXPECT_EQ(codesign::Size(0, "a.out"), 114);
}

TEST(Codesign, SignWritesDirectoryAndPageHashes) {
  // Two full pages and one byte, which exercises the short last page.
  std::string code(8193, '\0');
  for (size_t i = 0; i < code.size(); i++)
    code[i] = static_cast<char>(i * 7);
  int64_t size = codesign::Size(8193, "a.out");
  ASSERT_EQ(size, 20 + 88 + 6 + 3 * 32);
  // The non-zero fill means that fields expected to be zero match only if Sign really wrote them.
  std::string out(static_cast<size_t>(size), '\x55');
  golib::bytes::Buffer in(code);
  codesign::Sign(out, in, "a.out", 8193, 0, 8000, true);

  EXPECT_EQ(be(out, 0, 4), 0xFADE0CC0u);
  EXPECT_EQ(be(out, 4, 4), static_cast<uint64_t>(size));
  EXPECT_EQ(be(out, 8, 4), 1u);
  EXPECT_EQ(be(out, 12, 4), 0u);
  EXPECT_EQ(be(out, 16, 4), 20u);
  // The directory follows the 12-byte header and the 8-byte index entry; the offsets in the table
  // count from here.
  size_t cd = 20;
  struct {
    size_t off;
    int n;
    uint64_t want;
  } fields[] = {
      {0, 4, 0xFADE0C02}, {4, 4, uint64_t(size - 20)},
      {8, 4, 0x20400},    {12, 4, 0x20002},
      {16, 4, 88 + 6},    {20, 4, 88},
      {24, 4, 0},         {28, 4, 3},
      {32, 4, 8193},      {36, 1, 32},
      {37, 1, 2},         {38, 1, 0},
      {39, 1, 12},        {40, 4, 0},
      {56, 8, 0},         {64, 8, 0},
      {72, 8, 8000},      {80, 8, 1},
  };
  for (const auto& f : fields)
    EXPECT_EQ(be(out, cd + f.off, f.n), f.want) << "code directory offset " << f.off;
  EXPECT_EQ(out.substr(108, 6), std::string("a.out\0", 6));
  for (size_t page = 0; page < 3; page++) {
    auto h = golib::sha256::Sum256(std::string_view(code).substr(page * 4096, 4096));
    EXPECT_EQ(out.substr(114 + 32 * page, 32), std::string(h.begin(), h.end())) << page;
  }
}

TEST(Codesign, FindCodeSigCmd) {
  std::string file = codesign_test::MachOFixture(8192);
  auto [f, err] = golib::macho::NewFile(file);
  ASSERT_FALSE(err) << err.Error();
  codesign::CodeSigCmd cmd;
  ASSERT_TRUE(codesign::FindCodeSigCmd(*f, &cmd));
  EXPECT_EQ(cmd.Cmd, 29u);
  EXPECT_EQ(cmd.Cmdsize, 16u);
  EXPECT_EQ(cmd.Dataoff, 8192u);
  EXPECT_EQ(cmd.Datasize, static_cast<uint32_t>(codesign::Size(8192, "a.out")));
}

} // namespace
