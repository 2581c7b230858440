// Unit Prep: symbols, definition files, conditions and the copying of a source with its
// inactive lines removed and its $symbol references replaced.
#include "ada/prep/prep.h"

#include "ada/frontend/csets.h"
#include "ada/frontend/erroutc.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/scans.h"
#include "ada/frontend/scng.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/snames.h"
#include "ada/frontend/uintp.h"
#include "ada/rtl/heap_sort.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Prep {

namespace {

using namespace Scans;
using Types::Char_Code;

// The symbols in definition order, and their indexes by key: lookups stay constant-time
// however many symbols a run defines.
Table::Table<Symbol_Entry, 1, 100, 100> Symbols{"Symbols", "table", "prep:Symbols"};
// An id is the position of an entry in Symbols. Define_Symbol and Reset_Symbols change the table
// and this index together; an entry in the table alone would be invisible to Find_Symbol.
std::unordered_map<Name_Id, Symbol_Id> Symbol_Index;

// Set once by Initialize_Values. True_Value is the value of a switch without '=', False_Value that
// of an undefined symbol in a comparison when such symbols count as False.
String_Id True_Value = Stringt::No_String_Id;
String_Id False_Value = Stringt::No_String_Id;
bool Values_Initialized = false;

// Null until Install_Hooks runs and called without a test, so the hooks must be in place before
// Read_Definitions or Process_Source.
Error_Msg_Proc Report_Error_Hook = nullptr;
Scan_Proc Next_Token_Hook = nullptr;
Set_Ignore_Errors_Proc Mute_Errors_Hook = nullptr;
Put_Char_Proc Write_Char_Hook = nullptr;
New_Line_Proc Write_Line_End_Hook = nullptr;

// Whether the engine itself reported an error in the current source.
bool Errors_Reported = false;
// The engine's own copy of the mute state: Error_At uses it to decide whether a message counts,
// Skip_To_End_Of_Line to restore the former state.
bool Muted = false;

void Scan() {
  Next_Token_Hook();
}

void Mute(bool on) {
  Muted = on;
  Mute_Errors_Hook(on);
}

void Error_At(std::string_view msg, Source_Ptr loc) {
  // A message given while muted still goes to the hook, but does not make Process_Source return
  // false.
  if (!Muted)
    Errors_Reported = true;
  Report_Error_Hook(msg, loc);
}

void Error(std::string_view msg) {
  Error_At(msg, Token_Ptr);
}

// A message whose '%' stands for NAME.
void Error_Name(std::string_view msg, Name_Id name) {
  Errout::Msg_Insert_Name[1] = name;
  Error(msg);
}

// --- Reserved words

// The reserved words that may name symbols, by token kind (No_Name for the others).
Name_Id Keyword_Names[256];
// Indexed by token kind. Relation looks here after Keyword_As_Symbol, so it catches just the
// reserved words that were not turned into symbols.
bool Reserved[256];

void Initialize_Keyword_Tables() {
  static bool done = false;
  if (done)
    return;
  done = true;
  // Filled before the words below are entered, as Keyword_As_Symbol takes a value other than
  // No_Name for a symbol name.
  for (Name_Id& n : Keyword_Names)
    n = Types::No_Name;
  for (const Keyword_Entry& k : Keywords)
    Reserved[k.Token] = true;
  // NOT is absent, since Operand must see it as an operator. AND, OR and THEN are listed, but are
  // converted only when Keyword_As_Symbol is called with ALL set.
  static constexpr Token_Type symbol_words[] = {
      Tok_Mod,       Tok_Rem,       Tok_New,       Tok_Abs,     Tok_Others,   Tok_Null,
      Tok_Raise,     Tok_Delta,     Tok_Digits,    Tok_Range,   Tok_And,      Tok_Or,
      Tok_Xor,       Tok_Abstract,  Tok_Aliased,   Tok_All,     Tok_Array,    Tok_At,
      Tok_Body,      Tok_Constant,  Tok_Is,        Tok_Limited, Tok_Of,       Tok_Out,
      Tok_Record,    Tok_Renames,   Tok_Reverse,   Tok_Tagged,  Tok_Then,     Tok_Abort,
      Tok_Accept,    Tok_Case,      Tok_Delay,     Tok_Else,    Tok_Elsif,    Tok_End,
      Tok_Exception, Tok_Exit,      Tok_Goto,      Tok_If,      Tok_Pragma,   Tok_Requeue,
      Tok_Return,    Tok_Select,    Tok_Terminate, Tok_Until,   Tok_When,     Tok_Begin,
      Tok_Declare,   Tok_For,       Tok_Loop,      Tok_While,   Tok_Entry,    Tok_Protected,
      Tok_Task,      Tok_Type,      Tok_Subtype,   Tok_Use,     Tok_Function, Tok_Generic,
      Tok_Package,   Tok_Procedure, Tok_Private,   Tok_With,    Tok_Separate};
  for (Token_Type t : symbol_words)
    Keyword_Names[t] = Keyword_Name(t);
}

bool Is_End_Of_Line() {
  return Token == Tok_End_Of_Line || Token == Tok_Eof;
}

// --- Texts

Char_Code Fold(Char_Code c) {
  // The folding table is used up to code 255; wider characters are compared as they are.
  return c <= 255 ? Csets::Fold_Lower[c] : c;
}

String_Id String_Of(std::string_view text) {
  Stringt::Open_String_Entry();
  Stringt::Store_Chars(text);
  return Stringt::Last_String_Id();
}

// The characters of the current source from FIRST up to (not including) LAST.
std::string_view Source_Text(Source_Ptr first, Source_Ptr last) {
  const Sinput::Source_Buffer& text = Sinput::Current_Source_Text;
  // Source pointers do not start at zero for each source, so the first bound is subtracted. The
  // result is a view into the source buffer, not a copy.
  return {text.Chars + (first - text.Bounds->First), static_cast<std::size_t>(last - first)};
}

// LOWER must already be in lower case, as only the characters of S are folded. S counts from 1,
// LOWER from 0.
bool Text_Is(String_Id s, std::string_view lower) {
  if (Stringt::String_Length(s) != static_cast<Int>(lower.size()))
    return false;
  for (Int i = 1; i <= Stringt::String_Length(s); ++i)
    if (Fold(Stringt::String_Char_At(s, i)) != static_cast<unsigned char>(lower[i - 1]))
      return false;
  return true;
}

void Append_Char_Code(std::string& out, Char_Code c) {
  if (c <= 255) {
    out += static_cast<char>(c);
    return;
  }
  static constexpr char hex[] = "0123456789ABCDEF";
  out += "[\"";
  // The shortest of 4, 6 or 8 digits that holds the code: hexadecimal 3A9 is written ["03A9"] and
  // 1F600 is written ["01F600"].
  int digits = c > 0xFFFFFF ? 8 : c > 0xFFFF ? 6 : 4;
  for (int d = digits - 1; d >= 0; --d)
    out += hex[(c >> (4 * d)) & 0xF];
  out += "\"]";
}

// --- Integer values of symbol texts

int Digit_Value(char c) {
  return Scng::Detail::Extended_Digit_Value(static_cast<unsigned char>(c));
}

// Digits below BASE with single underlines between them, from I; false when there are none
// or the value passes LIMIT.
bool Scan_Digits(std::string_view t, std::size_t& i, int base, int64_t limit, int64_t& value) {
  value = 0;
  bool any = false;
  while (i < t.size()) {
    int d = Digit_Value(t[i]);
    if (d >= 0 && d < base) {
      value = value * base + d;
      // Testing at each digit keeps the product within 64 bits: with a limit of 2**31 and base 16
      // it stays below 2**36.
      if (value > limit)
        return false;
      any = true;
      ++i;
    } else if (t[i] == '_' && any && i + 1 < t.size() && Digit_Value(t[i + 1]) >= 0 &&
               Digit_Value(t[i + 1]) < base) {
      // An underline is passed only between two digits. In "1__0" the scan stops at the first
      // underline, and Integer_Value then refuses the text for what remains.
      ++i;
    } else {
      break;
    }
  }
  return any;
}

// An optional exponent at I (E, an optional '+', digits) multiplies NUMBER by BASE that
// many times; false when the exponent is malformed or the value passes LIMIT.
bool Scale_By_Exponent(std::string_view t, std::size_t& i, int base, int64_t limit,
                       int64_t& number) {
  // A missing exponent is a success and leaves NUMBER unchanged.
  if (i >= t.size() || (t[i] != 'e' && t[i] != 'E'))
    return true;
  ++i;
  if (i < t.size() && t[i] == '+')
    ++i;
  int64_t exponent = 0;
  if (!Scan_Digits(t, i, 10, limit, exponent))
    return false;
  // Zero ends the loop at once, or 0E2000000000 would take two thousand million rounds. With a
  // limit of 2**31, other numbers pass it after 32 rounds at most.
  for (int64_t e = 0; e < exponent && number != 0; ++e)
    if ((number *= base) > limit)
      return false;
  return true;
}

// --- Symbol switches

[[noreturn]] void Symbol_Failure(std::string_view symbol, std::string_view tail) {
  Osint::Fail_With_Message("symbol \"" + std::string(symbol) + "\"" + std::string(tail));
}

bool Is_Letter(char c) {
  return Scng::Detail::Is_Letter(static_cast<unsigned char>(c));
}
bool Is_Digit(char c) {
  return Scng::Detail::Is_Digit(static_cast<unsigned char>(c));
}
bool Is_Value_Char(char c) {
  return Is_Letter(c) || Is_Digit(c) || c == '.' || c == '_';
}

std::string Lower_Case(std::string_view s) {
  std::string lower(s);
  for (char& c : lower)
    c = static_cast<char>(Scng::Detail::Lower(static_cast<unsigned char>(c)));
  return lower;
}

// --- Conditions

// The value text of symbol KEY for a comparison: "False" for an undefined symbol when
// undefined symbols are False; false (with a message) when it is unknown.
bool Comparison_Text(Name_Id key, String_Id& text) {
  Symbol_Id s = Find_Symbol(key);
  if (s != No_Symbol) {
    text = Symbols[s].Value;
    return true;
  }
  if (Undefined_Symbols_Are_False) {
    text = False_Value;
    return true;
  }
  Error_Name("unknown symbol %", key);
  return false;
}

enum class Operator { None, And, Or };

bool Evaluate(bool evaluate, bool negated);

// The comparison of symbol S with the right operand at the current token, after OP.
bool Relation(bool evaluate, Name_Id s, Token_Type op) {
  // OP is a copy of the operator's token kind, as this scan overwrites Token.
  Scan();
  Keyword_As_Symbol(false);
  const bool equal = op == Tok_Equal;
  if (Reserved[Token]) {
    Error(equal ? "literal integer, symbol or literal string expected" : "number expected");
    return false;
  }
  bool value = false;
  if (Token == Tok_Integer_Literal) {
    // With EVALUATE off the operand is still parsed, but the symbol is not looked up and nothing
    // is reported about its value.
    if (evaluate) {
      Symbol_Id id = Find_Symbol(s);
      Int left = 0;
      if (id == No_Symbol) {
        Error_Name(Undefined_Symbols_Are_False
                       ? "symbol % value is implicitly False and so not an integer"
                       : "unknown symbol %",
                   s);
      } else if (Symbols[id].Is_String ||
                 !Integer_Value(Stringt::String_To_Text(Symbols[id].Value), left)) {
        Error_Name("symbol % value is not an integer", s);
      } else {
        // A literal beyond the 32-bit range is larger than any symbol value.
        Int literal = 0;
        // For the literal 3000000000, RIGHT becomes 2**40, so "<" holds for every integer symbol
        // value and "=" for none.
        int64_t right =
            Scng::Int_Literal_In_Int_Range(literal) ? int64_t{literal} : int64_t{1} << 40;
        switch (op) {
        case Tok_Equal:
          value = left == right;
          break;
        case Tok_Less:
          value = left < right;
          break;
        case Tok_Less_Equal:
          value = left <= right;
          break;
        case Tok_Greater:
          value = left > right;
          break;
        // Operand calls this for five operators, and four are handled above, so this is ">=".
        default:
          value = left >= right;
          break;
        }
      }
    }
  } else if (!equal) {
    Error("number expected");
    return false;
  } else if (Token == Tok_Identifier) {
    // The right symbol is looked up only when the left one is known, so two unknown symbols give a
    // single message.
    String_Id left, right;
    if (evaluate && Comparison_Text(s, left) && Comparison_Text(Token_Name, right))
      value = Same_Text(left, right);
  } else if (Token == Tok_String_Literal || Token == Tok_Operator_Symbol) {
    // A string spelling an operator ("and", "+") is scanned as an operator symbol; it is
    // compared like any other string.
    String_Id left;
    if (evaluate && Comparison_Text(s, left))
      value = Same_Text(left, Scng::String_Literal_Id);
  } else {
    Error("literal integer, symbol or literal string expected");
    return false;
  }
  Scan();
  return value;
}

// On success the current token is the one after the operand. After a syntax error the offending
// token stays current, and End_Of_Condition_Line skips what is left of the line.
bool Operand(bool evaluate) {
  Keyword_As_Symbol(false);
  switch (Token) {
  case Tok_Not:
    Scan();
    // NOT takes in the chain that follows it. The flag makes Evaluate report "not A and B", while
    // "(not A) and B" is accepted, the parenthesis ending the negated chain.
    return !Evaluate(evaluate, true);
  case Tok_Left_Paren: {
    Scan();
    bool value = Evaluate(evaluate, false);
    if (Token != Tok_Right_Paren) {
      Error("`)` expected");
      return false;
    }
    Scan();
    return value;
  }
  case Tok_Identifier: {
    const Name_Id s = Token_Name;
    Scan();
    if (Token == Tok_Apostrophe) {
      Scan();
      if (Token != Tok_Identifier || Token_Name != Snames::Name_Defined) {
        Error("identifier `Defined` expected");
        return false;
      }
      Scan();
      // Only the existence of the symbol is asked, so an unknown one is no error here.
      return evaluate && Find_Symbol(s) != No_Symbol;
    }
    if (Token == Tok_Equal || Token == Tok_Less || Token == Tok_Less_Equal ||
        Token == Tok_Greater || Token == Tok_Greater_Equal)
      return Relation(evaluate, s, Token);
    if (!evaluate)
      return false;
    Symbol_Id id = Find_Symbol(s);
    if (id == No_Symbol) {
      if (!Undefined_Symbols_Are_False)
        Error_Name("unknown symbol %", s);
      return false;
    }
    // Letter case is ignored and a quoted value counts too, so TRUE and "true" both hold. A value
    // such as 1 is reported and taken as false.
    if (Text_Is(Symbols[id].Value, "true"))
      return true;
    if (!Text_Is(Symbols[id].Value, "false"))
      Error_Name("value of symbol % is not True or False", s);
    return false;
  }
  default:
    Error("`(`, NOT or symbol expected");
    return false;
  }
}

// Operands are combined from left to right, and each is parsed even when the result is settled, so
// syntax errors are still found. EVALUATE only governs symbol lookups and their messages; once a
// short-circuit form turns it off, it stays off for the rest of the chain.
bool Evaluate(bool evaluate, bool negated) {
  bool result = false;
  Operator pending = Operator::None;
  for (;;) {
    bool operand = Operand(evaluate);
    switch (pending) {
    case Operator::None:
      result = operand;
      break;
    case Operator::And:
      result = result && operand;
      break;
    case Operator::Or:
      result = result || operand;
      break;
    }
    if (Token == Tok_And) {
      if (negated)
        Error("mixing NOT and AND is not allowed, parentheses are required");
      else if (pending == Operator::Or)
        Error("mixing OR and AND is not allowed");
      Scan();
      if (Token == Tok_Then) {
        Scan();
        // With X undefined, "X'Defined and then X = 3" is false after its first operand, so X = 3
        // is parsed without an "unknown symbol" message. A plain AND leaves EVALUATE alone.
        if (!result)
          evaluate = false;
      }
      pending = Operator::And;
    } else if (Token == Tok_Or) {
      if (negated)
        Error("mixing NOT and OR is not allowed, parentheses are required");
      else if (pending == Operator::And)
        Error("mixing AND and OR is not allowed");
      Scan();
      if (Token == Tok_Else) {
        Scan();
        if (result)
          evaluate = false;
      }
      pending = Operator::Or;
    } else {
      return result;
    }
  }
}

// --- Preprocessing

bool Has_Top() {
  return Pp_States.Last() >= 1;
}
If_State& Top() {
  return Pp_States[Pp_States.Last()];
}
// When all lines are kept, the state of the enclosing #if rows is ignored and each branch counts
// as active.
bool In_Removed_Region() {
  return !Keep_All_Lines && Has_Top() && Top().Skipping;
}

void Skip_To_End_Of_Line() {
  // The discarded text must not raise scanner messages. The former state is put back because
  // callers may be muted or not. The line end itself stays current for the caller.
  bool was_muted = Muted;
  Mute(true);
  while (!Is_End_Of_Line())
    Scan();
  Mute(was_muted);
}

// After the condition of #if or #elsif: an optional then, then the end of the line.
void End_Of_Condition_Line() {
  if (Token == Tok_Then)
    Scan();
  if (!Is_End_Of_Line()) {
    Error("extraneous text on preprocessor line");
    Skip_To_End_Of_Line();
  }
}

// The directive of a preprocessor line, at the token after '#'; ends at the line end.
void Directive() {
  switch (Token) {
  case Tok_If: {
    const Source_Ptr if_location = Token_Ptr;
    // Taken before the new row is pushed: the top row still belongs to the enclosing #if here.
    const bool removed = In_Removed_Region();
    Scan();
    const bool value = Evaluate(!removed, false);
    End_Of_Condition_Line();
    If_State row;
    row.If_Location = if_location;
    // In a removed region both flags are set, so no #elsif or #else of this #if can turn its lines
    // back on. In an active region a false condition sets only Skipping and leaves the next branch
    // open.
    row.Skipping = removed || !value;
    row.Branch_Taken = removed || value;
    Pp_States.Append(row);
    return;
  }
  case Tok_Elsif: {
    const bool no_if = !Has_Top() || Top().Else_Location != Types::No_Location;
    if (no_if)
      Error("no IF for this ELSIF");
    // Once a branch has been taken, later conditions are parsed but not evaluated, unless all
    // lines are kept.
    const bool evaluate = !no_if && (Keep_All_Lines || !Top().Branch_Taken);
    Scan();
    const bool value = Evaluate(evaluate, false);
    End_Of_Condition_Line();
    if (Has_Top()) {
      If_State& top = Top();
      // With conditions false, true, true, the second sets Branch_Taken and the third lands here,
      // so one branch at most is active.
      if (top.Branch_Taken) {
        top.Skipping = true;
      } else if (value) {
        top.Branch_Taken = true;
        top.Skipping = false;
      }
    }
    return;
  }
  case Tok_Else: {
    if (!Has_Top()) {
      Error("no IF for this ELSE");
    } else {
      If_State& top = Top();
      if (top.Else_Location != Types::No_Location)
        Error("duplicate ELSE line");
      if (!top.Branch_Taken) {
        top.Branch_Taken = true;
        top.Skipping = false;
      } else {
        top.Skipping = true;
      }
      // This also marks the row as past its #else: a later #elsif or #else in it is reported.
      top.Else_Location = Token_Ptr;
    }
    Scan();
    if (!Is_End_Of_Line()) {
      Error("extraneous text on preprocessor line");
      Skip_To_End_Of_Line();
    }
    return;
  }
  case Tok_End:
    if (!Has_Top())
      Error("no IF for this END");
    Scan();
    if (Token != Tok_If) {
      Error("IF expected");
    } else {
      Scan();
      if (Token != Tok_Semicolon) {
        Error("`;` Expected");
      } else {
        Scan();
        if (!Is_End_Of_Line())
          Error("extraneous text on preprocessor line");
      }
    }
    // The row is dropped even when the line is malformed, so that one bad #end if does not upset
    // the nesting of the lines after it.
    if (Has_Top())
      Pp_States.Decrement_Last();
    Skip_To_End_Of_Line();
    return;
  default:
    if (!Has_Top())
      Error("IF expected");
    else if (Top().Else_Location != Types::No_Location)
      Error("IF or `END IF` expected");
    else
      Error("IF, ELSIF, ELSE, or `END IF` expected");
    Skip_To_End_Of_Line();
    return;
  }
}

void Write_Text(std::string_view text) {
  for (char c : text)
    Write_Char_Hook(c);
}

// At '$' in an active ordinary line: when an identifier naming a symbol follows at once,
// the text before '$' and the value are written and START moves past the identifier, and
// the next token is scanned. Otherwise the current token is the one after '$', left for the
// caller.
void Substitute(Source_Ptr& start) {
  // Kept because the next scan moves Token_Ptr, and the text before the '$' is still to be
  // written.
  const Source_Ptr dollar = Token_Ptr;
  Scan();
  Keyword_As_Symbol(false);
  if (Token != Tok_Identifier || Token_Ptr != dollar + 1)
    return;
  // An unknown symbol is not reported; START stays where it is, so '$' and the name are later
  // written as they stand.
  const Symbol_Id id = Find_Symbol(Token_Name);
  if (id == No_Symbol)
    return;
  // With V defined as 3, the line "x := $V + 1;" gives "x := " and then "3"; START is left at " +
  // 1;", which Process_Source writes at the line end.
  Write_Text(Source_Text(start, dollar));
  Write_Text(Value_Image(Symbols[id]));
  start = Scan_Ptr;
  // The new token may be another '$', in which case the caller's loop comes back here: $A$B
  // replaces both.
  Scan();
}

// A preprocessor line or a removed line from LINE_START to LINE_END, as -b, -c or -e say.
void Write_Deleted_Line(Source_Ptr line_start, Source_Ptr line_end) {
  // The first option that is set wins. With none of them nothing is written, so the lines that
  // follow move up in the output.
  if (Blank_Deleted_Lines) {
    Write_Line_End_Hook();
  } else if (Comment_Deleted_Lines) {
    Write_Text("--!");
    if (line_end - line_start >= 2) {
      Write_Char_Hook(' ');
      Write_Text(Source_Text(line_start, line_end));
    }
    Write_Line_End_Hook();
  } else if (Empty_Comment_Deleted_Lines) {
    Write_Text("--!");
    Write_Line_End_Hook();
  }
}

} // namespace

