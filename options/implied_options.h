// The generated implied-option functions: one for the common options (called by the common
// handler for every option it handles) and one per language. Each has the shape of an
// option handler and always returns true.
#pragma once

#include "options/handle.h"

#define KOB_DECLARE_IMPLIED_FUNCTION(name)                                                         \
  bool name(option_values* values, option_values* explicit_set, const decoded_option* decoded,     \
            unsigned language_mask, int kind, location_t location,                                 \
            const option_handler_set* handlers, diagnostics::context* context,                     \
            void (*target_override_hook)())

KOB_DECLARE_IMPLIED_FUNCTION(common_handle_option_auto);
KOB_DECLARE_IMPLIED_FUNCTION(c_handle_option_auto);
KOB_DECLARE_IMPLIED_FUNCTION(cxx_handle_option_auto);
KOB_DECLARE_IMPLIED_FUNCTION(d_handle_option_auto);
KOB_DECLARE_IMPLIED_FUNCTION(fortran_handle_option_auto);
KOB_DECLARE_IMPLIED_FUNCTION(lto_handle_option_auto);
KOB_DECLARE_IMPLIED_FUNCTION(rust_handle_option_auto);
KOB_DECLARE_IMPLIED_FUNCTION(algol68_handle_option_auto);
KOB_DECLARE_IMPLIED_FUNCTION(ada_handle_option_auto);
KOB_DECLARE_IMPLIED_FUNCTION(adascil_handle_option_auto);
KOB_DECLARE_IMPLIED_FUNCTION(adawhy_handle_option_auto);
KOB_DECLARE_IMPLIED_FUNCTION(cobol_handle_option_auto);
KOB_DECLARE_IMPLIED_FUNCTION(go_handle_option_auto);
KOB_DECLARE_IMPLIED_FUNCTION(ltodump_handle_option_auto);
KOB_DECLARE_IMPLIED_FUNCTION(m2_handle_option_auto);

#undef KOB_DECLARE_IMPLIED_FUNCTION
