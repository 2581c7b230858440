// Macro definitions and their expansion. A #define turns the rest of its line into a
// `cpp_macro_def` attached to the name's identifier node; the expander reads tokens through
// a stack of macro contexts above the lexer, entering macros, collecting and pre-expanding
// arguments, stringifying and pasting.
//
// In a definition's body a parameter use is a MACRO_ARG token (parameter number from 1 and
// the spelling node); "#" and "##" are folded into the flags of their operands
// (STRINGIFY_OPERAND on the parameter, PASTE_LEFT_OPERAND on the left operand). A run of
// "##" keeps every "##" after the first as a token with its body position as paste index,
// moved behind the real tokens.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "libpp/reader.h"

struct cpp_ident_node;
struct pool_buffer;

enum macro_kind_value : uint8_t {
  MACRO_KIND_ISO = 0,
  MACRO_KIND_ASSERTION = 1,
  MACRO_KIND_TRADITIONAL = 2,
};

// The record; for ISO macros `token_count` tokens follow it in the same block.
struct cpp_macro_def {
  cpp_ident_node** params;
  location_t def_location;
  uint32_t token_count;
  uint16_t param_count;
  uint8_t lazy_tag; // 0, or one more than the client's number
  uint8_t macro_kind : 2;
  uint8_t function_like : 1;
  uint8_t variadic : 1;
  uint8_t from_system_header : 1;
  uint8_t used : 1;
  uint8_t has_extra_pastes : 1;
  // With tracking, what the expansions of this definition in `model_table` share: for an
  // object-like definition, the block of locations of its first map; for a function-like
  // one, its body's locations (none when its __VA_OPT__ makes the body differ between
  // expansions).
  const line_table_record* model_table;
  union {
    const location_t* model_block;
    const macro_body* model_body;
  };
  // For a short body, a PADDING per token that stands for it once its expansion is entered,
  // made when first wanted and kept with the definition (null until then).
  const cpp_lexeme* paddings;
};
static_assert(sizeof(cpp_macro_def) % alignof(cpp_lexeme) == 0);

inline cpp_lexeme* macro_tokens(cpp_macro_def* macro) {
  return reinterpret_cast<cpp_lexeme*>(macro + 1);
}
inline const cpp_lexeme* macro_tokens(const cpp_macro_def* macro) {
  return reinterpret_cast<const cpp_lexeme*>(macro + 1);
}
// The tokens an expansion uses: the trailing extra "##" tokens left out.
uint32_t macro_real_token_count(const cpp_macro_def* macro);

// ---- Definitions ----

// Parses the rest of a #define line after the name; true when the node holds the new
// definition. A nonzero name location becomes the definition's location.
bool create_macro_definition(cpp_processor* reader, cpp_ident_node* node, location_t name_location);
cpp_macro_def* new_macro_record(cpp_processor* reader, macro_kind_value kind, void* memory);
bool save_macro_parameter(cpp_processor* reader, unsigned number, cpp_ident_node* node,
                          cpp_ident_node* spelling);
void restore_macro_parameters(cpp_processor* reader, unsigned count);
void free_macro_definition(cpp_ident_node* node);
// Reports a user macro that was never used and was defined in a file not entered through an
// include. Answers 1, so that it can visit every identifier.
int warn_if_unused_macro(cpp_processor* reader, cpp_ident_node* node, void* unused);
bool macros_differ(const cpp_macro_def* old_macro, const cpp_macro_def* new_macro);
// "NAME(PARAMS) BODY" of the node's definition, valid until the next call; null when a
// deferred definition cannot be loaded.
const uint8_t* macro_definition_text(cpp_processor* reader, cpp_ident_node* node);
void define_macro_lazily(cpp_processor* reader, cpp_ident_node* node, unsigned number);
cpp_macro_def* load_deferred_macro(cpp_processor* reader, cpp_ident_node* node,
                                   location_t location);
// Runs the client's completion of a lazy definition once.
void complete_lazy_macro(cpp_processor* reader, cpp_macro_def* macro);
// Copies the bytes, escaping backslashes and double quotes and writing newlines as "\n".
uint8_t* quote_string(uint8_t* destination, const uint8_t* source, size_t length);

// ---- Text entries ----

