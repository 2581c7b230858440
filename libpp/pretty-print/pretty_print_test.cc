// The printer's plain text operations: wrapping, prefixes, flushing, copying, escaping,
// hyperlinks and dumps.
#include "libpp/pretty-print/pretty_print.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Reading leaves a NUL in the buffer, so a test that appends afterwards must discard first.
std::string text_of(pretty_printer& pp) {
  return pp_get_formatted_text(&pp);
}

// Captures what the printer writes to its stream.
class stream_capture {
public:
  // Declare it after the printer, so that its destructor runs while the printer still exists. The
  // member initialisers have run before this body, so they cannot overwrite what open_memstream
  // stores.
  explicit stream_capture(pretty_printer& pp) : m_pp(pp) {
    m_stream = open_memstream(&m_data, &m_size);
    pp.m_buffer->m_stream = m_stream;
  }
  // The printer lets go of the stream before it closes, and the memory is freed last because
  // fclose may still update m_data.
  ~stream_capture() {
    m_pp.m_buffer->m_stream = stderr;
    std::fclose(m_stream);
    std::free(m_data);
  }
  std::string text() {
    // m_data and m_size are current only after a flush or close. The result holds everything
    // written since construction, not just the newest output.
    std::fflush(m_stream);
    return std::string(m_data, m_size);
  }

private:
  pretty_printer& m_pp;
  FILE* m_stream;
  char* m_data = nullptr;
  size_t m_size = 0;
};

// Width 0 sends the text through pp_append_range, which strips leading spaces only when wrapping.
TEST(PrettyPrinterWrap, NoWrappingKeepsLeadingSpacesAndLongLines) {
  pretty_printer pp(0);
  std::string long_text(200, 'x');
  pp_append_string(&pp, "  lead");
  pp_append_string(&pp, (" " + long_text).c_str());
  EXPECT_EQ(text_of(pp), "  lead " + long_text);
}

TEST(PrettyPrinterWrap, MaximumLengthLeavesRoomAfterLongPrefix) {
  pretty_printer pp(80);
  // The printer frees its prefix with std::free, so it gets a strdup copy and not a literal.
  pp_replace_prefix(&pp, strdup(std::string(60, 'p').c_str()));
  EXPECT_EQ(pp.maximum_length, 80); // prefix once
  pp.prefix_rule = prefix_every_line;
  pp_update_maximum_length(&pp);
  // 80 - 60 leaves 20, under the 32-byte minimum, so the limit is 80 + 32. The rule was set
  // directly, hence the explicit update.
  EXPECT_EQ(pp.maximum_length, 112);
  pp.prefix_rule = prefix_never;
  pp_update_maximum_length(&pp);
  EXPECT_EQ(pp.maximum_length, 80);
}

TEST(PrettyPrinterWrap, PrefixOnceIndentsContinuationLines) {
  pretty_printer pp(20);
  pp_replace_prefix(&pp, strdup("p: "));
  pp_append_string(&pp, "aaaa bbbb cccc dddd eeee ffff");
  pp_append_newline(&pp);
  pp_append_string(&pp, "gggg");
  // "p: aaaa bbbb cccc " takes 18 of 20 bytes, and dddd does not fit in 2. Continuation lines get
  // the 3 blanks that the prefix added to the indentation, also after an explicit newline.
  EXPECT_EQ(text_of(pp), "p: aaaa bbbb cccc \n   dddd eeee ffff\n   gggg");
}

TEST(PrettyPrinterWrap, PrefixEveryLine) {
  pretty_printer pp(40);
  pp.prefix_rule = prefix_every_line;
  pp_replace_prefix(&pp, strdup("p: "));
  std::string w(9, 'a');
  pp_append_string(&pp, (w + " " + w + " " + w + " " + w + " " + w + " " + w).c_str());
  // The limit stays 40, since 40 - 3 is at least 32. The prefix and three words with their blanks
  // use 33 bytes, so a 9-byte word does not fit in the remaining 7.
  EXPECT_EQ(text_of(pp), "p: " + w + " " + w + " " + w + " \np: " + w + " " + w + " " + w);
}

TEST(PrettyPrinterWrap, PrefixNeverAndNoPrefix) {
  pretty_printer pp(10);
  pp.prefix_rule = prefix_never;
  pp_replace_prefix(&pp, strdup("p: "));
  pp_append_string(&pp, "aaaa bbbb cccc");
  // "aaaa bbbb " fills exactly 10 bytes, which is why the blank stays before the newline.
  EXPECT_EQ(text_of(pp), "aaaa bbbb \ncccc");
}

