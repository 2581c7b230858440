// Ad-hoc locations, packed ranges and discriminators.
#include "libpp/line-map/line_map.h"

#include "libutil/containers/open_hash.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Checks how extents and discriminators are encoded, by making locations and reading them back.
// Each test gets a fresh table with one map for a.c, whose hint of 80 columns gives 7 column bits
// above 5 range bits, so neighbouring columns are 32 apart and a packed extent reaches at most 31
// columns. The table is installed as the global line_table too, because expansion and the
// discriminator calls read that one. Counters and next_free show whether a request was packed,
// stored or found again.
class Adhoc : public ::testing::Test {
protected:
  void SetUp() override {
    line_table_init(&table_, BUILTINS_LOCATION);
    // Set before the map is added: the map's alignment and its range bits are taken from this
    // value, which line_table_init leaves at 0.
    table_.default_range_bits = 5;
    saved_ = line_table;
    line_table = &table_;
    linemap_add_ordinary_map(&table_, LC_ENTER, 0, "a.c", 1);
    linemap_start_line(&table_, 1, 80);
  }
  void TearDown() override {
    line_table_release(&table_);
    line_table = saved_;
  }
  location_t column(uint32_t c) { return linemap_location_for_column(&table_, c); }

  line_table_record table_;
  line_table_record* saved_ = nullptr;
};

TEST_F(Adhoc, ShortCaretStartedExtentPacksIntoTheRangeBits) {
  location_t caret = column(4);
  location_t finish = column(7);
  ASSERT_EQ(finish - caret, 3u << 5);
  location_t loc = make_adhoc_location(&table_, caret, {caret, finish}, nullptr, 0);
  // Three columns are 96 locations, and 96 >> 5 = 3 lands in the clear low bits of the caret.
  EXPECT_EQ(loc, caret | 3);
  EXPECT_EQ(table_.num_optimized_ranges, 1u);
  EXPECT_EQ(table_.adhoc.next_free, 0u);
  source_extent range = location_source_range(&table_, loc);
  EXPECT_EQ(range.start, caret);
  EXPECT_EQ(range.finish, finish);
  EXPECT_EQ(location_without_range(&table_, loc), caret);
  EXPECT_FALSE(location_has_no_packed_range(&table_, loc));
  EXPECT_TRUE(location_has_no_packed_range(&table_, caret));
  // The caret's expansion ignores the packed bits.
  EXPECT_EQ(expand_location_in_table(loc, aspect_caret).column, 4);
  EXPECT_EQ(expand_location_in_table(loc, aspect_finish).column, 7);
}

// The lexer's entry answers what make_range_location answers for a token's start and finish:
// packed when the extent fits the range bits, an entry when it does not, and so across a
// new map that a wide column starts.
TEST_F(Adhoc, TokenRangeIsTheRangeLocationOfItsStartAndFinish) {
  struct extent {
    uint32_t start, finish;
  };
  // 10 to 41 is 31 columns, the longest that fits 5 range bits; 10 to 42 is one too many. Columns
  // 300 and 5000 exceed the 7 column bits, so asking for them lays the line out anew.
  const extent extents[] = {{1, 1}, {4, 7}, {10, 41}, {10, 42}, {3, 79}, {70, 300}, {2, 5000}};
  for (const extent& e : extents) {
    location_t start = column(e.start);
    location_t finish = column(e.finish);
    location_t fast = make_token_range_location(&table_, start, finish);
    // Counted after the first call, so the second must find the same entry instead of adding one.
    size_t entries = table_.adhoc.next_free;
    EXPECT_EQ(fast, make_range_location(&table_, start, start, finish))
        << "columns " << e.start << "-" << e.finish;
    EXPECT_EQ(table_.adhoc.next_free, entries) << "columns " << e.start << "-" << e.finish;
    EXPECT_EQ(expand_location_in_table(fast, aspect_caret).column, static_cast<int>(e.start));
    EXPECT_EQ(expand_location_in_table(fast, aspect_finish).column, static_cast<int>(e.finish));
  }
  // A start in the map before the newest one.
  location_t start = column(6);
  linemap_add_ordinary_map(&table_, LC_ENTER, 0, "b.h", 1);
  linemap_start_line(&table_, 1, 80);
  location_t finish = column(3);
  ASSERT_LT(start, linemap_last_ordinary_map(&table_)->start_location);
  EXPECT_EQ(make_token_range_location(&table_, start, finish),
            make_range_location(&table_, start, start, finish));
}

TEST_F(Adhoc, OtherExtentsGoToTheTableOnce) {
  location_t start = column(2);
  location_t caret = column(6);
  location_t finish = column(9);
  location_t loc = make_adhoc_location(&table_, caret, {start, finish}, nullptr, 0);
  ASSERT_TRUE(is_adhoc_location(loc));
  EXPECT_EQ(make_adhoc_location(&table_, caret, {start, finish}, nullptr, 0), loc);
  EXPECT_EQ(table_.adhoc.next_free, 1u);
  // The counter goes up per request, so the repeated one counts although it added no entry.
  EXPECT_EQ(table_.num_unoptimized_ranges, 2u);
  EXPECT_EQ(adhoc_locus(&table_, loc), caret);
  EXPECT_EQ(location_source_range(&table_, loc).start, start);
  EXPECT_EQ(location_source_range(&table_, loc).finish, finish);
  EXPECT_FALSE(location_has_no_packed_range(&table_, loc));
  // An ad-hoc locus is replaced by its own locus.
  int data = 0;
  location_t with_data = make_adhoc_location(&table_, loc, {start, finish}, &data, 0);
  EXPECT_EQ(adhoc_locus(&table_, with_data), caret);
  EXPECT_EQ(adhoc_data(&table_, with_data), &data);
  // Requests with data skip the range counters.
  EXPECT_EQ(table_.num_unoptimized_ranges, 2u);
  // A too long caret-started extent does not fit in 5 range bits.
  location_t far = column(100);
  // The finish is 94 columns from the caret, where 31 is the most.
  location_t wide = make_adhoc_location(&table_, caret, {caret, far}, nullptr, 0);
  EXPECT_TRUE(is_adhoc_location(wide));
  EXPECT_EQ(make_range_location(&table_, caret, start, far),
            make_adhoc_location(&table_, caret, {start, far}, nullptr, 0));
}

