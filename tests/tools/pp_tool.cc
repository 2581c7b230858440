// pp-tool: a client of the preprocessor library for the lit suite in tests/pp, using only
// the library's interface, as a compiler proper does.
//
//   pp-tool [--lang=N] [--set FIELD=VALUE]... [--dump-options] [--refuse=LEVEL,...]
//           [--tokens | --text | --packed-text] [--classify] [--comments] [--trace-hooks]
//           [--suggest] [-D TEXT | -U NAME | -A TEXT | --unassert TEXT]... [--protect NAME]...
//           [--macros] [--padding] [--locations]
//           [--conditional NAME=yes|no]... [-iquote DIR | -I DIR | -isystem DIR |
//           --embed-dir DIR]... [--quote-ignores-source-dir] [--include FILE]...
//           [--preinclude FILE]... [--deps FILE] [--p1689 FILE] [--pch]
//           [--missing-header NAME=PATH]... [--translate NAME=TEXT]... [--no-output]
//           [--directives-only] [--traditional]
//           [--no-std-macros] [--freestanding] [--source-date=N] [--failing-clock]
//           [--query-answer=N]
//           [--remap-file OLD=NEW]... [--register-pragma [NS:]NAME]...
//           [--deferred-pragma [NS:]NAME=ID]... [--expanded-pragma [NS:]NAME=ID]... [FILE]
//
// The standard predefined macros (hosted, or freestanding with --freestanding) are defined
// before the command-line macros unless --no-std-macros. --source-date=N answers N for the
// source date, --failing-clock makes the system clock fail. --query-answer=N installs the
// attribute, builtin and feature hooks: each reads its parenthesized operand and answers N.
// --remap-file OLD=NEW remaps the file name OLD for __FILE__ and its kin. --register-pragma
// registers a pragma that prints "pragma NAME"; --deferred-pragma registers a deferred one
// whose PRAGMA token carries ID (--expanded-pragma: one whose line is macro-expanded). An
// unknown pragma prints "unknown pragma" and its line.
//
// The search chains: -iquote, then -I, then -isystem directories (system headers); angle
// brackets start at the first -I or -isystem. FILE "-" is standard input, and so is "-" for
// --include (a command-line include) and --preinclude (a default include, silent when
// missing). --deps and --p1689 write the dependency rules and the P1689 document at the
// end; --deps is refused without "--set deps_style=1" or "2", --p1689 also without
// "--set deps_format=1". --pch accepts a candidate whose first line is "valid" and prints "load_pch
// NAME PATH"; --missing-header answers PATH for a header not found; --translate turns an include of
// NAME into TEXT. --no-output reads the unit as a compiler does when only its dependencies are
// wanted: directives are carried out, the text is neither expanded nor written. --directives-only
// sets directives_only and passes the text on unexpanded, one line per task: "print N "TEXT"" (N
// line ends, the text escaped), "location LINE:COL" where the next text starts, "token" and the
// token as --tokens shows it for each token a directive or a module control line makes.
// --traditional sets traditional_mode and writes each logical line the traditional scanner reads,
// on a line of its own.
//
// The reader is created for language N (default 3), each --set changes an option field by
// name, then cpp_apply_options runs and the converters are opened. --dump-options prints
// every option field as FIELD=VALUE in record order. FILE is the main file; one that cannot
// be opened is a fatal error. It is read to its end, printing:
//   --tokens  one token per line as a client reads it: "LINE:COL KIND FLAGS SPELLING", with
//             "-LINE:COL" of the finish when the token spans columns, flag names joined by
//             "|" (left out when none), the spelling left out for punctuators;
//   --text    the preprocessed text: a new line before each first token of a line, one
//             blank for whitespace before a token or where two tokens would paste;
//   --packed-text  the same on one line, with blanks only where two tokens would paste;
//   --classify  after each NUMBER, "class WORD" (the classification word in hexadecimal)
//             and, for integers, " value HIGH:LOW" in hexadecimal, "u" when unsigned;
//   --comments  the saved comments at the end, "comment LINE:COL TEXT";
//   --trace-hooks  "hook NAME ARGS..." for every client hook the library calls;
//   --suggest  installs a spelling-suggestion hook (the closest candidate, if any).
// Each -D TEXT defines a macro as the client's command line does (NAME, NAME=VALUE) and each
// -U NAME runs #undef NAME, each -A TEXT asserts (PRED=ANSWER as #assert PRED(ANSWER)) and
// each --unassert TEXT unasserts, in command-line order, before the main file is entered;
// --protect NAME marks the name protected, as a client marks its keywords. At the end every
// unused macro is reported (when warn_unused_macros is set) and --macros prints
// "NAME(PARAMS) BODY" of every macro, sorted.
// Comments are kept as tokens when drop_comments is set to 0.
//
// Tokens are read after macro expansion. --tokens writes the location the reader gives
// (a "v" before a virtual one, which is written as the place its text was spelled);
// --locations adds to a virtual location where it resolves: "spelling FILE:L:C definition
// FILE:L:C expansion FILE:L:C", and " from-definition" for a token of a macro's body;
// --padding also writes each PADDING as "PADDING SPELLING" of its source, or
// "PADDING avoid-paste". --text writes a blank where a PADDING's source had whitespace
// before it or where two tokens would paste. --conditional NAME=yes|no marks NAME a
// conditional macro whose predicate answers yes or no.
//
// A diagnostic is one line on standard error, "FILE:LINE:COL: LEVEL[REASON]: MESSAGE"
// ("pp-tool:" when there is no location; no brackets without a reason), followed by
// "  label LABEL" for a labelled primary range, "  range L:C-L:C LABEL" for each further range and
// "  fix-it L:C-L:C "TEXT"" for each fix-it hint. Levels named by --refuse print nothing and answer
// false. The exit status is 1 after an error, internal error or fatal error (which ends the run), 2
// for a bad command line or an output (standard output, --deps, --p1689) that cannot be written.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <type_traits>
#include <unistd.h>
#include <utility>
#include <vector>

#include "libpp/builtins.h"
#include "libpp/deps.h"
#include "libpp/directives_only.h"
#include "libpp/file_layer.h"
#include "libpp/files.h"
#include "libpp/if-expressions.h"
#include "libpp/lex.h"
#include "libpp/line-map/ranged_location.h"
#include "libpp/macro.h"
#include "libpp/pretty-print/format.h"
#include "libpp/pretty-print/intl.h"
#include "libpp/reader.h"
#include "libpp/symtab.h"
#include "libpp/traditional-mode.h"
#include "libutil/containers/spelling.h"

