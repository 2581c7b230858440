// The invocation graph: one vertex per invocation signature, one edge per first relation
// between two vertices, the elaboration procedures of units as roots.
#include "ada/bind/bindo_graphs.h"

namespace Bindo::Graphs::Invocation_Graphs {

namespace {

// Process-wide numbering, never reset.
Int Last_Vertex = 0;
Int Last_Edge = 0;

// The accessors reach the record through here, so a null handle raises Not_Created. Destroy nulls
// the handle it is given, which makes later use of that variable raise as well; other copies of
// the handle must not be used after it.
Invocation_Graph_Record& Check(Invocation_Graph ig) {
  if (!ig)
    Ada::Exceptions::Raise_Exception(DG::Not_Created);
  return *ig;
}

// An unknown vertex gives the default record set in the constructor rather than an exception.
Invocation_Graph_Vertex_Attributes Attributes(Invocation_Graph ig, IGV_Id vertex) {
  return Check(ig).Vertex_Attributes.Get(vertex);
}

// Shared by Add_Vertex, which fills Roots, and Is_Elaboration_Root, which tests a vertex, so that
// the two agree on what a root is.
bool Is_Elaboration_Procedure(ALI::Invocation_Construct_Kind kind) {
  return kind == ALI::Elaborate_Body_Procedure || kind == ALI::Elaborate_Spec_Procedure;
}

// The vertex's construct row, or none for an unknown vertex.
const ALI::Invocation_Construct_Record* Construct_Of(Invocation_Graph ig, IGV_Id vertex) {
  const IC_Id construct = Construct(ig, vertex);
  // The range test turns the default attributes of an unknown vertex into a null result before the
  // table is indexed.
  if (construct < 1 || construct > ALI::Invocation_Constructs.Last())
    return nullptr;
  return &ALI::Invocation_Constructs[construct];
}

} // namespace

// The second argument of each table is what a lookup returns for a missing key, which is why
// Relation and Corresponding_Vertex can answer for unknown keys.
Invocation_Graph_Record::Invocation_Graph_Record(std::size_t initial_vertices,
                                                 std::size_t initial_edges, Library_Graph lib_graph)
    : Edge_Attributes(initial_edges, ALI::No_IR_Id), Graph(initial_vertices, initial_edges),
      Relations(initial_edges), Roots(initial_vertices),
      Signature_To_Vertex(initial_vertices, No_IGV_Id),
      Vertex_Attributes(initial_vertices, Invocation_Graph_Vertex_Attributes{}),
      Lib_Graph(lib_graph) {}

// The counts only size the initial buckets. The caller owns the result and releases it with
// Destroy; the library graph is merely referred to.
Invocation_Graph Create(Int initial_vertices, Int initial_edges, Library_Graph lib_graph) {
  return new Invocation_Graph_Record(Sets::Buckets_For(initial_vertices),
                                     Sets::Buckets_For(initial_edges), lib_graph);
}

// The parts are destroyed before the record because r refers into it. The library graph is left
// alone.
void Destroy(Invocation_Graph& ig) {
  Invocation_Graph_Record& r = Check(ig);
  r.Edge_Attributes.Destroy();
  r.Graph.Destroy();
  r.Relations.Destroy();
  r.Roots.Destroy();
  r.Signature_To_Vertex.Destroy();
  r.Vertex_Attributes.Destroy();
  delete ig;
  ig = nullptr;
}

// The construct must be an existing row of the table. The first construct of a signature decides
// the vertex's units, and a later one with the same signature is ignored: f declared in p and
// again in q keeps p's body and spec.
void Add_Vertex(Invocation_Graph ig, IC_Id construct, LGV_Id body_vertex, LGV_Id spec_vertex) {
  Invocation_Graph_Record& r = Check(ig);
  const ALI::Invocation_Construct_Record& c = ALI::Invocation_Constructs[construct];
  if (r.Signature_To_Vertex.Contains(c.Signature))
    return;
  const IGV_Id vertex{Last_Vertex + 1};
  r.Graph.Add_Vertex(Number(vertex));
  // The counter moves only after the graph has accepted the vertex. If Graph.Add_Vertex raises, no
  // number is consumed and no other table has changed.
  Last_Vertex = Number(vertex);
  r.Vertex_Attributes.Put(vertex, {body_vertex, construct, spec_vertex});
  r.Signature_To_Vertex.Put(c.Signature, vertex);
  if (Is_Elaboration_Procedure(c.Kind))
    r.Roots.Insert(vertex);
}

void Add_Edge(Invocation_Graph ig, IGV_Id source, IGV_Id target, IR_Id relation) {
  Invocation_Graph_Record& r = Check(ig);
  // The key is the pair alone, without the relation's kind. A call from elab_body to f followed by
  // a task activation between the same two leaves one edge, counted as a call.
  if (r.Relations.Contains({source, target}))
    return;
  const IGE_Id edge{Last_Edge + 1};
  // Raises Missing_Vertex for an endpoint never added, before the counter, the attributes, the
  // pair set or the counts are touched.
  r.Graph.Add_Edge(Number(edge), Number(source), Number(target));
  Last_Edge = Number(edge);
  r.Edge_Attributes.Put(edge, relation);
  r.Relations.Insert({source, target});
  // Counts accepted edges rather than relations read, so the counts add up to Number_Of_Edges.
  ++r.Counts[ALI::Invocation_Relation[relation].Kind];
}

// Gives No_IGV_Id when no construct with this signature has been added.
IGV_Id Corresponding_Vertex(Invocation_Graph ig, IS_Id signature) {
  return Check(ig).Signature_To_Vertex.Get(signature);
}

LGV_Id Body_Vertex(Invocation_Graph ig, IGV_Id vertex) {
  return Attributes(ig, vertex).Body_Vertex;
}
IC_Id Construct(Invocation_Graph ig, IGV_Id vertex) {
  return Attributes(ig, vertex).Construct;
}
LGV_Id Spec_Vertex(Invocation_Graph ig, IGV_Id vertex) {
  return Attributes(ig, vertex).Spec_Vertex;
}

// Goes from the vertex to its construct and on to that construct's signature; null when the vertex
// has no construct. Name, Line and Column turn the null into No_Name or 0.
const ALI::Invocation_Signature_Record* Signature_Record(Invocation_Graph ig, IGV_Id vertex) {
  const ALI::Invocation_Construct_Record* c = Construct_Of(ig, vertex);
  return c ? &ALI::Invocation_Signatures[c->Signature] : nullptr;
}

Name_Id Name(Invocation_Graph ig, IGV_Id vertex) {
  const ALI::Invocation_Signature_Record* s = Signature_Record(ig, vertex);
  return s ? s->Name : Types::No_Name;
}
Int Line(Invocation_Graph ig, IGV_Id vertex) {
  const ALI::Invocation_Signature_Record* s = Signature_Record(ig, vertex);
  return s ? s->Line : 0;
}
Int Column(Invocation_Graph ig, IGV_Id vertex) {
  const ALI::Invocation_Signature_Record* s = Signature_Record(ig, vertex);
  return s ? s->Column : 0;
}

IR_Id Relation(Invocation_Graph ig, IGE_Id edge) {
  return Check(ig).Edge_Attributes.Get(edge);
}
// The kind is not stored with the edge but read from its relation, so it is the kind of the first
// relation of the pair. An unknown edge gives No_Invocation.
ALI::Invocation_Kind Kind(Invocation_Graph ig, IGE_Id edge) {
  const IR_Id relation = Relation(ig, edge);
  if (relation < 1 || relation > ALI::Invocation_Relation.Last())
    return ALI::No_Invocation;
  return ALI::Invocation_Relation[relation].Kind;
}
// Asks the directed graph itself, so an unknown edge raises Missing_Edge here, where Kind and
// Relation return a default.
IGV_Id Target(Invocation_Graph ig, IGE_Id edge) {
  return IGV_Id{Check(ig).Graph.Destination_Vertex(Number(edge))};
}
Library_Graph Lib_Graph(Invocation_Graph ig) {
  return Check(ig).Lib_Graph;
}

Int Number_Of_Vertices(Invocation_Graph ig) {
  return static_cast<Int>(Check(ig).Graph.Number_Of_Vertices());
}
Int Number_Of_Edges(Invocation_Graph ig) {
  return static_cast<Int>(Check(ig).Graph.Number_Of_Edges());
}
// Equals the number of distinct targets, since a pair has at most one edge.
Int Number_Of_Edges_To_Targets(Invocation_Graph ig, IGV_Id vertex) {
  return static_cast<Int>(Check(ig).Graph.Number_Of_Outgoing_Edges(Number(vertex)));
}
Int Number_Of_Elaboration_Roots(Invocation_Graph ig) {
  return static_cast<Int>(Check(ig).Roots.Size());
}
Int Invocation_Graph_Edge_Count(Invocation_Graph ig, ALI::Invocation_Kind kind) {
  return Check(ig).Counts[kind];
}

Vertex_Iterator Iterate_All_Vertices(Invocation_Graph ig) {
  return Vertex_Iterator(Check(ig).Graph.Iterate_All_Vertices());
}
Edge_Iterator Iterate_All_Edges(Invocation_Graph ig) {
  return Edge_Iterator(Check(ig).Graph.Iterate_All_Edges());
}
Edge_Iterator Iterate_Edges_To_Targets(Invocation_Graph ig, IGV_Id vertex) {
  return Edge_Iterator(Check(ig).Graph.Iterate_Outgoing_Edges(Number(vertex)));
}
Root_Iterator Iterate_Elaboration_Roots(Invocation_Graph ig) {
  return Check(ig).Roots.Iterate();
}

// Derived from the construct's kind instead of a search in Roots; an unknown vertex is simply not
// a root.
bool Is_Elaboration_Root(Invocation_Graph ig, IGV_Id vertex) {
  const ALI::Invocation_Construct_Record* c = Construct_Of(ig, vertex);
  return c && Is_Elaboration_Procedure(c->Kind);
}

} // namespace Bindo::Graphs::Invocation_Graphs
