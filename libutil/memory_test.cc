/*
 * Checks the allocate-or-exit functions from two sides. In-process tests call them directly and
 * look at the returned bytes, freeing each block with std::free. The out-of-memory path ends the
 * process, so death tests run it in a child and match its exit status and its report on standard
 * error.
 */
#include "libutil/memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstring>

namespace {

TEST(Memory, ZeroSizedRequestsGiveUsableBlocks) {
  void* a = malloc_or_exit(0);
  ASSERT_NE(a, nullptr);
  a = realloc_or_exit(a, 0);
  ASSERT_NE(a, nullptr);
  std::free(a);

  // Reading byte 0 below requires at least one zeroed byte even though 0 * 100 is 0.
  auto* zeroed = static_cast<unsigned char*>(calloc_or_exit(0, 100));
  ASSERT_NE(zeroed, nullptr);
  EXPECT_EQ(zeroed[0], 0);
  std::free(zeroed);
}

TEST(Memory, DuplicatesCopyAndZeroFill) {
  auto* block = static_cast<unsigned char*>(memdup_or_exit("abc", 3, 8));
  EXPECT_EQ(std::memcmp(block, "abc\0\0\0\0\0", 8), 0);
  std::free(block);
  block = static_cast<unsigned char*>(memdup_or_exit("abcdefgh", 8, 8));
  EXPECT_EQ(std::memcmp(block, "abcdefgh", 8), 0);
  std::free(block);

  char* s = strndup_or_exit("abcdef", 3);
  EXPECT_STREQ(s, "abc");
  std::free(s);
  // A bound past the terminator copies just the six characters present.
  s = strndup_or_exit("abcdef", 100);
  EXPECT_STREQ(s, "abcdef");
  std::free(s);
}

int estimate(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = estimate_formatted_length(format, args);
  va_end(args);
  return n;
}

// Each sum starts with the format's length plus one for the terminator. For "%s-%d" that is 5 + 1,
// then 30 + 2 for "ab" and 30 for the integer, 68 in all.
TEST(Memory, FormattedLengthEstimate) {
  struct {
    int got, want;
    const char* what;
  } cases[] = {
      {estimate("%s-%d", "ab", 5), 6 + (30 + 2) + 30, "string and decimal"},
      {estimate("x"), 2, "no directive"},
      {estimate("%%"), 3 + 30, "percent sign"},
      {estimate("%*d", -7, 1), 4 + 7 + 30, "star width uses its absolute value"},
      {estimate("%5.3s", "abcdef"), 6 + 5 + 3 + 30 + 6, "width and precision digits"},
      {estimate("%f", 1.0), 3 + 30 + 308, "double"},
      {estimate("%Lf", 1.0L), 4 + 30 + 4932, "long double"},
      {estimate("%lu %zu %s", 1ul, size_t{2}, "q"), 11 + 30 + 30 + 30 + 1, "sized integers"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(Memory, FormattedStringsNeverOverrunTheEstimate) {
  char* s = asprintf_or_exit("%s-%d", "ab", 5);
  EXPECT_STREQ(s, "ab-5");
  std::free(s);
  // A long double printed with %Lf can exceed even the 4932-byte allowance.
  s = asprintf_or_exit("%.5000Lf", 1.0L);
  // One digit, the point and 5000 decimals.
  EXPECT_EQ(std::strlen(s), 5002u);
  std::free(s);
}

TEST(Memory, DescribeErrno) {
  EXPECT_STREQ(describe_errno(ENOENT), std::strerror(ENOENT));
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// AddressSanitizer reserves terabytes of address space for its shadow memory, which an RLIMIT_AS
// cap would break.
#define KOB_UNDER_ASAN 1
#endif
#endif

#ifndef KOB_UNDER_ASAN
void allocate_a_terabyte(const char* name) {
  if (name)
    set_oom_program_name(name);
  // Capping address space at 4 GiB makes the 1 TiB request fail whatever the machine's memory or
  // overcommit policy. The cap stays in the death test's child.
  struct rlimit limit = {1ul << 32, 1ul << 32};
  setrlimit(RLIMIT_AS, &limit);
  malloc_or_exit(1ul << 40);
}

TEST(MemoryDeathTest, OutOfMemoryReportNamesTheProgram) {
  EXPECT_EXIT(allocate_a_terabyte("olm++"), testing::ExitedWithCode(1),
              "^\nolm\\+\\+: out of memory allocating 1099511627776 bytes after a total of "
              "[0-9]+ bytes\n$");
}

// Without a name the report still gives the growth since start-up: under a 4 GiB limit, at
// most ten digits (reckoned from environ it once wrapped to twenty).
TEST(MemoryDeathTest, OutOfMemoryReportWithoutAName) {
  // The name set by the previous test died with its child, so no prefix is expected here.
  EXPECT_EXIT(allocate_a_terabyte(nullptr), testing::ExitedWithCode(1),
              "^\nout of memory allocating 1099511627776 bytes after a total of [0-9]{1,10} "
              "bytes\n$");
}
#endif

} // namespace
