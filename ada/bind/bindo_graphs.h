// Unit Bindo.Graphs: the two graphs of the graph-based elaboration engine.
//
// The library graph has one vertex per elaborable unit (a spec and its body are two) and one
// edge per "the predecessor's unit is elaborated before the successor's": spec before body,
// with clauses and their Elaborate and Elaborate_All pragmas, forced links of -f and the
// invocation edges that the augmentation finds. It keeps, per vertex, the pending strong and
// weak predecessors that the elaborators release, per kind the number of edges, the
// strongly connected components with their pending counts, and, once asked, up to 64
// ranked elementary cycles for the circularity diagnostics.
//
// The invocation graph has one vertex per invocation signature of the elaborable units'
// constructs and one edge per first relation between two of them; the vertices of the
// units' elaboration procedures are its roots.
//
// Vertex, edge and cycle numbers come from process-wide counters that are never reset. Every
// graph iterates in creation order. Misuse raises the named exceptions of the graphs'
// directed graphs ("BINDO.GRAPHS.LIBRARY_GRAPHS.DG.MISSING_EDGE" and its family,
// "BINDO.GRAPHS.INVOCATION_GRAPHS.DG...."), of the containers offered here
// ("BINDO.GRAPHS.LGV_LISTS.LIST_EMPTY") and "...NOT_CREATED" for a destroyed graph.
#pragma once

#include "ada/bind/bindo_graphs_dg.h"
#include "ada/bind/bindo_sets.h"
#include "ada/frontend/ali.h"
#include "ada/frontend/types.h"
#include "ada/rtl/dynamic_htables.h"
#include "ada/rtl/lists.h"
#include "ada/rtl/sets.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Bindo::Graphs {

using ALI::IC_Id;
using ALI::IR_Id;
using ALI::IS_Id;
using ALI::Unit_Id;
using Types::Int;
using Types::Name_Id;

// --- Identifiers: distinct types over 32-bit numbers, 0 for none.

enum class LGV_Id : Int {};
enum class LGE_Id : Int {};
enum class Comp_Id : Int {};
enum class LGC_Id : Int {};
enum class IGV_Id : Int {};
enum class IGE_Id : Int {};
inline constexpr LGV_Id No_LGV_Id{0};
inline constexpr LGE_Id No_LGE_Id{0};
inline constexpr Comp_Id No_Comp_Id{0};
inline constexpr LGC_Id No_LGC_Id{0};
inline constexpr IGV_Id No_IGV_Id{0};
inline constexpr IGE_Id No_IGE_Id{0};

template <typename Id> constexpr Int Number(Id id) {
  return static_cast<Int>(id);
}
template <typename Id> constexpr bool Present(Id id) {
  return static_cast<Int>(id) != 0;
}

// --- Kinds

enum Library_Graph_Edge_Kind : uint8_t {
  Spec_Before_Body_Edge,
  Elaborate_Edge,
  Elaborate_All_Edge,
  With_Edge,
  Forced_Edge,
  Invocation_Edge,
  Body_Before_Spec_Edge,
  No_Edge
};
inline constexpr int Edge_Kind_Count = No_Edge + 1;

// A smaller position is more important.
enum Library_Graph_Cycle_Kind : uint8_t {
  Elaborate_Body_Cycle,
  Elaborate_Cycle,
  Elaborate_All_Cycle,
  Forced_Cycle,
  Invocation_Cycle,
  No_Cycle_Kind
};

enum Precedence_Kind : uint8_t { Lower_Precedence, Equal_Precedence, Higher_Precedence };

// Upper-case images ("SPEC_BEFORE_BODY_EDGE", "ELABORATE_BODY_CYCLE", "HIGHER_PRECEDENCE").
std::string_view Image(Library_Graph_Edge_Kind kind);
std::string_view Image(Library_Graph_Cycle_Kind kind);
std::string_view Image(Precedence_Kind kind);

// --- Attributes (the defaults are the values read for an unknown vertex, edge, ...)

struct Library_Graph_Vertex_Attributes {
  LGV_Id Corresponding_Item = No_LGV_Id;
  bool In_Elaboration_Order = false;
  Int Pending_Strong_Predecessors = 0;
  Int Pending_Weak_Predecessors = 0;
  Unit_Id Unit = ALI::No_Unit_Id;
};

