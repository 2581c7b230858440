/* The Fortran start-up module's entries, and the Fortran run-time core routines and options
   record it calls on. */
#ifndef KOB_RUNTIME_FORTRAN_MAIN_H
#define KOB_RUNTIME_FORTRAN_MAIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void _olmfortran_set_args(int32_t argc, char** argv);
void _olmfortrani_set_args(int32_t argc, char** argv);
void _olmfortrani_get_args(int32_t* argc, char*** argv);
void _olmfortrani_stupid_function_name_for_static_linking(void);

/* The core's side. The options record is opaque here: only its 32-bit word at byte
   offset 40 (floating-point-unit set-up wanted) is read. */
extern unsigned char _olmfortrani_options[];
void _olmfortrani_init_variables(void);
void _olmfortrani_init_units(void);
void _olmfortrani_set_fpu(void);
void _olmfortrani_init_compile_options(void);
void _olmfortrani_close_units(void);

#ifdef __cplusplus
}
#endif

#endif
