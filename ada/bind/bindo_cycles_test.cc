// Components and cycles of library graphs over closures read from library-file texts:
// specs joined with their bodies, counts restored, pending component counts, Elaborate_All
// cycles, the Elaborate_Body cycle with its -d_t trace, the ranking of cycles and the
// rotation of their paths, and the limit of 64 cycles.
#include "ada/bind/bindo_test_support.h"

#include <string>

namespace {

using namespace Bindo_Test;
using Frontend_Test::Capture;

using Cycles_Test = Closure;

std::string Cycles_Of(const std::string& dump) {
  const std::size_t at = dump.find("\ncycle ");
  return at == std::string::npos ? "" : dump.substr(at + 1);
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

TEST_F(Cycles_Test, ComponentsJoinSpecsAndBodiesAndCountEdgesBetweenThem) {
  Package("p", With("q"), With("r"));
  Package("q");
  Spec("r");
  Build();
  const LGE_Id invocation = LG::Add_Edge_With_Return(G, V("r%s"), V("q%b"), Invocation_Edge, false);
  const auto counts = G->Counts;
  const Types::Int edges = LG::Number_Of_Edges(G);

  Debug::Debug_Flag_Underscore_SS = true;
  EXPECT_EQ(Capture([&] { LG::Find_Components(G); }).Out,
            "discovering components...\ncomponents discovered.\n");
  Debug::Debug_Flag_Underscore_SS = false;
  const std::string dump = LG::Dump(G);
  EXPECT_EQ(dump, "vertices 5, edges 5, components 3\n"
                  "  SPEC_BEFORE_BODY_EDGE 2\n"
                  "  WITH_EDGE 2\n"
                  "  INVOCATION_EDGE 1\n"
                  "vertex p%b (item p%s, strong 2, weak 0, component 1)\n"
                  "vertex p%s (item p%b, strong 1, weak 0, component 1)\n"
                  "  p%s -> p%b SPEC_BEFORE_BODY_EDGE\n"
                  "vertex q%b (item q%s, strong 1, weak 1, component 2)\n"
                  "vertex q%s (item q%b, strong 0, weak 0, component 2)\n"
                  "  q%s -> q%b SPEC_BEFORE_BODY_EDGE\n"
                  "  q%s -> p%b WITH_EDGE\n"
                  "vertex r%s (item none, strong 0, weak 0, component 3)\n"
                  "  r%s -> p%s WITH_EDGE\n"
                  "  r%s -> q%b INVOCATION_EDGE\n"
                  "component 1 (strong 2, weak 0): p%b p%s\n"
                  "component 2 (strong 0, weak 1): q%b q%s\n"
                  "component 3 (strong 0, weak 0): r%s\n");
  EXPECT_EQ(G->Counts, counts);
  EXPECT_EQ(LG::Number_Of_Edges(G), edges);
  EXPECT_FALSE(LG::Has_Elaborate_All_Cycle(G));

  // A second search replaces the components and counts again from zero.
  LG::Find_Components(G);
  EXPECT_EQ(LG::Dump(G), dump);

  // Elaborability: a component waits for its predecessors in other components.
  EXPECT_TRUE(LG::Is_Elaborable_Vertex(G, V("r%s")));
  EXPECT_FALSE(LG::Is_Elaborable_Vertex(G, V("q%s")));
  LG::Set_In_Elaboration_Order(G, V("r%s"));
  LG::Decrement_Pending_Predecessors(G, LG::Component(G, V("q%b")), invocation);
  EXPECT_TRUE(LG::Is_Elaborable_Component(G, LG::Component(G, V("q%b"))));
  EXPECT_FALSE(LG::Is_Elaborable_Vertex(G, V("r%s"))); // already elaborated
  EXPECT_TRUE(LG::Is_Elaborable_Vertex(G, V("q%s")));
  LG::Set_In_Elaboration_Order(G, V("q%s"));
  LG::Decrement_Pending_Predecessors(G, V("q%b"), E("q%s", "q%b"));
  EXPECT_FALSE(LG::Is_Elaborable_Vertex(G, V("q%b")));
  EXPECT_TRUE(LG::Is_Weakly_Elaborable_Vertex(G, V("q%b")));

  // Without cycles nothing is recorded.
  LG::Find_Cycles(G);
  EXPECT_EQ(LG::Number_Of_Cycles(G), 0);
  EXPECT_EQ(LG::Highest_Precedence_Cycle(G), No_LGC_Id);
}

TEST_F(Cycles_Test, ElaborateAllCyclesAreFoundAmongAllElaborateAllEdges) {
  Spec("a", With("b", "EA"));
  Spec("b");
  Spec("c", With("d", "EA"));
  Spec("d", With("c"));
  Build();
  LG::Find_Components(G);
  EXPECT_FALSE(LG::Is_Cyclic_Elaborate_All_Edge(G, E("b%s", "a%s")));
  EXPECT_TRUE(LG::Is_Cyclic_Elaborate_All_Edge(G, E("d%s", "c%s")));
  EXPECT_TRUE(LG::Has_Elaborate_All_Cycle(G));
  LG::Find_Cycles(G);
  ASSERT_EQ(LG::Number_Of_Cycles(G), 1);
  const LGC_Id cycle = LG::Highest_Precedence_Cycle(G);
  EXPECT_EQ(LG::Kind(G, cycle), Elaborate_All_Cycle);
  EXPECT_TRUE(LG::Contains_Elaborate_All_Edge(G, cycle));
  EXPECT_FALSE(LG::Contains_Static_Successor_Edge(G, cycle));
  EXPECT_EQ(Cycles_Of(LG::Dump(G)), "cycle ELABORATE_ALL_CYCLE (length 2, invocation edges 0)\n"
                                    "  d%s -> c%s ELABORATE_ALL_EDGE\n"
                                    "  c%s -> d%s WITH_EDGE\n");
}

// p's spec has pragma Elaborate_Body, p's body withs q, q's spec withs p.
TEST_F(Cycles_Test, TheElaborateBodyCycleAndItsTrace) {
  Package("p", With("q"), "", "EB");
  Package("q", "", With("p"));
  Build();
  LG::Find_Components(G);
  EXPECT_EQ(LG::Number_Of_Components(G), 1);
  Debug::Debug_Flag_Underscore_T = true;
  const std::string trace = Capture([&] { LG::Find_Cycles(G); }).Out;
  ASSERT_EQ(LG::Number_Of_Cycles(G), 1);
  const LGC_Id cycle = LG::Highest_Precedence_Cycle(G);
  EXPECT_EQ(LG::Kind(G, cycle), Elaborate_Body_Cycle);
  EXPECT_EQ(Cycles_Of(LG::Dump(G)), "cycle ELABORATE_BODY_CYCLE (length 2, invocation edges 0)\n"
                                    "  q%s -> p%b WITH_EDGE\n"
                                    "  p%s -> q%s WITH_EDGE\n");

  // The numbers are process-wide: {unit} stands for a vertex's, {pred->succ} for an edge's.
  std::string expected = R"(
component (Comp_1)
  library graph vertex (LGV_Id_{p%b})
    Unit (U_Id_1) name = p%b
  library graph vertex (LGV_Id_{p%s})
    Unit (U_Id_2) name = p%s
    library graph edge (LGE_Id_{p%s->q%s})
      kind = WITH_EDGE
      Predecessor (LGV_Id_{p%s}) name = p%s
      Successor   (LGV_Id_{q%s}) name = q%s
      library graph vertex (LGV_Id_{q%s})
        Unit (U_Id_4) name = q%s
        library graph edge (LGE_Id_{q%s->p%b})
          kind = WITH_EDGE
          Predecessor (LGV_Id_{q%s}) name = q%s
          Successor   (LGV_Id_{p%b}) name = p%b
          library graph vertex (LGV_Id_{p%b})
            Unit (U_Id_1) name = p%b
          cycle (LGC_Id_{cycle})
            kind = ELABORATE_BODY_CYCLE
            invocation edges = 0
            length: 2
              library graph edge (LGE_Id_{q%s->p%b})
              library graph edge (LGE_Id_{p%s->q%s})
  library graph vertex (LGV_Id_{q%b})
    Unit (U_Id_3) name = q%b
  library graph vertex (LGV_Id_{q%s})
    Unit (U_Id_4) name = q%s
    library graph edge (LGE_Id_{q%s->p%b})
      kind = WITH_EDGE
      Predecessor (LGV_Id_{q%s}) name = q%s
      Successor   (LGV_Id_{p%b}) name = p%b
)";
  for (std::size_t open; (open = expected.find('{')) != std::string::npos;) {
    const std::size_t close = expected.find('}', open);
    const std::string token = expected.substr(open + 1, close - open - 1);
    const std::size_t arrow = token.find("->");
    const Types::Int number = token == "cycle" ? Number(cycle)
                              : arrow == std::string::npos
                                  ? Number(V(token))
                                  : Number(E(token.substr(0, arrow), token.substr(arrow + 2)));
    expected.replace(open, close - open + 1, std::to_string(number));
  }
  EXPECT_EQ(trace, expected);
}

// Six cycles, one per component, read so that every ranking rule has to move a cycle recorded
// later before one recorded earlier: a 3-cycle of withs (a), two 2-cycles of withs (d, then
// b), a 2-cycle of invocation edges (f), one of an invocation and a with edge (e), and a
// 3-cycle whose Elaborate edge is neither the first nor the last followed (c).
TEST_F(Cycles_Test, CyclesRankByKindLengthInvocationEdgesAndNames) {
  Spec("a1", With("a3"));
  Spec("a2", With("a1"));
  Spec("a3", With("a2"));
  Spec("d1", With("d2"));
  Spec("d2", With("d1"));
  Spec("f1");
  Spec("f2");
  Spec("e1", With("e2"));
  Spec("e2");
  Spec("b1", With("b2"));
  Spec("b2", With("b1"));
  Spec("c1", With("c3"));
  Spec("c2", With("c1"));
  Spec("c3", With("c2", "E"));
  Build();
  LG::Add_Edge(G, V("f1%s"), V("f2%s"), Invocation_Edge, false);
  LG::Add_Edge(G, V("f2%s"), V("f1%s"), Invocation_Edge, false);
  LG::Add_Edge(G, V("e1%s"), V("e2%s"), Invocation_Edge, true);
  LG::Find_Components(G);
  LG::Find_Cycles(G);
  EXPECT_EQ(Cycles_Of(LG::Dump(G)), "cycle ELABORATE_CYCLE (length 3, invocation edges 0)\n"
                                    "  c2%s -> c3%s ELABORATE_EDGE\n"
                                    "  c1%s -> c2%s WITH_EDGE\n"
                                    "  c3%s -> c1%s WITH_EDGE\n"
                                    "cycle INVOCATION_CYCLE (length 2, invocation edges 1)\n"
                                    "  e1%s -> e2%s INVOCATION_EDGE task\n"
                                    "  e2%s -> e1%s WITH_EDGE\n"
                                    "cycle INVOCATION_CYCLE (length 2, invocation edges 2)\n"
                                    "  f2%s -> f1%s INVOCATION_EDGE\n"
                                    "  f1%s -> f2%s INVOCATION_EDGE\n"
                                    "cycle NO_CYCLE_KIND (length 2, invocation edges 0)\n"
                                    "  b2%s -> b1%s WITH_EDGE\n"
                                    "  b1%s -> b2%s WITH_EDGE\n"
                                    "cycle NO_CYCLE_KIND (length 2, invocation edges 0)\n"
                                    "  d2%s -> d1%s WITH_EDGE\n"
                                    "  d1%s -> d2%s WITH_EDGE\n"
                                    "cycle NO_CYCLE_KIND (length 3, invocation edges 0)\n"
                                    "  a3%s -> a1%s WITH_EDGE\n"
                                    "  a2%s -> a3%s WITH_EDGE\n"
                                    "  a1%s -> a2%s WITH_EDGE\n");

  LG::Cycle_Iterator cycles = LG::Iterate_All_Cycles(G);
  const LGC_Id elaborate = cycles.Next(), one_invocation = cycles.Next();
  const LGC_Id two_invocations = cycles.Next(), b = cycles.Next(), d = cycles.Next();
  cycles.Next();
  EXPECT_FALSE(cycles.Has_Next());
  EXPECT_EQ(LG::Highest_Precedence_Cycle(G), elaborate);
  EXPECT_EQ(LG::Cycle_Precedence(G, b, d), Higher_Precedence);
  EXPECT_EQ(LG::Cycle_Precedence(G, d, b), Lower_Precedence);
  EXPECT_EQ(LG::Cycle_Precedence(G, two_invocations, one_invocation), Lower_Precedence);
  EXPECT_TRUE(LG::Contains_Task_Activation(G, one_invocation));
  EXPECT_FALSE(LG::Contains_Task_Activation(G, two_invocations));
  EXPECT_TRUE(LG::Contains_Static_Successor_Edge(G, one_invocation));
  EXPECT_EQ(LG::Invocation_Edge_Count(G, two_invocations), 2);
  EXPECT_EQ(LG::Length(G, elaborate), 3);
}

TEST_F(Cycles_Test, AtMost64CyclesAreRecordedAndTheSearchThenStops) {
  // Six specs that each with all the others have hundreds of elementary cycles; a seventh
  // and eighth form a component of their own, searched after the limit is reached.
  const char* names[] = {"k1", "k2", "k3", "k4", "k5", "k6"};
  for (const char* unit : names) {
    std::string withs;
    for (const char* other : names)
      if (std::string(other) != unit)
        withs += With(other);
    Spec(unit, withs);
  }
  Spec("z1", With("z2"));
  Spec("z2", With("z1"));
  Build();
  LG::Find_Components(G);
  ASSERT_EQ(LG::Number_Of_Components(G), 2);
  Debug::Debug_Flag_Underscore_T = true;
  const std::string trace = Capture([&] { LG::Find_Cycles(G); }).Out;
  EXPECT_EQ(LG::Number_Of_Cycles(G), 64);
  EXPECT_EQ(Count(trace, "cycle (LGC_Id_"), 64u);
  EXPECT_EQ(Cycles_Of(LG::Dump(G)).find("z1%s"), std::string::npos);
  // After the 64th cycle no vertex is visited, in this component or the next.
  const std::string after = trace.substr(trace.rfind("cycle (LGC_Id_"));
  EXPECT_EQ(after.find("library graph vertex"), std::string::npos);
  EXPECT_NE(after.find("component (Comp_2)"), std::string::npos);
}

} // namespace

namespace {

using namespace Bindo_Test;

// A ring of 100,000 specs, each withing the one before, is one component: found without
// recursion over the graph. The cycle search walks a ring from each of its vertices in turn,
// so a shorter ring shows it finds the one cycle through every unit.
TEST_F(Closure, ALongRingIsOneComponentAndOneCycle) {
  const auto ring = [this](int units) {
    for (int i = 0; i < units; ++i)
      Spec("r" + std::to_string(i), With("r" + std::to_string((i + units - 1) % units)));
    Build();
    LG::Find_Components(G);
  };
  ring(100'000);
  EXPECT_EQ(LG::Number_Of_Components(G), 1);
  EXPECT_EQ(LG::Number_Of_Component_Vertices(G, Comp_Id{1}), 100'000);

  TearDown();
  SetUp();
  ring(1'000);
  LG::Find_Cycles(G);
  ASSERT_EQ(LG::Number_Of_Cycles(G), 1);
  EXPECT_EQ(LG::Length(G, LG::Highest_Precedence_Cycle(G)), 1'000);
}

} // namespace
