// The DWARF reader over hand-built sections: unit ranges, line rows, inlined-call chains,
// and headers that must be rejected without crashing.
#include "libutil/backtrace/dwarf_lines.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace backtrace {
namespace {

using bytes = std::vector<unsigned char>;

// Appends the low size bytes of value, least significant first, to match the is_bigendian argument
// of 0 used in these tests: put(out, 0x1014, 8) gives 0x14, 0x10 and six zeros.
void put(bytes& out, uint64_t value, int size) {
  for (int i = 0; i < size; ++i)
    out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}
void put_text(bytes& out, const char* text) {
  for (const char* p = text; *p; ++p)
    out.push_back(static_cast<unsigned char>(*p));
  out.push_back(0);
}

// One DWARF 4 unit "a.c" in "/src" covering [0x1000, 0x1100): function h with g inlined at
// line 20, and f inlined into g at line 30. The line program gives line 10 at 0x1000 and
// line 15 from 0x1014.
struct fixture {
  // sections() hands out pointers into these vectors, so the fixture must stay alive and unchanged
  // for as long as a module built from it is used.
  bytes abbrev, info, line;
  unsigned char line_range = 14;
  unsigned char max_ops = 1;

  void build() {
    abbrev.clear();
    info.clear();
    line.clear();
    // 1: compile unit; 2: subprogram; 3: inlined subroutine.
    abbrev = {1, 0x11, 1,    0x03, 0x08, 0x1b, 0x08, 0x10, 0x17, 0x11, 0x01, 0x12, 0x06, 0,
              0, 2,    0x2e, 1,    0x03, 0x08, 0x11, 0x01, 0x12, 0x06, 0,    0,    3,    0x1d,
              1, 0x03, 0x08, 0x11, 0x01, 0x12, 0x06, 0x58, 0x0b, 0x59, 0x0b, 0,    0,    0};
    bytes die;
    die.push_back(1);
    put_text(die, "a.c");
    put_text(die, "/src");
    put(die, 0, 4);
    put(die, 0x1000, 8);
    // The end is stored as a length because this attribute uses a data form: 0x1000 + 0x100 gives
    // the exclusive end 0x1100.
    put(die, 0x100, 4);
    die.push_back(2);
    put_text(die, "h");
    put(die, 0x1000, 8);
    put(die, 0x100, 4);
    die.push_back(3);
    put_text(die, "g");
    put(die, 0x1010, 8);
    put(die, 0x20, 4);
    die.push_back(1);
    die.push_back(20);
    die.push_back(3);
    put_text(die, "f");
    put(die, 0x1014, 8);
    put(die, 0x8, 4);
    die.push_back(1);
    die.push_back(30);
    // Each entry above was declared with children, so four lists have to be closed: the empty one
    // of f, then those of g, h and the unit.
    die.insert(die.end(), {0, 0, 0, 0});
    // The length counts only what follows it: 2 bytes of version, 4 of abbreviation offset, 1 of
    // address size, and the entries.
    put(info, 2 + 4 + 1 + die.size(), 4);
    put(info, 4, 2);
    put(info, 0, 4);
    info.push_back(8);
    info.insert(info.end(), die.begin(), die.end());

    bytes header;
    header.insert(header.end(), {1, max_ops, 1, static_cast<unsigned char>(-5), line_range, 13});
    header.insert(header.end(), {0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1});
    header.push_back(0); // no include directories
    put_text(header, "a.c");
    header.insert(header.end(), {0, 0, 0});
    header.push_back(0);
    bytes program = {0, 9, 2};
    put(program, 0x1000, 8);
    program.insert(program.end(), {3, 9, 1, 2, 0x14, 3, 5, 1, 2, 0xEC, 0x01, 0, 1, 1});
    bytes unit;
    put(unit, 4, 2);
    put(unit, header.size(), 4);
    unit.insert(unit.end(), header.begin(), header.end());
    unit.insert(unit.end(), program.begin(), program.end());
    put(line, unit.size(), 4);
    line.insert(line.end(), unit.begin(), unit.end());
  }

