// The library graph: vertices, edges, their attributes and counts, and the elaborability
// tests. Components and cycles are in bindo_graphs_cycles.cc.
#include "ada/bind/bindo_graphs.h"

#include "ada/bind/bindo_units.h"
#include "ada/frontend/debug.h"

#include <optional>

namespace Bindo::Graphs {

std::string_view Image(Library_Graph_Edge_Kind kind) {
  // The table is indexed by the enumeration value without a range check, so its entries must keep
  // the declaration order of Library_Graph_Edge_Kind in the header. A kind added there needs its
  // image at the same position here; the other two Image functions depend on their enumerations in
  // the same way.
  static constexpr std::string_view Images[] = {
      "SPEC_BEFORE_BODY_EDGE", "ELABORATE_EDGE",  "ELABORATE_ALL_EDGE",    "WITH_EDGE",
      "FORCED_EDGE",           "INVOCATION_EDGE", "BODY_BEFORE_SPEC_EDGE", "NO_EDGE"};
  return Images[kind];
}

std::string_view Image(Library_Graph_Cycle_Kind kind) {
  static constexpr std::string_view Images[] = {"ELABORATE_BODY_CYCLE", "ELABORATE_CYCLE",
                                                "ELABORATE_ALL_CYCLE",  "FORCED_CYCLE",
                                                "INVOCATION_CYCLE",     "NO_CYCLE_KIND"};
  return Images[kind];
}

std::string_view Image(Precedence_Kind kind) {
  static constexpr std::string_view Images[] = {"LOWER_PRECEDENCE", "EQUAL_PRECEDENCE",
                                                "HIGHER_PRECEDENCE"};
  return Images[kind];
}

namespace Library_Graphs {

namespace {

// Process-wide numbering, never reset.
Int Last_Vertex = 0;
// Shared by the library graphs of the process, so an edge number taken by one graph is not given
// out again by another.
Int Last_Edge = 0;

// Gives a copy, so a change to the result reaches the graph only when it is stored back with Put,
// as the setters below do. Going through Record_Of makes a null graph raise instead of being
// dereferenced.
Library_Graph_Vertex_Attributes Attributes(Library_Graph g, LGV_Id vertex) {
  return Record_Of(g).Vertex_Attributes.Get(vertex);
}

Library_Graph_Edge_Attributes Attributes(Library_Graph g, LGE_Id edge) {
  return Record_Of(g).Edge_Attributes.Get(edge);
}

// The row may be null, so callers test it before reading a field.
const ALI::Unit_Record* Row(Library_Graph g, LGV_Id vertex) {
  return Units::Unit_Row(Unit(g, vertex));
}

// Callers pass the same type twice to ask for exactly one type. A null row matches nothing and
// gives false.
bool Unit_Type_Is(const ALI::Unit_Record* row, ALI::Unit_Type a, ALI::Unit_Type b) {
  return row && (row->Unit_Type == a || row->Unit_Type == b);
}

bool Unit_Type_Is(Library_Graph g, LGV_Id vertex, ALI::Unit_Type a, ALI::Unit_Type b) {
  return Unit_Type_Is(Row(g, vertex), a, b);
}

// A vertex with its attributes and unit row, read once for the questions that the
// elaborators ask of it and of its Elaborate_Body complement at every step.
struct Vertex_View {
  // Row is initialized from A.Unit, and members are initialized in declaration order, so A must
  // stay declared before Row.
  Vertex_View(Library_Graph g, LGV_Id vertex)
      : Id(vertex), A(Attributes(g, vertex)), Row(Units::Unit_Row(A.Unit)) {}
  LGV_Id Id;
  Library_Graph_Vertex_Attributes A;
  const ALI::Unit_Record* Row;

