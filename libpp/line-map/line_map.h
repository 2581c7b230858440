// Source locations and the line table. Every position the preprocessor reads, and every
// token a macro expansion produces, is one 64-bit location_t handed out in increasing order
// by the line table; the table's ordinary maps (file, line, column layout) and macro maps
// (token spelling and definition locations) turn a value back into a position. Ad-hoc
// locations (bit 62) name a caret plus an extent, client data and a discriminator stored in
// the table's ad-hoc array; short caret-started extents are packed into a location's low
// range bits instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct open_hash_table;

using location_t = uint64_t;

inline constexpr location_t UNKNOWN_LOCATION = 0;
inline constexpr location_t BUILTINS_LOCATION = 1;
inline constexpr location_t RESERVED_LOCATION_COUNT = 2;
// First value past the ordinary region.
inline constexpr location_t ORDINARY_LOCATION_LIMIT = 0x3800000000000000ull;
// Ordinary locations below this may carry a packed range.
inline constexpr location_t PACKED_RANGES_LIMIT = 0x2800000000000000ull;
// Ordinary locations up to this (inclusive) carry a column.
inline constexpr location_t LINE_MAP_MAX_LOCATION_WITH_COLS = 0x3000000000000000ull;
inline constexpr location_t MAX_LOCATION_T = 0x3fffffffffffffffull;
inline constexpr location_t MACRO_LOCATIONS_TOP = 0x4000000000000000ull;
inline constexpr location_t ADHOC_LOCATION_BIT = 0x4000000000000000ull;
inline constexpr location_t ADHOC_INDEX_MASK = ADHOC_LOCATION_BIT - 1;

inline bool is_adhoc_location(location_t loc) {
  return (loc & ADHOC_LOCATION_BIT) != 0;
}

enum lc_reason : uint8_t {
  LC_ENTER = 0,
  LC_LEAVE = 1,
  LC_RENAME = 2,
  LC_RENAME_VERBATIM = 3,
  LC_ENTER_MACRO = 4,
  LC_MODULE = 5,
};

// The least of the preprocessor's identifier node that the line table needs: the macro
// maps point at the node of the expanded macro, whose first field is the name's text.
struct macro_identifier_node {
  const unsigned char* name;
};

// Raised by the macro expander for every expansion and every token it produces; read by
// the line-table statistics.
struct macro_expansion_counts {
  uint64_t expansions;
  uint64_t tokens;
};
extern macro_expansion_counts expanded_macro_counters;

struct ordinary_map {
  location_t start_location;
  uint8_t reason;
  uint8_t sysp;
  uint8_t column_and_range_bits;
  uint8_t range_bits;
  uint32_t to_line; // line number of start_location
  location_t included_from;
  const char* to_file; // not owned
};

// A macro map's row: where its tokens start and where it was expanded; the rest (the
// macro, the count of tokens, their locations) is in its block, which every expansion of one
// object-like definition shares (a map per expansion makes millions of rows). The maps tile
// the macro region: a map's tokens end where the one made before it starts.
struct macro_map {
  location_t start_location;
  location_t expansion;
  // Owned by the table: the spelling location (x) of each token outside slotless runs, then
  // the runs of tokens whose definition location (y) differs, then the slotless runs (a
  // parameter used again, tokens spelled at locations that follow one another); read them
  // through macro_map_spelling_location and macro_map_definition_location. Just before it,
  // the block's macro_block_header; before that, for a map that reads its body, where each
  // parameter use ends.
  location_t* macro_locations;
};

// What a macro map's block holds about the map, just before its locations.
struct macro_block_header {
  // The node of the expanded macro; for a map that reads its body, its macro_body.
  const void* owner;
  uint32_t n_tokens : 31;
  // Set when the map reads the tokens of its macro's body from the definition's macro_body
  // (linemap_enter_macro_with_body): the block's spelling slots then number only the tokens
  // of the uses.
  uint32_t reads_body : 1;
  uint32_t spelled : 30; // spelling slots in the block
  // Set when the block, grown past the room the map was made with, is a heap block of its
  // own rather than a piece of the table's macro_blocks.
  uint32_t heap_block : 1;
  // Set when the block has room for slotless runs (always, but for a map that reads its body
  // made without any).
  uint32_t slotless : 1;
};
inline const macro_block_header* macro_map_header(const macro_map* map) {
  return reinterpret_cast<const macro_block_header*>(map->macro_locations) - 1;
}
inline uint32_t macro_map_token_count(const macro_map* map) {
  return macro_map_header(map)->n_tokens;
}

