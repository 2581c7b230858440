// Unit Scng: the generic scanner of Ada source text. Scanner<Callbacks, Style> reads the
// current source (Sinput::Current_Source_Text) one token per Scan_Token call into the shared
// scan state of Scans, keeps the running checksum of the significant characters, and reports
// lexical errors through its callbacks, a class with these static members:
//   Error_Msg (MSG, LOC)                    a message at a location
//   Error_Msg_S (MSG)                       a message at the scan location
//   Error_Msg_SC (MSG)                      a message just after the current token
//   Error_Msg_Ada_2022_Feature (FEATURE, LOC)     a construct of Ada 2022 before Ada 2022
//   Error_Msg_Language_Extension (FEATURE, LOC)   a construct of the language extensions
//   Underline_Start_Allowed (LOC)           the units-table flag that lets an identifier
//                                           start with an underline
// Messages are templates: a ' makes the next character literal, `...` is a keyword, a
// leading "??" marks a warning. The style hooks (a class with static members) are called
// only while Style::Active () is true: Check_HT, Check_Comment (LOC), Check_Line_Terminator
// (LENGTH) and Check_Line_Max_Length (LENGTH).
//
// Each instance has its own settings: the special characters (Set_Special_Character),
// line ends as tokens and comments as tokens. Scanning state is process-wide and shared by
// every instance, so one scan at a time.
#pragma once

#include "ada/frontend/csets.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/scans.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/snames.h"
#include "ada/frontend/stringt.h"
#include "ada/frontend/types.h"
#include "ada/frontend/uintp.h"
#include "ada/frontend/urealp.h"
#include "ada/frontend/utf_32.h"
#include "ada/frontend/widechar.h"
#include "ada/rtl/exceptions.h"

#include <cstdint>
#include <string_view>