void Initialize_Values() {
  if (Values_Initialized)
    return;
  Values_Initialized = true;
  True_Value = String_Of("True");
  False_Value = String_Of("False");
}

void Install_Hooks(Error_Msg_Proc report_error, Scan_Proc next_token,
                   Set_Ignore_Errors_Proc mute_errors, Put_Char_Proc write_char,
                   New_Line_Proc write_line_end) {
  // Checked because comparisons may need False_Value, which has no text until Initialize_Values
  // has run.
  Ada::Assertions::Assert(Values_Initialized, "prep:Install_Hooks");
  Report_Error_Hook = report_error;
  Next_Token_Hook = next_token;
  Mute_Errors_Hook = mute_errors;
  Write_Char_Hook = write_char;
  Write_Line_End_Hook = write_line_end;
  Initialize_Keyword_Tables();
}

Symbol_Id Find_Symbol(Name_Id key) {
  auto found = Symbol_Index.find(key);
  return found == Symbol_Index.end() ? No_Symbol : found->second;
}

Symbol_Id Define_Symbol(const Symbol_Entry& entry) {
  Symbol_Id id = Find_Symbol(entry.Key);
  if (id != No_Symbol) {
    // A new definition overwrites the entry in place, so its id, its index entry and its place in
    // definition order do not change.
    Symbols[id] = entry;
    return id;
  }
  Symbols.Append(entry);
  Symbol_Index.emplace(entry.Key, Symbols.Last());
  return Symbols.Last();
}

