// Compilation of a pattern into the matcher's byte code, the start map that lets a search
// skip hopeless positions, the error texts, and the compile halves of the POSIX, older and
// one-pattern interfaces.
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "libutil/check.h"
#include "libutil/regex/program.h"
#include "libutil/regex/regex.h"

namespace regex {

// Indexed by byte value. The start map reads it for op_word_char and op_not_word_char, so it must
// be filled before a program is analysed; compile_into sees to that.
bool word_char_table[256];

// Fills the table on the first call and returns at once afterwards. std::isalnum answers for the
// locale current at that first call, and the result stays for the life of the process, unlike
// class_bitmap, which follows a change of locale.
void fill_word_char_table() {
  static bool filled = false;
  if (filled)
    return;
  for (int c = 0; c < 256; ++c)
    word_char_table[c] = std::isalnum(c) || c == '_';
  filled = true;
}

namespace {

// Syntax bits for regex_compile_pattern and regex_compile_single, copied into the pattern at each
// compile. regex_compile ignores it and chooses its syntax from its flags.
uint64_t global_syntax = 0;

// Indexed by the numeric error code, so the order must follow regex_error exactly. The last entry
// belongs to REG_ERPAREN, the upper limit that regex_error_text checks.
const char* const error_texts[] = {
    "Success",
    "No match",
    "Invalid regular expression",
    "Invalid collation character",
    "Invalid character class name",
    "Trailing backslash",
    "Invalid back reference",
    "Unmatched [ or [^",
    "Unmatched ( or \\(",
    "Unmatched \\{",
    "Invalid content of \\{\\}",
    "Invalid range end",
    "Memory exhausted",
    "Invalid preceding regular expression",
    "Premature end of regular expression",
    "Regular expression too big",
    "Unmatched ) or \\)",
};

// Thrown inside the compiler only; the entry points turn it into an error code.
struct compile_failure {
  regex_error code;
};

// Largest bound an interval may name, and the value taken for a missing upper bound as in "a{2,}".
// Counts are stored in 16-bit fields.
constexpr int max_repetitions = 32767;

// One-pass compiler: each token appends its code directly, with no syntax tree in between.
// Operators that act on earlier text, such as "*", "{" and "|", open a gap in front of code
// already written. Positions are therefore kept as offsets into the program, never as pointers,
// because reserve may move the buffer.
class compiler {
public:
  // Syntax bits and fold table are copied out of the pattern here, so both must be set before the
  // compiler is built.
  compiler(regex_pattern& pattern, const unsigned char* text, size_t length)
      : pat_(pattern), p_(text), start_(text), end_(text + length), syntax_(pattern.syntax_bits),
        fold_(pattern.fold_table) {}

  void run() {
    while (p_ != end_)
      token();
    // The last alternative has no bar after it to patch the jump left by the one before, so that
    // jump is aimed at the end of the program here.
    if (pending_jump_ >= 0)
      store_jump(pending_jump_, op_jump_alternative_end, size());
    if (!groups_.empty())
      throw compile_failure{REG_EPAREN};
    if (syntax_ & syn_first_match)
      emit(op_succeed);
  }

private:
  // State of the enclosing level, saved by open_group and put back by close_group. code_start is
  // where the group's own code begins, its op_group_start included, and becomes the operand for a
  // repetition after the closer.
  struct group_entry {
    int64_t alt_start, pending_jump, last_operand;
    uint64_t number;
    int64_t code_start;
  };

  regex_pattern& pat_;
  const unsigned char* p_;
  const unsigned char* const start_;
  const unsigned char* const end_;
  const uint64_t syntax_;
  const unsigned char* const fold_;
  // Offset where the current alternative begins; alternation inserts its op_push_alternative
  // there.
  int64_t alt_start_ = 0;
  // Offset of the three zero bytes reserved behind the previous alternative at this nesting level,
  // or -1. They become a jump once the end of the next alternative is known.
  int64_t pending_jump_ = -1;
  // Offset of the code that a following repetition or interval applies to, or -1 when nothing
  // precedes it, as at the start of a pattern, group or alternative.
  int64_t last_operand_ = -1;
  // Offset of the op_literal that the next character may still join, or -1.
  int64_t pending_literal_ = -1;
  std::vector<group_entry> groups_;
  // True while group 1 to 9 is open. Such a group has no finished text to refer to, so backref
  // takes its digit as a plain character.
  bool open_backref_group_[10] = {};
  bool after_opener_ = true; // at the pattern start, or right after a group opener or bar

  bool has(uint64_t bit) const { return (syntax_ & bit) != 0; }
  unsigned char tr(unsigned char c) const { return fold_ ? fold_[c] : c; }
  int64_t size() const { return int64_t(pat_.program_size); }
  unsigned char* code() { return pat_.program; }

  // --- program space ---

  void reserve(uint64_t n) {
    // Capacity doubles from 32 and is clamped to max_program_size; REG_ESIZE is raised once the
    // cap is reached and the bytes still do not fit. If realloc fails, the old block stays with
    // the pattern, to be freed or reused later.
    while (pat_.program_size + n > pat_.program_capacity) {
      if (pat_.program_capacity >= max_program_size)
        throw compile_failure{REG_ESIZE};
      uint64_t capacity = pat_.program_capacity ? pat_.program_capacity * 2 : 32;
      if (capacity > max_program_size)
        capacity = max_program_size;
      void* grown = std::realloc(pat_.program, capacity);
      if (!grown)
        throw compile_failure{REG_ESPACE};
      pat_.program = static_cast<unsigned char*>(grown);
      pat_.program_capacity = capacity;
    }
  }

