// Base types and time stamps, and the start values of the switch units.
#include "ada/frontend/debug.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/stylesw.h"
#include "ada/frontend/test_support.h"
#include "ada/frontend/types.h"
#include "ada/frontend/version_info.h"
#include "ada/frontend/warnsw.h"

#include "kob_version.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace Types;

// A stamp has no terminating nul, so the text is built from the bounds of the array.
std::string Text(const Time_Stamp& t) {
  return std::string(t.begin(), t.end());
}

// The one-digit month, day, hour and minute show the zero padding, and the way back must drop it
// again.
TEST(Time_Stamps, MadeAndReadBack) {
  Time_Stamp t = Make_Time_Stamp(2026, 3, 7, 9, 5, 0);
  EXPECT_EQ(Text(t), "20260307090500");
  Time_Stamp_Values v = Time_Stamp_Fields(t);
  // Time_Stamp_Values defines no equality, so its fields are compared as a vector, which also
  // prints them on failure.
  EXPECT_EQ((std::vector<Nat>{v.Year, v.Month, v.Day, v.Hour, v.Minutes, v.Seconds}),
            (std::vector<Nat>{2026, 3, 7, 9, 5, 0}));
}

// The cases sit on both sides of the limit: two seconds still count as equal, three do not. One
// second across midnight counts as less, because the tolerance holds within one date.
TEST(Time_Stamps, ToleranceAndOrder) {
  const Time_Stamp base = Make_Time_Stamp(2026, 3, 7, 9, 5, 0);
  const Time_Stamp blank = Empty_Time_Stamp;
  // Expected results for one ordered pair. At most one of the three flags is set in a row, and the
  // two inclusive comparisons are derived from them.
  struct Case {
    const char* what;
    Time_Stamp l, r;
    bool equal, less, greater;
  } cases[] = {
      {"2 s later", base, Make_Time_Stamp(2026, 3, 7, 9, 5, 2), true, false, false},
      {"2 s earlier", Make_Time_Stamp(2026, 3, 7, 9, 5, 2), base, true, false, false},
      {"3 s later", base, Make_Time_Stamp(2026, 3, 7, 9, 5, 3), false, true, false},
      {"3 s earlier", Make_Time_Stamp(2026, 3, 7, 9, 5, 3), base, false, false, true},
      {"across midnight", Make_Time_Stamp(2026, 3, 7, 23, 59, 59),
       Make_Time_Stamp(2026, 3, 8, 0, 0, 0), false, true, false},
      {"blank and blank", blank, blank, true, false, false},
      {"blank and digits", blank, base, false, true, false},
      {"digits and blank", base, blank, false, false, true},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, since the expectations below are the same lines for each
    // case.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Time_Stamps_Equal(c.l, c.r), c.equal);
    EXPECT_EQ(Time_Stamp_Less(c.l, c.r), c.less);
    EXPECT_EQ(Time_Stamp_Greater(c.l, c.r), c.greater);
    // The inclusive forms must agree with the strict ones, so a pair two seconds apart is both
    // less-or-equal and greater-or-equal.
    EXPECT_EQ(Time_Stamp_Less_Equal(c.l, c.r), c.equal || c.less);
    EXPECT_EQ(Time_Stamp_Greater_Equal(c.l, c.r), c.equal || c.greater);
  }
}

// Each conversion is tried at the last value it accepts and at the first it refuses: 255 and 256
// for characters, 65535 and 65536 for wide ones.
TEST(Types, CharactersWordsAndFieldSizes) {
  EXPECT_EQ(Hex_Image_Word(0x0000ABCD), "0000abcd");
  EXPECT_EQ(Hex_Image_Word(0xFFFFFFFF), "ffffffff");
  // Where char is signed, the result of To_Character(255) is -1; the cast brings back the code.
  EXPECT_EQ(static_cast<unsigned char>(To_Character(255)), 255);
  // 0xE9 is negative as a signed char. To_Char_Code must give 233 and not a sign-extended 32-bit
  // value.
  EXPECT_EQ(To_Char_Code(static_cast<char>(0xE9)), 0xE9u);
  EXPECT_EQ(Frontend_Test::Capture([] { To_Character(256); }).Raised,
            "ADA.ASSERTIONS.ASSERTION_ERROR: types:123");
  EXPECT_EQ(To_Wide_Character(65535), u'\xFFFF');
  EXPECT_EQ(Frontend_Test::Capture([] { To_Wide_Character(65536); }).Raised,
            "ADA.ASSERTIONS.ASSERTION_ERROR: types:153");
  EXPECT_TRUE(Is_Field_Size(32));
  EXPECT_FALSE(Is_Field_Size(16));
}

