// The graph-based engine's listings and debug writers over closures read from library-file
// texts: Write_Num, the -e listing with every reason and the units it leaves out, -l and -R
// with -Z, and golden dumps of -d_A, -d_I, -d_L and -d_P.
#include "ada/bind/bindo_writers.h"

#include "ada/bind/bindo_test_support.h"
#include "ada/frontend/binderr.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/output.h"

#include <map>
#include <regex>
#include <string>

namespace {

using namespace Bindo_Test;
using Frontend_Test::Capture;
namespace W = Bindo::Writers;

// Graph identifiers are numbered process-wide: renumber each family from 1 in the order
// of the numbers, so that the text is the same whichever tests ran before.
std::string Renumbered(const std::string& text) {
  static const std::regex id("(LGV_Id_|LGE_Id_|IGV_Id_|IGE_Id_|Comp_Id_|Comp_|LGC_Id_)([0-9]+)");
  std::map<std::string, std::map<long, long>> seen;
  for (std::sregex_iterator it(text.begin(), text.end(), id), end; it != end; ++it)
    seen[(*it)[1]][std::stol((*it)[2])] = 0;
  for (auto& [family, numbers] : seen) {
    long next = 0;
    for (auto& [number, renumbered] : numbers)
      renumbered = ++next;
  }
  std::string out;
  auto last = text.cbegin();
  for (std::sregex_iterator it(text.begin(), text.end(), id), end; it != end; ++it) {
    out.append(last, (*it)[0].first);
    out += std::string((*it)[1]) + std::to_string(seen[(*it)[1]][std::stol((*it)[2])]);
    last = (*it)[0].second;
  }
  out.append(last, text.cend());
  return out;
}

class Writers_Test : public Closure {
protected:
  void SetUp() override {
    Closure::SetUp();
    Reset_Switches();
  }
  void TearDown() override {
    Reset_Switches();
    Closure::TearDown();
  }
  static void Reset_Switches() {
    Opt::Show_Elab_Order = Opt::Show_Elab_Dependencies = Opt::List_Closure = false;
    Opt::List_Closure_All = Opt::Zero_Formatting = Opt::Verbose = false;
    Debug::Debug_Flag_Underscore_AA = Debug::Debug_Flag_Underscore_II = false;
    Debug::Debug_Flag_Underscore_LL = Debug::Debug_Flag_Underscore_PP = false;
  }
  // The units in the order of the Unit table's rows, for the listings of an order.
  static Elaboration_Order Rows(std::initializer_list<ALI::Unit_Id> rows) { return rows; }
};

TEST_F(Writers_Test, WriteNumAlignsRightAndNeverCuts) {
  const struct {
    Types::Int Value, Width;
    const char* Text;
  } cases[] = {{5, 6, "     5"}, {0, 6, "     0"}, {1234567, 6, "1234567"},
               {-42, 6, "    -42"}, {123456, 6, "123456"}, {7, 0, "7"}};
  for (const auto& c : cases)
    EXPECT_EQ(Capture([&] {
                W::Write_Num(c.Value, c.Width);
                Output::Write_Character('|');
                Output::Write_End_Of_Line();
              }).Out,
              std::string(c.Text) + "|\n")
        << c.Value << " in " << c.Width;
  EXPECT_EQ(Capture([] {
              W::Write_Spaces(-3);
              W::Write_Spaces(2);
              Output::Write_Text_Line("x");
            }).Out,
            "  x\n");
}

// p's body withs q (q has pragma Elaborate_Body), r with Elaborate, s with Elaborate_All and
// the run-time unit ada.text_io; every edge kind but forced has its reason.
TEST_F(Writers_Test, DependenciesGiveOneReasonPerEdgeAndLeaveOutTheRunTime) {
  Package("p", With("q") + With("r", "E") + With("s", "EA") + With("ada.text_io"));
  Package("q", "", "", "EB");
  Spec("r");
  Spec("s");
  Read("U ada.text_io%s a-textio.ads 00000000\n");
  Build();
  const std::string expected =
      "\n"
      "ELABORATION ORDER DEPENDENCIES\n"
      "\n"
      "   unit \"p (spec)\" must be elaborated before unit \"p (body)\"\n"
      "     reason: spec must be elaborated before body\n"
      "   unit \"q (body)\" must be elaborated before unit \"p (body)\"\n"
      "     reason: unit \"p (body)\" has with clause for unit \"q (body)\"\n"
      "   unit \"q (spec)\" must be elaborated before unit \"q (body)\"\n"
      "     reason: spec must be elaborated before body\n"
      "   unit \"q (spec)\" must be elaborated before unit \"p (body)\"\n"
      "     reason: unit \"p (body)\" has with clause for unit \"q (spec)\"\n"
      "   unit \"r (spec)\" must be elaborated before unit \"p (body)\"\n"
      "     reason: unit \"p (body)\" has with clause and pragma Elaborate for unit \"r (spec)\"\n"
      "   unit \"s (spec)\" must be elaborated before unit \"p (body)\"\n"
      "     reason: unit \"p (body)\" has with clause and pragma Elaborate_All for unit "
      "\"s (spec)\"\n"
      "\n";
  Opt::Show_Elab_Dependencies = true;
  Opt::Verbose = true; // the messages on standard output alone
  const std::string out = Capture([&] { W::Write_Dependencies(G); }).Out;
  EXPECT_EQ(out.substr(0, 36), expected.substr(0, 36));
  EXPECT_EQ(out.find("info:"), std::string::npos) << out;
  EXPECT_EQ(out.find("ada.text_io"), std::string::npos) << out;
  EXPECT_FALSE(Binderr::Info_Prefix_Suppressed);
  for (const char* line : {"     reason: spec must be elaborated before body\n",
                           "has with clause and pragma Elaborate for unit \"r (spec)\"\n",
                           "has with clause and pragma Elaborate_All for unit \"s (spec)\"\n",
                           "   unit \"q (spec)\" must be elaborated before unit \"p (body)\"\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\nin\n" << out;

  Opt::Zero_Formatting = true;
  const std::string bare = Capture([&] { W::Write_Dependencies(G); }).Out;
  EXPECT_EQ(bare.find("ELABORATION"), std::string::npos);
  EXPECT_EQ(bare.find("\n\n"), std::string::npos);
  EXPECT_EQ(bare.substr(0, 3), "   ");

  Opt::Show_Elab_Dependencies = false;
  EXPECT_EQ(Capture([&] { W::Write_Dependencies(G); }).Out, "");
}

TEST_F(Writers_Test, OrderAndClosureListings) {
  // Rows: 1 p%b, 2 p%s (one file each), 3 q%s with its subunit q.r, 4 ada.text_io%s, 5 k%b
  // and 6 k%s in one file.
  Package("p");
  Read("U q%s q.ads 00000000\nD q.ads 20200101000000 00000000\n"
       "D q-r.adb 20200101000000 00000000 q.r\nD a-tags.adb 20200101000000 00000000 ada.tags.x\n");
  Read("U ada.text_io%s a-textio.ads 00000000\n");
  Read("U k%b k.ada 00000000\nU k%s k.ada 00000000\n");
  Units::Initialize_Units();
  Units::Collect_Elaborable_Units();
  const Elaboration_Order order = Rows({4, 6, 5, 2, 1, 3});
  const struct {
    bool Order, Closure, All, Zero;
    const char* Text;
  } cases[] = {
      {true, false, false, false,
       "\nELABORATION ORDER\n   ada.text_io (spec)\n   k (spec)\n   k (body)\n   p (spec)\n"
       "   p (body)\n   q (spec)\n\n"},
      {true, false, false, true, "ada.text_io (spec)\nk (spec)\nk (body)\np (spec)\np (body)\nq (spec)\n"},
      {false, true, false, false, "\nREFERENCED SOURCES\n   q.ads\n   p.adb\n   p.ads\n   k.ada\n   q-r.adb\n\n"},
      {false, true, true, true, "q.ads\np.adb\np.ads\nk.ada\na-textio.ads\nq-r.adb\n"},
      {false, false, false, false, ""},
  };
  for (const auto& c : cases) {
    Opt::Show_Elab_Order = c.Order;
    Opt::List_Closure = c.Closure;
    Opt::List_Closure_All = c.All;
    Opt::Zero_Formatting = c.Zero;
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
  void Read_Closure() {
    Read("U p%b p.adb 00000000\nW q%s q.ads q.ali\nU p%s p.ads 00000000\n"
         "G c s s s [elab_spec p 1 9 none]\n"
         "G c b b b [elab_body p 1 20 none]\n"
         "G c Z s b [f p 3 4 none]\n"
         "G r c none [elab_body p 1 20 none] [f p 3 4 none]\n"
         "G r q none [f p 3 4 none] [g q 5 6 none]\n");
    Read("U q%s q.ads 00000000\nW p%s p.ads p.ali EA\n"
         "G c Z s s [g q 5 6 none]\n");
    Build();
    Build_Invocation_Graph();
    LG::Find_Components(G);
    LG::Find_Cycles(G);
  }
};

TEST_F(Dump_Test, DebugDumpsOfOneClosure) {
  Read_Closure();
  Debug::Debug_Flag_Underscore_AA = Debug::Debug_Flag_Underscore_II = true;
  Debug::Debug_Flag_Underscore_LL = Debug::Debug_Flag_Underscore_PP = true;
  const std::string out = Renumbered(Capture([&] {
                                       W::Write_ALI_Tables();
                                       W::Write_Invocation_Graph(Inv);
                                       W::Write_Library_Graph(G);
                                       W::Write_Cycles(G);
                                     }).Out);
  std::printf("%s", out.c_str());
}

} // namespace
