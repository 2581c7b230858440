// The argument parsers called directly: what they return, what they store, and the
// messages they give. The handler-level cases (through option texts) are in
// common_handler_test.cc.
#include "options/debug_sanitize.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "options/handler_test_support.h"
#include "options/target_rs6000.h"

namespace {

using DebugFormats = handler_test;
using Sanitizers = handler_test;
using Alignment = handler_test;
using PatchableEntry = handler_test;
using StructDebugDetailed = handler_test;

// Runs body while googletest holds back stderr and returns the text with its quotes made plain, so
// expectations can be written with ASCII quotes. One capture can be open at a time, so body must
// not start another.
std::string captured_messages(const std::function<void()>& body) {
  testing::internal::CaptureStderr();
  body();
  return with_plain_quotes(testing::internal::GetCapturedStderr());
}

TEST_F(DebugFormats, NamesCountsAndBitNumbers) {
  // 10 is 2 | 8, the dwarf and ctf bits; the names come in bit order whatever order the formats
  // were chosen in.
  EXPECT_STREQ(debug_set_names(10), "dwarf-2 ctf");
  EXPECT_STREQ(debug_set_names(0), "none");
  EXPECT_STREQ(debug_set_names(2 | 4 | 8 | 16 | 32), "dwarf-2 vms ctf btf codeview");
  EXPECT_EQ(debug_format_count(10), 2u);
  EXPECT_EQ(debug_format_count(0), 0u);
  EXPECT_EQ(debug_set_to_format(0), 0u);
  EXPECT_EQ(debug_set_to_format(16), 4u);
  // 64 is 1 << 6, one past the six entries of debug_type_names. The bit number is still given, so
  // it must not index that array unchecked.
  EXPECT_EQ(debug_set_to_format(64), 6u);
}

TEST_F(DebugFormats, PredicatesReadTheGlobalRecord) {
  option_values values = option_values_defaults;
  values.debug_format_set = 2 | 16;
  set_global_values_record(&values);
  EXPECT_TRUE(debug_format_has_ctf_btf_codeview());
  EXPECT_TRUE(debug_format_has_btf());
  EXPECT_FALSE(debug_format_has_ctf());
  EXPECT_FALSE(debug_format_has_codeview());
  EXPECT_FALSE(debug_format_has_bit_64());
  // The record is registered by pointer, so a change made after registration shows in the next
  // predicate call.
  values.debug_format_set = 64;
  EXPECT_TRUE(debug_format_has_bit_64());
  EXPECT_FALSE(debug_format_has_ctf_btf_codeview());
  // values is a local of this test; the registration has to go before it does, or later predicate
  // calls would read a dead object.
  set_global_values_record(nullptr);
}

TEST_F(DebugFormats, DebugLevelWithoutPriorChoice) {
  // A plain -g after an explicit CTF choice adds DWARF to the set and the twin.
  option_values values = option_values_defaults;
  // A zeroed twin stands for a command line on which nothing has been chosen explicitly yet.
  option_values twin{};
  set_debug_level(debug_format_ctf, "", &values, &twin, 0);
  set_debug_level(debug_format_none, "1", &values, &twin, 0);
  // 10 is ctf (8) plus dwarf (2): the second call adds to the set instead of replacing it. The "1"
  // reaches debug_level, while ctf_level keeps the 2 that the empty level text gave it.
  EXPECT_EQ(values.debug_format_set, 10);
  EXPECT_EQ(twin.debug_format_set, 10);
  EXPECT_EQ(values.debug_level, 1);
  EXPECT_EQ(values.ctf_level, 2);
}

TEST_F(Sanitizers, SilentParsingSkipsUnknownNames) {
  std::string messages = captured_messages([] {
    // With complain false the unknown first name is passed over and thread still adds 0x8, so one
    // bad item does not end the list.
    EXPECT_EQ(parse_sanitizer_list("adress,thread", 0, opt_fsanitize_eq_, 0, 1, false), 0x8u);
    // The positive form of "all" adds nothing here: the incoming 0x10 comes back unchanged.
    EXPECT_EQ(parse_sanitizer_list("all", 0, opt_fsanitize_eq_, 0x10, 1, false), 0x10u);
  });
  EXPECT_EQ(messages, "");
}

TEST_F(Sanitizers, NameForBits) {
  option_values values = option_values_defaults;
  values.sanitize_set = 0x3;
  EXPECT_STREQ(sanitizer_name_for_bits(&values, 1), "address");
  EXPECT_EQ(sanitizer_name_for_bits(&values, 8), nullptr);
  // 0x5 lacks bit 0x2, which the address row needs (see 0x3 above), so that row no longer lies
  // within the set and the kernel row answers for bit 1.
  values.sanitize_set = 0x5;
  EXPECT_STREQ(sanitizer_name_for_bits(&values, 1), "kernel-address");
}

TEST_F(Sanitizers, AttributeLists) {
  struct {
    const char* text;
    uint64_t bits;
    // 0x3ffffe3 is 0x3 for address plus sanitize_undefined_checks, 0x3ffffe0. In the third row the
    // empty item between the commas adds no bits, and 0x18 is thread's 0x8 with 0x10 for leak.
    bool warns;
  } cases[] = {
      {"address,undefined", 0x3ffffe3, false},
      {"adress", 0, true},
      {"thread,,leak", 0x18, false},
  };
  for (const auto& c : cases) {
    // The parser cuts its text up in place, so each case gets a writable copy instead of the
    // literal.
    std::string text = c.text;
    uint64_t bits = 0;
    std::string messages =
        captured_messages([&] { bits = parse_sanitizer_attribute_list(text.data()); });
    EXPECT_EQ(bits, c.bits) << c.text;
    EXPECT_EQ(messages.find("'adress' attribute directive ignored") != std::string::npos, c.warns)
        << c.text << ": " << messages;
  }
}

TEST_F(Alignment, ValuesAndLimits) {
  // The cases mark the edges: four values pass and five fail, 65536 passes and 65537 fails, and an
  // empty item or an empty argument is invalid.
  struct {
    const char* arg;
    bool valid;
    std::vector<unsigned> values;
  } cases[] = {
      {"8", true, {8}},         {"8:4:16:2", true, {8, 4, 16, 2}},
      {"65536", true, {65536}}, {"65537", false, {}},
      {"8:8:8:8:8", false, {}}, {"-1", false, {}},
      {"8::2", false, {}},      {"", false, {}},
  };
  for (const auto& c : cases) {
    // The parser requires a null pointer on entry, so result is declared anew for each case and
    // released at the end of the pass, whether or not parsing succeeded.
    vec<unsigned>* result = nullptr;
    bool ok = parse_align_values(c.arg, "loops", result, false, 0);
    EXPECT_EQ(ok, c.valid) << c.arg;
    if (ok) {
      std::vector<unsigned> got(result->begin(), result->end());
      EXPECT_EQ(got, c.values) << c.arg;
    }
    vec_free(result);
  }
}

TEST_F(PatchableEntry, ConvertsBothParts) {
  // A start above the size ("2,3") and an unreadable size (-1 for "x") are stored as converted;
  // with report false the caller gets no message and has to judge the values itself.
  struct {
    const char* arg;
    int64_t size, start;
  } cases[] = {{"5", 5, 0}, {"3,2", 3, 2}, {"2,3", 2, 3}, {"x,1", -1, 1}, {nullptr, 0, 0}};
  for (const auto& c : cases) {
    // Starting from 7 proves that both results are written in each case, including the null
    // argument, which has to give 0 and 0.
    int64_t size = 7, start = 7;
    parse_patchable_entry(c.arg, false, &size, &start);
    EXPECT_EQ(size, c.size) << (c.arg ? c.arg : "(null)");
    EXPECT_EQ(start, c.start) << (c.arg ? c.arg : "(null)");
  }
}

TEST_F(StructDebugDetailed, Items) {
  // Both arrays are indexed by use: "dir:" changes element 1 and "ind:" element 2, so
  // "ind:base,dir:sys" gives {3, 2, 1}, with base as 1 and sys as 2. An item without a use, such
  // as "sys", fills all three, and "gen:" leaves the ordinary array alone. The "dir:base" case
  // shows that values are stored even when the combination is then reported.
  struct {
    const char* arg;
    int ordinary[3];
    int generic[3];
    std::vector<const char*> messages;
  } cases[] = {
      {"ind:base,dir:sys", {3, 2, 1}, {3, 2, 1}, {}},
      {"dir:base", {3, 1, 3}, {3, 1, 3}, {"'-femit-struct-debug-detailed=dir:...' must allow"}},
      {"sys", {2, 2, 2}, {2, 2, 2}, {}},
      {"gen:none", {3, 3, 3}, {0, 0, 0}, {}},
      {"ord:dfn:any",
       {3, 3, 3},
       {3, 3, 3},
       {"argument 'dfn:any' to '-femit-struct-debug-detailed' not"}},
      {"foo",
       {3, 3, 3},
       {3, 3, 3},
       {"argument 'foo' to '-femit-struct-debug-detailed' not recognized",
        "argument 'foo' to '-femit-struct-debug-detailed' unknown"}},
  };
  for (const auto& c : cases) {
    option_values values = option_values_defaults;
    std::string messages =
        captured_messages([&] { parse_struct_debug_detailed(&values, 0, c.arg); });
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(values.struct_debug_ordinary[i], c.ordinary[i]) << c.arg << " use " << i;
      EXPECT_EQ(values.struct_debug_generic[i], c.generic[i]) << c.arg << " use " << i;
    }
    for (const char* m : c.messages)
      EXPECT_NE(messages.find(m), std::string::npos) << c.arg << ": " << messages;
    // Cases with messages look for fragments, so further output would pass there; an empty list
    // demands complete silence.
    if (c.messages.empty())
      EXPECT_EQ(messages, "") << c.arg;
  }
}

} // namespace
