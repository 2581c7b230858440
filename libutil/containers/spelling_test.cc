/*
 * Checks the half-edit distance, the cut-off and the closest-candidate search, first against fixed
 * tables and then on random names against slower versions that follow the rules step by step.
 * reference_closest measures with the same string_edit_distance as the library, so the random test
 * compares each distance with matrix_distance before it compares the searches. The generator has a
 * fixed seed, so each run sees the same lists.
 */
#include "libutil/containers/spelling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace {

unsigned distance_of(const char* s, const char* t) {
  return string_edit_distance(s, static_cast<int>(std::strlen(s)), t,
                              static_cast<int>(std::strlen(t)));
}

TEST(Spelling, EditDistance) {
  struct {
    const char *s, *t;
    unsigned d;
  } cases[] = {
      {"", "abc", 6},
      {"abc", "", 6},
      {"", "", 0},
      {"abc", "abc", 0},
      {"abc", "Abc", 1},
      {"ab", "ba", 2},
      {"kitten", "sitting", 6},
      {"ABC", "abc", 3},
      {"abcd", "acbd", 2},
      {"ca", "abc", 6}, // no transposition followed by an insertion in this alignment
      {"-ftrivial-auto-var-init", "-Wtrivial-auto-var-init", 2},
      {"-ftrivial-auto-var-init", "-ftrivial-auto-var-init=", 2},
  };
  for (const auto& c : cases) {
    // Both orders must agree, since an insertion one way is a deletion the other way at the same
    // cost. For "kitten" and "sitting", two substitutions and one insertion give 2 + 2 + 2 = 6.
    EXPECT_EQ(distance_of(c.s, c.t), c.d) << c.s << " / " << c.t;
    EXPECT_EQ(distance_of(c.t, c.s), c.d) << c.t << " / " << c.s;
  }
}

// Where both names have at most one character the cut-off is 0, below the 2 of a single
// substitution. Lengths 3 and 6 give 5 in either order.
TEST(Spelling, Cutoff) {
  struct {
    size_t goal, candidate;
    unsigned cutoff;
  } cases[] = {{1, 1, 0}, {0, 1, 0}, {2, 2, 2}, {3, 3, 2}, {5, 4, 2},
               {6, 6, 4}, {8, 9, 6}, {3, 6, 5}, {6, 3, 5}, {0, 10, 8}};
  for (const auto& c : cases)
    EXPECT_EQ(get_edit_distance_cutoff(c.goal, c.candidate), c.cutoff)
        << c.goal << " " << c.candidate;
}

// An empty list pushes nothing, so get() returns null and the search sees a null vector. The
// result is one of the pointers passed in, not memory of the local vector, so it outlives this
// function.
const char* closest(const char* target, std::initializer_list<const char*> names) {
  auto_vec<const char*> candidates;
  for (const char* n : names)
    candidates.push(n);
  return find_closest_string(target, candidates.get());
}

TEST(Spelling, FindClosestString) {
  // The spelling that takes an argument wins a tie, in either order.
  EXPECT_STREQ(
      closest("-ftrivial-auto-var-init", {"-Wtrivial-auto-var-init", "-ftrivial-auto-var-init="}),
      "-ftrivial-auto-var-init=");
  EXPECT_STREQ(
      closest("-ftrivial-auto-var-init", {"-ftrivial-auto-var-init=", "-Wtrivial-auto-var-init"}),
      "-ftrivial-auto-var-init=");
  // Otherwise the first of equally close candidates stays.
  EXPECT_STREQ(closest("-fbar", {"-fbaz", "-fbat"}), "-fbaz");
  // A target ending in '=' gets no preference for such candidates.
  EXPECT_STREQ(closest("-fbar=", {"-fbarx", "-fbaz="}), "-fbarx");
  // One missing letter costs 2, while "-Wunused" lacks eight characters and costs 16, so coming
  // first or being a prefix does not help.
  EXPECT_STREQ(closest("-Wunused-varible", {"-Wunused", "-Wunused-variable", "-Wused"}),
               "-Wunused-variable");

  EXPECT_EQ(closest("-Wall", {"-Wextra", "-Wall"}), nullptr);  // the target itself
  EXPECT_EQ(closest("a", {"b"}), nullptr);                     // cut-off 0
  EXPECT_EQ(closest("-fno-exceptions", {"-march="}), nullptr); // too far
  EXPECT_EQ(closest("anything", {}), nullptr);
  EXPECT_EQ(find_closest_string("anything", nullptr), nullptr);
}

