// Go's sync: mutexes, read-write mutexes, once-only initialisation, condition variables,
// wait groups and a concurrent map. As in Go, a locked mutex belongs to no task: one task
// may lock it and another unlock it (a lock handed over with the work). Each type also
// has the lower-case lock()/unlock() pair so std::lock_guard and std::unique_lock serve
// as Go's `defer mu.Unlock()`. Misuse is fatal: "sync: unlock of unlocked mutex",
// "sync: negative WaitGroup counter" and the like.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace golib::sync {

class Locker {
public:
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  void lock() { Lock(); }
  void unlock() { Unlock(); }

protected:
  ~Locker() = default;
};

class Mutex final : public Locker {
public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  void Lock() override;
  void Unlock() override;
  bool TryLock();

private:
  std::mutex m_;
  std::condition_variable cv_;
  bool held_ = false;
};

// Many readers or one writer; a waiting writer keeps new readers out, so writers are not
// starved.
class RWMutex final : public Locker {
public:
  RWMutex() = default;
  RWMutex(const RWMutex&) = delete;
  RWMutex& operator=(const RWMutex&) = delete;
  void Lock() override;
  void Unlock() override;
  void RLock();
  void RUnlock();
  bool TryLock();
  bool TryRLock();
  // A Locker whose Lock and Unlock are RLock and RUnlock.
  Locker& RLocker() { return readers_; }

private:
  class reader_locker final : public Locker {
  public:
    explicit reader_locker(RWMutex& rw) : rw_(rw) {}
    void Lock() override { rw_.RLock(); }
    void Unlock() override { rw_.RUnlock(); }

  private:
    RWMutex& rw_;
  };
  std::mutex m_;
  std::condition_variable cv_;
  int readers_active_ = 0;
  int writers_waiting_ = 0;
  bool writer_ = false;
  reader_locker readers_{*this};
};

class Once {
public:
  Once() = default;
  Once(const Once&) = delete;
  Once& operator=(const Once&) = delete;
  // Runs f the first time only; every call returns after that first run has finished
  // (so f calling Do on the same Once waits for itself, as in Go).
  template <typename F> void Do(F&& f) {
    if (done_.load(std::memory_order_acquire))
      return;
    std::lock_guard<Mutex> hold(m_);
    if (!done_.load(std::memory_order_relaxed)) {
      f();
      done_.store(true, std::memory_order_release);
    }
  }

private:
  std::atomic<bool> done_{false};
  Mutex m_;
};

// Wait unlocks L, sleeps until Signal or Broadcast, and locks L again before returning.
// Signal wakes the longest-waiting task.
class Cond {
public:
  explicit Cond(Locker& l) : L(l) {}
  Cond(const Cond&) = delete;
  Cond& operator=(const Cond&) = delete;
  void Wait();
  void Signal();
  void Broadcast();

  Locker& L;

private:
  std::mutex m_;
  std::condition_variable cv_;
  uint64_t waiting_ = 0;  // tickets handed to waiters
  uint64_t notified_ = 0; // tickets below this may go
};

class WaitGroup {
public:
  WaitGroup() = default;
  WaitGroup(const WaitGroup&) = delete;
  WaitGroup& operator=(const WaitGroup&) = delete;
  void Add(int delta);
  void Done() { Add(-1); }
  void Wait();

private:
  std::mutex m_;
  std::condition_variable cv_;
  int64_t count_ = 0;
};

// A map safe for concurrent use. Range visits a snapshot, so f may change the map.
template <typename K, typename V, typename Hash = std::hash<K>> class Map {
public:
  std::pair<V, bool> Load(const K& key) const {
    std::shared_lock<std::shared_mutex> hold(m_);
    auto it = map_.find(key);
    if (it == map_.end())
      return {V{}, false};
    return {it->second, true};
  }
  void Store(const K& key, V value) {
    std::unique_lock<std::shared_mutex> hold(m_);
    map_.insert_or_assign(key, std::move(value));
  }
  // The value present and true, or stores value and gives it with false.
  std::pair<V, bool> LoadOrStore(const K& key, V value) {
    if (auto found = Load(key); found.second)
      return found;
    std::unique_lock<std::shared_mutex> hold(m_);
    auto [it, inserted] = map_.try_emplace(key, std::move(value));
    return {it->second, !inserted};
  }
  std::pair<V, bool> LoadAndDelete(const K& key) {
    std::unique_lock<std::shared_mutex> hold(m_);
    auto it = map_.find(key);
    if (it == map_.end())
      return {V{}, false};
    std::pair<V, bool> r{std::move(it->second), true};
    map_.erase(it);
    return r;
  }
  void Delete(const K& key) {
    std::unique_lock<std::shared_mutex> hold(m_);
    map_.erase(key);
  }
  void Clear() {
    std::unique_lock<std::shared_mutex> hold(m_);
    map_.clear();
  }
  // Calls f(key, value) for each entry until f returns false.
  template <typename F> void Range(F&& f) const {
    std::vector<std::pair<K, V>> entries;
    {
      std::shared_lock<std::shared_mutex> hold(m_);
      entries.assign(map_.begin(), map_.end());
    }
    for (const auto& [key, value] : entries)
      if (!f(key, value))
        return;
  }

private:
  mutable std::shared_mutex m_;
  std::unordered_map<K, V, Hash> map_;
};

} // namespace golib::sync