const Symbol_Entry& Symbol(Symbol_Id id) {
  return Symbols[id];
}

Int Symbol_Count() {
  return Symbols.Last();
}

void Reset_Symbols() {
  Symbols.Init();
  Symbol_Index.clear();
}

// Builds an entry without defining it; Define_Symbol does that. Debug=3 gives the spelling Debug,
// the key debug and the value 3; Debug alone gets True_Value, so Initialize_Values must come
// first; Debug= has an empty value.
Symbol_Entry Parse_Symbol_Switch(std::string_view text) {
  Symbol_Entry entry;
  const std::size_t equal = text.find('=');
  if (equal == 0)
    Osint::Fail_With_Message("invalid symbol definition \"" + std::string(text) + "\"");
  std::string_view symbol = text;
  if (equal == std::string_view::npos) {
    entry.Value = True_Value;
  } else {
    symbol = text.substr(0, equal);
    std::string_view value = text.substr(equal + 1);
    const bool quoted = !value.empty() && value.front() == '"' && value.back() == '"';
    if (!value.empty() && !quoted)
      for (char c : value)
        if (!Is_Value_Char(c))
          Osint::Fail_With_Message("illegal value \"" + std::string(value) + "\"");
    entry.Value = String_Of(value);
  }
  if (symbol.empty() || !Is_Letter(symbol[0]))
    Symbol_Failure(symbol, " does not start with a letter");
  for (std::size_t j = 1; j < symbol.size(); ++j) {
    char c = symbol[j];
    if (Is_Letter(c) || Is_Digit(c))
      continue;
    if (c != '_')
      Symbol_Failure(symbol, " contains illegal character(s)");
    // The end of the symbol is tested first, as the next test reads the character after the
    // underline.
    if (j + 1 == symbol.size())
      Symbol_Failure(symbol, " end with a '_'");
    if (symbol[j + 1] == '_')
      Symbol_Failure(symbol, " contains consecutive '_'");
  }
  entry.Spelling = Namet::Lookup_Or_Enter_Name_From_String(symbol);
  entry.Key = Namet::Lookup_Or_Enter_Name_From_String(Lower_Case(symbol));
  entry.From_Command_Line = true;
  return entry;
}

