// The lexer: logical lines of the top input buffer become preprocessing tokens
// (`cpp_lexeme`). A token handed out by _cpp_lex_token lives in a slot of the reader's token
// runs and is valid only until the next line is read outside a `keep_tokens_depth` window:
// every new logical line rewinds to the first run. Below the lexer sit the line cleaner
// (splices, trigraphs, line notes), the comment, identifier and number scanners, and the
// spelling of tokens back into text.
//
// The reader's pooled memory: token text, macro expansions and temporary token arrays live
// in large blocks the reader manages itself instead of small separate allocations. A reader
// has an unaligned buffer (byte strings such as token spellings), an aligned buffer (objects
// built in place and then committed) and a free list; blocks are reused by best fit and all
// are freed with the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "libpp/reader.h"
#include "libpp/ucn.h"

// A new block's data area is at least this big.
inline constexpr size_t pool_buffer_min_size = 8000;

// A block of at least n bytes, with front = base and no next.
pool_buffer* get_pool_buffer(cpp_processor* reader, size_t n);
// Puts a whole chain on the free list.
void release_pool_buffers(cpp_processor* reader, pool_buffer* chain);
// Replaces *ref by a block of twice its room plus extra, holding a copy of the room; the
// old block is chained after the new one.
void extend_pool_buffer(cpp_processor* reader, pool_buffer** ref, size_t extra);
// A block of twice the given block's room plus extra, holding a copy of the room, chained
// after the given block.
pool_buffer* append_pool_buffer(cpp_processor* reader, pool_buffer* buffer, size_t extra);
void free_buffer_chain(pool_buffer* chain);
// n bytes from the front of *which; when its room is short, a new block of at least n bytes
// is chained in front of it and becomes *which.
uint8_t* take_from_front(cpp_processor* reader, pool_buffer** which, size_t n);
uint8_t* alloc_unaligned(cpp_processor* reader, size_t n);
// Makes the aligned buffer's room at least n bytes; its uncommitted contents move along.
void reserve_aligned(cpp_processor* reader, size_t n);
// The object of n bytes built at the aligned buffer's front, committed.
void* commit_aligned(cpp_processor* reader, size_t n);
// A copy of the bytes followed by a NUL not counted in n.
uint8_t* copy_token_text(cpp_processor* reader, const uint8_t* bytes, size_t n);

inline size_t pool_buffer_room(const pool_buffer* b) {
  return static_cast<size_t>(b->limit - b->front);
}

// ---- Tokens ----

using tk = cpp_token_kind;
constexpr uint8_t kind_byte(cpp_token_kind k) {
  return static_cast<uint8_t>(k);
}

// Flag bits of cpp_lexeme::flags.
inline constexpr uint16_t WHITE_BEFORE = 1 << 0;
inline constexpr uint16_t DIGRAPH_SPELLING = 1 << 1;
inline constexpr uint16_t STRINGIFY_OPERAND = 1 << 2;
inline constexpr uint16_t PASTE_LEFT_OPERAND = 1 << 3;
inline constexpr uint16_t OPERATOR_NAME = 1 << 4;
inline constexpr uint16_t AFTER_FALLTHROUGH = 1 << 5;
inline constexpr uint16_t COLON_PAIR = 1 << 7;
inline constexpr uint16_t OPERATOR_DIGRAPH = 1 << 8;
inline constexpr uint16_t OPERATOR_WHITE_BEFORE = 1 << 9;
inline constexpr uint16_t DO_NOT_EXPAND = 1 << 10;
inline constexpr uint16_t FROM_PRAGMA_OPERATOR = 1 << 11;
inline constexpr uint16_t LINE_START = 1 << 12;

enum token_category : uint8_t {
  category_operator,
  category_identifier,
  category_literal,
  category_none,
};
struct token_spelling_row {
  token_category category;
  const char* spelling; // the punctuator's text, or the kind's name
};
extern const token_spelling_row token_spelling_table[token_kind_count];
// The spellings of the six digraph kinds "#" to "}".
extern const char* const digraph_spellings[6];

