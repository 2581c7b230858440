// The binder's command line as the run hands it each argument (main files, the switches it
// scans itself and those of Switch.B), the default and given binder file names, and the
// version texts the library-version check compares. Refusals end the process and run as
// program tests (tests/ada/volebind-*.test).
#include "ada/bind/bcheck.h"
#include "ada/bind/bind_env.h"
#include "ada/bind/bind_opt.h"
#include "ada/bind/binder_files.h"
#include "ada/bind/volebind.h"
#include "ada/frontend/debug.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/test_support.h"
#include "ada/frontend/types.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Feeds single arguments to Volebind::Scan_Argument and reads the result from the option
// variables, the scan state, the file queue or the environment table. The suite sets up the type,
// name and file services once and names the binder as the running program. Nothing is reset
// between tests, so settings persist within a process, and a test that depends on a starting value
// sets it itself or counts on being the first to touch it.
class Bind_Test : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    Types::Initialize();
    Namet::Start();
    Namet::Initialize();
    Osint::Initialize();
    Osint::Set_Program(Osint::Binder);
  }
};

// Taking a file also makes it the current one, from which the default binder file names are
// formed.
std::string Take() {
  return Namet::Name_As_String(Binder_Files::Next_Library_File());
}

TEST_F(Bind_Test, MainFilesAndDefaultBinderNames) {
  // The extension is added unless the name already has one with something before it, so ".ali"
  // becomes ".ali.ali". A lone "-" is a file name, not a switch.
  for (const char* arg : {"main", ".ali", "-", "x.ali"})
    Volebind::Scan_Argument(arg);
  for (const char* expected : {"main.ali", ".ali.ali", "-.ali", "x.ali"})
    EXPECT_EQ(Take(), expected);
  EXPECT_FALSE(Binder_Files::More_Library_Files());

  // The base drops the directory and only the last extension; files go to the current
  // directory.
  struct Case {
    const char* Main;
    const char* Spec;
    const char* Body;
  };
  for (const Case& c : {Case{"obj/main.ali", "b~main.ads", "b~main.adb"},
                        Case{"main.unit.ali", "b~main.unit.ads", "b~main.unit.adb"}}) {
    // The file must be scanned and taken before the names are asked for, because an empty given
    // name means the last file taken.
    Volebind::Scan_Argument(c.Main);
    Take();
    EXPECT_EQ(Binder_Files::Binder_File_Name_For("", 's'), c.Spec) << c.Main;
    EXPECT_EQ(Binder_Files::Binder_File_Name_For("", 'b'), c.Body) << c.Main;
  }
  // A given name is used as it stands for the body, and only its extension changes for the spec.
  EXPECT_EQ(Binder_Files::Binder_File_Name_For("x.adb", 's'), "x.ads");
  EXPECT_EQ(Binder_Files::Binder_File_Name_For("x.adb", 'b'), "x.adb");

  // Two mains: without a main program (-n) the last one taken names the files; with one the
  // run goes back to the first.
  Volebind::Scan_Argument("a.ali");
  Volebind::Scan_Argument("b.ali");
  Take();
  Take();
  EXPECT_EQ(Binder_Files::Binder_File_Name_For("", 'b'), "b~b.adb");
  // Four files came from the first list and two from the cases, so a.ali is the seventh and b.ali
  // the eighth.
  Binder_Files::Set_Current_File_Index(7); // a.ali: the seventh main taken here
  EXPECT_EQ(Binder_Files::Binder_File_Name_For("", 's'), "b~a.ads");
}

TEST_F(Bind_Test, OutputNameFollowsDashO) {
  // Cleared by hand because both live for the whole process, and an earlier -o would make the
  // first expectation pass by itself.
  Opt::Output_Name_Given = false;
  Volebind::State = {};
  Volebind::Scan_Argument("-o");
  EXPECT_TRUE(Opt::Output_Name_Given);
  // After -o the next plain argument is the output name and is not queued as a main file.
  Volebind::Scan_Argument("x.adb");
  EXPECT_TRUE(Volebind::State.Binder_File_Name_Seen);
  EXPECT_EQ(Volebind::State.Binder_File_Name, "x.adb");
  Volebind::Scan_Argument("-F=map.txt");
  EXPECT_EQ(Volebind::State.Mapping_File_Name, "map.txt");
}

