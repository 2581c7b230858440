// The node storage: allocation and slot offsets, field addressing, kind changes with their
// vanishing-field checks, access by field number and the refusals.
#include "ada/frontend/tree/atree.h"
#include "ada/frontend/tree/einfo_entities.h"
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/frontend/tree/tree_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace Sinfo::Nodes;
using namespace Einfo::Entities;
using Atree::Make_Node_Of_Kind;
using Types::Int;
using Types::Node_Id;

// What the captured exception text starts with; the tests append the message of the assertion
// expected.
const std::string Assertion = "ADA.ASSERTIONS.ASSERTION_ERROR: ";

// The tests count ids and slots from an empty store, so each has to start with fresh tables.
class Storage : public Tree_Test {};

TEST_F(Storage, AllocationAndSlotOffsets) {
  Node_Id first = Make_Node_Of_Kind(N_At_Clause);
  EXPECT_EQ(first, 0);
  // The first run starts at Slots[1] and holds slot 3 onwards, so the offset is 1 - 3 = -2.
  EXPECT_EQ(Atree::Slot_Offset(first), -2);
  EXPECT_EQ(&Atree::Slot_Word(first, 3), &Atree::Slots[1]);
  Node_Id second = Make_Node_Of_Kind(N_Defining_Identifier);
  EXPECT_EQ(second, 1);
  // N_At_Clause has 8 slots, 5 of them dynamic; an entity 64 whatever its size.
  EXPECT_EQ(Atree::Slot_Offset(second), 5 - 2);
  EXPECT_EQ(Atree::Node_Slot_Count(second), 64);
  EXPECT_EQ(Atree::Dynamic_Slot_Count(second), 61);
  EXPECT_EQ(Atree::Slots.Last(), 5 + 61);
  // The original-node and link tables have to grow with every node, and a new node is its own
  // original.
  EXPECT_EQ(Atree::Orig_Nodes.Last(), 1);
  EXPECT_EQ(Atree::Orig_Nodes[1], 1);
  EXPECT_EQ(Nlists::Next_Node.Last(), 1);
  EXPECT_EQ(Atree::Highest_Node_Id(), 1);

  // With slot offset 10, slot 3 is Slots (13) and slot 11 is Slots (21).
  Atree::Node_Offsets[second].Offset = 10;
  EXPECT_EQ(&Atree::Slot_Word(second, 3), &Atree::Slots[13]);
  EXPECT_EQ(&Atree::Slot_Word(second, 11), &Atree::Slots[21]);
  // Slots below 3 are header words and do not depend on the offset.
  EXPECT_EQ(&Atree::Slot_Word(second, 2), &Atree::Node_Offsets[second].Word[2]);
}

TEST_F(Storage, FieldAddressingBySize) {
  Node_Id n = Make_Node_Of_Kind(N_Aspect_Specification);
  // Fields are numbered in units of their own size. Bit 95 is 2 * 32 + 31, the top bit of header
  // word 2; bit 96 is the lowest bit of slot 3, so the pair straddles the border between header
  // and Slots.
  Atree::Write_1_Bit_Field(n, 95, 1);
  EXPECT_EQ(Atree::Header_Word(n, 2), 0x80000000u);
  Atree::Write_1_Bit_Field(n, 96, 1);
  EXPECT_EQ(Atree::Slots[Atree::Slot_Offset(n) + 3], 1u);
  EXPECT_EQ(Atree::Read_1_Bit_Field(n, 95) + Atree::Read_1_Bit_Field(n, 96), 2u);

  Atree::Write_2_Bit_Field(n, 13, 3); // bits 26-27 of word 0
  EXPECT_EQ(Atree::Header_Word(n, 0) & 0x0C000000u, 0x0C000000u);
  // Writing 1 over 3 shows that the old bits are cleared first, not merely combined with the new
  // ones.
  Atree::Write_2_Bit_Field(n, 13, 1);
  EXPECT_EQ(Atree::Read_2_Bit_Field(n, 13), 1u);
  // The kind sits in the low byte of word 0, next to the fields written here, and must survive
  // both writes.
  EXPECT_EQ(Nkind(n), N_Aspect_Specification);
  Atree::Write_8_Bit_Field(n, 1, 0xAB); // bits 8-15
  EXPECT_EQ(Atree::Read_8_Bit_Field(n, 1), 0xABu);
  EXPECT_EQ(Nkind(n), N_Aspect_Specification);
  Atree::Write_4_Bit_Field(n, 23, 0xF); // the highest 4 bits of word 2
  EXPECT_EQ(Atree::Header_Word(n, 2), 0xF0000000u);
  // The kind has 12 slots, so 11 is the last and must coincide with the end of the run.
  Atree::Write_Field_Slot(n, 11, 0xDEADBEEF);
  EXPECT_EQ(Atree::Get_Field_Slot(n, 11), 0xDEADBEEFu);
  EXPECT_EQ(Atree::Slots[Atree::Last_Slot(n)], 0xDEADBEEFu);
}

