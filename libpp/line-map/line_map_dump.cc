// Dumps of the line table and of the location space, for debugging the location machinery.
// They change no state except the lookup caches and their own cache of source files.
#include "libpp/line-map/line_map_dump.h"

#include "libpp/input/file_cache.h"
#include "libpp/pretty-print/format.h"
#include "libutil/check.h"

#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstring>
#include <libintl.h>
#include <string>
#include <string_view>

namespace {

// Shared state behind note(): null until set_location_note_handler stores a handler, and consulted
// again on each note, so a change takes effect with the next one.
location_note_handler note_handler;

// A note at a location of the dumped table. The message is a format of the format engine
// (quoted with %< and %>), reported through the installed handler; without one it is
// formatted here and written to standard error after "note: ".
void note(location_t loc, const char* gmsgid, ...) {
  va_list ap;
  va_start(ap, gmsgid);
  if (note_handler) {
    // The handler gets the untranslated message and a pointer to the argument list, and has to use
    // both before it returns, because va_end below closes the list. The fallback branch does its
    // own translation through gettext.
    note_handler(loc, gmsgid, &ap);
  } else {
    pretty_printer pp;
    format_arguments text{gettext(gmsgid), &ap, errno, nullptr, nullptr};
    pp_format(&pp, &text);
    pp_output_formatted_text(&pp);
    fprintf(stderr, "note: %s\n", pp_get_formatted_text(&pp));
  }
  va_end(ap);
}

// The dump reads source lines through a file cache of its own, so the lines are the ones
// every other reader of the cache sees.
class dump_file_cache {
public:
  // Constructor and destructor pair the init and release calls of the cache. Copying is deleted
  // because two copies would release the same cache.
  dump_file_cache() { file_cache_init(&cache_); }
  ~dump_file_cache() { file_cache_release(&cache_); }
  dump_file_cache(const dump_file_cache&) = delete;
  dump_file_cache& operator=(const dump_file_cache&) = delete;

