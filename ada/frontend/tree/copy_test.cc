// Node creation, copying and rewriting, and the list copies.
#include "ada/frontend/erroutc.h"
#include "ada/frontend/tree/atree.h"
#include "ada/frontend/tree/einfo_entities.h"
#include "ada/frontend/tree/nlists.h"
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/frontend/tree/tree_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

using namespace Sinfo::Nodes;
using Nlists::List_Id;
using Types::Node_Id;

// Start of the text that Raised returns for a failed assertion. The tests append the file and
// line, so an expected string pins down which check fired and not just that one did. Raised gives
// an empty string when the call goes through.
const std::string Assertion = "ADA.ASSERTIONS.ASSERTION_ERROR: ";

// Name ids: separate copies tell names from nodes by their range.
constexpr Types::Name_Id Nm(int i) {
  // Nm(7) is First_Name_Id + 7. The tests store these ids and compare them, so no text has to be
  // entered for them.
  return Types::First_Name_Id + i;
}

// Log of hook calls as (target, source) pairs, in call order. It outlives a single test, so a test
// that reads it clears it before installing its hooks.
std::vector<std::pair<Node_Id, Node_Id>> Reports;
void Record(Node_Id target, Node_Id source) {
  Reports.emplace_back(target, source);
}

// Built on Tree_Test because these tests create Empty and Error themselves; that call may run only
// once per tree, as a second one raises.
class Creation : public Tree_Test {};

TEST_F(Creation, EmptyAndErrorNodeFirst) {
  Atree::Create_Empty_And_Error_Node();
  EXPECT_EQ(Nkind(Atree::Empty), N_Empty);
  EXPECT_EQ(Chars(Atree::Empty), Types::No_Name);
  EXPECT_EQ(Sloc(Atree::Empty), Types::No_Location);
  EXPECT_EQ(Nkind(Atree::Error_Node), N_Error);
  EXPECT_EQ(Chars(Atree::Error_Node), Types::Error_Name);
  EXPECT_TRUE(Error_Posted(Atree::Error_Node));
  // A second pair is not Empty.
  EXPECT_EQ(Raised([] { Atree::Create_Empty_And_Error_Node(); }), Assertion + "atree.adb:1726");
}

