// Unwinding a location through its macro expansions for the notes under a diagnostic.
#include "diagnostics/macro_unwinding.h"

#include "diagnostics/text_sink.h"
#include "libpp/line-map/ranged_location.h"
#include "libpp/pretty-print/pretty_print.h"

#include <vector>

namespace diagnostics {

namespace {

struct expansion_level {
  location_t where;
  const macro_map* map;
};

} // namespace

void maybe_unwind_expanded_macro_loc(text_sink& sink, location_t where) {
  line_table_record* set = line_table;
  if (!set)
    return;
  line_map_ref map = linemap_find_map(set, where);
  if (!map.macro)
    return;
  // Innermost expansion first; the walk ends at the ordinary map of the source that
  // triggered the outermost expansion. Each step leaves the current macro map, so the
  // loop is bounded by the number of macro maps.
  std::vector<expansion_level> trace;
  location_t loc = where;
  while (map.macro) {
    trace.push_back({loc, map.macro});
    loc = macro_location_unwind_step(set, loc, &map);
  }
  if (!map.ordinary || map.ordinary->sysp)
    return;
  const ordinary_map* spelling_map = nullptr;
  location_t spelling = linemap_resolve_location(set, where, spelling_point, &spelling_map);
  uint32_t line0 = spelling_map ? ordinary_map_line(spelling_map, spelling) : 0;

  for (size_t ix = 0; ix < trace.size(); ++ix) {
    const expansion_level& level = trace[ix];
    location_t definition = linemap_resolve_location(set, level.where, definition_point);
    const ordinary_map* s_map = nullptr;
    location_t s = linemap_resolve_location(set, definition, spelling_point, &s_map);
    if (is_adhoc_location(s))
      s = adhoc_locus(set, s);
    if (s <= BUILTINS_LOCATION || !s_map || s_map->sysp)
      continue;
    const char* name = macro_map_macro_name(level.map);
    if (ix == 0 && line0 != ordinary_map_line(s_map, s)) {
      sink.append_note_line(definition, "in definition of macro %qs", name);
      continue;
    }
    location_t expansion = linemap_resolve_location(set, level.map->expansion, definition_point);
    sink.append_note_line(expansion, "in expansion of macro %qs", name);
  }
}

void virt_loc_aware_text_finalizer(text_sink& sink, const diagnostic_info& info,
                                   diagnostic_kind requested_kind) {
  default_text_finalizer(sink, info, requested_kind);
  maybe_unwind_expanded_macro_loc(sink, ranged_location_get_loc(info.richloc, 0));
  pp_flush_to_stream(sink.get_printer());
}

} // namespace diagnostics
