// Debugging dumps of the location machinery: the whole location_t space map by map with
// the source text of each ordinary line, single maps and locations, a summary of a line
// table and its memory statistics.
#pragma once

#include "libpp/line-map/line_map.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

struct line_table_statistics {
  uint64_t num_ordinary_maps_allocated;
  uint64_t num_ordinary_maps_used;
  uint64_t ordinary_maps_allocated_size;
  uint64_t ordinary_maps_used_size;
  uint64_t num_expanded_macros;
  uint64_t num_macro_tokens;
  uint64_t num_macro_maps_used;
  uint64_t macro_maps_allocated_size;
  uint64_t macro_maps_used_size;
  uint64_t macro_maps_locations_size;
  uint64_t duplicated_macro_maps_locations_size;
  uint64_t adhoc_table_size;
  uint64_t adhoc_table_entries_used;
};

// dump_location_info reports notes at the macro maps' locations: a message of the format
// engine (untranslated, quoting with %< and %>) and its arguments. The diagnostics core
// installs a handler that issues them as notes; until then (and with null) they are
// formatted and written to standard error as "note: " followed by the text.
using location_note_handler = void (*)(location_t loc, const char* gmsgid, va_list* ap);
void set_location_note_handler(location_note_handler handler);

void dump_location_info(FILE* stream);
void dump_line_table_statistics();
void linemap_statistics(line_table_record* set, line_table_statistics* stats);
void line_table_dump(FILE* stream, line_table_record* set, uint64_t num_ordinary,
                     uint64_t num_macro);
void linemap_dump_map(FILE* stream, line_table_record* set, uint64_t index, bool is_macro);
void linemap_dump_location(line_table_record* set, location_t loc, FILE* stream);
void dump_location_interval(FILE* stream, const char* heading, location_t first, location_t end);
void dump_location_ruler(FILE* stream, int indent, const ordinary_map* map, location_t loc,
                         int columns, int divisor);
