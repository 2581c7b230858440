// Components and cycles of the library graph. Components serve the elaborators, which start
// a component only once no edge from another component holds it back; cycles serve the
// circularity diagnostics, which report the most telling of at most 64 elementary cycles.
//
// The cycle search is a depth-first walk over the cyclic edges of one component at a time,
// in which a spec and its body with pragma Elaborate_Body (or, once an Elaborate_All edge
// lies inside the component, every spec and body) count as one node. It keeps its path in an
// explicit stack of frames, so a component of thousands of units costs heap, not the
// process stack.
#include "ada/bind/bindo.h"
#include "ada/bind/bindo_graphs.h"
#include "ada/bind/bindo_units.h"
#include "ada/frontend/butil.h"
#include "ada/frontend/debug.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/output.h"

namespace Bindo::Graphs::Library_Graphs {

namespace {

// Groups the vertices into strongly connected components, counts the edges that enter each one
// from outside, and lists the cycles inside them. Find_Components must run first, because the
// tests for cyclic edges compare the component numbers of both ends. Find_Cycles then runs one
// Cycle_Search per component and hands the running count on to the next. A walk that returns to
// its start passes its path to Record_Cycle, which stores the attributes and files the cycle in
// g->Cycles by Cycle_Precedence. The same precedence functions choose the edge that gives a cycle
// its kind.
Int Last_Cycle = 0; // process-wide numbering, never reset

// The result is a copy, but its Path still points to the list owned by g->Cycle_Paths.
Library_Graph_Cycle_Attributes Attributes(Library_Graph g, LGC_Id cycle) {
  return Record_Of(g).Cycle_Attributes.Get(cycle);
}

// --- The trace of -d_t

bool Tracing() {
  return Debug::Debug_Flag_Underscore_T;
}

void Line_Start(Int indent) {
  Output::Write_Blanks(indent);
}

// Puts NUMBER between two pieces of text; callers that need nothing behind the number pass an
// empty AFTER.
void Write_Numbered(std::string_view text, Int number, std::string_view after) {
  Output::Write_String(text);
  Output::Write_Integer(number);
  Output::Write_String(after);
}

void Trace_Component(Comp_Id comp, Int indent) {
  if (!Tracing())
    return;
  Output::Write_End_Of_Line();
  Line_Start(indent);
  Write_Numbered("component (Comp_", Number(comp), ")");
  Output::Write_End_Of_Line();
}

void Trace_Vertex(Library_Graph g, LGV_Id vertex, Int indent) {
  if (!Tracing())
    return;
  Line_Start(indent);
  Write_Numbered("library graph vertex (LGV_Id_", Number(vertex), ")");
  Output::Write_End_Of_Line();
  Line_Start(indent + 2);
  Write_Numbered("Unit (U_Id_", Unit(g, vertex), ") name = ");
  Namet::Write_Name(Name(g, vertex));
  Output::Write_End_Of_Line();
}

void Trace_Edge(Library_Graph g, LGE_Id edge, Int indent) {
  if (!Tracing())
    return;
  const LGV_Id pred = Predecessor(g, edge);
  const LGV_Id succ = Successor(g, edge);
  Line_Start(indent);
  Write_Numbered("library graph edge (LGE_Id_", Number(edge), ")");
  Output::Write_End_Of_Line();
  Line_Start(indent + 2);
  Output::Write_String("kind = ");
  Output::Write_String(Image(Kind(g, edge)));
  Output::Write_End_Of_Line();
  Line_Start(indent + 2);
  Write_Numbered("Predecessor (LGV_Id_", Number(pred), ") name = ");
  Namet::Write_Name(Name(g, pred));
  Output::Write_End_Of_Line();
  Line_Start(indent + 2);
  Write_Numbered("Successor   (LGV_Id_", Number(succ), ") name = ");
  Namet::Write_Name(Name(g, succ));
  Output::Write_End_Of_Line();
}

// Reads the kind, length and path back through the cycle's attributes, so Record_Cycle must have
// stored them before it calls this.
void Trace_Cycle(Library_Graph g, LGC_Id cycle, Int indent) {
  if (!Tracing())
    return;
  Line_Start(indent);
  Write_Numbered("cycle (LGC_Id_", Number(cycle), ")");
  Output::Write_End_Of_Line();
  Line_Start(indent + 2);
  Output::Write_String("kind = ");
  Output::Write_String(Image(Kind(g, cycle)));
  Output::Write_End_Of_Line();
  Line_Start(indent + 2);
  Write_Numbered("invocation edges = ", Invocation_Edge_Count(g, cycle), "");
  Output::Write_End_Of_Line();
  Line_Start(indent + 2);
  Write_Numbered("length: ", Length(g, cycle), "");
  Output::Write_End_Of_Line();
  for (Edges_Of_Cycle_Iterator iter = Iterate_Edges_Of_Cycle(g, cycle); iter.Has_Next();) {
    Line_Start(indent + 4);
    Write_Numbered("library graph edge (LGE_Id_", Number(iter.Next()), ")");
    Output::Write_End_Of_Line();
  }
}

// --- Recording a cycle

// Inserts CYCLE before the first listed cycle it precedes; among equals the earlier stays
// first.
void Insert_Cycle(Library_Graph g, LGC_Id cycle) {
  LGC_Lists& cycles = g->Cycles;
  if (cycles.Is_Empty()) {
    cycles.Append(cycle);
    return;
  }
  // The first listed cycle that ranks below the new one, if there is one. The walk goes on to the
  // end after finding it, and the list is changed only afterwards.
  LGC_Id before = No_LGC_Id;
  for (Cycle_Iterator iter = cycles.Iterate(); iter.Has_Next();) {
    const LGC_Id listed = iter.Next();
    if (!Present(before) && Cycle_Precedence(g, cycle, listed) == Higher_Precedence)
      before = listed;
  }
  if (Present(before))
    cycles.Insert_Before(before, cycle);
  else
    cycles.Append(cycle);
}

// Turns the walk's current path into a stored cycle. The stack is copied, not taken over, because
// the walk goes on using it to look for further cycles.
void Record_Cycle(Library_Graph g, LGE_Id most_significant_edge, Int invocation_edge_count,
                  LGE_Lists& cycle_path_stack, Int indent) {
  auto path = std::make_unique<LGE_Lists>();
  for (LGE_Lists::Iterator iter = cycle_path_stack.Iterate(); iter.Has_Next();)
    path->Append(iter.Next());
  // The stack lists the edges from the one that closed the cycle back to the first one
  // followed; rotate it so that it starts at the most significant edge.
  for (std::size_t turns = path->Size(); turns > 0; --turns) {
    // With edges e1, e2, e3 followed in that order the copy reads e3, e2, e1; if e2 is the most
    // significant, one turn gives e2, e1, e3. The cyclic order is kept, and TURNS ends the loop
    // after one full round at the latest.
    const LGE_Id first = path->First();
    if (first == most_significant_edge)
      break;
    path->Delete_First();
    path->Append(first);
  }
  // Incremented before use, so the first cycle gets number 1, and a second graph in the same
  // process continues the numbering.
  const LGC_Id cycle{++Last_Cycle};
  // The attributes hold a plain pointer to the path. Moving the unique_ptr into Cycle_Paths below
  // leaves the list at its address, so the pointer stays good as long as that entry exists.
  g->Cycle_Attributes.Put(
      cycle, {invocation_edge_count, Cycle_Kind_Of(g, most_significant_edge), path.get()});
  g->Cycle_Paths.push_back(std::move(path));
  Trace_Cycle(g, cycle, indent);
  // Comes after the attributes are stored, since Cycle_Precedence compares kind, length and path
  // through them.
  Insert_Cycle(g, cycle);
}

// --- The search of one component

class Cycle_Search {
public:
  // CYCLE_COUNT is the number of cycles found in earlier components, so the limit applies to the
  // whole graph and not to each component.
  Cycle_Search(Library_Graph g, Comp_Id comp, Int cycle_count, Int cycle_limit)
      : G(g), Comp(comp), Cycle_Count(cycle_count), Cycle_Limit(cycle_limit),
        Deleted_Vertices(static_cast<std::size_t>(Number_Of_Component_Vertices(g, comp))),
        Visited_Set(static_cast<std::size_t>(Number_Of_Component_Vertices(g, comp))) {}

