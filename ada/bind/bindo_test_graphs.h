// The library and invocation graphs of the ALI tables, made the way the graph builder makes
// them, for the graphs' tests and benchmark: the elaborable units (collected here), their
// vertices, spec-before-body edges and with edges with their Elaborate and Elaborate_All
// kinds (limited withs, unknown units and interfaces of stand-alone libraries give none);
// one invocation vertex per construct and one edge per relation whose target is elaborable.
// No forced-order file, no validation and no phase lines.
#pragma once

#include "ada/bind/bindo_graphs.h"
#include "ada/bind/bindo_units.h"
#include "ada/frontend/ali.h"

namespace Bindo_Test {

namespace LG = Bindo::Graphs::Library_Graphs;
namespace IG = Bindo::Graphs::Invocation_Graphs;
namespace Units = Bindo::Units;

inline LG::Library_Graph Build_Library_Graph() {
  using namespace Bindo::Graphs;
  Units::Initialize_Units();
  Units::Collect_Elaborable_Units();
  const Types::Int n = Units::Number_Of_Elaborable_Units();
  LG::Library_Graph g = LG::Create(n, n);
  Units::For_Each_Elaborable_Unit([&](ALI::Unit_Id u) { LG::Add_Vertex(g, u); });
  Units::For_Each_Elaborable_Unit([&](ALI::Unit_Id u) {
    const LGV_Id vertex = LG::Corresponding_Vertex(g, u);
    if (LG::Is_Body_With_Spec(g, vertex)) {
      const LGV_Id spec = LG::Corresponding_Vertex(g, Units::Corresponding_Spec(u));
      LG::Set_Corresponding_Item(g, vertex, spec);
      LG::Add_Edge(g, spec, vertex, Spec_Before_Body_Edge, false);
    } else if (LG::Is_Spec_With_Body(g, vertex)) {
      LG::Set_Corresponding_Item(g, vertex,
                                 LG::Corresponding_Vertex(g, Units::Corresponding_Body(u)));
    }
  });
  Units::For_Each_Elaborable_Unit([&](ALI::Unit_Id u) {
    const LGV_Id vertex = LG::Corresponding_Vertex(g, u);
    for (ALI::With_Id w = ALI::Unit[u].First_With; w <= ALI::Unit[u].Last_With; ++w) {
      const ALI::With_Record& with = ALI::Withs[w];
      const ALI::Unit_Id withed = Units::Corresponding_Unit(with.Unit_Name);
      if (withed == 0 || with.Limited_With || !Units::Is_Elaborable_Unit(withed))
        continue;
      const LGV_Id withed_vertex = LG::Corresponding_Vertex(g, withed);
      if (with.Elaborate) {
        if (LG::Is_Spec_With_Body(g, withed_vertex))
          LG::Add_Edge(g, LG::Corresponding_Vertex(g, Units::Corresponding_Body(withed)), vertex,
                       Elaborate_Edge, false);
        LG::Add_Edge(g, withed_vertex, vertex, Elaborate_Edge, false);
      } else if (with.Elaborate_All) {
        LG::Add_Edge(g, withed_vertex, vertex, Elaborate_All_Edge, false);
      } else {
        LG::Add_Edge(g, withed_vertex, vertex, With_Edge, false);
      }
    }
  });
  return g;
}

inline IG::Invocation_Graph Build_Invocation_Graph(LG::Library_Graph g) {
  using namespace Bindo::Graphs;
  const Types::Int n = Units::Number_Of_Elaborable_Units();
  IG::Invocation_Graph ig = IG::Create(n, n, g);
  Units::For_Each_Elaborable_Unit([&](ALI::Unit_Id u) {
    const LGV_Id vertex = LG::Corresponding_Vertex(g, u);
    const auto placed = [&](ALI::Declaration_Placement_Kind placement) {
      return placement == ALI::In_Body ? LG::Proper_Body(g, vertex) : LG::Proper_Spec(g, vertex);
    };
    for (ALI::IC_Id c = ALI::Unit[u].First_Invocation_Construct;
         c <= ALI::Unit[u].Last_Invocation_Construct; ++c)
      IG::Add_Vertex(ig, c, placed(ALI::Invocation_Constructs[c].Body_Placement),
                     placed(ALI::Invocation_Constructs[c].Spec_Placement));
  });
  Units::For_Each_Elaborable_Unit([&](ALI::Unit_Id u) {
    for (ALI::IR_Id r = ALI::Unit[u].First_Invocation_Relation;
         r <= ALI::Unit[u].Last_Invocation_Relation; ++r) {
      const ALI::Invocation_Relation_Record& relation = ALI::Invocation_Relation[r];
      if (Units::Is_Elaborable_Signature(relation.Target))
        IG::Add_Edge(ig, IG::Corresponding_Vertex(ig, relation.Invoker),
                     IG::Corresponding_Vertex(ig, relation.Target), r);
    }
  });
  return ig;
}

} // namespace Bindo_Test
