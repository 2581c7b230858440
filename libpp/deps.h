// What a translation unit depends on, for build tools: targets, every file read, the C++
// modules imported and provided; written as Makefile rules or as a P1689 module-dependency
// document, and saved into (and read back from) a precompiled header.
#pragma once

#include <cstdint>
#include <cstdio>

struct cpp_processor;

struct deps_string_list {
  char** data;
  uint32_t count;
  uint32_t capacity;
};

struct deps_vpath_entry {
  char* text;
  uint64_t length;
};

struct deps_collector {
  deps_string_list targets;
  deps_string_list dependencies;
  char* primary_output;
  deps_string_list outputs;
  deps_vpath_entry* vpath;
  uint32_t vpath_count;
  uint32_t vpath_capacity;
  deps_string_list module_imports;
  char* module_name;
  char* cmi_name;
  uint8_t is_header_unit;
  uint8_t is_exported;
  uint16_t quoted_targets; // targets from this index on are quoted when written
  uint32_t first_phony;    // first dependency that gets a phony rule
};

deps_collector* deps_new();
void deps_delete(deps_collector* deps);
// `quote` false: the name is already quoted for make and goes before the quoted targets.
void deps_push_target(deps_collector* deps, const char* name, bool quote);
void deps_set_default_target(deps_collector* deps, const char* source);
void deps_push_dependency(deps_collector* deps, const char* name);
void deps_add_vpath(deps_collector* deps, const char* path_list);
// The name without a leading vpath directory and without leading "./".
const char* deps_strip_vpath(const deps_collector* deps, const char* name);
void deps_add_module_target(deps_collector* deps, const char* module, const char* cmi,
                            bool is_header_unit, bool is_exported);
void deps_push_module_import(deps_collector* deps, const char* module);
void deps_push_output(deps_collector* deps, const char* name, bool is_primary);

// Makefile rules; a maximum column of 0 wraps nothing, 1 to 33 count as 34.
void make_write(cpp_processor* reader, FILE* stream, unsigned max_column);
void write_p1689(const deps_collector* deps, FILE* stream);
// The dependency list in binary form: 0 on success, -1 on failure (a write error; a short
// or impossible count, length or name on reading).
int deps_write_to_pch(const deps_collector* deps, FILE* stream);
int deps_read_from_pch(deps_collector* deps, FILE* stream, const char* own_name);
