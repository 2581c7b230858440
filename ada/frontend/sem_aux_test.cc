// The semantic queries: first subtypes and unsigned types, representation items, component
// names, dynamic scopes, discriminants, limitedness, declarations and bodies, and the table.
#include "ada/frontend/sem_aux.h"
#include "ada/frontend/snames.h"
#include "ada/frontend/tree/einfo_chains.h"
#include "ada/frontend/tree/einfo_test_support.h"
#include "ada/frontend/uintp.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Sem_Aux;
using namespace Einfo::Entities;
using namespace Sinfo::Nodes;
using Types::Empty;

// Start of the text for an explicit raise. The tests append the line and the words " explicit
// raise", so 164 gives "PROGRAM_ERROR: sem_aux.adb:164 explicit raise".
const std::string Program_Error = "PROGRAM_ERROR: sem_aux.adb:";
// Text of a failed internal check: Check(223) is the Assertion prefix followed by
// "sem_aux.adb:223". Tests compare the whole text, so two checks in one query are told apart by
// their line numbers.
std::string Check(int line) {
  return Assertion + "sem_aux.adb:" + std::to_string(line);
}

// The helpers build small tree fragments by hand and set just the fields named in them. A test
// that needs a further link, such as a parent or an alias, has to set it itself before it asks the
// query.
class Sem_Aux_Test : public Named_Entity_Test {
protected:
  void SetUp() override {
    Named_Entity_Test::SetUp();
    Uintp::Initialize();
    Sinfo::Utils::Pragma_Map_Count = 0;
  }
  static Node_Id Node(Node_Kind k) { return Atree::Create_Node(k, Types::No_Location); }
  static Name_Id Name(const char* s) { return Namet::Lookup_Or_Enter_Name_From_String(s); }
  // A name node of KIND denoting E.
  static Node_Id Reference(Node_Id e, Node_Kind kind = N_Identifier) {
    Node_Id n = Node(kind);
    Set_Entity_Or_Associated_Node(n, e);
    return n;
  }
  // Entity E declared by a new declaration node of KIND.
  static Node_Id Declare(Node_Id e, Node_Kind kind) {
    // Some callers drop the result, as for the deferred constant, so the queries have to get from
    // E back to this node through the link left by setting the defining identifier.
    Node_Id d = Node(kind);
    Set_Defining_Identifier(d, e);
    return d;
  }
  // The declaration of kind DECLARATION whose specification of kind SPECIFICATION names E.
  static Node_Id Unit_Of(Node_Id e, Node_Kind specification, Node_Kind declaration) {
    // Two levels are built because the queries answer different ones: for a package,
    // Package_Specification_Node gives the inner node and Package_Spec_Node the declaration around
    // it.
    Node_Id spec = Node(specification);
    Set_Defining_Unit_Name(spec, e);
    Node_Id d = Node(declaration);
    Set_Specification(d, spec);
    return d;
  }
  static void Standard(Stand::Standard_Entity_Type s, Node_Id e) {
    Stand::Predefined_Entity_Table[s] = e;
  }
  // The representation-item chain of E: ITEMS in order.
  static void Chain(Node_Id e, std::initializer_list<Node_Id> items) {
    // LAST is the item linked most recently: the first item hangs on E, each later one on its
    // predecessor. The link of the final item is left as it was, and an empty list changes
    // nothing. Two entities may share the same items as long as both list them in the same order,
    // since the links sit on the items.
    Node_Id last = Empty;
    for (Node_Id n : items) {
      if (last == Empty)
        Set_First_Rep_Item(e, n);
      else
        Set_Next_Rep_Item(last, n);
      last = n;
    }
  }
  static Node_Id Pragma(const char* name) {
    Node_Id p = Node(N_Pragma);
    Node_Id id = Node(N_Identifier);
    Set_Chars(id, Name(name));
    Set_Pragma_Identifier(p, id);
    return p;
  }
  static Node_Id Clause(const char* name, Node_Id e) {
    Node_Id c = Node(N_Attribute_Definition_Clause);
    Set_Chars(c, Name(name));
    Set_Entity_Or_Associated_Node(c, e);
    return c;
  }
  static Node_Id Aspect(const char* name, Node_Id e) {
    Node_Id a = Node(N_Aspect_Specification);
    Node_Id id = Node(N_Identifier);
    Set_Chars(id, Name(name));
    Set_Identifier(a, id);
    Set_Entity_Or_Associated_Node(a, e);
    return a;
  }
};

