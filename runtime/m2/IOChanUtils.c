/* IOChanUtils (ISO library): the file behind an input/output channel, and its name. */
#include "runtime/m2/FileSysOp.h"

m2_file m2iso_IOChanUtils_GetFile(m2_channel channel) {
  return m2iso_RTio_GetFile(channel);
}

m2_string m2iso_IOChanUtils_GetFileName(m2_channel channel) {
  return m2pim_SFIO_GetFileName(m2iso_RTio_GetFile(channel));
}

M2_EMPTY_MODULE_PROC(m2iso_M2_IOChanUtils_init)
M2_EMPTY_MODULE_PROC(m2iso_M2_IOChanUtils_fini)

void m2iso_M2_IOChanUtils_dep(void) {
  m2iso_M2RTS_RequestDependant("IOChanUtils", "m2iso", "IOChan", "m2iso");
  m2iso_M2RTS_RequestDependant("IOChanUtils", "m2iso", "SFIO", "m2pim");
  m2iso_M2RTS_RequestDependant("IOChanUtils", "m2iso", "RTio", "m2iso");
  m2iso_M2RTS_RequestDependant("IOChanUtils", "m2iso", "DynamicStrings", "m2pim");
  m2iso_M2RTS_RequestDependant("IOChanUtils", "m2iso", "FIO", "m2pim");
  m2iso_M2RTS_RequestDependant("IOChanUtils", "m2iso", "IOChan", "m2iso");
  m2iso_M2RTS_RequestDependant("IOChanUtils", "m2iso", NULL, NULL);
}

M2_REGISTER(m2iso, IOChanUtils)
