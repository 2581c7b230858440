// Literal interpretation: string bytes for every kind and mix of prefixes, character
// constant values with their diagnostics (level, reason, text through the reader's hook),
// identifiers spelled with universal character names, identifier character checks and the
// byte ranges that point back into the source.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "libpp/interpret.h"
#include "libpp/test_support.h"

namespace {

// One captured diagnostic. Equality covers level, reason and text, so whole vectors of expected
// and actual reports can be compared at once.
struct report {
  int32_t level;
  int32_t reason;
  std::string text;
  bool operator==(const report& o) const {
    return level == o.level && reason == o.reason && text == o.text;
  }
};

// Lets GoogleTest print reports readably. It has to sit in the same namespace as the type to be
// found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const report& r) {
  return os << "{" << r.level << ", " << r.reason << ", \"" << r.text << "\"}";
}

// Points at the report list of the live fixture, because the hook is a plain function with no
// object of its own. It allows one fixture at a time: a second one would redirect the reports, and
// its destructor would leave the pointer null.
std::vector<report>* recorded;

// Formats with the diagnostics' quoting directives reduced to plain quotes.
bool record_hook(cpp_processor*, int32_t level, int32_t reason, ranged_location*,
                 const char* format, va_list* args) {
  // %< and %> are not printf directives, so they must be replaced before vsnprintf sees the
  // format. "exceeds %<int%> size" becomes "exceeds 'int' size".
  std::string plain;
  for (const char* p = format; *p; p++) {
    if (p[0] == '%' && (p[1] == '<' || p[1] == '>')) {
      plain += '\'';
      p++;
    } else {
      plain += *p;
    }
  }
  char buffer[512];
  va_list copy;
  // Formatting consumes a va_list, so it works on a copy and leaves the caller's list usable.
  va_copy(copy, *args);
  vsnprintf(buffer, sizeof buffer, plain.c_str(), copy);
  va_end(copy);
  recorded->push_back({level, reason, buffer});
  return true;
}

// A little-endian target with 8-bit char and 32-bit wchar_t; options are set before the
// converters are opened.
struct reader_fixture {
  scoped_processor holder;
  // Bound to the object inside `holder`, which must therefore be declared, and so constructed,
  // first.
  cpp_processor& reader = *holder;
  std::vector<report> reports;

  explicit reader_fixture(void (*configure)(cpp_option_set&) = nullptr) {
    // Fixed so that the expected bytes of wide strings and the values of wide constants can be
    // written down literally. `configure` runs afterwards and could override it.
    reader.options.bytes_big_endian = 0;
    if (configure)
      configure(reader.options);
    reader.hooks.on_diagnostic = record_hook;
    // Must come after `configure`, since the character sets that some tests choose have to be in
    // place when the converters are opened.
    init_reader_converters(&reader);
    recorded = &reports;
  }
  ~reader_fixture() {
    // Runs while `holder` is still alive, as members are destroyed after the destructor's body.
    close_iconv_descriptors(&reader);
    recorded = nullptr;
  }
};

std::string spelling_of(const cpp_ident_node* node) {
  return std::string(reinterpret_cast<const char*>(node->entry.spelling), node->entry.length);
}

// Target properties of a character constant, applied to the reader's options.
struct charconst_target {
  int64_t int_precision = 32;
  bool unsigned_char = false;
  bool unsigned_wchar = false;
  bool unsigned_utf8char = true;
  bool warn_multichar = true;
  // Called on a fixture that is already built. That is early enough, because interpret_charconst
  // reads these options on each call.
  void apply(cpp_option_set& o) const {
    o.int_type_precision = int_precision;
    o.unsigned_char = unsigned_char;
    o.unsigned_wchar = unsigned_wchar;
    o.unsigned_utf8char = unsigned_utf8char;
    o.warn_multichar = warn_multichar;
  }
};

// Does not copy: the result points into `spelling`, which must outlive it. That is why the tests
// first store each spelling in a named std::string instead of passing a temporary.
cpp_string token(const std::string& spelling) {
  return {spelling.size(), reinterpret_cast<const uint8_t*>(spelling.data())};
}

std::string bytes_of(const cpp_string& s) {
  return std::string(reinterpret_cast<const char*>(s.text), s.length);
}

