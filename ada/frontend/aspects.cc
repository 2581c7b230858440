// Unit Aspects: the tables made from aspects.def, the name and pragma maps, and the
// operations on the aspect specifications of declarations.
#include "ada/frontend/aspects.h"

#include "ada/frontend/sem_aux.h"
#include "ada/frontend/snames.h"
#include "ada/frontend/tree/atree.h"
#include "ada/frontend/tree/einfo_utils.h"
#include "ada/frontend/tree/nlists.h"
#include "ada/frontend/tree/sinfo_utils.h"
#include "ada/rtl/exceptions.h"
#include "ada/rtl/htable.h"

#include <string>

namespace Aspects {

using namespace Sinfo::Nodes;
using Types::Empty;

namespace {

// --- The rows of aspects.def

enum Flag : uint16_t {
  // Each flag is one bit, so a row can combine them in its 16-bit Flags.
  NONE = 0,
  REP = 1 << 0,
  VENDOR = 1 << 1,
  CLASS = 1 << 2,
  MULTI = 1 << 3,
  BODY = 1 << 4,
  BASE = 1 << 5,
  ROOT = 1 << 6,
  PARTIAL = 1 << 7,
  SINGLE = 1 << 8,
};
// Two flags give a plain uint16_t, and the overload below takes it from there, so longer chains
// work: REP | CLASS is 5, and 5 | MULTI is 13.
constexpr uint16_t operator|(Flag a, Flag b) {
  return static_cast<uint16_t>(static_cast<uint16_t>(a) | static_cast<uint16_t>(b));
}
constexpr uint16_t operator|(uint16_t a, Flag b) {
  return static_cast<uint16_t>(a | static_cast<uint16_t>(b));
}

// One aspect with all its properties. The public tables further down are columns cut out of these
// rows.
struct Row {
  std::string_view Id; // as written in the table ("Abstract_State")
  Name_Id Name;
  Aspect_Kind Canonical;
  Delay_Type Delay;
  Aspect_Expression Argument;
  uint16_t Flags;
};

// The rows are indexed by the numeric value of Aspect_Kind, so their order must be that of the
// enumeration, with No_Aspect at 0. Each name in aspects.def supplies the Id text and must also
// exist as a Name_ constant in Snames.
constexpr Row Rows[Aspect_Count] = {
    {"", Types::No_Name, No_Aspect, Always_Delay, Aspect_Expression::Optional_Expression, NONE},
#define ASPECT(id, canonical, delay, argument, flags)                                              \
  {#id,   Snames::Name_##id,           Aspect_##canonical,                                         \
   delay, Aspect_Expression::argument, static_cast<uint16_t>(flags)},
#include "ada/frontend/aspects.def"
#undef ASPECT
};

// The images as one upper-case string with the 1-based start of each (and one past the end).
constexpr std::string_view No_Aspect_Image = "NO_ASPECT";
constexpr std::string_view Image_Prefix = "ASPECT_";

// Counts the characters beforehand so that the array gets its exact size. It must add up the same
// pieces as Make_Images puts in: the bare image for row 0, prefix and Id for the others.
constexpr std::size_t Image_Length() {
  std::size_t n = No_Aspect_Image.size();
  for (int a = 1; a < Aspect_Count; ++a)
    n += Image_Prefix.size() + Rows[a].Id.size();
  return n;
}

// Start has one element more than there are aspects, so the end of the last image is found like
// that of the others. Its 16-bit elements limit the whole string to 65534 characters.
struct Image_Table {
  std::array<char, Image_Length()> Chars{};
  std::array<uint16_t, Aspect_Count + 1> Start{};
};

constexpr Image_Table Make_Images() {
  Image_Table t;
  std::size_t at = 0;
  auto put = [&](std::string_view s) {
    // Only lower-case ASCII letters change; underscores and digits are copied as they are.
    for (char c : s)
      t.Chars[at++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  };
  for (int a = 0; a < Aspect_Count; ++a) {
    // Positions are 1-based. NO_ASPECT has 9 characters, so Start[0] is 1 and Start[1] is 10; if
    // the next Id is Abstract_State, its image takes 7 + 14 characters and Start[2] is 31.
    t.Start[a] = static_cast<uint16_t>(at + 1);
    if (a == No_Aspect) {
      put(No_Aspect_Image);
    } else {
      put(Image_Prefix);
      put(Rows[a].Id);
    }
  }
  t.Start[Aspect_Count] = static_cast<uint16_t>(at + 1);
  return t;
}

// Built during compilation, where a write past the end of Chars would be an error.
constexpr Image_Table Images = Make_Images();

// Applies F to every row and gives a table indexed by aspect, which keeps all the tables in step
// with aspects.def.
template <typename T, typename F> constexpr Aspect_Table<T> Column(F f) {
  Aspect_Table<T> t{};
  for (int a = 0; a < Aspect_Count; ++a)
    t[a] = f(Rows[a]);
  return t;
}
constexpr Aspect_Table<bool> Flag_Column(Flag flag) {
  return Column<bool>([flag](const Row& r) { return (r.Flags & flag) != 0; });
}

} // namespace

// The length is the distance to the next start, and the 1 taken off turns the position into an
// offset: No_Aspect gives offset 0 and length 10 - 1 = 9. The view points into the static string
// and has no terminating zero.
std::string_view Aspect_Image(Aspect_Kind a) {
  return {Images.Chars.data() + Images.Start[a] - 1,
          static_cast<std::size_t>(Images.Start[a + 1] - Images.Start[a])};
}

const Aspect_Table<Name_Id> Aspect_Names = Column<Name_Id>([](const Row& r) { return r.Name; });
const Aspect_Table<Aspect_Kind> Canonical_Aspect_Of =
    Column<Aspect_Kind>([](const Row& r) { return r.Canonical; });
const Aspect_Table<Delay_Type> Delay_Kind_Of =
    Column<Delay_Type>([](const Row& r) { return r.Delay; });
const Aspect_Table<Aspect_Expression> Argument_Kind_Of =
    Column<Aspect_Expression>([](const Row& r) { return r.Argument; });
const Aspect_Table<bool> Representation_Aspect_Flag = Flag_Column(REP);
const Aspect_Table<bool> Vendor_Defined_Aspect = Flag_Column(VENDOR);
const Aspect_Table<bool> Class_Form_Allowed = Flag_Column(CLASS);
// The one inverted column: an aspect may occur once only unless its row says MULTI.
const Aspect_Table<bool> Once_Only_Aspect =
    Column<bool>([](const Row& r) { return (r.Flags & MULTI) == 0; });
const Aspect_Table<bool> Allowed_On_Body_Or_Stub = Flag_Column(BODY);
const Aspect_Table<bool> Base_Aspect_Flag = Flag_Column(BASE);
const Aspect_Table<bool> Root_Type_Aspect = Flag_Column(ROOT);
const Aspect_Table<bool> Partial_View_Aspect = Flag_Column(PARTIAL);
const Aspect_Table<bool> Single_Declaration_Aspect = Flag_Column(SINGLE);

namespace {

// The node kinds that can carry aspect specifications. Kind_Permits_Aspects answers from this
// list, so a kind left out here is refused everywhere below.
constexpr Node_Kind Kinds_With_Aspects[] = {
    N_Component_Declaration,
    N_Entry_Declaration,
    N_Expression_Function,
    N_Formal_Object_Declaration,
    N_Formal_Type_Declaration,
    N_Full_Type_Declaration,
    N_Object_Declaration,
    N_Protected_Type_Declaration,
    N_Private_Extension_Declaration,
    N_Private_Type_Declaration,
    N_Subtype_Declaration,
    N_Exception_Declaration,
    N_Formal_Package_Declaration,
    N_Task_Type_Declaration,
    N_Package_Body_Stub,
    N_Protected_Body_Stub,
    N_Subprogram_Body_Stub,
    N_Task_Body_Stub,
    N_Function_Instantiation,
    N_Procedure_Instantiation,
    N_Package_Instantiation,
    N_Package_Body,
    N_Subprogram_Body,
    N_Protected_Body,
    N_Task_Body,
    N_Package_Declaration,
    N_Single_Task_Declaration,
    N_Subprogram_Declaration,
    N_Generic_Package_Declaration,
    N_Generic_Subprogram_Declaration,
    N_Exception_Renaming_Declaration,
    N_Object_Renaming_Declaration,
    N_Package_Renaming_Declaration,
    N_Subprogram_Renaming_Declaration,
    N_Generic_Function_Renaming_Declaration,
    N_Generic_Package_Renaming_Declaration,
    N_Generic_Procedure_Renaming_Declaration,
    N_Formal_Abstract_Subprogram_Declaration,
    N_Formal_Concrete_Subprogram_Declaration,
    N_Abstract_Subprogram_Declaration,
    N_Discriminant_Specification,
    N_Entry_Body,
    N_Package_Specification,
    N_Parameter_Specification,
    N_Single_Protected_Declaration,
};
// Adding or removing a kind fails to compile until the count is changed too.
static_assert(std::size(Kinds_With_Aspects) == 45);

constexpr std::array<bool, Node_Kind_Count> Make_Kind_Flags() {
  std::array<bool, Node_Kind_Count> t{};
  for (Node_Kind k : Kinds_With_Aspects)
    t[k] = true;
  return t;
}

} // namespace

const std::array<bool, Node_Kind_Count> Has_Aspect_Specifications_Flag = Make_Kind_Flags();

// --- The maps

namespace {

// A name is already a number, so it serves as its own hash value.
struct Identity_Hash {
  int64_t operator()(Types::Int id) const { return id; }
};

Vole::HTable::Simple_HTable<Name_Id, Aspect_Kind, 113, Identity_Hash> Aspect_Name_Map{No_Aspect};
Vole::HTable::Simple_HTable<Name_Id, Node_Id, 511, Identity_Hash> Pragma_By_First_Argument{Empty};

// LINE is not taken from this code: the caller passes the number that is to appear after
// "aspects.adb:" in the assertion message.
void Check(bool ok, int line) {
  if (!ok) [[unlikely]]
    Ada::Assertions::Raise_Assert_Failure("aspects.adb:" + std::to_string(line));
}

bool Present(Node_Id n) {
  return Atree::Present_Node(n);
}

} // namespace

// Must run before the first lookup, as until then no name is known as an aspect. Row 0 enters
// No_Name with No_Aspect, the same answer an unknown name gets.
void Initialize() {
  Aspect_Name_Map.Reset();
  Pragma_By_First_Argument.Reset();
  for (int a = 0; a < Aspect_Count; ++a)
    Aspect_Name_Map.Set(Aspect_Names[a], static_cast<Aspect_Kind>(a));
}

Aspect_Kind Aspect_Of_Name(Name_Id name) {
  return Aspect_Name_Map.Get(name);
}

// Checks the node kind first, because Identifier is read from the node right after.
Aspect_Kind Aspect_Of_Specification(Node_Id aspect) {
  Check(Nkind(aspect) == N_Aspect_Specification, 286);
  return Aspect_Of_Name(Chars(Identifier(aspect)));
}

bool Names_An_Aspect(Name_Id name) {
  return Aspect_Of_Name(name) != No_Aspect;
}

bool Specification_Names_An_Aspect(Node_Id aspect) {
  return Aspect_Of_Specification(aspect) != No_Aspect;
}

// Compares the canonical aspects, so different aspects are equivalent when their rows name the
// same one.
bool Aspects_Equivalent(Aspect_Kind a1, Aspect_Kind a2) {
  return Canonical_Aspect_Of[a1] == Canonical_Aspect_Of[a2];
}

// The list is written out here and is not a flag in aspects.def, so a new aspect counts as
// overridable until it is added.
bool Is_Nonoverridable_Aspect(Aspect_Kind a) {
  switch (a) {
  case Aspect_Aggregate:
  case Aspect_Constant_Indexing:
  case Aspect_Default_Iterator:
  case Aspect_Implicit_Dereference:
  case Aspect_Integer_Literal:
  case Aspect_Iterator_Element:
  case Aspect_Max_Entry_Queue_Length:
  case Aspect_Real_Literal:
  case Aspect_String_Literal:
  case Aspect_Variable_Indexing:
  case Aspect_No_Controlled_Parts:
  case Aspect_No_Task_Parts:
    return true;
  default:
    return false;
  }
}

// Both spellings are tested directly, without going through the canonical aspect.
bool Is_Pre_Post_Aspect(Aspect_Kind a) {
  return a == Aspect_Post || a == Aspect_Postcondition || a == Aspect_Pre ||
         a == Aspect_Precondition;
}

bool Kind_Permits_Aspects(Node_Id n) {
  Check(Present(n), 503);
  return Has_Aspect_Specifications_Flag[Nkind(n)];
}

// The order of the tests matters: Kind_Permits_Aspects raises an assertion failure for an absent
// node, and the list is only asked for on a kind that can have one. An absent node therefore
// simply has no aspects.
bool Has_Aspects(Node_Id n) {
  return Present(n) && Kind_Permits_Aspects(n) && Nlists::List_Has_Nodes(Aspect_Specifications(n));
}

// Finds where aspect A is given for ID: first among the representation items, then in the
// declaration. CLASS_PRESENT must match exactly, so a search for Pre does not find Pre'Class. With
// OR_REP_ITEM an attribute definition clause can be the answer, but an aspect specification is
// preferred to it.
Node_Id Locate_Aspect(Node_Id id, Aspect_Kind a, bool class_present, bool or_rep_item) {
  Node_Id owner = id;
  if (Einfo::Utils::Is_Type(id)) {
    // Each step starts from the owner found by the step before: base type, then root type of a
    // class-wide type, then full view of a private type. The last is skipped for an aspect that
    // belongs to the partial view.
    if (Base_Aspect_Flag[a])
      owner = Einfo::Utils::Base_Type_Of(owner);
    if (Einfo::Utils::Is_Class_Wide_Type(owner) && Root_Type_Aspect[a])
      owner = Einfo::Utils::Root_Type_Of(owner);
    if (Einfo::Utils::Is_Private_Type(owner) && Present(Einfo::Entities::Full_View(owner)) &&
        !Partial_View_Aspect[a])
      owner = Einfo::Entities::Full_View(owner);
  }

  // The representation items first; an attribute definition clause is only remembered.
  Node_Id clause = Empty;
  for (Node_Id item = Einfo::Entities::First_Rep_Item(owner); Present(item);
       Sinfo::Utils::Advance_Next_Rep_Item(item)) {
    if (Nkind(item) == N_Aspect_Specification) {
      if (Aspect_Of_Name(Chars(Identifier(item))) == a && Class_Present(item) == class_present)
        return item;
    } else if (or_rep_item && !class_present && Nkind(item) == N_Attribute_Definition_Clause &&
               Aspect_Of_Name(Chars(item)) == a) {
      // The search goes on, since a matching aspect specification may still follow; with several
      // clauses the last one is kept.
      clause = item;
    }
  }

  // Then the aspect specifications of the declaration.
  Node_Id decl = Atree::Parent_Of(owner);
  if (!Present(decl))
    return Empty;
  // For a name with a prefix, the parent is the compound name and the declaration is one level
  // further up.
  if (Nkind(decl) == N_Defining_Program_Unit_Name) {
    decl = Atree::Parent_Of(decl);
    Check(Present(decl), 503);
  }
  // The name may sit in a node inside the declaration, as with a subprogram specification, so one
  // more level is tried.
  if (!Kind_Permits_Aspects(decl)) {
    decl = Atree::Parent_Of(decl);
    if (!Present(decl))
      return Empty;
  }
  if (!Kind_Permits_Aspects(decl))
    return clause;
  for (Node_Id spec = Nlists::First_Of_List(Aspect_Specifications(decl)); Present(spec);
       Nlists::Next(spec)) {
    Aspect_Kind found = Aspect_Of_Specification(spec);
    if (found == a && Class_Present(spec) == class_present)
      return spec;
    // A user-defined aspect is handed to the hook, if one is set, when it has not been analyzed.
    // The next node is fetched after that call, so specifications the hook inserts behind this one
    // are searched too.
    if (found == Aspect_User_Aspect && !Analyzed(spec) && User_Aspect_Hook)
      User_Aspect_Hook(spec);
  }
  return clause;
}

// Clauses are excluded from the search, so the node found is an aspect specification. For
// Default_Iterator the expression of its Aspect_Rep_Item, when there is one, takes the place of
// its own.
Node_Id Aspect_Value_Of(Node_Id id, Aspect_Kind a, bool class_present) {
  Node_Id spec = Locate_Aspect(id, a, class_present, false);
  if (!Present(spec))
    return Empty;
  if (a == Aspect_Default_Iterator && Present(Aspect_Rep_Item(spec)))
    return Expression(Aspect_Rep_Item(spec));
  return Expression(spec);
}

// Unlike Aspect_Value_Of, this also accepts an attribute definition clause, though only when
// CLASS_PRESENT is false.
bool Aspect_Present(Node_Id id, Aspect_Kind a, bool class_present) {
  return Present(Locate_Aspect(id, a, class_present, true));
}

namespace {

// The aspect an aspect specification's identifier names (No_Aspect for another name).
Aspect_Kind Named_Aspect(Node_Id spec) {
  return Aspect_Of_Name(Chars(Identifier(spec)));
}

} // namespace

// N must be a body or stub that has aspects; both are asserted. A single name that is not an
// aspect makes the answer false.
bool All_Allowed_On_Body_Or_Stub(Node_Id n) {
  Check(Has_Aspects(n), 104);
  Check(Sem_Aux::Is_Body_Node(n), 106);
  for (Node_Id spec = Nlists::First_Of_List(Aspect_Specifications(n)); Present(spec);
       Nlists::Next(spec)) {
    Aspect_Kind a = Named_Aspect(spec);
    if (a == No_Aspect || !Allowed_On_Body_Or_Stub[a])
      return false;
  }
  return true;
}

void Transfer_Aspects(Node_Id from, Node_Id to) {
  Check(!Has_Aspects(to), 326);
  if (Has_Aspects(from)) {
    // The list itself changes hands and is not copied, so FROM must let go of it at once or two
    // nodes would share it.
    Set_Aspect_Specifications(to, Aspect_Specifications(from));
    Set_Aspect_Specifications(from, Nlists::No_List);
  }
}

void Transfer_Or_Merge_Aspects(Node_Id from, Node_Id to) {
  if (!Has_Aspects(from))
    return;
  List_Id list = Aspect_Specifications(from);
  Node_Id spec = Nlists::First_Of_List(list);
  while (Present(spec)) {
    // The successor must be taken before the node is moved, because afterwards its links belong to
    // the other list.
    Node_Id next = Nlists::Next_In_List(spec);
    Aspect_Kind a = Named_Aspect(spec);
    bool moves;
    // A subprogram body stub without an earlier specification also serves as the declaration, so
    // preconditions move along with what a body may have. An unknown name stays behind.
    if (Nkind(from) == N_Subprogram_Body_Stub && !Present(Corresponding_Spec_Of_Stub(from))) {
      moves = a != No_Aspect &&
              (Allowed_On_Body_Or_Stub[a] || a == Aspect_Pre || a == Aspect_Precondition);
    } else {
      // The original node is asked because a single protected or task declaration may have been
      // rewritten as another kind. For these only the aspects flagged SINGLE move; for any other
      // node all of them do.
      Node_Kind original = Nkind(Atree::Original_Node(from));
      moves = original == N_Single_Protected_Declaration || original == N_Single_Task_Declaration
                  ? Single_Declaration_Aspect[a]
                  : true;
    }
    if (moves) {
      Nlists::Remove_Node(spec);
      // The list is made when the first aspect arrives, so TO is left untouched if nothing moves.
      if (!Nlists::List_Has_Nodes(Aspect_Specifications(to)))
        Set_Aspect_Specifications(to, Nlists::Make_List());
      Nlists::Append_Node(spec, Aspect_Specifications(to));
    }
    spec = next;
  }
  // FROM keeps its list while some aspects stay behind; an empty one is taken off.
  if (Nlists::List_Is_Empty(list))
    Set_Aspect_Specifications(from, Nlists::No_List);
}

// TO gets its own copy and FROM keeps its list. Any list TO had is replaced, not merged, while a
// FROM without aspects leaves TO as it is.
void Duplicate_Aspects(Node_Id from, Node_Id to) {
  if (Has_Aspects(from))
    Set_Aspect_Specifications(to, Nlists::Copy_List(Aspect_Specifications(from)));
}

void Drop_Aspects(Node_Id n) {
  if (Has_Aspects(n))
    Set_Aspect_Specifications(n, Nlists::No_List);
}

// P must have a first argument whose expression is a name, since that name is the key and nothing
// here tests for it.
void Record_Pragma_By_Name(Node_Id p) {
  Node_Id first = Nlists::First_Of_List(Pragma_Argument_Associations(p));
  Pragma_By_First_Argument.Set(Chars(Expression(first)), p);
}

Node_Id Pragma_By_Name(Name_Id name) {
  return Pragma_By_First_Argument.Get(name);
}

} // namespace Aspects
