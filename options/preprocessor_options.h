// Copies between the option values and the preprocessor library's option record, for the
// thirty warning options the preprocessor reads: a compiler proper copies an option's value
// into the reader when the option is handled, and reads them all back when it saves state.
// The driver calls neither.
#pragma once

#include <cstddef>

#include "libpp/reader.h"
#include "options/option_codes.h"

// Copies the variable of the option into its field of the record; any other option leaves
// the record unchanged. On/off switches arrive as 0 or 1.
void preprocessor_options_from_option(const option_values* values, size_t index,
                                      cpp_option_set* record);
// Copies all thirty fields back into the option variables.
void preprocessor_options_to_values(option_values* values, const cpp_option_set* record);
