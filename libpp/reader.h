// The preprocessor reader: one `cpp_processor` holds all state of one preprocessing run (the
// input buffer stack, the option record, the client's hooks, the identifier tables, the
// lexer's and the directive handler's state, the macro contexts and the file layer). Every
// unit of the library reads and writes its own group of fields; they are declared here in
// one place, grouped by the unit that owns them.
//
// A client runs: cpp_create_processor, set options (cpp_get_options) and hooks
// (cpp_get_client_hooks), cpp_apply_options, define macros, open the main file, read tokens,
// finish, cpp_destroy_processor.
//
// The record, the report entries (errors.h) and the identifier table (symtab.h) sit in the
// base library so that the character-set code can reach them; the life cycle lives in the
// preprocessor library proper.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "libpp/charset.h"
#include "libpp/errors.h"
#include "libpp/line-map/line_map.h"
#include "libutil/obstack.h"

struct ranged_location;
struct ident_hash_table;
struct cpp_ident_node;
struct cpp_processor;
struct macro_argument;

// The languages and standards, ordered so that "C++20 or later" is a comparison.
enum c_lang : int32_t {
  CLK_GNUC89 = 0,
  CLK_GNUC99,
  CLK_GNUC11,
  CLK_GNUC17,
  CLK_GNUC23,
  CLK_GNUC2Y,
  CLK_STDC89,
  CLK_STDC94,
  CLK_STDC99,
  CLK_STDC11,
  CLK_STDC17,
  CLK_STDC23,
  CLK_STDC2Y,
  CLK_GNUCXX,
  CLK_CXX98,
  CLK_GNUCXX11,
  CLK_CXX11,
  CLK_GNUCXX14,
  CLK_CXX14,
  CLK_GNUCXX17,
  CLK_CXX17,
  CLK_GNUCXX20,
  CLK_CXX20,
  CLK_GNUCXX23,
  CLK_CXX23,
  CLK_GNUCXX26,
  CLK_CXX26,
  CLK_ASM,
};
inline constexpr int language_count = 28;

