// A program that collects its own stack with the backtrace library and prints every frame
// as "frame <function> <file> <line>" (file as its last path component, "-" for none), and
// every reported problem as "error <errnum> <message>". Before the frames it prints
// "expect <function> <line>" for the calls it made, innermost first, so that a test can
// check the order, names and lines of the frames against the source.
//
//   probe [--debug-root DIR] [--inline]
//
// Built several times: with each DWARF version at -O0, and at -O2 where --inline collects
// the stack from the innermost of three always-inline functions. Tail calls are disabled
// where a frame must stay on the stack for the test to see it.
#include <cstdio>
#include <cstring>

#include "libutil/backtrace/elf_reader.h"
#include "libutil/backtrace/state.h"

namespace {

int expected_lines[4];

const char* last_component(const char* path) {
  if (path == nullptr)
    return "-";
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

int print_frame(void*, uintptr_t, const char* filename, int lineno, const char* function) {
  std::printf("frame %s %s %d\n", function != nullptr ? function : "-", last_component(filename),
              lineno);
  return function != nullptr && std::strcmp(function, "main") == 0;
}

void print_error(void*, const char* message, int error_number) {
  std::printf("error %d %s\n", error_number, message);
}

__attribute__((noinline, disable_tail_calls)) void collect() {
  backtrace::backtrace_state* state =
      backtrace::create_backtrace_state(nullptr, 0, print_error, nullptr);
  if (state != nullptr)
    backtrace::collect_backtrace(state, 1, print_frame, print_error, nullptr);
}

} // namespace

// C names, so that frames carry the plain names rather than mangled linkage names.
extern "C" {

__attribute__((noinline, disable_tail_calls)) void probe_inner() {
  expected_lines[0] = __LINE__ + 1; // the call below
  collect();
}

__attribute__((noinline, disable_tail_calls)) void probe_middle() {
  expected_lines[1] = __LINE__ + 1; // the call below
  probe_inner();
}

__attribute__((noinline, disable_tail_calls)) void probe_outer() {
  expected_lines[2] = __LINE__ + 1; // the call below
  probe_middle();
}

// Three levels inlined into probe_inline_root when built with optimisation.
__attribute__((always_inline)) inline void probe_inline_c() {
  expected_lines[0] = __LINE__ + 1; // the call below
  collect();
}
__attribute__((always_inline)) inline void probe_inline_b() {
  expected_lines[1] = __LINE__ + 1; // the call below
  probe_inline_c();
}
__attribute__((always_inline)) inline void probe_inline_a() {
  expected_lines[2] = __LINE__ + 1; // the call below
  probe_inline_b();
}
__attribute__((noinline, disable_tail_calls)) void probe_inline_root() {
  expected_lines[3] = __LINE__ + 1; // the call below
  probe_inline_a();
}

} // extern "C"

int main(int argc, char** argv) {
  bool inlined = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--debug-root") == 0 && i + 1 < argc)
      backtrace::debug_file_directory = argv[++i];
    else if (std::strcmp(argv[i], "--inline") == 0)
      inlined = true;
  }
  // The expected lines are known once the calls ran; print them after the frames.
  if (inlined) {
    probe_inline_root();
    std::printf("expect probe_inline_c %d\nexpect probe_inline_b %d\nexpect probe_inline_a "
                "%d\nexpect probe_inline_root %d\n",
                expected_lines[0], expected_lines[1], expected_lines[2], expected_lines[3]);
  } else {
    probe_outer();
    std::printf("expect probe_inner %d\nexpect probe_middle %d\nexpect probe_outer %d\n",
                expected_lines[0], expected_lines[1], expected_lines[2]);
  }
  return 0;
}