struct Library_Graph_Edge_Attributes {
  bool Activates_Task = false;
  Library_Graph_Edge_Kind Kind = No_Edge;
};

struct Component_Attributes {
  Int Pending_Strong_Predecessors = 0;
  Int Pending_Weak_Predecessors = 0;
};

// --- Containers offered to the other units of the engine

inline constexpr char LGV_Lists_Name[] = "BINDO.GRAPHS.LGV_LISTS";
inline constexpr char LGE_Lists_Name[] = "BINDO.GRAPHS.LGE_LISTS";
inline constexpr char LGC_Lists_Name[] = "BINDO.GRAPHS.LGC_LISTS";
inline constexpr char LGV_Sets_Name[] = "BINDO.GRAPHS.LGV_SETS";
inline constexpr char IGV_Sets_Name[] = "BINDO.GRAPHS.IGV_SETS";
using LGV_Lists = Vole::Lists::Doubly_Linked_List<LGV_Lists_Name, LGV_Id>;
using LGE_Lists = Vole::Lists::Doubly_Linked_List<LGE_Lists_Name, LGE_Id>;
using LGC_Lists = Vole::Lists::Doubly_Linked_List<LGC_Lists_Name, LGC_Id>;
using LGV_Sets = Sets::Membership_Set<LGV_Sets_Name, LGV_Id>;
using IGV_Sets = Sets::Membership_Set<IGV_Sets_Name, IGV_Id>;

struct Library_Graph_Cycle_Attributes {
  Int Invocation_Edge_Count = 0;
  Library_Graph_Cycle_Kind Kind = No_Cycle_Kind;
  LGE_Lists* Path = nullptr; // owned by the graph
};

// An ordered pair of vertices already linked by an edge. Its hash is the low 16 bits of the
// first followed by the low 16 bits of the second.
template <typename Vertex> struct Vertex_Pair {
  Vertex First, Second;
  bool operator==(const Vertex_Pair&) const = default;
};
template <typename Vertex> struct Vertex_Pair_Hash {
  int64_t operator()(const Vertex_Pair<Vertex>& pair) const {
    const auto low = [](Vertex v) { return static_cast<uint32_t>(Number(v)) & 0xFFFFu; };
    return static_cast<int64_t>((low(pair.First) << 16) | low(pair.Second));
  }
};

// An iterator over identifiers of type Id, with Has_Next and Next, on one of the underlying
// containers' iterators.
template <typename Id, typename Base> class Id_Iterator {
public:
  explicit Id_Iterator(Base base) : It(base) {}
  bool Has_Next() const { return It.Has_Next(); }
  Id Next() { return Id{static_cast<Int>(It.Next())}; }

private:
  Base It;
};

// ===========================================================================================
// The library graph

namespace Library_Graphs {

inline constexpr char DG_Name[] = "BINDO.GRAPHS.LIBRARY_GRAPHS.DG";
using DG = Directed_Graphs::Directed_Graph<DG_Name>;

inline constexpr char Component_Tables_Name[] = "BINDO.GRAPHS.COMPONENT_TABLES";
inline constexpr char Cycle_Tables_Name[] = "BINDO.GRAPHS.LGC_TABLES";
inline constexpr char Edge_Tables_Name[] = "BINDO.GRAPHS.LGE_TABLES";
inline constexpr char Recorded_Edges_Name[] = "BINDO.GRAPHS.RE_SETS";
inline constexpr char Unit_Tables_Name[] = "BINDO.GRAPHS.UNIT_TABLES";
inline constexpr char Vertex_Tables_Name[] = "BINDO.GRAPHS.LGV_TABLES";

template <const char* Name, typename Key, typename Value>
using Table = Vole::Dynamic_HTables::Dynamic_Hash_Table<Name, Key, Value, Sets::Identity_Hash<Key>>;
using Component_Tables = Table<Component_Tables_Name, Comp_Id, Component_Attributes>;
using Cycle_Tables = Table<Cycle_Tables_Name, LGC_Id, Library_Graph_Cycle_Attributes>;
using Edge_Tables = Table<Edge_Tables_Name, LGE_Id, Library_Graph_Edge_Attributes>;
using Unit_Tables = Table<Unit_Tables_Name, Unit_Id, LGV_Id>;
using Vertex_Tables = Table<Vertex_Tables_Name, LGV_Id, Library_Graph_Vertex_Attributes>;
using Recorded_Edge_Sets =
    Vole::Sets::Membership_Set<Recorded_Edges_Name, Vertex_Pair<LGV_Id>, Vertex_Pair_Hash<LGV_Id>>;

struct Library_Graph_Record {
  Library_Graph_Record(std::size_t initial_vertices, std::size_t initial_edges);

