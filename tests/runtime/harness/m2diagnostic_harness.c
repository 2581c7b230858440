/* Drives M2Diagnostic over a fake clock: the report of a table of formats on a memory and a
   time diagnostic, and the operations. Other modes: "format FORMAT..." (a memory diagnostic
   per format, counter 1 at 5, reported), "enter-memory" and "memincr-5" (both halt). */
#include <stdio.h>
#include <string.h>

#include "runtime/m2/M2Diagnostic.h"
#include "tests/fakes/runtime-cores/fake_cores.h"

#define ARRAY(s) s, (m2_cardinal)(sizeof s - 2)

static m2_diag arg_diag(const char* name, const char* format, int memory) {
  m2_cardinal nh = (m2_cardinal)strlen(name) - 1, fh = (m2_cardinal)(strlen(format) - 1);
  if (format[0] == 0)
    fh = 0;
  return memory ? m2pim_M2Diagnostic_InitMemDiagnostic(name, nh, format, fh)
                : m2pim_M2Diagnostic_InitTimeDiagnostic(name, nh, format, fh);
}

static void report(void) {
  printf("report:\n%s", m2pim_DynamicStrings_string(m2pim_M2Diagnostic_Generate(0)));
  printf("end of report\n");
}

static void show_name(m2_diag d) {
  printf(" %s", m2pim_DynamicStrings_string(m2pim_M2Diagnostic_GetName(d)));
}

int main(int argc, char** argv, char** envp) {
  fake_selective_set_clock(100, 0);
  fake_m2_run_initialisers(argc, argv, envp);
  const char* mode = argc > 1 ? argv[1] : "";
  if (strcmp(mode, "format") == 0) {
    for (int i = 2; i < argc; i++)
      m2pim_M2Diagnostic_MemSet(arg_diag("m", argv[i], 1), 1, 5);
    report();
    return 0;
  }
  if (strcmp(mode, "enter-memory") == 0) {
    m2pim_M2Diagnostic_EnterDiagnostic(arg_diag("m", "", 1));
    printf("not halted\n");
    return 0;
  }
  if (strcmp(mode, "memincr-5") == 0) {
    m2pim_M2Diagnostic_MemIncr(arg_diag("m", "", 1), 5, 1);
    printf("not halted\n");
    return 0;
  }

  printf("dependencies:\n");
  fake_m2_run_dependencies();

  fake_storage_clear_log();
  m2_diag mem =
      m2pim_M2Diagnostic_InitMemDiagnostic(ARRAY("mem"), ARRAY("{1M} {1C} {1P} {1d} {1x} {0C}"));
  printf("%s", fake_storage_log());
  m2pim_M2Diagnostic_MemSet(mem, 1, 1536);
  m2pim_M2Diagnostic_TotalHeapIncr(3072);
  report();
  m2pim_M2Diagnostic_MemSet(mem, 1, 100);
  report();

  /* The time diagnostic: entered twice (the second entry time holds), left once. */
  m2_diag t = m2pim_M2Diagnostic_InitTimeDiagnostic(
      ARRAY("phase"), ARRAY("{1C} {1T} {0T} {1d} {1x} {{ {1N} {1P} {1"));
  fake_selective_set_clock(101, 0);
  m2pim_M2Diagnostic_EnterDiagnostic(t);
  fake_selective_set_clock(102, 900000);
  m2pim_M2Diagnostic_EnterDiagnostic(t);
  fake_selective_set_clock(103, 200000);
  m2pim_M2Diagnostic_ExitDiagnostic(t); /* 0.300000 */
  fake_selective_set_clock(103, 500000);
  m2pim_M2Diagnostic_EnterDiagnostic(t);
  fake_selective_set_clock(104, 300000);
  m2pim_M2Diagnostic_ExitDiagnostic(t); /* 0.800000: the microseconds carry */
  report();

  /* The enabled flag (byte 16 of a diagnostic): off by default, then by kind. */
  m2pim_M2Diagnostic_Configure(1, 0);
  printf("Configure(1, 0): time %d memory %d\n", ((unsigned char*)t)[16],
         ((unsigned char*)mem)[16]);
  m2pim_M2Diagnostic_Configure(0, 1);
  printf("Configure(0, 1): time %d memory %d\n", ((unsigned char*)t)[16],
         ((unsigned char*)mem)[16]);

  /* A placeholder whose letter ends the format; a format ending in "{". */
  arg_diag("last", "count {1C", 0);
  arg_diag("open", "open {", 0);
  report();

  printf("Lookup mem: %s, Lookup none: %s\n",
         m2pim_M2Diagnostic_Lookup(ARRAY("mem")) == mem ? "found" : "?",
         m2pim_M2Diagnostic_Lookup(ARRAY("none")) ? "?" : "null");
  printf("names:");
  m2pim_M2Diagnostic_ForeachDiagDo(show_name);
  printf("\n");
  printf("hierarchical:\n[%s]\n", m2pim_DynamicStrings_string(m2pim_M2Diagnostic_Generate(1)));
  return 0;
}
