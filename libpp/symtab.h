// The identifier table: an open-addressing hash table of interned byte strings with its own
// string pool, so that comparing two identifiers is comparing two pointers. The table knows
// nothing of macros; its entries are whatever `make_entry` allocates, as long as they begin
// with the three common fields of `ident_entry`. The reader keeps two: `ident_table`, whose
// entries are `cpp_ident_node`s, and `poison_table`, whose entries are `poison_record`s.
#pragma once

#include <cstddef>
#include <cstdint>

#include "libpp/line-map/line_map.h"
#include "libutil/obstack.h"

struct cpp_processor;

// The fields every entry begins with.
struct ident_entry {
  const uint8_t* spelling; // NUL-terminated
  uint32_t length;         // bytes, NUL not counted
  uint32_t hash;           // ident_hash of the spelling
};

struct ident_hash_table {
  obstack string_pool;
  ident_entry** slots; // null: empty; all ones: deleted
  ident_entry* (*make_entry)(ident_hash_table* table);
  void* (*alloc_table_object)(size_t size); // optional: memory that lives as the table
  uint32_t slot_count;                      // a power of two
  uint32_t entry_count;                     // purging does not lower it
  cpp_processor* owner;
  uint32_t search_count;
  uint32_t collision_count;
  bool owns_slots;
};

// Node types and flags of the reader's identifiers.
enum ident_type_value : uint32_t {
  IDT_VOID = 0,
  IDT_MACRO_PARAM = 1,
  IDT_USER_MACRO = 2,
  IDT_BUILTIN_MACRO = 3,
};
inline constexpr uint32_t IDF_NAMED_OPERATOR = 0x001;
inline constexpr uint32_t IDF_POISONED = 0x002;
inline constexpr uint32_t IDF_CHECK_USE = 0x004;
inline constexpr uint32_t IDF_PROTECTED = 0x008;
inline constexpr uint32_t IDF_EXPANDING = 0x010;
inline constexpr uint32_t IDF_USED = 0x020;
inline constexpr uint32_t IDF_CONDITIONAL = 0x040;
inline constexpr uint32_t IDF_OPERATOR_WARNING = 0x080;
inline constexpr uint32_t IDF_MODULE_KEYWORD = 0x100;

// An entry of ident_table. It begins with its spelling, so its address also serves as the
// line table's macro_identifier_node.
struct cpp_ident_node {
  ident_entry entry;
  uint32_t is_directive : 1;
  uint32_t directive_index : 7; // directive row, or a named operator's token kind
  uint32_t keyword_code : 8;    // the client's; never read by the library
  uint32_t ident_flags : 9;
  uint32_t ident_type : 2;
  uint32_t client_word;
  union {
    void* macro;           // IDT_USER_MACRO: the definition (null while deferred)
    uint32_t builtin_kind; // IDT_BUILTIN_MACRO
    uint16_t param_number; // IDT_MACRO_PARAM, from 1
    void* answers;         // assertion answers
    uint64_t bits;
  } ident_value;
};

// An entry of poison_table.
struct poison_record {
  ident_entry entry;
  location_t location; // where #pragma poison poisoned the name
};

uint32_t ident_hash(const uint8_t* bytes, size_t length);

ident_hash_table* identifier_table_create(unsigned order);
void identifier_table_destroy(ident_hash_table* table);
ident_entry* identifier_table_lookup(ident_hash_table* table, const uint8_t* bytes, size_t length,
                                     bool insert);
ident_entry* identifier_table_lookup_with_hash(ident_hash_table* table, const uint8_t* bytes,
                                               size_t length, uint32_t hash, bool insert);
using ident_callback = int (*)(cpp_processor* owner, ident_entry* entry, void* data);
// Visits every live slot in slot order; stops at the first callback that answers 0.
void identifier_table_for_each(ident_hash_table* table, ident_callback callback, void* data);
// Marks deleted each slot whose callback answers non-zero.
void identifier_table_purge(ident_hash_table* table, ident_callback callback, void* data);
void identifier_table_load(ident_hash_table* table, ident_entry** slots, uint32_t slot_count,
                           uint32_t entry_count, bool owns);
// The statistics block, on standard error.
void identifier_table_dump_statistics(ident_hash_table* table);
double approx_sqrt(double x);

// Whether the node's spelling begins with, or is, the given text.
inline bool node_has_prefix(const cpp_ident_node* node, const char* prefix) {
  size_t n = __builtin_strlen(prefix);
  return node->entry.length >= n && __builtin_memcmp(node->entry.spelling, prefix, n) == 0;
}
inline bool node_is_name(const cpp_ident_node* node, const char* name) {
  size_t n = __builtin_strlen(name);
  return node->entry.length == n && __builtin_memcmp(node->entry.spelling, name, n) == 0;
}

// The reader's operations on ident_table.
cpp_ident_node* cpp_lookup_identifier(cpp_processor* reader, const uint8_t* bytes, size_t length);
inline cpp_ident_node* cpp_lookup_identifier(cpp_processor* reader, const char* text) {
  return cpp_lookup_identifier(reader, reinterpret_cast<const uint8_t*>(text),
                               __builtin_strlen(text));
}
bool cpp_is_macro_name(cpp_processor* reader, const uint8_t* bytes, size_t length);
using cpp_ident_callback = int (*)(cpp_processor* reader, cpp_ident_node* node, void* data);
void cpp_for_each_identifier(cpp_processor* reader, cpp_ident_callback callback, void* data);
