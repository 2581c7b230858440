// Dumps of the location space and the line table, compared with golden files in testdata/.
#include "libpp/line-map/line_map_dump.h"

#include "libpp/pretty-print/format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Binary mode keeps the bytes as they are for comparison. A file that can't be opened yields an
// empty string, so the comparison with a non-empty dump fails.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a dump into a temporary stream and returns what it wrote.
template <typename Fn> std::string capture(Fn dump) {
  FILE* stream = tmpfile();
  dump(stream);
  std::string out;
  // Switching a stream from writing to reading requires a reposition; this one also returns to the
  // start.
  rewind(stream);
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, stream)) > 0)
    out.append(buffer, got);
  fclose(stream);
  return out;
}

// Global because the handler is a plain function pointer with no room for context. The fixture
// clears it before each test.
std::string notes;
void record_note(location_t loc, const char* gmsgid, va_list* ap) {
  pretty_printer pp;
  format_arguments text{gmsgid, ap, 0, nullptr, nullptr};
  pp_format(&pp, &text);
  pp_output_formatted_text(&pp);
  notes += std::to_string(loc) + ": " + pp_get_formatted_text(&pp) + "\n";
}

// Makes a fresh table the global line_table for each test, since dump_location_info and the
// statistics read the global. Notes are redirected into a string, and TearDown undoes both, so no
// handler or pointer to table_ outlives the test.
class Dump : public ::testing::Test {
protected:
  void SetUp() override {
    line_table_init(&table_, BUILTINS_LOCATION);
    saved_ = line_table;
    line_table = &table_;
    notes.clear();
    set_location_note_handler(record_note);
  }
  void TearDown() override {
    set_location_note_handler(nullptr);
    line_table_release(&table_);
    line_table = saved_;
  }
  line_table_record table_;
  line_table_record* saved_ = nullptr;
};

TEST_F(Dump, EmptyTableShowsTheFixedIntervals) {
  EXPECT_EQ(capture([](FILE* s) { dump_location_info(s); }),
            read_file(LINE_MAP_TESTDATA "/empty_table.dump"));
}

// Covers the source listing, the rulers and both kinds of macro token pairs. Changing the
// directory lets maps carry short relative names that the file cache can open; the old directory
// is restored before the golden file is read, so a relative testdata path still works.
TEST_F(Dump, OrdinaryAndMacroMapsWithSourceLines) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(LINE_MAP_TESTDATA), 0);
  linemap_add_ordinary_map(&table_, LC_ENTER, 0, "small.c", 1);
  location_t line1 = linemap_start_line(&table_, 1, 10);
  linemap_location_for_column(&table_, 4);
  linemap_start_line(&table_, 2, 10);
  location_t y = linemap_location_for_column(&table_, 3);
  linemap_add_ordinary_map(&table_, LC_ENTER, 0, "missing.h", 1);
  linemap_start_line(&table_, 1, 10);
  macro_identifier_node name{reinterpret_cast<const unsigned char*>("M")};
  const macro_map* m = linemap_enter_macro(&table_, &name, y, 2);
  // Token 0 has equal locations below the map's start (2 + 1 = 3) and is reported as a note. Token
  // 1 points into its own map and is written to the stream, which is why only two notes are
  // expected in total.
  linemap_add_macro_token(m, 0, line1 + 1, line1 + 1);
  linemap_add_macro_token(m, 1, m->start_location + 1, m->start_location + 1);
  std::string out = capture([](FILE* s) { dump_location_info(s); });
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(out, read_file(LINE_MAP_TESTDATA "/maps.dump"));
  // Quoted as every message is (the quote characters before the locale is set up).
  EXPECT_EQ(notes, "133: expansion point is location 133\n"
                   "3: token 0 has `x-location == y-location == 3'\n");
}

// Lines come from the file cache, which also ends a line at a lone carriage return.
TEST_F(Dump, CarriageReturnsEndLines) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(LINE_MAP_TESTDATA), 0);
  linemap_add_ordinary_map(&table_, LC_ENTER, 0, "cr.c", 1);
  linemap_start_line(&table_, 1, 10);
  linemap_start_line(&table_, 2, 10);
  linemap_location_for_column(&table_, 2);
  std::string out = capture([](FILE* s) { dump_location_info(s); });
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_NE(out.find("cr.c:  1|loc:    2|ab\n"), std::string::npos) << out;
  EXPECT_NE(out.find("cr.c:  2|loc:  130|cd\n"), std::string::npos) << out;
}

