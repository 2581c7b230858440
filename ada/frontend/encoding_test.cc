// Name encoding and decoding, and the string table.
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/stringt.h"
#include "ada/frontend/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Namet;
using Frontend_Test::Capture;

class Encoding : public ::testing::Test {
protected:
  void SetUp() override {
    Types::Initialize();
    Start();
    Initialize();
    Stringt::Start();
    Stringt::Initialize();
  }
  void TearDown() override {
    Opt::Wide_Char_Method = Opt::Wcem_Brackets;
    Opt::Upper_Half_Encoding = false;
  }
  static std::string Decoded(const std::string& stored) {
    Decoded_Name_To_Name_Buffer(Lookup_Or_Enter_Name_From_String(stored));
    return std::string(Name_Buffer.View());
  }
};

TEST_F(Encoding, EncodedCharacters) {
  struct Case {
    Types::Char_Code Code;
    const char* Form;
  };
  for (Case c :
       {Case{'z', "z"}, Case{'7', "7"}, Case{'_', "U5f"}, Case{'A', "U41"}, Case{'+', "U2b"},
        Case{256, "W0100"}, Case{0x3C0, "W03c0"}, Case{65536, "WW00010000"}}) {
    Name_Buffer.Length = 0;
    Append_Encoded_Character(c.Code);
    EXPECT_EQ(Name_Buffer.View(), c.Form);
  }
  Character_Literal_Name_To_Buffer(' ');
  EXPECT_EQ(Name_Buffer.View(), "QU20");
  EXPECT_EQ(Decoded("QU20"), "' '");
}

TEST_F(Encoding, Decoding) {
  struct Case {
    const char* Stored;
    const char* Decoded;
  };
  for (Case c : {Case{"Oexpon", "\"**\""}, Case{"Onot", "\"not\""}, Case{"Oadd", "\"+\""},
                 Case{"Oand", "\"and\""}, Case{"Oge", "\">=\""}, Case{"UXY", "UXY"},
                 Case{"Qa", "'a'"}, Case{"QU41", "'A'"}, Case{"xW03c0y", "x[\"03C0\"]y"},
                 Case{"Ozz", "Ozz"}, Case{"WXy", "WXy"}, Case{"Ue9", "\xE9"}}) {
    EXPECT_EQ(Decoded(c.Stored), c.Decoded) << c.Stored;
  }
  Opt::Wide_Char_Method = Opt::Wcem_Utf8;
  Opt::Upper_Half_Encoding = true;
  EXPECT_EQ(Decoded("Ue9"), "\xC3\xA9");
  EXPECT_EQ(Capture([] { Decoded("aUzz"); }).Raised, "ADA.ASSERTIONS.ASSERTION_ERROR: namet:302");
  EXPECT_EQ(Capture([] { Decoded_Name_To_Name_Buffer(Types::No_Name); }).Raised,
            "ADA.ASSERTIONS.ASSERTION_ERROR: namet:155");

  // A name without encodings is marked the first time and copied the next.
  Name_Id plain = Lookup_Or_Enter_Name_From_String("plain_name");
  EXPECT_EQ(Name_Entries[plain].Flag_Bits & No_Encodings_Bit, 0);
  EXPECT_EQ(Decoded("plain_name"), "plain_name");
  EXPECT_NE(Name_Entries[plain].Flag_Bits & No_Encodings_Bit, 0);
  EXPECT_EQ(Decoded("plain_name"), "plain_name");

  Name_Buffer.Length = 0;
  Append_Decoded_With_Brackets(Name_Buffer,
                               Lookup_Or_Enter_Name_From_String("aUe9bW03c0WW0001f600"));
  EXPECT_EQ(Name_Buffer.View(), "a[\"e9\"]b[\"03c0\"][\"0001f600\"]");
  Name_Buffer.Length = 0;
  Write_Name_Decoded(Lookup_Or_Enter_Name_From_String("Oconcat"));
  EXPECT_EQ(Capture([] { Output::Write_End_Of_Line(); }).Out, "\"&\"\n");
}

TEST_F(Encoding, UnqualifiedAndInternalNames) {
  struct Case {
    const char* Stored;
    const char* Unqualified;
  };
  for (Case c :
       {Case{"ada__text_io__put_line", "put_line"}, Case{"fooXb", "foo"}, Case{"foo__2", "foo"},
        Case{"p__q$3", "q"}, Case{"plain", "plain"}, Case{"p__qXbn", "q"}}) {
    Unqualified_Name_To_Name_Buffer(Lookup_Or_Enter_Name_From_String(c.Stored));
    EXPECT_EQ(Name_Buffer.View(), c.Unqualified) << c.Stored;
  }
  Unqualified_Decoded_Name_To_Name_Buffer(Lookup_Or_Enter_Name_From_String("p__Oadd"));
  EXPECT_EQ(Name_Buffer.View(), "\"+\"");

  struct Internal {
    const char* Text;
    bool Is_Internal;
  };
  for (Internal c : {Internal{"_x", true}, Internal{"x_", true}, Internal{"fooP", true},
                     Internal{"a__Bx__c", false}, Internal{"foo", false}, Internal{"'A'", false},
                     Internal{"x[\"AB\"]", false}, Internal{"xB[\"AB\"]", true},
                     Internal{"x\"AB\"]", false}, Internal{"", false}}) {
    Name_Buffer.Length = 0;
    Add_Str_To_Name_Buffer(c.Text);
    EXPECT_EQ(Buffer_Holds_Internal_Style_Name(), c.Is_Internal) << c.Text;
  }
  EXPECT_TRUE(Is_Internal_Style_Name(Lookup_Or_Enter_Name_From_String("fooP")));
  EXPECT_TRUE(Is_Operator_Symbol_Name(Lookup_Or_Enter_Name_From_String("Oadd")));
  EXPECT_FALSE(Is_Operator_Symbol_Name(Lookup_Or_Enter_Name_From_String("add")));
  EXPECT_EQ(Capture([] { Is_Operator_Symbol_Name(Types::No_Name); }).Raised,
            "ADA.ASSERTIONS.ASSERTION_ERROR: namet:1088");
}

