/*
 * Checks the URL lookup from the inside out: first the bare table lookup under different language
 * masks, then the shape and order of the generated rows, then the Fortran fallback and the joined
 * URL. The expected values are tied to the generated table, so a change to the manuals' index
 * entries can require new ones here. The last two tests share a helper that searches the option
 * table for a suitable Fortran option instead of naming one.
 */
#include "options/doc_urls.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const unsigned lang_d = option_url_d, lang_fortran = option_url_fortran,
               lang_algol68 = option_url_algol68;

TEST(DocUrls, SampleRows) {
  struct {
    size_t index;
    unsigned mask;
    const char* expected; // null: none
  } cases[] = {
      {opt_hashhashhash, 0, "kob/Overall-Options.html#index-_0023_0023_0023"},
      {opt__help, 0, "kob/Overall-Options.html#index-help"},
      {opt__help_eq_, 0, "kob/Overall-Options.html#index-help"},
      {opt_B, lang_d, "olmdc/Directory-Options.html#index-B"},
      {opt_B, 0, "kob/Directory-Options.html#index-B"},
      {opt_B, lang_fortran, "kob/Directory-Options.html#index-B"},
      {opt_H, lang_d, "olmdc/Code-Generation.html#index-H"},
      {opt_H, lang_fortran, "olmfortran/Preprocessing-Options.html#index-H"},
      {opt_H, lang_d | lang_fortran, "olmdc/Code-Generation.html#index-H"},
      {opt_H, 0, "kob/Preprocessor-Options.html#index-H"},
      {opt_H, lang_algol68, "kob/Preprocessor-Options.html#index-H"},
      {opt_Hd, lang_d, "olmdc/Code-Generation.html#index-Hd"},
      {opt_Hd, 0, nullptr},
      {opt_Werror, lang_d, "olmdc/Warnings.html#index-Werror"},
      {opt_Werror, lang_fortran, "olmfortran/Error-and-Warning-Options.html#index-Werror"},
      {opt_Werror, 0, "kob/Warning-Options.html#index-Werror"},
      {opt_Werror_eq_, lang_d, "olmdc/Warnings.html#index-Werror"},
      {opt_Werror_eq_, 0, "kob/Warning-Options.html#index-Werror"},
      {opt_defaultlib_eq_, lang_d, "olmdc/Linking.html#index-defaultlib_003d"},
      {opt_defaultlib_eq_, 0, nullptr},
      {opt_D, 0, "kob/Preprocessor-Options.html#index-D-1"},
      {opt_fsanitize_eq_, 0, nullptr},
      {opt_fsanitize_eq_, lang_d, nullptr},
      {option_count, 0, nullptr},
      {option_count + 100, lang_d, nullptr},
  };
  // The messages after << are evaluated only when a check fails, so got is streamed in the null
  // case only when it is not null, and dump_option_row is called only for a mismatch.
  for (const auto& c : cases) {
    const char* got = option_url_suffix_from_table(c.index, c.mask);
    if (c.expected)
      EXPECT_STREQ(got, c.expected) << dump_option_row(c.index) << " mask " << c.mask;
    else
      EXPECT_EQ(got, nullptr) << c.index << " mask " << c.mask << " got " << got;
  }
}

