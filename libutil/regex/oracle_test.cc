// Differential test against the C library's regcomp/regexec on generated patterns and
// subjects (fixed seeds), in extended and basic syntax. Both engines must agree on whether
// a pattern compiles, whether it matches, and on the whole match; our group ranges must be
// well formed, and each must be text its group matches. Group ranges may differ only in
// the classes listed in intended_sub_match_difference, which are printed, not failed.
// Ours before GoogleTest, which brings in the C library's <regex.h>.
#include "libutil/regex/regex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "libutil/regex/glibc_oracle.h"

namespace {

// A small deterministic generator, so the cases do not depend on the C++ library's
// distributions.
class generator {
public:
  explicit generator(uint64_t seed) : state_(seed) {}
  unsigned below(unsigned n) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return unsigned((state_ >> 33) % n);
  }

  // Anchors appear only at the ends of the whole pattern: the C library lets a "^" or "$"
  // inside a group match next to a newline even without REG_NEWLINE, and in basic syntax
  // it takes "^" after "\\(" literally, where ours makes it an anchor.
  std::string pattern(bool extended, int depth = 0) {
    if (depth == 0)
      closed_groups_ = opened_groups_ = 0, bodies_.assign(1, std::string());
    std::string out = branch(extended, depth);
    if (below(4) == 0)
      out += (extended ? "|" : "\\|") + branch(extended, depth);
    if (depth == 0) {
      if (below(8) == 0)
        out = "^" + out;
      if (below(8) == 0)
        out += "$";
    }
    return out;
  }

  // The text inside group n of the last pattern.
  const std::string& body(size_t n) const { return bodies_[n]; }

  std::string subject() {
    std::string s;
    unsigned n = below(8);
    for (unsigned i = 0; i < n; ++i)
      s += "abc\n"[below(10) == 0 ? 3 : below(3)];
    return s;
  }

private:
  uint64_t state_;
  int opened_groups_ = 0;
  std::vector<std::string> bodies_; // the text inside each group, by group number
  int closed_groups_ = 0;           // groups 1..closed_groups_ are all closed

  std::string branch(bool extended, int depth) {
    std::string out;
    unsigned n = 1 + below(3);
    for (unsigned i = 0; i < n; ++i)
      out += piece(extended, depth);
    return out;
  }

  std::string piece(bool extended, int depth) {
    std::string out = atom(extended, depth);
    switch (below(10)) {
    case 0:
    case 1:
      return out + "*";
    case 2:
      return out + (extended ? "+" : "\\{1,\\}");
    case 3:
      return out + (extended ? "?" : "\\{0,1\\}");
    case 4: {
      unsigned m = below(3), k = below(3);
      std::string bounds = std::to_string(m) + (below(2) ? "," + std::to_string(m + k) : "");
      return out + (extended ? "{" + bounds + "}" : "\\{" + bounds + "\\}");
    }
    default:
      return out;
    }
  }

  std::string atom(bool extended, int depth) {
    unsigned kind = below(depth < 2 ? 10 : 8);
    switch (kind) {
    case 0:
    case 1:
    case 2:
      return std::string(1, "abc"[below(3)]);
    case 3:
      return ".";
    case 4:
      return "[ab]";
    case 5:
      return "[^a]";
    case 6:
      return "[[:alpha:]c-]";
    case 7:
      // A back-reference to a group that is still open is the digit itself for us and an
      // error for the C library; refer only to closed groups.
      if (!extended && closed_groups_ > 0 && below(2))
        return "\\" + std::to_string(1 + below(unsigned(closed_groups_)));
      return "b";
    default: {
      int number = ++opened_groups_;
      bodies_.emplace_back();
      std::string inner = pattern(extended, depth + 1);
      bodies_[size_t(number)] = inner;
      if (number == closed_groups_ + 1 && opened_groups_ == number)
        closed_groups_ = number;
      return extended ? "(" + inner + ")" : "\\(" + inner + "\\)";
    }
    }
  }
};

