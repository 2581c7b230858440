// The base-type functions and the entity classification tests.
#include "ada/frontend/tree/einfo_test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace Einfo::Entities;
using namespace Einfo::Utils;
using Types::Node_Id;

// Checks how a type entity resolves to its base, underlying, root, full and designated types, and
// which entity kinds the classification tests accept. A test builds its own small graph with
// New_Entity or New_Type, links the entities through Etype, Full_View, Class_Wide_Type or the
// designated type, and compares the id that comes back. Refusals go through Raised, whose text is
// compared in full or by its opening words. The Or_Empty forms are set against the plain ones,
// since the two part ways on incomplete or looping links.
class Base_Types : public Entity_Test {};

TEST_F(Base_Types, BaseKindsAndBaseTypes) {
  // These are the kinds for which Is_Base_Type must be false. The loop below runs over all kind
  // numbers, so kinds that are no types at all, such as E_Package, must count as base types too.
  const Entity_Kind subtypes[] = {E_Enumeration_Subtype,
                                  E_Signed_Integer_Subtype,
                                  E_Modular_Integer_Subtype,
                                  E_Ordinary_Fixed_Point_Subtype,
                                  E_Decimal_Fixed_Point_Subtype,
                                  E_Floating_Point_Subtype,
                                  E_Access_Subtype,
                                  E_Array_Subtype,
                                  E_String_Literal_Subtype,
                                  E_Class_Wide_Subtype,
                                  E_Record_Subtype,
                                  E_Record_Subtype_With_Private,
                                  E_Private_Subtype,
                                  E_Limited_Private_Subtype,
                                  E_Incomplete_Subtype,
                                  E_Task_Subtype,
                                  E_Protected_Subtype};
  int not_base = 0;
  for (int k = 0; k < Entity_Kind_Count; ++k) {
    Node_Id e = New_Entity(static_cast<Entity_Kind>(k));
    bool listed = false;
    for (Entity_Kind s : subtypes)
      listed |= s == k;
    EXPECT_EQ(Is_Base_Type(e), !listed) << Entity_Kind_Image(static_cast<Entity_Kind>(k));
    not_base += !Is_Base_Type(e);
    // Listed kinds are left out because New_Entity sets no Etype. Their base type would come back
    // as Empty, as the fresh entity further down shows.
    if (!listed)
      EXPECT_EQ(Base_Type_Of(e), e) << Entity_Kind_Image(static_cast<Entity_Kind>(k));
  }
  // Matches the 17 entries of the list. A kind added both to the list and to Is_Base_Type passes
  // the loop but still fails here until this count is raised.
  EXPECT_EQ(not_base, 17);
  Node_Id integer = New_Type(E_Signed_Integer_Type);
  Node_Id sub = New_Type(E_Signed_Integer_Subtype, integer);
  EXPECT_EQ(Base_Type_Of(sub), integer);
  // A subtype whose Etype was never set: Empty from the Or_Empty form, Etype's 0 otherwise.
  Node_Id fresh = New_Entity(E_Signed_Integer_Subtype);
  EXPECT_EQ(Base_Type_Or_Empty(fresh), Types::Empty);
  EXPECT_EQ(Base_Type_Of(fresh), Types::Empty);
  // Empty as the argument is refused, while an Empty found in the Etype of a real entity is simply
  // returned.
  EXPECT_EQ(Raised([] { Base_Type_Of(Types::Empty); }), Ekind_Message);
}