// The options of a run. The client changes them through cpp_get_options between creation
// and cpp_apply_options (warning switches also later). "language" fields come from the
// language table (cpp_select_language).
struct cpp_option_set {
  c_lang language;
  uint8_t is_cxx;                  // language
  uint8_t objc_mode;               // Objective-C
  uint8_t drop_comments;           // comments are not returned as tokens
  uint8_t drop_comments_in_macros; // comments in macro definitions are not kept
  uint8_t replace_trigraphs;       // language
  uint8_t accept_digraphs;         // language
  uint8_t p_exponents;             // language: hexadecimal floats, signs after p/P
  uint8_t unicode_literals;        // language: u, U, u8 string prefixes
  uint8_t u8_char_literals;        // language
  uint8_t raw_strings;             // language
  uint8_t print_include_names;     // headers opened go to the error stream
  uint8_t warn_deprecated_features;
  uint8_t warn_nested_comment;
  uint8_t warn_reproducibility; // __DATE__, __TIME__, __TIMESTAMP__
  uint8_t warn_trigraph_use;    // 2 is settled by cpp_apply_options
  uint8_t warn_multichar;
  uint8_t warn_traditional;
  uint8_t warn_long_long_use;
  uint8_t warn_endif_labels;
  uint8_t warn_sign_change;
  uint8_t warn_variadic_features;
  uint8_t defining_from_api; // set while an API call runs a #define or #undef
  uint8_t warn_builtin_redefined;
  uint8_t fallthrough_comment_level; // 0 to 4
  uint8_t warn_header_guard;
  uint8_t remap_header_names; // "header.kob" maps
  uint8_t dollar_identifiers; // "$" in identifiers and numbers
  uint8_t extended_chars_ok;  // language: UCNs and UTF-8 in identifiers
  uint8_t warn_dollar_once;   // cleared after the first "$" warning
  uint8_t warn_undefined_identifiers;
  uint8_t warn_defined_in_macros;
  uint8_t warn_unused_macros;
  uint8_t c99;             // language
  uint8_t strict_standard; // language: no extensions
  uint8_t pedantic_mode;
  uint8_t already_preprocessed;
  uint8_t expansion_tracking; // 0, 1 or 2
  uint8_t named_operators;    // C++ operator words are operators
  uint8_t warn_cxx_operator_names;
  uint8_t traditional_mode;
  uint8_t literal_suffixes;            // language: C++11 user-defined literal suffixes
  uint8_t warn_suffix_underscore;      // C++11 space rule
  uint8_t extra_number_suffixes;       // fixed-point, imaginary, machine-width suffixes
  uint8_t c11_identifier_chars;        // language
  uint8_t xid_rules;                   // language: XID_Start/XID_Continue
  uint8_t binary_literals;             // language
  uint8_t imaginary_literals;          // language
  uint8_t quote_digit_separators;      // language
  uint8_t decimal_float_literals;      // language
  uint8_t va_opt_supported;            // language
  uint8_t scope_token;                 // language: "::" is a token
  uint8_t elifdef_supported;           // language
  uint8_t warning_directive_supported; // language
  uint8_t module_lines;                // C++ module control lines
  uint8_t size_t_suffixes;             // language
  uint8_t delimited_escapes;           // language
  uint8_t named_escapes;               // language
  uint8_t c23_basic_ucns;              // language: C23 rules for "$", "@", "`"
  uint8_t octal_o_prefix;              // language
  uint8_t true_false_keywords;         // language
  uint8_t embed_supported;             // language
  const char* narrow_charset;          // execution character set of narrow strings
  const char* wide_charset;            // null: the converter's default
  const char* input_charset;           // character set of source files
  int32_t normalization_level;         // warn when a text is worse than this
  uint8_t warn_invalid_pch;
  int8_t c90_compat_warning; // negative: not set; 0 off; positive on
  int8_t c11_c23_compat_warning;
  int8_t c23_c2y_compat_warning;
  uint8_t cxx11_compat_warning;
  uint8_t bidi_warning;         // bits 1, 2, 4
  uint8_t invalid_utf8_warning; // 0 off, 1 warning, 2 pedantic warning
  uint8_t warn_keyword_macro;
  uint8_t leading_whitespace_style;  // 0 off, 1 spaces, 2 tabs, 3 tabs then spaces
  uint8_t trailing_whitespace_style; // 0 off, 1 blanks, 2 any horizontal whitespace
  uint32_t tab_stop;
  uint32_t deps_style;  // 0 none, 1 user headers, 2 all headers
  uint32_t deps_format; // 0 make rules, 1 also P1689
  uint8_t deps_missing_files;
  uint8_t deps_phony_targets;
  uint8_t deps_module_rules;
  uint8_t deps_ignore_main_file;
  uint8_t deps_need_preprocessor_output;
  int64_t int_precision; // bits of #if arithmetic
  int64_t char_precision;
  int64_t int_type_precision; // bits of int
  int64_t wchar_precision;
  uint8_t unsigned_char;
  uint8_t unsigned_wchar;
  uint8_t unsigned_utf8char;
  uint8_t bytes_big_endian; // code units most significant byte first
  uint8_t stdc_zero_in_system_headers;
  uint8_t directives_only;
  uint8_t canonical_system_paths;
  uint32_t max_include_depth;
  uint8_t main_file_searched; // 0/1 as given, 2 quote chain, 3 bracket chain
  // The client's own switches: the library never reads them; they are here so that the
  // option copies have one field per preprocessor warning option.
  uint8_t warn_cxx_compat;
  uint8_t warn_cxx20_compat;
  uint8_t warn_missing_include_dirs;
  uint8_t warn_unicode;
};

// The token record (the lexer's); tokens live in runs of slots.
struct cpp_lexeme {
  location_t location;
  uint8_t kind;
  uint16_t flags;
  union {
    struct {
      cpp_ident_node* node;
      cpp_ident_node* spelling; // as written (differs when UCNs were written)
    } identifier;
    struct {
      uint32_t length;
      const uint8_t* text; // followed by a NUL
    } text;
    struct {
      uint32_t index;
      cpp_ident_node* spelling;
    } argument;
    uint32_t paste_index;
    uint32_t pragma_id;
    const cpp_lexeme* source; // PADDING
  } value;
};
// Kinds the reader itself makes.
inline constexpr uint8_t token_kind_eof = 22;
inline constexpr uint8_t token_kind_padding = 89;

struct cpp_token_run {
  cpp_token_run* next;
  cpp_token_run* prev;
  cpp_lexeme* base;
  cpp_lexeme* limit; // after the last slot
};

struct pool_buffer;

// One macro context of the expansion stack; base_context is the outermost (its `outer` is
// null). Popped contexts stay linked through `next` for reuse.
// The origin of a CTX_TRACKED context; each context keeps one for itself.
struct expansion_locations {
  cpp_ident_node* macro;
  location_t* locations; // one per token pointer
  location_t* cursor;
};

