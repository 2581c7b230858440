// Unit Binde: the legacy elaboration order engine of -H. Its graph has one node per row of
// the ALI Unit table and one successor link per "Before must be elaborated before After";
// links come from with clauses, pragmas Elaborate, Elaborate_All and Elaborate_Body, specs
// before their bodies and the forced-order file of -f. A new pass elaborates strongly
// connected components whole; an old pass (-p, -do, -dp, or when the new pass cannot honour
// an Elaborate_All) adds the transitive Elaborate_All links. A circularity is explained link
// by link on standard error and ends the bind.
#pragma once

#include "ada/bind/elab_order.h"
#include "ada/frontend/ali.h"
#include "ada/frontend/table.h"
#include "ada/frontend/types.h"

#include <cstdint>

namespace Binde {

using ALI::Unit_Id;
using Types::Int;

enum Link_Reason : uint8_t {
  Withed,
  Forced,
  Elab,
  Elab_All,
  Elab_All_Desirable,
  Elab_Desirable,
  Spec_First
};

// One successor link: Before is elaborated before After.
struct Successor_Link {
  Unit_Id Before;
  Unit_Id After;
  Int Next_Link; // next link in Before's list, 0 ends it
  Link_Reason Reason;
  bool Elab_Body;      // diverted from a body to its spec with pragma Elaborate_Body
  Unit_Id Reason_Unit; // the unit whose with clause made the link
  Int Elab_All_Link;   // head of the chain explaining an Elaborate_All link, 0 for none
};

struct Elab_All_Entry {
  Types::Name_Id Needed_By;
  Int Next_Entry;
};

// The engine's data of one unit (same numbers as the Unit table).
struct Unit_Node_Record {
  Int Successors; // head of the list of links from this unit, newest first
  Int Num_Pred;   // links into this unit whose Before is not chosen yet
  Unit_Id Next_No_Pred;
  bool Visited;
  Int Chosen_Position; // 0 until chosen in the current pass
  Unit_Id Component_Root;
  Int SCC_Num_Pred; // in a root's row: links entering the component from unchosen units
};

inline Table::Table<Successor_Link, 1, 500, 200> Succ{"Succ", "table", "binde:46"};
inline Table::Table<Elab_All_Entry, 1, 2000, 200> Elab_All_Entries{"Elab_All_Entries", "table",
                                                                   "binde:53"};
inline Table::Table<Unit_Node_Record, 1, 500, 200> UNR{"UNR", "table", "binde:60"};

inline Unit_Id Current_Unit = 0;
inline Int Units_Left = 0;
inline Int Units_Chosen = 0;
inline bool New_Pass_Active = true;
inline bool Old_Pass_Needed = false;

// The engine's entry: fills ORDER and the Elab_Position of every unit, or diagnoses a
// circularity and raises Types.Unrecoverable_Error.
void Legacy_Elaboration_Order(Elaboration_Order& order);

// One pass's tables: empty links, one fresh row per unit, the counters reset.
void Reset_Legacy_Tables();
// All links of one pass from the with clauses, then those of the forced-order file.
void Gather_Links();
void Add_Successor_Link(Unit_Id before, Unit_Id after, Link_Reason r, Int chain = 0);
// Whether U1 is to be elaborated before U2 among units without predecessors (U2 = 0: yes).
bool Better_Choice(Unit_Id u1, Unit_Id u2);
// Writes the explanation of link S (also used by the dependency listing).
void Explain_Link(Int s);

} // namespace Binde