// Returns the interpreted bytes, terminator included. Failure gives an empty string, which no
// success can produce because the terminator is always there, and `ok` states the outcome
// directly.
std::string interpret_tokens(reader_fixture& f, const std::vector<std::string>& spellings,
                             cpp_token_kind kind, bool* ok = nullptr) {
  std::vector<cpp_string> tokens;
  for (const std::string& s : spellings)
    tokens.push_back(token(s));
  cpp_string out{0, nullptr};
  const bool success =
      interpret_string_translated(&f.reader, tokens.data(), tokens.size(), &out, kind);
  if (ok)
    *ok = success;
  // Nothing is freed on this path: the core has already released its buffer and left `out`
  // untouched.
  if (!success)
    return "";
  std::string result = bytes_of(out);
  free(const_cast<uint8_t*>(out.text));
  return result;
}

TEST(InterpretString, KindsAndConcatenations) {
  using std::string;
  // Expected strings carry an explicit length because they hold zero bytes, the terminator among
  // them. U+1F600 in UTF-16 is the pair d83d de00, stored little-endian as 3d d8 00 de, followed
  // by a two-byte terminator: 6 bytes in all.
  struct {
    std::vector<string> tokens;
    cpp_token_kind kind;
    string expected;
  } cases[] = {
      {{"\"ab\"", "\"cd\""}, cpp_token_kind::STRING, string("abcd\0", 5)},
      {{"\"a\\n\\101\""}, cpp_token_kind::STRING, string("a\nA\0", 4)},
      {{"R\"xy(a\\b\"c)xy\""}, cpp_token_kind::STRING, string("a\\b\"c\0", 6)},
      {{"R\"(x)\"", "\"\\x41\""}, cpp_token_kind::STRING, string("xA\0", 3)},
      {{"u\"\\U0001F600\""}, cpp_token_kind::STRING16, string("\x3d\xd8\x00\xde\x00\x00", 6)},
      {{"L\"a\""}, cpp_token_kind::WSTRING, string("a\0\0\0\0\0\0\0", 8)},
      {{"u8\"\xc3\xa9\""}, cpp_token_kind::UTF8STRING, string("\xc3\xa9\0", 3)},
      // Unprefixed tokens take the encoding of the prefixed one they are joined to.
      {{"\"a\"", "u8\"b\""}, cpp_token_kind::UTF8STRING, string("ab\0", 3)},
      {{"\"a\"", "L\"b\""}, cpp_token_kind::WSTRING, string("a\0\0\0b\0\0\0\0\0\0\0", 12)},
      {{"U\"\xc3\xa9\"", "\"z\""},
       cpp_token_kind::STRING32,
       string("\xe9\0\0\0z\0\0\0\0\0\0\0", 12)},
      {{"u\"a\"", "\"\\u00e9\""}, cpp_token_kind::STRING16, string("a\0\xe9\0\0\0", 6)},
      {{"\"\""}, cpp_token_kind::STRING, string("\0", 1)},
  };
  for (const auto& c : cases) {
    // A new fixture for each case keeps the reports of one case out of the next.
    reader_fixture f;
    bool ok = false;
    EXPECT_EQ(interpret_tokens(f, c.tokens, c.kind, &ok), c.expected) << c.tokens[0];
    EXPECT_TRUE(ok) << c.tokens[0];
    // The streamed f.reports[0] is evaluated only when the check fails, that is, when the list has
    // an element.
    EXPECT_TRUE(f.reports.empty()) << c.tokens[0] << " " << f.reports[0];
  }
}

// Gives source and execution character sets that differ visibly: é is c3 a9 in UTF-8 but the
// single byte e9 here.
void latin1_narrow(cpp_option_set& o) {
  o.narrow_charset = "ISO-8859-1";
}

TEST(InterpretString, UntranslatedFormKeepsSourceBytesAndRestoresConverter) {
  reader_fixture f(latin1_narrow);
  const std::string spelling = "\"\xc3\xa9\"";
  cpp_string tok = token(spelling);
  cpp_string out{0, nullptr};
  // With the Latin-1 converter bypassed, the two UTF-8 bytes come through unchanged.
  ASSERT_TRUE(interpret_string(&f.reader, &tok, 1, &out, cpp_token_kind::STRING));
  EXPECT_EQ(bytes_of(out), std::string("\xc3\xa9\0", 3));
  free(const_cast<uint8_t*>(out.text));
  // The execution converter is back in place afterwards.
  EXPECT_EQ(interpret_tokens(f, {spelling}, cpp_token_kind::STRING), std::string("\xe9\0", 2));
}

