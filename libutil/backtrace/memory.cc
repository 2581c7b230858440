// The backtrace library's allocator, vectors, file views and sort. Memory comes from
// anonymous maps and is recycled through a free list of at most 16 blocks kept inside the
// freed blocks themselves, so nothing here depends on the ordinary heap.
#include "libutil/backtrace/memory.h"

#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace backtrace {
namespace {

// A freed block holds its own two-word free_block header, which takes 16 bytes on a 64-bit target.
// Anything shorter could not be linked into the list.
constexpr size_t min_free_block = 16;
constexpr size_t max_free_blocks = 16;
constexpr size_t unmap_threshold = 65536;

// Asks the system once and keeps the answer in a function-local static. If sysconf fails, 4096
// stands in, so the result is never zero and is fit to divide by.
size_t page_size() {
  static const size_t size = [] {
    long value = sysconf(_SC_PAGESIZE);
    return value > 0 ? static_cast<size_t>(value) : size_t{4096};
  }();
  return size;
}

// Integer division drops the remainder, so 13 with multiple 8 gives 20 / 8 * 8 = 16. The sum must
// not wrap, which is why callers handling arbitrary sizes check them first.
size_t round_up(size_t value, size_t multiple) {
  return (value + multiple - 1) / multiple * multiple;
}

// In threaded mode the list is guarded by a lock that no one waits for: a busy lock means
// the caller goes to the system (allocation) or abandons the block (release).
bool try_lock(backtrace_state* state) {
  if (!state->threaded)
    return true;
  // The exchange returns the old value: 0 means this thread took the lock, 1 that someone already
  // held it. The lock is not recursive, so a holder that tries again is refused as well.
  return __atomic_exchange_n(&state->lock, 1, __ATOMIC_ACQUIRE) == 0;
}

// The release store pairs with the acquire in try_lock, so the next holder sees the list links
// written under the lock.
void unlock(backtrace_state* state) {
  if (state->threaded)
    __atomic_store_n(&state->lock, 0, __ATOMIC_RELEASE);
}

void report(error_callback on_error, void* data, const char* message, int error_number) {
  if (on_error != nullptr)
    on_error(data, message, error_number);
}

} // namespace

void add_to_free_list(backtrace_state* state, void* block, size_t size) {
  if (size < min_free_block)
    return;
  size_t count = 0;
  free_block** shortest = nullptr;
  // Walking pointers to links instead of blocks lets the shortest block be unlinked below without
  // tracking its predecessor.
  for (free_block** link = &state->freelist; *link != nullptr; link = &(*link)->next) {
    ++count;
    if (shortest == nullptr || (*link)->length < (*shortest)->length)
      shortest = link;
  }
  // A full list changes only for a strictly longer block. With a shortest of 32, a block of 32 is
  // dropped, while one of 48 takes over that slot and goes to the head.
  if (count >= max_free_blocks) {
    if ((*shortest)->length >= size)
      return;
    *shortest = (*shortest)->next;
  }
  auto* entry = static_cast<free_block*>(block);
  entry->next = state->freelist;
  entry->length = size;
  state->freelist = entry;
}

void* allocate_backtrace_memory(backtrace_state* state, size_t size, error_callback on_error,
                                void* data) {
  if (size == 0)
    size = 1;
  if (try_lock(state)) {
    // First fit: the walk stops at the first block that is long enough, not at the closest match.
    for (free_block** link = &state->freelist; *link != nullptr; link = &(*link)->next) {
      free_block* block = *link;
      if (block->length < size)
        continue;
      *link = block->next;
      size_t length = block->length;
      // The cut falls on a multiple of 8 so that the tail stays aligned. The chosen block is
      // already unlinked here, so the list has room and listing the tail cannot push out another
      // block.
      size_t used = round_up(size, 8);
      if (length > used)
        add_to_free_list(state, reinterpret_cast<char*>(block) + used, length - used);
      unlock(state);
      return block;
    }
    // The lock must be dropped before mapping, because release_backtrace_memory takes it again for
    // the tail and would otherwise find it busy and abandon those bytes.
    unlock(state);
  }

  // Without this check the rounding could wrap: with 4096-byte pages, SIZE_MAX - 10 would round to
  // a length of 0.
  if (size > SIZE_MAX - page_size()) {
    report(on_error, data, "mmap", ENOMEM);
    return nullptr;
  }
  size_t mapped = round_up(size, page_size());
  void* memory = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) {
    report(on_error, data, "mmap", errno);
    return nullptr;
  }
  // The tail starts inside a page and is shorter than one, so the release below tries the free
  // list rather than munmap.
  size_t used = round_up(size, 8);
  if (mapped > used)
    release_backtrace_memory(state, static_cast<char*>(memory) + used, mapped - used, on_error,
                             data);
  return memory;
}