// Reads global variables that other tests of the same process can change, so what this test sets
// is put back before it ends.
TEST(Switch_Units, StartValues) {
  EXPECT_EQ(Opt::Table_Size_Factor, 1);
  EXPECT_EQ(Opt::Ada_Version, Opt::Ada_2012);
  EXPECT_EQ(Opt::Wide_Char_Method, Opt::Wcem_Brackets);
  EXPECT_TRUE(Opt::Search_Primary_Dir);
  EXPECT_TRUE(Opt::Check_Source_Files);
  EXPECT_TRUE(Opt::Prefix_Error_Messages);
  EXPECT_EQ(Opt::Error_Limit, 9999);
  EXPECT_EQ(Opt::Warning_Handling, Opt::Normal);
  EXPECT_EQ(Opt::Compile_Mode, Opt::Generate_Code);
  EXPECT_EQ(Opt::Instantiation_Limit, 8000);
  EXPECT_EQ(Opt::Prism_Mode, Opt::Prism_Off);
  EXPECT_FALSE(Opt::Runtime_Source_Dir.has_value());
  // Every debugging flag of the three groups starts False; the setters reach each one.
  const std::string characters = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // Nine digits and twice 26 letters: 61 characters, each naming one flag in each of the three
  // groups.
  ASSERT_EQ(characters.size(), 61u);
  EXPECT_FALSE(Debug::Debug_Flag_D || Debug::Debug_Flag_DD || Debug::Debug_Flag_Dot_G ||
               Debug::Debug_Flag_Underscore_ZZ || Debug::Debug_Flag_1);
  // A lower-case letter reaches the flag with the single letter, an upper-case one the flag with
  // the letter doubled: 'd' sets Debug_Flag_D, 'D' sets Debug_Flag_DD.
  Debug::Set_Flag('d');
  Debug::Set_Flag('D');
  Debug::Set_Dot_Flag('g');
  Debug::Set_Underscore_Flag('Z');
  EXPECT_TRUE(Debug::Debug_Flag_D && Debug::Debug_Flag_DD && Debug::Debug_Flag_Dot_G &&
              Debug::Debug_Flag_Underscore_ZZ);
  // The neighbours stay clear: the dot setter given 'g' must not touch Dot_GG.
  EXPECT_FALSE(Debug::Debug_Flag_H || Debug::Debug_Flag_Dot_GG);
  // Clears all three groups through the setters, which also takes back the four flags set above.
  for (char c : characters) {
    Debug::Set_Flag(c, false);
    Debug::Set_Dot_Flag(c, false);
    Debug::Set_Underscore_Flag(c, false);
  }
  EXPECT_FALSE(Debug::Debug_Flag_D || Debug::Debug_Flag_DD || Debug::Debug_Flag_Dot_G);
  // A character that names no flag must raise something; the message itself is left open.
  EXPECT_NE(Frontend_Test::Capture([] { Debug::Set_Flag('.'); }).Raised, "");
  // Style and warning switches.
  EXPECT_FALSE(Stylesw::Column_Check_Active());
  Opt::Style_Checking = true;
  Stylesw::Style_Check_Layout = true;
  Stylesw::Max_Line_Length = 79;
  EXPECT_TRUE(Stylesw::Column_Check_Active());
  // Reset_Options must bring the line length back to 0 as well as switch the column check off.
  Stylesw::Reset_Options();
  EXPECT_FALSE(Stylesw::Column_Check_Active());
  EXPECT_EQ(Stylesw::Max_Line_Length, 0);
  Opt::Style_Checking = false;
  EXPECT_TRUE(Warnsw::Warning_Doc_Switch);
  EXPECT_FALSE(Warnsw::Check_Unreferenced || Warnsw::Obsolescent_Feature_Warnings ||
               Warnsw::Warn_On_Warnings_Off);
  // A copy of the whole record. Check_Unreferenced and the record's component are two names for
  // one setting, so a change through either shows in the other, and assigning the copy restores
  // both.
  Warnsw::Warning_Record saved = Warnsw::Warning_Switches;
  Warnsw::Check_Unreferenced = true;
  EXPECT_TRUE(Warnsw::Warning_Switches.Check_Unreferenced);
  Warnsw::Warning_Switches = saved;
  EXPECT_FALSE(Warnsw::Check_Unreferenced);
}

