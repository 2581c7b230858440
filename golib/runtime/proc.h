// Tasks (Go's go statement) and the processor limit. A task runs on a thread of its own:
// an idle thread when there is one, else a new one, so starting a task never waits for
// another to finish, and tasks may block on each other freely. Threads that finish go idle
// and are reused; idle ones beyond the processor limit, and any idle for a second, end.
// Callers bound their own concurrency (a semaphore, a queue width, -p) before starting a
// task, so the number of threads follows their limits.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace golib {

namespace proc_detail {
struct task {
  virtual ~task() = default;
  virtual void run() = 0;
};
void start(std::unique_ptr<task> t);
// As start, but a thread that cannot be created gives false (t is left to the caller).
bool try_start(std::unique_ptr<task>& t);
} // namespace proc_detail

// go f(): runs f on a task of its own. An exception escaping f is a panic.
template <typename F> void Go(F&& f) {
  struct holder final : proc_detail::task {
    explicit holder(F&& g) : fn(std::forward<F>(g)) {}
    void run() override { fn(); }
    std::decay_t<F> fn;
  };
  proc_detail::start(std::make_unique<holder>(std::forward<F>(f)));
}

// As Go, but where no thread can be had (a process limit, no memory for its stack) f is
// not run and the answer is false, for callers that can do the work another way.
template <typename F> bool TryGo(F&& f) {
  struct holder final : proc_detail::task {
    explicit holder(F&& g) : fn(std::forward<F>(g)) {}
    void run() override { fn(); }
    std::decay_t<F> fn;
  };
  std::unique_ptr<proc_detail::task> t = std::make_unique<holder>(std::forward<F>(f));
  return proc_detail::try_start(t);
}

namespace runtime {

// The processors this process may run on (its affinity mask), read once.
int NumCPU();

// The processor limit: GOMAXPROCS from the environment when it holds a positive number
// (at most 1024), else NumCPU(). A positive n sets it; gives the previous value.
int GOMAXPROCS(int n);

// Runs f where at least bytes of stack are free: on this thread when its stack has that
// room left, else on a thread of its own with a stack of that size, waiting for it to
// end. An exception from f comes back out of WithStack. For recursion whose depth follows
// the input (a parser, a printer) up to a stated limit.
void WithStack(size_t bytes, const std::function<void()>& f);

} // namespace runtime

namespace debug {

// The stack that each thread started for tasks from now on reserves (Go's SetMaxStack:
// goroutine stacks grow up to it). Only the pages a task touches take memory. 0 is the
// system's default. Gives the previous value.
size_t SetMaxStack(size_t bytes);

} // namespace debug
} // namespace golib
