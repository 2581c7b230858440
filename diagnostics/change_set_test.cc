// Unit tests of the fix-it change set: edits on copied lines and the unified diff.
#include "diagnostics/change_set.h"
#include "libpp/input/file_cache.h"
#include "libpp/line-map/line_map.h"
#include "libpp/line-map/ranged_location.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

using namespace diagnostics;

namespace {

// A line table over one or more buffered files, with a location per (line, column).
class ChangeSet : public ::testing::Test {
protected:
  // The global line_table has to point at this fixture's table, because code that expands a
  // location_t looks it up there and not through the change set.
  void SetUp() override {
    file_cache_init(&cache_);
    line_table_init(&table_, BUILTINS_LOCATION);
    line_table = &table_;
  }
  void TearDown() override {
    line_table_release(&table_);
    line_table = nullptr;
    file_cache_release(&cache_);
  }
  // Buffers content as file and maps its lines 1..lines (columns up to 40).
  void add_file(const char* file, const std::string& content, int lines) {
    // The text is registered with the cache under its name, so lines are read from memory and no
    // file f.c needs to exist on disk.
    add_buffered_content(&cache_, file, content.data(), content.size());
    linemap_add_ordinary_map(&table_, LC_ENTER, 0, file, 1);
    for (int line = 1; line <= lines; ++line) {
      linemap_start_line(&table_, line, 80);
      // Column 0 gets a location as well, which gives the bad-hint cases a start column below the
      // first valid one.
      for (uint32_t c = 0; c < 41; ++c)
        locs_[file][line][c] = linemap_location_for_column(&table_, c);
    }
  }
  // The maps are read with operator[], so a line or column that add_file did not record gives a
  // zero location instead of a failure.
  location_t at(const char* file, int line, int column) { return locs_[file][line][column]; }
  // Applies one hint replacing [column, next) on line with text.
  bool apply(change_set& set, const char* file, int line, int column, int next_line, int next,
             const char* text) {
    fix_hint hint;
    fix_hint_init(&hint, at(file, line, column), at(file, next_line, next), text);
    bool ok = set.apply_fixit(&hint);
    // The hint's text is heap memory that the hint does not release itself, so it is freed once
    // the change set has finished with it.
    std::free(hint.text);
    return ok;
  }
  static std::string numbered_lines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
      text += "line" + std::to_string(i) + "\n";
    return text;
  }

  file_cache cache_{};
  line_table_record table_{};
  std::map<std::string, std::map<int, std::map<int, location_t>>> locs_;
};

TEST_F(ChangeSet, OneReplacementGivesOneHunkWithThreeLinesOfContext) {
  add_file("f.c", numbered_lines(20), 20);
  change_set set(&cache_);
  ASSERT_TRUE(apply(set, "f.c", 10, 1, 10, 5, "LINE"));
  auto diff = set.generate_diff(true);
  ASSERT_TRUE(diff);
  EXPECT_EQ(*diff, "--- f.c\n+++ f.c\n@@ -7,7 +7,7 @@\n line7\n line8\n line9\n-line10\n+LINE10\n"
                   " line11\n line12\n line13\n");
}

TEST_F(ChangeSet, InsertedLineBeforeFirstLine) {
  add_file("f.c", "a\nb\n", 2);
  change_set set(&cache_);
  ASSERT_TRUE(apply(set, "f.c", 1, 1, 1, 1, "int x;\n"));
  EXPECT_EQ(*set.generate_diff(false), "@@ -1,2 +1,3 @@\n+int x;\n a\n b\n");
  EXPECT_EQ(*set.get_content("f.c"), "int x;\na\nb\n");
}