  std::unique_ptr<Component_Tables> Component_Attributes;
  std::array<Int, Edge_Kind_Count> Counts{};
  Cycle_Tables Cycle_Attributes;
  LGC_Lists Cycles;
  Edge_Tables Edge_Attributes;
  DG Graph;
  Recorded_Edge_Sets Recorded_Edges;
  Unit_Tables Unit_To_Vertex;
  Vertex_Tables Vertex_Attributes;
  std::vector<std::unique_ptr<LGE_Lists>> Cycle_Paths; // the paths the cycles refer to
};
using Library_Graph = Library_Graph_Record*;

using Vertex_Iterator = Id_Iterator<LGV_Id, DG::Iterator>;
using Edge_Iterator = Id_Iterator<LGE_Id, DG::Iterator>;
using Component_Iterator = Id_Iterator<Comp_Id, DG::Iterator>;
using Component_Vertex_Iterator = Id_Iterator<LGV_Id, DG::Iterator>;
using Cycle_Iterator = LGC_Lists::Iterator;
using Edges_Of_Cycle_Iterator = LGE_Lists::Iterator;

// --- Creation and destruction

// Every table gets at least 8 buckets.
Library_Graph Create(Int initial_vertices, Int initial_edges);
// Frees the graph with its tables and cycles and sets G to null; any later use of a null
// graph raises "BINDO.GRAPHS.LIBRARY_GRAPHS.DG.NOT_CREATED".
void Destroy(Library_Graph& g);
inline bool Present(Library_Graph g) {
  return g != nullptr;
}
// The graph's record, for the graph's units and its tests; NOT_CREATED for a null graph.
Library_Graph_Record& Record_Of(Library_Graph g);

// --- Vertices

// A unit that already has a vertex changes nothing and consumes no number.
void Add_Vertex(Library_Graph g, Unit_Id u);
LGV_Id Corresponding_Vertex(Library_Graph g, Unit_Id u);

LGV_Id Corresponding_Item(Library_Graph g, LGV_Id vertex);
bool In_Elaboration_Order(Library_Graph g, LGV_Id vertex);
Int Pending_Strong_Predecessors(Library_Graph g, LGV_Id vertex);
Int Pending_Weak_Predecessors(Library_Graph g, LGV_Id vertex);
Unit_Id Unit(Library_Graph g, LGV_Id vertex);
void Set_Corresponding_Item(Library_Graph g, LGV_Id vertex, LGV_Id val);
void Set_In_Elaboration_Order(Library_Graph g, LGV_Id vertex, bool val = true);

// Properties of the vertex's unit.
Name_Id Name(Library_Graph g, LGV_Id vertex);
Name_Id File_Name(Library_Graph g, LGV_Id vertex);
ALI::Invocation_Graph_Encoding_Kind Invocation_Graph_Encoding(Library_Graph g, LGV_Id vertex);
bool Is_Spec(Library_Graph g, LGV_Id vertex);
bool Is_Body(Library_Graph g, LGV_Id vertex);
bool Is_Spec_With_Body(Library_Graph g, LGV_Id vertex);
bool Is_Body_With_Spec(Library_Graph g, LGV_Id vertex);
bool Is_Predefined_Unit(Library_Graph g, LGV_Id vertex);
bool Is_Internal_Unit(Library_Graph g, LGV_Id vertex);
bool Is_Preelaborated_Unit(Library_Graph g, LGV_Id vertex);
bool Is_Dynamically_Elaborated(Library_Graph g, LGV_Id vertex);
bool Has_No_Elaboration_Code(Library_Graph g, LGV_Id vertex);
// The unit's pragma Elaborate_Body, never with the debug switch -d_b.
bool Has_Elaborate_Body(Library_Graph g, LGV_Id vertex);

// Elaborate_Body relations.
bool Is_Spec_With_Elaborate_Body(Library_Graph g, LGV_Id vertex);
bool Is_Body_Of_Spec_With_Elaborate_Body(Library_Graph g, LGV_Id vertex);
bool Is_Vertex_With_Elaborate_Body(Library_Graph g, LGV_Id vertex);
bool Is_Elaborate_Body_Pair(Library_Graph g, LGV_Id spec_vertex, LGV_Id body_vertex);
LGV_Id Proper_Body(Library_Graph g, LGV_Id vertex);
LGV_Id Proper_Spec(Library_Graph g, LGV_Id vertex);
LGV_Id Complementary_Vertex(Library_Graph g, LGV_Id vertex, bool force_complement);

Int Number_Of_Vertices(Library_Graph g);
Vertex_Iterator Iterate_All_Vertices(Library_Graph g);

// --- Edges

// The first edge added for a pair wins: a later one only marks it as activating a task.
void Add_Edge(Library_Graph g, LGV_Id pred, LGV_Id succ, Library_Graph_Edge_Kind kind,
              bool activates_task);
// The same, giving the new edge or No_LGE_Id when the pair was already linked.
LGE_Id Add_Edge_With_Return(Library_Graph g, LGV_Id pred, LGV_Id succ, Library_Graph_Edge_Kind kind,
                            bool activates_task);
// Restores the counts, the successor's pending count and the recorded pair.
void Delete_Edge(Library_Graph g, LGE_Id edge);

Library_Graph_Edge_Kind Kind(Library_Graph g, LGE_Id edge);
bool Activates_Task(Library_Graph g, LGE_Id edge);
void Set_Activates_Task(Library_Graph g, LGE_Id edge);
LGV_Id Predecessor(Library_Graph g, LGE_Id edge);
LGV_Id Successor(Library_Graph g, LGE_Id edge);
// The last edge from PRED to SUCC among PRED's outgoing edges, or No_LGE_Id.
LGE_Id Find_Edge(Library_Graph g, LGV_Id pred, LGV_Id succ);

bool Is_Spec_Before_Body_Edge(Library_Graph g, LGE_Id edge);
bool Is_Elaborate_Edge(Library_Graph g, LGE_Id edge);
bool Is_Elaborate_All_Edge(Library_Graph g, LGE_Id edge);
bool Is_With_Edge(Library_Graph g, LGE_Id edge);
bool Is_Forced_Edge(Library_Graph g, LGE_Id edge);
bool Is_Invocation_Edge(Library_Graph g, LGE_Id edge);
bool Is_Elaborate_Body_Edge(Library_Graph g, LGE_Id edge);
bool Is_Static_Successor_Edge(Library_Graph g, LGE_Id edge);

Int Number_Of_Edges(Library_Graph g);
Int Number_Of_Edges_To_Successors(Library_Graph g, LGV_Id vertex);
Int Library_Graph_Edge_Count(Library_Graph g, Library_Graph_Edge_Kind kind);
Edge_Iterator Iterate_All_Edges(Library_Graph g);
Edge_Iterator Iterate_Edges_To_Successors(Library_Graph g, LGV_Id vertex);

// --- Elaboration bookkeeping

void Decrement_Pending_Predecessors(Library_Graph g, LGV_Id vertex, LGE_Id edge);
struct Pending_Predecessors {
  Int Strong = 0, Weak = 0;
};
// A spec with pragma Elaborate_Body and its body count as one.
Pending_Predecessors Pending_Predecessors_For_Elaboration(Library_Graph g, LGV_Id vertex);
bool Is_Elaborable_Vertex(Library_Graph g, LGV_Id vertex);
bool Is_Weakly_Elaborable_Vertex(Library_Graph g, LGV_Id vertex);

// --- Components

// Phase Component_Discovery: every spec and its body share a component; afterwards each
// component counts the strong and weak edges that enter it from other components.
void Find_Components(Library_Graph g);
Comp_Id Component(Library_Graph g, LGV_Id vertex);
Int Number_Of_Components(Library_Graph g);
Component_Iterator Iterate_Components(Library_Graph g);
Int Number_Of_Component_Vertices(Library_Graph g, Comp_Id comp);
Component_Vertex_Iterator Iterate_Component_Vertices(Library_Graph g, Comp_Id comp);
Int Pending_Strong_Predecessors(Library_Graph g, Comp_Id comp);
Int Pending_Weak_Predecessors(Library_Graph g, Comp_Id comp);
void Decrement_Pending_Predecessors(Library_Graph g, Comp_Id comp, LGE_Id edge);
bool Is_Elaborable_Component(Library_Graph g, Comp_Id comp);
bool In_Same_Component(Library_Graph g, LGV_Id left, LGV_Id right);
bool Links_Vertices_In_Same_Component(Library_Graph g, LGE_Id edge);
bool Has_Elaborate_All_Cycle(Library_Graph g);

// --- Cycles

inline constexpr Int Cycle_Limit = 64;

// Phase Cycle_Discovery: at most 64 elementary cycles over all components, kept in
// precedence order; with -d_t the search is traced on the current output.
void Find_Cycles(Library_Graph g);
Int Number_Of_Cycles(Library_Graph g);
LGC_Id Highest_Precedence_Cycle(Library_Graph g);
Cycle_Iterator Iterate_All_Cycles(Library_Graph g);
Library_Graph_Cycle_Kind Kind(Library_Graph g, LGC_Id cycle);
Int Invocation_Edge_Count(Library_Graph g, LGC_Id cycle);
Int Length(Library_Graph g, LGC_Id cycle);
Edges_Of_Cycle_Iterator Iterate_Edges_Of_Cycle(Library_Graph g, LGC_Id cycle);
bool Contains_Elaborate_All_Edge(Library_Graph g, LGC_Id cycle);
bool Contains_Static_Successor_Edge(Library_Graph g, LGC_Id cycle);
bool Contains_Task_Activation(Library_Graph g, LGC_Id cycle);

bool Is_Cyclic_Elaborate_All_Edge(Library_Graph g, LGE_Id edge);
bool Is_Cyclic_Elaborate_Body_Edge(Library_Graph g, LGE_Id edge);
bool Is_Cyclic_Elaborate_Edge(Library_Graph g, LGE_Id edge);
bool Is_Cyclic_Forced_Edge(Library_Graph g, LGE_Id edge);
bool Is_Cyclic_Invocation_Edge(Library_Graph g, LGE_Id edge);
bool Is_Cyclic_With_Edge(Library_Graph g, LGE_Id edge);
bool Is_Cycle_Initiating_Edge(Library_Graph g, LGE_Id edge);
bool Is_Cyclic_Edge(Library_Graph g, LGE_Id edge);
Library_Graph_Cycle_Kind Cycle_Kind_Of(Library_Graph g, LGE_Id edge);

// The orders that rank cycles.
Precedence_Kind Cycle_Precedence(Library_Graph g, LGC_Id cycle, LGC_Id compared_to);
Precedence_Kind Edge_Precedence(Library_Graph g, LGE_Id edge, LGE_Id compared_to);
Precedence_Kind Vertex_Precedence(Library_Graph g, LGV_Id vertex, LGV_Id compared_to);
LGE_Id Highest_Precedence_Edge(Library_Graph g, LGE_Id edge, LGE_Id compared_to);

// --- Dump

// A canonical text of the graph for tests and debugging, naming vertices by their units
// (the numbers are process-wide and differ between runs of a test program): the counts,
// each vertex with its attributes and outgoing edges, each component with its counts and
// vertices, each cycle with its path.
std::string Dump(Library_Graph g);

} // namespace Library_Graphs