// Each line holds one definition, name := value, or is blank. A bad line is reported and skipped,
// and reading goes on with the next.
void Read_Definitions() {
  Mute(false);
  for (;;) {
    Scan();
    if (Token == Tok_Eof)
      return;
    if (Token == Tok_End_Of_Line)
      continue;
    Symbol_Entry entry;
    bool ok = false;
    Keyword_As_Symbol(false);
    if (Token != Tok_Identifier) {
      Error("identifier expected");
    } else {
      entry.Key = Token_Name;
      // The spelling is taken from the source, to print the name as the user wrote it; lookups go
      // by the key.
      entry.Spelling = Namet::Lookup_Or_Enter_Name_From_String(Source_Text(Token_Ptr, Scan_Ptr));
      Scan();
      if (Token != Tok_Colon_Equal) {
        Error("`:=` expected");
      } else {
        Scan();
        ok = true;
        bool at_end = false;
        if (Token == Tok_Integer_Literal) {
          entry.Value = String_Of(Source_Text(Token_Ptr, Scan_Ptr));
        } else if (Token == Tok_String_Literal || Token == Tok_Operator_Symbol) {
          entry.Value = Scng::String_Literal_Id;
          entry.Is_String = true;
        } else if (Is_End_Of_Line()) {
          entry.Value = String_Of("");
          // The line end is already the current token; another scan would run into the next
          // definition.
          at_end = true;
        } else {
          // Any other value: the letters, digits, points and underlines from the token's
          // start, which must end at a blank or a line end.
          Source_Ptr p = Token_Ptr;
          // The characters are read directly because a value such as a.b_2 is more than one token
          // to an Ada scanner.
          while (Is_Value_Char(static_cast<char>(Scng::Source_Char(p))))
            ++p;
          unsigned char after = Scng::Source_Char(p);
          if (after != ' ' && !(after >= 9 && after <= 13) &&
              after != static_cast<unsigned char>(Osint::EOF_Character)) {
            Error_At("illegal character", p);
            ok = false;
          } else {
            entry.Value = String_Of(Source_Text(Token_Ptr, p));
            // Scanning resumes after the whole value; otherwise its remaining parts would be
            // reported as extraneous text.
            Scan_Ptr = p;
          }
        }
        if (ok && !at_end) {
          Scan();
          if (!Is_End_Of_Line()) {
            Error("extraneous text in definition");
            ok = false;
          }
        }
      }
    }
    if (!ok) {
      Skip_To_End_Of_Line();
      if (Token == Tok_Eof)
        return;
      continue;
    }
    Symbol_Id id = Find_Symbol(entry.Key);
    // A later definition replaces an earlier one from a file, but a symbol set on the command line
    // keeps its value.
    if (id == No_Symbol || !Symbols[id].From_Command_Line)
      Define_Symbol(entry);
    if (Token == Tok_Eof)
      return;
  }
}

