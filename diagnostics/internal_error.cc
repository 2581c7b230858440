// Failed consistency checks and the end of an internal error. A failed KOB_CHECK becomes
// an internal compiler error "in FUNCTION, at FILE:LINE" reported through the context; the
// epilogue then prints a backtrace of the driver's own stack, the command line and the
// bug-report lines, and exits with status 4.
//
// The report runs while the process is failing, possibly with a damaged heap: frame names
// are demangled into a fixed buffer, and the backtrace library uses its own allocator.
#include "diagnostics/internal_error.h"

#include "diagnostics/context.h"
#include "diagnostics/diagnostic.h"
#include "libutil/backtrace/state.h"
#include "libutil/check.h"
#include "libutil/demangle/demangle.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace diagnostics {

extern const char* const context_source_path;

const char* trimmed_source_path(const char* path) {
  while (std::strncmp(path, "../", 3) == 0)
    path += 3;
  // A compiler cache may have made the names relative to the build directory: both names
  // lose their leading "../" alike.
  const char* own = context_source_path;
  while (std::strncmp(own, "../", 3) == 0)
    own += 3;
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

constexpr int max_backtrace_frames = 20;

// The units of the reporting machinery, from the context and its entry points down to the
// handler of failed checks: a backtrace starts at the first frame outside them.
constexpr const char* machinery_units[] = {
    "diagnostics/context.cc",        "diagnostics/report.cc", "diagnostics/entry_points.cc",
    "diagnostics/internal_error.cc", "libutil/check.cc",
};

// The outermost functions of a run: the stack below them says nothing about the fault.
constexpr const char* stop_names[] = {"main", "toplevel::main", "run_one_pass", "compile_unit"};

// A demangled name in storage of fixed size; a name that does not fit counts as not
// demangled, so the mangled text is printed instead of a cut one.
struct bounded_name {
  char text[1024];
  size_t length = 0;
  bool overflow = false;
};

void append_to_bounded_name(const char* piece, size_t length, void* opaque) {
  auto* name = static_cast<bounded_name*>(opaque);
  if (name->overflow || length >= sizeof name->text - name->length) {
    name->overflow = true;
    return;
  }
  std::memcpy(name->text + name->length, piece, length);
  name->length += length;
  name->text[name->length] = '\0';
}

void collect_own_backtrace(int* counter) {
  backtrace::backtrace_state* state =
      backtrace::create_backtrace_state(nullptr, 0, print_backtrace_error, nullptr);
  if (state)
    backtrace::collect_backtrace(state, 2, print_backtrace_frame, print_backtrace_error, counter);
}

[[noreturn]] void check_failed_handler(const char* file, int line, const char* function) {
  if (global_context->m_reference_printer)
    internal_error("in %s, at %s:%d", function, trimmed_source_path(file), line);
  // Before initialize or after finish: without the machinery.
  print_notice(stderr, "internal compiler error: ");
  print_notice(stderr, "in %s, at %s:%d\n", function, trimmed_source_path(file), line);
  int counter = 0;
  collect_own_backtrace(&counter);
  std::abort();
}

char** saved_command_line = nullptr;

} // namespace

bool is_backtrace_stop_name(const char* name) {
  for (const char* stop : stop_names) {
    size_t n = std::strlen(stop);
    if (std::strncmp(name, stop, n) == 0 && (name[n] == '\0' || name[n] == '('))
      return true;
  }
  return false;
}

bool in_diagnostics_machinery(const char* filename) {
  if (!filename)
    return false;
  size_t length = std::strlen(filename);
  for (const char* unit : machinery_units) {
    size_t n = std::strlen(unit);
    if (length >= n && std::strcmp(filename + length - n, unit) == 0 &&
        (length == n || filename[length - n - 1] == '/'))
      return true;
  }
  return false;
}

int print_backtrace_frame(void* data, uintptr_t pc, const char* filename, int lineno,
                          const char* function) {
  int* counter = static_cast<int*>(data);
  if (!filename && !function)
    return 0;
  // Start the list outside the reporting machinery itself.
  if (*counter == 0 && in_diagnostics_machinery(filename))
    return 0;
  if (*counter >= max_backtrace_frames)
    return 1;
  ++*counter;
  const char* text = "???";
  bounded_name name;
  if (function) {
    text = function;
    if (demangle::demangle_with_callback(function, demangle::backtrace_options,
                                         append_to_bounded_name, &name) &&
        !name.overflow && name.length > 0)
      text = name.text;
    if (is_backtrace_stop_name(text))
      return 1;
  }
  std::fprintf(stderr, "0x%lx %s\n\t%s:%d\n", static_cast<unsigned long>(pc), text,
               filename ? filename : "???", lineno);
  return 0;
}

void print_backtrace_error(void*, const char* message, int error_number) {
  if (error_number < 0)
    return;
  std::fprintf(stderr, "%s%s%s\n", message, error_number == 0 ? "" : ": ",
               error_number == 0 ? "" : std::strerror(error_number));
}

void install_internal_check_handler() {
  set_internal_check_handler(check_failed_handler);
}

} // namespace diagnostics

void diagnostics_ice_epilogue(diagnostics::context& ctx, diagnostics::diagnostic_kind kind) {
  using namespace diagnostics;
  if (!saved_command_line) {
    saved_command_line = ctx.m_original_argv;
    ctx.m_original_argv = nullptr;
    ctx.finish();
  }
  int counter = 0;
  if (kind == kind_ice)
    collect_own_backtrace(&counter);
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
  if (counter > 0)
    print_notice(stderr, "Please include the complete backtrace with any bug report.\n");
  print_notice(stderr, "See <%s> for instructions.\n", KOB_BUG_REPORT_URL);
  std::exit(4);
}
