// The callback-based open-addressing hash table and the standard hash functions; see
// open_hash.h.
#include "libutil/containers/open_hash.h"

#include "libutil/memory.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Tables above this many slots give their array back when emptied.
constexpr size_t large_table_slots = 131072;

// Checks the limit before the lookup, so that too large a size ends with this message and not with
// the consistency check in hash_table_higher_prime_index.
unsigned prime_index_or_abort(size_t size) {
  if (size > hash_table_primes[hash_table_prime_count - 1].prime) {
    std::fprintf(stderr, "Cannot find prime bigger than %lu\n", static_cast<unsigned long>(size));
    std::abort();
  }
  return hash_table_higher_prime_index(size);
}

bool is_live(const void* slot) {
  return slot != OPEN_HASH_EMPTY_ENTRY && slot != OPEN_HASH_DELETED_ENTRY;
}

// The allocator must return zeroed memory, since a zeroed slot counts as empty. A null result is
// passed on for the caller to handle.
void** alloc_slots(open_hash_table* t, size_t count) {
  if (t->alloc_with_arg_f)
    return static_cast<void**>(t->alloc_with_arg_f(t->alloc_arg, count, sizeof(void*)));
  return static_cast<void**>(t->alloc_f(count, sizeof(void*)));
}

// With neither free function set, the block is simply left allocated.
void release(open_hash_table* t, void* block) {
  if (t->free_f)
    t->free_f(block);
  else if (t->free_with_arg_f)
    t->free_with_arg_f(t->alloc_arg, block);
}

void* calloc_or_exit_fn(size_t count, size_t size) {
  return calloc_or_exit(count, size);
}

// Fills in only what differs from zero. The element counts, the statistics and the callbacks that
// were not chosen rely on the record having been allocated zeroed.
open_hash_table* finish_create(open_hash_table* t, unsigned index, open_hash_hash_fn hash,
                               open_hash_eq_fn eq, open_hash_del_fn del) {
  t->size_prime_index = index;
  t->size = hash_table_primes[index].prime;
  t->hash_f = hash;
  t->eq_f = eq;
  t->del_f = del;
  return t;
}

// The first empty slot of hash's probe sequence in a freshly built array.
void** find_empty_slot_for_expand(open_hash_table* t, hashval_t hash) {
  // Needs no equality test, because the entries being moved are already distinct. The size and
  // prime index in t must describe the new array by now.
  hashval_t index = hash_table_mod1(hash, t->size_prime_index);
  void** slot = &t->entries[index];
  if (*slot == OPEN_HASH_EMPTY_ENTRY)
    return slot;
  // A new array holds no deleted markers, so meeting one means that the table is corrupt.
  if (*slot == OPEN_HASH_DELETED_ENTRY)
    std::abort();
  hashval_t step = hash_table_mod2(hash, t->size_prime_index);
  for (;;) {
    // Both index and step are below the size, so one subtraction brings the index back: with 13
    // slots, index 9 and step 7 give 16 - 13 = 3. The size is prime, so the sequence reaches every
    // slot before it repeats.
    index += step;
    if (index >= t->size)
      index -= static_cast<hashval_t>(t->size);
    slot = &t->entries[index];
    if (*slot == OPEN_HASH_EMPTY_ENTRY)
      return slot;
    if (*slot == OPEN_HASH_DELETED_ENTRY)
      std::abort();
  }
}