void ascii_narrow(cpp_option_set& o) {
  o.narrow_charset = "ASCII";
}

// é has no ASCII form, so the converter fails partway through the string, after a valid x.
TEST(InterpretString, ConversionFailureIsAnError) {
  reader_fixture f(ascii_narrow);
  // Starts as true so that the check below proves the call really set it to false.
  bool ok = true;
  interpret_tokens(f, {"\"x\xc3\xa9\""}, cpp_token_kind::STRING, &ok);
  EXPECT_FALSE(ok);
  ASSERT_EQ(f.reports.size(), 1u);
  EXPECT_EQ(f.reports[0].level, level_error);
  // Only the beginning is compared, because the rest is the system's text for errno, which varies
  // between platforms.
  EXPECT_EQ(f.reports[0].text.rfind("converting to execution character set: ", 0), 0u)
      << f.reports[0].text;
}

// ---------------------------------------------------------------------------------------

void cxx20(cpp_option_set& o) {
  o.is_cxx = 1;
  o.language = CLK_CXX20;
  o.xid_rules = 1;
}

void cxx23(cpp_option_set& o) {
  // Takes over the C++20 settings and then changes the language alone, so the two L'ab' cases
  // differ in nothing else: a warning under C++20, an error under C++23.
  cxx20(o);
  o.language = CLK_CXX23;
}

