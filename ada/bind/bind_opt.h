// The binder's own option settings beside those of Opt that every Ada tool shares: plain
// variables in the same unit, set by volebind's command line (or by the run itself) and read
// by the binder file writer and the linker option list.
#pragma once

#include "ada/frontend/opt.h"

#include <array>

namespace Opt {

inline bool No_Default_Library_Dirs = false; // -nostdlib: no run-time library options
inline bool Minimal_Binder = false;          // -minimal
inline bool Use_XDR_Streams = false;         // -xdr
// -shared / -static; the run sets it from the platform (a static run time here).
inline bool Shared_Runtime = false;
inline bool Library_Build = false; // -L<prefix>
inline bool Alternate_Main_Given = false;
// -S<c1><c2>: the folded pair, "IN" (invalid values) by default.
inline std::array<char, 2> Scalars_Init_Mode = {'I', 'N'};
inline bool Cuda_Host_Binding = false;   // -d_c=<prefix>
inline bool Cuda_Device_Binding = false; // -d_d
inline String_Setting Cuda_Device_Prefix;

} // namespace Opt