namespace {

const char* const level_names[] = {"warning",  "warning_syshdr", "pedwarn", "error",
                                   "internal", "note",           "fatal"};

struct reason_name {
  int32_t reason;
  const char* name;
};
const reason_name reason_names[] = {
    {reason_deprecated, "deprecated"},
    {reason_comments, "comments"},
    {reason_trigraphs, "trigraphs"},
    {reason_multichar, "multichar"},
    {reason_traditional, "traditional"},
    {reason_long_long, "long_long"},
    {reason_endif_labels, "endif_labels"},
    {reason_variadic_macros, "variadic_macros"},
    {reason_builtin_macro_redefined, "builtin_macro_redefined"},
    {reason_undef, "undef"},
    {reason_unused_macros, "unused_macros"},
    {reason_cxx_operator_names, "cxx_operator_names"},
    {reason_normalize, "normalize"},
    {reason_warning_directive, "warning_directive"},
    {reason_literal_suffix, "literal_suffix"},
    {reason_size_t_literals, "size_t_literals"},
    {reason_date_time, "date_time"},
    {reason_pedantic, "pedantic"},
    {reason_c90_c99_compat, "c90_c99_compat"},
    {reason_c11_c23_compat, "c11_c23_compat"},
    {reason_c23_c2y_compat, "c23_c2y_compat"},
    {reason_cxx11_compat, "cxx11_compat"},
    {reason_cxx14_extensions, "cxx14_extensions"},
    {reason_cxx17_extensions, "cxx17_extensions"},
    {reason_cxx20_extensions, "cxx20_extensions"},
    {reason_cxx23_extensions, "cxx23_extensions"},
    {reason_cxx26_extensions, "cxx26_extensions"},
    {reason_expansion_to_defined, "expansion_to_defined"},
    {reason_bidirectional, "bidirectional"},
    {reason_invalid_utf8, "invalid_utf8"},
    {reason_unicode, "unicode"},
    {reason_header_guard, "header_guard"},
    {reason_pragma_once_outside_header, "pragma_once_outside_header"},
    {reason_leading_whitespace, "leading_whitespace"},
    {reason_trailing_whitespace, "trailing_whitespace"},
    {reason_keyword_macro, "keyword_macro"},
};

// ---- Option fields by name, in record order ----

template <typename T> bool parse_field(const char* text, T* out) {
  if constexpr (std::is_same_v<T, const char*>) {
    *out = std::strcmp(text, "(null)") == 0 ? nullptr : text;
    return true;
  } else {
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text, &end, 0);
    if (*text == '\0' || *end != '\0' || errno != 0)
      return false;
    *out = static_cast<T>(value);
    return true;
  }
}

template <typename T> std::string show_field(T value) {
  if constexpr (std::is_same_v<T, const char*>)
    return value ? value : "(null)";
  else
    return std::to_string(static_cast<long long>(value));
}

struct option_field {
  const char* name;
  bool (*set)(cpp_option_set*, const char*);
  std::string (*get)(const cpp_option_set*);
};

#define KOB_OPTION_FIELD(field)                                                                    \
  {                                                                                                \
#field,                                                                                        \
        [](cpp_option_set * o,                                                                     \
           const char*                                                                             \
               v) { return parse_field(v, &o->field); },                                           \
                                                      [](const cpp_option_set*                     \
                                                             o) { return show_field(o->field); }   \
  }

const option_field option_fields[] = {
    KOB_OPTION_FIELD(language),
    KOB_OPTION_FIELD(is_cxx),
    KOB_OPTION_FIELD(objc_mode),
    KOB_OPTION_FIELD(drop_comments),
    KOB_OPTION_FIELD(drop_comments_in_macros),
    KOB_OPTION_FIELD(replace_trigraphs),
    KOB_OPTION_FIELD(accept_digraphs),
    KOB_OPTION_FIELD(p_exponents),
    KOB_OPTION_FIELD(unicode_literals),
    KOB_OPTION_FIELD(u8_char_literals),
    KOB_OPTION_FIELD(raw_strings),
    KOB_OPTION_FIELD(print_include_names),
    KOB_OPTION_FIELD(warn_deprecated_features),
    KOB_OPTION_FIELD(warn_nested_comment),
    KOB_OPTION_FIELD(warn_reproducibility),
    KOB_OPTION_FIELD(warn_trigraph_use),
    KOB_OPTION_FIELD(warn_multichar),
    KOB_OPTION_FIELD(warn_traditional),
    KOB_OPTION_FIELD(warn_long_long_use),
    KOB_OPTION_FIELD(warn_endif_labels),
    KOB_OPTION_FIELD(warn_sign_change),
    KOB_OPTION_FIELD(warn_variadic_features),
    KOB_OPTION_FIELD(defining_from_api),
    KOB_OPTION_FIELD(warn_builtin_redefined),
    KOB_OPTION_FIELD(fallthrough_comment_level),
    KOB_OPTION_FIELD(warn_header_guard),
    KOB_OPTION_FIELD(remap_header_names),
    KOB_OPTION_FIELD(dollar_identifiers),
    KOB_OPTION_FIELD(extended_chars_ok),
    KOB_OPTION_FIELD(warn_dollar_once),
    KOB_OPTION_FIELD(warn_undefined_identifiers),
    KOB_OPTION_FIELD(warn_defined_in_macros),
    KOB_OPTION_FIELD(warn_unused_macros),
    KOB_OPTION_FIELD(c99),
    KOB_OPTION_FIELD(strict_standard),
    KOB_OPTION_FIELD(pedantic_mode),
    KOB_OPTION_FIELD(already_preprocessed),
    KOB_OPTION_FIELD(expansion_tracking),
    KOB_OPTION_FIELD(named_operators),
    KOB_OPTION_FIELD(warn_cxx_operator_names),
    KOB_OPTION_FIELD(traditional_mode),
    KOB_OPTION_FIELD(literal_suffixes),
    KOB_OPTION_FIELD(warn_suffix_underscore),
    KOB_OPTION_FIELD(extra_number_suffixes),
    KOB_OPTION_FIELD(c11_identifier_chars),
    KOB_OPTION_FIELD(xid_rules),
    KOB_OPTION_FIELD(binary_literals),
    KOB_OPTION_FIELD(imaginary_literals),
    KOB_OPTION_FIELD(quote_digit_separators),
    KOB_OPTION_FIELD(decimal_float_literals),
    KOB_OPTION_FIELD(va_opt_supported),
    KOB_OPTION_FIELD(scope_token),
    KOB_OPTION_FIELD(elifdef_supported),
    KOB_OPTION_FIELD(warning_directive_supported),
    KOB_OPTION_FIELD(module_lines),
    KOB_OPTION_FIELD(size_t_suffixes),
    KOB_OPTION_FIELD(delimited_escapes),
    KOB_OPTION_FIELD(named_escapes),
    KOB_OPTION_FIELD(c23_basic_ucns),
    KOB_OPTION_FIELD(octal_o_prefix),
    KOB_OPTION_FIELD(true_false_keywords),
    KOB_OPTION_FIELD(embed_supported),
    KOB_OPTION_FIELD(narrow_charset),
    KOB_OPTION_FIELD(wide_charset),
    KOB_OPTION_FIELD(input_charset),
    KOB_OPTION_FIELD(normalization_level),
    KOB_OPTION_FIELD(warn_invalid_pch),
    KOB_OPTION_FIELD(c90_compat_warning),
    KOB_OPTION_FIELD(c11_c23_compat_warning),
    KOB_OPTION_FIELD(c23_c2y_compat_warning),
    KOB_OPTION_FIELD(cxx11_compat_warning),
    KOB_OPTION_FIELD(bidi_warning),
    KOB_OPTION_FIELD(invalid_utf8_warning),
    KOB_OPTION_FIELD(warn_keyword_macro),
    KOB_OPTION_FIELD(leading_whitespace_style),
    KOB_OPTION_FIELD(trailing_whitespace_style),
    KOB_OPTION_FIELD(tab_stop),
    KOB_OPTION_FIELD(deps_style),
    KOB_OPTION_FIELD(deps_format),
    KOB_OPTION_FIELD(deps_missing_files),
    KOB_OPTION_FIELD(deps_phony_targets),
    KOB_OPTION_FIELD(deps_module_rules),
    KOB_OPTION_FIELD(deps_ignore_main_file),
    KOB_OPTION_FIELD(deps_need_preprocessor_output),
    KOB_OPTION_FIELD(int_precision),
    KOB_OPTION_FIELD(char_precision),
    KOB_OPTION_FIELD(int_type_precision),
    KOB_OPTION_FIELD(wchar_precision),
    KOB_OPTION_FIELD(unsigned_char),
    KOB_OPTION_FIELD(unsigned_wchar),
    KOB_OPTION_FIELD(unsigned_utf8char),
    KOB_OPTION_FIELD(bytes_big_endian),
    KOB_OPTION_FIELD(stdc_zero_in_system_headers),
    KOB_OPTION_FIELD(directives_only),
    KOB_OPTION_FIELD(canonical_system_paths),
    KOB_OPTION_FIELD(max_include_depth),
    KOB_OPTION_FIELD(main_file_searched),
    KOB_OPTION_FIELD(warn_cxx_compat),
    KOB_OPTION_FIELD(warn_cxx20_compat),
    KOB_OPTION_FIELD(warn_missing_include_dirs),
    KOB_OPTION_FIELD(warn_unicode),
};

