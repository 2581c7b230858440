// #if expression evaluation: the double-word arithmetic of the target's widest integer type
// (up to 128 bits) and the operator-precedence evaluator over the reader's operator stack.
#include <cstring>

#include "libpp/errors.h"
#include "libpp/if-expressions.h"
#include "libpp/interpret.h"
#include "libpp/lex.h"
#include "libpp/macro.h"
#include "libpp/symtab.h"
#include "libutil/memory.h"

namespace {

using u128 = unsigned __int128;
using num = cpp_number_value;

constexpr uint64_t all_ones = ~uint64_t{0};

// The signed input is clamped into 1 to 128 because later code shifts by p - 1 and builds masks
// from p. A setting of 0 or less becomes 1, and 200 becomes 128.
unsigned clamp_precision(int64_t p) {
  return p < 1 ? 1 : p > 128 ? 128 : static_cast<unsigned>(p);
}

u128 words(const num& v) {
  return static_cast<u128>(v.high) << 64 | v.low;
}

void set_words(num* v, u128 w) {
  v->high = static_cast<uint64_t>(w >> 64);
  v->low = static_cast<uint64_t>(w);
}

// The bits from P up.
u128 above_mask(unsigned p) {
  // Shifting a 128-bit value by 128 is undefined in C++, so full precision has its own case with
  // an empty mask.
  return p >= 128 ? 0 : ~u128{0} << p;
}

// Clears the bits from P up; answers whether that changed the value.
bool trim(num* v, unsigned p) {
  // The arithmetic relies on operands having no bits from p up, since equality compares raw words
  // and the sign is read at bit p - 1. Operations that can carry past p therefore end with this.
  // At p = 8, 256 becomes 0 and the answer is true.
  u128 w = words(*v);
  u128 t = w & ~above_mask(p);
  set_words(v, t);
  return t != w;
}

bool positive(const num& v, unsigned p) {
  return ((words(v) >> (p - 1)) & 1) == 0;
}

bool is_zero(const num& v) {
  return v.high == 0 && v.low == 0;
}

bool same_words(const num& a, const num& b) {
  return a.high == b.high && a.low == b.low;
}

num small_value(uint64_t value) {
  return num{0, value, false, false};
}

num shift_left(const cpp_processor* reader, const num& v, unsigned p, uint64_t n) {
  num r = v;
  // A count of p or more pushes out every bit. This exit also keeps the 128-bit shift below within
  // its defined range. Any nonzero signed value shifted this far counts as overflow.
  if (n >= p) {
    r.high = r.low = 0;
    r.overflow = !v.is_unsigned && !is_zero(v);
    return r;
  }
  set_words(&r, words(v) << n);
  trim(&r, p);
  const cpp_option_set& o = reader->options;
  // Unsigned shifts wrap by definition, and from C++20 signed left shifts do too, so neither
  // reports overflow.
  if (v.is_unsigned || (o.is_cxx && o.language >= CLK_GNUCXX20)) {
    r.overflow = false;
  } else if (o.is_cxx && o.language >= CLK_GNUCXX11 && positive(v, p)) {
    // The result must fit the unsigned type of the same width.
    r.overflow = (words(v) >> (p - n - 1)) > 1;
  } else {
    // Otherwise the shift is undone and compared. At p = 8, 64 << 1 gives the pattern for -128,
    // which shifts back to -64 and so counts as overflow. The C++11 branch accepts that same
    // shift, because 64 >> 6 is 1, but rejects 64 << 2, because 64 >> 5 is 2.
    num back = cpp_number_shift_right(r, p, n);
    r.overflow = !same_words(back, v);
  }
  return r;
}

num multiply(const num& left, const num& right, unsigned p) {
  num l = left, r = right;
  bool is_unsigned = l.is_unsigned || r.is_unsigned;
  bool negate = false;
  if (!is_unsigned) {
    // Signed operands are reduced to magnitudes and the result's sign is kept in `negate`. The
    // most negative value negates to itself, but its bits read as unsigned are the right
    // magnitude: at p = 8, -128 stays 0x80, which is 128.
    if (!positive(l, p)) {
      negate = !negate;
      l = cpp_number_negate(l, p);
    }
    if (!positive(r, p)) {
      negate = !negate;
      r = cpp_number_negate(r, p);
    }
  }
  // Two nonzero high words give a product of at least 2 to the 128th, so that partial product is
  // only tested, not computed. The other three partial products are built from 64-bit halves, and
  // the carries lost above bit 127 are collected in `overflow`.
  bool overflow = l.high != 0 && r.high != 0;
  u128 product = static_cast<u128>(l.low) * r.low;
  u128 cross1 = static_cast<u128>(l.high) * r.low;
  u128 cross2 = static_cast<u128>(l.low) * r.high;
  overflow |= (cross1 >> 64) != 0 || (cross2 >> 64) != 0;
  uint64_t high = static_cast<uint64_t>(product >> 64);
  uint64_t sum = high + static_cast<uint64_t>(cross1);
  overflow |= sum < high;
  uint64_t sum2 = sum + static_cast<uint64_t>(cross2);
  overflow |= sum2 < sum;
  num result{sum2, static_cast<uint64_t>(product), is_unsigned, false};
  // A product that fits 128 bits may still exceed p bits. At p = 8, 16 * 16 is 256, which trims to
  // 0 and is noted as overflow here.
  overflow |= trim(&result, p);
  if (negate)
    result = cpp_number_negate(result, p);
  result.is_unsigned = is_unsigned;
  // Besides lost bits, a result whose sign disagrees with `negate` is an overflow. At p = 8, -128
  // * -1 has magnitude 128, which reads as negative although a positive result is due. Zero is
  // exempt because it has no negative form.
  result.overflow =
      !is_unsigned && (overflow || (!is_zero(result) && positive(result, p) == negate));
  return result;
}

// "/" or "%"; *by_zero is set for a zero divisor, which answers the (made positive) dividend.
num divide(const num& left, const num& right, unsigned p, bool remainder, bool* by_zero) {
  num l = left, r = right;
  bool is_unsigned = l.is_unsigned || r.is_unsigned;
  bool negate = false, left_negative = false;
  if (!is_unsigned) {
    if (!positive(l, p)) {
      negate = !negate;
      left_negative = true;
      l = cpp_number_negate(l, p);
    }
    if (!positive(r, p)) {
      negate = !negate;
      r = cpp_number_negate(r, p);
    }
  }
  u128 divisor = words(r);
  if (divisor == 0) {
    *by_zero = true;
    // The caller learns of the zero divisor through *by_zero and reports it only when the operand
    // is really evaluated, so a usable value is still returned.
    l.is_unsigned = is_unsigned;
    l.overflow = false;
    return l;
  }
  // The zero test above guarantees that this search for the top set bit ends. The divisor must
  // already be trimmed, or `highest` could reach p and the subtraction for `places` would wrap.
  unsigned highest = 127;
  while (((divisor >> highest) & 1) == 0)
    --highest;
  unsigned places = p - highest - 1;
  u128 dividend = words(l);
  u128 quotient = 0;
  divisor <<= places;
  // Binary long division: the divisor starts aligned with bit p - 1 and moves down one place per
  // step. At p = 8, 100 / 7 starts from 7 << 5 = 224, subtracts 56, 28 and 14, and leaves quotient
  // 8 + 4 + 2 = 14 with remainder 2 in `dividend`.
  for (unsigned k = places + 1; k-- > 0;) {
    if (dividend >= divisor) {
      dividend -= divisor;
      quotient |= u128{1} << k;
    }
    divisor >>= 1;
  }
  num result{0, 0, is_unsigned, false};
  if (remainder) {
    set_words(&result, dividend);
    // The remainder takes the sign of the left operand, matching a quotient that truncates toward
    // zero: -7 / 2 is -3 and -7 % 2 is -1.
    if (left_negative)
      result = cpp_number_negate(result, p);
    result.overflow = false;
    result.is_unsigned = is_unsigned;
    return result;
  }
  set_words(&result, quotient);
  if (!is_unsigned) {
    if (negate)
      result = cpp_number_negate(result, p);
    // The sign test catches the most negative value divided by -1. At p = 8 the quotient 128 reads
    // as negative while `negate` is false.
    result.overflow = !is_zero(result) && positive(result, p) == negate;
  }
  result.is_unsigned = is_unsigned;
  return result;
}

// The greater-or-equal test of the ordering comparisons.
bool greater_or_equal(const num& l, const num& r, unsigned p) {
  bool lp = positive(l, p), rp = positive(r, p);
  // Only two signed operands of different sign need this case. With equal signs, two's complement
  // patterns order correctly as unsigned numbers, and if either operand is unsigned the comparison
  // is unsigned, so -1 >= 0u is true.
  if (!l.is_unsigned && !r.is_unsigned && lp != rp)
    return lp;
  return words(l) >= words(r);
}

} // namespace

