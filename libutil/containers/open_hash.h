// The open-addressing hash table with a callback interface: the user supplies the hash,
// equality and delete functions and, optionally, the memory functions; the table stores
// opaque element pointers in a flat slot array sized by the primes of hash_table.h and
// probed with the same double-hashing rule. The line table and the preprocessor keep their
// tables here. Also: the standard hash and equality functions for strings, file names and
// pointers, and the lookup2 byte hash.
#pragma once

#include "libutil/containers/hash_table.h"

#include <cstddef>
#include <cstdint>

using open_hash_hash_fn = hashval_t (*)(const void* element);
// Called with the stored element first and the sought key second.
using open_hash_eq_fn = int (*)(const void* stored, const void* key);
using open_hash_del_fn = void (*)(void* element);
using open_hash_alloc_fn = void* (*)(size_t count, size_t size); // zeroed
using open_hash_free_fn = void (*)(void* block);
using open_hash_alloc_with_arg_fn = void* (*)(void* arg, size_t count, size_t size);
using open_hash_free_with_arg_fn = void (*)(void* arg, void* block);
// Traversal callback: return 0 to stop.
using open_hash_trav_fn = int (*)(void** slot, void* data);

// A slot holds null (empty), the deleted marker or an element pointer.
#define OPEN_HASH_EMPTY_ENTRY (static_cast<void*>(nullptr))
#define OPEN_HASH_DELETED_ENTRY (reinterpret_cast<void*>(uintptr_t{1}))

struct open_hash_table {
  open_hash_hash_fn hash_f;
  open_hash_eq_fn eq_f;
  open_hash_del_fn del_f;
  void** entries;
  size_t size;
  size_t n_elements; // deleted ones included
  size_t n_deleted;
  uint32_t searches;
  uint32_t collisions;
  open_hash_alloc_fn alloc_f;
  open_hash_free_fn free_f;
  void* alloc_arg;
  open_hash_alloc_with_arg_fn alloc_with_arg_f;
  open_hash_free_with_arg_fn free_with_arg_f;
  uint32_t size_prime_index;
};

// Creation rounds size up to the smallest table prime; a size above 4294967291 prints
// "Cannot find prime bigger than N" and aborts.
open_hash_table* open_hash_create(size_t size, open_hash_hash_fn hash, open_hash_eq_fn eq,
                                  open_hash_del_fn del);
open_hash_table* open_hash_create_with_allocator(size_t size, open_hash_hash_fn hash,
                                                 open_hash_eq_fn eq, open_hash_del_fn del,
                                                 open_hash_alloc_fn alloc, open_hash_free_fn free);
// Record from record_alloc, slots from slot_alloc; null (record released) when the slots
// cannot be had.
open_hash_table* open_hash_create_typed(size_t size, open_hash_hash_fn hash, open_hash_eq_fn eq,
                                        open_hash_del_fn del, open_hash_alloc_fn record_alloc,
                                        open_hash_alloc_fn slot_alloc, open_hash_free_fn free);
// With the C library's calloc and free: null instead of exiting when memory runs out.
open_hash_table* open_hash_try_create(size_t size, open_hash_hash_fn hash, open_hash_eq_fn eq,
                                      open_hash_del_fn del);
open_hash_table* open_hash_create_ex(size_t size, open_hash_hash_fn hash, open_hash_eq_fn eq,
                                     open_hash_del_fn del, void* arg,
                                     open_hash_alloc_with_arg_fn alloc,
                                     open_hash_free_with_arg_fn free);
void open_hash_set_functions(open_hash_table* table, open_hash_hash_fn hash, open_hash_eq_fn eq,
                             open_hash_del_fn del, void* arg, open_hash_alloc_with_arg_fn alloc,
                             open_hash_free_with_arg_fn free);

// The slot for key: null with NO_INSERT when absent, or with INSERT when growing failed.
// With INSERT the caller stores the element into the returned slot.
void** open_hash_find_slot_with_hash(open_hash_table* table, const void* key, hashval_t hash,
                                     insert_option insert);
void** open_hash_find_slot(open_hash_table* table, const void* key, insert_option insert);
void* open_hash_find_with_hash(open_hash_table* table, const void* key, hashval_t hash);
void* open_hash_find(open_hash_table* table, const void* key);
void open_hash_remove_with_hash(open_hash_table* table, const void* key, hashval_t hash);
void open_hash_remove(open_hash_table* table, const void* key);
// The slot must lie in the table and hold an element, else the process aborts.
void open_hash_clear_slot(open_hash_table* table, void** slot);
// Visits live slots in array order until the callback returns 0; the first form shrinks a
// sparse table first.
void open_hash_traverse(open_hash_table* table, open_hash_trav_fn callback, void* data);
void open_hash_traverse_noresize(open_hash_table* table, open_hash_trav_fn callback, void* data);
// Deletes every element; a table above 131072 slots goes back to 251.
void open_hash_empty(open_hash_table* table);
void open_hash_delete(open_hash_table* table);
size_t open_hash_size(const open_hash_table* table);
size_t open_hash_elements(const open_hash_table* table); // live elements
double open_hash_collisions(const open_hash_table* table);

// Standard callbacks.
hashval_t open_hash_hash_string(const void* string);
int open_hash_eq_string(const void* a, const void* b);
// Hashes '\\' as '/' and letters in lower case.
hashval_t file_name_hash(const void* file_name);
int file_name_eq(const void* a, const void* b);
hashval_t open_hash_hash_pointer(const void* pointer);
int open_hash_eq_pointer(const void* a, const void* b);

// Bob Jenkins's lookup2 hash of length bytes at block (any alignment), seeded.
hashval_t hash_bytes_iterative(const void* block, size_t length, hashval_t seed);
// One lookup2 mixing round of val into seed.
hashval_t hash_mix_hashval(hashval_t val, hashval_t seed);
