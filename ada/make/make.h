// Unit Make: the build driver's own state. So far the settings its switch scanner fills in.
#pragma once

#include "ada/frontend/opt.h"

namespace Make {

// The text after --subdirs=: the subdirectory of the object and library directories.
inline Opt::String_Setting Subdirectory;

} // namespace Make
