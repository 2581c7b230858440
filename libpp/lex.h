// The reader's pooled memory: token text, macro expansions and temporary token arrays live
// in large blocks the reader manages itself instead of small separate allocations. A reader
// has an unaligned buffer (byte strings such as token spellings), an aligned buffer (objects
// built in place and then committed) and a free list; blocks are reused by best fit and all
// are freed with the reader.
#pragma once

#include <cstddef>
#include <cstdint>

#include "libpp/reader.h"

// A new block's data area is at least this big.
inline constexpr size_t pool_buffer_min_size = 8000;

// A block of at least n bytes, with front = base and no next.
pool_buffer* get_pool_buffer(cpp_processor* reader, size_t n);
// Puts a whole chain on the free list.
void release_pool_buffers(cpp_processor* reader, pool_buffer* chain);
// Replaces *ref by a block of twice its room plus extra, holding a copy of the room; the
// old block is chained after the new one.
void extend_pool_buffer(cpp_processor* reader, pool_buffer** ref, size_t extra);
// A block of twice the given block's room plus extra, holding a copy of the room, chained
// after the given block.
pool_buffer* append_pool_buffer(cpp_processor* reader, pool_buffer* buffer, size_t extra);
void free_buffer_chain(pool_buffer* chain);
// n bytes from the front of *which; when its room is short, a new block of at least n bytes
// is chained in front of it and becomes *which.
uint8_t* take_from_front(cpp_processor* reader, pool_buffer** which, size_t n);
uint8_t* alloc_unaligned(cpp_processor* reader, size_t n);
// The object of n bytes built at the aligned buffer's front, committed.
void* commit_aligned(cpp_processor* reader, size_t n);
// A copy of the bytes followed by a NUL not counted in n.
uint8_t* copy_token_text(cpp_processor* reader, const uint8_t* bytes, size_t n);

inline size_t pool_buffer_room(const pool_buffer* b) {
  return static_cast<size_t>(b->limit - b->front);
}
