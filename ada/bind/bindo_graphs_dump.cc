// Canonical texts of the two graphs, the oracle of their tests. Vertices are named by their
// units (library graph) or their signatures' scope and name (invocation graph) because the
// numbers are process-wide; components are numbered per graph and appear as numbers.
#include "ada/bind/bindo_graphs.h"

#include "ada/frontend/namet.h"

namespace Bindo::Graphs {

namespace {

// A name that is not valid prints as "none" instead of being looked up, so a dump line keeps its
// shape whatever the graph holds.
std::string Text(Name_Id name) {
  return Namet::Is_Valid_Name(name) ? Namet::Name_As_String(name) : "none";
}

} // namespace

namespace Library_Graphs {

namespace {

// An absent vertex prints the same "none" as an invalid name. A spec without a body gets there
// through its corresponding item, as in "vertex r%s (item none, ...".
std::string Vertex_Name(Library_Graph g, LGV_Id vertex) {
  return Present(vertex) ? Text(Name(g, vertex)) : "none";
}

std::string Edge_Text(Library_Graph g, LGE_Id edge) {
  std::string text = Vertex_Name(g, Predecessor(g, edge)) + " -> " +
                     Vertex_Name(g, Successor(g, edge)) + " " + std::string(Image(Kind(g, edge)));
  // The task mark is a property apart from the edge's kind: a later Add_Edge on the same pair can
  // set it while the kind stays, so a WITH_EDGE may carry " task" too.
  if (Activates_Task(g, edge))
    text += " task";
  return text;
}

} // namespace

// Tests compare this text literally, so spacing, order and the points where a section is omitted
// are all part of the contract.
std::string Dump(Library_Graph g) {
  std::string out = "vertices " + std::to_string(Number_Of_Vertices(g)) + ", edges " +
                    std::to_string(Number_Of_Edges(g)) + ", components " +
                    std::to_string(Number_Of_Components(g)) + "\n";
  // Kinds without edges are skipped, and the rest follow the numeric order of the enumeration, so
  // reordering its values changes the text.
  for (int kind = 0; kind < Edge_Kind_Count; ++kind)
    if (const Int count = Library_Graph_Edge_Count(g, Library_Graph_Edge_Kind(kind)))
      out += "  " + std::string(Image(Library_Graph_Edge_Kind(kind))) + " " +
             std::to_string(count) + "\n";

  // The graph refuses changes while an iterator is open, and an iterator stays open until
  // exhausted. Each loop here therefore runs to its end; leaving one early would leave the graph
  // locked after the dump.
  for (Vertex_Iterator vertices = Iterate_All_Vertices(g); vertices.Has_Next();) {
    const LGV_Id v = vertices.Next();
    // These are the vertex's own pending counts, not the combined ones of an Elaborate_Body pair.
    // The component reads 0 as long as no components have been found.
    out += "vertex " + Vertex_Name(g, v) + " (item " + Vertex_Name(g, Corresponding_Item(g, v)) +
           ", strong " + std::to_string(Pending_Strong_Predecessors(g, v)) + ", weak " +
           std::to_string(Pending_Weak_Predecessors(g, v)) + ", component " +
           std::to_string(Number(Component(g, v))) +
           (In_Elaboration_Order(g, v) ? ", elaborated" : "") + ")\n";
    // Listing only the edges to successors prints each edge once, under its predecessor.
    for (Edge_Iterator edges = Iterate_Edges_To_Successors(g, v); edges.Has_Next();)
      out += "  " + Edge_Text(g, edges.Next()) + "\n";
  }

  // Prints nothing until components exist; the header then says "components 0".
  for (Component_Iterator comps = Iterate_Components(g); comps.Has_Next();) {
    const Comp_Id c = comps.Next();
    out += "component " + std::to_string(Number(c)) + " (strong " +
           std::to_string(Pending_Strong_Predecessors(g, c)) + ", weak " +
           std::to_string(Pending_Weak_Predecessors(g, c)) + "):";
    for (Component_Vertex_Iterator members = Iterate_Component_Vertices(g, c); members.Has_Next();)
      out += " " + Vertex_Name(g, members.Next());
    out += "\n";
  }

  for (Cycle_Iterator cycles = Iterate_All_Cycles(g); cycles.Has_Next();) {
    const LGC_Id c = cycles.Next();
    out += "cycle " + std::string(Image(Kind(g, c))) + " (length " + std::to_string(Length(g, c)) +
           ", invocation edges " + std::to_string(Invocation_Edge_Count(g, c)) + ")\n";
    for (Edges_Of_Cycle_Iterator path = Iterate_Edges_Of_Cycle(g, c); path.Has_Next();)
      out += "  " + Edge_Text(g, path.Next()) + "\n";
  }
  return out;
}

} // namespace Library_Graphs

namespace Invocation_Graphs {

namespace {

// Line and column are left out, so signatures that differ only in those print alike.
std::string Vertex_Name(Invocation_Graph ig, IGV_Id vertex) {
  const ALI::Invocation_Signature_Record* s = Signature_Record(ig, vertex);
  return s ? Text(s->Scope) + "." + Text(s->Name) : "none";
}

// Names come from the library graph that the invocation graph refers to but does not own, so that
// graph must still exist when this one is dumped.
std::string Library_Vertex_Name(Invocation_Graph ig, LGV_Id vertex) {
  return Present(vertex) ? Text(Library_Graphs::Name(Lib_Graph(ig), vertex)) : "none";
}

} // namespace

std::string Dump(Invocation_Graph ig) {
  std::string out = "vertices " + std::to_string(Number_Of_Vertices(ig)) + ", edges " +
                    std::to_string(Number_Of_Edges(ig)) + ", roots " +
                    std::to_string(Number_Of_Elaboration_Roots(ig)) + "\n";
  for (int kind = 0; kind < Invocation_Kind_Count; ++kind)
    if (const Int count = Invocation_Graph_Edge_Count(ig, ALI::Invocation_Kind(kind)))
      out += "  " + std::string(ALI::Image(ALI::Invocation_Kind(kind))) + " " +
             std::to_string(count) + "\n";

  for (Vertex_Iterator vertices = Iterate_All_Vertices(ig); vertices.Has_Next();) {
    const IGV_Id v = vertices.Next();
    out += "vertex " + Vertex_Name(ig, v) + " (body " +
           Library_Vertex_Name(ig, Body_Vertex(ig, v)) + ", spec " +
           Library_Vertex_Name(ig, Spec_Vertex(ig, v)) + ")\n";
    // Only the target is printed, because the source is the vertex line above.
    for (Edge_Iterator edges = Iterate_Edges_To_Targets(ig, v); edges.Has_Next();) {
      const IGE_Id e = edges.Next();
      out += "  -> " + Vertex_Name(ig, Target(ig, e)) + " " + std::string(ALI::Image(Kind(ig, e))) +
             "\n";
    }
  }

  // The label is written even when there are no roots, unlike the count lines, which vanish at
  // zero.
  out += "roots:";
  for (Root_Iterator roots = Iterate_Elaboration_Roots(ig); roots.Has_Next();)
    out += " " + Vertex_Name(ig, roots.Next());
  out += "\n";
  return out;
}

} // namespace Invocation_Graphs

} // namespace Bindo::Graphs
