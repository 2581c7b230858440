// Unit Bindo.Units: which units of the closure the graph-based elaboration engine orders (the
// elaborable units: every row of the ALI Unit table but the interfaces of stand-alone
// libraries), the invocation signatures of their constructs, and the small queries on Unit
// rows that the graphs, builders, elaborators and writers share. The two sets live from
// Initialize_Units to Finalize_Units, one run of the engine; outside it any use raises the
// set's NOT_CREATED exception. Both iterate in the order units were collected (ascending
// unit rows), which fixes the numbering of the graphs built from them.
#pragma once

#include "ada/bind/bindo_sets.h"
#include "ada/frontend/ali.h"
#include "ada/frontend/types.h"

#include <memory>

namespace Bindo::Units {

using ALI::IS_Id;
using ALI::Unit_Id;
using Types::Int;
using Types::Name_Id;

inline constexpr char Unit_Sets_Name[] = "BINDO.UNITS.UNIT_SETS";
inline constexpr char Signature_Sets_Name[] = "BINDO.UNITS.SIGNATURE_SETS";
using Unit_Sets = Sets::Membership_Set<Unit_Sets_Name, Unit_Id>;
using Signature_Sets = Sets::Membership_Set<Signature_Sets_Name, IS_Id>;

// --- Lifetime

// Creates both sets with as many buckets as the Unit table has rows (at least 8).
void Initialize_Units();
// Fills them (phase Unit_Collection): every unit that is no stand-alone library's interface,
// and the signatures of those units' constructs.
void Collect_Elaborable_Units();
// Destroys both sets; afterwards they are not created again until Initialize_Units.
void Finalize_Units();

// The sets themselves, for what only reads them (the tests check their sizing).
const Unit_Sets& Elaborable_Units();
const Signature_Sets& Elaborable_Signatures();

// --- Iteration and counts

// PROCESSOR must not change the set (the iteration is open while it runs).
template <typename Processor> void For_Each_Elaborable_Unit(Processor&& processor);
Unit_Sets::Iterator Iterate_Elaborable_Units();
Int Number_Of_Elaborable_Units();
// U from 1 to the last row of the Unit table.
template <typename Processor> void For_Each_Unit(Processor&& processor);
Int Number_Of_Units();
// A copy that the caller owns, created with Number_Of_Elaborable_Units buckets (at least 8).
std::unique_ptr<Unit_Sets> Copy_Elaborable_Units();

// --- Membership

bool Is_Elaborable_Unit(Unit_Id u);
bool Is_Elaborable_Signature(IS_Id signature);

// --- Unit lookups

// The unit that bears NAME (the reader keeps it in the name's int info), 0 when none.
Unit_Id Corresponding_Unit(Name_Id name);
// For a body with a spec and for a spec with a body: the reader puts the body's row first.
inline Unit_Id Corresponding_Spec(Unit_Id u) {
  return u + 1;
}
inline Unit_Id Corresponding_Body(Unit_Id u) {
  return u - 1;
}

// --- Unit properties (unit 0 reads as no name and False)

// The unit's row of the Unit table, null for 0 or a row beyond the table.
const ALI::Unit_Record* Unit_Row(Unit_Id u);

Name_Id Name(Unit_Id u);
Name_Id File_Name(Unit_Id u);
ALI::Invocation_Graph_Encoding_Kind Invocation_Graph_Encoding(Unit_Id u);
bool Is_Dynamically_Elaborated(Unit_Id u);
bool Has_No_Elaboration_Code(Unit_Id u);
bool Is_Predefined_Unit(Unit_Id u);
bool Is_Internal_Unit(Unit_Id u);
bool Is_Stand_Alone_Library_Unit(Unit_Id u);

// --- Templates

template <typename Processor> void For_Each_Elaborable_Unit(Processor&& processor) {
  for (Unit_Sets::Iterator iter = Iterate_Elaborable_Units(); iter.Has_Next();)
    processor(iter.Next());
}

template <typename Processor> void For_Each_Unit(Processor&& processor) {
  for (Unit_Id u = 1, last = Number_Of_Units(); u <= last; ++u)
    processor(u);
}

} // namespace Bindo::Units
