// Unit Atree: the storage of the syntax tree. Every node is a 16-byte header in Node_Offsets
// (indexed by Node_Id from 0) and a run of 32-bit words in Slots (indexed from 1). Header words
// 0 to 2 are the node's slots 0 to 2; word 3 is its slot offset, and slot s (s of 3 or more) is
// Slots (offset + s). A node of a defining-name kind (an entity) always has 64 slots, so that
// its entity kind can change without moving it; every other node has its kind's size.
//
// Fields are read and written by size and offset (in units of the size): the slot is
// offset / (32 / size), the bit offset mod (32 / size) x size. By field number the same access
// goes through the field descriptors, after a check that the field belongs to the node's kind
// (the presence tables built at start-up; until they exist every field passes).
//
// Slots are only ever taken at the end of Slots; a run a node leaves behind is zeroed and
// never reused. Nothing is freed. Failures raise Assertion_Error "atree.adb:LINE" or
// Program_Error.
#pragma once

#include "ada/frontend/table.h"
#include "ada/frontend/tree/einfo_entities_data.h"
#include "ada/frontend/tree/sinfo_nodes_data.h"
#include "ada/frontend/types.h"

#include <bitset>
#include <cstdint>
#include <functional>

namespace Atree {

using Einfo::Entities::Entity_Kind;
using Sinfo::Nodes::Node_Kind;
using Sinfo::Nodes::Tree_Field;
using Types::Int;
using Types::Node_Id;
using Nlists_List_Id = Int; // Nlists::List_Id

inline constexpr Node_Id Empty = 0;
inline constexpr Node_Id Error_Node = 1;
// Slots of every node of a defining-name kind, the largest entity size.
inline constexpr Int Entity_Slot_Count = 64;

struct Node_Header {
  uint32_t Word[3]; // slots 0 .. 2
  int32_t Offset;   // slot s (s >= 3) is Slots (Offset + s)
};
struct Paren_Count_Entry {
  Node_Id Nod;
  Int Count;
};

// The tables. Their arrays are allocated by Elaborate, untouched until nodes are made.
inline Table::Table<Node_Header, 0, 500'000, 100> Node_Offsets{"Node_Offsets", "table.adb",
                                                               "atree.ads:734"};
inline Table::Table<uint32_t, 1, 2'000'000, 100> Slots{"Slots", "table.adb", "atree.ads:767"};
inline Table::Table<Node_Id, 0, 500'000, 100> Orig_Nodes{"Orig_Nodes", "table.adb", "atree.adb:85"};
inline Table::Table<Node_Id, 1, 256, 100> Parents_Stack{"Parents_Stack", "table.adb",
                                                        "atree.adb:102"};
inline Table::Table<Paren_Count_Entry, 0, 10, 200> Paren_Counts{"Paren_Counts", "table.adb",
                                                                "atree.adb:131"};

// The value Comes_From_Source gets in a new node.
inline bool Comes_From_Source_Default = false;
// The reporting hook: called with (N, Empty) for every node made, (copy, source) for every
// copy, (N, N) for a node made a defining one, (target, source) for a replacement. The
// rewriting hook: called at the end of Replace_Keep_Original. The ignored-ghost hook: called
// for each node marked as an ignored ghost node. Each is installed once.
using Report_Proc = void (*)(Node_Id target, Node_Id source);
using Ghost_Proc = void (*)(Node_Id n);
inline Report_Proc Reporting_Proc = nullptr;
inline Report_Proc Rewriting_Proc = nullptr;
inline Ghost_Proc Ignored_Ghost_Proc = nullptr;

// Start-up: the five tables at their initial sizes (empty), then the presence tables.
void Elaborate();

// --- Identity and sizes

