// Internal consistency checks. Code of the driver family checks its invariants with
// KOB_CHECK; a broken one calls internal_check_failed, which never returns. The utility
// library only owns the entry point: the diagnostics core registers the real handler
// (an internal compiler error "in %s, at %s:%d", exit status 4) at start-up. Until one is
// registered, the fallback prints the same text on standard error and aborts.
#pragma once

using internal_check_handler = void (*)(const char* file, int line, const char* function);

[[noreturn]] void internal_check_failed(const char* file, int line, const char* function);

// Installs the handler behind internal_check_failed; null restores the fallback. The
// handler must not return (if it does, the process aborts).
void set_internal_check_handler(internal_check_handler handler);

#define KOB_CHECK(condition)                                                                \
  ((condition) ? (void)0 : internal_check_failed(__FILE__, __LINE__, __func__))
#define KOB_UNREACHABLE() internal_check_failed(__FILE__, __LINE__, __func__)
