// Unit Lib: the units table, its name index and the queries on the units of locations.
#include "ada/frontend/lib.h"

#include "ada/frontend/casing.h"
#include "ada/frontend/erroutc.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/output.h"
#include "ada/frontend/tree/einfo_utils.h"
#include "ada/frontend/tree/nlists.h"
#include "ada/frontend/tree/sinfo_utils.h"
#include "ada/frontend/uname.h"
#include "ada/frontend/widechar.h"
#include "ada/rtl/exceptions.h"
#include "ada/rtl/heap_sort.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Lib {

using Ada::Assertions::Assert;
using namespace Sinfo::Nodes;
using namespace Einfo::Entities;
using Types::No_Location;
using Types::Standard_Location;

Units_Table Units{"Units", "table.adb", "lib.ads:877"};
Restriction_Attribute_Dependences_Table Restriction_Attribute_Dependences{
    "Restriction_Attribute_Dependences", "table.adb", "lib.ads:800"};
Linker_Option_Lines_Table Linker_Option_Lines{"Linker_Option_Lines", "table.adb", "lib.ads:927"};
Notes_Table Notes{"Notes", "table.adb", "lib.ads:937"};
Compilation_Switches_Table Compilation_Switches{"Compilation_Switches", "table.adb", "lib.ads:954"};
Load_Stack_Table Load_Stack{"Load_Stack", "table.adb", "lib.ads:983"};
Version_Ref_Table Version_Ref{"Version_Ref", "table.adb", "lib.ads:1000"};

namespace {

// The name index: 257 chains, a new element at the head; elements are never removed.
struct Index_Element {
  Name_Id Name;
  Unit_Number Unit;
  Int Next; // into Elements, -1 at the end
};
constexpr Int Buckets = 257;
std::array<Int, Buckets> Heads;
std::vector<Index_Element> Elements;

// The C++ remainder takes the sign of the dividend, so a negative id is shifted into 0 .. 256: -1
// gives bucket 256.
Int Bucket_Of(Name_Id n) {
  Int b = n % Buckets;
  return b < 0 ? b + Buckets : b;
}
// The result points into Elements, and a later push_back may move that storage, so it must be used
// before the next new name is entered. Heads must hold -1 for empty chains, which Initialize sets
// up; a zero head would mean element 0.
Index_Element* Find(Name_Id n) {
  for (Int e = Heads[Bucket_Of(n)]; e >= 0; e = Elements[e].Next)
    if (Elements[e].Name == n)
      return &Elements[e];
  return nullptr;
}
// A name has at most one element: a known name is changed in place, also when U is No_Unit, which
// is how a name is withdrawn.
void Index_Set(Name_Id n, Unit_Number u) {
  if (Index_Element* e = Find(n)) {
    e->Unit = u;
    return;
  }
  Int b = Bucket_Of(n);
  Elements.push_back({n, u, Heads[b]});
  Heads[b] = static_cast<Int>(Elements.size()) - 1;
}

// The guard behind every field query and setter: a number outside the table reads as the default
// row and is ignored by Update, so callers need not check first.
bool In_Table(Unit_Number u) {
  return u >= Main_Unit && u <= Units.Last_Val;
}
// Returns a copy, so changing the result does not change the table; changes go through Update.
Unit_Info Unit_Or_Default(Unit_Number u) {
  return In_Table(u) ? Units[u] : Default_Unit_Info();
}
template <typename F> void Update(Unit_Number u, F f) {
  if (In_Table(u))
    f(Units[u]);
}

Unit_Number Or_Main(Unit_Number u) {
  return u == No_Unit ? Main_Unit : u;
}

// The N_Compilation_Unit's unit of U, Empty when U has none.
Node_Id Unit_Node_Of(Unit_Number u) {
  Node_Id cu = Cunit_Of(u);
  return cu == Types::Empty ? Types::Empty : Unit(cu);
}
// Empty is tested first, so that Nkind and Corresponding_Stub are asked only of a real node.
bool Is_Stubbed_Subunit(Node_Id n) {
  return n != Types::Empty && Nkind(n) == N_Subunit && Corresponding_Stub(n) != Types::Empty;
}

// An implicit type stands for the node it is associated with. That node may be an implicit type
// itself, hence the loop.
Node_Id Skip_Itypes(Node_Id n) {
  while (Nkind(n) == N_Defining_Identifier && Is_Itype(n))
    n = Associated_Node_For_Itype(n);
  return n;
}

} // namespace

// The row that queries on unknown units see. The fields not named here keep their
// value-initialised state.
Unit_Info Default_Unit_Info() {
  Unit_Info u{};
  u.Unit_File_Name = Types::No_Name;
  u.Unit_Name = Types::No_Name;
  u.Source_Index = Sinput::No_Source_File;
  u.Cunit = Types::Empty;
  u.Cunit_Entity = Types::Empty;
  return u;
}

// --- Field access