namespace Scng {

using Types::Char_Code;
using Types::Int;
using Types::Source_Ptr;

// The longest line a source may have, in characters and (tabs expanded) in columns.
inline constexpr Int Max_Line_Length = 32766;

// One step of the reflected CRC-32 (the table of libutil's CRC-32), started from all ones
// and never inverted at the end.
const uint32_t* Checksum_Table();
inline const uint32_t* const Crc_Table = Checksum_Table();
inline uint32_t Checksum_Step(uint32_t crc, unsigned char c) {
  return Crc_Table[(crc ^ c) & 0xFF] ^ (crc >> 8);
}
inline void Accumulate_Checksum(unsigned char c) {
  Scans::Checksum = Checksum_Step(Scans::Checksum, c);
}
// A wide character: its big-endian bytes, two up to 16#FFFF#, four above.
void Accumulate_Wide_Checksum(Char_Code c);

// The character at P of the current source; past its end the end-of-file character, so a
// look-ahead never leaves the text.
inline unsigned char Source_Char(Source_Ptr p) {
  const Sinput::Source_Buffer& text = Sinput::Current_Source_Text;
  if (p > text.Bounds->Last || p < text.Bounds->First)
    return static_cast<unsigned char>(Osint::EOF_Character);
  return static_cast<unsigned char>(text.Chars[p - text.Bounds->First]);
}

// True when the source at the scan location is '#', optional blanks and tabs, then WORD
// (a lower-case word, compared without regard to case).
bool Directive_Word_Follows(std::string_view word);

// Whether a wide-character sequence starts at P under the current encoding method.
bool Wide_Char_Starts_At(Source_Ptr p);
// Decodes the wide character at P: P moves past it; Err for a malformed sequence, also for
// one that would take in the end-of-file mark (P is then left on the mark).
void Scan_Wide_At(Source_Ptr& p, Char_Code& c, bool& err);

// The state of one scan outside Scans: the literal values of the last token.
//
// An integer literal is kept as scanned, its digits' value times its base to the power of its
// exponent: with an exponent near the limit of 799,999 the value has millions of bits and
// costs a quarter of a second or more, so it is computed only when a caller asks for it.
inline Uintp::Uint Int_Literal_Mantissa = Uintp::No_Uint;
inline Types::Int Int_Literal_Base = 10;
inline Types::Int Int_Literal_Exponent = 0;
inline Uintp::Uint Int_Literal_Computed = Uintp::No_Uint; // the value once asked for
// The value of the last integer literal (computed once, at the first call after its scan).
Uintp::Uint Int_Literal_Value();
// Whether the last integer literal's value lies in the range of Int, with that value; answered
// without computing a value that cannot lie there.
bool Int_Literal_In_Int_Range(Types::Int& value);
inline Urealp::Ureal Real_Literal_Value = Urealp::No_Ureal;
inline Types::Int String_Literal_Id = 0;
inline Char_Code Character_Code = 0;
inline char Special_Character = ' ';
inline bool Inside_Interpolated_String_Literal = false;

// The name of an operator symbol spelt by the string in Name_Buffer (in lower case); No_Name
// when it spells none.
Types::Name_Id Operator_Symbol_Name(std::string_view text);

// The tables a scan fills, started as a tool that scans starts them: the name table with
// the predefined names, the character set, the string table and the universal numbers.
void Initialize_Tables();

// Style hooks that never run.
struct No_Style {
  static bool Active() { return false; }
  static void Check_HT() {}
  static void Check_Comment(Source_Ptr) {}
  static void Check_Line_Terminator(Int) {}
  static void Check_Line_Max_Length(Int) {}
};

template <class Callbacks, class Style = No_Style> class Scanner {
public:
  static inline bool Special_Characters[256] = {};
  static inline bool End_Of_Line_Is_Token = false;
  static inline bool Comment_Is_Token = false;

  static void Set_Special_Character(char c) {
    Special_Characters[static_cast<unsigned char>(c)] = true;
  }
  static void Reset_Special_Characters() {
    for (bool& b : Special_Characters)
      b = false;
  }
  static void Set_End_Of_Line_As_Token(bool value) { End_Of_Line_Is_Token = value; }
  static void Set_Comment_As_Token(bool value) { Comment_Is_Token = value; }

  // Prepares a scan of the loaded source X.
  static void Initialize_Scanner(Sinput::Source_File_Index x) {
    Scans::Initialize_Keywords();
    Sinput::Current_Source_File = x;
    Sinput::Current_Source_Text = Sinput::Source_Text_Of(x);
    Scans::Scan_Ptr = Sinput::First_Source_Ptr(x);
    Scans::Token_Ptr = Scans::Scan_Ptr;
    Scans::Current_Line_Start = Scans::Scan_Ptr;
    Scans::Token = Scans::No_Token;
    Scans::Token_Name = Types::No_Name;
    Scans::Start_Column = Skip_Line_Blanks();
    Scans::First_Non_Blank_Location = Scans::Scan_Ptr;
    Scans::Checksum = 0xFFFF'FFFF;
    Widechar::Wide_Char_Byte_Count = 0;
    Inside_Interpolated_String_Literal = false;
  }

  // From the scan location, skips blanks and tabs and returns the column reached (a tab
  // moves to the next multiple of 8).
  static uint16_t Skip_Line_Blanks() {
    Int column = 0;
    for (;;) {
      unsigned char c = Source_Char(Scans::Scan_Ptr);
      if (c == ' ') {
        ++column;
      } else if (c == '\t') {
        if (Style::Active())
          Style::Check_HT();
        column = (column / 8 + 1) * 8;
      } else {
        break;
      }
      ++Scans::Scan_Ptr;
    }
    return static_cast<uint16_t>(column > 65535 ? 65535 : column);
  }
  static uint16_t Set_Start_Column() { return Skip_Line_Blanks(); }

  static void Scan_Token();
  static void Scan() { Scan_Token(); }
  static void Check_End_Of_Line();

private:
  using Token_Type = Scans::Token_Type;

  static void Set(Token_Type t, Int length) {
    Scans::Token = t;
    Scans::Scan_Ptr += length;
  }
  // A one-character delimiter, accumulated.
  static void Single(Token_Type t) {
    Accumulate_Checksum(Source_Char(Scans::Scan_Ptr));
    Set(t, 1);
  }
  // A two-character delimiter: adjacent, both characters count; with one blank between them,
  // "no space allowed here" and only the first.
  static bool Double(char second, Token_Type t, bool spaced = true) {
    Source_Ptr p = Scans::Scan_Ptr;
    if (Source_Char(p + 1) == static_cast<unsigned char>(second)) {
      Accumulate_Checksum(Source_Char(p));
      Accumulate_Checksum(static_cast<unsigned char>(second));
      Set(t, 2);
      return true;
    }
    if (spaced && Source_Char(p + 1) == ' ' &&
        Source_Char(p + 2) == static_cast<unsigned char>(second)) {
      Callbacks::Error_Msg("no space allowed here", p + 1);
      Accumulate_Checksum(Source_Char(p));
      Set(t, 3);
      return true;
    }
    return false;
  }
  // A two-character form written for another delimiter: the message, the first character
  // accumulated, and the delimiter meant.
  static void Replacement(std::string_view msg, Token_Type t) {
    Callbacks::Error_Msg(msg, Scans::Scan_Ptr);
    Accumulate_Checksum(Source_Char(Scans::Scan_Ptr));
    Set(t, 2);
  }
  // A square or curly bracket: its own token where the language version has it, else the
  // parenthesis it stands for, with a message. Never accumulated.
  static void Bracket(bool allowed, Token_Type t) {
    if (allowed) {
      Set(t, 1);
      return;
    }
    bool left = t == Scans::Tok_Left_Bracket || t == Scans::Tok_Left_Curly_Bracket;
    Callbacks::Error_Msg(left ? "illegal character, replaced by \"(\""
                              : "illegal character, replaced by \")\"",
                         Scans::Scan_Ptr);
    Set(left ? Scans::Tok_Left_Paren : Scans::Tok_Right_Paren, 1);
  }
  static void Line_End();
  static void Skip_Comment();
  static void Scan_Identifier(bool leading_underline);
  static void Scan_Numeric_Literal();
  static void Scan_String(unsigned char delimiter);
  static void Scan_Apostrophe();
  static bool Scan_Wide_Token_Start();
  static Int Scan_Decimal_Digits(Uintp::Uint& value, Int& count, bool accumulate);
  static bool Is_Line_Terminator(unsigned char c) { return c >= 10 && c <= 13; }
};

} // namespace Scng

#include "ada/frontend/scng_impl.h"
