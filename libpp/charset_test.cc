// Tests of the character-set converters: the UTF-8 decoder and encoder, the built-in
// converters (checked against the C library's iconv), whole-input conversion and the
// reader's converter set with its diagnostics.
#include "libpp/charset.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "libpp/reader.h"
#include "libpp/test_support.h"

namespace {

using bytes = std::vector<uint8_t>;

// Takes ints so that tables can mix hex values and character constants without narrowing errors.
// Each value is cut to its low 8 bits, so 0xE9 becomes the byte E9.
bytes B(std::initializer_list<int> list) {
  bytes out;
  for (int b : list)
    out.push_back(static_cast<uint8_t>(b));
  return out;
}

// A literal argument becomes a std::string first, which ends at its first NUL. Input with zero
// bytes in it therefore has to be built with B.
bytes S(const std::string& text) {
  return bytes(text.begin(), text.end());
}

// Formats each byte as two digits and a space, so every non-empty result ends in a space, and
// expected strings such as "78 C3 A9 " must too. The four-byte buffer holds exactly that plus the
// terminator.
std::string hex(const bytes& b) {
  std::string out;
  char buf[4];
  for (uint8_t c : b) {
    snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  return out;
}

// Diagnostics reported through the reader's hook, formatted.
std::vector<std::string> reported;

// Records each diagnostic as "level: text", which is why expected strings below begin with "3: "
// or "4: ". The text is cut at 511 characters, and *args is used up by the formatting, so it
// cannot be read again here.
bool capture_hook(cpp_processor*, int32_t level, int32_t, ranged_location*, const char* format,
                  va_list* args) {
  char buf[512];
  vsnprintf(buf, sizeof buf, format, *args);
  reported.push_back(std::to_string(level) + ": " + buf);
  return true;
}

// Gives each test a fresh reader whose diagnostics land in `reported`. That list is a global
// shared by all tests, so SetUp empties it. `holder` must stay declared before `reader`, because
// the reference is bound to what the holder owns.
struct reader_fixture : ::testing::Test {
  scoped_processor holder;
  cpp_processor& reader = *holder;
  void SetUp() override {
    reported.clear();
    reader.hooks.on_diagnostic = capture_hook;
  }
  // Runs while the holder is still alive. Tests that have already closed the descriptors reach
  // this as a repeated close, so closing has to leave the converters in a state where closing
  // again does nothing.
  void TearDown() override { close_iconv_descriptors(&reader); }
};

// Runs a converter on a fresh buffer of `capacity` bytes; answers {ok, output, errno}.
struct run_result {
  bool ok;
  // Filled on failure as well, so a test can look at the prefix converted before the error.
  bytes out;
  int error;
};

// The default capacity of one byte forces the converter to grow the buffer for nearly any output.
// The block comes from malloc because the converter may reallocate it, and for that reason
// buf.text is read again after the call rather than kept from before.
run_result run(convert_fn func, iconv_t cd, const bytes& in, size_t capacity = 1) {
  conversion_buffer buf{static_cast<uint8_t*>(malloc(capacity)), capacity, 0};
  errno = 0;
  bool ok = func(cd, in.data(), in.size(), &buf);
  // Saved before the vector copy and free below, either of which could change errno.
  int error = errno;
  run_result r{ok, bytes(buf.text, buf.text + buf.length), error};
  free(buf.text);
  return r;
}

// Builds the byte-order cookie that built-in converters take in place of a handle: 0 little
// endian, 1 big endian. The int is widened to pointer size before the cast. The result is not an
// open descriptor and must not reach iconv or iconv_close.
iconv_t cookie(int c) {
  return reinterpret_cast<iconv_t>(static_cast<intptr_t>(c));
}

// Failure rows have `consumed` 0, since a failed decode must leave the cursor and the count alone.
// As a worked row, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9 and consumes two bytes, leaving the 0x41
// after them unread.
TEST(decode_utf8_char, cases) {
  struct {
    bytes in;
    int rc;
    cppchar_t cp;
    size_t consumed;
  } cases[] = {
      {B({0x41}), 0, 0x41, 1},
      {B({0xC3, 0xA9, 0x41}), 0, 0xE9, 2},
      {B({0xF4, 0x8F, 0xBF, 0xBF}), 0, 0x10FFFF, 4},
      // Above U+10FFFF the 31-bit forms are accepted.
      {B({0xF4, 0x90, 0x80, 0x80}), 0, 0x110000, 4},
      {B({0xF8, 0x88, 0x80, 0x80, 0x80}), 0, 0x200000, 5},
      {B({0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}), 0, 0x7FFFFFFF, 6},
      {B({}), EINVAL, 0, 0},
      {B({0xC0, 0x80}), EILSEQ, 0, 0},       // overlong NUL
      {B({0xE0, 0x80, 0x80}), EILSEQ, 0, 0}, // overlong in three bytes
      {B({0xF0, 0x8F, 0xBF, 0xBF}), EILSEQ, 0, 0},
      {B({0xF8, 0x87, 0xBF, 0xBF, 0xBF}), EILSEQ, 0, 0},
      {B({0xFC, 0x83, 0xBF, 0xBF, 0xBF, 0xBF}), EILSEQ, 0, 0},
      {B({0xED, 0xA0, 0x80}), EILSEQ, 0, 0}, // surrogate
      {B({0x80}), EILSEQ, 0, 0},             // continuation byte first
      {B({0xFE}), EILSEQ, 0, 0},
      {B({0xFF}), EILSEQ, 0, 0},
      {B({0xC3, 0x41}), EILSEQ, 0, 0}, // bad continuation
      {B({0xE2, 0x82}), EINVAL, 0, 0}, // cut off by the end
  };
  for (const auto& c : cases) {
    const uint8_t* cursor = c.in.data();
    size_t left = c.in.size();
    // A value that no row expects, so a decoder that reports success without storing a code point
    // is caught.
    cppchar_t cp = 0xDEAD;
    int rc = decode_utf8_char(&cursor, &left, &cp);
    SCOPED_TRACE(hex(c.in));
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(static_cast<size_t>(cursor - c.in.data()), c.consumed);
    // The cursor and the remaining count must move by the same amount, otherwise a caller looping
    // over a buffer would run past its end or stop early.
    EXPECT_EQ(left, c.in.size() - c.consumed);
    if (rc == 0)
      EXPECT_EQ(cp, c.cp);
  }
}

TEST(encode_utf8_char, round_trips_through_the_decoder) {
  std::vector<cppchar_t> samples;
  // Each value below 0x1000 is tried, which covers the one-byte and two-byte forms and the start
  // of the three-byte ones. Above that a stride of 97 keeps the run to roughly 11,000 more
  // samples; the list below adds the values on both sides of the length boundaries.
  for (cppchar_t c = 0; c < 0x110000; c += (c < 0x1000 ? 1 : 97))
    samples.push_back(c);
  for (cppchar_t c : {0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x1FFFFFu, 0x200000u,
                      0x3FFFFFFu, 0x4000000u, 0x7FFFFFFFu})
    samples.push_back(c);
  for (cppchar_t c : samples) {
    // Surrogates cannot make the round trip because the decoder rejects them, as the ED A0 80 row
    // above shows.
    if (c >= 0xD800 && c <= 0xDFFF)
      continue;
    uint8_t buf[8];
    uint8_t* out = buf;
    size_t room = sizeof buf;
    ASSERT_EQ(encode_utf8_char(c, &out, &room), 0) << c;
    size_t n = static_cast<size_t>(out - buf);
    // The limits follow from the payload bits of each form: 7, 11, 16, 21, 26 and 31. For example
    // 0x7FF fits in 11 bits and takes two bytes, while 0x800 needs three.
    size_t expected_length = c < 0x80        ? 1
                             : c < 0x800     ? 2
                             : c < 0x10000   ? 3
                             : c < 0x200000  ? 4
                             : c < 0x4000000 ? 5
                                             : 6;
    ASSERT_EQ(n, expected_length) << std::hex << c;
    const uint8_t* in = buf;
    size_t left = n;
    cppchar_t back;
    ASSERT_EQ(decode_utf8_char(&in, &left, &back), 0) << std::hex << c;
    ASSERT_EQ(back, c);
  }
}

TEST(encode_utf8_char, too_little_room_writes_nothing) {
  uint8_t buf[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  uint8_t* out = buf;
  // U+1F600 takes four bytes, so three is one short. The 0xAA fill makes a partial write visible
  // in buf[0].
  size_t room = 3;
  EXPECT_EQ(encode_utf8_char(0x1F600, &out, &room), E2BIG);
  EXPECT_EQ(out, buf);
  EXPECT_EQ(room, 3u);
  EXPECT_EQ(buf[0], 0xAA);
}

TEST(encode_utf8_char, values_wider_than_31_bits_have_no_encoding) {
  uint8_t buf[8] = {};
  for (cppchar_t c : {cppchar_t{0x7FFFFFFF}, cppchar_t{0x80000000}, cppchar_t{0xFFFFFFFF}}) {
    // The encoder advances the pointer and lowers the count on success, so both are reset for each
    // value.
    uint8_t* out = buf;
    size_t room = sizeof buf;
    EXPECT_EQ(encode_utf8_char(c, &out, &room), c == 0x7FFFFFFF ? 0 : EILSEQ) << c;
  }
}

// The surrogate pair rows work out as 0x1F600 - 0x10000 = 0xF600. Its top ten bits, 0x3D, give the
// high half D83D and its low ten bits, 0x200, give the low half DE00; the cookie then decides the
// byte order within each unit. A high half at the end of input is EINVAL because its partner could
// still follow, but one followed by an ordinary unit is EILSEQ.
TEST(builtin_converters, cases) {
  struct {
    const char* name;
    convert_fn func;
    int cookie;
    bytes in;
    bool ok;
    bytes out; // when ok
    int error; // when not
  } cases[] = {
      {"U+1F600 to UTF-16LE", utf8_to_utf16_converter, 0, B({0xF0, 0x9F, 0x98, 0x80}), true,
       B({0x3D, 0xD8, 0x00, 0xDE}), 0},
      {"U+1F600 to UTF-16BE", utf8_to_utf16_converter, 1, B({0xF0, 0x9F, 0x98, 0x80}), true,
       B({0xD8, 0x3D, 0xDE, 0x00}), 0},
      {"U+110000 to UTF-16",
       utf8_to_utf16_converter,
       0,
       B({0xF4, 0x90, 0x80, 0x80}),
       false,
       {},
       EILSEQ},
      {"C0 80 to UTF-16", utf8_to_utf16_converter, 0, B({0x41, 0xC0, 0x80}), false, {}, EILSEQ},
      {"truncated to UTF-16", utf8_to_utf16_converter, 0, B({0x41, 0xE2, 0x82}), false, {}, EINVAL},
      {"UTF-16BE unpaired high",
       utf16_to_utf8_converter,
       1,
       B({0xD8, 0x00, 0x00, 0x41}),
       false,
       {},
       EILSEQ},
      {"UTF-16LE lone low", utf16_to_utf8_converter, 0, B({0x00, 0xDC}), false, {}, EILSEQ},
      {"UTF-16LE odd byte", utf16_to_utf8_converter, 0, B({0x41, 0x00, 0x42}), false, {}, EINVAL},
      {"UTF-16LE high at end", utf16_to_utf8_converter, 0, B({0x3D, 0xD8}), false, {}, EINVAL},
      {"UTF-16LE pair", utf16_to_utf8_converter, 0, B({0x3D, 0xD8, 0x00, 0xDE, 0xE9, 0x00}), true,
       B({0xF0, 0x9F, 0x98, 0x80, 0xC3, 0xA9}), 0},
      {"UTF-32LE 7FFFFFFF",
       utf32_to_utf8_converter,
       0,
       B({0xFF, 0xFF, 0xFF, 0x7F}),
       false,
       {},
       EILSEQ},
      {"UTF-32LE surrogate",
       utf32_to_utf8_converter,
       0,
       B({0x00, 0xD8, 0x00, 0x00}),
       false,
       {},
       EILSEQ},
      {"UTF-32LE short", utf32_to_utf8_converter, 0, B({0x41, 0x00, 0x00}), false, {}, EINVAL},
      {"UTF-32BE U+1F600", utf32_to_utf8_converter, 1, B({0x00, 0x01, 0xF6, 0x00}), true,
       B({0xF0, 0x9F, 0x98, 0x80}), 0},
      {"to UTF-32LE", utf8_to_utf32_converter, 0, B({0x41, 0xF0, 0x9F, 0x98, 0x80}), true,
       B({0x41, 0, 0, 0, 0x00, 0xF6, 0x01, 0x00}), 0},
      {"to UTF-32BE", utf8_to_utf32_converter, 1, B({0xC3, 0xA9}), true, B({0, 0, 0, 0xE9}), 0},
      {"C0 80 to UTF-32", utf8_to_utf32_converter, 0, B({0xC0, 0x80}), false, {}, EILSEQ},
      {"truncated to UTF-32", utf8_to_utf32_converter, 0, B({0xE2, 0x82}), false, {}, EINVAL},
      {"count characters", char_count_converter, 0, S("a\xC3\xA9\xE2\x82\xAC"), true, S("   "), 0},
      {"count stops at bad byte", char_count_converter, 0, S("a\xFF"), false, {}, EILSEQ},
      {"copy", copy_converter, 0, S("abc"), true, S("abc"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cookie is passed for all rows, including the counting and copying converters, whose rows
    // use 0.
    run_result r = run(c.func, cookie(c.cookie), c.in);
    EXPECT_EQ(r.ok, c.ok);
    if (c.ok)
      EXPECT_EQ(hex(r.out), hex(c.out));
    else
      EXPECT_EQ(r.error, c.error);
  }
  // Empty input converts to nothing with every built-in converter.
  for (convert_fn f : {utf8_to_utf16_converter, utf8_to_utf32_converter, utf16_to_utf8_converter,
                       utf32_to_utf8_converter, char_count_converter, copy_converter}) {
    // An empty vector may have a null data pointer, so this also checks that a converter accepts
    // null input of length 0.
    run_result r = run(f, cookie(0), {});
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.out.empty());
  }
}

// The built-in converters agree with the C library's iconv on random valid text, through
// many buffer growths (the output buffer starts at one byte).
TEST(builtin_converters, agree_with_iconv) {
  // The fixed seed makes the text the same on each run, so a failure can be reproduced.
  std::mt19937 rng(12345);
  std::uniform_int_distribution<uint32_t> any(0, 0x10FFFF);
  bytes utf8;
  for (int i = 0; i < 20000; i++) {
    uint32_t c = any(rng);
    // A uniform pick from the whole range is above U+FFFF about 16 times in 17 and would give
    // mostly four-byte characters. Masking every third value to 11 bits adds one-byte and two-byte
    // forms.
    if (i % 3 == 0)
      c &= 0x7FF; // plenty of short forms too
    // Surrogates are left out because the text has to be valid UTF-8 for both sides to accept it.
    if (c >= 0xD800 && c <= 0xDFFF)
      continue;
    uint8_t buf[8];
    uint8_t* out = buf;
    size_t room = sizeof buf;
    ASSERT_EQ(encode_utf8_char(c, &out, &room), 0);
    // The encoder has moved `out` past the last byte written, so the range from buf to out is
    // exactly one character.
    utf8.insert(utf8.end(), buf, out);
  }
  struct {
    convert_fn forward, backward;
    int cookie;
    const char* name;
  } pairs[] = {
      {utf8_to_utf16_converter, utf16_to_utf8_converter, 0, "UTF-16LE"},
      {utf8_to_utf16_converter, utf16_to_utf8_converter, 1, "UTF-16BE"},
      {utf8_to_utf32_converter, utf32_to_utf8_converter, 0, "UTF-32LE"},
      {utf8_to_utf32_converter, utf32_to_utf8_converter, 1, "UTF-32BE"},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.name);
    run_result ours = run(p.forward, cookie(p.cookie), utf8);
    ASSERT_TRUE(ours.ok);
    // iconv_open takes the target first and the source second. Names with an explicit byte order
    // are needed here, since plain "UTF-16" may add a byte-order mark and the outputs would then
    // differ.
    iconv_t cd = iconv_open(p.name, "UTF-8");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    run_result theirs = run(iconv_converter, cd, utf8);
    // Closed before the assertion below, which would otherwise leave the descriptor open when it
    // fails.
    iconv_close(cd);
    ASSERT_TRUE(theirs.ok);
    EXPECT_TRUE(ours.out == theirs.out);
    // Feeds our own output back through the opposite converter, so both directions are covered by
    // a single comparison with iconv.
    run_result back = run(p.backward, cookie(p.cookie), ours.out);
    ASSERT_TRUE(back.ok);
    EXPECT_TRUE(back.out == utf8);
  }
}

TEST(iconv_converter, legacy_charset_through_iconv) {
  iconv_t cd = iconv_open("UTF-8", "ISO-8859-1");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  // Longer than the initial buffer, so the conversion grows it.
  bytes latin1;
  for (int i = 0; i < 1000; i++)
    latin1.push_back(static_cast<uint8_t>(i % 2 ? 0xE9 : 'x'));
  run_result r = run(iconv_converter, cd, latin1);
  ASSERT_TRUE(r.ok);
  // Half of the 1000 bytes are 'x', which stays one byte, and half are E9, which becomes C3 A9:
  // 500 + 2 * 500 = 1500.
  ASSERT_EQ(r.out.size(), 1500u);
  EXPECT_EQ(hex(bytes(r.out.begin(), r.out.begin() + 3)), "78 C3 A9 ");
  // Invalid input for the source set fails.
  iconv_t ascii = iconv_open("UTF-8", "ASCII");
  // ASCII ends at 0x7F, so the first byte converts and E9 stops the conversion.
  run_result bad = run(iconv_converter, ascii, B({0x41, 0xE9}));
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(hex(bad.out), "41 "); // the converted prefix is kept
  iconv_close(ascii);
  iconv_close(cd);
}

TEST_F(reader_fixture, open_converter_chooses_the_converter) {
  // Charset names are compared without regard to case, so these two count as the same set and no
  // iconv descriptor is opened.
  cset_converter same = open_converter(&reader, "utf-8", "UTF-8");
  EXPECT_EQ(same.func, copy_converter);
  EXPECT_EQ(same.cd, reinterpret_cast<iconv_t>(-1));
  // open_converter leaves the width at its default; init_reader_converters is what sets it from
  // the options.
  EXPECT_EQ(same.width, -1);

  cset_converter table = open_converter(&reader, "utf-16le");
  EXPECT_EQ(table.func, utf16_to_utf8_converter);
  // For a built-in pair `cd` carries the byte-order cookie, so a converter's `cd` may be handed to
  // iconv_close only when its function is iconv_converter.
  EXPECT_EQ(table.cd, cookie(0));
  EXPECT_STREQ(table.to, "UTF-8");

  cset_converter be = open_converter(&reader, "UTF-32BE", "UTF-8");
  EXPECT_EQ(be.func, utf8_to_utf32_converter);
  EXPECT_EQ(be.cd, cookie(1));

  cset_converter legacy = open_converter(&reader, "ISO-8859-1");
  EXPECT_EQ(legacy.func, iconv_converter);
  EXPECT_NE(legacy.cd, reinterpret_cast<iconv_t>(-1));
  // This converter is not one of the reader's own, so TearDown does not reach it and the test has
  // to close it.
  iconv_close(legacy.cd);
  EXPECT_TRUE(reported.empty());

  // An unknown name is no hard failure: the caller gets a usable pass-through converter, and the
  // report is the only sign that the text will not be converted.
  cset_converter unknown = open_converter(&reader, "UTF-8", "NO-SUCH-CHARSET");
  EXPECT_EQ(unknown.func, copy_converter);
  EXPECT_EQ(unknown.cd, reinterpret_cast<iconv_t>(-1));
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], "3: conversion from NO-SUCH-CHARSET to UTF-8 not supported by iconv");

  // Without a reader nothing is reported, and the fallback is the same.
  reported.clear();
  EXPECT_EQ(open_converter(nullptr, "NO-SUCH-CHARSET").func, copy_converter);
  EXPECT_TRUE(reported.empty());
}

// Converts `in` as a whole input file; answers the text (without the terminator) and checks
// the terminator and zero padding after it.
struct converted {
  // May lie three bytes past `start`, when a byte-order mark was skipped.
  const uint8_t* text;
  // The block to free; `text` must not be passed to free.
  uint8_t* start;
  size_t size;
};

converted convert_input(cpp_processor* reader, const char* charset, const bytes& in) {
  // Leaves 16 spare bytes, enough for the terminator and the zero padding after the text.
  size_t capacity = in.size() + 16;
  // Has to come from malloc, because the conversion takes the block over and either returns it or
  // frees it. The caller must not touch `buffer` afterwards.
  uint8_t* buffer = static_cast<uint8_t*>(malloc(capacity));
  // An empty vector may have null data, which memcpy does not accept even for zero bytes.
  if (!in.empty())
    memcpy(buffer, in.data(), in.size());
  converted c;
  c.text = convert_input_to_utf8(reader, charset, buffer, capacity, in.size(), &c.start, &c.size);
  return c;
}

// The mark is looked for after conversion. In the UTF-16LE row FF FE becomes EF BB BF, so three
// bytes are skipped although the input mark had two. The terminator depends on the last byte of
// the text: "x\r" is followed by a carriage return, "x\r\n" by a newline.
TEST(convert_input_to_utf8, cases) {
  struct {
    const char* charset;
    bytes in;
    bytes text;
    size_t bom_skipped;
    uint8_t terminator;
  } cases[] = {
      {"utf-8", B({0xEF, 0xBB, 0xBF, 0x61}), S("a"), 3, '\n'},
      {"UTF-16LE", B({0xFF, 0xFE, 0x61, 0x00}), S("a"), 3, '\n'},
      {"UTF-16BE", B({0xFE, 0xFF, 0x00, 0x61, 0x00, 0x0D}), S("a\r"), 3, '\r'},
      {"UTF-8", S("x\r"), S("x\r"), 0, '\r'},
      {"UTF-8", S("x\r\n"), S("x\r\n"), 0, '\n'},
      {"UTF-8", {}, {}, 0, '\n'},
      {"ISO-8859-1", {}, {}, 0, '\n'},
      {"ISO-8859-1", B({'c', 'a', 'f', 0xE9}), S("caf\xC3\xA9"), 0, '\n'},
      // The mark is skipped whatever the input character set: here it comes from Latin-1.
      {"ISO-8859-1", B({0xEF, 0xBB, 0xBF}), S("\xC3\xAF\xC2\xBB\xC2\xBF"), 0, '\n'},
      {"UTF-8", B({0xEF, 0xBB}), B({0xEF, 0xBB}), 0, '\n'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.charset) + " " + hex(c.in));
    converted r = convert_input(nullptr, c.charset, c.in);
    ASSERT_NE(r.text, nullptr);
    EXPECT_EQ(r.text, r.start + c.bom_skipped);
    EXPECT_EQ(hex(bytes(r.text, r.text + r.size)), hex(c.text));
    EXPECT_EQ(r.text[r.size], c.terminator);
    // The terminator takes the first of the 16 bytes past the text, so the other 15 must be zero.
    for (int i = 1; i < 16; i++)
      EXPECT_EQ(r.text[r.size + i], 0) << i;
    free(r.start);
  }
}

