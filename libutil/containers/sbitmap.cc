// Simple bitmaps; see sbitmap.h.
#include "libutil/containers/sbitmap.h"

#include "libutil/check.h"
#include "libutil/memory.h"

#include <cstring>

namespace {

// Rounds up to whole words: 0 bits need 0 words, 64 need 1 and 65 need 2.
uint32_t words_for(unsigned n_bits) {
  return (n_bits + sbitmap_elt_bits - 1) / sbitmap_elt_bits;
}

// Widening words to size_t before the multiplication keeps the product from being computed in 32
// bits.
size_t block_bytes(uint32_t words) {
  return sizeof(simple_bitmap_def) + size_t{words} * sizeof(uint64_t);
}

// Mask of the bits of the last word that lie below n_bits (all ones when it is full).
uint64_t last_word_mask(unsigned n_bits) {
  unsigned used = n_bits % sbitmap_elt_bits;
  // A remainder of 0 means the last word is full and needs its own case, because 1 << 0 minus 1
  // would give an empty mask. For 70 bits, used is 6 and the mask is 0x3f.
  return used ? (uint64_t{1} << used) - 1 : ~uint64_t{0};
}

// Comparison, counting and the emptiness test work on whole words, so stray bits past n_bits would
// show up in their results. A bitmap of no words has no last word to trim.
void clear_excess_bits(sbitmap bmap) {
  if (bmap->size)
    bmap->elms[bmap->size - 1] &= last_word_mask(bmap->n_bits);
}

// The destination's words may be read from each operand.
void check_operands(const_sbitmap dst, const_sbitmap a, const_sbitmap b = nullptr,
                    const_sbitmap c = nullptr) {
  // Sizes are compared in words, not bits: a 65-bit operand serves a 128-bit destination, as both
  // have two words. Extra words of a longer operand are ignored.
  KOB_CHECK(a->size >= dst->size);
  KOB_CHECK(!b || b->size >= dst->size);
  KOB_CHECK(!c || c->size >= dst->size);
}

void check_range(const_sbitmap bmap, unsigned first, unsigned count) {
  // Subtracting after the first test avoids first + count, which could wrap round and pass. An
  // empty range at first == n_bits is accepted.
  KOB_CHECK(first <= bmap->n_bits && count <= bmap->n_bits - first);
}

} // namespace

// Fills in only the header; the words must be cleared, set or copied into before they are read.
sbitmap sbitmap_allocate(unsigned n_bits) {
  uint32_t words = words_for(n_bits);
  auto* bmap = static_cast<sbitmap>(malloc_or_exit(block_bytes(words)));
  bmap->n_bits = n_bits;
  bmap->size = words;
  return bmap;
}

// One block holds the n pointers followed by the n bitmaps, each one bytes apart, so freeing the
// vector releases everything. A member must not be freed or grown by itself, as its address lies
// inside the block.
sbitmap* sbitmap_allocate_vector(unsigned n, unsigned n_bits) {
  uint32_t words = words_for(n_bits);
  size_t one = block_bytes(words);
  size_t pointers = size_t{n} * sizeof(sbitmap);
  auto* block = static_cast<char*>(malloc_or_exit(pointers + size_t{n} * one));
  auto* vector = reinterpret_cast<sbitmap*>(block);
  for (unsigned i = 0; i < n; ++i) {
    vector[i] = reinterpret_cast<sbitmap>(block + pointers + i * one);
    vector[i]->n_bits = n_bits;
    vector[i]->size = words;
  }
  return vector;
}

// Growing may move the bitmap, so callers must continue with the returned pointer. Shrinking keeps
// the block and only lowers the counts.
sbitmap sbitmap_resize(sbitmap bmap, unsigned n_bits, int def) {
  uint32_t words = words_for(n_bits);
  uint32_t old_words = bmap->size;
  unsigned old_bits = bmap->n_bits;
  if (words > old_words)
    bmap = static_cast<sbitmap>(realloc_or_exit(bmap, block_bytes(words)));
  if (n_bits > old_bits) {
    if (def) {
      // The new bits start inside the old last word. Growing from 70 to 200 bits with def set
      // fills bits 6 to 63 of word 1, then words 2 and 3, and the final trim leaves the low 8 bits
      // of word 3.
      if (old_words)
        bmap->elms[old_words - 1] |= ~last_word_mask(old_bits);
      for (uint32_t i = old_words; i < words; ++i)
        bmap->elms[i] = ~uint64_t{0};
    } else {
      // The old last word may carry bits past old_bits, for instance after a copy from a wider
      // bitmap. Without this mask they would become members once n_bits grows.
      if (old_words)
        bmap->elms[old_words - 1] &= last_word_mask(old_bits);
      for (uint32_t i = old_words; i < words; ++i)
        bmap->elms[i] = 0;
    }
  }
  bmap->n_bits = n_bits;
  bmap->size = words;
  clear_excess_bits(bmap);
  return bmap;
}