cpp_number_value cpp_number_negate(cpp_number_value v, unsigned precision) {
  num r = v;
  set_words(&r, ~words(v) + 1);
  trim(&r, precision);
  // A nonzero signed value that equals its own negation is the most negative one, whose positive
  // counterpart does not fit. At p = 8 this is -128.
  r.overflow = !v.is_unsigned && same_words(r, v) && !is_zero(r);
  return r;
}

cpp_number_value cpp_number_shift_right(cpp_number_value v, unsigned precision, uint64_t count) {
  unsigned p = precision;
  // Only negative signed values shift in ones; unsigned values and positive ones shift in zeros.
  bool fill = !v.is_unsigned && !positive(v, p);
  num r = v;
  if (count >= p) {
    r.high = r.low = fill ? all_ones : 0;
  } else {
    u128 w = words(v);
    if (fill)
      w |= above_mask(p);
    // The sign is first spread above bit p so that ones move down into the result. At p = 8, -8 >>
    // 1 turns 0xF8 into 0xFC, which is -4. The bits vacated at the top of the 128 are then set as
    // well, which matters when p + count exceeds 128.
    w >>= count;
    if (fill && count != 0)
      w |= ~(~u128{0} >> count);
    set_words(&r, w);
  }
  trim(&r, p);
  r.overflow = false;
  return r;
}

