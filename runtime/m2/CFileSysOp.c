/* CFileSysOp: file-system queries on null-terminated paths, straight over the operating
   system. stat follows symbolic links, so a link to a directory is a directory. */
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/m2/FileSysOp.h"

m2_boolean m2pim_CFileSysOp_Exists(const char* path) {
  return access(path, F_OK) == 0;
}

m2_boolean m2pim_CFileSysOp_IsDir(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

m2_boolean m2pim_CFileSysOp_IsFile(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

m2_integer m2pim_CFileSysOp_Unlink(const char* path) {
  return unlink(path);
}

/* 0 when the access test passes, 32 when it fails. */
m2_integer m2pim_CFileSysOp_Access(const char* path, m2_integer mode) {
  return access(path, mode) == 0 ? 0 : 32;
}

M2_EMPTY_MODULE_PROC(m2pim_M2_CFileSysOp_init)
M2_EMPTY_MODULE_PROC(m2pim_M2_CFileSysOp_fini)
/* No imports: nothing to request. */
void m2pim_M2_CFileSysOp_dep(void) {}

M2_PIM_REGISTER(CFileSysOp)
