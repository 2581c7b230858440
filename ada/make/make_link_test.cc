// The build driver's check whether an executable is older than what it is made of, over
// files whose time stamps the tests set.
#include "ada/make/make.h"

#include "ada/frontend/ali.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/make/make_util.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/time.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Captured;
// The added newline keeps the texts of separate calls apart.
void Capture(std::string_view text) {
  Captured += text;
  Captured += '\n';
}

// Noon leaves room for the offsets used below, from -100 to +60 seconds, without crossing into
// another day.
constexpr time_t Base = 1'767'225'600 + 12 * 3600; // noon of one day

// Runs Check_Executable on real files in a temporary directory. The messages are captured, since
// they show which reason for relinking was chosen.
class Executable_Check : public ::testing::Test {
protected:
  fs::path Dir;

  void SetUp() override {
    Types::Initialize();
    Namet::Start();
    Namet::Initialize();
    Osint::Initialize();
    ALI::Initialize();
    ALI::Reset_ALI_Tables();
    Makeutl::Initialize();
    Make::Initialize();
    // Check_Executable skips its tests when this is already true, so a value left by an earlier
    // test would hide the result.
    Make::Relink_Needed = false;
    // The reasons for a relink are verbose messages, and Quiet would suppress "up to date."; both
    // settings matter to what Captured receives.
    Opt::Verbose = true;
    Opt::Verbose_Level = Opt::Verbosity_High;
    Opt::Quiet = Opt::No_Main_Program = false;
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char pattern[] = "/tmp/exe-check-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Dir = pattern;
    Captured.clear();
    Output::Set_Output_Hook(Capture);
  }
  void TearDown() override {
    Output::Clear_Output_Hook();
    Opt::Verbose = false;
    fs::remove_all(Dir);
  }

  std::string File(const std::string& name, time_t stamp) {
    const std::string path = (Dir / name).string();
    // A whole ELF header (64-bit, little-endian, no section table): an empty executable, or
    // one that does not begin with the ELF magic, counts as missing.
    std::FILE* f = std::fopen(path.c_str(), "w");
    EXPECT_NE(f, nullptr);
    // Elements without an initializer are zero, which leaves the section table fields empty.
    unsigned char header[64] = {0x7f, 'E', 'L', 'F', 2, 1, 1};
    std::fwrite(header, 1, sizeof header, f);
    std::fclose(f);
    const timeval times[2] = {{stamp, 0}, {stamp, 0}};
    // Set after the file is closed, since writing would move the modification time to the present.
    utimes(path.c_str(), times);
    return path;
  }

  static Types::Name_Id Name(const std::string& text) {
    return Namet::Lookup_Or_Enter_Name_From_String(text);
  }

  // Passes the object's own stamp as that of the newest object. It is a local copy because
  // Check_Executable may overwrite it.
  bool Check(const std::string& exe, const std::string& mro) {
    Types::Time_Stamp stamp = Osint::File_Time_Stamp(Name(mro));
    return Make::Check_Executable(Name(exe), Name("main.adb"), Name(mro), stamp);
  }
};

// Fixes the tolerance of the comparison: 2 seconds newer is still up to date, 3 seconds newer
// relinks. The first check leaves Relink_Needed false, so the second can follow without a reset.
TEST_F(Executable_Check, ObjectTwoSecondsNewerOnTheSameDayIsNotNewer) {
  const std::string exe = File("main", Base);
  EXPECT_FALSE(Check(exe, File("main.o", Base + 2)));
  EXPECT_NE(Captured.find("up to date."), std::string::npos) << Captured;
  EXPECT_TRUE(Check(exe, File("later.o", Base + 3)));
  EXPECT_NE(Captured.find("\"" + (Dir / "later.o").string() + "\" ("), std::string::npos)
      << Captured;
  EXPECT_NE(Captured.find(") newer than \"" + exe + "\" ("), std::string::npos) << Captured;
}

TEST_F(Executable_Check, NewerArchiveOfALibrarySwitchRelinks) {
  const std::string exe = File("main", Base);
  // Being 100 seconds older than the executable, the object gives no reason to relink; only the
  // archive, 60 seconds newer, can.
  const std::string object = File("main.o", Base - 100);
  fs::create_directory(Dir / "lib");
  File("lib/libm.a", Base + 60);
  Osint::Add_Library_Search_Dir((Dir / "lib").string());
  Make::Add_Switch("-lm", Make::Linker);
  EXPECT_TRUE(Check(exe, object));
  EXPECT_NE(Captured.find((Dir / "lib/libm.a").string() + "\" ("), std::string::npos) << Captured;
}

TEST_F(Executable_Check, MissingObjectAmongTheLinkerSwitchesRelinks) {
  const std::string exe = File("main", Base);
  const std::string object = File("main.o", Base - 100);
  // Never created, so its stamp is blank. The message has to name this file, not the executable,
  // which exists.
  const std::string extra = (Dir / "extra.o").string();
  Make::Add_Switch(extra, Make::Linker);
  EXPECT_TRUE(Check(exe, object));
  EXPECT_NE(Captured.find("  \"" + extra + "\" missing."), std::string::npos) << Captured;
}

TEST_F(Executable_Check, ValuesOfLinkerSwitchesAreNotExamined) {
  const std::string exe = File("main", Base);
  const std::string object = File("main.o", Base - 100);
  // The path after each option does not exist, so examining it as a file would ask for a relink,
  // as in the test above.
  for (const char* option : {"-L", "-u", "-Xlinker"}) {
    Make::Linker_Switches.Set_Empty();
    Make::Add_Switch(option, Make::Linker);
    Make::Add_Switch((Dir / "nosuch").string(), Make::Linker);
    // Keeps a failure with one option from carrying over to the next.
    Make::Relink_Needed = false;
    EXPECT_FALSE(Check(exe, object)) << option;
  }
}

TEST_F(Executable_Check, MissingExecutableIsReportedUnlessNoMainProgram) {
  const std::string exe = (Dir / "main").string();
  const std::string object = File("main.o", Base);
  EXPECT_TRUE(Check(exe, object));
  EXPECT_NE(Captured.find("  \"" + exe + "\" missing."), std::string::npos) << Captured;
  Captured.clear();
  // The first check left this true; clearing it makes the second run the whole decision again.
  Make::Relink_Needed = false;
  // Changes only the message: the relink is still asked for, but nothing is printed.
  Opt::No_Main_Program = true;
  EXPECT_TRUE(Check(exe, object));
  EXPECT_EQ(Captured, "");
  Opt::No_Main_Program = false;
}

} // namespace
