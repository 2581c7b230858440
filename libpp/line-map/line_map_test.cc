// The line table: map creation, line and column allocation, lookups and resolution.
#include "libpp/line-map/line_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Checks how a line table hands out numeric locations and turns them back into file, line and
// column, for ordinary maps and for macro maps. The fixture builds an empty table before each test
// and installs it as the global line_table, because some of the calls take no table argument. A
// test then enters files, starts lines and asks for columns, and compares the results with exact
// numbers or looks them up again. The second fixture extends the first with two started lines that
// serve as anchors for macro expansions. Adding a map may move the rows, so a row needed later is
// fetched again by index or found through a saved location.
class LineTable : public ::testing::Test {
protected:
  // The old global pointer is saved before it is overwritten, so that TearDown can put it back and
  // no later test sees a table that has been released.
  void SetUp() override {
    line_table_init(&table_, BUILTINS_LOCATION);
    saved_ = line_table;
    line_table = &table_;
  }
  void TearDown() override {
    line_table_release(&table_);
    line_table = saved_;
  }
  // The map found for loc goes straight into the expansion, so loc has to lie in an ordinary map.
  // Macro tokens must be resolved to an ordinary location first.
  expanded_location expand(location_t loc) {
    return linemap_expand_location(&table_, linemap_find_ordinary_map(&table_, loc), loc);
  }
  size_t index_of(const ordinary_map* map) {
    return static_cast<size_t>(map - table_.ordinary.maps);
  }

  line_table_record table_;
  line_table_record* saved_ = nullptr;
};

TEST_F(LineTable, FreshTableStartsAfterTheReservedLocations) {
  // The reserved locations 0 and 1 count as handed out, so the first map below starts at 1 + 1 =
  // 2.
  EXPECT_EQ(table_.highest_location, 1u);
  EXPECT_EQ(table_.round_alloc_size, &linemap_no_rounding);
  const ordinary_map* map = linemap_add_ordinary_map(&table_, LC_ENTER, 0, "a.c", 1);
  EXPECT_EQ(map->start_location, 2u);
  EXPECT_EQ(table_.depth, 1u);
  EXPECT_EQ(map->included_from, 0u);

  line_table_record aligned;
  line_table_init(&aligned, BUILTINS_LOCATION);
  aligned.default_range_bits = 5;
  // With 5 range bits a map starts on a multiple of 32, which leaves the low bits of its first
  // location free. The next free location, 2, is therefore rounded up to 32.
  EXPECT_EQ(linemap_add_ordinary_map(&aligned, LC_ENTER, 0, "a.c", 1)->start_location, 32u);
  // Below the first map's start no map holds a location.
  EXPECT_EQ(linemap_find_ordinary_map(&aligned, 5), nullptr);
  line_table_release(&aligned);
}

TEST_F(LineTable, LocationsZeroAndOneLieInNoMap) {
  linemap_add_ordinary_map(&table_, LC_ENTER, 0, "a.c", 1);
  for (location_t loc : {location_t{0}, location_t{1}}) {
    EXPECT_TRUE(linemap_find_map(&table_, loc).empty());
    EXPECT_EQ(linemap_find_ordinary_map(&table_, loc), nullptr);
    for (location_resolution kind : {expansion_point, spelling_point, definition_point}) {
      // The pointer starts out non-null, so the null check after the call proves that resolving a
      // reserved location writes the out parameter rather than leaving it alone.
      const ordinary_map* map = table_.ordinary.maps;
      EXPECT_EQ(linemap_resolve_location(&table_, loc, kind, &map), loc);
      EXPECT_EQ(map, nullptr);
    }
  }
  EXPECT_EQ(linemap_find_ordinary_map(nullptr, 5), nullptr);
}

// The column bits are the smallest count, but at least 7, whose power of two exceeds the hint: 127
// fits in 7 bits, while 128 needs 8. The table then remembers 1 << bits as its new hint, so 200
// becomes 256. From 1u << 31 upwards the line gets no column bits at all, and the hint becomes 1
// << 0 = 1.
TEST_F(LineTable, ColumnBitsFollowTheHint) {
  struct Case {
    uint32_t hint;
    unsigned column_bits;
    uint32_t new_hint;
  } cases[] = {
      {1, 7, 128},
      {80, 7, 128},
      {127, 7, 128},
      {128, 8, 256},
      {200, 8, 256},
      {256, 9, 512},
      {(1u << 31) - 1, 31, 1u << 31},
      {1u << 31, 0, 1},
      {UINT32_MAX, 0, 1},
  };
  for (const Case& c : cases) {
    // A new table for each case keeps the hint remembered from one case from affecting the layout
    // of the next.
    line_table_record t;
    line_table_init(&t, BUILTINS_LOCATION);
    t.default_range_bits = 5;
    linemap_add_ordinary_map(&t, LC_ENTER, 0, "a.c", 1);
    location_t loc = linemap_start_line(&t, 1, c.hint);
    const ordinary_map* map = linemap_last_ordinary_map(&t);
    // A layout without columns gives up the range bits too, so both widths are zero together.
    unsigned range = c.column_bits ? 5 : 0;
    EXPECT_EQ(loc, 32u) << "hint " << c.hint;
    EXPECT_EQ(map->column_and_range_bits - map->range_bits, c.column_bits) << "hint " << c.hint;
    EXPECT_EQ(map->range_bits, range) << "hint " << c.hint;
    EXPECT_EQ(t.max_column_hint, c.new_hint) << "hint " << c.hint;
    // The hint is applied to the map that was just added. No second map is needed while that one
    // has no started line.
    EXPECT_EQ(t.ordinary.used, 1u) << "hint " << c.hint;
    line_table_release(&t);
  }
}

TEST_F(LineTable, NextLineKeepsTheMapAndSkipsOneLineOfLocations) {
  linemap_add_ordinary_map(&table_, LC_ENTER, 0, "a.c", 1);
  location_t line1 = linemap_start_line(&table_, 1, 80);
  EXPECT_EQ(line1, 2u);
  EXPECT_EQ(linemap_location_for_column(&table_, 5), 7u);
  location_t line2 = linemap_start_line(&table_, 2, 80);
  EXPECT_EQ(line2, line1 + 128);
  EXPECT_EQ(table_.ordinary.used, 1u);
  expanded_location x = expand(linemap_location_for_column(&table_, 9));
  EXPECT_STREQ(x.file, "a.c");
  EXPECT_EQ(x.line, 2);
  EXPECT_EQ(x.column, 9);
}

