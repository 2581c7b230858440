// Escape sequences and universal character names: the values appended, the cursor after
// the escape and every diagnostic (level, reason, text) recorded through the reader's hook.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "libpp/line-map/ranged_location.h"
#include "libpp/test_support.h"
#include "libpp/ucn.h"

namespace {

// One diagnostic as the hook received it. The reader's calls to the hook are compared with
// expected lists of these, in order, so a missing, extra or reordered diagnostic fails a test.
struct report {
  int32_t level;
  int32_t reason;
  std::string text;
  // The default lets the tables write a report as three values, as in {2, 0, "text"}.
  bool at_location = false;
  // Leaves at_location out, so comparing report lists says nothing about that flag; a test that
  // cares about it has to read the field itself.
  bool operator==(const report& o) const {
    return level == o.level && reason == o.reason && text == o.text;
  }
};

// The hook is a plain function and cannot carry a test's state, so it finds the list through this
// pointer. It belongs to the reader_fixture built last: while two are alive, the reports of both
// readers go to the newer one, and destroying either one clears the pointer. No diagnostic may be
// raised while it is null.
std::vector<report>* recorded;

// Formats with the diagnostics' quoting directives reduced to plain quotes.
bool record_hook(cpp_processor*, int32_t level, int32_t reason, ranged_location* where,
                 const char* format, va_list* args) {
  // vsnprintf does not know the directives %<, %> and %', so they are replaced before formatting:
  // "%<%s%>" becomes "'%s'". The other directives pass through unchanged and still consume their
  // arguments in order.
  std::string plain;
  for (const char* p = format; *p; p++) {
    if (p[0] == '%' && (p[1] == '<' || p[1] == '>' || p[1] == '\'')) {
      plain += '\'';
      p++;
    } else {
      plain += *p;
    }
  }
  char buffer[512];
  // The caller's list arrives by pointer, and formatting from it directly would leave it unusable
  // for the caller; the copy is the one used up. Text beyond 511 characters is cut by the buffer
  // size.
  va_list copy;
  va_copy(copy, *args);
  vsnprintf(buffer, sizeof buffer, plain.c_str(), copy);
  va_end(copy);
  // Reads through `where`, so every report has to come with a location object.
  recorded->push_back({level, reason, buffer, where->escape_on_output});
  return true;
}

// gtest prints reports through this when a comparison fails; without it a failure would show raw
// bytes. It has to stay in the same namespace as report to be found.
std::ostream& operator<<(std::ostream& os, const report& r) {
  return os << "{" << r.level << ", " << r.reason << ", \"" << r.text << "\"}";
}

// A reader with its converters set up and its diagnostics collected in `reports`. The order of the
// members matters: `reader` refers into `holder`, which must therefore be built first.
struct reader_fixture {
  scoped_processor holder;
  cpp_processor& reader = *holder;
  std::vector<report> reports;

