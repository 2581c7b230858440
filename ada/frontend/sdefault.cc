/*
 * Joins compile-time string macros into directory names under Install_Prefix and passes them
 * through Osint::Relocate_Install_Path; only Target_Name skips that step, since its result is a
 * name with a trailing slash, not a path.
 */
#include "ada/frontend/sdefault.h"

#include "ada/frontend/osint.h"

namespace Sdefault {

namespace {

constexpr char Install_Prefix[] = "/usr/";
constexpr char Run_Time_Dir[] = "/usr/lib/kob/" KOB_TARGET_TRIPLE "/" KOB_VERSION_MAJOR "/";

} // namespace

std::string Default_Source_Dir() {
  return Osint::Relocate_Install_Path(Install_Prefix, std::string(Run_Time_Dir) + "adainclude/");
}

std::string Default_Object_Dir() {
  return Osint::Relocate_Install_Path(Install_Prefix, std::string(Run_Time_Dir) + "adalib/");
}

std::string Run_Time_Dir_Prefix() {
  return Osint::Relocate_Install_Path(Install_Prefix, Run_Time_Dir);
}

std::string Target_Name() {
  return KOB_TARGET_TRIPLE "/";
}

} // namespace Sdefault
