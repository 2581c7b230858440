// Notes that show which macro expansions produced a token a diagnostic points at.
#pragma once

#include "diagnostics/kinds.h"
#include "libpp/line-map/line_map.h"

namespace diagnostics {

class text_sink;

// Appends one "in definition of macro" / "in expansion of macro" note per expansion
// level, innermost first; nothing for ordinary source or expansions in system headers.
void maybe_unwind_expanded_macro_loc(text_sink& sink, location_t where);
// A text finalizer: the default one, then the notes for the primary location.
void virt_loc_aware_text_finalizer(text_sink& sink, const diagnostic_info& info,
                                   diagnostic_kind requested_kind);

} // namespace diagnostics
