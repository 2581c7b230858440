// The library and invocation graphs over closures read from library-file texts: the dump
// of a built graph, first edge wins, pending counts and the Elaborate_Body pairing, -d_b,
// proper bodies and specs, vertex numbering, edge deletion, the named exceptions of misuse,
// and the invocation graph's vertices, roots, relations and counts.
#include "ada/bind/bindo_test_support.h"

#include <functional>
#include <vector>

namespace {

using namespace Bindo_Test;

using Graph_Test = Closure;

// Seven vertices come from two packages and three specs; zz is named in a with line but has no
// unit, so it gives neither a vertex nor an edge. The five edges are two from spec to body, one
// plain with, one for "E" and one for "EA". The Y line for t yields no edge, so t%s stands alone.
TEST_F(Graph_Test, DumpOfABuiltGraph) {
  Package("p", With("q"), "", "EB");
  Package("q", With("r", "E") + With("s", "EA") + "Y t%s t.ads t.ali\n" + With("zz"));
  Spec("r");
  Spec("s");
  Spec("t");
  Build();
  // The strong counts can be checked by hand: p%b waits for p%s and q%s, which makes 2, and q%b
  // waits for q%s, r%s and s%s, which makes 3. A package's with lines attach to its body.
  EXPECT_EQ(LG::Dump(G), "vertices 7, edges 5, components 0\n"
                         "  SPEC_BEFORE_BODY_EDGE 2\n"
                         "  ELABORATE_EDGE 1\n"
                         "  ELABORATE_ALL_EDGE 1\n"
                         "  WITH_EDGE 1\n"
                         "vertex p%b (item p%s, strong 2, weak 0, component 0)\n"
                         "vertex p%s (item p%b, strong 0, weak 0, component 0)\n"
                         "  p%s -> p%b SPEC_BEFORE_BODY_EDGE\n"
                         "vertex q%b (item q%s, strong 3, weak 0, component 0)\n"
                         "vertex q%s (item q%b, strong 0, weak 0, component 0)\n"
                         "  q%s -> q%b SPEC_BEFORE_BODY_EDGE\n"
                         "  q%s -> p%b WITH_EDGE\n"
                         "vertex r%s (item none, strong 0, weak 0, component 0)\n"
                         "  r%s -> q%b ELABORATE_EDGE\n"
                         "vertex s%s (item none, strong 0, weak 0, component 0)\n"
                         "  s%s -> q%b ELABORATE_ALL_EDGE\n"
                         "vertex t%s (item none, strong 0, weak 0, component 0)\n");
  EXPECT_TRUE(LG::Is_Elaborate_Body_Edge(G, E("q%s", "p%b")));
  EXPECT_FALSE(LG::Is_Elaborate_Body_Edge(G, E("s%s", "q%b")));
  EXPECT_TRUE(LG::Is_Spec_Before_Body_Edge(G, E("p%s", "p%b")));
  // Lookup is directional: the edge p%s to p%b is not found from the other end.
  EXPECT_EQ(LG::Find_Edge(G, V("p%b"), V("p%s")), No_LGE_Id);
}

TEST_F(Graph_Test, TheFirstEdgeOfAPairWins) {
  Spec("a");
  Spec("b", With("a"));
  Build();
  const LGE_Id edge = E("a%s", "b%s");
  // A copy, so that the later comparisons see any change in the graph's own counts.
  const auto counts = G->Counts;
  // A repeated pair is dropped without an exception. Add_Edge says nothing about it, and
  // Add_Edge_With_Return reports it with No_LGE_Id.
  LG::Add_Edge(G, V("a%s"), V("b%s"), Forced_Edge, false);
  EXPECT_EQ(LG::Add_Edge_With_Return(G, V("a%s"), V("b%s"), Invocation_Edge, false), No_LGE_Id);
  EXPECT_EQ(LG::Kind(G, edge), With_Edge);
  EXPECT_EQ(G->Counts, counts);
  EXPECT_EQ(LG::Number_Of_Edges(G), 1);
  // Only the with edge is counted. Had the forced edge been added, this would be 2, and the
  // invocation edge would have made the weak count 1.
  EXPECT_EQ(LG::Pending_Strong_Predecessors(G, V("b%s")), 1);
  EXPECT_EQ(LG::Pending_Weak_Predecessors(G, V("b%s")), 0);
  EXPECT_FALSE(LG::Activates_Task(G, edge));
  // A repeated pair can still leave one trace: its task activation is merged into the existing
  // edge, while kind and counts stay as they were.
  LG::Add_Edge(G, V("a%s"), V("b%s"), Invocation_Edge, true);
  EXPECT_TRUE(LG::Activates_Task(G, edge));
  EXPECT_EQ(LG::Kind(G, edge), With_Edge);
  EXPECT_EQ(G->Counts, counts);

  // An invocation edge raises only the weak count; every other kind the strong one.
  LG::Add_Edge(G, V("b%s"), V("a%s"), Invocation_Edge, false);
  EXPECT_EQ(LG::Pending_Weak_Predecessors(G, V("a%s")), 1);
  EXPECT_EQ(LG::Pending_Strong_Predecessors(G, V("a%s")), 0);
  EXPECT_EQ(LG::Library_Graph_Edge_Count(G, Invocation_Edge), 1);
  EXPECT_EQ(LG::Library_Graph_Edge_Count(G, With_Edge), 1);
}

TEST_F(Graph_Test, ASpecWithElaborateBodyAndItsBodyCountAsOne) {
  Package("p", With("q"), "", "EB");
  Spec("q");
  Build();
  // The body has two strong predecessors, its own spec p%s and q%s, and the spec has none. Taken
  // as a pair, the edge between them is left out: 0 + 2 - 1 = 1, the same answer for either
  // vertex.
  const LGV_Id spec = V("p%s"), body = V("p%b");
  EXPECT_TRUE(LG::Is_Elaborate_Body_Pair(G, spec, body));
  // The order of the arguments matters: spec first, then body.
  EXPECT_FALSE(LG::Is_Elaborate_Body_Pair(G, body, spec));
  EXPECT_TRUE(LG::Is_Body_Of_Spec_With_Elaborate_Body(G, body));
  // The body's pending with edge holds both back; their own edge does not.
  for (LGV_Id v : {spec, body}) {
    const LG::Pending_Predecessors pending = LG::Pending_Predecessors_For_Elaboration(G, v);
    EXPECT_EQ(pending.Strong, 1) << Number(v);
    EXPECT_EQ(pending.Weak, 0) << Number(v);
  }
  EXPECT_EQ(LG::Complementary_Vertex(G, spec, false), body);
  EXPECT_EQ(LG::Complementary_Vertex(G, body, false), spec);
  LG::Set_In_Elaboration_Order(G, spec);
  // Marking the spec as elaborated does not update the pending counts, so the body now shows its
  // full 2, the edge from its own spec included.
  EXPECT_EQ(LG::Pending_Predecessors_For_Elaboration(G, body).Strong, 2);
  // Undone so that the checks under -d_b start from the same state as those above.
  LG::Set_In_Elaboration_Order(G, spec, false);

  // With -d_b the pragma is not seen: no complement unless forced, each vertex judged alone.
  Debug::Debug_Flag_Underscore_B = true;
  // The flag is consulted when a query is made, not only at construction: this graph was built
  // before the flag was set, and its answers change all the same.
  for (LGV_Id v : {spec, body, V("q%s")})
    EXPECT_EQ(LG::Complementary_Vertex(G, v, false), No_LGV_Id) << Number(v);
  EXPECT_EQ(LG::Complementary_Vertex(G, spec, true), body);
  EXPECT_EQ(LG::Complementary_Vertex(G, V("q%s"), true), No_LGV_Id);
  // The stored counts show through unpaired: 2 for the body and 0 for the spec, where both gave 1
  // before.
  EXPECT_EQ(LG::Pending_Predecessors_For_Elaboration(G, body).Strong, 2);
  EXPECT_EQ(LG::Pending_Predecessors_For_Elaboration(G, spec).Strong, 0);
  EXPECT_FALSE(LG::Is_Elaborate_Body_Edge(G, E("q%s", "p%b")));
}

TEST_F(Graph_Test, ProperBodiesAndSpecsAndVertexNumbers) {
  Package("p");
  Spec("q");
  // A body without a spec, the counterpart of q, which is a spec without a body.
  Read("U m%b m.adb 00000000\n");
  Build();
  // A unit without a partner is its own proper body and proper spec, so the q and m rows map to
  // themselves. Only p has two different answers.
  const struct {
    const char* Unit;
    const char* Body;
    const char* Spec;
  } cases[] = {
      {"p%s", "p%b", "p%s"}, {"p%b", "p%b", "p%s"}, {"q%s", "q%s", "q%s"}, {"m%b", "m%b", "m%b"}};
  for (const auto& c : cases) {
    EXPECT_EQ(LG::Proper_Body(G, V(c.Unit)), V(c.Body)) << c.Unit;
    EXPECT_EQ(LG::Proper_Spec(G, V(c.Unit)), V(c.Spec)) << c.Unit;
  }
  EXPECT_TRUE(LG::Is_Spec(G, V("q%s")));
  EXPECT_FALSE(LG::Is_Spec_With_Body(G, V("q%s")));
  EXPECT_TRUE(LG::Is_Body(G, V("m%b")));
  EXPECT_FALSE(LG::Is_Body_With_Spec(G, V("m%b")));
  EXPECT_EQ(LG::Corresponding_Item(G, V("m%b")), No_LGV_Id);

  // A unit that has its vertex consumes no number.
  LG::Library_Graph other = LG::Create(4, 4);
  // Unit 1 is added twice and must give one vertex. With unit 3 that makes 2.
  LG::Add_Vertex(other, 1);
  LG::Add_Vertex(other, 1);
  LG::Add_Vertex(other, 3);
  EXPECT_EQ(LG::Number_Of_Vertices(other), 2);
  // Vertex numbers continue across graphs in the process, so the test compares the two numbers
  // with each other and not with fixed values.
  EXPECT_EQ(Number(LG::Corresponding_Vertex(other, 3)),
            Number(LG::Corresponding_Vertex(other, 1)) + 1);
  EXPECT_EQ(LG::Unit(other, LG::Corresponding_Vertex(other, 3)), 3);
  LG::Destroy(other);
  EXPECT_EQ(other, nullptr);
}

TEST_F(Graph_Test, DeleteEdgeRestoresCountsPendingAndThePair) {
  Spec("a");
  Spec("b", With("a"));
  Build();
  // Comparing whole dumps checks the edge list, the counts by kind and the pending counts in one
  // step.
  const std::string before = LG::Dump(G);
  // Runs opposite to the existing a%s to b%s edge, so it is a new pair and is accepted.
  const LGE_Id forced = LG::Add_Edge_With_Return(G, V("b%s"), V("a%s"), Forced_Edge, false);
  ASSERT_TRUE(Present(forced));
  EXPECT_EQ(LG::Pending_Strong_Predecessors(G, V("a%s")), 1);
  LG::Delete_Edge(G, forced);
  EXPECT_EQ(LG::Dump(G), before);
  // A deleted edge reads like one that never existed.
  EXPECT_EQ(LG::Kind(G, forced), No_Edge);
  // The pair is free again, and the new edge takes a new number.
  const LGE_Id again = LG::Add_Edge_With_Return(G, V("b%s"), V("a%s"), Invocation_Edge, false);
  EXPECT_GT(Number(again), Number(forced));
  EXPECT_EQ(LG::Pending_Weak_Predecessors(G, V("a%s")), 1);
  EXPECT_EQ(LG::Pending_Strong_Predecessors(G, V("a%s")), 0);
}

TEST_F(Graph_Test, MisuseRaisesTheNamedExceptions) {
  Spec("a");
  Spec("b", With("a"));
  Build();
  const LGV_Id a = V("a%s"), b = V("b%s");
  // Far above the numbers this process hands out, since numbering is process-wide and small values
  // could belong to another test's graph.
  const LGV_Id unknown_vertex{1'000'000};
  const LGE_Id unknown_edge{1'000'000};
  const std::string before = LG::Dump(G);
  // The raised name includes the package instance, so the two list types report LIST_EMPTY under
  // different names. The lambdas capture by reference and must run while these locals and G are
  // alive.
  const struct {
    const char* What;
    std::function<void()> Call;
    const char* Raised;
  } cases[] = {
      {"edge to a vertex never added",
       [&] { LG::Add_Edge(G, a, unknown_vertex, With_Edge, false); },
       "BINDO.GRAPHS.LIBRARY_GRAPHS.DG.MISSING_VERTEX"},
      {"edges of an unknown vertex", [&] { LG::Number_Of_Edges_To_Successors(G, unknown_vertex); },
       "BINDO.GRAPHS.LIBRARY_GRAPHS.DG.MISSING_VERTEX"},
      {"component of an unknown vertex", [&] { LG::Component(G, unknown_vertex); },
       "BINDO.GRAPHS.LIBRARY_GRAPHS.DG.MISSING_VERTEX"},
      {"predecessor of an unknown edge", [&] { LG::Predecessor(G, unknown_edge); },
       "BINDO.GRAPHS.LIBRARY_GRAPHS.DG.MISSING_EDGE"},
      {"deleting an unknown edge", [&] { LG::Delete_Edge(G, unknown_edge); },
       "BINDO.GRAPHS.LIBRARY_GRAPHS.DG.MISSING_EDGE"},
      {"an unknown component", [&] { LG::Number_Of_Component_Vertices(G, Comp_Id{42}); },
       "BINDO.GRAPHS.LIBRARY_GRAPHS.DG.MISSING_COMPONENT"},
      {"first of an empty vertex list", [] { LGV_Lists().First(); },
       "BINDO.GRAPHS.LGV_LISTS.LIST_EMPTY"},
      {"first of an empty edge list", [] { LGE_Lists().First(); },
       "BINDO.GRAPHS.LGE_LISTS.LIST_EMPTY"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Raised_By(c.Call), c.Raised) << c.What;

  // While an iteration is open the graph refuses changes; it is open until exhausted.
  LG::Vertex_Iterator vertices = LG::Iterate_All_Vertices(G);
  vertices.Next();
  // Unit 99 has no vertex in this graph, so the call is a real change and not a harmless repeat.
  EXPECT_EQ(Raised_By([&] { LG::Add_Vertex(G, 99); }), "BINDO.GRAPHS.LIBRARY_GRAPHS.DG.ITERATED");
  EXPECT_EQ(Raised_By([&] { LG::Delete_Edge(G, E("a%s", "b%s")); }),
            "BINDO.GRAPHS.LIBRARY_GRAPHS.DG.ITERATED");
  // Dump opens iterators of its own while this one is still open, so reading under an open
  // iteration is allowed. The equal text also shows that the failed calls left nothing half done.
  EXPECT_EQ(LG::Dump(G), before);
  // Running the iterator to its end unlocks the graph; the Add_Edge that follows would raise
  // ITERATED without it.
  while (vertices.Has_Next())
    vertices.Next();
  LG::Add_Edge(G, b, a, With_Edge, false);
  EXPECT_EQ(LG::Number_Of_Edges(G), 2);

  // Readers of attributes never fail.
  EXPECT_EQ(LG::Kind(G, unknown_edge), No_Edge);
  // Attribute lookups fall back to defaults, whereas the calls in the table above ask for the
  // graph's structure and raise.
  EXPECT_EQ(LG::Unit(G, unknown_vertex), 0);
  EXPECT_EQ(LG::Pending_Strong_Predecessors(G, Comp_Id{42}), 0);

  // The directed graph refuses duplicates itself.
  LG::DG dg(1, 1);
  // At this level a repeated vertex is an error, while the library graph's Add_Vertex accepts a
  // repeated unit quietly.
  dg.Add_Vertex(1);
  EXPECT_EQ(Raised_By([&] { dg.Add_Vertex(1); }),
            "BINDO.GRAPHS.LIBRARY_GRAPHS.DG.DUPLICATE_VERTEX");
  // An edge from a vertex to itself is accepted; only adding it again fails.
  dg.Add_Edge(7, 1, 1);
  EXPECT_EQ(Raised_By([&] { dg.Add_Edge(7, 1, 1); }),
            "BINDO.GRAPHS.LIBRARY_GRAPHS.DG.DUPLICATE_EDGE");

  LG::Library_Graph gone = LG::Create(1, 1);
  LG::Destroy(gone);
  // Destroy has set the handle to null, and the null handle is what raises.
  EXPECT_EQ(Raised_By([&] { LG::Number_Of_Vertices(gone); }),
            "BINDO.GRAPHS.LIBRARY_GRAPHS.DG.NOT_CREATED");
  // Here the object itself still exists but has been emptied, and it answers with the same
  // exception as a null handle.
  dg.Destroy();
  EXPECT_EQ(Raised_By([&] { dg.Number_Of_Edges(); }), "BINDO.GRAPHS.LIBRARY_GRAPHS.DG.NOT_CREATED");
}

// Identifiers need not be consecutive: one below the first, one far beyond the others and a
// negative one are found like the rest, and everything still iterates in creation order.
TEST(Directed_Graph_Test, ScatteredIdentifiers) {
  LG::DG dg(4, 4);
  // Five vertices go into a graph created for four, so the initial size is no limit.
  const std::vector<Int> ids{500, 501, 3, 100000000, -7};
  for (Int v : ids)
    dg.Add_Vertex(v);
  for (Int v : ids)
    EXPECT_TRUE(dg.Contains_Vertex(v)) << v;
  // 502 and 4 lie right next to stored identifiers, which would expose a lookup that treats the
  // numbers as dense ranges.
  EXPECT_FALSE(dg.Contains_Vertex(502));
  EXPECT_FALSE(dg.Contains_Vertex(4));
  // The first three edges form the cycle 500, 3, 100000000 and back to 500. The last one, from -7
  // to 501, is on no cycle.
  dg.Add_Edge(9000000, 500, 3);
  dg.Add_Edge(2, 3, 100000000);
  dg.Add_Edge(1, 100000000, 500);
  dg.Add_Edge(3, -7, 501);
  EXPECT_EQ(dg.Source_Vertex(2), 3);
  EXPECT_EQ(dg.Destination_Vertex(9000000), 3);
  // Components must be computed before they are asked for. The cycle gives one shared component,
  // while -7 and 501 get one each because no path leads back.
  dg.Find_Components();
  EXPECT_EQ(dg.Component(500), dg.Component(100000000));
  EXPECT_EQ(dg.Component(3), dg.Component(500));
  EXPECT_NE(dg.Component(-7), dg.Component(501));
  dg.Delete_Edge(2);
  EXPECT_FALSE(dg.Contains_Edge(2));
  EXPECT_EQ(Raised_By([&] { dg.Delete_Edge(2); }), "BINDO.GRAPHS.LIBRARY_GRAPHS.DG.MISSING_EDGE");
  // Refused because 502 is not a vertex; edge 5 must then be missing from the list checked below.
  EXPECT_EQ(Raised_By([&] { dg.Add_Edge(5, 502, 3); }),
            "BINDO.GRAPHS.LIBRARY_GRAPHS.DG.MISSING_VERTEX");
  std::vector<Int> vertices, edges;
  for (auto it = dg.Iterate_All_Vertices(); it.Has_Next();)
    vertices.push_back(it.Next());
  for (auto it = dg.Iterate_All_Edges(); it.Has_Next();)
    edges.push_back(it.Next());
  EXPECT_EQ(vertices, ids);
  // Creation order without the deleted edge 2, not numeric order: 9000000 was added first.
  EXPECT_EQ(edges, (std::vector<Int>{9000000, 1, 3}));
}

// p's spec elaboration, its body's elaboration that calls f and also activates a task of f's,
// f that activates a task g in q; q declares a second construct of f's signature.
class Invocation_Test : public Closure {
protected:
  // Lines beginning "G c" give constructs and "G r" relations. After the kind letter come the
  // placements of spec and body: "s b" for f becomes spec p%s and body p%b in the dump.
  void Read_Closure() {
    Read("U p%b p.adb 00000000\nU p%s p.ads 00000000\n"
         "G c s s s [elab_spec p 1 9 none]\n"
         "G c b b b [elab_body p 1 20 none]\n"
         "G c Z s b [f p 3 4 none]\n"
         "G r c none [elab_body p 1 20 none] [f p 3 4 none]\n"
         "G r q none [elab_body p 1 20 none] [f p 3 4 none]\n"
         "G r q none [f p 3 4 none] [g q 5 6 none]\n");
    Read("U q%s q.ads 00000000\n"
         "G c Z s s [f p 3 4 none]\n"
         "G c Z s s [g q 5 6 none]\n");
    // The library graph has to come first, since the invocation vertices refer to its vertices.
    Build();
    Build_Invocation_Graph();
  }
};

TEST_F(Invocation_Test, VerticesRootsAndRelations) {
  Read_Closure();
  // Five constructs give four vertices because f is declared twice, and three relations give two
  // edges because elab_body reaches f twice. The surviving kind is CALL, the one read first.
  EXPECT_EQ(IG::Dump(Inv), "vertices 4, edges 2, roots 2\n"
                           "  CALL 1\n"
                           "  TASK_ACTIVATION 1\n"
                           "vertex p.elab_spec (body p%s, spec p%s)\n"
                           "vertex p.elab_body (body p%b, spec p%b)\n"
                           "  -> p.f CALL\n"
                           "vertex p.f (body p%b, spec p%s)\n"
                           "  -> q.g TASK_ACTIVATION\n"
                           "vertex q.g (body q%s, spec q%s)\n"
                           "roots: p.elab_spec p.elab_body\n");

  // The closure lists p%b first and p%s second. The construct and relation lines follow p%s and
  // belong to it.
  const ALI::Unit_Id p_spec = 2;
  const ALI::IC_Id first = ALI::Unit[p_spec].First_Invocation_Construct;
  const auto vertex_of = [&](ALI::IC_Id c) {
    return IG::Corresponding_Vertex(Inv, ALI::Invocation_Constructs[c].Signature);
  };
  // The constructs of a unit are consecutive rows in the order of the text: elab_spec, elab_body,
  // f.
  const IGV_Id elab_spec = vertex_of(first), elab_body = vertex_of(first + 1),
               f = vertex_of(first + 2);
  EXPECT_TRUE(IG::Is_Elaboration_Root(Inv, elab_spec));
  EXPECT_TRUE(IG::Is_Elaboration_Root(Inv, elab_body));
  EXPECT_FALSE(IG::Is_Elaboration_Root(Inv, f));

  // f's vertex keeps its first construct, p's, and with it p's units.
  EXPECT_EQ(IG::Construct(Inv, f), first + 2);
  EXPECT_EQ(IG::Body_Vertex(Inv, f), V("p%b"));
  EXPECT_EQ(Namet::Name_As_String(IG::Name(Inv, f)), "f");
  EXPECT_EQ(IG::Line(Inv, f), 3);
  EXPECT_EQ(IG::Column(Inv, f), 4);
  EXPECT_EQ(IG::Lib_Graph(Inv), G);

  // A further relation between linked vertices adds nothing.
  const IGE_Id call = IG::Iterate_Edges_To_Targets(Inv, elab_body).Next();
  EXPECT_EQ(IG::Kind(Inv, call), ALI::Call);
  EXPECT_EQ(IG::Target(Inv, call), f);
  // The second relation of p is the task activation of f by elab_body. The pair is already linked,
  // so the edge keeps the first relation.
  IG::Add_Edge(Inv, elab_body, f, ALI::Unit[p_spec].First_Invocation_Relation + 1);
  EXPECT_EQ(IG::Number_Of_Edges(Inv), 2);
  EXPECT_EQ(IG::Number_Of_Edges_To_Targets(Inv, elab_body), 1);
  EXPECT_EQ(IG::Relation(Inv, call), ALI::Unit[p_spec].First_Invocation_Relation);
  // This one is f activating g; the dropped relation would have made it 2.
  EXPECT_EQ(IG::Invocation_Graph_Edge_Count(Inv, ALI::Task_Activation), 1);
  EXPECT_EQ(IG::Invocation_Graph_Edge_Count(Inv, ALI::Call), 1);
}

TEST_F(Invocation_Test, MisuseRaisesTheNamedExceptions) {
  Read_Closure();
  // Relation 1 exists, so the first case fails on its vertices alone. The last case goes to the
  // directed graph directly: Find_Components has not run on it, so even component 1 is unknown.
  const struct {
    const char* What;
    std::function<void()> Call;
    const char* Raised;
  } cases[] = {
      {"edge to a vertex never added",
       [&] { IG::Add_Edge(Inv, IGV_Id{1'000'000}, IGV_Id{1'000'001}, 1); },
       "BINDO.GRAPHS.INVOCATION_GRAPHS.DG.MISSING_VERTEX"},
      {"target of an unknown edge", [&] { IG::Target(Inv, IGE_Id{1'000'000}); },
       "BINDO.GRAPHS.INVOCATION_GRAPHS.DG.MISSING_EDGE"},
      {"components are never computed", [&] { Inv->Graph.Number_Of_Component_Vertices(1); },
       "BINDO.GRAPHS.INVOCATION_GRAPHS.DG.MISSING_COMPONENT"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Raised_By(c.Call), c.Raised) << c.What;
  // Comes after the loop because the cases use Inv, which this sets to null.
  IG::Destroy(Inv);
  EXPECT_EQ(Raised_By([&] { IG::Number_Of_Vertices(Inv); }),
            "BINDO.GRAPHS.INVOCATION_GRAPHS.DG.NOT_CREATED");
  EXPECT_TRUE(LG::Present(G)); // the library graph is left alone
}

} // namespace