cpp_number_value cpp_number_sign_extend(cpp_number_value v, unsigned precision) {
  if (v.is_unsigned || positive(v, precision))
    return v;
  num r = v;
  set_words(&r, words(v) | above_mask(precision));
  return r;
}

cpp_number_value cpp_number_binary(cpp_processor* reader, cpp_number_value left,
                                   cpp_number_value right, int op) {
  unsigned p = clamp_precision(reader->options.int_precision);
  num r = left;
  switch (static_cast<tk>(op)) {
  case tk::LSHIFT:
  case tk::RSHIFT: {
    bool to_left = op == kind_byte(tk::LSHIFT);
    // A negative count reverses the direction, so 1 << -2 is evaluated as 1 >> 2. The reversal
    // happens before the count is narrowed to 64 bits.
    if (!right.is_unsigned && !positive(right, p)) {
      to_left = !to_left;
      right = cpp_number_negate(right, p);
    }
    // A count that needs the high word is replaced by the largest 64-bit value. That is still at
    // least p, so both shift functions take their whole-width path instead of using a truncated
    // count.
    uint64_t count = right.high != 0 ? all_ones : right.low;
    r = to_left ? shift_left(reader, left, p, count) : cpp_number_shift_right(left, p, count);
    // A shift has the signedness of its left operand alone; the type of the count does not take
    // part.
    r.is_unsigned = left.is_unsigned;
    return r;
  }
  case tk::PLUS:
  case tk::MINUS: {
    bool plus = op == kind_byte(tk::PLUS);
    set_words(&r, plus ? words(left) + words(right) : words(left) - words(right));
    r.is_unsigned = left.is_unsigned || right.is_unsigned;
    trim(&r, p);
    bool lp = positive(left, p), rp = positive(right, p), resp = positive(r, p);
    // Signed addition can overflow only when both operands have the same sign, subtraction only
    // when the signs differ, and in both cases the result's sign then differs from the left
    // operand's. At p = 8, 100 + 100 gives 200, which reads as -56.
    r.overflow = !r.is_unsigned && (plus ? lp == rp : lp != rp) && resp != lp;
    return r;
  }
  case tk::COMMA: {
    const cpp_option_set& o = reader->options;
    // In pedantic mode C++ complains only about a comma outside parentheses and outside the middle
    // of "?:". Before C99 the complaint is unconditional, and from C99 on it is made only where
    // the operand is evaluated.
    if (o.pedantic_mode &&
        (o.is_cxx ? reader->comma_depth == 0 : (!o.c99 || reader->skip_evaluation == 0)))
      cpp_report_pedwarning(reader, reason_pedantic, "comma operator in operand of #%s",
                            reader->directive_kind == 3 ? "embed" : "if");
    return right;
  }
  default:
    return r;
  }
}

cpp_number_value cpp_number_operate(cpp_processor* reader, cpp_number_value left,
                                    cpp_number_value right, int op, bool* by_zero) {
  unsigned p = clamp_precision(reader->options.int_precision);
  *by_zero = false;
  num r{};
  // The unary codes are switched on as plain integers, since they are the evaluator's own numbers
  // and lie outside the token kinds handled below.
  switch (op) {
  case op_unary_plus:
    r = right;
    r.overflow = false;
    return r;
  case op_unary_minus:
    return cpp_number_negate(right, p);
  default:
    break;
  }
  switch (static_cast<tk>(op)) {
  case tk::COMPL:
    r = right;
    set_words(&r, ~words(right));
    // Complementing sets the bits above p too, so they must be cleared again. The AND, OR and XOR
    // case needs no trim because operands without such bits cannot produce them.
    trim(&r, p);
    r.overflow = false;
    return r;
  case tk::NOT:
    return small_value(is_zero(right) ? 1 : 0);
  case tk::MULT:
    return multiply(left, right, p);
  case tk::DIV:
  case tk::MOD:
    return divide(left, right, p, op == kind_byte(tk::MOD), by_zero);
  case tk::EQ_EQ:
    // Equality looks at the bits and ignores signedness, so -1 equals the largest unsigned value.
    // The comparisons answer a signed 0 or 1 whatever their operands were.
    return small_value(same_words(left, right));
  case tk::NOT_EQ:
    return small_value(!same_words(left, right));
  case tk::GREATER_EQ:
    return small_value(greater_or_equal(left, right, p));
  case tk::LESS:
    return small_value(!greater_or_equal(left, right, p));
  case tk::GREATER:
    return small_value(greater_or_equal(left, right, p) && !same_words(left, right));
  case tk::LESS_EQ:
    return small_value(!greater_or_equal(left, right, p) || same_words(left, right));
  case tk::AND:
  case tk::OR:
  case tk::XOR: {
    u128 a = words(left), b = words(right);
    set_words(&r, op == kind_byte(tk::AND) ? a & b : op == kind_byte(tk::OR) ? a | b : a ^ b);
    r.is_unsigned = left.is_unsigned || right.is_unsigned;
    r.overflow = false;
    return r;
  }
  default:
    return cpp_number_binary(reader, left, right, op);
  }
}

