// Spans of nodes over a loaded source text, and the constructors of labeled spans, edits and
// fixes.
#include "ada/frontend/errout_spans.h"

#include "ada/frontend/namet.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/stringt.h"
#include "ada/frontend/tree/atree.h"
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/frontend/tree/tree_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using namespace Sinfo::Nodes;
using Types::Node_Id;
using Types::Source_Ptr;

// Fixture for trees built by hand over one small source text. A test loads its text, then creates
// nodes whose locations are found by searching that text, so positions are named by what stands
// there and not by counted columns. Load has to come before At and Make, which both depend on
// Text.
class Spans : public Tree_With_Sources_Test {
protected:
  void SetUp() override {
    Tree_With_Sources_Test::SetUp();
    Stringt::Start();
    Stringt::Initialize();
    Erroutc::Start();
  }
  // Loads TEXT as the source; positions are then found by their text.
  void Load(const std::string& text) {
    Text = text;
    // The file must get index 1, because At computes its locations from the start of file 1.
    ASSERT_EQ(Tree_With_Sources_Test::Load("p.adb", text), 1);
  }
  // The location of the N-th (from 0) occurrence of WHAT.
  Source_Ptr At(const std::string& what, int n = 0) {
    std::size_t pos = Text.find(what);
    // Each repeat resumes one character after the last hit, so overlapping hits count too. In "X
    // := (A + B);" the text "A" is found at offset 6, which is then added to the file's first
    // location.
    while (n-- > 0)
      pos = Text.find(what, pos + 1);
    EXPECT_NE(pos, std::string::npos) << what;
    return Sinput::First_Source_Ptr(1) + static_cast<Source_Ptr>(pos);
  }
  Node_Id Make(Node_Kind k, const std::string& what, int n = 0) {
    return Atree::Create_Node(k, At(what, n));
  }
  Node_Id Parenthesised(Node_Id n, int count) {
    Atree::Set_Paren_Count_Of(n, count);
    return n;
  }

  std::string Text;
};

// The parenthesis count is on the sum, not on A or B. Counted from the start of the text, the sum
// asked directly gives 5 to 11, its parentheses, while Node_Span takes the start of the lowest
// node, A at 6, and the end of the highest, B at 10, neither of which counts a parenthesis.
TEST_F(Spans, ParenthesisedSumStartsAtItsParenthesisButItsSpanAtTheOperand) {
  Load("X := (A + B);\n");
  Node_Id sum = Parenthesised(Make(N_Op_Add, "+"), 1);
  Set_Left_Opnd(sum, Make(N_Identifier, "A"));
  Set_Right_Opnd(sum, Make(N_Identifier, "B"));
  EXPECT_EQ(Errout::Node_Source_Span_Start(sum), At("("));
  Types::Source_Span span = Errout::Node_Span(sum);
  EXPECT_EQ(span.Ptr, At("+"));
  EXPECT_EQ(span.First, At("A"));
  EXPECT_EQ(span.Last, At("B"));
  EXPECT_EQ(Errout::Node_Source_Span_End(sum), At(")"));
  Types::Source_Span first = Errout::First_Node_Span(sum);
  EXPECT_EQ(first.Ptr, At("A"));
  EXPECT_EQ(first.Last, At("B"));
}

TEST_F(Spans, AssignmentEndsAtTheParenthesisOfItsRightHandName) {
  Load("Target := ( Source )  ;\n");
  Node_Id assignment = Make(N_Assignment_Statement, ":=");
  Set_Name(assignment, Make(N_Identifier, "Target"));
  // Here the count is on the highest node itself, so Node_Span does include the closing
  // parenthesis, across the blank after Source: offset 19 instead of 17.
  Set_Expression(assignment, Parenthesised(Make(N_Identifier, "Source"), 1));
  Types::Source_Span span = Errout::Node_Span(assignment);
  EXPECT_EQ(span.Ptr, At(":="));
  EXPECT_EQ(span.First, At("Target"));
  EXPECT_EQ(span.Last, At(")"));
}

