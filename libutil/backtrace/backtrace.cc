// The front of the backtrace library: the state record, the walk over the stack through the
// platform's unwinder, the two lookup entry points and the lazy one-time search for the
// executable, with the fallbacks used when debug info or symbols are missing.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <unwind.h>

#include "libutil/backtrace/elf_reader.h"
#include "libutil/backtrace/memory.h"
#include "libutil/backtrace/state.h"

namespace backtrace {

namespace {

// The record handed through the unwinder for one collection.
struct frame_walk {
  int32_t skip;
  backtrace_state* state;
  frame_callback callback;
  error_callback error;
  void* data;
  int32_t result;
  int32_t can_alloc;
};

// Runs once for each frame the unwinder visits, innermost first. Skipped frames are counted off
// before any lookup, so they cost nothing and report no errors. The outcome goes into
// walk->result, since the unwinder has its own return codes.
_Unwind_Reason_Code visit_stack_frame(_Unwind_Context* context, void* argument) {
  auto* walk = static_cast<frame_walk*>(argument);
  int ip_before_insn = 0;
  // ip_before_insn comes back nonzero for a frame interrupted by a signal: its pc is already the
  // instruction that was running, not a return address, and must not be moved back.
  uintptr_t pc = _Unwind_GetIPInfo(context, &ip_before_insn);
  if (walk->skip > 0) {
    --walk->skip;
    return _URC_NO_REASON;
  }
  // A return address points after the call; look up the call itself.
  if (!ip_before_insn)
    --pc;
  if (walk->can_alloc)
    walk->result = describe_pc(walk->state, pc, walk->callback, walk->error, walk->data);
  else
    walk->result = walk->callback(walk->data, pc, nullptr, 0, nullptr);
  // A nonzero callback result ends the walk. A describe_pc that fails returns 0, so the walk goes
  // on and the error may be reported again for the next frame.
  return walk->result != 0 ? _URC_END_OF_STACK : _URC_NO_REASON;
}

// Adapters through which report_no_debug_info reports symbols as frames.
struct symbol_to_frame {
  frame_callback callback;
  error_callback error;
  void* data;
  // Starts at 0 and stays so if the symbol lookup reports an error instead of calling back.
  int result;
};

void symbol_to_frame_callback(void* data, uintptr_t pc, const char* symname, uintptr_t, uintptr_t) {
  auto* adapter = static_cast<symbol_to_frame*>(data);
  adapter->result = adapter->callback(adapter->data, pc, nullptr, 0, symname);
}

// The lookup passes the adapter as data, so the caller's own data pointer has to be put back
// before its error callback runs.
void symbol_to_frame_error(void* data, const char* message, int error_number) {
  auto* adapter = static_cast<symbol_to_frame*>(data);
  if (adapter->error != nullptr)
    adapter->error(adapter->data, message, error_number);
}

} // namespace

// The allocator needs a state before the real one exists, so a zeroed one on the stack stands in
// and is then copied whole. Only the filename pointer is stored: the string must outlive the
// state. Nothing is opened until the first lookup.
backtrace_state* create_backtrace_state(const char* filename, int threaded, error_callback error,
                                        void* data) {
  backtrace_state temporary;
  std::memset(&temporary, 0, sizeof temporary);
  temporary.filename = filename;
  temporary.threaded = threaded;
  auto* state = static_cast<backtrace_state*>(
      allocate_backtrace_memory(&temporary, sizeof(backtrace_state), error, data));
  if (state == nullptr)
    return nullptr;
  *state = temporary;
  return state;
}

// Must stay out of line: the extra skip below counts on this function having a frame of its own.
// With skip 0, walk.skip is 1, which uses up that frame, and the first one reported is the
// caller's.
__attribute__((noinline)) int collect_backtrace(backtrace_state* state, int skip,
                                                frame_callback callback, error_callback error,
                                                void* data) {
  frame_walk walk;
  walk.skip = skip + 1; // and collect_backtrace's own frame
  walk.state = state;
  walk.callback = callback;
  walk.error = error;
  walk.data = data;
  walk.result = 0;
  // Tries out the allocator once before the walk. The null error callback keeps a failure quiet,
  // as it only switches the walk to bare addresses.
  void* probe = allocate_backtrace_memory(state, 4096, nullptr, nullptr);
  if (probe != nullptr) {
    release_backtrace_memory(state, probe, 4096, nullptr, nullptr);
    walk.can_alloc = 1;
  } else {
    walk.can_alloc = 0;
  }
  _Unwind_Backtrace(visit_stack_frame, &walk);
  return walk.result;
}

int init_file_line_lookup(backtrace_state* state, error_callback error, void* data) {
  int threaded = state->threaded;
  int failed = threaded ? __atomic_load_n(&state->fileline_initialization_failed, __ATOMIC_ACQUIRE)
                        : state->fileline_initialization_failed;
  // Failure is permanent: later calls report it and return here without searching again.
  if (failed) {
    if (error != nullptr)
      error(data, "failed to read executable information", -1);
    return 0;
  }
  // The acquire load pairs with the release store at the end, so a thread that sees the pointer
  // also sees the debug data written before it was published.
  file_line_function current =
      threaded ? __atomic_load_n(&state->fileline_fn, __ATOMIC_ACQUIRE) : state->fileline_fn;
  if (current != nullptr)
    return 1;

  int descriptor = -1;
  const char* path = nullptr;
  char buffer[64];
  bool failed_open = false;
  for (int pass = 0; pass < 4 && descriptor < 0; ++pass) {
    switch (pass) {
    case 0:
      path = state->filename;
      break;
    case 1:
      path = "/proc/self/exe";
      break;
    case 2:
      path = "/proc/curproc/file";
      break;
    case 3:
      std::snprintf(buffer, sizeof buffer, "/proc/%ld/object/a.out", static_cast<long>(getpid()));
      path = buffer;
      break;
    }
    // A null filename just moves on to the /proc names.
    if (path == nullptr)
      continue;
    int does_not_exist = 0;
    descriptor = open_backtrace_file(path, error, data, &does_not_exist);
    // A file that exists but fails to open stops the search. open_backtrace_file has already
    // reported it, and failed_open prevents a second report.
    if (descriptor < 0 && !does_not_exist) {
      failed_open = true;
      break;
    }
  }

  file_line_function found = nullptr;
  bool ok = false;
  if (descriptor < 0) {
    if (!failed_open && error != nullptr) {
      if (state->filename != nullptr)
        error(data, state->filename, ENOENT);
      else
        error(data, "libframes could not find executable to open", 0);
    }
  } else {
    // The path is kept by the module records; copy a formatted one out of this frame.
    if (path == buffer) {
      size_t length = std::strlen(buffer) + 1;
      char* copy = static_cast<char*>(allocate_backtrace_memory(state, length, error, data));
      if (copy != nullptr)
        std::memcpy(copy, buffer, length);
      path = copy;
    }
    // A failed copy leaves path null, which counts as a failed initialization.
    ok = path != nullptr && initialize_debug_info(state, path, descriptor, error, data, &found);
  }
  if (!ok) {
    if (threaded)
      __atomic_store_n(&state->fileline_initialization_failed, 1, __ATOMIC_RELEASE);
    else
      state->fileline_initialization_failed = 1;
    return 0;
  }
  if (threaded)
    __atomic_store_n(&state->fileline_fn, found, __ATOMIC_RELEASE);
  else
    state->fileline_fn = found;
  return 1;
}

int describe_pc(backtrace_state* state, uintptr_t pc, frame_callback callback, error_callback error,
                void* data) {
  if (!init_file_line_lookup(state, error, data))
    return 0;
  if (state->fileline_initialization_failed)
    return 0;
  file_line_function function =
      state->threaded ? __atomic_load_n(&state->fileline_fn, __ATOMIC_ACQUIRE) : state->fileline_fn;
  return function(state, pc, callback, error, data);
}

// Returns 1 whenever the lookup ran, even if no symbol matched; the callback tells which.
int describe_symbol(backtrace_state* state, uintptr_t pc, symbol_callback callback,
                    error_callback error, void* data) {
  if (!init_file_line_lookup(state, error, data))
    return 0;
  if (state->fileline_initialization_failed)
    return 0;
  symbol_info_function function =
      state->threaded ? __atomic_load_n(&state->syminfo_fn, __ATOMIC_ACQUIRE) : state->syminfo_fn;
  function(state, pc, callback, error, data);
  return 1;
}

// With does_not_exist given, a missing or unreadable path (ENOENT, EACCES) sets the flag silently
// so that the caller can try another. With it null, those are reported like other failures.
int open_backtrace_file(const char* path, error_callback error, void* data, int* does_not_exist) {
  if (does_not_exist != nullptr)
    *does_not_exist = 0;
  int descriptor = open(path, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    // Saved at once, before another call can change errno.
    int saved = errno;
    if (does_not_exist != nullptr && (saved == ENOENT || saved == EACCES)) {
      *does_not_exist = 1;
    } else if (error != nullptr) {
      error(data, path, saved);
    }
    return -1;
  }
  (void)fcntl(descriptor, F_SETFD, FD_CLOEXEC);
  return descriptor;
}

int close_backtrace_file(int descriptor, error_callback error, void* data) {
  if (close(descriptor) < 0) {
    if (error != nullptr)
      error(data, "close", errno);
    return 0;
  }
  return 1;
}

// Placeholder for syminfo_fn. It never calls the symbol callback, and report_no_debug_info
// recognizes it by its address.
void report_no_symbols(backtrace_state*, uintptr_t, symbol_callback, error_callback error,
                       void* data) {
  if (error != nullptr)
    error(data, "no symbol table in ELF executable", -1);
}

int report_no_debug_info(backtrace_state* state, uintptr_t pc, frame_callback callback,
                         error_callback error, void* data) {
  symbol_info_function symbols =
      state->threaded ? __atomic_load_n(&state->syminfo_fn, __ATOMIC_ACQUIRE) : state->syminfo_fn;
  // The placeholder is treated like null here; calling it would complain about symbols when the
  // more useful message is the missing debug info below.
  if (symbols != nullptr && symbols != report_no_symbols) {
    symbol_to_frame adapter{callback, error, data, 0};
    symbols(state, pc, symbol_to_frame_callback, symbol_to_frame_error, &adapter);
    return adapter.result;
  }
  if (error != nullptr)
    error(data, "no debug info in ELF executable (make sure to compile with -g)", -1);
  return 0;
}

} // namespace backtrace