TEST_F(Creation, NodesAndEntities) {
  Atree::Create_Empty_And_Error_Node();
  // Cleared before the hook goes in, because the check below compares the whole log. Empty and
  // Error were created before the hook existed, so they do not appear in it.
  Reports.clear();
  Atree::Install_Reporting_Hook(Record);
  // The default is read when a node is created, so it has to be set before Create_Node for n to
  // carry Comes_From_Source.
  Atree::Set_Source_Flag_Default(true);
  Node_Id n = Atree::Create_Node(N_Identifier, 42);
  Node_Id e = Atree::Create_Entity(N_Defining_Identifier, 43);
  EXPECT_EQ(Nkind(n), N_Identifier);
  EXPECT_EQ(Sloc(n), 42);
  EXPECT_TRUE(Comes_From_Source(n));
  // A node that was never rewritten is its own original; Is_Rewritten and the rewriting tests
  // build on this.
  EXPECT_EQ(Atree::Original_Node(n), n);
  EXPECT_EQ(Einfo::Entities::Ekind(e), Einfo::Entities::E_Void);
  EXPECT_EQ(Sloc(e), 43);
  // Creation reports the new node as target with 0 as source, once per node and in creation order.
  // A copy or replacement reports a real source instead.
  EXPECT_EQ(Reports, (std::vector<std::pair<Node_Id, Node_Id>>{{n, 0}, {e, 0}}));

  // The rows run in order and share the global state of the tree, so a row may depend on what an
  // earlier one left behind. The second-hook row, for example, raises only because Record is
  // already installed above.
  struct Case {
    const char* What;
    std::function<void()> Call;
    std::string Raised;
  } cases[] = {
      {"node of a defining kind", [] { Atree::Create_Node(N_Defining_Identifier, 1); },
       Assertion + "atree.adb:1922"},
      {"entity of another kind", [] { Atree::Create_Entity(N_Identifier, 1); },
       Assertion + "atree.adb:1891"},
      {"second reporting hook", [] { Atree::Install_Reporting_Hook(Record); },
       Assertion + "atree.adb:2396"},
      {"original nodes locked",
       [] {
         // The lock is taken inside the row and stays on after the raise, so it also covers the
         // row that follows and has to be released after the loop.
         Atree::Lock_Original_Nodes();
         Atree::Create_Node(N_Identifier, 1);
       },
       Assertion + "table.adb:75 instantiated at atree.adb:85"},
      {"no error posted", [] { Atree::Require_Error_Posted(); }, "PROGRAM_ERROR: atree.adb:1191"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Raised(c.Call), c.Raised) << c.What;
  // Releases the lock that the "original nodes locked" row left on. Without this, later node
  // creation in this test would raise in the table.
  Atree::Unlock_Original_Nodes();

  // Each kind of hook can be installed once: the first call passes and an identical second one
  // raises, even with the same function.
  Atree::Install_Rewriting_Hook(Record);
  EXPECT_EQ(Raised([] { Atree::Install_Rewriting_Hook(Record); }), Assertion + "atree.adb:2406");
  Atree::Install_Ignored_Ghost_Hook([](Node_Id) {});
  EXPECT_EQ(Raised([] { Atree::Install_Ignored_Ghost_Hook([](Node_Id) {}); }),
            Assertion + "atree.adb:2309");
  // The same call raised PROGRAM_ERROR in the table above. One recorded configuration violation is
  // enough to make it pass, although no error was posted.
  Errout::Run_Time_Configuration_Violations = 1;
  EXPECT_EQ(Raised([] { Atree::Require_Error_Posted(); }), "");
}

TEST_F(Creation, IgnoredGhostModeMarksEveryNode) {
  Atree::Create_Empty_And_Error_Node();
  // Static so that the hook below can use it without a capture, and so that it outlives the test
  // body. It is cleared in case the test runs more than once in a process.
  static std::vector<Node_Id> marked;
  marked.clear();
  Atree::Install_Ignored_Ghost_Hook([](Node_Id n) { marked.push_back(n); });
  // The mode matters at the moment of creation. It is switched back to None right after the two
  // nodes are made, so the marks checked below were left by creation, and the later copy runs
  // without a ghost mode.
  Opt::Ghost_Setting = Opt::Ignore;
  Node_Id n = Atree::Create_Node(N_Null_Statement, 5);
  Node_Id e = Atree::Create_Entity(N_Defining_Identifier, 5);
  Opt::Ghost_Setting = Opt::None;
  EXPECT_TRUE(Is_Ignored_Ghost_Node(n));
  EXPECT_TRUE(Atree::Get_Field_By_Id(e, F_Is_Ignored_Ghost_Entity));
  EXPECT_TRUE(Atree::Get_Field_By_Id(e, F_Is_Implicit_Ghost));
  // The hook runs once for each marked node, plain nodes and entities alike, in creation order.
  EXPECT_EQ(marked, (std::vector<Node_Id>{n, e}));
  // A copy starts unmarked as an entity when no ghost mode is on.
  Node_Id copy = Atree::Duplicate_Node(e);
  EXPECT_FALSE(Atree::Get_Field_By_Id(copy, F_Is_Ignored_Ghost_Entity));
}

// Built on Tree_Created_Test, so Empty and Error already exist and no test here creates them. The
// helpers make nodes with no parent and no list, which lets each test set up exactly the links it
// checks.
class Copying : public Tree_Created_Test {
protected:
  // The default location 10 is relied on: ReinitializeAndSwap expects to find it again after the
  // node has changed kind.
  static Node_Id Make(Node_Kind k, Types::Source_Ptr sloc = 10) {
    return Atree::Create_Node(k, sloc);
  }
  static Node_Id Ident(Types::Name_Id name) {
    Node_Id n = Make(N_Identifier);
    Set_Chars(n, name);
    return n;
  }
  // Next moves n forward in place and leaves it Empty after the last member, which ends the loop.
  // The ids come back in list order, so two lists can be compared as vectors.
  static std::vector<Node_Id> Members(List_Id l) {
    std::vector<Node_Id> v;
    for (Node_Id n = Nlists::First_Of_List(l); n != Types::Empty; Nlists::Next(n))
      v.push_back(n);
    return v;
  }
};

// No_List stands for no list at all and is returned as it is, while an empty list is a real one
// and gets a new, empty copy.
TEST_F(Copying, ListCopies) {
  EXPECT_EQ(Nlists::Copy_List(Nlists::No_List), Nlists::No_List);
  EXPECT_EQ(Nlists::Copy_List_Source_Nodes(Nlists::No_List), Nlists::No_List);
  List_Id empty = Nlists::Make_List();
  List_Id empty_copy = Nlists::Copy_List(empty);
  EXPECT_NE(empty_copy, empty);
  EXPECT_TRUE(Nlists::List_Is_Empty(empty_copy));

  Node_Id owner = Make(N_Block_Statement);
  std::vector<Node_Id> src = {Ident(Nm(101)), Ident(Nm(102)), Ident(Nm(103))};
  // Only the middle node is marked, so that the source-only copy further down must both skip nodes
  // and keep one.
  Set_Comes_From_Source(src[1], true);
  List_Id l = Nlists::Make_List(src[0], src[1], src[2]);
  // Members take their parent from the list: after this, Parent_Of(src[0]) is owner. The copied
  // list gets no parent, so its members report Empty until somebody attaches it.
  Nlists::Set_List_Parent(l, owner);
  List_Id copy = Nlists::Copy_List(l);
  std::vector<Node_Id> copies = Members(copy);
  ASSERT_EQ(copies.size(), 3u);
  EXPECT_EQ(Nlists::Parent_Of_List(copy), Types::Empty);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NE(copies[i], src[i]);
    EXPECT_EQ(Chars(copies[i]), Chars(src[i]));
    EXPECT_EQ(Atree::Parent_Of(copies[i]), Types::Empty);
  }
  // Copying must not relink the source: the same nodes are still in the same order under the same
  // owner.
  EXPECT_EQ(Members(l), src);
  EXPECT_EQ(Atree::Parent_Of(src[0]), owner);

  // Of the names 101, 102 and 103 only the second comes from source, so the result has one member,
  // a copy with name 102.
  std::vector<Node_Id> from_source = Members(Nlists::Copy_List_Source_Nodes(l));
  ASSERT_EQ(from_source.size(), 1u);
  EXPECT_EQ(Chars(from_source[0]), Nm(102));
}

