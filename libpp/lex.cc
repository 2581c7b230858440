// Pool buffers and token runs.
#include "libpp/lex.h"

#include <cstdlib>
#include <cstring>

#include "libpp/symtab.h"
#include "libutil/memory.h"

namespace {

size_t round_up_8(size_t n) {
  return (n + 7) & ~size_t{7};
}

size_t data_size(const pool_buffer* b) {
  return static_cast<size_t>(b->limit - b->base);
}

// Takes a block of twice the room plus extra and copies the room's bytes to its base.
pool_buffer* copy_of_room(cpp_processor* reader, const pool_buffer* old, size_t extra) {
  size_t room = pool_buffer_room(old);
  pool_buffer* fresh = get_pool_buffer(reader, room * 2 + extra);
  if (room != 0)
    std::memcpy(fresh->base, old->front, room);
  return fresh;
}

} // namespace

pool_buffer* get_pool_buffer(cpp_processor* reader, size_t n) {
  for (pool_buffer** link = &reader->free_buffers; *link != nullptr; link = &(*link)->next) {
    pool_buffer* b = *link;
    size_t size = data_size(b);
    if (size >= n && size <= n * 3 / 2 + pool_buffer_min_size) {
      *link = b->next;
      b->next = nullptr;
      b->front = b->base;
      return b;
    }
  }
  size_t size = n < pool_buffer_min_size ? pool_buffer_min_size : round_up_8(n);
  auto* base = static_cast<uint8_t*>(malloc_or_exit(size + sizeof(pool_buffer)));
  auto* record = reinterpret_cast<pool_buffer*>(base + size);
  record->next = nullptr;
  record->base = record->front = base;
  record->limit = base + size;
  return record;
}

void release_pool_buffers(cpp_processor* reader, pool_buffer* chain) {
  if (chain == nullptr)
    return;
  pool_buffer* last = chain;
  while (last->next != nullptr)
    last = last->next;
  last->next = reader->free_buffers;
  reader->free_buffers = chain;
}

void extend_pool_buffer(cpp_processor* reader, pool_buffer** ref, size_t extra) {
  pool_buffer* fresh = copy_of_room(reader, *ref, extra);
  fresh->next = *ref;
  *ref = fresh;
}

pool_buffer* append_pool_buffer(cpp_processor* reader, pool_buffer* buffer, size_t extra) {
  pool_buffer* fresh = copy_of_room(reader, buffer, extra);
  buffer->next = fresh;
  return fresh;
}

void free_buffer_chain(pool_buffer* chain) {
  while (chain != nullptr) {
    pool_buffer* next = chain->next;
    free(chain->base);
    chain = next;
  }
}

uint8_t* take_from_front(cpp_processor* reader, pool_buffer** which, size_t n) {
  pool_buffer* b = *which;
  if (pool_buffer_room(b) < n) {
    pool_buffer* fresh = get_pool_buffer(reader, n);
    fresh->next = b;
    *which = b = fresh;
  }
  uint8_t* result = b->front;
  b->front += n;
  return result;
}

uint8_t* alloc_unaligned(cpp_processor* reader, size_t n) {
  return take_from_front(reader, &reader->unaligned_buffer, n);
}

void* commit_aligned(cpp_processor* reader, size_t n) {
  pool_buffer* b = reader->aligned_buffer;
  if (reader->ident_table->alloc_table_object != nullptr) {
    void* copy = reader->ident_table->alloc_table_object(n);
    std::memcpy(copy, b->front, n);
    return copy;
  }
  void* result = b->front;
  b->front += round_up_8(n);
  return result;
}

uint8_t* copy_token_text(cpp_processor* reader, const uint8_t* bytes, size_t n) {
  uint8_t* copy = alloc_unaligned(reader, n + 1);
  if (n != 0)
    std::memcpy(copy, bytes, n);
  copy[n] = 0;
  return copy;
}

void init_token_run(cpp_token_run* run, unsigned count) {
  run->base = new_array_or_exit<cpp_lexeme>(count);
  run->limit = run->base + count;
  run->next = nullptr;
}
