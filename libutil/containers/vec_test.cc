/*
 * Checks the growable vectors, the text slices and the memory statistics report. The vector tests
 * go from the growth rule alone, through the functions on a bare vec pointer, to auto_vec, and
 * read the capacity after each step to see which rule was applied. A bare pointer must be released
 * with vec_free, while auto_vec frees its own block. The report tests register sites in a local
 * mem_alloc_description, dump it through a temporary file and examine the text.
 */
#include "libutil/containers/vec.h"

#include "libutil/containers/mem_stats.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Capacities 15 and 16 lie on either side of the change of rule: 2 * 15 = 30, but 3 * 16 / 2 = 24.
// From 100 the rule gives only 150, so the desired 500 is taken.
TEST(Vec, GrowthRule) {
  struct {
    unsigned alloc, desired, result;
  } cases[] = {{0, 1, 4},    {0, 9, 9},    {2, 3, 4},     {4, 5, 8},
               {15, 16, 30}, {16, 17, 24}, {81, 82, 121}, {100, 500, 500}};
  for (const auto& c : cases)
    EXPECT_EQ(calculate_allocation_1(c.alloc, c.desired), c.result) << c.alloc << " " << c.desired;
}

TEST(VecDeathTest, GrowthRequiresMoreThanTheCapacity) {
  EXPECT_DEATH(calculate_allocation_1(8, 8), "calculate_allocation_1");
}

TEST(VecDeathTest, CapacityBeyondItsFieldIsRefused) {
  vec<char>* v = nullptr;
  vec_safe_push(v, 'x');
  // One element is in use, so 0x7fffffff more is one beyond the limit, and the check stops before
  // any memory is requested. Only the child process dies; the parent still owns v and frees it
  // below.
  EXPECT_DEATH(vec_safe_reserve_exact(v, 0x7fffffffu), "vector_allocation_size");
  vec_free(v);
}

TEST(Vec, PushingOneAtATime) {
  vec<int>* v = nullptr;
  std::vector<unsigned> capacities;
  // The 122nd push finds the capacity of 121 full and forces the last step, 3 * 121 / 2 = 181.
  for (int i = 0; i < 122; ++i) {
    vec_safe_push(v, i);
    if (capacities.empty() || capacities.back() != v->allocated())
      capacities.push_back(v->allocated());
  }
  EXPECT_EQ(capacities, (std::vector<unsigned>{4, 8, 16, 24, 36, 54, 81, 121, 181}));
  for (int i = 0; i < 122; ++i)
    ASSERT_EQ((*v)[i], i);
  vec_free(v);
  EXPECT_EQ(v, nullptr);
}

TEST(Vec, Reserve) {
  vec<int>* v = nullptr;
  // A new vector takes the larger of 4 and the request, so 10 is not rounded up even without
  // exact.
  vec_safe_reserve(v, 10);
  EXPECT_EQ(v->allocated(), 10u);
  EXPECT_EQ(v->length(), 0u);
  vec_free(v);

  // Exact: just what is asked for, from the number in use.
  vec_safe_reserve_exact(v, 5);
  for (int i = 0; i < 5; ++i)
    v->quick_push(i);
  // All 5 places are in use, so the exact request gives 5 + 3 = 8, where the growth rule would
  // give 10.
  vec_safe_reserve_exact(v, 3);
  EXPECT_EQ(v->allocated(), 8u);
  // Enough room already: nothing changes.
  vec_safe_reserve(v, 3);
  EXPECT_EQ(v->allocated(), 8u);
  for (int i = 0; i < 3; ++i)
    v->quick_push(i);
  // Not exact: the growth rule, 8 -> 16.
  vec_safe_reserve(v, 1);
  EXPECT_EQ(v->allocated(), 16u);
  EXPECT_EQ(v->length(), 8u);
  vec_free(v);
}

