// The node-change trace and the node utilities.
#include "ada/frontend/tree/einfo_entities.h"
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/frontend/tree/sinfo_utils.h"
#include "ada/frontend/tree/tree_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Sinfo::Nodes;
using Types::Node_Id;

// The expected texts rely on the first two nodes made in a test having the ids 0 and 1.
class Trace : public Tree_Test {};

TEST_F(Trace, ReportNodeChange) {
  Node_Id a = Atree::Make_Node_Of_Kind(N_Null_Statement);
  Node_Id e = Atree::Make_Node_Of_Kind(N_Defining_Identifier);
  // Sloc reads slot 3, so these raw stores choose the location text in the expected lines.
  Atree::Raw_Set_Slot(a, 3, static_cast<uint32_t>(Types::No_Location));
  Atree::Raw_Set_Slot(e, 3, static_cast<uint32_t>(Types::Standard_Location));
  auto report = [](Node_Id n) {
    return Frontend_Test::Capture([&] { Sinfo::Utils::Report_Node_Change(n); }).Out;
  };
  EXPECT_EQ(report(a), "");
  Debug::Debug_Flag_N = true;
  EXPECT_EQ(report(a), "Node node Id = 0  <no location>  N_NULL_STATEMENT\n");
  EXPECT_EQ(report(e), "Node entity Id = 1  <standard location>  N_DEFINING_IDENTIFIER\n");
  Sinfo::Utils::Watched_Node = e;
  // With E watched, the flag makes no difference to its report: the node line comes once, not
  // twice, followed by the watched line. The report of A still depends on the flag alone.
  for (bool flag : {true, false}) {
    Debug::Debug_Flag_N = flag;
    EXPECT_EQ(report(e), "Node entity Id = 1  <standard location>  N_DEFINING_IDENTIFIER\n"
                         "Watched node 1\n")
        << flag;
    EXPECT_EQ(report(a), flag ? "Node node Id = 0  <no location>  N_NULL_STATEMENT\n" : "");
  }
}

TEST_F(Trace, KindChangesAreReported) {
  Node_Id a = Atree::Make_Node_Of_Kind(N_Null_Statement);
  Node_Id e = Atree::Make_Node_Of_Kind(N_Defining_Identifier);
  Atree::Raw_Set_Slot(a, 3, static_cast<uint32_t>(Types::No_Location));
  Atree::Raw_Set_Slot(e, 3, static_cast<uint32_t>(-4));
  Debug::Debug_Flag_N = true;
  // The line shows the new kind, so the report is made after the change.
  EXPECT_EQ(Frontend_Test::Capture([&] { Atree::Change_Node_Kind(a, N_Goto_Statement); }).Out,
            "Node node Id = 0  <no location>  N_GOTO_STATEMENT\n");
  // Here the entity kind changes, but the line still names N_DEFINING_IDENTIFIER, because the
  // trace writes the node kind.
  EXPECT_EQ(Frontend_Test::Capture([&] {
              Atree::Change_Entity_Kind(e, Einfo::Entities::E_Constant);
            }).Out,
            "Node entity Id = 1  <standard location>  N_DEFINING_IDENTIFIER\n");
}

const std::string Assertion = "ADA.ASSERTIONS.ASSERTION_ERROR: ";

class Utilities : public Tree_Created_Test {
protected:
  void SetUp() override {
    Tree_Created_Test::SetUp();
    // The map is a global that outlives a test. Setting the count to 0 is enough to empty it, as
    // entries at or beyond the count are not read.
    Sinfo::Utils::Pragma_Map_Count = 0;
  }
  static Node_Id Make(Node_Kind k) { return Atree::Create_Node(k, 1); }
  // A compilation unit whose unit is a new node of kind K.
  static Node_Id Unit_Of_Kind(Node_Kind k) {
    Node_Id cu = Make(N_Compilation_Unit);
    Set_Unit(cu, Make(k));
    return cu;
  }
  static Node_Id Pragma_Named(Types::Name_Id name) {
    Node_Id p = Make(N_Pragma);
    Node_Id id = Make(N_Identifier);
    Set_Chars(id, name);
    Set_Pragma_Identifier(p, id);
    return p;
  }
};

