// Decoders of compressed debug sections, checked against zlib, zstd and liblzma: those
// libraries make the inputs (at several levels and strategies) and our decoders must give
// back the original bytes; the forms we reject and corrupt inputs must fail cleanly.
#include "libutil/backtrace/decompress.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <iterator>
#include <lzma.h>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>
#define ZSTD_STATIC_LINKING_ONLY // ZSTD_compressSequences: frames with chosen sequences
#include <zstd.h>

#include "libutil/backtrace/memory.h"

namespace backtrace {
namespace {

using bytes = std::vector<unsigned char>;

// Material to compress. "debug" is the test program itself, a file full of DWARF.
bytes own_executable(size_t limit) {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (data.size() > limit)
    data.resize(limit);
  return data;
}

bytes sample(const std::string& kind, size_t size) {
  bytes data;
  std::mt19937 random(42);
  if (kind == "debug")
    return own_executable(size);
  if (kind == "zeros")
    return bytes(size, 0);
  if (kind == "random") {
    for (size_t i = 0; i < size; ++i)
      data.push_back(static_cast<unsigned char>(random()));
  } else if (kind == "runs") {
    while (data.size() < size)
      data.insert(data.end(), 1 + random() % 300, static_cast<unsigned char>(random() % 3));
    data.resize(size);
  } else { // "text": words from a small vocabulary, like DWARF strings
    const char* words[] = {"backtrace_state", "unsigned",         "DW_TAG_subprogram",  "size_t",
                           "operator new",    "std::vector<int>", "libutil/backtrace/", ".cc"};
    while (data.size() < size) {
      const char* w = words[random() % 8];
      data.insert(data.end(), w, w + strlen(w));
      data.push_back(random() % 5 == 0 ? '\n' : ' ');
    }
    data.resize(size);
  }
  return data;
}

// --- checksums --------------------------------------------------------------------------------

TEST(Crc32, MatchesZlibAndContinues) {
  bytes text = sample("text", 10007);
  EXPECT_EQ(update_crc32(text.data(), 0), 0u);
  for (size_t length : {1, 3, 4, 5, 64, 10007})
    EXPECT_EQ(update_crc32(text.data(), length), ::crc32(0, text.data(), static_cast<uInt>(length)))
        << length;
  uint32_t first = update_crc32(text.data(), 333);
  EXPECT_EQ(update_crc32(text.data() + 333, text.size() - 333, first),
            ::crc32(0, text.data(), static_cast<uInt>(text.size())));
  const unsigned char check[] = "123456789";
  EXPECT_EQ(update_crc32(check, 9), 0xCBF43926u);
}

TEST(Crc64, MatchesLiblzmaAndContinues) {
  bytes text = sample("text", 10007);
  EXPECT_EQ(update_crc64(text.data(), 0), 0u);
  // Short inputs go through the table; from 128 bytes on, carry-less multiplication takes
  // the 16-byte blocks (64 at a time) where the processor has it, and the table the rest.
  for (size_t length : {1, 7, 8, 9, 64, 127, 128, 129, 143, 144, 191, 192, 1000, 10007})
    for (size_t start : {0, 3})
      EXPECT_EQ(update_crc64(text.data() + start, length),
                lzma_crc64(text.data() + start, length, 0))
          << length << " from " << start;
  uint64_t first = update_crc64(text.data(), 333);
  EXPECT_EQ(update_crc64(text.data() + 333, text.size() - 333, first),
            lzma_crc64(text.data(), text.size(), 0));
  const unsigned char check[] = "123456789";
  EXPECT_EQ(update_crc64(check, 9), 0x995DC9BBDF1939FAu);
}

// Hashing in steps of any size gives the hash of the whole; the frames of the zstd tests
// check it against libzstd's on longer inputs.
TEST(Xxh64, KnownValuesAndSteps) {
  struct {
    const char* text;
    uint64_t hash;
  } known[] = {{"", 0xEF46DB3751D8E999u}, {"abc", 0x44BC2CF5AD770999u}};
  for (auto& k : known) {
    xxh64_stream h;
    EXPECT_EQ(h.finish(reinterpret_cast<const unsigned char*>(k.text), strlen(k.text)), k.hash)
        << k.text;
  }
  bytes text = sample("text", 1000);
  xxh64_stream whole;
  uint64_t expected = whole.finish(text.data(), text.size());
  for (size_t step : {1, 31, 32, 33, 100}) {
    xxh64_stream h;
    for (size_t end = 0; end < text.size(); end += step)
      h.advance(text.data(), end);
    EXPECT_EQ(h.finish(text.data(), text.size()), expected) << step;
  }
}

// --- zlib -----------------------------------------------------------------------------------

bytes zlib_compress(const bytes& data, int level, int strategy = Z_DEFAULT_STRATEGY) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 15, 9, strategy), Z_OK);
  bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
  z.next_in = const_cast<unsigned char*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

int inflate(const bytes& input, bytes& output) {
  std::vector<uint16_t> scratch(zdebug_scratch_size / 2);
  return inflate_zlib_buffer(input.data(), input.size(), scratch.data(), output.data(),
                             output.size());
}

TEST(InflateZlib, RoundTripsEveryLevelAndStrategy) {
  struct {
    const char* kind;
    size_t size;
  } inputs[] = {{"text", 200000},   {"random", 70000}, {"runs", 100000},
                {"debug", 2 << 20}, {"text", 1},       {"text", 0}};
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FIXED, Z_RLE, Z_HUFFMAN_ONLY, Z_FILTERED};
  for (auto& in : inputs) {
    bytes data = sample(in.kind, in.size);
    for (int level : {0, 1, 6, 9})
      for (int strategy : strategies) {
        if (level == 0 && strategy != Z_DEFAULT_STRATEGY)
          continue;
        bytes compressed = zlib_compress(data, level, strategy);
        bytes out(data.size());
        ASSERT_EQ(inflate(compressed, out), 1)
            << in.kind << " " << data.size() << " level " << level << " strategy " << strategy;
        ASSERT_TRUE(out == data) << in.kind << " level " << level << " strategy " << strategy;
      }
  }
}

TEST(InflateZlib, RejectsWrongSizeOrChecksumOrTruncation) {
  bytes data = sample("text", 5000);
  bytes good = zlib_compress(data, 6);
  bytes out(data.size());
  ASSERT_EQ(inflate(good, out), 1);

  bytes bad_sum = good;
  bad_sum.back() ^= 1; // the data decodes, the Adler-32 does not match
  EXPECT_EQ(inflate(bad_sum, out), 0);
  bytes shorter(data.size() - 1), longer(data.size() + 1);
  EXPECT_EQ(inflate(good, shorter), 0);
  EXPECT_EQ(inflate(good, longer), 0);
  bytes trailing = good;
  trailing.push_back(0);
  EXPECT_EQ(inflate(trailing, out), 0);
  for (size_t cut = 0; cut < good.size(); ++cut) {
    bytes truncated(good.begin(), good.begin() + static_cast<long>(cut));
    EXPECT_EQ(inflate(truncated, out), 0) << cut;
  }
}

