// The graph-based engine's run over closures read from small library-file texts: the edges
// the builder makes for pragma Elaborate, the invocation edges of the augmentation, and the
// choice rules of the elaborators.
#include "ada/bind/bindo_augment.h"
#include "ada/bind/bindo_elaborators.h"
#include "ada/bind/bindo_test_support.h"

#include <random>
#include <string>
#include <vector>

namespace {

using namespace Bindo_Test;
using Frontend_Test::Capture;
namespace Elab = Bindo::Elaborators;

using Engine_Test = Closure;

// u's body withs x with pragma Elaborate; x has a body: both halves of x go before u's body,
// unless -d_e makes it a plain with of x's spec.
TEST_F(Engine_Test, PragmaElaborateLinksTheWithedSpecAndBody) {
  for (const bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "-d_e" : "default");
    SetUp();
    Debug::Debug_Flag_Underscore_E = plain;
    Package("x");
    Package("u", With("x", "E"));
    Build();
    Debug::Debug_Flag_Underscore_E = false;
    EXPECT_EQ(LG::Kind(G, E("x%s", "u%b")), plain ? With_Edge : Elaborate_Edge);
    EXPECT_EQ(Present(E("x%b", "u%b")), !plain);
    if (!plain)
      EXPECT_EQ(LG::Kind(G, E("x%b", "u%b")), Elaborate_Edge);
    TearDown();
  }
}

// r's elaboration invokes x's f (with KIND), whose body calls back r's own p.
struct Augmentation_Case {
  const char* Name;
  char Kind;         // relation code of the call from r's elaboration to x.f
  bool No_Elab_Code; // r's body has no elaboration code
  bool Into_Root;    // x%b -> r%b
  bool Self_Edge;    // r%b -> r%b
  bool Activates_Task;
};

TEST_F(Engine_Test, AugmentationEdges) {
  const Augmentation_Case cases[] = {
      {"call", 'c', false, true, true, false},
      {"internal controlled adjustment", 'j', false, true, false, false},
      {"internal controlled finalization", 'k', false, true, false, false},
      {"internal controlled initialization", 'l', false, true, false, false},
      {"task activation", 'q', false, true, true, true},
      {"no elaboration code", 'c', true, false, false, false},
  };
  for (const Augmentation_Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    Read(std::string("U r%b r.adb 00000000") + (c.No_Elab_Code ? " NE" : "") +
         "\nU r%s r.ads 00000000\n"
         "G c b b b [r r 1 1 none]\n"
         "G c Z s b [p r 2 4 none]\n"
         "G r " +
         std::string(1, c.Kind) + " none [r r 1 1 none] [f x 3 4 none]\n");
    Read("U x%b x.adb 00000000\nU x%s x.ads 00000000\n"
         "G c Z s b [f x 3 4 none]\n"
         "G r c none [f x 3 4 none] [p r 2 4 none]\n");
    Build();
    Build_Invocation_Graph();
    Bindo::Augmentation::Augment_Library_Graph(Inv);
    const LGE_Id into_root = E("x%b", "r%b");
    const LGE_Id self = E("r%b", "r%b");
    EXPECT_EQ(Present(into_root), c.Into_Root);
    EXPECT_EQ(Present(self), c.Self_Edge);
    if (Present(into_root)) {
      EXPECT_EQ(LG::Kind(G, into_root), Invocation_Edge);
      EXPECT_EQ(LG::Activates_Task(G, into_root), c.Activates_Task);
    }
    if (Present(self))
      EXPECT_EQ(LG::Activates_Task(G, self), c.Activates_Task);
    EXPECT_EQ(Bindo::Augmentation::Total_Visited(), c.No_Elab_Code ? 0 : 3);
    EXPECT_EQ(Bindo::Augmentation::Longest_Path(), c.No_Elab_Code ? 0 : 3);
    TearDown();
  }
}

// Two independent specs a and b with the properties of each: which one goes first.
struct Choice_Case {
  const char* A_Flags;
  const char* B_Flags;
  bool A_Internal, B_Internal, B_Predefined;
  const char* First;
};

TEST_F(Engine_Test, TheChoiceBetweenTwoElaborableSpecs) {
  const Choice_Case cases[] = {
      {"", "", false, false, false, "a%s"},   {"", "PU", false, false, false, "b%s"},
      {"", "PR", false, false, false, "b%s"}, {"", "PU", true, false, false, "a%s"},
      {"", "", true, true, true, "b%s"},
  };
  for (const Choice_Case& c : cases) {
    SCOPED_TRACE(std::string(c.A_Flags) + "/" + c.B_Flags + " first " + c.First);
    SetUp();
    Read(std::string("U a%s a.ads 00000000 ") + c.A_Flags + "\n");
    Read(std::string("U b%s b.ads 00000000 ") + c.B_Flags + "\n");
    ALI::Unit[1].Internal = c.A_Internal;
    ALI::Unit[2].Internal = c.B_Internal;
    ALI::Unit[2].Predefined = c.B_Predefined;
    Build();
    LG::Find_Components(G);
    Elaboration_Order order;
    EXPECT_EQ(Elab::Elaborate_Library_Graph(G, order), Elab::Order_OK);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(Namet::Name_As_String(ALI::Unit[order[0]].Unit_Name), c.First);
    TearDown();
  }
}