struct cpp_macro_context {
  cpp_macro_context* next;
  cpp_macro_context* outer;
  const void* first; // next token, or next token pointer
  const void* last;
  pool_buffer* owned_buffer; // dies with the context, and with it any locations of it
  const void* origin;        // the macro's node, or for CTX_TRACKED its expansion_locations
  uint32_t context_kind;
  expansion_locations tracked; // the origin when the context is CTX_TRACKED
};
inline constexpr uint32_t CTX_POINTERS = 0;
inline constexpr uint32_t CTX_TOKENS = 1;
inline constexpr uint32_t CTX_TRACKED = 2;

// A block of the reader's pooled memory: the record sits right after its data area, so
// `limit` is the record's own address and freeing `base` frees both.
struct pool_buffer {
  pool_buffer* next;
  uint8_t* base;
  uint8_t* front; // first free byte
  uint8_t* limit; // end of the data area
  // Slots of it lent to macro arguments (macro_argument::lent_slot): a block is given back
  // only when none is, or giving the slot back would write into a block reused elsewhere.
  uint32_t lent_slots;
};

// An include-search directory (the file layer's record; only what the reader itself needs).
struct cpp_search_dir {
  cpp_search_dir* next;
  const char* name;
  uint32_t name_length;
  uint8_t system_kind; // 0 user, 1 system header, 2 system header with C contents
  char** name_map;     // header name, replacement path, ..., null; read when first needed
  // Gives a newly allocated path for the header in this directory, or null.
  char* (*construct)(const char* header, cpp_search_dir* dir);
};

struct cpp_source_file;
struct cond_record;
struct deps_collector;
struct directive_row;
struct pragma_entry;
struct expr_stack_entry;
struct open_hash_table;
struct lookup_entry_block;
struct file_layer_extra;

// One entry of the input buffer stack, taken zeroed from the buffer arena.
struct cpp_input_buffer {
  const uint8_t* position;
  const uint8_t* line_base;
  const uint8_t* next_line;
  const uint8_t* text_start;
  const uint8_t* text_end;
  const uint8_t* block_to_free;
  struct line_note {
    const uint8_t* position;
    uint32_t kind;
  } * notes;
  uint32_t next_note;
  uint32_t notes_used;
  uint32_t notes_capacity;
  cpp_input_buffer* previous;
  cpp_source_file* file;
  const uint8_t* timestamp_text;
  cond_record* innermost_conditional;
  uint8_t flags;        // buffer_* bits below
  uint8_t system_level; // 0 user, 1 system header, 2 system header with C contents
};
inline constexpr uint8_t buffer_needs_line = 1;
inline constexpr uint8_t buffer_warned_cplusplus_comments = 2;
inline constexpr uint8_t buffer_clean_text = 4;
inline constexpr uint8_t buffer_stay_at_end = 8;

// The client's hooks, all null at creation. A caller tests a hook before calling it unless
// its unit says otherwise.
struct cpp_client_hooks {
  void (*on_line_change)(cpp_processor*, const cpp_lexeme*, int collecting_args);
  void (*on_file_change)(cpp_processor*, const ordinary_map*);
  void (*on_working_directory)(cpp_processor*, const char*);
  void (*on_include)(cpp_processor*, location_t, const unsigned char* directive, const char* file,
                     int angle, const cpp_lexeme** comments);
  void (*on_define)(cpp_processor*, location_t, cpp_ident_node*);
  void (*on_undef)(cpp_processor*, location_t, cpp_ident_node*);
  void (*on_ident)(cpp_processor*, location_t, const cpp_string*);
  void (*on_unknown_pragma)(cpp_processor*, location_t);
  int (*check_pch_file)(cpp_processor*, const char* path, int fd);
  void (*load_pch_file)(cpp_processor*, const char* name, int fd, const char* original);
  const char* (*find_missing_header)(cpp_processor*, const char* header, cpp_search_dir**);
  cpp_ident_node* (*should_expand_macro)(cpp_processor*, const cpp_lexeme*);
  // Receives every diagnostic; answers whether it was reported.
  bool (*on_diagnostic)(cpp_processor*, int32_t level, int32_t reason, ranged_location*,
                        const char* translated_format, va_list*);
  void (*on_defined_macro_used)(cpp_processor*, location_t, cpp_ident_node*);
  void (*on_undefined_name_used)(cpp_processor*, location_t, cpp_ident_node*);
  void (*before_definition_change)(cpp_processor*);
  void (*on_macro_used)(cpp_processor*, location_t, cpp_ident_node*);
  int (*query_attribute)(cpp_processor*, bool standard_syntax);
  int (*query_builtin)(cpp_processor*);
  int (*query_feature)(cpp_processor*, bool feature);
  void (*complete_lazy_macro)(cpp_processor*, void* macro, unsigned number);
  void* (*fetch_deferred_macro)(cpp_processor*, location_t, cpp_ident_node*);
  long long (*query_source_date)(cpp_processor*);
  const char* (*suggest_spelling)(cpp_processor*, const char* spelling,
                                  const char* const* candidates);
  void (*on_comment)(cpp_processor*, location_t, const unsigned char* text, size_t length);
  const char* (*remap_file_name)(const char* name);
  char* (*translate_include_request)(cpp_processor*, line_table_record*, location_t,
                                     cpp_source_file*, bool angle, const char** alternative);
};
using cpp_diagnostic_hook = decltype(cpp_client_hooks::on_diagnostic);

