// The generated node field accessors, over all 385 of them: places, read defaults, the
// preconditions and their messages; then the cases callers lean on.
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/frontend/tree/sinfo_nodes_catalog.h"
#include "ada/frontend/tree/tree_test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using namespace Sinfo::Nodes;
using Catalog::Accessor;
using Types::Int;
using Types::Node_Id;

// Followed by the line number of the getter or setter that refused the node.
const std::string Precondition = "ADA.ASSERTIONS.ASSERTION_ERROR: failed precondition from "
                                 "sinfo-nodes:";

class Accessors : public Tree_With_Lists_Test {
protected:
  // A kind of real nodes whose list holds the field.
  static Node_Kind Holder_Of(Tree_Field f) {
    // Starts at 1 to leave out kind 0. A field that no kind holds fails the test but does not stop
    // it.
    for (int k = 1; k < N_Unused_At_End; ++k)
      for (uint16_t g : Node_Field_Table(static_cast<Node_Kind>(k)))
        if (g == f)
          return static_cast<Node_Kind>(k);
    ADD_FAILURE() << "no kind holds " << Tree_Field_Image(f);
    return N_Empty;
  }

  // A copy of the node's slots, taken before and after a store to find the bits that changed.
  static std::vector<uint32_t> Words(Node_Id n) {
    std::vector<uint32_t> w;
    for (Int s = 0; s < Atree::Node_Slot_Count(n); ++s)
      w.push_back(Atree::Slot_Word(n, s));
    return w;
  }
};

TEST_F(Accessors, EveryFieldReadsBackWhatItsSetterStoredAtItsPlaceAlone) {
  for (const Accessor& a : Catalog::Accessors) {
    const Field_Descriptor& d = Field_Descriptors[a.Field];
    std::string name(Tree_Field_Image(a.Field));
    Node_Id n = Atree::Make_Node_Of_Kind(Holder_Of(a.Field));
    std::vector<uint32_t> before = Words(n);
    int width = Field_Size[d.Kind];
    // Narrow fields get all their bits set. Wide ones get a value that differs from field to
    // field, so a store into the wrong place shows.
    Int value = width == 1 ? 1 : width == 2 ? 3 : 0x0123'4567 + a.Field;
    Node_Id child = Types::Empty;
    // Setters that also link the parent need a real node or list to link, so a plain number will
    // not do here.
    if (a.Parent && d.Kind == Node_Id_Field) {
      child = Atree::Make_Node_Of_Kind(N_Null_Statement);
      value = child;
    } else if (a.Parent) {
      value = Nlists::Make_List();
    }
    a.Set(n, value);
    EXPECT_EQ(a.Get(n), value) << name;
    if (child != Types::Empty)
      EXPECT_EQ(Atree::Parent_Of(child), n) << name;
    else if (a.Parent)
      EXPECT_EQ(Nlists::Parent_Of_List(value), n) << name;

    // Only the field's own bits changed.
    Field_Place p = Place_Of(a.Field);
    // A shift by 32 is undefined for a 32-bit word, so full-width fields get their mask directly.
    // A 2-bit field at bit 26 gets 3 << 26.
    uint32_t mask = width == 32 ? ~0u : ((1u << width) - 1) << p.First_Bit;
    std::vector<uint32_t> after = Words(n);
    // XOR leaves the changed bits, and the mask removes those the field owns in its own slot;
    // whatever remains was changed by mistake.
    for (std::size_t s = 0; s < after.size(); ++s)
      EXPECT_EQ((after[s] ^ before[s]) & ~(static_cast<Int>(s) == p.Slot ? mask : 0u), 0u)
          << name << " slot " << s;

    // A stored 0 reads back as 0, except in Elist_Id and Uint fields.
    if (a.Parent && d.Kind == Node_Id_Field)
      continue; // 0 is Empty: stored, with no parent to make
    a.Set(n, 0);
    Int zero = d.Kind == Elist_Id_Field ? No_Elist
               : d.Kind == Uint_Field   ? static_cast<Int>(Uintp::No_Uint)
                                        : 0;
    EXPECT_EQ(a.Get(n), zero) << name;
  }
}

