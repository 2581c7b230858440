/*
 * Works out the order in which the units of a closure are elaborated. Gather_Links turns with
 * clauses, spec and body pairs and the forced-order file into links, and counts in Num_Pred how
 * many links enter each unit. Units whose count is zero wait on a no-predecessor list; the best
 * one is taken, its successors' counts drop, and this repeats until no unit is left or a
 * circularity is explained and raised. The new pass works component by component, the old one
 * expands Elaborate_All into links, and both use the same global tables, reset before each pass. A
 * body sits in the row just before its spec, and row 0 means no unit.
 */
#include "ada/bind/binde.h"

#include "ada/bind/elab_listings.h"

#include "ada/bind/volebind.h"

#include "ada/frontend/binderr.h"
#include "ada/frontend/butil.h"
#include "ada/frontend/debug.h"
#include "ada/frontend/fname.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/rtl/exceptions.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Binde {

namespace {

using ALI::Is_Body;
using ALI::Is_Body_Only;
using ALI::Is_Spec;
using ALI::Is_Spec_Only;
using Types::Name_Id;

// First unit of the no-predecessor list, which continues through UNR's Next_No_Pred; 0 means the
// list is empty. With units still left, an empty list means that each of them waits for another.
Unit_Id No_Pred_Head = 0;
// The units of each component, in the row of its root (index = unit number).
std::vector<std::vector<Unit_Id>> Component_Units;

ALI::Unit_Record& U_Rec(Unit_Id u) {
  return ALI::Unit[u];
}

// The unit row of a unit name, 0 when the name is not in the closure.
Unit_Id Unit_Of(Name_Id name) {
  // The name table's integer slot for a unit name holds its row, so a lookup needs no search.
  return Namet::Get_Int_Info(name);
}

void Write_Unit(Unit_Id u) {
  Butil::Write_Unit_Name(U_Rec(u).Unit_Name);
}

void Write_Line(std::string_view s) {
  Output::Write_Text_Line(s);
}

// A body whose spec, in the next row, already has a position. The type test comes first because
// for other kinds the next row is another unit, or no row at all.
bool Is_Waiting_Body(Unit_Id u) {
  return U_Rec(u).Unit_Type == Is_Body && UNR[u + 1].Chosen_Position != 0;
}

// A body is judged by the flags of its spec in the next row; a spec, or a body without a spec, by
// its own.
bool Is_Pure_Or_Preelab(Unit_Id u) {
  const ALI::Unit_Record& r = U_Rec(u).Unit_Type == Is_Body ? U_Rec(u + 1) : U_Rec(u);
  return r.Preelaborable || r.Pure;
}

bool Is_A_Body(Unit_Id u) {
  return U_Rec(u).Unit_Type == Is_Body || U_Rec(u).Unit_Type == Is_Body_Only;
}

// ---------------------------------------------------------------------------------------
// Links

Int New_Elab_All_Entry(Name_Id needed_by, Int link) {
  // Entries form chains that run from the unit reached back to the unit named in the with clause,
  // where link 0 ends them. Chains share their tails, so one entry may serve many links.
  Elab_All_Entries.Append({needed_by, link});
  return Elab_All_Entries.Last();
}

[[noreturn]] void Fail_Missing_Unit(Name_Id withed, Unit_Id before) {
  auto name = [](Name_Id n) {
    std::string s = Namet::Name_As_String(n);
    // Drops the two-character suffix that tells spec from body, so that "a.b%s" is reported as
    // "A.B"; the message adds the kind only for the unit that needs the missing one.
    if (s.size() > 2 && s[s.size() - 2] == '%')
      s.resize(s.size() - 2);
    return Volebind::Mixed_Case(s);
  };
  const ALI::Unit_Type t = U_Rec(before).Unit_Type;
  Osint::Fail_With_Message("could not find unit " + name(withed) + " needed by " +
                           name(U_Rec(before).Unit_Name) +
                           (t == Is_Body || t == Is_Body_Only ? " (Body)" : " (Spec)"));
}

// The walk of an Elaborate_All: every unit reachable from BEFORE through with clauses and
// from a spec to its body is linked before AFTER, once, with the chain that reached it.
// Explicit frames keep the order of a depth-first walk without one call per unit.
void Add_Elaborate_All_Links(Unit_Id before, Unit_Id after, Link_Reason r, Int chain) {
  struct Frame {
    // One unit under search, with its place in its with clauses, so that the walk can resume there
    // after a unit below it is finished.
    Unit_Id Unit;
    Int Chain;
    ALI::With_Id Next_With;
    bool Body_Done;
  };
  std::vector<Frame> stack;
  auto enter = [&](Unit_Id u, Int c) {
    // Visited is what ends the walk on mutually dependent units and keeps each unit to one link.
    // The caller must clear it for all units before each walk.
    if (UNR[u].Visited)
      return;
    UNR[u].Visited = true;
    Add_Successor_Link(u, after, r, c);
    stack.push_back({u, c, U_Rec(u).First_With, false});
  };
  enter(before, chain);
  while (!stack.empty()) {
    Frame& f = stack.back();
    // Unit and Chain are copied because enter may grow the stack and leave f dangling. For the
    // same reason Next_With and Body_Done are updated before enter is called.
    const Unit_Id u = f.Unit;
    const Int c = f.Chain;
    if (f.Next_With <= U_Rec(u).Last_With) {
      const ALI::With_Record w = ALI::Withs[f.Next_With++];
      if (w.ALI_File == Types::No_Name || w.SAL_Interface || w.Limited_With)
        continue;
      // Row 0 is no unit, so a name outside the closure ends the bind here instead of being
      // entered.
      if (Unit_Of(w.Unit_Name) == 0)
        Fail_Missing_Unit(w.Unit_Name, u);
      enter(Unit_Of(w.Unit_Name), New_Elab_All_Entry(w.Unit_Name, c));
      continue;
    }
    // Once the with clauses of a spec are used up, its body in the row before is entered too,
    // because calling into a unit may need whatever its body withs.
    if (!f.Body_Done && U_Rec(u).Unit_Type == Is_Spec) {
      f.Body_Done = true;
      enter(u - 1, New_Elab_All_Entry(U_Rec(u - 1).Unit_Name, c));
      continue;
    }
    stack.pop_back();
  }
}

} // namespace

