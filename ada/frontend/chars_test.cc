// Character sets, casing and wide characters: the folding tables of the sets, casing
// detection and application, and each encoding method's forms, errors and limits.
#include "ada/frontend/casing.h"
#include "ada/frontend/csets.h"
#include "ada/frontend/jis.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/test_support.h"
#include "ada/frontend/widechar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Frontend_Test::Capture;
using Types::Char_Code;

class Characters : public ::testing::Test {
protected:
  void SetUp() override {
    Types::Initialize();
    Namet::Start();
    Namet::Initialize();
    Csets::Initialize();
  }
  void TearDown() override {
    Opt::Identifier_Character_Set = '1';
    Opt::Wide_Char_Method = Opt::Wcem_Brackets;
    Opt::Upper_Half_Encoding = false;
    Opt::Ada_Version = Opt::Ada_2012;
    Csets::Initialize();
  }
  static void Use(Opt::WC_Encoding_Method m) {
    Opt::Wide_Char_Method = m;
    Opt::Upper_Half_Encoding = m >= Opt::Wcem_Upper && m <= Opt::Wcem_Utf8;
  }
};

TEST_F(Characters, CharacterSets) {
  EXPECT_EQ(Csets::Fold_Upper[0xE9], 0xC9);
  EXPECT_EQ(Csets::Fold_Lower[0xC9], 0xE9);
  EXPECT_EQ(Csets::Fold_Lower[0xE9], 0xE9);
  EXPECT_FALSE(Csets::Identifier_Char[0xD7]); // multiplication sign
  EXPECT_FALSE(Csets::Identifier_Char[0xB5]); // micro sign
  EXPECT_TRUE(Csets::Identifier_Char[0xFF]);  // y diaeresis, no partner
  EXPECT_EQ(Csets::Fold_Upper[0xFF], 0xFF);
  EXPECT_EQ(Csets::Fold_Upper[0x61], 'A');
  EXPECT_EQ(Csets::Fold_Upper[0x2D], ' ');
  EXPECT_EQ(Csets::Fold_Lower[0x20], ' ');
  int count = 0;
  for (int i = 128; i < 256; ++i)
    count += Csets::Identifier_Char[i];
  EXPECT_EQ(count, 62);

  Opt::Identifier_Character_Set = 'n';
  Csets::Initialize();
  EXPECT_FALSE(Csets::Identifier_Char[0xE9] || Csets::Identifier_Char[0xC9]);

  Opt::Identifier_Character_Set = 'f';
  Csets::Initialize();
  EXPECT_TRUE(Csets::Identifier_Char[0xE9]);
  EXPECT_FALSE(Csets::Is_Lower_Case_Letter('\xE9') || Csets::Is_Upper_Case_Letter('\xE9'));
  Namet::Name_Buffer.Length = 0;
  Namet::Add_Str_To_Name_Buffer("\xE9t\xE9");
  Casing::Apply_Casing_To_Name_Buffer(Casing::All_Upper_Case);
  EXPECT_EQ(Namet::Name_Buffer.View(), "\xE9T\xE9");

  Opt::Identifier_Character_Set = '5'; // Cyrillic: 16#D0# is small a, 16#B0# capital A
  Csets::Initialize();
  EXPECT_EQ(Csets::Fold_Upper[0xD0], 0xB0);
  Opt::Identifier_Character_Set = 'w';
  Opt::Wide_Char_Method = Opt::Wcem_Hex;
  Csets::Initialize();
  EXPECT_TRUE(Csets::Identifier_Char[0x1B]);

  Opt::Identifier_Character_Set = 'x';
  EXPECT_EQ(Capture([] { Csets::Initialize(); }).Raised, "PROGRAM_ERROR: csets:1162");
}