// A comment kept for the client (#pragma push_macro and saved comments are freed with the
// reader).
struct saved_comment {
  uint8_t* text;
  location_t location;
};
struct pushed_macro {
  pushed_macro* next;
  char* name;
  uint8_t* saved_text; // "NAME(PARAMS) BODY" and a newline; null when undefined or built in
  location_t line;     // of the definition
  uint8_t bits;        // 1 system header, 2 used, 4 not a macro, 8 built in
};

// The traditional-mode output buffer: the logical line being scanned, valid from the end of
// one scan to the start of the next.
struct trad_buffer {
  uint8_t* base;
  uint8_t* limit;
  uint8_t* cur;          // next byte to write
  location_t first_line; // the line table's highest line when the logical line began
};

inline constexpr int first_run_size = 250;

struct cpp_processor {
  // Buffer stack.
  cpp_input_buffer* current_buffer;
  cpp_input_buffer* overlay_buffer;

  // Lexer and directive state.
  uint8_t directive_kind;
  uint8_t wants_padding;
  uint8_t skipping_group;
  uint8_t header_name_ok;
  uint8_t in_expression;
  uint8_t keep_comments;
  uint8_t va_args_ok;
  uint8_t poisoned_ok;
  uint8_t expansion_blocked;
  uint8_t collecting_args;
  uint8_t discarding_output;
  uint32_t skip_evaluation;
  uint32_t comma_depth;
  uint8_t in_pragma_tokens;
  uint8_t pragma_expands;

  line_table_record* line_table;
  location_t directive_line;

  // Pool buffers.
  pool_buffer* aligned_buffer;
  pool_buffer* unaligned_buffer;
  pool_buffer* free_buffers;

  cpp_macro_context base_context;
  cpp_macro_context* current_context;

  // Macro expansion.
  location_t invocation_location; // of the outermost macro name being expanded
  cpp_ident_node* outermost_macro;
  uint8_t about_to_expand;         // a macro is being entered
  uint8_t module_name_macro;       // a macro named right after a module name was expanded
  uint8_t ignore_pragma_operator;  // an argument is being pre-expanded
  uint32_t header_token_countdown; // set by the module-line code
  uint32_t argument_nesting;       // arguments being pre-expanded, innermost counted
  // Set when the nesting limit was passed: every invocation around the one that passed it is
  // abandoned at once, unexpanded, up to the outermost, which clears it.
  uint8_t argument_nesting_exceeded;
  // The arguments that lend a slot of a context's array (macro_argument::lent_slot), the
  // latest first (linked by lent_below): they give them back in the reverse order.
  macro_argument* lent_arguments;

  const directive_row* current_directive;
  cpp_lexeme directive_token;

  // File layer.
  cpp_search_dir* quote_chain;
  cpp_search_dir* bracket_chain;
  cpp_search_dir no_search_path;
  cpp_search_dir* embed_chain;
  cpp_source_file* all_files;
  cpp_source_file* main_file;
  open_hash_table* file_hash;            // name -> chain of lookup entries
  open_hash_table* dir_hash;             // directory name -> its entry
  lookup_entry_block* lookup_entry_pool; // newest block first
  open_hash_table* missing_paths;        // paths known not to exist, in file_arena
  obstack file_arena;
  file_layer_extra* file_extra; // what the file layer keeps besides the tables
  uint8_t quote_ignores_source_dir;
  uint8_t seen_once_only;

  // Include-guard detection.
  const cpp_ident_node* guard_macro;
  const cpp_ident_node* guard_from_expression;
  const cpp_ident_node* guard_define;
  location_t guard_location;
  location_t guard_define_location;
  uint8_t guard_still_valid;

