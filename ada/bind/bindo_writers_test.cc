// The graph-based engine's listings and debug writers over closures read from library-file
// texts: Write_Num, the -e listing with every reason and the units it leaves out, -l and -R
// with -Z, and golden dumps of -d_A, -d_I, -d_L and -d_P.
#include "ada/bind/bindo_writers.h"

#include "ada/bind/bindo_test_support.h"
#include "ada/frontend/binderr.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/output.h"

#include <map>
#include <string>

namespace {

using namespace Bindo_Test;
using Frontend_Test::Capture;
namespace W = Bindo::Writers;

// Graph identifiers are numbered process-wide: renumber each family from 1 in the order
// of the numbers, so that the text is the same whichever tests ran before.
std::string Renumbered(const std::string& text) {
  // U_Id_, IC_Id_, IS_Id_ and IR_Id_ are not among these families, so numbers after them reach the
  // comparison as printed. Comp_Id_ (a vertex's component) and Comp_ (the component listing) are
  // counted apart, each from 1.
  static constexpr std::initializer_list<std::string_view> families = {
      "LGV_Id_", "LGE_Id_", "IGV_Id_", "IGE_Id_", "Comp_Id_", "Comp_", "LGC_Id_"};
  // The transparent comparator lets the second pass look a family up by string_view without
  // building a string.
  std::map<std::string, std::map<long, long>, std::less<>> seen;
  // The first pass only collects numbers: the text it returns is dropped, and 0 is a placeholder
  // until the loop below assigns the real value.
  Replace_Numbers_After(text, families, [&](std::string_view family, long number) {
    seen[std::string(family)][number] = 0;
    return std::string();
  });
  // The inner map is sorted and holds each number once, so 7, 12 and 9 become 1, 3 and 2 wherever
  // they occur. Numbering by first appearance instead would hide a change in the order in which
  // identifiers are created.
  for (auto& [family, numbers] : seen) {
    long next = 0;
    for (auto& [number, renumbered] : numbers)
      renumbered = ++next;
  }
  // The second pass walks the same text with the same families, so the unchecked find meets an
  // entry that the first pass made.
  return Replace_Numbers_After(text, families, [&](std::string_view family, long number) {
    return std::string(family) + std::to_string(seen.find(family)->second[number]);
  });
}

// Base of the tests here. The switches are process-wide variables, so they are cleared on both
// sides of a test: before, in case an earlier test left one on, and after, so that later tests
// start with the listings off.
class Writers_Test : public Closure {
protected:
  // The closure is set up first and taken down last, so the switches are reset while the base
  // fixture is in place.
  void SetUp() override {
    Closure::SetUp();
    Reset_Switches();
  }
  void TearDown() override {
    Reset_Switches();
    Closure::TearDown();
  }
  // Covers the switches the writers under test depend on. A test that sets another one must add it
  // here, or the setting leaks into the next test. Dump_Test also calls it in mid-test to turn the
  // four dumps off again.
  static void Reset_Switches() {
    Opt::Show_Elab_Order = Opt::Show_Elab_Dependencies = Opt::List_Closure = false;
    Opt::List_Closure_All = Opt::Zero_Formatting = Opt::Verbose = false;
    Debug::Debug_Flag_Underscore_AA = Debug::Debug_Flag_Underscore_II = false;
    Debug::Debug_Flag_Underscore_LL = Debug::Debug_Flag_Underscore_PP = false;
  }
  // The units in the order of the Unit table's rows, for the listings of an order.
  static Elaboration_Order Rows(std::initializer_list<ALI::Unit_Id> rows) { return rows; }
};

// The cases sit on the edges of the width rule: 123456 fills its 6 columns exactly, 1234567
// overflows them and is printed whole, and 7 in width 0 gets no blanks. For -42 only the two
// digits count, so four blanks and the minus sign make 7 columns.
TEST_F(Writers_Test, WriteNumAlignsRightAndNeverCuts) {
  const struct {
    Types::Int Value, Width;
    const char* Text;
  } cases[] = {{5, 6, "     5"},    {0, 6, "     0"},      {1234567, 6, "1234567"},
               {-42, 6, "    -42"}, {123456, 6, "123456"}, {7, 0, "7"}};
  for (const auto& c : cases)
    EXPECT_EQ(Capture([&] {
                W::Write_Num(c.Value, c.Width);
                // The bar marks where the number ends, so a blank written after it would make the
                // comparison fail.
                Output::Write_Character('|');
                Output::Write_End_Of_Line();
              }).Out,
              std::string(c.Text) + "|\n")
        << c.Value << " in " << c.Width;
  // A negative count adds nothing and takes nothing back: -3 followed by 2 must leave exactly two
  // blanks before the x.
  EXPECT_EQ(Capture([] {
              W::Write_Spaces(-3);
              W::Write_Spaces(2);
              Output::Write_Text_Line("x");
            }).Out,
            "  x\n");
}

// p's body withs q (q has pragma Elaborate_Body), r with Elaborate, s with Elaborate_All and
// the run-time unit ada.text_io; each edge kind has its reason.
TEST_F(Writers_Test, DependenciesGiveOneReasonPerEdgeAndLeaveOutTheRunTime) {
  // In the expected text a with clause gives an edge from the withed spec to p's body, while
  // Elaborate_Body on q adds no reason of its own: the q pair shows only the usual spec before
  // body.
  Package("p", With("q") + With("r", "E") + With("s", "EA") + With("ada.text_io"));
  Package("q", "", "", "EB");
  Spec("r");
  Spec("s");
  // The run-time unit is read like the others, so its absence from the listing comes from the
  // writer's filter and not from a missing vertex.
  Read("U ada.text_io%s a-textio.ads 00000000\n");
  // G must exist before edges can be added by hand, so the extra kinds come after the build.
  Build();
  // The kinds that only the forced-order file and the invocation graph give, and an edge
  // into the run time.
  LG::Add_Edge(G, V("r%s"), V("s%s"), Forced_Edge, false);
  // The edge is made last but is listed under its predecessor s, after the with edge from s to p's
  // body.
  LG::Add_Edge(G, V("s%s"), V("q%b"), Invocation_Edge, false);
  // Here the run-time unit is the successor, while p's with clause has it as the predecessor.
  // Neither edge is in the expected text, so one internal end is enough to drop an edge.
  LG::Add_Edge(G, V("p%s"), V("ada.text_io%s"), Forced_Edge, false);
  // The lines are grouped by predecessor in the order p, q, r, s, and within one predecessor they
  // follow the order in which the edges were made. Thus r to p's body, from the with clause,
  // precedes r to s, which was added after the build.
  const std::string expected =
      "\n"
      "ELABORATION ORDER DEPENDENCIES\n"
      "\n"
      "   unit \"p (spec)\" must be elaborated before unit \"p (body)\"\n"
      "     reason: spec must be elaborated before body\n"
      "   unit \"q (spec)\" must be elaborated before unit \"q (body)\"\n"
      "     reason: spec must be elaborated before body\n"
      "   unit \"q (spec)\" must be elaborated before unit \"p (body)\"\n"
      "     reason: unit \"p (body)\" has with clause for unit \"q (spec)\"\n"
      "   unit \"r (spec)\" must be elaborated before unit \"p (body)\"\n"
      "     reason: unit \"p (body)\" has with clause and pragma Elaborate for unit \"r (spec)\"\n"
      "   unit \"r (spec)\" must be elaborated before unit \"s (spec)\"\n"
      "     reason: unit \"s (spec)\" has a dependency on unit \"r (spec)\" forced by -f switch\n"
      "   unit \"s (spec)\" must be elaborated before unit \"p (body)\"\n"
      "     reason: unit \"p (body)\" has with clause and pragma Elaborate_All for unit "
      "\"s (spec)\"\n"
      "   unit \"s (spec)\" must be elaborated before unit \"q (body)\"\n"
      "     reason: unit \"q (body)\" invokes a construct of unit \"s (spec)\" at elaboration "
      "time\n"
      "\n";
  Opt::Show_Elab_Dependencies = true;
  Opt::Verbose = true; // the messages on standard output alone
  const std::string out = Capture([&] { W::Write_Dependencies(G); }).Out;
  EXPECT_EQ(out, expected);
  // The prefix flag is shared with every other message, so the listing must leave it off. Left on,
  // it would strip the prefix from later messages.
  EXPECT_FALSE(Binderr::Info_Prefix_Suppressed);

  // -Z removes the title and the empty lines from this listing but keeps the three-blank
  // indentation, unlike in the -l listing tested below.
  Opt::Zero_Formatting = true;
  const std::string bare = Capture([&] { W::Write_Dependencies(G); }).Out;
  EXPECT_EQ(bare.find("ELABORATION"), std::string::npos);
  EXPECT_EQ(bare.find("\n\n"), std::string::npos);
  EXPECT_EQ(bare.substr(0, 3), "   ");

  // Zero_Formatting and Verbose are still on here, so the empty output depends on the -e switch
  // alone.
  Opt::Show_Elab_Dependencies = false;
  EXPECT_EQ(Capture([&] { W::Write_Dependencies(G); }).Out, "");
}

// One hand-written order goes through both listings. The rows have to be read in exactly this
// sequence, because the order below names units by their row number.
TEST_F(Writers_Test, OrderAndClosureListings) {
  // Rows: 1 p%b, 2 p%s (one file each), 3 q%s with its subunit q.r, 4 ada.text_io%s, 5 k%b
  // and 6 k%s in one file.
  Package("p");
  // Two subunits hang on q: q.r in an ordinary file and one in a-tags.adb, a run-time file. The
  // second is in no expected text, not even under -Ra, whereas the run-time unit a-textio.ads does
  // appear there.
  Read("U q%s q.ads 00000000\nD q.ads 20200101000000 00000000\n"
       "D q-r.adb 20200101000000 00000000 q.r\nD a-tags.adb 20200101000000 00000000 ada.tags.x\n");
  Read("U ada.text_io%s a-textio.ads 00000000\n");
  // Both units of k share k.ada, so the order lists k twice but the closure names the file once.
  Read("U k%b k.ada 00000000\nU k%s k.ada 00000000\n");
  // The listings need the unit tables and an order, not a graph, so Build is not called here.
  Units::Initialize_Units();
  Units::Collect_Elaborable_Units();
  // By row this is ada.text_io spec, k spec, k body, p spec, p body, q spec. The closure runs
  // through it backwards: q.ads, p.adb, p.ads, k.ada, then a-textio.ads under -Ra, and the subunit
  // file q-r.adb last.
  const Elaboration_Order order = Rows({4, 6, 5, 2, 1, 3});
  const struct {
    bool Order, Closure, All, Zero;
    const char* Text;
  } cases[] = {
      {true, false, false, false,
       "\nELABORATION ORDER\n   ada.text_io (spec)\n   k (spec)\n   k (body)\n   p (spec)\n"
       "   p (body)\n   q (spec)\n\n"},
      {true, false, false, true,
       "ada.text_io (spec)\nk (spec)\nk (body)\np (spec)\np (body)\nq (spec)\n"},
      {false, true, false, false,
       "\nREFERENCED SOURCES\n   q.ads\n   p.adb\n   p.ads\n   k.ada\n   q-r.adb\n\n"},
      {false, true, true, true, "q.ads\np.adb\np.ads\nk.ada\na-textio.ads\nq-r.adb\n"},
      {false, false, false, false, ""},
  };
  // Each case assigns all four switches, so nothing carries over from the case before.
  for (const auto& c : cases) {
    Opt::Show_Elab_Order = c.Order;
    Opt::List_Closure = c.Closure;
    Opt::List_Closure_All = c.All;
    Opt::Zero_Formatting = c.Zero;
    // Both writers run in every case. A case with one switch on therefore also checks that the
    // other writer stays silent, and the last case checks both.
    EXPECT_EQ(Capture([&] {
                W::Write_Elaboration_Order(order);
                W::Write_Unit_Closure(order);
              }).Out,
              c.Text)
        << c.Order << c.Closure << c.All << c.Zero;
  }
}

// p's spec with its elaboration procedure, p's body that calls f, f that activates a task g
// in q; q's spec withs p under Elaborate_All and p's body withs q, which closes a cycle.
class Dump_Test : public Writers_Test {
protected:
  // The steps depend on each other: the units are read before the library graph is built, the
  // invocation graph refers to library vertices, and components and cycles are looked for once the
  // edges exist.
  void Read_Closure() {
    // The G lines follow p's spec, so all constructs and relations belong to row 2, and row 1
    // shows empty ranges such as first 1, last 0. In a construct line the spec placement comes
    // before the body placement: "Z s b" for f gives Spec_Placement IN_SPEC and Body_Placement
    // IN_BODY, hence its spec vertex p%s and body vertex p%b.
    Read("U p%b p.adb 00000000\nW q%s q.ads q.ali\nU p%s p.ads 00000000\n"
         "G c s s s [elab_spec p 1 9 none]\n"
         "G c b b b [elab_body p 1 20 none]\n"
         "G c Z s b [f p 3 4 none]\n"
         "G r c none [elab_body p 1 20 none] [f p 3 4 none]\n"
         "G r q none [f p 3 4 none] [g q 5 6 none]\n");
    // EA makes p's spec a predecessor of q's spec, and q's spec already precedes p's body. No edge
    // leads from p's body back to its spec, yet the golden text has all three vertices in one
    // component and a cycle of these two edges.
    Read("U q%s q.ads 00000000\nW p%s p.ads p.ali EA\n"
         "G c Z s s [g q 5 6 none]\n");
    Build();
    Build_Invocation_Graph();
    LG::Find_Components(G);
    LG::Find_Cycles(G);
  }
};

// -d_A, -d_I, -d_L and -d_P of that closure, one after the other.
const char Dump_Golden[] = R"(ALI Tables

Units             :      3
Units to elaborate:      3

unit (U_Id_1) name = p%b
  First_Invocation_Construct (IC_Id_1)
  Last_Invocation_Construct  (IC_Id_0)
  First_Invocation_Relation  (IR_Id_1)
  Last_Invocation_Relation   (IR_Id_0)
  Invocation_Graph_Encoding = NO_ENCODING

unit (U_Id_2) name = p%s
  First_Invocation_Construct (IC_Id_1)
  Last_Invocation_Construct  (IC_Id_3)
  First_Invocation_Relation  (IR_Id_1)
  Last_Invocation_Relation   (IR_Id_2)
  Invocation_Graph_Encoding = NO_ENCODING

