// The out-of-line part of obstacks: beginning, changing chunks, freeing; see obstack.h.
#include "libutil/obstack.h"

#include "libutil/check.h"
#include "libutil/memory.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr size_t default_chunk_size = 4064;
constexpr size_t default_alignment = 16;

[[noreturn]] void print_and_exit() {
  std::fprintf(stderr, "%s\n", "memory exhausted");
  exit_with_status(1);
}

// The handler is documented never to return; if a user's handler does, carrying on would
// write through a null chunk, so stop here instead.
[[noreturn]] void allocation_failed() {
  obstack_alloc_failed_handler();
  std::abort();
}

char* contents_of(obstack_chunk* chunk) {
  return reinterpret_cast<char*>(chunk + 1);
}

char* align_up(const obstack* h, char* p) {
  size_t pad = (0 - reinterpret_cast<uintptr_t>(p)) & h->alignment_mask;
  return p + pad;
}

obstack_chunk* call_chunkfun(obstack* h, size_t size) {
  void* block =
      h->use_extra_arg ? h->chunkfun.with_arg(h->extra_arg, size) : h->chunkfun.plain(size);
  return static_cast<obstack_chunk*>(block);
}

void call_freefun(obstack* h, obstack_chunk* chunk) {
  if (h->use_extra_arg)
    h->freefun.with_arg(h->extra_arg, chunk);
  else
    h->freefun.plain(chunk);
}

// A chunk contains obj when chunk start < obj <= limit: an object may end exactly at the
// limit, and a pointer at the chunk's start can only be the header.
bool contains(const obstack_chunk* chunk, const void* obj) {
  const char* p = static_cast<const char*>(obj);
  return reinterpret_cast<const char*>(chunk) < p && p <= chunk->limit;
}

int begin_common(obstack* h, size_t chunk_size, size_t alignment) {
  if (chunk_size == 0)
    chunk_size = default_chunk_size;
  if (alignment == 0)
    alignment = default_alignment;
  KOB_CHECK((alignment & (alignment - 1)) == 0);
  // The first object must fit behind the header, whatever the chunk's address.
  KOB_CHECK(chunk_size >= sizeof(obstack_chunk) + alignment);
  h->chunk_size = chunk_size;
  h->alignment_mask = alignment - 1;

  obstack_chunk* chunk = call_chunkfun(h, chunk_size);
  if (!chunk)
    allocation_failed();
  h->chunk = chunk;
  h->next_free = h->object_base = align_up(h, contents_of(chunk));
  h->chunk_limit = chunk->limit = reinterpret_cast<char*>(chunk) + chunk_size;
  chunk->prev = nullptr;
  h->maybe_empty_object = 0;
  h->alloc_failed = 0;
  return 1;
}

} // namespace

void (*obstack_alloc_failed_handler)(void) = print_and_exit;

int _obstack_begin(obstack* h, size_t chunk_size, size_t alignment, void* (*chunkfun)(size_t),
                   void (*freefun)(void*)) {
  h->chunkfun.plain = chunkfun;
  h->freefun.plain = freefun;
  h->extra_arg = nullptr;
  h->use_extra_arg = 0;
  return begin_common(h, chunk_size, alignment);
}

int _obstack_begin_1(obstack* h, size_t chunk_size, size_t alignment,
                     void* (*chunkfun)(void*, size_t), void (*freefun)(void*, void*),
                     void* extra_arg) {
  h->chunkfun.with_arg = chunkfun;
  h->freefun.with_arg = freefun;
  h->extra_arg = extra_arg;
  h->use_extra_arg = 1;
  return begin_common(h, chunk_size, alignment);
}

void _obstack_newchunk(obstack* h, size_t length) {
  obstack_chunk* old_chunk = h->chunk;
  size_t obj_size = obstack_object_size(h);
  size_t sum1 = obj_size + length;
  size_t sum2 = sum1 + h->alignment_mask;
  // An eighth more than the object plus 100 bytes, so that repeated growth is amortised.
  size_t new_size = sum2 + obj_size / 8 + 100;
  // The last sum is checked too: a wrapped size would give a chunk too small for the copy.
  if (sum1 < obj_size || sum2 < sum1 || new_size < sum2)
    allocation_failed();
  if (new_size < h->chunk_size)
    new_size = h->chunk_size;

  obstack_chunk* new_chunk = call_chunkfun(h, new_size);
  if (!new_chunk)
    allocation_failed();
  h->chunk = new_chunk;
  new_chunk->prev = old_chunk;
  new_chunk->limit = h->chunk_limit = reinterpret_cast<char*>(new_chunk) + new_size;

  char* object_base = align_up(h, contents_of(new_chunk));
  std::memcpy(object_base, h->object_base, obj_size);

  // The old chunk held nothing but the object just moved: give it back.
  if (!h->maybe_empty_object && h->object_base == align_up(h, contents_of(old_chunk))) {
    new_chunk->prev = old_chunk->prev;
    call_freefun(h, old_chunk);
  }

  h->object_base = object_base;
  h->next_free = object_base + obj_size;
  h->maybe_empty_object = 0;
}

void _obstack_free(obstack* h, void* obj) {
  obstack_chunk* chunk = h->chunk;
  while (chunk && !contains(chunk, obj)) {
    obstack_chunk* prev = chunk->prev;
    call_freefun(h, chunk);
    chunk = prev;
    // The object may now sit at the start of the chunk that becomes current.
    h->maybe_empty_object = 1;
  }
  if (chunk) {
    h->object_base = h->next_free = static_cast<char*>(obj);
    h->chunk_limit = chunk->limit;
    h->chunk = chunk;
  } else if (obj) {
    // The object never belonged to this obstack.
    std::abort();
  } else {
    // Every chunk is gone. Forget the last one, so that a second release of everything
    // finds nothing to free instead of freeing it again.
    h->chunk = nullptr;
  }
}

int _obstack_allocated_p(obstack* h, void* obj) {
  for (obstack_chunk* chunk = h->chunk; chunk; chunk = chunk->prev)
    if (contains(chunk, obj))
      return 1;
  return 0;
}

size_t _obstack_memory_used(obstack* h) {
  size_t total = 0;
  for (obstack_chunk* chunk = h->chunk; chunk; chunk = chunk->prev)
    total += static_cast<size_t>(chunk->limit - reinterpret_cast<char*>(chunk));
  return total;
}