  reader_fixture() {
    // Fixes the byte order before the converters are set up, so the multi-byte expectations do not
    // depend on a default. Options changed later, by select or by a test, come after that setup.
    reader.options.bytes_big_endian = 0;
    reader.options.warn_dollar_once = 0; // the "$" warning has its own case
    reader.hooks.on_diagnostic = record_hook;
    init_reader_converters(&reader);
    recorded = &reports;
  }
  // The body runs before the members are destroyed, so the descriptors are closed while the
  // processor still exists. Clearing `recorded` keeps it from pointing at the dead list.
  ~reader_fixture() {
    close_iconv_descriptors(&reader);
    recorded = nullptr;
  }
};

// What one call produced: the bytes appended and how far the cursor moved. For \x41 that is {0x41}
// and 3, since the backslash is not counted.
struct result {
  std::vector<uint8_t> bytes;
  size_t consumed; // bytes of the escape after the backslash
};

// Interprets the escape at the start of `escape` (which begins with the backslash).
result interpret(reader_fixture& f, const std::string& escape, const cset_converter& converter,
                 bool unevaluated = false) {
  // Starts with no storage; the conversion allocates as it appends, and the memory is released
  // with free below.
  conversion_buffer out{nullptr, 0, 0};
  const uint8_t* begin = reinterpret_cast<const uint8_t*>(escape.data());
  const uint8_t* end = begin + escape.size();
  // The cursor handed over is already past the backslash. No location reader or range list is
  // given, so only values and diagnostics are exercised here.
  const uint8_t* after = convert_escape_sequence(&f.reader, begin + 1, end, &out, converter,
                                                 nullptr, nullptr, unevaluated);
  // The bytes are copied out before the buffer is freed. An escape that appends nothing gives an
  // empty vector.
  result r{std::vector<uint8_t>(out.text, out.text + out.length),
           static_cast<size_t>(after - begin - 1)};
  free(out.text);
  return r;
}

enum lang_setup { gnu17, c17_pedantic, c2y, cxx17, cxx20, cxx23_pedantic };

// Changes only the options that differ from the fixture's defaults and resets nothing, so it
// belongs on a fresh fixture; a second call would mix two setups. gnu17 means the defaults
// themselves.
void select(cpp_processor& reader, lang_setup lang) {
  cpp_option_set& o = reader.options;
  switch (lang) {
  case gnu17:
    break;
  case c17_pedantic:
    o.language = CLK_STDC17;
    o.strict_standard = 1;
    o.pedantic_mode = 1;
    break;
  case c2y:
    o.language = CLK_STDC2Y;
    // With these on and pedantic_mode left alone, the delimited and named forms are expected to
    // pass without a report.
    o.delimited_escapes = o.named_escapes = o.c23_basic_ucns = 1;
    o.xid_rules = 1;
    o.c11_identifier_chars = 0;
    break;
  case cxx17:
  case cxx20:
  case cxx23_pedantic:
    o.is_cxx = 1;
    // cxx17 and cxx20 share everything but the language value, which is enough to change the
    // outcome for \U00110000: only cxx20 expects a report.
    o.language = lang == cxx17 ? CLK_CXX17 : lang == cxx20 ? CLK_CXX20 : CLK_CXX23;
    o.xid_rules = 1;
    o.c11_identifier_chars = 0;
    // The only C++ setup that turns on the delimited and named escapes and also asks for
    // strictness.
    if (lang == cxx23_pedantic) {
      o.delimited_escapes = o.named_escapes = 1;
      o.pedantic_mode = 1;
      o.strict_standard = 1;
    }
    break;
  }
}

// One row of the table: the setup, the escape from its backslash on, and everything expected of
// it. `consumed` matters most for broken escapes, as it fixes where the following text resumes:
// "\x{41" stops after 4 characters, the x, the brace and two digits.
struct escape_case {
  lang_setup lang;
  std::string escape;
  std::vector<uint8_t> bytes; // narrow UTF-8 result
  size_t consumed;
  std::vector<report> reports;
};

// Values, cursor and diagnostics are checked together, because an escape that is reported still
// has to leave a definite value and a definite cursor.
TEST(EscapeSequences, NarrowLiterals) {
  const escape_case cases[] = {
      {gnu17, "\\n", {0x0A}, 1, {}},
      {gnu17, "\\t", {0x09}, 1, {}},
      {gnu17, "\\v\\", {0x0B}, 1, {}},
      {gnu17, "\\?", {'?'}, 1, {}},
      {gnu17, "\\\"", {'"'}, 1, {}},
      {gnu17, "\\(", {'('}, 1, {}},
      {c17_pedantic, "\\(", {'('}, 1, {{2, 0, "unknown escape sequence: '\\('"}}},
      {gnu17, "\\a", {0x07}, 1, {}},
      {gnu17, "\\e", {0x1B}, 1, {{2, 22, "non-ISO-standard escape sequence, '\\e'"}}},
      {gnu17, "\\E", {0x1B}, 1, {{2, 22, "non-ISO-standard escape sequence, '\\E'"}}},
      {gnu17, "\\q", {'q'}, 1, {{2, 0, "unknown escape sequence: '\\q'"}}},
      {gnu17, "\\\x01", {0x01}, 1, {{2, 0, "unknown escape sequence: '\\001'"}}},
      // Hexadecimal.
      {gnu17, "\\x41", {0x41}, 3, {}},
      {gnu17, "\\x141", {0x41}, 4, {{2, 0, "hex escape sequence out of range"}}},
      {gnu17, "\\x", {}, 1, {{3, 0, "'\\x' used with no following hex digits"}}},
      {gnu17, "\\xg", {}, 1, {{3, 0, "'\\x' used with no following hex digits"}}},
      {gnu17, "\\x123456789", {0x89}, 10, {{2, 0, "hex escape sequence out of range"}}},
      {c2y, "\\x{41}", {0x41}, 5, {}},
      {c2y, "\\x{}", {}, 3, {{3, 0, "empty delimited escape sequence"}}},
      {c2y, "\\x{41", {}, 4, {{3, 0, "'\\x{' not terminated with '}' after \\x{41"}}},
      {c2y, "\\x{g}", {}, 2, {{3, 0, "'\\x' used with no following hex digits"}}},
      {c17_pedantic,
       "\\x{41}",
       {0x41},
       5,
       {{2, 22, "delimited escape sequences are only valid in C2Y"}}},
      {cxx17, "\\x{41}", {0x41}, 5, {}},
      // Octal.
      {gnu17, "\\1234", {0123}, 3, {}},
      {gnu17, "\\0", {0}, 1, {}},
      {gnu17, "\\400", {0x00}, 3, {{2, 0, "octal escape sequence out of range"}}},
      {gnu17, "\\o", {0}, 1, {{3, 0, "'\\o' not followed by '{'"}}},
      {gnu17, "\\o12", {012}, 3, {{3, 0, "'\\o' not followed by '{'"}}},
      {c17_pedantic,
       "\\o{777}",
       {0xFF},
       6,
       {{2, 22, "delimited escape sequences are only valid in C2Y"},
        {2, 0, "octal escape sequence out of range"}}},
      {c2y, "\\o{101}", {0x41}, 6, {}},
      {c2y, "\\o{}", {}, 3, {{3, 0, "empty delimited escape sequence"}}},
      {c2y, "\\o{17", {}, 4, {{3, 0, "'\\o{' not terminated with '}' after \\o{17"}}},
      {c2y, "\\o{8}", {}, 2, {{3, 0, "'\\o{' not terminated with '}' after \\o{"}}},
      // Universal character names.
      {gnu17, "\\u00e9", {0xC3, 0xA9}, 5, {}},
      {gnu17, "\\U0001F600", {0xF0, 0x9F, 0x98, 0x80}, 9, {}},
      {c17_pedantic,
       "\\u0041",
       {0x41},
       5,
       {{2, 22, "\\u0041 is not a valid universal character name before C23"}}},
      {c17_pedantic, "\\u0024", {0x24}, 5, {}},
      {c2y, "\\u0041", {0x41}, 5, {}},
      {gnu17, "\\ud800", {0x01}, 5, {{3, 0, "\\ud800 is not a valid universal character"}}},
      {gnu17, "\\u12", {0x01}, 3, {{3, 0, "incomplete universal character name \\u12"}}},
      {gnu17, "\\U0000004", {0x01}, 8, {{3, 0, "incomplete universal character name \\U0000004"}}},
      {cxx17, "\\U00110000", {0xF4, 0x90, 0x80, 0x80}, 9, {}},
      {cxx20,
       "\\U00110000",
       {0xF4, 0x90, 0x80, 0x80},
       9,
       {{2, 0, "\\U00110000 is outside the UCS codespace"}}},
      {c2y, "\\u{e9}", {0xC3, 0xA9}, 5, {}},
      {c2y, "\\u{00000000e9}", {0xC3, 0xA9}, 13, {}},
      {c2y,
       "\\u{100000000}",
       {0x01},
       12,
       {{3, 0, "\\u{100000000} is not a valid universal character"}}},
      {c2y, "\\u{e9", {0x01}, 4, {{3, 0, "'\\u{' not terminated with '}' after \\u{e9"}}},
      {c2y, "\\u{}", {0x00}, 3, {{3, 0, "empty delimited escape sequence"}}},
      // Named characters.
      {c2y, "\\N{LATIN SMALL LETTER A}", {0x61}, 23, {}},
      {cxx23_pedantic, "\\N{LATIN SMALL LETTER A}", {0x61}, 23, {}},
      {c17_pedantic,
       "\\N{LATIN SMALL LETTER A}",
       {0x61},
       23,
       // U+0061 is below U+00A0 however it is spelled.
       {{2, 22, "named universal character escapes are only valid in C++23"},
        {2, 22, "\\N{LATIN SMALL LETTER A} is not a valid universal character name before C23"}}},
      {c2y,
       "\\N{latin small letter a}",
       {0x61},
       23,
       {{3, 0, "'\\N{latin small letter a}' is not a valid universal character"},
        {5, 0, "did you mean '\\N{LATIN SMALL LETTER A}'?"}}},
      {c2y, "\\N{}", {0x40}, 3, {{3, 0, "empty named universal character escape sequence"}}},
      {c2y,
       "\\N{NO SUCH NAME}",
       {0xC3, 0x80},
       15,
       {{3, 0, "'\\N{NO SUCH NAME}' is not a valid universal character"}}},
      {c2y, "\\N{LATIN", {0x01}, 7, {{3, 0, "'\\N{' not terminated with '}' after \\N{LATIN"}}},
      {c2y, "\\N{LATIN.}", {0x01}, 7, {{3, 0, "'\\N{' not terminated with '}' after \\N{LATIN"}}},
      {c2y, "\\N0041", {0x41}, 5, {{3, 0, "'\\N' not followed by '{'"}}},
      {c2y, "\\N{HANGUL SYLLABLE GAG}", {0xEA, 0xB0, 0x81}, 22, {}},
      {c2y, "\\N{CJK UNIFIED IDEOGRAPH-4E00}", {0xE4, 0xB8, 0x80}, 29, {}},
  };
  for (const auto& c : cases) {
    // A new fixture for each row keeps options and reports of one row out of the next.
    reader_fixture f;
    select(f.reader, c.lang);
    result r = interpret(f, c.escape, f.reader.narrow_converter);
    // The escape is added to each message because all rows fail on the same source lines.
    EXPECT_EQ(r.bytes, c.bytes) << c.escape;
    EXPECT_EQ(r.consumed, c.consumed) << c.escape;
    EXPECT_EQ(f.reports, c.reports) << c.escape;
  }
}

// The width of the converter decides where a number is cut and how many bytes one unit takes.
TEST(EscapeSequences, CodeUnitsOfWiderLiterals) {
  reader_fixture f;
  // Eight hex digits fill a 32-bit unit exactly, so this passes without a report; the bytes come
  // out least significant first.
  result r = interpret(f, "\\x12345678", f.reader.wide_converter);
  EXPECT_EQ(r.bytes, (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12}));
  // Nine digits need more than 32 bits. The top digit is lost, leaving 0x23456789, and the first
  // range report is raised.
  r = interpret(f, "\\x123456789", f.reader.wide_converter);
  EXPECT_EQ(r.bytes, (std::vector<uint8_t>{0x89, 0x67, 0x45, 0x23}));
  // A 16-bit unit keeps 0x2345 of 0x12345; this is the second range report.
  r = interpret(f, "\\x12345", f.reader.char16_converter);
  EXPECT_EQ(r.bytes, (std::vector<uint8_t>{0x45, 0x23}));
  // A character name is encoded for the target set, here one 16-bit unit 0x00E9, not the two bytes
  // it takes in UTF-8.
  r = interpret(f, "\\u00e9", f.reader.char16_converter);
  EXPECT_EQ(r.bytes, (std::vector<uint8_t>{0xE9, 0x00}));
  r = interpret(f, "\\n", f.reader.char32_converter);
  EXPECT_EQ(r.bytes, (std::vector<uint8_t>{0x0A, 0, 0, 0}));
  EXPECT_EQ(f.reports, (std::vector<report>{{2, 0, "hex escape sequence out of range"},
                                            {2, 0, "hex escape sequence out of range"}}));

