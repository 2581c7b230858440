// Built-in macros, pragmas and embedded resources: the identifiers whose expansion the
// library computes (__FILE__, __LINE__, __DATE__, __COUNTER__, __has_include and their kin),
// the standard predefined macros of each language, the pragma registry with #pragma and
// _Pragma, and #embed with __has_embed.
#pragma once

#include <cstdint>

#include "libpp/reader.h"

struct cpp_ident_node;
struct cpp_source_file;

// ---- Built-in macros ----

enum builtin_kind : uint32_t {
  BUILTIN_LINE = 0,
  BUILTIN_DATE = 1,
  BUILTIN_FILE = 2,
  BUILTIN_FILE_NAME = 3,
  BUILTIN_BASE_FILE = 4,
  BUILTIN_INCLUDE_LEVEL = 5,
  BUILTIN_TIME = 6,
  BUILTIN_STDC = 7,
  BUILTIN_PRAGMA = 8,
  BUILTIN_TIMESTAMP = 9,
  BUILTIN_COUNTER = 10,
  BUILTIN_HAS_ATTRIBUTE = 11,
  BUILTIN_HAS_STD_ATTRIBUTE = 12,
  BUILTIN_HAS_BUILTIN = 13,
  BUILTIN_HAS_INCLUDE = 14,
  BUILTIN_HAS_INCLUDE_NEXT = 15,
  BUILTIN_HAS_EMBED = 16,
  BUILTIN_HAS_FEATURE = 17,
  BUILTIN_HAS_EXTENSION = 18,
};

// Registers the built-in macros and defines the standard predefined ones.
void cpp_define_standard_macros(cpp_processor* reader, bool hosted);
void register_builtin_macros(cpp_processor* reader);
// Makes the name a built-in again (after #pragma pop_macro of a pushed built-in).
void restore_builtin_macro(cpp_processor* reader, const cpp_ident_node* name);
// Pushes the built-in's one token; 0 when it is not expanded (_Pragma inside a directive).
int expand_builtin(cpp_processor* reader, cpp_ident_node* node, location_t location,
                   location_t expansion_location);
// The text of the expansion, NUL-terminated, in the reader's pool or a cached string.
const uint8_t* _cpp_builtin_macro_text(cpp_processor* reader, cpp_ident_node* node,
                                       location_t location);
// -1: the time came from query_source_date; -2: from the system clock; -3 (errno set): the
// clock could not be read.
int read_clock(cpp_processor* reader, int64_t* time_out);
// The system clock behind read_clock: seconds since the epoch, or -1 with errno set. Tests
// replace it to see a failing clock.
extern int64_t (*pp_system_clock)();
// The operand of __has_include, __has_include_next and __has_embed: an allocated name or null.
char* read_header_operand(cpp_processor* reader, const char* operator_name, bool* paren,
                          bool* angle, location_t* location);

// ---- Pragmas ----

using pragma_handler = void (*)(cpp_processor*);
void cpp_register_pragma(cpp_processor* reader, const char* space, const char* name,
                         pragma_handler handler, bool allows_expansion);
void cpp_register_deferred_pragma(cpp_processor* reader, const char* space, const char* name,
                                  uint32_t identifier, bool allows_expansion,
                                  bool allows_name_expansion);
void handle_pragma(cpp_processor* reader);
// Runs the _Pragma operator whose name was expanded at the location; 1 when a pragma ran.
int cpp_do_pragma_operator(cpp_processor* reader, location_t expansion_location);
// The registry's names in a depth-first walk, for clients that save the identifier table;
// the array is the caller's (free each name, then the array).
char** cpp_save_pragma_names(cpp_processor* reader);
void cpp_restore_pragma_names(cpp_processor* reader, char** saved);

// ---- #embed and __has_embed ----

struct embed_token_list {
  cpp_lexeme* next_slot;
  cpp_token_run first_run;
  cpp_token_run* current_run;
  uint64_t count;
};

struct embed_params {
  location_t location;
  bool has_embed;
  uint64_t limit; // all ones when absent
  int64_t offset; // 0 when absent
  embed_token_list prefix, suffix, if_empty, base64;
};

void handle_embed(cpp_processor* reader);
bool read_embed_params(cpp_processor* reader, embed_params* params);
void embed_list_append(embed_token_list* list, const cpp_lexeme* token);
void embed_list_free(embed_token_list* list);
// Reads macro-expanded tokens up to the closer matching the one sought (")", "]" or "}"),
// keeping them in the list when one is given.
void collect_balanced_tokens(cpp_processor* reader, uint8_t closer, embed_token_list* list);
// 0 not available, 1 available and not empty, 2 available and empty; for #embed the tokens
// were delivered (the first in the directive token, the rest pushed as a context).
int stack_embed_resource(cpp_processor* reader, const char* name, bool angle, embed_params* params);
int make_embed_tokens(cpp_processor* reader, cpp_source_file* file, embed_params* params);
// The value of __has_embed (reads its operand and parameters).
unsigned has_embed(cpp_processor* reader);
