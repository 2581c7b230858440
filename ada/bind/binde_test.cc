// The legacy elaboration order over closures given as library-file texts, read by the ALI
// reader as the binder reads them: the choice rules against their -db lines, the links that
// Gather_Links makes, the -dn listing of a circularity and the fatal message of an
// Elaborate_All walk that leaves the closure. Whole binds run as program tests
// (tests/ada/volebind-elab-*.test).
#include "ada/bind/binde.h"
#include "ada/frontend/ali.h"
#include "ada/frontend/binderr.h"
#include "ada/frontend/debug.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/test_support.h"
#include "ada/frontend/types.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Binde::UNR;
using Frontend_Test::Capture;

class Binde_Test : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    Types::Initialize();
    Namet::Start();
    Namet::Initialize();
    Osint::Initialize();
    Osint::Set_Program(Osint::Binder);
    ALI::Initialize();
  }
  void SetUp() override {
    ALI::Reset_ALI_Tables();
    Binderr::Initialize_Binderr();
    Binde::Old_Pass_Needed = false;
    Binde::New_Pass_Active = true;
  }
  void TearDown() override {
    Debug::Debug_Flag_B = Debug::Debug_Flag_N = Debug::Debug_Flag_O = Debug::Debug_Flag_P = false;
    Opt::Pessimistic_Order = false;
  }

  // Reads one library file per (name, lines after the V and P lines).
  static void Load(const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [name, lines] : files) {
      const std::string text = "V \"VOLE Lib v16\"\nP\nRN\n" + lines + Osint::EOF_Character;
      ASSERT_NE(ALI::Scan_ALI(Namet::Lookup_Or_Enter_Name_From_String(name), text, true),
                ALI::No_ALI_Id)
          << name;
    }
  }
};

std::string Unit_Name(ALI::Unit_Id u) {
  return Namet::Name_As_String(ALI::Unit[u].Unit_Name);
}

// The units of the choice table, by row:
//   1 a%b, 2 a%s          a plain spec and body
//   3 b%b, 4 b%s          another
//   5 system.x%s          predefined
//   6 p%s                 preelaborable
//   7 d%b, 8 d%s          elaborate body desirable
//   9 e%b, 10 e%s         elaborate body desirable
//   11 c%s                a spec alone
const std::vector<std::pair<std::string, std::string>> Choice_Closure = {
    {"a.ali", "U a%b a.adb 00000000\nU a%s a.ads 00000000\n"},
    {"b.ali", "U b%b b.adb 00000000\nU b%s b.ads 00000000\n"},
    {"s-x.ali", "U system.x%s s-x.ads 00000000\n"},
    {"p.ali", "U p%s p.ads 00000000 PR\n"},
    {"d.ali", "U d%b d.adb 00000000\nU d%s d.ads 00000000 BD\n"},
    {"e.ali", "U e%b e.adb 00000000\nU e%s e.ads 00000000 BD\n"},
    {"c.ali", "U c%s c.ads 00000000\n"},
};

