// Declaration nodes, renaming views, entity chains and the iterators.
#include "ada/frontend/tree/einfo_chains.h"
#include "ada/frontend/tree/einfo_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace Einfo::Entities;
using namespace Einfo::Utils;
using namespace Sinfo::Nodes;
using Types::Empty;
using Types::Node_Id;

// Tests the chain functions on small trees made by hand, with only the links and fields that a
// case needs. The helpers make a bare node, put a new parent above a node, or append a new entity
// to a scope, so the order of In_Scope calls is the order of the chain under test. Raised gives
// the text of the failed assertion, which is compared with the expected line constant to show
// which check fired.
class Chains : public Entity_Test {
protected:
  static Node_Id Node(Node_Kind k) { return Atree::Create_Node(k, Types::No_Location); }
  // Returns the new parent, not the child, so nested calls build a tree from the inside out. Only
  // the child's parent link is set; the parent does not list the child.
  static Node_Id Under(Node_Id child, Node_Kind k) {
    Node_Id p = Node(k);
    Atree::Set_Parent_Link(child, p);
    return p;
  }
  static Node_Id In_Scope(Entity_Kind k, Node_Id scope) {
    Node_Id e = New_Entity(k);
    Append_Entity_To_Scope(e, scope);
    return e;
  }
};

TEST_F(Chains, DeclarationNode) {
  // A child unit's name: the defining program unit name and the expanded name are climbed.
  Node_Id unit = New_Entity(E_Package);
  Set_Is_Child_Unit(unit, true);
  // From the innermost call outwards this gives unit, defining program unit name, expanded name,
  // package specification. The first two parents are climbed and the third is the answer.
  Node_Id spec = Under(Under(Under(unit, N_Defining_Program_Unit_Name), N_Expanded_Name),
                       N_Package_Specification);
  EXPECT_EQ(Declaration_Node(unit), spec);
  Node_Id var = New_Entity(E_Variable);
  // A selected component is climbed for any entity, so the variable need not be a child unit.
  Node_Id decl = Under(Under(var, N_Selected_Component), N_Object_Declaration);
  EXPECT_EQ(Declaration_Node(var), decl);

  // In each row the entity has one parent of the given kind, and the result must be that parent or
  // Empty.
  struct Case {
    const char* what;
    Node_Kind parent;
    bool itype;
    bool empty;
  } cases[] = {
      {"itype under an object declaration", N_Object_Declaration, true, true},
      {"itype under a full type declaration", N_Full_Type_Declaration, true, false},
      {"itype under a subtype declaration", N_Subtype_Declaration, true, false},
      {"under an assignment", N_Assignment_Statement, false, true},
      {"under a type conversion", N_Type_Conversion, false, true},
      {"under a procedure call", N_Procedure_Call_Statement, false, true},
  };
  for (const Case& c : cases) {
    Node_Id e = New_Entity(E_Variable);
    // The first three rows differ only in the parent kind, which shows that an itype keeps just
    // the two type declarations. The other rows are not itypes and reach Empty through the list of
    // refused parents.
    Set_Is_Itype(e, c.itype);
    Node_Id p = Under(e, c.parent);
    EXPECT_EQ(Declaration_Node(e), c.empty ? Empty : p) << c.what;
  }

  // An incomplete type with a full view: the full view's declaration; the subtype its own.
  Node_Id full = New_Type(E_Record_Type);
  Node_Id full_decl = Under(full, N_Full_Type_Declaration);
  Node_Id incomplete = New_Type(E_Incomplete_Type);
  // The incomplete type has a declaration of its own, so the test can tell the two possible
  // answers apart.
  Under(incomplete, N_Incomplete_Type_Declaration);
  Set_Full_View(incomplete, full);
  EXPECT_EQ(Declaration_Node(incomplete), full_decl);
  Node_Id inc_sub = New_Type(E_Incomplete_Subtype, incomplete);
  Node_Id sub_decl = Under(inc_sub, N_Subtype_Declaration);
  // The subtype gets a full view as well, which shows that the kind decides the redirection and
  // not the presence of a full view.
  Set_Full_View(inc_sub, full);
  EXPECT_EQ(Declaration_Node(inc_sub), sub_decl);

  // Under a range: refused until a serious error has been counted.
  Node_Id odd = New_Entity(E_Constant);
  Node_Id range = Under(odd, N_Range);
  EXPECT_EQ(Raised([&] { Declaration_Node(odd); }),
            Assertion + "Declaration_Node incorrect kind: N_RANGE");
  // The error count switches the kind test off, so this step has to follow the one that expects
  // the assertion. The same node is then returned unchanged.
  Erroutc::Serious_Error_Count = 1;
  EXPECT_EQ(Declaration_Node(odd), range);
}

