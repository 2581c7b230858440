// Placeholder for the binder file writer: a bind writes no file yet, so its callers use -c.
#include "ada/bind/elaboration_stubs.h"

void Write_Binder_File(std::string_view, std::span<const ALI::Unit_Id>) {}