// ---- The evaluator ----

namespace {

// Such an operator is accepted only where an operand is expected; one without this flag is
// accepted only after an operand, apart from the closing cases sorted out by `reduce`.
constexpr uint8_t OPF_NO_LEFT_OPERAND = 1;
// Lowers the arriving operator's priority by one in `reduce`, so an equal operator on the stack is
// applied first. For 8 - 3 - 2 the second "-" counts as 13 against 14, giving 5 - 2. Without it,
// as for "?", equal operators group from the right.
constexpr uint8_t OPF_LEFT_ASSOC = 2;
// Marks the operators for which `reduce` may warn that a negative operand becomes unsigned.
constexpr uint8_t OPF_CHECK_SIGN = 4;

struct operator_row {
  uint8_t priority;
  uint8_t flags;
};

constexpr uint8_t L = OPF_LEFT_ASSOC;
constexpr uint8_t LC = OPF_LEFT_ASSOC | OPF_CHECK_SIGN;
constexpr uint8_t N = OPF_NO_LEFT_OPERAND;

// The table is indexed by token kind, so its rows must follow the order of the `tk` enumerators,
// with the two unary codes last. Higher priority binds tighter. "?", ":" and "," share priority 4
// and rely on special handling in `reduce`.
const operator_row expr_operator_table[op_unary_minus + 1] = {
    {0, 0},   // =
    {16, N},  // !
    {12, LC}, // >
    {12, LC}, // <
    {14, LC}, // +
    {14, LC}, // -
    {15, LC}, // *
    {15, LC}, // /
    {15, LC}, // %
    {9, LC},  // &
    {7, LC},  // |
    {8, LC},  // ^
    {13, L},  // >>
    {13, L},  // <<
    {16, N},  // ~
    {6, L},   // &&
    {5, L},   // ||
    {4, 0},   // ?
    {4, LC},  // :
    {4, L},   // ,
    {1, N},   // (
    {0, 0},   // )
    {0, 0},   // end of the line
    {11, L},  // ==
    {11, L},  // !=
    {12, LC}, // >=
    {12, LC}, // <=
    {16, N},  // unary plus
    {16, N},  // unary minus
};

// Also the operator of the bottom stack entry. Its priority 0 is not above that of any arriving
// operator that reaches the loop in `reduce`, except through the lowered ones, which are higher
// still, so reduction stops there.
constexpr uint32_t op_eof = kind_byte(tk::EOF_TOKEN);

const char* text_of(cpp_processor* reader, const cpp_lexeme* token) {
  return reinterpret_cast<const char*>(token_as_text(reader, token));
}

// The text of an operator entry: unary plus and minus are spelled by their token.
const char* operator_text(cpp_processor* reader, const expr_stack_entry* entry) {
  return text_of(reader, &entry->token);
}

num value_of_number(cpp_processor* reader, const cpp_lexeme* token, location_t location) {
  number_class word = cpp_number_classify(reader, token, nullptr, location);
  if (word & NUMF_USERDEF)
    cpp_report(reader, level_error, "user-defined literal in preprocessor expression");
  // An imaginary, floating or invalid number yields 0 and evaluation goes on, so later tokens on
  // the line are still checked.
  switch (word & NUMF_CATEGORY) {
  case NUMF_INTEGER:
    if (word & NUMF_IMAGINARY) {
      cpp_report_with_line(reader, level_error, location, 0,
                           "imaginary number in preprocessor expression");
      return num{};
    }
    return cpp_number_to_value(reader, token, word);
  case NUMF_FLOATING:
    cpp_report_with_line(reader, level_error, location, 0,
                         "floating constant in preprocessor expression");
    return num{};
  default:
    return num{};
  }
}

num value_of_char(cpp_processor* reader, const cpp_lexeme* token) {
  cpp_string text{token->value.text.length, token->value.text.text};
  unsigned chars = 0;
  int unsigned_char = 0;
  cppchar_t c = interpret_charconst(reader, &text, static_cast<cpp_token_kind>(token->kind), &chars,
                                    &unsigned_char);
  num v{0, static_cast<uint32_t>(c), unsigned_char != 0, false};
  // A negative character constant is widened by its sign to both words, then trimmed to keep the
  // rule that no bits stand above the precision. Unsigned constants keep zeros in the upper bits.
  if (!unsigned_char && (static_cast<uint32_t>(c) & 0x80000000u) != 0) {
    v.low = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(c)));
    v.high = all_ones;
    trim(&v, clamp_precision(reader->options.int_precision));
  }
  return v;
}

