// #if arithmetic through the evaluator's operations, checked against the compiler's own
// 128-bit integers; the operator stack's growth and the whole-file guard, through files
// read to their end; assertions after cpp_undef_all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "libpp/if-expressions.h"
#include "libpp/lex.h"
#include "libpp/macro.h"
#include "libpp/symtab.h"

namespace {

using i128 = __int128;
using u128 = unsigned __int128;

// Prints nothing and answers true for whatever the processor reports, so the overflowing and
// zero-dividing expressions below leave no noise in the test output.
bool quiet(cpp_processor*, int32_t, int32_t, ranged_location*, const char*, va_list*) {
  return true;
}

class if_fixture : public ::testing::Test {
protected:
  // The tests start in GNU C17; those that need another language or fresh state call destroy() and
  // then make() themselves, and TearDown releases whichever pair is current at the end.
  void SetUp() override { make(CLK_GNUC17); }
  void TearDown() override { destroy(); }
  // The order matters: the line table must be initialised before the processor is given its
  // address, and the hook and options are in place before the map for "test.c" is entered and its
  // first line started, so tokens have a location to refer to.
  void make(c_lang language) {
    line_table_init(&table_, BUILTINS_LOCATION);
    reader_ = cpp_create_processor(language, nullptr, &table_);
    reader_->hooks.on_diagnostic = quiet;
    cpp_apply_options(reader_);
    linemap_add_ordinary_map(&table_, LC_ENTER, 0, "test.c", 1);
    linemap_start_line(&table_, 1, 127);
  }
  // The processor goes first because it was given a pointer to table_. Resetting the record
  // afterwards lets a following make() start from the same state as a new fixture.
  void destroy() {
    cpp_destroy_processor(reader_);
    line_table_release(&table_);
    table_ = line_table_record{};
  }

  // Reads the text as a whole file; answers the spellings of its tokens, blank-separated.
  std::string read(const std::string& text) {
    size_t length = text.size();
    // Room for the text, one newline and 16 zero bytes. The memset clears all 17, then the first
    // of them becomes the newline; the length passed on counts only the text itself.
    auto* copy = static_cast<uint8_t*>(malloc(length + 17));
    std::memcpy(copy, text.data(), length);
    std::memset(copy + length, 0, 17);
    copy[length] = '\n';
    cpp_input_buffer* buffer = cpp_push_text_buffer(reader_, copy, length, false);
    // The malloc'd block is handed to the buffer here, which is why this function has no free of
    // its own.
    buffer->block_to_free = copy;
    std::string out;
    for (;;) {
      // Directives are carried out while tokens are fetched, so the result holds only what the
      // chosen branches leave: a true #if around "yes" with "no" in its #else reads as "yes".
      const cpp_lexeme* token = get_expanded_token(reader_);
      if (token->kind == kind_byte(tk::EOF_TOKEN))
        break;
      // Padding tokens carry no spelling of interest; letting them through would add stray blanks
      // to the string being compared.
      if (token->kind == kind_byte(tk::PADDING))
        continue;
      if (!out.empty())
        out += ' ';
      out += reinterpret_cast<const char*>(token_as_text(reader_, token));
    }
    return out;
  }

  // Counted in elements, not bytes, and covering the allocated room rather than the entries in
  // use. It stays at its grown size between reads of one reader, which the growth test relies on.
  size_t stack_capacity() const {
    return static_cast<size_t>(reader_->op_stack_end - reader_->op_stack);
  }

  // Callers that don't care about division by zero may omit by_zero; the evaluator still gets a
  // valid address, that of the local. For the unary operators the operand is r, and l is just a
  // filler.
  cpp_number_value op(cpp_number_value l, cpp_number_value r, int code, bool* by_zero = nullptr) {
    bool ignored = false;
    return cpp_number_operate(reader_, l, r, code, by_zero != nullptr ? by_zero : &ignored);
  }