#undef KOB_OPTION_FIELD

const option_field* find_field(const std::string& name) {
  for (const option_field& f : option_fields)
    if (name == f.name)
      return &f;
  return nullptr;
}

// ---- The diagnostic hook ----

bool refused[7];
int exit_status = 0;

// A line number is unsigned 32-bit; the expanded location carries it in a signed field.
std::string line_number_text(const expanded_location& e) {
  return std::to_string(static_cast<uint32_t>(e.line));
}

std::string line_and_column(line_table_record* set, location_t loc, location_aspect aspect) {
  expanded_location e = expand_location_1(set, loc, aspect);
  return line_number_text(e) + ":" + std::to_string(e.column);
}

std::string extent(line_table_record* set, location_t start, location_t finish) {
  return line_and_column(set, start, aspect_start) + "-" +
         line_and_column(set, finish, aspect_finish);
}

bool print_diagnostic(cpp_processor* reader, int32_t level, int32_t reason, ranged_location* where,
                      const char* format, va_list* args) {
  if (level >= 0 && level < 7 && refused[level])
    return false;
  line_table_record* set = reader->line_table;
  std::string line;
  expanded_location at = ranged_location_get_expanded_location(where);
  if (at.file != nullptr)
    line =
        std::string(at.file) + ":" + line_number_text(at) + ":" + std::to_string(at.column) + ": ";
  else
    line = "pp-tool: ";
  line += level >= 0 && level < 7 ? level_names[level] : std::to_string(level);
  for (const reason_name& r : reason_names)
    if (r.reason == reason)
      line += std::string("[") + r.name + "]";
  line += ": ";

  pretty_printer pp;
  format_arguments arguments{format, args, errno, nullptr, where};
  pp_format(&pp, &arguments);
  pp_output_formatted_text(&pp);
  line += pp_get_formatted_text(&pp);
  std::fprintf(stderr, "%s\n", line.c_str());

  const location_range_entry* primary = ranged_location_get_range(where, 0);
  if (primary != nullptr && primary->label != nullptr) {
    label_text text = primary->label->get_text(0);
    if (text.text != nullptr)
      std::fprintf(stderr, "  label %s\n", text.text);
    text.release();
  }
  for (int i = 1; i < where->num_ranges; ++i) {
    const location_range_entry* range = ranged_location_get_range(where, i);
    std::string label;
    if (range->label != nullptr) {
      label_text text = range->label->get_text(static_cast<unsigned>(i));
      if (text.text != nullptr)
        label = std::string(" ") + text.text;
      text.release();
    }
    std::fprintf(stderr, "  range %s%s\n", extent(set, range->loc, range->loc).c_str(),
                 label.c_str());
  }
  for (int i = 0; i < where->num_fixits; ++i) {
    const fix_hint* hint = ranged_location_get_fixit(where, i);
    std::fprintf(stderr, "  fix-it %s \"%s\"\n", extent(set, hint->start, hint->next_loc).c_str(),
                 hint->text);
  }
  if (level == level_error || level == level_internal || level == level_fatal)
    exit_status = 1;
  if (level == level_fatal) {
    std::fflush(stderr);
    cpp_destroy_processor(reader);
    std::exit(1);
  }
  return true;
}

bool refuse_levels(const char* list) {
  std::string all(list);
  size_t start = 0;
  while (start <= all.size()) {
    size_t comma = all.find(',', start);
    std::string name =
        all.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    bool found = false;
    for (int i = 0; i < 7; ++i) {
      if (name == level_names[i]) {
        refused[i] = found = true;
      }
    }
    if (!found) {
      std::fprintf(stderr, "pp-tool: unknown level '%s'\n", name.c_str());
      return false;
    }
    if (comma == std::string::npos)
      break;
    start = comma + 1;
  }
  return true;
}

// ---- Reading the main file ----

enum class output_mode { none, tokens, text, packed_text };
bool trace_hooks = false;

const char* const flag_names[16] = {
    "WHITE_BEFORE",
    "DIGRAPH_SPELLING",
    "STRINGIFY_OPERAND",
    "PASTE_LEFT_OPERAND",
    "OPERATOR_NAME",
    "AFTER_FALLTHROUGH",
    nullptr,
    "COLON_PAIR",
    "OPERATOR_DIGRAPH",
    "OPERATOR_WHITE_BEFORE",
    "DO_NOT_EXPAND",
    "FROM_PRAGMA_OPERATOR",
    "LINE_START",
    nullptr,
    nullptr,
    nullptr,
};

std::string flags_text(uint16_t flags) {
  std::string text;
  for (int bit = 0; bit < 16; ++bit) {
    if (!(flags & (1u << bit)))
      continue;
    if (!text.empty())
      text += "|";
    text += flag_names[bit] != nullptr ? flag_names[bit] : "bit" + std::to_string(bit);
  }
  return text;
}

bool print_resolutions = false;

