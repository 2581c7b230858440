// Attribute-based queries, representation items, type support subprograms and model values.
#include "ada/frontend/namet.h"
#include "ada/frontend/snames.h"
#include "ada/frontend/tree/einfo_chains.h"
#include "ada/frontend/tree/einfo_queries.h"
#include "ada/frontend/tree/einfo_test_support.h"
#include "ada/frontend/tree/elists.h"
#include "ada/frontend/uintp.h"
#include "ada/frontend/urealp.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Einfo::Entities;
using namespace Einfo::Utils;
using namespace Sinfo::Nodes;
using Types::Empty;
using Types::Node_Id;
using Urealp::Ureal;

// Explicit raises are compared as whole text, this prefix followed by a line constant:
// Refinement_Raise gives "PROGRAM_ERROR: einfo-utils:2377". Failed assertions are compared through
// Utils_Body or Assertion instead, so a test also fixes which of the two mechanisms stopped the
// call.
const std::string Program_Error = "PROGRAM_ERROR: einfo-utils:";

// Tests build small trees by hand, setting just the fields a query reads, and then compare the
// answer or the text of the fault. The framework makes a new fixture and runs SetUp for each test,
// so a test must create every entity it uses.
class Queries : public Named_Entity_Test {
protected:
  // The base set-up comes first, then the number and list tables that the tests fill. Ureals are
  // made from Uints, so Uintp is initialized before Urealp.
  void SetUp() override {
    Named_Entity_Test::SetUp();
    Uintp::Initialize();
    Urealp::Initialize();
    Elists::Initialize_Element_Lists();
  }
  // The node starts with no source location and no fields set here; each test links parents, names
  // and lists itself.
  static Node_Id Node(Node_Kind k) { return Atree::Create_Node(k, Types::No_Location); }
  // The exponent belongs to the denominator, so a positive exp10 gives a fraction: Decimal(5, 3)
  // is 5 / 10 ** 3 = 0.005, and Decimal(25, 0) is 25. The last argument marks the value as not
  // negative.
  static Ureal Decimal(int num, int exp10) {
    return Urealp::Ureal_From_Components(Uintp::Uint_From_Int(num), Uintp::Uint_From_Int(exp10), 10,
                                         false);
  }
};

TEST_F(Queries, ForeignConventions) {
  using namespace Snames;
  // Intrinsic appears twice because the convention alone does not settle it: it counts as foreign
  // only once the entity has an interface name. The other rows need no name for their answer.
  struct Case {
    Convention_Id c;
    bool named, foreign;
  } cases[] = {{Convention_Ada, false, false},
               {Convention_Stubbed, false, false},
               {Convention_Ada_Pass_By_Reference, false, false},
               {Convention_Assembler, false, true},
               {Convention_C, false, true},
               {Convention_Stdcall, false, true},
               {Convention_Intrinsic, false, false},
               {Convention_Intrinsic, true, true}};
  for (const Case& c : cases) {
    Node_Id e = New_Entity(E_Procedure);
    Set_Basic_Convention(e, c.c);
    // The literal is given no string, so what matters is that an interface name is present, not
    // what it says.
    if (c.named)
      Set_Interface_Name(e, Node(N_String_Literal));
    EXPECT_EQ(Is_Foreign_Convention_Entity(e), c.foreign) << int(c.c) << " " << c.named;
  }
}

TEST_F(Queries, EntityNames) {
  // Neither attribute reference gets a prefix or an entity, so the attribute name alone must
  // decide: 'Class denotes an entity, while 'First yields a value.
  Node_Id cls = Node(N_Attribute_Reference);
  Set_Attribute_Name(cls, Snames::Name_Class);
  Node_Id first = Node(N_Attribute_Reference);
  Set_Attribute_Name(first, Snames::Name_First);
  EXPECT_TRUE(Is_Entity_Name_Node(cls));
  EXPECT_FALSE(Is_Entity_Name_Node(first));
  EXPECT_TRUE(Is_Entity_Name_Node(Node(N_Expanded_Name)));
  EXPECT_FALSE(Is_Entity_Name_Node(Node(N_Integer_Literal)));
}

