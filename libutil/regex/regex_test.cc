// Compilation errors, match semantics and the older interfaces of the regex engine. Match
// results are written as "start-end" for the whole match followed by "(start-end)" per
// group, "-" for a group that did not take part.
#include "libutil/regex/regex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "libutil/regex/program.h"

using namespace regex;

namespace {

constexpr int ERE = REG_EXTENDED;
constexpr int BRE = 0;

std::string describe(const regex_match_range* r, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    std::string range =
        r[i].start < 0 ? "-" : std::to_string(r[i].start) + "-" + std::to_string(r[i].end);
    out += i == 0 ? range : "(" + range + ")";
  }
  return out;
}

// "error N", "nomatch", or the ranges of the whole match and every group.
std::string run(const std::string& pattern, int cflags, const std::string& subject,
                int eflags = 0) {
  regex_pattern re;
  int code = regex_compile(&re, pattern.c_str(), cflags);
  if (code != 0)
    return "error " + std::to_string(code);
  size_t n = re.re_nsub + 1;
  regex_match_range ranges[16];
  int found = regex_execute(&re, subject.c_str(), n, ranges, eflags);
  regex_free(&re);
  return found == 0             ? describe(ranges, n)
         : found == REG_NOMATCH ? "nomatch"
                                : "failed " + std::to_string(found);
}

TEST(RegexCompile, DriverVersionPattern) {
  const char* version = "^([1-9][0-9]*|0)(\\.([1-9][0-9]*|0))*$";
  regex_pattern re;
  ASSERT_EQ(regex_compile(&re, version, REG_EXTENDED | REG_NOSUB), 0);
  struct {
    const char* text;
    int result;
  } cases[] = {{"1", 0},  {"10.2", 0}, {"0.1.12", 0}, {"0", 0},  {"01", 1},
               {"1.", 1}, {"1..2", 1}, {"", 1},       {".1", 1}, {"1.02", 1}};
  for (const auto& c : cases)
    EXPECT_EQ(regex_execute(&re, c.text, 0, nullptr, 0), c.result) << c.text;
  regex_free(&re);
}

TEST(RegexCompile, ErrorCodes) {
  struct {
    std::string pattern;
    int cflags;
    int code;
  } cases[] = {
      {"a{2,1}b", ERE, REG_BADBR},
      {"a{2,1}", ERE, REG_EBRACE},
      {"a{1", ERE, REG_EBRACE},
      {"a{1,", ERE, REG_EBRACE},
      {"a{40000}", ERE, REG_BADBR},
      {"a{1,40000}", ERE, REG_BADBR},
      {"a{x}", ERE, REG_BADBR},
      {"a\\{1", BRE, REG_EBRACE},
      {"*a", ERE, REG_BADRPT},
      {"a|*b", ERE, REG_BADRPT},
      {"(+a)", ERE, REG_BADRPT},
      {"{1}a", ERE, REG_BADRPT},
      {"*a", BRE, 0},
      {"\\(*a\\)", BRE, 0},
      {"[[:foo:]]", ERE, REG_ECTYPE},
      {"[[:foo:]]", BRE, REG_ECTYPE},
      {"[[:alpha:]", ERE, REG_EBRACK},
      {"[[:alpha:]", BRE, REG_EBRACK},
      {"[z-a]", ERE, REG_ERANGE},
      {"[z-a]", BRE, REG_ERANGE},
      {"[a-c-e]", ERE, REG_ERANGE},
      {"[[:digit:]-z]", ERE, REG_ERANGE},
      {"[a-", ERE, REG_EEND},
      {"[[.ab.]]", ERE, REG_ECOLLATE},
      {"[[=a=]b]", ERE, 0},
      {"[", ERE, REG_EBRACK},
      {"[abc", BRE, REG_EBRACK},
      {"[]a]", ERE, 0},
      {"(a", ERE, REG_EPAREN},
      {"((a)", ERE, REG_EPAREN},
      {"a)", ERE, 0},
      {"a\\)", BRE, REG_EPAREN},
      {"\\(a", BRE, REG_EPAREN},
      {"\\2(a)", ERE, REG_ESUBREG},
      {"\\(a\\)\\2", BRE, REG_ESUBREG},
      {"a\\", ERE, REG_EESCAPE},
      {"a\\", BRE, REG_EESCAPE},
      {std::string(70000, 'a'), ERE, REG_ESIZE},
      // A loop whose jump back would not fit the 16-bit distance field.
      {"(" + std::string(40000, 'a') + ")*", ERE, REG_ESIZE},
  };
  for (const auto& c : cases) {
    regex_pattern re;
    EXPECT_EQ(regex_compile(&re, c.pattern.c_str(), c.cflags), c.code)
        << c.pattern.substr(0, 40) << (c.cflags ? " (extended)" : " (basic)");
    regex_free(&re);
  }
}