TEST_F(Bind_Test, SwitchesTheRunScansItself) {
  // Set first, so that the false below shows that -L cleared it.
  Opt::Generate_Ada_Main = true;
  Volebind::Scan_Argument("-Lmylib");
  EXPECT_TRUE(Opt::Library_Build);
  EXPECT_FALSE(Opt::Generate_Ada_Main);
  EXPECT_EQ(Opt::Init_Routine_Name, "mylibinit");
  EXPECT_EQ(Opt::Final_Routine_Name, "mylibfinal");
  EXPECT_EQ(Opt::Main_Routine_Name, "mylibmain");

  // Letters are folded to upper case and digits kept: "-S0f" gives '0' and 'F', and the already
  // folded "-SHI" is unchanged.
  const std::pair<const char*, std::array<char, 2>> scalars[] = {
      {"-Sev", {'E', 'V'}}, {"-S0f", {'0', 'F'}}, {"-Sin", {'I', 'N'}}, {"-SHI", {'H', 'I'}}};
  for (const auto& [arg, pair] : scalars) {
    Volebind::Scan_Argument(arg);
    EXPECT_EQ(Opt::Scalars_Init_Mode, pair) << arg;
  }

  // The notice does not refuse the switch: the alternate name is recorded all the same.
  const auto written = Frontend_Test::Capture([] { Volebind::Scan_Argument("-Mfoo"); });
  EXPECT_EQ(written.Out, "volebind: -M not expected to be used on native platforms\n");
  EXPECT_TRUE(Opt::Alternate_Main_Given);
  EXPECT_EQ(Opt::Alternate_Main_Name, "foo");

  Volebind::Scan_Argument("-shared");
  EXPECT_TRUE(Opt::Shared_Runtime);
  // Follows -shared on purpose, to show that the later of the two wins.
  Volebind::Scan_Argument("-static");
  EXPECT_FALSE(Opt::Shared_Runtime);
  Volebind::Scan_Argument("-nostdlib");
  EXPECT_TRUE(Opt::No_Default_Library_Dirs);
  Volebind::Scan_Argument("-xdr");
  EXPECT_TRUE(Opt::Use_XDR_Streams);
}

TEST_F(Bind_Test, NumbersAndSizes) {
  struct Case {
    const char* Arg;
    Types::Int* Setting;
    Types::Int Value;
  };
  // -T multiplies by 1000, so 5 gives 5000. The suffix k multiplies by 1024 and m by 1048576, so
  // "-d2m" is 2097152. "-d2047m" is 2146435072, the largest whole number of m that fits a 32-bit
  // int; 2048 would be one past its maximum. A bare "-g" stands for level 2.
  const Case cases[] = {
      {"-T5", &Opt::Time_Slice_Value, 5000},
      {"-T=0", &Opt::Time_Slice_Value, 0},
      {"-d4k", &Opt::Primary_Stack_Size, 4096},
      {"-d2m", &Opt::Primary_Stack_Size, 2'097'152},
      {"-d2047m", &Opt::Primary_Stack_Size, 2047 * 1'048'576},
      {"-D12", &Opt::Secondary_Stack_Size, 12},
      {"-m3", &Opt::Error_Limit, 3},
      {"-Q0", &Opt::Extra_Secondary_Stacks, 0},
      {"-u7", &Opt::Stack_Analysis_Count, 7},
      {"-X9", &Opt::Default_Exit_Status, 9},
      {"-g", &Opt::Debug_Info_Level, 2},
      {"-g3", &Opt::Debug_Info_Level, 3},
  };
  for (const Case& c : cases) {
    // Each value is checked right after its scan, since later cases overwrite the same setting.
    Volebind::Scan_Argument(c.Arg);
    EXPECT_EQ(*c.Setting, c.Value) << c.Arg;
  }
  EXPECT_TRUE(Opt::Time_Slice_Given);
  EXPECT_TRUE(Opt::Stack_Analysis);
}

TEST_F(Bind_Test, DebugFlagsAndHostBinding) {
  Volebind::Scan_Argument("-dab");
  EXPECT_TRUE(Debug::Debug_Flag_A && Debug::Debug_Flag_B);
  // The dot selects a separate set of flags, so the plain flag of the same letter must stay down.
  Volebind::Scan_Argument("-d.x");
  EXPECT_TRUE(Debug::Debug_Flag_Dot_X);
  EXPECT_FALSE(Debug::Debug_Flag_X);
  Volebind::Scan_Argument("-d_a");
  EXPECT_TRUE(Debug::Debug_Flag_Underscore_A);
  // Checked between the two "-d_" switches: the underscore alone does not ask for host binding,
  // only the "c=" form does.
  EXPECT_FALSE(Opt::Cuda_Host_Binding);
  Volebind::Scan_Argument("-d_c=dev");
  EXPECT_TRUE(Opt::Cuda_Host_Binding);
  EXPECT_FALSE(Opt::Cuda_Device_Binding);
  EXPECT_EQ(Opt::Cuda_Device_Prefix, "dev");
  // An empty prefix is accepted and replaces the earlier one.
  Volebind::Scan_Argument("-d_c=");
  EXPECT_EQ(Opt::Cuda_Device_Prefix, "");
}

