// The identifier table: hashing, probing, growth, iteration, purging, statistics, and the
// reader's two tables.
#include "libpp/symtab.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "libpp/reader.h"
#include "libutil/check.h"
#include "libutil/memory.h"

namespace {

// Interns byte strings in an open-addressing table, so that equal spellings share one entry. A
// lookup hashes the spelling, steps through slots until it meets a match or an empty slot, and on
// request inserts a new entry with its own copy of the bytes. Purged slots hold an all-ones marker
// instead of null, which keeps later entries on the same probe path reachable. Growth replaces the
// slot array but never moves entries, so entry pointers stay valid. The reader's functions at the
// end wrap the same operations and cast entries to identifier nodes.
ident_entry* const deleted_slot = reinterpret_cast<ident_entry*>(~uintptr_t{0});

bool live(const ident_entry* e) {
  return e != nullptr && e != deleted_slot;
}

// The step is odd and the slot count a power of two, so a probe visits every slot before
// repeating. With hash 2 and mask 7 the step is 3 and the order is 2, 5, 0, 3, 6, 1, 4, 7.
uint32_t probe_step(uint32_t hash, uint32_t mask) {
  return ((hash * 17) & mask) | 1;
}

void begin_string_pool(obstack* pool) {
  // Size 0 asks for the default chunk size, and alignment 1 packs the spellings without padding.
  _obstack_begin(pool, 0, 1, malloc_or_exit, free);
}

// Re-inserts every live entry into a table of twice as many slots.
void grow(ident_hash_table* table) {
  uint32_t count = table->slot_count * 2;
  uint32_t mask = count - 1;
  ident_entry** slots = new_zeroed_array_or_exit<ident_entry*>(count);
  for (uint32_t i = 0; i < table->slot_count; ++i) {
    ident_entry* e = table->slots[i];
    // Deleted markers are dropped here, but entry_count still includes the purged entries.
    if (!live(e))
      continue;
    uint32_t index = e->hash & mask;
    // Entries are already distinct and the new array has no markers, so finding a null slot is
    // enough and no spelling is compared.
    if (slots[index] != nullptr) {
      uint32_t step = probe_step(e->hash, mask);
      do
        index = (index + step) & mask;
      while (slots[index] != nullptr);
    }
    slots[index] = e;
  }
  // An array supplied through identifier_table_load may belong to the caller; the replacement
  // always belongs to the table.
  if (table->owns_slots)
    free(table->slots);
  table->slots = slots;
  table->slot_count = count;
  table->owns_slots = true;
}

// Byte counts in the statistics: as is below 10240, then in k, then in M.
unsigned long scaled(size_t x) {
  if (x < 10240)
    return static_cast<unsigned long>(x);
  if (x < 10 * 1024 * 1024)
    return static_cast<unsigned long>(x / 1024);
  return static_cast<unsigned long>(x / (1024 * 1024));
}

// Must use the same limits as scaled, or number and unit would disagree: 10239 prints as is, 10240
// as 10k.
char scale_unit(size_t x) {
  return x < 10240 ? ' ' : x < 10 * 1024 * 1024 ? 'k' : 'M';
}

} // namespace

// Arithmetic wraps modulo 2^32. For "a", 97 - 113 is -16, and adding the length 1 gives -15, or
// 0xfffffff1.
uint32_t ident_hash(const uint8_t* bytes, size_t length) {
  uint32_t r = 0;
  for (size_t i = 0; i < length; ++i)
    r = r * 67 + (static_cast<uint32_t>(bytes[i]) - 113);
  return r + static_cast<uint32_t>(length);
}

// Makes 2^order slots, so order must be below 32. make_entry is left null, and the caller must set
// it before the first insertion.
ident_hash_table* identifier_table_create(unsigned order) {
  auto* table = new_zeroed_array_or_exit<ident_hash_table>(1);
  table->slot_count = 1u << order;
  table->slots = new_zeroed_array_or_exit<ident_entry*>(table->slot_count);
  table->owns_slots = true;
  begin_string_pool(&table->string_pool);
  return table;
}

// Frees the string pool, the slots if owned, and the table, but not the entries. Spellings held in
// the pool go with it.
void identifier_table_destroy(ident_hash_table* table) {
  _obstack_free(&table->string_pool, nullptr);
  if (table->owns_slots)
    free(table->slots);
  free(table);
}

ident_entry* identifier_table_lookup(ident_hash_table* table, const uint8_t* bytes, size_t length,
                                     bool insert) {
  return identifier_table_lookup_with_hash(table, bytes, length, ident_hash(bytes, length), insert);
}