TEST_F(LineTable, LongJumpNeedsANewLayout) {
  linemap_add_ordinary_map(&table_, LC_ENTER, 0, "a.c", 1);
  linemap_start_line(&table_, 1, 80);
  // The map still holds only its first line: it is reused for the jump.
  location_t far = linemap_start_line(&table_, 300, 80);
  EXPECT_EQ(table_.ordinary.used, 1u);
  EXPECT_EQ(far, 2u + (299u << 7));
  EXPECT_EQ(expand(far).line, 300);

  // A jump of 98 lines costs 686 bits of location space: still the same layout.
  linemap_start_line(&table_, 301, 80);
  EXPECT_EQ(linemap_start_line(&table_, 399, 80), 2u + (398u << 7));
  EXPECT_EQ(table_.ordinary.used, 1u);

  // A jump of 200 lines needs a new map of the same file.
  location_t highest = table_.highest_location;
  // This jump costs 200 * 7 = 1400 bits against 686 for the one before, so the two lie on either
  // side of the point where a new map becomes cheaper. The highest location has to be read before
  // this call, because the new map starts directly after it.
  location_t jumped = linemap_start_line(&table_, 599, 80);
  ASSERT_EQ(table_.ordinary.used, 2u);
  const ordinary_map* map = &table_.ordinary.maps[1];
  EXPECT_EQ(map->reason, LC_RENAME);
  EXPECT_STREQ(map->to_file, "a.c");
  EXPECT_EQ(map->to_line, 599u);
  EXPECT_EQ(map->start_location, highest + 1);
  EXPECT_EQ(jumped, highest + 1);
  // Going backwards also needs a new map.
  linemap_start_line(&table_, 10, 80);
  EXPECT_EQ(table_.ordinary.used, 3u);
  EXPECT_EQ(expand(table_.highest_line).line, 10);
}

// The first request arrives while the map holds nothing but its first line, so the map can be
// widened where it stands. Column 200 does not fit below the hint of 128, and the new plan has 8
// bits, giving 256 columns.
TEST_F(LineTable, ColumnAtOrBeyondTheHintReplansTheLine) {
  linemap_add_ordinary_map(&table_, LC_ENTER, 0, "a.c", 1);
  linemap_start_line(&table_, 1, 80);
  location_t loc = linemap_location_for_column(&table_, 200);
  EXPECT_EQ(table_.max_column_hint, 256u); // hint 250 gives 8 bits
  expanded_location x = expand(loc);
  EXPECT_EQ(x.line, 1);
  EXPECT_EQ(x.column, 200);
  // The column just handed out becomes the highest location, so whatever is allocated next starts
  // after it.
  EXPECT_EQ(table_.highest_location, loc);

  // On a later line the old map cannot be re-planned: a new map continues the file.
  linemap_start_line(&table_, 2, 80);
  location_t wide = linemap_location_for_column(&table_, 5000);
  EXPECT_EQ(table_.ordinary.used, 2u);
  x = expand(wide);
  EXPECT_STREQ(x.file, "a.c");
  EXPECT_EQ(x.line, 2);
  EXPECT_EQ(x.column, 5000);
}

TEST_F(LineTable, AboveTheColumnLimitLinesCarryNoColumn) {
  // Setting the counter by hand reaches the upper part of the region without starting millions of
  // lines.
  table_.highest_location = LINE_MAP_MAX_LOCATION_WITH_COLS + 0x100;
  linemap_add_ordinary_map(&table_, LC_ENTER, 0, "a.c", 1);
  location_t line = linemap_start_line(&table_, 1, 80);
  EXPECT_EQ(line, LINE_MAP_MAX_LOCATION_WITH_COLS + 0x101);
  EXPECT_EQ(table_.max_column_hint, 1u);
  // With no column bits a line is a single location. Any column asked for gives the line start,
  // the next line is one location further on, and expansion reports column 0.
  EXPECT_EQ(linemap_location_for_column(&table_, 7), line);
  EXPECT_EQ(linemap_start_line(&table_, 2, 80), line + 1);
  EXPECT_EQ(expand(line + 1).line, 2);
  EXPECT_EQ(expand(line + 1).column, 0);
}

TEST_F(LineTable, ExhaustedOrdinaryRegionKeepsLookupsCorrect) {
  linemap_add_ordinary_map(&table_, LC_ENTER, 0, "a.c", 1);
  location_t early = linemap_start_line(&table_, 1, 80);
  // This leaves room for just a few lines. The map added next starts at the limit minus 0xf, and
  // the loop below uses up what is left.
  table_.highest_location = ORDINARY_LOCATION_LIMIT - 0x10;
  linemap_add_ordinary_map(&table_, LC_RENAME, 0, "a.c", 50);
  location_t late = 0;
  uint32_t line = 50;
  // A line start of 0 means that no location was left. The loop ends with line naming the first
  // refused line, so late belongs to line - 1.
  for (location_t loc; (loc = linemap_start_line(&table_, line, 0)) != 0; line++)
    late = loc;
  EXPECT_EQ(expand(late).line, static_cast<int>(line - 1));
  EXPECT_LT(late, ORDINARY_LOCATION_LIMIT - 1);
  // Every further line start, column and map gives no location and keeps starts ascending.
  EXPECT_EQ(linemap_start_line(&table_, line + 1, 80), 0u);
  EXPECT_EQ(linemap_location_for_column(&table_, 3), 0u);
  // The includer location is copied out at once, because adding c.h below may move the row that
  // holds it.
  location_t b_from = linemap_add_ordinary_map(&table_, LC_ENTER, 0, "b.h", 1)->included_from;
  EXPECT_EQ(linemap_start_line(&table_, 1, 80), 0u);
  // c.h starts where b.h does: its includer is the last map with an earlier start.
  const ordinary_map* c = linemap_add_ordinary_map(&table_, LC_ENTER, 0, "c.h", 1);
  EXPECT_EQ(c->start_location, table_.ordinary.maps[2].start_location);
  EXPECT_EQ(c->included_from, b_from);
  linemap_add_ordinary_map(&table_, LC_LEAVE, 0, nullptr, 0);
  EXPECT_EQ(linemap_start_line(&table_, 60, 80), 0u);
  // Lookups search the rows by binary search, so the starts may repeat but must never go down,
  // even when maps are added to a full region.
  for (size_t i = 1; i < table_.ordinary.used; i++)
    EXPECT_LE(table_.ordinary.maps[i - 1].start_location, table_.ordinary.maps[i].start_location);
  // The locations from before the region filled up still expand correctly, although several maps
  // without any location of their own now follow them.
  EXPECT_EQ(expand(early).line, 1);
  EXPECT_STREQ(expand(late).file, "a.c");
  EXPECT_EQ(expand(late).line, static_cast<int>(line - 1));
}