inline bool Present_Node(Node_Id n) {
  return n != Empty;
}
inline bool No_Node(Node_Id n) {
  return n == Empty;
}
inline uint32_t& Header_Word(Node_Id n, int word) {
  return Node_Offsets[n].Word[word];
}
inline Node_Kind Kind_Byte(Node_Id n) {
  return static_cast<Node_Kind>(Header_Word(n, 0) & 0xFF);
}
inline bool Is_Defining_Kind(Node_Kind k) {
  return static_cast<uint8_t>(k - Sinfo::Nodes::N_Defining_Character_Literal) <= 2;
}
inline bool Is_Defining_Node(Node_Id n) {
  return Is_Defining_Kind(Kind_Byte(n));
}
// The expression kinds, N_Expanded_Name .. N_Unchecked_Type_Conversion.
inline bool Is_Expression_Kind(Node_Kind k) {
  return static_cast<uint8_t>(k - Sinfo::Nodes::N_Expanded_Name) <=
         Sinfo::Nodes::N_Unchecked_Type_Conversion - Sinfo::Nodes::N_Expanded_Name;
}
inline Node_Id Highest_Node_Id() {
  return Node_Offsets.Last();
}
inline bool Node_Id_In_Use(Node_Id n) {
  return n <= Highest_Node_Id();
}
inline Int Dynamic_Slot_Count_Of_Kind(Node_Kind k) {
  return Is_Defining_Kind(k) ? Entity_Slot_Count - 3 : Sinfo::Nodes::Node_Size_In_Slots[k] - 3;
}
inline Int Dynamic_Slot_Count_Of_Node(Node_Id n) {
  return Dynamic_Slot_Count_Of_Kind(Kind_Byte(n));
}
Int Node_Slot_Count(Node_Id n);    // "atree.adb:2435" for a node of kind 0
Int Dynamic_Slot_Count(Node_Id n); // the same less 3
inline Int Slot_Offset(Node_Id n) {
  return Node_Offsets[n].Offset;
}
inline Int First_Dynamic_Slot(Node_Id n) {
  return Slot_Offset(n) + 3;
}
inline Int Last_Slot(Node_Id n) {
  return Slot_Offset(n) + Node_Slot_Count(n) - 1;
}
inline bool Is_Header_Slot(Int slot) {
  return slot <= 2;
}
uintptr_t Header_Table_Address();
// Where index 0 of Slots would lie.
uintptr_t Slot_Table_Address();

// --- Validation: four switches, off from start to end unless a client turns them on

inline bool Validate_Nodes = false;         // Check_Node_Consistency
inline bool Validate_Reads = false;         // the getters by size
inline bool Validate_Writes = false;        // the setters by size
inline bool Validate_Modifications = false; // Check_Modification
inline bool Modification_Lock = false;

void Check_Node_Consistency(Node_Id n);       // "atree.adb:458" .. "atree.adb:481"
void Check_Read_Access(Node_Id n, Int slot);  // "atree.adb:432", "atree.adb:433"
void Check_Write_Access(Node_Id n, Int slot); // "atree.adb:446", "atree.adb:447"
void Check_Modification(Node_Id n);           // "atree.adb:494" while locked
void Set_Modification_Lock();                 // "atree.adb:1779" when already set
void Clear_Modification_Lock();               // "atree.adb:2808" when not set

// --- Field access by size and offset (offset in units of the size)

inline uint32_t& Slot_Word(Node_Id n, Int slot) {
  return Is_Header_Slot(slot) ? Header_Word(n, slot) : Slots[Node_Offsets[n].Offset + slot];
}

