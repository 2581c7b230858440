/* Test-side entries of the fake run-time cores. */
#ifndef KOB_TESTS_FAKES_RUNTIME_CORES_FAKE_CORES_H
#define KOB_TESTS_FAKES_RUNTIME_CORES_FAKE_CORES_H

#ifdef __cplusplus
extern "C" {
#endif

/* Calls the dependency procedure of every module registered so far, in order. */
void fake_m2_run_dependencies(void);
/* Calls the initialisation procedure of every module registered so far, in order. */
void fake_m2_run_initialisers(int argc, char** argv, char** envp);

/* The fake Storage: allocations and deallocations in order, as "ALLOCATE 40" and
   "DEALLOCATE 40" lines (the last 256 of them), and running totals. */
const char* fake_storage_log(void);
void fake_storage_clear_log(void);
unsigned long fake_storage_live_blocks(void);

/* The fake Selective's clock: every GetTimeOfDay reads it. */
void fake_selective_set_clock(unsigned sec, unsigned usec);

/* The fake RTio and SFIO: GetFile returns the number given here for any channel, and
   GetFileName the name given for that number. */
void fake_io_set_file(unsigned file, const char* name);

#ifdef __cplusplus
}
#endif

#endif
