// Macro definitions: the parameter list and body of a #define become a record built in place
// in the reader's aligned buffer, with every check on "#", "##" and __VA_OPT__; the record is
// installed on the name's node after the redefinition checks. Also the other operations on
// whole definitions: freeing, the unused-macro warning, comparison, the definition text for
// clients, lazy and deferred definitions, and the text entries that define macros.
#include "libpp/macro.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "libpp/lex.h"
#include "libpp/symtab.h"
#include "libpp/traditional-mode.h"
#include "libutil/memory.h"

namespace {

// The old meaning of a parameter's node while a definition is parsed.
struct param_save {
  cpp_ident_node* node;
  // The node's whole value as raw bits, so that whichever member was in use comes back unchanged.
  uint64_t value;
  uint32_t type;
};

const char* name_of(const cpp_ident_node* node) {
  return reinterpret_cast<const char*>(node->entry.spelling);
}

// Grows the buffer to at least size bytes and never shrinks it. Contents survive but may move, so
// pointers into it must be fetched again. Saved parameters and the text from macro_definition_text
// share this buffer, and a new use overwrites the last.
void grow_scratch(cpp_processor* reader, size_t size) {
  if (reader->macro_scratch_size >= size)
    return;
  reader->macro_scratch = static_cast<uint8_t*>(realloc_or_exit(reader->macro_scratch, size));
  reader->macro_scratch_size = static_cast<uint32_t>(size);
}

// Lexes one token without expansion into the given slot, so that diagnostics made while it
// is scanned point at it.
void lex_into(cpp_processor* reader, cpp_lexeme* slot) {
  // The scanner takes its target from next_slot, so the old value has to go back before anything
  // else is lexed.
  cpp_lexeme* saved = reader->next_slot;
  reader->next_slot = slot;
  scan_one_token(reader);
  reader->next_slot = saved;
}

bool is_kind(const cpp_lexeme* token, tk kind) {
  return token->kind == kind_byte(kind);
}

// The parameter list after "("; answers false after reporting. *count is the number of
// parameters saved either way.
bool parse_parameters(cpp_processor* reader, unsigned* count, bool* variadic) {
  const cpp_option_set& o = reader->options;
  // True right after a parameter name, when a comma, an ellipsis or the closing parenthesis may
  // follow. "(a, b...)" runs name, comma, name, ellipsis, and ends with two parameters and
  // *variadic set.
  bool after_name = false;
  for (;;) {
    const cpp_lexeme* token = _cpp_lex_token(reader);
    switch (static_cast<tk>(token->kind)) {
    case tk::COMMENT:
      // Comment tokens are skipped only while drop_comments_in_macros is off; with it on, one is
      // reported as out of place.
      if (!o.drop_comments_in_macros)
        continue;
      break;
    case tk::NAME:
      // Two names in a row, or a name after the ellipsis, are errors.
      if (after_name || *variadic)
        break;
      if (!save_macro_parameter(reader, *count, token->value.identifier.node,
                                token->value.identifier.spelling))
        return false;
      ++*count;
      after_name = true;
      continue;
    case tk::CLOSE_PAREN:
      // "()" is accepted because no parameter was read, but in "(a,)" the comma cleared after_name
      // and the count is 1, so a name is still expected.
      if (after_name || *variadic || *count == 0)
        return true;
      break;
    case tk::COMMA:
      if (after_name && !*variadic) {
        after_name = false;
        continue;
      }
      break;
    case tk::ELLIPSIS:
      if (*variadic)
        break;
      // A bare "..." adds va_args_node as a parameter of its own, so "(a, ...)" has two. After a
      // name, as in "args...", the ellipsis marks that parameter and adds none.
      if (!after_name) {
        cpp_ident_node* va_args = reader->va_args_node;
        if (!save_macro_parameter(reader, *count, va_args, va_args))
          return false;
        ++*count;
        // Stays set while the body is lexed; parse_definition clears it on success and on failure.
        reader->va_args_ok = 1;
        if (!o.c99 && o.pedantic_mode && o.warn_variadic_features)
          cpp_report_pedwarning(reader, reason_variadic_macros,
                                o.is_cxx ? "anonymous variadic macros were introduced in C++11"
                                         : "anonymous variadic macros were introduced in C99");
        else if (o.c90_compat_warning > 0 && !o.is_cxx)
          cpp_report(reader, level_warning, "anonymous variadic macros were introduced in C99");
      } else if (o.pedantic_mode && o.warn_variadic_features) {
        cpp_report_pedwarning(reader, reason_variadic_macros,
                              o.is_cxx ? "ISO C++ does not permit named variadic macros"
                                       : "ISO C does not permit named variadic macros");
      }
      *variadic = true;
      continue;
    default:
      break;
    }
    // A token that does not belong here.
    if (*variadic)
      cpp_report(reader, level_error, "expected %<)%> after %<...%>");
    else if (is_kind(token, tk::EOF_TOKEN))
      cpp_report(reader, level_error,
                 after_name ? "expected %<)%> before end of line"
                            : "expected parameter name before end of line");
    else
      cpp_report(reader, level_error,
                 after_name ? "expected %<,%> or %<)%>, found %qs"
                            : "expected parameter name, found %qs",
                 reinterpret_cast<const char*>(token_as_text(reader, token)));
    // The parameters saved so far are still marked on their nodes, so the caller must restore
    // *count of them.
    return false;
  }
}

// The characters that keep an OTHER token from needing whitespace after a macro name.
bool is_basic_punctuation(uint8_t c) {
  // strchr also matches the terminator, so a zero byte is excluded first. Characters such as '@',
  // '$' and '`' are not in the set.
  return c != 0 && std::strchr("!\"#%&'()*+,-./:;<=>?[\\]^{|}~", c) != nullptr;
}

void warn_missing_whitespace(cpp_processor* reader, const cpp_lexeme* token) {
  const cpp_option_set& o = reader->options;
  // With the c99 option the complaint is a pedwarn for any token. Otherwise the token decides: '@'
  // forms and unusual OTHER characters get a pedwarn, the rest a plain warning.
  if (o.c99) {
    cpp_report(reader, level_pedwarn,
               o.is_cxx ? "ISO C++11 requires whitespace after the macro name"
                        : "ISO C99 requires whitespace after the macro name");
    return;
  }
  bool serious = is_kind(token, tk::ATSIGN) || is_kind(token, tk::AT_NAME) ||
                 is_kind(token, tk::OBJC_STRING) ||
                 (is_kind(token, tk::OTHER) && !is_basic_punctuation(token->value.text.text[0]));
  cpp_report(reader, serious ? level_pedwarn : level_warning,
             "missing whitespace after the macro name");
}

// "macro argument would be stringified" for each parameter spelled inside the literal.
void warn_stringified_in_traditional(cpp_processor* reader, const cpp_macro_def* macro,
                                     const cpp_lexeme* token, cpp_ident_node* const* params) {
  // Splits the literal into identifier-like runs and compares each whole run with the parameters.
  // With parameter x, the literal "x + x1" gives one warning: x matches, while x1 has another
  // length.
  const uint8_t* p = token->value.text.text;
  const uint8_t* limit = p + token->value.text.length;
  bool dollar = reader->options.dollar_identifiers;
  auto starts = [dollar](uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (dollar && c == '$');
  };
  // Skips an encoding prefix and the opening quote, so that a prefix letter is not taken for a
  // parameter.
  while (p < limit && *p != '"' && *p != '\'')
    ++p;
  if (p < limit)
    ++p;
  while (p < limit) {
    if (!starts(*p)) {
      ++p;
      continue;
    }
    const uint8_t* start = p;
    // Digits continue a run but do not start one.
    while (p < limit && (starts(*p) || (*p >= '0' && *p <= '9')))
      ++p;
    size_t n = static_cast<size_t>(p - start);
    for (unsigned i = 0; i < macro->param_count; ++i) {
      const cpp_ident_node* param = params[i];
      if (param->entry.length == n && std::memcmp(param->entry.spelling, start, n) == 0) {
        cpp_report_warning_with_line(reader, reason_traditional, token->location, 0,
                                     "macro argument %qs would be stringified in traditional C",
                                     name_of(param));
        break;
      }
    }
  }
}

// Parses the body of an ISO definition; the record, committed, or null after an error.
cpp_macro_def* parse_definition(cpp_processor* reader) {
  const cpp_option_set& o = reader->options;
  cpp_lexeme first;
  // The first token goes into a local because the record has no place yet: parse_parameters
  // collects its pointers at the front of the same aligned buffer, and they must be committed
  // before the record is started there.
  lex_into(reader, &first);

  bool function_like = false;
  bool variadic = false;
  unsigned param_count = 0;
  cpp_ident_node** params = nullptr;
  bool ok = true;
  // Whitespace decides the form: "F (x)" is object-like with a body starting at the parenthesis,
  // while "F(x)" has a parameter list.
  if (first.flags & WHITE_BEFORE) {
    // The first token of an object-like body.
  } else if (is_kind(&first, tk::OPEN_PAREN)) {
    function_like = true;
    ok = parse_parameters(reader, &param_count, &variadic);
    // Committing moves the buffer front past the pointer array, so the record does not overwrite
    // it.
    if (ok && param_count != 0)
      params = static_cast<cpp_ident_node**>(
          commit_aligned(reader, param_count * sizeof(cpp_ident_node*)));
  } else if (is_kind(&first, tk::EOF_TOKEN) ||
             (is_kind(&first, tk::COMMENT) && !o.drop_comments_in_macros)) {
    // An empty body, or a kept comment as its first token.
  } else {
    warn_missing_whitespace(reader, &first);
  }

  cpp_macro_def* macro = nullptr;
  if (ok) {
    reserve_aligned(reader, sizeof(cpp_macro_def) + sizeof(cpp_lexeme));
    macro = new_macro_record(reader, MACRO_KIND_ISO, reader->aligned_buffer->front);
    unsigned count = 0;
    if (function_like) {
      macro->variadic = variadic;
      macro->param_count = static_cast<uint16_t>(param_count);
      macro->params = params;
      macro->function_like = 1;
    } else {
      // An object-like macro has already read its first body token, so it becomes token 0 and the
      // loop must handle it before lexing more.
      macro_tokens(macro)[0] = first;
      count = 1;
    }

    // There is no argument to inspect during a definition; the tracker serves here to find
    // misplaced __VA_OPT__ syntax, and only its error answer is used.
    va_opt_tracker tracker(reader, nullptr, variadic);
    bool first_pending = !function_like;
    bool following_paste = false;
    location_t paste_location = 0;
    bool extra_pastes = false;
    for (;;) {
      cpp_lexeme* token;
      if (first_pending) {
        first_pending = false;
        token = &macro_tokens(macro)[0];
      } else {
        // Reserving room may give the buffer a new front, so the record and token pointers are
        // derived again each round. Nothing is committed yet, so pointers kept from an earlier
        // round would be stale.
        reserve_aligned(reader, sizeof(cpp_macro_def) + (count + 1) * sizeof(cpp_lexeme));
        macro = reinterpret_cast<cpp_macro_def*>(reader->aligned_buffer->front);
        token = &macro_tokens(macro)[count];
        lex_into(reader, token);
        ++count;
      }
      cpp_lexeme* tokens = macro_tokens(macro);

      // save_macro_parameter marked the parameter nodes, so the node type alone tells a parameter
      // from an ordinary name. The stored index starts at 1, and the spelling is kept for printing
      // the definition.
      if (is_kind(token, tk::NAME) && token->value.identifier.node->ident_type == IDT_MACRO_PARAM) {
        uint16_t number = token->value.identifier.node->ident_value.param_number;
        cpp_ident_node* spelling = token->value.identifier.spelling;
        token->kind = kind_byte(tk::MACRO_ARG);
        token->value.argument.index = number;
        token->value.argument.spelling = spelling;
      } else if (o.warn_traditional && param_count != 0 &&
                 (is_kind(token, tk::STRING) || is_kind(token, tk::CHAR))) {
        warn_stringified_in_traditional(reader, macro, token, params);
      }

      // Folds "#" and its operand into one token in the slot of the "#". For "# x" the count drops
      // from 2 to 1, and the remaining token is the argument with STRINGIFY_OPERAND set.
      if (function_like && count >= 2 && is_kind(&tokens[count - 2], tk::HASH)) {
        if (is_kind(token, tk::MACRO_ARG) ||
            (variadic && is_kind(token, tk::NAME) &&
             token->value.identifier.node == reader->va_opt_node)) {
          cpp_lexeme* hash = &tokens[count - 2];
          // The space before the operand lies between "#" and the parameter, so it moves to
          // OPERATOR_WHITE_BEFORE; the merged token's WHITE_BEFORE comes from the "#".
          uint16_t flags = token->flags & ~WHITE_BEFORE;
          if (token->flags & WHITE_BEFORE)
            flags |= OPERATOR_WHITE_BEFORE;
          if (hash->flags & DIGRAPH_SPELLING)
            flags |= OPERATOR_DIGRAPH;
          flags |= STRINGIFY_OPERAND | (hash->flags & WHITE_BEFORE);
          *hash = *token;
          // Has to follow the copy, which overwrote the flags of the "#" with the operand's.
          hash->flags = flags;
          --count;
          // The checks below, the tracker among them, must see the merged token.
          token = hash;
        } else if (o.language != CLK_ASM) {
          cpp_report_at_location(reader, level_error, tokens[count - 2].location,
                                 "%<#%> is not followed by a macro parameter");
          ok = false;
          break;
        }
      }

      if (is_kind(token, tk::EOF_TOKEN)) {
        // following_paste still describes the token before the end, because it is updated further
        // down. If it is set, the body ends in "##".
        if (following_paste) {
          cpp_report_at_location(reader, level_error, paste_location,
                                 "%<##%> cannot appear at either end of a macro expansion");
          ok = false;
        } else if (!tracker.complete()) {
          ok = false;
        }
        // The end marker took a slot but is not part of the body, so an empty object-like body
        // goes from 1 to 0.
        --count;
        break;
      }

      if (is_kind(token, tk::PASTE)) {
        // The count already includes this token, so 1 means the "##" opens the body.
        if (count == 1) {
          cpp_report_at_location(reader, level_error, token->location,
                                 "%<##%> cannot appear at either end of a macro expansion");
          ok = false;
          break;
        }
        // A "##" directly after another has no left operand to carry it, so it stays as a token
        // and records its position. In "a ## ## b" the second one gets index 1.
        if (following_paste) {
          extra_pastes = true;
          token->value.paste_index = count - 1;
        } else {
          // The usual "##" becomes a flag on its left operand and gives up its slot, which the
          // next token reuses.
          --count;
          cpp_lexeme* left = &tokens[count - 1];
          left->flags |= PASTE_LEFT_OPERAND;
          if (token->flags & DIGRAPH_SPELLING)
            left->flags |= OPERATOR_DIGRAPH;
          if (token->flags & WHITE_BEFORE)
            left->flags |= OPERATOR_WHITE_BEFORE;
        }
        following_paste = true;
        paste_location = token->location;
      } else {
        following_paste = false;
      }

      // For a folded "##", token still points at the slot just given up. Its contents are intact
      // until the next token is lexed, so the tracker sees the paste.
      if (tracker.update(token) == va_opt_tracker::error) {
        ok = false;
        break;
      }
    }

    if (ok) {
      macro->token_count = count;
      cpp_lexeme* tokens = macro_tokens(macro);
      // The gap after the name or parameter list does not belong to the body.
      if (count != 0)
        tokens[0].flags &= ~WHITE_BEFORE;
      if (extra_pastes) {
        // Moves the extra pastes to the end while both groups keep their order: "a ## ## b" is
        // stored as a, b, "##". The front part can then be walked as plain tokens, and paste_index
        // still tells where each paste stood.
        std::stable_partition(tokens, tokens + count,
                              [](const cpp_lexeme& t) { return !is_kind(&t, tk::PASTE); });
        macro->has_extra_pastes = 1;
      }
      // Only now does the record become permanent, at its exact size. After an error it was merely
      // reserved, and the space is free for the next use.
      macro = static_cast<cpp_macro_def*>(
          commit_aligned(reader, sizeof(cpp_macro_def) + count * sizeof(cpp_lexeme)));
    }
  }

  // Runs after errors too, since a parameter node left marked would be misread in later source.
  // param_count is right even when the list was broken off.
  reader->va_args_ok = 0;
  restore_macro_parameters(reader, param_count);
  return ok ? macro : nullptr;
}

// The redefinition, keyword and protection checks, then the node takes the definition.
void install_macro(cpp_processor* reader, cpp_ident_node* node, cpp_macro_def* macro,
                   location_t name_location) {
  const cpp_option_set& o = reader->options;
  // Without a name location the record keeps the directive line set by new_macro_record.
  if (name_location != 0)
    macro->def_location = name_location;
  const char* name = name_of(node);
  bool reserved = node_has_prefix(node, "__") || node_has_prefix(node, "_P");

  // Applies to protected names without a reserved prefix, and not to definitions made through the
  // API. In C++ a function-like "likely" or "unlikely" is exempt, an object-like one is not.
  if (o.warn_keyword_macro && !o.defining_from_api && (node->ident_flags & IDF_PROTECTED) &&
      !reserved &&
      !(o.is_cxx && macro->function_like &&
        (node_is_name(node, "likely") || node_is_name(node, "unlikely")))) {
    if (o.pedantic_mode && o.is_cxx && o.language > CLK_CXX23)
      cpp_report_pedwarning_with_line(reader, reason_keyword_macro, macro->def_location, 0,
                                      "keyword %qs defined as macro", name);
    else
      cpp_report_warning_with_line(reader, reason_keyword_macro, macro->def_location, 0,
                                   "keyword %qs defined as macro", name);
  }

  bool is_macro = node->ident_type == IDT_USER_MACRO || node->ident_type == IDT_BUILTIN_MACRO;
  if (is_macro) {
    // Must happen while the node still holds the old definition, since that is the one being
    // checked.
    if (o.warn_unused_macros)
      warn_if_unused_macro(reader, node, nullptr);
    bool diagnose;
    // Chooses whether the redefinition is reported. Protected names are, unless the keyword
    // warning is on and the name is not reserved, in which case the check above deals with it.
    // Builtins follow their option, conditional macros are let through, and other macros are
    // reported only if the definitions differ.
    if ((node->ident_flags & IDF_PROTECTED) && !o.defining_from_api &&
        !(o.warn_keyword_macro && !reserved)) {
      diagnose = true;
    } else if (node->ident_type == IDT_BUILTIN_MACRO) {
      diagnose = o.warn_builtin_redefined;
    } else if (node->ident_flags & IDF_CONDITIONAL) {
      diagnose = false;
    } else {
      auto* old = static_cast<cpp_macro_def*>(node->ident_value.macro);
      // A null pointer on a macro node stands for a deferred definition, fetched here for the
      // comparison. If none can be fetched there is nothing to differ from.
      if (old == nullptr)
        old = load_deferred_macro(reader, node, macro->def_location);
      diagnose = false;
      if (old != nullptr) {
        // A lazy definition has to be completed before its contents can be compared.
        complete_lazy_macro(reader, old);
        diagnose = macros_differ(old, macro);
      }
    }
    if (diagnose) {
      bool builtin = node->ident_type == IDT_BUILTIN_MACRO;
      int32_t reason = builtin && !(node->ident_flags & IDF_PROTECTED)
                           ? reason_builtin_macro_redefined
                           : reason_none;
      bool reported = cpp_report_pedwarning_with_line(reader, reason, macro->def_location, 0,
                                                      "%qs redefined", name);
      auto* old = static_cast<const cpp_macro_def*>(node->ident_value.macro);
      // The note makes sense only after a diagnostic that was really issued, and only a user macro
      // has an earlier location to show.
      if (reported && node->ident_type == IDT_USER_MACRO && old != nullptr)
        cpp_report_with_line(reader, level_note, old->def_location, 0,
                             "this is the location of the previous definition");
    }
    // These flags describe the old definition and must not carry over to the new one.
    node->ident_flags &= ~(IDF_EXPANDING | IDF_USED);
  } else if ((node->ident_flags & IDF_PROTECTED) && !o.defining_from_api && reserved) {
    cpp_report_with_line(reader, level_warning, macro->def_location, 0, "%qs defined", name);
  }

  node->ident_type = IDT_USER_MACRO;
  // Clears the full value first, so no old bits remain where a pointer is narrower than the
  // integer view.
  node->ident_value.bits = 0;
  node->ident_value.macro = macro;
  node->ident_flags &= ~IDF_CONDITIONAL;
  // Other "__STDC_" names become protected once defined, so a later redefinition outside the API
  // is reported even if it is identical. The three listed names stay ordinary macros.
  if (node_has_prefix(node, "__STDC_") && !node_is_name(node, "__STDC_FORMAT_MACROS") &&
      !node_is_name(node, "__STDC_LIMIT_MACROS") && !node_is_name(node, "__STDC_CONSTANT_MACROS"))
    node->ident_flags |= IDF_PROTECTED;
}

} // namespace