TEST_F(reader_fixture, convert_input_failure_with_and_without_reader) {
  // One whole UTF-16LE unit, 'a', followed by half of another, so the conversion fails with one
  // character already written.
  bytes odd = B({0x61, 0x00, 0x62});
  converted none = convert_input(nullptr, "UTF-16LE", odd);
  EXPECT_EQ(none.text, nullptr);
  EXPECT_EQ(none.start, nullptr);
  EXPECT_EQ(none.size, 0u);
  EXPECT_TRUE(reported.empty());

  // With a reader the failure is reported and what was converted is kept.
  converted kept = convert_input(&reader, "UTF-16LE", odd);
  ASSERT_NE(kept.text, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept.text), kept.size), "a");
  // The kept partial text gets its terminator just like a complete one, so a reader can scan it
  // normally.
  EXPECT_EQ(kept.text[1], '\n');
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], "3: failure to convert UTF-16LE to UTF-8");
  free(kept.start);
}

TEST(convert_input_to_utf8, trims_large_slack) {
  // Pass-through of a block far larger than its contents is trimmed to length + 16.
  size_t capacity = 100000;
  uint8_t* buffer = static_cast<uint8_t*>(malloc(capacity));
  memcpy(buffer, "abc", 3);
  uint8_t* start;
  size_t size;
  const uint8_t* text = convert_input_to_utf8(nullptr, "UTF-8", buffer, capacity, 3, &start, &size);
  // Without a byte-order mark the text starts at the beginning of the block. The returned block
  // may differ from `buffer`, so only `start` is freed.
  ASSERT_EQ(text, start);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(text[3], '\n');
  free(start);
}