TEST_F(Sem_Aux_Test, FirstSubtype) {
  // Without the predefined entities a type is its own first subtype.
  Node_Id lone = New_Type(E_Signed_Integer_Type);
  EXPECT_EQ(First_Subtype_Of(lone), lone);

  Node_Id integer_base = New_Type(E_Signed_Integer_Type);
  Node_Id integer = New_Type(E_Signed_Integer_Subtype, integer_base);
  Node_Id long_base = New_Type(E_Signed_Integer_Type);
  Node_Id long_integer = New_Type(E_Signed_Integer_Subtype, long_base);
  Standard(Stand::S_Integer, integer);
  Standard(Stand::S_Long_Integer, long_integer);
  // The new subtype is neither in the predefined table nor frozen; it gets its answer because its
  // base type is also the base type of the table's entry. Two integer types are entered so that a
  // query which just took the first one would fail on the long type.
  EXPECT_EQ(First_Subtype_Of(New_Type(E_Signed_Integer_Subtype, integer_base)), integer);
  EXPECT_EQ(First_Subtype_Of(integer_base), integer);
  EXPECT_EQ(First_Subtype_Of(New_Type(E_Signed_Integer_Subtype, long_base)), long_integer);

  // The freeze node names the first subtype, also once it was rewritten as a null statement.
  Node_Id first = New_Type(E_Record_Subtype);
  // In the second pass the base type's freeze node is a null statement, and the link can only be
  // read from its original node.
  for (bool rewritten : {false, true}) {
    Node_Id base = New_Type(E_Record_Type);
    Node_Id freeze = Node(N_Freeze_Entity);
    Set_First_Subtype_Link(freeze, first);
    if (rewritten) {
      Node_Id null = Node(N_Null_Statement);
      Atree::Set_Original_Node(null, freeze);
      freeze = null;
    }
    Set_Freeze_Node(base, freeze);
    // The query is put to a fresh subtype while the freeze node is set on BASE, so the answer has
    // to come by way of the base type.
    EXPECT_EQ(First_Subtype_Of(New_Type(E_Record_Subtype, base)), first) << rewritten;
  }
  // A freeze node without a link gives the base type, even for an integer base of Standard.
  Set_Freeze_Node(long_base, Node(N_Freeze_Entity));
  // The same question gave long_integer above. A freeze node being present is therefore enough to
  // end the search before the predefined table is consulted.
  EXPECT_EQ(First_Subtype_Of(New_Type(E_Signed_Integer_Subtype, long_base)), long_base);

  // A generic formal type: the entity its declaration defines.
  Node_Id formal_base = New_Type(E_Record_Type);
  Node_Id declared = New_Entity(E_Record_Type);
  Node_Id declaration = Declare(declared, N_Formal_Type_Declaration);
  // The parent is set on the base type and not on the subtype. DECLARED is an entity distinct from
  // formal_base, which keeps the two possible answers apart.
  Atree::Set_Parent_Link(formal_base, declaration);
  Node_Id formal = New_Type(E_Record_Subtype, formal_base);
  EXPECT_EQ(First_Subtype_Of(formal), formal_base);
  // The declaration alone does not matter: until this flag is set on the subtype being asked
  // about, the answer stays the base type.
  Set_Is_Generic_Type(formal, true);
  EXPECT_EQ(First_Subtype_Of(formal), declared);
}