TEST_F(LineTable, IncludesRecordWhereTheyWereEntered) {
  linemap_add_ordinary_map(&table_, LC_ENTER, 0, "a.c", 1);
  linemap_start_line(&table_, 1, 80);
  location_t include_line = linemap_start_line(&table_, 2, 80);
  linemap_location_for_column(&table_, 10);
  // Tracing is switched on after a.c was entered, so the captured text holds b.h alone. Its single
  // dot stands for one level of inclusion below the main file.
  table_.trace_includes = true;
  testing::internal::CaptureStderr();
  const ordinary_map* header = linemap_add_ordinary_map(&table_, LC_ENTER, 1, "b.h", 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), ". b.h\n");
  EXPECT_EQ(header->included_from, include_line);
  EXPECT_EQ(table_.depth, 2u);
  linemap_start_line(&table_, 1, 80);
  EXPECT_EQ(linemap_including_map(&table_, linemap_last_ordinary_map(&table_)),
            &table_.ordinary.maps[0]);

  const ordinary_map* back = linemap_add_ordinary_map(&table_, LC_LEAVE, 0, nullptr, 0);
  EXPECT_STREQ(back->to_file, "a.c");
  EXPECT_EQ(back->sysp, 0);
  EXPECT_EQ(back->to_line, 2u);
  EXPECT_EQ(back->included_from, 0u);
  EXPECT_EQ(table_.depth, 1u);

  size_t used = table_.ordinary.used;
  // Leaving the outermost file has no includer to go back to. It returns null and adds no row, but
  // the depth still drops to 0.
  EXPECT_EQ(linemap_add_ordinary_map(&table_, LC_LEAVE, 0, nullptr, 0), nullptr);
  EXPECT_EQ(table_.ordinary.used, used);
  EXPECT_EQ(table_.depth, 0u);
}

TEST_F(LineTable, EmptyFileNameBecomesStdinExceptVerbatim) {
  struct Case {
    lc_reason reason;
    const char* expected;
  } cases[] = {{LC_ENTER, "<stdin>"}, {LC_RENAME, "<stdin>"}, {LC_RENAME_VERBATIM, ""}};
  for (const Case& c : cases) {
    // Only the first pass finds the table empty. It opens a.c there, so that each case adds its
    // map to a table that already has one.
    if (!table_.ordinary.used)
      linemap_add_ordinary_map(&table_, LC_ENTER, 0, "a.c", 1);
    EXPECT_STREQ(linemap_add_ordinary_map(&table_, c.reason, 0, "", 1)->to_file, c.expected);
  }
}

TEST_F(LineTable, RoundingCallbackSetsTheCapacity) {
  // The callback rounds a byte count up to a multiple of 3000. A lambda without captures converts
  // to the plain function pointer that the table stores.
  table_.round_alloc_size = [](size_t size) { return (size + 2999) / 3000 * 3000; };
  linemap_add_ordinary_map(&table_, LC_ENTER, 0, "a.c", 1);
  // The first request is for 256 rows. The callback's slack counts as capacity too, so the table
  // divides the rounded byte count by the row size.
  size_t bytes = (256 * sizeof(ordinary_map) + 2999) / 3000 * 3000;
  EXPECT_EQ(table_.ordinary.allocated, bytes / sizeof(ordinary_map));
  // One map plus 300 more gives 301, above the 256 rows asked for at first. Whether the slack
  // holds them or the array has to grow, the capacity must cover the rows in use.
  for (int i = 0; i < 300; i++)
    linemap_add_ordinary_map(&table_, LC_RENAME, 0, "a.c", 1);
  EXPECT_EQ(table_.ordinary.used, 301u);
  EXPECT_GE(table_.ordinary.allocated, 301u);
}

// Lookups against the locations each line and column were handed out as, in random order
// so that the cache and both binary searches are exercised.
TEST_F(LineTable, RandomLookupsFindTheRightPosition) {
  // What a location was asked for, kept apart from the table. Column 0 stands for the start of a
  // line.
  struct Expected {
    location_t loc;
    std::string file;
    int line;
    int column;
  };
  std::vector<Expected> handed_out;
  std::vector<std::string> names;
  for (int f = 0; f < 200; f++)
    names.push_back("file" + std::to_string(f) + ".c");
  // The fixed seed makes a failure repeatable. The run collects 200 files * 20 lines * 4 locations
  // = 16000 expectations.
  std::mt19937 rng(12345);
  table_.default_range_bits = 5;
  for (int f = 0; f < 200; f++) {
    // The files after the first are entered as renames, so the include depth stays at 1 however
    // many there are.
    linemap_add_ordinary_map(&table_, f ? LC_RENAME : LC_ENTER, 0, names[f].c_str(), 1);
    uint32_t line = 1;
    for (int l = 0; l < 20; l++) {
      // About one step in three moves 0 to 399 lines and the others move one line. This mixes
      // repeated lines, lines that stay in their map and jumps that need a new one.
      line += rng() % 3 == 0 ? rng() % 400 : 1;
      uint32_t hints[] = {0, 40, 80, 200, 1000};
      location_t start = linemap_start_line(&table_, line, hints[rng() % 5]);
      handed_out.push_back({start, names[f], static_cast<int>(line), 0});
      for (int k = 0; k < 3; k++) {
        // Columns up to 300 exceed several of the hints, so a line may be planned again after some
        // of its locations were handed out. Those earlier locations must still expand to the same
        // place.
        uint32_t column = 1 + rng() % 300;
        handed_out.push_back({linemap_location_for_column(&table_, column), names[f],
                              static_cast<int>(line), static_cast<int>(column)});
      }
    }
  }
  std::shuffle(handed_out.begin(), handed_out.end(), rng);
  for (const Expected& e : handed_out) {
    expanded_location x = expand(e.loc);
    ASSERT_EQ(std::string(x.file), e.file) << e.loc;
    ASSERT_EQ(x.line, e.line) << e.loc;
    ASSERT_EQ(x.column, e.column) << e.loc;
  }
}

class MacroMaps : public LineTable {
protected:
  void SetUp() override {
    LineTable::SetUp();
    linemap_add_ordinary_map(&table_, LC_ENTER, 0, "a.c", 1);
    linemap_start_line(&table_, 1, 80);
    use_ = linemap_location_for_column(&table_, 1);
    arg_ = linemap_location_for_column(&table_, 5);
    linemap_start_line(&table_, 2, 80);
    def_ = linemap_location_for_column(&table_, 9);
  }
  macro_identifier_node outer_name_{reinterpret_cast<const unsigned char*>("OUTER")};
  macro_identifier_node inner_name_{reinterpret_cast<const unsigned char*>("INNER")};
  location_t use_ = 0, arg_ = 0, def_ = 0;
};