// The defined operator, its name token read; answers its value.
num parse_defined(cpp_processor* reader) {
  const cpp_option_set& o = reader->options;
  if (reader->directive_kind == 3)
    cpp_report(reader, level_error, "%<defined%> in %<#embed%> parameter");
  // Blocks macro expansion while the operand is read; otherwise the name under test would be
  // replaced by its own definition. Each path below runs on to the matching decrement, so no early
  // return may be added between them.
  reader->expansion_blocked++;
  cpp_macro_context* context = reader->current_context;
  const cpp_lexeme* token = get_expanded_token(reader);
  while (token->kind == kind_byte(tk::PADDING))
    token = get_expanded_token(reader);
  bool paren = token->kind == kind_byte(tk::OPEN_PAREN);
  if (paren) {
    token = get_expanded_token(reader);
    while (token->kind == kind_byte(tk::PADDING))
      token = get_expanded_token(reader);
  }
  cpp_ident_node* node = nullptr;
  location_t name_location = token->location;
  if (token->kind == kind_byte(tk::NAME)) {
    node = token->value.identifier.node;
    if (paren) {
      const cpp_lexeme* close = get_expanded_token(reader);
      while (close->kind == kind_byte(tk::PADDING))
        close = get_expanded_token(reader);
      // With `node` cleared the operator evaluates to 0. An end-of-line token is put back so that
      // the evaluator's loop reads it and finishes there instead of running past the directive.
      if (close->kind != kind_byte(tk::CLOSE_PAREN)) {
        cpp_report(reader, level_error, "missing %<)%> after %<defined%>");
        node = nullptr;
        if (close->kind == kind_byte(tk::EOF_TOKEN))
          _cpp_backup_tokens(reader, 1);
      }
    }
  } else {
    cpp_report(reader, level_error, "operator %<defined%> requires an identifier");
    if (token->flags & OPERATOR_NAME) {
      cpp_report(reader, level_error, "(%qs is an alternative token for %qs in C++)",
                 text_of(reader, token), token_spelling_table[token->kind].spelling);
    }
    if (token->kind == kind_byte(tk::EOF_TOKEN))
      _cpp_backup_tokens(reader, 1);
  }
  num value{};
  if (node != nullptr) {
    // The warning applies when `defined` itself came out of a macro, so the starting context is
    // not the base one, or when reading the operand changed the context.
    if ((reader->current_context != context || context != &reader->base_context) &&
        o.warn_defined_in_macros)
      cpp_report_pedwarning(reader, reason_expansion_to_defined,
                            "this use of %<defined%> may not be portable");
    bool defined = (node->ident_type == IDT_USER_MACRO || node->ident_type == IDT_BUILTIN_MACRO) &&
                   !(node->ident_flags & IDF_CONDITIONAL);
    // The first use of a name is announced, and a refusal from that call makes the name count as
    // undefined.
    if (!(node->ident_flags & IDF_USED) && !_cpp_notify_macro_use(reader, node, name_location))
      defined = false;
    if (node->ident_type == IDT_USER_MACRO && node->ident_value.macro != nullptr)
      static_cast<cpp_macro_def*>(node->ident_value.macro)->used = 1;
    // Remembers the last name tested. `cpp_eval_expression` keeps it only when the whole
    // expression is a negated `defined`.
    reader->guard_from_expression = node;
    value.low = defined ? 1 : 0;
  }
  reader->expansion_blocked--;
  return value;
}

num value_of_operand(cpp_processor* reader, const cpp_lexeme* token, location_t location) {
  const cpp_option_set& o = reader->options;
  uint8_t kind = token->kind;
  if (kind == kind_byte(tk::NUMBER))
    return value_of_number(reader, token, location);
  if (kind >= kind_byte(tk::CHAR) && kind <= kind_byte(tk::UTF8CHAR))
    return value_of_char(reader, token);
  if (kind == kind_byte(tk::HASH)) {
    bool reported = false;
    if (!reader->skipping_group)
      reported = cpp_report_pedwarning_with_line(reader, reason_pedantic, location, 0,
                                                 "assertions are a KOB extension");
    // The deprecation warning is a fallback, given only if the pedantic one was not issued, so one
    // assertion does not draw both.
    if (!reported && o.warn_deprecated_features)
      cpp_report_warning_with_line(reader, reason_deprecated, location, 0,
                                   "assertions are a deprecated extension");
    // Starts at 0 because the error result of the call is not consulted: an assertion that could
    // not be read counts as false.
    int value = 0;
    cpp_test_assertion(reader, &value);
    return small_value(static_cast<uint64_t>(value));
  }
  // Only NAME tokens get this far, because callers admit just the kinds in `is_operand_kind` and
  // the others returned above. The identifier member may not be read for another kind.
  cpp_ident_node* node = token->value.identifier.node;
  if (node == reader->defined_node)
    return parse_defined(reader);
  if (o.true_false_keywords && node == reader->true_node)
    return small_value(1);
  if (o.true_false_keywords && node == reader->false_node)
    return small_value(0);
  // An identifier left after expansion evaluates to 0. In an operand that is skipped, such as the
  // right side of 0 && X, no warning is given.
  if (o.warn_undefined_identifiers && reader->skip_evaluation == 0)
    cpp_report_warning_with_line(reader, reason_undef, location, 0,
                                 "%qs is not defined, evaluates to %<0%>",
                                 reinterpret_cast<const char*>(node->entry.spelling));
  return num{};
}

