// The validity switch letters.
#include "ada/frontend/opt.h"
#include "ada/frontend/test_support.h"
#include "ada/frontend/validsw.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace V = Validity_Switches;

// The letters of the options that are on, in table order.
std::string On_Letters() {
  // The pairs copy the values, so the array is built anew on each call. Its order fixes the order
  // of letters in the expected strings.
  const std::pair<char, bool> options[] = {
      {'c', V::Validity_Check_Copies},     {'d', V::Validity_Check_Default},
      {'e', V::Validity_Check_Components}, {'f', V::Validity_Check_Floating_Point},
      {'i', V::Validity_Check_In_Params},  {'m', V::Validity_Check_In_Out_Params},
      {'o', V::Validity_Check_Operands},   {'p', V::Validity_Check_Parameters},
      {'r', V::Validity_Check_Returns},    {'s', V::Validity_Check_Subscripts},
      {'t', V::Validity_Check_Tests},
  };
  std::string on;
  for (const auto& [letter, value] : options)
    if (value)
      on.push_back(letter);
  return on;
}

// The options are globals shared by the tests, so each case begins here with only d on.
void Start() {
  V::Reset();
  V::Validity_Check_Default = true;
  Opt::Validity_Checking = false; // shows which calls turn it on
  Opt::Ignore_Unknown_Letters = false;
}

TEST(Validity_Switches, LettersTable) {
  // In "aD", a turns on all eleven and D takes d away again. In "EFiImMs t" the upper-case letters
  // undo i and m, the blank counts towards position 9, and d remains from Start.
  const struct {
    const char* options;
    bool ok;
    std::size_t position;
    const char* on;
    bool checking;
  } cases[] = {
      {"n", true, 1, "", false},           {"nc", true, 2, "c", true},
      {"aD", true, 2, "cefimoprst", true}, {"", true, 0, "d", false},
      {"cx", false, 1, "cd", true},        {"c A", false, 2, "cd", true},
      {"EFiImMs t", true, 9, "dst", true}, {"an", true, 2, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    Start();
    // On failure the letters already read stay in force: "cx" stops at position 1 with c on beside
    // d.
    const V::Set_Result result = V::Set_Letters(c.options);
    EXPECT_EQ(result.OK, c.ok);
    EXPECT_EQ(result.Position, c.position);
    EXPECT_EQ(On_Letters(), c.on);
    EXPECT_EQ(Opt::Validity_Checking, c.checking);
  }
  Start();
  // Checking is turned on first to show that Reset clears the options, d included, without
  // touching it.
  Opt::Validity_Checking = true;
  V::Reset();
  EXPECT_EQ(On_Letters(), "");
  EXPECT_TRUE(Opt::Validity_Checking);
}

TEST(Validity_Switches, UnknownLettersIgnoredOnRequest) {
  Start();
  Opt::Ignore_Unknown_Letters = true;
  Frontend_Test::Written w = Frontend_Test::Capture([] {
    const V::Set_Result result = V::Set_Letters("cxA");
    EXPECT_TRUE(result.OK);
    // Ignored characters count as processed, so the position is the full length.
    EXPECT_EQ(result.Position, 3u);
  });
  // A is reported as well as x, since the group a has no upper-case form; the c before them still
  // takes effect.
  EXPECT_EQ(w.Out, "unrecognized switch -voleVx ignored\nunrecognized switch -voleVA ignored\n");
  EXPECT_EQ(On_Letters(), "cd");
  // Also clears Ignore_Unknown_Letters, so that later tests in the process do not inherit it.
  Start();
  Opt::Validity_Checking = true;
}

} // namespace
