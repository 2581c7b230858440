// The bodies of the generic scanner's operations (included by scng.h only).
#pragma once

namespace Scng {

namespace Detail {
inline bool Is_Digit(unsigned char c) {
  return c >= '0' && c <= '9';
}
inline bool Is_Letter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// Gives 12 for 'c' or 'C' and -1 for a character that is no extended digit. The base is not
// considered here, so callers compare the result with it themselves.
inline int Extended_Digit_Value(unsigned char c) {
  if (Is_Digit(c))
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}
inline unsigned char Lower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}
inline bool Is_Graphic(unsigned char c) {
  return (c >= 32 && c <= 126) || c >= 160;
}
// The end-of-file character at P ends the source when nothing but end-of-file characters
// follow it (a source that holds one of its own, as DOS files may).
inline bool Only_End_Of_File_Follows(Source_Ptr p) {
  // The loop stops at the last character of the text; a location already past it gives true at
  // once.
  Source_Ptr last = Sinput::Current_Source_Text.Bounds->Last;
  for (; p <= last; ++p)
    if (Source_Char(p) != static_cast<unsigned char>(Osint::EOF_Character))
      return false;
  return true;
}
// Upper-half bytes start encoded wide characters (the methods between hex and brackets).
inline bool Upper_Half_Is_Wide() {
  return Opt::Wide_Char_Method >= Opt::Wcem_Upper && Opt::Wide_Char_Method <= Opt::Wcem_Utf8;
}
inline bool Is_Bidi_Format(Char_Code c) {
  return c == 0x202A || c == 0x202B || c == 0x202D || c == 0x202E || (c >= 0x2066 && c <= 0x2069);
}
// A character that may follow a digit inside an identifier that starts with one.
inline bool Identifier_Char_At(Source_Ptr p) {
  return Csets::Identifier_Char[Source_Char(p)];
}
} // namespace Detail

template <class C, class S> void Scanner<C, S>::Check_End_Of_Line() {
  using Scans::Current_Line_Start;
  using Scans::Scan_Ptr;
  // Bytes since the line start, less the count kept for wide characters: 10 bytes with a count of
  // 2 make a length of 8. Scan_Ptr must still be at the line end and Current_Line_Start at the old
  // line.
  Int length = Scan_Ptr - Current_Line_Start - Widechar::Wide_Char_Byte_Count;
  if (S::Active()) {
    S::Check_Line_Terminator(length);
    S::Check_Line_Max_Length(length);
  }
  if (length > Max_Line_Length)
    C::Error_Msg("this line is too long", Current_Line_Start + Max_Line_Length);
  // A tab takes at most 8 columns, so 4095 characters fill at most 32760 columns and cannot pass
  // the limit of 32766; only longer lines need the count.
  if (length > 4095) {
    Int column = 1;
    for (Source_Ptr p = Current_Line_Start; p < Scan_Ptr; ++p) {
      // Column is the next free column, counted from 1. A tab moves it to the next stop: from 1 to
      // 9, and from 10 to 17.
      if (Source_Char(p) == '\t')
        column = ((column - 1) / 8 + 1) * 8 + 1;
      else
        ++column;
      if (column - 1 > Max_Line_Length) {
        C::Error_Msg("this line is longer than 32766 characters", Current_Line_Start);
        // Ends the scan: control does not come back to the line, so the count below is not reset
        // on this path.
        Ada::Exceptions::Raise_Exception(Types::Unrecoverable_Error, "");
      }
    }
  }
  // The count belongs to one line; left standing, it would shorten the measured length of the next
  // one.
  Widechar::Wide_Char_Byte_Count = 0;
}

// At a line terminator: the line is checked, the terminators skipped and the next line's
// start recorded.
template <class C, class S> void Scanner<C, S>::Line_End() {
  // The check has to come first, while Scan_Ptr is on the terminator and Current_Line_Start on the
  // line just read. Skip_Line_Blanks then moves Scan_Ptr to the first character that is neither
  // blank nor tab, which is why First_Non_Blank_Location is taken last.
  Check_End_Of_Line();
  Sinput::Skip_Line_Terminators(Scans::Scan_Ptr);
  Scans::Current_Line_Start = Scans::Scan_Ptr;
  Scans::Start_Column = Skip_Line_Blanks();
  Scans::First_Non_Blank_Location = Scans::Scan_Ptr;
}

// Skips the rest of a comment (from just after the two hyphens) up to the line end, which is
// left to the caller.
template <class C, class S> void Scanner<C, S>::Skip_Comment() {
  Source_Ptr& p = Scans::Scan_Ptr;
  for (;;) {
    {
      // Graphic characters and tabs, read straight from the text.
      const Sinput::Source_Buffer& text = Sinput::Current_Source_Text;
      Source_Ptr last = text.Bounds->Last;
      const char* chars = text.Chars;
      Source_Ptr first = text.Bounds->First;
      // Stops short of the last character, which is left to the bounds-checked Source_Char below.
      while (p < last) {
        unsigned char b = static_cast<unsigned char>(chars[p - first]);
        if (!((b >= 32 && b <= 126) || b == '\t'))
          break;
        ++p;
      }
    }
    unsigned char c = Source_Char(p);
    if ((c >= 32 && c <= 126) || c == '\t') {
      ++p;
    } else if (Is_Line_Terminator(c) || c == static_cast<unsigned char>(Osint::EOF_Character)) {
      // An end-of-file character stops the comment even in the middle of the text; Scan_Token then
      // decides whether it ends the source or is an illegal character.
      return;
    } else if (c == 27 || c >= 128) {
      Source_Ptr start = p;
      Char_Code code;
      bool err;
      Scan_Wide_At(p, code, err);
      if (err) {
        C::Error_Msg("illegal wide character", start);
        // At least one byte is passed after a malformed sequence, otherwise the loop would meet
        // the same byte again without end.
        if (p <= start)
          p = start + 1;
      } else if (UTF_32::Is_Line_Terminator(code)) {
        // Goes back to the start of the wide terminator so that the next round of Scan_Token
        // decodes it and does the line-end work.
        p = start;
        return;
      }
    } else {
      C::Error_Msg("illegal character", p);
      ++p;
    }
  }
}