// Counts the tokens in front of the extra pastes that parse_definition moved to the end: a, b,
// "##" gives 2.
uint32_t macro_real_token_count(const cpp_macro_def* macro) {
  uint32_t n = macro->token_count;
  if (macro->has_extra_pastes) {
    const cpp_lexeme* tokens = macro_tokens(macro);
    while (n != 0 && is_kind(&tokens[n - 1], tk::PASTE))
      --n;
  }
  return n;
}

// Starts a record in memory the caller provides, with at least sizeof(cpp_macro_def) bytes.
// Zeroing leaves it without parameters, tokens or a lazy tag.
cpp_macro_def* new_macro_record(cpp_processor* reader, macro_kind_value kind, void* memory) {
  auto* macro = static_cast<cpp_macro_def*>(memory);
  std::memset(macro, 0, sizeof *macro);
  macro->def_location = reader->directive_line;
  macro->macro_kind = kind;
  // With the warning off a macro counts as used from birth, so warn_if_unused_macro stays silent
  // about it even if the option is on later. cpp_define_unused relies on this.
  macro->used = !reader->options.warn_unused_macros;
  const cpp_input_buffer* buffer = reader->current_buffer;
  macro->from_system_header = buffer != nullptr && buffer->system_level != 0;
  return macro;
}

