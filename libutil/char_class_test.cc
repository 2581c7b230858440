#include "libutil/char_class.h"

#include <cctype>

#include <gtest/gtest.h>

// Every ASCII byte against the C library's classification in the C locale, and the
// classes of the lexer's own that it has no function for.
TEST(CharClass, AsciiAgreesWithTheCLibrary) {
  for (unsigned c = 0; c < 128; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(char_has_class(c, cc_blank), std::isblank(c) != 0);
    EXPECT_EQ(char_has_class(c, cc_control), std::iscntrl(c) != 0);
    EXPECT_EQ(char_has_class(c, cc_digit), std::isdigit(c) != 0);
    EXPECT_EQ(char_has_class(c, cc_lower), std::islower(c) != 0);
    EXPECT_EQ(char_has_class(c, cc_upper), std::isupper(c) != 0);
    EXPECT_EQ(char_has_class(c, cc_printable), std::isprint(c) != 0);
    EXPECT_EQ(char_has_class(c, cc_punctuation), std::ispunct(c) != 0);
    EXPECT_EQ(char_has_class(c, cc_space), std::isspace(c) != 0);
    EXPECT_EQ(char_has_class(c, cc_xdigit), std::isxdigit(c) != 0);
    EXPECT_EQ(is_identifier_start(c), std::isalpha(c) != 0 || c == '_');
    EXPECT_EQ(is_identifier_char(c), std::isalnum(c) != 0 || c == '_');
    EXPECT_EQ(is_vspace_char(c), c == '\n' || c == '\r');
    EXPECT_EQ(is_hspace_char(c), c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == 0);
  }
  for (unsigned c = 128; c < 256; ++c)
    EXPECT_EQ(char_class_table[c], 0) << c;
}

TEST(CharClass, HexDigitValues) {
  const char* digits = "0123456789abcdef";
  for (unsigned v = 0; v < 16; ++v) {
    EXPECT_EQ(hex_digit_value[static_cast<unsigned char>(digits[v])], v);
    EXPECT_EQ(hex_digit_value[static_cast<unsigned char>(std::toupper(digits[v]))], v);
  }
  int others = 0;
  for (unsigned c = 0; c < 256; ++c)
    others += hex_digit_value[c] == 99;
  EXPECT_EQ(others, 256 - 22);
}