TEST_F(MacroMaps, AllocatedDownwardFromTheTop) {
  EXPECT_FALSE(linemap_tracks_macro_expansion(&table_));
  const macro_map* outer = linemap_enter_macro(&table_, &outer_name_, use_, 3);
  ASSERT_NE(outer, nullptr);
  // Three tokens take the three highest macro locations, TOP - 3 to TOP - 1. Within a map the
  // locations still rise, so token 2 is TOP - 1. The next map, with two tokens, goes directly
  // below and starts at TOP - 5.
  EXPECT_EQ(outer->start_location, MACRO_LOCATIONS_TOP - 3);
  EXPECT_EQ(linemap_add_macro_token(outer, 2, def_, def_), MACRO_LOCATIONS_TOP - 1);
  // The inner macro is expanded at the first token of the outer one, so its expansion point is
  // itself a macro location.
  const macro_map* inner = linemap_enter_macro(&table_, &inner_name_, outer->start_location, 2);
  // Entering the inner macro may have moved the rows, so the outer row is fetched again before it
  // is used below.
  outer = &table_.macro.maps[0];
  EXPECT_EQ(inner->start_location, MACRO_LOCATIONS_TOP - 5);
  EXPECT_EQ(linemap_lowest_macro_location(&table_), MACRO_LOCATIONS_TOP - 5);
  EXPECT_TRUE(linemap_tracks_macro_expansion(&table_));
  // An expansion without tokens needs no locations and gets no map, so callers must expect null
  // for a count of 0.
  EXPECT_EQ(linemap_enter_macro(&table_, &inner_name_, use_, 0), nullptr);

  // This covers both maps without a gap. The first two locations belong to inner and the last
  // three to outer, which also checks the boundary at TOP - 3.
  for (location_t loc = MACRO_LOCATIONS_TOP - 5; loc < MACRO_LOCATIONS_TOP; loc++) {
    line_map_ref map = linemap_find_map(&table_, loc);
    EXPECT_TRUE(is_macro_map(map));
    EXPECT_EQ(map.macro, loc < outer->start_location ? inner : outer) << loc;
    EXPECT_TRUE(linemap_is_macro_location(&table_, loc));
  }
  EXPECT_FALSE(linemap_is_macro_location(&table_, def_));
  EXPECT_STREQ(macro_map_macro_name(inner), "INNER");
}

// Expansions of one object-like definition share the first one's block: each map answers
// as the model does, at its own locations and expansion point, and the table frees the
// block once (with many rows, so that the model's row moves while the block stays).
TEST_F(MacroMaps, ASharingMapReadsItsModelsBlock) {
  const macro_map* model = linemap_enter_macro(&table_, &outer_name_, use_, 2);
  linemap_add_macro_token(model, 0, def_, def_);
  linemap_add_macro_token(model, 1, def_ + 1, def_ + 1);
  // The block pointer is saved because the model's row may move during the 1000 additions, while
  // the block keeps its address.
  const location_t* block = model->macro_locations;
  std::vector<location_t> starts;
  for (int i = 0; i < 1000; ++i)
    starts.push_back(
        linemap_enter_macro_sharing(&table_, &outer_name_, arg_, block)->start_location);
  EXPECT_EQ(table_.macro.maps[0].macro_locations, block);
  for (location_t start : starts) {
    // Looking up start + 1 enters the map at its second token, so the search has to find the map
    // from a location that is not its start.
    const macro_map* m = linemap_find_map(&table_, start + 1).macro;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->macro_locations, block);
    EXPECT_EQ(macro_map_token_count(m), 2u);
    EXPECT_STREQ(macro_map_macro_name(m), "OUTER");
    // The model was expanded at use_ and the sharing maps at arg_. Getting arg_ back shows that
    // the expansion point belongs to the map and not to the shared block.
    EXPECT_EQ(m->expansion, arg_);
    EXPECT_EQ(macro_map_spelling_location(m, 1), def_ + 1);
    EXPECT_EQ(macro_map_definition_location(m, 0), def_);
  }
}

// Blocks are carved one after another from the table's chunks: small maps around one
// larger than a chunk, and maps whose blocks grow past their room (made heap blocks), all
// keep their own tokens; the table frees them all (TearDown, under the sanitizers).
TEST_F(MacroMaps, BlocksOfEverySizeKeepTheirTokens) {
  const uint32_t sizes[] = {3, 300000, 5, 70000, 2, 1};
  std::vector<location_t> starts;
  for (int round = 0; round < 3; ++round)
    for (uint32_t n : sizes) {
      macro_map_room room;
      room.spelled_tokens = round == 1 ? 1 : n; // round 1: every block grows
      const macro_map* m = linemap_enter_macro(&table_, &outer_name_, use_, n, room);
      ASSERT_NE(m, nullptr);
      for (uint32_t t = 0; t < n; ++t)
        linemap_add_macro_token(m, t, def_ + t % 64, t % 3 ? arg_ : def_ + t % 64);
      starts.push_back(m->start_location);
    }
  size_t i = 0;
  for (int round = 0; round < 3; ++round)
    for (uint32_t n : sizes) {
      const macro_map* m = linemap_find_map(&table_, starts[i++]).macro;
      ASSERT_NE(m, nullptr);
      ASSERT_EQ(macro_map_token_count(m), n);
      // The step grows with t: 0 to 7 one by one, then 9, 11, 13, 15, 18. Small maps are checked
      // closely, and the largest, with 300000 tokens, needs few probes.
      for (uint32_t t = 0; t < n; t += 1 + t / 7) {
        ASSERT_EQ(macro_map_spelling_location(m, t), def_ + t % 64) << n << " " << t;
        ASSERT_EQ(macro_map_definition_location(m, t), t % 3 ? arg_ : def_ + t % 64);
      }
    }
}

// The blocks a client's reallocation callback made, so that a test sees what the table
// gives back to it.
std::set<void*> blocks_of_callback;
// Stands in for a client's allocator and keeps the set of blocks that are still live. Size 0 means
// free and is handled apart, since what realloc does with it depends on the platform. The old
// address is erased before realloc runs, because it may no longer be valid afterwards. For a null
// block there is nothing to erase.
void* tracking_realloc(void* block, size_t size) {
  blocks_of_callback.erase(block);
  if (size == 0) {
    free(block);
    return nullptr;
  }
  void* fresh = realloc(block, size);
  blocks_of_callback.insert(fresh);
  return fresh;
}

// Releasing the table frees all it owns in one call: maps of both kinds (rows grown past
// their first allocation, blocks carved, shared, grown into heap blocks, a macro body) and
// ad-hoc entries; what the client's callback made goes back to it (the rest is freed under
// the sanitizers' eyes).
TEST_F(MacroMaps, ReleasingTheTableFreesEverythingItOwns) {
  // The test uses a table of its own, because it has to inspect the fields after the release. The
  // fixture's table is released only in TearDown.
  line_table_record t;
  line_table_init(&t, BUILTINS_LOCATION);
  t.reallocator = tracking_realloc;
  for (uint32_t i = 0; i < 300; ++i)
    linemap_add_ordinary_map(&t, i % 2 ? LC_RENAME : LC_ENTER, 0, "a.c", i + 1);
  const location_t at = linemap_start_line(&t, 400, 80);
  for (uint32_t i = 0; i < 200; ++i)
    make_adhoc_location(&t, at, {at, at + 64}, nullptr, i + 1);
  macro_map_room room;
  // Room for one token against 40 given forces the block to outgrow its place.
  room.spelled_tokens = 1; // grows into a heap block
  const macro_map* grown = linemap_enter_macro(&t, &outer_name_, at, 40, room);
  for (uint32_t k = 0; k < 40; ++k)
    linemap_add_macro_token(grown, k, at, at);
  const macro_map* shared = linemap_enter_macro(&t, &outer_name_, at, 2);
  linemap_add_macro_token(shared, 0, at, at);
  linemap_add_macro_token(shared, 1, at, at);
  const location_t* model = shared->macro_locations;
  // With the two maps above and the one with a body below, this comes to 303 macro rows, which
  // takes that array past 128 as well.
  for (int i = 0; i < 300; ++i)
    ASSERT_NE(linemap_enter_macro_sharing(&t, &outer_name_, at, model), nullptr);
  macro_body* body = linemap_new_macro_body(&t, &inner_name_, 0, 2);
  // A body without uses has a single stretch of own tokens. It begins at 0 and ends at 2, the
  // number of tokens.
  body->stretch_start[0] = 0;
  body->stretch_start[1] = 2;
  body->locations[0] = body->locations[1] = at;
  ASSERT_NE(linemap_enter_macro_with_body(&t, &inner_name_, at, 2, {}, body), nullptr);
  EXPECT_GT(t.macro.allocated, 128u);
  EXPECT_GT(t.adhoc.allocated, 128u);
  EXPECT_EQ(blocks_of_callback.size(), 3u); // both map arrays and the ad-hoc entries

  line_table_release(&t);
  // The set is empty only if each of the three blocks came back through the callback with size 0.
  EXPECT_TRUE(blocks_of_callback.empty());
  // The pointers must be null and not merely freed, so that the released record no longer refers
  // to memory it gave up.
  EXPECT_EQ(t.ordinary.maps, nullptr);
  EXPECT_EQ(t.macro.maps, nullptr);
  EXPECT_EQ(t.macro.used, 0u);
  EXPECT_EQ(t.adhoc.entries, nullptr);
  EXPECT_EQ(t.adhoc.htab, nullptr);
  EXPECT_EQ(t.macro_blocks, nullptr);
}