  void emit(unsigned char byte) {
    reserve(1);
    pat_.program[pat_.program_size++] = byte;
  }

  void emit_zeros(uint64_t n) {
    reserve(n);
    std::memset(pat_.program + pat_.program_size, 0, n);
    pat_.program_size += n;
  }

  // Jump distances are relative, so jumps lying wholly inside the shifted tail stay right. A jump
  // from earlier code that lands exactly on the insertion point now reaches the inserted
  // instruction, which is what repetitions and alternations need. Offsets held in fields are not
  // adjusted; callers insert at or after pending_jump_, so that one stays valid.
  void insert_zeros(int64_t at, uint64_t n) {
    reserve(n);
    std::memmove(pat_.program + at + n, pat_.program + at, pat_.program_size - at);
    std::memset(pat_.program + at, 0, n);
    pat_.program_size += n;
  }

  // A distance that does not fit the 16-bit field would send the matcher somewhere else
  // entirely, so such a program is refused as too big.
  static uint16_t distance(int64_t from_field_end, int64_t target) {
    int64_t d = target - from_field_end;
    if (d < INT16_MIN || d > INT16_MAX)
      throw compile_failure{REG_ESIZE};
    return uint16_t(int16_t(d));
  }

  // Three bytes: the opcode, then a distance counted from the end of the distance field. A jump at
  // 0 to target 6 thus stores 3.
  void store_jump(int64_t at, opcode op, int64_t target) {
    code()[at] = op;
    write_16(code() + at + 1, distance(at + 3, target));
  }

  // Five bytes: opcode, distance, count. The distance still counts from at + 3, the end of its own
  // field, not from the end of the instruction.
  void store_jump_count(int64_t at, opcode op, int64_t target, int count) {
    code()[at] = op;
    write_16(code() + at + 1, distance(at + 3, target));
    write_16(code() + at + 3, uint16_t(count));
  }

  // --- tokens ---

  void token() {
    // Read and cleared before the token is handled, so the flag describes just the token directly
    // before this one. open_group and alternation set it again.
    bool after_opener = after_opener_;
    after_opener_ = false;
    unsigned char c = *p_++;
    switch (c) {
    // Anchors leave last_operand_ alone: they are not operands themselves, and a repetition after
    // one still applies to the operand before it.
    case '^':
      if (p_ - 1 == start_ || after_opener || has(syn_anchors_anywhere))
        return emit(op_line_start);
      return literal(c);
    case '$':
      // The test for the end must come first, because before_closer_or_bar reads the character at
      // p_ without checking.
      if (p_ == end_ || has(syn_anchors_anywhere) || before_closer_or_bar())
        return emit(op_line_end);
      return literal(c);
    case '+':
    case '?':
      if (has(syn_backslash_plus_question) || has(syn_limited_ops))
        return literal(c);
      return repetition(c);
    case '*':
      return repetition(c);
    case '.':
      last_operand_ = size();
      pending_literal_ = -1;
      return emit(op_any);
    case '[':
      return bracket();
    case '(':
      if (has(syn_plain_parens))
        return open_group();
      return literal(c);
    case ')':
      if (has(syn_plain_parens))
        return close_group(c);
      return literal(c);
    case '\n':
      if (has(syn_newline_is_alternation) && !has(syn_limited_ops))
        return alternation();
      return literal(c);
    case '|':
      if (has(syn_plain_bar) && !has(syn_limited_ops))
        return alternation();
      return literal(c);
    case '{':
      if (has(syn_intervals) && has(syn_plain_braces))
        return interval();
      return literal(c);
    case '\\':
      return escape();
    default:
      return literal(c);
    }
  }

  void escape() {
    // Cases whose syntax bit does not make the escaped character special break out of the switch
    // and reach literal, so "\(" means a plain "(" where unescaped parentheses group.
    if (p_ == end_)
      throw compile_failure{REG_EESCAPE};
    // The escaped character is looked at untranslated: with case folding "\W" must not
    // turn into "\w".
    unsigned char c = *p_++;
    switch (c) {
    case '(':
      if (!has(syn_plain_parens))
        return open_group();
      break;
    case ')':
      if (!has(syn_plain_parens))
        return close_group(c);
      break;
    case '|':
      if (!has(syn_plain_bar) && !has(syn_limited_ops))
        return alternation();
      break;
    case '{':
      if (has(syn_intervals) && !has(syn_plain_braces))
        return interval();
      break;
    case '+':
    case '?':
      if (has(syn_backslash_plus_question) && !has(syn_limited_ops))
        return repetition(c);
      break;
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      if (!has(syn_no_backrefs))
        return backref(c);
      break;
    case 'w':
    case 'W':
      if (!has(syn_no_extra_ops)) {
        // Word characters consume input, so they are operands and can be repeated. The positions
        // in the next group of cases consume nothing and leave last_operand_ unchanged.
        last_operand_ = size();
        pending_literal_ = -1;
        return emit(c == 'w' ? op_word_char : op_not_word_char);
      }
      break;
    case '<':
    case '>':
    case 'b':
    case 'B':
    case '`':
    case '\'':
      if (!has(syn_no_extra_ops)) {
        switch (c) {
        case '<':
          return emit(op_word_start);
        case '>':
          return emit(op_word_end);
        case 'b':
          return emit(op_word_boundary);
        case 'B':
          return emit(op_not_word_boundary);
        case '`':
          return emit(op_subject_start);
        default:
          return emit(op_subject_end);
        }
      }
      break;
    default:
      break;
    }
    literal(c);
  }

