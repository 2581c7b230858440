// The directive machinery: the directive table and the recognition of directive lines, the
// frame every directive runs in, #error, #warning, #ident and #sccs; the accessors of the
// reader and the input buffer stack.
#include <cstdlib>
#include <cstring>

#include "libpp/builtins.h"
#include "libpp/deps.h"
#include "libpp/errors.h"
#include "libpp/file_layer.h"
#include "libpp/lex.h"
#include "libpp/line-map/ranged_location.h"
#include "libpp/macro.h"
#include "libpp/reader.h"
#include "libpp/symtab.h"
#include "libpp/traditional-mode.h"
#include "libutil/memory.h"

// Returns the reader's own option set, not a copy, so a change through the pointer affects the
// code that reads the options from then on.
cpp_option_set* cpp_get_options(cpp_processor* reader) {
  return &reader->options;
}

cpp_client_hooks* cpp_get_client_hooks(cpp_processor* reader) {
  return &reader->hooks;
}

// Copies the whole table, replacing every hook. Later changes to the caller's structure have no
// effect, and a hook left null in it is unset.
void cpp_set_client_hooks(cpp_processor* reader, const cpp_client_hooks* hooks) {
  std::memcpy(&reader->hooks, hooks, sizeof reader->hooks);
}

// Created when first asked for, when dependencies are wanted.
deps_collector* cpp_get_deps(cpp_processor* reader) {
  // With deps_style 0 and no collector yet, the result is null, so callers have to allow for that.
  if (reader->deps == nullptr && reader->options.deps_style != 0)
    reader->deps = deps_new();
  return reader->deps;
}

const char* cpp_narrow_charset_name(cpp_processor* reader) {
  return reader->narrow_converter.to;
}

const char* cpp_wide_charset_name(cpp_processor* reader) {
  return reader->wide_converter.to;
}

// ---- The directive table ----

namespace {

// Flag bits of a row.
constexpr uint8_t dir_conditional = 1 << 0;
// Rows without this bit make dispatch_directive clear guard_still_valid before the handler runs.
constexpr uint8_t dir_keeps_guard = 1 << 1;
// The operand may be a header name, so dispatch_directive sets header_name_ok before the handler
// lexes it.
constexpr uint8_t dir_include_like = 1 << 2;
// Still obeyed in input that is already preprocessed; other rows pass through there as text.
constexpr uint8_t dir_in_preprocessed = 1 << 3;
// In traditional mode, macros on the directive's line are expanded before the handler sees it.
constexpr uint8_t dir_expands = 1 << 4;
constexpr uint8_t dir_deprecated = 1 << 5;
// Marks the rows that are treated as unknown under a strict standard that lacks them.
constexpr uint8_t dir_elifdef = 1 << 6;

// Where a directive first appeared. directive_warnings chooses its extension and traditional-C
// messages by it.
enum directive_origin : uint8_t { origin_kr, origin_c89, origin_c23, origin_extension };

// Packs a row's numbers into one word: length in bits 0 to 15, origin in 16 to 23, flags in 24 to
// 31. For "include" the length is 7, the origin 0 and the flags 4 + 16 = 0x14, which gives
// 0x14000007.
constexpr uint32_t row_word(size_t length, directive_origin origin, uint8_t flags) {
  return static_cast<uint32_t>(length) | static_cast<uint32_t>(origin) << 16 |
         static_cast<uint32_t>(flags) << 24;
}

} // namespace

// Lies outside the unnamed namespace because functions with external linkage, such as
// directive_row_at, return pointers to it.
struct directive_row {
  void (*handler)(cpp_processor*);
  const char* name;
  uint32_t word;
};