TEST(InflateZlib, RejectsBadHeaders) {
  bytes good = zlib_compress(sample("text", 100), 6);
  bytes out(100);
  struct {
    unsigned char cmf, flg;
    const char* what;
  } cases[] = {{0x77, 0x01, "method 7"},
               {0x88, 0x01, "window field 8"},
               {0x78, 0x20, "preset dictionary"},
               {0x78, 0x02, "not divisible by 31"}};
  for (auto& c : cases) {
    bytes input = good;
    input[0] = c.cmf;
    input[1] = c.flg;
    // Fix the check bits where the case is not about them.
    if (std::string(c.what) != "not divisible by 31")
      input[1] =
          static_cast<unsigned char>(input[1] + (31 - ((input[0] << 8) | input[1]) % 31) % 31);
    EXPECT_EQ(inflate(input, out), 0) << c.what;
  }
}

uint32_t adler(const bytes& data) {
  return static_cast<uint32_t>(adler32(1, data.data(), static_cast<uInt>(data.size())));
}

void put_be32(bytes& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out[at + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

TEST(InflateZlib, ConcatenatedStreamsAreCheckedAgainstTheWholeOutput) {
  bytes a = sample("text", 3000), b = sample("runs", 2000);
  bytes whole = a;
  whole.insert(whole.end(), b.begin(), b.end());
  bytes input = zlib_compress(a, 6);
  bytes second = zlib_compress(b, 1);
  input.insert(input.end(), second.begin(), second.end());
  bytes out(whole.size());
  // As the libraries write it, the last trailer sums only the second part: rejected.
  EXPECT_EQ(inflate(input, out), 0);
  put_be32(input, input.size() - 4, adler(whole));
  ASSERT_EQ(inflate(input, out), 1);
  EXPECT_TRUE(out == whole);
}

// LSB-first bit writer for hand-made DEFLATE streams.
struct bit_writer {
  bytes out{0x78, 0x01};
  unsigned bit = 0;
  void put(unsigned value, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
      if (bit == 0)
        out.push_back(0);
      out.back() |= static_cast<unsigned char>(((uint64_t{value} >> i) & 1) << bit);
      bit = (bit + 1) & 7;
    }
  }
  bytes finish(const bytes& expected) {
    bytes result = out;
    result.resize(result.size() + 4);
    put_be32(result, result.size() - 4, adler(expected));
    return result;
  }
};

TEST(InflateZlib, HandMadeBlocks) {
  bytes hello = {'h', 'i'};
  // A stored block: its bytes come back.
  bit_writer stored;
  stored.put(1, 1);
  stored.put(0, 2);
  stored.bit = 0;
  stored.out.insert(stored.out.end(), {2, 0, 0xFD, 0xFF, 'h', 'i'});
  bytes out(2);
  EXPECT_EQ(inflate(stored.finish(hello), out), 1);
  EXPECT_TRUE(out == hello);

  // NLEN that is not LEN's complement.
  bit_writer nlen;
  nlen.put(1, 1);
  nlen.put(0, 2);
  nlen.bit = 0;
  nlen.out.insert(nlen.out.end(), {2, 0, 0xFD, 0xFE, 'h', 'i'});
  EXPECT_EQ(inflate(nlen.finish(hello), out), 0);

  // Block type 3.
  bit_writer reserved;
  reserved.put(1, 1);
  reserved.put(3, 2);
  reserved.put(0, 32);
  EXPECT_EQ(inflate(reserved.finish(hello), out), 0);

  // A dynamic block whose first code length is the repeat code 16: the code-length code
  // gives 16 and 17 one bit each (HCLEN + 4 = 4 entries: 16, 17, 18, 0).
  bit_writer repeat;
  repeat.put(1, 1);
  repeat.put(2, 2);
  repeat.put(0, 5);  // HLIT
  repeat.put(0, 5);  // HDIST
  repeat.put(0, 4);  // HCLEN
  repeat.put(1, 3);  // length of 16
  repeat.put(1, 3);  // length of 17
  repeat.put(0, 3);  // 18
  repeat.put(0, 3);  // 0
  repeat.put(0, 1);  // code of 16
  repeat.put(0, 40); // its repeat count and padding
  EXPECT_EQ(inflate(repeat.finish(hello), out), 0);

  // Runs of zeros (code 17) that go past the 258 lengths the header announced.
  bit_writer overrun;
  overrun.put(1, 1);
  overrun.put(2, 2);
  overrun.put(0, 5);
  overrun.put(0, 5);
  overrun.put(0, 4);
  overrun.put(1, 3);
  overrun.put(1, 3);
  overrun.put(0, 3);
  overrun.put(0, 3);
  for (int i = 0; i < 40; ++i) { // 40 runs of 10 zeros: past the 258 lengths
    overrun.put(1, 1);
    overrun.put(7, 3);
  }
  EXPECT_EQ(inflate(overrun.finish(hello), out), 0);
}

// A fixed-code block's symbols, Huffman codes written first bit first as DEFLATE packs them.
struct fixed_block_writer : bit_writer {
  void code(unsigned value, unsigned length) {
    for (unsigned i = length; i-- > 0;)
      put((value >> i) & 1, 1);
  }
  void symbol(unsigned s) {
    if (s < 144)
      code(0x30 + s, 8);
    else if (s < 256)
      code(0x190 + s - 144, 9);
    else if (s < 280)
      code(s - 256, 7);
    else
      code(0xC0 + s - 280, 8);
  }
};

// Faults met well inside a long block, where the decoder takes its fast path (plenty of
// input and output left), are refused as they are near the end of the input.
TEST(InflateZlib, FaultsInsideALongBlock) {
  struct {
    const char* name;
    unsigned prefix;  // literals before the item
    unsigned item[3]; // length symbol, distance symbol, its extra bits
    int expected;
  } cases[] = {
      {"a match of the written bytes", 300, {257, 3, 0}, 1},
      {"a match with extra bits", 300, {265, 8, 5}, 1},
      {"length symbol 286", 300, {286}, 0},
      {"length symbol 287", 300, {287}, 0},
      {"distance symbol 30", 300, {257, 30}, 0},
      {"distance symbol 31", 300, {257, 31}, 0},
      {"a distance before the output", 2, {257, 3, 0}, 0},
      {"a distance with extra bits before the output", 10, {265, 8, 5}, 0},
  };
  for (auto& c : cases) {
    fixed_block_writer w;
    w.put(1, 1);
    w.put(1, 2);
    bytes expected;
    for (unsigned i = 0; i < c.prefix; ++i) {
      w.symbol('a' + i % 26);
      expected.push_back(static_cast<unsigned char>('a' + i % 26));
    }
    unsigned symbol = c.item[0];
    w.symbol(symbol);
    if (symbol == 257 || symbol == 265) {
      unsigned length = symbol == 257 ? 3 : 12; // 265 is 11 or 12 with one extra bit
      if (symbol == 265)
        w.put(1, 1);
      w.code(c.item[1], 5);
      unsigned distance = c.item[1] == 3 ? 4 : 17 + c.item[2]; // 8 is 17-24 with 3 bits
      if (c.item[1] == 8)
        w.put(c.item[2], 3);
      for (unsigned i = 0; c.expected == 1 && i < length; ++i)
        expected.push_back(expected[expected.size() - distance]);
    }
    for (int i = 0; i < 300; ++i) // more literals: the fault is far from the end
      w.symbol('z');
    expected.insert(expected.end(), 300, 'z');
    w.symbol(256);
    bytes out(expected.size());
    EXPECT_EQ(inflate(w.finish(expected), out), c.expected) << c.name;
    if (c.expected == 1)
      EXPECT_TRUE(out == expected) << c.name;
  }
}

TEST(BuildInflateTable, RejectsInvalidCodes) {
  uint16_t scratch[32 + 320];
  std::vector<uint16_t> table(inflate_table_entries);
  const unsigned char complete[] = {1, 2, 3, 3};
  EXPECT_EQ(build_inflate_table(complete, 4, scratch, table.data()), 1);
  const unsigned char oversubscribed[] = {1, 1, 1};
  EXPECT_EQ(build_inflate_table(oversubscribed, 3, scratch, table.data()), 0);
  const unsigned char too_long[] = {1, 16};
  EXPECT_EQ(build_inflate_table(too_long, 2, scratch, table.data()), 0);
  // A deep, complete code: lengths 1, 2, ..., 14, 15, 15 reaches the second level.
  unsigned char deep[16];
  for (int i = 0; i < 15; ++i)
    deep[i] = static_cast<unsigned char>(i + 1);
  deep[15] = 15;
  EXPECT_EQ(build_inflate_table(deep, 16, scratch, table.data()), 1);
  deep[15] = 14; // now over-subscribed at length 14
  EXPECT_EQ(build_inflate_table(deep, 16, scratch, table.data()), 0);
}

// Every complete code of up to 288 symbols builds, however deep: random code trees whose
// leaves are split from the newest one half of the time, so many codes reach 15 bits.
TEST(BuildInflateTable, BuildsDeepCompleteCodes) {
  std::mt19937 random(7);
  uint16_t scratch[32 + 320];
  std::vector<uint16_t> table(inflate_table_entries);
  for (int round = 0; round < 3000; ++round) {
    size_t count = round % 3 == 0 ? 30 : 286 + round % 3;
    std::vector<unsigned char> depths{0};
    while (depths.size() < count) {
      size_t leaf = random() % 2 ? depths.size() - 1 : random() % depths.size();
      if (depths[leaf] == 15)
        continue;
      ++depths[leaf];
      depths.push_back(depths[leaf]);
    }
    std::shuffle(depths.begin(), depths.end(), random);
    ASSERT_EQ(build_inflate_table(depths.data(), count, scratch, table.data()), 1) << round;
  }
}

TEST(ExpandZdebugSection, TagSizeAndData) {
  backtrace_state state{};
  std::vector<uint16_t> scratch(zdebug_scratch_size / 2);
  bytes data = sample("text", 12345);
  bytes section = {'Z', 'L', 'I', 'B', 0, 0, 0, 0, 0, 0, 0x30, 0x39};
  bytes compressed = zlib_compress(data, 9);
  section.insert(section.end(), compressed.begin(), compressed.end());
  unsigned char* out = nullptr;
  size_t out_size = 0;
  ASSERT_EQ(expand_zdebug_section(&state, section.data(), section.size(), scratch.data(), nullptr,
                                  nullptr, &out, &out_size),
            1);
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(bytes(out, out + out_size) == data);

  struct {
    const char* what;
    size_t at;
    unsigned char value;
    size_t size;
  } cases[] = {{"no tag", 0, 'X', section.size()},
               {"too short", 0, 'Z', 11},
               {"wrong size", 11, 0x3A, section.size()},
               {"absurd size", 4, 0x7F, section.size()},
               {"corrupt data", 40, 0x55, section.size()}};
  for (auto& c : cases) {
    bytes bad = section;
    bad[c.at] = c.value;
    out = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(expand_zdebug_section(&state, bad.data(), c.size, scratch.data(), nullptr, nullptr,
                                    &out, &out_size),
              1)
        << c.what;
    EXPECT_EQ(out, nullptr) << c.what;
  }
  ASSERT_EQ(expand_zdebug_buffer(&state, section.data(), section.size(), nullptr, nullptr, &out,
                                 &out_size),
            1);
  EXPECT_TRUE(bytes(out, out + out_size) == data);
}

// --- zstd -----------------------------------------------------------------------------------

bytes zstd_compress(const bytes& data, int level, bool checksum = false, int window_log = 0) {
  ZSTD_CCtx* context = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, level);
  ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, checksum ? 1 : 0);
  if (window_log != 0)
    ZSTD_CCtx_setParameter(context, ZSTD_c_windowLog, window_log);
  bytes out(ZSTD_compressBound(data.size()));
  size_t size = ZSTD_compress2(context, out.data(), out.size(), data.data(), data.size());
  EXPECT_FALSE(ZSTD_isError(size));
  ZSTD_freeCCtx(context);
  out.resize(size);
  return out;
}

