// Unit SFN_Scan: a small scanner over the text of "vole.adc". Positions are 0-based indexes
// into the text; every read goes through At, so a scan never looks beyond the text.
#include "ada/frontend/sfn_scan.h"

#include <string>

namespace SFN_Scan {

namespace {

using Types::Int;

constexpr char HT = 9, LF = 10, VT = 11, FF = 12, CR = 13, EOF_Char = 26;

// The scan's state, reset by every Scan_Pragmas.
std::string_view S;
std::size_t P;
Nat Line_Number;
// Index of the first character of the current line; Error counts columns from here.
std::size_t Line_Start;

// Past the end this gives a NUL, which matches no keyword or token character, so callers can look
// ahead without a length test.
char At(std::size_t i) {
  return i < S.size() ? S[i] : '\0';
}

bool At_End() {
  return P >= S.size() || (P + 1 == S.size() && S[P] == EOF_Char);
}

bool Is_Letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool Is_Digit(char c) {
  return c >= '0' && c <= '9';
}

[[noreturn]] void Error(std::string_view text) {
  Nat column = 0;
  // The loop includes P itself, so columns count from 1. A tab moves to the next multiple of 8:
  // for a tab followed by the failing character, column goes 0, 8, 9.
  if (P >= Line_Start)
    for (std::size_t i = Line_Start; i <= P; ++i)
      column = At(i) == HT ? (column / 8 + 1) * 8 : column + 1;
  std::string message = "vole.adc:" + std::to_string(Line_Number) + ":" + std::to_string(column) +
                        ": " + std::string(text);
  Ada::Exceptions::Raise_Exception(Syntax_Error_In_Vole_Adc, message);
}

void Skip_Blanks() {
  while (!At_End()) {
    char c = S[P];
    if (c == ' ' || c == HT || c == VT || c == FF) {
      ++P;
    } else if (c == CR || c == LF) {
      while (!At_End() && (S[P] == CR || S[P] == LF)) {
        ++Line_Number;
        ++P;
      }
      Line_Start = P;
    } else if (c == '-') {
      // A hyphen in the last position is refused at once, which also keeps S[P + 1] below within
      // the text. A single hyphen before other text is left for the caller to judge.
      if (P + 1 == S.size())
        Error("bad comment");
      if (S[P + 1] != '-')
        return;
      while (!At_End() && S[P] != LF && S[P] != VT && S[P] != FF && S[P] != CR)
        ++P;
    } else {
      return;
    }
  }
}

// KEYWORD (lower case) in any letter case, not followed by a character of an identifier.
bool Accept_Keyword(std::string_view keyword) {
  Skip_Blanks();
  // P moves only on a full match, so after a false result the caller can try another keyword at
  // the same place.
  std::size_t i = P;
  for (char k : keyword) {
    char c = At(i++);
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    if (c != k)
      return false;
  }
  // Without this check source_file_name would match the start of source_file_name_project. The
  // unsigned copy is needed because a plain char may be negative for codes from 128 up.
  unsigned char next = static_cast<unsigned char>(At(i));
  if (Is_Letter(At(i)) || Is_Digit(At(i)) || next == '_' || next >= 128)
    return false;
  P = i;
  return true;
}

// The text must go on with TOKEN.
void Require(std::string_view token) {
  Skip_Blanks();
  for (std::size_t k = 0; k < token.size(); ++k)
    if (At(P + k) != token[k])
      Error("missing \"" + std::string(token) + "\"");
  // P advances only once the whole token has matched, so Error reports where the token should have
  // begun.
  P += token.size();
}

// A comma before an index: the next token is ',' (whatever follows it).
bool Accept_Comma() {
  Skip_Blanks();
  if (At_End() || S[P] != ',')
    return false;
  ++P;
  return true;
}

std::string Scan_String() {
  Skip_Blanks();
  if (At_End())
    Error("unexpected end of file");
  char delimiter = S[P];
  if (delimiter != '"' && delimiter != '%')
    Error("bad string");
  ++P;
  std::string value;
  for (;;) {
    if (At_End() || S[P] == CR || S[P] == LF)
      Error("missing string quote");
    char c = S[P];
    if (c == HT)
      Error("tab character in string");
    if (c == delimiter) {
      // One delimiter ends the string, two in a row stand for one: "a""b" yields a"b. At a pair, P
      // is now on the second, which the code below adds and steps past.
      ++P;
      if (At_End() || S[P] != delimiter)
        return value;
    }
    value += c;
    ++P;
  }
}

std::string_view Scan_Unit_Name() {
  Skip_Blanks();
  if (At_End())
    Error("unexpected end of file");
  std::size_t start = P;
  while (!At_End()) {
    char c = S[P];
    unsigned char u = static_cast<unsigned char>(c);
    // Bracket notation of wide characters: ["03c0"].
    bool bracket_quote = c == '"' && ((P > start && S[P - 1] == '[') || At(P + 1) == ']');
    if (!(Is_Letter(c) || Is_Digit(c) || c == '.' || u >= 65 || bracket_quote))
      break;
    ++P;
  }
  if (P == start)
    Error("null unit name");
  // A view into the scanned text, not a copy, so it is valid only as long as the caller's text.
  return S.substr(start, P - start);
}

// The rest of a pragma that is not a Source_File_Name pragma, up to its ';'.
void Skip_Pragma() {
  for (;;) {
    Skip_Blanks();
    if (At_End())
      return;
    char c = S[P];
    if (c == ';') {
      ++P;
      return;
    }
    if (c == '"' || c == '%')
      Scan_String();
    else
      ++P;
  }
}

void Pattern_Form(char kind, Pattern_Callback pattern_found) {
  Require("=>");
  std::string pattern = Scan_String();
  Int stars = 0;
  for (char c : pattern)
    stars += c == '*';
  // Exactly one star is required; a pattern without a star is refused with the same message.
  if (stars != 1)
    Error("** not allowed");
  std::string dot = ".";
  char casing = 'l';
  // Separate flags are needed because the defaults are valid arguments too: a second casing must
  // be caught even when the first said lowercase.
  bool casing_seen = false, dot_seen = false;
  for (;;) {
    Skip_Blanks();
    if (At_End())
      Error("unexpected end of file");
    if (S[P] == ')')
      break;
    Require(",");
    if (Accept_Keyword("casing")) {
      Require("=>");
      if (casing_seen)
        Error("duplicate casing argument");
      casing_seen = true;
      if (Accept_Keyword("lowercase"))
        casing = 'l';
      else if (Accept_Keyword("uppercase"))
        casing = 'u';
      else if (Accept_Keyword("mixedcase"))
        casing = 'm';
      else
        Error("invalid casing argument");
    } else if (Accept_Keyword("dot_replacement")) {
      Require("=>");
      if (dot_seen)
        Error("duplicate dot_replacement");
      dot_seen = true;
      dot = Scan_String();
    } else {
      Error("invalid argument");
    }
  }
  Require(")");
  Require(";");
  // The pattern and the dot replacement are local strings, so a callback that keeps them must copy
  // the characters.
  pattern_found(pattern, kind, dot, casing);
}

void Explicit_Form(Explicit_Callback explicit_found) {
  if (Accept_Keyword("unit_name"))
    Require("=>");
  std::string_view unit = Scan_Unit_Name();
  Require(",");
  char kind;
  if (Accept_Keyword("spec_file_name"))
    kind = 's';
  else if (Accept_Keyword("body_file_name"))
    kind = 'b';
  else
    Error("bad pragma");
  Require("=>");
  std::string file = Scan_String();
  Nat index = 0;
  if (Accept_Comma()) {
    if (Accept_Keyword("index"))
      Require("=>");
    Skip_Blanks();
    if (At_End() || !Is_Digit(S[P]))
      Error("missing index parameter");
    while (!At_End() && Is_Digit(S[P])) {
      index = index * 10 + (S[P] - '0');
      // Tested after each digit, so index never passes 9999 and cannot overflow: 1000 goes 1, 10,
      // 100, 1000 and fails at its last digit.
      if (index > 999)
        Error("index value greater than 999");
      ++P;
    }
  }
  Require(")");
  Require(";");
  explicit_found(kind, unit, file, index);
}

void Scan(Explicit_Callback explicit_found, Pattern_Callback pattern_found) {
  for (;;) {
    Skip_Blanks();
    if (At_End())
      return;
    if (!Accept_Keyword("pragma"))
      Error("non pragma encountered");
    if (!Accept_Keyword("source_file_name") && !Accept_Keyword("source_file_name_project")) {
      Skip_Pragma();
      continue;
    }
    Require("(");
    // The first argument decides the form: a file name keyword means a pattern, and other text is
    // read as a unit name. The keyword is already consumed when Pattern_Form starts at the arrow.
    if (Accept_Keyword("spec_file_name"))
      Pattern_Form('s', pattern_found);
    else if (Accept_Keyword("body_file_name"))
      Pattern_Form('b', pattern_found);
    else if (Accept_Keyword("subunit_file_name"))
      Pattern_Form('u', pattern_found);
    else
      Explicit_Form(explicit_found);
  }
}

} // namespace

void Initialize() {
  Ada::Exceptions::Register_Exception(Syntax_Error_In_Vole_Adc);
}

void Scan_Pragmas(std::string_view text, Explicit_Callback explicit_found,
                  Pattern_Callback pattern_found) {
  S = text;
  P = 0;
  Line_Number = 1;
  Line_Start = 0;
  try {
    Scan(explicit_found, pattern_found);
  } catch (...) {
    Error_Position = static_cast<Nat>(P + 1);
    throw;
  }
}

} // namespace SFN_Scan