Unit_Number Last_Unit() {
  return Units.Last_Val;
}
bool Is_Loaded_Source(Source_File_Index x) {
  return x >= Sinput::Source_File.First && x <= Sinput::Last_Source_File();
}
Name_Id Unit_File_Name_Of(Unit_Number u) {
  return Unit_Or_Default(u).Unit_File_Name;
}
Name_Id Unit_Name_Of(Unit_Number u) {
  return Unit_Or_Default(u).Unit_Name;
}
Source_File_Index Source_Index_Of(Unit_Number u) {
  return Unit_Or_Default(u).Source_Index;
}
Node_Id Cunit_Of(Unit_Number u) {
  return Unit_Or_Default(u).Cunit;
}
Node_Id Cunit_Entity_Of(Unit_Number u) {
  return Unit_Or_Default(u).Cunit_Entity;
}
uint8_t Error_State_Of(Unit_Number u) {
  return Unit_Or_Default(u).Error_State;
}
bool Class_Flag_Of(Unit_Number u) {
  return Unit_Or_Default(u).Class_Flag;
}
bool Internal_Unit_Of(Unit_Number u) {
  return Unit_Or_Default(u).Internal_Unit;
}
bool Qualified_Unit_Of(Unit_Number u) {
  return Unit_Or_Default(u).Qualified_Unit;
}
Int First_Counter_Of(Unit_Number u) {
  return Unit_Or_Default(u).First_Counter;
}
Int Second_Counter_Of(Unit_Number u) {
  return Unit_Or_Default(u).Second_Counter;
}
Int Serial_Number_Of(Unit_Number u) {
  return Unit_Or_Default(u).Serial_Number;
}

namespace {
// The one mapping from client numbers to fields, null for a number without a field. All the
// numbers here can be read, but Set_Client_Value accepts only 9, 10, 11 and 16.
Int* Client_Value(Unit_Info& i, int which) {
  switch (which) {
  case 3:
    return &i.Client_3;
  case 4:
    return &i.Client_4;
  case 8:
    return &i.Client_8;
  case 9:
    return &i.Client_9;
  case 10:
    return &i.Client_10;
  case 11:
    return &i.Client_11;
  case 16:
    return &i.Client_16;
  default:
    return nullptr;
  }
}
} // namespace

Int Client_Value_Of(Unit_Number u, int which) {
  // The pointer below leads into this local copy, so the copy has to live until the value is read.
  Unit_Info i = Unit_Or_Default(u);
  Int* v = Client_Value(i, which);
  return v ? *v : 0;
}
bool Client_Flag_Of(Unit_Number u, int which) {
  return which >= 0 && which < 6 && Unit_Or_Default(u).Client_Flag[which];
}
void Set_Cunit(Unit_Number u, Node_Id n) {
  Update(u, [&](Unit_Info& i) { i.Cunit = n; });
}
// Also marks the entity itself as a compilation unit, but only when the row exists, so that an
// ignored call leaves the entity unmarked.
void Set_Cunit_Entity(Unit_Number u, Node_Id e) {
  Update(u, [&](Unit_Info& i) { i.Cunit_Entity = e; });
  if (In_Table(u) && e != Types::Empty)
    Set_Is_Compilation_Unit(e, true);
}
void Set_Error_State(Unit_Number u, uint8_t state) {
  Update(u, [&](Unit_Info& i) { i.Error_State = state; });
}
void Set_Client_Value(Unit_Number u, int which, Int value) {
  // This filter lets through only numbers that Client_Value knows, so the pointer dereferenced
  // below is never null.
  if (which != 9 && which != 10 && which != 11 && which != 16)
    return;
  Update(u, [&](Unit_Info& i) { *Client_Value(i, which) = value; });
}
void Set_Client_Flag(Unit_Number u, int which, bool value) {
  if (which >= 0 && which < 6)
    Update(u, [&](Unit_Info& i) { i.Client_Flag[which] = value; });
}

Unit_Number Add_Unit(const Unit_Info& info) {
  // The row goes in without its name, and Enter_Unit_Name then sets the name in row and index
  // together. The append must come first, because Update ignores a number that is not yet in the
  // table.
  Unit_Info row = info;
  row.Unit_Name = Types::No_Name;
  Units.Append(row);
  Unit_Number u = Units.Last_Val;
  if (info.Unit_Name != Types::No_Name)
    Enter_Unit_Name(u, info.Unit_Name);
  return u;
}

// --- Names

void Rename_Unit(Unit_Number u, Name_Id n) {
  // The old name is withdrawn only if the index still leads to U; another unit may have taken it
  // over by Enter_Unit_Name, and its entry must stay.
  Name_Id old = Unit_Name_Of(u);
  if (old != Types::No_Name && Unit_Named(old) == u)
    Index_Set(old, No_Unit);
  Update(u, [&](Unit_Info& i) { i.Unit_Name = n; });
  // The new name is claimed only when free. If another unit holds it, U carries the name in its
  // row but is not found by it.
  if (Unit_Named(n) == No_Unit)
    Index_Set(n, u);
}

