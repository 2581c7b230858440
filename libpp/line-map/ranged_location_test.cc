// Ranged locations: range storage, the cached primary expansion and the fix-it rules.
#include "libpp/line-map/ranged_location.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class Ranged : public ::testing::Test {
protected:
  // The global table pointer is swapped for the fixture's table and the old one kept for TearDown.
  // Locations are then gathered line by line, because linemap_location_for_column answers for the
  // line started last.
  void SetUp() override {
    line_table_init(&table_, BUILTINS_LOCATION);
    saved_ = line_table;
    line_table = &table_;
    linemap_add_ordinary_map(&table_, LC_ENTER, 0, "a.c", 1);
    linemap_start_line(&table_, 1, 80);
    for (uint32_t c = 0; c < 128; c++)
      line1_[c] = linemap_location_for_column(&table_, c);
    linemap_start_line(&table_, 2, 80);
    for (uint32_t c = 0; c < 128; c++)
      line2_[c] = linemap_location_for_column(&table_, c);
    linemap_add_ordinary_map(&table_, LC_ENTER, 0, "b.h", 1);
    linemap_start_line(&table_, 1, 80);
    other_file_ = linemap_location_for_column(&table_, 3);
  }
  void TearDown() override {
    line_table_release(&table_);
    // The global must not go on pointing at the fixture's table, which ends with the test.
    line_table = saved_;
  }
  // The hints as "start-next:text" with columns, for comparing whole lists.
  std::string hints(const ranged_location& rl) {
    std::string out;
    for (int i = 0; i < rl.num_fixits; i++) {
      const fix_hint* h = ranged_location_get_fixit(&rl, i);
      expanded_location s = expand_location_in_table(h->start, aspect_start);
      expanded_location n = expand_location_in_table(h->next_loc, aspect_start);
      // Only the start line is printed, as an accepted hint lies on one line. Replacing columns 5
      // to 7 by "xy" reads "1:5-8:xy".
      out += (i ? " " : "") + std::to_string(s.line) + ":" + std::to_string(s.column) + "-" +
             std::to_string(n.column) + ":" + h->text;
    }
    return out;
  }

public:
  line_table_record table_;
  line_table_record* saved_ = nullptr;
  location_t line1_[128] = {};
  location_t line2_[128] = {};
  location_t other_file_ = 0;
};

