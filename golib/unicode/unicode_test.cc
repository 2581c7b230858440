// Unicode 17.0 classes, case mappings, folding and Go's UTF-8 rules.
#include "golib/unicode/unicode.h"
#include "golib/unicode/utf8/utf8.h"

#include <gtest/gtest.h>

namespace golib::unicode {
namespace {

// The cases lie on both sides of U+00FF, so the Latin-1 array and the range search are both
// exercised. U+00A0 and U+3000 are graphic spaces that do not print; U+0085 is white space without
// being graphic.
TEST(UnicodeTest, Classes) {
  struct {
    rune r;
    bool letter, graphic, print, space;
  } cases[] = {
      {'a', true, true, true, false},         {0xE4, true, true, true, false},
      {0xA0, false, true, false, true},       {0x200B, false, false, false, false},
      {0x07, false, false, false, false},     {0x85, false, false, false, true},
      {' ', false, true, true, true},         {0x3000, false, true, false, true},
      {0x4E00, true, true, true, false},      {0x1F600, false, true, true, false},
      {0x10FFFF, false, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsLetter(c.r), c.letter) << std::hex << c.r;
    EXPECT_EQ(IsGraphic(c.r), c.graphic) << std::hex << c.r;
    EXPECT_EQ(IsPrint(c.r), c.print) << std::hex << c.r;
    EXPECT_EQ(IsSpace(c.r), c.space) << std::hex << c.r;
  }
  rune new_letter = FirstLetterNewIn17();
  EXPECT_EQ(new_letter, 0xA7CE);
  EXPECT_TRUE(IsLetter(new_letter));
  EXPECT_TRUE(IsDigit(0x0660));
  // U+2160 is a Roman numeral: a number, but not a decimal digit.
  EXPECT_FALSE(IsDigit(0x2160));
  EXPECT_TRUE(IsNumber(0x2160));
  EXPECT_TRUE(IsUpper(0x212A));
  EXPECT_TRUE(IsLower(0xDF));
  EXPECT_TRUE(IsTitle(0x1C5));
  EXPECT_TRUE(IsPunct('!'));
  EXPECT_TRUE(IsSymbol('+'));
  EXPECT_TRUE(IsMark(0x301));
  EXPECT_TRUE(IsControl(0x9F));
  // A negative rune must reach the table search and never index the Latin-1 array.
  EXPECT_FALSE(IsLetter(-1));
}

TEST(UnicodeTest, CaseAndFolding) {
  // The walk ends on the rune it began with, to show that the orbit closes.
  rune walk[] = {'K', 'k', 0x212A, 'K'};
  for (size_t i = 0; i + 1 < std::size(walk); ++i)
    EXPECT_EQ(SimpleFold(walk[i]), walk[i + 1]);
  // Upper, title and lower case form an orbit of three: U+01C4, U+01C5, U+01C6 and back to U+01C4.
  EXPECT_EQ(SimpleFold(0x1C4), 0x1C5);
  EXPECT_EQ(SimpleFold(0x1C6), 0x1C4);
  EXPECT_EQ(SimpleFold('1'), '1');
  EXPECT_EQ(SimpleFold(-2), -2);
  EXPECT_EQ(ToUpper(0xE4), 0xC4);
  // A rune outside ASCII can map into it.
  EXPECT_EQ(ToLower(0x212A), 'k');
  EXPECT_EQ(ToTitle(0x1C6), 0x1C5);
  EXPECT_EQ(ToUpper(0xDF), 0xDF); // no simple upper case
}

// Size tells the results apart: 0 with RuneError is empty input, 1 with RuneError is a bad byte,
// and 3 with U+FFFD is a properly encoded replacement character, as in the last case.
TEST(Utf8Test, GoRules) {
  struct {
    std::string in;
    rune r;
    int size;
  } cases[] = {
      {"", utf8::RuneError, 0},
      {"a", 'a', 1},
      {"\xc3\xa4", 0xE4, 2},
      {"\xf0\x9f\x98\x80", 0x1F600, 4},
      {"\xc0\x80", utf8::RuneError, 1},             // overlong
      {"\xed\xa0\x80", utf8::RuneError, 1},         // surrogate
      {"\xf8\x88\x80\x80\x80", utf8::RuneError, 1}, // five-byte form
      {"\xf4\x90\x80\x80", utf8::RuneError, 1},     // past U+10FFFF
      {"\xe2\x82", utf8::RuneError, 1},             // cut short
      {"\xef\xbf\xbd", 0xFFFD, 3},
  };
  for (const auto& c : cases) {
    utf8::Decoded d = utf8::DecodeRuneInString(c.in);
    EXPECT_EQ(d.r, c.r) << c.in;
    EXPECT_EQ(d.size, c.size) << c.in;
  }
  EXPECT_EQ(utf8::RuneCountInString("a\xff\xfe\xc3\xa4"), 4u); // one per bad byte
  EXPECT_FALSE(utf8::ValidString("a\xed\xa0\x80"));
  EXPECT_TRUE(utf8::ValidString("h\xc3\xa4t"));
  EXPECT_EQ(utf8::DecodeLastRuneInString("a\xc3\xa4").r, 0xE4);
  // The stray continuation byte is reported by itself; the 'a' before it does not absorb it.
  EXPECT_EQ(utf8::DecodeLastRuneInString("a\xa4").size, 1);
  std::string out;
  // A surrogate cannot be encoded, so the bytes of U+FFFD are appended.
  utf8::AppendRune(out, 0xD800);
  EXPECT_EQ(out, "\xef\xbf\xbd");
  // One more continuation byte could still complete this sequence. E0 80 below can never become a
  // rune, as E0 needs A0 or higher next, so it counts as full.
  EXPECT_FALSE(utf8::FullRuneInString("\xe2\x82"));
  EXPECT_TRUE(utf8::FullRuneInString("\xe0\x80"));
}

} // namespace
} // namespace golib::unicode