bool single_segment(const bytes& frame) {
  return frame.size() > 4 && (frame[4] & 0x20) != 0;
}

int zstd_decode(const bytes& input, bytes& output) {
  std::vector<uint64_t> scratch(compressed_section_scratch_size / 8);
  return decompress_zstd_frame(input.data(), input.size(),
                               reinterpret_cast<unsigned char*>(scratch.data()), output.data(),
                               output.size());
}

TEST(DecompressZstd, RoundTripsSingleSegmentFrames) {
  struct {
    const char* kind;
    size_t size;
  } inputs[] = {{"text", 300000},   {"random", 100000}, {"runs", 200000},
                {"debug", 3 << 20}, {"text", 1},        {"text", 200},
                {"text", 0},        {"text", 70000},    {"zeros", 400000}};
  for (auto& in : inputs) {
    bytes data = sample(in.kind, in.size);
    for (int level : {-5, 1, 3, 9, 19}) {
      // A window at least as large as the data makes the frame single-segment.
      bytes frame = zstd_compress(data, level, level != 1, 23);
      ASSERT_TRUE(single_segment(frame)) << in.kind << " level " << level;
      bytes out(data.size());
      ASSERT_EQ(zstd_decode(frame, out), 1) << in.kind << " " << data.size() << " level " << level;
      ASSERT_TRUE(out == data) << in.kind << " level " << level;
    }
  }
}

TEST(DecompressZstd, RejectsUnsupportedFramesAndWrongSizes) {
  bytes data = sample("text", 100000);
  bytes frame = zstd_compress(data, 3);
  ASSERT_TRUE(single_segment(frame));
  bytes out(data.size());
  ASSERT_EQ(zstd_decode(frame, out), 1);

  bytes shorter(data.size() - 1), longer(data.size() + 1);
  EXPECT_EQ(zstd_decode(frame, shorter), 0);
  EXPECT_EQ(zstd_decode(frame, longer), 0);
  bytes magic = frame;
  magic[0] ^= 1;
  EXPECT_EQ(zstd_decode(magic, out), 0);
  bytes dictionary = frame;
  dictionary[4] |= 1; // a dictionary id flag
  EXPECT_EQ(zstd_decode(dictionary, out), 0);
  bytes trailing = frame;
  trailing.push_back(0);
  EXPECT_EQ(zstd_decode(trailing, out), 0);
  for (size_t cut = 0; cut < frame.size(); cut += 1 + cut / 16) {
    bytes truncated(frame.begin(), frame.begin() + static_cast<long>(cut));
    EXPECT_EQ(zstd_decode(truncated, out), 0) << cut;
  }
  // Skippable frames are not handled.
  bytes skippable = {0x50, 0x2A, 0x4D, 0x18, 0, 0, 0, 0};
  bytes none;
  EXPECT_EQ(zstd_decode(skippable, none), 0);
}

