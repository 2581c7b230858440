// The prime table shared by the typed and the callback-based hash tables; see hash_table.h.
#include "libutil/containers/hash_table.h"

#include <cstdio>

namespace {

constexpr unsigned ceil_log2(uint64_t x) {
  unsigned l = 0;
  while ((uint64_t{1} << l) < x)
    ++l;
  return l;
}

// The reciprocal for division by d with l = ceil(log2 d): floor(2^32 (2^l - d) / d) + 1. With
// it, q = (t + ((x - t) >> 1)) >> (l - 1), t = the high half of x times it, is x / d exactly.
constexpr hashval_t reciprocal(uint64_t d, unsigned l) {
  return static_cast<hashval_t>((((uint64_t{1} << l) - d) << 32) / d + 1);
}

constexpr prime_ent row(uint64_t p) {
  unsigned l = ceil_log2(p);
  return {static_cast<hashval_t>(p), reciprocal(p, l), reciprocal(p - 2, l), l - 1};
}

} // namespace

// The largest prime below each power of two from 2^3 to 2^32.
const prime_ent hash_table_primes[hash_table_prime_count] = {
    row(7),         row(13),        row(31),         row(61),         row(127),
    row(251),       row(509),       row(1021),       row(2039),       row(4093),
    row(8191),      row(16381),     row(32749),      row(65521),      row(131071),
    row(262139),    row(524287),    row(1048573),    row(2097143),    row(4194301),
    row(8388593),   row(16777213),  row(33554393),   row(67108859),   row(134217689),
    row(268435399), row(536870909), row(1073741789), row(2147483647), row(4294967291),
};

unsigned hash_table_higher_prime_index(uint64_t n) {
  unsigned low = 0, high = hash_table_prime_count;
  while (low != high) {
    unsigned mid = low + (high - low) / 2;
    if (n > hash_table_primes[mid].prime)
      low = mid + 1;
    else
      high = mid;
  }
  KOB_CHECK(low < hash_table_prime_count); // no table prime is that large
  return low;
}

void hashtab_chk_error() {
  std::fprintf(stderr, "hash table checking failed: equal operator returns true for a pair of "
                       "values with a different hash value\n");
  KOB_UNREACHABLE();
}