  line_table_record table_{};
  cpp_processor* reader_ = nullptr;
};

constexpr int k(tk kind) {
  return kind_byte(kind);
}

// A P-bit value from a signed host value (trimmed as the evaluator keeps it).
cpp_number_value value_of(i128 v, unsigned p, bool is_unsigned = false) {
  // Converting to unsigned first makes the trimming well defined for negative input. With P 40, -2
  // becomes 2^128 - 2 and the mask leaves 2^40 - 2, so the high word is 0.
  u128 w = static_cast<u128>(v);
  // At P 128 there is nothing to trim, and shifting a 128-bit value by 128 would be undefined,
  // hence the guard.
  if (p < 128)
    w &= (u128{1} << p) - 1;
  return cpp_number_value{static_cast<uint64_t>(w >> 64), static_cast<uint64_t>(w), is_unsigned,
                          false};
}

// Joins the two 64-bit halves without looking at the sign or at P; a negative value of fewer than
// 128 bits therefore reads as a large positive one here.
u128 words(const cpp_number_value& v) {
  return static_cast<u128>(v.high) << 64 | v.low;
}

// The signed reading of a P-bit value.
i128 signed_of(const cpp_number_value& v, unsigned p) {
  u128 w = words(v);
  // If bit P - 1 is set, every bit from P upwards is filled with ones. With P 32, 0xFFFFFFFF has
  // bit 31 set and comes out as -1, while 0x7FFFFFFF is left as it is.
  if (p < 128 && ((w >> (p - 1)) & 1))
    w |= ~u128{0} << p;
  return static_cast<i128>(w);
}

// One row of the table below. For unary operators the operand stands in right and left is 0; the
// result is given as the signed reading of the P-bit answer.
struct arith_case {
  const char* what;
  c_lang language;
  unsigned precision;
  i128 left;
  i128 right;
  int op;
  i128 result;
  bool overflow;
};

constexpr i128 min64 = INT64_MIN;
constexpr i128 max64 = INT64_MAX;

TEST_F(if_fixture, ArithmeticFollowsTheLanguagesRules) {
  // The shift rows show the language differences: 1 << 63 doesn't fit a signed 64-bit result,
  // which C counts as overflow and C++11 to C++17 accept because it fits the unsigned type. 2 <<
  // 63 loses its bit altogether, so C++17 still flags it and C++20 doesn't. A negative count
  // shifts the other way: 16 >> -2 is 16 << 2, or 64.
  const arith_case cases[] = {
      {"negating the most negative value", CLK_GNUC17, 64, 0, min64, op_unary_minus, min64, true},
      {"negating zero", CLK_GNUC17, 64, 0, 0, op_unary_minus, 0, false},
      {"1 << 63 in C", CLK_GNUC17, 64, 1, 63, k(tk::LSHIFT), min64, true},
      {"1 << 63 in C++11", CLK_CXX11, 64, 1, 63, k(tk::LSHIFT), min64, false},
      {"1 << 63 in C++17", CLK_CXX17, 64, 1, 63, k(tk::LSHIFT), min64, false},
      {"2 << 63 in C++17", CLK_CXX17, 64, 2, 63, k(tk::LSHIFT), 0, true},
      {"2 << 63 in C++20", CLK_CXX20, 64, 2, 63, k(tk::LSHIFT), 0, false},
      {"-1 << 1 in C++20", CLK_CXX20, 64, -1, 1, k(tk::LSHIFT), -2, false},
      {"16 >> -2", CLK_GNUC17, 64, 16, -2, k(tk::RSHIFT), 64, false},
      {"16 << -2", CLK_GNUC17, 64, 16, -2, k(tk::LSHIFT), 4, false},
      {"-7 / 2", CLK_GNUC17, 64, -7, 2, k(tk::DIV), -3, false},
      {"-7 % 2", CLK_GNUC17, 64, -7, 2, k(tk::MOD), -1, false},
      {"7 % -2", CLK_GNUC17, 64, 7, -2, k(tk::MOD), 1, false},
      {"most negative / -1", CLK_GNUC17, 64, min64, -1, k(tk::DIV), min64, true},
      {"most negative / 1", CLK_GNUC17, 64, min64, 1, k(tk::DIV), min64, false},
      {"most negative * 1", CLK_GNUC17, 64, min64, 1, k(tk::MULT), min64, false},
      {"most negative * -1", CLK_GNUC17, 64, min64, -1, k(tk::MULT), min64, true},
      {"max + 1", CLK_GNUC17, 64, max64, 1, k(tk::PLUS), min64, true},
      {"min - 1", CLK_GNUC17, 64, min64, 1, k(tk::MINUS), max64, true},
      {"~0 with P 32", CLK_GNUC17, 32, 0, 0, k(tk::COMPL), -1, false},
      {"max32 + 1 with P 32", CLK_GNUC17, 32, INT32_MAX, 1, k(tk::PLUS), INT32_MIN, true},
      {"-1 >> 100 with P 128", CLK_GNUC17, 128, -1, 100, k(tk::RSHIFT), -1, false},
      {"1 << 127 with P 128", CLK_GNUC17, 128, 1, 127, k(tk::LSHIFT),
       static_cast<i128>(u128{1} << 127), true},
      {"2^64 * 2^64 with P 128", CLK_GNUC17, 128, static_cast<i128>(u128{1} << 64),
       static_cast<i128>(u128{1} << 64), k(tk::MULT), 0, true},
  };
  for (const arith_case& c : cases) {
    SCOPED_TRACE(c.what);
    // The language is fixed when the processor is created, so each row needs a new one. The
    // precision must be set after make(), which builds the options afresh.
    destroy();
    make(c.language);
    reader_->options.int_precision = c.precision;
    cpp_number_value r = op(value_of(c.left, c.precision), value_of(c.right, c.precision), c.op);
    EXPECT_EQ(signed_of(r, c.precision), c.result);
    EXPECT_EQ(r.overflow, c.overflow);
    EXPECT_FALSE(r.is_unsigned);
    // Results must come back trimmed, with nothing above bit P - 1, even when negative: ~0 at P 32
    // is 0xFFFFFFFF in the low word. At P 128 no such bits exist and the shift would be undefined.
    if (c.precision < 128)
      EXPECT_EQ(words(r) >> c.precision, u128{0});
  }
}

TEST_F(if_fixture, ShiftCountsWithANonzeroUpperWordShiftEverythingOut) {
  reader_->options.int_precision = 128;
  // The high word is 1 and the low word 0, so the count is 2^64. Code that looked at the low word
  // alone would shift by 0 and return the operand unchanged.
  cpp_number_value huge{1, 0, false, false};
  cpp_number_value r = op(value_of(-8, 128), huge, k(tk::RSHIFT));
  EXPECT_EQ(signed_of(r, 128), -1);
  r = op(value_of(-8, 128, true), huge, k(tk::RSHIFT));
  EXPECT_EQ(words(r), u128{0});
  // Shifting 5 out entirely loses set bits, so the signed form overflows; the unsigned form below
  // gives no overflow because unsigned arithmetic wraps.
  r = op(value_of(5, 128), huge, k(tk::LSHIFT));
  EXPECT_EQ(words(r), u128{0});
  EXPECT_TRUE(r.overflow);
  r = op(value_of(5, 128, true), huge, k(tk::LSHIFT));
  EXPECT_FALSE(r.overflow);
}

TEST_F(if_fixture, SignExtensionFillsOutTo128Bits) {
  // P 40 puts the sign bit in the low word and P 100 puts it in the high word, so both ways of
  // filling are covered. The unsigned value must stay 2^40 - 2, without any fill.
  cpp_number_value v = cpp_number_sign_extend(value_of(-2, 40), 40);
  EXPECT_EQ(static_cast<i128>(words(v)), -2);
  v = cpp_number_sign_extend(value_of(-2, 100), 100);
  EXPECT_EQ(static_cast<i128>(words(v)), -2);
  v = cpp_number_sign_extend(value_of(-2, 40, true), 40);
  EXPECT_EQ(words(v), (u128{1} << 40) - 2);
}

// The host's answer for one operation at P 64 or 128: the value and whether a signed
// result overflowed. Shift counts are kept within 0 .. P - 2.
struct expected {
  i128 value;
  bool overflow;
};

// Takes both operands as signed P-bit readings and answers the same way, even for unsigned
// operations, so that the caller can compare against signed_of() throughout. The divisor must not
// be 0.
expected host_operation(i128 l, i128 r, int code, unsigned p, bool is_unsigned) {
  // At P 64 the 128-bit result is tested against -2^63 .. 2^63 - 1. At P 128 any value that
  // reaches here fits, as the overflow builtin has already caught the rest.
  auto fits = [&](i128 v) {
    return p == 128 || (v >= -(i128{1} << (p - 1)) && v < (i128{1} << (p - 1)));
  };
  // Keeps the low P bits and reads them as signed: at P 64, 2^63 becomes -2^63.
  auto wrap = [&](u128 v) { return signed_of(value_of(static_cast<i128>(v), p), p); };
  const i128 most_negative = wrap(u128{1} << (p - 1));
  u128 ul = static_cast<u128>(l), ur = static_cast<u128>(r);
  // Drops the sign extension for the unsigned readings. At P 64, l = -1 must count as 2^64 - 1,
  // not 2^128 - 1, or unsigned division, comparison and right shift would give wrong answers.
  if (p == 64) {
    ul = static_cast<uint64_t>(ul);
    ur = static_cast<uint64_t>(ur);
  }
  i128 exact = 0;
  bool over = false;
  switch (code) {
  case k(tk::PLUS):
    // The two tests split the work: at P 64 the sum can't overflow 128 bits and fits() decides, at
    // P 128 the builtin does. The value itself is computed unsigned, where wrapping is defined.
    over = __builtin_add_overflow(l, r, &exact) || !fits(exact);
    return {wrap(ul + ur), !is_unsigned && over};
  case k(tk::MINUS):
    over = __builtin_sub_overflow(l, r, &exact) || !fits(exact);
    return {wrap(ul - ur), !is_unsigned && over};
  case k(tk::MULT):
    over = __builtin_mul_overflow(l, r, &exact) || !fits(exact);
    return {wrap(ul * ur), !is_unsigned && over};
  case k(tk::DIV):
    if (is_unsigned)
      return {wrap(ul / ur), false};
    // Dividing by -1 is done as a negation because the most negative 128-bit value divided by -1
    // is undefined on the host. That same operand is the one case of signed division that
    // overflows.
    if (r == -1)
      return {wrap(u128{0} - ul), l == most_negative};
    return {l / r, false};
  case k(tk::MOD):
    if (is_unsigned)
      return {wrap(ul % ur), false};
    // The remainder by -1 is 0 for any left operand, and answering so directly avoids the host's
    // undefined case for the most negative value.
    return {r == -1 ? 0 : l % r, false};
  case k(tk::LSHIFT): {
    if (is_unsigned)
      return {wrap(ul << r), false};
    // Overflow is judged by multiplying by 2^r. The count is at most P - 2, so i128{1} << r stays
    // positive. At P 64, 3 << 62 is 3 * 2^62, above 2^63 - 1, and counts as overflow.
    over = __builtin_mul_overflow(l, i128{1} << r, &exact) || !fits(exact);
    return {wrap(ul << r), over};
  }
  case k(tk::RSHIFT):
    return {is_unsigned ? wrap(ul >> r) : l >> r, false};
  case k(tk::AND):
    return {wrap(ul & ur), false};
  case k(tk::OR):
    return {wrap(ul | ur), false};
  case k(tk::XOR):
    return {wrap(ul ^ ur), false};
  case k(tk::EQ_EQ):
    return {ul == ur, false};
  case k(tk::NOT_EQ):
    return {ul != ur, false};
  case k(tk::LESS):
    return {is_unsigned ? ul < ur : l < r, false};
  case k(tk::GREATER):
    return {is_unsigned ? ul > ur : l > r, false};
  case k(tk::LESS_EQ):
    return {is_unsigned ? ul <= ur : l <= r, false};
  case k(tk::GREATER_EQ):
    return {is_unsigned ? ul >= ur : l >= r, false};
  case op_unary_minus:
    // Only the most negative value has no negation in P bits; it wraps back to itself.
    return {wrap(u128{0} - ur), !is_unsigned && r == most_negative};
  case k(tk::COMPL):
    return {wrap(~ur), false};
  case k(tk::NOT):
    return {r == 0, false};
  default:
    return {0, false};
  }
}

// A value drawn mostly at random, sometimes one of the edges, as a signed P-bit number.
i128 draw(std::mt19937_64& random, unsigned p) {
  static const i128 edges[] = {0, 1, -1, 2, -2, 7, -7, 63, 64};
  uint64_t pick = random() % 8;
  i128 v;
  if (pick == 0)
    v = edges[random() % (sizeof edges / sizeof edges[0])];
  else if (pick == 1)
    v = static_cast<i128>(random() % 2 ? (u128{1} << (p - 1)) - 1 : u128{1} << (p - 1));
  else if (pick == 2)
    v = static_cast<int32_t>(random());
  else
    v = static_cast<i128>(static_cast<u128>(random()) << 64 | random());
  // Brings wider draws into range, so the host side and the evaluator start from the same P-bit
  // number.
  return signed_of(value_of(v, p), p);
}

TEST_F(if_fixture, AgreesWithTheHostsWideIntegers) {
  // The last three entries are unary; they run through the same loop with the left operand drawn
  // but unused.
  const int binary_ops[] = {k(tk::PLUS),    k(tk::MINUS),   k(tk::MULT),    k(tk::DIV),
                            k(tk::MOD),     k(tk::LSHIFT),  k(tk::RSHIFT),  k(tk::AND),
                            k(tk::OR),      k(tk::XOR),     k(tk::EQ_EQ),   k(tk::NOT_EQ),
                            k(tk::LESS),    k(tk::GREATER), k(tk::LESS_EQ), k(tk::GREATER_EQ),
                            op_unary_minus, k(tk::COMPL),   k(tk::NOT)};
  // The fixed seed makes a failure repeatable: the traced P, op and round lead to the same
  // operands on the next run.
  std::mt19937_64 random(20261227);
  for (unsigned p : {64u, 128u}) {
    reader_->options.int_precision = p;
    for (int code : binary_ops) {
      for (int round = 0; round < 2000; ++round) {
        i128 l = draw(random, p), r = draw(random, p);
        bool lu = random() % 4 == 0, ru = random() % 4 == 0;
        // Counts are redrawn as 0 .. P - 2 and signed, since the host's shift is undefined for
        // negative or too large counts. Those cases have rows in the table test instead.
        if (code == k(tk::LSHIFT) || code == k(tk::RSHIFT)) {
          r = static_cast<i128>(random() % (p - 1));
          ru = false;
        }
        // The host can't divide by zero; the flag for it is tested separately below.
        if ((code == k(tk::DIV) || code == k(tk::MOD)) && r == 0)
          r = 3;
        // Binary operators are unsigned as soon as one operand is. A shift follows its left
        // operand alone, and a unary operator its right one.
        bool is_unsigned = lu || ru;
        if (code == k(tk::LSHIFT) || code == k(tk::RSHIFT))
          is_unsigned = lu;
        if (code == op_unary_minus || code == k(tk::COMPL) || code == k(tk::NOT))
          is_unsigned = ru;
        bool by_zero = false;
        cpp_number_value got = op(value_of(l, p, lu), value_of(r, p, ru), code, &by_zero);
        expected want = host_operation(l, r, code, p, is_unsigned);
        // For the codes matched here the signedness of the result isn't compared, because
        // is_unsigned describes how the operands were compared, not the 0 or 1 that comes out.
        bool comparison = code >= k(tk::EQ_EQ) || code == k(tk::LESS) || code == k(tk::GREATER) ||
                          code == k(tk::NOT);
        SCOPED_TRACE(testing::Message() << "P " << p << " op " << code << " round " << round);
        ASSERT_FALSE(by_zero);
        ASSERT_EQ(signed_of(got, p), want.value);
        ASSERT_EQ(got.overflow, want.overflow);
        if (!comparison)
          ASSERT_EQ(got.is_unsigned, is_unsigned);
      }
    }
  }
}

TEST_F(if_fixture, DivisionByZeroIsFlagged) {
  bool by_zero = false;
  op(value_of(5, 64), value_of(0, 64), k(tk::DIV), &by_zero);
  EXPECT_TRUE(by_zero);
  // Cleared again, or a flag left set by the division would make the remainder check pass by
  // itself.
  by_zero = false;
  op(value_of(5, 64), value_of(0, 64), k(tk::MOD), &by_zero);
  EXPECT_TRUE(by_zero);
}

// (1 + (2 + (3 + ... (n) ...))) == n (n + 1) / 2: every open operator stays on the stack.
std::string nested_sum(int n) {
  std::string text = "#if ";
  for (int i = 1; i < n; ++i)
    text += "(" + std::to_string(i) + " + ";
  text += std::to_string(n);
  text.append(static_cast<size_t>(n - 1), ')');
  return text + " == " + std::to_string(n * (n + 1) / 2) + "\nyes\n#else\nno\n#endif\n";
}

TEST_F(if_fixture, DeepExpressionsGrowTheStackAndLoseNothing) {
  // Each open level leaves a parenthesis and a plus waiting, two entries. Five terms need about 8
  // and fit in 20; 15 terms need about 28, giving 2 * 20 + 20 = 60; 40 terms need about 78, giving
  // 2 * 60 + 20 = 140. The reads share one reader, so the sizes build on each other.
  EXPECT_EQ(stack_capacity(), 20u);
  EXPECT_EQ(read(nested_sum(5)), "yes");
  EXPECT_EQ(stack_capacity(), 20u);
  EXPECT_EQ(read(nested_sum(15)), "yes");
  EXPECT_EQ(stack_capacity(), 60u);
  EXPECT_EQ(read(nested_sum(40)), "yes");
  EXPECT_EQ(stack_capacity(), 140u);
  EXPECT_EQ(read(nested_sum(5000)), "yes");
  EXPECT_GE(stack_capacity(), 10000u);
}

// The guard as the buffer's end leaves it: the end-of-file token reaches the client's line
// hook right after its buffer was popped, before anything else can clear the guard.
const cpp_ident_node* guard_at_pop = nullptr;
// Stores null when the guard is no longer valid, even if a macro name is still recorded, so one
// pointer answers both questions. Tokens other than the end of file leave the stored value alone.
void note_guard(cpp_processor* reader, const cpp_lexeme* token, int) {
  if (token->kind == kind_byte(tk::EOF_TOKEN))
    guard_at_pop = reader->guard_still_valid ? reader->guard_macro : nullptr;
}

struct guard_case {
  const char* text;
  const char* guard; // null: none
};

TEST_F(if_fixture, WholeFileGuardsAreRecognised) {
  // A guard counts only when the conditional spans the whole file, has no #else or #elif, and
  // tests exactly that one name is undefined. A token before or after it, a second group, or an
  // extra "&& 1" gives none. A #define inside isn't looked for.
  const guard_case cases[] = {
      {"#ifndef X\n#define X\nint a;\n#endif\n", "X"},
      {"#ifndef X\n#define X\n#endif\n", "X"},
      {"int b;\n#ifndef X\n#define X\n#endif\n", nullptr},
      {"#ifndef X\n#define X\n#endif\nint c;\n", nullptr},
      {"#if !defined X\n#define X\n#endif\n", "X"},
      {"#if !defined(X)\n#define X\n#endif\n", "X"},
      {"#if !defined X && 1\n#define X\n#endif\n", nullptr},
      {"#if defined X\n#endif\n", nullptr},
      {"#ifndef X\n#else\n#endif\n", nullptr},
      {"#ifndef X\n#elif 1\n#endif\n", nullptr},
      {"#ifndef X\n#endif\n#ifndef Y\n#endif\n", nullptr},
      {"#ifdef X\n#endif\n", nullptr},
  };
  for (const guard_case& c : cases) {
    SCOPED_TRACE(c.text);
    destroy();
    make(CLK_GNUC17);
    // The text is pushed straight as a buffer, so the test itself declares the guard state valid
    // before reading. This and the hook must follow make(), which creates a new reader.
    reader_->guard_still_valid = 1;
    reader_->hooks.on_line_change = note_guard;
    // Cleared for each row so that a name found by the previous one, whose reader is gone, can't
    // be taken for this row's answer.
    guard_at_pop = nullptr;
    read(c.text);
    const cpp_ident_node* guard = guard_at_pop;
    // Comparing pointers is enough because looking up the same spelling in the same reader gives
    // the same node; the lookup must therefore happen before the next destroy().
    if (c.guard == nullptr)
      EXPECT_EQ(guard, nullptr);
    else
      EXPECT_EQ(guard, cpp_lookup_identifier(reader_, c.guard));
  }
}

TEST_F(if_fixture, ADefineOfAnotherNameAfterTheGuardIsHandedOn) {
  reader_->options.warn_header_guard = 1;
  reader_->guard_still_valid = 1;
  // The second name is misspelled on purpose: the guard is GUARD_H while the file defines GAURD_H,
  // and both nodes must be kept for the warning.
  read("#ifndef GUARD_H\n#define GAURD_H\n#endif\n");
  EXPECT_EQ(reader_->guard_macro, cpp_lookup_identifier(reader_, "GUARD_H"));
  EXPECT_EQ(reader_->guard_define, cpp_lookup_identifier(reader_, "GAURD_H"));

  destroy();
  make(CLK_GNUC17);
  reader_->options.warn_header_guard = 1;
  reader_->guard_still_valid = 1;
  // Once the guard's own name is defined as well, the earlier other name is no longer evidence of
  // a misspelling, and guard_define must be null.
  read("#ifndef GUARD_H\n#define GAURD_H\n#define GUARD_H\n#endif\n");
  EXPECT_EQ(reader_->guard_define, nullptr);
}

TEST_F(if_fixture, UndefiningEverythingLeavesNoAssertion) {
  // The first read proves that the assertion was really there. The second asks for #machine with
  // no answer in parentheses, which any remaining answer would satisfy, so "no" means that none is
  // left.
  cpp_assert(reader_, "machine=x86");
  EXPECT_EQ(read("#if #machine(x86)\nyes\n#endif\n"), "yes");
  cpp_undef_all(reader_);
  EXPECT_EQ(read("#if #machine\nyes\n#else\nno\n#endif\n"), "no");
}

} // namespace