std::string show(bool matched, const std::vector<int>& offsets) {
  if (!matched)
    return "nomatch";
  std::string out;
  for (size_t i = 0; i < offsets.size(); i += 2)
    out += (i ? "(" : "") + std::to_string(offsets[i]) + "-" + std::to_string(offsets[i + 1]) +
           (i ? ")" : "");
  return out;
}

std::string escape(const std::string& s) {
  std::string out;
  for (char c : s)
    out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

// Our ranges are well formed whatever the C library answers: a group either did not take
// part (both offsets -1) or lies inside the whole match with its start not after its end.
void expect_well_formed(const std::vector<int>& offsets, const std::string& where) {
  for (size_t i = 2; i + 1 < offsets.size(); i += 2) {
    int start = offsets[i], end = offsets[i + 1];
    if (start == -1 && end == -1)
      continue;
    EXPECT_TRUE(offsets[0] <= start && start <= end && end <= offsets[1])
        << "group " << i / 2 << " of " << where;
  }
}

// Whether every group's range in `offsets` is text that the group's own body matches as a
// whole (asked of the C library), so that the range can come from some way of matching
// the pattern. Bodies with back-references are not checked.
bool groups_match_their_text(const generator& gen, bool extended, const std::string& subject,
                             const std::vector<int>& offsets) {
  for (size_t i = 2; i + 1 < offsets.size(); i += 2) {
    int start = offsets[i], end = offsets[i + 1];
    if (start < 0 && end < 0)
      continue;
    if (start < 0 || end < start || size_t(end) > subject.size())
      return false;
    const std::string& body = gen.body(i / 2);
    bool backref = false;
    for (size_t k = 0; k + 1 < body.size(); ++k)
      if (body[k] == '\\' && body[k + 1] >= '1' && body[k + 1] <= '9')
        backref = true;
    if (backref)
      continue;
    std::string whole = extended ? "^(" + body + ")$" : "^\\(" + body + "\\)$";
    std::string text = subject.substr(size_t(start), size_t(end - start));
    if (!oracle::glibc_run(whole.c_str(), extended ? REG_EXTENDED : 0, text.c_str(), 0, 0).matched)
      return false;
  }
  return true;
}

// Sub-match differences, given the same whole match, that follow from the rules of this
// engine or from a fault of the C library rather than from a fault of ours; the name of
// the class, or null.
const char* intended_sub_match_difference(const generator& gen, bool extended,
                                          const std::string& subject, const std::vector<int>& ours,
                                          const std::vector<int>& theirs) {
  // Ours reports a range that its group cannot match: a fault whatever the C library says.
  if (!groups_match_their_text(gen, extended, subject, ours))
    return nullptr;
  // The C library reports a range that is none (a start after the end, one offset unset),
  // or text its group cannot match (a range spanning several iterations, seen with nested
  // repetitions and back-references): its fault.
  if (!groups_match_their_text(gen, extended, subject, theirs))
    return "C library range impossible";
  // A repetition split into iterations differently. Ours never adds an empty optional
  // iteration after a non-empty one (the empty-loop rule: the last iteration that matched
  // something is kept) and counts a required empty iteration as the last one; the C
  // library may report a trailing empty iteration or an earlier one instead. The last
  // iteration ends at the same place in both.
  bool split = true;
  for (size_t i = 2; i + 1 < ours.size(); i += 2)
    if ((ours[i] != theirs[i] || ours[i + 1] != theirs[i + 1]) &&
        (ours[i] < 0 || theirs[i] < 0 || ours[i + 1] != theirs[i + 1]))
      split = false;
  if (split)
    return "iterations split differently";
  // Another way to the same whole match: of several, ours keeps the first its
  // backtracking finds (leftmost alternative, greedy repetition, as in "(a|ab)(c|bcd)(d*)"
  // on "abcd"), where the C library may prefer another. Every range of ours is still a
  // match of its group, checked above.
  return "another way to the same match";
}

void compare(bool extended, uint64_t seed, int patterns, int subjects) {
  generator gen(seed);
  int cflags = extended ? REG_EXTENDED : 0;
  int differences = 0, compared = 0, intended = 0;
  for (int i = 0; i < patterns; ++i) {
    std::string pattern = gen.pattern(extended);
    regex::regex_pattern ours;
    int code = regex::regex_compile(&ours, pattern.c_str(), cflags);
    oracle::result probe = oracle::glibc_run(pattern.c_str(), cflags, "", 0, 0);
    if (code == 0 && probe.compile_code == 6 /* the C library's REG_ESUBREG */) {
      // Intended difference: the C library refuses a back-reference to a group of another
      // alternative; ours accepts any group closed before the reference.
      std::printf("back-reference accepted by ours only: %s\n", pattern.c_str());
    } else if ((code == 0) != (probe.compile_code == 0)) {
      ADD_FAILURE() << "compile of " << pattern << ": ours " << code << ", C library "
                    << probe.compile_code;
      ++differences;
    }
    if (code != 0 || probe.compile_code != 0) {
      regex::regex_free(&ours);
      continue;
    }
    // The same pattern with an alternative that never matches these subjects but makes the
    // program too large to write its counts out: its scan carries the counts in its threads,
    // and must find the same matches and ranges.
    std::string counted = pattern + (extended ? "|q{200}{100}" : "\\|q\\{200\\}\\{100\\}");
    regex::regex_pattern ours_counted;
    ASSERT_EQ(regex::regex_compile(&ours_counted, counted.c_str(), cflags), 0) << counted;
    int n = int(ours.re_nsub) + 1;
    for (int j = 0; j < subjects; ++j) {
      std::string subject = gen.subject();
      ++compared;
      oracle::result theirs = oracle::glibc_run(pattern.c_str(), cflags, subject.c_str(), n, 0);
      std::vector<regex::regex_match_range> ranges(static_cast<size_t>(n));
      bool matched = regex::regex_execute(&ours, subject.c_str(), size_t(n), ranges.data(), 0) == 0;
      std::vector<int> offsets;
      for (const auto& r : ranges) {
        offsets.push_back(r.start);
        offsets.push_back(r.end);
      }
      if (matched)
        expect_well_formed(offsets, pattern + " on \"" + escape(subject) + "\"");
      std::vector<regex::regex_match_range> counted_ranges(static_cast<size_t>(n));
      bool counted_matched = regex::regex_execute(&ours_counted, subject.c_str(), size_t(n),
                                                  counted_ranges.data(), 0) == 0;
      std::vector<int> counted_offsets;
      for (const auto& r : counted_ranges) {
        counted_offsets.push_back(r.start);
        counted_offsets.push_back(r.end);
      }
      EXPECT_EQ(show(counted_matched, counted_offsets), show(matched, offsets))
          << counted << " on \"" << escape(subject) << "\"";
      // Asked only whether, the search may answer without the matcher: the same answer.
      EXPECT_EQ(regex::regex_execute(&ours, subject.c_str(), 0, nullptr, 0) == 0, matched)
          << pattern << " on \"" << escape(subject) << "\" without ranges";
      std::string a = show(matched, offsets), b = show(theirs.matched, theirs.offsets);
      if (a == b)
        continue;
      std::string where = std::string(extended ? "ERE " : "BRE ") + pattern + " on \"" +
                          escape(subject) + "\": ours " + a + ", C library " + b;
      bool same_match =
          matched == theirs.matched &&
          (!matched || (offsets[0] == theirs.offsets[0] && offsets[1] == theirs.offsets[1]));
      if (same_match) {
        const char* reason =
            intended_sub_match_difference(gen, extended, subject, offsets, theirs.offsets);
        if (reason) {
          std::printf("%s: %s\n", reason, where.c_str());
          ++intended;
          continue;
        }
      }
      ADD_FAILURE() << where;
      ++differences;
    }
    regex::regex_free(&ours);
    regex::regex_free(&ours_counted);
  }
  std::printf("%s: %d cases compared, %d intended sub-match differences\n",
              extended ? "ERE" : "BRE", compared, intended);
  EXPECT_EQ(differences, 0);
}

// Searches that once gave up (and answered "no match"): long runs that leave many failure
// points, and back-references over a run that can be split into iterations in exponentially
// many ways. Both engines must agree on whether there is a match and where it ends. The
// start may differ only where marked: ours does not repeat an empty iteration after a
// non-empty one, so "(a*)*\\1b" cannot take the "a" before the "b" (the group would have
// to end empty after taking it) and its match begins one later.
TEST(RegexOracle, LongAndBackReferenceSearches) {
  // Random a's and b's: "(a|b)*a(a|b){12}" has a state for each of the 2^13 ways the last
  // bytes can stand, more than the scan's automaton keeps, so the search goes on without it.
  std::string ab;
  for (unsigned state = 7, i = 0; i < 20000; ++i) {
    state = state * 1103515245u + 12345u;
    ab += (state >> 16) & 1 ? 'a' : 'b';
  }
  struct long_case {
    const char* pattern;
    int cflags;
    std::string subject;
    bool empty_loop_start; // the start differs by the empty-iteration rule
  } cases[] = {
      {"\\(a*\\)*\\1b", 0, std::string(19, 'a') + "cab", true},
      {"\\(a*\\)*\\1b", 0, std::string(20, 'a') + "cab", true},
      {"(a*)*\\1b", REG_EXTENDED, std::string(20, 'a') + "cab", true},
      {"\\(a*\\)*\\1b", 0, std::string(20, 'a') + "b", false},
      {"\\(a*\\)*\\1c", 0, std::string(20, 'a') + "b", false},
      {"(a|b)*c", REG_EXTENDED, std::string(3500, 'a') + "c", false},
      {"(a|b)*c", REG_EXTENDED, std::string(20000, 'a') + "c", false},
      {"(a|b)*abb", REG_EXTENDED, std::string(5000, 'a') + "abb", false},
      {"(a|b)*a(a|b){12}c", REG_EXTENDED, ab + "c", false},
      {"b(a|b){12}c", REG_EXTENDED, ab + "c", false},
      {"(a|b)*a(a|b){12}c", REG_EXTENDED, ab + "cabaabbbabaabc", false},
  };
  for (const long_case& c : cases) {
    std::string where = std::string(c.pattern) + " on " + std::to_string(c.subject.size()) +
                        " bytes ending \"" + c.subject.substr(c.subject.size() - 3) + "\"";
    regex::regex_pattern ours;
    ASSERT_EQ(regex::regex_compile(&ours, c.pattern, c.cflags), 0) << where;
    int n = int(ours.re_nsub) + 1;
    std::vector<regex::regex_match_range> ranges(static_cast<size_t>(n));
    int code = regex::regex_execute(&ours, c.subject.c_str(), size_t(n), ranges.data(), 0);
    regex::regex_free(&ours);
    oracle::result theirs = oracle::glibc_run(c.pattern, c.cflags, c.subject.c_str(), 1, 0);
    ASSERT_TRUE(code == 0 || code == 1 /* no match */) << where << ": " << code;
    ASSERT_EQ(code == 0, theirs.matched) << where;
    if (!theirs.matched)
      continue;
    EXPECT_EQ(ranges[0].end, theirs.offsets[1]) << where;
    if (ranges[0].start != theirs.offsets[0]) {
      EXPECT_TRUE(c.empty_loop_start) << where << ": ours starts at " << ranges[0].start
                                      << ", the C library at " << theirs.offsets[0];
      std::printf("start differs by the empty-iteration rule: %s: ours %d, C library %d\n",
                  where.c_str(), ranges[0].start, theirs.offsets[0]);
    }
  }
}

// Every compile flag (REG_ICASE, REG_NEWLINE, REG_NOSUB) and execution flag (REG_NOTBOL,
// REG_NOTEOL) combination on generated patterns, and the three ways of asking: every
// group's range, only the whole match's (one range), only whether (no range, or
// REG_NOSUB). The whole match must be the C library's in each, and the same however it is
// asked for: searches that need no group's range take it from the scan alone.
void compare_flag_combinations(bool extended, uint64_t seed, int patterns, int subjects) {
  generator gen(seed);
  int differences = 0, compared = 0;
  for (int i = 0; i < patterns; ++i) {
    std::string pattern = gen.pattern(extended);
    std::vector<std::string> texts;
    for (int j = 0; j < subjects; ++j) {
      std::string text = gen.subject();
      // Some upper-case letters for REG_ICASE.
      for (char& c : text)
        if (c != '\n' && gen.below(3) == 0)
          c = char(c - 'a' + 'A');
      texts.push_back(text);
    }
    for (int extra : {0, REG_ICASE, REG_NEWLINE, REG_ICASE | REG_NEWLINE}) {
      const int cflags = (extended ? REG_EXTENDED : 0) | extra;
      regex::regex_pattern ours, ours_nosub;
      if (regex::regex_compile(&ours, pattern.c_str(), cflags) != 0 ||
          oracle::glibc_run(pattern.c_str(), cflags, "", 0, 0).compile_code != 0) {
        regex::regex_free(&ours);
        continue;
      }
      ASSERT_EQ(regex::regex_compile(&ours_nosub, pattern.c_str(), cflags | REG_NOSUB), 0);
      const size_t n = ours.re_nsub + 1;
      for (const std::string& text : texts) {
        for (int eflags : {0, REG_NOTBOL, REG_NOTEOL, REG_NOTBOL | REG_NOTEOL}) {
          ++compared;
          std::string where = std::string(extended ? "ERE " : "BRE ") + pattern + " cflags " +
                              std::to_string(cflags) + " eflags " + std::to_string(eflags) +
                              " on \"" + escape(text) + "\"";
          oracle::result theirs =
              oracle::glibc_run(pattern.c_str(), cflags, text.c_str(), 1, eflags);
          std::vector<regex::regex_match_range> all(n), one(1);
          bool matched = regex::regex_execute(&ours, text.c_str(), n, all.data(), eflags) == 0;
          bool one_matched = regex::regex_execute(&ours, text.c_str(), 1, one.data(), eflags) == 0;
          bool whether = regex::regex_execute(&ours, text.c_str(), 0, nullptr, eflags) == 0;
          bool nosub =
              regex::regex_execute(&ours_nosub, text.c_str(), 1, one.data() + 0, eflags) == 0;
          std::string a = show(matched, {all[0].start, all[0].end});
          std::string b = show(one_matched, {one[0].start, one[0].end});
          std::string c = show(theirs.matched, theirs.offsets);
          if (a != c || b != c || whether != theirs.matched || nosub != theirs.matched) {
            ADD_FAILURE() << where << ": ours " << a << ", one range " << b << ", whether "
                          << whether << ", REG_NOSUB " << nosub << ", C library " << c;
            ++differences;
          }
        }
      }
      regex::regex_free(&ours);
      regex::regex_free(&ours_nosub);
    }
  }
  std::printf("%s with flags: %d cases compared\n", extended ? "ERE" : "BRE", compared);
  EXPECT_EQ(differences, 0);
}

TEST(RegexOracle, Extended) {
  compare(true, 1, 2000, 8);
}
TEST(RegexOracle, Basic) {
  compare(false, 2, 2000, 8);
}
TEST(RegexOracle, ExtendedFlagCombinations) {
  compare_flag_combinations(true, 3, 500, 4);
}
TEST(RegexOracle, BasicFlagCombinations) {
  compare_flag_combinations(false, 4, 500, 4);
}

} // namespace