// The word the generated accessors read and write. A build with KOB_TREE_CHECKED_ACCESS (the
// sanitizer build) also checks that the id names an allocated node and the slot lies inside it.
void Check_Accessor_Access(Node_Id n, Int slot);
inline uint32_t& Access_Word(Node_Id n, Int slot) {
#ifdef KOB_TREE_CHECKED_ACCESS
  Check_Accessor_Access(n, slot);
#endif
  return Slot_Word(n, slot);
}
template <int Size> inline uint32_t Read_Field(Node_Id n, Int offset) {
  static_assert(Size == 1 || Size == 2 || Size == 4 || Size == 8 || Size == 32);
  constexpr Int per_word = 32 / Size;
  uint32_t word = Slot_Word(n, offset / per_word);
  if (Validate_Reads) [[unlikely]]
    Check_Read_Access(n, offset / per_word);
  if constexpr (Size == 32)
    return word;
  else
    return (word >> (offset % per_word * Size)) & ((1u << Size) - 1);
}
template <int Size> inline void Write_Field(Node_Id n, Int offset, uint32_t value) {
  static_assert(Size == 1 || Size == 2 || Size == 4 || Size == 8 || Size == 32);
  constexpr Int per_word = 32 / Size;
  if (Validate_Writes) [[unlikely]]
    Check_Write_Access(n, offset / per_word);
  uint32_t& word = Slot_Word(n, offset / per_word);
  if constexpr (Size == 32) {
    word = value;
  } else {
    int shift = offset % per_word * Size;
    uint32_t mask = ((1u << Size) - 1) << shift;
    word = (word & ~mask) | ((value << shift) & mask);
  }
}
inline uint32_t Read_1_Bit_Field(Node_Id n, Int offset) {
  return Read_Field<1>(n, offset);
}
inline uint32_t Read_2_Bit_Field(Node_Id n, Int offset) {
  return Read_Field<2>(n, offset);
}
inline uint32_t Read_4_Bit_Field(Node_Id n, Int offset) {
  return Read_Field<4>(n, offset);
}
inline uint32_t Read_8_Bit_Field(Node_Id n, Int offset) {
  return Read_Field<8>(n, offset);
}
inline uint32_t Get_Field_Slot(Node_Id n, Int offset) {
  return Read_Field<32>(n, offset);
}
inline void Write_1_Bit_Field(Node_Id n, Int offset, uint32_t v) {
  Write_Field<1>(n, offset, v);
}
inline void Write_2_Bit_Field(Node_Id n, Int offset, uint32_t v) {
  Write_Field<2>(n, offset, v);
}
inline void Write_4_Bit_Field(Node_Id n, Int offset, uint32_t v) {
  Write_Field<4>(n, offset, v);
}
inline void Write_8_Bit_Field(Node_Id n, Int offset, uint32_t v) {
  Write_Field<8>(n, offset, v);
}
inline void Write_Field_Slot(Node_Id n, Int offset, uint32_t v) {
  Write_Field<32>(n, offset, v);
}
inline uint32_t Raw_Get_Slot(Node_Id n, Int slot) {
  return Slot_Word(n, slot);
}
inline void Raw_Set_Slot(Node_Id n, Int slot, uint32_t v) {
  Slot_Word(n, slot) = v;
}

// --- Field access by number

// The node that holds field F of N: N itself, or for a field stored once per type family the
// base, implementation base or root type of N (Einfo::Utils). The If_Typed form gives Empty
// where a type on the way is still unset.
Node_Id Field_Holder_Node(Node_Id n, Tree_Field f);
Node_Id Field_Holder_Node_If_Typed(Node_Id n, Tree_Field f);

// The raw value, zero-extended; "atree.adb:904" when the field is not N's. An entity field
// makes the entity precondition of Ekind first.
uint32_t Get_Field_By_Id(Node_Id n, Tree_Field f);
// Writes N itself; "atree.adb:925" when the field is not N's.
void Set_Field_By_Id(Node_Id n, Tree_Field f, uint32_t value);
inline void Zero_Field(Node_Id n, Tree_Field f) {
  Set_Field_By_Id(n, f, 0);
}
inline bool Field_Is_Zero(Node_Id n, Tree_Field f) {
  return Get_Field_By_Id(n, f) == 0;
}
using Entity_Kind_Set = std::bitset<Einfo::Entities::Entity_Kind_Count>;
// Zeroes F unless Ekind (N) is outside the set, which fails "Reinit: " and the kind's image.
void Zero_Field_For_Kinds(Node_Id n, Tree_Field f, const Entity_Kind_Set& kinds);
void Zero_Field_For_Kinds(Node_Id n, Tree_Field f, Entity_Kind kind);

// The presence tables; every answer is True while they do not exist.
bool Field_Sets_Built();
bool Node_Kind_Has_Field(Node_Kind k, Tree_Field f);
bool Entity_Kind_Has_Field(Entity_Kind k, Tree_Field f);
bool Node_Has_Field(Node_Id n, Tree_Field f);
// Run by Elaborate: one row of 386 bits per node kind, one of 515 bits per entity kind (bit
// f - 386), bit b being bit b mod 8 of byte b / 8.
void Build_Field_Presence_Tables();