// --locations: where a virtual location resolves (its spelling, definition and expansion
// points, each as the line table expands it), and whether it came from a definition.
std::string resolutions(line_table_record* set, location_t location) {
  std::string text;
  for (auto [name, kind] :
       {std::pair{" spelling ", spelling_point}, std::pair{" definition ", definition_point},
        std::pair{" expansion ", expansion_point}}) {
    location_t point = linemap_resolve_location(set, location, kind, nullptr);
    const char* file = linemap_expansion_point_file(set, point);
    text += name + std::string(file != nullptr ? file : "-") + ":" +
            line_and_column(set, point, aspect_caret);
  }
  text += macro_location_from_definition(set, location) ? " from-definition" : "";
  return text;
}

// A virtual location (of a token a macro expansion made) is written with a "v" before the
// place where its text was spelled.
std::string token_line(cpp_processor* reader, const cpp_lexeme* token, location_t location) {
  line_table_record* set = reader->line_table;
  std::string line = line_and_column(set, location, aspect_start);
  std::string finish = line_and_column(set, location, aspect_finish);
  if (finish != line)
    line += "-" + finish;
  if (linemap_is_macro_location(set, location))
    line = "v" + line + (print_resolutions ? resolutions(set, location) : "");
  line += " ";
  line += token_kind_name(token->kind, token->flags);
  std::string flags = flags_text(token->flags);
  if (!flags.empty())
    line += " " + flags;
  token_category category = category_of(token->kind);
  if (token->kind == kind_byte(tk::PRAGMA))
    line += " " + std::to_string(token->value.pragma_id);
  else if (token->kind == kind_byte(tk::EMBED))
    line += " " + std::to_string(token->value.text.length) + " bytes";
  else if (category == category_identifier || category == category_literal)
    line += std::string(" ") + reinterpret_cast<const char*>(token_as_text(reader, token));
  return line;
}

// Set when the lexer starts a new source line outside an invocation's arguments: the text
// output starts a new line there, as expansions keep the line of their macro name.
bool new_line_pending = false;

void trace_line_change(cpp_processor* reader, const cpp_lexeme* token, int collecting_args) {
  if (collecting_args == 0 && token->kind != kind_byte(tk::EOF_TOKEN))
    new_line_pending = true;
  if (!trace_hooks)
    return;
  std::printf("hook line_change %s %d\n",
              line_and_column(reader->line_table, token->location, aspect_start).c_str(),
              collecting_args);
}

void trace_comment(cpp_processor* reader, location_t location, const unsigned char* text,
                   size_t length) {
  std::printf("hook comment %s %zu %.*s\n",
              line_and_column(reader->line_table, location, aspect_start).c_str(), length,
              static_cast<int>(length), reinterpret_cast<const char*>(text));
}

void trace_ident(cpp_processor* reader, location_t location, const cpp_string* text) {
  std::printf("hook ident %s %.*s\n",
              line_and_column(reader->line_table, location, aspect_start).c_str(),
              static_cast<int>(text->length), reinterpret_cast<const char*>(text->text));
}

void trace_undef(cpp_processor* reader, location_t location, cpp_ident_node* node) {
  std::printf("hook undef %s %s\n",
              line_and_column(reader->line_table, location, aspect_start).c_str(),
              reinterpret_cast<const char*>(node->entry.spelling));
}

void trace_define(cpp_processor* reader, location_t location, cpp_ident_node* node) {
  std::printf("hook define %s %s\n",
              line_and_column(reader->line_table, location, aspect_start).c_str(),
              reinterpret_cast<const char*>(node->entry.spelling));
}

void trace_file_change(cpp_processor*, const ordinary_map* map) {
  if (map == nullptr)
    std::printf("hook file_change none\n");
  else
    std::printf("hook file_change %s %u reason %u sysp %u\n", map->to_file, map->to_line,
                static_cast<unsigned>(map->reason), static_cast<unsigned>(map->sysp));
}

void trace_macro_used(cpp_processor* reader, location_t location, cpp_ident_node* node) {
  std::printf("hook macro_used %s %s\n",
              line_and_column(reader->line_table, location, aspect_start).c_str(),
              reinterpret_cast<const char*>(node->entry.spelling));
}

void trace_defined_macro_used(cpp_processor* reader, location_t location, cpp_ident_node* node) {
  std::printf("hook defined_macro_used %s %s\n",
              line_and_column(reader->line_table, location, aspect_start).c_str(),
              reinterpret_cast<const char*>(node->entry.spelling));
}

void trace_undefined_name_used(cpp_processor* reader, location_t location, cpp_ident_node* node) {
  std::printf("hook undefined_name_used %s %s\n",
              line_and_column(reader->line_table, location, aspect_start).c_str(),
              reinterpret_cast<const char*>(node->entry.spelling));
}

// --conditional NAME=yes|no: the names a client expands only when its predicate says so.
std::vector<std::pair<cpp_ident_node*, bool>> conditional_names;

cpp_ident_node* should_expand(cpp_processor*, const cpp_lexeme* name) {
  for (const auto& [node, yes] : conditional_names)
    if (node == name->value.identifier.node)
      return yes ? node : nullptr;
  return nullptr;
}

int collect_macro(cpp_processor*, cpp_ident_node* node, void* data) {
  if (node->ident_type == IDT_USER_MACRO)
    static_cast<std::vector<cpp_ident_node*>*>(data)->push_back(node);
  return 1;
}

void print_macros(cpp_processor* reader) {
  std::vector<cpp_ident_node*> nodes;
  cpp_for_each_identifier(reader, collect_macro, &nodes);
  std::vector<std::string> lines;
  for (cpp_ident_node* node : nodes) {
    const uint8_t* text = macro_definition_text(reader, node);
    if (text != nullptr)
      lines.emplace_back(reinterpret_cast<const char*>(text));
  }
  std::sort(lines.begin(), lines.end());
  for (const std::string& line : lines)
    std::printf("%s\n", line.c_str());
}

void trace_before_definition_change(cpp_processor*) {
  std::printf("hook before_definition_change\n");
}

// The closest candidate, as a compiler proper suggests a spelling.
const char* suggest_spelling(cpp_processor*, const char* spelling, const char* const* candidates) {
  vec<const char*>* list = nullptr;
  for (const char* const* c = candidates; *c != nullptr; ++c)
    vec_safe_push(list, *c);
  const char* best = find_closest_string(spelling, list);
  vec_free(list);
  return best;
}

bool classify_numbers = false;

// "class WORD" and, for an integer, " value HIGH:LOW" with "u" when unsigned, in hexadecimal.
void print_classification(cpp_processor* reader, const cpp_lexeme* token) {
  number_class word = cpp_number_classify(reader, token, nullptr, token->location);
  std::printf("class 0x%x", word);
  if ((word & NUMF_CATEGORY) == NUMF_INTEGER) {
    cpp_number_value value = cpp_number_to_value(reader, token, word);
    std::printf(" value %llx:%llx%s", static_cast<unsigned long long>(value.high),
                static_cast<unsigned long long>(value.low), value.is_unsigned ? "u" : "");
  }
  std::printf("\n");
}

