// Unit names: suffixes, parents and children, the external form, the language and toolset
// units, the order and the display form with the empty units table.
#include "ada/frontend/csets.h"
#include "ada/frontend/lib.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/test_support.h"
#include "ada/frontend/tree/tree_test_support.h"
#include "ada/frontend/uname.h"

#include <gtest/gtest.h>

namespace {

using namespace Uname;
using Types::Node_Id;

// Fixture for the tests that work on names alone. It sets up the tables but loads no unit, so the
// display form has no main source to take its casing from and falls back to mixed case.
class Uname_Test : public ::testing::Test {
protected:
  void SetUp() override {
    Types::Initialize();
    Namet::Start();
    Namet::Initialize();
    Csets::Initialize();
    Sinput::Initialize();
    Lib::Initialize();
  }
  // Enters S, so equal texts give equal ids and EXPECT_EQ can compare the ids.
  static Name_Id N(std::string_view s) { return Namet::Lookup_Or_Enter_Name_From_String(s); }
};

TEST_F(Uname_Test, ParentsChildrenAndSuffixes) {
  // The body suffix of the argument goes away with ".c"; the result gets its own "%s".
  EXPECT_EQ(Parent_Spec_Name(N("a.b.c%b")), N("a.b%s"));
  EXPECT_EQ(Parent_Spec_Name(N("a%s")), Types::No_Name);
  EXPECT_EQ(Parent_Body_Name(N("a.b.c%s")), N("a.b%b"));
  EXPECT_EQ(Reparent_Child_Name(N("a.b.c%s"), N("x.y%s")), N("x.y.c%s"));
  EXPECT_EQ(Spec_To_Body_Name(N("p%s")), N("p%b"));
  EXPECT_EQ(Body_To_Spec_Name(N("p%b")), N("p%s"));
  EXPECT_EQ(Name_To_Spec_Unit_Name(N("q")), N("q%s"));
  External_Name_To_Name_Buffer(N("a.b.c%b"));
  EXPECT_EQ(Namet::Name_Buffer.View(), "a__b__c");

  const std::string assertion = "ADA.ASSERTIONS.ASSERTION_ERROR: ";
  auto raised = [](auto f) { return Frontend_Test::Capture(f).Raised; };
  // "ab" is too short for a suffix; "abc" is long enough but has 'b' where the '%' should be.
  EXPECT_EQ(raised([] { Is_Body_Unit_Name(N("ab")); }), assertion + "uname:477");
  EXPECT_EQ(raised([] { Is_Spec_Unit_Name(N("abc")); }), assertion + "uname:583");
  // This name and the next do have a suffix, but the wrong one, so they pass the suffix test and
  // stop at the converting function's own assertion.
  EXPECT_EQ(raised([] { Spec_To_Body_Name(N("p%b")); }), assertion + "uname:60");
  EXPECT_EQ(raised([] { Body_To_Spec_Name(N("p%s")); }), assertion + "uname:172");
  EXPECT_EQ(raised([] { Parent_Body_Name(N("p%s")); }), assertion + "uname:131");
}

TEST_F(Uname_Test, Order) {
  // The pairs cover, in turn, spec before body, parent body before child spec, a first letter that
  // outweighs length, and parent spec before child spec.
  struct Case {
    const char *L, *R;
  } less[] = {{"p%s", "p%b"}, {"p%b", "p.q%s"}, {"ab%s", "b%s"}, {"p%s", "p.q%s"}};
  for (const Case& c : less) {
    EXPECT_TRUE(Unit_Name_Less(N(c.L), N(c.R))) << c.L << " " << c.R;
    // The swapped call catches an order that answers true both ways.
    EXPECT_FALSE(Unit_Name_Less(N(c.R), N(c.L))) << c.L << " " << c.R;
    EXPECT_TRUE(Unit_Name_Greater(N(c.R), N(c.L)));
  }
  EXPECT_FALSE(Unit_Name_Less(N("p%s"), N("p%s")));
  EXPECT_TRUE(Unit_Name_Less_Equal(N("p%s"), N("p%s")));
  EXPECT_FALSE(Unit_Name_Greater(N("p%s"), N("p%s")));
}

TEST_F(Uname_Test, LanguageAndToolsetUnits) {
  // Plain is the result without the renamings, With_Renamings the one with them. They differ for
  // "text_io" alone, which is a renaming and not a child of a root.
  struct Case {
    const char* S;
    bool Plain, With_Renamings;
  } cases[] = {
      {"text_io", false, true},     {"ada", true, true},    {"ada.text_io", true, true},
      {"interfaces.c", true, true}, {"adax", false, false}, {"systemx", false, false},
      {"system", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Is_Language_Unit_String(c.S, false), c.Plain) << c.S;
    EXPECT_EQ(Is_Language_Unit_String(c.S, true), c.With_Renamings) << c.S;
  }
  for (bool r : {false, true}) {
    EXPECT_TRUE(Is_System_Unit_Name(N("vole.abc%s"), r));
    EXPECT_TRUE(Is_System_Unit_Name(N("vole%b"), r));
    // Begins with the same letters as the root but has no '.' after them.
    EXPECT_FALSE(Is_System_Unit_Name(N("volex%s"), r));
  }
  EXPECT_TRUE(Is_Language_Unit_Name(N("ada.calendar%s"), false));
}

TEST_F(Uname_Test, DisplayWithTheEmptyUnitsTable) {
  EXPECT_EQ(Frontend_Test::Capture([] {
              Write_Unit_Name(N("p.q%b"));
              Output::Write_End_Of_Line();
            }).Out,
            "P.Q (body)\n");
  Namet::Bounded_String<100> b;
  // With SUFFIX false the "%s" is cut and nothing takes its place. Mixed case also raises the
  // letter after '_'.
  Unit_Name_To_Buffer(b, N("ada.text_io%s"), false);
  EXPECT_EQ(b.View(), "Ada.Text_Io");

  auto debug = [](Name_Id n) {
    return Frontend_Test::Capture([n] {
             Debug_Write_Unit_Name(n);
             Output::Write_End_Of_Line();
           })
        .Out;
  };
  // A real name goes through Write_Unit_Name, whereas the two special values below print their
  // marker without a suffix test.
  EXPECT_EQ(debug(N("p.q%s")), "P.Q (spec)\n");
  EXPECT_EQ(debug(Types::No_Name), "<No_Name>\n");
  EXPECT_EQ(debug(Types::Error_Name), "<Error_Name>\n");
}

// Unit names of the nodes that declare or name units.
class Node_Name_Test : public Tree_Created_Test {
protected:
  void SetUp() override {
    Tree_Created_Test::SetUp();
    Types::Initialize();
    Namet::Start();
    Namet::Initialize();
  }
  static Node_Id Node(Sinfo::Nodes::Node_Kind k) {
    return Atree::Create_Node(k, Types::No_Location);
  }
  static Node_Id Named(Sinfo::Nodes::Node_Kind k, std::string_view name) {
    // A defining identifier is created as an entity, since Unit_Name_Of_Node goes from it to its
    // declaration; the other kinds are plain nodes.
    Node_Id n = k == Sinfo::Nodes::N_Defining_Identifier
                    ? Atree::Create_Entity(k, Types::No_Location)
                    : Node(k);
    Sinfo::Nodes::Set_Chars(n, Namet::Lookup_Or_Enter_Name_From_String(name));
    return n;
  }
  // A specification of KIND for the unit called NAME.
  static Node_Id Spec(Sinfo::Nodes::Node_Kind kind, Node_Id name) {
    // Also used with N_Package_Body, which holds its name in the same field.
    Node_Id s = Node(kind);
    Sinfo::Nodes::Set_Defining_Unit_Name(s, name);
    return s;
  }
  static Node_Id With_Spec(Sinfo::Nodes::Node_Kind kind, Node_Id spec) {
    Node_Id d = Node(kind);
    Sinfo::Nodes::Set_Specification(d, spec);
    return d;
  }
  // Returns characters rather than an id, so a failed case shows the name that was built.
  static std::string Text(Node_Id n) { return Namet::Name_As_String(Unit_Name_Of_Node(n)); }
};

TEST_F(Node_Name_Test, UnitNamesOfNodes) {
  using namespace Sinfo::Nodes;
  // package body P is procedure S is separate; end P;
  Node_Id p = Named(N_Defining_Identifier, "p");
  Node_Id p_body = Spec(N_Package_Body, p);
  Node_Id cu = Node(N_Compilation_Unit);
  Set_Unit(cu, p_body);
  Node_Id stub = With_Spec(N_Subprogram_Body_Stub,
                           Spec(N_Procedure_Specification, Named(N_Defining_Identifier, "s")));
  // The stub's name is found by climbing through its parents to cu, whose unit gives "p". Without
  // this link the climb would not get there.
  Atree::Set_Parent_Link(stub, p_body);
  Node_Id task_stub = Node(N_Task_Body_Stub);
  Set_Defining_Identifier(task_stub, Named(N_Defining_Identifier, "t"));
  Atree::Set_Parent_Link(task_stub, p_body);

  // package P.Q is end; with P.Q; pragma Elaborate (X);
  Node_Id child = Node(N_Defining_Program_Unit_Name);
  Set_Name(child, Named(N_Identifier, "p"));
  Set_Defining_Identifier(child, Named(N_Defining_Identifier, "q"));
  Node_Id q_spec = Spec(N_Package_Specification, child);
  Node_Id q_declaration = With_Spec(N_Package_Declaration, q_spec);
  Node_Id expanded = Node(N_Expanded_Name);
  Set_Prefix(expanded, Named(N_Identifier, "p"));
  Set_Selector_Name(expanded, Named(N_Identifier, "q"));
  Node_Id with = Node(N_With_Clause);
  Set_Name(with, expanded);
  Node_Id argument = Node(N_Pragma_Argument_Association);
  Set_Expression(argument, Named(N_Identifier, "x"));
  Node_Id pragma = Node(N_Pragma);
  Set_Pragma_Argument_Associations(pragma, Nlists::Make_List(argument));

  // A defining identifier or an expanded name stands for the declaration of the entity.
  Node_Id r = Named(N_Defining_Identifier, "r");
  // The declaration is not kept in a variable, since r itself is the case: the function has to
  // find the declaration from the entity.
  With_Spec(N_Package_Declaration, Spec(N_Package_Specification, r));
  Node_Id a_r = Node(N_Expanded_Name);
  // The written prefix is "a", yet the expected name is "r%s": what counts is the declaration of
  // the entity, not the text of the expanded name.
  Set_Prefix(a_r, Named(N_Identifier, "a"));
  Set_Selector_Name(a_r, Named(N_Identifier, "r"));
  Set_Entity_Or_Associated_Node(a_r, r);

  // separate (P) procedure S is ...
  Node_Id subunit = Node(N_Subunit);
  Set_Name(subunit, Named(N_Identifier, "p"));
  Set_Proper_Body(subunit, With_Spec(N_Subprogram_Body, Spec(N_Function_Specification,
                                                             Named(N_Defining_Identifier, "s"))));

  // q_spec and q_declaration share a result, as a specification is replaced by its parent. The
  // bare identifier i is not looked up and falls under the body kinds.
  struct Case {
    Node_Id node;
    const char* name;
  } cases[] = {{stub, "p.s%b"},
               {task_stub, "p.t%b"},
               {p_body, "p%b"},
               {q_declaration, "p.q%s"},
               {q_spec, "p.q%s"},
               {with, "p.q%s"},
               {pragma, "x%s"},
               {subunit, "p.s%b"},
               {r, "r%s"},
               {a_r, "r%s"},
               {Named(N_Identifier, "i"), "i%b"}};
  for (const Case& c : cases)
    EXPECT_EQ(Text(c.node), c.name) << c.name;

  // cu gets as far as the suffix, since its unit supplies the name "p"; the null statement already
  // fails while the name is built.
  EXPECT_EQ(Raised([&] { Unit_Name_Of_Node(cu); }), "PROGRAM_ERROR: uname:406 explicit raise");
  EXPECT_EQ(Raised([&] { Unit_Name_Of_Node(Node(N_Null_Statement)); }),
            "PROGRAM_ERROR: uname:329 explicit raise");
}

} // namespace
