// The default unwind-information hook; see unwind_info.h.
#include "libutil/containers/unwind_info.h"

int32_t default_unwind_info_kind(const void*) {
  return 2;
}