TEST(InterpretCharconst, ValuesAndDiagnostics) {
  // The table covers the narrow path first, then the wide one. Where a pedwarning is expected no
  // multi-character warning follows it, since an issued pedwarning skips the later checks. 'é'
  // under C++20 thus gives 0xc3a9 with two characters seen and a single report.
  struct {
    const char* spelling;
    cpp_token_kind kind;
    void (*configure)(cpp_option_set&);
    charconst_target target;
    int64_t value; // as the signed int the constant denotes
    unsigned seen;
    int is_unsigned;
    std::vector<report> reports;
  } cases[] = {
      {"'a'", cpp_token_kind::CHAR, nullptr, {}, 'a', 1, 0, {}},
      {"'ab'",
       cpp_token_kind::CHAR,
       nullptr,
       {},
       0x6162,
       2,
       0,
       {{level_warning, reason_multichar, "multi-character character constant"}}},
      {"'ab'", cpp_token_kind::CHAR, nullptr, {32, false, false, true, false}, 0x6162, 2, 0, {}},
      {"'abcde'",
       cpp_token_kind::CHAR,
       nullptr,
       {},
       0x62636465,
       4,
       0,
       {{level_warning, reason_none,
         "multi-character literal with 5 characters exceeds 'int' size of 4 bytes"}}},
      {"'\\xff'", cpp_token_kind::CHAR, nullptr, {}, -1, 1, 0, {}},
      {"'\\xff'", cpp_token_kind::CHAR, nullptr, {32, true, false, true, true}, 255, 1, 1, {}},
      {"u8'a'", cpp_token_kind::UTF8CHAR, nullptr, {}, 'a', 1, 1, {}},
      {"u8'\xc3\xa9'",
       cpp_token_kind::UTF8CHAR,
       nullptr,
       {},
       0xa9,
       1,
       1,
       {{level_error, reason_none, "character not encodable in a single code unit"}}},
      {"u8'ab'",
       cpp_token_kind::UTF8CHAR,
       nullptr,
       {},
       'b',
       1,
       1,
       {{level_error, reason_none, "multi-character literal cannot have an encoding prefix"}}},
      {"'\xc3\xa9'",
       cpp_token_kind::CHAR,
       cxx20,
       {},
       0xc3a9,
       2,
       0,
       {{level_pedwarn, reason_pedantic,
         "character not encodable in a single execution character code unit"}}},
      {"'\xc3\xa9x'",
       cpp_token_kind::CHAR,
       cxx20,
       {},
       0xc3a978,
       3,
       0,
       {{level_pedwarn, reason_pedantic,
         "at least one character in a multi-character literal not encodable in a single "
         "execution character code unit"}}},
      {"L'a'", cpp_token_kind::WCHAR, nullptr, {}, 'a', 1, 0, {}},
      {"L'\\xffffffff'", cpp_token_kind::WCHAR, nullptr, {}, -1, 1, 0, {}},
      {"L'ab'",
       cpp_token_kind::WCHAR,
       cxx20,
       {},
       'b',
       1,
       0,
       {{level_warning, reason_none, "multi-character literal cannot have an encoding prefix"}}},
      {"L'ab'",
       cpp_token_kind::WCHAR,
       cxx23,
       {},
       'b',
       1,
       0,
       {{level_error, reason_none, "multi-character literal cannot have an encoding prefix"}}},
      {"u'ab'",
       cpp_token_kind::CHAR16,
       nullptr,
       {},
       'b',
       1,
       1,
       {{level_warning, reason_none, "multi-character literal cannot have an encoding prefix"}}},
      {"u'ab'",
       cpp_token_kind::CHAR16,
       cxx20,
       {},
       'b',
       1,
       1,
       {{level_error, reason_none, "multi-character literal cannot have an encoding prefix"}}},
      {"u'\\xffff'", cpp_token_kind::CHAR16, nullptr, {}, 0xffff, 1, 1, {}},
      // A character outside the BMP takes two UTF-16 units: not one code unit.
      {"u'\\U0001F600'",
       cpp_token_kind::CHAR16,
       nullptr,
       {},
       0xde00,
       1,
       1,
       {{level_warning, reason_none, "character not encodable in a single code unit"}}},
      {"U'\\U0001F600'", cpp_token_kind::CHAR32, nullptr, {}, 0x1f600, 1, 1, {}},
      {"''",
       cpp_token_kind::CHAR,
       nullptr,
       {},
       0,
       0,
       0,
       {{level_error, reason_none, "empty character constant"}}},
      {"u8''",
       cpp_token_kind::UTF8CHAR,
       nullptr,
       {},
       0,
       0,
       0,
       {{level_error, reason_none, "empty character constant"}}},
  };
  for (const auto& c : cases) {
    reader_fixture f(c.configure);
    const std::string spelling = c.spelling;
    cpp_string tok = token(spelling);
    // 99 is a value no case expects, so an output the function failed to write would show up.
    unsigned seen = 99;
    int is_unsigned = 99;
    c.target.apply(f.reader.options);
    const cppchar_t value = interpret_charconst(&f.reader, &tok, c.kind, &seen, &is_unsigned);
    // The value is read as a 32-bit signed int before widening, so 0xffffffff from '\xff' with
    // signed char compares equal to -1.
    EXPECT_EQ(static_cast<int64_t>(static_cast<int32_t>(value)), c.value) << c.spelling;
    EXPECT_EQ(seen, c.seen) << c.spelling;
    EXPECT_EQ(is_unsigned, c.is_unsigned) << c.spelling;
    // Compares complete lists, so a surplus or repeated diagnostic fails the case as surely as a
    // missing one.
    EXPECT_EQ(f.reports, c.reports) << c.spelling;
  }
}

TEST(InterpretCharconst, CountLiteralChars) {
  reader_fixture f;
  struct {
    const char* spelling;
    size_t expected;
  } cases[] = {{"'a'", 2}, {"'\xc3\xa9'", 2}, {"'ab\\u00e9'", 4}, {"u8'ab'", 3}};
  for (const auto& c : cases) {
    const std::string spelling = c.spelling;
    cpp_string tok = token(spelling);
    // CHAR is passed even for the u8 token, as interpret_charconst does, because the counting
    // converter takes the place of the narrow one.
    EXPECT_EQ(count_literal_chars(&f.reader, &tok, cpp_token_kind::CHAR), c.expected) << c.spelling;
  }
  // Counting suppresses diagnostics, so the shared fixture must still be empty after all the
  // cases.
  EXPECT_TRUE(f.reports.empty());
}

// ---------------------------------------------------------------------------------------