TEST_F(Base_Types, UnderlyingAndFullBaseTypes) {
  Node_Id rwp = New_Type(E_Record_Type_With_Private);
  // With no full view set there is nothing to look through to, so the answer is Empty and not the
  // type itself.
  EXPECT_EQ(Underlying_Type_Of(rwp), Types::Empty);
  Node_Id parent = New_Type(E_Record_Type);
  // Without a full view, a private type whose Etype is another type resolves to that type.
  Node_Id priv = New_Type(E_Private_Type, parent);
  EXPECT_EQ(Underlying_Type_Of(priv), parent);
  Node_Id self = New_Type(E_Private_Type);
  // A full view that points back at the type itself must end in Empty; following it again would
  // never finish.
  Set_Full_View(self, self);
  EXPECT_EQ(Underlying_Type_Of(self), Types::Empty);
  Node_Id scalar = New_Type(E_Floating_Point_Type);
  EXPECT_EQ(Underlying_Type_Of(scalar), scalar);
  // An entity that is no type is handed back unchanged, as the floating point type above is.
  Node_Id pkg = New_Entity(E_Package);
  EXPECT_EQ(Underlying_Type_Of(pkg), pkg);

  // A private subtype whose base type's full view is a subtype: the full view's base type.
  Node_Id full_base = New_Type(E_Signed_Integer_Type);
  Node_Id full = New_Type(E_Signed_Integer_Subtype, full_base);
  Node_Id pbase = New_Type(E_Private_Type);
  // The path is psub to its base pbase, to the full view full, to that subtype's base full_base.
  // Stopping at the full view would give full, which is not a base type.
  Set_Full_View(pbase, full);
  Node_Id psub = New_Type(E_Private_Subtype, pbase);
  EXPECT_EQ(Full_Base_Type(psub), full_base);
  Node_Id unknown = New_Type(E_Limited_Private_Type);
  // The base type has no full view here, so the private base type itself is the result.
  EXPECT_EQ(Full_Base_Type(New_Type(E_Limited_Private_Subtype, unknown)), unknown);
  EXPECT_EQ(Full_Base_Type_Or_Empty(New_Entity(E_Private_Subtype)), Types::Empty);
}

TEST_F(Base_Types, RootTypes) {
  Node_Id root = New_Type(E_Record_Type);
  Node_Id derived = New_Type(E_Record_Type, root);
  EXPECT_EQ(Root_Type_Of(derived), root);
  EXPECT_EQ(Root_Type_Of(root), root);
  // A class-wide type answers with its Etype and climbs no further: the result is derived,
  // although derived itself has root as its root type.
  Node_Id cw = New_Type(E_Class_Wide_Type, derived);
  EXPECT_EQ(Root_Type_Of(cw), derived);
  // A private type whose Etype is its own full view.
  Node_Id priv = New_Entity(E_Private_Type);
  Node_Id full = New_Type(E_Record_Type);
  Sinfo::Nodes::Set_Etype(priv, full);
  Set_Full_View(priv, full);
  // Climbing would lead from priv to full, which is only another view of the same type, so the
  // walk has to stop at priv.
  EXPECT_EQ(Root_Type_Of(priv), priv);
  // Unset Etypes on the way: Empty from the Or_Empty form.
  Node_Id loose = New_Entity(E_Record_Type);
  EXPECT_EQ(Root_Type_Or_Empty(loose), Types::Empty);
  EXPECT_EQ(Root_Type_Or_Empty(derived), root);

  // A chain that loops back to its start: Program_Error until an error has been counted.
  Node_Id a = New_Entity(E_Record_Type);
  Node_Id b = New_Type(E_Record_Type, a);
  // Closes the ring a, b, a. Neither entity is its own Etype, so the usual end of the climb is
  // never reached and the return to the start has to be noticed.
  Sinfo::Nodes::Set_Etype(a, b);
  // Both counters must be zero for the next expectation, because a nonzero value in either one
  // turns the exception into a plain result.
  EXPECT_EQ(Erroutc::Serious_Error_Count, 0);
  EXPECT_EQ(Errout::Run_Time_Configuration_Violations, 0);
  // Position 0 from rfind means the text begins with PROGRAM_ERROR; the rest of the message is
  // left open.
  EXPECT_EQ(Raised([&] { Root_Type_Of(a); }).rfind("PROGRAM_ERROR", 0), 0u);
  // The Or_Empty form does not raise on the loop even with both counters at zero; it gives the
  // starting type.
  EXPECT_EQ(Root_Type_Or_Empty(a), a);
  Erroutc::Serious_Error_Count = 1;
  EXPECT_EQ(Root_Type_Of(a), a);
  // The first counter goes back to zero before the second is set, which shows that either one
  // alone is enough. Both are globals, so the last line of the test clears the second as well.
  Erroutc::Serious_Error_Count = 0;
  Errout::Run_Time_Configuration_Violations = 1;
  EXPECT_EQ(Root_Type_Of(a), a);
  Errout::Run_Time_Configuration_Violations = 0;
}