TEST_F(Sem_Aux_Test, UnsignedTypeForEachSize) {
  const Stand::Standard_Entity_Type signed_types[] = {
      Stand::S_Short_Short_Integer, Stand::S_Short_Integer,     Stand::S_Integer,
      Stand::S_Long_Integer,        Stand::S_Long_Long_Integer, Stand::S_Long_Long_Long_Integer};
  const int sizes[] = {8, 16, 32, 64, 64, 128};
  // Entry i of the signed and of the unsigned table get the same size, so the index found by
  // comparing sizes also selects the unsigned type.
  for (int i = 0; i < Stand::Unsigned_Type_Count; ++i) {
    Node_Id s = New_Type(E_Signed_Integer_Type);
    Set_Esize(s, Uintp::Uint_From_Int(sizes[i]));
    Standard(signed_types[i], s);
    Node_Id u = New_Type(E_Modular_Integer_Type);
    Set_Esize(u, Uintp::Uint_From_Int(sizes[i]));
    Stand::Standard_Unsigned_Types[i] = u;
  }
  // Long and Long_Long share a size: the first of them answers.
  const int expected[] = {0, 1, 2, 3, 3, 5};
  // Each T is new and appears in neither table, so it can match by size only. The size is set on
  // the base type while the query gets a subtype. For i = 4 the size is 64, entry 3 matches before
  // entry 4, and the result is unsigned type 3.
  for (int i = 0; i < Stand::Unsigned_Type_Count; ++i) {
    Node_Id t = New_Type(E_Signed_Integer_Type);
    Set_Esize(t, Uintp::Uint_From_Int(sizes[i]));
    EXPECT_EQ(Unsigned_Type_For(New_Type(E_Signed_Integer_Subtype, t)),
              Stand::Standard_Unsigned_Types[expected[i]])
        << sizes[i];
  }
  // 24 lies between the sizes 16 and 32: there is no rounding up to the next larger type, the
  // query raises instead.
  Node_Id odd = New_Type(E_Signed_Integer_Type);
  Set_Esize(odd, Uintp::Uint_From_Int(24));
  EXPECT_EQ(Raised([&] { Unsigned_Type_For(odd); }), Program_Error + "164 explicit raise");
  // A modular type fails the check of its kind, and does not end in the raise for an unmatched
  // size.
  EXPECT_EQ(Raised([&] { Unsigned_Type_For(New_Type(E_Modular_Integer_Type)); }), Check(148));
}

TEST_F(Sem_Aux_Test, RepresentationItemsByName) {
  using Snames::Name_Interrupt_Priority;
  using Snames::Name_Priority;
  Node_Id e = New_Type(E_Record_Type);
  Node_Id clause = Clause("interrupt_priority", e);
  Chain(e, {clause});
  // A request for Priority also accepts Interrupt_Priority. The checks on F below show that the
  // reverse does not hold for clauses and aspects.
  EXPECT_EQ(Find_Rep_Item(e, Name_Priority), clause);
  EXPECT_EQ(Find_Rep_Item(e, Name_Interrupt_Priority), clause);

  // Interrupt_Priority finds a pragma meaning Priority, but no clause or aspect of that name.
  Node_Id f = New_Type(E_Record_Type);
  Node_Id priority_clause = Clause("priority", f);
  Node_Id priority_aspect = Aspect("priority", f);
  Chain(f, {priority_clause, priority_aspect});
  EXPECT_EQ(Find_Rep_Item(f, Name_Interrupt_Priority), Empty);
  EXPECT_EQ(Find_Rep_Item(f, Name_Priority), priority_clause);
  Node_Id mapped = Pragma("some_priority");
  Sinfo::Utils::Add_Pragma_Mapping(Name("some_priority"), Name_Priority);
  Chain(f, {priority_clause, priority_aspect, mapped});
  EXPECT_EQ(Find_Rep_Item(f, Name_Interrupt_Priority), mapped);
  EXPECT_EQ(Find_Rep_Pragma(f, Name_Priority), Empty); // the clause comes first
  EXPECT_TRUE(Rep_Item_Present(f, Name_Priority));

  // An aspect of Priority answers Priority as the clause does.
  Node_Id g = New_Type(E_Record_Type);
  Node_Id aspect = Aspect("interrupt_priority", g);
  Chain(g, {aspect});
  EXPECT_EQ(Find_Rep_Item(g, Name_Priority), aspect);
}

