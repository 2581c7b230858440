// The global entry points. Each logs its call, opens a group, builds a ranged location for
// a plain location, reports through the global context and closes the group again.
#include "diagnostics/diagnostic.h"

#include "libutil/check.h"

#include <cerrno>
#include <cstdlib>
#include <libintl.h>

using namespace diagnostics;

namespace {

// Everything an entry point hands to log_call and report, so that the variadic functions differ
// only in the fields they fill. The location has three states: richloc set, has_loc set, or
// neither, which means current_input_location. The pointers are borrowed for the duration of the
// call.
struct call {
  const char* name;
  ranged_location* richloc = nullptr; // the caller's, for the ranged forms
  // Separate from loc because UNKNOWN_LOCATION is also a value a caller may pass on purpose.
  bool has_loc = false;
  location_t loc = UNKNOWN_LOCATION;
  // Decides only whether the option is logged; report passes opt on in either case, so calls
  // without an option hand on -1.
  bool has_opt = false;
  int opt = -1;
  bool plural = false;
  unsigned long n = 0;
  const char* gmsgid = nullptr;
  const char* plural_gmsgid = nullptr;
  // Affects logging only: report returns the result regardless, and the void entry points leave
  // this false so that no result line appears.
  bool returns_result = false;
  const diagnostic_metadata* metadata = nullptr;
};

// Logs just the parameters the entry point really took, so a call without a location shows none,
// even though report will fill one in.
void log_call(context& ctx, const call& c) {
  if (!ctx.m_logger)
    return;
  call_scope scope;
  scope.begin_call_log(ctx.m_logger, c.name);
  if (c.richloc)
    scope.log_pointer_param("richloc", c.richloc);
  else if (c.has_loc)
    scope.log_location_param("loc", c.loc);
  if (c.has_opt)
    scope.log_int_param("option_id", c.opt);
  if (c.plural) {
    scope.log_count_param("n", static_cast<long>(c.n));
    scope.log_string_param("singular_gmsgid", c.gmsgid);
    scope.log_string_param("plural_gmsgid", c.plural_gmsgid);
  } else {
    scope.log_string_param("gmsgid", c.gmsgid);
  }
  scope.end_call_log();
}

// The path shared by the variadic entry points. The va_list is started and ended by the caller and
// only passed through here. global_context is dereferenced without a test, so it must be set
// before anything is reported.
bool report(const call& c, va_list* ap, diagnostic_kind kind) {
  context& ctx = *global_context;
  log_call(ctx, c);
  // Raised after the call itself is logged, so whatever the context logs while reporting is nested
  // below that line. The matching dec_depth comes after end_group, which keeps the group's closing
  // inside the nesting too.
  if (ctx.m_logger)
    ctx.m_logger->inc_depth();
  ctx.begin_group();
  ranged_location own;
  ranged_location* richloc = c.richloc;
  // The local location is initialised only when the caller supplied none, and the release below
  // tests the same condition. The two must stay in step: a caller's location is not ours to
  // release.
  if (!richloc) {
    ranged_location_init(&own, line_table, c.has_loc ? c.loc : current_input_location);
    richloc = &own;
  }
  bool result = c.plural ? ctx.diagnostic_n_impl(richloc, c.metadata, c.opt, c.n, c.gmsgid,
                                                 c.plural_gmsgid, ap, kind)
                         : ctx.diagnostic_impl(richloc, c.metadata, c.opt, c.gmsgid, ap, kind);
  if (c.returns_result && ctx.m_logger)
    ctx.m_logger->log_result(c.name, result);
  if (!c.richloc)
    ranged_location_release(&own);
  ctx.end_group();
  if (ctx.m_logger)
    ctx.m_logger->dec_depth();
  return result;
}

// The failure carries the name of the public entry point rather than of this helper, since that is
// where the null came from.
void require_richloc(const ranged_location* richloc, const char* entry_point) {
  if (!richloc)
    internal_check_failed(__FILE__, __LINE__, entry_point);
}

// Sets has_loc even for UNKNOWN_LOCATION, so error_at with that value reports there instead of
// falling back to current_input_location.
call at(const char* name, location_t loc) {
  call c{name};
  c.has_loc = true;
  c.loc = loc;
  return c;
}

call ranged(const char* name, ranged_location* richloc) {
  require_richloc(richloc, name);
  call c{name};
  c.richloc = richloc;
  return c;
}

// Takes and returns the call by value so that it can wrap at(), ranged() or a bare call. The entry
// points with an option return bool, so the result is marked for logging here as well.
call with_opt(call c, int opt) {
  c.has_opt = true;
  c.opt = opt;
  c.returns_result = true;
  return c;
}

} // namespace

