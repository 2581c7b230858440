// The channel machinery behind Chan and Select. Each channel has one lock; an operation
// (or a select) locks every channel it names, in address order, and either completes at
// once or queues one record per case and sleeps. Whoever completes a queued record first
// claims its waiter by setting the waiter's fired case atomically, so a select that waits
// on several channels is completed exactly once; the other records it left behind are
// skipped by the channels that find them and removed by the waiter when it wakes.
#include "golib/runtime/chan.h"
#include "golib/runtime/panic.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <vector>

namespace golib::chan_detail {

class waiter {
public:
  std::atomic<int> fired{-1};

  void wake() {
    std::lock_guard<std::mutex> hold(m_);
    woken_ = true;
    cv_.notify_one();
  }
  void wait() {
    std::unique_lock<std::mutex> hold(m_);
    cv_.wait(hold, [this] { return woken_; });
  }

private:
  std::mutex m_;
  std::condition_variable cv_;
  bool woken_ = false;
};

namespace {

// A few elements inline, more on the heap: selects name a handful of channels.
template <typename T> class small_array {
public:
  explicit small_array(int n) : data_(n <= inline_size ? inline_ : (heap_ = new T[n])) {}
  ~small_array() { delete[] heap_; }
  small_array(const small_array&) = delete;
  small_array& operator=(const small_array&) = delete;
  T& operator[](int i) { return data_[i]; }
  T* begin() { return data_; }

private:
  static constexpr int inline_size = 8;
  T inline_[inline_size];
  T* heap_ = nullptr;
  T* data_;
};

// Select's choice among ready cases is uniform; the order needs no quality beyond that.
uint64_t next_random() {
  thread_local uint64_t state =
      reinterpret_cast<uintptr_t>(&state) ^
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      0x9e3779b97f4a7c15ull;
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  return state * 0x2545f4914f6cdd1dull;
}

// The first record of the queue whose waiter is still waiting, claimed for this channel.
sudog* claim(std::deque<sudog*>& queue) {
  while (!queue.empty()) {
    sudog* s = queue.front();
    queue.pop_front();
    int none = -1;
    if (s->w->fired.compare_exchange_strong(none, s->index))
      return s;
  }
  return nullptr;
}

// Completes the case at once if it can; the channel is locked.
bool try_case(select_case& sc) {
  channel& c = *sc.c;
  if (sc.kind == op::recv) {
    if (sudog* s = claim(c.sendq)) {
      if (c.cap == 0) {
        c.move_value(sc.slot, s->slot);
      } else { // the buffer is full: take its head, the sender's value goes to its tail
        c.buf_pop(sc.slot);
        c.buf_push(s->slot);
      }
      s->ok = true;
      s->w->wake();
      sc.ok = true;
      return true;
    }
    if (c.count > 0) {
      c.buf_pop(sc.slot);
      --c.count;
      sc.ok = true;
      return true;
    }
    if (c.closed) {
      c.set_zero(sc.slot);
      sc.ok = false;
      return true;
    }
    return false;
  }
  if (sudog* s = claim(c.recvq)) {
    c.move_value(s->slot, sc.slot);
    s->ok = true;
    s->w->wake();
    return true;
  }
  if (c.count < c.cap) {
    c.buf_push(sc.slot);
    ++c.count;
    return true;
  }
  return false;
}

class locked_channels {
public:
  locked_channels(select_case* cases, int n) : chans_(n) {
    for (int i = 0; i < n; ++i)
      if (cases[i].c)
        chans_[n_++] = cases[i].c;
    std::sort(chans_.begin(), chans_.begin() + n_);
    n_ = static_cast<int>(std::unique(chans_.begin(), chans_.begin() + n_) - chans_.begin());
  }
  void lock() {
    for (int i = 0; i < n_; ++i)
      chans_[i]->mu.lock();
  }
  void unlock() {
    for (int i = n_; i-- > 0;)
      chans_[i]->mu.unlock();
  }

private:
  small_array<channel*> chans_;
  int n_ = 0;
};

} // namespace

int select(select_case* cases, int n, bool block) {
  small_array<int> order(n);
  int live = 0;
  for (int i = 0; i < n; ++i)
    if (cases[i].c && cases[i].kind != op::none)
      order[live++] = i;
  for (int i = live - 1; i > 0; --i)
    std::swap(order[i], order[static_cast<int>(next_random() % static_cast<uint64_t>(i + 1))]);

  locked_channels locks(cases, n);
  locks.lock();
  for (int j = 0; j < live; ++j) {
    select_case& sc = cases[order[j]];
    if (sc.kind == op::send && sc.c->closed) {
      locks.unlock();
      runtime::Panic("send on closed channel");
    }
    if (try_case(sc)) {
      locks.unlock();
      return order[j];
    }
  }
  if (!block) {
    locks.unlock();
    return -1;
  }

  waiter w;
  small_array<sudog> records(n);
  for (int j = 0; j < live; ++j) {
    int i = order[j];
    records[i] = {&w, i, cases[i].slot, false};
    (cases[i].kind == op::recv ? cases[i].c->recvq : cases[i].c->sendq).push_back(&records[i]);
  }
  locks.unlock();
  w.wait(); // with no live case, for ever: Go's select {} and the nil channel

  int k = w.fired.load();
  locks.lock();
  for (int j = 0; j < live; ++j) {
    int i = order[j];
    if (i == k)
      continue; // the channel that completed it took it off its queue
    // Others may be gone too: a channel that met them after the claim dropped them.
    auto& queue = cases[i].kind == op::recv ? cases[i].c->recvq : cases[i].c->sendq;
    auto at = std::find(queue.begin(), queue.end(), &records[i]);
    if (at != queue.end())
      queue.erase(at);
  }
  locks.unlock();
  if (cases[k].kind == op::send && !records[k].ok)
    runtime::Panic("send on closed channel");
  cases[k].ok = records[k].ok;
  return k;
}

void close(channel* c) {
  if (!c)
    runtime::Panic("close of nil channel");
  std::vector<waiter*> woken;
  {
    std::lock_guard<std::mutex> hold(c->mu);
    if (c->closed)
      runtime::Panic("close of closed channel");
    c->closed = true;
    while (sudog* s = claim(c->recvq)) {
      c->set_zero(s->slot);
      s->ok = false;
      woken.push_back(s->w);
    }
    while (sudog* s = claim(c->sendq)) { // they panic when they wake
      s->ok = false;
      woken.push_back(s->w);
    }
  }
  for (waiter* w : woken)
    w->wake();
}

size_t len(channel* c) {
  std::lock_guard<std::mutex> hold(c->mu);
  return c->count;
}

} // namespace golib::chan_detail
