// The registration of device code in a host binding (-d_c=prefix): declarations in the
// binder spec and statements in the elaboration routine that register the fat binary, each
// kernel of the closure and the device's init procedure with the CUDA runtime. Both write
// nothing without -d_c.
#pragma once

namespace Bindgen {

void Write_CUDA_Declarations();
void Write_CUDA_Registration();

} // namespace Bindgen