void Print_Symbols(std::string_view title) {
  const Int n = Symbols.Last();
  // Symbols are numbered from 1, so the vectors have one more element, at index 0.
  std::vector<Symbol_Id> order(static_cast<std::size_t>(n) + 1);
  std::vector<std::string> keys(static_cast<std::size_t>(n) + 1);
  for (Int j = 1; j <= n; ++j) {
    order[j] = j;
    keys[j] = Namet::Name_As_String(Symbols[j].Key);
  }
  // Only ORDER is rearranged. KEYS stays indexed by symbol id, which is why the comparison goes
  // through ORDER.
  Vole::Heap_Sort::Sort(
      static_cast<int>(n), [&](int from, int to) { order[to] = order[from]; },
      [&](int a, int b) { return keys[order[a]] < keys[order[b]]; });

  if (!title.empty()) {
    Output::Write_End_Of_Line();
    Output::Write_Text_Line(title);
    Output::Write_Text_Line(std::string(title.size(), '='));
  }
  // At least 7, so that the gap after "Symbol" has two blanks or more. Headings and rows both put
  // the value after WIDTH + 1 characters: 6 + (WIDTH - 5) in the heading.
  Int width = 7;
  for (Int j = 1; j <= n; ++j)
    width = std::max(width, Namet::Name_Length(Symbols[j].Spelling));
  const std::string gap(static_cast<std::size_t>(width - 5), ' ');
  Output::Write_End_Of_Line();
  Output::Write_Text_Line("Symbol" + gap + "Value");
  Output::Write_Text_Line("------" + gap + "------");
  for (Int j = 1; j <= n; ++j) {
    const Symbol_Entry& s = Symbols[order[j]];
    const std::string spelling = Namet::Name_As_String(s.Spelling);
    Output::Write_String(spelling);
    Output::Write_String(std::string(static_cast<std::size_t>(width) - spelling.size() + 1, ' '));
    Output::Write_String(Value_Image(s));
    Output::Write_End_Of_Line();
  }
  Output::Write_End_Of_Line();
}

