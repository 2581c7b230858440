// Node storage: allocation, kind changes, field access by number and the presence tables;
// parents, parenthesis counts, the validation checks and the reports.
#include "ada/frontend/tree/atree.h"

#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/tree/einfo_utils.h"
#include "ada/frontend/tree/nlists.h"
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/frontend/tree/sinfo_utils.h"
#include "ada/rtl/exceptions.h"
#include "ada/rtl/heap_sort.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace Atree {

using Ada::Assertions::Assert;
using Einfo::Entities::Entity_Kind_Count;
using Sinfo::Nodes::First_Entity_Field;
using Sinfo::Nodes::Node_Kind_Count;
using Sinfo::Nodes::Tree_Field_Count;

namespace {

// Rounds up to whole bytes. With the 386 node fields and 515 entity fields of the presence tables
// that is 49 bytes a row for a node kind and 65 for an entity kind; the few bits left over stay
// zero.
constexpr int Node_Row_Bytes = (First_Entity_Field + 7) / 8;
constexpr int Entity_Row_Bytes = (Tree_Field_Count - First_Entity_Field + 7) / 8;

bool Sets_Built = false;
std::array<std::array<uint8_t, Node_Row_Bytes>, Node_Kind_Count> Node_Rows;
std::array<std::array<uint8_t, Entity_Row_Bytes>, Entity_Kind_Count> Entity_Rows;

// Makes no range check of its own, so the callers must first show that both the row and the bit
// exist.
bool Test(const uint8_t* row, int bit) {
  return (row[bit / 8] >> (bit % 8)) & 1;
}

void Fail(const char* where) {
  Ada::Assertions::Raise_Assert_Failure(where);
}

// The holder of F: N, or its base, implementation base or root type. The tolerant form uses the
// Or_Empty type functions, which give Empty where a type on the way is unset.
Node_Id Holder(Node_Id n, Tree_Field f, bool tolerant) {
  switch (Sinfo::Nodes::Field_Descriptors[f].Type_Only) {
  case Sinfo::Nodes::No_Type_Only:
    break;
  case Sinfo::Nodes::Base_Type_Only:
    return tolerant ? Einfo::Utils::Base_Type_Or_Empty(n) : Einfo::Utils::Base_Type_Of(n);
  case Sinfo::Nodes::Impl_Base_Type_Only:
    return tolerant ? Einfo::Utils::Full_Base_Type_Or_Empty(n) : Einfo::Utils::Full_Base_Type(n);
  case Sinfo::Nodes::Root_Type_Only:
    return tolerant ? Einfo::Utils::Root_Type_Or_Empty(n) : Einfo::Utils::Root_Type_Of(n);
  }
  return n;
}

// Reads N itself and does not look for the holder; a caller that wants a field shared by a type
// family passes the holder. The offset counts units of the field's size: a 1-bit field at offset
// 70 is bit 6 of slot 2 (70 / 32 and 70 mod 32), an 8-bit field at offset 13 is bits 8 to 15 of
// slot 3.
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

// Must choose the same widths as Read_By_Descriptor, or a value would not read back. Bits of the
// value above the field's width are masked off by Write_Field: 5 written to a 2-bit field is
// stored as 1.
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

// Kind 0 marks a node whose header was cleared and has no kind yet, so it has no size to give. The
// 3 added are the header slots; an entity comes to 61 + 3 = 64 whatever its kind.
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

// Slots is indexed from 1, so the address one word before its first element lets a client reach
// slot word i at address + 4 * i. The subtraction is done on the integer, so no pointer outside
// the array is formed.
uintptr_t Slot_Table_Address() {
  return reinterpret_cast<uintptr_t>(Slots.Items) - sizeof(uint32_t);
}

// --- Presence tables

void Build_Field_Presence_Tables() {
  // Each row is cleared before its bits are set, so running this again gives the same tables.
  for (int k = 0; k < Node_Kind_Count; ++k) {
    Node_Rows[k].fill(0);
    for (uint16_t f : Sinfo::Nodes::Node_Field_Table(static_cast<Node_Kind>(k)))
      Node_Rows[k][f / 8] |= static_cast<uint8_t>(1u << (f % 8));
  }
  for (int e = 0; e < Entity_Kind_Count; ++e) {
    Entity_Rows[e].fill(0);
    for (uint16_t f : Einfo::Entities::Entity_Field_Table(static_cast<Entity_Kind>(e))) {
      // Entity field numbers go on from the node fields, so they are rebased to start at bit 0.
      // With 386 as the first entity field, field 400 is bit 14, which is bit 6 of byte 1.
      int bit = f - First_Entity_Field;
      Entity_Rows[e][bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
    }
  }
  // Set last, because from here on the presence queries rely on the rows instead of answering
  // True.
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
  // The lower bound matters as much as the upper ones: a node field number would give a negative
  // bit index.
  if (k >= Entity_Kind_Count || f < First_Entity_Field || f >= Tree_Field_Count)
    return false;
  return Test(Entity_Rows[k].data(), f - First_Entity_Field);
}

// The field number alone decides which table is asked. An entity field is looked up by the entity
// kind of N itself, not by that of the node that holds the field.
bool Node_Has_Field(Node_Id n, Tree_Field f) {
  if (f < First_Entity_Field)
    return Node_Kind_Has_Field(Kind_Byte(n), f);
  return Entity_Kind_Has_Field(Einfo::Entities::Ekind(n), f);
}

// --- Field access by number

Node_Id Field_Holder_Node(Node_Id n, Tree_Field f) {
  return Holder(n, f, false);
}

Node_Id Field_Holder_Node_If_Typed(Node_Id n, Tree_Field f) {
  return Holder(n, f, true);
}

// Membership is tested on N, but the value comes from the holder. A type-family field asked of a
// subtype is thus checked against the subtype's kind and read from its base or root type.
uint32_t Get_Field_By_Id(Node_Id n, Tree_Field f) {
  if (!Node_Has_Field(n, f))
    Fail("atree.adb:904");
  return Read_By_Descriptor(Field_Holder_Node(n, f), f);
}

// Unlike the getter this does not go to the holder. For a type-family field the caller passes the
// holder itself, since that is the node Get_Field_By_Id will read.
void Set_Field_By_Id(Node_Id n, Tree_Field f, uint32_t value) {
  if (!Node_Has_Field(n, f))
    Fail("atree.adb:925");
  Write_By_Descriptor(n, f, value);
}

void Zero_Field_For_Kinds(Node_Id n, Tree_Field f, const Entity_Kind_Set& kinds) {
  // The kind is tested before the field is touched, so a failed call leaves N unchanged.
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
  // The new header is not set up here; Make_Node_Of_Kind gives it an offset, clears its words and
  // then sets its kind.
  Node_Offsets.Increment_Last();
  return Node_Offsets.Last();
}

// With Slots.Last() at 1000 and a count of 4, the result is 1001 and the last index becomes 1004.
// A count of 0 returns an index past the end that must not be accessed. The slots are not cleared
// here.
Int Take_Slots_At_End(Int count) {
  Int first = Slots.Last() + 1;
  Slots.Set_Last(Slots.Last() + count);
  return first;
}

void Set_Initial_Kind(Node_Id n, Node_Kind k) {
  // The kind byte has to be 0 already, so the header must be cleared first. A node that has a kind
  // goes through Change_Node_Kind, which also looks after its size and its fields.
  Assert(Kind_Byte(n) == 0, "atree.adb:1061");
  Header_Word(n, 0) = (Header_Word(n, 0) & ~0xFFu) | k;
}

Node_Id Make_Node_Of_Kind(Node_Kind k) {
  Node_Id n = Take_Next_Node_Id();
  Int count = Dynamic_Slot_Count_Of_Kind(k);
  Int first = Take_Slots_At_End(count);
  // The offset is set back by 3 because slots 0 to 2 live in the header: with a first index of
  // 1001 the offset is 998, and slot 3 is found at 998 + 3 = 1001.
  Node_Offsets[n].Offset = first - 3;
  Clear_Slot_Range(first, first + count - 1);
  // Clearing has to come before the kind and the source flag are set, since it would wipe both. It
  // leaves the offset just stored alone.
  Clear_Header_Words(n);
  Set_Initial_Kind(n, k);
  // Orig_Nodes is indexed by node id, so it must grow by one entry for each node made, in the same
  // order as Node_Offsets. A new node is its own original.
  Orig_Nodes.Append(n);
  Sinfo::Nodes::Set_Comes_From_Source(n, Comes_From_Source_Default);
  Nlists::Allocate_Link_Slots(n);
  if (Reporting_Proc != nullptr)
    Reporting_Proc(n, Empty);
  return n;
}

// --- Kind changes

void Check_Vanishing_Node_Fields(Node_Id n, Node_Kind k) {
  if (!Sets_Built)
    return;
  // The old kind is read from the node, so this must run before the kind byte is overwritten;
  // afterwards the old and new kinds would be the same and nothing could be found.
  Node_Kind old = Kind_Byte(n);
  for (uint16_t field : Sinfo::Nodes::Node_Field_Table(old)) {
    auto f = static_cast<Tree_Field>(field);
    // Only a field that the new kind lacks and that still holds a value is an error. A caller that
    // means to drop such a field zeroes it before the change.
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

// The size is taken from the present kind. Change_Node_Kind_Sized lets the caller state how many
// dynamic slots hold contents.
void Change_Node_Kind(Node_Id n, Node_Kind k) {
  Change_Node_Kind_Sized(n, k, Dynamic_Slot_Count(n));
}

void Change_Node_Kind_Sized(Node_Id n, Node_Kind k, Int old_size) {
  Int new_size = Dynamic_Slot_Count_Of_Kind(k);
  Assert(k != Kind_Byte(n), "atree.adb:1078");
  Check_Vanishing_Node_Fields(n, k);
  // A kind of the same or a smaller size keeps the run where it is, and only the kind byte
  // changes.
  if (new_size > old_size) {
    Int old_first = First_Dynamic_Slot(n);
    // When the run is the last one in Slots it grows in place. Four slots at 1001 .. 1004 growing
    // to six move Slots.Last() from 1004 to 1006, and nothing is copied.
    if (old_first + old_size - 1 == Slots.Last()) {
      Slots.Set_Last(Slots.Last() + new_size - old_size);
    } else {
      // Otherwise a whole new run is taken at the end. With Slots.Last() at 2000 and a new size of
      // 6, the last index becomes 2006 and the offset 1998, so slot 3 lies at 2001; the old
      // contents are moved there and the old run is zeroed.
      Int last = Slots.Last();
      Slots.Set_Last(last + new_size);
      Node_Offsets[n].Offset = last - 2;
      Move_Slot_Run(old_first, last + 1, old_size);
      Clear_Slot_Range(old_first, old_first + old_size - 1);
    }
    // Both branches leave the run at the very end of Slots, so everything after the old contents
    // up to the last index is the added part. The first slot is asked for again because the offset
    // may have changed. Growing from 4 to 6 slots at 2001 clears 2005 and 2006.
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
    // A field held by another node, such as the base type, is not lost when N changes kind, so it
    // is skipped. The tolerant holder lookup is needed because N may be a type whose base or root
    // is not set yet; it then gives Empty, which differs from N, and the field is skipped too.
    // Since the holder is N by the last test, the value is read directly.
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
    // Change_Entity_Kind refuses E_Void as the new kind before it comes here, so on that path the
    // first wording means that the old kind was E_Void.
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

// Asking for the present kind is accepted silently, whereas Change_Node_Kind fails on it. No slots
// move, since every entity has the same storage size.
void Change_Entity_Kind(Node_Id n, Entity_Kind k) {
  if (Einfo::Entities::Ekind(n) == k)
    return;
  Assert(k != Einfo::Entities::E_Void, "atree.adb:1137");
  Check_Vanishing_Entity_Fields(n, k);
  // The entity kind is the second byte of header word 0; the node kind below it and the flags
  // above it are kept. Setting kind 5 turns 0x0203 into 0x0503.
  Header_Word(n, 0) = (Header_Word(n, 0) & ~0xFF00u) | (static_cast<uint32_t>(k) << 8);
  Sinfo::Utils::Report_Node_Change(n);
}

// --- Housekeeping

void Clear_Slot_Range(Int first, Int last) {
  // An empty range, with last one below first, is normal for a kind without dynamic slots. The
  // test also keeps Slots from being indexed at a place that may not exist.
  if (last >= first)
    std::memset(&Slots[first], 0, static_cast<std::size_t>(last - first + 1) * sizeof(uint32_t));
}

void Clear_Header_Words(Node_Id n) {
  Node_Header& h = Node_Offsets[n];
  // Word 3, the slot offset, is left alone so that the node can still find its run.
  h.Word[0] = h.Word[1] = h.Word[2] = 0;
}

void Clear_Node(Node_Id n) {
  // Both bounds are worked out before the header is cleared: Last_Slot needs the kind, and with
  // kind 0 Node_Slot_Count would fail.
  Int first = First_Dynamic_Slot(n);
  Int last = Last_Slot(n);
  Clear_Header_Words(n);
  Clear_Slot_Range(first, last);
}

void Move_Slot_Run(Int from, Int to, Int count) {
  Assert(count == 0 || from != to, "atree.adb:1258");
  // memmove allows the two runs to overlap. The source keeps its contents, so a caller that
  // abandons it clears it separately.
  if (count > 0)
    std::memmove(&Slots[to], &Slots[from], static_cast<std::size_t>(count) * sizeof(uint32_t));
}

// --- Validation

namespace {

// A check turns its own switch off while it runs, so that what it calls does not recurse.
class Switch_Off {
public:
  // Expects the switch to be on, which each check has tested just before. The destructor can
  // therefore simply set it to True, and does so as well when a failed assertion leaves the check
  // by an exception.
  explicit Switch_Off(bool& s) : Switch(s) { Switch = false; }
  ~Switch_Off() { Switch = true; }
  Switch_Off(const Switch_Off&) = delete;
  Switch_Off& operator=(const Switch_Off&) = delete;

private:
  bool& Switch;
};

using Sinfo::Nodes::In_List;
using Sinfo::Nodes::Link;
using Sinfo::Nodes::Set_Small_Paren_Count;
using Sinfo::Nodes::Small_Paren_Count;

// The count of N held in Paren_Counts: step 3 of setting a count above 2.
void Set_Large_Paren_Count(Node_Id n, Int val) {
  // The 3 in the header is only a marker that sends Paren_Count_Of to the table. An entry is
  // updated if the node has one, so there is at most one per node; one left from an earlier large
  // count is ignored while the header says 0 to 2 and is used again later.
  Set_Small_Paren_Count(n, 3);
  for (Int i = 0; i <= Paren_Counts.Last(); ++i) {
    if (Paren_Counts[i].Nod == n) {
      Paren_Counts[i].Count = val;
      return;
    }
  }
  Paren_Counts.Append({n, val});
}

} // namespace

void Check_Node_Consistency(Node_Id n) {
  if (!Validate_Nodes)
    return;
  Switch_Off off(Validate_Nodes);
  // The cast turns a negative id into a very large number, so this one comparison rejects both
  // ends.
  Assert(static_cast<uint32_t>(n) <= 1'999'999'999u, "atree.adb:458");
  Assert(n <= Highest_Node_Id(), "atree.adb:459");
  Node_Kind k = Kind_Byte(n);
  // A kind byte beyond the enumeration has no size: it is reported by the kind checks.
  if (k < Sinfo::Nodes::N_Unused_At_End) {
    // Widened to 64 bits so that adding the size to a damaged offset cannot overflow.
    int64_t offset = Slot_Offset(n);
    int64_t size = Node_Slot_Count(n);
    Assert(offset < offset + size, "atree.adb:460");
    Assert(offset + 2 < offset + size, "atree.adb:461");
    // The last slot of the node must lie within the part of Slots that has been handed out.
    Assert(Slots.Last() >= offset + size - 1, "atree.adb:462");
  }
  Assert(k <= Sinfo::Nodes::N_Unused_At_End, "atree.adb:463");
  Assert(k != Sinfo::Nodes::N_Unused_At_End, "atree.adb:464");
  if (Is_Defining_Kind(k))
    Assert(((Header_Word(n, 0) >> 8) & 0xFF) <= Einfo::Entities::E_Assertion_Level,
           "atree.adb:467");
  // Sets_Built is tested as well because the presence query answers True for every kind until the
  // tables exist, and the field would then be read from nodes that do not have it.
  if (Node_Kind_Has_Field(k, Sinfo::Nodes::F_Entity_Or_Associated_Node) && Sets_Built) {
    uint32_t v = Read_By_Descriptor(n, Sinfo::Nodes::F_Entity_Or_Associated_Node);
    Assert(v <= 1'999'999'999u, "atree.adb:481");
  }
}

void Check_Read_Access(Node_Id n, Int slot) {
  if (!Validate_Reads)
    return;
  Switch_Off off(Validate_Reads);
  Check_Node_Consistency(n);
  Assert(slot >= 0, "atree.adb:432");
  Assert(slot < Node_Slot_Count(n), "atree.adb:433");
}

void Check_Write_Access(Node_Id n, Int slot) {
  if (!Validate_Writes)
    return;
  // This switch is off while Check_Modification runs, and the node checks come through that call.
  // With Validate_Modifications off, only the slot range is tested here.
  Switch_Off off(Validate_Writes);
  Check_Modification(n);
  Assert(slot >= 0, "atree.adb:446");
  Assert(slot < Node_Slot_Count(n), "atree.adb:447");
}

void Check_Modification(Node_Id n) {
  if (!Validate_Modifications)
    return;
  Switch_Off off(Validate_Modifications);
  Check_Node_Consistency(n);
  // The lock is looked at only while Validate_Modifications is on; setting it alone does not stop
  // a write made here.
  Assert(!Modification_Lock, "atree.adb:494");
}

// The lock does not nest: a second set fails, and so does a clear without a set, so the calls must
// come in pairs.
void Set_Modification_Lock() {
  Assert(!Modification_Lock, "atree.adb:1779");
  Modification_Lock = true;
}

void Clear_Modification_Lock() {
  Assert(Modification_Lock, "atree.adb:2808");
  Modification_Lock = false;
}

void Check_Accessor_Access(Node_Id n, Int slot) {
  Assert(n >= 0 && n <= Highest_Node_Id(), "atree.adb:459");
  Node_Kind k = Kind_Byte(n);
  // A kind byte outside the enumeration gets size 0, so every slot fails the test below instead of
  // the size table being read past its end.
  Int size = k < Sinfo::Nodes::Node_Kind_Count ? Dynamic_Slot_Count_Of_Kind(k) + 3 : 0;
  Assert(slot >= 0 && slot < size, "atree.adb:433");
}

// --- Parents and parenthesis counts

Node_Id Parent_Of(Node_Id n) {
  Assert(n != Empty, "atree.adb:2063");
  // The link of a list member leads to the list and not to a node, so the parent has to be fetched
  // from the list.
  if (In_List(n))
    return Nlists::Parent_Of_List(Nlists::Containing_List(n));
  return Link(n);
}

// Ids of nodes are zero or positive and ids of lists negative, so the sign tells them apart. A
// caller can climb by passing each result back in: a list member gives its list, and the list
// gives the parent node.
Int Parent_Of_Union(Int u) {
  if (u >= 0 && u <= 1'999'999'999)
    return Link(u);
  if (u >= Nlists::First_List_Id && u <= -1)
    return Nlists::Parent_Of_List(u);
  Standard::Raise_Program_Error("atree.adb", 2083);
}

void Set_Parent_Link(Node_Id n, Node_Id val) {
  Assert(n != Empty, "atree.adb:2385");
  // For a list member the link holds the list, and overwriting it would break the membership.
  Assert(!In_List(n), "atree.adb:2386");
  Sinfo::Nodes::Set_Link(n, val);
}

Int Paren_Count_Of(Node_Id n) {
  Int c = Small_Paren_Count(n);
  if (c <= 2)
    return c;
  // A linear search, made only for nodes with more than two pairs of parentheses.
  for (Int i = 0; i <= Paren_Counts.Last(); ++i)
    if (Paren_Counts[i].Nod == n)
      return Paren_Counts[i].Count;
  Standard::Raise_Program_Error("atree.adb", 2057);
}

void Set_Paren_Count_Of(Node_Id n, Int val) {
  Check_Modification(n);
  Assert(Is_Expression_Kind(Kind_Byte(n)), "atree.adb:2334");
  if (val <= 2)
    Set_Small_Paren_Count(n, val);
  else
    Set_Large_Paren_Count(n, val);
}

void Carry_Paren_Count(Node_Id destination, Node_Id source) {
  // The large count is kept under the node's id, so header bits copied from the source bring the
  // marker 3 but no entry for the destination. The entry is added here. Counts 0 to 2 are not
  // copied, only compared at the end, so the destination must already have them.
  if (Is_Expression_Kind(Kind_Byte(source)) && Small_Paren_Count(source) == 3) {
    Int count = Paren_Count_Of(source);
    Check_Modification(destination);
    Assert(Is_Expression_Kind(Kind_Byte(destination)), "atree.adb:2334");
    Set_Large_Paren_Count(destination, count);
  }
  Assert(Paren_Count_Of(destination) == Paren_Count_Of(source), "atree.adb:2376");
}

// --- Reports

void Dump_Node_Slots(Node_Id n) {
  // The printed range starts at the offset and so covers the header slots by number only. For a
  // 7-slot node at offset 1001 it reads 1001 .. 1007, but the first three values come from the
  // header and Slots supplies 1004 .. 1007.
  Int size = Node_Slot_Count(n);
  Int offset = Slot_Offset(n);
  Output::Write_Integer(size);
  Output::Write_String(" slots (");
  Output::Write_Integer(offset);
  Output::Write_String(" .. ");
  Output::Write_Integer(offset + size - 1);
  Output::Write_String("):");
  for (Int s = 0; s < size; ++s) {
    Output::Write_Character(' ');
    Output::Write_Integer(static_cast<Int>(Slot_Word(n, s)));
  }
  Output::Write_End_Of_Line();
}

// The share is rounded to thousandths and printed by hand with its leading zeros: 1 of 16 is 62.5,
// rounded to 63, and prints as 0.063. As the count cannot exceed the total, 1000 is the highest
// value and prints as a plain 1, which 9999 of 10000 also gives.
void Write_Share(int64_t count, int64_t total) {
  Assert(count <= total, "atree.adb:2846");
  // Nothing of nothing is no share.
  int64_t r = total == 0 ? 0
                         : static_cast<int64_t>(std::round(static_cast<double>(count) /
                                                           static_cast<double>(total) * 1000.0));
  Output::Write_String(" (");
  if (r == 0) {
    Output::Write_String("0.000");
  } else if (r < 1000) {
    Output::Write_String(r < 10 ? "0.00" : r < 100 ? "0.0" : "0.");
    Output::Write_Integer_64(r);
  } else {
    Output::Write_Integer_64(r / 1000);
  }
  Output::Write_String(")");
}

namespace {

// Item numbers 1 .. counts.size() in decreasing order of their counts.
std::vector<int> By_Decreasing_Count(const std::vector<uint64_t>& counts) {
  // The result holds indices into counts, starting from 0: counts of 2, 7 and 5 give 1, 2, 0. The
  // sort numbers its items from 1, so the vector has an extra element 0 that is dropped
  // afterwards.
  int n = static_cast<int>(counts.size());
  std::vector<int> items(static_cast<std::size_t>(n) + 1);
  for (int i = 1; i <= n; ++i)
    items[static_cast<std::size_t>(i)] = i - 1;
  Vole::Heap_Sort::Sort(
      n,
      [&](int from, int to) {
        items[static_cast<std::size_t>(to)] = items[static_cast<std::size_t>(from)];
      },
      [&](int a, int b) {
        return counts[static_cast<std::size_t>(items[static_cast<std::size_t>(a)])] >
               counts[static_cast<std::size_t>(items[static_cast<std::size_t>(b)])];
      });
  items.erase(items.begin());
  return items;
}

template <typename Image, typename Size>
void Write_Kind_Counts(const std::vector<uint64_t>& counts, Image image, Size size) {
  for (int k : By_Decreasing_Count(counts)) {
    uint64_t count = counts[static_cast<std::size_t>(k)];
    // The counts are in decreasing order, so the first zero means that only zeros follow.
    if (count == 0)
      break;
    Output::Write_Integer_64(static_cast<int64_t>(count));
    Write_Share(static_cast<int64_t>(count), Highest_Node_Id());
    Output::Write_Character(' ');
    Output::Write_String(image(k));
    Output::Write_Character(' ');
    Output::Write_Integer(size(k));
    Output::Write_String(" slots");
    Output::Write_End_Of_Line();
  }
}

} // namespace

void Report_Node_Counts() {
  std::vector<uint64_t> nodes(Node_Kind_Count), entities(Entity_Kind_Count);
  for (Node_Id n = 0; n <= Highest_Node_Id(); ++n) {
    Node_Kind k = Kind_Byte(n);
    if (k < Node_Kind_Count)
      ++nodes[k];
    // The second header byte is an entity kind only in a defining node, hence the kind test below.
    // An entity is counted twice, once under its node kind and once under its entity kind.
    uint32_t e = (Header_Word(n, 0) >> 8) & 0xFF;
    if (Is_Defining_Kind(k) && e < static_cast<uint32_t>(Entity_Kind_Count))
      ++entities[e];
  }
  Output::Write_Integer(Highest_Node_Id());
  Output::Write_String(" nodes (including entities)");
  Output::Write_End_Of_Line();
  Output::Write_Integer(Slots.Last());
  Output::Write_String(" non-header slots");
  Output::Write_End_Of_Line();
  Write_Kind_Counts(
      nodes, [](int k) { return Sinfo::Nodes::Node_Kind_Images[k]; },
      [](int k) { return Sinfo::Nodes::Node_Size_In_Slots[k]; });
  // The sizes printed come from the per-kind tables; the storage of an entity is 64 slots whatever
  // this column shows.
  Write_Kind_Counts(
      entities, [](int e) { return Einfo::Entities::Entity_Kind_Images[e]; },
      [](int e) { return Einfo::Entities::Entity_Size_In_Slots[e]; });
}

void Report_Field_Calls() {
  Output::Write_End_Of_Line();
  Output::Write_End_Of_Line();
  Report_Node_Counts();
  Output::Write_End_Of_Line();
  Output::Write_Integer_64(static_cast<int64_t>(Original_Node_Getter_Count));
  Output::Write_String(" + ");
  Output::Write_Integer_64(static_cast<int64_t>(Original_Node_Setter_Count));
  Output::Write_String(" Original_Node_Count getter and setter calls");
  Output::Write_End_Of_Line();
  Output::Write_End_Of_Line();
  Output::Write_String("Frequency of field getter and setter calls:");
  Output::Write_End_Of_Line();
  uint64_t getters = 0, setters = 0;
  std::vector<uint64_t> calls(Tree_Field_Count);
  for (int f = 0; f < Tree_Field_Count; ++f) {
    getters += Getter_Counts[f];
    setters += Setter_Counts[f];
    calls[static_cast<std::size_t>(f)] = Getter_Counts[f] + Setter_Counts[f];
  }
  uint64_t total = getters + setters;
  // With no calls counted the report ends after the heading, without a total line or a field list.
  if (total == 0)
    return;
  Output::Write_Integer_64(static_cast<int64_t>(total));
  Output::Write_String(" (100%) = ");
  Output::Write_Integer_64(static_cast<int64_t>(getters));
  Output::Write_String(" + ");
  Output::Write_Integer_64(static_cast<int64_t>(setters));
  Output::Write_String(" total getter and setter calls");
  Output::Write_End_Of_Line();
  for (int f : By_Decreasing_Count(calls)) {
    uint64_t count = calls[static_cast<std::size_t>(f)];
    if (count == 0)
      break;
    auto field = static_cast<Tree_Field>(f);
    Output::Write_Integer_64(static_cast<int64_t>(count));
    Write_Share(static_cast<int64_t>(count), static_cast<int64_t>(total));
    Output::Write_String(" = ");
    Output::Write_Integer_64(static_cast<int64_t>(Getter_Counts[f]));
    Output::Write_String(" + ");
    Output::Write_Integer_64(static_cast<int64_t>(Setter_Counts[f]));
    Output::Write_Character(' ');
    Output::Write_String(Sinfo::Nodes::Tree_Field_Image(field));
    Output::Write_String(" in slot ");
    Output::Write_Integer(Sinfo::Nodes::Place_Of(field).Slot);
    Output::Write_String(" size ");
    Output::Write_Integer(Sinfo::Nodes::Field_Size[Sinfo::Nodes::Field_Descriptors[f].Kind]);
    Output::Write_End_Of_Line();
  }
}

} // namespace Atree