// Each case runs up to three additions on a fresh location, then compares the whole hint list and
// the refusal flag.
TEST_F(Ranged, FixitRules) {
  using step = void (*)(Ranged*, ranged_location*);
  struct Case {
    const char* name;
    // Cases with fewer steps leave the rest null, and the loop below skips those.
    step steps[3];
    const char* expected;
    bool refused;
  } cases[] = {
      {"adjacent inserts merge",
       {[](Ranged* t, ranged_location* rl) {
          ranged_location_add_fixit_insert_before(rl, t->line1_[5], "a");
        },
        [](Ranged* t, ranged_location* rl) {
          // The first hint is empty, [5, 5), so this one starts at its next_loc and is appended to
          // it.
          ranged_location_add_fixit_insert_before(rl, t->line1_[5], "b");
        }},
       "1:5-5:ab",
       false},
      {"replace then insert after the same token merge",
       {[](Ranged* t, ranged_location* rl) {
          ranged_location_add_fixit_replace(rl, source_extent{t->line1_[5], t->line1_[7]}, "x");
        },
        [](Ranged* t, ranged_location* rl) {
          // The replacement covers [5, 8) and inserting after column 7 starts at 8, so the edits
          // touch and merge.
          ranged_location_add_fixit_insert_after(rl, t->line1_[7], "y");
        }},
       "1:5-8:xy",
       false},
      {"separate edits stay apart",
       {[](Ranged* t, ranged_location* rl) {
          // The insertion ends at 2 and the removal starts at 9, so there are two hints, the
          // second covering [9, 10).
          ranged_location_add_fixit_insert_before(rl, t->line1_[2], "a");
        },
        [](Ranged* t, ranged_location* rl) { ranged_location_add_fixit_remove(rl, t->line1_[9]); }},
       "1:2-2:a 1:9-10:",
       false},
      {"whole-line insert at column 1 is kept and never merged into",
       {[](Ranged* t, ranged_location* rl) {
          ranged_location_add_fixit_insert_before(rl, t->line2_[1], "line\n");
        },
        [](Ranged* t, ranged_location* rl) {
          // The start equals the first hint's next_loc, but that hint ends in a newline, so no
          // merge is tried.
          ranged_location_add_fixit_insert_before(rl, t->line2_[1], "more\n");
        }},
       "2:1-1:line\n 2:1-1:more\n",
       false},
      {"whole-line insert elsewhere drops all hints",
       {[](Ranged* t, ranged_location* rl) {
          ranged_location_add_fixit_insert_before(rl, t->line1_[2], "a");
        },
        [](Ranged* t, ranged_location* rl) {
          // Column 5 is not the start of a line, so the newline refuses the hint and takes the
          // earlier "a" with it. The third step checks that nothing is accepted afterwards.
          ranged_location_add_fixit_insert_before(rl, t->line2_[5], "line\n");
        },
        [](Ranged* t, ranged_location* rl) {
          ranged_location_add_fixit_insert_before(rl, t->line1_[3], "b");
        }},
       "",
       true},
      {"newline before the last byte drops all hints",
       {[](Ranged* t, ranged_location* rl) {
         // The column is right, but "b" follows the newline.
         ranged_location_add_fixit_insert_before(rl, t->line2_[1], "a\nb");
       }},
       "",
       true},
      {"replacement holding a newline drops all hints",
       {[](Ranged* t, ranged_location* rl) {
         // The text ends in its newline and starts at column 1, yet the extent [1, 4) is not
         // empty, so this is no insertion.
         ranged_location_add_fixit_replace(rl, source_extent{t->line2_[1], t->line2_[3]}, "a\n");
       }},
       "",
       true},
      {"range spanning two lines drops all hints",
       {[](Ranged* t, ranged_location* rl) {
          ranged_location_add_fixit_insert_before(rl, t->line1_[2], "a");
        },
        [](Ranged* t, ranged_location* rl) {
          ranged_location_add_fixit(rl, t->line1_[5], t->line2_[2], "x");
        }},
       "",
       true},
      {"range spanning two files drops all hints",
       {[](Ranged* t, ranged_location* rl) {
         ranged_location_add_fixit(rl, t->line1_[5], t->other_file_, "x");
       }},
       "",
       true},
      {"reversed range drops all hints",
       {[](Ranged* t, ranged_location* rl) {
         // The end column 3 lies before the start column 5.
         ranged_location_add_fixit(rl, t->line1_[5], t->line1_[3], "x");
       }},
       "",
       true},
      {"location without a column drops all hints",
       {[](Ranged* t, ranged_location* rl) {
         // Both ends expand to column 0, which add_fixit refuses.
         ranged_location_add_fixit(rl, t->line1_[0], t->line1_[0], "x");
       }},
       "",
       true},
      {"location beyond the column limit drops all hints",
       {[](Ranged*, ranged_location* rl) {
         // One past the limit is refused by the numeric comparison, before either location is
         // expanded.
         ranged_location_add_fixit(rl, LINE_MAP_MAX_LOCATION_WITH_COLS + 1,
                                   LINE_MAP_MAX_LOCATION_WITH_COLS + 1, "x");
       }},
       "",
       true},
      {"insert after the last encodable column drops all hints",
       {[](Ranged* t, ranged_location* rl) {
         ranged_location_add_fixit_insert_after(rl, t->line2_[127], "x");
       }},
       "",
       true},
  };
  for (const Case& c : cases) {
    // A new location per case keeps a refusal in one from leaking into the next.
    ranged_location rl;
    ranged_location_init(&rl, &table_, line1_[5]);
    for (step s : c.steps)
      if (s)
        s(this, &rl);
    EXPECT_EQ(hints(rl), c.expected) << c.name;
    EXPECT_EQ(rl.seen_impossible_fixit, c.refused) << c.name;
    if (c.refused) {
      // Once refused, nothing is accepted any more.
      ranged_location_add_fixit_insert_before(&rl, line1_[5], "late");
      EXPECT_EQ(rl.num_fixits, 0) << c.name;
      // This location would be acceptable by itself; the true answer comes from the refusal flag.
      EXPECT_TRUE(ranged_location_reject_fixit_location(&rl, line1_[5])) << c.name;
    }
    ranged_location_release(&rl);
  }
}

