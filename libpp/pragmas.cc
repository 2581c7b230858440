// Pragmas: the registry of pragmas and namespaces, #pragma lines run at once or deferred to
// the client as PRAGMA ... PRAGMA_EOL tokens, the _Pragma operator, and the library's own
// pragmas (once, push_macro, pop_macro; KOB poison, system_header, dependency, warning,
// error).
#include <cstdlib>
#include <cstring>

#include "libpp/builtins.h"
#include "libpp/errors.h"
#include "libpp/file_layer.h"
#include "libpp/interpret.h"
#include "libpp/lex.h"
#include "libpp/macro.h"
#include "libpp/symtab.h"
#include "libutil/check.h"
#include "libutil/memory.h"

struct pragma_entry {
  pragma_entry* next;
  const cpp_ident_node* name;
  uint8_t is_namespace;
  uint8_t is_internal;
  uint8_t is_deferred;
  uint8_t allows_expansion;
  union {
    pragma_handler handler;
    pragma_entry* space;
    uint32_t identifier;
  } u;
};

namespace {

// Bits of pushed_macro::bits. The first two describe a saved definition; the last two mean that no
// text was saved, and each of them is set alone.
constexpr uint8_t pushed_in_system_header = 1;
constexpr uint8_t pushed_used = 2;
constexpr uint8_t pushed_undefined = 4;
constexpr uint8_t pushed_builtin = 8;

bool is_kind(const cpp_lexeme* token, tk kind) {
  return token->kind == kind_byte(kind);
}

bool is_string_kind(const cpp_lexeme* token) {
  return is_kind(token, tk::STRING) || is_kind(token, tk::WSTRING) ||
         is_kind(token, tk::STRING16) || is_kind(token, tk::STRING32) ||
         is_kind(token, tk::UTF8STRING);
}

// Names are compared by pointer, which relies on one node per spelling in the reader's identifier
// table. An empty list gives null.
pragma_entry* lookup_pragma(pragma_entry* list, const cpp_ident_node* name) {
  for (; list != nullptr; list = list->next)
    if (list->name == name)
      return list;
  return nullptr;
}

// Puts the entry at the head, so a list runs from the newest registration to the oldest. Saving
// and restoring names depend on that order staying the same in between.
pragma_entry* new_entry(cpp_processor* reader, pragma_entry** list, const cpp_ident_node* name) {
  auto* entry = static_cast<pragma_entry*>(alloc_aligned(reader, sizeof(pragma_entry)));
  // Zeroing clears the flags and also makes u.space null, which is a valid empty list for a new
  // namespace.
  std::memset(entry, 0, sizeof *entry);
  entry->name = name;
  entry->next = *list;
  *list = entry;
  return entry;
}

// Returns a new entry whose flags and union the caller fills in, or null after an internal
// diagnostic. For "KOB" and "poison" the first call creates the namespace and then the name inside
// it; a later "KOB" and "warning" reuses the namespace.
pragma_entry* register_pragma_entry(cpp_processor* reader, const char* space, const char* name,
                                    bool allows_name_expansion) {
  pragma_entry** list = &reader->pragmas;
  if (space != nullptr) {
    cpp_ident_node* node = cpp_lookup_identifier(reader, space);
    pragma_entry* entry = lookup_pragma(*list, node);
    if (entry == nullptr) {
      entry = new_entry(reader, list, node);
      entry->is_namespace = 1;
      // The first registration settles name expansion for the whole namespace; a later one that
      // disagrees is refused below.
      entry->allows_expansion = allows_name_expansion;
    } else if (!entry->is_namespace) {
      cpp_report(reader, level_internal, "registering %qs as both a pragma and a pragma namespace",
                 space);
      return nullptr;
    } else if (entry->allows_expansion != allows_name_expansion) {
      cpp_report(reader, level_internal,
                 "registering pragmas in namespace %qs with mismatched name expansion", space);
      return nullptr;
    }
    // From here on the name is searched for and added inside the namespace, so the same name may
    // also exist at the top level.
    list = &entry->u.space;
  } else if (allows_name_expansion) {
    cpp_report(reader, level_internal,
               "registering pragma %qs with name expansion and no namespace", name);
    return nullptr;
  }
  cpp_ident_node* node = cpp_lookup_identifier(reader, name);
  pragma_entry* entry = lookup_pragma(*list, node);
  if (entry == nullptr)
    return new_entry(reader, list, node);
  if (entry->is_namespace)
    cpp_report(reader, level_internal, "registering %qs as both a pragma and a pragma namespace",
               name);
  else if (space != nullptr)
    cpp_report(reader, level_internal, "%<#pragma %s %s%> is already registered", space, name);
  else
    cpp_report(reader, level_internal, "%<#pragma %s%> is already registered", name);
  return nullptr;
}

// Reads "(", a string literal and ")" as macro-expanded tokens, stopping at the first token
// that does not fit; the three tokens read so far are stored (the last one read in *last).
bool read_parenthesized_string(cpp_processor* reader, bool any_encoding, const cpp_lexeme** string,
                               const cpp_lexeme** last) {
  *string = nullptr;
  // Here i counts the tokens that are not padding: 0 expects the parenthesis, 1 the string, 2 the
  // closing parenthesis.
  for (int i = 0; i < 3; ++i) {
    const cpp_lexeme* token;
    do
      token = get_expanded_token(reader);
    while (is_kind(token, tk::PADDING));
    *last = token;
    // The end of the line goes back so that whoever finishes the directive still meets it. Other
    // tokens that do not fit stay consumed.
    if (is_kind(token, tk::EOF_TOKEN) || is_kind(token, tk::PRAGMA_EOL)) {
      _cpp_backup_tokens(reader, 1);
      return false;
    }
    bool fits = i == 0   ? is_kind(token, tk::OPEN_PAREN)
                : i == 1 ? (any_encoding ? is_string_kind(token) : is_kind(token, tk::STRING))
                         : is_kind(token, tk::CLOSE_PAREN);
    if (!fits)
      return false;
    // Set before the closing parenthesis is seen, so *string can be non-null although the result
    // is false.
    if (i == 1)
      *string = token;
  }
  return true;
}

// The string's text between its quotes (after any encoding prefix), with \\ and \" undone,
// followed by a newline and room for the line cleaner; *length excludes the newline.
uint8_t* destringize(const cpp_lexeme* string, size_t* length) {
  // For L"a\"b" the 7 bytes give start 2 and end 6; the loop copies a, drops the backslash and
  // copies the quote and b, so *length is 3.
  const uint8_t* text = string->value.text.text;
  size_t n = string->value.text.length;
  size_t start = 0;
  while (start < n && text[start] != '"')
    ++start;
  ++start;
  // Without a quote start is already past n, and end is set equal to it, which gives an empty text
  // instead of a negative size.
  size_t end = n > start ? n - 1 : start;
  // The 18 extra bytes hold the newline and 17 zero bytes after it. The caller frees the block.
  auto* out = static_cast<uint8_t*>(calloc_or_exit(end - start + 18, 1));
  size_t k = 0;
  for (size_t i = start; i < end; ++i) {
    // Other escapes, such as \n, stay as two characters. The test on i + 1 keeps the look ahead
    // inside the quotes.
    if (text[i] == '\\' && i + 1 < end && (text[i + 1] == '\\' || text[i + 1] == '"'))
      ++i;
    out[k++] = text[i];
  }
  out[k] = '\n';
  *length = k;
  return out;
}

// False as well when the buffer has no file, or when the main_file_searched option is set.
bool in_main_file(cpp_processor* reader) {
  return reader->options.main_file_searched == 0 && reader->current_buffer != nullptr &&
         reader->current_buffer->file != nullptr &&
         reader->current_buffer->file == reader->main_file;
}

void pragma_once(cpp_processor* reader) {
  if (in_main_file(reader))
    cpp_report_warning(reader, reason_pragma_once_outside_header, "%<#pragma once%> in main file");
  check_directive_end(reader, reason_none);
  // The file is marked even after the warning about the main file; a buffer without a file has
  // nothing to mark.
  if (reader->current_buffer->file != nullptr)
    mark_once_only(reader, reader->current_buffer->file);
}

// The macro name of push_macro and pop_macro, or null.
cpp_ident_node* read_macro_name(cpp_processor* reader, const char* word) {
  // Raised while string and last are in use, since both point at tokens that the lexer owns.
  reader->keep_tokens_depth++;
  const cpp_lexeme* string = nullptr;
  const cpp_lexeme* last = nullptr;
  cpp_ident_node* result = nullptr;
  if (!read_parenthesized_string(reader, false, &string, &last) || string == nullptr) {
    cpp_report_with_line(reader, level_error, last->location, 0,
                         "invalid %<#pragma %s_macro%> directive", word);
    skip_directive_rest(reader);
  } else {
    size_t length = 0;
    uint8_t* text = destringize(string, &length);
    check_directive_end(reader, reason_none);
    // The rest of the line must be consumed before the scratch buffer is pushed, because from then
    // on the reader takes its input from that buffer.
    skip_directive_rest(reader);
    cpp_push_text_buffer(reader, text, length, true);
    clean_logical_line(reader);
    reader->next_slot = make_temp_token(reader);
    const cpp_lexeme* token;
    {
      // Covers this one scan only: text that is no valid token makes the result null without a
      // message.
      diagnostic_suppressor quiet(reader);
      token = scan_one_token(reader);
    }
    const cpp_input_buffer* buffer = reader->current_buffer;
    // The name must fill the whole string. "AB" ends right at the newline and is accepted; "A B"
    // stops at the space and gives null, as does an empty string.
    if (is_kind(token, tk::NAME) && *buffer->position == '\n')
      result = token->value.identifier.node;
    pop_scratch_buffer(reader);
    std::free(text);
  }
  reader->keep_tokens_depth--;
  return result;
}

// Saves one of three states: a built-in macro, no definition, or the definition as text. The name
// itself keeps its current meaning.
void pragma_push_macro(cpp_processor* reader) {
  cpp_ident_node* node = read_macro_name(reader, "push");
  if (node == nullptr)
    return;
  auto* entry = static_cast<pushed_macro*>(calloc_or_exit(1, sizeof(pushed_macro)));
  entry->name = strdup_or_exit(reinterpret_cast<const char*>(node->entry.spelling));
  const uint8_t* text = nullptr;
  // The text is fetched inside the condition, so it stays null for built-in macros and for names
  // that are not macros. A user macro whose definition cannot be produced counts as undefined.
  if (node->ident_type == IDT_BUILTIN_MACRO)
    entry->bits = pushed_builtin;
  else if (node->ident_type != IDT_USER_MACRO ||
           (text = macro_definition_text(reader, node)) == nullptr)
    entry->bits = pushed_undefined;
  if (text != nullptr) {
    size_t n = std::strlen(reinterpret_cast<const char*>(text));
    // The newline is what cpp_pop_definition searches for as the end; the NUL keeps that search
    // inside the block.
    entry->saved_text = static_cast<uint8_t*>(malloc_or_exit(n + 2));
    std::memcpy(entry->saved_text, text, n);
    entry->saved_text[n] = '\n';
    entry->saved_text[n + 1] = 0;
    // Read only after macro_definition_text, which may have had to load or complete the definition
    // first.
    const auto* macro = static_cast<const cpp_macro_def*>(node->ident_value.macro);
    entry->line = macro->def_location;
    if (macro->from_system_header)
      entry->bits |= pushed_in_system_header;
    if (macro->used)
      entry->bits |= pushed_used;
  }
  // Added at the head, so pops of one name return its definitions in reverse order of the pushes.
  entry->next = reader->pushed_macros;
  reader->pushed_macros = entry;
}

// Removes the current definition first, then restores the saved state. When nothing was defined at
// the push, the removal is the whole job. The caller still owns the entry and frees it.
void cpp_pop_definition(cpp_processor* reader, pushed_macro* entry, cpp_ident_node* node) {
  if (reader->hooks.before_definition_change != nullptr)
    reader->hooks.before_definition_change(reader);
  if (node->ident_type == IDT_USER_MACRO || node->ident_type == IDT_BUILTIN_MACRO) {
    if (reader->hooks.on_undef != nullptr)
      reader->hooks.on_undef(reader, reader->directive_line, node);
    // Must come before free_macro_definition, as the check needs the definition.
    if (reader->options.warn_unused_macros)
      warn_if_unused_macro(reader, node, nullptr);
    free_macro_definition(node);
  }
  if (entry->bits & pushed_undefined)
    return;
  if (entry->bits & pushed_builtin) {
    restore_builtin_macro(reader, node);
    return;
  }
  const uint8_t* text = entry->saved_text;
  // The saved text starts with the name, which is skipped because the node is passed separately.
  // For "A 2" the name length is 1, so " 2" remains with length 2; a parameter list would follow
  // at the same place.
  const uint8_t* start = text + node->entry.length;
  const uint8_t* end =
      reinterpret_cast<const uint8_t*>(std::strchr(reinterpret_cast<const char*>(start), '\n'));
  size_t length = static_cast<size_t>(end - start);
  // A copy is needed to give the buffer the same 18 spare bytes that destringize provides, the
  // newline included.
  auto* copy = static_cast<uint8_t*>(calloc_or_exit(length + 18, 1));
  std::memcpy(copy, start, length);
  copy[length] = '\n';
  cpp_input_buffer* buffer = cpp_push_text_buffer(reader, copy, length, true);
  buffer->system_level = 1;
  clean_logical_line(reader);
  // The text was produced from a definition that had been accepted, so a failure here is an
  // internal error and not the user's.
  if (!create_macro_definition(reader, node, 0))
    internal_check_failed(__FILE__, __LINE__, "cpp_pop_definition");
  pop_scratch_buffer(reader);
  std::free(copy);
  auto* macro = static_cast<cpp_macro_def*>(node->ident_value.macro);
  // Puts back the place and flags from the push, whatever the redefinition set, such as the system
  // level forced on the buffer above.
  macro->def_location = entry->line;
  macro->from_system_header = (entry->bits & pushed_in_system_header) != 0;
  macro->used = (entry->bits & pushed_used) != 0;
}

void pragma_pop_macro(cpp_processor* reader) {
  cpp_ident_node* node = read_macro_name(reader, "pop");
  if (node == nullptr)
    return;
  const char* name = reinterpret_cast<const char*>(node->entry.spelling);
  // Walking the links rather than the entries lets the first or a middle entry be removed in the
  // same way. After pushes of A, B and A, a pop of A takes the last one and leaves B in place. A
  // pop without a matching push changes nothing.
  for (pushed_macro** link = &reader->pushed_macros; *link != nullptr; link = &(*link)->next) {
    pushed_macro* entry = *link;
    if (std::strcmp(entry->name, name) != 0)
      continue;
    *link = entry->next;
    cpp_pop_definition(reader, entry, node);
    std::free(entry->name);
    std::free(entry->saved_text);
    std::free(entry);
    return;
  }
}

void pragma_poison(cpp_processor* reader) {
  // Lets the line name identifiers that are already poisoned; both ways out of the loop reach the
  // reset at the end.
  reader->poisoned_ok = 1;
  for (;;) {
    const cpp_lexeme* token = _cpp_lex_token(reader);
    if (is_kind(token, tk::EOF_TOKEN))
      break;
    if (!is_kind(token, tk::NAME)) {
      // Names read before the bad token stay poisoned.
      cpp_report(reader, level_error, "invalid %<#pragma KOB poison%> directive");
      break;
    }
    cpp_ident_node* node = token->value.identifier.node;
    // A repeated name is skipped, so its record keeps the location of the first poisoning.
    if (node->ident_flags & IDF_POISONED)
      continue;
    if (node->ident_type == IDT_USER_MACRO || node->ident_type == IDT_BUILTIN_MACRO)
      cpp_report(reader, level_warning, "poisoning existing macro %qs",
                 reinterpret_cast<const char*>(node->entry.spelling));
    free_macro_definition(node);
    node->ident_flags |= IDF_POISONED | IDF_CHECK_USE;
    auto* record = reinterpret_cast<poison_record*>(identifier_table_lookup(
        reader->poison_table, node->entry.spelling, node->entry.length, true));
    record->location = token->location;
  }
  reader->poisoned_ok = 0;
}

void pragma_system_header(cpp_processor* reader) {
  if (in_main_file(reader)) {
    cpp_report(reader, level_warning, "%<#pragma system_header%> ignored outside include file");
    return;
  }
  check_directive_end(reader, reason_none);
  skip_directive_rest(reader);
  cpp_set_system_header(reader, true, false);
}

void pragma_dependency(cpp_processor* reader) {
  bool angle = false;
  location_t location = 0;
  char* name = read_header_name(reader, &angle, nullptr, &location);
  if (name == nullptr)
    return;
  // Negative means that the file was not found and positive that the current file is older; zero
  // says nothing.
  int ordering = compare_file_dates(reader, name, angle);
  if (ordering < 0) {
    cpp_report(reader, level_warning, "cannot find source file %s", name);
  } else if (ordering > 0) {
    cpp_report(reader, level_warning, "current file is older than %s", name);
    // Only peeked at, so that line_to_string still includes this token in the user's message.
    const cpp_lexeme* next = peek_token(reader, 0);
    if (!is_kind(next, tk::EOF_TOKEN)) {
      location_t where = next->location;
      // Blocked so that macro names in the message are printed as written.
      reader->expansion_blocked++;
      char* text = line_to_string(reader, nullptr);
      reader->expansion_blocked--;
      cpp_report_with_line(reader, level_warning, where, 0, "%s", text);
      std::free(text);
    }
  }
  std::free(name);
}

void report_pragma_string(cpp_processor* reader, bool error) {
  const cpp_lexeme* token = _cpp_lex_token(reader);
  cpp_string text{};
  cpp_string from{0, nullptr};
  if (is_kind(token, tk::STRING)) {
    from.length = token->value.text.length;
    from.text = token->value.text.text;
  }
  if (from.text != nullptr && interpret_string(reader, &from, 1, &text, tk::STRING)) {
    cpp_report(reader, error ? level_error : level_warning, "%s",
               reinterpret_cast<const char*>(text.text));
    std::free(const_cast<uint8_t*>(text.text));
  } else {
    cpp_report(reader, level_error, "invalid %<#pragma KOB %s%> directive",
               error ? "error" : "warning");
  }
}

void pragma_warning(cpp_processor* reader) {
  report_pragma_string(reader, false);
}

void pragma_error(cpp_processor* reader) {
  report_pragma_string(reader, true);
}

// Leaves allows_expansion at 0, so handle_pragma keeps macro expansion blocked while such a
// handler runs.
void register_internal(cpp_processor* reader, const char* space, const char* name,
                       pragma_handler handler) {
  pragma_entry* entry = register_pragma_entry(reader, space, name, false);
  if (entry != nullptr) {
    entry->is_internal = 1;
    entry->u.handler = handler;
  }
}

// Writes each name and, for a namespace, its contents right after it. restore_names walks in the
// same order, so no structure needs to be stored.
void save_names(const pragma_entry* list, char*** names, size_t* count, size_t* capacity) {
  for (; list != nullptr; list = list->next) {
    // Asking for two free slots leaves room for the terminating null too: with capacity 8 the
    // seventh name still fits, and the eighth grows the array to 24.
    if (*count + 2 > *capacity) {
      *capacity = *capacity * 2 + 8;
      *names = static_cast<char**>(realloc_or_exit(*names, *capacity * sizeof(char*)));
    }
    (*names)[(*count)++] =
        strdup_or_exit(reinterpret_cast<const char*>(list->name->entry.spelling));
    if (list->is_namespace)
      save_names(list->u.space, names, count, capacity);
  }
}

// The cursor is shared by the nested calls, so each level goes on where the inner one stopped. The
// registry must have the same entries in the same order as when it was saved; a null name ends the
// walk.
void restore_names(cpp_processor* reader, pragma_entry* list, char*** cursor) {
  for (; list != nullptr; list = list->next) {
    if (**cursor == nullptr)
      return;
    list->name = cpp_lookup_identifier(reader, **cursor);
    ++*cursor;
    if (list->is_namespace)
      restore_names(reader, list->u.space, cursor);
  }
}

} // namespace

