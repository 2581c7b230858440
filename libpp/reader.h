// The preprocessor reader record, as far as the character-set layer needs it: the options
// that choose the execution character sets, the seven converters the reader owns, and the
// diagnostic hook through which every problem is reported. The reader itself (creation,
// the rest of its options and state) is the preprocessor library's; this is its first piece.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "libpp/charset.h"
#include "libpp/line-map/line_map.h"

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

// Warning reasons: which option governs a diagnostic. Entries without one pass reason_none.
enum cpp_report_reason : int32_t {
  reason_none = 0,
  reason_multichar = 5,           // multi-character character constants
  reason_traditional = 6,         // differences from traditional C
  reason_pedantic = 22,           // -Wpedantic
  reason_c_std_compat = 24,       // C11/C23 and C23/C2Y compatibility
  reason_cxx23_extensions = 31,   // C++23 extensions
  reason_unicode = 36,            // escapes treated as separate tokens
};

// The language standards, ordered so that "C++20 or later" is a comparison.
enum c_lang : int32_t {
  CLK_GNUC89 = 0, CLK_GNUC99, CLK_GNUC11, CLK_GNUC17, CLK_GNUC23, CLK_GNUC2Y,
  CLK_STDC89, CLK_STDC94, CLK_STDC99, CLK_STDC11, CLK_STDC17, CLK_STDC23, CLK_STDC2Y,
  CLK_GNUCXX, CLK_CXX98, CLK_GNUCXX11, CLK_CXX11, CLK_GNUCXX14, CLK_CXX14,
  CLK_GNUCXX17, CLK_CXX17, CLK_GNUCXX20, CLK_CXX20, CLK_GNUCXX23, CLK_CXX23,
  CLK_GNUCXX26, CLK_CXX26, CLK_ASM,
};

struct cpp_option_set {
  const char* narrow_charset = "UTF-8"; // execution character set of narrow strings
  const char* wide_charset = nullptr;   // null: the default that follows wchar_precision
  const char* input_charset = "UTF-8";  // character set of source files
  int64_t char_precision = 8;
  int64_t wchar_precision = 32;
  uint8_t bytes_big_endian = 1; // code units are assembled most significant byte first

  // Language selection and the features it implies (the escape and identifier rules read
  // these; whoever sets the standard sets them together).
  c_lang lang = CLK_GNUC17;
  uint8_t cplusplus = 0;
  uint8_t c99 = 1;
  uint8_t std = 0;      // strict ISO mode: no dialect extensions
  uint8_t cpp_pedantic = 0;
  uint8_t extended_identifiers = 1;
  uint8_t c11_identifiers = 1;    // identifier characters by the C11 ranges
  uint8_t xid_identifiers = 0;    // identifier characters by UAX #31 (C23 on, every C++)
  uint8_t delimited_escapes = 0;  // \o{}, \x{}, \u{}
  uint8_t named_uc_escapes = 0;   // \N{}
  uint8_t low_ucns = 0;           // universal character names below U+00A0
  uint8_t cxx23_multichar_errors = 0;
  uint8_t cpp_warn_traditional = 0;
  uint8_t warn_dollars = 0;       // cleared by its first use
  uint8_t dollars_in_ident = 1;
  // Compatibility warnings: a level above 0 enables the warning.
  int32_t cpp_warn_c90_c99_compat = 0;
  int32_t cpp_warn_c11_c23_compat = 0;
  int32_t cpp_warn_c23_c2y_compat = 0;
  int32_t track_macro_expansion = 2;
};

// Receives every diagnostic: level, reason, the format (printf style, NUL-terminated) and
// the caller's arguments; answers whether the diagnostic was reported.
using cpp_diagnostic_hook = bool (*)(cpp_reader* reader, int32_t level, int32_t reason,
                                     const char* format, va_list* args);

struct cpp_reader {
  cpp_option_set options;
  cpp_diagnostic_hook on_diagnostic = nullptr;

  // Set while a failed conditional group is skipped.
  bool skipping = false;
  // Where preprocessor diagnostics point: the lexer keeps it at the directive's line or
  // the last token read.
  location_t diagnostic_location = UNKNOWN_LOCATION;
  // During cpp_report_at, the explicit location of the report, for the hook to read;
  // null otherwise.
  const ranged_location* report_location = nullptr;

  cset_converter narrow_converter;
  cset_converter utf8_converter;
  cset_converter char16_converter;
  cset_converter char32_converter;
  cset_converter wide_converter;
  cset_converter reverse_narrow_converter; // opened on first reverse translation
  cset_converter reverse_utf8_converter;   // opened on first reverse translation
};

cpp_option_set* cpp_get_options(cpp_reader* reader);

// Formats are the diagnostics' own (with %< %>, %qs and the like), not printf's, so these
// entries carry no printf format attribute.
//
// Reports at the reader's current diagnostic location with no warning reason. Without a
// hook nothing is reported and the answer is false.
bool cpp_report(cpp_reader* reader, int32_t level, const char* format, ...);
// The same at level_warning with the given warning reason.
bool cpp_report_warning(cpp_reader* reader, int32_t reason, const char* format, ...);
// The same at level_pedwarn with the given warning reason. Callers use the answer to skip
// a follow-up compatibility warning.
bool cpp_report_pedwarning(cpp_reader* reader, int32_t reason, const char* format, ...);
// Reports at an explicit location with no reason; the hook finds it in report_location.
bool cpp_report_at(cpp_reader* reader, int32_t level, const ranged_location* where,
                   const char* format, ...);
location_t cpp_current_diagnostic_location(cpp_reader* reader);

// While one lives, the reader reports nothing: for interpretations whose messages must not
// reach the user.
class diagnostic_suppressor {
public:
  explicit diagnostic_suppressor(cpp_reader* reader);
  ~diagnostic_suppressor();
  diagnostic_suppressor(const diagnostic_suppressor&) = delete;
  diagnostic_suppressor& operator=(const diagnostic_suppressor&) = delete;

private:
  cpp_reader* reader_;
  cpp_diagnostic_hook saved_;
};

// Reports "%s: %s" with the name and the system error text of the current errno.
bool cpp_report_errno(cpp_reader* reader, int32_t level, const char* name);
