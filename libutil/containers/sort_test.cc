/*
 * Runs the array sorts against the standard library's sorts and against exact expectations about
 * how they work. Records carry a key, a sequence number and filler, so a byte comparison reveals
 * both reordered equals and damaged elements. Other tests count comparator calls, through a global
 * counter or the data pointer, to pin down the work done on small and already sorted input. A
 * further comparator records the addresses it receives, which shows whether scratch memory came
 * from the stack or the heap.
 */
#include "libutil/containers/sort.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Records of several sizes whose key is their first 4 bytes and whose sequence number is
// the next 4 (or the next byte for the 3-byte record); the rest is filler.
template <size_t Size> struct record { unsigned char bytes[Size]; };

// Global because the plain comparator form has no data argument. A test that counts must reset it
// just before the sort it measures.
int calls = 0;

template <size_t Size> uint32_t key_of(const record<Size>& r) {
  if constexpr (Size < 4)
    return r.bytes[0];
  uint32_t k;
  // Copied rather than read through a cast, since a byte array need not be aligned for a 32-bit
  // load.
  std::memcpy(&k, r.bytes, 4);
  return k;
}
template <size_t Size> uint32_t seq_of(const record<Size>& r) {
  if constexpr (Size < 8)
    return r.bytes[Size - 1];
  uint32_t s;
  std::memcpy(&s, r.bytes + 4, 4);
  return s;
}

template <size_t Size> int compare_keys(const void* a, const void* b) {
  ++calls;
  uint32_t x = key_of(*static_cast<const record<Size>*>(a));
  uint32_t y = key_of(*static_cast<const record<Size>*>(b));
  // Comparing instead of subtracting keeps the sign right for keys whose unsigned difference would
  // wrap.
  return x < y ? -1 : x > y;
}

template <size_t Size>
std::vector<record<Size>> make_records(size_t n, unsigned keys, unsigned seed) {
  // The fixed seed gives the same records on each run, so a failure can be repeated from the
  // traced size, count and key range.
  std::mt19937 rng(seed);
  std::vector<record<Size>> v(n);
  for (size_t i = 0; i < n; ++i) {
    // The filler changes from record to record, so an element assembled from pieces of two
    // neighbours would not match any expected bytes.
    std::memset(v[i].bytes, static_cast<int>(i * 7), Size);
    uint32_t k = rng() % keys, s = static_cast<uint32_t>(i);
    if constexpr (Size < 4) {
      v[i].bytes[0] = static_cast<unsigned char>(k);
      v[i].bytes[Size - 1] = static_cast<unsigned char>(s);
    } else {
      std::memcpy(v[i].bytes, &k, 4);
      if constexpr (Size >= 8)
        std::memcpy(v[i].bytes + 4, &s, 4);
      else
        v[i].bytes[Size - 1] = static_cast<unsigned char>(s);
    }
  }
  return v;
}

template <size_t Size> bool same_bytes(const record<Size>& a, const record<Size>& b) {
  return std::memcmp(a.bytes, b.bytes, Size) == 0;
}