bool print_padding = false;

// Each logical line of traditional preprocessing.
void write_logical_lines(cpp_processor* reader) {
  while (trad_read_logical_line(reader)) {
    const trad_buffer& out = reader->trad_output;
    std::fwrite(out.base, 1, static_cast<size_t>(out.cur - out.base), stdout);
    std::putchar('\n');
  }
}

// Each buffer on the stack (the command-line includes above the main file) is scanned to
// its end in turn: a scan stops where the buffer it started in ends (and is popped).
void scan_to_end(cpp_processor* reader) {
  while (reader->current_buffer != nullptr)
    scan_without_output(reader);
}

// The text output has written tokens on a line not yet ended.
bool wrote_on_line = false;

// ---- Directives-only output ----

std::string hex_escape(uint8_t c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
  return buffer;
}

std::string escaped_text(const uint8_t* text, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    uint8_t c = text[i];
    if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c == '"' || c == '\\')
      out += {'\\', static_cast<char>(c)};
    else if (c < 0x20 || c >= 0x7f)
      out += hex_escape(c);
    else
      out += static_cast<char>(c);
  }
  return out;
}

void print_directive_only_task(cpp_processor* reader, int task, void* data, ...) {
  va_list args;
  va_start(args, data);
  if (task == directive_only_print) {
    unsigned lines = va_arg(args, unsigned);
    const auto* text = va_arg(args, const uint8_t*);
    size_t length = va_arg(args, size_t);
    std::printf("print %u \"%s\"\n", lines, escaped_text(text, length).c_str());
  } else if (task == directive_only_location) {
    location_t location = va_arg(args, location_t);
    std::printf("location %s\n",
                line_and_column(reader->line_table, location, aspect_start).c_str());
  } else {
    const auto* token = va_arg(args, const cpp_lexeme*);
    location_t location = va_arg(args, location_t);
    std::printf("token %s\n", token_line(reader, token, location).c_str());
  }
  va_end(args);
}

// ---- Built-ins and pragmas ----

long long source_date = -1;
bool have_source_date = false;
int query_answer = 0;
std::vector<std::pair<std::string, std::string>> remapped_files; // --remap-file

long long answer_source_date(cpp_processor*) {
  return source_date;
}

int64_t failing_clock() {
  errno = EPERM;
  return -1;
}

// Reads the operand "(...)" of a query, as a compiler proper does.
int read_query_operand(cpp_processor* reader) {
  const cpp_lexeme* token;
  do
    token = get_expanded_token(reader);
  while (token->kind == kind_byte(tk::PADDING));
  if (token->kind != kind_byte(tk::OPEN_PAREN))
    return query_answer;
  for (unsigned depth = 1; depth != 0;) {
    token = get_expanded_token(reader);
    if (token->kind == kind_byte(tk::OPEN_PAREN))
      ++depth;
    else if (token->kind == kind_byte(tk::CLOSE_PAREN))
      --depth;
    else if (token->kind == kind_byte(tk::EOF_TOKEN))
      break;
  }
  return query_answer;
}

int query_attribute(cpp_processor* reader, bool) {
  return read_query_operand(reader);
}
int query_builtin(cpp_processor* reader) {
  return read_query_operand(reader);
}
int query_feature(cpp_processor* reader, bool) {
  return read_query_operand(reader);
}

const char* remap_file(const char* name) {
  for (const auto& [old_name, new_name] : remapped_files)
    if (old_name == name)
      return new_name.c_str();
  return name;
}

// --register-pragma: each registered pragma prints its name when it runs.
constexpr size_t max_registered_pragmas = 8;
std::string registered_pragma_names[max_registered_pragmas];
template <size_t I> void run_registered_pragma(cpp_processor*) {
  std::printf("pragma %s\n", registered_pragma_names[I].c_str());
}
template <size_t... I> constexpr auto registered_pragma_table(std::index_sequence<I...>) {
  return std::array<void (*)(cpp_processor*), sizeof...(I)>{run_registered_pragma<I>...};
}
constexpr auto registered_pragma_handlers =
    registered_pragma_table(std::make_index_sequence<max_registered_pragmas>{});

// "NS:NAME" or "NAME".
std::pair<std::string, std::string> split_pragma_name(const std::string& text) {
  size_t colon = text.find(':');
  if (colon == std::string::npos)
    return {"", text};
  return {text.substr(0, colon), text.substr(colon + 1)};
}

// On a line of its own in the text output.
void print_unknown_pragma(cpp_processor* reader, location_t) {
  if (wrote_on_line)
    std::putchar('\n');
  wrote_on_line = false;
  std::string line = "unknown pragma";
  for (;;) {
    const cpp_lexeme* token = get_expanded_token(reader);
    if (token->kind == kind_byte(tk::EOF_TOKEN))
      break;
    if (token->kind == kind_byte(tk::PADDING))
      continue;
    line += " ";
    line += reinterpret_cast<const char*>(token_as_text(reader, token));
  }
  std::printf("%s\n", line.c_str());
}

void read_to_end(cpp_processor* reader, output_mode mode) {
  // Copies: a token's slot may be reused once the next line is read.
  cpp_lexeme previous{};
  bool have_previous = false;
  wrote_on_line = false;
  // PADDING seen since the last token, and the spacing they stand for (none: the token's).
  bool padded = false;
  bool spacing_known = false;
  bool spacing_white = false;
  for (;;) {
    location_t location = 0;
    const cpp_lexeme* token = get_expanded_token_at(reader, &location);
    bool eof = token->kind == kind_byte(tk::EOF_TOKEN);
    if (token->kind == kind_byte(tk::PADDING)) {
      if (mode == output_mode::tokens && print_padding) {
        const cpp_lexeme* source = token->value.source;
        if (source == nullptr)
          std::printf("PADDING avoid-paste\n");
        else if (source->kind == kind_byte(tk::MACRO_ARG)) // a parameter of the body
          std::printf("PADDING %s\n", reinterpret_cast<const char*>(
                                          source->value.argument.spelling->entry.spelling));
        else
          std::printf("PADDING %s\n", reinterpret_cast<const char*>(token_as_text(reader, source)));
      }
      const cpp_lexeme* source = token->value.source;
      if (!spacing_known || (!spacing_white && source == nullptr)) {
        spacing_known = source != nullptr;
        spacing_white = source != nullptr && (source->flags & WHITE_BEFORE);
      }
      padded = true;
      continue;
    }
    if (mode == output_mode::tokens)
      std::printf("%s\n", token_line(reader, token, location).c_str());
    if (classify_numbers && token->kind == kind_byte(tk::NUMBER)) {
      std::fflush(stdout);
      print_classification(reader, token);
    } else if (mode == output_mode::text && !eof) {
      bool line_start = new_line_pending;
      new_line_pending = false;
      if (line_start && wrote_on_line)
        putchar_unlocked('\n');
      if (line_start)
        padded = false;
      // Whether the two tokens would paste is asked only when no blank stands between them.
      auto pastes = [&] { return have_previous && needs_space_between(reader, &previous, token); };
      bool space;
      if (padded)
        space = (spacing_known ? spacing_white : (token->flags & WHITE_BEFORE) != 0) || pastes();
      else
        space = (token->flags & WHITE_BEFORE) || (!line_start && pastes());
      if (space)
        putchar_unlocked(' ');
      write_token(token, stdout);
      wrote_on_line = true;
    } else if (mode == output_mode::packed_text && !eof) {
      if (have_previous && needs_space_between(reader, &previous, token))
        putchar_unlocked(' ');
      write_token(token, stdout);
      wrote_on_line = true;
    }
    if (eof)
      break;
    previous = *token;
    have_previous = true;
    padded = spacing_known = spacing_white = false;
  }
  if (wrote_on_line)
    putchar_unlocked('\n');
}