TEST_F(ChangeSet, NearbyEditsShareAHunkDistantOnesDoNot) {
  struct {
    int second_line;
    const char* headers;
  } cases[] = {{11, "@@ -2,13 +2,13 @@\n"}, {12, "@@ -2,7 +2,7 @@\n@@ -9,7 +9,7 @@\n"}};
  add_file("f.c", numbered_lines(20), 20);
  for (const auto& c : cases) {
    change_set set(&cache_);
    ASSERT_TRUE(apply(set, "f.c", 5, 1, 5, 2, "L"));
    ASSERT_TRUE(apply(set, "f.c", c.second_line, 1, c.second_line, 2, "L"));
    std::string headers;
    std::string diff = *set.generate_diff(false);
    for (size_t pos = 0; (pos = diff.find("@@ -", pos)) != std::string::npos;) {
      size_t end = diff.find('\n', pos);
      headers += diff.substr(pos, end + 1 - pos);
      // The search resumes at the newline that ended this header, so the same header is not found
      // twice.
      pos = end;
    }
    EXPECT_EQ(headers, c.headers) << c.second_line;
  }
}

TEST_F(ChangeSet, LaterHintsUseColumnsOfTheUneditedLine) {
  add_file("f.c", "abcdefghijklmn\n", 1);
  change_set set(&cache_);
  // Columns 5 to 7 ("efg") become six characters, a delta of +3. The next hint still names "jkl"
  // by its old columns 10 to 12, and shrinks the line by 2, so old column 14 ends up at 14 + 3 - 2
  // = 15, while column 2 lies before both edits and stays.
  ASSERT_TRUE(apply(set, "f.c", 1, 5, 1, 8, "XXXXXX"));
  ASSERT_TRUE(apply(set, "f.c", 1, 10, 1, 13, "Y"));
  EXPECT_EQ(*set.get_content("f.c"), "abcdXXXXXXhiYmn\n");
  EXPECT_EQ(set.get_effective_column("f.c", 1, 14), 15);
  EXPECT_EQ(set.get_effective_column("f.c", 1, 2), 2);
}

TEST_F(ChangeSet, BadHintsInvalidateTheSetForGood) {
  add_file("f.c", "abc\ndef\n", 2);
  struct {
    // In order: a range that crosses into the next line, a start at column 0, an end before the
    // start, and an end far beyond the three characters of "abc".
    int line, column, next_line, next;
  } cases[] = {{1, 1, 2, 1}, {1, 0, 1, 2}, {1, 3, 1, 2}, {1, 2, 1, 9}};
  for (const auto& c : cases) {
    change_set set(&cache_);
    EXPECT_FALSE(apply(set, "f.c", c.line, c.column, c.next_line, c.next, "z"));
    ranged_location rl;
    ranged_location_init(&rl, &table_, at("f.c", 1, 1));
    ranged_location_add_fixit(&rl, at("f.c", c.line, c.column), at("f.c", c.next_line, c.next),
                              "z");
    // A well-formed hint on another line follows the bad one, so the null results below also show
    // that a later good hint does not revive the set.
    ranged_location_add_fixit(&rl, at("f.c", 2, 1), at("f.c", 2, 2), "Q");
    set.add_fixits(&rl);
    ranged_location_release(&rl);
    EXPECT_FALSE(set.generate_diff(true));
    EXPECT_FALSE(set.get_content("f.c"));
  }
}

TEST_F(ChangeSet, MissingTrailingNewlineIsKeptAndFilesComeInNameOrder) {
  add_file("b.c", "one\ntwo", 2);
  add_file("a.c", "x\n", 1);
  change_set set(&cache_);
  ASSERT_TRUE(apply(set, "b.c", 2, 1, 2, 4, "TWO"));
  // Column 2 is just past the only character of the line, so the empty range appends. The file
  // edited last still comes first in the diff, since files are ordered by name and not by first
  // edit.
  ASSERT_TRUE(apply(set, "a.c", 1, 2, 1, 2, "y"));
  EXPECT_EQ(*set.get_content("b.c"), "one\nTWO");
  EXPECT_EQ(*set.generate_diff(true), "--- a.c\n+++ a.c\n@@ -1,1 +1,1 @@\n-x\n+xy\n"
                                      "--- b.c\n+++ b.c\n@@ -1,2 +1,2 @@\n one\n-two\n+TWO\n");
}

} // namespace