// Grows when more than half full of live elements, shrinks when sparse, otherwise only
// drops the deleted markers. Returns false, leaving the table as it was, when the new
// array cannot be had.
bool expand(open_hash_table* t) {
  // An insert into 13 slots gets here with 10 occupied. If all 10 are live, 20 > 13 and the new
  // size is 31; with 6 live, 12 is not above 13 and the array is rebuilt at 13.
  size_t live = t->n_elements - t->n_deleted;
  unsigned new_index = t->size_prime_index;
  if (2 * live > t->size || (8 * live < t->size && t->size > 32))
    new_index = hash_table_higher_prime_index(2 * live);
  size_t new_size = hash_table_primes[new_index].prime;

  // Nothing in t has changed up to this point, which is what lets a failed allocation leave the
  // table usable.
  void** new_entries = alloc_slots(t, new_size);
  if (!new_entries)
    return false;
  void** old_entries = t->entries;
  size_t old_size = t->size;
  // The new array, size and index go in before the loop because find_empty_slot_for_expand reads
  // them from t. Hashes are not stored, so hash_f must give each entry the same hash its caller
  // passed when inserting it.
  t->entries = new_entries;
  t->size = new_size;
  t->size_prime_index = new_index;
  for (size_t i = 0; i < old_size; ++i)
    if (is_live(old_entries[i]))
      *find_empty_slot_for_expand(t, t->hash_f(old_entries[i])) = old_entries[i];
  t->n_elements = live;
  t->n_deleted = 0;
  release(t, old_entries);
  return true;
}

// lookup2's mixing of three 32-bit values.
inline void mix(hashval_t& a, hashval_t& b, hashval_t& c) {
  // Each group of three lines changes one variable using the other two, so the whole mixing can be
  // undone and different inputs (a, b, c) give different outputs. Sums wrap modulo 2^32.
  a -= b;
  a -= c;
  a ^= (c >> 13);
  b -= c;
  b -= a;
  b ^= (a << 8);
  c -= a;
  c -= b;
  c ^= (b >> 13);
  a -= b;
  a -= c;
  a ^= (c >> 12);
  b -= c;
  b -= a;
  b ^= (a << 16);
  c -= a;
  c -= b;
  c ^= (b >> 5);
  a -= b;
  a -= c;
  a ^= (c >> 3);
  b -= c;
  b -= a;
  b ^= (a << 10);
  c -= a;
  c -= b;
  c ^= (b >> 15);
}

constexpr hashval_t golden_ratio = 0x9e3779b9;

// Builds the word byte by byte, so the result depends neither on the host's byte order nor on
// alignment: bytes 1, 2, 3, 4 give 0x04030201.
inline hashval_t word_at(const unsigned char* k) {
  return k[0] | (hashval_t{k[1]} << 8) | (hashval_t{k[2]} << 16) | (hashval_t{k[3]} << 24);
}

// Arithmetic wraps modulo 2^32: "" hashes to 0, and "a" to 97 - 113 = -16, which is 0xfffffff0.
hashval_t string_hash(const unsigned char* s, bool file_name) {
  hashval_t h = 0;
  for (; *s; ++s) {
    unsigned c = *s;
    if (file_name) {
      if (c == '\\')
        c = '/';
      else if (c >= 'A' && c <= 'Z')
        c = c - 'A' + 'a';
    }
    h = h * 67 + c - 113;
  }
  return h;
}

} // namespace

open_hash_table* open_hash_create(size_t size, open_hash_hash_fn hash, open_hash_eq_fn eq,
                                  open_hash_del_fn del) {
  return open_hash_create_typed(size, hash, eq, del, calloc_or_exit_fn, calloc_or_exit_fn,
                                std::free);
}

open_hash_table* open_hash_create_with_allocator(size_t size, open_hash_hash_fn hash,
                                                 open_hash_eq_fn eq, open_hash_del_fn del,
                                                 open_hash_alloc_fn alloc, open_hash_free_fn free) {
  return open_hash_create_typed(size, hash, eq, del, alloc, alloc, free);
}

// The record and the slot arrays may come from different allocators, but free must accept blocks
// of both. Only slot_alloc is kept in the table, since later allocations are for arrays alone.
open_hash_table* open_hash_create_typed(size_t size, open_hash_hash_fn hash, open_hash_eq_fn eq,
                                        open_hash_del_fn del, open_hash_alloc_fn record_alloc,
                                        open_hash_alloc_fn slot_alloc, open_hash_free_fn free) {
  unsigned index = prime_index_or_abort(size);
  auto* t = static_cast<open_hash_table*>(record_alloc(1, sizeof(open_hash_table)));
  if (!t)
    return nullptr;
  t->entries = static_cast<void**>(slot_alloc(hash_table_primes[index].prime, sizeof(void*)));
  if (!t->entries) {
    // The record is already allocated here and must be given back before reporting failure;
    // without a free function it stays allocated.
    if (free)
      free(t);
    return nullptr;
  }
  t->alloc_f = slot_alloc;
  t->free_f = free;
  return finish_create(t, index, hash, eq, del);
}

