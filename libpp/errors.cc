// The report entries: every one ends in cpp_diagnostic_at or cpp_diagnostic_with_line,
// which translate the format and hand it to the client's on_diagnostic hook.
#include "libpp/errors.h"

#include <cerrno>
#include <libintl.h>

#include "libpp/line-map/ranged_location.h"
#include "libpp/reader.h"
#include "libutil/check.h"
#include "libutil/memory.h"

// Turns a printf-style call into one call of the reader's on_diagnostic hook and returns the
// hook's answer. The variadic entries pack their arguments into a va_list and settle a location:
// the caller's ranged location, a plain location with an optional column, or one worked out from
// the reader's lexing state. The cores then insist on a hook, let the reader's override replace
// the location, and translate the format. A ranged_location built here lives on the stack for that
// call alone, so a hook must not keep its pointer. The suppressor swaps the same hook pointer and
// puts it back later.
const char* pp_catalogue_directory = pp_catalogue_dir;

void bind_pp_text_domain() {
  // Once per process (again only when a test has pointed the directory elsewhere). A plain
  // variable: the first reader is created before any other thread makes one.
  static const char* bound_directory = nullptr;
  // Compares pointers, not text: later readers return here while the pointer is unchanged, and a
  // new pointer binds again even if it spells the same path.
  if (bound_directory == pp_catalogue_directory)
    return;
  bound_directory = pp_catalogue_directory;
  bindtextdomain(pp_text_domain, pp_catalogue_directory);
}

// dgettext hands back the message itself when no translation is found, so the result can be used
// without a check.
const char* pp_translate(const char* message) {
  return dgettext(pp_text_domain, message);
}

bool cpp_diagnostic_at(cpp_processor* reader, int32_t level, int32_t reason, ranged_location* where,
                       const char* format, va_list* args) {
  // A missing hook ends in the internal error rather than a lost report. The name in the message
  // tells which core was reached.
  if (reader->hooks.on_diagnostic == nullptr)
    internal_check_failed(__FILE__, __LINE__, "cpp_diagnostic_at");
  // An override of 0 means there is none. Notes keep the location they were given even while one
  // is set.
  if (reader->diagnostic_override != 0 && level != level_note) {
    // A _Pragma's pragma is being run: report at the operator's expansion instead.
    ranged_location moved;
    // Builds a second object instead of changing the caller's, which can then be reused for a
    // following note. Only the escape flag is carried over from it.
    ranged_location_init(&moved, reader->line_table, reader->diagnostic_override);
    moved.escape_on_output = where->escape_on_output;
    // The answer is held in a variable because moved has to stay alive through the hook and be
    // released before returning.
    bool answer =
        reader->hooks.on_diagnostic(reader, level, reason, &moved, pp_translate(format), args);
    ranged_location_release(&moved);
    return answer;
  }
  return reader->hooks.on_diagnostic(reader, level, reason, where, pp_translate(format), args);
}

// Handles the override itself instead of going through cpp_diagnostic_at, because the column has
// to be dropped together with the location it belongs to.
bool cpp_diagnostic_with_line(cpp_processor* reader, int32_t level, int32_t reason,
                              location_t location, unsigned column, const char* format,
                              va_list* args) {
  if (reader->hooks.on_diagnostic == nullptr)
    internal_check_failed(__FILE__, __LINE__, "cpp_diagnostic_with_line");
  // Used twice below: to choose the location and to ignore the column. With an override at column
  // 3, an error passed column 12 arrives with column 3, while a note passed 12 keeps its own
  // location and column 12.
  bool overridden = reader->diagnostic_override != 0 && level != level_note;
  ranged_location where;
  ranged_location_init(&where, reader->line_table,
                       overridden ? reader->diagnostic_override : location);
  if (column != 0 && !overridden)
    ranged_location_override_column(&where, static_cast<int>(column));
  bool answer =
      reader->hooks.on_diagnostic(reader, level, reason, &where, pp_translate(format), args);
  ranged_location_release(&where);
  return answer;
}

location_t cpp_current_diagnostic_location(cpp_processor* reader) {
  if (reader->options.traditional_mode) {
    // Outside a directive the line table answers instead, and a reader without a table gives 0.
    if (reader->directive_kind)
      return reader->directive_line;
    return reader->line_table ? reader->line_table->highest_line : 0;
  }
  // Asked before the token run is looked at: when it holds, the location comes from the reader's
  // own field and not from the previous slot.
  if (kept_padding_before_next_slot(reader))
    return reader->kept_padding_location;
  // next_slot is one past the last token, so at the base of the run next_slot[-1] would read
  // before the array. With next_slot at base + 1, the location is that of base[0].
  if (reader->current_run == nullptr || reader->next_slot == reader->current_run->base)
    return 0;
  return reader->next_slot[-1].location;
}

// Finds the location first and leaves the rest to cpp_diagnostic_at, so the override and the hook
// check apply here too.
bool cpp_diagnostic_here(cpp_processor* reader, int32_t level, int32_t reason, const char* format,
                         va_list* args) {
  ranged_location where;
  ranged_location_init(&where, reader->line_table, cpp_current_diagnostic_location(reader));
  bool answer = cpp_diagnostic_at(reader, level, reason, &where, format, args);
  ranged_location_release(&where);
  return answer;
}

location_t cpp_diagnostic_override_location(cpp_processor* reader) {
  return reader->diagnostic_override;
}

