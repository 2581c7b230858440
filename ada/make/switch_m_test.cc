// The build driver's switch scanner and the compiler-switch splitter.
#include "ada/make/switch_m.h"

#include "ada/frontend/debug.h"
#include "ada/frontend/opt.h"
#include "ada/make/make.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// Copies the texts out so that cases compare by content; the pointers themselves are tested in
// ComponentsAreSharedAndListsGrow.
std::vector<std::string> Split(std::string_view s) {
  std::vector<std::string> texts;
  for (const std::string* c : Switch::M::Compiler_Switch_Components(s))
    texts.push_back(*c);
  return texts;
}

TEST(SwitchM, ScanVerboseForms) {
  struct Case {
    const char* S;
    bool Answer, Verbose;
    // Compared just when Answer is true; in the False rows it merely repeats the starting level.
    Opt::Verbosity_Level_Type Level;
  };
  const Case cases[] = {
      {"-v", true, true, Opt::Verbosity_High},
      {"-vl", true, true, Opt::Verbosity_Low},
      {"-vm", true, true, Opt::Verbosity_Medium},
      {"-vx", false, true, Opt::Verbosity_Medium}, // verbose set, passed on to the compiler
      {"-vlx", false, false, Opt::Verbosity_Medium},
  };
  for (const Case& c : cases) {
    // The options are globals that survive from case to case, so both are reset; otherwise "-vlx"
    // would find Verbose still set by "-vx".
    Opt::Verbose = false;
    Opt::Verbose_Level = Opt::Verbosity_Medium;
    EXPECT_EQ(Switch::M::Scan_Make_Switch(c.S), c.Answer) << c.S;
    EXPECT_EQ(Opt::Verbose, c.Verbose) << c.S;
    if (c.Answer)
      EXPECT_EQ(Opt::Verbose_Level, c.Level) << c.S;
  }
  // Puts the globals back for the tests that run later in the same process.
  Opt::Verbose = false;
  Opt::Verbose_Level = Opt::Verbosity_High;
}

TEST(SwitchM, ScanNumbersFlagsAndLongSwitches) {
  // The '=' form and the plain form both reach Scan_Natural; the '=' is skipped there.
  ASSERT_TRUE(Switch::M::Scan_Make_Switch("-j=4"));
  EXPECT_EQ(Opt::Max_Compile_Jobs, 4);
  ASSERT_TRUE(Switch::M::Scan_Make_Switch("-j0"));
  // Repeats the scanner's own rule, so the expectation holds on a machine with any number of
  // threads, or one that reports 0.
  EXPECT_EQ(Opt::Max_Compile_Jobs,
            static_cast<Types::Int>(std::max(1u, std::thread::hardware_concurrency())));
  Opt::Max_Compile_Jobs = 1;

  ASSERT_TRUE(Switch::M::Scan_Make_Switch("-eI=3"));
  EXPECT_EQ(Opt::Main_Unit_Index, 3);
  Opt::Main_Unit_Index = 0;

  ASSERT_TRUE(Switch::M::Scan_Make_Switch("-dab"));
  // One switch carries several flags, one for each letter after 'd'.
  EXPECT_TRUE(Debug::Debug_Flag_A && Debug::Debug_Flag_B);
  Debug::Debug_Flag_A = Debug::Debug_Flag_B = false;

  ASSERT_TRUE(Switch::M::Scan_Make_Switch("-we"));
  EXPECT_EQ(Opt::Warning_Handling, Opt::Treat_As_Error);
  Opt::Warning_Handling = Opt::Normal;

  ASSERT_TRUE(Switch::M::Scan_Make_Switch("--subdirs=obj"));
  EXPECT_EQ(Make::Subdirectory, "obj");
  Make::Subdirectory.reset();

  ASSERT_TRUE(Switch::M::Scan_Make_Switch("-c"));
  EXPECT_TRUE(Opt::Compile_Only && Opt::Steps_Given);
  Opt::Compile_Only = Opt::Steps_Given = false;

  // Not the driver's: left to the compiler, nothing changed.
  for (const char* s : {"-wex", "-voleX", "-O2", "-aP", "-aIdir", "-I", "-Idir", "-5"})
    EXPECT_FALSE(Switch::M::Scan_Make_Switch(s)) << s;
  // The directory makes the difference: "-aP" in the list above is refused for having three
  // characters, while this one is claimed.
  EXPECT_TRUE(Switch::M::Scan_Make_Switch("-aPdir"));
}

// EXPECT_EXIT runs its statement in a child process, so neither the fatal exit nor the options set
// on the way reach the other tests.
TEST(SwitchMDeathTest, ScanRefusals) {
  struct Case {
    const char* S;
    const char* Message;
  };
  // "-j" and "-w" fail as unknown two-character switches, before a number or warning mode is
  // looked for. "-jx" is long enough to reach the number scan and gets its message instead.
  // "-j1000000" is one above the largest number allowed.
  const Case cases[] = {
      {"-", "invalid switch: -"},
      {"-j", "invalid switch: -j"},
      {"-w", "invalid switch: -w"},
      {"-j4x", "invalid switch: -j4x"},
      {"-jx", "missing numeric value for switch: j"},
      {"-j1000000", "numeric value out of range for switch: j"},
      {"-eI0", "numeric value out of range for switch: e"},
      {"-eLx", "invalid switch: -eLx"},
      {"-da1", "invalid switch: -da1"},
      {"--subdirs=", "invalid switch: --subdirs="},
      {"--create-missing-dirsx", "invalid switch: --create-missing-dirsx"},
  };
  // The pattern starts at ": " because the program name before it varies, and "\n$" requires the
  // message to be the last thing written.
  for (const Case& c : cases)
    EXPECT_EXIT(Switch::M::Scan_Make_Switch(c.S), testing::ExitedWithCode(4),
                std::string(": ") + c.Message + "\n$")
        << c.S;
  // Both calls must be in the same statement: the first sets Output_Name_Given in the child, and
  // the second fails on finding it set.
  EXPECT_EXIT(
      {
        Switch::M::Scan_Make_Switch("-o");
        Switch::M::Scan_Make_Switch("-o");
      },
      testing::ExitedWithCode(4), ": duplicate -o switch\n$");
  // The flags before the bad character stay set.
  EXPECT_EXIT(
      {
        Debug::Debug_Flag_A = false;
        std::atexit([] { std::fputs(Debug::Debug_Flag_A ? "a set\n" : "a clear\n", stderr); });
        Switch::M::Scan_Make_Switch("-da1");
      },
      testing::ExitedWithCode(4), "invalid switch: -da1\na set\n$");
}