TEST(PrettyPrinterWrap, WordThatDoesNotFitStartsANewLine) {
  pretty_printer pp(20);
  pp_append_string(&pp, std::string(16, 'x').c_str());
  pp_append_string(&pp, "aaaa bbbb");
  std::string word(30, 'w');
  pp_append_string(&pp, (" " + word + " c").c_str());
  // The 16 x's leave 4 bytes, and a 4-byte word needs more than that. The 30-byte word overfills
  // its line unsplit, so the blank after it becomes the newline before c.
  EXPECT_EQ(text_of(pp), std::string(16, 'x') + "\naaaa bbbb \n" + word + "\nc");
}

TEST(PrettyPrinterWrap, BlanksBecomeOneSpaceEach) {
  pretty_printer pp(80);
  pp_append_string(&pp, "a\tb  c\nd");
  // A tab comes out as one space, and two blanks stay two: runs are not collapsed.
  EXPECT_EQ(text_of(pp), "a b  c\nd");
}

TEST(PrettyPrinterWrap, AppendCharNeverSplitsMultibyteCharacters) {
  pretty_printer pp(4);
  // The line is full after "abc\xc3" yet the continuation byte stays with its lead byte; a
  // space that meets a full line becomes the newline.
  for (char c : std::string("abc\xc3\xa9\xc3\xa9zz z"))
    pp_append_char(&pp, c);
  EXPECT_EQ(text_of(pp), "abc\xc3\xa9\n\xc3\xa9zz\nz");
}

TEST(PrettyPrinterBuffer, FormattedTextTwiceAndAfterMoreText) {
  pretty_printer pp;
  pp_append_string(&pp, "one");
  EXPECT_STREQ(pp_get_formatted_text(&pp), "one");
  pp_append_string(&pp, "two");
  EXPECT_STREQ(pp_get_formatted_text(&pp), "one"); // "two" follows an embedded NUL
  // Drops the embedded NUL and "two" as well, so "three" starts an empty object.
  pp_discard_output(&pp);
  pp_append_string(&pp, "three");
  EXPECT_STREQ(pp_get_formatted_text(&pp), "three");
  EXPECT_EQ(pp.m_buffer->m_line_length, 5);
}

TEST(PrettyPrinterBuffer, LastCharAndLineLength) {
  pretty_printer pp;
  EXPECT_EQ(output_buffer_last_char(pp.m_buffer), nullptr);
  pp_append_string(&pp, "ab\ncd");
  ASSERT_NE(output_buffer_last_char(pp.m_buffer), nullptr);
  EXPECT_EQ(*output_buffer_last_char(pp.m_buffer), 'd');
  EXPECT_EQ(pp.m_buffer->m_line_length, 2);
  // The maximum is 0 without wrapping, and two bytes follow the last newline.
  EXPECT_EQ(pp_remaining_width(&pp), -2);
}

TEST(PrettyPrinterBuffer, CloneStartsEmptyWithEffectiveWidth) {
  pretty_printer pp(40);
  pp.prefix_rule = prefix_every_line;
  pp_replace_prefix(&pp, strdup("a long prefix: "));
  // The prefix has 15 bytes, and 40 - 15 = 25 is under 32, so the limit is 40 + 32. The copy takes
  // that 72 as its own wrap width.
  ASSERT_EQ(pp.maximum_length, 72);
  pp.m_show_color = true;
  pp.m_url_format = url_format_st;
  pp_append_string(&pp, "buffered");
  std::unique_ptr<pretty_printer> copy(pp.clone());
  EXPECT_STREQ(pp_get_formatted_text(copy.get()), "");
  EXPECT_EQ(copy->prefix, nullptr);
  EXPECT_EQ(copy->wrap_width, 72);
  EXPECT_EQ(copy->maximum_length, 72);
  EXPECT_TRUE(copy->m_show_color);
  EXPECT_EQ(copy->m_url_format, url_format_st);
  // The stream comes from output_buffer_init and is not copied.
  EXPECT_EQ(copy->m_buffer->m_stream, stderr);
}

TEST(PrettyPrinterBuffer, FlushHonoursFlushFlag) {
  pretty_printer pp;
  stream_capture out(pp);
  pp_replace_prefix(&pp, strdup("p: "));
  pp_append_string(&pp, "kept");
  pp.indentation = 5;
  pp.m_buffer->m_flush_p = false;
  pp_flush_to_stream(&pp);
  EXPECT_EQ(out.text(), "");
  // The line state is reset although the text is held back.
  EXPECT_FALSE(pp.emitted_prefix);
  EXPECT_EQ(pp.indentation, 0);
  EXPECT_STREQ(pp_get_formatted_text(&pp), "p: kept");
  // This flush ignores m_flush_p. It writes up to the NUL left by the read above, which ends the
  // text.
  pretty_printer_flush_stream(&pp);
  EXPECT_EQ(out.text(), "p: kept");
  EXPECT_STREQ(pp_get_formatted_text(&pp), "");
}