  // Takes each vertex of the component as a start in turn and returns the running count. The first
  // pass over the vertices must be complete before any walk begins, because one cyclic
  // Elaborate_All edge changes how spec and body are paired for the whole component. The sets and
  // lists are destroyed at the end, so an object serves for one run.
  Int Run() {
    for (Component_Vertex_Iterator iter = Iterate_Component_Vertices(G, Comp); iter.Has_Next();) {
      const LGV_Id vertex = iter.Next();
      Elaborate_All_Active = Has_Cyclic_Elaborate_All_Edge_From(vertex) || Elaborate_All_Active;
    }
    Trace_Component(Comp, 0);
    for (Component_Vertex_Iterator iter = Iterate_Component_Vertices(G, Comp); iter.Has_Next();) {
      const LGV_Id vertex = iter.Next();
      // The vertices that close a cycle when the walk reaches them: the start itself and, where
      // spec and body count as one node, its complement.
      LGV_Sets end_vertices(Sets::Minimum_Buckets);
      end_vertices.Insert(vertex);
      if (Elaborate_All_Active || Is_Vertex_With_Elaborate_Body(G, vertex)) {
        const LGV_Id complement = Complementary_Vertex(G, vertex, Elaborate_All_Active);
        if (Present(complement))
          end_vertices.Insert(complement);
      }
      // Points to a local of this loop, hence valid only during the visit that follows and cleared
      // before the set is destroyed.
      End_Vertices = &end_vertices;
      Visit_Start_Vertex(vertex);
      End_Vertices = nullptr;
      end_vertices.Destroy();
    }
    Cycle_Path_Stack.Destroy();
    Deleted_Vertices.Destroy();
    Visited_Set.Destroy();
    Visited_Stack.Destroy();
    return Cycle_Count;
  }

private:
  // One vertex being visited: the recursion of the walk, kept on the heap.
  struct Frame {
    // Tells the loop in Visit_Start_Vertex where to resume a frame: take the next edge, collect
    // the answer of the edge's visit, collect the complement's answer, or leave the vertex.
    enum Stage_Kind : uint8_t { Edges, After_Edge, After_Complement, Finish };
    LGV_Id Vertex;
    // The highest-ranking edge on the path from the start to Vertex; No_LGE_Id while no edge has
    // been followed.
    LGE_Id Most_Significant_Edge;
    Int Invocation_Edge_Count;
    // Also true for the start's complement, which is visited as if it were the start.
    bool Is_Start_Vertex;
    Int Indent;
    // Keeps its position while deeper vertices are visited, so the frame goes on with the next
    // edge when it is on top again.
    Edge_Iterator Outgoing;
    Stage_Kind Stage = Edges;
    // Set once any visit made from this vertex has closed a cycle; Leave uses it to decide whether
    // the vertex may be entered again.
    bool Has_Cycle = false;
  };