TEST_F(Binde_Test, ChoiceRulesAndTheirTraceLines) {
  Load(Choice_Closure);
  ASSERT_EQ(ALI::Unit.Last(), 11);
  ASSERT_EQ(ALI::Unit[1].Unit_Type, ALI::Is_Body);
  ASSERT_TRUE(ALI::Unit[5].Predefined);

  struct Case {
    bool Pessimistic;
    ALI::Unit_Id U1, U2;
    std::vector<std::pair<ALI::Unit_Id, Types::Int>> Chosen; // (unit, position)
    std::vector<std::pair<ALI::Unit_Id, Types::Int>> Num_Pred;
    bool Same_Component; // U1 and U2 in one component of the new pass
    bool Flag_O;         // -do
    bool Expected;
    const char* Trace; // the deciding rule's line, "" for none
  };
  const Case cases[] = {
      // Optimistic.
      {false, 1, 3, {{2, 1}}, {}, false, false, true, "  True: u1 is waiting body, u2 is not"},
      {false, 3, 1, {{2, 1}}, {}, false, false, false, "  False: u2 is waiting body, u1 is not"},
      {false, 5, 11, {}, {}, false, false, true, "  True: u1 is predefined, u2 is not"},
      {false, 11, 5, {}, {}, false, false, false, "  False: u2 is predefined, u1 is not"},
      {false, 6, 11, {}, {}, false, false, true, "  True: u1 is pure/preelab, u2 is not"},
      {false, 11, 6, {}, {}, false, false, false, "  False: u2 is pure/preelab, u1 is not"},
      {false, 3, 11, {}, {}, false, false, true, "  True: u1 is body, u2 is not"},
      {false, 11, 3, {}, {}, false, false, false, "  False: u2 is body, u1 is not"},
      // Both waiting: the body whose spec was chosen later wins.
      {false,
       1,
       3,
       {{2, 1}, {4, 2}},
       {},
       false,
       false,
       false,
       "  False: based on waiting body elab positions"},
      {false,
       3,
       1,
       {{2, 1}, {4, 2}},
       {},
       false,
       false,
       true,
       "  True: based on waiting body elab positions"},
      {false, 11, 8, {}, {}, false, false, true, ""},
      {false, 8, 11, {}, {}, false, false, false, "  False: u1 is elab body desirable, u2 is not"},
      {false, 8, 10, {}, {{7, 1}, {9, 2}}, false, false, true, "  True based on Num_Pred compare"},
      {false,
       10,
       8,
       {},
       {{7, 1}, {9, 2}},
       false,
       false,
       false,
       "  False based on Num_Pred compare"},
      // -do leaves out the elaborate-body-desirable rules: d%s loses to c%s on the alphabet.
      {false, 8, 11, {}, {}, false, true, false, "  choose on alpha order"},
      {false, 2, 4, {}, {{1, 3}, {3, 1}}, true, false, false, "  False: same SCC; 3 > 1"},
      {false, 4, 2, {}, {{1, 3}, {3, 1}}, true, false, true, "  True: same SCC; 1 < 3"},
      {false, 2, 4, {}, {{1, 3}, {3, 1}}, false, false, true, "  choose on alpha order"},
      {false, 4, 2, {}, {}, false, false, false, "  choose on alpha order"},
      // Pessimistic.
      {true, 5, 11, {}, {}, false, false, true, "  True: u1 is predefined, u2 is not"},
      {true, 11, 5, {}, {}, false, false, false, "  False: u2 is predefined, u1 is not"},
      {true, 6, 11, {}, {}, false, false, true, "  True: u1 is pure/preelab, u2 is not"},
      {true, 11, 6, {}, {}, false, false, false, "  False: u2 is pure/preelab, u1 is not"},
      {true, 1, 3, {{2, 1}}, {}, false, false, false, "  False: u1 is waiting body, u2 is not"},
      {true, 3, 1, {{2, 1}}, {}, false, false, true, "  True: u2 is waiting body, u1 is not"},
      {true, 3, 11, {}, {}, false, false, false, "  False: u1 is body, u2 is not"},
      {true, 11, 3, {}, {}, false, false, true, "  True: u2 is body, u1 is not"},
      // Both waiting: the body whose spec was chosen earlier wins.
      {true,
       1,
       3,
       {{2, 1}, {4, 2}},
       {},
       false,
       false,
       true,
       "  True: based on waiting body elab positions"},
      {true, 11, 8, {}, {}, false, false, false, ""},
      {true, 8, 11, {}, {}, false, false, true, "  True: u1 is elab body desirable, u2 is not"},
      {true, 8, 10, {}, {{7, 1}, {9, 2}}, false, false, false, "  False based on Num_Pred compare"},
      {true, 10, 8, {}, {{7, 1}, {9, 2}}, false, false, true, "  True based on Num_Pred compare"},
      // No same-component rule here: reverse alphabetical order decides.
      {true, 2, 4, {}, {{1, 3}, {3, 1}}, true, false, false, "  choose on reverse alpha order"},
      {true, 4, 2, {}, {}, false, false, true, "  choose on reverse alpha order"},
  };
  for (const Case& c : cases) {
    Binde::Reset_Legacy_Tables();
    for (ALI::Unit_Id u = 1; u <= ALI::Unit.Last(); ++u)
      UNR[u].Component_Root = u;
    if (c.Same_Component)
      UNR[c.U2].Component_Root = c.U1;
    for (auto [u, p] : c.Chosen)
      UNR[u].Chosen_Position = p;
    for (auto [u, n] : c.Num_Pred)
      UNR[u].Num_Pred = n;
    Opt::Pessimistic_Order = c.Pessimistic;
    Debug::Debug_Flag_O = c.Flag_O;
    Debug::Debug_Flag_B = true;
    bool result = !c.Expected;
    const std::string out = Capture([&] { result = Binde::Better_Choice(c.U1, c.U2); }).Out;
    const std::string where = (c.Pessimistic ? "pessimistic " : "optimistic ") + Unit_Name(c.U1) +
                              ", " + Unit_Name(c.U2) + " -> " + c.Trace;
    EXPECT_EQ(result, c.Expected) << where;
    std::string expected =
        std::string(c.Pessimistic ? "Better_Choice_Pessimistic (" : "Better_Choice_Optimistic (");
    auto readable = [](ALI::Unit_Id u) {
      std::string n = Unit_Name(u);
      return n.substr(0, n.size() - 2) + (n.back() == 's' ? " (spec)" : " (body)");
    };
    expected += readable(c.U1) + ", " + readable(c.U2) + ")\n";
    if (*c.Trace)
      expected += std::string(c.Trace) + "\n";
    EXPECT_EQ(out, expected) << where;
  }
  // Nothing chosen yet: the first candidate wins, without a trace.
  EXPECT_EQ(Capture([] { EXPECT_TRUE(Binde::Better_Choice(11, 0)); }).Out, "");
}

