/*
 * Exercises the open-addressing table through its public calls, with small integers cast to
 * pointers as elements, so no element needs storage. The callbacks at the top supply hashing,
 * identity comparison and a delete function that counts its calls in a global, which the tests
 * that read it reset first. One test replays random insertions and removals against a std::set.
 * Others pin down slot counts after creation, traversal and emptying, use an allocator with a
 * budget to force failures, and expect aborts in death tests.
 */
#include "libutil/containers/open_hash.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>

namespace {

int deletions = 0;
void count_deletion(void*) {
  ++deletions;
}

// Stores small integers disguised as pointers (2 and up: 0 and 1 are the slot markers).
void* as_element(uintptr_t k) {
  return reinterpret_cast<void*>(k);
}
// Has to agree with eq_int: the same pointer value gives the same hash, so equal elements start
// probing at the same slot.
hashval_t hash_int(const void* p) {
  return static_cast<hashval_t>(reinterpret_cast<uintptr_t>(p) * 2654435761u);
}
int eq_int(const void* a, const void* b) {
  return a == b;
}

// Finding the slot and storing into it are two steps, since the table hands out a slot without
// writing the element. The ASSERT leaves only this helper when the slot is null; the calling test
// carries on.
void insert(open_hash_table* t, uintptr_t k) {
  void** slot = open_hash_find_slot(t, as_element(k), INSERT);
  ASSERT_NE(slot, nullptr);
  *slot = as_element(k);
}

TEST(OpenHash, CreationRoundsUpToATablePrime) {
  // Requests equal to a prime stay as they are (7, 13), while one more moves to the next (8 to 13,
  // 14 to 31). Zero still gets 7 slots.
  struct {
    size_t requested, slots;
  } cases[] = {{0, 7}, {7, 7}, {8, 13}, {13, 13}, {14, 31}, {1000, 1021}};
  for (const auto& c : cases) {
    open_hash_table* t = open_hash_create(c.requested, hash_int, eq_int, nullptr);
    EXPECT_EQ(open_hash_size(t), c.slots) << c.requested;
    EXPECT_EQ(open_hash_collisions(t), 0.0);
    open_hash_delete(t);
  }
}

TEST(OpenHashDeathTest, NoPrimeThatLarge) {
  EXPECT_DEATH(open_hash_create(4294967292u, hash_int, eq_int, nullptr),
               "Cannot find prime bigger than 4294967292\n");
}

TEST(OpenHash, StandardHashes) {
  EXPECT_EQ(open_hash_hash_string(""), 0u);
  EXPECT_EQ(open_hash_hash_string("a"), static_cast<hashval_t>('a' - 113));
  // Each step multiplies the running hash by 67 and adds the byte minus 113. For "ab" that is -16
  // * 67 - 15 = -1087, wrapped to unsigned by the cast.
  EXPECT_EQ(open_hash_hash_string("ab"), static_cast<hashval_t>(('a' - 113) * 67 + 'b' - 113));
  // Bytes count as unsigned whatever the signedness of char.
  EXPECT_EQ(open_hash_hash_string("\xff"), 0xffu - 113);
  EXPECT_EQ(file_name_hash("Dir\\Sub/FILE.c"), open_hash_hash_string("dir/sub/file.c"));
  EXPECT_TRUE(open_hash_eq_string("abc", std::string("abc").c_str()));
  EXPECT_FALSE(file_name_eq("abc", "ABC")); // names compare byte-wise on this host

  int x;
  EXPECT_EQ(open_hash_hash_pointer(&x), open_hash_hash_pointer(&x));
  EXPECT_NE(open_hash_hash_pointer(&x), open_hash_hash_pointer(&x + 1));
  EXPECT_TRUE(open_hash_eq_pointer(&x, &x));
}

TEST(OpenHash, ByteHashIgnoresAlignmentAndSeesEveryByte) {
  alignas(16) unsigned char buffer[64];
  for (size_t i = 0; i < sizeof buffer; ++i)
    buffer[i] = static_cast<unsigned char>(i * 37 + 11);
  alignas(16) unsigned char shifted[80];
  // lookup2 consumes 12 bytes a round and handles the rest separately, so lengths 0 to 40 meet
  // each tail length from 0 to 11 after zero, one and two full rounds.
  for (size_t length = 0; length <= 40; ++length) {
    hashval_t h = hash_bytes_iterative(buffer, length, 17);
    for (size_t offset = 1; offset < 8; ++offset) {
      std::memcpy(shifted + offset, buffer, length);
      EXPECT_EQ(hash_bytes_iterative(shifted + offset, length, 17), h) << length;
    }
    // Changing any one byte, the length or the seed changes the hash.
    for (size_t i = 0; i < length; ++i) {
      // Flipping the same bit again two lines down restores the buffer, so each position is tested
      // against the original contents.
      buffer[i] ^= 1;
      EXPECT_NE(hash_bytes_iterative(buffer, length, 17), h) << length << " " << i;
      buffer[i] ^= 1;
    }
    EXPECT_NE(hash_bytes_iterative(buffer, length + 1, 17), h);
    EXPECT_NE(hash_bytes_iterative(buffer, length, 18), h);
  }
}

TEST(OpenHash, DeletedSlotsAreReusedAndEntriesStayFindable) {
  deletions = 0;
  open_hash_table* t = open_hash_create(0, hash_int, eq_int, count_deletion);
  std::set<uintptr_t> reference;
  std::mt19937 rng(3);
  for (int step = 0; step < 20000; ++step) {
    uintptr_t k = 2 + rng() % 500;
    if (rng() % 3 == 0) {
      // The set decides first, so the table is asked to remove only keys it holds and to insert
      // only keys it lacks.
      if (reference.erase(k))
        open_hash_remove(t, as_element(k));
    } else if (reference.insert(k).second) {
      insert(t, k);
    }
    ASSERT_EQ(open_hash_elements(t), reference.size());
  }
  for (uintptr_t k = 2; k < 502; ++k)
    ASSERT_EQ(open_hash_find(t, as_element(k)) != nullptr, reference.count(k) == 1) << k;

  // Removing and inserting an equal element reuses the deleted slot.
  uintptr_t k = *reference.begin();
  void** before = open_hash_find_slot(t, as_element(k), NO_INSERT);
  // n_elements includes deleted slots, so the removal leaves it unchanged and reusing the marked
  // slot must not raise it. Taking a fresh empty slot instead would add one.
  size_t occupied = t->n_elements;
  open_hash_remove(t, as_element(k));
  EXPECT_EQ(open_hash_find_slot(t, as_element(k), INSERT), before);
  EXPECT_EQ(t->n_elements, occupied);
  *before = as_element(k);

  // The random phase has already run the delete function on removed elements, so only the calls
  // made from here on belong to open_hash_delete.
  int removed = deletions;
  open_hash_delete(t);
  EXPECT_EQ(deletions - removed, static_cast<int>(reference.size()));
}

int count_visit(void** slot, void* data) {
  EXPECT_NE(*slot, nullptr);
  ++*static_cast<int*>(data);
  return 1;
}

// Returning 0 ends the walk after one live slot, so the counter shows whether the callback's
// result is obeyed.
int stop_at_first(void**, void* data) {
  ++*static_cast<int*>(data);
  return 0;
}

TEST(OpenHash, TraversalShrinksASparseTable) {
  open_hash_table* t = open_hash_create(1000, hash_int, eq_int, nullptr);
  ASSERT_EQ(open_hash_size(t), 1021u);
  for (uintptr_t k = 2; k < 12; ++k)
    insert(t, k);
  int visits = 0;
  open_hash_traverse_noresize(t, stop_at_first, &visits);
  EXPECT_EQ(visits, 1);
  EXPECT_EQ(open_hash_size(t), 1021u);
  visits = 0;
  // Ten elements in 1021 slots count as sparse, so this form moves them to a 31-slot array before
  // the first callback. Slot pointers obtained earlier would no longer be valid.
  open_hash_traverse(t, count_visit, &visits);
  EXPECT_EQ(visits, 10);
  EXPECT_EQ(open_hash_size(t), 31u);
  for (uintptr_t k = 2; k < 12; ++k)
    EXPECT_NE(open_hash_find(t, as_element(k)), nullptr);
  open_hash_delete(t);
}

TEST(OpenHash, EmptyingGivesALargeArrayBack) {
  deletions = 0;
  open_hash_table* t = open_hash_create(262139, hash_int, eq_int, count_deletion);
  ASSERT_EQ(open_hash_size(t), 262139u);
  for (uintptr_t k = 2; k < 102; ++k)
    insert(t, k);
  // The delete function must run for the 100 elements 2 to 101 before the array of 262139 slots is
  // given up for one of 251.
  open_hash_empty(t);
  EXPECT_EQ(deletions, 100);
  EXPECT_EQ(open_hash_size(t), 251u);
  EXPECT_EQ(open_hash_elements(t), 0u);
  EXPECT_EQ(open_hash_find(t, as_element(5)), nullptr);
  insert(t, 5);
  EXPECT_NE(open_hash_find(t, as_element(5)), nullptr);
  open_hash_delete(t);

  // A table of at most 131072 slots keeps its array.
  t = open_hash_create(131071, hash_int, eq_int, nullptr);
  insert(t, 9);
  open_hash_empty(t);
  EXPECT_EQ(open_hash_size(t), 131071u);
  EXPECT_EQ(open_hash_find(t, as_element(9)), nullptr);
  open_hash_delete(t);
}

// An allocator with an argument that counts its blocks and can be told to fail.
struct budget {
  int allocations_left;
  int live = 0;
};
// The count is tested before it is decremented: a budget of 1 grants the first request and refuses
// the second. live rises only for granted requests, so zero at the end means each block came back.
void* budget_alloc(void* arg, size_t count, size_t size) {
  auto* b = static_cast<budget*>(arg);
  if (b->allocations_left-- <= 0)
    return nullptr;
  ++b->live;
  return std::calloc(count, size);
}
void budget_free(void* arg, void* block) {
  --static_cast<budget*>(arg)->live;
  std::free(block);
}

TEST(OpenHash, AllocationFailuresAreReportedAsNull) {
  // One allocation covers the record, so the request for the slot array is the one that fails.
  budget no_slots{1};
  EXPECT_EQ(
      open_hash_create_ex(10, hash_int, eq_int, nullptr, &no_slots, budget_alloc, budget_free),
      nullptr);
  EXPECT_EQ(no_slots.live, 0); // the record went back

  // Two allocations cover the record and the first slot array; the larger array needed for growth
  // is refused. The insertion must then return null and leave the old seven slots and their
  // elements usable.
  budget b{2};
  open_hash_table* t =
      open_hash_create_ex(0, hash_int, eq_int, nullptr, &b, budget_alloc, budget_free);
  ASSERT_NE(t, nullptr);
  for (uintptr_t k = 2; k < 8; ++k)
    insert(t, k); // 6 of 7 slots: the next insert must grow
  EXPECT_EQ(open_hash_find_slot(t, as_element(100), INSERT), nullptr);
  EXPECT_EQ(open_hash_size(t), 7u);
  for (uintptr_t k = 2; k < 8; ++k)
    EXPECT_NE(open_hash_find(t, as_element(k)), nullptr);
  open_hash_delete(t);
  EXPECT_EQ(b.live, 0);

  open_hash_table* plain = open_hash_try_create(0, hash_int, eq_int, nullptr);
  ASSERT_NE(plain, nullptr);
  open_hash_delete(plain);
}

// Creates the table within the death-test statement, so the abort happens in the child process.
// entries[0] of a new table is empty, which makes it a slot inside the array but without an
// element.
void clear_bad_slot(bool outside) {
  open_hash_table* t = open_hash_create(0, hash_int, eq_int, nullptr);
  void* elsewhere = nullptr;
  open_hash_clear_slot(t, outside ? &elsewhere : &t->entries[0]);
}

TEST(OpenHashDeathTest, ClearingABadSlotAborts) {
  EXPECT_DEATH(clear_bad_slot(true), "");
  EXPECT_DEATH(clear_bad_slot(false), ""); // an empty slot
}

} // namespace