  bool Has_Cyclic_Elaborate_All_Edge_From(LGV_Id vertex) {
    // The test stands before FOUND in the || below because it also advances the iterator; the
    // other way round, the first hit would short-circuit Next and the loop would not end.
    bool found = false;
    for (Edge_Iterator iter = Iterate_Edges_To_Successors(G, vertex); iter.Has_Next();)
      found = Is_Cyclic_Elaborate_All_Edge(G, iter.Next()) || found;
    return found;
  }

  // The first steps of a visit. Either the visit ends at once (false, with its answer in
  // RESULT) or VERTEX is entered and its frame pushed (true).
  bool Enter(LGV_Id vertex, LGE_Id most_significant_edge, Int invocation_edge_count,
             bool is_start_vertex, Int indent, bool& result) {
    result = false;
    // Once the limit is reached every new visit ends here, and the frames still open run out
    // through their remaining edges without recording more.
    if (Cycle_Count >= Cycle_Limit)
      return false;
    // Must come before the test of Visited_Set: the start is itself marked visited, so the closing
    // edge would otherwise be turned away. A start visit is exempt, since its path is still empty.
    if (!is_start_vertex && End_Vertices->Contains(vertex)) {
      Trace_Vertex(G, vertex, indent);
      Record_Cycle(G, most_significant_edge, invocation_edge_count, Cycle_Path_Stack, indent);
      ++Cycle_Count;
      result = true;
      return false;
    }
    // Deleted vertices have had their own search. For A -> B -> A the cycle is found from A; when
    // B is the start, its edge leads to the deleted A, and the cycle is not recorded twice.
    if (Deleted_Vertices.Contains(vertex) || Visited_Set.Contains(vertex))
      return false;
    Trace_Vertex(G, vertex, indent);
    // Set and stack change together: the set answers membership, the stack keeps the order of
    // entry so that Leave can undo it.
    Visited_Set.Insert(vertex);
    Visited_Stack.Prepend(vertex);
    Frames.push_back({vertex, most_significant_edge, invocation_edge_count, is_start_vertex, indent,
                      Iterate_Edges_To_Successors(G, vertex)});
    return true;
  }

