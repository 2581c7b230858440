// The aspect tables and the operations on aspect specifications: the counts of the property
// tables, the name map and equivalences, finding an aspect through base, root and full views,
// presence through attribute definition clauses, and moving specifications between
// declarations.
#include "ada/frontend/aspects.h"

#include "ada/frontend/tree/einfo_test_support.h"
#include "ada/frontend/tree/nlists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace Aspects;
using namespace Einfo::Entities;
using namespace Sinfo::Nodes;
using Types::Empty;

// Each table has one slot per Aspect_Kind, No_Aspect included, so that slot is counted too. This
// is why some expected counts below are written with a separate + 1.
template <typename T> int Count(const Aspect_Table<T>& t, T v) {
  return static_cast<int>(std::count(t.begin(), t.end(), v));
}

// The counts of each enumerated table must add up to 163 rows: 56 + 22 + 85 for the delays, 21 + 1
// + 67 + 74 for the argument kinds. A new row in aspects.def therefore changes one count in each
// group, and possibly some of the flag counts.
TEST(Aspect_Tables, Counts) {
  EXPECT_EQ(Count(Delay_Kind_Of, Never_Delay), 56);
  EXPECT_EQ(Count(Delay_Kind_Of, Rep_Aspect), 22);
  EXPECT_EQ(Count(Delay_Kind_Of, Always_Delay), 84 + 1);
  EXPECT_EQ(Delay_Kind_Of[No_Aspect], Always_Delay);
  EXPECT_EQ(Count(Argument_Kind_Of, Aspect_Expression::Name), 21);
  EXPECT_EQ(Count(Argument_Kind_Of, Aspect_Expression::Optional_Name), 1);
  EXPECT_EQ(Count(Argument_Kind_Of, Aspect_Expression::Expression), 67);
  EXPECT_EQ(Count(Argument_Kind_Of, Aspect_Expression::Optional_Expression), 73 + 1);
  EXPECT_EQ(Argument_Kind_Of[No_Aspect], Aspect_Expression::Optional_Expression);
  int non_trivial = 0;
  // An aspect that is its own canonical aspect adds nothing, so the sum counts only the aspects
  // that stand for another one, as "postcondition" and "post" share one canonical aspect.
  for (int a = 0; a < Aspect_Count; ++a)
    non_trivial += Canonical_Aspect_Of[a] != a;
  EXPECT_EQ(non_trivial, 9);

  // The rows hold references, so the tables are read in place and not copied.
  struct {
    const Aspect_Table<bool>& table;
    int count;
  } flags[] = {{Representation_Aspect_Flag, 43},
               {Vendor_Defined_Aspect, 79},
               {Class_Form_Allowed, 11},
               {Once_Only_Aspect, 163 - 3},
               {Allowed_On_Body_Or_Stub, 7},
               {Base_Aspect_Flag, 13},
               {Root_Type_Aspect, 6},
               {Partial_View_Aspect, 7},
               {Single_Declaration_Aspect, 3}};
  // The loop variable has to be a reference: the failure message finds the row number by
  // subtracting the array's start from its address, which a copy would not allow.
  for (const auto& f : flags)
    EXPECT_EQ(Count(f.table, true), f.count) << &f - flags;
  EXPECT_TRUE(Once_Only_Aspect[No_Aspect]);
  // One of the three aspects that may be repeated, which leave 163 - 3 = 160 true entries.
  EXPECT_FALSE(Once_Only_Aspect[Aspect_Test_Case]);
  EXPECT_EQ(std::count(Has_Aspect_Specifications_Flag.begin(), Has_Aspect_Specifications_Flag.end(),
                       true),
            45);
}