// The hash must be the one the spelling was stored with, since entries with another hash are
// passed over. The search ends only at a match or a null slot, so the table must never be full.
ident_entry* identifier_table_lookup_with_hash(ident_hash_table* table, const uint8_t* bytes,
                                               size_t length, uint32_t hash, bool insert) {
  uint32_t mask = table->slot_count - 1;
  uint32_t index = hash & mask;
  ident_entry** first_deleted = nullptr;
  table->search_count++;
  auto matches = [&](const ident_entry* e) {
    // The length test keeps memcmp from being called for an empty spelling, whose pointer may be
    // null.
    return e->hash == hash && e->length == length &&
           (length == 0 || std::memcmp(e->spelling, bytes, length) == 0);
  };
  ident_entry* e = table->slots[index];
  if (e != nullptr) {
    if (e == deleted_slot)
      first_deleted = &table->slots[index];
    else if (matches(e))
      return e;
    uint32_t step = probe_step(hash, mask);
    for (;;) {
      // Counts each slot examined after the first, not each search that collided.
      table->collision_count++;
      index = (index + step) & mask;
      e = table->slots[index];
      if (e == nullptr)
        break;
      if (e == deleted_slot) {
        // The first marker is kept for reuse, but the search goes on, because the spelling may
        // still be live further along.
        if (first_deleted == nullptr)
          first_deleted = &table->slots[index];
      } else if (matches(e)) {
        return e;
      }
    }
  }
  if (!insert)
    return nullptr;

  // make_entry must not insert into this table: growth would leave index and first_deleted
  // referring to the old array.
  ident_entry* entry = table->make_entry(table);
  entry->length = static_cast<uint32_t>(length);
  entry->hash = hash;
  uint8_t* copy;
  if (table->alloc_table_object != nullptr) {
    copy = static_cast<uint8_t*>(table->alloc_table_object(length + 1));
    if (length != 0)
      std::memcpy(copy, bytes, length);
    copy[length] = 0;
  } else {
    obstack* pool = &table->string_pool;
    if (length != 0)
      obstack_grow(pool, bytes, length);
    obstack_1grow(pool, 0);
    copy = static_cast<uint8_t*>(obstack_finish(pool));
  }
  entry->spelling = copy;
  *(first_deleted != nullptr ? first_deleted : &table->slots[index]) = entry;

  table->entry_count++;
  // Counted in 64 bits so that the products cannot overflow. With 8192 slots the 6144th entry
  // triggers growth, as 6144 * 4 equals 8192 * 3. Purged entries count too, which keeps null slots
  // available to end searches.
  if (uint64_t{table->entry_count} * 4 >= uint64_t{table->slot_count} * 3)
    grow(table);
  return entry;
}

// A callback should not insert, as growth rearranges the slots mid-walk and entries could be
// skipped or seen twice.
void identifier_table_for_each(ident_hash_table* table, ident_callback callback, void* data) {
  for (uint32_t i = 0; i < table->slot_count; ++i) {
    ident_entry* e = table->slots[i];
    if (live(e) && callback(table->owner, e, data) == 0)
      return;
  }
}

void identifier_table_purge(ident_hash_table* table, ident_callback callback, void* data) {
  for (uint32_t i = 0; i < table->slot_count; ++i) {
    ident_entry* e = table->slots[i];
    // Here non-zero means remove, while in identifier_table_for_each zero means stop. The entry's
    // memory is not released.
    if (live(e) && callback(table->owner, e, data) != 0)
      table->slots[i] = deleted_slot;
  }
}

// Adopts a ready-made array without rehashing, so each entry must already sit on the probe path of
// its hash for this slot_count, a power of two. With owns set, the array is later passed to free.
void identifier_table_load(ident_hash_table* table, ident_entry** slots, uint32_t slot_count,
                           uint32_t entry_count, bool owns) {
  if (table->owns_slots)
    free(table->slots);
  table->slots = slots;
  table->slot_count = slot_count;
  table->entry_count = entry_count;
  table->owns_slots = owns;
}

double approx_sqrt(double x) {
  KOB_CHECK(x >= 0);
  // Zero would make the first step 0 / 0.
  if (x == 0)
    return 0;
  // Newton's method from s = x. Below 1 the first step overshoots upwards (d < 0), so the
  // loop runs on the size of the step, not its sign.
  double s = x;
  double d;
  // For x = 2, s goes 2, 1.5, 1.4167, 1.41422, and stops once a step is at most 0.0001.
  do {
    d = (s * s - x) / (2 * s);
    s -= d;
  } while (std::fabs(d) > 0.0001);
  return s;
}

