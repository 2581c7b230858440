// The two later stages of a bind that the run calls: the elaboration order and the binder
// file. Until their engines are in place the order stays empty and nothing is written.
#pragma once

#include "ada/frontend/ali.h"
#include "ada/frontend/types.h"

#include <span>
#include <string_view>
#include <vector>

// The units in elaboration order.
using Elaboration_Order = std::vector<ALI::Unit_Id>;

// Fills ORDER for the closure whose main library file is MAIN_LIB_FILE.
void Compute_Elaboration_Order(Elaboration_Order& order, Types::Name_Id main_lib_file);

// Writes the binder spec and body for the units of ORDER (BINDER_FILE_NAME empty: the default
// names).
void Write_Binder_File(std::string_view binder_file_name, std::span<const ALI::Unit_Id> order);
