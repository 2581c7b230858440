/* What the D network-address module exports and what it calls in the D run time. */
#ifndef KOB_RUNTIME_D_NETINET_IN_H
#define KOB_RUNTIME_D_NETINET_IN_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* An IPv6 address as the D declaration of in6_addr lays it out: 16 bytes. */
struct in6_addr_bytes {
  uint8_t bytes[16];
};

/* The record _d_dso_registry receives: six 64-bit words. */
struct d_dso_record {
  uint64_t version;
  void** slot;
  void* minfo_begin;
  void* minfo_end;
  void* unused1;
  void* unused2;
};

void _d_dso_registry(struct d_dso_record* record);

/* True when all 16 bytes are equal. Pure: no exceptions, no allocation. */
bool IN6_ARE_ADDR_EQUAL(const struct in6_addr_bytes* a, const struct in6_addr_bytes* b);

#ifdef __cplusplus
}
#endif

#endif
