// The target's unwind-information kind, an entry of the target's common-hook table that
// the option machinery consults when it checks -freorder-blocks-and-partition. The kinds
// that clash with partitioning are 1 and those above 3; this target's kind clashes with
// nothing.
#pragma once

#include <cstdint>

// The hook's default: 2 for any option values, with no other effect.
int32_t default_unwind_info_kind(const void* option_values);