TEST(charset_names, utf8_and_bom) {
  EXPECT_TRUE(is_utf8_charset_name("utf-8"));
  EXPECT_TRUE(is_utf8_charset_name("UTF-8"));
  // The hyphen is required: only letter case is ignored when the name is compared.
  EXPECT_FALSE(is_utf8_charset_name("UTF8"));
  const uint8_t bom[] = {0xEF, 0xBB, 0xBF, 0x41};
  EXPECT_EQ(utf8_bom_length(bom, 4), 3u);
  EXPECT_EQ(utf8_bom_length(bom, 3), 3u);
  // Two bytes of the mark are not enough, and the third must not be read when the length excludes
  // it.
  EXPECT_EQ(utf8_bom_length(bom, 2), 0u);
  EXPECT_EQ(utf8_bom_length(bom + 1, 3), 0u);
}

TEST_F(reader_fixture, init_reader_converters_follows_the_options) {
  // Defaults: big-endian code units, 32-bit wchar, UTF-8 narrow.
  init_reader_converters(&reader);
  EXPECT_EQ(reader.narrow_converter.func, copy_converter);
  EXPECT_EQ(reader.narrow_converter.width, 8);
  EXPECT_EQ(reader.utf8_converter.func, copy_converter);
  EXPECT_EQ(reader.char16_converter.func, utf8_to_utf16_converter);
  EXPECT_EQ(reader.char16_converter.cd, cookie(1));
  EXPECT_EQ(reader.char16_converter.width, 16);
  EXPECT_EQ(reader.char32_converter.func, utf8_to_utf32_converter);
  EXPECT_EQ(reader.char32_converter.width, 32);
  EXPECT_STREQ(reader.wide_converter.to, "UTF-32BE");
  EXPECT_EQ(reader.wide_converter.width, 32);
  // The reverse converter is not opened here; it stays empty until translate_string is first asked
  // to convert back.
  EXPECT_EQ(reader.reverse_narrow_converter.func, nullptr);

  // The default wide set follows from both options: a precision of 16 selects UTF-16 and 32
  // selects UTF-32 in the target byte order, while 8 selects UTF-8, which has no byte order. The
  // char16 set depends on the byte order alone.
  struct {
    int64_t wchar_precision;
    uint8_t big_endian;
    const char* wide;
    const char* char16;
  } cases[] = {
      {16, 1, "UTF-16BE", "UTF-16BE"},
      {16, 0, "UTF-16LE", "UTF-16LE"},
      {32, 0, "UTF-32LE", "UTF-16LE"},
      {8, 0, "UTF-8", "UTF-16LE"},
  };
  for (const auto& c : cases) {
    // A separate reader per row, with its options changed before the converters are opened,
    // because init_reader_converters reads the options only at that moment.
    scoped_processor holder_r;
    cpp_processor& r = *holder_r;
    r.options.wchar_precision = c.wchar_precision;
    r.options.bytes_big_endian = c.big_endian;
    init_reader_converters(&r);
    EXPECT_STREQ(r.wide_converter.to, c.wide) << c.wchar_precision;
    EXPECT_STREQ(r.char16_converter.to, c.char16);
    EXPECT_EQ(r.wide_converter.width, c.wchar_precision);
    close_iconv_descriptors(&r);
  }
}

