/* StringFileSysOp: CFileSysOp's queries on dynamic strings, through their null-terminated
   text. */
#include "runtime/m2/FileSysOp.h"

/* Each query gets the C text of its dynamic string and passes it to the CFileSysOp function of the
   same name, whose answer goes back to the caller. The module's constructor registers its init,
   fini and dep procedures with the run-time core, and dep requests the imports. */
m2_boolean m2pim_StringFileSysOp_Exists(m2_string path) {
  return m2pim_CFileSysOp_Exists(m2pim_DynamicStrings_string(path));
}

m2_boolean m2pim_StringFileSysOp_IsDir(m2_string path) {
  return m2pim_CFileSysOp_IsDir(m2pim_DynamicStrings_string(path));
}

m2_boolean m2pim_StringFileSysOp_IsFile(m2_string path) {
  return m2pim_CFileSysOp_IsFile(m2pim_DynamicStrings_string(path));
}

/* CFileSysOp_Unlink returns a status, not a boolean: zero becomes true. */
m2_boolean m2pim_StringFileSysOp_Unlink(m2_string path) {
  return m2pim_CFileSysOp_Unlink(m2pim_DynamicStrings_string(path)) == 0;
}

m2_integer m2pim_StringFileSysOp_Access(m2_string path, m2_integer mode) {
  return m2pim_CFileSysOp_Access(m2pim_DynamicStrings_string(path), mode);
}

M2_EMPTY_MODULE_PROC(m2pim_M2_StringFileSysOp_init)
M2_EMPTY_MODULE_PROC(m2pim_M2_StringFileSysOp_fini)

void m2pim_M2_StringFileSysOp_dep(void) {
  M2_REQUEST_IMPORTS(m2pim, StringFileSysOp, {"CFileSysOp", "m2pim"}, {"DynamicStrings", "m2pim"},
                     {"DynamicStrings", "m2pim"}, {"CFileSysOp", "m2pim"});
}

M2_PIM_REGISTER(StringFileSysOp)
