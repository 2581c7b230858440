// Node storage: allocation, kind changes, field access by number and the presence tables.
#include "ada/frontend/tree/atree.h"

#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/tree/einfo_entities.h"
#include "ada/frontend/tree/nlists.h"
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/frontend/tree/sinfo_utils.h"
#include "ada/rtl/exceptions.h"

#include <array>
#include <cstring>
#include <string>

namespace Atree {

using Ada::Assertions::Assert;
using Einfo::Entities::Entity_Kind_Count;
using Sinfo::Nodes::First_Entity_Field;
using Sinfo::Nodes::Node_Kind_Count;
using Sinfo::Nodes::Tree_Field_Count;

namespace {

constexpr int Node_Row_Bytes = (First_Entity_Field + 7) / 8;
constexpr int Entity_Row_Bytes = (Tree_Field_Count - First_Entity_Field + 7) / 8;

bool Sets_Built = false;
std::array<std::array<uint8_t, Node_Row_Bytes>, Node_Kind_Count> Node_Rows;
std::array<std::array<uint8_t, Entity_Row_Bytes>, Entity_Kind_Count> Entity_Rows;

constexpr uint32_t Comes_From_Source_Bit = 1u << 22;

bool Test(const uint8_t* row, int bit) {
  return (row[bit / 8] >> (bit % 8)) & 1;
}

void Fail(const char* where) {
  Ada::Assertions::Raise_Assert_Failure(where);
}

Node_Id Holder(Node_Id n, Tree_Field f, const Type_Functions& functions) {
  Node_Id (*function)(Node_Id) = nullptr;
  switch (Sinfo::Nodes::Field_Descriptors[f].Type_Only) {
  case Sinfo::Nodes::No_Type_Only:
    return n;
  case Sinfo::Nodes::Base_Type_Only:
    function = functions.Base_Type;
    break;
  case Sinfo::Nodes::Impl_Base_Type_Only:
    function = functions.Implementation_Base_Type;
    break;
  case Sinfo::Nodes::Root_Type_Only:
    function = functions.Root_Type;
    break;
  }
  if (function == nullptr)
    Standard::Raise_Program_Error("atree.adb", 872);
  return function(n);
}

uint32_t Read_By_Descriptor(Node_Id n, Tree_Field f) {
  const Sinfo::Nodes::Field_Descriptor& d = Sinfo::Nodes::Field_Descriptors[f];
  switch (Sinfo::Nodes::Field_Size[d.Kind]) {
  case 1:
    return Read_1_Bit_Field(n, d.Offset);
  case 2:
    return Read_2_Bit_Field(n, d.Offset);
  case 8:
    return Read_8_Bit_Field(n, d.Offset);
  default:
    return Get_Field_Slot(n, d.Offset);
  }
}

void Write_By_Descriptor(Node_Id n, Tree_Field f, uint32_t value) {
  const Sinfo::Nodes::Field_Descriptor& d = Sinfo::Nodes::Field_Descriptors[f];
  switch (Sinfo::Nodes::Field_Size[d.Kind]) {
  case 1:
    Write_1_Bit_Field(n, d.Offset, value);
    break;
  case 2:
    Write_2_Bit_Field(n, d.Offset, value);
    break;
  case 8:
    Write_8_Bit_Field(n, d.Offset, value);
    break;
  default:
    Write_Field_Slot(n, d.Offset, value);
    break;
  }
}

} // namespace

void Elaborate() {
  Node_Offsets.Init();
  Slots.Init();
  Orig_Nodes.Init();
  Parents_Stack.Init();
  Paren_Counts.Init();
  Build_Field_Presence_Tables();
}

Int Node_Slot_Count(Node_Id n) {
  Node_Kind k = Kind_Byte(n);
  Assert(k != Sinfo::Nodes::N_Unused_At_Start, "atree.adb:2435");
  return Dynamic_Slot_Count_Of_Kind(k) + 3;
}

Int Dynamic_Slot_Count(Node_Id n) {
  return Node_Slot_Count(n) - 3;
}

uintptr_t Header_Table_Address() {
  return reinterpret_cast<uintptr_t>(Node_Offsets.Items);
}

uintptr_t Slot_Table_Address() {
  return reinterpret_cast<uintptr_t>(Slots.Items) - sizeof(uint32_t);
}

// --- Presence tables

void Build_Field_Presence_Tables() {
  for (int k = 0; k < Node_Kind_Count; ++k) {
    Node_Rows[k].fill(0);
    for (uint16_t f : Sinfo::Nodes::Node_Field_Table(static_cast<Node_Kind>(k)))
      Node_Rows[k][f / 8] |= static_cast<uint8_t>(1u << (f % 8));
  }
  for (int e = 0; e < Entity_Kind_Count; ++e) {
    Entity_Rows[e].fill(0);
    for (uint16_t f : Einfo::Entities::Entity_Field_Table(static_cast<Entity_Kind>(e))) {
      int bit = f - First_Entity_Field;
      Entity_Rows[e][bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
    }
  }
  Sets_Built = true;
}

bool Field_Sets_Built() {
  return Sets_Built;
}

bool Node_Kind_Has_Field(Node_Kind k, Tree_Field f) {
  if (!Sets_Built)
    return true;
  // A kind byte beyond the enumeration or an entity field: not a field of the kind.
  if (k >= Node_Kind_Count || f >= First_Entity_Field)
    return false;
  return Test(Node_Rows[k].data(), f);
}

bool Entity_Kind_Has_Field(Entity_Kind k, Tree_Field f) {
  if (!Sets_Built)
    return true;
  if (k >= Entity_Kind_Count || f < First_Entity_Field || f >= Tree_Field_Count)
    return false;
  return Test(Entity_Rows[k].data(), f - First_Entity_Field);
}

bool Node_Has_Field(Node_Id n, Tree_Field f) {
  if (f < First_Entity_Field)
    return Node_Kind_Has_Field(Kind_Byte(n), f);
  return Entity_Kind_Has_Field(Einfo::Entities::Ekind(n), f);
}

// --- Field access by number

Node_Id Field_Holder_Node(Node_Id n, Tree_Field f) {
  return Holder(n, f, Holder_Functions);
}

Node_Id Field_Holder_Node_If_Typed(Node_Id n, Tree_Field f) {
  if (Sinfo::Nodes::Field_Descriptors[f].Type_Only != Sinfo::Nodes::No_Type_Only &&
      Holder_Functions_If_Typed.Base_Type == nullptr)
    return Empty; // no type known: the field is taken as stored elsewhere
  return Holder(n, f, Holder_Functions_If_Typed);
}

uint32_t Get_Field_By_Id(Node_Id n, Tree_Field f) {
  if (!Node_Has_Field(n, f))
    Fail("atree.adb:904");
  return Read_By_Descriptor(Field_Holder_Node(n, f), f);
}

void Set_Field_By_Id(Node_Id n, Tree_Field f, uint32_t value) {
  if (!Node_Has_Field(n, f))
    Fail("atree.adb:925");
  Write_By_Descriptor(n, f, value);
}

void Zero_Field_For_Kinds(Node_Id n, Tree_Field f, const Entity_Kind_Set& kinds) {
  Entity_Kind e = Einfo::Entities::Ekind(n);
  if (!kinds.test(e))
    Ada::Assertions::Raise_Assert_Failure("Reinit: " +
                                          std::string(Einfo::Entities::Entity_Kind_Image(e)));
  Zero_Field(n, f);
}

void Zero_Field_For_Kinds(Node_Id n, Tree_Field f, Entity_Kind kind) {
  Entity_Kind_Set kinds;
  kinds.set(kind);
  Zero_Field_For_Kinds(n, f, kinds);
}

// --- Allocation

Node_Id Take_Next_Node_Id() {
  Node_Offsets.Increment_Last();
  return Node_Offsets.Last();
}

Int Take_Slots_At_End(Int count) {
  Int first = Slots.Last() + 1;
  Slots.Set_Last(Slots.Last() + count);
  return first;
}

void Set_Initial_Kind(Node_Id n, Node_Kind k) {
  Assert(Kind_Byte(n) == 0, "atree.adb:1061");
  Header_Word(n, 0) = (Header_Word(n, 0) & ~0xFFu) | k;
}

Node_Id Make_Node_Of_Kind(Node_Kind k) {
  Node_Id n = Take_Next_Node_Id();
  Int count = Dynamic_Slot_Count_Of_Kind(k);
  Int first = Take_Slots_At_End(count);
  Node_Offsets[n].Offset = first - 3;
  Clear_Slot_Range(first, first + count - 1);
  Clear_Header_Words(n);
  Set_Initial_Kind(n, k);
  Orig_Nodes.Append(n);
  if (Comes_From_Source_Default)
    Header_Word(n, 0) |= Comes_From_Source_Bit;
  Nlists::Allocate_Link_Slots(n);
  if (Reporting_Proc != nullptr)
    Reporting_Proc(n, Empty);
  return n;
}

// --- Kind changes

void Check_Vanishing_Node_Fields(Node_Id n, Node_Kind k) {
  if (!Sets_Built)
    return;
  Node_Kind old = Kind_Byte(n);
  for (uint16_t field : Sinfo::Nodes::Node_Field_Table(old)) {
    auto f = static_cast<Tree_Field>(field);
    if (Node_Kind_Has_Field(k, f) || Get_Field_By_Id(n, f) == 0)
      continue;
    Output::Write_String(Sinfo::Nodes::Node_Kind_Image(old));
    Output::Write_String(" --> ");
    Output::Write_String(Sinfo::Nodes::Node_Kind_Image(k));
    Output::Write_String(" Nonzero field ");
    Output::Write_String(Sinfo::Nodes::Tree_Field_Image(f));
    Output::Write_String(" is vanishing for node ");
    Output::Write_Integer(n);
    Output::Write_End_Of_Line();
    Standard::Raise_Program_Error("atree.adb", 989);
  }
}

void Change_Node_Kind(Node_Id n, Node_Kind k) {
  Change_Node_Kind_Sized(n, k, Dynamic_Slot_Count(n));
}

void Change_Node_Kind_Sized(Node_Id n, Node_Kind k, Int old_size) {
  Int new_size = Dynamic_Slot_Count_Of_Kind(k);
  Assert(k != Kind_Byte(n), "atree.adb:1078");
  Check_Vanishing_Node_Fields(n, k);
  if (new_size > old_size) {
    Int old_first = First_Dynamic_Slot(n);
    if (old_first + old_size - 1 == Slots.Last()) {
      Slots.Set_Last(Slots.Last() + new_size - old_size);
    } else {
      Int last = Slots.Last();
      Slots.Set_Last(last + new_size);
      Node_Offsets[n].Offset = last - 2;
      Move_Slot_Run(old_first, last + 1, old_size);
      Clear_Slot_Range(old_first, old_first + old_size - 1);
    }
    Clear_Slot_Range(First_Dynamic_Slot(n) + old_size, Slots.Last());
  }
  Header_Word(n, 0) = (Header_Word(n, 0) & ~0xFFu) | k;
  Sinfo::Utils::Report_Node_Change(n);
}

void Check_Vanishing_Entity_Fields(Node_Id n, Entity_Kind k) {
  if (!Sets_Built)
    return;
  Entity_Kind old = Einfo::Entities::Ekind(n);
  for (uint16_t field : Einfo::Entities::Entity_Field_Table(old)) {
    auto f = static_cast<Tree_Field>(field);
    if (Field_Holder_Node_If_Typed(n, f) != n || Entity_Kind_Has_Field(k, f) ||
        Read_By_Descriptor(n, f) == 0)
      continue;
    Output::Write_String("# ");
    if (Osint::Current_Main != Types::No_Name) {
      Namet::Bounded_String<1024> name;
      Namet::Append_Name(name, Osint::Current_Main);
      Output::Write_String(name.View());
    }
    Output::Write_String(": ");
    Output::Write_String(Einfo::Entities::Entity_Kind_Image(old));
    Output::Write_String(" --> ");
    Output::Write_String(Einfo::Entities::Entity_Kind_Image(k));
    Output::Write_String(" Nonzero field ");
    Output::Write_String(Sinfo::Nodes::Tree_Field_Image(f));
    Output::Write_String(" is vanishing ");
    Output::Write_String(old == Einfo::Entities::E_Void || k == Einfo::Entities::E_Void
                             ? "(E_Void case)"
                             : "(non-E_Void case)");
    Output::Write_End_Of_Line();
    Output::Write_String("    ...mutating node ");
    Output::Write_Integer(n);
    Output::Write_End_Of_Line();
    Standard::Raise_Program_Error("atree.adb", 1050);
  }
}

void Change_Entity_Kind(Node_Id n, Entity_Kind k) {
  if (Einfo::Entities::Ekind(n) == k)
    return;
  Assert(k != Einfo::Entities::E_Void, "atree.adb:1137");
  Check_Vanishing_Entity_Fields(n, k);
  Header_Word(n, 0) = (Header_Word(n, 0) & ~0xFF00u) | (static_cast<uint32_t>(k) << 8);
  Sinfo::Utils::Report_Node_Change(n);
}

// --- Housekeeping

void Clear_Slot_Range(Int first, Int last) {
  if (last >= first)
    std::memset(&Slots[first], 0, static_cast<std::size_t>(last - first + 1) * sizeof(uint32_t));
}

void Clear_Header_Words(Node_Id n) {
  Node_Header& h = Node_Offsets[n];
  h.Word[0] = h.Word[1] = h.Word[2] = 0;
}

void Clear_Node(Node_Id n) {
  Int first = First_Dynamic_Slot(n);
  Int last = Last_Slot(n);
  Clear_Header_Words(n);
  Clear_Slot_Range(first, last);
}

void Move_Slot_Run(Int from, Int to, Int count) {
  Assert(count == 0 || from != to, "atree.adb:1258");
  if (count > 0)
    std::memmove(&Slots[to], &Slots[from], static_cast<std::size_t>(count) * sizeof(uint32_t));
}

} // namespace Atree