  invocation construct (IC_Id_1)
    Body_Placement = IN_SPEC
    Kind = ELABORATE_SPEC_PROCEDURE
    Spec_Placement = IN_SPEC
    Signature (IS_Id_1)
      Column = 9
      Line = 1
      Locations = none
      Name = elab_spec
      Scope = p

  invocation construct (IC_Id_2)
    Body_Placement = IN_BODY
    Kind = ELABORATE_BODY_PROCEDURE
    Spec_Placement = IN_BODY
    Signature (IS_Id_2)
      Column = 20
      Line = 1
      Locations = none
      Name = elab_body
      Scope = p

  invocation construct (IC_Id_3)
    Body_Placement = IN_BODY
    Kind = REGULAR_CONSTRUCT
    Spec_Placement = IN_SPEC
    Signature (IS_Id_3)
      Column = 4
      Line = 3
      Locations = none
      Name = f
      Scope = p

  invocation relation (IR_Id_1)
    Extra = none
    Invoker
      Signature (IS_Id_2)
        Column = 20
        Line = 1
        Locations = none
        Name = elab_body
        Scope = p
    Kind = CALL
    Target
      Signature (IS_Id_3)
        Column = 4
        Line = 3
        Locations = none
        Name = f
        Scope = p

  invocation relation (IR_Id_2)
    Extra = none
    Invoker
      Signature (IS_Id_3)
        Column = 4
        Line = 3
        Locations = none
        Name = f
        Scope = p
    Kind = TASK_ACTIVATION
    Target
      Signature (IS_Id_4)
        Column = 6
        Line = 5
        Locations = none
        Name = g
        Scope = q

unit (U_Id_3) name = q%s
  First_Invocation_Construct (IC_Id_4)
  Last_Invocation_Construct  (IC_Id_4)
  First_Invocation_Relation  (IR_Id_3)
  Last_Invocation_Relation   (IR_Id_0)
  Invocation_Graph_Encoding = NO_ENCODING