// ===========================================================================================
// The invocation graph

namespace Invocation_Graphs {

using Library_Graphs::Library_Graph;

inline constexpr char DG_Name[] = "BINDO.GRAPHS.INVOCATION_GRAPHS.DG";
using DG = Directed_Graphs::Directed_Graph<DG_Name>;

struct Invocation_Graph_Vertex_Attributes {
  LGV_Id Body_Vertex = No_LGV_Id;
  IC_Id Construct = ALI::No_IC_Id;
  LGV_Id Spec_Vertex = No_LGV_Id;
};

inline constexpr char Edge_Tables_Name[] = "BINDO.GRAPHS.IGE_TABLES";
inline constexpr char Relation_Sets_Name[] = "BINDO.GRAPHS.RELATION_SETS";
inline constexpr char Signature_Tables_Name[] = "BINDO.GRAPHS.SIG_TABLES";
inline constexpr char Vertex_Tables_Name[] = "BINDO.GRAPHS.IGV_TABLES";
inline constexpr char Root_Sets_Name[] = "BINDO.GRAPHS.ROOT_SETS";
using Edge_Tables = Library_Graphs::Table<Edge_Tables_Name, IGE_Id, IR_Id>;
using Signature_Tables = Library_Graphs::Table<Signature_Tables_Name, IS_Id, IGV_Id>;
using Vertex_Tables =
    Library_Graphs::Table<Vertex_Tables_Name, IGV_Id, Invocation_Graph_Vertex_Attributes>;
using Relation_Sets =
    Vole::Sets::Membership_Set<Relation_Sets_Name, Vertex_Pair<IGV_Id>, Vertex_Pair_Hash<IGV_Id>>;
using Root_Sets = Sets::Membership_Set<Root_Sets_Name, IGV_Id>;

inline constexpr int Invocation_Kind_Count = ALI::No_Invocation + 1;

struct Invocation_Graph_Record {
  Invocation_Graph_Record(std::size_t initial_vertices, std::size_t initial_edges,
                          Library_Graph lib_graph);

