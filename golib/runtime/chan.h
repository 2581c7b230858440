// Go's channels: typed queues that tasks hand values through, buffered or unbuffered, with
// close, receive with an ok flag, and select over several operations. A Chan is a shared
// handle; the default one is Go's nil channel, on which sends and receives block forever
// and which select never picks. Misuse panics as Go does: "send on closed channel",
// "close of closed channel", "close of nil channel".
//
//   auto ch = MakeChan<int>(1);
//   Go([ch] { ch.Send(42); });
//   auto [v, ok] = ch.RecvOK();
//   Select(OnRecv(tokens, [&](bool, bool ok) { ... }), OnRecv(ctx.Done(), [&] { ... }));
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace golib {

// struct{}: the element of channels that only signal.
struct Empty {
  friend bool operator==(Empty, Empty) { return true; }
};

namespace chan_detail {

class waiter;

// One blocked operation of a waiting task on one channel.
struct sudog {
  waiter* w;
  int index;  // the case of the select that this operation is
  void* slot; // send: the value to move out; receive: where the value goes
  bool ok;    // set by whoever completes it: false when a close completed it
};

// The untyped channel; the element type is reached through the four hooks.
class channel {
public:
  explicit channel(size_t capacity) : cap(capacity) {}
  virtual ~channel() = default;
  virtual void buf_push(void* src) = 0;
  virtual void buf_pop(void* dst) = 0;
  virtual void move_value(void* dst, void* src) = 0;
  virtual void set_zero(void* dst) = 0;

  std::mutex mu;
  const size_t cap;
  size_t count = 0; // values in the buffer
  bool closed = false;
  std::deque<sudog*> recvq, sendq;
};

enum class op { none, recv, send };

struct select_case {
  channel* c = nullptr; // null: a nil channel, never ready
  op kind = op::none;
  void* slot = nullptr;
  bool ok = false; // receive: a value came rather than a close
};

// Runs one of the ready cases (chosen at random) or, when none is ready, blocks until one
// is; without block, gives -1 instead of blocking. Returns the index of the case run.
int select(select_case* cases, int n, bool block);
void close(channel* c);
size_t len(channel* c);

template <typename T> class typed_channel final : public channel {
public:
  explicit typed_channel(size_t capacity) : channel(capacity) {}
  void buf_push(void* src) override { buf_.push_back(std::move(*static_cast<T*>(src))); }
  void buf_pop(void* dst) override {
    if (dst)
      *static_cast<T*>(dst) = std::move(buf_.front());
    buf_.pop_front();
  }
  void move_value(void* dst, void* src) override {
    if (dst)
      *static_cast<T*>(dst) = std::move(*static_cast<T*>(src));
  }
  void set_zero(void* dst) override {
    if (dst)
      *static_cast<T*>(dst) = T{};
  }

private:
  std::deque<T> buf_;
};

} // namespace chan_detail

template <typename T> class Chan;
template <typename T> Chan<T> MakeChan(size_t capacity = 0);

template <typename T> class Chan {
  static_assert(std::is_default_constructible_v<T>, "channel elements need a zero value");

public:
  Chan() = default; // nil

  // Each operation holds the channel for its duration, so a task that the operation
  // releases may drop the last handle at once.
  void Send(T value) const {
    auto hold = c_;
    chan_detail::select_case c{hold.get(), chan_detail::op::send, &value};
    chan_detail::select(&c, 1, true);
  }
  T Recv() const { return RecvOK().first; }
  // The value and true, or the zero value and false once the channel is closed and empty.
  std::pair<T, bool> RecvOK() const {
    auto hold = c_;
    std::pair<T, bool> r{};
    chan_detail::select_case c{hold.get(), chan_detail::op::recv, &r.first};
    chan_detail::select(&c, 1, true);
    r.second = c.ok;
    return r;
  }
  void Close() const {
    auto hold = c_;
    chan_detail::close(hold.get());
  }
  size_t Len() const { return c_ ? chan_detail::len(get()) : 0; }
  size_t Cap() const { return c_ ? c_->cap : 0; }

  explicit operator bool() const { return c_ != nullptr; }
  friend bool operator==(const Chan& a, const Chan& b) { return a.c_ == b.c_; }
  chan_detail::channel* get() const { return c_.get(); }

  // `for (T v : ch)` receives until the channel is closed and drained.
  class iterator {
  public:
    explicit iterator(const Chan* ch) : ch_(ch) { ++*this; }
    iterator() = default;
    T& operator*() { return value_; }
    iterator& operator++() {
      auto [v, ok] = ch_->RecvOK();
      value_ = std::move(v);
      if (!ok)
        ch_ = nullptr;
      return *this;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.ch_ == b.ch_; }

  private:
    const Chan* ch_ = nullptr;
    T value_{};
  };
  iterator begin() const { return iterator(this); }
  iterator end() const { return iterator(); }

private:
  friend Chan MakeChan<T>(size_t);
  std::shared_ptr<chan_detail::channel> c_;
};

// make(chan T, capacity).
template <typename T> Chan<T> MakeChan(size_t capacity) {
  Chan<T> ch;
  ch.c_ = std::make_shared<chan_detail::typed_channel<T>>(capacity);
  return ch;
}

// Cases of Select. The function of a receive case may take (value, ok), (value) or nothing.
template <typename T, typename F> struct RecvCase {
  Chan<T> ch;
  F f;
  T value{};
  void prepare(chan_detail::select_case& c) { c = {ch.get(), chan_detail::op::recv, &value}; }
  void run(chan_detail::select_case& c) {
    if constexpr (std::is_invocable_v<F&, T, bool>)
      f(std::move(value), c.ok);
    else if constexpr (std::is_invocable_v<F&, T>)
      f(std::move(value));
    else
      f();
  }
};

template <typename T, typename F> struct SendCase {
  Chan<T> ch;
  T value;
  F f;
  void prepare(chan_detail::select_case& c) { c = {ch.get(), chan_detail::op::send, &value}; }
  void run(chan_detail::select_case&) { f(); }
};

template <typename F> struct DefaultCase {
  F f;
  void prepare(chan_detail::select_case& c) { c = {}; }
  void run(chan_detail::select_case&) { f(); }
};

namespace chan_detail {
struct nothing {
  void operator()() const {}
};
template <typename T> struct is_default : std::false_type {};
template <typename F> struct is_default<DefaultCase<F>> : std::true_type {};
} // namespace chan_detail

template <typename T, typename F = chan_detail::nothing>
RecvCase<T, F> OnRecv(const Chan<T>& ch, F f = {}) {
  return {ch, std::move(f)};
}
template <typename T, typename F = chan_detail::nothing>
SendCase<T, F> OnSend(const Chan<T>& ch, T value, F f = {}) {
  return {ch, std::move(value), std::move(f)};
}
template <typename F = chan_detail::nothing> DefaultCase<F> OnDefault(F f = {}) {
  return {std::move(f)};
}

// Go's select statement: runs one ready case (at random among several) and its function;
// with no case ready, the default case when there is one, else waits. Returns the index of
// the case that ran.
template <typename... Cases> int Select(Cases&&... cases) {
  constexpr int n = sizeof...(Cases);
  constexpr int defaults = (0 + ... + chan_detail::is_default<std::decay_t<Cases>>::value);
  static_assert(n > 0 && defaults <= 1, "select takes at least one case and one default");
  chan_detail::select_case sc[n];
  int k = 0;
  (cases.prepare(sc[k++]), ...);
  int chosen = chan_detail::select(sc, n, defaults == 0);
  if (chosen < 0) {
    k = 0;
    ((chan_detail::is_default<std::decay_t<Cases>>::value ? void(chosen = k) : void(), ++k), ...);
  }
  k = 0;
  ((k++ == chosen ? cases.run(sc[k - 1]) : void()), ...);
  return chosen;
}

} // namespace golib