  // Line `line` (1-based) of `path`, without its terminator; false when unreadable.
  bool get_line(const char* path, int line, std::string_view* text) {
    if (line < 1)
      return false;
    // Only null data counts as failure, so an empty line with non-null data still succeeds. The
    // resulting view copies nothing; use it before asking the cache for another line. On failure
    // *text is left untouched.
    text_span span = read_line_num(&cache_, path, static_cast<size_t>(line));
    if (!span.data)
      return false;
    *text = std::string_view(span.data, span.length);
    return true;
  }

private:
  file_cache cache_;
};

// Decimal width of value, with 0 counting as one digit. For 130 the loop goes 130, 13, 1 and
// yields 3. The ruler indent relies on this matching what printf prints.
int num_digits(uint64_t value) {
  int digits = 1;
  while (value >= 10) {
    value /= 10;
    digits++;
  }
  return digits;
}

// Names for linemap_dump_map. This table and the one in location_info_reason_name disagree from 4
// on: here 4 is LC_ENTER_MACRO and 5 is LC_MODULE, there 4 is LC_RENAME_MACRO and 5 is "Unknown".
// The tests expect both spellings of 5, so the two can't simply be merged.
const char* ordinary_reason_name(unsigned reason) {
  static const char* const names[] = {"LC_ENTER",           "LC_LEAVE",       "LC_RENAME",
                                      "LC_RENAME_VERBATIM", "LC_ENTER_MACRO", "LC_MODULE"};
  return reason < 6 ? names[reason] : "???";
}

const char* location_info_reason_name(unsigned reason) {
  static const char* const names[] = {"LC_ENTER", "LC_LEAVE", "LC_RENAME", "LC_RENAME_VERBATIM",
                                      "LC_RENAME_MACRO"};
  return reason < 5 ? names[reason] : "Unknown";
}

// uint64_t is unsigned long on some platforms and unsigned long long on others; the cast makes
// %llu right on both.
unsigned long long ull(uint64_t value) {
  return static_cast<unsigned long long>(value);
}

// Prints the header of one ordinary map, then each source line it covers with a ruler of location
// digits beneath. Lines are found by stepping through the locations, not by reading the file from
// end to end, so the output stops where the map's interval or the readable text stops.
void dump_ordinary_map_info(FILE* stream, line_table_record* set, size_t index,
                            dump_file_cache& cache) {
  const ordinary_map* map = &set->ordinary.maps[index];
  // A map stores no end of its own. It runs up to the start of the next map in the array, and the
  // last one up to highest_location, which is itself excluded.
  location_t end = index + 1 < set->ordinary.used ? map[1].start_location : set->highest_location;
  unsigned c = map->column_and_range_bits;
  unsigned r = map->range_bits;
  fprintf(stream, "ORDINARY MAP: %llu\n", ull(index));
  fprintf(stream, "  location_t interval: %llu <= loc < %llu\n", ull(map->start_location),
          ull(end));
  fprintf(stream, "  file: %s\n", map->to_file ? map->to_file : "(null)");
  fprintf(stream, "  starting at line: %i\n", static_cast<int>(map->to_line));
  fprintf(stream, "  column and range bits: %i\n", static_cast<int>(c));
  // The low r bits of the c bits hold a packed range and the rest hold the column, hence the
  // subtraction.
  fprintf(stream, "  column bits: %i\n", static_cast<int>(c - r));
  fprintf(stream, "  range bits: %i\n", static_cast<int>(r));
  fprintf(stream, "  reason: %d (%s)\n", map->reason, location_info_reason_name(map->reason));
  fprintf(stream, "  included from location: %llu", ull(map->included_from));
  // The index of the including map comes from pointer subtraction, which works because ordinary
  // maps lie in one array. A map without an includer just gets the line end.
  if (const ordinary_map* includer = linemap_including_map(set, map))
    fprintf(stream, " (in ordinary map %llu)", ull(includer - set->ordinary.maps));
  fputc('\n', stream);

  // Only line starts (column 0) print anything, so the walk goes from line start to line
  // start; the locations in between carry columns.
  location_t step = location_t{1} << c;
  for (location_t loc = map->start_location; loc < end; loc += step) {
    KOB_CHECK(location_has_no_packed_range(set, loc));
    expanded_location xloc = linemap_expand_location(set, map, loc);
    std::string_view line;
    // An unreadable file or a line the file doesn't have ends the source listing of this map only;
    // the closing newline is still written and the caller goes on with the next map.
    if (!cache.get_line(xloc.file, xloc.line, &line))
      break;
    fprintf(stream, "%s:%3i|loc:%5llu|%.*s\n", xloc.file, xloc.line, ull(loc),
            static_cast<int>(line.size()), line.data());
    uint64_t max_columns = c >= 63 ? UINT64_MAX : (uint64_t{1} << c) - 1;
    // One more than the line length, because the ruler starts at column 1 and stops before its
    // column count: a two-character line needs 3 to get digits under both characters.
    uint64_t columns = line.size() + 1 < max_columns ? line.size() + 1 : max_columns;
    int indent = static_cast<int>(strlen(xloc.file)) +
                 (num_digits(static_cast<uint64_t>(xloc.line)) > 3
                      ? num_digits(static_cast<uint64_t>(xloc.line))
                      : 3) +
                 (num_digits(loc) > 5 ? num_digits(loc) : 5) + 6;
    int n = columns > INT32_MAX ? INT32_MAX : static_cast<int>(columns);
    // The rows are chosen by the end of the map and not by the current location, so every line of
    // a map gets the same number of ruler rows.
    if (end > 999)
      dump_location_ruler(stream, indent, map, loc, n, 1000);
    if (end > 99)
      dump_location_ruler(stream, indent, map, loc, n, 100);
    dump_location_ruler(stream, indent, map, loc, n, 10);
    dump_location_ruler(stream, indent, map, loc, n, 1);
  }
  fputc('\n', stream);
}

// Prints one macro expansion: its interval, one location per token, and the pair of locations
// stored for each token. Part of the result goes through note() and so to the handler or standard
// error, not to stream; the expansion point appears in stream in no other way.
void dump_macro_map_info(FILE* stream, line_table_record* set, size_t index) {
  const macro_map* map = &set->macro.maps[index];
  const char* name = macro_map_macro_name(map);
  fprintf(stream, "MACRO %llu: %s (%u tokens)\n", ull(index), name ? name : "(null)",
          macro_map_token_count(map));
  fprintf(stream, "  location_t interval: %llu <= loc < %llu\n", ull(map->start_location),
          ull(map->start_location + macro_map_token_count(map)));
  note(map->expansion, "expansion point is location %llu", ull(map->expansion));
  fprintf(stream, "  map->start_location: %llu\n", ull(map->start_location));
  fprintf(stream, "  macro_locations:\n");
  for (uint32_t j = 0; j < macro_map_token_count(map); j++) {
    location_t x = macro_map_spelling_location(map, j);
    location_t y = macro_map_definition_location(map, j);
    fprintf(stream, "    %u: %llu, %llu\n", j, ull(x), ull(y));
    if (x == y) {
      // A pair of equal locations below the map's start lies outside the map and can be shown as a
      // note. Otherwise the value is printed as an offset into this map: start_location + 1
      // encodes token 1.
      if (x < map->start_location)
        note(x, "token %u has %<x-location == y-location == %llu%>", j, ull(x));
      else
        fprintf(stream, "x-location == y-location == %llu encodes token # %u\n", ull(x),
                static_cast<unsigned>(x - map->start_location));
    } else {
      note(x, "token %u has %<x-location == %llu%>", j, ull(x));
      note(y, "token %u has %<y-location == %llu%>", j, ull(y));
    }
  }
  fputc('\n', stream);
}

// Memory amounts as a number and a unit character.
void print_scaled(const char* format, uint64_t value) {
  char unit = ' ';
  if (value >= 10240) {
    if (value <= 0x9fffff) {
      value >>= 10;
      unit = 'k';
    } else {
      value >>= 20;
      unit = 'M';
    }
  }
  fprintf(stderr, format, static_cast<unsigned long>(value), unit);
}

} // namespace

