// The style switch letters, read back through the saved form the library file records.
#include "ada/frontend/opt.h"
#include "ada/frontend/stylesw.h"
#include "ada/frontend/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The options, the message and the checking switch are process-wide, so they are cleared both
// before and after each test.
struct Style_Fixture : ::testing::Test {
  void SetUp() override {
    Stylesw::Reset_Options();
    Opt::Style_Checking = false;
    Opt::Ignore_Unknown_Letters = false;
    Stylesw::Style_Msg_Buf.clear();
  }
  void TearDown() override { SetUp(); }
};

std::string Trimmed_Save() {
  std::string saved = Stylesw::Save_Options();
  EXPECT_EQ(saved.size(), 64u);
  // For an all-blank form the search returns npos, and adding 1 wraps it to 0, which gives an
  // empty string.
  return saved.substr(0, saved.find_last_not_of(' ') + 1);
}

TEST_F(Style_Fixture, LettersTable) {
  struct Case {
    bool from_default; // start from -voley's set instead of nothing
    const char* options;
    bool ok;
    const char* saved_or_message; // the saved form on success, the message on failure
    int column;                   // of the failure
    bool checking;                // Opt.Style_Checking afterwards (on success)
    int max_line_length;          // afterwards (on success)
  };
  // Expected texts follow the saved order, not the order typed: m comes back as M79 at the end,
  // and "L12 M100" as M100L12. The pairs "yN" and "Ny", and "-m" and "-M", differ in what remains
  // afterwards. The failing rows check that the column is that of the letter, as in "a-y", where
  // it is 3.
  const Case cases[] = {
      {false, "3aAbcefhiklmnprst", true, "3aAbcefhiklnprstM79", 0, true, 79},
      {false, "yN", true, "", 0, false, 0},
      {false, "Ny", true, "3aAbcefhiklnprstM79", 0, true, 79},
      {false, "", true, "", 0, true, 0},
      {false, "M0", true, "", 0, true, 0},
      {false, "M32766", true, "M32766", 0, true, 32766},
      {false, "M32767", false, "max line length allowed is 32766", 1, false, 0},
      {false, "aM", false, "invalid line length in style check", 2, false, 0},
      {false, "L1000", false, "max nesting level (999) exceeded in style check", 1, false, 0},
      {false, "L", false, "invalid nesting level", 1, false, 0},
      {false, "L999", true, "L999", 0, true, 0},
      {false, "L0", true, "", 0, true, 0},
      {true, "-m", true, "3aAbcefhiklnprst", 0, true, 79},
      {true, "-M", true, "3aAbcefhiklnprst", 0, true, 0},
      {true, "a-b+c", true, "3aAcefhiklnprstM79", 0, true, 79},
      {true, "-c", true, "3aAbefhiklnprstM79", 0, true, 79},
      {true, "C", true, "3aAbCefhiklnprstM79", 0, true, 79},
      {true, "-3", true, "aAbcefhiklnprstM79", 0, true, 79},
      {true, "L12 M100", true, "3aAbcefhiklnprstM100L12", 0, true, 100},
      {true, "-g", true, "", 0, true, 0},
      {false, "g", true, "3aAbcdefhiIklnprsStuxzM79", 0, true, 79},
      {false, "BDoOxz", true, "BDoOxz", 0, true, 0},
      {false, "aQ", false, "invalid style switch", 2, false, 0},
      {false, "a-y", false, "invalid style switch", 3, false, 0},
      {false, "a-N", false, "invalid style switch", 3, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    // All rows run inside one test, so the fixture's own reset would happen just once; calling it
    // here gives each row a clean start.
    SetUp();
    if (c.from_default)
      Stylesw::Set_Default_Options();
    // Set_Default_Options has turned checking on. It is cleared so that the value compared below
    // comes from the call under test.
    Opt::Style_Checking = false;
    const Stylesw::Set_Result result = Stylesw::Set_Options(c.options);
    // A wrong outcome ends the test, because the expected text is read either as a message or as a
    // saved form depending on it.
    ASSERT_EQ(result.OK, c.ok);
    if (!c.ok) {
      EXPECT_EQ(Stylesw::Style_Msg_Buf, c.saved_or_message);
      EXPECT_EQ(result.Error_Column, c.column);
      continue;
    }
    EXPECT_EQ(Trimmed_Save(), c.saved_or_message);
    EXPECT_EQ(Opt::Style_Checking, c.checking);
    EXPECT_EQ(Stylesw::Max_Line_Length, c.max_line_length);
  }
}

TEST_F(Style_Fixture, DefaultAndToolsetSets) {
  Stylesw::Set_Default_Options();
  EXPECT_EQ(Stylesw::Indentation_Step, 3);
  EXPECT_EQ(Stylesw::Comment_Spacing, 2);
  EXPECT_EQ(Trimmed_Save(), "3aAbcefhiklnprstM79");
  // Needs both the layout flag and the checking switch, and applying the default set turns on
  // both.
  EXPECT_TRUE(Stylesw::Column_Check_Active());
  // Applied on top of the default set, yet the result is the toolset set alone, as each fixed set
  // starts from a reset.
  Stylesw::Set_Toolset_Options();
  EXPECT_EQ(Trimmed_Save(), "3aAbcdefhiIklnprsStuxzM79");
  Stylesw::Reset_Options();
  // Compared untrimmed, so the padding itself is checked.
  EXPECT_EQ(Stylesw::Save_Options(), std::string(64, ' '));
}

TEST_F(Style_Fixture, UnknownLettersIgnoredOnRequest) {
  Opt::Ignore_Unknown_Letters = true;
  Frontend_Test::Written w = Frontend_Test::Capture([] {
    EXPECT_TRUE(Stylesw::Set_Options("aQ").OK);
    // In remove mode y is unknown and is reported with its minus sign; the plus then returns to
    // add mode for b. The final "ab" shows that scanning went on after both ignored letters.
    EXPECT_TRUE(Stylesw::Set_Options("-y+b").OK);
  });
  EXPECT_EQ(w.Out, "unrecognized switch -voleyQ ignored\n"
                   "unrecognized switch -voley-y ignored\n");
  EXPECT_EQ(Trimmed_Save(), "ab");
  EXPECT_TRUE(Opt::Style_Checking);
}

TEST_F(Style_Fixture, CheckedFormFailsAsAnInternalError) {
  Frontend_Test::Written w = Frontend_Test::Capture([] { Stylesw::Set_Options_Checked("aQ"); });
  // Only the location is searched for, so the rest of the raised text may vary.
  EXPECT_NE(w.Raised.find("stylesw.adb:241"), std::string::npos) << w.Raised;
  // A valid text passes through the same call without raising.
  Stylesw::Set_Options_Checked("k");
  EXPECT_TRUE(Stylesw::Style_Check_Keyword_Casing);
}

} // namespace
