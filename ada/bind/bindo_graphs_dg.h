// The directed graph under the library and invocation graphs of the elaboration engine:
// vertices and edges named by the caller's identifiers, the outgoing edges of each vertex,
// and strongly connected components. Everything iterates in creation order (vertices, all
// edges, a vertex's outgoing edges, a component's vertices; components in the order they
// were completed), so that what the engine derives is the same on every run.
//
// Components come from Tarjan's algorithm run with an explicit stack: a chain of tens of
// thousands of units costs heap, not the process stack.
//
// Contracts, each failure raising an exception named after the instance (Name
// "BINDO.GRAPHS.LIBRARY_GRAPHS.DG" gives "BINDO.GRAPHS.LIBRARY_GRAPHS.DG.MISSING_EDGE"):
//   DUPLICATE_VERTEX, DUPLICATE_EDGE  adding what is there
//   MISSING_VERTEX                    an edge to or from, or a query on, a vertex not added
//   MISSING_EDGE                      a query on, or the deletion of, an edge not there
//   MISSING_COMPONENT                 a query on a component the last search did not make
//   ITERATED                          a change while an iterator is active (until exhausted)
//   NOT_CREATED                       any use after Destroy
#pragma once

#include "ada/rtl/container_checks.h"
#include "ada/rtl/exceptions.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Bindo::Graphs::Directed_Graphs {

using Int = int32_t;

// A map from identifiers to values. The graphs' identifiers come from counters, so those of
// one graph are nearly consecutive: they index a vector from the first one added, and only an
// identifier below it or far beyond the others goes to a hash map.
template <typename Value> class Id_Map {
public:
  void Reserve(std::size_t n) { Dense.reserve(n); }

  Value* Find(Int id) {
    if (Slot* slot = Dense_Slot(id))
      return slot->Present ? &slot->V : nullptr;
    auto found = Sparse.find(id);
    return found == Sparse.end() ? nullptr : &found->second;
  }
  const Value* Find(Int id) const { return const_cast<Id_Map*>(this)->Find(id); }
  bool Contains(Int id) const { return Find(id) != nullptr; }

  // ID is not in the map.
  void Insert(Int id, const Value& value) {
    if (Dense.empty() && Sparse.empty())
      Base = id;
    const int64_t offset = static_cast<int64_t>(id) - Base;
    if (offset >= 0 && static_cast<uint64_t>(offset) < 2 * Dense.size() + 1024) {
      if (static_cast<std::size_t>(offset) >= Dense.size())
        Dense.resize(static_cast<std::size_t>(offset) + 1);
      Dense[static_cast<std::size_t>(offset)] = {true, value};
    } else {
      Sparse.emplace(id, value);
    }
  }

  void Erase(Int id) {
    if (Slot* slot = Dense_Slot(id))
      slot->Present = false;
    else
      Sparse.erase(id);
  }

private:
  struct Slot {
    bool Present = false;
    Value V{};
  };
  Slot* Dense_Slot(Int id) {
    const int64_t offset = static_cast<int64_t>(id) - Base;
    return offset >= 0 && static_cast<uint64_t>(offset) < Dense.size()
               ? &Dense[static_cast<std::size_t>(offset)]
               : nullptr;
  }

  Int Base = 0;
  std::vector<Slot> Dense;
  std::unordered_map<Int, Value> Sparse;
};