bool save_macro_parameter(cpp_processor* reader, unsigned number, cpp_ident_node* node,
                          cpp_ident_node* spelling) {
  // A node still marked from earlier in the same list is a repeated name. Returning before
  // anything is saved keeps the caller's count correct.
  if (node->ident_type == IDT_MACRO_PARAM) {
    cpp_report(reader, level_error, "duplicate macro parameter %qs", name_of(node));
    return false;
  }
  grow_scratch(reader, (number + 1) * sizeof(param_save));
  auto* saves = reinterpret_cast<param_save*>(reader->macro_scratch);
  // The old meaning must be stored before the lines below overwrite it.
  saves[number] = {node, node->ident_value.bits, node->ident_type};
  node->ident_type = IDT_MACRO_PARAM;
  node->ident_value.bits = 0;
  // Numbers start at 1, so the first parameter, saved under number 0, gets 1.
  node->ident_value.param_number = static_cast<uint16_t>(number + 1);
  // The pointer array grows at the uncommitted front of the aligned buffer; nothing else may be
  // built there until the caller commits it.
  reserve_aligned(reader, (number + 1) * sizeof(cpp_ident_node*));
  reinterpret_cast<cpp_ident_node**>(reader->aligned_buffer->front)[number] = spelling;
  return true;
}

