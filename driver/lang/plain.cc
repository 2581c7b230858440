// The hook of kob, the driver the Ada tools run: it adds no language library and changes
// nothing on the command line; the pre-link step has nothing to do and there are no extra
// outputs.
#include "driver/lang/hooks.h"

const int language_extra_output_count = 0;

int language_pre_link_step() {
  return 0;
}

void lang_specific_driver(decoded_option**, size_t*, int*) {}
