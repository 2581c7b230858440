// The conditional directives (#if, #ifdef, #ifndef, #elif, #elifdef, #elifndef, #else,
// #endif) with the per-buffer stack of open conditionals and the whole-file guard
// bookkeeping, and the assertions (#assert, #unassert, the "#" test of #if and the text
// entries).
#include <cstdlib>
#include <cstring>

#include "libpp/errors.h"
#include "libpp/if-expressions.h"
#include "libpp/lex.h"
#include "libpp/macro.h"
#include "libpp/reader.h"
#include "libpp/symtab.h"
#include "libutil/memory.h"

namespace {

// A macro flagged IDF_CONDITIONAL does not count as defined here, even though its node has a macro
// type.
bool is_defined(const cpp_ident_node* node) {
  return (node->ident_type == IDT_USER_MACRO || node->ident_type == IDT_BUILTIN_MACRO) &&
         !(node->ident_flags & IDF_CONDITIONAL);
}

// Pushes a record for a new conditional on the current buffer's stack and puts its first group
// into effect. The record is taken from the buffer_arena obstack, and handle_endif frees it from
// there, so records must be released in the reverse order of their creation.
void open_conditional(cpp_processor* reader, bool skip, uint32_t kind,
                      const cpp_ident_node* candidate) {
  obstack_blank(&reader->buffer_arena, sizeof(cond_record));
  auto* record = static_cast<cond_record*>(obstack_finish(&reader->buffer_arena));
  cpp_input_buffer* buffer = reader->current_buffer;
  record->line = reader->directive_line;
  record->define_location = 0;
  record->define_candidate = nullptr;
  record->next = buffer->innermost_conditional;
  // True when no later #elif or #else group may be taken, because either the enclosing group is
  // skipped or this first group is active. For "#if 0" in active text, skip is true and this is
  // false, so an #else can still be taken. Both this and was_skipping need the enclosing state, so
  // they are read before skipping_group is overwritten below.
  record->skip_else_groups = reader->skipping_group || !skip;
  record->was_skipping = reader->skipping_group != 0;
  record->kind = kind;
  // A candidate counts only while the file can still have a whole-file guard and none has been
  // found yet.
  record->guard_candidate =
      reader->guard_still_valid && reader->guard_macro == nullptr ? candidate : nullptr;
  // A conditional after a finished guard lies outside it: the file has no whole-file guard.
  if (reader->guard_macro != nullptr)
    reader->guard_still_valid = 0;
  reader->skipping_group = skip;
  buffer->innermost_conditional = record;
}

// Whether the node counts as defined for #ifdef and its kin, telling the client of its
// first use.
bool test_defined(cpp_processor* reader, cpp_ident_node* node) {
  bool defined = is_defined(node);
  // The hook runs only for a node not yet marked IDF_USED, and a false return from it overrides
  // the answer found above.
  if (!(node->ident_flags & IDF_USED) &&
      !_cpp_notify_macro_use(reader, node, reader->directive_line))
    defined = false;
  return defined;
}

// #ifdef and #ifndef.
void ifdef_common(cpp_processor* reader, bool negated) {
  // Stays true when the enclosing group is already skipped or the macro name is bad. In the second
  // case the group is skipped, but a following #else may still be taken.
  bool skip = true;
  const cpp_ident_node* candidate = nullptr;
  if (!reader->skipping_group) {
    cpp_ident_node* node = lex_macro_name(reader, false);
    if (node != nullptr) {
      bool defined = test_defined(reader, node);
      skip = negated ? defined : !defined;
      if (node->ident_type == IDT_USER_MACRO && node->ident_value.macro != nullptr)
        static_cast<cpp_macro_def*>(node->ident_value.macro)->used = 1;
      if (reader->hooks.on_macro_used != nullptr)
        reader->hooks.on_macro_used(reader, reader->directive_line, node);
      check_directive_end(reader, reason_none);
      // Only #ifndef can start an include guard; #ifdef leaves the candidate null.
      if (negated)
        candidate = node;
    }
  }
  // The record is opened even after an error or inside skipped text, so that the matching #endif
  // has something to pop.
  open_conditional(reader, skip, negated ? row_ifndef : row_ifdef, candidate);
}

void report_began_here(cpp_processor* reader, const cond_record* record) {
  cpp_report_with_line(reader, level_error, record->line, 0, "the conditional began here");
}

void elifdef_pedwarn(cpp_processor* reader, const char* name) {
  if (reader->options.is_cxx)
    cpp_report_pedwarning(reader, reason_cxx23_extensions,
                          "%<#%s%> before C++23 is a KOB extension", name);
  else
    cpp_report_pedwarning(reader, reason_pedantic, "%<#%s%> before C23 is a KOB extension", name);
}

// Moves the innermost conditional on to its next group. Given "#if 0", "#elif 1", "#elif 1", the
// first #elif clears skipping_group and sets skip_else_groups, so the second is skipped without
// its expression being evaluated.
void elif_common(cpp_processor* reader, uint32_t row) {
  const cpp_option_set& o = reader->options;
  const char* name = directive_row_name(row);
  cond_record* record = reader->current_buffer->innermost_conditional;
  if (record == nullptr) {
    cpp_report(reader, level_error, "%<#%s%> without %<#if%>", name);
    return;
  }
  // After the error the directive is still processed; handle_else has set skip_else_groups, so
  // this group is skipped.
  if (record->kind == row_else) {
    cpp_report(reader, level_error, "%<#%s%> after %<#else%>", name);
    report_began_here(reader, record);
  }
  record->kind = row_elif;
  bool pedantic_elifdef = !o.elifdef_supported && o.pedantic_mode;
  if (record->skip_else_groups) {
    // The extension is reported here only when control arrives from an active group, so
    // skipping_group must be tested before it is set below.
    if (row != row_elif && pedantic_elifdef && !reader->skipping_group)
      elifdef_pedwarn(reader, name);
    reader->skipping_group = 1;
  } else if (row == row_elif) {
    reader->skipping_group = cpp_eval_expression(reader, "#elif", nullptr) == 0;
    // Once a group is taken, the later ones are shut out; if this one is skipped too, the next
    // #elif or #else gets its chance.
    record->skip_else_groups = !reader->skipping_group;
  } else {
    cpp_ident_node* node = lex_macro_name(reader, false);
    // With a bad name skipping_group keeps its value. It is nonzero on this path, since no earlier
    // group was taken, so this group is skipped and later ones remain open.
    if (node != nullptr) {
      bool defined = test_defined(reader, node);
      if (reader->hooks.on_macro_used != nullptr)
        reader->hooks.on_macro_used(reader, reader->directive_line, node);
      check_directive_end(reader, reason_none);
      bool skip = row == row_elifdef ? !defined : defined;
      // The two differ only when this group is about to become active, which is when the
      // directive's meaning matters.
      if (pedantic_elifdef && skip != (reader->skipping_group != 0))
        elifdef_pedwarn(reader, name);
      reader->skipping_group = skip;
    }
    record->skip_else_groups = !reader->skipping_group;
  }
  // A conditional with a second group cannot be a whole-file guard.
  record->guard_candidate = nullptr;
}

} // namespace

