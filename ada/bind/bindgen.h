// Unit Bindgen: the binder file. After the closure has been read, checked and ordered, the
// binder writes an Ada package spec and body that elaborate every unit in order, set the
// partition-wide settings of the run time, hold the program's entry point and, at the end of
// the body, list the object files and linker options for volelink.
#pragma once

#include "ada/frontend/ali.h"

#include <span>
#include <string_view>

// Writes the binder spec and body for the units of ORDER, first to elaborate first
// (BINDER_FILE_NAME empty: the default names). Both files appear together when both are
// complete; a failure on the way leaves the files of an earlier bind as they were.
void Write_Binder_File(std::string_view binder_file_name, std::span<const ALI::Unit_Id> order);
