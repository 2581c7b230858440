// Field access of the syntax tree on 1,000,000 nodes: reading a whole-slot field (Etype, slot
// 5) and a flag of header word 0 (Is_Overloaded) through the storage's size-and-offset reads,
// and by field number (with the presence check); the generated accessors, unchecked (Etype,
// Is_Overloaded) and checked (Chars, Has_Private_View: id and kind test), getters and setters;
// and the kind tests; all beside a plain load from an array of the same words. Each node is
// an N_Identifier; the loops sum what they read so nothing is dropped.
#include "ada/frontend/tree/atree.h"
#include "ada/frontend/tree/nlists.h"
#include "ada/frontend/tree/sinfo_nodes.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int Node_Count = 1'000'000;

struct Tree {
  Tree() {
    Nlists::Elaborate();
    Atree::Elaborate();
    for (int i = 0; i < Node_Count; ++i) {
      Types::Node_Id n = Atree::Make_Node_Of_Kind(Sinfo::Nodes::N_Identifier);
      Atree::Write_Field_Slot(n, Etype.Offset, static_cast<uint32_t>(i));
      Atree::Write_1_Bit_Field(n, Flag.Offset, i & 1);
      Raw.push_back(static_cast<uint32_t>(i));
    }
  }
  const Sinfo::Nodes::Field_Descriptor& Etype =
      Sinfo::Nodes::Field_Descriptors[Sinfo::Nodes::F_Etype];
  const Sinfo::Nodes::Field_Descriptor& Flag =
      Sinfo::Nodes::Field_Descriptors[Sinfo::Nodes::F_Is_Overloaded];
  std::vector<uint32_t> Raw;
};

Tree& The_Tree() {
  static Tree tree;
  return tree;
}

void BM_Raw_Array_Load(benchmark::State& state) {
  const std::vector<uint32_t>& raw = The_Tree().Raw;
  for (auto _ : state) {
    uint64_t sum = 0;
    for (int i = 0; i < Node_Count; ++i)
      sum += raw[static_cast<std::size_t>(i)];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * Node_Count);
}
BENCHMARK(BM_Raw_Array_Load);

void BM_Slot_Field(benchmark::State& state) {
  Tree& tree = The_Tree();
  for (auto _ : state) {
    uint64_t sum = 0;
    for (int n = 0; n < Node_Count; ++n)
      sum += Atree::Get_Field_Slot(n, tree.Etype.Offset);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * Node_Count);
}
BENCHMARK(BM_Slot_Field);

void BM_Header_Flag(benchmark::State& state) {
  Tree& tree = The_Tree();
  for (auto _ : state) {
    uint64_t sum = 0;
    for (int n = 0; n < Node_Count; ++n)
      sum += Atree::Read_1_Bit_Field(n, tree.Flag.Offset);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * Node_Count);
}
BENCHMARK(BM_Header_Flag);

void BM_Field_By_Number(benchmark::State& state) {
  The_Tree();
  for (auto _ : state) {
    uint64_t sum = 0;
    for (int n = 0; n < Node_Count; ++n)
      sum += Atree::Get_Field_By_Id(n, Sinfo::Nodes::F_Etype);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * Node_Count);
}
BENCHMARK(BM_Field_By_Number);

template <typename F> void Over_Nodes(benchmark::State& state, F f) {
  The_Tree();
  for (auto _ : state) {
    uint64_t sum = 0;
    for (int n = 0; n < Node_Count; ++n)
      sum += f(n);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * Node_Count);
}

void BM_Unchecked_Getter(benchmark::State& state) {
  Over_Nodes(state, [](int n) { return static_cast<uint32_t>(Sinfo::Nodes::Etype(n)); });
}
BENCHMARK(BM_Unchecked_Getter);

void BM_Unchecked_Flag_Getter(benchmark::State& state) {
  Over_Nodes(state, [](int n) { return static_cast<uint32_t>(Sinfo::Nodes::Is_Overloaded(n)); });
}
BENCHMARK(BM_Unchecked_Flag_Getter);

void BM_Checked_Getter(benchmark::State& state) {
  Over_Nodes(state, [](int n) { return static_cast<uint32_t>(Sinfo::Nodes::Chars(n)); });
}
BENCHMARK(BM_Checked_Getter);

void BM_Checked_Flag_Getter(benchmark::State& state) {
  Over_Nodes(state, [](int n) { return static_cast<uint32_t>(Sinfo::Nodes::Has_Private_View(n)); });
}
BENCHMARK(BM_Checked_Flag_Getter);

void BM_Unchecked_Setter(benchmark::State& state) {
  Over_Nodes(state, [](int n) {
    Sinfo::Nodes::Set_Etype(n, n);
    return 0u;
  });
}
BENCHMARK(BM_Unchecked_Setter);

void BM_Checked_Setter(benchmark::State& state) {
  Over_Nodes(state, [](int n) {
    Sinfo::Nodes::Set_Has_Private_View(n, (n & 1) != 0);
    return 0u;
  });
}
BENCHMARK(BM_Checked_Setter);

void BM_Kind_Test(benchmark::State& state) {
  Over_Nodes(state,
             [](int n) { return static_cast<uint32_t>(Sinfo::Nodes::Is_Any_Expression_Node(n)); });
}
BENCHMARK(BM_Kind_Test);

} // namespace