// The first KOB call creates that namespace without name expansion, so a later registration in it
// that asks for name expansion is refused.
void register_internal_pragmas(cpp_processor* reader) {
  register_internal(reader, nullptr, "once", pragma_once);
  register_internal(reader, nullptr, "push_macro", pragma_push_macro);
  register_internal(reader, nullptr, "pop_macro", pragma_pop_macro);
  register_internal(reader, "KOB", "poison", pragma_poison);
  register_internal(reader, "KOB", "system_header", pragma_system_header);
  register_internal(reader, "KOB", "dependency", pragma_dependency);
  register_internal(reader, "KOB", "warning", pragma_warning);
  register_internal(reader, "KOB", "error", pragma_error);
}

void cpp_register_pragma(cpp_processor* reader, const char* space, const char* name,
                         pragma_handler handler, bool allows_expansion) {
  // handle_pragma calls the handler without testing it, so null has to be stopped here.
  if (handler == nullptr) {
    cpp_report(reader, level_internal, "registering pragma with NULL handler");
    return;
  }
  pragma_entry* entry = register_pragma_entry(reader, space, name, false);
  if (entry != nullptr) {
    entry->allows_expansion = allows_expansion;
    entry->u.handler = handler;
  }
}

void cpp_register_deferred_pragma(cpp_processor* reader, const char* space, const char* name,
                                  uint32_t identifier, bool allows_expansion,
                                  bool allows_name_expansion) {
  pragma_entry* entry = register_pragma_entry(reader, space, name, allows_name_expansion);
  if (entry != nullptr) {
    entry->is_deferred = 1;
    entry->allows_expansion = allows_expansion;
    entry->u.identifier = identifier;
  }
}

