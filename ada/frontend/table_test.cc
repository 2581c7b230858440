// The growable table: growth sequences, one allocation per growth, the table factor, appends
// of the table's own components, save and restore, the lock checks, the growth trace and the
// index-range limit.
#include "ada/frontend/namet.h"
#include "ada/frontend/table.h"
#include "ada/frontend/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Frontend_Test::Capture;
using Types::Int;

// The lengths a table takes when it is filled one component past its capacity, n times.
template <typename T> std::vector<Int> Growth(T& table, int n) {
  // Init gives the first length, and an index one past Max forces exactly one growth per step, so
  // the result has n + 1 entries.
  table.Init();
  std::vector<Int> lengths{table.Length};
  for (int i = 0; i < n; ++i) {
    table.Set_Last(table.Max + 1);
    lengths.push_back(table.Length);
  }
  table.Free();
  return lengths;
}

TEST(Table, GrowthSequences) {
  Table::Table<Namet::Name_Entry, Types::First_Name_Id, 6000, 100> entries{"Name_Entries", "table",
                                                                           "namet:626"};
  // The last template argument is the growth in percent: 50 components plus 200 percent make 150,
  // then 450, and in the next table 2500 plus 150 percent make 6250.
  Table::Table<int64_t, 1, 50, 200> conventions{"Name_Convention_Identifiers", "table",
                                                "snames:40"};
  Table::Table<uint32_t, 0, 2500, 150> string_chars{"String_Chars", "table", "stringt:36"};
  // Doubling 3 would give 6, but the minimum step takes it to 13; from there 100 percent is the
  // larger step and gives 26.
  Table::Table<char, 0, 3, 100> tiny{"Tiny", "table", "test:1"};
  struct Case {
    const char* table;
    std::vector<Int> lengths, expected;
  } cases[] = {
      {"Name_Entries", Growth(entries, 2), {6000, 12000, 24000}},
      {"Name_Convention_Identifiers", Growth(conventions, 2), {50, 150, 450}},
      {"String_Chars", Growth(string_chars, 2), {2500, 6250, 15625}},
      // Below 10 components a step adds 10.
      {"Tiny", Growth(tiny, 2), {3, 13, 26}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.lengths, c.expected) << c.table;
}

TEST(Table, FarSetLastIsOneAllocationAndReleaseRestartsFromInitial) {
  Table::Table<int, 10, 100, 100> t{"Far", "table", "test:2"};
  t.Init();
  // The flag is global and turns on the growth trace. The checks up to its reset are EXPECTs, so a
  // failed one still reaches the line that clears it.
  Debug::Debug_Flag_D = true;
  // Index 1010 with lower bound 10 needs 1001 components. The length doubles 100, 200, 400, 800,
  // 1600 before the array is allocated, so one trace line appears and Max becomes 10 + 1600 - 1 =
  // 1609.
  Frontend_Test::Written w = Capture([&] { t.Set_Last(10 + 1000); });
  EXPECT_EQ(w.Out, "--> Allocating new Far table, size = 1600\n");
  EXPECT_EQ(t.Max, 10 + 1599);
  // Two components remain, indexes 10 and 11, and Release cuts the array to just these.
  t.Set_Last(11);
  w = Capture([&] { t.Release(); });
  EXPECT_EQ(w.Out, ""); // shrinking is no growth
  EXPECT_EQ(t.Length, 2);
  EXPECT_EQ(t.Max, 11);
  // Below its initial size a table starts again from it.
  w = Capture([&] { t.Set_Last(12); });
  EXPECT_EQ(w.Out, "--> Allocating new Far table, size = 100\n");
  Debug::Debug_Flag_D = false;
  // With no components left, Release brings Max to 9, one below the lower bound.
  t.Set_Empty();
  t.Release();
  EXPECT_EQ(t.Length, 0);
  EXPECT_EQ(t.Max, 9);
  EXPECT_NE(t.Items, nullptr); // the array is kept
  t.Free();
}

TEST(Table, TableFactorZeroAllocatesNothing) {
  Table::Table<int, 0, 100, 100> t{"Zero", "table", "test:3"};
  // The factor is global and scales the initial size that Init asks for, so it must be back at 1
  // before other tests run.
  Opt::Table_Size_Factor = 0;
  t.Init();
  EXPECT_EQ(t.Items, nullptr);
  EXPECT_EQ(t.Length, 0);
  EXPECT_TRUE(t.Is_Empty());
  // Saving a table that has no array must not create one, on either side.
  auto saved = t.Save();
  EXPECT_EQ(t.Items, nullptr);
  EXPECT_EQ(saved.Items, nullptr);
  Opt::Table_Size_Factor = 1;
  t.Append(7); // grows from the unscaled initial size
  EXPECT_EQ(t.Length, 100);
  EXPECT_EQ(t[0], 7);
  t.Free();
}

TEST(Table, AppendOwnComponentAcrossReallocation) {
  struct Pair {
    int64_t a, b;
  };
  // Four components from lower bound -5 cover the indexes -5 to -2.
  Table::Table<Pair, -5, 4, 100> t{"Pairs", "table", "test:4"};
  t.Init();
  for (int i = 0; i < 4; ++i)
    t.Append({i, -i});
  t[-5] = {41, 42};
  // The append below tests reallocation only if the table is exactly full here, hence an ASSERT.
  ASSERT_EQ(t.Last(), t.Max);
  t.Append(t[-5]); // the array moves while the item is still being read
  // Last is -1 after the append, so this stores {1, -1} at index 1 and skips index 0. The length
  // stays at 14, which it reached from 4 by the minimum step of 10.
  t.Set_Item(t.Last() + 2, t[-4]);
  EXPECT_EQ(t.Length, 14);
  EXPECT_EQ(t[-1].a, 41);
  EXPECT_EQ(t[-1].b, 42);
  EXPECT_EQ(t[1].a, 1);
  EXPECT_EQ(t.Last(), 1);
  t.Free();
}

TEST(Table, SaveThenRestore) {
  Table::Table<int, 1, 8, 100> t{"Saved", "table", "test:5"};
  t.Init();
  for (int i = 1; i <= 20; ++i)
    t.Append(i * i);
  // Save hands over the filled array and leaves the table empty at its initial length of 8.
  auto saved = t.Save();
  EXPECT_TRUE(t.Is_Empty());
  EXPECT_EQ(t.Length, 8);
  // This goes into the replacement array; the restored components must show no trace of it.
  t.Append(-1);
  t.Restore(saved);
  EXPECT_EQ(t.Last(), 20);
  EXPECT_EQ(t.Max, saved.Max);
  // Length and Max agree because the lower bound is 1.
  EXPECT_EQ(t.Length, saved.Max);
  for (int i = 1; i <= 20; ++i)
    ASSERT_EQ(t[i], i * i);
  t.Free();
}

// The name tables are globals, so a lock left by one test would make the next one fail; TearDown
// clears both even when a test stops early.
class Name_Table_Locks : public ::testing::Test {
protected:
  void SetUp() override {
    Namet::Start();
    Namet::Initialize();
  }
  void TearDown() override {
    Namet::Name_Chars.Locked = false;
    Namet::Name_Entries.Locked = false;
  }
};

TEST_F(Name_Table_Locks, LockedTableChecks) {
  auto& chars = Namet::Name_Chars;
  chars.Locked = true;
  // Remembered to show that the four refused calls below leave the last index where it was.
  Int last = chars.Last();
  const std::string assertion = "ADA.ASSERTIONS.ASSERTION_ERROR: ";
  EXPECT_EQ(Capture([&] { chars.Append('x'); }).Raised,
            assertion + "table:75 instantiated at namet:562");
  EXPECT_EQ(Capture([&] { chars.Increment_Last(); }).Raised,
            assertion + "table:116 instantiated at namet:562");
  EXPECT_EQ(Capture([&] { chars.Set_Last(last + 1); }).Raised,
            assertion + "table:399 instantiated at namet:562");
  EXPECT_EQ(Capture([&] { chars.Set_Item(last + 1, 'x'); }).Raised,
            assertion + "table:399 instantiated at namet:562");
  EXPECT_EQ(chars.Last(), last);
  // Lowering, keeping and storing below the last index are allowed.
  EXPECT_EQ(Capture([&] {
              chars.Set_Last(last);
              chars.Set_Item(last - 1, 'y');
              chars.Set_Last(last - 1);
            }).Raised,
            "");
  EXPECT_EQ(chars.Last(), last - 1);
  // A name needs the entries table first, then the characters.
  EXPECT_EQ(Capture([] { Namet::Lookup_Or_Enter_Name_From_String("locked"); }).Raised,
            assertion + "table:75 instantiated at namet:562");
  // Now both tables are locked and the failure names namet:626, the entries table. With the
  // characters alone locked it came from namet:562, which shows the order of the two appends.
  Namet::Name_Entries.Locked = true;
  EXPECT_EQ(Capture([] { Namet::Enter_New_Name_From_String("locked"); }).Raised,
            assertion + "table:75 instantiated at namet:626");
}

TEST_F(Name_Table_Locks, GrowthTraceOfTheNameEntries) {
  Debug::Debug_Flag_D = true;
  // First_Name_Id + 6000 is the 6001st component, one more than the initial 6000, so a single
  // doubling to 12000 is traced.
  Frontend_Test::Written grown =
      Capture([] { Namet::Name_Entries.Set_Last(Types::First_Name_Id + 6000); });
  Frontend_Test::Written released = Capture([] { Namet::Name_Entries.Release(); });
  Debug::Debug_Flag_D = false;
  EXPECT_EQ(grown.Out, "--> Allocating new Name_Entries table, size = 12000\n");
  EXPECT_EQ(grown.Err, "");
  EXPECT_EQ(released.Out, "");
}

TEST_F(Name_Table_Locks, LockAndUnlock) {
  Namet::Name_Id before = Namet::Lookup_Or_Enter_Name_From_String("before");
  Int chars = Namet::Name_Chars.Last();
  Namet::Lock();
  EXPECT_TRUE(Namet::Name_Chars.Locked && Namet::Name_Entries.Locked);
  EXPECT_EQ(Namet::Lookup_Or_Enter_Name_From_String("before"), before); // finding is fine
  Namet::Unlock_If_Locked();
  EXPECT_FALSE(Namet::Name_Chars.Locked || Namet::Name_Entries.Locked);
  // The character count from before the lock shows that the second lookup appended nothing.
  EXPECT_EQ(Namet::Name_Chars.Last(), chars);
  EXPECT_EQ(Namet::Name_Entries_Count(), 257);
}

// A length past the index range fails as exhausted memory, before any allocation, and the
// table stays as it was.
TEST(Table, LengthBeyondTheIndexRangeIsExhaustedMemory) {
  Table::Table<char, 0, 50000, 100> t{"Name_Chars", "table", "namet:562"};
  t.Init();
  t.Append('a');
  // Doubling from 50000 reaches 1638400000, still too short for 2000000001 components, and the
  // next step, 3276800000, no longer fits a 32-bit index.
  Frontend_Test::Written w = Capture([&] { t.Set_Last(2'000'000'000); });
  EXPECT_EQ(w.Err, "available memory exhausted\n");
  EXPECT_EQ(w.Raised, "TYPES.UNRECOVERABLE_ERROR: table:224 instantiated at namet:562");
  EXPECT_EQ(t.Length, 50000);
  EXPECT_EQ(t.Max, 49999);
  EXPECT_EQ(t.Last(), 0);
  EXPECT_EQ(t[0], 'a');
  // Here the initial size is already too much: the last index would be 2199999999, above
  // 2147483647, so Init itself raises.
  Table::Table<char, 2'000'000'000, 200'000'000, 100> high{"High", "table", "test:6"};
  EXPECT_EQ(Capture([&] { high.Init(); }).Raised,
            "TYPES.UNRECOVERABLE_ERROR: table:224 instantiated at test:6");
  t.Free();
}

} // namespace
