/*
 * Checks fixed-size bitmaps by setting known bits, running one operation and comparing counts,
 * words or whole sets with values worked out by hand. Bitmaps other than the vector come from a
 * helper that clears them and hands them to an owning pointer, which releases the block with free.
 * Sizes such as 65, 100 and 140 leave the last word partly used, so stray bits past the end would
 * show up in the counts. The death tests expect the process to stop on ranges past the end and on
 * operands with too few words.
 */
#include "libutil/containers/sbitmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct bitmap_deleter {
  void operator()(simple_bitmap_def* b) const { std::free(b); }
};
using owned = std::unique_ptr<simple_bitmap_def, bitmap_deleter>;

owned make(unsigned n_bits, std::initializer_list<unsigned> bits = {}) {
  owned b(sbitmap_allocate(n_bits));
  // A fresh block holds undefined contents and setting a bit only ORs into its word, so without
  // this clear old bits would survive.
  sbitmap_clear_all(b.get());
  for (unsigned bit : bits)
    sbitmap_set_bit(b.get(), bit);
  return b;
}

std::string dump(void (*f)(FILE*, const_sbitmap), const_sbitmap b) {
  FILE* file = std::tmpfile();
  f(file, b);
  // Reading must start at the beginning, and C streams need a reposition between writing and
  // reading.
  std::rewind(file);
  std::string out;
  // An int is needed to tell EOF apart from a byte of value 255.
  for (int c; (c = std::fgetc(file)) != EOF;)
    out += static_cast<char>(c);
  std::fclose(file);
  return out;
}

TEST(Sbitmap, SetAllKeepsBitsPastTheEndClear) {
  owned b = make(65);
  EXPECT_EQ(b->size, 2u);
  sbitmap_set_all(b.get());
  EXPECT_EQ(b->elms[0], ~uint64_t{0});
  EXPECT_EQ(b->elms[1], 1u);
  EXPECT_EQ(sbitmap_count_bits(b.get()), 65u);

  owned n = make(65);
  // The temporary operand lives until the end of the full expression, so its pointer stays valid
  // during the call. Bit 64 is the only used bit of word 1, so that word must come out 0 with none
  // of its 63 spare bits inverted to ones.
  sbitmap_not(n.get(), make(65, {3, 64}).get());
  EXPECT_EQ(sbitmap_count_bits(n.get()), 63u);
  EXPECT_EQ(n->elms[1], 0u);
}

TEST(Sbitmap, Searches) {
  EXPECT_EQ(sbitmap_first_set_bit(make(200).get()), -1);
  EXPECT_EQ(sbitmap_last_set_bit(make(200).get()), -1);
  EXPECT_EQ(sbitmap_first_set_bit(make(200, {64}).get()), 64);
  EXPECT_EQ(sbitmap_first_set_bit(make(200, {3, 130}).get()), 3);
  EXPECT_EQ(sbitmap_last_set_bit(make(200, {3, 130}).get()), 130);
  EXPECT_TRUE(sbitmap_all_clear(make(200).get()));
  EXPECT_FALSE(sbitmap_all_clear(make(200, {199}).get()));
}

TEST(Sbitmap, Ranges) {
  owned b = make(140);
  // Bits 60 to 69 cross a word boundary: four land in word 0 and six in word 1.
  sbitmap_set_range(b.get(), 60, 10);
  EXPECT_EQ(sbitmap_count_bits(b.get()), 10u);
  EXPECT_EQ(sbitmap_first_set_bit(b.get()), 60);
  EXPECT_EQ(sbitmap_last_set_bit(b.get()), 69);
  EXPECT_TRUE(sbitmap_range_all_set(b.get(), 60, 69));
  EXPECT_FALSE(sbitmap_range_all_set(b.get(), 59, 69));
  // Both ends are inclusive, so a range ending at 60 still meets the first set bit.
  EXPECT_TRUE(sbitmap_range_any_set(b.get(), 0, 60));
  EXPECT_FALSE(sbitmap_range_any_set(b.get(), 70, 139));
  sbitmap_set_range(b.get(), 0, 0); // nothing
  sbitmap_set_range(b.get(), 0, 140);
  EXPECT_EQ(sbitmap_count_bits(b.get()), 140u);
  sbitmap_clear_range(b.get(), 1, 138);
  EXPECT_EQ(sbitmap_count_bits(b.get()), 2u);
  EXPECT_TRUE(sbitmap_bit_p(b.get(), 0));
  EXPECT_TRUE(sbitmap_bit_p(b.get(), 139));
}

TEST(SbitmapDeathTest, RangesPastTheEnd) {
  owned b = make(100);
  EXPECT_DEATH(sbitmap_set_range(b.get(), 95, 10), "");
  // The last index is inclusive and the highest valid bit is 99. Bit 100 still falls inside the
  // second allocated word, so the check has to be against the bit count, not the word count.
  EXPECT_DEATH(sbitmap_range_any_set(b.get(), 0, 100), "");
}