void print_saved_comments(cpp_processor* reader) {
  saved_comment_list list = saved_comments(reader);
  for (uint32_t i = 0; i < list.count; ++i)
    std::printf("comment %s %s\n",
                line_and_column(reader->line_table, list.entries[i].location, aspect_start).c_str(),
                reinterpret_cast<const char*>(list.entries[i].text));
}

// Destroys the reader and frees the line table; answers the status to exit with, which a
// failed write of standard output (a full disk) makes 2.
int finish(cpp_processor* reader, line_table_record* table, int status) {
  cpp_destroy_processor(reader);
  line_table_release(table);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "pp-tool: cannot write standard output\n");
    return 2;
  }
  return status;
}

// Closes a file written with --deps or --p1689; false (said on standard error) when a write
// or the close failed.
bool close_output(FILE* stream, const char* path) {
  const bool written = !std::ferror(stream);
  if (std::fclose(stream) == 0 && written)
    return true;
  std::fprintf(stderr, "pp-tool: cannot write '%s'\n", path);
  return false;
}

// ---- Include search ----

void trace_include(cpp_processor*, location_t, const unsigned char* directive, const char* file,
                   int angle, const cpp_lexeme**) {
  std::printf("hook include %s %c%s%c\n", reinterpret_cast<const char*>(directive),
              angle ? '<' : '"', file, angle ? '>' : '"');
}

void trace_working_directory(cpp_processor*, const char* dir) {
  std::printf("hook working_directory %s\n", dir);
}

// --pch: a candidate whose first line is "valid" is accepted.
int check_pch(cpp_processor*, const char*, int fd) {
  char text[6] = {};
  return pread(fd, text, 5, 0) == 5 && std::memcmp(text, "valid", 5) == 0;
}

void load_pch(cpp_processor*, const char* name, int fd, const char* original) {
  std::printf("load_pch %s %s\n", name, original);
  if (fd >= 0)
    close(fd);
}

std::vector<std::pair<std::string, std::string>> missing_headers; // --missing-header
std::vector<std::pair<std::string, std::string>> translations;    // --translate

const char* find_missing_header(cpp_processor*, const char* header, cpp_search_dir**) {
  for (const auto& [name, path] : missing_headers)
    if (name == header)
      return strdup(path.c_str());
  return nullptr;
}

char* translate_include(cpp_processor*, line_table_record*, location_t, cpp_source_file* file, bool,
                        const char**) {
  for (const auto& [name, text] : translations)
    if (name == file->name)
      return strdup(text.c_str());
  return nullptr;
}

bool split_pair(const char* text, std::vector<std::pair<std::string, std::string>>* into) {
  const char* equals = std::strchr(text, '=');
  if (equals == nullptr || equals == text)
    return false;
  into->emplace_back(std::string(text, static_cast<size_t>(equals - text)), equals + 1);
  return true;
}

// The search chains of the command line: -iquote, then -I, then -isystem (system level
// 1); the bracket chain starts at the first -I or -isystem.
struct search_chains {
  std::vector<std::pair<char, std::string>> dirs; // 'q', 'I', 's', 'e'
  std::vector<cpp_search_dir> records;
  std::vector<cpp_search_dir> embed_records;

  void install(cpp_processor* reader, bool quote_ignores_source_dir) {
    for (char kind : {'q', 'I', 's'})
      for (const auto& [k, name] : dirs)
        if (k == kind) {
          cpp_search_dir d{};
          d.name = name.c_str();
          d.system_kind = kind == 's' ? 1 : 0;
          records.push_back(d);
        }
    for (const auto& [k, name] : dirs)
      if (k == 'e') {
        cpp_search_dir d{};
        d.name = name.c_str();
        embed_records.push_back(d);
      }
    cpp_search_dir* bracket = nullptr;
    size_t quotes = 0;
    for (const auto& [k, name] : dirs)
      quotes += k == 'q';
    for (size_t i = 0; i < records.size(); ++i) {
      records[i].next = i + 1 < records.size() ? &records[i + 1] : nullptr;
      if (i == quotes && bracket == nullptr)
        bracket = &records[i];
    }
    for (size_t i = 0; i < embed_records.size(); ++i)
      embed_records[i].next = i + 1 < embed_records.size() ? &embed_records[i + 1] : nullptr;
    cpp_set_search_chains(reader, records.empty() ? nullptr : &records[0], bracket,
                          embed_records.empty() ? nullptr : &embed_records[0],
                          quote_ignores_source_dir);
  }
};