// Works line by line: the first token of a line tells a directive from ordinary text, the line is
// scanned to its end, and then it is written. The result is false when the engine reported an
// error while not muted.
bool Process_Source() {
  Errors_Reported = false;
  Pp_States.Init();
  Source_Ptr line_start = Current_Line_Start;
  // Ordinary lines need not be valid tokens, so scanner messages are muted except on lines that
  // begin with '#'.
  Mute(true);
  Scan();
  if (Token == Tok_Eof) {
    Mute(false);
    return true;
  }
  for (;;) {
    bool deleted = false;
    Source_Ptr start = line_start;
    if (Token == Tok_Special && Scng::Special_Character == '#') {
      deleted = true;
      Mute(false);
      Scan();
      Directive();
    } else {
      // Decided once for the line: a removed line is scanned only to find its end, and no symbol
      // is replaced in it.
      deleted = In_Removed_Region();
      while (!Is_End_Of_Line()) {
        if (!deleted && Token == Tok_Special && Scng::Special_Character == '$')
          Substitute(start);
        else
          Scan();
      }
    }
    const Source_Ptr line_end = Token_Ptr;
    if (deleted) {
      Write_Deleted_Line(line_start, line_end);
    } else {
      // START is past the last replaced symbol, or still at the line start when there was none.
      Write_Text(Source_Text(start, line_end));
      Write_Line_End_Hook();
    }
    if (Token == Tok_Eof)
      break;
    // The scanner has moved past the terminator (CR LF is one) to the next line.
    line_start = Current_Line_Start;
    Mute(true);
    Scan();
    // The file ended with a line terminator; stopping here avoids writing an extra empty line.
    if (Token == Tok_Eof)
      break;
  }
  // Unmuted first, since the messages below would not count otherwise. The open #if rows are
  // reported from the innermost outwards.
  Mute(false);
  for (Int j = Pp_States.Last(); j >= 1; --j)
    Error_At("no `END IF` for this IF", Pp_States[j].If_Location);
  return !Errors_Reported;
}

