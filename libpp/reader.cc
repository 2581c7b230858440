// The reader's life cycle: creation with language-dependent defaults, the language table,
// the adjustments once the client has set its options, and destruction.
#include "libpp/reader.h"
#include "libpp/deps.h"
#include "libpp/file_layer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "libpp/lex.h"
#include "libpp/macro.h"
#include "libpp/symtab.h"
#include "libutil/memory.h"

namespace {

// One word per language; bit n sets the n-th field of language_fields.
constexpr uint32_t language_table[language_count] = {
    0x00018084, // 0 extended C90
    0x0001838d, // 1 extended C99
    0x0001839d, // 2 extended C11
    0x0001839d, // 3 extended C17
    0x0b1bdbbd, // 4 extended C23
    0x0fbbdbbd, // 5 extended C2Y
    0x00002040, // 6 C90
    0x000020c0, // 7 C94
    0x000020cd, // 8 C99
    0x000021dd, // 9 C11
    0x000021dd, // 10 C17
    0x0b1bd9fd, // 11 C23
    0x0fbbd9fd, // 12 C2Y
    0x090180ae, // 13 extended C++98
    0x090120ea, // 14 C++98
    0x090187bf, // 15 extended C++11
    0x090127fb, // 16 C++11
    0x09019fbf, // 17 extended C++14
    0x09013ffb, // 18 C++14
    0x0901dfbf, // 19 extended C++17
    0x09015fff, // 20 C++17
    0x0901dfbf, // 21 extended C++20
    0x0901dfff, // 22 C++20
    0x097ddfbf, // 23 extended C++23
    0x097ddfff, // 24 C++23
    0x0b7ddfbf, // 25 extended C++26
    0x0b7ddfff, // 26 C++26
    0x00000004, // 27 assembler
};

// The order of the entries is the format of the words above: moving one changes the meaning of
// each language word. For example 0x00002040 (C90) has bits 6 and 13 set, so it turns on
// strict_standard and replace_trigraphs and leaves the other fields at 0.
constexpr uint8_t cpp_option_set::*language_fields[] = {
    &cpp_option_set::c99,
    &cpp_option_set::is_cxx,
    &cpp_option_set::p_exponents,
    &cpp_option_set::extended_chars_ok,
    &cpp_option_set::c11_identifier_chars,
    &cpp_option_set::xid_rules,
    &cpp_option_set::strict_standard,
    &cpp_option_set::accept_digraphs,
    &cpp_option_set::unicode_literals,
    &cpp_option_set::raw_strings,
    &cpp_option_set::literal_suffixes,
    &cpp_option_set::binary_literals,
    &cpp_option_set::quote_digit_separators,
    &cpp_option_set::replace_trigraphs,
    &cpp_option_set::u8_char_literals,
    &cpp_option_set::va_opt_supported,
    &cpp_option_set::scope_token,
    &cpp_option_set::decimal_float_literals,
    &cpp_option_set::size_t_suffixes,
    &cpp_option_set::elifdef_supported,
    &cpp_option_set::warning_directive_supported,
    &cpp_option_set::delimited_escapes,
    &cpp_option_set::named_escapes,
    &cpp_option_set::octal_o_prefix,
    &cpp_option_set::true_false_keywords,
    &cpp_option_set::embed_supported,
    &cpp_option_set::imaginary_literals,
    &cpp_option_set::c23_basic_ucns,
};
// The loop in cpp_select_language runs to the same 28, so a new field needs both numbers raised,
// and its bit set in the words of the languages that have it.
static_assert(sizeof language_fields / sizeof language_fields[0] == 28);

// The C++ operator words and the token kinds they stand for.
struct named_operator {
  const char* spelling;
  uint8_t kind;
};
// Read in both directions: mark_named_operators goes from word to kind, named_operator_spelling
// from kind to word. The second stops at the first match, so the kinds must stay distinct.
constexpr named_operator named_operators[] = {
    {"and", 15},    {"and_eq", 33}, {"bitand", 9}, {"bitor", 10}, {"compl", 14},  {"not", 1},
    {"not_eq", 24}, {"or", 16},     {"or_eq", 34}, {"xor", 11},   {"xor_eq", 35},
};

// Expects a zeroed record, since options that default to 0 are mostly not listed. It touches none
// of the fields set from the language table, so the language chosen before it survives.
void set_option_defaults(cpp_option_set* o) {
  o->drop_comments = 1;
  o->drop_comments_in_macros = 1;
  o->warn_deprecated_features = 1;
  // 2 means undecided: cpp_apply_options replaces it once it is known whether trigraphs are
  // replaced, while a 0 or 1 set by the client stands.
  o->warn_trigraph_use = 2;
  o->warn_multichar = 1;
  o->warn_endif_labels = 1;
  o->warn_variadic_features = 1;
  o->warn_builtin_redefined = 1;
  o->dollar_identifiers = 1;
  o->warn_dollar_once = 1;
  o->expansion_tracking = 2;
  o->named_operators = 1;
  o->warn_suffix_underscore = 1;
  o->extra_number_suffixes = 1;
  o->narrow_charset = "UTF-8";
  o->wide_charset = nullptr;
  o->input_charset = "UTF-8";
  o->normalization_level = 1;
  // Negative marks these three as not set, which keeps an explicit 0 from the client
  // distinguishable from silence.
  o->c90_compat_warning = -1;
  o->c11_c23_compat_warning = -1;
  o->c23_c2y_compat_warning = -1;
  o->bidi_warning = 1;
  o->tab_stop = 8;
  o->int_precision = 64;
  o->char_precision = 8;
  o->int_type_precision = 32;
  o->wchar_precision = 32;
  o->unsigned_wchar = 1;
  o->unsigned_utf8char = 1;
  o->bytes_big_endian = 1;
  o->canonical_system_paths = 1;
  o->max_include_depth = 200;
}

// Entries of the reader's own tables come zeroed from its node arena.
template <typename Entry> ident_entry* make_entry(ident_hash_table* table) {
  // The arena is reached through the table's owner, so the owner must be set and node_arena begun
  // before the first entry is made.
  obstack* arena = &table->owner->node_arena;
  obstack_blank(arena, sizeof(Entry));
  void* entry = obstack_finish(arena);
  std::memset(entry, 0, sizeof(Entry));
  return static_cast<ident_entry*>(entry);
}

// A null table is created here and flagged as owned; a table passed in stays the caller's and is
// not destroyed with the reader. In both cases the table's owner becomes this reader.
void init_identifier_tables(cpp_processor* reader, ident_hash_table* ident_table,
                            ident_hash_table* poison_table) {
  if (ident_table == nullptr) {
    ident_table = identifier_table_create(13);
    ident_table->make_entry = make_entry<cpp_ident_node>;
    reader->owns_ident_table = 1;
  }
  if (poison_table == nullptr) {
    poison_table = identifier_table_create(6);
    poison_table->make_entry = make_entry<poison_record>;
    reader->owns_poison_table = 1;
  }
  // One arena serves both tables, so it is begun when at least one of them is the reader's own.
  // destroy_identifier_tables tests the same condition and must stay in step with this one.
  if (reader->owns_ident_table || reader->owns_poison_table)
    _obstack_begin(&reader->node_arena, 0, 0, malloc_or_exit, free);
  ident_table->owner = reader;
  poison_table->owner = reader;
  reader->ident_table = ident_table;
  reader->poison_table = poison_table;

  init_directive_names(reader);
  register_internal_pragmas(reader);

  reader->defined_node = cpp_lookup_identifier(reader, "defined");
  reader->true_node = cpp_lookup_identifier(reader, "true");
  reader->false_node = cpp_lookup_identifier(reader, "false");
  reader->va_args_node = cpp_lookup_identifier(reader, "__VA_ARGS__");
  reader->va_args_node->ident_flags |= IDF_CHECK_USE;
  reader->va_opt_node = cpp_lookup_identifier(reader, "__VA_OPT__");
  reader->va_opt_node->ident_flags |= IDF_CHECK_USE;
}

void destroy_identifier_tables(cpp_processor* reader) {
  if (reader->owns_ident_table)
    identifier_table_destroy(reader->ident_table);
  if (reader->owns_poison_table)
    identifier_table_destroy(reader->poison_table);
  // The nodes live in this arena, so it goes after the tables that refer to them. Freeing to a
  // null object releases the whole arena, and node pointers such as true_node are dead from here
  // on.
  if (reader->owns_ident_table || reader->owns_poison_table)
    _obstack_free(&reader->node_arena, nullptr);
}

void enter_module_keywords(cpp_processor* reader) {
  static const char* const words[] = {"export ", "module ", "import "};
  for (int i = 0; i < 3; ++i) {
    size_t length = std::strlen(words[i]);
    const auto* bytes = reinterpret_cast<const uint8_t*>(words[i]);
    // The trailing blank in each word lets one string give both nodes: "export " has length 7, so
    // 7 bytes go to slot 1 and the first 6 to slot 0. Only the form without the blank gets the
    // keyword flag.
    reader->module_keywords[2 * i + 1] = cpp_lookup_identifier(reader, bytes, length);
    cpp_ident_node* word = cpp_lookup_identifier(reader, bytes, length - 1);
    word->ident_flags |= IDF_MODULE_KEYWORD;
    reader->module_keywords[2 * i] = word;
  }
  cpp_ident_node* import = cpp_lookup_identifier(reader, "__import");
  import->ident_flags |= IDF_MODULE_KEYWORD;
  // Held twice to keep the pair layout: slots 6 and 7 are what 2 * i and 2 * i + 1 give for a
  // fourth word.
  reader->module_keywords[6] = reader->module_keywords[7] = import;
}

void mark_named_operators(cpp_processor* reader) {
  const cpp_option_set& o = reader->options;
  uint32_t flags;
  // The warning can be on while the words are not operators, as in C: they then get the two
  // warning flags but not IDF_NAMED_OPERATOR. With neither the warning nor the operators wanted,
  // the nodes are left untouched.
  if (o.warn_cxx_operator_names) {
    flags = IDF_OPERATOR_WARNING | IDF_CHECK_USE;
    if (o.is_cxx && o.named_operators)
      flags |= IDF_NAMED_OPERATOR;
  } else if (o.is_cxx && o.named_operators) {
    flags = IDF_NAMED_OPERATOR;
  } else {
    return;
  }
  for (const named_operator& op : named_operators) {
    cpp_ident_node* node = cpp_lookup_identifier(reader, op.spelling);
    node->ident_flags |= flags;
    node->is_directive = 0;
    // For these words the index field holds a token kind, such as 15 for "and", which is why
    // is_directive is cleared with it.
    node->directive_index = op.kind;
  }
}

} // namespace