void handle_ifdef(cpp_processor* reader) {
  ifdef_common(reader, false);
}

void handle_ifndef(cpp_processor* reader) {
  ifdef_common(reader, true);
}

void handle_if(cpp_processor* reader) {
  bool skip = true;
  // In skipped text the expression is not evaluated, so guard_from_expression is cleared;
  // otherwise a value left by an earlier #if would be passed on as this one's candidate.
  if (!reader->skipping_group)
    skip = cpp_eval_expression(reader, "#if", nullptr) == 0;
  else
    reader->guard_from_expression = nullptr;
  open_conditional(reader, skip, row_if, reader->guard_from_expression);
}

void handle_elif(cpp_processor* reader) {
  elif_common(reader, row_elif);
}

void handle_elifdef(cpp_processor* reader) {
  elif_common(reader, row_elifdef);
}

void handle_elifndef(cpp_processor* reader) {
  elif_common(reader, row_elifndef);
}

void handle_else(cpp_processor* reader) {
  cond_record* record = reader->current_buffer->innermost_conditional;
  if (record == nullptr) {
    cpp_report(reader, level_error, "%<#else%> without %<#if%>");
    return;
  }
  if (record->kind == row_else) {
    cpp_report(reader, level_error, "%<#else%> after %<#else%>");
    report_began_here(reader, record);
  }
  record->kind = row_else;
  // The #else group is active only if no earlier group was taken and the enclosing group is
  // active. The flag must be read before the next line sets it, which makes any stray #elif or
  // #else that follows skip its group.
  reader->skipping_group = record->skip_else_groups;
  record->skip_else_groups = true;
  record->guard_candidate = nullptr;
  if (!record->was_skipping && reader->options.warn_endif_labels)
    check_directive_end(reader, reason_endif_labels);
}

