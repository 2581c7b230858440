// The self-checks of -d_V over closures read from library-file texts: silent and unraised on
// sound graphs and orders, and on forged ones each defect reported in its routine's words,
// then the group's exception.
#include "ada/bind/bindo_validators.h"

#include "ada/bind/bindo_test_support.h"
#include "ada/frontend/output.h"

#include <functional>
#include <string>

namespace {

using namespace Bindo_Test;
using Frontend_Test::Capture;
namespace V = Bindo::Validators;

// The fixture turns -d_V on for each test and afterwards puts back the process-wide state that the
// validators read and write, so that tests can run in any order.
class Validators_Test : public Closure {
protected:
  void SetUp() override {
    Closure::SetUp();
    Debug::Debug_Flag_Underscore_VV = true;
  }
  void TearDown() override {
    Debug::Debug_Flag_Underscore_VV = false;
    // The four records are globals that the validators set but never clear, so a defect forged in
    // one test would still stand in the next.
    V::Library_Graph_Validators::Has_Invalid_Data = false;
    V::Invocation_Graph_Validators::Has_Invalid_Data = false;
    V::Elaboration_Order_Validators::Has_Invalid_Data = false;
    V::Cycle_Validators::Has_Invalid_Data = false;
    Closure::TearDown();
  }
  // Graph numbers are process-wide: N stands for any of them.
  static std::string Anonymous(const std::string& text) {
    // Only numbers right after "_Id_" are replaced, so "(LGV_Id_12)" becomes "(LGV_Id_N)" and the
    // expected texts hold whichever tests ran before.
    return Replace_Numbers_After(
        text, {"_Id_"}, [](std::string_view prefix, long) { return std::string(prefix) + "N"; });
  }
  // What F writes and raises, with the phases announced.
  static Frontend_Test::Written Checked(const std::function<void()>& f) {
    // The phase announcements have their own flag, apart from the one that enables the checks.
    // Capture hands a raised exception back as text in Raised, so control returns here and the
    // flag is cleared even when F raises.
    Debug::Debug_Flag_Underscore_SS = true;
    Frontend_Test::Written w = Capture(f);
    Debug::Debug_Flag_Underscore_SS = false;
    return w;
  }
  ALI::Unit_Id U(std::string_view name) const { return Units::Corresponding_Unit(N(name)); }
};

TEST_F(Validators_Test, SoundGraphsAndOrdersPassWithTheirAnnouncements) {
  // r is a spec without body: it needs no Corresponding_Item.
  Package("p", With("q") + With("r"));
  Package("q");
  Spec("r");
  // The constructs elab_spec and f and the relation between them give the invocation graph
  // something to check; p, q and r contribute none here.
  Read("U s%s s.ads 00000000\nG c s s s [elab_spec s 1 9 none]\n"
       "G c Z s s [f s 3 4 none]\nG r c none [elab_spec s 1 9 none] [f s 3 4 none]\n");
  Build();
  Build_Invocation_Graph();
  LG::Find_Components(G);
  LG::Find_Cycles(G);
  // Package gives a spec and a body, Spec a spec alone, which makes six units for p, q, r and s.
  // All six must be listed, since one left out would be reported as missing.
  const Elaboration_Order order{U("q%s"), U("q%b"), U("r%s"), U("s%s"), U("p%s"), U("p%b")};
  const Frontend_Test::Written w = Checked([&] {
    V::Validate_Library_Graph(G);
    V::Validate_Invocation_Graph(Inv);
    V::Validate_Elaboration_Order(order);
    V::Validate_Cycles(G);
  });
  EXPECT_EQ(w.Raised, "");
  EXPECT_EQ(w.Out, "validating library graph...\n"
                   "library graph validated.\n"
                   "validating invocation graph...\n"
                   "invocation graph validated.\n"
                   "validating elaboration order...\n"
                   "elaboration order validated.\n"
                   "validating cycles...\n"
                   "cycles validated.\n");

  // Without -d_V nothing is announced, even for a wrong order.
  Debug::Debug_Flag_Underscore_VV = false;
  // An empty order leaves every unit unplaced, which would be reported if the check ran. Checked
  // still turns the announcements on, so the empty output shows that the validator returned before
  // its first line.
  const Frontend_Test::Written off = Checked([&] { V::Validate_Elaboration_Order({}); });
  EXPECT_EQ(off.Out, "");
  EXPECT_EQ(off.Raised, "");
}

TEST_F(Validators_Test, AUnitPlacedTwiceIsSpuriousOnceAndNotMissing) {
  Package("p");
  Spec("q");
  Build();
  // The first p%s and p%b are accepted, the second p%s is spurious, and q%s is left over as
  // missing. The repeated p%s still counts as placed, so it does not show up among the missing
  // units.
  const Elaboration_Order order{U("p%s"), U("p%b"), U("p%s")};
  const Frontend_Test::Written w = Checked([&] { V::Validate_Elaboration_Order(order); });
  // Raised holds the full exception name, then a colon and a blank; nothing follows because the
  // exception carries no message.
  EXPECT_EQ(w.Raised, "BINDO.VALIDATORS.ELABORATION_ORDER_VALIDATORS.INVALID_ELABORATION_ORDER: ");
  // The closing "validated" line is expected even though defects were found: it is written before
  // the exception is raised. The unit numbers are computed here instead of being blanked by
  // Anonymous, so the right units must be named.
  EXPECT_EQ(w.Out, "validating elaboration order...\n"
                   "ERROR: Report_Spurious_Elaboration\n"
                   "unit (U_Id_" +
                       std::to_string(U("p%s")) +
                       ") name = p%s must not be elaborated\n"
                       "ERROR: Report_Missing_Elaboration\n"
                       "unit (U_Id_" +
                       std::to_string(U("q%s")) +
                       ") name = q%s must be elaborated\n"
                       "elaboration order validated.\n");
}

TEST_F(Validators_Test, ForgedGraphsReportEveryDefectThenRaise) {
  // p's body and spec get vertices but no Corresponding_Item; a Body_Before_Spec edge.
  Package("p");
  Spec("q");
  // The units are collected and the graph is filled by hand instead of through Build, because the
  // test needs a graph that lacks the links between spec and body.
  Units::Initialize_Units();
  Units::Collect_Elaborable_Units();
  G = LG::Create(4, 4);
  // Three vertices yield only two reports: p%b and p%s each have a counterpart and lack the link
  // to it, while q%s has no body and so may go without.
  for (const char* name : {"p%b", "p%s", "q%s"})
    LG::Add_Vertex(G, U(name));
  // V("p%b") calls the fixture's vertex lookup, while V:: below names the namespace alias. The two
  // can share a name because lookup before "::" ignores functions.
  LG::Add_Edge(G, V("p%b"), V("p%s"), Body_Before_Spec_Edge, false);
  const Frontend_Test::Written lg = Checked([&] { V::Validate_Library_Graph(G); });
  EXPECT_EQ(lg.Raised, "BINDO.VALIDATORS.LIBRARY_GRAPH_VALIDATORS.INVALID_LIBRARY_GRAPH: ");
  EXPECT_EQ(Anonymous(lg.Out), "validating library graph...\n"
                               "ERROR: Validate_Library_Graph_Vertex\n"
                               "  library graph vertex (LGV_Id_N) lacks Corresponding_Item\n"
                               "\n"
                               "ERROR: Validate_Library_Graph_Vertex\n"
                               "  library graph vertex (LGV_Id_N) lacks Corresponding_Item\n"
                               "\n"
                               "ERROR: Validate_Library_Graph_Edge\n"
                               "  library graph edge (LGE_Id_N) is a Body_Before_Spec edge\n"
                               "\n"
                               "library graph validated.\n");

  // A cycle whose path repeats an edge and one of no kind without edges.
  auto& record = LG::Record_Of(G);
  const LGE_Id edge = E("p%b", "p%s");
  // Cycle_Paths owns the lists and the attributes below only point to them. The reference stays
  // valid when the second emplace_back grows the container, since each list lives in its own heap
  // allocation.
  auto& path = *record.Cycle_Paths.emplace_back(std::make_unique<LGE_Lists>());
  path.Append(edge);
  path.Append(edge);
  auto& empty = *record.Cycle_Paths.emplace_back(std::make_unique<LGE_Lists>());
  // Cycle 1 has a real kind and two entries, so only its repeated edge is reported. Cycle 2 has
  // neither a kind nor an edge and gets two reports, which shows that checking goes on after a
  // cycle's first defect.
  record.Cycle_Attributes.Put(LGC_Id{1}, {0, Elaborate_Cycle, &path});
  record.Cycle_Attributes.Put(LGC_Id{2}, {0, No_Cycle_Kind, &empty});
  record.Cycles.Append(LGC_Id{1});
  record.Cycles.Append(LGC_Id{2});
  const Frontend_Test::Written cy = Checked([&] { V::Validate_Cycles(G); });
  EXPECT_EQ(cy.Raised, "BINDO.VALIDATORS.CYCLE_VALIDATORS.INVALID_CYCLE: ");
  EXPECT_EQ(Anonymous(cy.Out), "validating cycles...\n"
                               "ERROR: Validate_Cycle_Path\n"
                               "  library graph edge (LGE_Id_N) is repeated in cycle (LGC_Id_N)\n"
                               "ERROR: Validate_Cycle\n"
                               "  cycle (LGC_Id_N) is a No_Cycle\n"
                               "\n"
                               "ERROR: Validate_Cycle\n"
                               "  cycle (LGC_Id_N) does not contain enough edges\n"
                               "\n"
                               "cycles validated.\n");
}

TEST_F(Validators_Test, AnInvocationVertexWithoutUnitsIsReported) {
  Spec("q");
  Read("U s%s s.ads 00000000\nG c Z s s [f s 3 4 none]\n");
  Build();
  // The invocation graph is created empty over the finished library graph, so that a vertex can be
  // added without the body and spec vertices it should refer to.
  Inv = IG::Create(2, 2, G);
  // A construct placed in no unit's vertex.
  IG::Add_Vertex(Inv, ALI::Unit[U("s%s")].First_Invocation_Construct, No_LGV_Id, No_LGV_Id);
  const Frontend_Test::Written w = Checked([&] { V::Validate_Invocation_Graph(Inv); });
  EXPECT_EQ(w.Raised, "BINDO.VALIDATORS.INVOCATION_GRAPH_VALIDATORS.INVALID_INVOCATION_GRAPH: ");
  EXPECT_EQ(Anonymous(w.Out), "validating invocation graph...\n"
                              "ERROR: Validate_Invocation_Graph_Vertex\n"
                              "  invocation graph vertex (IGV_Id_N) lacks Body_Vertex\n"
                              "\n"
                              "ERROR: Validate_Invocation_Graph_Vertex\n"
                              "  invocation graph vertex (IGV_Id_N) lacks Spec_Vertex\n"
                              "\n"
                              "invocation graph validated.\n");
}

} // namespace