TEST_F(Queries, VisibleRefinement) {
  Node_Id outer = New_Entity(E_Abstract_State);
  Node_Id inner = New_Entity(E_Abstract_State);
  Node_Id v1 = New_Entity(E_Variable), v2 = New_Entity(E_Variable), v3 = New_Entity(E_Variable);
  // The full-refinement flag on inner is what allows it to be replaced by its constituents. Outer
  // lists v1 and inner, inner lists v2 and v3, so the flattened result is v1, v2, v3, with inner
  // itself gone and the order kept.
  Set_Has_Visible_Refinement(inner, true);
  Set_Refinement_Constituents(inner, Elists::New_Element_List(v2, v3));
  Set_Has_Partial_Visible_Refinement(outer, true);
  Set_Part_Of_Constituents(outer, Elists::New_Element_List(v1, inner));
  Elist_Id seen = Visible_Refinement_Constituents(outer);
  // A fatal check, because the loop below steps through exactly three elements and must not run
  // past the end of a shorter list.
  ASSERT_EQ(Elists::Length_Of_Element_List(seen), 3);
  Elists::Elmt_Id m = Elists::First_Elmt_Of(seen);
  for (Node_Id want : {v1, v2, v3}) {
    EXPECT_EQ(Elists::Elmt_Node(m), want);
    m = Elists::Next_Elmt_Of(m);
  }
  // A full refinement gives the stored list itself.
  EXPECT_EQ(Visible_Refinement_Constituents(inner), Refinement_Constituents(inner));
  // An abstract state with neither a full nor a partial visible refinement passes the kind check
  // and then reaches the explicit raise. A variable, tried next, already fails the assertion on
  // the kind.
  EXPECT_EQ(Raised([&] { Visible_Refinement_Constituents(New_Entity(E_Abstract_State)); }),
            Program_Error + std::to_string(Lines::Refinement_Raise));
  EXPECT_EQ(Raised([&] { Visible_Refinement_Constituents(v1); }),
            Utils_Body(Lines::Refinement_State));
}

TEST_F(Queries, RepresentationItems) {
  EXPECT_TRUE(Has_Known_Alignment(Empty));
  Node_Id t = New_Type(E_Record_Type);
  EXPECT_FALSE(Has_Known_Alignment(t));
  Node_Id size = Node(N_Attribute_Definition_Clause);
  Set_Chars(size, Snames::Name_Size);
  Node_Id value_size = Node(N_Attribute_Definition_Clause);
  Set_Chars(value_size, Snames::Name_Value_Size);
  Node_Id pre = Node(N_Pragma);
  Node_Id id = Node(N_Identifier);
  Set_Chars(id, Snames::Name_Precondition);
  Set_Pragma_Identifier(pre, id);
  EXPECT_EQ(Size_Clause_Of(t), Empty);
  Prepend_Rep_Item(t, size);
  EXPECT_EQ(Size_Clause_Of(t), size);
  // Each call puts its item in front, so the chain ends up as pre, value_size, size. A search that
  // took the first clause of either sort would now return value_size; the Size clause must win
  // wherever it stands.
  Prepend_Rep_Item(t, value_size);
  Prepend_Rep_Item(t, pre);
  EXPECT_EQ(First_Rep_Item(t), pre);
  EXPECT_TRUE(Is_Rep_Item_Of(t, pre));
  EXPECT_FALSE(Is_Rep_Item_Of(t, Node(N_Pragma)));
  EXPECT_EQ(Size_Clause_Of(t), size); // after the Value_Size clause on the chain
  EXPECT_EQ(Address_Clause_Of(t), Empty);
  // A precondition is looked for on the contract only.
  EXPECT_EQ(Pragma_Of(t, Snames::Pragma_Precondition), Empty);
  Node_Id c = Node(N_Contract);
  Set_Contract(t, c);
  Set_Pre_Post_Conditions(c, pre);
  EXPECT_EQ(Pragma_Of(t, Snames::Pragma_Precondition), pre);

  Set_Esize(t, Uintp::Uint_From_Int(32));
  Set_Rm_Size(t, Uintp::Uint_From_Int(32));
  // Setting a size equal to the present one is allowed. With 32 in both fields, 16 is refused, and
  // the Esize assertion is the one that reports it although Rm_Size differs too.
  Set_Uniform_Size(t, 32);
  EXPECT_TRUE(Uintp::Uint_Eq(Esize(t), 32));
  EXPECT_TRUE(Uintp::Uint_Eq(Rm_Size(t), 32));
  EXPECT_EQ(Raised([&] { Set_Uniform_Size(t, 16); }), Utils_Body(Lines::Uniform_Esize));
  EXPECT_TRUE(Has_Static_Esize(t));
  // Both sizes have to become unknown before another uniform value is accepted; clearing one would
  // leave the other at 32 and in conflict with 16.
  Clear_Esize(t);
  Clear_Rm_Size(t);
  EXPECT_FALSE(Has_Known_Esize(t));
  EXPECT_FALSE(Has_Known_Rm_Size(t));
  Set_Uniform_Size(t, 16);
  EXPECT_TRUE(Uintp::Uint_Eq(Rm_Size(t), 16) && Uintp::Uint_Eq(Esize(t), 16));
}