TEST(InterpretIdentifier, UcnsBecomeUtf8Nodes) {
  struct {
    const char* spelling;
    std::string expected;
  } cases[] = {
      {"caf\\u00e9", "caf\xc3\xa9"},
      {"a\\u0024", "a$"},
      {"\\U0001D400x", "\xf0\x9d\x90\x80x"},
      {"x\\u{e9}", "x\xc3\xa9"},
      {"x\\N{LATIN SMALL LETTER E WITH ACUTE}", "x\xc3\xa9"},
  };
  for (const auto& c : cases) {
    reader_fixture f;
    const cpp_ident_node* node = interpret_identifier_ucns(
        &f.reader, reinterpret_cast<const uint8_t*>(c.spelling), strlen(c.spelling));
    // A fatal check, because the next line dereferences the node.
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(spelling_of(node), c.expected) << c.spelling;
    // The same spelling in UTF-8 finds the same node.
    EXPECT_EQ(identifier_table_lookup(f.reader.ident_table,
                                      reinterpret_cast<const uint8_t*>(c.expected.data()),
                                      c.expected.size(), false),
              &node->entry);
    EXPECT_TRUE(f.reports.empty()) << c.spelling;
  }
}

TEST(InterpretIdentifier, UnencodableUcnIsReported) {
  // Beyond 31 bits no UTF-8 form exists.
  reader_fixture f;
  // 0x80000000 is the first value above the 0x7FFFFFFF limit, so the encoder is not called.
  const char spelling[] = "x\\U80000000";
  const cpp_ident_node* node = interpret_identifier_ucns(
      &f.reader, reinterpret_cast<const uint8_t*>(spelling), strlen(spelling));
  ASSERT_NE(node, nullptr);
  // The failed escape contributes no bytes, but the function still returns a node for what
  // remains.
  EXPECT_EQ(spelling_of(node), "x");
  ASSERT_EQ(f.reports.size(), 1u);
  EXPECT_EQ(f.reports[0].level, level_error);
  EXPECT_EQ(f.reports[0].text.rfind("converting UCN to source character set: ", 0), 0u)
      << f.reports[0].text;
}

TEST(InterpretIdentifier, CheckIdentifierChar) {
  // `consumed` is checked along with the result because the two belong together: a refusal leaves
  // the cursor at the start, while C++ reports a bad character and still moves past it.
  struct {
    const char* bytes;
    void (*configure)(cpp_option_set&);
    int pos;
    bool accepted;
    size_t consumed;
    std::vector<report> reports;
  } cases[] = {
      {"\xc3\xa9", nullptr, 2, true, 2, {}},
      // U+00D7 ends a C identifier silently but is an error in C++.
      {"\xc3\x97", nullptr, 2, false, 0, {}},
      {"\xc3\x97",
       cxx20,
       2,
       true,
       2,
       {{level_error, reason_none, "extended character \xc3\x97 is not valid in an identifier"}}},
      // U+0301 COMBINING ACUTE ACCENT continues but cannot start an identifier.
      {"\xcc\x81",
       cxx20,
       1,
       true,
       2,
       {{level_error, reason_none,
         "extended character \xcc\x81 is not valid at the start of an identifier"}}},
      {"\xcc\x81", cxx20, 2, true, 2, {}},
      {"\xc3", nullptr, 2, false, 0, {}}, // truncated UTF-8
  };
  for (const auto& c : cases) {
    reader_fixture f(c.configure);
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(c.bytes);
    // The function moves this pointer, so `begin` is kept to measure how far it went.
    const uint8_t* cursor = begin;
    normalize_state state;
    cppchar_t cp = 99;
    EXPECT_EQ(
        check_identifier_char(&f.reader, &cursor, begin + strlen(c.bytes), c.pos, &state, &cp),
        c.accepted)
        << c.bytes;
    // For the truncated sequence this shows that a failed decode does not advance the cursor.
    EXPECT_EQ(static_cast<size_t>(cursor - begin), c.consumed) << c.bytes;
    EXPECT_EQ(f.reports, c.reports) << c.bytes;
  }
}

void no_extended(cpp_option_set& o) {
  o.extended_chars_ok = 0;
}