TEST_F(Sem_Aux_Test, RepresentationItemsOfParents) {
  // E is a subtype of A; the pragma sits in both chains, the clause is A's own.
  Node_Id a = New_Type(E_Record_Type);
  Node_Id e = New_Type(E_Record_Subtype, a);
  Node_Id declaration = Declare(e, N_Subtype_Declaration);
  // This reference is how Closest_Ancestor_Type gets from E's declaration to A.
  Set_Subtype_Indication(declaration, Reference(a));
  Node_Id pack = Pragma("pack");
  Node_Id size = Clause("size", a);
  // Both chains run through the same two nodes, which is how a subtype comes to share its parent's
  // items.
  Chain(a, {pack, size});
  Chain(e, {pack, size});
  EXPECT_EQ(Closest_Ancestor_Type(e), a);
  EXPECT_EQ(Find_Rep_Item(e, Name("pack")), Empty);
  EXPECT_EQ(Find_Rep_Item(e, Name("size")), Empty);
  EXPECT_EQ(Find_Rep_Item(e, Name("pack"), true), pack);
  EXPECT_EQ(Find_Rep_Item(e, Name("size"), true), size);
  EXPECT_EQ(Find_Rep_Item(a, Name("pack")), pack);
  EXPECT_EQ(Find_Rep_Item(a, Name("size")), size);

  // A rewritten item is followed from its original node; the null statement itself and the
  // original are not answers.
  Node_Id t = New_Type(E_Record_Type);
  Node_Id original = Clause("alignment", t);
  Node_Id null = Node(N_Null_Statement);
  Atree::Set_Original_Node(null, original);
  Node_Id later = Clause("size", t);
  Set_First_Rep_Item(t, null);
  // The link to the next item is on the original node and not on the null statement. A walk that
  // read it from the null statement would miss LATER.
  Set_Next_Rep_Item(original, later);
  EXPECT_EQ(Find_Rep_Item(t, Name("size")), later);
  EXPECT_EQ(Find_Rep_Item(t, Name("alignment")), Empty);
}

TEST_F(Sem_Aux_Test, RepresentationItemsOfTwoNames) {
  Node_Id e = New_Type(E_Record_Type);
  Node_Id pack = Pragma("pack");
  Node_Id size = Clause("size", e);
  Node_Id inline_pragma = Pragma("inline");
  Chain(e, {size, pack, inline_pragma});
  struct Case {
    const char *first, *second;
    Node_Id item, pragma;
  } cases[] = {{"pack", "size", size, pack},   {"size", "pack", size, pack},
               {"inline", "pack", pack, pack}, {"inline", "none", inline_pragma, inline_pragma},
               {"none", "size", size, Empty},  {"none", "other", Empty, Empty}};
  for (const Case& c : cases) {
    EXPECT_EQ(Find_Rep_Item(e, Name(c.first), Name(c.second)), c.item) << c.first << c.second;
    EXPECT_EQ(Find_Rep_Pragma(e, Name(c.first), Name(c.second)), c.pragma) << c.first << c.second;
    EXPECT_EQ(Rep_Pragma_Present(e, Name(c.first), Name(c.second)), c.pragma != Empty);
  }

  Node_Id tagged = New_Type(E_Record_Type);
  // Asking about an untagged type is an error and not a "no". Once the type is tagged, an empty
  // chain simply gives false.
  EXPECT_EQ(Raised([&] { Has_External_Tag_Clause(tagged); }), Check(658));
  Set_Is_Tagged_Type(tagged, true);
  EXPECT_FALSE(Has_External_Tag_Clause(tagged));
  Chain(tagged, {Clause("external_tag", tagged)});
  EXPECT_TRUE(Has_External_Tag_Clause(tagged));
}