  // A big-endian target stores the most significant unit first.
  reader_fixture big;
  // Set after the converters were initialised, so the test also shows that append_code_unit looks
  // at the option when it is called.
  big.reader.options.bytes_big_endian = 1;
  conversion_buffer out{nullptr, 0, 0};
  append_code_unit(&big.reader, 0x12345678, &out, big.reader.wide_converter);
  EXPECT_EQ(std::vector<uint8_t>(out.text, out.text + out.length),
            (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78}));
  free(out.text);
}

// Each block has its own fixture, since the options set in one would change the diagnostics of the
// others.
TEST(EscapeSequences, WarningOptions) {
  {
    reader_fixture f;
    // Each of the three kinds of escape brings its own report, naming the letter after the
    // backslash.
    f.reader.options.warn_traditional = 1;
    interpret(f, "\\a", f.reader.narrow_converter);
    interpret(f, "\\x41", f.reader.narrow_converter);
    interpret(f, "\\u00e9", f.reader.narrow_converter);
    EXPECT_EQ(f.reports,
              (std::vector<report>{{0, 6, "the meaning of '\\a' is different in traditional C"},
                                   {0, 6, "the meaning of '\\x' is different in traditional C"},
                                   {0, 6, "the meaning of '\\u' is different in traditional C"}}));
  }
  {
    reader_fixture f;
    // With c99 off the name itself is reported. The second half turns c99 back on, and then only
    // the C90 compatibility option causes a report, with a different text. Both land in one list
    // because the fixture is shared.
    f.reader.options.c99 = 0;
    f.reader.options.language = CLK_GNUC89;
    interpret(f, "\\u00e9", f.reader.narrow_converter);
    f.reader.options.c99 = 1;
    f.reader.options.c90_compat_warning = 1;
    interpret(f, "\\u00e9", f.reader.narrow_converter);
    EXPECT_EQ(f.reports, (std::vector<report>{
                             {0, 0, "universal character names are only valid in C++ and C99"},
                             {0, 0, "C99's universal character names are incompatible with C90"}}));
  }
  {
    // The compatibility warnings, and a pedantic warning that suppresses them.
    reader_fixture f;
    select(f.reader, c2y);
    // These compatibility options ask for a report even though the setup accepts the escape; the
    // reports come with level 0 and reason 24.
    f.reader.options.c23_c2y_compat_warning = 1;
    f.reader.options.c11_c23_compat_warning = 1;
    f.reader.options.c23_basic_ucns = 0;
    interpret(f, "\\x{41}", f.reader.narrow_converter);
    interpret(f, "\\u0041", f.reader.narrow_converter);
    EXPECT_EQ(f.reports,
              (std::vector<report>{
                  {0, 24, "delimited escape sequences are only valid in C2Y"},
                  {0, 24, "\\u0041 is not a valid universal character name before C23"}}));
    // Drops the two reports already checked, so the next comparison sees only what the third call
    // adds.
    f.reports.clear();
    // The compatibility options are still on, yet a single report is expected: the pedantic one
    // (level 2, reason 22) takes the place of the level 0 one.
    f.reader.options.pedantic_mode = 1;
    f.reader.options.delimited_escapes = 0;
    interpret(f, "\\x{41}", f.reader.narrow_converter);
    EXPECT_EQ(f.reports,
              (std::vector<report>{{2, 22, "delimited escape sequences are only valid in C2Y"}}));
  }
  {
    reader_fixture f;
    select(f.reader, cxx17);
    // The table shows this escape passing silently for cxx17; pedantic mode alone brings the
    // report, and C++ has its own text and reason.
    f.reader.options.pedantic_mode = 1;
    interpret(f, "\\x{41}", f.reader.narrow_converter);
    EXPECT_EQ(f.reports,
              (std::vector<report>{{2, 31, "delimited escape sequences are only valid in C++23"}}));
  }
  {
    reader_fixture f;
    // The last argument marks an unevaluated string, where numeric escapes are reported. Only the
    // first character after the backslash is named, so \101 shows as '\1'.
    interpret(f, "\\x41", f.reader.narrow_converter, true);
    interpret(f, "\\101", f.reader.narrow_converter, true);
    EXPECT_EQ(f.reports, (std::vector<report>{
                             {2, 22, "numeric escape sequence in unevaluated string: '\\x'"},
                             {2, 22, "numeric escape sequence in unevaluated string: '\\1'"}}));
  }
}