inline token_category category_of(uint8_t kind) {
  return token_spelling_table[kind].category;
}

enum token_member : uint8_t {
  member_none,
  member_identifier,
  member_text,
  member_paste_index,
  member_argument,
  member_pragma_id,
  member_source,
};
token_member token_value_member(const cpp_lexeme* token);
bool tokens_equivalent(const cpp_lexeme* a, const cpp_lexeme* b);

// ---- The lexer ----

const cpp_lexeme* _cpp_lex_token(cpp_processor* reader);
cpp_lexeme* scan_one_token(cpp_processor* reader);
// The token `index` places ahead, in the macro contexts and then the lexer, consuming none.
const cpp_lexeme* peek_token(cpp_processor* reader, int index);
// The lexer's part of peek_token: tokens still to be lexed.
const cpp_lexeme* peek_lexed_token(cpp_processor* reader, int index);
cpp_lexeme* make_temp_token(cpp_processor* reader);
bool fetch_next_line(cpp_processor* reader);
cpp_token_run* next_token_run(cpp_token_run* run);
void stop_forcing_locations(cpp_processor* reader);
struct saved_comment_list {
  saved_comment* entries;
  uint32_t count;
};
saved_comment_list saved_comments(cpp_processor* reader);
// The macro-expanded token stream.
const cpp_lexeme* get_expanded_token(cpp_processor* reader);
// Pushes back the last `count` tokens of the base context.
void backup_lexed_tokens(cpp_processor* reader, unsigned count);

// ---- Line cleaning and line notes ----

void clean_logical_line(cpp_processor* reader);
void record_line_note(cpp_input_buffer* buffer, const uint8_t* position, uint32_t kind);
void find_leading_whitespace_issues(cpp_processor* reader, const uint8_t* line_start);
void process_line_notes(cpp_processor* reader, bool in_comment);
bool trigraph_splices_comment(cpp_processor* reader, const cpp_input_buffer::line_note* note);
// The next newline, carriage return, backslash or "?" at or after s, 16 bytes at a time;
// the text must be followed by a terminator and 16 readable bytes. The byte loop is the
// reference the benchmark compares it with.
const uint8_t* search_line_specials(const uint8_t* s);
const uint8_t* search_line_specials_bytewise(const uint8_t* s);
// Starts the line after the line table's highest line; answers its location.
location_t start_next_source_line(cpp_processor* reader, uint32_t max_column_hint);

// ---- Comments ----

bool skip_comment_block(cpp_processor* reader);
bool is_fallthrough_comment(cpp_processor* reader, const uint8_t* comment_start);
void make_comment_token(cpp_processor* reader, cpp_lexeme* token, const uint8_t* comment_start,
                        uint8_t comment_type);

// ---- Identifiers and numbers ----

cpp_ident_node* scan_identifier(cpp_processor* reader, const uint8_t* start, bool slow,
                                normalize_state* state, cpp_ident_node** spelling);
bool identifier_continues(cpp_processor* reader, bool first, normalize_state* state);
void check_identifier_use(cpp_processor* reader, cpp_ident_node* node);
void scan_number(cpp_processor* reader, cpp_lexeme* token, normalize_state* state);
cpp_ident_node* scan_suffix_identifier(cpp_processor* reader, normalize_state* state);

// ---- String and character literals ----

// The number of prefix bytes (L, u, U, u8, R and their pairs) before the quote of a literal
// starting at p, by the language's switches; 0 when the letters begin an identifier.
int literal_prefix_length(const cpp_option_set& options, const uint8_t* p);
// Scans the literal whose prefix, quote or "<" is at start. An unclosed header name leaves
// the token "<" with the position just after it.
void scan_literal(cpp_processor* reader, cpp_lexeme* token, const uint8_t* start);
// True when the identifier after a literal is a macro name, not a suffix.
bool check_suffix_macro(cpp_processor* reader, location_t location, const uint8_t* suffix,
                        cpp_ident_node* node);