TEST(Switch_Units, ToolOptionStartValues) {
  EXPECT_EQ(Opt::Verbose_Level, Opt::Verbosity_High);
  EXPECT_EQ(Opt::Max_Compile_Jobs, 1);
  // Pins the number behind the enumeration value that StartValues checks by name.
  EXPECT_EQ(Opt::Wide_Char_Method, 6);
  EXPECT_EQ(Opt::Compiler_Mode, Opt::Compiler_Generate_Code);
  EXPECT_EQ(Opt::Primary_Stack_Size, -1);
  EXPECT_EQ(Opt::Secondary_Stack_Size, -1);
  EXPECT_EQ(Opt::Extra_Secondary_Stacks, -1);
  EXPECT_EQ(Opt::Stack_Analysis_Count, 100);
  EXPECT_EQ(Opt::Default_Exit_Status, 0);
  EXPECT_EQ(Opt::Debug_Info_Level, 0);
  // The settings that start True.
  EXPECT_TRUE(Opt::Use_Run_Path && Opt::Use_Config_Pragmas_File && Opt::Validity_Checking &&
              Opt::Elab_Flag_Checks && Opt::Generate_Ada_Main && Opt::Search_Primary_Dir);
  EXPECT_FALSE(Opt::Silent_Exit || Opt::Verbose || Opt::Dry_Run || Opt::Steps_Given ||
               Opt::Resolve_Dir_Links || Opt::Sifter_Mode || Opt::Legacy_Elaboration ||
               Opt::Tolerate_Inconsistency || Opt::Require_All_Sources);
  // These three options start without a value, which is different from holding an empty name.
  EXPECT_FALSE(Opt::ALI_List_File_Name || Opt::Object_List_File_Name || Opt::Alternate_Main_Name);
  EXPECT_EQ(Opt::Init_Routine_Name, "adainit");
  EXPECT_EQ(Opt::Final_Routine_Name, "adafinal");
  EXPECT_EQ(Opt::Main_Routine_Name, "ada_main");
}

// Follows the switches through save, register, set for a unit and restore. The two calls of
// Set_Config_For_Unit differ in both arguments and must give opposite results.
TEST(Switch_Units, ConfigurationSwitches) {
  EXPECT_FALSE(Opt::All_Extensions_Allowed() || Opt::Core_Extensions_Allowed());
  Opt::Config_Switches_Type start = Opt::Save_Config();
  Opt::Ada_Version = Opt::Ada_2022;
  Opt::Assertions_Enabled = true;
  Opt::Register_Config();
  // With these arguments the registered Ada_2022 and the enabled assertions are overridden by all
  // extensions and no assertions.
  Opt::Set_Config_For_Unit(true, false);
  EXPECT_EQ(Opt::Ada_Version, Opt::Ada_With_All_Extensions);
  EXPECT_FALSE(Opt::Assertions_Enabled);
  EXPECT_TRUE(Opt::All_Extensions_Allowed() && Opt::Core_Extensions_Allowed());
  // A unit of the user's starts from what was registered.
  Opt::Set_Config_For_Unit(false, true);
  EXPECT_EQ(Opt::Ada_Version, Opt::Ada_2022);
  EXPECT_TRUE(Opt::Assertions_Enabled);
  // The core version permits the core extensions alone, whereas the version with all extensions
  // satisfies both queries.
  Opt::Ada_Version = Opt::Ada_With_Core_Extensions;
  EXPECT_TRUE(Opt::Core_Extensions_Allowed() && !Opt::All_Extensions_Allowed());
  // Restoring changes the current switches; registering again then replaces the Ada_2022 settings
  // registered above, which a later Set_Config_For_Unit would otherwise pick up.
  Opt::Restore_Config(start);
  Opt::Register_Config();
  EXPECT_EQ(Opt::Ada_Version, Opt::Ada_2012);
  EXPECT_FALSE(Opt::Assertions_Enabled);
}