// Replaces the handler for the whole process; null brings back the output to standard error.
void set_location_note_handler(location_note_handler handler) {
  note_handler = handler;
}

void dump_location_interval(FILE* stream, const char* heading, location_t first, location_t end) {
  fprintf(stream, "%s\n", heading);
  fprintf(stream, "  location_t interval: %llu <= loc < %llu\n", ull(first), ull(end));
  fprintf(stream, "\n");
}

// Writes one digit row under a source line. The digit for column i is taken from that column's
// location, loc + (i << range_bits), divided by divisor and reduced modulo 10. For loc 130 with no
// range bits, column 1 is 131, and divisors 100, 10 and 1 give 1, 3 and 1, read downwards. With
// range bits, neighbouring columns are 2^range_bits apart.
void dump_location_ruler(FILE* stream, int indent, const ordinary_map* map, location_t loc,
                         int columns, int divisor) {
  fprintf(stream, "%*c", indent, ' ');
  fputc('|', stream);
  for (int i = 1; i < columns; i++) {
    location_t column_loc = loc + (static_cast<location_t>(i) << map->range_bits);
    fputc('0' + static_cast<int>((column_loc / static_cast<location_t>(divisor)) % 10), stream);
  }
  fputc('\n', stream);
}

// Walks the global line_table in ascending order of location: reserved values, ordinary maps, the
// free gap, macro maps, then the two fixed intervals at the top. An empty table still prints the
// fixed intervals and the gap. One file cache serves all ordinary maps and is released on return.
void dump_location_info(FILE* stream) {
  line_table_record* set = line_table;
  KOB_CHECK(set != nullptr);
  dump_file_cache cache;
  dump_location_interval(stream, "RESERVED LOCATIONS", 0, RESERVED_LOCATION_COUNT);
  for (size_t i = 0; i < set->ordinary.used; i++)
    dump_ordinary_map_info(stream, set, i, cache);
  dump_location_interval(stream, "UNALLOCATED LOCATIONS", set->highest_location,
                         linemap_lowest_macro_location(set));
  // Macro maps take their locations from the top downwards, so the newest has the lowest ones;
  // going backwards keeps the output ascending. Testing i before decrementing it lets the unsigned
  // index stop at 0 without wrapping, and skips the loop when there are no maps.
  for (size_t i = set->macro.used; i-- > 0;)
    dump_macro_map_info(stream, set, i);
  dump_location_interval(stream, "MAX_LOCATION_T", MAX_LOCATION_T, MACRO_LOCATIONS_TOP);
  dump_location_interval(stream, "AD-HOC LOCATIONS", ADHOC_LOCATION_BIT, UINT64_MAX);
}

