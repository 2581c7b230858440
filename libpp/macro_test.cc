// Macro definitions through the entries a client uses: the stored form of "#" operands,
// lazy completion and deferred loading.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "libpp/lex.h"
#include "libpp/macro.h"
#include "libpp/symtab.h"
#include "libutil/memory.h"

namespace {

// Checks macro storage by defining macros through the client calls, then reading the stored
// tokens, flags and definition text directly. A fixture gives each test its own reader and line
// table, and this callback swallows the diagnostics. The lazy and deferred hooks are plain
// functions that talk to their test through file-level variables, so a test prepares those before
// it triggers the hook. The context tests at the end expect a wrong step to kill the process.
bool quiet(cpp_processor*, int32_t, int32_t, ranged_location*, const char*, va_list*) {
  return true;
}

// The reader is given a pointer to table_, so the table is set up first and released last.
class macro_fixture : public ::testing::Test {
protected:
  void SetUp() override {
    line_table_init(&table_, BUILTINS_LOCATION);
    reader_ = cpp_create_processor(CLK_GNUC17, nullptr, &table_);
    reader_->hooks.on_diagnostic = quiet;
    cpp_apply_options(reader_);
    linemap_add_ordinary_map(&table_, LC_ENTER, 0, "test.c", 1);
    linemap_start_line(&table_, 1, 127);
  }
  void TearDown() override {
    cpp_destroy_processor(reader_);
    line_table_release(&table_);
  }
  cpp_ident_node* node(const char* name) { return cpp_lookup_identifier(reader_, name); }
  // Reads ident_value without looking at ident_type, so the name must already be defined as a user
  // macro.
  cpp_macro_def* macro(const char* name) {
    return static_cast<cpp_macro_def*>(node(name)->ident_value.macro);
  }

  line_table_record table_{};
  cpp_processor* reader_ = nullptr;
};

TEST_F(macro_fixture, StringifiedParameterTakesTheHashsPlace) {
  cpp_define_builtin_text(reader_, "f(x) #x y");
  cpp_define_builtin_text(reader_, "g(x) # x");
  cpp_macro_def* f = macro("f");
  ASSERT_NE(f, nullptr);
  // The body "#x y" is stored as two tokens: the "#" survives only as a flag on the argument,
  // whose index counts from 1.
  ASSERT_EQ(f->token_count, 2u);
  const cpp_lexeme* t = macro_tokens(f);
  EXPECT_EQ(t[0].kind, kind_byte(tk::MACRO_ARG));
  EXPECT_EQ(t[0].value.argument.index, 1u);
  // Masking both bits also proves that OPERATOR_WHITE_BEFORE is clear; the space in "# x" below
  // sets it.
  EXPECT_EQ(t[0].flags & (STRINGIFY_OPERAND | OPERATOR_WHITE_BEFORE), STRINGIFY_OPERAND);
  EXPECT_TRUE(token_is_name(&t[1], "y"));

  cpp_macro_def* g = macro("g");
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->token_count, 1u);
  EXPECT_EQ(macro_tokens(g)[0].flags & (STRINGIFY_OPERAND | OPERATOR_WHITE_BEFORE),
            STRINGIFY_OPERAND | OPERATOR_WHITE_BEFORE);
}

TEST_F(macro_fixture, ExtraPastesMoveBehindTheRealTokens) {
  cpp_define_builtin_text(reader_, "a b ## ## c");
  cpp_macro_def* a = macro("a");
  ASSERT_NE(a, nullptr);
  // In "b ## ## c" the first paste becomes a flag on b and the second is kept after c, so 3 tokens
  // are stored but only 2 are real.
  ASSERT_EQ(a->token_count, 3u);
  EXPECT_TRUE(a->has_extra_pastes);
  EXPECT_EQ(macro_real_token_count(a), 2u);
  const cpp_lexeme* t = macro_tokens(a);
  EXPECT_TRUE(t[0].flags & PASTE_LEFT_OPERAND);
  EXPECT_TRUE(token_is_name(&t[1], "c"));
  EXPECT_EQ(t[2].kind, kind_byte(tk::PASTE));
  EXPECT_EQ(t[2].value.paste_index, 1u);
}

