// Go-style formatting: verbs, flags, widths and precisions, operand errors, Errorf.
#include "golib/errors/errors.h"
#include "golib/fmt/fmt.h"
#include "golib/time/time.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace golib::fmt {
namespace {

// Has String but no Format, so format_class takes its text from String for %s. %T uses GoType as
// it stands, which is why a plain value, not a pointer, still prints with a leading "*".
struct AndExpr {
  static constexpr std::string_view GoType = "*constraint.AndExpr";
  std::string String() const { return "a && b"; }
};

struct Point {
  int x, y;
  // format_class prefers Format over the other text methods, and this one ignores the verb. The
  // inner Sprintf builds its own string first, which is then appended to the outer output through
  // the state.
  void Format(State& st, rune) const { st.Write(Sprintf("(%d,%d)", x, y)); }
};

TEST(FmtTest, FormatsAsGoDoes) {
  std::vector<uint8_t> bytes32(32);
  // The bytes run 1, 9, 17 up to 31 * 8 + 1 = 249, so none overflows. The first two are below 16
  // and need a leading zero in hex, without which %x would give fewer than 64 characters.
  for (size_t i = 0; i < bytes32.size(); ++i)
    bytes32[i] = static_cast<uint8_t>(i * 8 + 1);
  std::vector<std::string> two = {"a", "b"};
  // Operand mistakes are reported inside the text, so they are compared like any other result.
  // Some rows worth knowing: with %#02x the width counts digits and not the prefix, so 5 gives
  // "0x05"; %05v of negative infinity pads with a space, not a zero; Sprint puts a space only
  // between operands that are both non-strings, giving "a1 2b", while Sprintln always separates
  // them.
  struct {
    std::string got, want;
  } cases[] = {
      {Sprintf("%q", "a\"b\n"), "\"a\\\"b\\n\""},
      {Sprintf("%q", "h\xc3\xa4t"), "\"h\xc3\xa4t\""},
      {Sprintf("%q", "\xff"), "\"\\xff\""},
      {Sprintf("%+q", "\xc3\xa4"), "\"\\u00e4\""},
      {Sprintf("%#q", "a\"b"), "`a\"b`"},
      {Sprintf("%x", bytes32).size() == 64 ? "64" : "wrong", "64"},
      {Sprintf("%x", std::vector<uint8_t>{0xAB, 0x01}), "ab01"},
      {Sprintf("%#02x", 5), "0x05"},
      {Sprintf("%#02x", 0), "0x00"},
      {Sprintf("%#04x", 5), "0x0005"},
      {Sprintf("%#x", 255), "0xff"},
      {Sprintf("%X", 255), "FF"},
      {Sprintf("%-11s|", "go"), "go         |"},
      {Sprintf("%11s|", "g\xc3\xa4"), "         g\xc3\xa4|"}, // runes, not bytes
      {Sprintf("%20d|", 42), "                  42|"},
      {Sprintf("%012d", -42), "-00000000042"},
      {Sprintf("%-8o|", 0644), "644     |"},
      {Sprintf("%.3fs", 1.23456), "1.235s"},
      {Sprintf("%.3fs", 0.0005), "0.001s"},
      {Sprintf("%v", two), "[a b]"},
      {Sprintf("%q", two), "[\"a\" \"b\"]"},
      {Sprintf("%#v", two), "[]string{\"a\", \"b\"}"},
      {Sprintf("%d", LLONG_MIN), "-9223372036854775808"},
      {Sprintf("%d", ULLONG_MAX), "18446744073709551615"},
      {Sprintf("%v %v", true, 1.5), "true 1.5"},
      {Sprintf("%v", 1e6), "1e+06"},
      {Sprintf("%v", 123456.0), "123456"},
      {Sprintf("%g", 0.000012), "1.2e-05"},
      {Sprintf("%e", 1234.5678), "1.234568e+03"},
      {Sprintf("%8.2f|", -3.14159), "   -3.14|"},
      {Sprintf("%08.2f", -3.14159), "-0003.14"},
      {Sprintf("%+d % d", 5, 5), "+5  5"},
      {Sprintf("% .1f|%+.1f|%v|%5.1f|%05v", 1.0, 1.0, HUGE_VAL, std::nan(""), -HUGE_VAL),
       " 1.0|+1.0|+Inf|  NaN| -Inf"},
      {Sprintf("%c%c", U'a', U'\u00e4'), "a\xc3\xa4"},
      {Sprintf("%U %#U", U'A', U'\u00e4'), "U+0041 U+00E4 '\xc3\xa4'"},
      {Sprintf("%q", U'x'), "'x'"},
      {Sprintf("%5.2s|", "hello"), "   he|"},
      {Sprintf("%05s", "ab"), "000ab"},
      {Sprintf("%s", AndExpr{}), "a && b"},
      {Sprintf("%T", AndExpr{}), "*constraint.AndExpr"},
      {Sprintf("%T %T %T", 1, "s", two), "int string []string"},
      {Sprintf("%v", Point{1, 2}), "(1,2)"},
      {Sprintf("%v", time::Minute * 10), "10m0s"},
      {Sprintf("%d", time::Second), "1000000000"},
      {Sprintf("%*d|%-*d|", 4, 1, 3, 2), "   1|2  |"},
      {Sprintf("%[2]d %[1]d", 1, 2), "2 1"},
      {Sprintf("100%%"), "100%"},
      {Sprintf("%s %v", error(), error()), "%!s(<nil>) <nil>"},
      {Sprintf("%d", "x"), "%!d(string=x)"},
      {Sprintf("%z", 3), "%!z(int=3)"},
      {Sprintf("%d %d", 1), "1 %!d(MISSING)"},
      {Sprintf("%d", 1, "x"), "1%!(EXTRA string=x)"},
      {Sprintf("%!"), "%!!(MISSING)"},
      {Sprintf("%"), "%!(NOVERB)"},
      {Sprintf("%99999999d|", 1), "%!(NOVERB)%!(EXTRA int=1)"},
      {Sprintf("%*d", 99999999, 1), "%!(BADWIDTH)1"},
      {Sprintf("%w", errors::New("e")), "%!w(*errors.errorString=e)"},
      {Sprint("a", 1, 2, "b"), "a1 2b"},
      {Sprintln("a", 1), "a 1\n"},
  };
  // The strings were all built with the array, so this loop only compares, and a mismatch does not
  // stop the later rows.
  for (const auto& c : cases)
    EXPECT_EQ(c.got, c.want);
}

TEST(FmtTest, ErrorfWrapsWithW) {
  error base = errors::New("base");
  error once = Errorf("loading: %w", base);
  // Makes a chain of two links, twice to once to base. Is has to follow both to find base, while
  // Unwrap removes just one and gives once.
  error twice = Errorf("module x: %w", once);
  EXPECT_EQ(twice.Error(), "module x: loading: base");
  EXPECT_TRUE(errors::Is(twice, base));
  EXPECT_EQ(errors::Unwrap(twice), once);
  EXPECT_EQ(Sprintf("%T", twice), "*fmt.wrapError");

  // With %v only the text of base is used and no link is kept, so the result has the same type
  // name as an error from errors::New.
  error plain = Errorf("no wrap: %v", base);
  EXPECT_FALSE(errors::Is(plain, base));
  EXPECT_EQ(Sprintf("%T", plain), "*errors.errorString");

  error other = errors::New("other");
  error both = Errorf("%w and %w", base, other);
  EXPECT_EQ(both.Error(), "base and other");
  EXPECT_TRUE(errors::Is(both, base));
  EXPECT_TRUE(errors::Is(both, other));
  EXPECT_FALSE(errors::Unwrap(both)); // several wrapped: no single Unwrap

  // An empty error becomes a Nil argument in make_arg, so %w prints the bad-verb text instead of
  // failing.
  EXPECT_EQ(Errorf("x: %w", error()).Error(), "x: %!w(<nil>)");
}

// Held by owning pointers below rather than by `error`, so make_arg does not see an Error
// argument. It unwraps the smart pointer, then formats the class through its Error method.
struct listedError : ErrorValue {
  std::string text;
  explicit listedError(std::string t) : text(std::move(t)) {}
  std::string Error() const override { return text; }
};

// Lists of owned errors print as Go prints []*T where *T has an Error method.
TEST(FmtTest, OwningPointersPrintAsThePointersTheyHold) {
  // format_vector calls make_arg on each element, so every shared_ptr is reduced to its raw
  // pointer and prints the text of its error, with a space between elements.
  std::vector<std::shared_ptr<listedError>> errs{std::make_shared<listedError>("a: one"),
                                                 std::make_shared<listedError>("b: two")};
  EXPECT_EQ(Sprint(errs), "[a: one b: two]");
  // With no elements only the brackets are written.
  EXPECT_EQ(Sprintf("%v", std::vector<std::shared_ptr<listedError>>{}), "[]");
  // The argument only views the object, which is fine for a temporary: the unique_ptr lives until
  // the end of the full expression, after Sprint has returned its string.
  EXPECT_EQ(Sprint(std::make_unique<listedError>("alone")), "alone");
  // A null owner gives a null raw pointer, which make_arg turns into a Nil argument before
  // anything is dereferenced.
  EXPECT_EQ(Sprint(std::shared_ptr<listedError>()), "<nil>");
}

} // namespace
} // namespace golib::fmt