TEST_F(Base_Types, CompleteAndDesignatedViews) {
  Node_Id inc = New_Type(E_Incomplete_Type);
  Node_Id full = New_Type(E_Record_Type);
  Node_Id full_cw = New_Type(E_Class_Wide_Type, full);
  Set_Full_View(inc, full);
  Set_Class_Wide_Type(full, full_cw);
  // The class-wide type of an incomplete type has no full view of its own here. Its complete view
  // is found through Etype inc, then the full view full, then the Class_Wide_Type of full, which
  // is full_cw.
  Node_Id inc_cw = New_Type(E_Class_Wide_Type, inc);
  EXPECT_EQ(Complete_View_Of(inc), full);
  EXPECT_EQ(Complete_View_Of(inc_cw), full_cw);
  EXPECT_EQ(Complete_View_Of(full), full);

  Node_Id acc = New_Type(E_Access_Type);
  // The same access type is pointed in turn at an incomplete type, its class-wide type and a
  // complete type. The first two must come back as their complete views, the third unchanged.
  Set_Directly_Designated_Type(acc, inc);
  EXPECT_EQ(Designated_Type_Of(acc), full);
  Set_Directly_Designated_Type(acc, inc_cw);
  EXPECT_EQ(Designated_Type_Of(acc), full_cw);
  Set_Directly_Designated_Type(acc, full);
  EXPECT_EQ(Designated_Type_Of(acc), full);

  Node_Id missing = New_Type(E_Access_Type);
  EXPECT_EQ(Raised([&] { Designated_Type_Of(missing); }),
            Assertion + "einfo-utils:" + std::to_string(Designated_Type_Assertion_Line));
  // Given a fresh entity so that the last expectation compares against a real id. The access type
  // still designates nothing; with Error_Posted set on it, the same call yields the error type
  // instead of raising.
  Stand::Error_Type_Entity = New_Type(E_Void);
  Sinfo::Nodes::Set_Error_Posted(missing, true);
  EXPECT_EQ(Designated_Type_Of(missing), Stand::Error_Type_Entity);
}

TEST_F(Base_Types, StorageReadsTypeFamilyFieldsOnTheBaseType) {
  Node_Id array = New_Type(E_Array_Type);
  Node_Id sub = New_Type(E_Array_Subtype, array);
  Set_Component_Size(array, static_cast<Uintp::Uint>(77));
  EXPECT_EQ(Atree::Field_Holder_Node(sub, Sinfo::Nodes::F_Component_Size), array);
  // Etype stays on the subtype itself. It is the link that leads from sub to array, so looking it
  // up on the base type would lose the way there.
  EXPECT_EQ(Atree::Field_Holder_Node(sub, Sinfo::Nodes::F_Etype), sub);
  // The value was stored through array and is read through sub, which shows that the generic read
  // goes to the holder node as well.
  EXPECT_EQ(Atree::Get_Field_By_Id(sub, Sinfo::Nodes::F_Component_Size), 77u);
  // The tolerant form gives Empty where a type on the way is unset.
  Node_Id loose = New_Entity(E_Array_Subtype);
  EXPECT_EQ(Atree::Field_Holder_Node_If_Typed(loose, Sinfo::Nodes::F_Component_Size), Types::Empty);
}

class Classification : public Entity_Test {};

