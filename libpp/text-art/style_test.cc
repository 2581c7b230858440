// Tests of styles, the style registry, parsing styled text out of escape sequences and
// writing style changes back as escape sequences.
#include "libpp/text-art/types.h"

#include <gtest/gtest.h>

#include <string>

#include "libpp/pretty-print/color.h"

namespace text_art {
namespace {

// Checks both directions of the escape handling: text with sequences is parsed into characters
// with style ids, and pairs of ids are written back as sequences. The small helpers reduce a
// parsed text to its characters, look up the style of one of them, or build an address to compare
// with. Ids mean something only together with the registry that issued them, so the fixture starts
// each test with a fresh one, and table tests reset it or make their own for each case. The last
// tests cover the printed transitions and the checks that guard them.
std::string codes_of(const styled_text& text) {
  std::string s;
  for (const styled_unichar& ch : text.chars)
    s += static_cast<char>(ch.get_code() < 0x80 ? ch.get_code() : '?');
  return s;
}

// Returns a reference into the registry, so use it before more text is parsed into the same one.
const style& style_of(const style_registry& registry, const styled_unichar& ch) {
  return style_registry_get_style(&registry, ch.get_style_id());
}

// Addresses are stored as code points, so an ASCII literal is widened character by character to
// compare with them.
std::vector<uint32_t> url_of(const char* text) {
  std::vector<uint32_t> url;
  for (const char* p = text; *p; ++p)
    url.push_back(static_cast<unsigned char>(*p));
  return url;
}

class StyledTextTest : public ::testing::Test {
protected:
  void SetUp() override { style_registry_init(&registry_); }
  style_registry registry_;
};

TEST_F(StyledTextTest, SgrRegistersEveryIntermediateStyle) {
  // The codes 01 and 31 share one sequence but take effect one after the other. The empty sequence
  // before c goes back to plain, so c reuses the first id instead of adding a style.
  styled_text t = styled_text_from_utf8(&registry_, "a\033[01;31mb\033[mc");
  ASSERT_EQ(codes_of(t), "abc");
  EXPECT_EQ(t.chars[0].get_style_id(), plain_style_id);
  EXPECT_EQ(t.chars[2].get_style_id(), plain_style_id);
  style bold_red;
  bold_red.bold = true;
  bold_red.fg = color::make_named(named_red);
  EXPECT_EQ(style_of(registry_, t.chars[1]), bold_red);
  EXPECT_FALSE(style_of(registry_, t.chars[1]).fg.bright);
  ASSERT_EQ(registry_.styles.size(), 3u); // plain, bold, bold red
  style bold;
  bold.bold = true;
  EXPECT_EQ(registry_.styles[1], bold);
}

TEST_F(StyledTextTest, SgrColours) {
  struct Case {
    const char* text;
    color fg;
    color bg;
    bool bold;
  };
  // In the third case the colour group needs three values and has one, so parsing stops with
  // nothing set. In the fourth, 38 and 7 are dropped and the 1 that follows is read as bold. In
  // the sixth, the 0 wipes white, black and bold, leaving only the green set after it. An empty
  // field yields no number at all, so it does not act as a 0.
  const Case cases[] = {
      {"\033[38;5;196mx", color::make_8bit(196), color(), false},
      {"\033[48;2;1;2;3mx", color(), color::make_24bit(1, 2, 3), false},
      {"\033[38;2;1mx", color(), color(), false}, // runs out inside the group
      {"\033[38;7;1mx", color(), color(), true},  // unknown mode: 38 and 7 skipped
      {"\033[94;101mx", color::make_named(named_blue, true), color::make_named(named_red, true),
       false},
      {"\033[37;40;1;0;32mx", color::make_named(named_green), color(), false}, // 0 resets
      {"\033[1;;4;99mx", color(), color(), true}, // empty field, unknown code
      {"\033[1Jx", color(), color(), false},      // not SGR: ignored
  };
  for (const Case& c : cases) {
    // PrintToString shows the escape characters in readable form, so a failure message does not
    // restyle the terminal.
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    // Starts each case from a registry with the plain style alone, so one case's styles cannot
    // affect the next.
    style_registry_init(&registry_);
    styled_text t = styled_text_from_utf8(&registry_, c.text);
    ASSERT_EQ(codes_of(t), "x");
    const style& s = style_of(registry_, t.chars[0]);
    EXPECT_EQ(s.fg, c.fg);
    EXPECT_EQ(s.bg, c.bg);
    EXPECT_EQ(s.bold, c.bold);
  }
}

TEST_F(StyledTextTest, Hyperlinks) {
  // Both terminators, BEL and ESC backslash, are tried for opening and for closing, mixed within
  // each text.
  for (const char* text : {"\033]8;;X\alink\033]8;;\033\\!", "\033]8;;X\033\\link\033]8;;\a!"}) {
    style_registry_init(&registry_);
    styled_text t = styled_text_from_utf8(&registry_, text);
    ASSERT_EQ(codes_of(t), "link!");
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(style_of(registry_, t.chars[i]).url, url_of("X"));
    // An empty address ends the link, and the style is then equal to plain again.
    EXPECT_EQ(t.chars[4].get_style_id(), plain_style_id);
  }
  // Other operating-system commands are dropped.
  EXPECT_EQ(codes_of(styled_text_from_utf8(&registry_, "\033]0;title\aab")), "ab");
}

TEST_F(StyledTextTest, CombiningCharactersAndEmojiVariant) {
  // The bytes cc 81 are U+0301, a combining acute accent, which joins the e rather than making a
  // second character.
  styled_text t = styled_text_from_utf8(&registry_, "e\xcc\x81");
  ASSERT_EQ(t.chars.size(), 1u);
  EXPECT_EQ(t.chars[0].get_combining_chars(), std::vector<uint32_t>{0x301});

  // With no character before it the accent has nothing to join, so it becomes a character of its
  // own.
  t = styled_text_from_utf8(&registry_, "\xcc\x81x");
  ASSERT_EQ(t.chars.size(), 2u);
  EXPECT_EQ(t.chars[0].get_code(), 0x301u);

  t = styled_text_from_utf8(&registry_, "\xef\xb8\x8f\xe2\x9d\xa4\xef\xb8\x8f");
  ASSERT_EQ(t.chars.size(), 1u); // a leading U+FE0F is dropped
  EXPECT_TRUE(t.chars[0].emoji_variant_p());
  EXPECT_EQ(t.chars[0].get_code(), 0x2764u);

  // Bytes that do not decode are skipped.
  EXPECT_EQ(codes_of(styled_text_from_utf8(&registry_, "a\xff"
                                                       "b")),
            "ab");
}

TEST_F(StyledTextTest, RegistryFull) {
  // Together with the plain style these 126 colours make 127 entries, which fills the registry.
  // Ids are given out in order, so colour i gets id i.
  for (int i = 1; i < 127; ++i) {
    style s;
    s.fg = color::make_8bit(static_cast<uint8_t>(i));
    EXPECT_EQ(style_registry_get_or_create_id(&registry_, s), i);
  }
  style extra;
  extra.bold = true;
  EXPECT_EQ(style_registry_get_or_create_id(&registry_, extra), plain_style_id);
  style again;
  again.fg = color::make_8bit(5);
  // A style registered earlier is still found when the registry is full.
  EXPECT_EQ(style_registry_get_or_create_id(&registry_, again), 5);
  // A style id has seven bits inside a character, so 128 is the first value that does not fit.
  EXPECT_DEATH(styled_unichar('x', false, 128), "");
}

TEST_F(StyledTextTest, SetUrlWidthAndFormat) {
  styled_text t = styled_text_from_utf8(&registry_, "\033[01mab\033[m\xe4\xb8\x80");
  // Only the address changes: the first two characters stay bold and the third stays without bold.
  styled_text_set_url(&t, &registry_, "http://x/");
  EXPECT_EQ(style_of(registry_, t.chars[0]).url, url_of("http://x/"));
  EXPECT_TRUE(style_of(registry_, t.chars[0]).bold);
  EXPECT_FALSE(style_of(registry_, t.chars[2]).bold);
  EXPECT_EQ(style_of(registry_, t.chars[2]).url, url_of("http://x/"));
  // One column each for a and b, and two for U+4E00.
  EXPECT_EQ(styled_text_display_width(t), 4);
  EXPECT_TRUE(double_width_p(t.chars[2]));
  EXPECT_FALSE(double_width_p(t.chars[0]));
  EXPECT_FALSE(double_width_p(styled_unichar(0x301))); // takes one cell of a canvas

  colorize_init(color_mode_never); // the colour dictionary, with its defaults
  styled_text f = styled_text_from_format(&registry_, nullptr, "n=%d %qs", 42, "id");
  std::string codes = codes_of(f);
  // The kind of quotation mark may vary, so the position of id is searched for instead of assumed.
  // It can index f.chars because codes_of writes exactly one char per character, with a question
  // mark for anything outside ASCII.
  size_t i = codes.find("id");
  ASSERT_NE(i, std::string::npos) << codes;
  EXPECT_EQ(codes.substr(0, 5), "n=42 ");
  EXPECT_TRUE(style_of(registry_, f.chars[i]).bold); // the "quote" colour
  EXPECT_FALSE(style_of(registry_, f.chars[0]).bold);
}

TEST(StyleFromColorName, DictionaryDefaults) {
  style error = get_style_from_color_cap_name("error");
  EXPECT_TRUE(error.bold);
  EXPECT_EQ(error.fg, color::make_named(named_red));
  style hunk = get_style_from_color_cap_name("diff-hunk");
  EXPECT_FALSE(hunk.bold);
  EXPECT_EQ(hunk.fg, color::make_named(named_cyan));
}

// The text written for the change from one parsed style to another.
std::string transition(const char* from, const char* to, bool show_color,
                       diagnostic_url_format urls) {
  style_registry registry;
  style_registry_init(&registry);
  // A letter is added because a sequence alone makes no character to carry the style. Both texts
  // go into one registry so that their ids can be compared, and each parse begins in the plain
  // style.
  styled_text a = styled_text_from_utf8(&registry, (std::string(from) + "a").c_str());
  styled_text b = styled_text_from_utf8(&registry, (std::string(to) + "b").c_str());
  pretty_printer pp(0);
  pp.m_show_color = show_color;
  pp.m_url_format = urls;
  print_any_style_changes(&registry, &pp, a.chars[0].get_style_id(), b.chars[0].get_style_id());
  return pp_get_formatted_text(&pp);
}

TEST(PrintChanges, Transitions) {
  struct Case {
    const char* from;
    const char* to;
    bool color;
    diagnostic_url_format urls;
    const char* expected;
  };
  // Leaving bold takes a reset even though the new style is not bold, hence 00 before 04;05;44.
  // From red to green no attribute is involved, so 32 is enough. The rows with colour off show
  // that links are written regardless, and a changed link is closed before the next opens. In the
  // last row ESC is part of the address, since only a backslash right after it would end the
  // command; it is dropped on output while the characters after it remain.
  const Case cases[] = {
      {"", "\033[01;31m", true, url_format_none, "\033[00;01;31m\033[K"},
      {"\033[31m", "", true, url_format_none, "\033[m\033[K"},
      {"\033[31m", "\033[32m", true, url_format_none, "\033[32m\033[K"},
      {"\033[01m", "\033[04;05;44m", true, url_format_none, "\033[00;04;05;44m\033[K"},
      {"", "\033[38;5;9;48;2;1;2;3m", true, url_format_none, "\033[38;5;9;48;2;1;2;3m\033[K"},
      {"", "\033[92;103m", true, url_format_none, "\033[92;103m\033[K"},
      {"", "\033[01;31m", false, url_format_bel, ""},
      {"", "\033]8;;U\a", true, url_format_bel, "\033]8;;U\a"},
      {"", "\033]8;;U\a", true, url_format_st, "\033]8;;U\033\\"},
      {"", "\033]8;;U\a", true, url_format_none, ""},
      {"\033]8;;U\a", "", false, url_format_st, "\033]8;;\033\\"},
      {"\033]8;;U\a", "\033[31m\033]8;;V\a", false, url_format_bel, "\033]8;;\a\033]8;;V\a"},
      // Control characters of an address are not written: they would end the sequence.
      {"", "\033]8;;U\033[2Jx\a", true, url_format_bel, "\033]8;;U[2Jx\a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.from) + " -> " + c.to));
    EXPECT_EQ(transition(c.from, c.to, c.color, c.urls), c.expected);
  }
}

TEST(PrintChanges, Preconditions) {
  style_registry registry;
  style_registry_init(&registry);
  pretty_printer pp(0);
  // Equal ids return early and write nothing.
  print_any_style_changes(&registry, &pp, 0, 0);
  EXPECT_STREQ(pp_get_formatted_text(&pp), "");
  // Pushed directly, because the normal lookup would return the existing id 0. Two ids for one
  // style then trip the check that the styles differ.
  registry.styles.push_back(style()); // a second id for the plain style
  EXPECT_DEATH(print_any_style_changes(&registry, &pp, 0, 1), "");
  // The printer is checked before the ids are looked at.
  EXPECT_DEATH(print_any_style_changes(&registry, nullptr, 0, 1), "");
}

} // namespace
} // namespace text_art