TEST_F(Sem_Aux_Test, DistinctComponentNames) {
  // T0 derives from T1, which derives from T2; each declares a component x, T1 also y.
  Node_Id types[3];
  // The types are created before any is linked, because the next loop makes types[i] point to
  // types[i + 1].
  for (Node_Id& t : types) {
    t = New_Type(E_Record_Type);
    Set_Is_Tagged_Type(t, true);
  }
  for (int i = 0; i < 3; ++i) {
    Node_Id declaration = Declare(types[i], N_Full_Type_Declaration);
    // T2 gets a plain record definition and no parent type, which ends the walk over the
    // ancestors.
    Set_Type_Definition(declaration, Node(i < 2 ? N_Derived_Type_Definition : N_Record_Definition));
    if (i < 2)
      Set_Etype(types[i], types[i + 1]);
  }
  auto component = [&](Node_Id t, const char* name) {
    // A component needs both links: its scope leads from the component to its type, the entity
    // chain lets the type's components be searched by name.
    Node_Id c = Named(E_Component, name);
    Set_Scope(c, t);
    Einfo::Utils::Append_Entity_To_Scope(c, t);
    return c;
  };
  Node_Id x = component(types[0], "x");
  Node_Id y = component(types[0], "y");
  component(types[1], "x");
  component(types[1], "y");
  component(types[2], "x");
  EXPECT_EQ(Distinct_Component_Name(x), Name("x")); // no private ancestor
  Set_Has_Private_Ancestor(types[0], true);
  // x is declared in two ancestors, T1 and T2, so N - 1 = 2 and the suffix is 3. y occurs in T1
  // alone and gets 2; z below occurs in no ancestor and keeps its bare name.
  EXPECT_EQ(Distinct_Component_Name(x), Name("x__3"));
  EXPECT_EQ(Distinct_Component_Name(y), Name("y__2"));
  EXPECT_EQ(Distinct_Component_Name(component(types[0], "z")), Name("z"));

  Node_Id untagged = New_Type(E_Record_Type);
  // The private ancestor flag has no effect by itself; the type must be tagged as well.
  Set_Has_Private_Ancestor(untagged, true);
  EXPECT_EQ(Distinct_Component_Name(component(untagged, "x")), Name("x"));
}

TEST_F(Sem_Aux_Test, DynamicScopes) {
  Node_Id standard = New_Entity(E_Package);
  Standard(Stand::S_Standard, standard);
  Node_Id outer = New_Entity(E_Package);
  Set_Scope(outer, standard);
  Node_Id inner = New_Entity(E_Package);
  Set_Scope(inner, outer);
  Node_Id object = New_Entity(E_Variable);
  Set_Scope(object, inner);
  EXPECT_EQ(Outer_Dynamic_Scope(standard), standard);
  // The way out is object, inner, outer, standard. Plain packages are no dynamic scopes, so the
  // walk passes both and ends at Standard.
  EXPECT_EQ(Outer_Dynamic_Scope(object), standard);
  EXPECT_EQ(Closest_Dynamic_Scope(standard), standard);

  Node_Id procedure = New_Entity(E_Procedure);
  Set_Scope(procedure, inner);
  Set_Scope(object, procedure);
  EXPECT_EQ(Outer_Dynamic_Scope(object), procedure);
  EXPECT_EQ(Closest_Dynamic_Scope(procedure), procedure);
  // The two queries differ in where they start: Closest counts the procedure itself, Outer begins
  // with the scope around it and meets only packages up to Standard.
  EXPECT_EQ(Outer_Dynamic_Scope(procedure), standard);

  // A private type whose full view is a task type is the scope, not its full view.
  Node_Id private_view = New_Type(E_Limited_Private_Type);
  Set_Full_View(private_view, New_Type(E_Task_Type));
  Set_Scope(private_view, inner);
  // Despite its name this is a package. It puts one more non-dynamic scope between the object and
  // the private type.
  Node_Id entry = New_Entity(E_Package);
  Set_Scope(entry, private_view);
  Set_Scope(object, entry);
  EXPECT_EQ(Outer_Dynamic_Scope(object), private_view);

  // A generic package body is found on the way out, but not beyond Standard.
  EXPECT_FALSE(Inside_Generic_Body(object));
  Node_Id generic = New_Entity(E_Generic_Package);
  Set_In_Package_Body(generic, true);
  // The generic is placed outside Standard, where the search must not look.
  Set_Scope(standard, generic);
  EXPECT_FALSE(Inside_Generic_Body(object));
  // This has to be undone before the generic is put inside Standard, or the two would each be the
  // scope of the other and the chain would have no end.
  Set_Scope(standard, Empty);
  Set_Scope(generic, standard);
  Set_Scope(outer, generic);
  EXPECT_TRUE(Inside_Generic_Body(object));
}