namespace {

size_t row_length(const directive_row* row) {
  return row->word & 0xffff;
}
directive_origin row_origin(const directive_row* row) {
  return static_cast<directive_origin>((row->word >> 16) & 0xff);
}
uint8_t row_flags(const directive_row* row) {
  return static_cast<uint8_t>(row->word >> 24);
}

// Positions in directive_table. The order must match the table and directive_name_list, and
// dir_linemarker must stay last, because init_directive_names registers only the rows before it.
enum directive_index : uint8_t {
  dir_define,
  dir_include,
  dir_endif,
  dir_ifdef,
  dir_if,
  dir_else,
  dir_ifndef,
  dir_undef,
  dir_line,
  dir_elif,
  dir_elifdef_row,
  dir_elifndef,
  dir_error,
  dir_pragma,
  dir_warning,
  dir_embed,
  dir_include_next,
  dir_ident,
  dir_import,
  dir_assert,
  dir_unassert,
  dir_sccs,
  dir_linemarker,
  directive_row_count,
};

// The name must be a string literal: sizeof counts its terminator, hence the minus one. On a
// pointer it would give the pointer's size.
#define ROW(handler, name, origin, flags)                                                          \
  { handler, name, row_word(sizeof name - 1, origin, flags) }
// "ident" and "sccs" share a handler, which tells them apart by the name in current_directive. The
// "#" row is chosen when a number follows the #, not by looking up a name.
const directive_row directive_table[directive_row_count] = {
    ROW(handle_define, "define", origin_kr, dir_keeps_guard | dir_in_preprocessed),
    ROW(handle_include, "include", origin_kr, dir_include_like | dir_expands),
    ROW(handle_endif, "endif", origin_kr, dir_conditional),
    ROW(handle_ifdef, "ifdef", origin_kr, dir_conditional | dir_keeps_guard),
    ROW(handle_if, "if", origin_kr, dir_conditional | dir_keeps_guard | dir_expands),
    ROW(handle_else, "else", origin_kr, dir_conditional),
    ROW(handle_ifndef, "ifndef", origin_kr, dir_conditional | dir_keeps_guard),
    ROW(handle_undef, "undef", origin_kr, dir_in_preprocessed),
    ROW(handle_line, "line", origin_kr, dir_expands),
    ROW(handle_elif, "elif", origin_c89, dir_conditional | dir_expands),
    ROW(handle_elifdef, "elifdef", origin_c23, dir_conditional | dir_elifdef),
    ROW(handle_elifndef, "elifndef", origin_c23, dir_conditional | dir_elifdef),
    ROW(handle_error, "error", origin_c89, 0),
    ROW(handle_pragma, "pragma", origin_c89, dir_in_preprocessed),
    ROW(handle_warning, "warning", origin_c23, 0),
    ROW(handle_embed, "embed", origin_c23, dir_include_like | dir_in_preprocessed | dir_expands),
    ROW(handle_include_next, "include_next", origin_extension, dir_include_like | dir_expands),
    ROW(handle_ident, "ident", origin_extension, dir_in_preprocessed),
    ROW(handle_import, "import", origin_extension, dir_include_like | dir_expands),
    ROW(handle_assert, "assert", origin_extension, dir_deprecated),
    ROW(handle_unassert, "unassert", origin_extension, dir_deprecated),
    ROW(handle_ident, "sccs", origin_extension, dir_in_preprocessed),
    ROW(handle_linemarker, "#", origin_kr, dir_in_preprocessed),
};
#undef ROW

// Candidates for the spelling hook, ended by null. The linemarker row is left out because it is
// not a word that a user could have meant.
const char* const directive_name_list[] = {
    "define",       "include", "endif",   "ifdef",    "if",       "else",   "ifndef",  "undef",
    "line",         "elif",    "elifdef", "elifndef", "error",    "pragma", "warning", "embed",
    "include_next", "ident",   "import",  "assert",   "unassert", "sccs",   nullptr,
};

// Compares addresses, so the row has to be a pointer into directive_table; a copy of a row would
// not match.
bool is_row(const directive_row* row, directive_index index) {
  return row == &directive_table[index];
}

// The extension, deprecation and traditional-C warnings every directive gets.
void directive_warnings(cpp_processor* reader, const directive_row* row, bool indented) {
  const cpp_option_set& o = reader->options;
  // Skipped groups get no extension or deprecation messages, but the traditional-C warnings
  // further down still apply to them.
  if (!reader->skipping_group) {
    // Set once a pedantic warning has really been issued, so that the same directive does not also
    // get the compatibility or deprecation warning.
    bool reported = false;
    if (row_origin(row) == origin_extension && !(is_row(row, dir_import) && o.objc_mode))
      reported =
          cpp_report_pedwarning(reader, reason_pedantic, "%<#%s%> is a KOB extension", row->name);
    if (is_row(row, dir_warning)) {
      if (!reported && o.pedantic_mode && !o.warning_directive_supported) {
        if (o.is_cxx)
          reported = cpp_report_pedwarning(reader, reason_cxx23_extensions,
                                           "%<#%s%> before C++23 is a KOB extension", "warning");
        else
          reported = cpp_report_pedwarning(reader, reason_pedantic,
                                           "%<#%s%> before C23 is a KOB extension", "warning");
      }
      if (!reported && o.c11_c23_compat_warning > 0)
        cpp_report_warning(reader, reason_c11_c23_compat, "%<#%s%> before C23 is a KOB extension",
                           "warning");
    } else if (!reported &&
               ((row_flags(row) & dir_deprecated) || (is_row(row, dir_import) && !o.objc_mode))) {
      cpp_report_warning(reader, reason_deprecated, "%<#%s%> is a deprecated KOB extension",
                         row->name);
    }
  }
  // Traditional C knows only a # in the first column. An old directive that is indented is
  // therefore lost there, while a newer one should be indented so that it is ignored.
  if (o.warn_traditional) {
    if (is_row(row, dir_elif))
      cpp_report_warning(reader, reason_traditional,
                         "suggest not using %<#elif%> in traditional C");
    else if (indented && row_origin(row) == origin_kr)
      cpp_report_warning(reader, reason_traditional,
                         "traditional C ignores %<#%s%> with the %<#%> indented", row->name);
    else if (!indented && row_origin(row) != origin_kr)
      cpp_report_warning(reader, reason_traditional,
                         "suggest hiding %<#%s%> from traditional C with an indented %<#%>",
                         row->name);
  }
}

// The last token the lexer handed out, or null at the start of a run.
const cpp_lexeme* last_lexed(cpp_processor* reader) {
  if (reader->next_slot == reader->current_run->base)
    return nullptr;
  return reader->next_slot - 1;
}

// Tells whether the line's EOF_TOKEN has already been taken. Callers check this before lexing on,
// since the end of the line must not be read twice.
bool at_line_end(cpp_processor* reader) {
  const cpp_lexeme* last = last_lexed(reader);
  return last != nullptr && last->kind == kind_byte(tk::EOF_TOKEN);
}

} // namespace