// Unlike Rename_Unit, this takes the index entry even from another unit: after two units enter the
// same name, Unit_Named answers the later one.
void Enter_Unit_Name(Unit_Number u, Name_Id n) {
  Update(u, [&](Unit_Info& i) { i.Unit_Name = n; });
  Index_Set(n, u);
}

// No_Unit covers both a name that was never entered and one that was withdrawn.
Unit_Number Unit_Named(Name_Id n) {
  const Index_Element* e = Find(n);
  return e ? e->Unit : No_Unit;
}

bool Has_Unit_Named(Name_Id n) {
  return Unit_Named(n) != No_Unit;
}

void Drop_Last_Unit(Unit_Number u) {
  // Only the last row can go, since removing another would renumber the units behind it. The name
  // is read before the table shrinks; afterwards Unit_Name_Of would give the default.
  Assert(u == Last_Unit(), "lib.adb:1136");
  Index_Set(Unit_Name_Of(u), No_Unit);
  Units.Set_Last(u - 1);
}

// --- Units of nodes and locations

Unit_Number Unit_Of_Cunit(Node_Id n) {
  // A linear search over the rows. An Empty node that matches no row is accepted only once serious
  // errors have been counted, and then stands for the main unit. The spec belonging to the main
  // unit's body also answers Main_Unit; any other unknown node raises Program_Error.
  for (Unit_Number u = Main_Unit; u <= Last_Unit(); ++u)
    if (Units[u].Cunit == n)
      return u;
  if (n == Types::Empty) {
    Assert(Erroutc::Serious_Error_Count > 0, "lib.adb:786");
    return Main_Unit;
  }
  if (n == Sinfo::Utils::Spec_Unit_Of_Body(Cunit_Of(Main_Unit)))
    return Main_Unit;
  Standard::Raise_Program_Error("lib.adb", 798);
}

// An entity that no row holds answers Main_Unit, so the result alone does not prove that the
// entity is the main unit's.
Unit_Number Unit_Of_Entity(Node_Id e) {
  for (Unit_Number u = Main_Unit; u <= Last_Unit(); ++u)
    if (Units[u].Cunit_Entity == e)
      return u;
  return Main_Unit;
}

// Each round maps the location to its source file and that file to a unit. FOLLOW_TEMPLATES first
// goes from an instance's file along the chain of templates to the last one. FOLLOW_STUBS goes on
// from a subunit to the place of its stub and starts again, so a subunit nested in a subunit ends
// at the outermost parent. A file without a unit counts as the main unit's.
Unit_Number Unit_Of_Location(Source_Ptr s, bool follow_templates, bool follow_stubs) {
  for (;;) {
    if (s == No_Location)
      return Main_Unit;
    Source_File_Index f = Sinput::Source_File_Index_Of(s);
    if (follow_templates)
      while (Sinput::Template_Of(f) > 0)
        f = Sinput::Template_Of(f);
    Unit_Number u = Sinput::Unit_Of_File(f);
    if (!follow_stubs || u == No_Unit || !Is_Stubbed_Subunit(Unit_Node_Of(u)))
      return Or_Main(u);
    s = Sloc(Corresponding_Stub(Unit_Node_Of(u)));
  }
}

// The unit where the text is written: a location in an instance belongs to the unit of the
// template. Code_Unit_Of instead starts from the top-level location and follows no templates.
Unit_Number Source_Unit_Of(Source_Ptr s) {
  return Unit_Of_Location(s, true, false);
}
Unit_Number Source_Unit_Of_Node(Node_Id n) {
  return Source_Unit_Of(Sloc(n));
}
Unit_Number Code_Unit_Of(Source_Ptr s) {
  return Unit_Of_Location(Sinput::Top_Level_Location(s), false, false);
}
Unit_Number Code_Unit_Of_Node(Node_Id n) {
  return Code_Unit_Of(Sloc(n));
}
// Like Code_Unit_Of, but a subunit counts as part of the unit that holds its stub.
Unit_Number Top_Code_Unit_Of(Source_Ptr s) {
  return Unit_Of_Location(Sinput::Top_Level_Location(s), false, true);
}
Unit_Number Top_Code_Unit_Of_Node(Node_Id n) {
  return Top_Code_Unit_Of(Sloc(n));
}