// Random acyclic closures (specs alone and packages; Pure, Preelaborate and Elaborate_Body
// specs; internal units; plain and Elaborate withs): the order found without the trace, where
// the candidates are kept in the order of the choice rules, is the order the traced walk of
// the candidate set finds.
TEST_F(Engine_Test, TheChoiceWithoutTheWalkIsTheWalksChoice) {
  std::mt19937 random(20261227);
  for (int closure = 0; closure < 40; ++closure) {
    SCOPED_TRACE("closure " + std::to_string(closure));
    const int units = 3 + static_cast<int>(random() % 30);
    const bool with_elaborate_body = closure % 3 != 0;
    struct Unit_Text {
      std::string Name, Spec_Flags, Withs;
      bool Has_Body, Internal;
    };
    std::vector<Unit_Text> closure_units;
    for (int u = 0; u < units; ++u) {
      Unit_Text t{"u" + std::to_string(random() % 1000) + "_" + std::to_string(u), "", "",
                  random() % 4 != 0, random() % 6 == 0};
      const int flags = static_cast<int>(random() % 6);
      t.Spec_Flags = flags == 0 ? "PU" : flags == 1 ? "PR" : "";
      if (with_elaborate_body && t.Has_Body && flags == 2)
        t.Spec_Flags = "EB";
      closure_units.push_back(t);
    }
    for (int u = 0; u < units; ++u)
      for (int w = u + 1; w < units; ++w)
        if (random() % 4 == 0)
          closure_units[static_cast<std::size_t>(u)].Withs +=
              With(closure_units[static_cast<std::size_t>(w)].Name, random() % 5 == 0 ? "E" : "");
    std::vector<std::string> orders[2];
    for (const bool traced : {false, true}) {
      SetUp();
      for (const Unit_Text& t : closure_units) {
        if (t.Has_Body)
          Package(t.Name, t.Withs, "", t.Spec_Flags);
        else
          Spec(t.Name, t.Withs);
        for (ALI::Unit_Id u = ALI::ALIs[ALI::ALIs.Last()].First_Unit;
             u <= ALI::ALIs[ALI::ALIs.Last()].Last_Unit; ++u)
          ALI::Unit[u].Internal = t.Internal;
      }
      Build();
      LG::Find_Components(G);
      Elaboration_Order order;
      Debug::Debug_Flag_Underscore_TT = traced;
      Capture([&] { EXPECT_EQ(Elab::Elaborate_Library_Graph(G, order), Elab::Order_OK); });
      Debug::Debug_Flag_Underscore_TT = false;
      for (ALI::Unit_Id u : order)
        orders[traced].push_back(Namet::Name_As_String(ALI::Unit[u].Unit_Name));
      EXPECT_EQ(orders[traced].size(), static_cast<std::size_t>(LG::Number_Of_Vertices(G)));
      TearDown();
    }
    EXPECT_EQ(orders[0], orders[1]);
  }
}

// A closure of stand-alone libraries' interfaces only: nothing to place, and the order is
// found at once.
TEST_F(Engine_Test, AClosureOfInterfacesOnlyGivesAnEmptyOrder) {
  Read("U s%s s.ads 00000000\n", true);
  Build();
  LG::Find_Components(G);
  Elaboration_Order order;
  EXPECT_EQ(Elab::Elaborate_Library_Graph(G, order), Elab::Order_OK);
  EXPECT_TRUE(order.empty());
}

// The bodies of a and b call each other at elaboration: the static model has no order and
// Elaborate_Units raises after the report; the dynamic model (DE) places a%b, then b%b.
TEST_F(Engine_Test, InvocationCycleStaticAndDynamic) {
  for (const bool dynamic : {false, true}) {
    SCOPED_TRACE(dynamic ? "dynamic" : "static");
    SetUp();
    const std::string de = dynamic ? " DE" : "";
    Read("U a%b a.adb 00000000" + de + "\nU a%s a.ads 00000000" + de +
         "\nG c b b b [a a 1 1 none]\nG c Z s b [p a 2 4 none]\n"
         "G r c none [a a 1 1 none] [q b 2 4 none]\n");
    Read("U b%b b.adb 00000000" + de + "\nU b%s b.ads 00000000" + de +
         "\nG c b b b [b b 1 1 none]\nG c Z s b [q b 2 4 none]\n"
         "G r c none [b b 1 1 none] [p a 2 4 none]\n");
    Elaboration_Order order;
    std::string raised;
    const std::string err =
        Capture([&] { raised = Raised_By([&] { Elab::Elaborate_Units(order); }); }).Err;
    if (dynamic) {
      EXPECT_EQ(raised, "");
      std::vector<std::string> names;
      for (ALI::Unit_Id u : order)
        names.push_back(Namet::Name_As_String(ALI::Unit[u].Unit_Name));
      EXPECT_EQ(names, (std::vector<std::string>{"a%s", "b%s", "a%b", "b%b"}));
      EXPECT_EQ(ALI::Unit[order[2]].Elab_Position, 3);
    } else {
      EXPECT_EQ(raised, "TYPES.UNRECOVERABLE_ERROR");
      EXPECT_NE(err.find("error: Elaboration circularity detected"), std::string::npos) << err;
    }
    TearDown();
  }
}

} // namespace
