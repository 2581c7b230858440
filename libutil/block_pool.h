// Two thin allocation layers between the containers and the C library heap.
//
// The memory-block pool recycles blocks of exactly 64 KiB. Its two chunk functions are
// meant to be passed together to _obstack_begin as chunkfun and freefun: obstacks that ask
// for 64 KiB chunks then reuse released blocks instead of going back to malloc.
//
// The collector-free entry points are what containers of collected memory call (a typed
// hash table created for collected memory). The drivers have no garbage collector, so they
// map onto the allocate-or-exit functions.
#pragma once

#include <cstddef>

constexpr size_t memory_block_size = 65536;

// A block on the pool's free list keeps the link to the next block in its first word.
struct memory_block {
  memory_block* next;
};

// A listed block for a request of exactly memory_block_size, else malloc_or_exit.
void* pool_chunk_allocate(size_t size);
// Takes back an obstack chunk: a chunk whose limit (its first word) lies exactly
// memory_block_size after its start goes on the free list, any other is freed.
void pool_chunk_release(void* chunk);
// Keeps the first n blocks of the free list and frees the rest; n <= 0 frees all.
void pool_trim(int n);
// Keeps n (at least 1) blocks starting at head, frees every block after them and ends the
// list there.
void free_list_tail(memory_block* head, int n);
// Blocks currently on the free list.
size_t pool_free_block_count();

// Finalisers are a collector's business: a non-null one is a consistency-check failure.
// The trailing element size and count are accepted for the collector's statistics and
// ignored here.
void* kgc_internal_alloc_(size_t size, void (*finaliser)(void*), size_t element_size = 0,
                          size_t count = 0);
// Zeroed memory of size bytes (one byte for size 0).
void* kgc_internal_cleared_alloc_(size_t size, void (*finaliser)(void*), size_t element_size = 0,
                                  size_t count = 0);
void* collector_realloc(void* block, size_t size);
void collector_free(void* block);