TEST_F(Storage, KindChangeOfTheLastNodeGrowsInPlace) {
  Make_Node_Of_Kind(N_At_Clause);
  Node_Id n = Make_Node_Of_Kind(N_Null_Statement); // 6 slots
  Int offset = Atree::Slot_Offset(n);
  // Slot 5 is the last of the six; the value shows that growing preserves the old contents right
  // up to the edge.
  Atree::Slots[offset + 5] = 77;
  Atree::Change_Node_Kind(n, N_Aspect_Specification); // 12 slots
  // The run of the last node ends where Slots ends, so it can be lengthened without a move; only
  // slots 6 to 11 are added, as zeros.
  EXPECT_EQ(Atree::Slot_Offset(n), offset);
  EXPECT_EQ(Atree::Slots.Last(), offset + 11);
  EXPECT_EQ(Atree::Slots[offset + 5], 77u);
  for (Int s = 6; s <= 11; ++s)
    EXPECT_EQ(Atree::Slots[offset + s], 0u) << s;
  EXPECT_EQ(Nkind(n), N_Aspect_Specification);
}

TEST_F(Storage, KindChangeOfAnEarlierNodeMovesIt) {
  Node_Id n = Make_Node_Of_Kind(N_Null_Statement); // slots 1 .. 3
  Make_Node_Of_Kind(N_At_Clause);                  // slots 4 .. 8
  // A header bit outside the kind byte, to show that the change replaces the kind alone.
  Atree::Header_Word(n, 0) |= 1u << 22;
  Atree::Slot_Word(n, 3) = 42; // Sloc
  Atree::Slot_Word(n, 5) = 7;  // Next_Rep_Item
  Int old_last = Atree::Slots.Last();
  Atree::Change_Node_Kind(n, N_Aspect_Specification);
  // Slots ended at 8, so the new run starts at 9 and the offset is 9 - 3 = 6, which is old_last -
  // 2.
  EXPECT_EQ(Atree::Slot_Offset(n), old_last - 2);
  EXPECT_EQ(Atree::Slot_Word(n, 3), 42u);
  EXPECT_EQ(Atree::Slot_Word(n, 5), 7u);
  for (Int s = 6; s <= 11; ++s)
    EXPECT_EQ(Atree::Slot_Word(n, s), 0u) << s;
  // The run left behind is zeroed, so no stale values stay in the table.
  for (Int i = 1; i <= 3; ++i)
    EXPECT_EQ(Atree::Slots[i], 0u) << "old run, element " << i;
  EXPECT_EQ(Atree::Header_Word(n, 0), (1u << 22) | N_Aspect_Specification);

  // To a smaller kind nothing moves.
  Int offset = Atree::Slot_Offset(n);
  Int last = Atree::Slots.Last();
  // Emptied beforehand so that it cannot stop the change as a vanishing field.
  Atree::Slot_Word(n, 5) = 0;
  Atree::Change_Node_Kind(n, N_Null_Statement);
  EXPECT_EQ(Atree::Slot_Offset(n), offset);
  // The run keeps its length under the smaller kind; the surplus slots are not given back.
  EXPECT_EQ(Atree::Slots.Last(), last);
}