// Expansion is blocked on entry and released on exit, and each branch that lifts the block for a
// while puts it back. Only the deferred branch leaves early with a balance of its own.
void handle_pragma(cpp_processor* reader) {
  reader->expansion_blocked++;
  location_t first_location = 0;
  const cpp_lexeme* token = get_expanded_token_at(reader, &first_location);
  // Copied because reading the second word may reuse the token's storage.
  cpp_lexeme first = *token;
  unsigned count = 1;
  pragma_entry* entry = nullptr;
  cpp_lexeme second{};
  if (is_kind(token, tk::NAME)) {
    entry = lookup_pragma(reader->pragmas, token->value.identifier.node);
    if (entry != nullptr && entry->is_namespace) {
      // On a namespace entry this flag means that the next word may come from a macro, so the
      // block is lifted for exactly one token.
      bool expand = entry->allows_expansion != 0;
      if (expand)
        reader->expansion_blocked--;
      token = get_expanded_token(reader);
      if (expand)
        reader->expansion_blocked++;
      second = *token;
      entry = is_kind(token, tk::NAME) ? lookup_pragma(entry->u.space, token->value.identifier.node)
                                       : nullptr;
      count = 2;
    }
  }

  if (entry != nullptr && entry->is_deferred) {
    reader->directive_token.kind = kind_byte(tk::PRAGMA);
    reader->directive_token.location = first_location;
    reader->directive_token.flags = first.flags;
    reader->directive_token.value.pragma_id = entry->u.identifier;
    reader->in_pragma_tokens = 1;
    reader->pragma_expands = entry->allows_expansion;
    if (entry->allows_expansion)
      reader->expansion_blocked--;
    return;
  }
  if (entry != nullptr) {
    if (reader->hooks.on_line_change != nullptr)
      reader->hooks.on_line_change(reader, &first, 0);
    if (entry->allows_expansion)
      reader->expansion_blocked--;
    entry->u.handler(reader);
    if (entry->allows_expansion)
      reader->expansion_blocked++;
  } else if (reader->hooks.on_unknown_pragma != nullptr) {
    // Two tokens can go back only in the base context; within a macro context _cpp_backup_tokens
    // treats that as an internal error.
    if (count == 1 || reader->current_context->outer == nullptr) {
      _cpp_backup_tokens(reader, count);
    } else {
      // The namespace name came from a macro: both words go back as a context of their own.
      pool_buffer* block = get_pool_buffer(reader, 2 * (sizeof(cpp_lexeme) + sizeof(void*)));
      // One block holds the two tokens followed by the two pointers to them, which is the size
      // requested above.
      auto* tokens = reinterpret_cast<cpp_lexeme*>(block->base);
      tokens[0] = first;
      tokens[0].flags |= DO_NOT_EXPAND;
      tokens[1] = second;
      // The added space keeps the two words apart when they are printed.
      tokens[1].flags |= DO_NOT_EXPAND | WHITE_BEFORE;
      auto** pointers = reinterpret_cast<const cpp_lexeme**>(tokens + 2);
      pointers[0] = &tokens[0];
      pointers[1] = &tokens[1];
      push_pointer_context(reader, nullptr, block, pointers, 2);
    }
    reader->hooks.on_unknown_pragma(reader, reader->directive_line);
  }
  reader->expansion_blocked--;
}