// A macro because va_start has to run inside the variadic function itself, with LAST naming the
// parameter just before the ellipsis. It declares ap and result in the enclosing scope, so it can
// appear once per function, and "return result" works after it. The cast to void quiets the unused
// variable in functions that return nothing.
#define KOB_REPORT(CALL, LAST, KIND)                                                               \
  va_list ap;                                                                                      \
  va_start(ap, LAST);                                                                              \
  bool result = report(CALL, &ap, KIND);                                                           \
  va_end(ap);                                                                                      \
  (void)result

// Takes no location, so report uses current_input_location.
void error(const char* gmsgid, ...) {
  call c{"error"};
  c.gmsgid = gmsgid;
  KOB_REPORT(c, gmsgid, kind_error);
}

void error_at(location_t loc, const char* gmsgid, ...) {
  call c = at("error_at", loc);
  c.gmsgid = gmsgid;
  KOB_REPORT(c, gmsgid, kind_error);
}

// Logs under the same name as the overload above; the parameter name, "richloc" or "loc", tells
// the two apart in the log.
void error_at(ranged_location* richloc, const char* gmsgid, ...) {
  call c = ranged("error_at", richloc);
  c.gmsgid = gmsgid;
  KOB_REPORT(c, gmsgid, kind_error);
}

// The count selects the message form and travels in the call, apart from the variadic arguments,
// which start after plural_gmsgid.
void error_n(location_t loc, unsigned long n, const char* singular_gmsgid,
             const char* plural_gmsgid, ...) {
  call c = at("error_n", loc);
  c.plural = true;
  c.n = n;
  c.gmsgid = singular_gmsgid;
  c.plural_gmsgid = plural_gmsgid;
  KOB_REPORT(c, plural_gmsgid, kind_error);
}

void error_meta(ranged_location* richloc, const diagnostic_metadata& metadata, const char* gmsgid,
                ...) {
  call c = ranged("error_meta", richloc);
  c.gmsgid = gmsgid;
  // Only the address is kept, which is enough because report finishes before this function
  // returns.
  c.metadata = &metadata;
  KOB_REPORT(c, gmsgid, kind_error);
}

void fatal_error(location_t loc, const char* gmsgid, ...) {
  call c = at("fatal_error", loc);
  c.gmsgid = gmsgid;
  KOB_REPORT(c, gmsgid, kind_fatal);
  // Reached only if reporting a fatal error came back. Failing the check here means that callers
  // can rely on control not returning to them.
  internal_check_failed(__FILE__, __LINE__, "fatal_error");
}

bool warning(int opt, const char* gmsgid, ...) {
  call c = with_opt(call{"warning"}, opt);
  c.gmsgid = gmsgid;
  KOB_REPORT(c, gmsgid, kind_warning);
  return result;
}

bool warning_at(location_t loc, int opt, const char* gmsgid, ...) {
  call c = with_opt(at("warning_at", loc), opt);
  c.gmsgid = gmsgid;
  KOB_REPORT(c, gmsgid, kind_warning);
  return result;
}

// ranged() runs first and stops on a null richloc, before any logging or grouping has begun.
bool warning_at(ranged_location* richloc, int opt, const char* gmsgid, ...) {
  call c = with_opt(ranged("warning_at", richloc), opt);
  c.gmsgid = gmsgid;
  KOB_REPORT(c, gmsgid, kind_warning);
  return result;
}

bool warning_meta(ranged_location* richloc, const diagnostic_metadata& metadata, int opt,
                  const char* gmsgid, ...) {
  call c = with_opt(ranged("warning_meta", richloc), opt);
  c.gmsgid = gmsgid;
  c.metadata = &metadata;
  KOB_REPORT(c, gmsgid, kind_warning);
  return result;
}

// LAST is plural_gmsgid in the plural forms, as it is the last named parameter; using the singular
// one would start the argument list in the wrong place.
bool warning_n(location_t loc, int opt, unsigned long n, const char* singular_gmsgid,
               const char* plural_gmsgid, ...) {
  call c = with_opt(at("warning_n", loc), opt);
  c.plural = true;
  c.n = n;
  c.gmsgid = singular_gmsgid;
  c.plural_gmsgid = plural_gmsgid;
  KOB_REPORT(c, plural_gmsgid, kind_warning);
  return result;
}

