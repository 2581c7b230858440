// Memory-usage statistics and their report; see mem_stats.h.
#include "libutil/containers/mem_stats.h"

#include "libutil/containers/open_hash.h"
#include "libutil/containers/sort.h"
#include "libutil/containers/vec.h"
#include "libutil/memory.h"

#include <cstring>

namespace {

// Indexed by the value of mem_alloc_origin, so the order must follow that enum.
const char* const origin_names[] = {"Hash tables", "Hash maps",  "Hash sets",      "Heap vectors",
                                    "Bitmaps",     "KGC memory", "Allocation pool"};

constexpr size_t initial_slots = 13;

// A value and the unit it is shown in: as it is below 10240, in KiB below 10 MiB, else MiB.
struct scaled {
  unsigned long value;
  char unit;
};
// The division drops the remainder: 10239 prints as it is, 10240 as 10k, 10485759 as 10239k and
// 10485760 as 10M. Item and call counts go through the same scaling as bytes, so 20000 items show
// as 19k.
scaled scale(size_t x) {
  if (x < 10240)
    return {static_cast<unsigned long>(x), ' '};
  if (x <= 10485759)
    return {static_cast<unsigned long>(x / 1024), 'k'};
  return {static_cast<unsigned long>(x / 1048576), 'M'};
}

// A share of a total; nothing to share shows as 0.
double percent(size_t part, size_t total) {
  return total ? 100.0 * static_cast<double>(part) / static_cast<double>(total) : 0.0;
}

void print_dashes(FILE* out) {
  char line[141];
  std::memset(line, '-', 140);
  line[140] = '\0';
  std::fprintf(out, "%s\n", line);
}

void print_heading(FILE* out, const char* name) {
  // The widths match the rows printed by dump. A row's percentage takes six columns, which are
  // counted in the heading that follows it: Peak is 16 wide because it covers ":%4.1f%%" (6), the
  // number (9) and its unit (1).
  std::fprintf(out, "%-48s %10s%11s%16s%10s%17s%11s\n", name, "sizeof(T)", "Leak", "Peak", "Times",
               "Leak items", "Peak items");
}

// Biggest first: by bytes, then peak, then times.
int compare_entries(const void* a, const void* b) {
  const auto* x = static_cast<const mem_descriptor_slot*>(a)->entry;
  const auto* y = static_cast<const mem_descriptor_slot*>(b)->entry;
  // Compares instead of subtracting, because a size_t difference need not fit the int result.
  if (x->allocated != y->allocated)
    return x->allocated > y->allocated ? -1 : 1;
  if (x->peak != y->peak)
    return x->peak > y->peak ? -1 : 1;
  if (x->times != y->times)
    return x->times > y->times ? -1 : 1;
  return 0;
}

// "file:line (function)", the file cut after the last "kob/".
void format_location(char* buffer, size_t size, const mem_location& l) {
  const char* file = l.file;
  // Searching on from p + 1 leaves file just past the last match, so "a/kob/b/kob/c.cc" becomes
  // "c.cc". Without a match the whole path is printed.
  for (const char* p = std::strstr(file, "kob/"); p; p = std::strstr(p + 1, "kob/"))
    file = p + 4;
  std::snprintf(buffer, size, "%s:%i (%s)", file, l.line, l.function);
}

} // namespace

const char* mem_alloc_origin_name(mem_alloc_origin origin) {
  KOB_CHECK(origin <= ALLOC_POOL_ORIGIN);
  return origin_names[origin];
}

hashval_t mem_descriptor_traits::hash(const mem_location& l) {
  // Hashes the bytes of the pointer itself, not the string, to agree with equal(), which compares
  // addresses. Each result seeds the next call, so file, function and line all affect the hash.
  hashval_t h = hash_bytes_iterative(&l.file, sizeof l.file, 0);
  h = hash_bytes_iterative(&l.function, sizeof l.function, h);
  return hash_mix_hashval(static_cast<hashval_t>(l.line), h);
}

mem_alloc_description::mem_alloc_description()
    : descriptors_(initial_slots), addresses_(initial_slots) {}

mem_alloc_description::~mem_alloc_description() {
  // The descriptor table owns both blocks of a site. The address table points at the same entries,
  // so they must not be freed a second time through it.
  descriptors_.traverse([](mem_descriptor_slot& s) {
    std::free(s.location);
    std::free(s.entry);
    return true;
  });
}