TEST_F(Queries, TypeSupport) {
  struct Case {
    Entity_Kind k;
    const char* name;
    // The suffix needs at least one character before it, so the bare "Partial_DIC" does not count,
    // and letter case matters. A function is a legal argument and simply gives false.
    bool partial;
  } cases[] = {{E_Procedure, "xPartial_DIC", true},
               {E_Procedure, "Partial_DIC", false},
               {E_Procedure, "xpartial_dic", false},
               {E_Function, "typeDIC", false}};
  for (const Case& c : cases)
    EXPECT_EQ(Has_Partial_Dic_Suffix(Named(c.k, c.name)), c.partial) << c.name;
  // The name would match here, so the fault comes from the kind: a variable is not a subprogram.
  EXPECT_EQ(Raised([&] { Has_Partial_Dic_Suffix(Named(E_Variable, "xPartial_DIC")); }),
            Utils_Body(Lines::Partial_Dic_Name));

  Node_Id base = New_Type(E_Record_Type);
  Node_Id sub = New_Type(E_Record_Subtype, base);
  Node_Id dic = Named(E_Procedure, "tDIC");
  // The full and the partial procedure carry the same flag, so only the name suffix tells them
  // apart. Changing how these names are formed would break both lookups.
  Set_Is_Dic_Procedure(dic, true);
  Node_Id partial = Named(E_Procedure, "tPartial_DIC");
  Set_Is_Dic_Procedure(partial, true);
  Add_Dic_Procedure(sub, dic);
  // With the partial procedure in front, Dic_Procedure_Of has to pass over it to find the full
  // one, rather than take the first flagged entry.
  Add_Partial_Dic_Procedure(sub, partial); // now first on the list
  EXPECT_EQ(Subprograms_For_Type(sub), Elists::No_Elist);
  EXPECT_EQ(Elists::Elmt_Node(Elists::First_Elmt_Of(Subprograms_For_Type(base))), partial);
  // Both procedures were added through sub but stored on the base type, so another subtype of the
  // same base finds them too.
  Node_Id other_sub = New_Type(E_Record_Subtype, base);
  EXPECT_EQ(Dic_Procedure_Of(other_sub), dic);
  EXPECT_EQ(Partial_Dic_Procedure_Of(base), partial);

  Node_Id pt = New_Type(E_Signed_Integer_Type);
  // The flag has to be set before a predicate function is added; the last check below leaves it
  // out on a new type and gets the assertion.
  Set_Has_Predicates(pt, true);
  Node_Id f1 = Named(E_Function, "f1"), f2 = Named(E_Function, "f2");
  Set_Is_Predicate_Function(f1, true);
  Set_Is_Predicate_Function(f2, true);
  Add_Predicate_Function(pt, f1);
  Add_Predicate_Function(pt, f1);
  EXPECT_EQ(Elists::Length_Of_Element_List(Subprograms_For_Type(pt)), 1);
  EXPECT_EQ(Raised([&] { Add_Predicate_Function(pt, f2); }),
            Program_Error + std::to_string(Lines::Add_Predicate_Raise));
  EXPECT_EQ(Raised([&] { Add_Predicate_Function(New_Type(E_Signed_Integer_Type), f1); }),
            Utils_Body(Lines::Add_Predicate));
}