// Links consecutive units of the forced-order file; after a duplicate or a unit outside the
// closure the rest is still checked and reported, but nothing more is linked.
void Apply_Forced_Order() {
  Butil::Forced_Units_Iterator iter = Butil::Iterate_Forced_Units();
  std::unordered_map<Name_Id, Int> first_line;
  // The last unit accepted from the file. Each accepted unit is linked after it, so the lines A,
  // B, C give the links A to B and B to C.
  Unit_Id prev = 0;
  bool stop_linking = false;
  while (Butil::Has_Next(iter)) {
    Name_Id name;
    Int line;
    Butil::Next(iter, name, line);
    auto [it, fresh] = first_line.try_emplace(name, line);
    if (!fresh) {
      // Messages of this function are limited to the new pass, so that a bind that runs both
      // passes does not print them twice. The linking itself is done in both.
      if (New_Pass_Active) {
        Binderr::Msg_Insert_Nat_1 = line;
        Binderr::Msg_Insert_Unit_1 = name;
        Binderr::Msg_Insert_Nat_2 = it->second;
        Binderr::Post_Binder_Message(":#: duplicate unit name $ from line #",
                                     *Opt::Forced_Order_File);
      }
      stop_linking = true;
      continue;
    }
    const Unit_Id u = Unit_Of(name);
    if (u == 0) {
      if (New_Pass_Active)
        Write_Line("\"" + Namet::Name_As_String(name) + "\": not present; ignored");
      stop_linking = true;
      continue;
    }
    if (stop_linking)
      continue;
    if (Fname::Is_Internal_File(U_Rec(u).Source_File, true)) {
      if (New_Pass_Active)
        Write_Line("\"" + Namet::Name_As_String(name) + "\": predefined unit ignored");
      // A predefined unit is passed over without touching prev or stopping the linking: with A, a
      // predefined unit and C in the file, A is still linked before C.
      continue;
    }
    if (prev != 0) {
      if (New_Pass_Active) {
        Write_Unit(prev);
        Output::Write_String(" <-- ");
        Write_Unit(u);
        Output::Write_End_Of_Line();
      }
      Add_Successor_Link(prev, u, Forced);
    }
    prev = u;
  }
}

void Reset_Legacy_Tables() {
  // Choosing units uses up the counts and links, so a second pass cannot start from what the first
  // left behind. This must run before Gather_Links, which adds to UNR and Succ.
  Units_Chosen = 0;
  Units_Left = ALI::Unit.Last();
  Succ.Init();
  Elab_All_Entries.Init();
  UNR.Init();
  for (Unit_Id u = 1; u <= ALI::Unit.Last(); ++u)
    UNR.Append({});
  // One row more than there are units, since the rows are indexed by unit numbers that start at 1.
  Component_Units.assign(static_cast<std::size_t>(ALI::Unit.Last()) + 1, {});
}

void Add_Successor_Link(Unit_Id before, Unit_Id after, Link_Reason r, Int chain) {
  // The new link goes to the head of the successor list of before, so later links are followed
  // first. Current_Unit is stored as the unit to name when the link is explained.
  Succ.Append({before, after, UNR[before].Successors, r, false, Current_Unit, chain});
  const Int s = Succ.Last();
  UNR[before].Successors = s;
  // A body whose spec has Elaborate_Body follows that spec at once, so what must precede the body
  // must precede the spec. With the body in row 3 and its spec in row 4, a link from 7 to 3
  // becomes one from 7 to 4 and is marked Elab_Body. The link from the spec itself is left alone:
  // turned into 4 to 4, it would keep the count of row 4 above zero for good.
  if (U_Rec(after).Unit_Type == Is_Body && U_Rec(after + 1).Elaborate_Body && after + 1 != before) {
    Succ[s].After = after + 1;
    Succ[s].Elab_Body = true;
    ++UNR[after + 1].Num_Pred;
  } else {
    ++UNR[after].Num_Pred;
  }
}

void Gather_Links() {
  for (Unit_Id u = 1; u <= ALI::Unit.Last(); ++u) {
    // Add_Successor_Link reads this global to record which unit caused the link. Forced links,
    // added after the loop, carry the last unit, but their explanation does not print it.
    Current_Unit = u;
    const ALI::Unit_Record& ur = U_Rec(u);
    if (ur.SAL_Interface)
      continue;
    // The spec of a body is in the next row and must come first.
    if (ur.Unit_Type == Is_Body)
      Add_Successor_Link(u + 1, u, Spec_First);
    for (ALI::With_Id wi = ur.First_With; wi <= ur.Last_With; ++wi) {
      const ALI::With_Record w = ALI::Withs[wi];
      if (w.Source_File == Types::No_Name || w.SAL_Interface)
        continue;
      const Unit_Id withed = Unit_Of(w.Unit_Name);
      if (withed == 0) {
        if (New_Pass_Active) {
          Binderr::Msg_Insert_File_1 = ur.Source_File;
          Binderr::Msg_Insert_Unit_1 = w.Unit_Name;
          Binderr::Post_Binder_Message("{ depends on $ which no longer exists");
        }
        continue;
      }
      const bool all = w.Elaborate_All || w.Elab_All_Desirable;
      // Only the old pass expands Elaborate_All into a link for each unit reachable from the
      // withed one. In the new pass such a clause falls through to the cases below, and the order
      // of components has to cover the rest.
      if (all && !New_Pass_Active) {
        // Each clause needs its own closure, so the marks of an earlier walk are cleared;
        // otherwise units reached for one clause would get no link for the next.
        for (Unit_Id v = 1; v <= UNR.Last(); ++v)
          UNR[v].Visited = false;
        Add_Elaborate_All_Links(withed, u, w.Elaborate_All ? Elab_All : Elab_All_Desirable,
                                New_Elab_All_Entry(w.Unit_Name, 0));
      } else if ((w.Elaborate && w.ALI_File != Types::No_Name) || w.Elab_Desirable) {
        const bool plain = w.Elaborate && w.ALI_File != Types::No_Name;
        Add_Successor_Link(withed, u, Withed);
        if (U_Rec(withed).Unit_Type == Is_Spec)
          Add_Successor_Link(withed - 1, u, plain ? Elab : Elab_Desirable);
      } else if (!w.Limited_With) {
        Add_Successor_Link(withed, u, Withed);
      }
    }
  }
  // Forced links come last and are not checked here against the others; if they contradict one,
  // the pass finds a circularity and explains it.
  if (Opt::Forced_Order_File)
    Apply_Forced_Order();
  if ((Opt::Show_Elab_Dependencies || Debug::Debug_Flag_E) && New_Pass_Active)
    Elab_Listings::Write_Legacy_Dependencies();
}

// ---------------------------------------------------------------------------------------
// Choosing units

