// Semantic versions: validity, canonical forms, parts and precedence.
#include "x/mod/semver/semver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Checks the version functions against a table of inputs and against a list already in precedence
// order. The table drives the part functions, with an empty canonical form marking an input that
// must be invalid. The ordered list is used twice, as the result Sort must reach from shuffled
// input and as the source of pairs for Compare. Since no two of its entries are equal in
// precedence, ties, invalid text and Max have tests of their own.
struct Case {
  const char* v;
  const char* canonical; // "" when invalid
  const char* major;
  const char* major_minor;
  const char* prerelease;
  const char* build;
};

// Numbers are compared and copied as text, so the thirty-digit major must come through whole
// although no 64-bit integer holds it. Leading zeros are refused in a numeric pre-release
// identifier ("-01") but kept in build metadata ("+b.007").
const Case cases[] = {
    {"v1.2.3", "v1.2.3", "v1", "v1.2", "", ""},
    {"v1.2", "v1.2.0", "v1", "v1.2", "", ""},
    {"v1", "v1.0.0", "v1", "v1.0", "", ""},
    {"v0.0.0", "v0.0.0", "v0", "v0.0", "", ""},
    {"v1.2.3+meta", "v1.2.3", "v1", "v1.2", "", "+meta"},
    {"v1.2.3-pre.1+b.007", "v1.2.3-pre.1", "v1", "v1.2", "-pre.1", "+b.007"},
    {"v2.0.0+incompatible", "v2.0.0", "v2", "v2.0", "", "+incompatible"},
    {"v1.0.0-0.3.7", "v1.0.0-0.3.7", "v1", "v1.0", "-0.3.7", ""},
    {"v1.0.0-x-y.z--", "v1.0.0-x-y.z--", "v1", "v1.0", "-x-y.z--", ""},
    {"v123456789012345678901234567890.0.0", "v123456789012345678901234567890.0.0",
     "v123456789012345678901234567890", "v123456789012345678901234567890.0", "", ""},
    // Invalid: no "v", leading zeros, empty or bad identifiers, shorthands with suffixes.
    {"1.2.3", "", "", "", "", ""},
    {"", "", "", "", "", ""},
    {"v", "", "", "", "", ""},
    {"v1.02.0", "", "", "", "", ""},
    {"v01.2.3", "", "", "", "", ""},
    {"v1.2.3.", "", "", "", "", ""},
    {"v1.2.3.4", "", "", "", "", ""},
    {"v1.2.", "", "", "", "", ""},
    {"v1.2.3-", "", "", "", "", ""},
    {"v1.2.3-01", "", "", "", "", ""},
    {"v1.2.3-a..b", "", "", "", "", ""},
    {"v1.2.3-a_b", "", "", "", "", ""},
    {"v1.2.3+", "", "", "", "", ""},
    {"v1.2.3+a+b", "", "", "", "", ""},
    {"v1.2-pre", "", "", "", "", ""},
    {"v1+meta", "", "", "", "", ""},
    {"V1.2.3", "", "", "", "", ""},
    {"v1.2.3 ", "", "", "", "", ""},
};

TEST(Semver, PartsAndCanonicalForms) {
  for (const Case& c : cases) {
    // Names the input in a failure message, since all rows share the same expectations.
    SCOPED_TRACE(c.v);
    EXPECT_EQ(semver::IsValid(c.v), *c.canonical != '\0');
    EXPECT_EQ(semver::Canonical(c.v), c.canonical);
    EXPECT_EQ(semver::Major(c.v), c.major);
    EXPECT_EQ(semver::MajorMinor(c.v), c.major_minor);
    EXPECT_EQ(semver::Prerelease(c.v), c.prerelease);
    EXPECT_EQ(semver::Build(c.v), c.build);
  }
}

// The standard's own precedence example, then the shorthands and the release after it.
const char* const ordered[] = {
    "v1.0.0-alpha",
    "v1.0.0-alpha.1",
    "v1.0.0-alpha.beta",
    "v1.0.0-beta",
    "v1.0.0-beta.2",
    "v1.0.0-beta.11",
    "v1.0.0-rc.1",
    "v1.0.0",
    "v1.0.1",
    "v1.1",
    "v1.10.0",
    "v2",
    "v2.0.1-0.20200101000000-abcdefabcdef",
    "v2.0.1",
    "v10.0.0",
};

TEST(Semver, SortsByPrecedence) {
  std::vector<std::string> list(std::begin(ordered), std::end(ordered));
  // The fixed seed repeats the same shuffles on each run, so a failure can be reproduced.
  std::mt19937 rng(84);
  for (int round = 0; round < 20; ++round) {
    std::shuffle(list.begin(), list.end(), rng);
    semver::Sort(list);
    EXPECT_EQ(list, std::vector<std::string>(std::begin(ordered), std::end(ordered)));
  }
  size_t n = std::size(ordered);
  // All 225 pairs of the 15 entries, in both directions and each with itself, so a wrong sign or a
  // lopsided result shows up.
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j)
      EXPECT_EQ(semver::Compare(ordered[i], ordered[j]), i < j ? -1 : (i > j ? 1 : 0))
          << ordered[i] << " vs " << ordered[j];
}

TEST(Semver, EqualPrecedenceAndInvalidVersions) {
  EXPECT_EQ(semver::Compare("v2.0.0+incompatible", "v2.0.0"), 0);
  EXPECT_EQ(semver::Compare("v1.2", "v1.2.0"), 0);
  EXPECT_EQ(semver::Compare("v1.2.3+a", "v1.2.3+b"), 0);
  // Invalid versions are equal to each other and below every valid one.
  EXPECT_EQ(semver::Compare("bad", "1.2.3"), 0);
  // The lowest valid version there is: three zeros and the smallest pre-release, and still above
  // invalid text.
  EXPECT_EQ(semver::Compare("bad", "v0.0.0-0"), -1);
  EXPECT_EQ(semver::Compare("v0.0.0-0", ""), 1);
  // Sort breaks ties by text, invalid versions first.
  std::vector<std::string> list = {"v1.0.0+b", "master", "v1.0.0", "v1.0.0+a", "HEAD"};
  // Compare gives 0 within each group here, so byte order decides: "HEAD" before "master", and
  // "v1.0.0" before the longer texts it begins.
  semver::Sort(list);
  EXPECT_EQ(list, (std::vector<std::string>{"HEAD", "master", "v1.0.0", "v1.0.0+a", "v1.0.0+b"}));
}

TEST(Semver, MaxIsCanonical) {
  EXPECT_EQ(semver::Max("v1.2", "v1.1.9"), "v1.2.0");
  // The release beats its candidate, and the winner loses its build metadata.
  EXPECT_EQ(semver::Max("v1.0.0-rc.1", "v1.0.0+meta"), "v1.0.0");
  EXPECT_EQ(semver::Max("junk", "v0.1"), "v0.1.0");
  EXPECT_EQ(semver::Max("junk", "1.0"), "");
}

} // namespace
