// Unit Restrict: the restrictions that name things (No_Dependence, No_Use_Of_Entity and the
// forbidden aspects, attributes and pragmas) and the checks tied to particular constructs.
#include "ada/frontend/restrict_check.h"

#include "ada/frontend/erroutc.h"
#include "ada/frontend/fname.h"
#include "ada/frontend/fname_uf.h"
#include "ada/frontend/lib.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/tree/einfo_chains.h"
#include "ada/frontend/tree/einfo_queries.h"
#include "ada/frontend/tree/einfo_utils.h"
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/frontend/uname.h"
#include "ada/rtl/exceptions.h"

#include <string>

namespace Restrict {

using namespace Sinfo::Nodes;
using Einfo::Entities::Has_Aliased_Components;
using Einfo::Entities::Is_Aliased;
using Types::Empty;

namespace {

// Empty is a valid node id that stands for no node, so callers test with this before they read
// fields of an optional entity or type.
bool Present(Node_Id n) {
  return n != Empty;
}

// Operator symbols such as "+" count as simple names just for No_Use_Of_Entity, where an operator
// function can be forbidden. A unit name cannot be one, so the No_Dependence callers pass false.
bool Is_Simple(Node_Id n, bool operators) {
  return Nkind(n) == N_Identifier || (operators && Nkind(n) == N_Operator_Symbol);
}

// The same dotted name may be a selected component or an expanded name, so the two kinds are
// treated as equal when names are compared.
bool Is_Selected(Node_Id n) {
  return Nkind(n) == N_Selected_Component || Nkind(n) == N_Expanded_Name;
}

// Same_Name, with operator symbols counting as simple names when OPERATORS.
bool Same(Node_Id a, Node_Id b, bool operators) {
  // A.B.C is held as prefix A.B with selector C, so the recursion peels one selector per step
  // until both sides are simple. Names of different length end with a simple name against a
  // selected one and fall through to false: A.B never equals B.
  if (Is_Simple(a, operators) && Is_Simple(b, operators))
    return Chars(a) == Chars(b);
  if (Is_Selected(a) && Is_Selected(b))
    return Same(Prefix(a), Prefix(b), operators) &&
           Same(Selector_Name(a), Selector_Name(b), operators);
  return false;
}

// The location must be set before Post, since it fills the # in the text with the place where the
// restriction was given. ERR is where the message appears, while the & shows the unit name from
// the row.
void Dependence_Message(const No_Dependence_Entry& row, Node_Id err) {
  Errout::Msg_Insert_Location = Sloc(row.Unit);
  Post(row.Warn ? "?*?violation of restriction `No_Dependence '='> &`#"
                : "|violation of restriction `No_Dependence '='> &`#",
       err, row.Unit);
}

// A name of the given form: components separated by selected components, each a simple name.
bool Name_Form(Node_Id n, bool operators, std::string_view message) {
  // The prefix is checked by recursion before the loop moves on to the selector, so components are
  // tested from left to right. The first bad one gets the message and ends the walk, which gives a
  // single message per name. Expanded names are not accepted here, unlike in Same.
  while (Nkind(n) == N_Selected_Component) {
    if (!Name_Form(Prefix(n), operators, message))
      return false;
    n = Selector_Name(n);
  }
  if (Is_Simple(n, operators))
    return true;
  Post(message, n);
  return false;
}

// Whether E is named NAME (a name looked up, so that it need not be predefined).
bool Named(Node_Id e, const char* name) {
  return Chars(e) == Namet::Lookup_Or_Enter_Name_From_String(name);
}

// The scope walks below treat this entity as the outermost scope: something whose scope it is has
// no further name in front of it.
Node_Id Standard_Entity() {
  return Stand::Predefined_Entity_Table[Stand::S_Standard];
}

} // namespace

bool Same_Name(Node_Id a, Node_Id b) {
  return Same(a, b, false);
}

void Initialize() {
  Name_No_Dependences.Init();
  Name_No_Use_Of_Entity.Init();
}

// --- Withed predefined units

namespace {

// One file may have several rows, one per restriction it breaks: a-calend breaks both No_Calendar
// and No_Delay.
struct Restricted_Unit {
  std::string_view File; // the file name without extension, blank-padded to 8 characters
  Restriction_Kind R;
};

// Searched in order, every matching row applied.
constexpr Restricted_Unit Restricted_Units[] = {
    {"a-astaco", No_Asynchronous_Control},
    {"a-calend", No_Calendar},
    {"calendar", No_Calendar},
    {"a-calend", No_Delay},
    {"calendar", No_Delay},
    {"a-dynpri", No_Dynamic_Priorities},
    {"a-finali", No_Finalization},
    {"a-direct", No_IO},
    {"a-direio", No_IO},
    {"directio", No_IO},
    {"a-sequio", No_IO},
    {"sequenio", No_IO},
    {"a-ststio", No_IO},
    {"a-textio", No_IO},
    {"text_io ", No_IO},
    {"a-witeio", No_IO},
    {"a-tasatt", No_Task_Attributes_Package},
    {"a-unccon", No_Unchecked_Conversion},
    {"unchconv", No_Unchecked_Conversion},
    {"a-uncdea", No_Unchecked_Deallocation},
    {"unchdeal", No_Unchecked_Deallocation},
};

} // namespace

// Works from the file name that the unit name maps to, not from the unit name itself. Bodies are
// ignored, as are files whose extension is neither .ads nor .adb.
void Check_Withed_Unit(Name_Id u, Node_Id n) {
  if (!May_Report(n) || !Uname::Is_Spec_Unit_Name(u))
    return;
  Name_Id file = Fname::UF::Unit_To_File_Name(u, false, false);
  std::string name = Namet::Name_As_String(file);
  if (name.size() <= 4)
    return;
  std::string_view extension = std::string_view(name).substr(name.size() - 4);
  if (extension != ".ads" && extension != ".adb")
    return;
  // Shorter names are padded to match the table form: text_io.ads becomes "text_io" and then
  // "text_io " with one blank. Without the padding that row could not match.
  name.resize(name.size() - 4);
  if (name.size() < 8)
    name.resize(8, ' ');
  if (Fname::Is_Predefined_File(file, true)) {
    // The loop has no early exit, so withing a-calend.ads is checked against No_Calendar and then
    // No_Delay. The whole name must equal the row, whereas the v-curexc test below looks at the
    // first eight characters alone.
    for (const Restricted_Unit& row : Restricted_Units)
      if (row.File == name)
        Check_Restricted_Construct(row.R, n);
  } else if (name.compare(0, 8, "v-curexc") == 0) {
    Check_Restricted_Construct(No_Exception_Propagation, n);
  }
}

// --- No_Dependence

void Add_Forbidden_Dependence(Node_Id unit, bool warn, Profile_Kind profile) {
  // A unit named twice keeps its first row, with the first location and profile. The one change
  // possible is from warning to error, so a later warning cannot weaken an earlier error.
  for (Types::Int j = 0; j <= Name_No_Dependences.Last(); ++j)
    if (Same_Name(Name_No_Dependences[j].Unit, unit)) {
      if (!warn)
        Name_No_Dependences[j].Warn = false;
      return;
    }
  Name_Id system_child = Types::No_Name;
  // Walks to the innermost selected component to find the name directly below System. For
  // System.A.B the walk stops at System.A and stores A; for a name not rooted in System the child
  // stays No_Name.
  if (Nkind(unit) == N_Selected_Component) {
    Node_Id s = unit;
    while (Nkind(Prefix(s)) == N_Selected_Component)
      s = Prefix(s);
    if (Chars(Prefix(s)) == Snames::Name_System)
      system_child = Chars(Selector_Name(s));
  }
  Name_No_Dependences.Append({unit, system_child, warn, profile});
}

// U is the unit depended on and ERR the node that gets the message. Units outside the extended
// main source are skipped, except those located at Standard_Location. Add_Forbidden_Dependence
// keeps one row per name, so stopping at the first match loses nothing.
void Check_No_Dependence(Node_Id u, Node_Id err) {
  if (!Lib::Within_Extended_Main_Source_Node(u) && Sloc(u) != Types::Standard_Location)
    return;
  for (Types::Int j = 0; j <= Name_No_Dependences.Last(); ++j)
    if (Same_Name(Name_No_Dependences[j].Unit, u)) {
      Dependence_Message(Name_No_Dependences[j], err);
      return;
    }
}

// Serves callers that have just the name of a child of System and no unit node to compare.
void Check_No_Dependence_On_System_Child(Name_Id name, Node_Id err) {
  // Rows for units outside System hold No_Name as their child, so looking up No_Name would match
  // the first such row and report an unrelated unit.
  Ada::Assertions::Assert(name != Types::No_Name, "restrict.adb:599");
  for (Types::Int j = 0; j <= Name_No_Dependences.Last(); ++j)
    if (Name_No_Dependences[j].System_Child == name) {
      Dependence_Message(Name_No_Dependences[j], err);
      return;
    }
}

bool Check_Unit_Name_Form(Node_Id n) {
  return Name_Form(n, false, "wrong form for unit name for No_Dependence");
}

bool Check_Entity_Name_Form(Node_Id n) {
  return Name_Form(n, true, "wrong form for entity name for No_Use_Of_Entity");
}

// --- No_Use_Of_Entity

void Add_Forbidden_Entity(Node_Id entity, bool warn, Profile_Kind profile) {
  for (Types::Int j = 0; j <= Name_No_Use_Of_Entity.Last(); ++j)
    if (Same(Name_No_Use_Of_Entity[j].Entity, entity, true)) {
      // The early return can skip the flag below because the call that added the row has already
      // set it.
      if (!warn)
        Name_No_Use_Of_Entity[j].Warn = false;
      return;
    }
  Name_No_Use_Of_Entity.Append({entity, warn, profile});
  // References are only compared when their name carries the flag.
  Node_Id last = entity;
  // The flag goes on the last component, the entity's own simple name: for Ada.Text_IO.Put_Line it
  // is put_line. Check_No_Use_Of_Entity returns at once for names without it, so a row whose name
  // was not flagged would never be reported.
  if (!Is_Simple(entity, true)) {
    Ada::Assertions::Assert(Nkind(entity) == N_Selected_Component, "restrict.adb:1591");
    last = Selector_Name(entity);
    Ada::Assertions::Assert(Is_Simple(last, true), "restrict.adb:1593");
  }
  Namet::Set_Flag_Bit_2(Chars(last), true);
}

// The name flag is a quick filter, not proof: an unrelated entity with the same simple name also
// passes it and is rejected by the comparison of scopes below.
void Check_No_Use_Of_Entity(Node_Id n) {
  Node_Id entity = Entity_Or_Associated_Node(n);
  if (!Present(entity) || !Namet::Get_Flag_Bit_2(Chars(entity)))
    return;
  if (Lib::Current_Unit != Lib::Main_Unit && !Lib::Within_Extended_Main_Source_Node(n))
    return;
  Node_Id standard = Standard_Entity();
  for (Types::Int j = 0; j <= Name_No_Use_Of_Entity.Last(); ++j) {
    const No_Use_Of_Entity_Entry& row = Name_No_Use_Of_Entity[j];
    Node_Id ent = entity;
    Node_Id expr = row.Entity;
    bool matches = true;
    // Climbs the entity's scopes and the row's name together. For the row Ada.Text_IO.Put_Line,
    // Put_Line and then Text_IO match the selectors, and the loop ends at Ada, whose scope is
    // Standard. What is left of the row is the simple name Ada, which is compared after the loop.
    while (Present(ent) && Scope(ent) != standard) {
      // Text_IO names Ada.Text_IO.
      if (Nkind(expr) == N_Identifier && Named(ent, "text_io") && Present(Scope(ent)) &&
          Chars(Scope(ent)) == Snames::Name_Ada && Scope(Scope(ent)) == standard)
        break;
      // The row has run out of prefixes while the entity is still nested in another scope, so the
      // row names something else.
      if (Is_Simple(expr, true)) {
        matches = false;
        break;
      }
      Ada::Assertions::Assert(Nkind(expr) == N_Selected_Component, "restrict.adb:778");
      if (Chars(Selector_Name(expr)) != Chars(ent)) {
        matches = false;
        break;
      }
      ent = Scope(ent);
      // Scopes with internal names cannot be written in the restriction, so they are stepped over
      // to keep the two walks aligned.
      while (Present(ent) && Namet::Is_Internal_Style_Name(Chars(ent)))
        ent = Scope(ent);
      expr = Prefix(expr);
    }
    // Both walks must end together. A row with components left over, such as X.Ada against a
    // library unit Ada, fails because its remaining name is not simple.
    if (!matches || !Present(ent) || !Is_Simple(expr, true) || Chars(expr) != Chars(ent))
      continue;
    // The < marks in the text take their severity from Msg_Insert_Warn, so it has to be set for
    // the row before Post, as does the location behind #.
    Erroutc::Msg_Insert_Warn = row.Warn;
    Errout::Msg_Insert_Location = Sloc(row.Entity);
    Post("<*<reference to & violates restriction No_Use_Of_Entity #", n);
    return;
  }
}

// --- Forbidden aspects, attributes and pragmas

void Add_Forbidden_Aspect(Node_Id n, bool warning) {
  Aspects::Aspect_Kind a = Aspects::Aspect_Of_Name(Chars(n));
  Aspect_Specification_Restricted = true;
  // The location doubles as the mark that the aspect is forbidden, because the check reads
  // No_Location as no restriction. A later call for the same aspect replaces both location and
  // warning state.
  No_Specification_Of_Aspects[a] = Sloc(n);
  No_Specification_Of_Aspect_Warning[a] = warning;
}

void Add_Forbidden_Attribute(Node_Id n, bool warning) {
  Snames::Attribute_Id a = Snames::Attribute_Id_Of(Chars(n));
  Attribute_Use_Restricted = true;
  No_Use_Of_Attributes[a] = Sloc(n);
  No_Use_Of_Attribute_Warning[a] = warning;
}

void Add_Forbidden_Pragma(Node_Id n, bool warning) {
  Snames::Pragma_Id p = Snames::Pragma_Id_Of(Chars(n));
  Pragma_Use_Restricted = true;
  No_Use_Of_Pragmas[p] = Sloc(n);
  No_Use_Of_Pragma_Warning[p] = warning;
}

// This and the two functions after it take an id, with no node to supply a location.
// System_Location is stored instead, since the entry must differ from No_Location to count as
// forbidden, and violations are errors, not warnings.
void Add_Forbidden_Aspect_Id(Aspects::Aspect_Kind a) {
  Aspect_Specification_Restricted = true;
  No_Specification_Of_Aspects[a] = Sinput::System_Location;
  No_Specification_Of_Aspect_Warning[a] = false;
}

void Add_Forbidden_Attribute_Id(Snames::Attribute_Id a) {
  Attribute_Use_Restricted = true;
  No_Use_Of_Attributes[a] = Sinput::System_Location;
  No_Use_Of_Attribute_Warning[a] = false;
}

void Add_Forbidden_Pragma_Id(Snames::Pragma_Id p) {
  Pragma_Use_Restricted = true;
  No_Use_Of_Pragmas[p] = Sinput::System_Location;
  No_Use_Of_Pragma_Warning[p] = false;
}

// The global flag lets programs without such a restriction leave before any table lookup.
void Check_No_Specification_Of_Aspect(Node_Id n) {
  if (!Aspect_Specification_Restricted || !Lib::Within_Extended_Main_Source_Node(n))
    return;
  // The aspect's name sits in a different place for each node kind. An attribute definition clause
  // carries it in its own Chars, so the node itself is used, both for the lookup and as the place
  // of the message.
  Node_Id id = Nkind(n) == N_Pragma                        ? Pragma_Identifier(n)
               : Nkind(n) == N_Attribute_Definition_Clause ? n
                                                           : Identifier(n);
  Aspects::Aspect_Kind a = Aspects::Aspect_Of_Name(Chars(id));
  // Callers must pass a node whose name is a known aspect; other names stop here instead of
  // indexing the table with No_Aspect.
  Ada::Assertions::Assert(a != Aspects::No_Aspect, "restrict.adb:644");
  if (No_Specification_Of_Aspects[a] == Types::No_Location)
    return;
  Errout::Msg_Insert_Location = No_Specification_Of_Aspects[a];
  Erroutc::Msg_Insert_Warn = No_Specification_Of_Aspect_Warning[a];
  Post("<*<violation of restriction `No_Specification_Of_Aspect '='> &`#", id);
}

void Check_No_Use_Of_Attribute(Node_Id n) {
  if (!Lib::Within_Extended_Main_Source_Node(n) || !Attribute_Use_Restricted ||
      !Comes_From_Source(n))
    return;
  Name_Id name;
  // Attributes are used in two forms, for X'Size use ... and X'Size, and the name is stored in a
  // different field in each.
  if (Nkind(n) == N_Attribute_Definition_Clause) {
    name = Chars(n);
  } else {
    Ada::Assertions::Assert(Nkind(n) == N_Attribute_Reference, "restrict.adb:688");
    name = Attribute_Name(n);
  }
  Snames::Attribute_Id a = Snames::Attribute_Id_Of(name);
  if (No_Use_Of_Attributes[a] == Types::No_Location)
    return;
  Errout::Msg_Insert_Location = No_Use_Of_Attributes[a];
  Erroutc::Msg_Insert_Warn = No_Use_Of_Attribute_Warning[a];
  // The attribute name is inserted through % from this slot, because the message is posted on the
  // whole node and not on an identifier that & could show.
  Errout::Msg_Insert_Name[1] = name;
  Post("<*<violation of restriction `No_Use_Of_Attribute '='> %` #", n);
}

void Check_No_Use_Of_Pragma(Node_Id n) {
  if (!Lib::Within_Extended_Main_Source_Node(n) || !Pragma_Use_Restricted || !Comes_From_Source(n))
    return;
  Node_Id id = Pragma_Identifier(n);
  Snames::Pragma_Id p = Snames::Pragma_Id_Of(Chars(id));
  if (No_Use_Of_Pragmas[p] == Types::No_Location)
    return;
  Errout::Msg_Insert_Location = No_Use_Of_Pragmas[p];
  Erroutc::Msg_Insert_Warn = No_Use_Of_Pragma_Warning[p];
  Post("<*<violation of restriction `No_Use_Of_Pragma '='> &` #", id);
}

// --- Checks of particular constructs

void Check_Implicit_Aliasing(Node_Id obj) {
  // Follows OBJ to the object or component that decides whether it is aliased. Returning means
  // there is nothing to report; breaking out leads to the restriction check after the loop.
  for (;;) {
    if (!Restriction_In_Force(No_Implicit_Aliasing))
      return;
    if (Einfo::Utils::Is_Entity_Name_Node(obj)) {
      Node_Id e = Entity_Or_Associated_Node(obj);
      if (!Present(e) || !Einfo::Utils::Is_Object_Kind_Entity(e) || Is_Aliased(e))
        return;
      // A renaming has no aliasing of its own, so the object it renames is examined next. If R
      // renames X.Y, the walk goes from R to X.Y and then to the component Y.
      Node_Id renamed = Einfo::Utils::Renaming_Target_Object_Of(e);
      if (!Present(renamed))
        break;
      obj = renamed;
    } else if (Nkind(obj) == N_Selected_Component) {
      // For a record component the component's own declaration decides, so the walk goes on with
      // the selector and ignores the enclosing record.
      obj = Selector_Name(obj);
    } else if (Nkind(obj) == N_Indexed_Component) {
      // For an array element, aliasing belongs to the array type. The prefix may also be an access
      // value that is implicitly dereferenced, in which case the designated array type is asked.
      Node_Id type = Etype(Prefix(obj));
      if (Present(type) &&
          (Has_Aliased_Components(type) ||
           (Einfo::Utils::Is_Access_Type(type) &&
            Has_Aliased_Components(Einfo::Entities::Directly_Designated_Type(type)))))
        return;
      break;
    } else if (Nkind(obj) == N_Type_Conversion || Nkind(obj) == N_Unchecked_Type_Conversion) {
      obj = Expression(obj);
    } else if (Nkind(obj) == N_Explicit_Dereference) {
      // An object reached through an access value already counts as aliased in Ada, so no implicit
      // aliasing arises.
      return;
    } else {
      break;
    }
  }
  // OBJ is by now the last node reached, so after a renaming the report is placed on the renamed
  // object and not on the original argument.
  Check_Restricted_Construct(No_Implicit_Aliasing, obj);
}

// These conversions became obsolescent with Ada 2005, so nothing is checked for Ada 95 and
// earlier. E is the entity referenced and N the place to report.
void Check_Obsolescent_Character_Handling(Node_Id e, Node_Id n) {
  if (!Restriction_Set(No_Obsolescent_Features) || Opt::Ada_Version <= Opt::Ada_95)
    return;
  Node_Id handling = Scope(e);
  if (!Present(handling) || !Named(handling, "handling"))
    return;
  Node_Id characters = Scope(handling);
  if (!Present(characters) || !Named(characters, "characters"))
    return;
  // The chain must end at a library-level Ada. A user's own package Characters.Handling with a
  // To_String function is therefore left alone.
  Node_Id ada = Scope(characters);
  if (!Present(ada) || Chars(ada) != Snames::Name_Ada || Scope(ada) != Standard_Entity())
    return;
  for (const char* name : {"is_character", "is_string", "to_character", "to_string",
                           "to_wide_character", "to_wide_string"})
    if (Named(e, name)) {
      Check_Restricted_Construct(No_Obsolescent_Features, n);
      return;
    }
}

void Check_Wide_Character_Use(Node_Id e, Node_Id n) {
  if (!Restriction_Set(No_Wide_Characters) || !Comes_From_Source(n))
    return;
  // Comparing root types catches types derived from the wide ones too: a type derived from
  // Wide_String has Wide_String as its root.
  Node_Id root = Einfo::Utils::Root_Type_Of(e);
  for (Stand::Standard_Entity_Type s : {Stand::S_Wide_Character, Stand::S_Wide_String,
                                        Stand::S_Wide_Wide_Character, Stand::S_Wide_Wide_String})
    if (Present(Stand::Predefined_Entity_Table[s]) && root == Stand::Predefined_Entity_Table[s]) {
      Check_Restricted_Construct(No_Wide_Characters, n);
      return;
    }
}

} // namespace Restrict
