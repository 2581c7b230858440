// Tasks on a pool of threads that grows on demand, and the processor limit. A thread that
// finishes a task parks itself on the idle list; starting a task hands it to the most
// recently parked thread, else creates a thread. The pool is never destroyed: tasks may
// still run while the process exits.
#include "golib/runtime/proc.h"
#include "golib/runtime/panic.h"
#include "golib/strconv/strconv.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <pthread.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace golib {
namespace {

constexpr int max_procs = 1024;
constexpr auto idle_lifetime = std::chrono::seconds(1);

struct worker {
  std::condition_variable cv;
  std::unique_ptr<proc_detail::task> next;
};

struct pool {
  std::mutex mu;
  std::vector<worker*> idle;
  // Records of threads that have ended, for the next threads: a record lives as long as the
  // process, so a starter may wake it after letting go of the lock (a late wake-up finds
  // nothing to run and waits again).
  std::vector<worker*> spare;
};

pool& the_pool() {
  static pool* p = new pool;
  return *p;
}

void run(proc_detail::task& t) {
  try {
    t.run();
  } catch (const std::exception& e) {
    runtime::Panic(std::string("unhandled exception: ") + e.what());
  } catch (...) {
    runtime::Panic("unhandled exception");
  }
}

void* thread_main(void* arg) {
  std::unique_ptr<proc_detail::task> t(static_cast<proc_detail::task*>(arg));
  pool& p = the_pool();
  worker* self = nullptr;
  for (;;) {
    run(*t);
    t.reset(); // whatever the task held goes now, not when the thread next works
    std::unique_lock<std::mutex> hold(p.mu);
    if (static_cast<int>(p.idle.size()) >= runtime::GOMAXPROCS(0))
      break;
    if (!self) {
      if (p.spare.empty()) {
        self = new worker;
      } else {
        self = p.spare.back();
        p.spare.pop_back();
      }
    }
    p.idle.push_back(self);
    if (!self->cv.wait_for(hold, idle_lifetime, [&] { return self->next != nullptr; })) {
      p.idle.erase(std::find(p.idle.begin(), p.idle.end(), self));
      break;
    }
    t = std::move(self->next);
  }
  if (self) {
    std::lock_guard<std::mutex> hold(p.mu);
    p.spare.push_back(self);
  }
  return nullptr;
}

int affinity_count() {
  for (int cpus = 1024; cpus <= (1 << 20); cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (!set)
      break;
    size_t size = CPU_ALLOC_SIZE(cpus);
    int n = sched_getaffinity(0, size, set) == 0 ? CPU_COUNT_S(size, set) : -1;
    int saved = errno;
    CPU_FREE(set);
    if (n > 0)
      return n;
    if (n < 0 && saved != EINVAL)
      break;
  }
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

int initial_limit() {
  if (const char* s = std::getenv("GOMAXPROCS")) {
    auto [n, err] = strconv::Atoi(s);
    if (!err && n > 0)
      return static_cast<int>(std::min<long>(n, max_procs));
  }
  return runtime::NumCPU();
}

std::atomic<size_t> task_stack{0};

// This thread's stack: its lowest address and size, asked once per thread.
struct stack_bounds {
  char* low = nullptr;
  size_t size = 0;
};

const stack_bounds& this_stack() {
  thread_local stack_bounds b = [] {
    stack_bounds r;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      void* addr = nullptr;
      size_t size = 0;
      if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
        r.low = static_cast<char*>(addr);
        r.size = size;
      }
      pthread_attr_destroy(&attr);
    }
    return r;
  }();
  return b;
}

std::atomic<int>& limit() {
  static std::atomic<int> value{initial_limit()};
  return value;
}

} // namespace

namespace proc_detail {

void start(std::unique_ptr<task> t) {
  if (!try_start(t))
    runtime::Panic(std::string("runtime: failed to create new OS thread: ") + std::strerror(errno));
}

bool try_start(std::unique_ptr<task>& t) {
  pool& p = the_pool();
  {
    std::unique_lock<std::mutex> hold(p.mu);
    if (!p.idle.empty()) {
      worker* w = p.idle.back();
      p.idle.pop_back();
      w->next = std::move(t);
      // Woken with the lock held, the thread would at once wait for it again.
      hold.unlock();
      w->cv.notify_one();
      return true;
    }
  }
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  size_t stack = task_stack.load(std::memory_order_relaxed);
  if (stack > 0)
    pthread_attr_setstacksize(&attr, stack);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, thread_main, t.get());
  pthread_attr_destroy(&attr);
  if (rc == EAGAIN && stack > 0) {
    // No room for the large stack (a strict overcommit policy): the default one serves
    // all but the deepest input.
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    rc = pthread_create(&thread, &attr, thread_main, t.get());
    pthread_attr_destroy(&attr);
  }
  if (rc != 0) {
    errno = rc;
    return false;
  }
  t.release(); // the thread owns it now
  return true;
}

} // namespace proc_detail

namespace runtime {

int NumCPU() {
  static const int count = affinity_count();
  return count;
}

int GOMAXPROCS(int n) {
  if (n <= 0)
    return limit().load(std::memory_order_relaxed);
  return limit().exchange(std::min(n, max_procs));
}

void WithStack(size_t bytes, const std::function<void()>& f) {
  const stack_bounds& b = this_stack();
  char here;
  if (b.low && &here > b.low && static_cast<size_t>(&here - b.low) > bytes) {
    f();
    return;
  }
  struct call {
    const std::function<void()>* f;
    std::exception_ptr err;
  } c{&f, nullptr};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes + (1 << 16));
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      [](void* arg) -> void* {
        auto* c = static_cast<call*>(arg);
        try {
          (*c->f)();
        } catch (...) {
          c->err = std::current_exception();
        }
        return nullptr;
      },
      &c);
  pthread_attr_destroy(&attr);
  if (rc != 0)
    Panic(std::string("runtime: failed to create new OS thread: ") + std::strerror(rc));
  pthread_join(thread, nullptr);
  if (c.err)
    std::rethrow_exception(c.err);
}

} // namespace runtime

namespace debug {

size_t SetMaxStack(size_t bytes) {
  return task_stack.exchange(bytes);
}

} // namespace debug
} // namespace golib