TEST_F(Chains, RenamingViews) {
  Node_Id target = New_Entity(E_Procedure);
  Node_Id renaming = New_Entity(E_Package);
  // The package is a valid owner, so only the empty value can be at fault.
  EXPECT_EQ(Raised([&] { Set_Renaming_Target_Entity(renaming, Empty); }),
            Utils_Body(Lines::Set_Target_Entity_Value));
  // Here the value is valid and the variable is an object kind, so the owner check fires.
  EXPECT_EQ(Raised([&] { Set_Renaming_Target_Entity(New_Entity(E_Variable), target); }),
            Utils_Body(Lines::Set_Target_Entity));
  Set_Renaming_Target_Entity(renaming, target);
  EXPECT_EQ(Renaming_Target_Entity_Of(renaming), target);
  // A package is not an object kind, so the general view takes the entity rule and agrees with the
  // specific one.
  EXPECT_EQ(Renaming_Target_Of(renaming), target);

  Node_Id proc = New_Entity(E_Procedure);
  Set_Subprogram_Alias(proc, target);
  // Storing Empty over a real alias shows that an alias can be cleared, unlike an entity target.
  Set_Subprogram_Alias(proc, Empty);
  EXPECT_EQ(Subprogram_Alias_Of(proc), Empty);
  EXPECT_EQ(Raised([&] { Set_Subprogram_Alias(New_Entity(E_Variable), target); }),
            Utils_Body(Lines::Set_Alias_Entity));
  // An identifier is an expression but not a defining name, so it is refused as an alias and
  // accepted below as an object target.
  Node_Id expr = Node(N_Identifier);
  EXPECT_EQ(Raised([&] { Set_Subprogram_Alias(proc, expr); }), Utils_Body(Lines::Set_Alias_Value));

  Node_Id obj = New_Entity(E_Variable);
  // Empty is a legal object target, and a later value may replace it.
  Set_Renaming_Target_Object(obj, Empty);
  Set_Renaming_Target_Object(obj, expr);
  EXPECT_EQ(Renaming_Target_Object_Of(obj), expr);
  EXPECT_EQ(Renaming_Target_Of(obj), expr);
  // A refused value leaves the attribute as it was.
  EXPECT_EQ(Raised([&] { Set_Renaming_Target_Object(obj, target); }),
            Utils_Body(Lines::Set_Target_Object_Value));
  // Reads the raw field, so the result does not depend on the checks of a view.
  EXPECT_EQ(Renamed_Or_Alias(obj), expr);
  // The object setter took Empty for this same variable, but the expression setter does not.
  EXPECT_EQ(Raised([&] { Set_Renaming_Target_Expression(obj, Empty); }),
            Utils_Body(Lines::Set_Target_Expression));
  // A formal takes any value.
  Node_Id formal = New_Entity(E_In_Parameter);
  // The value is the procedure that was refused for the variable above; only the kind of the owner
  // differs.
  Set_Renaming_Target_Object(formal, target);
  EXPECT_EQ(Renaming_Target_Object_Of(formal), target);
}

TEST_F(Chains, RemoveKeepsTheChainConsistent) {
  // One row for each branch of the removal: a sole entity, the first, the last, and one with
  // neighbours on both sides.
  struct Case {
    const char* what;
    int count, removed;
  } cases[] = {{"only", 1, 0}, {"first", 3, 0}, {"middle", 3, 1}, {"last", 3, 2}};
  for (const Case& c : cases) {
    Node_Id scope = New_Entity(E_Package);
    std::vector<Node_Id> chain;
    for (int i = 0; i < c.count; ++i)
      chain.push_back(In_Scope(E_Variable, scope));
    Node_Id gone = chain[c.removed];
    Remove_Entity_From_Scope(gone);
    // The vector is the expected chain after removal. For the middle row it goes from three
    // entities to the first and third, which must then be linked to each other.
    chain.erase(chain.begin() + c.removed);
    EXPECT_EQ(Next_Entity(gone), Empty) << c.what;
    EXPECT_EQ(Prev_Entity(gone), Empty) << c.what;
    // The removed entity loses its links but still names its old scope.
    EXPECT_EQ(Scope(gone), scope) << c.what;
    EXPECT_EQ(First_Entity(scope), chain.empty() ? Empty : chain.front()) << c.what;
    EXPECT_EQ(Last_Entity(scope), chain.empty() ? Empty : chain.back()) << c.what;
    // Both directions are compared, since a removal that repaired only the next links would still
    // pass a forward walk.
    for (size_t i = 0; i < chain.size(); ++i) {
      EXPECT_EQ(Prev_Entity(chain[i]), i == 0 ? Empty : chain[i - 1]) << c.what;
      EXPECT_EQ(Next_Entity(chain[i]), i + 1 == chain.size() ? Empty : chain[i + 1]) << c.what;
    }
  }
  Node_Id scope = New_Entity(E_Package);
  Node_Id a = In_Scope(E_Variable, scope);
  Node_Id b = In_Scope(E_Variable, scope);
  Unlink_Following_Entity(a);
  // Both sides of the cut are checked, because B must not point back to A.
  EXPECT_EQ(Next_Entity(a), Empty);
  EXPECT_EQ(Prev_Entity(b), Empty);
}