TEST_F(reader_fixture, iconv_descriptors_are_closed) {
  reader.options.narrow_charset = "ISO-8859-1";
  // Neither this name nor the narrow one has a built-in converter, so both converters hold real
  // iconv descriptors for the close to release.
  reader.options.wide_charset = "UCS-4LE";
  init_reader_converters(&reader);
  ASSERT_EQ(reader.narrow_converter.func, iconv_converter);
  ASSERT_EQ(reader.wide_converter.func, iconv_converter);
  close_iconv_descriptors(&reader);
  // Closing resets the handle to the invalid value, which is what makes the second close here and
  // the one in TearDown harmless.
  EXPECT_EQ(reader.narrow_converter.cd, reinterpret_cast<iconv_t>(-1));
  EXPECT_EQ(reader.wide_converter.cd, reinterpret_cast<iconv_t>(-1));
  // A second close does nothing harmful.
  close_iconv_descriptors(&reader);
}

TEST_F(reader_fixture, converter_for_token_kind) {
  using k = cpp_token_kind;
  struct {
    cpp_token_kind kind;
    // The function must return the address of the reader's own member rather than a copy, so
    // pointers are compared. No converter needs to be opened for this, since the choice rests on
    // the kind alone.
    cset_converter* expected;
  } cases[] = {
      {k::CHAR, &reader.narrow_converter},          {k::STRING, &reader.narrow_converter},
      {k::UNEVAL_STRING, &reader.narrow_converter}, {k::WCHAR, &reader.wide_converter},
      {k::WSTRING, &reader.wide_converter},         {k::CHAR16, &reader.char16_converter},
      {k::STRING16, &reader.char16_converter},      {k::CHAR32, &reader.char32_converter},
      {k::STRING32, &reader.char32_converter},      {k::UTF8CHAR, &reader.utf8_converter},
      {k::UTF8STRING, &reader.utf8_converter},
  };
  for (const auto& c : cases)
    EXPECT_EQ(converter_for_token_kind(&reader, c.kind), c.expected) << static_cast<int>(c.kind);
}