// Blocks carry no record of their length while in use, so the caller must pass the right size. The
// unmapping path needs no lock, and a failed munmap falls through to the free list.
void release_backtrace_memory(backtrace_state* state, void* block, size_t size,
                              error_callback /*on_error*/, void* /*data*/) {
  if (block == nullptr)
    return;
  size_t page = page_size();
  if (size >= unmap_threshold && reinterpret_cast<uintptr_t>(block) % page == 0 &&
      size % page == 0) {
    if (munmap(block, size) == 0)
      return;
  }
  if (!try_lock(state))
    return;
  add_to_free_list(state, block, size);
  unlock(state);
}

void* grow_backtrace_vector(backtrace_state* state, size_t size, error_callback on_error,
                            void* data, backtrace_vector* vector) {
  if (size > vector->available) {
    size_t page = page_size();
    size_t allocation;
    // A size of zero also covers a detached vector that still has a tail. If the tail is too
    // short, it is released below like any old block, with nothing to copy.
    if (vector->size == 0) {
      if (size > SIZE_MAX / 16)
        return nullptr;
      allocation = 16 * size;
    } else {
      // Keeps the total within a quarter of SIZE_MAX, so neither doubling it nor rounding it to a
      // page can wrap.
      if (size > SIZE_MAX / 4 - vector->size)
        return nullptr;
      size_t total = vector->size + size;
      // Below one page the total doubles but is capped at the page: 424 gives 848, and 3000 gives
      // 4096. From a page on, the doubled total is rounded up to whole pages, so 5000 gives 12288
      // with 4096-byte pages.
      if (total < page) {
        allocation = 2 * total;
        if (allocation > page)
          allocation = page;
      } else {
        allocation = round_up(2 * total, page);
      }
    }
    // No field of the vector has changed yet, so a failure here leaves it usable with its old
    // contents.
    void* fresh = allocate_backtrace_memory(state, allocation, on_error, data);
    if (fresh == nullptr)
      return nullptr;
    if (vector->base != nullptr) {
      memcpy(fresh, vector->base, vector->size);
      release_backtrace_memory(state, vector->base, vector->size + vector->available, on_error,
                               data);
    }
    vector->base = fresh;
    vector->available = allocation - vector->size;
  }
  void* result = static_cast<char*>(vector->base) + vector->size;
  vector->size += size;
  vector->available -= size;
  return result;
}

// Copies nothing: the vector simply moves its base past the bytes handed out. Since available is
// untouched, later growth continues right behind them.
void* detach_backtrace_vector(backtrace_state* /*state*/, backtrace_vector* vector) {
  void* result = vector->base;
  vector->base = static_cast<char*>(vector->base) + vector->size;
  vector->size = 0;
  return result;
}

int trim_backtrace_vector(backtrace_state* state, backtrace_vector* vector, error_callback on_error,
                          void* data) {
  // With 3 bytes in use and 421 available, 8 bytes are kept and 416 released. The comparison below
  // matters because rounding can carry kept past the total, and the subtraction would then wrap.
  size_t kept = round_up(vector->size, 8);
  size_t total = vector->size + vector->available;
  if (kept < total)
    release_backtrace_memory(state, static_cast<char*>(vector->base) + kept, total - kept, on_error,
                             data);
  vector->available = 0;
  // With no bytes in use the whole block was just released, so the pointer must go too, or the
  // next growth would release it a second time.
  if (vector->size == 0)
    vector->base = nullptr;
  return 1;
}

