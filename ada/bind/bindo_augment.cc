/*
 * Turns chains of invocations into direct library-graph edges. Augment_Library_Graph resets the
 * file-wide counters, then lets one Walker start from each elaboration root. The walker keeps its
 * own stack of frames, so a deep chain does not use up the call stack. Visit admits a vertex, may
 * add an edge and pushes a frame, while the loop in Walk_From draws the next edge from the top
 * frame. The counters outlive the run for the two accessors at the end.
 */
#include "ada/bind/bindo_augment.h"

#include "ada/bind/bindo.h"
#include "ada/frontend/debug.h"
#include "ada/frontend/output.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Bindo::Augmentation {

using namespace Graphs;
namespace LG = Library_Graphs;
namespace IG = Invocation_Graphs;

namespace {

Types::Int Longest = 0;
Types::Int Visited_Count = 0;

bool Is_Internal_Controlled_Action(ALI::Invocation_Kind kind) {
  return kind == ALI::Internal_Controlled_Adjustment ||
         kind == ALI::Internal_Controlled_Finalization ||
         kind == ALI::Internal_Controlled_Initialization;
}

// One vertex on the walk: what was carried down to it and how far its edges are taken.
struct Frame {
  LGV_Id Vertex_Body; // the library-graph vertex holding the construct's body
  // Both flags are sticky: once an edge kind sets one, it holds for the frames pushed below this
  // one.
  bool Activates_Task;
  bool Internal_Controlled_Action;
  Types::Int Path;
  IG::Edge_Iterator Edges;
};

class Walker {
public:
  explicit Walker(IG::Invocation_Graph ig)
      : Ig(ig), G(IG::Lib_Graph(ig)),
        Visited(static_cast<std::size_t>(IG::Number_Of_Vertices(ig))) {}

  // The walk from ROOT. Only the vertices it visited are taken out of the set afterwards, so
  // the set is made once for all roots.
  void Walk_From(IGV_Id root) {
    const LGV_Id root_vertex = IG::Body_Vertex(Ig, root);
    if (LG::Has_No_Elaboration_Code(G, root_vertex))
      return;
    Root_Vertex = root_vertex;
    // The root is given its own vertex as the last one, so entering it adds no edge.
    Visit(root, root_vertex, false, false, 0);
    while (!Stack.empty()) {
      Frame& top = Stack.back();
      if (!top.Edges.Has_Next()) {
        Stack.pop_back();
        continue;
      }
      // TOP is a reference, so this advances the iterator stored in the frame, and the walk later
      // resumes after this edge.
      const IGE_Id edge = top.Edges.Next();
      const ALI::Invocation_Kind kind = IG::Kind(Ig, edge);
      // Copies: Visit may grow the stack and move TOP.
      const LGV_Id last = top.Vertex_Body;
      const bool task = top.Activates_Task || kind == ALI::Task_Activation;
      const bool controlled = top.Internal_Controlled_Action || Is_Internal_Controlled_Action(kind);
      const Types::Int path = top.Path;
      Visit(IG::Target(Ig, edge), last, task, controlled, path);
    }
    for (IGV_Id v : Visited_Now)
      Visited.Delete(v);
    Visited_Now.clear();
  }

  // This call releases the set, not a destructor of the walker, so it belongs after the last
  // Walk_From.
  void Destroy() { Visited.Destroy(); }

private:
  void Visit(IGV_Id invoker, LGV_Id last_vertex, bool activates_task, bool controlled,
             Types::Int path) {
    // The first arrival counts: a vertex met again from the same root is dropped, so its flags and
    // path length are those of the first way to it.
    if (!Visited.Insert(invoker))
      return;
    Visited_Now.push_back(invoker);
    ++path;
    Longest = std::max(Longest, path);
    ++Visited_Count;
    const LGV_Id invoker_vertex = IG::Body_Vertex(Ig, invoker);
    // An edge is due when the walk crosses from one unit's vertex to another. With the root in a,
    // invocations from a to b to c put b before a and c before a. Coming back to a counts as well,
    // unless an internal controlled action lay on the way.
    if (invoker_vertex != last_vertex && (invoker_vertex != Root_Vertex || !controlled))
      LG::Add_Edge(G, invoker_vertex, Root_Vertex, Invocation_Edge, activates_task);
    Stack.push_back(Frame{invoker_vertex, activates_task, controlled, path,
                          IG::Iterate_Edges_To_Targets(Ig, invoker)});
  }

  IG::Invocation_Graph Ig;
  LG::Library_Graph G;
  IGV_Sets Visited;
  std::vector<IGV_Id> Visited_Now;
  std::vector<Frame> Stack;
  LGV_Id Root_Vertex = No_LGV_Id;
};

void Write_Statistic(std::string_view label, Types::Int value) {
  Output::Write_String(std::string(label) + Right_Aligned(value, 6));
  Output::Write_End_Of_Line();
}

void Write_Statistics() {
  Output::Write_String("Library Graph Augmentation");
  Output::Write_End_Of_Line();
  Output::Write_End_Of_Line();
  Write_Statistic("Vertices visited   : ", Visited_Count);
  Write_Statistic("Longest path length: ", Longest);
  Output::Write_End_Of_Line();
  Output::Write_String("Library Graph Augmentation end");
  Output::Write_End_Of_Line();
  Output::Write_End_Of_Line();
}

} // namespace

void Augment_Library_Graph(IG::Invocation_Graph ig) {
  if (!IG::Present(ig))
    return;
  Start_Phase(Library_Graph_Augmentation);
  // A null graph returns before this point and leaves the previous statistics in place.
  Longest = 0;
  Visited_Count = 0;
  Walker walker(ig);
  for (IG::Root_Iterator roots = IG::Iterate_Elaboration_Roots(ig); roots.Has_Next();)
    walker.Walk_From(roots.Next());
  walker.Destroy();
  if (Debug::Debug_Flag_Underscore_LL)
    Write_Statistics();
  End_Phase(Library_Graph_Augmentation);
}

Types::Int Total_Visited() {
  return Visited_Count;
}
Types::Int Longest_Path() {
  return Longest;
}

} // namespace Bindo::Augmentation
