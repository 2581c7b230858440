/* CFileSysOp and StringFileSysOp: file-system queries on null-terminated paths and on
   dynamic strings. */
#ifndef KOB_RUNTIME_M2_FILESYSOP_H
#define KOB_RUNTIME_M2_FILESYSOP_H

#include "runtime/m2/m2lib.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declares queries that test, remove and check access to files by path, in one set for C strings
   and one for dynamic strings, and two calls that go from an input/output channel to its file and
   file name. The path calls keep no handle between them, so an answer can be out of date by the
   time it is used. */
m2_boolean m2pim_CFileSysOp_Exists(const char* path);
m2_boolean m2pim_CFileSysOp_IsDir(const char* path);
m2_boolean m2pim_CFileSysOp_IsFile(const char* path);
/* Returns what unlink returns, 0 on success and -1 on failure, so zero means success here, unlike
   the boolean results above. */
m2_integer m2pim_CFileSysOp_Unlink(const char* path);
m2_integer m2pim_CFileSysOp_Access(const char* path, m2_integer mode);
void m2pim_M2_CFileSysOp_init(int argc, char** argv, char** envp);
void m2pim_M2_CFileSysOp_fini(int argc, char** argv, char** envp);
void m2pim_M2_CFileSysOp_dep(void);

m2_boolean m2pim_StringFileSysOp_Exists(m2_string path);
m2_boolean m2pim_StringFileSysOp_IsDir(m2_string path);
m2_boolean m2pim_StringFileSysOp_IsFile(m2_string path);
m2_boolean m2pim_StringFileSysOp_Unlink(m2_string path);
m2_integer m2pim_StringFileSysOp_Access(m2_string path, m2_integer mode);
void m2pim_M2_StringFileSysOp_init(int argc, char** argv, char** envp);
void m2pim_M2_StringFileSysOp_fini(int argc, char** argv, char** envp);
void m2pim_M2_StringFileSysOp_dep(void);

m2_file m2iso_IOChanUtils_GetFile(m2_channel channel);
m2_string m2iso_IOChanUtils_GetFileName(m2_channel channel);
void m2iso_M2_IOChanUtils_init(int argc, char** argv, char** envp);
void m2iso_M2_IOChanUtils_fini(int argc, char** argv, char** envp);
void m2iso_M2_IOChanUtils_dep(void);

#ifdef __cplusplus
}
#endif

#endif
