// The weighted semaphore: one lock over the count held and the queue of waiting requests,
// each of which waits for its own channel to be closed (or its context to be cancelled).
#include "golib/semaphore/semaphore.h"
#include "golib/runtime/panic.h"

namespace golib::semaphore {

error Weighted::Acquire(const context::Context& ctx, int64_t n) {
  Chan<Empty> ready;
  std::list<request>::iterator mine;
  {
    std::lock_guard<std::mutex> hold(mu_);
    if (error err = ctx.Err())
      return err;
    if (size_ - cur_ >= n && waiters_.empty()) {
      cur_ += n;
      return nullptr;
    }
    if (n <= size_) {
      ready = MakeChan<Empty>();
      mine = waiters_.insert(waiters_.end(), request{n, ready});
    }
  }
  if (!ready) { // never satisfiable: block nobody else, wait for the context alone
    ctx.Done().Recv();
    return ctx.Err();
  }
  bool granted = false;
  Select(OnRecv(ready, [&] { granted = true; }), OnRecv(ctx.Done()));
  if (granted)
    return nullptr;
  std::lock_guard<std::mutex> hold(mu_);
  // Grants close the channel under the lock, so this sees whether one came meanwhile.
  if (Select(OnRecv(ready), OnDefault()) == 0) {
    cur_ -= n; // granted as the context ended: give it back
    grant_waiters();
  } else {
    // Leaving the head of the queue may let the next ones in.
    bool head = mine == waiters_.begin();
    waiters_.erase(mine);
    if (head)
      grant_waiters();
  }
  return ctx.Err();
}

bool Weighted::TryAcquire(int64_t n) {
  std::lock_guard<std::mutex> hold(mu_);
  if (size_ - cur_ >= n && waiters_.empty()) {
    cur_ += n;
    return true;
  }
  return false;
}

void Weighted::Release(int64_t n) {
  std::lock_guard<std::mutex> hold(mu_);
  cur_ -= n;
  if (cur_ < 0)
    runtime::Panic("semaphore: released more than held");
  grant_waiters();
}

void Weighted::grant_waiters() {
  while (!waiters_.empty()) {
    request& r = waiters_.front();
    if (size_ - cur_ < r.n)
      break; // first come first served: later, smaller requests wait too
    cur_ += r.n;
    r.ready.Close();
    waiters_.pop_front();
  }
}

} // namespace golib::semaphore
