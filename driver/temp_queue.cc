// The removal queues for intermediate files and the handlers that empty them at exit and on a
// fatal signal. The signal handler walks the same lists the driver extends, so a node is
// always complete before it becomes reachable.
#include "driver/temp_queue.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "diagnostics/diagnostic.h"
#include "driver/spec_state.h"
#include "libutil/memory.h"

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

bool queue_holds(const temp_file_queue* queue, const char* name) {
  for (; queue; queue = queue->next)
    if (std::strcmp(queue->name, name) == 0)
      return true;
  return false;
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
  if (always && !queue_holds(always_remove_queue, name)) {
    push(always_remove_queue, copy);
    kept = true;
  }
  if (on_failure && !queue_holds(failure_remove_queue, name)) {
    push(failure_remove_queue, copy);
    kept = true;
  }
  if (!kept)
    std::free(copy);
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
}

void remove_queued_files_at_exit() {
  remove_queued_files(always_remove_queue);
  empty_queue(always_remove_queue);
}

void on_fatal_signal(int signum) {
  in_signal_handler = 1;
  std::signal(signum, SIG_DFL);
  remove_queued_files(failure_remove_queue);
  remove_queued_files(always_remove_queue);
  empty_queue(always_remove_queue);
  // Die of the same signal, so the parent sees what killed us rather than an exit status.
  std::raise(signum);
}

} // namespace driver