TEST_F(Chains, ScopeDepthAndBounds) {
  Node_Id proc = New_Entity(E_Procedure);
  Set_Scope_Depth_Value(proc, Uintp::Uint_From_Int(3));
  Node_Id rec = New_Type(E_Record_Type);
  // The record is given no depth, so the 3 expected below has to come from the procedure around
  // it.
  Set_Scope(rec, proc);
  Node_Id comp = New_Entity(E_Component);
  Set_Scope(comp, rec);
  EXPECT_TRUE(Uintp::Uint_Eq(Scope_Depth_Of(rec), 3));
  EXPECT_FALSE(Has_Scope_Depth(rec));
  // A new package has no depth set and gives 0, not a failure.
  EXPECT_TRUE(Uintp::Uint_Eq(Scope_Depth_Or_Zero(New_Entity(E_Package)), 0));
  EXPECT_TRUE(Uintp::Uint_Eq(Scope_Depth_Or_Zero(proc), 3));

  // Bounds through a subtype indication's range constraint.
  Node_Id integer = New_Type(E_Signed_Integer_Type);
  Node_Id range = Node(N_Range);
  Node_Id lo = Node(N_Integer_Literal), hi = Node(N_Integer_Literal);
  Set_Low_Bound(range, lo);
  Set_High_Bound(range, hi);
  // The type's range is reached in three steps, from the indication to its constraint and on to
  // the range, so the bounds can be found only if the indication is unwrapped.
  Node_Id ind = Node(N_Subtype_Indication);
  Node_Id cons = Node(N_Range_Constraint);
  Set_Range_Expression(cons, range);
  Set_Constraint(ind, cons);
  Set_Scalar_Range(integer, ind);
  EXPECT_EQ(Type_Low_Bound_Of(integer), lo);
  EXPECT_EQ(Type_High_Bound_Of(integer), hi);
}

TEST_F(Chains, FormalIteration) {
  // The literal is an accepted owner without formals, while the package on the next statement is
  // no owner at all and fails the check.
  EXPECT_EQ(First_Formal_Entity(New_Entity(E_Enumeration_Literal)), Empty);
  EXPECT_EQ(Raised([&] { First_Formal_Entity(New_Entity(E_Package)); }),
            Utils_Body(Lines::First_Formal));

  // A, internal, B, a non-internal variable, C: the walk stops before the variable.
  Node_Id proc = New_Entity(E_Procedure);
  Node_Id a = In_Scope(E_In_Parameter, proc);
  Node_Id internal = In_Scope(E_Constant, proc);
  Set_Is_Internal(internal, true);
  Node_Id b = In_Scope(E_Out_Parameter, proc);
  In_Scope(E_Variable, proc);
  // This parameter lies beyond the variable, so it must not be reached, counted or returned as the
  // last formal.
  In_Scope(E_In_Parameter, proc);
  EXPECT_EQ(First_Formal_Entity(proc), a);
  EXPECT_EQ(Next_Formal_Entity(a), b);
  Node_Id f = b;
  Advance_Next_Formal(f);
  EXPECT_EQ(f, Empty);
  EXPECT_EQ(Last_Formal_Entity(proc), b);
  // A and B are counted; the internal constant between them is skipped.
  EXPECT_EQ(Formal_Count(proc), 2);

  // Only generic subprograms skip leading non-formals.
  Node_Id plain = New_Entity(E_Procedure);
  // The same chain of a constant and then a parameter is built for both owners, so the different
  // answers come from the owner's kind alone.
  In_Scope(E_Constant, plain);
  In_Scope(E_In_Parameter, plain);
  EXPECT_EQ(First_Formal_Entity(plain), Empty);
  Node_Id generic = New_Entity(E_Generic_Procedure);
  In_Scope(E_Constant, generic);
  Node_Id gf = In_Scope(E_In_Parameter, generic);
  EXPECT_EQ(First_Formal_Entity(generic), gf);

  // Extra formals only.
  Node_Id func = New_Entity(E_Function);
  // The extra formals are not appended to the function's chain, so they can be reached only
  // through the extra formal links, and the ordinary first formal is Empty.
  Node_Id x1 = New_Entity(E_In_Parameter), x2 = New_Entity(E_In_Parameter);
  Set_Extra_Formals(func, x1);
  Set_Extra_Formal(x1, x2);
  EXPECT_EQ(First_Formal_With_Extras_Entity(func), x1);
  EXPECT_EQ(Next_Formal_With_Extras_Entity(x1), x2);
  EXPECT_EQ(First_Formal_Entity(func), Empty);
}