TEST_F(Accessors, PreconditionsAndTheirMessages) {
  std::set<Int> lines;
  Int previous = 0;
  int checked = 0;
  for (const Accessor& a : Catalog::Accessors) {
    std::string name(Tree_Field_Image(a.Field));
    if (!a.Checked)
      continue;
    ++checked;
    // The catalog follows the order of the line numbers: each checked getter comes after the
    // previous setter, and its own setter at least three lines later. The set below also catches a
    // number used twice.
    EXPECT_GT(a.Getter_Line, previous) << name;
    EXPECT_GE(a.Setter_Line, a.Getter_Line + 3) << name;
    previous = a.Setter_Line;
    EXPECT_TRUE(lines.insert(a.Getter_Line).second && lines.insert(a.Setter_Line).second) << name;
    // One id far above the existing nodes and one below zero, so both ends of the id test are
    // tried.
    for (Node_Id id : {2'000'000'000, -1}) {
      EXPECT_EQ(Raised([&] { a.Get(id); }), Precondition + std::to_string(a.Getter_Line)) << name;
      EXPECT_EQ(Raised([&] { a.Set(id, 0); }), Precondition + std::to_string(a.Setter_Line))
          << name;
    }
  }
  // Fails when a checked accessor is added or lost, which the loop alone would not notice.
  EXPECT_EQ(checked, 69 + 76);
}

TEST_F(Accessors, WhichFieldsAdmitEmptyAndErrorNodes) {
  // Node 0 is of kind N_Empty and passes the id test.
  std::vector<std::string> admitting_empty;
  for (const Accessor& a : Catalog::Accessors) {
    if (!a.Checked)
      continue;
    // Raised returns an empty string when the call went through, so true means that the getter
    // accepted the node.
    bool empty_ok = Raised([&] { a.Get(Types::Empty); }).empty();
    bool error_ok = Raised([&] { a.Get(Atree::Error_Node); }).empty();
    // Fields up to this one may accept the empty node, and those that do are collected by name;
    // the later ones must refuse both nodes.
    if (a.Field <= F_Is_Checked_Ghost_Pragma) {
      if (empty_ok)
        admitting_empty.emplace_back(Tree_Field_Image(a.Field));
    } else {
      EXPECT_FALSE(empty_ok || error_ok) << Tree_Field_Image(a.Field);
    }
  }
  EXPECT_EQ(admitting_empty, std::vector<std::string>{"F_CHARS"});
}

TEST_F(Accessors, ReadDefaultsOfAZeroNode) {
  Node_Id freeze = Atree::Make_Node_Of_Kind(N_Freeze_Entity);
  // This is the value of No_Elist, as the raw slot shows at the end of the test: the getter turns
  // a zero slot into it.
  EXPECT_EQ(Access_Types_To_Process(freeze), -199'999'999);
  EXPECT_EQ(Aspect_Subprograms(Atree::Make_Node_Of_Kind(N_Aspect_Specification)), No_Elist);
  Node_Id literal = Atree::Make_Node_Of_Kind(N_Integer_Literal);
  // The three fields read here give 0 for a zero slot, while Present_Expr gives No_Uint, so the
  // default depends on the field.
  EXPECT_EQ(static_cast<Int>(Intval(literal)), 0);
  EXPECT_EQ(static_cast<Int>(Char_Literal_Value(Atree::Make_Node_Of_Kind(N_Character_Literal))), 0);
  EXPECT_EQ(static_cast<Int>(End_Span(Atree::Make_Node_Of_Kind(N_If_Statement))), 0);
  EXPECT_EQ(Present_Expr(Atree::Make_Node_Of_Kind(N_Variant)), Uintp::No_Uint);
  // Setters store exactly what they are given.
  Set_Access_Types_To_Process(freeze, No_Elist);
  EXPECT_EQ(Atree::Slot_Word(freeze, 5), static_cast<uint32_t>(-199'999'999));
}

TEST_F(Accessors, BitsOfTheHeader) {
  Node_Id n = Atree::Make_Node_Of_Kind(N_Identifier);
  // Bits 25 and 28 lie on either side of the two bits of the paren count. Storing 3 there must
  // leave both set, which the two flag getters confirm.
  Atree::Header_Word(n, 0) |= (1u << 25) | (1u << 28);
  // With the upper half filled, a setter that wrote the whole word instead of bit 0 would be
  // noticed.
  Atree::Header_Word(n, 2) = 0xFFFF0000u;
  uint32_t word0 = Atree::Header_Word(n, 0);
  Set_Small_Paren_Count(n, 3);
  EXPECT_EQ(Atree::Header_Word(n, 0), word0 | (3u << 26));
  EXPECT_TRUE(Check_Actuals(n));
  EXPECT_TRUE(Is_Ignored_Ghost_Node(n));
  Set_Has_Secondary_Private_View(n, true);
  EXPECT_EQ(Atree::Header_Word(n, 2), 0xFFFF0001u);
  Set_Has_Secondary_Private_View(n, false);
  EXPECT_EQ(Atree::Header_Word(n, 2), 0xFFFF0000u);
  EXPECT_EQ(Nkind(n), N_Identifier);
}

#ifdef KOB_TREE_CHECKED_ACCESS
// The sanitizer build also keeps unchecked accessors inside the node they name.
TEST_F(Accessors, CheckedAccessStaysInsideTheNode) {
  Node_Id n = Atree::Make_Node_Of_Kind(N_Null_Statement); // 6 slots
  const std::string assertion = "ADA.ASSERTIONS.ASSERTION_ERROR: ";
  // Neither n + 1 nor -5 is an existing node, so the id check fails, at atree.adb:459. The next
  // two calls name a real node but a slot beyond its six, and fail at atree.adb:433.
  EXPECT_EQ(Raised([&] { Etype(n + 1); }), assertion + "atree.adb:459");
  EXPECT_EQ(Raised([&] { Etype(-5); }), assertion + "atree.adb:459");
  EXPECT_EQ(Raised([&] { Compare_Type(n); }), assertion + "atree.adb:433"); // slot 9
  EXPECT_EQ(Raised([&] { Set_Compare_Type(n, 1); }), assertion + "atree.adb:433");
  // A field inside the node passes the same checks and reads as Empty.
  EXPECT_EQ(Next_Rep_Item(n), Types::Empty);
}
#endif

} // namespace