TEST_F(Ranged, ManyHintsAndRangesGoToTheHeap) {
  ranged_location rl;
  ranged_location_init(&rl, &table_, line1_[1]);
  for (uint32_t c = 2; c < 40; c++)
    ranged_location_add_range(&rl, line1_[c], show_range_without_caret);
  // One primary range plus 38 added ones. Three are inline and 36 on the heap, so the capacity
  // goes 16, 32, 64.
  EXPECT_EQ(rl.num_ranges, 39);
  EXPECT_EQ(rl.ranges_heap_capacity, 64);
  // Index 3 is the first heap slot and index 38 the last range, so both ends of the heap part are
  // read.
  EXPECT_EQ(ranged_location_get_loc(&rl, 3), line1_[4]);
  EXPECT_EQ(ranged_location_get_loc(&rl, 38), line1_[39]);
  // Taking every second column leaves a gap between [1, 2) and [3, 4), so none of the 30 removals
  // merge. Two are inline and 28 on the heap, which needs a capacity of 32.
  for (uint32_t c = 1; c < 60; c += 2)
    ranged_location_add_fixit_remove(&rl, line1_[c]);
  EXPECT_EQ(rl.num_fixits, 30);
  EXPECT_EQ(rl.fixits_heap_capacity, 32);

  ranged_location copy;
  // The copy needs no init call first, because copying zeroes it.
  ranged_location_copy_fixits(&copy, &rl);
  EXPECT_EQ(hints(copy), hints(rl));
  // Equal lists with different text pointers show that the hint was duplicated, not shared.
  EXPECT_NE(ranged_location_get_fixit(&copy, 2)->text, ranged_location_get_fixit(&rl, 2)->text);
  EXPECT_EQ(ranged_location_get_loc(&copy, 38), line1_[39]);
  ranged_location_release(&rl);
  // Reading the copy after the original is released would fail if they shared storage. Hint 29
  // starts at column 1 + 2 * 29 = 59.
  EXPECT_EQ(ranged_location_get_fixit(&copy, 29)->start, line1_[59]);
  ranged_location_release(&copy);
}

TEST_F(Ranged, ColumnOverrideAppliesUntilTheCacheIsCleared) {
  ranged_location rl;
  ranged_location_init(&rl, &table_, line1_[5]);
  ranged_location_override_column(&rl, 42);
  EXPECT_EQ(ranged_location_get_expanded_location(&rl).column, 42);
  // Replacing range 0 clears the cache but not the override, so the line changes to 2 while the
  // column stays 42.
  ranged_location_set_range(&rl, 0, line2_[7], show_range_with_caret);
  expanded_location x = ranged_location_get_expanded_location(&rl);
  EXPECT_EQ(x.line, 2);
  EXPECT_EQ(x.column, 42);
  // Zero switches the override off, and the real column 7 shows again.
  ranged_location_override_column(&rl, 0);
  EXPECT_EQ(ranged_location_get_expanded_location(&rl).column, 7);
  // Index 1 equals the current count, so this call appends.
  ranged_location_set_range(&rl, 1, line1_[9], show_range_without_caret);
  EXPECT_EQ(rl.num_ranges, 2);
  EXPECT_EQ(ranged_location_get_expanded_location(&rl, 1).column, 9);
  ranged_location_release(&rl);
}

TEST_F(Ranged, HintAffectsTheLinesItSpans) {
  fix_hint hint;
  fix_hint_init(&hint, line1_[3], line1_[6], "abc");
  EXPECT_EQ(hint.length, 3u);
  const char* file = expand_location_in_table(line1_[3], aspect_caret).file;
  EXPECT_TRUE(fix_hint_affects_line(&hint, &table_, file, 1));
  EXPECT_FALSE(fix_hint_affects_line(&hint, &table_, file, 2));
  // The string has the same characters at another address, and file names match by pointer.
  std::string same_text = file;
  EXPECT_FALSE(fix_hint_affects_line(&hint, &table_, same_text.c_str(), 1));
  EXPECT_FALSE(fix_hint_ends_with_newline(&hint));
  // The hint ends at 6, so an edit at 7 leaves a gap and is refused, while the next one at 6 is
  // appended.
  EXPECT_FALSE(fix_hint_try_append(&hint, line1_[7], line1_[7], "x"));
  EXPECT_TRUE(fix_hint_try_append(&hint, line1_[6], line1_[8], "de\n"));
  EXPECT_STREQ(hint.text, "abcde\n");
  EXPECT_TRUE(fix_hint_ends_with_newline(&hint));
  // The hint itself is on the stack; only its text was allocated.
  free(hint.text);
}

} // namespace
