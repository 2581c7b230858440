// Placeholders for the elaboration-order engines and the binder file writer: a bind with
// these computes no order and writes no file, so the run's callers use -c for now.
#include "ada/bind/elaboration_stubs.h"

void Compute_Elaboration_Order(Elaboration_Order& order, Types::Name_Id) {
  order.clear();
}

void Write_Binder_File(std::string_view, std::span<const ALI::Unit_Id>) {}
