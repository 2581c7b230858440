// The lexer through the entries a client and the macro layer use: peeking, temporary
// tokens, token equivalence, and spelling what cannot be spelled.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "libpp/builtins.h"
#include "libpp/lex.h"
#include "libpp/symtab.h"
#include "libpp/test_support.h"
#include "libpp/traditional-mode.h"
#include "libutil/memory.h"

namespace {

struct report {
  int32_t level;
  std::string message;
};
std::vector<report> reports;
int line_changes = 0;

bool record_report(cpp_processor*, int32_t level, int32_t, ranged_location*, const char* format,
                   va_list* args) {
  char text[256];
  std::vsnprintf(text, sizeof text, format, *args);
  reports.push_back({level, text});
  return true;
}

void count_line_change(cpp_processor*, const cpp_lexeme*, int) {
  ++line_changes;
}

// A reader over one text buffer, as a client sets it up: a line table with the file's map,
// the text followed by its terminator and 16 readable bytes.
class lexer_fixture : public ::testing::Test {
protected:
  void open(const char* text, c_lang language = CLK_GNUC17) {
    line_table_init(&table_, BUILTINS_LOCATION);
    reader_ = cpp_create_processor(language, nullptr, &table_);
    reader_->hooks.on_diagnostic = record_report;
    reader_->hooks.on_line_change = count_line_change;
    cpp_apply_options(reader_);
    reports.clear();
    line_changes = 0;
    linemap_add_ordinary_map(&table_, LC_ENTER, 0, "test.c", 1);
    linemap_start_line(&table_, 1, 127);
    size_t length = std::strlen(text);
    auto* copy = static_cast<uint8_t*>(calloc_or_exit(length + 17, 1));
    std::memcpy(copy, text, length);
    copy[length] = '\n';
    cpp_input_buffer* buffer = cpp_push_text_buffer(reader_, copy, length, false);
    buffer->block_to_free = copy;
  }
  void TearDown() override {
    if (reader_ == nullptr)
      return;
    cpp_destroy_processor(reader_);
    line_table_release(&table_);
  }
  std::string next() {
    const cpp_lexeme* token = _cpp_lex_token(reader_);
    if (token->kind == kind_byte(tk::EOF_TOKEN))
      return "EOF";
    return reinterpret_cast<const char*>(token_as_text(reader_, token));
  }

  line_table_record table_{};
  cpp_processor* reader_ = nullptr;
};

TEST_F(lexer_fixture, PeekingPastTheEndLosesNothingAndCallsNoHook) {
  open("a b\nc");
  const cpp_lexeme* far = peek_token(reader_, 10);
  EXPECT_EQ(far->kind, kind_byte(tk::EOF_TOKEN));
  EXPECT_EQ(line_changes, 0);
  const cpp_lexeme* second = peek_token(reader_, 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(token_as_text(reader_, second))), "b");
  EXPECT_EQ(next(), "a");
  EXPECT_EQ(next(), "b");
  EXPECT_EQ(next(), "c");
  EXPECT_EQ(next(), "EOF");
  // Read for real, the first tokens of the two lines and the end report their lines.
  EXPECT_EQ(line_changes, 3);
  EXPECT_TRUE(reports.empty());
}

TEST_F(lexer_fixture, TemporaryTokensKeepPendingLookaheads) {
  open("a b c");
  peek_token(reader_, 1);
  cpp_lexeme* temp = make_temp_token(reader_);
  temp->kind = kind_byte(tk::PADDING);
  EXPECT_EQ(next(), "a");
  EXPECT_EQ(next(), "b");
  EXPECT_EQ(next(), "c");
}

TEST_F(lexer_fixture, RunsFillAndAreReusedLineByLine) {
  // More tokens on one line than a run holds, inside a window that keeps them.
  std::string text;
  for (int i = 0; i < 600; ++i)
    text += "x" + std::to_string(i) + " ";
  text += "\nlast";
  open(text.c_str());
  reader_->keep_tokens_depth = 1;
  std::vector<const cpp_lexeme*> kept;
  for (int i = 0; i < 600; ++i)
    kept.push_back(_cpp_lex_token(reader_));
  EXPECT_TRUE(token_is_name(kept[0], "x0"));
  EXPECT_TRUE(token_is_name(kept[599], "x599"));
  ASSERT_NE(reader_->first_run.next, nullptr);
  ASSERT_NE(reader_->first_run.next->next, nullptr);
  reader_->keep_tokens_depth = 0;
  // A new line outside the window starts over at the first run.
  const cpp_lexeme* last = _cpp_lex_token(reader_);
  EXPECT_EQ(last, reader_->first_run.base);
  EXPECT_TRUE(token_is_name(last, "last"));
}

TEST_F(lexer_fixture, ReadsPastTheEndEndAnOpenPragmaAndHoldNoMoreTokens) {
  // Traditional reading passes a deferred pragma's line on as text and pops the buffer with
  // the pragma still open; tokens read after that once stood for its line, one new slot
  // each, for ever.
  open("#pragma fz x\n");
  reader_->options.traditional_mode = 1;
  cpp_register_deferred_pragma(reader_, "fz", "x", 1, false, false);
  while (trad_read_logical_line(reader_)) {
  }
  EXPECT_EQ(reader_->current_buffer, nullptr);
  std::vector<std::string> kinds;
  for (int i = 0; i < 3000; ++i) {
    const cpp_lexeme* token = get_expanded_token(reader_);
    if (i < 3)
      kinds.push_back(token_kind_name(token->kind, token->flags));
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"PRAGMA_EOL", "EOF", "EOF"}));
  EXPECT_EQ(reader_->in_pragma_tokens, 0);
  EXPECT_EQ(reader_->first_run.next, nullptr);
}