// Orders two locations by moving them outward, from subunit to stub and from instance to
// instantiation, until both lie in the same source file, where plain comparison decides. When
// neither can move, only a body and its own spec are still related. U1 and U2 must follow every
// move of S1 and S2, as the tree nodes of the next round are taken from them.
Extended_Order Extended_Unit_Order(Source_Ptr s1, Source_Ptr s2) {
  if (s1 == No_Location || s2 == No_Location)
    return Unrelated;
  if (s1 == s2)
    return Same;
  // Equal locations were settled above, so here just one of them is Standard's, and it has no
  // order with source text.
  if (s1 == Standard_Location || s2 == Standard_Location)
    return Unrelated;
  Unit_Number u1 = Source_Unit_Of(s1), u2 = Source_Unit_Of(s2);
  // Two locations may climb, hence twice the limit; the 64-bit product cannot overflow.
  const int64_t limit = 2 * static_cast<int64_t>(Opt::Instantiation_Limit);
  for (int64_t count = 0;;) {
    Source_File_Index f1 = Sinput::Source_File_Index_Of(s1);
    Source_File_Index f2 = Sinput::Source_File_Index_Of(s2);
    if (f1 == f2)
      return s1 < s2 ? Before : s1 > s2 ? After : Same;
    Node_Id n1 = Unit_Node_Of(u1), n2 = Unit_Node_Of(u2);
    Source_Ptr i1 = Sinput::Instantiation_Of_File(f1);
    Source_Ptr i2 = Sinput::Instantiation_Of_File(f2);
    bool stub1 = Is_Stubbed_Subunit(n1) && i1 == No_Location;
    bool stub2 = Is_Stubbed_Subunit(n2) && i2 == No_Location;
    bool restart = false;
    if (stub1 || stub2) {
      // With two subunits, the one with the longer unit name moves first, as it is the candidate
      // for deeper nesting; on a tie the first moves. With name lengths 9 and 5, S1 goes to its
      // stub and S2 waits for a later round.
      bool first = stub1 && !(stub2 && Namet::Name_Length(Unit_Name_Of(u2)) >
                                           Namet::Name_Length(Unit_Name_Of(u1)));
      Source_Ptr& s = first ? s1 : s2;
      Unit_Number& u = first ? u1 : u2;
      s = Sloc(Corresponding_Stub(first ? n1 : n2));
      Unit_Number nu = Source_Unit_Of(s);
      // A move into another unit starts a new round, because the file, node and instantiation
      // values taken above no longer fit the moved location.
      if (nu != u) {
        u = nu;
        restart = true;
      }
    }
    if (!restart) {
      bool r1 = false, r2 = false;
      // If both are in instances, the deeper one climbs, and at equal depth both do: depths 3 and
      // 1 move only S1, depths 2 and 2 move both. Moving the shallower one too could carry it past
      // the common file.
      if (i1 != No_Location && i2 != No_Location) {
        Int d1 = Sinput::Instantiation_Depth(s1), d2 = Sinput::Instantiation_Depth(s2);
        r1 = d1 >= d2;
        r2 = d1 <= d2;
      } else {
        // With at most one location in an instance, that one climbs to its instantiation while the
        // other stays.
        r1 = i1 != No_Location;
        r2 = i2 != No_Location;
      }
      if (r1) {
        s1 = i1;
        u1 = Source_Unit_Of(s1);
      }
      if (r2) {
        s2 = i2;
        u2 = Source_Unit_Of(s2);
      }
      if (!r1 && !r2) {
        auto is_body = [](Node_Id n) {
          return n != Types::Empty && (Nkind(n) == N_Package_Body || Nkind(n) == N_Subprogram_Body);
        };
        // A spec precedes its body, so a location in the body comes After one in the spec, and the
        // mirrored case below gives Before.
        if (is_body(n1))
          return Sinfo::Utils::Spec_Unit_Of_Body(Cunit_Of(u1)) == Cunit_Of(u2) ? After : Unrelated;
        if (is_body(n2))
          return Sinfo::Utils::Spec_Unit_Of_Body(Cunit_Of(u2)) == Cunit_Of(u1) ? Before : Unrelated;
        return Unrelated;
      }
    }
    // Ends a walk that does not converge. Static analysis mode accepts it as Unrelated; otherwise
    // it is an internal error.
    if (++count > limit) {
      if (Opt::Static_Analysis_Mode)
        return Unrelated;
      Standard::Raise_Program_Error("lib.adb", 511);
    }
  }
}

bool Precedes_In_Extended_Unit(Source_Ptr s1, Source_Ptr s2) {
  return Extended_Unit_Order(s1, s2) == Before;
}
bool Precedes_In_Extended_Unit_Node(Node_Id n1, Node_Id n2) {
  return Precedes_In_Extended_Unit(Sloc(n1), Sloc(n2));
}
// Any order counts, Same included. Two No_Location values are Unrelated and therefore do not share
// a unit.
bool Shares_Extended_Unit(Source_Ptr s1, Source_Ptr s2) {
  return Extended_Unit_Order(s1, s2) != Unrelated;
}
bool Shares_Extended_Unit_Node(Node_Id n1, Node_Id n2) {
  return Shares_Extended_Unit(Sloc(n1), Sloc(n2));
}

namespace {
// The location of the main unit's compilation unit; No_Location when the table has none.
Source_Ptr Main_Location() {
  Node_Id cu = Cunit_Of(Main_Unit);
  return cu == Types::Empty ? No_Location : Sloc(cu);
}
} // namespace