// Marks the identifier nodes of the directive names, so that dispatch_directive finds a row from
// the node without comparing strings. It must run before the first directive is handled.
void init_directive_names(cpp_processor* reader) {
  for (unsigned i = 0; i < dir_linemarker; ++i) {
    const directive_row& row = directive_table[i];
    cpp_ident_node* node =
        cpp_lookup_identifier(reader, reinterpret_cast<const uint8_t*>(row.name), row_length(&row));
    node->is_directive = 1;
    // Only seven bits are kept, so the table can have at most 128 rows.
    node->directive_index = i & 0x7f;
  }
}

// Puts the reader into directive state; finish_directive_line takes it out again. The line is
// recorded now because hooks and messages use it after more tokens have been lexed.
void begin_directive_line(cpp_processor* reader) {
  reader->directive_kind = 1;
  reader->keep_comments = 0;
  reader->directive_token.kind = kind_byte(tk::PADDING);
  reader->directive_line = reader->line_table->highest_line;
}

void skip_directive_rest(cpp_processor* reader) {
  // The outermost context need not be base_context: _Pragma runs on a context of its own.
  while (reader->current_context->outer != nullptr)
    _cpp_pop_context(reader);
  if (at_line_end(reader))
    return;
  while (_cpp_lex_token(reader)->kind != kind_byte(tk::EOF_TOKEN)) {
  }
}