TEST_F(reader_fixture, host_char_to_execution) {
  init_reader_converters(&reader);
  EXPECT_EQ(host_char_to_execution(&reader, 'A'), 'A');
  EXPECT_TRUE(reported.empty());

  // 0x7F would pass through the UTF-8 converter unchanged, so the zero result comes from the check
  // on the source character and not from the conversion.
  EXPECT_EQ(host_char_to_execution(&reader, 0x7F), 0);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], "4: character 0x7f is not in the basic source character set");
  close_iconv_descriptors(&reader);

  // A narrow set whose characters are two bytes wide.
  reported.clear();
  scoped_processor holder_wide;
  cpp_processor& wide = *holder_wide;
  // SetUp installs the hook only on the fixture's reader, so each extra reader needs its own.
  wide.hooks.on_diagnostic = capture_hook;
  wide.options.narrow_charset = "UTF-16LE";
  init_reader_converters(&wide);
  // 'A' becomes two bytes in UTF-16LE and cannot be given as a single execution byte, hence the
  // report and the 0.
  EXPECT_EQ(host_char_to_execution(&wide, 'A'), 0);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], "4: character 0x41 is not unibyte in execution character set");
  close_iconv_descriptors(&wide);

  // EBCDIC through iconv, where the C library has it.
  scoped_processor holder_ebcdic;
  cpp_processor& ebcdic = *holder_ebcdic;
  ebcdic.hooks.on_diagnostic = capture_hook;
  ebcdic.options.narrow_charset = "IBM037";
  init_reader_converters(&ebcdic);
  // If iconv does not know the charset, open_converter falls back to copy_converter and 'A' would
  // stay 0x41, so the EBCDIC value is checked only when a real conversion is in place.
  if (ebcdic.narrow_converter.func == iconv_converter)
    EXPECT_EQ(host_char_to_execution(&ebcdic, 'A'), 0xC1);
  close_iconv_descriptors(&ebcdic);
}