bool Within_Extended_Main_Code(Source_Ptr s) {
  if (s == No_Location || s == Standard_Location)
    return false;
  Source_Ptr m = Main_Location();
  // The cheap comparison settles code of the main unit itself; the walk then finds what belongs to
  // it through stubs or as spec and body.
  if (Code_Unit_Of(s) == Code_Unit_Of(m))
    return true;
  return Extended_Unit_Order(s, m) != Unrelated;
}
bool Within_Extended_Main_Code_Node(Node_Id n) {
  return Within_Extended_Main_Code(Sloc(Skip_Itypes(n)));
}

bool Within_Extended_Main_Source(Source_Ptr s) {
  // Before the semantic phase the parser's flag is the whole answer and S is not looked at.
  if (!Semantic_Phase)
    return Parsing_In_Main_Source;
  if (s == No_Location || s == Standard_Location)
    return false;
  // Both locations are mapped to their templates, so an instance counts where its text was
  // written. No_Location is kept out of the mapping and ends as Unrelated, that is, false.
  Source_Ptr m = Main_Location();
  return Extended_Unit_Order(Sinput::Location_In_Template(s),
                             m == No_Location ? m : Sinput::Location_In_Template(m)) != Unrelated;
}
bool Within_Extended_Main_Source_Node(Node_Id n) {
  while (Nkind(n) == N_Defining_Identifier && Is_Itype(n)) {
    // An implicit type is acceptable here only in the semantic phase, so the loop of Skip_Itypes
    // is repeated with a check.
    Assert(Semantic_Phase, "lib.adb:894");
    n = Associated_Node_For_Itype(n);
  }
  return Within_Extended_Main_Source(Sloc(n));
}

namespace {
// OF is the mapping from location to unit. It is applied only to real source locations: Standard's
// matches just itself, and a missing location matches nothing, not even another missing one.
template <typename Of> bool Same_Unit(Node_Id n1, Node_Id n2, Of of) {
  Source_Ptr s1 = Sloc(n1), s2 = Sloc(n2);
  if (s1 == No_Location || s2 == No_Location)
    return false;
  if (s1 == Standard_Location || s2 == Standard_Location)
    return s1 == s2;
  return of(s1) == of(s2);
}
} // namespace

bool Same_Code_Unit(Node_Id n1, Node_Id n2) {
  return Same_Unit(n1, n2, Code_Unit_Of);
}
bool Same_Source_Unit(Node_Id n1, Node_Id n2) {
  return Same_Unit(n1, n2, Source_Unit_Of);
}

bool Declared_In_Main_Unit(Node_Id e) {
  // Climbs the enclosing scopes, starting outside E itself. The test for the main entity precedes
  // the one for child packages, so a main unit that is itself a child package still answers true,
  // while any other child package ends the climb before its parent is reached.
  for (Node_Id s = Scope(e);; s = Scope(s)) {
    if (s == Stand::Predefined_Entity_Table[Stand::S_Standard])
      return false;
    if (s == Main_Entity)
      return true;
    if (Ekind(s) == E_Package && Is_Child_Unit(s))
      return false;
  }
}

namespace {
// The row is a temporary copy, so the caller supplies the storage and the returned reference lives
// as long as SCRATCH. No location means the main unit.
const Unit_Info& Flags_At(Source_Ptr s, Unit_Info& scratch) {
  scratch = Unit_Or_Default(s == No_Location ? Main_Unit : Source_Unit_Of(s));
  return scratch;
}
} // namespace

bool Class_Flag_At(Source_Ptr s) {
  Unit_Info i;
  return Flags_At(s, i).Class_Flag;
}
bool Internal_Unit_At(Source_Ptr s) {
  Unit_Info i;
  return Flags_At(s, i).Internal_Unit;
}
bool Qualified_Unit_At(Source_Ptr s) {
  Unit_Info i;
  return Flags_At(s, i).Qualified_Unit;
}
bool Class_Flag_At_Node(Node_Id n) {
  return Class_Flag_At(Sloc(n));
}
bool Internal_Unit_At_Node(Node_Id n) {
  return Internal_Unit_At(Sloc(n));
}
bool Qualified_Unit_At_Node(Node_Id n) {
  return Qualified_Unit_At(Sloc(n));
}

// --- Counters and serial numbers