// Unlike sbitmap_resize it gives added bits no value, and size never goes down: going from 200 to
// 70 bits leaves size at 4. The returned pointer replaces the old one.
sbitmap sbitmap_realloc(sbitmap bmap, unsigned n_bits) {
  uint32_t words = words_for(n_bits);
  if (words > bmap->size) {
    bmap = static_cast<sbitmap>(realloc_or_exit(bmap, block_bytes(words)));
    bmap->size = words;
  }
  bmap->n_bits = n_bits;
  return bmap;
}

void sbitmap_clear_all(sbitmap bmap) {
  std::memset(bmap->elms, 0, size_t{bmap->size} * sizeof(uint64_t));
}

void sbitmap_set_all(sbitmap bmap) {
  std::memset(bmap->elms, 0xff, size_t{bmap->size} * sizeof(uint64_t));
  clear_excess_bits(bmap);
}

void sbitmap_vector_clear_all(sbitmap* bmap, unsigned n) {
  for (unsigned i = 0; i < n; ++i)
    sbitmap_clear_all(bmap[i]);
}

void sbitmap_vector_set_all(sbitmap* bmap, unsigned n) {
  for (unsigned i = 0; i < n; ++i)
    sbitmap_set_all(bmap[i]);
}

// The destination's word count sets how much is copied, and its n_bits stays as it was.
void sbitmap_copy(sbitmap dst, const_sbitmap src) {
  check_operands(dst, src);
  std::memcpy(dst->elms, src->elms, size_t{dst->size} * sizeof(uint64_t));
}

// Looks at a's words only, so b must have at least as many; n_bits itself is not compared.
int sbitmap_equal(const_sbitmap a, const_sbitmap b) {
  check_operands(a, b);
  return std::memcmp(a->elms, b->elms, size_t{a->size} * sizeof(uint64_t)) == 0;
}

int sbitmap_all_clear(const_sbitmap bmap) {
  for (uint32_t i = 0; i < bmap->size; ++i)
    if (bmap->elms[i])
      return 0;
  return 1;
}

void sbitmap_not(sbitmap dst, const_sbitmap src) {
  check_operands(dst, src);
  for (uint32_t i = 0; i < dst->size; ++i)
    dst->elms[i] = ~src->elms[i];
  // Together with the check above, this condition holds only for equal word counts. The complement
  // turns the unused high bits of src's last word into ones, and the mask removes them.
  if (src->size && src->size <= dst->size)
    dst->elms[src->size - 1] &= last_word_mask(src->n_bits);
}

namespace {
// Stores op(i) in each word and returns 1 if any bit differs from before, as gathered by XOR: 0110
// replaced by 0111 leaves 0001 in changed. The new word is computed before the store, so dst may
// also be an operand. The result means something only if dst was initialized.
template <typename Op> int combine(sbitmap dst, Op op) {
  uint64_t changed = 0;
  for (uint32_t i = 0; i < dst->size; ++i) {
    uint64_t word = op(i);
    changed |= word ^ dst->elms[i];
    dst->elms[i] = word;
  }
  return changed != 0;
}
} // namespace

int sbitmap_a_or_b(sbitmap dst, const_sbitmap a, const_sbitmap b) {
  check_operands(dst, a, b);
  return combine(dst, [&](uint32_t i) { return a->elms[i] | b->elms[i]; });
}

int sbitmap_a_and_b(sbitmap dst, const_sbitmap a, const_sbitmap b) {
  check_operands(dst, a, b);
  return combine(dst, [&](uint32_t i) { return a->elms[i] & b->elms[i]; });
}