// The positions follow the order of the rows in aspects.def. A row inserted in the middle shifts
// each later position by one, so these numbers show an accidental reordering that the counts alone
// would miss.
TEST(Aspect_Tables, ImagesAndNames) {
  struct {
    Aspect_Kind a;
    int position;
    const char* image;
  } cases[] = {{No_Aspect, 0, "NO_ASPECT"},
               {Aspect_Abstract_State, 1, "ASPECT_ABSTRACT_STATE"},
               {Aspect_Contract_Cases, 10, "ASPECT_CONTRACT_CASES"},
               {Aspect_Vole_Annotate, 32, "ASPECT_VOLE_ANNOTATE"},
               {Aspect_Prism_Mode, 76, "ASPECT_PRISM_MODE"},
               {Aspect_All_Calls_Remote, 97, "ASPECT_ALL_CALLS_REMOTE"},
               {Aspect_Always_Terminates, 105, "ASPECT_ALWAYS_TERMINATES"},
               {Aspect_Yield, 162, "ASPECT_YIELD"}};
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<int>(c.a), c.position) << c.image;
    // The image is a string_view, so this compares the text and not two pointers.
    EXPECT_EQ(Aspect_Image(c.a), c.image);
  }
  EXPECT_EQ(Aspect_Names[No_Aspect], Types::No_Name);
  EXPECT_EQ(Aspect_Names[Aspect_Cpu], Snames::Name_Cpu);
  // The two blocks of optional expressions.
  for (int a = Aspect_All_Calls_Remote; a < Aspect_Count; ++a)
    EXPECT_EQ(Argument_Kind_Of[a], Aspect_Expression::Optional_Expression)
        << Aspect_Image(static_cast<Aspect_Kind>(a));
}

class Aspects_Test : public Named_Entity_Test {
protected:
  void SetUp() override {
    Named_Entity_Test::SetUp();
    Initialize();
  }
  // Equal spellings give the same Name_Id, which lets the tests look up by a freshly made name
  // what was stored under another call's result.
  static Name_Id Name(const char* s) { return Namet::Lookup_Or_Enter_Name_From_String(s); }
  static Node_Id Node(Node_Kind k) { return Atree::Create_Node(k, Types::No_Location); }
  // Builds a specification with an identifier and the 'Class mark but no expression, and leaves it
  // unanalysed. Tests that need an analysed one must set that themselves.
  static Node_Id Spec(const char* name, bool class_present = false) {
    Node_Id s = Node(N_Aspect_Specification);
    Node_Id id = Node(N_Identifier);
    Set_Chars(id, Name(name));
    Set_Identifier(s, id);
    Set_Class_Present(s, class_present);
    return s;
  }
  static List_Id List(std::initializer_list<Node_Id> specs) {
    List_Id l = Nlists::Make_List();
    for (Node_Id s : specs)
      Nlists::Append_Node(s, l);
    return l;
  }
  // A declaration of kind K defining E, with SPECS as its aspect specifications.
  static Node_Id Declare(Node_Id e, std::initializer_list<Node_Id> specs,
                         Node_Kind k = N_Full_Type_Declaration) {
    Node_Id d = Node(k);
    Set_Defining_Identifier(d, e);
    // An empty SPECS still gives the declaration a list, one without elements, and not No_List.
    Set_Aspect_Specifications(d, List(specs));
    return d;
  }
  // The identifier names of N's aspect specifications, in order.
  static std::vector<std::string> Names_Of(Node_Id n) {
    std::vector<std::string> names;
    // Next moves S itself on to its successor, and the walk ends at Empty after the last element.
    for (Node_Id s = Nlists::First_Of_List(Aspect_Specifications(n)); s != Empty; Nlists::Next(s))
      names.push_back(Namet::Name_As_String(Chars(Identifier(s))));
    return names;
  }
};

