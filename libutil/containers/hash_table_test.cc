/*
 * Checks the reciprocal arithmetic of the prime table and the behaviour of the typed hash table
 * against plain remainders, expected sizes and a std::set. The table tests use integer keys whose
 * hash goes through a replaceable function pointer, so a test can force keys onto shared probe
 * paths; it saves the pointer first and puts it back at the end. The expected sizes follow from
 * the table's rules: an insert expands first once three quarters of the slots are occupied,
 * deleted ones included, and a new size is the smallest table prime not below twice the live
 * count.
 */
#include "libutil/containers/hash_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>

namespace {

TEST(HashTablePrimes, ReciprocalRemaindersAreExact) {
  std::mt19937 rng(12345);
  for (unsigned index = 0; index < hash_table_prime_count; ++index) {
    hashval_t p = hash_table_primes[index].prime;
    // The fixed samples sit around the prime and at the edges of the 32-bit range, where an
    // inexact quotient would show: for p = 7, 6 must stay 6 and 7 must become 0.
    std::vector<hashval_t> samples = {0,           1,           p - 1,       p,          p + 1,
                                      0xffffffffu, 0xfffffffeu, 0x80000000u, 0x7fffffffu};
    for (int i = 0; i < 20000; ++i)
      samples.push_back(rng());
    for (hashval_t x : samples) {
      ASSERT_EQ(hash_table_mod1(x, index), x % p) << "p=" << p << " x=" << x;
      // The step must not be 0 or probing would stand still: for p = 7, x = 5 gives 1 and x = 4
      // gives 5.
      ASSERT_EQ(hash_table_mod2(x, index), 1 + x % (p - 2)) << "p=" << p << " x=" << x;
    }
  }
}

TEST(HashTablePrimes, HigherPrimeIndex) {
  struct {
    uint64_t n;
    unsigned index;
  } cases[] = {{0, 0}, {7, 0}, {8, 1}, {13, 1}, {14, 2}, {20, 2}, {128, 5}, {4294967291u, 29}};
  for (const auto& c : cases)
    EXPECT_EQ(hash_table_higher_prime_index(c.n), c.index) << c.n;
  // ceil(log2 7) - 1 = 2, and the last prime, just below 2^32, gives 32 - 1 = 31.
  EXPECT_EQ(hash_table_primes[0].shift, 2u);
  EXPECT_EQ(hash_table_primes[29].shift, 31u);
}

TEST(HashTablePrimesDeathTest, NoPrimeThatLarge) {
  EXPECT_DEATH(hash_table_higher_prime_index(4294967292u), "hash_table_higher_prime_index");
}

// Integer keys (0 and 1 are the markers) whose hash the test controls, so that collisions
// can be arranged.
hashval_t (*key_hash)(uint64_t) = [](uint64_t k) {
  return static_cast<hashval_t>(k * 2654435761u);
};

// Expansion calls hash again for stored keys, so key_hash must not change while a table holds
// elements.
struct int_traits {
  using value_type = uint64_t;
  using compare_type = uint64_t;
  static hashval_t hash(uint64_t k) { return key_hash(k); }
  static bool equal(uint64_t a, uint64_t b) { return a == b; }
  static bool is_empty(uint64_t k) { return k == 0; }
  static bool is_deleted(uint64_t k) { return k == 1; }
  static void mark_empty(uint64_t& k) { k = 0; }
  static void mark_deleted(uint64_t& k) { k = 1; }
};
using int_table = hash_table<int_traits>;

void insert(int_table& t, uint64_t k) {
  uint64_t* slot = t.find_slot(k, INSERT);
  ASSERT_NE(slot, nullptr);
  *slot = k;
}

TEST(HashTable, GrowsBeforeTheInsertThatWouldPassThreeQuarters) {
  int_table t(13);
  EXPECT_EQ(t.size(), 13u);
  for (uint64_t k = 2; k < 12; ++k)
    insert(t, k);
  EXPECT_EQ(t.size(), 13u);
  insert(t, 12); // the 11th: 4 x 10 >= 3 x 13
  EXPECT_EQ(t.size(), 31u);
  EXPECT_EQ(t.elements(), 11u);
  for (uint64_t k = 2; k <= 12; ++k)
    EXPECT_EQ(t.find(k), k);
  EXPECT_EQ(t.find(99), 0u);
}

TEST(HashTable, InsertReusesTheFirstDeletedSlotOnThePath) {
  auto saved = key_hash;
  key_hash = [](uint64_t) { return hashval_t{5}; }; // everything collides
  {
    // Hash 5 starts at slot 5 with step 1 + 5 % 11 = 6, so 10, 11 and 12 land in slots 5, 11 and
    // 17 - 13 = 4.
    int_table t(13);
    insert(t, 10);
    insert(t, 11);
    insert(t, 12);
    uint64_t* slot_of_10 = t.find_slot(10, NO_INSERT);
    t.remove_elt(11);
    t.remove_elt(10);
    EXPECT_EQ(t.elements(), 1u);
    EXPECT_EQ(t.elements_with_deleted(), 3u);
    // 12 is still found past the two deleted markers.
    EXPECT_EQ(t.find(12), 12u);
    // 10's slot is the first deleted one on the shared probe path.
    uint64_t* slot = t.find_slot(13, INSERT);
    EXPECT_EQ(slot, slot_of_10);
    *slot = 13;
    EXPECT_EQ(t.elements_with_deleted(), 3u);
    EXPECT_EQ(t.elements(), 2u);
  }
  key_hash = saved;
}

TEST(HashTable, ShrinksAtTheNextExpansionAfterMostElementsAreDeleted) {
  int_table t(1021);
  ASSERT_EQ(t.size(), 1021u);
  for (uint64_t k = 2; k < 2 + 765; ++k)
    insert(t, k);
  for (uint64_t k = 2; k < 2 + 755; ++k)
    t.remove_elt(k);
  ASSERT_EQ(t.elements(), 10u);
  // Key 5000 must meet an empty slot before a deleted one; a reused slot would leave the count at
  // 765, and the next insert would not expand.
  insert(t, 5000); // 765 occupied slots: no expansion yet
  EXPECT_EQ(t.size(), 1021u);
  insert(t, 5001); // 766: expands with 11 live elements
  EXPECT_EQ(t.size(), 31u);
  EXPECT_EQ(t.elements(), 12u);
  EXPECT_EQ(t.elements_with_deleted(), 12u);
  for (uint64_t k = 2 + 755; k < 2 + 765; ++k)
    EXPECT_EQ(t.find(k), k);
}

// Random inserts and deletions against std::set, with a hash that collides often so that
// probe paths run through many deleted markers.
TEST(HashTable, AgreesWithAReferenceSetUnderChurn) {
  auto saved = key_hash;
  key_hash = [](uint64_t k) { return static_cast<hashval_t>(k % 97); };
  for (bool kgc : {false, true}) {
    int_table t(0, kgc);
    std::set<uint64_t> reference;
    std::mt19937 rng(7);
    for (int step = 0; step < 20000; ++step) {
      uint64_t k = 2 + rng() % 600;
      if (rng() % 3 == 0) {
        t.remove_elt(k);
        reference.erase(k);
      } else {
        uint64_t* slot = t.find_slot(k, INSERT);
        ASSERT_TRUE(*slot == 0 || *slot == k);
        *slot = k;
        reference.insert(k);
      }
      ASSERT_EQ(t.elements(), reference.size());
      // An insert goes ahead while 4n < 3 * size and may add one slot, hence the allowance of 3.
      ASSERT_LE(4 * t.elements_with_deleted(), 3 * t.size() + 3);
    }
    for (uint64_t k = 2; k < 602; ++k)
      ASSERT_EQ(t.find(k) == k, reference.count(k) == 1) << k;
    size_t visited = 0;
    t.traverse([&](uint64_t& k) {
      visited += reference.count(k);
      return true;
    });
    EXPECT_EQ(visited, reference.size());
  }
  key_hash = saved;
}

TEST(HashTable, PointerTables) {
  int objects[3];
  hash_table<pointer_hash<int>> t(0);
  EXPECT_EQ(t.size(), 7u);
  for (int& o : objects)
    *t.find_slot(&o, INSERT) = &o;
  EXPECT_EQ(t.find(&objects[1]), &objects[1]);
  t.clear_slot(t.find_slot(&objects[1], NO_INSERT));
  EXPECT_EQ(t.find(&objects[1]), nullptr);
  EXPECT_EQ(t.elements(), 2u);
}

} // namespace
