// The warning switch letters: lettered options, group letters, unknown letters.
#include "ada/frontend/opt.h"
#include "ada/frontend/test_support.h"
#include "ada/frontend/warnsw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

namespace {

using Warnsw::Dot;
using Warnsw::Plain;
using Warnsw::Underscore;
using W = Warnsw::Warning_Record;
using Member = bool W::*;

// The warning record and the Opt settings are globals, so they are reset both before a test and
// after it; otherwise a mode or the ignore flag would leak into other tests of the process.
struct Warn_Fixture : ::testing::Test {
  void SetUp() override {
    // A fresh record takes the start values from the member initializers in the header.
    Warnsw::Restore(W{});
    Opt::Warning_Handling = Opt::Normal;
    Opt::Ignore_Unknown_Letters = false;
  }
  void TearDown() override { SetUp(); }
};

// Applies "a", ".g", "_s" ... in order; each must be accepted.
void Apply(std::initializer_list<const char*> letters) {
  for (const char* l : letters) {
    SCOPED_TRACE(l);
    const bool dotted = l[0] == '.' || l[0] == '_';
    // The prefix selects the family and the letter follows it: ".g" gives Dot and g, "_s" gives
    // Underscore and s, "h" gives Plain and h.
    const Warnsw::Family_Type family = !dotted ? Plain : l[0] == '.' ? Dot : Underscore;
    // A failed ASSERT leaves only Apply, which must return void for it; the calling test goes on
    // with the letters applied so far.
    ASSERT_TRUE(Warnsw::Set_Letter(family, dotted ? l[1] : l[0]));
  }
}

// Comparing bytes covers every field without listing them. It relies on the record holding nothing
// but bool members, which leave no padding; a member of another type could bring padding bytes
// that differ between equal records.
bool Same(const W& a, const W& b) {
  return std::memcmp(&a, &b, sizeof(W)) == 0;
}

// The options a turns on: b c f g i j k m p q r v w x z, .a .b .c .i .j .m .p .r .t .v .z,
// _a _s, the parts of u and y, and .x.
const Member A_List[] = {
    &W::Warn_On_Bad_Fixed_Value,
    &W::Constant_Condition_Warnings,
    &W::Check_Unreferenced_Formals,
    &W::Warn_On_Unrecognized_Pragma,
    &W::Implementation_Unit_Warnings,
    &W::Obsolescent_Feature_Warnings,
    &W::Warn_On_Constant,
    &W::Warn_On_Modified_Unread,
    &W::Ineffective_Inline_Warnings,
    &W::Warn_On_Questionable_Parentheses,
    &W::Warn_On_Redundant_Constructs,
    &W::Warn_On_No_Value_Assigned,
    &W::Warn_On_Assumed_Low_Bound,
    &W::Warn_On_Export_Import,
    &W::Warn_On_Unchecked_Conversion,
    &W::Warn_On_Assertion_Failure,
    &W::Warn_On_Biased_Representation,
    &W::Warn_On_Unrepped_Components,
    &W::Warn_On_Overlap,
    &W::Warn_On_Late_Primitives,
    &W::Warn_On_Suspicious_Modulus_Value,
    &W::Warn_On_Parameter_Order,
    &W::Warn_On_Object_Renames_Function,
    &W::Warn_On_Suspicious_Contract,
    &W::Warn_On_Reverse_Bit_Order,
    &W::Warn_On_Size_Alignment,
    &W::Warn_On_Anonymous_Allocators,
    &W::Warn_On_Ineffective_Predicate_Test,
    &W::Check_Unreferenced,
    &W::Check_Withs,
    &W::Warn_On_Ada_2005_Compatibility,
    &W::Warn_On_Ada_2012_Compatibility,
    &W::Warn_On_Non_Local_Exception,
};

// The first list names all 19 options that start on; of those that start off, only four are
// sampled.
TEST_F(Warn_Fixture, DefaultsAreTheListedLetters) {
  const W& s = Warnsw::Warning_Switches;
  for (bool on :
       {s.Address_Clause_Overlay_Warnings, s.Elab_Warnings, s.Implementation_Unit_Warnings,
        s.Warn_On_Ada_2005_Compatibility, s.Warn_On_Ada_2012_Compatibility,
        s.Warn_On_Assumed_Low_Bound, s.Warn_On_Export_Import, s.Warn_On_No_Value_Assigned,
        s.Warn_On_Questionable_Parentheses, s.Warn_On_Unchecked_Conversion,
        s.Warn_On_Unrecognized_Pragma, s.Warn_On_Assertion_Failure, s.Warn_On_Biased_Representation,
        s.Warning_Doc_Switch, s.Warn_On_Suspicious_Modulus_Value, s.Warn_On_Suspicious_Contract,
        s.Warn_On_Reverse_Bit_Order, s.Warn_On_Size_Alignment,
        s.Warn_On_Unknown_Compile_Time_Warning})
    EXPECT_TRUE(on);
  EXPECT_FALSE(s.Check_Unreferenced || s.Warn_On_Questionable_Layout || s.Warn_On_Hiding ||
               s.No_Warn_On_Non_Local_Exception);
}

// The three letters cover one option of each family, and .q is read through its accessor.
TEST_F(Warn_Fixture, LowerCaseSetsUpperCaseClears) {
  Apply({"h", ".q", "_p"});
  EXPECT_TRUE(Warnsw::Warning_Switches.Warn_On_Hiding);
  EXPECT_TRUE(Warnsw::Record_Layout_Warnings());
  EXPECT_TRUE(Warnsw::Warning_Switches.Warn_On_Pedantic_Checks);
  // _C is added because its option starts on, so this also shows a default being cleared.
  Apply({"H", ".Q", "_P", "_C"});
  EXPECT_FALSE(Warnsw::Warning_Switches.Warn_On_Hiding);
  EXPECT_FALSE(Warnsw::Record_Layout_Warnings());
  EXPECT_FALSE(Warnsw::Warning_Switches.Warn_On_Pedantic_Checks);
  EXPECT_FALSE(Warnsw::Warning_Switches.Warn_On_Unknown_Compile_Time_Warning);
}

TEST_F(Warn_Fixture, AThenUpperFKeepsTheRestOfTheList) {
  // A goes first so that the options found on afterwards come from a and not from the defaults.
  Apply({"A", "a", "F"});
  // Each listed option must be on except the one that F took away.
  for (Member m : A_List)
    EXPECT_EQ(Warnsw::Warning_Switches.*m, m != &W::Check_Unreferenced_Formals);
  // a leaves alone what it does not list.
  EXPECT_FALSE(Warnsw::Warning_Switches.Warn_On_Hiding);
  // This option belongs to the .g set but not to the list of a.
  EXPECT_FALSE(Warnsw::Warning_Switches.Warn_On_Questionable_Layout);
}

TEST_F(Warn_Fixture, UpperAKeepsDotDAndDotF) {
  for (const char* dot_d : {".d", ".D"}) {
    // The pass before ended with A applied, so the second pass needs a fresh start.
    SetUp();
    // a and .e turn on plenty for A to clear. The .d or .D comes after them, and its value has to
    // survive the A.
    Apply({"a", ".e", dot_d, ".f", "A"});
    const W& s = Warnsw::Warning_Switches;
    // The letter's case gives the expected value: true for .d and false for .D.
    EXPECT_EQ(s.Warning_Doc_Switch, dot_d[1] == 'd');
    EXPECT_TRUE(s.Warn_On_Elab_Access);
    // The one option outside the kept ones that is on after A.
    EXPECT_TRUE(s.No_Warn_On_Non_Local_Exception);
    for (Member m : A_List)
      EXPECT_FALSE(s.*m);
    EXPECT_FALSE(s.Warn_On_Hiding || s.Elab_Warnings || s.Warn_On_Warnings_Off);
  }
}

// Each case lists letters to apply in order and the mode that must result; in the last one n
// overrides both s and E.
TEST_F(Warn_Fixture, ModeLettersChangeOnlyTheMode) {
  const struct {
    std::initializer_list<const char*> letters;
    Opt::Warning_Mode_Type mode;
  } cases[] = {
      {{"e"}, Opt::Treat_As_Error},
      {{"E"}, Opt::Treat_Run_Time_Warnings_As_Errors},
      {{"e", "s"}, Opt::Suppress},
      {{"s", "E", "n"}, Opt::Normal},
  };
  for (const auto& c : cases) {
    SetUp();
    Apply(c.letters);
    EXPECT_EQ(Opt::Warning_Handling, c.mode);
    // Comparing with a fresh record shows that no option moved along with the mode.
    EXPECT_TRUE(Same(Warnsw::Save(), W{}));
  }
}

TEST_F(Warn_Fixture, DotGAfterDotE) {
  // The tag option starts on, so it is turned off first; otherwise it would not show whether .e
  // leaves it alone.
  Apply({".D", ".e"});
  EXPECT_TRUE(Warnsw::Warning_Switches.Warn_On_Unrepped_Components);
  // .e turns on neither the off-switch nor the options that no letter sets.
  EXPECT_FALSE(Warnsw::Warning_Switches.No_Warn_On_Non_Local_Exception);
  EXPECT_FALSE(Warnsw::Warning_Switches.Elab_Info_Messages);
  Apply({".g"});
  const W& s = Warnsw::Warning_Switches;
  // .e had turned this on and .g does not include it, so .g must clear options as well as set
  // them.
  EXPECT_FALSE(s.Warn_On_Unrepped_Components);
  EXPECT_FALSE(s.Warning_Doc_Switch);
  EXPECT_TRUE(s.Warn_On_Questionable_Layout);
  EXPECT_TRUE(s.No_Warn_On_Non_Local_Exception);
  EXPECT_FALSE(s.Warn_On_Hiding || s.Elab_Warnings || s.Implementation_Unit_Warnings);
  // A copy is needed, because s refers to the live record that the next line overwrites.
  W after_dot_g = Warnsw::Save();
  Warnsw::Restore(W{});
  // Set_Toolset_Warnings does not touch the tag option, so the effect of .D is repeated by hand to
  // make the two records comparable.
  Warnsw::Warning_Switches.Warning_Doc_Switch = false;
  Warnsw::Set_Toolset_Warnings();
  // The off-switch is the only difference allowed between .g and the toolset set. The equality
  // also shows that the .e before .g left no trace.
  after_dot_g.No_Warn_On_Non_Local_Exception = false;
  EXPECT_TRUE(Same(Warnsw::Save(), after_dot_g));
}

TEST_F(Warn_Fixture, GroupsOfUYAndX) {
  Apply({"u", "y"});
  const W& s = Warnsw::Warning_Switches;
  // f is checked with the two parts because u reaches it by a separate assignment.
  EXPECT_TRUE(s.Check_Unreferenced && s.Check_Withs && s.Check_Unreferenced_Formals);
  Apply({"U", "Y", ".x"});
  EXPECT_FALSE(s.Check_Unreferenced || s.Check_Withs || s.Check_Unreferenced_Formals);
  EXPECT_FALSE(s.Warn_On_Ada_2005_Compatibility || s.Warn_On_Ada_2012_Compatibility);
  EXPECT_TRUE(s.Warn_On_Non_Local_Exception);
  Apply({".X"});
  EXPECT_FALSE(s.Warn_On_Non_Local_Exception);
  // .X does more than undo .x: it also turns on the off-switch, which was still off.
  EXPECT_TRUE(s.No_Warn_On_Non_Local_Exception);
}

TEST_F(Warn_Fixture, UnknownLetters) {
  // N, S, .E and .G are group letters in a case or family that has no such group, _b has no row,
  // and the last two are not letters at all.
  const std::pair<Warnsw::Family_Type, char> unknown[] = {
      {Plain, 'N'},      {Plain, 'S'}, {Dot, 'E'}, {Dot, 'G'},
      {Underscore, 'b'}, {Plain, '1'}, {Dot, '?'},
  };
  for (const auto& [family, c] : unknown)
    EXPECT_FALSE(Warnsw::Set_Letter(family, c)) << static_cast<char>(family) << c;
  // A rejected letter must leave both the options and the mode as they were.
  EXPECT_TRUE(Same(Warnsw::Save(), W{}));
  EXPECT_EQ(Opt::Warning_Handling, Opt::Normal);

  // The same letters are now accepted, each with one line of output.
  Opt::Ignore_Unknown_Letters = true;
  Frontend_Test::Written w = Frontend_Test::Capture([&] {
    for (const auto& [family, c] : unknown)
      EXPECT_TRUE(Warnsw::Set_Letter(family, c));
  });
  // The family prefix appears only for the dot and underscore letters, and the letter keeps its
  // case.
  EXPECT_EQ(w.Out, "unrecognized switch -volewN ignored\n"
                   "unrecognized switch -volewS ignored\n"
                   "unrecognized switch -volew.E ignored\n"
                   "unrecognized switch -volew.G ignored\n"
                   "unrecognized switch -volew_b ignored\n"
                   "unrecognized switch -volew1 ignored\n"
                   "unrecognized switch -volew.? ignored\n");
}

TEST_F(Warn_Fixture, SaveAndRestoreTheWholeSet) {
  // Save returns a copy, so the letters applied next do not reach it.
  const W saved = Warnsw::Save();
  Apply({".e"});
  // Makes sure that .e really changed something; without that the restore would prove nothing.
  EXPECT_FALSE(Same(Warnsw::Save(), saved));
  Warnsw::Restore(saved);
  EXPECT_TRUE(Same(Warnsw::Save(), W{}));
}

} // namespace