TEST(DocUrls, GeneratedRowsAreWellFormed) {
  size_t previous = 0;
  int previous_condition = -1;
  for (size_t i = 0; i < option_url_row_count; i++) {
    const option_url_row& row = option_url_rows[i];
    ASSERT_LT(row.index, option_count);
    ASSERT_GE(row.index, previous) << row.suffix;
    // A new index starts its own sequence, and -1 lies below each condition value, so its first
    // row passes whatever its language.
    if (row.index != previous)
      previous_condition = -1;
    // Within an index: language rows in their order, then the general one, each once.
    int condition = row.language_condition == 0 ? 0x1000 : row.language_condition;
    // The general row counts as 0x1000 to sort after the language bits, giving 0x8, 0x80, 0x100,
    // 0x1000. The comparison is strict, so a repeated condition fails as well as a misplaced one.
    EXPECT_GT(condition, previous_condition) << row.suffix;
    previous = row.index;
    previous_condition = condition;

    std::string s = row.suffix;
    size_t hash = s.find(".html#index-");
    // This has to end the test: with npos, hash + 12 would wrap round to 11 and the loop would
    // check the wrong characters.
    ASSERT_NE(hash, std::string::npos) << s;
    // The searched text is 12 characters long, so the scan starts right after the dash of
    // "#index-".
    for (size_t k = hash + 12; k < s.size(); k++) {
      // std::isalnum is undefined for negative values, which a plain char can hold.
      unsigned char ch = static_cast<unsigned char>(s[k]);
      EXPECT_TRUE(std::isalnum(ch) || ch == '-' || ch == '_') << s;
    }
    // rfind with position 0 can match only at the start, so each comparison is a prefix test.
    EXPECT_TRUE(s.rfind("kob/", 0) == 0 || s.rfind("olmdc/", 0) == 0 ||
                s.rfind("olmfortran/", 0) == 0 || s.rfind("olma68/", 0) == 0)
        << s;
  }
}

TEST(DocUrls, AnchorsEscapeLikeTheManuals) {
  // A joined option is indexed without its "=", other punctuation is escaped.
  EXPECT_STREQ(option_url_suffix_from_table(opt_fdiagnostics_color_eq_, 0),
               "kob/Diagnostic-Message-Formatting-Options.html#index-fdiagnostics-color");
  EXPECT_STREQ(option_url_suffix_from_table(opt_nostdlibxx, 0),
               "kob/Link-Options.html#index-nostdlib_002b_002b");
}

// Returns 0 when no option fits, which is why the search starts at 1. The lookup under the Fortran
// mask tries the Fortran and the general row, so an option found here has no general row either
// and also reaches the fallback under mask 0.
size_t fortran_row_without_entry() {
  for (size_t i = 1; i < option_count; i++) {
    uint32_t f = option_table[i].class_flags;
    if ((f & (1u << 8)) && !(f & ((1u << 4) | (1u << 5))) &&
        !option_url_suffix_from_table(i, lang_fortran))
      return i;
  }
  return 0;
}

TEST(DocUrls, Fallback) {
  option_url_suffix s = option_url_fallback(opt_H, lang_d);
  EXPECT_STREQ(s.text, "olmdc/Code-Generation.html#index-H");
  EXPECT_FALSE(s.owned);

  // Shared with C or C++ and without an entry: nothing.
  s = option_url_fallback(opt_Hd, 0);
  EXPECT_EQ(s.text, nullptr);
  s = option_url_fallback(option_count, 0);
  EXPECT_EQ(s.text, nullptr);

  size_t fortran = fortran_row_without_entry();
  ASSERT_NE(fortran, 0u);
  s = option_url_fallback(fortran, 0);
  // Freeing below is valid only for an owned text, so the test stops here if the flag is not set.
  ASSERT_TRUE(s.owned);
  EXPECT_EQ(std::string(s.text), std::string("olmfortran/Error-and-Warning-Options.html#index") +
                                     option_table[fortran].option_text);
  std::free(const_cast<char*>(s.text));
}

TEST(DocUrls, FullUrls) {
  EXPECT_EQ(option_documentation_url(0, 0), nullptr);
  // This option has neither a table row nor the Fortran fallback, so no root is put in front of
  // nothing: the result is null.
  EXPECT_EQ(option_documentation_url(opt_fsanitize_eq_, 0), nullptr);
  char* url = option_documentation_url(opt_Werror, lang_d);
  EXPECT_EQ(std::string(url),
            std::string(option_documentation_root) + "olmdc/Warnings.html#index-Werror");
  std::free(url);

  size_t fortran = fortran_row_without_entry();
  option_url_state_provider provider(0, nullptr);
  url = provider.option_documentation_url(fortran);
  ASSERT_NE(url, nullptr);
  EXPECT_EQ(std::string(url), std::string(option_documentation_root) +
                                  "olmfortran/Error-and-Warning-Options.html#index" +
                                  option_table[fortran].option_text);
  std::free(url);
}

} // namespace
