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

namespace {

using namespace Einfo::Entities;
using namespace Einfo::Utils;
using namespace Sinfo::Nodes;
using Types::Empty;
using Types::Node_Id;
using Urealp::Ureal;

std::string Utils_Body(Types::Int line) {
  return Assertion + "einfo-utils:" + std::to_string(line);
}
const std::string Program_Error = "PROGRAM_ERROR: einfo-utils:";

class Queries : public Entity_Test {
protected:
  void SetUp() override {
    Entity_Test::SetUp();
    Types::Initialize();
    Namet::Start();
    Snames::Elaborate();
    Namet::Initialize();
    Snames::Initialize();
    Uintp::Initialize();
    Urealp::Initialize();
    Elists::Initialize_Element_Lists();
  }
  static Node_Id Node(Node_Kind k) { return Atree::Create_Node(k, Types::No_Location); }
  static Node_Id Named(Entity_Kind k, const char* name) {
    Node_Id e = New_Entity(k);
    Set_Chars(e, Namet::Lookup_Or_Enter_Name_From_String(name));
    return e;
  }
  static Ureal Decimal(int num, int exp10) {
    return Urealp::Ureal_From_Components(Uintp::Uint_From_Int(num), Uintp::Uint_From_Int(exp10), 10,
                                         false);
  }
};

TEST_F(Queries, ForeignConventions) {
  using namespace Snames;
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
    if (c.named)
      Set_Interface_Name(e, Node(N_String_Literal));
    EXPECT_EQ(Is_Foreign_Convention_Entity(e), c.foreign) << int(c.c) << " " << c.named;
  }
}

TEST_F(Queries, EntityNames) {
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
  Set_Has_Visible_Refinement(inner, true);
  Set_Refinement_Constituents(inner, Elists::New_Element_List(v2, v3));
  Set_Has_Partial_Visible_Refinement(outer, true);
  Set_Part_Of_Constituents(outer, Elists::New_Element_List(v1, inner));
  Elist_Id seen = Visible_Refinement_Constituents(outer);
  ASSERT_EQ(Elists::Length_Of_Element_List(seen), 3);
  Elists::Elmt_Id m = Elists::First_Elmt_Of(seen);
  for (Node_Id want : {v1, v2, v3}) {
    EXPECT_EQ(Elists::Elmt_Node(m), want);
    m = Elists::Next_Elmt_Of(m);
  }
  // A full refinement gives the stored list itself.
  EXPECT_EQ(Visible_Refinement_Constituents(inner), Refinement_Constituents(inner));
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
  Set_Uniform_Size(t, 32);
  EXPECT_TRUE(Uintp::Uint_Eq(Esize(t), 32));
  EXPECT_TRUE(Uintp::Uint_Eq(Rm_Size(t), 32));
  EXPECT_EQ(Raised([&] { Set_Uniform_Size(t, 16); }), Utils_Body(Lines::Uniform_Esize));
  EXPECT_TRUE(Has_Static_Esize(t));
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
    bool partial;
  } cases[] = {{E_Procedure, "xPartial_DIC", true},
               {E_Procedure, "Partial_DIC", false},
               {E_Procedure, "xpartial_dic", false},
               {E_Function, "typeDIC", false}};
  for (const Case& c : cases)
    EXPECT_EQ(Has_Partial_Dic_Suffix(Named(c.k, c.name)), c.partial) << c.name;
  EXPECT_EQ(Raised([&] { Has_Partial_Dic_Suffix(Named(E_Variable, "xPartial_DIC")); }),
            Utils_Body(Lines::Partial_Dic_Name));

  Node_Id base = New_Type(E_Record_Type);
  Node_Id sub = New_Type(E_Record_Subtype, base);
  Node_Id dic = Named(E_Procedure, "tDIC");
  Set_Is_Dic_Procedure(dic, true);
  Node_Id partial = Named(E_Procedure, "tPartial_DIC");
  Set_Is_Dic_Procedure(partial, true);
  Add_Dic_Procedure(sub, dic);
  Add_Partial_Dic_Procedure(sub, partial); // now first on the list
  EXPECT_EQ(Subprograms_For_Type(sub), Elists::No_Elist);
  EXPECT_EQ(Elists::Elmt_Node(Elists::First_Elmt_Of(Subprograms_For_Type(base))), partial);
  Node_Id other_sub = New_Type(E_Record_Subtype, base);
  EXPECT_EQ(Dic_Procedure_Of(other_sub), dic);
  EXPECT_EQ(Partial_Dic_Procedure_Of(base), partial);

  Node_Id pt = New_Type(E_Signed_Integer_Type);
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
  struct Case {
    int digits, mantissa, emax;
  } cases[] = {{6, 24, 128}, {7, 53, 1024}, {15, 53, 1024}, {18, 64, 16384}, {19, 113, 16384}};
  for (const Case& c : cases) {
    Node_Id f = New_Type(E_Floating_Point_Type);
    Set_Digits_Value(f, Uintp::Uint_From_Int(c.digits));
    Node_Id s = New_Type(E_Floating_Point_Subtype, f);
    EXPECT_EQ(Uintp::Uint_To_Int(Float_Machine_Mantissa(s)), c.mantissa) << c.digits;
    EXPECT_EQ(Uintp::Uint_To_Int(Float_Model_Mantissa(f)), c.mantissa) << c.digits;
    EXPECT_EQ(Uintp::Uint_To_Int(Float_Machine_Emax(s)), c.emax) << c.digits;
    EXPECT_EQ(Uintp::Uint_To_Int(Float_Machine_Emin(f)), 3 - c.emax) << c.digits;
    EXPECT_EQ(Uintp::Uint_To_Int(Float_Machine_Radix(f)), 2);
  }
  Node_Id d6 = New_Type(E_Floating_Point_Type);
  Set_Digits_Value(d6, Uintp::Uint_From_Int(6));
  auto two_to = [](int p) {
    return Urealp::Ureal_Expon(Urealp::Get_Constant_Two(), Uintp::Uint_From_Int(p));
  };
  EXPECT_TRUE(Urealp::Ureal_Eq(Float_Model_Epsilon(d6), two_to(-23)));
  EXPECT_TRUE(Urealp::Ureal_Eq(Float_Model_Small(d6), two_to(-126)));
  // (2 ** 24 - 1) * 16 ** 26 = (2 ** 24 - 1) * 2 ** 104.
  Ureal last =
      Urealp::Ureal_Mul(Urealp::Ureal_From_Uint(Uintp::Uint_From_Int((1 << 24) - 1)), two_to(104));
  EXPECT_TRUE(Urealp::Ureal_Eq(Float_Safe_Last(d6), last));
  EXPECT_TRUE(Urealp::Ureal_Eq(Float_Safe_First(d6), Urealp::Ureal_Negate(last)));

  Node_Id decimal = New_Type(E_Decimal_Fixed_Point_Type);
  Set_Digits_Value(decimal, Uintp::Uint_From_Int(6));
  EXPECT_EQ(Raised([&] { Float_Machine_Mantissa(decimal); }),
            Assertion + "failed precondition from einfo-utils:" +
                std::to_string(Lines::Float_Precondition));
  EXPECT_EQ(Raised([&] { Require_Float_Or_Void_Entity_Second(decimal); }),
            Assertion + "failed precondition from einfo-utils:" +
                std::to_string(Lines::Float_Precondition_Second));
  Require_Float_Or_Void_Entity(New_Entity(E_Void));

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

} // namespace
