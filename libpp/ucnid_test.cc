// The character-name tree and the identifier character classes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "libpp/test_support.h"
#include "libpp/ucn.h"

namespace {

int32_t exact(const std::string& name) {
  return lookup_unicode_name(name.data(), name.size(), uname2c_root(), nullptr);
}

TEST(UnicodeNames, ExactLookup) {
  struct {
    const char* name;
    int32_t expected;
  } cases[] = {
      {"LATIN SMALL LETTER A", 0x61},
      {"LATIN CAPITAL LETTER A", 0x41},
      {"SPACE", 0x20},
      {"ACKNOWLEDGE", 0x06}, // control alias
      {"LINE FEED", 0x0A},   // control alias
      {"CJK UNIFIED IDEOGRAPH-4E00", 0x4E00},
      {"CJK UNIFIED IDEOGRAPH-4e00", 0x4E00}, // digits in either case
      {"CJK UNIFIED IDEOGRAPH-33479", 0x33479},
      {"CJK UNIFIED IDEOGRAPH-9FA5F", -1}, // five digits, no such range
      {"CJK UNIFIED IDEOGRAPH-4E0", -1},
      {"CJK UNIFIED IDEOGRAPH-", -1},
      {"CJK COMPATIBILITY IDEOGRAPH-F900", 0xF900},
      {"CJK COMPATIBILITY IDEOGRAPH-FA6E", -1},
      {"EGYPTIAN HIEROGLYPH-13460", 0x13460},
      {"EGYPTIAN HIEROGLYPH A001", 0x13000}, // a stored name beside the algorithmic ones
      {"TANGUT IDEOGRAPH-18D1E", 0x18D1E},
      {"KHITAN SMALL SCRIPT CHARACTER-18B00", 0x18B00},
      {"NUSHU CHARACTER-1B170", 0x1B170},
      {"HANGUL SYLLABLE GA", 0xAC00},
      {"HANGUL SYLLABLE GAG", 0xAC01},
      {"HANGUL SYLLABLE HIH", 0xD7A3},
      {"HANGUL SYLLABLE A", 0xC544}, // empty leading consonant
      {"HANGUL SYLLABLE ", -1},      // no jamo
      {"HANGUL SYLLABLE GAGX", -1},
      {"HANGUL JUNGSEONG O-E", 0x1180},
      {"HANGUL JUNGSEONG OE", 0x116C},
      {"BOX DRAWINGS LIGHT DIAGONAL UPPER CENTRE TO MIDDLE RIGHT AND MIDDLE LEFT TO LOWER CENTRE",
       0x1FBA9},
      {"LATIN SMALL LETTER", -1}, // a prefix of names, no name itself
      {"LATIN SMALL LETTER AA", 0xA733},
      {"latin small letter a", -1}, // exact means exact
      {"ZZZZ", -1},
      {"A", -1},
      {"", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(exact(c.name), c.expected) << c.name;
}

TEST(UnicodeNames, LooseLookupGivesCanonicalName) {
  struct {
    const char* written;
    int32_t expected;
    const char* canonical;
  } cases[] = {
      {"latin small letter a", 0x61, "LATIN SMALL LETTER A"},
      {"Latin_Small_Letter_A", 0x61, "LATIN SMALL LETTER A"},
      {"LATINSMALLLETTERA", 0x61, "LATIN SMALL LETTER A"},
      {"hangul jungseong o-e", 0x1180, "HANGUL JUNGSEONG O-E"},
      {"hangul jungseong oe", 0x116C, "HANGUL JUNGSEONG OE"},
      {"hangul_jungseong_o_e", 0x116C, "HANGUL JUNGSEONG OE"},
      {"hangul syllable gag", 0xAC01, "HANGUL SYLLABLE GAG"},
      {"cjk unified ideograph-4e00", 0x4E00, "CJK UNIFIED IDEOGRAPH-4E00"},
      {"acknowledge", 0x06, "ACKNOWLEDGE"},
      // The longest names fill the canonical buffer exactly.
      {"box drawings light diagonal upper centre to middle left and middle right to lower centre",
       0x1FBA8,
       "BOX DRAWINGS LIGHT DIAGONAL UPPER CENTRE TO MIDDLE LEFT AND MIDDLE RIGHT TO LOWER CENTRE"},
      {"no such name", -1, nullptr},
  };
  for (const auto& c : cases) {
    char canonical[uname_max_length + 1] = {};
    int32_t got = _cpp_uname2c_uax44_lm2(c.written, strlen(c.written), canonical);
    EXPECT_EQ(got, c.expected) << c.written;
    if (c.canonical)
      EXPECT_STREQ(canonical, c.canonical) << c.written;
  }
  // A reduced form longer than any name is not looked up.
  std::string long_name(89, 'A');
  char canonical[uname_max_length + 1];
  EXPECT_EQ(_cpp_uname2c_uax44_lm2(long_name.data(), long_name.size(), canonical), -1);
}

// Every report the identifier checks make, as "LEVEL: FORMAT".
std::vector<std::string> reports;

bool record_report(cpp_processor*, int32_t level, int32_t, ranged_location*, const char* format,
                   va_list*) {
  reports.push_back(std::to_string(level) + ": " + format);
  return true;
}

struct checked_reader {
  scoped_processor holder;
  cpp_processor& reader = *holder;
  explicit checked_reader(bool pedantic) {
    reports.clear();
    reader.options.pedantic_mode = pedantic;
    reader.hooks.on_diagnostic = record_report;
  }
};

// (rule, pedantic, code point, expected) with the rule chosen through the reader options.
TEST(IdentifierClasses, AllowedCharactersByRule) {
  enum rule { c99, c11, uax31, any };
  struct {
    rule selected;
    bool pedantic;
    cppchar_t c;
    int expected;
  } cases[] = {
      {any, false, 0x00E9, 1},                           // e acute: everywhere
      {any, false, 0x00D7, 0},                           // multiplication sign: nowhere
      {any, false, 0x110000, 0}, {c11, true, 0x0300, 2}, // combining grave: C11 not at the start
      {c11, true, 0x00A8, 1},                            // diaeresis: C11 only
      {c99, true, 0x00A8, 0},    {uax31, true, 0x00A8, 0},
      {c99, true, 0x0660, 2},                             // Arabic-Indic digit zero: a C99 digit
      {c99, true, 0x00B5, 1},                             // micro sign: a C99 special character
      {c99, true, 0x0300, 0},                             // not in C99
      {uax31, true, 0x0300, 2},                           // XID_Continue only
      {uax31, true, 0x4E00, 1},  {c11, true, 0x1F600, 1}, // an emoji: C11 allows the whole plane
      {uax31, true, 0x1F600, 0}, {any, false, 0x0300, 2}, // no rule lets it start
      {any, false, 0x0660, 1},                            // C11 lets it start
  };
  for (const auto& c : cases) {
    checked_reader checked(c.pedantic);
    cpp_processor& reader = checked.reader;
    reader.options.xid_rules = c.selected == uax31;
    reader.options.c11_identifier_chars = c.selected == c11;
    reader.options.c99 = c.selected == c99 || c.selected == any;
    normalize_state state;
    EXPECT_EQ(check_ucn_in_identifier(&reader, c.c, &state), c.expected)
        << std::hex << "U+" << c.c << " rule " << c.selected;
  }
}

TEST(IdentifierClasses, NormalizationLevel) {
  checked_reader checked(false);
  cpp_processor& reader = checked.reader;
  {
    // A followed by combining grave composes to U+00C0: not normalized.
    normalize_state state;
    state.last_starter = 'A';
    EXPECT_EQ(check_ucn_in_identifier(&reader, 0x0300, &state), 2);
    EXPECT_EQ(state.level, normalized_none);
    EXPECT_EQ(state.last_class, 230);
    EXPECT_EQ(state.last_starter, 'A');
  }
  {
    // After a starter it does not compose with, the grave accent is fine.
    normalize_state state;
    state.last_starter = 0x4E00;
    check_ucn_in_identifier(&reader, 0x0300, &state);
    EXPECT_EQ(state.level, normalized_KC);
  }
  {
    // Hangul LV syllable then a trailing jamo: composes.
    normalize_state state;
    EXPECT_EQ(check_ucn_in_identifier(&reader, 0xAC00, &state), 1);
    EXPECT_EQ(state.last_starter, 0xAC00u);
    check_ucn_in_identifier(&reader, 0x11A8, &state);
    EXPECT_GE(state.level, normalized_identifier_C);
  }
  {
    // An LVT syllable already has its trailing consonant.
    normalize_state state;
    check_ucn_in_identifier(&reader, 0xAC01, &state);
    check_ucn_in_identifier(&reader, 0x11A8, &state);
    EXPECT_EQ(state.level, normalized_KC);
  }
  {
    // Combining classes out of order (230 then 220): not normalized.
    normalize_state state;
    state.last_starter = 0x4E00;
    check_ucn_in_identifier(&reader, 0x0301, &state);
    EXPECT_EQ(state.level, normalized_KC);
    check_ucn_in_identifier(&reader, 0x0316, &state);
    EXPECT_EQ(state.level, normalized_none);
  }
  {
    // Levels of the quick-check classes: ANGSTROM SIGN is never NFC; the superscript two
    // is NFC but not NFKC. Levels only rise.
    normalize_state state;
    check_ucn_in_identifier(&reader, 0x00B2, &state);
    EXPECT_EQ(state.level, normalized_C);
    check_ucn_in_identifier(&reader, 0x212B, &state);
    EXPECT_EQ(state.level, normalized_identifier_C);
    check_ucn_in_identifier(&reader, 0x00E9, &state);
    EXPECT_EQ(state.level, normalized_identifier_C);
  }
  {
    // A refused character leaves the state as it was.
    normalize_state state;
    state.last_starter = 'A';
    EXPECT_EQ(check_ucn_in_identifier(&reader, 0x00D7, &state), 0);
    EXPECT_EQ(state.last_starter, 'A');
    EXPECT_EQ(state.level, normalized_KC);
  }
  EXPECT_TRUE(reports.empty()) << reports[0];
}

// Hangul jamo that do not compose with what precedes them leave the level alone, and are
// no internal error: their composition is algorithmic, not in the composition pairs.
TEST(IdentifierClasses, HangulJamoThatDoNotCompose) {
  checked_reader checked(false);
  const std::vector<cppchar_t> sequences[] = {
      {0xAC01, 0x11A8},         // LVT syllable, then a trailing consonant
      {0x1161},                 // a vowel first
      {0x00E9, 0x1161},         // a vowel after e acute
      {0x1100, 0x1161, 0x11A8}, // L V then T: the vowel composes, the trailing one after it
  };
  const norm_level expected[] = {normalized_KC, normalized_KC, normalized_KC,
                                 normalized_identifier_C};
  for (size_t i = 0; i < std::size(sequences); ++i) {
    normalize_state state;
    for (cppchar_t c : sequences[i])
      check_ucn_in_identifier(&checked.reader, c, &state);
    EXPECT_EQ(state.level, expected[i]) << "sequence " << i;
  }
  EXPECT_EQ(reports, std::vector<std::string>{});
}

TEST(IdentifierClasses, XidProperty) {
  struct {
    cppchar_t c;
    int expected;
  } cases[] = {
      {'A', 3},    {'z', 3},    {0x00E9, 3}, {0x4E00, 3},   {'0', 2},
      {'_', 2},    {0x0300, 2}, {0x0660, 2}, {'$', 0},      {' ', 0},
      {0x00AA, 3}, {0x00B7, 2}, {0x00D7, 0}, {0x110000, 0}, {0x10FFFF, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(xid_property(c.c), c.expected) << std::hex << "U+" << c.c;
}

} // namespace