  // Tells "$" whether it ends a group or an alternative, with closer and bar spelled as the syntax
  // demands. p_ must not be at the end. Whether a group is actually open is not considered.
  bool before_closer_or_bar() const {
    const unsigned char* q = p_;
    if (has(syn_plain_parens) ? *q == ')' : (*q == '\\' && q + 1 < end_ && q[1] == ')'))
      return true;
    return has(syn_plain_bar) ? *q == '|' : (*q == '\\' && q + 1 < end_ && q[1] == '|');
  }

  // Whether the pattern character at p_ starts a repetition of what precedes it.
  bool repetition_follows() const {
    // literal asks this because a repetition binds to a single character, not to the run before
    // it. A true answer merely starts a separate op_literal, so answering true for "^" as well
    // costs two bytes and changes no match.
    if (p_ == end_)
      return false;
    const unsigned char* q = p_;
    if (*q == '*' || *q == '^')
      return true;
    if (has(syn_backslash_plus_question)) {
      if (*q == '\\' && q + 1 < end_ && (q[1] == '+' || q[1] == '?'))
        return true;
    } else if (*q == '+' || *q == '?') {
      return true;
    }
    if (has(syn_intervals)) {
      if (has(syn_plain_braces) ? *q == '{' : (*q == '\\' && q + 1 < end_ && q[1] == '{'))
        return true;
    }
    return false;
  }

  // Appends to the current run or starts a new one. For "abc*", "a" and "b" share one instruction
  // of length 2, while "c" sees the star ahead and gets its own, leaving last_operand_ at offset 4
  // so that the star repeats "c" alone.
  void literal(unsigned char raw) {
    unsigned char c = tr(raw);
    // The size comparison proves that the run is still the last thing in the program: an anchor
    // emitted since then leaves pending_literal_ set, and without this test the character would
    // land behind the anchor but be counted in the run. The length is one byte, hence the limit of
    // 255.
    bool extend = pending_literal_ >= 0 &&
                  pending_literal_ + 2 + code()[pending_literal_ + 1] == size() &&
                  code()[pending_literal_ + 1] < 255 && !repetition_follows();
    if (!extend) {
      last_operand_ = size();
      pending_literal_ = size();
      emit(op_literal);
      emit(0);
    }
    emit(c);
    code()[pending_literal_ + 1]++;
  }

  void repetition(unsigned char c) {
    // With nothing to repeat, the syntax decides: an error, a plain character, or, with
    // syn_ops_anywhere, operators that are read and dropped further down.
    if (last_operand_ < 0) {
      if (has(syn_ops_invalid_at_start))
        throw compile_failure{REG_BADRPT};
      if (!has(syn_ops_anywhere))
        return literal(c);
    }
    // A row of operators folds into one. "*" permits both zero and many, "+" just many, "?" just
    // zero, and the permissions add up, so "a+?" compiles exactly like "a*".
    bool zero_ok = false, many_ok = false;
    for (;;) {
      zero_ok |= c != '+';
      many_ok |= c != '?';
      if (p_ == end_)
        break;
      bool plus_question_plain = !has(syn_backslash_plus_question) && !has(syn_limited_ops);
      if (*p_ == '*' || (plus_question_plain && (*p_ == '+' || *p_ == '?'))) {
        c = *p_++;
      } else if (has(syn_backslash_plus_question) && !has(syn_limited_ops) && *p_ == '\\') {
        if (p_ + 1 == end_)
          throw compile_failure{REG_EESCAPE};
        // An escape that is not a repetition is left unread for the next token.
        if (p_[1] != '+' && p_[1] != '?')
          break;
        c = p_[1];
        p_ += 2;
      } else {
        break;
      }
    }
    if (last_operand_ < 0)
      return; // operators with nothing before them are read and ignored
    // The run's offset is about to go stale, and later characters must not slip into the repeated
    // code. last_operand_ stays at x, so an interval after the operator wraps the whole loop.
    pending_literal_ = -1;

    const int64_t x = last_operand_;
    const int64_t end = size();
    // ".*" directly before a newline: the loop cannot run past the newline anyway, so one
    // failure point that keeps the position does the work of one per character.
    bool dot_case = many_ok && zero_ok && !has(syn_dot_matches_newline) && p_ != end_ &&
                    *p_ == '\n' && x == end - 1 && code()[x] == op_any;
    // For "abc*", "c" occupies 4 to 7. Three bytes go in at 4, giving a push at 4 with exit 13,
    // the body at 7 and a jump at 10 back to 4. For "abc+" six bytes go in: a jump at 4 to the
    // body at 10 skips the push at 7 the first time, so one pass is required; the jump at 13
    // returns to 7 and the exit is 16.
    int64_t pre = zero_ok ? 3 : 6;
    insert_zeros(x, pre);
    int64_t push_at = x + pre - 3;
    int64_t body = x + pre;
    int64_t exit = end + pre + (many_ok ? 3 : 0);
    if (many_ok)
      emit_zeros(3);
    if (!zero_ok)
      store_jump(x, op_dummy_alternative_jump, x + 6);
    // In the dot case the closing jump returns to the body rather than to the push, so the failure
    // point is pushed once for the whole loop.
    store_jump(push_at, dot_case ? op_push_alternative_keep_position : op_push_alternative, exit);
    if (many_ok)
      store_jump(end + pre, dot_case ? op_jump : op_loop_jump, dot_case ? body : push_at);
  }