// A map keeps the definition location of a token only where it differs from the spelling
// one, in runs: against a plain pair of arrays, tokens given in order (runs that grow),
// given again (a run split, shortened or dropped) and out of order, with a fixed seed.
TEST_F(MacroMaps, DefinitionLocationsAnswerAsAPairOfArrays) {
  std::mt19937 random(20261228);
  const location_t places[] = {arg_, def_, use_, def_ + 32};
  for (int round = 0; round < 200; ++round) {
    uint32_t n = 1 + random() % 24;
    const macro_map* m = linemap_enter_macro(&table_, &outer_name_, use_, n);
    ASSERT_NE(m, nullptr);
    // These arrays are the reference: one spelling and one definition location for each token,
    // with no runs and nothing shared.
    std::vector<location_t> xs(n, 0), ys(n, 0);
    // Records a token in the reference arrays and in the map together. About one time in three the
    // two locations are made equal. Otherwise the definition is one of only two places, so
    // neighbours often agree and their runs can join. Giving a token again must return the same
    // location as before.
    auto give = [&](uint32_t t) {
      location_t x = places[random() % 4];
      location_t y = random() % 3 == 0 ? x : places[random() % 2];
      xs[t] = x;
      ys[t] = y;
      EXPECT_EQ(linemap_add_macro_token(m, t, x, y), m->start_location + t);
    };
    // The first pass goes in order, which lets runs grow at their end. The eight random tokens
    // after it overwrite earlier ones, which splits, shortens or removes runs.
    for (uint32_t t = 0; t < n; ++t)
      give(t);
    for (int k = 0; k < 8; ++k)
      give(static_cast<uint32_t>(random() % n));
    for (uint32_t t = 0; t < n; ++t) {
      ASSERT_EQ(macro_map_spelling_location(m, t), xs[t]) << "round " << round << " token " << t;
      ASSERT_EQ(macro_map_definition_location(m, t), ys[t]) << "round " << round << " token " << t;
      location_t token = m->start_location + t;
      EXPECT_EQ(linemap_resolve_location(&table_, token, definition_point), ys[t]);
      // A token counts as coming from the definition exactly when its spelling and definition
      // locations are equal.
      EXPECT_EQ(macro_location_from_definition(&table_, token), xs[t] == ys[t]);
    }
  }
}

