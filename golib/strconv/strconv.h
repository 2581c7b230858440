// Go's strconv: quoting and unquoting of Go string and rune literals, integer, boolean and
// floating-point parsing with Go's syntax and errors, and number formatting (the shortest
// form that reads back for FormatFloat with precision -1).
#pragma once

#include "golib/builtin.h"
#include "golib/errors/errors.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace golib::strconv {

extern const error ErrSyntax; // "invalid syntax"
extern const error ErrRange;  // "value out of range"

// `strconv.<Func>: parsing "<Num>": <Err>`; unwraps to Err.
class NumError final : public ErrorValue {
public:
  NumError(std::string func, std::string num, error err)
      : Func(std::move(func)), Num(std::move(num)), Err(std::move(err)) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "*strconv.NumError"; }
  std::vector<error> Unwraps() const override { return {Err}; }
  std::string Func, Num;
  error Err;
};

std::string Quote(std::string_view s);
std::string QuoteToASCII(std::string_view s);
std::string QuoteToGraphic(std::string_view s);
std::string QuoteRune(rune r);
std::string QuoteRuneToASCII(rune r);
void AppendQuote(std::string& out, std::string_view s);
void AppendQuoteToASCII(std::string& out, std::string_view s);
void AppendQuoteRune(std::string& out, rune r);
void AppendQuoteRuneToASCII(std::string& out, rune r);
bool CanBackquote(std::string_view s);
bool IsPrint(rune r);
bool IsGraphic(rune r);

// One character of a quoted literal's body: its value, whether it needs UTF-8 (a rune
// rather than a byte), and the rest of s. quote is the delimiter ('"', '\'' or 0).
struct UnquotedChar {
  rune value;
  bool multibyte;
  std::string_view tail;
  error err;
};
UnquotedChar UnquoteChar(std::string_view s, char quote);

// Interprets a double-quoted, back-quoted or single-quoted Go literal.
Result<std::string> Unquote(std::string_view s);
// The quoted literal at the start of s, its text with the quotes; ErrSyntax when none.
Result<std::string> QuotedPrefix(std::string_view s);

Result<int64_t> ParseInt(std::string_view s, int base, int bitSize);
Result<uint64_t> ParseUint(std::string_view s, int base, int bitSize);
Result<int64_t> Atoi(std::string_view s);
Result<bool> ParseBool(std::string_view s);
Result<double> ParseFloat(std::string_view s, int bitSize);

std::string Itoa(int64_t i);
std::string FormatInt(int64_t i, int base);
std::string FormatUint(uint64_t u, int base);
std::string FormatBool(bool b);
// fmt is one of 'e', 'E', 'f', 'g', 'G'; prec -1 asks for the shortest form that reads
// back to the same value of bitSize (32 or 64) bits.
std::string FormatFloat(double f, char fmt, int prec, int bitSize);
void AppendInt(std::string& out, int64_t i, int base);
void AppendUint(std::string& out, uint64_t u, int base);
void AppendFloat(std::string& out, double f, char fmt, int prec, int bitSize);

} // namespace golib::strconv
