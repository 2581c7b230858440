// The predefined names and keywords: fixed identifiers, the start-up check, the section
// mappings and the reserved words of each language version.
#include "ada/frontend/debug.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/scans.h"
#include "ada/frontend/snames.h"
#include "ada/frontend/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Snames;
using Frontend_Test::Capture;
using Namet::Lookup_Or_Enter_Name_From_String;

class Predefined : public ::testing::Test {
protected:
  // Runs before each test and rebuilds the name table, so a name entered by one test is gone in
  // the next. The keyword codes are written last, onto names that already exist by then.
  void SetUp() override {
    Types::Initialize();
    Namet::Start();
    Snames::Elaborate();
    Namet::Initialize();
    Snames::Initialize();
    Scans::Initialize_Keywords();
  }
  // These three options are process-wide and SetUp does not reset them, so a test that changed one
  // would otherwise pass its setting on to whatever runs next.
  void TearDown() override {
    Opt::Ada_Version = Opt::Ada_2012;
    Opt::Elab_Subp_Body_Attribute_Allowed = false;
    Debug::Debug_Flag_Dot_DD = false;
  }
};

TEST_F(Predefined, IdentifiersAndKeywordCodes) {
  EXPECT_EQ(Lookup_Or_Enter_Name_From_String("_parent"), -399'999'741);
  EXPECT_EQ(Lookup_Or_Enter_Name_From_String("abort"), -399'998'902);
  EXPECT_EQ(Namet::Get_Byte_Info(Name_Abort), 69);
  EXPECT_EQ(Lookup_Or_Enter_Name_From_String("access"), -399'999'149);
  EXPECT_EQ(Namet::Get_Byte_Info(Name_Access), 49);
  EXPECT_EQ(Lookup_Or_Enter_Name_From_String("some"), -399'998'787);
  EXPECT_EQ(Namet::Name_As_String(Name_Op_Expon), "Oexpon");
  // A predefined name that is not a reserved word carries 0, where abort carries 69 and access 49.
  EXPECT_EQ(Namet::Get_Byte_Info(Name_Text_Io), 0);
  // Holds only while the lookups above find names that already exist. A lookup that entered a new
  // name would move the last identifier past the predefined range.
  EXPECT_EQ(Namet::Last_Name_Id(), Last_Predefined_Name);
}

TEST_F(Predefined, OneNameTooManyFailsTheStartUpCheck) {
  // SetUp runs the two initialisers back to back. Here a name is entered between them, so it takes
  // an identifier ahead of the predefined names and the check at the end of start-up raises.
  Namet::Initialize();
  Lookup_Or_Enter_Name_From_String("extra");
  EXPECT_EQ(Capture([] { Snames::Initialize(); }).Raised,
            "ADA.ASSERTIONS.ASSERTION_ERROR: snames:1300");
}

TEST_F(Predefined, Mappings) {
  struct Case {
    const char* Name;
    int Pragma; // -1: Pragma_Unknown
  };
  for (Case c : {Case{"priority", Pragma_Priority}, Case{"ada_83", Pragma_Ada_83},
                 Case{"weak_external", Pragma_Weak_External},
                 Case{"unsigned_base_range", Pragma_Unsigned_Base_Range},
                 Case{"no_such_pragma", Pragma_Unknown}}) {
    EXPECT_EQ(Pragma_Id_Of(Lookup_Or_Enter_Name_From_String(c.Name)), c.Pragma) << c.Name;
  }
  // The plain numbers are compared as well, so a renumbering that keeps names and constants in
  // step with each other still shows up here.
  EXPECT_EQ(Pragma_Priority, 251);
  EXPECT_EQ(Pragma_Unknown, 256);
  EXPECT_TRUE(Is_Pragma_Name(Name_Priority));
  EXPECT_TRUE(Is_Configuration_Pragma_Name(Name_Fast_Math));

  EXPECT_EQ(Attribute_Id_Of(Name_Abort_Signal), Attribute_Abort_Signal);
  EXPECT_EQ(Attribute_Id_Of(Name_Stub_Type), Attribute_Stub_Type);
  EXPECT_EQ(Attribute_Id_Of(Name_Iterator_Element), Attribute_Iterator_Element);
  EXPECT_EQ(Attribute_Id_Of(Name_Variable_Indexing), 191);
  // Being a predefined name is not enough: this one has no attribute identifier, so the lookup
  // raises.
  EXPECT_EQ(Capture([] { Attribute_Id_Of(Name_Secondary_Stack_Size); }).Raised,
            "PROGRAM_ERROR: snames:1104");

  // Several names may lead to one convention: Win32 gives Stdcall, and both "c" and External give
  // C.
  EXPECT_EQ(Convention_Id_Of(Name_Win32), Convention_Stdcall);
  EXPECT_EQ(Convention_Id_Of(Lookup_Or_Enter_Name_From_String("c")), Convention_C);
  EXPECT_EQ(Convention_Id_Of(Name_External), Convention_C);
  EXPECT_EQ(Convention_Id_Of(Name_C_Variadic_16), Convention_C_Variadic_16);
  EXPECT_EQ(Convention_Name_Of(Convention_Entry), Name_Entry);
  EXPECT_EQ(Capture([] { Convention_Id_Of(Name_Text_Io); }).Raised, "PROGRAM_ERROR: snames:1155");
  // Must follow the failing lookup above. Once the name is recorded, the same lookup succeeds and
  // returns Cobol.
  Record_Convention_Identifier(Name_Text_Io, Convention_Cobol);
  EXPECT_TRUE(Is_Convention_Name(Name_Text_Io));
  EXPECT_EQ(Convention_Id_Of(Name_Text_Io), Convention_Cobol);

  EXPECT_FALSE(Is_Attribute_Name(Name_Elab_Subp_Body));
  EXPECT_TRUE(Is_Entity_Attribute_Name(Name_Elab_Subp_Body));
  // The name counts as an attribute only while this option is on, so the same question is asked
  // before and after setting it. TearDown clears the option again.
  Opt::Elab_Subp_Body_Attribute_Allowed = true;
  EXPECT_TRUE(Is_Attribute_Name(Name_Elab_Subp_Body));
  EXPECT_EQ(Task_Dispatching_Policy_Id_Of(Name_Round_Robin_Within_Priorities), 3);
}