// This list must agree with the cases of `value_of_operand`, which treats whatever it does not
// test for as a name.
bool is_operand_kind(uint8_t kind) {
  return kind == kind_byte(tk::NUMBER) || kind == kind_byte(tk::NAME) ||
         kind == kind_byte(tk::HASH) ||
         (kind >= kind_byte(tk::CHAR) && kind <= kind_byte(tk::UTF8CHAR));
}

bool is_unary(uint32_t op) {
  return op == kind_byte(tk::NOT) || op == kind_byte(tk::COMPL) || op == op_unary_plus ||
         op == op_unary_minus;
}

void check_sign_change(cpp_processor* reader, const expr_stack_entry* top, unsigned p) {
  // An entry holds the operand after its operator, so the left operand of `top` lies in the entry
  // below. The check must run before the reduction overwrites it. For -1 < 1u the left operand is
  // reported.
  const num& left = top[-1].value;
  const num& right = top->value;
  if (left.is_unsigned == right.is_unsigned)
    return;
  if (right.is_unsigned && !positive(left, p))
    cpp_report_with_line(reader, level_warning, top[-1].location, 0,
                         "the left operand of %qs changes sign when promoted",
                         operator_text(reader, top));
  else if (left.is_unsigned && !positive(right, p))
    cpp_report_with_line(reader, level_warning, top->location, 0,
                         "the right operand of %qs changes sign when promoted",
                         operator_text(reader, top));
}

// Reduces the stack before operator `op`; false after reporting an error.
bool reduce(cpp_processor* reader, expr_stack_entry** top_ref, uint32_t op) {
  // Works on a local copy of the top; *top_ref is updated only on success, and the evaluator gives
  // up after a false answer.
  expr_stack_entry* top = *top_ref;
  unsigned p = clamp_precision(reader->options.int_precision);
  if (top->op < 1 || top->op > op_unary_minus) {
    cpp_report(reader, level_internal, "impossible operator '%u'", top->op);
    return false;
  }
  int priority = expr_operator_table[op].priority;
  if (expr_operator_table[op].flags & OPF_LEFT_ASSOC)
    --priority;
  // Applies stacked operators that bind tighter than the arriving one. With 2 * 3 + 1, "+" counts
  // as 13, below 15 for "*", so the product is formed before "+" is pushed.
  while (priority < expr_operator_table[top->op].priority) {
    uint32_t top_op = top->op;
    if (reader->options.warn_sign_change && (expr_operator_table[top_op].flags & OPF_CHECK_SIGN))
      check_sign_change(reader, top, p);
    if (top_op == kind_byte(tk::OR_OR) || top_op == kind_byte(tk::AND_AND)) {
      --top;
      bool left = !is_zero(top->value), right = !is_zero(top[1].value);
      bool or_or = top_op == kind_byte(tk::OR_OR);
      // Takes back the increment made when this operator was pushed. The condition must mirror the
      // one in `cpp_eval_expression`, or the counter drifts and later diagnostics are wrongly
      // hidden or shown.
      if (or_or ? left : !left)
        reader->skip_evaluation--;
      top->value = small_value(or_or ? (left || right) : (left && right));
      top->location = top[1].location;
      continue;
    }
    if (top_op == kind_byte(tk::OPEN_PAREN)) {
      // Only priority-0 operators can reach an open parenthesis here, so anything but ")" means
      // that the line ended first.
      if (op != kind_byte(tk::CLOSE_PAREN)) {
        cpp_report_with_line(reader, level_error, top->location, 0, "missing %<)%> in expression");
        return false;
      }
      // The parenthesized value becomes the operand of whatever stood before the "(", and the
      // parenthesis entry disappears.
      --top;
      top->value = top[1].value;
      top->location = top[1].location;
      *top_ref = top;
      return true;
    }
    if (top_op == kind_byte(tk::COLON)) {
      // A conditional spans three entries: the condition lies below "?", the middle operand in the
      // "?" entry and the last one in the ":" entry. The result replaces the condition.
      top -= 2;
      const expr_stack_entry& middle = top[1];
      const expr_stack_entry& last = top[2];
      bool either_unsigned = middle.value.is_unsigned || last.value.is_unsigned;
      if (!is_zero(top->value)) {
        // A nonzero condition raised the counter at ":" to skip the last operand, and that is
        // undone here. With a zero condition the counter was already lowered at ":".
        reader->skip_evaluation--;
        top->value = middle.value;
        top->location = middle.location;
      } else {
        top->value = last.value;
        top->location = last.location;
      }
      // The result is unsigned if either branch is, even the one not chosen, so 1 ? -1 : 0u is a
      // large positive number.
      top->value.is_unsigned = either_unsigned;
      continue;
    }
    if (top_op == kind_byte(tk::QUERY)) {
      // "?" stays on the stack to wait for its ":". A "," may also stop here, as in 1 ? 2, 3 : 4,
      // where the comma is pushed above the "?".
      if (op == kind_byte(tk::COLON) || op == kind_byte(tk::COMMA)) {
        *top_ref = top;
        return true;
      }
      cpp_report(reader, level_error, "%<?%> without following %<:%>");
      return false;
    }
    bool by_zero = false;
    if (is_unary(top_op)) {
      if (top_op == op_unary_plus && reader->options.warn_traditional &&
          reader->skip_evaluation == 0)
        cpp_report_warning(reader, reason_traditional,
                           "traditional C rejects the unary plus operator");
      // A unary operator's operand is in its own entry, and the entry below has no value yet
      // because an operand was still expected there. The result fills that slot.
      top[-1].value =
          cpp_number_operate(reader, num{}, top->value, static_cast<int>(top_op), &by_zero);
    } else {
      top[-1].value =
          cpp_number_operate(reader, top[-1].value, top->value, static_cast<int>(top_op), &by_zero);
    }
    top[-1].location = top->location;
    if (by_zero && reader->skip_evaluation == 0)
      cpp_report_with_line(reader, level_error, top->location, 0, "division by zero in #%s",
                           reader->directive_kind == 3 ? "embed" : "if");
    --top;
    // After the step down, `top` is the entry that received the result. Overflow in a skipped
    // operand is ignored, so 0 && (expression that overflows) stays quiet.
    if (top->value.overflow && reader->skip_evaluation == 0)
      cpp_report(reader, level_pedwarn, "integer overflow in preprocessor expression");
  }
  *top_ref = top;
  // A ")" that found its "(" returned from inside the loop, so arriving here means there was none.
  if (op == kind_byte(tk::CLOSE_PAREN)) {
    cpp_report(reader, level_error, "missing %<(%> in expression");
    return false;
  }
  return true;
}

