// The preprocessor reader record, as far as the character-set layer needs it: the options
// that choose the execution character sets, the seven converters the reader owns, and the
// diagnostic hook through which every problem is reported. The reader itself (creation,
// the rest of its options and state) is the preprocessor library's; this is its first piece.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "libpp/charset.h"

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

// Warning reasons: which option governs a diagnostic. Entries without one pass reason_none.
enum cpp_report_reason : int32_t {
  reason_none = 0,
};

struct cpp_option_set {
  const char* narrow_charset = "UTF-8"; // execution character set of narrow strings
  const char* wide_charset = nullptr;   // null: the default that follows wchar_precision
  const char* input_charset = "UTF-8";  // character set of source files
  int64_t char_precision = 8;
  int64_t wchar_precision = 32;
  uint8_t bytes_big_endian = 1; // code units are assembled most significant byte first
};

// Receives every diagnostic: level, reason, the format (printf style, NUL-terminated) and
// the caller's arguments; answers whether the diagnostic was reported.
using cpp_diagnostic_hook = bool (*)(cpp_reader* reader, int32_t level, int32_t reason,
                                     const char* format, va_list* args);

struct cpp_reader {
  cpp_option_set options;
  cpp_diagnostic_hook on_diagnostic = nullptr;

  cset_converter narrow_converter;
  cset_converter utf8_converter;
  cset_converter char16_converter;
  cset_converter char32_converter;
  cset_converter wide_converter;
  cset_converter reverse_narrow_converter; // opened on first reverse translation
  cset_converter reverse_utf8_converter;   // opened on first reverse translation
};

cpp_option_set* cpp_get_options(cpp_reader* reader);

// Reports at the reader's current diagnostic location with no warning reason. Without a
// hook nothing is reported and the answer is false.
bool cpp_report(cpp_reader* reader, int32_t level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Reports "%s: %s" with the name and the system error text of the current errno.
bool cpp_report_errno(cpp_reader* reader, int32_t level, const char* name);
