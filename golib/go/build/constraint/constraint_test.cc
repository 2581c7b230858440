// Build constraints: both line kinds against tag sets, their printed forms, syntax errors
// with offsets, the size limits, and %T of each kind.
#include "golib/go/build/constraint/constraint.h"

#include "golib/fmt/fmt.h"

#include <gtest/gtest.h>

#include <set>

namespace golib::constraint {
namespace {

TEST(ConstraintTest, EvaluatesBothLineKinds) {
  struct Case {
    const char* line;
    std::set<std::string_view> tags;
    bool want;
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
    ASSERT_FALSE(err) << c.line << ": " << err.Error();
    EXPECT_EQ(x->Eval([&](std::string_view t) { return c.tags.count(t) > 0; }), c.want) << c.line;
    EXPECT_EQ(x->String(), c.printed) << c.line;
  }
}

TEST(ConstraintTest, EvaluationAsksForEveryTag) {
  auto [x, err] = Parse("//go:build a || (b && !c)");
  ASSERT_FALSE(err);
  std::vector<std::string> asked;
  EXPECT_TRUE(x->Eval([&](std::string_view t) {
    asked.emplace_back(t);
    return true;
  }));
  EXPECT_EQ(asked, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ConstraintTest, SyntaxErrors) {
  struct Case {
    const char* line;
    const char* err;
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
    ASSERT_TRUE(errors::As(err, &se)) << c.line;
    EXPECT_EQ(se->Offset, c.offset) << c.line;
    EXPECT_EQ(fmt::Sprintf("%T", err), "*constraint.SyntaxError");
  }
}

TEST(ConstraintTest, RecognisesLineKinds) {
  EXPECT_TRUE(IsGoBuild("//go:build linux"));
  EXPECT_TRUE(IsGoBuild("  //go:build linux  \n"));
  EXPECT_FALSE(IsGoBuild("//go:builder"));
  EXPECT_FALSE(IsGoBuild("// +build linux"));
  EXPECT_TRUE(IsPlusBuild("// +build linux"));
  EXPECT_TRUE(IsPlusBuild("//\t+build"));
  EXPECT_FALSE(IsPlusBuild("// +builds"));
  EXPECT_FALSE(IsPlusBuild("/* +build linux */"));
  EXPECT_TRUE(IsValidTag("go1.18"));
  EXPECT_TRUE(IsValidTag("ünï"));
  EXPECT_FALSE(IsValidTag(""));
  EXPECT_FALSE(IsValidTag("a-b"));
}

TEST(ConstraintTest, LimitsHostileLines) {
  std::string deep = "//go:build " + std::string(kMaxDepth + 1, '(') + "a";
  EXPECT_EQ(Parse(deep).err.Error(), "build expression too deeply nested");
  std::string nots = "//go:build " + std::string(5000, '!') + "a";
  EXPECT_EQ(Parse(nots).err.Error(), "build expression too deeply nested");
  std::string wide = "//go:build a";
  for (int i = 0; i < kMaxTags; ++i)
    wide += " && a";
  EXPECT_EQ(Parse(wide).err.Error(), "build expression too large");
  std::string plus = "// +build";
  for (int i = 0; i <= kMaxTags; ++i)
    plus += " a";
  EXPECT_EQ(Parse(plus).err.Error(), "build expression too large");
  EXPECT_FALSE(
      Parse("//go:build " + std::string(kMaxDepth, '(') + "a" + std::string(kMaxDepth, ')')).err);
}

TEST(ConstraintTest, KindsPrintAsGoTypes) {
  auto [x, err] = Parse("//go:build !a && (b || c)");
  ASSERT_FALSE(err);
  EXPECT_EQ(fmt::Sprintf("%T", *x), "*constraint.AndExpr");
  EXPECT_EQ(fmt::Sprintf("%T %T", x->X.get(), x->X->X.get()),
            "*constraint.NotExpr *constraint.TagExpr");
  EXPECT_EQ(fmt::Sprintf("%T", x->Y.get()), "*constraint.OrExpr");
  EXPECT_EQ(fmt::Sprintf("%v", *x), "!a && (b || c)");
}

} // namespace
} // namespace golib::constraint