void linemap_statistics(line_table_record* set, line_table_statistics* stats) {
  // Needed because two of the size fields are only ever added to in the loop below.
  memset(stats, 0, sizeof *stats);
  stats->num_ordinary_maps_allocated = set->ordinary.allocated;
  stats->num_ordinary_maps_used = set->ordinary.used;
  stats->ordinary_maps_allocated_size = set->ordinary.allocated * sizeof(ordinary_map);
  stats->ordinary_maps_used_size = set->ordinary.used * sizeof(ordinary_map);
  // Both counters are global and not part of set, so they are the same whichever table is passed.
  stats->num_expanded_macros = expanded_macro_counters.expansions;
  stats->num_macro_tokens = expanded_macro_counters.tokens;
  stats->num_macro_maps_used = set->macro.used;
  stats->macro_maps_allocated_size = set->macro.allocated * sizeof(macro_map);
  stats->macro_maps_used_size = set->macro.used * sizeof(macro_map);
  // Each token stores two locations. When they are equal one of them is redundant, so a single
  // sizeof(location_t) is counted as duplicated for that token.
  for (size_t i = 0; i < set->macro.used; i++) {
    const macro_map* map = &set->macro.maps[i];
    stats->macro_maps_locations_size += macro_map_locations_size(map);
    for (uint32_t j = 0; j < macro_map_token_count(map); j++)
      if (macro_map_spelling_location(map, j) == macro_map_definition_location(map, j))
        stats->duplicated_macro_maps_locations_size += sizeof(location_t);
  }
  stats->adhoc_table_size = set->adhoc.allocated * sizeof(adhoc_entry);
  stats->adhoc_table_entries_used = set->adhoc.next_free;
}

void dump_line_table_statistics() {
  line_table_statistics s;
  linemap_statistics(line_table, &s);
  fprintf(stderr, "Number of expanded macros:                     %5ld\n",
          static_cast<long>(s.num_expanded_macros));
  // Skipped with no expansions to avoid dividing by zero. The average rounds down: 10 tokens in 4
  // expansions give 2.
  if (s.num_expanded_macros != 0)
    fprintf(stderr, "Average number of tokens per macro expansion:  %5ld\n",
            static_cast<long>(s.num_macro_tokens / s.num_expanded_macros));
  fprintf(stderr, "\nLine Table allocations during the compilation process\n");
  print_scaled("Number of ordinary maps used:        %5lu%c\n", s.num_ordinary_maps_used);
  print_scaled("Ordinary map used size:              %5lu%c\n", s.ordinary_maps_used_size);
  print_scaled("Number of ordinary maps allocated:   %5lu%c\n", s.num_ordinary_maps_allocated);
  print_scaled("Ordinary maps allocated size:        %5lu%c\n", s.ordinary_maps_allocated_size);
  print_scaled("Number of macro maps used:           %5lu%c\n", s.num_macro_maps_used);
  print_scaled("Macro maps used size:                %5lu%c\n", s.macro_maps_used_size);
  print_scaled("Macro maps locations size:           %5lu%c\n", s.macro_maps_locations_size);
  print_scaled("Macro maps size:                     %5lu%c\n",
               s.macro_maps_used_size + s.macro_maps_locations_size);
  print_scaled("Duplicated maps locations size:      %5lu%c\n",
               s.duplicated_macro_maps_locations_size);
  // Token locations have no separate allocated size, so the same figure enters both totals. The
  // ad-hoc table is in neither.
  print_scaled("Total allocated maps size:           %5lu%c\n", s.ordinary_maps_allocated_size +
                                                                    s.macro_maps_allocated_size +
                                                                    s.macro_maps_locations_size);
  print_scaled("Total used maps size:                %5lu%c\n",
               s.ordinary_maps_used_size + s.macro_maps_used_size + s.macro_maps_locations_size);
  print_scaled("Ad-hoc table size:                   %5lu%c\n", s.adhoc_table_size);
  print_scaled("Ad-hoc table entries used:           %5lu%c\n", s.adhoc_table_entries_used);
  print_scaled("optimized_ranges:                    %5lu%c\n", line_table->num_optimized_ranges);
  print_scaled("unoptimized_ranges:                  %5lu%c\n", line_table->num_unoptimized_ranges);
  fprintf(stderr, "\n");
}

