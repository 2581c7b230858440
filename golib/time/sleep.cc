// The timer thread: one thread sleeps until the earliest deadline of a table ordered by
// deadline and fires what is due. Firing a channel timer happens under the table's lock,
// so Stop and Reset, which take the same lock, see each timer either fired or not.
#include "golib/time/sleep.h"
#include "golib/runtime/proc.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace golib::time {

using clock = std::chrono::steady_clock;

namespace detail {
struct timer_state {
  Chan<Time> c;
  std::function<void()> f;
  bool active = false;
  std::multimap<clock::time_point, std::shared_ptr<timer_state>>::iterator at;
};
} // namespace detail

namespace {

struct timer_table {
  std::mutex mu;
  std::condition_variable cv;
  std::multimap<clock::time_point, std::shared_ptr<detail::timer_state>> due;
  bool thread_started = false;
};

timer_table& table() {
  static timer_table* t = new timer_table;
  return *t;
}

clock::time_point deadline(Duration d) {
  auto now = clock::now();
  if (d.Nanoseconds() <= 0)
    return now;
  if (d.Nanoseconds() >= (clock::time_point::max() - now).count())
    return clock::time_point::max();
  return now + std::chrono::nanoseconds(d.Nanoseconds());
}

// Sends without waiting; a full slot keeps its older time.
void offer(const Chan<Time>& c) {
  Select(OnSend(c, Now()), OnDefault());
}

void drain(const Chan<Time>& c) {
  if (c)
    Select(OnRecv(c), OnDefault());
}

void run_timers() {
  timer_table& t = table();
  std::unique_lock<std::mutex> hold(t.mu);
  for (;;) {
    if (t.due.empty()) {
      t.cv.wait(hold);
      continue;
    }
    auto first = t.due.begin();
    if (clock::time_point when = first->first; when > clock::now()) {
      t.cv.wait_until(hold, when); // a copy: Stop may erase the entry meanwhile
      continue;
    }
    std::shared_ptr<detail::timer_state> s = std::move(first->second);
    t.due.erase(first);
    s->active = false;
    if (s->c)
      offer(s->c);
    else
      Go(s->f);
  }
}

// The table is locked.
void schedule(timer_table& t, const std::shared_ptr<detail::timer_state>& s, Duration d) {
  if (!t.thread_started) {
    t.thread_started = true;
    std::thread(run_timers).detach();
  }
  auto when = deadline(d);
  s->at = t.due.emplace(when, s);
  s->active = true;
  if (s->at == t.due.begin())
    t.cv.notify_one();
}

bool unschedule(timer_table& t, detail::timer_state& s) {
  if (!s.active)
    return false;
  t.due.erase(s.at);
  s.active = false;
  return true;
}

Timer make_timer(Duration d, Chan<Time> c, std::function<void()> f) {
  Timer timer;
  timer.C = c;
  timer.state = std::make_shared<detail::timer_state>();
  timer.state->c = std::move(c);
  timer.state->f = std::move(f);
  timer_table& t = table();
  std::lock_guard<std::mutex> hold(t.mu);
  schedule(t, timer.state, d);
  return timer;
}

} // namespace

void Sleep(Duration d) {
  if (d.Nanoseconds() > 0)
    std::this_thread::sleep_until(deadline(d));
}

bool Timer::Stop() const {
  timer_table& t = table();
  std::lock_guard<std::mutex> hold(t.mu);
  bool was = unschedule(t, *state);
  drain(state->c);
  return was;
}

bool Timer::Reset(Duration d) const {
  timer_table& t = table();
  std::lock_guard<std::mutex> hold(t.mu);
  bool was = unschedule(t, *state);
  drain(state->c);
  schedule(t, state, d);
  return was;
}

Timer NewTimer(Duration d) {
  return make_timer(d, MakeChan<Time>(1), nullptr);
}

Timer AfterFunc(Duration d, std::function<void()> f) {
  return make_timer(d, Chan<Time>(), std::move(f));
}

Chan<Time> After(Duration d) {
  return NewTimer(d).C;
}

} // namespace golib::time
