// Unit Targparm: the parameters of the target and its run time, as the run time's "system.ads"
// declares them. So far only what the message insertions read: the run time's name.
#pragma once

#include "ada/frontend/types.h"

namespace Targparm {

// The run time named by the target's parameters; No_Name when none is named.
inline Types::Name_Id Target_Run_Time_Name = Types::No_Name;

} // namespace Targparm
