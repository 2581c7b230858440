// The line table: adding ordinary and macro maps, handing out line and column locations,
// and finding the map of a location again (with one cache index per map kind).
#include "libpp/line-map/line_map.h"

#include "libutil/check.h"
#include "libutil/containers/open_hash.h"
#include "libutil/memory.h"
#include "libutil/strings.h"

#include <cstring>

macro_expansion_counts expanded_macro_counters;
line_table_record* line_table;
location_t current_input_location;

namespace {

// The state the table is left in when the ordinary region is used up: highest line and
// location stay here, and every map added from then on starts here too, so that the map
// starts never decrease and the binary search over them stays correct. No line start is
// ever handed out at this value, so it names no earlier map's line either.
constexpr location_t EXHAUSTED_START = ORDINARY_LOCATION_LIMIT - 1;

// A macro map's block holds the spelling location (x) of each of its tokens, then the runs
// of tokens whose definition location (y) is not their spelling location, in token order:
// the tokens a macro argument gave, all at their parameter's place in the definition. A
// token of the macro's body is spelled where it is defined (y = x), so it needs no run, and
// the tokens of one argument share theirs. Two kinds of tokens have no spelling slot of
// their own, the tokens of slotless runs: a parameter used again gives the same tokens at
// the same spelling locations (a copied run, whose tokens read those of the first use), and
// an argument's tokens mostly come from one earlier expansion, at locations that follow one
// another (a sequence, whose tokens are spelled at its base, base + 1, ...). The spelling
// slots are therefore those of the tokens outside slotless runs, in token order; the slots
// past the last given token are not kept (they read 0). The block stays one allocation,
// which the map owns:
//   x[spelled] | definition_runs | definition_run[capacity] | slotless_runs |
//   slotless_run[capacity]
// A map that reads its body has no definition runs (its uses' tokens are defined at their
// use's place), and slotless runs only when it was made with room for some or needed them
// (macro_block_header::slotless): a map per expansion of a small function-like macro keeps
// little more than its spelling slots.
struct definition_run {
  uint32_t first;
  uint32_t count;
  location_t y;
};
struct definition_runs {
  uint32_t used;
  uint32_t capacity;
};
constexpr uint32_t sequence_source = UINT32_MAX;
struct slotless_run {
  uint32_t first;
  uint32_t count;
  uint32_t skipped; // the tokens of the slotless runs before this one
  // A copied run: the first token of the use it repeats; a sequence: sequence_source.
  uint32_t source;
  location_t base; // a sequence: the spelling location of its first token
};
struct slotless_runs {
  uint32_t used;
  uint32_t capacity;
};

macro_block_header* header_of(const macro_map* map) {
  return const_cast<macro_block_header*>(macro_map_header(map));
}
// What a block without definition runs or without slotless runs reads for them: none, and no
// room (a run is only added once the block has room for it, so these are never written).
const definition_runs no_definition_runs{0, 0};
const slotless_runs no_slotless_runs{0, 0};
bool keeps_runs(const macro_map* map) {
  return !header_of(map)->reads_body;
}
definition_runs* runs_of(const macro_map* map) {
  if (!keeps_runs(map))
    return const_cast<definition_runs*>(&no_definition_runs);
  return reinterpret_cast<definition_runs*>(map->macro_locations + header_of(map)->spelled);
}
definition_run* run_array(const macro_map* map) {
  return reinterpret_cast<definition_run*>(runs_of(map) + 1);
}
slotless_runs* copies_of(const macro_map* map) {
  if (!header_of(map)->slotless)
    return const_cast<slotless_runs*>(&no_slotless_runs);
  if (!keeps_runs(map))
    return reinterpret_cast<slotless_runs*>(map->macro_locations + header_of(map)->spelled);
  return reinterpret_cast<slotless_runs*>(run_array(map) + runs_of(map)->capacity);
}
slotless_run* copy_array(const macro_map* map) {
  return reinterpret_cast<slotless_run*>(copies_of(map) + 1);
}
size_t macro_block_bytes(uint32_t spelled, uint32_t runs, uint32_t copies, bool keeps_runs,
                         bool slotless) {
  return sizeof(location_t) * size_t{spelled} +
         (keeps_runs ? sizeof(definition_runs) + sizeof(definition_run) * size_t{runs} : 0) +
         (slotless ? sizeof(slotless_runs) + sizeof(slotless_run) * size_t{copies} : 0);
}

// Every block has its macro_block_header before it; a map that reads its body
// (reads_body) has before that where each use ends (one entry per use, padded to 8 bytes):
//   use_end[uses] | macro_block_header | x[spelled] | ...
// The spelling slots number only the uses' tokens then (a token's number among them).
size_t body_prefix_bytes(uint32_t uses) {
  return sizeof(uint32_t) * (size_t{uses} + (uses & 1));
}
const macro_body* body_of(const macro_map* map) {
  return static_cast<const macro_body*>(macro_map_header(map)->owner);
}
uint32_t* use_ends(const macro_map* map, const macro_body* body) {
  return reinterpret_cast<uint32_t*>(header_of(map)) - (body->uses + (body->uses & 1));
}
size_t prefix_bytes(const macro_map* map) {
  return sizeof(macro_block_header) +
         (map->macro_locations != nullptr && macro_map_header(map)->reads_body
              ? body_prefix_bytes(body_of(map)->uses)
              : 0);
}
// The start of the allocation the map's block is in.
void* block_base(const macro_map* map) {
  return reinterpret_cast<char*>(map->macro_locations) - prefix_bytes(map);
}

// Where a token of a map that reads its body is: a body token (`index` its number among the
// body's tokens), a token of use `use` (`index` its number among the uses' tokens), or past
// the tokens the expansion gave.
enum class token_kind { body, use, none };
struct token_place {
  token_kind kind;
  uint32_t index;
  uint32_t use;
};
token_place place_of(const macro_map* map, uint32_t t) {
  const macro_body* body = body_of(map);
  const uint32_t* ends = use_ends(map, body);
  // u: the uses that ended at or before t (a use not yet ended reads UINT32_MAX).
  uint32_t lo = 0, hi = body->uses;
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    if (ends[mid] <= t)
      lo = mid + 1;
    else
      hi = mid;
  }
  const uint32_t u = lo;
  const uint32_t begin = u == 0 ? 0 : ends[u - 1];
  const uint32_t* stretch = body->stretch_start;
  if (t - begin < stretch[u + 1] - stretch[u])
    return {token_kind::body, stretch[u] + (t - begin), 0};
  if (u == body->uses)
    return {token_kind::none, 0, 0};
  return {token_kind::use, t - stretch[u + 1], u};
}
// Token t's number among the tokens the block numbers: t itself, or for a map that reads its
// body, its number among the uses' tokens (t must be one of them).
uint32_t block_token(const macro_map* map, uint32_t t) {
  if (!header_of(map)->reads_body)
    return t;
  token_place p = place_of(map, t);
  KOB_CHECK(p.kind == token_kind::use);
  return p.index;
}
// The same for a token given defined at y: in a map that reads its body, a use's tokens are
// all defined at the use's place, which the body holds (the block keeps no runs).
uint32_t given_token(const macro_map* map, uint32_t t, location_t y) {
  if (!header_of(map)->reads_body)
    return t;
  token_place p = place_of(map, t);
  KOB_CHECK(p.kind == token_kind::use && body_of(map)->use_locations[p.use] == y);
  return p.index;
}