void handle_endif(cpp_processor* reader) {
  cpp_input_buffer* buffer = reader->current_buffer;
  cond_record* record = buffer->innermost_conditional;
  if (record == nullptr) {
    cpp_report(reader, level_error, "%<#endif%> without %<#if%>");
    return;
  }
  if (!record->was_skipping && reader->options.warn_endif_labels)
    check_directive_end(reader, reason_endif_labels);
  // Only an outermost conditional whose candidate has survived, with no #elif or #else, becomes
  // the file's guard. A conditional opened later clears guard_still_valid again in
  // open_conditional.
  if (record->next == nullptr && record->guard_candidate != nullptr) {
    reader->guard_still_valid = 1;
    reader->guard_macro = record->guard_candidate;
    reader->guard_location = record->line;
    reader->guard_define = nullptr;
    // A different macro defined inside the guard matters only if the guard macro itself is still
    // undefined here. With "#ifndef A_H", "#define A_HH" and "#endif", A_HH is recorded as
    // guard_define.
    if (record->define_candidate != nullptr && !is_defined(reader->guard_macro)) {
      reader->guard_define = record->define_candidate;
      reader->guard_define_location = record->define_location;
    }
  }
  buffer->innermost_conditional = record->next;
  reader->skipping_group = record->was_skipping;
  // Freeing an obstack object also frees whatever was allocated after it, so this comes last, once
  // the record's fields have been read.
  obstack_free(&reader->buffer_arena, record);
}

// Remembers an empty object-like macro defined directly inside the outermost guard candidate under
// another name, for handle_endif to judge. It records directive_line, so it must be called while
// the #define is still the current directive.
void note_define_after_guard(cpp_processor* reader, const cpp_ident_node* node) {
  if (!reader->guard_still_valid || reader->guard_macro != nullptr ||
      !reader->options.warn_header_guard || node->ident_type != IDT_USER_MACRO)
    return;
  auto* macro = static_cast<const cpp_macro_def*>(node->ident_value.macro);
  if (macro == nullptr || macro->function_like || macro->token_count != 0)
    return;
  cond_record* record = reader->current_buffer->innermost_conditional;
  if (record == nullptr || record->next != nullptr || record->guard_candidate == nullptr ||
      record->guard_candidate == node)
    return;
  record->define_candidate = node;
  record->define_location = reader->directive_line;
}

// ---- Assertions ----

