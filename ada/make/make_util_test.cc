// The parts of Makeutl without a process effect: file names and indexes, the installation
// directory of a path, switch lists, the queue's marks and the hashes. The trace, the mains
// and the run endings run through ada-probe.
#include "ada/make/make_util.h"

#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Checks the Makeutl helpers against tables of inputs and expected results, and the queue through
// sequences of calls. The tables and marks are process-wide, so SetUp prepares the name table,
// then empties the main list, queue and marks before each test. The reset there is forced because
// the flag behind an unforced one stays set from the test before. Name identifiers are made only
// after that set-up.
class Makeutl_Test : public ::testing::Test {
protected:
  void SetUp() override {
    Types::Initialize();
    Namet::Start();
    Namet::Initialize();
    Makeutl::Initialize();
    Makeutl::Queue::Reset(true);
  }
};

TEST_F(Makeutl_Test, FileNamesAndIndexes) {
  // The zero cases each break one condition: no '~', no digits, nothing before the '~', a letter
  // after the digits, no dot, and a number beyond 32 bits.
  const std::pair<const char*, Types::Int> indexes[] = {
      {"pkg~3.ali", 3}, {"a~12.o", 12},    {"pkg.ali", 0}, {"pkg~.ali", 0},
      {"~3.ali", 0},    {"pkg~3x.ali", 0}, {"pkg~3", 0},   {"p~99999999999.ali", 0},
  };
  for (const auto& [name, index] : indexes)
    EXPECT_EQ(Makeutl::Unit_Index_Of_File_Name(Makeutl::Enter_Name(name)), index) << name;
  struct Base {
    const char* Main;
    Types::Int Index;
    const char* Result;
  };
  // Index 0 adds no separator, a leading dot is part of the name, and only the last of several
  // extensions is removed.
  const Base bases[] = {
      {"/src/pkg.adb", 2, "pkg~2"}, {"/src/pkg.adb", 0, "pkg"}, {".profile", 0, ".profile"},
      {"a.b.c", 0, "a.b"},          {"pkg", 5, "pkg~5"},
  };
  for (const Base& b : bases)
    EXPECT_EQ(Namet::Name_As_String(Makeutl::Indexed_Base_Name(b.Main, b.Index, '~')), b.Result)
        << b.Main;
}

TEST_F(Makeutl_Test, InstallDirOfPath) {
  // "sbin" and "bins" guard both ends of the comparison, and "/volemake" has its separator too
  // early for a "bin" to fit before it. The last case depends on the path being normalized.
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/tc/BIN/volemake", "/opt/tc/"},
      {"/opt/tc/bin/volemake", "/opt/tc/"},
      {"/opt/tc/sbin/volemake", ""},
      {"/opt/tc/bins/volemake", ""},
      {"volemake", ""},
      {"/volemake", ""},
      // Directly in /bin: the root, never the current directory.
      {"/bin/volemake", "/"},
      {"/opt//tc/./bin/volemake", "/opt/tc/"},
  };
  for (const auto& [path, dir] : cases)
    EXPECT_EQ(Makeutl::Install_Dir_Of_Path(path), dir) << path;
}

std::vector<std::string> Failures;
// A plain function with a global list, because Fail_Procedure is a function pointer and cannot
// carry a capture. It returns, so the caller's path after a failure is exercised too.
void Record_Failure(std::string_view message) {
  Failures.emplace_back(message);
}