// The tree is seq, its statement list, then s1 and s2 in that list, with name below s1. The parent
// links that the walks follow come from the setters and the list.
TEST_F(Utilities, KindOfParentAndNearestCommonAncestor) {
  using Sinfo::Utils::Nearest_Common_Ancestor;
  Node_Id seq = Make(N_Handled_Sequence_Of_Statements);
  Node_Id s1 = Make(N_Procedure_Call_Statement);
  Node_Id s2 = Make(N_Null_Statement);
  List_Id stmts = Nlists::Make_List(s1, s2);
  Set_Statements(seq, stmts);
  Node_Id name = Make(N_Identifier);
  Set_Name(s1, name);

  EXPECT_EQ(Sinfo::Utils::Kind_Of_Parent(Types::Empty), N_Empty);
  // S1 sits in a list, yet the answer is the kind of the list's owner; the ancestor search below
  // returns the list itself.
  EXPECT_EQ(Sinfo::Utils::Kind_Of_Parent(s1), N_Handled_Sequence_Of_Statements);
  EXPECT_EQ(Sinfo::Utils::Kind_Of_Parent(name), N_Procedure_Call_Statement);
  EXPECT_EQ(Sinfo::Utils::Kind_Of_Parent(seq), N_Empty);

  // One chain is used up here: the other node is itself an ancestor, and the order of the
  // arguments does not matter.
  EXPECT_EQ(Nearest_Common_Ancestor(name, seq), seq);
  EXPECT_EQ(Nearest_Common_Ancestor(seq, name), seq);
  EXPECT_EQ(Nearest_Common_Ancestor(name, name), name);
  EXPECT_EQ(Nearest_Common_Ancestor(s1, s2), stmts);
  EXPECT_EQ(Nearest_Common_Ancestor(name, s2), stmts);
  // The new node is its own root, so the very first pair differs and the result stays Empty.
  EXPECT_EQ(Nearest_Common_Ancestor(name, Make(N_Null_Statement)), Types::Empty);
}

TEST_F(Utilities, PragmaNameMap) {
  const Types::Name_Id a = Types::First_Name_Id + 1, b = a + 1, c = a + 2;
  Node_Id p = Pragma_Named(a);
  EXPECT_EQ(Sinfo::Utils::Mapped_Pragma_Name(p), a);
  Sinfo::Utils::Add_Pragma_Mapping(a, b);
  // A second mapping of the same name takes up an entry but is never found, since the first one
  // wins.
  Sinfo::Utils::Add_Pragma_Mapping(a, c);
  EXPECT_EQ(Sinfo::Utils::Mapped_Pragma_Name(p), b);
  // C occurs so far only as a meant name, so as a written name it comes back unchanged.
  EXPECT_EQ(Sinfo::Utils::Mapped_Pragma_Name(Pragma_Named(c)), c);
  // Two entries exist, and i from 2 to 99 adds 98 more, which fills the map to exactly 100. The
  // name c + 99 is then in the last entry.
  for (int i = 2; i < 100; ++i)
    Sinfo::Utils::Add_Pragma_Mapping(c + i, a);
  EXPECT_EQ(Sinfo::Utils::Mapped_Pragma_Name(Pragma_Named(c + 99)), a);
  EXPECT_EQ(Raised([&] { Sinfo::Utils::Add_Pragma_Mapping(c, a); }),
            "SINFO.UTILS.TOO_MANY_PRAGMA_MAPPINGS: sinfo-utils.adb:563");
  EXPECT_EQ(Sinfo::Utils::Pragma_Map_Count, 100);
  // Had the refused mapping been stored, c would now give a.
  EXPECT_EQ(Sinfo::Utils::Mapped_Pragma_Name(Pragma_Named(c)), c);
}

TEST_F(Utilities, ExitKeywordAndCopyParent) {
  EXPECT_EQ(Sinfo::Utils::Exit_Statement_Keyword(Make(N_Exit_Statement)), "exit");
  EXPECT_EQ(Sinfo::Utils::Exit_Statement_Keyword(Make(N_Continue_Statement)), "continue");
  EXPECT_EQ(Raised([&] { Sinfo::Utils::Exit_Statement_Keyword(Make(N_Null_Statement)); }),
            Assertion + "sinfo-utils.adb:362");

  Node_Id call = Make(N_Procedure_Call_Statement);
  Node_Id from = Make(N_Identifier);
  Set_Name(call, from);
  Node_Id to = Make(N_Identifier);
  // Without a FROM the call passes only while TO has no parent; the same call fails below, once TO
  // has taken over the parent of FROM.
  Sinfo::Utils::Copy_Parent(to, Types::Empty);
  Sinfo::Utils::Copy_Parent(to, from);
  EXPECT_EQ(Atree::Parent_Of(to), call);
  EXPECT_EQ(Raised([&] { Sinfo::Utils::Copy_Parent(to, Types::Empty); }),
            Assertion + "sinfo-utils.adb:293");
}