// The value of an #embed parameter's operand.
uint64_t embed_operand_value(cpp_processor* reader, const expr_stack_entry* entry) {
  unsigned p = clamp_precision(reader->options.int_precision);
  const num& v = entry->value;
  if (is_zero(v))
    return 0;
  // The sign is tested before the high word, since with a precision above 64 a negative value has
  // high bits set and would otherwise be called too large. Both errors answer 1 so that the caller
  // still gets a nonzero operand.
  if (!v.is_unsigned && !positive(v, p)) {
    cpp_report_with_line(reader, level_error, entry->location, 0,
                         "negative embed parameter operand");
    return 1;
  }
  if (v.high != 0) {
    cpp_report_with_line(reader, level_error, entry->location, 0,
                         "too large embed parameter operand");
    return 1;
  }
  return v.low;
}

} // namespace

expr_stack_entry* cpp_grow_expression_stack(cpp_processor* reader) {
  // The size is taken before reallocation, because the old pointers are invalid afterwards.
  size_t old_capacity = static_cast<size_t>(reader->op_stack_end - reader->op_stack);
  // The constant lets growth start from an empty stack: 0, 20, 60, 140 entries.
  size_t capacity = old_capacity * 2 + 20;
  auto* stack = static_cast<expr_stack_entry*>(
      realloc_or_exit(reader->op_stack, capacity * sizeof(expr_stack_entry)));
  reader->op_stack = stack;
  reader->op_stack_end = stack + capacity;
  // The slot at the old end, which is where the caller's incremented top pointed. Other pointers
  // into the stack must not be used after this call.
  return stack + old_capacity;
}