// ---- Unicode checks ----

// Continuation bytes still covered by the last invalid-UTF-8 report made for an OTHER token.
extern uint32_t unpaired_utf8_bytes;
void check_normalization(cpp_processor* reader, const cpp_lexeme* token,
                         const normalize_state* state, bool identifier);
// Reports the bad sequence at the buffer's position; answers the position after it.
const uint8_t* report_invalid_utf8(cpp_processor* reader);
// For a byte c of 0x80 or more just before position: answers where scanning continues.
const uint8_t* check_multibyte_char(cpp_processor* reader, uint8_t c, const uint8_t* position,
                                    bool bidi, bool utf8);
// Bidirectional control kinds 1 to 11 (0: none) of a UTF-8 character at its E2 byte, of a
// UCN after its "u" or "U", of a named escape after its "N".
int bidi_kind_of_utf8(cpp_processor* reader, const uint8_t* p, location_t* location);
int bidi_kind_of_ucn(cpp_processor* reader, const uint8_t* p, bool long_form, location_t* location);
int bidi_kind_of_name(cpp_processor* reader, const uint8_t* p, location_t* location);
void note_bidi_char(cpp_processor* reader, int kind, bool ucn, location_t location);
// The end of a comment, literal or identifier: reports contexts left open, then forgets them.
void close_bidi_contexts(cpp_processor* reader, const uint8_t* position);
location_t byte_range_location(cpp_processor* reader, const uint8_t* position, size_t length);

// ---- Spelling and output ----

size_t token_spelling_bound(const cpp_lexeme* token);
uint8_t* spell_token(cpp_processor* reader, const cpp_lexeme* token, uint8_t* buffer,
                     bool for_string);
const uint8_t* token_as_text(cpp_processor* reader, const cpp_lexeme* token);
uint8_t* spell_identifier_ucns(uint8_t* buffer, const cpp_ident_node* node);
int utf8_to_ucn(uint8_t* buffer, const uint8_t* sequence);
const char* token_kind_name(uint8_t kind, uint16_t flags);
void write_token(const cpp_lexeme* token, FILE* stream);
void write_rest_of_line(cpp_processor* reader, FILE* stream);
char* line_to_string(cpp_processor* reader, const uint8_t* directive_name);
bool needs_space_between(cpp_processor* reader, const cpp_lexeme* first, const cpp_lexeme* second);
bool token_is_name(const cpp_lexeme* token, const char* text);

// ---- The buffer stack and the directive layer's entries the lexer calls ----

// The text is cleaned in place; text[length] must be a newline or carriage return and 16
// bytes from there readable (as the file layer leaves a file). The caller keeps the text
// unless it sets the buffer's block_to_free.
cpp_input_buffer* cpp_push_text_buffer(cpp_processor* reader, const uint8_t* text, size_t length,
                                       bool already_clean);
void cpp_pop_text_buffer(cpp_processor* reader);
// Pops a text the library pushed for itself (a built-in's expansion, a pragma's string): the
// skipping state of the buffer below stays as it was.
void pop_scratch_buffer(cpp_processor* reader);
// After a "#" at the start of a line: 0 when the line is text (the "#" backed up), 1 when a
// directive consumed it, 2 for an #embed whose expansion the directives-only scanner emits.
int dispatch_directive(cpp_processor* reader, bool indented);
// The common frame of a directive line.
void begin_directive_line(cpp_processor* reader);
void finish_directive_line(cpp_processor* reader, bool skip_line);
// Traditional mode: the rest of the directive line is scanned (and, for directives that
// expand their line, macro-expanded) into the output buffer, which the handler then lexes.
void prepare_traditional_directive(cpp_processor* reader);
void skip_directive_rest(cpp_processor* reader);
// Warns of tokens before the end of the directive line.
void check_directive_end(cpp_processor* reader, int32_t reason);
// Runs directive row `row` on a text of no file; text[length] must be a newline.
void run_directive_text(cpp_processor* reader, int row, const char* text, size_t length);
void handle_define(cpp_processor* reader);
void handle_undef(cpp_processor* reader);
void handle_error(cpp_processor* reader);
void handle_warning(cpp_processor* reader);
void handle_ident(cpp_processor* reader);
void handle_include(cpp_processor* reader);
void handle_include_next(cpp_processor* reader);
void handle_import(cpp_processor* reader);
void handle_line(cpp_processor* reader);
void handle_linemarker(cpp_processor* reader);
// The header name of an include-like directive, newly allocated, or null after the error.
// With `comments` the rest of the line is read for the comments after the name (a
// null-terminated list the caller frees), else the line end is checked.
char* read_header_name(cpp_processor* reader, bool* angle, const cpp_lexeme*** comments,
                       location_t* location);