// Plain calloc can return null, so creation can return null too, and so can a later insert that
// needs to expand.
open_hash_table* open_hash_try_create(size_t size, open_hash_hash_fn hash, open_hash_eq_fn eq,
                                      open_hash_del_fn del) {
  return open_hash_create_typed(size, hash, eq, del, std::calloc, std::calloc, std::free);
}

open_hash_table* open_hash_create_ex(size_t size, open_hash_hash_fn hash, open_hash_eq_fn eq,
                                     open_hash_del_fn del, void* arg,
                                     open_hash_alloc_with_arg_fn alloc,
                                     open_hash_free_with_arg_fn free) {
  unsigned index = prime_index_or_abort(size);
  // The same allocator supplies the record and the slots, with arg passed to each call; it too
  // must return zeroed memory.
  auto* t = static_cast<open_hash_table*>(alloc(arg, 1, sizeof(open_hash_table)));
  if (!t)
    return nullptr;
  t->entries = static_cast<void**>(alloc(arg, hash_table_primes[index].prime, sizeof(void*)));
  if (!t->entries) {
    if (free)
      free(arg, t);
    return nullptr;
  }
  t->alloc_arg = arg;
  t->alloc_with_arg_f = alloc;
  t->free_with_arg_f = free;
  return finish_create(t, index, hash, eq, del);
}

void open_hash_set_functions(open_hash_table* t, open_hash_hash_fn hash, open_hash_eq_fn eq,
                             open_hash_del_fn del, void* arg, open_hash_alloc_with_arg_fn alloc,
                             open_hash_free_with_arg_fn free) {
  t->hash_f = hash;
  t->eq_f = eq;
  t->del_f = del;
  t->alloc_arg = arg;
  t->alloc_with_arg_f = alloc;
  t->free_with_arg_f = free;
}

// With INSERT, a slot that comes back empty has already been counted, so the caller must store its
// entry there before using the table again. Slot pointers go stale when the table expands.
void** open_hash_find_slot_with_hash(open_hash_table* t, const void* key, hashval_t hash,
                                     insert_option insert) {
  // Expansion comes before the search because it moves the slots. It can happen, or fail and
  // return null, even when the key is already present. The limit also guarantees the empty slot
  // that ends the loop: of 7 slots, a sixth may be filled (4 * 5 < 21), but the next insert
  // expands first.
  if (insert == INSERT && 4 * t->n_elements >= 3 * t->size && !expand(t))
    return nullptr;
  ++t->searches;
  hashval_t index = hash_table_mod1(hash, t->size_prime_index);
  hashval_t step = 0;
  void** first_deleted = nullptr;
  for (;;) {
    void** slot = &t->entries[index];
    if (*slot == OPEN_HASH_EMPTY_ENTRY) {
      if (insert == NO_INSERT)
        return nullptr;
      if (first_deleted) {
        // The slot was still counted in n_elements while deleted, so reusing it lowers n_deleted
        // alone.
        --t->n_deleted;
        *first_deleted = OPEN_HASH_EMPTY_ENTRY;
        return first_deleted;
      }
      ++t->n_elements;
      return slot;
    }
    if (*slot == OPEN_HASH_DELETED_ENTRY) {
      // Only remembered, not returned: an equal entry may lie further along the path, and stopping
      // here would insert a duplicate.
      if (!first_deleted)
        first_deleted = slot;
    } else if (t->eq_f(*slot, key)) {
      return slot;
    }
    // The step is worked out at the first collision. Zero can stand for "not yet computed" because
    // hash_table_mod2 returns at least 1.
    if (step == 0)
      step = hash_table_mod2(hash, t->size_prime_index);
    ++t->collisions;
    index += step;
    if (index >= t->size)
      index -= static_cast<hashval_t>(t->size);
  }
}

