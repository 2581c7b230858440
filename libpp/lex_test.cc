// Pool buffers: sizes of new blocks, best-fit reuse, committing aligned objects, token text.
#include "libpp/lex.h"

#include <gtest/gtest.h>

#include <cstring>

#include "libpp/symtab.h"
#include "libpp/test_support.h"

namespace {

size_t data_size(const pool_buffer* b) {
  return static_cast<size_t>(b->limit - b->base);
}

TEST(PoolBuffers, NewBlocksAreAtLeast8000BytesAndRoundedTo8) {
  scoped_processor reader;
  struct {
    size_t request;
    size_t size;
  } cases[] = {{0, 8000}, {1, 8000}, {8000, 8000}, {8001, 8008}, {20003, 20008}};
  for (const auto& c : cases) {
    pool_buffer* b = get_pool_buffer(reader.get(), c.request);
    EXPECT_EQ(data_size(b), c.size) << c.request;
    EXPECT_EQ(b->front, b->base);
    EXPECT_EQ(b->next, nullptr);
    // The record sits right after the data area.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(b), b->limit);
    release_pool_buffers(reader.get(), b);
    // Take it back so that the next case starts from an empty free list again.
    EXPECT_EQ(get_pool_buffer(reader.get(), c.request), b);
    free_buffer_chain(b);
  }
}

TEST(PoolBuffers, FreeBlocksAreReusedByBestFit) {
  scoped_processor reader;
  pool_buffer* big = get_pool_buffer(reader.get(), 20000);
  big->front += 100;
  release_pool_buffers(reader.get(), big);
  // 7000 * 3 / 2 + 8000 = 18500 < 20000: too big for the request.
  pool_buffer* small = get_pool_buffer(reader.get(), 7000);
  EXPECT_NE(small, big);
  EXPECT_EQ(reader->free_buffers, big);
  // 8000 * 3 / 2 + 8000 = 20000: fits, with its front reset.
  pool_buffer* reused = get_pool_buffer(reader.get(), 8000);
  EXPECT_EQ(reused, big);
  EXPECT_EQ(reused->front, reused->base);
  EXPECT_EQ(reader->free_buffers, nullptr);

  // A released chain goes on the free list whole, in front of what was there.
  small->next = reused;
  pool_buffer* other = get_pool_buffer(reader.get(), 30000);
  release_pool_buffers(reader.get(), other);
  release_pool_buffers(reader.get(), small);
  EXPECT_EQ(reader->free_buffers, small);
  EXPECT_EQ(small->next, reused);
  EXPECT_EQ(reused->next, other);
}

TEST(PoolBuffers, CommitAlignedRoundsTheFrontUpTo8) {
  scoped_processor reader;
  pool_buffer* b = reader->aligned_buffer;
  uint8_t* front = b->front;
  void* object = commit_aligned(reader.get(), 13);
  EXPECT_EQ(object, front);
  EXPECT_EQ(b->front, front + 16);

  // With the table's own allocator the object is copied out and the front stays.
  static uint8_t table_memory[32];
  reader->ident_table->alloc_table_object = [](size_t) -> void* { return table_memory; };
  std::memcpy(b->front, "object", 7);
  void* copy = commit_aligned(reader.get(), 7);
  EXPECT_EQ(copy, table_memory);
  EXPECT_STREQ(static_cast<const char*>(copy), "object");
  EXPECT_EQ(b->front, front + 16);
  reader->ident_table->alloc_table_object = nullptr;
}

TEST(PoolBuffers, TokenTextEndsInAnUncountedNul) {
  scoped_processor reader;
  const uint8_t text[] = {'a', 'b', 'c'};
  uint8_t* copy = copy_token_text(reader.get(), text, 3);
  EXPECT_EQ(std::memcmp(copy, "abc", 4), 0);
  EXPECT_EQ(copy_token_text(reader.get(), text, 0)[0], 0);

  // A request larger than the room chains a new unaligned block in front.
  pool_buffer* first = reader->unaligned_buffer;
  alloc_unaligned(reader.get(), pool_buffer_room(first) + 1);
  EXPECT_NE(reader->unaligned_buffer, first);
  EXPECT_EQ(reader->unaligned_buffer->next, first);
}

TEST(PoolBuffers, ExtendAndAppendCopyTheRoom) {
  scoped_processor reader;
  pool_buffer* b = get_pool_buffer(reader.get(), 0);
  b->front = b->limit - 4;
  std::memcpy(b->front, "wxyz", 4);
  pool_buffer* ref = b;
  extend_pool_buffer(reader.get(), &ref, 10);
  EXPECT_NE(ref, b);
  EXPECT_EQ(ref->next, b);
  EXPECT_GE(data_size(ref), 18u);
  EXPECT_EQ(std::memcmp(ref->base, "wxyz", 4), 0);

  pool_buffer* appended = append_pool_buffer(reader.get(), b, 0);
  EXPECT_EQ(b->next, appended);
  EXPECT_EQ(std::memcmp(appended->base, "wxyz", 4), 0);
  ref->next = nullptr;
  free_buffer_chain(ref);
  free_buffer_chain(b); // b, then appended
}

} // namespace