bool Same_Text(String_Id a, String_Id b) {
  const Int n = Stringt::String_Length(a);
  if (n != Stringt::String_Length(b))
    return false;
  for (Int i = 1; i <= n; ++i)
    if (Fold(Stringt::String_Char_At(a, i)) != Fold(Stringt::String_Char_At(b, i)))
      return false;
  return true;
}

// Turns the current token into an identifier when it is a reserved word allowed as a symbol name;
// other tokens are left as they are.
void Keyword_As_Symbol(bool all) {
  const Name_Id name = Keyword_Names[Token];
  if (name == Types::No_Name)
    return;
  // These words have a meaning in conditions and directives, so they stay reserved unless ALL is
  // set.
  if (!all && (Token == Tok_And || Token == Tok_Or || Token == Tok_Then || Token == Tok_Else ||
               Token == Tok_Elsif || Token == Tok_End || Token == Tok_If))
    return;
  Token = Tok_Identifier;
  Token_Name = name;
}

std::string Value_Image(const Symbol_Entry& entry) {
  std::string image;
  if (entry.Is_String)
    image += '"';
  const Int n = Stringt::String_Length(entry.Value);
  for (Int i = 1; i <= n; ++i) {
    // A quote inside a string value is doubled, so that the image is again a valid literal: a"b
    // becomes "a""b".
    const Char_Code c = Stringt::String_Char_At(entry.Value, i);
    if (entry.Is_String && c == '"')
      image += '"';
    Append_Char_Code(image, c);
  }
  if (entry.Is_String)
    image += '"';
  return image;
}