TEST_F(Copying, DuplicateNode) {
  // Error and Empty are never duplicated; the same ids come back, so comparing with them stays
  // valid after a copy.
  EXPECT_EQ(Atree::Duplicate_Node(Atree::Error_Node), Atree::Error_Node);
  EXPECT_EQ(Atree::Duplicate_Node(Types::Empty), Types::Empty);
  EXPECT_EQ(Atree::Move_To_New_Node(Types::Empty), Types::Empty);

  Node_Id n = Ident(Nm(7));
  Atree::Set_Paren_Count_Of(n, 5);
  // Both flags are set on the source so that the false values on the copy show a reset and not
  // just a default.
  Set_Is_Overloaded(n, true);
  Set_Check_Actuals(n, true);
  // The source sits in a list that has a parent, so a copy that carried over the links would show
  // up as In_List or with a parent.
  List_Id l = Nlists::Make_List(n);
  Nlists::Set_List_Parent(l, Make(N_Block_Statement));
  Node_Id d = Atree::Duplicate_Node(n);
  EXPECT_EQ(Nkind(d), N_Identifier);
  EXPECT_EQ(Chars(d), Nm(7));
  EXPECT_FALSE(In_List(d));
  EXPECT_EQ(Atree::Parent_Of(d), Types::Empty);
  // The copy starts a history of its own and does not name n as its original.
  EXPECT_EQ(Atree::Original_Node(d), d);
  EXPECT_EQ(Atree::Paren_Count_Of(d), 5);
  EXPECT_FALSE(Is_Overloaded(d));
  EXPECT_FALSE(Check_Actuals(d));
  // The reset of list membership applies to the copy alone; the source keeps its place and its
  // parentheses.
  EXPECT_TRUE(In_List(n));
  EXPECT_EQ(Atree::Paren_Count_Of(n), 5);
}

