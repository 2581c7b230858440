// Growable vectors. A vec<T> is one heap block: a header followed by the elements, reached
// through a single pointer, so that an empty vector costs nothing (a null pointer). Its
// growth rule (4, 8, 16, then half as much again) is shared by every growable list of the
// driver family. auto_vec owns such a pointer and may embed a fixed number of elements in
// its owner, moving to the heap the first time it must grow. Elements are copied bitwise.
//
// Also here: text slices with a tokenizer, comparison and trimming.
#pragma once

#include "libutil/check.h"
#include "libutil/memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

struct vec_prefix {
  unsigned alloc : 31;             // capacity in elements
  unsigned using_auto_storage : 1; // the elements live inside the owner
  unsigned num;                    // elements in use
};
static_assert(sizeof(vec_prefix) == 8);

// The new capacity when alloc elements do not hold desired ones (alloc < desired is
// required): at least 4, doubling up to 16, then half as much again.
unsigned calculate_allocation_1(unsigned alloc, unsigned desired);

template <typename T> struct vec {
  static_assert(std::is_trivially_copyable_v<T>, "vector elements are copied bitwise");
  static_assert(alignof(T) <= 8, "elements follow the 8-byte header");

  vec_prefix prefix;

  T* address() { return reinterpret_cast<T*>(this + 1); }
  const T* address() const { return reinterpret_cast<const T*>(this + 1); }
  unsigned length() const { return prefix.num; }
  unsigned allocated() const { return prefix.alloc; }
  bool space(unsigned n) const { return prefix.alloc - prefix.num >= n; }
  T& operator[](unsigned i) {
    KOB_CHECK(i < prefix.num);
    return address()[i];
  }
  const T& operator[](unsigned i) const {
    KOB_CHECK(i < prefix.num);
    return address()[i];
  }
  T* begin() { return address(); }
  T* end() { return address() + prefix.num; }
  const T* begin() const { return address(); }
  const T* end() const { return address() + prefix.num; }
  T& last() { return (*this)[prefix.num - 1]; }
  // Requires space for one more.
  T* quick_push(const T& x) {
    KOB_CHECK(space(1));
    T* slot = address() + prefix.num++;
    std::memcpy(static_cast<void*>(slot), &x, sizeof(T));
    return slot;
  }
  T pop() {
    KOB_CHECK(prefix.num > 0);
    return address()[--prefix.num];
  }
  void truncate(unsigned size) {
    KOB_CHECK(size <= prefix.num);
    prefix.num = size;
  }
};

// The capacity that a reserve of n more elements asks for: with exact, just enough;
// otherwise at least 4 for a new vector, else the growth rule.
template <typename T>
unsigned vector_allocation_size(const vec<T>* v, unsigned reserve, bool exact) {
  unsigned num = v ? v->prefix.num : 0;
  KOB_CHECK(reserve <= 0x7fffffffu - num); // the capacity is a 31-bit field
  if (exact)
    return num + reserve;
  if (!v)
    return reserve > 4 ? reserve : 4;
  return calculate_allocation_1(v->prefix.alloc, num + reserve);
}

// Makes room for n more elements of a heap vector (null is an empty vector).
template <typename T> void vec_safe_reserve(vec<T>*& v, unsigned n, bool exact = false) {
  if (v && v->space(n))
    return;
  KOB_CHECK(!v || !v->prefix.using_auto_storage);
  unsigned alloc = vector_allocation_size(v, n, exact);
  KOB_CHECK(alloc <= 0x7fffffffu);
  bool fresh = v == nullptr;
  v = static_cast<vec<T>*>(realloc_or_exit(v, sizeof(vec_prefix) + size_t{alloc} * sizeof(T)));
  v->prefix.alloc = alloc;
  v->prefix.using_auto_storage = 0;
  if (fresh)
    v->prefix.num = 0;
}
template <typename T> void vec_safe_reserve_exact(vec<T>*& v, unsigned n) {
  vec_safe_reserve(v, n, true);
}
template <typename T> T* vec_safe_push(vec<T>*& v, const T& x) {
  // Copy first: x may live in the block that the reserve moves.
  T copy = x;
  if (!v || v->prefix.num == v->prefix.alloc)
    vec_safe_reserve(v, 1);
  return v->quick_push(copy);
}
template <typename T> unsigned vec_safe_length(const vec<T>* v) {
  return v ? v->length() : 0;
}
template <typename T> void vec_free(vec<T>*& v) {
  if (v) {
    KOB_CHECK(!v->prefix.using_auto_storage);
    std::free(v);
    v = nullptr;
  }
}