TEST_F(reader_fixture, translate_string) {
  reader.options.narrow_charset = "ISO-8859-1";
  // Overrides the big-endian default before the converters are opened, so 'a' comes out as 61 00
  // and not 00 61.
  reader.options.bytes_big_endian = 0;
  init_reader_converters(&reader);

  bytes ab = S("ab");
  cpp_string in{ab.size(), ab.data()};
  cpp_string out{};
  ASSERT_TRUE(translate_string(&reader, &in, &out, cpp_token_kind::STRING16, false));
  EXPECT_EQ(hex(bytes(out.text, out.text + out.length)), "61 00 62 00 ");
  // Each successful call stores a new allocation in `out` without freeing the previous one, so it
  // is released before `out` is used again. The cast is needed because cpp_string holds a const
  // pointer.
  free(const_cast<uint8_t*>(out.text));

  bytes e_acute = S("\xC3\xA9");
  cpp_string utf8{e_acute.size(), e_acute.data()};
  ASSERT_TRUE(translate_string(&reader, &utf8, &out, cpp_token_kind::STRING, false));
  EXPECT_EQ(hex(bytes(out.text, out.text + out.length)), "E9 ");
  free(const_cast<uint8_t*>(out.text));

  // Back from the execution set; the reverse converter is opened once and kept.
  bytes latin = B({0xE9});
  cpp_string narrow{latin.size(), latin.data()};
  ASSERT_TRUE(translate_string(&reader, &narrow, &out, cpp_token_kind::STRING, true));
  EXPECT_EQ(hex(bytes(out.text, out.text + out.length)), "C3 A9 ");
  free(const_cast<uint8_t*>(out.text));
  EXPECT_EQ(reader.reverse_narrow_converter.func, iconv_converter);
  // The direction is swapped: the narrow execution set is now the source and UTF-8 the target.
  EXPECT_STREQ(reader.reverse_narrow_converter.from, "ISO-8859-1");
  EXPECT_EQ(reader.reverse_narrow_converter.width, 8);
  // The second call uses another kind, CHAR, and must leave this handle unchanged. Opening a new
  // one on each call would leak a descriptor.
  iconv_t kept = reader.reverse_narrow_converter.cd;
  ASSERT_TRUE(translate_string(&reader, &narrow, &out, cpp_token_kind::CHAR, true));
  free(const_cast<uint8_t*>(out.text));
  EXPECT_EQ(reader.reverse_narrow_converter.cd, kept);

  // Wide, char16 and char32 kinds cannot be translated back.
  for (cpp_token_kind k : {cpp_token_kind::WSTRING, cpp_token_kind::CHAR16,
                           cpp_token_kind::STRING32, cpp_token_kind::WCHAR})
    EXPECT_FALSE(translate_string(&reader, &in, &out, k, true));

  // A conversion failure answers false.
  bytes bad = B({0xC0, 0x80});
  cpp_string invalid{bad.size(), bad.data()};
  // C0 80 is an overlong form that the decoder rejects. After a failure `out` holds nothing to
  // free.
  EXPECT_FALSE(translate_string(&reader, &invalid, &out, cpp_token_kind::STRING32, false));
}

