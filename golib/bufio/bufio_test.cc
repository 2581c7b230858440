// Buffered reading of long lines and buffered writing.
#include "golib/bufio/bufio.h"
#include "golib/bytes/bytes.h"

#include <gtest/gtest.h>

namespace golib::bufio {
namespace {

// Hands out its input a few bytes at a time, as pipes do.
class trickle final : public io::Reader {
public:
  explicit trickle(std::string s) : s_(std::move(s)) {}
  io::IOResult Read(std::span<char> p) override {
    if (pos_ == s_.size())
      return {0, io::ErrEOF};
    // At most 7 bytes a call, so even a 16-byte buffer takes several reads to fill and fill() has
    // to append to what is there.
    size_t n = std::min({p.size(), s_.size() - pos_, size_t{7}});
    std::copy_n(s_.data() + pos_, n, p.data());
    pos_ += n;
    return {n, nullptr};
  }

private:
  std::string s_;
  size_t pos_ = 0;
};

// The 5000 'x' bytes overflow the 4096-byte buffer: the first slice takes 4096, the second the
// other 904 plus the newline, 905 in all.
TEST(BufioTest, LongLineFillsTheBufferAndCanBeSkipped) {
  std::string input = std::string(5000, 'x') + "\nnext\nlast";
  trickle src(input);
  Reader r(src, 4096);
  auto [part, err] = r.ReadSlice('\n');
  EXPECT_EQ(err, ErrBufferFull);
  EXPECT_EQ(part.size(), 4096u);
  // Skip the rest of the long line.
  for (;;) {
    auto [rest, e] = r.ReadSlice('\n');
    if (e != ErrBufferFull) {
      EXPECT_FALSE(e);
      EXPECT_EQ(rest.size(), 5000u - 4096u + 1);
      break;
    }
  }
  Reader::LineResult line = r.ReadLine();
  EXPECT_EQ(line.line, "next");
  EXPECT_FALSE(line.is_prefix);
  // "last" has no newline, so it comes back without an error and the end of input shows only on
  // the following call.
  line = r.ReadLine();
  EXPECT_EQ(line.line, "last");
  EXPECT_FALSE(line.err);
  line = r.ReadLine();
  EXPECT_EQ(line.err, io::ErrEOF);
}

TEST(BufioTest, ReadLinePrefixesAndRunes) {
  // The 40 'y' bytes arrive as 16, 16 and 8, the last piece with its "\r\n" removed.
  trickle src(std::string(40, 'y') + "\r\nh\xc3\xa4");
  Reader r(src, 16);
  Reader::LineResult line = r.ReadLine();
  EXPECT_TRUE(line.is_prefix);
  EXPECT_EQ(line.line.size(), 16u);
  size_t total = line.line.size();
  while (line.is_prefix) {
    line = r.ReadLine();
    total += line.line.size();
  }
  EXPECT_EQ(total, 40u);
  EXPECT_EQ(r.ReadRune().r, 'h');
  Reader::RuneResult rr = r.ReadRune();
  EXPECT_EQ(rr.r, 0xE4);
  EXPECT_EQ(rr.size, 2);
  EXPECT_FALSE(r.UnreadRune());
  EXPECT_EQ(r.ReadRune().r, 0xE4);
  EXPECT_EQ(r.ReadRune().err, io::ErrEOF);
  trickle short_input("abc");
  auto [s, err] = Reader(short_input, 16).ReadString('\n');
  EXPECT_EQ(s, "abc");
  EXPECT_EQ(err, io::ErrEOF);
}

TEST(BufioTest, WriterKeepsUntilFlush) {
  bytes::Buffer out;
  Writer w(out, 8);
  w.WriteString("abc");
  EXPECT_EQ(out.Len(), 0u);
  // Five bytes top up "abc" to 8 and are flushed with it; "ij" stays buffered.
  w.WriteString("defghij");
  EXPECT_EQ(out.String(), "abcdefgh");
  EXPECT_FALSE(w.WriteByte('!'));
  w.WriteRune(0xE4);
  EXPECT_FALSE(w.Flush());
  EXPECT_EQ(out.String(), "abcdefghij!\xc3\xa4");
  std::string big(100, 'z');
  // The buffer is empty after the flush and 100 exceeds 8, so this goes straight through. The 13
  // earlier bytes are 8 + 2 + 1 + 2.
  w.WriteString(big);
  EXPECT_FALSE(w.Flush());
  EXPECT_EQ(out.Len(), 13u + 100u);
}

} // namespace
} // namespace golib::bufio
