// The global entry points through which every problem of the drivers is reported: each
// wraps its message into a diagnostic_info and hands it to the global diagnostics context.
// Messages are format texts of the pretty-printer's format engine (untranslated message
// ids). Forms without a location report at current_input_location.
#pragma once

#include "diagnostics/context.h"
#include "diagnostics/kinds.h"

#include <cstdarg>
#include <cstdio>

void error(const char* gmsgid, ...);
void error_at(location_t loc, const char* gmsgid, ...);
void error_at(ranged_location* richloc, const char* gmsgid, ...);
void error_n(location_t loc, unsigned long n, const char* singular_gmsgid,
             const char* plural_gmsgid, ...);
void error_meta(ranged_location* richloc, const diagnostics::diagnostic_metadata& metadata,
                const char* gmsgid, ...);
[[noreturn]] void fatal_error(location_t loc, const char* gmsgid, ...);
bool warning(int opt, const char* gmsgid, ...);
bool warning_at(location_t loc, int opt, const char* gmsgid, ...);
bool warning_at(ranged_location* richloc, int opt, const char* gmsgid, ...);
bool warning_meta(ranged_location* richloc, const diagnostics::diagnostic_metadata& metadata,
                  int opt, const char* gmsgid, ...);
bool warning_n(location_t loc, int opt, unsigned long n, const char* singular_gmsgid,
               const char* plural_gmsgid, ...);
bool warning_n(ranged_location* richloc, int opt, unsigned long n, const char* singular_gmsgid,
               const char* plural_gmsgid, ...);
bool pedwarn(location_t loc, int opt, const char* gmsgid, ...);
bool pedwarn(ranged_location* richloc, int opt, const char* gmsgid, ...);
bool permerror(location_t loc, const char* gmsgid, ...);
bool permerror(ranged_location* richloc, const char* gmsgid, ...);
bool permerror_opt(location_t loc, int opt, const char* gmsgid, ...);
bool permerror_opt(ranged_location* richloc, int opt, const char* gmsgid, ...);
void inform(location_t loc, const char* gmsgid, ...);
void inform(ranged_location* richloc, const char* gmsgid, ...);
void inform_n(location_t loc, unsigned long n, const char* singular_gmsgid,
              const char* plural_gmsgid, ...);
void sorry(const char* gmsgid, ...);
void sorry_at(location_t loc, const char* gmsgid, ...);
[[noreturn]] void internal_error(const char* gmsgid, ...);
[[noreturn]] void internal_error_no_backtrace(const char* gmsgid, ...);
bool emit_diagnostic(diagnostics::diagnostic_kind kind, location_t loc, int opt, const char* gmsgid,
                     ...);
bool emit_diagnostic(diagnostics::diagnostic_kind kind, ranged_location* richloc, int opt,
                     const char* gmsgid, ...);
// The caller has started the argument list and must be inside a group.
bool emit_diagnostic_valist(diagnostics::diagnostic_kind kind, location_t loc, int opt,
                            const char* gmsgid, va_list* ap);
bool emit_diagnostic_valist_meta(diagnostics::diagnostic_kind kind, ranged_location* richloc,
                                 const diagnostics::diagnostic_metadata* metadata, int opt,
                                 const char* gmsgid, va_list* ap);
// The message alone to every sink: no prefix, no group, not counted.
void verbatim(const char* gmsgid, ...);

// A translated notice with printf formatting, no prefix and no newline of its own; nothing
// on standard error while a sink writes machine-readable output there.
void print_notice(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The notice "Internal compiler error:" on standard error, at most once a run: every sink
// that records an internal error (SARIF, HTML) asks for it, and a reader wants one line.
void print_internal_error_notice();
// The "error" or "sorry" counter is above 0 (warnings promoted by -Werror do not count).
bool errors_seen();
void begin_group_callback(void* ignored);
void end_group_callback(void* ignored);
void enter_nesting_level();
void leave_nesting_level();
