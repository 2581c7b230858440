/* The D module core.sys.linux.netinet.in_ of the D run-time library: one function on IPv6
   addresses, and the module's registration with the D run time's module registry when the
   program or shared object holding it is loaded (and again when it is unloaded).

   D names with dots are given as assembler names; README.md lists every symbol. */
#include <stdbool.h>
#include <stdint.h>
#include <string.h>

#include "runtime/d/netinet_in.h"

/* The module record: flags, index, then the module's name with its terminating zero. The
   flag bits are those the D run time defines for module records. */
struct __attribute__((packed)) module_record {
  uint32_t flags;
  uint32_t index;
  char name[sizeof "core.sys.linux.netinet.in_"];
};

const struct module_record module_info __asm__("_D4core3sys5linux7netinet3in_12__ModuleInfoZ") = {
    0x00001004u, 0, "core.sys.linux.netinet.in_"};

/* The module's reference: the linker gathers the "minfo" pointers of all modules between
   __start_minfo and __stop_minfo. */
__attribute__((section("minfo"), used)) static const struct module_record* const module_ref =
    &module_info;

extern const struct module_record* const __start_minfo[] __attribute__((visibility("hidden")));
extern const struct module_record* const __stop_minfo[] __attribute__((visibility("hidden")));

/* Owned by the D run time; only its address is passed. */
__attribute__((visibility("hidden"))) void* dso_slot __asm__("olmdc.dso_slot");
__attribute__((visibility("hidden"))) uint8_t dso_initialized __asm__("olmdc.dso_initialized");

bool IN6_ARE_ADDR_EQUAL(const struct in6_addr_bytes* a, const struct in6_addr_bytes* b) {
  return memcmp(a->bytes, b->bytes, sizeof a->bytes) == 0;
}

static void register_with_d_runtime(void) {
  struct d_dso_record record = {1, &dso_slot, (void*)__start_minfo, (void*)__stop_minfo, 0, 0};
  _d_dso_registry(&record);
}

__attribute__((visibility("hidden"), constructor)) void dso_ctor(void) __asm__("olmdc.dso_ctor");
__attribute__((visibility("hidden"), destructor)) void dso_dtor(void) __asm__("olmdc.dso_dtor");

void dso_ctor(void) {
  if (dso_initialized == 0) {
    dso_initialized = 1;
    register_with_d_runtime();
  }
}

void dso_dtor(void) {
  if (dso_initialized != 0) {
    dso_initialized = 0;
    register_with_d_runtime();
  }
}