TEST_F(Queries, ModelValues) {
  // The rows sit on both sides of the steps in the digits table: 6 and 7 separate mantissa 24 from
  // 53, 18 and 19 separate 64 from 113. The last two share an exponent limit, so precision and
  // range do not always change together.
  struct Case {
    int digits, mantissa, emax;
  } cases[] = {{6, 24, 128}, {7, 53, 1024}, {15, 53, 1024}, {18, 64, 16384}, {19, 113, 16384}};
  for (const Case& c : cases) {
    Node_Id f = New_Type(E_Floating_Point_Type);
    Set_Digits_Value(f, Uintp::Uint_From_Int(c.digits));
    // No digits are set on the subtype here, so queries on s have to use those of f.
    Node_Id s = New_Type(E_Floating_Point_Subtype, f);
    EXPECT_EQ(Uintp::Uint_To_Int(Float_Machine_Mantissa(s)), c.mantissa) << c.digits;
    EXPECT_EQ(Uintp::Uint_To_Int(Float_Model_Mantissa(f)), c.mantissa) << c.digits;
    EXPECT_EQ(Uintp::Uint_To_Int(Float_Machine_Emax(s)), c.emax) << c.digits;
    // The smallest exponent follows from the largest: for 6 digits, 3 - 128 = -125.
    EXPECT_EQ(Uintp::Uint_To_Int(Float_Machine_Emin(f)), 3 - c.emax) << c.digits;
    EXPECT_EQ(Uintp::Uint_To_Int(Float_Machine_Radix(f)), 2);
  }
  Node_Id d6 = New_Type(E_Floating_Point_Type);
  Set_Digits_Value(d6, Uintp::Uint_From_Int(6));
  auto two_to = [](int p) {
    return Urealp::Ureal_Expon(Urealp::Get_Constant_Two(), Uintp::Uint_From_Int(p));
  };
  // Epsilon is radix ** (1 - mantissa), here 2 ** (1 - 24) = 2 ** -23. The small value is radix **
  // (minimum exponent - 1), here 2 ** (-125 - 1) = 2 ** -126.
  EXPECT_TRUE(Urealp::Ureal_Eq(Float_Model_Epsilon(d6), two_to(-23)));
  EXPECT_TRUE(Urealp::Ureal_Eq(Float_Model_Small(d6), two_to(-126)));
  // (2 ** 24 - 1) * 16 ** 26 = (2 ** 24 - 1) * 2 ** 104.
  Ureal last =
      Urealp::Ureal_Mul(Urealp::Ureal_From_Uint(Uintp::Uint_From_Int((1 << 24) - 1)), two_to(104));
  // The power 104 is the largest exponent 128 less the 24 mantissa bits, so all mantissa bits are
  // set at the top of the range. The first safe value is the exact negation.
  EXPECT_TRUE(Urealp::Ureal_Eq(Float_Safe_Last(d6), last));
  EXPECT_TRUE(Urealp::Ureal_Eq(Float_Safe_First(d6), Urealp::Ureal_Negate(last)));

  Node_Id decimal = New_Type(E_Decimal_Fixed_Point_Type);
  // Digits are set on purpose: the calls below must fail because the type is not floating-point,
  // not because its digits are missing.
  Set_Digits_Value(decimal, Uintp::Uint_From_Int(6));
  EXPECT_EQ(Raised([&] { Float_Machine_Mantissa(decimal); }),
            Assertion + "failed precondition from einfo-utils:" +
                std::to_string(Lines::Float_Precondition));
  EXPECT_EQ(Raised([&] { Require_Float_Or_Void_Entity_Second(decimal); }),
            Assertion + "failed precondition from einfo-utils:" +
                std::to_string(Lines::Float_Precondition_Second));
  // There is nothing to compare: the call passes by returning, since an exception would fail the
  // test.
  Require_Float_Or_Void_Entity(New_Entity(E_Void));

  // The result is the smallest N of at least 1 for which delta * 10 ** N reaches 1. For 0.005, N =
  // 2 gives 0.5 and N = 3 gives 5, so the answer is 3. A delta of 25 would need no digits, yet the
  // minimum of 1 applies.
  struct Aft {
    int num, exp10, aft;
  } afts[] = {{1, 1, 1}, {1, 2, 2}, {5, 3, 3}, {25, 0, 1}};
  for (const Aft& a : afts) {
    Node_Id fx = New_Type(E_Ordinary_Fixed_Point_Type);
    Set_Delta_Value(fx, Decimal(a.num, a.exp10));
    EXPECT_EQ(Uintp::Uint_To_Int(Aft_Value_Of(fx)), a.aft) << a.num << "e-" << a.exp10;
  }
  // A new fixed-point type's delta of 0 fails instead of looping.
  EXPECT_EQ(Raised([&] { Aft_Value_Of(New_Type(E_Ordinary_Fixed_Point_Type)); }),
            Utils_Body(Lines::Aft_Delta));
}