TEST_F(Adhoc, DegenerateRequestsNeedNoEntry) {
  // A locus of 0 without data returns before the extent is looked at.
  EXPECT_EQ(make_adhoc_location(&table_, 0, {column(1), column(3)}, nullptr, 0), 0u);
  macro_identifier_node name{reinterpret_cast<const unsigned char*>("M")};
  const macro_map* m = linemap_enter_macro(&table_, &name, column(1), 1);
  location_t token = linemap_add_macro_token(m, 0, column(2), column(2));
  // A macro token lies above the ordinary region and is refused packing, but an extent of just the
  // token is returned as the token itself, before any counter changes.
  EXPECT_EQ(make_adhoc_location(&table_, token, {token, token}, nullptr, 0), token);
  EXPECT_EQ(table_.num_optimized_ranges, 0u);
  EXPECT_EQ(table_.num_unoptimized_ranges, 0u);
  EXPECT_EQ(table_.adhoc.next_free, 0u);
  EXPECT_TRUE(location_has_no_packed_range(&table_, token));
  EXPECT_EQ(location_without_range(&table_, token), token);
}

// Always moves the block, so that every growth of the entry array rebases the hash slots;
// size 0 (the table's release) frees.
void* moving_realloc(void* block, size_t size) {
  if (size == 0) {
    free(block);
    return nullptr;
  }
  void* fresh = calloc(1, size);
  if (block) {
    // The entry array doubles each time, so half the new size is the size of the old block.
    memcpy(fresh, block, size / 2);
    free(block);
  }
  return fresh;
}

TEST_F(Adhoc, TableGrowsFrom128EntriesAndOldLocationsStillResolve) {
  table_.reallocator = moving_realloc;
  location_t caret = column(10);
  std::vector<location_t> made;
  for (uint32_t i = 0; i < 300; i++) {
    // A discriminator of at least 1 rules out packing and makes each key different.
    made.push_back(make_adhoc_location(&table_, caret, {column(1), caret}, nullptr, i + 1));
    if (i == 0)
      EXPECT_EQ(table_.adhoc.allocated, 128u);
    // Index 128 is the 129th entry, the first that does not fit; the 257th then doubles 256 to
    // 512.
    if (i == 128)
      EXPECT_EQ(table_.adhoc.allocated, 256u);
  }
  EXPECT_EQ(table_.adhoc.allocated, 512u);
  for (uint32_t i = 0; i < 300; i++) {
    EXPECT_EQ(adhoc_locus(&table_, made[i]), caret);
    EXPECT_EQ(adhoc_discriminator(&table_, made[i]), i + 1);
    // Finds the old entry only if its hash slot was moved to the new array.
    EXPECT_EQ(make_adhoc_location(&table_, caret, {column(1), caret}, nullptr, i + 1), made[i]);
  }
  EXPECT_EQ(table_.adhoc.next_free, 300u);
  // A rebuilt hash table finds the same entries.
  open_hash_delete(table_.adhoc.htab);
  adhoc_table_rebuild(&table_);
  EXPECT_EQ(make_adhoc_location(&table_, caret, {column(1), caret}, nullptr, 77), made[76]);
  EXPECT_EQ(table_.adhoc.next_free, 300u);
}

TEST_F(Adhoc, DiscriminatorsKeepPositionAndExtent) {
  location_t caret = column(4);
  location_t packed = make_adhoc_location(&table_, caret, {caret, column(6)}, nullptr, 0);
  EXPECT_FALSE(location_has_discriminator(packed));
  location_t with = location_with_discriminator_components(packed, {255, 127, 2047});
  // The 8 + 7 + 11 bits, all set, make 26 ones.
  EXPECT_EQ(location_discriminator(with), 0x3ffffffu);
  discriminator_components parts = location_discriminator_components(with);
  EXPECT_EQ(parts.base, 255u);
  EXPECT_EQ(parts.multiplicity, 127u);
  EXPECT_EQ(parts.copy_id, 2047u);
  // The entry holds the caret without the packed 2 in its low bits.
  EXPECT_EQ(adhoc_locus(&table_, with), caret);
  EXPECT_EQ(location_source_range(&table_, with).finish,
            location_source_range(&table_, packed).finish);
  EXPECT_EQ(location_with_discriminator(0, 5), 0u);
  parts =
      location_discriminator_components(location_with_discriminator_components(caret, {3, 2, 1}));
  EXPECT_EQ(parts.base, 3u);
  EXPECT_EQ(parts.multiplicity, 2u);
  EXPECT_EQ(parts.copy_id, 1u);
}

TEST_F(Adhoc, OutOfRangeDiscriminatorComponentFailsTheCheck) {
  location_t caret = column(4);
  // Each value is one past the largest its field holds: 255, 127 and 2047. A death test runs the
  // call in a child process, so the loop goes on after each abort.
  for (discriminator_components bad :
       {discriminator_components{256, 0, 0}, discriminator_components{0, 128, 0},
        discriminator_components{0, 0, 2048}})
    EXPECT_DEATH(location_with_discriminator_components(caret, bad),
                 "internal compiler error: in location_with_discriminator_components");
}

} // namespace