TEST(Sbitmap, WholeSetOperationsReportChanges) {
  owned a = make(100, {1, 70}), b = make(100, {2, 70}), c = make(100, {2});
  owned dst = make(100);
  sbitmap_copy(dst.get(), a.get());
  EXPECT_TRUE(sbitmap_equal(dst.get(), a.get()));
  EXPECT_EQ(sbitmap_a_or_b(dst.get(), a.get(), make(100).get()), 0); // already a | 0
  // From here each result depends on what the previous call left in dst: this adds bit 2 and
  // reports a change, and the repeat finds nothing new.
  EXPECT_EQ(sbitmap_a_or_b(dst.get(), a.get(), b.get()), 1);
  EXPECT_EQ(sbitmap_a_or_b(dst.get(), a.get(), b.get()), 0);
  EXPECT_EQ(sbitmap_count_bits(dst.get()), 3u);
  EXPECT_EQ(sbitmap_a_and_b(dst.get(), a.get(), b.get()), 1);
  EXPECT_TRUE(sbitmap_equal(dst.get(), make(100, {70}).get()));
  EXPECT_EQ(sbitmap_a_xor_b(dst.get(), a.get(), b.get()), 1);
  EXPECT_TRUE(sbitmap_equal(dst.get(), make(100, {1, 2}).get()));
  EXPECT_EQ(sbitmap_a_or_b_and_not_c(dst.get(), a.get(), b.get(), c.get()), 1); // a | (b & ~c)
  EXPECT_TRUE(sbitmap_equal(dst.get(), make(100, {1, 70}).get()));
  EXPECT_EQ(sbitmap_a_or_b_and_c(dst.get(), a.get(), b.get(), c.get()), 1); // a | (b & c)
  EXPECT_TRUE(sbitmap_equal(dst.get(), make(100, {1, 2, 70}).get()));
  EXPECT_EQ(sbitmap_a_and_b_or_c(dst.get(), a.get(), b.get(), c.get()), 1); // a & (b | c)
  EXPECT_TRUE(sbitmap_equal(dst.get(), make(100, {70}).get()));

  EXPECT_TRUE(sbitmap_intersect_p(a.get(), b.get()));
  EXPECT_FALSE(sbitmap_intersect_p(a.get(), c.get()));
  EXPECT_TRUE(sbitmap_subset_p(c.get(), b.get()));
  EXPECT_FALSE(sbitmap_subset_p(b.get(), c.get()));

  // And-not over the subtrahend's words; the rest of a is copied.
  owned wide = make(200, {1, 2, 150}), narrow = make(64, {2}), out = make(200);
  // The narrow operand has one word, so bit 2 is removed there, while bit 150 in word 2 comes from
  // the copied rest.
  bitmap_and_compl(out.get(), wide.get(), narrow.get());
  EXPECT_TRUE(sbitmap_equal(out.get(), make(200, {1, 150}).get()));
}

TEST(SbitmapDeathTest, OperandsShorterThanTheDestination) {
  owned wide = make(200), narrow = make(64);
  EXPECT_DEATH(bitmap_and_compl(wide.get(), narrow.get(), wide.get()), "bitmap_and_compl");
  EXPECT_DEATH(sbitmap_a_or_b(wide.get(), narrow.get(), wide.get()), "");
}

TEST(Sbitmap, Resize) {
  owned b = make(10);
  sbitmap_set_all(b.get());
  // Resizing may move the block, so ownership is given up before the call and taken again from the
  // returned pointer; keeping it would risk freeing the old block twice.
  b.reset(sbitmap_resize(b.release(), 70, 1));
  EXPECT_EQ(b->size, 2u);
  EXPECT_EQ(sbitmap_count_bits(b.get()), 70u);
  EXPECT_TRUE(sbitmap_range_all_set(b.get(), 10, 69));
  EXPECT_EQ(b->elms[1], (uint64_t{1} << 6) - 1);

  b.reset(sbitmap_resize(b.release(), 130, 0));
  EXPECT_EQ(sbitmap_count_bits(b.get()), 70u);
  // Bits 5 to 63 were ones in the word that is kept, so a count of 5 requires the shrink to drop
  // them.
  b.reset(sbitmap_resize(b.release(), 5, 0));
  EXPECT_EQ(b->size, 1u);
  EXPECT_EQ(sbitmap_count_bits(b.get()), 5u);
}

TEST(Sbitmap, Vectors) {
  sbitmap* v = sbitmap_allocate_vector(3, 100);
  sbitmap_vector_clear_all(v, 3);
  sbitmap_set_bit(v[1], 99);
  EXPECT_EQ(sbitmap_count_bits(v[0]) + sbitmap_count_bits(v[1]) + sbitmap_count_bits(v[2]), 1u);
  sbitmap_vector_set_all(v, 3);
  EXPECT_EQ(sbitmap_count_bits(v[2]), 100u);
  // The pointers and all three bitmaps share one block, so a single free releases everything.
  std::free(v);
}

TEST(Sbitmap, Dumps) {
  EXPECT_EQ(dump(dump_sbitmap_set, make(8, {1, 3}).get()), "n_bits = 8, set = {1 3 }\n");
  EXPECT_EQ(dump(dump_sbitmap, make(12, {0, 11}).get()), "  1000000000 01\n");

  // The column count starts at 30 and wraps once it passes 70.
  owned many = make(2000);
  for (unsigned bit : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 1000, 1001})
    sbitmap_set_bit(many.get(), bit);
  // Nine one-digit numbers take 2 columns each, 30 + 18 = 48, and 10 to 16 take 3 each, reaching
  // 69. Adding 17 gives 72, so the line breaks after it.
  EXPECT_EQ(dump(dump_sbitmap_set, many.get()),
            "n_bits = 2000, set = {1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 \n"
            "  1000 1001 }\n");
}

} // namespace
