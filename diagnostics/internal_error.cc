// Failed consistency checks and the end of an internal error. A failed KOB_CHECK becomes
// an internal compiler error "in FUNCTION, at FILE:LINE" reported through the context; the
// epilogue then prints the command line and the bug-report lines and exits with status 4.
//
// Stand-in: the symbolic backtrace of the driver's own stack is not printed yet (the
// frame counter stays 0, so the "complete backtrace" line is never written).
#include "diagnostics/context.h"
#include "diagnostics/diagnostic.h"
#include "libutil/check.h"

#include <cstdlib>
#include <cstring>

#ifndef KOB_BUG_REPORT_URL
#define KOB_BUG_REPORT_URL "<https://bugs.kob.invalid/>"
#endif

namespace diagnostics {

extern const char* const context_source_path;

// The part of a source path below the source tree: leading "../" parts go, then what the
// path shares with this library's own source path, back to the last "/" of that part.
const char* trimmed_source_path(const char* path) {
  while (std::strncmp(path, "../", 3) == 0)
    path += 3;
  const char* own = context_source_path;
  size_t common = 0;
  while (path[common] && path[common] == own[common])
    ++common;
  size_t cut = 0;
  for (size_t i = 0; i < common; ++i)
    if (path[i] == '/')
      cut = i + 1;
  return path + cut;
}

namespace {

[[noreturn]] void check_failed_handler(const char* file, int line, const char* function) {
  if (global_context->m_reference_printer)
    internal_error("in %s, at %s:%d", function, trimmed_source_path(file), line);
  // Before initialize or after finish: without the machinery.
  print_notice(stderr, "internal compiler error: ");
  print_notice(stderr, "in %s, at %s:%d\n", function, trimmed_source_path(file), line);
  std::abort();
}

char** saved_command_line = nullptr;

} // namespace

void install_internal_check_handler() {
  set_internal_check_handler(check_failed_handler);
}

} // namespace diagnostics

void diagnostics_ice_epilogue(diagnostics::context& ctx, diagnostics::diagnostic_kind) {
  using namespace diagnostics;
  if (!saved_command_line) {
    saved_command_line = ctx.m_original_argv;
    ctx.m_original_argv = nullptr;
    ctx.finish();
  }
  if (ctx.m_abort_on_error)
    std::abort();
  if (saved_command_line) {
    for (char** arg = saved_command_line; *arg; ++arg) {
      print_notice(stderr, arg == saved_command_line ? "%s" : " %s", *arg);
      std::free(*arg);
    }
    print_notice(stderr, "\n");
    std::free(saved_command_line);
    saved_command_line = nullptr;
  }
  if (ctx.m_report_bug)
    print_notice(stderr, "Please submit a full bug report, with preprocessed source.\n");
  else
    print_notice(stderr, "Please submit a full bug report, with preprocessed source (by using "
                         "-freport-bug).\n");
  print_notice(stderr, "See %s for instructions.\n", KOB_BUG_REPORT_URL);
  std::exit(4);
}