// A byte that cannot be printed is shown as three octal digits: 0x7F is 177.
TEST(EscapeSequences, UnknownControlByteIsReportedAtItsLocation) {
  reader_fixture f;
  interpret(f, "\\\x7f", f.reader.narrow_converter);
  // An ASSERT, because indexing an empty list below would be undefined.
  ASSERT_EQ(f.reports.size(), 1u);
  EXPECT_EQ(f.reports[0].text, "unknown escape sequence: '\\177'");
  // Report equality ignores this flag, so it is checked directly.
  EXPECT_TRUE(f.reports[0].at_location);
}

// Traces locations through three escapes in a row. The character at index i sits at 100 + 2 * i,
// so the backslash of \x41, index 6, is at 112.
TEST(EscapeSequences, RangesOfEachByte) {
  reader_fixture f;
  const std::string text = "\\u00e9\\x41\\n";
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text.data());
  const uint8_t* end = p + text.size();
  literal_location_reader locations;
  locations.next_loc = 100;
  locations.step = 2;
  escape_range_list ranges;
  // One location reader serves all calls, so each call must take exactly one location per
  // character, backslash included; a slip in one escape would shift the ranges after it. The
  // output buffer is null, which shows that ranges are recorded without one.
  while (p < end)
    p = convert_escape_sequence(&f.reader, p + 1, end, nullptr, f.reader.narrow_converter,
                                &locations, &ranges, false);
  // \u00e9 is two UTF-8 bytes over columns 0..5; \x41 one over 6..9; \n one over 10..11.
  ASSERT_EQ(ranges.count, 4);
  // The first two entries are equal because both bytes of the encoded character come from the
  // whole six-character escape.
  const source_extent expected[] = {{100, 110}, {100, 110}, {112, 118}, {120, 122}};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(ranges.ranges[i].start, expected[i].start) << i;
    EXPECT_EQ(ranges.ranges[i].finish, expected[i].finish) << i;
  }
}