TEST_F(Copying, MoveToNewNodeTakesChildrenAndParent) {
  Node_Id add = Make(N_Op_Add);
  Node_Id left = Ident(Nm(1));
  // Attaching left also makes add its parent. That upward link is what the move has to redirect.
  Set_Left_Opnd(add, left);
  Node_Id call = Make(N_Procedure_Call_Statement);
  Set_Name(call, add);
  // After the move both add and moved name left as their operand, but left has one parent link and
  // it now points to moved. The caller is expected to reuse or overwrite add.
  Node_Id moved = Atree::Move_To_New_Node(add);
  EXPECT_EQ(Atree::Parent_Of(left), moved);
  EXPECT_EQ(Atree::Parent_Of(moved), call);
  EXPECT_EQ(Left_Opnd(add), left); // the source keeps its contents
}

TEST_F(Copying, RewritingKeepsTheFirstOriginal) {
  Node_Id call = Make(N_Procedure_Call_Statement);
  Node_Id target = Ident(Nm(1));
  Set_Name(call, target);
  Set_Comes_From_Source(target, true);
  Reports.clear();
  Atree::Install_Reporting_Hook(Record);
  // Both hooks write to the same log. Negating the ids here tells them apart: a rewrite of target
  // by first is logged as (-target, -first), a plain report as positive ids.
  Atree::Install_Rewriting_Hook([](Node_Id t, Node_Id s) { Reports.emplace_back(-t, -s); });

  Node_Id first = Make(N_Op_Add);
  Node_Id operand = Ident(Nm(2));
  Set_Left_Opnd(first, operand);
  // The replacement happens in place: target keeps its id and its parent, so call needs no update,
  // while the old contents move to a new node that becomes the original. Children of first are
  // given target as parent.
  Atree::Replace_Keep_Original(target, first);
  Node_Id original = Atree::Original_Node(target);
  EXPECT_NE(original, target);
  EXPECT_EQ(Nkind(original), N_Identifier);
  EXPECT_EQ(Chars(original), Nm(1));
  // The saved node is its own original, so a lookup ends after one step.
  EXPECT_EQ(Atree::Original_Node(original), original);
  EXPECT_EQ(Nkind(target), N_Op_Add);
  EXPECT_EQ(Atree::Parent_Of(target), call);
  EXPECT_EQ(Atree::Parent_Of(operand), target);
  EXPECT_TRUE(Atree::Is_Rewritten(target));
  // A negated pair at the end of the log means that the rewriting hook was called, and after any
  // report made for the same replacement.
  EXPECT_EQ(Reports.back(), std::make_pair(-target, -first));

  // The second rewrite saves nothing: the original is still the identifier from before the first
  // one, and the N_Op_Add in between is not kept as an original.
  Atree::Replace_Keep_Original(target, Make(N_Integer_Literal));
  EXPECT_EQ(Nkind(target), N_Integer_Literal);
  EXPECT_EQ(Atree::Original_Node(target), original);

  Node_Id last = Ident(Nm(3));
  // Set on target just before the replacement so that the check below shows the flag surviving it.
  Set_Comes_From_Source(target, true);
  // This variant drops the history: target becomes its own original again, and the source node is
  // given up, so last must not be used as a node afterwards.
  Atree::Replace_Discard_Source(target, last);
  EXPECT_EQ(Atree::Original_Node(target), target);
  EXPECT_EQ(Chars(target), Nm(3));
  EXPECT_TRUE(Comes_From_Source(target));
  EXPECT_EQ(Atree::Parent_Of(target), call);
  EXPECT_EQ(Atree::Kind_Byte(last), 0); // discarded
  // A discarded node has kind byte 0, and asking for its size raises instead of returning a
  // number.
  EXPECT_EQ(Raised([&] { Atree::Node_Slot_Count(last); }), Assertion + "atree.adb:2435");
  // Positive ids: this variant goes through the reporting hook and not the rewriting one.
  EXPECT_EQ(Reports.back(), std::make_pair(target, last));

  // A source that is still a list member is refused, since its contents would then be reachable
  // both through the list and through target.
  Node_Id listed = Ident(Nm(4));
  Nlists::Make_List(listed);
  EXPECT_EQ(Raised([&] { Atree::Replace_Keep_Original(target, listed); }),
            Assertion + "atree.adb:2248");
  // Source and target must differ, because the source is discarded at the end.
  EXPECT_EQ(Raised([&] { Atree::Replace_Discard_Source(target, target); }),
            Assertion + "atree.adb:2177");
}