TEST(PrettyPrinterBuffer, NewlineAndFlush) {
  pretty_printer pp;
  stream_capture out(pp);
  pp.need_newline = true;
  pp_append_string(&pp, "x");
  pp_newline_and_flush(&pp);
  EXPECT_EQ(out.text(), "x\n");
  EXPECT_FALSE(pp.need_newline);
}

TEST(PrettyPrinterBuffer, Unicode) {
  struct {
    uint32_t code_point;
    const char* bytes;
  } cases[] = {
      {0x41, "A"},
      {0xe9, "\xc3\xa9"},
      {0x20ac, "\xe2\x82\xac"},
      {0x1f600, "\xf0\x9f\x98\x80"},
      {0x7fffffff, "\xfd\xbf\xbf\xbf\xbf\xbf"},
      // Beyond 31 bits the classic encoding has no form; six bytes at most are written.
      {0xffffffff, "\xff\xbf\xbf\xbf\xbf\xbf"},
  };
  // A fresh printer for each case keeps the NUL added by text_of out of the next result.
  for (const auto& c : cases) {
    pretty_printer pp;
    pp_append_unicode(&pp, c.code_point);
    EXPECT_EQ(text_of(pp), c.bytes) << std::hex << c.code_point;
  }
}

TEST(PrettyPrinterBuffer, IntegersAndIndentation) {
  pretty_printer pp;
  int64_t big = INT64_MIN;
  uint64_t ubig = UINT64_MAX;
  uint16_t small = 65535;
  pp_append_wide_integer_at(&pp, &big);
  pp_append_space(&pp);
  pp_append_unsigned_wide_integer_at(&pp, &ubig);
  pp_append_separator(&pp, ',');
  pp_append_unsigned_short_at(&pp, &small);
  pp_newline_with_indent(&pp, 2);
  pp_append_string(&pp, "x");
  // The separator gives the comma and one space, and the indentation of 2 gives the blanks before
  // x.
  EXPECT_EQ(text_of(pp), "-9223372036854775808 18446744073709551615, 65535\n  x");
}

TEST(PrettyPrinterStream, EscapedAndDotLabelText) {
  struct {
    const char* text;
    bool for_record;
    const char* html;
    const char* dot;
  } cases[] = {
      {"a|b c", true, "a|b c", "a\\|b\\ c"},
      {"a|b c", false, "a|b c", "a|b c"},
      {"<\"&\">", false, "&lt;&quot;&amp;&quot;&gt;", "<\\\"&\\\">"},
      {"line\nnext", false, "line\nnext", "line\\l\\\nnext"},
      {"ends\\", false, "ends\\", "ends\\\\"},
  };
  for (const auto& c : cases) {
    pretty_printer pp;
    stream_capture out(pp);
    pp_append_string(&pp, c.text);
    pp_write_escaped_text_to_stream(&pp);
    EXPECT_EQ(out.text(), c.html) << c.text;
    EXPECT_STREQ(pp_get_formatted_text(&pp), "");
    // The check above left a NUL in the buffer; without this discard the label writer would stop
    // at it and print nothing.
    pp_discard_output(&pp);
    pp_append_string(&pp, c.text);
    pp_write_text_as_dot_label_to_stream(&pp, c.for_record);
    // The capture accumulates, so the HTML output still stands before the label.
    EXPECT_EQ(out.text(), std::string(c.html) + c.dot) << c.text;
  }
}

TEST(PrettyPrinterUrl, OscEightSequences) {
  struct {
    diagnostic_url_format format;
    const char* expected;
  } cases[] = {
      {url_format_bel, "\033]8;;A\adoc\033]8;;\a"},
      {url_format_st, "\033]8;;A\033\\doc\033]8;;\033\\"},
      {url_format_none, "doc"},
  };
  for (const auto& c : cases) {
    pretty_printer pp;
    pp.m_url_format = c.format;
    begin_url(&pp, "A");
    pp_append_string(&pp, "doc");
    end_url(&pp);
    EXPECT_EQ(text_of(pp), c.expected) << get_url_format_as_string(c.format);
  }
}

TEST(PrettyPrinterUrl, NullAddressSkipsItsClose) {
  // A null address sets the flag for url_format_none too, so the close must clear it in both
  // formats.
  for (auto format : {url_format_none, url_format_bel}) {
    pretty_printer pp;
    pp.m_url_format = format;
    begin_url(&pp, nullptr);
    EXPECT_TRUE(pp.skipping_null_url);
    pp_append_string(&pp, "t");
    end_url(&pp);
    EXPECT_FALSE(pp.skipping_null_url);
    EXPECT_EQ(text_of(pp), "t");
    // Removes "t" and its NUL, so the next comparison sees only what the second close writes.
    pp_discard_output(&pp);
    end_url(&pp); // a second close writes the closing sequence
    EXPECT_EQ(text_of(pp), format == url_format_bel ? "\033]8;;\a" : "");
  }
}