TEST(Vec, EmbeddedStorageMovesToTheHeapWhenFull) {
  auto_vec<long, 4> v;
  EXPECT_TRUE(v.using_auto_storage());
  EXPECT_EQ(v.allocated(), 4u);
  for (long i = 0; i < 4; ++i)
    v.push(i * 10);
  EXPECT_TRUE(v.using_auto_storage());
  v.push(40);
  EXPECT_FALSE(v.using_auto_storage());
  // The first heap block is sized as for a new vector of 4 + 1 elements, so the capacity is 5, not
  // the 8 that doubling would give. The next push finds it full and doubles it to 10.
  EXPECT_EQ(v.allocated(), 5u);
  v.push(50);
  EXPECT_EQ(v.allocated(), 10u);
  for (long i = 0; i < 6; ++i)
    EXPECT_EQ(v[i], i * 10);
}

TEST(Vec, PushingAnElementOfTheSameVectorSurvivesTheMove) {
  struct two {
    long a, b;
  };
  auto_vec<two> v;
  for (long i = 0; i < 4; ++i)
    v.push({i, -i});
  // The vector must be full here, or the next push would not move the block and the test would
  // prove nothing.
  ASSERT_EQ(v.length(), v.allocated());
  v.push(v[1]); // the reference points into the block that the push reallocates
  EXPECT_EQ(v[4].a, 1);
  EXPECT_EQ(v[4].b, -1);
}

text_slice slice(const char* s) {
  return make_text_slice(s);
}
// A slice has no terminating NUL of its own, so the length must be passed along.
std::string text(text_slice s) {
  return std::string(s.data, s.length);
}

TEST(TextSlice, Tokenize) {
  text_slice s = slice("a,b");
  text_slice comma = slice(",");
  EXPECT_EQ(text(tokenize(s, comma)), "a");
  EXPECT_EQ(text(s), "b");
  EXPECT_EQ(text(tokenize(s, comma)), "b");
  EXPECT_EQ(s.data, nullptr);
  EXPECT_EQ(s.length, text_slice_used_up);

  // Several delimiters; empty tokens between neighbours.
  s = slice("x;;y z");
  text_slice delimiters = slice("; ");
  std::vector<std::string> tokens;
  // The pointer becomes null only when a call finds no delimiter and hands out the rest, so the
  // loop also collects "z" before it ends.
  while (s.data)
    tokens.push_back(text(tokenize(s, delimiters)));
  EXPECT_EQ(tokens, (std::vector<std::string>{"x", "", "y", "z"}));
}

TEST(TextSliceDeathTest, TokenizingAUsedUpSlice) {
  text_slice s = {nullptr, text_slice_used_up};
  EXPECT_DEATH(tokenize(s, slice(",")), "tokenize");
}

