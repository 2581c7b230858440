// Panics and stack traces over the backtrace library, whose state is shared by every
// thread (it is created in threaded mode).
#include "golib/runtime/panic.h"
#include "golib/runtime/symbols.h"
#include "libutil/backtrace/state.h"
#include "libutil/demangle/demangle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

namespace golib::runtime {
namespace {

// Builds stack traces as text and ends the process on a panic. Both Panic overloads go through
// die, which puts the message before the trace from stack, writes it to standard error and exits;
// Stack returns the same kind of trace to its caller. The frames come from one backtrace state,
// created on first use and shared by later calls.
constexpr int max_frames = 100;

void ignore_backtrace_error(void*, const char*, int) {}

struct trace {
  std::string text;
  int frames = 0;
};

int add_frame(void* data, uintptr_t pc, const char* filename, int lineno, const char* function) {
  auto* t = static_cast<trace*>(data);
  // A frame with neither name is left out and does not count towards max_frames.
  if (!filename && !function)
    return 0;
  if (t->frames >= max_frames)
    return 1;
  ++t->frames;
  std::string name = function ? demangled_name(function) : "???";
  t->text += name;
  t->text += "\n\t";
  t->text += filename ? filename : "???";
  char tail[64];
  std::snprintf(tail, sizeof tail, ":%d pc=0x%lx\n", lineno, static_cast<unsigned long>(pc));
  t->text += tail;
  // The frames below main are the C library's start-up.
  if (name == "main")
    return 1;
  return 0;
}

std::string stack(int skip) {
  trace t;
  long tid = ::syscall(SYS_gettid);
  // On Linux the main thread's id equals the process id; that thread is shown as 1, others by
  // their thread id.
  long id = tid == ::getpid() ? 1 : tid;
  t.text = "goroutine " + std::to_string(id) + " [running]:\n";
  if (backtrace::backtrace_state* state = shared_backtrace_state())
    backtrace::collect_backtrace(state, skip, add_frame, ignore_backtrace_error, &t);
  return t.text;
}

[[noreturn]] void die(std::string_view text) {
  std::string out = "panic: ";
  out.append(text);
  out += "\n\n";
  // The skip count matches the depth of helper calls, one more than in Stack because die sits in
  // between; adding or removing a layer means adjusting it.
  out += stack(3); // from Panic's caller
  size_t done = 0;
  // write may accept only part of the text, so the loop continues from where it stopped and gives
  // up on an error.
  while (done < out.size()) {
    ssize_t n = ::write(2, out.data() + done, out.size() - done);
    if (n <= 0)
      break;
    done += static_cast<size_t>(n);
  }
  // Exits without running atexit handlers or static destructors.
  std::_Exit(2);
}

} // namespace

std::string demangled_name(const char* symbol) {
  std::string name;
  auto append_piece = [](const char* piece, size_t length, void* opaque) {
    static_cast<std::string*>(opaque)->append(piece, length);
  };
  if (!demangle::demangle_with_callback(symbol, demangle::backtrace_options, append_piece, &name) ||
      name.empty())
    name = symbol;
  return name;
}

backtrace::backtrace_state* shared_backtrace_state() {
  static backtrace::backtrace_state* state =
      backtrace::create_backtrace_state(nullptr, 1, ignore_backtrace_error, nullptr);
  return state;
}

void Panic(std::string_view text) {
  die(text);
}

void Panic(const error& err) {
  die(err ? err.Error() : "nil");
}

std::string Stack() {
  return stack(2);
}

} // namespace golib::runtime