// Replaces the directive's line with its scanned text, laid over the buffer for the ordinary
// lexer. current_directive must already be set, and may be null for an unknown directive. #define
// is left alone, so its line is not scanned here.
void prepare_traditional_directive(cpp_processor* reader) {
  const directive_row* row = reader->current_directive;
  if (row == nullptr || !is_row(row, dir_define)) {
    const bool expands = row != nullptr && (row_flags(row) & dir_expands);
    const bool expression = row != nullptr && (is_row(row, dir_if) || is_row(row, dir_elif));
    const uint8_t was_skipping = reader->skipping_group;
    // An #elif can be reached while its group is being skipped, yet its condition may have to be
    // evaluated. Skipping is therefore off during the scan and restored after it.
    if (expression) {
      reader->in_expression = 1;
      reader->skipping_group = 0;
    }
    // Raised only around the scan, so that a directive such as #ifdef sees the name itself and not
    // its expansion.
    if (!expands)
      reader->expansion_blocked++;
    trad_scan_logical_line(reader, nullptr, false);
    if (!expands)
      reader->expansion_blocked--;
    reader->skipping_group = was_skipping;
    const trad_buffer& out = reader->trad_output;
    trad_overlay_text(reader, out.base, static_cast<size_t>(out.cur - out.base));
  }
  // The text has had whatever expansion it is due, so expansion stays blocked while the handler
  // runs. finish_directive_line lowers the count again.
  reader->expansion_blocked++;
}

// Undoes begin_directive_line and prepare_traditional_directive. With skip_line false, the
// remaining tokens stay for the caller as ordinary text.
void finish_directive_line(cpp_processor* reader, bool skip_line) {
  if (reader->options.traditional_mode) {
    if (!reader->in_pragma_tokens)
      reader->expansion_blocked--;
    // No overlay was laid for a #define, so one present then belongs to somebody else and must
    // stay.
    if (reader->overlay_buffer != nullptr &&
        (reader->current_directive == nullptr || !is_row(reader->current_directive, dir_define)))
      trad_remove_overlay(reader);
    // The token slots are reused from the first run unless someone still holds tokens; a nonzero
    // depth keeps them from being overwritten.
    if (reader->keep_tokens_depth == 0) {
      reader->current_run = &reader->first_run;
      reader->next_slot = reader->current_run->base;
    }
  } else if (!reader->in_pragma_tokens && skip_line) {
    if (reader->current_directive == nullptr || !is_row(reader->current_directive, dir_embed))
      skip_directive_rest(reader);
    if (reader->keep_tokens_depth == 0) {
      reader->current_run = &reader->first_run;
      reader->next_slot = reader->current_run->base;
    }
  }
  reader->keep_comments = !reader->options.drop_comments;
  reader->directive_kind = 0;
  reader->in_expression = 0;
  reader->header_name_ok = 0;
  // Cleared last, since the tests above still need to know which directive has just run.
  reader->current_directive = nullptr;
}

// Reads at most one token, so a line gets one warning however much follows. current_directive must
// be set, as its name goes into the message.
void check_directive_end(cpp_processor* reader, int32_t reason) {
  if (at_line_end(reader))
    return;
  if (_cpp_lex_token(reader)->kind != kind_byte(tk::EOF_TOKEN))
    cpp_report_pedwarning(reader, reason, "extra tokens at end of %<#%s%> directive",
                          reader->current_directive->name);
}

