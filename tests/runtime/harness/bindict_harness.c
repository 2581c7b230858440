/* Drives BinDict with integer keys: an empty Get, ascending inserts and their post-order,
   Kill with its deletions and the fake Storage's record. Modes "equal-key" (must halt),
   "bad-compare" (a comparison answering 2: the CASE exception) and "deep" (5,000 ascending
   keys inserted, walked and killed on a thread with a 64 KiB stack). */
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "runtime/m2/BinDict.h"
#include "tests/fakes/runtime-cores/fake_cores.h"

/* The callbacks change these without a lock: in "deep" one thread runs them while main waits in
   pthread_join. */
static int comparisons, key_deletions, value_deletions, visits;
/* Zero leaves compare to order the keys itself; any other value becomes its answer. */
static m2_integer answer_override;

static m2_integer compare(void* a, void* b) {
  comparisons++;
  if (answer_override)
    return answer_override;
  /* Keys are integers carried in the pointers themselves, so nothing is dereferenced and
     delete_key has nothing to free. */
  intptr_t x = (intptr_t)a, y = (intptr_t)b;
  return x < y ? -1 : x > y ? 1 : 0;
}
static void delete_key(void* k) {
  (void)k, key_deletions++;
}
static void delete_value(void* v) {
  (void)v, value_deletions++;
}
static void print_node(m2_dictionary_node n) {
  printf(" %ld=%ld", (long)(intptr_t)m2pim_BinDict_Key(n), (long)(intptr_t)m2pim_BinDict_Value(n));
}
static void count_node(m2_dictionary_node n) {
  (void)n, visits++;
}

static void* deep(void* arg) {
  (void)arg;
  m2_dictionary d = m2pim_BinDict_Init(compare, delete_key, delete_value);
  /* In a tree that does not rebalance, ascending keys form one chain. Recursion over 5,000 levels
     at even 16 bytes each would take 80,000 bytes, more than the 65,536 of this thread's stack. */
  for (intptr_t k = 1; k <= 5000; k++)
    m2pim_BinDict_Insert(d, (void*)k, (void*)(k * 2));
  m2pim_BinDict_PostOrder(d, count_node);
  /* Each value is twice its key, so 4999 should give 9998. */
  long found = (long)(intptr_t)m2pim_BinDict_Get(d, (void*)(intptr_t)4999);
  m2pim_BinDict_Kill(&d);
  printf("deep: visited %d, Get 4999 = %ld, deleted %d keys and %d values, live blocks %lu\n",
         visits, found, key_deletions, value_deletions, fake_storage_live_blocks());
  return NULL;
}

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "";
  if (strcmp(mode, "deep") == 0) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 64 * 1024);
    pthread_t t;
    if (pthread_create(&t, &attr, deep, NULL) != 0)
      return 1;
    /* The wait keeps the process alive until deep has printed its line; returning from main would
       end the thread. */
    pthread_join(t, NULL);
    return 0;
  }
  m2_dictionary d = m2pim_BinDict_Init(compare, delete_key, delete_value);
  if (strcmp(mode, "equal-key") == 0 || strcmp(mode, "bad-compare") == 0) {
    m2pim_BinDict_Insert(d, (void*)1, (void*)10);
    /* Set after the first Insert, so that only the second meets it. "equal-key" leaves it 0, and
       compare then answers 0 by itself for 1 against 1. */
    answer_override = mode[0] == 'b' ? 2 : 0;
    m2pim_BinDict_Insert(d, (void*)1, (void*)11);
    /* Reached only when the second Insert returns, so this text in the output means that the halt
       did not happen. */
    printf("not halted\n");
    return 0;
  }
  printf("dependencies:\n");
  fake_m2_run_dependencies();
  printf("empty Get: %s after %d comparisons\n", m2pim_BinDict_Get(d, (void*)1) ? "value" : "null",
         comparisons);
  for (intptr_t k = 1; k <= 3; k++)
    m2pim_BinDict_Insert(d, (void*)k, (void*)(k * 10));
  printf("Get 2: %ld\n", (long)(intptr_t)m2pim_BinDict_Get(d, (void*)2));
  printf("post-order:");
  m2pim_BinDict_PostOrder(d, print_node);
  printf("\n");
  /* Drops the records of the inserts, so the log printed at the end starts with Kill. */
  fake_storage_clear_log();
  /* Takes the variable's address, which lets Kill change d itself; the line below tests d
     afterwards. */
  m2pim_BinDict_Kill(&d);
  printf("Kill: %d keys, %d values deleted, dictionary %s\n", key_deletions, value_deletions,
         d ? "kept" : "null");
  printf("%s", fake_storage_log());
  return 0;
}