TEST_F(Bind_Test, LettersAndForms) {
  Volebind::Scan_Argument("-Es");
  EXPECT_TRUE(Opt::Exception_Tracebacks && Opt::Symbolic_Tracebacks);
  Volebind::Scan_Argument("-A=list.txt");
  EXPECT_TRUE(Opt::List_ALI_Files);
  EXPECT_EQ(Opt::ALI_List_File_Name, "list.txt");
  // Without "=" the objects are listed but no file name is set.
  Volebind::Scan_Argument("-O");
  EXPECT_TRUE(Opt::List_Objects);
  EXPECT_FALSE(Opt::Object_List_File_Name);
  Volebind::Scan_Argument("-Ra");
  EXPECT_TRUE(Opt::List_Closure && Opt::List_Closure_All);
  Volebind::Scan_Argument("-wE");
  EXPECT_EQ(Opt::Warning_Handling, Opt::Treat_Run_Time_Warnings_As_Errors);
  Volebind::Scan_Argument("-ws");
  EXPECT_EQ(Opt::Warning_Handling, Opt::Suppress);
  Volebind::Scan_Argument("-W8");
  EXPECT_EQ(Opt::Wide_Char_Method, Opt::Wcem_Utf8);
  EXPECT_TRUE(Opt::Upper_Half_Encoding);
  // Run after "-W8" so that there is a raised flag for this method to clear.
  Volebind::Scan_Argument("-Wb");
  EXPECT_FALSE(Opt::Upper_Half_Encoding);
  // -x and -s drive the same two flags in opposite directions, and the last one given decides.
  Volebind::Scan_Argument("-x");
  EXPECT_FALSE(Opt::Check_Source_Files || Opt::Require_All_Sources);
  Volebind::Scan_Argument("-s");
  EXPECT_TRUE(Opt::Check_Source_Files && Opt::Require_All_Sources);
  Volebind::Scan_Argument("-k");
  EXPECT_FALSE(Opt::Elab_Flag_Checks);
  Volebind::Scan_Argument("-i8");
  EXPECT_EQ(Opt::Identifier_Character_Set, '8');
}

TEST_F(Bind_Test, BindEnvironmentPairs) {
  // Only the first "=" splits, so the key is "a" and not "a=b". The third switch then finds that
  // key and replaces its value, which leaves two pairs.
  Volebind::Scan_Argument("-Va=b=c");
  Volebind::Scan_Argument("-Vkey");
  Volebind::Scan_Argument("-Va=again");
  // An assertion, not an expectation, because the lines below index the table. The count of two
  // also needs the table to be empty when the test starts.
  ASSERT_EQ(Volebind::Bind_Environment_Table.size(), 2u);
  const auto& [k1, v1] = Volebind::Bind_Environment_Table[0];
  EXPECT_EQ(Namet::Name_As_String(k1), "a");
  EXPECT_EQ(Namet::Name_As_String(v1), "again");
  const auto& [k2, v2] = Volebind::Bind_Environment_Table[1];
  EXPECT_EQ(Namet::Name_As_String(k2), "key");
  EXPECT_EQ(Namet::Name_As_String(v2), "");
}

TEST_F(Bind_Test, VersionNumbers) {
  using Pair = std::pair<int, int>;
  // "v16" and "v16.0" give the same pair, the case the library check reports without numbers.
  // "VOLE Lib v" stops at the length test, "w16" at the prefix, and the ten digits of 1234567890
  // exceed the nine that Decimal_Value takes.
  const std::pair<const char*, std::optional<Pair>> cases[] = {
      {"VOLE Lib v16", Pair{16, 0}},   {"VOLE Lib v16.1", Pair{16, 1}},
      {"VOLE Lib v16.0", Pair{16, 0}}, {"VOLE Lib v16.x", std::nullopt},
      {"VOLE Lib v", std::nullopt},    {"VOLE Lib vx", std::nullopt},
      {"VOLE Lib w16", std::nullopt},  {"VOLE Lib v1234567890", std::nullopt},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(Binder_Checks::Version_Number_Of(text), expected) << text;
  // Each part between underscores gets one capital and the rest is lowered, even an abbreviation.
  // Restriction names are printed this way in the consistency messages.
  EXPECT_EQ(Volebind::Mixed_Case("NO_IO"), "No_Io");
  EXPECT_EQ(Volebind::Mixed_Case("my_pkg"), "My_Pkg");
}

} // namespace