// Universal character names inside identifiers: the position decides, and "false" means
// the backslash is a token of its own.
struct identifier_case {
  lang_setup lang;
  std::string spelling; // from the backslash
  // 1 for the first character of the identifier, 2 for a later one.
  int position;
  // When this is false the expected code point is 0 and the cursor is not checked.
  bool valid;
  cppchar_t code_point;
  std::vector<report> reports;
};

// Compared with literals, a malformed name is often no error here: the call answers false so the
// text can be read as separate tokens, with at most a warning and a hint. A well-formed name for
// an unsuitable character is still an error, and answers true with that character.
TEST(UniversalCharacterNames, InIdentifiers) {
  const identifier_case cases[] = {
      {c2y, "\\u00e9", 1, true, 0xE9, {}},
      {c2y, "\\u0300", 2, true, 0x300, {}},
      {c2y,
       "\\u0300",
       1,
       true,
       0x300,
       {{3, 0, "universal character \\u0300 is not valid at the start of an identifier"}}},
      {c2y,
       "\\u00d7",
       2,
       true,
       0xD7,
       {{3, 0, "universal character \\u00d7 is not valid in an identifier"}}},
      {c2y, "\\u12", 1, false, 0, {}},
      {c2y, "\\N", 1, false, 0, {}},
      {c2y, "\\Nx", 1, false, 0, {}},
      {c2y, "\\N{LATIN SMALL LETTER E WITH ACUTE}", 1, true, 0xE9, {}},
      {c2y,
       "\\N{latin small letter e with acute}",
       1,
       false,
       0,
       {{0, 36,
         "'\\N{latin small letter e with acute}' is not a valid universal character; "
         "treating it as separate tokens"},
        {5, 0, "did you mean '\\N{LATIN SMALL LETTER E WITH ACUTE}'?"}}},
      {c2y,
       "\\N{NO SUCH NAME}",
       1,
       true,
       0xC0,
       {{3, 0, "'\\N{NO SUCH NAME}' is not a valid universal character"}}},
      {c2y,
       "\\N{}",
       1,
       false,
       0,
       {{0, 36,
         "empty named universal character escape sequence; treating it as separate "
         "tokens"}}},
      {c2y,
       "\\N{ABC",
       1,
       false,
       0,
       {{0, 36, "'\\N{' not terminated with '}' after \\N{ABC; treating it as separate tokens"}}},
      {c2y,
       "\\u{e9",
       1,
       false,
       0,
       {{0, 36, "'\\u{' not terminated with '}' after \\u{e9; treating it as separate tokens"}}},
      {c2y,
       "\\u{}",
       1,
       false,
       0,
       {{0, 36, "empty delimited escape sequence; treating it as separate tokens"}}},
      {c2y, "\\u{e9}", 1, true, 0xE9, {}},
      {c2y, "\\ud800", 2, true, 1, {{3, 0, "\\ud800 is not a valid universal character"}}},
      {cxx17, "\\U0001F600", 2, true, 0x1F600, {}}, // C11's ranges allow it
      {cxx23_pedantic,
       "\\U0001F600",
       2,
       true,
       0x1F600,
       {{3, 0, "universal character \\U0001F600 is not valid in an identifier"}}},
      {gnu17, "\\u0024", 2, true, 0x24, {}},
  };
  for (const auto& c : cases) {
    reader_fixture f;
    select(f.reader, c.lang);
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(c.spelling.data());
    // Past the backslash and the letter after it, as _cpp_valid_ucn expects. For the bare "\N" row
    // this is already the limit, so nothing is left to read.
    const uint8_t* cursor = begin + 2;
    normalize_state state;
    // An arbitrary start value that no row expects, so a call that forgot to store a code point,
    // even when answering false, would be noticed.
    cppchar_t cp = 12345;
    bool valid = _cpp_valid_ucn(&f.reader, &cursor, begin + c.spelling.size(), c.position, &state,
                                &cp, nullptr, nullptr);
    EXPECT_EQ(valid, c.valid) << c.spelling;
    EXPECT_EQ(cp, c.code_point) << c.spelling;
    // A successful call must have used up the whole spelling.
    if (valid)
      EXPECT_EQ(cursor, begin + c.spelling.size()) << c.spelling;
    EXPECT_EQ(f.reports, c.reports) << c.spelling;
  }
}