using namespace Stringt;

std::string Written(String_Id s) {
  return Capture([s] {
           Write_String_Entry(s);
           Output::Write_End_Of_Line();
         })
      .Out;
}

TEST_F(Encoding, StringsAreBuiltAtTheEnd) {
  EXPECT_EQ(Empty_String_Id, -499'999'998);
  EXPECT_EQ(String_Length(Empty_String_Id), 0);
  Open_String_Entry();
  EXPECT_EQ(Last_String_Id(), -499'999'997);
  Store_Chars("ab");
  String_Id ab = Last_String_Id();

  // A copy of the last string shares its characters.
  Int chars = String_Chars.Last();
  Open_String_Entry_Copy(ab);
  Store_Character('c');
  String_Id abc = Last_String_Id();
  EXPECT_EQ(String_Chars.Last(), chars + 1);
  EXPECT_EQ(String_To_Text(ab), "ab");
  EXPECT_EQ(String_To_Text(abc), "abc");
  // A copy of an older one copies.
  Open_String_Entry_Copy(ab);
  EXPECT_EQ(String_Chars.Last(), chars + 3);
  EXPECT_TRUE(Strings_Equal(Last_String_Id(), ab));
  EXPECT_FALSE(Strings_Equal(ab, abc));

  Open_String_Entry();
  Store_Chars("xy");
  Store_String_Entry(Last_String_Id());
  EXPECT_EQ(String_To_Text(Last_String_Id()), "xyxy");
  Open_String_Entry();
  Store_Decimal_Int(-45);
  EXPECT_EQ(String_Length(Last_String_Id()), 3);
  Store_Decimal_Int(0);
  Store_Decimal_Int(-2147483647 - 1);
  EXPECT_EQ(String_To_Text(Last_String_Id()), "-450-2147483648");
  Drop_Last_Char();
  EXPECT_EQ(String_To_Text(Last_String_Id()), "-450-214748364");
  Open_String_Entry();
  EXPECT_TRUE(Strings_Equal(Last_String_Id(), Empty_String_Id));

  String_Id name = String_From_Buffer(Name_Buffer);
  EXPECT_EQ(String_To_Name_Id(name), Lookup_Or_Enter_Name(Name_Buffer));
  EXPECT_EQ(Capture([] { String_Char_At(Empty_String_Id, 1); }).Raised,
            "ADA.ASSERTIONS.ASSERTION_ERROR: stringt:98");
  EXPECT_EQ(Capture([] { String_Char_At(Last_String_Id() + 1, 1); }).Raised,
            "ADA.ASSERTIONS.ASSERTION_ERROR: stringt:98");
  Open_String_Entry();
  Store_Char_Code(0x100);
  String_Id wide = Last_String_Id();
  EXPECT_EQ(Capture([wide] { String_Into_Name_Buffer(wide); }).Raised,
            "ADA.ASSERTIONS.ASSERTION_ERROR: types:123");
}

TEST_F(Encoding, MarksAndLocks) {
  Mark_Strings();
  String_Id first = No_String_Id;
  for (int k = 0; k < 3; ++k) {
    Open_String_Entry();
    Store_Chars("str");
    if (k == 0)
      first = Last_String_Id();
  }
  Release_To_Mark();
  Open_String_Entry();
  EXPECT_EQ(Last_String_Id(), first);
  EXPECT_EQ(Strings[first].Chars_Start, String_Chars.Last() + 1);
  Lock_Tables();
  EXPECT_EQ(Capture([] { Store_Character('x'); }).Raised,
            "ADA.ASSERTIONS.ASSERTION_ERROR: table:75 instantiated at stringt:36");
  EXPECT_EQ(Capture([] { Open_String_Entry(); }).Raised,
            "ADA.ASSERTIONS.ASSERTION_ERROR: table:75 instantiated at stringt:53");
  Unlock_Tables();
  Store_Character('x');
  EXPECT_EQ(String_Length(first), 1);
}

TEST_F(Encoding, WrittenStrings) {
  EXPECT_EQ(Written(No_String_Id), "no string\n");
  EXPECT_EQ(Written(Empty_String_Id), "\"\"\n");
  Open_String_Entry();
  Store_Chars("a\"b\n");
  Store_Char_Code(0x263A);
  Store_Char_Code(0x1F600);
  Store_Char_Code(0x7FFF'FFFF);
  EXPECT_EQ(Written(Last_String_Id()), "\"a\"\"b[\"0a\"][\"263a\"][\"01f600\"][\"7fffffff\"]\"\n");
  for (int length : {999, 1000, 1001}) {
    Open_String_Entry();
    for (int k = 0; k < length; ++k)
      Store_Character('x');
    std::string out = Written(Last_String_Id());
    if (length == 999) {
      EXPECT_EQ(out, "\"" + std::string(999, 'x') + "\"\n");
    } else {
      EXPECT_EQ(out, "\"" + std::string(1000, 'x') +
                         "\"...etc (length = " + std::to_string(length) + ")\n");
    }
  }
}

} // namespace
