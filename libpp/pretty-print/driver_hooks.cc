// Defaults of what the driver fills in at start-up; see driver_hooks.h.
#include "libpp/pretty-print/driver_hooks.h"

const char* driver_program_name = "";