TEST_F(Queries, FlagQueries) {
  // Each row puts a new entity of kind k into a state through set and then asks one query. Several
  // rows come in pairs that differ in a single respect, such as packed array against packed
  // record, to show that the flag alone is not enough.
  struct Case {
    const char* what;
    Entity_Kind k;
    std::function<void(Node_Id)> set;
    bool (*query)(Node_Id);
    bool want;
  } cases[] = {
      {"ghost", E_Variable, [](Node_Id e) { Set_Is_Ignored_Ghost_Entity(e, true); },
       Is_Any_Ghost_Entity, true},
      {"inherited DIC", E_Record_Type, [](Node_Id e) { Set_Has_Inherited_Dic(e, true); },
       Has_Any_Dic, true},
      {"controlled but disabled", E_Record_Type,
       [](Node_Id e) {
         Set_Is_Controlled_Active(e, true);
         // Disabling wins over the active flag, so a type with both set is not effectively
         // controlled.
         Set_Disable_Controlled(e, true);
       },
       Is_Effectively_Controlled, false},
      {"full access", E_Variable, [](Node_Id e) { Set_Is_Volatile_Full_Access(e, true); },
       Is_Atomic_Or_Full_Access, true},
      {"packed array", E_Array_Type, [](Node_Id e) { Set_Is_Packed(e, true); },
       Is_Packed_Array_Entity, true},
      {"packed record", E_Record_Type, [](Node_Id e) { Set_Is_Packed(e, true); },
       Is_Packed_Array_Entity, false},
      {"instance package", E_Package, [](Node_Id e) { Set_Limited_View(e, e); },
       Has_Limited_View_Entity, true},
      {"generic instance", E_Package,
       [](Node_Id e) {
         // The package serves as its own limited view, since the query needs only some view to be
         // present. The same set-up gives true in the row above; being a generic instance turns it
         // to false.
         Set_Limited_View(e, e);
         Set_Is_Generic_Instance(e, true);
       },
       Has_Limited_View_Entity, false},
      {"non-limited view of a record", E_Record_Type, [](Node_Id) {}, Has_Non_Limited_View_Entity,
       false},
      {"discriminal", E_In_Parameter, [](Node_Id e) { Set_Discriminal_Link(e, e); },
       Is_Discriminal_Entity, true},
      {"modular semantics", E_Modular_Integer_Type, [](Node_Id) {}, Has_Modular_Semantics, true},
      {"unsigned base range", E_Modular_Integer_Type,
       [](Node_Id e) { Set_Has_Unsigned_Base_Range_Aspect(e, true); }, Has_Signed_Integer_Semantics,
       true},
  };
  for (const Case& c : cases) {
    Node_Id e = New_Type(c.k);
    c.set(e);
    EXPECT_EQ(c.query(e), c.want) << c.what;
  }

  // Volatility of a subtype is its base type's; the setter marks the subtype itself.
  Node_Id base = New_Type(E_Signed_Integer_Type);
  Node_Id sub = New_Type(E_Signed_Integer_Subtype, base);
  Set_Volatile_Entity(sub, true);
  EXPECT_FALSE(Is_Volatile_Entity(sub));
  Set_Volatile_Entity(base, true);
  EXPECT_TRUE(Is_Volatile_Entity(sub));
  // The argument has to be an entity; a plain identifier node is a fault, not a false answer.
  EXPECT_EQ(Raised([&] { Is_Volatile_Entity(Node(N_Identifier)); }),
            Utils_Body(Lines::Volatile_Entity));

  // Warning bookkeeping.
  Node_Id quiet = New_Entity(E_Variable);
  // Without Warnings_Off the answer is false and nothing is recorded, so the usage flag stays
  // clear.
  EXPECT_FALSE(Test_And_Set_Entity_Flag(quiet));
  EXPECT_FALSE(Warnings_Off_Used(quiet));
  Set_Warnings_Off(quiet, true);
  // Each query records its use in a flag of its own. This one marks the unreferenced flag and
  // leaves the unmodified one alone; the general flag is set only by Test_And_Set_Entity_Flag
  // further down.
  EXPECT_TRUE(Has_Unreferenced_Or_Warnings_Off(quiet));
  EXPECT_TRUE(Warnings_Off_Used_Unreferenced(quiet));
  EXPECT_FALSE(Warnings_Off_Used_Unmodified(quiet));
  EXPECT_TRUE(Test_And_Set_Entity_Flag(quiet));
  EXPECT_TRUE(Warnings_Off_Used(quiet));
}

