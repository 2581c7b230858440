/* The Fortran run time's start-up module: it keeps the command-line arguments the main
   program hands over, and initialises and shuts down the Fortran run time around the
   program's run. The routines it calls belong to the Fortran run-time core. */
#include <stddef.h>
#include <stdint.h>

#include "runtime/fortran/main.h"

static int32_t argument_count;
static char** argument_vector;

void _olmfortran_set_args(int32_t argc, char** argv) {
  argument_count = argc;
  argument_vector = argv;
}

void _olmfortrani_set_args(int32_t argc, char** argv)
    __attribute__((alias("_olmfortran_set_args")));

void _olmfortrani_get_args(int32_t* argc, char*** argv) {
  *argc = argument_count;
  *argv = argument_vector;
}

/* Other run-time objects refer to this so that static links pull this object in. */
void _olmfortrani_stupid_function_name_for_static_linking(void) {}

/* The word of the options record that asks for floating-point-unit set-up. */
enum { fpu_setup_offset = 40 };

__attribute__((constructor)) static void fortran_startup(void) {
  _olmfortrani_init_variables();
  _olmfortrani_init_units();
  int32_t fpu_setup;
  __builtin_memcpy(&fpu_setup, _olmfortrani_options + fpu_setup_offset, sizeof fpu_setup);
  if (fpu_setup != 0)
    _olmfortrani_set_fpu();
  _olmfortrani_init_compile_options();
}

__attribute__((destructor)) static void fortran_cleanup(void) {
  _olmfortrani_close_units();
}