unsigned completions;
unsigned completed_number;
void count_completion(cpp_processor*, void*, unsigned number) {
  ++completions;
  completed_number = number;
}

TEST_F(macro_fixture, LazyMacroCompletesOnce) {
  reader_->hooks.complete_lazy_macro = count_completion;
  completions = 0;
  cpp_define(reader_, "L=2");
  define_macro_lazily(reader_, node("L"), 7);
  EXPECT_STREQ(reinterpret_cast<const char*>(macro_definition_text(reader_, node("L"))), "L 2");
  // The second request must find the macro complete already and leave the counter at 1.
  EXPECT_STREQ(reinterpret_cast<const char*>(macro_definition_text(reader_, node("L"))), "L 2");
  EXPECT_EQ(completions, 1u);
  EXPECT_EQ(completed_number, 7u);
}

void* fail_fetch(cpp_processor*, location_t, cpp_ident_node*) {
  return nullptr;
}
cpp_macro_def* stored;
void* fetch_stored(cpp_processor*, location_t, cpp_ident_node*) {
  return stored;
}

TEST_F(macro_fixture, DeferredMacroLoadsOrBecomesVoid) {
  cpp_ident_node* d = node("D");
  // A user macro with a null definition is the state in which the reader calls
  // fetch_deferred_macro.
  d->ident_type = IDT_USER_MACRO;
  d->ident_value.macro = nullptr;
  reader_->hooks.fetch_deferred_macro = fail_fetch;
  EXPECT_EQ(macro_definition_text(reader_, d), nullptr);
  EXPECT_EQ(d->ident_type, IDT_VOID);

  cpp_define(reader_, "E=3");
  stored = macro("E");
  d->ident_type = IDT_USER_MACRO;
  d->ident_value.macro = nullptr;
  reader_->hooks.fetch_deferred_macro = fetch_stored;
  // The text starts with D although the definition was made for E: the name comes from the node,
  // not from the definition.
  EXPECT_STREQ(reinterpret_cast<const char*>(macro_definition_text(reader_, d)), "D 3");
  EXPECT_EQ(d->ident_value.macro, stored);
}

TEST(quote_string, EscapesQuotesBackslashesAndNewlines) {
  const char source[] = "a\"b\\c\nd";
  uint8_t out[32];
  // The 7 source bytes, without the closing NUL, grow to 10; the length is taken from the returned
  // end.
  uint8_t* end = quote_string(out, reinterpret_cast<const uint8_t*>(source), sizeof source - 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(end - out)),
            "a\\\"b\\\\c\\nd");
}

} // namespace

namespace {

TEST_F(macro_fixture, UndefiningEverythingLeavesDirectivesWorking) {
  cpp_define(reader_, "A=1");
  cpp_define(reader_, "B(x)=x");
  cpp_undef_all(reader_);
  EXPECT_EQ(node("A")->ident_type, IDT_VOID);
  EXPECT_EQ(node("B")->ident_type, IDT_VOID);
  cpp_define(reader_, "A=2");
  ASSERT_EQ(node("A")->ident_type, IDT_USER_MACRO);
  EXPECT_STREQ(reinterpret_cast<const char*>(macro_definition_text(reader_, node("A"))), "A 2");
}

} // namespace

namespace {

TEST_F(macro_fixture, PushingBackTwoTokensInAMacroContextIsAnInternalError) {
  cpp_define(reader_, "M=a b c");
  cpp_macro_def* m = macro("M");
  push_token_context(reader_, node("M"), macro_tokens(m), m->token_count);
  get_expanded_token(reader_);
  get_expanded_token(reader_);
  // The death test runs its statement in a child process, so here the context still stands after
  // "b" and one token can go back.
  EXPECT_DEATH(_cpp_backup_tokens(reader_, 2), "_cpp_backup_tokens");
  _cpp_backup_tokens(reader_, 1);
  EXPECT_TRUE(token_is_name(get_expanded_token(reader_), "b"));
}

TEST_F(macro_fixture, PoppingTheBaseContextIsAnInternalError) {
  EXPECT_DEATH(_cpp_pop_context(reader_), "_cpp_pop_context");
}

} // namespace
