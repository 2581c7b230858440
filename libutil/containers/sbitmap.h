// Simple bitmaps: a fixed-size bit set in one heap block, a small header and an array of
// 64-bit words. Bit i is bit (i mod 64) of word i / 64. Whole-set operations marked
// "changed" return whether any destination word changed; bits beyond n_bits in the last
// word are kept 0 by the operations that fill the set. Operands of the whole-set
// operations must have at least as many words as the destination.
#pragma once

#include <cstdint>
#include <cstdio>

struct simple_bitmap_def {
  uint32_t n_bits;
  uint32_t size; // words: (n_bits + 63) / 64
  uint64_t elms[];
};
using sbitmap = simple_bitmap_def*;
using const_sbitmap = const simple_bitmap_def*;

constexpr unsigned sbitmap_elt_bits = 64;

// A new bitmap; its contents are undefined until cleared or set.
sbitmap sbitmap_allocate(unsigned n_bits);
// n bitmaps of n_bits each in one block (free the returned pointer); contents undefined.
sbitmap* sbitmap_allocate_vector(unsigned n, unsigned n_bits);
// Grows or shrinks to n_bits; new bits take the default (non-zero: ones). May move.
sbitmap sbitmap_resize(sbitmap bmap, unsigned n_bits, int def);
// Grows the block when needed and sets n_bits; new contents are not initialised.
sbitmap sbitmap_realloc(sbitmap bmap, unsigned n_bits);

inline bool sbitmap_bit_p(const_sbitmap map, unsigned bit) {
  return (map->elms[bit / sbitmap_elt_bits] >> (bit % sbitmap_elt_bits)) & 1;
}
inline void sbitmap_set_bit(sbitmap map, unsigned bit) {
  map->elms[bit / sbitmap_elt_bits] |= uint64_t{1} << (bit % sbitmap_elt_bits);
}
inline void sbitmap_clear_bit(sbitmap map, unsigned bit) {
  map->elms[bit / sbitmap_elt_bits] &= ~(uint64_t{1} << (bit % sbitmap_elt_bits));
}

void sbitmap_clear_all(sbitmap bmap);
void sbitmap_set_all(sbitmap bmap);
void sbitmap_vector_clear_all(sbitmap* bmap, unsigned n);
void sbitmap_vector_set_all(sbitmap* bmap, unsigned n);
void sbitmap_copy(sbitmap dst, const_sbitmap src);
int sbitmap_equal(const_sbitmap a, const_sbitmap b);
int sbitmap_all_clear(const_sbitmap bmap);
void sbitmap_not(sbitmap dst, const_sbitmap src);
int sbitmap_a_or_b(sbitmap dst, const_sbitmap a, const_sbitmap b);  // changed
int sbitmap_a_and_b(sbitmap dst, const_sbitmap a, const_sbitmap b); // changed
int sbitmap_a_xor_b(sbitmap dst, const_sbitmap a, const_sbitmap b); // changed
// dst = a and not b over b's words, the rest of a copied.
void bitmap_and_compl(sbitmap dst, const_sbitmap a, const_sbitmap b);
int sbitmap_a_or_b_and_not_c(sbitmap dst, const_sbitmap a, const_sbitmap b,
                             const_sbitmap c); // changed
int sbitmap_a_or_b_and_c(sbitmap dst, const_sbitmap a, const_sbitmap b,
                         const_sbitmap c); // changed
int sbitmap_a_and_b_or_c(sbitmap dst, const_sbitmap a, const_sbitmap b,
                         const_sbitmap c); // changed
int sbitmap_intersect_p(const_sbitmap a, const_sbitmap b);
int sbitmap_subset_p(const_sbitmap a, const_sbitmap b);
unsigned sbitmap_count_bits(const_sbitmap bmap);

// Bits start .. start + count - 1; ranges past n_bits are a consistency-check failure.
void sbitmap_set_range(sbitmap bmap, unsigned start, unsigned count);
void sbitmap_clear_range(sbitmap bmap, unsigned start, unsigned count);
// Inclusive ranges.
int sbitmap_range_all_set(const_sbitmap bmap, unsigned first, unsigned last);
int sbitmap_range_any_set(const_sbitmap bmap, unsigned first, unsigned last);
// The bit index, or -1 when no bit is set.
long sbitmap_first_set_bit(const_sbitmap bmap);
long sbitmap_last_set_bit(const_sbitmap bmap);

void dump_sbitmap(FILE* file, const_sbitmap bmap);
void dump_sbitmap_set(FILE* file, const_sbitmap bmap);
void dump_sbitmap_vector(FILE* file, const char* title, const char* subtitle, sbitmap* bmaps,
                         int n_maps);
// On standard error; "<nil>" for a null bitmap.
void debug_sbitmap(const_sbitmap bmap);
void debug_sbitmap_set(const_sbitmap bmap);