struct expanded_location {
  const char* file;
  int line;
  int column;
  void* data;
  bool sysp;
};

struct source_extent {
  location_t start;
  location_t finish;
};

struct adhoc_entry {
  location_t locus;
  source_extent src_range;
  void* data;
  uint32_t discriminator;
};

struct discriminator_components {
  uint32_t base;
  uint32_t multiplicity;
  uint32_t copy_id;
};

template <typename Map> struct line_map_array {
  Map* maps;
  size_t allocated;
  size_t used;
  size_t cache;
};

// Grows the map arrays and the ad-hoc entries. Installed before the first map (a block is
// given back to the callback that made it), a callback other than realloc_or_exit is also
// called with size 0 when the table is released, and must then free the block; its answer
// is not used. realloc_or_exit's blocks (it takes 0 as 1) are freed with free().
using line_table_realloc_fn = void* (*)(void* block, size_t size);
using line_table_round_alloc_size_fn = size_t (*)(size_t size);

struct adhoc_table {
  open_hash_table* htab;
  size_t next_free;
  size_t allocated;
  adhoc_entry* entries;
};

// A chunk the table carves macro maps' blocks of locations from, one after another: a map
// per expansion makes millions of small blocks, which one allocation each would pad and
// slow down.
struct macro_block_chunk {
  macro_block_chunk* next;
  size_t used;
  size_t size;
};

struct line_table {
  line_map_array<ordinary_map> ordinary;
  line_map_array<macro_map> macro;
  uint32_t depth;
  bool trace_includes;
  bool seen_line_directive;
  location_t highest_location;
  location_t highest_line;
  uint32_t max_column_hint;
  line_table_realloc_fn reallocator;
  line_table_round_alloc_size_fn round_alloc_size;
  adhoc_table adhoc;
  location_t builtin_location;
  uint32_t default_range_bits;
  uint64_t num_optimized_ranges;   // packed into location bits
  uint64_t num_unoptimized_ranges; // needed the ad-hoc table
  macro_block_chunk* macro_blocks; // the latest chunk first; freed by line_table_release
};

// The type under a second name: the process-wide table pointer below is also called
// line_table and hides the type name wherever it is in scope.
using line_table_record = struct line_table;

// The process-wide table, set by whoever creates the preprocessor reader.
extern line_table_record* line_table;
// Where diagnostics without a location of their own are reported.
extern location_t current_input_location;

// Table construction. The rounding callback defaults to "no rounding".
void line_table_init(line_table_record* set, location_t builtin_location);
// Frees everything the table owns, in one call: both map arrays, every macro map's block of
// locations (each once, a shared block with the map that made it) and the chunks they were
// carved from, the ad-hoc entries and their hash table. The table then holds no maps; it is
// used again only after line_table_init. File names and macro nodes are the client's.
void line_table_release(line_table_record* set);
size_t linemap_no_rounding(size_t size);

void* linemap_allocate_maps(line_table_record* set, bool macro, size_t count);
const ordinary_map* linemap_add_ordinary_map(line_table_record* set, lc_reason reason,
                                             unsigned sysp, const char* to_file, uint32_t to_line);
location_t linemap_start_line(line_table_record* set, uint32_t to_line, uint32_t max_column_hint);
location_t linemap_location_for_column_slow(line_table_record* set, uint32_t column);
location_t linemap_location_for_line_and_column(line_table_record* set, const ordinary_map* map,
                                                uint32_t line, uint32_t column);
