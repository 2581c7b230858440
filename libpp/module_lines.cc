// C++ module control lines: a line starting with "export", "import", "module" or
// "__import" (with module lines enabled) is tokenized like a deferred pragma when the next
// tokens make it one; its keywords get internal nodes that no source identifier can name,
// and macros where a keyword or a module name stands are diagnosed.
#include <cstdint>

#include "libpp/lex.h"
#include "libpp/macro.h"
#include "libpp/symtab.h"

namespace {

// The slots of reader->module_keywords.
constexpr int keyword_export = 0;
constexpr int keyword_module = 2;
constexpr int keyword_import = 4;
constexpr int keyword_dunder_import = 6;

bool is_kind(const cpp_lexeme* token, cpp_token_kind kind) {
  return token->kind == kind_byte(kind);
}

// A macro of that name would expand where the line needs the name itself.
bool names_macro(cpp_processor* reader, const cpp_lexeme* token, bool user_only_object_like) {
  cpp_ident_node* node = token->value.identifier.node;
  if (node->ident_type != IDT_USER_MACRO && node->ident_type != IDT_BUILTIN_MACRO)
    return false;
  if (node->ident_flags & IDF_CONDITIONAL)
    return false;
  if (!(node->ident_flags & IDF_USED) && !_cpp_notify_macro_use(reader, node, token->location))
    return false;
  if (user_only_object_like && node->ident_type == IDT_USER_MACRO) {
    const auto* macro = static_cast<const cpp_macro_def*>(node->ident_value.macro);
    if (macro != nullptr && macro->function_like)
      return false;
  }
  return true;
}

void enter_line_state(cpp_processor* reader) {
  reader->in_pragma_tokens = 1;
  if (!reader->pragma_expands)
    reader->expansion_blocked++;
}

void leave_line_state(cpp_processor* reader) {
  if (!reader->in_pragma_tokens)
    return;
  reader->in_pragma_tokens = 0;
  if (!reader->pragma_expands)
    reader->expansion_blocked--;
}

// Pushes back the `count` tokens scanned after the line's first one, `last` the latest of
// them; a final PRAGMA_EOL is dropped, the line's end then gives a fresh one (or none
// outside a module line).
void push_back(cpp_processor* reader, unsigned count, const cpp_lexeme* last) {
  if (count == 0)
    return;
  backup_lexed_tokens(reader, count);
  if (is_kind(last, tk::PRAGMA_EOL))
    reader->lookahead_count--;
}

} // namespace

void check_module_directive(cpp_processor* reader, const cpp_lexeme* first) {
  const cpp_option_set& o = reader->options;
  cpp_ident_node* const* words = reader->module_keywords;
  reader->pragma_expands = 1;
  enter_line_state(reader);
  reader->directive_line = first->location;
  reader->keep_comments = 0;

  // The tokens scanned after the first lie in consecutive slots: they go back together.
  unsigned count = 0;
  const cpp_lexeme* keyword = first;
  if (first->value.identifier.node == words[keyword_export]) {
    keyword = _cpp_lex_token(reader);
    ++count;
  }
  bool import = false;
  bool module = false;
  if (is_kind(keyword, tk::NAME) &&
      (keyword->value.identifier.node->ident_flags & IDF_MODULE_KEYWORD)) {
    const cpp_ident_node* node = keyword->value.identifier.node;
    import = node == words[keyword_import] || node == words[keyword_dunder_import];
    module = node == words[keyword_module];
  }
  const cpp_lexeme* next = nullptr;
  if (import || module) {
    if (import)
      reader->header_name_ok = 1;
    next = _cpp_lex_token(reader);
    ++count;
    if (import)
      import = is_kind(next, tk::NAME) || is_kind(next, tk::COLON) || is_kind(next, tk::LESS) ||
               is_kind(next, tk::HEADER_NAME) ||
               (is_kind(next, tk::STRING) && next->value.text.text[0] != 'R');
    else
      module = is_kind(next, tk::NAME) || is_kind(next, tk::COLON) || is_kind(next, tk::SEMICOLON);
  }

  if (!import && !module) {
    reader->keep_comments = !o.drop_comments;
    leave_line_state(reader);
    reader->header_name_ok = 0;
    push_back(reader, count, next != nullptr ? next : keyword);
    return;
  }

  if (o.already_preprocessed) {
    // Preprocessed input is not expanded again.
    reader->pragma_expands = 0;
    reader->expansion_blocked++;
  }
  if (module && reader->current_buffer->previous != nullptr)
    cpp_report_with_line(reader, level_error, keyword->location, 0,
                         "module control-line cannot be in included file");

  auto mark_keyword = [&](const cpp_lexeme* token) {
    auto* writable = const_cast<cpp_lexeme*>(token);
    writable->flags |= DO_NOT_EXPAND;
    if (names_macro(reader, token, true))
      cpp_report_with_line(
          reader, level_error, token->location, 0,
          "module control-line %qs cannot be an object-like macro",
          reinterpret_cast<const char*>(token->value.identifier.node->entry.spelling));
  };
  if (keyword != first)
    mark_keyword(first);
  mark_keyword(keyword);
  bool dunder = keyword->value.identifier.node == words[keyword_dunder_import];
  auto* writable_keyword = const_cast<cpp_lexeme*>(keyword);
  writable_keyword->value.identifier.node = words[import ? keyword_import + 1 : keyword_module + 1];
  if (keyword != first)
    const_cast<cpp_lexeme*>(first)->value.identifier.node = words[keyword_export + 1];

  bool after_export = keyword != first;
  if (import) {
    if (dunder)
      reader->header_token_countdown = after_export ? 19 : 18;
    else
      reader->header_token_countdown =
          2 + (after_export ? 1 : 0) + (o.already_preprocessed ? 16 : 0);
  } else {
    reader->header_token_countdown = 0;
  }

  if (module && is_kind(next, tk::NAME)) {
    // The module name and partition.
    bool partition = false;
    const cpp_lexeme* token = next;
    for (;;) {
      auto* name = const_cast<cpp_lexeme*>(token);
      name->flags |= DO_NOT_EXPAND;
      if (names_macro(reader, token, true))
        cpp_report_with_line(
            reader, level_error, token->location, 0,
            partition ? "module partition %qs cannot be an object-like macro"
                      : "module name %qs cannot be an object-like macro",
            reinterpret_cast<const char*>(token->value.identifier.node->entry.spelling));
      token = _cpp_lex_token(reader);
      ++count;
      if (is_kind(token, tk::DOT) || (is_kind(token, tk::COLON) && !partition)) {
        partition |= is_kind(token, tk::COLON);
        token = _cpp_lex_token(reader);
        ++count;
        if (!is_kind(token, tk::NAME))
          break;
        continue;
      }
      if (is_kind(token, tk::OPEN_PAREN)) {
        cpp_report_with_line(reader, level_error, token->location, 0,
                             partition ? "module partition followed by %<(%>"
                                       : "module name followed by %<(%>");
      } else if (is_kind(token, tk::NAME) && names_macro(reader, token, false)) {
        const_cast<cpp_lexeme*>(token)->flags |= COLON_PAIR;
      }
      break;
    }
    if (is_kind(token, tk::PRAGMA_EOL))
      enter_line_state(reader);
    next = token;
  }
  push_back(reader, count, next);
}