  void open_group() {
    // Groups are numbered in the order their openers appear. re_nsub also serves as the running
    // counter and as the limit for back references.
    pat_.re_nsub++;
    uint64_t number = pat_.re_nsub;
    // Saved before the group start is emitted, so that code_start includes it and a repetition
    // after the closer covers the group markers too.
    groups_.push_back({alt_start_, pending_jump_, last_operand_, number, size()});
    if (number <= 9)
      open_backref_group_[number] = true;
    // Group numbers take one byte. Higher groups get no marker instructions but still nest,
    // alternate and repeat.
    if (number <= 255) {
      emit(op_group_start);
      emit(uint8_t(number));
      // Placeholder for the number of groups inside this one, unknown until close_group fills it
      // in.
      emit(0);
    }
    // Taken after the marker, so a bar inside the group inserts its push behind op_group_start and
    // not in front of it.
    alt_start_ = size();
    pending_jump_ = -1;
    last_operand_ = -1;
    pending_literal_ = -1;
    after_opener_ = true;
  }

  // Without an open group the closer is either a plain character or an error, as the syntax says.
  // Otherwise it finishes the last alternative, restores the outer level and makes the whole group
  // the current operand.
  void close_group(unsigned char c) {
    if (groups_.empty()) {
      if (has(syn_unmatched_close_literal))
        return literal(c);
      throw compile_failure{REG_ERPAREN};
    }
    // Must run before the outer level is restored, since pending_jump_ still belongs to this
    // group. The patched jump lands on the op_push_dummy_alternative emitted next.
    if (pending_jump_ >= 0) {
      store_jump(pending_jump_, op_jump_alternative_end, size());
      emit(op_push_dummy_alternative);
    }
    group_entry g = groups_.back();
    groups_.pop_back();
    alt_start_ = g.alt_start;
    pending_jump_ = g.pending_jump;
    last_operand_ = g.code_start;
    pending_literal_ = -1;
    if (g.number <= 9)
      open_backref_group_[g.number] = false;
    if (g.number <= 255) {
      // Groups beyond 255 have no registers, so they need not be counted.
      uint64_t inner = pat_.re_nsub - g.number;
      // Keeps group number plus inner count within 255: group 250 with 10 groups inside records 5.
      if (inner > 255 - g.number)
        inner = 255 - g.number;
      code()[g.code_start + 2] = uint8_t(inner);
      emit(op_group_end);
      emit(uint8_t(g.number));
      emit(uint8_t(inner));
    }
  }

  // For "a|b", "a" moves from 0 to 3, a push at 0 points to 9, three bytes are reserved at 6 and
  // "b" starts at 9. When "b" ends at 12, the reserved bytes become a jump to 12. The push target
  // is worked out after the insertion and adds 3 for the bytes reserved next.
  void alternation() {
    insert_zeros(alt_start_, 3);
    store_jump(alt_start_, op_push_alternative, size() + 3);
    // Aimed at the place where this alternative's own jump is about to be reserved, so with three
    // or more alternatives the early ones leave through a chain of jumps.
    if (pending_jump_ >= 0)
      store_jump(pending_jump_, op_jump_alternative_end, size());
    pending_jump_ = size();
    emit_zeros(3);
    alt_start_ = size();
    last_operand_ = -1;
    pending_literal_ = -1;
    after_opener_ = true;
  }

  void backref(unsigned char digit) {
    uint64_t n = uint64_t(digit - '0');
    // A reference to a group not yet opened is an error, whereas one to a group still open falls
    // back to the plain digit.
    if (n > pat_.re_nsub)
      throw compile_failure{REG_ESUBREG};
    if (open_backref_group_[n])
      return literal(digit);
    last_operand_ = size();
    pending_literal_ = -1;
    emit(op_backref);
    emit(uint8_t(n));
  }

  // Reads a decimal number; -1 when there is none. It stops growing past 32767.
  int read_number(const unsigned char*& q) const {
    if (q == end_ || !std::isdigit(*q))
      return -1;
    int value = 0;
    while (q != end_ && std::isdigit(*q)) {
      // Growth stops at the first value above the limit, at most 327679, so an int cannot overflow
      // and the caller can still see that the bound was too large.
      if (value <= max_repetitions)
        value = value * 10 + (*q - '0');
      ++q;
    }
    return value;
  }

  // p_ is just past the opener ("{" or "\{").
  void interval() {
    if (last_operand_ < 0) {
      if (has(syn_ops_invalid_at_start) && !has(syn_invalid_interval_literal))
        throw compile_failure{REG_BADRPT};
      if (!has(syn_ops_anywhere))
        return literal('{');
    }
    // Reads ahead with q and leaves p_ in place, so a malformed interval can be taken as plain
    // text from its opener on.
    const unsigned char* q = p_;
    int lower = read_number(q);
    int upper;
    if (q != end_ && *q == ',') {
      ++q;
      upper = read_number(q);
      // "{2,}" gets the largest bound as its upper limit, and "{3}" below uses 3 for both. "{,5}"
      // leaves lower at -1 and is rejected further down.
      if (upper < 0)
        upper = max_repetitions;
    } else {
      upper = lower;
    }
    bool closed;
    if (has(syn_plain_braces)) {
      closed = q != end_ && *q == '}';
      if (closed)
        ++q;
    } else {
      closed = q != end_ && *q == '\\' && q + 1 != end_ && q[1] == '}';
      if (closed)
        q += 2;
    }
    // Comes before the fallback to literal text, so a well-formed interval with an upper bound
    // that is too large is an error in each syntax.
    if (closed && lower >= 0 && upper > max_repetitions)
      throw compile_failure{REG_BADBR};
    if (!closed || lower < 0 || upper < lower) {
      if (has(syn_invalid_interval_literal))
        return literal('{'); // and reading goes on just past the opener
      throw compile_failure{q == end_ ? REG_EBRACE : REG_BADBR};
    }
    p_ = q;
    if (last_operand_ < 0)
      last_operand_ = size(); // the empty operand
    pending_literal_ = -1;

    const int64_t x = last_operand_;
    const int64_t len = size() - x;
    // "{0}" jumps over the operand instead of deleting it, so groups inside keep their numbers and
    // their code.
    if (upper == 0) {
      insert_zeros(x, 3);
      store_jump(x, op_jump, x + 3 + len);
    } else if (upper == 1) {
      // No jump back is needed for at most one pass. op_set_count points at x + 8, the count field
      // of the op_count_enter at x + 5, whose exit is the end of the operand.
      insert_zeros(x, 10);
      store_jump_count(x, op_set_count, x + 8, lower);
      store_jump_count(x + 5, op_count_enter, x + 10 + len, lower);
    } else {
      // For "a{2,4}" at offset 0 the operand takes 15 to 18 and op_count_jump sits at 18. The
      // first op_set_count points at its count field, 21, with 3; the second points at 13, the
      // field of the op_count_enter at 10, with 2. The exit is 23, and the closing jump returns to
      // 10.
      insert_zeros(x, 15);
      int64_t count_jump = x + 15 + len;
      emit_zeros(5);
      // One less than the upper bound, because the first pass through the body does not come from
      // the jump back.
      store_jump_count(x, op_set_count, count_jump + 3, upper - 1);
      store_jump_count(x + 5, op_set_count, x + 13, lower);
      // The lower bound is also written into the instruction itself, where the start map reads it
      // to learn whether the body can be skipped.
      store_jump_count(x + 10, op_count_enter, count_jump + 5, lower);
      store_jump_count(count_jump, op_count_jump, x + 10, upper - 1);
    }
  }

