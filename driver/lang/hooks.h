// The language hook interface: the one component each driver program supplies itself. The
// common driver calls these; each program links exactly one implementation.
#pragma once

#include <cstddef>

#include "options/decode.h"

// May replace *options by a new array (the old one is not freed) and update *count; adds
// one to *added_libraries for each library input it appends.
void lang_specific_driver(decoded_option** options, size_t* count, int* added_libraries);

// Run once after every input was compiled, before linking; non-zero counts one error.
int language_pre_link_step();

// Extra output-name slots the pre-link step may fill.
extern const int language_extra_output_count;

// A driver-class record for the option INDEX with ARGUMENT (null for none), as the hooks
// add them to the command line.
inline decoded_option make_driver_option(size_t index, const char* argument) {
  decoded_option d;
  make_decoded_option(index, argument, 1, class_driver, &d);
  return d;
}