// Each round of the outer loop skips blanks and looks at one character. A branch that finds a
// token sets it and returns; one that only passes text (line ends, comments, illegal characters)
// continues with a new round. The location and kind of the previous token are taken once per call,
// so skipped text does not disturb them.
template <class C, class S> void Scanner<C, S>::Scan_Token() {
  using namespace Scans;
  // Copied before Token changes: Scan_Apostrophe needs the previous token to tell an attribute
  // tick from a character literal.
  Prev_Token = Token;
  Prev_Token_Ptr = Token_Ptr;
  // Stays in place for tokens without a name; Scan_Identifier and, for operator symbols,
  // Scan_String replace it.
  Token_Name = Types::Error_Name;
  for (;;) {
    // Blanks and tabs.
    for (;;) {
      unsigned char b = Source_Char(Scan_Ptr);
      // A blank registered as a special character is not skipped but goes on to its own case in
      // the switch.
      if (b == ' ' && !Special_Characters[static_cast<unsigned char>(' ')]) {
        ++Scan_Ptr;
      } else if (b == '\t') {
        if (S::Active())
          S::Check_HT();
        ++Scan_Ptr;
      } else {
        break;
      }
    }
    // Set anew in each round, so after a comment or a line end it is the location of the token
    // itself.
    Token_Ptr = Scan_Ptr;
    unsigned char c = Source_Char(Scan_Ptr);
    switch (c) {
    case 10:
    case 11:
    case 12:
    case 13: {
      // Line_End moves Scan_Ptr into the next line, so the terminator's location is kept for a
      // Tok_End_Of_Line token.
      Source_Ptr at = Scan_Ptr;
      Line_End();
      if (End_Of_Line_Is_Token) {
        Token_Ptr = at;
        Token = Tok_End_Of_Line;
        return;
      }
      continue;
    }
    // This literal has to equal Osint::EOF_Character, which Source_Char gives for a location past
    // the text.
    case 26:
      if (Detail::Only_End_Of_File_Follows(Scan_Ptr)) {
        // The last line may have no terminator, so its length is checked here. Scan_Ptr stays
        // where it is, and a further call gives Tok_Eof again.
        Check_End_Of_Line();
        Token = Tok_Eof;
        return;
      }
      C::Error_Msg("illegal character", Scan_Ptr);
      ++Scan_Ptr;
      continue;
    case '(':
      Single(Tok_Left_Paren);
      return;
    case ')':
      Single(Tok_Right_Paren);
      return;
    case ',':
      Single(Tok_Comma);
      return;
    case ';':
      Single(Tok_Semicolon);
      return;
    case '+':
      Single(Tok_Plus);
      return;
    case '&':
      if (Source_Char(Scan_Ptr + 1) == '&') {
        Replacement("'&'& should be `AND THEN`", Tok_And);
      } else {
        Single(Tok_Ampersand);
      }
      return;
    case '*':
      // With false, a blank between the asterisks is not accepted: "* *" gives two Tok_Asterisk
      // tokens, while "/ =" becomes Tok_Not_Equal with a message.
      if (!Double('*', Tok_Double_Asterisk, false))
        Single(Tok_Asterisk);
      return;
    case '/':
      if (!Double('=', Tok_Not_Equal))
        Single(Tok_Slash);
      return;
    case ':':
      if (Double('=', Tok_Colon_Equal))
        return;
      // A second hyphen means a comment, so ":--" is a colon followed by a comment and not a
      // misspelt assignment.
      if (Source_Char(Scan_Ptr + 1) == '-' && Source_Char(Scan_Ptr + 2) != '-') {
        Replacement(":- should be :=", Tok_Colon_Equal);
        return;
      }
      Single(Tok_Colon);
      return;
    case '<':
      // Each attempt looks for its own second character, adjacent or after one blank: "<>" and,
      // with a message, "< >" both give Tok_Box. Only when all three fail is it a plain less-than.
      if (!Double('=', Tok_Less_Equal) && !Double('<', Tok_Less_Less) && !Double('>', Tok_Box))
        Single(Tok_Less);
      return;
    case '>':
      if (!Double('=', Tok_Greater_Equal) && !Double('>', Tok_Greater_Greater))
        Single(Tok_Greater);
      return;
    case '=':
      if (Double('>', Tok_Arrow))
        return;
      if (Source_Char(Scan_Ptr + 1) == '=') {
        Replacement("== should be =", Tok_Equal);
        return;
      }
      Single(Tok_Equal);
      return;
    case '.':
      // For ".5" the point is reported and passed, and the digits then give the integer literal 5;
      // Token_Ptr stays on the point.
      if (Detail::Is_Digit(Source_Char(Scan_Ptr + 1))) {
        C::Error_Msg("numeric literal cannot start with point", Scan_Ptr);
        Accumulate_Checksum('.');
        ++Scan_Ptr;
        Scan_Numeric_Literal();
        return;
      }
      if (!Double('.', Tok_Dot_Dot))
        Single(Tok_Dot);
      return;
    case '|':
    case '!':
      if (c == '|' && Source_Char(Scan_Ptr + 1) == '|') {
        Replacement("\"'|'|\" should be `OR ELSE`", Tok_Or);
      } else if (c == '!' && Source_Char(Scan_Ptr + 1) == '=') {
        Replacement("'!= should be /=", Tok_Not_Equal);
      } else {
        Single(Tok_Vertical_Bar);
      }
      return;
    case '-':
      if (Source_Char(Scan_Ptr + 1) == '-') {
        if (S::Active())
          S::Check_Comment(Scan_Ptr);
        // When comments are tokens, Scan_Ptr is left just after the hyphens with the comment's
        // text unread, so the caller has to deal with that text before it asks for another token.
        Scan_Ptr += 2;
        if (Comment_Is_Token) {
          Token = Tok_Comment;
          return;
        }
        Skip_Comment();
        continue;
      }
      if (Source_Char(Scan_Ptr + 1) == '>') {
        C::Error_Msg("invalid token", Scan_Ptr);
        Set(Tok_Arrow, 2);
        return;
      }
      Single(Tok_Minus);
      return;
    case '@':
      C::Error_Msg_Ada_2022_Feature("target name", Token_Ptr);
      Single(Tok_At_Sign);
      return;
    case '[':
      // From Ada 2022 on, the bracket is a token of its own, so the test for a wide character in
      // brackets notation applies to earlier versions only.
      if (Opt::Ada_Version >= Opt::Ada_2022) {
        Set(Tok_Left_Bracket, 1);
        return;
      }
      if (Source_Char(Scan_Ptr + 1) == '"' && Wide_Char_Starts_At(Scan_Ptr)) {
        if (!Scan_Wide_Token_Start())
          continue;
        return;
      }
      Bracket(false, Tok_Left_Bracket);
      return;
    case ']':
      Bracket(Opt::Ada_Version >= Opt::Ada_2022, Tok_Right_Bracket);
      return;
    case '{':
      Bracket(Opt::Ada_Version > Opt::Ada_2022, Tok_Left_Curly_Bracket);
      return;
    case '}':
      Bracket(Opt::Ada_Version > Opt::Ada_2022, Tok_Right_Curly_Bracket);
      return;
    case '"':
    case '%':
      Scan_String(c);
      return;
    case '\'':
      Scan_Apostrophe();
      return;
    case '#':
    case '$':
      // Besides the blank, these two are the characters for which the special-character table is
      // consulted.
      if (Special_Characters[c]) {
        Special_Character = static_cast<char>(c);
        Set(Tok_Special, 1);
        return;
      }
      // Only the beginning of the word is compared, in either case and after optional blanks, so
      // "#endif" and "# END" are both skipped up to the line end.
      if (c == '#' && (Directive_Word_Follows("if") || Directive_Word_Follows("elsif") ||
                       Directive_Word_Follows("else") || Directive_Word_Follows("end"))) {
        C::Error_Msg("preprocessor directive ignored, preprocessor not active", Scan_Ptr);
        Skip_Comment(); // the rest of the line, as a comment
        continue;
      }
      C::Error_Msg("illegal character", Scan_Ptr);
      ++Scan_Ptr;
      continue;
    case ' ':
      // Only reached when the blank is a special character.
      Special_Character = ' ';
      Set(Tok_Special, 1);
      return;
    case '_':
      // The callback decides only about the message; the identifier is scanned either way.
      if (!C::Underline_Start_Allowed(Token_Ptr))
        C::Error_Msg("identifier cannot start with underline", Scan_Ptr);
      Scan_Identifier(true);
      return;
    case 27:
      if (Opt::Wide_Char_Method == Opt::Wcem_Hex) {
        if (!Scan_Wide_Token_Start())
          continue;
        return;
      }
      C::Error_Msg("illegal character", Scan_Ptr);
      ++Scan_Ptr;
      continue;
    default:
      break;
    }
    if (Detail::Is_Digit(c)) {
      // A digit directly followed by an identifier character other than a digit, an
      // underline or an exponent starts an identifier.
      unsigned char n = Source_Char(Scan_Ptr + 1);
      // Keeps "1e5" and "1E+2" as numbers, while "1ex" is reported as an identifier that starts
      // with a digit. An underline after the e also counts as an exponent, so that
      // Scan_Numeric_Literal reports the missing digit.
      bool exponent =
          (n == 'e' || n == 'E') &&
          (Detail::Is_Digit(Source_Char(Scan_Ptr + 2)) || Source_Char(Scan_Ptr + 2) == '+' ||
           Source_Char(Scan_Ptr + 2) == '-' || Source_Char(Scan_Ptr + 2) == '_');
      if (Detail::Identifier_Char_At(Scan_Ptr + 1) && !Detail::Is_Digit(n) && n != '_' &&
          !exponent) {
        C::Error_Msg("identifier may not start with digit", Scan_Ptr);
        Scan_Identifier(false);
        return;
      }
      Scan_Numeric_Literal();
      return;
    }
    if (Detail::Is_Letter(c)) {
      // Only the letter is taken as Tok_Left_Interpolated_String, leaving Scan_Ptr on the quote.
      // Up to Ada 2022 a message is given and the letter becomes an ordinary identifier, with the
      // string as the next token.
      if ((c == 'f' || c == 'F') && Source_Char(Scan_Ptr + 1) == '"') {
        if (Opt::Ada_Version > Opt::Ada_2022) {
          if (c == 'F')
            C::Error_Msg("delimiter of interpolated string must be in lowercase", Scan_Ptr);
          else
            Accumulate_Checksum('"');
          Set(Tok_Left_Interpolated_String, 1);
          return;
        }
        C::Error_Msg_Language_Extension("interpolated string", Token_Ptr);
      }
      Scan_Identifier(false);
      return;
    }
    if (c >= 128) {
      // Under these encodings an upper-half byte is part of a longer sequence and must be decoded;
      // otherwise the byte stands for itself and is looked up in the character table.
      if (Detail::Upper_Half_Is_Wide()) {
        if (!Scan_Wide_Token_Start())
          continue;
        return;
      }
      if (Csets::Identifier_Char[c]) {
        Scan_Identifier(false);
        return;
      }
    }
    C::Error_Msg("illegal character", Scan_Ptr);
    ++Scan_Ptr;
  }
}