TEST_F(Makeutl_Test, MakeSwitchAbsolute) {
  struct Case {
    const char* Switch;
    bool For_Binder;
    const char* Result;
  };
  // "-Llib" appears twice since the binder flag alone decides whether it is a path. "-aO" and
  // "-O2" stop at the three-character test, "-g" at the shorter one.
  const Case cases[] = {
      {"-Ifoo", false, "-I/p/foo"},
      {"-aOobj", false, "-aO/p/obj"},
      {"-aLlib", false, "-aL/p/lib"},
      {"-aIsrc", false, "-aI/p/src"},
      {"--RTS=rt/x", false, "--RTS=/p/rt/x"},
      {"-I-", false, "-I-"},
      {"--RTS=sjlj", false, "--RTS=sjlj"},
      {"-Llib", false, "-L/p/lib"},
      {"-Llib", true, "-Llib"},
      {"-A=f", true, "-A=/p/f"},
      {"-I/abs", false, "-I/abs"},
      {"-aO", false, "-aO"},
      {"-g", false, "-g"},
      {"-O2", false, "-O2"},
      {"main.adb", false, "/p/main.adb"},
      {"/abs/x.adb", false, "/abs/x.adb"},
  };
  for (const Case& c : cases) {
    Makeutl::String_Access value = std::make_shared<std::string>(c.Switch);
    Makeutl::Make_Switch_Absolute(value, "/p", Record_Failure, c.For_Binder);
    EXPECT_EQ(*value, c.Result) << c.Switch;
  }
  // None of the table's cases may have reported a failure, including those that were left
  // unchanged.
  EXPECT_TRUE(Failures.empty());
  Makeutl::String_Access value = std::make_shared<std::string>("-Ifoo");
  Makeutl::Make_Switch_Absolute(value, "", Record_Failure);
  value = std::make_shared<std::string>("foo.adb");
  Makeutl::Make_Switch_Absolute(value, "", Record_Failure);
  Makeutl::String_Access none;
  // The null pointer must add no message, so the list below holds two entries for three calls.
  Makeutl::Make_Switch_Absolute(none, "", Record_Failure);
  EXPECT_EQ(Failures,
            (std::vector<std::string>{"relative search path switches (\"-Ifoo\") are not allowed",
                                      "relative paths (\"foo.adb\") are not allowed"}));
}

TEST_F(Makeutl_Test, AppendOptionDoublesAFullList) {
  Makeutl::Switch_List list(1);
  Types::Int last = 0;
  Makeutl::String_Access shared = std::make_shared<std::string>("-a");
  Makeutl::Append_Option(shared, list, last);
  Makeutl::Append_Option("-b", list, last);
  Makeutl::Append_Option("-c", list, last);
  EXPECT_EQ(last, 3);
  // The size goes from 1 to 2 on the second append and to 4 on the third, leaving one free slot
  // behind the three in use.
  EXPECT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0], shared); // the reference itself is stored
  EXPECT_EQ(*list[2], "-c");
  // An empty list gets its first slot.
  Makeutl::Switch_List empty;
  last = 0;
  Makeutl::Append_Option("-x", empty, last);
  EXPECT_EQ(last, 1);
  EXPECT_EQ(*empty[0], "-x");
}

