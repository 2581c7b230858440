// The binder file writer, a placeholder that writes nothing yet.
#pragma once

#include "ada/frontend/ali.h"

#include <span>
#include <string_view>

// Writes the binder spec and body for the units of ORDER (BINDER_FILE_NAME empty: the default
// names).
void Write_Binder_File(std::string_view binder_file_name, std::span<const ALI::Unit_Id> order);
