// Stand-in for the C++ library's mutex pool: 16 mutexes reached by number, each counting
// its locks. Tests can make every lock fail (the pool then throws the lock-failure
// exception, as the library's does) and read the order of recent locks and unlocks.
#include "tests/fakes/runtime-cores/cxx_pool.h"

#include <pthread.h>

#include "runtime/cxx/debug.h"

namespace {

struct pool_entry {
  __olm_cxx::__mutex handle; // first member: its address is the entry's
  pthread_mutex_t mutex;
  unsigned long locks;
};

pool_entry pool[16];
bool fail_locks;
bool logging; // from the first fake_pool_clear_events on

enum { log_size = 64 };
int event_log[log_size];
unsigned event_count;

pool_entry& entry_of(__olm_cxx::__mutex* m) { return *reinterpret_cast<pool_entry*>(m); }
int index_of(__olm_cxx::__mutex* m) { return static_cast<int>(&entry_of(m) - pool); }

void note(int event) {
  if (!logging)
    return;
  unsigned n = __atomic_fetch_add(&event_count, 1, __ATOMIC_RELAXED);
  __atomic_store_n(&event_log[n % log_size], event, __ATOMIC_RELAXED);
}

struct pool_setup {
  pool_setup() {
    for (pool_entry& e : pool)
      pthread_mutex_init(&e.mutex, nullptr);
  }
} setup;

} // namespace

namespace __olm_cxx {

void __mutex::lock() {
  if (fail_locks)
    __throw_concurrence_lock_error();
  pool_entry& e = entry_of(this);
  if (pthread_mutex_lock(&e.mutex) != 0)
    __throw_concurrence_lock_error();
  e.locks++;
  note(index_of(this) + 1);
}

void __mutex::unlock() {
  note(-(index_of(this) + 1));
  if (pthread_mutex_unlock(&entry_of(this).mutex) != 0)
    throw __concurrence_unlock_error();
}

} // namespace __olm_cxx

namespace __olm_internal {
__olm_cxx::__mutex& get_mutex(unsigned char index) { return pool[index & 15].handle; }
} // namespace __olm_internal

unsigned long fake_pool_locks(int index) { return pool[index & 15].locks; }

unsigned long fake_pool_total_locks() {
  unsigned long total = 0;
  for (const pool_entry& e : pool)
    total += e.locks;
  return total;
}

void fake_pool_fail_locks(bool fail) { fail_locks = fail; }

void fake_pool_clear_events() {
  event_count = 0;
  logging = true;
}

unsigned fake_pool_events(int* events, unsigned max) {
  unsigned n = event_count < log_size ? event_count : log_size;
  if (n > max)
    n = max;
  for (unsigned i = 0; i < n; i++)
    events[i] = event_log[i];
  return n;
}