TEST_F(Makeutl_Test, QueueMarks) {
  using Makeutl::Queue::Add;
  Types::Name_Id main = Makeutl::Enter_Name("main.adb");
  Types::Name_Id other = Makeutl::Enter_Name("other.adb");
  EXPECT_TRUE(Add({main, Types::No_Name, 0}));
  EXPECT_FALSE(Add({main, Types::No_Name, 0}));
  EXPECT_FALSE(Add({main, other, 0})); // the unit plays no part
  // The same file under another index is a different pair, so it is queued.
  EXPECT_TRUE(Makeutl::Queue::Add_Source({main, Types::No_Name, 1}));
  EXPECT_TRUE(Add({main, Types::No_Name, 2}));
  // Five calls, of which the two that repeated file and index 0 added nothing.
  EXPECT_EQ(Makeutl::Queue::Queued_Count(), 3);
  EXPECT_EQ(Makeutl::Queue::File_At(3), main);
  EXPECT_EQ(Makeutl::Queue::File_At(4), Types::No_Name);
  // The first reset acted at start; another without force keeps the entries.
  Makeutl::Queue::Reset(false);
  EXPECT_EQ(Makeutl::Queue::Queued_Count(), 3);
  Makeutl::Queue::Source_Info taken;
  while (Makeutl::Queue::Take_Next(taken)) {
  }
  EXPECT_TRUE(Makeutl::Queue::Is_Done());
  EXPECT_EQ(Makeutl::Queue::Taken_Count(), 3);
  // Filled with values no entry has, to show that a failed take does not write to its argument.
  taken = {other, other, 9};
  EXPECT_FALSE(Makeutl::Queue::Take_Next(taken));
  EXPECT_EQ(taken.File, other);
  EXPECT_EQ(taken.Index, 9);
  // A forced reset empties the queue but the marks survive it.
  Makeutl::Queue::Reset(true);
  EXPECT_EQ(Makeutl::Queue::Queued_Count(), 0);
  EXPECT_EQ(Makeutl::Queue::Q_First, 1);
  EXPECT_TRUE(Makeutl::Queue::Is_Done());
  // This pair was queued before the reset, and its mark still refuses it although the queue is
  // empty.
  EXPECT_FALSE(Add({main, Types::No_Name, 0}));
  EXPECT_TRUE(Add({other, Types::No_Name, 0}));
  Makeutl::Queue::Clear_Marks();
  EXPECT_TRUE(Add({main, Types::No_Name, 0}));
  EXPECT_TRUE(Add({main, Types::No_Name, 1}));
  // Clearing the marks left the queue alone: it now holds other, then main with index 0 and with
  // index 1, none taken.
  EXPECT_FALSE(Makeutl::Queue::Is_Done());
  EXPECT_TRUE(Makeutl::Queue::Take_Next(taken));
  // Entries come out in the order they were added, and other was the first one accepted after the
  // reset.
  EXPECT_EQ(taken.File, other);
}

TEST_F(Makeutl_Test, QueueKeepsManyFilesInOneBucket) {
  // Files whose identifiers differ by 2048 share a bucket; each is still queued once.
  std::vector<Types::Name_Id> names;
  // With 5000 names in 2048 buckets at least one chain holds three marks or more, whatever the
  // identifiers are.
  for (int i = 0; i < 5000; ++i)
    names.push_back(Makeutl::Enter_Name("f" + std::to_string(i) + ".adb"));
  for (Types::Name_Id name : names)
    ASSERT_TRUE(Makeutl::Queue::Add({name, Types::No_Name, 0}));
  // A separate pass, so that older marks are looked up after newer ones have been put in front of
  // them.
  for (Types::Name_Id name : names)
    ASSERT_FALSE(Makeutl::Queue::Add({name, Types::No_Name, 0}));
  EXPECT_EQ(Makeutl::Queue::Queued_Count(), 5000);
  Makeutl::Queue::Clear_Marks();
}

TEST_F(Makeutl_Test, Hashes) {
  EXPECT_EQ(Makeutl::String_Hash(""), 0);
  EXPECT_EQ(Makeutl::String_Hash("a"), 97);
  // 97 * 65599 + 98 = 6363201, modulo 6151.
  EXPECT_EQ(Makeutl::String_Hash("ab"), 6363201 % 6151);
  // The product wraps in 32 bits.
  uint32_t h = 0;
  for (char c : std::string("a_rather_long_unit_name.adb"))
    h = h * 65599u + static_cast<unsigned char>(c);
  EXPECT_EQ(Makeutl::String_Hash("a_rather_long_unit_name.adb"), static_cast<Types::Int>(h % 6151));
  EXPECT_EQ(Makeutl::Name_Hash(Makeutl::Enter_Name("ab")), Makeutl::String_Hash("ab"));
  // Bytes of 255 would be negative as signed characters. The bound is the number of buckets.
  EXPECT_LT(Makeutl::String_Hash("\xff\xff\xff\xff\xff"), 6151);
}

} // namespace
