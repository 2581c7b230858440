// Unit names: suffixes, parents and children, the external form, the language and toolset
// units, the order and the display form with the empty units table.
#include "ada/frontend/csets.h"
#include "ada/frontend/lib.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/test_support.h"
#include "ada/frontend/uname.h"

#include <gtest/gtest.h>

namespace {

using namespace Uname;

class Uname_Test : public ::testing::Test {
protected:
  void SetUp() override {
    Types::Initialize();
    Namet::Start();
    Namet::Initialize();
    Csets::Initialize();
    Sinput::Initialize();
    Lib::Initialize();
  }
  static Name_Id N(std::string_view s) { return Namet::Lookup_Or_Enter_Name_From_String(s); }
};

TEST_F(Uname_Test, ParentsChildrenAndSuffixes) {
  EXPECT_EQ(Parent_Spec_Name(N("a.b.c%b")), N("a.b%s"));
  EXPECT_EQ(Parent_Spec_Name(N("a%s")), Types::No_Name);
  EXPECT_EQ(Parent_Body_Name(N("a.b.c%s")), N("a.b%b"));
  EXPECT_EQ(Reparent_Child_Name(N("a.b.c%s"), N("x.y%s")), N("x.y.c%s"));
  EXPECT_EQ(Spec_To_Body_Name(N("p%s")), N("p%b"));
  EXPECT_EQ(Body_To_Spec_Name(N("p%b")), N("p%s"));
  EXPECT_EQ(Name_To_Spec_Unit_Name(N("q")), N("q%s"));
  External_Name_To_Name_Buffer(N("a.b.c%b"));
  EXPECT_EQ(Namet::Name_Buffer.View(), "a__b__c");

  const std::string assertion = "ADA.ASSERTIONS.ASSERTION_ERROR: ";
  auto raised = [](auto f) { return Frontend_Test::Capture(f).Raised; };
  EXPECT_EQ(raised([] { Is_Body_Unit_Name(N("ab")); }), assertion + "uname:477");
  EXPECT_EQ(raised([] { Is_Spec_Unit_Name(N("abc")); }), assertion + "uname:583");
  EXPECT_EQ(raised([] { Spec_To_Body_Name(N("p%b")); }), assertion + "uname:60");
  EXPECT_EQ(raised([] { Body_To_Spec_Name(N("p%s")); }), assertion + "uname:172");
  EXPECT_EQ(raised([] { Parent_Body_Name(N("p%s")); }), assertion + "uname:131");
}

TEST_F(Uname_Test, Order) {
  struct Case {
    const char *L, *R;
  } less[] = {{"p%s", "p%b"}, {"p%b", "p.q%s"}, {"ab%s", "b%s"}, {"p%s", "p.q%s"}};
  for (const Case& c : less) {
    EXPECT_TRUE(Unit_Name_Less(N(c.L), N(c.R))) << c.L << " " << c.R;
    EXPECT_FALSE(Unit_Name_Less(N(c.R), N(c.L))) << c.L << " " << c.R;
    EXPECT_TRUE(Unit_Name_Greater(N(c.R), N(c.L)));
  }
  EXPECT_FALSE(Unit_Name_Less(N("p%s"), N("p%s")));
  EXPECT_TRUE(Unit_Name_Less_Equal(N("p%s"), N("p%s")));
  EXPECT_FALSE(Unit_Name_Greater(N("p%s"), N("p%s")));
}

TEST_F(Uname_Test, LanguageAndToolsetUnits) {
  struct Case {
    const char* S;
    bool Plain, With_Renamings;
  } cases[] = {
      {"text_io", false, true},     {"ada", true, true},    {"ada.text_io", true, true},
      {"interfaces.c", true, true}, {"adax", false, false}, {"systemx", false, false},
      {"system", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Is_Language_Unit_String(c.S, false), c.Plain) << c.S;
    EXPECT_EQ(Is_Language_Unit_String(c.S, true), c.With_Renamings) << c.S;
  }
  for (bool r : {false, true}) {
    EXPECT_TRUE(Is_System_Unit_Name(N("vole.abc%s"), r));
    EXPECT_TRUE(Is_System_Unit_Name(N("vole%b"), r));
    EXPECT_FALSE(Is_System_Unit_Name(N("volex%s"), r));
  }
  EXPECT_TRUE(Is_Language_Unit_Name(N("ada.calendar%s"), false));
}

TEST_F(Uname_Test, DisplayWithTheEmptyUnitsTable) {
  EXPECT_EQ(Frontend_Test::Capture([] {
              Write_Unit_Name(N("p.q%b"));
              Output::Write_End_Of_Line();
            }).Out,
            "P.Q (body)\n");
  Namet::Bounded_String<100> b;
  Unit_Name_To_Buffer(b, N("ada.text_io%s"), false);
  EXPECT_EQ(b.View(), "Ada.Text_Io");
}

} // namespace
