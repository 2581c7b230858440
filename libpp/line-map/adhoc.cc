// Ad-hoc locations (a caret with an extent, client data and a discriminator, stored once in
// the line table's entry array), packed ranges in a location's low bits, and discriminators.
#include "libpp/line-map/line_map.h"

#include "libutil/check.h"
#include "libutil/containers/open_hash.h"
#include "libutil/memory.h"

#include <cstring>

namespace {

// Squeezes a caret, its extent, a data pointer and a discriminator into one location_t. A short
// extent that begins at the caret goes into the low range bits; what does not fit becomes a table
// entry, and the location is then its index with ADHOC_LOCATION_BIT set. Makers end in
// make_adhoc_location, while readers test that bit first and otherwise decode the low bits. The
// hash table's slots point into the entry array, so the two must be kept in step. Functions that
// take no table work on the global line_table.
const adhoc_entry& entry_of(const line_table_record* set, location_t loc) {
  size_t index = loc & ADHOC_INDEX_MASK;
  KOB_CHECK(is_adhoc_location(loc) && index < set->adhoc.next_free);
  return set->adhoc.entries[index];
}

struct rebase_info {
  char* old_base;
  char* new_base;
};

// Moves a slot's pointer by its byte offset, so an element 80 bytes into the old array is found 80
// bytes into the new one.
int adhoc_entry_rebase(void** slot, void* data) {
  auto* info = static_cast<rebase_info*>(data);
  char* element = static_cast<char*>(*slot);
  *slot = info->new_base + (element - info->old_base);
  return 1;
}

unsigned range_bits_of(line_table_record* set, location_t loc) {
  const ordinary_map* map = linemap_find_ordinary_map(set, loc);
  return map ? map->range_bits : 0;
}

// Macro locations are handed out downwards from the top, so the lowest one divides them from
// ordinary locations. They have no range bits to decode.
bool below_lowest_macro(const line_table_record* set, location_t loc) {
  return set->macro.used == 0 || loc < linemap_lowest_macro_location(set);
}

} // namespace

uint32_t adhoc_entry_hash(const void* entry) {
  const auto* e = static_cast<const adhoc_entry*>(entry);
  return static_cast<uint32_t>(e->locus + e->src_range.start + e->src_range.finish +
                               reinterpret_cast<uintptr_t>(e->data) + e->discriminator);
}

int adhoc_entry_equal(const void* stored, const void* key) {
  const auto* a = static_cast<const adhoc_entry*>(stored);
  const auto* b = static_cast<const adhoc_entry*>(key);
  return a->locus == b->locus && a->src_range.start == b->src_range.start &&
         a->src_range.finish == b->src_range.finish && a->data == b->data &&
         a->discriminator == b->discriminator;
}

// Whether the distance fits the range bits is left to the caller, whose unsigned subtraction
// cannot wrap thanks to finish >= start.
bool adhoc_range_packable(line_table_record* set, location_t locus, location_t start,
                          location_t finish, void* data, uint32_t discriminator) {
  return !data && discriminator == 0 && start == locus && finish >= start &&
         start >= RESERVED_LOCATION_COUNT && start < PACKED_RANGES_LIMIT &&
         !is_adhoc_location(finish) && below_lowest_macro(set, start) &&
         below_lowest_macro(set, finish);
}

location_t make_adhoc_location(line_table_record* set, location_t locus, source_extent range,
                               void* data, uint32_t discriminator) {
  // Entries made here hold a plain locus, so one lookup is enough.
  if (is_adhoc_location(locus))
    locus = adhoc_locus(set, locus);
  if (locus == 0 && !data)
    return 0;
  if (!data && discriminator == 0) {
    if (adhoc_range_packable(set, locus, range.start, range.finish, data, discriminator)) {
      unsigned r = range_bits_of(set, locus);
      // With r = 5, a finish three columns after the caret is 96 away: d = 96 >> 5 = 3, below 32,
      // and the result is locus | 3. The or needs the low r bits of locus to be clear.
      location_t d = (range.finish - locus) >> r;
      if (d < (location_t{1} << r)) {
        set->num_optimized_ranges++;
        return locus | d;
      }
    }
    if (range.start == locus && range.finish == locus)
      return locus;
    set->num_unoptimized_ranges++;
  }

  adhoc_table& table = set->adhoc;
  if (!table.htab)
    adhoc_table_rebuild(set);
  adhoc_entry key{locus, range, data, discriminator};
  // The slot lies in the hash table, not in the entry array, so it outlives the array's move
  // below. It must end up pointing at the stored copy, as key is a local.
  void** slot = open_hash_find_slot(table.htab, &key, INSERT);
  KOB_CHECK(slot != nullptr);
  if (*slot)
    return (static_cast<const adhoc_entry*>(*slot) - table.entries) | ADHOC_LOCATION_BIT;

  if (table.next_free == table.allocated) {
    size_t capacity = table.allocated ? table.allocated * 2 : 128;
    char* old_base = reinterpret_cast<char*>(table.entries);
    line_table_realloc_fn grow = set->reallocator ? set->reallocator : realloc_or_exit;
    table.entries = static_cast<adhoc_entry*>(grow(table.entries, capacity * sizeof(adhoc_entry)));
    table.allocated = capacity;
    char* new_base = reinterpret_cast<char*>(table.entries);
    if (old_base && old_base != new_base) {
      // The slot being filled is still empty, so the walk only meets stored entries.
      rebase_info info{old_base, new_base};
      open_hash_traverse_noresize(table.htab, adhoc_entry_rebase, &info);
    }
  }
  // The location holds an index rather than an address, so growth leaves locations already given
  // out valid.
  size_t index = table.next_free++;
  table.entries[index] = key;
  *slot = &table.entries[index];
  return index | ADHOC_LOCATION_BIT;
}

