/*
 * Keeps two process-wide membership sets, one of unit rows and one of invocation signatures, and
 * answers membership questions and row lookups for the graph engine. Initialize_Units makes the
 * sets empty, Collect_Elaborable_Units fills both in one pass over the ALI Unit table, and
 * Finalize_Units drops them; queries on the sets go through two accessors that check they exist.
 * The property queries leave the sets alone and read the ALI tables through Unit_Row, so they also
 * work outside that span.
 */
#include "ada/bind/bindo_units.h"

#include "ada/bind/bindo.h"
#include "ada/frontend/namet.h"

#include <algorithm>

namespace Bindo::Units {

namespace {

std::unique_ptr<Unit_Sets> Units_Set;
std::unique_ptr<Signature_Sets> Signatures_Set;

// A null pointer raises the same exception as a destroyed set, so callers need not tell the two
// apart.
Unit_Sets& Units() {
  if (!Units_Set)
    Ada::Exceptions::Raise_Exception(Unit_Sets::Not_Created);
  return *Units_Set;
}

Signature_Sets& Signatures() {
  if (!Signatures_Set)
    Ada::Exceptions::Raise_Exception(Signature_Sets::Not_Created);
  return *Signatures_Set;
}

} // namespace

void Initialize_Units() {
  // The clamp keeps a negative row count from wrapping in the cast. For signatures the count is
  // only a sizing hint, since a unit may have several constructs.
  const auto buckets = static_cast<std::size_t>(std::max<Int>(Number_Of_Units(), 0));
  Units_Set = std::make_unique<Unit_Sets>(buckets);
  Signatures_Set = std::make_unique<Signature_Sets>(buckets);
}

void Collect_Elaborable_Units() {
  Start_Phase(Unit_Collection);
  Unit_Sets& units = Units();
  Signature_Sets& signatures = Signatures();
  For_Each_Unit([&](Unit_Id u) {
    const ALI::Unit_Record& row = ALI::Unit[u];
    // Returning before the loop keeps the interface's signatures out too, unless a collected unit
    // shares one.
    if (row.SAL_Interface)
      return;
    units.Insert(u);
    for (ALI::IC_Id c = row.First_Invocation_Construct; c <= row.Last_Invocation_Construct; ++c)
      signatures.Insert(ALI::Invocation_Constructs[c].Signature);
  });
  End_Phase(Unit_Collection);
}

void Finalize_Units() {
  // Null pointers make a repeated call harmless. Destroy precedes reset because it raises Iterated
  // while an iteration is open, before any set is freed.
  if (Units_Set)
    Units_Set->Destroy();
  if (Signatures_Set)
    Signatures_Set->Destroy();
  Units_Set.reset();
  Signatures_Set.reset();
}

const Unit_Sets& Elaborable_Units() {
  return Units();
}
const Signature_Sets& Elaborable_Signatures() {
  return Signatures();
}

Unit_Sets::Iterator Iterate_Elaborable_Units() {
  return Units().Iterate();
}

Int Number_Of_Elaborable_Units() {
  return static_cast<Int>(Units().Size());
}

Int Number_Of_Units() {
  return ALI::Unit.Last();
}

std::unique_ptr<Unit_Sets> Copy_Elaborable_Units() {
  auto copy = std::make_unique<Unit_Sets>(static_cast<std::size_t>(Number_Of_Elaborable_Units()));
  // Inserting in iteration order gives the copy the same order.
  For_Each_Elaborable_Unit([&](Unit_Id u) { copy->Insert(u); });
  return copy;
}

bool Is_Elaborable_Unit(Unit_Id u) {
  return Units().Contains(u);
}

bool Is_Elaborable_Signature(IS_Id signature) {
  return Signatures().Contains(signature);
}

Unit_Id Corresponding_Unit(Name_Id name) {
  return Namet::Is_Valid_Name(name) ? Namet::Get_Int_Info(name) : ALI::No_Unit_Id;
}

const ALI::Unit_Record* Unit_Row(Unit_Id u) {
  return u >= 1 && u <= ALI::Unit.Last() ? &ALI::Unit[u] : nullptr;
}

Name_Id Name(Unit_Id u) {
  const ALI::Unit_Record* row = Unit_Row(u);
  return row ? row->Unit_Name : Types::No_Name;
}

Name_Id File_Name(Unit_Id u) {
  const ALI::Unit_Record* row = Unit_Row(u);
  return row ? row->Source_File : Types::No_Name;
}

ALI::Invocation_Graph_Encoding_Kind Invocation_Graph_Encoding(Unit_Id u) {
  const ALI::Unit_Record* row = Unit_Row(u);
  // The encoding is kept per library file, so units of one file share it.
  return row ? ALI::ALIs[row->Owning_ALI].Invocation_Graph_Encoding : ALI::No_Encoding;
}

bool Is_Dynamically_Elaborated(Unit_Id u) {
  const ALI::Unit_Record* row = Unit_Row(u);
  return row && row->Dynamic_Elab;
}

bool Has_No_Elaboration_Code(Unit_Id u) {
  const ALI::Unit_Record* row = Unit_Row(u);
  return row && row->No_Elab_Code;
}

bool Is_Predefined_Unit(Unit_Id u) {
  const ALI::Unit_Record* row = Unit_Row(u);
  return row && row->Predefined;
}

bool Is_Internal_Unit(Unit_Id u) {
  const ALI::Unit_Record* row = Unit_Row(u);
  return row && row->Internal;
}

bool Is_Stand_Alone_Library_Unit(Unit_Id u) {
  const ALI::Unit_Record* row = Unit_Row(u);
  return row && row->SAL_Interface;
}

} // namespace Bindo::Units
