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

// Length of the instruction at p (opcode and operands).
inline uint64_t instruction_length(const unsigned char* p) {
  switch (p[0]) {
  case op_literal:
    return 2 + uint64_t(p[1]);
  case op_set:
  case op_not_set:
    return 2 + uint64_t(p[1]);
  case op_group_start:
  case op_group_end:
  case op_jump:
  case op_jump_alternative_end:
  case op_push_alternative:
  case op_push_alternative_keep_position:
  case op_drop_alternative_jump:
  case op_loop_jump:
  case op_dummy_alternative_jump:
    return 3;
  case op_backref:
    return 2;
  case op_count_enter:
  case op_count_jump:
  case op_set_count:
    return 5;
  default:
    return 1;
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