TEST_F(Copying, SeparateCopyOfAnExpandedName) {
  Node_Id entity = Atree::Create_Entity(N_Defining_Identifier, 77);
  Set_Chars(entity, Nm(500));
  Node_Id name = Make(N_Expanded_Name);
  Node_Id prefix = Ident(Nm(11));
  Node_Id selector = Ident(Nm(12));
  Set_Prefix(name, prefix);
  Set_Selector_Name(name, selector);
  // The entity is recorded on both the name and its selector, so the copy has to clear it at each
  // level and not only at the root.
  Set_Entity_Or_Associated_Node(name, entity);
  Set_Entity_Or_Associated_Node(selector, entity);
  Set_Etype(name, entity);
  Set_Analyzed(name, true);

  // The deep copy is a purely syntactic tree, ready to be analyzed anew. An expanded name is a
  // resolved form, so its copy goes back to N_Selected_Component and loses entity, type and the
  // Analyzed flag.
  Node_Id copy = Atree::Deep_Copy_Tree(name);
  EXPECT_EQ(Nkind(copy), N_Selected_Component);
  EXPECT_EQ(Entity_Or_Associated_Node(copy), Types::Empty);
  EXPECT_EQ(Etype(copy), Types::Empty);
  EXPECT_FALSE(Analyzed(copy));
  // The prefix is a new node with the old name, attached to the copy. Sharing it would give one
  // node two parents.
  Node_Id new_prefix = Prefix(copy);
  EXPECT_NE(new_prefix, prefix);
  EXPECT_EQ(Chars(new_prefix), Nm(11));
  EXPECT_EQ(Atree::Parent_Of(new_prefix), copy);
  EXPECT_EQ(Entity_Or_Associated_Node(Selector_Name(copy)), Types::Empty);
  // The source is untouched.
  EXPECT_EQ(Nkind(name), N_Expanded_Name);
  EXPECT_EQ(Prefix(name), prefix);
  EXPECT_EQ(Atree::Parent_Of(prefix), name);
}