namespace vec_detail {
template <typename T, unsigned N> struct embedded {
  vec_prefix prefix;
  alignas(T) unsigned char data[N * sizeof(T)];
};
template <typename T> struct embedded<T, 0> {};
} // namespace vec_detail

// An owning vector, with room for N elements inside the object itself (none for N = 0).
// Not copyable: the pointer may address the object's own storage.
template <typename T, unsigned N = 0> class auto_vec {
public:
  auto_vec() {
    if constexpr (N > 0) {
      storage_.prefix.alloc = N;
      storage_.prefix.using_auto_storage = 1;
      storage_.prefix.num = 0;
      v_ = reinterpret_cast<vec<T>*>(&storage_);
    }
  }
  ~auto_vec() { release(); }
  auto_vec(const auto_vec&) = delete;
  auto_vec& operator=(const auto_vec&) = delete;

  // The underlying vector; null while a heap-only vector is empty.
  vec<T>* get() { return v_; }
  const vec<T>* get() const { return v_; }
  unsigned length() const { return vec_safe_length(v_); }
  unsigned allocated() const { return v_ ? v_->allocated() : 0; }
  bool is_empty() const { return length() == 0; }
  bool using_auto_storage() const { return v_ && v_->prefix.using_auto_storage; }
  T& operator[](unsigned i) { return (*checked())[i]; }
  const T& operator[](unsigned i) const { return (*checked())[i]; }
  T* begin() { return v_ ? v_->begin() : nullptr; }
  T* end() { return v_ ? v_->end() : nullptr; }
  const T* begin() const { return v_ ? v_->begin() : nullptr; }
  const T* end() const { return v_ ? v_->end() : nullptr; }
  T* address() { return begin(); }
  T pop() { return checked()->pop(); }
  void truncate(unsigned size) {
    if (size == 0 && !v_)
      return;
    checked()->truncate(size);
  }

  void reserve(unsigned n, bool exact = false) {
    if (v_ && v_->prefix.using_auto_storage) {
      if (v_->space(n))
        return;
      // Leave the embedded storage: the heap block is sized as for a new vector holding
      // what the embedded one holds plus n.
      vec<T>* embedded = v_;
      vec<T>* heap = nullptr;
      vec_safe_reserve(heap, embedded->prefix.num + n, exact);
      std::memcpy(static_cast<void*>(heap->address()), embedded->address(),
                  size_t{embedded->prefix.num} * sizeof(T));
      heap->prefix.num = embedded->prefix.num;
      v_ = heap;
      return;
    }
    vec_safe_reserve(v_, n, exact);
  }
  void reserve_exact(unsigned n) { reserve(n, true); }
  T* push(const T& x) {
    T copy = x;
    if (!v_ || v_->prefix.num == v_->prefix.alloc)
      reserve(1);
    return v_->quick_push(copy);
  }
  void release() {
    if (v_ && !v_->prefix.using_auto_storage)
      std::free(v_);
    v_ = nullptr;
    if constexpr (N > 0) {
      storage_.prefix.num = 0;
      v_ = reinterpret_cast<vec<T>*>(&storage_);
    }
  }

private:
  vec<T>* checked() const {
    KOB_CHECK(v_ != nullptr);
    return v_;
  }

  vec<T>* v_ = nullptr;
  [[no_unique_address]] vec_detail::embedded<T, N> storage_;
};

// ---- Text slices ----

// A view of characters; (null, all ones) marks a slice that tokenize has used up.
struct text_slice {
  const char* data;
  uint32_t length;
};
constexpr uint32_t text_slice_used_up = 0xffffffffu;

inline text_slice make_text_slice(const char* s) {
  return {s, static_cast<uint32_t>(std::strlen(s))};
}

// The text up to the first delimiter, advancing the slice past it; without a delimiter the
// whole rest, leaving the slice used up. A used-up slice (or any null pointer with a
// non-zero length) is a consistency-check failure.
text_slice tokenize(text_slice& slice, text_slice delimiters);
// Byte-wise as unsigned characters; a prefix sorts first. -1, 0 or 1.
int compare_text_slices(text_slice a, text_slice b);
int compare_strings_unsigned(const char* a, const char* b);
// Drops tab, line feed, vertical tab, form feed, carriage return and space at both ends.
text_slice trim_text_slice(text_slice slice);