namespace {

void Trace_Rule(std::string_view text) {
  if (Debug::Debug_Flag_B)
    Write_Line(text);
}

bool Decide(bool result, std::string_view text) {
  Trace_Rule(text);
  return result;
}

bool Decide(bool result, std::string_view if_true, std::string_view if_false) {
  Trace_Rule(result ? if_true : if_false);
  return result;
}

// A rule over a property that at most one of the two units has decides for the unit that has
// it (FOR_HOLDER) or against it, with its -db line; when both or neither have it the next rule
// decides.
std::optional<bool> One_Holds(bool has1, bool has2, bool for_holder, std::string_view property) {
  if (has1 == has2)
    return std::nullopt;
  // The holder wins when for_holder is true and loses when it is false. If only u2 has the
  // property and for_holder is false, has1 equals for_holder and u1 is chosen.
  const bool result = has1 == for_holder;
  if (Debug::Debug_Flag_B)
    Write_Line(std::string(result ? "  True: " : "  False: ") + (has1 ? "u1 is " : "u2 is ") +
               std::string(property) + (has1 ? ", u2 is not" : ", u1 is not"));
  return result;
}

// The Num_Pred of the row before U: its body when U is a spec with one. A unit in the first
// row (a spec alone, which a library file may still mark Elaborate_Body or
// Elaborate_Body_Desirable) has no row before it and counts 0.
Int Body_Num_Pred(Unit_Id u) {
  return u > 1 ? UNR[u - 1].Num_Pred : 0;
}

// Says whether u1 should replace u2, trying the rules from strongest to weakest and stopping at
// the first that tells them apart. Add_Candidate packs the same rules, in the same order, into its
// class number, so a change here must be made there too.
bool Better_Choice_Optimistic(Unit_Id u1, Unit_Id u2) {
  const bool w1 = Is_Waiting_Body(u1), w2 = Is_Waiting_Body(u2);
  const ALI::Unit_Record &r1 = U_Rec(u1), &r2 = U_Rec(u2);
  if (const std::optional<bool> d = One_Holds(w1, w2, true, "waiting body"))
    return *d;
  if (const std::optional<bool> d = One_Holds(r1.Predefined, r2.Predefined, true, "predefined"))
    return *d;
  if (const std::optional<bool> d = One_Holds(r1.Internal, r2.Internal, true, "internal"))
    return *d;
  const bool p1 = Is_Pure_Or_Preelab(u1), p2 = Is_Pure_Or_Preelab(u2);
  if (const std::optional<bool> d = One_Holds(p1, p2, true, "pure/preelab"))
    return *d;
  const bool b1 = Is_A_Body(u1), b2 = Is_A_Body(u2);
  if (const std::optional<bool> d = One_Holds(b1, b2, true, "body"))
    return *d;
  // Of two waiting bodies, the one whose spec was chosen later wins, which keeps a body close to
  // its spec: specs at positions 5 and 9 give the choice to the body of the second.
  if (w1 && w2)
    return Decide(UNR[u1 + 1].Chosen_Position > UNR[u2 + 1].Chosen_Position,
                  "  True: based on waiting body elab positions",
                  "  False: based on waiting body elab positions");
  if (!Debug::Debug_Flag_O) {
    const bool e1 = r1.Elaborate_Body_Desirable, e2 = r2.Elaborate_Body_Desirable;
    if (e2 && !e1)
      return true;
    if (e1 && !e2)
      return Decide(false, "  False: u1 is elab body desirable, u2 is not");
    // The unit whose body has fewer predecessors left wins. On equal counts the answer is false
    // and u2 stays, so in a walk the result depends on which unit was met first.
    if (e1 && e2)
      return Decide(Body_Num_Pred(u1) < Body_Num_Pred(u2), "  True based on Num_Pred compare",
                    "  False based on Num_Pred compare");
  }
  // Between two specs of one component, the one whose body waits for fewer predecessors goes
  // first: a count of 1 beats 3, whatever the names. Equal counts are left to the alphabetical
  // rule.
  if (New_Pass_Active && UNR[u1].Component_Root == UNR[u2].Component_Root &&
      r1.Unit_Type == Is_Spec && r2.Unit_Type == Is_Spec &&
      Body_Num_Pred(u1) != Body_Num_Pred(u2)) {
    const bool result = Body_Num_Pred(u1) < Body_Num_Pred(u2);
    if (Debug::Debug_Flag_B) {
      Output::Write_String(result ? "  True: same SCC; " : "  False: same SCC; ");
      Output::Write_Integer(Body_Num_Pred(u1));
      Output::Write_String(result ? " < " : " > ");
      Output::Write_Integer(Body_Num_Pred(u2));
      Output::Write_End_Of_Line();
    }
    return result;
  }
  return Decide(Butil::Uname_Less(r1.Unit_Name, r2.Unit_Name), "  choose on alpha order");
}

// Turns round most of the optimistic preferences: waiting bodies and bodies in general lose, an
// earlier spec position wins among waiting bodies, and names are compared in reverse. Predefined,
// internal and pure or preelaborable units are still preferred, and these rules come before the
// one on waiting bodies. The pessimistic class number in Add_Candidate follows this order.
bool Better_Choice_Pessimistic(Unit_Id u1, Unit_Id u2) {
  const bool w1 = Is_Waiting_Body(u1), w2 = Is_Waiting_Body(u2);
  const ALI::Unit_Record &r1 = U_Rec(u1), &r2 = U_Rec(u2);
  if (const std::optional<bool> d = One_Holds(r1.Predefined, r2.Predefined, true, "predefined"))
    return *d;
  if (const std::optional<bool> d = One_Holds(r1.Internal, r2.Internal, true, "internal"))
    return *d;
  const bool p1 = Is_Pure_Or_Preelab(u1), p2 = Is_Pure_Or_Preelab(u2);
  if (const std::optional<bool> d = One_Holds(p1, p2, true, "pure/preelab"))
    return *d;
  if (const std::optional<bool> d = One_Holds(w1, w2, false, "waiting body"))
    return *d;
  const bool b1 = Is_A_Body(u1), b2 = Is_A_Body(u2);
  if (const std::optional<bool> d = One_Holds(b1, b2, false, "body"))
    return *d;
  if (w1 && w2)
    return Decide(UNR[u1 + 1].Chosen_Position < UNR[u2 + 1].Chosen_Position,
                  "  True: based on waiting body elab positions",
                  "  False: based on waiting body elab positions");
  if (!Debug::Debug_Flag_O) {
    const bool e1 = r1.Elaborate_Body_Desirable, e2 = r2.Elaborate_Body_Desirable;
    if (e2 && !e1)
      return false;
    if (e1 && !e2)
      return Decide(true, "  True: u1 is elab body desirable, u2 is not");
    // The unit whose body has more predecessors wins, and equal counts give true, so among equals
    // in a walk the unit met last is kept.
    if (e1 && e2)
      return Decide(Body_Num_Pred(u1) >= Body_Num_Pred(u2), "  True based on Num_Pred compare",
                    "  False based on Num_Pred compare");
  }
  return Decide(Butil::Uname_Less(r2.Unit_Name, r1.Unit_Name), "  choose on reverse alpha order");
}

// The no-predecessor list is doubly linked, so that a chosen unit anywhere in it leaves in
// constant time. Beside it the units a choice may take (all of the list, or in the new pass
// those whose component is ready) are kept by class: the rules of the choice that compare
// fixed properties, in their order, make a class number, higher being better, and within a
// class an ordering key (the spec's position for waiting bodies, the name otherwise) decides
// the rules that follow. The best unit of a walk over the list is then the first of the best
// class, unless the rules that decide in that class depend on the walk's order (Num_Pred
// compares of units with Elaborate_Body_Desirable, or two specs of one component in the new
// pass): then, and whenever the walk is traced, the list is walked as it stands.
std::vector<Unit_Id> Prev_No_Pred;
std::vector<bool> In_No_Pred;
std::vector<int> Class_Of;           // -1: not a candidate
// Kept apart from the set because the value to erase must be the one inserted, even if the spec of
// the unit has got a position in between.
std::vector<int64_t> Key_Of;         // the ordering key within the class
std::vector<Int> Name_Rank;          // the units by Butil.Uname_Less order
std::vector<Int> Specs_In_Component; // candidates of kind Is_Spec, in the row of their root
Int Crowded_Components = 0;          // components with two or more of them
constexpr int Class_Count = 64;
// Each set is sorted by key, smallest first, so its first element is the best of the class. Keys
// are negated where the larger value should win.
std::set<std::pair<int64_t, Unit_Id>> Classes[Class_Count];
// These must match the shifts in Add_Candidate: w << 5 in the optimistic number and !w << 2 in the
// pessimistic one. Best_By_Class reads them to recognise a class of waiting bodies.
constexpr int Waiting_Class_Bit_Optimistic = 32, Not_Waiting_Class_Bit_Pessimistic = 4;

void Reset_Candidates() {
  // Sized from UNR, so the tables must already be filled for the current pass. Row 0 is unused.
  const std::size_t n = static_cast<std::size_t>(UNR.Last()) + 1;
  Prev_No_Pred.assign(n, 0);
  In_No_Pred.assign(n, false);
  Class_Of.assign(n, -1);
  Key_Of.assign(n, 0);
  Specs_In_Component.assign(n, 0);
  Crowded_Components = 0;
  for (auto& c : Classes)
    c.clear();
  std::vector<Unit_Id> units;
  std::vector<std::string> names(n);
  for (Unit_Id u = 1; u <= UNR.Last(); ++u) {
    units.push_back(u);
    names[u] = Namet::Name_As_String(U_Rec(u).Unit_Name);
  }
  // The byte order of the stored names, the shorter first when one is a prefix of the other.
  std::sort(units.begin(), units.end(), [&](Unit_Id a, Unit_Id b) { return names[a] < names[b]; });
  // Ranks replace string compares while choosing: a unit's place in the sorted names orders it as
  // its name would.
  Name_Rank.assign(n, 0);
  for (std::size_t i = 0; i < units.size(); ++i)
    Name_Rank[units[i]] = static_cast<Int>(i);
}

bool Is_Ready(Unit_Id u) {
  // In the new pass a unit may be taken only when no link from outside still enters its component.
  // The old pass has no such condition.
  return !New_Pass_Active || UNR[UNR[u].Component_Root].SCC_Num_Pred == 0;
}

void Add_Candidate(Unit_Id u) {
  // A unit can be offered twice, when it joins the list and when its component becomes ready, and
  // must be filed and counted once.
  if (Class_Of[u] >= 0)
    return;
  const ALI::Unit_Record& r = U_Rec(u);
  const bool w = Is_Waiting_Body(u), pp = Is_Pure_Or_Preelab(u), b = Is_A_Body(u);
  // A waiting body is decided by the positions of the specs before Elaborate_Body_Desirable
  // is looked at, and -do leaves that flag out.
  const bool use_e = !w && !Debug::Debug_Flag_O, e = r.Elaborate_Body_Desirable;
  int c;
  int64_t key;
  if (!Opt::Pessimistic_Order) {
    // Each rule takes one bit, the strongest highest, so comparing numbers applies the rules in
    // order. A waiting body with no other property gets 32 + 2 + 1 = 35, while a spec that is
    // predefined and pure, but neither internal nor Elaborate_Body_Desirable, gets 16 + 4 + 1 = 21
    // and loses.
    c = w << 5 | r.Predefined << 4 | r.Internal << 3 | pp << 2 | b << 1 | (use_e ? !e : 1);
    key = w ? -int64_t{UNR[u + 1].Chosen_Position} : Name_Rank[u];
  } else {
    // The same idea with the pessimistic rules, where being a waiting body or a body clears a bit.
    // A waiting body with no other property gets 1, and a plain spec without
    // Elaborate_Body_Desirable gets 4 + 2 = 6 and wins.
    c = r.Predefined << 5 | r.Internal << 4 | pp << 3 | !w << 2 | !b << 1 | (use_e ? e : 1);
    key = w ? int64_t{UNR[u + 1].Chosen_Position} : -int64_t{Name_Rank[u]};
  }
  Class_Of[u] = c;
  Key_Of[u] = key;
  Classes[c].insert({key, u});
  // The component becomes crowded on reaching its second candidate spec; Drop_Candidate undoes
  // this when the count falls from 2 to 1.
  if (New_Pass_Active && r.Unit_Type == Is_Spec && ++Specs_In_Component[UNR[u].Component_Root] == 2)
    ++Crowded_Components;
}

void Drop_Candidate(Unit_Id u) {
  if (Class_Of[u] < 0)
    return;
  // Uses the stored class and key rather than working them out again, since the unit may have
  // become a waiting body after it was filed.
  Classes[Class_Of[u]].erase({Key_Of[u], u});
  Class_Of[u] = -1;
  if (New_Pass_Active && U_Rec(u).Unit_Type == Is_Spec &&
      Specs_In_Component[UNR[u].Component_Root]-- == 2)
    --Crowded_Components;
}

void Push_No_Pred(Unit_Id u) {
  if (In_No_Pred[u])
    return;
  In_No_Pred[u] = true;
  // Units are put at the head. Build_No_Pred_List adds them in rising order, so a walk at first
  // meets the highest unit number first, and that decides ties in the compares of Num_Pred.
  UNR[u].Next_No_Pred = No_Pred_Head;
  Prev_No_Pred[u] = 0;
  if (No_Pred_Head != 0)
    Prev_No_Pred[No_Pred_Head] = u;
  No_Pred_Head = u;
  // If the component is not ready yet, the unit is on the list without being a candidate;
  // Choose_Unit files it when the component's last outside link is gone.
  if (Is_Ready(u))
    Add_Candidate(u);
}

void Remove_From_No_Pred(Unit_Id u) {
  // Find_Link chooses units that still have predecessors and so are not on the list; there is
  // nothing to unlink for them.
  if (!In_No_Pred[u])
    return;
  In_No_Pred[u] = false;
  const Unit_Id next = UNR[u].Next_No_Pred, prev = Prev_No_Pred[u];
  if (prev == 0)
    No_Pred_Head = next;
  else
    UNR[prev].Next_No_Pred = next;
  if (next != 0)
    Prev_No_Pred[next] = prev;
  Drop_Candidate(u);
}

// The best candidate without a walk, or -1 when the walk must decide.
Unit_Id Best_By_Class() {
  // The traces print each unit considered and each rule applied, which only the walk does.
  if (Debug::Debug_Flag_N || Debug::Debug_Flag_B)
    return -1;
  // The highest class with a member holds the best unit, as a class number already settles every
  // rule on fixed properties.
  for (int c = Class_Count - 1; c >= 0; --c) {
    if (Classes[c].empty())
      continue;
    // Waiting bodies are decided by the positions of their specs alone.
    const bool waiting_class = Opt::Pessimistic_Order ? (c & Not_Waiting_Class_Bit_Pessimistic) == 0
                                                      : (c & Waiting_Class_Bit_Optimistic) != 0;
    if (!waiting_class) {
      const bool e = Opt::Pessimistic_Order ? (c & 1) != 0 : (c & 1) == 0;
      // In this class all units are Elaborate_Body_Desirable, and the next rule compares the
      // Num_Pred of their bodies. Those counts change as units are chosen, so no stored key can
      // stand for them.
      if (!Debug::Debug_Flag_O && e)
        return -1;
      // Num_Pred inside a component mixed with names across components need not give one order.
      // Let A and C share a component with body counts 2 and 1, and B be in another: A beats B and
      // B beats C by name, but C beats A by count. The winner then depends on the order of the
      // walk. The test counts candidates of all classes, so it may ask for a walk that was not
      // needed.
      if (New_Pass_Active && !Opt::Pessimistic_Order && Crowded_Components > 0)
        return -1;
    }
    return Classes[c].begin()->second;
  }
  // No candidate at all. In the new pass this can happen with units on the list, when none of
  // their components is ready.
  return 0;
}

void Write_Decrement(std::string_view what, Unit_Id u, Int value) {
  Output::Write_String(what);
  Write_Unit(u);
  Output::Write_String(" new value = ");
  Output::Write_Integer(value);
  Output::Write_End_Of_Line();
}

// Gives a unit the next position and takes its links away from its successors. It does not check
// that the unit was free: the passes take care of that, and Find_Link relies on being able to
// choose units that are not.
void Choose_Unit(Elaboration_Order& order, Unit_Id chosen, std::string_view msg) {
  if (Debug::Debug_Flag_C) {
    Output::Write_String("Choosing Unit ");
    Write_Unit(chosen);
    Output::Write_String(msg);
  }
  order.push_back(chosen);
  Remove_From_No_Pred(chosen);
  for (Int s = UNR[chosen].Successors; s != 0; s = Succ[s].Next_Link) {
    const Unit_Id a = Succ[s].After;
    const Int count = --UNR[a].Num_Pred;
    if (Debug::Debug_Flag_N)
      Write_Decrement("  decrementing Num_Pred for unit ", a, count);
    // The component count below is still to be lowered, so a unit freed by the last link into its
    // component is pushed while not ready, and is then filed by the loop over that component.
    if (count == 0)
      Push_No_Pred(a);
    // Mirrors the count made at the end of Compute_Components: each link between two components is
    // taken off once, at the root of the component it enters.
    if (New_Pass_Active && UNR[a].Component_Root != UNR[chosen].Component_Root) {
      const Unit_Id root = UNR[a].Component_Root;
      --UNR[root].SCC_Num_Pred;
      if (Debug::Debug_Flag_N)
        Write_Decrement("  decrementing SCC_Num_Pred for unit ", a, UNR[root].SCC_Num_Pred);
      if (UNR[root].SCC_Num_Pred == 0)
        for (Unit_Id v : Component_Units[root])
          if (In_No_Pred[v])
            Add_Candidate(v);
    }
  }
  --Units_Left;
  ++Units_Chosen;
  if (Debug::Debug_Flag_C) {
    Output::Write_Character(' ');
    // Printed as chosen, left and total, for instance 3+7=10.
    Output::Write_Integer(Units_Chosen);
    Output::Write_Character('+');
    Output::Write_Integer(Units_Left);
    Output::Write_Character('=');
    Output::Write_Integer(UNR.Last());
    Output::Write_End_Of_Line();
  }
  // Set only after the successors are handled. A body freed in the loop above was therefore filed
  // as an ordinary body, and the next step has to file it again.
  UNR[chosen].Chosen_Position = Units_Chosen;
  // Its body, when a candidate, is a waiting body from now on.
  if (chosen > 1 && U_Rec(chosen - 1).Unit_Type == Is_Body && Class_Of[chosen - 1] >= 0) {
    Drop_Candidate(chosen - 1);
    Add_Candidate(chosen - 1);
  }
  // The body of a spec with pragma Elaborate_Body follows it at once. Only a spec of kind
  // Is_Spec has its body in the row before; for any other kind that row is another unit.
  const ALI::Unit_Record& r = U_Rec(chosen);
  // The position test stops a second choice of the same body. Links into such a body were moved to
  // its spec by Add_Successor_Link, so after a normal choice of the spec nothing else holds the
  // body back.
  if (r.Elaborate_Body && r.Unit_Type == Is_Spec && !r.SAL_Interface &&
      UNR[chosen - 1].Chosen_Position == 0)
    Choose_Unit(order, chosen - 1, " [Elaborate_Body]");
}

void Build_No_Pred_List() {
  No_Pred_Head = 0;
  // In the new pass the components must be known by now, because pushing a unit asks whether its
  // component is ready.
  Reset_Candidates();
  for (Unit_Id u = 1; u <= UNR.Last(); ++u)
    if (UNR[u].Num_Pred == 0)
      Push_No_Pred(u);
}

void Trace_Candidate(Unit_Id u) {
  if (!Debug::Debug_Flag_N)
    return;
  Output::Write_String("  considering choice of ");
  Write_Unit(u);
  Output::Write_End_Of_Line();
  if (U_Rec(u).Elaborate_Body) {
    Output::Write_String("    Elaborate_Body = True, Num_Pred for body = ");
    Output::Write_Integer(Body_Num_Pred(u));
    Output::Write_End_Of_Line();
  } else {
    Write_Line("    Elaborate_Body = False");
  }
}

// ---------------------------------------------------------------------------------------
// Components (Tarjan's algorithm with explicit frames)

void Write_Unit_Line(std::string_view lead, Unit_Id u) {
  Output::Write_String(lead);
  Output::Write_Integer(u);
  Output::Write_Character(' ');
  Write_Unit(u);
}

void Compute_Components() {
  const Int last = ALI::Unit.Last();
  // Index 0 means not reached yet, so numbering starts at 1. low is the smallest index known to be
  // reachable within the open part of the search.
  std::vector<Int> index(static_cast<std::size_t>(last) + 1, 0), low(index.size(), 0);
  std::vector<bool> on_stack(index.size(), false);
  std::vector<Unit_Id> stack;
  Int next_index = 1;
  struct Frame {
    Unit_Id Unit;
    bool Spec_Done;
    Int Link;
    Unit_Id Child; // the successor being searched, 0 for none
  };
  std::vector<Frame> frames;
  auto start = [&](Unit_Id v) {
    index[v] = low[v] = next_index++;
    stack.push_back(v);
    on_stack[v] = true;
    // A body starts with Spec_Done false and so gets one extra edge, to its spec in the next row.
    // Together with the Spec_First link the other way, this puts the two in the same component.
    frames.push_back({v, U_Rec(v).Unit_Type != Is_Body, UNR[v].Successors, 0});
  };
  for (Unit_Id root = 1; root <= last; ++root) {
    if (index[root] != 0)
      continue;
    start(root);
    while (!frames.empty()) {
      Frame& f = frames.back();
      const Unit_Id v = f.Unit;
      // The search of a child has just ended. Its low value is passed up here, where a recursive
      // version would do so after the call returns.
      if (f.Child != 0) {
        low[v] = std::min(low[v], low[f.Child]);
        f.Child = 0;
      }
      Unit_Id w = 0;
      if (!f.Spec_Done) {
        f.Spec_Done = true;
        w = v + 1;
      } else if (f.Link != 0) {
        w = Succ[f.Link].After;
        f.Link = Succ[f.Link].Next_Link;
      }
      if (w != 0) {
        if (index[w] == 0) {
          // Child is set before start, which may grow frames and leave f dangling.
          f.Child = w;
          start(w);
        } else if (on_stack[w]) {
          // Units already off the stack belong to a finished component and must not lower the
          // value.
          low[v] = std::min(low[v], index[w]);
        }
        continue;
      }
      // Nothing reached from v leads to a unit before it, so v is the root and its component is
      // everything from v to the top of the stack. With 2, 5, 4, 7 on the stack and v = 5, the
      // component is 5, 4, 7 and 2 stays.
      if (low[v] == index[v]) {
        std::size_t from = stack.size();
        while (stack[from - 1] != v)
          --from;
        --from;
        std::vector<Unit_Id>& units = Component_Units[v];
        units.assign(stack.begin() + static_cast<std::ptrdiff_t>(from), stack.end());
        if (Debug::Debug_Flag_V) {
          Write_Unit_Line("Root = ", v);
          Output::Write_String(" -- ");
          Output::Write_Integer(static_cast<Int>(units.size()));
          Output::Write_String(" units:");
          Output::Write_End_Of_Line();
        }
        for (Unit_Id x : units) {
          on_stack[x] = false;
          UNR[x].Component_Root = v;
          if (Debug::Debug_Flag_V) {
            Write_Unit_Line("   ", x);
            Output::Write_End_Of_Line();
          }
        }
        stack.resize(from);
      }
      frames.pop_back();
    }
  }
  // Links entering each component from outside it. Every link is counted once.
  for (Unit_Id u = 1; u <= UNR.Last(); ++u) {
    UNR[u].Visited = true;
    for (Int s = UNR[u].Successors; s != 0; s = Succ[s].Next_Link) {
      const Unit_Id a = Succ[s].After;
      if (UNR[a].Component_Root != UNR[u].Component_Root)
        ++UNR[UNR[a].Component_Root].SCC_Num_Pred;
    }
  }
}

[[noreturn]] void Diagnose_Elaboration_Problem(Elaboration_Order& order);

void Elab_New(Elaboration_Order& order) {
  Gather_Links();
  Compute_Components();
  Build_No_Pred_List();
  for (;;) {
    if (Debug::Debug_Flag_N)
      Write_Line("Outer loop");
    if (No_Pred_Head == 0) {
      if (Units_Left <= 0)
        break;
      Diagnose_Elaboration_Problem(order);
    }
    Unit_Id best = Best_By_Class();
    // -1 asks for the walk, which starts with no best unit; Better_Choice accepts any unit over 0.
    if (best < 0) {
      best = 0;
      for (Unit_Id u = No_Pred_Head; u != 0; u = UNR[u].Next_No_Pred) {
        Trace_Candidate(u);
        if (UNR[UNR[u].Component_Root].SCC_Num_Pred == 0 && Better_Choice(u, best)) {
          if (Debug::Debug_Flag_N)
            Write_Line("    tentatively chosen (best so far)");
          best = u;
        } else if (Debug::Debug_Flag_N) {
          Write_Line("    SCC not ready");
        }
      }
    }
    // Units are free, but each waits in a component that others must still precede. This pass
    // cannot go on, so it leaves a partial order, and Legacy_Elaboration_Order sees from its size
    // that it must be replaced.
    if (best == 0) {
      Old_Pass_Needed = true;
      return;
    }
    Choose_Unit(order, best, " [Best_So_Far]");
    // The body may already be placed, through Elaborate_Body, when Choose_Unit returns. If not, it
    // follows its spec right away when nothing else holds it back.
    if (U_Rec(best).Unit_Type == Is_Spec && UNR[best - 1].Chosen_Position == 0) {
      const bool ready = UNR[best - 1].Num_Pred == 0;
      if (Debug::Debug_Flag_B) {
        Output::Write_String("Can we choose the body?... ");
        Write_Line(ready ? "Yes!" : "No.");
      }
      if (ready)
        Choose_Unit(order, best - 1, " [body]");
    }
    // Whatever else in the component is free is taken before the next choice, which keeps
    // components together in the order.
    const std::vector<Unit_Id> units = Component_Units[UNR[best].Component_Root];
    // Choosing a later unit of the row can free one already passed over, so the row is gone
    // through until a whole round chooses nothing.
    for (bool again = true; again;) {
      again = false;
      for (Unit_Id v : units) {
        if (UNR[v].Chosen_Position == 0 && UNR[v].Num_Pred == 0) {
          Choose_Unit(order, v, " [same SCC]");
          again = true;
        }
      }
    }
  }
  // An Elaborate_All inside one component cannot be honoured by this pass.
  for (Unit_Id u = 1; u <= ALI::Unit.Last(); ++u) {
    const ALI::Unit_Record& ur = U_Rec(u);
    if (ur.SAL_Interface)
      continue;
    for (ALI::With_Id wi = ur.First_With; wi <= ur.Last_With; ++wi) {
      const ALI::With_Record& w = ALI::Withs[wi];
      if (w.Source_File == Types::No_Name || w.SAL_Interface)
        continue;
      const Unit_Id withed = Unit_Of(w.Unit_Name);
      if (withed != 0 && (w.Elaborate_All || w.Elab_All_Desirable) &&
          UNR[withed].Component_Root == UNR[u].Component_Root)
        Old_Pass_Needed = true;
    }
  }
}

void Elab_Old(Elaboration_Order& order) {
  Gather_Links();
  Build_No_Pred_List();
  for (;;) {
    if (No_Pred_Head == 0) {
      if (Units_Left <= 0)
        return;
      Diagnose_Elaboration_Problem(order);
    }
    // Without the component condition every unit on the list is a candidate, so with a list that
    // is not empty this does not return 0.
    Unit_Id best = Best_By_Class();
    if (best < 0) {
      best = 0;
      for (Unit_Id u = No_Pred_Head; u != 0; u = UNR[u].Next_No_Pred) {
        Trace_Candidate(u);
        if (Better_Choice(u, best)) {
          if (Debug::Debug_Flag_N)
            Write_Line("    tentatively chosen (best so far)");
          best = u;
        }
      }
    }
    Choose_Unit(order, best, " [Elab_Old Best_So_Far]");
  }
}

// ---------------------------------------------------------------------------------------
// Circularities

void Info(std::string_view msg) {
  Binderr::Post_Binder_Info(msg);
}

// An empty line where the information messages go.
void Empty_Info_Line() {
  if (Opt::Brief_Messages || !Opt::Verbose) {
    Output::Use_Standard_Error();
    Output::Write_End_Of_Line();
    Output::Use_Standard_Output();
  }
  if (Opt::Verbose)
    Output::Write_End_Of_Line();
}

void Explain_Elab_All_Chain(Int s) {
  const Successor_Link& link = Succ[s];
  if (link.Reason != Elab_All && link.Reason != Elab_All_Desirable)
    return;
  bool first = true;
  // Starts at the unit that must come first and goes back to the one named in the clause. If U has
  // Elaborate_All on A and A withs B, the link from B to U reads: B is withed by A, which is
  // withed by U. A name ending in b is a body, and the entry after it is its spec.
  for (Int l = link.Elab_All_Link; l != 0; l = Elab_All_Entries[l].Next_Entry) {
    const Name_Id needed = Elab_All_Entries[l].Needed_By;
    Binderr::Msg_Insert_Unit_1 = needed;
    Info("        $");
    const std::string text = Namet::Name_As_String(needed);
    if (!text.empty() && text.back() == 'b')
      Info(first ? "           must be elaborated along with its spec:"
                 : "           which must be elaborated along with its spec:");
    else
      Info(first ? "           is withed by:" : "           which is withed by:");
    first = false;
  }
  Binderr::Msg_Insert_Unit_1 = U_Rec(link.After).Unit_Name;
  Info("        $");
}

void Write_Unchosen_Units() {
  Write_Line("");
  Write_Line("");
  Write_Line("Diagnose_Elaboration_Problem called");
  Write_Line("List of remaining unchosen units and predecessors");
  for (Unit_Id u = 1; u <= UNR.Last(); ++u) {
    if (UNR[u].Chosen_Position != 0)
      continue;
    Int count = UNR[u].Num_Pred;
    Write_Line("");
    Output::Write_String("  Unchosen unit: #");
    Output::Write_Integer(u);
    Output::Write_String("  ");
    Write_Unit(u);
    Output::Write_String(" (Num_Pred = ");
    Output::Write_Integer(count);
    Output::Write_Character(')');
    Output::Write_End_Of_Line();
    if (count == 0)
      Write_Line(U_Rec(u).Elaborate_Body ? "    (not chosen because of Elaborate_Body)"
                                         : "  ****************** why not chosen?");
    // Links from chosen units were already taken off Num_Pred, so the links from unchosen ones
    // should account for exactly what is left of it.
    for (Int s = 1; s <= Succ.Last(); ++s) {
      if (Succ[s].After != u || UNR[Succ[s].Before].Chosen_Position != 0)
        continue;
      --count;
      Output::Write_String("    unchosen predecessor: #");
      Output::Write_Integer(Succ[s].Before);
      Output::Write_String("  ");
      Write_Unit(Succ[s].Before);
      Output::Write_End_Of_Line();
    }
    if (count != 0)
      Write_Line("  **************** Num_Pred value wrong!");
  }
}

// A cycle through START among the units left, found depth-first along the successor lists
// (newest link first); its links are explained from the one that returns to START back to
// the one that leaves it.
bool Find_Link(Elaboration_Order& order, Unit_Id start) {
  struct Frame {
    Unit_Id Unit;
    Int Link; // the link being followed, or the next to follow
    bool Started;
  };
  std::vector<Frame> frames;
  // The caller has marked the units already chosen as Visited, which keeps the search among those
  // left.
  UNR[start].Visited = true;
  frames.push_back({start, UNR[start].Successors, false});
  while (!frames.empty()) {
    Frame& f = frames.back();
    // On coming back to a frame its link has been tried, so it moves on to the next. Until then
    // Link stays on the link being followed, so the frames together hold the path from start.
    if (f.Started)
      f.Link = Succ[f.Link].Next_Link;
    f.Started = true;
    if (f.Link == 0) {
      frames.pop_back();
      continue;
    }
    const Unit_Id w = Succ[f.Link].After;
    if (w == start) {
      Choose_Unit(order, start, " [Find_Link: base]");
      // For a cycle from A to B to C and back, this explains C before A, then B before C, then A
      // before B. The caller raises as soon as this returns, so no finished order comes out of
      // these choices.
      for (std::size_t i = frames.size(); i-- > 0;) {
        Explain_Link(frames[i].Link);
        Choose_Unit(order, frames[i].Unit, " [Find_Link: recursive]");
      }
      return true;
    }
    if (UNR[w].Visited)
      continue;
    UNR[w].Visited = true;
    frames.push_back({w, UNR[w].Successors, false});
  }
  return false;
}

void Diagnose_Elaboration_Problem(Elaboration_Order& order) {
  Output::Use_Standard_Error();
  if (Debug::Debug_Flag_N)
    Write_Unchosen_Units();
  Binderr::Post_Binder_Message("elaboration circularity detected");
  // Not every unit left is on a cycle; some merely wait for one. Each is tried as a start, with
  // fresh marks, until one leads back to itself.
  for (Unit_Id u = 1; u <= UNR.Last(); ++u) {
    if (UNR[u].Chosen_Position != 0)
      continue;
    for (Unit_Id v = 1; v <= UNR.Last(); ++v)
      UNR[v].Visited = UNR[v].Chosen_Position != 0;
    if (Find_Link(order, u))
      Ada::Exceptions::Raise_Exception(Types::Unrecoverable_Error);
  }
  // The passes come here with units left and none free. As each of those then waits for another,
  // following predecessors must end in a cycle, so reaching this point means the counts and links
  // disagree.
  Ada::Exceptions::Raise_Exception(Standard::Program_Error,
                                   "no circularity found among the units left");
}

} // namespace

