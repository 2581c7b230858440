/* Test-side entries of the fake run-time cores. */
#ifndef KOB_TESTS_FAKES_RUNTIME_CORES_FAKE_CORES_H
#define KOB_TESTS_FAKES_RUNTIME_CORES_FAKE_CORES_H

#ifdef __cplusplus
extern "C" {
#endif

/* Calls the dependency procedure of every module registered so far, in order. */
void fake_m2_run_dependencies(void);

#ifdef __cplusplus
}
#endif

#endif