namespace {

// The counterpart of cpp_diagnostic_here for a caller that has a plain location: it wraps it for
// cpp_diagnostic_at and releases the wrapper afterwards.
bool at_location(cpp_processor* reader, int32_t level, int32_t reason, location_t location,
                 const char* format, va_list* args) {
  ranged_location where;
  ranged_location_init(&where, reader->line_table, location);
  bool answer = cpp_diagnostic_at(reader, level, reason, &where, format, args);
  ranged_location_release(&where);
  return answer;
}

} // namespace

// The printf-style entries differ only in what they pass to the core they reach.
#define KOB_REPORT_HERE(level, reason)                                                             \
  va_list args;                                                                                    \
  va_start(args, format);                                                                          \
  bool answer = cpp_diagnostic_here(reader, level, reason, format, &args);                         \
  va_end(args);                                                                                    \
  return answer
// These macros expand to a whole function body, return included. They take reader and format by
// name from the enclosing function, where format must be the last named parameter for va_start.
#define KOB_REPORT_AT(level, reason, where)                                                        \
  va_list args;                                                                                    \
  va_start(args, format);                                                                          \
  bool answer = cpp_diagnostic_at(reader, level, reason, where, format, &args);                    \
  va_end(args);                                                                                    \
  return answer
// Also picks up location and column from the enclosing function's parameters.
#define KOB_REPORT_LINE(level, reason)                                                             \
  va_list args;                                                                                    \
  va_start(args, format);                                                                          \
  bool answer = cpp_diagnostic_with_line(reader, level, reason, location, column, format, &args);  \
  va_end(args);                                                                                    \
  return answer

bool cpp_report(cpp_processor* reader, int32_t level, const char* format, ...) {
  KOB_REPORT_HERE(level, reason_none);
}

bool cpp_report_warning(cpp_processor* reader, int32_t reason, const char* format, ...) {
  KOB_REPORT_HERE(level_warning, reason);
}

bool cpp_report_warning_syshdr(cpp_processor* reader, int32_t reason, const char* format, ...) {
  KOB_REPORT_HERE(level_warning_syshdr, reason);
}

bool cpp_report_pedwarning(cpp_processor* reader, int32_t reason, const char* format, ...) {
  KOB_REPORT_HERE(level_pedwarn, reason);
}

// Written out because none of the macros reaches at_location.
bool cpp_report_at_location(cpp_processor* reader, int32_t level, location_t location,
                            const char* format, ...) {
  va_list args;
  va_start(args, format);
  bool answer = at_location(reader, level, reason_none, location, format, &args);
  va_end(args);
  return answer;
}

// The caller keeps ownership of where and releases it. Without an override the hook receives this
// very pointer.
bool cpp_report_at(cpp_processor* reader, int32_t level, ranged_location* where, const char* format,
                   ...) {
  KOB_REPORT_AT(level, reason_none, where);
}

bool cpp_report_warning_at(cpp_processor* reader, int32_t reason, ranged_location* where,
                           const char* format, ...) {
  KOB_REPORT_AT(level_warning, reason, where);
}

bool cpp_report_pedwarning_at(cpp_processor* reader, int32_t reason, ranged_location* where,
                              const char* format, ...) {
  KOB_REPORT_AT(level_pedwarn, reason, where);
}

bool cpp_report_with_line(cpp_processor* reader, int32_t level, location_t location,
                          unsigned column, const char* format, ...) {
  KOB_REPORT_LINE(level, reason_none);
}

bool cpp_report_warning_with_line(cpp_processor* reader, int32_t reason, location_t location,
                                  unsigned column, const char* format, ...) {
  KOB_REPORT_LINE(level_warning, reason);
}

bool cpp_report_warning_with_line_syshdr(cpp_processor* reader, int32_t reason, location_t location,
                                         unsigned column, const char* format, ...) {
  KOB_REPORT_LINE(level_warning_syshdr, reason);
}

bool cpp_report_pedwarning_with_line(cpp_processor* reader, int32_t reason, location_t location,
                                     unsigned column, const char* format, ...) {
  KOB_REPORT_LINE(level_pedwarn, reason);
}

#undef KOB_REPORT_HERE
#undef KOB_REPORT_AT
#undef KOB_REPORT_LINE

bool cpp_report_errno(cpp_processor* reader, int32_t level, const char* message) {
  // Take the error text first: translation may change errno.
  const char* text = describe_errno(errno);
  // The core translates only the format, here "%s: %s", so the message must be translated before
  // it goes in as an argument.
  return cpp_report(reader, level, "%s: %s", pp_translate(message), text);
}

bool cpp_report_errno_filename(cpp_processor* reader, int32_t level, const char* file_name,
                               location_t location) {
  const char* text = describe_errno(errno);
  if (file_name == nullptr || *file_name == '\0')
    file_name = pp_translate("stdout");
  return cpp_report_at_location(reader, level, location, "%s: %s", file_name, text);
}

// Ignores the level as well, so even a fatal report is swallowed.
bool diagnostic_suppressor_hook(cpp_processor*, int32_t, int32_t, ranged_location*, const char*,
                                va_list*) {
  return true;
}

// Saves whatever hook is installed, which may be another suppressor's. The record must stay alive
// until its release.
void diagnostic_suppressor_init(diagnostic_suppressor_record* record, cpp_processor* reader) {
  record->reader = reader;
  record->saved = reader->hooks.on_diagnostic;
  reader->hooks.on_diagnostic = diagnostic_suppressor_hook;
}

// Nested suppressors must be released in reverse order. Releasing the outer one first would bring
// back the client's hook, and the inner release would then reinstall the suppressor.
void diagnostic_suppressor_release(diagnostic_suppressor_record* record) {
  record->reader->hooks.on_diagnostic = record->saved;
}
