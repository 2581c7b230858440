// Obstacks: growing-object arenas. An object is built byte by byte at the end of the current
// chunk, finished, and later freed in stack order (freeing one object frees everything
// allocated after it). The pretty-printer's output buffer, the option decoder and the driver
// build their strings and argument lists here, so the field behaviour below (when a new
// chunk is taken, how big it is, where finished objects start) is a contract every user
// relies on; the inline operations manipulate the fields exactly as the out-of-line part
// expects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Header at the start of every chunk; the contents follow the two pointers.
struct obstack_chunk {
  char* limit;         // the byte after the chunk
  obstack_chunk* prev; // previous chunk, null for the first
};

// Chunk callbacks, plain or taking obstack::extra_arg first (use_extra_arg selects).
union obstack_chunkfun {
  void* (*plain)(size_t size);
  void* (*with_arg)(void* extra_arg, size_t size);
};
union obstack_freefun {
  void (*plain)(void* chunk);
  void (*with_arg)(void* extra_arg, void* chunk);
};

struct obstack {
  size_t chunk_size;    // preferred size of a new chunk
  obstack_chunk* chunk; // current (most recent) chunk
  char* object_base;    // start of the object being built
  char* next_free;      // first free byte; the object is [object_base, next_free)
  char* chunk_limit;    // end of the current chunk
  union {               // scratch for users while growing
    size_t i;
    void* p;
  } temp;
  size_t alignment_mask; // alignment - 1
  obstack_chunkfun chunkfun;
  obstack_freefun freefun;
  void* extra_arg;
  unsigned use_extra_arg : 1;
  unsigned maybe_empty_object : 1; // an empty object may sit at a chunk's start
  unsigned alloc_failed : 1;       // cleared at begin; kept for users that test it
};

// Called when a chunk cannot be had or a size overflows; must not return. The default
// prints "memory exhausted" on standard error and exits with status 1.
extern void (*obstack_alloc_failed_handler)(void);

// Chunk size 0 means 4064 bytes, alignment 0 means 16; the alignment must be a power of
// two. Both return 1.
int _obstack_begin(obstack* h, size_t chunk_size, size_t alignment, void* (*chunkfun)(size_t),
                   void (*freefun)(void*));
int _obstack_begin_1(obstack* h, size_t chunk_size, size_t alignment,
                     void* (*chunkfun)(void*, size_t), void (*freefun)(void*, void*),
                     void* extra_arg);
// Moves the current object into a new chunk with room for length more bytes.
void _obstack_newchunk(obstack* h, size_t length);
// Frees obj and everything allocated after it; null frees every chunk (the obstack must be
// begun again before further use; freeing everything again is harmless). A pointer that
// lies in no chunk aborts.
void _obstack_free(obstack* h, void* obj);
int _obstack_allocated_p(obstack* h, void* obj);
// Total bytes of all chunks, not the bytes in use.
size_t _obstack_memory_used(obstack* h);

// ---- Operations on the fields ----

inline size_t obstack_object_size(const obstack* h) {
  return static_cast<size_t>(h->next_free - h->object_base);
}
inline size_t obstack_room(const obstack* h) {
  return static_cast<size_t>(h->chunk_limit - h->next_free);
}
inline void* obstack_base(const obstack* h) {
  return h->object_base;
}
inline void* obstack_next_free(const obstack* h) {
  return h->next_free;
}

// Reserves n bytes at the end of the current object without writing them.
inline void obstack_blank(obstack* h, size_t n) {
  if (obstack_room(h) < n)
    _obstack_newchunk(h, n);
  h->next_free += n;
}

inline void obstack_grow(obstack* h, const void* data, size_t n) {
  if (obstack_room(h) < n)
    _obstack_newchunk(h, n);
  std::memcpy(h->next_free, data, n);
  h->next_free += n;
}

inline void obstack_1grow(obstack* h, unsigned char c) {
  if (h->next_free == h->chunk_limit)
    _obstack_newchunk(h, 1);
  *h->next_free++ = static_cast<char>(c);
}

// Ends the current object and returns its start; the next object starts at the following
// aligned address (or at the chunk's end).
inline void* obstack_finish(obstack* h) {
  char* result = h->object_base;
  if (h->next_free == result)
    h->maybe_empty_object = 1;
  // Round up on the absolute address, but never past the chunk's end.
  size_t pad = (0 - reinterpret_cast<uintptr_t>(h->next_free)) & h->alignment_mask;
  h->next_free = pad > obstack_room(h) ? h->chunk_limit : h->next_free + pad;
  h->object_base = h->next_free;
  return result;
}

// Frees obj and everything after it; cheap when obj lies inside the current chunk.
inline void obstack_free(obstack* h, void* obj) {
  char* p = static_cast<char*>(obj);
  char* chunk_start = reinterpret_cast<char*>(h->chunk);
  if (p > chunk_start && p < h->chunk_limit)
    h->next_free = h->object_base = p;
  else
    _obstack_free(h, obj);
}