// True when the text is not a line number.
bool parse_line_number(const uint8_t* digits, size_t length, uint32_t* number, bool* wrapped);
unsigned read_linemarker_flag(cpp_processor* reader, unsigned previous);
// The macro name of a directive line, or null after reporting why there is none (a
// poisoned name is reported by the lexer). The definition form also refuses "defined".
cpp_ident_node* lex_macro_name(cpp_processor* reader, bool definition);
// The name of directive row `row`, and the row itself.
const char* directive_row_name(uint32_t row);
const directive_row* directive_row_at(uint32_t row);
// The name of the directive being run, or null outside directives.
const char* current_directive_name(cpp_processor* reader);

// ---- Conditional directives ----

// Rows of the directive table that a conditional's kind records.
inline constexpr uint32_t row_ifdef = 3;
inline constexpr uint32_t row_if = 4;
inline constexpr uint32_t row_else = 5;
inline constexpr uint32_t row_ifndef = 6;
inline constexpr uint32_t row_elif = 9;
inline constexpr uint32_t row_elifdef = 10;
inline constexpr uint32_t row_elifndef = 11;
inline constexpr uint32_t row_pragma = 13;
inline constexpr uint32_t row_embed = 15;
inline constexpr uint32_t row_assert = 19;
inline constexpr uint32_t row_unassert = 20;

// One open conditional of an input buffer, taken from the buffer arena.
struct cond_record {
  cond_record* next; // the enclosing one of the same buffer
  location_t line;   // of the opening directive
  location_t define_location;
  const cpp_ident_node* guard_candidate;
  const cpp_ident_node* define_candidate; // a #define after the guard naming another macro
  bool skip_else_groups;                  // a group was taken, or the whole conditional is skipped
  bool was_skipping;
  uint32_t kind; // row of the latest directive: row_ifdef, row_if, row_ifndef, row_elif, row_else
};

void handle_if(cpp_processor* reader);
void handle_ifdef(cpp_processor* reader);
void handle_ifndef(cpp_processor* reader);
void handle_elif(cpp_processor* reader);
void handle_elifdef(cpp_processor* reader);
void handle_elifndef(cpp_processor* reader);
void handle_else(cpp_processor* reader);
void handle_endif(cpp_processor* reader);
// After a #define of `node`: records it in a whole-file guard it does not match.
void note_define_after_guard(cpp_processor* reader, const cpp_ident_node* node);
void handle_assert(cpp_processor* reader);
void handle_unassert(cpp_processor* reader);
// Runs #define (or #undef) on a line of text with defining_from_api set.
void run_api_directive(cpp_processor* reader, bool define, const char* text, size_t length);
// Records entering (LC_ENTER), leaving or renaming a file in the line table and tells the
// client.
void notify_file_change(cpp_processor* reader, lc_reason reason, const char* name, uint32_t line,
                        unsigned system_kind);
// Runs #undef on the name, as the client asks.
void cpp_undef(cpp_processor* reader, const char* name);
// Every identifier becomes no macro and is no longer poisoned; directive marks stay.
void cpp_undef_all(cpp_processor* reader);
void check_module_directive(cpp_processor* reader, const cpp_lexeme* first);