// Undoes save_macro_parameter for the first count entries, last one first. It needs the scratch
// buffer as the saves left it, so no definition text may be produced in between.
void restore_macro_parameters(cpp_processor* reader, unsigned count) {
  auto* saves = reinterpret_cast<param_save*>(reader->macro_scratch);
  while (count-- != 0) {
    param_save& save = saves[count];
    save.node->ident_type = save.type & 3;
    save.node->ident_value.bits = save.value;
  }
}

bool create_macro_definition(cpp_processor* reader, cpp_ident_node* node,
                             location_t name_location) {
  cpp_macro_def* macro =
      reader->options.traditional_mode ? trad_create_definition(reader) : parse_definition(reader);
  // On failure the node is untouched, and an earlier definition of the name stays in force.
  if (macro == nullptr)
    return false;
  install_macro(reader, node, macro, name_location);
  return true;
}

// Detaches the definition from the name and releases no memory; the record stays where it was
// built.
void free_macro_definition(cpp_ident_node* node) {
  node->ident_type = IDT_VOID;
  node->ident_value.bits = 0;
  node->ident_flags &= ~(IDF_EXPANDING | IDF_USED);
}

// Returns 1 on each path, so the result does not tell whether a warning was given. Deferred
// definitions, which have a null pointer, are passed over.
int warn_if_unused_macro(cpp_processor* reader, cpp_ident_node* node, void*) {
  if (node->ident_type != IDT_USER_MACRO)
    return 1;
  auto* macro = static_cast<const cpp_macro_def*>(node->ident_value.macro);
  if (macro == nullptr || macro->used)
    return 1;
  // A definition made before any file was entered has no map to ask about its includer.
  line_map_ref map = linemap_find_map(reader->line_table, macro->def_location);
  // Only definitions in a file that was not included from another are reported, so unused macros
  // in headers stay quiet.
  if (map.ordinary == nullptr || map.ordinary->included_from != 0)
    return 1;
  cpp_report_warning_with_line(reader, reason_unused_macros, macro->def_location, 0,
                               "macro %qs is not used", name_of(node));
  return 1;
}