TEST_F(Sem_Aux_Test, Discriminants) {
  Node_Id t = New_Type(E_Record_Type);
  // The same type without discriminants fails a different check in each query, so the expected
  // lines differ.
  EXPECT_EQ(Raised([&] { Leading_Discriminant(t); }), Check(223));
  EXPECT_EQ(Raised([&] { Leading_Stored_Discriminant(t); }), Check(305));
  Set_Has_Discriminants(t, true);
  Node_Id tag = Named(E_Component, "_tag");
  Node_Id d1 = Named(E_Discriminant, "d1");
  Node_Id d2 = Named(E_Discriminant, "d2");
  Node_Id hidden = Named(E_Discriminant, "h");
  Set_Is_Completely_Hidden(hidden, true);
  for (Node_Id e : {tag, d1, d2, hidden})
    Einfo::Utils::Append_Entity_To_Scope(e, t);
  // The chain is _tag, d1, d2, h. The tag is skipped as it is no discriminant, and the count of 2
  // leaves out the completely hidden h.
  EXPECT_EQ(Leading_Discriminant(t), d1);
  EXPECT_EQ(Discriminant_Count(t), 2);
  // The stored discriminants start at the first completely hidden one, unless it is an itype.
  EXPECT_EQ(Leading_Stored_Discriminant(t), hidden);
  Set_Is_Itype(hidden, true);
  EXPECT_EQ(Leading_Stored_Discriminant(t), d1);

  Node_Id u = New_Type(E_Record_Type);
  Set_Has_Discriminants(u, true);
  Einfo::Utils::Append_Entity_To_Scope(Named(E_Component, "c"), u);
  // The flag claims discriminants but the chain holds only a component. The stored query treats
  // that as an error, while the two below answer Empty and 0.
  EXPECT_EQ(Raised([&] { Leading_Stored_Discriminant(u); }), Check(278));
  EXPECT_EQ(Leading_Discriminant(u), Empty);
  EXPECT_EQ(Discriminant_Count(u), 0);
}