TEST(SwitchM, SplitComponents) {
  using V = std::vector<std::string>;
  struct Case {
    const char* S;
    V Components;
  };
  // An empty list stands for a count of 0, which covers refusals such as "-voleaz" and also
  // "-voleW", where parsing succeeds with no component. "-pgx" shows that "-p" and "-pg" are
  // matched whole, and "O2" that a leading '-' is required.
  const Case cases[] = {
      {"-volewae", {"-volewa", "-volewe"}},
      {"-voleapn", {"-volea", "-volep", "-volen"}},
      {"-volek8a", {"-volek8", "-volea"}},
      {"-voley3M80b", {"-voley3", "-voleyM80", "-voleyb"}},
      {"-volewa.eb", {"-volewa", "-volew.e", "-volewb"}},
      {"-volew.", {"-volew."}},
      {"-voledab", {"-voleda", "-voledb"}},
      {"-voledab/x", {"-voleda", "-voledb"}},
      {"-voleeI=4a", {"-voleeI=4", "-volea"}},
      {"-voleepdefs", {"-voleep=defs"}},
      {"-voleep=defs", {"-voleep=defs"}},
      {"-voleep", {"-voleep="}},
      {"-voleeDX=1", {"-voleeDX=1"}},
      {"-voleo13n2", {"-voleo13", "-volen2"}},
      {"-voleWb", {"-voleWb"}},
      {"-voleW", {}},
      {"-vole2012", {"-vole2012"}},
      {"-volea2012", {"-volea", "-vole2012"}},
      {"-vole83", {"-vole83"}},
      {"-voleR2s", {"-voleR2s"}},
      {"-voleR", {"-voleR"}},
      {"-voleyM", {}},
      {"-voleaz", {}},
      {"-volew", {}},
      {"-voled", {}},
      {"-voled0", {}},
      {"-vole", {}},
      {"-vole2022", {}},
      {"-vole834", {}},
      {"-voleR5", {}},
      {"-voleep=", {}},
      {"-voleea", {}},
      {"-volei", {}},
      {"-O2", {"-O2"}},
      {"-fPIC", {"-fPIC"}},
      {"-m64", {"-m64"}},
      {"-ggdb", {"-ggdb"}},
      {"-pg", {"-p"}},
      {"-p", {"-p"}},
      {"-w", {"-volews", "-w"}},
      {"-k8", {"-volek8"}},
      {"-Wall", {"-volewa", "-Wall"}},
      {"--RTS=mtp", {"--RTS=mtp", "-mrtp"}},
      {"--RTS=zfp", {"--RTS=zfp"}},
      {"-fstack-check", {"-fstack-check=specific"}},
      {"-I/usr", {}},
      {"-c", {}},
      {"-nostdinc", {}},
      {"-pgx", {}},
      {"--param=a", {}},
      {"O2", {}},
      {"-", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Split(c.S), c.Components) << c.S;
}

TEST(SwitchM, ComponentsAreSharedAndListsGrow) {
  // -volewa from -volewa and from -Wall: one string; splitting again makes nothing new.
  const auto a = Switch::M::Compiler_Switch_Components("-volewa");
  const auto b = Switch::M::Compiler_Switch_Components("-Wall");
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 2u);
  // Compares addresses, not texts: both switches must hand out the single interned "-volewa".
  EXPECT_EQ(a[0], b[0]);
  const Types::Int last = Switch::M::Normalized_Switches.Last();
  // The vectors hold pointers, so equality here means the very same strings came back in the same
  // order.
  EXPECT_EQ(Switch::M::Compiler_Switch_Components("-Wall"), b);
  // An unchanged last index shows that the second split of "-Wall" added no duplicates to the
  // table.
  EXPECT_EQ(Switch::M::Normalized_Switches.Last(), last);

  // Past ten and twenty components the caller's list doubles.
  Switch::M::Component_List list;
  Types::Nat count = 0;
  // Fifteen lower-case and six upper-case letters make 21 components, so the list grows from 10 to
  // 20 and then to 40, and index 20 holds the last one, for 'H'.
  Switch::M::Split_Compiler_Switch("-voleabcfghlpqrstuvxABCEFH", list, count);
  EXPECT_EQ(count, 21);
  EXPECT_EQ(list.size(), 40u);
  EXPECT_EQ(*list[20], "-voleH");
  // 'z' is refused at once, so count drops to 0 while the list keeps its old entries; count alone
  // says how many are valid.
  Switch::M::Split_Compiler_Switch("-volez", list, count);
  EXPECT_EQ(count, 0);
}

} // namespace