// True when the definitions are not the same. Parameters are compared by node, so "F(a) a" and
// "F(b) b" differ although they expand alike. Lazy records must be completed before the call.
bool macros_differ(const cpp_macro_def* a, const cpp_macro_def* b) {
  if (a->param_count != b->param_count || a->function_like != b->function_like ||
      a->variadic != b->variadic)
    return true;
  for (unsigned i = a->param_count; i-- != 0;)
    if (a->params[i] != b->params[i])
      return true;
  // The token comparison below fits ISO records; a traditional one differs from any ISO one, and
  // two traditional ones are compared by their own function.
  if (a->macro_kind == MACRO_KIND_TRADITIONAL || b->macro_kind == MACRO_KIND_TRADITIONAL)
    return a->macro_kind != b->macro_kind || trad_expansions_differ(a, b);
  if (a->token_count != b->token_count)
    return true;
  const cpp_lexeme* x = macro_tokens(a);
  const cpp_lexeme* y = macro_tokens(b);
  for (unsigned i = a->token_count; i-- != 0;)
    if (!tokens_equivalent(&x[i], &y[i]))
      return true;
  return false;
}

void complete_lazy_macro(cpp_processor* reader, cpp_macro_def* macro) {
  if (macro->lazy_tag == 0)
    return;
  // The tag holds the number plus 1, so that 0 can mean there is nothing left to complete.
  unsigned number = macro->lazy_tag - 1u;
  // Cleared before the hook runs, so a nested call for the same macro returns at once.
  macro->lazy_tag = 0;
  if (reader->hooks.complete_lazy_macro != nullptr)
    reader->hooks.complete_lazy_macro(reader, macro, number);
}