// A spec alone in the first row marked Elaborate_Body_Desirable: the Num_Pred compare reads
// the row before it, which does not exist and counts 0 (it once read before the table).
TEST_F(Binde_Test, NumPredCompareOfTheFirstRow) {
  Load({{"c.ali", "U c%s c.ads 00000000 BD\n"},
        {"d.ali", "U d%b d.adb 00000000\nU d%s d.ads 00000000 BD\n"}});
  Binde::Reset_Legacy_Tables();
  UNR[2].Num_Pred = 1; // d's body
  Debug::Debug_Flag_B = true;
  bool result = false;
  const std::string out = Capture([&] { result = Binde::Better_Choice(1, 3); }).Out;
  EXPECT_TRUE(result);
  EXPECT_EQ(out, "Better_Choice_Optimistic (c (spec), d (spec))\n"
                 "  True based on Num_Pred compare\n");
}

// The links of one pass, one line each: before, after, reason, "diverted" when the link was
// moved to a spec with pragma Elaborate_Body, and the chain of an Elaborate_All link.
std::string Links(bool new_pass) {
  Binde::New_Pass_Active = new_pass;
  Binde::Reset_Legacy_Tables();
  Binde::Gather_Links();
  static const char* const reasons[] = {
      "Withed", "Forced", "Elab", "Elab_All", "Elab_All_Desirable", "Elab_Desirable", "Spec_First"};
  std::string text;
  for (Types::Int s = 1; s <= Binde::Succ.Last(); ++s) {
    const Binde::Successor_Link& l = Binde::Succ[s];
    text += Unit_Name(l.Before) + " -> " + Unit_Name(l.After) + " " + reasons[l.Reason];
    if (l.Elab_Body)
      text += " diverted";
    for (Types::Int e = l.Elab_All_Link; e != 0; e = Binde::Elab_All_Entries[e].Next_Entry)
      text += " <" + Namet::Name_As_String(Binde::Elab_All_Entries[e].Needed_By);
    text += "\n";
  }
  return text;
}

