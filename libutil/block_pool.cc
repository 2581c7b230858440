// The memory-block pool and the collector-free allocation entry points; see block_pool.h.
#include "libutil/block_pool.h"

#include "libutil/check.h"
#include "libutil/memory.h"
#include "libutil/obstack.h"

#include <cstdlib>

namespace {
// Process-wide and never released: the blocks are meant to outlive every obstack.
memory_block* free_list = nullptr;
} // namespace

void* pool_chunk_allocate(size_t size) {
  if (size == memory_block_size && free_list) {
    memory_block* block = free_list;
    free_list = block->next;
    return block;
  }
  return malloc_or_exit(size);
}

void pool_chunk_release(void* chunk) {
  auto* header = static_cast<obstack_chunk*>(chunk);
  if (header->limit == static_cast<char*>(chunk) + memory_block_size) {
    auto* block = static_cast<memory_block*>(chunk);
    block->next = free_list;
    free_list = block;
  } else {
    std::free(chunk);
  }
}

void free_list_tail(memory_block* head, int n) {
  KOB_CHECK(head && n >= 1);
  memory_block* last = head;
  for (int i = 1; i < n && last->next; ++i)
    last = last->next;
  memory_block* rest = last->next;
  last->next = nullptr;
  while (rest) {
    memory_block* next = rest->next;
    std::free(rest);
    rest = next;
  }
}

void pool_trim(int n) {
  if (!free_list)
    return;
  if (n <= 0) {
    free_list_tail(free_list, 1);
    std::free(free_list);
    free_list = nullptr;
    return;
  }
  free_list_tail(free_list, n);
}

size_t pool_free_block_count() {
  size_t count = 0;
  for (memory_block* block = free_list; block; block = block->next)
    ++count;
  return count;
}

void* kgc_internal_alloc_(size_t size, void (*finaliser)(void*), size_t, size_t) {
  KOB_CHECK(!finaliser);
  return malloc_or_exit(size);
}

void* kgc_internal_cleared_alloc_(size_t size, void (*finaliser)(void*), size_t, size_t) {
  KOB_CHECK(!finaliser);
  return calloc_or_exit(size, 1);
}

void* collector_realloc(void* block, size_t size) {
  return realloc_or_exit(block, size);
}

void collector_free(void* block) {
  std::free(block);
}