  invocation construct (IC_Id_4)
    Body_Placement = IN_SPEC
    Kind = REGULAR_CONSTRUCT
    Spec_Placement = IN_SPEC
    Signature (IS_Id_4)
      Column = 6
      Line = 5
      Locations = none
      Name = g
      Scope = q

ALI Tables end

Invocation Graph

Edges   :      2
Roots   :      2
Vertices:      4

       0 - ACCEPT_ALTERNATIVE
       0 - ACCESS_TAKEN
       1 - CALL
       0 - CONTROLLED_ADJUSTMENT
       0 - CONTROLLED_FINALIZATION
       0 - CONTROLLED_INITIALIZATION
       0 - DEFAULT_INITIAL_CONDITION_VERIFICATION
       0 - INITIAL_CONDITION_VERIFICATION
       0 - INSTANTIATION
       0 - INTERNAL_CONTROLLED_ADJUSTMENT
       0 - INTERNAL_CONTROLLED_FINALIZATION
       0 - INTERNAL_CONTROLLED_INITIALIZATION
       0 - INVARIANT_VERIFICATION
       0 - POSTCONDITION_VERIFICATION
       0 - PROTECTED_ENTRY_CALL
       0 - PROTECTED_SUBPROGRAM_CALL
       1 - TASK_ACTIVATION
       0 - TASK_ENTRY_CALL
       0 - TYPE_INITIALIZATION
       0 - NO_INVOCATION

invocation graph vertex (IGV_Id_1) name = elab_spec
  Body_Vertex (LGV_Id_2) name = p%s
  Construct (IC_Id_1)
  Spec_Vertex (LGV_Id_2) name = p%s
  Edges to targets: 0

invocation graph vertex (IGV_Id_2) name = elab_body
  Body_Vertex (LGV_Id_1) name = p%b
  Construct (IC_Id_2)
  Spec_Vertex (LGV_Id_1) name = p%b
  Edges to targets: 1
    invocation graph edge (IGE_Id_1)
      Relation (IR_Id_1)
      Target (IGV_Id_3) name = f

invocation graph vertex (IGV_Id_3) name = f
  Body_Vertex (LGV_Id_1) name = p%b
  Construct (IC_Id_3)
  Spec_Vertex (LGV_Id_2) name = p%s
  Edges to targets: 1
    invocation graph edge (IGE_Id_2)
      Relation (IR_Id_2)
      Target (IGV_Id_4) name = g

invocation graph vertex (IGV_Id_4) name = g
  Body_Vertex (LGV_Id_3) name = q%s
  Construct (IC_Id_4)
  Spec_Vertex (LGV_Id_3) name = q%s
  Edges to targets: 0

Elaboration roots: 2
elaboration root (IGV_Id_1) name = elab_spec
elaboration root (IGV_Id_2) name = elab_body
Invocation Graph end

Library Graph

Components:      1
Edges     :      3
Vertices  :      3

