// The configuration switches of unit Opt: saved and restored per unit, with the registered
// set a non-internal unit starts from.
#include "ada/frontend/opt.h"

namespace Opt {

namespace {

Config_Switches_Type Registered = Save_Config();

} // namespace

Config_Switches_Type Save_Config() {
  return {Ada_Version, Assertions_Enabled, Dynamic_Elaboration_Checks, Default_SSO, Uneval_Old};
}

void Restore_Config(const Config_Switches_Type& saved) {
  Ada_Version = saved.Ada_Version;
  Assertions_Enabled = saved.Assertions_Enabled;
  Dynamic_Elaboration_Checks = saved.Dynamic_Elaboration_Checks;
  Default_SSO = saved.Default_SSO;
  Uneval_Old = saved.Uneval_Old;
}

void Register_Config() {
  Registered = Save_Config();
}

void Set_Config_For_Unit(bool internal_unit, bool main_unit) {
  (void)main_unit;
  if (!internal_unit) {
    Restore_Config(Registered);
    return;
  }
  Ada_Version = Ada_With_All_Extensions;
  Assertions_Enabled = false;
  Dynamic_Elaboration_Checks = false;
  Default_SSO = ' ';
  Uneval_Old = 'E';
}

} // namespace Opt