void Add_To_First_Counter(Int amount) {
  Update(Current_Unit, [&](Unit_Info& i) { i.First_Counter += amount; });
}
void Add_To_Second_Counter(Int amount) {
  Update(Current_Unit, [&](Unit_Info& i) { i.Second_Counter += amount; });
}
// The row stores the last number given out: with 7 stored, the call stores and returns 8.
// Current_Unit must have a row, or the number is not kept and the next call repeats it.
Int Next_Serial_Number() {
  Int v = Serial_Number_Of(Current_Unit) + 1;
  Update(Current_Unit, [&](Unit_Info& i) { i.Serial_Number = v; });
  return v;
}
void Raise_Serial_Number(Int value) {
  // The number may only go up; lowering it would make Next_Serial_Number give out numbers again.
  Assert(value >= Serial_Number_Of(Current_Unit), "lib.adb:1228");
  Update(Current_Unit, [&](Unit_Info& i) { i.Serial_Number = value; });
}
std::string Version_Image(Unit_Number u) {
  return Types::Hex_Image_Word(Unit_Or_Default(u).Version);
}

// --- Token text

Token_Text Token_Text_At(Source_Ptr s) {
  // An empty text is a range whose last position is one before its first.
  Token_Text none{"", s, s - 1};
  if (s == No_Location || s == Standard_Location)
    return none;
  Unit_Number u = Source_Unit_Of(s);
  Source_File_Index x = Source_Index_Of(u);
  if (!Is_Loaded_Source(x))
    return none;
  Sinput::Source_Buffer text = Sinput::Source_Text_Of(x);
  Source_Ptr p = Sinput::Location_In_Template(s);
  // The position was mapped to the template and the buffer was found through the unit, so the
  // position is checked against the bounds before it is used as an index.
  if (!text.Present() || p < text.Bounds->First || p > text.Bounds->Last)
    return {"", p, p - 1};
  const Source_Ptr first = text.Bounds->First, last = text.Bounds->Last;
  // A and B are both included, hence the + 1; source positions are turned into offsets by
  // subtracting FIRST.
  auto slice = [&](Source_Ptr a, Source_Ptr b) {
    return Token_Text{std::string(text.Chars + (a - first), text.Chars + (b - first) + 1), a, b};
  };
  char c = text[p];
  // A character literal is quote, character, quote: three positions, clipped at the end of the
  // buffer.
  if (c == '\'')
    return slice(p, std::min(p + 2, last));
  // Ada allows '%' as a replacement for the string quote, so the text runs to the next character
  // equal to the opening one, or to the end of the buffer.
  if (c == '"' || c == '%') {
    Source_Ptr q = p + 1;
    while (q < last && text[q] != c)
      ++q;
    return slice(p, std::min(q, last));
  }
  std::string_view whole(text.Chars, static_cast<std::size_t>(last - first + 1));
  Source_Ptr q = p;
  while (q <= last) {
    // The wide-character routines work with offsets from 0, the loop with source positions. With
    // FIRST 100 and Q 105 the scan starts at offset 5; if it stops at 8, Q becomes 108.
    if (Widechar::Is_Wide_Char_Start(whole, q - first)) {
      Types::Char_Code code;
      bool err;
      Source_Ptr r = q - first;
      Widechar::Scan_Wide(text.Chars, r, code, err);
      // A scan that did not advance would repeat forever, so the token ends here.
      if (r + first <= q)
        break;
      q = r + first;
    } else if (Casing::Is_Identifier_Char(text[q])) {
      ++q;
    } else {
      break;
    }
  }
  // If nothing was consumed, the character at P starts no identifier and the text is empty.
  return q == p ? Token_Text{"", p, p - 1} : slice(p, q - 1);
}

// --- Debugging output

namespace {

// Writes the unit name of U (nothing for a nameless unit) and returns its length.
Int Write_Name_Of(Unit_Number u) {
  Name_Id n = Unit_Name_Of(u);
  if (n == Types::No_Name)
    return 0;
  Namet::Bounded_String<4096> b;
  Uname::Unit_Name_To_Buffer(b, n, true);
  Output::Write_String(b.View());
  return b.Length;
}

// The length returned lets List_Units fill the column; a unit without a loaded source writes
// nothing and counts as 0.
Int Write_File_Name_Of(Unit_Number u) {
  Source_File_Index x = Source_Index_Of(u);
  if (!Is_Loaded_Source(x))
    return 0;
  Name_Id f = Sinput::Full_File_Name_Of(x);
  Namet::Write_Name(f);
  return Namet::Name_Length(f);
}

// A count of zero or less writes nothing, so Write_Padded lets a text wider than its column
// through without cutting it.
void Write_Blanks(Int count) {
  for (Int k = 0; k < count; ++k)
    Output::Write_Character(' ');
}

void Write_Padded(std::string_view s, Int width) {
  Output::Write_String(s);
  Write_Blanks(width - static_cast<Int>(s.size()));
}

} // namespace