TEST_F(Binde_Test, GatherLinks) {
  struct Case {
    const char* What;
    std::vector<std::pair<std::string, std::string>> Closure;
    bool New_Pass;
    const char* Expected;
  };
  const Case cases[] = {
      {"a spec before its body, with no with clause at all",
       {{"a.ali", "U a%b a.adb 00000000\nU a%s a.ads 00000000\n"}},
       true,
       "a%s -> a%b Spec_First\n"},
      {"pragma Elaborate from a body whose spec has Elaborate_Body: both links end at the spec",
       {{"s.ali", "U s%b s.adb 00000000\nU s%s s.ads 00000000\n"},
        {"u.ali", "U u%b u.adb 00000000\nW s%s s.adb s.ali E\nU u%s u.ads 00000000 EB\n"}},
       true,
       "s%s -> s%b Spec_First\n"
       "u%s -> u%b Spec_First\n"
       "s%s -> u%s Withed diverted\n"
       "s%b -> u%s Elab diverted\n"},
      {"pragma Elaborate_All in the new pass: one plain link",
       {{"m.ali", "U m%b m.adb 00000000\nW x%s x.adb x.ali EA\n"},
        {"x.ali", "U x%b x.adb 00000000\nW y%s y.ads y.ali\nU x%s x.ads 00000000\n"},
        {"y.ali", "U y%s y.ads 00000000\n"}},
       true,
       "x%s -> m%b Withed\n"
       "x%s -> x%b Spec_First\n"
       "y%s -> x%b Withed\n"},
      {"pragma Elaborate_All in the old pass: the withed closure, each link with its chain",
       {{"m.ali", "U m%b m.adb 00000000\nW x%s x.adb x.ali EA\n"},
        {"x.ali", "U x%b x.adb 00000000\nW y%s y.ads y.ali\nU x%s x.ads 00000000\n"},
        {"y.ali", "U y%s y.ads 00000000\n"}},
       false,
       "x%s -> m%b Elab_All <x%s\n"
       "x%b -> m%b Elab_All <x%b <x%s\n"
       "y%s -> m%b Elab_All <y%s <x%b <x%s\n"
       "x%s -> x%b Spec_First\n"
       "y%s -> x%b Withed\n"},
      {"a limited with makes no link; a with without source is ignored",
       {{"m.ali", "U m%b m.adb 00000000\nY q%s q.ads q.ali\nW g%s\n"},
        {"q.ali", "U q%s q.ads 00000000\n"}},
       true,
       ""},
  };
  for (const Case& c : cases) {
    ALI::Reset_ALI_Tables();
    Load(c.Closure);
    EXPECT_EQ(Links(c.New_Pass), c.Expected) << c.What;
  }
}

// The bodies of p and q each with pragma Elaborate for the other: with -dn the diagnosis
// first lists the units left with their unchosen predecessors.
TEST_F(Binde_Test, UnchosenUnitsListing) {
  Load({{"p.ali", "U p%b p.adb 00000000\nW q%s q.ads q.ali E\nU p%s p.ads 00000000\n"},
        {"q.ali", "U q%b q.adb 00000000\nW p%s p.ads p.ali E\nU q%s q.ads 00000000\n"}});
  Debug::Debug_Flag_N = true;
  Elaboration_Order order;
  const Frontend_Test::Written w = Capture([&] { Binde::Legacy_Elaboration_Order(order); });
  Output::Use_Standard_Output();
  EXPECT_EQ(w.Raised.substr(0, w.Raised.find(':')), "TYPES.UNRECOVERABLE_ERROR");
  const std::string listing = w.Err.substr(0, w.Err.find("error: "));
  EXPECT_EQ(listing, "\n\n"
                     "Diagnose_Elaboration_Problem called\n"
                     "List of remaining unchosen units and predecessors\n"
                     "\n"
                     "  Unchosen unit: #1  p (body) (Num_Pred = 1)\n"
                     "    unchosen predecessor: #3  q (body)\n"
                     "\n"
                     "  Unchosen unit: #3  q (body) (Num_Pred = 1)\n"
                     "    unchosen predecessor: #1  p (body)\n");
}

// An Elaborate_All walk that reaches a with of a unit outside the closure ends the bind; the
// names are shown without their suffix, in mixed case as the message writes them.
TEST_F(Binde_Test, ElaborateAllWalkLeavingTheClosure) {
  Load({{"m.ali", "U m%b m.adb 00000000\nW x.sub_unit%s x-sub_unit.ads x-sub_unit.ali EA\n"},
        {"x-sub_unit.ali", "U x.sub_unit%s x-sub_unit.ads 00000000\n"
                           "W missing_unit%s missing_unit.ads missing_unit.ali\n"}});
  Debug::Debug_Flag_P = true; // the old pass alone
  EXPECT_EXIT(
      {
        Elaboration_Order order;
        Binde::Legacy_Elaboration_Order(order);
      },
      ::testing::ExitedWithCode(4),
      ": could not find unit Missing_Unit needed by X.sub_Unit \\(Spec\\)\n$");
}