TEST_F(Copying, SeparateCopyHoldsFreshEntities) {
  Node_Id decl = Make(N_Object_Declaration);
  // Location 77 differs from the default 10 of Make, so finding 77 on the new entity shows that it
  // was taken over from this one.
  Node_Id id = Atree::Create_Entity(N_Defining_Identifier, 77);
  Set_Chars(id, Nm(500));
  Set_Defining_Identifier(decl, id);
  Node_Id mark = Ident(Nm(9));
  Set_Object_Definition(decl, mark);
  List_Id stmts = Nlists::Make_List(Ident(Nm(20)), Ident(Nm(21)));
  Node_Id block = Make(N_Handled_Sequence_Of_Statements);
  Set_Statements(block, stmts);

  // The defining identifier is copied into a new entity and not shared, so the copied declaration
  // declares something of its own.
  Node_Id copy = Atree::Deep_Copy_Tree(decl);
  Node_Id new_id = Defining_Identifier(copy);
  EXPECT_NE(new_id, id);
  EXPECT_EQ(Nkind(new_id), N_Defining_Identifier);
  EXPECT_EQ(Sloc(new_id), 77);
  EXPECT_EQ(Chars(new_id), Nm(500));
  EXPECT_EQ(Atree::Parent_Of(new_id), copy);
  EXPECT_NE(Object_Definition(copy), mark);
  EXPECT_EQ(Atree::Parent_Of(Object_Definition(copy)), copy);

  Node_Id block_copy = Atree::Deep_Copy_Tree(block);
  List_Id stmts_copy = Statements(block_copy);
  EXPECT_NE(stmts_copy, stmts);
  // The copied list is attached to the copied node, and its members find that parent through the
  // list.
  EXPECT_EQ(Nlists::Parent_Of_List(stmts_copy), block_copy);
  std::vector<Node_Id> members = Members(stmts_copy);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(Chars(members[1]), Nm(21));
  EXPECT_EQ(Atree::Parent_Of(members[1]), block_copy);

  // Copied on its own, the list has nothing to belong to and comes back without a parent; the
  // caller has to attach it.
  List_Id list_copy = Atree::Deep_Copy_List(stmts);
  EXPECT_EQ(Nlists::Length_Of_List(list_copy), 2);
  EXPECT_EQ(Nlists::Parent_Of_List(list_copy), Types::Empty);
}

TEST_F(Copying, MultipleNameDeclarations) {
  // A, B : T; the shared subtype mark hangs below the last declaration of the chain.
  Node_Id a = Make(N_Object_Declaration);
  Node_Id b = Make(N_Object_Declaration);
  // The two flags form the chain: a says that more names follow, b says that names came before.
  // Together with the list that makes b the next node, they lead from a to b.
  Set_More_Ids(a, true);
  Set_Prev_Ids(b, true);
  Nlists::Make_List(a, b);
  Node_Id mark = Ident(Nm(9));
  Set_Object_Definition(b, mark);
  // The mark is attached to b only. It still counts as a child of a because the search follows the
  // chain to its last declaration.
  EXPECT_TRUE(Atree::Is_Syntactic_Child(a, mark));
  EXPECT_TRUE(Atree::Is_Syntactic_Child(b, mark));
  // A declaration without More_Ids has no chain to follow, so the mark is not found below it.
  EXPECT_FALSE(Atree::Is_Syntactic_Child(Make(N_Object_Declaration), mark));
  // Now a still announces a successor but b no longer points back. The walk asserts on such a
  // half-linked chain instead of returning an answer.
  Set_Prev_Ids(b, false);
  EXPECT_EQ(Raised([&] { Atree::Is_Syntactic_Child(a, mark); }), Assertion + "atree.adb:1704");
}

TEST_F(Copying, CopyingFromOrIntoEmpty) {
  Node_Id n = Ident(Nm(1));
  // The source comes first here and the target second, the reverse of the Replace calls. Copying a
  // node onto itself is refused.
  EXPECT_EQ(Raised([&] { Atree::Copy_Node_Contents(n, n); }), Assertion + "atree.adb:1279");
  EXPECT_EQ(Raised([&] { Atree::Copy_Node_Contents(n, Atree::Error_Node); }),
            Assertion + "atree.adb:1288");
  // Error may be a target only once a serious error has been counted, which is why the refusal is
  // tested first. The call then passes but leaves Error as it was.
  Erroutc::Serious_Error_Count = 1;
  Atree::Copy_Node_Contents(n, Atree::Error_Node);
  EXPECT_EQ(Nkind(Atree::Error_Node), N_Error);
  // A node with fewer slots is never overwritten past its end.
  EXPECT_EQ(Raised([&] { Atree::Copy_Node_Contents(Make(N_Block_Statement), n); }),
            Assertion + "atree.adb:1289");
}