  dwarf_sections sections() const {
    dwarf_sections s{};
    s.data[section_debug_info] = info.data();
    s.size[section_debug_info] = info.size();
    s.data[section_debug_abbrev] = abbrev.data();
    s.size[section_debug_abbrev] = abbrev.size();
    s.data[section_debug_line] = line.data();
    s.size[section_debug_line] = line.size();
    return s;
  }
};

struct recorder {
  std::vector<std::string> frames;
  std::vector<std::string> errors;
};

int record_frame(void* data, uintptr_t, const char* filename, int lineno, const char* function) {
  // A null name is recorded as a dash, so a pc that resolves to nothing shows up as "- -:0" in the
  // expectations.
  static_cast<recorder*>(data)->frames.push_back(std::string(function ? function : "-") + " " +
                                                 (filename ? filename : "-") + ":" +
                                                 std::to_string(lineno));
  return 0;
}
void record_error(void* data, const char* message, int) {
  static_cast<recorder*>(data)->errors.push_back(message);
}

// Looks up one pc in a fresh state, with frames and errors going to the same recorder. gtest's
// ASSERT macros cannot be used in a function that returns a value, hence EXPECT and the null test
// on fn.
std::vector<std::string> describe(const fixture& f, uintptr_t pc, recorder* seen) {
  backtrace_state* state = create_backtrace_state(nullptr, 0, record_error, seen);
  dwarf_sections sections = f.sections();
  file_line_function fn = nullptr;
  EXPECT_TRUE(add_dwarf_module(state, 0, &sections, 0, nullptr, record_error, seen, &fn, nullptr));
  if (fn != nullptr)
    fn(state, pc, record_frame, record_error, seen);
  return seen->frames;
}

TEST(DwarfLines, InlineChainInnermostFirstWithCallSites) {
  fixture f;
  f.build();
  struct {
    uintptr_t pc;
    std::vector<std::string> frames;
  } cases[] = {
      {0x1016, {"f /src/a.c:15", "g /src/a.c:30", "h /src/a.c:20"}},
      {0x1012, {"g /src/a.c:10", "h /src/a.c:20"}},
      {0x1002, {"h /src/a.c:10"}},
      {0x10ff, {"h /src/a.c:15"}},
      {0x2000, {"- -:0"}},
      {0x0fff, {"- -:0"}},
  };
  for (const auto& t : cases) {
    recorder seen;
    EXPECT_EQ(describe(f, t.pc, &seen), t.frames) << std::hex << t.pc;
    EXPECT_TRUE(seen.errors.empty()) << std::hex << t.pc;
  }
}

TEST(DwarfLines, ZeroLineRangeOrMaxOpsMakesUnitUnusable) {
  // Loading the module succeeds in both rounds, because the line program is first read by the
  // lookup. That lookup then reports one error and a frame without names, even though 0x1002 lies
  // inside the unit.
  for (int which = 0; which < 2; ++which) {
    fixture f;
    (which == 0 ? f.line_range : f.max_ops) = 0;
    f.build();
    recorder seen;
    EXPECT_EQ(describe(f, 0x1002, &seen), std::vector<std::string>{"- -:0"});
    ASSERT_EQ(seen.errors.size(), 1u);
    EXPECT_NE(seen.errors[0].find("zero line_range"), std::string::npos);
  }
}

TEST(DwarfLines, TruncatedSectionsFailCleanly) {
  fixture f;
  f.build();
  fixture cut = f;
  // Every prefix of .debug_info and .debug_line either reads or fails with a message.
  for (size_t n = 0; n < f.info.size(); ++n) {
    // Only an empty .debug_info loads, as a module without units. From one byte on, the unit is
    // cut short and loading fails, so the result is tested here instead of expected.
    cut.info.assign(f.info.begin(), f.info.begin() + static_cast<long>(n));
    recorder seen;
    backtrace_state* state = create_backtrace_state(nullptr, 0, record_error, &seen);
    dwarf_sections sections = cut.sections();
    file_line_function fn = nullptr;
    if (add_dwarf_module(state, 0, &sections, 0, nullptr, record_error, &seen, &fn, nullptr))
      fn(state, 0x1016, record_frame, record_error, &seen);
  }
  // With .debug_info whole again, loading has to succeed for each cut of .debug_line, and the
  // lookup must still deliver at least one frame.
  cut.info = f.info;
  for (size_t n = 0; n < f.line.size(); ++n) {
    cut.line.assign(f.line.begin(), f.line.begin() + static_cast<long>(n));
    recorder seen;
    describe(cut, 0x1016, &seen);
    ASSERT_FALSE(seen.frames.empty());
  }
}

TEST(DwarfLines, VersionAndAbbrevErrors) {
  // Within .debug_info, offset 4 is the version, 6 the abbreviation offset and 11 the first
  // abbreviation code. A message gives the position after the field just read, so a bad version at
  // 4 is reported at 6. The last message has no position because find_abbreviation works without a
  // reader.
  struct {
    size_t offset;
    unsigned char value;
    const char* message;
  } cases[] = {
      {4, 6, "unrecognized DWARF version in .debug_info at 6"},
      {6, 0x7f, "abbrev offset out of range in .debug_info at 10"},
      {11, 9, "invalid abbreviation code"},
  };
  for (const auto& t : cases) {
    fixture f;
    f.build();
    f.info[t.offset] = t.value;
    recorder seen;
    backtrace_state* state = create_backtrace_state(nullptr, 0, record_error, &seen);
    dwarf_sections sections = f.sections();
    file_line_function fn = nullptr;
    EXPECT_FALSE(
        add_dwarf_module(state, 0, &sections, 0, nullptr, record_error, &seen, &fn, nullptr));
    ASSERT_EQ(seen.errors.size(), 1u) << t.message;
    EXPECT_EQ(seen.errors[0], t.message);
  }
}

// Units given only by name and [low, high), sharing a line program whose one row lies above
// every pc, so that a lookup reports the unit's own name: which unit answered.
struct units_fixture {
  // The end uses an address form here, so high is stored as an absolute address, and the unit has
  // no children to scan.
  bytes abbrev = {1, 0x11, 0, 0x03, 0x08, 0x1b, 0x08, 0x10, 0x17, 0x11, 0x01, 0x12, 0x01, 0, 0, 0};
  bytes info, line;
  void add_unit(const char* name, uint64_t low, uint64_t high) {
    bytes die = {1};
    put_text(die, name);
    put_text(die, "/src");
    put(die, 0, 4);
    put(die, low, 8);
    put(die, high, 8);
    put(info, 2 + 4 + 1 + die.size(), 4);
    put(info, 4, 2);
    put(info, 0, 4);
    info.push_back(8);
    info.insert(info.end(), die.begin(), die.end());
  }
  units_fixture() {
    bytes header = {1, 1, 1, static_cast<unsigned char>(-5), 14, 13, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0,
                    0, 1, 0};
    put_text(header, "x.c");
    header.insert(header.end(), {0, 0, 0, 0});
    bytes program = {0, 9, 2};
    put(program, 0xffff0000, 8);
    program.insert(program.end(), {1, 0, 1, 1});
    bytes unit;
    put(unit, 4, 2);
    put(unit, header.size(), 4);
    unit.insert(unit.end(), header.begin(), header.end());
    unit.insert(unit.end(), program.begin(), program.end());
    put(line, unit.size(), 4);
    line.insert(line.end(), unit.begin(), unit.end());
  }
  dwarf_sections sections() const {
    dwarf_sections s{};
    s.data[section_debug_info] = info.data();
    s.size[section_debug_info] = info.size();
    s.data[section_debug_abbrev] = abbrev.data();
    s.size[section_debug_abbrev] = abbrev.size();
    s.data[section_debug_line] = line.data();
    s.size[section_debug_line] = line.size();
    return s;
  }
};

TEST(DwarfUnits, NestedUnitRangesMapToTheInnermostUnit) {
  units_fixture f;
  // The lookup table becomes A from 0x1000, B from 0x1010, C from 0x1020, B again from 0x1030, A
  // from 0x1050, D from 0x1060 and A from 0x1070 up to the exclusive end 0x1100.
  f.add_unit("A", 0x1000, 0x1100);
  f.add_unit("B", 0x1010, 0x1050);
  f.add_unit("C", 0x1020, 0x1030);
  f.add_unit("D", 0x1060, 0x1070);
  recorder seen;
  backtrace_state* state = create_backtrace_state(nullptr, 0, record_error, &seen);
  dwarf_sections sections = f.sections();
  file_line_function fn = nullptr;
  ASSERT_TRUE(add_dwarf_module(state, 0, &sections, 0, nullptr, record_error, &seen, &fn, nullptr));
  struct {
    uintptr_t pc;
    const char* frame;
  } cases[] = {
      {0x1005, "- /src/A:0"}, {0x1015, "- /src/B:0"}, {0x1025, "- /src/C:0"},
      {0x1035, "- /src/B:0"}, {0x1055, "- /src/A:0"}, // between two nested units
      {0x1065, "- /src/D:0"}, {0x1075, "- /src/A:0"}, {0x10ff, "- /src/A:0"},
      {0x1100, "- -:0"},
  };
  for (const auto& t : cases) {
    seen.frames.clear();
    fn(state, t.pc, record_frame, record_error, &seen);
    EXPECT_EQ(seen.frames, std::vector<std::string>{t.frame}) << std::hex << t.pc;
  }
  EXPECT_TRUE(seen.errors.empty());
}

TEST(DwarfUnits, AdjacentRangesOfOneUnitMerge) {
  backtrace_state* state = create_backtrace_state(nullptr, 0, nullptr, nullptr);
  backtrace_vector v{};
  dwarf_unit u{}, other{};
  // 0x31 leaves a gap of one byte after 0x30 and still merges, so the first three ranges become
  // [0x10, 0x40), while 0x50 is too far away. The range of other adjoins 0x60 but belongs to a
  // different unit, so it stays separate.
  for (auto r :
       {std::pair<uint64_t, uint64_t>{0x10, 0x20}, {0x20, 0x30}, {0x31, 0x40}, {0x50, 0x60}})
    ASSERT_TRUE(add_unit_range(state, &u, r.first, r.second, nullptr, nullptr, &v));
  ASSERT_TRUE(add_unit_range(state, &other, 0x60, 0x70, nullptr, nullptr, &v));
  auto* ranges = static_cast<unit_range*>(v.base);
  ASSERT_EQ(v.size / sizeof(unit_range), 3u);
  EXPECT_EQ(ranges[0].low, 0x10u);
  EXPECT_EQ(ranges[0].high, 0x40u);
  EXPECT_EQ(ranges[1].low, 0x50u);
  EXPECT_EQ(ranges[2].unit, &other);
}

TEST(DwarfUnits, DeepNestingIsRejectedNotRecursedInto) {
  // Neither abbreviation has attributes, so the unit entry gives no range of its own that would
  // end the scan before its children.
  bytes abbrev = {1, 0x11, 1, 0, 0, 2, 0x34, 1, 0, 0, 0};
  bytes die = {1};
  die.insert(die.end(), 5000, 2);
  die.insert(die.end(), 5001, 0);
  bytes info;
  put(info, 2 + 4 + 1 + die.size(), 4);
  put(info, 4, 2);
  put(info, 0, 4);
  info.push_back(8);
  info.insert(info.end(), die.begin(), die.end());
  dwarf_sections s{};
  s.data[section_debug_info] = info.data();
  s.size[section_debug_info] = info.size();
  s.data[section_debug_abbrev] = abbrev.data();
  s.size[section_debug_abbrev] = abbrev.size();
  recorder seen;
  backtrace_state* state = create_backtrace_state(nullptr, 0, record_error, &seen);
  file_line_function fn = nullptr;
  EXPECT_FALSE(add_dwarf_module(state, 0, &s, 0, nullptr, record_error, &seen, &fn, nullptr));
  ASSERT_EQ(seen.errors.size(), 1u);
  // rfind with start 0 tests for a prefix, since the section and position are added after this
  // text.
  EXPECT_EQ(seen.errors[0].rfind("DWARF entries nested too deeply", 0), 0u);
}

} // namespace
} // namespace backtrace