// A parameter used again may be given as a copy of its first use, and tokens at locations
// that follow one another as a sequence (copies of uses holding sequences too): the map
// answers for every token as if each had been given one by one, whether it was made with
// room for all its copies and slots, with too little (it grows), or with none. So does a map
// that reads the body's own tokens from the definition's macro_body and is given only the
// uses' tokens. Tokens past the last one given read 0.
TEST_F(MacroMaps, SlotlessRunsAnswerAsTokensGivenOneByOne) {
  std::mt19937 random(20261229);
  const location_t places[] = {arg_, def_, use_, def_ + 32, arg_ + 64};
  for (int round = 0; round < 300; ++round) {
    // A body of plain tokens and parameter uses; each use gives a slice of one argument.
    std::vector<std::vector<location_t>> arguments(1 + random() % 3);
    for (auto& a : arguments) {
      a.resize(random() % 8);
      // Stretches at locations that follow one another, as an earlier expansion gives them.
      for (size_t k = 0; k < a.size(); ++k)
        a[k] = k > 0 && random() % 3 ? a[k - 1] + 1 : places[random() % 5] + random() % 16;
    }
    struct piece {
      int argument; // -1: a token of the body
      location_t at;
    };
    std::vector<piece> body(1 + random() % 10);
    // The five counts are all tokens, parameter uses, uses that repeat an argument, tokens in
    // those repeats, and the body's own tokens. For a body x P P with P of 3 tokens they are n =
    // 7, uses = 2, copies = 1, copied = 3 and own = 1.
    uint32_t n = 0, uses = 0, copies = 0, copied = 0, own = 0;
    std::vector<bool> used(arguments.size(), false);
    for (piece& p : body) {
      p.argument = random() % 2 ? -1 : static_cast<int>(random() % arguments.size());
      p.at = def_ + random() % 32;
      if (p.argument < 0) {
        ++n;
        ++own;
        continue;
      }
      ++uses;
      n += static_cast<uint32_t>(arguments[p.argument].size());
      // A repeated use of an empty argument is not counted as a copy, because it gives no tokens.
      if (used[p.argument] && !arguments[p.argument].empty()) {
        ++copies;
        copied += static_cast<uint32_t>(arguments[p.argument].size());
      }
      used[p.argument] = true;
    }
    // Up to two tokens are reserved in the map but never given, to check what such tokens read as.
    uint32_t spare = random() % 3;
    n += spare;
    if (n == 0)
      continue;
    macro_map_room room, room_of_uses;
    switch (random() % 3) {
    case 0:
      // The exact room. In the example x P P with one spare token, n is 8 and the last value is 8
      // - 3 - 1 = 4: one own token and the three of the first use. The map that reads the body
      // needs no place for own tokens, so its last value is 3.
      room = {uses, copies, n - copied - spare};
      room_of_uses = {0, copies, n - copied - spare - own};
      break;
    case 1:
      // Halving the counts makes the maps run short while tokens are given, so that they have to
      // grow halfway through.
      room = {uses / 2, copies / 2, (n - copied) / 2};
      room_of_uses = {0, copies / 2, (n - copied - own) / 2};
      break;
    default:
      break;
    }
    // The own tokens lie in one array, cut into stretches by the uses. For x P y z Q the stretch
    // starts are 0, 1, 3 and a closing 3: x before P, then y and z, and nothing after Q. There is
    // one stretch more than there are uses, and one more entry to close the last.
    macro_body* shared_body = linemap_new_macro_body(&table_, &inner_name_, uses, own);
    uint32_t u = 0, k = 0;
    shared_body->stretch_start[0] = 0;
    for (const piece& p : body) {
      if (p.argument < 0) {
        shared_body->locations[k++] = p.at;
      } else {
        shared_body->use_locations[u] = p.at;
        shared_body->stretch_start[++u] = k;
      }
    }
    shared_body->stretch_start[uses + 1] = k;
    // The rows may move as maps are added: the three are taken once all are made.
    ASSERT_NE(linemap_enter_macro(&table_, &outer_name_, use_, n), nullptr);
    ASSERT_NE(linemap_enter_macro(&table_, &inner_name_, use_, n, room), nullptr);
    ASSERT_NE(
        linemap_enter_macro_with_body(&table_, &inner_name_, use_, n, room_of_uses, shared_body),
        nullptr);
    // The last three rows hold the same expansion, built in three ways: one token at a time, with
    // copies and sequences, and on top of the shared body.
    const macro_map* plain = &table_.macro.maps[table_.macro.used - 3];
    const macro_map* shared = plain + 1;
    const macro_map* reading = plain + 2;
    // The uses' tokens, given to a map with slotless runs.
    auto give_use = [&](const macro_map* m, uint32_t t, const std::vector<location_t>& a,
                        int64_t first_use, location_t at) {
      // A later use refers to the token index at which its first use began, so the map need not
      // store those spellings again. An empty argument falls through to the loop, which then gives
      // nothing.
      if (first_use >= 0 && !a.empty()) {
        EXPECT_EQ(linemap_add_macro_token_copies(m, t, static_cast<uint32_t>(a.size()),
                                                 static_cast<uint32_t>(first_use), at),
                  m->start_location + t);
        return;
      }
      for (uint32_t k = 0; k < a.size();) {
        uint32_t length = 1;
        // Extends the stretch while each location is one above the last. For 10, 11, 12, 40 it
        // finds a length of 3 and then a single token.
        while (k + length < a.size() && a[k + length] == a[k + length - 1] + 1)
          ++length;
        // About one time in four a real sequence is still opened with a single token, so that both
        // calls meet within one argument.
        if (length < 2 || random() % 4 == 0) {
          EXPECT_EQ(linemap_add_macro_token(m, t + k, a[k], at), m->start_location + t + k);
          ++k;
          continue;
        }
        EXPECT_EQ(linemap_add_macro_token_sequence(m, t + k, length, a[k], at),
                  m->start_location + t + k);
        k += length;
      }
    };
    std::vector<int64_t> first_use(arguments.size(), -1);
    uint32_t t = 0;
    u = 0;
    for (const piece& p : body) {
      // The body's own tokens go only to the first two maps, since the third reads them from the
      // macro_body. The index t still moves on, because the tokens take up places in all three.
      if (p.argument < 0) {
        linemap_add_macro_token(plain, t, p.at, p.at);
        linemap_add_macro_token(shared, t, p.at, p.at);
        ++t;
        continue;
      }
      const std::vector<location_t>& a = arguments[p.argument];
      for (uint32_t k = 0; k < a.size(); ++k)
        linemap_add_macro_token(plain, t + k, a[k], p.at);
      give_use(shared, t, a, first_use[p.argument], p.at);
      give_use(reading, t, a, first_use[p.argument], p.at);
      if (first_use[p.argument] < 0)
        first_use[p.argument] = t;
      t += static_cast<uint32_t>(a.size());
      // The shared body holds no argument lengths, so the reading map has to be told where each
      // use ends, including uses that gave no tokens. The calls go in the order of the uses.
      linemap_end_macro_use(reading, u++, t);
    }
    for (const macro_map* m : {shared, reading}) {
      for (uint32_t k = 0; k < n; ++k) {
        ASSERT_EQ(macro_map_spelling_location(m, k), macro_map_spelling_location(plain, k))
            << "round " << round << " token " << k;
        ASSERT_EQ(macro_map_definition_location(m, k), macro_map_definition_location(plain, k))
            << "round " << round << " token " << k;
        // Tokens from t on are the spare ones. They must read 0 and are left out of the resolution
        // checks.
        if (k >= t) {
          EXPECT_EQ(macro_map_spelling_location(m, k), 0u);
          continue;
        }
        // The same token index is taken in both maps. The locations differ, but each kind of point
        // has to resolve to the same place.
        location_t a = plain->start_location + k, b = m->start_location + k;
        for (location_resolution kind : {spelling_point, definition_point, expansion_point})
          EXPECT_EQ(linemap_resolve_location(&table_, b, kind, nullptr),
                    linemap_resolve_location(&table_, a, kind, nullptr));
        EXPECT_EQ(macro_location_from_definition(&table_, b),
                  macro_location_from_definition(&table_, a));
      }
    }
  }
}

TEST_F(MacroMaps, ResolutionFollowsEachKindOfPoint) {
  // Token 0 stands for an argument, spelled at arg_ and put in place at def_. Token 1 is the
  // macro's own text, so both of its locations are def_.
  const macro_map* m = linemap_enter_macro(&table_, &outer_name_, use_, 2);
  location_t arg_token = linemap_add_macro_token(m, 0, arg_, def_);
  location_t def_token = linemap_add_macro_token(m, 1, def_, def_);
  EXPECT_EQ(linemap_resolve_location(&table_, arg_token, expansion_point), use_);
  EXPECT_EQ(linemap_resolve_location(&table_, arg_token, spelling_point), arg_);
  EXPECT_EQ(linemap_resolve_location(&table_, arg_token, definition_point), def_);
  EXPECT_FALSE(macro_location_from_definition(&table_, arg_token));
  EXPECT_TRUE(macro_location_from_definition(&table_, def_token));

  // Tokens of one expansion order by token index; ordinary ones by value.
  EXPECT_EQ(linemap_compare_locations(&table_, arg_token, def_token), 1);
  EXPECT_EQ(linemap_compare_locations(&table_, def_token, arg_token), -1);
  EXPECT_EQ(linemap_compare_locations(&table_, use_, def_), static_cast<int32_t>(def_ - use_));
  // These two locations lie so far apart that the result stays at the end of the int32_t range and
  // does not wrap round to the wrong sign.
  EXPECT_EQ(linemap_compare_locations(&table_, 2, ORDINARY_LOCATION_LIMIT - 2), INT32_MAX);
  EXPECT_EQ(linemap_compare_locations(&table_, ORDINARY_LOCATION_LIMIT - 2, 2), INT32_MIN);
}