TEST_F(lexer_fixture, ALongLineGoesRoundAFewRunsOutsideAnyWindow) {
  // A line of 5,000 tokens read with nothing keeping them: the lexer reuses its first runs
  // instead of holding a slot per token; inside a window every token stays.
  std::string text;
  for (int i = 0; i < 5000; ++i)
    text += "y" + std::to_string(i) + " ";
  open(text.c_str());
  for (int i = 0; i < 5000; ++i)
    ASSERT_EQ(next(), "y" + std::to_string(i));
  unsigned runs = 0;
  for (const cpp_token_run* run = &reader_->first_run; run != nullptr; run = run->next)
    ++runs;
  EXPECT_LE(runs, 4u);
}

TEST_F(lexer_fixture, EquivalenceByKindFlagsAndValue) {
  open("a a b 1 1 2 + +");
  cpp_lexeme t[8];
  for (cpp_lexeme& token : t)
    token = *_cpp_lex_token(reader_);
  t[1].flags = t[0].flags;
  t[4].flags = t[3].flags;
  t[7].flags = t[6].flags;
  EXPECT_TRUE(tokens_equivalent(&t[0], &t[1]));
  EXPECT_FALSE(tokens_equivalent(&t[1], &t[2]));
  EXPECT_TRUE(tokens_equivalent(&t[3], &t[4]));
  EXPECT_FALSE(tokens_equivalent(&t[4], &t[5]));
  EXPECT_TRUE(tokens_equivalent(&t[6], &t[7]));
  EXPECT_FALSE(tokens_equivalent(&t[5], &t[6]));
}

TEST_F(lexer_fixture, ForcedLocationsHaveNoRange) {
  open("abc + 12");
  location_t forced = linemap_location_for_column(&table_, 40);
  force_token_locations(reader_, forced);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(_cpp_lex_token(reader_)->location, forced);
  stop_forcing_locations(reader_);
  EXPECT_EQ(_cpp_lex_token(reader_)->kind, kind_byte(tk::EOF_TOKEN));
}

TEST_F(lexer_fixture, APushedBufferIsReadFirstThenPopped) {
  open("a b\nc");
  EXPECT_EQ(next(), "a");
  static const uint8_t inner[] = "x y\n\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0";
  std::vector<uint8_t> text(inner, inner + sizeof inner);
  cpp_push_text_buffer(reader_, text.data(), 4, false);
  EXPECT_EQ(next(), "x");
  EXPECT_EQ(next(), "y");
  // The end of the pushed text pops it; reading goes on in the buffer below.
  EXPECT_EQ(next(), "b");
  EXPECT_EQ(next(), "c");
  EXPECT_EQ(next(), "EOF");
  EXPECT_EQ(reader_->current_buffer, nullptr);
}

TEST_F(lexer_fixture, SpellingAnEndIsAnInternalError) {
  open("");
  const uint8_t* text = token_as_text(reader_, &reader_->eof_token);
  EXPECT_STREQ(reinterpret_cast<const char*>(text), "");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].level, level_internal);
  EXPECT_EQ(reports[0].message, "unspellable token EOF");
}

TEST(Spelling, Utf8ToUcnKeepsTheLowBitsOfTheFirstByte) {
  struct {
    const char* utf8;
    const char* ucn;
    int length;
  } cases[] = {
      {"\xc3\xa9", "\\U000000e9", 2},
      {"\xe2\x82\xac", "\\U000020ac", 3},
      {"\xf0\x9f\x98\x80", "\\U0001f600", 4},
      {"\xdf\xbf", "\\U000007ff", 2},
  };
  for (const auto& c : cases) {
    uint8_t out[11] = {};
    EXPECT_EQ(utf8_to_ucn(out, reinterpret_cast<const uint8_t*>(c.utf8)), c.length);
    EXPECT_STREQ(reinterpret_cast<const char*>(out), c.ucn);
  }
}

} // namespace

// Inside an include-like directive a "<" begins a header name; without a ">" on the line it
// is "<" and the rest lexes as ordinary tokens. A name right after one stays in its text.
TEST_F(lexer_fixture, HeaderNamesInTheirContext) {
  open("<a b.h> <c\n<x.h>_s", CLK_GNUCXX11);
  reader_->header_name_ok = 1;
  const cpp_lexeme* header = _cpp_lex_token(reader_);
  EXPECT_EQ(header->kind, kind_byte(tk::HEADER_NAME));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(header->value.text.text)), "<a b.h>");
  EXPECT_EQ(_cpp_lex_token(reader_)->kind, kind_byte(tk::LESS));
  EXPECT_EQ(next(), "c");
  const cpp_lexeme* suffixed = _cpp_lex_token(reader_);
  EXPECT_EQ(suffixed->kind, kind_byte(tk::HEADER_NAME));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(suffixed->value.text.text)), "<x.h>_s");
  EXPECT_TRUE(reports.empty());
}

TEST_F(lexer_fixture, UndefiningAllKeepsDirectiveNames) {
  open("#error gone\nx\n");
  cpp_ident_node* node = cpp_lookup_identifier(reader_, "M");
  node->ident_type = IDT_USER_MACRO;
  node->ident_value.bits = 1;
  node->ident_flags |= IDF_POISONED | IDF_USED | IDF_PROTECTED;
  cpp_undef_all(reader_);
  EXPECT_EQ(node->ident_type, IDT_VOID);
  EXPECT_EQ(node->ident_value.bits, 0u);
  EXPECT_EQ(node->ident_flags, IDF_PROTECTED);
  EXPECT_EQ(cpp_lookup_identifier(reader_, "error")->is_directive, 1u);
  EXPECT_EQ(next(), "x");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].message, "#error gone");
}
