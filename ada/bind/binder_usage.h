// Unit Binder_Usage: volebind's usage text, written at most once per run.
#pragma once

namespace Binder_Usage {

void Display();

} // namespace Binder_Usage