int sbitmap_a_xor_b(sbitmap dst, const_sbitmap a, const_sbitmap b) {
  check_operands(dst, a, b);
  return combine(dst, [&](uint32_t i) { return a->elms[i] ^ b->elms[i]; });
}

void bitmap_and_compl(sbitmap dst, const_sbitmap a, const_sbitmap b) {
  // Only a needs to cover dst. Where b has ended its missing words count as zero, so the second
  // loop copies a unchanged.
  KOB_CHECK(a->size >= dst->size);
  uint32_t common = dst->size < b->size ? dst->size : b->size;
  uint32_t i = 0;
  for (; i < common; ++i)
    dst->elms[i] = a->elms[i] & ~b->elms[i];
  for (; i < dst->size; ++i)
    dst->elms[i] = a->elms[i];
}

int sbitmap_a_or_b_and_not_c(sbitmap dst, const_sbitmap a, const_sbitmap b, const_sbitmap c) {
  check_operands(dst, a, b, c);
  return combine(dst, [&](uint32_t i) { return a->elms[i] | (b->elms[i] & ~c->elms[i]); });
}

int sbitmap_a_or_b_and_c(sbitmap dst, const_sbitmap a, const_sbitmap b, const_sbitmap c) {
  check_operands(dst, a, b, c);
  return combine(dst, [&](uint32_t i) { return a->elms[i] | (b->elms[i] & c->elms[i]); });
}

int sbitmap_a_and_b_or_c(sbitmap dst, const_sbitmap a, const_sbitmap b, const_sbitmap c) {
  check_operands(dst, a, b, c);
  return combine(dst, [&](uint32_t i) { return a->elms[i] & (b->elms[i] | c->elms[i]); });
}

int sbitmap_intersect_p(const_sbitmap a, const_sbitmap b) {
  // Words present in just one bitmap cannot hold a common bit, so the sizes may differ.
  uint32_t common = a->size < b->size ? a->size : b->size;
  for (uint32_t i = 0; i < common; ++i)
    if (a->elms[i] & b->elms[i])
      return 1;
  return 0;
}

int sbitmap_subset_p(const_sbitmap a, const_sbitmap b) {
  for (uint32_t i = 0; i < a->size; ++i) {
    // Beyond b's end every bit counts as absent, so a set bit of a there makes the answer 0. An
    // empty a is a subset of anything.
    uint64_t in_b = i < b->size ? b->elms[i] : 0;
    if (a->elms[i] & ~in_b)
      return 0;
  }
  return 1;
}

unsigned sbitmap_count_bits(const_sbitmap bmap) {
  unsigned count = 0;
  for (uint32_t i = 0; i < bmap->size; ++i)
    count += static_cast<unsigned>(__builtin_popcountll(bmap->elms[i]));
  return count;
}

namespace {
// Applies set or clear to bits [start, start + count) word by word.
void change_range(sbitmap bmap, unsigned start, unsigned count, bool set) {
  check_range(bmap, start, count);
  while (count) {
    unsigned word = start / sbitmap_elt_bits;
    unsigned offset = start % sbitmap_elt_bits;
    unsigned here = sbitmap_elt_bits - offset;
    if (here > count)
      here = count;
    // A full word needs its own case because shifting a 64-bit value by 64 is undefined. For start
    // 60 and count 10 the first pass covers bits 60 to 63 with 0xf << 60, the second the low six
    // bits of word 1 with 0x3f.
    uint64_t mask = (here == sbitmap_elt_bits ? ~uint64_t{0} : ((uint64_t{1} << here) - 1))
                    << offset;
    if (set)
      bmap->elms[word] |= mask;
    else
      bmap->elms[word] &= ~mask;
    start += here;
    count -= here;
  }
}

// Counts the set bits of [first, last] and compares with the range's length.
unsigned bits_in_range(const_sbitmap bmap, unsigned first, unsigned last) {
  // Both ends are inclusive, so an empty range cannot be expressed. Since last is below n_bits,
  // last + 1 cannot wrap, and bit stops there.
  KOB_CHECK(first <= last && last < bmap->n_bits);
  unsigned count = 0;
  unsigned bit = first;
  while (bit <= last) {
    unsigned word = bit / sbitmap_elt_bits;
    unsigned offset = bit % sbitmap_elt_bits;
    unsigned here = sbitmap_elt_bits - offset;
    if (here > last - bit + 1)
      here = last - bit + 1;
    uint64_t mask = (here == sbitmap_elt_bits ? ~uint64_t{0} : ((uint64_t{1} << here) - 1))
                    << offset;
    count += static_cast<unsigned>(__builtin_popcountll(bmap->elms[word] & mask));
    bit += here;
  }
  return count;
}
} // namespace