// --- Allocation and kind changes

Node_Id Take_Next_Node_Id();
Int Take_Slots_At_End(Int count); // the first new index
Node_Id Make_Node_Of_Kind(Node_Kind k);
void Set_Initial_Kind(Node_Id n, Node_Kind k); // "atree.adb:1061" unless the kind is 0
// "atree.adb:1078" when the kind is the same; a nonzero field the new kind lacks writes its
// line and raises Program_Error at atree.adb:989.
void Change_Node_Kind(Node_Id n, Node_Kind k);
void Change_Node_Kind_Sized(Node_Id n, Node_Kind k, Int old_dynamic_size);
// Nothing when the kind is unchanged; "atree.adb:1137" for E_Void; a nonzero field the new
// kind lacks writes two lines and raises Program_Error at atree.adb:1050.
void Change_Entity_Kind(Node_Id n, Entity_Kind k);
void Check_Vanishing_Node_Fields(Node_Id n, Node_Kind k);
void Check_Vanishing_Entity_Fields(Node_Id n, Entity_Kind k);
void Clear_Slot_Range(Int first, Int last);
void Clear_Header_Words(Node_Id n);
void Clear_Node(Node_Id n);
void Move_Slot_Run(Int from, Int to, Int count); // "atree.adb:1258" onto itself

// --- Parents and parenthesis counts

// The parent of N ("atree.adb:2063" for Empty): for a node in a list, the list's parent.
Node_Id Parent_Of(Node_Id n);
// For a node its raw Link (its parent, or the list that holds it); for a list its parent;
// Program_Error at atree.adb:2083 for any other id.
Int Parent_Of_Union(Int u);
// Link (N) := Val; "atree.adb:2385" for Empty, "atree.adb:2386" for a node in a list.
void Set_Parent_Link(Node_Id n, Node_Id val);
// Counts 0 .. 2 in the header; 3 there means the count is an entry of Paren_Counts.
Int Paren_Count_Of(Node_Id n);               // Program_Error at atree.adb:2057 if lost
void Set_Paren_Count_Of(Node_Id n, Int val); // "atree.adb:2334" for a non-expression
void Carry_Paren_Count(Node_Id destination, Node_Id source); // "atree.adb:2376"

// --- Creation (atree_copy.cc)

void Set_Source_Flag_Default(bool value);
bool Source_Flag_Default();
void Install_Reporting_Hook(Report_Proc proc);    // "atree.adb:2396" for a second one
void Install_Rewriting_Hook(Report_Proc proc);    // "atree.adb:2406"
void Install_Ignored_Ghost_Hook(Ghost_Proc proc); // "atree.adb:2309"
void Call_Reporting_Hook(Node_Id target, Node_Id source);

// Empty (node 0, "atree.adb:1726") and the error node (node 1, "atree.adb:1734"), both at
// No_Location; the first nodes a tool makes.
void Create_Empty_And_Error_Node();
// A node of a non-defining kind ("atree.adb:1922") or an entity (E_Void) of a defining kind
// ("atree.adb:1891") at SLOC, marked by the ghost mode and reported to the node-change trace.
Node_Id Create_Node(Node_Kind k, Types::Source_Ptr sloc);
Node_Id Create_Entity(Node_Kind k, Types::Source_Ptr sloc);
// Marks N by the ghost mode of the options (none, check, ignore).
void Apply_Ghost_Mode(Node_Id n);

// --- Copying

// A new node with the contents of SOURCE: no parent, in no list, its own original; its
// children are shared. Empty and the error node are their own copies.
Node_Id Duplicate_Node(Node_Id source);
// The separate copy of a subtree: syntactic children are copied and linked to the copy,
// entities become fresh entities of the same kind, location and name, and the semantic
// fields are cleared; an expanded name becomes a selected component.
Node_Id Deep_Copy_Tree(Node_Id source);
Nlists_List_Id Deep_Copy_List(Nlists_List_Id list); // its parent is not set
// Header words 0 .. 2 and the dynamic slots of SOURCE over those of DESTINATION, whose slot
// offset stays ("atree.adb:1279" onto itself, "atree.adb:1288" from or into Empty or the error
// node without a posted error, "atree.adb:1289" into a node with fewer slots).
void Copy_Node_Contents(Node_Id source, Node_Id destination);
// The same keeping DESTINATION's list membership and link, after moving it to a run of the
// needed size ("atree.adb:1302" onto itself).
void Overwrite_Node(Node_Id source, Node_Id destination);
// A copy of SOURCE that takes over its children, its parent and its original node.
Node_Id Move_To_New_Node(Node_Id source);

