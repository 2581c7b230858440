// Helpers for concurrent work: Work runs a growing set of items once each on a fixed number
// of workers; Cache computes a value once per key; Queue runs functions with a bound on how
// many are active at once and says when it has gone idle.
#pragma once

#include "golib/math/rand/rand.h"
#include "golib/runtime/chan.h"
#include "golib/runtime/panic.h"
#include "golib/runtime/proc.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace par {

// A set of items processed at most once each; processing may add more items.
template <typename T, typename Hash = std::hash<T>> class Work {
public:
  // Adds item unless it was ever added before.
  void Add(T item) {
    std::lock_guard lock(mu_);
    if (!added_.insert(item).second)
      return;
    todo_.push_back(std::move(item));
    if (waiting_ > 0)
      wait_.notify_one();
  }

  // Runs f on every item, including those added meanwhile, with n workers; returns when
  // all are done. May be called once.
  void Do(int n, std::function<void(const T&)> f) {
    if (n < 1)
      golib::runtime::Panic("par.Work.Do: n < 1");
    {
      std::lock_guard lock(mu_);
      if (running_ >= 1)
        golib::runtime::Panic("par.Work.Do: already called Do");
      running_ = n;
      f_ = std::move(f);
    }
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<size_t>(n - 1));
    for (int i = 0; i < n - 1; i++)
      helpers.emplace_back([this] { runner(); });
    runner();
    for (auto& t : helpers)
      t.join();
  }

private:
  void runner() {
    for (;;) {
      std::unique_lock lock(mu_);
      while (todo_.empty()) {
        waiting_++;
        if (waiting_ == running_) {
          wait_.notify_all();
          return;
        }
        wait_.wait(lock);
        waiting_--;
      }
      // Items added together tend to contend for the same resources: pick at random.
      size_t i = static_cast<size_t>(golib::rand::Intn(static_cast<int>(todo_.size())));
      T item = std::move(todo_[i]);
      todo_[i] = std::move(todo_.back());
      todo_.pop_back();
      lock.unlock();
      f_(item);
    }
  }

  std::mutex mu_;
  std::condition_variable wait_;
  std::function<void(const T&)> f_;
  int running_ = 0;
  int waiting_ = 0;
  std::unordered_set<T, Hash> added_;
  std::vector<T> todo_;
};

// A memo computing each key's value once; callers of a key being computed wait for it. The
// keys are spread over shards with a lock each: the loader's workers ask the same memos for
// every import, and one lock would have them queue on it.
template <typename K, typename V, typename Hash = std::hash<K>> class Cache {
public:
  // The value for key, computing it with f when no earlier call did. f must not call Do
  // with the same key.
  V Do(const K& key, const std::function<V()>& f) {
    std::shared_ptr<entry> e;
    {
      shard& sh = shardOf(key);
      std::lock_guard lock(sh.mu);
      auto& slot = sh.m[key];
      if (!slot)
        slot = std::make_shared<entry>();
      e = slot;
    }
    if (!e->done.load(std::memory_order_acquire)) {
      std::lock_guard lock(e->mu);
      if (!e->done.load(std::memory_order_relaxed)) {
        e->result = f();
        e->done.store(true, std::memory_order_release);
      }
    }
    return e->result;
  }

  // The value for key if it has been computed; never waits.
  std::optional<V> Get(const K& key) const {
    std::shared_ptr<entry> e;
    {
      const shard& sh = shardOf(key);
      std::lock_guard lock(sh.mu);
      auto it = sh.m.find(key);
      if (it == sh.m.end())
        return std::nullopt;
      e = it->second;
    }
    if (!e->done.load(std::memory_order_acquire))
      return std::nullopt;
    return e->result;
  }

  void Clear() {
    for (shard& sh : shards_) {
      std::lock_guard lock(sh.mu);
      sh.m.clear();
    }
  }
  // A computation in progress for key finishes, but its result is no longer reachable.
  void Delete(const K& key) {
    shard& sh = shardOf(key);
    std::lock_guard lock(sh.mu);
    sh.m.erase(key);
  }
  void DeleteIf(const std::function<bool(const K&)>& pred) {
    for (shard& sh : shards_) {
      std::lock_guard lock(sh.mu);
      for (auto it = sh.m.begin(); it != sh.m.end();)
        it = pred(it->first) ? sh.m.erase(it) : std::next(it);
    }
  }

private:
  struct entry {
    std::atomic<bool> done{false};
    std::mutex mu;
    V result{};
  };
  struct shard {
    mutable std::mutex mu;
    std::unordered_map<K, std::shared_ptr<entry>, Hash> m;
  };
  static constexpr size_t kShards = 16;

  shard& shardOf(const K& key) { return shards_[Hash{}(key) % kShards]; }
  const shard& shardOf(const K& key) const { return shards_[Hash{}(key) % kShards]; }

  shard shards_[kShards];
};

// Runs added functions with at most a given number active at once.
class Queue {
public:
  // maxActive below 1 panics.
  explicit Queue(int maxActive);
  // Runs f on a task of its own now, or after earlier functions when the limit is reached;
  // waiting functions start in the order they were added.
  void Add(std::function<void()> f);
  // A signal closed once nothing is running or waiting (at once when that holds now).
  golib::Chan<golib::Empty> Idle();

private:
  // Shared with the running tasks, which may outlive the Queue value.
  struct state {
    int max_active;
    std::mutex mu;
    int active = 0; // never zero while the backlog is non-empty
    std::deque<std::function<void()>> backlog;
    std::optional<golib::Chan<golib::Empty>> idle; // made when asked for
  };
  static void run(std::shared_ptr<state> st, std::function<void()> f);

  std::shared_ptr<state> st_;
};

inline Queue NewQueue(int maxActive) {
  return Queue(maxActive);
}

} // namespace par