void** open_hash_find_slot(open_hash_table* t, const void* key, insert_option insert) {
  return open_hash_find_slot_with_hash(t, key, t->hash_f(key), insert);
}

void* open_hash_find_with_hash(open_hash_table* t, const void* key, hashval_t hash) {
  void** slot = open_hash_find_slot_with_hash(t, key, hash, NO_INSERT);
  return slot ? *slot : nullptr;
}

void* open_hash_find(open_hash_table* t, const void* key) {
  return open_hash_find_with_hash(t, key, t->hash_f(key));
}

void open_hash_remove_with_hash(open_hash_table* t, const void* key, hashval_t hash) {
  void** slot = open_hash_find_slot_with_hash(t, key, hash, NO_INSERT);
  if (!slot)
    return;
  // The delete callback runs while the slot still holds the entry. The slot then gets the deleted
  // marker, not the empty one, because an empty slot would cut off entries stored further along
  // the probe path.
  if (t->del_f)
    t->del_f(*slot);
  *slot = OPEN_HASH_DELETED_ENTRY;
  ++t->n_deleted;
}

void open_hash_remove(open_hash_table* t, const void* key) {
  open_hash_remove_with_hash(t, key, t->hash_f(key));
}

// Takes a slot from an earlier lookup and so avoids a second search. A slot outside the current
// array, or one that is empty or deleted, aborts.
void open_hash_clear_slot(open_hash_table* t, void** slot) {
  if (slot < t->entries || slot >= t->entries + t->size || !is_live(*slot))
    std::abort();
  if (t->del_f)
    t->del_f(*slot);
  *slot = OPEN_HASH_DELETED_ENTRY;
  ++t->n_deleted;
}

void open_hash_traverse(open_hash_table* t, open_hash_trav_fn callback, void* data) {
  size_t live = t->n_elements - t->n_deleted;
  // With 1021 slots and 10 live entries, 80 < 1021 and the table shrinks to 31 slots before the
  // walk. Slot pointers obtained earlier are then no longer valid.
  if (8 * live < t->size && t->size > 32)
    expand(t); // a failure only leaves the table larger than it needs to be
  open_hash_traverse_noresize(t, callback, data);
}

void open_hash_traverse_noresize(open_hash_table* t, open_hash_trav_fn callback, void* data) {
  // The callback may clear the slot it is given, since that moves nothing. Inserting could expand
  // the table and move entries in the middle of the walk.
  for (size_t i = 0; i < t->size; ++i)
    if (is_live(t->entries[i]) && !callback(&t->entries[i], data))
      return;
}

void open_hash_empty(open_hash_table* t) {
  if (t->del_f)
    for (size_t i = t->size; i-- > 0;)
      if (is_live(t->entries[i]))
        t->del_f(t->entries[i]);
  void** smaller = nullptr;
  unsigned index = 0;
  if (t->size > large_table_slots) {
    index = hash_table_higher_prime_index(128);
    // The smaller array is obtained before the old one is released, so a failure still leaves the
    // table with a usable array.
    smaller = alloc_slots(t, hash_table_primes[index].prime);
  }
  if (smaller) {
    release(t, t->entries);
    t->entries = smaller;
    t->size = hash_table_primes[index].prime;
    t->size_prime_index = index;
  } else {
    // Small tables, or a large one whose smaller array could not be had, keep theirs.
    std::memset(t->entries, 0, t->size * sizeof(void*));
  }
  t->n_elements = 0;
  t->n_deleted = 0;
}

void open_hash_delete(open_hash_table* t) {
  if (t->del_f)
    for (size_t i = t->size; i-- > 0;)
      if (is_live(t->entries[i]))
        t->del_f(t->entries[i]);
  // The array must go first, because its address and the free function are read from the record.
  release(t, t->entries);
  release(t, t);
}

