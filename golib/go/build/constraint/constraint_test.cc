// Build constraints: both line kinds against tag sets, their printed forms, syntax errors
// with offsets, the size limits, and %T of each kind.
#include "golib/go/build/constraint/constraint.h"

#include "golib/fmt/fmt.h"

#include <gtest/gtest.h>

#include <set>

namespace golib::constraint {
namespace {

// Each line is parsed once and the same tree is then evaluated and printed. In a +build line a
// comma joins tags with && and a blank joins them with ||, so "linux,!cgo darwin" prints as
// "(linux && !cgo) || darwin".
TEST(ConstraintTest, EvaluatesBothLineKinds) {
  struct Case {
    const char* line;
    std::set<std::string_view> tags;
    bool want;
    // The printed form shows how the operators were grouped: "a || b && c" comes back as "a || (b
    // && c)", with parentheses the source lacks.
    const char* printed;
  };
  const Case cases[] = {
      {"//go:build linux && (amd64 || ppc64le)",
       {"linux", "ppc64le"},
       true,
       "linux && (amd64 || ppc64le)"},
      {"//go:build linux && (amd64 || ppc64le)",
       {"linux", "386"},
       false,
       "linux && (amd64 || ppc64le)"},
      {"// +build linux,!cgo darwin", {"linux"}, true, "(linux && !cgo) || darwin"},
      {"// +build linux,!cgo darwin", {"linux", "cgo"}, false, "(linux && !cgo) || darwin"},
      {"// +build linux,!cgo darwin", {"darwin", "cgo"}, true, "(linux && !cgo) || darwin"},
      {"//+build ignore", {}, false, "ignore"},
      {"//go:build !(a || b) && c\n", {"c"}, true, "!(a || b) && c"},
      {"//go:build a || b && c", {"a"}, true, "a || (b && c)"},
      {"//go:build (a || b) && c", {"a"}, false, "(a || b) && c"},
      {"//go:build !!go1.18", {"go1.18"}, true, "!!go1.18"},
      {"//go:build\tx_y.z", {"x_y.z"}, true, "x_y.z"},
  };
  for (const Case& c : cases) {
    auto [x, err] = Parse(c.line);
    // The assertion leaves the whole test on an error, before x is dereferenced below.
    ASSERT_FALSE(err) << c.line << ": " << err.Error();
    EXPECT_EQ(x->Eval([&](std::string_view t) { return c.tags.count(t) > 0; }), c.want) << c.line;
    EXPECT_EQ(x->String(), c.printed) << c.line;
  }
}

// The value of a alone settles the ||, so an evaluation that stopped early would record just "a".
// The expected list also fixes the order, left to right.
TEST(ConstraintTest, EvaluationAsksForEveryTag) {
  auto [x, err] = Parse("//go:build a || (b && !c)");
  ASSERT_FALSE(err);
  std::vector<std::string> asked;
  EXPECT_TRUE(x->Eval([&](std::string_view t) {
    // The name is copied, so the list does not depend on how long the view passed in stays valid.
    asked.emplace_back(t);
    return true;
  }));
  EXPECT_EQ(asked, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ConstraintTest, SyntaxErrors) {
  struct Case {
    const char* line;
    const char* err;
    // Counted from the end of the prefix, the blank after it included: in "//go:build a b" the
    // text is " a b" and b stands at 3. An error at the end of the text has the text's length, as
    // " (a" gives 3.
    int offset;
  };
  const Case cases[] = {
      {"//go:build (", "unexpected end of expression", 2},
      {"//go:build a b", "unexpected tag b", 3},
      {"//go:build", "unexpected end of expression", 0},
      {"//go:build a &&", "unexpected end of expression", 5},
      {"//go:build (a", "missing )", 3},
      {"//go:build a)", "unexpected )", 2},
      {"//go:build a & b", "unexpected character &", 3},
      {"//go:build a || -b", "unexpected character -", 6},
      {"// +build linux,", "invalid tag in // +build: ", 7},
      {"// +build !", "invalid tag in // +build: !", 1},
      {"// +build a,!!b", "invalid tag in // +build: !!b", 3},
      {"// +build", "empty // +build line", 0},
      {"// go:build linux", "not a build constraint", 0},
      {"//go:buildlinux", "not a build constraint", 0},
      {"// +builder x", "not a build constraint", 0},
  };
  for (const Case& c : cases) {
    auto [x, err] = Parse(c.line);
    ASSERT_TRUE(err) << c.line;
    EXPECT_EQ(err.Error(), c.err) << c.line;
    std::shared_ptr<const SyntaxError> se;
    // The message carries no offset, so the concrete error type has to be recovered to check it.
    ASSERT_TRUE(errors::As(err, &se)) << c.line;
    EXPECT_EQ(se->Offset, c.offset) << c.line;
    EXPECT_EQ(fmt::Sprintf("%T", err), "*constraint.SyntaxError");
  }
}

TEST(ConstraintTest, RecognisesLineKinds) {
  EXPECT_TRUE(IsGoBuild("//go:build linux"));
  // White space around the line is accepted, but "//go:builder" is refused because the prefix must
  // end at a blank or at the end of the line.
  EXPECT_TRUE(IsGoBuild("  //go:build linux  \n"));
  EXPECT_FALSE(IsGoBuild("//go:builder"));
  EXPECT_FALSE(IsGoBuild("// +build linux"));
  EXPECT_TRUE(IsPlusBuild("// +build linux"));
  EXPECT_TRUE(IsPlusBuild("//\t+build"));
  EXPECT_FALSE(IsPlusBuild("// +builds"));
  EXPECT_FALSE(IsPlusBuild("/* +build linux */"));
  EXPECT_TRUE(IsValidTag("go1.18"));
  // Letters outside ASCII count as letters, so a check of single ASCII bytes would not do.
  EXPECT_TRUE(IsValidTag("ünï"));
  EXPECT_FALSE(IsValidTag(""));
  EXPECT_FALSE(IsValidTag("a-b"));
}

TEST(ConstraintTest, LimitsHostileLines) {
  // One parenthesis over the limit. None is closed, yet the nesting error is the one expected, so
  // depth has to be checked while descending.
  std::string deep = "//go:build " + std::string(kMaxDepth + 1, '(') + "a";
  EXPECT_EQ(Parse(deep).err.Error(), "build expression too deeply nested");
  // Negations count against the same depth limit as parentheses.
  std::string nots = "//go:build " + std::string(5000, '!') + "a";
  EXPECT_EQ(Parse(nots).err.Error(), "build expression too deeply nested");
  std::string wide = "//go:build a";
  // The text starts with one tag and gains kMaxTags more, 1001 in all, one over the limit.
  for (int i = 0; i < kMaxTags; ++i)
    wide += " && a";
  EXPECT_EQ(Parse(wide).err.Error(), "build expression too large");
  std::string plus = "// +build";
  // This line starts with no tag, hence <= where the loop above has <: both end at 1001 tags.
  for (int i = 0; i <= kMaxTags; ++i)
    plus += " a";
  EXPECT_EQ(Parse(plus).err.Error(), "build expression too large");
  // Exactly kMaxDepth levels still parse, so the limit is inclusive.
  EXPECT_FALSE(
      Parse("//go:build " + std::string(kMaxDepth, '(') + "a" + std::string(kMaxDepth, ')')).err);
}

TEST(ConstraintTest, KindsPrintAsGoTypes) {
  auto [x, err] = Parse("//go:build !a && (b || c)");
  ASSERT_FALSE(err);
  EXPECT_EQ(fmt::Sprintf("%T", *x), "*constraint.AndExpr");
  // The tree is an && with the negation in X and the || in Y. Here %T gets pointers to nodes,
  // above the node itself; both must print the Go type name.
  EXPECT_EQ(fmt::Sprintf("%T %T", x->X.get(), x->X->X.get()),
            "*constraint.NotExpr *constraint.TagExpr");
  EXPECT_EQ(fmt::Sprintf("%T", x->Y.get()), "*constraint.OrExpr");
  EXPECT_EQ(fmt::Sprintf("%v", *x), "!a && (b || c)");
}

} // namespace
} // namespace golib::constraint

namespace golib::constraint {
namespace {

// The // +build form of //go:build expressions, and the expressions that have none.
TEST(ConstraintTest, PlusBuildLines) {
  struct Case {
    const char* expr;
    std::vector<std::string> want; // empty: no // +build form
  };
  const Case cases[] = {
      {"linux", {"// +build linux"}},
      {"linux && amd64", {"// +build linux,amd64"}},
      {"linux || darwin", {"// +build linux darwin"}},
      {"(linux || darwin) && amd64", {"// +build linux darwin", "// +build amd64"}},
      {"(linux && !cgo) || darwin", {"// +build linux,!cgo darwin"}},
      {"!(linux || darwin)", {"// +build !linux,!darwin"}},
      {"!(a && b)", {"// +build !a !b"}},
      {"!!a", {"// +build a"}},
      {"a && (b || c) && !d", {"// +build a", "// +build b c", "// +build !d"}},
      {"a || (b && (c || d))", {}},
  };
  for (const Case& c : cases) {
    auto [x, err] = Parse(std::string("//go:build ") + c.expr);
    ASSERT_FALSE(err) << c.expr;
    auto [lines, lerr] = PlusBuildLines(x);
    // A row without lines expects the error and must skip the rest: back would stay null and be
    // dereferenced below.
    if (c.want.empty()) {
      ASSERT_TRUE(lerr) << c.expr;
      EXPECT_EQ(lerr.Error(), "too complex to convert to // +build lines");
      continue;
    }
    EXPECT_FALSE(lerr) << c.expr;
    EXPECT_EQ(lines, c.want) << c.expr;
    // The lines say what the expression says.
    ExprPtr back;
    // A file's +build lines must hold together, so their trees are joined with And. The first line
    // becomes the tree itself, as there is nothing to join it to yet.
    for (const std::string& l : lines) {
      auto [y, yerr] = Parse(l);
      ASSERT_FALSE(yerr) << l;
      back = back ? And(back, y) : y;
    }
    // Four bits give every on and off combination of a, b, c and d; bits 5, binary 0101, turns on
    // a and c.
    for (int bits = 0; bits < 16; ++bits) {
      auto on = [bits](std::string_view tag) {
        static const char* names[] = {"a", "b", "c", "d"};
        for (int i = 0; i < 4; ++i)
          if (tag == names[i])
            return (bits >> i & 1) != 0;
        // linux and amd64 reuse the bits of a and b, which is unambiguous because no row mixes the
        // two sets of names. Other tags, such as darwin and cgo, are off in every round.
        return tag == "linux" ? (bits & 1) != 0 : tag == "amd64" ? (bits & 2) != 0 : false;
      };
      EXPECT_EQ(back->Eval(on), x->Eval(on)) << c.expr << " bits " << bits;
    }
  }
}

} // namespace
} // namespace golib::constraint