// Frames with a window descriptor in place of the single-segment flag, as objcopy writes
// for sections larger than its window: the output is the window, and the content size may
// be left out, when the section header gives it.
TEST(DecompressZstd, FramesWithAWindowDescriptor) {
  struct {
    const char* kind;
    size_t size;
    int level;
    int window_log;
    bool content_size;
  } cases[] = {
      {"debug", 3 << 20, 3, 0, true}, // libzstd's own choice for a 3 MiB input: 2 MiB window
      {"debug", 3 << 20, 19, 0, false}, {"text", 300000, 1, 10, true},
      {"runs", 200000, 9, 12, false},   {"random", 100000, 3, 15, true},
  };
  for (auto& c : cases) {
    bytes data = sample(c.kind, c.size);
    for (bool checksum : {false, true}) {
      ZSTD_CCtx* context = ZSTD_createCCtx();
      ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, c.level);
      ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, checksum ? 1 : 0);
      ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, c.content_size ? 1 : 0);
      if (c.window_log != 0)
        ZSTD_CCtx_setParameter(context, ZSTD_c_windowLog, c.window_log);
      bytes frame(ZSTD_compressBound(data.size()));
      frame.resize(ZSTD_compress2(context, frame.data(), frame.size(), data.data(), data.size()));
      ZSTD_freeCCtx(context);
      std::string name = std::string(c.kind) + " level " + std::to_string(c.level) + " window " +
                         std::to_string(c.window_log) + (checksum ? " checksum" : "");
      ASSERT_FALSE(single_segment(frame)) << name;
      ASSERT_EQ((frame[4] >> 6) != 0, c.content_size) << name;
      bytes out(data.size());
      ASSERT_EQ(zstd_decode(frame, out), 1) << name;
      ASSERT_TRUE(out == data) << name;
      // Without a content size in the frame, the size given must still be the real one.
      bytes shorter(data.size() - 1), longer(data.size() + 1);
      EXPECT_EQ(zstd_decode(frame, shorter), 0) << name;
      EXPECT_EQ(zstd_decode(frame, longer), 0) << name;
    }
  }
}

// Pieces of the first megabyte again and again, each with a few bytes of its own: matches
// from a megabyte or more back, which the decoder asks for ahead of their copies.
TEST(DecompressZstd, MatchesFromMegabytesBack) {
  std::mt19937 random(7);
  bytes data(1u << 20);
  for (auto& byte : data)
    byte = static_cast<unsigned char>(random());
  while (data.size() < (3u << 20)) {
    size_t length = 8 + random() % 120;
    size_t from = random() % ((1u << 20) - length);
    bytes piece(data.begin() + static_cast<long>(from),
                data.begin() + static_cast<long>(from + length));
    data.insert(data.end(), piece.begin(), piece.end());
    for (size_t own = random() % 4; own > 0; --own)
      data.push_back(static_cast<unsigned char>(random()));
  }
  struct {
    int level, window_log; // 0: libzstd's own window, a window descriptor
  } cases[] = {{19, 23}, {3, 0}};
  for (auto& c : cases) {
    bytes frame = zstd_compress(data, c.level, true, c.window_log);
    bytes out(data.size());
    ASSERT_EQ(zstd_decode(frame, out), 1) << c.level;
    ASSERT_TRUE(out == data) << c.level;
    bytes bad = frame;
    bad[frame.size() / 2] ^= 0x40;
    EXPECT_EQ(zstd_decode(bad, out), 0) << c.level;
  }
}

TEST(DecompressZstd, HandMadeFrames) {
  // Magic, descriptor, content size, then blocks (3-byte header: last, type, size).
  const bytes magic = {0x28, 0xB5, 0x2F, 0xFD};
  struct {
    const char* what;
    bytes frame; // after the magic
    bytes expected;
    int result;
  } cases[] = {
      {"raw block, 8-byte size",
       {0xE0, 3, 0, 0, 0, 0, 0, 0, 0, 0x19, 0, 0, 'a', 'b', 'c'},
       {'a', 'b', 'c'},
       1},
      {"run-length block, 2-byte size",
       {0x60, 0x2C, 0x00, 0x63, 0x09, 0x00, 'z'},
       bytes(300, 'z'),
       1},
      {"two blocks", {0x20, 4, 0x10, 0, 0, 'x', 'y', 0x13, 0, 0, 'q'}, {'x', 'y', 'q', 'q'}, 1},
      {"empty frame", {0x20, 0, 0x01, 0, 0}, {}, 1},
      {"reserved block type", {0x20, 1, 0x1F, 0, 0, 'a'}, {'a'}, 0},
      {"block past the input", {0x20, 3, 0x19, 0, 0, 'a', 'b'}, {'a', 'b', 'c'}, 0},
      {"block past the output", {0x20, 2, 0x19, 0, 0, 'a', 'b', 'c'}, {'a', 'b'}, 0},
      {"no last block", {0x20, 1, 0x08, 0, 0, 'a'}, {'a'}, 0},
      {"reserved descriptor bit", {0x28, 1, 0x09, 0, 0, 'a'}, {'a'}, 0},
  };
  for (auto& c : cases) {
    bytes input = magic;
    input.insert(input.end(), c.frame.begin(), c.frame.end());
    bytes out(c.expected.size());
    EXPECT_EQ(zstd_decode(input, out), c.result) << c.what;
    if (c.result == 1)
      EXPECT_TRUE(out == c.expected) << c.what;
  }
}

TEST(DecompressZstd, ManyShortSequencesInOneBlock) {
  // 32,700 sequences of one literal and a 3-byte match at distance 4: the sequence count
  // takes its three-byte form and the match lengths one repeated symbol.
  std::mt19937 random(5);
  bytes data;
  for (int i = 0; i < 4; ++i)
    data.push_back(static_cast<unsigned char>(random()));
  std::vector<ZSTD_Sequence> sequences;
  for (int i = 0; i < 32700; ++i) {
    data.push_back(static_cast<unsigned char>(random()));
    for (int j = 0; j < 3; ++j)
      data.push_back(data[data.size() - 4]);
    sequences.push_back({4, i == 0 ? 5u : 1u, 3, 0});
  }
  sequences.push_back({0, 0, 0, 0}); // end of the block
  ZSTD_CCtx* context = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(context, ZSTD_c_blockDelimiters, ZSTD_sf_explicitBlockDelimiters);
  ZSTD_CCtx_setParameter(context, ZSTD_c_windowLog, 20);
  bytes frame(ZSTD_compressBound(data.size()));
  size_t size = ZSTD_compressSequences(context, frame.data(), frame.size(), sequences.data(),
                                       sequences.size(), data.data(), data.size());
  ZSTD_freeCCtx(context);
  ASSERT_FALSE(ZSTD_isError(size)) << ZSTD_getErrorName(size);
  frame.resize(size);
  ASSERT_TRUE(single_segment(frame));
  bytes out(data.size());
  ASSERT_EQ(zstd_decode(frame, out), 1);
  EXPECT_TRUE(out == data);
}

