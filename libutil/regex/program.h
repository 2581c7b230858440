// The byte code shared by the compiler and the matcher. Every instruction is one opcode
// byte followed by its operands; jump distances are signed 16-bit little-endian numbers
// relative to the byte after the distance field, counts are 16-bit little-endian.
#pragma once

#include <cstdint>
#include <string>

#include "libutil/regex/regex.h"

namespace regex {

enum opcode : uint8_t {
  op_nop = 0,
  op_succeed = 1,
  op_literal = 2, // count n (1 byte), n bytes
  op_any = 3,
  op_set = 4, // bitmap length b (0..32), b bytes
  op_not_set = 5,
  op_group_start = 6, // group number, groups inside
  op_group_end = 7,
  op_backref = 8, // group number
  op_line_start = 9,
  op_line_end = 10,
  op_subject_start = 11,
  op_subject_end = 12,
  op_jump = 13, // distance
  op_jump_alternative_end = 14,
  op_push_alternative = 15,
  op_push_alternative_keep_position = 16,
  op_drop_alternative_jump = 17,
  op_loop_jump = 18,
  op_dummy_alternative_jump = 19,
  op_push_dummy_alternative = 20,
  op_count_enter = 21, // distance, count
  op_count_jump = 22,
  op_set_count = 23,
  op_word_char = 24,
  op_not_word_char = 25,
  op_word_start = 26,
  op_word_end = 27,
  op_word_boundary = 28,
  op_not_word_boundary = 29,
};

// Largest program the compiler builds.
constexpr uint64_t max_program_size = 65536;
// The start-map work stack may not grow once it holds more than this many items; the
// failure stack grows with the subject, never below this ceiling.
constexpr size_t max_failure_items = 4000 * 19;

inline int16_t read_distance(const unsigned char* p) {
  return int16_t(uint16_t(p[0] | p[1] << 8));
}
inline uint16_t read_count(const unsigned char* p) {
  return uint16_t(p[0] | p[1] << 8);
}
inline void write_16(unsigned char* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// Whether character c is in the bitmap of the op_set or op_not_set instruction at
// `instruction` (characters beyond the map are not).
inline bool in_bitmap(const unsigned char* instruction, unsigned c) {
  unsigned length = instruction[1];
  return c < length * 8 && (instruction[2 + c / 8] >> (c % 8) & 1);
}

// How control leaves each instruction. Every pass over the program (the scan's closures,
// the matcher's facts about what a failure point resumes into, the written-out copy of
// counted loops, the longest match) reads this from `opcode_table` through `successors`
// instead of listing opcodes by hand, so that a new jump cannot be taken for an
// instruction that merely goes on.
enum class flow : uint8_t {
  next,    // goes on to the next instruction (no-ops, group marks, dummy pushes, set_count)
  test,    // a position test: goes on to the next where it holds
  read,    // reads a byte (a literal: its bytes; op_any and the sets: one), then goes on
  backref, // reads the text a group matched, then goes on
  jump,    // goes to its target only
  branch,  // goes on to the next and, by a failure point, to its target
  count,   // a counted loop's entry or back jump: the next or the target, as its count says
  succeed, // accepts the match found so far
  invalid, // no opcode: ends every walk (the matcher aborts on it)
};

struct opcode_info {
  const char* name; // as the program listing shows it
  uint8_t length;   // bytes with operands; 0: two plus the count in the second byte
  bool distance;    // a jump distance follows the opcode (op_set_count's points at data)
  bool counted;     // part of a counted loop's code (op_set_count, op_count_enter, op_count_jump)
  enum flow flow;
};

inline constexpr opcode_info opcode_table[] = {
    {"nop", 1, false, false, flow::next},
    {"succeed", 1, false, false, flow::succeed},
    {"literal", 0, false, false, flow::read},
    {"any", 1, false, false, flow::read},
    {"set", 0, false, false, flow::read},
    {"not_set", 0, false, false, flow::read},
    {"group_start", 3, false, false, flow::next},
    {"group_end", 3, false, false, flow::next},
    {"backref", 2, false, false, flow::backref},
    {"line_start", 1, false, false, flow::test},
    {"line_end", 1, false, false, flow::test},
    {"subject_start", 1, false, false, flow::test},
    {"subject_end", 1, false, false, flow::test},
    {"jump", 3, true, false, flow::jump},
    {"jump_alternative_end", 3, true, false, flow::jump},
    {"push_alternative", 3, true, false, flow::branch},
    {"push_alternative_keep_position", 3, true, false, flow::branch},
    {"drop_alternative_jump", 3, true, false, flow::jump},
    {"loop_jump", 3, true, false, flow::jump},
    {"dummy_alternative_jump", 3, true, false, flow::jump},
    {"push_dummy_alternative", 1, false, false, flow::next},
    {"count_enter", 5, true, true, flow::count},
    {"count_jump", 5, true, true, flow::count},
    {"set_count", 5, true, true, flow::next},
    {"word_char", 1, false, false, flow::read},
    {"not_word_char", 1, false, false, flow::read},
    {"word_start", 1, false, false, flow::test},
    {"word_end", 1, false, false, flow::test},
    {"word_boundary", 1, false, false, flow::test},
    {"not_word_boundary", 1, false, false, flow::test},
};
constexpr unsigned opcode_count = sizeof opcode_table / sizeof *opcode_table;
static_assert(opcode_count == op_not_word_boundary + 1, "a row per opcode");

// The row of an opcode; a byte that is no opcode has a row of its own.
inline const opcode_info& info_of(unsigned char op) {
  static constexpr opcode_info invalid = {"bad", 1, false, false, flow::invalid};
  return op < opcode_count ? opcode_table[op] : invalid;
}

// Whether the instruction at `ins` reads a byte: a read that is not an empty literal (which
// only goes on).
inline bool reads_byte(const unsigned char* ins) {
  return info_of(ins[0]).flow == flow::read && !(ins[0] == op_literal && ins[1] == 0);
}

// Length of the instruction at p (opcode and operands).
inline uint64_t instruction_length(const unsigned char* p) {
  const opcode_info& info = info_of(p[0]);
  return info.length ? info.length : 2 + uint64_t(p[1]);
}

// The target of the jump distance of the instruction at `at`.
inline int64_t jump_target(const unsigned char* prog, int64_t at) {
  return at + 3 + read_distance(prog + at + 1);
}

// Where control may go from the instruction at q, in the matcher's order of preference (a
// branch goes on before it resumes at its target; a counted loop's instruction lists both
// ways, its count deciding at run time): none for op_succeed and for a byte that is no
// opcode, else one or two. A read, a
// test or a back-reference goes on to its next once it has read or held; a walk that does
// not read stops at them by their flow.
struct successors {
  int64_t to[2];
  int count;
};
inline successors successors_of(const unsigned char* prog, int64_t q) {
  const opcode_info& info = info_of(prog[q]);
  const int64_t next = q + int64_t(instruction_length(prog + q));
  switch (info.flow) {
  case flow::succeed:
  case flow::invalid:
    return {{0, 0}, 0};
  case flow::jump:
    return {{jump_target(prog, q), 0}, 1};
  case flow::branch:
  case flow::count:
    return {{next, jump_target(prog, q)}, 2};
  default:
    return {{next, 0}, 1};
  }
}

// Word characters: alphanumeric in the locale current at the first compilation, and "_".
extern bool word_char_table[256];
void fill_word_char_table();

// Frees what the search keeps with the pattern (made again on the next search); the
// compilers call it before they replace the program or its start map.
void discard_search_space(regex_pattern* pattern);

// One instruction per line ("offset: name operands", jump targets as absolute offsets);
// tests compare compiled programs through it.
std::string dump_program(const regex_pattern& pattern);

} // namespace regex