bool warning_n(ranged_location* richloc, int opt, unsigned long n, const char* singular_gmsgid,
               const char* plural_gmsgid, ...) {
  call c = with_opt(ranged("warning_n", richloc), opt);
  c.plural = true;
  c.n = n;
  c.gmsgid = singular_gmsgid;
  c.plural_gmsgid = plural_gmsgid;
  KOB_REPORT(c, plural_gmsgid, kind_warning);
  return result;
}

// The kind reaches the context as kind_pedwarn; nothing here turns it into a warning or an error.
bool pedwarn(location_t loc, int opt, const char* gmsgid, ...) {
  call c = with_opt(at("pedwarn", loc), opt);
  c.gmsgid = gmsgid;
  KOB_REPORT(c, gmsgid, kind_pedwarn);
  return result;
}

bool pedwarn(ranged_location* richloc, int opt, const char* gmsgid, ...) {
  call c = with_opt(ranged("pedwarn", richloc), opt);
  c.gmsgid = gmsgid;
  KOB_REPORT(c, gmsgid, kind_pedwarn);
  return result;
}

// There is no option, so with_opt is not used and returns_result is set by hand; opt stays -1.
bool permerror(location_t loc, const char* gmsgid, ...) {
  call c = at("permerror", loc);
  c.gmsgid = gmsgid;
  c.returns_result = true;
  KOB_REPORT(c, gmsgid, kind_permerror);
  return result;
}

bool permerror(ranged_location* richloc, const char* gmsgid, ...) {
  call c = ranged("permerror", richloc);
  c.gmsgid = gmsgid;
  c.returns_result = true;
  KOB_REPORT(c, gmsgid, kind_permerror);
  return result;
}

// Reports the same kind as permerror, but with the caller's option in place of -1.
bool permerror_opt(location_t loc, int opt, const char* gmsgid, ...) {
  call c = with_opt(at("permerror_opt", loc), opt);
  c.gmsgid = gmsgid;
  KOB_REPORT(c, gmsgid, kind_permerror);
  return result;
}

bool permerror_opt(ranged_location* richloc, int opt, const char* gmsgid, ...) {
  call c = with_opt(ranged("permerror_opt", richloc), opt);
  c.gmsgid = gmsgid;
  KOB_REPORT(c, gmsgid, kind_permerror);
  return result;
}

void inform(location_t loc, const char* gmsgid, ...) {
  call c = at("inform", loc);
  c.gmsgid = gmsgid;
  KOB_REPORT(c, gmsgid, kind_note);
}

void inform(ranged_location* richloc, const char* gmsgid, ...) {
  call c = ranged("inform", richloc);
  c.gmsgid = gmsgid;
  KOB_REPORT(c, gmsgid, kind_note);
}

void inform_n(location_t loc, unsigned long n, const char* singular_gmsgid,
              const char* plural_gmsgid, ...) {
  call c = at("inform_n", loc);
  c.plural = true;
  c.n = n;
  c.gmsgid = singular_gmsgid;
  c.plural_gmsgid = plural_gmsgid;
  KOB_REPORT(c, plural_gmsgid, kind_note);
}

// Counted under a kind of its own, which errors_seen checks alongside plain errors.
void sorry(const char* gmsgid, ...) {
  call c{"sorry"};
  c.gmsgid = gmsgid;
  KOB_REPORT(c, gmsgid, kind_sorry);
}

void sorry_at(location_t loc, const char* gmsgid, ...) {
  call c = at("sorry_at", loc);
  c.gmsgid = gmsgid;
  KOB_REPORT(c, gmsgid, kind_sorry);
}

void internal_error(const char* gmsgid, ...) {
  call c{"internal_error"};
  c.gmsgid = gmsgid;
  KOB_REPORT(c, gmsgid, kind_ice);
  // As in fatal_error, a return from the report is itself a failed check.
  internal_check_failed(__FILE__, __LINE__, "internal_error");
}

// Differs from internal_error only in the logged name and in the kind, kind_ice_nobt.
void internal_error_no_backtrace(const char* gmsgid, ...) {
  call c{"internal_error_no_backtrace"};
  c.gmsgid = gmsgid;
  KOB_REPORT(c, gmsgid, kind_ice_nobt);
  internal_check_failed(__FILE__, __LINE__, "internal_error_no_backtrace");
}