// The byte 0xff must sort after 'a' because it counts as 255; as a signed char it would be -1 and
// sort first.
TEST(TextSlice, CompareAndTrim) {
  struct {
    const char *a, *b;
    int result;
  } cases[] = {{"ab", "abc", -1}, {"abc", "ab", 1}, {"ab", "ab", 0}, {"", "", 0},
               {"b", "a", 1},     {"\xff", "a", 1}, {"", "a", -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(compare_text_slices(slice(c.a), slice(c.b)), c.result) << c.a << " " << c.b;
    EXPECT_EQ(compare_strings_unsigned(c.a, c.b), c.result) << c.a << " " << c.b;
  }
  EXPECT_EQ(trim_text_slice(slice(" \t\n\v\f\r ")).length, 0u);
  EXPECT_EQ(text(trim_text_slice(slice("\t x y \r\n"))), "x y");
  EXPECT_EQ(text(trim_text_slice(slice("x"))), "x");
}

std::string dump_to_string(mem_alloc_description& stats, mem_alloc_origin origin) {
  FILE* f = std::tmpfile();
  stats.dump(origin, f);
  std::string out;
  // A stream open for update must be repositioned between writing and reading.
  std::rewind(f);
  // The result stays an int until it has been compared with EOF, so that a byte 0xff does not end
  // the loop.
  for (int c; (c = std::fgetc(f)) != EOF;)
    out += static_cast<char>(c);
  std::fclose(f);
  return out;
}

const std::string dashes(140, '-');

// The columns add up to 48 + 1 + 10 + 11 + 16 + 10 + 17 + 11 = 124 characters, so a line fits the
// buffer with room to spare.
std::string heading(const char* name) {
  char line[200];
  std::snprintf(line, sizeof line, "%-48s %10s%11s%16s%10s%17s%11s\n", name, "sizeof(T)", "Leak",
                "Peak", "Times", "Leak items", "Peak items");
  return line;
}

TEST(MemoryStatistics, ReportFormat) {
  mem_alloc_description stats;
  EXPECT_EQ(stats.descriptor_slots(), 13u);
  EXPECT_EQ(stats.address_slots(), 13u);

  // Nothing registered: headings and zero totals.
  std::string empty = "\n" + dashes + "\n" + heading("Heap vectors") + dashes + "\n" + dashes +
                      "\n" + heading("Heap vectors") + dashes + "\n" + "Total" +
                      std::string(63, ' ') + "0 " + std::string(24, ' ') + "0 " +
                      std::string(15, ' ') + "0 \n" + dashes + "\n\n";
  EXPECT_EQ(dump_to_string(stats, VEC_ORIGIN), empty);

  static const char file[] = "/src/kob/libpp/line_table.cc";
  static const char function[] = "add_map";
  static const char other_function[] = "grow";
  // The variables are never read; their addresses stand for two vectors, and the release below is
  // counted against the site registered for a.
  int a, b;
  stats.register_overhead(&a, 100, 8, file, 12, function);         // 800 bytes
  stats.register_overhead(&b, 20000, 1, file, 40, other_function); // 20000 bytes: 19k
  stats.register_overhead(&a, 28, 8, file, 12, function);          // 1024 bytes in all
  stats.release_overhead(&a, 24, 3, false);                        // 1000 left, 125 items

  // Shares are of the totals: 1000 of 21000 bytes is 4.8%, and 2 of 3 registrations is 66.7%.
  // Large numbers are cut to whole units of 1024, so 20000 prints as 19k and 21000 as 20k.
  std::string report = dump_to_string(stats, VEC_ORIGIN);
  // Smallest first; the file name is cut after "kob/".
  const char* expected_entries =
      "libpp/line_table.cc:12 (add_map)                          8      1000 : 4.8%     1024 "
      "         2:66.7%       125        128 \n"
      "libpp/line_table.cc:40 (grow)                             1        19k:95.2%       19k"
      "         1:33.3%        19k        19k\n";
  std::string expected = "\n" + dashes + "\n" + heading("Heap vectors") + dashes + "\n" +
                         expected_entries + dashes + "\n" + heading("Heap vectors") + dashes +
                         "\n" + "Total" + std::string(62, ' ') + "20k" + std::string(24, ' ') +
                         "3 " + std::string(14, ' ') + "19k\n" + dashes + "\n\n";
  EXPECT_EQ(report, expected);
  // Another origin has nothing.
  EXPECT_EQ(dump_to_string(stats, HASH_TABLE_ORIGIN).find("add_map"), std::string::npos);
}

TEST(MemoryStatistics, SitesWithNothingAllocatedShowZeroShares) {
  mem_alloc_description stats;
  int a;
  // A descriptor without any overhead leaves the totals at zero, so a share computed as a plain
  // quotient would be 0 / 0 and print as nan.
  stats.register_descriptor(&a, VEC_ORIGIN, false, "f.cc", 1, "g");
  std::string report = dump_to_string(stats, VEC_ORIGIN);
  EXPECT_NE(report.find("f.cc:1 (g)"), std::string::npos);
  EXPECT_NE(report.find(" 0.0%"), std::string::npos);
  EXPECT_EQ(report.find("nan"), std::string::npos);
}

TEST(MemoryStatisticsDeathTest, ReleasingMoreThanRegistered) {
  mem_alloc_description stats;
  int a;
  stats.register_overhead(&a, 1, 8, __FILE__, __LINE__, __func__);
  // One element of 8 bytes is registered, so releasing 9 is one byte too many.
  EXPECT_DEATH(stats.release_overhead(&a, 9, 1, true), "release_overhead");
}

} // namespace
