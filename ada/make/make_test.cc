// The build driver's command line and its tables, through Make.Scan_Argument as the start-up
// of a build calls it for every argument.
#include "ada/make/make.h"

#include "ada/frontend/debug.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/make/make_util.h"
#include "ada/make/switch_m.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using V = std::vector<std::string>;

// Copies a switch table, whose indexes start at 1, into a vector that can be compared with a
// literal list.
V Texts(const Make::Switch_Table& table) {
  V texts;
  for (Types::Int j = 1; j <= table.Last(); ++j)
    texts.push_back(*table[j]);
  return texts;
}

// Starts at 2 so that the result holds just the directories added by switches; a scan that adds
// none gives an empty list.
V Source_Dirs() {
  V dirs;
  for (Types::Int j = 2; j <= Osint::Nb_Dir_In_Src_Search_Path(); ++j)
    dirs.push_back(Osint::Dir_In_Src_Search_Path(j));
  return dirs;
}
V Library_Dirs() {
  V dirs;
  for (Types::Int j = 2; j <= Osint::Nb_Dir_In_Obj_Search_Path(); ++j)
    dirs.push_back(Osint::Dir_In_Obj_Search_Path(j));
  return dirs;
}

std::string Captured;
void Capture(std::string_view text) {
  Captured += text;
}

// Starts each test with empty switch tables and known options. Some tests call SetUp again to
// begin a new command line, so it must reset whatever an earlier scan in the same test can change.
class Make_Test : public ::testing::Test {
protected:
  void SetUp() override {
    Types::Initialize();
    Namet::Start();
    Namet::Initialize();
    Osint::Initialize();
    Makeutl::Initialize();
    Switch::M::Initialize();
    Make::Initialize();
    // Scan_Argument remembers the section between calls; a leftover -cargs would send the next
    // case's switches to the compiler.
    Make::Current_Section = Make::None;
    Make::M_Switch_Count = 0;
    Make::Kob_Program = "kob";
    // Printing the usage uses this up, so it is set again to let each case print it once.
    Make::Usage_Pending = true;
    // -volec turns both phases off, so they have to be turned on again here.
    Make::Bind_Phase_On = Make::Link_Phase_On = true;
    Make::User_Mapping_File.reset();
    Opt::Search_Primary_Dir = true;
    Opt::Minimal_Recompilation = Opt::Verbose = Opt::Compile_Only = Opt::Sifter_Mode = false;
    Opt::Output_Name_Given = false;
    Make::Output_Name_Seen = false;
    Captured.clear();
    Output::Set_Output_Hook(Capture);
  }
  void TearDown() override { Output::Clear_Output_Hook(); }

  // Feeds the arguments in order, one call each. The order matters, as a section switch affects
  // those after it and -o takes its value from the next argument.
  static void Scan(const V& args) {
    for (const std::string& a : args)
      Make::Scan_Argument(a);
  }
};

// Each section switch redirects what follows, and -margs returns to the driver itself: the last -v
// sets Opt::Verbose instead of joining the linker switches.
TEST_F(Make_Test, SectionsSendSwitchesToTheirPrograms) {
  Scan({"main.adb", "-cargs", "-O2", "-voleVa", "-bargs", "-E", "-largs", "-lm", "-margs", "-v"});
  EXPECT_EQ(Texts(Make::Kob_Switches), (V{"-O2", "-voleVa"}));
  EXPECT_EQ(Texts(Make::Binder_Switches), (V{"-E"}));
  EXPECT_EQ(Texts(Make::Linker_Switches), (V{"-lm"}));
  EXPECT_TRUE(Opt::Verbose);
  EXPECT_EQ(Makeutl::Mains::Count(), 1);
  EXPECT_TRUE(Make::Main_On_Command_Line);
}

