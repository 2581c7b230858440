/* Drives CFileSysOp, StringFileSysOp and IOChanUtils in the current directory, which the
   test prepares: a directory "dir", a link "dirlink" to it, a readable file "file" and a
   file "gone" to unlink. */
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "runtime/m2/FileSysOp.h"
#include "tests/fakes/runtime-cores/fake_cores.h"

static m2_string str(const char* s) {
  return m2pim_DynamicStrings_InitString(s, (m2_cardinal)strlen(s));
}

int main(void) {
  printf("dependencies:\n");
  fake_m2_run_dependencies();
  const char* paths[] = {"dir", "dirlink", "file", "missing"};
  for (int i = 0; i < 4; i++) {
    const char* p = paths[i];
    printf("%s: Exists %d IsDir %d IsFile %d Access(R) %d | string: %d %d %d %d\n", p,
           m2pim_CFileSysOp_Exists(p), m2pim_CFileSysOp_IsDir(p), m2pim_CFileSysOp_IsFile(p),
           m2pim_CFileSysOp_Access(p, R_OK), m2pim_StringFileSysOp_Exists(str(p)),
           m2pim_StringFileSysOp_IsDir(str(p)), m2pim_StringFileSysOp_IsFile(str(p)),
           m2pim_StringFileSysOp_Access(str(p), R_OK));
  }
  printf("CFileSysOp Unlink gone: %d, again: %d\n", m2pim_CFileSysOp_Unlink("gone"),
         m2pim_CFileSysOp_Unlink("gone"));
  printf("StringFileSysOp Unlink file: %d, missing: %d\n",
         m2pim_StringFileSysOp_Unlink(str("file")), m2pim_StringFileSysOp_Unlink(str("missing")));
  fake_io_set_file(7, "data.txt");
  int channel;
  printf("IOChanUtils GetFile: %u, GetFileName: %s\n",
         (unsigned)m2iso_IOChanUtils_GetFile(&channel),
         m2pim_DynamicStrings_string(m2iso_IOChanUtils_GetFileName(&channel)));
  return 0;
}
