/*
 * Bounds concurrency by handing slots on. Add starts a task while a slot is free and otherwise
 * queues the function; a task that finishes one function takes the next from the backlog before
 * giving up its slot. One mutex guards the count, the backlog and the idle signal, and it is not
 * held while a function runs.
 */
#include "cmd/go/internal/par/par.h"

#include "golib/fmt/fmt.h"

namespace par {

Queue::Queue(int maxActive) {
  if (maxActive < 1)
    golib::runtime::Panic(
        golib::fmt::Sprintf("par.NewQueue called with nonpositive limit (%d)", maxActive));
  st_ = std::make_shared<state>();
  st_->max_active = maxActive;
}

void Queue::Add(std::function<void()> f) {
  {
    std::lock_guard lock(st_->mu);
    if (st_->active == st_->max_active) {
      st_->backlog.push_back(std::move(f));
      return;
    }
    if (st_->active == 0)
      st_->idle.reset(); // busy again: the old signal stays as it was
    st_->active++;
  }
  golib::Go([st = st_, f = std::move(f)]() mutable { run(std::move(st), std::move(f)); });
}

void Queue::run(std::shared_ptr<state> st, std::function<void()> f) {
  for (;;) {
    f();
    std::lock_guard lock(st->mu);
    if (st->backlog.empty()) {
      if (--st->active == 0 && st->idle)
        st->idle->Close();
      return;
    }
    // active is left alone here, since the slot passes straight to the next function.
    f = std::move(st->backlog.front());
    st->backlog.pop_front();
  }
}

golib::Chan<golib::Empty> Queue::Idle() {
  std::lock_guard lock(st_->mu);
  if (!st_->idle) {
    st_->idle = golib::MakeChan<golib::Empty>();
    if (st_->active == 0)
      st_->idle->Close();
  }
  return *st_->idle;
}

} // namespace par
