/* Stand-in for the Fortran run-time core: its routines print their names, and its options
   record asks for floating-point-unit set-up when FAKE_FORTRAN_FPU is set to a number other
   than 0 (read by a constructor that runs before the start-up module's). */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "runtime/fortran/main.h"

/* 64 bytes stand for the record; only the word at byte offset 40 matters to the tests. */
__attribute__((aligned(8))) unsigned char _olmfortrani_options[64];

__attribute__((constructor(101))) static void read_fake_options(void) {
  const char* fpu = getenv("FAKE_FORTRAN_FPU");
  int32_t word = fpu ? (int32_t)atoi(fpu) : 0;
  memcpy(_olmfortrani_options + 40, &word, sizeof word);
}

static void say(const char* what) {
  printf("%s\n", what);
  fflush(stdout);
}

void _olmfortrani_init_variables(void) {
  say("_olmfortrani_init_variables");
}
void _olmfortrani_init_units(void) {
  say("_olmfortrani_init_units");
}
void _olmfortrani_set_fpu(void) {
  say("_olmfortrani_set_fpu");
}
void _olmfortrani_init_compile_options(void) {
  say("_olmfortrani_init_compile_options");
}
void _olmfortrani_close_units(void) {
  say("_olmfortrani_close_units");
}