// The room a macro map is made with; more is made as needed. argument_runs: runs of tokens
// whose definition location is not their spelling location (one per use of a parameter
// suffices); slotless_runs: the calls of linemap_add_macro_token_copies and
// linemap_add_macro_token_sequence; spelled_tokens: the tokens given one by one (at most the
// map's count).
struct macro_map_room {
  uint32_t argument_runs = 0;
  uint32_t slotless_runs = 0;
  uint32_t spelled_tokens = UINT32_MAX;
};
const macro_map* linemap_enter_macro(line_table_record* set, const macro_identifier_node* node,
                                     location_t expansion, uint32_t num_tokens,
                                     const macro_map_room& room = {});
// What the expansions of one function-like definition have in common: the body's tokens that
// are not parameters, each spelled and defined where it stands in the definition, in
// stretches between the parameter uses. An expansion's map reads them from here rather than
// keeping a spelling slot each (on Boost.Preprocessor's arithmetic, most of the tokens of all
// maps), and keeps only where each use ends. Made by linemap_new_macro_body, which carves it
// from the table (it lives as long as the table); the caller fills it in.
struct macro_body {
  const macro_identifier_node* node; // the macro's
  uint32_t uses;                     // the parameter uses of the body
  uint32_t tokens;                   // the body's tokens that are not parameters
  // stretch_start[u] for u = 0 .. uses + 1: the body tokens before use u (stretch u, the
  // tokens between use u - 1 and use u, runs from stretch_start[u] to stretch_start[u + 1];
  // stretch `uses` follows the last use, and stretch_start[uses + 1] is `tokens`).
  uint32_t* stretch_start;
  location_t* locations; // of each of the `tokens`, in order
  // Of each use: where its parameter stands, where all the use's tokens are defined.
  location_t* use_locations;
};
macro_body* linemap_new_macro_body(line_table_record* set, const macro_identifier_node* node,
                                   uint32_t uses, uint32_t tokens);
// A map of an expansion of `body`'s definition: its tokens are the body's stretches with the
// uses' tokens between them. The body's tokens are not given (token i of them is at
// start + i); the uses' tokens are, as for any map (the room counts only theirs, and they
// need no runs: each is given defined at its use's place, and room.argument_runs is not
// read), and after each use's tokens linemap_end_macro_use says where it ended.
const macro_map* linemap_enter_macro_with_body(line_table_record* set,
                                               const macro_identifier_node* node,
                                               location_t expansion, uint32_t num_tokens,
                                               const macro_map_room& room, const macro_body* body);
// Use `use` of a map entered with its body ends before token `token_no` (its tokens have
// been given); uses end in order.
void linemap_end_macro_use(const macro_map* map, uint32_t use, uint32_t token_no);
// A map whose tokens are those of an earlier map of the same object-like macro definition
// (of `node`) whose tokens were all given: it keeps no block of its own but reads that map's,
// `model_block` (its macro_locations), which lives as long as the table (the model's row may
// move; its block does not). Tokens are not given to it; token i is at start + i. Null when
// the macro region is exhausted.
const macro_map* linemap_enter_macro_sharing(line_table_record* set,
                                             const macro_identifier_node* node,
                                             location_t expansion, const location_t* model_block);
location_t macro_map_spelling_location(const macro_map* map, uint32_t token_no);
location_t macro_map_definition_location(const macro_map* map, uint32_t token_no);
// The bytes of the map's block of locations.
size_t macro_map_locations_size(const macro_map* map);
// Tokens are given in order, each once (a token given again, or out of order, takes the new
// definition location); a token of a copied run or a sequence is not given again.
location_t linemap_add_macro_token(const macro_map* map, uint32_t token_no, location_t orig_loc,
                                   location_t orig_parm_replacement_loc);
// Tokens token_no .. token_no + count - 1 are spelled where the earlier tokens
// source_token_no .. source_token_no + count - 1 are (a parameter used
// again) and all defined at orig_parm_replacement_loc; they are given after every token
// before them. Returns the location of the first.
location_t linemap_add_macro_token_copies(const macro_map* map, uint32_t token_no, uint32_t count,
                                          uint32_t source_token_no,
                                          location_t orig_parm_replacement_loc);
