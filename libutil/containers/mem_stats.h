// Memory-usage statistics: per allocation site, how many bytes and items are held, their
// peaks and how often the site allocated, with a report on standard error. Nothing in the
// drivers registers allocations here; the machinery exists for whoever wants to find out
// where memory goes.
#pragma once

#include "libutil/containers/hash_table.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Where an allocation came from; names in reports are "Hash tables", "Hash maps", "Hash
// sets", "Heap vectors", "Bitmaps", "KGC memory" and "Allocation pool".
enum mem_alloc_origin : uint32_t {
  HASH_TABLE_ORIGIN = 0,
  HASH_MAP_ORIGIN = 1,
  HASH_SET_ORIGIN = 2,
  VEC_ORIGIN = 3,
  BITMAP_ORIGIN = 4,
  KGC_ORIGIN = 5,
  ALLOC_POOL_ORIGIN = 6,
};
const char* mem_alloc_origin_name(mem_alloc_origin origin);

// One allocation site. Site strings are compared by address, as __FILE__ and __func__ are.
struct mem_location {
  const char* file;
  const char* function;
  int line;
  mem_alloc_origin origin;
  bool collected;
};

struct memory_usage_entry {
  size_t allocated;  // bytes allocated and not released
  size_t times;      // allocations made
  size_t peak;       // peak bytes
  size_t instances;  // descriptors registered for the site
  size_t items;      // items allocated and not released
  size_t items_peak; // peak items
  size_t element_size;
};

struct mem_descriptor_slot {
  mem_location* location;
  memory_usage_entry* entry;
};
struct mem_address_slot {
  const void* address;
  memory_usage_entry* entry;
  size_t size;
};

struct mem_descriptor_traits {
  using value_type = mem_descriptor_slot;
  using compare_type = mem_location;
  static hashval_t hash(const mem_location& l);
  static hashval_t hash(const mem_descriptor_slot& s) { return hash(*s.location); }
  static bool equal(const mem_descriptor_slot& s, const mem_location& l) {
    return s.location->file == l.file && s.location->function == l.function &&
           s.location->line == l.line;
  }
  static bool is_empty(const mem_descriptor_slot& s) { return s.location == nullptr; }
  static bool is_deleted(const mem_descriptor_slot& s) {
    return reinterpret_cast<uintptr_t>(s.location) == 1;
  }
  static void mark_empty(mem_descriptor_slot& s) { s.location = nullptr; }
  static void mark_deleted(mem_descriptor_slot& s) {
    s.location = reinterpret_cast<mem_location*>(uintptr_t{1});
  }
};

// Addresses hash as the address shifted right by 3.
struct mem_address_traits {
  using value_type = mem_address_slot;
  using compare_type = const void*;
  static hashval_t hash(const void* p) {
    return static_cast<hashval_t>(reinterpret_cast<uintptr_t>(p) >> 3);
  }
  static hashval_t hash(const mem_address_slot& s) { return hash(s.address); }
  static bool equal(const mem_address_slot& s, const void* p) { return s.address == p; }
  static bool is_empty(const mem_address_slot& s) { return s.address == nullptr; }
  static bool is_deleted(const mem_address_slot& s) {
    return reinterpret_cast<uintptr_t>(s.address) == 1;
  }
  static void mark_empty(mem_address_slot& s) { s.address = nullptr; }
  static void mark_deleted(mem_address_slot& s) {
    s.address = reinterpret_cast<const void*>(uintptr_t{1});
  }
};

class mem_alloc_description {
public:
  mem_alloc_description();
  ~mem_alloc_description();
  mem_alloc_description(const mem_alloc_description&) = delete;
  mem_alloc_description& operator=(const mem_alloc_description&) = delete;

  // Registers ptr as allocated at the site; the site's entry gains an instance.
  memory_usage_entry* register_descriptor(const void* ptr, mem_alloc_origin origin, bool collected,
                                          const char* file, int line, const char* function);
  // A vector at ptr (allocated at the site) took items more elements of element_size.
  void register_overhead(const void* ptr, size_t items, size_t element_size, const char* file,
                         int line, const char* function);
  // The allocation at ptr gave back bytes and items; remove forgets the address. Releasing
  // more than was registered is a consistency-check failure.
  void release_overhead(const void* ptr, size_t bytes, size_t items, bool remove);
  // Prints the report of one origin: entries smallest first, then the totals.
  void dump(mem_alloc_origin origin, FILE* out = stderr);

  size_t descriptor_slots() const { return descriptors_.size(); }
  size_t address_slots() const { return addresses_.size(); }

private:
  hash_table<mem_descriptor_traits> descriptors_;
  hash_table<mem_address_traits> addresses_;
};

// The process-wide statistics record, created at start-up and released at exit.
mem_alloc_description& memory_statistics();