  // Runs the walk from one start until no frame is left. A visit that ends at once answers through
  // CHILD_RESULT directly; one that pushes a frame answers when that frame reaches Finish. Either
  // way the frame below finds the answer there when it resumes.
  void Visit_Start_Vertex(LGV_Id vertex) {
    bool result;
    if (!Enter(vertex, No_LGE_Id, 0, true, 2, result))
      return;
    bool child_result = false; // the answer of the visit that ended last
    while (!Frames.empty()) {
      // Valid only until the next push, which may reallocate Frames; whatever must change in the
      // frame is changed before Enter is called.
      Frame& frame = Frames.back();
      switch (frame.Stage) {
      case Frame::Edges: {
        if (!frame.Outgoing.Has_Next()) {
          // Set first as the default; Visit_Complement replaces it with After_Complement if there
          // is a complement to visit.
          frame.Stage = Frame::Finish;
          Visit_Complement(frame, child_result);
          break;
        }
        const LGE_Id edge = frame.Outgoing.Next();
        // An edge that leaves the component or fits no cyclic class is passed over; the stage
        // stays Edges, so the next round takes the following edge.
        if (!Is_Cyclic_Edge(G, edge))
          break;
        Trace_Edge(G, edge, frame.Indent + 2);
        // Goes on the path before Enter, because Enter may record the cycle at once and the
        // closing edge belongs to it.
        Cycle_Path_Stack.Prepend(edge);
        frame.Stage = Frame::After_Edge;
        const LGE_Id most_significant =
            Highest_Precedence_Edge(G, edge, frame.Most_Significant_Edge);
        const Int invocation_edges =
            frame.Invocation_Edge_Count + (Is_Invocation_Edge(G, edge) ? 1 : 0);
        const Int indent = frame.Indent + 4;
        Enter(Successor(G, edge), most_significant, invocation_edges, false, indent, child_result);
        break; // FRAME may have moved
      }
      case Frame::After_Edge:
        // Takes back the edge prepended before the visit. This stage is reached even if Enter
        // turned the vertex away, so each prepend has its removal.
        Cycle_Path_Stack.Delete_First();
        frame.Has_Cycle = frame.Has_Cycle || child_result;
        frame.Stage = Frame::Edges;
        break;
      case Frame::After_Complement:
        frame.Has_Cycle = frame.Has_Cycle || child_result;
        frame.Stage = Frame::Finish;
        break;
      case Frame::Finish:
        // The answer is taken before the pop, which destroys the frame that Leave reads.
        child_result = Leave(frame);
        Frames.pop_back();
        break;
      }
    }
  }

  // A spec and its body count as one node: after its edges, a vertex visits its complement
  // as if it were itself.
  void Visit_Complement(Frame& frame, bool& child_result) {
    if (!Elaborate_All_Active && !Is_Vertex_With_Elaborate_Body(G, frame.Vertex))
      return;
    const LGV_Id complement = Complementary_Vertex(G, frame.Vertex, Elaborate_All_Active);
    if (!Present(complement))
      return;
    // As with edges, the stage is set before Enter, whose push may move FRAME.
    frame.Stage = Frame::After_Complement;
    const LGE_Id most_significant = frame.Most_Significant_Edge;
    const Int invocation_edges = frame.Invocation_Edge_Count;
    const bool is_start_vertex = frame.Is_Start_Vertex;
    const Int indent = frame.Indent;
    // No edge is followed here, so path, most significant edge and invocation count pass on
    // unchanged. Two neighbouring edges of a recorded cycle may therefore meet at a spec and its
    // body instead of at one vertex.
    Enter(complement, most_significant, invocation_edges, is_start_vertex, indent, child_result);
  }