cpp_processor* cpp_create_processor(c_lang language, ident_hash_table* ident_table,
                                    line_table_record* line_table, ident_hash_table* poison_table) {
  bind_pp_text_domain();

  // Zeroed, then the members that carry their own initial values (the converters).
  void* block = calloc_or_exit(1, sizeof(cpp_processor));
  auto* reader = new (block) cpp_processor();

  cpp_select_language(reader, language);
  set_option_defaults(&reader->options);
  // Derived from the default just stored, so it must follow set_option_defaults: drop_comments is
  // 1, which gives 0 here.
  reader->keep_comments = !reader->options.drop_comments;
  reader->line_table = line_table;

  reader->avoid_paste_token.kind = token_kind_padding;
  reader->eof_token.kind = token_kind_eof;
  reader->no_search_path.name = "";

  init_token_run(&reader->first_run, first_run_size);
  reader->current_run = &reader->first_run;
  reader->next_slot = reader->first_run.base;
  // The outermost context is part of the reader itself. Its address is what cpp_destroy_processor
  // compares against to know that no expansion is left.
  reader->current_context = &reader->base_context;

  reader->aligned_buffer = get_pool_buffer(reader, 0);
  reader->unaligned_buffer = get_pool_buffer(reader, 0);

  reader->clock_value = -1;
  reader->clock_state = 0;

  cpp_grow_expression_stack(reader);
  _obstack_begin(&reader->buffer_arena, 0, 0, malloc_or_exit, free);
  init_file_layer(reader);
  init_identifier_tables(reader, ident_table, poison_table);
  return reader;
}

