// Eight threads attaching and detaching iterators on shared containers, and swapping
// containers of their own, where every container shares its pool mutex with others; built
// with the thread sanitizer, which reports any race on the lists or the iterators.
#include <pthread.h>
#include <stdio.h>

#include "runtime/cxx/debug.h"

using namespace __olm_debug;

namespace {

// 64 bytes apart: the shared containers and each thread's pair fall on the same few pool
// mutexes (bits 3 to 6 of the address).
struct alignas(64) Seq : _Safe_sequence_base {};
Seq shared[4];
Seq own[8][2];

void* work(void* arg) {
  long id = reinterpret_cast<long>(arg);
  _Safe_iterator_base its[8], mine[4];
  for (int round = 0; round < 2000; round++) {
    Seq& s = shared[(id + round) % 4];
    for (_Safe_iterator_base& it : its)
      it._M_attach(&s, round % 2 == 0);
    for (int i = 0; i < 4; i++)
      mine[i]._M_attach(&own[id][i % 2], i < 2);
    own[id][0]._M_swap(own[id][1]);
    for (_Safe_iterator_base& it : its)
      it._M_detach();
    for (_Safe_iterator_base& it : mine)
      it._M_detach();
  }
  return nullptr;
}

} // namespace

int main() {
  pthread_t threads[8];
  for (long i = 0; i < 8; i++)
    pthread_create(&threads[i], nullptr, work, reinterpret_cast<void*>(i));
  for (pthread_t t : threads)
    pthread_join(t, nullptr);
  for (Seq& s : shared)
    if (s._M_iterators || s._M_const_iterators) {
      fprintf(stderr, "iterators left attached\n");
      return 1;
    }
  printf("ok\n");
  return 0;
}