TEST_F(Classification, KindTests) {
  using Test = bool (*)(Node_Id);
  // Name is the key looked up in a case's True_Of set, so the spelling must agree in both places.
  // A misspelt name there counts as not listed, and the test is then expected to be false.
  struct Row {
    const char* Name;
    Test Fn;
  } tests[] = {
      {"Is_Type", Is_Type},
      {"Is_Elementary", Is_Elementary_Kind_Entity},
      {"Is_Scalar", Is_Scalar_Kind_Entity},
      {"Is_Discrete_Or_Fixed", Is_Discrete_Or_Fixed_Kind_Entity},
      {"Is_Discrete", Is_Discrete_Kind_Entity},
      {"Is_Enumeration", Is_Enumeration_Kind_Entity},
      {"Is_Numeric", Is_Numeric_Kind_Entity},
      {"Is_Integer", Is_Integer_Kind_Entity},
      {"Is_Signed_Integer", Is_Signed_Integer_Kind_Entity},
      {"Is_Modular_Integer", Is_Modular_Integer_Kind_Entity},
      {"Is_Real", Is_Real_Kind_Entity},
      {"Is_Fixed_Point", Is_Fixed_Point_Kind_Entity},
      {"Is_Ordinary_Fixed", Is_Ordinary_Fixed_Kind_Entity},
      {"Is_Decimal_Fixed", Is_Decimal_Fixed_Kind_Entity},
      {"Is_Digits", Is_Digits_Kind_Entity},
      {"Is_Floating_Point", Is_Floating_Point_Kind_Entity},
      {"Is_Access_Type", Is_Access_Type},
      {"Is_Named_Access", Is_Named_Access_Kind_Entity},
      {"Is_Access_Protected_Subprogram_Type", Is_Access_Protected_Subprogram_Type},
      {"Is_Anonymous_Access", Is_Anonymous_Access_Kind_Entity},
      {"Is_Composite", Is_Composite_Kind_Entity},
      {"Is_Aggregate", Is_Aggregate_Kind_Entity},
      {"Is_Array_Type", Is_Array_Type},
      {"Is_Class_Wide_Type", Is_Class_Wide_Type},
      {"Is_Record", Is_Record_Kind_Entity},
      {"Is_Private_Type", Is_Private_Type},
      {"Is_Private_Or_Incomplete", Is_Private_Or_Incomplete_Kind_Entity},
      {"Is_Incomplete", Is_Incomplete_Kind_Entity},
      {"Is_Concurrent_Type", Is_Concurrent_Type},
      {"Is_Task", Is_Task_Kind_Entity},
      {"Is_Protected", Is_Protected_Kind_Entity},
      {"Is_Object", Is_Object_Kind_Entity},
      {"Is_Constant_Object", Is_Constant_Object_Kind_Entity},
      {"Is_Assignable", Is_Assignable_Kind_Entity},
      {"Is_Formal", Is_Formal_Kind_Entity},
      {"Is_Generic_Formal_Object", Is_Generic_Formal_Object_Kind_Entity},
      {"Is_Named_Number", Is_Named_Number_Kind_Entity},
      {"Is_Overloadable", Is_Overloadable_Kind_Entity},
      {"Is_Subprogram", Is_Subprogram},
      {"Is_Subprogram_Or_Entry", Is_Subprogram_Or_Entry_Kind_Entity},
      {"Is_Subprogram_Or_Generic_Subprogram", Is_Subprogram_Or_Generic_Subprogram_Kind_Entity},
      {"Is_Entry", Is_Entry_Kind_Entity},
      {"Is_Generic_Subprogram", Is_Generic_Subprogram_Kind_Entity},
      {"Is_Generic_Unit", Is_Generic_Unit_Kind_Entity},
      {"Is_Package_Or_Generic_Package", Is_Package_Or_Generic_Package},
      {"Is_Concurrent_Body", Is_Concurrent_Body_Kind_Entity},
      {"Is_Formal_Owner", Is_Formal_Owner_Kind_Entity},
      {"Is_Elaborable", Is_Elaborable_Entity},
      {"Is_Frame_Scope", Is_Frame_Scope},
  };
  // The kinds each test holds, as the lists give them, for a few telling kinds.
  struct Case {
    Entity_Kind Kind;
    // The complete set of tests that hold for the kind, not a selection: a test left out must
    // answer false. A new row in tests therefore has to be added to each case where it holds.
    std::set<std::string> True_Of;
  } cases[] = {
      {E_Void, {}},
      {E_Abstract_State, {"Is_Overloadable", "Is_Formal_Owner"}},
      {E_Operator,
       {"Is_Overloadable", "Is_Subprogram", "Is_Subprogram_Or_Entry",
        "Is_Subprogram_Or_Generic_Subprogram", "Is_Formal_Owner", "Is_Elaborable"}},
      {E_Loop_Parameter, {"Is_Object", "Is_Constant_Object"}},
      {E_Generic_In_Parameter, {"Is_Object", "Is_Generic_Formal_Object"}},
      {E_String_Literal_Subtype, {"Is_Type", "Is_Composite", "Is_Aggregate", "Is_Array_Type"}},
      {E_Class_Wide_Subtype,
       {"Is_Type", "Is_Composite", "Is_Aggregate", "Is_Class_Wide_Type", "Is_Record"}},
      {E_Exception_Type, {"Is_Type"}},
      {E_Subprogram_Type, {"Is_Type", "Is_Formal_Owner"}},
      {E_Task_Type,
       {"Is_Type", "Is_Composite", "Is_Concurrent_Type", "Is_Task", "Is_Elaborable",
        "Is_Frame_Scope"}},
      {E_Limited_Private_Type,
       {"Is_Type", "Is_Composite", "Is_Private_Type", "Is_Private_Or_Incomplete"}},
      {E_Anonymous_Access_Protected_Subprogram_Type,
       {"Is_Type", "Is_Elementary", "Is_Access_Type", "Is_Access_Protected_Subprogram_Type",
        "Is_Anonymous_Access"}},
      {E_Decimal_Fixed_Point_Subtype,
       {"Is_Type", "Is_Elementary", "Is_Scalar", "Is_Discrete_Or_Fixed", "Is_Numeric", "Is_Real",
        "Is_Fixed_Point", "Is_Decimal_Fixed", "Is_Digits"}},
      {E_Subprogram_Body, {"Is_Formal_Owner", "Is_Frame_Scope"}},
      {E_Return_Statement, {"Is_Frame_Scope"}},
      {E_Package, {"Is_Package_Or_Generic_Package", "Is_Elaborable"}},
  };
  for (const Case& c : cases) {
    // The entity carries no attributes. That is why Is_Frame_Scope is missing for
    // E_Limited_Private_Type, whose answer depends on its full view.
    Node_Id e = New_Entity(c.Kind);
    for (const Row& t : tests)
      EXPECT_EQ(t.Fn(e), c.True_Of.count(t.Name) == 1)
          << t.Name << " of " << Entity_Kind_Image(c.Kind);
  }
  // Empty has no kind to classify, so the tests must raise and not answer false.
  for (const Row& t : tests)
    EXPECT_EQ(Raised([&] { t.Fn(Types::Empty); }), Ekind_Message) << t.Name;
}