TEST(InterpretIdentifier, IsValidIdentifier) {
  // The combining accent is tried both before and after a letter, since it may continue but not
  // start an identifier. Its first case splits the literal in two: written together, the letter a
  // would be read as another digit of the \x81 escape.
  struct {
    const char* text;
    void (*configure)(cpp_option_set&);
    bool expected;
  } cases[] = {
      {"", nullptr, false},
      {"abc", nullptr, true},
      {"_a1", nullptr, true},
      {"1a", nullptr, false},
      {"a-b", nullptr, false},
      {"caf\xc3\xa9", nullptr, true},
      {"\xc3\xa9t\xc3\xa9", nullptr, true},
      {"\xcc\x81"
       "a",
       cxx20, false},
      {"a\xcc\x81", cxx20, true},
      {"caf\xc3\xa9", no_extended, false},
      {"a\xc3", nullptr, false},
      {"a\xc3\x97", nullptr, false},
  };
  for (const auto& c : cases) {
    reader_fixture f(c.configure);
    EXPECT_EQ(is_valid_identifier(&f.reader, c.text), c.expected) << c.text;
    // The checker must stay silent even when it refuses the text.
    EXPECT_TRUE(f.reports.empty()) << c.text;
  }
}

// ---------------------------------------------------------------------------------------

std::vector<std::pair<location_t, location_t>> ranges_of(const escape_range_list& list) {
  std::vector<std::pair<location_t, location_t>> result;
  // Turns the list into pairs that can be compared and printed as a vector.
  for (int32_t i = 0; i < list.count; i++)
    result.emplace_back(list.ranges[i].start, list.ranges[i].finish);
  return result;
}

TEST(LiteralByteRanges, OneRangePerByte) {
  using ranges = std::vector<std::pair<location_t, location_t>>;
  struct {
    const char* spelling;
    cpp_token_kind kind;
    ranges expected; // token starts at location 100, one location per column
  } cases[] = {
      {"\"a\\x41-\"", cpp_token_kind::STRING, {{101, 101}, {102, 105}, {106, 106}, {107, 107}}},
      {"\"\\u00e9\"", cpp_token_kind::STRING, {{101, 106}, {101, 106}, {107, 107}}},
      {"u8\"a\"", cpp_token_kind::UTF8STRING, {{103, 103}, {104, 104}}},
      {"R\"x(a\\)x\"", cpp_token_kind::STRING, {{104, 104}, {105, 105}, {106, 106}}},
  };
  for (const auto& c : cases) {
    reader_fixture f;
    const std::string spelling = c.spelling;
    cpp_string tok = token(spelling);
    literal_location_reader reader;
    // Location 100 belongs to the first byte of the token, whether that is a quote or a prefix
    // letter.
    reader.next_loc = 100;
    reader.step = 1;
    escape_range_list list;
    // A null result means success; any other value is the reason for refusing.
    EXPECT_EQ(literal_byte_ranges(&f.reader, &tok, &reader, 1, &list, c.kind), nullptr);
    EXPECT_EQ(ranges_of(list), c.expected) << c.spelling;
  }
}

TEST(LiteralByteRanges, Refusals) {
  {
    reader_fixture f(latin1_narrow);
    const std::string spelling = "\"a\"";
    cpp_string tok = token(spelling);
    // Left at its defaults, because the character set test refuses before any location is read.
    literal_location_reader reader;
    escape_range_list list;
    EXPECT_STREQ(literal_byte_ranges(&f.reader, &tok, &reader, 1, &list, cpp_token_kind::STRING),
                 "execution character set != source character set");
  }
  {
    // A token without its opening quote fails quietly.
    reader_fixture f;
    // The letter a is neither a prefix nor a quote, so the core stops at the missing quote. Since
    // ranges are requested, this is a failure it returns and not an internal error.
    const std::string spelling = "abc";
    cpp_string tok = token(spelling);
    literal_location_reader reader;
    reader.next_loc = 100;
    escape_range_list list;
    EXPECT_STREQ(literal_byte_ranges(&f.reader, &tok, &reader, 1, &list, cpp_token_kind::STRING),
                 "cpp_interpret_string_1 failed");
    // The core does report the missing quote, but the suppressor in literal_byte_ranges keeps it
    // from reaching the hook.
    EXPECT_TRUE(f.reports.empty());
  }
}

} // namespace
