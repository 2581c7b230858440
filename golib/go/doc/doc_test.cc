// Examples of test files and their expected output, and package synopses.
#include "golib/go/doc/doc.h"

#include "golib/go/parser/parser.h"

#include <gtest/gtest.h>

namespace golib::doc {
namespace {

// The source covers each form of output comment, then functions that must be left out: a
// lower-case continuation, a parameter and a receiver.
TEST(ExamplesTest, OutputGivenEmptyOrAbsent) {
  const char* src = R"(package p_test

import "fmt"

// ExampleB prints.
func ExampleB() {
	fmt.Println("b")
}

func ExampleA() {
	fmt.Println("hi")
	// Output: hi
}

func ExampleEmpty() {
	// Output:
}

func ExampleT_lines() {
	fmt.Println("x\ny")
	// unordered OUTPUT:
	// y
	// x
}

func ExampleLate() {
	// Output: ignored
	fmt.Println() // a later comment
}

func Examplelower() {}
func ExampleArgs(x int) {}
func (T) ExampleMethod() {}
func Example() {
	/* Output: z */
}
)";
  token::FileSet fset;
  // The arena owns the parsed nodes, and each example's Code points into it, so it must outlive
  // ex.
  ast::Arena arena;
  // Without ParseComments the tree would hold no comments, and no example would have an output.
  auto [f, err] = parser::ParseFile(fset, "p_test.go", src, parser::ParseComments, arena);
  ASSERT_FALSE(err) << err.Error();
  auto ex = Examples({f});
  struct Want {
    const char* name;
    bool has;
    const char* output;
    bool unordered, empty;
  };
  // Rows follow source order, not name order. "Late" has no output because its last comment is
  // another one, and the empty name is plain Example.
  const Want want[] = {
      {"B", false, "", false, false},    {"A", true, "hi\n", false, false},
      {"Empty", true, "", false, true},  {"T_lines", true, "y\nx\n", true, false},
      {"Late", false, "", false, false}, {"", true, "z\n", false, false},
  };
  // A wrong count stops the test here, before the loop indexes want by the size of ex.
  ASSERT_EQ(ex.size(), std::size(want));
  for (size_t i = 0; i < ex.size(); ++i) {
    EXPECT_EQ(ex[i].Name, want[i].name) << i;
    EXPECT_EQ(ex[i].HasOutput, want[i].has) << want[i].name;
    EXPECT_EQ(ex[i].Output, want[i].output) << want[i].name;
    EXPECT_EQ(ex[i].Unordered, want[i].unordered) << want[i].name;
    EXPECT_EQ(ex[i].EmptyOutput, want[i].empty) << want[i].name;
    EXPECT_EQ(ex[i].Order, static_cast<int>(i));
  }
  EXPECT_EQ(ex[0].Doc, "ExampleB prints.\n");
  ASSERT_NE(ex[0].Code, nullptr);
}

TEST(SynopsisTest, FirstSentence) {
  // The rows include marks that must not end the sentence, as in "J." and "1.2", and a text with
  // no mark, which is returned whole.
  const std::pair<const char*, const char*> cases[] = {
      {"Package p does things. More follows.", "Package p does things."},
      {"  Package p\n\tspans lines.\nSecond.", "Package p spans lines."},
      {"Package p by J. Smith works. Yes.", "Package p by J. Smith works."},
      {"Is it? Yes.", "Is it?"},
      {"Version 1.2 is here", "Version 1.2 is here"},
      {"First paragraph\n\nSecond paragraph.", "First paragraph"},
      {"Copyright 2020 The Authors. All rights reserved.", ""},
      {"", ""},
  };
  for (const auto& [text, want] : cases)
    EXPECT_EQ(Synopsis(text), want) << text;
}

} // namespace
} // namespace golib::doc