// Tokens token_no .. token_no + count - 1 are spelled at first_orig_loc, first_orig_loc + 1,
// ... (an argument's tokens from one earlier expansion) and all defined at
// orig_parm_replacement_loc; they are given after every token before them, and keep no slot
// each. Returns the location of the first.
location_t linemap_add_macro_token_sequence(const macro_map* map, uint32_t token_no, uint32_t count,
                                            location_t first_orig_loc,
                                            location_t orig_parm_replacement_loc);
location_t linemap_enter_module(line_table_record* set, location_t from, const char* name);
void linemap_set_included_from(line_table_record* set, location_t loc, location_t included_from);
location_t linemap_resume_after_module(line_table_record* set, size_t index);
bool linemap_tracks_macro_expansion(const line_table_record* set);
void linemap_check_files_exited(line_table_record* set);
void linemap_trace_include(uint32_t depth, const ordinary_map* map);
bool expanded_location_equal(const expanded_location& a, const expanded_location& b);

// Accessors used throughout.
inline const ordinary_map* linemap_last_ordinary_map(const line_table_record* set) {
  return set->ordinary.used ? &set->ordinary.maps[set->ordinary.used - 1] : nullptr;
}
inline location_t linemap_lowest_macro_location(const line_table_record* set) {
  return set->macro.used ? set->macro.maps[set->macro.used - 1].start_location
                         : MACRO_LOCATIONS_TOP;
}
// The location of a column of the current line. The lexer asks twice a token: a column the
// current line's layout holds is answered here; the rest (a wider layout, a new map, an
// exhausted table) out of line.
inline location_t linemap_location_for_column(line_table_record* set, uint32_t column) {
  const ordinary_map* map = linemap_last_ordinary_map(set);
  if (map != nullptr && column < set->max_column_hint &&
      set->highest_line <= LINE_MAP_MAX_LOCATION_WITH_COLS) {
    location_t result = set->highest_line + (static_cast<location_t>(column) << map->range_bits);
    if (result >= set->highest_location)
      set->highest_location = result;
    return result;
  }
  return linemap_location_for_column_slow(set, column);
}
inline uint32_t ordinary_map_line(const ordinary_map* map, location_t loc) {
  return static_cast<uint32_t>(map->to_line +
                               ((loc - map->start_location) >> map->column_and_range_bits));
}

// Map lookup and resolution.
enum location_resolution { expansion_point = 0, spelling_point = 1, definition_point = 2 };

// A map of either kind: ordinary maps and macro maps live in different arrays, so a found
// map is a tagged pointer.
struct line_map_ref {
  const ordinary_map* ordinary;
  const macro_map* macro;
  bool empty() const { return !ordinary && !macro; }
};

line_map_ref linemap_find_map(line_table_record* set, location_t loc);
const ordinary_map* linemap_find_ordinary_map(line_table_record* set, location_t loc);
size_t linemap_find_macro_map_index(line_table_record* set, location_t loc);
bool is_macro_map(const line_map_ref& map);
bool linemap_is_macro_location(line_table_record* set, location_t loc);
location_t linemap_resolve_location(line_table_record* set, location_t loc, location_resolution lrk,
                                    const ordinary_map** map = nullptr);
location_t linemap_spelling_point(line_table_record* set, location_t loc,
                                  const ordinary_map** map = nullptr);
expanded_location linemap_expand_location(line_table_record* set, const ordinary_map* map,
                                          location_t loc);
int32_t linemap_compare_locations(line_table_record* set, location_t pre, location_t post);
const macro_map* linemap_first_common_macro_map(line_table_record* set, location_t* loc0,
                                                location_t* loc1);
int location_in_system_header(line_table_record* set, location_t loc);
// The file and line of the location's expansion point (ad-hoc locations resolved, macro
// locations followed to where they were expanded); null and 0 for locations 0 and 1.
const char* linemap_expansion_point_file(line_table_record* set, location_t loc);
uint32_t linemap_expansion_point_line(line_table_record* set, location_t loc);
location_t linemap_unwind_to_user_spelling(line_table_record* set, location_t loc,
                                           line_map_ref* map = nullptr);
