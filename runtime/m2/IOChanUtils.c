/* IOChanUtils (ISO library): the file behind an input/output channel, and its name. */
#include "runtime/m2/FileSysOp.h"

/* Finds the file behind a channel through RTio and, when the name is wanted, hands that same file
   on to SFIO. Nothing is stored here, so each call looks the channel up afresh. */
m2_file m2iso_IOChanUtils_GetFile(m2_channel channel) {
  return m2iso_RTio_GetFile(channel);
}

m2_string m2iso_IOChanUtils_GetFileName(m2_channel channel) {
  return m2pim_SFIO_GetFileName(m2iso_RTio_GetFile(channel));
}

M2_EMPTY_MODULE_PROC(m2iso_M2_IOChanUtils_init)
M2_EMPTY_MODULE_PROC(m2iso_M2_IOChanUtils_fini)

void m2iso_M2_IOChanUtils_dep(void) {
  M2_REQUEST_IMPORTS(m2iso, IOChanUtils, {"IOChan", "m2iso"}, {"SFIO", "m2pim"}, {"RTio", "m2iso"},
                     {"DynamicStrings", "m2pim"}, {"FIO", "m2pim"}, {"IOChan", "m2iso"});
}

M2_REGISTER(m2iso, IOChanUtils)