// Handles the line after a # and returns what became of it: 0 when it is not a directive and its
// tokens go on as text, 1 when it has been consumed, 2 for an #embed in directives-only mode.
// Conditionals also run in skipped groups, which keeps the nesting right.
int dispatch_directive(cpp_processor* reader, bool indented) {
  const cpp_option_set& o = reader->options;
  uint8_t was_discarding = reader->discarding_output;
  uint8_t was_collecting = reader->collecting_args;
  // Discarding and argument collection block expansion, but a directive such as #if needs it. The
  // block is lifted here and put back at the end.
  if (was_discarding)
    reader->expansion_blocked = 0;
  // The directive stands between the parentheses of a macro call. Collection is suspended so that
  // the directive's tokens are not taken as arguments.
  if (was_collecting) {
    cpp_report_pedwarning(reader, reason_pedantic,
                          "embedding a directive within macro arguments is not portable");
    reader->collecting_args = 0;
    reader->expansion_blocked = 0;
  }
  begin_directive_line(reader);
  const cpp_lexeme* name = _cpp_lex_token(reader);

  const directive_row* row = nullptr;
  int skip = 1;
  if (name->kind == kind_byte(tk::NAME)) {
    const cpp_ident_node* node = name->value.identifier.node;
    if (node->is_directive) {
      row = &directive_table[node->directive_index];
      // With the row dropped, the name is handled below like any unknown directive.
      if ((row_flags(row) & dir_elifdef) && !o.elifdef_supported && o.strict_standard)
        row = nullptr;
    }
  } else if (name->kind == kind_byte(tk::NUMBER) && o.language != CLK_ASM) {
    row = &directive_table[dir_linemarker];
    if (!o.already_preprocessed && !reader->skipping_group)
      cpp_report_pedwarning(reader, reason_pedantic, "style of line directive is a KOB extension");
  }

  // A # alone on its line is valid and does nothing, so it is consumed without a message.
  bool null_directive = name->kind == kind_byte(tk::EOF_TOKEN);
  if (row != nullptr) {
    if (!(row_flags(row) & dir_keeps_guard))
      reader->guard_still_valid = 0;
    // In preprocessed input, an indented directive or one not marked for such input is plain text.
    // An indented #define, for example, is handed on and defines nothing.
    if (o.already_preprocessed && !o.directives_only &&
        (indented || !(row_flags(row) & dir_in_preprocessed))) {
      row = nullptr;
      skip = 0;
    } else {
      reader->header_name_ok = (row_flags(row) & dir_include_like) != 0;
      reader->wants_padding = reader->header_name_ok;
      if (!o.already_preprocessed)
        directive_warnings(reader, row, indented);
      // Inside a skipped group, only conditionals reach their handlers. For the rest the row is
      // dropped but skip stays 1, so the line is still consumed.
      if (reader->skipping_group && !(row_flags(row) & dir_conditional))
        row = nullptr;
    }
  } else if (!null_directive) {
    // An unknown word after # may be an assembler comment, so the line is passed on without an
    // error.
    if (o.language == CLK_ASM) {
      skip = 0;
    } else if (!reader->skipping_group) {
      const char* spelling = reinterpret_cast<const char*>(token_as_text(reader, name));
      const char* proposal = nullptr;
      if (reader->hooks.suggest_spelling != nullptr)
        proposal = reader->hooks.suggest_spelling(reader, spelling, directive_name_list);
      if (proposal != nullptr) {
        ranged_location where;
        ranged_location_init(&where, reader->line_table, name->location);
        ranged_location_add_fixit_replace(&where, proposal);
        cpp_report_at(reader, level_error, &where,
                      "invalid preprocessing directive #%s; did you mean #%s?", spelling, proposal);
        ranged_location_release(&where);
      } else {
        cpp_report(reader, level_error, "invalid preprocessing directive #%s", spelling);
      }
    }
  }

  // Must come before the traditional scan and the handler, both of which read it.
  reader->current_directive = row;
  if (o.traditional_mode)
    prepare_traditional_directive(reader);
  if (row != nullptr) {
    row->handler(reader);
    // The directives-only scanner hands an #embed's tokens to its client itself.
    if (o.directives_only && is_row(row, dir_embed))
      skip = 2;
  } else if (skip == 0) {
    // Gives back the token after the #, so that the caller sees the line's text complete.
    _cpp_backup_tokens(reader, 1);
  }

  finish_directive_line(reader, skip != 0);

  if (was_collecting && !reader->in_pragma_tokens) {
    reader->expansion_blocked = 1;
    reader->collecting_args = 2;
  }
  if (was_discarding)
    reader->expansion_blocked = 1;
  return skip;
}

// Runs a table row on text in memory that holds only the operands, without a # or a name. The byte
// after the given length must be a newline, and the text must last until the return, since the
// buffer points to it. No directive_warnings are given on this path.
void run_directive_text(cpp_processor* reader, int row, const char* text, size_t length) {
  cpp_push_text_buffer(reader, reinterpret_cast<const uint8_t*>(text), length, true);
  begin_directive_line(reader);
  clean_logical_line(reader);
  reader->current_directive = &directive_table[row];
  if (reader->options.traditional_mode)
    prepare_traditional_directive(reader);
  directive_table[row].handler(reader);
  finish_directive_line(reader, true);
  cpp_pop_text_buffer(reader);
}