// A wide character at the start of a token: an identifier for a letter, a letter number, a
// digit, a mark or a connector (the last three with a message); a line end for a wide line
// terminator; skipped otherwise (Scan_Ptr moved, the token location left behind).
template <class C, class S> bool Scanner<C, S>::Scan_Wide_Token_Start() {
  using namespace Scans;
  // True means that a token has been set; on false the caller starts a new round. Decoding works
  // on the local p, so Scan_Ptr still stands at the start for the branches that read the character
  // again.
  Source_Ptr start = Scan_Ptr;
  Source_Ptr p = Scan_Ptr;
  Char_Code code;
  bool err;
  Int saved_count = Widechar::Wide_Char_Byte_Count;
  Scan_Wide_At(p, code, err);
  if (err) {
    C::Error_Msg("illegal wide character", start);
    Scan_Ptr = p > start ? p : start + 1;
    return false;
  }
  // An identifier decodes the character again.
  auto identifier = [&] {
    // The decoding above may have changed the byte count, and Scan_Identifier decodes the same
    // character once more. Without the reset it would be counted twice and the line would measure
    // too short.
    Widechar::Wide_Char_Byte_Count = saved_count;
    Scan_Identifier(false);
  };
  if (UTF_32::Is_Line_Terminator(code)) {
    Source_Ptr at = start;
    Line_End();
    if (!End_Of_Line_Is_Token)
      return false;
    Token_Ptr = at;
    Token = Tok_End_Of_Line;
    return true;
  }
  // Codes up to 255 go by the character table in use; only the others are judged by their Unicode
  // category.
  if (code <= 255 && Csets::Identifier_Char[code]) {
    identifier();
    return true;
  }
  UTF_32::Category k = UTF_32::Get_Category(code);
  using UTF_32::Category;
  if (UTF_32::Is_Letter(k) || k == Category::Nl) {
    identifier();
  } else if (k == Category::Pc) {
    C::Error_Msg("identifier cannot start with punctuation", start);
    identifier();
  } else if (UTF_32::Is_Mark(k)) {
    C::Error_Msg("identifier cannot start with mark character", start);
    identifier();
  } else if (k == Category::Nd) {
    C::Error_Msg("identifier cannot start with digit character", start);
    identifier();
  } else {
    // Space separators and format characters are passed without a message.
    if (k != Category::Zs && k != Category::Cf)
      C::Error_Msg("illegal character", start);
    Scan_Ptr = p;
    return false;
  }
  return true;
}

