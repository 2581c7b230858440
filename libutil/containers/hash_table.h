// Typed open-addressing hash tables. Each instance fixes its slot type and its hash and
// equality rules at compile time through a traits class, and keeps its slots in one flat
// array whose size is always a prime of hash_table_primes. The callback-based table of
// open_hash.h shares the primes and the probing rule.
//
// A traits class provides:
//   using value_type = ...;   // the slot; trivially copyable, all-zero bytes = empty
//   using compare_type = ...; // what lookups are given
//   static hashval_t hash(const value_type&);                   // used when rehashing
//   static bool equal(const value_type&, const compare_type&);
//   static bool is_empty(const value_type&);    // key 0
//   static bool is_deleted(const value_type&);  // key 1
//   static void mark_empty(value_type&);
//   static void mark_deleted(value_type&);
// and, only for the lookups that hash for the caller, static hashval_t hash(const
// compare_type&). pointer_hash<T> serves tables of plain pointers.
#pragma once

#include "libutil/block_pool.h"
#include "libutil/check.h"
#include "libutil/memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

using hashval_t = uint32_t;

enum insert_option { NO_INSERT = 0, INSERT = 1 };

// One row of the prime table: the prime, reciprocals of p and p - 2 for division by
// multiplication, and the shift, ceil(log2 p) - 1.
struct prime_ent {
  hashval_t prime;
  hashval_t inv;
  hashval_t inv_m2;
  hashval_t shift;
};

constexpr unsigned hash_table_prime_count = 30;
extern const prime_ent hash_table_primes[hash_table_prime_count];

// Index of the smallest table prime >= n; n above 4294967291 is a consistency-check failure.
unsigned hash_table_higher_prime_index(uint64_t n);

// x mod p computed with the reciprocal (exact for every 32-bit x).
inline hashval_t hash_table_mul_mod(hashval_t x, hashval_t p, hashval_t inv, hashval_t shift) {
  hashval_t t = static_cast<hashval_t>((static_cast<uint64_t>(x) * inv) >> 32);
  hashval_t q = (t + ((x - t) >> 1)) >> shift;
  return x - q * p;
}
// First probe: h mod p.
inline hashval_t hash_table_mod1(hashval_t h, unsigned index) {
  const prime_ent& e = hash_table_primes[index];
  return hash_table_mul_mod(h, e.prime, e.inv, e.shift);
}
// Probe step: 1 + h mod (p - 2).
inline hashval_t hash_table_mod2(hashval_t h, unsigned index) {
  const prime_ent& e = hash_table_primes[index];
  return 1 + hash_table_mul_mod(h, e.prime - 2, e.inv_m2, e.shift);
}

// Prints the "equal operator returns true ... different hash value" report and fails the
// consistency check. Nothing in this system verifies tables, but callers that do use it.
[[noreturn]] void hashtab_chk_error();

// Traits for a table of pointers: null is empty, the value 1 is deleted, and a pointer
// hashes as its address shifted right by 3 (the low bits of an aligned address are 0).
template <typename T> struct pointer_hash {
  using value_type = T*;
  using compare_type = const T*;
  static hashval_t hash(const T* p) {
    return static_cast<hashval_t>(reinterpret_cast<uintptr_t>(p) >> 3);
  }
  static bool equal(const T* a, const T* b) { return a == b; }
  static bool is_empty(const T* p) { return p == nullptr; }
  static bool is_deleted(const T* p) { return reinterpret_cast<uintptr_t>(p) == 1; }
  static void mark_empty(T*& p) { p = nullptr; }
  static void mark_deleted(T*& p) { p = reinterpret_cast<T*>(uintptr_t{1}); }
};