       1 - SPEC_BEFORE_BODY_EDGE
       0 - ELABORATE_EDGE
       1 - ELABORATE_ALL_EDGE
       1 - WITH_EDGE
       0 - FORCED_EDGE
       0 - INVOCATION_EDGE
       0 - BODY_BEFORE_SPEC_EDGE
       0 - NO_EDGE

library graph vertex (LGV_Id_1) name = p%b
  Corresponding_Item (LGV_Id_2) name = p%s
  In_Elaboration_Order = False
  Pending_Strong_Predecessors = 2
  Pending_Weak_Predecessors   = 0
  Component (Comp_Id_1)
  Unit (U_Id_1) name = p%b
  Edges to successors: 0

library graph vertex (LGV_Id_2) name = p%s
  Corresponding_Item (LGV_Id_1) name = p%b
  In_Elaboration_Order = False
  Pending_Strong_Predecessors = 0
  Pending_Weak_Predecessors   = 0
  Component (Comp_Id_1)
  Unit (U_Id_2) name = p%s
  Edges to successors: 2
    library graph edge (LGE_Id_1)
      Kind = SPEC_BEFORE_BODY_EDGE
      Predecessor (LGV_Id_2) name = p%s
      Successor   (LGV_Id_1) name = p%b

    library graph edge (LGE_Id_3)
      Kind = ELABORATE_ALL_EDGE
      Predecessor (LGV_Id_2) name = p%s
      Successor   (LGV_Id_3) name = q%s

library graph vertex (LGV_Id_3) name = q%s
  Corresponding_Item = none
  In_Elaboration_Order = False
  Pending_Strong_Predecessors = 1
  Pending_Weak_Predecessors   = 0
  Component (Comp_Id_1)
  Unit (U_Id_3) name = q%s
  Edges to successors: 1
    library graph edge (LGE_Id_2)
      Kind = WITH_EDGE
      Predecessor (LGV_Id_3) name = q%s
      Successor   (LGV_Id_1) name = p%b

Library Graph components

Components:      1
component (Comp_1)
  Pending_Strong_Predecessors = 0
  Pending_Weak_Predecessors   = 0
  Vertices: 3
    library graph vertex (LGV_Id_1) name = p%b
    library graph vertex (LGV_Id_2) name = p%s
    library graph vertex (LGV_Id_3) name = q%s

Library Graph components end

Library Graph end

cycle (LGC_Id_1)
  q%s --> p%s   Elaborate_All edge
  p%b --> q%s   with edge

)";

