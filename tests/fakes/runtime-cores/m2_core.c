/* Stand-in for the Modula-2 run-time core: it prints every call the library modules make
   to standard output, so that tests see registrations and dependency requests in order.
   HALT and CaseException print their arguments and end the program with status 42. */
#include <stdio.h>
#include <stdlib.h>

#include "runtime/m2/m2rts.h"
#include "tests/fakes/runtime-cores/fake_cores.h"

enum { max_modules = 16 };
/* Modules in order of registration, shared by the m2pim and m2iso entry points. Only the two
   procedures that the fake_m2_run functions call are kept; fini is merely reported. */
static struct {
  m2_module_proc init;
  m2_dep_proc dep;
} modules[max_modules];
static int module_count;

/* Gives null names a printable form, since passing null to %s is undefined. */
static const char* shown(const char* s) {
  return s ? s : "(null)";
}

/* The core argument is a prefix for the printed line, empty for m2pim and "m2iso " for the other. */
static void register_module(const char* core, const char* name, const char* libname,
                            m2_module_proc init, m2_module_proc fini, m2_dep_proc dep) {
  printf("%sRegisterModule %s %s init=%s fini=%s dep=%s\n", core, name, libname,
         init ? "yes" : "no", fini ? "yes" : "no", dep ? "yes" : "no");
  fflush(stdout);
  /* A seventeenth module is still printed but not stored, so the run functions don't call it. */
  if (module_count < max_modules) {
    modules[module_count].init = init;
    modules[module_count++].dep = dep;
  }
}

/* Only prints: nothing is looked up or started for the requested module. */
static void request(const char* core, const char* modulename, const char* libname,
                    const char* dependantmodule, const char* dependantlibname) {
  printf("%sRequestDependant %s %s %s %s\n", core, shown(modulename), shown(libname),
         shown(dependantmodule), shown(dependantlibname));
  fflush(stdout);
}

void m2pim_M2RTS_RegisterModule(const char* name, const char* libname, m2_module_proc init,
                                m2_module_proc fini, m2_dep_proc dep) {
  register_module("", name, libname, init, fini, dep);
}

void m2pim_M2RTS_RequestDependant(const char* modulename, const char* libname,
                                  const char* dependantmodule, const char* dependantlibname) {
  request("", modulename, libname, dependantmodule, dependantlibname);
}

void m2iso_M2RTS_RegisterModule(const char* name, const char* libname, m2_module_proc init,
                                m2_module_proc fini, m2_dep_proc dep) {
  register_module("m2iso ", name, libname, init, fini, dep);
}

void m2iso_M2RTS_RequestDependant(const char* modulename, const char* libname,
                                  const char* dependantmodule, const char* dependantlibname) {
  request("m2iso ", modulename, libname, dependantmodule, dependantlibname);
}

void m2pim_M2RTS_HALT(m2_integer exitcode) {
  /* Standard output is flushed first so that the calls printed earlier come before this message
     when both streams share a destination. */
  fflush(stdout);
  fprintf(stderr, "m2pim_M2RTS_HALT(%d)\n", (int)exitcode);
  exit(42);
}

void m2pim_M2RTS_CaseException(const char* filename, m2_cardinal line, m2_cardinal column,
                               const char* scope, const char* message) {
  fflush(stdout);
  fprintf(stderr, "m2pim_M2RTS_CaseException(%s, %u, %u, %s, %s)\n", shown(filename),
          (unsigned)line, (unsigned)column, shown(scope), shown(message));
  exit(42);
}

void fake_m2_run_dependencies(void) {
  /* The count is read again on each pass, so a module registered by one of these procedures is
     reached in the same loop. Each stored dep must be non-null. */
  for (int i = 0; i < module_count; i++)
    modules[i].dep();
}

/* Every initialiser gets the same three arguments, and nothing marks a module as done, so a second
   call runs them all again. */
void fake_m2_run_initialisers(int argc, char** argv, char** envp) {
  for (int i = 0; i < module_count; i++)
    modules[i].init(argc, argv, envp);
}
