// The shape of the generated implied-option rules (implied_options_data.cc, written by
// gen_option_table.py from the "implies" fields of defs/options.def): per rule set, each
// trigger with the options it implies, in order, and how each implied value follows from
// the trigger's. Only implied_options.cc reads them.
#pragma once

#include <cstddef>

#include "options/option_table.h"

enum implied_value_rule {
  rule_same,    // the trigger's value
  rule_bool,    // the trigger's value made 0 or 1
  rule_twice,   // twice that
  rule_thrice,  // three times that
  rule_format1, // 0 for a zero trigger, else whether -Wformat= is at least 1
  rule_format2, // likewise at least 2
  rule_unused,  // whether both -Wunused and -Wextra are on
};

struct implied_option {
  size_t index;
  implied_value_rule rule;
};

struct implication {
  size_t trigger;
  const implied_option* implied;
  size_t count;
};

struct implication_table {
  const implication* entries;
  size_t count;
};

extern const implication_table common_implications;
extern const implication_table c_implications;
extern const implication_table cxx_implications;
extern const implication_table d_implications;
extern const implication_table fortran_implications;
extern const implication_table lto_implications;
extern const implication_table rust_implications;
extern const implication_table algol68_implications;