int usage() {
  std::fprintf(stderr, "usage: pp-tool [--lang=N] [--set FIELD=VALUE]... [--dump-options] "
                       "[--refuse=LEVEL,...] [--tokens | --text | --packed-text] [--classify] "
                       "[--comments] [--trace-hooks] [--suggest] "
                       "[-D TEXT | -U NAME | -A TEXT | --unassert TEXT]... "
                       "[--protect NAME]... [--macros] [--padding] [--locations] "
                       "[--conditional NAME=yes|no]... [-iquote DIR | -I DIR | -isystem DIR | "
                       "--embed-dir DIR]... [--quote-ignores-source-dir] [--include FILE]... "
                       "[--preinclude FILE]... [--deps FILE] [--p1689 FILE] [--pch] "
                       "[--missing-header NAME=PATH]... [--translate NAME=TEXT]... [--no-output] "
                       "[--directives-only] [--traditional] "
                       "[--no-std-macros] [--freestanding] [--source-date=N] [--failing-clock] "
                       "[--query-answer=N] [--remap-file OLD=NEW]... "
                       "[--register-pragma [NS:]NAME]... [--deferred-pragma [NS:]NAME=ID]... "
                       "[--expanded-pragma [NS:]NAME=ID]... "
                       "[FILE]\n"
                       "--deps FILE needs --set deps_style=1 or 2; --p1689 FILE also needs "
                       "--set deps_format=1.\n");
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  init_locale_and_quotes();
  // The preprocessed text goes out in large blocks (unless a terminal reads it line by line).
  static char output_buffer[1 << 16];
  if (!isatty(STDOUT_FILENO))
    std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);

  long language = CLK_GNUC17;
  std::vector<const char*> settings; // FIELD=VALUE, in argv for the whole run
  bool dump_options = false;
  bool print_comments = false;
  bool suggest = false;
  // -D TEXT, -U NAME, -A TEXT and --unassert TEXT, in order, by their option letter.
  std::vector<std::pair<char, const char*>> command_line_macros;
  bool list_macros = false;
  std::vector<const char*> conditionals; // NAME=yes|no
  std::vector<const char*> protect;      // --protect NAME
  output_mode mode = output_mode::none;
  const char* file = nullptr;
  search_chains chains;
  bool quote_ignores_source_dir = false;
  std::vector<std::pair<bool, const char*>> includes; // preinclude?, name
  const char* deps_path = nullptr;
  const char* p1689_path = nullptr;
  bool pch = false;
  bool no_output = false;
  bool directives_only = false;
  bool traditional = false;
  bool std_macros = true;
  bool hosted = true;
  bool have_query_answer = false;
  std::vector<std::string> registered_pragmas;
  std::vector<std::pair<std::string, std::string>> deferred_pragmas; // [NS:]NAME, ID
  std::vector<bool> expanded_pragmas; // whether each deferred pragma's line is expanded
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--no-std-macros") {
      std_macros = false;
      continue;
    }
    if (arg == "--freestanding") {
      hosted = false;
      continue;
    }
    if (arg == "--failing-clock") {
      pp_system_clock = failing_clock;
      continue;
    }
    if (arg.rfind("--source-date=", 0) == 0 || arg.rfind("--query-answer=", 0) == 0) {
      bool date = arg[2] == 's';
      const char* text = arg.c_str() + (date ? 14 : 15);
      char* end = nullptr;
      long long value = std::strtoll(text, &end, 10);
      if (*text == '\0' || *end != '\0')
        return usage();
      if (date) {
        source_date = value;
        have_source_date = true;
      } else {
        query_answer = static_cast<int>(value);
        have_query_answer = true;
      }
      continue;
    }
    if (arg == "--remap-file" && i + 1 < argc) {
      if (!split_pair(argv[++i], &remapped_files))
        return usage();
      continue;
    }
    if (arg == "--register-pragma" && i + 1 < argc) {
      if (registered_pragmas.size() == max_registered_pragmas)
        return usage();
      registered_pragmas.emplace_back(argv[++i]);
      continue;
    }
    if ((arg == "--deferred-pragma" || arg == "--expanded-pragma") && i + 1 < argc) {
      if (!split_pair(argv[++i], &deferred_pragmas))
        return usage();
      expanded_pragmas.push_back(arg[2] == 'e');
      continue;
    }
    if ((arg == "-iquote" || arg == "-I" || arg == "-isystem" || arg == "--embed-dir") &&
        i + 1 < argc) {
      char kind = arg == "-iquote" ? 'q' : arg == "-I" ? 'I' : arg == "-isystem" ? 's' : 'e';
      chains.dirs.emplace_back(kind, argv[++i]);
    } else if (arg == "--quote-ignores-source-dir") {
      quote_ignores_source_dir = true;
    } else if ((arg == "--include" || arg == "--preinclude") && i + 1 < argc) {
      includes.emplace_back(arg == "--preinclude", argv[++i]);
    } else if (arg == "--deps" && i + 1 < argc) {
      deps_path = argv[++i];
    } else if (arg == "--p1689" && i + 1 < argc) {
      p1689_path = argv[++i];
    } else if (arg == "--pch") {
      pch = true;
    } else if (arg == "--directives-only") {
      directives_only = true;
    } else if (arg == "--traditional") {
      traditional = true;
    } else if (arg == "--no-output") {
      no_output = true;
    } else if (arg == "--missing-header" && i + 1 < argc) {
      if (!split_pair(argv[++i], &missing_headers))
        return usage();
    } else if (arg == "--translate" && i + 1 < argc) {
      if (!split_pair(argv[++i], &translations))
        return usage();
    } else if (arg.rfind("--lang=", 0) == 0) {
      char* end = nullptr;
      language = std::strtol(arg.c_str() + 7, &end, 10);
      if (*end != '\0' || arg.size() == 7 || language < 0 || language >= language_count) {
        std::fprintf(stderr, "pp-tool: bad language '%s'\n", arg.c_str() + 7);
        return 2;
      }
    } else if (arg == "--set" && i + 1 < argc) {
      settings.push_back(argv[++i]);
    } else if (arg == "--dump-options") {
      dump_options = true;
    } else if (arg == "--tokens") {
      mode = output_mode::tokens;
    } else if (arg == "--text") {
      mode = output_mode::text;
    } else if (arg == "--packed-text") {
      mode = output_mode::packed_text;
    } else if (arg == "--comments") {
      print_comments = true;
    } else if (arg == "--classify") {
      classify_numbers = true;
    } else if (arg == "-U" && i + 1 < argc) {
      command_line_macros.emplace_back('U', argv[++i]);
    } else if (arg == "-D" && i + 1 < argc) {
      command_line_macros.emplace_back('D', argv[++i]);
    } else if (arg == "-A" && i + 1 < argc) {
      command_line_macros.emplace_back('A', argv[++i]);
    } else if (arg == "--unassert" && i + 1 < argc) {
      command_line_macros.emplace_back('u', argv[++i]);
    } else if (arg == "--macros") {
      list_macros = true;
    } else if (arg == "--padding") {
      print_padding = true;
    } else if (arg == "--locations") {
      print_resolutions = true;
    } else if (arg == "--conditional" && i + 1 < argc) {
      conditionals.push_back(argv[++i]);
    } else if (arg == "--protect" && i + 1 < argc) {
      protect.push_back(argv[++i]);
    } else if (arg == "--suggest") {
      suggest = true;
    } else if (arg == "--trace-hooks") {
      trace_hooks = true;
    } else if (arg.rfind("--refuse=", 0) == 0) {
      if (!refuse_levels(arg.c_str() + 9))
        return 2;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage();
    } else if (file == nullptr) {
      file = argv[i];
    } else {
      return usage();
    }
  }

  line_table_record table;
  line_table_init(&table, BUILTINS_LOCATION);
  table.default_range_bits = 5; // token ranges packed into locations, as a compiler has them
  line_table = &table;
  cpp_processor* reader =
      cpp_create_processor(static_cast<c_lang>(language), nullptr, &table, nullptr);
  cpp_get_client_hooks(reader)->on_diagnostic = print_diagnostic;

  cpp_option_set* options = cpp_get_options(reader);
  for (const char* text : settings) {
    std::string setting = text;
    size_t equals = setting.find('=');
    const option_field* field =
        equals == std::string::npos ? nullptr : find_field(setting.substr(0, equals));
    if (field == nullptr) {
      std::fprintf(stderr, "pp-tool: unknown option field '%s'\n",
                   setting.substr(0, equals).c_str());
      return finish(reader, &table, 2);
    }
    // String fields borrow the value from argv.
    const char* value = text + equals + 1;
    if (!field->set(options, value)) {
      std::fprintf(stderr, "pp-tool: bad value for %s: '%s'\n", field->name, value);
      return finish(reader, &table, 2);
    }
  }
  // Without a dependency style (and, for P1689, its format) nothing would be collected:
  // the file would be written empty.
  if (deps_path != nullptr && options->deps_style == 0) {
    std::fprintf(stderr, "pp-tool: --deps needs a dependency style: --set deps_style=1 or 2\n");
    return finish(reader, &table, 2);
  }
  if (p1689_path != nullptr && (options->deps_style == 0 || options->deps_format != 1)) {
    std::fprintf(stderr, "pp-tool: --p1689 needs --set deps_style=1 or 2 and --set "
                         "deps_format=1\n");
    return finish(reader, &table, 2);
  }
  if (directives_only)
    options->directives_only = 1;
  if (traditional)
    options->traditional_mode = 1;
  cpp_apply_options(reader);
  init_reader_converters(reader);

  if (dump_options)
    for (const option_field& f : option_fields)
      std::printf("%s=%s\n", f.name, f.get(options).c_str());

  {
    cpp_client_hooks* hooks = cpp_get_client_hooks(reader);
    if (have_source_date)
      hooks->query_source_date = answer_source_date;
    if (have_query_answer) {
      hooks->query_attribute = query_attribute;
      hooks->query_builtin = query_builtin;
      hooks->query_feature = query_feature;
    }
    if (!remapped_files.empty())
      hooks->remap_file_name = remap_file;
    hooks->on_unknown_pragma = print_unknown_pragma;
  }
  if (std_macros)
    cpp_define_standard_macros(reader, hosted);
  for (size_t k = 0; k < registered_pragmas.size(); ++k) {
    auto [space, name] = split_pragma_name(registered_pragmas[k]);
    registered_pragma_names[k] = name;
    cpp_register_pragma(reader, space.empty() ? nullptr : space.c_str(), name.c_str(),
                        registered_pragma_handlers[k], false);
  }
  for (size_t k = 0; k < deferred_pragmas.size(); ++k) {
    auto [space, name] = split_pragma_name(deferred_pragmas[k].first);
    cpp_register_deferred_pragma(
        reader, space.empty() ? nullptr : space.c_str(), name.c_str(),
        static_cast<uint32_t>(std::strtoul(deferred_pragmas[k].second.c_str(), nullptr, 10)),
        expanded_pragmas[k], false);
  }

  // As at the end of a directive line: comments are kept unless dropped.
  reader->keep_comments = !options->drop_comments;
  cpp_get_client_hooks(reader)->on_line_change = trace_line_change;
  if (trace_hooks) {
    cpp_client_hooks* hooks = cpp_get_client_hooks(reader);

    hooks->on_comment = trace_comment;
    hooks->on_ident = trace_ident;
    hooks->on_undef = trace_undef;
    hooks->before_definition_change = trace_before_definition_change;
    hooks->on_define = trace_define;
    hooks->on_file_change = trace_file_change;
    hooks->on_macro_used = trace_macro_used;
    hooks->on_defined_macro_used = trace_defined_macro_used;
    hooks->on_undefined_name_used = trace_undefined_name_used;
    hooks->on_include = trace_include;
    hooks->on_working_directory = trace_working_directory;
  }
  chains.install(reader, quote_ignores_source_dir);
  if (pch) {
    cpp_get_client_hooks(reader)->check_pch_file = check_pch;
    cpp_get_client_hooks(reader)->load_pch_file = load_pch;
  }
  if (!missing_headers.empty())
    cpp_get_client_hooks(reader)->find_missing_header = find_missing_header;
  if (!translations.empty())
    cpp_get_client_hooks(reader)->translate_include_request = translate_include;
  // As a client marks its keywords.
  for (const char* name : protect)
    cpp_lookup_identifier(reader, name)->ident_flags |= IDF_PROTECTED;
  if (suggest)
    cpp_get_client_hooks(reader)->suggest_spelling = suggest_spelling;

  for (const auto& [letter, text] : command_line_macros) {
    if (letter == 'D')
      cpp_define(reader, text);
    else if (letter == 'U')
      cpp_undef(reader, text);
    else if (letter == 'A')
      cpp_assert(reader, text);
    else
      cpp_unassert(reader, text);
  }
  // After the definitions, which clear the mark.
  for (const char* setting : conditionals) {
    const char* equals = std::strchr(setting, '=');
    std::string name(setting, equals != nullptr ? static_cast<size_t>(equals - setting) : 0);
    bool yes = equals != nullptr && std::strcmp(equals + 1, "yes") == 0;
    if (name.empty() || (!yes && std::strcmp(equals + 1, "no") != 0)) {
      std::fprintf(stderr, "pp-tool: bad --conditional '%s'\n", setting);
      return finish(reader, &table, 2);
    }
    cpp_ident_node* node = cpp_lookup_identifier(reader, name.c_str());
    node->ident_flags |= IDF_CONDITIONAL;
    conditional_names.emplace_back(node, yes);
  }
  if (!conditionals.empty())
    cpp_get_client_hooks(reader)->should_expand_macro = should_expand;

  FILE* deps_stream = nullptr;
  FILE* p1689_stream = nullptr;
  if (file != nullptr) {
    if (cpp_open_main_file(reader, std::strcmp(file, "-") == 0 ? "" : file, false) != nullptr) {
      // Command-line includes go on top of the main file, the last one read first.
      for (size_t k = includes.size(); k-- > 0;) {
        const char* name = std::strcmp(includes[k].second, "-") == 0 ? "" : includes[k].second;
        if (includes[k].first)
          cpp_push_implicit_include(reader, name);
        else
          cpp_push_command_line_include(reader, name);
      }
      if (directives_only)
        cpp_directive_only_process(reader, nullptr, print_directive_only_task);
      else if (no_output)
        scan_to_end(reader);
      else if (traditional)
        write_logical_lines(reader);
      else
        read_to_end(reader, mode);
    }
    if (print_comments)
      print_saved_comments(reader);
  }
  if (deps_path != nullptr && (deps_stream = std::fopen(deps_path, "w")) == nullptr) {
    std::fprintf(stderr, "pp-tool: cannot write '%s'\n", deps_path);
    return finish(reader, &table, 2);
  }
  if (p1689_path != nullptr && (p1689_stream = std::fopen(p1689_path, "w")) == nullptr) {
    std::fprintf(stderr, "pp-tool: cannot write '%s'\n", p1689_path);
    if (deps_stream != nullptr)
      std::fclose(deps_stream);
    return finish(reader, &table, 2);
  }
  cpp_finish_processing(reader, deps_stream, p1689_stream);
  if (deps_stream != nullptr && !close_output(deps_stream, deps_path))
    exit_status = 2;
  if (p1689_stream != nullptr && !close_output(p1689_stream, p1689_path))
    exit_status = 2;
  if (list_macros)
    print_macros(reader);

  return finish(reader, &table, exit_status);
}