size_t open_hash_size(const open_hash_table* t) {
  return t->size;
}

size_t open_hash_elements(const open_hash_table* t) {
  return t->n_elements - t->n_deleted;
}

double open_hash_collisions(const open_hash_table* t) {
  // Average number of extra probes per search: 4 searches with 6 collisions give 1.5. Probes made
  // while expanding are not counted.
  return t->searches ? static_cast<double>(t->collisions) / t->searches : 0.0;
}

hashval_t open_hash_hash_string(const void* string) {
  return string_hash(static_cast<const unsigned char*>(string), false);
}

int open_hash_eq_string(const void* a, const void* b) {
  return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b)) == 0;
}

// Folding case and backslashes does not break lookups that use file_name_eq: equal bytes still
// hash alike, while "A.h" and "a.h" share a hash but compare as different.
hashval_t file_name_hash(const void* file_name) {
  return string_hash(static_cast<const unsigned char*>(file_name), true);
}

// File names compare byte-wise on this host.
int file_name_eq(const void* a, const void* b) {
  return open_hash_eq_string(a, b);
}

hashval_t open_hash_hash_pointer(const void* pointer) {
  // Widened to 64 bits so that the shift by 32 is valid even where pointers have 32 bits.
  uint64_t bits = reinterpret_cast<uintptr_t>(pointer);
  hashval_t a = golden_ratio + static_cast<hashval_t>(bits >> 32);
  hashval_t b = golden_ratio + static_cast<hashval_t>(bits);
  hashval_t c = 0x42135234;
  mix(a, b, c);
  return c;
}

int open_hash_eq_pointer(const void* a, const void* b) {
  return a == b;
}

// To hash several pieces as one, pass the result of one call as the seed of the next, as
// mem_descriptor_traits::hash does.
hashval_t hash_bytes_iterative(const void* block, size_t length, hashval_t seed) {
  const auto* k = static_cast<const unsigned char*>(block);
  hashval_t a = golden_ratio, b = golden_ratio, c = seed;
  size_t left = length;
  while (left >= 12) {
    a += word_at(k);
    b += word_at(k + 4);
    c += word_at(k + 8);
    mix(a, b, c);
    k += 12;
    left -= 12;
  }
  c += static_cast<hashval_t>(length);
  // The low byte of c holds the length, so the last bytes go into c from bit 8 up.
  switch (left) {
  // Each case adds one byte and falls through to the lower ones. A block of 13 bytes mixes 12 in
  // the loop and enters at case 1; an 8-byte block skips the loop and enters at case 8, filling b
  // and then a.
  case 11:
    c += hashval_t{k[10]} << 24;
    [[fallthrough]];
  case 10:
    c += hashval_t{k[9]} << 16;
    [[fallthrough]];
  case 9:
    c += hashval_t{k[8]} << 8;
    [[fallthrough]];
  case 8:
    b += hashval_t{k[7]} << 24;
    [[fallthrough]];
  case 7:
    b += hashval_t{k[6]} << 16;
    [[fallthrough]];
  case 6:
    b += hashval_t{k[5]} << 8;
    [[fallthrough]];
  case 5:
    b += k[4];
    [[fallthrough]];
  case 4:
    a += hashval_t{k[3]} << 24;
    [[fallthrough]];
  case 3:
    a += hashval_t{k[2]} << 16;
    [[fallthrough]];
  case 2:
    a += hashval_t{k[1]} << 8;
    [[fallthrough]];
  case 1:
    a += k[0];
    break;
  default:
    break;
  }
  mix(a, b, c);
  return c;
}

hashval_t hash_mix_hashval(hashval_t val, hashval_t seed) {
  // The value and the seed enter in different positions, so a chain of calls must keep a fixed
  // order to give the same hash.
  hashval_t a = val, b = golden_ratio, c = seed;
  mix(a, b, c);
  return c;
}
