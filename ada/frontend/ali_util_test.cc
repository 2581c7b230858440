// The source table as the binder and the build driver fill it from the D lines of the library
// files read: whether the recorded stamps of a source agree, measured against the source
// itself when it is found.
#include "ada/frontend/ali.h"
#include "ada/frontend/ali_util.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace ALI;

Name_Id N(const std::string& s) {
  return Namet::Lookup_Or_Enter_Name_From_String(s);
}

// Copies exactly as many characters as a stamp holds, so TEXT must be at least that long.
Types::Time_Stamp Stamp(const char* text) {
  Types::Time_Stamp t;
  std::copy(text, text + t.size(), t.begin());
  return t;
}

// One D line to be entered by Fill; Dummy marks a recorded stamp that must not be measured against
// the source.
struct Line {
  std::string File;
  Types::Time_Stamp Recorded;
  bool Dummy = false;
};

class Source_Table : public ::testing::Test {
protected:
  // The tables are global, so every test starts by setting them up again and emptying them.
  void SetUp() override {
    Types::Initialize();
    Namet::Start();
    Namet::Initialize();
    ALI::Initialize();
    Osint::Initialize();
    Reset_ALI_Tables();
    Util::Reset_Source_Table();
    // The pattern must be a writable array, because mkdtemp puts the real name in place of the X
    // characters.
    char pattern[] = "/tmp/ali-util-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    Dir = pattern;
    Source_Path = Dir + "/p.adb";
    std::FILE* f = std::fopen(Source_Path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("procedure P is begin null; end P;\n", f);
    std::fclose(f);
    // The expected stamp is read back from the file just written, which keeps the tests
    // independent of the clock.
    Own = Osint::File_Time_Stamp(N(Source_Path));
  }
  void TearDown() override {
    // The file goes first, since rmdir removes only an empty directory.
    std::remove(Source_Path.c_str());
    ::rmdir(Dir.c_str());
  }

  // One library file with these D lines, entered in the source table.
  void Fill(const std::vector<Line>& lines) {
    ALIs.Increment_Last();
    ALI_Id a = ALIs.Last();
    ALIs[a] = ALI_Record{};
    // The row number makes the name differ for each library file: p1.ali, p2.ali and so on.
    ALIs[a].ALI_File_Name = N("p" + std::to_string(a) + ".ali");
    // The range is opened before the lines are added and closed after them; with no lines,
    // Last_Sdep is one below First_Sdep and the filling does nothing.
    ALIs[a].First_Sdep = Sdep.Last() + 1;
    for (const Line& l : lines) {
      Sdep.Increment_Last();
      Sdep[Sdep.Last()] = Sdep_Record{};
      Sdep[Sdep.Last()].Source_File = N(l.File);
      Sdep[Sdep.Last()].Time_Stamp = l.Recorded;
      Sdep[Sdep.Last()].Dummy_Time_Stamp = l.Dummy;
    }
    ALIs[a].Last_Sdep = Sdep.Last();
    Util::Fill_Source_Table(a);
  }
  // FILE must have been entered by Fill before, as its row is found through the number on its
  // name.
  const Util::Source_Record& Row(const std::string& file) {
    return Util::Source[Namet::Get_Int_Info(N(file))];
  }

  std::string Dir, Source_Path;
  Types::Time_Stamp Own;
};

TEST_F(Source_Table, OneRecordedStampIsMeasuredAgainstTheSource) {
  const Types::Time_Stamp old = Stamp("19900101000000");
  ASSERT_NE(Own[0], ' ');
  struct Case {
    const char* Name;
    std::vector<std::vector<Line>> Alis;
    bool Found, Match;
  };
  const std::string missing = Dir + "/q.adb";
  // In the third case both files record the same old stamp, so comparing them with each other
  // would show no difference; only the source's own stamp turns the flag false. A missing source
  // has nothing to be measured against, so its single stamp counts as agreeing.
  const std::vector<Case> cases = {
      {"unchanged source", {{{Source_Path, Own}}}, true, true},
      {"source changed since its one compilation", {{{Source_Path, old}}}, true, false},
      {"changed source named by two files alike",
       {{{Source_Path, old}}, {{Source_Path, old}}},
       true,
       false},
      {"dummy stamp", {{{Source_Path, old, true}}}, true, true},
      {"missing source", {{{missing, old}}}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Rows and name marks of the previous case would otherwise be taken up by this one, as the
    // cases share a source.
    Reset_ALI_Tables();
    Util::Reset_Source_Table();
    for (const auto& lines : c.Alis)
      Fill(lines);
    const std::string& file = c.Alis[0][0].File;
    EXPECT_EQ(Row(file).Source_Found, c.Found);
    EXPECT_EQ(Row(file).All_Timestamps_Match, c.Match);
    // Own is expected even where the recorded stamp was older: a found source overrides what the
    // library file says.
    if (c.Found)
      EXPECT_EQ(Row(file).Stamp, Own);
  }
}

} // namespace