// warn_dollar_once is both the switch and the memory of the warning: raising it clears the option.
TEST(UniversalCharacterNames, DollarWarnsOnceAndNotWhileSkipping) {
  reader_fixture f;
  f.reader.options.warn_dollar_once = 1;
  const std::string dollar = "\\u0024";
  // Each call uses a fresh normalization state and re-reads the same text, so only the reader
  // carries anything from one read to the next.
  auto read = [&] {
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(dollar.data());
    const uint8_t* cursor = begin + 2;
    normalize_state state;
    cppchar_t cp = 0;
    EXPECT_TRUE(_cpp_valid_ucn(&f.reader, &cursor, begin + dollar.size(), 2, &state, &cp, nullptr,
                               nullptr));
    EXPECT_EQ(cp, 0x24u);
    // The dollar sign is recorded as the last starter, also while skipping and when no warning is
    // due.
    EXPECT_EQ(state.last_starter, 0x24u);
  };
  // A skipped read must stay silent and must not use up the single warning, or the reads after it
  // would report nothing.
  f.reader.skipping_group = true;
  read();
  EXPECT_TRUE(f.reports.empty());
  f.reader.skipping_group = false;
  // The first of these two reads warns and the second does not.
  read();
  read();
  EXPECT_EQ(f.reports, (std::vector<report>{{2, 0, "'$' in identifier or number"}}));
  EXPECT_EQ(f.reader.options.warn_dollar_once, 0);
}

// Covers the scope of a suppressor and the fallback location of reports.
TEST(ReaderReports, SuppressorSilencesAndRestores) {
  reader_fixture f;
  {
    // Has to be a named object: the silence lasts until the closing brace, where its destructor
    // ends it. The calls inside still answer true although nothing reaches the list.
    diagnostic_suppressor quiet(&f.reader);
    EXPECT_TRUE(cpp_report(&f.reader, level_error, "hidden"));
    EXPECT_TRUE(cpp_report_warning(&f.reader, reason_unicode, "hidden"));
  }
  // The first report after the scope arrives again, with its argument formatted in.
  EXPECT_TRUE(cpp_report_pedwarning(&f.reader, reason_pedantic, "shown %d", 1));
  EXPECT_EQ(f.reports, (std::vector<report>{{2, 22, "shown 1"}}));
  // Reports without a location of their own are at the last token lexed.
  f.reader.first_run.base[0].location = 42;
  // With the next slot one past the first token, that token counts as the last one lexed and its
  // location, 42, is the one answered.
  f.reader.next_slot = f.reader.first_run.base + 1;
  EXPECT_EQ(cpp_current_diagnostic_location(&f.reader), 42u);
}

} // namespace