// Accepts blanks around the number, a sign, underlines, a base and an exponent: 16#FF# is 255 and
// 16#1#E2 is 256. VALUE is set only on success.
bool Integer_Value(std::string_view t, Int& value) {
  std::size_t first = 0, last = t.size();
  while (first < last && (t[first] == ' ' || t[first] == '\t'))
    ++first;
  while (last > first && (t[last - 1] == ' ' || t[last - 1] == '\t'))
    --last;
  t = t.substr(first, last - first);
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
    negative = t[i] == '-';
    ++i;
  }
  // The magnitude may reach 2**31 (for the most negative value); anything beyond fails.
  constexpr int64_t limit = int64_t{1} << 31;
  int64_t number = 0;
  if (!Scan_Digits(t, i, 10, limit, number))
    return false;
  if (i < t.size() && (t[i] == '#' || t[i] == ':')) {
    const char delimiter = t[i];
    // The digits read so far turn out to be the base, which must be from 2 to 16.
    if (number < 2 || number > 16)
      return false;
    const int base = static_cast<int>(number);
    ++i;
    // The closing delimiter must be the same character as the opening one, so 16#FF: is refused.
    if (!Scan_Digits(t, i, base, limit, number) || i >= t.size() || t[i] != delimiter)
      return false;
    ++i;
    if (!Scale_By_Exponent(t, i, base, limit, number))
      return false;
  } else if (!Scale_By_Exponent(t, i, 10, limit, number)) {
    return false;
  }
  // Something is left after the number, as in 12abc, where the scan stops at 'a'.
  if (i != t.size())
    return false;
  if (negative)
    number = -number;
  // The limit let 2147483648 through; it is refused here, whereas -2147483648 fits.
  if (number > INT32_MAX || number < INT32_MIN)
    return false;
  value = static_cast<Int>(number);
  return true;
}

} // namespace Prep