// Builds the folded name in Name_Buffer while it feeds the checksum, then looks it up and decides
// between keyword and identifier. A fast loop takes plain characters and a slower one takes the
// rest, including those that need a message. The variable last remembers the kind of the previous
// character, on which the underline and punctuation rules depend.
template <class C, class S> void Scanner<C, S>::Scan_Identifier(bool leading_underline) {
  using namespace Scans;
  Namet::Bounded_Name_String& name = Namet::Name_Buffer;
  name.Length = 0;
  Source_Ptr& p = Scan_Ptr;
  enum class Last { None, Underline, Punctuation, Other } last = Last::None;
  if (leading_underline) {
    // The underline that starts the identifier is stored but not accumulated.
    Namet::Append_Char(name, '_');
    // Counts as an underline already seen, so "__a" is reported for two in a row and a lone "_"
    // for ending with one.
    last = Last::Underline;
    ++p;
  }
  {
    // Plain letters, digits and single underlines, read straight from the text with the
    // checksum in a local; the loop below takes whatever else follows.
    const Sinput::Source_Buffer& text = Sinput::Current_Source_Text;
    const unsigned char* s =
        reinterpret_cast<const unsigned char*>(text.Chars) + (p - text.Bounds->First);
    // Points at the last character, not past it; that one is left to the slower loop.
    const unsigned char* end = reinterpret_cast<const unsigned char*>(text.Chars) +
                               (text.Bounds->Last - text.Bounds->First);
    const unsigned char* start = s;
    uint32_t crc = Checksum;
    char* out = name.Chars + name.Length;
    char* out_end = name.Chars + name.Max_Length;
    // A full buffer also ends the fast loop, leaving any further characters to Append_Char.
    while (s < end && out < out_end) {
      unsigned char c = *s;
      if ((c >= 'a' && c <= 'z') || Detail::Is_Digit(c)) {
        last = Last::Other;
      } else if (c >= 'A' && c <= 'Z') {
        // Folded before the checksum step, so "Foo" and "FOO" give the same name and the same
        // checksum.
        c = static_cast<unsigned char>(c - 'A' + 'a');
        last = Last::Other;
      } else if (c == '_' && last == Last::Other) {
        last = Last::Underline;
      } else {
        break;
      }
      *out++ = static_cast<char>(c);
      crc = Checksum_Step(crc, c);
      ++s;
    }
    // The locals must be written back before the loop below, which works on Checksum, the buffer
    // length and Scan_Ptr directly.
    Checksum = crc;
    name.Length = static_cast<Int>(out - name.Chars);
    p += static_cast<Source_Ptr>(s - start);
  }
  for (;;) {
    unsigned char c = Source_Char(p);
    if ((c >= 'a' && c <= 'z') || Detail::Is_Digit(c)) {
      Namet::Append_Char(name, static_cast<char>(c));
      Accumulate_Checksum(c);
      last = Last::Other;
      ++p;
    } else if (c >= 'A' && c <= 'Z') {
      unsigned char l = Detail::Lower(c);
      Namet::Append_Char(name, static_cast<char>(l));
      Accumulate_Checksum(l);
      last = Last::Other;
      ++p;
    } else if (c == '_') {
      // Each underline counts in the checksum, but a repeated one is left out of the name: "a__b"
      // is entered as "a_b".
      Accumulate_Checksum('_');
      if (last == Last::Underline) {
        C::Error_Msg("two consecutive underlines not permitted", p);
      } else {
        if (last == Last::Punctuation)
          C::Error_Msg("underline cannot follow punctuation character", p);
        Namet::Append_Char(name, '_');
      }
      last = Last::Underline;
      ++p;
    } else if (Wide_Char_Starts_At(p) &&
               (c == 27 || c == '[' || (c >= 128 && Detail::Upper_Half_Is_Wide()))) {
      Source_Ptr start = p;
      Char_Code code;
      bool err;
      Int saved_count = Widechar::Wide_Char_Byte_Count;
      Scan_Wide_At(p, code, err);
      if (err) {
        C::Error_Msg("illegal wide character", start);
        if (p <= start)
          p = start + 1;
        continue;
      }
      if (code <= 255 && Csets::Identifier_Char[code]) {
        // Folded by the same table as the upper-half bytes further down, so a letter gets the same
        // name whether it is encoded or written as one byte.
        Namet::Append_Char(name, static_cast<char>(Csets::Fold_Lower[code]));
        Accumulate_Checksum(static_cast<unsigned char>(code));
        last = Last::Other;
        continue;
      }
      using UTF_32::Category;
      Category k = UTF_32::Get_Category(code);
      if (k == Category::Zs || k == Category::Zl || k == Category::Zp ||
          UTF_32::Is_Line_Terminator(code)) {
        // A wide space or line end closes the identifier. Location and byte count both go back,
        // because the next Scan_Token decodes the character again.
        p = start;
        Widechar::Wide_Char_Byte_Count = saved_count;
        break;
      }
      if (Opt::Ada_Version == Opt::Ada_83) {
        C::Error_Msg("wide character not allowed in identifier", start);
      }
      // A character that is not in normalization form KC is reported and left out of the name.
      // Setting last to Other avoids a second message about a trailing underline.
      if (!UTF_32::Is_NFKC(code)) {
        C::Error_Msg("invalid wide character in identifier", start);
        last = Last::Other;
      } else if (UTF_32::Is_Letter(k) || k == Category::Nl) {
        // Wide letters are folded to upper case, unlike the plain letters above, so a change to
        // the folding has to treat the two ranges separately.
        Char_Code upper = UTF_32::To_Upper_Case(code);
        Namet::Append_Encoded_Character(upper);
        Accumulate_Wide_Checksum(upper);
        last = Last::Other;
      } else if (k == Category::Nd || UTF_32::Is_Mark(k)) {
        Namet::Append_Encoded_Character(code);
        Accumulate_Wide_Checksum(code);
        last = Last::Other;
      } else if (k == Category::Pc) {
        if (last == Last::Underline)
          C::Error_Msg("punctuation character cannot follow underline", start);
        else if (last == Last::Punctuation)
          C::Error_Msg("two consecutive punctuation characters not permitted", start);
        // Stored even after a message, unlike a repeated underline.
        Namet::Append_Encoded_Character(code);
        Accumulate_Wide_Checksum(code);
        last = Last::Punctuation;
      } else if (k == Category::Cf) {
        C::Error_Msg("identifier cannot contain other_format character", start);
        // The format character is dropped. Here p is already past it, so the identifier goes on
        // only if another identifier character or wide sequence follows.
        if (!Csets::Identifier_Char[Source_Char(p)] && !Wide_Char_Starts_At(p))
          break;
      } else {
        C::Error_Msg("invalid wide character in identifier", start);
      }
    } else if (c >= 128 && Csets::Identifier_Char[c]) {
      Namet::Append_Char(name, static_cast<char>(Csets::Fold_Lower[c]));
      Accumulate_Checksum(c);
      last = Last::Other;
      ++p;
    } else {
      break;
    }
  }
  if (last == Last::Underline)
    C::Error_Msg("identifier cannot end with underline", p - 1);
  else if (last == Last::Punctuation)
    C::Error_Msg("identifier cannot end with punctuation character", p - 1);
  Types::Name_Id id = Namet::Lookup_Or_Enter_Name(name);
  // Marks the end of the word, for keywords too. Without it "ab" and "a b" would give the same
  // checksum, as blanks are not accumulated.
  Accumulate_Checksum(static_cast<unsigned char>(Tok_Identifier));
  // Byte_Info holds the token code put there by Initialize_Keywords; Is_Keyword_Name must agree
  // before that number is used as a token.
  if (Namet::Get_Byte_Info(id) != 0 && Snames::Is_Keyword_Name(id)) {
    Token = static_cast<Token_Type>(Namet::Get_Byte_Info(id));
    Token_Name = Types::No_Name;
  } else {
    Token = Tok_Identifier;
    Token_Name = id;
  }
}