// The caller picks the kind, which goes to the context unchanged.
bool emit_diagnostic(diagnostic_kind kind, location_t loc, int opt, const char* gmsgid, ...) {
  call c = with_opt(at("emit_diagnostic", loc), opt);
  c.gmsgid = gmsgid;
  KOB_REPORT(c, gmsgid, kind);
  return result;
}

bool emit_diagnostic(diagnostic_kind kind, ranged_location* richloc, int opt, const char* gmsgid,
                     ...) {
  call c = with_opt(ranged("emit_diagnostic", richloc), opt);
  c.gmsgid = gmsgid;
  KOB_REPORT(c, gmsgid, kind);
  return result;
}

#undef KOB_REPORT

// Does not go through report: the caller already holds a started va_list, and no group is opened
// here. A caller that wants several diagnostics together has to open the group itself.
bool emit_diagnostic_valist(diagnostic_kind kind, location_t loc, int opt, const char* gmsgid,
                            va_list* ap) {
  context& ctx = *global_context;
  call c = with_opt(at("emit_diagnostic_valist", loc), opt);
  c.gmsgid = gmsgid;
  log_call(ctx, c);
  // Created after log_call, so the call line stays at the outer depth; the destructor restores the
  // depth on return.
  auto_inc_depth depth(ctx.m_logger);
  ranged_location richloc;
  ranged_location_init(&richloc, line_table, loc);
  bool result = ctx.diagnostic_impl(&richloc, nullptr, opt, gmsgid, ap, kind);
  if (ctx.m_logger)
    ctx.m_logger->log_result(c.name, result);
  ranged_location_release(&richloc);
  return result;
}

// Unlike in the variadic forms, metadata is a pointer and may be null, the value the plain form
// passes itself. The ranged location remains the caller's to release.
bool emit_diagnostic_valist_meta(diagnostic_kind kind, ranged_location* richloc,
                                 const diagnostic_metadata* metadata, int opt, const char* gmsgid,
                                 va_list* ap) {
  context& ctx = *global_context;
  call c = with_opt(ranged("emit_diagnostic_valist_meta", richloc), opt);
  c.gmsgid = gmsgid;
  log_call(ctx, c);
  auto_inc_depth depth(ctx.m_logger);
  bool result = ctx.diagnostic_impl(richloc, metadata, opt, gmsgid, ap, kind);
  if (ctx.m_logger)
    ctx.m_logger->log_result(c.name, result);
  return result;
}

void verbatim(const char* gmsgid, ...) {
  context& ctx = *global_context;
  call c{"verbatim"};
  c.gmsgid = gmsgid;
  log_call(ctx, c);
  va_list ap;
  va_start(ap, gmsgid);
  // Holds a pointer to ap, so va_end has to wait until the sinks have used the text.
  format_arguments text{gettext(gmsgid), &ap, errno, nullptr, nullptr};
  ctx.verbatim_to_sinks(text);
  va_end(ap);
}

// Only stderr is subject to the test; other streams are written regardless, without touching
// global_context. The text goes through vfprintf, so only standard printf conversions work here.
void print_notice(FILE* stream, const char* format, ...) {
  if (stream == stderr && !global_context->stderr_free_for_notices())
    return;
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stream, gettext(format), ap);
  va_end(ap);
}

void print_internal_error_notice() {
  static bool printed = false;
  if (printed)
    return;
  // Set before printing and whether or not print_notice holds the text back, so a suppressed
  // notice is not tried again later.
  printed = true;
  print_notice(stderr, "Internal compiler error:\n");
}

// Reads just the error and sorry counters, so a run that gave only warnings or notes yields false.
bool errors_seen() {
  const diagnostic_counters& counts = global_context->m_diagnostic_counters;
  return counts.get_count(kind_error) > 0 || counts.get_count(kind_sorry) > 0;
}

// The unused pointer gives this and end_group_callback the signature of a callback with user data.
// Each begin needs its matching end.
void begin_group_callback(void*) {
  global_context->begin_group();
}

void end_group_callback(void*) {
  global_context->end_group();
}

// Must be balanced by leave_nesting_level, as both act on the one global context.
void enter_nesting_level() {
  global_context->push_nesting_level();
}

void leave_nesting_level() {
  global_context->pop_nesting_level();
}