  // --- bracket expressions ---

  static void set_bit(unsigned char* map, unsigned c) { map[c / 8] |= uint8_t(1u << (c % 8)); }

  // p_ stands on the end point, just past the "-". Bounds are compared after folding and each
  // member is folded again as it is marked. A reversed range such as "z-a" is an error or adds
  // nothing, depending on the syntax.
  void add_range(unsigned char* map, unsigned from) {
    if (p_ == end_)
      throw compile_failure{REG_EEND};
    unsigned to = tr(*p_++);
    if (from > to) {
      if (has(syn_no_empty_ranges))
        throw compile_failure{REG_ERANGE};
      return;
    }
    for (unsigned c = from; c <= to; ++c)
      set_bit(map, tr(uint8_t(c)));
  }

  // The classes of "[:" name ":]" by number, with the C library's test for each; number
  // 12 is upper or lower under a translation table, which takes every letter of either case.
  static constexpr int folded_case_class = 12;
  static int class_number(const char* name, bool folding) {
    static const char* const names[] = {"alpha", "upper", "lower", "digit", "alnum", "xdigit",
                                        "space", "print", "punct", "graph", "cntrl", "blank"};
    for (int i = 0; i < 12; ++i)
      if (!std::strcmp(names[i], name))
        return folding && (i == 1 || i == 2) ? folded_case_class : i;
    return -1;
  }
  static bool class_member(int number, int c) {
    switch (number) {
    case 0:
      return std::isalpha(c);
    case 1:
      return std::isupper(c);
    case 2:
      return std::islower(c);
    case 3:
      return std::isdigit(c);
    case 4:
      return std::isalnum(c);
    case 5:
      return std::isxdigit(c);
    case 6:
      return std::isspace(c);
    case 7:
      return std::isprint(c);
    case 8:
      return std::ispunct(c);
    case 9:
      return std::isgraph(c);
    case 10:
      return std::iscntrl(c);
    case 11:
      return std::isblank(c);
    default:
      return std::isupper(c) || std::islower(c);
    }
  }

  // The members of class `number` as a 32-byte bitmap, by the C library's classification in
  // the locale current now. Kept per thread for the locale's classification table (the C
  // library's table of character properties, which every class test reads), so that a
  // class costs its 256 tests once per locale, not at every compilation.
  static const unsigned char* class_bitmap(int number) {
    thread_local struct {
      const void* table = nullptr;
      uint32_t known = 0;
      unsigned char bits[folded_case_class + 1][32];
    } cache;
    const void* table = *__ctype_b_loc();
    if (cache.table != table) {
      // A different table means another locale, so all known bits are dropped and each class is
      // rebuilt when next asked for. The returned bitmap belongs to the cache; bracket_class
      // copies it at once.
      cache.table = table;
      cache.known = 0;
    }
    unsigned char* bits = cache.bits[number];
    if (!(cache.known >> number & 1)) {
      std::memset(bits, 0, 32);
      for (int c = 0; c < 256; ++c)
        if (class_member(number, c))
          set_bit(bits, unsigned(c));
      cache.known |= 1u << number;
    }
    return bits;
  }

  // What the list held just before the current character; it decides what a following "-" means.
  enum class list_item { none, member, range, char_class };

  // p_ stands on the ":", "=" or "." after a "[" inside a list. Returns false when the
  // bracket is not closed properly (the caller then takes "[" and the delimiter literally).
  bool bracket_class(unsigned char* map, list_item& prev, int& prev_char) {
    const unsigned char delim = *p_;
    const unsigned char* name = p_ + 1;
    const unsigned char* q = name;
    // p_ does not move until the closing delimiter and "]" are found, so returning false leaves it
    // on the delimiter. The scan gives up after six characters, the length of "xdigit", which also
    // keeps the name and its terminating zero within text[8].
    for (size_t k = 0;; ++k, ++q) {
      if (q == end_)
        throw compile_failure{REG_EEND};
      if (*q == delim) {
        if (q + 1 == end_)
          throw compile_failure{REG_EEND};
        if (q[1] == ']')
          break;
        return false;
      }
      if ((delim == ':' && *q == ']') || k == 6)
        return false;
    }
    size_t length = size_t(q - name);
    p_ = q + 2;
    if (delim == ':') {
      char text[8] = {};
      std::memcpy(text, name, length);
      int number = class_number(text, fold_ != nullptr);
      if (number < 0)
        throw compile_failure{REG_ECTYPE};
      const unsigned char* members = class_bitmap(number);
      for (int i = 0; i < 32; ++i)
        map[i] |= members[i];
      prev = list_item::char_class;
      return true;
    }
    // Equivalence classes and collating symbols are accepted for a single character, which counts
    // as an ordinary member and may start a range.
    if (length != 1)
      throw compile_failure{REG_ECOLLATE};
    prev_char = tr(*name);
    set_bit(map, unsigned(prev_char));
    prev = list_item::member;
    return true;
  }