// ---- #error, #warning, #ident and #sccs ----

namespace {

void report_directive_line(cpp_processor* reader, bool error) {
  const directive_row* row = reader->current_directive;
  const cpp_lexeme* last = last_lexed(reader);
  // The last token lexed gives the position; when the run is empty, the directive's line does.
  location_t where = last != nullptr ? last->location : reader->directive_line;
  // The message shows the line as written, so macro names in it must not be expanded.
  reader->expansion_blocked++;
  char* text = line_to_string(reader, reinterpret_cast<const uint8_t*>(row->name));
  reader->expansion_blocked--;
  // The text goes through "%s", so a percent sign in the user's line is not read as a format.
  // line_to_string's result is owned here and freed below.
  if (error)
    cpp_report_with_line(reader, level_error, where, 0, "%s", text);
  else
    cpp_report_warning_with_line_syshdr(reader, reason_warning_directive, where, 0, "%s", text);
  free(text);
}

} // namespace

void handle_error(cpp_processor* reader) {
  report_directive_line(reader, true);
}

void handle_warning(cpp_processor* reader) {
  report_directive_line(reader, false);
}

void handle_ident(cpp_processor* reader) {
  // The operand is macro-expanded, so a macro that yields a string is accepted too.
  const cpp_lexeme* token = get_expanded_token(reader);
  if (token->kind == kind_byte(tk::STRING)) {
    if (reader->hooks.on_ident != nullptr) {
      // A local object: the hook may use its address only during the call.
      cpp_string text{token->value.text.length, token->value.text.text};
      reader->hooks.on_ident(reader, reader->directive_line, &text);
    }
  } else {
    cpp_report(reader, level_error, "invalid #%s directive", reader->current_directive->name);
  }
  check_directive_end(reader, reason_none);
}

// ---- #define and #undef ----

cpp_ident_node* lex_macro_name(cpp_processor* reader, bool definition) {
  const cpp_lexeme* token = _cpp_lex_token(reader);
  if (token->kind == kind_byte(tk::NAME)) {
    cpp_ident_node* node = token->value.identifier.node;
    // Only #define and #undef pass definition as true; other callers may name the node.
    if (definition && node == reader->defined_node) {
      cpp_report(reader, level_error, "%qs cannot be used as a macro name",
                 reinterpret_cast<const char*>(token_as_text(reader, token)));
      return nullptr;
    }
    // A poisoned name gives null without a message from here, so callers must treat null as
    // already dealt with.
    return (node->ident_flags & IDF_POISONED) ? nullptr : node;
  }
  // In C++, words such as "and" arrive as operator tokens instead of names, so they get a message
  // of their own.
  if (token->flags & OPERATOR_NAME)
    cpp_report(reader, level_error,
               "%qs cannot be used as a macro name as it is an operator in C++",
               reinterpret_cast<const char*>(token_as_text(reader, token)));
  else if (token->kind == kind_byte(tk::EOF_TOKEN))
    cpp_report(reader, level_error, "no macro name given in %<#%s%> directive",
               reader->current_directive->name);
  else
    cpp_report(reader, level_error, "macro names must be identifiers");
  return nullptr;
}

// Null when no directive is running, and also while an unknown one is being finished.
const char* current_directive_name(cpp_processor* reader) {
  return reader->current_directive != nullptr ? reader->current_directive->name : nullptr;
}

// The index is not checked; it must be below directive_row_count.
const char* directive_row_name(uint32_t row) {
  return directive_table[row].name;
}

const directive_row* directive_row_at(uint32_t row) {
  return &directive_table[row];
}

void handle_define(cpp_processor* reader) {
  cpp_ident_node* node = lex_macro_name(reader, true);
  if (node != nullptr) {
    // Taken while the name is the latest token; once the body has been lexed, the current location
    // would be further on.
    location_t name_location = cpp_current_diagnostic_location(reader);
    // Comments may belong to the macro body, so the choice for macros applies from here.
    // finish_directive_line restores the general one.
    reader->keep_comments = !reader->options.drop_comments_in_macros;
    if (reader->hooks.before_definition_change != nullptr)
      reader->hooks.before_definition_change(reader);
    // The hook hears only of definitions that succeeded.
    if (create_macro_definition(reader, node, name_location) && reader->hooks.on_define != nullptr)
      reader->hooks.on_define(reader, reader->directive_line, node);
    // Uses of an earlier definition must not count as uses of the new one.
    node->ident_flags &= ~IDF_USED;
    note_define_after_guard(reader, node);
  }
  // Only here does a #define end a whole-file guard; its #endif sets it again.
  reader->guard_still_valid = 0;
}

