// Location expansion: file, line and column of a location at its spelling point (for the
// caret, start or finish of its extent) or at its expansion point, over the global table.
#include "libpp/line-map/line_map.h"

#include "libutil/check.h"

#include <libintl.h>

const char* builtin_file_name() {
  return gettext("<built-in>");
}

expanded_location expand_location_1(line_table_record* set, location_t loc,
                                    location_aspect aspect) {
  void* data = nullptr;
  location_t given = loc;
  if (is_adhoc_location(loc)) {
    data = adhoc_data(line_table, loc);
    loc = adhoc_locus(line_table, loc);
  }
  location_t locus = loc;
  expanded_location xloc{};
  // The recursion for an extent's start or finish ends: an extent only names locations
  // that existed before the entry holding it, and a plain location's extent is itself.
  if (loc >= RESERVED_LOCATION_COUNT) {
    loc = linemap_unwind_to_user_spelling(set, loc);
    const ordinary_map* map = nullptr;
    loc = linemap_resolve_location(set, loc, spelling_point, &map);
    KOB_CHECK(aspect >= aspect_caret && aspect <= aspect_finish);
    if (aspect == aspect_start || aspect == aspect_finish) {
      // The extent of an ad-hoc location is its entry's, not the (plain) locus's own.
      source_extent range = location_source_range(line_table, loc == locus ? given : loc);
      location_t other = aspect == aspect_start ? range.start : range.finish;
      if (other != loc)
        return expand_location_1(set, other, aspect);
    }
    if (is_adhoc_location(loc))
      loc = adhoc_locus(line_table, loc);
    xloc = linemap_expand_location(set, map, loc);
  }
  if (loc == 0)
    xloc.file = nullptr;
  else if (loc == BUILTINS_LOCATION)
    xloc.file = builtin_file_name();
  xloc.data = data;
  return xloc;
}

expanded_location expand_location_client(line_table_record* set, location_t loc,
                                         location_aspect aspect) {
  return expand_location_1(set, loc, aspect);
}

expanded_location expand_location_in_table(location_t loc, location_aspect aspect) {
  return expand_location_1(line_table, loc, aspect);
}

expanded_location location_expand(location_t loc) {
  void* data = nullptr;
  if (is_adhoc_location(loc)) {
    data = adhoc_data(line_table, loc);
    loc = adhoc_locus(line_table, loc);
  }
  expanded_location xloc{};
  if (loc >= RESERVED_LOCATION_COUNT) {
    const ordinary_map* map = nullptr;
    loc = linemap_resolve_location(line_table, loc, expansion_point, &map);
    if (is_adhoc_location(loc))
      loc = adhoc_locus(line_table, loc);
    if (loc >= RESERVED_LOCATION_COUNT) {
      xloc = linemap_expand_location(line_table, map, loc);
      xloc.data = data;
      return xloc;
    }
  }
  xloc.file = loc == BUILTINS_LOCATION ? builtin_file_name() : nullptr;
  xloc.data = data;
  return xloc;
}

location_t resolve_to_expansion_point(location_t loc) {
  return linemap_resolve_location(line_table, loc, expansion_point);
}

location_t location_expansion_point_if_in_system_header(location_t loc) {
  if (!location_in_system_header(line_table, loc))
    return loc;
  location_t expansion = resolve_to_expansion_point(loc);
  return location_in_system_header(line_table, expansion) ? loc : expansion;
}

bool location_from_builtin_token(location_t loc) {
  location_t spelling = linemap_resolve_location(line_table, loc, spelling_point);
  if (is_adhoc_location(spelling))
    spelling = adhoc_locus(line_table, spelling);
  return spelling == BUILTINS_LOCATION;
}
