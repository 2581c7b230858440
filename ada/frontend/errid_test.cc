// The diagnostic and switch repositories: their rows, the naming of the switch values, the
// identifier texts and the lookup by short name.
#include "ada/frontend/errid.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

using namespace Errid;

TEST(Errid, DiagnosticRepository) {
  EXPECT_EQ(Diagnostic_Count, 9);
  EXPECT_EQ(To_String(No_Diagnostic_Id), "VOLE0000");
  EXPECT_EQ(Image(No_Diagnostic_Id), "NO_DIAGNOSTIC_ID");
  EXPECT_EQ(Get_Documentation_File(No_Diagnostic_Id), "");
  EXPECT_EQ(Get_Documentation_File(VOLE0009), "./error_codes/VOLE0009.md");
  EXPECT_EQ(Diagnostic_Repository[No_Diagnostic_Id].Human_Id, nullptr);
  for (int d = 1; d <= Diagnostic_Count; ++d) {
    Diagnostic_Id id = static_cast<Diagnostic_Id>(d);
    // One appended digit gives the right width only while Diagnostic_Count stays below 10; a tenth
    // diagnostic would make this "VOLE00010".
    std::string expected = "VOLE000" + std::to_string(d);
    EXPECT_EQ(To_String(id), expected);
    EXPECT_EQ(Image(id), expected);
    EXPECT_NE(Diagnostic_Repository[id].Human_Id, nullptr) << expected;
  }
  EXPECT_STREQ(Diagnostic_Repository[VOLE0001].Human_Id, "Default_Iterator_Not_Primitive_Error");
  EXPECT_STREQ(Diagnostic_Repository[VOLE0007].Human_Id, "Volatile_Not_Modifed_Warning");
  EXPECT_STREQ(Diagnostic_Repository[VOLE0008].Human_Id, "Variable_Not_Modifed_Warning");
  EXPECT_STREQ(Diagnostic_Repository[VOLE0009].Human_Id, "In_Out_Not_Modifed_Warning");
  // A warning by its name, and still no switch.
  EXPECT_EQ(Diagnostic_Repository[VOLE0003].Switch, No_Switch_Id);
}

// Each diagnostic that names a switch is listed by it, and only VOLEWK lists any.
TEST(Errid, RepositoriesAgree) {
  // Row 0 is included, so No_Switch_Id is also checked to list nothing.
  for (int s = 0; s < Switch_Rows; ++s) {
    const Switch_Entry_Type& entry = Switch_Repository[s];
    if (s == VOLEWK) {
      // An assertion that ends the test, since the three subscripts below would otherwise read
      // beyond a shorter span.
      ASSERT_EQ(entry.Diagnostics.size(), 3u);
      EXPECT_EQ(entry.Diagnostics[0], VOLE0007);
      EXPECT_EQ(entry.Diagnostics[1], VOLE0008);
      EXPECT_EQ(entry.Diagnostics[2], VOLE0009);
    } else {
      EXPECT_TRUE(entry.Diagnostics.empty()) << Image(static_cast<Switch_Id>(s));
    }
    for (Diagnostic_Id d : entry.Diagnostics)
      EXPECT_EQ(Diagnostic_Repository[d].Switch, s);
  }
  // The enumeration order carries the expectation: VOLE0001 to VOLE0006 have no switch, and
  // VOLE0007 onwards belong to VOLEWK.
  for (int d = 1; d <= Diagnostic_Count; ++d)
    EXPECT_EQ(Diagnostic_Repository[d].Switch, d >= VOLE0007 ? VOLEWK : No_Switch_Id);
}