// --- Replacement

// TARGET takes the contents of SOURCE, keeping its identity, list, parent,
// Comes_From_Source and Error_Posted, and becomes its own original; SOURCE is discarded.
void Replace_Discard_Source(Node_Id target, Node_Id source); // "atree.adb:2177"
// TARGET takes the contents of SOURCE; its former contents survive as its original node (the
// copy made at the first rewrite).
void Replace_Keep_Original(Node_Id target, Node_Id source); // "atree.adb:2248"
// N gets a new non-defining kind with every field zero except its location, list, flags and
// link ("atree.adb:1201" for an entity, "atree.adb:1202" for a defining kind).
void Reinitialize_Node(Node_Id n, Node_Kind new_kind);
// An identifier, operator symbol or character literal becomes its defining kind
// ("atree.adb:1556" Empty, "atree.adb:1557" an entity, "atree.adb:1560" another kind).
void Make_Defining_Node(Node_Id n);
void Swap_Entities(Node_Id e1, Node_Id e2); // "atree.adb:1524"
// Children of OLD_PARENT found in the node and list fields of NEW_PARENT get NEW_PARENT as
// parent ("atree.adb:1584" for nodes of different kinds).
void Repoint_Children(Node_Id old_parent, Node_Id new_parent);
// CHILD's parent is PARENT, or, for the first declaration of a multiple-name chain, the last
// declaration of the chain ("atree.adb:1704" when the chain ends without Prev_Ids).
bool Is_Syntactic_Child(Node_Id parent, Node_Id child);

inline Node_Id Original_Node(Node_Id n) {
  return Orig_Nodes[n];
}
inline void Set_Original_Node(Node_Id n, Node_Id val) {
  Orig_Nodes[n] = val;
}
inline bool Is_Rewritten(Node_Id n) {
  return Orig_Nodes[n] != n;
}
bool Is_Inserted_By_Rewrite(Node_Id n);
void Mark_Inserted_By_Rewrite(Node_Id n);
void Copy_Comes_From_Source(Node_Id to, Node_Id from);
inline void Lock_Original_Nodes() {
  Orig_Nodes.Locked = true;
}
inline void Unlock_Original_Nodes() {
  Orig_Nodes.Locked = false;
}
// Returns when an error has been posted (either error count is nonzero); Program_Error at
// atree.adb:1191 otherwise.
void Require_Error_Posted();

// --- Traversal

enum class Traverse_Result : uint8_t { Abandon, OK, Skip };
// Visits N and, unless the visit answers Skip, the nodes of its syntactic fields (node fields
// and the members of list fields, in field order), depth first, until a visit answers
// Abandon; Empty is not visited. A syntactic field that holds neither a node nor a list is
// Program_Error at atree.adb:2652. No recursion: a deep tree needs no deep stack.
Traverse_Result Traverse_Func(Node_Id n, const std::function<Traverse_Result(Node_Id)>& visit);

// --- Reports, to the current output

// "7 slots (1001 .. 1007): " and the values.
void Dump_Node_Slots(Node_Id n);
// " (" and Count / Total to three decimals, then ")"; "atree.adb:2846" when Count > Total.
void Write_Share(int64_t count, int64_t total);
void Report_Node_Counts();
void Report_Field_Calls();
// The call counters of the reports; nothing in the tools increments them.
inline uint64_t Getter_Counts[Sinfo::Nodes::Tree_Field_Count];
inline uint64_t Setter_Counts[Sinfo::Nodes::Tree_Field_Count];
inline uint64_t Original_Node_Getter_Count = 0;
inline uint64_t Original_Node_Setter_Count = 0;

} // namespace Atree