memory_usage_entry* mem_alloc_description::register_descriptor(const void* ptr,
                                                               mem_alloc_origin origin,
                                                               bool collected, const char* file,
                                                               int line, const char* function) {
  mem_location location = {file, function, line, origin, collected};
  // Origin and collected take no part in the comparison: a site registered again with other values
  // keeps the ones stored first, and dump files it under that first origin.
  mem_descriptor_slot* slot = descriptors_.find_slot(location, INSERT);
  if (slot->location) {
    ++slot->entry->instances;
  } else {
    // The site and its counters live in their own heap blocks because slots move when the table
    // expands. The entry pointers kept in addresses_ and returned to callers therefore stay valid.
    slot->location = new_array_or_exit<mem_location>(1);
    *slot->location = location;
    slot->entry = new_zeroed_array_or_exit<memory_usage_entry>(1);
    slot->entry->instances = 1;
  }
  memory_usage_entry* entry = slot->entry;
  mem_address_slot* a = addresses_.find_slot(ptr, INSERT);
  // An address that is still registered keeps the entry it was first given, and release_overhead
  // will charge that entry. A null address marks a slot just handed out, which must be filled
  // before the table is used again.
  if (!a->address)
    *a = {ptr, entry, 0};
  return entry;
}

void mem_alloc_description::register_overhead(const void* ptr, size_t items, size_t element_size,
                                              const char* file, int line, const char* function) {
  memory_usage_entry* entry = register_descriptor(ptr, VEC_ORIGIN, false, file, line, function);
  entry->allocated += items * element_size;
  // Peaks are taken after the addition, so they include this allocation. Releases leave them
  // alone: 100 bytes taken, 60 released and 30 taken again gives allocated 70 and peak 100.
  if (entry->allocated > entry->peak)
    entry->peak = entry->allocated;
  ++entry->times;
  entry->items += items;
  if (entry->items > entry->items_peak)
    entry->items_peak = entry->items;
  entry->element_size = element_size;
}

void mem_alloc_description::release_overhead(const void* ptr, size_t bytes, size_t items,
                                             bool remove) {
  mem_address_slot* a = addresses_.find_slot(ptr, NO_INSERT);
  KOB_CHECK(a != nullptr); // never registered
  memory_usage_entry* entry = a->entry;
  KOB_CHECK(entry->allocated >= bytes);
  entry->allocated -= bytes;
  // Items are clamped where bytes are checked: releasing 8 items from an entry that holds 5 leaves
  // 0 instead of wrapping around.
  entry->items -= items < entry->items ? items : entry->items;
  // Without remove the address stays registered, so later releases for the same block still find
  // their entry.
  if (remove)
    addresses_.clear_slot(a);
}

void mem_alloc_description::dump(mem_alloc_origin origin, FILE* out) {
  auto_vec<mem_descriptor_slot> list;
  descriptors_.traverse([&](mem_descriptor_slot& s) {
    if (s.location->origin == origin)
      list.push(s);
    return true;
  });
  // The sort puts the biggest entry first and the loop below walks backwards, so the biggest sites
  // end up next to the totals.
  sort_array(list.address(), list.length(), sizeof(mem_descriptor_slot), compare_entries);

  // The totals line shows bytes, times and items.
  size_t total_bytes = 0, total_times = 0, total_items = 0;
  for (const mem_descriptor_slot& s : list) {
    total_bytes += s.entry->allocated;
    total_times += s.entry->times;
    total_items += s.entry->items;
  }

  const char* name = mem_alloc_origin_name(origin);
  std::fprintf(out, "\n");
  print_dashes(out);
  print_heading(out, name);
  print_dashes(out);
  for (unsigned i = list.length(); i-- > 0;) {
    const memory_usage_entry& e = *list[i].entry;
    char location[4096];
    format_location(location, sizeof location, *list[i].location);
    scaled bytes = scale(e.allocated), peak = scale(e.peak), items = scale(e.items),
           items_peak = scale(e.items_peak);
    std::fprintf(out, "%-48s %10lu%10lu%c:%4.1f%%%9lu%c%10lu:%4.1f%%%10lu%c%10lu%c\n", location,
                 static_cast<unsigned long>(e.element_size), bytes.value, bytes.unit,
                 percent(e.allocated, total_bytes), peak.value, peak.unit,
                 static_cast<unsigned long>(e.times), percent(e.times, total_times), items.value,
                 items.unit, items_peak.value, items_peak.unit);
  }
  print_dashes(out);
  print_heading(out, name);
  print_dashes(out);
  scaled bytes = scale(total_bytes), times = scale(total_times), items = scale(total_items);
  // The widths put the totals under the row columns: "Total" (5) + 64 + 1 ends at column 70, where
  // 48 + 1 + 10 + 11 ends the Leak column.
  std::fprintf(out, "%s%64lu%c%25lu%c%16lu%c\n", "Total", bytes.value, bytes.unit, times.value,
               times.unit, items.value, items.unit);
  print_dashes(out);
  std::fprintf(out, "\n");
}

mem_alloc_description& memory_statistics() {
  // Function-local: created on first use, destroyed at exit.
  static mem_alloc_description record;
  return record;
}
