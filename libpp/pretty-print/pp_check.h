// Consistency checks of the printer and the format engine. Reports name the module as users
// see it in internal-error reports ("at pretty-print.cc:LINE"), whichever file of this
// directory the check sits in, with the function that found the fault.
#pragma once

#include "libutil/check.h"

#define PP_CHECK(condition)                                                                        \
  ((condition) ? (void)0 : internal_check_failed("pretty-print.cc", __LINE__, __func__))
