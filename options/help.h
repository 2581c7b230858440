// Help output of the option layer: --help=CLASSES and the per-class listings behind --help
// and --target-help. Each option is printed once per run, its help text wrapped in a right
// column to the output width, with its current state or value unless -quiet is in effect.
#pragma once

#include <cstdio>
#include <vector>

#include "options/option_table.h"
#include "options/suggest.h"

// What the printers remember between calls of one run, and where they write.
struct help_state {
  int columns = 0;                        // output width; 0 until first needed
  std::vector<unsigned char> row_printed; // per option row: 1 once printed
  std::vector<unsigned char> enum_state;  // per enumeration: 0, 1 to be listed, 2 listed
  FILE* out = stdout;
  // The target's lister of valid values of its options; null lists none.
  target_option_value_lister value_lister = nullptr;
};

// The width of the left column, which holds the option.
inline constexpr int help_left_column = 27;

// Handles one --help= argument (a comma list of classes, languages, "^" exclusions).
void print_help(help_state& state, const option_values* values, unsigned language_mask,
                const char* argument);
// Prints one heading and the options selected by the bits.
void print_specific_help(help_state& state, unsigned include, unsigned exclude, unsigned any,
                         const option_values* values, unsigned language_mask);
// Prints the selected options, then the enumeration and valid-value lists they call for.
void print_filtered_help(help_state& state, unsigned include, unsigned exclude, unsigned any,
                         int columns, const option_values* values, unsigned language_mask);