int map_file_view(backtrace_state* /*state*/, int descriptor, off_t offset, uint64_t size,
                  error_callback on_error, void* data, file_view* view) {
  size_t page = page_size();
  if (offset < 0) {
    report(on_error, data, "mmap", EINVAL);
    return 0;
  }
  // mmap accepts only page-aligned file offsets, so the mapping starts at the page boundary below
  // and is longer by the same amount. Offset page + 5 with size 10 maps one page from offset page,
  // with data 5 bytes in.
  uint64_t in_page = static_cast<uint64_t>(offset) % page;
  if (size > SIZE_MAX - page - in_page) {
    report(on_error, data, "mmap", EINVAL);
    return 0;
  }
  size_t length = round_up(static_cast<size_t>(size + in_page), page);
  void* mapping = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, descriptor,
                       offset - static_cast<off_t>(in_page));
  if (mapping == MAP_FAILED) {
    report(on_error, data, "mmap", errno);
    return 0;
  }
  // The view is filled in only after the mapping succeeded, so a failed call leaves it as it was.
  view->data = static_cast<char*>(mapping) + in_page;
  view->base = mapping;
  view->length = length;
  view->release = 1;
  return 1;
}

void unmap_file_view(backtrace_state* /*state*/, file_view* view, error_callback on_error,
                     void* data) {
  // Needs a view whose release is non-zero. The fields are not cleared, so data dangles afterwards
  // and the view must not be unmapped twice.
  if (munmap(view->base, view->length) < 0)
    report(on_error, data, "munmap", errno);
}

int get_module_view(backtrace_state* state, int descriptor, const unsigned char* image,
                    uint64_t image_size, uint64_t offset, uint64_t size, error_callback on_error,
                    void* data, file_view* view) {
  if (image == nullptr) {
    if (offset > static_cast<uint64_t>(INT64_MAX)) {
      report(on_error, data, "mmap", EINVAL);
      return 0;
    }
    return map_file_view(state, descriptor, static_cast<off_t>(offset), size, on_error, data, view);
  }
  // Written so that no sum can wrap around.
  if (offset > image_size || size > image_size - offset) {
    report(on_error, data, "out of range for in-memory file", 0);
    return 0;
  }
  view->data = image + offset;
  view->base = nullptr;
  view->length = static_cast<size_t>(size);
  view->release = 0;
  return 1;
}

namespace {

// Works byte by byte, so elements need no particular alignment or size.
void swap_items(unsigned char* left, unsigned char* right, size_t element_size) {
  for (size_t i = 0; i < element_size; ++i) {
    unsigned char byte = left[i];
    left[i] = right[i];
    right[i] = byte;
  }
}

} // namespace

void sort_backtrace_items(void* base, size_t count, size_t element_size, item_comparison compare) {
  auto* items = static_cast<unsigned char*>(base);
  // Recursing into the smaller part and looping over the larger keeps the depth
  // logarithmic even on adversarial tables.
  while (count > 1) {
    // The middle element is a good pivot for the nearly sorted tables this library builds.
    swap_items(items, items + (count / 2) * element_size, element_size);
    size_t below = 0; // elements ranked below the pivot, at indexes 1 .. below
    // The pivot waits at index 0 during the scan. Indexes 1 to below rank below it, and those from
    // below + 1 to i - 1 do not; equal elements count among the latter. For 4 1 3 5 2 the pivot
    // swap gives 3 1 4 5 2, the scan 3 1 2 5 4 and the final swap 2 1 3 5 4.
    for (size_t i = 1; i < count; ++i) {
      unsigned char* element = items + i * element_size;
      if (compare(items, element) > 0) {
        ++below;
        if (i != below)
          swap_items(items + below * element_size, element, element_size);
      }
    }
    if (below != 0)
      swap_items(items, items + below * element_size, element_size);
    // Now [0, below) ranks below the pivot at index below; (below, count) does not.
    size_t above = count - below - 1;
    unsigned char* upper = items + (below + 1) * element_size;
    if (below < above) {
      sort_backtrace_items(items, below, element_size, compare);
      items = upper;
      count = above;
    } else {
      sort_backtrace_items(upper, above, element_size, compare);
      count = below;
    }
  }
}

} // namespace backtrace