// The value's name from its short name: upper case, "." as "_DOT_", "_" as "_UNDERSCORE_",
// an upper-case letter doubled.
std::string Value_Name(std::string_view short_name) {
  // For example "volew.a" becomes "VOLEW_DOT_A", "volew_s" becomes "VOLEW_UNDERSCORE_S" and
  // "voleyA" becomes "VOLEYAA". The doubling keeps "voleya" and "voleyA" apart once everything is
  // in upper case.
  std::string name;
  for (char c : short_name) {
    if (c == '.')
      name += "_DOT_";
    else if (c == '_')
      name += "_UNDERSCORE_";
    else if (std::isupper(static_cast<unsigned char>(c)))
      name += std::string(2, c);
    else
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return name;
}

TEST(Errid, SwitchRepositoryOrderAndNames) {
  EXPECT_EQ(Switch_Count, 84);
  EXPECT_EQ(Image(No_Switch_Id), "NO_SWITCH_ID");
  EXPECT_EQ(Switch_Repository[No_Switch_Id].Short_Name, nullptr);
  EXPECT_EQ(Switch_Repository[No_Switch_Id].Human_Id, nullptr);

  // The five groups in order: voleel; volew and a letter; volew. and a letter; volew_ and a
  // letter; voley and one character.
  std::string order;
  for (int s = 1; s < Switch_Rows; ++s) {
    Switch_Id id = static_cast<Switch_Id>(s);
    const Switch_Entry_Type& entry = Switch_Repository[id];
    // Both pointers must be known to be set before string_views are built from them, because
    // building one from null is undefined.
    ASSERT_NE(entry.Short_Name, nullptr);
    ASSERT_NE(entry.Human_Id, nullptr);
    std::string_view short_name = entry.Short_Name;
    EXPECT_EQ(entry.Status, Status_Type::Active);
    // These two values do not follow the naming rule: Value_Name would give "VOLEY0" and "VOLEYT",
    // so their short names are compared directly instead.
    if (id == VOLEY)
      EXPECT_EQ(short_name, "voley0");
    else if (id == VOLEYTT)
      EXPECT_EQ(short_name, "voleyt");
    else
      EXPECT_EQ(Image(id), Value_Name(short_name)) << short_name;
    if (short_name.substr(0, 5) == "voley")
      EXPECT_EQ(std::string_view(entry.Human_Id).substr(0, 12), "Style_Check_") << short_name;
    // Dropping the first four characters removes the common "vole", so "volewk" adds "wk " to the
    // list.
    order += std::string(short_name.substr(4)) + " ";
  }
  // A value's position is its row, so this text pins the numbering of the whole enumeration. A
  // switch that is added, removed or moved must be changed here as well, along with the count of
  // 84 above. Each entry brings its own blank, hence the one at the end.
  EXPECT_EQ(order, "el wb wc wd wf wg wh wi wj wk wl wm wo wp wq wr wt wu wv ww wx wy wz "
                   "w.a w.b w.c w.f w.h w.i w.j w.k w.l w.m w.n w.o w.p w.q w.r w.s w.t w.u "
                   "w.v w.w w.x w.y w.z w_a w_c w_j w_l w_p w_q w_r w_s "
                   "y0 ya yb yc yd ye yf yh yi yk yl ym yn yo yp yr ys yu yx yz "
                   "yA yB yC yD yI yL yM yO yS yt ");
  EXPECT_STREQ(Switch_Repository[VOLEWK].Human_Id, "Warn_On_Constant");
  // Two switches share this human name, so it cannot serve as a key; their short names "voleym"
  // and "voleyM" differ by letter case alone.
  EXPECT_STREQ(Switch_Repository[VOLEYM].Human_Id, "Style_Check_Max_Line_Length");
  EXPECT_STREQ(Switch_Repository[VOLEYMM].Human_Id, "Style_Check_Max_Line_Length");
  EXPECT_STREQ(Switch_Repository[VOLEYTT].Human_Id, "Style_Check_Tokens");
}

TEST(Errid, GetSwitchId) {
  struct Case {
    const char* name;
    Switch_Id expected;
  };
  // The rows cover one trailing blank against two, a leading "-", the wrong letter case, pairs
  // that differ only in case, letters that have no switch, text that is empty or becomes empty
  // once its blank is dropped, and a blank in the middle.
  const Case cases[] = {
      {"volewk ", VOLEWK},
      {"volewk", VOLEWK},
      {"volewk  ", No_Switch_Id},
      {"-volewk", No_Switch_Id},
      {"VOLEWK", No_Switch_Id},
      {"voleya", VOLEYA},
      {"voleyA", VOLEYAA},
      {"voleym", VOLEYM},
      {"voleyM", VOLEYMM},
      {"voley0", VOLEY},
      {"voley1", No_Switch_Id},
      {"volewa", No_Switch_Id},
      {"volewe", No_Switch_Id},
      {"volewn", No_Switch_Id},
      {"volews", No_Switch_Id},
      {" ", No_Switch_Id},
      {"", No_Switch_Id},
      {"volew.x", VOLEW_DOT_X},
      {"volew_s ", VOLEW_UNDERSCORE_S},
      {"voleel", VOLEEL},
      {"voleyt", VOLEYTT},
      {"vole wk", No_Switch_Id},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Get_Switch_Id(c.name), c.expected) << '"' << c.name << '"';
  // Every short name finds its own row.
  for (int s = 1; s < Switch_Rows; ++s)
    EXPECT_EQ(Get_Switch_Id(Switch_Repository[s].Short_Name), s);
}

} // namespace