TEST_F(Classification, TestsThatReadAnAttribute) {
  Node_Id lp = New_Entity(E_Limited_Private_Type);
  EXPECT_FALSE(Is_Frame_Scope(lp));
  // A limited private type becomes a frame scope once its full view is a task type. The plain
  // private type below gets the same full view and stays false, so the kind matters as well as the
  // view.
  Set_Full_View(lp, New_Entity(E_Task_Type));
  EXPECT_TRUE(Is_Frame_Scope(lp));
  Node_Id p = New_Entity(E_Private_Type);
  Set_Full_View(p, New_Entity(E_Task_Type));
  EXPECT_FALSE(Is_Frame_Scope(p));

  Node_Id acc = New_Type(E_Access_Type);
  Set_Directly_Designated_Type(acc, New_Entity(E_Subprogram_Type));
  EXPECT_TRUE(Is_Subprogram_Access_Kind_Entity(acc));
  EXPECT_FALSE(Is_Object_Access_Kind_Entity(acc));
  // Only the designated type changes, so the switch from subprogram access to object access comes
  // from that attribute and not from the kind of acc.
  Set_Directly_Designated_Type(acc, New_Type(E_Record_Type));
  EXPECT_TRUE(Is_Object_Access_Kind_Entity(acc));
  // A non-access entity: the designated type is not read.
  EXPECT_FALSE(Is_Object_Access_Kind_Entity(New_Entity(E_Variable)));
  EXPECT_EQ(Parameter_Kind_Of(New_Entity(E_In_Out_Parameter)), E_In_Out_Parameter);
}

TEST_F(Classification, NodeTestsAndSubtypeKinds) {
  Node_Id identifier = Atree::Make_Node_Of_Kind(Sinfo::Nodes::N_Identifier);
  Node_Id e = New_Entity(E_Variable);
  EXPECT_TRUE(Is_Entity_Node_Checked(e));
  EXPECT_FALSE(Is_Entity_Node_Checked(identifier));
  EXPECT_FALSE(Is_Present_Non_Entity(Types::Empty));
  // False has two causes here: Empty is not present, and e is an entity. The identifier node
  // passes both conditions.
  EXPECT_FALSE(Is_Present_Non_Entity(e));
  EXPECT_TRUE(Is_Present_Non_Entity(identifier));
  // Far beyond the table: answered without reading it (the sanitizer build would catch a read).
  EXPECT_TRUE(Is_Present_Non_Entity(2'000'000'000));

  EXPECT_EQ(Subtype_Kind_For(E_Incomplete_Type), E_Incomplete_Subtype);
  // Several kinds may share one subtype kind: an allocator type gives the ordinary access subtype.
  // A record subtype, in the next line, maps to itself.
  EXPECT_EQ(Subtype_Kind_For(E_Allocator_Type), E_Access_Subtype);
  EXPECT_EQ(Subtype_Kind_For(E_Record_Subtype), E_Record_Subtype);
  // Being a subtype kind is not enough to map to itself: the string literal and incomplete
  // subtypes are refused just like kinds that are no types.
  for (Entity_Kind k :
       {E_Void, E_String_Literal_Subtype, E_Incomplete_Subtype, E_Exception_Type, E_Package})
    EXPECT_EQ(Raised([&] { Subtype_Kind_For(k); }).rfind("PROGRAM_ERROR", 0), 0u)
        << Entity_Kind_Image(k);
}

} // namespace