TEST_F(Sem_Aux_Test, PassingAndLimitedness) {
  Node_Id integer = New_Type(E_Signed_Integer_Type);
  Node_Id plain = New_Type(E_Record_Type);
  Node_Id tagged = New_Type(E_Record_Type);
  Set_Is_Tagged_Type(tagged, true);
  Node_Id holder = New_Type(E_Record_Type); // a component of a tagged type
  Node_Id c = New_Entity(E_Component);
  Set_Etype(c, tagged);
  Einfo::Utils::Append_Entity_To_Scope(c, holder);
  Node_Id array = New_Type(E_Array_Type);
  // The array is untagged itself; it is passed by reference because of its component type, as
  // HOLDER is because of its component.
  Set_Component_Type(array, tagged);
  Node_Id private_view = New_Type(E_Private_Type);
  Set_Full_View(private_view, integer);
  Node_Id incomplete = New_Type(E_Incomplete_Type);
  Node_Id task = New_Type(E_Task_Type);
  Node_Id limited = New_Type(E_Record_Type);
  Set_Is_Limited_Record(limited, true);
  Node_Id with_limited = New_Type(E_Record_Type);
  Node_Id lc = New_Entity(E_Component);
  Set_Etype(lc, limited);
  Einfo::Utils::Append_Entity_To_Scope(lc, with_limited);
  // By copy and by reference are not opposites: PLAIN and INCOMPLETE are neither. The private type
  // answers as its full view, the integer type, does. WITH_LIMITED is limited solely through the
  // type of its component.
  struct Case {
    Node_Id t;
    bool by_copy, by_reference, immutably_limited, limited;
  } cases[] = {{integer, true, false, false, false},     {plain, false, false, false, false},
               {tagged, false, true, false, false},      {holder, false, true, false, false},
               {array, false, true, false, false},       {private_view, true, false, false, false},
               {incomplete, false, false, false, false}, {task, false, true, true, true},
               {limited, false, true, true, true},       {with_limited, false, true, true, true}};
  for (const Case& k : cases) {
    EXPECT_EQ(Passed_By_Copy(k.t), k.by_copy) << k.t;
    EXPECT_EQ(Passed_By_Reference(k.t), k.by_reference) << k.t;
    EXPECT_EQ(Type_Is_Immutably_Limited(k.t), k.immutably_limited) << k.t;
    EXPECT_EQ(Type_Is_Limited(k.t), k.limited) << k.t;
  }
  // The row above expected false for this same entity, so the tagged flag alone turns an
  // incomplete type into one passed by reference.
  Set_Is_Tagged_Type(incomplete, true);
  EXPECT_TRUE(Passed_By_Reference(incomplete));
  EXPECT_TRUE(View_Is_Limited(task));
  EXPECT_FALSE(View_Is_Limited(with_limited)); // only through its components
  EXPECT_EQ(Raised([&] { Subtype_Is_Definite(New_Entity(E_Variable)); }), Check(924));
  EXPECT_TRUE(Subtype_Is_Definite(plain));
  // An array type, as opposed to a constrained subtype of it, leaves its bounds open and so is
  // indefinite.
  EXPECT_FALSE(Subtype_Is_Definite(array));
}