template <typename Traits> class hash_table {
public:
  using value_type = typename Traits::value_type;
  using compare_type = typename Traits::compare_type;
  static_assert(std::is_trivially_copyable_v<value_type>, "slots are zeroed and moved bytewise");

  // The slot count is the smallest table prime >= initial_size. With kgc the slots come
  // from the collector-free entry points instead of calloc_or_exit.
  explicit hash_table(size_t initial_size, bool kgc = false) : kgc_(kgc) {
    size_prime_index_ = hash_table_higher_prime_index(initial_size);
    size_ = hash_table_primes[size_prime_index_].prime;
    entries_ = alloc_entries(size_);
  }
  ~hash_table() { free_entries(entries_); }
  hash_table(const hash_table&) = delete;
  hash_table& operator=(const hash_table&) = delete;

  size_t size() const { return size_; }
  // Live elements.
  size_t elements() const { return n_elements_ - n_deleted_; }
  // Occupied slots, deleted ones included.
  size_t elements_with_deleted() const { return n_elements_; }
  double collisions() const {
    return searches_ ? static_cast<double>(collisions_) / searches_ : 0.0;
  }

  // The slot holding an element equal to key, or with INSERT the slot to store it in (a
  // reused deleted slot or a fresh empty one); null with NO_INSERT when absent.
  value_type* find_slot_with_hash(const compare_type& key, hashval_t hash, insert_option insert) {
    if (insert == INSERT && 4 * n_elements_ >= 3 * size_)
      expand();
    ++searches_;
    hashval_t index = hash_table_mod1(hash, size_prime_index_);
    value_type* first_deleted = nullptr;
    value_type* slot = &entries_[index];
    if (Traits::is_empty(*slot))
      return insert_at(slot, first_deleted, insert);
    if (Traits::is_deleted(*slot))
      first_deleted = slot;
    else if (Traits::equal(*slot, key))
      return slot;

    hashval_t step = hash_table_mod2(hash, size_prime_index_);
    for (;;) {
      ++collisions_;
      index += step;
      if (index >= size_)
        index -= static_cast<hashval_t>(size_);
      slot = &entries_[index];
      if (Traits::is_empty(*slot))
        return insert_at(slot, first_deleted, insert);
      if (Traits::is_deleted(*slot)) {
        if (!first_deleted)
          first_deleted = slot;
      } else if (Traits::equal(*slot, key)) {
        return slot;
      }
    }
  }
  value_type* find_slot(const compare_type& key, insert_option insert) {
    return find_slot_with_hash(key, Traits::hash(key), insert);
  }

  // The stored element, or an empty element when absent.
  value_type find_with_hash(const compare_type& key, hashval_t hash) {
    value_type* slot = find_slot_with_hash(key, hash, NO_INSERT);
    if (slot)
      return *slot;
    value_type empty{};
    Traits::mark_empty(empty);
    return empty;
  }
  value_type find(const compare_type& key) { return find_with_hash(key, Traits::hash(key)); }

  // Marks the element's slot deleted; does nothing when absent.
  void remove_elt_with_hash(const compare_type& key, hashval_t hash) {
    value_type* slot = find_slot_with_hash(key, hash, NO_INSERT);
    if (slot)
      clear_slot(slot);
  }
  void remove_elt(const compare_type& key) { remove_elt_with_hash(key, Traits::hash(key)); }

  // The slot must hold a live element of this table.
  void clear_slot(value_type* slot) {
    KOB_CHECK(slot >= entries_ && slot < entries_ + size_ && !Traits::is_empty(*slot) &&
              !Traits::is_deleted(*slot));
    Traits::mark_deleted(*slot);
    ++n_deleted_;
  }

  // Calls f(slot) on every live slot in array order; stops early when f returns false.
  template <typename F> void traverse(F f) {
    for (size_t i = 0; i < size_; ++i) {
      value_type& slot = entries_[i];
      if (!Traits::is_empty(slot) && !Traits::is_deleted(slot) && !f(slot))
        return;
    }
  }

private:
  value_type* insert_at(value_type* empty_slot, value_type* first_deleted, insert_option insert) {
    if (insert == NO_INSERT)
      return nullptr;
    if (first_deleted) {
      --n_deleted_;
      Traits::mark_empty(*first_deleted);
      return first_deleted;
    }
    ++n_elements_;
    return empty_slot;
  }

  value_type* alloc_entries(size_t count) const {
    value_type* slots;
    if (kgc_) {
      slots = static_cast<value_type*>(
          kgc_internal_cleared_alloc_(count * sizeof(value_type), nullptr));
      KOB_CHECK(slots != nullptr);
    } else {
      slots = static_cast<value_type*>(calloc_or_exit(count, sizeof(value_type)));
    }
    return slots;
  }
  void free_entries(value_type* slots) const {
    if (kgc_)
      collector_free(slots);
    else
      std::free(slots);
  }

  // The first empty slot of hash's probe sequence (used while rebuilding: no deleted
  // slots, no equality tests, no statistics).
  value_type* find_empty_slot_for_expand(hashval_t hash) {
    hashval_t index = hash_table_mod1(hash, size_prime_index_);
    value_type* slot = &entries_[index];
    if (Traits::is_empty(*slot))
      return slot;
    KOB_CHECK(!Traits::is_deleted(*slot));
    hashval_t step = hash_table_mod2(hash, size_prime_index_);
    for (;;) {
      index += step;
      if (index >= size_)
        index -= static_cast<hashval_t>(size_);
      slot = &entries_[index];
      if (Traits::is_empty(*slot))
        return slot;
      KOB_CHECK(!Traits::is_deleted(*slot));
    }
  }

  // Grows when more than half full of live elements, shrinks when less than an eighth
  // full (above 32 slots), otherwise rebuilds at the same size to drop deleted slots.
  void expand() {
    value_type* old_entries = entries_;
    size_t old_size = size_;
    size_t live = elements();
    unsigned new_index = size_prime_index_;
    if (2 * live > size_ || (8 * live < size_ && size_ > 32))
      new_index = hash_table_higher_prime_index(2 * live);
    size_t new_size = hash_table_primes[new_index].prime;

    entries_ = alloc_entries(new_size);
    size_ = new_size;
    size_prime_index_ = new_index;
    for (size_t i = 0; i < old_size; ++i) {
      const value_type& old = old_entries[i];
      if (!Traits::is_empty(old) && !Traits::is_deleted(old))
        *find_empty_slot_for_expand(Traits::hash(old)) = old;
    }
    n_elements_ = live;
    n_deleted_ = 0;
    free_entries(old_entries);
  }

  value_type* entries_;
  size_t size_;
  size_t n_elements_ = 0;
  size_t n_deleted_ = 0;
  uint32_t searches_ = 0;
  uint32_t collisions_ = 0;
  unsigned size_prime_index_;
  bool kgc_;
};