// Prints one map in short form, without source text. The index must be below the used count of the
// chosen kind, which is checked; a null stream means standard error. For macro maps the reason and
// the SYSP flag are constants, not read from the map.
void linemap_dump_map(FILE* stream, line_table_record* set, uint64_t index, bool is_macro) {
  if (!stream)
    stream = stderr;
  if (is_macro) {
    KOB_CHECK(index < set->macro.used);
    const macro_map* map = &set->macro.maps[index];
    fprintf(stream, "Map #%llu [%p] - LOC: %llu - REASON: %s - SYSP: %s\n", ull(index),
            static_cast<const void*>(map), ull(map->start_location), "LC_ENTER_MACRO", "no");
    const char* name = macro_map_macro_name(map);
    fprintf(stream, "Macro: %s (%u tokens)\n", name ? name : "(null)", macro_map_token_count(map));
  } else {
    KOB_CHECK(index < set->ordinary.used);
    const ordinary_map* map = &set->ordinary.maps[index];
    fprintf(stream, "Map #%llu [%p] - LOC: %llu - REASON: %s - SYSP: %s\n", ull(index),
            static_cast<const void*>(map), ull(map->start_location),
            ordinary_reason_name(map->reason), map->sysp ? "yes" : "no");
    fprintf(stream, "File: %s:%u\n", map->to_file ? map->to_file : "(null)", map->to_line);
    const ordinary_map* includer = linemap_including_map(set, map);
    // A map that nothing includes is shown with index -1 and "None".
    if (includer)
      fprintf(stream, "Included from: [%lld] %s\n",
              static_cast<long long>(includer - set->ordinary.maps),
              includer->to_file ? includer->to_file : "(null)");
    else
      fprintf(stream, "Included from: [%lld] %s\n", -1ll, "None");
  }
  fprintf(stream, "\n");
}

// The two counts limit how many maps of each kind are listed: 0 leaves the section out, and a
// count above the number in use lists them all. A null set writes nothing.
void line_table_dump(FILE* stream, line_table_record* set, uint64_t num_ordinary,
                     uint64_t num_macro) {
  if (!set)
    return;
  if (!stream)
    stream = stderr;
  fprintf(stream, "# of ordinary maps:  %llu\n", ull(set->ordinary.used));
  fprintf(stream, "# of macro maps:     %llu\n", ull(set->macro.used));
  fprintf(stream, "Include stack depth: %d\n", static_cast<int>(set->depth));
  fprintf(stream, "Highest location:    %llu\n", ull(set->highest_location));
  if (num_ordinary) {
    fprintf(stream, "\nOrdinary line maps\n");
    for (uint64_t i = 0; i < num_ordinary && i < set->ordinary.used; i++)
      linemap_dump_map(stream, set, i, false);
    fprintf(stream, "\n");
  }
  if (num_macro) {
    fprintf(stream, "\nMacro line maps\n");
    for (uint64_t i = 0; i < num_macro && i < set->macro.used; i++)
      linemap_dump_map(stream, set, i, true);
    fprintf(stream, "\n");
  }
}

// Writes one location as a brace-enclosed record without a newline. Location 0 writes nothing, and
// the stream must not be null, as there is no default here.
void linemap_dump_location(line_table_record* set, location_t loc, FILE* stream) {
  // Reduced first, so that the tests against 0 and against the resolved location compare plain
  // locations.
  if (is_adhoc_location(loc))
    loc = adhoc_locus(set, loc);
  if (loc == 0)
    return;
  const ordinary_map* map = nullptr;
  location_t resolved = linemap_resolve_location(set, loc, definition_point, &map);
  const char* path = "";
  const char* from = "";
  // -1 marks fields that stay unknown when the location resolves to no ordinary map.
  int line = -1, column = -1, sysp = -1, expanded = -1;
  if (map) {
    // Resolving can itself yield an ad-hoc location, which is reduced before expansion; the R
    // field still prints the unreduced value.
    location_t locus = is_adhoc_location(resolved) ? adhoc_locus(set, resolved) : resolved;
    expanded_location xloc = linemap_expand_location(set, map, locus);
    path = map->to_file ? map->to_file : "";
    line = xloc.line;
    column = xloc.column;
    sysp = map->sysp != 0;
    // Unchanged by resolving means the location wasn't inside a macro expansion, so E is 0 and F
    // names the including file, or <NULL> for a file nothing includes. Otherwise E is 1 and F
    // doesn't apply.
    if (resolved == loc) {
      expanded = 0;
      const ordinary_map* includer = linemap_including_map(set, map);
      from = includer && includer->to_file ? includer->to_file : "<NULL>";
    } else {
      expanded = 1;
      from = "N/A";
    }
  }
  fprintf(stream, "{P:%s;F:%s;L:%d;C:%d;S:%d;M:%p;E:%d,LOC:%llu,R:%llu}", path, from, line, column,
          sysp, static_cast<const void*>(map), expanded, ull(loc), ull(resolved));
}