  // The last steps of a visit; its answer.
  bool Leave(const Frame& frame) {
    if (!frame.Has_Cycle && !frame.Is_Start_Vertex)
      return false; // the vertex stays visited: this search does not enter it again
    // Unmarks everything entered since this vertex, and the vertex itself. If A leads to B and B
    // to C, and C closed no cycle but B did, leaving B releases C and then B, and another path
    // from A may use both.
    while (!Visited_Stack.Is_Empty()) {
      const LGV_Id top = Visited_Stack.First();
      Visited_Stack.Delete_First();
      Visited_Set.Delete(top);
      if (top == frame.Vertex)
        break;
    }
    // Holds for the start's complement too, so a pair treated as one node is not searched again
    // when the outer loop reaches its other half.
    if (frame.Is_Start_Vertex)
      Deleted_Vertices.Insert(frame.Vertex);
    return frame.Has_Cycle;
  }

  Library_Graph G;
  Comp_Id Comp;
  Int Cycle_Count;
  Int Cycle_Limit;
  bool Elaborate_All_Active = false;
  // The edges from the start to the current vertex, latest first.
  LGE_Lists Cycle_Path_Stack;
  LGV_Sets Deleted_Vertices;
  LGV_Sets Visited_Set;
  LGV_Lists Visited_Stack;
  LGV_Sets* End_Vertices = nullptr;
  std::vector<Frame> Frames;
};

} // namespace

// --- Components

void Find_Components(Library_Graph g) {
  Start_Phase(Component_Discovery);
  Library_Graph_Record& r = Record_Of(g);
  // A new search renumbers the components, so counts kept under the old numbers are replaced by a
  // fresh table before counting starts again from the defaults.
  if (r.Graph.Has_Components()) {
    r.Component_Attributes->Destroy();
    r.Component_Attributes = std::make_unique<Component_Tables>(
        Sets::Buckets_For(static_cast<int64_t>(r.Graph.Number_Of_Vertices())),
        Graphs::Component_Attributes{});
  }

  // Body-before-spec edges join every spec and its body in one component for the search.
  LGE_Lists added;
  Units::For_Each_Elaborable_Unit([&](Unit_Id u) {
    const LGV_Id vertex = Corresponding_Vertex(g, u);
    LGV_Id body, spec;
    if (Is_Body_With_Spec(g, vertex)) {
      body = vertex;
      spec = Corresponding_Item(g, vertex);
    } else if (Is_Spec_With_Body(g, vertex)) {
      spec = vertex;
      body = Corresponding_Item(g, vertex);
    } else {
      return;
    }
    // Only an edge that is present is noted, so the deletions below are limited to edges obtained
    // here.
    const LGE_Id edge = Add_Edge_With_Return(g, body, spec, Body_Before_Spec_Edge, false);
    if (Present(edge))
      added.Append(edge);
  });
  // The component numbers are stored with the vertices and survive the deletion of edges, so spec
  // and body stay together after the helper edges are gone.
  r.Graph.Find_Components();
  for (LGE_Lists::Iterator iter = added.Iterate(); iter.Has_Next();)
    Delete_Edge(g, iter.Next());
  added.Destroy();

  Component_Tables& attributes = *r.Component_Attributes;
  // Counts edges, not predecessor components: two with edges from component 3 into component 5
  // give 5 two pending strong predecessors. Edges inside a component are skipped, as they would
  // keep it waiting for itself.
  for (Edge_Iterator iter = Iterate_All_Edges(g); iter.Has_Next();) {
    const LGE_Id edge = iter.Next();
    const Comp_Id succ_comp = Component(g, Successor(g, edge));
    if (Component(g, Predecessor(g, edge)) == succ_comp)
      continue;
    Graphs::Component_Attributes a = attributes.Get(succ_comp);
    if (Is_Invocation_Edge(g, edge))
      ++a.Pending_Weak_Predecessors;
    else
      ++a.Pending_Strong_Predecessors;
    attributes.Put(succ_comp, a);
  }
  End_Phase(Component_Discovery);
}

// Gives component 0 for a vertex before the first search; real components are numbered from 1.
Comp_Id Component(Library_Graph g, LGV_Id vertex) {
  return Comp_Id{Record_Of(g).Graph.Component(Number(vertex))};
}

Int Number_Of_Components(Library_Graph g) {
  return static_cast<Int>(Record_Of(g).Graph.Number_Of_Components());
}

// Follows the order in which Tarjan's algorithm completed the components, so for an edge between
// two components the successor's comes first. The graph cannot be changed until the iterator is
// exhausted.
Component_Iterator Iterate_Components(Library_Graph g) {
  return Component_Iterator(Record_Of(g).Graph.Iterate_Components());
}

// COMP must come from the latest search; a number outside 1 .. Number_Of_Components raises
// MISSING_COMPONENT.
Int Number_Of_Component_Vertices(Library_Graph g, Comp_Id comp) {
  return static_cast<Int>(Record_Of(g).Graph.Number_Of_Component_Vertices(Number(comp)));
}

Component_Vertex_Iterator Iterate_Component_Vertices(Library_Graph g, Comp_Id comp) {
  return Component_Vertex_Iterator(Record_Of(g).Graph.Iterate_Component_Vertices(Number(comp)));
}

Int Pending_Strong_Predecessors(Library_Graph g, Comp_Id comp) {
  return Record_Of(g).Component_Attributes->Get(comp).Pending_Strong_Predecessors;
}

Int Pending_Weak_Predecessors(Library_Graph g, Comp_Id comp) {
  return Record_Of(g).Component_Attributes->Get(comp).Pending_Weak_Predecessors;
}

// Undoes one step of the count made in Find_Components. EDGE must enter COMP from another
// component and be passed once only, or the counters no longer reach 0 at the right moment.
void Decrement_Pending_Predecessors(Library_Graph g, Comp_Id comp, LGE_Id edge) {
  Component_Tables& attributes = *Record_Of(g).Component_Attributes;
  Graphs::Component_Attributes a = attributes.Get(comp);
  if (Is_Invocation_Edge(g, edge))
    --a.Pending_Weak_Predecessors;
  else
    --a.Pending_Strong_Predecessors;
  attributes.Put(comp, a);
}

// A component that no outside edge enters qualifies from the start; others do when both counters
// have come down to 0.
bool Is_Elaborable_Component(Library_Graph g, Comp_Id comp) {
  const Graphs::Component_Attributes a = Record_Of(g).Component_Attributes->Get(comp);
  return a.Pending_Strong_Predecessors == 0 && a.Pending_Weak_Predecessors == 0;
}

// Meaningful only after Find_Components: before it all vertices share component 0 and any two
// would compare as equal.
bool In_Same_Component(Library_Graph g, LGV_Id left, LGV_Id right) {
  return Component(g, left) == Component(g, right);
}

bool Links_Vertices_In_Same_Component(Library_Graph g, LGE_Id edge) {
  return In_Same_Component(g, Predecessor(g, edge), Successor(g, edge));
}

bool Has_Elaborate_All_Cycle(Library_Graph g) {
  // As in the other scans, the test precedes FOUND so that Next is called in each round.
  bool found = false;
  for (Edge_Iterator iter = Iterate_All_Edges(g); iter.Has_Next();)
    found = Is_Cyclic_Elaborate_All_Edge(g, iter.Next()) || found;
  return found;
}

// --- Edge classification

bool Is_Cyclic_Elaborate_All_Edge(Library_Graph g, LGE_Id edge) {
  return Is_Elaborate_All_Edge(g, edge) && Links_Vertices_In_Same_Component(g, edge);
}
bool Is_Cyclic_Elaborate_Body_Edge(Library_Graph g, LGE_Id edge) {
  return Is_Elaborate_Body_Edge(g, edge) && Links_Vertices_In_Same_Component(g, edge);
}
bool Is_Cyclic_Elaborate_Edge(Library_Graph g, LGE_Id edge) {
  return Is_Elaborate_Edge(g, edge) && Links_Vertices_In_Same_Component(g, edge);
}
bool Is_Cyclic_Forced_Edge(Library_Graph g, LGE_Id edge) {
  return Is_Forced_Edge(g, edge) && Links_Vertices_In_Same_Component(g, edge);
}
bool Is_Cyclic_Invocation_Edge(Library_Graph g, LGE_Id edge) {
  return Is_Invocation_Edge(g, edge) && Links_Vertices_In_Same_Component(g, edge);
}
// An edge that counts as an Elaborate_Body edge is left out here, so it is classed under that kind
// alone.
bool Is_Cyclic_With_Edge(Library_Graph g, LGE_Id edge) {
  return Is_With_Edge(g, edge) && Links_Vertices_In_Same_Component(g, edge) &&
         !Is_Elaborate_Body_Edge(g, edge);
}
bool Is_Cycle_Initiating_Edge(Library_Graph g, LGE_Id edge) {
  return Is_Cyclic_Elaborate_All_Edge(g, edge) || Is_Cyclic_Elaborate_Body_Edge(g, edge) ||
         Is_Cyclic_Elaborate_Edge(g, edge) || Is_Cyclic_Forced_Edge(g, edge) ||
         Is_Cyclic_Invocation_Edge(g, edge);
}
bool Is_Cyclic_Edge(Library_Graph g, LGE_Id edge) {
  return Is_Cycle_Initiating_Edge(g, edge) || Is_Cyclic_With_Edge(g, edge);
}

// The first matching test wins, so their order settles the kind of an edge that meets several. A
// cyclic edge that is merely a with edge gets No_Cycle_Kind. Smaller_First compares these kinds,
// so the order of the enumeration is also their rank.
Library_Graph_Cycle_Kind Cycle_Kind_Of(Library_Graph g, LGE_Id edge) {
  if (Is_Cyclic_Elaborate_All_Edge(g, edge))
    return Elaborate_All_Cycle;
  if (Is_Cyclic_Elaborate_Body_Edge(g, edge))
    return Elaborate_Body_Cycle;
  if (Is_Cyclic_Elaborate_Edge(g, edge))
    return Elaborate_Cycle;
  if (Is_Cyclic_Forced_Edge(g, edge))
    return Forced_Cycle;
  if (Is_Cyclic_Invocation_Edge(g, edge))
    return Invocation_Cycle;
  return No_Cycle_Kind;
}

// --- Cycles

void Find_Cycles(Library_Graph g) {
  Start_Phase(Cycle_Discovery);
  Int cycle_count = 0;
  for (Component_Iterator iter = Iterate_Components(g); iter.Has_Next();)
    cycle_count = Cycle_Search(g, iter.Next(), cycle_count, Cycle_Limit).Run();
  End_Phase(Cycle_Discovery);
}

Int Number_Of_Cycles(Library_Graph g) {
  return static_cast<Int>(Record_Of(g).Cycles.Size());
}

// Insert_Cycle keeps the list in order of precedence, so the first element is the answer; without
// cycles it is No_LGC_Id.
LGC_Id Highest_Precedence_Cycle(Library_Graph g) {
  const LGC_Lists& cycles = Record_Of(g).Cycles;
  return cycles.Is_Empty() ? No_LGC_Id : cycles.First();
}

Cycle_Iterator Iterate_All_Cycles(Library_Graph g) {
  return Record_Of(g).Cycles.Iterate();
}

Library_Graph_Cycle_Kind Kind(Library_Graph g, LGC_Id cycle) {
  return Attributes(g, cycle).Kind;
}

Int Invocation_Edge_Count(Library_Graph g, LGC_Id cycle) {
  return Attributes(g, cycle).Invocation_Edge_Count;
}

Int Length(Library_Graph g, LGC_Id cycle) {
  const LGE_Lists* path = Attributes(g, cycle).Path;
  return path ? static_cast<Int>(path->Size()) : 0;
}

Edges_Of_Cycle_Iterator Iterate_Edges_Of_Cycle(Library_Graph g, LGC_Id cycle) {
  // Stands in for a missing path; static, so that an iterator over it does not outlive its list.
  static LGE_Lists No_Path;
  LGE_Lists* path = Attributes(g, cycle).Path;
  return (path ? path : &No_Path)->Iterate();
}

namespace {

template <typename Test> bool Path_Has(Library_Graph g, LGC_Id cycle, Test test) {
  // TEST comes first in the || because its argument advances the iterator; stopping at the first
  // hit would leave the loop without an end.
  bool found = false;
  for (Edges_Of_Cycle_Iterator iter = Iterate_Edges_Of_Cycle(g, cycle); iter.Has_Next();)
    found = test(iter.Next()) || found;
  return found;
}

} // namespace

bool Contains_Elaborate_All_Edge(Library_Graph g, LGC_Id cycle) {
  return Path_Has(g, cycle, [&](LGE_Id edge) { return Is_Elaborate_All_Edge(g, edge); });
}

bool Contains_Static_Successor_Edge(Library_Graph g, LGC_Id cycle) {
  return Path_Has(g, cycle, [&](LGE_Id edge) { return Is_Static_Successor_Edge(g, edge); });
}

bool Contains_Task_Activation(Library_Graph g, LGC_Id cycle) {
  return Path_Has(g, cycle, [&](LGE_Id edge) { return Activates_Task(g, edge); });
}

// --- Precedence

namespace {

// The smaller value ranks higher, so a cycle of length 2 goes before one of length 5. Only < is
// needed of T.
template <typename T> Precedence_Kind Smaller_First(T left, T right) {
  return left < right ? Higher_Precedence : right < left ? Lower_Precedence : Equal_Precedence;
}

} // namespace

// Compares kind, then length, then number of invocation edges, each consulted only if the ones
// before it tie. A longer cycle of a smaller kind thus still goes before a shorter one of a larger
// kind.
Precedence_Kind Cycle_Precedence(Library_Graph g, LGC_Id cycle, LGC_Id compared_to) {
  Precedence_Kind by = Smaller_First(Kind(g, cycle), Kind(g, compared_to));
  if (by == Equal_Precedence)
    by = Smaller_First(Length(g, cycle), Length(g, compared_to));
  if (by == Equal_Precedence)
    by = Smaller_First(Invocation_Edge_Count(g, cycle), Invocation_Edge_Count(g, compared_to));
  if (by != Equal_Precedence)
    return by;
  // Equal lengths: the first pair of edges that differ decides.
  Edges_Of_Cycle_Iterator left = Iterate_Edges_Of_Cycle(g, cycle);
  Edges_Of_Cycle_Iterator right = Iterate_Edges_Of_Cycle(g, compared_to);
  while (left.Has_Next() && right.Has_Next()) {
    const LGE_Id a = left.Next(), b = right.Next();
    if (by == Equal_Precedence)
      by = Edge_Precedence(g, a, b);
  }
  return by;
}

// Ranks by cycle kind first, then by the names of the successors, and by the predecessors' names
// only if both edges lead to the same vertex.
Precedence_Kind Edge_Precedence(Library_Graph g, LGE_Id edge, LGE_Id compared_to) {
  const Precedence_Kind by = Smaller_First(Cycle_Kind_Of(g, edge), Cycle_Kind_Of(g, compared_to));
  if (by != Equal_Precedence)
    return by;
  const LGV_Id succ = Successor(g, edge), other_succ = Successor(g, compared_to);
  if (succ != other_succ)
    return Vertex_Precedence(g, succ, other_succ);
  return Vertex_Precedence(g, Predecessor(g, edge), Predecessor(g, compared_to));
}

// Ranks by unit name rather than by identifier, so the order does not depend on when the vertices
// were created.
Precedence_Kind Vertex_Precedence(Library_Graph g, LGV_Id vertex, LGV_Id compared_to) {
  return Butil::Uname_Less(Name(g, vertex), Name(g, compared_to)) ? Higher_Precedence
                                                                  : Lower_Precedence;
}

// An absent edge loses to a present one, which lets the walk begin with No_LGE_Id and take its
// first edge. Between two present edges, EDGE must rank strictly higher to replace COMPARED_TO.
LGE_Id Highest_Precedence_Edge(Library_Graph g, LGE_Id edge, LGE_Id compared_to) {
  if (!Present(edge))
    return compared_to;
  if (!Present(compared_to))
    return edge;
  return Edge_Precedence(g, edge, compared_to) == Higher_Precedence ? edge : compared_to;
}

} // namespace Bindo::Graphs::Library_Graphs