TEST_F(Characters, DetectAndApplyCasing) {
  using enum Casing::Casing_Type;
  struct Detect {
    const char* Text;
    Casing::Casing_Type Casing;
  };
  for (Detect d :
       {Detect{"Text_Io", Mixed_Case}, Detect{"TEXT_IO", All_Upper_Case},
        Detect{"text_io", All_Lower_Case}, Detect{"Text_IO", Unknown}, Detect{"X", Unknown},
        Detect{"PRISM_Mode", Mixed_Case}, Detect{"PRISM", All_Upper_Case},
        Detect{"", All_Lower_Case}, Detect{"Ada.Text_Io", Mixed_Case}, Detect{"tEXT", Unknown}})
    EXPECT_EQ(Casing::Detect_Casing(d.Text), d.Casing) << d.Text;

  struct Apply {
    const char* Text;
    Casing::Casing_Type Casing, Default;
    const char* Result;
  };
  for (Apply a : {Apply{"text_io", Mixed_Case, Mixed_Case, "Text_Io"},
                  Apply{"TEXT_IO", Mixed_Case, Mixed_Case, "Text_Io"},
                  Apply{"text_io", Unknown, All_Upper_Case, "TEXT_IO"},
                  Apply{"Ada.Text_IO", All_Lower_Case, Mixed_Case, "ada.text_io"},
                  Apply{"x[\"03c0\"]y", All_Upper_Case, Mixed_Case, "X[\"03c0\"]Y"},
                  Apply{"a[\"0abc\"]b", Mixed_Case, Mixed_Case, "A[\"0abc\"]b"}}) {
    Namet::Name_Buffer.Length = 0;
    Namet::Add_Str_To_Name_Buffer(a.Text);
    Casing::Apply_Casing_To_Name_Buffer(a.Casing, a.Default);
    EXPECT_EQ(Namet::Name_Buffer.View(), a.Result) << a.Text;
  }
  // Under another method the bracket is stepped over alone.
  Use(Opt::Wcem_Hex);
  Namet::Name_Buffer.Length = 0;
  Namet::Add_Str_To_Name_Buffer("[\"ab\"]");
  Casing::Apply_Casing_To_Name_Buffer(All_Upper_Case);
  EXPECT_EQ(Namet::Name_Buffer.View(), "[\"AB\"]");
}

std::string Set(Char_Code c) {
  char s[Widechar::Length_Wide];
  Types::Int p = -1;
  Widechar::Set_Wide(c, s, p);
  return std::string(s, static_cast<std::size_t>(p + 1));
}

struct Scanned {
  Char_Code Code;
  Types::Int Next;
  bool Error;
};

Scanned Scan(const std::string& text) {
  std::string buffer = text + '\x1A';
  Types::Source_Ptr p = 0;
  Char_Code c = 1;
  bool err = false;
  Widechar::Scan_Wide(buffer.c_str(), p, c, err);
  return {c, p, err};
}