// The search as the rules state it: candidates in order, skipped on their length alone,
// measured in full, ties going to a later candidate ending in '='.
const char* reference_closest(const char* target, const std::vector<const char*>& candidates) {
  size_t target_length = std::strlen(target);
  bool target_equals = target_length && target[target_length - 1] == '=';
  // The largest value lets the first candidate pass the length test and become the best.
  unsigned best_distance = UINT32_MAX;
  const char* best = nullptr;
  for (const char* c : candidates) {
    size_t length = std::strlen(c);
    // The lengths are unsigned, so the smaller is taken from the larger to keep the difference
    // from wrapping.
    size_t d = length > target_length ? length - target_length : target_length - length;
    // Each character of length difference costs a whole edit, so the distance is at least 2 * d.
    // Lengths 3 and 10 differ by 7 and are at least 14 apart.
    if (d >= best_distance || d > get_edit_distance_cutoff(target_length, length))
      continue;
    unsigned distance = distance_of(target, c);
    bool equals = length && c[length - 1] == '=';
    // The current best is not examined on a tie, so of two tied candidates that both end in '='
    // the later one stays.
    if (distance < best_distance || (distance == best_distance && equals && !target_equals)) {
      best_distance = distance;
      best = c;
    }
  }
  // The loop tested only lengths against the cut-off, so the measured distance is tested here. The
  // null test must come first because strlen reads best.
  if (!best || best_distance > get_edit_distance_cutoff(target_length, std::strlen(best)) ||
      best_distance == 0)
    return nullptr;
  return best;
}

// The full matrix, as a check on the three-row form.
unsigned matrix_distance(const std::string& s, const std::string& t) {
  // d[j][i] is the distance between the first i characters of s and the first j of t. Row 0 and
  // column 0 are pure insertions or deletions at 2 each.
  std::vector<std::vector<int>> d(t.size() + 1, std::vector<int>(s.size() + 1));
  for (size_t i = 0; i <= s.size(); ++i)
    d[0][i] = static_cast<int>(2 * i);
  for (size_t j = 1; j <= t.size(); ++j) {
    d[j][0] = static_cast<int>(2 * j);
    for (size_t i = 1; i <= s.size(); ++i) {
      char a = s[i - 1], b = t[j - 1];
      int sub = a == b ? 0
                : std::tolower(static_cast<unsigned char>(a)) ==
                        std::tolower(static_cast<unsigned char>(b))
                    ? 1
                    : 2;
      int v = std::min({d[j][i - 1] + 2, d[j - 1][i] + 2, d[j - 1][i - 1] + sub});
      // A swap builds on the cell before both characters: "ab" to "ba" is d[0][0] + 2 = 2, against
      // 4 for two substitutions. The letters must match exactly, so "aB" to "ba" is no swap and
      // costs 4.
      if (i > 1 && j > 1 && s[i - 1] == t[j - 2] && s[i - 2] == t[j - 1])
        v = std::min(v, d[j - 2][i - 2] + 2);
      d[j][i] = v;
    }
  }
  return static_cast<unsigned>(d[t.size()][s.size()]);
}

// Names have 1 to 9 characters. The small alphabet has letters differing only in case and '=', so
// duplicates, ties and case-only changes can occur.
std::string random_name(std::mt19937& rng) {
  static const char letters[] = "abAB-=";
  std::string s = "-";
  size_t length = rng() % 9;
  for (size_t i = 0; i < length; ++i)
    s += letters[rng() % 6];
  return s;
}

// The search measures in its own order and stops measuring early; its answers must be
// those of the rules above, ties and cut-offs included.
TEST(Spelling, AgreesWithTheRulesOnRandomLists) {
  std::mt19937 rng(42);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::string> names(1 + rng() % 12);
    for (std::string& n : names)
      n = random_name(rng);
    std::string target = random_name(rng);
    std::vector<const char*> pointers;
    auto_vec<const char*> candidates;
    for (const std::string& n : names) {
      // The pointers lead into the strings of names, which must not be changed or moved until the
      // round ends.
      pointers.push_back(n.c_str());
      candidates.push(n.c_str());
      ASSERT_EQ(distance_of(target.c_str(), n.c_str()), matrix_distance(target, n))
          << target << " / " << n;
    }
    // Two const char* values are compared as addresses, not as text, so among duplicate names the
    // search must return the very same entry as the reference.
    ASSERT_EQ(find_closest_string(target.c_str(), candidates.get()),
              reference_closest(target.c_str(), pointers))
        << "round " << round << " target " << target;
  }
}

// The pattern is matched against what the dying child process writes to standard error, so the
// message must contain the function's name.
TEST(SpellingDeathTest, NullArguments) {
  EXPECT_DEATH(closest("x", {"y", nullptr}), "find_closest_string");
  EXPECT_DEATH(closest(nullptr, {"y"}), "find_closest_string");
}

} // namespace