// Each stack entry pairs an operator with the operand after it. For 1 + 2 * 3 the bottom entry
// holds 1, "+" holds 2 and "*" holds 3, since "*" does not reduce "+". The end of the line then
// folds 6 into the "+" entry and 7 into the bottom one. An arriving operator first goes through
// `reduce`, then is pushed.
uint64_t cpp_eval_expression(cpp_processor* reader, const char* directive_name,
                             const cpp_lexeme* opening) {
  reader->skip_evaluation = 0;
  reader->comma_depth = 0;
  reader->guard_from_expression = nullptr;
  expr_stack_entry* top = reader->op_stack;
  // The stack must already have room for one entry, as the bottom one is written without a growth
  // check.
  std::memset(top, 0, sizeof *top);
  top->op = op_eof;
  // True where an operand must come next. It tells unary from binary "+" and "-" and catches two
  // operands or two binary operators in a row.
  bool want_value = true;
  bool leading_not = false;
  unsigned count = 0;
  bool embed = reader->directive_kind == 3;

  auto push = [&](uint32_t op, const cpp_lexeme* token, location_t location) {
    ++top;
    if (top == reader->op_stack_end)
      top = cpp_grow_expression_stack(reader);
    top->op = op;
    top->token = *token;
    top->location = location;
    top->value = num{};
  };
  // The caller has already read the opening parenthesis, so it is pushed by hand; its matching ")"
  // then ends the evaluation.
  if (embed)
    push(kind_byte(tk::OPEN_PAREN), opening, opening->location);

  for (;;) {
    location_t location = 0;
    const cpp_lexeme* token = get_expanded_token_at(reader, &location);
    if (token->kind == kind_byte(tk::PADDING))
      continue;
    // Padding is not counted, and neither are the tokens that `parse_defined` reads itself. The
    // include guard test after the loop depends on this.
    if (++count == 1)
      reader->op_stack->location = location;
    uint8_t kind = token->kind;
    if (is_operand_kind(kind)) {
      if (!want_value) {
        cpp_report_with_line(reader, level_error, location, 0,
                             "missing binary operator before token %qs", text_of(reader, token));
        return 0;
      }
      num value = value_of_operand(reader, token, location);
      // The operand is stored with the operator before it, or in the bottom entry when it is the
      // first.
      top->value = value;
      want_value = false;
      continue;
    }
    uint32_t op = kind;
    if (kind == kind_byte(tk::NOT)) {
      if (count == 1)
        leading_not = true;
    } else if (kind == kind_byte(tk::PLUS) && want_value) {
      op = op_unary_plus;
    } else if (kind == kind_byte(tk::MINUS) && want_value) {
      op = op_unary_minus;
    } else if (kind == kind_byte(tk::OPEN_PAREN)) {
      reader->comma_depth++;
    } else if (kind < 1 || kind > kind_byte(tk::LESS_EQ)) {
      cpp_report_with_line(reader, level_error, location, 0,
                           "token %qs is not valid in preprocessor expressions",
                           text_of(reader, token));
      return 0;
    }

    if (expr_operator_table[op].flags & OPF_NO_LEFT_OPERAND) {
      if (!want_value) {
        cpp_report_with_line(reader, level_error, location, 0,
                             "missing binary operator before token %qs", text_of(reader, token));
        return 0;
      }
    } else if (want_value) {
      if (op == kind_byte(tk::CLOSE_PAREN) && top->op == kind_byte(tk::OPEN_PAREN)) {
        cpp_report_with_line(reader, level_error, location, 0,
                             "missing expression between %<(%> and %<)%>");
        return 0;
      }
      if (op == op_eof && top == reader->op_stack) {
        cpp_report_with_line(reader, level_error, location, 0, "%s with no expression",
                             directive_name);
        return 0;
      }
      // What passes these tests without an operand is ")" at the bottom of the stack or the end of
      // the line after "(". `reduce` reports those as a missing parenthesis.
      if (top->op != op_eof && top->op != kind_byte(tk::OPEN_PAREN)) {
        cpp_report_with_line(reader, level_error, location, 0, "operator %qs has no right operand",
                             operator_text(reader, top));
        return 0;
      }
      if (op != kind_byte(tk::CLOSE_PAREN) && op != op_eof) {
        cpp_report_with_line(reader, level_error, location, 0, "operator %qs has no left operand",
                             text_of(reader, token));
        return 0;
      }
    }

    // An open parenthesis begins an operand, so nothing before it may be reduced yet.
    if (op == kind_byte(tk::OPEN_PAREN)) {
      if (top->op < 1 || top->op > op_unary_minus) {
        cpp_report(reader, level_internal, "impossible operator '%u'", top->op);
        return 0;
      }
    } else if (!reduce(reader, &top, op)) {
      return 0;
    }

    if (op == op_eof)
      break;
    if (op == kind_byte(tk::CLOSE_PAREN)) {
      // Back at the bottom entry, the ")" has closed the parameter's own parenthesis and the value
      // lies there. `want_value` stays false after a ")", since the group now serves as an
      // operand.
      if (embed && top == reader->op_stack)
        return embed_operand_value(reader, top);
      reader->comma_depth--;
      continue;
    }
    if (op == kind_byte(tk::OR_OR)) {
      // The left operand decides the result here, so the right one is still parsed but its
      // warnings and errors of evaluation are suppressed until `reduce` lowers the counter.
      if (!is_zero(top->value))
        reader->skip_evaluation++;
    } else if (op == kind_byte(tk::AND_AND)) {
      if (is_zero(top->value))
        reader->skip_evaluation++;
    } else if (op == kind_byte(tk::QUERY)) {
      reader->comma_depth++;
      if (is_zero(top->value))
        reader->skip_evaluation++;
    } else if (op == kind_byte(tk::COLON)) {
      // `reduce` stops at a pending "?" when ":" arrives, so any other operator on top means that
      // there was none.
      if (top->op != kind_byte(tk::QUERY)) {
        cpp_report_with_line(reader, level_error, location, 0, " %<:%> without preceding %<?%>");
        return 0;
      }
      reader->comma_depth--;
      // The condition is in the entry below "?". If it is nonzero the last operand is skipped from
      // here on; if it is zero the skipping begun at "?" ends.
      if (!is_zero(top[-1].value))
        reader->skip_evaluation++;
      else
        reader->skip_evaluation--;
    }
    push(op, token, location);
    want_value = true;
  }

  // Keeps the name only for !defined X or !defined(X), which count as three tokens: "!", `defined`
  // with its operand, and the end of the line. Anything longer, such as !defined X && Y, clears
  // it.
  if (reader->guard_from_expression != nullptr && !(leading_not && count == 3))
    reader->guard_from_expression = nullptr;
  if (top != reader->op_stack) {
    cpp_report_with_line(reader, level_internal, top->location, 0, "unbalanced stack in %s",
                         directive_name);
    return 0;
  }
  return is_zero(reader->op_stack->value) ? 0 : 1;
}