// Compares the four dumps as one text, so a change in any line of any writer shows up here and the
// golden text has to be updated with it.
TEST_F(Dump_Test, DebugDumpsOfOneClosure) {
  Read_Closure();
  Debug::Debug_Flag_Underscore_AA = Debug::Debug_Flag_Underscore_II = true;
  Debug::Debug_Flag_Underscore_LL = Debug::Debug_Flag_Underscore_PP = true;
  // The calls must keep the order of the sections in the golden text. Renumbering follows the
  // capture, because graphs built by earlier tests have already used up the low numbers.
  const std::string out = Renumbered(Capture([&] {
                                       W::Write_ALI_Tables();
                                       W::Write_Invocation_Graph(Inv);
                                       W::Write_Library_Graph(G);
                                       W::Write_Cycles(G);
                                     }).Out);
  EXPECT_EQ(out, Dump_Golden);
  // Each dump has its own switch.
  Reset_Switches();
  // The same graphs are still in place, so an empty result shows that the switches silence the
  // writers and not a lack of data.
  EXPECT_EQ(Capture([&] {
              W::Write_ALI_Tables();
              W::Write_Invocation_Graph(Inv);
              W::Write_Library_Graph(G);
              W::Write_Cycles(G);
            }).Out,
            "");
}

} // namespace