// "NAME" defines NAME as 1; "NAME=VALUE" defines it as VALUE.
void cpp_define(cpp_processor* reader, const char* text);
// "NAME VALUE", as the built-in definitions are written.
void cpp_define_builtin_text(cpp_processor* reader, const char* text);
void cpp_define_unused(cpp_processor* reader, const char* text);
void cpp_define_formatted(cpp_processor* reader, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void cpp_define_formatted_unused(cpp_processor* reader, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// ---- Expansion ----

// One argument of an invocation being expanded.
struct macro_argument {
  const cpp_lexeme** tokens;   // as written, ended by the reader's eof_token; null when omitted
  const cpp_lexeme** expanded; // fully macro-expanded, made on demand
  const cpp_lexeme* stringified;
  uint32_t count;
  uint32_t expanded_count;
  location_t* locations; // of `tokens`, with tracking
  location_t* expanded_locations;
  uint32_t expanded_capacity;
  uint32_t locations_capacity;
  // An argument read straight from a context's array of token pointers (an argument being
  // pre-expanded, a replacement) is that stretch of the array, not a copy: the slot after it
  // is lent for the eof_token, holding what `lent_token` (and `lent_location`) held until the
  // invocation is done. Null when `tokens` and `locations` are the argument's own.
  const cpp_lexeme** lent_slot;
  const cpp_lexeme* lent_token;
  location_t* lent_location_slot; // with tracking
  location_t lent_location;
  // While the slot is lent: the block of its context's own that holds it (null when the
  // array is not the context's), and the argument that lent a slot before this one
  // (cpp_processor::lent_arguments).
  pool_buffer* lent_block;
  macro_argument* lent_below;
};

// Arguments pre-expanded inside each other past this depth are used as written.
inline constexpr unsigned max_argument_nesting = 2000;

// A pool block of `count` token pointers followed by their `count` locations: the storage
// of a tracked context, which dies with the block.
struct tracked_block {
  pool_buffer* block;
  const cpp_lexeme** tokens;
  location_t* locations;
};
tracked_block get_tracked_block(cpp_processor* reader, size_t count);

// The next token after macro expansion; the location form also gives the token's location
// (virtual with tracking, the outermost macro name's without).
const cpp_lexeme* get_expanded_token_at(cpp_processor* reader, location_t* location);
const cpp_lexeme* next_non_padding_token(cpp_processor* reader);
int enter_macro(cpp_processor* reader, cpp_ident_node* node, const cpp_lexeme* name,
                location_t location);
cpp_macro_context* next_macro_context(cpp_processor* reader);
void push_token_context(cpp_processor* reader, cpp_ident_node* macro, const cpp_lexeme* first,
                        unsigned count);
// A token context of no macro whose pool buffer is released when it ends.
void push_owned_token_context(cpp_processor* reader, pool_buffer* owned, const cpp_lexeme* first,
                              unsigned count);
void push_single_token(cpp_processor* reader, const cpp_lexeme* token);
void push_pointer_context(cpp_processor* reader, cpp_ident_node* macro, pool_buffer* owned,
                          const cpp_lexeme** first, unsigned count);
void push_tracked_context(cpp_processor* reader, cpp_ident_node* macro, pool_buffer* owned,
                          location_t* locations, const cpp_lexeme** first, unsigned count);
// Traditional mode's context over replacement text (`length` bytes, then a newline); the
// macro is expanding until the context is popped.
void push_text_context(cpp_processor* reader, cpp_ident_node* macro, const uint8_t* text,
                       size_t length);
void _cpp_pop_context(cpp_processor* reader);
void _cpp_backup_tokens(cpp_processor* reader, unsigned count);
int _cpp_notify_macro_use(cpp_processor* reader, cpp_ident_node* node, location_t location);
bool check_argument_count(cpp_processor* reader, const cpp_macro_def* macro,
                          const cpp_ident_node* node, unsigned count);
// True when the current context's macro is built in or was defined in a system header.
bool in_system_macro(cpp_processor* reader);
void scan_without_output(cpp_processor* reader);
// The macro of a context (null for none).
cpp_ident_node* context_macro(const cpp_macro_context* context);

void replace_args(cpp_processor* reader, cpp_ident_node* node, cpp_macro_def* macro,
                  macro_argument* args, location_t expansion_location);
void expand_argument(cpp_processor* reader, macro_argument* argument);
const cpp_lexeme* stringify_argument(cpp_processor* reader, const cpp_lexeme* const* tokens,
                                     unsigned count);
void paste_all_tokens(cpp_processor* reader, const cpp_lexeme* left);
bool paste_two_tokens(cpp_processor* reader, location_t location, const cpp_lexeme** left,
                      const cpp_lexeme* right);
void copy_paste_flag(cpp_processor* reader, const cpp_lexeme** token, const cpp_lexeme* source);

// Stand-ins of the file layer for module header names: a header name glued from the tokens
// up to ">", and the path of a header unit (null when not found).
char* glue_header_name(cpp_processor* reader);
const char* cpp_take_header_unit(cpp_processor* reader, const char* name, bool angle,
                                 location_t location);

// ---- The __VA_OPT__ state machine, shared by definitions and argument replacement ----
// Whether a __VA_OPT__'s contents are kept: always while defining (no argument), else when
// the variadic argument expands to a token that is not PADDING.
bool argument_has_tokens(cpp_processor* reader, macro_argument* argument);

class va_opt_tracker {
public:
  enum answer { error, drop, include, begin, end };
  va_opt_tracker(cpp_processor* reader, macro_argument* argument, bool variadic)
      : reader_(reader), argument_(argument), variadic_(variadic) {}
  answer update(const cpp_lexeme* token);
  // Reports an unterminated __VA_OPT__; true when the sequence may end here.
  bool complete();
  bool stringify() const { return stringify_; }
  bool inside() const { return state_ != 0; }

private:
  enum decision { undecided, dropped, included };
  cpp_processor* reader_;
  macro_argument* argument_;
  bool variadic_;
  bool last_was_paste_ = false;
  bool stringify_ = false;
  int state_ = 0;
  location_t location_ = 0;
  decision decision_ = undecided;
};