TEST_F(Chains, ComponentsAndDiscriminants) {
  Node_Id rec = New_Type(E_Record_Type);
  // The chain runs d1, itype, hidden discriminant, d2, c1, constant, c2, so each walk below has
  // something to step over.
  Node_Id d1 = In_Scope(E_Discriminant, rec);
  Node_Id itype = In_Scope(E_Signed_Integer_Subtype, rec);
  Set_Is_Itype(itype, true);
  Node_Id hidden = In_Scope(E_Discriminant, rec);
  Set_Is_Completely_Hidden(hidden, true);
  Node_Id d2 = In_Scope(E_Discriminant, rec);
  Node_Id c1 = In_Scope(E_Component, rec);
  In_Scope(E_Constant, rec);
  Node_Id c2 = In_Scope(E_Component, rec);
  // The itype is passed over, then the hidden discriminant because its visibility differs from
  // that of d1.
  EXPECT_EQ(Next_Discriminant_Entity(d1), d2);
  Node_Id d = d2;
  Advance_Next_Discriminant(d);
  EXPECT_EQ(d, Empty); // the first component ends the discriminants
  EXPECT_EQ(First_Component_Entity(rec), c1);
  // The constant between the components does not end this walk, in contrast to the discriminant
  // walk, which stops at the first foreign entity.
  EXPECT_EQ(Next_Component_Entity(c1), c2);
  EXPECT_EQ(First_Component_Or_Discriminant_Entity(rec), d1);
  EXPECT_EQ(Next_Component_Or_Discriminant_Entity(d2), c1);
  EXPECT_EQ(Raised([&] { Next_Discriminant_Entity(c1); }), Utils_Body(Lines::Next_Discriminant));
  // An array type lies outside the accepted kinds and has no discriminants.
  EXPECT_EQ(Raised([&] { First_Component_Entity(New_Type(E_Array_Type)); }),
            Utils_Body(Lines::First_Component));
  // Another kind with discriminants may ask for components or discriminants.
  Node_Id priv = New_Type(E_Private_Type);
  Set_Has_Discriminants(priv, true);
  // The discriminant flag lets the private type pass the check; its chain is empty, so the answer
  // is Empty and not an assertion.
  EXPECT_EQ(First_Component_Or_Discriminant_Entity(priv), Empty);

  Node_Id prot = New_Type(E_Protected_Type);
  In_Scope(E_Entry, prot);
  In_Scope(E_Component, prot);
  In_Scope(E_Entry_Family, prot);
  // The entry and the entry family count one each, and the component between them is ignored.
  EXPECT_EQ(Entry_Count(prot), 2);
  EXPECT_EQ(Raised([&] { Entry_Count(rec); }), Utils_Body(Lines::Entry_Count));
}

TEST_F(Chains, Dimensions) {
  // No index is set, so the 1 comes from the kind alone.
  EXPECT_EQ(Dimension_Count(New_Type(E_String_Literal_Subtype)), 1);
  Node_Id matrix = New_Type(E_Array_Type);
  List_Id indexes = Nlists::New_List();
  Node_Id i1 = Node(N_Identifier), i2 = Node(N_Range);
  Nlists::Append_Node(i1, indexes);
  Nlists::Append_Node(i2, indexes);
  // The type points only to the first index; the second is found through the list that holds both.
  Set_First_Index(matrix, i1);
  EXPECT_EQ(Dimension_Count(matrix), 2);
  EXPECT_EQ(Next_Index_Node(i1), i2);
  // An index list holding a node of no index kind.
  Node_Id bad = New_Type(E_Array_Type);
  List_Id odd = Nlists::New_List();
  Node_Id j1 = Node(N_Identifier);
  Nlists::Append_Node(j1, odd);
  Nlists::Append_Node(Node(N_Null_Statement), odd);
  Set_First_Index(bad, j1);
  // The identifier passes as argument and the null statement after it fails as result, so the
  // constant is Next_Index_Result and not Index_Node.
  EXPECT_EQ(Raised([&] { Dimension_Count(bad); }), Utils_Body(Lines::Next_Index_Result));
}

} // namespace
