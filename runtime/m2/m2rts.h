/* The calls every Modula-2 library module of this tree makes into the Modula-2 run-time
   core, and the types of the Modula-2 convention the modules are compiled with (see
   README.md). The core itself is not part of this tree: a program gets it from the
   language's run-time library. */
#ifndef KOB_RUNTIME_M2_M2RTS_H
#define KOB_RUNTIME_M2_M2RTS_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t m2_cardinal; /* CARDINAL, and the HIGH of an open array */
typedef int32_t m2_integer;   /* INTEGER */
typedef bool m2_boolean;      /* BOOLEAN: one byte, 0 or 1 */

typedef void (*m2_module_proc)(int argc, char** argv, char** envp);
typedef void (*m2_dep_proc)(void);

void m2pim_M2RTS_RegisterModule(const char* name, const char* libname, m2_module_proc init,
                                m2_module_proc fini, m2_dep_proc dep);
void m2pim_M2RTS_RequestDependant(const char* modulename, const char* libname,
                                  const char* dependantmodule, const char* dependantlibname);
void m2iso_M2RTS_RegisterModule(const char* name, const char* libname, m2_module_proc init,
                                m2_module_proc fini, m2_dep_proc dep);
void m2iso_M2RTS_RequestDependant(const char* modulename, const char* libname,
                                  const char* dependantmodule, const char* dependantlibname);
__attribute__((noreturn)) void m2pim_M2RTS_HALT(m2_integer exitcode);
__attribute__((noreturn)) void m2pim_M2RTS_CaseException(const char* filename, m2_cardinal line,
                                                         m2_cardinal column, const char* scope,
                                                         const char* message);

/* Defines the module's constructor, <lib>_M2_<module>_ctor, placed in the object's
   initialisation array: it registers the module with the core of its library ("m2pim" or
   "m2iso") and the module's procedures <lib>_M2_<module>_init, _fini and _dep. */
#define M2_REGISTER(lib, module)                                                                   \
  __attribute__((constructor)) void lib##_M2_##module##_ctor(void) {                               \
    lib##_M2RTS_RegisterModule(#module, #lib, lib##_M2_##module##_init, lib##_M2_##module##_fini,  \
                               lib##_M2_##module##_dep);                                           \
  }
#define M2_PIM_REGISTER(module) M2_REGISTER(m2pim, module)

/* Requests a module's imports in order, then the end of the list (two null names), through
   the core of the module's library. */
typedef void (*m2_request_proc)(const char* modulename, const char* libname,
                                const char* dependantmodule, const char* dependantlibname);
struct m2_import {
  const char* module;
  const char* library;
};
static inline void m2_request_imports(m2_request_proc request, const char* module,
                                      const char* library, const struct m2_import* imports,
                                      size_t count) {
  for (size_t i = 0; i < count; i++)
    request(module, library, imports[i].module, imports[i].library);
  request(module, library, NULL, NULL);
}
#define M2_REQUEST_IMPORTS(lib, module, ...)                                                       \
  do {                                                                                             \
    static const struct m2_import imports[] = {__VA_ARGS__};                                       \
    m2_request_imports(lib##_M2RTS_RequestDependant, #module, #lib, imports,                       \
                       sizeof imports / sizeof imports[0]);                                        \
  } while (0)

/* A module's _init or _fini with nothing to do. */
#define M2_EMPTY_MODULE_PROC(name)                                                                 \
  void name(int argc, char** argv, char** envp) {                                                  \
    (void)argc, (void)argv, (void)envp;                                                            \
  }

/* Reports the end of a CASE statement without ELSE that no label matched: the core's case
   exception names the module's source, the place and the procedure. */
#define M2_CASE_EXCEPTION(file, procedure)                                                         \
  m2pim_M2RTS_CaseException(file, __LINE__, 1, procedure,                                          \
                            "this CASE statement does not have an ELSE statement")

#ifdef __cplusplus
}
#endif

#endif