void handle_undef(cpp_processor* reader) {
  const cpp_option_set& o = reader->options;
  cpp_ident_node* node = lex_macro_name(reader, true);
  if (node != nullptr) {
    // Both hooks run before anything is removed, so they can still look at the old definition.
    // They are called even when the name is not a macro.
    if (reader->hooks.before_definition_change != nullptr)
      reader->hooks.before_definition_change(reader);
    if (reader->hooks.on_undef != nullptr)
      reader->hooks.on_undef(reader, reader->directive_line, node);
    const char* name = reinterpret_cast<const char*>(node->entry.spelling);
    bool reserved = node_has_prefix(node, "__") || node_has_prefix(node, "_P");
    // Keywords are checked only for names without a reserved prefix, and not for undefinitions
    // made through the API.
    bool keyword_check = o.warn_keyword_macro && !o.defining_from_api &&
                         (node->ident_flags & IDF_PROTECTED) && !reserved;
    // C++ exempts "likely" and "unlikely" from the message. keyword_check stays true for them,
    // which also suppresses the plain "undefining" warning below.
    if (keyword_check &&
        !(o.is_cxx && (node_is_name(node, "likely") || node_is_name(node, "unlikely")))) {
      if (o.pedantic_mode && o.language > CLK_CXX23 && o.language <= CLK_CXX26)
        cpp_report_pedwarning(reader, reason_keyword_macro, "undefining keyword %qs", name);
      else
        cpp_report_warning(reader, reason_keyword_macro, "undefining keyword %qs", name);
    }
    bool protected_here = (node->ident_flags & IDF_PROTECTED) && !o.defining_from_api;
    // Undefining a name that is not a macro is allowed and changes nothing; only a protected name
    // with a reserved prefix draws a warning.
    if (node->ident_type != IDT_USER_MACRO && node->ident_type != IDT_BUILTIN_MACRO) {
      if (protected_here && !keyword_check && reserved)
        cpp_report(reader, level_warning, "undefining %qs", name);
    } else {
      if (protected_here) {
        if (!keyword_check)
          cpp_report(reader, level_warning, "undefining %qs", name);
      } else if (node->ident_type == IDT_BUILTIN_MACRO && o.warn_builtin_redefined) {
        cpp_report_warning(reader, reason_builtin_macro_redefined, "undefining %qs", name);
      }
      // Has to come before the definition is freed, because the check looks at the macro.
      if (node->ident_value.macro != nullptr && o.warn_unused_macros)
        warn_if_unused_macro(reader, node, nullptr);
      free_macro_definition(node);
    }
  }
  check_directive_end(reader, reason_none);
}

// The text needs no terminator, since a zeroed copy supplies what follows it. For "FOO" the copy
// has 20 bytes, with the newline at index 3 and 16 zero bytes after it.
void run_api_directive(cpp_processor* reader, bool define, const char* text, size_t length) {
  // A newline after the text and room for the line cleaner to read past it.
  auto* copy = static_cast<char*>(calloc_or_exit(length + 17, 1));
  std::memcpy(copy, text, length);
  copy[length] = '\n';
  // Saved and put back instead of cleared, so a call made while the flag is already set does not
  // end it early.
  uint8_t saved = reader->options.defining_from_api;
  reader->options.defining_from_api = 1;
  run_directive_text(reader, define ? dir_define : dir_undef, copy, length);
  reader->options.defining_from_api = saved;
  std::free(copy);
}

// Takes the same path as an #undef in source, so the hooks run as well. The name must be
// zero-terminated.
void cpp_undef(cpp_processor* reader, const char* name) {
  run_api_directive(reader, false, name, std::strlen(name));
}