TEST_F(Queries, CharacterArraysAndRoots) {
  Node_Id character = New_Type(E_Enumeration_Type);
  Set_Is_Character_Type(character, true);
  // The root query compares with the predefined entity table, so Character has to be entered there
  // before a derived type can be recognized.
  Stand::Predefined_Entity_Table[Stand::S_Character] = character;
  Node_Id string = New_Type(E_Array_Type);
  Set_Component_Type(string, character);
  // A string literal subtype counts as one-dimensional although no index is set for it here.
  Node_Id literal = New_Type(E_String_Literal_Subtype, string);
  EXPECT_TRUE(Is_One_Dimensional_Character_Array(literal));
  Node_Id matrix = New_Type(E_Array_Type);
  Set_Component_Type(matrix, character);
  List_Id indexes = Nlists::New_List();
  Nlists::Append_Node(Node(N_Identifier), indexes);
  Set_First_Index(matrix, Nlists::First_Of_List(indexes));
  EXPECT_TRUE(Is_One_Dimensional_Character_Array(matrix));
  // The dimensions are counted by following the list from the first index, so appending a second
  // index changes the answer without touching the array type again.
  Nlists::Append_Node(Node(N_Identifier), indexes);
  EXPECT_FALSE(Is_One_Dimensional_Character_Array(matrix));
  // The error type is excluded even when its shape fits: the same literal gave true above. This is
  // global state, so it is set back to Empty right after the check to keep later tests unaffected.
  Stand::Error_Composite_Type_Entity = literal;
  EXPECT_FALSE(Is_One_Dimensional_Character_Array(literal));
  Stand::Error_Composite_Type_Entity = Empty;

  Node_Id derived = New_Type(E_Enumeration_Type, character);
  EXPECT_TRUE(Has_Standard_Character_Root(derived));
  EXPECT_FALSE(Has_Standard_String_Root(derived));
  // An entity that is not a type gives false here and raises no fault.
  EXPECT_FALSE(Has_Standard_Character_Root(New_Entity(E_Variable)));
}

TEST_F(Queries, InterfaceDeclarations) {
  Node_Id iface = New_Type(E_Record_Type);
  Set_Is_Interface(iface, true);
  Node_Id decl = Node(N_Full_Type_Declaration);
  Node_Id def = Node(N_Record_Definition);
  Set_Type_Definition(decl, def);
  // The keywords are stored on the type definition, so the queries need the parent link from the
  // entity to its declaration and from there to the definition.
  Atree::Set_Parent_Link(iface, decl);
  Set_Synchronized_Present(def, true);
  // The class-wide type has no declaration of its own; its answers come from the interface it is
  // built on.
  Node_Id cw = New_Type(E_Class_Wide_Type, iface);
  Set_Is_Interface(cw, true);
  EXPECT_FALSE(Is_Protected_Interface_Type(cw));
  EXPECT_TRUE(Is_Synchronized_Interface_Type(cw));
  Set_Protected_Present(def, true);
  EXPECT_TRUE(Is_Protected_Interface_Type(cw));
  EXPECT_FALSE(Is_Task_Interface_Type(cw));
  // A record that is no interface, and has no declaration attached here, gives false without a
  // fault.
  EXPECT_FALSE(Is_Synchronized_Interface_Type(New_Type(E_Record_Type)));
}