// Gives the block room for `spelled` slots, `runs` runs and `copies` slotless runs (none of
// them fewer than it holds); the block moves.
void resize_block(macro_map* map, uint32_t spelled, uint32_t runs, uint32_t copies) {
  const definition_runs old_runs = *runs_of(map);
  const slotless_runs old_copies = *copies_of(map);
  const size_t prefix = prefix_bytes(map);
  const bool with_runs = keeps_runs(map);
  KOB_CHECK(with_runs || runs == 0);
  const bool slotless = header_of(map)->slotless || copies != 0;
  // The map cannot reach the table's chunks from here: the grown block is a heap block.
  auto* base = static_cast<char*>(realloc_or_exit(
      nullptr, prefix + macro_block_bytes(spelled, runs, copies, with_runs, slotless)));
  std::memcpy(base, block_base(map), prefix);
  auto* block = reinterpret_cast<location_t*>(base + prefix);
  std::memcpy(block, map->macro_locations, sizeof(location_t) * header_of(map)->spelled);
  std::memset(block + header_of(map)->spelled, 0,
              sizeof(location_t) * (spelled - header_of(map)->spelled));
  const definition_run* old_run_array = run_array(map);
  const slotless_run* old_copy_array = copy_array(map);
  void* old_block = header_of(map)->heap_block ? block_base(map) : nullptr;
  map->macro_locations = block;
  header_of(map)->heap_block = 1;
  header_of(map)->spelled = spelled;
  header_of(map)->slotless = slotless;
  if (with_runs) {
    *runs_of(map) = {old_runs.used, runs};
    std::memcpy(run_array(map), old_run_array, sizeof(definition_run) * old_runs.used);
  }
  if (slotless) {
    *copies_of(map) = {old_copies.used, copies};
    std::memcpy(copy_array(map), old_copy_array, sizeof(slotless_run) * old_copies.used);
  }
  std::free(old_block);
}