TEST(DecompressZstd, LiteralStreamsOfUnequalSizes) {
  // One block of literals only, whose four quarters (one Huffman stream each) are of very
  // different entropy: the stream of the uniform quarter is several times longer than the
  // others and goes on alone long after they have reached their ends. Each stream takes the
  // long part in turn; odd counts give the last stream a shorter quarter.
  for (size_t size : {100000, 100003, 4099}) {
    for (int wide = 0; wide < 4; ++wide) {
      std::mt19937 random(static_cast<unsigned>(size) + wide);
      bytes data;
      size_t quarter = (size + 3) / 4;
      for (size_t i = 0; i < size; ++i) {
        bool uniform = static_cast<int>(i / quarter) == wide;
        data.push_back(static_cast<unsigned char>(uniform ? '0' + random() % 64
                                                          : (random() % 10 == 0 ? 'b' : 'a')));
      }
      // A block delimiter that carries every literal: no matches at all.
      std::vector<ZSTD_Sequence> sequences = {{0, static_cast<unsigned>(size), 0, 0}};
      ZSTD_CCtx* context = ZSTD_createCCtx();
      ZSTD_CCtx_setParameter(context, ZSTD_c_blockDelimiters, ZSTD_sf_explicitBlockDelimiters);
      ZSTD_CCtx_setParameter(context, ZSTD_c_windowLog, 20);
      bytes frame(ZSTD_compressBound(data.size()));
      size_t compressed =
          ZSTD_compressSequences(context, frame.data(), frame.size(), sequences.data(),
                                 sequences.size(), data.data(), data.size());
      ZSTD_freeCCtx(context);
      ASSERT_FALSE(ZSTD_isError(compressed)) << ZSTD_getErrorName(compressed);
      frame.resize(compressed);
      ASSERT_TRUE(single_segment(frame));
      // Huffman-coded (not raw) literals, else the case tests nothing.
      ASSERT_LT(frame.size(), data.size() * 3 / 4) << size << " " << wide;
      bytes out(data.size());
      ASSERT_EQ(zstd_decode(frame, out), 1) << size << " " << wide;
      EXPECT_TRUE(out == data) << size << " " << wide;
    }
  }
}

TEST(DecompressZstd, ChecksumMismatchFails) {
  bytes data = sample("text", 5000);
  for (int window_log : {0, 10}) {
    bytes frame = zstd_compress(data, 3, true, window_log);
    ASSERT_NE(frame[4] & 4, 0);
    bytes out(data.size());
    ASSERT_EQ(zstd_decode(frame, out), 1);
    for (size_t back = 1; back <= 4; ++back) {
      bytes bad = frame;
      bad[bad.size() - back] ^= 0x01;
      EXPECT_EQ(zstd_decode(bad, out), 0) << window_log << " " << back;
    }
    bytes missing(frame.begin(), frame.end() - 4);
    EXPECT_EQ(zstd_decode(missing, out), 0) << window_log;
  }
}

TEST(DecompressZstd, StandAloneEntryAllocatesItsScratch) {
  backtrace_state state{};
  bytes data = sample("runs", 4000);
  bytes frame = zstd_compress(data, 19);
  bytes out(data.size());
  EXPECT_EQ(decompress_zstd_buffer(&state, frame.data(), frame.size(), nullptr, nullptr, out.data(),
                                   out.size()),
            1);
  EXPECT_TRUE(out == data);
}

// --- xz -------------------------------------------------------------------------------------

bytes xz_compress(const bytes& data, uint32_t preset, lzma_check check,
                  const lzma_filter* filters = nullptr) {
  bytes out(lzma_stream_buffer_bound(data.size()) + 64);
  size_t position = 0;
  lzma_ret result;
  if (filters == nullptr)
    result = lzma_easy_buffer_encode(preset, check, nullptr, data.data(), data.size(), out.data(),
                                     &position, out.size());
  else
    result = lzma_stream_buffer_encode(const_cast<lzma_filter*>(filters), check, nullptr,
                                       data.data(), data.size(), out.data(), &position, out.size());
  EXPECT_EQ(result, LZMA_OK);
  out.resize(position);
  return out;
}

struct unpacked {
  int result;
  bytes image;
  bool null_image;
};

unpacked xz_decode(const bytes& input) {
  // One state for every call, so that the memory of one decoding serves the next.
  static backtrace_state state{};
  unsigned char* image = nullptr;
  size_t size = 0;
  int result =
      unpack_mini_debug_info(&state, input.data(), input.size(), nullptr, nullptr, &image, &size);
  unpacked u{result, {}, image == nullptr};
  if (image != nullptr) {
    u.image.assign(image, image + size);
    release_backtrace_memory(&state, image, size, nullptr, nullptr);
  }
  return u;
}

TEST(UnpackMiniDebugInfo, RoundTripsPresetsAndChecks) {
  struct {
    const char* kind;
    size_t size;
  } inputs[] = {
      {"text", 300000}, {"random", 100000}, {"runs", 200000}, {"debug", 1 << 20}, {"text", 1}};
  for (auto& in : inputs) {
    bytes data = sample(in.kind, in.size);
    for (uint32_t preset : {0u, 1u, 6u, 9u | LZMA_PRESET_EXTREME}) {
      for (lzma_check check : {LZMA_CHECK_CRC32, LZMA_CHECK_CRC64, LZMA_CHECK_NONE}) {
        if (preset != 6 && check != LZMA_CHECK_CRC32)
          continue;
        unpacked u = xz_decode(xz_compress(data, preset, check));
        ASSERT_EQ(u.result, 1) << in.kind << " preset " << preset << " check " << check;
        ASSERT_TRUE(u.image == data) << in.kind << " preset " << preset;
      }
    }
  }
}

TEST(UnpackMiniDebugInfo, EmptyStreamGivesEmptyImage) {
  unpacked u = xz_decode(xz_compress({}, 6, LZMA_CHECK_CRC32));
  EXPECT_EQ(u.result, 1);
  EXPECT_TRUE(u.null_image);
}

// A record count damaged from 1 to 0 must not pass for an empty stream: the index's CRC
// is checked first, and an empty index (even with a fresh CRC) may not follow a block.
TEST(UnpackMiniDebugInfo, DamagedRecordCountIsNotAnEmptyStream) {
  bytes xz = xz_compress(sample("text", 10000), 6, LZMA_CHECK_CRC32);
  size_t index_size = (size_t{xz[xz.size() - 8]} | size_t{xz[xz.size() - 7]} << 8) * 4 + 4;
  size_t index = xz.size() - 12 - index_size;
  ASSERT_EQ(xz[index], 0);
  ASSERT_EQ(xz[index + 1], 1);
  bytes damaged = xz;
  damaged[index + 1] = 0;
  EXPECT_EQ(xz_decode(damaged).result, 0);
  // The same empty index with a CRC that matches it: still a block before it.
  bytes empty_index = {0, 0, 0, 0};
  uint32_t crc = update_crc32(empty_index.data(), 4);
  bytes rebuilt(xz.begin(), xz.begin() + static_cast<long>(index));
  rebuilt.insert(rebuilt.end(), empty_index.begin(), empty_index.end());
  for (int i = 0; i < 4; ++i)
    rebuilt.push_back(static_cast<unsigned char>(crc >> (8 * i)));
  bytes footer(xz.end() - 12, xz.end());
  footer[4] = 1; // backward size: (1 + 1) * 4 = 8 bytes of index
  footer[5] = footer[6] = footer[7] = 0;
  uint32_t footer_crc = update_crc32(footer.data() + 4, 6);
  for (int i = 0; i < 4; ++i)
    footer[size_t(i)] = static_cast<unsigned char>(footer_crc >> (8 * i));
  rebuilt.insert(rebuilt.end(), footer.begin(), footer.end());
  EXPECT_EQ(xz_decode(rebuilt).result, 0);
  EXPECT_EQ(xz_decode(xz).result, 1);
}

