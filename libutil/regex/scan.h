// A linear pass over a compiled program that decides whether a search can succeed, where
// the leftmost match starts and how far the longest match from there reaches, without
// backtracking. The backtracking matcher then runs once, from that start, and stops at the
// first way of reaching that end.
#pragma once

#include <cstdint>
#include <memory>

#include "libutil/regex/regex.h"

namespace regex {

struct scan_subject {
  const unsigned char* s1;
  int64_t n1;
  const unsigned char* s2;
  int64_t n2;
  int64_t stop;
};

struct scan_result {
  int64_t start = -1; // -1: no position in the range matches
  int64_t end = -1;   // the longest match's end from start
};

// What the scan keeps between searches of one program (facts about the program and work
// space sized for it); made for the pattern's current program, or null when the program
// cannot be scanned: back-references need the matcher's registers.
class scan_space;
struct scan_space_deleter {
  void operator()(scan_space* space) const;
};
using scan_space_ptr = std::unique_ptr<scan_space, scan_space_deleter>;
scan_space_ptr make_scan_space(const regex_pattern& pattern);

// What the caller wants to know: whether a match exists at all (then the scan stops at the
// first match it meets, whatever its start and end), or the leftmost-longest one.
enum class scan_goal { whether, where };

// Tries the positions from `from` up to `to` (both included); with `skip_by_start_map`,
// only those the search would try by the pattern's (computed) start map.
scan_result scan(const regex_pattern& pattern, scan_space& space, const scan_subject& subject,
                 int64_t from, int64_t to, bool skip_by_start_map, scan_goal goal);

} // namespace regex