// Decimal digits with single underlines between them, from the scan location: VALUE holds
// them (times 10 each), COUNT how many there were. Returns the number of digits.
template <class C, class S>
Int Scanner<C, S>::Scan_Decimal_Digits(Uintp::Uint& value, Int& count, bool accumulate) {
  // Digits are added to what VALUE already holds, so callers start it at zero. Underlines are not
  // accumulated, which gives "1_000" and "1000" the same checksum.
  Source_Ptr& p = Scans::Scan_Ptr;
  Int digits = 0;
  for (;;) {
    unsigned char c = Source_Char(p);
    if (Detail::Is_Digit(c)) {
      if (accumulate)
        Accumulate_Checksum(c);
      value = Uintp::Uint_Add(Uintp::Uint_Mul(value, 10), c - '0');
      ++digits;
      ++p;
    } else if (c == '_' && digits > 0) {
      // A run of underlines gets one message and is passed as a whole, so "1__2" still yields 12.
      if (Source_Char(p + 1) == '_') {
        C::Error_Msg("two consecutive underlines not permitted", p + 1);
        ++p;
        while (Source_Char(p) == '_')
          ++p;
      } else if (!Detail::Is_Digit(Source_Char(p + 1))) {
        C::Error_Msg("digit expected", p + 1);
        // The underline is passed and the number ends: "12_x" yields 12 with a message, leaving x
        // for what follows.
        ++p;
        break;
      } else {
        ++p;
      }
    } else {
      break;
    }
  }
  count = digits;
  return digits;
}