  bool Spec_With_Body() const { return Unit_Type_Is(Row, ALI::Is_Spec, ALI::Is_Spec); }
  bool Body_With_Spec() const { return Unit_Type_Is(Row, ALI::Is_Body, ALI::Is_Body); }
  bool Elaborate_Body() const {
    return Row && Row->Elaborate_Body && !Debug::Debug_Flag_Underscore_B;
  }
  bool Spec_With_Elaborate_Body() const { return Spec_With_Body() && Elaborate_Body(); }
  // The link is the one stored by Set_Corresponding_Item. Until that call a spec with a body gives
  // No_LGV_Id here, while a body or a spec without one gives itself.
  LGV_Id Proper_Body() const { return Spec_With_Body() ? A.Corresponding_Item : Id; }
  LGV_Id Proper_Spec() const { return Body_With_Spec() ? A.Corresponding_Item : Id; }
};

bool Is_Body_Of_Spec_With_Elaborate_Body(Library_Graph g, const Vertex_View& v) {
  return v.Body_With_Spec() && Vertex_View(g, v.Proper_Spec()).Spec_With_Elaborate_Body();
}

// The other half of V's Elaborate_Body pair and its spec, or none.
struct Pair_Of {
  Pair_Of(Library_Graph g, const Vertex_View& v) {
    if (Is_Body_Of_Spec_With_Elaborate_Body(g, v)) {
      Complement = v.Proper_Spec();
      Spec = Complement;
    } else if (v.Spec_With_Elaborate_Body()) {
      Complement = v.Proper_Body();
      Spec = v.Id;
    }
  }
  LGV_Id Complement = No_LGV_Id;
  LGV_Id Spec = No_LGV_Id;
};

} // namespace

// The second argument of each attribute table is the value read for a missing key. Graphs:: is
// needed before Component_Attributes because the member of that name hides the type inside the
// record.
Library_Graph_Record::Library_Graph_Record(std::size_t initial_vertices, std::size_t initial_edges)
    : Component_Attributes(
          std::make_unique<Component_Tables>(initial_vertices, Graphs::Component_Attributes{})),
      Cycle_Attributes(initial_vertices, Library_Graph_Cycle_Attributes{}),
      Edge_Attributes(initial_edges, Library_Graph_Edge_Attributes{}),
      Graph(initial_vertices, initial_edges), Recorded_Edges(initial_edges),
      Unit_To_Vertex(initial_vertices, No_LGV_Id),
      Vertex_Attributes(initial_vertices, Library_Graph_Vertex_Attributes{}) {}

// --- Creation and destruction

Library_Graph_Record& Record_Of(Library_Graph g) {
  if (!g)
    Ada::Exceptions::Raise_Exception(DG::Not_Created);
  return *g;
}

// The arguments are expected sizes that only choose the number of buckets, not limits. The caller
// owns the result and releases it with Destroy.
Library_Graph Create(Int initial_vertices, Int initial_edges) {
  return new Library_Graph_Record(Sets::Buckets_For(initial_vertices),
                                  Sets::Buckets_For(initial_edges));
}

// A null graph raises in Record_Of before anything is released, so a second call with the same
// variable raises too. Only the variable passed in becomes null; other copies of the pointer must
// not be used afterwards.
void Destroy(Library_Graph& g) {
  Library_Graph_Record& r = Record_Of(g);
  r.Component_Attributes->Destroy();
  // Cycle attributes hold plain pointers to the lists owned by Cycle_Paths, so this table goes
  // before the paths are freed.
  r.Cycle_Attributes.Destroy();
  r.Cycles.Destroy();
  r.Cycle_Paths.clear();
  r.Edge_Attributes.Destroy();
  r.Graph.Destroy();
  r.Recorded_Edges.Destroy();
  r.Unit_To_Vertex.Destroy();
  r.Vertex_Attributes.Destroy();
  delete g;
  g = nullptr;
}

// --- Vertices

void Add_Vertex(Library_Graph g, Unit_Id u) {
  Library_Graph_Record& r = Record_Of(g);
  if (r.Unit_To_Vertex.Contains(u))
    return;
  // The number is only proposed here. Last_Vertex advances once the directed graph has accepted
  // the vertex, so an exception from it uses up no number.
  const LGV_Id vertex{Last_Vertex + 1};
  r.Graph.Add_Vertex(Number(vertex));
  Last_Vertex = Number(vertex);
  // The values follow the field order of the attributes: no corresponding item, not placed, no
  // strong or weak predecessors, and the unit. The link between a spec and its body must be set
  // later.
  r.Vertex_Attributes.Put(vertex, {No_LGV_Id, false, 0, 0, u});
  r.Unit_To_Vertex.Put(u, vertex);
}

// A unit without a vertex gives No_LGV_Id, the default value of the table.
LGV_Id Corresponding_Vertex(Library_Graph g, Unit_Id u) {
  return Record_Of(g).Unit_To_Vertex.Get(u);
}

LGV_Id Corresponding_Item(Library_Graph g, LGV_Id vertex) {
  return Attributes(g, vertex).Corresponding_Item;
}
bool In_Elaboration_Order(Library_Graph g, LGV_Id vertex) {
  return Attributes(g, vertex).In_Elaboration_Order;
}
Int Pending_Strong_Predecessors(Library_Graph g, LGV_Id vertex) {
  return Attributes(g, vertex).Pending_Strong_Predecessors;
}
Int Pending_Weak_Predecessors(Library_Graph g, LGV_Id vertex) {
  return Attributes(g, vertex).Pending_Weak_Predecessors;
}
Unit_Id Unit(Library_Graph g, LGV_Id vertex) {
  return Attributes(g, vertex).Unit;
}

// Links one direction only: joining a spec and its body takes one call for each of them.
// Attributes has already rejected a null graph, which is why g is then used directly.
void Set_Corresponding_Item(Library_Graph g, LGV_Id vertex, LGV_Id val) {
  Library_Graph_Vertex_Attributes a = Attributes(g, vertex);
  a.Corresponding_Item = val;
  g->Vertex_Attributes.Put(vertex, a);
}

// Changes the flag of this vertex alone. Neither its complement nor the pending counts of its
// successors are updated; the caller has to do that.
void Set_In_Elaboration_Order(Library_Graph g, LGV_Id vertex, bool val) {
  Library_Graph_Vertex_Attributes a = Attributes(g, vertex);
  a.In_Elaboration_Order = val;
  g->Vertex_Attributes.Put(vertex, a);
}

Name_Id Name(Library_Graph g, LGV_Id vertex) {
  return Units::Name(Unit(g, vertex));
}
Name_Id File_Name(Library_Graph g, LGV_Id vertex) {
  return Units::File_Name(Unit(g, vertex));
}
ALI::Invocation_Graph_Encoding_Kind Invocation_Graph_Encoding(Library_Graph g, LGV_Id vertex) {
  return Units::Invocation_Graph_Encoding(Unit(g, vertex));
}
// Also accepts a spec that has no body, unlike Is_Spec_With_Body; Is_Body and Is_Body_With_Spec
// differ in the same way.
bool Is_Spec(Library_Graph g, LGV_Id vertex) {
  return Unit_Type_Is(g, vertex, ALI::Is_Spec, ALI::Is_Spec_Only);
}
bool Is_Body(Library_Graph g, LGV_Id vertex) {
  return Unit_Type_Is(g, vertex, ALI::Is_Body, ALI::Is_Body_Only);
}
bool Is_Spec_With_Body(Library_Graph g, LGV_Id vertex) {
  return Vertex_View(g, vertex).Spec_With_Body();
}
bool Is_Body_With_Spec(Library_Graph g, LGV_Id vertex) {
  return Vertex_View(g, vertex).Body_With_Spec();
}
bool Is_Predefined_Unit(Library_Graph g, LGV_Id vertex) {
  return Units::Is_Predefined_Unit(Unit(g, vertex));
}
bool Is_Internal_Unit(Library_Graph g, LGV_Id vertex) {
  return Units::Is_Internal_Unit(Unit(g, vertex));
}
bool Is_Preelaborated_Unit(Library_Graph g, LGV_Id vertex) {
  const ALI::Unit_Record* row = Row(g, vertex);
  return row && (row->Preelaborable || row->Pure);
}
bool Is_Dynamically_Elaborated(Library_Graph g, LGV_Id vertex) {
  return Units::Is_Dynamically_Elaborated(Unit(g, vertex));
}
bool Has_No_Elaboration_Code(Library_Graph g, LGV_Id vertex) {
  return Units::Has_No_Elaboration_Code(Unit(g, vertex));
}
bool Has_Elaborate_Body(Library_Graph g, LGV_Id vertex) {
  return Vertex_View(g, vertex).Elaborate_Body();
}

bool Is_Spec_With_Elaborate_Body(Library_Graph g, LGV_Id vertex) {
  return Vertex_View(g, vertex).Spec_With_Elaborate_Body();
}
bool Is_Body_Of_Spec_With_Elaborate_Body(Library_Graph g, LGV_Id vertex) {
  return Is_Body_Of_Spec_With_Elaborate_Body(g, Vertex_View(g, vertex));
}
bool Is_Vertex_With_Elaborate_Body(Library_Graph g, LGV_Id vertex) {
  const Vertex_View v(g, vertex);
  return v.Spec_With_Elaborate_Body() || Is_Body_Of_Spec_With_Elaborate_Body(g, v);
}
// The order of the arguments matters: a body passed first gives false. The last test ties the two
// together, since two unrelated pairs would satisfy the first two conditions.
bool Is_Elaborate_Body_Pair(Library_Graph g, LGV_Id spec_vertex, LGV_Id body_vertex) {
  const Vertex_View spec(g, spec_vertex);
  return spec.Spec_With_Elaborate_Body() &&
         Is_Body_Of_Spec_With_Elaborate_Body(g, Vertex_View(g, body_vertex)) &&
         body_vertex == spec.Proper_Body();
}

LGV_Id Proper_Body(Library_Graph g, LGV_Id vertex) {
  return Vertex_View(g, vertex).Proper_Body();
}
LGV_Id Proper_Spec(Library_Graph g, LGV_Id vertex) {
  return Vertex_View(g, vertex).Proper_Spec();
}

LGV_Id Complementary_Vertex(Library_Graph g, LGV_Id vertex, bool force_complement) {
  if (force_complement)
    return Corresponding_Item(g, vertex);
  return Pair_Of(g, Vertex_View(g, vertex)).Complement;
}

Int Number_Of_Vertices(Library_Graph g) {
  return static_cast<Int>(Record_Of(g).Graph.Number_Of_Vertices());
}

Vertex_Iterator Iterate_All_Vertices(Library_Graph g) {
  return Vertex_Iterator(Record_Of(g).Graph.Iterate_All_Vertices());
}

// --- Edges

LGE_Id Add_Edge_With_Return(Library_Graph g, LGV_Id pred, LGV_Id succ, Library_Graph_Edge_Kind kind,
                            bool activates_task) {
  Library_Graph_Record& r = Record_Of(g);
  // Pairs are ordered, so a link from A to B does not block one from B to A. For a repeated pair
  // the kind, the counts and the pending predecessors stay those of the first edge, so the order
  // in which callers add kinds decides which one is kept.
  if (r.Recorded_Edges.Contains({pred, succ})) {
    if (activates_task)
      Set_Activates_Task(g, Find_Edge(g, pred, succ));
    return No_LGE_Id;
  }
  const LGE_Id edge{Last_Edge + 1};
  // The directed graph may refuse the edge, so it is asked before the number is consumed and
  // before attributes, recorded pairs or counts change.
  r.Graph.Add_Edge(Number(edge), Number(pred), Number(succ));
  Last_Edge = Number(edge);
  r.Edge_Attributes.Put(edge, {activates_task, kind});
  r.Recorded_Edges.Insert({pred, succ});
  // Invocation edges count as weak and the other kinds as strong: a successor reached by one
  // With_Edge and one Invocation_Edge has 1 strong and 1 weak. Component counts are not touched
  // here, so they do not reflect an edge added after Find_Components.
  Library_Graph_Vertex_Attributes a = r.Vertex_Attributes.Get(succ);
  if (kind == Invocation_Edge)
    ++a.Pending_Weak_Predecessors;
  else
    ++a.Pending_Strong_Predecessors;
  r.Vertex_Attributes.Put(succ, a);
  ++r.Counts[kind];
  return edge;
}

void Add_Edge(Library_Graph g, LGV_Id pred, LGV_Id succ, Library_Graph_Edge_Kind kind,
              bool activates_task) {
  Add_Edge_With_Return(g, pred, succ, kind, activates_task);
}

void Delete_Edge(Library_Graph g, LGE_Id edge) {
  Library_Graph_Record& r = Record_Of(g);
  // Everything is read before the directed graph refuses an unknown edge or a change during
  // an iteration, so that a refusal leaves the counts as they were.
  const LGV_Id pred = Predecessor(g, edge);
  const LGV_Id succ = Successor(g, edge);
  const Library_Graph_Edge_Kind kind = Kind(g, edge);
  r.Graph.Delete_Edge(Number(edge));
  --r.Counts[kind];
  // Must come before the attributes of the edge are deleted, because the kind is read from them.
  // Afterwards the edge would read as No_Edge, and an invocation edge would be taken off the
  // strong count instead of the weak one.
  Decrement_Pending_Predecessors(g, succ, edge);
  // Forgetting the pair lets a later Add_Edge link the same two vertices again, possibly with
  // another kind.
  r.Recorded_Edges.Delete({pred, succ});
  r.Edge_Attributes.Delete(edge);
}

Library_Graph_Edge_Kind Kind(Library_Graph g, LGE_Id edge) {
  return Attributes(g, edge).Kind;
}
bool Activates_Task(Library_Graph g, LGE_Id edge) {
  return Attributes(g, edge).Activates_Task;
}
void Set_Activates_Task(Library_Graph g, LGE_Id edge) {
  Library_Graph_Edge_Attributes a = Attributes(g, edge);
  a.Activates_Task = true;
  g->Edge_Attributes.Put(edge, a);
}

LGV_Id Predecessor(Library_Graph g, LGE_Id edge) {
  return LGV_Id{Record_Of(g).Graph.Source_Vertex(Number(edge))};
}
LGV_Id Successor(Library_Graph g, LGE_Id edge) {
  return LGV_Id{Record_Of(g).Graph.Destination_Vertex(Number(edge))};
}

LGE_Id Find_Edge(Library_Graph g, LGV_Id pred, LGV_Id succ) {
  LGE_Id found = No_LGE_Id;
  // The loop runs to its end instead of returning at the first match, so the iteration is not left
  // unfinished; the directed graph refuses changes during one. The cost grows with the number of
  // outgoing edges of the predecessor.
  for (Edge_Iterator iter = Iterate_Edges_To_Successors(g, pred); iter.Has_Next();) {
    const LGE_Id edge = iter.Next();
    if (Successor(g, edge) == succ)
      found = edge;
  }
  return found;
}

bool Is_Spec_Before_Body_Edge(Library_Graph g, LGE_Id edge) {
  return Kind(g, edge) == Spec_Before_Body_Edge;
}
bool Is_Elaborate_Edge(Library_Graph g, LGE_Id edge) {
  return Kind(g, edge) == Elaborate_Edge;
}
bool Is_Elaborate_All_Edge(Library_Graph g, LGE_Id edge) {
  return Kind(g, edge) == Elaborate_All_Edge;
}
bool Is_With_Edge(Library_Graph g, LGE_Id edge) {
  return Kind(g, edge) == With_Edge;
}
bool Is_Forced_Edge(Library_Graph g, LGE_Id edge) {
  return Kind(g, edge) == Forced_Edge;
}
bool Is_Invocation_Edge(Library_Graph g, LGE_Id edge) {
  return Kind(g, edge) == Invocation_Edge;
}
// Elaborate_Body has no edge kind of its own: it is recognized as a With_Edge whose successor is
// either half of an Elaborate_Body pair.
bool Is_Elaborate_Body_Edge(Library_Graph g, LGE_Id edge) {
  return Is_With_Edge(g, edge) && Is_Vertex_With_Elaborate_Body(g, Successor(g, edge));
}
bool Is_Static_Successor_Edge(Library_Graph g, LGE_Id edge) {
  return Is_Invocation_Edge(g, edge) && !Is_Dynamically_Elaborated(g, Successor(g, edge));
}

Int Number_Of_Edges(Library_Graph g) {
  return static_cast<Int>(Record_Of(g).Graph.Number_Of_Edges());
}
Int Number_Of_Edges_To_Successors(Library_Graph g, LGV_Id vertex) {
  return static_cast<Int>(Record_Of(g).Graph.Number_Of_Outgoing_Edges(Number(vertex)));
}
Int Library_Graph_Edge_Count(Library_Graph g, Library_Graph_Edge_Kind kind) {
  return Record_Of(g).Counts[kind];
}

Edge_Iterator Iterate_All_Edges(Library_Graph g) {
  return Edge_Iterator(Record_Of(g).Graph.Iterate_All_Edges());
}
Edge_Iterator Iterate_Edges_To_Successors(Library_Graph g, LGV_Id vertex) {
  return Edge_Iterator(Record_Of(g).Graph.Iterate_Outgoing_Edges(Number(vertex)));
}

// --- Elaboration bookkeeping

void Decrement_Pending_Predecessors(Library_Graph g, LGV_Id vertex, LGE_Id edge) {
  Library_Graph_Vertex_Attributes a = Attributes(g, vertex);
  if (Is_Invocation_Edge(g, edge))
    --a.Pending_Weak_Predecessors;
  else
    --a.Pending_Strong_Predecessors;
  g->Vertex_Attributes.Put(vertex, a);
}

namespace {

// The pending predecessors of V and its complement, less the spec-before-body edge between
// the two while the spec waits.
Pending_Predecessors Pending_For_Elaboration(Library_Graph g, const Vertex_View& v,
                                             const Pair_Of& pair) {
  // Take a spec with 1 strong predecessor and a body with 2, one of them being that spec. The sum
  // is 3, and 1 is taken off while the spec waits, leaving 2 that come from outside the pair.
  Pending_Predecessors result{v.A.Pending_Strong_Predecessors, v.A.Pending_Weak_Predecessors};
  if (!Present(pair.Complement))
    return result;
  const Library_Graph_Vertex_Attributes complement = Attributes(g, pair.Complement);
  result.Strong += complement.Pending_Strong_Predecessors;
  result.Weak += complement.Pending_Weak_Predecessors;
  // Reads the flag of the spec from attributes already at hand, whichever half the caller asked
  // about, so both halves give the same total.
  const bool spec_placed =
      pair.Spec == v.Id ? v.A.In_Elaboration_Order
                        : (pair.Spec == pair.Complement ? complement.In_Elaboration_Order
                                                        : In_Elaboration_Order(g, pair.Spec));
  // An edge inside the pair would otherwise hold the pair back forever. Once the spec is placed,
  // nothing is subtracted, as that edge is then expected to have been released from the count of
  // the body.
  if (!spec_placed)
    --result.Strong;
  return result;
}

// The pending predecessors of a vertex that may be elaborated (nor it nor its complement
// placed, its component free), or none.
std::optional<Pending_Predecessors> Pending_If_May_Be_Elaborated(Library_Graph g, LGV_Id vertex) {
  const Vertex_View v(g, vertex);
  if (v.A.In_Elaboration_Order)
    return std::nullopt;
  const Pair_Of pair(g, v);
  // The pair is elaborated as one, so a vertex whose other half is already placed is no longer a
  // candidate.
  if (Present(pair.Complement) && In_Elaboration_Order(g, pair.Complement))
    return std::nullopt;
  // Predecessors in other components must be released first, even when this vertex has none
  // pending itself.
  if (!Is_Elaborable_Component(g, Component(g, vertex)))
    return std::nullopt;
  return Pending_For_Elaboration(g, v, pair);
}

} // namespace

// Makes no test of placement or of the component, so a result of zero does not by itself mean that
// the vertex can be chosen.
Pending_Predecessors Pending_Predecessors_For_Elaboration(Library_Graph g, LGV_Id vertex) {
  const Vertex_View v(g, vertex);
  return Pending_For_Elaboration(g, v, Pair_Of(g, v));
}

// An empty result means the vertex is ruled out, which differs from a result with zero counts;
// hence the test of pending before its fields.
bool Is_Elaborable_Vertex(Library_Graph g, LGV_Id vertex) {
  const std::optional<Pending_Predecessors> pending = Pending_If_May_Be_Elaborated(g, vertex);
  return pending && pending->Strong == 0 && pending->Weak == 0;
}

// Only invocation edges hold such a vertex back. Strong 0 and weak 2 qualify here, 0 and 0 satisfy
// Is_Elaborable_Vertex instead, and strong 1 satisfies neither, so the two tests do not overlap.
bool Is_Weakly_Elaborable_Vertex(Library_Graph g, LGV_Id vertex) {
  const std::optional<Pending_Predecessors> pending = Pending_If_May_Be_Elaborated(g, vertex);
  return pending && pending->Strong == 0 && pending->Weak > 0;
}

} // namespace Library_Graphs

} // namespace Bindo::Graphs