// The file and line of where a location was expanded: the location itself when it is
// ordinary, the outermost expansion for macro tokens (however deeply nested), the locus for
// ad-hoc locations; nothing for locations 0 and 1, ad-hoc or not.
TEST_F(MacroMaps, ExpansionPointFileAndLine) {
  linemap_add_ordinary_map(&table_, LC_ENTER, 0, "b.h", 1);
  linemap_start_line(&table_, 3, 80);
  const location_t in_header = linemap_location_for_column(&table_, 4);
  const macro_map* outer = linemap_enter_macro(&table_, &outer_name_, use_, 1);
  const location_t outer_token = linemap_add_macro_token(outer, 0, in_header, in_header);
  // The inner macro is expanded at a token of the outer one, so finding its file takes two steps:
  // inner_token to outer_token, then to use_ in a.c.
  const macro_map* inner = linemap_enter_macro(&table_, &inner_name_, outer_token, 1);
  const location_t inner_token = linemap_add_macro_token(inner, 0, in_header, in_header);
  const location_t adhoc_token =
      make_adhoc_location(&table_, inner_token, {inner_token, inner_token}, nullptr, 0);
  const location_t adhoc_def = make_adhoc_location(&table_, def_, {arg_, def_}, nullptr, 0);
  // The range lies in a.c but the locus is reserved, so neither a file nor a line may be reported.
  const location_t adhoc_builtin =
      make_adhoc_location(&table_, BUILTINS_LOCATION, {use_, def_}, nullptr, 0);
  struct {
    location_t loc;
    const char* file;
    uint32_t line;
  } cases[] = {
      {UNKNOWN_LOCATION, nullptr, 0}, {BUILTINS_LOCATION, nullptr, 0},
      {adhoc_builtin, nullptr, 0},    {def_, "a.c", 2},
      {in_header, "b.h", 3},          {outer_token, "a.c", 1},
      {inner_token, "a.c", 1},        {adhoc_token, "a.c", 1},
      {adhoc_def, "a.c", 2},
  };
  for (const auto& c : cases) {
    // EXPECT_STREQ accepts two null pointers as equal, so the reserved locations can share the
    // table with the real files.
    EXPECT_STREQ(linemap_expansion_point_file(&table_, c.loc), c.file) << c.loc;
    EXPECT_EQ(linemap_expansion_point_line(&table_, c.loc), c.line) << c.loc;
  }
  // The spelling of the nested token is in the header all the same.
  EXPECT_EQ(linemap_resolve_location(&table_, inner_token, spelling_point), in_header);
}

TEST_F(MacroMaps, SpellingPointKeepsTheStoredAdhocBit) {
  const macro_map* m = linemap_enter_macro(&table_, &outer_name_, use_, 1);
  // The spelling given to the macro token is itself an ad-hoc location. The spelling point has to
  // return it with its range still attached and not reduced to arg_, while the map reported is the
  // one that holds arg_.
  location_t ranged = make_adhoc_location(&table_, arg_, {use_, arg_}, nullptr, 0);
  ASSERT_TRUE(is_adhoc_location(ranged));
  location_t token = linemap_add_macro_token(m, 0, ranged, def_);
  const ordinary_map* map = nullptr;
  EXPECT_EQ(linemap_spelling_point(&table_, token, &map), ranged);
  EXPECT_EQ(map, &table_.ordinary.maps[0]);
}

TEST_F(MacroMaps, SystemHeaderOfABuiltinTokenIsItsExpansionPoint) {
  linemap_add_ordinary_map(&table_, LC_ENTER, 1, "sys.h", 1);
  location_t sys = linemap_start_line(&table_, 1, 80);
  const macro_map* in_user = linemap_enter_macro(&table_, &outer_name_, use_, 1);
  // A token spelled at the built-in location lies in no file, so its spelling cannot tell whether
  // it is in a system header. The answer comes from where the macro was expanded: use_ in a.c
  // gives 0, and the expansion inside sys.h gives a nonzero value.
  location_t builtin_token = linemap_add_macro_token(in_user, 0, BUILTINS_LOCATION, def_);
  const macro_map* in_sys = linemap_enter_macro(&table_, &inner_name_, sys, 1);
  location_t sys_builtin = linemap_add_macro_token(in_sys, 0, BUILTINS_LOCATION, sys);
  EXPECT_EQ(location_in_system_header(&table_, builtin_token), 0);
  EXPECT_NE(location_in_system_header(&table_, sys_builtin), 0);
  EXPECT_NE(location_in_system_header(&table_, sys), 0);
  EXPECT_EQ(location_in_system_header(&table_, BUILTINS_LOCATION), 0);
}

TEST_F(MacroMaps, UnwindingSkipsSystemHeaderSpellings) {
  linemap_add_ordinary_map(&table_, LC_ENTER, 1, "sys.h", 1);
  location_t sys = linemap_start_line(&table_, 1, 80);
  const macro_map* m = linemap_enter_macro(&table_, &outer_name_, use_, 2);
  location_t sys_token = linemap_add_macro_token(m, 0, sys, sys);
  // Both tokens are defined in sys.h, but this one is spelled at arg_ in a.c. The spelling
  // decides, so this token stays as it is, while the other unwinds to use_.
  location_t user_token = linemap_add_macro_token(m, 1, arg_, sys);
  EXPECT_EQ(linemap_unwind_to_user_spelling(&table_, user_token), user_token);
  EXPECT_EQ(linemap_unwind_to_user_spelling(&table_, sys_token), use_);
  // Caret expansion follows the same rule, so sys_token is shown at column 1, where use_ lies, and
  // user_token at column 5, where arg_ lies.
  expanded_location x = expand_location_1(&table_, sys_token, aspect_caret);
  EXPECT_STREQ(x.file, "a.c");
  EXPECT_EQ(x.column, 1);
  x = expand_location_1(&table_, user_token, aspect_caret);
  EXPECT_EQ(x.column, 5);
  // This call takes no table and works on the global line_table, which is why the fixture has to
  // install its own.
  EXPECT_EQ(location_expansion_point_if_in_system_header(sys_token), use_);
  EXPECT_EQ(location_expansion_point_if_in_system_header(user_token), user_token);
}

TEST_F(MacroMaps, ExhaustedMacroRegionRefusesMaps) {
  ASSERT_NE(linemap_enter_macro(&table_, &outer_name_, use_, 1000), nullptr);
  // Pretend the region is nearly used up.
  table_.macro.maps[0].start_location = ORDINARY_LOCATION_LIMIT + 10;
  // Ten tokens fit exactly: the limit + 10 - 10 is the limit itself, the lowest start a macro map
  // may have. One more token would reach into the ordinary region, so the next request gives null.
  EXPECT_NE(linemap_enter_macro(&table_, &outer_name_, use_, 10), nullptr);
  EXPECT_EQ(linemap_enter_macro(&table_, &outer_name_, use_, 1), nullptr);
}

