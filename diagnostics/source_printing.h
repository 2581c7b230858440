// Source quoting, second half: a source_layout written as text (ruler, span headings or
// "..." gaps, source lines, carets and underlines, labels and fix-it lines).
#pragma once

#include "diagnostics/kinds.h"
#include "diagnostics/source_layout.h"

#include <cstdint>

class pretty_printer;

namespace diagnostics {

void print_source_lines_as_text(const source_print_policy& policy, pretty_printer* pp,
                                ranged_location* richloc, diagnostic_kind kind,
                                source_effect_info* effect_info = nullptr);

} // namespace diagnostics