// Each setter reaches its own flag and no other: 183 distinct flags, set one at a time.
TEST(Switch_Units, EveryDebugFlagHasItsOwnSetting) {
  // Ties a flag variable to the setter and character expected to reach it. A function pointer
  // carries no default argument, so the value is always passed.
  struct Flag {
    bool* Variable;
    void (*Setter)(char, bool);
    char Character;
  };
  std::vector<Flag> flags;
// The macros paste the flag's name onto its group prefix and record the address, so a flag missing
// from Debug fails to compile.
#define KOB_PLAIN(name, c) flags.push_back({&Debug::Debug_Flag_##name, Debug::Set_Flag, c});
#define KOB_DOT(name, c) flags.push_back({&Debug::Debug_Flag_Dot_##name, Debug::Set_Dot_Flag, c});
#define KOB_UNDERSCORE(name, c)                                                                    \
  flags.push_back({&Debug::Debug_Flag_Underscore_##name, Debug::Set_Underscore_Flag, c});
  KOB_DEBUG_FLAG_CHARACTERS(KOB_PLAIN)
  KOB_DEBUG_FLAG_CHARACTERS(KOB_DOT)
  KOB_DEBUG_FLAG_CHARACTERS(KOB_UNDERSCORE)
#undef KOB_PLAIN
#undef KOB_DOT
#undef KOB_UNDERSCORE
  ASSERT_EQ(flags.size(), 183u);
  // With one flag set, all 183 are examined: the one with the same address must be true and the
  // others false. Clearing it before the next round keeps that expectation valid.
  for (const Flag& flag : flags) {
    flag.Setter(flag.Character, true);
    for (const Flag& other : flags)
      ASSERT_EQ(*other.Variable, other.Variable == flag.Variable) << flag.Character;
    flag.Setter(flag.Character, false);
  }
}

// Whether TEXT reads "N.N... YYYYMMDD (LABEL)": dotted numbers, an eight-digit date and a
// label in parentheses holding none.
bool Is_Release_Text(std::string_view text) {
  // Moves AT past a run of digits and returns the length of the run, 0 when there is none.
  auto digits = [&](size_t& at) {
    const size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
      ++at;
    return at - start;
  };
  size_t at = 0;
  if (digits(at) == 0)
    return false;
  // Each dot must be followed by a number, so "16." fails here. The comma steps over the dot
  // before counting.
  while (at < text.size() && text[at] == '.')
    if (++at, digits(at) == 0)
      return false;
  // The run of digits is taken whole, so a date of seven or nine digits fails. AT moves past the
  // blank in the same condition.
  if (at >= text.size() || text[at++] != ' ' || digits(at) != 8)
    return false;
  // The shortest tail accepted is a blank, a parenthesis, one character and a parenthesis, hence
  // AT + 4; "()" with nothing inside is refused.
  if (text.substr(at, 2) != " (" || text.back() != ')' || text.size() < at + 4)
    return false;
  // For "16.2 20261221 (KOB)" AT is 13 and the size 19, so the label is the 19 - 13 - 3 = 3
  // characters from 15 on.
  const std::string_view label = text.substr(at + 2, text.size() - at - 3);
  return label.find_first_of("()") == std::string_view::npos;
}

TEST(Version_Info, ReleaseText) {
  EXPECT_EQ(Version_Info::Version_String(), KOB_RELEASE_STRING);
  EXPECT_TRUE(Is_Release_Text(Version_Info::Version_String())) << Version_Info::Version_String();
  // One defect per text: a short date, a dot without a number, an empty label, nested parentheses,
  // no parentheses, and no leading number.
  for (const char* bad : {"16 2026122 (KOB)", "16. 20261221 (KOB)", "16.2 20261221 ()",
                          "16.2 20261221 (K(O)B)", "16.2 20261221 KOB", "x 20261221 (KOB)"})
    EXPECT_FALSE(Is_Release_Text(bad)) << bad;
  EXPECT_EQ(Version_Info::Rights_Holder().size(), 30u);
  EXPECT_EQ(Version_Info::Free_Software_Notice(),
            "This is free software; see the source for copying conditions.  There is NO\n"
            "warranty; not even for MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.");
  EXPECT_EQ(Version_Info::Current_Dir_Prefix, "./");
}

// A full array has no nul, so the length limit must end the text. Then a nul at index 5 leaves
// five characters, and one at index 0 leaves none.
TEST(Version_Info, StoredTextStopsAtNulOrAt256) {
  std::array<char, Version_Info::Ver_Len_Max> stored;
  stored.fill('v');
  EXPECT_EQ(Version_Info::Stored_Text(stored), std::string(256, 'v'));
  stored[5] = '\0';
  EXPECT_EQ(Version_Info::Stored_Text(stored), "vvvvv");
  stored[0] = '\0';
  EXPECT_EQ(Version_Info::Stored_Text(stored), "");
}

} // namespace