TEST_F(Aspects_Test, NameMapAndEquivalence) {
  Aspect_Kind post = Aspect_Of_Name(Name("post"));
  Aspect_Kind postcondition = Aspect_Of_Name(Name("postcondition"));
  EXPECT_EQ(post, Aspect_Post);
  EXPECT_EQ(postcondition, Aspect_Postcondition);
  // The two names keep separate kinds, as the checks above show; they meet only through their
  // canonical aspect.
  EXPECT_TRUE(Aspects_Equivalent(post, postcondition));
  EXPECT_TRUE(Aspects_Equivalent(Aspect_Of_Name(Name("shared")), Aspect_Of_Name(Name("atomic"))));
  EXPECT_FALSE(Aspects_Equivalent(Aspect_Of_Name(Name("pre")), post));
  EXPECT_EQ(Aspect_Of_Name(Name("no_such_aspect")), No_Aspect);
  EXPECT_FALSE(Names_An_Aspect(Name("no_such_aspect")));
  // No_Name has its own entry in the map, made by Initialize, so it can be looked up like an
  // ordinary name.
  EXPECT_EQ(Aspect_Of_Name(Types::No_Name), No_Aspect);
  // Every aspect is found under its name.
  for (int a = 1; a < Aspect_Count; ++a)
    EXPECT_EQ(Aspect_Of_Name(Aspect_Names[a]), a) << Aspect_Image(static_cast<Aspect_Kind>(a));
  EXPECT_EQ(Aspect_Of_Specification(Spec("yield")), Aspect_Yield);
  EXPECT_TRUE(Specification_Names_An_Aspect(Spec("inline_always")));
  EXPECT_EQ(Raised([&] { Aspect_Of_Specification(Node(N_Pragma)); }),
            Assertion + "aspects.adb:286");
  EXPECT_TRUE(Is_Pre_Post_Aspect(Aspect_Precondition));
  // Only the pre and post family counts here; the refined form is left out in spite of its similar
  // name.
  EXPECT_FALSE(Is_Pre_Post_Aspect(Aspect_Refined_Post));
  EXPECT_TRUE(Is_Nonoverridable_Aspect(Aspect_No_Task_Parts));
  EXPECT_FALSE(Is_Nonoverridable_Aspect(Aspect_Size));
}

TEST_F(Aspects_Test, LocateThroughBaseRootAndFullViews) {
  // A subtype finds "type_invariant" on its base type.
  Node_Id base = New_Type(E_Record_Type);
  Node_Id invariant = Spec("type_invariant");
  Declare(base, {invariant});
  Node_Id sub = New_Type(E_Record_Subtype, base);
  Declare(sub, {}, N_Subtype_Declaration);
  // The subtype's own declaration has an empty list, so the result can only come from the base
  // type.
  EXPECT_EQ(Locate_Aspect(sub, Aspect_Type_Invariant), invariant);
  // The search matches the 'Class form exactly: the specification was made without it, so asking
  // for it finds nothing, even on the base type.
  EXPECT_EQ(Locate_Aspect(sub, Aspect_Type_Invariant, true), Empty);

  // A class-wide type finds "default_iterator" on its root type.
  Node_Id root = New_Type(E_Record_Type);
  Node_Id iterator = Spec("default_iterator");
  Declare(root, {iterator});
  Node_Id cw = New_Type(E_Class_Wide_Type, root);
  EXPECT_EQ(Locate_Aspect(cw, Aspect_Default_Iterator), iterator);

  // A private type keeps "constant_indexing" to its partial view but looks for "size" on the
  // full view.
  Node_Id full = New_Type(E_Record_Type);
  Node_Id indexing = Spec("constant_indexing");
  Node_Id size = Spec("size");
  Declare(full, {indexing, size});
  Node_Id priv = New_Type(E_Private_Type);
  Declare(priv, {}, N_Private_Type_Declaration);
  Set_Full_View(priv, full);
  // The full view does hold this aspect, so Empty shows that the search stayed on the partial
  // view. The next check, on the same pair of types, crosses over to the full view.
  EXPECT_EQ(Locate_Aspect(priv, Aspect_Constant_Indexing), Empty);
  EXPECT_EQ(Locate_Aspect(priv, Aspect_Size), size);
  EXPECT_EQ(Aspect_Value_Of(priv, Aspect_Size), Empty); // no expression given

  // An entity without a declaration has none.
  EXPECT_EQ(Locate_Aspect(New_Type(E_Record_Type), Aspect_Size), Empty);
}