namespace {

// The answer list link of an answer: the first field of its record.
cpp_macro_def** next_answer(cpp_macro_def* answer) {
  return reinterpret_cast<cpp_macro_def**>(&answer->params);
}

// Returns the address of the list head, so callers can insert or unlink through it; a null head
// means the predicate has no answers.
cpp_macro_def** answer_list(cpp_ident_node* predicate) {
  return reinterpret_cast<cpp_macro_def**>(&predicate->ident_value.answers);
}

// Answers match token by token in order; the counts are compared first so the loop stays within
// both arrays.
bool answers_equal(const cpp_macro_def* a, const cpp_macro_def* b) {
  if (a->token_count != b->token_count)
    return false;
  const cpp_lexeme* ta = macro_tokens(a);
  const cpp_lexeme* tb = macro_tokens(b);
  for (uint32_t i = 0; i < a->token_count; ++i)
    if (!tokens_equivalent(&ta[i], &tb[i]))
      return false;
  return true;
}

const cpp_lexeme* next_assertion_token(cpp_processor* reader) {
  const cpp_lexeme* token = get_expanded_token(reader);
  while (token->kind == kind_byte(tk::PADDING))
    token = get_expanded_token(reader);
  return token;
}

// Reads an answer after its "(" into the aligned buffer, uncommitted; null after an error.
cpp_macro_def* read_answer(cpp_processor* reader) {
  // Room for the record header is left in front of the tokens, so that the header can later be
  // built in place before them.
  size_t fixed = sizeof(cpp_macro_def);
  uint32_t count = 0;
  for (;;) {
    const cpp_lexeme* token = next_assertion_token(reader);
    // The first ")" ends the answer, as nested parentheses are not counted: "(a(b))" yields the
    // tokens "a", "(" and "b".
    if (token->kind == kind_byte(tk::CLOSE_PAREN))
      break;
    if (token->kind == kind_byte(tk::EOF_TOKEN)) {
      cpp_report(reader, level_error, "missing %<)%> to complete answer");
      return nullptr;
    }
    // The header plus the tokens so far and one more. Extending may replace aligned_buffer, so the
    // slot address is worked out afresh on each pass.
    size_t needed = fixed + (count + 1) * sizeof(cpp_lexeme);
    if (pool_buffer_room(reader->aligned_buffer) < needed)
      extend_pool_buffer(reader, &reader->aligned_buffer, needed);
    auto* slots = reinterpret_cast<cpp_lexeme*>(reader->aligned_buffer->front + fixed);
    slots[count++] = *token;
  }
  if (count == 0) {
    cpp_report(reader, level_error, "predicate%'s answer is empty");
    return nullptr;
  }
  if (pool_buffer_room(reader->aligned_buffer) < fixed)
    extend_pool_buffer(reader, &reader->aligned_buffer, fixed);
  cpp_macro_def* answer =
      new_macro_record(reader, MACRO_KIND_ASSERTION, reader->aligned_buffer->front);
  answer->token_count = count;
  // Space after the opening parenthesis is not part of the answer, so "( x)" is stored like "(x)".
  macro_tokens(answer)[0].flags &= static_cast<uint16_t>(~WHITE_BEFORE);
  return answer;
}

} // namespace

// Returns the link that points to the matching answer, or the null link at the end of the list.
// The caller tests *link and can remove the answer by assigning to it.
cpp_macro_def** find_answer(cpp_ident_node* predicate, const cpp_macro_def* answer) {
  cpp_macro_def** link = answer_list(predicate);
  while (*link != nullptr && !answers_equal(*link, answer))
    link = next_answer(*link);
  return link;
}

// Parses a predicate with an optional answer and returns the identifier node that holds its answer
// list, or null after an error. An answer handed back is still uncommitted in the aligned buffer.
cpp_ident_node* read_assertion(cpp_processor* reader, uint32_t kind, cpp_macro_def** answer) {
  cpp_ident_node* result = nullptr;
  *answer = nullptr;
  // Macro names in an assertion stand for themselves. The count is lowered at the single exit
  // below, so an early return from here on would leave expansion blocked.
  reader->expansion_blocked++;
  const cpp_lexeme* predicate = next_assertion_token(reader);
  if (predicate->kind == kind_byte(tk::EOF_TOKEN)) {
    cpp_report(reader, level_error, "assertion without predicate");
  } else if (predicate->kind != kind_byte(tk::NAME)) {
    cpp_report_with_line(reader, level_error, predicate->location, 0,
                         "predicate must be an identifier");
  } else {
    const cpp_ident_node* name = predicate->value.identifier.node;
    location_t where = predicate->location;
    const cpp_lexeme* token = next_assertion_token(reader);
    bool ok = true;
    if (token->kind == kind_byte(tk::OPEN_PAREN)) {
      *answer = read_answer(reader);
      ok = *answer != nullptr;
    } else if (kind == row_if) {
      // In #if a predicate may stand alone, as in "#if #machine && X"; the token just read belongs
      // to the expression and is put back.
      _cpp_backup_tokens(reader, 1);
    } else if (!(kind == row_unassert && token->kind == kind_byte(tk::EOF_TOKEN))) {
      // Only #unassert may end right after the predicate; #assert must give an answer.
      cpp_report_with_line(reader, level_error, where, 0, "missing %<(%> after predicate");
      ok = false;
    }
    if (ok) {
      // The predicate is looked up with a leading "#", which keeps "#machine" apart from a macro
      // called machine. The length is passed explicitly, so no terminator is written.
      size_t length = name->entry.length;
      auto* spelling = static_cast<uint8_t*>(malloc_or_exit(length + 1));
      spelling[0] = '#';
      std::memcpy(spelling + 1, name->entry.spelling, length);
      result = cpp_lookup_identifier(reader, spelling, length + 1);
      std::free(spelling);
    }
  }
  reader->expansion_blocked--;
  return result;
}

