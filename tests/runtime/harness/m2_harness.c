/* Drives M2WIDESET as compiled Modula-2 code would, printing what it sees; run on the host
   and, built for ppc64le, under qemu. With the argument "halt-incl" it includes bit 16 in a
   two-byte set, which must halt. */
#include <stdio.h>
#include <string.h>

#include "runtime/m2/M2WIDESET.h"
#include "tests/fakes/runtime-cores/fake_cores.h"

static void show(const char* what, const unsigned char* s, int n) {
  printf("%s:", what);
  for (int i = 0; i < n; i++)
    printf(" %02x", s[i]);
  printf("\n");
}

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "halt-incl") == 0) {
    unsigned char set[2] = {0, 0};
    m2pim_M2WIDESET_Incl(set, 1, 16);
    printf("not halted\n");
    return 0;
  }
  printf("dependencies:\n");
  fake_m2_run_dependencies();

  /* highbit 8 on two bytes: only bit 0 of the second byte is a member. */
  unsigned char a[2] = {0x0f, 0x01}, b[2] = {0x0f, 0xfd};
  printf("Equal ignores non-members: %d\n", m2pim_M2WIDESET_Equal(a, 1, b, 1, 8));
  unsigned char d[2] = {0xaa, 0xf0};
  m2pim_M2WIDESET_Not(d, 1, a, 1, 8);
  show("Not keeps non-member bits", d, 2);

  unsigned char s[2] = {0x81, 0x01}, r[2] = {0, 0};
  m2pim_M2WIDESET_Shift(r, 1, s, 1, 8, 9);
  show("Shift by highbit+1", r, 2);
  m2pim_M2WIDESET_Shift(r, 1, s, 1, 8, -1);
  show("Shift by -1", r, 2);
  m2pim_M2WIDESET_Rotate(r, 1, s, 1, 8, -1);
  show("Rotate by -1", r, 2);
  unsigned char c[2] = {0x00, 0x00};
  m2pim_M2WIDESET_ArithShift(c, 1, 8, 1, 1);
  show("ArithShift carry by 1", c, 2);
  m2pim_M2WIDESET_Shift(s, 1, s, 1, 8, 1);
  show("Shift in place", s, 2);
  return 0;
}