// The declaration's list stays empty throughout, so whatever is found comes from the chain of
// representation items: first, then last, and later pack behind them.
TEST_F(Aspects_Test, PresenceThroughRepresentationItems) {
  Node_Id t = New_Type(E_Record_Type);
  Declare(t, {});
  Node_Id first = Node(N_Attribute_Definition_Clause);
  Set_Chars(first, Name("size"));
  Node_Id last = Node(N_Attribute_Definition_Clause);
  Set_Chars(last, Name("size"));
  Set_First_Rep_Item(t, first);
  Set_Next_Rep_Item(first, last);
  // For presence an attribute definition clause is enough, although no aspect specification
  // exists. The 'Class form is not satisfied by such a clause.
  EXPECT_TRUE(Aspect_Present(t, Aspect_Size));
  EXPECT_FALSE(Aspect_Present(t, Aspect_Size, true));
  // Both clauses name "size"; the search runs on to the end of the chain and returns the later
  // one. Without the last argument the clauses are passed over, as the next check shows.
  EXPECT_EQ(Locate_Aspect(t, Aspect_Size, false, true), last);
  EXPECT_EQ(Locate_Aspect(t, Aspect_Size), Empty);
  // An aspect specification among the items is found at once.
  Node_Id pack = Spec("pack");
  Set_Next_Rep_Item(last, pack);
  EXPECT_EQ(Locate_Aspect(t, Aspect_Pack), pack);
}

TEST_F(Aspects_Test, UserAspectHookSeesUnanalysedSpecifications) {
  // The hook is a plain function pointer, so the lambda can capture nothing and the counter has to
  // be static. Being static it outlives one run of the test, hence the reset.
  static int calls;
  calls = 0;
  User_Aspect_Hook = [](Node_Id) { ++calls; };
  Node_Id t = New_Type(E_Record_Type);
  Node_Id user = Spec("user_aspect");
  // "user_aspect" stands before "size", so the search meets it on the way to its target.
  Declare(t, {user, Spec("size")});
  Locate_Aspect(t, Aspect_Size);
  // Only unanalysed specifications reach the hook: the first search adds one call, the second
  // none, which makes the expected total 1.
  Set_Analyzed(user, true);
  Locate_Aspect(t, Aspect_Size);
  // The hook is a global, so it is cleared before the test ends, or later searches in other tests
  // would still call it.
  User_Aspect_Hook = nullptr;
  EXPECT_EQ(calls, 1);
}

TEST_F(Aspects_Test, MovingSpecifications) {
  // From a subprogram body stub without spec only what a body allows moves, and "pre".
  Node_Id stub = Node(N_Subprogram_Body_Stub);
  Set_Aspect_Specifications(
      stub, List({Spec("pre"), Spec("refined_global"), Spec("post"), Spec("not_an_aspect")}));
  Node_Id body = Node(N_Subprogram_Body);
  Transfer_Or_Merge_Aspects(stub, body);
  EXPECT_EQ(Names_Of(body), (std::vector<std::string>{"pre", "refined_global"}));
  // What may not move keeps its order on the stub. An unknown name counts as not allowed on a
  // body, so it stays behind as well.
  EXPECT_EQ(Names_Of(stub), (std::vector<std::string>{"post", "not_an_aspect"}));

  // Everything moves otherwise, to the end of a present list; the emptied list is detached.
  Node_Id decl = Node(N_Subprogram_Declaration);
  Set_Aspect_Specifications(decl, List({Spec("inline"), Spec("post")}));
  // The body already holds two specifications, so this call takes the merging path: the two new
  // ones go behind them, four in all.
  Transfer_Or_Merge_Aspects(decl, body);
  EXPECT_EQ(Names_Of(body), (std::vector<std::string>{"pre", "refined_global", "inline", "post"}));
  EXPECT_EQ(Aspect_Specifications(decl), Nlists::No_List);
  EXPECT_FALSE(Has_Aspects(decl));

  // A rewritten single task declaration gives up only "depends", "global" and "part_of".
  Node_Id single = Node(N_Single_Task_Declaration);
  Set_Aspect_Specifications(single, List({Spec("global"), Spec("priority"), Spec("part_of")}));
  Node_Id task = Node(N_Object_Declaration);
  // The object declaration itself is no single task declaration; the restricted choice is made
  // because its original node is one.
  Atree::Set_Original_Node(task, single);
  // Both nodes now refer to the same list, as after a rewriting, so taking an element out of it
  // shows through either node.
  Set_Aspect_Specifications(task, Aspect_Specifications(single));
  Node_Id type = Node(N_Task_Type_Declaration);
  Transfer_Or_Merge_Aspects(task, type);
  EXPECT_EQ(Names_Of(type), (std::vector<std::string>{"global", "part_of"}));
  EXPECT_EQ(Names_Of(task), (std::vector<std::string>{"priority"}));
}