void notify_file_change(cpp_processor* reader, lc_reason reason, const char* name, uint32_t line,
                        unsigned system_kind) {
  line_table_record* set = reader->line_table;
  const ordinary_map* last = linemap_last_ordinary_map(set);
  const ordinary_map* map;
  // The built-in lines of preprocessed input stay on the map of their line 0.
  if (reason == LC_RENAME_VERBATIM && line == 0 && last != nullptr && last->to_line == 0 &&
      last->to_file != nullptr && name != nullptr && std::strcmp(last->to_file, name) == 0 &&
      set->highest_line == last->start_location + (location_t{1} << last->column_and_range_bits)) {
    set->highest_location = set->highest_line = last->start_location;
    map = last;
  } else {
    map = linemap_add_ordinary_map(set, reason, system_kind, name, line);
    // The map can be null, in which case no line is started and the hook is called with null.
    if (map != nullptr)
      linemap_start_line(set, map->to_line, 127);
  }
  if (reader->hooks.on_file_change != nullptr)
    reader->hooks.on_file_change(reader, map);
}

// Stacks a buffer on top of the current one. The text is not copied, so it must outlive the
// buffer. Buffers come from an obstack and must be popped in reverse order of pushing.
cpp_input_buffer* cpp_push_text_buffer(cpp_processor* reader, const uint8_t* text, size_t length,
                                       bool already_clean) {
  obstack_blank(&reader->buffer_arena, sizeof(cpp_input_buffer));
  auto* buffer = static_cast<cpp_input_buffer*>(obstack_finish(&reader->buffer_arena));
  std::memset(buffer, 0, sizeof *buffer);
  buffer->text_start = buffer->next_line = buffer->position = buffer->line_base = text;
  buffer->text_end = text + length;
  buffer->previous = reader->current_buffer;
  // Makes the lexer prepare a line before it reads from the buffer.
  buffer->flags = buffer_needs_line;
  if (already_clean)
    buffer->flags |= buffer_clean_text;
  reader->current_buffer = buffer;
  return buffer;
}

void cpp_pop_text_buffer(cpp_processor* reader) {
  cpp_input_buffer* buffer = reader->current_buffer;
  // Conditionals belong to the buffer in which they were opened, so those left over are errors
  // here, reported innermost first. The record's kind is an index into directive_table.
  for (const cond_record* record = buffer->innermost_conditional; record != nullptr;
       record = record->next)
    cpp_report_with_line(reader, level_error, record->line, 0, "unterminated #%s",
                         directive_table[record->kind].name);
  // Skipping ends with the buffer that caused it. pop_scratch_buffer keeps the old value for
  // callers that need it.
  reader->skipping_group = 0;
  reader->current_buffer = buffer->previous;
  free(buffer->notes);
  // The file and block are copied out first, because obstack_free releases the buffer together
  // with everything allocated after it on that arena.
  cpp_source_file* file = buffer->file;
  const uint8_t* block = buffer->block_to_free;
  obstack_free(&reader->buffer_arena, buffer);
  if (file != nullptr) {
    // The file is finished before the return to the includer is announced, and by then
    // current_buffer is already the includer's.
    finish_file_buffer(reader, file, block);
    notify_file_change(reader, LC_LEAVE, nullptr, 0, 0);
  } else {
    free(const_cast<uint8_t*>(block));
  }
}

// For temporary text in the middle of other input: the enclosing group's skipping state survives
// the pop.
void pop_scratch_buffer(cpp_processor* reader) {
  uint8_t skipping = reader->skipping_group;
  cpp_pop_text_buffer(reader);
  reader->skipping_group = skipping;
}

namespace {

// Resets a node directly, with no hooks or warnings, unlike handle_undef. Built-in macros go too,
// and poisoned names become usable again.
int undefine_node(cpp_processor*, cpp_ident_node* node, void*) {
  node->ident_type = IDT_VOID;
  node->ident_value.bits = 0;
  node->ident_flags &= ~(IDF_POISONED | IDF_EXPANDING | IDF_USED);
  return 1;
}

} // namespace

void cpp_undef_all(cpp_processor* reader) {
  cpp_for_each_identifier(reader, undefine_node, nullptr);
}