TEST_F(Sem_Aux_Test, DeclarationsAndBodies) {
  // procedure P is declared in package K; its body entity B is P's completion.
  Node_Id k = New_Entity(E_Package);
  Node_Id k_declaration = Unit_Of(k, N_Package_Specification, N_Package_Declaration);
  Node_Id k_spec = Specification(k_declaration);
  EXPECT_EQ(Package_Specification_Node(k), k_spec);
  EXPECT_EQ(Package_Spec_Node(k), k_declaration);
  EXPECT_EQ(Package_Body_Node(k), Empty);
  EXPECT_EQ(Unit_Declaration_Of(k), k_declaration);
  EXPECT_EQ(Raised([&] { Package_Spec_Node(New_Entity(E_Procedure)); }), Check(1434));

  Node_Id p = New_Entity(E_Procedure);
  Node_Id p_declaration = Unit_Of(p, N_Procedure_Specification, N_Subprogram_Declaration);
  Node_Id p_spec = Specification(p_declaration);
  Node_Id b = New_Entity(E_Subprogram_Body);
  Node_Id p_body = Unit_Of(b, N_Procedure_Specification, N_Subprogram_Body);
  // The link runs from the declaration to the body's entity, and the body node is then reached
  // from B. With no such link, as for package K above, the result is Empty.
  Set_Corresponding_Body(p_declaration, b);
  EXPECT_EQ(Subprogram_Spec_Node(p), p_declaration);
  EXPECT_EQ(Subprogram_Body_Entity_Of(p), b);
  EXPECT_EQ(Subprogram_Body_Node(p), p_body);
  EXPECT_EQ(Unit_Declaration_Of(p), p_declaration);
  EXPECT_TRUE(Is_Body_Node(p_body));
  EXPECT_FALSE(Is_Body_Node(k_declaration));
  EXPECT_FALSE(Is_Formal_Of_Generic(p));

  // A renaming Q of P finds P's specification through its alias.
  Node_Id q = New_Entity(E_Procedure);
  Atree::Set_Parent_Link(q, Node(N_Subprogram_Renaming_Declaration));
  // The renaming declaration has no specification of its own here, so until an alias is set there
  // is nowhere left to look.
  EXPECT_EQ(Raised([&] { Subprogram_Specification_Node(q); }), Check(1533));
  Set_Renamed_Or_Alias(q, p);
  EXPECT_EQ(Subprogram_Specification_Node(q), p_spec);
  EXPECT_EQ(Final_Alias(q), p);
  // An alias chain that comes back fails, also when the cycle is longer than one.
  Set_Renamed_Or_Alias(p, p);
  EXPECT_EQ(Raised([&] { Final_Alias(q); }), Check(1549));
  // The chain is now q, p, q: no entity is its own alias, so comparing each entity just with the
  // next would not detect the cycle.
  Set_Renamed_Or_Alias(p, q);
  EXPECT_EQ(Raised([&] { Final_Alias(q); }), Check(1549));

  // An operator answers its parent at once; a lone entity has no unit declaration.
  Node_Id op = New_Entity(E_Operator);
  Node_Id op_parent = Node(N_Subprogram_Body);
  // An identifier is no unit declaration, yet it is returned: for an operator the kind of the
  // parent is not examined.
  Atree::Set_Parent_Link(op, Node(N_Identifier));
  EXPECT_EQ(Unit_Declaration_Of(op), Atree::Parent_Of(op));
  Atree::Set_Parent_Link(op, op_parent);
  EXPECT_EQ(Unit_Declaration_Of(op), op_parent);
  EXPECT_EQ(Raised([&] { Unit_Declaration_Of(New_Entity(E_Variable)); }),
            Program_Error + "1676 explicit raise");

  // A deferred constant's value is that of its full declaration.
  Node_Id deferred = New_Entity(E_Constant);
  Declare(deferred, N_Object_Declaration);
  Node_Id full = New_Entity(E_Constant);
  Node_Id full_declaration = Declare(full, N_Object_Declaration);
  Node_Id value = Node(N_Integer_Literal);
  Set_Expression(full_declaration, value);
  // The deferred declaration has no expression, so its value can only be reached through the full
  // view.
  Set_Full_View(deferred, full);
  EXPECT_EQ(Constant_Value_Of(deferred), value);
  EXPECT_EQ(Constant_Value_Of(full), value);
}

TEST_F(Sem_Aux_Test, InitializeEmptiesTheTable) {
  Initialize();
  // The table's low bound is 0, so an empty table has its last index one below, at -1.
  EXPECT_EQ(Obsolescent_Warnings.Last(), -1);
  Obsolescent_Warnings.Append({Empty, 1});
  Obsolescent_Warnings.Append({Empty, 2});
  Obsolescent_Warnings.Locked = true;
  EXPECT_EQ(Raised([&] {
              Obsolescent_Warnings.Append({Empty, 3});
            }),
            Assertion + "table.adb:75 instantiated at sem_aux.ads:56");
  Initialize();
  // Starting again has to drop both entries and the lock, and bring the length back to the initial
  // 50 given in the table's declaration, scaled by the size factor.
  EXPECT_EQ(Obsolescent_Warnings.Last(), -1);
  EXPECT_FALSE(Obsolescent_Warnings.Locked);
  EXPECT_EQ(Obsolescent_Warnings.Length, 50 * Opt::Table_Size_Factor);
}

} // namespace
