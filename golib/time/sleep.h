// Go's timers: Sleep, After, NewTimer and AfterFunc. Timers fire from one timer thread;
// a channel timer sends the current time on its one-slot channel C, dropping it when the
// slot is still full. Stop and Reset empty C, so nothing stale arrives after them.
#pragma once

#include "golib/runtime/chan.h"
#include "golib/time/time.h"

#include <functional>
#include <memory>

namespace golib::time {

// Pauses the calling task for at least d; d <= 0 returns at once.
void Sleep(Duration d);

namespace detail {
struct timer_state;
}

// A handle on a timer; copies share it.
class Timer {
public:
  Chan<Time> C; // nil for AfterFunc timers

  // Stops the timer; true when that prevented it from firing.
  bool Stop() const;
  // Makes it fire d from now; true when it had been active.
  bool Reset(Duration d) const;

  std::shared_ptr<detail::timer_state> state;
};

Timer NewTimer(Duration d);
// Runs f on a task of its own once d has passed.
Timer AfterFunc(Duration d, std::function<void()> f);
// NewTimer(d).C.
Chan<Time> After(Duration d);

} // namespace golib::time
