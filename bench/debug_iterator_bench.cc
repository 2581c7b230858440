// The C++ debug-mode bookkeeping every iterator of a debug build pays: an attach and detach
// pair on a container, single-threaded and with 8 threads (each on its own container and
// mutex), beside
// an uncontended lock and unlock of the pool mutex the pair takes. The pool is the test
// stand-in (pthread mutexes that count their locks).
#include <benchmark/benchmark.h>

#include "runtime/cxx/debug.h"

namespace {

using namespace __olm_debug;

// 24 bytes apart: the eight containers fall on different pool mutexes.
struct Seq : _Safe_sequence_base {};

void BM_AttachDetach(benchmark::State& state) {
  static Seq containers[8];
  Seq& s = containers[state.thread_index() % 8];
  _Safe_iterator_base it;
  for (auto _ : state) {
    it._M_attach(&s, false);
    it._M_detach();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AttachDetach);
BENCHMARK(BM_AttachDetach)->Threads(8)->UseRealTime();

void BM_PoolLockUnlock(benchmark::State& state) {
  Seq s;
  __olm_cxx::__mutex& m = s._M_get_mutex();
  for (auto _ : state) {
    m.lock();
    m.unlock();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoolLockUnlock);

} // namespace
