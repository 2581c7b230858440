// Documentation URLs of options: the generated table from option index to the address of
// the option's index entry in the manuals (relative to the documentation root), with the
// language manuals tried before the general one, and the fallback for options without one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "options/option_table.h"

// Language conditions of a row: 0 for the general manual, else one language bit.
inline constexpr uint16_t option_url_algol68 = 0x8;
inline constexpr uint16_t option_url_d = 0x80;
inline constexpr uint16_t option_url_fortran = 0x100;

// One generated row; the rows are in option-index order, and within one index the
// language rows come first in the order Algol 68, D, Fortran, then the general row.
struct option_url_row {
  uint16_t index;
  uint16_t language_condition;
  const char* suffix; // "manual/Page.html#anchor"
};
extern const option_url_row option_url_rows[];
extern const size_t option_url_row_count;

// The root that every documentation URL starts with (a build-time setting).
extern const char* const option_documentation_root;

// The suffix for option index under the language mask (static text), or null.
const char* option_url_suffix_from_table(size_t index, unsigned language_mask);

// A suffix, and whether the caller must free it.
struct option_url_suffix {
  const char* text;
  bool owned;
};
// The table's suffix; else, for a Fortran option that is neither C nor C++, the Fortran
// manual's warning page with the option's own text as anchor (owned); else null.
option_url_suffix option_url_fallback(size_t index, unsigned language_mask);

// The full URL of option index as a new heap text the caller frees, or null (also for 0).
char* option_documentation_url(size_t index, unsigned language_mask);

// A state provider that knows the documentation URLs.
class option_url_state_provider : public option_state_provider {
public:
  using option_state_provider::option_state_provider;
  char* option_documentation_url(size_t index) const override;
};