TEST_F(Queries, AbstractStates) {
  // State (Synchronous) and State (Part => X, External => Y) through an extension aggregate.
  auto state_with = [&](bool simple, Types::Name_Id option) {
    Node_Id s = New_Entity(E_Abstract_State);
    Node_Id agg = Node(N_Extension_Aggregate);
    Atree::Set_Parent_Link(s, agg);
    Node_Id id = Node(N_Identifier);
    Set_Chars(id, option);
    // A simple option is an identifier among the aggregate's expressions, while a name-value
    // option is a choice of a component association. No value is set on the association, because
    // the lookup goes by the option name.
    if (simple) {
      Set_Expressions(agg, Nlists::New_List());
      Nlists::Append_Node(id, Expressions(agg));
    } else {
      Node_Id assoc = Node(N_Component_Association);
      Set_Choices(assoc, Nlists::New_List());
      Nlists::Append_Node(id, Choices(assoc));
      Set_Component_Associations(agg, Nlists::New_List());
      Nlists::Append_Node(assoc, Component_Associations(agg));
    }
    return s;
  };
  Node_Id sync = state_with(true, Snames::Name_Synchronous);
  // Synchronous makes a state both external and synchronized, whereas External, tested next, makes
  // it external only.
  EXPECT_TRUE(Is_External_State_Entity(sync));
  EXPECT_TRUE(Is_Synchronized_State_Entity(sync));
  Node_Id ext = state_with(false, Snames::Name_External);
  EXPECT_TRUE(Is_External_State_Entity(ext));
  EXPECT_FALSE(Is_Synchronized_State_Entity(ext));
  EXPECT_FALSE(Is_External_State_Entity(state_with(true, Snames::Name_First)));
  EXPECT_EQ(Raised([&] { Has_State_Option(New_Entity(E_Variable), Snames::Name_External); }),
            Utils_Body(Lines::State_Option));

  Node_Id null_state = New_Entity(E_Abstract_State);
  // A null state is an entity like others; it is told apart by its parent being a null node.
  Atree::Set_Parent_Link(null_state, Node(N_Null));
  EXPECT_TRUE(Is_Null_State_Entity(null_state));
  Node_Id pkg = New_Entity(E_Package);
  EXPECT_FALSE(Has_Non_Null_State_List(pkg));
  Set_Abstract_States(pkg, Elists::New_Element_List(null_state));
  EXPECT_TRUE(Has_Null_State_List(pkg));
  EXPECT_FALSE(Has_Non_Null_State_List(pkg));
  // A first element that is no abstract state counts as a non-null list.
  Set_Abstract_States(pkg, Elists::New_Element_List(New_Entity(E_Variable)));
  EXPECT_TRUE(Has_Non_Null_State_List(pkg));
  EXPECT_FALSE(Has_Null_State_List(pkg));

  Node_Id refined = New_Entity(E_Abstract_State);
  Set_Has_Visible_Refinement(refined, true);
  // A null refinement is a list holding a null node, not an absent or empty list, so the first
  // element decides between the two queries.
  Set_Refinement_Constituents(refined, Elists::New_Element_List(Node(N_Null)));
  EXPECT_TRUE(Has_Null_Visible_Refinement_Entity(refined));
  EXPECT_FALSE(Has_Non_Null_Visible_Refinement_Entity(refined));
}

TEST_F(Queries, LayoutAndConventions) {
  Node_Id generic = New_Type(E_Array_Type);
  Set_Is_Generic_Type(generic, true);
  Set_Esize(generic, Uintp::Uint_From_Int(8));
  Set_Component_Size(generic, Uintp::Uint_From_Int(8));
  EXPECT_TRUE(Has_Known_Esize(generic));
  // A known size is not static for a generic formal type. The component size is exempt from that
  // rule, so 8 counts as static there and only the negative value is rejected.
  EXPECT_FALSE(Has_Static_Esize(generic));
  EXPECT_TRUE(Has_Static_Component_Size(generic));
  Set_Component_Size(generic, Uintp::Uint_From_Int(-1));
  EXPECT_FALSE(Has_Static_Component_Size(generic));
  Clear_Size_Align(generic);
  EXPECT_FALSE(Has_Known_Esize(generic));
  EXPECT_EQ(Raised([&] { Clear_Size_Align(New_Entity(E_Variable)); }),
            Utils_Body(Lines::Size_Align));

  Node_Id from = New_Type(E_Record_Type), to = New_Type(E_Record_Type);
  Set_Alignment(to, Uintp::Uint_From_Int(4));
  // Copying an unknown alignment overwrites the known 4 with unknown; the target does not keep its
  // old value.
  Copy_Alignment_From(to, from);
  EXPECT_FALSE(Has_Known_Alignment(to));
  Set_Esize(from, Uintp::Uint_From_Int(16));
  Copy_Esize_From(to, from);
  EXPECT_TRUE(Uintp::Uint_Eq(Esize(to), 16));

  // A variable of an anonymous access-to-subprogram type: the type and the designated
  // subprogram type take the convention too, unless the type has a convention pragma.
  auto object = [&] {
    Node_Id profile = New_Type(E_Subprogram_Type);
    Node_Id access = New_Type(E_Anonymous_Access_Subprogram_Type);
    Set_Directly_Designated_Type(access, profile);
    Node_Id v = New_Entity(E_Variable);
    Set_Etype(v, access);
    return v;
  };
  Node_Id v = object();
  Set_Entity_Convention(v, Snames::Convention_C);
  Node_Id access = Etype(v);
  EXPECT_EQ(Basic_Convention(access), Snames::Convention_C);
  EXPECT_TRUE(Has_Convention_Pragma(access));
  EXPECT_FALSE(Can_Use_Internal_Rep(access));
  EXPECT_EQ(Basic_Convention(Directly_Designated_Type(access)), Snames::Convention_C);
  Node_Id w = object();
  // The mark on the access type stops the convention from spreading: the variable becomes C while
  // its type stays Ada.
  Set_Has_Convention_Pragma(Etype(w), true);
  Set_Entity_Convention(w, Snames::Convention_C);
  EXPECT_EQ(Basic_Convention(w), Snames::Convention_C);
  EXPECT_EQ(Basic_Convention(Etype(w)), Snames::Convention_Ada);
  // A designated type that has its own convention pragma is a fault.
  Node_Id x = object();
  // Only the profile is marked, so the call goes past the access type and meets the assertion on
  // the designated type.
  Set_Has_Convention_Pragma(Directly_Designated_Type(Etype(x)), true);
  EXPECT_EQ(Raised([&] { Set_Entity_Convention(x, Snames::Convention_C); }),
            Utils_Body(Lines::Designated_Convention));
}