// Reads the digits, then a point with a fraction or a based part, then an exponent. All digits of
// the mantissa go into one integer, and scale counts those after the point: "12.50" gives value
// 1250 and scale 2. Errors are reported but do not stop the scan, so a numeric token comes out in
// each case.
template <class C, class S> void Scanner<C, S>::Scan_Numeric_Literal() {
  using namespace Scans;
  using Uintp::Uint;
  Source_Ptr& p = Scan_Ptr;
  Uint value = Uintp::Uint_0;
  Int count = 0;
  Int scale = 0;
  Int base = 10;
  bool real = false;
  Scan_Decimal_Digits(value, count, true);

  // Works on value, scale and Scan_Ptr of the enclosing call. The base variable must be set before
  // a based fraction is read, since it is used for the multiplication.
  auto fraction = [&](bool based) {
    // After the point: digits (or extended digits) counted in the scale.
    for (;;) {
      unsigned char c = Source_Char(p);
      int d = based ? Detail::Extended_Digit_Value(c) : (Detail::Is_Digit(c) ? c - '0' : -1);
      if (d >= 0) {
        if (d >= base)
          C::Error_Msg("digit '>= base", p);
        Accumulate_Checksum(Detail::Lower(c));
        value = Uintp::Uint_Add(Uintp::Uint_Mul(value, base), d);
        ++scale;
        ++p;
      } else if (c == '_') {
        if (based)
          Accumulate_Checksum('_');
        unsigned char n = Source_Char(p + 1);
        if (n == '_')
          C::Error_Msg("two consecutive underlines not permitted", p + 1);
        else if (based ? Detail::Extended_Digit_Value(n) < 0 : !Detail::Is_Digit(n))
          C::Error_Msg(based ? "extended digit expected" : "digit expected", p + 1);
        ++p;
      } else if (c == '.' && Source_Char(p + 1) != '.' &&
                 (based ? Detail::Extended_Digit_Value(Source_Char(p + 1)) >= 0
                        : Detail::Is_Digit(Source_Char(p + 1)))) {
        C::Error_Msg("duplicate point ignored", p);
        ++p;
      } else {
        return;
      }
    }
  };

  unsigned char c = Source_Char(p);
  // In "1..10" the point belongs to the range, so the literal ends here as the integer 1.
  if (c == '.' && Source_Char(p + 1) != '.') {
    real = true;
    Accumulate_Checksum('.');
    ++p;
    if (!Detail::Is_Digit(Source_Char(p)))
      C::Error_Msg("real literal cannot end with point", p - 1);
    fraction(false);
  } else if (c == '#' ||
             (c == ':' && (Source_Char(p + 1) == '.' || Detail::Is_Digit(Source_Char(p + 1)) ||
                           Detail::Is_Letter(Source_Char(p + 1))))) {
    unsigned char delimiter = c;
    // Sixteen stands in for a base out of range, so that no extended digit draws a further
    // message. The range test also keeps the conversion to Int within 2 to 16.
    bool bad_base = Uintp::Uint_Lt(value, 2) || Uintp::Uint_Gt(value, 16);
    base = bad_base ? 16 : Uintp::Uint_To_Int(value);
    Accumulate_Checksum(delimiter);
    ++p;
    // The digits so far were the base; the mantissa starts again from zero. For "16#1F#" it
    // becomes 1 and then 1 * 16 + 15 = 31.
    value = Uintp::Uint_0;
    if (Detail::Extended_Digit_Value(Source_Char(p)) < 0)
      C::Error_Msg("extended digit expected", p);
    // The integer part, then an optional point and the fraction.
    for (;;) {
      unsigned char d = Source_Char(p);
      int v = Detail::Extended_Digit_Value(d);
      // Before the closing delimiter an e is the digit 14, not an exponent. A digit too large for
      // the base is reported but still added in.
      if (v >= 0) {
        if (v >= base)
          C::Error_Msg("digit '>= base", p);
        Accumulate_Checksum(Detail::Lower(d));
        value = Uintp::Uint_Add(Uintp::Uint_Mul(value, base), v);
        ++p;
      } else if (d == '_') {
        Accumulate_Checksum('_');
        unsigned char n = Source_Char(p + 1);
        if (n == '_')
          C::Error_Msg("two consecutive underlines not permitted", p + 1);
        else if (Detail::Extended_Digit_Value(n) < 0)
          C::Error_Msg("extended digit expected", p + 1);
        ++p;
      } else {
        break;
      }
    }
    if (Source_Char(p) == '.') {
      real = true;
      Accumulate_Checksum('.');
      ++p;
      if (Detail::Extended_Digit_Value(Source_Char(p)) < 0)
        C::Error_Msg("extended digit expected", p);
      fraction(true);
    }
    // A wrong delimiter is passed, a missing one is not, so whatever stands in its place is left
    // to be read next.
    unsigned char close = Source_Char(p);
    if (close == delimiter) {
      Accumulate_Checksum(close);
      ++p;
    } else if (close == '#' || close == ':') {
      C::Error_Msg("based number delimiters must match", p);
      ++p;
    } else {
      C::Error_Msg(delimiter == '#' ? "missing '#" : "missing ':", p);
    }
    if (bad_base)
      C::Error_Msg("base not 2-16", Token_Ptr);
  }

  // The exponent.
  Int exponent = 0;
  c = Source_Char(p);
  // The same condition as in Scan_Token. In "12ex" the e is not taken, the literal is 12, and the
  // check at the end reports the letter.
  if ((c == 'e' || c == 'E') &&
      (Detail::Is_Digit(Source_Char(p + 1)) || Source_Char(p + 1) == '+' ||
       Source_Char(p + 1) == '-' || Source_Char(p + 1) == '_')) {
    Accumulate_Checksum('e');
    ++p;
    bool negative = false;
    if (Source_Char(p) == '+') {
      Accumulate_Checksum('+');
      ++p;
    } else if (Source_Char(p) == '-') {
      Accumulate_Checksum('-');
      negative = true;
      // The negative exponent is still stored for an integer literal, and Int_Literal_Value
      // returns the mantissa alone for it: "5e-2" gives 5.
      if (!real)
        C::Error_Msg("negative exponent not allowed for integer literal", p);
      ++p;
    }
    Uint e = Uintp::Uint_0;
    Int digits = 0;
    if (!Detail::Is_Digit(Source_Char(p)))
      C::Error_Msg("digit expected", p);
    else
      Scan_Decimal_Digits(e, digits, true);
    // Tested on the unbounded number before it is converted to Int. A literal with such an
    // exponent goes on with an exponent of zero, so 799,999 is the largest that remains.
    if (Uintp::Uint_Ge(e, 800'000)) {
      C::Error_Msg("exponent too large", Token_Ptr);
      e = Uintp::Uint_0;
    }
    exponent = Uintp::Uint_To_Int(e);
    if (negative)
      exponent = -exponent;
  }

  if (real) {
    // The byte 1 here and 0 below tell a real from an integer in the checksum and close the
    // digits, so that "12" and "1 2" differ.
    Accumulate_Checksum(1);
    Token = Tok_Real_Literal;
    // The second argument is a negated power of the base: "1.5e3" has value 15, scale 1 and
    // exponent 3, thus 1 - 3 = -2, which stands for 15 * 10**2 = 1500.
    Real_Literal_Value = Urealp::Ureal_From_Components(
        value, Uintp::Uint_From_Int(scale - exponent), static_cast<Types::Nat>(base), false);
  } else {
    Accumulate_Checksum(0);
    Token = Tok_Integer_Literal;
    // Kept in parts, to be multiplied out on request: "16#1F#e2" stores 31, 16 and 2, which is 31
    // * 256 = 7936. Int_Literal_Computed has to be cleared, or Int_Literal_Value would return the
    // value of an earlier literal.
    Int_Literal_Mantissa = value;
    Int_Literal_Base = base;
    Int_Literal_Exponent = exponent;
    Int_Literal_Computed = Uintp::No_Uint;
  }
  if (Detail::Is_Letter(Source_Char(p)))
    C::Error_Msg("delimiter required between literal and identifier", p);
}

// Fills two stores at once: the string table gets the value as written, and Name_Buffer gets a
// lower-case copy of the first characters, used to recognize an operator symbol. The delimiter may
// be a quote, a percent sign or, for a misspelt string, an apostrophe.
template <class C, class S> void Scanner<C, S>::Scan_String(unsigned char delimiter) {
  using namespace Scans;
  Source_Ptr& p = Scan_Ptr;
  Accumulate_Checksum(delimiter);
  ++p;
  Stringt::Open_String_Entry();
  Namet::Bounded_Name_String& text = Namet::Name_Buffer;
  text.Length = 0;
  bool plain = true; // only characters an operator symbol could hold
  for (;;) {
    unsigned char c = Source_Char(p);
    if (c == delimiter) {
      // A doubled delimiter stands for one character: it is stored once but accumulated twice, as
      // it is written twice.
      if (Source_Char(p + 1) == delimiter) {
        Accumulate_Checksum(c);
        Accumulate_Checksum(c);
        Stringt::Store_Character(static_cast<char>(c));
        plain = false;
        p += 2;
        continue;
      }
      Accumulate_Checksum(c);
      ++p;
      break;
    }
    // The string stops before the terminator, which Scan_Token then handles as a line end. An
    // end-of-file character earlier in the text does not stop it but is reported below as a
    // control character.
    if (Is_Line_Terminator(c) || (c == 26 && p >= Sinput::Current_Source_Text.Bounds->Last)) {
      if (delimiter == '\'')
        C::Error_Msg("missing apostrophe", p);
      else if (text.Length > 0 && text.Chars[text.Length - 1] == (delimiter == '"' ? '%' : '"'))
        C::Error_Msg("incorrect string terminator character", p - 1);
      else
        C::Error_Msg("missing string quote", p);
      if (c != 26)
        Accumulate_Checksum(c);
      break;
    }
    if (c == '"' && delimiter == '%') {
      C::Error_Msg("quote not allowed in percent delimited string", p);
      Stringt::Store_Character('"');
      plain = false;
      ++p;
      continue;
    }
    // The backslash and the character after it are taken as a pair and stored unchanged, so an
    // escaped quote does not end the literal.
    if (Inside_Interpolated_String_Literal && c == '\\') {
      unsigned char e = Source_Char(p + 1);
      static constexpr std::string_view escapes = "abfnrtv0\\\"'{}";
      if (e != 0 && escapes.find(static_cast<char>(e)) == std::string_view::npos)
        C::Error_Msg("illegal escaped character", p);
      Accumulate_Checksum(c);
      Accumulate_Checksum(e);
      Stringt::Store_Character(static_cast<char>(c));
      Stringt::Store_Character(static_cast<char>(e));
      plain = false;
      p += 2;
      continue;
    }
    if (Wide_Char_Starts_At(p) && (c == 27 || c == '[' || c >= 128)) {
      Source_Ptr start = p;
      Char_Code code;
      bool err;
      Scan_Wide_At(p, code, err);
      plain = false;
      if (err) {
        C::Error_Msg("illegal wide character", start);
        if (p <= start)
          p = start + 1;
        // A blank takes the place of a malformed sequence in both the string and the checksum, and
        // the scan goes on.
        Accumulate_Wide_Checksum(32);
        Stringt::Store_Character(' ');
        continue;
      }
      Accumulate_Wide_Checksum(code);
      if (Opt::Ada_Version >= Opt::Ada_2005 && !UTF_32::Is_Graphic(code))
        C::Error_Msg("(Ada 2005) non-graphic character not permitted in string literal", start);
      if (Detail::Is_Bidi_Format(code))
        C::Error_Msg("??bidirectional wide character", start);
      Stringt::Store_Char_Code(code);
      continue;
    }
    // These characters draw a message but are stored and accumulated all the same.
    if (c == '\t') {
      C::Error_Msg("horizontal tab not allowed in string", p);
    } else if (c < 32 || c == 127) {
      C::Error_Msg(c >= 9 && c <= 13 ? "format effector not allowed in string"
                                     : "control character not allowed in string",
                   p);
    } else if (c >= 128 && Opt::Ada_Version == Opt::Ada_83) {
      C::Error_Msg("(Ada 83) upper half character not allowed", p);
    }
    Accumulate_Checksum(c);
    Stringt::Store_Character(static_cast<char>(c));
    // The longest operator has three characters, so eight are ample; a longer string cannot be an
    // operator symbol and only loses the plain mark.
    if (text.Length < 8)
      Namet::Append_Char(text, static_cast<char>(Detail::Lower(c)));
    else
      plain = false;
    ++p;
  }
  String_Literal_Id = Stringt::Last_String_Id();
  // The copy is in lower case, so "MOD" becomes the operator symbol for mod, while "mode" stays a
  // string literal. The string entry exists in both cases. Text between apostrophes is not
  // considered an operator.
  Types::Name_Id op =
      plain && delimiter != '\'' ? Operator_Symbol_Name(text.View()) : Types::No_Name;
  if (op != Types::No_Name) {
    Token = Tok_Operator_Symbol;
    Token_Name = op;
  } else {
    Token = Tok_String_Literal;
  }
}

// Decides between a tick, a character literal and a string wrongly written with apostrophes. The
// previous token is asked first, then the text ahead. Scan_Ptr stays on the apostrophe until one
// of them is settled.
template <class C, class S> void Scanner<C, S>::Scan_Apostrophe() {
  using namespace Scans;
  Source_Ptr& p = Scan_Ptr;
  Accumulate_Checksum('\'');
  // After these tokens an apostrophe is a tick whatever follows. In "T'('a')" the first three
  // characters after T look like a character literal, but the identifier before them makes the
  // first apostrophe a tick.
  switch (Prev_Token) {
  case Tok_Integer_Literal:
  case Tok_Real_Literal:
  case Tok_String_Literal:
  case Tok_Char_Literal:
  case Tok_Operator_Symbol:
  case Tok_Identifier:
  case Tok_At_Sign:
  case Tok_Delta:
  case Tok_Digits:
  case Tok_Right_Paren:
  case Tok_Right_Bracket:
  case Tok_All:
  case Tok_Project:
    // The apostrophe was accumulated on entry, so Set is used here and not Single.
    Set(Tok_Apostrophe, 1);
    return;
  default:
    break;
  }
  unsigned char c = Source_Char(p + 1);
  if (Wide_Char_Starts_At(p + 1) && (c == 27 || c == '[' || c >= 128)) {
    Source_Ptr q = p + 1;
    Char_Code code;
    bool err;
    Int saved_count = Widechar::Wide_Char_Byte_Count;
    Scan_Wide_At(q, code, err);
    // Only a well-formed character with an apostrophe right after it makes a literal. Otherwise
    // the decoding is dropped without a message.
    if (!err && Source_Char(q) == '\'') {
      if (Opt::Ada_Version >= Opt::Ada_2005 && !UTF_32::Is_Graphic(code))
        C::Error_Msg("(Ada 2005) non-graphic character not permitted in character literal", p + 1);
      Accumulate_Wide_Checksum(code);
      Accumulate_Checksum('\'');
      Character_Code = code;
      Token = Tok_Char_Literal;
      p = q + 1;
      return;
    }
    // Undoes the count of the trial decoding, since the character may be decoded again by
    // Scan_String.
    Widechar::Wide_Char_Byte_Count = saved_count;
  } else if (Source_Char(p + 2) == '\'' && Detail::Is_Graphic(c)) {
    Accumulate_Checksum(c);
    Accumulate_Checksum('\'');
    Character_Code = c;
    Token = Tok_Char_Literal;
    p += 3;
    return;
  }
  // Range can be a reserved word or an attribute name, so it is tested only after the literals:
  // "range 'a'" gives a character literal, and an apostrophe that starts none is a tick.
  if (Prev_Token == Tok_Range) {
    Set(Tok_Apostrophe, 1);
    return;
  }
  // Several characters: a string written with apostrophes.
  if (Detail::Is_Graphic(c) && !Is_Line_Terminator(Source_Char(p + 2))) {
    // Looks ahead for a closing apostrophe on the same line, as a terminator is not graphic. If
    // there is none, this message is left out and Scan_String reports the missing apostrophe.
    Source_Ptr q = p + 1;
    while (Detail::Is_Graphic(Source_Char(q)) && Source_Char(q) != '\'')
      ++q;
    if (Source_Char(q) == '\'')
      C::Error_Msg("strings are delimited by double quote character", p);
  }
  Scan_String('\'');
}

} // namespace Scng
