// Go's sync/atomic types: integers, a boolean, a pointer and a value, each read and
// changed as a whole by concurrent tasks. Integer Add gives the new value; Swap the old.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace golib::atomic {

template <typename T> class Integer {
public:
  constexpr Integer() = default;
  Integer(const Integer&) = delete;
  Integer& operator=(const Integer&) = delete;
  T Load() const { return v_.load(); }
  void Store(T v) { v_.store(v); }
  T Add(T delta) { return v_.fetch_add(delta) + delta; }
  T Swap(T v) { return v_.exchange(v); }
  bool CompareAndSwap(T old, T v) { return v_.compare_exchange_strong(old, v); }

private:
  std::atomic<T> v_{0};
};

using Int32 = Integer<int32_t>;
using Int64 = Integer<int64_t>;
using Uint32 = Integer<uint32_t>;
using Uint64 = Integer<uint64_t>;

class Bool {
public:
  constexpr Bool() = default;
  Bool(const Bool&) = delete;
  Bool& operator=(const Bool&) = delete;
  bool Load() const { return v_.load(); }
  void Store(bool v) { v_.store(v); }
  bool Swap(bool v) { return v_.exchange(v); }
  bool CompareAndSwap(bool old, bool v) { return v_.compare_exchange_strong(old, v); }

private:
  std::atomic<bool> v_{false};
};

template <typename T> class Pointer {
public:
  constexpr Pointer() = default;
  Pointer(const Pointer&) = delete;
  Pointer& operator=(const Pointer&) = delete;
  T* Load() const { return p_.load(); }
  void Store(T* p) { p_.store(p); }
  T* Swap(T* p) { return p_.exchange(p); }
  bool CompareAndSwap(T* old, T* p) { return p_.compare_exchange_strong(old, p); }

private:
  std::atomic<T*> p_{nullptr};
};

// A value replaced as a whole; readers keep the version they loaded alive. Load gives
// null until the first Store.
template <typename T> class Value {
public:
  Value() = default;
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  std::shared_ptr<const T> Load() const {
    std::lock_guard<std::mutex> hold(m_);
    return v_;
  }
  void Store(T v) { Swap(std::move(v)); }
  std::shared_ptr<const T> Swap(T v) {
    auto fresh = std::make_shared<const T>(std::move(v));
    std::lock_guard<std::mutex> hold(m_);
    v_.swap(fresh);
    return fresh;
  }
  // Stores v when the current value equals old.
  bool CompareAndSwap(const T& old, T v) {
    auto fresh = std::make_shared<const T>(std::move(v));
    std::lock_guard<std::mutex> hold(m_);
    if (!v_ || !(*v_ == old))
      return false;
    v_ = std::move(fresh);
    return true;
  }

private:
  mutable std::mutex m_;
  std::shared_ptr<const T> v_;
};

} // namespace golib::atomic
