// Attribute-based queries, representation items, type support subprograms and numeric model
// values.
#include "ada/frontend/tree/einfo_queries.h"

#include "ada/frontend/namet.h"
#include "ada/frontend/tree/elists.h"
#include "ada/frontend/tree/nlists.h"
#include "ada/frontend/tree/sinfo_utils.h"
#include "ada/rtl/exceptions.h"

#include <string>

namespace Einfo::Utils {

using namespace Sinfo::Nodes;
using Uintp::Uint;
using Urealp::Ureal;

namespace {

constexpr Node_Id Empty = Types::Empty;

bool Present(Node_Id n) {
  return Atree::Present_Node(n);
}
void Check(bool ok, Types::Int line) {
  if (!ok) [[unlikely]]
    Raise_Assertion(line);
}

} // namespace

// --- Attribute-based queries

bool Is_Foreign_Convention_Entity(Node_Id e) {
  Snames::Convention_Id c = Basic_Convention(e);
  return c > Snames::Convention_Ada_Pass_By_Reference ||
         (c == Snames::Convention_Intrinsic && Present(Interface_Name(e)));
}

bool Is_Entity_Name_Node(Node_Id n) {
  switch (Nkind(n)) {
  case N_Expanded_Name:
  case N_Identifier:
  case N_Operator_Symbol:
    return true;
  case N_Attribute_Reference:
    return Snames::Is_Entity_Attribute_Name(Attribute_Name(n));
  default:
    return false;
  }
}

namespace {
void Collect_Constituents(Elist_Id list, Elist_Id& result) {
  if (!Elists::Present_Elist(list))
    return;
  for (Elists::Elmt_Id m = Elists::First_Elmt_Of(list); Elists::Present_Elmt(m);
       m = Elists::Next_Elmt_Of(m)) {
    Node_Id c = Elists::Elmt_Node(m);
    bool state = Ekind(c) == E_Abstract_State;
    if (state && Has_Visible_Refinement(c)) {
      Collect_Constituents(Refinement_Constituents(c), result);
    } else if (state && Has_Partial_Visible_Refinement(c)) {
      Elists::Append_New_Element(c, result);
      Collect_Constituents(Part_Of_Constituents(c), result);
    } else {
      Elists::Append_New_Element(c, result);
    }
  }
}
} // namespace

Elist_Id Visible_Refinement_Constituents(Node_Id state) {
  Check(Ekind(state) == E_Abstract_State, Lines::Refinement_State);
  if (Has_Visible_Refinement(state))
    return Refinement_Constituents(state);
  if (!Has_Partial_Visible_Refinement(state))
    Standard::Raise_Program_Error("einfo-utils", Lines::Refinement_Raise);
  Elist_Id result = Elists::No_Elist;
  Collect_Constituents(Part_Of_Constituents(state), result);
  return result;
}

// --- Representation items and layout

Node_Id Attribute_Definition_Clause_Of(Node_Id e, Snames::Attribute_Id a) {
  for (Node_Id n = First_Rep_Item(e); Present(n); n = Next_Rep_Item(n))
    if (Nkind(n) == N_Attribute_Definition_Clause && Snames::Attribute_Id_Of(Chars(n)) == a)
      return n;
  return Empty;
}
Node_Id Address_Clause_Of(Node_Id e) {
  return Attribute_Definition_Clause_Of(e, Snames::Attribute_Address);
}
Node_Id Alignment_Clause_Of(Node_Id e) {
  return Attribute_Definition_Clause_Of(e, Snames::Attribute_Alignment);
}
Node_Id Object_Size_Clause_Of(Node_Id e) {
  return Attribute_Definition_Clause_Of(e, Snames::Attribute_Object_Size);
}
Node_Id Stream_Size_Clause_Of(Node_Id e) {
  return Attribute_Definition_Clause_Of(e, Snames::Attribute_Stream_Size);
}
Node_Id Size_Clause_Of(Node_Id e) {
  Node_Id n = Attribute_Definition_Clause_Of(e, Snames::Attribute_Size);
  return Present(n) ? n : Attribute_Definition_Clause_Of(e, Snames::Attribute_Value_Size);
}
Node_Id Record_Representation_Clause_Of(Node_Id e) {
  for (Node_Id n = First_Rep_Item(e); Present(n); n = Next_Rep_Item(n))
    if (Nkind(n) == N_Record_Representation_Clause)
      return n;
  return Empty;
}

namespace {
enum class Pragma_List { Classifications, Test_Cases, Pre_Post, Rep_Items };
Pragma_List List_Of(Snames::Pragma_Id p) {
  using namespace Snames;
  switch (p) {
  case Pragma_Abstract_State:
  case Pragma_Async_Readers:
  case Pragma_Async_Writers:
  case Pragma_Attach_Handler:
  case Pragma_Constant_After_Elaboration:
  case Pragma_Depends:
  case Pragma_Effective_Reads:
  case Pragma_Effective_Writes:
  case Pragma_Extensions_Visible:
  case Pragma_Global:
  case Pragma_Initial_Condition:
  case Pragma_Initializes:
  case Pragma_Interrupt_Handler:
  case Pragma_No_Caching:
  case Pragma_Part_Of:
  case Pragma_Refined_Depends:
  case Pragma_Refined_Global:
  case Pragma_Refined_State:
  case Pragma_Side_Effects:
  case Pragma_Volatile_Function:
    return Pragma_List::Classifications;
  case Pragma_Always_Terminates:
  case Pragma_Contract_Cases:
  case Pragma_Exceptional_Cases:
  case Pragma_Exit_Cases:
  case Pragma_Program_Exit:
  case Pragma_Subprogram_Variant:
  case Pragma_Test_Case:
    return Pragma_List::Test_Cases;
  case Pragma_Postcondition:
  case Pragma_Precondition:
  case Pragma_Refined_Post:
    return Pragma_List::Pre_Post;
  default:
    return Pragma_List::Rep_Items;
  }
}
bool Is_Pragma(Node_Id n, Snames::Pragma_Id p) {
  return Nkind(n) == N_Pragma && Snames::Pragma_Id_Of(Sinfo::Utils::Pragma_Name_Of(n)) == p;
}
} // namespace

Node_Id Pragma_Of(Node_Id e, Snames::Pragma_Id p) {
  Pragma_List which = List_Of(p);
  if (which == Pragma_List::Rep_Items) {
    for (Node_Id n = First_Rep_Item(e); Present(n); n = Next_Rep_Item(n))
      if (Is_Pragma(n, p))
        return n;
    return Empty;
  }
  Node_Id c = Contract(e);
  if (!Present(c))
    return Empty;
  Node_Id n = which == Pragma_List::Classifications ? Classifications(c)
              : which == Pragma_List::Test_Cases    ? Contract_Test_Cases(c)
                                                    : Pre_Post_Conditions(c);
  for (; Present(n); n = Next_Pragma(n))
    if (Is_Pragma(n, p))
      return n;
  return Empty;
}

bool Is_Rep_Item_Of(Node_Id e, Node_Id item) {
  for (Node_Id n = First_Rep_Item(e); Present(n); n = Next_Rep_Item(n))
    if (n == item)
      return true;
  return false;
}

void Prepend_Rep_Item(Node_Id e, Node_Id item) {
  Set_Next_Rep_Item(item, First_Rep_Item(e));
  Set_First_Rep_Item(e, item);
}

bool Has_Known_Alignment(Node_Id e) {
  return e == Empty || !Atree::Field_Is_Zero(e, F_Alignment);
}
bool Has_Known_Esize(Node_Id e) {
  return Esize(e) != Uintp::No_Uint;
}
bool Has_Known_Rm_Size(Node_Id e) {
  return Rm_Size(e) != Uintp::No_Uint;
}
bool Has_Static_Esize(Node_Id e) {
  return Has_Known_Esize(e) && Uintp::Uint_Ge(Esize(e), 0) && !Is_Generic_Type(e);
}
bool Has_Static_Rm_Size(Node_Id e) {
  return Has_Known_Rm_Size(e) && Uintp::Uint_Ge(Rm_Size(e), 0) && !Is_Generic_Type(e);
}
void Clear_Alignment(Node_Id e) {
  Atree::Zero_Field(e, F_Alignment);
}
void Clear_Esize(Node_Id e) {
  Atree::Zero_Field(e, F_Esize);
}
void Clear_Rm_Size(Node_Id e) {
  Atree::Zero_Field(e, F_Rm_Size);
}

void Set_Uniform_Size(Node_Id e, Types::Int v) {
  Check(Is_Type(e), Lines::Uniform_Type);
  if (Has_Known_Esize(e))
    Check(Uintp::Uint_Eq(Esize(e), v), Lines::Uniform_Esize);
  if (Has_Known_Rm_Size(e))
    Check(Uintp::Uint_Eq(Rm_Size(e), v), Lines::Uniform_Rm_Size);
  Set_Esize(e, Uintp::Uint_From_Int(v));
  Set_Rm_Size(e, Uintp::Uint_From_Int(v));
}

// --- Type support subprograms

bool Has_Partial_Dic_Suffix(Node_Id s) {
  std::string name = Namet::Name_As_String(Chars(s));
  Entity_Kind k = Ekind(s);
  Check(k == E_Function || k == E_Procedure, Lines::Partial_Dic_Name);
  constexpr std::string_view suffix = "Partial_DIC";
  return name.size() > suffix.size() && std::string_view(name).ends_with(suffix);
}

namespace {
// The first subprogram of T's base type's list that passes WANTED.
template <typename F> Node_Id Find_Support(Node_Id t, F wanted) {
  Check(Is_Type(t), Lines::Type_Support_Type);
  Elist_Id list = Subprograms_For_Type(Base_Type_Of(t));
  if (!Elists::Present_Elist(list))
    return Empty;
  for (Elists::Elmt_Id m = Elists::First_Elmt_Of(list); Elists::Present_Elmt(m);
       m = Elists::Next_Elmt_Of(m))
    if (wanted(Elists::Elmt_Node(m)))
      return Elists::Elmt_Node(m);
  return Empty;
}
Elist_Id Support_List_Of(Node_Id holder) {
  Elist_Id list = Subprograms_For_Type(holder);
  if (!Elists::Present_Elist(list)) {
    list = Elists::New_Element_List();
    Set_Subprograms_For_Type(holder, list);
  }
  return list;
}
} // namespace

Node_Id Dic_Procedure_Of(Node_Id t) {
  return Find_Support(t,
                      [](Node_Id s) { return Is_Dic_Procedure(s) && !Has_Partial_Dic_Suffix(s); });
}
Node_Id Partial_Dic_Procedure_Of(Node_Id t) {
  return Find_Support(t, [](Node_Id s) { return Has_Partial_Dic_Suffix(s); });
}

void Add_Dic_Procedure(Node_Id t, Node_Id s) {
  Check(Is_Type(t), Lines::Type_Support_Type);
  Elists::Prepend_Element(s, Support_List_Of(Base_Type_Of(t)));
}
void Add_Partial_Dic_Procedure(Node_Id t, Node_Id s) {
  Add_Dic_Procedure(t, s);
}

void Add_Predicate_Function(Node_Id t, Node_Id f) {
  Check(Is_Type(t) && Has_Predicates(t), Lines::Add_Predicate);
  Elist_Id list = Support_List_Of(t);
  for (Elists::Elmt_Id m = Elists::First_Elmt_Of(list); Elists::Present_Elmt(m);
       m = Elists::Next_Elmt_Of(m)) {
    Node_Id s = Elists::Elmt_Node(m);
    if (Ekind(s) == E_Function && Is_Predicate_Function(s)) {
      if (s == f)
        return;
      Standard::Raise_Program_Error("einfo-utils", Lines::Add_Predicate_Raise);
    }
  }
  Elists::Prepend_Element(f, list);
}

// --- Numeric model values

namespace {
void Require_Float(Node_Id e, Types::Int line) {
  bool ok = Is_Node_Id(e) && ((Is_Void_Or_Type_Entity(e) && Ekind(e) == E_Void) ||
                              (Is_Real_Type_Entity(e) && (Ekind(e) == E_Floating_Point_Type ||
                                                          Ekind(e) == E_Floating_Point_Subtype)));
  if (!ok) [[unlikely]]
    Ada::Assertions::Raise_Assert_Failure("failed precondition from einfo-utils:" +
                                          std::to_string(line));
}
struct Format {
  Types::Int Mantissa, Emax;
};
// The target's format for the digits of E's base type; zeros for digits it has none for.
Format Format_Of(Node_Id e) {
  Types::Int d = Uintp::Uint_To_Int(Digits_Value(Base_Type_Of(e)));
  Require_Float(e, Lines::Float_Precondition);
  if (d >= 1 && d <= 6)
    return {24, 128};
  if (d >= 7 && d <= 15)
    return {53, 1024};
  if (d >= 16 && d <= 18)
    return {64, 16384};
  if (d >= 19 && d <= 33)
    return {113, 16384};
  return {0, 0};
}
Uint Or_No_Uint(Types::Int v) {
  return v == 0 ? Uintp::No_Uint : Uintp::Uint_From_Int(v);
}
Ureal Two_To(Uint power) {
  return Urealp::Ureal_Expon(Urealp::Get_Constant_Two(), power);
}
} // namespace

void Require_Float_Or_Void_Entity(Node_Id e) {
  Require_Float(e, Lines::Float_Precondition);
}
void Require_Float_Or_Void_Entity_Second(Node_Id e) {
  Require_Float(e, Lines::Float_Precondition_Second);
}

Uint Float_Machine_Radix(Node_Id e) {
  Require_Float(e, Lines::Float_Precondition);
  return Uintp::Uint_From_Int(2);
}
Uint Float_Machine_Mantissa(Node_Id e) {
  return Or_No_Uint(Format_Of(e).Mantissa);
}
Uint Float_Model_Mantissa(Node_Id e) {
  return Float_Machine_Mantissa(e);
}
Uint Float_Machine_Emax(Node_Id e) {
  return Or_No_Uint(Format_Of(e).Emax);
}
Uint Float_Safe_Emax(Node_Id e) {
  return Float_Machine_Emax(e);
}
Uint Float_Machine_Emin(Node_Id e) {
  return Uintp::Uint_Sub(Uintp::Uint_From_Int(3), Float_Machine_Emax(e));
}
Uint Float_Model_Emin(Node_Id e) {
  return Float_Machine_Emin(e);
}
Ureal Float_Model_Epsilon(Node_Id e) {
  return Two_To(Uintp::Uint_Sub(Uintp::Uint_From_Int(1), Float_Machine_Mantissa(e)));
}
Ureal Float_Model_Small(Node_Id e) {
  return Two_To(Uintp::Uint_Sub(Float_Model_Emin(e), Uintp::Uint_From_Int(1)));
}
Ureal Float_Safe_Last(Node_Id e) {
  Format f = Format_Of(e);
  Uint m = Or_No_Uint(f.Mantissa), x = Or_No_Uint(f.Emax);
  Uint s = Uintp::Uint_Sub(Uintp::Uint_Expon(Uintp::Uint_From_Int(2), m), Uintp::Uint_From_Int(1));
  Uint exp = Uintp::Uint_Sub(x, m);
  Uint n = Uintp::Uint_Mul(
      s, Uintp::Uint_Expon(Uintp::Uint_From_Int(2), Uintp::Uint_Mod(exp, Uintp::Uint_From_Int(4))));
  Uint quarter = Uintp::Uint_Div(exp, Uintp::Uint_From_Int(4));
  return Urealp::Ureal_From_Components(n, Uintp::Uint_Negate(quarter), 16, false);
}
Ureal Float_Safe_First(Node_Id e) {
  return Urealp::Ureal_Negate(Float_Safe_Last(e));
}

Uint Aft_Value_Of(Node_Id e) {
  Ureal v = Delta_Value(e);
  // A delta never set (stored 0, a new fixed-point type) or not positive would never reach
  // 1/10 by multiplying.
  Types::Int raw = static_cast<Types::Int>(v);
  Check(raw >= Urealp::Ureal_First_Entry && raw <= Urealp::Ureals.Last() &&
            Urealp::Is_Positive_Real(v),
        Lines::Aft_Delta);
  Types::Int a = 1;
  Ureal tenth = Urealp::Get_Constant_B();
  while (Urealp::Ureal_Lt(v, tenth)) {
    v = Urealp::Ureal_Mul(v, Urealp::Get_Constant_A());
    ++a;
  }
  return Uintp::Uint_From_Int(a);
}

} // namespace Einfo::Utils