void List_Units(bool file_names_only) {
  // Slot 0 is the heap sort's spare; units are in slots 1 .. count.
  const int count = Last_Unit() + 1;
  std::vector<Unit_Number> order(static_cast<std::size_t>(count) + 1);
  for (int k = 1; k <= count; ++k)
    order[k] = k - 1;
  Vole::Heap_Sort::Sort(
      count, [&](int from, int to) { order[to] = order[from]; },
      [&](int a, int b) {
        // Nameless units sort behind the named ones and equal to each other, so Unit_Name_Less
        // never sees No_Name.
        Name_Id l = Unit_Name_Of(order[a]), r = Unit_Name_Of(order[b]);
        if (r == Types::No_Name)
          return l != Types::No_Name;
        if (l == Types::No_Name)
          return false;
        return Uname::Unit_Name_Less(l, r);
      });

  Output::Write_End_Of_Line();
  if (!file_names_only) {
    Write_Padded("Unit name", 33);
    Write_Padded("File name", 30);
    Output::Write_String("Time stamp");
    Output::Write_End_Of_Line();
    Write_Padded("---------", 33);
    Write_Padded("---------", 30);
    Output::Write_String("----------");
    Output::Write_End_Of_Line();
    Output::Write_End_Of_Line();
  }
  for (int k = 1; k <= count; ++k) {
    Unit_Number u = order[k];
    if (file_names_only) {
      if (!Internal_Unit_Of(u)) {
        Write_File_Name_Of(u);
        Output::Write_End_Of_Line();
      }
      continue;
    }
    Int length = Write_Name_Of(u);
    // The name column is 33 wide and keeps at least one blank: a name of 32 is followed by one,
    // while a name of 33 pushes the file name onto a new line at the same column.
    if (length > 32) {
      Output::Write_End_Of_Line();
      Write_Blanks(33);
    } else {
      Write_Blanks(33 - length);
    }
    length = Write_File_Name_Of(u);
    // The same rule for the 30-wide file column; the time stamp then starts after 33 + 30 = 63
    // blanks.
    if (length > 29) {
      Output::Write_End_Of_Line();
      Write_Blanks(33 + 30);
    } else {
      Write_Blanks(30 - length);
    }
    // The time stamp is asked for only when the source index is in the range of loaded files.
    if (Is_Loaded_Source(Source_Index_Of(u))) {
      Types::Time_Stamp t = Sinput::Time_Stamp_Of(Source_Index_Of(u));
      Output::Write_String(std::string_view(t.data(), t.size()));
    }
    Output::Write_End_Of_Line();
  }
  Output::Write_End_Of_Line();
}

void Dump_Unit(Unit_Number u, Node_Id n, std::string_view prefix, bool with_clauses) {
  auto kind_image = [](Node_Id x) {
    std::string image(Node_Kind_Image(Nkind(x)));
    // The cast to unsigned char is required, as toupper is undefined for negative char values.
    for (char& c : image)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return image;
  };
  Output::Write_String(prefix);
  Write_Name_Of(u);
  Output::Write_String(", unit ");
  Output::Write_Integer(u);
  Output::Write_String(", ");
  Output::Write_Integer(n);
  Output::Write_String("=");
  Output::Write_String(kind_image(n));
  // A rewritten node is shown with the node it replaced, so that the dump can be matched with the
  // source.
  if (Atree::Is_Rewritten(n)) {
    Output::Write_String(", orig = ");
    Output::Write_Integer(Atree::Original_Node(n));
    Output::Write_String("=");
    Output::Write_String(kind_image(Atree::Original_Node(n)));
  }
  Output::Write_End_Of_Line();
  if (!with_clauses || Cunit_Of(u) == Types::Empty)
    return;
  auto counted = [](Node_Id item) {
    return Nkind(item) == N_With_Clause && !Limited_Present(item);
  };
  // Looks for the first clause that counts before printing, so a unit with only limited withs or
  // none gets no empty "withs:" block.
  Node_Id item = Nlists::First_Of_List(Context_Items(Cunit_Of(u)));
  while (item != Types::Empty && !counted(item))
    item = Nlists::Next_In_List(item);
  if (item == Types::Empty)
    return;
  // The heading is indented once and the clauses twice; the first decrease below lines "end withs"
  // up with "withs:" again.
  Output::Increase_Indentation();
  Output::Write_String("withs:");
  Output::Write_End_Of_Line();
  Output::Increase_Indentation();
  for (; item != Types::Empty; item = Nlists::Next_In_List(item)) {
    if (!counted(item))
      continue;
    Node_Id w = Sinfo::Utils::Unit_Of_With_Clause(item);
    Assert(w != Types::Empty, "lib.adb:1329");
    Write_Name_Of(Unit_Of_Cunit(w));
    if (Is_Implicit_With(item))
      Output::Write_String(" -- implicit");
    Output::Write_End_Of_Line();
  }
  Output::Decrease_Indentation();
  Output::Write_String("end withs");
  Output::Write_End_Of_Line();
  Output::Decrease_Indentation();
}

// --- Compilation tables

namespace {
// The chain of every switch copy made, newest first.
const String_Ref::Block* Last_Switch_Block = nullptr;
} // namespace

