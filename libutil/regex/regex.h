// The utility library's own regular-expression engine: POSIX basic and extended syntax
// compiled into byte code for a backtracking matcher with leftmost-longest semantics, the
// POSIX interface (compile, execute, error text, free), and an older interface family
// (a global syntax setting, search and match over one or two concatenated strings, and a
// one-pattern compile/execute pair).
//
// Everything lives in namespace regex, apart from the C library's regcomp family. The C
// library's <regex.h> (which GoogleTest pulls in) defines the REG_ flag and error names as
// macros with the same values as ours: include this header before it, or, when it came
// first, use the names unqualified and its macros stand in for the flag constants.
//
// Matching writes loop counts and rewritten jumps into the compiled program, so a compiled
// pattern must not be matched from two threads at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace regex {

// Syntax bits: what the pattern characters mean.
constexpr uint64_t syn_backslash_in_lists = 0x1;
constexpr uint64_t syn_backslash_plus_question = 0x2;
constexpr uint64_t syn_char_classes = 0x4;
constexpr uint64_t syn_anchors_anywhere = 0x8;
constexpr uint64_t syn_ops_anywhere = 0x10;
constexpr uint64_t syn_ops_invalid_at_start = 0x20;
constexpr uint64_t syn_dot_matches_newline = 0x40;
constexpr uint64_t syn_dot_not_nul = 0x80;
constexpr uint64_t syn_negated_lists_exclude_newline = 0x100;
constexpr uint64_t syn_intervals = 0x200;
constexpr uint64_t syn_limited_ops = 0x400;
constexpr uint64_t syn_newline_is_alternation = 0x800;
constexpr uint64_t syn_plain_braces = 0x1000;
constexpr uint64_t syn_plain_parens = 0x2000;
constexpr uint64_t syn_no_backrefs = 0x4000;
constexpr uint64_t syn_plain_bar = 0x8000;
constexpr uint64_t syn_no_empty_ranges = 0x10000;
constexpr uint64_t syn_unmatched_close_literal = 0x20000;
constexpr uint64_t syn_first_match = 0x40000;
constexpr uint64_t syn_no_extra_ops = 0x80000;
constexpr uint64_t syn_debug = 0x100000;
constexpr uint64_t syn_invalid_interval_literal = 0x200000;

// The two fixed sets of the POSIX compile.
constexpr uint64_t syn_posix_basic = syn_char_classes | syn_dot_matches_newline | syn_dot_not_nul |
                                     syn_intervals | syn_no_empty_ranges |
                                     syn_backslash_plus_question;
constexpr uint64_t syn_posix_extended =
    syn_char_classes | syn_dot_matches_newline | syn_dot_not_nul | syn_intervals |
    syn_no_empty_ranges | syn_anchors_anywhere | syn_ops_anywhere | syn_ops_invalid_at_start |
    syn_plain_braces | syn_plain_parens | syn_plain_bar | syn_unmatched_close_literal;
static_assert(syn_posix_basic == 66246 && syn_posix_extended == 242428);

#ifndef REG_EXTENDED
// POSIX compile flags.
constexpr int REG_EXTENDED = 1;
constexpr int REG_ICASE = 2;
constexpr int REG_NEWLINE = 4;
constexpr int REG_NOSUB = 8;
// POSIX execution flags.
constexpr int REG_NOTBOL = 1;
constexpr int REG_NOTEOL = 2;
#endif
static_assert(REG_EXTENDED == 1 && REG_ICASE == 2 && REG_NEWLINE == 4 && REG_NOSUB == 8 &&
              REG_NOTBOL == 1 && REG_NOTEOL == 2);

enum regex_error : int {
  REG_NOERROR = 0,
  REG_NOMATCH = 1,
  REG_BADPAT = 2,
  REG_ECOLLATE = 3,
  REG_ECTYPE = 4,
  REG_EESCAPE = 5,
  REG_ESUBREG = 6,
  REG_EBRACK = 7,
  REG_EPAREN = 8,
  REG_EBRACE = 9,
  REG_BADBR = 10,
  REG_ERANGE = 11,
  REG_ESPACE = 12,
  REG_BADRPT = 13,
  REG_EEND = 14,
  REG_ESIZE = 15,
  REG_ERPAREN = 16,
};

