/* Drives the D network-address module: its constructor ran at load (one registration); a
   second constructor call must not register again; the destructor runs at exit. With the
   argument "dtor-first" the flag is cleared first, as if no constructor had run, and the
   destructor must call nothing. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "runtime/d/netinet_in.h"

extern uint8_t dso_initialized __asm__("olmdc.dso_initialized");
void dso_ctor(void) __asm__("olmdc.dso_ctor");
void dso_dtor(void) __asm__("olmdc.dso_dtor");

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "dtor-first") == 0) {
    dso_initialized = 0;
    printf("calling the destructor\n");
    dso_dtor();
    printf("destructor done\n");
    dso_dtor();
    return 0;
  }
  printf("calling the constructor again\n");
  dso_ctor();
  struct in6_addr_bytes x, y;
  for (int i = 0; i < 16; i++)
    x.bytes[i] = y.bytes[i] = (uint8_t)(i * 17);
  y.bytes[15] ^= 1;
  printf("same address: %d\n", IN6_ARE_ADDR_EQUAL(&x, &x));
  printf("last byte differs: %d\n", IN6_ARE_ADDR_EQUAL(&x, &y));
  printf("exiting\n");
  return 0;
}