TEST_F(Spans, OperandOfAQualifiedExpressionLeavesItsParenthesesToIt) {
  Load("T'(V)\n");
  Node_Id qualified = Make(N_Qualified_Expression, "'");
  Set_Subtype_Mark(qualified, Make(N_Identifier, "T"));
  // The operand counts one parenthesis, but that pair is part of the qualified expression's
  // syntax. Both ends therefore stay on V, offset 3, and do not widen to 2 and 4.
  Node_Id operand = Parenthesised(Make(N_Identifier, "V"), 1);
  Set_Expression(qualified, operand);
  EXPECT_EQ(Errout::Node_Source_Span_Start(operand), At("V"));
  EXPECT_EQ(Errout::Node_Source_Span_End(operand), At("V"));
}

TEST_F(Spans, LiteralsAndNamesEndAtTheirLastCharacter) {
  Load("16#FF_0#E+1_2; 2#1.1#e-3; 1.5E; \"abc\"; 'x'; Long_Name_2 := ;\n");
  // The end takes in underscores, both # marks and a signed exponent, here up to offset 12. The
  // next literal does the same with a small e and a minus sign.
  Node_Id based = Make(N_Integer_Literal, "16#");
  EXPECT_EQ(Errout::Node_Source_Span_End(based), At("2;"));
  Node_Id real = Make(N_Real_Literal, "2#");
  EXPECT_EQ(Errout::Node_Source_Span_End(real), At("3;"));
  // An "E" without digits is no exponent.
  Node_Id bare = Make(N_Real_Literal, "1.5E");
  EXPECT_EQ(Errout::Node_Source_Span_End(bare), At("5E"));
  Stringt::Open_String_Entry();
  Stringt::Store_Chars("abc");
  Node_Id string = Make(N_String_Literal, "\"abc");
  Set_Strval(string, Stringt::Last_String_Id());
  EXPECT_EQ(Errout::Node_Source_Span_End(string), At("c\"") + 1);
  Node_Id character = Make(N_Character_Literal, "'x");
  EXPECT_EQ(Errout::Node_Source_Span_End(character), At("x'") + 1);
  Node_Id name = Make(N_Identifier, "Long");
  EXPECT_EQ(Errout::Node_Source_Span_End(name), At("2 :="));
}

TEST_F(Spans, ParenthesesFartherThanTwelveCharactersStayOutside) {
  //      11 blanks               13 blanks
  Load("(           A) + (             B)\n");
  // Eleven blanks are within the limit of twelve, so the parenthesis is reached; the thirteen
  // before B are past it, and the start falls back to B itself.
  Node_Id near = Parenthesised(Make(N_Identifier, "A"), 1);
  EXPECT_EQ(Errout::Node_Source_Span_Start(near), At("("));
  Node_Id far = Parenthesised(Make(N_Identifier, "B"), 1);
  EXPECT_EQ(Errout::Node_Source_Span_Start(far), At("B"));
  // Two parentheses counted, one written: the start stops at the one there is.
  Node_Id twice = Parenthesised(Make(N_Identifier, "A"), 2);
  EXPECT_EQ(Errout::Node_Source_Span_Start(twice), At("("));
  EXPECT_EQ(Errout::Node_Source_Span_End(twice), At(")"));
}

TEST_F(Spans, NodesWithoutASourcePlaceKeepTheirLocation) {
  Load("X;\n");
  for (Source_Ptr loc : {Types::Standard_Location, Types::No_Location}) {
    Node_Id n = Atree::Create_Node(N_Identifier, loc);
    EXPECT_EQ(Errout::Node_Source_Span_Start(n), loc);
    EXPECT_EQ(Errout::Node_Source_Span_End(n), loc);
  }
}