  // Token storage.
  cpp_lexeme* next_slot;
  // A padding kept with a definition stands where a new one would have taken the slot at
  // `kept_padding_slot`: until a token takes a slot, the slot before the next one reads
  // as holding it (a new token's default location, the diagnostic location).
  const cpp_lexeme* kept_padding_slot;
  location_t kept_padding_location;
  cpp_token_run first_run;
  cpp_token_run* current_run;
  uint32_t lookahead_count;
  uint32_t keep_tokens_depth;

  uint8_t* macro_scratch;
  uint32_t macro_scratch_size;

  const uint8_t* date_text;
  const uint8_t* time_text;
  int64_t clock_value;
  int32_t clock_state;

  cpp_lexeme avoid_paste_token;
  cpp_lexeme eof_token;

  deps_collector* deps;

  obstack node_arena;
  obstack buffer_arena;

  pragma_entry* pragmas;

  cpp_client_hooks hooks;

  ident_hash_table* ident_table;
  ident_hash_table* poison_table;

  expr_stack_entry* op_stack;     // the #if operator stack, entry 0 the end marker
  expr_stack_entry* op_stack_end; // one past the last entry

  cpp_option_set options;

  cpp_ident_node* defined_node;
  cpp_ident_node* true_node;
  cpp_ident_node* false_node;
  cpp_ident_node* va_args_node;
  cpp_ident_node* va_opt_node;

  // Module keywords: for export, module and import the word and the word with a trailing
  // blank; then "__import", held twice.
  cpp_ident_node* module_keywords[8];

  uint8_t owns_ident_table;
  uint8_t owns_poison_table;

  trad_buffer trad_output;
  const uint8_t* saved_position;
  const uint8_t* saved_limit;
  const uint8_t* saved_line_start;

  uint32_t counter_value;

  struct {
    saved_comment* entries;
    uint32_t count;
    uint32_t capacity;
  } saved_comment_table;

  pushed_macro* pushed_macros;

  location_t forced_location;
  location_t main_location;
  location_t diagnostic_override;

  // The character-set converters (opened by init_reader_converters).
  cset_converter narrow_converter;
  cset_converter utf8_converter;
  cset_converter char16_converter;
  cset_converter char32_converter;
  cset_converter wide_converter;
  cset_converter reverse_narrow_converter; // opened on first reverse translation
  cset_converter reverse_utf8_converter;   // opened on first reverse translation
};

// Whether a padding kept with a definition stands in the slot before the next one (no
// token has taken a slot since it was handed out).
inline bool kept_padding_before_next_slot(const cpp_processor* reader) {
  return reader->kept_padding_slot != nullptr && reader->kept_padding_slot == reader->next_slot;
}

// Life cycle (the preprocessor library, target libpp).
cpp_processor* cpp_create_processor(c_lang language, ident_hash_table* ident_table,
                                    line_table_record* line_table,
                                    ident_hash_table* poison_table = nullptr);
void cpp_select_language(cpp_processor* reader, c_lang language);
void cpp_apply_options(cpp_processor* reader);
void cpp_destroy_processor(cpp_processor* reader);
void cpp_set_line_table(cpp_processor* reader, line_table_record* line_table);
location_t cpp_main_location(cpp_processor* reader);
void force_token_locations(cpp_processor* reader, location_t location);
cpp_ident_node* protect_macro_name(cpp_processor* reader, const char* name);
// The spelling of the named operator that stands for the token kind, or null.
const char* named_operator_spelling(int kind);
void* alloc_aligned(cpp_processor* reader, size_t n);
void init_token_run(cpp_token_run* run, unsigned count);

// Accessors.
cpp_option_set* cpp_get_options(cpp_processor* reader);
cpp_client_hooks* cpp_get_client_hooks(cpp_processor* reader);
void cpp_set_client_hooks(cpp_processor* reader, const cpp_client_hooks* hooks);
deps_collector* cpp_get_deps(cpp_processor* reader);
const char* cpp_narrow_charset_name(cpp_processor* reader);
const char* cpp_wide_charset_name(cpp_processor* reader);

// Doubles the #if operator stack plus 20 entries; answers the first new entry.
expr_stack_entry* cpp_grow_expression_stack(cpp_processor* reader);
// Set-up of the units that join later; each does nothing until its unit exists.
void init_file_layer(cpp_processor* reader);
void teardown_file_layer(cpp_processor* reader);
void init_directive_names(cpp_processor* reader);
void register_internal_pragmas(cpp_processor* reader);