// The node must already hold its record. The tag has eight bits and stores number + 1, so number
// may be at most 254; 255 would wrap to 0 and read as not lazy.
void define_macro_lazily(cpp_processor*, cpp_ident_node* node, unsigned number) {
  auto* macro = static_cast<cpp_macro_def*>(node->ident_value.macro);
  macro->lazy_tag = static_cast<uint8_t>(number + 1);
}

cpp_macro_def* load_deferred_macro(cpp_processor* reader, cpp_ident_node* node,
                                   location_t location) {
  void* macro = nullptr;
  if (reader->hooks.fetch_deferred_macro != nullptr)
    macro = reader->hooks.fetch_deferred_macro(reader, location, node);
  node->ident_value.macro = macro;
  // Without a definition the name stops being a macro, so callers must handle both the null result
  // and the changed node.
  if (macro == nullptr)
    node->ident_type = IDT_VOID;
  return static_cast<cpp_macro_def*>(macro);
}

// Builds "NAME(params) body" in two passes, the first adding up an upper bound and the second
// writing without checks; a change to one needs the same change in the other. The result lives in
// the reader's scratch buffer until its next use, and is null if a deferred definition cannot be
// loaded.
const uint8_t* macro_definition_text(cpp_processor* reader, cpp_ident_node* node) {
  auto* macro = static_cast<cpp_macro_def*>(node->ident_value.macro);
  if (macro == nullptr) {
    macro = load_deferred_macro(reader, node, reader->directive_line);
    if (macro == nullptr)
      return nullptr;
  }
  complete_lazy_macro(reader, macro);

  const bool traditional = macro->macro_kind == MACRO_KIND_TRADITIONAL;
  // A traditional record has text in place of tokens, so a count of 0 skips both token loops.
  uint32_t real = traditional ? 0 : macro_real_token_count(macro);
  const cpp_lexeme* tokens = macro_tokens(macro);
  // Ten bytes per name byte leave room for a character written as \UXXXXXXXX; the other two are
  // the space after the head and the terminator.
  size_t size = size_t{node->entry.length} * 10 + 2;
  if (macro->function_like) {
    // For n parameters there are two parentheses, n - 1 commas and perhaps three dots, n + 4 in
    // all: four here and one with each name.
    size += 4;
    for (unsigned i = 0; i < macro->param_count; ++i)
      size += macro->params[i]->entry.length + 1;
  }
  if (traditional)
    size += trad_replacement_length(macro);
  for (uint32_t i = 0; i < real; ++i) {
    const cpp_lexeme* t = &tokens[i];
    size += is_kind(t, tk::MACRO_ARG) ? t->value.argument.spelling->entry.length
                                      : token_spelling_bound(t);
    if (t->flags & STRINGIFY_OPERAND)
      size += 1;
    if (t->flags & PASTE_LEFT_OPERAND)
      size += 3;
    if (t->flags & WHITE_BEFORE)
      size += 1;
  }
  grow_scratch(reader, size);

  uint8_t* out = spell_identifier_ucns(reader->macro_scratch, node);
  if (macro->function_like) {
    *out++ = '(';
    for (unsigned i = 0; i < macro->param_count; ++i) {
      const cpp_ident_node* param = macro->params[i];
      // An anonymous variadic parameter prints as "..." alone, while a named one keeps its name,
      // as in "args...".
      if (param != reader->va_args_node) {
        std::memcpy(out, param->entry.spelling, param->entry.length);
        out += param->entry.length;
      }
      if (i + 1 < macro->param_count)
        *out++ = ',';
      else if (macro->variadic) {
        std::memcpy(out, "...", 3);
        out += 3;
      }
    }
    *out++ = ')';
  }
  *out++ = ' ';
  if (traditional)
    out = trad_copy_replacement(macro, out);
  for (uint32_t i = 0; i < real; ++i) {
    const cpp_lexeme* t = &tokens[i];
    // Puts the folded operators back around the token: space, "#", token, " ##". A body of "#x ##
    // 1" is two tokens here, and comes out as "#x ##" and then " 1".
    if (t->flags & WHITE_BEFORE)
      *out++ = ' ';
    if (t->flags & STRINGIFY_OPERAND)
      *out++ = '#';
    if (is_kind(t, tk::MACRO_ARG)) {
      const cpp_ident_node* spelling = t->value.argument.spelling;
      std::memcpy(out, spelling->entry.spelling, spelling->entry.length);
      out += spelling->entry.length;
    } else {
      out = spell_token(reader, t, out, true);
    }
    if (t->flags & PASTE_LEFT_OPERAND) {
      std::memcpy(out, " ##", 3);
      out += 3;
    }
  }
  *out = 0;
  return reader->macro_scratch;
}