namespace {

using namespace Errid;

// The two passes over altered copies of the tables: the shipped ones pass, the first
// mismatch names both identifiers by their images, and the diagnostic pass comes first.
TEST(Errid, Consistency) {
  // The alteration is a plain function pointer, so the lambdas below may not capture anything. An
  // empty raised text means that the check must pass.
  struct Case {
    const char* what;
    void (*alter)(std::array<Diagnostic_Entry_Type, Diagnostic_Rows>&,
                  std::array<Switch_Entry_Type, Switch_Rows>&);
    const char* raised;
  };
  // Static storage lets the lambdas use the array without capturing it, and keeps it alive for the
  // spans that the altered tables hold.
  static constexpr Diagnostic_Id only_0008[] = {VOLE0008};
  const Case cases[] = {
      {"shipped", [](auto&, auto&) {}, ""},
      {"VOLE0007 names no switch", [](auto& d, auto&) { d[VOLE0007].Switch = No_Switch_Id; },
       "VOLEWK should be the switch for VOLE0007"},
      {"VOLE0009 names another switch", [](auto& d, auto&) { d[VOLE0009].Switch = VOLEWB; },
       "VOLEWB should contain VOLE0009 in its diagnostics"},
      {"VOLEWK lists nothing", [](auto&, auto& s) { s[VOLEWK].Diagnostics = {}; },
       "VOLEWK should contain VOLE0007 in its diagnostics"},
      {"VOLEWK lists VOLE0008 only", [](auto&, auto& s) { s[VOLEWK].Diagnostics = only_0008; },
       "VOLEWK should contain VOLE0007 in its diagnostics"},
      {"both passes fail",
       [](auto& d, auto& s) {
         // Each change alone is a mismatch: VOLEYA does not list VOLE0001, and VOLE0008 belongs to
         // VOLEWK and not to VOLEWC. Only the first may be reported, which proves the order of the
         // passes.
         d[VOLE0001].Switch = VOLEYA;
         s[VOLEWC].Diagnostics = only_0008;
       },
       "VOLEYA should contain VOLE0001 in its diagnostics"},
      {"a switch lists a diagnostic of another",
       [](auto&, auto& s) { s[VOLEWC].Diagnostics = only_0008; },
       "VOLEWC should be the switch for VOLE0008"},
  };
  for (const Case& c : cases) {
    // The repositories are constant, so every case alters fresh copies and no change reaches the
    // next case.
    auto diagnostics = Diagnostic_Repository;
    auto switches = Switch_Repository;
    c.alter(diagnostics, switches);
    std::string raised;
    try {
      Check_Consistency(diagnostics, switches);
    } catch (const Ada::Exceptions::Occurrence& e) {
      raised = Ada::Exceptions::Exception_Name(e) + ": " + e.Message;
    }
    // The first character of the expected text decides: an empty one expects no exception at all,
    // any other expects the exception's name, a colon and the message.
    EXPECT_EQ(raised, *c.raised ? std::string("ERRID.DIAGNOSTIC_INCONSISTENCY: ") + c.raised : "")
        << c.what;
  }
}

} // namespace
