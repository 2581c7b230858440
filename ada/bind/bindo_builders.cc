/*
 * Translates the unit, with, construct and relation tables into graph vertices and edges. Both
 * builders work in passes over the elaborable units: first the vertices for all units, then the
 * edges, because an edge may name a unit or construct that the iteration reaches later. The
 * library graph comes first, since the invocation graph places its constructs on that graph's
 * vertices. Each finished graph goes through its validator before the phase is announced as ended.
 */
#include "ada/bind/bindo_builders.h"
#include "ada/bind/bindo_validators.h"

#include "ada/bind/bindo.h"
#include "ada/bind/bindo_units.h"
#include "ada/frontend/ali.h"
#include "ada/frontend/binderr.h"
#include "ada/frontend/butil.h"
#include "ada/frontend/debug.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/output.h"

#include <unordered_map>

namespace Bindo::Builders {

using namespace Graphs;
namespace LG = Library_Graphs;
namespace IG = Invocation_Graphs;

namespace {

LGV_Id Vertex_Of(LG::Library_Graph g, ALI::Unit_Id u) {
  return LG::Corresponding_Vertex(g, u);
}

// The edge is added from the body's side alone, so a pair seen twice, once as spec and once as
// body, gets a single edge. The link between the two is recorded on both sides.
void Add_Spec_And_Body_Edges(LG::Library_Graph g) {
  Units::For_Each_Elaborable_Unit([&](ALI::Unit_Id u) {
    const LGV_Id vertex = Vertex_Of(g, u);
    if (LG::Is_Body_With_Spec(g, vertex)) {
      const LGV_Id spec = Vertex_Of(g, Units::Corresponding_Spec(u));
      LG::Set_Corresponding_Item(g, vertex, spec);
      LG::Add_Edge(g, spec, vertex, Spec_Before_Body_Edge, false);
    } else if (LG::Is_Spec_With_Body(g, vertex)) {
      LG::Set_Corresponding_Item(g, vertex, Vertex_Of(g, Units::Corresponding_Body(u)));
    }
  });
}

void Add_With_Edges(LG::Library_Graph g) {
  Units::For_Each_Elaborable_Unit([&](ALI::Unit_Id u) {
    const LGV_Id vertex = Vertex_Of(g, u);
    for (ALI::With_Id w = ALI::Unit[u].First_With; w <= ALI::Unit[u].Last_With; ++w) {
      const ALI::With_Record& with = ALI::Withs[w];
      const ALI::Unit_Id withed = Units::Corresponding_Unit(with.Unit_Name);
      // The zero test must stay first, since the last test needs a real unit. Limited withs and
      // units that are not elaborable give no edge.
      if (withed == 0 || with.Limited_With || !Units::Is_Elaborable_Unit(withed))
        continue;
      const LGV_Id withed_vertex = Vertex_Of(g, withed);
      if (with.Elaborate && !Debug::Debug_Flag_Underscore_E) {
        if (LG::Is_Spec_With_Body(g, withed_vertex))
          LG::Add_Edge(g, Vertex_Of(g, Units::Corresponding_Body(withed)), vertex, Elaborate_Edge,
                       false);
        LG::Add_Edge(g, withed_vertex, vertex, Elaborate_Edge, false);
      } else if (with.Elaborate_All && !Debug::Debug_Flag_Underscore_A) {
        LG::Add_Edge(g, withed_vertex, vertex, Elaborate_All_Edge, false);
      } else {
        LG::Add_Edge(g, withed_vertex, vertex, With_Edge, false);
      }
    }
  });
}

void Add_Forced_Edge(LG::Library_Graph g, ALI::Unit_Id pred, ALI::Unit_Id succ) {
  Butil::Write_Unit_Name(ALI::Unit[pred].Unit_Name);
  Output::Write_String(" <-- ");
  Butil::Write_Unit_Name(ALI::Unit[succ].Unit_Name);
  Output::Write_End_Of_Line();
  LG::Add_Edge(g, Vertex_Of(g, pred), Vertex_Of(g, succ), Forced_Edge, false);
}

void Skip_Forced_Entry(Types::Name_Id name, std::string_view why) {
  Output::Write_String("\"" + Namet::Name_As_String(name) + "\"" + std::string(why));
  Output::Write_End_Of_Line();
}

// The entries of the forced-order file: consecutive accepted units are linked; an entry that
// is skipped leaves the chain to go on from the last accepted unit.
void Add_Forced_Edges(LG::Library_Graph g) {
  // Holds the accepted units with the line of their first entry; skipped entries never get in, so
  // they cannot make a later one a duplicate.
  std::unordered_map<ALI::Unit_Id, Types::Int> unit_to_line;
  ALI::Unit_Id previous = 0;
  for (Butil::Forced_Units_Iterator iter = Butil::Iterate_Forced_Units(); Butil::Has_Next(iter);) {
    Types::Name_Id name;
    Types::Int line;
    Butil::Next(iter, name, line);
    const ALI::Unit_Id u = Units::Corresponding_Unit(name);
    if (u == 0) {
      Skip_Forced_Entry(name, ": not present; ignored");
      continue;
    }
    if (ALI::Unit[u].Internal) {
      Skip_Forced_Entry(name, ": predefined unit ignored");
      continue;
    }
    if (const auto held = unit_to_line.find(u); held != unit_to_line.end()) {
      Binderr::Msg_Insert_Nat_1 = line;
      Binderr::Msg_Insert_Unit_1 = name;
      Binderr::Msg_Insert_Nat_2 = held->second;
      Binderr::Post_Binder_Message(":#: duplicate unit name $ from line #",
                                   *Opt::Forced_Order_File);
      continue;
    }
    unit_to_line.emplace(u, line);
    if (previous != 0)
      Add_Forced_Edge(g, previous, u);
    previous = u;
  }
}

} // namespace

LG::Library_Graph Build_Library_Graph() {
  Start_Phase(Library_Graph_Construction);
  const Types::Int n = Units::Number_Of_Elaborable_Units();
  LG::Library_Graph g = LG::Create(n, n);
  Units::For_Each_Elaborable_Unit([&](ALI::Unit_Id u) { LG::Add_Vertex(g, u); });
  Add_Spec_And_Body_Edges(g);
  Add_With_Edges(g);
  if (Opt::Forced_Order_File)
    Add_Forced_Edges(g);
  Validators::Validate_Library_Graph(g);
  End_Phase(Library_Graph_Construction);
  return g;
}

IG::Invocation_Graph Build_Invocation_Graph(LG::Library_Graph g) {
  Start_Phase(Invocation_Graph_Construction);
  const Types::Int n = Units::Number_Of_Elaborable_Units();
  IG::Invocation_Graph ig = IG::Create(n, n, g);
  Units::For_Each_Elaborable_Unit([&](ALI::Unit_Id u) {
    const LGV_Id vertex = Vertex_Of(g, u);
    // A construct's body and spec are placed separately, so the two vertices may differ whichever
    // of the unit's parts the construct was listed under.
    const auto placed = [&](ALI::Declaration_Placement_Kind placement) {
      return placement == ALI::In_Body ? LG::Proper_Body(g, vertex) : LG::Proper_Spec(g, vertex);
    };
    for (ALI::IC_Id c = ALI::Unit[u].First_Invocation_Construct;
         c <= ALI::Unit[u].Last_Invocation_Construct; ++c)
      IG::Add_Vertex(ig, c, placed(ALI::Invocation_Constructs[c].Body_Placement),
                     placed(ALI::Invocation_Constructs[c].Spec_Placement));
  });
  // A second pass is needed because a relation may target a construct of a unit whose vertices the
  // first pass adds later.
  Units::For_Each_Elaborable_Unit([&](ALI::Unit_Id u) {
    for (ALI::IR_Id r = ALI::Unit[u].First_Invocation_Relation;
         r <= ALI::Unit[u].Last_Invocation_Relation; ++r) {
      const ALI::Invocation_Relation_Record& relation = ALI::Invocation_Relation[r];
      // Vertices exist just for constructs of elaborable units, so the target is tested before its
      // vertex is looked up.
      if (Units::Is_Elaborable_Signature(relation.Target))
        IG::Add_Edge(ig, IG::Corresponding_Vertex(ig, relation.Invoker),
                     IG::Corresponding_Vertex(ig, relation.Target), r);
    }
  });
  Validators::Validate_Invocation_Graph(ig);
  End_Phase(Invocation_Graph_Construction);
  return ig;
}

} // namespace Bindo::Builders