TEST_F(Make_Test, SwitchesByText) {
  // One command line with the switches expected for each program, the expected M_Switch_Count and
  // the directories added to the source and library search paths.
  struct Case {
    V Args;
    V Kob, Binder, Linker;
    Types::Int M_Count;
    V Source, Library;
  };
  // The section decides how far a switch reaches. Alone, -I/inc goes to compiler and binder and to
  // both search paths; after -cargs it reaches only the compiler and the source path. Some
  // switches are rewritten: -aL/l becomes -aO/l for the binder. Near misses are covered too: -pg
  // is also passed to the linker, -pgx is not. The --KOB row has two blanks in a row, which must
  // not produce an empty switch.
  const Case cases[] = {
      {{"-O2"}, {"-O2"}, {}, {"-O2"}, 0, {}, {}},
      {{"-pg"}, {"-pg"}, {}, {"-pg"}, 0, {}, {}},
      {{"-pgx"}, {"-pgx"}, {}, {}, 0, {}, {}},
      {{"-m64"}, {"-m64"}, {}, {"-m64"}, 1, {}, {}},
      {{"-mieee"}, {"-mieee"}, {}, {"-mieee"}, 0, {}, {}},
      {{"-cargs", "-m64"}, {"-m64"}, {}, {}, 1, {}, {}},
      {{"-cargs", "-o", "x"}, {"-o", "x"}, {}, {}, 0, {}, {}},
      {{"-I/inc"}, {"-I/inc"}, {"-I/inc"}, {}, 0, {"/inc/"}, {"/inc/"}},
      {{"-cargs", "-I/inc"}, {"-I/inc"}, {}, {}, 0, {"/inc/"}, {}},
      {{"-bargs", "-I/inc"}, {}, {"-I/inc"}, {}, 0, {}, {"/inc/"}},
      {{"-largs", "-I/inc"}, {}, {}, {"-I/inc"}, 0, {}, {}},
      {{"-aI/s"}, {"-I/s"}, {"-aI/s"}, {}, 0, {"/s/"}, {}},
      {{"-aO/o"}, {}, {"-aO/o"}, {}, 0, {}, {"/o/"}},
      {{"-aL/l"}, {}, {"-aO/l"}, {}, 0, {}, {"/l/"}},
      {{"-A/a"}, {"-I/a"}, {"-aO/a"}, {}, 0, {"/a/"}, {"/a/"}},
      {{"-bargs", "-aO/o"}, {}, {"-aO/o"}, {}, 0, {}, {}},
      {{"-L/lib"}, {}, {}, {"-L/lib"}, 0, {}, {}},
      {{"-g"}, {"-g"}, {}, {"-g"}, 0, {}, {}},
      {{"--param=x"}, {"--param=x"}, {}, {"--param=x"}, 0, {}, {}},
      {{"-nostdlib"}, {}, {"-nostdlib"}, {"-nostdlib"}, 0, {}, {}},
      {{"-nostdinc"}, {"-nostdinc"}, {"-nostdinc"}, {}, 0, {}, {}},
      {{"-abc-"}, {"-abc-"}, {}, {}, 0, {}, {}},
      {{"-param=x"}, {"-param=x"}, {}, {}, 0, {}, {}},
      {{"-RTS="}, {"-RTS="}, {}, {}, 0, {}, {}},
      {{"-voleh", "-voleh"}, {}, {}, {}, 0, {}, {}},
      {{"-vP2", "-Xa=b", "-aPdir"}, {}, {}, {}, 0, {}, {}},
      {{"-o", "x"}, {}, {}, {"-o", "x"}, 0, {}, {}},
      {{"--KOB=mykob -v  -g"}, {"-v", "-g"}, {}, {}, 0, {}, {}},
  };
  for (const Case& c : cases) {
    // Each row needs fresh tables and search paths, or the switches of the rows before it would
    // show up in its results.
    SetUp();
    Scan(c.Args);
    // Names the failing row by its first one or two arguments.
    const std::string what = c.Args[0] + (c.Args.size() > 1 ? " " + c.Args[1] : "");
    EXPECT_EQ(Texts(Make::Kob_Switches), c.Kob) << what;
    EXPECT_EQ(Texts(Make::Binder_Switches), c.Binder) << what;
    EXPECT_EQ(Texts(Make::Linker_Switches), c.Linker) << what;
    EXPECT_EQ(Make::M_Switch_Count, c.M_Count) << what;
    EXPECT_EQ(Source_Dirs(), c.Source) << what;
    EXPECT_EQ(Library_Dirs(), c.Library) << what;
    TearDown();
  }
}