// The characters lie directly behind the block's header, without a terminator, so the length comes
// from the bounds: First 1 and Last 5 give 5. The view points into the block and copies nothing.
std::string_view String_Ref::Text() const {
  if (Is_Null())
    return {};
  Int length = Bounds->Last - Bounds->First + 1;
  return {reinterpret_cast<const char*>(Bounds + 1), static_cast<std::size_t>(length)};
}

void Record_Compilation_Switch(std::string_view switch_text, Int first) {
  if (!Recording_Switches)
    return;
  auto* block =
      static_cast<String_Ref::Block*>(std::malloc(sizeof(String_Ref::Block) + switch_text.size()));
  if (block == nullptr)
    Ada::Exceptions::Raise_Exception(Standard::Storage_Error, "heap exhausted");
  block->Previous = Last_Switch_Block;
  block->First = first;
  // Five characters from 1 give Last 5. An empty switch gives Last = FIRST - 1, which Text reads
  // back as length 0.
  block->Last = first + static_cast<Int>(switch_text.size()) - 1;
  char* chars = reinterpret_cast<char*>(block + 1);
  std::memcpy(chars, switch_text.data(), switch_text.size());
  // The run-time directory switch is kept in its "--RTS" form.
  if (switch_text.starts_with("-fRTS"))
    chars[1] = '-';
  // Growing the table may raise. The block is not yet in the row or the chain then, so it is freed
  // here before the exception goes on.
  try {
    Compilation_Switches.Increment_Last();
  } catch (...) {
    std::free(block);
    throw;
  }
  Compilation_Switches[Compilation_Switches.Last()] = String_Ref{block};
  // Linked last, so the chain holds only blocks that also have a row.
  Last_Switch_Block = block;
}

void Suspend_Switch_Recording() {
  Recording_Switches = false;
}
void Resume_Switch_Recording() {
  Recording_Switches = true;
}

Int Last_Compilation_Switch() {
  return Compilation_Switches.Last();
}

String_Ref Compilation_Switch(Int n) {
  // Rows count from 1; any other number gives a null reference, whose Text is empty.
  if (n < 1 || n > Compilation_Switches.Last())
    return String_Ref{nullptr};
  return Compilation_Switches[n];
}

void Add_Linker_Option(Stringt::String_Id option) {
  Linker_Option_Lines.Append({option, Current_Unit});
}

void Replace_Or_Add_Linker_Option(Stringt::String_Id option, std::string_view prefix) {
  // Every string starts with the empty prefix, so without this test an empty prefix would
  // overwrite the first option instead of adding one.
  if (!prefix.empty()) {
    for (Int j = 1; j <= Linker_Option_Lines.Last(); ++j) {
      // Name_Buffer is used as scratch space here, so callers must not keep anything in it across
      // the call.
      Stringt::String_Into_Name_Buffer(Linker_Option_Lines[j].Option);
      if (Namet::Name_Buffer.View().starts_with(prefix)) {
        // Only the option is replaced; the row keeps its place and the unit it was recorded for.
        Linker_Option_Lines[j].Option = option;
        return;
      }
    }
  }
  Add_Linker_Option(option);
}

void Add_Note(Node_Id n) {
  // Notes outside the extended main unit are dropped silently, so callers may pass any node.
  if (!Within_Extended_Main_Code_Node(n))
    return;
  // A note in the copy made for a generic instance belongs to the template.
  if (Sinput::Instance_Of_File(Sinput::Source_File_Index_Of(Sloc(n))) != 0)
    return;
  Notes.Append(n);
}

void Add_Version_Reference(Int value) {
  Version_Ref.Append(value);
}

// --- State

void Initialize() {
  Restriction_Attribute_Dependences.Init();
  Units.Init();
  // Clearing the heads empties the index: Elements keeps its old entries, but no chain leads to
  // them. This must happen before the first lookup by name.
  Heads.fill(-1);
  Linker_Option_Lines.Init();
  Notes.Init();
  Compilation_Switches.Init();
  Load_Stack.Init();
  Version_Ref.Init();
  Recording_Switches = true;
  Current_Unit = Main_Unit;
  Semantic_Phase = false;
  Parsing_In_Main_Source = false;
  Main_Entity = Types::Empty;
}

void Reset_Tables() {
  // Narrower than Initialize: the name index, the version references and the state variables keep
  // their values.
  Linker_Option_Lines.Init();
  Notes.Init();
  Load_Stack.Init();
  Units.Init();
  Compilation_Switches.Init();
}

namespace {
// Each table is trimmed first and locked after that, one table after the other in argument order.
template <typename... T> void Lock(T&... tables) {
  ((tables.Release(), tables.Locked = true), ...);
}
} // namespace

void Lock_Tables() {
  Lock(Linker_Option_Lines, Load_Stack, Units);
}

void Unlock_Tables() {
  // Takes back the locks of Lock_Tables and nothing else; the three tables must match the list
  // there.
  Linker_Option_Lines.Locked = false;
  Load_Stack.Locked = false;
  Units.Locked = false;
}

} // namespace Lib