  void bracket() {
    if (p_ == end_)
      throw compile_failure{REG_EBRACK};
    bool negate = *p_ == '^';
    if (negate)
      ++p_;
    // A "]" in this position is a member, so "[]a]" and "[^]a]" are complete lists.
    const unsigned char* first = p_;
    unsigned char map[32] = {};
    // The bitmap holds what op_not_set refuses, so marking the newline here keeps a negated list
    // from matching it.
    if (negate && has(syn_negated_lists_exclude_newline))
      set_bit(map, '\n');
    list_item prev = list_item::none;
    int prev_char = -1;
    for (;;) {
      if (p_ == end_)
        throw compile_failure{REG_EBRACK};
      const unsigned char* at = p_;
      unsigned char raw = *p_++;
      unsigned char c = tr(raw);
      // An escaped character skips the look ahead for "-" below; a range starting from it is
      // picked up by the "-" case on the next turn, through prev_char.
      if (raw == '\\' && has(syn_backslash_in_lists)) {
        if (p_ == end_)
          throw compile_failure{REG_EESCAPE};
        prev_char = tr(*p_++);
        set_bit(map, unsigned(prev_char));
        prev = list_item::member;
        continue;
      }
      if (raw == ']' && at != first)
        break;
      if (raw == '-' && at != first && (p_ == end_ || *p_ != ']')) {
        // A "-" that neither starts nor ends the list continues from what came before it.
        if (prev == list_item::char_class)
          throw compile_failure{REG_ERANGE};
        // A range cannot begin with another range: in "[a-c-e]" the second "-" starts from 255,
        // above "e", and so counts as a reversed range.
        add_range(map, prev == list_item::range ? 255u : unsigned(prev_char));
        prev = list_item::range;
        continue;
      }
      // The usual form of a range, such as "a-z", is consumed whole here. A "-" directly before
      // "]" is excluded and becomes a member on the next turn.
      if (p_ != end_ && *p_ == '-' && (p_ + 1 == end_ || p_[1] != ']')) {
        ++p_;
        add_range(map, c);
        prev = list_item::range;
        continue;
      }
      if (raw == '[' && has(syn_char_classes) && p_ != end_ &&
          (*p_ == ':' || *p_ == '=' || *p_ == '.')) {
        if (bracket_class(map, prev, prev_char))
          continue;
        // Not a class after all: "[" and the delimiter both become members, and reading goes on
        // behind the delimiter.
        set_bit(map, '[');
        prev_char = tr(*p_++);
        set_bit(map, unsigned(prev_char));
        prev = list_item::member;
        continue;
      }
      set_bit(map, c);
      prev_char = c;
      prev = list_item::member;
    }
    // Trailing zero bytes are left out and the length is stored. For "[a-z]" in ASCII the last
    // member, 122, lies in byte 15, so 16 bytes are kept. An empty map gives length 0.
    int length = 32;
    while (length > 0 && map[length - 1] == 0)
      --length;
    last_operand_ = size();
    pending_literal_ = -1;
    emit(negate ? op_not_set : op_set);
    emit(uint8_t(length));
    for (int i = 0; i < length; ++i)
      emit(map[i]);
  }
};

// Compiles text into pattern with pattern.syntax_bits; the error code, or REG_NOERROR.
regex_error compile_into(regex_pattern& pattern, const unsigned char* text, size_t length) {
  discard_search_space(&pattern); // made for the program being replaced
  // Just the size is reset; the buffer and its capacity are kept for the new program. syntax_bits
  // and fold_table are the caller's to set beforehand.
  pattern.program_size = 0;
  pattern.re_nsub = 0;
  pattern.start_map_valid = 0;
  pattern.no_line_start = 0;
  pattern.no_line_end = 0;
  fill_word_char_table();
  try {
    // Gives even an empty pattern, which may emit nothing, a program buffer.
    if (!pattern.program || pattern.program_capacity == 0) {
      void* program = std::realloc(pattern.program, 32);
      if (!program)
        return REG_ESPACE;
      pattern.program = static_cast<unsigned char*>(program);
      pattern.program_capacity = 32;
    }
    compiler(pattern, text, length).run();
    return REG_NOERROR;
  } catch (const compile_failure& failure) {
    // A half-built program may hold unpatched jumps; never leave it to be run.
    pattern.program_size = 0;
    return failure.code;
  } catch (const std::bad_alloc&) {
    // Raised by the vector of open groups; failures of the program buffer arrive as
    // compile_failure instead.
    pattern.program_size = 0;
    return REG_ESPACE;
  }
}

} // namespace

// --- start map ---

int regex_compile_start_map(regex_pattern* pattern) {
  // Follows each path from the start of the program up to its first consuming instruction and
  // marks the bytes that can begin a match there. start_map must point to 256 bytes. Returns 0
  // when done, with matches_empty set if a match may consume nothing, or -2 when the stack of open
  // paths would grow too large.
  discard_search_space(pattern);
  char* map = pattern->start_map;
  const unsigned char* program = pattern->program;
  const int64_t end = int64_t(pattern->program_size);
  std::memset(map, 0, 256);
  pattern->start_map_valid = 1;
  pattern->matches_empty = 0;
  const bool dot_newline = (pattern->syntax_bits & syn_dot_matches_newline) != 0;

  // Every path that starts at a given place marks the same bytes, so each instruction is
  // walked at most once; patterns such as "(|)(|)(|)..." would otherwise take a number of
  // paths exponential in their length.
  std::vector<bool> seen(size_t(end) + 1, false);
  std::vector<int64_t> stack;
  size_t stack_capacity = 5;
  // Remembers a place to walk later. A target at or past the end means the pattern can finish
  // without consuming anything. Places already walked are skipped, and false is returned once the
  // stack's limit has passed max_failure_items.
  auto push = [&](int64_t target) -> bool {
    if (target >= end) {
      pattern->matches_empty = 1;
      return true;
    }
    if (seen[size_t(target)])
      return true;
    if (stack.size() == stack_capacity) {
      if (stack_capacity > max_failure_items)
        return false;
      stack_capacity *= 2;
    }
    stack.push_back(target);
    return true;
  };

  int64_t pc = 0;
  for (;;) {
    bool path_ends = false;
    if (pc >= end || program[pc] == op_succeed) {
      pattern->matches_empty = 1;
      path_ends = true;
    } else if (seen[size_t(pc)]) {
      path_ends = true;
    } else {
      seen[size_t(pc)] = true;
      const unsigned char* ins = program + pc;
      int64_t next = pc + int64_t(instruction_length(ins));
      switch (ins[0]) {
      case op_literal:
        // The first character follows the opcode and the length byte; the rest of the run cannot
        // begin a match.
        map[ins[2]] = 1;
        path_ends = true;
        break;
      case op_set:
        for (unsigned c = 0; c < ins[1] * 8u; ++c)
          if (in_bitmap(ins, c))
            map[c] = 1;
        path_ends = true;
        break;
      case op_not_set:
        for (unsigned c = 0; c < 256; ++c)
          if (!in_bitmap(ins, c))
            map[c] = 1;
        path_ends = true;
        break;
      case op_word_char:
      case op_not_word_char:
        for (int c = 0; c < 256; ++c)
          if (word_char_table[c] == (ins[0] == op_word_char))
            map[c] = 1;
        path_ends = true;
        break;
      // Without syn_dot_matches_newline the newline keeps whatever mark another path gave it. With
      // it the map is full, so the walk may stop as soon as matches_empty is known as well;
      // otherwise other paths can still set that flag.
      case op_any: {
        char newline = map[int('\n')];
        std::memset(map, 1, 256);
        if (!dot_newline)
          map[int('\n')] = newline;
        else if (pattern->matches_empty)
          return 0;
        path_ends = true;
        break;
      }
      // The text of a group is not known here and may be empty, so the walk gives up and reports a
      // possible empty match.
      case op_backref:
        pattern->matches_empty = 1;
        return 0;
      // A lower bound of zero lets the body be skipped, so the exit is a second path. With a
      // higher bound the walk just enters the body.
      case op_count_enter:
        if (read_count(ins + 3) == 0 && !push(jump_target(program, pc)))
          return -2;
        break;
      default: {
        const opcode_info& info = info_of(ins[0]);
        if (info.flow == flow::jump || ins[0] == op_count_jump) {
          int64_t target = jump_target(program, pc);
          // Reaching this jump means that the body was passed without consuming anything. Another
          // round would add no new bytes, so the walk leaves the loop, and an equal exit on top of
          // the stack is removed as a duplicate.
          if (target < pc && target >= 0 &&
              (program[target] == op_push_alternative || program[target] == op_count_enter)) {
            // Back to the start of a loop: go on at the loop's exit instead.
            int64_t exit = jump_target(program, target);
            if (!stack.empty() && stack.back() == exit)
              stack.pop_back();
            target = exit;
          }
          next = target;
        } else if (info.flow == flow::branch) {
          // The alternative waits on the stack while the walk continues with the instruction after
          // the branch.
          if (!push(jump_target(program, pc)))
            return -2;
        } else if (info.flow != flow::next && info.flow != flow::test) {
          // What reads without a case above could begin with any byte.
          std::memset(map, 1, 256);
          path_ends = true;
        }
        break; // anchors, word positions, no-ops, groups, set_count: passed
      }
      }
      if (!path_ends) {
        pc = next;
        continue;
      }
    }
    if (stack.empty())
      return 0;
    pc = stack.back();
    stack.pop_back();
  }
}

// --- interfaces ---

int regex_compile(regex_pattern* pattern, const char* text, int cflags) {
  *pattern = regex_pattern{};
  // The assignment above overwrites the program, map and fold table pointers without freeing them,
  // so a pattern compiled earlier must go through regex_free first.
  uint64_t syntax = (cflags & REG_EXTENDED) ? syn_posix_extended : syn_posix_basic;
  // May fail without harm to the compile: the map is optional, and a null pointer skips building
  // it below.
  pattern->start_map = static_cast<char*>(std::malloc(256));
  if (cflags & REG_ICASE) {
    pattern->fold_table = static_cast<unsigned char*>(std::malloc(256));
    if (!pattern->fold_table) {
      regex_free(pattern);
      return REG_ESPACE;
    }
    // Folds upper case to lower and leaves other bytes unchanged, in the locale current now. The
    // compiler passes pattern characters through the same table.
    for (int c = 0; c < 256; ++c)
      pattern->fold_table[c] = uint8_t(std::isupper(c) ? std::tolower(c) : c);
  }
  // With this flag neither "." nor a negated list matches a newline, and the anchors also work at
  // newlines inside the subject.
  if (cflags & REG_NEWLINE) {
    syntax &= ~syn_dot_matches_newline;
    syntax |= syn_negated_lists_exclude_newline;
    pattern->anchors_at_newlines = 1;
  }
  pattern->skip_groups = (cflags & REG_NOSUB) ? 1 : 0;
  pattern->syntax_bits = syntax;
  regex_error code =
      compile_into(*pattern, reinterpret_cast<const unsigned char*>(text), std::strlen(text));
  // POSIX has one code for unbalanced parentheses, so the separate code for a stray closer is not
  // passed on.
  if (code == REG_ERPAREN)
    code = REG_EPAREN;
  if (code != REG_NOERROR) {
    // Callers commonly skip regex_free after a failed compile; leave nothing allocated.
    regex_free(pattern);
    return code;
  }
  // A map that cannot be built costs speed, not correctness, so it is dropped and the compile
  // still succeeds.
  if (pattern->start_map && regex_compile_start_map(pattern) != 0) {
    std::free(pattern->start_map);
    pattern->start_map = nullptr;
    pattern->start_map_valid = 0;
  }
  return REG_NOERROR;
}

size_t regex_error_text(int code, const regex_pattern* pattern, char* buffer, size_t buffer_size) {
  (void)pattern;
  KOB_CHECK(code >= 0 && code <= REG_ERPAREN);
  const char* text = error_texts[code];
  // The returned size includes the terminating zero and is the full need even when the text is
  // cut. "No match" into a buffer of 5 stores "No m" and returns 9. With buffer_size 0 nothing is
  // written.
  size_t size = std::strlen(text) + 1;
  if (buffer_size != 0) {
    size_t n = size <= buffer_size ? size - 1 : buffer_size - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
  }
  return size;
}

// Frees what the pattern holds but not the regex_pattern itself. Pointers and sizes are cleared,
// so a later compile_into allocates a new buffer.
void regex_free(regex_pattern* pattern) {
  discard_search_space(pattern);
  std::free(pattern->program);
  pattern->program = nullptr;
  pattern->program_capacity = 0;
  pattern->program_size = 0;
  std::free(pattern->start_map);
  pattern->start_map = nullptr;
  pattern->start_map_valid = 0;
  std::free(pattern->fold_table);
  pattern->fold_table = nullptr;
}

// Returns the old bits so that a caller can restore them.
uint64_t regex_set_syntax(uint64_t syntax) {
  uint64_t previous = global_syntax;
  global_syntax = syntax;
  return previous;
}

// Works on a pattern whose fold_table and buffers the caller has already set or nulled, and builds
// no start map. text may contain zero bytes, since its length is given. Returns null on success,
// otherwise a static message that must not be freed.
const char* regex_compile_pattern(const char* text, size_t length, regex_pattern* pattern) {
  pattern->register_mode = register_mode_unallocated;
  pattern->skip_groups = 0;
  pattern->anchors_at_newlines = 1;
  pattern->syntax_bits = global_syntax;
  regex_error code = compile_into(*pattern, reinterpret_cast<const unsigned char*>(text), length);
  return code == REG_NOERROR ? nullptr : error_texts[code];
}

void regex_set_registers(regex_pattern* pattern, regex_registers* registers, uint32_t count,
                         int32_t* starts, int32_t* ends) {
  // The registers take over the pointers as they are, so both arrays need room for count entries.
  // A count of zero detaches them and ignores starts and ends.
  if (count > 0) {
    pattern->register_mode = register_mode_reallocate;
    registers->num_regs = count;
    registers->start = starts;
    registers->end = ends;
  } else {
    pattern->register_mode = register_mode_unallocated;
    registers->num_regs = 0;
    registers->start = nullptr;
    registers->end = nullptr;
  }
}

namespace {
// One pattern for the whole process: each regex_compile_single replaces the program that
// regex_execute_single runs.
regex_pattern single_pattern;
bool single_compiled = false;
} // namespace

const char* regex_compile_single(const char* text) {
  // A null text compiles nothing and asks whether an earlier pattern is available.
  if (!text)
    return single_compiled ? nullptr : "No previous regular expression";
  // Buffers are allocated on first use and kept for later compiles. The map is merely allocated
  // here; compile_into leaves start_map_valid at 0.
  if (!single_pattern.program) {
    single_pattern.program = static_cast<unsigned char*>(std::malloc(200));
    if (!single_pattern.program)
      return error_texts[REG_ESPACE];
    single_pattern.program_capacity = 200;
    single_pattern.start_map = static_cast<char*>(std::malloc(256));
    if (!single_pattern.start_map)
      return error_texts[REG_ESPACE];
  }
  single_pattern.anchors_at_newlines = 1;
  single_pattern.syntax_bits = global_syntax;
  regex_error code =
      compile_into(single_pattern, reinterpret_cast<const unsigned char*>(text), std::strlen(text));
  // A failed compile has already discarded the old program, so the flag is cleared and
  // regex_execute_single returns 0 until a compile succeeds.
  single_compiled = code == REG_NOERROR;
  return single_compiled ? nullptr : error_texts[code];
}

int regex_execute_single(const char* string) {
  if (!single_compiled)
    return 0;
  size_t length = std::strlen(string);
  if (length > size_t(INT_MAX))
    return 0; // offsets are 32-bit
  // Returns 1 for a match anywhere in the string, an empty one included. Negative results of the
  // search, whatever their cause, become 0.
  return regex_search(&single_pattern, string, int(length), 0, int(length), nullptr) >= 0;
}

} // namespace regex