TEST_F(Storage, VanishingNodeField) {
  // Five nodes take ids 0 to 4, so that the node tested is 5, the number in the expected message.
  for (int i = 0; i < 5; ++i)
    Make_Node_Of_Kind(N_Null_Statement);
  Node_Id n = Make_Node_Of_Kind(N_At_Clause);
  ASSERT_EQ(n, 5);
  // A field that holds 0 does not stop the change.
  Atree::Change_Node_Kind(n, N_Mod_Clause);
  EXPECT_EQ(Nkind(n), N_Mod_Clause);
  // N_Mod_Clause has this field and N_Null_Statement does not; any nonzero value makes the next
  // change fail.
  Atree::Set_Field_By_Id(n, F_Expression, 9);
  Frontend_Test::Written w =
      Frontend_Test::Capture([&] { Atree::Change_Node_Kind(n, N_Null_Statement); });
  EXPECT_EQ(w.Out, "N_MOD_CLAUSE --> N_NULL_STATEMENT Nonzero field F_EXPRESSION is vanishing "
                   "for node 5\n");
  EXPECT_EQ(w.Raised, "PROGRAM_ERROR: atree.adb:989");
  // The check comes before the kind is written, so a refused change leaves the node as it was.
  EXPECT_EQ(Nkind(n), N_Mod_Clause);
}

TEST_F(Storage, EntityKindChanges) {
  // Takes id 0, so the entity is node 1, as the message below expects.
  Make_Node_Of_Kind(N_Empty);
  Node_Id e = Make_Node_Of_Kind(N_Defining_Identifier);
  Int offset = Atree::Slot_Offset(e);
  Atree::Change_Entity_Kind(e, E_Void); // the same kind: nothing, not even the check
  EXPECT_EQ(Ekind(e), E_Void);
  Atree::Change_Entity_Kind(e, E_Variable);
  EXPECT_EQ(Ekind(e), E_Variable);
  EXPECT_EQ(Nkind(e), N_Defining_Identifier);
  EXPECT_EQ(Atree::Slot_Offset(e), offset);
  // An entity that has left E_Void cannot return to it.
  EXPECT_EQ(Raised([&] { Atree::Change_Entity_Kind(e, E_Void); }), Assertion + "atree.adb:1137");

  // E_Variable has Last_Assignment, E_Constant not.
  Atree::Set_Field_By_Id(e, F_Last_Assignment, 3);
  Frontend_Test::Written w =
      Frontend_Test::Capture([&] { Atree::Change_Entity_Kind(e, E_Constant); });
  EXPECT_EQ(w.Out, "# : E_VARIABLE --> E_CONSTANT Nonzero field F_LAST_ASSIGNMENT is vanishing "
                   "(non-E_Void case)\n    ...mutating node 1\n");
  EXPECT_EQ(w.Raised, "PROGRAM_ERROR: atree.adb:1050");
  EXPECT_EQ(Ekind(e), E_Variable);
}