// Overwrites htab, so a caller that still has a hash table deletes it first.
void adhoc_table_rebuild(line_table_record* set) {
  set->adhoc.htab = open_hash_create(100, adhoc_entry_hash, adhoc_entry_equal, nullptr);
  for (size_t i = 0; i < set->adhoc.next_free; i++) {
    void** slot = open_hash_find_slot(set->adhoc.htab, &set->adhoc.entries[i], INSERT);
    KOB_CHECK(slot != nullptr);
    *slot = &set->adhoc.entries[i];
  }
}

location_t adhoc_locus(const line_table_record* set, location_t loc) {
  return entry_of(set, loc).locus;
}

void* adhoc_data(const line_table_record* set, location_t loc) {
  return entry_of(set, loc).data;
}

uint32_t adhoc_entry_discriminator(const line_table_record* set, location_t loc) {
  return entry_of(set, loc).discriminator;
}

source_extent adhoc_entry_range(const line_table_record* set, location_t loc) {
  return entry_of(set, loc).src_range;
}

uint32_t adhoc_discriminator(const line_table_record* set, location_t loc) {
  return is_adhoc_location(loc) ? adhoc_entry_discriminator(set, loc) : 0;
}

source_extent location_source_range(line_table_record* set, location_t loc) {
  if (is_adhoc_location(loc))
    return adhoc_entry_range(set, loc);
  if (loc >= RESERVED_LOCATION_COUNT && below_lowest_macro(set, loc) &&
      loc <= PACKED_RANGES_LIMIT) {
    unsigned r = range_bits_of(set, loc);
    // Undoes the packing: with r = 5 and low bits 3, start is loc - 3 and finish is start + 96.
    // Low bits of 0 give an extent of just loc.
    location_t d = loc & ((location_t{1} << r) - 1);
    location_t start = loc - d;
    return {start, start + (d << r)};
  }
  return {loc, loc};
}

location_t location_without_range(line_table_record* set, location_t loc) {
  if (is_adhoc_location(loc))
    return adhoc_locus(set, loc);
  if (loc < RESERVED_LOCATION_COUNT || !below_lowest_macro(set, loc))
    return loc;
  unsigned r = range_bits_of(set, loc);
  return loc & ~((location_t{1} << r) - 1);
}

bool location_has_no_packed_range(line_table_record* set, location_t loc) {
  if (is_adhoc_location(loc))
    return false;
  if (!below_lowest_macro(set, loc))
    return true;
  const ordinary_map* map = linemap_find_ordinary_map(set, loc);
  if (!map)
    return true;
  return (loc & ((location_t{1} << map->range_bits) - 1)) == 0;
}

location_t make_range_location(line_table_record* set, location_t caret, location_t start,
                               location_t finish) {
  location_t locus = location_without_range(set, caret);
  // Takes the outer ends, so joining two locations that have extents covers from the first one's
  // start to the second one's finish. The caret's own data and discriminator are dropped.
  source_extent range{location_source_range(set, start).start,
                      location_source_range(set, finish).finish};
  return make_adhoc_location(set, locus, range, nullptr, 0);
}

location_t make_range_location(location_t caret, location_t start, location_t finish) {
  return make_range_location(line_table, caret, start, finish);
}

// Stores start and finish as given, without widening them to their own extents as
// make_range_location does.
location_t location_with_range(location_t loc, location_t start, location_t finish) {
  location_t locus = location_without_range(line_table, loc);
  return make_adhoc_location(line_table, locus, {start, finish}, nullptr, 0);
}

uint32_t location_discriminator(location_t loc) {
  return adhoc_discriminator(line_table, loc);
}

bool location_has_discriminator(location_t loc) {
  return location_discriminator(loc) != 0;
}

discriminator_components location_discriminator_components(location_t loc) {
  uint32_t k = adhoc_discriminator(line_table, loc);
  // Components 3, 2 and 1 are stored as 3 + 512 + 32768 = 33283, which these shifts take apart
  // again.
  return {k & 0xff, (k >> 8) & 0x7f, (k >> 15) & 0x7ff};
}

location_t location_with_discriminator(location_t loc, uint32_t discriminator) {
  void* data = is_adhoc_location(loc) ? adhoc_data(line_table, loc) : nullptr;
  source_extent range = location_source_range(line_table, loc);
  location_t locus = location_without_range(line_table, loc);
  // Checked here because make_adhoc_location would still make an entry for locus 0 if data is set.
  if (locus == 0)
    return 0;
  return make_adhoc_location(line_table, locus, range, data, discriminator);
}

location_t location_with_discriminator_components(location_t loc,
                                                  const discriminator_components& components) {
  // A component past its width would run into the next: a base of 256 would read back as base 0,
  // multiplicity 1.
  KOB_CHECK(components.base < 256 && components.multiplicity < 128 && components.copy_id < 2048);
  uint32_t k = components.base | components.multiplicity << 8 | components.copy_id << 15;
  return location_with_discriminator(loc, k);
}