int cpp_do_pragma_operator(cpp_processor* reader, location_t expansion_location) {
  reader->keep_tokens_depth++;
  const cpp_lexeme* string = nullptr;
  const cpp_lexeme* last = nullptr;
  bool ok = read_parenthesized_string(reader, true, &string, &last);
  reader->keep_tokens_depth--;
  reader->directive_token.kind = kind_byte(tk::PADDING);
  if (!ok) {
    cpp_report(reader, level_error, "%<_Pragma%> takes a parenthesized string literal");
    return 0;
  }
  size_t length = 0;
  uint8_t* text = destringize(string, &length);

  cpp_macro_context* saved_context = reader->current_context;
  cpp_lexeme* saved_slot = reader->next_slot;
  cpp_token_run* saved_run = reader->current_run;
  auto* fresh = new_zeroed_array_or_exit<cpp_macro_context>(1);
  // A fresh context without an outer one makes the text look like a line at file level, so reading
  // cannot run on into the macro around it.
  reader->current_context = fresh;

  cpp_input_buffer* below = reader->current_buffer;
  cpp_input_buffer* buffer = cpp_push_text_buffer(reader, text, length, true);
  if (below != nullptr) {
    buffer->file = below->file;
    buffer->system_level = below->system_level;
  }
  begin_directive_line(reader);
  location_t saved_override = reader->diagnostic_override;
  // Diagnostics from the temporary text are placed at the operator, as the text has no line of its
  // own.
  reader->diagnostic_override = expansion_location;
  clean_logical_line(reader);

  const directive_row* saved_directive = reader->current_directive;
  reader->current_directive = directive_row_at(row_pragma);
  handle_pragma(reader);
  bool deferred = is_kind(&reader->directive_token, tk::PRAGMA);
  if (deferred)
    reader->directive_token.flags |= FROM_PRAGMA_OPERATOR;
  finish_directive_line(reader, true);
  reader->current_directive = saved_directive;

  // The tokens to deliver: the deferred pragma's line, or one PADDING.
  size_t count = 0;
  // Grows by half each time it is full: 50, 75, 112.
  size_t capacity = 50;
  cpp_lexeme* collected = nullptr;
  if (deferred) {
    collected = new_array_or_exit<cpp_lexeme>(capacity);
    collected[count++] = reader->directive_token;
    collected[0].location = expansion_location;
    // Read as a directive's line is: the end of the text is the end, whatever consumed the
    // pragma's own end, and the buffer is not left for the one below.
    reader->directive_kind = 1;
    for (;;) {
      const cpp_lexeme* token = get_expanded_token(reader);
      if (count == capacity) {
        capacity += capacity / 2;
        collected =
            static_cast<cpp_lexeme*>(realloc_or_exit(collected, capacity * sizeof(cpp_lexeme)));
      }
      cpp_lexeme& copy = collected[count++];
      copy = *token;
      copy.location = expansion_location;
      // Any expansion allowed has happened by now, so the replay must not expand the tokens a
      // second time.
      copy.flags |= DO_NOT_EXPAND;
      if (is_kind(token, tk::EOF_TOKEN))
        copy.kind = kind_byte(tk::PRAGMA_EOL);
      if (is_kind(&copy, tk::PRAGMA_EOL))
        break;
    }
    reader->directive_kind = 0;
  } else if (reader->hooks.on_line_change != nullptr) {
    // Output resumes on a line of its own: the hook sees the slot of the next token.
    cpp_lexeme* next = make_temp_token(reader);
    next->kind = kind_byte(tk::PADDING);
    next->flags = 0;
    next->location = expansion_location;
    next->value.source = nullptr;
    reader->hooks.on_line_change(reader, next, 0);
  }

  // The file belongs to the buffer below, so the link is cut before this buffer is popped.
  buffer->file = nullptr;
  if (below != nullptr)
    below->system_level = buffer->system_level;
  // The buffer reads from text, so it has to be popped before the text is freed.
  pop_scratch_buffer(reader);
  std::free(text);
  reader->diagnostic_override = saved_override;
  for (cpp_macro_context* c = fresh; c != nullptr;) {
    cpp_macro_context* next = c->next;
    if (c->owned_buffer != nullptr)
      release_pool_buffers(reader, c->owned_buffer);
    std::free(c);
    c = next;
  }
  reader->current_context = saved_context;
  reader->next_slot = saved_slot;
  reader->current_run = saved_run;

  if (deferred) {
    // The block has room for count tokens and then count pointers. It is handed to the context
    // along with them, so the temporary array can go as soon as it is copied.
    size_t bytes = count * (sizeof(cpp_lexeme) + sizeof(const cpp_lexeme*));
    pool_buffer* block = get_pool_buffer(reader, bytes);
    auto* tokens = reinterpret_cast<cpp_lexeme*>(block->base);
    std::memcpy(tokens, collected, count * sizeof(cpp_lexeme));
    std::free(collected);
    auto** pointers = reinterpret_cast<const cpp_lexeme**>(tokens + count);
    for (size_t i = 0; i < count; ++i)
      pointers[i] = &tokens[i];
    // Pushed only after the saved context is back, so the tokens are read before the rest of the
    // surrounding expansion.
    push_pointer_context(reader, nullptr, block, pointers, static_cast<unsigned>(count));
  } else {
    push_single_token(reader, &reader->avoid_paste_token);
  }
  return 1;
}

// Returns a null-terminated array in which the array and each string are separate heap blocks. An
// empty registry still gives an array, holding just the null.
char** cpp_save_pragma_names(cpp_processor* reader) {
  char** names = nullptr;
  size_t count = 0, capacity = 0;
  save_names(reader->pragmas, &names, &count, &capacity);
  if (names == nullptr)
    names = static_cast<char**>(malloc_or_exit(sizeof(char*)));
  names[count] = nullptr;
  return names;
}

// Looks the names up again to give the entries nodes from the reader's present identifier table.
// The saved array is only read here and is not freed.
void cpp_restore_pragma_names(cpp_processor* reader, char** saved) {
  char** cursor = saved;
  restore_names(reader, reader->pragmas, &cursor);
}