// The language indexes the table directly, so it must be one of the enumerators. Only the language
// and its 28 fields are written; other options keep their values.
void cpp_select_language(cpp_processor* reader, c_lang language) {
  cpp_option_set* o = &reader->options;
  o->language = language;
  uint32_t word = language_table[static_cast<int>(language)];
  for (int bit = 0; bit < 28; ++bit)
    o->*language_fields[bit] = (word >> bit) & 1;
}

// Runs after the client has set its options, because it settles those that depend on each other
// and marks identifier nodes according to the result.
void cpp_apply_options(cpp_processor* reader) {
  cpp_option_set* o = &reader->options;
  if (o->is_cxx)
    o->warn_traditional = 0;
  // Preprocessed input is not expanded again, unless only directives were handled before.
  // Traditional mode is dropped here, ahead of its test below, so such input keeps its trigraph
  // settings.
  if (o->already_preprocessed) {
    if (!o->directives_only)
      reader->expansion_blocked = 1;
    o->traditional_mode = 0;
  }
  // Warns just where trigraphs are not replaced: strict C90 replaces them and gets 0, extended C90
  // does not and gets 1.
  if (o->warn_trigraph_use == 2)
    o->warn_trigraph_use = !o->replace_trigraphs;
  if (o->traditional_mode) {
    o->replace_trigraphs = 0;
    o->warn_trigraph_use = 0;
  }
  if (o->module_lines)
    enter_module_keywords(reader);
  mark_named_operators(reader);
}