TEST_F(Predefined, KeywordsOfEachLanguageVersion) {
  using enum Opt::Language_Version;
  struct Case {
    Opt::Language_Version Version;
    const char* Name;
    bool Dot_D, Keyword;
  };
  // The rows step over the version in which a word becomes reserved: "protected" is free in Ada 83
  // and reserved in Ada 95, "interface" changes at 2005 and "some" at 2012. With the debug flag
  // set, "overriding" is a keyword under Ada 95 too.
  for (Case c : {Case{Ada_95, "interface", false, false}, Case{Ada_95, "protected", false, true},
                 Case{Ada_83, "protected", false, false}, Case{Ada_83, "abort", false, true},
                 Case{Ada_2005, "some", false, false}, Case{Ada_2005, "interface", false, true},
                 Case{Ada_2012, "some", false, true}, Case{Ada_95, "overriding", false, false},
                 Case{Ada_95, "overriding", true, true}, Case{Ada_2022, "text_io", false, false}}) {
    Opt::Ada_Version = c.Version;
    Debug::Debug_Flag_Dot_DD = c.Dot_D;
    EXPECT_EQ(Is_Keyword_Name(Lookup_Or_Enter_Name_From_String(c.Name)), c.Keyword)
        << c.Name << " under " << int(c.Version);
  }
  // The way back from token to name exists for keyword tokens; a delimiter such as Tok_Less_Less
  // has no name and fails the assertion.
  EXPECT_EQ(Scans::Keyword_Name(Scans::Tok_Abort), Name_Abort);
  EXPECT_EQ(Capture([] { Scans::Keyword_Name(Scans::Tok_Less_Less); }).Raised,
            "ADA.ASSERTIONS.ASSERTION_ERROR: scans:154");
}

TEST_F(Predefined, ScanStateChecksTheTokenNode) {
  Scans::Token = Scans::Tok_Identifier;
  // An identifier token needs a node, so saving the state with node 0 fails.
  Scans::Token_Node = 0;
  Scans::Saved_Scan_State saved{};
  EXPECT_EQ(Capture([&] { Scans::Save_Scan_State(saved); }).Raised,
            "ADA.ASSERTIONS.ASSERTION_ERROR: scans:180");
  Scans::Token_Node = 7;
  Scans::Scan_Ptr = 42;
  Scans::Save_Scan_State(saved);
  // Overwritten so that the 42 read below can only come from the restore.
  Scans::Scan_Ptr = 0;
  Scans::Restore_Scan_State(saved);
  EXPECT_EQ(Scans::Scan_Ptr, 42);
  // The saved copy now pairs a semicolon with the node 7 stored earlier, a combination the restore
  // rejects.
  saved.Save_Token = Scans::Tok_Semicolon;
  EXPECT_EQ(Capture([&] { Scans::Restore_Scan_State(saved); }).Raised,
            "ADA.ASSERTIONS.ASSERTION_ERROR: scans:206");
  // The scanner state is global and TearDown does not touch it, so the test clears the token and
  // its node itself.
  Scans::Token = Scans::No_Token;
  Scans::Token_Node = 0;
}

} // namespace