void handle_assert(cpp_processor* reader) {
  cpp_macro_def* answer = nullptr;
  cpp_ident_node* predicate = read_assertion(reader, row_assert, &answer);
  if (predicate == nullptr)
    return;
  // A duplicate is rejected before the commit, so its record takes no lasting space. The answer
  // cannot be null here, because read_assertion fails an #assert without one.
  if (*find_answer(predicate, answer) != nullptr) {
    cpp_report(reader, level_warning, "%qs re-asserted",
               reinterpret_cast<const char*>(predicate->entry.spelling) + 1);
    return;
  }
  // Header and tokens are committed as one block, so an answer of three tokens takes the header
  // size plus three lexemes. Nothing else may use the aligned buffer between read_answer and this
  // commit. The new answer then goes to the head of the list.
  size_t size = sizeof(cpp_macro_def) + answer->token_count * sizeof(cpp_lexeme);
  answer = static_cast<cpp_macro_def*>(commit_aligned(reader, size));
  *next_answer(answer) = *answer_list(predicate);
  *answer_list(predicate) = answer;
  check_directive_end(reader, reason_none);
}

void handle_unassert(cpp_processor* reader) {
  cpp_macro_def* answer = nullptr;
  cpp_ident_node* predicate = read_assertion(reader, row_unassert, &answer);
  if (predicate == nullptr)
    return;
  // With an answer only that one is unlinked, and one that was never asserted is ignored without a
  // message. Without an answer the whole predicate is cleared, and read_assertion has already seen
  // the end of the line.
  if (answer != nullptr) {
    cpp_macro_def** link = find_answer(predicate, answer);
    if (*link != nullptr)
      *link = *next_answer(*link);
    check_directive_end(reader, reason_none);
  } else {
    free_macro_definition(predicate);
  }
}

// Evaluates an assertion inside #if. It returns true on a syntax error, with *value set to 0;
// otherwise it returns false and the result is in *value.
bool cpp_test_assertion(cpp_processor* reader, int* value) {
  cpp_macro_def* answer = nullptr;
  cpp_ident_node* predicate = read_assertion(reader, row_if, &answer);
  *value = 0;
  if (predicate == nullptr) {
    // If the failed parse consumed the end-of-line token, it is put back for the expression
    // evaluator to find. At the base of a token run there is no previous slot to look at.
    const cpp_lexeme* last =
        reader->next_slot == reader->current_run->base ? nullptr : reader->next_slot - 1;
    if (last != nullptr && last->kind == kind_byte(tk::EOF_TOKEN))
      _cpp_backup_tokens(reader, 1);
    return true;
  }
  cpp_macro_def* first = *answer_list(predicate);
  // After "#assert machine(x)", "#machine" and "#machine(x)" give 1 while "#machine(y)" gives 0.
  if (first != nullptr)
    *value = answer == nullptr || *find_answer(predicate, answer) != nullptr;
  return false;
}

namespace {

// Rewrites "name=answer" in directive form and runs it as #assert or #unassert. The text
// "machine=x" becomes "machine(x)" and a newline; anything after a newline in the input is
// dropped.
void run_assertion_text(cpp_processor* reader, const char* text, uint32_t row) {
  size_t length = std::strlen(text);
  // Two more for "(" ... ")", a newline and room for the line cleaner to read past it.
  auto* copy = static_cast<char*>(calloc_or_exit(length + 19, 1));
  size_t n = 0;
  bool answer = false;
  for (size_t i = 0; i < length && text[i] != '\n'; ++i) {
    // Only the first "=" opens the answer, so "a=b=c" becomes "a(b=c)".
    if (text[i] == '=' && !answer) {
      copy[n++] = '(';
      answer = true;
    } else {
      copy[n++] = text[i];
    }
  }
  if (answer)
    copy[n++] = ')';
  // The newline is written but not counted in the length n passed on below.
  copy[n] = '\n';
  run_directive_text(reader, static_cast<int>(row), copy, n);
  std::free(copy);
}

} // namespace

// Text without "=" has no answer, so it ends in the error for a missing "(".
void cpp_assert(cpp_processor* reader, const char* text) {
  run_assertion_text(reader, text, row_assert);
}

// Text without "=" removes the predicate's whole answer list.
void cpp_unassert(cpp_processor* reader, const char* text) {
  run_assertion_text(reader, text, row_unassert);
}