TEST_F(LineTable, PlusColumnsCrossesOnlyIntoRenamesOfTheSameFile) {
  linemap_add_ordinary_map(&table_, LC_ENTER, 0, "a.c", 1);
  linemap_start_line(&table_, 1, 80);
  location_t col3 = linemap_location_for_column(&table_, 3);
  EXPECT_EQ(expand(linemap_location_plus_columns(&table_, col3, 4)).column, 7);
  EXPECT_EQ(linemap_location_plus_columns(&table_, col3, 0), col3);
  EXPECT_EQ(linemap_location_plus_columns(&table_, BUILTINS_LOCATION, 3), BUILTINS_LOCATION);
  // Beyond the columns the layout can encode the location stays put.
  EXPECT_EQ(linemap_location_plus_columns(&table_, col3, 200), col3);

  // Moving across into a map of another file is refused.
  location_t last = linemap_location_for_column(&table_, 120);
  linemap_add_ordinary_map(&table_, LC_ENTER, 0, "b.h", 1);
  linemap_start_line(&table_, 1, 80);
  EXPECT_EQ(linemap_location_plus_columns(&table_, last, 20), last);

  // Same file continued by a rename whose starting line does not exceed the line.
  line_table_record t;
  line_table_init(&t, BUILTINS_LOCATION);
  linemap_add_ordinary_map(&t, LC_ENTER, 0, "a.c", 1);
  linemap_start_line(&t, 1, 80);
  // Column 126 is location 128, and the rename that follows starts at 129. Adding 1 thus reaches
  // the first location of the new map, and the result has to be encoded there as column 127.
  location_t near_end = linemap_location_for_column(&t, 126);
  linemap_add_ordinary_map(&t, LC_RENAME, 0, "a.c", 1);
  linemap_start_line(&t, 1, 80);
  location_t moved = linemap_location_plus_columns(&t, near_end, 1);
  EXPECT_NE(moved, near_end);
  EXPECT_EQ(linemap_expand_location(&t, linemap_find_ordinary_map(&t, moved), moved).column, 127);
  line_table_release(&t);
}

TEST_F(LineTable, ExpansionOfReservedAndAdhocLocations) {
  expanded_location zero = location_expand(0);
  EXPECT_EQ(zero.file, nullptr);
  EXPECT_EQ(zero.line, 0);
  expanded_location builtin = expand_location_in_table(BUILTINS_LOCATION, aspect_caret);
  EXPECT_STREQ(builtin.file, "<built-in>");
  EXPECT_EQ(builtin.line, 0);
  EXPECT_STREQ(location_expand(BUILTINS_LOCATION).file, "<built-in>");
  EXPECT_EQ(expand_location_in_table(0, aspect_caret).file, nullptr);

  linemap_add_ordinary_map(&table_, LC_ENTER, 0, "a.c", 1);
  linemap_start_line(&table_, 4, 80);
  location_t start = linemap_location_for_column(&table_, 2);
  location_t caret = linemap_location_for_column(&table_, 6);
  location_t finish = linemap_location_for_column(&table_, 9);
  int data = 0;
  // The caret, the two ends of the range and the data pointer are packed into one location. Each
  // aspect picks out its own column, 6, 2 or 9, and the data pointer comes back with the
  // expansion.
  location_t loc = make_adhoc_location(&table_, caret, {start, finish}, &data, 0);
  expanded_location x = expand_location_in_table(loc, aspect_caret);
  EXPECT_EQ(x.column, 6);
  EXPECT_EQ(x.data, &data);
  EXPECT_EQ(expand_location_in_table(loc, aspect_start).column, 2);
  EXPECT_EQ(expand_location_in_table(loc, aspect_finish).column, 9);
  EXPECT_EQ(location_expand(loc).data, &data);
  EXPECT_TRUE(location_from_builtin_token(BUILTINS_LOCATION));
  EXPECT_FALSE(location_from_builtin_token(caret));

  expanded_location a = location_expand(caret);
  expanded_location b = a;
  // The copy has the same text at another address, so equality has to compare file names by
  // content and not by pointer.
  std::string copy = a.file;
  b.file = copy.c_str();
  EXPECT_TRUE(expanded_location_equal(a, b));
  b.column++;
  EXPECT_FALSE(expanded_location_equal(a, b));
}

TEST_F(LineTable, ModulesAndFileHighestLocation) {
  linemap_add_ordinary_map(&table_, LC_ENTER, 0, "a.c", 1);
  location_t from = linemap_start_line(&table_, 3, 80);
  // The module gets a map and locations of its own, taken from the same ordinary region. The check
  // on from shows that a location just before them does not count as part of the module.
  location_t module = linemap_enter_module(&table_, from, "mod");
  EXPECT_TRUE(linemap_location_in_module(&table_, module));
  EXPECT_FALSE(linemap_location_in_module(&table_, from));
  location_t resumed = linemap_resume_after_module(&table_, 1);
  const ordinary_map* back = linemap_last_ordinary_map(&table_);
  EXPECT_EQ(back->start_location, resumed);
  EXPECT_EQ(back->reason, LC_RENAME_VERBATIM);
  EXPECT_STREQ(back->to_file, "a.c");
  EXPECT_EQ(back->to_line, 3u);

  location_t highest = 0;
  EXPECT_TRUE(linemap_file_highest_location(&table_, "mod", &highest));
  // The module's locations end directly before the map that resumes a.c. For a.c it is the later
  // of its two maps that counts, so the answer there is the highest location of the table.
  EXPECT_EQ(highest, resumed - 1);
  EXPECT_TRUE(linemap_file_highest_location(&table_, "a.c", &highest));
  EXPECT_EQ(highest, table_.highest_location);
  EXPECT_FALSE(linemap_file_highest_location(&table_, "none.c", &highest));
}

TEST_F(LineTable, CheckFilesExitedNamesTheIncludeChain) {
  linemap_add_ordinary_map(&table_, LC_ENTER, 0, "a.c", 1);
  linemap_start_line(&table_, 1, 80);
  linemap_add_ordinary_map(&table_, LC_ENTER, 0, "b.h", 1);
  testing::internal::CaptureStderr();
  linemap_check_files_exited(&table_);
  // The files are named from the innermost outwards, one line for each map that was never left.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "line-map: file \"b.h\" entered but not left\n"
            "line-map: file \"a.c\" entered but not left\n");
}

} // namespace

namespace {

// Macro maps tile the region downward; random lookups move the cache across it in both
// directions.
TEST_F(MacroMaps, RandomLookupsFindTheRightMacroMap) {
  std::mt19937 rng(99);
  // Each location is paired with a row index and not a pointer, since the rows may move while 500
  // maps are added. The fixture enters no macro, so the map entered in step i is row i.
  std::vector<std::pair<location_t, size_t>> expected;
  for (size_t i = 0; i < 500; i++) {
    uint32_t tokens = 1 + rng() % 20;
    const macro_map* m = linemap_enter_macro(&table_, &outer_name_, use_, tokens);
    for (uint32_t t = 0; t < tokens; t++)
      expected.push_back({m->start_location + t, i});
  }
  std::shuffle(expected.begin(), expected.end(), rng);
  for (const auto& [loc, index] : expected)
    ASSERT_EQ(linemap_find_macro_map_index(&table_, loc), index) << loc;
}

} // namespace