bool Better_Choice(Unit_Id u1, Unit_Id u2) {
  // Lets the walks start from 0: the first unit considered is taken without a comparison.
  if (u2 == 0)
    return true;
  if (Debug::Debug_Flag_B) {
    Output::Write_String(Opt::Pessimistic_Order ? "Better_Choice_Pessimistic ("
                                                : "Better_Choice_Optimistic (");
    Write_Unit(u1);
    Output::Write_String(", ");
    Write_Unit(u2);
    Output::Write_Character(')');
    Output::Write_End_Of_Line();
  }
  return Opt::Pessimistic_Order ? Better_Choice_Pessimistic(u1, u2)
                                : Better_Choice_Optimistic(u1, u2);
}

void Explain_Link(Int s) {
  const Successor_Link& link = Succ[s];
  // Links that touch internal units are left out, so an explained cycle may show gaps unless
  // Debug_Flag_A is set.
  if (!Debug::Debug_Flag_A && (Fname::Is_Internal_File(U_Rec(link.Before).Source_File, true) ||
                               Fname::Is_Internal_File(U_Rec(link.After).Source_File, true)))
    return;
  Binderr::Msg_Insert_Unit_1 = U_Rec(link.Before).Unit_Name;
  // For a link moved from a body to its spec, After is the spec and the row before it is the body
  // first meant. The body is named here, and the part on Elaborate_Body below goes on to the spec.
  Binderr::Msg_Insert_Unit_2 = U_Rec(link.Elab_Body ? link.After - 1 : link.After).Unit_Name;
  Info("  $ must be elaborated before $");
  Binderr::Msg_Insert_Unit_1 = U_Rec(link.Reason_Unit).Unit_Name;
  switch (link.Reason) {
  case Withed:
    Info("     reason: with clause");
    break;
  case Forced:
    Info("     reason: forced by -f switch");
    break;
  case Elab:
    Info("     reason: pragma Elaborate in unit $");
    break;
  case Elab_All:
    Info("     reason: pragma Elaborate_All in unit $");
    break;
  case Elab_All_Desirable:
    Info("     reason: implicit Elaborate_All in unit $");
    Info("     recompile $ with -voleel for full details");
    break;
  case Elab_Desirable:
    Info("     reason: implicit Elaborate in unit $");
    Info("     recompile $ with -voleel for full details");
    break;
  case Spec_First:
    Info("     reason: spec always elaborated before body");
    break;
  }
  Explain_Elab_All_Chain(s);
  if (link.Elab_Body) {
    // Set again because explaining the chain has overwritten the first insertion.
    Binderr::Msg_Insert_Unit_1 = U_Rec(link.Before).Unit_Name;
    Binderr::Msg_Insert_Unit_2 = U_Rec(link.After).Unit_Name;
    Info("  $ must therefore be elaborated before $");
    Binderr::Msg_Insert_Unit_1 = U_Rec(link.After).Unit_Name;
    Info("     (because $ has a pragma Elaborate_Body)");
  }
  if (!Opt::Zero_Formatting)
    Empty_Info_Line();
}