  std::array<Int, Invocation_Kind_Count> Counts{};
  Edge_Tables Edge_Attributes;
  DG Graph;
  Relation_Sets Relations;
  Root_Sets Roots;
  Signature_Tables Signature_To_Vertex;
  Vertex_Tables Vertex_Attributes;
  Library_Graph Lib_Graph;
};
using Invocation_Graph = Invocation_Graph_Record*;

using Vertex_Iterator = Id_Iterator<IGV_Id, DG::Iterator>;
using Edge_Iterator = Id_Iterator<IGE_Id, DG::Iterator>;
using Root_Iterator = Root_Sets::Iterator;

// Every table gets at least 8 buckets.
Invocation_Graph Create(Int initial_vertices, Int initial_edges, Library_Graph lib_graph);
// Frees the graph (not its library graph) and sets IG to null; any later use of a null
// graph raises "BINDO.GRAPHS.INVOCATION_GRAPHS.DG.NOT_CREATED".
void Destroy(Invocation_Graph& ig);
inline bool Present(Invocation_Graph ig) {
  return ig != nullptr;
}

// Constructs of one signature share the vertex of the first; elaboration procedures are
// roots.
void Add_Vertex(Invocation_Graph ig, IC_Id construct, LGV_Id body_vertex, LGV_Id spec_vertex);
// The first relation between two vertices is the only one kept.
void Add_Edge(Invocation_Graph ig, IGV_Id source, IGV_Id target, IR_Id relation);
IGV_Id Corresponding_Vertex(Invocation_Graph ig, IS_Id signature);

LGV_Id Body_Vertex(Invocation_Graph ig, IGV_Id vertex);
IC_Id Construct(Invocation_Graph ig, IGV_Id vertex);
LGV_Id Spec_Vertex(Invocation_Graph ig, IGV_Id vertex);
// The signature of the vertex's construct (null for an unknown vertex), and its fields.
const ALI::Invocation_Signature_Record* Signature_Record(Invocation_Graph ig, IGV_Id vertex);
Name_Id Name(Invocation_Graph ig, IGV_Id vertex);
Int Line(Invocation_Graph ig, IGV_Id vertex);
Int Column(Invocation_Graph ig, IGV_Id vertex);

IR_Id Relation(Invocation_Graph ig, IGE_Id edge);
ALI::Invocation_Kind Kind(Invocation_Graph ig, IGE_Id edge);
IGV_Id Target(Invocation_Graph ig, IGE_Id edge);
Library_Graph Lib_Graph(Invocation_Graph ig);

Int Number_Of_Vertices(Invocation_Graph ig);
Int Number_Of_Edges(Invocation_Graph ig);
Int Number_Of_Edges_To_Targets(Invocation_Graph ig, IGV_Id vertex);
Int Number_Of_Elaboration_Roots(Invocation_Graph ig);
Int Invocation_Graph_Edge_Count(Invocation_Graph ig, ALI::Invocation_Kind kind);

Vertex_Iterator Iterate_All_Vertices(Invocation_Graph ig);
Edge_Iterator Iterate_All_Edges(Invocation_Graph ig);
Edge_Iterator Iterate_Edges_To_Targets(Invocation_Graph ig, IGV_Id vertex);
Root_Iterator Iterate_Elaboration_Roots(Invocation_Graph ig);
bool Is_Elaboration_Root(Invocation_Graph ig, IGV_Id vertex);

// A canonical text of the graph for tests and debugging: the counts by relation kind, each
// vertex with its construct's signature name and units and its edges, the roots.
std::string Dump(Invocation_Graph ig);

} // namespace Invocation_Graphs

} // namespace Bindo::Graphs