TEST_F(Make_Test, SwitchEffects) {
  // Only the exact -m is the driver's own option; longer ones such as -m64 are passed on, as the
  // table above shows.
  Scan({"-m"});
  EXPECT_TRUE(Opt::Minimal_Recompilation);

  SetUp();
  // Without a section, -I- is consumed by the driver; after -cargs it has the same effect but is
  // also handed to the compiler.
  Scan({"-I-"});
  EXPECT_FALSE(Opt::Search_Primary_Dir);
  EXPECT_TRUE(Make::Kob_Switches.Is_Empty());
  SetUp();
  Scan({"-cargs", "-I-"});
  EXPECT_FALSE(Opt::Search_Primary_Dir);
  EXPECT_EQ(Texts(Make::Kob_Switches), (V{"-I-"}));

  SetUp();
  Scan({"--KOB=mykob"});
  EXPECT_EQ(Make::Kob_Program, "mykob");

  // -voleh prints the usage once.
  SetUp();
  Scan({"-voleh", "-voleh"});
  const std::string usage_line = "  opts  name  {[-cargs opts]";
  // Equal first and last positions mean a single occurrence. They are also equal when the line is
  // absent, so the next check is needed as well.
  EXPECT_EQ(Captured.find(usage_line), Captured.rfind(usage_line));
  EXPECT_NE(Captured.find(usage_line), std::string::npos);

  // -volec stops after compiling; -volecC only checks semantics for the analyser.
  SetUp();
  Scan({"-volec"});
  EXPECT_TRUE(Opt::Compile_Only);
  EXPECT_FALSE(Make::Bind_Phase_On || Make::Link_Phase_On);
  EXPECT_EQ(Opt::Compiler_Mode, Opt::Compiler_Check_Semantics);
  SetUp();
  Scan({"-volecC"});
  EXPECT_TRUE(Opt::Sifter_Mode);
  // -volecC begins with the same letters as -volec but must not be taken for it, so compiling only
  // stays off and both phases stay on.
  EXPECT_FALSE(Opt::Compile_Only);
  EXPECT_TRUE(Make::Bind_Phase_On && Make::Link_Phase_On);

  SetUp();
  // Only the first equals sign after -C separates the value; the second belongs to the file name.
  Scan({"-C=a=b"});
  EXPECT_EQ(Make::User_Mapping_File, "a=b");
}

TEST_F(Make_Test, AddSwitchInFrontAndTableGrowth) {
  Make::Add_Switch("-a", Make::Binder);
  Make::Add_Switch("-b", Make::Binder);
  // The false argument puts the switch in front of those already there, giving -z, -a, -b.
  Make::Add_Switch("-z", Make::Binder, false);
  EXPECT_EQ(Texts(Make::Binder_Switches), (V{"-z", "-a", "-b"}));

  // The growth message is printed only under this debug flag. SetUp does not reset it, so it is
  // switched off again right after the loop.
  Debug::Debug_Flag_D = true;
  for (int j = 1; j <= 21; ++j)
    Make::Add_Switch("-s" + std::to_string(j), Make::Compiler);
  Debug::Debug_Flag_D = false;
  // The 21 switches make the table grow, with a reported size of 40. The count and the last entry
  // show that nothing was lost on the way.
  EXPECT_EQ(Make::Kob_Switches.Last(), 21);
  EXPECT_EQ(*Make::Kob_Switches[21], "-s21");
  EXPECT_NE(Captured.find("--> Allocating new Make.Kob_Switches table, size = 40"),
            std::string::npos)
      << Captured;
}

// Units are compared without their directory: marking /src/p.adb also marks p.adb and
// /other/p.adb, but not q.adb.
TEST_F(Make_Test, ObsoletedBySimpleName) {
  Make::Reset_Obsoleted();
  Make::Add_Obsoleted(Namet::Lookup_Or_Enter_Name_From_String("/src/p.adb"));
  EXPECT_TRUE(Make::Is_Obsoleted(Namet::Lookup_Or_Enter_Name_From_String("p.adb")));
  EXPECT_TRUE(Make::Is_Obsoleted(Namet::Lookup_Or_Enter_Name_From_String("/other/p.adb")));
  EXPECT_FALSE(Make::Is_Obsoleted(Namet::Lookup_Or_Enter_Name_From_String("q.adb")));
  Make::Reset_Obsoleted();
  EXPECT_FALSE(Make::Is_Obsoleted(Namet::Lookup_Or_Enter_Name_From_String("p.adb")));
}

TEST_F(Make_Test, BadCompilationsInEntryOrder) {
  const auto name = Namet::Lookup_Or_Enter_Name_From_String;
  Make::Bad_Compilation.Append({name("a.adb"), name("a"), true});
  // An entry without a file name between two good ones must not keep the later one from being
  // reported.
  Make::Bad_Compilation.Append({Types::No_Name, name("x"), true});
  // The last field selects the message: true gives "compilation error", false gives "not found".
  Make::Bad_Compilation.Append({name("b.adb"), name("b"), false});
  Make::Report_Bad_Compilations();
  const size_t a = Captured.find("\"a.adb\" compilation error");
  const size_t b = Captured.find("\"b.adb\" not found");
  // These are assertions because comparing positions means nothing if either message is absent.
  ASSERT_NE(a, std::string::npos) << Captured;
  ASSERT_NE(b, std::string::npos) << Captured;
  EXPECT_LT(a, b);
}

} // namespace
