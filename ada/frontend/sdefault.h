// Unit Sdefault: the directories fixed when the tools were installed (the default Ada
// sources and library files, the directory holding the run-time library directories) and
// the configured target name. The directories are compiled in below "/usr/" and relocated on
// every request, so a moved installation (or one under TOSK_ROOT) finds its own; each
// operation returns a new string.
#pragma once

#include <string>

namespace Sdefault {

std::string Default_Source_Dir();  // <prefix>lib/kob/<triple>/<major>/adainclude/
std::string Default_Object_Dir();  // <prefix>lib/kob/<triple>/<major>/adalib/
std::string Run_Time_Dir_Prefix(); // <prefix>lib/kob/<triple>/<major>/
std::string Target_Name();         // "<triple>/", not relocated

} // namespace Sdefault