TEST(UnpackMiniDebugInfo, RejectsSha256AndFilterChains) {
  bytes data = sample("text", 10000);
  EXPECT_EQ(xz_decode(xz_compress(data, 6, LZMA_CHECK_SHA256)).result, 0);
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 6);
  lzma_options_delta delta{};
  delta.type = LZMA_DELTA_TYPE_BYTE;
  delta.dist = 4;
  lzma_filter two[] = {
      {LZMA_FILTER_DELTA, &delta}, {LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  EXPECT_EQ(xz_decode(xz_compress(data, 6, LZMA_CHECK_CRC32, two)).result, 0);
  lzma_filter one[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  EXPECT_EQ(xz_decode(xz_compress(data, 6, LZMA_CHECK_CRC32, one)).result, 1);
}

TEST(UnpackMiniDebugInfo, CorruptionAnywhereFails) {
  bytes data = sample("debug", 200000);
  bytes good;
  for (lzma_check check : {LZMA_CHECK_CRC64, LZMA_CHECK_CRC32}) {
    good = xz_compress(data, 6, check);
    ASSERT_EQ(xz_decode(good).result, 1);
    // Block check (its last and first byte), index CRC, footer CRC, header CRC, block header
    // CRC, data.
    size_t check_size = check == LZMA_CHECK_CRC64 ? 8 : 4;
    for (size_t at :
         {good.size() - 13 - 12, good.size() - 12 - 12 - check_size, good.size() - 12 - 5,
          good.size() - 11, size_t{9}, size_t{12 + 3}, good.size() / 2}) {
      bytes bad = good;
      bad[at] ^= 0x10;
      EXPECT_EQ(xz_decode(bad).result, 0)
          << "check " << check << " byte " << at << " of " << good.size();
    }
  }
  for (size_t cut = 0; cut < good.size(); cut += 1 + cut / 8) {
    bytes truncated(good.begin(), good.begin() + static_cast<long>(cut));
    EXPECT_EQ(xz_decode(truncated).result, 0) << cut;
  }
}

// An xz stream around raw LZMA2 data, for chunks the libraries would not write.
void put_number(bytes& out, uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<unsigned char>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<unsigned char>(value));
}

void put_le32(bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void pad4(bytes& out, size_t from) {
  while ((out.size() - from) % 4 != 0)
    out.push_back(0);
}

bytes wrap_lzma2(const bytes& lzma2, const bytes& expected, uint64_t claimed_size = 0) {
  bytes out = {0xFD, '7', 'z', 'X', 'Z', 0, 0, 1};
  put_le32(out, update_crc32(out.data() + 6, 2));
  size_t block = out.size();
  out.insert(out.end(), {2, 0, 0x21, 1, 0x16, 0, 0, 0});
  put_le32(out, update_crc32(out.data() + block, 8));
  out.insert(out.end(), lzma2.begin(), lzma2.end());
  size_t unpadded = out.size() - block + 4;
  pad4(out, block);
  put_le32(out, update_crc32(expected.data(), expected.size()));
  size_t index = out.size();
  out.push_back(0);
  put_number(out, 1);
  put_number(out, unpadded);
  put_number(out, claimed_size != 0 ? claimed_size : expected.size());
  pad4(out, index);
  put_le32(out, update_crc32(out.data() + index, out.size() - index));
  size_t footer = out.size();
  put_le32(out, 0);
  put_le32(out, static_cast<uint32_t>((footer - index) / 4 - 1));
  out.insert(out.end(), {0, 1, 'Y', 'Z'});
  uint32_t crc = update_crc32(out.data() + footer + 4, 6);
  for (int i = 0; i < 4; ++i)
    out[footer + i] = static_cast<unsigned char>(crc >> (8 * i));
  return out;
}

bytes raw_lzma2(const bytes& data) {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 6);
  lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  bytes out(data.size() + data.size() / 2 + 1024);
  size_t position = 0;
  EXPECT_EQ(lzma_raw_buffer_encode(filters, nullptr, data.data(), data.size(), out.data(),
                                   &position, out.size()),
            LZMA_OK);
  out.resize(position);
  return out;
}

TEST(UnpackMiniDebugInfo, HandMadeChunks) {
  bytes data = sample("text", 3000);
  bytes lzma2 = raw_lzma2(data);
  ASSERT_EQ(lzma2[0], 0xE0); // dictionary reset, new properties, state reset
  unpacked u = xz_decode(wrap_lzma2(lzma2, data));
  ASSERT_EQ(u.result, 1);
  EXPECT_TRUE(u.image == data);

  struct {
    unsigned char properties;
    int result;
  } properties[] = {{225, 0}, {4 + 9 * 1, 0}, {3 + 9 * 1, 1}, {224, 0}};
  for (auto& p : properties) {
    bytes patched = lzma2;
    patched[5] = p.properties;
    // Different properties decode the same bits differently; only acceptance matters.
    int result = xz_decode(wrap_lzma2(patched, data)).result;
    if (p.result == 0)
      EXPECT_EQ(result, 0) << int(p.properties);
  }

  // One uncompressed chunk alone.
  bytes plain = {'d', 'e', 'b', 'u', 'g'};
  bytes stored = {0x01, 0x00, 0x04, 'd', 'e', 'b', 'u', 'g', 0x00};
  u = xz_decode(wrap_lzma2(stored, plain));
  ASSERT_EQ(u.result, 1);
  EXPECT_TRUE(u.image == plain);

  bytes invalid_control = stored;
  invalid_control[0] = 0x03;
  EXPECT_EQ(xz_decode(wrap_lzma2(invalid_control, plain)).result, 0);
  bytes overlong = stored;
  overlong[2] = 0x05; // claims 6 bytes
  EXPECT_EQ(xz_decode(wrap_lzma2(overlong, plain)).result, 0);
  // An index that claims far more than the block could ever hold.
  EXPECT_EQ(xz_decode(wrap_lzma2(stored, plain, uint64_t{1} << 40)).result, 0);
  // An LZMA chunk without properties first.
  bytes no_properties = lzma2;
  no_properties[0] = 0xA0;
  EXPECT_EQ(xz_decode(wrap_lzma2(no_properties, data)).result, 0);
}

// A chunk's sizes must be those of its range code exactly: the code ends on the chunk's
// last byte with a code of 0, as the encoder's flush leaves it, and produces the chunk's
// uncompressed size; the index must give the size of what the chunks produce. Each change
// here leaves the bytes that are decoded as they were, or changes only the last ones, so
// that only those rules can tell.
TEST(UnpackMiniDebugInfo, ChunkSizesMustMatchItsRangeCode) {
  bytes data = sample("text", 3000);
  bytes lzma2 = raw_lzma2(data);
  // One LZMA chunk and the end: control, two sizes, properties, the range code, 0.
  ASSERT_EQ(lzma2[0], 0xE0);
  size_t packed = (size_t{lzma2[3]} << 8 | lzma2[4]) + 1;
  ASSERT_EQ(lzma2.size(), 6 + packed + 1);
  size_t code_end = 6 + packed; // the end marker's position
  auto resize = [](bytes chunk, int unpacked_delta, int packed_delta) {
    unsigned unpacked = (unsigned{chunk[1]} << 8 | chunk[2]) + unpacked_delta;
    unsigned packed_size = (unsigned{chunk[3]} << 8 | chunk[4]) + packed_delta;
    chunk[1] = static_cast<unsigned char>(unpacked >> 8);
    chunk[2] = static_cast<unsigned char>(unpacked);
    chunk[3] = static_cast<unsigned char>(packed_size >> 8);
    chunk[4] = static_cast<unsigned char>(packed_size);
    return chunk;
  };
  bytes unused_byte = resize(lzma2, 0, 1);
  unused_byte.insert(unused_byte.begin() + static_cast<long>(code_end), 0);
  bytes short_code = resize(lzma2, 0, -1);
  short_code.erase(short_code.begin() + static_cast<long>(code_end - 1));
  bytes last_code_byte = lzma2;
  last_code_byte[code_end - 1] ^= 0x01;
  bytes one_fewer = data;
  one_fewer.pop_back();
  bytes one_more = data;
  one_more.push_back(' ');
  struct {
    const char* what;
    bytes chunks;
    const bytes& expected;
    uint64_t index_size; // 0: the size of expected
    int result;
  } cases[] = {
      {"as written", lzma2, data, 0, 1},
      {"a byte after the range code that no symbol needs", unused_byte, data, 0, 0},
      {"a range code one byte short", short_code, data, 0, 0},
      {"the range code's last byte changed", last_code_byte, data, 0, 0},
      {"a chunk one byte smaller than its code", resize(lzma2, -1, 0), one_fewer, 0, 0},
      {"a chunk one byte larger than its code", resize(lzma2, 1, 0), one_more, 0, 0},
      {"an index one byte short of the chunks", lzma2, data, data.size() - 1, 0},
      {"an index one byte past the chunks", lzma2, data, data.size() + 1, 0},
  };
  for (auto& c : cases) {
    unpacked u = xz_decode(wrap_lzma2(c.chunks, c.expected, c.index_size));
    EXPECT_EQ(u.result, c.result) << c.what;
    if (c.result == 1)
      EXPECT_TRUE(u.image == c.expected) << c.what;
  }
}

// --- files made by the command-line tools ---------------------------------------------------

bytes fixture(const std::string& name) {
  std::ifstream in(std::string(DECOMPRESS_TESTDATA) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(CommandLineFixtures, DecodeOrAreRejected) {
  bytes text = fixture("text.txt");
  ASSERT_FALSE(text.empty());
  struct {
    const char* file;
    int result;
  } xz_cases[] = {{"text-mt.xz", 1}, {"text-crc64.xz", 1}, {"text-sha256.xz", 0}};
  for (auto& c : xz_cases) {
    unpacked u = xz_decode(fixture(c.file));
    EXPECT_EQ(u.result, c.result) << c.file;
    if (c.result == 1)
      EXPECT_TRUE(u.image == text) << c.file;
  }
  bytes out(text.size());
  EXPECT_EQ(zstd_decode(fixture("text-19.zst"), out), 1);
  EXPECT_TRUE(out == text);
  // From a pipe: a window descriptor, no content size, a checksum.
  EXPECT_EQ(zstd_decode(fixture("text-stream.zst"), out), 1);
  EXPECT_TRUE(out == text);
}

// --- streams without a check ----------------------------------------------------------------

// Without a check, a damaged stream can be refused only where it breaks a rule of its
// format. The fixtures were made by the command-line tools from text.txt and prose.txt:
// text-1.zst (one block; literals in one Huffman stream, bytes 10-89; 507 sequences whose
// modes byte is byte 92 and whose bit stream is bytes 131-928), prose-1.zst (one block;
// literals in four Huffman streams, the jump table at bytes 55-60 and the streams from
// byte 61; the modes byte is byte 1060), text-none.xz (one LZMA chunk, its control byte at
// byte 24 and its range code from byte 30).

// Inserts one byte at `at` and adds one to the little-endian size fields listed (byte,
// bit shift, width in bytes) that contain it.
bytes with_byte_inserted(const bytes& stream, size_t at,
                         std::initializer_list<std::array<unsigned, 3>> fields) {
  bytes out = stream;
  for (auto& f : fields) {
    uint64_t value = 0;
    for (unsigned i = 0; i < f[2]; ++i)
      value |= uint64_t{out[f[0] + i]} << (8 * i);
    value += uint64_t{1} << f[1];
    for (unsigned i = 0; i < f[2]; ++i)
      out[f[0] + i] = static_cast<unsigned char>(value >> (8 * i));
  }
  out.insert(out.begin() + static_cast<long>(at), 0x5A);
  return out;
}

// A backward bit stream (the literals' Huffman streams, the sequences) must be read to its
// first bit exactly. A byte put before one, with the sizes that count it grown to match,
// leaves every symbol as it was but bits unread: the stream is longer than what it says.
TEST(DecompressZstd, BitStreamsMustBeReadToTheirFirstBit) {
  bytes text = fixture("text.txt"), prose = fixture("prose.txt");
  bytes text_frame = fixture("text-1.zst"), prose_frame = fixture("prose-1.zst");
  // The block header (byte 7, size from bit 3), the literals section's header (byte 10:
  // compressed size from bit 14 of 3 bytes in text-1.zst, from bit 18 of 4 in
  // prose-1.zst) and the jump table's sizes of the first three streams (bytes 55, 57, 59).
  ASSERT_EQ(text_frame.size(), 929u);
  ASSERT_EQ(prose_frame.size(), 1502u);
  ASSERT_EQ(text_frame[92], 0xA8);
  ASSERT_EQ(prose_frame[1060], 0xA8);
  const std::array<unsigned, 3> block = {7, 3, 3}, text_literals = {10, 14, 3},
                                prose_literals = {10, 18, 4};
  struct {
    const char* what;
    bytes frame;
    const bytes& expected;
  } cases[] = {
      {"before the sequences", with_byte_inserted(text_frame, 131, {block}), text},
      {"before the one literal stream", with_byte_inserted(text_frame, 39, {block, text_literals}),
       text},
      {"before the first of four literal streams",
       with_byte_inserted(prose_frame, 61, {block, prose_literals, {55, 0, 2}}), prose},
      {"before the second of four literal streams",
       with_byte_inserted(prose_frame, 61 + 250, {block, prose_literals, {57, 0, 2}}), prose},
      {"before the fourth of four literal streams",
       with_byte_inserted(prose_frame, 61 + 250 + 252 + 256, {block, prose_literals}), prose},
  };
  for (auto& c : cases) {
    bytes out(c.expected.size());
    EXPECT_EQ(zstd_decode(c.frame, out), 0) << "a byte " << c.what;
  }
  bytes out(text.size());
  ASSERT_EQ(zstd_decode(text_frame, out), 1);
  EXPECT_TRUE(out == text);
  out.resize(prose.size());
  ASSERT_EQ(zstd_decode(prose_frame, out), 1);
  EXPECT_TRUE(out == prose);
}

// What a decoder makes of one changed stream.
enum class outcome { right, wrong, refused };
const char* outcome_name(outcome o) {
  return o == outcome::right ? "right" : o == outcome::wrong ? "wrong bytes" : "refused";
}

struct judged {
  outcome result;
  bytes out;
};

judged judge(bool decoded, bytes out, const bytes& data) {
  if (!decoded)
    return {outcome::refused, {}};
  return {out == data ? outcome::right : outcome::wrong, std::move(out)};
}

judged ours_on_zstd(const bytes& frame, const bytes& data) {
  bytes out(data.size());
  bool decoded = zstd_decode(frame, out) == 1;
  return judge(decoded, std::move(out), data);
}

judged libzstd_on(const bytes& frame, const bytes& data) {
  bytes out(data.size() + 1); // room for one byte more, which would then be wrong
  size_t size = ZSTD_decompress(out.data(), out.size(), frame.data(), frame.size());
  out.resize(ZSTD_isError(size) ? 0 : size);
  return judge(!ZSTD_isError(size), std::move(out), data);
}

judged ours_on_xz(const bytes& stream, const bytes& data) {
  unpacked u = xz_decode(stream);
  return judge(u.result == 1, std::move(u.image), data);
}

judged liblzma_on(const bytes& stream, const bytes& data) {
  bytes out(data.size() + 1);
  uint64_t memory_limit = UINT64_MAX;
  size_t in_position = 0, out_position = 0;
  lzma_ret result =
      lzma_stream_buffer_decode(&memory_limit, 0, nullptr, stream.data(), &in_position,
                                stream.size(), out.data(), &out_position, out.size());
  out.resize(out_position);
  return judge(result == LZMA_OK, std::move(out), data);
}

// Where our decoder and the library part on a changed stream: an expected row names the
// rule that makes the difference.
struct parting {
  size_t at;
  unsigned value;
  outcome ours, library;
};

// Every single-byte change of stream (each byte set to the eight values one bit away, to
// 0x00, 0xFF, 0x7F, 0x80 and to its two neighbours), judged by both. Our decoder may give
// wrong bytes only where the library gives the same ones; refusing what the library gets
// wrong is the point of a rule the library does not hold. Anything else parts them.
std::vector<parting> single_byte_partings(const bytes& stream, const bytes& data,
                                          judged (*ours)(const bytes&, const bytes&),
                                          judged (*library)(const bytes&, const bytes&)) {
  std::vector<parting> partings;
  bytes changed = stream;
  for (size_t at = 0; at < stream.size(); ++at) {
    unsigned original = stream[at];
    std::vector<unsigned> values;
    for (unsigned bit = 0; bit < 8; ++bit)
      values.push_back(original ^ (1u << bit));
    for (unsigned value :
         {0x00u, 0xFFu, 0x7Fu, 0x80u, (original + 1) & 0xFF, (original - 1) & 0xFF})
      if (value != original && std::find(values.begin(), values.end(), value) == values.end())
        values.push_back(value);
    for (unsigned value : values) {
      changed[at] = static_cast<unsigned char>(value);
      judged o = ours(changed, data), l = library(changed, data);
      bool agree = o.result == l.result
                       ? o.result != outcome::wrong || o.out == l.out
                       : o.result == outcome::refused && l.result == outcome::wrong;
      if (!agree)
        partings.push_back({at, value, o.result, l.result});
    }
    changed[at] = static_cast<unsigned char>(original);
  }
  return partings;
}

TEST(Decoders, WithoutACheckRefuseWhatTheFormatRefuses) {
  constexpr outcome right = outcome::right, refused = outcome::refused;
  // An xz stream's range code starts with a byte of 0 that carries nothing, and its first
  // chunk resets the dictionary; we read neither, and decode the right bytes without them.
  std::vector<parting> xz_partings = {{24, 0xC0, right, refused}};
  for (unsigned value : {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0xFF, 0x7F})
    xz_partings.push_back({30, value, right, refused});
  struct {
    const char* stream;
    const char* data;
    judged (*ours)(const bytes&, const bytes&);
    judged (*library)(const bytes&, const bytes&);
    std::vector<parting> expected;
  } inputs[] = {
      // The low two bits of a block's sequence modes byte are reserved, and must be 0;
      // libzstd does not look at them.
      {"text-1.zst",
       "text.txt",
       ours_on_zstd,
       libzstd_on,
       {{92, 0xA9, refused, right}, {92, 0xAA, refused, right}}},
      {"prose-1.zst",
       "prose.txt",
       ours_on_zstd,
       libzstd_on,
       {{1060, 0xA9, refused, right}, {1060, 0xAA, refused, right}}},
      {"text-none.xz", "text.txt", ours_on_xz, liblzma_on, xz_partings},
  };
  for (auto& in : inputs) {
    bytes stream = fixture(in.stream), data = fixture(in.data);
    ASSERT_EQ(in.ours(stream, data).result, right) << in.stream;
    std::vector<parting> found = single_byte_partings(stream, data, in.ours, in.library);
    size_t shown = 0;
    for (auto& f : found) {
      bool expected = false;
      for (auto& e : in.expected)
        expected |=
            e.at == f.at && e.value == f.value && e.ours == f.ours && e.library == f.library;
      if (!expected && shown++ < 10)
        ADD_FAILURE() << in.stream << ": byte " << f.at << " set to " << f.value << ": ours "
                      << outcome_name(f.ours) << ", the library " << outcome_name(f.library);
    }
    EXPECT_EQ(found.size(), in.expected.size()) << in.stream;
  }
}

// --- robustness -----------------------------------------------------------------------------

// A stream that carries a check never decodes to wrong bytes: every byte of a small frame
// or stream changed in turn (to a few values each) either fails or gives the data back.
TEST(Decoders, SingleByteChangesFailOrReproduceTheData) {
  bytes data = sample("debug", 6000);
  enum class format { zstd, xz, zlib };
  struct {
    const char* name;
    format kind;
    bytes stream;
  } inputs[] = {
      {"zstd, single segment", format::zstd, zstd_compress(data, 19, true, 23)},
      {"zstd, window descriptor", format::zstd, zstd_compress(data, 3, true, 10)},
      {"xz, CRC-64", format::xz, xz_compress(data, 6, LZMA_CHECK_CRC64)},
      {"xz, CRC-32", format::xz, xz_compress(data, 6, LZMA_CHECK_CRC32)},
      {"zlib", format::zlib, zlib_compress(data, 6)},
  };
  bytes out(data.size());
  for (auto& in : inputs) {
    bytes changed = in.stream;
    size_t wrong = 0;
    for (size_t at = 0; at < changed.size(); ++at) {
      for (unsigned char flip : {0x01, 0x10, 0x80, 0xFF}) {
        changed[at] ^= flip;
        bool decoded;
        if (in.kind == format::zstd) {
          decoded = zstd_decode(changed, out) == 1;
        } else if (in.kind == format::xz) {
          unpacked u = xz_decode(changed);
          decoded = u.result == 1;
          out = u.image;
        } else {
          decoded = inflate(changed, out) == 1;
        }
        if (decoded && out != data && wrong++ < 3)
          ADD_FAILURE() << in.name << ": byte " << at << " ^ " << int(flip)
                        << " decodes to wrong bytes";
        out.resize(data.size());
        changed[at] ^= flip;
      }
    }
    EXPECT_EQ(wrong, 0u) << in.name;
  }
}

// Random byte changes in valid inputs: each decoder must fail or succeed without touching
// memory it does not own (the sanitizer build catches that); a success with a checksum must
// reproduce the data.
TEST(Decoders, SurviveRandomCorruption) {
  bytes data = sample("debug", 60000);
  bytes zlib = zlib_compress(data, 6);
  bytes zstd = zstd_compress(data, 19, true);
  bytes xz = xz_compress(data, 6, LZMA_CHECK_CRC64);
  std::mt19937 random(1234);
  bytes out(data.size());
  for (int round = 0; round < 600; ++round) {
    bytes z = zlib, s = zstd, x = xz;
    int flips = 1 + round % 4;
    for (int i = 0; i < flips; ++i) {
      z[random() % z.size()] ^= static_cast<unsigned char>(1 + random() % 255);
      s[random() % s.size()] ^= static_cast<unsigned char>(1 + random() % 255);
      x[random() % x.size()] ^= static_cast<unsigned char>(1 + random() % 255);
    }
    if (inflate(z, out) == 1)
      EXPECT_TRUE(out == data);
    if (zstd_decode(s, out) == 1)
      EXPECT_TRUE(out == data);
    unpacked u = xz_decode(x);
    if (u.result == 1)
      EXPECT_TRUE(u.image == data);
  }
}

} // namespace
} // namespace backtrace