location_t macro_location_unwind_step(line_table_record* set, location_t loc, line_map_ref* map);
location_t macro_map_token_spelling_location(line_table_record* set, const macro_map* map,
                                             location_t loc);
const char* macro_map_macro_name(const macro_map* map);
bool macro_location_from_definition(line_table_record* set, location_t loc);
const ordinary_map* linemap_including_map(line_table_record* set, const ordinary_map* map);
bool linemap_location_in_module(line_table_record* set, location_t loc);
bool linemap_file_highest_location(line_table_record* set, const char* file_name, location_t* loc);
location_t linemap_location_plus_columns(line_table_record* set, location_t loc,
                                         uint32_t column_offset);

// Ad-hoc locations, packed ranges and discriminators.
location_t make_adhoc_location(line_table_record* set, location_t locus, source_extent range,
                               void* data, uint32_t discriminator);
location_t make_range_location(line_table_record* set, location_t caret, location_t start,
                               location_t finish);
location_t make_range_location(location_t caret, location_t start, location_t finish);
// make_range_location(set, start, start, finish) for the lexer's token: start and finish are
// column locations the line table just gave; when both lie in its newest ordinary map the
// packed answer is made here, without looking a map up.
inline location_t make_token_range_location(line_table_record* set, location_t start,
                                            location_t finish) {
  const ordinary_map* map = linemap_last_ordinary_map(set);
  if (map != nullptr && start >= map->start_location && start >= RESERVED_LOCATION_COUNT &&
      finish >= start && finish < PACKED_RANGES_LIMIT &&
      (set->macro.used == 0 || finish < linemap_lowest_macro_location(set))) {
    unsigned r = map->range_bits;
    location_t low = (location_t{1} << r) - 1;
    // Both without range bits of their own: the caret is its own start, and the finish of
    // the finish is itself.
    if ((start & low) == 0 && (finish & low) == 0) {
      location_t d = (finish - start) >> r;
      if (d < (location_t{1} << r)) {
        set->num_optimized_ranges++;
        return start | d;
      }
    }
  }
  return make_range_location(set, start, start, finish);
}
location_t location_with_range(location_t loc, location_t start, location_t finish);
bool adhoc_range_packable(line_table_record* set, location_t locus, location_t start,
                          location_t finish, void* data, uint32_t discriminator);
source_extent location_source_range(line_table_record* set, location_t loc);
location_t location_without_range(line_table_record* set, location_t loc);
bool location_has_no_packed_range(line_table_record* set, location_t loc);
location_t adhoc_locus(const line_table_record* set, location_t loc);
void* adhoc_data(const line_table_record* set, location_t loc);
uint32_t adhoc_entry_discriminator(const line_table_record* set, location_t loc);
source_extent adhoc_entry_range(const line_table_record* set, location_t loc);
uint32_t adhoc_discriminator(const line_table_record* set, location_t loc);
uint32_t location_discriminator(location_t loc);
bool location_has_discriminator(location_t loc);
discriminator_components location_discriminator_components(location_t loc);
location_t location_with_discriminator(location_t loc, uint32_t discriminator);
location_t location_with_discriminator_components(location_t loc,
                                                  const discriminator_components& components);
void adhoc_table_rebuild(line_table_record* set);
uint32_t adhoc_entry_hash(const void* entry);
int adhoc_entry_equal(const void* stored, const void* key);

// Location expansion over the global table (and a given table for the client form).
enum location_aspect : int32_t { aspect_caret = 0, aspect_start = 1, aspect_finish = 2 };

expanded_location expand_location_1(line_table_record* set, location_t loc, location_aspect aspect);
expanded_location expand_location_client(line_table_record* set, location_t loc,
                                         location_aspect aspect);
expanded_location expand_location_in_table(location_t loc, location_aspect aspect);
expanded_location location_expand(location_t loc);
const char* builtin_file_name();
location_t resolve_to_expansion_point(location_t loc);
location_t location_expansion_point_if_in_system_header(location_t loc);
bool location_from_builtin_token(location_t loc);