TEST(PrettyPrinterEscape, ControlAndInvalidBytes) {
  struct {
    std::string in;
    const char* out;
  } cases[] = {
      {"a\x07\xc3\xa9\xff", "a\\x07\xc3\xa9\\xff"},
      {"\xc0\x80", "\\xc0\\x80"},          // overlong
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"}, // surrogate
      {"\xe2\x82", "\\xe2\\x82"},          // truncated
      {"\x7f\t\n", "\\x7f\\x09\\x0a"},
      {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
      {"\xf8\x88\x80\x80\x80", "\xf8\x88\x80\x80\x80"}, // five-byte form is kept
  };
  for (const auto& c : cases) {
    pretty_printer pp;
    pp_append_escaped(&pp, c.in.data(), static_cast<ptrdiff_t>(c.in.size()));
    // Each rejected byte is escaped alone and decoding restarts at the next one, so the three-byte
    // surrogate gives three escapes.
    EXPECT_EQ(text_of(pp), c.out);
  }
  pretty_printer pp;
  pp_append_escaped(&pp, "x\x01y", -1);
  EXPECT_EQ(text_of(pp), "x\\x01y");
}

TEST(PrettyPrinterEscape, DecodeUtf8Sequence) {
  struct {
    std::string bytes;
    int length;
    int32_t value;
  } cases[] = {
      {"a", 1, 'a'},
      {"\xc3\xa9", 2, 0xe9},
      {"\xe2\x82\xac", 3, 0x20ac},
      {"\xf0\x9f\x98\x80", 4, 0x1f600},
      {"\xfd\xbf\xbf\xbf\xbf\xbf", 6, 0x7fffffff},
      {"\xc1\xbf", 0, -1},
      {"\xe0\x9f\xbf", 0, -1},
      {"\xed\xbf\xbf", 0, -1},
      {"\x80", 0, -1},
      {"\xfe", 0, -1},
      {"\xc3", 0, -1},
      {"\xc3(", 0, -1},
  };
  for (const auto& c : cases) {
    // Starts at 0, so that -1 in the failing cases shows the function stored it.
    int32_t value = 0;
    int n = decode_utf8_sequence(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                 c.bytes.size(), &value);
    EXPECT_EQ(n, c.length) << c.bytes;
    // "\xc1\xbf" would give 0x7f, below the two-byte minimum 0x80, and "\xe0\x9f\xbf" would give
    // 0x7ff, below 0x800. 0xfe has seven leading ones, more than the six allowed.
    EXPECT_EQ(value, c.value) << c.bytes;
  }
}

TEST(PrettyPrinterQuote, WithoutColourOnlyTheQuotes) {
  pretty_printer pp;
  pp_begin_quote(&pp, false);
  pp_append_string(&pp, "x");
  pp_end_quote(&pp, false);
  EXPECT_EQ(text_of(pp), "`x'"); // quotes before init_locale_and_quotes
}

TEST(PrettyPrinterDump, BufferAndSettings) {
  pretty_printer pp;
  pp.m_url_format = url_format_bel;
  pp_append_string(&pp, "hello, world!\x01\n");
  char* data = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&data, &size);
  pp_dump(&pp, f, 0);
  // Closing the stream brings data and size up to date before they are read.
  std::fclose(f);
  // The 13 characters plus \x01 and the newline make 15 bytes; no NUL is counted because the text
  // was not read first. The missing 16th byte is padded with three blanks to line up the text
  // column, where control bytes show as dots.
  EXPECT_EQ(std::string(data, size),
            "m_show_color: false\n"
            "m_url_format: bel\n"
            "m_buffer:\n"
            "  m_formatted_obstack current object: length 15:\n"
            "    00000000: 68 65 6c 6c 6f 2c 20 77 6f 72 6c 64 21 01 0a    | hello, world!..\n"
            "  m_chunk_obstack current object: length 0:\n");
  std::free(data);
}

TEST(PrettyPrinterDump, BadUrlFormatIsAnInternalError) {
  pretty_printer pp;
  // 3 matches no enumerator, so control leaves the switch and reaches PP_CHECK(false).
  pp.m_url_format = static_cast<diagnostic_url_format>(3);
  EXPECT_DEATH(pp_dump(&pp, stdout, 0), "internal compiler error: in get_url_format_as_string, "
                                        "at pretty-print.cc:[0-9]+");
}

TEST(PrettyPrinterWidth, LocaleText) {
  EXPECT_EQ(mbs_display_width("abc"), 3);
  char* spaces = spaces_as_wide_as("abcd");
  EXPECT_STREQ(spaces, "    ");
  std::free(spaces);
}

} // namespace