// Every count around the network sizes and the merge levels, with few distinct keys so
// that equal records abound: the stable sort must equal std::stable_sort exactly, and the
// plain sort must be sorted and a permutation.
template <size_t Size> void check_sizes() {
  std::vector<size_t> counts;
  for (size_t n = 0; n <= 40; ++n)
    counts.push_back(n);
  for (size_t n : {63, 64, 65, 66, 67, 127, 128, 129, 1000, 4097})
    counts.push_back(n);
  for (size_t n : counts) {
    for (unsigned keys : {1u, 3u, 1000u}) {
      SCOPED_TRACE(testing::Message() << "size " << Size << " n " << n << " keys " << keys);
      auto input = make_records<Size>(n, keys, static_cast<unsigned>(n * 31 + keys));
      auto by_key = [](const record<Size>& a, const record<Size>& b) {
        return key_of(a) < key_of(b);
      };
      auto expected = input;
      std::stable_sort(expected.begin(), expected.end(), by_key);

      auto stable = input;
      stable_sort_array(stable.data(), n, Size, compare_keys<Size>);
      // Whole records are compared, so equal keys in a different order fail through their sequence
      // numbers. This must come before expected is sorted again below.
      ASSERT_TRUE(std::equal(stable.begin(), stable.end(), expected.begin(), same_bytes<Size>));

      auto plain = input;
      sort_array(plain.data(), n, Size, compare_keys<Size>);
      ASSERT_TRUE(std::is_sorted(plain.begin(), plain.end(), by_key));
      auto by_key_then_bytes = [](const record<Size>& a, const record<Size>& b) {
        return key_of(a) != key_of(b) ? key_of(a) < key_of(b)
                                      : std::memcmp(a.bytes, b.bytes, Size) < 0;
      };
      // The plain sort may order equal keys freely, so both arrays are brought into one canonical
      // order by key and then bytes. They match only if the sort neither lost, duplicated nor
      // altered a record.
      std::sort(plain.begin(), plain.end(), by_key_then_bytes);
      std::sort(expected.begin(), expected.end(), by_key_then_bytes);
      ASSERT_TRUE(std::equal(plain.begin(), plain.end(), expected.begin(), same_bytes<Size>));
    }
  }
}

TEST(Sort, SortsAndStableSortKeepsEqualRecordsInOrder) {
  // The sizes cover the different copy paths: 8 and 4 move as one unit, 3 goes byte by byte, and
  // 24 is three whole words.
  check_sizes<8>();
  check_sizes<4>();
  check_sizes<12>(); // one word and four single bytes per element
  check_sizes<3>();
  check_sizes<24>();
}

TEST(Sort, SmallCountsAndComparatorCalls) {
  int64_t one = 5;
  calls = 0;
  sort_array(&one, 1, sizeof one, compare_keys<8>);
  // Counts below 2 return before the base pointer is used, so null is accepted here.
  sort_array(nullptr, 0, sizeof one, compare_keys<8>);
  EXPECT_EQ(calls, 0);

  auto two = make_records<8>(2, 1000, 1);
  std::sort(two.begin(), two.end(),
            [](const record<8>& a, const record<8>& b) { return key_of(a) < key_of(b); });
  auto original = two;
  calls = 0;
  sort_array(two.data(), 2, 8, compare_keys<8>);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(std::equal(two.begin(), two.end(), original.begin(), same_bytes<8>));

  int64_t five[] = {5, 4, 3, 2, 1};
  calls = 0;
  sort_array(five, 5, sizeof five[0], compare_keys<8>);
  // The five-element network makes nine comparisons whatever the input order.
  EXPECT_LE(calls, 9);
  EXPECT_EQ(std::vector<int64_t>(five, five + 5), (std::vector<int64_t>{1, 2, 3, 4, 5}));
}

// Comparator calls for sorted input: every network runs in full, every merge stops after
// its in-order check.
size_t calls_for_sorted(size_t n, size_t limit) {
  // Indexed by element count; with the stable limit of 3 the last two entries are not reached.
  static const size_t network_calls[] = {0, 0, 1, 3, 5, 9};
  if (n <= limit)
    return network_calls[n];
  // Follows the sort's own split into n / 2 and the rest. For n = 7 and limit 5 the halves 3 and 4
  // cost 3 + 5, plus 1 for the check, so 9. With limit 3 the half of 4 splits again into 1 + 1 +
  // 1, giving 3 + 3 + 1 = 7.
  return calls_for_sorted(n / 2, limit) + calls_for_sorted(n - n / 2, limit) + 1;
}