void cpp_destroy_processor(cpp_processor* reader) {
  // Contexts left by a run ended mid-expansion give their storage back first.
  while (reader->current_context != &reader->base_context)
    _cpp_pop_context(reader);
  free(reader->op_stack);
  // The buffer records belong to buffer_arena, so only their text and notes are freed one by one.
  // The arena itself must outlive this loop, which reads the records.
  while (reader->current_buffer != nullptr) {
    cpp_input_buffer* buffer = reader->current_buffer;
    reader->current_buffer = buffer->previous;
    // The source file may refer to the same block. Its pointers are cleared so that
    // teardown_file_layer, which runs later, does not meet freed memory.
    if (buffer->file != nullptr && buffer->file->buffer_start == buffer->block_to_free) {
      buffer->file->buffer_start = nullptr;
      buffer->file->buffer = nullptr;
      buffer->file->buffer_valid = false;
    }
    free(const_cast<uint8_t*>(buffer->block_to_free));
    free(buffer->notes);
  }
  free(reader->trad_output.base);
  free(reader->macro_scratch);
  reader->macro_scratch = nullptr;
  reader->macro_scratch_size = 0;
  deps_delete(reader->deps);
  reader->deps = nullptr;
  _obstack_free(&reader->buffer_arena, nullptr);
  destroy_identifier_tables(reader);
  teardown_file_layer(reader);
  close_iconv_descriptors(reader);
  free_buffer_chain(reader->aligned_buffer);
  free_buffer_chain(reader->unaligned_buffer);
  free_buffer_chain(reader->free_buffers);

  free(reader->first_run.base);
  // The first run is embedded in the reader, so only its slots were freed above; later runs are
  // separate allocations and lose both slots and record.
  for (cpp_token_run* run = reader->first_run.next; run != nullptr;) {
    cpp_token_run* next = run->next;
    free(run->base);
    free(run);
    run = next;
  }
  // Popped contexts stay linked through next for reuse, so this walk finds them all. It starts
  // after base_context, which is not a separate allocation.
  for (cpp_macro_context* context = reader->base_context.next; context != nullptr;) {
    cpp_macro_context* next = context->next;
    free(context);
    context = next;
  }
  for (uint32_t i = 0; i < reader->saved_comment_table.count; ++i)
    free(reader->saved_comment_table.entries[i].text);
  free(reader->saved_comment_table.entries);
  for (pushed_macro* entry = reader->pushed_macros; entry != nullptr;) {
    pushed_macro* next = entry->next;
    free(entry->name);
    free(entry->saved_text);
    free(entry);
    entry = next;
  }
  // The reader was built by placement new in calloc storage, so the destructor is called by hand
  // and the block goes back through free, not delete.
  reader->~cpp_processor();
  free(reader);
}

void cpp_set_line_table(cpp_processor* reader, line_table_record* line_table) {
  reader->line_table = line_table;
}

location_t cpp_main_location(cpp_processor* reader) {
  return reader->main_location;
}

void force_token_locations(cpp_processor* reader, location_t location) {
  reader->forced_location = location;
}

cpp_ident_node* protect_macro_name(cpp_processor* reader, const char* name) {
  cpp_ident_node* node = cpp_lookup_identifier(reader, name);
  node->ident_flags |= IDF_PROTECTED;
  return node;
}

// Gives "and" for 15, and null for a kind that no operator word stands for, so callers must be
// ready for null.
const char* named_operator_spelling(int kind) {
  for (const named_operator& op : named_operators)
    if (op.kind == kind)
      return op.spelling;
  return nullptr;
}

// The memory belongs to the reader's aligned pool: a caller must not free it, and it is gone at
// the latest when cpp_destroy_processor frees the chain.
void* alloc_aligned(cpp_processor* reader, size_t n) {
  return take_from_front(reader, &reader->aligned_buffer, n);
}