TEST_F(Storage, FieldsByNumber) {
  Node_Id n = Make_Node_Of_Kind(N_At_Clause);
  Node_Id e = Make_Node_Of_Kind(N_Defining_Identifier);
  // All 32 bits set, to show that a full-slot field comes back without loss or sign trouble.
  Atree::Set_Field_By_Id(n, F_Identifier, 0xFFFFFFFFu);
  EXPECT_EQ(Atree::Get_Field_By_Id(n, F_Identifier), 0xFFFFFFFFu);
  EXPECT_EQ(Atree::Field_Holder_Node(n, F_Identifier), n);
  Atree::Set_Field_By_Id(n, F_Small_Paren_Count, 2);
  EXPECT_EQ(Atree::Get_Field_By_Id(n, F_Small_Paren_Count), 2u);
  // The count lies at bit 26 of word 0, above the kind, so the word holds both.
  EXPECT_EQ(Atree::Header_Word(n, 0), (2u << 26) | N_At_Clause);
  Atree::Zero_Field(n, F_Identifier);
  EXPECT_TRUE(Atree::Field_Is_Zero(n, F_Identifier));

  // Reading and writing a field the kind lacks are refused by separate assertions, told apart by
  // their positions.
  EXPECT_EQ(Raised([&] { Atree::Get_Field_By_Id(n, F_Chars); }), Assertion + "atree.adb:904");
  EXPECT_EQ(Raised([&] { Atree::Set_Field_By_Id(n, F_Chars, 1); }), Assertion + "atree.adb:925");
  // An entity field of a node that is no entity fails the entity precondition.
  EXPECT_EQ(Raised([&] { Atree::Get_Field_By_Id(n, F_Homonym); }),
            Assertion + std::string(Ekind_Precondition_Message));
  // Of E_Void: a field of the kind, then one it lacks.
  Atree::Set_Field_By_Id(e, F_Basic_Convention, 0x1FF);
  EXPECT_EQ(Atree::Get_Field_By_Id(e, F_Basic_Convention), 0xFFu);
  EXPECT_EQ(Atree::Get_Field_By_Id(e, F_Chars), 0u);
  EXPECT_EQ(Raised([&] { Atree::Get_Field_By_Id(e, F_Last_Assignment); }),
            Assertion + "atree.adb:904");
  EXPECT_TRUE(Atree::Node_Kind_Has_Field(N_At_Clause, F_Expression));
  EXPECT_FALSE(Atree::Node_Kind_Has_Field(N_At_Clause, F_Chars));
  EXPECT_TRUE(Atree::Entity_Kind_Has_Field(E_Variable, F_Last_Assignment));
  EXPECT_FALSE(Atree::Entity_Kind_Has_Field(E_Constant, F_Last_Assignment));

  // The entity is still E_Void, not the E_Variable the call admits; the message names the kind
  // found.
  EXPECT_EQ(Raised([&] { Atree::Zero_Field_For_Kinds(e, F_Esize, E_Variable); }),
            Assertion + "Reinit: E_VOID");
  Atree::Set_Field_By_Id(e, F_Esize, 5);
  Atree::Zero_Field_For_Kinds(e, F_Esize, E_Void);
  EXPECT_TRUE(Atree::Field_Is_Zero(e, F_Esize));
}

TEST_F(Storage, Refusals) {
  Node_Id n = Make_Node_Of_Kind(N_At_Clause);
  // Each case pairs a call with the exact text it must raise. The second relies on the first being
  // refused without effect, since the node must still be an N_At_Clause.
  struct Case {
    const char* What;
    std::function<void()> Call;
    std::string Raised;
  } cases[] = {
      {"a second initial kind", [&] { Atree::Set_Initial_Kind(n, N_Mod_Clause); },
       Assertion + "atree.adb:1061"},
      {"the same kind", [&] { Atree::Change_Node_Kind(n, N_At_Clause); },
       Assertion + "atree.adb:1078"},
      {"a run onto itself", [&] { Atree::Move_Slot_Run(1, 1, 2); }, Assertion + "atree.adb:1258"},
      {"an earlier link slot", [&] { Nlists::Allocate_Link_Slots(-1); },
       Assertion + "nlists.adb:128"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Raised(c.Call), c.Raised) << c.What;
  // The same source and target as in the refused case, but with a length of 0 the call is
  // accepted.
  Atree::Move_Slot_Run(1, 1, 0); // nothing to move
  // Wipes the kind byte only; a node without a kind has no size, so asking for it must fail.
  Atree::Header_Word(n, 0) &= ~0xFFu;
  EXPECT_EQ(Raised([&] { Atree::Node_Slot_Count(n); }), Assertion + "atree.adb:2435");
}

} // namespace
