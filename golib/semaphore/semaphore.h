// A weighted semaphore: a capacity shared out in weights. Acquire waits first come first
// served, so a large request at the head is not passed by later small ones; it gives up
// when its context is cancelled, taking nothing.
#pragma once

#include "golib/context/context.h"
#include "golib/errors/errors.h"

#include <cstdint>
#include <list>
#include <mutex>

namespace golib::semaphore {

class Weighted {
public:
  explicit Weighted(int64_t capacity) : size_(capacity) {}
  Weighted(const Weighted&) = delete;
  Weighted& operator=(const Weighted&) = delete;

  // Takes n, waiting while it is not free or earlier requests wait. On failure (the
  // context's error) nothing is taken. A context already done fails at once; a request
  // above the capacity waits only for the context.
  error Acquire(const context::Context& ctx, int64_t n);
  // Takes n if it is free now and nobody waits.
  bool TryAcquire(int64_t n);
  // Gives back n; more than is held is the panic "semaphore: released more than held".
  void Release(int64_t n);

private:
  struct request {
    int64_t n;
    Chan<Empty> ready; // closed when granted
  };
  void grant_waiters(); // mu_ is held

  std::mutex mu_;
  const int64_t size_;
  int64_t cur_ = 0;
  std::list<request> waiters_;
};

} // namespace golib::semaphore