TEST(RegexCompile, ErrorText) {
  char buffer[64];
  EXPECT_EQ(regex_error_text(8, nullptr, buffer, 5), 18u);
  EXPECT_STREQ(buffer, "Unma");
  EXPECT_EQ(regex_error_text(REG_BADBR, nullptr, buffer, sizeof buffer), 24u);
  EXPECT_STREQ(buffer, "Invalid content of \\{\\}");
  // A zero size only measures.
  buffer[0] = 'x';
  EXPECT_EQ(regex_error_text(REG_NOERROR, nullptr, buffer, 0), 8u);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(regex_error_text(REG_ESIZE, nullptr, buffer, 1), 27u);
  EXPECT_STREQ(buffer, "");
}

TEST(RegexCompile, ProgramShapes) {
  struct {
    const char* pattern;
    int cflags;
    const char* program;
  } cases[] = {
      // A literal run stays one instruction unless a repetition follows its last byte.
      {"abc", ERE, "0: literal \"abc\"\n"},
      {"abc*", ERE,
       "0: literal \"ab\"\n4: push_alternative ->13\n7: literal \"c\"\n10: loop_jump ->4\n"},
      {"a+", ERE,
       "0: dummy_alternative_jump ->6\n3: push_alternative ->12\n6: literal \"a\"\n"
       "9: loop_jump ->3\n"},
      {"a?", ERE, "0: push_alternative ->6\n3: literal \"a\"\n"},
      {"a|b", ERE,
       "0: push_alternative ->9\n3: literal \"a\"\n6: jump_alternative_end ->12\n"
       "9: literal \"b\"\n"},
      {"(a|b)", ERE,
       "0: group_start 1 0\n3: push_alternative ->12\n6: literal \"a\"\n"
       "9: jump_alternative_end ->15\n12: literal \"b\"\n15: push_dummy_alternative\n"
       "16: group_end 1 0\n"},
      {"a{2,3}", ERE,
       "0: set_count ->21 #2\n5: set_count ->13 #2\n10: count_enter ->23 #2\n"
       "15: literal \"a\"\n18: count_jump ->10 #2\n"},
      {"a{0}", ERE, "0: jump ->6\n3: literal \"a\"\n"},
      {"[^a-c]", ERE, "0: not_set abc\n"},
      {"\\(a\\)\\1", BRE, "0: group_start 1 0\n3: literal \"a\"\n6: group_end 1 0\n9: backref 1\n"},
      {".*\n", ERE,
       "0: push_alternative_keep_position ->7\n3: any\n4: jump ->3\n7: literal \"\\x0a\"\n"},
  };
  for (const auto& c : cases) {
    regex_pattern re;
    ASSERT_EQ(regex_compile(&re, c.pattern, c.cflags | REG_NEWLINE * (c.pattern[1] == '*')), 0)
        << c.pattern;
    EXPECT_EQ(dump_program(re), c.program) << c.pattern;
    regex_free(&re);
  }
}