// Writes at most twice length bytes, adds no terminator and returns the end of the output. The
// four bytes a, quote, b, newline become six.
uint8_t* quote_string(uint8_t* destination, const uint8_t* source, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    uint8_t c = source[i];
    if (c == '\\' || c == '"') {
      *destination++ = '\\';
      *destination++ = c;
    } else if (c == '\n') {
      *destination++ = '\\';
      *destination++ = 'n';
    } else {
      *destination++ = c;
    }
  }
  return destination;
}

// ---- The __VA_OPT__ tracker ----

bool argument_has_tokens(cpp_processor* reader, macro_argument* argument) {
  // Without an argument to look at, the answer is yes.
  if (argument == nullptr)
    return true;
  expand_argument(reader, argument);
  // Padding does not count, so an argument that expands to nothing but padding is treated as
  // empty.
  for (uint32_t i = 0; i < argument->expanded_count; ++i)
    if (!is_kind(argument->expanded[i], tk::PADDING))
      return true;
  return false;
}

// state_ is 0 outside, 1 after __VA_OPT__, 2 after its open parenthesis, and 3 or more inside,
// rising with nested parentheses. "__VA_OPT__(a (b))" goes 1, 2, 3, 4, 4, 3, and the last
// parenthesis brings it to 2, which ends the group and resets it to 0.
va_opt_tracker::answer va_opt_tracker::update(const cpp_lexeme* token) {
  // In a macro without variable arguments __VA_OPT__ gets no special treatment.
  if (!variadic_)
    return include;
  if (is_kind(token, tk::NAME) && token->value.identifier.node == reader_->va_opt_node) {
    if (state_ > 0) {
      cpp_report_at_location(reader_, level_error, token->location,
                             "%<__VA_OPT__%> may not appear in a %<__VA_OPT__%>");
      return error;
    }
    state_ = 1;
    location_ = token->location;
    stringify_ = (token->flags & STRINGIFY_OPERAND) != 0;
    return begin;
  }
  if (state_ == 1) {
    if (!is_kind(token, tk::OPEN_PAREN)) {
      cpp_report_at_location(reader_, level_error, location_,
                             "%<__VA_OPT__%> must be followed by an open parenthesis");
      return error;
    }
    state_ = 2;
    // The argument is examined once; later groups handled by the same tracker reuse the decision.
    if (decision_ == undecided)
      decision_ = argument_has_tokens(reader_, argument_) ? included : dropped;
    return drop;
  }
  if (state_ >= 2) {
    if (state_ == 2 && is_kind(token, tk::PASTE)) {
      cpp_report_at_location(reader_, level_error, token->location,
                             "'##' cannot appear at either end of __VA_OPT__");
      return error;
    }
    // Leaving 2 before the parenthesis test lets an empty "__VA_OPT__()" close properly: 2 becomes
    // 3, and the decrement brings it back to 2.
    if (state_ == 2)
      state_ = 3;
    // Remembers the token before this one, so that a "##" just in front of the closing parenthesis
    // can be refused.
    bool was_paste = last_was_paste_;
    last_was_paste_ = is_kind(token, tk::PASTE);
    if (is_kind(token, tk::OPEN_PAREN)) {
      ++state_;
    } else if (is_kind(token, tk::CLOSE_PAREN) && --state_ == 2) {
      state_ = 0;
      if (was_paste) {
        cpp_report_at_location(reader_, level_error, token->location,
                               "'##' cannot appear at either end of __VA_OPT__");
        return error;
      }
      return end;
    }
    return decision_ == included ? include : drop;
  }
  return include;
}

