/* Stand-in for the D run time's module registry: each call prints the registration record,
   naming the addresses it expects (the module's slot and the bounds of the "minfo"
   section), and the module records that section refers to. */
#include <stdint.h>
#include <stdio.h>

#include "runtime/d/netinet_in.h"

extern void* const __start_minfo[] __attribute__((visibility("hidden")));
extern void* const __stop_minfo[] __attribute__((visibility("hidden")));
extern void* olmdc_dso_slot __asm__("olmdc.dso_slot");

struct __attribute__((packed)) module_record_head {
  uint32_t flags;
  uint32_t index;
  char name[];
};

void _d_dso_registry(struct d_dso_record* r) {
  printf("_d_dso_registry version=%llu slot=%s begin=%s end=%s words=%p,%p\n",
         (unsigned long long)r->version, r->slot == &olmdc_dso_slot ? "olmdc.dso_slot" : "?",
         r->minfo_begin == (void*)__start_minfo ? "__start_minfo" : "?",
         r->minfo_end == (void*)__stop_minfo ? "__stop_minfo" : "?", r->unused1, r->unused2);
  for (void* const* p = r->minfo_begin; p != r->minfo_end; p++) {
    const struct module_record_head* m = *p;
    printf("  module flags=0x%08x index=%u name=%s\n", m->flags, m->index, m->name);
  }
  fflush(stdout);
}
