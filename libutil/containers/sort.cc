// Merge sort with sorting networks for small pieces; see sort.h.
#include "libutil/containers/sort.h"

#include "libutil/memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t stack_scratch_bytes = 256;

struct sort_context {
  sort_compare_fn compare;
  sort_compare_data_fn compare_with_data;
  void* data;
  char* out;            // where the current network step writes its elements
  size_t count;         // elements of the current network step
  size_t size;          // element size in bytes
  size_t network_limit; // largest piece sorted by a network: 5, or 3 when stable

  int cmp(const char* a, const char* b) const {
    return compare ? compare(a, b) : compare_with_data(a, b, data);
  }
};

// All ones when the comparator's result is negative, else 0.
inline uintptr_t negative_mask(int r) {
  return static_cast<uintptr_t>(0) - static_cast<uintptr_t>(static_cast<unsigned>(r) >> 31);
}

// Compares (later, earlier) and trades the two pointers when later orders first; equal
// elements never trade.
inline void compare_exchange(const sort_context& c, char*& later, char*& earlier) {
  uintptr_t mask = negative_mask(c.cmp(later, earlier));
  uintptr_t x = (reinterpret_cast<uintptr_t>(later) ^ reinterpret_cast<uintptr_t>(earlier)) & mask;
  later = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(later) ^ x);
  earlier = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(earlier) ^ x);
}

// Writes the elements e[0..n) in that order to out. The input and out may be the same
// array, so every word offset is read from all elements before any is written.
void write_in_order(const sort_context& c, char* const* e, size_t n) {
  char* out = c.out;
  size_t size = c.size;
  if (size == 8 || size == 4) {
    uint64_t w[5];
    for (size_t i = 0; i < n; ++i)
      std::memcpy(&w[i], e[i], size);
    for (size_t i = 0; i < n; ++i)
      std::memcpy(out + i * size, &w[i], size);
    return;
  }
  size_t offset = 0;
  for (; offset + 8 <= size; offset += 8) {
    uint64_t w[5];
    for (size_t i = 0; i < n; ++i)
      std::memcpy(&w[i], e[i] + offset, 8);
    for (size_t i = 0; i < n; ++i)
      std::memcpy(out + i * size + offset, &w[i], 8);
  }
  for (; offset < size; ++offset) {
    char b[5];
    for (size_t i = 0; i < n; ++i)
      b[i] = e[i][offset];
    for (size_t i = 0; i < n; ++i)
      out[i * size + offset] = b[i];
  }
}

// Sorts c.count (at most 5) elements at in into c.out.
void network_sort(char* in, const sort_context& c) {
  size_t n = c.count;
  char* e[5];
  for (size_t i = 0; i < n; ++i)
    e[i] = in + i * c.size;
  if (n >= 2)
    compare_exchange(c, e[1], e[0]);
  if (n == 3) {
    compare_exchange(c, e[2], e[1]);
    compare_exchange(c, e[1], e[0]);
  } else if (n >= 4) {
    if (n == 5) {
      compare_exchange(c, e[4], e[3]);
      compare_exchange(c, e[4], e[2]);
    }
    compare_exchange(c, e[3], e[2]);
    if (n == 5) {
      compare_exchange(c, e[3], e[0]);
      compare_exchange(c, e[4], e[1]);
    }
    compare_exchange(c, e[2], e[0]);
    compare_exchange(c, e[3], e[1]);
    compare_exchange(c, e[2], e[1]);
  }
  write_in_order(c, e, n);
}

inline void move_element(char* to, const char* from, size_t size) {
  if (size == 8) {
    uint64_t w;
    std::memcpy(&w, from, 8);
    std::memcpy(to, &w, 8);
  } else if (size == 4) {
    uint32_t w;
    std::memcpy(&w, from, 4);
    std::memcpy(to, &w, 4);
  } else {
    std::memcpy(to, from, size);
  }
}

// Sorts n elements at in into out (which may be in itself), with scratch room for n / 2.
void merge_sort(char* in, sort_context& c, size_t n, char* out, char* scratch) {
  if (n <= c.network_limit) {
    c.out = out;
    c.count = n;
    network_sort(in, c);
    return;
  }
  size_t size = c.size;
  size_t n_left = n / 2;
  size_t left_bytes = n_left * size;
  char* mid = in + left_bytes;
  char* right = out + left_bytes;
  // The right half goes to its final place; the left half goes to the scratch when sorting
  // in place, else stays in the input, using the input's consumed right half as scratch.
  char* left = in == out ? scratch : in;
  merge_sort(mid, c, n - n_left, right, scratch);
  merge_sort(in, c, n_left, left, mid);

  char* left_end = left + left_bytes;
  // Already in order: one comparison decides it.
  if (c.cmp(right, left_end - size) >= 0) {
    std::memcpy(out, left, left_bytes);
    return;
  }
  char* right_end = out + n * size;
  char* o = out;
  for (;;) {
    // Take the right element only when it orders strictly first, so ties keep the left.
    uintptr_t take_right = negative_mask(c.cmp(right, left));
    uintptr_t from = (reinterpret_cast<uintptr_t>(right) & take_right) |
                     (reinterpret_cast<uintptr_t>(left) & ~take_right);
    move_element(o, reinterpret_cast<char*>(from), size);
    o += size;
    right += size & take_right;
    left += size & ~take_right;
    if (o == right)
      return; // the left half is used up; the rest of the right half is in place
    if (right == right_end) {
      std::memcpy(o, left, static_cast<size_t>(left_end - left));
      return;
    }
  }
}

void sort_common(void* base, size_t count, size_t size, sort_context& c) {
  if (count < 2)
    return;
  if (static_cast<ptrdiff_t>(size) < 0) {
    size = ~size;
    c.network_limit = 3;
  } else {
    c.network_limit = 5;
  }
  c.size = size;
  size_t scratch_bytes = (count / 2) * size;
  alignas(16) char stack_scratch[stack_scratch_bytes];
  char* scratch = scratch_bytes <= stack_scratch_bytes
                      ? stack_scratch
                      : static_cast<char*>(malloc_or_exit(scratch_bytes));
  merge_sort(static_cast<char*>(base), c, count, static_cast<char*>(base), scratch);
  if (scratch != stack_scratch)
    std::free(scratch);
}

} // namespace

void sort_array(void* base, size_t count, size_t size, sort_compare_fn compare) {
  sort_context c{};
  c.compare = compare;
  sort_common(base, count, size, c);
}

void sort_array_with_data(void* base, size_t count, size_t size, sort_compare_data_fn compare,
                          void* data) {
  sort_context c{};
  c.compare_with_data = compare;
  c.data = data;
  sort_common(base, count, size, c);
}

void stable_sort_array(void* base, size_t count, size_t size, sort_compare_fn compare) {
  sort_array(base, count, ~size, compare);
}

void stable_sort_array_with_data(void* base, size_t count, size_t size,
                                 sort_compare_data_fn compare, void* data) {
  sort_array_with_data(base, count, ~size, compare, data);
}