// To be called at the end of the body. The error points at the __VA_OPT__ itself, since the end of
// the line would say little about which one is open.
bool va_opt_tracker::complete() {
  if (state_ == 0)
    return true;
  cpp_report_at_location(reader_, level_error, location_, "unterminated %<__VA_OPT__%>");
  return false;
}

// ---- Text entries ----

void cpp_define(cpp_processor* reader, const char* text) {
  // Text after the first newline is ignored, so one call gives one directive.
  size_t length = std::strcspn(text, "\n");
  // "NAME=VALUE" becomes "NAME VALUE"; "NAME" becomes "NAME 1".
  auto* copy = static_cast<char*>(malloc_or_exit(length + 3));
  std::memcpy(copy, text, length);
  // Only the first '=' is replaced, so "A=b=c" defines A as "b=c". The copy has no terminator,
  // hence the search bounded by length.
  char* equals = static_cast<char*>(std::memchr(copy, '=', length));
  if (equals != nullptr) {
    *equals = ' ';
  } else {
    copy[length++] = ' ';
    copy[length++] = '1';
  }
  run_api_directive(reader, true, copy, length);
  std::free(copy);
}

// Takes text already in directive form, "NAME VALUE", so an '=' is passed on unchanged and no " 1"
// is added.
void cpp_define_builtin_text(cpp_processor* reader, const char* text) {
  run_api_directive(reader, true, text, std::strcspn(text, "\n"));
}

// Turning the option off makes new_macro_record mark the macro as used, so it is never reported as
// unused. The caller's setting is put back afterwards.
void cpp_define_unused(cpp_processor* reader, const char* text) {
  uint8_t saved = reader->options.warn_unused_macros;
  reader->options.warn_unused_macros = 0;
  cpp_define(reader, text);
  reader->options.warn_unused_macros = saved;
}

namespace {

void define_formatted(cpp_processor* reader, bool unused, const char* format, va_list args) {
  char* text = vasprintf_or_exit(format, args);
  if (unused)
    cpp_define_unused(reader, text);
  else
    cpp_define(reader, text);
  // Can be freed here because cpp_define works on its own copy of the text.
  std::free(text);
}

} // namespace

// The formatted text follows the rules of cpp_define: "NAME=VALUE", or "NAME" for the value 1.
void cpp_define_formatted(cpp_processor* reader, const char* format, ...) {
  va_list args;
  va_start(args, format);
  define_formatted(reader, false, format, args);
  va_end(args);
}

void cpp_define_formatted_unused(cpp_processor* reader, const char* format, ...) {
  va_list args;
  va_start(args, format);
  define_formatted(reader, true, format, args);
  va_end(args);
}