TEST_F(Aspects_Test, TransferCopyAndDrop) {
  Node_Id from = Node(N_Subprogram_Declaration);
  List_Id specs = List({Spec("inline")});
  Set_Aspect_Specifications(from, specs);
  Node_Id to = Node(N_Subprogram_Declaration);
  // A list without elements counts as having no aspects, so the precondition on TO holds.
  Set_Aspect_Specifications(to, Nlists::Make_List()); // present but empty
  Transfer_Aspects(from, to);
  // The very same list changes owner; nothing is copied.
  EXPECT_EQ(Aspect_Specifications(to), specs);
  EXPECT_EQ(Aspect_Specifications(from), Nlists::No_List);
  // TO holds "inline" since the first call, so the repeated transfer breaks its precondition.
  EXPECT_EQ(Raised([&] { Transfer_Aspects(from, to); }), Assertion + "aspects.adb:326");

  Node_Id copy = Node(N_Subprogram_Declaration);
  Duplicate_Aspects(to, copy);
  EXPECT_EQ(Names_Of(copy), (std::vector<std::string>{"inline"}));
  // The names are equal but the list is a new one, so dropping the copy's aspects leaves the
  // source's list in place.
  EXPECT_NE(Aspect_Specifications(copy), specs);
  Drop_Aspects(copy);
  EXPECT_FALSE(Has_Aspects(copy));
  // Has_Aspects accepts Empty and kinds that permit no aspects and answers false, whereas
  // Kind_Permits_Aspects raises on Empty.
  EXPECT_FALSE(Has_Aspects(Empty));
  EXPECT_FALSE(Has_Aspects(Node(N_Pragma)));
  EXPECT_EQ(Raised([&] { Kind_Permits_Aspects(Empty); }), Assertion + "aspects.adb:503");
}

TEST_F(Aspects_Test, BodiesAndStubs) {
  Node_Id body = Node(N_Package_Body);
  Set_Aspect_Specifications(body, List({Spec("refined_state"), Spec("warnings")}));
  EXPECT_TRUE(All_Allowed_On_Body_Or_Stub(body) == false); // refined_state is not allowed
  Set_Aspect_Specifications(body, List({Spec("refined_global"), Spec("warnings")}));
  EXPECT_TRUE(All_Allowed_On_Body_Or_Stub(body));
  // An unknown name maps to No_Aspect, which is not allowed on a body either.
  Set_Aspect_Specifications(body, List({Spec("unknown_aspect")}));
  EXPECT_FALSE(All_Allowed_On_Body_Or_Stub(body));
  EXPECT_EQ(Raised([&] { All_Allowed_On_Body_Or_Stub(Node(N_Package_Body)); }),
            Assertion + "aspects.adb:104");
  Node_Id decl = Node(N_Package_Declaration);
  // The declaration gets a list so that the failure comes from its kind and not from missing
  // aspects.
  Set_Aspect_Specifications(decl, List({Spec("pure")}));
  EXPECT_EQ(Raised([&] { All_Allowed_On_Body_Or_Stub(decl); }), Assertion + "aspects.adb:106");
}

TEST_F(Aspects_Test, PragmaMap) {
  auto pragma_on = [&](const char* argument) {
    Node_Id p = Node(N_Pragma);
    Node_Id association = Node(N_Pragma_Argument_Association);
    Node_Id id = Node(N_Identifier);
    Set_Chars(id, Name(argument));
    Set_Expression(association, id);
    Set_Pragma_Argument_Associations(p, List({association}));
    return p;
  };
  Node_Id first = pragma_on("proc");
  Record_Pragma_By_Name(first);
  EXPECT_EQ(Pragma_By_Name(Name("proc")), first);
  Node_Id second = pragma_on("proc");
  Record_Pragma_By_Name(second);
  EXPECT_EQ(Pragma_By_Name(Name("proc")), second);
  EXPECT_EQ(Pragma_By_Name(Name("other")), Empty);
}

} // namespace
