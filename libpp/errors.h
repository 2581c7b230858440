// The one road by which the preprocessor library's problems reach the client: every entry
// here turns its arguments into a call of the client's on_diagnostic hook (level, warning
// reason, ranged location, the format translated in the text domain "rivoru-16", the
// caller's arguments) and passes the hook's answer back. The library never prints. The
// formats are the pretty-printer's (%qs, %<...%>), not printf's, so the entries carry no
// printf format attribute.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "libpp/line-map/line_map.h"

struct cpp_processor;
struct ranged_location;

// Diagnostic levels passed to the hook unchanged; the client decides what each means.
enum cpp_report_level : int32_t {
  level_warning = 0,
  level_warning_syshdr = 1,
  level_pedwarn = 2,
  level_error = 3,
  level_internal = 4,
  level_note = 5,
  level_fatal = 6,
};

// Warning reasons: which option governs a diagnostic. The numbers are fixed; 3, 9, 12, 17
// and 27 are unused.
enum cpp_report_reason : int32_t {
  reason_none = 0,
  reason_deprecated = 1,
  reason_comments = 2,
  reason_trigraphs = 4,
  reason_multichar = 5,
  reason_traditional = 6,
  reason_long_long = 7,
  reason_endif_labels = 8,
  reason_variadic_macros = 10,
  reason_builtin_macro_redefined = 11,
  reason_undef = 13,
  reason_unused_macros = 14,
  reason_cxx_operator_names = 15,
  reason_normalize = 16,
  reason_warning_directive = 18,
  reason_literal_suffix = 19,
  reason_size_t_literals = 20,
  reason_date_time = 21,
  reason_pedantic = 22,
  reason_c90_c99_compat = 23,
  reason_c11_c23_compat = 24,
  reason_c23_c2y_compat = 25,
  reason_cxx11_compat = 26,
  reason_cxx14_extensions = 28,
  reason_cxx17_extensions = 29,
  reason_cxx20_extensions = 30,
  reason_cxx23_extensions = 31,
  reason_cxx26_extensions = 32,
  reason_expansion_to_defined = 33,
  reason_bidirectional = 34,
  reason_invalid_utf8 = 35,
  reason_unicode = 36,
  reason_header_guard = 37,
  reason_pragma_once_outside_header = 38,
  reason_leading_whitespace = 39,
  reason_trailing_whitespace = 40,
  reason_keyword_macro = 41,
};

// The text domain of the library's messages and where its catalogues live.
inline constexpr const char pp_text_domain[] = "rivoru-16";
inline constexpr const char pp_catalogue_dir[] = "/usr/share/locale";
// Where the first reader binds the domain; tests point it at their own catalogues before
// the first reader is created.
extern const char* pp_catalogue_directory;
// Binds the text domain once per process (the first reader does it).
void bind_pp_text_domain();
// The message looked up in the library's text domain.
const char* pp_translate(const char* message);

// The two cores. A column of 0 keeps the location's own column.
bool cpp_diagnostic_at(cpp_processor* reader, int32_t level, int32_t reason, ranged_location* where,
                       const char* format, va_list* args);
bool cpp_diagnostic_with_line(cpp_processor* reader, int32_t level, int32_t reason,
                              location_t location, unsigned column, const char* format,
                              va_list* args);
bool cpp_diagnostic_here(cpp_processor* reader, int32_t level, int32_t reason, const char* format,
                         va_list* args);
// The location of entries without an explicit one: the last token lexed, 0 before the
// first; in traditional mode the directive's line or the highest line.
location_t cpp_current_diagnostic_location(cpp_processor* reader);
location_t cpp_diagnostic_override_location(cpp_processor* reader);

bool cpp_report(cpp_processor* reader, int32_t level, const char* format, ...);
bool cpp_report_warning(cpp_processor* reader, int32_t reason, const char* format, ...);
bool cpp_report_warning_syshdr(cpp_processor* reader, int32_t reason, const char* format, ...);
bool cpp_report_pedwarning(cpp_processor* reader, int32_t reason, const char* format, ...);
bool cpp_report_at_location(cpp_processor* reader, int32_t level, location_t location,
                            const char* format, ...);
bool cpp_report_at(cpp_processor* reader, int32_t level, ranged_location* where, const char* format,
                   ...);
bool cpp_report_warning_at(cpp_processor* reader, int32_t reason, ranged_location* where,
                           const char* format, ...);
bool cpp_report_pedwarning_at(cpp_processor* reader, int32_t reason, ranged_location* where,
                              const char* format, ...);
bool cpp_report_with_line(cpp_processor* reader, int32_t level, location_t location,
                          unsigned column, const char* format, ...);
bool cpp_report_warning_with_line(cpp_processor* reader, int32_t reason, location_t location,
                                  unsigned column, const char* format, ...);
bool cpp_report_warning_with_line_syshdr(cpp_processor* reader, int32_t reason, location_t location,
                                         unsigned column, const char* format, ...);
bool cpp_report_pedwarning_with_line(cpp_processor* reader, int32_t reason, location_t location,
                                     unsigned column, const char* format, ...);

// "%s: %s" at the current location: the translated message and the text of errno.
bool cpp_report_errno(cpp_processor* reader, int32_t level, const char* message);
// "%s: %s" at the location: the file name ("stdout" when empty) and the text of errno.
bool cpp_report_errno_filename(cpp_processor* reader, int32_t level, const char* file_name,
                               location_t location);

// While a suppressor is active the reader reports nothing and every entry answers true.
struct diagnostic_suppressor_record {
  cpp_processor* reader;
  bool (*saved)(cpp_processor*, int32_t, int32_t, ranged_location*, const char*, va_list*);
};
void diagnostic_suppressor_init(diagnostic_suppressor_record* record, cpp_processor* reader);
void diagnostic_suppressor_release(diagnostic_suppressor_record* record);
bool diagnostic_suppressor_hook(cpp_processor*, int32_t, int32_t, ranged_location*, const char*,
                                va_list*);

// The scoped form: releases on every path out of the block.
class diagnostic_suppressor {
public:
  explicit diagnostic_suppressor(cpp_processor* reader) {
    diagnostic_suppressor_init(&record_, reader);
  }
  ~diagnostic_suppressor() { diagnostic_suppressor_release(&record_); }
  diagnostic_suppressor(const diagnostic_suppressor&) = delete;
  diagnostic_suppressor& operator=(const diagnostic_suppressor&) = delete;

private:
  diagnostic_suppressor_record record_;
};
