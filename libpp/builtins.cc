// Built-in macros: the table of names registered at start-up, the standard predefined
// macros of each language, and the expansion of a built-in into its one token (numbers,
// quoted file names, dates and times, the operator-like __has_include and its kin).
#include "libpp/builtins.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "libpp/errors.h"
#include "libpp/file_layer.h"
#include "libpp/lex.h"
#include "libpp/macro.h"
#include "libpp/symtab.h"
#include "libutil/check.h"
#include "libutil/memory.h"
#include "libutil/strings.h"

namespace {

// One registered name; protect asks make_builtin to set IDF_PROTECTED on its identifier.
struct builtin_row {
  const char* name;
  builtin_kind kind;
  bool protect;
};

// The order matters: register_builtin_macros takes the first 18, 19 or 20 rows, so _Pragma must
// stay the 19th and __STDC__ the 20th. A row added before them needs those counts raised.
constexpr builtin_row builtin_table[] = {
    {"__TIMESTAMP__", BUILTIN_TIMESTAMP, false},
    {"__TIME__", BUILTIN_TIME, false},
    {"__DATE__", BUILTIN_DATE, false},
    {"__FILE__", BUILTIN_FILE, false},
    {"__FILE_NAME__", BUILTIN_FILE_NAME, false},
    {"__BASE_FILE__", BUILTIN_BASE_FILE, false},
    {"__LINE__", BUILTIN_LINE, true},
    {"__INCLUDE_LEVEL__", BUILTIN_INCLUDE_LEVEL, true},
    {"__COUNTER__", BUILTIN_COUNTER, true},
    {"__has_attribute", BUILTIN_HAS_ATTRIBUTE, true},
    {"__has_c_attribute", BUILTIN_HAS_STD_ATTRIBUTE, true},
    {"__has_cpp_attribute", BUILTIN_HAS_ATTRIBUTE, true},
    {"__has_builtin", BUILTIN_HAS_BUILTIN, true},
    {"__has_include", BUILTIN_HAS_INCLUDE, true},
    {"__has_include_next", BUILTIN_HAS_INCLUDE_NEXT, true},
    {"__has_embed", BUILTIN_HAS_EMBED, true},
    {"__has_feature", BUILTIN_HAS_FEATURE, true},
    {"__has_extension", BUILTIN_HAS_EXTENSION, true},
    {"_Pragma", BUILTIN_PRAGMA, true},
    {"__STDC__", BUILTIN_STDC, true},
};

// The kinds that are not registered for assembler or without the query_attribute hook.
// __has_feature and __has_extension are not among them: they are registered without a hook too,
// and then give 0.
bool is_query_kind(builtin_kind kind) {
  return kind == BUILTIN_HAS_ATTRIBUTE || kind == BUILTIN_HAS_STD_ATTRIBUTE ||
         kind == BUILTIN_HAS_BUILTIN;
}

void make_builtin(cpp_processor* reader, const builtin_row& row) {
  cpp_ident_node* node = cpp_lookup_identifier(reader, row.name);
  node->ident_type = IDT_BUILTIN_MACRO;
  node->ident_value.bits = 0;
  node->ident_value.builtin_kind = row.kind;
  if (row.protect)
    node->ident_flags |= IDF_PROTECTED;
}

const char* name_of(const cpp_ident_node* node) {
  return reinterpret_cast<const char*>(node->entry.spelling);
}

bool is_kind(const cpp_lexeme* token, tk kind) {
  return token->kind == kind_byte(kind);
}

// Failure is -1 in the wider type too, which is the value read_clock tests for.
int64_t read_system_clock() {
  time_t now = time(nullptr);
  return now == static_cast<time_t>(-1) ? -1 : static_cast<int64_t>(now);
}

const char* const month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const weekday_names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// A broken-down time with fields a text may show; false when the time cannot be broken down.
bool break_down(int64_t seconds, bool utc, std::tm* out) {
  auto t = static_cast<time_t>(seconds);
  std::tm* result = utc ? gmtime_r(&t, out) : localtime_r(&t, out);
  // The range checks make tm_mon and tm_wday usable as indexes into month_names and weekday_names.
  return result != nullptr && out->tm_mon >= 0 && out->tm_mon < 12 && out->tm_wday >= 0 &&
         out->tm_wday < 7;
}

// A copy of the text in the reader's pool.
const uint8_t* pool_text(cpp_processor* reader, const char* text) {
  return copy_token_text(reader, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

// Called before the cached text is looked at, so with the option on each expansion is reported and
// not just the first.
void warn_reproducibility(cpp_processor* reader, const cpp_ident_node* node) {
  if (reader->options.warn_reproducibility)
    cpp_report_warning(reader, reason_date_time, "macro %qs might prevent reproducible builds",
                       name_of(node));
}

// Fills date_text and time_text from one reading of the clock, so the two agree even when midnight
// passes between the first __DATE__ and the first __TIME__.
void make_date_and_time(cpp_processor* reader) {
  int64_t seconds = 0;
  int state = read_clock(reader, &seconds);
  std::tm parts{};
  // State -1 is a time from the source date hook; it is shown in UTC so that the text does not
  // depend on the local time zone. A time from the system clock is shown as local time.
  if (state != -3 && !break_down(seconds, state == -1, &parts)) {
    errno = EOVERFLOW;
    state = -3;
  }
  if (state == -3) {
    cpp_report_errno(reader, level_warning, "could not determine date and time");
    // The placeholders are as wide as usual texts, 11 and 8 characters inside the quotes. Once
    // they are set, later expansions use them and the warning does not come again.
    reader->date_text = pool_text(reader, "\"??? ?? ????\"");
    reader->time_text = pool_text(reader, "\"??:??:??\"");
    return;
  }
  // Bounded: a year of any width fits.
  char text[48];
  // A day of 5 is padded with a space, not a zero, and a tm_year of 100 is written as 2000. The
  // year is widened before 1900 is added, as the sum could overflow an int.
  std::snprintf(text, sizeof text, "\"%s %2d %4lld\"", month_names[parts.tm_mon], parts.tm_mday,
                static_cast<long long>(parts.tm_year) + 1900);
  reader->date_text = pool_text(reader, text);
  std::snprintf(text, sizeof text, "\"%02d:%02d:%02d\"", parts.tm_hour, parts.tm_min, parts.tm_sec);
  reader->time_text = pool_text(reader, text);
}

// Gives the modification time of the file being read, made once per buffer and kept there. Null
// means that there is no buffer or that it has no file behind it.
const uint8_t* timestamp_text(cpp_processor* reader) {
  cpp_input_buffer* buffer = reader->current_buffer;
  if (buffer == nullptr || buffer->file == nullptr)
    return nullptr;
  if (buffer->timestamp_text == nullptr) {
    std::tm parts{};
    if (!break_down(static_cast<int64_t>(buffer->file->status.st_mtime), false, &parts)) {
      if (errno == 0)
        errno = EOVERFLOW;
      cpp_report_errno(reader, level_warning, "could not determine file timestamp");
      buffer->timestamp_text = pool_text(reader, "\"??? ??? ?? ??:??:?? ????\"");
    } else {
      // The weekday, month, day, time and year, as the C library's asctime writes them.
      char text[64];
      std::snprintf(text, sizeof text, "\"%s %s %2d %02d:%02d:%02d %4lld\"",
                    weekday_names[parts.tm_wday], month_names[parts.tm_mon], parts.tm_mday,
                    parts.tm_hour, parts.tm_min, parts.tm_sec,
                    static_cast<long long>(parts.tm_year) + 1900);
      buffer->timestamp_text = pool_text(reader, text);
    }
  }
  return buffer->timestamp_text;
}

const uint8_t* quoted_file_name(cpp_processor* reader, const char* name) {
  // Names are remapped only outside directives; within one, __FILE__ gives the name as it is.
  if (reader->hooks.remap_file_name != nullptr && !reader->directive_kind)
    name = reader->hooks.remap_file_name(name);
  size_t length = std::strlen(name);
  // Two bytes for each byte of the name leave room for escapes, and 3 more hold the quotes and the
  // final zero: a name of 10 bytes gets 23.
  uint8_t* text = alloc_unaligned(reader, 2 * length + 3);
  uint8_t* out = text;
  *out++ = '"';
  out = quote_string(out, reinterpret_cast<const uint8_t*>(name), length);
  *out++ = '"';
  *out = 0;
  return text;
}

// Evaluates __has_include, or __has_include_next when next is set, to 1 or 0. read_header_operand
// takes the opening parenthesis and the name; the closing one is checked here, even after a bad
// operand, so that it does not stay behind in the condition.
unsigned has_include_value(cpp_processor* reader, const cpp_ident_node* node, bool next) {
  bool paren = false;
  bool angle = false;
  char* name = read_header_operand(reader, name_of(node), &paren, &angle, nullptr);
  unsigned value = 0;
  if (name != nullptr) {
    // While evaluation is skipped the operand is still parsed, but no header is looked for and the
    // value stays 0.
    if (reader->skip_evaluation == 0)
      value = has_header(reader, name, angle, next ? include_next_directive : include_directive)
                  ? 1
                  : 0;
    std::free(name);
  }
  if (paren) {
    const cpp_lexeme* token = next_non_padding_token(reader);
    if (!is_kind(token, tk::CLOSE_PAREN)) {
      cpp_report(reader, level_error, "missing %<)%> after %qs operand", name_of(node));
      // The reader's own end token is put back so that whoever reads next meets it too; another
      // wrong token stays consumed.
      if (token == &reader->eof_token)
        _cpp_backup_tokens(reader, 1);
    }
  }
  return value;
}

// A "(" and the tokens up to its matching ")"; anything else is left alone.
void skip_parenthesized_operand(cpp_processor* reader) {
  const cpp_lexeme* token = next_non_padding_token(reader);
  if (!is_kind(token, tk::OPEN_PAREN)) {
    if (!is_kind(token, tk::EOF_TOKEN) || token == &reader->eof_token)
      _cpp_backup_tokens(reader, 1);
    return;
  }
  // Nested parentheses are counted: for (a(b)c) the depth goes 1, 2, 1, 0 and the loop ends at the
  // last one. An end token stops it when the operand is never closed.
  for (unsigned depth = 1; depth != 0;) {
    token = next_non_padding_token(reader);
    if (is_kind(token, tk::OPEN_PAREN))
      ++depth;
    else if (is_kind(token, tk::CLOSE_PAREN))
      --depth;
    else if (is_kind(token, tk::EOF_TOKEN))
      break;
  }
}

} // namespace

// read_clock reads the time through this pointer, so a function put here changes the time for
// readers that have not read their clock yet. It has to return -1 on failure, with errno saying
// why.
int64_t (*pp_system_clock)() = read_system_clock;

void register_builtin_macros(cpp_processor* reader) {
  const cpp_option_set& o = reader->options;
  // The count picks how much of the table is used: 18 rows leave out _Pragma and __STDC__, 19
  // leave out only __STDC__, and 20 take them all.
  size_t count = o.traditional_mode                                    ? 18
                 : o.stdc_zero_in_system_headers && !o.strict_standard ? 20
                                                                       : 19;
  for (size_t i = 0; i < count; ++i) {
    const builtin_row& row = builtin_table[i];
    // A skipped name is not made a macro here, so source text can test whether it is defined
    // before using it.
    if (is_query_kind(row.kind) &&
        (o.language == CLK_ASM || reader->hooks.query_attribute == nullptr))
      continue;
    make_builtin(reader, row);
  }
}

// Sets an identifier up again from its table row; a name without a row is left alone. The mode
// checks of register_builtin_macros are not repeated here, so the caller has to know that the name
// belongs in this mode.
void restore_builtin_macro(cpp_processor* reader, const cpp_ident_node* name) {
  for (const builtin_row& row : builtin_table)
    if (node_is_name(name, row.name))
      make_builtin(reader, row);
}

// Registers the table and then defines the macros whose text is fixed for the whole run. The
// language options must be settled before the call, since they pick the names and values.
void cpp_define_standard_macros(cpp_processor* reader, bool hosted) {
  const cpp_option_set& o = reader->options;
  register_builtin_macros(reader);
  // Has to agree with the row counts above: when the table supplies __STDC__, its value is worked
  // out at each expansion, and a fixed definition here would replace that. Traditional mode gets
  // neither.
  if (o.traditional_mode || (o.stdc_zero_in_system_headers && !o.strict_standard)) {
    if (o.is_cxx)
      protect_macro_name(reader, "__STDC__");
  } else {
    cpp_define_builtin_text(reader, "__STDC__ 1");
  }
  c_lang lang = o.language;
  if (o.is_cxx) {
    // Stays for the C++ languages outside the range below, such as CLK_CXX98.
    const char* value = "199711L";
    if (lang >= CLK_GNUCXX11 && lang <= CLK_CXX26) {
      static const char* const values[] = {"201103L", "201402L", "201703L",
                                           "202002L", "202302L", "202400L"};
      // Halving the distance maps two neighbouring c_lang values to one entry: distances 0 and 1
      // give 201103L, 2 and 3 give 201402L. The enumeration and this array must therefore keep the
      // same order, and a new standard needs both an entry and a higher upper bound.
      value = values[(lang - CLK_GNUCXX11) / 2];
    }
    char text[32];
    std::snprintf(text, sizeof text, "__cplusplus %s", value);
    cpp_define_builtin_text(reader, text);
    protect_macro_name(reader, "__cplusplus");
    if (lang >= CLK_GNUCXX11) {
      protect_macro_name(reader, "__STDC_VERSION__");
      protect_macro_name(reader, "__STDC_MB_MIGHT_NEQ_WC__");
      // C++23 removed this macro, so its name is protected only up to C++20.
      if (lang <= CLK_CXX20)
        protect_macro_name(reader, "__STDCPP_STRICT_POINTER_SAFETY__");
    }
  } else if (lang == CLK_ASM) {
    cpp_define_builtin_text(reader, "__ASSEMBLER__ 1");
  } else {
    const char* value = nullptr;
    switch (lang) {
    case CLK_GNUC99:
    case CLK_STDC99:
      value = o.c99 ? "199901L" : nullptr;
      break;
    case CLK_STDC94:
      value = "199409L";
      break;
    case CLK_GNUC11:
    case CLK_STDC11:
      value = "201112L";
      break;
    case CLK_GNUC17:
    case CLK_STDC17:
      value = "201710L";
      break;
    case CLK_GNUC23:
    case CLK_STDC23:
      value = "202311L";
      break;
    case CLK_GNUC2Y:
    case CLK_STDC2Y:
      value = "202500L";
      break;
    // Other languages get no __STDC_VERSION__, as C90 did not have one.
    default:
      break;
    }
    if (value != nullptr) {
      char text[40];
      std::snprintf(text, sizeof text, "__STDC_VERSION__ %s", value);
      cpp_define_builtin_text(reader, text);
    }
  }
  // C++98 is left out whatever the option says, because these macros came to C++ with C++11.
  if (o.unicode_literals && !(o.is_cxx && (lang == CLK_GNUCXX || lang == CLK_CXX98))) {
    cpp_define_builtin_text(reader, "__STDC_UTF_16__ 1");
    cpp_define_builtin_text(reader, "__STDC_UTF_32__ 1");
  }
  cpp_define_builtin_text(reader, hosted ? "__STDC_HOSTED__ 1" : "__STDC_HOSTED__ 0");
  // These three name the results of __has_embed, so they must agree with the values has_embed
  // returns.
  cpp_define_builtin_text(reader, "__STDC_EMBED_NOT_FOUND__ 0");
  cpp_define_builtin_text(reader, "__STDC_EMBED_FOUND__ 1");
  cpp_define_builtin_text(reader, "__STDC_EMBED_EMPTY__ 2");
  if (o.objc_mode)
    cpp_define_builtin_text(reader, "__OBJC__ 1");
}

// Returns -1 for a time from the source date hook, -2 for one from the system clock and -3 for
// failure, with errno set. The outcome is kept in clock_state, where 0 means not read yet and
// another value outside -1 and -2 is the saved errno, so later calls give the same answer.
int read_clock(cpp_processor* reader, int64_t* time_out) {
  if (reader->clock_state == 0) {
    int64_t value = -1;
    if (reader->hooks.query_source_date != nullptr)
      value = reader->hooks.query_source_date(reader);
    if (value != -1) {
      reader->clock_value = value;
      reader->clock_state = -1;
    } else {
      // A result of -1 can also be a real time, one second before the epoch. Clearing errno first
      // tells the two apart: -1 with errno still 0 is accepted as a time.
      errno = 0;
      reader->clock_value = pp_system_clock();
      if (reader->clock_value != -1)
        reader->clock_state = -2;
      else
        reader->clock_state = errno != 0 ? errno : -2;
    }
  }
  *time_out = reader->clock_value;
  if (reader->clock_state == -1 || reader->clock_state == -2)
    return reader->clock_state;
  // Restored at each failed call, as other library calls may have changed errno since the clock
  // was read.
  errno = reader->clock_state;
  return -3;
}

// Reads an operand as far as the header name and leaves the closing parenthesis to the caller, who
// learns from *paren whether to expect one. The caller frees the returned name; null means that an
// error was reported.
char* read_header_operand(cpp_processor* reader, const char* operator_name, bool* paren,
                          bool* angle, location_t* location) {
  // Only reported: the operand is read all the same, so its tokens do not spill into the text that
  // follows.
  if (!reader->directive_kind)
    cpp_report(reader, level_error, "%qs used outside of preprocessing directive", operator_name);
  uint8_t saved_padding = reader->wants_padding;
  reader->wants_padding = 1;
  // Lets a name such as <stdio.h> be read as one token. It is cleared again below, so that a later
  // < is an ordinary operator.
  reader->header_name_ok = 1;
  const cpp_lexeme* token = next_non_padding_token(reader);
  *paren = is_kind(token, tk::OPEN_PAREN);
  if (*paren)
    token = next_non_padding_token(reader);
  else
    cpp_report(reader, level_error, "missing %<(%> before %qs operand", operator_name);
  reader->wants_padding = saved_padding;
  reader->header_name_ok = 0;
  if (location != nullptr)
    *location = token->location;
  *angle = !is_kind(token, tk::STRING);
  // The name may also begin with a lone <, as when it comes out of a macro; its tokens then have
  // to be joined.
  if (is_kind(token, tk::LESS))
    return glue_header_name(reader);
  // Cuts off the delimiters: "a.h" has length 5, so 3 characters are copied, starting at index 1.
  if (is_kind(token, tk::STRING) || is_kind(token, tk::HEADER_NAME))
    return strndup_or_exit(reinterpret_cast<const char*>(token->value.text.text) + 1,
                           token->value.text.length - 2);
  cpp_report(reader, level_error, "operator %qs requires a header-name", operator_name);
  return nullptr;
}

// Gives the spelling that a built-in expands to. The cases for dates and file names return their
// text directly; the others leave a value in number, which is printed after the switch.
const uint8_t* _cpp_builtin_macro_text(cpp_processor* reader, cpp_ident_node* node,
                                       location_t location) {
  line_table_record* set = reader->line_table;
  // Cases that break without setting a value, such as __TIMESTAMP__ with no file, expand to this
  // 1.
  uint64_t number = 1;
  switch (static_cast<builtin_kind>(node->ident_value.builtin_kind)) {
  case BUILTIN_LINE: {
    // Resolving to the expansion point makes __LINE__ in a macro body give the line where the
    // macro is used, not where it is defined. Traditional mode ignores location and takes the
    // highest line so far.
    location_t at = reader->options.traditional_mode
                        ? set->highest_line
                        : linemap_resolve_location(set, location, expansion_point, nullptr);
    number = linemap_expansion_point_line(set, at);
    break;
  }
  case BUILTIN_DATE:
  case BUILTIN_TIME:
    warn_reproducibility(reader, node);
    if (reader->date_text == nullptr)
      make_date_and_time(reader);
    return node->ident_value.builtin_kind == BUILTIN_DATE ? reader->date_text : reader->time_text;
  case BUILTIN_FILE:
  case BUILTIN_FILE_NAME: {
    const char* name = linemap_expansion_point_file(set, set->highest_location);
    if (name == nullptr)
      name = "";
    if (node->ident_value.builtin_kind == BUILTIN_FILE_NAME)
      name = path_basename(name);
    return quoted_file_name(reader, name);
  }
  case BUILTIN_BASE_FILE: {
    cpp_source_file* main = reader->main_file;
    if (main != nullptr && main->path == nullptr)
      internal_check_failed(__FILE__, __LINE__, "_cpp_builtin_macro_text");
    return quoted_file_name(reader, main != nullptr ? main->path : "");
  }
  case BUILTIN_INCLUDE_LEVEL:
    // The outermost file is at depth 1 and gives 0. The test keeps a depth of 0 from wrapping
    // round in the unsigned number.
    number = set->depth > 0 ? set->depth - 1 : 0;
    break;
  case BUILTIN_STDC:
    // 0 inside a system header and 1 elsewhere, also when no buffer is open.
    number = reader->current_buffer != nullptr && reader->current_buffer->system_level != 0 ? 0 : 1;
    break;
  case BUILTIN_TIMESTAMP: {
    warn_reproducibility(reader, node);
    const uint8_t* text = timestamp_text(reader);
    if (text != nullptr)
      return text;
    break;
  }
  case BUILTIN_COUNTER:
    if (reader->options.directives_only && reader->directive_kind)
      cpp_report(reader, level_error,
                 "%<__COUNTER__%> expanded inside directive with %<-fdirectives-only%>");
    // The value before the increment is used, so the first expansion gives 0. The last value
    // allowed is 2147483647; reaching 2147483648 is the expansion too many.
    number = reader->counter_value++;
    if (number == 2147483648u)
      cpp_report(reader, level_error, "%<__COUNTER__%> expanded more than 2147483648 times");
    break;
  case BUILTIN_HAS_ATTRIBUTE:
  case BUILTIN_HAS_STD_ATTRIBUTE:
    // The flag is true only for __has_c_attribute; __has_cpp_attribute shares its kind with
    // __has_attribute, so the hook gets false for both.
    number = reader->hooks.query_attribute != nullptr
                 ? static_cast<unsigned>(reader->hooks.query_attribute(
                       reader, node->ident_value.builtin_kind == BUILTIN_HAS_STD_ATTRIBUTE))
                 : 0;
    break;
  case BUILTIN_HAS_BUILTIN:
    number = reader->hooks.query_builtin != nullptr
                 ? static_cast<unsigned>(reader->hooks.query_builtin(reader))
                 : 0;
    break;
  case BUILTIN_HAS_FEATURE:
  case BUILTIN_HAS_EXTENSION:
    // Without the client's hook nothing is a feature; the operand is still consumed.
    if (reader->hooks.query_feature != nullptr) {
      number = static_cast<unsigned>(reader->hooks.query_feature(
          reader, node->ident_value.builtin_kind == BUILTIN_HAS_FEATURE));
    } else {
      skip_parenthesized_operand(reader);
      number = 0;
    }
    break;
  case BUILTIN_HAS_INCLUDE:
  case BUILTIN_HAS_INCLUDE_NEXT:
    number =
        has_include_value(reader, node, node->ident_value.builtin_kind == BUILTIN_HAS_INCLUDE_NEXT);
    break;
  case BUILTIN_HAS_EMBED:
    if (reader->options.traditional_mode)
      cpp_report(reader, level_error, "%<__has_embed%> not supported in traditional C");
    else
      number = has_embed(reader);
    break;
  default:
    cpp_report(reader, level_internal, "invalid built-in macro %qs", name_of(node));
    break;
  }
  // The largest 64-bit value has 20 digits, which with the final zero makes 21 bytes.
  uint8_t* text = alloc_unaligned(reader, 21);
  std::snprintf(reinterpret_cast<char*>(text), 21, "%llu", static_cast<unsigned long long>(number));
  return text;
}

// Replaces a built-in by one token: its text is put in a scratch buffer and scanned there, and the
// token is pushed as a context for the reader to take next. Returns 1 once that is done; _Pragma
// takes its own path and can give 0, which leaves it unexpanded.
int expand_builtin(cpp_processor* reader, cpp_ident_node* node, location_t location,
                   location_t expansion_location) {
  if (node->ident_value.builtin_kind == BUILTIN_PRAGMA) {
    if (reader->directive_kind || reader->ignore_pragma_operator)
      return 0;
    return cpp_do_pragma_operator(reader, location);
  }
  const uint8_t* text = _cpp_builtin_macro_text(reader, node, expansion_location);
  size_t length = std::strlen(reinterpret_cast<const char*>(text));
  // The line cleaner reads up to 16 bytes past the newline.
  uint8_t* copy = alloc_unaligned(reader, length + 18);
  std::memcpy(copy, text, length);
  // Of the 18 bytes one becomes the newline and 17 stay zero behind it, so reading 16 bytes ahead
  // stays within the allocation and meets no stale data.
  std::memset(copy + length, 0, 18);
  copy[length] = '\n';
  cpp_push_text_buffer(reader, copy, length, true);
  clean_logical_line(reader);
  cpp_lexeme* slot = make_temp_token(reader);
  reader->next_slot = slot;
  cpp_lexeme* token = scan_one_token(reader);
  // The token was scanned from the scratch buffer, so it is given the location passed in by the
  // caller instead.
  token->location = location;

  cpp_macro_context* context = reader->current_context;
  const macro_map* map = nullptr;
  // A location that records the expansion is made only when tracking is on and this macro sits
  // inside another context. If no map comes back, the token is pushed without one, as in the plain
  // case.
  if (context->context_kind == CTX_TRACKED && context->outer != nullptr &&
      reader->options.expansion_tracking)
    map = linemap_enter_macro(reader->line_table,
                              reinterpret_cast<const macro_identifier_node*>(node), location, 1);
  if (map != nullptr) {
    tracked_block one = get_tracked_block(reader, 1);
    one.tokens[0] = token;
    location_t builtin = reader->line_table->builtin_location;
    one.locations[0] = linemap_add_macro_token(map, 0, builtin, builtin);
    push_tracked_context(reader, node, one.block, one.locations, one.tokens, 1);
  } else {
    push_token_context(reader, nullptr, token, 1);
  }
  const cpp_input_buffer* buffer = reader->current_buffer;
  // The text must have been exactly one token, which leaves the position at the newline. This has
  // to be checked before the pop below, while the scratch buffer is still the current one.
  if (buffer->position < buffer->text_end && *buffer->position != '\n')
    cpp_report(reader, level_internal, "invalid built-in macro %qs", name_of(node));
  pop_scratch_buffer(reader);
  return 1;
}
