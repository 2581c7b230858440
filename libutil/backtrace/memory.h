// Memory of the backtrace library: an allocator over anonymous memory maps with a small
// free list, growable byte vectors on top of it, read-only views of file regions (or of an
// ELF image already in memory) and the in-place sort used for every table the library
// builds. The library runs while an internal error is being reported, when the ordinary
// heap may be damaged, so nothing here touches malloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include "libutil/backtrace/state.h"

namespace backtrace {

// A freed region starts with these two words; the list hangs from the state.
struct free_block {
  free_block* next;
  size_t length;
};

// Returns at least size bytes, 8-byte aligned, or null; a failed map is reported as "mmap"
// with errno when on_error is not null.
void* allocate_backtrace_memory(backtrace_state* state, size_t size, error_callback on_error,
                                void* data);

// Gives a block back: large page-aligned blocks go back to the system, small ones onto the
// free list (or are abandoned when the list is busy or full). Never reports.
void release_backtrace_memory(backtrace_state* state, void* block, size_t size,
                              error_callback on_error, void* data);

// The inner step of the two above: puts a block on the free list, which keeps at most 16
// blocks of at least 16 bytes each. The caller holds the lock in threaded mode.
void add_to_free_list(backtrace_state* state, void* block, size_t size);

// A growable byte vector; a zeroed one is empty.
struct backtrace_vector {
  void* base;       // first byte
  size_t size;      // bytes in use
  size_t available; // bytes allocated beyond size
};

// Returns a pointer to size fresh bytes at the vector's end, or null when memory runs out
// (the vector is then unchanged).
void* grow_backtrace_vector(backtrace_state* state, size_t size, error_callback on_error,
                            void* data, backtrace_vector* vector);

// Hands the bytes in use to the caller and leaves the vector empty; its unused tail stays
// available for later growth.
void* detach_backtrace_vector(backtrace_state* state, backtrace_vector* vector);

// Gives the vector's unused tail back to the allocator. Returns 1.
int trim_backtrace_vector(backtrace_state* state, backtrace_vector* vector, error_callback on_error,
                          void* data);

// A read-only view of a file region.
struct file_view {
  const void* data; // the first requested byte
  void* base;       // start of the mapping; null for a view into memory
  size_t length;    // length of the mapping
  int release;      // non-zero: unmap when no longer needed
};

// Maps size bytes at offset of descriptor. Returns 1, or 0 after reporting "mmap".
int map_file_view(backtrace_state* state, int descriptor, off_t offset, uint64_t size,
                  error_callback on_error, void* data, file_view* view);

// Unmaps a view made by map_file_view; a failure is reported as "munmap".
void unmap_file_view(backtrace_state* state, file_view* view, error_callback on_error, void* data);

// A view of a module: of the file (image null) or of an image already in memory, where
// a region beyond image_size is reported as "out of range for in-memory file". Returns 1/0.
int get_module_view(backtrace_state* state, int descriptor, const unsigned char* image,
                    uint64_t image_size, uint64_t offset, uint64_t size, error_callback on_error,
                    void* data, file_view* view);

using item_comparison = int (*)(const void* left, const void* right);

// In-place quicksort, tuned for nearly sorted tables; not stable. Any element size works.
void sort_backtrace_items(void* base, size_t count, size_t element_size, item_comparison compare);

} // namespace backtrace