// How many of the runs (in token order) start at or before token t.
template <typename Run> uint32_t runs_starting_by(const Run* r, uint32_t used, uint32_t t) {
  uint32_t lo = 0, hi = used;
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    if (r[mid].first <= t)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// The index of the last slotless run that starts at or before token t, or the count of
// slotless runs when none does.
uint32_t copy_before(const macro_map* map, uint32_t t) {
  uint32_t n = runs_starting_by(copy_array(map), copies_of(map)->used, t);
  return n == 0 ? copies_of(map)->used : n - 1;
}

// The spelling slot of token t, a token in no slotless run.
uint32_t spelling_slot(const macro_map* map, uint32_t t) {
  const slotless_runs* copies = copies_of(map);
  if (copies->used == 0)
    return t;
  // Tokens are mostly given and read past the last slotless run.
  const slotless_run& last = copy_array(map)[copies->used - 1];
  if (t >= last.first + last.count)
    return t - last.skipped - last.count;
  uint32_t i = copy_before(map, t);
  if (i == copies_of(map)->used)
    return t;
  const slotless_run& c = copy_array(map)[i];
  return t - c.skipped - c.count;
}

// The slot of token t, made if need be (past the slots made, the block grows).
location_t& spelling_slot_for_writing(macro_map* map, uint32_t t) {
  uint32_t slot = spelling_slot(map, t);
  if (slot >= header_of(map)->spelled) {
    uint32_t grown =
        header_of(map)->spelled * 2 > slot + 1 ? header_of(map)->spelled * 2 : slot + 1;
    resize_block(map, grown < macro_map_token_count(map) ? grown : macro_map_token_count(map),
                 runs_of(map)->capacity, copies_of(map)->capacity);
  }
  return map->macro_locations[slot];
}

location_t spelling_of(const macro_map* map, uint32_t t) {
  const slotless_runs* copies = copies_of(map);
  if (copies->used != 0) {
    const slotless_run& last = copy_array(map)[copies->used - 1];
    if (t < last.first + last.count) {
      uint32_t i = copy_before(map, t);
      if (i != copies->used && t - copy_array(map)[i].first < copy_array(map)[i].count) {
        const slotless_run& c = copy_array(map)[i];
        if (c.source == sequence_source)
          return c.base + (t - c.first);
        return spelling_of(map, c.source + (t - c.first));
      }
    }
  }
  uint32_t slot = spelling_slot(map, t);
  return slot < header_of(map)->spelled ? map->macro_locations[slot] : 0;
}

// The index of the run that holds token t, or the count of runs when none does.
uint32_t run_holding(const macro_map* map, uint32_t t) {
  const definition_runs* runs = runs_of(map);
  const definition_run* r = run_array(map);
  uint32_t lo = runs_starting_by(r, runs->used, t);
  if (lo > 0 && t - r[lo - 1].first < r[lo - 1].count)
    return lo - 1;
  return runs->used;
}

// Room for one more run (the block may move).
void reserve_run(macro_map* map) {
  definition_runs* runs = runs_of(map);
  if (runs->used < runs->capacity)
    return;
  resize_block(map, header_of(map)->spelled, runs->capacity == 0 ? 2 : runs->capacity * 2,
               copies_of(map)->capacity);
}

// Inserts a run at index i (the runs after it move up).
void insert_run(macro_map* map, uint32_t i, definition_run run) {
  reserve_run(map);
  definition_runs* runs = runs_of(map);
  definition_run* r = run_array(map);
  std::memmove(r + i + 1, r + i, sizeof(definition_run) * (runs->used - i));
  r[i] = run;
  runs->used++;
}

void set_definition_location(macro_map* map, uint32_t t, location_t x, location_t y) {
  definition_runs* runs = runs_of(map);
  definition_run* r = run_array(map);
  // Tokens come in order: the next token joins the last run or starts one after it.
  if (runs->used == 0 || t >= r[runs->used - 1].first + r[runs->used - 1].count) {
    if (y == x)
      return;
    if (runs->used != 0) {
      definition_run& last = r[runs->used - 1];
      if (last.first + last.count == t && last.y == y) {
        last.count++;
        return;
      }
    }
    insert_run(map, runs->used, {t, 1, y});
    return;
  }
  // A token given again, or out of order: take it out of its run, then give it its own.
  uint32_t i = run_holding(map, t);
  if (i != runs->used) {
    if (r[i].y == y && y != x)
      return;
    definition_run held = r[i];
    if (held.count == 1) {
      std::memmove(r + i, r + i + 1, sizeof(definition_run) * (runs->used - i - 1));
      runs->used--;
    } else if (t == held.first) {
      r[i].first++;
      r[i].count--;
    } else if (t == held.first + held.count - 1) {
      r[i].count--;
    } else {
      r[i].count = t - held.first;
      insert_run(map, i + 1, {t + 1, held.first + held.count - t - 1, held.y});
    }
  }
  if (y == x)
    return;
  runs = runs_of(map);
  r = run_array(map);
  uint32_t at = 0;
  while (at < runs->used && r[at].first < t)
    ++at;
  insert_run(map, at, {t, 1, y});
}

location_t round_up_to_bits(location_t loc, unsigned bits) {
  location_t mask = (location_t{1} << bits) - 1;
  return (loc + mask) & ~mask;
}

// The start of the next ordinary map after `highest`, aligned to the default range bits
// while that keeps it below the region that has columns.
location_t next_map_start(const line_table_record* set, location_t highest) {
  unsigned align = highest + 1 < LINE_MAP_MAX_LOCATION_WITH_COLS ? set->default_range_bits : 0;
  location_t start = round_up_to_bits(highest + 1, align);
  if (start > ORDINARY_LOCATION_LIMIT - 1)
    start = EXHAUSTED_START;
  return start;
}

template <typename Map>
Map* allocate_rows(line_table_record* set, line_map_array<Map>& array, size_t count) {
  if (array.allocated - array.used < count) {
    size_t capacity = array.allocated ? array.allocated : 128;
    if (capacity < array.used + count)
      capacity = array.used + count;
    capacity *= 2;
    size_t bytes = set->round_alloc_size(capacity * sizeof(Map));
    capacity = bytes / sizeof(Map);
    KOB_CHECK(capacity >= array.used + count);
    array.maps = static_cast<Map*>(set->reallocator(array.maps, capacity * sizeof(Map)));
    array.allocated = capacity;
  }
  // Rows are zeroed as they are handed out: the capacity not yet used stays untouched (for a
  // large array, memory the system has not yet given).
  Map* rows = array.maps + array.used;
  memset(static_cast<void*>(rows), 0, count * sizeof(Map));
  array.used += count;
  return rows;
}

const char* stored_file_name(lc_reason reason, const char* to_file) {
  if (to_file && *to_file == '\0' && reason != LC_RENAME_VERBATIM)
    return "<stdin>";
  return to_file;
}

// The overflow state: nothing more can be encoded in the ordinary region.
location_t overflow_line(line_table_record* set) {
  set->highest_line = EXHAUSTED_START;
  set->highest_location = EXHAUSTED_START;
  set->max_column_hint = 1;
  return 0;
}

size_t ordinary_search(const line_table_record* set, location_t loc, size_t lo, size_t hi) {
  const ordinary_map* maps = set->ordinary.maps;
  while (hi - lo > 1) {
    size_t mid = (lo + hi) / 2;
    if (loc >= maps[mid].start_location)
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

const ordinary_map* find_ordinary(line_table_record* set, location_t loc) {
  size_t used = set->ordinary.used;
  if (used == 0)
    return nullptr;
  const ordinary_map* maps = set->ordinary.maps;
  size_t i = set->ordinary.cache < used ? set->ordinary.cache : used - 1;
  size_t found;
  if (loc >= maps[i].start_location) {
    if (i + 1 == used || loc < maps[i + 1].start_location)
      return &maps[i];
    found = ordinary_search(set, loc, i, used);
  } else {
    found = ordinary_search(set, loc, 0, i);
  }
  // A value below the first map's start (possible when the first map was aligned to the
  // range bits) lies in no map.
  if (loc < maps[found].start_location)
    return nullptr;
  set->ordinary.cache = found;
  return &maps[found];
}

location_t resolve_adhoc(const line_table_record* set, location_t loc) {
  while (is_adhoc_location(loc))
    loc = adhoc_locus(set, loc);
  return loc;
}

const macro_map* find_macro(line_table_record* set, location_t loc) {
  return &set->macro.maps[linemap_find_macro_map_index(set, loc)];
}

uint32_t macro_token_index(const macro_map* map, location_t locus) {
  uint32_t t = static_cast<uint32_t>(locus - map->start_location);
  KOB_CHECK(t < macro_map_token_count(map));
  return t;
}

} // namespace

size_t linemap_no_rounding(size_t size) {
  return size;
}

void line_table_init(line_table_record* set, location_t builtin_location) {
  memset(static_cast<void*>(set), 0, sizeof *set);
  set->highest_location = RESERVED_LOCATION_COUNT - 1;
  set->highest_line = RESERVED_LOCATION_COUNT - 1;
  set->reallocator = realloc_or_exit;
  set->round_alloc_size = linemap_no_rounding;
  set->adhoc.htab = open_hash_create(100, adhoc_entry_hash, adhoc_entry_equal, nullptr);
  set->builtin_location = builtin_location;
}

namespace {

// Gives back a block that the table's reallocation callback made: the default callback's
// blocks are the C heap's (it takes a size of 0 as 1, so it cannot free one); any other is
// asked for size 0, which frees.
void release_block(line_table_record* set, void* block) {
  if (block == nullptr)
    return;
  if (set->reallocator == nullptr || set->reallocator == realloc_or_exit)
    std::free(block);
  else
    set->reallocator(block, 0);
}

void free_macro_locations(line_table_record* set) {
  // Only a map's own block grows into a heap block; a shared block never does, so each is
  // freed once.
  for (size_t i = 0; i < set->macro.used; ++i) {
    macro_map* map = &set->macro.maps[i];
    if (map->macro_locations != nullptr && header_of(map)->heap_block)
      free(block_base(map));
    map->macro_locations = nullptr;
  }
  for (macro_block_chunk* chunk = set->macro_blocks; chunk != nullptr;) {
    macro_block_chunk* next = chunk->next;
    free(chunk);
    chunk = next;
  }
  set->macro_blocks = nullptr;
}

} // namespace

void line_table_release(line_table_record* set) {
  if (set->adhoc.htab)
    open_hash_delete(set->adhoc.htab);
  free_macro_locations(set);
  release_block(set, set->macro.maps);
  release_block(set, set->ordinary.maps);
  release_block(set, set->adhoc.entries);
  set->adhoc = {};
  set->macro = {};
  set->ordinary = {};
}

void* linemap_allocate_maps(line_table_record* set, bool macro, size_t count) {
  if (!set->reallocator)
    set->reallocator = realloc_or_exit;
  if (!set->round_alloc_size)
    set->round_alloc_size = linemap_no_rounding;
  if (macro)
    return allocate_rows(set, set->macro, count);
  return allocate_rows(set, set->ordinary, count);
}

const ordinary_map* linemap_add_ordinary_map(line_table_record* set, lc_reason reason,
                                             unsigned sysp, const char* to_file, uint32_t to_line) {
  location_t start = next_map_start(set, set->highest_location);

  if (reason == LC_LEAVE && !to_file) {
    const ordinary_map* last = linemap_last_ordinary_map(set);
    if (!last || last->included_from == 0) {
      if (set->depth > 0)
        set->depth--;
      return nullptr;
    }
  }

  auto* map = static_cast<ordinary_map*>(linemap_allocate_maps(set, false, 1));
  size_t index = set->ordinary.used - 1;
  const ordinary_map* previous = index ? map - 1 : nullptr;
  map->start_location = start;
  map->reason = reason;
  map->column_and_range_bits = 0;
  map->range_bits = 0;
  set->highest_location = start;
  set->highest_line = start;
  set->max_column_hint = 0;

  switch (reason) {
  case LC_RENAME_VERBATIM:
    map->sysp = static_cast<uint8_t>(sysp);
    map->to_file = to_file;
    map->to_line = to_line;
    map->included_from = previous ? previous->included_from : 0;
    break;
  case LC_LEAVE: {
    // Leaving with no known includer (a stray leave of the first map) continues that map.
    const ordinary_map* from =
        previous ? linemap_find_ordinary_map(set, previous->included_from) : nullptr;
    if (to_file || !from) {
      map->sysp = static_cast<uint8_t>(sysp);
      map->to_file = stored_file_name(reason, to_file);
      map->to_line = to_line;
    } else {
      map->sysp = from->sysp;
      map->to_file = from->to_file;
      const ordinary_map* after = from + 1;
      if (after->reason == LC_RENAME)
        map->to_line = ordinary_map_line(from, previous->included_from) + 1;
      else
        map->to_line = ordinary_map_line(from, after->start_location);
    }
    map->included_from = from ? from->included_from : 0;
    if (set->depth > 0)
      set->depth--;
    break;
  }
  case LC_ENTER:
    map->sysp = static_cast<uint8_t>(sysp);
    map->to_file = stored_file_name(reason, to_file);
    map->to_line = to_line;
    map->included_from = 0;
    if (set->depth != 0) {
      const ordinary_map* from = previous;
      while (from && from > set->ordinary.maps && from->start_location == start)
        from--;
      if (from && from->start_location != start) {
        location_t last_loc = start - 1 - from->start_location;
        last_loc &= ~((location_t{1} << from->column_and_range_bits) - 1);
        map->included_from = from->start_location + last_loc;
      }
    }
    set->depth++;
    if (set->trace_includes)
      linemap_trace_include(set->depth, map);
    break;
  case LC_RENAME:
    map->sysp = static_cast<uint8_t>(sysp);
    map->to_file = stored_file_name(reason, to_file);
    map->to_line = to_line;
    map->included_from = previous ? previous->included_from : 0;
    break;
  default:
    map->sysp = static_cast<uint8_t>(sysp);
    map->to_file = stored_file_name(reason, to_file);
    map->to_line = to_line;
    map->included_from = 0;
    break;
  }
  set->ordinary.cache = index;
  return map;
}

location_t linemap_start_line(line_table_record* set, uint32_t to_line, uint32_t max_column_hint) {
  const ordinary_map* map = linemap_last_ordinary_map(set);
  KOB_CHECK(map != nullptr);
  location_t highest = set->highest_location;
  unsigned c = map->column_and_range_bits;
  unsigned r = map->range_bits;
  unsigned e = c - r;
  uint32_t last_line =
      static_cast<uint32_t>(map->to_line + ((set->highest_line - map->start_location) >> c));
  int64_t delta = int64_t{to_line} - int64_t{last_line};
  uint32_t effective_columns = e >= 32 ? 0 : uint32_t{1} << e;

  // Once the region is used up every line start stays in the overflow state.
  if (highest >= EXHAUSTED_START)
    return overflow_line(set);

  bool new_layout = delta < 0 || (delta > 10 && delta * c > 1000) ||
                    max_column_hint >= effective_columns || (max_column_hint <= 80 && e >= 10) ||
                    (highest > PACKED_RANGES_LIMIT && r > 0) ||
                    (highest > LINE_MAP_MAX_LOCATION_WITH_COLS && r == 0 &&
                     (set->max_column_hint != 0 || highest >= ORDINARY_LOCATION_LIMIT));
  if (!new_layout) {
    location_t result = set->highest_line + (static_cast<location_t>(delta) << c);
    if (result >= EXHAUSTED_START)
      return overflow_line(set);
    set->highest_line = result;
    if (result > set->highest_location)
      set->highest_location = result;
    return result;
  }

  unsigned column_bits;
  unsigned range_bits;
  uint32_t new_hint;
  if (max_column_hint >= (uint32_t{1} << 31) || highest > LINE_MAP_MAX_LOCATION_WITH_COLS) {
    if (highest >= ORDINARY_LOCATION_LIMIT)
      return overflow_line(set);
    column_bits = 0;
    range_bits = 0;
    new_hint = 1;
  } else {
    range_bits = highest > PACKED_RANGES_LIMIT ? 0 : set->default_range_bits;
    column_bits = 7;
    if (max_column_hint >= 128) {
      column_bits = 8;
      while (max_column_hint >= (uint32_t{1} << column_bits))
        column_bits++;
    }
    new_hint = uint32_t{1} << column_bits;
  }
  unsigned total_bits = column_bits + range_bits;

  location_t column_of_highest =
      ((highest - map->start_location) & ((location_t{1} << c) - 1)) >> r;
  uint32_t line_offset = to_line - map->to_line;
  bool lines_fit =
      total_bits >= 32 ? line_offset == 0 : line_offset < (uint64_t{1} << (32 - total_bits));
  const ordinary_map* chosen = map;
  if (delta >= 0 && last_line == map->to_line &&
      column_of_highest < (location_t{1} << column_bits) && lines_fit &&
      map->range_bits <= range_bits) {
    auto* reused = const_cast<ordinary_map*>(map);
    reused->column_and_range_bits = static_cast<uint8_t>(total_bits);
    reused->range_bits = static_cast<uint8_t>(range_bits);
  } else {
    // Copy what the new map continues before the array may move.
    ordinary_map old = *map;
    location_t start = next_map_start(set, highest);
    auto* fresh = static_cast<ordinary_map*>(linemap_allocate_maps(set, false, 1));
    fresh->start_location = start;
    fresh->reason = LC_RENAME;
    fresh->sysp = old.sysp;
    fresh->to_file = stored_file_name(LC_RENAME, old.to_file);
    fresh->to_line = to_line;
    fresh->included_from = old.included_from;
    fresh->column_and_range_bits = static_cast<uint8_t>(total_bits);
    fresh->range_bits = static_cast<uint8_t>(range_bits);
    set->ordinary.cache = set->ordinary.used - 1;
    set->highest_location = start;
    chosen = fresh;
  }
  if (chosen->start_location == EXHAUSTED_START)
    return overflow_line(set);
  location_t result =
      chosen->start_location + (static_cast<location_t>(to_line - chosen->to_line) << total_bits);
  if (result >= EXHAUSTED_START)
    return overflow_line(set);
  set->highest_line = result;
  if (result > set->highest_location)
    set->highest_location = result;
  set->max_column_hint = new_hint;
  return result;
}

location_t linemap_location_for_column_slow(line_table_record* set, uint32_t column) {
  const ordinary_map* map = linemap_last_ordinary_map(set);
  KOB_CHECK(map != nullptr);
  location_t result = set->highest_line;
  if (result >= EXHAUSTED_START)
    return 0;
  if (column < set->max_column_hint) {
    result += static_cast<location_t>(column) << map->range_bits;
  } else if (set->highest_line > LINE_MAP_MAX_LOCATION_WITH_COLS || column >= (uint32_t{1} << 31)) {
    return result;
  } else {
    result = linemap_start_line(set, ordinary_map_line(map, set->highest_line), column + 50);
    map = linemap_last_ordinary_map(set);
    // An exhausted region gives no location at all, not a column of location 0.
    if (result == 0 || map->column_and_range_bits == 0)
      return result;
    result += static_cast<location_t>(column) << map->range_bits;
  }
  if (result >= set->highest_location)
    set->highest_location = result;
  return result;
}

location_t linemap_location_for_line_and_column(line_table_record* set, const ordinary_map* map,
                                                uint32_t line, uint32_t column) {
  unsigned c = map->column_and_range_bits;
  location_t result = map->start_location + (static_cast<location_t>(line - map->to_line) << c);
  if (result <= LINE_MAP_MAX_LOCATION_WITH_COLS)
    result += (column & ((location_t{1} << c) - 1)) << map->range_bits;
  location_t lowest_macro = linemap_lowest_macro_location(set);
  if (result >= lowest_macro)
    result = lowest_macro - 1;
  if (result > set->highest_location)
    set->highest_location = result;
  return result;
}

namespace {

constexpr size_t macro_block_chunk_bytes = size_t{1} << 20;

// `bytes` (a multiple of 8) from the table's latest chunk, or from a new one.
void* carve_macro_block(line_table_record* set, size_t bytes) {
  macro_block_chunk* chunk = set->macro_blocks;
  if (chunk == nullptr || chunk->size - chunk->used < bytes) {
    size_t size = bytes > macro_block_chunk_bytes ? bytes : macro_block_chunk_bytes;
    auto* fresh =
        static_cast<macro_block_chunk*>(realloc_or_exit(nullptr, sizeof(macro_block_chunk) + size));
    *fresh = {chunk, 0, size};
    // A block larger than a chunk has one to itself, behind the latest, whose room is kept.
    if (chunk != nullptr && bytes > macro_block_chunk_bytes) {
      fresh->next = chunk->next;
      chunk->next = fresh;
    } else {
      set->macro_blocks = fresh;
    }
    chunk = fresh;
  }
  void* block = reinterpret_cast<char*>(chunk + 1) + chunk->used;
  chunk->used += bytes;
  return block;
}

} // namespace

namespace {

macro_map* enter_macro(line_table_record* set, const macro_identifier_node* node,
                       location_t expansion, uint32_t num_tokens, const macro_map_room& room,
                       const macro_body* body) {
  // A map without tokens would share its start with the next one and make the search over
  // the tiled macro region ambiguous.
  if (num_tokens == 0)
    return nullptr;
  // The count of spelling slots has 30 bits; an expansion that large does without a map.
  if (num_tokens >= uint32_t{1} << 30)
    return nullptr;
  location_t start = linemap_lowest_macro_location(set) - num_tokens;
  if (set->macro.used && start < ORDINARY_LOCATION_LIMIT)
    return nullptr;
  KOB_CHECK(body == nullptr || body->node == node);
  const uint32_t spelled = room.spelled_tokens < num_tokens ? room.spelled_tokens : num_tokens;
  const size_t prefix =
      sizeof(macro_block_header) + (body != nullptr ? body_prefix_bytes(body->uses) : 0);
  const bool with_runs = body == nullptr;
  const uint32_t runs = with_runs ? room.argument_runs : 0;
  const bool slotless = body == nullptr || room.slotless_runs != 0;
  auto* base = static_cast<char*>(carve_macro_block(
      set, prefix + macro_block_bytes(spelled, runs, room.slotless_runs, with_runs, slotless)));
  auto* map = static_cast<macro_map*>(linemap_allocate_maps(set, true, 1));
  map->start_location = start;
  map->expansion = expansion;
  map->macro_locations = reinterpret_cast<location_t*>(base + prefix);
  macro_block_header* header = header_of(map);
  *header = {};
  header->owner = node;
  header->n_tokens = num_tokens;
  header->spelled = spelled;
  header->slotless = slotless;
  if (body != nullptr) {
    header->owner = body;
    header->reads_body = 1;
    uint32_t* ends = use_ends(map, body);
    for (uint32_t u = 0; u < body->uses; ++u)
      ends[u] = UINT32_MAX;
  }
  memset(map->macro_locations, 0, sizeof(location_t) * spelled);
  if (with_runs)
    *runs_of(map) = {0, runs};
  if (slotless)
    *copies_of(map) = {0, room.slotless_runs};
  set->macro.cache = set->macro.used - 1;
  return map;
}

} // namespace

const macro_map* linemap_enter_macro(line_table_record* set, const macro_identifier_node* node,
                                     location_t expansion, uint32_t num_tokens,
                                     const macro_map_room& room) {
  return enter_macro(set, node, expansion, num_tokens, room, nullptr);
}

macro_body* linemap_new_macro_body(line_table_record* set, const macro_identifier_node* node,
                                   uint32_t uses, uint32_t tokens) {
  const size_t stretches = size_t{uses} + 2;
  const size_t bytes = sizeof(macro_body) + sizeof(location_t) * (size_t{tokens} + uses) +
                       sizeof(uint32_t) * (stretches + (stretches & 1));
  auto* body = static_cast<macro_body*>(carve_macro_block(set, bytes));
  body->node = node;
  body->uses = uses;
  body->tokens = tokens;
  body->locations = reinterpret_cast<location_t*>(body + 1);
  body->use_locations = body->locations + tokens;
  body->stretch_start = reinterpret_cast<uint32_t*>(body->use_locations + uses);
  return body;
}

const macro_map* linemap_enter_macro_with_body(line_table_record* set,
                                               const macro_identifier_node* node,
                                               location_t expansion, uint32_t num_tokens,
                                               const macro_map_room& room, const macro_body* body) {
  return enter_macro(set, node, expansion, num_tokens, room, body);
}

void linemap_end_macro_use(const macro_map* map, uint32_t use, uint32_t token_no) {
  KOB_CHECK(header_of(map)->reads_body && use < body_of(map)->uses &&
            token_no <= macro_map_token_count(map));
  uint32_t* ends = use_ends(map, body_of(map));
  KOB_CHECK(use == 0 || ends[use - 1] <= token_no);
  ends[use] = token_no;
}

const macro_map* linemap_enter_macro_sharing(line_table_record* set,
                                             const macro_identifier_node* node,
                                             location_t expansion, const location_t* model_block) {
  const auto* header = reinterpret_cast<const macro_block_header*>(model_block) - 1;
  // The block is the model's for good: never a heap block (the table frees those one map at
  // a time), and of the same macro.
  KOB_CHECK(!header->reads_body && !header->heap_block && header->owner == node);
  location_t start = linemap_lowest_macro_location(set) - header->n_tokens;
  if (set->macro.used && start < ORDINARY_LOCATION_LIMIT)
    return nullptr;
  auto* map = static_cast<macro_map*>(linemap_allocate_maps(set, true, 1));
  map->start_location = start;
  map->expansion = expansion;
  map->macro_locations = const_cast<location_t*>(model_block);
  set->macro.cache = set->macro.used - 1;
  return map;
}

size_t macro_map_locations_size(const macro_map* map) {
  return prefix_bytes(map) + macro_block_bytes(header_of(map)->spelled, runs_of(map)->capacity,
                                               copies_of(map)->capacity, keeps_runs(map),
                                               header_of(map)->slotless);
}

location_t macro_map_spelling_location(const macro_map* map, uint32_t token_no) {
  if (header_of(map)->reads_body) {
    token_place p = place_of(map, token_no);
    if (p.kind != token_kind::use)
      return p.kind == token_kind::body ? body_of(map)->locations[p.index] : 0;
    token_no = p.index;
  }
  return spelling_of(map, token_no);
}

location_t macro_map_definition_location(const macro_map* map, uint32_t token_no) {
  if (header_of(map)->reads_body) {
    token_place p = place_of(map, token_no);
    // A body token is defined where it is spelled; a use's tokens at the use's place.
    if (p.kind == token_kind::use)
      return body_of(map)->use_locations[p.use];
    return p.kind == token_kind::body ? body_of(map)->locations[p.index] : 0;
  }
  uint32_t i = run_holding(map, token_no);
  return i != runs_of(map)->used ? run_array(map)[i].y : spelling_of(map, token_no);
}

location_t linemap_add_macro_token(const macro_map* map, uint32_t token_no, location_t orig_loc,
                                   location_t orig_parm_replacement_loc) {
  KOB_CHECK(token_no < macro_map_token_count(map));
  auto* m = const_cast<macro_map*>(map);
  const location_t location = map->start_location + token_no;
  token_no = given_token(m, token_no, orig_parm_replacement_loc);
  const slotless_runs* copies = copies_of(m);
  if (copies->used != 0 &&
      token_no < copy_array(m)[copies->used - 1].first + copy_array(m)[copies->used - 1].count) {
    // A token of a slotless run has no slot of its own to take a location.
    uint32_t i = copy_before(m, token_no);
    KOB_CHECK(i == copies_of(m)->used ||
              token_no - copy_array(m)[i].first >= copy_array(m)[i].count);
  }
  spelling_slot_for_writing(m, token_no) = orig_loc;
  if (!header_of(m)->reads_body)
    set_definition_location(m, token_no, orig_loc, orig_parm_replacement_loc);
  return location;
}

namespace {

// Appends a slotless run of tokens token_no .. token_no + count - 1, given after every token
// before them, all defined at y; spelled(k) is the spelling location of token token_no + k
// once the run is in place.
template <typename Spelled>
void add_slotless_run(macro_map* m, uint32_t token_no, uint32_t count, uint32_t source,
                      location_t base, location_t y, Spelled spelled) {
  KOB_CHECK(count > 0 && token_no + count <= macro_map_token_count(m));
  slotless_runs* copies = copies_of(m);
  uint32_t skipped = 0;
  if (copies->used != 0) {
    const slotless_run& last = copy_array(m)[copies->used - 1];
    KOB_CHECK(token_no >= last.first + last.count);
    skipped = last.skipped + last.count;
  }
  if (copies->used == copies->capacity) {
    resize_block(m, header_of(m)->spelled, runs_of(m)->capacity,
                 copies->capacity == 0 ? 2 : copies->capacity * 2);
    copies = copies_of(m);
  }
  copy_array(m)[copies->used++] = {token_no, count, skipped, source, base};
  if (header_of(m)->reads_body)
    return;
  // The tokens come after every run: each joins the last run or starts one after it, but for
  // one spelled at the parameter's own place, which needs none.
  definition_runs* runs = runs_of(m);
  KOB_CHECK(runs->used == 0 ||
            run_array(m)[runs->used - 1].first + run_array(m)[runs->used - 1].count <= token_no);
  for (uint32_t k = 0; k < count; ++k) {
    if (spelled(k) == y)
      continue;
    const uint32_t t = token_no + k;
    if (runs->used != 0) {
      definition_run& last = run_array(m)[runs->used - 1];
      if (last.first + last.count == t && last.y == y) {
        last.count++;
        continue;
      }
    }
    insert_run(m, runs->used, {t, 1, y});
    runs = runs_of(m);
  }
}

} // namespace

location_t linemap_add_macro_token_copies(const macro_map* map, uint32_t token_no, uint32_t count,
                                          uint32_t source_token_no,
                                          location_t orig_parm_replacement_loc) {
  KOB_CHECK(source_token_no + count <= token_no);
  auto* m = const_cast<macro_map*>(map);
  const location_t location = map->start_location + token_no;
  // Both are tokens of uses, numbered as the block numbers them.
  const uint32_t first = given_token(m, token_no, orig_parm_replacement_loc);
  const uint32_t source = block_token(m, source_token_no);
  add_slotless_run(m, first, count, source, 0, orig_parm_replacement_loc,
                   [&](uint32_t k) { return spelling_of(m, source + k); });
  return location;
}

location_t linemap_add_macro_token_sequence(const macro_map* map, uint32_t token_no, uint32_t count,
                                            location_t first_orig_loc,
                                            location_t orig_parm_replacement_loc) {
  auto* m = const_cast<macro_map*>(map);
  const location_t location = map->start_location + token_no;
  add_slotless_run(m, given_token(m, token_no, orig_parm_replacement_loc), count, sequence_source,
                   first_orig_loc, orig_parm_replacement_loc,
                   [&](uint32_t k) { return first_orig_loc + k; });
  return location;
}

location_t linemap_enter_module(line_table_record* set, location_t from, const char* name) {
  auto* map = const_cast<ordinary_map*>(linemap_add_ordinary_map(set, LC_MODULE, 0, name, 0));
  map->included_from = from;
  return linemap_start_line(set, 0, 0);
}

void linemap_set_included_from(line_table_record* set, location_t loc, location_t included_from) {
  auto* map = const_cast<ordinary_map*>(linemap_find_ordinary_map(set, loc));
  if (map)
    map->included_from = included_from;
}

location_t linemap_resume_after_module(line_table_record* set, size_t index) {
  if (index == 0 || index > set->ordinary.used)
    return 0;
  ordinary_map before = set->ordinary.maps[index - 1];
  location_t last = index < set->ordinary.used ? set->ordinary.maps[index].start_location - 1
                                               : set->highest_location;
  const ordinary_map* map = linemap_add_ordinary_map(
      set, LC_RENAME_VERBATIM, before.sysp, before.to_file, ordinary_map_line(&before, last));
  if (!map)
    return 0;
  const_cast<ordinary_map*>(map)->included_from = before.included_from;
  return map->start_location;
}

bool linemap_tracks_macro_expansion(const line_table_record* set) {
  return set->macro.maps != nullptr;
}

void linemap_check_files_exited(line_table_record* set) {
  const ordinary_map* map = linemap_last_ordinary_map(set);
  // Each step moves to a map holding an earlier location; the bound guards against a cycle
  // made through linemap_set_included_from.
  for (size_t steps = 0; map && steps <= set->ordinary.used; steps++) {
    fprintf(stderr, "line-map: file \"%s\" entered but not left\n", map->to_file);
    if (map->included_from == 0)
      break;
    map = linemap_find_ordinary_map(set, map->included_from);
  }
}

void linemap_trace_include(uint32_t depth, const ordinary_map* map) {
  for (uint32_t i = 1; i < depth; i++)
    fputc('.', stderr);
  fprintf(stderr, " %s\n", map->to_file);
}

bool expanded_location_equal(const expanded_location& a, const expanded_location& b) {
  if (a.file != b.file && (!a.file || !b.file || strcmp(a.file, b.file) != 0))
    return false;
  return a.line == b.line && a.column == b.column && a.data == b.data && a.sysp == b.sysp;
}

// ---- Lookup and resolution ----

line_map_ref linemap_find_map(line_table_record* set, location_t loc) {
  loc = resolve_adhoc(set, loc);
  if (set->macro.used && loc >= linemap_lowest_macro_location(set))
    return {nullptr, find_macro(set, loc)};
  if (loc < RESERVED_LOCATION_COUNT)
    return {};
  return {find_ordinary(set, loc), nullptr};
}

const ordinary_map* linemap_find_ordinary_map(line_table_record* set, location_t loc) {
  if (!set)
    return nullptr;
  loc = resolve_adhoc(set, loc);
  if (loc < RESERVED_LOCATION_COUNT)
    return nullptr;
  return find_ordinary(set, loc);
}

size_t linemap_find_macro_map_index(line_table_record* set, location_t loc) {
  loc = resolve_adhoc(set, loc);
  size_t used = set->macro.used;
  KOB_CHECK(used > 0 && loc >= linemap_lowest_macro_location(set) && loc < MACRO_LOCATIONS_TOP);
  const macro_map* maps = set->macro.maps;
  size_t j = set->macro.cache < used ? set->macro.cache : 0;
  // The maps tile the region: one ends where the one made before it starts.
  if (loc >= maps[j].start_location &&
      loc < (j == 0 ? MACRO_LOCATIONS_TOP : maps[j - 1].start_location))
    return j;
  size_t lo, hi;
  if (loc < maps[j].start_location) {
    lo = j;
    hi = used;
  } else {
    lo = 0;
    hi = j - 1;
  }
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (loc < maps[mid].start_location)
      lo = mid + 1;
    else
      hi = mid;
  }
  KOB_CHECK(hi < used);
  set->macro.cache = hi;
  return hi;
}

bool is_macro_map(const line_map_ref& map) {
  return map.macro != nullptr && map.macro->start_location > ORDINARY_LOCATION_LIMIT - 1;
}

bool linemap_is_macro_location(line_table_record* set, location_t loc) {
  if (!set->macro.used)
    return false;
  return resolve_adhoc(set, loc) >= linemap_lowest_macro_location(set);
}

location_t linemap_resolve_location(line_table_record* set, location_t loc, location_resolution lrk,
                                    const ordinary_map** map) {
  location_t locus = resolve_adhoc(set, loc);
  if (locus < RESERVED_LOCATION_COUNT) {
    if (map)
      *map = nullptr;
    return loc;
  }
  line_map_ref found;
  location_t x;
  switch (lrk) {
  case expansion_point:
    x = locus;
    for (;;) {
      found = linemap_find_map(set, x);
      if (!found.macro)
        break;
      x = found.macro->expansion;
    }
    break;
  case spelling_point:
  case definition_point:
    x = loc;
    for (;;) {
      found = linemap_find_map(set, x);
      if (!found.macro)
        break;
      uint32_t t = macro_token_index(found.macro, resolve_adhoc(set, x));
      x = lrk == definition_point ? macro_map_definition_location(found.macro, t)
                                  : macro_map_spelling_location(found.macro, t);
    }
    break;
  default:
    KOB_UNREACHABLE();
  }
  if (map)
    *map = found.ordinary;
  return x;
}

location_t linemap_spelling_point(line_table_record* set, location_t loc,
                                  const ordinary_map** map) {
  return linemap_resolve_location(set, loc, spelling_point, map);
}

expanded_location linemap_expand_location(line_table_record* set, const ordinary_map* map,
                                          location_t loc) {
  expanded_location xloc{};
  if (is_adhoc_location(loc)) {
    xloc.data = adhoc_data(set, loc);
    loc = resolve_adhoc(set, loc);
  }
  if (loc < RESERVED_LOCATION_COUNT)
    return xloc;
  KOB_CHECK(map != nullptr && !(set->macro.used && loc >= linemap_lowest_macro_location(set)));
  KOB_CHECK(loc >= map->start_location);
  unsigned c = map->column_and_range_bits;
  xloc.file = map->to_file;
  xloc.sysp = map->sysp != 0;
  xloc.line = static_cast<int>(ordinary_map_line(map, loc));
  xloc.column = static_cast<int>(((loc - map->start_location) & ((location_t{1} << c) - 1)) >>
                                 map->range_bits);
  return xloc;
}

const macro_map* linemap_first_common_macro_map(line_table_record* set, location_t* loc0,
                                                location_t* loc1) {
  location_t l0 = resolve_adhoc(set, *loc0);
  location_t l1 = resolve_adhoc(set, *loc1);
  line_map_ref m0 = linemap_find_map(set, l0);
  line_map_ref m1 = linemap_find_map(set, l1);
  while (m0.macro && m1.macro && m0.macro != m1.macro) {
    if (m0.macro->start_location < m1.macro->start_location) {
      l0 = m0.macro->expansion;
      m0 = linemap_find_map(set, l0);
    } else {
      l1 = m1.macro->expansion;
      m1 = linemap_find_map(set, l1);
    }
  }
  if (m0.macro && m0.macro == m1.macro) {
    *loc0 = l0;
    *loc1 = l1;
    return m0.macro;
  }
  return nullptr;
}

int32_t linemap_compare_locations(line_table_record* set, location_t pre, location_t post) {
  location_t l0 = resolve_adhoc(set, pre);
  location_t l1 = resolve_adhoc(set, post);
  if (l0 == l1)
    return 0;
  bool pre_macro = linemap_is_macro_location(set, l0);
  bool post_macro = linemap_is_macro_location(set, l1);
  if (pre_macro)
    l0 = linemap_resolve_location(set, l0, expansion_point);
  if (post_macro)
    l1 = linemap_resolve_location(set, l1, expansion_point);
  if (l0 == l1 && pre_macro && post_macro) {
    location_t a = pre;
    location_t b = post;
    const macro_map* common = linemap_first_common_macro_map(set, &a, &b);
    if (common) {
      a = resolve_adhoc(set, a);
      b = resolve_adhoc(set, b);
      return static_cast<int32_t>(static_cast<uint32_t>(b - common->start_location) -
                                  static_cast<uint32_t>(a - common->start_location));
    }
    l0 = resolve_adhoc(set, pre);
    l1 = resolve_adhoc(set, post);
  }
  if (l1 >= l0) {
    location_t d = l1 - l0;
    return d > INT32_MAX ? INT32_MAX : static_cast<int32_t>(d);
  }
  location_t d = l0 - l1;
  return d > location_t{1} << 31 ? INT32_MIN : static_cast<int32_t>(-static_cast<int64_t>(d));
}

int location_in_system_header(line_table_record* set, location_t loc) {
  loc = resolve_adhoc(set, loc);
  if (loc < RESERVED_LOCATION_COUNT)
    return 0;
  for (;;) {
    line_map_ref map = linemap_find_map(set, loc);
    if (map.empty())
      return 0;
    if (map.ordinary)
      return map.ordinary->sysp;
    uint32_t t = macro_token_index(map.macro, resolve_adhoc(set, loc));
    location_t x = macro_map_spelling_location(map.macro, t);
    loc = resolve_adhoc(set, x) < RESERVED_LOCATION_COUNT ? map.macro->expansion : x;
  }
}

namespace {

// The ordinary map of loc's expansion point, with that point (ad-hoc resolved); null for
// locations 0 and 1. Any other location must lie in a map.
const ordinary_map* expansion_point_map(line_table_record* set, location_t loc, location_t* point) {
  const ordinary_map* map = nullptr;
  if (resolve_adhoc(set, loc) < RESERVED_LOCATION_COUNT)
    return nullptr;
  *point = resolve_adhoc(set, linemap_resolve_location(set, loc, expansion_point, &map));
  KOB_CHECK(map != nullptr);
  return map;
}

} // namespace

const char* linemap_expansion_point_file(line_table_record* set, location_t loc) {
  location_t point = 0;
  const ordinary_map* map = expansion_point_map(set, loc, &point);
  return map ? map->to_file : nullptr;
}

uint32_t linemap_expansion_point_line(line_table_record* set, location_t loc) {
  location_t point = 0;
  const ordinary_map* map = expansion_point_map(set, loc, &point);
  return map ? ordinary_map_line(map, point) : 0;
}

location_t macro_map_token_spelling_location(line_table_record* set, const macro_map* map,
                                             location_t loc) {
  uint32_t t = macro_token_index(map, resolve_adhoc(set, loc));
  return macro_map_spelling_location(map, t);
}

location_t macro_location_unwind_step(line_table_record* set, location_t loc, line_map_ref* map) {
  KOB_CHECK(map && map->macro);
  const macro_map* macro = map->macro;
  location_t x = macro_map_token_spelling_location(set, macro, loc);
  line_map_ref found = linemap_find_map(set, x);
  if (!found.macro) {
    x = macro->expansion;
    found = linemap_find_map(set, x);
  }
  *map = found;
  return x;
}

location_t linemap_unwind_to_user_spelling(line_table_record* set, location_t loc,
                                           line_map_ref* map) {
  line_map_ref m0 = linemap_find_map(set, loc);
  if (!m0.macro)
    return loc;
  const ordinary_map* ms = nullptr;
  location_t s = resolve_adhoc(set, linemap_spelling_point(set, loc, &ms));
  if (s >= RESERVED_LOCATION_COUNT && ms && ms->sysp == 0)
    return loc;
  while (m0.macro && (s < RESERVED_LOCATION_COUNT || !ms || ms->sysp != 0)) {
    loc = macro_location_unwind_step(set, loc, &m0);
    s = resolve_adhoc(set, linemap_spelling_point(set, loc, &ms));
  }
  if (map)
    *map = m0;
  return loc;
}

const char* macro_map_macro_name(const macro_map* map) {
  const macro_block_header* header = macro_map_header(map);
  const auto* node = header->reads_body ? static_cast<const macro_body*>(header->owner)->node
                                        : static_cast<const macro_identifier_node*>(header->owner);
  if (!node || !node->name)
    return nullptr;
  return reinterpret_cast<const char*>(node->name);
}

bool macro_location_from_definition(line_table_record* set, location_t loc) {
  loc = resolve_adhoc(set, loc);
  if (!linemap_is_macro_location(set, loc))
    return false;
  for (;;) {
    const macro_map* map = find_macro(set, loc);
    uint32_t t = macro_token_index(map, loc);
    location_t x = macro_map_spelling_location(map, t);
    if (linemap_is_macro_location(set, x)) {
      loc = resolve_adhoc(set, x);
      continue;
    }
    if (header_of(map)->reads_body) {
      // A body token is spelled where it is defined; a use's token may be spelled at the
      // use's place.
      token_place p = place_of(map, t);
      return p.kind != token_kind::use || x == body_of(map)->use_locations[p.use];
    }
    return run_holding(map, t) == runs_of(map)->used;
  }
}

const ordinary_map* linemap_including_map(line_table_record* set, const ordinary_map* map) {
  if (!map || map->included_from == 0)
    return nullptr;
  return linemap_find_ordinary_map(set, map->included_from);
}

bool linemap_location_in_module(line_table_record* set, location_t loc) {
  const ordinary_map* map = nullptr;
  linemap_spelling_point(set, loc, &map);
  for (size_t steps = 0; map && steps <= set->ordinary.used; steps++) {
    if (map->reason == LC_MODULE)
      return true;
    map = linemap_including_map(set, map);
  }
  return false;
}

bool linemap_file_highest_location(line_table_record* set, const char* file_name, location_t* loc) {
  for (size_t i = set->ordinary.used; i-- > 0;) {
    const ordinary_map* map = &set->ordinary.maps[i];
    if (map->to_file && filename_compare(map->to_file, file_name) == 0) {
      *loc = i + 1 == set->ordinary.used ? set->highest_location
                                         : set->ordinary.maps[i + 1].start_location - 1;
      return true;
    }
  }
  return false;
}

location_t linemap_location_plus_columns(line_table_record* set, location_t loc,
                                         uint32_t column_offset) {
  loc = resolve_adhoc(set, loc);
  if (linemap_is_macro_location(set, loc) || column_offset == 0 || loc < RESERVED_LOCATION_COUNT)
    return loc;
  const ordinary_map* map = nullptr;
  loc = resolve_adhoc(set, linemap_spelling_point(set, loc, &map));
  if (!map)
    return loc;
  location_t shift = static_cast<location_t>(column_offset) << map->range_bits;
  if (map->start_location >= loc + shift)
    return loc;
  expanded_location xloc = linemap_expand_location(set, map, loc);
  const ordinary_map* last = linemap_last_ordinary_map(set);
  while (map != last && loc + shift >= (map + 1)->start_location) {
    const ordinary_map* next = map + 1;
    if (next->reason != LC_RENAME || next->to_line > static_cast<uint32_t>(xloc.line) ||
        !next->to_file || !map->to_file || strcmp(next->to_file, map->to_file) != 0)
      return loc;
    map = next;
  }
  uint64_t column = static_cast<uint64_t>(static_cast<uint32_t>(xloc.column)) + column_offset;
  unsigned effective = map->column_and_range_bits - map->range_bits;
  if (column >= (uint64_t{1} << effective))
    return loc;
  location_t result = linemap_location_for_line_and_column(
      set, map, static_cast<uint32_t>(xloc.line), static_cast<uint32_t>(column));
  return linemap_find_ordinary_map(set, result) == map ? result : loc;
}