// Random closures: packages with a spec and a body, specs alone and bodies alone, with
// Elaborate_Body, Elaborate_Body_Desirable and preelaborable specs, predefined names, and with
// clauses of every kind, cycles included.
std::vector<std::pair<std::string, std::string>> Random_Closure(unsigned seed) {
  std::mt19937 random(seed);
  auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
  const int count = 2 + static_cast<int>(random() % 12);
  struct Package {
    std::string Name;
    bool Spec, Body;
  };
  std::vector<Package> packages;
  for (int i = 0; i < count; ++i) {
    const int kind = static_cast<int>(random() % 10);
    std::string name = (chance(15) ? "system.p" : "p") + std::to_string(i);
    packages.push_back({name, kind != 0, kind != 1});
  }
  static const char* const with_kinds[] = {"", " E", " EA", " ED", " AD", "limited"};
  auto withs = [&](int self) {
    std::string lines;
    for (int n = static_cast<int>(random() % 4); n > 0; --n) {
      // Mostly packages of higher number, so that many closures can be ordered.
      const std::size_t above = packages.size() - static_cast<std::size_t>(self) - 1;
      const Package& w = above > 0 && chance(85)
                             ? packages[static_cast<std::size_t>(self) + 1 + random() % above]
                             : packages[random() % packages.size()];
      if (!w.Spec || w.Name == packages[self].Name)
        continue;
      const char* kind = with_kinds[random() % 6];
      const std::string files = " " + w.Name + ".ads " + w.Name + ".ali";
      lines += std::string(kind) == "limited" ? "Y " + w.Name + "%s" + files + "\n"
                                              : "W " + w.Name + "%s" + files + kind + "\n";
    }
    return lines;
  };
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < count; ++i) {
    const Package& p = packages[i];
    std::string text;
    if (p.Body)
      text += "U " + p.Name + "%b " + p.Name + ".adb 00000000\n" + withs(i);
    if (p.Spec) {
      text += "U " + p.Name + "%s " + p.Name + ".ads 00000000";
      for (const char* flag : {" EB", " BD", " PR"})
        if (chance(20))
          text += flag;
      text += "\n" + withs(i);
    }
    files.emplace_back(p.Name + ".ali", text);
  }
  return files;
}

struct Outcome {
  Elaboration_Order Order;
  std::string Raised;
  bool Old_Pass_Needed;
};

Outcome Run_Engine(bool traced) {
  Binderr::Initialize_Binderr();
  Binde::Old_Pass_Needed = false;
  Debug::Debug_Flag_B = traced;
  Outcome o;
  o.Raised = Capture([&] { Binde::Legacy_Elaboration_Order(o.Order); }).Raised;
  Output::Use_Standard_Output();
  o.Old_Pass_Needed = Binde::Old_Pass_Needed;
  Debug::Debug_Flag_B = false;
  return o;
}

// A choice made without walking the whole no-predecessor list must be the walk's choice: the
// traced run (-db) always walks it.
TEST_F(Binde_Test, ChoiceWithoutTheWalkIsTheWalksChoice) {
  struct Mode {
    const char* Name;
    bool Pessimistic, O, P;
  };
  const Mode modes[] = {{"optimistic", false, false, false},
                        {"pessimistic", true, false, false},
                        {"-do", false, true, false},
                        {"-dp", false, false, true}};
  int completed = 0;
  for (unsigned seed = 1; seed <= 1000; ++seed) {
    for (const Mode& m : modes) {
      ALI::Reset_ALI_Tables();
      Load(Random_Closure(seed));
      Opt::Pessimistic_Order = m.Pessimistic;
      Debug::Debug_Flag_O = m.O;
      Debug::Debug_Flag_P = m.P;
      const Outcome walked = Run_Engine(true);
      const Outcome fast = Run_Engine(false);
      const std::string where = "seed " + std::to_string(seed) + ", " + m.Name;
      ASSERT_EQ(fast.Order, walked.Order) << where;
      ASSERT_EQ(fast.Raised, walked.Raised) << where;
      ASSERT_EQ(fast.Old_Pass_Needed, walked.Old_Pass_Needed) << where;
      if (!fast.Raised.empty())
        continue;
      ++completed;
      // Every unit once, each spec before its body, and each position recorded in its row.
      ASSERT_EQ(static_cast<Types::Int>(fast.Order.size()), ALI::Unit.Last()) << where;
      for (std::size_t p = 0; p < fast.Order.size(); ++p)
        EXPECT_EQ(ALI::Unit[fast.Order[p]].Elab_Position, static_cast<Types::Int>(p + 1)) << where;
      for (ALI::Unit_Id u = 1; u <= ALI::Unit.Last(); ++u)
        if (ALI::Unit[u].Unit_Type == ALI::Is_Body)
          EXPECT_LT(ALI::Unit[u + 1].Elab_Position, ALI::Unit[u].Elab_Position) << where;
    }
  }
  // A good part of the random closures can be ordered.
  EXPECT_GT(completed, 900);
}

} // namespace