TEST_F(Dump, SingleMapsAndLocations) {
  linemap_add_ordinary_map(&table_, LC_ENTER, 1, "a.c", 1);
  linemap_start_line(&table_, 3, 80);
  // 260 is 2 + 2 * 128 + 2: two lines past the first, column 2. The module map then starts at 261.
  location_t loc = linemap_location_for_column(&table_, 2);
  linemap_enter_module(&table_, loc, "mod");
  std::string out = capture([this](FILE* s) { linemap_dump_map(s, &table_, 1, false); });
  EXPECT_NE(out.find(" - LOC: 261 - REASON: LC_MODULE - SYSP: no\nFile: mod:0\n"
                     "Included from: [0] a.c\n\n"),
            std::string::npos)
      << out;
  out = capture([this](FILE* s) { linemap_dump_map(s, &table_, 0, false); });
  EXPECT_NE(out.find("REASON: LC_ENTER - SYSP: yes\nFile: a.c:1\nIncluded from: [-1] None\n"),
            std::string::npos)
      << out;
  // The same module map whose reason was printed as LC_MODULE above is "Unknown" in this dump.
  out = capture([](FILE* s) { dump_location_info(s); });
  EXPECT_NE(out.find("  reason: 5 (Unknown)\n"), std::string::npos);

  out = capture([this, loc](FILE* s) { linemap_dump_location(&table_, loc, s); });
  // The M field is an address that varies from run to run, so only the text before and after it is
  // compared.
  EXPECT_EQ(out.rfind("{P:a.c;F:<NULL>;L:3;C:2;S:1;M:0x", 0), 0u) << out;
  EXPECT_NE(out.find(";E:0,LOC:260,R:260}"), std::string::npos) << out;
  EXPECT_EQ(capture([this](FILE* s) { linemap_dump_location(&table_, 0, s); }), "");

  out = capture([this](FILE* s) { line_table_dump(s, &table_, 0, 0); });
  EXPECT_EQ(out, "# of ordinary maps:  2\n# of macro maps:     0\nInclude stack depth: 1\n"
                 "Highest location:    261\n");
}

TEST_F(Dump, StatisticsScaleLargeCounts) {
  linemap_add_ordinary_map(&table_, LC_ENTER, 0, "a.c", 1);
  // Starts at 1 because the map added above is the first; together they make 20000, which 1024
  // goes into 19 whole times, hence 19k below.
  for (int i = 1; i < 20000; i++)
    linemap_add_ordinary_map(&table_, LC_RENAME, 0, "a.c", 1);
  // Global counters, so they are put back to zero once the output is captured. 10 tokens over 4
  // expansions give the average of 2.
  expanded_macro_counters = {4, 10};
  // The statistics go straight to standard error and take no stream, so capture() can't be used.
  testing::internal::CaptureStderr();
  dump_line_table_statistics();
  std::string out = testing::internal::GetCapturedStderr();
  expanded_macro_counters = {0, 0};
  auto line = [](const char* label, int spaces, const char* value) {
    return std::string(label) + std::string(static_cast<size_t>(spaces), ' ') + value + "\n";
  };
  EXPECT_EQ(out.rfind(line("Number of expanded macros:", 21, "    4") +
                          line("Average number of tokens per macro expansion:", 2, "    2") +
                          "\nLine Table allocations during the compilation process\n" +
                          line("Number of ordinary maps used:", 8, "   19k"),
                      0),
            0u)
      << out;
  // The trailing blank is the unit character of an unscaled value.
  EXPECT_NE(out.find(line("Number of macro maps used:", 11, "    0 ")), std::string::npos);
  line_table_statistics stats;
  linemap_statistics(&table_, &stats);
  EXPECT_EQ(stats.num_ordinary_maps_used, 20000u);
  EXPECT_EQ(stats.ordinary_maps_used_size, 20000u * sizeof(ordinary_map));
}

} // namespace