TEST_F(Spans, SubtreeSearchCountsOriginalsAndSkipsAccessibilityActuals) {
  Load("P (Alpha, Rewritten, Extra => Omega);\n");
  // An if statement is not searched: only the node itself.
  Node_Id statement = Make(N_If_Statement, "(");
  // P at offset 0 lies before the statement at 2, so a search of the subtree would have returned
  // it as the first node.
  Set_Condition(statement, Make(N_Identifier, "P"));
  EXPECT_EQ(Errout::First_Node(statement), statement);
  EXPECT_EQ(Errout::Last_Node(statement), statement);

  // A function call is: its name, its actuals, a node made by rewriting counted as the one it
  // replaced, and no accessibility actual.
  Node_Id function = Make(N_Function_Call, "(");
  Set_Name(function, Make(N_Identifier, "P"));
  Node_Id extra = Make(N_Parameter_Association, "Extra");
  Set_Selector_Name(extra, Make(N_Identifier, "Extra"));
  Set_Explicit_Actual_Parameter(extra, Make(N_Identifier, "Omega"));
  // Without this flag Extra and Omega, at offsets 21 and 30, would lie beyond the other actuals
  // and move the last node.
  Set_Is_Accessibility_Actual(extra, true);
  Node_Id rewritten = Make(N_Identifier, "Alpha");
  Node_Id original = Make(N_Identifier, "Rewritten");
  // The replacement stands at Alpha, offset 3, and its original at Rewritten, offset 10. The
  // search has to use the second place and return the original node.
  Atree::Set_Original_Node(rewritten, original);
  // The last actual has no place in this source file, so it cannot be the last node although it
  // closes the list.
  Set_Parameter_Associations(
      function, Nlists::Make_List(Make(N_Identifier, "Alpha"), rewritten, extra,
                                  Atree::Create_Node(N_Identifier, Types::Standard_Location)));
  Errout::Node_Pair pair = Errout::First_And_Last_Nodes(function);
  EXPECT_EQ(Sloc(pair.First), At("P"));
  EXPECT_EQ(pair.Last, original);
}

TEST_F(Spans, ConstructorsCopyTextsAndLinkEdits) {
  Load("X := 1;\n");
  Source_Ptr l = At("1");
  Erroutc::Edit_Record insertion = Errout::Make_Insertion_Edit("2 + ", l);
  EXPECT_EQ(insertion.Span.Ptr, l);
  EXPECT_EQ(insertion.Span.First, l);
  EXPECT_EQ(insertion.Span.Last, l - 1);
  EXPECT_EQ(insertion.Replacement, "2 + ");

  Erroutc::Edit_Record deletion = Errout::Make_Deletion_Edit({l, l, l});
  // A null data pointer is how a record shows that it has no text, as the empty label below does,
  // so an empty replacement needs a non-null one to count as present.
  EXPECT_NE(deletion.Replacement.data(), nullptr);
  EXPECT_EQ(deletion.Replacement, "");
  EXPECT_NE(Errout::Make_Edit("", {l, l, l}).Replacement.data(), nullptr);

  EXPECT_EQ(Errout::Make_Labeled_Span({l, l, l}, "", true, false).Label.data(), nullptr);
  std::string label = "here";
  Erroutc::Labeled_Span secondary = Errout::Make_Secondary_Span({l, l, l}, label);
  label = "gone";
  EXPECT_EQ(secondary.Label, "here");
  EXPECT_FALSE(secondary.Is_Primary);
  EXPECT_FALSE(secondary.Is_Region);
  EXPECT_TRUE(Errout::Make_Labeled_Span({l, l, l}, "r", false, true).Is_Region);
  Node_Id one = Make(N_Integer_Literal, "1");
  Erroutc::Labeled_Span primary = Errout::Primary_Span_Of_Node(one, "value");
  EXPECT_TRUE(primary.Is_Primary);
  EXPECT_EQ(primary.Span.First, l);
  EXPECT_EQ(primary.Span.Last, l);
  EXPECT_FALSE(Errout::Secondary_Span_Of_Node(one).Is_Primary);

  EXPECT_EQ(Errout::Make_Fix("nothing", {}).First_Edit, 0);
  // These two records are unlinked; the links are read from the rows that Make_Fix appended to the
  // Edit table. The insertion ends at l - 1 and the deletion at l, so the final check shows that
  // the second row is the deletion.
  const Erroutc::Edit_Record edits[] = {insertion, deletion};
  Erroutc::Fix_Record fix = Errout::Make_Fix("two", edits);
  EXPECT_EQ(fix.Description, "two");
  EXPECT_EQ(fix.Next, 0);
  ASSERT_NE(fix.First_Edit, 0);
  Erroutc::Edit_Id second = Erroutc::Edit[fix.First_Edit].Next;
  ASSERT_NE(second, 0);
  EXPECT_EQ(Erroutc::Edit[fix.First_Edit].Replacement, "2 + ");
  EXPECT_EQ(Erroutc::Edit[second].Next, 0);
  EXPECT_EQ(Erroutc::Edit[second].Span.Last, l);
}

} // namespace
