/* M2Diagnostic: named diagnostics measuring time over entered and exited regions or memory
   counters, and a text report made from each diagnostic's format. */
#ifndef KOB_RUNTIME_M2_M2DIAGNOSTIC_H
#define KOB_RUNTIME_M2_M2DIAGNOSTIC_H

#include "runtime/m2/m2lib.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declares the interface for measuring regions of a program and amounts of memory under a name,
   and for reporting them. A diagnostic is created once with a name and a format, then updated
   through the handle, and Generate turns the formats into text. The update calls ignore a null
   handle, so the result of a failed Lookup can be passed to them. */
typedef struct m2_diagnostic* m2_diag;
typedef void (*m2_diag_proc)(m2_diag d);

/* Each high argument is the index of the last character of the text before it, so a name of five
   characters passes 4. */
m2_diag m2pim_M2Diagnostic_InitTimeDiagnostic(const char* name, m2_cardinal name_high,
                                              const char* format, m2_cardinal format_high);
m2_diag m2pim_M2Diagnostic_InitMemDiagnostic(const char* name, m2_cardinal name_high,
                                             const char* format, m2_cardinal format_high);
void m2pim_M2Diagnostic_EnterDiagnostic(m2_diag d);
void m2pim_M2Diagnostic_ExitDiagnostic(m2_diag d);
/* The index runs from 1 to 4, and any other value halts. */
void m2pim_M2Diagnostic_MemIncr(m2_diag d, m2_cardinal index, uint64_t amount);
void m2pim_M2Diagnostic_MemDecr(m2_diag d, m2_cardinal index, uint64_t amount);
void m2pim_M2Diagnostic_MemSet(m2_diag d, m2_cardinal index, uint64_t amount);
void m2pim_M2Diagnostic_TotalHeapIncr(uint64_t amount);
void m2pim_M2Diagnostic_TotalHeapDecr(uint64_t amount);
void m2pim_M2Diagnostic_SetEnable(m2_diag d, m2_boolean enabled);
void m2pim_M2Diagnostic_SetDefaultConfig(m2_diag d);
void m2pim_M2Diagnostic_Configure(m2_boolean time_enabled, m2_boolean memory_enabled);
m2_diag m2pim_M2Diagnostic_Lookup(const char* name, m2_cardinal name_high);
m2_string m2pim_M2Diagnostic_GetName(m2_diag d);
void m2pim_M2Diagnostic_ForeachDiagDo(m2_diag_proc p);
m2_string m2pim_M2Diagnostic_Generate(m2_boolean hierarchical);

void m2pim_M2_M2Diagnostic_init(int argc, char** argv, char** envp);
void m2pim_M2_M2Diagnostic_fini(int argc, char** argv, char** envp);
void m2pim_M2_M2Diagnostic_dep(void);

#ifdef __cplusplus
}
#endif

#endif
