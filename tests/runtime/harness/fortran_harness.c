/* Drives the Fortran start-up module: start-up ran at load (the fake core printed its
   calls), the argument store is empty until set, then holds the last values written. */
#include <stdint.h>
#include <stdio.h>

#include "runtime/fortran/main.h"

int main(int argc, char** argv) {
  int32_t n = -1;
  char** v = argv;
  _olmfortrani_get_args(&n, &v);
  printf("before: %d %s\n", n, v == NULL ? "null" : "set");
  _olmfortran_set_args(argc, argv);
  _olmfortrani_get_args(&n, &v);
  printf("after set_args: %d %s\n", n, v == argv ? "argv" : "?");
  _olmfortrani_set_args(1, argv + 1);
  _olmfortrani_get_args(&n, &v);
  printf("after internal set_args: %d %s\n", n, v == argv + 1 ? "argv+1" : "?");
  _olmfortrani_stupid_function_name_for_static_linking();
  printf("exiting\n");
  return 0;
}
