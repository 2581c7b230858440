// The reader's file layer: source-file records, the include search over the quote,
// bracket and embed chains, stacking files as input (once-only files, include guards,
// precompiled headers), the precompiled-header file table, and the main file.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>

#include "libpp/line-map/line_map.h"

struct cpp_processor;
struct cpp_search_dir;
struct cpp_ident_node;

struct cpp_source_file {
  char* name;     // as written in the directive or given by the client
  char* path;     // the path tried or found
  char* pch_name; // the valid precompiled header found for this file
  char* dir_name; // directory part of path, computed once
  cpp_source_file* next_file;
  const uint8_t* buffer;
  uint8_t* buffer_start;
  const cpp_ident_node* guard_macro;
  cpp_search_dir* dir;
  struct stat status;
  uint64_t embed_length;
  uint64_t embed_offset;
  int fd;
  int error_number;
  uint16_t stack_count;
  bool once_only;
  bool dont_read;
  bool buffer_valid;
  bool implicit_preinclude;
  bool deferred_error;
  bool is_embed;
  bool main_file;     // the record is the reader's main file
  int8_t header_unit; // 0 not yet known, +1 a header unit, -1 not one
  // The MD5 digest of the converted contents as last read, kept so that comparing
  // contents never reads a file twice.
  bool digest_valid;
  uint8_t digest[16];
};

enum find_kind : uint8_t {
  find_normal,
  find_fake,
  find_preinclude,
  find_has_include,
  find_embed,
  find_has_embed,
};

enum include_kind : uint8_t {
  include_directive,
  include_next_directive,
  include_import,
  include_embed,
  include_command_line,
  include_default,
  include_main,
  include_pre_main,
};

void cpp_set_search_chains(cpp_processor* reader, cpp_search_dir* quote, cpp_search_dir* bracket,
                           cpp_search_dir* embed, bool quote_ignores_source_dir);
cpp_source_file* find_file(cpp_processor* reader, const char* name, cpp_search_dir* start,
                           bool angle, find_kind kind, location_t location);
bool open_source_file(cpp_source_file* file);
bool read_source_file(cpp_processor* reader, cpp_source_file* file, location_t location,
                      const char* input_charset);
void report_open_failure(cpp_processor* reader, cpp_source_file* file, bool angle,
                         location_t location);
cpp_search_dir* choose_start_dir(cpp_processor* reader, const char* name, bool angle,
                                 include_kind kind, bool quiet);
cpp_search_dir* lookup_search_dir(cpp_processor* reader, const char* name, uint8_t system_kind);
// __has_include: true when the header can be found (a failure is remembered, not reported).
bool has_header(cpp_processor* reader, const char* name, bool angle, include_kind kind);
// -1 when the header is not found as #include would find it; else 1 when it is newer than
// the current file, 0 when not.
int compare_file_dates(cpp_processor* reader, const char* name, bool angle);
bool cpp_file_seen(cpp_processor* reader, const char* name);
// Only lookups made at or before the location count.
bool cpp_file_seen_before(cpp_processor* reader, const char* name, location_t location);
void fake_include(cpp_processor* reader, const char* name);
// Header units: found as #include finds them; the probe only answers the path (or null).
cpp_source_file* find_header_unit(cpp_processor* reader, const char* name, bool angle,
                                  location_t location);
const char* cpp_probe_header_unit(cpp_processor* reader, const char* name, bool angle,
                                  location_t location);
// Frees every record and cached lookup and starts again empty.
void cpp_forget_files(cpp_processor* reader);
const char* file_dir_name(cpp_source_file* file);
// Adds the file's path to the dependency list unless the same file (device and inode) is
// already there under any name: the first name and position stay.
void list_file_dependency(cpp_processor* reader, const cpp_source_file* file);
// A copy of the name that lives as long as the reader (the line table keeps only pointers).
const char* intern_file_name(cpp_processor* reader, const char* name);
// The line of the highest line in the newest ordinary map.
uint32_t current_line(line_table_record* set);
// How often the file layer opened a path: each open goes through one function.
uint64_t file_layer_open_count();
// That function opens a path with open(2)'s arguments and answers a descriptor, or -1 with
// errno set. It is the process's open(2) unless replaced (fuzzing serves a tree from memory);
// null puts open(2) back.
using file_open_function = int (*)(const char* path, int flags, mode_t mode);
void set_file_open_function(file_open_function open);

bool stack_include_file(cpp_processor* reader, const char* name, bool angle, include_kind kind,
                        location_t location);
bool stack_source_file(cpp_processor* reader, cpp_source_file* file, include_kind kind,
                       location_t location);
bool cpp_push_command_line_include(cpp_processor* reader, const char* name);
bool cpp_push_implicit_include(cpp_processor* reader, const char* name);
void cpp_announce_file_change(cpp_processor* reader, lc_reason reason, const char* name);
void cpp_set_system_header(cpp_processor* reader, bool system, bool c_contents);
// Treats the main file as if it had been included (for C++ header units).
void cpp_retrofit_as_include(cpp_processor* reader);
void mark_once_only(cpp_processor* reader, cpp_source_file* file);
void finish_file_buffer(cpp_processor* reader, cpp_source_file* file, const uint8_t* block);
void report_missing_guards(cpp_processor* reader);
bool save_file_table(cpp_processor* reader, FILE* stream);
bool load_file_table(cpp_processor* reader, FILE* stream);

// The main file: the name recorded for its line-table entry, or null when it cannot be
// found or read (nothing is stacked then).
const char* cpp_open_main_file(cpp_processor* reader, const char* name, bool pre_main);
void cpp_finish_processing(cpp_processor* reader, FILE* make_stream, FILE* p1689_stream);
