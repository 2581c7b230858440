// The removal queues for intermediate files and the handlers that empty them at exit and on a
// fatal signal. The signal handler walks the same lists the driver extends, so a node is
// always complete before it becomes reachable.
#include "driver/temp_queue.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_set>

#include "diagnostics/diagnostic.h"
#include "driver/spec_state.h"
#include "libutil/memory.h"
#include "libutil/temp_file.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define KOB_KEEP_FOR_LIFE(pointer) __lsan_ignore_object(pointer)
#endif
#endif
#ifndef KOB_KEEP_FOR_LIFE
#define KOB_KEEP_FOR_LIFE(pointer) ((void)(pointer))
#endif

namespace driver {

temp_file_queue* volatile always_remove_queue = nullptr;
temp_file_queue* volatile failure_remove_queue = nullptr;

namespace {

// Set while the signal handler runs: error reporting allocates and formats, which is not
// safe inside a handler, so removal failures stay silent there.
volatile sig_atomic_t in_signal_handler = 0;

// The running children. A fixed array, so that recording never moves what the handler
// reads; a command line has one program per "|" stage, far fewer than this.
constexpr int max_running_children = 256;
volatile sig_atomic_t running_children[max_running_children];
volatile sig_atomic_t running_child_count = 0;

// kill and waitpid are both safe inside a signal handler.
void stop_running_children(int signum) {
  const int count = running_child_count;
  for (int i = 0; i < count; i++)
    kill(static_cast<pid_t>(running_children[i]), signum);
  for (int i = 0; i < count; i++) {
    int status;
    while (waitpid(static_cast<pid_t>(running_children[i]), &status, 0) < 0 && errno == EINTR) {
    }
  }
}

// The names each queue holds, for the duplicate check when a name is recorded: walking the
// list instead would make a run over many inputs quadratic. Only the driver's own code uses
// these; the signal handler walks the lists. The views point at the nodes' names, which live
// until the driver ends.
std::unordered_set<std::string_view>& names_in(temp_file_queue* volatile& queue) {
  static auto* always_names = new std::unordered_set<std::string_view>;
  static auto* failure_names = new std::unordered_set<std::string_view>;
  return &queue == &always_remove_queue ? *always_names : *failure_names;
}

// Nodes and names are never released: an emptied queue's nodes may still be walked by a
// signal handler that interrupted the emptying, so they stay until the driver ends.
void push(temp_file_queue* volatile& queue, const char* name) {
  auto* node = static_cast<temp_file_queue*>(malloc_or_exit(sizeof(temp_file_queue)));
  KOB_KEEP_FOR_LIFE(node);
  KOB_KEEP_FOR_LIFE(name);
  node->name = name;
  node->next = queue;
  // The handler must not see the new head before the node's fields.
  std::atomic_signal_fence(std::memory_order_release);
  queue = node;
}

} // namespace

void queue_file_for_removal(const char* name, bool always, bool on_failure) {
  char* copy = strdup_or_exit(name);
  bool kept = false;
  if (always && names_in(always_remove_queue).insert(copy).second) {
    push(always_remove_queue, copy);
    kept = true;
  }
  if (on_failure && names_in(failure_remove_queue).insert(copy).second) {
    push(failure_remove_queue, copy);
    kept = true;
  }
  if (!kept)
    std::free(copy);
}

char* new_queued_temp_file(const char* suffix) {
  sigset_t held, saved;
  sigemptyset(&held);
  for (int signum : fatal_signals)
    sigaddset(&held, signum);
  sigprocmask(SIG_BLOCK, &held, &saved);
  char* name = new_temp_file(suffix);
  queue_file_for_removal(name, true, false);
  // A signal that arrived meanwhile is delivered here, with the name queued.
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  return name;
}

void remove_if_regular_file(const char* name) {
  struct stat st;
  if (stat(name, &st) != 0 || !S_ISREG(st.st_mode))
    return;
  if (unlink(name) != 0 && verbose_requested && !in_signal_handler)
    error("%s: %m", name);
}

void remove_queued_files(temp_file_queue* queue) {
  for (; queue; queue = queue->next)
    remove_if_regular_file(queue->name);
}

void empty_queue(temp_file_queue* volatile& queue) {
  queue = nullptr;
  names_in(queue).clear();
}

void note_running_child(int pid) {
  const int count = running_child_count;
  if (pid <= 0 || count >= max_running_children)
    return;
  running_children[count] = pid;
  std::atomic_signal_fence(std::memory_order_release);
  running_child_count = count + 1;
}

void forget_running_children() {
  running_child_count = 0;
}

void remove_queued_files_at_exit() {
  remove_queued_files(always_remove_queue);
  empty_queue(always_remove_queue);
}

void on_fatal_signal(int signum) {
  in_signal_handler = 1;
  std::signal(signum, SIG_DFL);
  // A signal sent to the driver alone (not its process group) reaches no child: pass it on
  // and wait, so that no child writes a file after its removal below.
  stop_running_children(signum);
  remove_queued_files(failure_remove_queue);
  remove_queued_files(always_remove_queue);
  empty_queue(always_remove_queue);
  // Die of the same signal, so the parent sees what killed us rather than an exit status.
  std::raise(signum);
}

} // namespace driver