TEST_F(Characters, EncodingMethods) {
  struct Case {
    Opt::WC_Encoding_Method Method;
    Char_Code Code;
    std::string Form;
  };
  for (Case c :
       {Case{Opt::Wcem_Utf8, 0x3C0, "\xCF\x80"}, Case{Opt::Wcem_Brackets, 0x3C0, "[\"03C0\"]"},
        Case{Opt::Wcem_Brackets, 0x1F600, "[\"01F600\"]"},
        Case{Opt::Wcem_Brackets, 0x1000000, "[\"01000000\"]"},
        Case{Opt::Wcem_Brackets, 0xE9, "\xE9"},
        Case{Opt::Wcem_Hex, 0x3C0,
             "\x1B"
             "03C0"},
        Case{Opt::Wcem_Upper, 0x8123, "\x81\x23"}, Case{Opt::Wcem_Shift_Jis, 0x3021, "\x88\x9F"},
        Case{Opt::Wcem_Euc, 0x3021, "\xB0\xA1"}}) {
    Use(c.Method);
    EXPECT_EQ(Set(c.Code), c.Form) << int(c.Method) << " " << c.Code;
    Scanned s = Scan(c.Form);
    EXPECT_EQ(s.Code, c.Code);
    EXPECT_EQ(s.Next, static_cast<Types::Int>(c.Form.size()));
    EXPECT_FALSE(s.Error);
  }
  for (Opt::WC_Encoding_Method m = Opt::Wcem_Hex; m <= Opt::Wcem_Brackets; ++m) {
    Use(m);
    Scanned good = Scan("[\"41\"]");
    EXPECT_EQ(good.Code, 0x41u);
    EXPECT_FALSE(good.Error);
    Scanned bad = Scan("[\"4G\"]");
    EXPECT_TRUE(bad.Error);
    EXPECT_EQ(bad.Code, 0u);
    EXPECT_EQ(bad.Next, 3); // at the G
  }
  struct Unheld {
    Opt::WC_Encoding_Method Method;
    Char_Code Code;
  };
  for (Unheld u : {Unheld{Opt::Wcem_Hex, 0x10000}, Unheld{Opt::Wcem_Upper, 0x7FFF},
                   Unheld{Opt::Wcem_Upper, 0x10000}, Unheld{Opt::Wcem_Shift_Jis, 0x10000},
                   Unheld{Opt::Wcem_Euc, 0x10000}, Unheld{Opt::Wcem_Euc, 0x0101},
                   Unheld{Opt::Wcem_Utf8, 0x8000'0000}}) {
    Use(u.Method);
    EXPECT_EQ(Capture([&] { Set(u.Code); }).Raised, "CONSTRAINT_ERROR: explicit raise")
        << int(u.Method) << " " << u.Code;
  }
}

TEST_F(Characters, Utf8FormsOfOneToSixBytes) {
  Use(Opt::Wcem_Utf8);
  for (Char_Code c : {0x41u, 0x7FFu, 0xFFFFu, 0x10FFFFu, 0x3FF'FFFFu, 0x7FFF'FFFFu}) {
    std::string form = Set(c);
    Widechar::Wide_Char_Byte_Count = 0;
    Scanned s = Scan(form);
    EXPECT_EQ(s.Code, c);
    EXPECT_EQ(s.Next, static_cast<Types::Int>(form.size()));
    EXPECT_EQ(Widechar::Wide_Char_Byte_Count, static_cast<Types::Int>(form.size()) - 1);
  }
  EXPECT_EQ(Set(0x7FFF'FFFF).size(), 6u);
  Scanned broken = Scan("\xE2\x82x");
  EXPECT_TRUE(broken.Error);
  EXPECT_EQ(broken.Next, 2);
  Scanned lone = Scan("\x80");
  EXPECT_EQ(lone.Code, 0x80u);
  EXPECT_FALSE(lone.Error);
  // Skipping stops where the sequence went wrong and never before the next byte.
  std::string text = "\xE2\x82x";
  Types::Int p = 0;
  Widechar::Skip_Wide_In_String(text, p);
  EXPECT_EQ(p, 2);
  EXPECT_TRUE(Widechar::Is_Wide_Char_Start(text, 0));
  EXPECT_FALSE(Widechar::Is_Wide_Char_Start(text, 2));
}

TEST_F(Characters, JisConversionsRoundTrip) {
  for (Char_Code row = 0x21; row <= 0x7E; ++row)
    for (Char_Code cell = 0x21; cell <= 0x7E; ++cell) {
      Char_Code jis = row << 8 | cell, back = 0;
      unsigned char a, b;
      ASSERT_TRUE(Jis::JIS_To_Shift_JIS(jis, a, b));
      ASSERT_TRUE(Jis::Shift_JIS_To_JIS(a, b, back));
      ASSERT_EQ(back, jis);
      ASSERT_TRUE(Jis::JIS_To_EUC(jis, a, b));
      ASSERT_TRUE(Jis::EUC_To_JIS(a, b, back));
      ASSERT_EQ(back, jis);
    }
  unsigned char a, b;
  EXPECT_TRUE(Jis::JIS_To_Shift_JIS(0x2422, a, b)); // hiragana a
  EXPECT_EQ(a, 0x82);
  EXPECT_EQ(b, 0xA0);
  Char_Code jis;
  EXPECT_FALSE(Jis::Shift_JIS_To_JIS(0xA0, 0x40, jis));
  EXPECT_FALSE(Jis::Shift_JIS_To_JIS(0x81, 0x7F, jis));
  Use(Opt::Wcem_Shift_Jis);
  EXPECT_TRUE(Scan("\x81\x20").Error);
}

} // namespace