// Expects an empty order, because the passes append to it and its size is compared with the number
// of units. A circularity leaves by an exception, before any Elab_Position is set.
void Legacy_Elaboration_Order(Elaboration_Order& order) {
  if (Opt::Pessimistic_Order) {
    Binderr::Post_Binder_Message("?use of -p switch questionable");
    Binderr::Post_Binder_Message("?since all units compiled with static elaboration model");
  }
  // The pessimistic switch asks for the old order but still runs the new pass first; the two debug
  // flags skip the new pass.
  const bool old_order_wanted =
      Opt::Pessimistic_Order || Debug::Debug_Flag_O || Debug::Debug_Flag_P;
  if (!Debug::Debug_Flag_O && !Debug::Debug_Flag_P) {
    if (Debug::Debug_Flag_V)
      Write_Line("Doing new...");
    New_Pass_Active = true;
    Reset_Legacy_Tables();
    Elab_New(order);
  }
  // Old_Pass_Needed may be set although the new order is complete, by an Elaborate_All inside one
  // component. The old pass then still runs and raises if that makes a circularity; if it
  // succeeds, its order is dropped and the new one is kept.
  if (old_order_wanted || Old_Pass_Needed) {
    if (Debug::Debug_Flag_V)
      Write_Line("Doing old...");
    New_Pass_Active = false;
    Reset_Legacy_Tables();
    Elaboration_Order old_order;
    Elab_Old(old_order);
    // The old order replaces the new one when it was asked for, and also when the new pass
    // stopped before placing every unit: an incomplete order cannot be elaborated.
    if (old_order_wanted || static_cast<Int>(order.size()) < ALI::Unit.Last())
      order = std::move(old_order);
  }
  // Positions count from 1 and are stored from the order finally kept, whichever pass made it.
  for (std::size_t p = 0; p < order.size(); ++p)
    ALI::Unit[order[p]].Elab_Position = static_cast<Int>(p + 1);
  if (Binderr::Errors_Detected == 0) {
    if (Opt::Show_Elab_Order)
      Elab_Listings::Write_Legacy_Order(order, Opt::Zero_Formatting ? "" : "ELABORATION ORDER");
    if (Opt::List_Closure)
      Elab_Listings::Write_Legacy_Closure(order);
  }
}

} // namespace Binde