void identifier_table_dump_statistics(ident_hash_table* table) {
  size_t deleted = 0, identifiers = 0, total = 0, longest = 0;
  double sum_squares = 0;
  for (uint32_t i = 0; i < table->slot_count; ++i) {
    ident_entry* e = table->slots[i];
    if (e == deleted_slot) {
      deleted++;
    } else if (e != nullptr) {
      identifiers++;
      total += e->length;
      sum_squares += static_cast<double>(e->length) * e->length;
      if (e->length > longest)
        longest = e->length;
    }
  }
  // Includes purged entries, so after one purge out of ten the identifiers line shows 90%.
  unsigned long n = table->entry_count;
  double nd = static_cast<double>(n);
  std::fprintf(stderr, "\nString pool\n%-32s%lu\n", "entries:", n);
  std::fprintf(stderr, "%-32s%lu (%.2f%%)\n",
               "identifiers:", static_cast<unsigned long>(identifiers), identifiers * 100.0 / nd);
  std::fprintf(stderr, "%-32s%lu\n", "slots:", static_cast<unsigned long>(table->slot_count));
  std::fprintf(stderr, "%-32s%lu\n", "deleted:", static_cast<unsigned long>(deleted));
  if (table->alloc_table_object != nullptr) {
    std::fprintf(stderr, "%-32s%lu%c\n", "KGC bytes:", scaled(total), scale_unit(total));
  } else {
    // Whatever the pool holds beyond the live spellings' bytes, including their terminators and
    // unused chunk space.
    size_t overhead = _obstack_memory_used(&table->string_pool) - total;
    std::fprintf(stderr, "%-32s%lu%c (%lu%c overhead)\n", "obstack bytes:", scaled(total),
                 scale_unit(total), scaled(overhead), scale_unit(overhead));
  }
  size_t table_bytes = table->slot_count * sizeof(ident_entry*);
  std::fprintf(stderr, "%-32s%lu%c\n", "table size:", scaled(table_bytes), scale_unit(table_bytes));
  std::fprintf(stderr, "%-32s%.4f\n",
               "coll/search:", static_cast<double>(table->collision_count) / table->search_count);
  std::fprintf(stderr, "%-32s%.4f\n", "ins/search:", nd / table->search_count);
  double mean = static_cast<double>(total) / nd;
  // Rounding can push this slightly below zero when lengths are equal, and approx_sqrt requires a
  // non-negative argument.
  double variance = sum_squares / nd - mean * mean;
  std::fprintf(stderr, "%-32s%.2f bytes (+/- %.2f)\n", "avg. entry:", mean,
               variance >= 0 ? approx_sqrt(variance) : variance);
  std::fprintf(stderr, "%-32s%lu\n", "longest entry:", static_cast<unsigned long>(longest));
}

// ---- The reader's ident_table ----

cpp_ident_node* cpp_lookup_identifier(cpp_processor* reader, const uint8_t* bytes, size_t length) {
  return reinterpret_cast<cpp_ident_node*>(
      identifier_table_lookup(reader->ident_table, bytes, length, true));
}

bool cpp_is_macro_name(cpp_processor* reader, const uint8_t* bytes, size_t length) {
  // Looks up without inserting, so asking about an unknown name leaves no entry behind.
  auto* node = reinterpret_cast<cpp_ident_node*>(
      identifier_table_lookup(reader->ident_table, bytes, length, false));
  return node != nullptr &&
         (node->ident_type == IDT_USER_MACRO || node->ident_type == IDT_BUILTIN_MACRO);
}

namespace {
// Carries the client's callback and data through the single data pointer of
// identifier_table_for_each.
struct client_visit {
  cpp_ident_callback callback;
  void* data;
};
int visit_node(cpp_processor* reader, ident_entry* entry, void* data) {
  auto* visit = static_cast<client_visit*>(data);
  // The answer is passed on unchanged, so a client returning 0 ends the walk.
  return visit->callback(reader, reinterpret_cast<cpp_ident_node*>(entry), visit->data);
}
} // namespace

void cpp_for_each_identifier(cpp_processor* reader, cpp_ident_callback callback, void* data) {
  client_visit visit{callback, data};
  identifier_table_for_each(reader->ident_table, visit_node, &visit);
}