template <const char* Name> class Directed_Graph : public Vole::Container_Checks::Guarded<Name> {
  using Guard = Vole::Container_Checks::Guarded<Name>;
  using Exception_Data = Ada::Exceptions::Exception_Data;
  using Exception_Id = Ada::Exceptions::Exception_Id;

public:
  static constexpr Exception_Data Duplicate_Vertex_Data{Name, "DUPLICATE_VERTEX"};
  static constexpr Exception_Data Duplicate_Edge_Data{Name, "DUPLICATE_EDGE"};
  static constexpr Exception_Data Missing_Vertex_Data{Name, "MISSING_VERTEX"};
  static constexpr Exception_Data Missing_Edge_Data{Name, "MISSING_EDGE"};
  static constexpr Exception_Data Missing_Component_Data{Name, "MISSING_COMPONENT"};
  static constexpr Exception_Id Duplicate_Vertex = &Duplicate_Vertex_Data;
  static constexpr Exception_Id Duplicate_Edge = &Duplicate_Edge_Data;
  static constexpr Exception_Id Missing_Vertex = &Missing_Vertex_Data;
  static constexpr Exception_Id Missing_Edge = &Missing_Edge_Data;
  static constexpr Exception_Id Missing_Component = &Missing_Component_Data;
  static constexpr Exception_Id Not_Created = Guard::Not_Created;
  static constexpr Exception_Id Iterated = Guard::Iterated;

  Directed_Graph(std::size_t initial_vertices, std::size_t initial_edges) {
    Vertices.reserve(initial_vertices);
    Vertex_Index.Reserve(initial_vertices);
    Edge_Order.reserve(initial_edges);
    Edges.Reserve(initial_edges);
  }
  Directed_Graph(const Directed_Graph&) = delete;
  Directed_Graph& operator=(const Directed_Graph&) = delete;

  // Walks a list of identifiers (0 marks a deleted edge and is passed over). While it has
  // elements left it holds the graph against changes.
  class Iterator {
  public:
    bool Has_Next() const { return Position < Items->size(); }
    Int Next() {
      if (!Has_Next())
        Ada::Exceptions::Raise_Exception(Vole::Iterator_Exhausted);
      Int item = (*Items)[Position++];
      Skip_Holes();
      if (!Has_Next())
        Graph->Iteration_Ended();
      return item;
    }

  private:
    friend class Directed_Graph;
    Iterator(Directed_Graph* graph, const std::vector<Int>* items) : Graph(graph), Items(items) {
      Skip_Holes();
      if (Has_Next())
        Graph->Iteration_Started();
    }
    void Skip_Holes() {
      while (Position < Items->size() && (*Items)[Position] == 0)
        ++Position;
    }
    Directed_Graph* Graph;
    const std::vector<Int>* Items;
    std::size_t Position = 0;
  };

  // --- Changes

  void Add_Vertex(Int vertex) {
    this->Check_Mutable();
    if (Vertex_Index.Contains(vertex))
      Ada::Exceptions::Raise_Exception(Duplicate_Vertex);
    Vertex_Index.Insert(vertex, static_cast<uint32_t>(Vertices.size()));
    Vertices.push_back({vertex, 0, {}});
    Vertex_List.push_back(vertex);
  }

  void Add_Edge(Int edge, Int source, Int destination) {
    this->Check_Mutable();
    if (Edges.Contains(edge))
      Ada::Exceptions::Raise_Exception(Duplicate_Edge);
    uint32_t from = Index_Of(source);
    uint32_t to = Index_Of(destination);
    Edges.Insert(edge,
                 Edge_Record{source, destination, to, static_cast<uint32_t>(Edge_Order.size())});
    Edge_Order.push_back(edge);
    std::vector<Int>& outgoing = Vertices[from].Outgoing;
    // Units have a handful of successors: one allocation serves most vertices.
    if (outgoing.capacity() == 0)
      outgoing.reserve(First_Outgoing_Capacity);
    outgoing.push_back(edge);
    ++Live_Edges;
  }

  void Delete_Edge(Int edge) {
    this->Check_Mutable();
    const Edge_Record* found = Edges.Find(edge);
    if (!found)
      Ada::Exceptions::Raise_Exception(Missing_Edge);
    std::vector<Int>& outgoing = Vertices[Index_Of(found->Source)].Outgoing;
    // Edges are mostly deleted soon after they were added: search from the end.
    outgoing.erase(std::find(outgoing.rbegin(), outgoing.rend(), edge).base() - 1);
    Edge_Order[found->Order] = 0;
    Edges.Erase(edge);
    --Live_Edges;
    if (Edge_Order.size() > 2 * Live_Edges + 64)
      Compact_Edges();
  }

  // Replaces any earlier components and their numbering (components are numbered from 1).
  void Find_Components() {
    this->Check_Mutable();
    Tarjan();
  }

  // Releases everything; any later use raises Not_Created.
  void Destroy() {
    this->Check_Mutable();
    Vertices = {};
    Vertex_Index = {};
    Vertex_List = {};
    Edges = {};
    Edge_Order = {};
    Components = {};
    Live_Edges = 0;
    this->Mark_Destroyed();
  }

  // --- Queries

  bool Contains_Vertex(Int vertex) const {
    this->Check_Created();
    return Vertex_Index.Contains(vertex);
  }
  bool Contains_Edge(Int edge) const {
    this->Check_Created();
    return Edges.Contains(edge);
  }
  Int Source_Vertex(Int edge) const { return Edge_Of(edge).Source; }
  Int Destination_Vertex(Int edge) const { return Edge_Of(edge).Destination; }

  std::size_t Number_Of_Vertices() const {
    this->Check_Created();
    return Vertices.size();
  }
  std::size_t Number_Of_Edges() const {
    this->Check_Created();
    return Live_Edges;
  }
  std::size_t Number_Of_Outgoing_Edges(Int vertex) const {
    return Vertices[Index_Of(vertex)].Outgoing.size();
  }

  bool Has_Components() const {
    this->Check_Created();
    return !Components.empty();
  }
  std::size_t Number_Of_Components() const {
    this->Check_Created();
    return Components.size();
  }
  // The component of the vertex, 0 before the first search.
  Int Component(Int vertex) const { return Vertices[Index_Of(vertex)].Component; }
  std::size_t Number_Of_Component_Vertices(Int component) const {
    return Component_Vertices(component).size();
  }

  // --- Iterators

  Iterator Iterate_All_Vertices() {
    this->Check_Created();
    return Iterator(this, &Vertex_List);
  }
  Iterator Iterate_All_Edges() {
    this->Check_Created();
    return Iterator(this, &Edge_Order);
  }
  Iterator Iterate_Outgoing_Edges(Int vertex) {
    return Iterator(this, &Vertices[Index_Of(vertex)].Outgoing);
  }
  Iterator Iterate_Components() {
    this->Check_Created();
    return Iterator(this, &Component_List);
  }
  Iterator Iterate_Component_Vertices(Int component) {
    return Iterator(this, &Component_Vertices(component));
  }

private:
  static constexpr std::size_t First_Outgoing_Capacity = 8;

  struct Vertex_Record {
    Int Id;
    Int Component;
    std::vector<Int> Outgoing; // in creation order
  };
  struct Edge_Record {
    Int Source, Destination;
    uint32_t Destination_Index; // in Vertices
    uint32_t Order;             // in Edge_Order
  };

  uint32_t Index_Of(Int vertex) const {
    this->Check_Created();
    const uint32_t* found = Vertex_Index.Find(vertex);
    if (!found)
      Ada::Exceptions::Raise_Exception(Missing_Vertex);
    return *found;
  }

  const Edge_Record& Edge_Of(Int edge) const {
    this->Check_Created();
    const Edge_Record* found = Edges.Find(edge);
    if (!found)
      Ada::Exceptions::Raise_Exception(Missing_Edge);
    return *found;
  }

  const std::vector<Int>& Component_Vertices(Int component) const {
    this->Check_Created();
    if (component < 1 || static_cast<std::size_t>(component) > Components.size())
      Ada::Exceptions::Raise_Exception(Missing_Component);
    return Components[static_cast<std::size_t>(component) - 1];
  }

  void Compact_Edges() {
    std::size_t to = 0;
    for (Int edge : Edge_Order)
      if (edge != 0) {
        Edges.Find(edge)->Order = static_cast<uint32_t>(to);
        Edge_Order[to++] = edge;
      }
    Edge_Order.resize(to);
  }

  // Tarjan's strongly connected components over the vertices in creation order, with the
  // recursion of the textbook form kept in Frames.
  void Tarjan() {
    const std::size_t n = Vertices.size();
    constexpr uint32_t Unvisited = UINT32_MAX;
    std::vector<uint32_t> number(n, Unvisited), low(n, 0);
    std::vector<bool> on_stack(n, false);
    std::vector<uint32_t> stack;
    struct Frame {
      uint32_t Vertex;
      std::size_t Next_Edge;
    };
    std::vector<Frame> frames;
    std::vector<uint32_t> members; // of the component just completed
    uint32_t counter = 0;

    Components.clear();
    Component_List.clear();
    for (std::size_t root = 0; root < n; ++root) {
      if (number[root] != Unvisited)
        continue;
      auto enter = [&](uint32_t v) {
        number[v] = low[v] = counter++;
        stack.push_back(v);
        on_stack[v] = true;
        frames.push_back({v, 0});
      };
      enter(static_cast<uint32_t>(root));
      while (!frames.empty()) {
        Frame& frame = frames.back();
        const uint32_t v = frame.Vertex;
        const std::vector<Int>& outgoing = Vertices[v].Outgoing;
        if (frame.Next_Edge < outgoing.size()) {
          uint32_t w = Edges.Find(outgoing[frame.Next_Edge++])->Destination_Index;
          if (number[w] == Unvisited)
            enter(w);
          else if (on_stack[w])
            low[v] = std::min(low[v], number[w]);
          continue;
        }
        frames.pop_back();
        if (!frames.empty())
          low[frames.back().Vertex] = std::min(low[frames.back().Vertex], low[v]);
        if (low[v] != number[v])
          continue;
        // V roots a component: it and everything above it on the stack.
        const Int component = static_cast<Int>(Components.size()) + 1;
        members.clear();
        uint32_t w;
        do {
          w = stack.back();
          stack.pop_back();
          on_stack[w] = false;
          members.push_back(w);
        } while (w != v);
        std::sort(members.begin(), members.end());
        std::vector<Int>& ids = Components.emplace_back();
        ids.reserve(members.size());
        for (uint32_t m : members) {
          Vertices[m].Component = component;
          ids.push_back(Vertices[m].Id);
        }
        Component_List.push_back(component);
      }
    }
  }

  std::vector<Vertex_Record> Vertices; // in creation order
  Id_Map<uint32_t> Vertex_Index;
  std::vector<Int> Vertex_List; // the identifiers of Vertices, for iteration
  Id_Map<Edge_Record> Edges;
  std::vector<Int> Edge_Order; // in creation order; 0 where an edge was deleted
  std::size_t Live_Edges = 0;
  std::vector<std::vector<Int>> Components; // component N's vertices at N - 1
  std::vector<Int> Component_List;          // 1 .. the number of components
};

} // namespace Bindo::Graphs::Directed_Graphs