// The check is stricter than decode_utf8_char: F4 90 80 80 decodes there to 0x110000, but it is
// refused here for lying above U+10FFFF. One bad or cut-off character makes the whole run invalid,
// even after good text.
TEST(valid_utf8_buffer, cases) {
  struct {
    bytes in;
    bool valid;
  } cases[] = {
      {{}, true},
      {S("plain ascii"), true},
      {B({0xF4, 0x8F, 0xBF, 0xBF}), true},
      {B({0xF4, 0x90, 0x80, 0x80}), false},
      {B({0xF5, 0x80, 0x80, 0x80}), false},
      {B({0xC0, 0x80}), false},
      {B({0xED, 0xA0, 0x80}), false},
      {B({0x41, 0xE2, 0x82}), false},
      {B({0xC3, 0xA9, 0xE2, 0x82, 0xAC}), true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(valid_utf8_buffer(c.in.data(), c.in.size()), c.valid) << hex(c.in);
}

TEST_F(reader_fixture, report_errno_formats_the_system_error) {
  // Set directly before the call, since anything in between could change errno and with it the
  // reported text.
  errno = ENOENT;
  EXPECT_TRUE(cpp_report_errno(&reader, level_error, "iconv_open"));
  ASSERT_EQ(reported.size(), 1u);
  // The expected text is built with strerror at run time because its wording depends on the C
  // library and locale.
  EXPECT_EQ(reported[0], std::string("3: iconv_open: ") + strerror(ENOENT));
  EXPECT_EQ(cpp_get_options(&reader), &reader.options);
}

} // namespace