TEST_F(Utilities, LibraryUnitLinks) {
  using namespace Sinfo::Utils;
  Node_Id spec = Unit_Of_Kind(N_Package_Declaration);
  Node_Id body = Unit_Of_Kind(N_Package_Body);
  // This unit and plain_body differ only in the Acts_As_Spec flag, which decides whether a body
  // may be linked to itself as its spec.
  Node_Id own_spec = Unit_Of_Kind(N_Subprogram_Body);
  Set_Acts_As_Spec(own_spec, true);
  Node_Id plain_body = Unit_Of_Kind(N_Subprogram_Body);
  Node_Id subunit = Unit_Of_Kind(N_Subunit);
  Node_Id null_unit = Unit_Of_Kind(N_Null_Statement);
  Node_Id with = Make(N_With_Clause);
  Node_Id stub = Make(N_Package_Body_Stub);
  // Stores the link with the plain field setter, past the checks of the utilities, so that the
  // getters can be shown links that the checked setters refuse.
  auto linked = [](Node_Id from, Node_Id to) {
    Set_Library_Unit(from, to);
    return from;
  };

  // The calls run in the order of the table and share their nodes, so a link set by one case is
  // still there for the next. New cases must not disturb the links that are tested after the loop.
  struct Case {
    const char* What;
    std::function<Node_Id()> Call;
    Node_Id Result; // when nothing is raised
    std::string Raised;
  } cases[] = {
      {"spec of a body", [&] { return Spec_Unit_Of_Body(linked(body, spec)); }, spec, ""},
      {"spec of a spec", [&] { return Spec_Unit_Of_Body(spec); }, 0, "sinfo-utils.adb:38"},
      {"spec that is a body", [&] { return Spec_Unit_Of_Body(linked(body, plain_body)); }, 0,
       "sinfo-utils.adb:44"},
      {"body acting as its own spec", [&] { return Spec_Unit_Of_Body(linked(own_spec, own_spec)); },
       own_spec, ""},
      {"own spec without Acts_As_Spec",
       [&] {
         Set_Spec_Unit_Of_Body(plain_body, plain_body);
         return plain_body;
       },
       0, "sinfo-utils.adb:56"},
      {"own spec set on another body",
       [&] {
         // The flag is set on own_spec, but it is not the unit being linked, so the first
         // comparison already fails.
         Set_Spec_Unit_Of_Body(plain_body, own_spec);
         return plain_body;
       },
       0, "sinfo-utils.adb:56"},
      {"body of a spec",
       [&] {
         Set_Body_Unit_Of_Spec(spec, body);
         return Body_Unit_Of_Spec(spec);
       },
       body, ""},
      {"a spec as body",
       [&] {
         // Spec passes the check of the first argument and fails that of the second, hence 84 and
         // not 82.
         Set_Body_Unit_Of_Spec(spec, spec);
         return spec;
       },
       0, "sinfo-utils.adb:84"},
      {"parent of a subunit",
       [&] {
         Set_Parent_Unit_Of_Subunit(subunit, body);
         return Parent_Unit_Of_Subunit(subunit);
       },
       body, ""},
      {"a spec as parent of a subunit",
       [&] {
         Set_Parent_Unit_Of_Subunit(subunit, spec);
         return subunit;
       },
       0, "sinfo-utils.adb:114"},
      {"unit rewritten as a null statement",
       [&] { return Unit_Of_With_Clause(linked(with, null_unit)); }, null_unit, ""},
      {"a subunit as withed unit",
       [&] {
         Set_Unit_Of_With_Clause(with, subunit);
         return with;
       },
       0, "sinfo-utils.adb:167"},
      {"stub linked to a body", [&] { return Subunit_Of_Stub(linked(stub, body)); }, 0,
       "sinfo-utils.adb:138"},
      {"link of a non-unit", [&] { return Compilation_Unit_Link(with); }, 0, "sinfo-utils.adb:122"},
  };
  for (const Case& c : cases) {
    Node_Id result = 0;
    std::string raised = Raised([&] { result = c.Call(); });
    if (c.Raised.empty()) {
      EXPECT_EQ(raised, "") << c.What;
      EXPECT_EQ(result, c.Result) << c.What;
    } else {
      EXPECT_EQ(raised, Assertion + c.Raised) << c.What;
    }
  }
  // The refused setters stored nothing.
  EXPECT_EQ(Library_Unit(plain_body), Types::Empty);
  // The link from the earlier successful case has survived the refused attempt to make spec the
  // parent.
  EXPECT_EQ(Library_Unit(subunit), body);
}

} // namespace