TEST_F(Queries, InvariantsAndPredicates) {
  Node_Id base = New_Type(E_Record_Type);
  Node_Id sub = New_Type(E_Record_Subtype, base);
  Node_Id inv = Named(E_Procedure, "inv"), again = Named(E_Procedure, "inv2");
  Set_Is_Invariant_Procedure(inv, true);
  Set_Is_Invariant_Procedure(again, true);
  // The procedure is added through the subtype but found on the base type, since the two share one
  // list.
  Add_Invariant_Procedure(sub, inv);
  EXPECT_EQ(Invariant_Procedure_Of(base), inv);
  EXPECT_EQ(Partial_Invariant_Procedure_Of(sub), Empty);
  // The new procedure is added before the duplicate is detected, so a caller that catches the
  // exception finds both on the list, as the length of 2 shows.
  EXPECT_EQ(Raised([&] { Add_Invariant_Procedure(base, again); }),
            Program_Error + std::to_string(Lines::Add_Invariant_Raise));
  EXPECT_EQ(Elists::Length_Of_Element_List(Subprograms_For_Type(base)), 2); // kept
  EXPECT_EQ(Raised([&] { Invariant_Procedure_Of(New_Entity(E_Variable)); }),
            Utils_Body(Lines::Invariant_Type));

  // subtype S is T; where T has a predicate function of its own ("TPredicate").
  Node_Id integer = New_Type(E_Signed_Integer_Type);
  Node_Id t = Named(E_Signed_Integer_Subtype, "T");
  Set_Etype(t, integer);
  Set_Has_Predicates(t, true);
  Node_Id t_decl = Node(N_Subtype_Declaration);
  Atree::Set_Parent_Link(t, t_decl);
  Node_Id pred = Named(E_Function, "TPredicate");
  Set_Is_Predicate_Function(pred, true);
  Add_Predicate_Function(t, pred);
  EXPECT_EQ(Predicate_Function_Of(t), pred);
  Node_Id s = Named(E_Signed_Integer_Subtype, "S");
  Set_Etype(s, integer);
  Node_Id s_decl = Node(N_Subtype_Declaration);
  Atree::Set_Parent_Link(s, s_decl);
  Node_Id mark = Node(N_Identifier);
  // This entity is what ties S back to T: the subtype indication of the declaration of S names a
  // mark that denotes T.
  Set_Entity_Or_Associated_Node(mark, t);
  Set_Subtype_Indication(s_decl, mark);
  Set_Subprograms_For_Type(s, Subprograms_For_Type(t)); // inherited list
  EXPECT_EQ(Predicate_Function_Of(s), pred);
  // The predicate belongs to the subtype T and must not appear on its base type, unlike invariant
  // and DIC procedures, which are stored on the base.
  EXPECT_EQ(Predicate_Function_Of(integer), Empty);
}

} // namespace