struct search_space; // what searches keep with a pattern (match.cc)

// A compiled pattern. Owned by the caller; regex_compile fills it, regex_free empties it.
struct regex_pattern {
  unsigned char* program = nullptr; // byte code (heap)
  uint64_t program_capacity = 0;    // bytes allocated
  uint64_t program_size = 0;        // bytes in use
  uint64_t syntax_bits = 0;
  char* start_map = nullptr;           // 256 entries: bytes that can begin a match, or null
  unsigned char* fold_table = nullptr; // 256-byte translation of every byte, or null
  uint64_t re_nsub = 0;                // parenthesised groups
  unsigned matches_empty : 1 = 0;      // set by the start-map computation
  unsigned register_mode : 2 = 0;      // 0 unallocated, 1 reallocate as needed, 2 fixed
  unsigned start_map_valid : 1 = 0;
  unsigned skip_groups : 1 = 0;   // do not report sub-matches
  unsigned no_line_start : 1 = 0; // execution flags
  unsigned no_line_end : 1 = 0;
  unsigned anchors_at_newlines : 1 = 0; // ^ and $ also match after and before newlines
  // The searches' work space for this program, made by the first search and freed with
  // the pattern; a copy of the record shares it, as it shares the program.
  search_space* search_work = nullptr;
};

constexpr unsigned register_mode_unallocated = 0;
constexpr unsigned register_mode_reallocate = 1;
constexpr unsigned register_mode_fixed = 2;

// Match registers of the older interface: offsets of the whole match (0) and the groups.
struct regex_registers {
  uint32_t num_regs = 0;
  int32_t* start = nullptr;
  int32_t* end = nullptr;
};

// One element of the POSIX match array; -1 marks a group that did not take part.
struct regex_match_range {
  int32_t start;
  int32_t end;
};

// POSIX interface.
int regex_compile(regex_pattern* pattern, const char* text, int cflags);
// 0 on a match, REG_NOMATCH when there is none, REG_ESPACE when the search could not be
// completed (its work space could not grow, or the subject is longer than the offsets can
// count). Fills n ranges on a match unless n is 0 or the pattern has REG_NOSUB.
int regex_execute(const regex_pattern* pattern, const char* string, size_t n,
                  regex_match_range ranges[], int eflags);
// Size of the whole message including its NUL; copies it cut to buffer_size - 1 bytes.
size_t regex_error_text(int code, const regex_pattern* pattern, char* buffer, size_t buffer_size);
void regex_free(regex_pattern* pattern);

// Older interface.
uint64_t regex_set_syntax(uint64_t syntax);
// Compiles with the global syntax; null, or the error text.
const char* regex_compile_pattern(const char* text, size_t length, regex_pattern* pattern);
// 0, or -2 when its work stack cannot grow.
int regex_compile_start_map(regex_pattern* pattern);
void regex_set_registers(regex_pattern* pattern, regex_registers* registers, uint32_t count,
                         int32_t* starts, int32_t* ends);
// Position of the first match between start and start + range (backwards for a negative
// range), -1 when there is none, -2 on internal failure (failure stack or registers could
// not grow, or the backtracking budget ran out).
int regex_search(regex_pattern* pattern, const char* string, int size, int start, int range,
                 regex_registers* registers);
int regex_search_2(regex_pattern* pattern, const char* string1, int size1, const char* string2,
                   int size2, int start, int range, regex_registers* registers, int stop);
// Length of the match at position, -1 when there is none, -2 on internal failure.
int regex_match(regex_pattern* pattern, const char* string, int size, int position,
                regex_registers* registers);
int regex_match_2(regex_pattern* pattern, const char* string1, int size1, const char* string2,
                  int size2, int position, regex_registers* registers, int stop);

// One-pattern interface on a record private to the library. Null keeps the previous
// pattern. Returns null or an error text.
const char* regex_compile_single(const char* text);
// 1 when the private pattern is found anywhere in string, else 0.
int regex_execute_single(const char* string);

} // namespace regex
