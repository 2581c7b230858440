// The blocking parts of golib::sync, over the C++ library's mutexes and condition
// variables. The C++ mutex is only ever held inside these functions, which is what lets
// a Go-style lock be released by another task than the one that took it.
#include "golib/sync/sync.h"
#include "golib/runtime/panic.h"

namespace golib::sync {

void Mutex::Lock() {
  std::unique_lock<std::mutex> hold(m_);
  cv_.wait(hold, [this] { return !held_; });
  held_ = true;
}

bool Mutex::TryLock() {
  std::lock_guard<std::mutex> hold(m_);
  if (held_)
    return false;
  held_ = true;
  return true;
}

void Mutex::Unlock() {
  std::lock_guard<std::mutex> hold(m_);
  if (!held_)
    runtime::Panic("sync: unlock of unlocked mutex");
  held_ = false;
  cv_.notify_one();
}

void RWMutex::Lock() {
  std::unique_lock<std::mutex> hold(m_);
  ++writers_waiting_;
  cv_.wait(hold, [this] { return !writer_ && readers_active_ == 0; });
  --writers_waiting_;
  writer_ = true;
}

bool RWMutex::TryLock() {
  std::lock_guard<std::mutex> hold(m_);
  if (writer_ || readers_active_ > 0)
    return false;
  writer_ = true;
  return true;
}

void RWMutex::Unlock() {
  std::lock_guard<std::mutex> hold(m_);
  if (!writer_)
    runtime::Panic("sync: Unlock of unlocked RWMutex");
  writer_ = false;
  cv_.notify_all();
}

void RWMutex::RLock() {
  std::unique_lock<std::mutex> hold(m_);
  cv_.wait(hold, [this] { return !writer_ && writers_waiting_ == 0; });
  ++readers_active_;
}

bool RWMutex::TryRLock() {
  std::lock_guard<std::mutex> hold(m_);
  if (writer_ || writers_waiting_ > 0)
    return false;
  ++readers_active_;
  return true;
}

void RWMutex::RUnlock() {
  std::lock_guard<std::mutex> hold(m_);
  if (readers_active_ == 0)
    runtime::Panic("sync: RUnlock of unlocked RWMutex");
  if (--readers_active_ == 0)
    cv_.notify_all();
}

void Cond::Wait() {
  uint64_t ticket;
  {
    std::lock_guard<std::mutex> hold(m_);
    ticket = waiting_++;
  }
  L.Unlock();
  {
    std::unique_lock<std::mutex> hold(m_);
    cv_.wait(hold, [&] { return ticket < notified_; });
  }
  L.Lock();
}

void Cond::Signal() {
  std::lock_guard<std::mutex> hold(m_);
  if (notified_ < waiting_) {
    ++notified_;
    cv_.notify_all(); // only the holder of the oldest ticket goes
  }
}

void Cond::Broadcast() {
  std::lock_guard<std::mutex> hold(m_);
  if (notified_ < waiting_) {
    notified_ = waiting_;
    cv_.notify_all();
  }
}

void WaitGroup::Add(int delta) {
  std::lock_guard<std::mutex> hold(m_);
  count_ += delta;
  if (count_ < 0)
    runtime::Panic("sync: negative WaitGroup counter");
  if (count_ == 0)
    cv_.notify_all();
}

void WaitGroup::Wait() {
  std::unique_lock<std::mutex> hold(m_);
  cv_.wait(hold, [this] { return count_ == 0; });
}

} // namespace golib::sync