TEST(RegexMatch, LeftmostLongestAndGroups) {
  struct {
    const char* pattern;
    int cflags;
    const char* subject;
    const char* expected;
  } cases[] = {
      {"(a|ab)(c|bcd)(d*)", ERE, "abcd", "0-4(0-1)(1-4)(4-4)"},
      {"(a*)*", ERE, "b", "0-0(0-0)"},
      {"(a*)+", ERE, "b", "0-0(0-0)"},
      {"(a|b)*c", ERE, "abac", "0-4(2-3)"},
      {"(.)*", ERE, "ab", "0-2(1-2)"},
      {"([ab])*", ERE, "abba", "0-4(3-4)"},
      {"x*", ERE, "aaa", "0-0"},
      {"a+", ERE, "baaac", "1-4"},
      {"(wee|week)(knights|night)", ERE, "weeknights", "0-10(0-3)(3-10)"},
      {"a{2,3}", ERE, "aaaa", "0-3"},
      {"a{2}", ERE, "a", "nomatch"},
      {"(ab){2}c", ERE, "ababc", "0-5(2-4)"},
      {"a{0,1}b", ERE, "ab", "0-2"},
      {"\\(a*\\)b\\1", BRE, "aabaa", "0-5(0-2)"},
      {"\\(a\\)*b\\1", BRE, "b", "nomatch"}, // the group did not take part
      {"a\\{2\\}", BRE, "aa", "0-2"},
      {"a\\|b", BRE, "b", "0-1"},
      {"a\\+", BRE, "aa", "0-2"},
      {"a+", BRE, "a+", "0-2"},
      {"*a", BRE, "*a", "0-2"},
      {"a)", ERE, "a)", "0-2"},
      {"^a|b$", ERE, "cb", "1-2"},
      {"[[:digit:]]+", ERE, "ab123c", "2-5"},
      {"[]a]+", ERE, "x]a]", "1-4"},
      {"[a-]+", ERE, "x-a", "1-3"},
      {"\\bfoo\\b", ERE, "a foo b", "2-5"},
      {"\\<o", ERE, "foo o", "4-5"},
      {"\\w+", ERE, "  ab_1 ", "2-6"},
      {"ABC", ERE | REG_ICASE, "xabc", "1-4"},
      {"[A-C]+", ERE | REG_ICASE, "xcBa", "1-4"},
      {"\\(.\\)\\1", BRE | REG_ICASE, "aA", "0-2(0-1)"},
      {"a.c", ERE, "a\nc", "0-3"},
      {"a.c", ERE | REG_NEWLINE, "a\nc", "nomatch"},
      {"a[^x]c", ERE | REG_NEWLINE, "a\nc", "nomatch"},
      {"^b", ERE, "a\nb", "nomatch"},
      {"^b", ERE | REG_NEWLINE, "a\nb", "2-3"},
      {"a$", ERE | REG_NEWLINE, "a\nb", "0-1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(run(c.pattern, c.cflags, c.subject), c.expected)
        << c.pattern << " on \"" << c.subject << "\"";
}

// Sub-match ranges once reported wrongly for groups inside repetitions: ranges ending
// before they start, left over from abandoned iterations, or missing the last required
// iteration; and whole matches lost when a loop dropped a failure point of its body.
// `n` random a's and b's, then `tail`.
std::string a_or_b(size_t n, const char* tail) {
  std::string out;
  unsigned state = 3;
  for (size_t i = 0; i < n; ++i) {
    state = state * 1103515245u + 12345u;
    out += (state >> 16) & 1 ? 'a' : 'b';
  }
  return out + tail;
}

TEST(RegexMatch, FormerBugs) {
  const std::string words =
      "the driver reads options and runs passes over each input file and writes it\n";
  std::string many_words;
  while (many_words.size() < 8000)
    many_words += words;
  const std::string long_ab = a_or_b(1 << 20, "abbc"); // 1 MB and 4 bytes
  const std::string end = std::to_string(long_ab.size());
  const std::string before = std::to_string(long_ab.size() - 1);
  struct {
    const char* pattern;
    int cflags;
    std::string subject;
    std::string expected;
  } cases[] = {
      {"(b?a+|[^a]*)+[[:alpha:]c-]*b", ERE, "ccabc", "0-4(2-3)"},
      {"(b?a+|[^a]*)+[[:alpha:]c-]*b", ERE, "c\nbbcb", "0-6(0-5)"},
      {"(a*.?)+b", ERE, "bccbc", "0-4(2-3)"},
      {"(([[:alpha:]c-]*b*)*[[:alpha:]c-]?[^a]*)b([ab]{0}[^a])", ERE, "cbb", "0-3(0-1)(0-1)(2-3)"},
      {"b\\{1,\\}\\(\\([[:alpha:]c-]\\{0,1\\}\\|[ab]\\{2\\}b[ab]*\\)*"
       "\\(a[[:alpha:]c-][[:alpha:]c-]\\)\\{1,\\}b\\{0,1\\}\\)\\{0,1\\}b*\\|[ab]c",
       BRE, "bbaaccb", "0-7(2-7)(2-3)(3-6)"},
      // The inner group keeps its range from the last iteration that set it.
      {"(x(a)?|y*)*", ERE, "xay", "0-3(2-3)(1-2)"},
      // A required iteration that matches empty is the last one reported.
      {"(a*){2}", ERE, "a", "0-1(1-1)"},
      {"\\([[:alpha:]c-]*[^a]\\{0,1\\}\\)\\{2\\}", BRE, "c", "0-1(1-1)"},
      {"a\\|[[:alpha:]c-]\\([ab]*\\)\\{2,4\\}", BRE, "baac", "0-3(3-3)"},
      // An optional iteration does not match empty after a non-empty one.
      {"(a|b*){1,3}", ERE, "aaa", "0-3(2-3)"},
      // An anchor inside the body: the required second iteration must still be tried.
      {"(^|a){2}", ERE, "a", "0-1(0-1)"},
      // Loop bodies with optional parts of their own.
      {"[[:alpha:]c-].|(.{2,3})*", ERE, "acbcaca", "0-7(5-7)"},
      {"(a)*([[:alpha:]c-]..{0,1})+", ERE, "cabb", "0-4(-)(2-4)"},
      // Thousands of required empty iterations stay within the failure stack.
      {"(b*|a){30000}", ERE, "", "0-0(0-0)"},
      // Finding the byte pairs a match may start with walks closures as it goes, which
      // once moved the first one from under it.
      {"(b*|a){30}/", ERE, ")", "nomatch"},
      // Counted loops inside counted loops: once exponential in the run, or given up on
      // (written out for the scan, or ended by a match as long as the program allows).
      {"(a{1,8}){1,8}", ERE, std::string(65, 'a'), "0-64(56-64)"},
      {"(a{1,8}){1,8}", ERE, std::string(63, 'a') + "c", "0-63(56-63)"},
      {"(a{1,8}){1,8}b", ERE, std::string(63, 'a') + "c", "nomatch"},
      {"(a{1,10}){1,10}", ERE, std::string(101, 'a'), "0-100(90-100)"},
      {"a{1,255}{1,255}", ERE, std::string(65026, 'a'), "0-65025"},
      {"(a{1,255}){1,255}", ERE, std::string(65026, 'a'), "0-65025(64770-65025)"},
      {"([a-z]{1,8} ?){1,8}!", ERE, many_words, "nomatch"},
      {"([a-z]{1,8} ?){1,8}!", ERE, many_words + "passes!", "8056-8063(8056-8062)"},
      {"([a-z]{1,10}[ ]?){1,10}Z", ERE, many_words, "nomatch"},
      {"([a-z]{1,10}[ ]?){1,10}Z", ERE, "runs passesZ", "0-12(5-11)"},
      // Too large to write out: scanned with the counts in the threads. Once given up on
      // (REG_ESPACE) where no match is as long as the program allows.
      {"a{1,255}{1,255}", ERE, std::string(1000, 'a') + "c", "0-1000"},
      {"(a{1,255}){1,255}", ERE, std::string(1000, 'a') + "c", "0-1000(765-1000)"},
      {"a{1,255}{1,255}b", ERE, std::string(1000, 'a') + "c", "nomatch"},
      {"(a{1,255}){1,255}$", ERE, std::string(65025, 'a'), "0-65025(64770-65025)"},
      {"(a|ab){1,300}{1,300}c", ERE, std::string(600, 'a') + "bc", "0-602(599-601)"},
      // Required iterations that may be empty.
      {"(|a){255}{255}", ERE, std::string(500, 'a') + "c", "0-500(499-500)"},
      {"(a*){200}{200}", ERE, std::string(1000, 'a') + "c", "0-1000(1000-1000)"},
      {"([a-z]{1,100} ?){1,100}!", ERE, many_words, "nomatch"},
      {"([a-z]{1,100} ?){1,100}!", ERE, many_words + "passes!", "8056-8063(8056-8062)"},
      {"(x|[a-z]{2,50}){3,200}[.]", ERE, many_words + "reads x options.", "8064-8072(8069-8071)"},
      // Position tests inside such loops.
      {"(^|[a-z]{1,100} ){2,100}x", ERE, "ab cd x", "0-7(3-6)"},
      {"(\\b[a-z]{1,100}\\b ?){1,100}!", ERE, many_words + "passes!", "8056-8063(8056-8062)"},
      // Written-out counts around alternations, nested, and after an optional prefix.
      {"(ab|a){2,3}c", ERE, "aababc", "0-6(3-5)"},
      {"x{0,2}(a|b){2}{2}y", ERE, "xxxababy", "1-8(6-7)"},
      // Match ranges over a megabyte: the failure stack once gave up from 800 KB.
      {"(a|b)*c", ERE, long_ab,
       "0-" + end + "(" + std::to_string(long_ab.size() - 2) + "-" + before + ")"},
      {"(a|b)*abb", ERE, long_ab, "0-" + before + "(1048575-1048576)"},
      {"((a)|b)*c", ERE, long_ab,
       "0-" + end + "(" + std::to_string(long_ab.size() - 2) + "-" + before + ")(1048576-1048577)"},
  };
  for (const auto& c : cases) {
    std::string where = std::string(c.pattern) + " on \"" + c.subject.substr(0, 80) + "\" (" +
                        std::to_string(c.subject.size()) + " bytes)";
    std::string found = run(c.pattern, c.cflags, c.subject);
    EXPECT_EQ(found, c.expected) << where;
    // Whether there is a match does not depend on the ranges asked for.
    regex_pattern re;
    ASSERT_EQ(regex_compile(&re, c.pattern, c.cflags), 0) << where;
    int whether = regex_execute(&re, c.subject.c_str(), 0, nullptr, 0);
    EXPECT_EQ(whether, found == "nomatch" ? REG_NOMATCH : REG_NOERROR) << where;
    regex_free(&re);
  }
}

TEST(RegexMatch, ExecutionFlags) {
  EXPECT_EQ(run("^a", ERE, "a", REG_NOTBOL), "nomatch");
  EXPECT_EQ(run("^a", ERE | REG_NEWLINE, "a\na", REG_NOTBOL), "2-3");
  EXPECT_EQ(run("a$", ERE, "a", REG_NOTEOL), "nomatch");
  EXPECT_EQ(run("a$", ERE | REG_NEWLINE, "a\na", REG_NOTEOL), "0-1");
}

TEST(RegexMatch, NoSubLeavesRangesUntouched) {
  regex_pattern re;
  ASSERT_EQ(regex_compile(&re, "(a)(b)", REG_EXTENDED | REG_NOSUB), 0);
  regex_match_range ranges[3] = {{7, 7}, {7, 7}, {7, 7}};
  EXPECT_EQ(regex_execute(&re, "xab", 3, ranges, 0), 0);
  for (const auto& r : ranges)
    EXPECT_EQ(r.start, 7);
  regex_free(&re);
}

TEST(RegexMatch, RangesBeyondTheGroupsAreUnset) {
  regex_pattern re;
  ASSERT_EQ(regex_compile(&re, "(a)", REG_EXTENDED), 0);
  regex_match_range ranges[4];
  ASSERT_EQ(regex_execute(&re, "a", 4, ranges, 0), 0);
  EXPECT_EQ(describe(ranges, 4), "0-1(0-1)(-)(-)");
  regex_free(&re);
}

TEST(RegexMatch, ManyFailurePointsFinish) {
  // Every iteration of these loops leaves failure points behind, more than a fixed stack of
  // 81,920 items holds for long subjects: the stack grows with the subject, and the groups
  // are found as well as whether and where.
  struct many_points_case {
    const char* pattern;
    std::string subject;
    const char* expected;
  } cases[] = {
      {"(a|b)*c", std::string(100, 'a') + "c", "0-101(99-100)"},
      {"(a|b)*c", std::string(3500, 'a') + "c", "0-3501(3499-3500)"},
      {"(a|b)*c", std::string(20000, 'a') + "c", "0-20001(19999-20000)"},
      {"(a|b)*abb", std::string(5000, 'a') + "abb", "0-5003(4999-5000)"},
  };
  for (const many_points_case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " over " + std::to_string(c.subject.size()));
    EXPECT_EQ(run(c.pattern, ERE, c.subject), c.expected);
    regex_pattern re;
    ASSERT_EQ(regex_compile(&re, c.pattern, ERE), 0);
    regex_registers regs;
    EXPECT_EQ(regex_search(&re, c.subject.c_str(), int(c.subject.size()), 0, 0, &regs), 0);
    EXPECT_EQ(regex_search(&re, c.subject.c_str(), int(c.subject.size()), 0, 0, nullptr), 0);
    regex_free(&re);
    std::free(regs.start);
    std::free(regs.end);
  }
}

TEST(RegexMatch, HardSearchesFinishAtOnce) {
  // Searches that once cost a backtracking attempt per start position, or an exponential
  // number of ways to split a run: each ends at once with the right answer.
  struct hard_case {
    const char* pattern;
    std::string subject;
    const char* expected; // "" for no match
  } cases[] = {
      {"([a-z]+)*x", "abcdefghijklmnopqrstuvwxyzabcdefghijklmn", "0-24(0-23)"},
      {"(a|aa)*c|b", std::string(30, 'a') + "b", "30-31(-)"},
      {"a*b", std::string(10000, 'a'), ""},
      {"[[:alpha:]]*[0-9]", std::string(10000, 'x'), ""},
      {"(a|aa)*b", std::string(30, 'a'), ""},
      {"(a*)*b", std::string(40, 'a'), ""},
      {"(a*)*b", std::string(40, 'a') + "b", "0-41(0-40)"},
      {"x(a|aa)*y", std::string(5000, 'x') + std::string(30, 'a') + "y", "4999-5031(5029-5030)"},
      // The first alternative tries every way of splitting the run before the second.
      {"(a*)*b|a*c", std::string(40, 'a') + "c", "0-41(-)"},
      // Back-references: every split of the run into iterations leaves other registers.
      {"(a*)*\\1b", std::string(20, 'a') + "cab", "22-23(22-22)"},
      {"(a*)*\\1b", std::string(200, 'a') + "cab", "202-203(202-202)"},
      {"(a*)*\\1b", std::string(1000, 'a') + "cab", "1002-1003(1002-1002)"},
      // Counted loops: their counts are part of what the search remembers.
      {"(a|aa){0,60}c|b", std::string(60, 'a') + "b", "60-61(-)"},
      // Required iterations that may be empty at an anchor: once a state per iteration
      // left, each compared with the others (a minute for the second).
      {"(a|$){30000}", "\x12", "1-1(1-1)"},
      {"(a|$){30000}", "aa", "0-2(2-2)"},
      {"(^|a,i\x01 `\"|a){30000}", "`\"|a#{)0002", "0-0(0-0)"},
  };
  auto begin = std::chrono::steady_clock::now();
  for (const hard_case& c : cases) {
    SCOPED_TRACE(c.pattern);
    regex_pattern re;
    ASSERT_EQ(regex_compile(&re, c.pattern, REG_EXTENDED), 0);
    regex_match_range ranges[2];
    int result = regex_execute(&re, c.subject.c_str(), 2, ranges, 0);
    EXPECT_EQ(result == 0 ? describe(ranges, 2) : "", c.expected);
    EXPECT_EQ(regex_execute(&re, c.subject.c_str(), 0, nullptr, 0), *c.expected ? 0 : 1);
    regex_free(&re);
  }
  // An exponential search would run for hours: the bound tells that apart from a slow
  // build (the sanitizer tree, whose coverage instrumentation doubles this loop's time, on
  // a loaded machine took 4 to 8 seconds), without timing the matcher.
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  EXPECT_LT(seconds, 60.0);
}

TEST(RegexMatch, AGivenUpSearchIsNotANoMatch) {
  // Six groups over a run of a's have more states than the search may remember, and no
  // way of them matches: once its memory is used up the search gives up after its budget,
  // and says so (-2; REG_ESPACE from the execute) instead of "no match".
  regex_pattern re;
  ASSERT_EQ(regex_compile(&re, "\\(a*\\)\\(a*\\)\\(a*\\)\\(a*\\)\\(a*\\)\\(a*\\)\\1x", BRE), 0);
  std::string subject = std::string(100, 'a') + "b";
  EXPECT_EQ(regex_execute(&re, subject.c_str(), 0, nullptr, 0), REG_ESPACE);
  regex_registers regs;
  EXPECT_EQ(regex_search(&re, subject.c_str(), int(subject.size()), 0, 0, &regs), -2);
  regex_free(&re);
  std::free(regs.start);
  std::free(regs.end);
  char text[64];
  regex_error_text(REG_ESPACE, nullptr, text, sizeof text);
  EXPECT_STREQ(text, "Memory exhausted");
}

TEST(RegexMatch, MatchAtTheStop) {
  // Nothing can be read at the stop: a pattern that must read fails there, an empty one
  // matches.
  regex_pattern re;
  ASSERT_EQ(regex_compile(&re, "a|(b*)", REG_EXTENDED), 0);
  regex_registers regs;
  EXPECT_EQ(regex_match_2(&re, nullptr, 0, "ab", 2, 0, &regs, 0), 0);
  regex_free(&re);
  ASSERT_EQ(regex_compile(&re, "a", REG_EXTENDED), 0);
  EXPECT_EQ(regex_match_2(&re, nullptr, 0, "ab", 2, 0, nullptr, 0), -1);
  EXPECT_EQ(regex_match(&re, "", 0, 0, nullptr), -1);
  regex_free(&re);
  std::free(regs.start);
  std::free(regs.end);
}

TEST(RegexSearch, BackwardRangeAndTwoStrings) {
  regex_pattern re;
  ASSERT_EQ(regex_compile(&re, "ab", REG_EXTENDED), 0);
  const char* s = "abxabxab";
  EXPECT_EQ(regex_search(&re, s, 8, 0, 8, nullptr), 0);
  EXPECT_EQ(regex_search(&re, s, 8, 7, -7, nullptr), 6);
  EXPECT_EQ(regex_search(&re, s, 8, 5, -5, nullptr), 3);
  EXPECT_EQ(regex_search(&re, s, 8, 1, 1, nullptr), -1);
  EXPECT_EQ(regex_search(&re, s, 8, 9, 1, nullptr), -1);
  // The subject "xa" + "bx" is searched as one string.
  regex_registers regs;
  EXPECT_EQ(regex_search_2(&re, "xa", 2, "bx", 2, 0, 4, &regs, 4), 1);
  ASSERT_GE(regs.num_regs, 30u); // allocated by the search
  EXPECT_EQ(regs.start[0], 1);
  EXPECT_EQ(regs.end[0], 3);
  std::free(regs.start);
  std::free(regs.end);
  regex_free(&re);
}

TEST(RegexSearch, SkippedStartsCouldNotMatch) {
  // A forward search skips the starts whose byte, or whose first two bytes, cannot begin a
  // match. Matching at each position in turn (which skips nothing) must find the same
  // leftmost match, over one string and split in two at every place.
  struct {
    const char* pattern;
    int cflags;
    const char* subject;
  } cases[] = {
      {"(error|value) [a-z]+ (key|dog)$", ERE | REG_NEWLINE,
       "ever erred: error in keys\nvalue vat dogma\nerror of dog\n"},
      {"(error|value) [a-z]+ (key|dog)$", ERE | REG_NEWLINE, "eerror x key"},
      {"ab|ac|b", ERE, "aaaaxacab"},
      {"x[0-9]{2}", ERE, "x1xx12x9x34"},
      {"a(b|$)", ERE, "aaaab"},
      {"e[rv]", ERE, "ee e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " on \"" + c.subject + "\"");
    regex_pattern re;
    ASSERT_EQ(regex_compile(&re, c.pattern, c.cflags), 0);
    int n = int(std::strlen(c.subject));
    for (int split = 0; split <= n; ++split) {
      const char* s2 = c.subject + split;
      int expected_at = -1, expected_length = -1;
      for (int p = 0; p <= n && expected_at < 0; ++p) {
        int length = regex_match_2(&re, c.subject, split, s2, n - split, p, nullptr, n);
        if (length >= 0)
          expected_at = p, expected_length = length;
      }
      regex_registers regs;
      EXPECT_EQ(regex_search_2(&re, c.subject, split, s2, n - split, 0, n, &regs, n), expected_at)
          << "split at " << split;
      if (expected_at >= 0)
        EXPECT_EQ(regs.end[0] - regs.start[0], expected_length) << "split at " << split;
      std::free(regs.start);
      std::free(regs.end);
    }
    regex_free(&re);
  }
}

TEST(RegexSearch, LineStartOnlyAtTheStartOfTheSubject) {
  regex_pattern re;
  ASSERT_EQ(regex_compile(&re, "b*^b", REG_EXTENDED), 0);
  // Even when the second string is empty, "^" holds at position 0 only.
  EXPECT_EQ(regex_search_2(&re, "ab", 2, "", 0, 0, 2, nullptr, 2), -1);
  EXPECT_EQ(regex_search_2(&re, "ba", 2, "", 0, 0, 2, nullptr, 2), 0);
  regex_free(&re);
}

TEST(RegexOlderInterface, GlobalSyntaxAndSinglePattern) {
  uint64_t old = regex_set_syntax(syn_posix_extended);
  regex_pattern re;
  EXPECT_EQ(regex_compile_pattern("(a", 2, &re), std::string("Unmatched ( or \\("));
  EXPECT_EQ(regex_compile_pattern("a)", 2, &re), nullptr);
  EXPECT_EQ(regex_match(&re, "a)", 2, 0, nullptr), 2);
  EXPECT_EQ(regex_compile_pattern("(a))", 4, &re), nullptr);
  regex_set_syntax(syn_posix_basic);
  EXPECT_EQ(regex_compile_pattern("a\\)", 3, &re), std::string("Unmatched ) or \\)"));
  regex_free(&re);

  regex_set_syntax(syn_posix_extended);
  EXPECT_EQ(regex_compile_single("b+c"), nullptr);
  EXPECT_EQ(regex_execute_single("abbc"), 1);
  EXPECT_EQ(regex_execute_single("abd"), 0);
  EXPECT_EQ(regex_compile_single(nullptr), nullptr); // keeps b+c
  EXPECT_EQ(regex_execute_single("bc"), 1);
  EXPECT_EQ(regex_compile_single("("), std::string("Unmatched ( or \\("));
  EXPECT_EQ(regex_execute_single("("), 0); // a failed compile leaves nothing to run
  regex_set_syntax(old);
}

TEST(RegexOlderInterface, CallerRegistersGrow) {
  regex_set_syntax(syn_posix_extended);
  regex_pattern re;
  ASSERT_EQ(regex_compile_pattern("(a)(b)(c)", 9, &re), nullptr);
  regex_registers regs;
  auto* starts = static_cast<int32_t*>(std::malloc(2 * sizeof(int32_t)));
  auto* ends = static_cast<int32_t*>(std::malloc(2 * sizeof(int32_t)));
  regex_set_registers(&re, &regs, 2, starts, ends);
  EXPECT_EQ(re.register_mode, register_mode_reallocate);
  EXPECT_EQ(regex_match(&re, "abc", 3, 0, &regs), 3);
  ASSERT_EQ(regs.num_regs, 5u);
  EXPECT_EQ(regs.start[3], 2);
  EXPECT_EQ(regs.end[3], 3);
  EXPECT_EQ(regs.start[4], -1);
  std::free(regs.start);
  std::free(regs.end);
  regex_set_registers(&re, &regs, 0, nullptr, nullptr);
  EXPECT_EQ(re.register_mode, register_mode_unallocated);
  regex_free(&re);
  regex_set_syntax(0);
}

} // namespace