TEST(Sort, SortedInputTakesOneComparisonPerMerge) {
  for (size_t n : {6, 7, 11, 64, 100, 1000, 12345}) {
    std::vector<int64_t> v(n);
    for (size_t i = 0; i < n; ++i)
      v[i] = static_cast<int64_t>(i);
    calls = 0;
    sort_array(v.data(), n, 8, compare_keys<8>);
    EXPECT_EQ(static_cast<size_t>(calls), calls_for_sorted(n, 5)) << n;
    calls = 0;
    stable_sort_array(v.data(), n, 8, compare_keys<8>);
    EXPECT_EQ(static_cast<size_t>(calls), calls_for_sorted(n, 3)) << n;
  }
}

// The scratch area shows itself through the addresses the comparator receives: any that
// lies outside the array is scratch, and the thread's stack bounds tell where it lives.
struct observed {
  const char* array_begin;
  const char* array_end;
  const char* stack_low;
  const char* stack_high;
  // Counted per pointer, not per call, so one comparison can add two. Each address counted in
  // on_stack is also counted in outside.
  size_t outside = 0, on_stack = 0;
};

int observe(const void* a, const void* b, void* data) {
  auto* o = static_cast<observed*>(data);
  for (const void* p : {a, b}) {
    const char* c = static_cast<const char*>(p);
    if (c >= o->array_begin && c < o->array_end)
      continue;
    ++o->outside;
    if (c >= o->stack_low && c < o->stack_high)
      ++o->on_stack;
  }
  const int64_t x = *static_cast<const int64_t*>(a), y = *static_cast<const int64_t*>(b);
  return x < y ? -1 : x > y;
}

observed sort_reversed_pointers(size_t n) {
  std::vector<int64_t> v(n);
  // Descending values n down to 1 make the in-order check fail at every merge, so the merge loops
  // really run. The top-level merge keeps its left half in scratch, which is how scratch addresses
  // reach the comparator.
  for (size_t i = 0; i < n; ++i)
    v[i] = static_cast<int64_t>(n - i);
  observed o{reinterpret_cast<char*>(v.data()), reinterpret_cast<char*>(v.data() + n), nullptr,
             nullptr};
  pthread_attr_t attr;
  // This GNU extension reports the running thread's real stack. The address returned below is its
  // lowest, so the stack extends upward from it by size bytes.
  pthread_getattr_np(pthread_self(), &attr);
  void* low;
  size_t size;
  pthread_attr_getstack(&attr, &low, &size);
  pthread_attr_destroy(&attr);
  o.stack_low = static_cast<char*>(low);
  o.stack_high = o.stack_low + size;
  sort_array_with_data(v.data(), n, 8, observe, &o);
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
  return o;
}

// AddressSanitizer can move locals to a fake stack outside the thread's bounds, which would make
// the stack count misleading. The feature test is nested because a preprocessor without it could
// not parse the inner condition.
bool asan_fake_stack() {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

TEST(Sort, ScratchUpTo256BytesLivesOnTheStack) {
  observed small = sort_reversed_pointers(64); // 32 x 8 = 256 bytes of scratch
  EXPECT_GT(small.outside, 0u);
  if (!asan_fake_stack())
    EXPECT_EQ(small.on_stack, small.outside);
  // Two more elements give 33 x 8 bytes, the first step past the inclusive limit at this element
  // size.
  observed large = sort_reversed_pointers(66); // 264 bytes: from the heap
  EXPECT_GT(large.outside, 0u);
  EXPECT_EQ(large.on_stack, 0u);
}

int descending(const void* a, const void* b, void* data) {
  ++*static_cast<int*>(data);
  const int32_t x = *static_cast<const int32_t*>(a), y = *static_cast<const int32_t*>(b);
  return y < x ? -1 : y > x;
}

TEST(Sort, DataIsPassedToTheComparator) {
  std::vector<int32_t> v = {3, 9, 1, 7, 7, 2, 8};
  int count = 0;
  // Seven elements exceed the stable network limit, so the data pointer has to reach the
  // comparator from both the networks and the merges.
  stable_sort_array_with_data(v.data(), v.size(), 4, descending, &count);
  EXPECT_EQ(v, (std::vector<int32_t>{9, 8, 7, 7, 3, 2, 1}));
  EXPECT_GT(count, 0);
}

} // namespace