void sbitmap_set_range(sbitmap bmap, unsigned start, unsigned count) {
  change_range(bmap, start, count, true);
}

void sbitmap_clear_range(sbitmap bmap, unsigned start, unsigned count) {
  change_range(bmap, start, count, false);
}

// Takes the last bit, not a count as sbitmap_set_range does: bits 3 to 5 are all set when three
// are counted.
int sbitmap_range_all_set(const_sbitmap bmap, unsigned first, unsigned last) {
  return bits_in_range(bmap, first, last) == last - first + 1;
}

int sbitmap_range_any_set(const_sbitmap bmap, unsigned first, unsigned last) {
  return bits_in_range(bmap, first, last) != 0;
}

// The lowest nonzero word decides; __builtin_ctzll is undefined for 0, hence the test. If word 1
// holds 1000 in binary and word 0 is empty, the result is 64 + 3 = 67. No set bit gives -1.
long sbitmap_first_set_bit(const_sbitmap bmap) {
  for (uint32_t i = 0; i < bmap->size; ++i)
    if (bmap->elms[i])
      return long{i} * sbitmap_elt_bits + __builtin_ctzll(bmap->elms[i]);
  return -1;
}

long sbitmap_last_set_bit(const_sbitmap bmap) {
  // Testing before decrementing lets the unsigned index count down through 0 and stop. With 1000
  // in binary in word 1, 60 leading zeros give 64 + 63 - 60 = 67.
  for (uint32_t i = bmap->size; i-- > 0;)
    if (bmap->elms[i])
      return long{i} * sbitmap_elt_bits + 63 - __builtin_clzll(bmap->elms[i]);
  return -1;
}

void dump_sbitmap(FILE* file, const_sbitmap bmap) {
  std::fprintf(file, "  ");
  for (unsigned i = 0; i < bmap->n_bits; ++i) {
    if (i != 0 && i % 10 == 0)
      std::fprintf(file, " ");
    std::fprintf(file, "%d", sbitmap_bit_p(bmap, i) ? 1 : 0);
  }
  std::fprintf(file, "\n");
}

void dump_sbitmap_set(FILE* file, const_sbitmap bmap) {
  std::fprintf(file, "n_bits = %d, set = {", static_cast<int>(bmap->n_bits));
  // Starts at 30 to allow for the text already on the first line; continuation lines start from 0.
  unsigned column = 30;
  for (unsigned i = 0; i < bmap->n_bits; ++i) {
    if (!sbitmap_bit_p(bmap, i))
      continue;
    if (column > 70) {
      std::fprintf(file, "\n  ");
      column = 0;
    }
    std::fprintf(file, "%d ", static_cast<int>(i));
    // Counts one digit and the blank, plus one for each further digit up to four: 150 adds 4.
    column += 2 + (i > 9) + (i > 99) + (i > 999);
  }
  std::fprintf(file, "}\n");
}

void dump_sbitmap_vector(FILE* file, const char* title, const char* subtitle, sbitmap* bmaps,
                         int n_maps) {
  std::fprintf(file, "%s\n", title);
  for (int i = 0; i < n_maps; ++i) {
    std::fprintf(file, "%s %d\n", subtitle, i);
    dump_sbitmap(file, bmaps[i]);
  }
  std::fprintf(file, "\n");
}

// Accepts a null pointer, which dump_sbitmap would dereference.
void debug_sbitmap(const_sbitmap bmap) {
  if (bmap)
    dump_sbitmap(stderr, bmap);
  else
    std::fprintf(stderr, "<nil>\n");
}

void debug_sbitmap_set(const_sbitmap bmap) {
  if (bmap)
    dump_sbitmap_set(stderr, bmap);
  else
    std::fprintf(stderr, "<nil>\n");
}
