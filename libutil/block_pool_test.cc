#include "libutil/block_pool.h"

#include "libutil/obstack.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A chunk as an obstack would hand it back: its first word is its limit.
void* make_block() {
  void* block = pool_chunk_allocate(memory_block_size);
  static_cast<obstack_chunk*>(block)->limit = static_cast<char*>(block) + memory_block_size;
  return block;
}

TEST(BlockPool, AReleasedBlockIsHandedOutAgain) {
  pool_trim(0);
  obstack h;
  _obstack_begin(&h, memory_block_size, 0, pool_chunk_allocate, pool_chunk_release);
  void* first = h.chunk;
  _obstack_free(&h, nullptr);
  EXPECT_EQ(pool_free_block_count(), 1u);
  EXPECT_EQ(pool_chunk_allocate(memory_block_size), first);
  EXPECT_EQ(pool_free_block_count(), 0u);
  std::free(first);

  // Any other size goes straight to the heap.
  void* block = make_block();
  pool_chunk_release(block);
  void* other = pool_chunk_allocate(memory_block_size - 1);
  EXPECT_NE(other, block);
  EXPECT_EQ(pool_free_block_count(), 1u);
  std::free(other);
  pool_trim(0);
}

TEST(BlockPool, DefaultSizedObstacksNeverUseThePool) {
  pool_trim(0);
  obstack h;
  _obstack_begin(&h, 0, 0, pool_chunk_allocate, pool_chunk_release);
  obstack_blank(&h, 100000); // one chunk bigger than a block
  obstack_finish(&h);
  obstack_blank(&h, 10);
  obstack_finish(&h);
  _obstack_free(&h, nullptr);
  EXPECT_EQ(pool_free_block_count(), 0u);
}

TEST(BlockPool, TrimKeepsTheFirstBlocks) {
  pool_trim(0);
  void* blocks[5];
  for (void*& b : blocks)
    b = make_block();
  for (void* b : blocks)
    pool_chunk_release(b);
  ASSERT_EQ(pool_free_block_count(), 5u);
  pool_trim(2);
  EXPECT_EQ(pool_free_block_count(), 2u);
  // The most recently released blocks are first on the list and stay.
  EXPECT_EQ(make_block(), blocks[4]);
  pool_chunk_release(blocks[4]);
  pool_trim(7);
  EXPECT_EQ(pool_free_block_count(), 2u);
  pool_trim(-1);
  EXPECT_EQ(pool_free_block_count(), 0u);
  pool_trim(0); // on an empty list
}

TEST(CollectorFree, ClearedAllocationIsZeroed) {
  auto* bytes = static_cast<unsigned char*>(kgc_internal_cleared_alloc_(100, nullptr));
  unsigned char zeros[100] = {};
  EXPECT_EQ(std::memcmp(bytes, zeros, 100), 0);
  bytes = static_cast<unsigned char*>(collector_realloc(bytes, 200));
  collector_free(bytes);
  bytes = static_cast<unsigned char*>(kgc_internal_cleared_alloc_(0, nullptr));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes[0], 0);
  collector_free(bytes);
  collector_free(kgc_internal_alloc_(0, nullptr));
}

void finalise(void*) {}

TEST(CollectorFreeDeathTest, FinalisersAreRefused) {
  EXPECT_DEATH(kgc_internal_alloc_(8, finalise), "in kgc_internal_alloc_");
  EXPECT_DEATH(kgc_internal_cleared_alloc_(8, finalise), "in kgc_internal_cleared_alloc_");
}

} // namespace