TEST_F(Copying, MakeDefiningNode) {
  struct Case {
    Node_Kind From;
    Node_Kind To; // N_Unused_At_Start when refused
    std::string Raised;
  } cases[] = {
      {N_Identifier, N_Defining_Identifier, ""},
      {N_Operator_Symbol, N_Defining_Operator_Symbol, ""},
      {N_Character_Literal, N_Defining_Character_Literal, ""},
      {N_Selected_Component, N_Unused_At_Start, Assertion + "atree.adb:1560"},
  };
  for (const Case& c : cases) {
    Node_Id n = Make(c.From);
    // Set so that the check after the conversion can show it cleared.
    Set_Check_Actuals(n, true);
    EXPECT_EQ(Raised([&] { Atree::Make_Defining_Node(n); }), c.Raised) << Node_Kind_Image(c.From);
    if (c.Raised.empty()) {
      EXPECT_EQ(Nkind(n), c.To);
      // The node becomes an entity under the same id and needs the larger entity size, so links to
      // n stay valid while its slots grow.
      EXPECT_EQ(Atree::Node_Slot_Count(n), Atree::Entity_Slot_Count);
      EXPECT_FALSE(Check_Actuals(n));
    }
  }
  // A node that is already an entity and Empty are refused by separate checks that come before the
  // check of the kind, as their lower line numbers show.
  Node_Id e = Atree::Create_Entity(N_Defining_Identifier, 1);
  EXPECT_EQ(Raised([&] { Atree::Make_Defining_Node(e); }), Assertion + "atree.adb:1557");
  EXPECT_EQ(Raised([] { Atree::Make_Defining_Node(Types::Empty); }), Assertion + "atree.adb:1556");
}

TEST_F(Copying, ReinitializeAndSwap) {
  Node_Id call = Make(N_Procedure_Call_Statement);
  Node_Id n = Ident(Nm(5));
  Set_Name(call, n);
  Atree::Set_Paren_Count_Of(n, 1);
  // The node keeps its id, location and parent but starts over with the fields of the new kind.
  // The Empty Identifier checked below shows that nothing of the old contents shines through.
  Atree::Reinitialize_Node(n, N_Block_Statement);
  EXPECT_EQ(Nkind(n), N_Block_Statement);
  EXPECT_EQ(Sloc(n), 10);
  EXPECT_EQ(Atree::Parent_Of(n), call);
  EXPECT_EQ(Identifier(n), Types::Empty);
  // An entity kind is refused here; turning a node into an entity goes through Make_Defining_Node.
  EXPECT_EQ(Raised([&] { Atree::Reinitialize_Node(n, N_Defining_Identifier); }),
            Assertion + "atree.adb:1202");

  Node_Id d1 = Make(N_Object_Declaration);
  Node_Id d2 = Make(N_Object_Declaration);
  Node_Id e1 = Atree::Create_Entity(N_Defining_Identifier, 1);
  Node_Id e2 = Atree::Create_Entity(N_Defining_Identifier, 2);
  Set_Defining_Identifier(d1, e1);
  Set_Defining_Identifier(d2, e2);
  // The contents change places while the ids stay, so e1 now has location 2. The declarations are
  // corrected to match: d2 held e2, whose contents are now under e1, and therefore names e1.
  Atree::Swap_Entities(e1, e2);
  EXPECT_EQ(Sloc(e1), 2);
  EXPECT_EQ(Sloc(e2), 1);
  EXPECT_EQ(Defining_Identifier(d2), e1);
  EXPECT_EQ(Defining_Identifier(d1), e2);
  EXPECT_EQ(Atree::Parent_Of(e1), d2);
  // Both arguments have to be entities; a declaration node is refused.
  EXPECT_EQ(Raised([&] { Atree::Swap_Entities(e1, d1); }), Assertion + "atree.adb:1524");
}

} // namespace
